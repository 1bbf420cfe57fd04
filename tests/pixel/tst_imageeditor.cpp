/*
 * Drives the pixel image editor's view through its widgets as a user would: mouse strokes on the
 * canvas, tool-button clicks, keys, menus, and the export and new-image dialogs. It then checks
 * the picture, the undo stack and the signals. ImageEditorFixture builds a shown view over a blank
 * document with the default palette, its own undo stack and zoom level 2. It also maps image
 * pixels to widget positions so that strokes land on known pixels. Export cases write into
 * temporary folders and read the files back, and one refused export lowers the process's file-size
 * limit so that a write fails part way.
 */
#include "editors/pixel/imagedialog.h"
#include "editors/pixel/imageeditorview.h"

#include "editors/pixel/layer2image.h"
#include "model/image.h"
#include "model/palette.h"

#include "pixelindices.h"
#include "tests/heldwork.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QImageReader>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <csignal>

#include <sys/resource.h>

namespace tst_imageeditor {

using namespace Lumivex::Ui;

namespace {

struct ImageEditorFixture
{
    // Each slot makes its own fixture, so no picture, stack or palette carries over from one slot
    // to the next.
    explicit ImageEditorFixture(Lumivex::ImageMode mode = Lumivex::Layer2_320x256)
    {
        palette.setDefaultColours();
        // The Image document exists only inside the constructor. The view is handed its image, and
        // all later checks read the view.
        Image document(mode);
        view.setPalette(&palette);
        view.setImage(document.image());
        view.setUndoStack(&stack);
        view.resize(900, 700);
        view.show();
        // at() reads the zoom each time it is called, so a later zoom change still lands strokes
        // on the intended pixels.
        view.canvas()->setZoomLevel(2);
    }

    QPoint at(QPoint pixel) const
    {
        Canvas *canvas = view.canvas();
        // Maps an image pixel to the middle of its on-screen cell. It starts at the display
        // rectangle's corner, adds the pixel times the cell width (zoom) and cell height
        // (pixelHeight), then adds half a cell. At zoom 2 with a pixel height of 2, for example,
        // pixel (10,10) lands 21 across and 21 down from the corner.
        const QPoint point = canvas->displayRect().topLeft()
                             + QPoint(pixel.x() * canvas->zoom(), pixel.y() * canvas->pixelHeight())
                             + QPoint(canvas->zoom() / 2, canvas->pixelHeight() / 2);
        return point;
    }

    void stroke(const QList<QPoint> &pixels, Qt::MouseButton button = Qt::LeftButton)
    {
        Canvas *canvas = view.canvas();
        // The gesture is one press on the first pixel, a move over every pixel, and a release on
        // the last, which forms a single stroke. The list must not be empty, because first() and
        // last() are read.
        QTest::mousePress(canvas, button, Qt::NoModifier, at(pixels.first()));
        for (const QPoint &pixel : pixels)
            QTest::mouseMove(canvas, at(pixel));
        QTest::mouseRelease(canvas, button, Qt::NoModifier, at(pixels.last()));
    }

    QToolButton *button(ToolButton id) const
    {
        // Tool buttons are matched through their default action, because the palette hands out
        // actions by id. The function returns null when no button shows that action.
        QAction *action = view.toolPalette()->action(id);
        for (QToolButton *button : view.toolPalette()->findChildren<QToolButton *>())
            if (button->defaultAction() == action)
                return button;
        return nullptr;
    }

    void click(ToolButton id)
    {
        QToolButton *tool = button(id);
        // QVERIFY returns from this helper on failure, so the click is skipped rather than made on
        // a null button.
        QVERIFY(tool);
        QTest::mouseClick(tool, Qt::LeftButton);
    }

    int pixel(QPoint point) const { return view.image().pixelIndex(point); }

    // These are declared before view, so they are destroyed after it. Members are destroyed in
    // reverse order, and the view is given pointers to both.
    Palette palette;
    QUndoStack stack;
    ImageEditor::View view;
};

} // namespace

class TestImageEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolPaletteAtStart();
    void strokeIsOneUndoStep();
    void shownPictureSharesItsPixels();
    void scrollMovesMergeButStrokesDoNot();
    void pickSetsInkAndReturnsToDraw();
    void arrowKeysScrollTheCanvas();
    void gridMenu();
    void imageModes_data();
    void imageModes();
    void largeExportEncodedAside();
    void exportThroughDialog_data();
    void exportThroughDialog();
    void refusedExportIsReported_data();
    void refusedExportIsReported();
    void editsWithoutStackAreNotRecorded();
    void newImageDialog_data();
    void newImageDialog();
    void newImageDialogNeedsName();
};

void TestImageEditor::toolPaletteAtStart()
{
    ImageEditorFixture f;
    QCOMPARE(f.view.canvas()->ink(), 1);
    QCOMPARE(f.view.canvas()->paper(), 0);
    QCOMPARE(f.view.colourPalette()->primaryIndex(), 1);
    QCOMPARE(f.view.colourPalette()->secondaryIndex(), 0);
    QVERIFY(f.view.toolPalette()->action(Draw)->isChecked());
    QVERIFY(!f.view.toolPalette()->action(Grid)->isChecked());
    // These four tools must be shown but disabled. On failure, the second list reports the tool's
    // enum key name.
    for (ToolButton id : {Resize, Crop, Erase, Open}) {
        QToolButton *tool = f.button(id);
        QVERIFY(tool);
        QVERIFY(tool->isVisible());
        QVERIFY(!tool->isEnabled());
    }
    for (ToolButton id : {Draw, Line, Rectangle, RectangleFill, Circle, Fill, Pick, Select, ZoomIn, ZoomOut, MoveLeft,
                          MoveUp, MoveDown, MoveRight, Cut, Copy, Paste, Save})
        QVERIFY2(f.button(id) && f.button(id)->isEnabled(), QMetaEnum::fromType<ToolButton>().valueToKey(id));
    // CircleFill must have no action at all, not just a disabled one.
    QVERIFY(!f.view.toolPalette()->action(CircleFill));
    QVERIFY(dynamic_cast<EditTarget *>(static_cast<QWidget *>(&f.view)));

    // Two columns, however wide the colour palette below makes the side panel.
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    // Buttons have their final positions only once the window is exposed. Draw and Line must share
    // a row, with Rectangle starting the next row, which is what two columns means here.
    const int y = f.button(Draw)->y();
    QCOMPARE(f.button(Line)->y(), y);
    QVERIFY(f.button(Rectangle)->y() > y);
}

void TestImageEditor::strokeIsOneUndoStep()
{
    ImageEditorFixture f;
    const QImage before = f.view.image();
    QSignalSpy changed(&f.view, &ImageEditor::View::imageChanged);

    // Four pixels in one press-move-release gesture must make exactly one undo command.
    f.stroke({QPoint(10, 10), QPoint(11, 10), QPoint(12, 11), QPoint(13, 12)});
    QCOMPARE(f.stack.count(), 1);
    QCOMPARE(f.pixel(QPoint(10, 10)), 1);
    QCOMPARE(f.pixel(QPoint(13, 12)), 1);
    QVERIFY(changed.count() > 0);
    // The last imageChanged signal carries the picture as its first argument, and its indices must
    // match the view's current image.
    QCOMPARE(indices(changed.last().at(0).value<QImage>()), indices(f.view.image()));
    const QImage after = f.view.image();

    f.stroke({QPoint(50, 60), QPoint(52, 60)}, Qt::RightButton);   // paper over paper: still a stroke
    f.stroke({QPoint(20, 20), QPoint(20, 25)});
    QCOMPARE(f.stack.count(), 2);

    // The first undo must return the picture to the first stroke's result. The second must return
    // it to the blank start, and the spy's last picture must follow each undo.
    f.stack.undo();
    QCOMPARE(indices(f.view.image()), indices(after));
    f.stack.undo();
    QCOMPARE(indices(f.view.image()), indices(before));
    QCOMPARE(indices(changed.last().at(0).value<QImage>()), indices(before));
    f.stack.redo();
    QCOMPARE(indices(f.view.image()), indices(after));
}

void TestImageEditor::shownPictureSharesItsPixels()
{
    // As the tab view wires an image's tab: showing the picture in its
    // palette, painting it and taking an edit back keep one copy of the pixels.
    ImageEditorFixture f;
    // A 640x256 document replaces the fixture's picture and shares the fixture's palette.
    Image document(Lumivex::Layer2_640x256);
    document.setPalette(&f.palette);
    f.view.setImage(document.image());
    connect(&f.view, &ImageEditor::View::imageChanged, &document, &Image::setImage);
    // grab() paints the view once, so the shared-pixels check also covers painting.
    f.view.grab();
    // Equal constBits means the view and the document use one pixel buffer rather than two copies.
    QCOMPARE(f.view.image().constBits(), document.image().constBits());
    QCOMPARE(f.view.image().colorTable(), f.palette.colourTable());

    f.stroke({QPoint(10, 10), QPoint(12, 11)});
    // The stroke reaches the document through the imageChanged connection.
    QCOMPARE(document.image().pixelIndex(12, 11), 1);
    // After the stroke and the document's setImage, the two images must still share one buffer.
    QCOMPARE(f.view.image().constBits(), document.image().constBits());
}

void TestImageEditor::scrollMovesMergeButStrokesDoNot()
{
    ImageEditorFixture f;
    f.stroke({QPoint(0, 0)});
    // Clearing the stack after the stroke means only the scroll commands are counted.
    f.stack.clear();
    f.click(MoveLeft);
    f.click(MoveLeft);
    // Two MoveLeft clicks in a row merge into one command. On the 320-wide picture, the ink at
    // column 0 moves to 319 and then to 318.
    QCOMPARE(f.stack.count(), 1);
    QCOMPARE(f.pixel(QPoint(318, 0)), 1);   // wrapped round twice
    f.stroke({QPoint(5, 5)});
    // The stroke in between ends the merge, so the next MoveLeft becomes its own command, giving
    // three in all.
    QCOMPARE(f.stack.count(), 2);
    f.click(MoveLeft);
    QCOMPARE(f.stack.count(), 3);
    f.stack.undo();
    f.stack.undo();
    f.stack.undo();
    // Undoing all three commands must put the ink back at (0,0) and clear column 318.
    QCOMPARE(f.pixel(QPoint(0, 0)), 1);
    QCOMPARE(f.pixel(QPoint(318, 0)), 0);
}

void TestImageEditor::pickSetsInkAndReturnsToDraw()
{
    ImageEditorFixture f;
    // The layer has the fixture's 320x256 size and holds two distinct indices to pick from.
    Layer2Image layer(QSize(320, 256));
    layer.setPixel(QPoint(5, 5), 7);
    layer.setPixel(QPoint(6, 5), 9);
    f.view.setImage(layer.image());

    f.click(Pick);
    QVERIFY(f.view.toolPalette()->action(Pick)->isChecked());
    // A left click picks into the ink and the primary swatch, and the tool switches back to Draw.
    QTest::mouseClick(f.view.canvas(), Qt::LeftButton, Qt::NoModifier, f.at(QPoint(5, 5)));
    QCOMPARE(f.view.canvas()->ink(), 7);
    QCOMPARE(f.view.colourPalette()->primaryIndex(), 7);
    QVERIFY(f.view.toolPalette()->action(Draw)->isChecked());

    f.click(Pick);
    // A right click picks into the paper and the secondary swatch instead.
    QTest::mouseClick(f.view.canvas(), Qt::RightButton, Qt::NoModifier, f.at(QPoint(6, 5)));
    QCOMPARE(f.view.canvas()->paper(), 9);
    QCOMPARE(f.view.colourPalette()->secondaryIndex(), 9);
    QVERIFY(f.view.toolPalette()->action(Draw)->isChecked());

    // Draw is really active again: a click paints the picked ink.
    f.stack.clear();
    // After a clear, one stroke must paint index 7 and add exactly one command.
    f.stroke({QPoint(30, 30)});
    QCOMPARE(f.pixel(QPoint(30, 30)), 7);
    QCOMPARE(f.stack.count(), 1);
}

void TestImageEditor::arrowKeysScrollTheCanvas()
{
    ImageEditorFixture f;
    // At zoom 8 the picture is far wider and taller than the 900x700 view, so both scroll bars get
    // a range.
    f.view.canvas()->setZoomLevel(8);
    QVERIFY(f.view.horizontalBar()->maximum() > 0);
    QVERIFY(f.view.verticalBar()->maximum() > 0);
    QCOMPARE(f.view.canvas()->scrollOffset(), QPoint(0, 0));

    QKeyEvent right(QEvent::ShortcutOverride, Qt::Key_Right, Qt::NoModifier);
    // The keys arrive as ShortcutOverride events. It is enough that either offset moved, and both
    // bars must then show the offset.
    QApplication::sendEvent(&f.view, &right);
    QKeyEvent down(QEvent::ShortcutOverride, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&f.view, &down);
    const QPoint offset = f.view.canvas()->scrollOffset();
    QVERIFY(offset.x() != 0 || offset.y() != 0);
    QCOMPARE(f.view.horizontalBar()->value(), offset.x());
    QCOMPARE(f.view.verticalBar()->value(), offset.y());

    // The link also runs the other way: moving a bar moves the canvas.
    f.view.horizontalBar()->setValue(3);
    QCOMPARE(f.view.canvas()->scrollOffset().x(), 3);
}

void TestImageEditor::gridMenu()
{
    ImageEditorFixture f;
    QMenu *menu = f.view.gridMenu();
    QCOMPARE(menu->title(), QStringLiteral("Grid"));
    // The menu holds exactly two entries, in the order Lines then Checkers.
    QCOMPARE(menu->actions().size(), 2);
    QAction *lines = menu->actions().at(0);
    QAction *checkers = menu->actions().at(1);
    QCOMPARE(lines->text(), QStringLiteral("Lines"));
    QCOMPARE(checkers->text(), QStringLiteral("Checkers"));
    // The Checkers entry is the tool palette's own Grid action, and the Grid button opens this
    // menu.
    QCOMPARE(checkers, f.view.toolPalette()->action(Grid));
    QCOMPARE(f.button(Grid)->menu(), menu);

    const QImage plain = f.view.canvas()->grab().toImage();
    // Checking Lines must change the painted canvas, and unchecking it must restore the painting
    // pixel for pixel.
    lines->setChecked(true);
    QVERIFY(f.view.canvas()->grab().toImage() != plain);
    lines->setChecked(false);
    QCOMPARE(f.view.canvas()->grab().toImage(), plain);

    QSignalSpy activated(f.view.toolPalette(), &ToolPalette::actionActivated);
    // Grid starts unchecked, so triggering it reports Grid with checked set to true through
    // actionActivated.
    checkers->trigger();
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).value<ToolButton>(), Grid);
    QCOMPARE(activated.at(0).at(1).toBool(), true);
}

void TestImageEditor::imageModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    QTest::newRow("256x192") << int(Lumivex::Layer2_256x192) << QSize(256, 192);
    QTest::newRow("320x256") << int(Lumivex::Layer2_320x256) << QSize(320, 256);
    QTest::newRow("640x256") << int(Lumivex::Layer2_640x256) << QSize(640, 256);
    QTest::newRow("128x96") << int(Lumivex::LoRes_128x96) << QSize(128, 96);
}

void TestImageEditor::imageModes()
{
    QFETCH(int, mode);
    QFETCH(QSize, size);
    ImageEditorFixture f{Lumivex::ImageMode(mode)};
    QCOMPARE(f.view.image().size(), size);
    QCOMPARE(f.view.canvas()->layer().image().size(), size);

    // The far corner is reachable and drawn in.
    f.view.canvas()->setZoomLevel(1);
    const QPoint corner(size.width() - 1, size.height() - 1);
    f.view.resize(size + QSize(200, 200));
    f.stroke({corner});
    QCOMPARE(f.pixel(corner), 1);

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("picture.png"));
    // saved.pixel() returns a colour whatever format the file loads in, so the checks compare
    // against palette colours: 1 at the corner and 0 elsewhere.
    QVERIFY(f.view.exportImage(name));
    const QImage saved(name);
    QCOMPARE(saved.size(), size);
    QCOMPARE(QColor(saved.pixel(corner)), f.palette.colour(1));
    QCOMPARE(QColor(saved.pixel(0, 0)), f.palette.colour(0));
}

// A large picture is encoded on a worker thread with the progress on screen
// and the window handling events, and written whole.
void TestImageEditor::largeExportEncodedAside()
{
    ImageEditorFixture f;
    // Each pixel holds (x + y) % 7, so pixel (1000,23) holds 1023 % 7.
    QImage large(1024, 1024, QImage::Format_Indexed8);
    large.setColorTable(f.palette.colourTable());
    for (int y = 0; y < large.height(); ++y) {
        uchar *line = large.scanLine(y);
        for (int x = 0; x < large.width(); ++x)
            line[x] = uchar((x + y) % 7);
    }
    f.view.setImage(large);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("large.png"));
    {
        HeldWork held;
        // The export and the two counts are checked while held is alive. Exactly one started and
        // none missed are expected.
        QVERIFY(f.view.exportImage(name));
        QCOMPARE(held.started(), 1);
        QCOMPARE(held.missed(), 0);
    }
    // Once the block ends, no progress display may remain on screen.
    QVERIFY(!shownProgress());
    const QImage saved(name);
    QCOMPARE(saved.size(), large.size());
    QCOMPARE(QColor(saved.pixel(1000, 23)), f.palette.colour(1023 % 7));
    QCOMPARE(QColor(saved.pixel(0, 0)), f.palette.colour(0));
}

void TestImageEditor::exportThroughDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");
    // A name without a suffix gets .png added. A given suffix is kept as typed, and its letter
    // case does not affect which format is chosen.
    QTest::newRow("no suffix") << "shot" << "shot.png" << QByteArray("png");
    QTest::newRow("bmp") << "shot.bmp" << "shot.bmp" << QByteArray("bmp");
    QTest::newRow("upper-case suffix") << "shot.PNG" << "shot.PNG" << QByteArray("png");
}

void TestImageEditor::exportThroughDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    ImageEditorFixture f;
    QTemporaryDir dir;
    QSignalSpy failed(&f.view, &ImageEditor::View::exportFailed);

    f.click(Save);
    QFileDialog *dialog = f.view.exportDialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Image"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->setDirectory(dir.path());
    dialog->selectFile(dir.filePath(typed));
    // accept is called as a slot, the same as pressing the dialog's button.
    QMetaObject::invokeMethod(dialog, "accept");
    // The export starts once the dialog has finished.
    QCoreApplication::sendPostedEvents();

    // The reader reports the written file's format and size without decoding the whole picture.
    QImageReader reader(dir.filePath(written));
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(320, 256));
    QCOMPARE(failed.count(), 0);
}

void TestImageEditor::refusedExportIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    // An empty why means only the path must appear in the message. For the full-disk row, the
    // message must end with the system's text for that error.
    QTest::newRow("unknown suffix") << "picture.xyz" << "";
    QTest::newRow("no suffix") << "picture" << "";
    QTest::newRow("missing folder") << "no-such-folder/picture.png" << "";
    QTest::newRow("folder as file") << "folder.png" << "";
    // Over an older export, on a disk that takes no more than a small file,
    // the way a full one does.
    QTest::newRow("full disk") << "older.png" << "File too large";
}

void TestImageEditor::refusedExportIsReported()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    ImageEditorFixture f;
    QTemporaryDir dir;
    // folder.png is made a directory, so an export to that name must fail.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    const QString path = dir.filePath(name);
    const bool full = !why.isEmpty();
    const QByteArray older("an older export");
    // In the full-disk case an older file is written first. The picture is then replaced with
    // seeded random indices, which compress poorly, so its PNG is larger than the 16 KiB limit set
    // below.
    if (full) {
        QVERIFY(writeFile(path, older));
        QImage noise(320, 256, QImage::Format_Indexed8);
        noise.setColorTable(f.view.image().colorTable());
        QRandomGenerator random(16);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.scanLine(y)[x] = uchar(random.bounded(256));
        }
        f.view.setImage(noise);
    }
    QSignalSpy failed(&f.view, &ImageEditor::View::exportFailed);

    // Each refused export is expected to log a warning containing "Could not export".
    // ignoreMessage keeps that warning out of the output and also fails the test if it never
    // appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not export")));
    rlimit previous;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ would end the process when a write passes the limit. Ignoring it makes the write
    // fail with an error instead, whose text is "File too large".
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    if (full) {
        rlimit small = previous;
        // Only the soft limit is lowered. The previous limit and the signal handler are restored
        // right after the export, before any check that could return early.
        small.rlim_cur = 16 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    const bool exported = f.view.exportImage(path);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    QVERIFY(!exported);
    QCOMPARE(failed.count(), 1);
    const QString message = failed.at(0).at(0).toString();
    QVERIFY(message.contains(QDir::toNativeSeparators(path)));
    QVERIFY2(message.endsWith(why), qPrintable(message));
    QVERIFY(f.view.messageDialog()->isVisible());
    // A refused write over an existing file must leave the older contents intact. The other cases
    // must leave no file at the path.
    if (full)
        QCOMPARE(readFile(path), older);
    else
        QVERIFY(!QFileInfo(path).isFile());
}

void TestImageEditor::editsWithoutStackAreNotRecorded()
{
    ImageEditorFixture f;
    // With no stack, a stroke must still paint, and the fixture's own stack must stay empty.
    f.view.setUndoStack(nullptr);
    f.stroke({QPoint(3, 3)});
    QCOMPARE(f.pixel(QPoint(3, 3)), 1);
    QCOMPARE(f.stack.count(), 0);

    // A stack that goes away is dropped as well.
    auto stack = std::make_unique<QUndoStack>();
    f.view.setUndoStack(stack.get());
    // The stack is destroyed while the view still holds it, and the next stroke must still paint.
    stack.reset();
    f.stroke({QPoint(4, 4)});
    QCOMPARE(f.pixel(QPoint(4, 4)), 1);
}

void TestImageEditor::newImageDialog_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("paletteItem");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("palette");
    // resolution and paletteItem are combo-box rows. The palette column names the project palette
    // whose id is expected, or gives an id string directly.
    QTest::newRow("new empty palette") << 0 << 0 << int(Lumivex::Layer2_256x192) << QString();
    QTest::newRow("default Next colours") << 1 << 1 << int(Lumivex::Layer2_320x256)
                                          << "{00000000-0000-0000-0000-000000000001}";
    QTest::newRow("project palette, 640x256") << 2 << 3 << int(Lumivex::Layer2_640x256) << "second";
    QTest::newRow("project palette, 128x96") << 3 << 2 << int(Lumivex::LoRes_128x96) << "first";
}

void TestImageEditor::newImageDialog()
{
    QFETCH(int, resolution);
    QFETCH(int, paletteItem);
    QFETCH(int, mode);
    QFETCH(QString, palette);
    Palette first;
    first.setName(QStringLiteral("First"));
    Palette second;
    second.setName(QStringLiteral("Second"));
    ImageDialog dialog;
    dialog.show({&first, &second});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Image"));
    // Four entries are expected: the new-palette item, one other fixed item, then the two project
    // palettes in the order passed.
    QCOMPARE(dialog.paletteBox()->count(), 4);
    QCOMPARE(dialog.paletteBox()->itemText(0), QStringLiteral("* Create a new empty palette"));
    QCOMPARE(dialog.paletteBox()->itemText(3), QStringLiteral("Second"));
    QCOMPARE(dialog.resolutionBox()->itemText(2), QStringLiteral("640x256 16 colours"));

    QSignalSpy accepted(&dialog, &ImageDialog::accepted);
    QTest::keyClicks(dialog.nameEdit(), QStringLiteral("Title"));
    dialog.resolutionBox()->setCurrentIndex(resolution);
    dialog.paletteBox()->setCurrentIndex(paletteItem);
    // Return in the name field accepts the dialog. It emits the name, the mode and the palette id,
    // and then hides the dialog.
    QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.at(0).at(0).toString(), QStringLiteral("Title"));
    QCOMPARE(int(accepted.at(0).at(1).value<Lumivex::ImageMode>()), mode);
    // The names "first" and "second" stand for the palettes made above, since their ids exist only
    // at run time. Any other value is parsed as a QUuid.
    const QUuid expected = palette == "first" ? first.id() : palette == "second" ? second.id() : QUuid(palette);
    QCOMPARE(accepted.at(0).at(2).toUuid(), expected);
    QVERIFY(!dialog.isVisible());
}

void TestImageEditor::newImageDialogNeedsName()
{
    ImageDialog dialog;
    dialog.show({});
    QSignalSpy accepted(&dialog, &ImageDialog::accepted);
    // Return with an empty name is refused: no accepted signal is emitted, the dialog stays open,
    // and a visible label asks for a name.
    QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    bool shown = false;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        shown = shown || (label->isVisible() && label->text() == QStringLiteral("Please enter a name"));
    QVERIFY(shown);

    dialog.show({});   // the message goes with a fresh show
    // After the fresh show, no visible label may still carry the name prompt.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        QVERIFY(!label->isVisible() || label->text() != QStringLiteral("Please enter a name"));
}

LUMIVEX_TEST_MAIN(TestImageEditor)

} // namespace tst_imageeditor

#include "tst_imageeditor.moc"
