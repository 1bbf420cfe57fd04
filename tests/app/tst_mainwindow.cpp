/*
 * Tests MainWindow inside a TemporaryHome that is recreated for each test function, so files
 * written under .config/lumivex by one test never reach the next. The tests cover the first
 * window's layout and menus, and how the title, status bar, project browser and menus follow the
 * ProjectController as a project is created, saved and closed. They also cover the View menu
 * toggles, error reporting, and how window state and preferences are written on close and read
 * back by the next MainWindow. The close tests install prompt and save-file callbacks on the
 * controller so that no real dialog opens, and they check the order in which state is written and
 * the project is closed.
 */
#include "app/mainwindow.h"

#include "model/palette.h"
#include "model/project.h"
#include "model/tileset.h"

#include "temporaryhome.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace tst_mainwindow {

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void firstWindow();
    void projectFollowsController();
    void statusShowsProjectPath();
    void statusBarToggledFromViewMenu();
    void resetLayoutFromViewMenu();
    void errorsShownInMessageDialog();
    void stateRestoredOnNextStart();
    void laterShowRestoresNothing();
    void cancelKeepsWindowAndWritesNothing();
    void discardWritesStateAndClosesProjectAfter();

private:
    QString configFile(const QString &name) const
    {
        return _home->filePath(QStringLiteral(".config/lumivex/") + name);
    }

    std::unique_ptr<TemporaryHome> _home;
};

void TestMainWindow::initTestCase()
{
    // Set once before any window exists; firstWindow expects this name as the bare window title
    // and status text.
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

void TestMainWindow::init()
{
    // A fresh home for each test, so a state file written by one test cannot be restored in
    // another; cleanup deletes it.
    _home = std::make_unique<TemporaryHome>();
}

void TestMainWindow::cleanup()
{
    _home.reset();
}

void TestMainWindow::firstWindow()
{
    // With an empty home neither the state file nor the settings file exists, so these two
    // warnings are expected. QTest also fails the test if either warning is not printed.
    QTest::ignoreMessage(QtWarningMsg, "Open state.json failed");
    QTest::ignoreMessage(QtWarningMsg, "Failed to open settings json file");
    MainWindow window;
    QVERIFY(window.isVisible());
    QCOMPARE(window.size(), QSize(1024, 768));
    QCOMPARE(window.windowTitle(), QStringLiteral("Lumivex"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Lumivex"));
    QCOMPARE(window.centralWidget(), window.tabView());
    QCOMPARE(window.menuBar(), window.menus());
    QVERIFY(window.findChild<QToolBar *>(QStringLiteral("File Toolbar")));

    QStringList titles;
    QStringList enabled;
    for (QAction *action : window.menus()->actions()) {
        titles << action->text();
        if (action->isEnabled())
            enabled << action->text();
    }
    QCOMPARE(titles, QStringList({"File", "Edit", "Palette", "Tiles", "Map", "Sprites", "Image", "View", "Help"}));
    // Without a project, only File, Edit, View and Help are enabled.
    QCOMPARE(enabled, QStringList({"File", "Edit", "View", "Help"}));

    FileMenu *file = window.menus()->fileMenu();
    QVERIFY(file->newAction()->isEnabled());
    QVERIFY(file->openAction()->isEnabled());
    QVERIFY(!file->saveAction()->isEnabled());
    QVERIFY(!file->closeAction()->isEnabled());
    // An empty recent-files list shows a single None entry.
    QCOMPARE(file->recentMenu()->actions().first()->text(), QStringLiteral("None"));
    // Nothing remembered yet: the open dialog starts in the working directory.
    QCOMPARE(file->lastDirectory(), QDir::currentPath());

    ProjectWindow *browser = window.projectWindow();
    QCOMPARE(window.dockWidgetArea(browser), Qt::LeftDockWidgetArea);
    QVERIFY(browser->isVisible());
    // The browser is shown but stays inactive until a project exists.
    QVERIFY(!browser->isActive());
    ViewMenu *view = window.menus()->viewMenu();
    QStringList entries;
    for (QAction *action : view->windowMenu()->actions())
        entries << action->text();
    QCOMPARE(entries, QStringList({"Project", "Palette Editor", "Tile Editor", "Sprite Editor", "Tiles", "Map Objects",
                                   "Map Sprites", "Scratch Image Editor"}));
    QCOMPARE(window.dockWidgetArea(window.blockSelectorWindow()), Qt::LeftDockWidgetArea);
    // The block selector is tabbed together with the map sprites window and with no other dock.
    QCOMPARE(window.tabifiedDockWidgets(window.blockSelectorWindow()),
             QList<QDockWidget *>({window.mapSpritesWindow()}));
    QVERIFY(!view->scratchAction()->isEnabled());
    QVERIFY(view->statusBarAction()->isChecked());
}

void TestMainWindow::projectFollowsController()
{
    MainWindow window;
    ProjectController *controller = window.projectController();
    controller->createProject(QStringLiteral("Castle"));
    // The window shows the controller's own project, and the title gains " - " and the project
    // name.
    QCOMPARE(window.project(), controller->project());
    QCOMPARE(window.windowTitle(), QStringLiteral("Lumivex - Castle"));
    ProjectWindow *browser = window.projectWindow();
    QVERIFY(browser->isActive());
    QCOMPARE(browser->tree()->root()->text(0), QStringLiteral("Castle"));
    QVERIFY(window.menus()->viewMenu()->scratchAction()->isEnabled());
    // The browser follows the open project.
    Project *open = window.project();
    const QUuid palette = open->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = open->createTileSet(QStringLiteral("Walls"), palette, 4)->id();
    open->createMap(QStringLiteral("Keep"), tiles, QSize(2, 2));
    // A map added to the project shows up at once as the first child of the browser's Map group.
    QCOMPARE(browser->tree()->group(ProjectTree::ProjectNode::Map)->child(0)->text(0), QStringLiteral("Keep"));
    // With a project open, every top-level menu is enabled.
    for (QAction *action : window.menus()->actions())
        QVERIFY2(action->isEnabled(), qPrintable(action->text()));
    QVERIFY(window.menus()->fileMenu()->saveAction()->isEnabled());

    // The project's own messages reach the status bar and the message dialog.
    Q_EMIT window.project()->showMessage(QStringLiteral("Palette created"), 0);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Palette created"));

    // Closing returns the title, browser and menus to the no-project state checked in firstWindow,
    // while the tab view stays enabled.
    controller->close();
    QVERIFY(!window.project());
    QCOMPARE(window.windowTitle(), QStringLiteral("Lumivex"));
    QVERIFY(!browser->isActive());
    QVERIFY(!window.menus()->viewMenu()->scratchAction()->isEnabled());
    QStringList enabled;
    for (QAction *action : window.menus()->actions()) {
        if (action->isEnabled())
            enabled << action->text();
    }
    QCOMPARE(enabled, QStringList({"File", "Edit", "View", "Help"}));
    QVERIFY(!window.menus()->fileMenu()->closeAction()->isEnabled());
    QVERIFY(window.tabView()->isEnabled());
}

void TestMainWindow::statusShowsProjectPath()
{
    MainWindow window;
    ProjectController *controller = window.projectController();
    controller->createProject(QStringLiteral("Castle"));
    // Clearing a message reveals the permanent text, which names the project. After a save, the
    // saved message shows first; clearing it then shows the name with the path in brackets.
    window.statusBar()->clearMessage();
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Lumivex - Castle"));

    const QString path = _home->filePath(QStringLiteral("castle.lumivex"));
    controller->setSaveFileChooser([path] { return path; });
    controller->save();
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Saved Castle to %1").arg(path));
    window.statusBar()->clearMessage();
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Castle [%1]").arg(path));

    // Once closed, neither the title nor the status line names the project.
    controller->close();
    QCOMPARE(window.windowTitle(), QStringLiteral("Lumivex"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Lumivex"));
    // A passing message that is cleared falls back to plain Lumivex, not to the closed project's
    // name.
    window.statusBar()->showMessage(QStringLiteral("Passing"), 0);
    window.statusBar()->clearMessage();
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Lumivex"));
}

void TestMainWindow::statusBarToggledFromViewMenu()
{
    MainWindow window;
    QAction *entry = window.menus()->viewMenu()->statusBarAction();
    // Each trigger flips both the bar's visibility and the check mark, so two triggers return to
    // the start.
    entry->trigger();
    QVERIFY(window.statusBar()->isHidden());
    QVERIFY(!entry->isChecked());
    entry->trigger();
    QVERIFY(window.statusBar()->isVisible());
    QVERIFY(entry->isChecked());
}

void TestMainWindow::resetLayoutFromViewMenu()
{
    MainWindow window;
    ProjectWindow *browser = window.projectWindow();
    // The browser is moved to the right and hidden first, so Reset Layout has to bring it back to
    // the left and show it.
    window.addDockWidget(Qt::RightDockWidgetArea, browser);
    browser->toggleViewAction()->trigger();
    QVERIFY(browser->isHidden());

    window.menus()->viewMenu()->resetLayoutAction()->trigger();
    QCOMPARE(window.dockWidgetArea(browser), Qt::LeftDockWidgetArea);
    QVERIFY(browser->isVisible());
}

void TestMainWindow::errorsShownInMessageDialog()
{
    MainWindow window;
    // The file name contains <b> and the content is not a zip archive. The explanation label must
    // be plain text, so the tag shows literally instead of turning the text bold.
    const QString bad = _home->filePath(QStringLiteral("<b>bad.lumivex"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("garbage");
    file.close();

    Q_EMIT window.menus()->fileMenu()->openProject(bad);
    QVERIFY(window.messageDialog()->isVisible());
    // The dialog is window-modal; the window stays enabled and keeps updating, and no project is
    // opened.
    QCOMPARE(window.messageDialog()->windowModality(), Qt::WindowModal);
    QVERIFY(!window.project());
    QVERIFY(window.isEnabled());
    QVERIFY(window.updatesEnabled());
    bool found = false;
    bool why = false;
    // found needs the summary label. why needs a visible plain-text label giving the cause, with
    // the file path on a second line.
    for (QLabel *label : window.messageDialog()->findChildren<QLabel *>()) {
        found = found || label->text() == QLatin1String("Invalid project file");
        why = why
              || (label->text() == QStringLiteral("Not a zip archive\nFile: %1").arg(bad)
                  && label->textFormat() == Qt::PlainText && label->isVisible());
    }
    QVERIFY(found);
    QVERIFY(why);
}

void TestMainWindow::stateRestoredOnNextStart()
{
    const QString recentA = _home->filePath(QStringLiteral("a/one.lumivex"));
    const QString recentB = _home->filePath(QStringLiteral("b/two.lumivex"));
    const QString folder = _home->filePath(QStringLiteral("projects"));
    QDir().mkpath(folder);
    {
        // The first window changes its size, position, toolbar and browser areas, two recent
        // files, the last directory and one preference. Closing it must write both files.
        MainWindow window;
        window.resize(900, 640);
        window.move(40, 30);
        window.addToolBar(Qt::LeftToolBarArea, window.findChild<QToolBar *>(QStringLiteral("File Toolbar")));
        window.addDockWidget(Qt::RightDockWidgetArea, window.projectWindow());
        window.menus()->fileMenu()->addRecentFile(recentA);
        window.menus()->fileMenu()->addRecentFile(recentB);
        window.menus()->fileMenu()->setLastDirectory(folder);
        window.preferencesDialog()->fromJson(QJsonDocument(QJsonObject{
            {QStringLiteral("general"), QJsonObject{{QStringLiteral("backupOnSave"), false}}}}));
        QVERIFY(!window.preferencesDialog()->generalPage()->backupOnSave());
        // With no project open, nothing is asked and close succeeds.
        QVERIFY(window.close());
    }
    QVERIFY(QFile::exists(configFile(QStringLiteral("state.json"))));
    QVERIFY(QFile::exists(configFile(QStringLiteral("preferences.json"))));

    MainWindow window;
    QCOMPARE(window.size(), QSize(900, 640));
    QCOMPARE(window.toolBarArea(window.findChild<QToolBar *>(QStringLiteral("File Toolbar"))),
             Qt::LeftToolBarArea);
    QCOMPARE(window.dockWidgetArea(window.projectWindow()), Qt::RightDockWidgetArea);
    // Recent files come back newest first: B was added last, so B leads.
    QCOMPARE(window.menus()->fileMenu()->recentFiles(), QStringList({recentB, recentA}));
    QCOMPARE(window.menus()->fileMenu()->lastDirectory(), folder);
    QVERIFY(!window.preferencesDialog()->generalPage()->backupOnSave());
    // The tile zoom was never changed, and it comes back as 8.
    QCOMPARE(window.appState()->tileZoom(), 8);
}

void TestMainWindow::laterShowRestoresNothing()
{
    MainWindow window;
    window.menus()->fileMenu()->addRecentFile(QStringLiteral("/kept.lumivex"));
    // A separate AppState saves a different recent list to disk after the window has shown. Hiding
    // and showing the window again must keep the window's own list rather than reload it.
    AppState other;
    other.setRecentFiles({QStringLiteral("/from/file.lumivex")});
    other.saveState();

    window.hide();
    window.show();
    QCOMPARE(window.menus()->fileMenu()->recentFiles(), QStringList({"/kept.lumivex"}));
}

void TestMainWindow::cancelKeepsWindowAndWritesNothing()
{
    MainWindow window;
    QStringList asked;
    // Each question is answered with Cancel. The renamed project counts as unsaved, and the
    // question names it by its new name.
    window.projectController()->setUnsavedChangesPrompt([&asked](const QString &name) {
        asked << name;
        return int(ProjectController::Cancel);
    });
    window.projectController()->createProject(QStringLiteral("Castle"));
    window.project()->setName(QStringLiteral("Changed"));

    // A cancelled close returns false, keeps both the window and the project, and writes neither
    // config file.
    QVERIFY(!window.close());
    QCOMPARE(asked, QStringList({"Changed"}));
    QVERIFY(window.isVisible());
    QVERIFY(window.project());
    QVERIFY(!QFile::exists(configFile(QStringLiteral("state.json"))));
    QVERIFY(!QFile::exists(configFile(QStringLiteral("preferences.json"))));

    // Quit from the File menu takes the same road.
    window.menus()->fileMenu()->quitAction()->trigger();
    QCOMPARE(asked.size(), 2);
    QVERIFY(window.isVisible());
}

void TestMainWindow::discardWritesStateAndClosesProjectAfter()
{
    // events records the order: the window's close returns first, and the project closes only
    // later, by which time state.json exists. The bool prints as 1 for true.
    QStringList events;
    {
        MainWindow window;
        ProjectController *controller = window.projectController();
        controller->setUnsavedChangesPrompt([](const QString &) { return int(ProjectController::Discard); });
        const QString path = _home->filePath(QStringLiteral("castle.lumivex"));
        controller->setSaveFileChooser([path] { return path; });
        controller->createProject(QStringLiteral("Castle"));
        controller->save();
        window.project()->setName(QStringLiteral("Unsaved name"));
        connect(controller, &ProjectController::projectClosed, &window, [&] {
            events << QStringLiteral("closed, state written: %1")
                          .arg(QFile::exists(configFile(QStringLiteral("state.json"))));
        });

        QVERIFY(window.close());
        // Right after close() the project is still open; projectClosed fires only when the window
        // goes out of scope at the end of the block.
        QVERIFY(window.project());
        events << QStringLiteral("window closed");
    }
    QCOMPARE(events, QStringList({"window closed", "closed, state written: 1"}));

    ProjectStore store;
    // The placeholder name is replaced by load. Getting Castle back shows that Discard dropped the
    // rename and the saved file kept its original name.
    Project *project = store.create(QStringLiteral("loading..."));
    QVERIFY(store.load(_home->filePath(QStringLiteral("castle.lumivex"))));
    QCOMPARE(project->name(), QStringLiteral("Castle"));
}

LUMIVEX_TEST_MAIN(TestMainWindow)

} // namespace tst_mainwindow

#include "tst_mainwindow.moc"
