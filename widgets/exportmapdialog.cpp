/*
 * A dialog with three check boxes for the map, tile and palette parts of an export. Its validation
 * refuses a choice of none.
 */
#include "exportmapdialog.h"

#include <QCheckBox>

ExportMapDialog::ExportMapDialog(QWidget *parent)
    : DialogBase(parent)
    , _mapData(new QCheckBox("Export Map Data", this))
    , _tileData(new QCheckBox("Export Tile Data", this))
    , _paletteData(new QCheckBox("Export Palette Data", this))
{
    setTitle("Export Map Data");
    setContentsMargins(0, 0, 0, 0);
    addRow(QString(), _mapData);
    addRow(QString(), _tileData);
    addRow(QString(), _paletteData);
}

bool ExportMapDialog::exportMapData() const
{
    return _mapData->isChecked();
}

bool ExportMapDialog::exportTileData() const
{
    return _tileData->isChecked();
}

bool ExportMapDialog::exportPaletteData() const
{
    return _paletteData->isChecked();
}

bool ExportMapDialog::validate()
{
    // With nothing ticked, the message appears and done() keeps the dialog open.
    if (!exportMapData() && !exportTileData() && !exportPaletteData()) {
        setMessage("At least one option must be chosen");
        return false;
    }
    return true;
}
