/*
 * Tests the pixel canvas widget: how it lays an image out inside the widget, maps screen points to
 * image pixels, scrolls and zooms within clamped limits, turns strokes and commands into edits,
 * and paints. Most tests build a CanvasFixture, which gives the canvas a default palette and a
 * patterned image at a chosen zoom and size. They then drive it with synthetic mouse, wheel and
 * key events or direct calls, and check scrollOffset, pixelAt, the edited and imageChanged
 * signals, or a grab of the painted widget.
 */
#include "editors/pixel/canvas.h"

#include "model/palette.h"

#include "pixelindices.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace tst_canvas {

using namespace Lumivex::Ui;

namespace {

// Pixel (x, y) holds (x + 3y) & 0xff, so neighbouring pixels differ and a shifted, rotated or
// scrolled image shows in its indices; for example (2,1) holds 5 and (3,3) holds 12.
QImage patternImage(QSize size)
{
    Layer2Image layer(size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            layer.setPixel(QPoint(x, y), (x + 3 * y) & 0xff);
    return layer.image();
}

// Palette is declared before canvas, so the canvas, which holds a pointer to it, is destroyed
// first.
struct CanvasFixture
{
    CanvasFixture(QSize imageSize, int zoom, QSize widgetSize, bool tall = false)
        : canvas(imageSize)
    {
        palette.setDefaultColours();
        canvas.setPalette(&palette);
        canvas.setImage(patternImage(imageSize));
        canvas.setTallPixels(tall);
        canvas.setZoomLevel(zoom);
        canvas.resize(widgetSize);
        canvas.show();
    }

    // The event carries the keyboard modifiers held at the time, so a test that wants Ctrl sends
    // the Ctrl key press first, as ctrlWheelZooms does.
    void wheel(QPoint at, QPoint angle)
    {
        QWheelEvent event(at, canvas.mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          QApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &event);
    }

    // Each press goes straight to keyPress as a ShortcutOverride, and every call, arrow keys
    // included, is expected to return false.
    void key(Qt::Key key, int times = 1)
    {
        for (int k = 0; k < times; ++k) {
            QKeyEvent event(QEvent::ShortcutOverride, key, Qt::NoModifier);
            QVERIFY(!canvas.keyPress(&event));
        }
    }

    Palette palette;
    Canvas canvas;
};

} // namespace

class TestCanvas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void pixelAt_data();
    void pixelAt();
    void keysAndWheelScrollToTheLimits();
    void onlyTheAxisThatDoesNotFitScrolls();
    void scrollOffsetIsClampedAtLayout();
    void scrollBarSlots();
    void zoomSteps_data();
    void zoomSteps();
    void ctrlWheelZooms();
    void oneEditPerStroke();
    void strokeThatChangesNothingEmitsNoEdit();
    void clickOutsideTheImageDrawsNothing();
    void commands_data();
    void commands();
    void scrollEditsMergeByKind();
    void remapOnlyForOffset16();
    void selectAllCoversTheVisiblePart();
    void selectionEdits();
    void unknownModeIsLogged();
    void paintsBackgroundWithoutPalette();
    void paintsVisiblePart();
    void gridLinesAndChecker();
};

// The scroll values follow one rule, traced for each row: image pixels minus the pixels that fit
// in the widget, negative when the image fits. At zoom 16, 800 / 16 = 50 columns fit, so 256 - 50
// = 206. At zoom 2, 600 / 2 = 300 rows fit, so 256 - 300 = -44. A part that fits is centred: (600
// - 512) / 2 = 44 gives the display's top.
void TestCanvas::layout_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("tall");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("display");
    QTest::addColumn<QPoint>("scrollValues");

    QTest::newRow("exact fit") << QSize(8, 8) << 32 << false << QSize(256, 256) << QRect(0, 0, 256, 256)
                               << QPoint(0, 0);
    QTest::newRow("larger than the view") << QSize(256, 192) << 16 << false << QSize(800, 600)
                                          << QRect(0, 4, 800, 592) << QPoint(206, 155);
    // Tall pixels are twice as high: at zoom 32 each row is 64 screen pixels, so 4 of the 8 rows
    // fit and the vertical value is 8 - 4 = 4.
    QTest::newRow("tall pixels") << QSize(8, 8) << 32 << true << QSize(256, 256) << QRect(0, 0, 256, 256)
                                 << QPoint(0, 4);
    QTest::newRow("wide image, fits down") << QSize(640, 256) << 2 << false << QSize(900, 600)
                                           << QRect(0, 44, 900, 512) << QPoint(190, -44);
    QTest::newRow("tall image, fits across") << QSize(16, 300) << 4 << false << QSize(200, 600)
                                             << QRect(68, 0, 64, 600) << QPoint(-34, 150);
    QTest::newRow("small image centred") << QSize(16, 16) << 4 << false << QSize(200, 100)
                                         << QRect(68, 18, 64, 64) << QPoint(-34, -9);
    // 64 columns of 8 need 512 across, so 32 fit and the value is 32. The 8 rows of 16 take 128 of
    // 256 down, centred at 64, and 8 - 256 / 16 = -8.
    QTest::newRow("tall pixels, fits down") << QSize(64, 8) << 8 << true << QSize(256, 256)
                                            << QRect(0, 64, 256, 128) << QPoint(32, -8);
}

void TestCanvas::layout()
{
    QFETCH(QSize, image);
    QFETCH(int, zoom);
    QFETCH(bool, tall);
    QFETCH(QSize, widget);
    QFETCH(QRect, display);
    QFETCH(QPoint, scrollValues);

    Canvas canvas(image);
    canvas.setTallPixels(tall);
    canvas.setZoomLevel(zoom);
    // The spy is made before resize and show, so it catches the value sent when the layout is
    // first worked out.
    QSignalSpy values(&canvas, &Canvas::scrollValuesChanged);
    canvas.resize(widget);
    canvas.show();
    QVERIFY(!values.isEmpty());
    QCOMPARE(canvas.displayRect(), display);
    QCOMPARE(QPoint(values.last().at(0).toInt(), values.last().at(1).toInt()), scrollValues);
    // The size hint is the whole image at the zoom, its height doubled for tall pixels, whatever
    // the widget's size.
    QCOMPARE(canvas.sizeHint(), QSize(image.width() * zoom, image.height() * zoom * (tall ? 2 : 1)));
}

void TestCanvas::pixelAt_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("tall");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("pixel");

    // A 16x16 image centred in 200x100: at zoom 4 it starts at (68,18).
    QTest::newRow("zoom 4 first") << 4 << false << QPoint(68, 18) << QPoint(0, 0);
    QTest::newRow("zoom 4 inside the first") << 4 << false << QPoint(71, 21) << QPoint(0, 0);
    QTest::newRow("zoom 4 second") << 4 << false << QPoint(72, 22) << QPoint(1, 1);
    QTest::newRow("zoom 4 last") << 4 << false << QPoint(131, 81) << QPoint(15, 15);
    // Points outside the image give negative or out-of-range pixels, rounded down rather than
    // towards zero: (0 - 68) / 4 gives -17, and 67 gives -1, not 0.
    QTest::newRow("zoom 4 just left") << 4 << false << QPoint(67, 18) << QPoint(-1, 0);
    QTest::newRow("zoom 4 just above") << 4 << false << QPoint(70, 17) << QPoint(0, -1);
    QTest::newRow("zoom 4 just right") << 4 << false << QPoint(132, 20) << QPoint(16, 0);
    QTest::newRow("zoom 4 far left") << 4 << false << QPoint(0, 20) << QPoint(-17, 0);
    // At zoom 1 the image starts at (92,42).
    QTest::newRow("zoom 1") << 1 << false << QPoint(100, 50) << QPoint(8, 8);
    QTest::newRow("zoom 1 just left") << 1 << false << QPoint(91, 42) << QPoint(-1, 0);
    // At zoom 6 with tall pixels the image is 96x192, wider than 100 down:
    // 8 rows of 12 screen pixels show from y = 2.
    QTest::newRow("zoom 6 tall") << 6 << true << QPoint(52 + 13, 2 + 25) << QPoint(2, 2);
    // Row -1, because (1 - 2) / 12 rounds down.
    QTest::newRow("zoom 6 tall above") << 6 << true << QPoint(52 + 13, 1) << QPoint(2, -1);
}

void TestCanvas::pixelAt()
{
    QFETCH(int, zoom);
    QFETCH(bool, tall);
    QFETCH(QPoint, point);
    QFETCH(QPoint, pixel);
    CanvasFixture fixture(QSize(16, 16), zoom, QSize(200, 100), tall);
    QCOMPARE(fixture.canvas.pixelAt(point), pixel);
}

// At zoom 16 in 800x600, 50 columns and 37 rows show, so the offset stops at (206, 155). Each
// arrow key moves it by one pixel and sends scrollPositionChanged once.
void TestCanvas::keysAndWheelScrollToTheLimits()
{
    CanvasFixture fixture(QSize(256, 192), 16, QSize(800, 600));
    QSignalSpy positions(&fixture.canvas, &Canvas::scrollPositionChanged);
    fixture.key(Qt::Key_Right, 3);
    fixture.key(Qt::Key_Down, 2);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(3, 2));
    QCOMPARE(positions.count(), 5);
    QCOMPARE(positions.last().first().toPoint(), QPoint(3, 2));
    fixture.key(Qt::Key_Left);
    fixture.key(Qt::Key_Up);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(2, 1));

    fixture.key(Qt::Key_Right, 300);
    fixture.key(Qt::Key_Down, 300);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(206, 155));

    // Wheel up shows rows further up, two at a time.
    fixture.wheel(QPoint(400, 300), QPoint(0, 120));
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(206, 153));
    fixture.wheel(QPoint(400, 300), QPoint(120, 0));
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(204, 153));
    // 200 steps of two pixels are far more than 206, so both axes stop at zero instead of going
    // negative.
    for (int k = 0; k < 200; ++k)
        fixture.wheel(QPoint(400, 300), QPoint(120, 120));
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(0, 0));
    // Outside the display nothing happens.
    fixture.wheel(QPoint(400, 2), QPoint(0, -120));
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(0, 0));

    QKeyEvent shifted(QEvent::ShortcutOverride, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(!fixture.canvas.keyPress(&shifted));
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(0, 0));
}

void TestCanvas::onlyTheAxisThatDoesNotFitScrolls()
{
    // 640x256 at zoom 2 in 900 pixels: 450 columns show, all rows fit.
    CanvasFixture fixture(QSize(640, 256), 2, QSize(900, 600));
    // Down does nothing, because all 256 rows already fit (256 * 2 = 512 < 600), while 640 - 450 =
    // 190 bounds the offset across.
    fixture.key(Qt::Key_Right, 500);
    fixture.key(Qt::Key_Down, 10);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(190, 0));
    // The last column shows at the right edge of the display.
    QCOMPARE(fixture.canvas.pixelAt(QPoint(899, 44)), QPoint(639, 0));
    // Row (555 - 44) / 2 = 255 is the last, in the first visible column, 190.
    QCOMPARE(fixture.canvas.pixelAt(QPoint(0, 555)), QPoint(190, 255));
}

// A zoom change keeps the offset unless it no longer fits. At 32, the limits grow to (231, 174),
// so (206, 155) stays. At 8, 100 columns and 75 rows show, so it is cut to (156, 117). At 2048
// across, all 256 columns fit, so x drops to 0.
void TestCanvas::scrollOffsetIsClampedAtLayout()
{
    CanvasFixture fixture(QSize(256, 192), 16, QSize(800, 600));
    fixture.key(Qt::Key_Right, 300);
    fixture.key(Qt::Key_Down, 300);
    fixture.canvas.setZoomLevel(32);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(206, 155));
    fixture.canvas.setZoomLevel(8);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(156, 117));
    fixture.canvas.resize(2048, 600);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(0, 117));
}

// As this test pins it down, setHorizontalPosition sets the second coordinate of scrollOffset and
// setVerticalPosition the first. The top-left of the display then maps to that same pixel.
void TestCanvas::scrollBarSlots()
{
    CanvasFixture fixture(QSize(256, 192), 16, QSize(800, 600));
    fixture.canvas.setHorizontalPosition(5);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(0, 5));
    fixture.canvas.setVerticalPosition(7);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(7, 5));
    QCOMPARE(fixture.canvas.pixelAt(fixture.canvas.displayRect().topLeft()), QPoint(7, 5));
}

// Zoom runs from 1 to 64 in steps of 2: 16 goes to 14, and 3 goes to 1. A step past either end
// stops at it, as 2 out and 63 in show. setZoomLevel clamps the same way.
void TestCanvas::zoomSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("to");
    QTest::newRow("16 out") << 16 << int(ZoomOut) << 14;
    QTest::newRow("3 out") << 3 << int(ZoomOut) << 1;
    QTest::newRow("2 out") << 2 << int(ZoomOut) << 1;
    QTest::newRow("1 out") << 1 << int(ZoomOut) << 1;
    QTest::newRow("1 in") << 1 << int(ZoomIn) << 3;
    QTest::newRow("63 in") << 63 << int(ZoomIn) << 64;
    QTest::newRow("64 in") << 64 << int(ZoomIn) << 64;
}

void TestCanvas::zoomSteps()
{
    QFETCH(int, from);
    QFETCH(int, id);
    QFETCH(int, to);
    CanvasFixture fixture(QSize(8, 8), from, QSize(100, 100));
    fixture.canvas.setMode(ToolButton(id));
    QCOMPARE(fixture.canvas.zoom(), to);

    fixture.canvas.setZoomLevel(0);
    QCOMPARE(fixture.canvas.zoom(), 1);
    fixture.canvas.setZoomLevel(100);
    QCOMPARE(fixture.canvas.zoom(), 64);
}

// Each wheel notch with Ctrl held changes zoom by 2 (16, 18, then 14 after two notches back). An
// 8x8 image at zoom 14 still fits in 200, so the offset stays at zero.
void TestCanvas::ctrlWheelZooms()
{
    CanvasFixture fixture(QSize(8, 8), 16, QSize(200, 200));
    QTest::keyPress(&fixture.canvas, Qt::Key_Control, Qt::ControlModifier);
    fixture.wheel(QPoint(100, 100), QPoint(0, 120));
    QCOMPARE(fixture.canvas.zoom(), 18);
    fixture.wheel(QPoint(100, 100), QPoint(0, -120));
    fixture.wheel(QPoint(100, 100), QPoint(0, -120));
    QCOMPARE(fixture.canvas.zoom(), 14);
    QTest::keyRelease(&fixture.canvas, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(fixture.canvas.scrollOffset(), QPoint(0, 0));
}

void TestCanvas::oneEditPerStroke()
{
    // A 16x16 image at zoom 8 fills the 128x128 widget, so screen (8x + 4, 8y + 4) is the middle
    // of pixel (x, y).
    CanvasFixture fixture(QSize(16, 16), 8, QSize(128, 128));
    fixture.canvas.setInk(77);
    const QImage before = fixture.canvas.image();
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    QSignalSpy changed(&fixture.canvas, &Canvas::imageChanged);

    // No move before the press: the press pixel itself is painted.
    QTest::mousePress(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(8 * 3 + 4, 8 * 2 + 4));
    // Moves with the button held paint more pixels, but the edit is sent only on release.
    QTest::mouseMove(&fixture.canvas, QPoint(8 * 4 + 4, 8 * 2 + 4));
    QTest::mouseMove(&fixture.canvas, QPoint(8 * 5 + 4, 8 * 2 + 4));
    QCOMPARE(edited.count(), 0);
    QTest::mouseRelease(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(8 * 5 + 4, 8 * 2 + 4));

    QCOMPARE(edited.count(), 1);
    QCOMPARE(changed.count(), 1);
    // An edit carries three values: the step's name, the pixels it replaced as KeptPixels, and how
    // it may merge with the one before.
    const QList<QVariant> edit = edited.first();
    QCOMPARE(edit.at(0).toString(), QStringLiteral("Draw"));
    QCOMPARE(indices(pictureBefore(fixture.canvas.image(), edit.at(1))), indices(before));
    // The step keeps the row it painted, not the picture.
    QCOMPARE(edit.at(1).value<KeptPixels>().bounds(), QRect(3, 2, 3, 1));
    QCOMPARE(edit.at(2).value<PixelEditCommand::Kind>(), PixelEditCommand::NoMerge);
    for (int x = 0; x < 16; ++x)
        QCOMPARE(fixture.canvas.image().pixelIndex(x, 2), x >= 3 && x <= 5 ? 77 : before.pixelIndex(x, 2));
}

// Painting a pixel with the ink it already holds still sends imageChanged once, but no edit, since
// nothing differs.
void TestCanvas::strokeThatChangesNothingEmitsNoEdit()
{
    CanvasFixture fixture(QSize(16, 16), 8, QSize(128, 128));
    // Pixel (2,1) holds 2 + 3 = 5.
    fixture.canvas.setInk(5);
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    QSignalSpy changed(&fixture.canvas, &Canvas::imageChanged);
    QTest::mouseClick(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(8 * 2 + 1, 8 * 1 + 1));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(edited.count(), 0);

    // Hovering draws nothing.
    QTest::mouseMove(&fixture.canvas, QPoint(8 * 9, 8 * 9));
    QCOMPARE(indices(fixture.canvas.image()), indices(patternImage(QSize(16, 16))));
}

// The 128-pixel image is centred in 200, so it starts at 36 on each axis.
void TestCanvas::clickOutsideTheImageDrawsNothing()
{
    // The image is centred: the click one screen pixel left of it is outside.
    CanvasFixture fixture(QSize(16, 16), 8, QSize(200, 200));
    const QPoint topLeft = fixture.canvas.displayRect().topLeft();
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    QTest::mouseClick(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, topLeft - QPoint(1, 0));
    QTest::mouseClick(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, topLeft - QPoint(0, 1));
    QCOMPARE(edited.count(), 0);
    QCOMPARE(indices(fixture.canvas.image()), indices(patternImage(QSize(16, 16))));
}

// The angle, flip and mirror are handed to Layer2Image::transform to build the picture each
// command should leave. Every command here is its own undo step (NoMerge).
void TestCanvas::commands_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("angle");
    QTest::addColumn<bool>("flip");
    QTest::addColumn<bool>("mirror");

    QTest::newRow("rotate clockwise") << int(RotateCW) << "Rotate" << int(PixelEditCommand::NoMerge) << 90 << false << false;
    QTest::newRow("rotate back") << int(RotateCCW) << "Rotate" << int(PixelEditCommand::NoMerge) << 270 << false << false;
    QTest::newRow("flip") << int(Flip) << "Flip" << int(PixelEditCommand::NoMerge) << 0 << true << false;
    QTest::newRow("mirror") << int(Mirror) << "Mirror" << int(PixelEditCommand::NoMerge) << 0 << false << true;
}

void TestCanvas::commands()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(int, angle);
    QFETCH(bool, flip);
    QFETCH(bool, mirror);

    CanvasFixture fixture(QSize(8, 8), 8, QSize(64, 64));
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    QSignalSpy changed(&fixture.canvas, &Canvas::imageChanged);
    fixture.canvas.setMode(ToolButton(id));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().at(0).toString(), text);
    QCOMPARE(int(edited.first().at(2).value<PixelEditCommand::Kind>()), kind);

    Layer2Image expected(QSize(8, 8));
    expected.setImage(patternImage(QSize(8, 8)));
    expected.transform(angle, flip, mirror);
    QCOMPARE(indices(fixture.canvas.image()), indices(expected.image()));
}

// Each move command is its own Scroll edit. After two moves left and one up, pixel (0,0) shows
// what was at (2,1). Undoing the moves in the other direction gives back the pattern exactly, so
// pixels pushed off one edge come back at the other.
void TestCanvas::scrollEditsMergeByKind()
{
    CanvasFixture fixture(QSize(8, 8), 8, QSize(64, 64));
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    fixture.canvas.setMode(MoveLeft);
    fixture.canvas.setMode(MoveLeft);
    fixture.canvas.setMode(MoveUp);
    QCOMPARE(edited.count(), 3);
    for (const QList<QVariant> &edit : edited) {
        QCOMPARE(edit.at(0).toString(), QStringLiteral("Scroll"));
        QCOMPARE(edit.at(2).value<PixelEditCommand::Kind>(), PixelEditCommand::Scroll);
    }
    QCOMPARE(fixture.canvas.image().pixelIndex(0, 0), patternImage(QSize(8, 8)).pixelIndex(2, 1));
    fixture.canvas.setMode(MoveDown);
    fixture.canvas.setMode(MoveRight);
    fixture.canvas.setMode(MoveRight);
    QCOMPARE(indices(fixture.canvas.image()), indices(patternImage(QSize(8, 8))));
}

// remap changes nothing unless the image type is Offset16. With argument 3 it sets the upper four
// bits to 0x2 and keeps the lower four, as these values show: 12 becomes 0x2C, ink 0x11 becomes
// 0x21, and paper 0x02 becomes 0x22. The layer's ink and paper follow.
void TestCanvas::remapOnlyForOffset16()
{
    CanvasFixture fixture(QSize(4, 4), 8, QSize(64, 64));
    fixture.canvas.setInk(0x11);
    fixture.canvas.setPaper(0x02);
    fixture.canvas.remap(3);
    QCOMPARE(indices(fixture.canvas.image()), indices(patternImage(QSize(4, 4))));
    QCOMPARE(fixture.canvas.ink(), 0x11);

    fixture.canvas.setImageType(Offset16);
    fixture.canvas.remap(3);
    QCOMPARE(fixture.canvas.image().pixelIndex(3, 3), 0x20 | 12);
    QCOMPARE(fixture.canvas.ink(), 0x21);
    QCOMPARE(fixture.canvas.paper(), 0x22);
    QCOMPARE(fixture.canvas.layer().ink(), 0x21);
    QCOMPARE(fixture.canvas.layer().paper(), 0x22);
}

// The offset is (10, 5) after these two calls, as scrollBarSlots shows. Select all takes the 50
// columns and 37 rows on screen, not the image. With no selection, selectedImage is the whole
// image.
void TestCanvas::selectAllCoversTheVisiblePart()
{
    CanvasFixture fixture(QSize(256, 192), 16, QSize(800, 600));
    fixture.canvas.setHorizontalPosition(5);
    fixture.canvas.setVerticalPosition(10);
    fixture.canvas.selectAll();
    QVERIFY(fixture.canvas.isSelectionVisible());
    QCOMPARE(fixture.canvas.selectionRect(), QRect(10, 5, 50, 37));
    QCOMPARE(fixture.canvas.selectedImage().size(), QSize(50, 37));
    fixture.canvas.selectNone();
    QVERIFY(!fixture.canvas.isSelectionVisible());
    QCOMPARE(fixture.canvas.selectedImage().size(), QSize(256, 192));
}

void TestCanvas::selectionEdits()
{
    CanvasFixture fixture(QSize(16, 16), 8, QSize(128, 128));
    fixture.canvas.setInk(90);
    fixture.canvas.setPaper(91);
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    // Without a selection neither does anything.
    fixture.canvas.fillSelected();
    fixture.canvas.eraseSelected();
    QCOMPARE(edited.count(), 0);

    // The drag runs from pixel (12, 3) up and left to (10, 1). The rectangle is (10, 1, 2, 2):
    // pixels 10 to 11 and 1 to 2, so the press pixel (12, 3) lies outside it and keeps its pattern
    // value after the fill.
    fixture.canvas.setMode(Select);
    QTest::mousePress(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(8 * 12 + 2, 8 * 3 + 2));
    QTest::mouseMove(&fixture.canvas, QPoint(8 * 10 + 2, 8 * 1 + 2));
    QTest::mouseRelease(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(8 * 10 + 2, 8 * 1 + 2));
    QCOMPARE(fixture.canvas.selectionRect(), QRect(10, 1, 2, 2));

    fixture.canvas.fillSelected();
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("Fill"));
    QCOMPARE(fixture.canvas.image().pixelIndex(11, 2), 90);
    QCOMPARE(fixture.canvas.image().pixelIndex(12, 3), patternImage(QSize(16, 16)).pixelIndex(12, 3));

    // Cut copies, erases once, then clears the selection.
    fixture.canvas.setMode(Cut);
    QCOMPARE(edited.count(), 2);
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("Erase"));
    QCOMPARE(fixture.canvas.image().pixelIndex(10, 1), 91);
    QVERIFY(!fixture.canvas.isSelectionVisible());
}

// An unhandled mode only logs an info message with this text, and the image is left as it was.
void TestCanvas::unknownModeIsLogged()
{
    CanvasFixture fixture(QSize(8, 8), 8, QSize(64, 64));
    QTest::ignoreMessage(QtInfoMsg, "PaintCanvas::setMode( Resize )");
    fixture.canvas.setMode(Resize);
    QCOMPARE(indices(fixture.canvas.image()), indices(patternImage(QSize(8, 8))));
}

// With no Palette set, the whole widget is painted in its QWidget Window colour, even at (40, 40),
// inside where the image would lie.
void TestCanvas::paintsBackgroundWithoutPalette()
{
    Canvas canvas(QSize(8, 8));
    canvas.resize(64, 64);
    QPalette colours = canvas.QWidget::palette();
    colours.setColor(QPalette::Window, QColor(12, 200, 34));
    canvas.QWidget::setPalette(colours);
    canvas.show();
    const QImage shot = canvas.grab().toImage();
    QCOMPARE(QColor(shot.pixel(0, 0)), QColor(12, 200, 34));
    QCOMPARE(QColor(shot.pixel(40, 40)), QColor(12, 200, 34));
}

// At zoom 4 in 100x100, 25 pixels show on each axis. The offset here is (20, 10), so pixel (44,
// 33) is the last column shown and lands at 98 across. Each sample is taken 2 screen pixels into
// its cell, away from the cell's edges.
void TestCanvas::paintsVisiblePart()
{
    CanvasFixture fixture(QSize(64, 64), 4, QSize(100, 100));
    fixture.canvas.setHorizontalPosition(10);
    fixture.canvas.setVerticalPosition(20);
    const QImage shot = fixture.canvas.grab().toImage();
    const QPoint origin = fixture.canvas.displayRect().topLeft();
    for (const QPoint pixel : {QPoint(20, 10), QPoint(21, 10), QPoint(30, 17), QPoint(44, 33)}) {
        const QPoint at = origin + (pixel - QPoint(20, 10)) * 4 + QPoint(2, 2);
        QCOMPARE(QColor(shot.pixel(at)), fixture.palette.colour(fixture.canvas.image().pixelIndex(pixel)));
    }
}

void TestCanvas::gridLinesAndChecker()
{
    // A black image, so that the overlays alone make the colours.
    CanvasFixture fixture(QSize(16, 16), 4, QSize(64, 64));
    fixture.palette.fill(Qt::black, false);
    Layer2Image black(QSize(16, 16));
    fixture.canvas.setImage(black.image());
    fixture.canvas.setGridLinesVisible(true);
    QImage shot = fixture.canvas.grab().toImage();
    // At zoom 4 the lines are 16 screen pixels apart, every 4 image pixels.
    const auto lit = [&shot](int x, int y) { return qGray(shot.pixel(x, y)) > 4; };
    // A line may fall on either side of the 16-pixel boundary, so both columns are tried, while
    // the middles of cells (8 and 24) must stay dark.
    QVERIFY(lit(16, 8) || lit(15, 8));
    QVERIFY(lit(32, 8) || lit(31, 8));
    QVERIFY(!lit(8, 8));
    QVERIFY(!lit(24, 8));

    // With tall pixels at zoom 16, each image pixel is 16 across and 32 down. Grid mode turned on
    // here shows the checker: cells beside or below each other differ, and the same cell (y 16 and
    // 28) or a diagonal one matches.
    CanvasFixture tall(QSize(8, 8), 16, QSize(128, 256), true);
    tall.palette.fill(Qt::black, false);
    tall.canvas.setImage(Layer2Image(QSize(8, 8)).image());
    tall.canvas.setMode(Grid, true);
    shot = tall.canvas.grab().toImage();
    // Cells of 16 x 32 in two greys.
    const auto grey = [&shot](int x, int y) { return qGray(shot.pixel(x, y)); };
    QVERIFY(grey(8, 16) != grey(24, 16));
    QVERIFY(grey(8, 16) != grey(8, 48));
    QCOMPARE(grey(8, 16), grey(8, 28));
    QCOMPARE(grey(8, 16), grey(24, 48));
}

LUMIVEX_TEST_MAIN(TestCanvas)

} // namespace tst_canvas

#include "tst_canvas.moc"
