/*
 * Tests how a SpriteBank reads and writes sprite data: raw binary files of whole sprites, PNG
 * pictures cut into 16-pixel cells and mapped onto a palette, and pictures that bring their own
 * palette. Each case builds a bank, often gives it a default Palette declared before the bank so
 * it outlives it, and writes its input into a per-case temporary folder. It then checks sprite
 * counts, pixel indices, the order of emitted signals and the error text. The last case runs each
 * kind of import on a small-stack thread and checks that the import lands as a single index
 * change.
 */
#include "model/indexversion.h"
#include "model/palette.h"
#include "model/spritebank.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace tst_spritefiles {

namespace {

// Builds the full path inside the temporary folder and writes through the path-based writeFile. It
// returns an empty string when that write fails, so the result can go straight to an import.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    return writeFile(path, bytes) ? path : QString();
}

// Returns the saved path, or an empty string when saving fails; an empty path then makes the
// import under test fail.
QString savePicture(const QTemporaryDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    return image.save(path, "PNG") ? path : QString();
}

// A picture whose pixels take their colours from the list, by column.
QImage stripes(QSize size, const QList<QRgb> &colours)
{
    // RGB32 keeps every pixel opaque. Column x takes colours[x % n], so with three colours column
    // 7 gets colour 1.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colours.at(x % colours.size()));
    return image;
}

std::unique_ptr<Palette> defaultPalette()
{
    // Banks receive this palette as a raw pointer. Each test declares it before its bank, so it is
    // destroyed after the bank.
    auto palette = std::make_unique<Palette>();
    palette->setDefaultColours();
    return palette;
}

} // namespace

// Each private slot is one QtTest case, and init runs before every one of them.
class TestSpriteFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void importBinary();
    void importShortAndMissing();
    void exportAndReimport();
    void exportFailure();
    void exportToDirectory();
    void fourBitBytesKept();
    void importImage();
    void importImageFailures();
    void importImagePlaces_data();
    void importImagePlaces();
    void importSprite();
    void importImageWithPalette();
    void importImageWithPaletteMirrored();
    void importImageWithPaletteRefused();
    void anImportIsOneVersion_data();
    void anImportIsOneVersion();

private:
    // Replaced in init before each case; the previous QTemporaryDir is destroyed, and with it that
    // case's folder.
    std::unique_ptr<QTemporaryDir> _dir;
};

void TestSpriteFiles::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    // A folder that could not be made fails the case before any file is written.
    QVERIFY(_dir->isValid());
}

void TestSpriteFiles::importBinary()
{
    // Byte i holds i % 251, so neighbouring sprites differ: sprite data at byte 256 starts with
    // 256 % 251 = 5.
    QByteArray bytes(600, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    const QString path = writeFile(*_dir, "two.spr", bytes);

    // A new bank already holds one sprite, so imported sprites start at index 1.
    SpriteBank bank(Lumivex::EightBit);
    QStringList events;
    connect(&bank, &SpriteBank::countChanged, &bank, [&] { events << "count"; });
    connect(&bank, &SpriteBank::imageChanged, &bank, [&](int i) { events << QString("image %1").arg(i); });
    QVERIFY(bank.importBinary(path));

    // Two whole sprites after the bank's own; the last 88 bytes are ignored.
    QCOMPARE(bank.count(), 3);
    // A binary import emits countChanged once, before the imageChanged for each new sprite.
    QCOMPARE(events, (QStringList{"count", "image 1", "image 2"}));
    const QImage image = bank.image();
    QCOMPARE(image.pixelIndex(0, 0), 0);
    // bank.image() stacks sprites 16 rows apart, so imported sprite k sits at row 16 + 16k. Its
    // pixel (x, y) is file byte 256k + 16y + x; for example k = 1, y = 2, x = 3 gives 291 % 251 =
    // 40.
    for (int k = 0; k < 2; ++k)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(image.pixelIndex(x, 16 + 16 * k + y), (256 * k + 16 * y + x) % 251);
}

void TestSpriteFiles::importShortAndMissing()
{
    SpriteBank bank(Lumivex::EightBit);
    QSignalSpy count(&bank, &SpriteBank::countChanged);
    // 255 bytes is one short of a sprite, so the import succeeds but adds nothing and emits no
    // countChanged.
    QVERIFY(bank.importBinary(writeFile(*_dir, "short.spr", QByteArray(255, '\x07'))));
    QCOMPARE(bank.count(), 1);
    QCOMPARE(count.size(), 0);

    // A file with no data is an error, not an empty import.
    QString error;
    const QString empty = writeFile(*_dir, "empty.spr", QByteArray());
    QVERIFY(!bank.importBinary(empty, &error));
    // The message names the file with native separators.
    QCOMPARE(error, QStringLiteral("Cannot import %1: It is empty.").arg(QDir::toNativeSeparators(empty)));
    QVERIFY(!bank.importBinary(_dir->filePath("missing.spr"), &error));
    QVERIFY(error.contains("missing.spr"));
    // A folder path is refused like a missing file.
    QVERIFY(!bank.importBinary(_dir->path(), &error));
    // None of the failed imports added a sprite or emitted a signal.
    QCOMPARE(bank.count(), 1);
    QCOMPARE(count.size(), 0);
}

void TestSpriteFiles::exportAndReimport()
{
    SpriteBank bank(Lumivex::EightBit);
    // Two added sprites plus the bank's own make three.
    bank.addSprite();
    bank.addSprite();
    for (int i = 0; i < 3; ++i) {
        // Values i*80 + y*4 + x reach at most 235, so every byte fits and the three sprites
        // differ.
        QImage sprite(16, 16, QImage::Format_Indexed8);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                sprite.scanLine(y)[x] = uchar(i * 80 + y * 4 + x);
        bank.setImage(i, sprite);
    }
    const QString path = _dir->filePath("three.spr");
    QVERIFY(bank.exportBinary(path));
    const QByteArray bytes = readFile(path);
    // Three sprites of 256 bytes each, with nothing else in the file.
    QCOMPARE(bytes.size(), 768);
    // Offset 256*2 + 16*3 + 5 is sprite 2, row 3, column 5, whose value is 160 + 12 + 5 = 177.
    QCOMPARE(uchar(bytes.at(256 * 2 + 16 * 3 + 5)), uchar(2 * 80 + 3 * 4 + 5));

    SpriteBank fresh(Lumivex::EightBit);
    QVERIFY(fresh.importBinary(path));
    // The fresh bank keeps its own sprite 0, so the three imported sprites sit at indices 1 to 3.
    QCOMPARE(fresh.count(), 4);
    // Byte 37 of each re-imported sprite must equal the same byte of its source sprite.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fresh.spriteImage(i + 1).copy().bits()[37], bank.spriteImage(i).copy().bits()[37]);

    // Export replaces an existing file whole.
    QVERIFY(writeFile(*_dir, "big.spr", QByteArray(5000, 'x')).size());
    // Four sprites export as 1024 bytes, so the 5000-byte file is truncated rather than written
    // over at its start.
    QVERIFY(fresh.exportBinary(_dir->filePath("big.spr")));
    QCOMPARE(readFile(_dir->filePath("big.spr")).size(), 1024);
}

void TestSpriteFiles::exportFailure()
{
    SpriteBank bank(Lumivex::EightBit);
    QString error;
    // A parent folder that does not exist makes the export fail with a message.
    QVERIFY(!bank.exportBinary(_dir->filePath("no/such/folder/out.spr"), &error));
    QVERIFY(!error.isEmpty());
}

void TestSpriteFiles::exportToDirectory()
{
    // exportFileName appends _sprites.spr to the bank name.
    QCOMPARE(SpriteBank::exportFileName("Hero"), QString("Hero_sprites.spr"));
    // Both kinds of slash become underscores, so the name cannot leave the target folder; the dots
    // stay.
    QCOMPARE(SpriteBank::exportFileName("../up\\and/out"), QString(".._up_and_out_sprites.spr"));
    // An empty name becomes untitled.
    QCOMPARE(SpriteBank::exportFileName(""), QString("untitled_sprites.spr"));

    SpriteBank bank(Lumivex::FourBit);
    bank.setName("enemies/../../x");
    QVERIFY(bank.exportToDirectory(_dir->path()));
    // Exactly one file is written, directly in the folder, under the sanitized name.
    const QStringList files = QDir(_dir->path()).entryList(QDir::Files);
    QCOMPARE(files, QStringList{"enemies_.._.._x_sprites.spr"});
    // A four-bit bank's single sprite still exports as 256 bytes, one byte per pixel.
    QCOMPARE(readFile(_dir->filePath(files.first())).size(), 256);
}

void TestSpriteFiles::fourBitBytesKept()
{
    auto palette = defaultPalette();
    SpriteBank bank(Lumivex::FourBit);
    bank.setPalette(palette.get());
    // Every byte is 0xE3 except byte 1, so pixels (0, 0) and (1, 0) have low nibbles 3 and 5 under
    // the same high nibble.
    QByteArray bytes(256, '\xE3');
    bytes[1] = '\xE5';
    QVERIFY(bank.importBinary(writeFile(*_dir, "nibbles.spr", bytes)));
    // The whole byte is stored: 227 is 0xE3, high nibble included.
    QCOMPARE(bank.spriteImage(1).pixelIndex(0, 0), 227);

    // Drawn through the low four bits only: 3 is see-through, 5 shows in the offset's bank.
    const QImage rendered = bank.renderSprite(1, 2, false, false, false);
    QCOMPARE(qAlpha(rendered.pixel(0, 0)), 0);
    // Offset 2 replaces the high nibble, so 0xE5 draws as palette entry 0x25.
    QCOMPARE(rendered.pixel(1, 0), palette->colourTable().at(0x25));

    QVERIFY(bank.exportBinary(_dir->filePath("again.spr")));
    // After the bank's own sprite 0, the exported bytes equal the input, high nibbles and all.
    QCOMPARE(readFile(_dir->filePath("again.spr")).mid(256), bytes);
}

void TestSpriteFiles::importImage()
{
    auto palette = defaultPalette();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(palette.get());
    // Default colours: 0xE0 is red, 0x1C green, 0x03 blue (with the low blue bit), 0xFF white.
    const QString path = savePicture(*_dir, "forty.png",
                                     stripes(QSize(40, 20), {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 250)}));

    QStringList events;
    connect(&bank, &SpriteBank::countChanged, &bank, [&] { events << "count"; });
    connect(&bank, &SpriteBank::imageChanged, &bank, [&](int i) { events << QString("image %1").arg(i); });
    // A 40 by 20 picture holds two whole 16-pixel cells across and one down; the leftover columns
    // and rows are dropped. The return value is the bank's new count of 3.
    QCOMPARE(bank.importImage(path), 3);
    QCOMPARE(bank.count(), 3);
    // Unlike a binary import, each new sprite's imageChanged comes before the single countChanged.
    QCOMPARE(events, (QStringList{"image 1", "image 2", "count"}));

    QCOMPARE(bank.spriteImage(1).pixelIndex(0, 0), 0xE0);
    QCOMPARE(bank.spriteImage(1).pixelIndex(1, 0), 0x1C);
    QCOMPARE(bank.spriteImage(1).pixelIndex(2, 0), 0x03);
    // The second cell starts at column 16, whose colour is 16 % 3 = 1.
    QCOMPARE(bank.spriteImage(2).pixelIndex(0, 15), 0x1C);
}

void TestSpriteFiles::importImageFailures()
{
    auto palette = defaultPalette();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(palette.get());
    QSignalSpy count(&bank, &SpriteBank::countChanged);

    QString error;
    // Each load failure logs this info message; ignoreMessage expects it, and the case fails if it
    // is missing.
    QTest::ignoreMessage(QtInfoMsg, "Failed to load image");
    QCOMPARE(bank.importImage(_dir->filePath("missing.png"), &error), -1);
    QVERIFY(!error.isEmpty());
    QTest::ignoreMessage(QtInfoMsg, "Failed to load image");
    // A valid PNG signature followed by no real image data.
    QCOMPARE(bank.importImage(writeFile(*_dir, "garbage.png", QByteArray("\x89PNG\r\n\x1a\nnot really")), &error), -1);

    // A bank without a palette cannot map colours, so it refuses even a valid picture.
    SpriteBank bare(Lumivex::EightBit);
    const QString path = savePicture(*_dir, "ok.png", stripes(QSize(16, 16), {qRgb(255, 0, 0)}));
    QTest::ignoreMessage(QtInfoMsg, "Could not remap colours");
    QCOMPARE(bare.importImage(path), -1);
    QCOMPARE(bare.count(), 1);
    QCOMPARE(bank.count(), 1);
    // No failed import changed either bank's count or emitted countChanged.
    QCOMPARE(count.size(), 0);
}

void TestSpriteFiles::importImagePlaces_data()
{
    using Place = SpriteBank::ImportPlace;
    // The place is stored as an int and cast back to ImportPlace in the test.
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("cells");
    // What each sprite shows afterwards: a cell of the picture by its number,
    // or one of the bank's own sprites, k as -(k + 1).
    QTest::addColumn<QList<int>>("shows");
    // Append keeps every own sprite and adds the cells after them: 1 held plus 2 cells gives 3
    // sprites.
    QTest::newRow("appended to one sprite") << int(Place::Append) << 1 << 2 << QList<int>{-1, 0, 1};
    QTest::newRow("appended to three sprites") << int(Place::Append) << 3 << 2 << QList<int>{-1, -2, -3, 0, 1};
    // A bank made for the import holds the picture's cells alone.
    QTest::newRow("over the one sprite of a new bank") << int(Place::OverFirst) << 1 << 2 << QList<int>{0, 1};
    QTest::newRow("one cell over the one sprite") << int(Place::OverFirst) << 1 << 1 << QList<int>{0};
    // OverFirst covers only as many sprites as there are cells, so sprite 2 still shows its own
    // fill.
    QTest::newRow("over the first of three sprites") << int(Place::OverFirst) << 3 << 2 << QList<int>{0, 1, -3};
    // Cells beyond the held sprites are added at the end, giving three sprites.
    QTest::newRow("over two sprites and past them") << int(Place::OverFirst) << 2 << 3 << QList<int>{0, 1, 2};
}

// A picture's cells go after the bank's sprites, or from sprite 0 on over
// the sprites there, which an open change notes for its undo.
void TestSpriteFiles::importImagePlaces()
{
    QFETCH(int, place);
    QFETCH(int, held);
    QFETCH(int, cells);
    QFETCH(QList<int>, shows);
    auto palette = defaultPalette();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(palette.get());
    // Sprite k is filled with index 100 + k, so an untouched sprite can be told apart from any
    // cell's entry.
    for (int k = 0; k < held; ++k) {
        if (k > 0)
            bank.addSprite();
        QImage own(SpriteBank::SpriteSize, SpriteBank::SpriteSize, QImage::Format_Indexed8);
        own.setColorTable(palette->colourTable());
        own.fill(uint(100 + k));
        bank.setImage(k, own);
    }
    // Cell c in the colour of entry 0xE0, 0x1C, 0x03 (red, green, blue).
    const QList<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 250)};
    const QList<int> entries{0xE0, 0x1C, 0x03};
    // The cells sit side by side, each in one solid colour.
    QImage picture(cells * SpriteBank::SpriteSize, SpriteBank::SpriteSize, QImage::Format_RGB32);
    for (int c = 0; c < cells; ++c) {
        for (int y = 0; y < SpriteBank::SpriteSize; ++y) {
            for (int x = 0; x < SpriteBank::SpriteSize; ++x)
                picture.setPixel(c * SpriteBank::SpriteSize + x, y, colours.at(c));
        }
    }
    // Each sprite's entry identifier is taken before the import so overwritten sprites can be
    // matched later.
    const QList<quint64> before = bank.entries();

    // The import runs inside an open change so that overwrittenInChange can be read before
    // endChange closes it.
    bank.beginChange();
    QCOMPARE(bank.importImage(savePicture(*_dir, "cells.png", picture), nullptr, SpriteBank::ImportPlace(place)),
             int(shows.size()));
    QList<quint64> overwritten;
    for (const SpriteBank::Overwritten &each : bank.overwrittenInChange())
        overwritten << each.entry;
    bank.endChange(QStringLiteral("Import"));

    QCOMPARE(bank.count(), int(shows.size()));
    for (int i = 0; i < shows.size(); ++i) {
        const int shown = shows.at(i);
        // A cell number maps to its palette entry. An own sprite, encoded as -(k + 1), maps back
        // to 100 - shown - 1; for example -3 gives 102, the fill of sprite 2.
        QCOMPARE(bank.spriteImage(i).pixelIndex(7, 7), shown >= 0 ? entries.at(shown) : 100 - shown - 1);
    }
    // Exactly the bank's own sprites that a cell painted over.
    QList<quint64> painted;
    // A held sprite counts as painted when its slot now shows a cell.
    for (int i = 0; i < held; ++i) {
        if (shows.value(i, -1) >= 0)
            painted << before.at(i);
    }
    // Both the identity and the index order of the overwritten entries must match.
    QCOMPARE(overwritten, painted);
}

void TestSpriteFiles::importSprite()
{
    auto palette = defaultPalette();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(palette.get());
    bank.addSprite();
    // Sprite 1 is filled with 9 so untouched pixels can be checked afterwards.
    QImage sprite(16, 16, QImage::Format_Indexed8);
    sprite.fill(9);
    bank.setImage(1, sprite);

    // A smaller picture writes only its own pixels, in the palette's colours.
    QImage pasted(4, 4, QImage::Format_ARGB32);
    pasted.fill(qRgb(250, 250, 250));
    QSignalSpy changed(&bank, &SpriteBank::imageChanged);
    bank.importSprite(1, pasted);
    // Exactly one imageChanged is emitted, for sprite 1.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(bank.spriteImage(1).pixelIndex(3, 3), 0xFF);
    // Column 4 lies outside the 4 by 4 paste and keeps its 9.
    QCOMPARE(bank.spriteImage(1).pixelIndex(4, 3), 9);

    // Without a palette nothing changes.
    SpriteBank bare(Lumivex::EightBit);
    bare.importSprite(0, pasted);
    QCOMPARE(bare.spriteImage(0).pixelIndex(0, 0), 0);
}

void TestSpriteFiles::importImageWithPalette()
{
    // Three colours over two distinct 16x16 cells.
    QImage image(32, 16, QImage::Format_RGB32);
    // Red everywhere, a green diagonal in the first cell, and one blue pixel at (4, 3) of the
    // second cell.
    image.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 16; ++y)
        image.setPixel(y, y, qRgb(0, 255, 0));
    image.setPixel(20, 3, qRgb(0, 0, 255));
    const QString path = savePicture(*_dir, "three.png", image);

    auto palette = defaultPalette();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(palette.get());
    // The cells are written from sprite 0 on, so two cells leave the bank with 2 sprites, not 3.
    QCOMPARE(bank.importImageWithPalette(path), 2);
    QCOMPARE(bank.count(), 2);
    // Colours are numbered in order of first appearance: green, red, blue.
    QCOMPARE(bank.spriteImage(0).pixelIndex(0, 0), 0);
    QCOMPARE(bank.spriteImage(0).pixelIndex(1, 0), 1);
    QCOMPARE(bank.spriteImage(1).pixelIndex(4, 3), 2);

    // The found colours are written to entries 0 to 2, and every later entry is zeroed.
    QCOMPARE(palette->raw(0), ushort(0x1C00));
    QCOMPARE(palette->raw(1), ushort(0xE000));
    QCOMPARE(palette->raw(2), ushort(0x0301));
    for (int i = 3; i < 256; ++i)
        QCOMPARE(palette->raw(i), ushort(0));
    // The bank's image takes the rewritten colour table.
    QCOMPARE(bank.image().colorTable(), palette->colourTable());

    // Without a palette the sprites are still written, as colour positions.
    SpriteBank bare(Lumivex::EightBit);
    QCOMPARE(bare.importImageWithPalette(path), 2);
    // Index 2 is the blue pixel's position in the found colours.
    QCOMPARE(bare.spriteImage(1).pixelIndex(4, 3), 2);
}

void TestSpriteFiles::importImageWithPaletteMirrored()
{
    QImage image(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Each row has sixteen shades of red, plus a green pixel at (0, 0); the second cell
            // mirrors the first left to right.
            const QRgb colour = qRgb(16 * x, y == 0 && x == 0 ? 255 : 0, 0);
            image.setPixel(x, y, colour);
            image.setPixel(31 - x, y, colour);
        }
    auto palette = defaultPalette();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(palette.get());
    QSignalSpy count(&bank, &SpriteBank::countChanged);
    // The mirrored cell gets no sprite of its own. Only one sprite is written, over sprite 0, so
    // the count stays 1 and countChanged never fires.
    QCOMPARE(bank.importImageWithPalette(savePicture(*_dir, "mirrored.png", image)), 1);
    QCOMPARE(bank.count(), 1);
    QCOMPARE(count.size(), 0);
}

void TestSpriteFiles::importImageWithPaletteRefused()
{
    auto palette = defaultPalette();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(palette.get());
    QSignalSpy colours(palette.get(), &Palette::colourChanged);

    QString error;
    // A missing file returns 0 and sets an error.
    QCOMPARE(bank.importImageWithPalette(_dir->filePath("missing.png"), &error), 0);
    QVERIFY(!error.isEmpty());

    // More than 256 colours cannot be one palette: refused, nothing changed.
    QImage many(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            many.setPixel(x, y, qRgb(16 * (x % 16), 16 * y, x < 16 ? 0 : 128));
    error.clear();
    QCOMPARE(bank.importImageWithPalette(savePicture(*_dir, "many.png", many), &error), 0);
    // The message carries the number of colours found.
    QVERIFY(error.contains("512"));
    QCOMPARE(bank.count(), 1);
    QCOMPARE(colours.size(), 0);
    // Entry 0xE3 still holds its default value, so the palette was left untouched.
    QCOMPARE(palette->raw(0xE3), ushort(0xE301));
}

void TestSpriteFiles::anImportIsOneVersion_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("added");
    // 30000 identical sprites; with the bank's own sprite the count becomes 30001.
    QTest::newRow("sprite data") << "spr" << 30000;
    // Six cells are added after sprite 0.
    QTest::newRow("picture") << "picture" << 6;
    // Sprite 0 takes the first cell.
    QTest::newRow("picture with its palette") << "palette" << 5;
}

// An import appends its sprites to the bank's numbering as one change: a
// bank that took tens of thousands of sprites keeps one version for them, and
// goes as cheaply as any (here on a small stack).
void TestSpriteFiles::anImportIsOneVersion()
{
    QFETCH(QString, kind);
    QFETCH(int, added);
    QString path;
    if (kind == "spr") {
        // The file holds exactly added whole sprites of SpriteBytes each.
        path = writeFile(*_dir, "many.spr", QByteArray(qsizetype(added) * SpriteBank::SpriteBytes, '\x05'));
    } else {
        // Six cells, each with a green pixel at another place: none repeats another.
        QImage image(96, 16, QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 0));
        for (int k = 0; k < 6; ++k)
            image.setPixel(17 * k, 0, qRgb(0, 255, 0));
        path = savePicture(*_dir, "six.png", image);
    }
    QVERIFY(!path.isEmpty());

    QList<IndexChange> changes;
    QList<quint64> entries;
    int count = 0;
    // The bank and palette are built and used only inside the thread. Results are copied to the
    // captured variables and read only after wait returns.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        auto palette = defaultPalette();
        SpriteBank bank(Lumivex::EightBit);
        bank.setPalette(palette.get());
        const IndexVersion before = bank.indexVersion();
        if (kind == "spr")
            bank.importBinary(path);
        else if (kind == "picture")
            bank.importImage(path);
        else
            bank.importImageWithPalette(path);
        changes = bank.indexVersion().changesSince(before);
        entries = bank.entries();
        count = bank.count();
    }));
    // The whole import, even with 30000 sprites, has to fit in a 256 KiB stack.
    thread->setStackSize(256 * 1024);
    thread->start();
    // Waits up to 300 seconds; a timeout fails the case.
    QVERIFY(thread->wait(QDeadlineTimer(300000)));
    QCOMPARE(count, 1 + added);
    // The whole import is recorded as one index change.
    QCOMPARE(changes.size(), 1);
    // One Insert at index 1 that carries the first new entry and the number of sprites added.
    QCOMPARE(changes.first(), IndexChange({IndexChange::Kind::Insert, 1, 1, entries.at(1), added}));
    // New entries are consecutive: the last one is the first plus added - 1.
    QCOMPARE(entries.last(), entries.at(1) + quint64(added - 1));
}

LUMIVEX_TEST_MAIN(TestSpriteFiles)

} // namespace tst_spritefiles

#include "tst_spritefiles.moc"
