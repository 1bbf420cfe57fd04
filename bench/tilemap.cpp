// Tile map costs on a 512-tile set: full rendering, patching one cell, tile
// renumbering and tile moves over maps of growing size.

#include "model/palette.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int TileCount = 512;

void print(const char *name, const QSize &size, double value, const char *unit)
{
    std::printf("%s_%dx%d: %.3f %s\n", name, size.width(), size.height(), value, unit);
    std::fflush(stdout);
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Random tiles at their own offsets, one cell in eight turned, flipped or mirrored.
void paintRandom(TileMap &layer, const TileSet &tiles, quint32 seed)
{
    QRandomGenerator random(seed);
    TileMap::Rows rows(layer.size().height(), TileMap::Row(layer.size().width()));
    for (TileMap::Row &row : rows) {
        for (TileMap::TileData &cell : row) {
            cell.index = int(random.bounded(TileCount));
            cell.paletteOffset = tiles.tileOffset(cell.index);
            cell.rotate = random.bounded(8) == 0;
            cell.flip = random.bounded(8) == 0;
            cell.mirror = random.bounded(8) == 0;
            cell.set = true;
        }
    }
    layer.setTiles(rows);
}

// The plain cost of turning 8192 x 8192 indexed pixels into colours, with the
// output's memory already in use and with it freshly allocated.
void baseline()
{
    constexpr int side = 8192;
    QImage indexed(side, side, QImage::Format_Indexed8);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        uchar *line = indexed.scanLine(y);
        for (int x = 0; x < side; ++x)
            line[x] = uchar(random.generate());
    }
    QRgb table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, 255 - i, i / 2);

    auto expand = [&](QImage &colours) {
        for (int y = 0; y < side; ++y) {
            const uchar *in = indexed.constScanLine(y);
            auto *out = reinterpret_cast<QRgb *>(colours.scanLine(y));
            for (int x = 0; x < side; ++x)
                out[x] = table[in[x]];
        }
    };

    QElapsedTimer timer;
    timer.start();
    QImage fresh(side, side, QImage::Format_RGB32);
    expand(fresh);
    const double allocated = milliseconds(timer);

    double best = 1e9;
    for (int n = 0; n < 3; ++n) {
        timer.restart();
        expand(fresh);
        best = std::min(best, milliseconds(timer));
    }
    // Keep the loop's result alive.
    if (fresh.pixel(side - 1, side - 1) == 1)
        std::printf("#\n");
    std::printf("baseline_expand_8192x8192_fresh: %.3f ms\n", allocated);
    std::printf("baseline_expand_8192x8192_reused: %.3f ms\n", best);
}

void run(const QSize &size)
{
    Palette palette;
    palette.setDefaultColours();
    TileSet tiles(TileCount);
    tiles.setPalette(&palette);
    for (int i = 0; i < TileCount; ++i) {
        QImage *image = tiles.image(i);
        for (int y = 0; y < 8; ++y) {
            uchar *line = image->scanLine(y);
            for (int x = 0; x < 8; ++x)
                line[x] = uchar((i + x * y) & 15);
        }
        tiles.setTileOffset(i, i % 16);
    }

    // Four maps on the set, renumbered as a map does on insert and delete.
    std::vector<std::unique_ptr<TileMap>> layers;
    for (int m = 0; m < 4; ++m) {
        auto layer = std::make_unique<TileMap>(size.width(), size.height());
        layer->setTileSet(&tiles);
        paintRandom(*layer, tiles, quint32(m + 1));
        TileMap *target = layer.get();
        QObject::connect(&tiles, &TileSet::tileInserted, target, [target](int i) { target->adjustTileIndices(i, 1); });
        QObject::connect(&tiles, &TileSet::tileDeleted, target, [target](int i) { target->adjustTileIndices(i, -1); });
        layers.push_back(std::move(layer));
    }
    TileMap &layer = *layers.front();

    QElapsedTimer timer;
    timer.start();
    const QImage full = layer.render();
    print("render_full_fresh", size, milliseconds(timer), "ms");
    if (full.isNull())
        std::printf("render_failed_%dx%d: 1 flag\n", size.width(), size.height());

    // The cached rendering rebuilt after a tile change, into the memory it owns.
    layer.image(QRect(0, 0, 1, 1), 8, -1);
    double best = 1e9;
    for (int n = 0; n < 3; ++n) {
        tiles.notifyImageChanged(0);
        timer.restart();
        layer.image(QRect(0, 0, 1, 1), 8, -1);
        best = std::min(best, milliseconds(timer));
    }
    print("render_full_rebuild", size, best, "ms");

    // Patching: the first image() builds the cached rendering, then every
    // changed cell is drawn into it. A stroke walks neighbouring cells, as
    // painting does; random cells land on cold memory of a large rendering.
    layer.image(QRect(0, 0, 1, 1), 8, -1);
    constexpr int edits = 2000;
    auto edit = [&layer](const QPoint &cell) {
        TileMap::TileData data = layer.tileAt(cell);
        data.index = (data.index + 1) % TileCount;
        data.mirror = !data.mirror;
        layer.setTile(cell, data);
    };
    timer.restart();
    for (int n = 0; n < edits; ++n)
        edit(QPoint((size.width() / 2 + n / 4) % size.width(), (size.height() / 2 + n % 4) % size.height()));
    print("set_one_cell_stroke", size, double(timer.nsecsElapsed()) / 1e3 / edits, "us");
    QRandomGenerator random(11);
    timer.restart();
    for (int n = 0; n < edits; ++n)
        edit(QPoint(int(random.bounded(size.width())), int(random.bounded(size.height()))));
    print("set_one_cell_random", size, double(timer.nsecsElapsed()) / 1e3 / edits, "us");

    const QRect view(QPoint(0, 0), QSize(64, 48).boundedTo(size));
    constexpr int views = 50;
    timer.restart();
    for (int n = 0; n < views; ++n)
        layer.image(view, 16, 0);
    print("view_64x48_cells_at_16px", size, milliseconds(timer) / views, "ms");

    timer.restart();
    tiles.insertTile(256);
    print("insert_tile_4_maps", size, milliseconds(timer), "ms");
    tiles.deleteTile(256);

    timer.restart();
    tiles.moveTile(0, TileCount - 1);
    print("move_tile_0_to_511_4_maps", size, milliseconds(timer), "ms");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    for (const int side : {64, 256, 1024})
        run(QSize(side, side));
    baseline();
    return 0;
}
