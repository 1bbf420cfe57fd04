/*
 * Tests what each canvas tool does with the mouse on a 16x16 image of index 3, split by a wall of
 * index 7 down column 8. The tests check the pixels each tool writes, the single edited signal
 * with its text, undo data and merge kind, and what the widget paints while a shape is dragged.
 * Expected results come from applying the same drawing calls to a Layer2Image reference and
 * comparing index dumps. Other tests cover the picker, the Select band and its context menu, and
 * fills with two buttons held.
 */
#include "editors/pixel/canvas.h"

#include "model/palette.h"

#include "pixelindices.h"
#include "tests/metatypes.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tst_canvastools {

using namespace Lumivex::Ui;

namespace {

// Widget pixels per image cell in the fixture, so cell (x, y) covers widget points x * 8 to x * 8
// + 7 across.
constexpr int Zoom = 8;
// Ink 5 and paper 9 differ from the background 3 and the wall 7, so each cell shows which of them
// wrote it.
constexpr int Ink = 5;
constexpr int Paper = 9;
constexpr int Background = 3;

// A 16x16 image of index 3 with a wall of index 7 down column 8.
QImage startImage()
{
    Layer2Image layer(QSize(16, 16));
    layer.fillRect(layer.rect(), Background);
    // The wall splits the image into a left area of columns 0..7 and a right area of columns
    // 9..15, and bounds every fill.
    layer.fillRect(QRect(8, 0, 1, 16), 7);
    return layer.image();
}

QPoint at(QPoint pixel)
{
    // Returns the centre of a cell's square; cell (2, 2) maps to (20, 20).
    return pixel * Zoom + QPoint(Zoom / 2, Zoom / 2);
}

struct CanvasToolsFixture
{
    CanvasToolsFixture()
        : canvas(QSize(16, 16))
    {
        palette.setDefaultColours();
        canvas.setPalette(&palette);
        canvas.setImage(startImage());
        canvas.setZoomLevel(Zoom);
        canvas.resize(16 * Zoom, 16 * Zoom);
        canvas.show();
        canvas.setInk(Ink);
        canvas.setPaper(Paper);
    }

    // Sends only one move between press and release, so a long drag arrives as a single jump that
    // the canvas has to join.
    void drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(&canvas, button, Qt::NoModifier, at(from));
        QTest::mouseMove(&canvas, at(to));
        QTest::mouseRelease(&canvas, button, Qt::NoModifier, at(to));
    }

    // Reads the colour painted at a cell's centre from a fresh grab, which shows previews that the
    // image itself does not hold.
    QColor shown(QPoint pixel)
    {
        return QColor(canvas.grab().toImage().pixel(at(pixel)));
    }

    Palette palette;
    Canvas canvas;
};

using Expected = std::function<void(Layer2Image &)>;

} // namespace

class TestCanvasTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void shapePreviewWhileDragging();
    void previewOnAScrolledPart_data();
    void previewOnAScrolledPart();
    void hoverShowsNoShape();
    void fillWithBothButtons();
    void pick_data();
    void pick();
    void pickOutsideTheImage();
    void rightReleaseWithSelectOpensTheMenuAndKeepsTheSelection();
    void shownBandIsWhatCopyAndCutTake_data();
    void shownBandIsWhatCopyAndCutTake();
    void drawJoinsEachEventToTheLast();
};

// Each row gives a tool, a button, the press and release cells, the edit text, and a function that
// applies the expected result to a reference holding startImage and ink 5.
void TestCanvasTools::outcomes_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Expected>("expected");

    QTest::newRow("draw left") << int(Lumivex::Ui::Draw) << Qt::LeftButton << QPoint(2, 2) << QPoint(3, 2) << "Draw"
                               << Expected([](Layer2Image &l) { l.setPixel({2, 2}, Ink); l.setPixel({3, 2}, Ink); });
    QTest::newRow("draw right") << int(Lumivex::Ui::Draw) << Qt::RightButton << QPoint(2, 2) << QPoint(2, 3) << "Draw"
                                << Expected([](Layer2Image &l) { l.setPixel({2, 2}, Paper); l.setPixel({2, 3}, Paper); });
    // One move from (1, 1) to (12, 5) must still give a joined line, not two dots.
    QTest::newRow("draw fast drag") << int(Lumivex::Ui::Draw) << Qt::LeftButton << QPoint(1, 1) << QPoint(12, 5) << "Draw"
                                    << Expected([](Layer2Image &l) { l.drawLine(QPoint(1, 1), QPoint(12, 5)); });
    QTest::newRow("line left") << int(Line) << Qt::LeftButton << QPoint(2, 2) << QPoint(6, 4) << "Line"
                               << Expected([](Layer2Image &l) { l.drawLine(QPoint(2, 2), QPoint(6, 4)); });
    // The right button draws the line tool in ink too, and the line comes out the same whichever
    // end is pressed first.
    QTest::newRow("line right is ink") << int(Line) << Qt::RightButton << QPoint(6, 4) << QPoint(2, 2) << "Line"
                                       << Expected([](Layer2Image &l) { l.drawLine(QPoint(2, 2), QPoint(6, 4)); });
    QTest::newRow("line click") << int(Line) << Qt::LeftButton << QPoint(4, 4) << QPoint(4, 4) << "Line"
                                << Expected([](Layer2Image &l) { l.setPixel({4, 4}, Ink); });
    // Corners given bottom-right first still give the rectangle from (1, 1) to (6, 5).
    QTest::newRow("rectangle") << int(Rectangle) << Qt::LeftButton << QPoint(6, 5) << QPoint(1, 1) << "Rectangle"
                               << Expected([](Layer2Image &l) { l.drawRect(QRect(QPoint(1, 1), QPoint(6, 5))); });
    QTest::newRow("filled rectangle right") << int(RectangleFill) << Qt::RightButton << QPoint(1, 1) << QPoint(6, 5)
                                            << "Filled Rectangle"
                                            << Expected([](Layer2Image &l) { l.fillRect(QRect(QPoint(1, 1), QPoint(6, 5)), Ink); });
    // Corners at 17 lie past the 16-cell image, so only the part inside is drawn, as in the
    // reference.
    QTest::newRow("rectangle past the edge") << int(Rectangle) << Qt::LeftButton << QPoint(12, 12) << QPoint(17, 17)
                                             << "Rectangle"
                                             << Expected([](Layer2Image &l) { l.drawRect(QRect(QPoint(12, 12), QPoint(17, 17))); });
    QTest::newRow("circle") << int(Circle) << Qt::LeftButton << QPoint(0, 0) << QPoint(7, 3) << "Circle"
                            << Expected([](Layer2Image &l) { l.drawEllipse(QRect(QPoint(0, 0), QPoint(7, 3))); });
    // A left fill at (2, 2) turns the left area, columns 0..7, to ink; the wall stops it.
    QTest::newRow("fill left") << int(Fill) << Qt::LeftButton << QPoint(2, 2) << QPoint(2, 2) << "Fill"
                               << Expected([](Layer2Image &l) { l.fillRect(QRect(0, 0, 8, 16), Ink); });
    // A right fill at (12, 2) turns columns 9..15, a width of 7, to paper.
    QTest::newRow("fill right") << int(Fill) << Qt::RightButton << QPoint(12, 2) << QPoint(12, 2) << "Fill"
                                << Expected([](Layer2Image &l) { l.fillRect(QRect(9, 0, 7, 16), Paper); });
    // The fill runs where the button is released: released on the wall at (8, 2), only column 8
    // changes.
    QTest::newRow("fill where released") << int(Fill) << Qt::LeftButton << QPoint(2, 2) << QPoint(8, 2) << "Fill"
                                         << Expected([](Layer2Image &l) { l.fillRect(QRect(8, 0, 1, 16), Ink); });
}

void TestCanvasTools::outcomes()
{
    QFETCH(int, tool);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, text);
    QFETCH(Expected, expected);

    CanvasToolsFixture fixture;
    fixture.canvas.setMode(ToolButton(tool));
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    QSignalSpy changed(&fixture.canvas, &Canvas::imageChanged);
    fixture.drag(button, from, to);

    Layer2Image reference(QSize(16, 16));
    reference.setImage(startImage());
    // Drawing calls given no colour then use ink 5 on the reference.
    reference.setInk(Ink);
    expected(reference);
    QCOMPARE(indices(fixture.canvas.image()), indices(reference.image()));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().at(0).toString(), text);
    // pictureBefore uses the edit's second argument to rebuild the picture before the edit, which
    // must equal startImage.
    QCOMPARE(indices(pictureBefore(fixture.canvas.image(), edited.first().at(1))), indices(startImage()));
    QCOMPARE(edited.first().at(2).value<PixelEditCommand::Kind>(), PixelEditCommand::NoMerge);
    // imageChanged may fire more than once during a gesture, so only at least one emission is
    // required.
    QVERIFY(changed.count() >= 1);

    // The gesture is over: hovering afterwards changes nothing.
    QTest::mouseMove(&fixture.canvas, at(QPoint(10, 10)));
    QTest::mouseMove(&fixture.canvas, at(QPoint(11, 12)));
    QCOMPARE(indices(fixture.canvas.image()), indices(reference.image()));
    QCOMPARE(edited.count(), 1);
}

void TestCanvasTools::shapePreviewWhileDragging()
{
    CanvasToolsFixture fixture;
    fixture.canvas.setMode(Line);
    QTest::mousePress(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, at(QPoint(2, 2)));
    QTest::mouseMove(&fixture.canvas, at(QPoint(6, 4)));
    // Shown in the paint copy only.
    QCOMPARE(fixture.shown(QPoint(4, 3)), fixture.palette.colour(Ink));
    QCOMPARE(fixture.canvas.image().pixelIndex(4, 3), Background);
    QTest::mouseRelease(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, at(QPoint(6, 4)));
    QCOMPARE(fixture.canvas.image().pixelIndex(4, 3), Ink);
    // After the release no press is pending, which pressPixel reports as (-1, -1).
    QCOMPARE(fixture.canvas.pressPixel(), QPoint(-1, -1));
}

void TestCanvasTools::previewOnAScrolledPart_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Expected>("expected");

    // The view shows columns 40 to 64 and rows 30 to 54; most shapes run past it.
    QTest::newRow("line off the view and the image")
        << int(Line) << QPoint(45, 35) << QPoint(120, 70)
        << Expected([](Layer2Image &l) { l.drawLine(QPoint(45, 35), QPoint(120, 70)); });
    QTest::newRow("rectangle past the right and bottom")
        << int(Rectangle) << QPoint(42, 33) << QPoint(70, 60)
        << Expected([](Layer2Image &l) { l.drawRect(QRect(QPoint(42, 33), QPoint(70, 60))); });
    QTest::newRow("filled rectangle past the top and left")
        << int(RectangleFill) << QPoint(50, 40) << QPoint(30, 20)
        << Expected([](Layer2Image &l) { l.fillRect(QRect(QPoint(30, 20), QPoint(50, 40)), Ink); });
    QTest::newRow("circle across the edges")
        << int(Circle) << QPoint(44, 36) << QPoint(75, 71)
        << Expected([](Layer2Image &l) { l.drawEllipse(QRect(QPoint(44, 36), QPoint(75, 71))); });
    // The ellipse's box, from (3, 4) to (41, 31), overlaps the view only in cells 40..41 across
    // and 30..31 down.
    QTest::newRow("circle around the view")
        << int(Circle) << QPoint(41, 31) << QPoint(3, 4)
        << Expected([](Layer2Image &l) { l.drawEllipse(QRect(QPoint(3, 4), QPoint(41, 31))); });
}

// A scrolled view of a larger image shows, while a shape is dragged, exactly
// what drawing the shape on the whole image would show there.
void TestCanvasTools::previewOnAScrolledPart()
{
    QFETCH(int, tool);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(Expected, expected);

    // A 96x80 image at zoom 4 in a 100x100 widget shows 25x25 cells.
    constexpr int zoom = 4;
    const QPoint scroll(40, 30);
    Layer2Image whole(QSize(96, 80));
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            whole.setPixel(QPoint(x, y), 16 + (x * 7 + y * 3) % 64);
    const QImage start = whole.image();

    Palette palette;
    palette.setDefaultColours();
    Canvas canvas(whole.rect().size());
    canvas.setPalette(&palette);
    canvas.setImage(start);
    canvas.setZoomLevel(zoom);
    canvas.resize(25 * zoom, 25 * zoom);
    canvas.show();
    canvas.setInk(Ink);
    // These slots are named after the scroll bars that drive them.
    canvas.setHorizontalPosition(scroll.y());
    canvas.setVerticalPosition(scroll.x());
    QCOMPARE(canvas.scrollOffset(), scroll);
    // The image is larger than the widget, so the display rect fills the whole widget.
    QCOMPARE(canvas.displayRect(), canvas.rect());

    // Cell (45, 35) maps to (5, 5) * 4 + (2, 2) = (22, 22); cells off the view map to points
    // outside the widget, such as (120, 70) to (322, 162).
    const auto widgetAt = [&](QPoint pixel) { return (pixel - scroll) * zoom + QPoint(zoom / 2, zoom / 2); };
    canvas.setMode(ToolButton(tool));
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, widgetAt(from));
    QTest::mouseMove(&canvas, widgetAt(to));
    // The mouse is still mapped to a cell when the point lies beyond the widget.
    QCOMPARE(canvas.currentPixel(), to);

    whole.setInk(Ink);
    expected(whole);
    const QImage shot = canvas.grab().toImage();
    // Every visible cell of the shot must show the palette colour that the reference holds there.
    for (int y = scroll.y(); y < scroll.y() + 25; ++y)
        for (int x = scroll.x(); x < scroll.x() + 25; ++x)
            QCOMPARE(QColor(shot.pixel(widgetAt(QPoint(x, y)))), palette.colour(whole.pixelIndex(QPoint(x, y))));
    // A preview only.
    QCOMPARE(indices(canvas.image()), indices(start));
    // The release ends the gesture once the preview has been checked.
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, widgetAt(to));
}

void TestCanvasTools::hoverShowsNoShape()
{
    CanvasToolsFixture fixture;
    fixture.canvas.setMode(RectangleFill);
    // In RectangleFill mode, moving with no button held must paint no shape.
    QTest::mouseMove(&fixture.canvas, at(QPoint(3, 3)));
    QTest::mouseMove(&fixture.canvas, at(QPoint(5, 5)));
    QCOMPARE(fixture.shown(QPoint(4, 4)), fixture.palette.colour(Background));
    QCOMPARE(fixture.shown(QPoint(5, 5)), fixture.palette.colour(Background));
}

void TestCanvasTools::fillWithBothButtons()
{
    CanvasToolsFixture fixture;
    fixture.canvas.setMode(Fill);
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    const QPoint point = at(QPoint(2, 2));
    const QPoint global = fixture.canvas.mapToGlobal(point);
    // QTest presses one button at a time, so raw events report both buttons held: the left press,
    // then the right press with both down, then the right release with the left still down.
    QMouseEvent left(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&fixture.canvas, &left);
    QMouseEvent right(QEvent::MouseButtonPress, point, global, Qt::RightButton, Qt::LeftButton | Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&fixture.canvas, &right);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::RightButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&fixture.canvas, &release);

    // One fill, with the ink: a paper fill over it would flood on past the area.
    QCOMPARE(fixture.canvas.image().pixelIndex(0, 0), Ink);
    QCOMPARE(fixture.canvas.image().pixelIndex(7, 15), Ink);
    QCOMPARE(fixture.canvas.image().pixelIndex(9, 0), Background);
    QCOMPARE(edited.count(), 1);
}

void TestCanvasTools::pick_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<int>("ink");
    QTest::addColumn<int>("paper");
    // Left on the wall cell (8, 3) takes index 7 as ink while paper stays 9; right on (1, 3) takes
    // background 3 as paper while ink stays 5.
    QTest::newRow("left takes the ink") << Qt::LeftButton << QPoint(8, 3) << 7 << Paper;
    QTest::newRow("right takes the paper") << Qt::RightButton << QPoint(1, 3) << Ink << Background;
}

void TestCanvasTools::pick()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, pixel);
    QFETCH(int, ink);
    QFETCH(int, paper);

    CanvasToolsFixture fixture;
    fixture.canvas.setMode(Pick);
    QSignalSpy foreground(&fixture.canvas, &Canvas::foregroundPicked);
    QSignalSpy background(&fixture.canvas, &Canvas::backgroundPicked);
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    QTest::mouseClick(&fixture.canvas, button, Qt::NoModifier, at(pixel));
    QCOMPARE(fixture.canvas.ink(), ink);
    QCOMPARE(fixture.canvas.paper(), paper);
    // The layer's ink must follow the picked ink as well as the canvas's.
    QCOMPARE(fixture.canvas.layer().ink(), ink);
    QCOMPARE(foreground.count(), button == Qt::LeftButton ? 1 : 0);
    QCOMPARE(background.count(), button == Qt::RightButton ? 1 : 0);
    QCOMPARE(edited.count(), 0);
}

void TestCanvasTools::pickOutsideTheImage()
{
    CanvasToolsFixture fixture;
    // The widget is made 40 points larger than the image each way; the test relies on the click at
    // (5, 5) missing the image, so nothing is picked and the ink stays 5.
    fixture.canvas.resize(16 * Zoom + 40, 16 * Zoom + 40);
    fixture.canvas.setMode(Pick);
    QSignalSpy foreground(&fixture.canvas, &Canvas::foregroundPicked);
    QTest::mouseClick(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(foreground.count(), 0);
    QCOMPARE(fixture.canvas.ink(), Ink);
}

void TestCanvasTools::rightReleaseWithSelectOpensTheMenuAndKeepsTheSelection()
{
    CanvasToolsFixture fixture;
    fixture.canvas.setMode(Select);
    fixture.drag(Qt::LeftButton, QPoint(1, 1), QPoint(4, 3));
    // The drag from (1, 1) to (4, 3) makes the band (1, 1, 3, 2).
    QCOMPARE(fixture.canvas.selectionRect(), QRect(1, 1, 3, 2));

    bool opened = false;
    // The menu runs its own event loop, so this zero timer fires inside it. The timer records
    // whether the open popup is a QMenu and closes it so that mouseClick can return.
    QTimer::singleShot(0, &fixture.canvas, [&opened] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            opened = qobject_cast<QMenu *>(popup) != nullptr;
            popup->close();
        }
    });
    QTest::mouseClick(&fixture.canvas, Qt::RightButton, Qt::NoModifier, at(QPoint(10, 10)));
    QVERIFY(opened);
    // Opening the menu must not clear the band.
    QVERIFY(fixture.canvas.isSelectionVisible());
    QCOMPARE(fixture.canvas.selectionRect(), QRect(1, 1, 3, 2));
}

void TestCanvasTools::shownBandIsWhatCopyAndCutTake_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("selection");
    // Rows give the expected band, or an invalid rect for none: a click or a drag down a single
    // column at zoom 8 gives no band, while a click at zoom 1 gives a 1x1 band.
    QTest::newRow("click") << Zoom << QPoint(4, 3) << QPoint(4, 3) << QRect();
    QTest::newRow("drag down one column") << Zoom << QPoint(4, 1) << QPoint(4, 6) << QRect();
    QTest::newRow("drag") << Zoom << QPoint(1, 1) << QPoint(4, 3) << QRect(1, 1, 3, 2);
    QTest::newRow("click at zoom 1") << 1 << QPoint(4, 3) << QPoint(4, 3) << QRect(4, 3, 1, 1);
}

void TestCanvasTools::shownBandIsWhatCopyAndCutTake()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, selection);
    CanvasToolsFixture fixture;
    Canvas &canvas = fixture.canvas;
    canvas.setZoomLevel(zoom);
    canvas.resize(16 * zoom, 16 * zoom);
    canvas.setMode(Select);
    // At zoom 1, zoom / 2 is 0, so a cell maps to its top-left point.
    const auto point = [zoom](QPoint pixel) { return pixel * zoom + QPoint(zoom / 2, zoom / 2); };
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, point(from));
    QTest::mouseMove(&canvas, point(to));
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, point(to));

    // No band: Copy takes the whole image and Cut erases nothing.
    QCOMPARE(canvas.isSelectionVisible(), selection.isValid());
    QSignalSpy edited(&canvas, &Canvas::edited);
    canvas.cut();
    CanvasClipboard::Record record;
    QVERIFY(CanvasClipboard::readRecord(record));
    // The record holds the band when there is one, else the whole 16x16 image.
    const QRect taken = selection.isValid() ? selection : canvas.layer().rect();
    QCOMPARE(indices(record.image), indices(startImage().copy(taken)));
    QImage expected = startImage();
    if (selection.isValid()) {
        Layer2Image erased(QSize(16, 16));
        erased.setImage(expected);
        // Cut erases only the band, with paper 9.
        erased.fillRect(selection, Paper);
        expected = erased.image();
    }
    // Without a band, cut makes no edit.
    QCOMPARE(edited.count(), selection.isValid() ? 1 : 0);
    QCOMPARE(indices(canvas.image()), indices(expected));
}

void TestCanvasTools::drawJoinsEachEventToTheLast()
{
    // An L-shaped right-button stroke: joined point to point, never back to the press.
    CanvasToolsFixture fixture;
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    // Presses at (1, 1) and sends two moves, to the corner (13, 1) and then to (13, 14).
    QTest::mousePress(&fixture.canvas, Qt::RightButton, Qt::NoModifier, at(QPoint(1, 1)));
    QTest::mouseMove(&fixture.canvas, at(QPoint(13, 1)));
    QTest::mouseMove(&fixture.canvas, at(QPoint(13, 14)));
    QTest::mouseRelease(&fixture.canvas, Qt::RightButton, Qt::NoModifier, at(QPoint(13, 14)));

    Layer2Image reference(QSize(16, 16));
    reference.setImage(startImage());
    // A line straight from the press (1, 1) to (13, 14) would touch cells these two lines miss, so
    // the comparison would catch it.
    reference.drawLine(QPoint(1, 1), QPoint(13, 1), Paper);
    reference.drawLine(QPoint(13, 1), QPoint(13, 14), Paper);
    QCOMPARE(indices(fixture.canvas.image()), indices(reference.image()));
    QCOMPARE(edited.count(), 1);
}

LUMIVEX_TEST_MAIN(TestCanvasTools)

} // namespace tst_canvastools

#include "tst_canvastools.moc"
