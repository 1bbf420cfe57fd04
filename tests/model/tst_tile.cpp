/*
 * Tests Tile, an 8 by 8 indexed picture with an offset, attributes and a value. The cases cover
 * its packing into 32 bytes of 4-bit pixels, rendering with the offset placed in the high nibble
 * and with flips or a transpose, attribute masks, colour-table edits, cloning, and copying of
 * images that may be the wrong size or format. The helpers read and write raw index bytes through
 * scanLine, so tests can plant values, such as stray high nibbles, that the tile's own setters
 * would not produce.
 */
#include "model/tile.h"
#include "tests/testmain.h"

#include <QtTest>

namespace tst_tile {

namespace {

void setPixel(Tile &tile, int x, int y, int index)
{
    // Writes the raw byte, high nibble included, straight into the tile's own image.
    tile.image()->scanLine(y)[x] = uchar(index);
}

uchar pixel(const QImage &image, int x, int y)
{
    // Reads the raw index byte of an 8-bit image.
    return image.constScanLine(y)[x];
}

} // namespace

class TestTile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newTile()
    {
        QObject owner;
        Tile tile(1, &owner);
        QCOMPARE(tile.parent(), &owner);
        QCOMPARE(tile.offset(), 1);
        QCOMPARE(tile.attributes(), 0);
        QCOMPARE(tile.value(), 0);
        const QImage *image = tile.image();
        QCOMPARE(image->size(), QSize(8, 8));
        QCOMPARE(image->format(), QImage::Format_Indexed8);
        QCOMPARE(image->colorTable(), QList<QRgb>(256, qRgb(0, 0, 0)));
        // 64 pixels at 4 bits each give 32 bytes.
        QCOMPARE(tile.toNxt(), QByteArray(32, '\0'));

        // With offset 3, every pixel of the blank tile draws as 0x30.
        const QImage drawn = tile.render(false, false, false, 3);
        QCOMPARE(drawn.size(), QSize(8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(pixel(drawn, x, y), uchar(0x30));
    }

    void packsNextTileData()
    {
        Tile tile(0);
        // Rows 0-6 hold their column number under a stray high nibble; row 7 is
        // colour 15 throughout, so the row order shows.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                setPixel(tile, x, y, y == 7 ? 0xAF : 0xA0 | x);
        setPixel(tile, 0, 0, 0x25);
        setPixel(tile, 1, 0, 0x1B);

        // Each byte holds two pixels, with the left one in the high nibble, and only low nibbles
        // are kept. Row 0 is 5, B, then 2 to 7, giving 5b 23 45 67.
        const QByteArray data = tile.toNxt();
        QCOMPARE(data.size(), 32);
        QByteArray expected = QByteArray::fromHex("5b234567");
        for (int y = 1; y < 7; ++y)
            expected += QByteArray::fromHex("01234567");
        expected += QByteArray::fromHex("ffffffff");
        QCOMPARE(data.toHex(), expected.toHex());
    }

    void renderReplacesHighNibble_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << 0 << 0x05;
        QTest::newRow("3") << 3 << 0x35;
        QTest::newRow("15") << 15 << 0xF5;
        QTest::newRow("16 wraps to 0") << 16 << 0x05;
        QTest::newRow("19 wraps to 3") << 19 << 0x35;
    }

    void renderReplacesHighNibble()
    {
        QFETCH(int, offset);
        QFETCH(int, expected);
        Tile tile(0);
        tile.setColour(0x35, QColor(10, 20, 30));
        setPixel(tile, 2, 1, 0x25);
        const QImage drawn = tile.render(false, false, false, offset);
        QCOMPARE(pixel(drawn, 2, 1), uchar(expected));
        // Pixel (0, 0) shows the offset alone; for example 19 gives (19 & 15) << 4 = 0x30.
        QCOMPARE(pixel(drawn, 0, 0), uchar((offset & 15) << 4));
        // The rendered image keeps the tile's colour table.
        QCOMPARE(drawn.color(0x35), qRgb(10, 20, 30));
        QCOMPARE(pixel(*tile.image(), 2, 1), uchar(0x25)); // the tile itself is untouched
    }

    void renderOrients()
    {
        Tile tile(0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                setPixel(tile, x, y, (x + 3 * y) & 0x0F);

        // With the first and third flags set, the result is transposed: drawn (y, x) is source (x,
        // y), with the offset in the high nibble.
        const QImage transposed = tile.render(true, false, true, 2);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(pixel(transposed, y, x), uchar(0x20 | ((x + 3 * y) & 0x0F)));

        const QImage upsideDown = tile.render(false, true, false, 0);
        // The second flag alone flips rows: (1, 7) comes from source (1, 0), whose value is 1.
        QCOMPARE(pixel(upsideDown, 1, 7), uchar(1));
        const QImage reversed = tile.render(false, false, true, 0);
        // The third flag alone mirrors columns: (7, 1) is source (0, 1), whose value is 3.
        QCOMPARE(pixel(reversed, 7, 1), uchar(3));
        const QImage clockwise = tile.render(true, false, false, 0);
        QCOMPARE(pixel(clockwise, 6, 1), uchar(4)); // source (1, 1)
    }

    void attributes_data()
    {
        QTest::addColumn<int>("attributes");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("result");
        // A zero mask passes only when no attribute is set.
        QTest::newRow("mask 0, none set") << 0 << 0 << true;
        QTest::newRow("mask 0, one set") << int(Tile::TA_DOOR) << 0 << false;
        QTest::newRow("solid, all edges") << 0x1F << int(Tile::TA_SOLID) << true;
        // Every bit of the mask must be set, so three edges are not enough.
        QTest::newRow("solid, three edges") << 0x07 << int(Tile::TA_SOLID) << false;
        QTest::newRow("single bit") << 0x30 << int(Tile::TA_COLLECTIBLE) << true;
        QTest::newRow("bit missing") << 0x30 << int(Tile::TA_LADDER) << false;
    }

    void attributes()
    {
        QFETCH(int, attributes);
        QFETCH(int, mask);
        QFETCH(bool, result);
        Tile tile(0);
        tile.setAttributes(attributes);
        QCOMPARE(tile.testAttributes(mask), result);
    }

    void setAttributeChangesOnlyItsBits()
    {
        Tile tile(0);
        tile.setAttributes(0x1F);
        // Clearing a multi-bit attribute leaves the other bits alone: 0x1F becomes 0x10.
        tile.setAttribute(Tile::TA_SOLID, false);
        QCOMPARE(tile.attributes(), 0x10);
        tile.setAttribute(Tile::TA_LEFTSOLID | Tile::TA_DOOR, true);
        QCOMPARE(tile.attributes(), 0x92);
        const int all = 0xFF;
        // setAttributeFlags replaces the whole set.
        tile.setAttributeFlags(all);
        QCOMPARE(tile.attributes(), 0xFF);
    }

    void setColourIsOpaque()
    {
        Tile tile(0);
        tile.setColour(7, QColor(1, 2, 3, 0));
        // The alpha is dropped, so the stored colour is opaque.
        QCOMPARE(tile.image()->color(7), qRgb(1, 2, 3));
        // Indices outside 0 to 255 are ignored, and the table keeps its 256 entries.
        tile.setColour(-1, Qt::red);
        tile.setColour(256, Qt::red);
        QCOMPARE(tile.image()->colorCount(), 256);
    }

    void cloneIsIndependent()
    {
        QObject owner;
        Tile tile(5, &owner);
        tile.setAttributes(0x21);
        tile.setValue(77);
        setPixel(tile, 3, 4, 9);

        const std::unique_ptr<Tile> copy = tile.clone();
        // A clone has no parent but copies the offset, attributes, value and pixels.
        QCOMPARE(copy->parent(), nullptr);
        QCOMPARE(copy->offset(), 5);
        QCOMPARE(copy->attributes(), 0x21);
        QCOMPARE(copy->value(), 77);
        QCOMPARE(*copy->image(), *tile.image());

        // Changing the clone leaves the original's pixel at 9.
        setPixel(*copy, 3, 4, 1);
        QCOMPARE(pixel(*tile.image(), 3, 4), uchar(9));
    }

    void setImageKeepsACopy()
    {
        Tile tile(0);
        QImage image(8, 8, QImage::Format_Indexed8);
        image.setColorCount(16);
        image.fill(3);
        tile.setImage(image);
        // The tile keeps its own copy, so later changes to the source do not show.
        image.fill(4);
        QCOMPARE(pixel(*tile.image(), 5, 5), uchar(3));
        QCOMPARE(tile.image()->colorCount(), 16);
    }

    // Images set from elsewhere may be the wrong size or kind: never read past them.
    void oddImagesAreSafe()
    {
        Tile small(0);
        QImage image(3, 2, QImage::Format_Indexed8);
        image.setColorCount(256);
        image.fill(0x17);
        small.setImage(image);
        // Only the 3 by 2 pixels that exist are packed, with low nibble 7, into bytes 0, 1, 4 and
        // 5 (rows 0 and 1). The third pixel of each row shares its byte with a zero.
        QByteArray expected(32, '\0');
        expected[0] = char(0x77);
        expected[1] = char(0x70);
        expected[4] = char(0x77);
        expected[5] = char(0x70);
        QCOMPARE(small.toNxt().toHex(), expected.toHex());
        const QImage drawn = small.render(true, false, false, 2);
        // Transposing swaps the sides, giving 2 by 3.
        QCOMPARE(drawn.size(), QSize(2, 3));
        QCOMPARE(pixel(drawn, 1, 2), uchar(0x27));

        Tile colour(0);
        QImage rgb(8, 8, QImage::Format_RGB32);
        rgb.fill(Qt::white);
        colour.setImage(rgb);
        // A non-indexed image packs as all zeros and still renders 8 by 8.
        QCOMPARE(colour.toNxt(), QByteArray(32, '\0'));
        QCOMPARE(colour.render(false, false, false, 1).size(), QSize(8, 8));
        // setColour is also called on the non-indexed image.
        colour.setColour(1, Qt::red);
    }
};

LUMIVEX_TEST_MAIN(TestTile)

} // namespace tst_tile

#include "tst_tile.moc"
