// The cell stream of a tile map layer, "tilemap/%1" in a project file: rows,
// columns, 12 bytes a cell, the tile set's id.

#include "fuzzsupport.h"

#include "model/palette.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Palette *palette = [] {
        auto *p = new Palette;
        p->setDefaultColours();
        return p;
    }();
    static TileSet *tiles = [] {
        auto *t = new TileSet(8);
        t->setPalette(palette);
        return t;
    }();

    const QByteArray bytes = Fuzz::bytesOf(data, size);
    const std::unique_ptr<TileMap> layer(TileMap::fromByteArray(bytes, nullptr));
    FUZZ_CHECK(layer);
    const QSize layerSize = layer->size();
    FUZZ_CHECK(layerSize.width() >= 0 && layerSize.height() >= 0);
    FUZZ_CHECK(qint64(layerSize.width()) * layerSize.height() * TileMap::CellBytes <= qint64(size));
    FUZZ_CHECK(layer->tiles().size() == layerSize.height());

    // What was read writes back to the same cells.
    const QByteArray again = layer->toByteArray(layer->rect());
    const std::unique_ptr<TileMap> copy(TileMap::fromByteArray(again, nullptr));
    FUZZ_CHECK(copy->size() == layerSize && copy->tiles() == layer->tiles());

    // Cells may name any tile, offset or orientation; drawing must cope.
    layer->setTileSet(tiles);
    const QImage rendered = layer->render();
    FUZZ_CHECK(layerSize.isEmpty() || rendered.size() == layerSize * TileMap::CellPixels);
    layer->image(QRect(-1, -1, 3, 3), 4, 0);
    layer->setTile(QPoint(0, 0), TileMap::TileData{3, true, false, true, 2, true});
    layer->updateOffsets();
    layer->toNextData();
    return 0;
}
