/*
 * Tests the image helpers in model/nximage.h: orientImage and transformImage for turning pictures,
 * reduceColourTable for shrinking colour tables, imageDigest for keying pixels, and NxImage, which
 * loads or takes a picture, snaps it to fixed colour levels, lists its colours and turns it into
 * an indexed image or remaps it onto a Palette. Small hand-built pictures are read back through
 * layout and pixelAt, so each expected result can be checked by eye. Orientation codes are checked
 * against the matching rotate, flip and mirror flags, so the two functions must keep agreeing.
 */
#include "model/nximage.h"
#include "model/palette.h"
#include "tests/testmain.h"

#include <QTemporaryDir>
#include <QtTest>

namespace tst_nximage {

namespace {

// A 3x2 picture whose six pixels are all different:
//   1 2 3
//   4 5 6
QImage asymmetricIndexed()
{
    // All 256 table entries differ, so comparing colour tables shows whether a transform carried
    // the table over unchanged; the pixel values 1 to 6 are what layout prints.
    QImage image(3, 2, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, 255 - i, i / 2));
    image.setColorTable(table);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.scanLine(y)[x] = uchar(y * 3 + x + 1);
    return image;
}

// The same 1 to 6 pattern in 32-bit colour: red is ten times the pixel's number, so layout reads
// the digits back, and alpha is 100 on the top row and 101 on the bottom, so comparing images also
// catches alpha left on the wrong row.
QImage asymmetricColour()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(10 * (y * 3 + x + 1), 7, 200, 100 + y);
    return image;
}

// The picture as text, one digit per pixel, rows separated by commas; colour
// pixels are named by their red channel / 10.
QString layout(const QImage &image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x) {
            // Indexed pixels print their index and any other format is read as 32-bit pixels, so
            // layout only suits Indexed8 and 32-bit images.
            if (image.format() == QImage::Format_Indexed8)
                row += QString::number(image.constScanLine(y)[x]);
            else
                row += QString::number(qRed(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]) / 10);
        }
        rows.append(row);
    }
    return rows.join(QLatin1Char(','));
}

// Pixels are given row by row and the list needs at least width times height entries.
QImage rgb32(int width, int height, const QList<QRgb> &pixels)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = pixels[y * width + x];
    return image;
}

// Reads the pixel as a 32-bit value, so the image must be a 32-bit format.
QRgb pixelAt(const QImage &image, int x, int y)
{
    return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
}

ushort word(int red, int green, int blue)
{
    // Packs 3-bit channels: red in bits 13 to 15, green in 10 to 12, blue's top two bits in 8 and
    // 9 and its low bit in bit 0. For example word(7, 7, 7) is 0xE000 | 0x1C00 | 0x300 | 1 =
    // 0xFF01.
    return ushort((red << 13) | (green << 10) | ((blue >> 1) << 8) | (blue & 1));
}

} // namespace

class TestNxImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The codes decode as bit 0 for flip (upside down), bit 1 for mirror (left-right) and bit 2
    // for a clockwise turn, and the turn comes first: code 5 turns "123,456" into "41,52,63", then
    // flips the rows into "63,52,41".
    void orientations_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("rotate");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<QString>("expected");

        QTest::newRow("0 unchanged") << 0 << false << false << false << "123,456";
        QTest::newRow("1 upside down") << 1 << false << true << false << "456,123";
        QTest::newRow("2 left-right") << 2 << false << false << true << "321,654";
        QTest::newRow("3 half turn") << 3 << false << true << true << "654,321";
        QTest::newRow("4 clockwise") << 4 << true << false << false << "41,52,63";
        QTest::newRow("5 clockwise, upside down") << 5 << true << true << false << "63,52,41";
        QTest::newRow("6 clockwise, left-right") << 6 << true << false << true << "14,25,36";
        QTest::newRow("7 anticlockwise") << 7 << true << true << true << "36,25,14";
    }

    void orientations()
    {
        QFETCH(int, orientation);
        QFETCH(bool, rotate);
        QFETCH(bool, flip);
        QFETCH(bool, mirror);
        QFETCH(QString, expected);

        const QImage indexed = asymmetricIndexed();
        const QImage oriented = orientImage(indexed, orientation);
        QCOMPARE(layout(oriented), expected);
        QCOMPARE(oriented.format(), QImage::Format_Indexed8);
        QCOMPARE(oriented.colorTable(), indexed.colorTable());
        // transformImage with the decoded flags must give exactly the image orientImage gave for
        // the code.
        QCOMPARE(transformImage(indexed, rotate, flip, mirror), oriented);

        const QImage colour = asymmetricColour();
        const QImage orientedColour = transformImage(colour, rotate, flip, mirror);
        QCOMPARE(layout(orientedColour), expected);
        QCOMPARE(orientedColour.format(), QImage::Format_ARGB32);
        // The colour pass runs the other way round, starting from transformImage, so both
        // functions are checked on both formats.
        QCOMPARE(orientImage(colour, orientation), orientedColour);
    }

    void rotateSwapsSize()
    {
        // Sixteen wide and eight tall, so a turn must swap width and height, not just move pixels.
        QImage image(16, 8, QImage::Format_Indexed8);
        image.setColorCount(256);
        image.fill(0);
        image.scanLine(0)[0] = 42;
        const QImage turned = transformImage(image, true, false, false);
        QCOMPARE(turned.size(), QSize(8, 16));
        // A clockwise turn takes the top-left pixel to the top-right of the result, which in an
        // image eight wide is column 7 of row 0.
        QCOMPARE(turned.constScanLine(0)[7], uchar(42));
        QCOMPARE(orientImage(image, 0), image);
    }

    // Formats other than 8 and 32 bits per pixel turn the same way.
    void otherFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("mono") << int(QImage::Format_Mono);
        QTest::newRow("mono lsb") << int(QImage::Format_MonoLSB);
        QTest::newRow("rgb16") << int(QImage::Format_RGB16);
        QTest::newRow("rgb888") << int(QImage::Format_RGB888);
        QTest::newRow("rgba64") << int(QImage::Format_RGBA64);
    }

    // Each format is checked against the ARGB32 reference turned the same way, so 1-bit formats
    // must move single bits within and across bytes correctly.
    void otherFormats()
    {
        QFETCH(int, format);
        // Black and white only, so every format holds the pixels exactly; 11 wide
        // so that 1-bit rows span two bytes.
        QImage reference(11, 3, QImage::Format_ARGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                reinterpret_cast<QRgb *>(reference.scanLine(y))[x] = (x * 3 + y * 5) % 7 < 3 ? 0xFFFFFFFF : 0xFF000000;
        const QImage converted = reference.convertToFormat(QImage::Format(format));
        for (int orientation = 0; orientation < 8; ++orientation) {
            const QImage oriented = orientImage(converted, orientation);
            QCOMPARE(oriented.format(), QImage::Format(format));
            QCOMPARE(oriented.convertToFormat(QImage::Format_ARGB32), orientImage(reference, orientation));
        }
    }

    void nullImagesStayNull()
    {
        // A null input must give a null result rather than an empty image of some size.
        QVERIFY(transformImage(QImage(), true, true, true).isNull());
        QVERIFY(reduceColourTable(QImage()).isNull());
    }

    void digest()
    {
        QImage zeros(8, 8, QImage::Format_Indexed8);
        zeros.setColorTable(QList<QRgb>(256, qRgb(255, 0, 0)));
        zeros.fill(0);
        const QString key = imageDigest(zeros);
        // Fixed value for eight by eight zero pixels, so any change to how the digest is computed
        // breaks this line.
        QCOMPARE(key, QStringLiteral("c8d7d0ef0eedfa82d2ea1aa592845b9a6d4b02b7"));

        QImage otherTable = zeros.copy();
        otherTable.setColorTable(QList<QRgb>(16, qRgb(0, 0, 255)));
        // A different and shorter colour table gives the same key: only the pixel indices count.
        QCOMPARE(imageDigest(otherTable), key);

        QImage changed = zeros.copy();
        changed.scanLine(7)[7] = 1;
        QVERIFY(imageDigest(changed) != key);
        // A half turn moves pixel (7, 7) to (0, 0), so the turned image must key the same as one
        // built with that pixel already at the corner.
        QCOMPARE(imageDigest(orientImage(changed, 3)), imageDigest([&] {
            QImage first = zeros.copy();
            first.scanLine(0)[0] = 1;
            return first;
        }()));
    }

    void reduceKeepsUsedColoursInOrderOfUse()
    {
        QImage image(4, 2, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, i, 255 - i));
        // Index 30 now holds the same colour as 200, so the two indices must merge into one entry.
        table[30] = table[200]; // a duplicate colour under another index
        image.setColorTable(table);
        const uchar pixels[2][4] = {{7, 200, 7, 200}, {30, 7, 200, 200}};
        for (int y = 0; y < 2; ++y)
            std::copy(pixels[y], pixels[y] + 4, image.scanLine(y));

        const QImage reduced = reduceColourTable(image);
        // Entries follow first use in row order, 7 then 200, and index 30 maps to 200's entry
        // instead of adding a third.
        QCOMPARE(reduced.colorTable(), (QList<QRgb>{table[7], table[200]}));
        QCOMPARE(layout(reduced), QStringLiteral("0101,1011"));
        // reduceColourTable must work on a copy, since the source still shows its old indices.
        QCOMPARE(layout(image), QStringLiteral("72007200,307200200")); // source untouched
    }

    void reduceCopesWithIndexPastTable()
    {
        QImage image(2, 1, QImage::Format_Indexed8);
        image.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
        image.scanLine(0)[0] = 1;
        image.scanLine(0)[1] = 250;
        const QImage reduced = reduceColourTable(image);
        // Index 1, used first, becomes 0; index 250 lies past the two-entry table and gets a new
        // entry holding 0.
        QCOMPARE(reduced.colorTable(), (QList<QRgb>{qRgb(4, 5, 6), 0}));
        QCOMPARE(layout(reduced), QStringLiteral("01"));
    }

    void setImageSnapsAndListsColours()
    {
        NxImage nx;
        QImage source(3, 2, QImage::Format_ARGB32);
        source.fill(Qt::transparent);
        auto *top = reinterpret_cast<QRgb *>(source.scanLine(0));
        auto *bottom = reinterpret_cast<QRgb *>(source.scanLine(1));
        top[0] = qRgb(8, 8, 8);
        top[1] = qRgb(9, 9, 9);
        // Fully transparent, yet it is snapped by its colour alone to the same (255, 240, 16) as
        // the opaque bottom[1].
        top[2] = qRgba(248, 247, 24, 0);
        bottom[0] = qRgb(9, 9, 9);
        bottom[1] = qRgb(250, 240, 20);
        bottom[2] = qRgb(0, 0, 0);

        QVERIFY(nx.setImage(source));
        const QImage snapped = nx.image();
        // The result is RGB32 whatever the source format, so alpha is dropped.
        QCOMPARE(snapped.format(), QImage::Format_RGB32);
        QCOMPARE(pixelAt(snapped, 0, 0), qRgb(0, 0, 0));
        QCOMPARE(pixelAt(snapped, 1, 0), qRgb(16, 16, 16));
        QCOMPARE(pixelAt(snapped, 2, 0), qRgb(255, 240, 16));
        QCOMPARE(pixelAt(snapped, 1, 1), qRgb(255, 240, 16));
        // Colours appear once each in order of first appearance by rows: the repeated (9, 9, 9)
        // and black, and the two pixels that snap alike, add nothing.
        QCOMPARE(nx.colours(), (QList<QRgb>{qRgb(0, 0, 0), qRgb(16, 16, 16), qRgb(255, 240, 16)}));
        QVERIFY(!nx.hasTooManyColours());
    }

    // A picture handed over whole is snapped where it lies; one still held
    // elsewhere is copied and left as it was.
    void setImageTakesAPictureItIsGiven()
    {
        QImage source(4, 3, QImage::Format_RGB32);
        source.fill(qRgb(9, 9, 9));
        const uchar *pixels = source.constBits();
        NxImage kept;
        QVERIFY(kept.setImage(source));
        // Given a picture that is still held elsewhere, NxImage works on its own copy and the
        // source keeps (9, 9, 9).
        QVERIFY(kept.image().constBits() != pixels);
        QCOMPARE(pixelAt(source, 0, 0), qRgb(9, 9, 9));
        NxImage taken;
        QVERIFY(taken.setImage(std::move(source)));
        // Given by move, the same pixel buffer is kept and snapped in place, so (9, 9, 9) becomes
        // (16, 16, 16) there.
        QCOMPARE(taken.image().constBits(), pixels);
        QCOMPARE(pixelAt(taken.image(), 3, 2), qRgb(16, 16, 16));
    }

    void toIndexedUsesColourList()
    {
        NxImage nx;
        nx.setImage(rgb32(2, 2, {qRgb(32, 0, 0), qRgb(0, 64, 0), qRgb(0, 0, 96), qRgb(32, 0, 0)}));
        const QImage indexed = nx.toIndexed();
        QCOMPARE(indexed.format(), QImage::Format_Indexed8);
        // Each pixel takes its colour's place in the colour list: red 0, green 1, blue 2, red
        // again 0.
        QCOMPARE(layout(indexed), QStringLiteral("01,20"));
        const QList<QRgb> table = indexed.colorTable();
        QCOMPARE(table.size(), 256);
        QCOMPARE(table.mid(0, 3), (QList<QRgb>{qRgb(32, 0, 0), qRgb(0, 64, 0), qRgb(0, 0, 96)}));
        // The table always has 256 entries, with unused ones set to 0.
        for (int i = 3; i < 256; ++i)
            QCOMPARE(table[i], QRgb(0));
    }

    void toIndexedWithTooManyColours()
    {
        // 256 colours whose blue is 0 (the first 128) or 64 (the rest), then 45
        // more: 43 that lie one blue level above a kept colour, one halfway
        // between two kept colours and one past the kept red range.
        QList<QRgb> pixels;
        for (int i = 0; i < 256; ++i)
            pixels.append(qRgb(snapLevels[i % 16], snapLevels[(i / 16) % 8], i < 128 ? 0 : 64));
        for (int k = 0; k < 43; ++k)
            pixels.append(qRgb(snapLevels[k % 16], snapLevels[k / 16], 16));
        pixels.append(qRgb(snapLevels[5], snapLevels[3], 32));
        pixels.append(qRgb(255, 0, 0));

        NxImage nx;
        nx.setImage(rgb32(301, 1, pixels));
        // None of the 301 colours merge, so the count passes 256 and hasTooManyColours is true.
        QCOMPARE(nx.colourCount(), 301);
        QVERIFY(nx.hasTooManyColours());

        const QImage indexed = nx.toIndexed();
        // Only the first 256 listed colours make it into the table.
        QCOMPARE(indexed.colorTable(), nx.colours().mid(0, 256));
        const uchar *line = indexed.constScanLine(0);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(line[i], uchar(i));
        // Each extra colour has blue 16 against a kept colour with the same red and green and blue
        // 0, one level away, and maps to it.
        for (int k = 0; k < 43; ++k)
            QCOMPARE(line[256 + k], uchar(k));
        QCOMPARE(line[299], uchar(53)); // tied with 181: the lower index wins
        QCOMPARE(line[300], uchar(15)); // (240, 0, 0)
    }

    void toIndexedTieAcrossRedLevels()
    {
        // (32, 0, 0) lies as far from kept colour 1 (16, 0, 0) as from kept
        // colour 0 (48, 0, 0), whose red is on the other side: 0 wins. The
        // other kept colours are far away.
        QList<QRgb> pixels{qRgb(48, 0, 0), qRgb(16, 0, 0)};
        for (int k = 0; k < 254; ++k)
            pixels.append(qRgb(255, snapLevels[k % 17], snapLevels[k / 17]));
        pixels.append(qRgb(32, 0, 0));

        NxImage nx;
        nx.setImage(rgb32(257, 1, pixels));
        QCOMPARE(nx.colourCount(), 257);
        // Kept colour 0 wins the tie with kept colour 1, so ties go to the lower index even across
        // red levels.
        QCOMPARE(nx.toIndexed().constScanLine(0)[256], uchar(0));
    }

    void remapMatchesPalette()
    {
        Palette palette;
        palette.loadRaw(3, word(7, 7, 7)); // white
        palette.loadRaw(9, word(7, 7, 7));
        palette.loadRaw(10, word(2, 2, 2)); // (73, 73, 73)
        palette.loadRaw(20, word(1, 1, 1)); // (37, 37, 37)
        palette.loadRaw(30, word(1, 1, 1));
        // Entries from 40 on are pure red, far from the greys under test.
        for (int i = 40; i < 256; ++i)
            palette.loadRaw(i, word(7, 0, 0));

        NxImage nx;
        // White matches entry 3 exactly; (32, 32, 32) is nearest to 20 and 30, the
        // lower wins; black is entry 0 itself.
        nx.setImage(rgb32(4, 1, {qRgb(255, 255, 255), qRgb(32, 32, 32), qRgb(0, 0, 0), qRgb(32, 32, 32)}));
        const QPointer<Palette> guarded(&palette);
        QImage remapped = nx.remap(guarded);
        QCOMPARE(remapped.format(), QImage::Format_Indexed8);
        // The result uses the palette's own colour table, so indices are palette entries.
        QCOMPARE(remapped.colorTable(), palette.colourTable());
        const uchar *line = remapped.constScanLine(0);
        QCOMPARE(line[0], uchar(3));
        // (32, 32, 32) has no exact match and goes to the nearest entry, at the lower index of the
        // two ties.
        QCOMPARE(line[1], uchar(20));
        QCOMPARE(line[2], uchar(0));
        QCOMPARE(line[3], uchar(20));

        // A transparent entry is no exact match, so the next equal opaque one wins.
        palette.setTransparencyIndex(3);
        remapped = nx.remap(guarded);
        QCOMPARE(remapped.constScanLine(0)[0], uchar(9));
    }

    void remapWithoutPaletteIsNull()
    {
        NxImage nx;
        nx.setImage(rgb32(1, 1, {qRgb(1, 2, 3)}));
        // With no palette there is nothing to map onto, so remap gives a null image.
        QVERIFY(nx.remap(QPointer<Palette>()).isNull());
    }

    void load()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        NxImage missing;
        // Loading a missing file fails and leaves no image.
        QVERIFY(!missing.load(dir.filePath(QStringLiteral("absent.png"))));
        QVERIFY(missing.image().isNull());

        const QString garbagePath = dir.filePath(QStringLiteral("garbage.png"));
        QFile garbage(garbagePath);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // The file begins with the PNG signature but holds no picture, so decoding must fail after
        // the format is recognised.
        garbage.write("\x89PNG\r\n\x1a\n not really a picture");
        garbage.close();
        NxImage broken;
        QVERIFY(!broken.load(garbagePath));
        QVERIFY(broken.image().isNull());
        // A failed load also leaves the colour list empty.
        QVERIFY(broken.colours().isEmpty());

        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(rgb32(2, 1, {qRgb(8, 8, 8), qRgb(250, 9, 100)}).save(path));
        NxImage nx;
        QVERIFY(nx.load(path));
        QCOMPARE(nx.image().size(), QSize(2, 1));
        // A loaded picture is snapped like one passed to setImage: (8, 8, 8) becomes black and
        // (250, 9, 100) becomes (255, 16, 96).
        QCOMPARE(nx.colours(), (QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 16, 96)}));
    }
};

LUMIVEX_TEST_MAIN(TestNxImage)

} // namespace tst_nximage

#include "tst_nximage.moc"
