// Times the image slicer on a tile sheet and a sprite sheet made of known
// distinct cells placed in every orientation.

#include "model/imageslicer.h"
#include "model/nximage.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

QRgb colourOf(int i)
{
    return qRgb(16 * (i % 16), 16 * ((i / 16) % 16), 128);
}

// count random cells of size x size; cell c draws its colours from the
// coloursPerGroup colours of group c / cellsPerGroup.
QList<QImage> makeCells(int count, int size, int cellsPerGroup, int coloursPerGroup, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QImage> cells;
    for (int c = 0; c < count; ++c) {
        const int group = c / cellsPerGroup;
        QImage cell(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y) {
            auto *line = reinterpret_cast<QRgb *>(cell.scanLine(y));
            for (int x = 0; x < size; ++x)
                line[x] = colourOf(group * coloursPerGroup + int(random.bounded(coloursPerGroup)));
        }
        cells.append(cell);
    }
    return cells;
}

// Fills a grid with the cells in turn, each pass through them in the next orientation.
QImage makeSheet(const QList<QImage> &cells, int columns, int rows)
{
    const int size = cells.first().width();
    QImage sheet(columns * size, rows * size, QImage::Format_RGB32);
    for (int k = 0; k < columns * rows; ++k) {
        const int cell = k % int(cells.size());
        const int orientation = (k / int(cells.size())) % 8;
        const QImage placed = orientImage(cells.at(cell), orientation);
        const int left = (k % columns) * size;
        const int top = (k / columns) * size;
        for (int y = 0; y < size; ++y)
            std::memcpy(sheet.scanLine(top + y) + left * 4, placed.constScanLine(y), size_t(size) * 4);
    }
    return sheet;
}

template<typename Slice>
double bestOf(int runs, Slice slice)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        slice();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int runs = 5;

    // 64 tiles in four groups of 16, each group with its own 16 colours.
    const QImage tiles = makeSheet(makeCells(64, 8, 16, 16, 1), 128, 128);
    int uniqueTiles = 0;
    bool tilesFailed = false;
    const double tileMs = bestOf(runs, [&] {
        ImageSlicer slicer(tiles);
        uniqueTiles = slicer.sliceTiles();
        tilesFailed = slicer.hasError();
    });
    std::printf("slicer_tiles_1024x1024: %.2f ms\n", tileMs);
    std::printf("slicer_tiles_1024x1024_cells: %d cells\n", 128 * 128);
    std::printf("slicer_tiles_1024x1024_unique: %d tiles\n", uniqueTiles);
    std::printf("slicer_tiles_1024x1024_banks_fitted: %d ok\n", tilesFailed ? 0 : 1);

    // 40 sprites of up to 64 colours on a 20x16 grid.
    const QImage sprites = makeSheet(makeCells(40, 16, 40, 64, 2), 20, 16);
    int uniqueSprites = 0;
    const double spriteMs = bestOf(runs, [&] {
        ImageSlicer slicer(sprites);
        uniqueSprites = slicer.sliceSprites(16);
    });
    std::printf("slicer_sprites_320x256: %.2f ms\n", spriteMs);
    std::printf("slicer_sprites_320x256_unique: %d sprites\n", uniqueSprites);
    return uniqueTiles == 64 && !tilesFailed && uniqueSprites == 40 ? 0 : 1;
}
