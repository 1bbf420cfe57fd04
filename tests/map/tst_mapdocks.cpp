/*
 * Exercises two map-editor docks against a real Project model: the block selector, which lists a
 * tile set's block sets and their blocks, and the map sprites window, which lists sprite banks
 * with their animations and sprites. Each test builds a project holding one palette and one
 * "Forest" tile set, adds block sets or sprite banks through the helpers, hands the dock a tile
 * set or a bank list, and sometimes the project itself so the dock follows creation and deletion.
 * Tests drive the dock with real mouse clicks and key presses, record its signals with QSignalSpy,
 * and compare the combo, list rows, icons and emitted values with the model's state. Later tests
 * compare icon cache keys and the window's backing store to prove which rows were redrawn, replay
 * random undoable bank edits, and finally wire both docks to a MapGrid as a map view would.
 */
#include "editors/map/animationlistwidget.h"
#include "editors/map/blockselectorwindow.h"
#include "editors/map/mapgrid.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/spriteanimselector.h"
#include "history/editrecorder.h"

#include "model/indexversion.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include <QBackingStore>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace tst_mapdocks {

using AnimationEditor::AnimationListWidget;

namespace {

// Owns the project; the palette and tile set are guarded pointers that become null if the project
// deletes them, which the delete tests rely on.
struct MapDocksFixture
{
    // Declared first, so the project is built before and destroyed after the two pointers into it;
    // resetting it closes the project while docks still point at its objects.
    std::unique_ptr<Project> project = std::make_unique<Project>();
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
};

MapDocksFixture makeProject()
{
    // Every test starts from this one palette and one tile set named "Forest"; the tile set uses
    // the palette by id.
    MapDocksFixture fixture;
    fixture.palette = fixture.project->createPalette(DefaultPalette, "Colours");
    fixture.tiles = fixture.project->createTileSet("Forest", fixture.palette->id(), 8);
    return fixture;
}

QPointer<MapObjects> addBlockSet(MapDocksFixture &fixture, const QString &name, const QStringList &blocks,
                                 QPointer<TileSet> tiles = nullptr)
{
    // The block set belongs to the given tile set, or to the fixture's own when none is given; the
    // tile set then lists it among its block sets.
    QPointer<MapObjects> set =
        fixture.project->createBlockList(name, (tiles ? tiles : fixture.tiles)->id());
    // Blocks are added in the order given, so the docks' sorted lists show Ash before Oak even
    // though Oak was added first.
    for (const QString &block : blocks)
        set->addAnimation(block);
    return set;
}

// A bank of count sprites, sprite i filled with colour i + 1, with one
// animation per name.
QPointer<SpriteBank> addBank(MapDocksFixture &fixture, const QString &name, int count,
                             const QStringList &animations = {})
{
    // The bank starts from whatever count the project creates, and sprites are added until it
    // reaches count; a count below that start is left as created.
    QPointer<SpriteBank> bank =
        fixture.project->createSpriteBank(Lumivex::Sprite::EightBit, name, fixture.palette->id());
    while (bank->count() < count)
        bank->addSprite();
    for (int i = 0; i < count; ++i) {
        // Every pixel of sprite i holds palette index i + 1, so sprite 2 of a fresh bank shows
        // palette colour 3 in its icon.
        QImage image(16, 16, QImage::Format_Indexed8);
        image.fill(uint(i + 1));
        bank->setImage(i, image);
    }
    // Each animation is added unnamed, then renamed, so the docks see a rename after the creation.
    for (const QString &animation : animations)
        bank->addAnimation()->setName(animation);
    return bank;
}

// Reads column 0 display text of each model row, which for the sprite list is the sprite's number
// and for the animation lists is the name.
QStringList itemTexts(const QAbstractItemView *list)
{
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts << list->model()->index(row, 0).data().toString();
    return texts;
}

int rowCount(const QAbstractItemView *list)
{
    return list->model()->rowCount();
}

// Icons are read back from the model's decoration role, as the view would draw them, so tests can
// compare cache keys and pixel colours.
QIcon rowIcon(const QAbstractItemView *list, int row)
{
    return list->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
}

QStringList comboTexts(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Used to build the expected combo texts from the tile set's own list, since tests do not assume
// that list's order.
QStringList names(const QList<QPointer<MapObjects>> &sets)
{
    QStringList texts;
    for (const QPointer<MapObjects> &set : sets)
        texts << set->name();
    return texts;
}

void clickRow(QAbstractItemView *list, int row)
{
    // Clicks the centre of the row's visual rect on the viewport, so the row must be laid out;
    // tests call showDock before clicking.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
}

// Picks a combo entry as a user does: focus, then arrow keys.
void chooseEntry(QComboBox *box, int index)
{
    // Focus plus arrow keys makes the combo change its index the way a user would, so the dock
    // reacts to the user-driven change rather than a programmatic one. index must lie within the
    // box's entries; the loops only end once currentIndex reaches it.
    box->setFocus();
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

void showDock(QWidget &dock)
{
    // A fixed size keeps every row visible for clicks and for reading the backing store; the wait
    // ensures the window is mapped before input is sent.
    dock.resize(260, 480);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
}

} // namespace

// Each slot is one test; slots ending in _data supply the rows for the slot of the same name,
// which runs once per row.
class TestMapDocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void blockSelectorPlaceholder();
    void blockSelectorChoosesBlock();
    void blockSelectorFollowsBlockSets();
    void blockSelectorChangeList_data();
    void blockSelectorChangeList();
    void blockSelectorFollowsCreateAndDelete();
    void blockSelectorSkipsDeletedEntries();

    void mapSpritesPlaceholder();
    void mapSpritesBankWithoutAnimations();
    void mapSpritesChoosesAnimationOrSprite();
    void mapSpritesKeepsBankByName();
    void mapSpritesFollowsBank();
    void mapSpritesFollowsCreateAndDelete();
    void mapSpritesRedrawsOnlyWhatChanged();
    void mapSpritesShowChangedIcons_data();
    void mapSpritesShowChangedIcons();
    void mapSpritesFollowRandomSteps_data();
    void mapSpritesFollowRandomSteps();

    void docksChooseWhatTheMapPlaces();
};

void TestMapDocks::initTestCase()
{
    // QSignalSpy can only record arguments whose types the meta-type system knows, so Animation
    // pointers are registered before any spy is made.
    qRegisterMetaType<Animation *>();
}

void TestMapDocks::blockSelectorPlaceholder()
{
    auto fixture = makeProject();
    BlockSelectorWindow dock;
    // A dock with no tile set shows the placeholder label and is not active.
    QCOMPARE(dock.objectName(), QString("TileListWindow"));
    QCOMPARE(dock.windowTitle(), QString("Map Objects"));
    QVERIFY(!dock.isActive());
    QVERIFY(dock.findChild<QLabel *>()->text() == "No tile active tile set");

    // A tile set without block sets: content page, nothing to choose.
    dock.setTileSet(fixture.tiles);
    QVERIFY(dock.isActive());
    QCOMPARE(dock.windowTitle(), QString("Map Objects: Forest"));
    QCOMPARE(dock.blockSetBox()->count(), 0);
    QCOMPARE(dock.animationList()->list()->count(), 0);

    // A null tile set returns the dock to its placeholder state and plain title.
    dock.setTileSet(nullptr);
    QVERIFY(!dock.isActive());
    QCOMPARE(dock.windowTitle(), QString("Map Objects"));
}

void TestMapDocks::blockSelectorChoosesBlock()
{
    auto fixture = makeProject();
    addBlockSet(fixture, "Trees", {"Oak", "Ash"});
    addBlockSet(fixture, "Rocks", {"Boulder"});
    BlockSelectorWindow dock;
    dock.setTileSet(fixture.tiles);
    showDock(dock);
    // The spy is made after showing, so it records only what the clicks and key presses below
    // cause.
    QSignalSpy chosen(&dock, &BlockSelectorWindow::selectedItemChanged);

    // Item i stands for block set i of the tile set's list.
    const QList<QPointer<MapObjects>> sets = fixture.tiles->blockSets();
    QCOMPARE(comboTexts(dock.blockSetBox()), names(sets));
    QCOMPARE(dock.blockSetBox()->currentIndex(), 0);
    // Indices are looked up by name because the combo follows the tile set's order, not the order
    // the sets were added in.
    const int trees = names(sets).indexOf("Trees");
    const int rocks = names(sets).indexOf("Rocks");

    chooseEntry(dock.blockSetBox(), trees);
    QListWidget *list = dock.animationList()->list();
    // Oak was added before Ash, yet the list shows them sorted by name.
    QCOMPARE(itemTexts(list), QStringList({"Ash", "Oak"}));
    // Choosing the block set may already have emitted a null choice; cleared so the click below is
    // counted alone.
    chosen.clear();

    // Row 1 of the sorted list is Oak, and the emitted pointer must be that block, owned by the
    // Trees set.
    clickRow(list, 1);
    QCOMPARE(chosen.count(), 1);
    QPointer<TileAnimation> oak = chosen.takeFirst().at(0).value<QPointer<TileAnimation>>();
    QVERIFY(oak);
    QCOMPARE(oak->name(), QString("Oak"));
    QCOMPARE(oak->parent(), sets.at(trees).data());

    // Another block set empties the choice before listing its own blocks.
    chooseEntry(dock.blockSetBox(), rocks);
    QCOMPARE(itemTexts(list), QStringList{"Boulder"});
    // At least one signal is emitted, and the first carries a null block, so the map stops placing
    // the Trees block before any Rocks block is chosen.
    QVERIFY(chosen.count() >= 1);
    QVERIFY(chosen.first().at(0).value<QPointer<TileAnimation>>().isNull());
}

void TestMapDocks::blockSelectorFollowsBlockSets()
{
    auto fixture = makeProject();
    QPointer<MapObjects> trees = addBlockSet(fixture, "Trees", {"Oak", "Ash"});
    QPointer<MapObjects> rocks = addBlockSet(fixture, "Rocks", {"Boulder"});
    BlockSelectorWindow dock;
    dock.setTileSet(fixture.tiles);
    showDock(dock);
    // The combo index is found from the dock's own block-set list, which lines up with the combo
    // items.
    const int shown = int(dock.blockSets().indexOf(trees));
    const int other = int(dock.blockSets().indexOf(rocks));
    chooseEntry(dock.blockSetBox(), shown);
    QListWidget *list = dock.animationList()->list();
    // Row 0 is Ash, the first name in sorted order.
    clickRow(list, 0);
    QCOMPARE(dock.animationList()->currentAnimation()->name(), QString("Ash"));
    QSignalSpy chosen(&dock, &BlockSelectorWindow::selectedItemChanged);

    // Renaming renames in place; the current block set stays.
    rocks->setName("Stones");
    // Renaming the hidden set changes only its combo text; the shown set and list stay put.
    QCOMPARE(dock.blockSetBox()->itemText(other), QString("Stones"));
    QCOMPARE(dock.blockSetBox()->currentIndex(), shown);

    // Blocks of a block set that is not shown leave the list alone.
    rocks->addAnimation("Pebble");
    QCOMPARE(itemTexts(list), QStringList({"Ash", "Oak"}));
    QCOMPARE(dock.animationList()->currentAnimation()->name(), QString("Ash"));
    QCOMPARE(chosen.count(), 0);

    // A block added to the shown set appears in sorted position without changing the choice.
    trees->addAnimation("Birch");
    QCOMPARE(itemTexts(list), QStringList({"Ash", "Birch", "Oak"}));
    // Removes the first block of the set's own list, which is Oak, as the Birch-only list below
    // shows; the chosen Ash survives and no signal is sent.
    trees->deleteAnimation(trees->animations().first()->id());
    QCOMPARE(list->count(), 2);
    QCOMPARE(chosen.count(), 0);

    // The chosen block deleted: no neighbour is chosen in its place, which
    // the map would go on placing.
    const QPointer<TileAnimation> ash = qobject_cast<TileAnimation *>(dock.animationList()->currentAnimation());
    QVERIFY(ash);
    trees->deleteAnimation(ash->id());
    QCOMPARE(itemTexts(list), QStringList{"Birch"});
    QVERIFY(!dock.animationList()->currentAnimation());
    // Any signal sent while the chosen block was deleted must carry null, never the neighbouring
    // Birch.
    for (const QList<QVariant> &signal : std::as_const(chosen))
        QVERIFY(signal.at(0).value<QPointer<TileAnimation>>().isNull());
}

void TestMapDocks::blockSelectorChangeList_data()
{
    // Rows are the index passed to changeList and the number of blocks the list must then show.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    // With one block set, -1 and 1 both fall outside its list, so the dock shows an empty block
    // list; index 0 shows Trees with its two blocks.
    QTest::newRow("none") << -1 << 0;
    QTest::newRow("first") << 0 << 2;
    QTest::newRow("past the last") << 1 << 0;
}

void TestMapDocks::blockSelectorChangeList()
{
    QFETCH(int, index);
    QFETCH(int, count);
    auto fixture = makeProject();
    addBlockSet(fixture, "Trees", {"Oak", "Ash"});
    BlockSelectorWindow dock;
    dock.setTileSet(fixture.tiles);
    dock.changeList(index);
    QCOMPARE(dock.animationList()->list()->count(), count);
}

void TestMapDocks::blockSelectorFollowsCreateAndDelete()
{
    auto fixture = makeProject();
    // A second tile set whose block sets this dock must ignore.
    QPointer<TileSet> otherTiles = fixture.project->createTileSet("Desert", fixture.palette->id(), 8);
    QPointer<MapObjects> trees = addBlockSet(fixture, "Trees", {"Oak"});
    BlockSelectorWindow dock;
    // Giving the dock the project lets it hear about block sets and tile sets created or deleted
    // there, not only changes to the sets it already lists.
    dock.setProject(fixture.project.get());
    dock.setTileSet(fixture.tiles);
    showDock(dock);
    // Row 0 is Oak, the only block of Trees; the spy below starts after this choice.
    clickRow(dock.animationList()->list(), 0);
    QSignalSpy chosen(&dock, &BlockSelectorWindow::selectedItemChanged);

    // A new block set of this tile set is listed; the choice stays.
    QPointer<MapObjects> rocks = addBlockSet(fixture, "Rocks", {"Boulder"});
    QCOMPARE(dock.blockSetBox()->count(), 2);
    QCOMPARE(dock.currentBlockSet(), trees);
    QCOMPARE(dock.blockSetBox()->currentText(), QString("Trees"));
    QCOMPARE(dock.animationList()->currentAnimation()->name(), QString("Oak"));
    QCOMPARE(chosen.count(), 0);
    rocks->setName("Stones");
    // The renamed set is found by the dock's own index, since new sets may not be appended at the
    // end.
    QCOMPARE(dock.blockSetBox()->itemText(int(dock.blockSets().indexOf(rocks))), QString("Stones"));

    // One of another tile set is not.
    addBlockSet(fixture, "Dunes", {"Dune"}, otherTiles);
    // The combo still matches the dock's list and has two entries, so Dunes of the Desert tile set
    // is not among them.
    QCOMPARE(comboTexts(dock.blockSetBox()), names(dock.blockSets()));
    QCOMPARE(dock.blockSetBox()->count(), 2);

    // Deleting a block set that is not shown keeps the choice.
    QVERIFY(fixture.project->deleteBlocks(rocks->id()));
    QCOMPARE(comboTexts(dock.blockSetBox()), QStringList{"Trees"});
    QCOMPARE(dock.animationList()->currentAnimation()->name(), QString("Oak"));
    QCOMPARE(chosen.count(), 0);

    // Deleting the shown one lists the next, and the choice goes.
    addBlockSet(fixture, "Water", {"Wave", "Splash"});
    QVERIFY(fixture.project->deleteBlocks(trees->id()));
    QCOMPARE(comboTexts(dock.blockSetBox()), QStringList{"Water"});
    QCOMPARE(itemTexts(dock.animationList()->list()), QStringList({"Splash", "Wave"}));
    QVERIFY(chosen.count() >= 1);
    // The last signal carries null, so the map drops the deleted Trees block.
    QVERIFY(chosen.last().at(0).value<QPointer<TileAnimation>>().isNull());

    // Without its tile set the dock has nothing to show.
    QVERIFY(fixture.project->deleteTileSet(fixture.tiles->id()));
    QVERIFY(!dock.isActive());
    QCOMPARE(dock.windowTitle(), QString("Map Objects"));
    QCOMPARE(dock.blockSetBox()->count(), 0);
    QCOMPARE(dock.animationList()->list()->count(), 0);

    // Closing the project while the dock still shows it is safe.
    dock.setTileSet(otherTiles);
    QCOMPARE(comboTexts(dock.blockSetBox()), QStringList{"Dunes"});
    fixture.project.reset();
    QVERIFY(!dock.isActive());
}

void TestMapDocks::blockSelectorSkipsDeletedEntries()
{
    auto fixture = makeProject();
    QPointer<MapObjects> gone = addBlockSet(fixture, "Gone", {"Old"});
    QPointer<MapObjects> rocks = addBlockSet(fixture, "Rocks", {"Boulder"});
    // Gone is deleted from the project before any dock exists, so the dock first meets the tile
    // set with a dead entry already in it.
    QVERIFY(fixture.project->deleteBlocks(gone->id()));
    // The tile set still holds an entry for the deleted block set.
    QCOMPARE(fixture.tiles->blockSets().size(), 2);

    BlockSelectorWindow dock;
    dock.setTileSet(fixture.tiles);
    // The dead entry gets no combo item and no place in the dock's list, so combo index and list
    // index still line up.
    QCOMPARE(comboTexts(dock.blockSetBox()), QStringList{"Rocks"});
    QCOMPARE(dock.blockSets(), QList<QPointer<MapObjects>>{rocks});
    QCOMPARE(itemTexts(dock.animationList()->list()), QStringList{"Boulder"});
}

void TestMapDocks::mapSpritesPlaceholder()
{
    MapSpritesWindow dock;
    QCOMPARE(dock.objectName(), QString("MapSpritesWindow"));
    QCOMPARE(dock.windowTitle(), QString("Map Sprites"));
    QVERIFY(!dock.isActive());
    // An empty bank list keeps the dock inactive and shows the message instead of any list.
    dock.setSpriteBanks({});
    QVERIFY(!dock.isActive());

    SpriteAnimSelector *selector = dock.selector();
    QCOMPARE(selector->messageLabel()->text(), QString("No sprite banks"));
    QVERIFY(!selector->messageLabel()->isHidden());
    QVERIFY(selector->animationList()->isHidden());
    QVERIFY(selector->spriteList()->isHidden());
    // Only the message label may be visible; each failing label reports its own text.
    for (QLabel *label : selector->findChildren<QLabel *>()) {
        if (label != selector->messageLabel())
            QVERIFY2(label->isHidden(), qPrintable(label->text()));
    }
    QCOMPARE(selector->spriteList()->objectName(), QString("sprites"));
}

void TestMapDocks::mapSpritesBankWithoutAnimations()
{
    auto fixture = makeProject();
    // A bank with three sprites and no animations.
    QPointer<SpriteBank> bank = addBank(fixture, "Heroes", 3);
    MapSpritesWindow dock;
    dock.setSpriteBanks({bank});
    QVERIFY(dock.isActive());

    SpriteAnimSelector *selector = dock.selector();
    QCOMPARE(comboTexts(selector->bankBox()), QStringList{"Heroes"});
    // The sprites are still listed; only the animation list is replaced by the message.
    QCOMPARE(selector->messageLabel()->text(), QString("No animations in this bank"));
    QVERIFY(!selector->messageLabel()->isHidden());
    QVERIFY(selector->animationList()->isHidden());
    QVERIFY(!selector->spriteList()->isHidden());
    QCOMPARE(itemTexts(selector->spriteList()), QStringList({"0", "1", "2"}));
    // Each icon shows its sprite in the palette's colours.
    const QImage icon = rowIcon(selector->spriteList(), 2).pixmap(32, 32).toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(QColor(icon.pixel(16, 16)), fixture.palette->colour(3));

    // The first animation replaces the message with the list.
    bank->addAnimation()->setName("Walk");
    QVERIFY(selector->messageLabel()->isHidden());
    QVERIFY(!selector->animationList()->isHidden());
    QCOMPARE(itemTexts(selector->animationList()->list()), QStringList{"Walk"});
}

void TestMapDocks::mapSpritesChoosesAnimationOrSprite()
{
    auto fixture = makeProject();
    // Animations are added as Walk then Jump; the list shows Jump, Walk, so row 1 below is Walk.
    QPointer<SpriteBank> bank = addBank(fixture, "Heroes", 3, {"Walk", "Jump"});
    MapSpritesWindow dock;
    dock.setSpriteBanks({bank});
    showDock(dock);
    QSignalSpy animations(&dock, &MapSpritesWindow::selectionChanged);
    QSignalSpy sprites(&dock, &MapSpritesWindow::spriteChosen);
    QListView *spriteList = dock.selector()->spriteList();
    AnimationListWidget *animationList = dock.selector()->animationList();

    // A sprite choice reports the bank's id and the sprite's row, and no animation.
    clickRow(spriteList, 1);
    QCOMPARE(sprites.count(), 1);
    QCOMPARE(sprites.at(0).at(0).toUuid(), bank->id());
    QCOMPARE(sprites.at(0).at(1).toInt(), 1);
    QCOMPARE(animations.count(), 0);
    sprites.clear();

    // An animation clears the sprite without reporting a sprite.
    clickRow(animationList->list(), 1);
    QCOMPARE(animations.count(), 1);
    QPointer<SpriteAnim> walk = animations.takeFirst().at(0).value<QPointer<SpriteAnim>>();
    QVERIFY(walk);
    QCOMPARE(walk->name(), QString("Walk"));
    // Row -1 means the sprite list has no current index after an animation is chosen.
    QCOMPARE(spriteList->currentIndex().row(), -1);
    QCOMPARE(sprites.count(), 0);

    // A sprite clears the animation and reports only the sprite.
    clickRow(spriteList, 2);
    QCOMPARE(sprites.count(), 1);
    QCOMPARE(sprites.at(0).at(1).toInt(), 2);
    QCOMPARE(animations.count(), 0);
    // No animation item is current after a sprite is chosen.
    QVERIFY(!animationList->list()->currentItem());
}

void TestMapDocks::mapSpritesKeepsBankByName()
{
    auto fixture = makeProject();
    QPointer<SpriteBank> heroes = addBank(fixture, "Heroes", 1, {"Walk"});
    QPointer<SpriteBank> enemies = addBank(fixture, "Enemies", 2);
    QPointer<SpriteBank> items = addBank(fixture, "Items", 3);
    MapSpritesWindow dock;
    // The dock is given only two of the three banks; index 1 of the combo is Enemies.
    dock.setSpriteBanks({heroes, enemies});
    showDock(dock);
    SpriteAnimSelector *selector = dock.selector();
    chooseEntry(selector->bankBox(), 1);
    QCOMPARE(selector->currentBank(), enemies);
    QCOMPARE(rowCount(selector->spriteList()), 2);

    // The same bank at a new position stays current, found again by its name.
    dock.setSpriteBanks({items, enemies, heroes});
    QCOMPARE(comboTexts(selector->bankBox()), QStringList({"Items", "Enemies", "Heroes"}));
    QCOMPARE(selector->currentBank(), enemies);
    QCOMPARE(rowCount(selector->spriteList()), 2);

    // Without a bank of that name the first one becomes current.
    dock.setSpriteBanks({heroes, items});
    QCOMPARE(selector->currentBank(), heroes);
    QCOMPARE(itemTexts(selector->animationList()->list()), QStringList{"Walk"});
    QCOMPARE(rowCount(selector->spriteList()), 1);
}

void TestMapDocks::mapSpritesFollowsBank()
{
    auto fixture = makeProject();
    QPointer<SpriteBank> bank = addBank(fixture, "Heroes", 3, {"Walk"});
    MapSpritesWindow dock;
    dock.setSpriteBanks({bank});
    showDock(dock);
    QListView *spriteList = dock.selector()->spriteList();
    // Row 2 is chosen before the spy starts, so only later reports are counted.
    clickRow(spriteList, 2);
    QSignalSpy sprites(&dock, &MapSpritesWindow::spriteChosen);
    // A snapshot of the whole bank, restored below as an undo would.
    const SpriteBank::State before = bank->state();

    // More sprites: the icons are rebuilt and the chosen row stays, unreported.
    bank->addSprite();
    QCOMPARE(rowCount(spriteList), 4);
    QCOMPARE(spriteList->currentIndex().row(), 2);

    // Sprite 2 is redrawn in index 9, so its icon must turn palette colour 9.
    QImage image(16, 16, QImage::Format_Indexed8);
    image.fill(9u);
    bank->setImage(2, image);
    QCOMPARE(QColor(rowIcon(spriteList, 2).pixmap(16, 16).toImage().pixel(3, 3)),
             fixture.palette->colour(9));

    // Undoing back to three sprites keeps row 2; a row past the end is dropped.
    bank->restore(before);
    QCOMPARE(rowCount(spriteList), 3);
    QCOMPARE(spriteList->currentIndex().row(), 2);
    QCOMPARE(QColor(rowIcon(spriteList, 2).pixmap(16, 16).toImage().pixel(3, 3)),
             fixture.palette->colour(3));
    // Deleting sprite 2 leaves rows 0 and 1, so the current row is cleared rather than moved, and
    // nothing is reported.
    bank->deleteSprite(2);
    QCOMPARE(rowCount(spriteList), 2);
    QCOMPARE(spriteList->currentIndex().row(), -1);
    QCOMPARE(sprites.count(), 0);

    // Animations come and go with the bank.
    QPointer<SpriteAnim> jump = bank->addAnimation();
    jump->setName("Jump");
    QCOMPARE(itemTexts(dock.selector()->animationList()->list()), QStringList({"Jump", "Walk"}));
    bank->deleteAnimation(jump->id());
    QCOMPARE(itemTexts(dock.selector()->animationList()->list()), QStringList{"Walk"});
    // One made again under a listed id takes over its item.
    const QUuid walk = bank->animations().constFirst()->id();
    bank->createAnimation(walk)->setName("Run");
    QCOMPARE(itemTexts(dock.selector()->animationList()->list()), QStringList{"Run"});
    QCOMPARE(dock.selector()->animationList()->animation(walk), bank->animation(walk).data());
}

void TestMapDocks::mapSpritesFollowsCreateAndDelete()
{
    auto fixture = makeProject();
    QPointer<SpriteBank> heroes = addBank(fixture, "Heroes", 1);
    MapSpritesWindow dock;
    dock.setProject(fixture.project.get());
    // The dock starts with the project's only bank, Heroes; the project link lets it follow banks
    // created and deleted later.
    dock.setSpriteBanks(fixture.project->spriteBanks());
    SpriteAnimSelector *selector = dock.selector();

    QPointer<SpriteBank> enemies = addBank(fixture, "Enemies", 2);
    QCOMPARE(selector->bankBox()->count(), 2);
    QCOMPARE(selector->currentBank(), heroes);
    // The combo index of Enemies is taken from the selector's own bank list.
    chooseEntry(selector->bankBox(), int(selector->spriteBanks().indexOf(enemies)));
    QCOMPARE(rowCount(selector->spriteList()), 2);

    // Deleting the current bank shows the one left.
    fixture.project->deleteSpriteBank(enemies->id());
    QCOMPARE(comboTexts(selector->bankBox()), QStringList{"Heroes"});
    QCOMPARE(selector->currentBank(), heroes);
    QCOMPARE(rowCount(selector->spriteList()), 1);

    // A list that still names a deleted bank lists only the live ones.
    QPointer<SpriteBank> items = addBank(fixture, "Items", 1);
    // The list is built while Items is alive, then handed over after Items is deleted.
    const QList<QPointer<SpriteBank>> stale{heroes, items};
    fixture.project->deleteSpriteBank(items->id());
    dock.setSpriteBanks(stale);
    QCOMPARE(comboTexts(selector->bankBox()), QStringList{"Heroes"});

    // Deleting the last bank leaves the dock inactive with the no-banks message.
    fixture.project->deleteSpriteBank(heroes->id());
    QVERIFY(!dock.isActive());
    QCOMPARE(selector->bankBox()->count(), 0);
    QCOMPARE(selector->messageLabel()->text(), QString("No sprite banks"));

    // A bank created after the dock went inactive makes it active again through the project link.
    addBank(fixture, "Fresh", 1);
    QVERIFY(dock.isActive());
    QCOMPARE(comboTexts(selector->bankBox()), QStringList{"Fresh"});
    fixture.project.reset();
    QVERIFY(!dock.isActive());
}

// Each row as it is shown: its text and icon. An icon drawn again gets a new key.
QStringList listedRows(const QAbstractItemView *list)
{
    // Calls itemTexts once per row to keep the helper short; each entry reads as the row text, a
    // space, and the icon's cache key.
    QStringList rows;
    for (int row = 0; row < rowCount(list); ++row)
        rows << QStringLiteral("%1 %2").arg(itemTexts(list).at(row)).arg(rowIcon(list, row).cacheKey());
    return rows;
}

QColor iconColour(const QAbstractItemView *list, int row)
{
    // Sprites are filled with one index throughout, so pixel (3, 3) of the 16 by 16 pixmap gives
    // the fill colour.
    return QColor(rowIcon(list, row).pixmap(16, 16).toImage().pixel(3, 3));
}

QImage filledSprite(int index)
{
    // Every pixel of the image holds palette index index.
    QImage image(16, 16, QImage::Format_Indexed8);
    image.fill(uint(index));
    return image;
}

// A bank may hold 62,500 sprites: a change of one redraws one icon, and
// banks handed over unchanged, as every map tab's activation does, list nothing again.
void TestMapDocks::mapSpritesRedrawsOnlyWhatChanged()
{
    auto fixture = makeProject();
    // Heroes has twelve sprites in indices 1 to 12; Enemies is second and stays hidden throughout.
    QPointer<SpriteBank> heroes = addBank(fixture, "Heroes", 12);
    QPointer<SpriteBank> enemies = addBank(fixture, "Enemies", 2);
    MapSpritesWindow dock;
    dock.setSpriteBanks({heroes, enemies});
    showDock(dock);
    QListView *list = dock.selector()->spriteList();
    // The expected colour comes from the bank's own sprite at a row, so it stays right after
    // deletes and moves change which sprite sits where.
    const auto colourOf = [&](int row) { return fixture.palette->colour(heroes->spriteImage(row).pixelIndex(3, 3)); };
    QStringList before = listedRows(list);
    QCOMPARE(before.size(), 12);

    // The same banks again, and then with an extra bank appended, must leave every row's text and
    // cache key as they were.
    dock.setSpriteBanks({heroes, enemies});
    QCOMPARE(listedRows(list), before);
    dock.setSpriteBanks({heroes, enemies, addBank(fixture, "Items", 1)});
    QCOMPARE(listedRows(list), before);
    // Changes to the bank that is not current must not touch the shown rows.
    enemies->setImage(0, filledSprite(7));
    enemies->addSprite();
    QCOMPARE(listedRows(list), before);

    // Only row 5 gets a new cache key; the other eleven keep theirs.
    heroes->setImage(5, filledSprite(9));
    QStringList after = listedRows(list);
    for (int row = 0; row < 12; ++row)
        QCOMPARE(after.at(row) == before.at(row), row != 5);
    QCOMPARE(iconColour(list, 5), fixture.palette->colour(9));
    before = after;

    // An added sprite appends row 12 and keeps the first twelve rows untouched.
    heroes->addSprite();
    after = listedRows(list);
    QCOMPARE(after.size(), 13);
    QCOMPARE(after.mid(0, 12), before);
    QCOMPARE(itemTexts(list).at(12), QStringLiteral("12"));
    QCOMPARE(iconColour(list, 12), colourOf(12));
    before = after;

    // Those after a deleted sprite move up with their icons and take their new numbers.
    clickRow(list, 8);
    heroes->deleteSprite(3);
    after = listedRows(list);
    QCOMPARE(after.size(), 12);
    // Rows 0 to 2 are unchanged; row r from 3 on shows number r and the cache key that row r + 1
    // had before, as section 1 of the entry is the key.
    QCOMPARE(after.mid(0, 3), before.mid(0, 3));
    for (int row = 3; row < 12; ++row) {
        QCOMPARE(itemTexts(list).at(row), QString::number(row));
        QCOMPARE(after.at(row).section(' ', 1), before.at(row + 1).section(' ', 1));
        QCOMPARE(iconColour(list, row), colourOf(row));
    }
    QCOMPARE(list->currentIndex().row(), 7);
    before = after;

    // A move redraws the rows between its ends and leaves the others.
    heroes->moveSprite(2, 6);
    after = listedRows(list);
    for (int row = 0; row < 12; ++row) {
        if (row < 2 || row > 6)
            QCOMPARE(after.at(row), before.at(row));
        QCOMPARE(itemTexts(list).at(row), QString::number(row));
        QCOMPARE(iconColour(list, row), colourOf(row));
    }
    before = after;

    // Undo and redo put entries back and take them out, and announce the bank
    // restored: the rows follow those alone too.
    const quint64 entry = heroes->entries().at(4);
    QVERIFY(heroes->withdrawEntry(entry));
    after = listedRows(list);
    QCOMPARE(after.size(), 11);
    // With row 4 withdrawn, rows 0 to 3 keep their keys and eleven rows remain.
    QCOMPARE(after.mid(0, 4), before.mid(0, 4));
    QVERIFY(heroes->reinstateEntry(entry));
    after = listedRows(list);
    QCOMPARE(after.size(), 12);
    // Putting it back restores twelve rows, the first four unchanged, each numbered and coloured
    // from the bank.
    QCOMPARE(after.mid(0, 4), before.mid(0, 4));
    for (int row = 0; row < 12; ++row) {
        QCOMPARE(itemTexts(list).at(row), QString::number(row));
        QCOMPARE(iconColour(list, row), colourOf(row));
    }
    before = after;

    // An undo in order gives the bank back the very numbering it had, an
    // older version than the listed one, and announces it once it is done.
    const IndexVersion beforeAdd = heroes->indexVersion();
    heroes->addSprite();
    QCOMPARE(rowCount(list), 13);
    {
        const QSignalBlocker quiet(heroes.data());
        QVERIFY(heroes->withdrawEntry(heroes->entries().last()));
        heroes->setIndexVersion(beforeAdd);
    }
    heroes->announceEntryChanges();
    // Back at the old version and its twelve sprites, the rows must equal the earlier ones
    // exactly, keys included, so nothing was redrawn.
    QCOMPARE(listedRows(list), before);
}

// What the window shows of a widget now: its backing store, as the view's
// own repaints left it. A grab would draw every icon afresh for the test.
QImage onScreen(QWidget *widget)
{
    // Only a backing store that paints into a QImage can be read; anything else yields a null
    // image, which never matches a colour.
    QBackingStore *store = widget->window()->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const QImage &shown = *static_cast<QImage *>(device);
    // The widget's place and size are scaled by the device pixel ratio; at ratio 2 a widget at
    // (10, 20) sized 100 by 50 reads rect (20, 40, 200, 100).
    const QRect area(widget->mapTo(widget->window(), QPoint(0, 0)) * shown.devicePixelRatio(),
                     widget->size() * shown.devicePixelRatio());
    return shown.copy(area);
}

void TestMapDocks::mapSpritesShowChangedIcons_data()
{
    // Each row names one way the picture of sprite 1 can change without the sprite list being
    // rebuilt.
    QTest::addColumn<QString>("change");
    QTest::newRow("a sprite drawn over") << "draw";
    QTest::newRow("a whole state put back") << "restore";
    QTest::newRow("the bank linked to another palette") << "palette";
}

// The sprite list shows each sprite as it is now once the view has repainted
// what it was told of: a changed icon that the view is not told of, or one
// kept over a change of every picture or of the colours, stays on screen.
void TestMapDocks::mapSpritesShowChangedIcons()
{
    QFETCH(QString, change);
    auto fixture = makeProject();
    QPointer<SpriteBank> bank = addBank(fixture, "Heroes", 3);
    MapSpritesWindow dock;
    dock.setSpriteBanks({bank});
    showDock(dock);
    QListView *list = dock.selector()->spriteList();
    QWidget *viewport = list->viewport();
    // The centre of row 1, in viewport coordinates, which match the region onScreen copies.
    const QPoint centre = list->visualRect(list->model()->index(1, 0)).center();
    const auto shown = [&] { return QColor(onScreen(viewport).pixel(centre)); };
    // QTRY_COMPARE retries until the repaint has reached the backing store; sprite 1 starts in
    // index 2.
    QTRY_COMPARE(shown(), fixture.palette->colour(2));

    QColor expected;
    if (change == QLatin1String("draw")) {
        bank->setImage(1, filledSprite(9));
        expected = fixture.palette->colour(9);
    } else if (change == QLatin1String("restore")) {
        // The changed icon must be on screen first, so the restore must replace an icon the view
        // already shows.
        const SpriteBank::State before = bank->state();
        bank->setImage(1, filledSprite(9));
        QTRY_COMPARE(shown(), fixture.palette->colour(9));
        bank->restore(before);
        expected = fixture.palette->colour(2);
    } else {
        // A second palette whose index 2 is red; the sprite keeps index 2, so only the new colours
        // can change what shows.
        const QPointer<Palette> dusk = fixture.project->createPalette(BlankPalette, "Dusk");
        dusk->setColour(2, QColor(Qt::red), false);
        bank->setPalette(dusk);
        expected = dusk->colour(2);
    }
    QTRY_COMPARE(shown(), expected);
}

void TestMapDocks::mapSpritesFollowRandomSteps_data()
{
    // Six seeds, each run for sixty steps; a failure names its seed in the row tag.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u})
        QTest::addRow("seed %u", seed) << seed << 60;
}

// Steps on the bank, each recorded for undo, and undos and redos of them, in
// a random order: after each, the rows are the bank's sprites in its order,
// numbered from 0, each icon in its sprite's colour, and the chosen row is
// still the chosen sprite's. Every icon is drawn before the next step, so a
// kept icon that a step should have dropped shows.
void TestMapDocks::mapSpritesFollowRandomSteps()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    auto fixture = makeProject();
    QPointer<SpriteBank> bank = addBank(fixture, "Heroes", 6);
    // One stack receives every recorded edit, whatever object id the recorder passes.
    QUndoStack stack;
    // The recorder listens to the project and turns the bank's changes into commands on that
    // stack, which the undo and redo cases then replay.
    EditRecorder recorder(fixture.project.get(), [&stack](const QUuid &) { return &stack; });
    MapSpritesWindow dock;
    dock.setSpriteBanks({bank});
    showDock(dock);
    QListView *list = dock.selector()->spriteList();
    // Row 3 is chosen, and its entry handle is kept so the check can follow that sprite wherever
    // the steps move it.
    clickRow(list, 3);
    const quint64 chosen = bank->entries().at(3);

    QRandomGenerator random(seed);
    int colour = 7;
    // Brackets one change in beginChange and endChange under the given text and returns that text
    // for the failure message.
    const auto step = [&](const QString &text, const std::function<void(SpriteBank &)> &change) {
        bank->beginChange();
        change(*bank);
        bank->endChange(text);
        return text;
    };
    for (int i = 0; i < steps; ++i) {
        const int n = bank->count();
        // at and other are drawn below the current count, so every index passed to the bank names
        // an existing sprite.
        const int at = int(random.bounded(n));
        const int other = int(random.bounded(n));
        QString done;
        // Seven cases: four bank edits, a drawing, then undo and redo; the last two read the
        // stack's text before acting, for the message.
        switch (random.bounded(7)) {
        case 0:
            done = step("Add Sprite", [](SpriteBank &b) { b.addSprite(); });
            break;
        case 1:
            done = step("Delete Sprite", [at](SpriteBank &b) { b.deleteSprite(at); });
            break;
        case 2:
            done = step("Move Sprite", [at, other](SpriteBank &b) { b.moveSprite(at, other); });
            break;
        case 3:
            done = step("Copy Sprite", [at, other](SpriteBank &b) { b.copySprite(at, other); });
            break;
        case 4:
            // A picture drawn over, as a stroke leaves it.
            colour = 7 + (colour - 6) % 200;
            bank->setImage(at, filledSprite(colour));
            done = QStringLiteral("Draw");
            break;
        case 5:
            done = QStringLiteral("Undo ") + stack.undoText();
            stack.undo();
            break;
        default:
            done = QStringLiteral("Redo ") + stack.redoText();
            stack.redo();
            break;
        }
        // Each failure message names the step, the action taken and its two indices.
        const QString where = QStringLiteral("step %1: %2 at %3, %4").arg(i).arg(done).arg(at).arg(other);
        QCOMPARE(rowCount(list), bank->count());
        QStringList expected;
        for (int row = 0; row < bank->count(); ++row)
            expected << QString::number(row);
        QVERIFY2(itemTexts(list) == expected, qPrintable(where));
        for (int row = 0; row < bank->count(); ++row) {
            const QColor shown = QColor(rowIcon(list, row).pixmap(32, 32).toImage().pixel(16, 16));
            const QColor wanted = fixture.palette->colour(bank->spriteImage(row).pixelIndex(8, 8));
            QVERIFY2(shown == wanted, qPrintable(where + QStringLiteral(", row %1").arg(row)));
        }
        const int current = list->currentIndex().row();
        // A step may remove the chosen sprite, so no current row is accepted; otherwise the
        // current row must hold the same entry as the sprite first chosen.
        QVERIFY2(current < 0 || bank->entries().at(current) == chosen, qPrintable(where));
        // Grabbing paints the whole dock, so every icon is drawn before the next step.
        dock.grab();
    }
}

void TestMapDocks::docksChooseWhatTheMapPlaces()
{
    // Wired as the map view forwards the docks' choices to its grid.
    auto fixture = makeProject();
    // One block set with one block, one bank with three sprites and one animation, and an 8 by 8
    // map on the fixture's tile set.
    QPointer<MapObjects> trees = addBlockSet(fixture, "Trees", {"Oak"});
    QPointer<SpriteBank> bank = addBank(fixture, "Heroes", 3, {"Walk"});
    QPointer<Map> map = fixture.project->createMap("Level", fixture.tiles->id(), QSize(8, 8));
    MapEditor::MapGrid grid;
    grid.setMap(map);
    BlockSelectorWindow blocks;
    MapSpritesWindow sprites;
    connect(&blocks, &BlockSelectorWindow::selectedItemChanged, &grid,
            &MapEditor::MapGrid::setCurrentTileAnimation);
    connect(&sprites, &MapSpritesWindow::selectionChanged, &grid,
            &MapEditor::MapGrid::setCurrentSpriteAnimation);
    connect(&sprites, &MapSpritesWindow::spriteChosen, &grid, &MapEditor::MapGrid::setCurrentSprite);
    // The block dock shows the map's own tile set; the sprite dock gets every bank of the project,
    // here only Heroes.
    blocks.setTileSet(map->tileSet());
    sprites.setSpriteBanks(fixture.project->spriteBanks());
    showDock(blocks);
    showDock(sprites);

    // Choosing the only block switches the grid to placing that tile animation.
    clickRow(blocks.animationList()->list(), 0);
    QCOMPARE(grid.mode(), Lumivex::Ui::PlaceAnim);
    QCOMPARE(grid.currentAnimation(), trees->animations().first().data());

    // A sprite switches it to placing sprites: bank id and sprite 2, with no animation.
    clickRow(sprites.selector()->spriteList(), 2);
    QCOMPARE(grid.mode(), Lumivex::Ui::PlaceSprite);
    QVERIFY(grid.spriteToPlace());
    QCOMPARE(grid.spriteToPlace()->bank, bank->id());
    QCOMPARE(grid.spriteToPlace()->sprite, 2);
    QVERIFY(grid.spriteToPlace()->animation.isNull());

    // An animation keeps sprite placement and names the bank and the animation's id.
    clickRow(sprites.selector()->animationList()->list(), 0);
    QVERIFY(grid.spriteToPlace());
    QCOMPARE(grid.spriteToPlace()->bank, bank->id());
    QCOMPARE(grid.spriteToPlace()->animation, bank->animations().first()->id());
}

LUMIVEX_TEST_MAIN(TestMapDocks)

} // namespace tst_mapdocks

#include "tst_mapdocks.moc"
