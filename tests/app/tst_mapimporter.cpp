/*
 * Tests MapImporter::importMap on both kinds of input it accepts: a set of four Next files
 * (palette, tiles, map, blocks) and a picture that is cut into 8 x 8 cells and turned into tiles,
 * banks and a map. The helpers in the anonymous namespace build these inputs in a QTemporaryDir,
 * and compareWithSlicing checks a picture import against an ImageSlicer run on the test's own
 * thread. Each test imports into a fresh Project. It then checks the palette, tile set and map
 * that were added, or, after a refusal, the exact errorString and that only the item made
 * beforehand remains. The last three tests hold the background work with a cell-hash hook or a
 * HeldWork and remove the hook before the checks, so the reference slicing uses the usual hash.
 */
#include "app/mapimporter.h"

#include "model/imageslicer.h"
#include "model/map.h"
#include "model/nximage.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/tile.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "widgets/backgroundwork.h"

#include "../testfiles.h"
#include "tests/heldwork.h"
#include "tests/namedpipe.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace tst_mapimporter {

namespace {

// Writes the low byte first: 10 becomes the bytes 0x0A, 0x00. This is the order the map and blocks
// files are read in, since the block words written with it read back as 10 + position.
void appendWord(QByteArray &bytes, quint16 word)
{
    bytes.append(char(word & 0xFF));
    bytes.append(char(word >> 8));
}

// A set of Next files: palette entry i is the word i << 8; tile j has every
// pixel j; a 4 x 2 map of blocks 1 and 0, whose words are 10 + position.
struct FileSet
{
    // Raw bytes of the palette file, two per colour, 512 in all.
    QByteArray palette;
    // Raw bytes of the tile file: 32 per tile, two 4-bit pixels a byte, 16 tiles, 512 bytes.
    QByteArray tiles;
    // Map file: a width byte, a height byte, one word per block, then zero padding; the refusal
    // rows cut it down to the header and the first word.
    QByteArray map;
    // Blocks file: eight words, four for each of two blocks, in the layout fileSet reads back.
    QByteArray blocks;

    FileSet()
    {
        // Entry i is the bytes i, 0, and fileSet expects raw(i) to be i << 8, so entry 77 reads
        // back as 0x4D00 and entry 255 as 0xFF00.
        for (int i = 0; i < Palette::ColourCount; ++i) {
            palette.append(char(i));
            palette.append('\0');
        }
        // Both nibbles of each byte are j, so all 64 pixels of tile j have index j; for j = 5
        // every byte is 0x55.
        for (int j = 0; j < 16; ++j)
            tiles.append(QByteArray(32, char(j << 4 | j)));
        // The header gives 4 x 2 cells; with 2 x 2 cells to a block, the two words that follow
        // name two blocks side by side, block 1 on the left and block 0 on the right.
        map.append(char(4));
        map.append(char(2));
        appendWord(map, 1);
        appendWord(map, 0);
        map.append(QByteArray(256 - 4, '\0'));
        // Block b is words 10 + 4b to 13 + 4b, row by row, so block 0 is 10, 11 over 12, 13 and
        // block 1 is 14, 15 over 16, 17.
        for (int w = 0; w < 8; ++w)
            appendWord(blocks, quint16(10 + w));
    }

    // Writes base + each suffix; an empty suffix leaves that file out.
    void write(const QTemporaryDir &dir, const QString &base, const QStringList &suffixes) const
    {
        // The same order as lowerSuffixes and the suffix lists of the refusal rows: palette,
        // tiles, map, blocks.
        const QByteArray *contents[] = {&palette, &tiles, &map, &blocks};
        for (int i = 0; i < 4; ++i)
            if (!suffixes.at(i).isEmpty())
                QVERIFY(writeFile(dir.filePath(base + suffixes.at(i)), *contents[i]));
    }
};

// Index 2, the map file's suffix, is the one fileSetRefused picks when it is present.
const QStringList lowerSuffixes = {".nxp", ".nxt", ".nxm", ".nxb"};

// An import adds one palette, one tile set and one map, so a fresh project reads 3 afterward and a
// refused import leaves the count it had.
int itemCount(const Project &project)
{
    return int(project.palettes().size() + project.tileSets().size() + project.maps().size());
}

// Bare tile indices along row y, from x = 0 to the layer's width, with flips and banks left out.
QList<int> rowIndices(const TileMap *layer, int y)
{
    QList<int> result;
    for (int x = 0; x < layer->size().width(); ++x)
        result.append(layer->tileAt(QPoint(x, y)).index);
    return result;
}

// A two-colour cell that no other cell of this family equals in any of the
// eight orientations: the top row alone is white, and of (1,1) and (6,1) only
// the first. The number k is written into the 30 pixels inside.
QImage numberedCell(int k)
{
    // RGB32 cells in pure black and white, so the picture holds just two colours however many
    // cells it has.
    QImage cell(8, 8, QImage::Format_RGB32);
    cell.fill(Qt::black);
    for (int x = 0; x < 8; ++x)
        cell.setPixel(x, 0, qRgb(255, 255, 255));
    cell.setPixel(1, 1, qRgb(255, 255, 255));
    // Bits 0 to 29 of k fill a 6 x 5 block at x 1 to 6 and y 2 to 6, row by row. For example, k =
    // 5 (bits 0 and 2) whitens (1, 2) and (3, 2), and bit 29 lands on (6, 6). Higher bits of k are
    // dropped.
    for (int bit = 0; bit < 30; ++bit)
        if (k & (1 << bit))
            cell.setPixel(1 + bit % 6, 2 + bit / 6, qRgb(255, 255, 255));
    return cell;
}

// Cells 0 .. count - 1 side by side, `columns` to a row.
QImage numberedPicture(int count, int columns)
{
    // Rows are rounded up: 513 cells at 27 a row need exactly 19 rows, 200 at 20 need 10, and 3 at
    // 32 need 1.
    const int rows = (count + columns - 1) / columns;
    QImage picture(8 * columns, 8 * rows, QImage::Format_RGB32);
    // Places past count stay all black. No numbered cell is all black, since each has a white top
    // row, so such places add one more distinct cell.
    picture.fill(Qt::black);
    for (int k = 0; k < count; ++k) {
        const QImage cell = numberedCell(k);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                picture.setPixel(8 * (k % columns) + x, 8 * (k / columns) + y, cell.pixel(x, y));
    }
    return picture;
}

// 20 distinct cells in two sets of colours, each placed in a random one of
// the eight orientations: the map needs banks, orientations and repeats.
QImage variedPicture(int columns, int rows)
{
    // A fixed seed makes the same picture, and so the same expected tiles, on every run.
    QRandomGenerator random(78);
    QList<QImage> cells;
    for (int t = 0; t < 20; ++t) {
        QImage cell(8, 8, QImage::Format_RGB32);
        for (int p = 0; p < 64; ++p) {
            // Even cells draw from colours 0 to 5 and odd cells from 6 to 11, two sets with no
            // colour in common; the blue term 255 - 16c keeps all twelve apart, and c = 8 gives
            // qRgb(0, 128, 127).
            const int c = int(random.bounded(6)) + (t % 2) * 6;
            cell.setPixel(p % 8, p / 8, qRgb(32 * (c % 8), 64 * (c / 4), 255 - 16 * c));
        }
        cells << cell;
    }
    QImage picture(8 * columns, 8 * rows, QImage::Format_RGB32);
    // Every cell is painted over with one of the 20 cells in a random orientation from 0 to 7, so
    // the picture needs no fill first.
    QPainter painter(&picture);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            painter.drawImage(8 * column, 8 * row,
                              orientImage(cells.at(int(random.bounded(20))), int(random.bounded(8))));
    return picture;
}

// Cell for cell, what slicing the picture on this thread gives.
void compareWithSlicing(const Project &project, const QImage &picture)
{
    // Slices the same picture on this thread and expects the import to match it colour for colour,
    // tile for tile and cell for cell. It takes the project's single tile set and map to be the
    // ones the import made.
    ImageSlicer slicer(picture);
    const int count = slicer.sliceTiles();
    QVERIFY(!slicer.hasError());
    QCOMPARE(project.tileSets().size(), 1);
    QCOMPARE(project.maps().size(), 1);
    const QPointer<TileSet> tiles = project.tileSets().first();
    const QPointer<Map> map = project.maps().first();
    const QPointer<Palette> palette = project.palette(tiles->paletteId());
    QVERIFY(palette);
    // Each expected entry is drawnColour of the slicer's bank colour, set into a Palette so both
    // sides are read through Palette::colour.
    const QList<QRgb> bankColours = slicer.bankColours();
    Palette expected;
    for (int i = 0; i < Palette::ColourCount; ++i) {
        expected.setColour(i, QColor::fromRgb(slicer.drawnColour(bankColours.at(i))), false);
        QCOMPARE(palette->colour(i), expected.colour(i));
    }
    // Tile i sits at the bank of cell i and holds its 8 x 8 indices one byte a pixel, compared as
    // the first 8 bytes of each scan line.
    for (int i = 0; i < count; ++i) {
        QCOMPARE(tiles->tile(i)->offset(), slicer.cellBank(i));
        QImage expected = slicer.cellTileImage(i);
        const QImage stored = *tiles->tile(i)->image();
        for (int y = 0; y < 8; ++y)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(stored.constScanLine(y)), 8),
                     QByteArray(reinterpret_cast<const char *>(expected.constScanLine(y)), 8));
    }
    const TileMap *layer = map->tileLayer();
    QCOMPARE(layer->size(), slicer.gridSize());
    const QList<ImageSlicer::CellRef> cells = slicer.cellMap();
    for (int row = 0; row < layer->size().height(); ++row) {
        for (int column = 0; column < layer->size().width(); ++column) {
            // The cell map runs row by row: on a 48-wide grid, cell (2, 1) is entry 50.
            const ImageSlicer::CellRef ref = cells.at(row * layer->size().width() + column);
            const TileMap::TileData data = layer->tileAt(QPoint(column, row));
            QVERIFY(data.set);
            QCOMPARE(data.index, ref.cell);
            // Orientation bit 1 is a flip, 2 a mirror and 4 a rotation, so orientation 6 means
            // mirror and rotate without a flip.
            QCOMPARE(data.flip, bool(ref.orientation & 1));
            QCOMPARE(data.mirror, bool(ref.orientation & 2));
            QCOMPARE(data.rotate, bool(ref.orientation & 4));
            // A cell's palette offset is the bank of the tile it shows.
            QCOMPARE(data.paletteOffset, slicer.cellBank(ref.cell));
        }
    }
}

} // namespace

// Each slot that has a _data partner runs once for each row that partner adds.
class TestMapImporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileSet_data();
    void fileSet();
    void fileSetRefused_data();
    void fileSetRefused();
    void picture_data();
    void picture();
    void pictureRefused_data();
    void pictureRefused();
    void progressFollowsTheSlicing();
    void pictureDecodedAside();
    void cutShortInEachPhase_data();
    void cutShortInEachPhase();
};

// base names the four files written; picked is the path handed to importMap. The rows pick the
// map, blocks or palette file, and each imports the same set.
void TestMapImporter::fileSet_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("picked");
    QTest::newRow("map file") << "level" << "level.nxm";
    QTest::newRow("blocks file") << "level" << "level.nxb";
    QTest::newRow("palette file") << "level" << "level.nxp";
    // Only the lower-case names are looked for; the picked name need not exist.
    QTest::newRow("picked with an upper-case suffix") << "level" << "level.NXM";
    // The base is the name up to the last suffix, so "level.old" names all three documents.
    QTest::newRow("dotted base name") << "level.old" << "level.old.nxm";
}

void TestMapImporter::fileSet()
{
    QFETCH(QString, base);
    QFETCH(QString, picked);
    QTemporaryDir dir;
    FileSet files;
    // All four files are present, each named base plus a lower-case suffix.
    files.write(dir, base, lowerSuffixes);
    Project project;

    MapImporter importer(&project);
    QVERIFY2(importer.importMap(dir.filePath(picked)), qPrintable(importer.errorString()));
    // A successful import leaves errorString empty.
    QVERIFY(importer.errorString().isEmpty());
    QCOMPARE(itemCount(project), 3);

    const QPointer<Palette> palette = project.palettes().first();
    const QPointer<TileSet> tiles = project.tileSets().first();
    const QPointer<Map> map = project.maps().first();
    QCOMPARE(palette->name(), base);
    QCOMPARE(tiles->name(), base);
    QCOMPARE(map->name(), base);
    // Sampled entries across the range, e.g. entry 255 must read 0xFF00.
    for (int i : {0, 1, 77, 255})
        QCOMPARE(palette->raw(i), ushort(i << 8));

    // The file holds 16 tiles but the set holds 512: tiles past the file are blank, as tile 16's
    // index 0 shows.
    QCOMPARE(tiles->count(), 512);
    QCOMPARE(tiles->paletteId(), palette->id());
    QCOMPARE(tiles->image(5)->pixelIndex(3, 6), 5);
    QCOMPARE(tiles->image(15)->pixelIndex(0, 0), 15);
    QCOMPARE(tiles->image(16)->pixelIndex(7, 7), 0);
    // The tile image's colours follow the palette: index 5 draws as palette colour 5.
    QCOMPARE(QColor(tiles->image(5)->pixel(0, 0)), palette->colour(5));

    // The map uses the imported tile set, and its object layer has the same 4 x 2 size as its tile
    // layer.
    QCOMPARE(map->tileSet(), tiles.data());
    QCOMPARE(map->tileLayer()->size(), QSize(4, 2));
    QCOMPARE(map->objectLayer()->size(), QSize(4, 2));
    // Block 1 fills the left 2 x 2 cells with 14, 15 over 16, 17, and block 0 the right with 10,
    // 11 over 12, 13, as the blocks file's words were written.
    QCOMPARE(rowIndices(map->tileLayer(), 0), (QList<int>{14, 15, 10, 11}));
    QCOMPARE(rowIndices(map->tileLayer(), 1), (QList<int>{16, 17, 12, 13}));
    // The bottom-right cell, from block 0's last word, is marked set like the others.
    QVERIFY(map->tileLayer()->tileAt(QPoint(3, 1)).set);
}

void TestMapImporter::fileSetRefused_data()
{
    // Each row gives the four suffixes to write (an empty one leaves that file out), a word naming
    // what fileSetRefused damages or puts in a file's place, and the message, where {dir} stands
    // for the folder and its separator.
    QTest::addColumn<QStringList>("suffixes");
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("message");
    // The missing files are named, one a line.
    const QString missing = "Some of the required files are missing\n";
    // Only upper-case names are on disk, so all four lower-case names are reported missing, in the
    // order palette, tiles, map, blocks.
    QTest::newRow("upper-case suffixes on disk") << QStringList{".NXP", ".NXT", ".NXM", ".NXB"} << ""
                                                 << missing + "level.nxp\nlevel.nxt\nlevel.nxm\nlevel.nxb";
    QTest::newRow("blocks file missing") << QStringList{".nxp", ".nxt", ".nxm", ""} << "" << missing + "level.nxb";
    QTest::newRow("palette file missing") << QStringList{"", ".nxt", ".nxm", ".nxb"} << "" << missing + "level.nxp";
    // One byte chopped: 511 instead of 512.
    QTest::newRow("palette one byte short")
        << lowerSuffixes << "palette"
        << "Could not import the palette data\nlevel.nxp is not a palette file: it holds 511 bytes\n"
           "A palette file holds 256 colours in 512 bytes, 2 bytes for each colour.";
    // Cut to 4 bytes: the header and the first block word, so the map's second word is gone.
    QTest::newRow("map cut short") << lowerSuffixes << "map" << "Could not import the map data";
    // Cut to 6 bytes: three of the eight words, not even the whole of block 0, while the map names
    // blocks 1 and 0.
    QTest::newRow("block beyond the blocks file") << lowerSuffixes << "blocks" << "Could not import the map data";
    // No tiles at all would import as a map on 512 blank tiles.
    QTest::newRow("empty tile file") << lowerSuffixes << "empty tiles"
                                     << "Could not import the tile data\nCannot import {dir}level.nxt: It is empty.";
    // As with the empty tile file, the message gives the full path, where the palette message
    // names the file alone.
    QTest::newRow("empty map file") << lowerSuffixes << "empty map"
                                    << "Could not import the map data\nCannot import {dir}level.nxm: It is empty.";
    // What stands at a name that is no file is said, in File > Open's words.
    QTest::newRow("tile file a named pipe")
        << QStringList{".nxp", "", ".nxm", ".nxb"} << "pipe tiles"
        << "Could not import the tile data\nCannot open {dir}level.nxt: It is a named pipe, not a file.";
    // The map suffix is left empty so the folder, like the pipe before it, takes the name that no
    // file was written to.
    QTest::newRow("map file a folder")
        << QStringList{".nxp", ".nxt", "", ".nxb"} << "folder map"
        << "Could not import the map data\nCannot open {dir}level.nxm: It is a folder, not a file.";
    // A link to /dev/zero, a device that reads as endless zeros.
    QTest::newRow("blocks file a device")
        << QStringList{".nxp", ".nxt", ".nxm", ""} << "device blocks"
        << "Could not import the map data\nCannot open {dir}level.nxb: It is a device, not a file.";
    // A link whose target is itself.
    QTest::newRow("palette file a loop of links")
        << QStringList{"", ".nxt", ".nxm", ".nxb"} << "loop palette"
        << "Could not import the palette data\nlevel.nxp cannot be read: The path goes round a loop of symbolic "
           "links.\nA palette file holds 256 colours in 512 bytes, 2 bytes for each colour.";
}

void TestMapImporter::fileSetRefused()
{
    QFETCH(QStringList, suffixes);
    QFETCH(QString, damaged);
    QFETCH(QString, message);
    QTemporaryDir dir;
    FileSet files;
    // At most one of these applies to a row; the others leave FileSet's bytes whole.
    if (damaged == "palette")
        files.palette.chop(1);
    else if (damaged == "map")
        files.map.truncate(4);
    else if (damaged == "blocks")
        files.blocks.truncate(6);
    else if (damaged == "empty tiles")
        files.tiles.clear();
    else if (damaged == "empty map")
        files.map.clear();
    // Written first, so the pipe, folder and links below take the one name each such row leaves
    // empty.
    files.write(dir, "level", suffixes);
    std::unique_ptr<NamedPipe> pipe;
    if (damaged == "pipe tiles") {
        // The pipe is kept alive in pipe until the test ends, so the name stays a pipe during the
        // import.
        pipe = std::make_unique<NamedPipe>(dir.filePath("level.nxt"));
        QVERIFY(pipe->isMade());
    } else if (damaged == "folder map") {
        QVERIFY(QDir(dir.path()).mkdir("level.nxm"));
    } else if (damaged == "device blocks") {
        // The device row leaves the blocks suffix empty, so this link is what stands at level.nxb.
        QVERIFY(QFile::link("/dev/zero", dir.filePath("level.nxb")));
    } else if (damaged == "loop palette") {
        // The link points at its own path, so resolving level.nxp goes round a loop.
        QVERIFY(QFile::link(dir.filePath("level.nxp"), dir.filePath("level.nxp")));
    }
    Project project;
    // A palette made beforehand, so itemCount starts at 1 and the last check shows nothing was
    // added.
    project.createPalette(DefaultPalette, "Existing");

    MapImporter importer(&project);
    // The map file is picked; where it is the odd one, its own name.
    QVERIFY(!importer.importMap(dir.filePath("level" + (suffixes.at(2).isEmpty() ? ".nxm" : suffixes.at(2)))));
    // This fails if opening the pipe blocked while waiting for a writer.
    QVERIFY2(!pipe || !pipe->readerWaited(), "The pipe was opened waiting for a writer.");
    // QString::replace changes message in place before the comparison, filling {dir} with the
    // native path of the folder plus its separator.
    QCOMPARE(importer.errorString(), message.replace("{dir}", QDir::toNativeSeparators(dir.path() + '/')));
    // A refused import leaves nothing half made behind.
    QCOMPARE(itemCount(project), 1);
}

void TestMapImporter::picture_data()
{
    // With 512 the tile set is full; with 3 most of it is blank.
    QTest::addColumn<int>("count");
    QTest::newRow("512 distinct tiles") << 512;
    QTest::newRow("a few tiles") << 3;
}

void TestMapImporter::picture()
{
    QFETCH(int, count);
    QTemporaryDir dir;
    // A last row of repeats of cell 1, the second of them mirrored.
    const QImage cells = numberedPicture(count, 32);
    // For count 512 the cells take 16 rows, 128 pixels, and the picture is 256 x 141; for count 3
    // it is 256 x 21.
    QImage picture(cells.width(), cells.height() + 8 + 5, QImage::Format_RGB32);   // 5 rows of spare pixels
    picture.fill(Qt::black);
    for (int y = 0; y < cells.height(); ++y)
        for (int x = 0; x < cells.width(); ++x)
            picture.setPixel(x, y, cells.pixel(x, y));
    const QImage first = numberedCell(1);
    // Column 1 reads x from 7 - x, the mirror image of cell 1; the other 31 columns are plain
    // copies.
    for (int c = 0; c < 32; ++c)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                picture.setPixel(8 * c + x, cells.height() + y, first.pixel(c == 1 ? 7 - x : x, y));
    // The dotted name gives a map named "level", where a Next base keeps "level.old".
    const QString path = dir.filePath("level.old.png");
    QVERIFY(picture.save(path));
    Project project;

    MapImporter importer(&project);
    QVERIFY2(importer.importMap(path), qPrintable(importer.errorString()));
    QCOMPARE(itemCount(project), 3);
    const QPointer<Palette> palette = project.palettes().first();
    const QPointer<TileSet> tiles = project.tileSets().first();
    const QPointer<Map> map = project.maps().first();
    QCOMPARE(map->name(), QStringLiteral("level"));
    // 512 either way: the tile set has its full size whatever the picture uses.
    QCOMPARE(tiles->count(), 512);
    // Whole cells only: the five spare rows are left out.
    const QSize grid(32, cells.height() / 8 + 1);
    // For example, 512 cells give 17 rows and 3 cells give 2.
    QCOMPARE(map->tileLayer()->size(), grid);

    // Each cell shows its own picture through the palette, bank and orientation.
    for (QPoint cell : {QPoint(0, 0), QPoint(1, 0), QPoint((count - 1) % 32, (count - 1) / 32), QPoint(0, grid.height() - 1),
                        QPoint(1, grid.height() - 1)}) {
        // The cells checked are the first two numbered cells, the last one and the first two
        // repeats; for count 3 the last is (2, 0).
        const TileMap::TileData data = map->tileLayer()->tileAt(cell);
        QVERIFY(data.set);
        QVERIFY(data.index >= 0 && data.index < count);
        // tileImage applies the cell's orientation and bank, so each index it gives, looked up in
        // the palette, must be the colour the picture had there.
        QImage shown = tiles->tileImage(data.index, data.rotate, data.flip, data.mirror, data.paletteOffset);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(QColor(palette->colour(shown.pixelIndex(x, y))).rgb(),
                         QColor(picture.pixel(8 * cell.x() + x, 8 * cell.y() + y)).rgb());
    }
    // The repeat is stored once, and its mirror image is placed mirrored.
    const TileMap::TileData repeat = map->tileLayer()->tileAt(QPoint(0, grid.height() - 1));
    const TileMap::TileData mirrored = map->tileLayer()->tileAt(QPoint(1, grid.height() - 1));
    // Both repeats share tile 1, the one numbered cell 1 in the top row uses.
    QCOMPARE(repeat.index, 1);
    QCOMPARE(mirrored.index, 1);
    // The 7 - x copy is a mirror alone, with no flip and no rotation.
    QVERIFY(mirrored.mirror && !mirrored.flip && !mirrored.rotate);
}

void TestMapImporter::pictureRefused_data()
{
    // kind picks the input pictureRefused writes; message may hold {path} and {limit}.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // 513 cells, no two alike in any orientation, one more than the tile set holds.
    QTest::newRow("513 distinct tiles")
        << "513" << "Cannot import the image as it would need more than 512 tiles\n513 required";
    // Pixels 0 to 16 get 17 colours, and the black fill equals colour 0, so the tile has exactly
    // 17.
    QTest::newRow("17 colours in a tile") << "colours" << "Tile 0 of the picture has 17 colours; a tile can have at most 16.";
    // Seventeen cells, each with its own set of sixteen colours.
    QTest::newRow("more than 16 banks") << "banks" << "The picture's tiles need more than 16 banks of 16 colours.";
    // A file that starts like a picture but holds no image data.
    QTest::newRow("not a picture")
        << "garbage" << "Could not read the image file\n{path}: The image data is damaged or incomplete";
    // Only 7 pixels wide, so not one whole cell fits across, though it is 20 high.
    QTest::newRow("smaller than a tile") << "tiny" << "The image is smaller than one 8x8 tile";
    // Half of a valid file's bytes.
    QTest::newRow("truncated half-way")
        << "truncated" << "Could not read the image file\n{path}: The image data is damaged or incomplete";
    // Few enough cells for a map, too many bytes for the image reader.
    QTest::newRow("too large to decode")
        << "huge" << "Could not read the image file\n{path}: The image is too large to read: 8192 x 8193 pixels take "
                     "more than {limit} MB";
}

void TestMapImporter::pictureRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.png");
    QImage picture;
    if (kind == "513") {
        // 27 columns by 19 rows hold exactly 513 cells, so no black place adds a 514th.
        picture = numberedPicture(513, 27);
    } else if (kind == "colours") {
        picture = QImage(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::black);
        // Colour i is qRgb(16 * (i % 16), 16 * (i / 16), 0): i = 16 gives (0, 16, 0), which
        // differs from the black of i = 0.
        for (int i = 0; i < 17; ++i)
            picture.setPixel(i % 8, i / 8, qRgb(16 * (i % 16), 16 * (i / 16), 0));
    } else if (kind == "banks") {
        // Tile t holds colours t .. t + 15: every tile needs a bank of its own.
        picture = QImage(8 * 17, 8, QImage::Format_RGB32);
        // Every pixel of the 17 cells is set, so no fill is needed. c = t + p % 16 runs from t to
        // t + 15; for example, cell 16 uses colours 16 to 31.
        for (int t = 0; t < 17; ++t)
            for (int p = 0; p < 64; ++p) {
                const int c = t + p % 16;
                picture.setPixel(8 * t + p % 8, p / 8, qRgb(16 * (c % 16), 16 * (c / 16), 0));
            }
    } else if (kind == "tiny") {
        picture = QImage(7, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
    }
    if (kind == "huge") {
        // A BMP's header states the size, with no checksum to mend.
        QImage one(1, 1, QImage::Format_ARGB32);
        // A 1 x 1 picture saved as a BMP, whose header is then edited.
        one.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(one.save(&buffer, "BMP"));
        // Bytes 18 and 22 hold the width and height in the BMP info header; the file still carries
        // one pixel's data but claims 8192 x 8193.
        qToLittleEndian<qint32>(8192, bytes.data() + 18);
        qToLittleEndian<qint32>(8193, bytes.data() + 22);
        QVERIFY(writeFile(path, bytes));
    } else if (kind == "truncated") {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        // 64 x 64 random cells make a 512 x 512 PNG, and only the first half of its bytes is
        // written.
        QVERIFY(variedPicture(64, 64).save(&buffer, "PNG"));
        QVERIFY(writeFile(path, bytes.left(bytes.size() / 2)));
    } else if (picture.isNull()) {
        // A PNG signature followed by text that is no PNG data.
        QVERIFY(writeFile(path, "\x89PNG\r\n\x1a\n garbage"));
    } else {
        QVERIFY(picture.save(path));
    }
    // What the project holds beforehand stays as it was.
    Project project;
    project.createPalette(DefaultPalette, QStringLiteral("Kept"));

    MapImporter importer(&project);
    QVERIFY(!importer.importMap(path));
    // {limit} is QImageReader::allocationLimit(), the reader's limit in megabytes, filled in as
    // the reader reports it.
    QCOMPARE(importer.errorString(), message.replace(QStringLiteral("{path}"), QDir::toNativeSeparators(path))
                                         .replace(QStringLiteral("{limit}"),
                                                  QString::number(QImageReader::allocationLimit())));
    // Nothing was added beside the kept palette, and it keeps its name.
    QCOMPARE(itemCount(project), 1);
    QCOMPARE(project.palettes().first()->name(), QStringLiteral("Kept"));
}

namespace {

// Holds the slicing on its worker at its 150th cell until let go.
struct SlicingGate
{
    // Set by progressFollowsTheSlicing and reset to null afterward; while it is null, the 150th
    // cell does not wait.
    static inline QSemaphore *gate = nullptr;
    // Atomic because hash runs on the slicing worker while the test resets the count on the main
    // thread.
    static inline std::atomic<int> cells = 0;

    // Installed as ImageSlicer's cell hash through setCellHashForTesting; each call counts one
    // cell.
    static quint64 hash(const uchar *pixels, int size)
    {
        // Only the 150th call waits, for up to 60 seconds, for a release from the main thread.
        // After the timeout it warns and the slicing goes on.
        if (++cells == 150 && gate && !gate->tryAcquire(1, 60000))
            qWarning("The slicing was never let go");
        // The same in every orientation: the sum of the pixels.
        quint64 sum = 0;
        for (int i = 0; i < size * size; ++i)
            sum += pixels[i];
        return sum;
    }
};

} // namespace

// The slicing runs on a worker and the progress shows how far it has come
// while it runs.
void TestMapImporter::progressFollowsTheSlicing()
{
    QTemporaryDir dir;
    // 200 cells at 20 a row give a 20 x 10 grid, so the slicing's progress counts to 200.
    const QImage picture = numberedPicture(200, 20);
    const QString path = dir.filePath("numbered.png");
    QVERIFY(picture.save(path));
    Project project;
    MapImporter importer(&project);

    QSemaphore gate;
    SlicingGate::gate = &gate;
    // The counter is static, so it is set back to 0 for this run.
    SlicingGate::cells = 0;
    ImageSlicer::setCellHashForTesting(&SlicingGate::hash);
    int seen = 0;
    QTimer watch;
    // A zero interval fires on each pass of the event loop, including the loop importMap runs
    // while its work is away.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        QProgressDialog *progress = shownProgress();
        // Other phases show progress with another maximum; only the one that counts the 200 cells
        // is read.
        if (!progress || progress->maximum() != 200)
            return;
        seen = std::max(seen, progress->value());
        // Once 100 cells have shown, the worker held at cell 150 may go on. Later ticks release
        // again, which the single waiting call does not need.
        if (seen >= 100)
            gate.release();
    });
    watch.start();
    const bool imported = importer.importMap(path);
    watch.stop();
    // Removed before compareWithSlicing, so the reference slicing uses the usual hash.
    ImageSlicer::setCellHashForTesting(nullptr);
    SlicingGate::gate = nullptr;
    QVERIFY2(imported, qPrintable(importer.errorString()));
    QVERIFY2(seen >= 100, qPrintable(QString::number(seen)));
    compareWithSlicing(project, picture);
    // The progress dialog is gone once the import returns.
    QVERIFY(!shownProgress());
}

// Every piece of the work (decoding, colour conversion, slicing) runs on a
// worker while the window handles events with the progress on screen, and the
// map is the one slicing the picture gives.
void TestMapImporter::pictureDecodedAside()
{
    QTemporaryDir dir;
    // 48 x 40 random cells in two colour families, so the slicing needs banks, orientations and
    // repeats.
    const QImage picture = variedPicture(48, 40);
    const QString path = dir.filePath("varied.png");
    QVERIFY(picture.save(path));
    Project project;
    project.createPalette(DefaultPalette, QStringLiteral("Kept"));
    MapImporter importer(&project);
    {
        // The HeldWork lives only for the import and is gone before the project is checked.
        HeldWork held;
        QVERIFY2(importer.importMap(path), qPrintable(importer.errorString()));
        // Three pieces of work, each started and ended once.
        QCOMPARE(held.started(), 3);
        QCOMPARE(held.ended(), 3);
        QCOMPARE(held.missed(), 0);
        QVERIFY(held.ticks() >= 3 * held.started());
    }
    // The kept palette plus the palette, tile set and map the import made; the import does not
    // take over "Kept".
    QCOMPARE(itemCount(project), 4);
    const QList<QPointer<Palette>> palettes = project.palettes();
    QVERIFY(std::any_of(palettes.cbegin(), palettes.cend(),
                        [](const QPointer<Palette> &palette) { return palette->name() == QStringLiteral("Kept"); }));
    compareWithSlicing(project, picture);
    QVERIFY(!shownProgress());
}

void TestMapImporter::cutShortInEachPhase_data()
{
    // phase numbers the held piece of work from 1 (decoding) to 3 (slicing); how is a
    // HeldWork::Action.
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("how");
    // Two actions times three phases make six rows.
    for (const auto &[how, name] : {std::pair(int(HeldWork::Cancel), "cancel"), std::pair(int(HeldWork::Quit), "quit")}) {
        QTest::addRow("%s while decoding", name) << 1 << how;
        QTest::addRow("%s while converting the colours", name) << 2 << how;
        QTest::addRow("%s while slicing", name) << 3 << how;
    }
}

// A Cancel, or a quit of the application, in any phase ends the import at
// once, with no message, while that phase's work is still held: the project
// is as it was, and the work ends alone later without touching anything the
// import has let go.
void TestMapImporter::cutShortInEachPhase()
{
    QFETCH(int, phase);
    QFETCH(int, how);
    QTemporaryDir dir;
    const QString path = dir.filePath("varied.png");
    // A 128 x 128 picture of 256 random cells.
    QVERIFY(variedPicture(16, 16).save(path));
    Project project;
    project.createPalette(DefaultPalette, QStringLiteral("Kept"));
    MapImporter importer(&project);
    {
        HeldWork held(HeldWork::Action(how), phase);
        // Starts true, so a quit that never ran the import still fails the check below.
        bool imported = true;
        if (how == HeldWork::Quit) {
            // As in the program: the quit ends every event loop, the import's and the application's.
            QTimer::singleShot(0, &project, [&] { imported = importer.importMap(path); });
            // Returns once the quit ends the application's loop.
            QCoreApplication::exec();
        } else {
            imported = importer.importMap(path);
        }
        QVERIFY(!imported);
        QVERIFY(held.acted());
        // For phase 2: decoding started and ended, colour conversion started and was still held,
        // and slicing never started.
        QCOMPARE(held.started(), phase);
        QCOMPARE(held.ended(), phase - 1);
        // A cut-short import shows no message and no progress.
        QVERIFY(importer.errorString().isEmpty());
        QVERIFY(!shownProgress());
    }
    // Waits for the work left running when the HeldWork's scope closed, so the checks below see
    // anything it might have changed.
    waitForBackgroundWork();
    QCOMPARE(itemCount(project), 1);
    QCOMPARE(project.palettes().first()->name(), QStringLiteral("Kept"));
}

LUMIVEX_TEST_MAIN(TestMapImporter)

} // namespace tst_mapimporter

#include "tst_mapimporter.moc"
