// The map clipboard record "lumivex-map-toNextData", pasted into a map.

#include "fuzzsupport.h"

#include "model/map.h"
#include "model/palette.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QMimeData>

// Puts arbitrary bytes on a mime record as map clipboard data and checks the shape of the decoded
// tiles. It then pastes them into a 6x5 map at several points, including off-map ones, and renders
// the layer.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QMimeData mime;
    mime.setData(TileMap::MimeType, Fuzz::bytesOf(data, size));

    const TileMap::ClipboardTiles record = TileMap::fromMimeData(&mime);
    // A negative width marks a refusal, which must be exactly -1x-1 with no cells.
    if (record.size.width() < 0) {
        FUZZ_CHECK(record.size == QSize(-1, -1) && record.cells.isEmpty());
    } else {
        FUZZ_CHECK(record.size.height() >= 0);
        // The product is taken in qint64 so that large sides cannot overflow int.
        FUZZ_CHECK(record.cells.size() == qint64(record.size.width()) * record.size.height());
        // Each cell costs CellBytes of input, so the cells can never outnumber what the input
        // holds.
        FUZZ_CHECK(qint64(record.cells.size()) * TileMap::CellBytes <= qint64(size));
    }

    Palette palette;
    palette.setDefaultColours();
    TileSet tiles(8);
    tiles.setPalette(&palette);
    TileMap tileLayer(6, 5);
    TileMap objectLayer(6, 5);
    Map map(QStringLiteral("fuzz"));
    map.setLayers(&tileLayer, &objectLayer);
    map.setTileSet(&tiles);
    tileLayer.render();

    for (const QPoint at : {QPoint(0, 0), QPoint(4, 3), QPoint(-2, -1), QPoint(1 << 30, 2)})
        map.paste(at, &mime);
    FUZZ_CHECK(tileLayer.size() == QSize(6, 5));
    // Render and image run after pasting so that any out-of-range cell data reaches drawing.
    tileLayer.render();
    tileLayer.image(tileLayer.rect(), 8, 0);
    map.dataSize();
    return 0;
}
