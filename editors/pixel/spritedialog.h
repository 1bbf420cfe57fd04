#pragma once

#include "model/palette.h"
#include "widgets/dialogbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QRadioButton>
#include <QUuid>

// Asks for the name and palette of a new sprite bank. Banks are always
// created with 256 colours; the 16-colour choice is shown but disabled.
class SpriteDialog final : public DialogBase
{
    Q_OBJECT

public:
    enum CreateOption {
        CreateNewPalette = 1,
        UseProjectPalette = 2,
        FourBit = 4,
        EightBit = 8,
    };
    Q_DECLARE_FLAGS(CreateOptions, CreateOption)

    explicit SpriteDialog(QWidget *parent = nullptr);

    // The palette of `current` comes chosen in the list, the first one without it.
    void setPalettes(QList<QPointer<Palette>> palettes, const QUuid &current = QUuid());
    bool validate() override;

    QLineEdit *nameEdit() { return &_name; }
    QRadioButton *fourBitButton() { return &_fourBit; }
    QRadioButton *eightBitButton() { return &_eightBit; }
    QCheckBox *createPaletteBox() { return &_createPalette; }
    QComboBox *paletteList() { return &_palettes; }

public Q_SLOTS:
    void show(QList<QPointer<Palette>> palettes, const QUuid &current = QUuid());

Q_SIGNALS:
    // The palette id is handed on also when a new palette is chosen.
    void accepted(SpriteDialog::CreateOptions options, QString name, QUuid paletteId);

private:
    QLineEdit _name;
    QRadioButton _fourBit;
    QRadioButton _eightBit;
    QCheckBox _createPalette;
    QComboBox _palettes;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SpriteDialog::CreateOptions)

// Fills a combo box with one item per palette: its name, its id as data. The
// palette of `current` becomes the current item, the first one without it.
void fillPaletteList(QComboBox &list, const QList<QPointer<Palette>> &palettes, const QUuid &current = QUuid());
