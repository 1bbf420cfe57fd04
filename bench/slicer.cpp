// Times the image slicer on a tile sheet and a sprite sheet made of known
// distinct cells placed in every orientation, and on a sheet of distinct tiles
// that all have the same dots in the places an orientation swaps.

#include "model/imageslicer.h"
#include "model/nximage.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>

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

// count distinct 8x8 tiles, none an orientation of another, each with one dot
// in every ring of eight places that the orientations move onto each other.
QImage makeLookalikeSheet(int count, int columns)
{
    // The six rings of eight: the places (x, y) with distinct distances a and b
    // from the edges, in both orders and from both sides.
    QList<QList<QPoint>> rings;
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            QList<QPoint> ring;
            for (const QPoint &p : {QPoint(a, b), QPoint(b, a)}) {
                for (const int x : {p.x(), 7 - p.x()}) {
                    for (const int y : {p.y(), 7 - p.y()})
                        ring.append(QPoint(x, y));
                }
            }
            rings.append(ring);
        }
    }

    QImage sheet(columns * 8, (count + columns - 1) / columns * 8, QImage::Format_RGB32);
    sheet.fill(colourOf(0));
    QSet<QByteArray> seen;
    int placed = 0;
    for (int pattern = 0; placed < count; ++pattern) {
        QImage tile(8, 8, QImage::Format_RGB32);
        tile.fill(colourOf(0));
        int rest = pattern;
        for (const QList<QPoint> &ring : rings) {
            tile.setPixel(ring.at(rest % 8), colourOf(1));
            rest /= 8;
        }
        QList<QByteArray> orientations;
        for (int o = 0; o < 8; ++o) {
            const QImage oriented = orientImage(tile, o);
            orientations.append(QByteArray(reinterpret_cast<const char *>(oriented.constBits()), oriented.sizeInBytes()));
        }
        if (seen.contains(orientations.first()))
            continue;
        for (const QByteArray &o : orientations)
            seen.insert(o);
        const int left = (placed % columns) * 8;
        const int top = (placed / columns) * 8;
        for (int y = 0; y < 8; ++y)
            std::memcpy(sheet.scanLine(top + y) + left * 4, tile.constScanLine(y), 8 * 4);
        ++placed;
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

    // 4096 distinct look-alike tiles filling a 512x512 picture.
    const QImage lookalikes = makeLookalikeSheet(4096, 64);
    int uniqueLookalikes = 0;
    const double lookalikeMs = bestOf(runs, [&] {
        ImageSlicer slicer(lookalikes);
        uniqueLookalikes = slicer.sliceTiles();
    });
    std::printf("slicer_lookalike_tiles_512x512: %.2f ms\n", lookalikeMs);
    std::printf("slicer_lookalike_tiles_512x512_unique: %d tiles\n", uniqueLookalikes);
    return uniqueTiles == 64 && !tilesFailed && uniqueSprites == 40 && uniqueLookalikes == 4096 ? 0 : 1;
}
