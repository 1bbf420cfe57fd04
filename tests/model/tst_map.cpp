/*
 * Tests for Map, which ties a tile layer and an object layer to one tile set and holds animated
 * block placements and placed sprites over them. Most tests build a map through makeMap, in the
 * order the project uses, then change it through Map alone and check the layer cells, placement
 * corners and sprite pixel positions. Row, column and resize edits must move or drop blocks and
 * sprites consistently in both layers. Sprites keep keys across edits, and bank edits and restores
 * put them back in drawing order. State snapshots and restore must rebuild the layers, placements
 * and sprites.
 */
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

// Lets Qt::Alignment serve as a data column in resizeDropsObjectsOutside_data.
Q_DECLARE_METATYPE(Qt::Alignment)

namespace tst_map {

namespace {

// A map as the project makes one: both layers of the map's size, the tile set
// linked after the layers. Everything is owned by `owner`.
struct MapFixture
{
    // Parent of every object makeMap creates, so destroying the fixture frees all of them; the raw
    // pointers below are valid only while it lives.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    Palette *palette = nullptr;
    TileSet *tiles = nullptr;
    TileMap *tileLayer = nullptr;
    TileMap *objectLayer = nullptr;
    Map *map = nullptr;
};

// Layers are given to the map before the tile set so that setTileSet can pass the set on to both
// of them. newMap shows that linking a set before any layers exist logs a warning.
MapFixture makeMap(int width, int height, int tileCount = 16)
{
    MapFixture f;
    f.palette = new Palette(f.owner.get());
    f.tiles = new TileSet(tileCount, f.owner.get());
    f.tiles->setPalette(f.palette);
    f.tileLayer = new TileMap(width, height, f.owner.get());
    f.objectLayer = new TileMap(width, height, f.owner.get());
    f.map = new Map("Level", f.owner.get());
    f.map->setLayers(f.tileLayer, f.objectLayer);
    f.map->setTileSet(f.tiles);
    return f;
}

// Builds one layer cell; by default it is a set cell showing tile `index` with palette offset 0.
TileMap::TileData cell(int index, bool set = true, int offset = 0)
{
    TileMap::TileData data;
    data.index = index;
    data.paletteOffset = offset;
    data.set = set;
    return data;
}

// One cell of an animation frame: a tile index and a palette offset.
AnimationFrame::Cell frameCell(int index, int offset = 0)
{
    AnimationFrame::Cell c;
    c.index = index;
    c.offset = offset;
    return c;
}

// A 2x2 block whose frame f names tiles base + 4f .. base + 4f + 3, row by row.
TileAnimation *makeBlock(QObject *parent, int frames = 1, int base = 1)
{
    auto *block = new TileAnimation(parent);
    block->setSize(QSize(2, 2));
    for (int f = 0; f < frames; ++f) {
        const int first = base + 4 * f;
        // The top-right cell of each frame has palette offset 2, so comparing whole cells also
        // checks that offsets are copied. With base 1, frame 1 names tiles 5 to 8.
        block->addFrame()->setCells({{frameCell(first), frameCell(first + 1, 2)},
                                     {frameCell(first + 2), frameCell(first + 3)}});
    }
    return block;
}

// Fills only the bank, the index, the pixel position and the animation id; the delays, start frame
// and key keep their defaults.
Map::PlacedSprite sprite(const QUuid &bank, int index, QPoint position = {}, QUuid animation = {})
{
    Map::PlacedSprite s;
    s.bank = bank;
    s.sprite = index;
    s.position = position;
    s.animation = animation;
    return s;
}

// Top-left tile of each block placement, in the order placements() lists them.
QList<QPoint> placementCorners(const Map *map)
{
    QList<QPoint> result;
    for (const auto &placement : map->animatedBlocks()->placements())
        result.append(placement->area().topLeft());
    return result;
}

// Pixel position of each placed sprite, in drawing order.
QList<QPoint> spritePositions(const Map *map)
{
    QList<QPoint> result;
    for (const auto &s : map->sprites())
        result.append(s.position);
    return result;
}

// Bank index of each placed sprite, in drawing order.
QList<int> spriteIndices(const Map *map)
{
    QList<int> result;
    for (const auto &s : map->sprites())
        result.append(s.sprite);
    return result;
}

} // namespace

class TestMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newMap();
    void layersFollowTileSet();
    void placeAndRemoveBlock();
    void drawFrameSkipsOutside();
    void addRowBeginMovesObjects();
    void addManyInOnePass_data();
    void addManyInOnePass();
    void removeColumnEndDropsObjects();
    void resizeDropsObjectsOutside_data();
    void resizeDropsObjectsOutside();
    void resizeWithoutLayers();
    void redrawPlacedBlocks();
    void spriteList();
    void bankSpriteMoved_data();
    void bankSpriteMoved();
    void bankSpriteDeleted();
    void placedSpritesKeepTheirIdentity();
    void keptSpritesComeBackInKeyOrder_data();
    void keptSpritesComeBackInKeyOrder();
    void spriteFrame_data();
    void spriteFrame();
    void snapshotAndRestore();
};

void TestMap::newMap()
{
    // A new map has an id and its own animatedBlocks object parented to it, but no layers or tile
    // set, and both tile index settings read -1.
    Map map("Level");
    QCOMPARE(map.name(), QString("Level"));
    QVERIFY(!map.id().isNull());
    QVERIFY(!map.tileLayer());
    QVERIFY(!map.objectLayer());
    QVERIFY(!map.tileSet());
    QVERIFY(map.animatedBlocks());
    QCOMPARE(map.animatedBlocks()->parent(), &map);
    QVERIFY(map.animatedBlocks()->placements().isEmpty());
    QVERIFY(map.sprites().isEmpty());
    QVERIFY(map.spriteLayerVisible());
    QVERIFY(!map.gridVisible());
    QCOMPARE(map.tileTransparencyIndex(), -1);
    QCOMPARE(map.backgroundTileIndex(), -1);
    QCOMPARE(map.dataSize(), 0);

    QSignalSpy named(&map, &Map::nameChanged);
    // setName signals only on a real change, so setting the same name again emits nothing.
    map.setName("Level");
    QCOMPARE(named.count(), 0);
    map.setName("Cave");
    QCOMPARE(named.count(), 1);

    // Linking a tile set to a map without layers logs this warning, but the set is still stored.
    QTest::ignoreMessage(QtWarningMsg, "_tileMap==nullptr");
    TileSet tiles(4);
    map.setTileSet(&tiles);
    QCOMPARE(map.tileSet(), &tiles);
}

void TestMap::layersFollowTileSet()
{
    MapFixture f = makeMap(3, 1);
    QCOMPARE(f.tileLayer->tileSet().data(), f.tiles);
    QCOMPARE(f.objectLayer->tileSet().data(), f.tiles);
    // The 3 x 1 map with both layers reports 6 here, against 0 for the bare map in newMap.
    QCOMPARE(f.map->dataSize(), 6);

    for (int x = 0; x < 3; ++x) {
        f.map->setTile(QPoint(x, 0), cell(4 + x));
        f.objectLayer->setTile(QPoint(x, 0), cell(4 + x));
    }
    // Both layers hold 4, 5, 6. Deleting tile 5 makes that cell 0 and moves 6 down to 5, giving 4,
    // 0, 5. Inserting at 5 then moves the 5 back up to 6, giving 4, 0, 6.
    f.tiles->deleteTile(5);
    QCOMPARE(f.tileLayer->tileAt(QPoint(1, 0)).index, 0);
    QCOMPARE(f.tileLayer->tileAt(QPoint(2, 0)).index, 5);
    QCOMPARE(f.objectLayer->tileAt(QPoint(2, 0)).index, 5);
    f.tiles->insertTile(5);
    QCOMPARE(f.tileLayer->tileAt(QPoint(0, 0)).index, 4);
    QCOMPARE(f.tileLayer->tileAt(QPoint(2, 0)).index, 6);
    QCOMPARE(f.objectLayer->tileAt(QPoint(2, 0)).index, 6);

    // A map moved to another tile set no longer follows the old one.
    auto *other = new TileSet(16, f.owner.get());
    f.map->setTileSet(other);
    QCOMPARE(f.tileLayer->tileSet().data(), other);
    // Deleting tile 0 from the old set no longer renumbers the layers and leaves 6, while the same
    // deletion in the new set moves 6 to 5.
    f.tiles->deleteTile(0);
    QCOMPARE(f.tileLayer->tileAt(QPoint(2, 0)).index, 6);
    other->deleteTile(0);
    QCOMPARE(f.tileLayer->tileAt(QPoint(2, 0)).index, 5);
}

void TestMap::placeAndRemoveBlock()
{
    MapFixture f = makeMap(8, 8);
    TileAnimation *block = makeBlock(f.owner.get(), 2);
    // Placing draws frame 0 into the object layer and marks each covered tile-layer cell as a set
    // tile 0. A neighbouring cell such as (5, 4) stays unset.
    f.map->placeAnimation(block, QPoint(3, 4));

    QCOMPARE(f.map->animatedBlocks()->placements().size(), 1);
    const AnimationProperties *placed = f.map->animatedBlocks()->placements().at(0);
    QCOMPARE(placed->area(), QRect(3, 4, 2, 2));
    QCOMPARE(placed->animationId(), block->id());
    QCOMPARE(placed->initialDelay(), 0);
    QCOMPARE(placed->repeatDelay(), 0);
    QCOMPARE(placed->startFrame(), 0);
    for (int y = 4; y <= 5; ++y) {
        for (int x = 3; x <= 4; ++x) {
            QCOMPARE(f.tileLayer->tileAt(QPoint(x, y)), cell(0));
            const auto source = block->frame(0)->cell(y - 4, x - 3);
            QCOMPARE(f.objectLayer->tileAt(QPoint(x, y)), cell(source.index, true, source.offset));
        }
    }
    QCOMPARE(f.tileLayer->tileAt(QPoint(5, 4)), cell(0, false));

    // With base 1, frame 1 starts at tile 1 + 4 = 5.
    f.map->drawAnimationFrame(block, QPoint(3, 4), 1);
    QCOMPARE(f.objectLayer->tileAt(QPoint(3, 4)).index, 5);
    f.map->drawAnimationFrame(block, QPoint(3, 4), 7);   // out of range: frame 0
    QCOMPARE(f.objectLayer->tileAt(QPoint(3, 4)).index, 1);

    // removeAnimation needs the exact placed area; a 1 x 2 rect inside it removes nothing and
    // returns false.
    QVERIFY(!f.map->removeAnimation(QRect(3, 4, 1, 2)));
    QVERIFY(f.map->removeAnimation(QRect(3, 4, 2, 2)));
    QVERIFY(f.map->animatedBlocks()->placements().isEmpty());
    // After removal, the tile layer cells go back to unset and the object layer keeps a set tile 0
    // where the block was. A second removal then finds nothing.
    for (int y = 4; y <= 5; ++y) {
        for (int x = 3; x <= 4; ++x) {
            QCOMPARE(f.tileLayer->tileAt(QPoint(x, y)), cell(0, false));
            QCOMPARE(f.objectLayer->tileAt(QPoint(x, y)), cell(0, true));
        }
    }
    QVERIFY(!f.map->removeAnimation(QRect(3, 4, 2, 2)));
}

void TestMap::drawFrameSkipsOutside()
{
    MapFixture f = makeMap(3, 3);
    auto *block = new TileAnimation(f.owner.get());
    block->setSize(QSize(2, 2));
    f.map->drawAnimationFrame(block, QPoint(0, 0), 0);   // no frames: nothing
    QCOMPARE(f.objectLayer->tileAt(QPoint(0, 0)), cell(0, false));

    // Drawn over the map's edge, the cells outside are skipped.
    block->addFrame()->setCells({{frameCell(1), frameCell(2)}, {frameCell(3), frameCell(4)}});
    // At (2, 1) on a 3 x 3 map, only the block's left column falls inside the map, so tiles 1 and
    // 3 are drawn and tiles 2 and 4 are dropped.
    f.map->drawAnimationFrame(block, QPoint(2, 1), 0);
    QCOMPARE(f.objectLayer->tileAt(QPoint(2, 1)).index, 1);
    QCOMPARE(f.objectLayer->tileAt(QPoint(2, 2)).index, 3);

    // A damaged frame, ragged and larger than its block, writes only the cells
    // it has inside the block's area.
    block->frame(0)->setCells({{frameCell(5), frameCell(6), frameCell(7)},
                               {frameCell(8)},
                               {frameCell(9), frameCell(9)}});
    // The rows are (5 6 7), (8) and (9 9). Inside the 2 x 2 area this gives 5, 6, 8 and nothing at
    // (1, 1). The third column and the third row are not written.
    f.map->drawAnimationFrame(block, QPoint(0, 0), 0);
    QCOMPARE(f.objectLayer->tileAt(QPoint(0, 0)).index, 5);
    QCOMPARE(f.objectLayer->tileAt(QPoint(1, 0)).index, 6);
    QCOMPARE(f.objectLayer->tileAt(QPoint(0, 1)).index, 8);
    QCOMPARE(f.objectLayer->tileAt(QPoint(1, 1)), cell(0, false));
    QCOMPARE(f.objectLayer->tileAt(QPoint(2, 0)), cell(0, false));
    QCOMPARE(f.objectLayer->tileAt(QPoint(0, 2)), cell(0, false));
}

void TestMap::addRowBeginMovesObjects()
{
    MapFixture f = makeMap(6, 4);
    TileAnimation *block = makeBlock(f.owner.get());
    f.map->placeAnimation(block, QPoint(2, 0));
    f.map->addSprite(sprite(QUuid::createUuid(), 0, QPoint(12, 0)));

    // A row added at the top moves the block down one tile and the sprite from (12, 0) to (12, 8),
    // so one tile is 8 pixels here.
    f.map->addRow(Lumivex::Begin);
    QCOMPARE(f.tileLayer->size(), QSize(6, 5));
    QCOMPARE(f.objectLayer->size(), QSize(6, 5));
    QCOMPARE(placementCorners(f.map), QList<QPoint>{QPoint(2, 1)});
    QCOMPARE(spritePositions(f.map), QList<QPoint>{QPoint(12, 8)});
    QCOMPARE(f.objectLayer->tileAt(QPoint(2, 1)).index, 1);

    // A column added at the end moves nothing; one added at the start moves the block one tile and
    // the sprite 8 pixels to the right.
    f.map->addColumn(Lumivex::End);
    QCOMPARE(f.tileLayer->size(), QSize(7, 5));
    QCOMPARE(placementCorners(f.map), QList<QPoint>{QPoint(2, 1)});
    f.map->addColumn(Lumivex::Begin);
    QCOMPARE(placementCorners(f.map), QList<QPoint>{QPoint(3, 1)});
    QCOMPARE(spritePositions(f.map), QList<QPoint>{QPoint(20, 8)});
    // Removing the top row moves everything back up by one tile, or 8 pixels.
    f.map->removeRow(Lumivex::Begin);
    QCOMPARE(placementCorners(f.map), QList<QPoint>{QPoint(3, 0)});
    QCOMPARE(spritePositions(f.map), QList<QPoint>{QPoint(20, 0)});
}

void TestMap::addManyInOnePass_data()
{
    QTest::addColumn<bool>("rows");
    QTest::addColumn<Lumivex::Position>("where");
    QTest::addColumn<int>("count");
    QTest::newRow("one row at the top") << true << Lumivex::Begin << 1;
    QTest::newRow("three rows at the top") << true << Lumivex::Begin << 3;
    QTest::newRow("seven rows at the bottom") << true << Lumivex::End << 7;
    QTest::newRow("two columns on the left") << false << Lumivex::Begin << 2;
    QTest::newRow("five columns on the right") << false << Lumivex::End << 5;
}

// Adding n rows or columns at once gives the map that n single ones give.
void TestMap::addManyInOnePass()
{
    QFETCH(bool, rows);
    QFETCH(Lumivex::Position, where);
    QFETCH(int, count);
    const QUuid blockId = QUuid::createUuid();
    const QUuid bank = QUuid::createUuid();
    // Builds the same scene for both maps. The tile layer gets distinct indexes, mixed set flags
    // and offsets 0 to 2, there is one block, and there are two sprites. (39, 31) is the last
    // pixel of the 5 x 4 map, which is 40 x 32 pixels.
    auto makeScene = [&] {
        MapFixture f = makeMap(5, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                f.tileLayer->setTile(QPoint(x, y), cell(1 + x + 5 * y, (x + y) % 2 == 0, y % 3));
        TileAnimation *block = makeBlock(f.owner.get());
        block->setId(blockId);
        f.map->placeAnimation(block, QPoint(3, 2));
        f.map->addSprite(sprite(bank, 2, QPoint(39, 31)));
        f.map->addSprite(sprite(bank, 3, QPoint(0, 0)));
        return f;
    };
    MapFixture once = makeScene();
    MapFixture stepwise = makeScene();
    if (rows) {
        once.map->addRows(where, count);
        for (int i = 0; i < count; ++i)
            stepwise.map->addRow(where);
    } else {
        once.map->addColumns(where, count);
        for (int i = 0; i < count; ++i)
            stepwise.map->addColumn(where);
    }
    QCOMPARE(once.tileLayer->size(), stepwise.tileLayer->size());
    QCOMPARE(once.objectLayer->size(), stepwise.objectLayer->size());
    // state() covers the tile cells, placements and sprites together, so any difference between
    // the single and repeated edits shows up here.
    QCOMPARE(once.map->state(), stepwise.map->state());
    QCOMPARE(once.tileLayer->size(), rows ? QSize(5, 4 + count) : QSize(5 + count, 4));
}

void TestMap::removeColumnEndDropsObjects()
{
    MapFixture f = makeMap(10, 4);
    TileAnimation *block = makeBlock(f.owner.get());
    f.map->placeAnimation(block, QPoint(8, 1));   // reaches column 9
    f.map->placeAnimation(block, QPoint(6, 1));
    const QUuid bank = QUuid::createUuid();
    // On a 10-wide map the last column covers pixels 72 to 79. Removing it keeps the sprite at 71
    // and drops the sprites at 72 and 79, along with the block reaching column 9.
    f.map->addSprite(sprite(bank, 0, QPoint(71, 0)));
    f.map->addSprite(sprite(bank, 1, QPoint(72, 0)));
    f.map->addSprite(sprite(bank, 2, QPoint(79, 24)));

    f.map->removeColumn(Lumivex::End);
    QCOMPARE(f.tileLayer->size(), QSize(9, 4));
    QCOMPARE(placementCorners(f.map), QList<QPoint>{QPoint(6, 1)});
    QCOMPARE(spriteIndices(f.map), QList<int>{0});
    // What is left of the dropped block in the object layer is cleared to tile 0.
    QCOMPARE(f.objectLayer->tileAt(QPoint(8, 1)), cell(0, true));
    QCOMPARE(f.objectLayer->tileAt(QPoint(8, 2)), cell(0, true));
    // (7, 1) still shows the top-right cell of the kept block at (6, 1), which is tile 2.
    QCOMPARE(f.objectLayer->tileAt(QPoint(7, 1)).index, 2);
    // The tile layer is left alone.
    QCOMPARE(f.tileLayer->tileAt(QPoint(8, 1)), cell(0, true));
}

void TestMap::resizeDropsObjectsOutside_data()
{
    QTest::addColumn<Qt::Alignment>("anchor");
    QTest::addColumn<QList<QPoint>>("blocks");
    QTest::addColumn<QList<QPoint>>("sprites");

    // A 6 x 6 map shrunk to 4 x 4. Blocks (2 x 2) start at (0, 0), (4, 0), (0, 4),
    // (4, 4) and (2, 2); sprites at pixels (0, 0), (40, 0), (0, 40), (40, 40), (16, 16).
    using P = QList<QPoint>;
    // Only blocks and sprites whose positions fall in the kept 4 x 4 window remain, moved by the
    // window's offset and kept in placement order. For "top", columns 1 to 4 and rows 0 to 3 are
    // kept, so the block at (2, 2) becomes (1, 2) and the sprite at (16, 16) becomes (8, 16).
    QTest::newRow("top left") << Qt::Alignment(Qt::AlignLeft | Qt::AlignTop)
                              << P{{0, 0}, {2, 2}} << P{{0, 0}, {16, 16}};
    QTest::newRow("top") << Qt::Alignment(Qt::AlignHCenter | Qt::AlignTop) << P{{1, 2}} << P{{8, 16}};
    QTest::newRow("top right") << Qt::Alignment(Qt::AlignRight | Qt::AlignTop)
                               << P{{2, 0}, {0, 2}} << P{{24, 0}, {0, 16}};
    QTest::newRow("left") << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) << P{{2, 1}} << P{{16, 8}};
    QTest::newRow("centre") << Qt::Alignment(Qt::AlignCenter) << P{{1, 1}} << P{{8, 8}};
    QTest::newRow("right") << Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter) << P{{0, 1}} << P{{0, 8}};
    QTest::newRow("bottom left") << Qt::Alignment(Qt::AlignLeft | Qt::AlignBottom)
                                 << P{{0, 2}, {2, 0}} << P{{0, 24}, {16, 0}};
    QTest::newRow("bottom") << Qt::Alignment(Qt::AlignHCenter | Qt::AlignBottom) << P{{1, 0}} << P{{8, 0}};
    QTest::newRow("bottom right") << Qt::Alignment(Qt::AlignRight | Qt::AlignBottom)
                                  << P{{2, 2}, {0, 0}} << P{{24, 24}, {0, 0}};
}

void TestMap::resizeDropsObjectsOutside()
{
    QFETCH(Qt::Alignment, anchor);
    QFETCH(QList<QPoint>, blocks);
    QFETCH(QList<QPoint>, sprites);

    MapFixture f = makeMap(6, 6);
    TileAnimation *block = makeBlock(f.owner.get());
    for (const QPoint at : {QPoint(0, 0), QPoint(4, 0), QPoint(0, 4), QPoint(4, 4), QPoint(2, 2)})
        f.map->placeAnimation(block, at);
    const QUuid bank = QUuid::createUuid();
    for (const QPoint at : {QPoint(0, 0), QPoint(40, 0), QPoint(0, 40), QPoint(40, 40), QPoint(16, 16)})
        f.map->addSprite(sprite(bank, 0, at));

    QSignalSpy resized(f.map, &Map::resized);
    f.map->resize(QSize(4, 4), anchor);
    QCOMPARE(resized.count(), 1);
    // The resized signal carries the map as a QPointer<Map>.
    QCOMPARE(resized.at(0).at(0).value<QPointer<Map>>().data(), f.map);
    QCOMPARE(f.tileLayer->size(), QSize(4, 4));
    QCOMPARE(f.objectLayer->size(), QSize(4, 4));
    QCOMPARE(placementCorners(f.map), blocks);
    QCOMPARE(spritePositions(f.map), sprites);
    // The kept blocks' frames moved with the object layer.
    for (const QPoint at : blocks)
        QCOMPARE(f.objectLayer->tileAt(at).index, 1);
}

void TestMap::resizeWithoutLayers()
{
    Map map("Bare");
    QSignalSpy resized(&map, &Map::resized);
    QTest::ignoreMessage(QtWarningMsg, "_tileMap==nullptr");
    // Without layers, resize logs the warning and emits no resized signal.
    map.resize(QSize(4, 4), Qt::AlignTop);
    QCOMPARE(resized.count(), 0);
}

void TestMap::redrawPlacedBlocks()
{
    MapFixture f = makeMap(6, 4);
    auto *blockSet = new MapObjects(f.owner.get());
    blockSet->setTileSet(f.tiles);
    const QPointer<TileAnimation> block = blockSet->addAnimation("Water");
    block->setSize(QSize(2, 2));
    block->addFrame()->setCells({{frameCell(7), frameCell(8)}, {frameCell(9), frameCell(10)}});

    // As the project reader does: placements first, drawn once the block sets exist.
    f.map->addAnimation({block->id(), QRect(1, 1, 2, 2), 3, 4, 1});
    // This placement names a block id that no block set holds.
    f.map->addAnimation({QUuid::createUuid(), QRect(4, 0, 2, 2), 0, 0, 0});
    // addAnimation only records the placement and draws nothing, so the object layer cell is still
    // unset.
    QCOMPARE(f.objectLayer->tileAt(QPoint(1, 1)), cell(0, false));
    const AnimationProperties *placed = f.map->animatedBlocks()->placements().at(0);
    QCOMPARE(placed->initialDelay(), 3);
    QCOMPARE(placed->repeatDelay(), 4);
    QCOMPARE(placed->startFrame(), 1);

    // The null entry in the list does not stop the block from being found in blockSet and drawn.
    f.map->redrawAnimations({nullptr, blockSet});
    QCOMPARE(f.objectLayer->tileAt(QPoint(1, 1)).index, 7);
    QCOMPARE(f.objectLayer->tileAt(QPoint(2, 2)).index, 10);
    QCOMPARE(f.tileLayer->tileAt(QPoint(1, 1)), cell(0, true));
    // A placement whose block is unknown still reserves its tile-layer cells.
    QCOMPARE(f.tileLayer->tileAt(QPoint(5, 1)), cell(0, true));
    QCOMPARE(f.objectLayer->tileAt(QPoint(5, 1)), cell(0, false));

    // A block that grew since it was placed is drawn inside its placed area only.
    block->setSize(QSize(3, 3));
    block->frame(0)->setCells(AnimationFrame::Rows(3, AnimationFrame::Row(3, frameCell(11))));
    f.map->redrawAnimations({blockSet});
    // (2, 2) lies inside the placed 2 x 2 area at (1, 1) and takes the new tile 11. (3, 1) and (1,
    // 3) belong to the grown block but lie outside that area, so they stay unset.
    QCOMPARE(f.objectLayer->tileAt(QPoint(2, 2)).index, 11);
    QCOMPARE(f.objectLayer->tileAt(QPoint(3, 1)), cell(0, false));
    QCOMPARE(f.objectLayer->tileAt(QPoint(1, 3)), cell(0, false));
}

void TestMap::spriteList()
{
    Map map("Level");
    const QUuid bank = QUuid::createUuid();
    // addSprite returns the new sprite's position in the list. setSprite and removeSprite return
    // false for an index outside the list, including -1.
    QCOMPARE(map.addSprite(sprite(bank, 1)), 0);
    QCOMPARE(map.addSprite(sprite(bank, 2)), 1);
    QVERIFY(map.setSprite(1, sprite(bank, 5)));
    QCOMPARE(map.sprites().at(1).sprite, 5);
    QVERIFY(!map.setSprite(2, sprite(bank, 9)));
    QVERIFY(!map.setSprite(-1, sprite(bank, 9)));
    QVERIFY(!map.removeSprite(2));
    QVERIFY(map.removeSprite(0));
    QCOMPARE(spriteIndices(&map), QList<int>{5});

    // PlacedSprite is a registered metatype, so it survives a round trip through QVariant under
    // its qualified name.
    QVariant boxed = QVariant::fromValue(map.sprites().at(0));
    QCOMPARE(boxed.value<Map::PlacedSprite>(), map.sprites().at(0));
    QCOMPARE(QMetaType::fromType<Map::PlacedSprite>().name(), "Map::PlacedSprite");
}

void TestMap::bankSpriteMoved_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Bank indexes follow a move inside the bank. Moving 2 to 5 turns 2 into 5 and shifts 3 and 5,
    // which lay between, down to 2 and 4. Moving 5 to 2 shifts 2 and 3 up to 3 and 4. 6 lies
    // outside both ranges.
    QTest::addColumn<QList<int>>("expected");

    // Single sprites 2, 3, 5, 6 of the bank.
    QTest::newRow("2 to 5") << 2 << 5 << QList<int>{5, 2, 4, 6};
    QTest::newRow("5 to 2") << 5 << 2 << QList<int>{3, 4, 2, 6};
    QTest::newRow("same place") << 3 << 3 << QList<int>{2, 3, 5, 6};
}

void TestMap::bankSpriteMoved()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, expected);

    Map map("Level");
    const QUuid bank = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    for (int index : {2, 3, 5, 6})
        map.addSprite(sprite(bank, index));
    // A sprite from another bank, one with an animation and one with index -1 must all keep their
    // indexes through the move.
    map.addSprite(sprite(other, 2));
    map.addSprite(sprite(bank, 2, {}, QUuid::createUuid()));
    map.addSprite(sprite(bank, -1));

    map.bankSpriteMoved(bank, from, to);
    QCOMPARE(spriteIndices(&map), expected + QList<int>({2, 2, -1}));
}

void TestMap::bankSpriteDeleted()
{
    Map map("Level");
    const QUuid bank = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    for (int index : {3, 4, 2, 3})
        map.addSprite(sprite(bank, index));
    map.addSprite(sprite(other, 4));
    map.addSprite(sprite(bank, 3, {}, QUuid::createUuid()));

    const QList<Map::PlacedSprite> before = map.sprites();
    // The two plain sprites showing entry 3 are removed, 4 shifts down to 3 and 2 stays as it is.
    // The other bank's 4 and the animated 3 are untouched, which leaves 3, 2, 4, 3.
    map.bankSpriteDeleted(bank, 3);
    QCOMPARE(spriteIndices(&map), (QList<int>{3, 2, 4, 3}));
    QCOMPARE(map.sprites().at(2).bank, other);

    // Undoing a deletion puts the taken sprites back in their places and keeps
    // a sprite placed after it.
    QList<Map::PlacedSprite> list = before;
    // The static form works on a plain list and returns the removed sprites, so an undo can put
    // them back.
    const QList<Map::PlacedSprite> removed = Map::deleteBankSprite(list, bank, 3);
    QCOMPARE(list, map.sprites());
    QCOMPARE(removed, (QList<Map::PlacedSprite>{before.at(0), before.at(3)}));
    Map::PlacedSprite later = sprite(bank, 3);
    later.key = Map::newSpriteKey();
    list.append(later);
    // Restoring moves every bank index from 3 upwards up by one, so the later sprite, added as 3
    // after the deletion, becomes 4. The removed sprites go back to their old places.
    Map::restoreBankSprite(list, bank, 3, removed);
    QCOMPARE(list, before + QList<Map::PlacedSprite>{sprite(bank, 4)});
}

// A placed sprite is the same sprite through every edit of it; taken off and
// put back, it goes to its place in the drawing order among those still there.
void TestMap::placedSpritesKeepTheirIdentity()
{
    Map map("Level");
    const QUuid bank = QUuid::createUuid();
    for (int index : {0, 1, 2, 3})
        map.addSprite(sprite(bank, index, QPoint(8 * index, 0)));
    const QList<Map::PlacedSprite> placed = map.sprites();
    // Keys grow in the order sprites are added, which is what insertByKey orders by.
    for (qsizetype i = 1; i < placed.size(); ++i)
        QVERIFY(placed.at(i - 1).key < placed.at(i).key);

    // An edit keeps the key; what is compared is what the sprite shows.
    Map::PlacedSprite moved = placed.at(1);
    // The key of 0 in the edited copy is ignored; setSprite keeps the stored key.
    moved.position = QPoint(40, 40);
    moved.key = 0;
    QVERIFY(map.setSprite(1, moved));
    QCOMPARE(map.sprites().at(1).key, placed.at(1).key);
    QCOMPARE(map.sprites().at(1), moved);
    // == compares what the sprite shows, but isSame tells this copy, with key 0, apart from the
    // stored sprite.
    QVERIFY(!map.sprites().at(1).isSame(moved));

    // Two taken off, one placed, the other two taken off: they come back in order.
    QList<Map::PlacedSprite> sprites = placed;
    sprites.removeAt(2);
    sprites.removeAt(0);
    Map::PlacedSprite later = sprite(bank, 1);
    later.key = Map::newSpriteKey();
    sprites.append(later);
    // Each sprite is inserted by key among the sprites present. The later sprite has the newest
    // key, so it stays last.
    Map::insertByKey(sprites, placed.at(2));
    Map::insertByKey(sprites, placed.at(0));
    QCOMPARE(sprites, (placed + QList<Map::PlacedSprite>{later}));

    // A restore keeps the sprites it is given, keys and all.
    Map::State state = map.state();
    state.sprites = placed;
    map.restore(state);
    for (qsizetype i = 0; i < placed.size(); ++i)
        QVERIFY(map.sprites().at(i).isSame(placed.at(i)));
}

void TestMap::keptSpritesComeBackInKeyOrder_data()
{
    QTest::addColumn<int>("count");     // sprites kept aside, the one without a key among them
    QTest::addColumn<int>("keyless");   // its place among them
    QTest::newRow("four, the one without a key last") << 4 << 3;
    QTest::newRow("eight, the one without a key first") << 8 << 0;
    QTest::newRow("twelve, the one without a key in the middle") << 12 << 5;
}

// Sprites a map kept aside come back at their places in the drawing order,
// by their keys, however many come back at once and in whatever order they
// were kept; one without a key (as a file read before keys gives) goes last.
void TestMap::keptSpritesComeBackInKeyOrder()
{
    QFETCH(int, count);
    QFETCH(int, keyless);
    MapFixture f = makeMap(8, 8);
    const QUuid bank = QUuid::createUuid();
    // 2 * (count - 1) sprites means that taking every other one keeps count - 1 aside, and the
    // keyless one brings the total to count. For count 4, 6 are added and 3 are kept.
    for (int i = 0; i < 2 * (count - 1); ++i)
        f.map->addSprite(sprite(bank, i % 4, QPoint(i % 8 * 8, i / 8 * 8)));
    const QList<Map::PlacedSprite> placed = f.map->sprites();

    // Every other one taken off, the latest first, and one placed since.
    QList<Map::PlacedSprite> staying;
    QList<Map::WithheldSprite> kept;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        if (i % 2 == 0)
            staying.append(placed.at(i));
        else
            kept.prepend({placed.at(i), IndexVersion(), false});
    }
    Map::PlacedSprite old = sprite(bank, 3, QPoint(56, 56));
    // Key 0 makes this sprite keyless.
    old.key = 0;
    kept.insert(keyless, {old, IndexVersion(), false});
    QCOMPARE(kept.size(), count);
    f.map->restoreSprites(staying);
    // This sprite is added after the others, so its key is newer than every key in `placed`.
    const Map::PlacedSprite since = f.map->sprites().at(f.map->addSprite(sprite(bank, 2, QPoint(48, 48))));
    f.map->withholdSprites(kept);

    Map::State state = f.map->state();
    Map::Referents shown;
    // This callback returns each withheld sprite unchanged, so putBack has every kept sprite to
    // put back.
    shown.sprite = [](const Map::PlacedSprite &sprite, const IndexVersion &) {
        return std::optional<Map::PlacedSprite>(sprite);
    };
    QVERIFY(f.map->putBack(state, shown));
    // All the original sprites return to their key order, the sprite added since follows them, and
    // the keyless one comes last.
    const QList<Map::PlacedSprite> expected = placed + QList<Map::PlacedSprite>{since, old};
    QCOMPARE(state.sprites.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(state.sprites.at(i).isSame(expected.at(i)), qPrintable(QStringLiteral("sprite %1").arg(i)));
}

void TestMap::spriteFrame_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("initialDelay");
    QTest::addColumn<int>("repeatDelay");
    QTest::addColumn<int>("startFrame");
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<QList<int>>("expected");

    // In the first row, frame 1 shows until tick 12, covering the 10-tick initial delay and its
    // own 2-tick turn. Frames then change every 2 ticks. Frame 0, where the loop starts again,
    // lasts 2 + 3 = 5 ticks (16 to 20) before frame 1 returns at 21.
    QTest::newRow("initial and repeat delay")
        << 4 << 2 << 10 << 3 << 1 << QList<int>{0, 9, 10, 11, 12, 14, 16, 17, 18, 20, 21, 23}
        << QList<int>{1, 1, 1, 1, 2, 3, 0, 0, 0, 0, 1, 2};
    QTest::newRow("no frames") << 0 << 2 << 0 << 0 << 0 << QList<int>{0, 5} << QList<int>{0, 0};
    QTest::newRow("delay 0 shows the start frame") << 4 << 0 << 0 << 0 << 2 << QList<int>{0, 7} << QList<int>{2, 2};
    // A start frame of 9 with 4 frames is shown as 3, and a start of -2 as 0.
    QTest::newRow("start frame clamped") << 4 << 0 << 0 << 0 << 9 << QList<int>{3} << QList<int>{3};
    QTest::newRow("negative start clamped") << 4 << 1 << 0 << 0 << -2 << QList<int>{0, 1} << QList<int>{0, 1};
    QTest::newRow("negative repeat delay counts as none")
        << 2 << 1 << 0 << -5 << 0 << QList<int>{0, 1, 2, 3} << QList<int>{0, 1, 0, 1};
}

void TestMap::spriteFrame()
{
    QFETCH(int, frames);
    QFETCH(int, delay);
    QFETCH(int, initialDelay);
    QFETCH(int, repeatDelay);
    QFETCH(int, startFrame);
    QFETCH(QList<int>, ticks);
    QFETCH(QList<int>, expected);

    Map::PlacedSprite placed;
    placed.initialDelay = initialDelay;
    placed.repeatDelay = repeatDelay;
    placed.startFrame = startFrame;
    QList<int> got;
    for (int tick : ticks)
        got.append(placed.frameAt(frames, delay, tick));
    QCOMPARE(got, expected);
    // Long-running clocks must not overflow.
    const int late = placed.frameAt(frames, delay, qint64(1) << 40);
    QVERIFY(late >= 0 && late < std::max(frames, 1));
}

void TestMap::snapshotAndRestore()
{
    MapFixture f = makeMap(5, 4);
    TileAnimation *block = makeBlock(f.owner.get());
    f.map->setTile(QPoint(0, 0), cell(3));
    f.map->placeAnimation(block, QPoint(1, 1));
    f.map->addSprite(sprite(QUuid::createUuid(), 4, QPoint(8, 8)));
    const Map::State before = f.map->state();
    // tileCells holds one list per row: 4 rows of 5 cells.
    QCOMPARE(before.tileCells.size(), 4);
    QCOMPARE(before.tileCells.at(0).size(), 5);
    QCOMPARE(before.animations.size(), 1);
    QCOMPARE(before.animations.at(0).area, QRect(1, 1, 2, 2));
    QCOMPARE(before.sprites.size(), 1);

    // An edit that reshapes the map and changes every part of the state.
    f.map->removeAnimation(QRect(1, 1, 2, 2));
    f.map->addColumn(Lumivex::End);
    f.map->setTile(QPoint(0, 0), cell(9));
    f.map->placeAnimation(block, QPoint(3, 0));
    f.map->removeSprite(0);
    const Map::State after = f.map->state();
    QVERIFY(!(before == after));

    QSignalSpy restored(f.map, &Map::restored);
    // Restoring reshapes the layers back to 5 x 4 and redraws the block at (1, 1) in the object
    // layer.
    f.map->restore(before);
    QCOMPARE(restored.count(), 1);
    QCOMPARE(f.map->state(), before);
    QCOMPARE(f.tileLayer->size(), QSize(5, 4));
    QCOMPARE(f.objectLayer->tileAt(QPoint(1, 1)).index, 1);
    QCOMPARE(placementCorners(f.map), QList<QPoint>{QPoint(1, 1)});

    f.map->restore(after);
    QCOMPARE(f.map->state(), after);
    QCOMPARE(f.tileLayer->size(), QSize(6, 4));
    QCOMPARE(restored.count(), 2);

    // Restoring the state that is already there still announces it.
    f.map->restore(f.map->state());
    QCOMPARE(restored.count(), 3);
    QCOMPARE(f.map->state(), after);
}

LUMIVEX_TEST_MAIN(TestMap)

} // namespace tst_map

#include "tst_map.moc"
