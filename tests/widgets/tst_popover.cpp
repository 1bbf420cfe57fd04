/*
 * Checks how a Popover places and sizes itself beside an anchor point, draws its arrowed outline
 * and is kept inside a screen area, and how the colour-editor pop-over and the colour palette
 * build on it. SizedPopover pins the size hint so positions can be worked out exactly: with 200 x
 * 101, half the height is 50 by integer division. Most tests call place() without showing
 * anything; showAt and the colour pop-over tests show real windows.
 */
#include "widgets/coloureditorpopover.h"
#include "widgets/colourpalette.h"
#include "widgets/popover.h"
#include "tests/testmain.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace tst_popover {

using Lumivex::Ui::DialogPosition;

namespace {

// A pop-over whose size hint is fixed, so placement can be checked exactly.
class SizedPopover final : public Popover
{
public:
    // Keeps the fixed hint that sizeHint returns instead of Popover's own computed size.
    explicit SizedPopover(QSize hint) : _hint(hint) {}
    QSize sizeHint() const override { return _hint; }

private:
    QSize _hint;
};

} // namespace

class TestPopover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void place_data();
    void place();
    void placeUsesPreviousMargins();
    void balloonArrow_data();
    void balloonArrow();
    void boundedPosition_data();
    void boundedPosition();
    void keepOnScreen();
    void showAtShows();
    void colourPopoverConfirms();
    void colourPopoverCancels();
    void paletteOpensTowardsScreenCentre_data();
    void paletteOpensTowardsScreenCentre();
};

// Anchor (500,300), size 200 x 101: TopCentre puts the right edge on the anchor, x = 500 - 200 =
// 300, y = 300 - 50 = 250, with a 10-pixel right margin for the arrow; LeftOf puts the left edge
// there, x = 500, with the margin on the left.
void TestPopover::place_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QMargins>("margins");
    QTest::newRow("TopCentre") << int(Lumivex::Ui::TopCentre) << QPoint(300, 250) << QMargins(0, 0, 10, 0);
    QTest::newRow("LeftOf") << int(Lumivex::Ui::LeftOf) << QPoint(500, 250) << QMargins(10, 0, 0, 0);
    // The others only resize: place and margins stay as they were.
    QTest::newRow("RightOf") << int(Lumivex::Ui::RightOf) << QPoint(7, 9) << QMargins(1, 2, 3, 4);
    QTest::newRow("Above") << int(Lumivex::Ui::Above) << QPoint(7, 9) << QMargins(1, 2, 3, 4);
    QTest::newRow("Below") << int(Lumivex::Ui::Below) << QPoint(7, 9) << QMargins(1, 2, 3, 4);
}

void TestPopover::place()
{
    QFETCH(int, position);
    QFETCH(QPoint, topLeft);
    QFETCH(QMargins, margins);
    // Starts from a known position and margins, so the rows that only resize can show nothing else
    // moved.
    SizedPopover popover(QSize(200, 101));
    popover.move(7, 9);
    popover.setContentsMargins(1, 2, 3, 4);
    popover.place(QPoint(500, 300), DialogPosition(position));
    QCOMPARE(popover.size(), QSize(200, 101));
    QCOMPARE(popover.pos(), topLeft);
    QCOMPARE(popover.contentsMargins(), margins);
    QCOMPARE(int(popover.position()), position);
    QVERIFY(!popover.isVisible());
}

void TestPopover::placeUsesPreviousMargins()
{
    // Real content instead of a fixed hint, so the size follows the layout and its margins.
    Popover popover;
    auto *content = new QWidget;
    content->setFixedSize(100, 40);
    popover.addWidget(content);
    popover.place(QPoint(500, 300), Lumivex::Ui::TopCentre);
    const QSize first = popover.size();
    // The second resize still sees the 10-pixel margin of the first placement.
    popover.place(QPoint(500, 300), Lumivex::Ui::TopCentre);
    // x = 500 - width and y = 300 - height / 2, so the right edge still meets the anchor after the
    // wider resize.
    QCOMPARE(popover.size(), first + QSize(10, 0));
    QCOMPARE(popover.pos(), QPoint(500 - popover.width(), 300 - popover.height() / 2));
}

// Points tested against the outline path: the arrow adds area at half height on its side while the
// corner beside it stays outside; Below has no arrow, so the middle of the right edge is inside
// and the very corner is not.
void TestPopover::balloonArrow_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPointF>("inside");
    QTest::addColumn<QPointF>("outside");
    // 200 x 101: the arrow's tip is at half height, 50.
    QTest::newRow("TopCentre tip right") << int(Lumivex::Ui::TopCentre) << QPointF(197, 50) << QPointF(197, 5);
    QTest::newRow("LeftOf tip left") << int(Lumivex::Ui::LeftOf) << QPointF(2, 50) << QPointF(2, 5);
    QTest::newRow("Below plain") << int(Lumivex::Ui::Below) << QPointF(197, 50) << QPointF(0.5, 0.5);
}

void TestPopover::balloonArrow()
{
    QFETCH(int, position);
    QFETCH(QPointF, inside);
    QFETCH(QPointF, outside);
    SizedPopover popover(QSize(200, 101));
    popover.place(QPoint(500, 300), DialogPosition(position));
    const QPainterPath path = popover.balloonPath();
    QVERIFY(path.contains(inside));
    QVERIFY(!path.contains(outside));
}

// The top-left moves just enough to keep the frame in the area: past right, 1920 - 200 = 1720;
// past bottom, 1080 - 101 = 979; on the second screen, 3200 - 200 = 3000. A frame larger than the
// area goes to the area's top-left.
void TestPopover::boundedPosition_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    QTest::newRow("inside") << QRect(300, 250, 200, 101) << screen << QPoint(300, 250);
    QTest::newRow("past right") << QRect(1800, 250, 200, 101) << screen << QPoint(1720, 250);
    QTest::newRow("past left") << QRect(-50, 250, 200, 101) << screen << QPoint(0, 250);
    QTest::newRow("past bottom") << QRect(300, 1050, 200, 101) << screen << QPoint(300, 979);
    QTest::newRow("above top") << QRect(300, -40, 200, 101) << screen << QPoint(300, 0);
    QTest::newRow("second screen left edge") << QRect(1900, 10, 200, 101) << second << QPoint(1920, 10);
    QTest::newRow("second screen right edge") << QRect(3100, 10, 200, 101) << second << QPoint(3000, 10);
    QTest::newRow("larger than area") << QRect(10, 10, 300, 300) << QRect(0, 0, 200, 200) << QPoint(0, 0);
}

void TestPopover::boundedPosition()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(Popover::boundedPosition(frame, area), expected);
}

void TestPopover::keepOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect area = screen->availableGeometry();
    SizedPopover popover(QSize(200, 101));
    // The anchor is 5 pixels inside the bottom-right corner, so the LeftOf placement spills past
    // it; keepOnScreen must pull it back flush with the right and bottom edges.
    const QPoint anchor(area.right() - 5, area.bottom() - 5);
    popover.place(anchor, Lumivex::Ui::LeftOf);
    popover.keepOnScreen(anchor);
    QVERIFY(area.contains(popover.geometry()));
    QCOMPARE(popover.geometry().right(), area.right());
    QCOMPARE(popover.geometry().bottom(), area.bottom());
}

void TestPopover::showAtShows()
{
    SizedPopover popover(QSize(200, 101));
    // LeftOf at (400,300) with height 101 gives (400,250), and showAt also makes the window
    // visible.
    popover.showAt(QPoint(400, 300), Lumivex::Ui::LeftOf);
    QVERIFY(popover.isVisible());
    QCOMPARE(popover.pos(), QPoint(400, 250));
    QVERIFY(popover.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(popover.testAttribute(Qt::WA_TranslucentBackground));
}

void TestPopover::colourPopoverConfirms()
{
    ColourEditorPopover popover;
    popover.setColour(QColor(146, 37, 255), true);
    popover.showAt(QPoint(400, 300), Lumivex::Ui::TopCentre);
    QList<bool> visibleAtSignal;
    QList<QColor> colours;
    // colourChanged fires while the pop-over is still visible, carrying the edited colour and the
    // priority passed to setColour; the pop-over hides afterwards.
    connect(&popover, &ColourEditorPopover::colourChanged, this, [&](QColor colour, bool priority) {
        visibleAtSignal << popover.isVisible();
        colours << colour;
        QVERIFY(priority);
    });
    popover.findChild<QSlider *>("redSlider")->setValue(0);
    for (QPushButton *button : popover.findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("✓"))
            button->click();
    }
    QCOMPARE(colours, QList<QColor>({QColor(0, 37, 255)}));
    QCOMPARE(visibleAtSignal, QList<bool>({true}));
    QVERIFY(!popover.isVisible());
}

void TestPopover::colourPopoverCancels()
{
    ColourEditorPopover popover;
    popover.setColour(QColor(146, 37, 255), false);
    popover.showAt(QPoint(400, 300), Lumivex::Ui::TopCentre);
    QSignalSpy changed(&popover, &ColourEditorPopover::colourChanged);
    QList<bool> visibleAtSignal;
    // Cancelling emits closed only once the pop-over is hidden, and never colourChanged.
    connect(&popover, &ColourEditorPopover::closed, this, [&] { visibleAtSignal << popover.isVisible(); });
    for (QPushButton *button : popover.findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("⨉"))
            button->click();
    }
    QCOMPARE(visibleAtSignal, QList<bool>({false}));
    QCOMPARE(changed.count(), 0);
}

// The choice rests on the distance from the pointer to the right edge of its own screen: under 400
// pixels gives TopCentre, 400 or more LeftOf. 1920 - 1520 = 400 is LeftOf; on the second screen
// 3200 - 2900 = 300 is TopCentre.
void TestPopover::paletteOpensTowardsScreenCentre_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("position");
    const QRect primary(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    QTest::newRow("near right edge") << QPoint(1700, 500) << primary << int(Lumivex::Ui::TopCentre);
    QTest::newRow("away from edge") << QPoint(1500, 500) << primary << int(Lumivex::Ui::LeftOf);
    QTest::newRow("exactly 400 from edge") << QPoint(1520, 500) << primary << int(Lumivex::Ui::LeftOf);
    QTest::newRow("second screen, left part") << QPoint(2500, 500) << second << int(Lumivex::Ui::LeftOf);
    QTest::newRow("second screen, near right") << QPoint(2900, 500) << second << int(Lumivex::Ui::TopCentre);
}

void TestPopover::paletteOpensTowardsScreenCentre()
{
    QFETCH(QPoint, pointer);
    QFETCH(QRect, screen);
    QFETCH(int, position);
    QCOMPARE(int(ColourPalette::popoverPosition(pointer, screen)), position);
}

LUMIVEX_TEST_MAIN(TestPopover)

} // namespace tst_popover

#include "tst_popover.moc"
