/*
 * Tests how project pictures are written to PNG entries in a project archive and read back: exact
 * round trips of indexes and colours, colour tables shorter than the indexes, image data that does
 * not fit the header size, an unreadable scratch picture that survives saves, 1-bit rows with
 * stray padding bits, and colours after a palette edit. The helpers at the top read and damage PNG
 * bytes chunk by chunk. They rely on the standard layout: an 8-byte signature, then chunks of
 * length, type, data and CRC-32, with IHDR always first at offset 8. PictureProject builds a small
 * source project and maps each picture kind to its entry name and to its picture in a loaded
 * project. Most tests save or hand-write an archive in the shared temporary directory, then load
 * it into a fresh ProjectStore that has had create called first.
 */
#include "handmadepng.h"
#include "projectfixture.h"

#include "storage/pngentry.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"
#include "storage/zipfile.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

namespace tst_pictureentries {

using Entries = QMap<QString, QByteArray>;

namespace {

// Gives an empty array when the archive cannot be opened, so a comparison against expected bytes
// fails rather than crashing.
QByteArray readEntry(const QString &path, const QString &name)
{
    ZipFile zip;
    return zip.openRead(path) ? zip.read(name) : QByteArray();
}

// Copies width bytes per row, one byte per pixel, and skips the padding that QImage adds to each
// scan line. For example, a row 3 pixels wide is 4 bytes in memory but gives 3 bytes here, so two
// pictures compare equal whatever their padding holds. This is only meaningful for 8-bit indexed
// images.
QByteArray indexes(const QImage &image)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
    return bytes;
}

// Indexes running through 0 to used - 1 under a colour table of 16 entries.
QImage shortTablePicture(int width, int height, int used = 256)
{
    // With the default used of 256 the indexes reach 255, far past the 16 colours set below. With
    // used 17 the highest index, 16, is exactly one past the table.
    QImage image = Fixture::pattern(width, height, 5, used);
    QList<QRgb> table;
    for (int i = 0; i < 16; ++i)
        table << qRgb(i * 16, 255 - i * 16, 90);
    image.setColorTable(table);
    return image;
}

// Where a chunk of that type starts (its length field); -1 when there is none.
qsizetype chunkAt(const QByteArray &png, const char *type)
{
    // Walks the chunks from just past the signature. Each step skips 12 bytes of length, type and
    // CRC plus the data length, so IHDR at 8 with 13 data bytes leads to the next chunk at 33. The
    // at + 12 bound stops the walk before a header that would run past the end of a truncated
    // file.
    for (qsizetype at = 8; at + 12 <= png.size(); at += 12 + qFromBigEndian<quint32>(png.constData() + at)) {
        if (png.mid(at + 4, 4) == type)
            return at;
    }
    return -1;
}

QByteArray withoutChunk(QByteArray png, const char *type)
{
    // When the chunk is absent the bytes come back unchanged. Otherwise the whole chunk, 12 bytes
    // plus its data, is removed.
    const qsizetype at = chunkAt(png, type);
    return at < 0 ? png : png.remove(at, 12 + qFromBigEndian<quint32>(png.constData() + at));
}

// One byte of a chunk's data with a bit flipped, and its checksum made to
// agree again, so that only the data is wrong.
QByteArray withFlippedBit(QByteArray png, const char *type, qsizetype offset)
{
    // Expects the chunk to be present and offset to fall inside its data.
    const qsizetype at = chunkAt(png, type);
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
    png[at + 8 + offset] = char(png.at(at + 8 + offset) ^ 0x10);
    // The CRC covers the 4 type bytes plus the data, which is why it starts at at + 4. It is
    // written straight after the data, at at + 8 + length.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.constData() + at + 4), uInt(4 + length));
    qToBigEndian<quint32>(quint32(crc), png.data() + at + 8 + length);
    return png;
}

QByteArray withBadChecksum(QByteArray png, const char *type)
{
    const qsizetype at = chunkAt(png, type);
    // Points at the first byte of the chunk's CRC. Flipping its low bit leaves the data intact and
    // breaks only the checksum.
    const qsizetype crc = at + 8 + qFromBigEndian<quint32>(png.constData() + at);
    png[crc] = char(png.at(crc) ^ 0x01);
    return png;
}

QByteArray withHeaderByte(QByteArray png, int offset, char value)
{
    // IHDR data starts at 16. Offset 8 in it is the bit depth, which the "depth 16" row uses.
    png[16 + offset] = value;
    // The IHDR CRC covers the 4 type bytes at 12 and the 13 data bytes, 17 in all, and sits at 29.
    // Rewriting it makes the header self-consistent, so only the changed value is wrong.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17);
    qToBigEndian<quint32>(quint32(crc), png.data() + 29);
    return png;
}

QByteArray withPngSize(QByteArray png, int width, int height)
{
    // Width and height are the first two 4-byte fields of IHDR data. Changing them without
    // touching IDAT makes the image data too long or too short for the header.
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17);
    qToBigEndian<quint32>(quint32(crc), png.data() + 29);
    return png;
}

// A project of one sprite bank "Hero", one image "Title" and the scratch
// picture, none of them with a palette, so that their own colour tables count.
struct PictureProject
{
    PictureProject()
    {
        // The bank and the image are created with a null palette id, which leaves each picture's
        // own colour table in use.
        project = store.create(QStringLiteral("Castle"));
        bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Hero"), QUuid());
        image = project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), QUuid());
    }

    QString entry(const QString &kind) const
    {
        // Kinds other than the two named ones, including "scratch", map to the scratch entry.
        if (kind == QLatin1String("sprite bank"))
            return QStringLiteral("sprite/%1.png").arg(Fixture::id(bank->id()));
        if (kind == QLatin1String("image"))
            return QStringLiteral("images/%1.png").arg(Fixture::id(image->id()));
        return QStringLiteral("scratch.png");
    }

    // The picture of that kind in a project loaded from the same file.
    static QImage picture(const Project *loaded, const QString &kind)
    {
        if (kind == QLatin1String("sprite bank"))
            return loaded->spriteBanks().value(0)->image();
        if (kind == QLatin1String("image"))
            return loaded->images().value(0)->image();
        return loaded->scratchImage();
    }

    // Declared before project, which points into the store's project. QPointer members read null
    // once the object they watch is deleted.
    ProjectStore store;
    Project *project = nullptr;
    QPointer<SpriteBank> bank;
    QPointer<Image> image;
};

} // namespace

class TestPictureEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picturesReadBackExactly_data();
    void picturesReadBackExactly();
    void shortColourTablesKeepEveryIndex_data();
    void shortColourTablesKeepEveryIndex();
    void shortPaletteEntriesKeepEveryIndex_data();
    void shortPaletteEntriesKeepEveryIndex();
    void imageDataMustFitItsSize_data();
    void imageDataMustFitItsSize();
    void unreadableScratchIsKeptUntilChanged_data();
    void unreadableScratchIsKeptUntilChanged();
    void oneBitPicturesAreWrittenAlike_data();
    void oneBitPicturesAreWrittenAlike();
    void picturesAreSavedInTheirPalettesColours_data();
    void picturesAreSavedInTheirPalettesColours();

private:
    // Shared by every test in the class. The tests reuse file names, so a later save overwrites an
    // earlier file of the same name.
    QTemporaryDir _dir;
};

void TestPictureEntries::picturesReadBackExactly_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::newRow("one pixel") << Fixture::pattern(1, 1, 4);
    // Rows padded in memory, and colours with alpha.
    QImage odd = Fixture::pattern(3, 5, 1, 16);
    QList<QRgb> translucent;
    for (int i = 0; i < 16; ++i)
        translucent << qRgba(i * 16, 3, 250 - i, i == 15 ? 255 : i * 8);
    odd.setColorTable(translucent);
    QTest::newRow("odd width, translucent colours") << odd;
    QImage grey = Fixture::pattern(16, 16, 2);
    QList<QRgb> ramp;
    for (int i = 0; i < 256; ++i)
        ramp << qRgb(i, i, i);
    grey.setColorTable(ramp);
    QTest::newRow("grey colours") << grey;
    // Many stored blocks and more than one chunk of image data.
    QTest::newRow("larger than a chunk") << Fixture::pattern(1021, 1100, 7);
}

// Pictures are written with their image data stored: every reader gets back
// the indexes and colours, and the data is a sound zlib stream.
void TestPictureEntries::picturesReadBackExactly()
{
    QFETCH(QImage, picture);
    const QByteArray png = encodePng(picture);
    QVERIFY(!png.isEmpty());
    // Comparing as int keeps QCOMPARE working without printing support for the enum.
    QCOMPARE(int(pngDataFit(png)), int(PngDataFit::Exact));

    QByteArray data;
    // Checks every chunk's CRC over type and data, and joins the data of all IDAT chunks in file
    // order into one zlib stream.
    for (qsizetype at = 8; at + 12 <= png.size(); at += 12 + qFromBigEndian<quint32>(png.constData() + at)) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.constData() + at + 4), uInt(4 + length));
        QCOMPARE(qFromBigEndian<quint32>(png.constData() + at + 8 + length), quint32(crc));
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, length);
    }
    // Each 8-bit row is one filter byte plus width index bytes. The 3 by 5 picture, for example,
    // needs 5 × 4 = 20 bytes. uncompress returns Z_OK only once the stream has ended inside this
    // buffer, and the size check then rules out a short result.
    QByteArray raw(qsizetype(picture.height()) * (picture.width() + 1), Qt::Uninitialized);
    uLongf rawSize = uLongf(raw.size());
    QCOMPARE(uncompress(reinterpret_cast<Bytef *>(raw.data()), &rawSize,
                        reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size())),
             Z_OK);
    QCOMPARE(qsizetype(rawSize), raw.size());

    // The callback accepts any size, so the decoder's size limit plays no part here.
    const QImage back = decodeIndexedPng(png, [](QSize) { return true; });
    QCOMPARE(back.size(), picture.size());
    QCOMPARE(indexes(back), indexes(picture));
    // The reader makes a short palette whole with black.
    QCOMPARE(back.colorTable().mid(0, picture.colorCount()), picture.colorTable());
    // Also decodes the bytes with Qt's own reader. It checks the bottom-right pixel, the last one
    // written, to show an independent reader gets the same colour.
    const QImage plain = QImage::fromData(png, "png");
    QCOMPARE(plain.pixelColor(picture.width() - 1, picture.height() - 1),
             picture.pixelColor(picture.width() - 1, picture.height() - 1));
}

void TestPictureEntries::shortColourTablesKeepEveryIndex_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("used");
    QTest::newRow("sprite bank") << "sprite bank" << QSize(16, 64) << 256;
    QTest::newRow("image") << "image" << QSize(256, 192) << 256;
    QTest::newRow("scratch") << "scratch" << QSize(256, 192) << 256;
    QTest::newRow("highest index one past the table") << "image" << QSize(256, 192) << 17;
}

// A picture whose colour table is shorter than its highest index comes back
// from a save with every index, and with the colours its table had.
void TestPictureEntries::shortColourTablesKeepEveryIndex()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(int, used);
    PictureProject source;
    const QImage picture = shortTablePicture(size.width(), size.height(), used);
    // The sprite bank setter returns whether it accepted the picture, so only that branch can be
    // verified.
    if (kind == QLatin1String("sprite bank"))
        QVERIFY(source.bank->setBankImage(picture));
    else if (kind == QLatin1String("image"))
        source.image->setImage(picture);
    else
        source.project->setScratchImage(picture);
    // Confirms the setter kept the 16-entry table instead of growing it, so the save really meets
    // a short table.
    QCOMPARE(PictureProject::picture(source.project, kind).colorCount(), 16);
    const QString path = _dir.filePath(QStringLiteral("short.lumivex"));
    QVERIFY(source.store.saveAs(path));
    // Any reader gets the indexes from the entry: its palette covers them.
    QCOMPARE(indexes(QImage::fromData(readEntry(path, source.entry(kind)), "png")), indexes(picture));

    ProjectStore loaded;
    loaded.create(QStringLiteral("loading..."));
    QVERIFY(loaded.load(path));
    const QImage back = PictureProject::picture(loaded.project(), kind);
    QCOMPARE(back.size(), picture.size());
    QCOMPARE(indexes(back), indexes(picture));
    // Only the first 16 entries are compared, because a loaded table may be longer than the one
    // saved.
    QCOMPARE(back.colorTable().mid(0, 16), picture.colorTable());
}

void TestPictureEntries::shortPaletteEntriesKeepEveryIndex_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("colours");
    QTest::newRow("sprite bank, 16 colours for 256 indexes") << "sprite bank" << QSize(16, 32) << 8 << 16;
    QTest::newRow("image, 16 colours for 256 indexes") << "image" << QSize(256, 192) << 8 << 16;
    QTest::newRow("scratch, 1 colour for 256 indexes") << "scratch" << QSize(256, 192) << 8 << 1;
    QTest::newRow("scratch, 4 colours for 16 indexes") << "scratch" << QSize(256, 192) << 4 << 4;
}

// An entry written elsewhere, whose palette holds fewer colours than its pixels
// use, loads with every index as the file holds it.
void TestPictureEntries::shortPaletteEntriesKeepEveryIndex()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(int, depth);
    QFETCH(int, colours);
    // The pattern's indexes run up to 2^depth - 1, so at depth 4 they reach 15 while the PLTE
    // chunk written below holds only 4 colours.
    const QImage picture = Fixture::pattern(size.width(), size.height(), 3, 1 << depth);
    PictureProject source;
    // Takes the archive entries of a saved source project and swaps in the hand-made picture, so
    // the rest of the archive stays valid.
    Entries entries = projectEntries(source.project, true);
    QVERIFY(entries.contains(source.entry(kind)));
    entries.insert(source.entry(kind), HandMadePng::indexedPng(picture, depth, colours));
    const QString path = _dir.filePath(QStringLiteral("crafted.lumivex"));
    QVERIFY(Fixture::writeArchive(path, entries));

    ProjectStore loaded;
    loaded.create(QStringLiteral("loading..."));
    QSignalSpy errors(&loaded, &ProjectStore::loadError);
    QVERIFY(loaded.load(path));
    QCOMPARE(errors.size(), 0);
    const QImage back = PictureProject::picture(loaded.project(), kind);
    QCOMPARE(back.format(), QImage::Format_Indexed8);
    QCOMPARE(indexes(back), indexes(picture));
    // The loaded table is at least 2^depth long: 256 for 8-bit rows and 16 for 4-bit rows, even
    // when the file gave 1 or 4 colours.
    QVERIFY(back.colorCount() >= 1 << depth);
}

void TestPictureEntries::imageDataMustFitItsSize_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("fit");
    QTest::newRow("exact") << 0 << int(PngDataFit::Exact);
    QTest::newRow("one byte short") << -1 << int(PngDataFit::Short);
    QTest::newRow("one byte long") << 1 << int(PngDataFit::Long);
    // A 16-pixel 8-bit row is 16 index bytes plus 1 filter byte, so -17 removes exactly one row of
    // raw data.
    QTest::newRow("a row short") << -17 << int(PngDataFit::Short);
}

void TestPictureEntries::imageDataMustFitItsSize()
{
    QFETCH(int, change);
    QFETCH(int, fit);
    const QByteArray png = HandMadePng::indexedPng(Fixture::pattern(16, 48, 1), 8, 256, change);
    QCOMPARE(int(pngDataFit(png)), fit);
    const QImage decoded = decodeIndexedPng(png, [](QSize) { return true; });
    // The decoder yields a null image for any fit other than Exact, whether the data is short or
    // long.
    QCOMPARE(decoded.isNull(), fit != int(PngDataFit::Exact));
}

void TestPictureEntries::unreadableScratchIsKeptUntilChanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = encodePng(Fixture::pattern(256, 192, 9));
    QTest::newRow("bad header checksum") << withBadChecksum(good, "IHDR");
    QTest::newRow("bad palette checksum") << withBadChecksum(good, "PLTE");
    QTest::newRow("bad data checksum") << withBadChecksum(good, "IDAT");
    QTest::newRow("flipped bit in the data") << withFlippedBit(good, "IDAT", 40);
    // The picture has 192 rows, so a height of 96 leaves data left over and heights of 193 and
    // 100000 leave it short.
    QTest::newRow("header height 100000 over 192 rows") << withPngSize(good, 256, 100000);
    QTest::newRow("header height 96 over 192 rows") << withPngSize(good, 256, 96);
    QTest::newRow("header height 193 over 192 rows") << withPngSize(good, 256, 193);
    QTest::newRow("depth 16") << withHeaderByte(good, 8, 16);
    QTest::newRow("no image data") << withoutChunk(good, "IDAT");
    QTest::newRow("no palette") << withoutChunk(good, "PLTE");
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("not a PNG") << QByteArray("GIF89a, or so it says");
    // Built from a real encoding, so only the width of 4097 makes it unreadable.
    QTest::newRow("wider than 4096") << encodePng(Fixture::pattern(4097, 2, 1));
}

// A scratch picture that cannot be read keeps the rest of the project: the
// load says so once, the scratch starts blank, and every save writes the bytes
// back as they were, until the scratch picture changes.
void TestPictureEntries::unreadableScratchIsKeptUntilChanged()
{
    QFETCH(QByteArray, bytes);
    PictureProject source;
    Entries entries = projectEntries(source.project, true);
    entries.insert(QStringLiteral("scratch.png"), bytes);
    const QString path = _dir.filePath(QStringLiteral("scratch.lumivex"));
    QVERIFY(Fixture::writeArchive(path, entries));

    ProjectStore store;
    // Records the scratch picture a new project starts with, to compare with what the failed load
    // leaves.
    const QByteArray blank = indexes(store.create(QStringLiteral("loading..."))->scratchImage());
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QSignalSpy warnings(&store, &ProjectStore::loadWarning);
    QVERIFY(store.load(path));
    QCOMPARE(errors.size(), 0);
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("The scratch picture could not be read"));
    // The second warning argument ends with the file's path, after the text "File: ".
    QVERIFY(warnings.at(0).at(1).toString().endsWith(QStringLiteral("File: ") + path));
    Project *project = store.project();
    QCOMPARE(project->spriteBanks().size(), 1);
    QCOMPARE(project->images().size(), 1);
    QCOMPARE(indexes(project->scratchImage()), blank);

    // The scratch editor hands back the same blank picture when it shows it.
    project->setScratchImage(project->scratchImage().copy());
    const QString again = _dir.filePath(QStringLiteral("again.lumivex"));
    QVERIFY(store.saveAs(again));
    QCOMPARE(readEntry(again, QStringLiteral("scratch.png")), bytes);

    const QImage drawn = Fixture::pattern(256, 192, 2);
    project->setScratchImage(drawn);
    // save(false) writes to the path of the last saveAs, so the entry read back below comes from
    // again.
    QVERIFY(store.save(false));
    const QImage saved = QImage::fromData(readEntry(again, QStringLiteral("scratch.png")), "png");
    QCOMPARE(indexes(saved), indexes(drawn));
    ProjectStore reopened;
    reopened.create(QStringLiteral("loading..."));
    // A warning here would mean the drawn picture had not replaced the unreadable bytes.
    QSignalSpy quiet(&reopened, &ProjectStore::loadWarning);
    QVERIFY(reopened.load(again));
    QCOMPARE(quiet.size(), 0);
    QCOMPARE(indexes(reopened.project()->scratchImage()), indexes(drawn));
}

void TestPictureEntries::oneBitPicturesAreWrittenAlike_data()
{
    QTest::addColumn<int>("format");
    // At 13 pixels, the second byte of a row holds pixels 8 to 12 and 3 bits of padding. With the
    // high bit first those are bits 2 to 0 (0x07); with the low bit first they are bits 5 to 7
    // (0xE0).
    QTest::addColumn<int>("padding");   // the bits past the last pixel of a row 13 pixels wide
    QTest::newRow("first pixel in the high bit") << int(QImage::Format_Mono) << 0x07;
    QTest::newRow("first pixel in the low bit") << int(QImage::Format_MonoLSB) << 0xE0;
}

// Two 1-bit scratch pictures of the same pixels, one with bits set past the
// last pixel of each row as memory may leave them, save the same bytes.
void TestPictureEntries::oneBitPicturesAreWrittenAlike()
{
    QFETCH(int, format);
    QFETCH(int, padding);
    QImage clean(13, 5, QImage::Format(format));
    clean.setColorTable({qRgb(0, 0, 0), qRgb(250, 240, 230)});
    clean.fill(0);
    for (int y = 0; y < clean.height(); ++y) {
        for (int x = 0; x < clean.width(); ++x)
            clean.setPixel(x, y, (x * y + x) % 3 == 0 ? 1 : 0);
    }
    QImage dirty = clean.copy();
    for (int y = 0; y < dirty.height(); ++y)
        dirty.scanLine(y)[1] |= uchar(padding);
    // Shows the stray bits lie only past the last pixel, so the two pictures differ in memory and
    // nowhere else.
    for (int y = 0; y < dirty.height(); ++y) {
        for (int x = 0; x < dirty.width(); ++x)
            QCOMPARE(dirty.pixelIndex(x, y), clean.pixelIndex(x, y));
    }

    PictureProject source;
    const QString first = _dir.filePath(QStringLiteral("clean.lumivex"));
    const QString second = _dir.filePath(QStringLiteral("dirty.lumivex"));
    source.project->setScratchImage(clean);
    QVERIFY(source.store.saveAs(first));
    source.project->setScratchImage(dirty);
    QVERIFY(source.store.saveAs(second));
    const QByteArray written = readEntry(second, QStringLiteral("scratch.png"));
    // Equal entries mean the writer ignored the padding bits instead of copying whole scan line
    // bytes.
    QCOMPARE(written, readEntry(first, QStringLiteral("scratch.png")));
    // The picture itself is left as it was.
    QCOMPARE(dirty.constScanLine(0)[1] & padding, padding);
    const QImage back = QImage::fromData(written, "png");
    for (int y = 0; y < clean.height(); ++y) {
        for (int x = 0; x < clean.width(); ++x)
            QCOMPARE(back.pixel(x, y), clean.pixel(x, y));
    }
}

void TestPictureEntries::picturesAreSavedInTheirPalettesColours_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("image") << "image";
    QTest::newRow("scratch") << "scratch";
}

// A picture keeps the colour table of its last drawing; after a palette edit
// its saved entry still carries the palette's colours, for any reader.
void TestPictureEntries::picturesAreSavedInTheirPalettesColours()
{
    QFETCH(QString, kind);
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Castle"));
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    QImage drawn = Fixture::pattern(256, 192, 4);
    // The picture's table starts as the palette's colours. The colour change below makes the two
    // differ.
    drawn.setColorTable(palette->colourTable());
    QString entry = QStringLiteral("scratch.png");
    if (kind == QLatin1String("image")) {
        const QPointer<Image> image =
            project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), palette->id());
        QVERIFY(image->setImage(drawn));
        entry = QStringLiteral("images/%1.png").arg(Fixture::id(image->id()));
    } else {
        project->setScratchPalette(palette);
        project->setScratchImage(drawn);
    }
    palette->setColour(4, QColor(10, 200, 30), false);
    // Guards the test's premise: had the picture's table followed the edit, the check on the saved
    // colours would prove nothing.
    QVERIFY(drawn.colorTable() != palette->colourTable());

    const QString path = _dir.filePath(QStringLiteral("colours.lumivex"));
    QVERIFY(store.saveAs(path));
    const QImage saved = QImage::fromData(readEntry(path, entry), "png");
    QCOMPARE(indexes(saved), indexes(drawn));
    // The saved table matches the palette after the edit, not the table stored in the picture.
    QCOMPARE(saved.colorTable(), palette->colourTable());
    // Reopened, it is the project that was saved.
    ProjectStore reopened;
    reopened.create(QStringLiteral("loading..."));
    QVERIFY(reopened.load(path));
    // Equal content hashes mean the reloaded project matches the one that was saved.
    QCOMPARE(reopened.contentHash(), store.contentHash());
}

LUMIVEX_TEST_MAIN(TestPictureEntries)

} // namespace tst_pictureentries

#include "tst_pictureentries.moc"
