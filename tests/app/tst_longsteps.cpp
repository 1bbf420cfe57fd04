/*
 * Drives the main window through its own user interface while a long step runs, and checks two
 * things: the window ignores commands, and a close waits for the step. Window builds a MainWindow
 * inside a TemporaryHome. It opens a project, adds a palette so that the project has unsaved
 * changes, and installs a prompt that counts each question and answers Discard. longStep turns a
 * step name into a Step: a start that clicks through menus, file dialogs or an editor, and a done
 * check of what was produced. The callback passed to HeldWork holds what the user does during the
 * step. closeWaitsForTheStep runs the application's own event loop until the window closes.
 */
#include "menutesting.h"
#include "temporaryhome.h"
#include "app/documenttabview.h"
#include "app/filemenu.h"
#include "app/mainwindow.h"
#include "app/mapmenu.h"
#include "app/menubar.h"
#include "app/palettemenu.h"
#include "app/projectcontroller.h"
#include "app/projectwindow.h"
#include "app/spritemenu.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/mapgrid.h"
#include "editors/pixel/imageeditorview.h"
#include "editors/pixel/importimagedialog.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/heldwork.h"
#include "tests/testmain.h"
#include "widgets/backgroundwork.h"
#include "widgets/toolpalette.h"

#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

namespace tst_longsteps {

namespace {

// A picture of a few colours, large enough to be read on a worker.
QString writePicture(const QString &path, QSize size = QSize(1024, 1024))
{
    // Draws 8-pixel bands. A pixel is red when x/8 + y/8 is a multiple of 3; otherwise it is blue
    // in odd x/8 columns and black in even ones. For example, (8,0) gives a sum of 1 and column 1,
    // so it is blue.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = (x / 8 + y / 8) % 3 == 0 ? qRgb(255, 0, 0) : (x / 8) % 2 ? qRgb(0, 0, 255) : qRgb(0, 0, 0);
    }
    // An empty QString tells the caller that the image could not be saved.
    return picture.save(path) ? path : QString();
}

struct Window
{
    // The window must be active before any click is sent, so the QVERIFY stops here if it never
    // becomes active. The prompt counts each unsaved-changes question and answers Discard, so a
    // close goes ahead without a dialog.
    Window()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->projectController()->createProject(QStringLiteral("Castle"));
        window->projectController()->setUnsavedChangesPrompt([this](const QString &) {
            ++questions;
            return int(ProjectController::Discard);
        });
        // Something to lose, so that a close asks.
        window->project()->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    }

    MenuBar *menus() const { return window->menus(); }

    // A click on the menu's title in the menu bar, then on the entry.
    void chooseFromMenu(QMenu *menu, QAction *entry)
    {
        QMenuBar *bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
        // The entry's geometry only means something once the popup is showing, so the click on the
        // entry waits for it.
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    }

    // A click on the menu's title as the window system delivers it.
    void clickMenuTitle(QMenu *menu)
    {
        QMenuBar *bar = window->menuBar();
        // mapTo turns the title's centre from menu bar coordinates into window coordinates,
        // because the click goes to the QWindow handle. That way it passes through the window
        // system's path, not straight into the QMenuBar widget.
        const QPoint at = bar->mapTo(window.get(), bar->actionGeometry(menu->menuAction()).center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // What shows besides the main window and the progress: dialogs, menus.
    QStringList otherWindows() const
    {
        // Each entry is the class name, a space and the title, so a failure message names whatever
        // appeared. QProgressDialog windows are skipped because they are allowed to show during a
        // step.
        QStringList shown;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top != window.get() && !qobject_cast<QProgressDialog *>(top))
                shown << QString::fromLatin1(top->metaObject()->className()) + QLatin1Char(' ') + top->windowTitle();
        }
        return shown;
    }

    // home is declared before window, so window is destroyed first and the temporary home outlives
    // it.
    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
    // Counts the unsaved-changes questions; the prompt adds one per question.
    int questions = 0;
};

// Starts a long step through the window as the user would; what it made or
// wrote is then checked by `done`.
struct Step
{
    std::function<void(Window &)> start;
    std::function<bool(Window &)> done;
};

// Any name not matched below, including "Copy as Image", falls through to the last branch.
Step longStep(const QString &kind)
{
    if (kind == "Map > Import") {
        return {[](Window &w) {
                    // The map import uses a 256 by 128 picture and expects exactly one map
                    // afterwards.
                    const QString path = writePicture(w.home.filePath(QStringLiteral("meadow.png")), QSize(256, 128));
                    w.chooseFromMenu(w.menus()->mapMenu(), w.menus()->mapMenu()->importAction());
                    chooseFile(w.menus()->mapMenu()->importDialog(), path);
                },
                [](Window &w) { return w.window->project()->maps().size() == 1; }};
    }
    if (kind == "Palette > Import") {
        return {[](Window &w) {
                    const QString path = writePicture(w.home.filePath(QStringLiteral("dawn.png")));
                    w.chooseFromMenu(w.menus()->paletteMenu(), w.menus()->paletteMenu()->importAction());
                    chooseFile(w.menus()->paletteMenu()->importDialog(), path);
                },
                [](Window &w) { return w.window->project()->paletteNames().contains(QStringLiteral("dawn")); }};
    }
    if (kind == "Sprites > Import") {
        return {[](Window &w) {
                    const QString path = writePicture(w.home.filePath(QStringLiteral("bats.png")));
                    SpriteMenu *menu = w.menus()->spriteMenu();
                    w.chooseFromMenu(menu, menu->importAction());
                    chooseFile(menu->importFileDialog(), path);
                    // A sprite import opens a second dialog. The test clicks the image palette
                    // button, then whichever button reads Ok, and sends posted events so that
                    // whatever those clicks queued is handled before start returns.
                    SpriteEditor::ImportImageDialog *dialog = menu->imageDialog();
                    QTRY_VERIFY(dialog->isVisible());
                    QTest::mouseClick(dialog->imagePaletteButton(), Qt::LeftButton);
                    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                        if (button->text() == QStringLiteral("Ok"))
                            QTest::mouseClick(button, Qt::LeftButton);
                    }
                    QCoreApplication::sendPostedEvents();
                },
                [](Window &w) { return w.window->project()->spriteBanks().size() == 1; }};
    }
    if (kind == "image export") {
        return {[](Window &w) {
                    ImageEditor::View *scratch = w.window->tabView()->scratchEditor();
                    // A 1024 by 1024 two-colour indexed image filled with index 1 goes into the
                    // scratch editor. The test clicks the tool button bound to the Save action and
                    // names scratch.png in the export dialog; done only needs that file to be
                    // non-empty.
                    QImage picture(1024, 1024, QImage::Format_Indexed8);
                    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
                    picture.fill(1);
                    scratch->setImage(picture);
                    QAction *save = scratch->toolPalette()->action(Lumivex::Ui::Save);
                    for (QToolButton *button : scratch->toolPalette()->findChildren<QToolButton *>()) {
                        if (button->defaultAction() == save)
                            QTest::mouseClick(button, Qt::LeftButton);
                    }
                    QTRY_VERIFY(scratch->exportDialog()->isVisible());
                    chooseFile(scratch->exportDialog(), w.home.filePath(QStringLiteral("scratch.png")));
                },
                [](Window &w) { return QFileInfo(w.home.filePath(QStringLiteral("scratch.png"))).size() > 0; }};
    }
    return {[](Window &w) {
                // Builds a 256 by 256 map, opens it through the selection signal, selects the
                // whole tile layer and triggers the fourth context-menu action. done expects a
                // 2048 by 2048 clipboard image: 2048 / 256 = 8 pixels per tile on each side.
                Project *project = w.window->project();
                const QPointer<TileSet> tiles =
                    project->createTileSet(QStringLiteral("Walls"), project->palettes().first()->id(), 4, false);
                const QPointer<Map> map = project->createMap(QStringLiteral("Keep"), tiles->id(), QSize(256, 256));
                Q_EMIT w.window->projectWindow()->selectedMapChanged(map->id());
                auto *view = qobject_cast<MapEditor::View *>(w.window->tabView()->currentWidget());
                QVERIFY(view);
                view->grid()->setSelection(map->tileLayer()->rect());
                view->grid()->contextMenu()->actions().at(3)->trigger();
            },
            [](Window &) { return QGuiApplication::clipboard()->image().size() == QSize(2048, 2048); }};
}

} // namespace

// While a long step runs the main window takes no command and a close waits
// for the step, whatever the user does meanwhile.
class TestLongSteps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowTakesNoCommand();
    void closeWaitsForTheStep_data();
    void closeWaitsForTheStep();
};

// Map > Import starts once its file dialog has finished; while it runs the
// menus, Map > Import asked again, File > New and File > Open do nothing, and
// the import ends with its map.
void TestLongSteps::windowTakesNoCommand()
{
    Window w;
    const QString path = writePicture(w.home.filePath(QStringLiteral("meadow.png")), QSize(256, 128));
    MapMenu *menu = w.menus()->mapMenu();
    w.chooseFromMenu(menu, menu->importAction());
    // The spy records when the import dialog finishes, so the test can tell whether the step began
    // only after it closed.
    QSignalSpy finished(menu->importDialog(), &QDialog::finished);
    QStringList seen;
    // Stays at -1 if the callback never runs.
    qsizetype finishedWhileHeld = -1;
    {
        // During the step the test clicks the Map menu title, sends Ctrl+N and Ctrl+O to the
        // window, handles events, and then lists any other window that showed up.
        HeldWork held(HeldWork::Let, 1, [&] {
            finishedWhileHeld = finished.size();
            w.clickMenuTitle(menu);
            QTest::keyClick(w.window->windowHandle(), Qt::Key_N, Qt::ControlModifier);
            QTest::keyClick(w.window->windowHandle(), Qt::Key_O, Qt::ControlModifier);
            QCoreApplication::processEvents();
            seen = w.otherWindows();
        });
        chooseFile(menu->importDialog(), path);
        QCOMPARE(held.started(), 3);
        QCOMPARE(held.missed(), 0);
    }
    // The dialog had finished exactly once by the time the callback ran, and no menu or dialog
    // appeared from the three commands.
    QCOMPARE(finishedWhileHeld, 1);
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QStringLiteral(", "))));
    // No question was asked, so neither shortcut led to the unsaved-changes prompt.
    QCOMPARE(w.questions, 0);
    QVERIFY(!LongStep::isRunning());
    QCOMPARE(w.window->project()->maps().size(), 1);
    // The new map takes its name from the picture's base name: meadow.png becomes meadow.
    QCOMPARE(w.window->project()->maps().first()->name(), QStringLiteral("meadow"));
    // The window takes commands again.
    w.clickMenuTitle(w.menus()->mapMenu());
    QTRY_VERIFY(w.menus()->mapMenu()->isVisible());
    // Closes the popup so that no menu is left open when the window is destroyed.
    w.menus()->mapMenu()->close();
}

void TestLongSteps::closeWaitsForTheStep_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("quit");
    // Each of the five step kinds gets two rows, one closing through File > Quit and one through
    // the window system's close, ten rows in all.
    for (const char *kind : {"Map > Import", "Palette > Import", "Sprites > Import", "image export", "Copy as Image"}) {
        QTest::addRow("File > Quit during %s", kind) << kind << true;
        QTest::addRow("window manager's close during %s", kind) << kind << false;
    }
}

// File > Quit during a long step closes the window once the step has ended,
// with the save question as usual, and the application's event loop ends; the
// window manager's close is refused while the step runs.
void TestLongSteps::closeWaitsForTheStep()
{
    QFETCH(QString, kind);
    QFETCH(bool, quit);
    Window w;
    const Step step = longStep(kind);
    // These hold what the callback saw while the step was running; -1 means the callback never
    // ran.
    bool shownDuringTheStep = false;
    int questionsDuringTheStep = -1;
    bool ended = false;
    // closeAgain acts as a user who closes the window again after the first close was refused, so
    // it acts only in the window-system rows.
    QTimer closeAgain;
    {
        HeldWork held(HeldWork::Let, 1, [&] {
            if (quit)
                w.menus()->fileMenu()->quitAction()->trigger();
            else
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    w.window->windowHandle());
            shownDuringTheStep = w.window->isVisible();
            questionsDuringTheStep = w.questions;
        });
        // Refused: the user closes again once the step has ended.
        closeAgain.setInterval(10);
        QObject::connect(&closeAgain, &QTimer::timeout, &closeAgain, [&] {
            // It waits until the callback has run and no long step is still running. In quit rows
            // it never acts, because the quit is expected to close the window by itself once the
            // step ends.
            if (quit || LongStep::isRunning() || held.started() == 0)
                return;
            closeAgain.stop();
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                w.window->windowHandle());
        });
        closeAgain.start();
        // A zero-delay timer starts the step only once exec below is running, so the close that
        // follows can end that loop.
        QTimer::singleShot(0, w.window.get(), [&] { step.start(w); });
        // Against a hang only.
        QTimer limit;
        limit.setSingleShot(true);
        // After 120000 ms, two minutes, the limit clears ended and quits the loop, so a hang fails
        // the test instead of blocking it.
        QObject::connect(&limit, &QTimer::timeout, &limit, [&] {
            ended = false;
            QCoreApplication::quit();
        });
        limit.start(120000);
        // ended is set just before exec and only the limit clears it, so a true value afterwards
        // means something other than the limit ended the loop.
        ended = true;
        QApplication::exec();
    }
    QVERIFY2(ended, "The application's event loop did not end");
    // During the step the window stayed visible and asked nothing. Afterwards exactly one question
    // was asked, the Discard answer let the window close, and the step's result is there.
    QVERIFY(shownDuringTheStep);
    QCOMPARE(questionsDuringTheStep, 0);
    QCOMPARE(w.questions, 1);
    QVERIFY(!w.window->isVisible());
    QVERIFY(step.done(w));
}

LUMIVEX_TEST_MAIN(TestLongSteps)

} // namespace tst_longsteps

#include "tst_longsteps.moc"
