/*
 * Shows the chosen image's file name and asks how to import it: appended to the current bank, or
 * with a palette made from the image or one picked from the project's list. setPalettes and
 * setCurrentBank enable only the choices that can apply, and ticking append greys out every
 * palette control. validate turns the ticked options into flags and reports them through the
 * accepted signal.
 */
#include "importimagedialog.h"

#include "spritedialog.h"

#include <QFileInfo>

namespace SpriteEditor {

ImportImageDialog::ImportImageDialog(QWidget *parent)
    : DialogBase(parent)
    , _append(tr("Append to current sprite bank"))
    , _imagePalette(tr("Create a new palette from the image"))
    , _projectPalette(tr("Use an existing palette"))
{
    setTitle(tr("Import Sprite Image(s)"));
    addRow(tr("File"), &_fileName);
    addRow(QString(), &_append);
    addRow(tr("Palette"), &_imagePalette);
    addRow(QString(), &_projectPalette);
    addRow(QString(), &_palettes);
    // Appending does not use a palette, so all three palette controls follow this box.
    connect(&_append, &QCheckBox::toggled, this, [this](bool checked) {
        _imagePalette.setDisabled(checked);
        _projectPalette.setDisabled(checked);
        _palettes.setDisabled(checked);
    });
}

void ImportImageDialog::show(const QString &file)
{
    // Only the name is shown, not the directory.
    _fileName.setText(QFileInfo(file).fileName());
    open();
}

void ImportImageDialog::setPalettes(QList<QPointer<Palette>> palettes, const QUuid &current)
{
    fillPaletteList(_palettes, palettes, current);
    if (_palettes.count() > 0) {
        _palettes.setEnabled(true);
        _projectPalette.setEnabled(true);
        // An OK with no palette chosen would import nothing.
        if (!_imagePalette.isChecked() && !_projectPalette.isChecked())
            _projectPalette.setChecked(true);
    } else {
        // With no project palettes the only possible source is the image, so it is forced on.
        _imagePalette.setChecked(true);
        _palettes.setEnabled(false);
        _projectPalette.setEnabled(false);
    }
}

void ImportImageDialog::setCurrentBank(QPointer<SpriteBank> bank)
{
    _currentBank = bank;
    // A null or deleted bank leaves nothing to append to.
    _append.setEnabled(bool(_currentBank));
}

bool ImportImageDialog::validate()
{
    ImportActions flags;
    if (_append.isChecked())
        flags |= Append;
    if (_imagePalette.isChecked())
        flags |= ImagePalette;
    if (_projectPalette.isChecked())
        flags |= ProjectPalette;
    // The id is read from the chosen list entry's data, and stays null unless an existing palette
    // was picked.
    const QUuid paletteId = _projectPalette.isChecked() ? _palettes.currentData().value<QUuid>() : QUuid();
    Q_EMIT accepted(flags, paletteId);
    // Every combination is accepted.
    return true;
}

} // namespace SpriteEditor
