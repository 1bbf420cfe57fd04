#pragma once

#include "dialogbase.h"

class QCheckBox;

// Asks which parts of a map to export. Read the choices after it was accepted.
class ExportMapDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit ExportMapDialog(QWidget *parent = nullptr);

    bool exportMapData() const;
    bool exportTileData() const;
    bool exportPaletteData() const;

    bool validate() override;

private:
    QCheckBox *_mapData;
    QCheckBox *_tileData;
    QCheckBox *_paletteData;
};
