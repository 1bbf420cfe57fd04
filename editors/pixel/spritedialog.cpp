/*
 * Builds the dialog that asks for a new sprite bank's name, colour depth and palette, and fills
 * its palette list. validate turns the choices into option flags and hands them on through
 * accepted.
 */
#include "spritedialog.h"

void fillPaletteList(QComboBox &list, const QList<QPointer<Palette>> &palettes, const QUuid &current)
{
    list.clear();
    for (const QPointer<Palette> &palette : palettes) {
        if (palette)
            list.addItem(palette->name(), QVariant::fromValue(palette->id()));
    }
    // findData gives -1 when current is null or not listed, so qMax falls back to the first
    // palette.
    list.setCurrentIndex(qMax(list.findData(QVariant::fromValue(current)), 0));
}

SpriteDialog::SpriteDialog(QWidget *parent)
    : DialogBase(parent)
    , _fourBit(tr("16 Colour Sprites"))
    , _eightBit(tr("256 Colour Sprites"))
    , _createPalette(tr("Create a new empty palette"))
{
    setTitle(tr("Create a new Sprite Bank"));
    addRow(tr("Name"), &_name);
    addRow(QString(), &_fourBit);
    addRow(QString(), &_eightBit);
    addRow(QString(), &_createPalette);
    addRow(tr("Palette"), &_palettes);
    connect(&_createPalette, &QCheckBox::toggled, &_palettes, &QWidget::setDisabled);

    _name.setFocus(Qt::OtherFocusReason);
    _name.clear();
    _name.setPlaceholderText(tr("Name..."));

    // Only 256 colours can be chosen because the 16-colour button stays disabled. A new palette is
    // the choice until setPalettes finds palettes to offer.
    _eightBit.setChecked(true);
    _palettes.setDisabled(true);
    _createPalette.setDisabled(true);
    _createPalette.setChecked(true);
    _fourBit.setDisabled(true);
}

void SpriteDialog::show(QList<QPointer<Palette>> palettes, const QUuid &current)
{
    setPalettes(palettes, current);
    open();
}

void SpriteDialog::setPalettes(QList<QPointer<Palette>> palettes, const QUuid &current)
{
    fillPaletteList(_palettes, palettes, current);
    // Without any palette to pick, creating a new one is the only choice left.
    const bool any = _palettes.count() > 0;
    _palettes.setEnabled(any);
    _createPalette.setEnabled(any);
    if (!any)
        _createPalette.setChecked(true);
}

bool SpriteDialog::validate()
{
    const QString name = _name.text();
    if (name.isEmpty()) {
        setMessage(tr("Name cannot be blank"));
        return false;
    }
    CreateOptions options;
    if (_eightBit.isChecked())
        options |= EightBit;
    if (_fourBit.isChecked())
        options |= FourBit;
    // The two palette flags exclude each other, so exactly one of them is set.
    options |= _createPalette.isChecked() ? CreateNewPalette : UseProjectPalette;
    // An empty list has no current data, which yields a null id.
    const QUuid paletteId = _palettes.currentData().value<QUuid>();
    Q_EMIT accepted(options, name, paletteId);
    return true;
}
