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

// Asks how to import an image as sprites: appended to the current bank, or as
// a new bank with a palette made from the image or one of the project's.
class ImportImageDialog final : public DialogBase
{
    Q_OBJECT

public:
    enum ImportAction {
        Append = 1,
        ImagePalette = 2,
        ProjectPalette = 4,
    };
    Q_DECLARE_FLAGS(ImportActions, ImportAction)

    explicit ImportImageDialog(QWidget *parent = nullptr);

    void show(const QString &file);
    // The palette of `current` comes chosen in the list, the first one without it.
    void setPalettes(QList<QPointer<Palette>> palettes, const QUuid &current = QUuid());
    void setCurrentBank(QPointer<SpriteBank> bank);
    bool validate() override;

    QLabel *fileLabel() { return &_fileName; }
    QCheckBox *appendBox() { return &_append; }
    QRadioButton *imagePaletteButton() { return &_imagePalette; }
    QRadioButton *projectPaletteButton() { return &_projectPalette; }
    QComboBox *paletteList() { return &_palettes; }

Q_SIGNALS:
    void accepted(SpriteEditor::ImportImageDialog::ImportActions append, QUuid paletteId);

private:
    QPointer<SpriteBank> _currentBank;
    QLabel _fileName;
    QCheckBox _append;
    QRadioButton _imagePalette;
    QRadioButton _projectPalette;
    QComboBox _palettes;
};

} // namespace SpriteEditor

Q_DECLARE_OPERATORS_FOR_FLAGS(SpriteEditor::ImportImageDialog::ImportActions)
