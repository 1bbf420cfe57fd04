/*
 * Checks that a value typed into an editor, but not yet confirmed with Return, counts as unsaved
 * work. The test crosses three fields with four ways of closing or saving, which makes twelve
 * rows. For each row a Window fixture creates, fills and saves the project "Castle". The test then
 * types into one field and takes one road while answeringBoxes answers "Save" to every box. It
 * records the questions asked, checks what is left of the window and project, and reads the saved
 * file back to compare map name, sprite name and delay.
 */
#include "app/filemenu.h"
#include "app/mainwindow.h"
#include "app/menubar.h"
#include "app/projectcontroller.h"
#include "app/projecttree.h"
#include "app/projectwindow.h"

#include "editors/map/mapeditorview.h"
#include "editors/map/mapgrid.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/spriteanimselector.h"
#include "editors/map/spritepropertiespopover.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"
#include "storage/projectstore.h"

#include "browsertesting.h"
#include "temporaryhome.h"
#include "windowgestures.h"
#include "tests/testmain.h"

#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QSpinBox>
#include <QTest>
#include <QWindow>

#include <memory>

namespace tst_typedatclose {

using BrowserTesting::answeringBoxes;
using BrowserTesting::contextMenu;
using BrowserTesting::findItem;

namespace {

// Field picks the editor that gets the typed value. Road picks how the project is then left or
// saved.
enum class Field { BrowserName, SpriteName, SpriteDelay };
enum class Road { FileClose, FileQuit, WindowClose, Save };

// The real window with a saved project "Castle": a map "Keep" with one
// placed sprite "Bat".
struct Window
{
    // The window is made active first because the menu clicks and the Ctrl+S shortcut later need
    // an active window. The project is saved through a chooser that returns the fixture's own
    // file, so no file dialog opens. The final check that the project is not dirty means any later
    // unsaved-changes question can only come from the typing.
    Window()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        controller()->createProject(QStringLiteral("Castle"));
        Project *open = window->project();
        Palette *palette = open->createPalette(DefaultPalette, QStringLiteral("Dusk"));
        TileSet *tiles = open->createTileSet(QStringLiteral("Walls"), palette->id(), 8);
        map = open->createMap(QStringLiteral("Keep"), tiles->id(), QSize(8, 6));
        SpriteBank *bank = open->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette->id());
        Map::PlacedSprite placed;
        placed.bank = bank->id();
        placed.sprite = 0;
        // openSpritePopover clicks map pixel (24, 24), which is 8 pixels right of and below this
        // position.
        placed.position = QPoint(16, 16);
        placed.name = QStringLiteral("Bat");
        map->addSprite(placed);
        // Every save writes to the file path, which readSaved opens once the road has been taken.
        controller()->setSaveFileChooser([this] { return file; });
        controller()->save();
        QVERIFY(!controller()->isDirty());
    }

    ProjectController *controller() const { return window->projectController(); }
    FileMenu *fileMenu() const { return window->menus()->fileMenu(); }

    // A click on the menu's title in the menu bar, then on the entry.
    void chooseFromMenu(QMenu *menu, QAction *entry)
    {
        QMenuBar *bar = window->menuBar();
        // The click lands on the centre of the menu's title. QTRY_VERIFY waits because the menu
        // opens asynchronously, and the entry can only be clicked once it is shown.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    }

    // Rename from the map's right-click menu in the browser; no Return.
    void typeMapName(const QString &name)
    {
        WindowGestures::clickDockTab(window.get(), QStringLiteral("Project"));
        ProjectTree *tree = window->projectWindow()->tree();
        QCOMPARE(contextMenu(tree, findItem(tree, QStringLiteral("Keep")), QStringLiteral("Rename")).size(), 3);
        // The inline editor that Rename opens is the only QLineEdit child of the viewport that
        // this test looks for. Ctrl+A selects "Keep" so that the typed name replaces it instead of
        // being added to it.
        auto *editor = tree->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, name);
    }

    // The map's tab, the sprite chosen in the Map Sprites dock and a click
    // on the placed sprite: its pop-over.
    MapEditor::SpritePropertiesPopover *openSpritePopover()
    {
        // Emitting the selection signal opens the map's tab without going through the tree. If the
        // current tab is not a map view, the cast gives null and so does the method, and the
        // caller's QVERIFY then fails.
        Q_EMIT window->projectWindow()->selectedMapChanged(map->id());
        auto *view = qobject_cast<MapEditor::View *>(window->tabView()->currentWidget());
        if (!view)
            return nullptr;
        WindowGestures::clickDockTab(window.get(), QStringLiteral("Map Sprites"));
        // The first sprite in the list must be chosen before the grid is clicked.
        QListView *list = window->mapSpritesWindow()->selector()->spriteList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(0, 0)).center());
        QTest::mouseClick(view->grid(), Qt::LeftButton, Qt::NoModifier,
                          view->grid()->gridGeometry().widgetPointFromMapPixel(QPoint(24, 24)));
        MapEditor::SpritePropertiesPopover *popover = view->spritePopover();
        // The method gives null when the click did not bring up the pop-over.
        return popover->isVisible() ? popover : nullptr;
    }

    // Typed into the pop-over's field, which keeps the focus: no Return.
    static void typeInto(QWidget *field, const QString &text)
    {
        // A spin box is clicked on its inner line edit. A plain line edit has no such child, so
        // the field itself is clicked. The keys go to the field in both cases.
        QWidget *edit = field->findChild<QLineEdit *>();
        QTest::mouseClick(edit ? edit : field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    // Members are built in the order they are declared, and file is computed from home, so home
    // must come first. The window is destroyed before home.
    TemporaryHome home;
    const QString file = home.filePath(QStringLiteral("castle.lumivex"));
    std::unique_ptr<MainWindow> window;
    // QPointer becomes null if the map is deleted, instead of being left dangling.
    QPointer<Map> map;
};

// An empty name or a delay of -1 marks a value that readSaved could not find in the file.
struct Saved
{
    QString mapName;
    QString spriteName;
    int spriteDelay = -1;
};

Saved readSaved(const QString &path)
{
    ProjectStore store;
    // A project is created in the store before load fills it. A failed load, or any count of maps
    // other than one, gives an all-empty Saved.
    Project *project = store.create(QStringLiteral("loading..."));
    if (!store.load(path) || project->maps().size() != 1)
        return {};
    const Map *map = project->maps().first();
    if (map->sprites().size() != 1)
        return {map->name(), QString(), -1};
    return {map->name(), map->sprites().first().name, map->sprites().first().initialDelay};
}

} // namespace

// A value typed into an editor and not yet confirmed is the user's work: the
// unsaved-changes question sees it, whichever road closes the project, and a
// save writes it.
class TestTypedAtClose : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typedValueIsAskedForAndSaved_data();
    void typedValueIsAskedForAndSaved();
};

void TestTypedAtClose::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

void TestTypedAtClose::typedValueIsAskedForAndSaved_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<Road>("road");

    const QList<QPair<const char *, Field>> fields{
        {"map name in the browser", Field::BrowserName},
        {"placed sprite's name", Field::SpriteName},
        {"placed sprite's delay", Field::SpriteDelay},
    };
    const QList<QPair<const char *, Road>> roads{
        {"File > Close", Road::FileClose},
        {"File > Quit", Road::FileQuit},
        {"the window's close", Road::WindowClose},
        {"Ctrl+S", Road::Save},
    };
    for (const auto &[fieldName, field] : fields) {
        for (const auto &[roadName, road] : roads)
            QTest::addRow("%s, %s", fieldName, roadName) << field << road;
    }
}

void TestTypedAtClose::typedValueIsAskedForAndSaved()
{
    QFETCH(Field, field);
    QFETCH(Road, road);

    Window w;
    // The expected values start as the ones the fixture saved. Only the field typed into is
    // changed below.
    Saved expected{QStringLiteral("Keep"), QStringLiteral("Bat"), 0};
    QPointer<QWidget> typed;
    if (field == Field::BrowserName) {
        w.typeMapName(QStringLiteral("Tower"));
        // typed is a QPointer because closing the project may destroy the editor.
        typed = w.window->projectWindow()->tree()->viewport()->findChild<QLineEdit *>();
        expected.mapName = QStringLiteral("Tower");
    } else {
        MapEditor::SpritePropertiesPopover *popover = w.openSpritePopover();
        QVERIFY(popover);
        if (field == Field::SpriteName) {
            typed = popover->findChild<QLineEdit *>(QStringLiteral("name"));
            Window::typeInto(typed, QStringLiteral("Owl"));
            expected.spriteName = QStringLiteral("Owl");
        } else {
            typed = popover->findChild<QSpinBox *>(QStringLiteral("initialDelay"));
            Window::typeInto(typed, QStringLiteral("120"));
            expected.spriteDelay = 120;
        }
    }
    QVERIFY(typed);

    // answeringBoxes answers "Save" to each box shown while the lambda runs. It returns their
    // texts as "title|text", which is the form compared below.
    const QStringList asked = answeringBoxes(QStringLiteral("Save"), [&] {
        switch (road) {
        case Road::FileClose:
            w.chooseFromMenu(w.fileMenu(), w.fileMenu()->closeAction());
            break;
        case Road::FileQuit:
            w.chooseFromMenu(w.fileMenu(), w.fileMenu()->quitAction());
            break;
        case Road::WindowClose:
            // What the window manager's close comes as.
            w.window->windowHandle()->close();
            break;
        case Road::Save:
            // Where the value was typed.
            // The browser's menu took the window's activation with it; a
            // shortcut works in the active window.
            w.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
            // Ctrl+S is sent to the field that still holds the typed, unconfirmed value.
            QTest::keyClick(typed, Qt::Key_S, Qt::ControlModifier);
            break;
        }
    });
    // A save asks nothing and leaves the project clean. Every other road asks exactly once.
    if (road == Road::Save) {
        QCOMPARE(asked, QStringList());
        QVERIFY(!w.controller()->isDirty());
    } else {
        QCOMPARE(asked, QStringList({"Unsaved Changes|Save the changes to Castle before closing it?"}));
    }
    // After Ctrl+S the project stays open, and File > Close leaves the window without a project.
    // Quit and the window's close hide the window.
    if (road == Road::Save)
        QVERIFY(w.window->project());
    else if (road == Road::FileClose)
        QVERIFY(!w.window->project());
    else
        QVERIFY(!w.window->isVisible());

    // For every road the saved file must hold the typed value, which proves that answering "Save"
    // wrote it.
    const Saved saved = readSaved(w.file);
    QCOMPARE(saved.mapName, expected.mapName);
    QCOMPARE(saved.spriteName, expected.spriteName);
    QCOMPARE(saved.spriteDelay, expected.spriteDelay);
}

LUMIVEX_TEST_MAIN(TestTypedAtClose)

} // namespace tst_typedatclose

#include "tst_typedatclose.moc"
