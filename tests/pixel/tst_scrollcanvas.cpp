/*
 * Checks that ScrollCanvas keeps its two scroll bars in step with the canvas it wraps. Bars appear
 * only when the zoomed image is larger than the view, and their values count image pixels rather
 * than screen pixels. Changes flow both ways: setting a bar moves the canvas offset, and keyboard
 * scrolling on the canvas moves the bars.
 */
#include "editors/pixel/canvas.h"
#include "editors/pixel/scrollcanvas.h"

#include "model/palette.h"
#include "tests/testmain.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

namespace tst_scrollcanvas {

class TestScrollCanvas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fittingImageHidesBothBars();
    void barsFollowTheView();
    void barsMoveTheView();
    void canvasScrollingMovesTheBars();
};

void TestScrollCanvas::fittingImageHidesBothBars()
{
    ScrollCanvas view(QSize(16, 16));
    // At zoom 4 the 16 by 16 image needs 64 screen pixels each way, well inside the 200 by 200
    // view, so neither bar is needed.
    view.canvas()->setZoomLevel(4);
    view.resize(200, 200);
    view.show();
    QVERIFY(view.verticalBar()->isHidden());
    QVERIFY(view.horizontalBar()->isHidden());
}

void TestScrollCanvas::barsFollowTheView()
{
    ScrollCanvas view(QSize(64, 64));
    view.canvas()->setZoomLevel(8);
    view.resize(200, 200);
    view.show();
    QVERIFY(!view.verticalBar()->isHidden());
    QVERIFY(!view.horizontalBar()->isHidden());
    QVERIFY(view.verticalBar()->maximum() > 0);

    // Wide enough for every column, still too low for the rows.
    view.resize(64 * 8 + 40, 200);
    QVERIFY(view.horizontalBar()->isHidden());
    QVERIFY(!view.verticalBar()->isHidden());
    // The vertical range is counted in image rows: the 64 rows less the rows the canvas shows at
    // zoom 8.
    QCOMPARE(view.verticalBar()->maximum(), 64 - view.canvas()->height() / 8);
}

void TestScrollCanvas::barsMoveTheView()
{
    ScrollCanvas view(QSize(64, 64));
    view.canvas()->setZoomLevel(8);
    view.resize(200, 200);
    view.show();
    view.verticalBar()->setValue(5);
    QCOMPARE(view.canvas()->scrollOffset(), QPoint(0, 5));
    view.horizontalBar()->setValue(3);
    QCOMPARE(view.canvas()->scrollOffset(), QPoint(3, 5));
    // The display's top-left corner maps back to image pixel (3, 5), so the bar values and the
    // drawn region agree.
    QCOMPARE(view.canvas()->pixelAt(view.canvas()->displayRect().topLeft()), QPoint(3, 5));
}

void TestScrollCanvas::canvasScrollingMovesTheBars()
{
    ScrollCanvas view(QSize(64, 64));
    view.canvas()->setZoomLevel(8);
    view.resize(200, 200);
    view.show();
    QKeyEvent right(QEvent::ShortcutOverride, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent down(QEvent::ShortcutOverride, Qt::Key_Down, Qt::NoModifier);
    // Each arrow key scrolls one image pixel, so two Right presses and one Down give (2, 1) on
    // both the bars and the canvas.
    view.canvas()->keyPress(&right);
    view.canvas()->keyPress(&right);
    view.canvas()->keyPress(&down);
    QCOMPARE(view.horizontalBar()->value(), 2);
    QCOMPARE(view.verticalBar()->value(), 1);
    QCOMPARE(view.canvas()->scrollOffset(), QPoint(2, 1));
}

LUMIVEX_TEST_MAIN(TestScrollCanvas)

} // namespace tst_scrollcanvas

#include "tst_scrollcanvas.moc"
