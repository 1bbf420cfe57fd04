#include "mapfixture.h"

#include "editors/map/mapanimator.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

namespace tst_mapanimator {

using MapEditor::MapAnimator;

class TestMapAnimator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ticksAgainstDelay_data();
    void ticksAgainstDelay();
    void resizedBlockStaysInItsArea();
    void stampsOnlyShownBlocks();
    void spritesAdvanceEveryTick();
    void idleMapEmitsNothing();
    void noMapStopsCounting();
    void timerRunsAtTwentyMilliseconds();
    void previewIntervalOfAnyDelay_data();
    void previewIntervalOfAnyDelay();
};

void TestMapAnimator::ticksAgainstDelay_data()
{
    QTest::addColumn<int>("delay");
    // The frame both placements show after ticks 0, 1, 2, ...
    QTest::addColumn<QList<int>>("frames");

    QTest::newRow("delay 3") << 3 << QList<int>({0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0});
    QTest::newRow("delay 1") << 1 << QList<int>({0, 1, 2, 0, 1, 2, 0});
    QTest::newRow("delay 0 keeps placed frame") << 0 << QList<int>({0, 0, 0, 0, 0});
}

// Two placements of one block stay in step: only the first query of a tick can
// advance, and framesAdvanced comes exactly on the ticks that stamp a frame.
void TestMapAnimator::ticksAgainstDelay()
{
    QFETCH(int, delay);
    QFETCH(QList<int>, frames);

    MapFixture f(QSize(10, 6));
    TileAnimation *block = f.addBlock(3, delay);
    f.map->placeAnimation(block, QPoint(0, 0));
    f.map->placeAnimation(block, QPoint(6, 3));
    // Something else in the object layer shows whether a tick stamped.
    f.objectLayer->setTile(QPoint(1, 1), TileMap::TileData{30, false, false, false, 0, true});
    f.objectLayer->setTile(QPoint(7, 4), TileMap::TileData{30, false, false, false, 0, true});

    MapAnimator animator;
    animator.setMap(f.map);
    QSignalSpy advanced(&animator, &MapAnimator::framesAdvanced);
    int previous = -1;
    for (int tick = 0; tick < frames.size(); ++tick) {
        QCOMPARE(animator.ticks(), qlonglong(tick));
        animator.tick();
        const int frame = frames.at(tick);
        const bool stamps = tick == 0 || (delay > 0 && tick % delay == 0);
        QCOMPARE(advanced.count(), stamps ? 1 : 0);
        advanced.clear();
        // Only the areas whose cells the stamp changed, for the view to repaint.
        const bool changes = stamps && (tick == 0 || frame != previous);
        QCOMPARE(animator.changedAreas().size(), changes ? 2 : 0);
        if (changes) {
            QVERIFY(animator.changedAreas().contains(QRect(0, 0, 2, 2)));
            QVERIFY(animator.changedAreas().contains(QRect(6, 3, 2, 2)));
        }
        for (const QPoint topLeft : {QPoint(0, 0), QPoint(6, 3)}) {
            QCOMPARE(f.objectLayer->tileAt(topLeft).index, 1 + 4 * frame);
            QCOMPARE(f.objectLayer->tileAt(topLeft + QPoint(1, 1)).index, stamps ? 4 + 4 * frame : (previous < 0 ? 30 : 4 + 4 * previous));
        }
        previous = frame;
    }
    QCOMPARE(animator.ticks(), qlonglong(frames.size()));
    // The tile layer under the blocks is never touched.
    QCOMPARE(f.tileLayer->tileAt(QPoint(0, 0)).index, 0);
}

// A block made larger after it was placed plays only inside the area it was
// placed on: the cells around it belong to whatever else is on the map.
void TestMapAnimator::resizedBlockStaysInItsArea()
{
    MapFixture f(QSize(8, 8));
    TileAnimation *block = f.addBlock(2, 1);
    f.map->placeAnimation(block, QPoint(2, 2));
    const QRect area(2, 2, 2, 2);
    const TileMap::TileData neighbour{30, false, false, false, 0, true};
    for (int i = 0; i < 3; ++i) {
        f.objectLayer->setTile(QPoint(4, 2 + i), neighbour);
        f.objectLayer->setTile(QPoint(2 + i, 4), neighbour);
    }
    const TileMap::Rows before = f.objectLayer->tiles();

    block->setSize(QSize(3, 3));
    for (int frame = 0; frame < block->frameCount(); ++frame) {
        AnimationFrame::Rows rows(3, AnimationFrame::Row(3));
        for (AnimationFrame::Row &row : rows)
            for (AnimationFrame::Cell &cell : row)
                cell.index = 20 + frame;
        block->frame(frame)->setCells(rows);
    }
    MapAnimator animator;
    animator.setMap(f.map);
    for (int tick = 0; tick < 4; ++tick) {
        animator.tick();
        QCOMPARE(animator.changedAreas(), QList<QRect>{area});
        QCOMPARE(f.objectLayer->tileAt(area.topLeft()).index, 20 + tick % 2);
    }
    TileMap::Rows outside = f.objectLayer->tiles();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            outside[y][x] = before[y][x];
    QCOMPARE(outside, before);

    QVERIFY(f.map->removeAnimation(area));
    QCOMPARE(f.objectLayer->tileAt(QPoint(4, 4)), neighbour);
    QCOMPARE(f.objectLayer->tileAt(QPoint(4, 2)), neighbour);
}

// Once the view has said what it shows, a tick stamps only the blocks there; a
// block out of view gets the frame it missed when it is shown, and a block
// whose frame has not moved on since it was last shown is not stamped again.
void TestMapAnimator::stampsOnlyShownBlocks()
{
    MapFixture f(QSize(20, 4));
    TileAnimation *block = f.addBlock(3, 2);
    const QRect shown(0, 0, 2, 2);
    const QRect hidden(12, 0, 2, 2);
    f.map->placeAnimation(block, shown.topLeft());
    f.map->placeAnimation(block, hidden.topLeft());
    // A stamp would put back what these cells held.
    const TileMap::TileData other{30, false, false, false, 0, true};
    f.objectLayer->setTile(QPoint(1, 1), other);
    f.objectLayer->setTile(QPoint(13, 1), other);
    auto frameAt = [&f](const QRect &area) { return (f.objectLayer->tileAt(area.topLeft()).index - 1) / 4; };
    const QRect leftView(0, 0, 8, 4);
    const QRect rightView(10, 0, 10, 4);

    MapAnimator animator;
    animator.setMap(f.map);
    QSignalSpy advanced(&animator, &MapAnimator::framesAdvanced);
    QVERIFY(animator.setShownCells(leftView).isEmpty());
    animator.tick();   // frame 0
    QCOMPARE(animator.changedAreas(), QList<QRect>{shown});
    QCOMPARE(f.objectLayer->tileAt(QPoint(13, 1)), other);
    animator.tick();
    animator.tick();   // frame 1
    QCOMPARE(advanced.count(), 2);
    QCOMPARE(animator.changedAreas(), QList<QRect>{shown});
    QCOMPARE(frameAt(shown), 1);
    QCOMPARE(frameAt(hidden), 0);

    QCOMPARE(animator.setShownCells(rightView), QList<QRect>{hidden});
    QCOMPARE(frameAt(hidden), 1);
    QCOMPARE(f.objectLayer->tileAt(QPoint(13, 1)).index, 4 + 4);
    QVERIFY(animator.setShownCells(rightView).isEmpty());
    f.objectLayer->setTile(QPoint(1, 1), other);
    QVERIFY(animator.setShownCells(leftView).isEmpty());
    QCOMPARE(f.objectLayer->tileAt(QPoint(1, 1)), other);

    animator.tick();
    QCOMPARE(advanced.count(), 2);
    animator.tick();   // frame 2
    QCOMPARE(animator.changedAreas(), QList<QRect>{shown});
    QCOMPARE(frameAt(hidden), 1);
    // A block placed since shows its first frame until its next step, as the
    // blocks in view would.
    const QRect placed(16, 2, 2, 2);
    f.map->placeAnimation(block, placed.topLeft());
    QCOMPARE(animator.setShownCells(rightView), QList<QRect>{hidden});
    QCOMPARE(frameAt(hidden), 2);
    QCOMPARE(frameAt(placed), 0);
    animator.tick();
    animator.tick();   // frame 0
    QCOMPARE(animator.changedAreas(), QList<QRect>{hidden});
    QCOMPARE(frameAt(shown), 2);
}

void TestMapAnimator::spritesAdvanceEveryTick()
{
    MapFixture f(QSize(4, 4));
    Map::PlacedSprite sprite;
    sprite.sprite = 0;
    f.map->addSprite(sprite);
    MapAnimator animator;
    animator.setMap(f.map);
    QSignalSpy advanced(&animator, &MapAnimator::framesAdvanced);
    for (int i = 0; i < 5; ++i)
        animator.tick();
    QCOMPARE(advanced.count(), 5);
}

void TestMapAnimator::idleMapEmitsNothing()
{
    MapFixture f(QSize(4, 4));
    // A block that exists but is not placed, and a placement of a block that no
    // block set knows, both stamp nothing.
    f.addBlock(2, 1);
    f.map->animatedBlocks()->add(QRect(0, 0, 2, 2), QUuid::createUuid());
    MapAnimator animator;
    animator.setMap(f.map);
    QSignalSpy advanced(&animator, &MapAnimator::framesAdvanced);
    for (int i = 0; i < 10; ++i)
        animator.tick();
    QCOMPARE(animator.ticks(), 10);
    QCOMPARE(advanced.count(), 0);
}

void TestMapAnimator::noMapStopsCounting()
{
    MapAnimator animator;
    QSignalSpy advanced(&animator, &MapAnimator::framesAdvanced);
    animator.tick();
    QCOMPARE(animator.ticks(), 0);

    auto f = std::make_unique<MapFixture>(QSize(4, 4));
    f->map->addSprite(Map::PlacedSprite());
    animator.setMap(f->map);
    animator.tick();
    animator.tick();
    QCOMPARE(animator.ticks(), 2);

    // A deleted map stops the work; another map continues the count.
    f.reset();
    animator.tick();
    QCOMPARE(animator.ticks(), 2);
    QCOMPARE(advanced.count(), 2);
    animator.setMap(nullptr);
    animator.tick();
    MapFixture other(QSize(2, 2));
    animator.setMap(other.map);
    animator.tick();
    QCOMPARE(animator.ticks(), 3);
}

void TestMapAnimator::timerRunsAtTwentyMilliseconds()
{
    MapFixture f(QSize(2, 2));
    f.map->addSprite(Map::PlacedSprite());
    MapAnimator animator;
    animator.setMap(f.map);
    QVERIFY(!animator.isRunning());
    QSignalSpy advanced(&animator, &MapAnimator::framesAdvanced);
    animator.setRunning(true);
    QVERIFY(animator.isRunning());
    // The first tick comes 20 ms on; the limit only stops a hang, as a loaded
    // machine may run the timer much later.
    QVERIFY(advanced.wait(60000));
    animator.setRunning(false);
    QVERIFY(!animator.isRunning());
    const qlonglong stopped = animator.ticks();
    QVERIFY(stopped >= 1);
    animator.setRunning(true);
    animator.setRunning(false);
    QCOMPARE(animator.ticks(), stopped);
}

// A file may hold any delay; the editors' previews must still get a valid interval.
void TestMapAnimator::previewIntervalOfAnyDelay_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("interval");
    QTest::newRow("none") << 0 << 20;
    QTest::newRow("two ticks") << 2 << 60;
    QTest::newRow("negative") << -5 << 20;
    QTest::newRow("most negative") << std::numeric_limits<int>::min() << 20;
    QTest::newRow("past the int range") << std::numeric_limits<int>::max() / 10 << std::numeric_limits<int>::max();
    QTest::newRow("largest") << std::numeric_limits<int>::max() << std::numeric_limits<int>::max();
}

void TestMapAnimator::previewIntervalOfAnyDelay()
{
    QFETCH(int, delay);
    QFETCH(int, interval);
    QCOMPARE(MapAnimator::previewInterval(delay), interval);
}

LUMIVEX_TEST_MAIN(TestMapAnimator)

} // namespace tst_mapanimator

#include "tst_mapanimator.moc"
