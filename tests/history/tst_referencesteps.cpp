#include "history/deleteblockcommand.h"
#include "history/editrecorder.h"
#include "history/framecells.h"
#include "history/mapeditcommand.h"

#include "model/indexversion.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

namespace tst_referencesteps {

namespace {

AnimationFrame::Cell tile(int index)
{
    AnimationFrame::Cell cell;
    cell.index = index;
    return cell;
}

QList<int> frameIndices(const Animation *animation)
{
    QList<int> indices;
    for (const AnimationFrame::Row &row : animation->frame(0)->cells()) {
        for (const AnimationFrame::Cell &cell : row)
            indices.append(cell.index);
    }
    return indices;
}

QList<QUuid> placedBlocks(const Map *map)
{
    QList<QUuid> ids;
    for (const Map::PlacedAnimation &placement : map->stateWithoutCells().animations)
        ids.append(placement.animation);
    return ids;
}

// A project with a block set of two blocks on an 8-tile set, a map drawn
// from it, a sprite bank, and the recorder; each document has its stack
// unless `route` sends the recorder's steps to one of another id.
struct Documents
{
    Project project;
    std::map<QUuid, std::unique_ptr<QUndoStack>> stacks;
    QUuid route;
    QPointer<TileSet> tiles;
    QPointer<MapObjects> blocks;
    QPointer<TileAnimation> door;
    QPointer<TileAnimation> lift;
    QPointer<SpriteBank> bank;
    QPointer<SpriteAnim> walk;
    QPointer<Map> map;
    std::unique_ptr<EditRecorder> recorder;

    Documents()
    {
        const QUuid palette = project.createPalette(DefaultPalette, "Colours")->id();
        tiles = project.createTileSet("Tiles", palette, 8);
        blocks = project.createBlockList("Blocks", tiles->id());
        door = blocks->addAnimation("Door");
        door->setSize(QSize(2, 1));
        door->addFrame()->setCells({{tile(1), tile(2)}});
        lift = blocks->addAnimation("Lift");
        lift->addFrame();
        bank = project.createSpriteBank(Lumivex::EightBit, "Heroes", palette);
        bank->addSprite();
        walk = bank->addAnimation();
        map = project.createMap("Level", tiles->id(), QSize(10, 8));
        recorder = std::make_unique<EditRecorder>(&project, [this](const QUuid &id) {
            return stack(route.isNull() ? id : route);
        });
        QCoreApplication::processEvents();   // the recorder follows the blocks
    }

    QUndoStack *stack(const QUuid &id)
    {
        auto &stack = stacks[id];
        if (!stack)
            stack = std::make_unique<QUndoStack>();
        return stack.get();
    }

    void mapEdit(const QString &text, const std::function<void()> &edit)
    {
        Map::State before = map->state();
        edit();
        stack(map->id())->push(new MapEditCommand(text, map, std::move(before), map->state(),
                                                  [this](const QUuid &id) { return project.spriteBank(id).data(); }));
    }

    void deleteBlock(TileAnimation *block)
    {
        stack(blocks->id())->push(new DeleteBlockCommand(&project, blocks, block, recorder->restoring()));
    }

    QStringList broken() const
    {
        QStringList texts;
        for (const Project::BrokenReference &reference : project.brokenReferences())
            texts << reference.text;
        return texts;
    }
};

} // namespace

class TestReferenceSteps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deletedBlockFollowsTileMovesMadeMeanwhile();
    void mapStepsKeepPlacementsOfADeletedBlockAside_data();
    void mapStepsKeepPlacementsOfADeletedBlockAside();
    void mapStepsDropSpritesOfADeletedBank();
    void undoingABlockDeletionKeepsThePlacementOrder();
    void resizeMapGivesEveryPlacementBackByKey_data();
    void resizeMapGivesEveryPlacementBackByKey();
    void keptAsideFollowsRowsAndColumnsAtTheStart_data();
    void keptAsideFollowsRowsAndColumnsAtTheStart();
    void shapeUndoTakesOverCellsKeptMeanwhile();
    void droppedBlockTakesCellsKeptUnderItsFrame();
    void frameCellStaysKeptUntilTheFrameHoldsIt();
    void framesUndoToANarrowerFrameKeepsWhatItTookOver();
    void spritesAppendedInAStepGoAndComeBackWithIt();
    void mapStepNamesTheBanksItMayGiveBack_data();
    void mapStepNamesTheBanksItMayGiveBack();
};

// The block is out of its set while tiles move; undo puts it back on the
// same tiles, also when an undo of its own frame edit wrote it meanwhile, and
// records nothing of its own.
void TestReferenceSteps::deletedBlockFollowsTileMovesMadeMeanwhile()
{
    Documents d;
    const QUuid elsewhere = QUuid::createUuid();
    d.route = elsewhere;
    d.door->frame(0)->setCellIndex(0, 0, 3);   // "Edit Frames", on another stack
    d.route = QUuid();
    QCOMPARE(d.stack(elsewhere)->count(), 1);
    const QPointer<TileAnimation> door = d.door;
    d.deleteBlock(door);
    QVERIFY(!d.blocks->animation(door->id()));
    QVERIFY(door);

    QUndoStack *blockStack = d.stack(d.blocks->id());
    d.tiles->moveTile(2, 5);   // 2 -> 5, 3 -> 2, 4 -> 3, 5 -> 4
    d.stack(elsewhere)->undo();   // the frames before the edit, in today's numbering
    QCOMPARE(frameIndices(door), QList<int>({1, 5}));
    blockStack->undo();
    QCOMPARE(d.blocks->animation(door->id()), door.data());
    QCOMPARE(frameIndices(door), QList<int>({1, 5}));

    d.stack(elsewhere)->redo();
    QCOMPARE(frameIndices(door), QList<int>({2, 5}));
    blockStack->redo();
    d.tiles->moveTile(5, 2);
    blockStack->undo();
    QCOMPARE(frameIndices(door), QList<int>({3, 2}));
    // Following the moves is part of the undo, not an edit of the frames.
    QCOMPARE(blockStack->count(), 1);
    QVERIFY(blockStack->canRedo());
}

void TestReferenceSteps::mapStepsKeepPlacementsOfADeletedBlockAside_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("placed before the deletion") << "Place Animation";
    QTest::newRow("erased before the deletion") << "Erase";
}

// A map step undone or redone while its block is deleted never brings back a
// placement of it; the placement waits and comes back with the block, as long
// as the step that had it is in effect.
void TestReferenceSteps::mapStepsKeepPlacementsOfADeletedBlockAside()
{
    QFETCH(QString, edit);
    Documents d;
    const QRect area(2, 3, 2, 1);
    d.map->placeAnimation(d.lift, QPoint(6, 6));
    if (edit == "Erase")
        d.map->placeAnimation(d.door, area.topLeft());
    d.mapEdit(edit, [&] {
        if (edit == "Erase")
            d.map->removeAnimation(area);
        else
            d.map->placeAnimation(d.door, area.topLeft());
    });
    const bool placedByStep = edit != "Erase";
    QUndoStack *mapStack = d.stack(d.map->id());
    QUndoStack *blockStack = d.stack(d.blocks->id());
    const QList<QUuid> withDoor{d.lift->id(), d.door->id()};
    const QList<QUuid> withoutDoor{d.lift->id()};

    d.deleteBlock(d.door);
    QCOMPARE(placedBlocks(d.map), withoutDoor);
    mapStack->undo();   // the step's placement, or the one it erased, waits
    QCOMPARE(placedBlocks(d.map), withoutDoor);
    QCOMPARE(d.broken(), QStringList());
    blockStack->undo();
    QCOMPARE(placedBlocks(d.map), placedByStep ? withoutDoor : withDoor);
    blockStack->redo();
    mapStack->redo();
    QCOMPARE(placedBlocks(d.map), withoutDoor);
    QCOMPARE(d.broken(), QStringList());
    blockStack->undo();
    QCOMPARE(placedBlocks(d.map), placedByStep ? withDoor : withoutDoor);

    // With the block back, the map steps work on it as ever.
    mapStack->undo();
    QCOMPARE(placedBlocks(d.map), placedByStep ? withoutDoor : withDoor);
    mapStack->redo();
    QCOMPARE(placedBlocks(d.map), placedByStep ? withDoor : withoutDoor);
}

// A sprite bank that no map uses may go; a map step that placed or took off
// its sprites then never brings one back.
void TestReferenceSteps::mapStepsDropSpritesOfADeletedBank()
{
    Documents d;
    Map::PlacedSprite single;
    single.bank = d.bank->id();
    single.sprite = 1;
    Map::PlacedSprite animated;
    animated.bank = d.bank->id();
    animated.animation = d.walk->id();
    animated.position = QPoint(16, 0);
    d.mapEdit("Place Sprite", [&] {
        d.map->addSprite(single);
        d.map->addSprite(animated);
    });
    d.mapEdit("Delete Sprite", [&] { d.map->setSprites({}); });
    const QUuid id = d.bank->id();
    QVERIFY(d.project.deleteSpriteBank(id));

    QUndoStack *mapStack = d.stack(d.map->id());
    mapStack->undo();
    QVERIFY(d.map->sprites().isEmpty());
    mapStack->undo();
    mapStack->redo();
    mapStack->redo();
    QVERIFY(d.map->sprites().isEmpty());
    QCOMPARE(d.broken(), QStringList());
}

// A block placed twice among others: undoing its deletion puts both
// placements back at their places in the list, which the file keeps.
void TestReferenceSteps::undoingABlockDeletionKeepsThePlacementOrder()
{
    Documents d;
    const QPointer<TileAnimation> gate = d.blocks->addAnimation("Gate");
    const QPointer<TileAnimation> fan = d.blocks->addAnimation("Fan");
    d.map->placeAnimation(d.door, QPoint(0, 0));
    d.map->placeAnimation(d.lift, QPoint(3, 0));
    d.map->placeAnimation(d.door, QPoint(5, 0));
    d.map->placeAnimation(gate, QPoint(0, 3));
    d.map->placeAnimation(fan, QPoint(3, 3));
    const QList<QUuid> placed = placedBlocks(d.map);
    QCOMPARE(placed, QList<QUuid>({d.door->id(), d.lift->id(), d.door->id(), gate->id(), fan->id()}));

    d.deleteBlock(d.door);
    QCOMPARE(placedBlocks(d.map), QList<QUuid>({d.lift->id(), gate->id(), fan->id()}));
    d.stack(d.blocks->id())->undo();
    QCOMPARE(placedBlocks(d.map), placed);
    QCOMPARE(d.map->stateWithoutCells().animations.at(2).area.topLeft(), QPoint(5, 0));
}

void TestReferenceSteps::resizeMapGivesEveryPlacementBackByKey_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("alignment");
    QTest::newRow("cut at the end") << QSize(6, 5) << int(Qt::AlignTop | Qt::AlignLeft);
    QTest::newRow("cut at the start") << QSize(6, 5) << int(Qt::AlignBottom | Qt::AlignRight);
    QTest::newRow("cut on both sides") << QSize(5, 4) << int(Qt::AlignCenter);
}

// Placements of three sizes, some across the new edge and two alike in one
// place: Resize Map takes those that leave the map, and its undo puts every
// one back under its own key, in drawing order, however often it is redone.
void TestReferenceSteps::resizeMapGivesEveryPlacementBackByKey()
{
    QFETCH(QSize, size);
    QFETCH(int, alignment);
    Documents d;
    const QPointer<TileAnimation> crane = d.blocks->addAnimation("Crane");
    crane->setSize(QSize(3, 2));
    crane->addFrame()->setCells({{tile(3), tile(4), tile(5)}, {tile(5), tile(4), tile(3)}});
    d.map->placeAnimation(d.door, QPoint(0, 0));
    d.map->placeAnimation(d.lift, QPoint(9, 7));
    d.map->placeAnimation(crane, QPoint(4, 3));
    d.map->placeAnimation(d.door, QPoint(5, 1));
    d.map->placeAnimation(d.lift, QPoint(2, 2));
    d.map->placeAnimation(d.lift, QPoint(2, 2));
    d.map->placeAnimation(crane, QPoint(7, 6));
    d.map->placeAnimation(d.door, QPoint(1, 6));
    auto same = [](const QList<Map::PlacedAnimation> &a, const QList<Map::PlacedAnimation> &b) {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                          [](const Map::PlacedAnimation &x, const Map::PlacedAnimation &y) { return x.isSame(y); });
    };
    const Map::State before = d.map->state();
    QCOMPARE(before.animations.size(), 8);

    d.mapEdit("Resize Map", [&] { d.map->resize(size, Qt::Alignment(alignment)); });
    const Map::State after = d.map->state();
    QVERIFY(after.animations.size() < before.animations.size());
    QUndoStack *stack = d.stack(d.map->id());
    for (int round = 0; round < 2; ++round) {
        stack->undo();
        const Map::State undone = d.map->state();
        QVERIFY2(same(undone.animations, before.animations), "every placement back by key, in drawing order");
        QCOMPARE(undone.objectCells, before.objectCells);
        QCOMPARE(undone.tileCells, before.tileCells);
        stack->redo();
        QVERIFY(same(d.map->state().animations, after.animations));
        QCOMPARE(d.map->state().objectCells, after.objectCells);
    }
}

void TestReferenceSteps::keptAsideFollowsRowsAndColumnsAtTheStart_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPoint>("walkerAt");
    QTest::newRow("a row and a column added") << "add" << QPoint(1, 1) << QPoint(16, 24);
    QTest::newRow("a row removed") << "remove row" << QPoint(0, -1) << QPoint(16, 24);
    QTest::newRow("a column removed") << "remove column" << QPoint(-1, 0) << QPoint(16, 24);
    // Over the top edge, as a drag may leave it: the added row takes it in,
    // and the undo leaves it where it was.
    QTest::newRow("a row and a column added, the sprite over the top edge") << "add" << QPoint(1, 1)
                                                                           << QPoint(16, -4);
}

// A placement kept aside for a deleted block and a sprite kept aside for a
// deleted animation move with the rows and columns a map step adds or
// removes at the start, as what is on the map does, and back with its undo.
void TestReferenceSteps::keptAsideFollowsRowsAndColumnsAtTheStart()
{
    QFETCH(QString, change);
    QFETCH(QPoint, offset);
    QFETCH(QPoint, walkerAt);
    Documents d;
    d.map->placeAnimation(d.door, QPoint(2, 3));
    Map::PlacedSprite walker;
    walker.bank = d.bank->id();
    walker.animation = d.walk->id();
    walker.position = walkerAt;
    d.map->addSprite(walker);
    QUndoStack *blockStack = d.stack(d.blocks->id());
    QUndoStack *bankStack = d.stack(d.bank->id());
    QUndoStack *mapStack = d.stack(d.map->id());
    d.deleteBlock(d.door);
    d.bank->beginChange();
    d.bank->deleteAnimation(d.walk->id());
    d.bank->endChange(QStringLiteral("Delete Animation"));
    QVERIFY(placedBlocks(d.map).isEmpty());
    QVERIFY(d.map->sprites().isEmpty());

    d.mapEdit(QStringLiteral("Resize"), [&] {
        if (change == "add") {
            d.map->addRow(Lumivex::Begin);
            d.map->addColumn(Lumivex::Begin);
        } else if (change == "remove row") {
            d.map->removeRow(Lumivex::Begin);
        } else {
            d.map->removeColumn(Lumivex::Begin);
        }
    });
    blockStack->undo();
    bankStack->undo();
    QCOMPARE(d.map->stateWithoutCells().animations.value(0).area, QRect(QPoint(2, 3) + offset, QSize(2, 1)));
    QCOMPARE(d.map->sprites().value(0).position, walkerAt + offset * 8);

    // Kept aside again, then the map step undone: they come back where they were.
    blockStack->redo();
    bankStack->redo();
    mapStack->undo();
    blockStack->undo();
    bankStack->undo();
    QCOMPARE(d.map->stateWithoutCells().animations.value(0).area, QRect(QPoint(2, 3), QSize(2, 1)));
    QCOMPARE(d.map->sprites().size(), 1);
    QCOMPARE(d.map->sprites().value(0).position, walkerAt);
}

namespace {

// The door block as tile 1 beside a flipped tile 2, placed at the map's left edge.
void placeDoorWithFlippedCell(Documents &d)
{
    AnimationFrame::Cell flipped = tile(2);
    flipped.flip = true;
    d.door->frame(0)->setCells({{tile(1), flipped}});
    d.map->placeAnimation(d.door, QPoint(0, 3));
}

} // namespace

// A column removed at the start takes a block off the map and clears its
// cell that stays; a tile deletion then keeps that cleared cell. Undoing the
// removal writes the block's flipped cell back over the kept one, so it takes
// that over: undoing the deletion afterwards must not put the cleared cell
// back over it, flip lost.
void TestReferenceSteps::shapeUndoTakesOverCellsKeptMeanwhile()
{
    Documents d;
    placeDoorWithFlippedCell(d);
    const Map::State start = d.map->state();
    QCOMPARE(d.map->objectLayer()->tileAt(QPoint(1, 3)), (TileMap::TileData{2, false, true, false, 0, true}));
    QUndoStack *mapStack = d.stack(d.map->id());
    QUndoStack *tileStack = d.stack(d.tiles->id());

    d.mapEdit(QStringLiteral("Remove Columns"), [&] { d.map->removeColumn(Lumivex::Begin); });
    QCOMPARE(d.map->objectLayer()->tileAt(QPoint(0, 3)), (TileMap::TileData{0, false, false, false, 0, true}));
    d.tiles->deleteTile(0);
    QCOMPARE(tileStack->undoText(), QStringLiteral("Delete Tile"));
    QVERIFY(d.map->keepsCell(true, QPoint(0, 3)));

    mapStack->undo();
    QCOMPARE(d.map->objectLayer()->tileAt(QPoint(1, 3)), (TileMap::TileData{1, false, true, false, 0, true}));
    tileStack->undo();
    QCOMPARE(d.map->objectLayer()->tileAt(QPoint(1, 3)), (TileMap::TileData{2, false, true, false, 0, true}));
    QCOMPARE(d.map->state(), start);

    // Redone in the same order and undone the other way round: the start again.
    tileStack->redo();
    mapStack->redo();
    QCOMPARE(d.map->objectLayer()->tileAt(QPoint(0, 3)), (TileMap::TileData{0, false, false, false, 0, true}));
    tileStack->undo();
    mapStack->undo();
    QCOMPARE(d.map->state(), start);
}

// A tile deletion keeps a block's flipped frame cell; a resize then drops
// the block and clears its frame where the map still holds it. The kept cell
// goes with the block: undoing the deletion must not put it back over the
// cleared place, and undoing the resize brings block and cell back.
void TestReferenceSteps::droppedBlockTakesCellsKeptUnderItsFrame()
{
    Documents d;
    placeDoorWithFlippedCell(d);
    const Map::State start = d.map->state();
    QUndoStack *mapStack = d.stack(d.map->id());
    QUndoStack *tileStack = d.stack(d.tiles->id());

    d.tiles->deleteTile(2);
    QCOMPARE(tileStack->undoText(), QStringLiteral("Delete Tile"));
    QVERIFY(d.map->keepsCell(true, QPoint(1, 3)));
    const Map::State deleted = d.map->state();
    d.mapEdit(QStringLiteral("Resize Map"), [&] { d.map->resize(QSize(9, 8), Qt::AlignRight); });
    QVERIFY(d.map->state().animations.isEmpty());
    const TileMap::TileData cleared = d.map->objectLayer()->tileAt(QPoint(0, 3));
    QCOMPARE(cleared.index, 0);
    QVERIFY(!cleared.flip);

    tileStack->undo();
    QCOMPARE(d.map->objectLayer()->tileAt(QPoint(0, 3)), cleared);
    mapStack->undo();
    QCOMPARE(d.map->objectLayer()->tileAt(QPoint(1, 3)), (TileMap::TileData{2, false, true, false, 0, true}));
    QCOMPARE(d.map->state(), start);

    // Redone in the same order and undone the other way round: the start again.
    tileStack->redo();
    mapStack->redo();
    QCOMPARE(d.map->objectLayer()->tileAt(QPoint(0, 3)), cleared);
    mapStack->undo();
    QCOMPARE(d.map->state(), deleted);
    tileStack->undo();
    QCOMPARE(d.map->state(), start);
}

// A kept cell whose tile exists but whose place a smaller frame lacks stays
// kept, and comes back once the frame holds its place again.
void TestReferenceSteps::frameCellStaysKeptUntilTheFrameHoldsIt()
{
    TileAnimation block;
    block.setSize(QSize(2, 1));
    block.addFrame()->setCells({{tile(1), tile(2)}});
    const QUuid frame = block.frame(0)->id();
    const IndexVersion now = IndexVersion::start();
    block.withholdCells({{frame, 0, 2, tile(5), now}});
    FrameCells::putBack(block, now);
    QVERIFY(block.holdsCell(frame, 0, 2));
    QCOMPARE(frameIndices(&block), QList<int>({1, 2}));

    block.setSize(QSize(3, 1));
    FrameCells::putBack(block, now);
    QVERIFY(!block.holdsCell(frame, 0, 2));
    QCOMPARE(frameIndices(&block), QList<int>({1, 2, 5}));
}

// A frames step that widened the frame over a kept cell took that cell over;
// its undo narrows the frame again and hands the cell back to be kept, each
// time it is undone.
void TestReferenceSteps::framesUndoToANarrowerFrameKeepsWhatItTookOver()
{
    Documents d;
    const QUuid frame = d.door->frame(0)->id();
    d.door->withholdCells({{frame, 0, 2, tile(5), d.tiles->indexVersion()}});
    d.door->setSize(QSize(3, 1));
    QUndoStack *blockStack = d.stack(d.blocks->id());
    QCOMPARE(blockStack->count(), 1);
    QCOMPARE(blockStack->text(0), QStringLiteral("Edit Frames"));
    QVERIFY(!d.door->holdsCell(frame, 0, 2));

    for (int round = 0; round < 2; ++round) {
        blockStack->undo();
        QCOMPARE(d.door->size(), QSize(2, 1));
        QVERIFY(d.door->holdsCell(frame, 0, 2));
        blockStack->redo();
        QCOMPARE(d.door->size(), QSize(3, 1));
        QCOMPARE(frameIndices(d.door), QList<int>({1, 2, 0}));
    }
}

// An append is one change of the bank's numbering; a step that holds one
// takes the sprites out and puts them back one by one, with their pictures,
// and leaves the bank in the very numbering each side of it had.
void TestReferenceSteps::spritesAppendedInAStepGoAndComeBackWithIt()
{
    Documents d;
    QTemporaryDir dir;
    QByteArray bytes(3 * SpriteBank::SpriteBytes, '\0');
    for (int k = 0; k < 3; ++k)
        bytes[k * SpriteBank::SpriteBytes] = char(7 + k);
    const QString file = dir.filePath(QStringLiteral("three.spr"));
    QVERIFY(writeFile(file, bytes));
    const int before = d.bank->count();
    const IndexVersion was = d.bank->indexVersion();
    d.bank->beginChange();
    QVERIFY(d.bank->importBinary(file));
    d.bank->endChange(QStringLiteral("Import Sprites"));
    const IndexVersion now = d.bank->indexVersion();
    QCOMPARE(now.changesSince(was).size(), 1);
    const QImage image = d.bank->image();
    QUndoStack *stack = d.stack(d.bank->id());
    QCOMPARE(stack->count(), 1);

    stack->undo();
    QCOMPARE(d.bank->count(), before);
    QVERIFY(d.bank->indexVersion() == was);
    stack->redo();
    QCOMPARE(d.bank->count(), before + 3);
    QCOMPARE(d.bank->image(), image);
    QVERIFY(d.bank->indexVersion() == now);
}

void TestReferenceSteps::mapStepNamesTheBanksItMayGiveBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a sprite the step took off") << "took";
    QTest::newRow("a sprite the step placed, undone") << "placed";
    QTest::newRow("a sprite kept aside that a removed row took over") << "claimed";
}

// A step that may put a bank's sprite on the map again names the bank, so
// that the bank is not deleted from under it; here nothing else names it.
void TestReferenceSteps::mapStepNamesTheBanksItMayGiveBack()
{
    QFETCH(QString, how);
    Documents d;
    Map::PlacedSprite walker;
    walker.bank = d.bank->id();
    walker.animation = d.walk->id();
    walker.position = QPoint(16, 56);   // on the bottom row
    QUndoStack *mapStack = d.stack(d.map->id());
    if (how == "took") {
        d.map->addSprite(walker);
        d.mapEdit(QStringLiteral("Delete Sprite"), [&] { d.map->setSprites({}); });
    } else if (how == "placed") {
        d.mapEdit(QStringLiteral("Place Sprite"), [&] { d.map->addSprite(walker); });
        mapStack->undo();
    } else {
        // Kept aside by the map for the deleted animation's undo, then taken
        // over by the removal of the row it lies on.
        d.map->addSprite(walker);
        d.bank->beginChange();
        d.bank->deleteAnimation(d.walk->id());
        d.bank->endChange(QStringLiteral("Delete Animation"));
        QVERIFY(d.map->sprites().isEmpty());
        d.mapEdit(QStringLiteral("Remove Row"), [&] { d.map->removeRow(Lumivex::End); });
        QVERIFY(!d.map->keepsAnything());
    }
    QVERIFY(d.map->sprites().isEmpty());
    QCOMPARE(mapStack->count(), 1);
    const auto *step = dynamic_cast<const MapEditCommand *>(mapStack->command(0));
    QVERIFY(step);
    QVERIFY(step->refersTo(d.bank->id()));
    QVERIFY(!step->refersTo(d.tiles->id()));
}

LUMIVEX_TEST_MAIN(TestReferenceSteps)

} // namespace tst_referencesteps

#include "tst_referencesteps.moc"
