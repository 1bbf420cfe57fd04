/*
 * Checks the pixel drawing surface, a Layer2Image that holds an 8-bit indexed QImage, against
 * small expected pictures. Helpers turn a layer into the list of points that hold one index, and
 * turn an image into rows of hex digits and back, so each data-driven case can write its expected
 * picture as strings or point lists. Each slot builds its own layer, applies one operation and
 * compares the result. The operations covered are lines, rectangles, ellipses, flood fill,
 * scrolling, turns, remapping, pasting and palettes. The 640x256 cases check that fill and scroll
 * cope with a full-size picture.
 */
#include "editors/pixel/layer2image.h"

#include "model/palette.h"
#include "tests/testmain.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <functional>

namespace tst_drawingsurface {

using Points = QList<QPoint>;

namespace {

// The pixels that hold the index, row by row.
Points pixelsOf(const Layer2Image &layer, int index)
{
    Points points;
    // Rows are the outer loop and columns the inner, so the list comes out ordered by y and then
    // x. That is the order sorted() gives, so callers can compare it directly with a sorted
    // expectation.
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (layer.pixelIndex(QPoint(x, y)) == index)
                points.append(QPoint(x, y));
    return points;
}

// Orders points by row, then by column, to match pixelsOf's scan, so a hand-written list in any
// order compares equal. For example, {(3,3),(0,0)} becomes {(0,0),(3,3)}.
Points sorted(Points points)
{
    std::sort(points.begin(), points.end(), [](QPoint a, QPoint b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    return points;
}

QImage randomImage(QSize size, quint32 seed)
{
    // The picture is built through a Layer2Image, so it has the layer's format and colour table.
    // The fixed seed gives the same indices on every run, and bounded(256) can produce any index
    // from 0 to 255.
    Layer2Image layer(size);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            layer.setPixel(QPoint(x, y), int(random.bounded(256)));
    return layer.image();
}

// Rows of indices, one string a row, one hex digit a pixel.
QImage fromRows(const QStringList &rows)
{
    // The width comes from the first row only, so rows must not be empty and the list must have at
    // least one row. Each character is parsed as one hex digit, so "0a" gives indices 0 and 10,
    // and these pictures can only use indices 0 to 15.
    Layer2Image layer(QSize(int(rows.first().size()), int(rows.size())));
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            layer.setPixel(QPoint(x, y), QString(rows[y][x]).toInt(nullptr, 16));
    return layer.image();
}

// This is the inverse of fromRows for indices below 16. An index of 16 or more prints as two hex
// characters and would make its row longer.
QStringList toRows(const QImage &image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += QString::number(image.pixelIndex(x, y), 16);
        rows << row;
    }
    return rows;
}

} // namespace

class TestDrawingSurface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newImage();
    void inkAndPaperStayInTheColourTable();
    void lines_data();
    void lines();
    void rectangles_data();
    void rectangles();
    void ellipses_data();
    void ellipses();
    void ellipsePastTheEdge();
    void fill_data();
    void fill();
    void fillOfAWholeLargeImage();
    void scrollsWrapAndRoundTrip_data();
    void scrollsWrapAndRoundTrip();
    void turnsFlipsAndMirrors_data();
    void turnsFlipsAndMirrors();
    void remap_data();
    void remap();
    void pasteClips_data();
    void pasteClips();
    void paletteColours();
};

void TestDrawingSurface::newImage()
{
    // A new layer is an indexed image of the given size with every pixel at 0. Its 256-entry table
    // starts black, white, then fully transparent, and it has ink 1 over paper 0. For 5x3, all 15
    // pixels read 0.
    Layer2Image layer(QSize(5, 3));
    QCOMPARE(layer.image().format(), QImage::Format_Indexed8);
    QCOMPARE(layer.rect(), QRect(0, 0, 5, 3));
    QCOMPARE(pixelsOf(layer, 0).size(), 15);
    QCOMPARE(layer.image().colorCount(), 256);
    QCOMPARE(layer.image().color(0), qRgb(0, 0, 0));
    QCOMPARE(layer.image().color(1), qRgb(255, 255, 255));
    QCOMPARE(layer.image().color(2), qRgba(0, 0, 0, 0));
    QCOMPARE(layer.ink(), 1);
    QCOMPARE(layer.paper(), 0);
}

void TestDrawingSurface::inkAndPaperStayInTheColourTable()
{
    Layer2Image layer(QSize(2, 2));
    // The out-of-range values 256 and -1 are expected to be ignored for both ink and paper, so the
    // last valid values, 255 and 7, remain.
    layer.setInk(255);
    layer.setPaper(7);
    layer.setInk(256);
    layer.setInk(-1);
    layer.setPaper(-1);
    layer.setPaper(256);
    QCOMPARE(layer.ink(), 255);
    QCOMPARE(layer.paper(), 7);

    // setPixel without an index paints the ink, setPaperPixel paints the paper, and an explicit
    // index overrides both. The untouched pixel (0,1) stays at 0.
    layer.setPixel(QPoint(0, 0));
    layer.setPaperPixel(QPoint(1, 1));
    layer.setPixel(QPoint(1, 0), 42);
    QCOMPARE(layer.pixelIndex(QPoint(0, 0)), 255);
    QCOMPARE(layer.pixelIndex(QPoint(1, 0)), 42);
    QCOMPARE(layer.pixelIndex(QPoint(0, 1)), 0);
    QCOMPARE(layer.pixelIndex(QPoint(1, 1)), 7);
}

void TestDrawingSurface::lines_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Points>("expected");

    // Expected lists are sorted before comparison, so they may be written in any order. Swapping
    // the end points must give the same pixels, as the backwards and upwards rows check.
    QTest::newRow("diagonal") << QPoint(0, 0) << QPoint(3, 3) << Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    const Points shallow{{1, 2}, {2, 3}, {3, 3}, {4, 4}, {5, 5}};
    QTest::newRow("shallow") << QPoint(1, 2) << QPoint(5, 5) << shallow;
    QTest::newRow("shallow backwards") << QPoint(5, 5) << QPoint(1, 2) << shallow;
    QTest::newRow("steep") << QPoint(0, 0) << QPoint(1, 3) << Points{{0, 0}, {0, 1}, {1, 2}, {1, 3}};
    QTest::newRow("steep upwards") << QPoint(1, 3) << QPoint(0, 0) << Points{{0, 0}, {0, 1}, {1, 2}, {1, 3}};
    QTest::newRow("one pixel") << QPoint(4, 4) << QPoint(4, 4) << Points{{4, 4}};
    // Ends outside the 8x8 layer are clipped, so only in-range pixels are drawn. The bottom-edge
    // line from (6,5) to (6,12) therefore keeps rows 5 to 7, and a line with x always negative
    // draws nothing.
    QTest::newRow("past the left edge") << QPoint(-3, 1) << QPoint(2, 1) << Points{{0, 1}, {1, 1}, {2, 1}};
    QTest::newRow("past the bottom edge") << QPoint(6, 5) << QPoint(6, 12) << Points{{6, 5}, {6, 6}, {6, 7}};
    QTest::newRow("wholly outside") << QPoint(-5, -5) << QPoint(-1, 20) << Points{};
}

void TestDrawingSurface::lines()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(Points, expected);
    Layer2Image layer(QSize(8, 8));
    layer.drawLine(from, to);
    // A new layer's ink is 1 and its other pixels are 0, so index 1 marks exactly the pixels the
    // line drew.
    QCOMPARE(pixelsOf(layer, 1), sorted(expected));
}

void TestDrawingSurface::rectangles_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("expected");

    // QRect(QPoint, QPoint) includes both corners, so (1,1)-(4,3) covers columns 1 to 4 and rows 1
    // to 3 of the 6x5 layer. The outline is rows 1 and 3 plus columns 1 and 4.
    QTest::newRow("outline") << QRect(QPoint(1, 1), QPoint(4, 3)) << false
                             << QStringList{"000000", "011110", "010010", "011110", "000000"};
    QTest::newRow("filled") << QRect(QPoint(1, 1), QPoint(4, 3)) << true
                            << QStringList{"000000", "011110", "011110", "011110", "000000"};
    QTest::newRow("outline 1x1") << QRect(2, 2, 1, 1) << false
                                 << QStringList{"000000", "000000", "001000", "000000", "000000"};
    QTest::newRow("filled 1x1") << QRect(2, 2, 1, 1) << true
                                << QStringList{"000000", "000000", "001000", "000000", "000000"};
    QTest::newRow("outline past the corner") << QRect(QPoint(3, 2), QPoint(9, 9)) << false
                                             << QStringList{"000000", "000000", "000111", "000100", "000100"};
    // The rectangle from (-2,-2) to (1,0) clips to columns 0 and 1 of row 0. An inverted
    // rectangle, whose second corner lies above and left of the first, has a negative size and is
    // expected to draw nothing.
    QTest::newRow("filled past the corner") << QRect(QPoint(-2, -2), QPoint(1, 0)) << true
                                            << QStringList{"110000", "000000", "000000", "000000", "000000"};
    QTest::newRow("filled inverted") << QRect(QPoint(4, 3), QPoint(1, 1)) << true
                                     << QStringList{"000000", "000000", "000000", "000000", "000000"};
}

void TestDrawingSurface::rectangles()
{
    QFETCH(QRect, rect);
    QFETCH(bool, filled);
    QFETCH(QStringList, expected);
    Layer2Image layer(QSize(6, 5));
    // fillRect takes an explicit index, while drawRect uses the layer's ink, which is 1 on a new
    // layer. That is why both branches produce 1s.
    if (filled)
        layer.fillRect(rect, 1);
    else
        layer.drawRect(rect);
    QCOMPARE(toRows(layer.image()), expected);
}

void TestDrawingSurface::ellipses_data()
{
    QTest::addColumn<QRect>("box");
    QTest::newRow("8x4") << QRect(0, 0, 8, 4);
    QTest::newRow("4x8") << QRect(0, 0, 4, 8);
    QTest::newRow("circle 9") << QRect(1, 1, 9, 9);
    // The boxes cover wide, tall, square and very flat shapes. The 12x2 box has no interior, which
    // the closure check below allows for.
    QTest::newRow("flat 12x2") << QRect(0, 3, 12, 2);
    QTest::newRow("wide 15x6") << QRect(0, 2, 15, 6);
}

void TestDrawingSurface::ellipses()
{
    QFETCH(QRect, box);
    Layer2Image layer(QSize(16, 12));
    layer.drawEllipse(box);
    const Points ink = pixelsOf(layer, 1);
    QVERIFY(!ink.isEmpty());

    // Inside its box, touching all four sides, symmetric both ways.
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (const QPoint p : ink) {
        QVERIFY2(box.contains(p), qPrintable(QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y())));
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
        // Mirroring about the box maps x to left + right - x. In box (0,0,8,4), for example, x = 1
        // maps to 0 + 7 - 1 = 6, and y maps to top + bottom - y in the same way.
        QCOMPARE(layer.pixelIndex(QPoint(box.left() + box.right() - p.x(), p.y())), 1);
        QCOMPARE(layer.pixelIndex(QPoint(p.x(), box.top() + box.bottom() - p.y())), 1);
    }
    // The bounding box of all the ink must equal the box exactly, which proves the curve touches
    // each of its four sides.
    QCOMPARE(QRect(QPoint(left, top), QPoint(right, bottom)), box);

    // Closed: a four-neighbour fill from outside never reaches the centre.
    layer.floodFill(QPoint(15, 11), 2);
    // The fill starts at (15,11), which lies outside every box here. For boxes taller than 2 the
    // centre is inside the curve and must stay 0. In the 12x2 box the centre (5,3) lies on the
    // outline's own row and reads 1.
    QCOMPARE(layer.pixelIndex(box.center()), box.height() > 2 ? 0 : 1);
}

void TestDrawingSurface::ellipsePastTheEdge()
{
    Layer2Image layer(QSize(8, 8));
    // This 16x16 box is centred on (0,0), so only one quarter of its curve falls inside the 8x8
    // layer, and (0,0) itself must stay unpainted.
    layer.drawEllipse(QRect(QPoint(-8, -8), QPoint(7, 7)));
    QVERIFY(!pixelsOf(layer, 1).isEmpty());
    QCOMPARE(layer.pixelIndex(QPoint(0, 0)), 0);

    Layer2Image single(QSize(3, 3));
    // A 1x1 box must draw exactly its one pixel.
    single.drawEllipse(QRect(1, 1, 1, 1));
    QCOMPARE(pixelsOf(single, 1), Points({{1, 1}}));
}

void TestDrawingSurface::fill_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("after");

    // The fill spreads to four neighbours only. The diagonal of 1s blocks it even though its cells
    // touch only at corners, so the 0s below and right of the diagonal stay 0.
    QTest::newRow("not through a diagonal gap")
        << QStringList{"0001", "0010", "0100", "1000"} << QPoint(0, 0) << 2
        << QStringList{"2221", "2210", "2100", "1000"};
    QTest::newRow("around a wall") << QStringList{"0000", "0110", "0010", "0000"} << QPoint(3, 3) << 5
                                   << QStringList{"5555", "5115", "5515", "5555"};
    // The pockets between the 3s open only downward, so the fill must run along the bottom row and
    // turn back up into each pocket.
    QTest::newRow("into a pocket over spans")
        << QStringList{"03030", "03030", "00000", "33333"} << QPoint(0, 0) << 4
        << QStringList{"43434", "43434", "44444", "33333"};
    // Filling with the index already at the start leaves the picture unchanged. So do start points
    // to the left of the picture or below its last row.
    QTest::newRow("same index") << QStringList{"0110", "0110"} << QPoint(1, 0) << 1
                                << QStringList{"0110", "0110"};
    QTest::newRow("outside") << QStringList{"0110", "0110"} << QPoint(-1, 0) << 7
                             << QStringList{"0110", "0110"};
    QTest::newRow("below") << QStringList{"0110", "0110"} << QPoint(0, 2) << 7
                           << QStringList{"0110", "0110"};
}

void TestDrawingSurface::fill()
{
    QFETCH(QStringList, before);
    QFETCH(QPoint, start);
    QFETCH(int, index);
    QFETCH(QStringList, after);
    Layer2Image layer(QSize(1, 1));
    // setImage takes the size of the given picture, so the 1x1 size passed to the constructor does
    // not matter here.
    layer.setImage(fromRows(before));
    layer.floodFill(start, index);
    QCOMPARE(toRows(layer.image()), after);
}

void TestDrawingSurface::fillOfAWholeLargeImage()
{
    // A snake of one-pixel corridors: the worst case for a recursive fill.
    Layer2Image layer(QSize(640, 256));
    // The odd rows hold walls that leave column 639 open when y % 4 == 1 and column 0 open
    // otherwise. This joins the even rows into one corridor that snakes down the whole picture.
    for (int y = 1; y < 256; y += 2)
        layer.drawLine(y % 4 == 1 ? 0 : 1, y, y % 4 == 1 ? 638 : 639, y);
    layer.floodFill(QPoint(0, 0), 9);
    // Every 0 pixel lies on the corridor, so no 0 may be left after the fill.
    QCOMPARE(pixelsOf(layer, 0).size(), 0);
    // Once the whole picture holds one index it is a single region, so a fill from the opposite
    // corner must change all 640 * 256 pixels.
    layer.fillRect(layer.rect(), 3);
    layer.floodFill(QPoint(639, 255), 4);
    QCOMPARE(pixelsOf(layer, 4).size(), 640 * 256);
}

void TestDrawingSurface::scrollsWrapAndRoundTrip_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("4x3") << QSize(4, 3);
    QTest::newRow("1x5") << QSize(1, 5);
    QTest::newRow("7x1") << QSize(7, 1);
    QTest::newRow("640x256") << QSize(640, 256);
}

void TestDrawingSurface::scrollsWrapAndRoundTrip()
{
    QFETCH(QSize, size);
    // Seed 11 gives the same random picture on every run, so a failing case can be repeated.
    const QImage original = randomImage(size, 11);
    Layer2Image layer(size);
    layer.setImage(original);

    // Each pair is a scroll followed by its opposite. After each pair the picture must match the
    // original, including the pixels that wrapped round an edge.
    const QList<std::pair<void (Layer2Image::*)(), void (Layer2Image::*)()>> pairs = {
        {&Layer2Image::scrollLeft, &Layer2Image::scrollRight},
        {&Layer2Image::scrollRight, &Layer2Image::scrollLeft},
        {&Layer2Image::scrollUp, &Layer2Image::scrollDown},
        {&Layer2Image::scrollDown, &Layer2Image::scrollUp},
    };
    for (const auto &[there, back] : pairs) {
        (layer.*there)();
        (layer.*back)();
        QCOMPARE(layer.image(), original);
    }

    // One step moves the picture by one pixel, as the wrapped-row checks below show. So a number
    // of steps equal to the width, or to the height, must bring every column or row back to where
    // it started.
    for (int k = 0; k < size.width(); ++k)
        layer.scrollLeft();
    QCOMPARE(layer.image(), original);
    for (int k = 0; k < size.height(); ++k)
        layer.scrollDown();
    QCOMPARE(layer.image(), original);

    // The wrapped row and column keep every index.
    layer.scrollUp();
    // After one scrollUp, the original top row must now be the bottom row.
    for (int x = 0; x < size.width(); ++x)
        QCOMPARE(layer.pixelIndex(QPoint(x, size.height() - 1)), original.pixelIndex(x, 0));
    // scrollDown undoes the scrollUp first, so the column check sees only the scrollRight, which
    // must move the last column into column 0.
    layer.scrollDown();
    layer.scrollRight();
    for (int y = 0; y < size.height(); ++y)
        QCOMPARE(layer.pixelIndex(QPoint(0, y)), original.pixelIndex(size.width() - 1, y));
}

void TestDrawingSurface::turnsFlipsAndMirrors_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<bool>("flip");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<QStringList>("expected");

    // Angles are clockwise degrees: 90 moves the left column "147" onto the top row, read as
    // "741". Flip reverses the rows and mirror reverses the columns. "turn then flip" shows the
    // turn is applied before the flip: "741/852/963" flipped becomes "963/852/741".
    const QStringList source{"123", "456", "789"};
    QTest::newRow("nothing") << 0 << false << false << source;
    QTest::newRow("clockwise") << 90 << false << false << QStringList{"741", "852", "963"};
    QTest::newRow("half") << 180 << false << false << QStringList{"987", "654", "321"};
    QTest::newRow("counter-clockwise") << 270 << false << false << QStringList{"369", "258", "147"};
    QTest::newRow("flip is upside down") << 0 << true << false << QStringList{"789", "456", "123"};
    QTest::newRow("mirror is left to right") << 0 << false << true << QStringList{"321", "654", "987"};
    QTest::newRow("turn then flip") << 90 << true << false << QStringList{"963", "852", "741"};
}

void TestDrawingSurface::turnsFlipsAndMirrors()
{
    QFETCH(int, angle);
    QFETCH(bool, flip);
    QFETCH(bool, mirror);
    QFETCH(QStringList, expected);
    Layer2Image layer(QSize(1, 1));
    layer.setImage(fromRows({"123", "456", "789"}));
    layer.transform(angle, flip, mirror);
    QCOMPARE(toRows(layer.image()), expected);
    // A turn must keep the picture in the indexed format.
    QCOMPARE(layer.image().format(), QImage::Format_Indexed8);

    // For the 270 case, three rotate90 calls must give exactly what transform(270) gives. QImage
    // equality also compares the format and the colour table.
    if (angle == 270 && !flip && !mirror) {
        Layer2Image thrice(QSize(1, 1));
        thrice.setImage(fromRows({"123", "456", "789"}));
        thrice.rotate90();
        thrice.rotate90();
        thrice.rotate90();
        QCOMPARE(thrice.image(), layer.image());
    }
}

void TestDrawingSurface::remap_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("ink");
    QTest::addColumn<int>("paper");
    // The rows expect remap to keep the low hex digit and replace the high one with offset minus
    // 1. For example, offset 3 turns 0x05 into 0x25, and offset 16 turns 0x4a into 0xfa. Ink 1 and
    // paper 0 move the same way.
    QTest::newRow("offset 1 keeps bank 0") << 1 << 0x0c << 0x0c << 0x01 << 0x00;
    QTest::newRow("offset 1 pulls 0x35 down") << 1 << 0x35 << 0x05 << 0x01 << 0x00;
    QTest::newRow("offset 3") << 3 << 0x05 << 0x25 << 0x21 << 0x20;
    QTest::newRow("offset 16") << 16 << 0x4a << 0xfa << 0xf1 << 0xf0;
}

void TestDrawingSurface::remap()
{
    QFETCH(int, offset);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, ink);
    QFETCH(int, paper);
    Layer2Image layer(QSize(3, 2));
    // Filling the whole 3x2 layer gives all six pixels the before index, so all six must read the
    // after index.
    layer.fillRect(layer.rect(), before);
    layer.remap(offset);
    QCOMPARE(pixelsOf(layer, after).size(), 6);
    QCOMPARE(layer.ink(), ink);
    QCOMPARE(layer.paper(), paper);
}

void TestDrawingSurface::pasteClips_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QStringList>("expected");
    // The source's index 0 is copied like any other index and overwrites the 5s. Parts of the
    // source that fall past the edges are dropped, so at (3,0) only column 3 receives 0 and 3.
    QTest::newRow("inside") << QPoint(1, 1) << QStringList{"5555", "5025", "5305", "5555"};
    QTest::newRow("over the right edge") << QPoint(3, 0) << QStringList{"5550", "5553", "5555", "5555"};
    QTest::newRow("over the top left") << QPoint(-1, -1) << QStringList{"0555", "5555", "5555", "5555"};
    QTest::newRow("wholly outside") << QPoint(4, 4) << QStringList{"5555", "5555", "5555", "5555"};
    // Coordinates near the limits of int must still leave the layer untouched.
    QTest::newRow("far outside") << QPoint(-2000000000, 2000000000)
                                 << QStringList{"5555", "5555", "5555", "5555"};
}

void TestDrawingSurface::pasteClips()
{
    QFETCH(QPoint, at);
    QFETCH(QStringList, expected);
    Layer2Image layer(QSize(4, 4));
    layer.fillRect(layer.rect(), 5);
    const QImage source = fromRows({"02", "30"});
    layer.paste(QRect(at, source.size()), source);
    QCOMPARE(toRows(layer.image()), expected);
}

void TestDrawingSurface::paletteColours()
{
    // The layer takes the palette's colour table as it stands. Entry 3 is expected to stay fully
    // opaque even though the palette names it as its transparency index.
    Palette palette;
    palette.setDefaultColours();
    palette.setTransparencyIndex(3);
    Layer2Image layer(QSize(2, 2));
    layer.setPalette(&palette);
    QCOMPARE(layer.image().colorTable(), palette.colourTable());
    QCOMPARE(qAlpha(layer.image().color(3)), 255);
}

LUMIVEX_TEST_MAIN(TestDrawingSurface)

} // namespace tst_drawingsurface

#include "tst_drawingsurface.moc"
