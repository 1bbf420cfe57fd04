/*
 * Tests LayoutController on a QMainWindow that holds the seven docks it manages. The Window
 * fixture builds the docks and a ViewMenu, hands both to the controller and calls resetLayout, so
 * each test starts from the default arrangement. Tests that check areas, geometry or tab groups
 * show the window and wait until it is exposed first, because Qt places docks and creates tab bars
 * in its layout pass. Other tests cover the View menu entries, reset after the user has moved
 * docks, partial dock sets, saving and restoring through AppState, and state that cannot be read.
 */
#include "app/appstate.h"
#include "app/layoutcontroller.h"
#include "app/viewmenu.h"

#include "temporaryhome.h"
#include "tests/testmain.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace tst_layoutcontroller {

namespace {

// A main window with seven stand-in docks named like the real ones and a View menu.
struct Window {
    Window()
    {
        // names and titles are parallel lists. Dock i is built from entry i of each, and the
        // accessors and the Docks initializer both pick docks by that index, so the three must
        // keep the same order.
        const QStringList names = {"ProjectWindow", "paletteWindow", "TileEditor", "SpriteEditor",
                                   "TilePickerTool", "TileListWindow", "MapSpritesWindow"};
        const QStringList titles = {"Project", "Palette", "Tiles", "Sprites",
                                    "Tile Picker", "Blocks", "Map Sprites"};
        for (int i = 0; i < names.size(); ++i) {
            // Each dock has the window as parent, so it is destroyed with the window and needs no
            // cleanup of its own.
            auto *dock = new QDockWidget(titles.at(i), &window);
            dock->setObjectName(names.at(i));
            dock->setWidget(new QWidget(dock));
            docks << dock;
        }
        window.setCentralWidget(new QWidget(&window));
        // unreadableStateKeepsDefault expects this 1024x768 size to remain after a failed restore.
        window.resize(1024, 768);
        // The controller receives the menu so it can fill View > Window with the docks' toggles,
        // as viewMenuListsDockToggles checks.
        layout = std::make_unique<LayoutController>(
            &window,
            LayoutController::Docks{docks[0], docks[1], docks[2], docks[3], docks[4], docks[5], docks[6]},
            &menu);
        layout->resetLayout();
    }

    QDockWidget *project() const { return docks[0]; }
    QDockWidget *palette() const { return docks[1]; }
    QDockWidget *tiles() const { return docks[2]; }
    QDockWidget *sprites() const { return docks[3]; }
    QDockWidget *picker() const { return docks[4]; }
    QDockWidget *blocks() const { return docks[5]; }
    QDockWidget *mapSprites() const { return docks[6]; }

    // Each dock tab group's titles, left to right.
    QList<QStringList> tabGroups()
    {
        // Each bar keeps its tab order, but the list of groups is sorted, so the result does not
        // depend on findChildren order. For example, {"Blocks", "Map Sprites"} sorts before
        // {"Palette", "Tiles", "Sprites"} because "Blocks" < "Palette".
        QList<QStringList> groups;
        for (QTabBar *bar : window.findChildren<QTabBar *>()) {
            // The window keeps spare bars around, empty, until its next layout pass.
            if (!bar->isVisible() || bar->count() < 2)
                continue;
            QStringList titles;
            for (int i = 0; i < bar->count(); ++i)
                titles << bar->tabText(i);
            groups << titles;
        }
        std::sort(groups.begin(), groups.end());
        return groups;
    }

    QMainWindow window;
    ViewMenu menu;
    QList<QDockWidget *> docks;
    // Members are destroyed in reverse order, so the controller goes before the menu and the
    // window it points to.
    std::unique_ptr<LayoutController> layout;
};

} // namespace

class TestLayoutController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultLayout();
    void viewMenuListsDockToggles();
    void resetBringsDocksBack();
    void missingDocksAreSkipped();
    void layoutSurvivesRestart();
    void unreadableStateKeepsDefault();
};

void TestLayoutController::defaultLayout()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    QCOMPARE(w.window.dockWidgetArea(w.project()), Qt::LeftDockWidgetArea);
    QCOMPARE(w.window.dockWidgetArea(w.blocks()), Qt::LeftDockWidgetArea);
    QCOMPARE(w.window.dockWidgetArea(w.mapSprites()), Qt::LeftDockWidgetArea);
    QCOMPARE(w.window.dockWidgetArea(w.palette()), Qt::RightDockWidgetArea);
    QCOMPARE(w.window.dockWidgetArea(w.tiles()), Qt::RightDockWidgetArea);
    QCOMPARE(w.window.dockWidgetArea(w.sprites()), Qt::RightDockWidgetArea);
    QCOMPARE(w.window.dockWidgetArea(w.picker()), Qt::BottomDockWidgetArea);
    for (QDockWidget *dock : w.docks) {
        QVERIFY2(dock->isVisible(), qPrintable(dock->objectName()));
        QVERIFY2(!dock->isFloating(), qPrintable(dock->objectName()));
    }
    // The project browser stands alone above the blocks and map sprites.
    QVERIFY(w.window.tabifiedDockWidgets(w.project()).isEmpty());
    // A smaller bottom than mapSprites' top means the project dock sits above the others in the
    // same area, not beside them.
    QVERIFY(w.project()->geometry().bottom() < w.mapSprites()->geometry().top());
    QCOMPARE(w.tabGroups(), QList<QStringList>({{"Blocks", "Map Sprites"}, {"Palette", "Tiles", "Sprites"}}));
    QCOMPARE(w.window.tabPosition(Qt::LeftDockWidgetArea), QTabWidget::South);
    QCOMPARE(w.window.tabPosition(Qt::RightDockWidgetArea), QTabWidget::South);
    QCOMPARE(w.window.tabPosition(Qt::BottomDockWidgetArea), QTabWidget::South);
    QCOMPARE(w.window.tabShape(), QTabWidget::Rounded);
}

// This test needs no show, because the menu is filled when the controller is built. The list runs
// in dock order and ends with a fixed "Scratch Image Editor" entry.
void TestLayoutController::viewMenuListsDockToggles()
{
    Window w;
    QStringList entries;
    for (QAction *action : w.menu.windowMenu()->actions())
        entries << action->text();
    QCOMPARE(entries, QStringList({"Project", "Palette", "Tiles", "Sprites", "Tile Picker", "Blocks",
                                   "Map Sprites", "Scratch Image Editor"}));
    // The entry must be the dock's own toggleViewAction, so its checked state follows the dock's
    // visibility.
    QCOMPARE(w.menu.windowMenu()->actions().first(), w.project()->toggleViewAction());
}

void TestLayoutController::resetBringsDocksBack()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    // The default is disturbed three ways: a dock is hidden through its toggle, one is floated,
    // and one is moved to another area.
    w.picker()->toggleViewAction()->trigger();
    w.palette()->setFloating(true);
    w.window.addDockWidget(Qt::RightDockWidgetArea, w.project());
    QVERIFY(w.picker()->isHidden());
    QVERIFY(!w.picker()->toggleViewAction()->isChecked());

    // The reset runs through the menu action rather than a direct call, so the test also covers
    // the action's wiring.
    w.menu.resetLayoutAction()->trigger();
    QVERIFY(w.picker()->isVisible());
    QVERIFY(w.picker()->toggleViewAction()->isChecked());
    QCOMPARE(w.window.dockWidgetArea(w.picker()), Qt::BottomDockWidgetArea);
    QVERIFY(!w.palette()->isFloating());
    QCOMPARE(w.window.dockWidgetArea(w.palette()), Qt::RightDockWidgetArea);
    QCOMPARE(w.window.dockWidgetArea(w.project()), Qt::LeftDockWidgetArea);
    QCOMPARE(w.tabGroups(), QList<QStringList>({{"Blocks", "Map Sprites"}, {"Palette", "Tiles", "Sprites"}}));
}

void TestLayoutController::missingDocksAreSkipped()
{
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    ViewMenu menu;
    auto *project = new QDockWidget(QStringLiteral("Project"), &window);
    auto *tiles = new QDockWidget(QStringLiteral("Tiles"), &window);
    auto *sprites = new QDockWidget(QStringLiteral("Sprites"), &window);
    // Only three docks are given, so the other Docks fields keep their default values. The menu
    // then lists just those three plus the fixed entry.
    LayoutController layout(&window, {.projectWindow = project, .tileWindow = tiles, .spriteWindow = sprites},
                            &menu);
    layout.resetLayout();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.dockWidgetArea(project), Qt::LeftDockWidgetArea);
    // Tiles and sprites still form a tab group without the palette, which leads that group in the
    // full layout.
    QCOMPARE(window.tabifiedDockWidgets(tiles), QList<QDockWidget *>({sprites}));
    QStringList entries;
    for (QAction *action : menu.windowMenu()->actions())
        entries << action->text();
    QCOMPARE(entries, QStringList({"Project", "Tiles", "Sprites", "Scratch Image Editor"}));

    // A dock that went away is skipped too.
    delete tiles;
    layout.resetLayout();
    QVERIFY(sprites->isVisible());
}

void TestLayoutController::layoutSurvivesRestart()
{
    // The saved state must outlive the first window, so the inner block destroys that window
    // before a new AppState is loaded and restored into a fresh one.
    TemporaryHome home;
    {
        Window w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.tiles()->toggleViewAction()->trigger();
        w.window.addDockWidget(Qt::RightDockWidgetArea, w.project());
        w.window.resize(900, 600);
        AppState state;
        w.layout->saveState(state);
        state.saveState();
    }

    Window w;
    AppState state;
    state.loadState();
    // The restore happens before show, so the window first appears at the saved 900x600 size.
    w.layout->restoreState(state);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QCOMPARE(w.window.size(), QSize(900, 600));
    QVERIFY(w.tiles()->isHidden());
    QVERIFY(!w.tiles()->toggleViewAction()->isChecked());
    QCOMPARE(w.window.dockWidgetArea(w.project()), Qt::RightDockWidgetArea);
    QVERIFY(w.palette()->isVisible());

    // Its entry in View > Window shows the hidden dock again, in its old group.
    w.tiles()->toggleViewAction()->trigger();
    QVERIFY(w.tiles()->isVisible());
    // Showing the dock again puts it back in the palette's tab group, not on its own.
    QVERIFY(w.window.tabifiedDockWidgets(w.palette()).contains(w.tiles()));
}

// Bytes that are not a valid state, followed by an AppState with nothing set, must both leave the
// size, dock areas and tab groups at their defaults.
void TestLayoutController::unreadableStateKeepsDefault()
{
    TemporaryHome home;
    Window w;
    AppState state;
    state.setWindowState(QByteArray("not a layout"));
    state.setWindowGeometry(QByteArray(3, '\xff'));
    w.layout->restoreState(state);
    AppState empty;
    w.layout->restoreState(empty);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QCOMPARE(w.window.size(), QSize(1024, 768));
    QCOMPARE(w.window.dockWidgetArea(w.picker()), Qt::BottomDockWidgetArea);
    QCOMPARE(w.tabGroups(), QList<QStringList>({{"Blocks", "Map Sprites"}, {"Palette", "Tiles", "Sprites"}}));
}

// TestLayoutController is declared in this .cpp with Q_OBJECT, so its moc output is included at
// the end of the file.
LUMIVEX_TEST_MAIN(TestLayoutController)

} // namespace tst_layoutcontroller

#include "tst_layoutcontroller.moc"
