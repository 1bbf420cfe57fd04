/*
 * Tests the project browser. Each test gets a new ProjectWindow, hands it a Project through
 * setProject, and checks the window's ProjectTree by flattening it into indented text lines. The
 * tests cover how groups and leaves follow the project's documents: block sets hang under their
 * tile set and empty groups are hidden. They also cover how later creations and removals reach the
 * tree and that each parent is sorted once while a project is loaded. The rest check how double
 * clicks, context menus and in-place renames turn into window signals or document renames. The
 * window is the only state shared between tests; each test builds its own project, often through
 * makeProject.
 */
#include "app/projectwindow.h"

#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include "browsertesting.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace tst_projectbrowser {

using Node = ProjectTree::ProjectNode;
using BrowserTesting::doubleClick;
using BrowserTesting::findItem;

namespace {

// A small project: two tile sets (one with two block sets), two maps, a sprite
// bank, a palette and an image.
struct ProjectBrowserFixture {
    // Owns the project; the QPointer fields point at documents the project created and read as
    // null once such an object is destroyed, so tests can hold them without owning them.
    std::unique_ptr<Project> project = std::make_unique<Project>();
    QPointer<Palette> palette;
    QPointer<TileSet> walls;
    QPointer<TileSet> floors;
    QPointer<MapObjects> doors;
    QPointer<MapObjects> chests;
    QPointer<Map> castle;
    QPointer<Map> attic;
    QPointer<SpriteBank> heroes;
    QPointer<Image> title;
};

// Creates documents in the order their ids are needed: the palette first, because tile sets, the
// sprite bank and the image take its id, then the tile sets that block lists and maps take. Both
// block lists hang from Walls, so Floors has no children in the tree. The field castle holds the
// map named Keep, and tests look leaves up by these texts.
ProjectBrowserFixture makeProject()
{
    ProjectBrowserFixture f;
    f.project->setName(QStringLiteral("Castle"));
    f.palette = f.project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    f.walls = f.project->createTileSet(QStringLiteral("Walls"), f.palette->id(), 4);
    f.floors = f.project->createTileSet(QStringLiteral("Floors"), f.palette->id(), 4);
    f.doors = f.project->createBlockList(QStringLiteral("Doors"), f.walls->id());
    f.chests = f.project->createBlockList(QStringLiteral("Chests"), f.walls->id());
    f.castle = f.project->createMap(QStringLiteral("Keep"), f.walls->id(), QSize(4, 4));
    f.attic = f.project->createMap(QStringLiteral("Attic"), f.floors->id(), QSize(4, 4));
    f.heroes = f.project->createSpriteBank(Lumivex::FourBit, QStringLiteral("Heroes"), f.palette->id());
    f.title = f.project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), f.palette->id());
    return f;
}

// Flattens the window's tree into one text line per shown item; the expected lists in the tests
// indent each level by two more spaces and leave hidden items out.
QStringList visibleTree(ProjectWindow &window)
{
    return BrowserTesting::visibleTree(window.tree());
}

} // namespace

// QtTest runs each private slot as a test function and calls init before and cleanup after each
// one, so every test starts with a new, shown window.
class TestProjectBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void listsProjectItems();
    void emptyProjectShowsOnlyItsName();
    void followsCreations();
    void blockSetWithoutTileSetLeafIsNotShown();
    void eachParentIsSortedOnce();
    void switchingProjectsLeavesTheOldOne();
    void removeItem_data();
    void removeItem();
    void doubleClickOpens_data();
    void doubleClickOpens();
    void doubleClickOnGroupsDoesNothing();
    void contextMenuRequests_data();
    void contextMenuRequests();
    void noContextMenuOnGroupsOrRoot();
    void renameInPlace_data();
    void renameInPlace();
    void editsOfRootAndGroupsRenameNothing();

private:
    // Opens the tree's context menu on item, takes the entry whose text is choose, and returns the
    // menu's entry texts; tests read an empty list as no menu at all and pass an empty choice when
    // they only look.
    QStringList contextMenu(QTreeWidgetItem *item, const QString &choose)
    {
        return BrowserTesting::contextMenu(_window->tree(), item, choose);
    }

    // Made in init and dropped in cleanup; tests reach the tree only through it.
    std::unique_ptr<ProjectWindow> _window;
};

void TestProjectBrowser::init()
{
    // The window is shown at a fixed size and waited on until exposed, so the double clicks, menus
    // and line editors in the tests act on a mapped view; a timeout fails init and with it the
    // test.
    _window = std::make_unique<ProjectWindow>();
    _window->resize(300, 500);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void TestProjectBrowser::cleanup()
{
    // Destroys the window and its tree before the next init, so no items or open editors carry
    // over.
    _window.reset();
}

void TestProjectBrowser::listsProjectItems()
{
    // Title, object name and isActive are checked before setProject, while the window has no
    // project.
    ProjectBrowserFixture f = makeProject();
    QCOMPARE(_window->windowTitle(), QStringLiteral("Project"));
    QCOMPARE(_window->objectName(), QStringLiteral("ProjectWindow"));
    QVERIFY(!_window->isActive());

    // Leaves come out sorted by name rather than by creation: Walls was made before Floors and
    // Keep before Attic, yet Floors and Attic are listed first, while the groups keep their own
    // fixed order.
    _window->setProject(f.project.get());
    QVERIFY(_window->isActive());
    // Block sets hang under their tile set, so "Objects" stays hidden.
    QCOMPARE(visibleTree(*_window), QStringList({
                                        "Castle",
                                        "  Palettes",
                                        "    Dusk",
                                        "  Tile Sets",
                                        "    Floors",
                                        "    Walls",
                                        "      Chests",
                                        "      Doors",
                                        "  Sprites",
                                        "    Heroes",
                                        "  Maps",
                                        "    Attic",
                                        "    Keep",
                                        "  Images",
                                        "    Title",
                                    }));

    // Leaves carry their ids, groups their kind and colour.
    QCOMPARE(findItem(_window->tree(), "Doors")->data(0, Qt::UserRole).toUuid(), f.doors->id());
    // Group items store their ProjectNode kind as an int under Qt::UserRole, the role where leaves
    // store their document's id.
    QTreeWidgetItem *maps = _window->tree()->group(Node::Map);
    QCOMPARE(maps->data(0, Qt::UserRole).toInt(), int(Node::Map));
    // lighter(150) returns the cyan made 50 percent brighter, the colour the Maps group must paint
    // behind its text.
    QCOMPARE(maps->background(0).color(), QColor(Qt::cyan).lighter(150));
    // Leaves are editable so they can be renamed in place; the root is not, so its text stays the
    // project's name.
    QVERIFY(findItem(_window->tree(), "Keep")->flags() & Qt::ItemIsEditable);
    QVERIFY(!(_window->tree()->root()->flags() & Qt::ItemIsEditable));
}

void TestProjectBrowser::emptyProjectShowsOnlyItsName()
{
    // A project with no documents leaves all groups hidden and shows only the root with the
    // project's name.
    Project project;
    project.setName(QStringLiteral("Empty"));
    _window->setProject(&project);
    QCOMPARE(visibleTree(*_window), QStringList({"Empty"}));
}

void TestProjectBrowser::followsCreations()
{
    Project project;
    project.setName(QStringLiteral("Growing"));
    // The project is set while still empty, so everything below reaches the tree through the
    // project's creation notifications rather than through the first build.
    _window->setProject(&project);

    // The first palette brings its group into view; until then the root stands alone.
    QPointer<Palette> palette = project.createPalette(DefaultPalette, QStringLiteral("Dusk"));
    QCOMPARE(visibleTree(*_window), QStringList({"Growing", "  Palettes", "    Dusk"}));
    QPointer<TileSet> tiles = project.createTileSet(QStringLiteral("Walls"), palette->id(), 4);
    project.createMap(QStringLiteral("Keep"), tiles->id(), QSize(2, 2));
    project.createBlockList(QStringLiteral("Doors"), tiles->id());
    project.createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette->id());
    project.createMap(QStringLiteral("Attic"), tiles->id(), QSize(2, 2));
    project.createImage(Lumivex::LoRes_128x96, QStringLiteral("Logo"), palette->id());
    // The clone takes its source's name with " (copy)" and sorts right after it; Attic, made after
    // Keep, still lands before it, and Doors goes under Walls though the map was made first.
    project.clonePalette(palette->id());
    QCOMPARE(visibleTree(*_window), QStringList({
                                        "Growing",
                                        "  Palettes",
                                        "    Dusk",
                                        "    Dusk (copy)",
                                        "  Tile Sets",
                                        "    Walls",
                                        "      Doors",
                                        "  Sprites",
                                        "    Heroes",
                                        "  Maps",
                                        "    Attic",
                                        "    Keep",
                                        "  Images",
                                        "    Logo",
                                    }));
}

void TestProjectBrowser::blockSetWithoutTileSetLeafIsNotShown()
{
    Project project;
    project.setName(QStringLiteral("P"));
    _window->setProject(&project);
    // The block list names a tile set that does not exist, and addBlocks is given two fresh ids,
    // so neither block set finds a tile-set leaf to hang from; neither is shown and the tree keeps
    // only its root.
    project.createBlockList(QStringLiteral("Orphans"), QUuid::createUuid());
    _window->tree()->addBlocks(QStringLiteral("Strays"), QUuid::createUuid(), QUuid::createUuid());
    QCOMPARE(visibleTree(*_window), QStringList({"P"}));
    QVERIFY(!findItem(_window->tree(), "Orphans"));
    QVERIFY(!findItem(_window->tree(), "Strays"));
}

// Sorting a group after each of its documents made opening a project of
// thousands of them quadratic: each parent is sorted once, and a document
// created later goes straight to its place.
void TestProjectBrowser::eachParentIsSortedOnce()
{
    // The palette and tile set come first because images and block lists take their ids; all
    // documents exist before setProject, so the tree is built in one pass.
    Project project;
    project.setName(QStringLiteral("Many"));
    const QPointer<Palette> palette = project.createPalette(DefaultPalette, QStringLiteral("Dusk"));
    const QPointer<TileSet> tiles = project.createTileSet(QStringLiteral("Walls"), palette->id(), 4);
    // Names out of order and repeated: leaves of one name keep the project's order.
    for (int i = 0; i < 40; ++i)
        project.createImage(Lumivex::LoRes_128x96, QStringLiteral("Picture %1").arg((i * 7) % 13), palette->id());
    // The loop's (i * 7) % 13 visits all thirteen values out of order, 0, 7, 1, 8, 2 and on; over
    // forty images Picture 0 comes four times (i = 0, 13, 26, 39) and each other name three times.
    QStringList names;
    QList<QUuid> projectOrder;
    // project.images() gives the project's own order, recorded beside the names so that leaves of
    // equal name can be checked against it.
    for (const QPointer<Image> &image : project.images()) {
        names << image->name();
        projectOrder << image->id();
    }
    // The loop's (i * 5) % 12 yields each of 0 to 11 once, in the order 0, 5, 10, 3, 8, 1 and on,
    // so the twelve block-set names are distinct but unsorted.
    for (int i = 0; i < 12; ++i)
        project.createBlockList(QStringLiteral("Blocks %1").arg((i * 5) % 12), tiles->id());

    // A QTreeWidget reports a sort of children as layoutChanged on its model, so this spy,
    // attached before setProject, counts the sorts made while the tree is built.
    QSignalSpy sorts(_window->tree()->model(), &QAbstractItemModel::layoutChanged);
    _window->setProject(&project);
    // The images' group and the tile set's leaf; the groups of one leaf may sort too.
    QVERIFY2(sorts.size() <= 5, qPrintable(QString::number(sorts.size())));

    // Images are read straight from their group in child order, text and id side by side.
    QTreeWidgetItem *images = _window->tree()->group(Node::Image);
    QCOMPARE(images->childCount(), 40);
    QStringList shown;
    QList<QUuid> shownIds;
    for (int i = 0; i < images->childCount(); ++i) {
        shown << images->child(i)->text(0);
        shownIds << images->child(i)->data(0, Qt::UserRole).toUuid();
    }
    // The expected order is QString's, character by character: Picture 10, 11 and 12 come between
    // Picture 1 and Picture 2.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(shown, sorted);
    // A stable sort of the project's ids by name keeps equal names in project order, so the four
    // Picture 0 images must show in the order they were created; indexOf makes each comparison a
    // linear search, cheap for forty ids.
    QList<QUuid> expectedIds = projectOrder;
    std::stable_sort(expectedIds.begin(), expectedIds.end(), [&](const QUuid &a, const QUuid &b) {
        return names.at(projectOrder.indexOf(a)) < names.at(projectOrder.indexOf(b));
    });
    QCOMPARE(shownIds, expectedIds);
    // The twelve block sets hang under the Walls leaf, not under a group, and must be in
    // non-decreasing text order: Blocks 0, Blocks 1, Blocks 10, Blocks 11, Blocks 2 and on.
    QTreeWidgetItem *wallsLeaf = findItem(_window->tree(), "Walls");
    QCOMPARE(wallsLeaf->childCount(), 12);
    for (int i = 1; i < wallsLeaf->childCount(); ++i)
        QVERIFY(wallsLeaf->child(i - 1)->text(0) <= wallsLeaf->child(i)->text(0));

    // One more goes after the others of its name, with no sort of the group.
    sorts.clear();
    // Both documents are created after the tree exists, so they take the insertion path rather
    // than the build.
    const QUuid late = project.createImage(Lumivex::LoRes_128x96, QStringLiteral("Picture 3"), palette->id())->id();
    const QUuid lateBlocks = project.createBlockList(QStringLiteral("Blocks 0"), tiles->id())->id();
    // No layout change means each new leaf went to its place by insertion, not by sorting its
    // parent again.
    QCOMPARE(sorts.size(), 0);
    // upper_bound gives the slot just past the last Picture 3: Picture 0 fills 0 to 3, then three
    // each of Picture 1, 10, 11, 12, 2 and 3 fill 4 to 21, so the new image must sit at 22.
    const int place = int(std::upper_bound(sorted.begin(), sorted.end(), QStringLiteral("Picture 3")) - sorted.begin());
    QCOMPARE(images->child(place)->data(0, Qt::UserRole).toUuid(), late);
    // The first Picture 4 must follow it directly, so nothing was put in between.
    QCOMPARE(images->child(place + 1)->text(0), QStringLiteral("Picture 4"));
    // The Blocks 0 already there stays first and the late one follows it at index 1, after the
    // others of its name.
    QCOMPARE(wallsLeaf->child(1)->data(0, Qt::UserRole).toUuid(), lateBlocks);
}

void TestProjectBrowser::switchingProjectsLeavesTheOldOne()
{
    ProjectBrowserFixture first = makeProject();
    Project second;
    second.setName(QStringLiteral("Second"));
    // After the switch, a map added to the first project must not reach the tree, which shows only
    // the second project's root.
    _window->setProject(first.project.get());
    _window->setProject(&second);
    // The map has a real tile set, so it would be listed if the first project were still followed.
    first.project->createMap(QStringLiteral("Late"), first.walls->id(), QSize(2, 2));
    QCOMPARE(visibleTree(*_window), QStringList({"Second"}));

    // A null project keeps what is shown and follows nothing.
    _window->setProject(nullptr);
    // With nothing followed, a new map in the second project leaves the tree as it was; the null
    // tile-set id plays no part, since nothing should react to the creation.
    second.createMap(QStringLiteral("Later"), QUuid(), QSize(2, 2));
    QCOMPARE(visibleTree(*_window), QStringList({"Second"}));
}

// Each row names a leaf by its text, gives the kind passed to removeItem as an int, and gives the
// tree expected afterwards, built from the untouched parts of the full listing.
void TestProjectBrowser::removeItem_data()
{
    QTest::addColumn<QString>("remove");
    QTest::addColumn<int>("node");
    QTest::addColumn<QStringList>("expected");

    const QStringList top = {"Castle", "  Palettes", "    Dusk"};
    const QStringList tileSets = {"  Tile Sets", "    Floors", "    Walls", "      Chests", "      Doors"};
    const QStringList sprites = {"  Sprites", "    Heroes"};
    const QStringList maps = {"  Maps", "    Attic", "    Keep"};
    const QStringList images = {"  Images", "    Title"};
    // Removing a group's only leaf hides the group: Sprites goes with Heroes.
    QTest::newRow("last sprite bank hides its group")
        << "Heroes" << int(Node::SpriteBank) << top + tileSets + maps + images;
    QTest::newRow("one of two maps")
        << "Keep" << int(Node::Map) << top + tileSets + sprites + QStringList({"  Maps", "    Attic"}) + images;
    // Removing a block set takes it from under its tile-set leaf while the tile set stays.
    QTest::newRow("block set leaves its tile set")
        << "Doors" << int(Node::MapObjects)
        << top + QStringList({"  Tile Sets", "    Floors", "    Walls", "      Chests"}) + sprites + maps + images;
    // The root line Castle still heads the list when Palettes, written together with it in top, is
    // gone.
    QTest::newRow("last palette hides its group")
        << "Dusk" << int(Node::Palette) << QStringList({"Castle"}) + tileSets + sprites + maps + images;
    QTest::newRow("last image hides its group") << "Title" << int(Node::Image) << top + tileSets + sprites + maps;
    // The id is Keep's but the kind says tile set, so nothing matches and the tree is unchanged:
    // removal needs kind and id to agree.
    QTest::newRow("wrong kind removes nothing")
        << "Keep" << int(Node::TileSet) << top + tileSets + sprites + maps + images;
}

void TestProjectBrowser::removeItem()
{
    QFETCH(QString, remove);
    QFETCH(int, node);
    QFETCH(QStringList, expected);

    ProjectBrowserFixture f = makeProject();
    _window->setProject(f.project.get());
    // The id comes from the leaf's Qt::UserRole, where leaves keep their document id.
    const QUuid id = findItem(_window->tree(), remove)->data(0, Qt::UserRole).toUuid();
    // The kind comes back from its int column as a ProjectNode for the call.
    _window->removeItem(Node(node), id);
    QCOMPARE(visibleTree(*_window), expected);
}

void TestProjectBrowser::doubleClickOpens_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("signal");

    // Each row pairs a leaf with the signal the window should emit; SIGNAL produces the same text
    // used for the spies below, so the two compare byte for byte.
    QTest::newRow("tile set") << "Walls" << QByteArray(SIGNAL(selectedTileSetChanged(QUuid)));
    QTest::newRow("block set") << "Doors" << QByteArray(SIGNAL(selectedBlocksChanged(QUuid)));
    QTest::newRow("sprite bank") << "Heroes" << QByteArray(SIGNAL(selectedSpritesChanged(QUuid)));
    QTest::newRow("map") << "Attic" << QByteArray(SIGNAL(selectedMapChanged(QUuid)));
    QTest::newRow("palette") << "Dusk" << QByteArray(SIGNAL(selectedPaletteChanged(QUuid)));
    QTest::newRow("image") << "Title" << QByteArray(SIGNAL(selectedImageChanged(QUuid)));
}

void TestProjectBrowser::doubleClickOpens()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, signal);

    ProjectBrowserFixture f = makeProject();
    _window->setProject(f.project.get());
    // All six selection signals are spied on, so the test also proves that only the one for the
    // leaf's kind fires.
    const QList<QByteArray> signalNames = {
        SIGNAL(selectedPaletteChanged(QUuid)), SIGNAL(selectedTileSetChanged(QUuid)),
        SIGNAL(selectedBlocksChanged(QUuid)),  SIGNAL(selectedSpritesChanged(QUuid)),
        SIGNAL(selectedMapChanged(QUuid)),     SIGNAL(selectedImageChanged(QUuid)),
    };
    // QSignalSpy cannot be copied, so each spy is held through a unique_ptr in the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QByteArray &name : signalNames)
        spies.push_back(std::make_unique<QSignalSpy>(_window.get(), name.constData()));

    ProjectTree *tree = _window->tree();
    QTreeWidgetItem *leaf = findItem(tree, item);
    doubleClick(tree, leaf);

    for (int i = 0; i < signalNames.size(); ++i) {
        const QSignalSpy &spy = *spies.at(i);
        // Signals other than the expected one must stay silent; the failure message names the one
        // that fired.
        if (signalNames.at(i) != signal) {
            QVERIFY2(spy.isEmpty(), signalNames.at(i).constData());
            continue;
        }
        // The expected signal fires once, with the leaf's document id as its argument.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toUuid(), leaf->data(0, Qt::UserRole).toUuid());
    }
    // Opening does not fold the block sets away.
    QVERIFY(findItem(tree, "Walls")->isExpanded());
}

void TestProjectBrowser::doubleClickOnGroupsDoesNothing()
{
    ProjectBrowserFixture f = makeProject();
    _window->setProject(f.project.get());
    ProjectTree *tree = _window->tree();
    // The spy watches the tree's own itemDoubleClicked, so the root and groups must be stopped
    // before that signal is raised, not merely ignored by the window.
    QSignalSpy spy(tree, &ProjectTree::itemDoubleClicked);
    for (QTreeWidgetItem *item : {tree->root(), tree->group(Node::Map), tree->group(Node::TileSet)})
        doubleClick(tree, item);
    QCOMPARE(spy.size(), 0);
}

void TestProjectBrowser::contextMenuRequests_data()
{
    // Rows spread Delete and Copy over all six kinds, each reached through a leaf of that kind.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<int>("node");

    QTest::newRow("delete block set") << "Chests" << "Delete" << int(Node::MapObjects);
    QTest::newRow("copy block set") << "Doors" << "Copy" << int(Node::MapObjects);
    QTest::newRow("delete map") << "Keep" << "Delete" << int(Node::Map);
    QTest::newRow("copy tile set") << "Floors" << "Copy" << int(Node::TileSet);
    QTest::newRow("delete sprite bank") << "Heroes" << "Delete" << int(Node::SpriteBank);
    QTest::newRow("copy palette") << "Dusk" << "Copy" << int(Node::Palette);
    QTest::newRow("delete image") << "Title" << "Delete" << int(Node::Image);
}

void TestProjectBrowser::contextMenuRequests()
{
    QFETCH(QString, item);
    QFETCH(QString, choose);
    QFETCH(int, node);

    ProjectBrowserFixture f = makeProject();
    _window->setProject(f.project.get());
    // Both request signals are spied on, so a choice that fires the wrong one, or both, is caught.
    QSignalSpy deletes(_window.get(), &ProjectWindow::deleteItemTriggered);
    QSignalSpy copies(_window.get(), &ProjectWindow::copyItemTriggered);
    QTreeWidgetItem *leaf = findItem(_window->tree(), item);

    // The menu holds Rename, Delete and Copy in that order for every leaf kind tested.
    QCOMPARE(contextMenu(leaf, choose), QStringList({"Rename", "Delete", "Copy"}));
    // The spy that should have fired is picked from the choice; any choice other than Delete
    // counts as Copy.
    QSignalSpy &chosen = choose == QLatin1String("Delete") ? deletes : copies;
    QCOMPARE(deletes.size() + copies.size(), 1);
    QCOMPARE(chosen.size(), 1);
    // The first argument carries the kind and the second the leaf's id.
    QCOMPARE(chosen.first().at(0).value<Node>(), Node(node));
    QCOMPARE(chosen.first().at(1).toUuid(), leaf->data(0, Qt::UserRole).toUuid());
    // A request only: the project and the tree are unchanged.
    QVERIFY(findItem(_window->tree(), item));
}

void TestProjectBrowser::noContextMenuOnGroupsOrRoot()
{
    ProjectBrowserFixture f = makeProject();
    _window->setProject(f.project.get());
    // Choosing nothing and getting an empty list back means no menu opened on the root or on these
    // groups.
    ProjectTree *tree = _window->tree();
    for (QTreeWidgetItem *item : {tree->root(), tree->group(Node::TileSet), tree->group(Node::Map)})
        QCOMPARE(contextMenu(item, QString()), QStringList());
}

void TestProjectBrowser::renameInPlace_data()
{
    // Each row gives the leaf, the name typed over it and the texts its parent's children must
    // show afterwards, in sorted order.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QStringList>("siblings");

    // Armoury sorts before Attic, so the renamed Keep moves from second to first under Maps.
    QTest::newRow("map moves to its sorted place") << "Keep" << "Armoury" << QStringList({"Armoury", "Attic"});
    QTest::newRow("block set") << "Chests" << "Traps" << QStringList({"Doors", "Traps"});
    QTest::newRow("tile set") << "Walls" << "Bricks" << QStringList({"Bricks", "Floors"});
    // An empty name is taken as typed: the sprite bank keeps "" as its name and text and stays the
    // only child of Sprites.
    QTest::newRow("empty name is kept") << "Heroes" << "" << QStringList({""});
    QTest::newRow("palette") << "Dusk" << "Dawn" << QStringList({"Dawn"});
    QTest::newRow("image") << "Title" << "Intro" << QStringList({"Intro"});
}

void TestProjectBrowser::renameInPlace()
{
    QFETCH(QString, item);
    QFETCH(QString, newName);
    QFETCH(QStringList, siblings);

    ProjectBrowserFixture f = makeProject();
    _window->setProject(f.project.get());
    ProjectTree *tree = _window->tree();
    QTreeWidgetItem *leaf = findItem(tree, item);
    QTreeWidgetItem *parent = leaf->parent();
    const QUuid id = leaf->data(0, Qt::UserRole).toUuid();

    // Choosing Rename must open a line editor in the viewport, found as its child.
    QCOMPARE(contextMenu(leaf, QStringLiteral("Rename")).size(), 3);
    QPointer<QLineEdit> editor = tree->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Ctrl+A selects the old text and Delete clears it, so the typed name replaces it; in the
    // empty-name row nothing is typed.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, newName);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the edit through its event loop.
    QTRY_VERIFY(!tree->viewport()->findChild<QLineEdit *>());

    // Siblings are read from the parent taken before the edit, so a leaf that moved within it is
    // still among them.
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i)
        texts << parent->child(i)->text(0);
    QCOMPARE(texts, siblings);

    QString renamed;
    // The id is tried against each kind's lookup in turn; the lookup that knows it gives the
    // document whose name must now equal the typed text.
    if (Map *map = f.project->map(id))
        renamed = map->name();
    else if (MapObjects *blocks = f.project->blockList(id))
        renamed = blocks->name();
    else if (TileSet *tiles = f.project->tileSet(id))
        renamed = tiles->name();
    else if (SpriteBank *bank = f.project->spriteBank(id))
        renamed = bank->name();
    else if (Palette *palette = f.project->palette(id))
        renamed = palette->name();
    else if (Image *image = f.project->image(id))
        renamed = image->name();
    else
        QFAIL("no document under the leaf's id");
    QCOMPARE(renamed, newName);
}

void TestProjectBrowser::editsOfRootAndGroupsRenameNothing()
{
    ProjectBrowserFixture f = makeProject();
    _window->setProject(f.project.get());
    ProjectTree *tree = _window->tree();
    // The spy on the Keep map's nameChanged catches any rename that the group's edit might pass on
    // to a document.
    QSignalSpy mapName(f.castle.data(), &Map::nameChanged);

    // setText on the root and on a group raises the tree's itemChanged as a user edit would, yet
    // neither the project's name nor any map may change.
    tree->root()->setText(0, QStringLiteral("Renamed project"));
    tree->group(Node::Map)->setText(0, QStringLiteral("Levels"));
    QCOMPARE(f.project->name(), QStringLiteral("Castle"));
    QCOMPARE(mapName.size(), 0);

    // A leaf taken out of the tree has no parent: its edits are ignored.
    QTreeWidgetItem *keep = findItem(tree, "Keep");
    // takeChild detaches the leaf, and the unique_ptr deletes it at the end because the tree no
    // longer owns it.
    std::unique_ptr<QTreeWidgetItem> loose(keep->parent()->takeChild(keep->parent()->indexOfChild(keep)));
    // Signals are public, so the test raises itemChanged by hand for the detached leaf, whose lack
    // of a parent must make the tree skip it.
    Q_EMIT tree->itemChanged(loose.get(), 0);
    QCOMPARE(f.castle->name(), QStringLiteral("Keep"));
}

LUMIVEX_TEST_MAIN(TestProjectBrowser)

} // namespace tst_projectbrowser

#include "tst_projectbrowser.moc"
