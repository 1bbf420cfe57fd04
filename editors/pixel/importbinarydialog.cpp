/*
 * Collects how a file of sprite data is imported. show() names the file and opens the dialog.
 * setPalettes() and setCurrentBank() prepare the choices. validate() reports them as a set of
 * flags plus a palette id. Ticking Append only disables the palette controls, so their checked
 * state still reaches the flags.
 */
#include "importbinarydialog.h"

#include "spritedialog.h"

#include <QFileInfo>

namespace SpriteEditor {

ImportBinaryDialog::ImportBinaryDialog(QWidget *parent)
    : DialogBase(parent)
    , _append(tr("Append to current sprite bank"))
    , _createPalette(tr("Create a new standard next palette"))
    , _existingPalette(tr("Use an existing palette from the project"))
{
    setTitle(tr("Import Sprite Data"));
    addRow(tr("File"), &_fileName);
    addRow(QString(), &_append);
    addRow(tr("Palette"), &_createPalette);
    addRow(QString(), &_existingPalette);
    addRow(QString(), &_palettes);
    // Disabled buttons keep their checked state, so validate() can report a palette flag together
    // with Append.
    connect(&_append, &QCheckBox::toggled, this, [this](bool checked) {
        _createPalette.setDisabled(checked);
        _existingPalette.setDisabled(checked);
        _palettes.setDisabled(checked);
    });
}

void ImportBinaryDialog::show(const QString &file)
{
    // Only the name part is shown, without its folder.
    _fileName.setText(QFileInfo(file).fileName());
    open();
}

void ImportBinaryDialog::setPalettes(QList<QPointer<Palette>> palettes, const QUuid &current)
{
    fillPaletteList(_palettes, palettes, current);
    // With no palettes, only the create option is shown, and it is checked so that a hidden choice
    // cannot stay selected.
    const bool any = _palettes.count() > 0;
    _palettes.setVisible(any);
    _createPalette.setVisible(true);
    _existingPalette.setVisible(any);
    if (!any)
        _createPalette.setChecked(true);
}

void ImportBinaryDialog::setCurrentBank(QPointer<SpriteBank> bank)
{
    _currentBank = bank;
    // Append is unchecked whenever the bank changes and hidden while there is no bank.
    _append.setChecked(false);
    _append.setVisible(bool(_currentBank));
}

bool ImportBinaryDialog::validate()
{
    // Each flag comes from its own control, so none, one or several may be set.
    ImportActions flags;
    if (_append.isChecked())
        flags |= Append;
    if (_createPalette.isChecked())
        flags |= CreatePalette;
    if (_existingPalette.isChecked())
        flags |= UseExistingPalette;
    // When create is checked the id is null. Otherwise it is the current entry's data, which is
    // also a null QUuid if the list is empty.
    const QUuid paletteId = _createPalette.isChecked() ? QUuid() : _palettes.currentData().value<QUuid>();
    Q_EMIT accepted(flags, paletteId);
    return true;
}

} // namespace SpriteEditor
