/*
 * Exercises ProjectActions, which turns requests from the menus and the project browser into
 * creations, copies, deletions and imports on a Project, and keeps the docks and menus in step.
 * Each test builds a Shell: a main window holding every dock and menu the actions are given, plus
 * a project with a palette, three tile sets, a block list, a map, a sprite bank and an image.
 * DocumentLog stands in for the document hooks and records each open, close and undo-stack request
 * as text, so tests can compare the exact sequence. Tests either emit menu signals or call the
 * actions directly. They then check the project, the browser tree, the docks, menu action states
 * and any refusal or import error box.
 */
#include "app/menubar.h"
#include "app/projectactions.h"
#include "app/projectcontroller.h"
#include "app/projectwindow.h"

#include "editors/map/blockselectorwindow.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/spriteanimselector.h"
#include "editors/pixel/palettewindow.h"
#include "editors/pixel/spritewindow.h"
#include "editors/pixel/tilepickertool.h"
#include "editors/pixel/tilewindow.h"
#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "browsertesting.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QDir>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tst_projectactions {

using Node = ProjectTree::ProjectNode;

namespace {

// What the document side was asked to do, in order: "open map <name>" etc.
struct DocumentLog {
    // Each hook appends one line here, and tests compare the whole list, so both which requests
    // were made and their order are checked.
    QStringList calls;
    // Guarded pointer: once the project object is destroyed, nameOf stops looking items up and
    // logs the braced id.
    QPointer<Project> project;

    // Looks the id up as a map, then as a block list, and falls back to the first 8 characters of
    // the braceless id; for example the map "Level" yields "open map Level".
    QString nameOf(const QUuid &id) const
    {
        if (!project)
            return id.toString();
        if (const QPointer<Map> map = project->map(id))
            return map->name();
        if (const QPointer<MapObjects> blocks = project->blockList(id))
            return blocks->name();
        return id.toString(QUuid::WithoutBraces).left(8);
    }

    // The lambdas capture this, so the log must outlive the ProjectActions built from them. close
    // and undo log the braced id from id.toString(), which tests match with the same call.
    // mapsWithStepsNaming always answers with an empty list.
    ProjectActions::Documents hooks()
    {
        return {
            .openMap = [this](const QUuid &id) { calls << QStringLiteral("open map ") + nameOf(id); },
            .openBlocks = [this](const QUuid &id) { calls << QStringLiteral("open blocks ") + nameOf(id); },
            .closeDocument = [this](ProjectTree::ProjectNode, const QUuid &id) { calls << QStringLiteral("close ") + id.toString(); },
            .removeUndoStack = [this](ProjectTree::ProjectNode, const QUuid &id) { calls << QStringLiteral("undo ") + id.toString(); },
            .mapsWithStepsNaming = [](const QUuid &) { return QList<QUuid>(); },
        };
    }
};

// The shell around the actions: the docks and menus they keep in line, a
// project with a tile set used by a map, one with block sets, a free tile set,
// a sprite bank and an image.
struct Shell {
    QMainWindow window;
    FileMenu fileMenu;
    // Declared after window and fileMenu, so both already exist when the controller is constructed
    // with them.
    ProjectController controller{&window, &fileMenu};
    ProjectWindow browser{&window};
    PaletteWindow paletteWindow{&window};
    TileWindow tileWindow{&window};
    SpriteWindow spriteWindow{&window};
    TilePickerTool picker{&window};
    BlockSelectorWindow blockSelector{&window};
    MapSpritesWindow mapSprites{&window};
    MenuBar menus{&window};
    // Declared before actions, so it is destroyed after the actions that hold its lambdas.
    DocumentLog log;
    // Built in the constructor body, once every view it is given exists.
    std::unique_ptr<ProjectActions> actions;

    // Taken from the controller once in the constructor and never refreshed, even after
    // controller.close().
    Project *project = nullptr;
    // Guarded pointers turn null when their object is destroyed, which the delete tests use as
    // proof of removal.
    QPointer<Palette> palette;
    QPointer<TileSet> used;
    QPointer<TileSet> blocky;
    QPointer<TileSet> spare;
    QPointer<MapObjects> doors;
    QPointer<Map> level;
    QPointer<SpriteBank> heroes;
    QPointer<Image> title;

    Shell()
    {
        // The project must exist before the browser, menus, sprite dock and actions are given it.
        controller.createProject(QStringLiteral("Castle"));
        project = controller.project();
        log.project = project;
        browser.setProject(project);
        menus.setProject(project);
        // As the main window does: the dock follows the project's new banks.
        mapSprites.setProject(project);
        // Every view slot is filled, so each dock and menu the actions might update is present.
        DocumentViews views;
        views.projectWindow = &browser;
        views.paletteWindow = &paletteWindow;
        views.tileWindow = &tileWindow;
        views.spriteWindow = &spriteWindow;
        views.tilePickerTool = &picker;
        views.blockSelectorWindow = &blockSelector;
        views.mapSpritesWindow = &mapSprites;
        views.menuBar = &menus;
        actions = std::make_unique<ProjectActions>(&window, views, &controller, log.hooks());

        // All items are created after the browser and menus have the project, so inBrowser can
        // find them.
        palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
        // Walls is used by the map Level, Doors Set by the block list Doors, and Sky by nothing;
        // each starts with 8 tiles.
        used = project->createTileSet(QStringLiteral("Walls"), palette->id(), 8);
        blocky = project->createTileSet(QStringLiteral("Doors Set"), palette->id(), 8);
        spare = project->createTileSet(QStringLiteral("Sky"), palette->id(), 8);
        doors = project->createBlockList(QStringLiteral("Doors"), blocky->id());
        level = project->createMap(QStringLiteral("Level"), used->id(), QSize(8, 6));
        heroes = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette->id());
        title = project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), palette->id());
    }

    // The browser's request, its question answered with Delete; what the boxes asked.
    QStringList deleteItem(Node node, const QUuid &id)
    {
        // Answers any question box with its Delete button; the texts the boxes showed are
        // returned.
        return BrowserTesting::answeringBoxes(QStringLiteral("Delete"), [&] { actions->deleteItem(node, id); });
    }

    bool inBrowser(const QUuid &id)
    {
        // Walks every item of the tree, nested ones included, and matches the id stored in column
        // 0 under Qt::UserRole.
        for (QTreeWidgetItemIterator it(browser.tree()); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toUuid() == id)
                return true;
        }
        return false;
    }

    // Empty while the message dialog is hidden. Otherwise the non-empty label texts are sorted and
    // joined with '|', so the result does not depend on layout; "<h2>…" sorts before "You may
    // not…".
    QString refusal() const
    {
        MessageDialog *dialog = actions->messageDialog();
        if (!dialog->isVisible())
            return QString();
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
        texts.sort();
        return texts.join(QLatin1Char('|'));
    }
};

} // namespace

// Each _data slot supplies the rows for the slot of the same name without the suffix.
class TestProjectActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newTileSet_data();
    void newTileSet();
    void newSpriteBank_data();
    void newSpriteBank();
    void newMapAndBlockSetOpenTheirEditors();
    void mapFromSelection();
    void mapFromSelectionRefusals_data();
    void mapFromSelectionRefusals();
    void copies_data();
    void copies();
    void refusedDeletes_data();
    void refusedDeletes();
    void deleteTileSetEmptiesTheTileDocks();
    void deleteMapClosesItsTab();
    void deleteSpriteBankRefreshesTheMapSide();
    void deletePaletteAndBlockSet();
    void deleteImage();
    void mapImportFromTheMenu();
    void unreadablePictureSaysWhy();
    void unknownIdsAndNoProject();
};

void TestProjectActions::newTileSet_data()
{
    QTest::addColumn<bool>("ownPalette");
    QTest::newRow("chosen palette") << true;
    QTest::newRow("no palette chosen") << false;
}

// Opens the dialog, then emits createTiles as if it had been accepted. A null palette id must
// produce a new palette named after the tile set, with every colour black.
void TestProjectActions::newTileSet()
{
    QFETCH(bool, ownPalette);
    Shell shell;
    // Counted before the request, so exactly one extra palette can be told apart from none.
    const int palettes = shell.project->palettes().size();
    shell.menus.tileMenu()->newTileSetDialog();
    Q_EMIT shell.menus.tileMenu()->createTiles(QStringLiteral("Forest"),
                                                 ownPalette ? shell.palette->id() : QUuid(), 256, false);

    // The new set is read from the tile dock, so the action must also show it there.
    QPointer<TileSet> made = shell.tileWindow.tileSet();
    QVERIFY(made);
    QCOMPARE(made->name(), QStringLiteral("Forest"));
    QCOMPARE(made->count(), 256);
    QVERIFY(shell.inBrowser(made->id()));
    if (ownPalette) {
        QCOMPARE(made->palette(), shell.palette);
        QCOMPARE(shell.project->palettes().size(), palettes);
    } else {
        QCOMPARE(shell.project->palettes().size(), palettes + 1);
        QCOMPARE(made->palette()->name(), QStringLiteral("Forest"));
        // Checks every entry, not a sample, to prove the new palette starts black throughout.
        for (int i = 0; i < Palette::ColourCount; ++i)
            QCOMPARE(made->palette()->colour(i), QColor(Qt::black));
    }
}

void TestProjectActions::newSpriteBank_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("newPalette");
    QTest::addColumn<int>("depth");
    QTest::newRow("new palette, 8-bit") << int(SpriteDialog::CreateNewPalette | SpriteDialog::EightBit) << true
                                        << int(Lumivex::EightBit);
    QTest::newRow("project palette, 4-bit") << int(SpriteDialog::UseProjectPalette | SpriteDialog::FourBit)
                                            << false << int(Lumivex::FourBit);
    // With no depth flag at all, the bank is expected to be 4-bit.
    QTest::newRow("new palette, no depth") << int(SpriteDialog::CreateNewPalette) << true << int(Lumivex::FourBit);
}

void TestProjectActions::newSpriteBank()
{
    QFETCH(int, options);
    QFETCH(bool, newPalette);
    QFETCH(int, depth);
    Shell shell;
    const int palettes = shell.project->palettes().size();
    // Emitted directly, without the dialog, with the shell's palette offered.
    Q_EMIT shell.menus.spriteMenu()->create(SpriteDialog::CreateOptions(options), QStringLiteral("Bats"),
                                            shell.palette->id());

    const QPointer<SpriteBank> bank = shell.spriteWindow.sprites();
    QVERIFY(bank);
    QCOMPARE(bank->name(), QStringLiteral("Bats"));
    QCOMPARE(int(bank->depth()), depth);
    QCOMPARE(shell.project->palettes().size(), palettes + (newPalette ? 1 : 0));
    if (newPalette) {
        QCOMPARE(bank->palette()->name(), QStringLiteral("Bats"));
        // Samples one entry of the new palette.
        QCOMPARE(bank->palette()->colour(7), QColor(Qt::black));
    } else {
        QCOMPARE(bank->palette(), shell.palette);
    }
    // The map side learns of the new bank at once, from the project.
    QVERIFY(shell.mapSprites.selector()->spriteBanks().contains(bank));
    // Creating a sprite bank opens no document.
    QVERIFY(shell.log.calls.isEmpty());
}

void TestProjectActions::newMapAndBlockSetOpenTheirEditors()
{
    Shell shell;
    QSize size(12, 9);
    // The new map on Sky puts Sky in the tile dock; the block set on Walls then replaces it with
    // Walls.
    Q_EMIT shell.menus.mapMenu()->create(QStringLiteral("Cave"), shell.spare->id(), size);
    QCOMPARE(shell.tileWindow.tileSet(), shell.spare);
    Q_EMIT shell.menus.tileMenu()->createBlocks(QStringLiteral("Gates"), shell.used->id());
    QCOMPARE(shell.tileWindow.tileSet(), shell.used);
    QCOMPARE(shell.log.calls, QStringList({"open map Cave", "open blocks Gates"}));

    QPointer<Map> cave;
    for (const QPointer<Map> &map : shell.project->maps()) {
        if (map->name() == QStringLiteral("Cave"))
            cave = map;
    }
    QVERIFY(cave);
    QCOMPARE(cave->tileLayer()->size(), QSize(12, 9));
}

// Fills the 8x6 map with a known pattern and puts a selection's mime data on the system clipboard.
// The action is then expected to build the new map from exactly those cells.
void TestProjectActions::mapFromSelection()
{
    Shell shell;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 8; ++column) {
            TileMap::TileData cell;
            // Tiles of the 8 in the set; a paste empties cells naming others.
            cell.index = (row * 3 + column) % 8;
            cell.set = true;
            // Only column 3 is mirrored, so the flag shows whether per-cell attributes are carried
            // over.
            cell.mirror = column == 3;
            shell.level->setTile(QPoint(column, row), cell);
        }
    }
    // Columns 2 to 6 and rows 1 to 3 of the map.
    const QRect selection(2, 1, 5, 3);
    QGuiApplication::clipboard()->setMimeData(shell.level->tileLayer()->mimeData(selection).release());

    shell.actions->createMapFromSelection(shell.level->id(), selection.size());

    // The new map takes the source's name followed by " Part".
    QCOMPARE(shell.log.calls, QStringList({"open map Level Part"}));
    QPointer<Map> part;
    for (const QPointer<Map> &map : shell.project->maps()) {
        if (map->name() == QStringLiteral("Level Part"))
            part = map;
    }
    QVERIFY(part);
    QCOMPARE(part->tileSet(), shell.used.data());
    QCOMPARE(part->tileLayer()->size(), QSize(5, 3));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 5; ++column) {
            const TileMap::TileData cell = part->tileLayer()->tileAt(QPoint(column, row));
            // Part cell (column, row) comes from map cell (column + 2, row + 1); part (4, 2) reads
            // map (6, 3), giving (9 + 6) % 8 = 7.
            QCOMPARE(cell.index, ((row + 1) * 3 + column + 2) % 8);
            // Only part column 1, which was map column 3, is mirrored.
            QCOMPARE(cell.mirror, column + 2 == 3);
        }
    }
    // The new map's tile set, Walls, is shown in the tile dock.
    QCOMPARE(shell.tileWindow.tileSet(), shell.used);
}

void TestProjectActions::mapFromSelectionRefusals_data()
{
    // which selects the id: 0 a random id, 1 a new map with no tile set, 2 the shell's map.
    QTest::addColumn<int>("which");
    QTest::addColumn<QSize>("size");
    QTest::newRow("unknown map") << 0 << QSize(2, 2);
    QTest::newRow("map without tile set") << 1 << QSize(2, 2);
    QTest::newRow("empty size") << 2 << QSize(0, 3);
    // 2048 × 1024 = 2,097,152 cells, on the valid map but expected to be refused.
    QTest::newRow("over the cell cap") << 2 << QSize(2048, 1024);
}

void TestProjectActions::mapFromSelectionRefusals()
{
    QFETCH(int, which);
    QFETCH(QSize, size);
    Shell shell;
    QUuid id = QUuid::createUuid();
    if (which == 1)
        id = shell.project->createMap(QStringLiteral("Bare"), QUuid(), QSize(3, 3))->id();
    else if (which == 2)
        id = shell.level->id();
    const int maps = shell.project->maps().size();
    // Each refusal must add no map and make no open request.
    shell.actions->createMapFromSelection(id, size);
    QCOMPARE(shell.project->maps().size(), maps);
    QVERIFY(shell.log.calls.isEmpty());
}

void TestProjectActions::copies_data()
{
    // The node's int value is also used to index the ids array in copies. An empty copyName marks
    // kinds that only warn "<node> Not implemented" and add nothing.
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("copyName");
    QTest::newRow("palette") << int(Node::Palette) << "Dusk (copy)";
    QTest::newRow("tile set") << int(Node::TileSet) << "Sky (copy)";
    QTest::newRow("map") << int(Node::Map) << "Level (copy)";
    QTest::newRow("block set") << int(Node::MapObjects) << "";
    QTest::newRow("sprite bank") << int(Node::SpriteBank) << "";
    QTest::newRow("image") << int(Node::Image) << "Title (copy)";
}

void TestProjectActions::copies()
{
    QFETCH(int, node);
    QFETCH(QString, copyName);
    Shell shell;
    // ids[node] picks the item, so this array follows the int values of the Node kinds.
    const QUuid ids[] = {shell.palette->id(), shell.spare->id(), shell.doors->id(),
                         shell.heroes->id(), shell.level->id(), shell.title->id()};
    // Collects the names of all six kinds and sorts them, so before and after differ by exactly
    // the one copy name.
    auto names = [&shell] {
        QStringList all;
        for (const auto &p : shell.project->palettes())
            all << p->name();
        for (const auto &t : shell.project->tileSets())
            all << t->name();
        for (const auto &m : shell.project->maps())
            all << m->name();
        for (const auto &b : shell.project->blockLists())
            all << b->name();
        for (const auto &s : shell.project->spriteBanks())
            all << s->name();
        for (const auto &i : shell.project->images())
            all << i->name();
        all.sort();
        return all;
    };
    const QStringList before = names();
    if (copyName.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("%1 Not implemented").arg(node)));
    shell.actions->copyItem(Node(node), ids[node]);

    QStringList expected = before;
    if (!copyName.isEmpty()) {
        expected << copyName;
        expected.sort();
    }
    QCOMPARE(names(), expected);
    QVERIFY(shell.log.calls.isEmpty());
    // A copy never raises the refusal dialog.
    QCOMPARE(shell.refusal(), QString());

    // A copied tile set keeps the source's palette and appears in the browser.
    if (node == int(Node::TileSet)) {
        for (const auto &t : shell.project->tileSets()) {
            if (t->name() == copyName) {
                QCOMPARE(t->palette(), shell.palette);
                QVERIFY(shell.inBrowser(t->id()));
            }
        }
    }
    // A copied image keeps the palette and the same pixels.
    if (node == int(Node::Image)) {
        for (const auto &i : shell.project->images()) {
            if (i->name() == copyName) {
                QCOMPARE(i->palette(), shell.palette);
                QCOMPARE(i->image(), shell.title->image());
                QVERIFY(shell.inBrowser(i->id()));
            }
        }
    }
}

void TestProjectActions::refusedDeletes_data()
{
    // Node values plus 10 or 20 are codes used only by this test to pick a setup; the switch maps
    // them back to TileSet.
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("palette used by tile sets")
        << int(Node::Palette)
        << "<h2>Palette In Use</h2>|You may not delete this palette; it is used by one or more sprites, tiles or images";
    QTest::newRow("tile set used by a map")
        << int(Node::TileSet) << "<h2>Tile Set In Use</h2>|You may not delete this Tile Set; it is used by one or more maps";
    QTest::newRow("tile set with block sets")
        << int(Node::TileSet) + 10
        << "<h2>Tile Set In Use</h2>|You may not delete this Tile Set; it is used by one or more block sets";
    // Used both by a map and by a block set, the map message is the one expected.
    QTest::newRow("tile set used by a map and a block set")
        << int(Node::TileSet) + 20 << "<h2>Tile Set In Use</h2>|You may not delete this Tile Set; it is used by one or more maps";
    // A map on Doors Set makes the block list Doors, which shares that tile set, count as in use.
    QTest::newRow("block set on a map's tile set")
        << int(Node::MapObjects)
        << "<h2>Objects in use</h2>|You may not delete these objects; they are in use by one or more maps";
}

void TestProjectActions::refusedDeletes()
{
    QFETCH(int, node);
    QFETCH(QString, refusal);
    Shell shell;
    QUuid id;
    switch (node) {
    case int(Node::Palette):
        id = shell.palette->id();
        break;
    case int(Node::TileSet):
        id = shell.used->id();
        break;
    case int(Node::TileSet) + 10:
        id = shell.blocky->id();
        node = int(Node::TileSet);
        break;
    case int(Node::TileSet) + 20:
        // Adds a block list on Walls, which the map Level already uses.
        shell.project->createBlockList(QStringLiteral("Gates"), shell.used->id());
        id = shell.used->id();
        node = int(Node::TileSet);
        break;
    case int(Node::MapObjects): {
        // Hall uses the same tile set as the block list Doors.
        shell.project->createMap(QStringLiteral("Hall"), shell.blocky->id(), QSize(2, 2));
        id = shell.doors->id();
        break;
    }
    }
    // The docks and the tile menu are set to known values so the checks below can prove a refusal
    // leaves them alone.
    shell.tileWindow.setTileSet(shell.spare);
    shell.paletteWindow.setPalette(shell.palette);
    shell.menus.tileMenu()->setTileSet(shell.spare->id());
    // Whatever this state enables, the export action must still be enabled after the refusal.
    shell.menus.tileMenu()->setState(2);

    shell.deleteItem(Node(node), id);

    QCOMPARE(shell.refusal(), refusal);
    // The item survives; it stays in the browser too, though palettes are exempt from that check.
    QVERIFY(shell.project->isRegistered(id));
    QVERIFY(shell.inBrowser(id) || node == int(Node::Palette));
    QVERIFY(shell.doors);
    QCOMPARE(shell.tileWindow.tileSet(), shell.spare);
    QCOMPARE(shell.paletteWindow.palette(), shell.palette);
    QVERIFY(shell.menus.tileMenu()->exportAction()->isEnabled());
    QVERIFY(shell.log.calls.isEmpty());
}

// Sky is deleted while the docks show Walls and Doors Set, yet every tile dock is emptied all the
// same.
void TestProjectActions::deleteTileSetEmptiesTheTileDocks()
{
    Shell shell;
    // The docks show another tile set: they are emptied all the same.
    shell.tileWindow.setTileSet(shell.used);
    shell.picker.setTileSet(shell.used);
    shell.blockSelector.setTileSet(shell.blocky);
    shell.menus.tileMenu()->setTileSet(shell.used->id());
    shell.menus.tileMenu()->setState(2);
    const QUuid id = shell.spare->id();

    shell.deleteItem(Node::TileSet, id);

    QCOMPARE(shell.refusal(), QString());
    QVERIFY(!shell.project->tileSet(id));
    QVERIFY(!shell.inBrowser(id));
    QVERIFY(!shell.tileWindow.tileSet());
    QVERIFY(!shell.picker.tileSet());
    QVERIFY(!shell.blockSelector.tileSet());
    TileMenu *tiles = shell.menus.tileMenu();
    // The tile menu stays usable for a new tile set, but export turns off.
    QVERIFY(tiles->isEnabled());
    QVERIFY(tiles->newTileSetAction()->isEnabled());
    QVERIFY(!tiles->exportAction()->isEnabled());
    // A tile set delete requests only the undo-stack removal, with no close.
    QCOMPARE(shell.log.calls, QStringList({"undo " + id.toString()}));
}

// Deleting the map closes its tab and then drops its undo stack, in that order. Walls then has no
// user left and may be deleted.
void TestProjectActions::deleteMapClosesItsTab()
{
    Shell shell;
    shell.menus.mapMenu()->setMap(shell.level->id());
    QVERIFY(shell.menus.mapMenu()->exportAction()->isEnabled());
    const QUuid id = shell.level->id();

    shell.deleteItem(Node::Map, id);

    QVERIFY(!shell.level);
    QVERIFY(!shell.inBrowser(id));
    QVERIFY(!shell.menus.mapMenu()->exportAction()->isEnabled());
    QCOMPARE(shell.log.calls, QStringList({"close " + id.toString(), "undo " + id.toString()}));
    QCOMPARE(shell.refusal(), QString());
    // No map uses the tile set now: it may go.
    shell.deleteItem(Node::TileSet, shell.used->id());
    QVERIFY(!shell.used);
}

void TestProjectActions::deleteSpriteBankRefreshesTheMapSide()
{
    Shell shell;
    const QPointer<SpriteBank> other =
        shell.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Bats"), shell.palette->id());
    // Seeds the map-side list with both banks.
    shell.mapSprites.setSpriteBanks(shell.project->spriteBanks());
    shell.spriteWindow.setSprites(other);
    SpriteMenu *sprites = shell.menus.spriteMenu();

    // Not the menu's current bank: the menu keeps its bank.
    sprites->setSpriteBank(other);
    const QUuid id = shell.heroes->id();
    shell.deleteItem(Node::SpriteBank, id);
    QVERIFY(!shell.heroes);
    QCOMPARE(sprites->spriteBank(), other);
    QVERIFY(sprites->exportAction()->isEnabled());
    // The sprite dock is emptied even though it showed the other bank.
    QVERIFY(!shell.spriteWindow.sprites());
    // Only the surviving bank is left on the map side.
    QCOMPARE(shell.mapSprites.selector()->spriteBanks(), QList<QPointer<SpriteBank>>({other}));
    QVERIFY(!shell.inBrowser(id));
    QCOMPARE(shell.log.calls, QStringList({"close " + id.toString(), "undo " + id.toString()}));

    // The current bank: the menu forgets it.
    shell.deleteItem(Node::SpriteBank, other->id());
    QVERIFY(!sprites->spriteBank());
    QVERIFY(!sprites->exportAction()->isEnabled());
    QVERIFY(shell.mapSprites.selector()->spriteBanks().isEmpty());
}

// A fresh blank palette is unused and may go, and the palette dock and menu are cleared even
// though they showed Dusk. The block list goes next, which frees Doors Set for deletion.
void TestProjectActions::deletePaletteAndBlockSet()
{
    Shell shell;
    const QPointer<Palette> unused = shell.project->createPalette(BlankPalette, QStringLiteral("Spare"));
    shell.paletteWindow.setPalette(shell.palette);
    shell.menus.paletteMenu()->setPalette(shell.palette->id());
    QVERIFY(shell.menus.paletteMenu()->nameEntry()->isVisible());

    shell.deleteItem(Node::Palette, unused->id());
    QVERIFY(!unused);
    // Emptied despite showing a different palette.
    QVERIFY(!shell.paletteWindow.palette());
    QVERIFY(!shell.menus.paletteMenu()->nameEntry()->isVisible());
    QVERIFY(!shell.menus.paletteMenu()->exportAction()->isEnabled());

    const QUuid doors = shell.doors->id();
    shell.deleteItem(Node::MapObjects, doors);
    QVERIFY(!shell.doors);
    QVERIFY(!shell.inBrowser(doors));
    QCOMPARE(shell.log.calls, QStringList({"close " + doors.toString(), "undo " + doors.toString()}));
    // Without its block sets the tile set may go.
    shell.deleteItem(Node::TileSet, shell.blocky->id());
    QVERIFY(!shell.blocky);
    QCOMPARE(shell.refusal(), QString());
}

void TestProjectActions::deleteImage()
{
    Shell shell;
    const QUuid id = shell.title->id();
    shell.deleteItem(Node::Image, id);
    QVERIFY(!shell.title);
    QVERIFY(!shell.project->image(id));
    QVERIFY(!shell.inBrowser(id));
    QCOMPARE(shell.log.calls, QStringList({"close " + id.toString(), "undo " + id.toString()}));
    QCOMPARE(shell.refusal(), QString());
}

// A 24x8 picture becomes a 3x1 map, one cell per 8x8 block of pixels. From "level.old.png" the map
// and its new tile set are both named "level", the part before the first dot, and one palette is
// added.
void TestProjectActions::mapImportFromTheMenu()
{
    QTemporaryDir dir;
    Shell shell;
    QImage picture(24, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The yellow pixel falls in tile column 1 (9 / 8 = 1), so that tile differs from the other
    // two.
    picture.setPixel(9, 2, qRgb(255, 255, 0));
    QVERIFY(picture.save(dir.filePath(QStringLiteral("level.old.png"))));
    const int palettes = shell.project->palettes().size();
    const int tileSets = shell.project->tileSets().size();

    Q_EMIT shell.menus.mapMenu()->importRequested(dir.filePath(QStringLiteral("level.old.png")));
    QVERIFY(!shell.actions->importErrorBox()->isVisible());
    QPointer<Map> imported;
    for (const QPointer<Map> &map : shell.project->maps()) {
        if (map->name() == QStringLiteral("level"))
            imported = map;
    }
    QVERIFY(imported);
    QCOMPARE(imported->tileLayer()->size(), QSize(3, 1));
    QCOMPARE(imported->tileSet()->name(), QStringLiteral("level"));
    QCOMPARE(shell.project->palettes().size(), palettes + 1);
    QCOMPARE(shell.project->tileSets().size(), tileSets + 1);
    QVERIFY(shell.inBrowser(imported->id()));

    // A file set with its blocks file missing: reported, nothing added.
    for (const char *suffix : {".nxp", ".nxt", ".nxm"})
        QVERIFY(writeFile(dir.filePath(QStringLiteral("set") + QLatin1String(suffix)), QByteArray(512, 0)));
    const int maps = shell.project->maps().size();
    Q_EMIT shell.menus.mapMenu()->importRequested(dir.filePath(QStringLiteral("set.nxm")));
    QMessageBox *box = shell.actions->importErrorBox();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Map Editor"));
    QCOMPARE(box->text(), QStringLiteral("Import Incomplete"));
    QCOMPARE(box->informativeText(), QStringLiteral("Some of the required files are missing\nset.nxb"));
    QCOMPARE(shell.project->maps().size(), maps);
    // The failed import adds nothing; the extra palette is the one from the first import.
    QCOMPARE(shell.project->palettes().size(), palettes + 1);
    QVERIFY(shell.log.calls.isEmpty());
}

// A mistyped path, and a name that looks like markup: the box says which file
// and why, as plain text.
void TestProjectActions::unreadablePictureSaysWhy()
{
    QTemporaryDir dir;
    Shell shell;
    // The file is never written, so the import must fail.
    const QString path = dir.filePath(QStringLiteral("<b>levle</b>.png"));
    const int maps = shell.project->maps().size();
    Q_EMIT shell.menus.mapMenu()->importRequested(path);

    QMessageBox *box = shell.actions->importErrorBox();
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("Import Incomplete"));
    // The "/" of "</b>" makes "<b>levle<" a folder, which is not there.
    QCOMPARE(box->informativeText(),
             QStringLiteral("Could not read the image file\n%1: The folder %2 does not exist.")
                 .arg(QDir::toNativeSeparators(path),
                      QDir::toNativeSeparators(dir.filePath(QStringLiteral("<b>levle<")))));
    // QMessageBox gives its informative label this object name. Plain text format shows the file
    // name's markup literally instead of rendering it.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(shell.project->maps().size(), maps);
}

// Unknown ids for every delete and copy kind, plus the out-of-range Node(42), must change nothing
// and raise no refusal. After controller.close(), every create, delete and import request must do
// nothing.
void TestProjectActions::unknownIdsAndNoProject()
{
    Shell shell;
    const QUuid nobody = QUuid::createUuid();
    const int palettes = shell.project->palettes().size();
    for (Node node : {Node::Palette, Node::TileSet, Node::MapObjects, Node::SpriteBank, Node::Map, Node::Image})
        shell.deleteItem(node, nobody);
    shell.deleteItem(Node(42), nobody);
    // MapObjects and SpriteBank are left out because copying them only warns.
    for (Node node : {Node::Palette, Node::TileSet, Node::Map, Node::Image})
        shell.actions->copyItem(node, nobody);
    shell.actions->copyItem(Node(42), nobody);
    QCOMPARE(shell.refusal(), QString());
    QCOMPARE(shell.project->palettes().size(), palettes);
    QVERIFY(shell.level && shell.used && shell.heroes && shell.doors && shell.title);

    QSize size(4, 4);
    shell.controller.close();
    // Only calls made after the project is closed are checked.
    shell.log.calls.clear();
    shell.actions->createTileSet(QStringLiteral("Late"), QUuid(), 16, false);
    shell.actions->createMap(QStringLiteral("Late"), QUuid(), size);
    shell.actions->createBlocks(QStringLiteral("Late"), QUuid());
    shell.actions->createSprites(SpriteDialog::CreateNewPalette, QStringLiteral("Late"), QUuid());
    shell.deleteItem(Node::Map, nobody);
    // An import path that does not exist, with no project open.
    shell.actions->importMap(QStringLiteral("/nowhere/level.nxm"));
    QVERIFY(shell.log.calls.isEmpty());
    // No tile set reached the tile dock.
    QVERIFY(!shell.tileWindow.tileSet());
}

LUMIVEX_TEST_MAIN(TestProjectActions)

} // namespace tst_projectactions

#include "tst_projectactions.moc"
