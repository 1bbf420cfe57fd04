/*
 * Tests animated blocks at three levels. TileAnimation holds frames of tile cells with timing,
 * size, offsets and previews drawn from a TileSet. AnimatedBlocks places blocks over map areas and
 * answers spatial lookups about them. MapObjects is a named set of animations linked to a TileSet,
 * whose tile moves, inserts and deletes renumber the cells. The helpers build tile sets whose
 * pixel values and colours identify each tile, so a drawn colour shows which tile and which offset
 * produced it.
 */
#include "model/animatedblocks.h"
#include "model/mapobjects.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace tst_tileanimation {

namespace {

QRgb colourOf(int index)
{
    // Distinct for every index from 0 to 255: red rises as green falls.
    return qRgb(index, 255 - index, 40);
}

// Tile i is filled with pixel value i (low nibble) and every tile shares a
// colour table whose entry k is colourOf(k), so drawn colours tell the tile and
// the palette offset apart.
std::unique_ptr<TileSet> makeTiles(int count)
{
    auto tiles = std::make_unique<TileSet>(count);
    QList<QRgb> table;
    for (int k = 0; k < 256; ++k)
        table.append(colourOf(k));
    for (int i = 0; i < count; ++i) {
        QImage image(8, 8, QImage::Format_Indexed8);
        image.setColorTable(table);
        // Only the low nibble is used, so tile 17 would look like tile 1.
        image.fill(uint(i & 0x0F));
        tiles->setTileImage(i, image);
    }
    return tiles;
}

AnimationFrame::Cell cellOf(int index, int offset = 0)
{
    AnimationFrame::Cell cell;
    cell.index = index;
    cell.offset = offset;
    return cell;
}

// A block of the given size whose frame f has every cell naming tile indices[f].
void fillFrames(TileAnimation &block, const QSize &size, const QList<int> &indices)
{
    block.setSize(size);
    for (int index : indices) {
        // height rows of width cells, each naming the same tile.
        AnimationFrame::Rows rows(size.height(), AnimationFrame::Row(size.width(), cellOf(index)));
        block.addFrame()->setCells(rows);
    }
}

// Collects the indices row by row, left to right.
QList<int> cellIndices(const AnimationFrame *frame)
{
    QList<int> result;
    for (const auto &row : frame->cells()) {
        for (const auto &cell : row)
            result.append(cell.index);
    }
    return result;
}

} // namespace

class TestTileAnimation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newBlock();
    void playback_data();
    void playback();
    void sameTickNeverAdvances();
    void setTypeAlwaysAnnounces();
    void stateCarriesType();
    void cloneKeepsFrames();
    void updateOffsets();
    void damagedFrameIsSafe();
    void previewImage();

    void areaLookups();
    void sameAreaTwice();
    void removeDeletesPlacements();
    void placementsWithinMatchesAWalk();

    void newBlockSet();
    void addCreateClone();
    void deleteBlock();
    void followsTileMoves_data();
    void followsTileMoves();
    void followsTileInsertAndDelete();
};

void TestTileAnimation::newBlock()
{
    TileAnimation block;
    QCOMPARE(block.frameCount(), 0);
    // A new block has no frames and no tile set, yet frameAtTick(0) still answers 0.
    QCOMPARE(block.name(), QString("Blocks!"));
    QCOMPARE(block.kind(), 0);
    QCOMPARE(block.cellSize(), 8);
    QCOMPARE(block.mapObjectType(), Normal);
    QVERIFY(!block.tileSet());
    QCOMPARE(block.frameAtTick(0), 0);
}

void TestTileAnimation::playback_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QList<int>>("expected");

    // -1 means the shown frame does not change at that tick; a number is the frame that starts
    // then. So delay 3 moves every third tick and wraps after frame 2.
    QTest::newRow("delay 3, three frames")
        << 3 << 3 << QList<int>{0, -1, -1, 1, -1, -1, 2, -1, -1, 0};
    QTest::newRow("delay 1 wraps every third tick") << 1 << 3 << QList<int>{0, 1, 2, 0, 1, 2, 0};
    // Delay 0 shows frame 0 and never advances.
    QTest::newRow("delay 0 never moves") << 0 << 3 << QList<int>{0, -1, -1, -1, -1};
    // A single frame is reported again at each delay boundary, even though it never changes.
    QTest::newRow("single frame stays at 0") << 2 << 1 << QList<int>{0, -1, 0, -1, 0};
}

void TestTileAnimation::playback()
{
    QFETCH(int, delay);
    QFETCH(int, frames);
    QFETCH(QList<int>, expected);

    TileAnimation block;
    for (int i = 0; i < frames; ++i)
        block.addFrame();
    block.setDelay(delay);
    QList<int> got;
    for (int tick = 0; tick < expected.size(); ++tick)
        got.append(block.frameAtTick(tick));
    QCOMPARE(got, expected);
}

void TestTileAnimation::sameTickNeverAdvances()
{
    TileAnimation block;
    for (int i = 0; i < 3; ++i)
        block.addFrame();
    block.setDelay(2);
    QCOMPARE(block.frameAtTick(0), 0);
    // Tick 1 falls within delay 2, so the first ask reports no change.
    QCOMPARE(block.frameAtTick(1), -1);
    // The second placement asking at tick 1 learns the frame still shown.
    QCOMPARE(block.frameAtTick(1), 0);
    QCOMPARE(block.frameAtTick(2), 1);
    // Asking again at tick 2 does not move on to frame 2.
    QCOMPARE(block.frameAtTick(2), 1);
    // advance at tick 2 returns frame 1 as well.
    QCOMPARE(block.advance(2), 1);
    QCOMPARE(block.frameAtTick(4), 2);
}

void TestTileAnimation::setTypeAlwaysAnnounces()
{
    TileAnimation block;
    QSignalSpy content(&block, &Animation::contentChanged);
    // contentChanged fires even when the type is already Normal.
    block.setMapObjectType(Normal);
    QCOMPARE(content.count(), 1);
    block.setMapObjectType(HorizontalPlatform);
    QCOMPARE(content.count(), 2);
    QCOMPARE(block.mapObjectType(), HorizontalPlatform);
}

void TestTileAnimation::stateCarriesType()
{
    TileAnimation block;
    fillFrames(block, QSize(2, 1), {1, 2});
    block.setDelay(4);
    // A State snapshot carries the size, the frames and the map object type.
    const TileAnimation::State before = block.state();
    QCOMPARE(before.mapObjectType, int(Normal));
    QCOMPARE(before.size, QSize(2, 1));
    QCOMPARE(before.frames.size(), 2);

    block.setMapObjectType(HorizontalPlatform);
    const TileAnimation::State after = block.state();
    // The derived comparison sees the type change, while the base Animation::State comparison does
    // not.
    QVERIFY(!(before == after));
    QVERIFY(static_cast<const Animation::State &>(before) == static_cast<const Animation::State &>(after));

    QSignalSpy content(&block, &Animation::contentChanged);
    QSignalSpy size(&block, &Animation::sizeChanged);
    // Restoring emits sizeChanged and contentChanged once each, even though the size is unchanged.
    block.restore(before);
    QCOMPARE(block.mapObjectType(), Normal);
    QCOMPARE(size.count(), 1);
    QCOMPARE(content.count(), 1);
    QCOMPARE(block.state(), before);
}

void TestTileAnimation::cloneKeepsFrames()
{
    auto tiles = makeTiles(4);
    QObject owner;
    auto *water = new TileAnimation(&owner);
    water->setName("Water");
    water->setTileSet(tiles.get());
    water->setMapObjectType(HorizontalPlatform);
    water->setDelay(5);
    fillFrames(*water, QSize(2, 2), {1, 3});

    // clone returns an object without a parent; the unique_ptr takes ownership and deletes it at
    // the end.
    std::unique_ptr<TileAnimation> copy(water->clone().data());
    QVERIFY(copy);
    QVERIFY(!copy->parent());
    // The clone's name gets " (Copy)" appended and it gets a new id, while its frames keep their
    // ids and cells.
    QCOMPARE(copy->name(), QString("Water (Copy)"));
    QVERIFY(copy->id() != water->id());
    QCOMPARE(copy->tileSet().data(), tiles.get());
    QCOMPARE(copy->mapObjectType(), HorizontalPlatform);
    QCOMPARE(copy->delay(), 5);
    QCOMPARE(copy->size(), QSize(2, 2));
    QCOMPARE(copy->frameCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(copy->frame(i)->id(), water->frame(i)->id());
        QCOMPARE(copy->frame(i)->cells(), water->frame(i)->cells());
    }
}

void TestTileAnimation::updateOffsets()
{
    TileAnimation block;
    block.updateOffsets();   // no tile set, no frames: nothing to do

    auto tiles = makeTiles(8);
    // Each cell's offset is replaced by its tile's offset from the set.
    tiles->setTileOffset(5, 2);
    tiles->setTileOffset(1, 7);
    block.setTileSet(tiles.get());
    block.setSize(QSize(3, 1));
    // The cells name tiles 5, 99, 1 and then 1, 5, -3; 99 and -3 lie outside the eight tiles.
    block.addFrame()->setCells({{cellOf(5, 9), cellOf(99, 4), cellOf(1)}});
    block.addFrame()->setCells({{cellOf(1), cellOf(5), cellOf(-3, 1)}});

    QSignalSpy changed(&block, &Animation::frameChanged);
    block.updateOffsets();
    // All six cells get a new offset here, and each change emits frameChanged.
    QCOMPARE(changed.count(), 6);
    QCOMPARE(block.frame(0)->cell(0, 0).offset, 2);
    QCOMPARE(block.frame(0)->cell(0, 1).offset, 0);   // beyond the set
    QCOMPARE(block.frame(0)->cell(0, 2).offset, 7);
    QCOMPARE(block.frame(1)->cell(0, 0).offset, 7);
    QCOMPARE(block.frame(1)->cell(0, 1).offset, 2);
    // -3 is below the set, so it also gets 0.
    QCOMPARE(block.frame(1)->cell(0, 2).offset, 0);
}

void TestTileAnimation::damagedFrameIsSafe()
{
    // A frame read from a damaged file may be smaller or ragged.
    auto tiles = makeTiles(4);
    TileAnimation block;
    block.setTileSet(tiles.get());
    block.setSize(QSize(3, 3));
    // A 3 by 3 block whose frame has a one-cell first row and a four-cell second row.
    block.addFrame()->setCells({{cellOf(1)}, {cellOf(2), cellOf(3), cellOf(1), cellOf(2)}});

    block.updateOffsets();
    // updateOffsets leaves the ragged shape as it is.
    QCOMPARE(block.frame(0)->cells().size(), 2);
    QCOMPARE(block.frame(0)->cells().at(1).size(), 4);

    // The preview is still sized as 3 by 3 cells of 8 pixels.
    const QImage preview = block.image(QSize(24, 24));
    QCOMPARE(preview.size(), QSize(24, 24));
    QCOMPARE(preview.pixel(1, 1), colourOf(1));
    // (9, 9) lies in row 1, column 1, which names tile 3.
    QCOMPARE(preview.pixel(9, 9), colourOf(3));
}

void TestTileAnimation::previewImage()
{
    TileAnimation block;
    // With no frames, the preview is a null image.
    QVERIFY(block.image(QSize(16, 16)).isNull());

    auto tiles = makeTiles(4);
    block.setSize(QSize(2, 1));
    // The second cell names tile 2 with offset 3.
    block.addFrame()->setCells({{cellOf(1), cellOf(2, 3)}});
    QVERIFY(block.image(QSize(16, 16)).isNull());   // no tile set yet
    block.setTileSet(tiles.get());
    block.addFrame()->setCells({{cellOf(3), cellOf(3)}});

    // Frame 0 only, 8 pixels a cell, scaled keeping the aspect ratio.
    const QImage preview = block.image(QSize(32, 32));
    // 2 by 1 cells make 16 by 8 pixels, which scale to fit 32 by 32 as 32 by 16.
    QCOMPARE(preview.size(), QSize(32, 16));
    QCOMPARE(preview.format(), QImage::Format_ARGB32);
    QCOMPARE(preview.pixel(0, 0), colourOf(1));
    // The offset fills the high nibble: 2 | 3 << 4 is entry 0x32.
    QCOMPARE(preview.pixel(31, 15), colourOf(2 | 3 << 4));

    const QImage thumbnail = block.thumbnail(QSize(48, 48));
    QCOMPARE(thumbnail.size(), QSize(48, 48));
    // The 48 by 24 content is centred on rows 12 to 35, so (12, 24) falls in cell 0.
    QCOMPARE(thumbnail.pixel(12, 24), colourOf(1));   // 48 x 24, centred
    QCOMPARE(thumbnail.pixel(0, 0), thumbnail.pixel(47, 47));
    // The corners show an opaque, dark background.
    QVERIFY(qAlpha(thumbnail.pixel(0, 0)) == 255 && qGray(thumbnail.pixel(0, 0)) < 64);
}

void TestTileAnimation::areaLookups()
{
    AnimatedBlocks blocks;
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    blocks.add(QRect(2, 3, 2, 2), first);
    blocks.add(QRect(10, 0, 3, 1), second);

    // Each add makes one placement with zero delays and start frame, parented to the blocks.
    QCOMPARE(blocks.placements().size(), 2);
    const AnimationProperties *placed = blocks.placements().at(0);
    QCOMPARE(placed->area(), QRect(2, 3, 2, 2));
    QCOMPARE(placed->animationId(), first);
    QCOMPARE(placed->initialDelay(), 0);
    QCOMPARE(placed->repeatDelay(), 0);
    QCOMPARE(placed->startFrame(), 0);
    QCOMPARE(placed->parent(), &blocks);

    QCOMPARE(blocks.areaAt(QPoint(2, 3)), QRect(2, 3, 2, 2));
    // areaAt includes the last cell of an area: (3, 4) is the bottom-right cell of a 2 by 2 area
    // at (2, 3).
    QCOMPARE(blocks.areaAt(QPoint(3, 4)), QRect(2, 3, 2, 2));   // right and bottom edge
    QVERIFY(blocks.areaAt(QPoint(4, 4)).isNull());
    QVERIFY(blocks.areaAt(QPoint(3, 5)).isNull());
    QCOMPARE(blocks.areaAt(QPoint(12, 0)), QRect(10, 0, 3, 1));

    QCOMPARE(blocks.animationAt(QRect(10, 0, 3, 1)), second);
    // animationAt and remove need the exact area; a part of it matches nothing.
    QVERIFY(blocks.animationAt(QRect(10, 0, 2, 1)).isNull());
    QVERIFY(!blocks.remove(QRect(10, 0, 2, 1)));
    QCOMPARE(blocks.placements().size(), 2);
}

void TestTileAnimation::sameAreaTwice()
{
    AnimatedBlocks blocks;
    const QUuid earlier = QUuid::createUuid();
    const QUuid later = QUuid::createUuid();
    const QRect area(1, 1, 2, 2);
    blocks.add(area, earlier);
    blocks.add(QRect(5, 5, 1, 1), QUuid::createUuid());
    blocks.add(area, later);

    // areas() keeps one value per rectangle, the later one, while animationAt gives the earlier
    // placement.
    const QHash<QRect, QUuid> areas = blocks.areas();
    QCOMPARE(areas.size(), 2);
    QCOMPARE(areas.value(area), later);
    QCOMPARE(blocks.animationAt(area), earlier);

    // A single remove takes out both placements on that area.
    QVERIFY(blocks.remove(area));
    QCOMPARE(blocks.placements().size(), 1);
    QCOMPARE(blocks.placements().at(0)->area(), QRect(5, 5, 1, 1));
    QVERIFY(!blocks.remove(area));
}

void TestTileAnimation::removeDeletesPlacements()
{
    AnimatedBlocks blocks;
    blocks.add(QRect(0, 0, 1, 1), QUuid::createUuid());
    auto *made = new AnimationProperties(&blocks);
    made->setArea(QRect(4, 4, 2, 1));
    made->setStartFrame(2);
    blocks.add(made);
    const QPointer<AnimationProperties> first = blocks.placements().at(0);
    const QPointer<AnimationProperties> second = made;

    QVERIFY(blocks.remove(QRect(0, 0, 1, 1)));
    // Removing a placement also deletes the object.
    QVERIFY(!first);
    QCOMPARE(blocks.children().size(), 1);

    // clear deletes every placement, including one made by the caller.
    blocks.clear();
    QVERIFY(!second);
    QVERIFY(blocks.placements().isEmpty());
    QVERIFY(blocks.areaAt(QPoint(4, 4)).isNull());
}

// A view finds the blocks it shows through buckets of cells: through every
// change of the placements, the answer is a walk's, in placement order.
void TestTileAnimation::placementsWithinMatchesAWalk()
{
    AnimatedBlocks blocks;
    // On and across the buckets' edges, at negative cells, a row and a column
    // too long to go in buckets, an empty area, and one area twice.
    for (const QRect &area : {QRect(0, 0, 2, 2), QRect(15, 15, 2, 2), QRect(31, 3, 3, 1), QRect(-17, -2, 2, 3),
                              QRect(-1, -1, 1, 1), QRect(5, 40, 200, 1), QRect(70, -30, 1, 120), QRect(8, 8, 0, 0),
                              QRect(15, 15, 2, 2)})
        blocks.add(area, QUuid::createUuid());
    // Sixty more small areas, scattered from -20 onwards by steps of 37 and 53.
    for (int i = 0; i < 60; ++i)
        blocks.add(QRect((i * 37) % 150 - 20, (i * 53) % 120 - 20, 1 + i % 3, 1 + i % 2), QUuid::createUuid());

    auto check = [&blocks](const char *step) {
        // One query covers every placement, followed by a grid of small, medium and large queries.
        QList<QRect> asked{QRect(-100, -100, 400, 400)};
        for (int y = -40; y < 140; y += 9)
            for (int x = -40; x < 220; x += 11)
                for (const QSize size : {QSize(1, 1), QSize(7, 5), QSize(40, 33)})
                    asked.append(QRect(QPoint(x, y), size));
        for (const QRect &cells : std::as_const(asked)) {
            QList<AnimationProperties *> walked;
            for (const QPointer<AnimationProperties> &placement : blocks.placements())
                if (placement->area().intersects(cells))
                    walked.append(placement);
            // The lookup must match the walk element for element, order included.
            QVERIFY2(blocks.placementsWithin(cells) == walked,
                     qPrintable(QStringLiteral("%1: %2, %3 %4 x %5")
                                    .arg(step)
                                    .arg(cells.x())
                                    .arg(cells.y())
                                    .arg(cells.width())
                                    .arg(cells.height())));
        }
    };
    check("placed");
    // Stops after the first failed step so later checks do not pile up more failures.
    if (QTest::currentTestFailed())
        return;
    // This is the key of the placement at (15, 15). The move below takes it, together with its
    // twin, to (6, 29), where remove deletes both.
    const quint64 removedKey = blocks.placements().at(1)->key();
    blocks.moveAll(QPoint(-9, 14));
    check("moved");
    QVERIFY(blocks.remove(QRect(6, 29, 2, 2)));
    check("removed");
    // removeOutside returns the placements it removed, and some lay outside 0 to 100.
    QCOMPARE(blocks.removeOutside(QRect(0, 0, 100, 100)).isEmpty(), false);
    check("cut to the map");
    // Put back by an undo, a placement goes in its place among the others.
    auto *back = new AnimationProperties(&blocks);
    back->setArea(QRect(40, 40, 3, 3));
    back->setKey(removedKey);
    blocks.add(back);
    QList<quint64> keys;
    for (const QPointer<AnimationProperties> &placement : blocks.placements())
        keys.append(placement->key());
    QVERIFY(keys.contains(removedKey));
    // No neighbouring pair is greater or equal, so the keys are strictly ascending and the
    // placement put back sits in order by its key.
    QVERIFY(std::adjacent_find(keys.cbegin(), keys.cend(), std::greater_equal<quint64>()) == keys.cend());
    check("put back");
    blocks.clear();
    check("cleared");
    // After clear, even the widest query finds nothing.
    QVERIFY(blocks.placementsWithin(QRect(-100, -100, 400, 400)).isEmpty());
}

void TestTileAnimation::newBlockSet()
{
    MapObjects set;
    QCOMPARE(set.name(), QString("Empty"));
    QVERIFY(!set.id().isNull());
    QVERIFY(!set.tileSet());
    QVERIFY(set.animations().isEmpty());

    QSignalSpy named(&set, &MapObjects::nameChanged);
    set.setName("Empty");
    // Setting the same name emits nothing.
    QCOMPARE(named.count(), 0);
    set.setName("Water");
    QCOMPARE(named.count(), 1);
    QCOMPARE(named.at(0).at(0).toString(), QString("Water"));
}

void TestTileAnimation::addCreateClone()
{
    auto tiles = makeTiles(4);
    MapObjects set;
    set.setTileSet(tiles.get());
    // Linking registers the set with the tile set.
    QCOMPARE(tiles->blockSets().size(), 1);
    QCOMPARE(tiles->blockSets().at(0).data(), &set);

    QSignalSpy changed(&set, &MapObjects::animationsChanged);
    // addAnimation gives the new block the set's tile set and parent, and emits animationsChanged.
    const QPointer<TileAnimation> added = set.addAnimation("New Object");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(added->name(), QString("New Object"));
    QCOMPARE(added->tileSet().data(), tiles.get());
    QCOMPARE(added->parent(), &set);
    QCOMPARE(added->frameCount(), 0);
    QCOMPARE(set.animation(added->id()), added.data());
    QVERIFY(set.animations().contains(added));

    const QUuid storedId = QUuid::createUuid();
    const QPointer<TileAnimation> stored = set.addAnimation(storedId, "Stored");
    QCOMPARE(stored->id(), storedId);
    QCOMPARE(set.animation(storedId), stored.data());

    // createTileAnimation does not set the tile set but still emits the signal.
    const QPointer<TileAnimation> created = set.createTileAnimation("Bare");
    QVERIFY(!created->tileSet());
    QCOMPARE(created->parent(), &set);
    QCOMPARE(changed.count(), 3);

    fillFrames(*added, QSize(2, 1), {1, 2});
    // The copy gets a new id and a name suffix, and joins the same set.
    const QPointer<TileAnimation> copy = set.cloneAnimation(added->id());
    QCOMPARE(changed.count(), 4);
    QCOMPARE(copy->name(), QString("New Object (Copy)"));
    QVERIFY(copy->id() != added->id());
    QCOMPARE(copy->parent(), &set);
    QCOMPARE(copy->tileSet().data(), tiles.get());
    QCOMPARE(copy->frame(1)->cells(), added->frame(1)->cells());
    QCOMPARE(set.animations().size(), 4);
    QCOMPARE(set.animation(copy->id()), copy.data());

    // Unknown ids return null and emit nothing.
    QVERIFY(!set.cloneAnimation(QUuid::createUuid()));
    QVERIFY(!set.animation(QUuid::createUuid()));
    QCOMPARE(changed.count(), 4);
}

void TestTileAnimation::deleteBlock()
{
    MapObjects set;
    const QPointer<TileAnimation> block = set.addAnimation("New Object");
    set.addAnimation("Other");
    QSignalSpy changed(&set, &MapObjects::animationsChanged);

    // Deleting an unknown id is ignored.
    set.deleteAnimation(QUuid::createUuid());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(set.animations().size(), 2);

    // Deleting a known block destroys it, and its QPointer goes null.
    set.deleteAnimation(block->id());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!block);
    QCOMPARE(set.animations().size(), 1);
}

void TestTileAnimation::followsTileMoves_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("expected");

    // Cells name tiles 0, 1, 2, 3, 4 in order.
    QTest::newRow("0 to 2") << 0 << 2 << QList<int>{2, 0, 1, 3, 4};
    QTest::newRow("4 to 1") << 4 << 1 << QList<int>{0, 2, 3, 4, 1};
}

void TestTileAnimation::followsTileMoves()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, expected);

    auto tiles = makeTiles(6);
    MapObjects set;
    set.setTileSet(tiles.get());
    set.setTileSet(tiles.get());   // linking twice must not undo each swap
    const QPointer<TileAnimation> block = set.addAnimation("Blocks");
    block->setSize(QSize(5, 1));
    block->addFrame()->setCells({{cellOf(0), cellOf(1), cellOf(2), cellOf(3), cellOf(4)}});

    // Moving a tile renumbers the cells like a list move: moving 0 to 2 turns 0 into 2 and shifts
    // 1 and 2 down to 0 and 1.
    tiles->moveTile(from, to);
    QCOMPARE(cellIndices(block->frame(0)), expected);
}

// As map cells do: a cell of a deleted tile shows tile 0.
void TestTileAnimation::followsTileInsertAndDelete()
{
    auto tiles = makeTiles(6);
    MapObjects set;
    set.setTileSet(tiles.get());
    set.setTileSet(tiles.get());   // linking twice must not renumber twice
    const QPointer<TileAnimation> block = set.addAnimation("Blocks");
    block->setSize(QSize(2, 1));
    block->addFrame()->setCells({{cellOf(3), cellOf(5)}});

    // Deleting tile 0 shifts the later indices down by one.
    tiles->deleteTile(0);
    QCOMPARE(cellIndices(block->frame(0)), QList<int>({2, 4}));
    // Inserting at 0 shifts them back up.
    tiles->insertTile(0);
    QCOMPARE(cellIndices(block->frame(0)), QList<int>({3, 5}));
    // The cell that named tile 5 falls back to tile 0.
    tiles->deleteTile(5);
    QCOMPARE(cellIndices(block->frame(0)), QList<int>({3, 0}));
}

LUMIVEX_TEST_MAIN(TestTileAnimation)

} // namespace tst_tileanimation

#include "tst_tileanimation.moc"
