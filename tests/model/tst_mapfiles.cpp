/*
 * Tests Map's import of a .nxm map file with its .nxb block file, the little-endian word reader,
 * and export of the cell data to a named file or into a folder. Helpers build the file bytes in
 * memory, write them into a temporary directory, and build a Map whose palette, tile set and two
 * layers are children of one owner object. Import tests trace each cell's index back to a word
 * position in the block file. They also check that a refused import leaves the state, the resized
 * signal and the message as specified. Export tests compare the written bytes with the tile
 * layer's toNextData, check how the file is named, and check that failures create nothing.
 */
#include "model/map.h"
#include "model/palette.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace tst_mapfiles {

namespace {

// Keeps the map's objects alive: every object makeMap creates has owner as its parent, so the raw
// pointers stay valid as long as the fixture does, and returning the fixture moves only the owner
// pointer.
struct MapFilesFixture
{
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    TileMap *tileLayer = nullptr;
    TileMap *objectLayer = nullptr;
    Map *map = nullptr;
};

// As the import road makes it: a fresh 1 x 1 map on a tile set.
MapFilesFixture makeMap(const QString &name = "Level", QSize size = QSize(1, 1))
{
    MapFilesFixture f;
    auto *palette = new Palette(f.owner.get());
    auto *tiles = new TileSet(512, f.owner.get());
    tiles->setPalette(palette);
    f.tileLayer = new TileMap(size.width(), size.height(), f.owner.get());
    f.objectLayer = new TileMap(size.width(), size.height(), f.owner.get());
    f.map = new Map(name, f.owner.get());
    f.map->setLayers(f.tileLayer, f.objectLayer);
    f.map->setTileSet(tiles);
    return f;
}

void appendWord(QByteArray &bytes, quint16 word)
{
    // Low byte first: 0x1234 is appended as 0x34 then 0x12, the order readLittleEndianWords reads
    // back.
    bytes.append(char(word & 0xFF));
    bytes.append(char(word >> 8));
}

// A ".nxm": width, height, then one row of block numbers per two cell rows,
// each followed by 256 - width bytes of padding (left off after the last row
// when lastPadding is false).
QByteArray nxm(int width, int height, const QList<quint16> &blocks, bool lastPadding = true)
{
    QByteArray bytes;
    bytes.append(char(width));
    bytes.append(char(height));
    // Each block word covers two cell columns, so widths 3 and 4 both give 2 words per row; max
    // keeps one word per row for width 0, so the zero-width case still writes its block.
    const int perRow = std::max(1, (width + 1) / 2);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        appendWord(bytes, blocks.at(i));
        const bool rowEnd = (i + 1) % perRow == 0;
        // Padding follows every full row of words; with lastPadding false it is dropped only after
        // the final word. Rows are 2 * perRow + 256 - width bytes apart: 256 for even widths, 257
        // for odd ones.
        if (rowEnd && (lastPadding || i + 1 < blocks.size()))
            bytes.append(QByteArray(256 - width, '\xAA'));
    }
    return bytes;
}

// Block words whose values are 10 + their position, so cells tell which word they got.
QByteArray nxb(int words)
{
    QByteArray bytes;
    for (int i = 0; i < words; ++i)
        appendWord(bytes, quint16(10 + i));
    return bytes;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    // Calls the path-taking writeFile from the shared test files; if the fixture cannot be
    // written, qFatal aborts the test run.
    if (!writeFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

QList<int> rowIndices(const TileMap *layer, int y)
{
    QList<int> result;
    for (int x = 0; x < layer->size().width(); ++x)
        result.append(layer->tileAt(QPoint(x, y)).index);
    return result;
}

} // namespace

class TestMapFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readWords();
    void importExample();
    void importOddSize();
    void importFullWidthByte();
    void importRefused_data();
    void importRefused();
    void exportBytes();
    void exportIntoFolder_data();
    void exportIntoFolder();
    void exportFailures();
};

void TestMapFiles::readWords()
{
    QTemporaryDir dir;
    QByteArray bytes;
    appendWord(bytes, 0x1234);
    appendWord(bytes, 0xFFFF);
    appendWord(bytes, 0x8000);
    appendWord(bytes, 7);
    bytes.append('\x05');
    const QString path = writeFile(dir, "nine.nxb", bytes);

    // Nine bytes give five entries. 0xFFFF and 0x8000 come back negative because the words are
    // signed, and the lone trailing byte is expected as a fifth word of 0.
    const QList<qint16> words = readLittleEndianWords(path);
    QCOMPARE(words, (QList<qint16>{0x1234, -1, qint16(-32768), 7, 0}));
    // The second argument caps how many words are read.
    QCOMPARE(readLittleEndianWords(path, 2), (QList<qint16>{0x1234, -1}));
    QVERIFY(readLittleEndianWords(dir.filePath("missing.nxb")).isEmpty());
    QVERIFY(readLittleEndianWords(writeFile(dir, "empty.nxb", {})).isEmpty());
}

void TestMapFiles::importExample()
{
    QTemporaryDir dir;
    const QString mapFile = writeFile(dir, "level.nxm", nxm(4, 2, {1, 0}));
    const QString blockFile = writeFile(dir, "level.nxb", nxb(8));
    MapFilesFixture f = makeMap();
    QSignalSpy resized(f.map, &Map::resized);

    // Block 1 fills cell columns 0-1 and block 0 fills columns 2-3. Each block is four words, top
    // pair then bottom pair, so block 1 gives 14, 15 above 16, 17, and block 0 gives 10, 11 above
    // 12, 13.
    QVERIFY(f.map->importNxm(mapFile, blockFile));
    QCOMPARE(resized.count(), 1);
    QCOMPARE(f.tileLayer->size(), QSize(4, 2));
    QCOMPARE(f.objectLayer->size(), QSize(4, 2));
    QCOMPARE(rowIndices(f.tileLayer, 0), (QList<int>{14, 15, 10, 11}));
    QCOMPARE(rowIndices(f.tileLayer, 1), (QList<int>{16, 17, 12, 13}));
    QCOMPARE(f.tileLayer->tileAt(QPoint(2, 1)), (TileMap::TileData{12, false, false, false, 0, true}));
    // Only the tile layer is written.
    QCOMPARE(f.objectLayer->tileAt(QPoint(0, 0)), TileMap::TileData());
}

void TestMapFiles::importOddSize()
{
    // An odd width reads one block number more per row than it has cell pairs
    // and still skips 256 - width bytes: rows are 257 bytes apart. The padding
    // after the last row may be missing.
    QTemporaryDir dir;
    const QString mapFile = writeFile(dir, "odd.nxm", nxm(3, 3, {0, 1, 1, 0}, false));
    // 2 header bytes, then the first row's 4 word bytes plus 253 padding bytes, then the second
    // row's 4 bytes with no padding.
    QCOMPARE(QFileInfo(mapFile).size(), 2 + 257 + 4);
    const QString blockFile = writeFile(dir, "odd.nxb", nxb(8));
    MapFilesFixture f = makeMap();

    QVERIFY(f.map->importNxm(mapFile, blockFile));
    QCOMPARE(f.tileLayer->size(), QSize(3, 3));
    // The third column is the left half of each row's second block: row 0 takes block 1's top-left
    // word, 14, and row 1 its bottom-left, 16. Odd row 2 reads the top halves of the second block
    // row.
    QCOMPARE(rowIndices(f.tileLayer, 0), (QList<int>{10, 11, 14}));
    QCOMPARE(rowIndices(f.tileLayer, 1), (QList<int>{12, 13, 16}));
    QCOMPARE(rowIndices(f.tileLayer, 2), (QList<int>{14, 15, 10}));
}

void TestMapFiles::importFullWidthByte()
{
    QTemporaryDir dir;
    QList<quint16> blocks(100 * 50, 0);
    blocks.last() = 1;
    QByteArray bytes = nxm(200, 100, blocks);
    // Width 200 puts a value above 127 in the byte, so the importer must read it unsigned.
    QCOMPARE(quint8(bytes.at(0)), quint8(0xC8));
    const QString mapFile = writeFile(dir, "wide.nxm", bytes);
    const QString blockFile = writeFile(dir, "wide.nxb", nxb(8));
    MapFilesFixture f = makeMap();

    QVERIFY(f.map->importNxm(mapFile, blockFile));
    QCOMPARE(f.tileLayer->size(), QSize(200, 100));
    // Two bytes per cell: 200 * 100 * 2 = 40000.
    QCOMPARE(f.map->dataSize(), 40000);
    QCOMPARE(f.tileLayer->tileAt(QPoint(0, 0)).index, 10);
    // Cell (196, 99) is the bottom-left of block 98 in the last block row, a 0 block, so 12. Cell
    // (199, 99) is the bottom-right of the final block, which is 1, so 17.
    QCOMPARE(f.tileLayer->tileAt(QPoint(196, 99)).index, 12);
    QCOMPARE(f.tileLayer->tileAt(QPoint(199, 99)).index, 17);
}

void TestMapFiles::importRefused_data()
{
    QTest::addColumn<QByteArray>("mapBytes");
    QTest::addColumn<QByteArray>("blockBytes");
    QTest::addColumn<bool>("blockFileExists");
    // What the user is told, %1 the map file and %2 the block file; empty
    // where the caller's own words say enough.
    QTest::addColumn<QString>("why");

    // Eight words make two blocks, numbered 0 and 1, so block 2 is out of range.
    QTest::newRow("block number past the blocks") << nxm(4, 2, {1, 2}) << nxb(8) << true << "";
    QTest::newRow("block file missing") << nxm(4, 2, {0, 0}) << QByteArray() << false
                                        << "Cannot open %2: No such file or directory";
    QTest::newRow("block file empty") << nxm(4, 2, {0, 0}) << QByteArray() << true << "Cannot import %2: It is empty.";
    // Three words are fewer than one four-word block.
    QTest::newRow("block file short of a whole block") << nxm(2, 2, {0}) << nxb(3) << true << "";
    // A 4 x 4 map needs two block rows of two numbers each, four in all; only three are given.
    QTest::newRow("map ends inside its block numbers") << nxm(4, 4, {0, 0, 0}) << nxb(4) << true << "";
    // Keeps the header and 100 more bytes: the first row's 4 word bytes and only part of its 252
    // padding bytes.
    QTest::newRow("map ends inside a row's padding")
        << nxm(4, 4, {0, 0, 0, 0}).left(2 + 100) << nxb(4) << true << "";
    QTest::newRow("header only") << nxm(4, 2, {}) << nxb(4) << true << "";
    QTest::newRow("one byte") << QByteArray(1, '\x04') << nxb(4) << true << "";
    QTest::newRow("empty map file") << QByteArray() << nxb(4) << true << "Cannot import %1: It is empty.";
    QTest::newRow("zero width") << nxm(0, 2, {0}) << nxb(4) << true << "";
    QTest::newRow("zero height") << nxm(2, 0, {0}) << nxb(4) << true << "";
}

void TestMapFiles::importRefused()
{
    QFETCH(QByteArray, mapBytes);
    QFETCH(QByteArray, blockBytes);
    QFETCH(bool, blockFileExists);
    QFETCH(QString, why);

    QTemporaryDir dir;
    const QString mapFile = writeFile(dir, "bad.nxm", mapBytes);
    const QString blockFile = blockFileExists ? writeFile(dir, "bad.nxb", blockBytes) : dir.filePath("none.nxb");
    MapFilesFixture f = makeMap();
    // A marked cell makes any partial write visible in the state comparison below.
    const TileMap::TileData marked{5, true, false, false, 3, true};
    f.map->setTile(QPoint(0, 0), marked);
    const Map::State before = f.map->state();
    QSignalSpy resized(f.map, &Map::resized);

    QString error;
    QVERIFY(!f.map->importNxm(mapFile, blockFile, &error));
    // Messages show paths with native separators, so the expected text is built the same way. An
    // empty why requires the error string to stay empty.
    why.replace("%1", QDir::toNativeSeparators(mapFile)).replace("%2", QDir::toNativeSeparators(blockFile));
    QCOMPARE(error, why);
    QCOMPARE(resized.count(), 0);
    QCOMPARE(f.map->state(), before);
}

void TestMapFiles::exportBytes()
{
    MapFilesFixture f = makeMap("Level", QSize(2, 2));
    f.map->setTile(QPoint(0, 0), TileMap::TileData{300, true, false, true, 5, true});
    f.map->setTile(QPoint(1, 0), TileMap::TileData{7, false, true, false, 0, true});
    f.map->setTile(QPoint(0, 1), TileMap::TileData{3, false, false, false, 1, false});
    QCOMPARE(f.map->dataSize(), 8);

    QTemporaryDir dir;
    const QString path = dir.filePath("level.map");
    // The preset 100 bytes are longer than the 8 exported, so the comparison below only passes if
    // the file is truncated.
    writeFile(dir, "level.map", QByteArray(100, 'x'));   // replaced, not patched
    QVERIFY(f.map->exportData(path));
    QCOMPARE(readFile(path), QByteArray::fromHex("2c5b070403100000"));
    // The file holds exactly the tile layer's toNextData, 2 bytes for each of the 4 cells, the
    // unset cell included.
    QCOMPARE(readFile(path), f.tileLayer->toNextData());
}

void TestMapFiles::exportIntoFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");

    // The file name is the map name with slashes, backslashes and NUL turned into underscores,
    // plus _tilemap.bin; an empty name becomes untitled.
    QTest::newRow("plain") << "Level 1" << "Level 1_tilemap.bin";
    QTest::newRow("folders in the name") << "../maps/level" << ".._maps_level_tilemap.bin";
    QTest::newRow("backslash and NUL") << QStringLiteral("a\\b%1c").arg(QChar(0)) << "a_b_c_tilemap.bin";
    QTest::newRow("empty name") << QString() << "untitled_tilemap.bin";
}

void TestMapFiles::exportIntoFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);

    MapFilesFixture f = makeMap(name, QSize(40, 32));
    f.map->setTile(QPoint(39, 31), TileMap::TileData{511, false, false, true, 15, true});
    // 40 * 32 cells at 2 bytes each.
    QCOMPARE(f.map->dataSize(), 2560);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("out"));
    const QString folder = dir.filePath("out");
    QVERIFY(f.map->exportToDirectory(folder));
    // The export creates only its one file in the folder, and nothing beside the folder in its
    // parent.
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{fileName});
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{"out"});
    const QByteArray bytes = readFile(QDir(folder).filePath(fileName));
    QCOMPARE(bytes.size(), 2560);
    QCOMPARE(bytes, f.tileLayer->toNextData());
    QCOMPARE(bytes.right(2), QByteArray::fromHex("fff9"));
}

void TestMapFiles::exportFailures()
{
    MapFilesFixture f = makeMap("Level", QSize(2, 2));
    QTemporaryDir dir;
    QVERIFY(!f.map->exportData(dir.filePath("missing/level.map")));
    QVERIFY(!f.map->exportToDirectory(dir.filePath("missing")));
    // Neither failed export creates the missing folder or any file.
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());

    // A map with no layers set refuses to export and leaves no file behind.
    Map bare("Bare");
    QVERIFY(!bare.exportData(dir.filePath("bare.map")));
    QVERIFY(!QFile::exists(dir.filePath("bare.map")));
}

LUMIVEX_TEST_MAIN(TestMapFiles)

} // namespace tst_mapfiles

#include "tst_mapfiles.moc"
