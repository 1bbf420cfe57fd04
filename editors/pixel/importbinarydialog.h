#pragma once

#include "model/palette.h"
#include "model/spritebank.h"
#include "widgets/dialogbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QRadioButton>
#include <QUuid>

namespace SpriteEditor {

// Asks how to import a file of Next sprite data: appended to the current bank,
// or as a new bank with a new standard palette or one of the project's.
class ImportBinaryDialog final : public DialogBase
{
    Q_OBJECT

public:
    enum ImportAction {
        Append = 1,
        CreatePalette = 2,
        UseExistingPalette = 4,
    };
    Q_DECLARE_FLAGS(ImportActions, ImportAction)

    explicit ImportBinaryDialog(QWidget *parent = nullptr);

    void show(const QString &file);
    // The palette of `current` comes chosen in the list, the first one without it.
    void setPalettes(QList<QPointer<Palette>> palettes, const QUuid &current = QUuid());
    void setCurrentBank(QPointer<SpriteBank> bank);
    bool validate() override;

    QLabel *fileLabel() { return &_fileName; }
    QCheckBox *appendBox() { return &_append; }
    QComboBox *paletteList() { return &_palettes; }
    QRadioButton *createPaletteButton() { return &_createPalette; }
    QRadioButton *existingPaletteButton() { return &_existingPalette; }

Q_SIGNALS:
    void accepted(SpriteEditor::ImportBinaryDialog::ImportActions flags, QUuid paletteId);

private:
    QLabel _fileName;
    QCheckBox _append;
    QComboBox _palettes;
    QRadioButton _createPalette;
    QRadioButton _existingPalette;
    QPointer<SpriteBank> _currentBank;
};

} // namespace SpriteEditor

Q_DECLARE_OPERATORS_FOR_FLAGS(SpriteEditor::ImportBinaryDialog::ImportActions)
