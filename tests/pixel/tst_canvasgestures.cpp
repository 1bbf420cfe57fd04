/*
 * Tests how a canvas ends a gesture when something else happens while a mouse button is held: a
 * tool key, a switch to another tile or sprite, or a second button. CanvasHost builds one of three
 * real hosts, the image editor, the tile dock or the sprite dock, in an active main window. All
 * edits go to one QUndoStack, and a function reads a picture back from the document that owns it.
 * Each test drives the mouse through host.at, then checks the command texts on the stack, the
 * pixels of the document and of the canvas, and that undo and redo restore each step.
 */
#include "editors/pixel/canvas.h"
#include "editors/pixel/imageeditorview.h"
#include "editors/pixel/spritewindow.h"
#include "editors/pixel/tilewindow.h"

#include "model/image.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"

#include "pixelindices.h"
#include "tests/metatypes.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace tst_canvasgestures {

namespace {

// An 8-bit indexed image with a 256-entry colour table and every pixel set to index.
QImage filled(QSize size, int index)
{
    QImage image(size, QImage::Format_Indexed8);
    image.setColorCount(256);
    image.fill(uint(index));
    return image;
}

// One of the three canvases in a real, active window, showing picture
// `shown` of its document, with its edits going onto `stack`.
struct CanvasHost
{
    // Builds the host named by kind with picture shown on its canvas. The tile and sprite steppers
    // count from 1, so picture shown is selected as shown + 1.
    CanvasHost(const QString &kind, int shown)
    {
        palette = project.createPalette(CreateAction::DefaultPalette, "Next");
        // Every document id maps to the same stack, so commands from either dock land where
        // texts() reads them.
        const auto lookup = [this](const QUuid &) { return &stack; };
        if (kind == "image editor") {
            auto *view = new ImageEditor::View;
            view->setPalette(palette);
            view->setImage(Image(Lumivex::Layer2_256x192).image());
            view->setUndoStack(&stack);
            window.setCentralWidget(view);
            canvas = view->canvas();
            // The image editor has a single picture, so the index is ignored.
            picture = [view](int) { return view->image(); };
        } else if (kind == "tile dock") {
            QPointer<TileSet> tiles = project.createTileSet("Tiles", palette->id(), 8);
            // Every tile differs from its neighbours, and the shown one is blank.
            for (int i = 0; i < tiles->count(); ++i)
                tiles->setTileImage(i, filled(QSize(8, 8), i == shown ? 0 : i + 4));
            auto *dock = new TileWindow;
            dock->setUndoStackLookup(lookup);
            dock->updatePalette(palette);
            dock->setTileSet(tiles);
            dock->setTileIndex(shown + 1);
            window.addDockWidget(Qt::RightDockWidgetArea, dock);
            window.setCentralWidget(new QWidget);
            canvas = dock->canvas();
            stepper = dock->tileNumber();
            picture = [tiles](int index) { return *tiles->image(index); };
        } else {
            QPointer<SpriteBank> bank = project.createSpriteBank(Lumivex::EightBit, "Bank", palette->id());
            // Seven sprites are added before every sprite is filled, the shown one blank and each
            // other one with index i + 4.
            for (int i = 1; i < 8; ++i)
                bank->addSprite();
            for (int i = 0; i < bank->count(); ++i)
                bank->setImage(i, filled(QSize(16, 16), i == shown ? 0 : i + 4));
            auto *dock = new SpriteWindow;
            dock->setUndoStackLookup(lookup);
            dock->setSprites(bank);
            dock->spriteNumber()->setValue(shown + 1);
            window.addDockWidget(Qt::RightDockWidgetArea, dock);
            window.setCentralWidget(new QWidget);
            canvas = dock->canvas();
            stepper = dock->spriteNumber();
            picture = [bank](int index) { return bank->spriteImage(index); };
        }
        // The window must be active because the tool keys are sent as key presses to whatever
        // widget has focus.
        window.resize(1200, 900);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The tool keys work while the focus is in the canvas or its dock.
        canvas->setFocus(Qt::MouseFocusReason);
        // Ink 3 is what withStroke and the fill test look for, while the blank pictures hold only
        // index 0.
        canvas->setInk(3);
    }

    // Maps an image pixel to the widget point at its centre, using the zoom across and pixelHeight
    // down, since the two may differ. With zoom 8, pixelHeight 8 and a display top-left of (10,
    // 20), pixel (2, 1) maps to (30, 32).
    QPoint at(QPoint pixel) const
    {
        return canvas->displayRect().topLeft()
               + QPoint(pixel.x() * canvas->zoom() + canvas->zoom() / 2,
                        pixel.y() * canvas->pixelHeight() + canvas->pixelHeight() / 2);
    }

    // Sends the keys to whichever widget has focus, as a user's typing would go.
    void key(const QKeySequence &keys) { QTest::keySequence(QApplication::focusWidget(), keys); }

    // Finds the stepper's button by its label, such as an arrow; returns null when no label
    // matches.
    QPushButton *stepperButton(const QString &text) const
    {
        for (QPushButton *button : stepper->findChildren<QPushButton *>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    // Lists the command texts on the stack, oldest first, including undone commands still above
    // the index.
    QStringList texts() const
    {
        QStringList list;
        for (int i = 0; i < stack.count(); ++i)
            list << stack.text(i);
        return list;
    }

    // Members are destroyed in reverse order, so the window goes before the stack its docks reach
    // through the lookup, and the project goes last.
    Project project;
    QPointer<Palette> palette;
    QUndoStack stack;
    QMainWindow window;
    Canvas *canvas = nullptr;
    // Stays null for the image editor, which has no picture stepper.
    NumberRange *stepper = nullptr;
    // A picture of the document as its owner holds it; the image editor has one.
    std::function<QImage(int)> picture;
};

// The picture with the two pixels the stroke draws before the key.
QByteArray withStroke(QByteArray picture)
{
    // Bytes 0 and 1 stand for the stroke from (0, 0) to (1, 0) in ink 3, the first two cells of
    // the top row.
    picture[0] = 3;
    picture[1] = 3;
    return picture;
}

} // namespace

class TestCanvasGestures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changeInTheMiddleOfAGesture_data();
    void changeInTheMiddleOfAGesture();
    void otherPictureInTheMiddleOfAStroke_data();
    void otherPictureInTheMiddleOfAStroke();
    void secondButtonInTheMiddleOfAStroke_data();
    void secondButtonInTheMiddleOfAStroke();
    void secondButtonWithFill_data();
    void secondButtonWithFill();
};

// Each row names a host, the tool key pressed before the drag, the key pressed during it, and the
// command texts expected on the stack afterwards.
void TestCanvasGestures::changeInTheMiddleOfAGesture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QKeySequence>("tool");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QStringList>("texts");

    const QStringList draw{"Draw"};
    for (const char *kind : {"image editor", "tile dock", "sprite dock"}) {
        QTest::addRow("%s: Draw, then F", kind) << QString(kind) << QKeySequence("D") << QKeySequence("F") << draw;
        QTest::addRow("%s: Draw, then S", kind) << QString(kind) << QKeySequence("D") << QKeySequence("S") << draw;
        // Shift+Left adds its own Scroll step after the Draw step that the key ended.
        QTest::addRow("%s: Draw, then Shift+Left", kind)
            << QString(kind) << QKeySequence("D") << QKeySequence("Shift+Left") << QStringList{"Draw", "Scroll"};
        // Fill and Select make no step from the press and move alone, so a key that ends them
        // leaves the history empty.
        QTest::addRow("%s: Fill, then D", kind) << QString(kind) << QKeySequence("F") << QKeySequence("D")
                                                << QStringList();
        QTest::addRow("%s: Select, then F", kind) << QString(kind) << QKeySequence("S") << QKeySequence("F")
                                                  << QStringList();
    }
    // The docks have no shape tools.
    QTest::newRow("image editor: Draw, then L")
        << QString("image editor") << QKeySequence("D") << QKeySequence("L") << draw;
    // A line from (0, 0) to (1, 0) covers the same two cells as a stroke, so withStroke holds for
    // it too.
    QTest::newRow("image editor: Line, then D")
        << QString("image editor") << QKeySequence("L") << QKeySequence("D") << QStringList{"Line"};
}

// A key pressed with the button held ends the gesture as the step it has
// made so far; the rest of the drag and the release do nothing.
void TestCanvasGestures::changeInTheMiddleOfAGesture()
{
    QFETCH(QString, kind);
    QFETCH(QKeySequence, tool);
    QFETCH(QKeySequence, key);
    QFETCH(QStringList, texts);
    CanvasHost host(kind, 0);
    Canvas *canvas = host.canvas;
    const QByteArray start = indices(host.picture(0));
    // Picture 0 must start blank so the cells of ink 3 can be told apart.
    QVERIFY(start.count('\0') == start.size());

    host.key(tool);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, host.at(QPoint(0, 0)));
    QTest::mouseMove(canvas, host.at(QPoint(1, 0)));
    // After this key, the moves to (2, 0) and (2, 1) and the release must change nothing.
    host.key(key);
    QTest::mouseMove(canvas, host.at(QPoint(2, 0)));
    QTest::mouseMove(canvas, host.at(QPoint(2, 1)));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, host.at(QPoint(2, 1)));

    QCOMPARE(host.texts(), texts);
    const QByteArray end = indices(host.picture(0));
    // The canvas and the document must agree once the gesture has ended.
    QCOMPARE(indices(canvas->image()), end);
    if (texts.isEmpty())
        QCOMPARE(end, start);
    // The first step holds exactly the stroke drawn before the key.
    while (host.stack.index() > 1)
        host.stack.undo();
    // In the Shift+Left rows the loop above undid the Scroll step, leaving only the Draw step.
    if (!texts.isEmpty())
        QCOMPARE(indices(host.picture(0)), withStroke(start));
    while (host.stack.canUndo())
        host.stack.undo();
    QCOMPARE(indices(host.picture(0)), start);
    QCOMPARE(indices(canvas->image()), start);
    while (host.stack.canRedo())
        host.stack.redo();
    QCOMPARE(indices(host.picture(0)), end);

    // The next press starts afresh, with the tool the key chose.
    host.stack.setIndex(0);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, host.at(QPoint(4, 4)));
    // setIndex(0) undoes every step, and a new command drops the redo steps, so a click that edits
    // leaves index 1. Only the Select tool, chosen by S, makes no step.
    QCOMPARE(host.stack.index(), key == QKeySequence("S") ? 0 : 1);
}

void TestCanvasGestures::otherPictureInTheMiddleOfAStroke_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("button");
    QTest::newRow("tile dock, next tile") << QString("tile dock") << QString("→");
    QTest::newRow("tile dock, previous tile") << QString("tile dock") << QString("←");
    QTest::newRow("sprite dock, next sprite") << QString("sprite dock") << QString("→");
    QTest::newRow("sprite dock, previous sprite") << QString("sprite dock") << QString("←");
}

// The stroke is filed under the picture it was drawn on, which keeps its
// pixels; the picture shown next is untouched by the rest of the drag.
void TestCanvasGestures::otherPictureInTheMiddleOfAStroke()
{
    QFETCH(QString, kind);
    QFETCH(QString, button);
    constexpr int drawn = 2;
    // The right arrow steps to picture 3 and the left arrow to picture 1; the stepper shows other
    // + 1 because it counts from 1.
    const int other = button == "→" ? 3 : 1;
    CanvasHost host(kind, drawn);
    Canvas *canvas = host.canvas;
    const QByteArray start = indices(host.picture(drawn));
    const QByteArray otherStart = indices(host.picture(other));
    QPushButton *step = host.stepperButton(button);
    QVERIFY(step);

    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, host.at(QPoint(0, 0)));
    QTest::mouseMove(canvas, host.at(QPoint(1, 0)));
    // Steps to another picture while the left button is still held on the canvas.
    QTest::mouseClick(step, Qt::LeftButton);
    QCOMPARE(host.stepper->value(), other + 1);
    QTest::mouseMove(canvas, host.at(QPoint(2, 0)));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, host.at(QPoint(2, 0)));

    // One Draw step holds the two cells drawn on picture 2 before the switch.
    QCOMPARE(host.texts(), QStringList{"Draw"});
    QCOMPARE(indices(host.picture(drawn)), withStroke(start));
    QCOMPARE(indices(host.picture(other)), otherStart);
    // The canvas now shows the other picture, untouched by the rest of the drag.
    QCOMPARE(indices(canvas->image()), otherStart);

    // Undo and redo touch only picture 2, even though the canvas shows another.
    host.stack.undo();
    QCOMPARE(indices(host.picture(drawn)), start);
    QCOMPARE(indices(host.picture(other)), otherStart);
    QCOMPARE(indices(canvas->image()), otherStart);
    host.stack.redo();
    QCOMPARE(indices(host.picture(drawn)), withStroke(start));
    QCOMPARE(indices(host.picture(other)), otherStart);
}

void TestCanvasGestures::secondButtonInTheMiddleOfAStroke_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"image editor", "tile dock", "sprite dock"})
        QTest::newRow(kind) << QString(kind);
}

// The stroke before the second press stays in the history as its own step.
void TestCanvasGestures::secondButtonInTheMiddleOfAStroke()
{
    QFETCH(QString, kind);
    CanvasHost host(kind, 0);
    Canvas *canvas = host.canvas;
    const QByteArray start = indices(host.picture(0));

    // The left press and move ink cells (0, 0) and (1, 0); the right press at (1, 0) ends that
    // step, and a second stroke runs on to (2, 0).
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, host.at(QPoint(0, 0)));
    QTest::mouseMove(canvas, host.at(QPoint(1, 0)));
    QTest::mousePress(canvas, Qt::RightButton, Qt::NoModifier, host.at(QPoint(1, 0)));
    QTest::mouseMove(canvas, host.at(QPoint(2, 0)));
    QTest::mouseRelease(canvas, Qt::RightButton, Qt::NoModifier, host.at(QPoint(2, 0)));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, host.at(QPoint(2, 0)));

    QCOMPARE(host.texts(), (QStringList{"Draw", "Draw"}));
    QByteArray end = withStroke(start);
    // The second step leaves cell (2, 0) at index 3, with (1, 0) already 3 from the first step.
    end[2] = 3;
    QCOMPARE(indices(host.picture(0)), end);
    // Each undo removes one step, the later one first.
    host.stack.undo();
    QCOMPARE(indices(host.picture(0)), withStroke(start));
    host.stack.undo();
    QCOMPARE(indices(host.picture(0)), start);
}

void TestCanvasGestures::secondButtonWithFill_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Qt::MouseButton>("first");
    QTest::addColumn<Qt::MouseButton>("second");
    // Each host gets both orders of the two buttons.
    for (const char *kind : {"image editor", "tile dock", "sprite dock"}) {
        QTest::addRow("%s: left, then right", kind) << QString(kind) << Qt::LeftButton << Qt::RightButton;
        QTest::addRow("%s: right, then left", kind) << QString(kind) << Qt::RightButton << Qt::LeftButton;
    }
}

// The second button ends the fill gesture as it ends a stroke: one fill runs
// on the release, not an ink fill and then a paper fill that floods on into
// the ink pixels beside the clicked area.
void TestCanvasGestures::secondButtonWithFill()
{
    QFETCH(QString, kind);
    QFETCH(Qt::MouseButton, first);
    QFETCH(Qt::MouseButton, second);
    CanvasHost host(kind, 0);
    Canvas *canvas = host.canvas;
    // With no tool key pressed yet, this click draws one dot of ink 3 at (5, 5) as a Draw step.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, host.at(QPoint(5, 5)));
    const QByteArray dotted = indices(host.picture(0));
    QCOMPARE(dotted.count('\3'), 1);

    host.key(QKeySequence("F"));
    QTest::mousePress(canvas, first, Qt::NoModifier, host.at(QPoint(0, 0)));
    QTest::mousePress(canvas, second, Qt::NoModifier, host.at(QPoint(0, 0)));
    QTest::mouseRelease(canvas, second, Qt::NoModifier, host.at(QPoint(0, 0)));
    QTest::mouseRelease(canvas, first, Qt::NoModifier, host.at(QPoint(0, 0)));

    QCOMPARE(host.texts(), (QStringList{"Draw", "Fill"}));
    const QByteArray inked = indices(host.picture(0));
    // Every cell, the dot included, must end at index 3, whichever button went down first.
    QCOMPARE(inked.count('\3'), inked.size());
    QCOMPARE(indices(canvas->image()), inked);
    // A single undo returns to the dotted picture, so the fill is one step.
    host.stack.undo();
    QCOMPARE(indices(host.picture(0)), dotted);
}

LUMIVEX_TEST_MAIN(TestCanvasGestures)

} // namespace tst_canvasgestures

#include "tst_canvasgestures.moc"
