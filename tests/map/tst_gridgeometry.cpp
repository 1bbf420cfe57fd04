/*
 * Tests GridGeometry, which places a map of cells inside a widget and converts between widget
 * pixels, map cells and map pixels (eight per cell) for a given zoom, base cell size, snap, scroll
 * and viewport. The setters and fitTo set the scale, and updateMapRect then lays the map out in
 * the widget. Every conversion checked here runs only after that layout step. The conversions
 * should agree with each other in both directions.
 */
#include "editors/map/gridgeometry.h"
#include "tests/testmain.h"

#include <QtTest>

namespace tst_gridgeometry {

using MapEditor::GridGeometry;

class TestGridGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips_data();
    void roundTrips();
    void zoomOutOfRangeDropsFittedSize();
    void fitToPicksLargestWholeCell();
    void mapRect_data();
    void mapRect();
    void scrollStopsAtHiddenCells();
    void snapCountsFromFirstVisibleCell();
    void pointsLeftOfMap();
    void zeroGridSizeDoesNotDivideByZero();
};

void TestGridGeometry::roundTrips_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("snap");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<bool>("viewPort");

    // With the default base of 8 the cell size is zoom × 8, so each row runs at 8 to 64 px a cell,
    // against a 7 × 5 viewport when it is on.
    for (int zoom = 1; zoom <= 8; ++zoom) {
        QTest::addRow("zoom %d", zoom) << zoom << 1 << QPoint(0, 0) << false;
        QTest::addRow("zoom %d scrolled", zoom) << zoom << 1 << QPoint(3, 5) << false;
        QTest::addRow("zoom %d snap 2 scrolled", zoom) << zoom << 2 << QPoint(1, 2) << false;
        QTest::addRow("zoom %d snap 4 viewport", zoom) << zoom << 4 << QPoint(2, 0) << true;
    }
}

// Every cell and map pixel that is visible converts to widget pixels and back
// to itself, whatever the zoom, snap, scroll and viewport.
void TestGridGeometry::roundTrips()
{
    QFETCH(int, zoom);
    QFETCH(int, snap);
    QFETCH(QPoint, scroll);
    QFETCH(bool, viewPort);

    const QSize mapSize(200, 150);
    GridGeometry g;
    g.setZoom(zoom);
    g.setSnap(snap);
    g.setViewPort(viewPort, QSize(7, 5));
    g.setScrollX(scroll.x());
    g.setScrollY(scroll.y());
    // 801 × 603 is not a whole number of cells at any of these zooms, so the map rect must be
    // trimmed to whole cells.
    g.updateMapRect(QRect(0, 0, 801, 603), mapSize);
    QCOMPARE(g.cellSize(), zoom * 8);
    QVERIFY(g.mapRect().width() % g.cellSize() == 0);
    QVERIFY(g.mapRect().height() % g.cellSize() == 0);
    if (viewPort)
        QVERIFY(g.visibleCells().width() <= 7 && g.visibleCells().height() <= 5);

    const QRect visible = g.visibleCells();
    QCOMPARE(visible.topLeft(), scroll);
    for (int row = visible.top(); row <= visible.bottom(); row += 3) {
        for (int column = visible.left(); column <= visible.right(); column += 2) {
            const QPoint cell(column, row);
            const QRect widget = g.widgetRectFromCells(QRect(cell, QSize(1, 1)));
            QCOMPARE(widget.size(), QSize(g.cellSize(), g.cellSize()));
            QVERIFY(g.mapRect().contains(widget));
            for (const QPoint corner : {widget.topLeft(), widget.bottomRight(), widget.center()}) {
                QCOMPARE(g.cellAtUnsnapped(corner), cell);
                const QPoint fromVisible = cell - scroll;
                // Snapping counts from the scroll position: with scroll x 1 and snap 2, cell 4 is
                // 3 from the edge, 3 / 2 × 2 = 2, and it snaps to cell 3.
                const QPoint snapped = scroll + QPoint(fromVisible.x() / snap * snap, fromVisible.y() / snap * snap);
                QCOMPARE(g.cellAt(corner), snap < 2 ? cell : snapped);
            }
            QCOMPARE(g.cellRectFromWidget(widget), QRect(cell, QSize(1, 1)));

            // Map pixels: each of the cell's first map pixels maps to a widget
            // point that maps back to it.
            for (int pixel = 0; pixel < 8; ++pixel) {
                // Walks one diagonal of the cell's 8 × 8 map pixels: x grows with pixel while y
                // falls.
                const QPoint mapPixel = cell * 8 + QPoint(pixel, 7 - pixel);
                const QPoint point = g.widgetPointFromMapPixel(mapPixel);
                QCOMPARE(g.mapPixelAt(point), mapPixel);
                const int step = snap * 8;
                // Unlike cells, map pixels snap from map pixel 0 in steps of snap × 8; with snap
                // 2, pixel 23 snaps to 16.
                const QPoint snappedPixel = snap < 2 ? mapPixel
                    : QPoint(mapPixel.x() / step * step, mapPixel.y() / step * step);
                QCOMPARE(g.snappedMapPixelAt(point), snappedPixel);
            }
        }
    }
    QCOMPARE(g.pixelScale(), zoom * 1.0);
}

void TestGridGeometry::zoomOutOfRangeDropsFittedSize()
{
    GridGeometry g;
    g.setZoom(8);
    QCOMPARE(g.cellSize(), 64);
    // Fitting sets zoom 1 with its own cell size.
    g.fitTo(QSize(1000, 500), QSize(40, 32));
    QCOMPARE(g.zoom(), 1);
    // An out-of-range zoom is ignored but still drops the fitted size, so the cell size goes back
    // to 1 × 8.
    g.setZoom(9);
    QCOMPARE(g.zoom(), 1);
    QCOMPARE(g.cellSize(), 8);
    g.setZoom(8);
    g.setZoom(9);
    QCOMPARE(g.zoom(), 8);
    QCOMPARE(g.cellSize(), 64);
    g.setZoom(0);
    QCOMPARE(g.zoom(), 8);
    g.setBaseCellSize(16);
    // 16 × zoom 8 gives 128.
    QCOMPARE(g.cellSize(), 128);
}

void TestGridGeometry::fitToPicksLargestWholeCell()
{
    GridGeometry g;
    g.setBaseCellSize(16);
    // Width allows 1000 / 40 = 25 px a cell, height 500 / 32 = 15.6. The smaller whole value, 15,
    // wins, and the pixel scale is 15 / 8 = 1.875.
    g.fitTo(QSize(1000, 500), QSize(40, 32));
    QCOMPARE(g.zoom(), 1);
    QCOMPARE(g.cellSize(), 15);
    QCOMPARE(g.pixelScale(), 1.875);
    g.updateMapRect(QRect(0, 0, 1000, 500), QSize(40, 32));
    QCOMPARE(g.mapRect().size(), QSize(600, 480));
    // Map pixel (3, 1) scales to 5.625, 1.875 and lands 6, 2 from the map's corner.
    QCOMPARE(g.widgetPointFromMapPixel(QPoint(3, 1)), g.mapRect().topLeft() + QPoint(6, 2));

    // The viewport, not the map, is fitted while it is on.
    g.setViewPort(true, QSize(10, 10));
    g.fitTo(QSize(1000, 500), QSize(40, 32));
    // The 10 × 10 viewport gives min(1000/10, 500/10) = 50.
    QCOMPARE(g.cellSize(), 50);

    // Never below one pixel, and an empty map does not divide by zero.
    g.setViewPort(false, QSize());
    g.fitTo(QSize(10, 10), QSize(40, 32));
    // 10 / 40 = 0 is lifted to 1.
    QCOMPARE(g.cellSize(), 1);
    g.fitTo(QSize(100, 100), QSize(0, 0));
    QCOMPARE(g.cellSize(), 100);
}

void TestGridGeometry::mapRect_data()
{
    QTest::addColumn<QSize>("mapSize");
    QTest::addColumn<bool>("viewPort");
    QTest::addColumn<QRect>("expectedRect");
    QTest::addColumn<QSize>("expectedHidden");

    // Widget 1300 x 1100 at 32 px a cell holds 40 x 34 cells.
    QTest::newRow("small map centred") << QSize(10, 5) << false << QRect(490, 470, 320, 160) << QSize(0, 0);
    QTest::newRow("wide map") << QSize(100, 10) << false << QRect(10, 390, 1280, 320) << QSize(60, 0);
    QTest::newRow("viewport caps") << QSize(100, 100) << true << QRect(330, 230, 640, 640) << QSize(80, 80);
    QTest::newRow("map inside viewport") << QSize(5, 30) << true << QRect(570, 230, 160, 640) << QSize(0, 10);
}

void TestGridGeometry::mapRect()
{
    QFETCH(QSize, mapSize);
    QFETCH(bool, viewPort);
    QFETCH(QRect, expectedRect);
    QFETCH(QSize, expectedHidden);

    GridGeometry g;
    g.setViewPort(viewPort, QSize(20, 20));
    g.updateMapRect(QRect(0, 0, 1300, 1100), mapSize);
    QCOMPARE(g.mapRect(), expectedRect);
    QCOMPARE(g.hiddenCells(mapSize), expectedHidden);
}

void TestGridGeometry::scrollStopsAtHiddenCells()
{
    GridGeometry g;
    const QSize mapSize(100, 36);
    // The widget holds exactly 40 × 34 cells, so 60 columns and 2 rows of the 100 × 36 map are
    // hidden.
    g.updateMapRect(QRect(0, 0, 40 * 32, 34 * 32), mapSize);
    QCOMPARE(g.hiddenCells(mapSize), QSize(60, 2));

    int moves = 0;
    // Each call moves at most one cell on an axis, whatever the step. 60 calls are needed to reach
    // the end.
    while (g.scrollBy(QPoint(5, 0), mapSize))
        ++moves;
    QCOMPARE(moves, 60);
    QCOMPARE(g.scrollPosition(), QPoint(60, 0));

    // x moves first; y only when x cannot.
    QVERIFY(g.scrollBy(QPoint(1, 1), mapSize));
    QCOMPARE(g.scrollPosition(), QPoint(60, 1));
    // x moves from 60 to 59; y stays at 1 because x could move.
    QVERIFY(g.scrollBy(QPoint(-1, 1), mapSize));
    QCOMPARE(g.scrollPosition(), QPoint(59, 1));
    QVERIFY(g.scrollBy(QPoint(0, 1), mapSize));
    QVERIFY(!g.scrollBy(QPoint(0, 1), mapSize));
    QCOMPARE(g.scrollPosition(), QPoint(59, 2));
    QVERIFY(!g.scrollBy(QPoint(0, 0), mapSize));

    // setScrollX does not clamp, and scrollBy then refuses to go further left.
    g.setScrollX(-5);
    QCOMPARE(g.scrollPosition().x(), -5);
    QVERIFY(!g.scrollBy(QPoint(-1, 0), mapSize));
}

void TestGridGeometry::snapCountsFromFirstVisibleCell()
{
    GridGeometry g;
    g.setSnap(4);
    g.setScrollX(2);
    // A 100 × 100 map overflows 640 × 320, so the map rect starts at the widget's origin.
    g.updateMapRect(QRect(0, 0, 640, 320), QSize(100, 100));
    QCOMPARE(g.mapRect().topLeft(), QPoint(0, 0));

    QList<int> columns;
    for (int x = 0; x < 14 * 32; x += 32)
        if (!columns.contains(g.cellAt(QPoint(x, 0)).x()))
            columns << g.cellAt(QPoint(x, 0)).x();
    // Widget columns 0 to 13 are cells 2 to 15, grouped in fours from the scrolled column 2.
    QCOMPARE(columns, QList<int>({2, 6, 10, 14}));

    // snapCell itself counts from cell 0: 7 → 4 and 9 → 8, not from scroll 2.
    QCOMPARE(g.snapCell(QPoint(7, 9)), QPoint(4, 8));
    // Step 32: 63 → 32 and 31 → 0.
    QCOMPARE(g.snapMapPixel(QPoint(63, 31)), QPoint(32, 0));
    QCOMPARE(g.snappedMapPixelAt(QPoint(0, 0)), QPoint(0, 0));   // map pixel 16 snaps to 0
    // Three cells in from scroll 2 is cell 5.
    QCOMPARE(g.cellAtUnsnapped(QPoint(3 * 32, 0)), QPoint(5, 0));
}

void TestGridGeometry::pointsLeftOfMap()
{
    GridGeometry g;
    g.updateMapRect(QRect(0, 0, 1000, 1000), QSize(4, 4));
    const QPoint origin = g.mapRect().topLeft();
    // 4 cells × 32 px = 128, centred in 1000 gives (1000 − 128) / 2 = 436.
    QCOMPARE(origin, QPoint(436, 436));

    // Truncation toward zero: less than one cell outside still reads as the first cell.
    QCOMPARE(g.cellAt(origin - QPoint(10, 10)), QPoint(0, 0));
    // −40 / 32 = −1.25 truncates to −1.
    QCOMPARE(g.cellAtUnsnapped(origin - QPoint(40, 0)), QPoint(-1, 0));
    // The rubber band uses floor, so a rectangle starting outside yields negative cells.
    QCOMPARE(g.cellRectFromWidget(QRect(origin - QPoint(10, 10), QSize(20, 20))), QRect(QPoint(-1, -1), QPoint(0, 0)));
    // At 32 px a cell, 4 widget px make one map pixel: 33 → 8, 4 → 1.
    QCOMPARE(g.mapPixelAt(origin + QPoint(33, 4)), QPoint(8, 1));
}

void TestGridGeometry::zeroGridSizeDoesNotDivideByZero()
{
    GridGeometry g;
    g.setBaseCellSize(0);
    // A zero base size is lifted to one pixel a cell.
    QCOMPARE(g.cellSize(), 1);
    g.updateMapRect(QRect(0, 0, 10, 10), QSize(40, 40));
    QCOMPARE(g.cellAt(QPoint(5, 5)), QPoint(5, 5));
    // One widget pixel is one whole cell, so it spans 8 map pixels.
    QCOMPARE(g.mapPixelAt(QPoint(1, 0)), QPoint(8, 0));
}

LUMIVEX_TEST_MAIN(TestGridGeometry)

} // namespace tst_gridgeometry

#include "tst_gridgeometry.moc"
