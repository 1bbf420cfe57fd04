/*
 * Qt Test suite for the file formats of TileSet: writing and reading Next tile files, raw pixel
 * exports, attribute exports in binary and assembler form, ZX font import, and the error text
 * given for paths that are not regular files. init() gives every test function and data row a
 * fresh temporary directory, and path() names files inside it. paint() fills tiles with a pattern
 * that lets each test compute the bytes it expects. Import tests use QSignalSpy on tileChanged and
 * compare TileSet::state() to check which tiles an import touched.
 */
#include "model/palette.h"
#include "model/tileset.h"
#include "tests/namedpipe.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <limits>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>

namespace tst_tilefiles {

namespace {

// Tile i has pixel (x, y) = (i + x + y) & 15 and attributes i.
void paint(TileSet &tiles)
{
    // Example: tile 1, pixel (2, 3) gets (1 + 2 + 3) & 15 = 6. The & 15 keeps every pixel within
    // one nibble, so Next exports round-trip exactly.
    for (int i = 0; i < tiles.count(); ++i) {
        QImage *image = tiles.image(i);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                image->setPixel(x, y, uint((i + x + y) & 15));
        }
        tiles.tile(i)->setAttributes(i);
    }
}

// Header that exportAttributesAsm must write before any db rows; exportAttributesAsm checks it is
// 220 bytes, so any edit here must keep that size or update that check.
const QByteArray equates = "\tTA_NONE        = $00\n"
                           "\tTA_TOPSOLID    = $01\n"
                           "\tTA_LEFTSOLID   = $02\n"
                           "\tTA_RIGHTSOLID  = $04\n"
                           "\tTA_BOTTOMSOLID = $08\n"
                           "\tTA_SOLID       = $0F\n"
                           "\tTA_DEADLY      = $10\n"
                           "\tTA_COLLECTIBLE = $20\n"
                           "\tTA_LADDER      = $40\n"
                           "\tTA_DOOR        = $80\n";

} // namespace

class TestTileFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void exportNxt();
    void importNxt_data();
    void importNxt();
    void importNxtUnreadable();
    void exportToDirectory_data();
    void exportToDirectory();
    void exportRaw_data();
    void exportRaw();
    void exportRawTransposes();
    void exportAttributes();
    void exportAttributesAsm_data();
    void exportAttributesAsm();
    void failedExports();
    void importZXFont();
    void importZXFontEnds_data();
    void importZXFontEnds();
    void importsSayWhatIsNoFile_data();
    void importsSayWhatIsNoFile();

private:
    // Replaced in init(), so the previous directory, and every file a test left in it, is removed
    // before the next test runs.
    std::unique_ptr<QTemporaryDir> _dir;
    // Only valid after init() has created _dir.
    QString path(const QString &name) const { return _dir->filePath(name); }
};

void TestTileFiles::init()
{
    // QtTest calls init() before each test function and before each data row, so no row sees
    // another row's files.
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
}

void TestTileFiles::exportNxt()
{
    TileSet tiles(3);
    QVERIFY(tiles.exportNxt(path("blank.nxt")));
    // Three tiles at 32 bytes each; a blank set exports only zero bytes.
    QCOMPARE(readFile(path("blank.nxt")), QByteArray(96, 0));

    paint(tiles);
    // Only the low nibble of a pixel is exported: 0x25 becomes 5 and 0x1B becomes B.
    tiles.image(1)->setPixel(0, 0, 0x25);
    tiles.image(1)->setPixel(1, 0, 0x1B);
    QVERIFY(tiles.exportNxt(path("tiles.nxt")));
    const QByteArray data = readFile(path("tiles.nxt"));
    QCOMPARE(data.size(), 96);
    // Tile 0, row 0 has pixels 0..7, packed two per byte with the left pixel in the high nibble:
    // 01 23 45 67.
    QCOMPARE(data.mid(0, 4), QByteArray::fromHex("01234567"));
    // Tile 1 starts at byte 32; its first two pixels give 5 and B, and pixels 2..7 are (1 + x) &
    // 15 = 3..8, so 5b 34 56 78.
    QCOMPARE(data.mid(32, 4), QByteArray::fromHex("5b345678"));

    // An existing file is replaced, not appended to.
    TileSet one(1);
    // One tile written over the earlier 96-byte file must leave exactly 32 bytes, which shows the
    // file is truncated.
    QVERIFY(one.exportNxt(path("tiles.nxt")));
    QCOMPARE(readFile(path("tiles.nxt")), QByteArray(32, 0));
}

void TestTileFiles::importNxt_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("tileCount");
    QTest::addColumn<int>("filled");
    // 100 bytes hold 3 whole 32-byte tiles; the last 4 bytes fill nothing.
    QTest::newRow("partial group ignored") << 100 << 10 << 3;
    // 1024 bytes hold 32 tiles, but only the 16 tiles in the set are filled.
    QTest::newRow("more tiles than the set") << 1024 << 16 << 16;
    // Fewer than 32 bytes still counts as success, with no tile filled.
    QTest::newRow("shorter than one tile") << 31 << 4 << 0;
    QTest::newRow("empty set") << 64 << 0 << 0;
}

void TestTileFiles::importNxt()
{
    QFETCH(int, fileSize);
    QFETCH(int, tileCount);
    QFETCH(int, filled);

    // Byte n of the file is n & 0xFF.
    QByteArray data(fileSize, 0);
    // char(n) keeps only the low byte, so from byte 256 on the pattern repeats.
    for (int n = 0; n < fileSize; ++n)
        data[n] = char(n);
    QVERIFY(writeFile(path("in.nxt"), data));

    Palette palette;
    palette.setDefaultColours();
    TileSet tiles(tileCount);
    tiles.setPalette(&palette);
    // Offset 4 and pixel 0x77 mark tiles that the import must leave alone.
    for (int i = 0; i < tileCount; ++i) {
        tiles.setTileOffset(i, 4);
        tiles.image(i)->fill(0x77);
    }
    QSignalSpy changed(&tiles, &TileSet::tileChanged);
    QVERIFY(tiles.importNxt(path("in.nxt")));
    // The import changes tiles without emitting tileChanged.
    QCOMPARE(changed.count(), 0);
    for (int i = 0; i < tileCount; ++i) {
        const QImage *image = tiles.image(i);
        if (i >= filled) {
            QCOMPARE(tiles.tileOffset(i), 4);
            QCOMPARE(image->pixelIndex(3, 3), 0x77);
            continue;
        }
        // An imported tile gets offset 0, an 8x8 image, and the palette's colour table.
        QCOMPARE(tiles.tileOffset(i), 0);
        QCOMPARE(image->size(), QSize(8, 8));
        QCOMPARE(image->colorTable(), palette.colourTable());
        QCOMPARE(tiles.tile(i)->toNxt(), data.mid(32 * i, 32));
        // Row 1 begins 4 bytes into the tile. Example: tile 10 reads byte 324, which wraps to
        // 0x44, so pixels (0,1) and (1,1) are both 4.
        const uchar first = uchar(32 * i + 4);
        QCOMPARE(image->pixelIndex(0, 1), first >> 4);
        QCOMPARE(image->pixelIndex(1, 1), first & 0x0F);
    }
}

void TestTileFiles::importNxtUnreadable()
{
    TileSet tiles(2);
    paint(tiles);
    const TileSet::State before = tiles.state();
    // A file that cannot be read must fail and leave the whole state unchanged.
    QVERIFY(!tiles.importNxt(path("missing.nxt")));
    QCOMPARE(tiles.state(), before);

    // Without a palette the images get no colour table.
    QVERIFY(writeFile(path("one.nxt"), QByteArray(32, char(0x12))));
    QVERIFY(tiles.importNxt(path("one.nxt")));
    QVERIFY(tiles.image(0)->colorTable().isEmpty());
    // Byte 0x12 gives pixels 1 and 2, so pixel (7, 7), the low nibble of the last byte, is 2.
    QCOMPARE(tiles.image(0)->pixelIndex(7, 7), 2);
}

void TestTileFiles::exportToDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    // The file name is the set name followed by _tiles.nxt.
    QTest::newRow("plain") << "Walls" << "Walls_tiles.nxt";
    // Slashes and backslashes become underscores, but the dots are kept as written.
    QTest::newRow("separators") << "../a/b\\c" << ".._a_b_c_tiles.nxt";
    // An empty name becomes untitled.
    QTest::newRow("empty") << "" << "untitled_tiles.nxt";
    // A NUL character is replaced with an underscore, just like a separator.
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << "a_b_tiles.nxt";
}

void TestTileFiles::exportToDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    TileSet tiles(2);
    paint(tiles);
    tiles.setName(name);
    QVERIFY(tiles.exportToDirectory(_dir->path()));
    // QDir::Hidden is needed because the separators row gives a name that starts with a dot; the
    // list must hold exactly one file.
    QCOMPARE(QDir(_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    QCOMPARE(readFile(path(fileName)), tiles.tile(0)->toNxt() + tiles.tile(1)->toNxt());
}

void TestTileFiles::exportRaw_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("firstTile");
    QTest::addColumn<int>("tileCount");
    // first and last count from 1 and firstTile counts from 0. A range past the end is clamped to
    // the 4 tiles.
    QTest::newRow("clamped range") << 0 << 100 << 0 << 4;
    // Tiles 2..3 are indexes 1 and 2.
    QTest::newRow("middle") << 2 << 3 << 1 << 2;
    QTest::newRow("one") << 4 << 4 << 3 << 1;
    // Empty ranges still succeed and write an empty file.
    QTest::newRow("start after end") << 3 << 2 << 0 << 0;
    QTest::newRow("past the set") << 5 << 9 << 0 << 0;
    QTest::newRow("negative") << -5 << -1 << 0 << 0;
    // The lowest int as first is clamped to tile 1 without overflow, giving tiles 1..2.
    QTest::newRow("lowest first") << std::numeric_limits<int>::min() << 2 << 0 << 2;
}

void TestTileFiles::exportRaw()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, firstTile);
    QFETCH(int, tileCount);
    TileSet tiles(4);
    paint(tiles);
    for (int i = 0; i < 4; ++i)
        tiles.setTileOffset(i, i + 1);

    QVERIFY(tiles.exportRaw(path("raw.bin"), first, last, false));
    const QByteArray data = readFile(path("raw.bin"));
    // 64 bytes per tile, one byte per pixel, in row order.
    QCOMPARE(data.size(), 64 * tileCount);
    for (int t = 0; t < tileCount; ++t) {
        const int i = firstTile + t;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                QCOMPARE(uchar(data.at(64 * t + 8 * y + x)), uchar(((i + x + y) & 15) | ((i + 1) << 4)));
        }
    }
}

void TestTileFiles::exportRawTransposes()
{
    TileSet tiles(1);
    tiles.setTileOffset(0, 2);
    tiles.image(0)->setPixel(3, 0, 0x05);
    QVERIFY(tiles.exportRaw(path("plain.bin"), 1, 1, false));
    // Offset 2 in the high nibble gives 0x20 for every pixel that is 0.
    QByteArray expected(64, char(0x20));
    expected[3] = char(0x25);
    QCOMPARE(readFile(path("plain.bin")), expected);

    QVERIFY(tiles.exportRaw(path("turned.bin"), 1, 1, true));
    expected[3] = char(0x20);
    // With the last argument true, rows and columns swap: pixel (3, 0) moves from byte 3 to byte 8
    // * 3 + 0 = 24.
    expected[24] = char(0x25);
    QCOMPARE(readFile(path("turned.bin")), expected);
}

void TestTileFiles::exportAttributes()
{
    TileSet tiles(5);
    paint(tiles);
    tiles.tile(4)->setAttributes(0x1A5);
    QVERIFY(tiles.exportAttributes(path("attributes.bin")));
    // One byte per tile, holding the low 8 bits of the attributes, so 0x1A5 is written as a5.
    QCOMPARE(readFile(path("attributes.bin")), QByteArray::fromHex("00010203a5"));

    TileSet empty(0);
    QVERIFY(empty.exportAttributes(path("attributes.bin")));
    // An empty set still creates the file, with no bytes in it.
    QVERIFY(QFile::exists(path("attributes.bin")));
    QCOMPARE(readFile(path("attributes.bin")), QByteArray());
}

void TestTileFiles::exportAttributesAsm_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("lines");
    // At most 16 values per db row, in lowercase hex after a $; the 17th tile starts a new row.
    QTest::newRow("17 tiles") << 17
                              << QByteArray("\tdb\t$00,$0f,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00\n"
                                            "\tdb\t$00\n");
    // With no tiles, only the equates are written.
    QTest::newRow("no tiles") << 0 << QByteArray();
    QTest::newRow("one tile") << 1 << QByteArray("\tdb\t$00\n");
    const QByteArray full = "\tdb\t$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00\n";
    QByteArray firstFull = full;
    // Offset 8 is the second value: "\tdb\t" takes 4 bytes and "$00," takes 4 more. That value
    // belongs to tile 1, which is 0x0F.
    firstFull.replace(8, 3, "$0f");
    QTest::newRow("32 tiles") << 32 << firstFull + full;
}

void TestTileFiles::exportAttributesAsm()
{
    QFETCH(int, count);
    QFETCH(QByteArray, lines);
    TileSet tiles(count);
    // Only a set with at least two tiles has a tile 1.
    if (count > 1)
        tiles.tile(1)->setAttributes(0x0F);
    QVERIFY(tiles.exportAttributesAsm(path("attributes.asm")));
    const QByteArray text = readFile(path("attributes.asm"));
    QCOMPARE(equates.size(), 220);
    QCOMPARE(text, equates + lines);
    if (count == 17)
        QCOMPARE(text.size(), 296);
}

void TestTileFiles::failedExports()
{
    TileSet tiles(2);
    const QString nowhere = path("no/such/folder/file");
    // Exports do not create missing folders; each one reports failure.
    QVERIFY(!tiles.exportNxt(nowhere));
    QVERIFY(!tiles.exportRaw(nowhere, 1, 2, false));
    QVERIFY(!tiles.exportAttributes(nowhere));
    QVERIFY(!tiles.exportAttributesAsm(nowhere));
    QVERIFY(!tiles.exportToDirectory(path("no/such/folder")));
    // A folder in the way of the file.
    QVERIFY(QDir(_dir->path()).mkdir("taken"));
    // A folder at the target path also makes the export fail.
    QVERIFY(!tiles.exportAttributes(path("taken")));
    QVERIFY(!tiles.exportNxt(path("taken")));
}

void TestTileFiles::importZXFont()
{
    Palette palette;
    palette.setDefaultColours();
    TileSet tiles(4);
    tiles.setPalette(&palette);
    QByteArray glyph = QByteArray::fromHex("81ff00183c7e0102");
    QVERIFY(writeFile(path("font.bin"), glyph));

    QSignalSpy changed(&tiles, &TileSet::tileChanged);
    // Starts at tile 1 and uses 5 for set bits, 2 for clear bits and 3 as the tile offset. The
    // 8-byte file holds exactly one glyph.
    QVERIFY(tiles.importZXFont(1, 5, 2, 3, path("font.bin")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    const QImage *image = tiles.image(1);
    QCOMPARE(image->colorTable(), palette.colourTable());
    QCOMPARE(tiles.tileOffset(1), 3);
    QList<int> row0;
    for (int x = 0; x < 8; ++x)
        row0 << image->pixelIndex(x, 0);
    // 0x81 is 10000001; the most significant bit is the leftmost pixel.
    QCOMPARE(row0, (QList<int>{5, 2, 2, 2, 2, 2, 2, 5}));
    QCOMPARE(image->pixelIndex(4, 1), 5);
    QCOMPARE(image->pixelIndex(4, 2), 2);
    QCOMPARE(image->pixelIndex(7, 6), 5);
    // The last byte, 0x02, sets only pixel 6 of row 7.
    QCOMPARE(image->pixelIndex(6, 7), 5);
    QCOMPARE(image->pixelIndex(7, 7), 2);
    QCOMPARE(tiles.tileOffset(0), 0);
    QCOMPARE(tiles.tileOffset(2), 0);
}

void TestTileFiles::importZXFontEnds_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("filled");
    QTest::addColumn<QString>("why");   // %1 the file
    // 20 bytes are two whole 8-byte glyphs plus 4 bytes; tiles 5 and 6 are still filled, but the
    // result is false.
    QTest::newRow("ends inside a glyph")
        << 20 << 5 << false << QList<int>{5, 6}
        << "%1 ends inside a character: the characters before it were imported.";
    // 24 bytes hold three glyphs, but from tile 7 only one tile exists; the extra glyphs are
    // dropped and this is not an error.
    QTest::newRow("from the last tile") << 24 << 7 << true << QList<int>{7} << "";
    QTest::newRow("whole glyphs") << 16 << 0 << true << QList<int>{0, 1} << "";
    // A file with no data is an error, not an empty import.
    QTest::newRow("empty file") << 0 << 0 << false << QList<int>{} << "Cannot import %1: It is empty.";
    // A start at or past the end of the 8 tiles succeeds and fills nothing.
    QTest::newRow("start past the set") << 16 << 8 << true << QList<int>{} << "";
    // A negative start is refused with a message and changes nothing.
    QTest::newRow("negative start") << 16 << -1 << false << QList<int>{} << "There is no tile to import %1 into.";
}

void TestTileFiles::importZXFontEnds()
{
    QFETCH(int, fileSize);
    QFETCH(int, start);
    QFETCH(bool, result);
    QFETCH(QList<int>, filled);
    QFETCH(QString, why);
    // Every bit is set, so each filled pixel takes the set-bit value, 9.
    QVERIFY(writeFile(path("font.bin"), QByteArray(fileSize, char(0xFF))));
    TileSet tiles(8);
    QSignalSpy changed(&tiles, &TileSet::tileChanged);
    QString error;
    QCOMPARE(tiles.importZXFont(start, 9, 1, 2, path("font.bin"), &error), result);
    // An empty why means the error string must stay unset.
    QCOMPARE(error, why.isEmpty() ? QString() : why.arg(QDir::toNativeSeparators(path("font.bin"))));
    QList<int> changedTiles;
    for (const QList<QVariant> &arguments : changed)
        changedTiles << arguments.at(0).toInt();
    QCOMPARE(changedTiles, filled);
    for (int i = 0; i < 8; ++i) {
        const bool isFilled = filled.contains(i);
        QCOMPARE(tiles.tileOffset(i), isFilled ? 2 : 0);
        // A tile that was not filled keeps index 0 at pixel (6, 6).
        QCOMPARE(tiles.image(i)->pixelIndex(6, 6), isFilled ? 9 : 0);
    }
}

void TestTileFiles::importsSayWhatIsNoFile_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("what");
    // %2 in a message stands for the missing folder.
    QTest::addColumn<QString>("message");   // %1 the file
    const QString cannotOpen = "Cannot open %1: ";
    QTest::newRow("folder") << "font" << "folder" << cannotOpen + "It is a folder, not a file.";
    // In the words File > Open uses.
    QTest::newRow("symlink loop") << "font" << "loop" << cannotOpen + "The path goes round a loop of symbolic links.";
    QTest::newRow("socket") << "font" << "socket" << cannotOpen + "It is a socket, not a file.";
    QTest::newRow("named pipe") << "font" << "pipe" << cannotOpen + "It is a named pipe, not a file.";
    QTest::newRow("device") << "font" << "device" << cannotOpen + "It is a device, not a file.";
    QTest::newRow("Next tiles in a missing folder")
        << "nxt" << "missing folder" << cannotOpen + "The folder %2 does not exist.";
    QTest::newRow("Next tiles that are a folder") << "nxt" << "folder" << cannotOpen + "It is a folder, not a file.";
    QTest::newRow("Next tiles that are a pipe") << "nxt" << "pipe" << cannotOpen + "It is a named pipe, not a file.";
    QTest::newRow("Next tiles in a loop of links")
        << "nxt" << "loop" << cannotOpen + "The path goes round a loop of symbolic links.";
    // A file with no data is an error, not an import of blank tiles.
    QTest::newRow("empty Next tiles") << "nxt" << "empty" << "Cannot import %1: It is empty.";
}

// A path that is no file is refused at once, without waiting on a pipe or
// reading a device, saying what it is; no tile changes.
void TestTileFiles::importsSayWhatIsNoFile()
{
    QFETCH(QString, reader);
    QFETCH(QString, what);
    QFETCH(QString, message);
    // The file name depends on which reader is tested, so both readers face the same kinds of
    // path.
    QString file = path(reader == "font" ? QStringLiteral("font.ch8") : QStringLiteral("level.nxt"));
    const QString gone = path(QStringLiteral("gone"));
    std::unique_ptr<NamedPipe> pipe;
    // -1 means no socket was opened, so none is closed.
    int socket = -1;
    if (what == "folder") {
        QVERIFY(QDir().mkdir(file));
    } else if (what == "loop") {
        // A link that points to itself, so resolving it loops.
        QVERIFY(QFile::link(file, file));
    } else if (what == "socket") {
        socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(file);
        // The path plus its terminating zero must fit in sun_path, which the zeroed address
        // supplies.
        QVERIFY(name.size() < qsizetype(sizeof(address.sun_path)));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QCOMPARE(::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    } else if (what == "pipe") {
        pipe = std::make_unique<NamedPipe>(file);
        QVERIFY(pipe->isMade());
    } else if (what == "empty") {
        QVERIFY(writeFile(file, QByteArray()));
    } else if (what == "missing folder") {
        // gone is never created, so the folder is missing.
        file = gone + QStringLiteral("/level.nxt");
    } else {
        // Every remaining kind of what is the device case.
        file = QStringLiteral("/dev/zero");
    }
    TileSet tiles(8);
    // Painted tiles make any unwanted change show up in state().
    paint(tiles);
    const TileSet::State before = tiles.state();
    QSignalSpy changed(&tiles, &TileSet::tileChanged);
    QString error;
    if (reader == "font")
        QVERIFY(!tiles.importZXFont(0, 9, 1, 2, file, &error));
    else
        QVERIFY(!tiles.importNxt(file, &error));
    if (socket >= 0)
        ::close(socket);
    // A pipe opened for reading blocks until a writer comes; readerWaited reports whether the
    // import did that.
    QVERIFY2(!pipe || !pipe->readerWaited(), "The pipe was opened waiting for a writer.");
    // replace() edits message in place, putting the missing folder in for %2; arg() then puts the
    // file in for %1.
    QCOMPARE(error, message.replace("%2", QDir::toNativeSeparators(gone)).arg(QDir::toNativeSeparators(file)));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(tiles.state(), before);
}

LUMIVEX_TEST_MAIN(TestTileFiles)

} // namespace tst_tilefiles

#include "tst_tilefiles.moc"
