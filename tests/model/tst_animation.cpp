/*
 * Exercises the animation model with Qt Test: frames with their cell grids, the signals each edit
 * sends, resizing, adding and removing frames, renumbering cell indices, copying, state snapshots,
 * damaged grids and thumbnails. The helpers build animations whose cell indices encode frame, row
 * and column, so each assertion can tell which cell moved or survived. Signal spies and lambdas
 * connected to the animation record the signals in order, so tests can check both which signals
 * arrive and in what sequence. ColourAnimation paints each cell as a solid colour chosen by its
 * index, so thumbnail pixels can be traced back to cells.
 */
#include "model/animation.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

// These three types are columns in the _data tables below, and QFETCH can only read a column type
// that has been declared to the meta-type system.
Q_DECLARE_METATYPE(AnimationFrame::Cell)
Q_DECLARE_METATYPE(std::function<void(AnimationFrame *, int, int)>)
Q_DECLARE_METATYPE(std::function<void(Animation::State &)>)

namespace tst_animation {

using Cell = AnimationFrame::Cell;
using Rows = AnimationFrame::Rows;

namespace {

// Draws each cell as a solid square whose colour tells its index, so
// thumbnails can be checked without tiles or sprites.
class ColourAnimation final : public Animation
{
public:
    // The kind is passed through unchanged; per newObjects, kind 0 gives 8-pixel cells and kind 1
    // gives 16-pixel cells.
    explicit ColourAnimation(int kind) : Animation(kind, "Colours") {}

    // Each step of the index moves red up and green down by 10, so the small indices used here
    // stay apart: 0 gives (0, 255, 128) and 3 gives (30, 225, 128).
    static QRgb colourOf(int index) { return qRgb(10 * index, 255 - 10 * index, 128); }

protected:
    QImage cellImage(const Cell &cell) const override
    {
        // Each cell is a full cellSize() square, so a thumbnail's pixel size follows from the grid
        // size times 8 or 16.
        QImage image(cellSize(), cellSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(colourOf(cell.index));
        return image;
    }
};

// The parameters come in the order index, offset, flip, mirror, rotate, which differs from the
// field order below; the test rows depend on this order, e.g. makeCell(0, 0, false, true) is a
// mirrored cell.
Cell makeCell(int index, int offset = 0, bool flip = false, bool mirror = false, bool rotate = false)
{
    Cell cell;
    cell.index = index;
    cell.offset = offset;
    cell.flip = flip;
    cell.mirror = mirror;
    cell.rotate = rotate;
    return cell;
}

// An animation of the given size with frameCount frames whose cells are numbered
// 100 x frame + row x width + column.
std::unique_ptr<Animation> makeAnimation(QSize size, int frameCount, int kind = 0)
{
    // This is the plain Animation rather than ColourAnimation, so per thumbnailWithoutPicture its
    // thumbnails draw no cells.
    auto animation = std::make_unique<Animation>(kind, "Water");
    animation->setSize(size);
    // Example: in a 3x2 animation, frame 1, row 1, column 2 gets 100 + 1 x 3 + 2 = 105.
    for (int f = 0; f < frameCount; ++f) {
        // appendFrame sends no signals (see addAndRemoveFrames), so the spies the tests set up
        // later start from a count of zero; each new frame already has the size set just above.
        AnimationFrame *frame = animation->appendFrame();
        for (int r = 0; r < size.height(); ++r)
            for (int c = 0; c < size.width(); ++c)
                frame->setCellIndex(r, c, 100 * f + r * size.width() + c);
    }
    return animation;
}

} // namespace

// Readable failures for cell comparisons.
char *toString(const Cell &cell)
{
    // Qt Test frees the returned string with delete[], hence qstrdup; e.g. makeCell(9, 1, true)
    // prints as "Cell(9, offset 1, flip)".
    return qstrdup(QString("Cell(%1, offset %2%3%4%5)")
                       .arg(cell.index)
                       .arg(cell.offset)
                       .arg(cell.flip ? ", flip" : "")
                       .arg(cell.mirror ? ", mirror" : "")
                       .arg(cell.rotate ? ", rotate" : "")
                       .toUtf8()
                       .constData());
}

namespace {

// Flattens the grid row by row, e.g. {{9, 0}, {0, 0}} becomes {9, 0, 0, 0}, so whole grids compare
// as one list of indices.
QList<int> indices(const AnimationFrame *frame)
{
    QList<int> result;
    for (const auto &row : frame->cells())
        for (const Cell &cell : row)
            result << cell.index;
    return result;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that the slot of the
// same name without the suffix runs once per row.
class TestAnimation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newObjects_data();
    void newObjects();
    void cellSetters_data();
    void cellSetters();
    void setCellsAlwaysEmits();
    void resizing();
    void negativeSizeMeansNoCells();
    void nameAndDelay();
    void frameLookup();
    void addAndRemoveFrames();
    void removeOnlyFrame();
    void renumbering();
    void copyFrom_data();
    void copyFrom();
    void stateRoundTrip();
    void restoreSignals();
    void stateComparison_data();
    void stateComparison();
    void shortGridIsSafe();
    void thumbnail_data();
    void thumbnail();
    void thumbnailOfShortGrid();
    void thumbnailWithoutPicture();
};

void TestAnimation::newObjects_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cellSize");
    QTest::newRow("tile animation") << 0 << 8;
    QTest::newRow("sprite animation") << 1 << 16;
}

void TestAnimation::newObjects()
{
    QFETCH(int, kind);
    QFETCH(int, cellSize);
    Animation animation(kind, "Run");
    QCOMPARE(animation.kind(), kind);
    QCOMPARE(animation.cellSize(), cellSize);
    QCOMPARE(animation.name(), QString("Run"));
    // A new animation starts 1x1 with no frames, while a new frame holds a single default cell.
    QCOMPARE(animation.size(), QSize(1, 1));
    QCOMPARE(animation.delay(), 0);
    QCOMPARE(animation.frameCount(), 0);
    // Each animation and each frame gets a fresh non-null id on construction, so two objects built
    // alike still differ.
    QVERIFY(!animation.id().isNull());
    QVERIFY(animation.id() != Animation(kind, "Run").id());

    AnimationFrame frame;
    QVERIFY(!frame.id().isNull());
    QVERIFY(frame.id() != AnimationFrame().id());
    QCOMPARE(frame.size(), QSize(1, 1));
    QCOMPARE(frame.cells(), Rows({{Cell{}}}));
    // A default Cell equals makeCell(0): index 0, offset 0, every flag off.
    QCOMPARE(frame.cell(0, 0), makeCell(0));
}

void TestAnimation::cellSetters_data()
{
    using Setter = std::function<void(AnimationFrame *, int, int)>;
    QTest::addColumn<Setter>("set");
    QTest::addColumn<Cell>("expected");
    QTest::newRow("index") << Setter([](AnimationFrame *f, int r, int c) { f->setCellIndex(r, c, 7); })
                           << makeCell(7);
    QTest::newRow("offset") << Setter([](AnimationFrame *f, int r, int c) { f->setCellOffset(r, c, 3); })
                            << makeCell(0, 3);
    QTest::newRow("flip") << Setter([](AnimationFrame *f, int r, int c) { f->setCellFlip(r, c, true); })
                          << makeCell(0, 0, true);
    QTest::newRow("mirror") << Setter([](AnimationFrame *f, int r, int c) { f->setCellMirror(r, c, true); })
                            << makeCell(0, 0, false, true);
    QTest::newRow("rotate") << Setter([](AnimationFrame *f, int r, int c) { f->setCellRotate(r, c, true); })
                            << makeCell(0, 0, false, false, true);
}

void TestAnimation::cellSetters()
{
    using Setter = std::function<void(AnimationFrame *, int, int)>;
    QFETCH(Setter, set);
    QFETCH(Cell, expected);

    // Frame 1 starts from the indices 100 to 105, so all of them are zeroed first; the expected
    // cells are built on index 0 and must compare whole.
    auto animation = makeAnimation(QSize(3, 2), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            animation->frame(1)->setCellIndex(r, c, 0);
    AnimationFrame *frame = animation->frame(1);
    // The frame's signal carries the frame's id, while the animation's signal carries the frame's
    // position in the list; here that position is 1.
    QSignalSpy frameSpy(frame, &AnimationFrame::frameChanged);
    QSignalSpy animationSpy(animation.get(), &Animation::frameChanged);

    set(frame, 1, 2);
    QCOMPARE(frame->cell(1, 2), expected);
    // Only the addressed cell changes; (0, 0) keeps its zeroed default.
    QCOMPARE(frame->cell(0, 0), makeCell(0));
    QCOMPARE(frameSpy.count(), 1);
    QCOMPARE(frameSpy.takeFirst().at(0).value<QUuid>(), frame->id());
    QCOMPARE(animationSpy.count(), 1);
    QCOMPARE(animationSpy.takeFirst().at(0).toInt(), 1);

    set(frame, 1, 2);   // the same value again still announces an edit
    // takeFirst removed the first emission above, so a count of 1 again means the repeated call
    // emitted once more.
    QCOMPARE(frameSpy.count(), 1);
    QCOMPARE(animationSpy.count(), 1);
    frameSpy.clear();
    animationSpy.clear();

    const Rows before = frame->cells();
    // QPoint holds column as x and row as y; each point sits one step outside the 3-wide, 2-tall
    // grid on a different side. Such calls must leave the cells unchanged and emit nothing.
    for (const QPoint &outside : {QPoint(-1, 0), QPoint(0, -1), QPoint(3, 0), QPoint(0, 2), QPoint(3, 2)})
        set(frame, outside.y(), outside.x());
    QCOMPARE(frame->cells(), before);
    QCOMPARE(frameSpy.count(), 0);
    QCOMPARE(animationSpy.count(), 0);
}

void TestAnimation::setCellsAlwaysEmits()
{
    auto animation = makeAnimation(QSize(2, 1), 3);
    AnimationFrame *frame = animation->frame(2);
    QSignalSpy frameSpy(frame, &AnimationFrame::frameChanged);
    QSignalSpy animationSpy(animation.get(), &Animation::frameChanged);

    const Rows rows{{makeCell(4, 1, true), makeCell(5)}};
    // setCells emits on every call, even with identical rows, so two calls give two emissions on
    // each spy.
    frame->setCells(rows);
    frame->setCells(rows);
    QCOMPARE(frame->cells(), rows);
    QCOMPARE(frameSpy.count(), 2);
    QCOMPARE(frameSpy.at(0).at(0).value<QUuid>(), frame->id());
    QCOMPARE(animationSpy.count(), 2);
    // The animation reports the frame by its position, 2.
    QCOMPARE(animationSpy.at(1).at(0).toInt(), 2);
}

void TestAnimation::resizing()
{
    auto animation = makeAnimation(QSize(1, 1), 2);
    animation->frame(0)->setCellIndex(0, 0, 9);
    animation->frame(1)->setCellFlip(0, 0, true);
    QSignalSpy sizeSpy(animation.get(), &Animation::sizeChanged);

    // Setting the current size again sends no sizeChanged.
    animation->setSize(QSize(1, 1));
    QCOMPARE(sizeSpy.count(), 0);

    // Growing keeps each existing cell at its row and column and fills the new positions with
    // default cells; frame 1 keeps its index 100 and its flip.
    animation->setSize(QSize(3, 2));
    QCOMPARE(sizeSpy.count(), 1);
    QCOMPARE(sizeSpy.takeFirst().at(0).toSize(), QSize(3, 2));
    QCOMPARE(animation->frame(0)->cells(),
             Rows({{makeCell(9), Cell{}, Cell{}}, {Cell{}, Cell{}, Cell{}}}));
    QCOMPARE(animation->frame(1)->size(), QSize(3, 2));
    QCOMPARE(animation->frame(1)->cell(0, 0), makeCell(100, 0, true));
    // Frames appended later take the current size.
    QCOMPARE(animation->appendFrame()->size(), QSize(3, 2));

    // Cell (1, 2) is set to 6 only to be cut off by the narrower width: after growing to three
    // rows, the indices read {9, 0, 0, 0, 0, 0}, showing the cell is not kept.
    animation->frame(0)->setCellIndex(1, 2, 6);
    animation->setWidth(2);
    QCOMPARE(animation->size(), QSize(2, 2));
    animation->setHeight(3);
    QCOMPARE(animation->size(), QSize(2, 3));
    // setWidth and setHeight each emit sizeChanged once, giving two more signals after the earlier
    // takeFirst.
    QCOMPARE(sizeSpy.count(), 2);
    QCOMPARE(indices(animation->frame(0)), QList<int>({9, 0, 0, 0, 0, 0}));

    // Shrinking to 1x1 keeps only each frame's top-left cell, including its flags.
    animation->setSize(QSize(1, 1));
    for (int f = 0; f < animation->frameCount(); ++f)
        QCOMPARE(animation->frame(f)->size(), QSize(1, 1));
    QCOMPARE(animation->frame(0)->cells(), Rows({{makeCell(9)}}));
    QCOMPARE(animation->frame(1)->cells(), Rows({{makeCell(100, 0, true)}}));
}

void TestAnimation::negativeSizeMeansNoCells()
{
    auto animation = makeAnimation(QSize(2, 2), 1);
    // A negative width is stored as 0; each of the two rows remains but holds no cells.
    animation->setWidth(-4);
    QCOMPARE(animation->size(), QSize(0, 2));
    QCOMPARE(animation->frame(0)->cells(), Rows({{}, {}}));
    animation->setSize(QSize(-1, -1));
    QCOMPARE(animation->frame(0)->size(), QSize(0, 0));
    // A grid with no cells gives a null thumbnail.
    QCOMPARE(animation->thumbnail(QSize(48, 48)), QImage());
    animation->setSize(QSize(1, 2));
    // Growing again from zero fills every position with default cells.
    QCOMPARE(animation->frame(0)->cells(), Rows({{Cell{}}, {Cell{}}}));
}

void TestAnimation::nameAndDelay()
{
    Animation animation(1, "Run");
    QSignalSpy nameSpy(&animation, &Animation::nameChanged);
    QSignalSpy delaySpy(&animation, &Animation::delayChanged);
    // Setting the current name sends no nameChanged.
    animation.setName("Run");
    QCOMPARE(nameSpy.count(), 0);
    animation.setName("Jump");
    QCOMPARE(nameSpy.count(), 1);
    QCOMPARE(nameSpy.at(0).at(0).toString(), QString("Jump"));

    animation.setDelay(4);
    animation.setDelay(4);   // unchanged: nothing to announce
    QCOMPARE(animation.delay(), 4);
    QCOMPARE(delaySpy.count(), 1);
    QCOMPARE(delaySpy.at(0).at(0).toInt(), 4);

    // setId replaces the generated id with the given one.
    const QUuid id = QUuid::createUuid();
    animation.setId(id);
    QCOMPARE(animation.id(), id);
}

void TestAnimation::frameLookup()
{
    Animation empty(0, "Empty");
    // With no frames, frame() returns a null pointer for any index, including negative ones.
    QVERIFY(empty.frame(0).isNull());
    QVERIFY(empty.frame(-1).isNull());

    auto animation = makeAnimation(QSize(1, 1), 3);
    QCOMPARE(animation->frame(2)->cell(0, 0).index, 200);
    // With frames present, an out-of-range index falls back to frame 0 rather than returning null.
    for (int index : {-1, 3, 99})
        QCOMPARE(animation->frame(index).data(), animation->frame(0).data());
    QCOMPARE(animation->frames().size(), 3);
    // Frames are children of their animation in the Qt object tree.
    QCOMPARE(animation->frame(1)->parent(), animation.get());
}

void TestAnimation::addAndRemoveFrames()
{
    auto animation = makeAnimation(QSize(2, 1), 3);
    QStringList events;
    connect(animation.get(), &Animation::frameChanged, this,
            [&](int index) { events << QString("frame %1").arg(index); });
    connect(animation.get(), &Animation::contentChanged, this, [&] { events << "content"; });

    // appendFrame is silent, while addFrame emits contentChanged only; 3 made frames + 1 appended
    // + 1 added gives 5.
    animation->appendFrame();
    QVERIFY(events.isEmpty());
    const QPointer<AnimationFrame> added = animation->addFrame();
    QCOMPARE(events, QStringList({"content"}));
    QCOMPARE(animation->frameCount(), 5);
    QCOMPARE(animation->frame(4).data(), added.data());
    // The added frame sits at the end and has default cells at the animation's 2x1 size.
    QCOMPARE(added->cells(), Rows({{Cell{}, Cell{}}}));

    // Later frames still report their new position after a removal.
    events.clear();
    const QPointer<AnimationFrame> removed = animation->frame(1);
    // Removal deletes the frame, so the guarded pointer turns null; old frame 2, with indices 200
    // and 201, moves to position 1. The test expects frameChanged(0) followed by contentChanged.
    animation->removeFrame(1);
    QVERIFY(removed.isNull());
    QCOMPARE(animation->frameCount(), 4);
    QCOMPARE(indices(animation->frame(1)), QList<int>({200, 201}));
    QCOMPARE(events, QStringList({"frame 0", "content"}));
    events.clear();
    // The edited frame was at position 2 before the removal, yet the signal reads "frame 1".
    animation->frame(1)->setCellIndex(0, 0, 1);
    QCOMPARE(events, QStringList({"frame 1"}));

    events.clear();
    // Both indices lie outside 0 to 3, so nothing is removed and no signal is sent.
    animation->removeFrame(-1);
    animation->removeFrame(animation->frameCount());
    QCOMPARE(animation->frameCount(), 4);
    QVERIFY(events.isEmpty());

    const QPointer<AnimationFrame> first = animation->frame(0);
    // clearFrames deletes every frame and sends neither frameChanged nor contentChanged.
    animation->clearFrames();
    QCOMPARE(animation->frameCount(), 0);
    QVERIFY(first.isNull());
    QVERIFY(events.isEmpty());
}

void TestAnimation::removeOnlyFrame()
{
    auto animation = makeAnimation(QSize(3, 2), 1);
    const QUuid oldId = animation->frame(0)->id();
    QStringList events;
    connect(animation.get(), &Animation::frameChanged, this,
            [&](int index) { events << QString("frame %1").arg(index); });
    connect(animation.get(), &Animation::contentChanged, this, [&] { events << "content"; });

    // Removing the only frame leaves a fresh blank frame in its place, with a new id and the same
    // 3x2 size, and emits frameChanged(0) and then contentChanged.
    animation->removeFrame(0);
    QCOMPARE(animation->frameCount(), 1);
    QVERIFY(animation->frame(0)->id() != oldId);
    // QList<int>(6, 0) is six zeros from the count-and-value constructor, not the list {6, 0}.
    QCOMPARE(indices(animation->frame(0)), QList<int>(6, 0));
    QCOMPARE(animation->frame(0)->size(), QSize(3, 2));
    QCOMPARE(events, QStringList({"frame 0", "content"}));

    // The fresh frame is wired like any other.
    events.clear();
    animation->frame(0)->setCellOffset(1, 1, 2);
    QCOMPARE(events, QStringList({"frame 0"}));
}

void TestAnimation::renumbering()
{
    auto animation = std::make_unique<Animation>(1, "Numbers");
    animation->setSize(QSize(3, 1));
    AnimationFrame *first = animation->appendFrame();
    AnimationFrame *second = animation->appendFrame();
    first->setCells({{makeCell(1, 2, true), makeCell(3), makeCell(5)}});
    second->setCells({{makeCell(2), makeCell(5), makeCell(7, 0, false, true)}});
    QSignalSpy frameSpy(animation.get(), &Animation::frameChanged);
    QSignalSpy contentSpy(animation.get(), &Animation::contentChanged);

    // removeIndex(3) sets cells of index 3 to 0, lowers larger indices by one and leaves offsets
    // and flags alone: first {1, 3, 5} becomes {1, 0, 4}, second {2, 5, 7} becomes {2, 4, 6}.
    animation->removeIndex(3);
    QCOMPARE(first->cells(), Rows({{makeCell(1, 2, true), makeCell(0), makeCell(4)}}));
    QCOMPARE(indices(second), QList<int>({2, 4, 6}));

    // swapIndices(2, 4) exchanges the two values in every frame: first {1, 0, 4} becomes {1, 0,
    // 2}, second {2, 4, 6} becomes {4, 2, 6}, and the mirror flag stays on its cell.
    animation->swapIndices(2, 4);
    QCOMPARE(indices(first), QList<int>({1, 0, 2}));
    QCOMPARE(second->cells(), Rows({{makeCell(4), makeCell(2), makeCell(6, 0, false, true)}}));

    animation->swapIndices(6, 6);
    QCOMPARE(indices(second), QList<int>({4, 2, 6}));
    // Neither renumbering call emits frameChanged or contentChanged.
    QCOMPARE(frameSpy.count(), 0);
    QCOMPARE(contentSpy.count(), 0);
}

void TestAnimation::copyFrom_data()
{
    QTest::addColumn<bool>("keepFrameIds");
    QTest::newRow("new frame ids") << false;
    QTest::newRow("kept frame ids") << true;
}

void TestAnimation::copyFrom()
{
    QFETCH(bool, keepFrameIds);
    // Source: kind 1, 2x2, three frames, delay 5; the target has one 1x1 frame.
    auto source = makeAnimation(QSize(2, 2), 3, 1);
    source->setDelay(5);
    auto target = makeAnimation(QSize(1, 1), 1, 1);
    target->setName("Target");
    const QPointer<AnimationFrame> oldFrame = target->frame(0);
    QSignalSpy sizeSpy(target.get(), &Animation::sizeChanged);
    QSignalSpy frameSpy(target.get(), &Animation::frameChanged);
    QSignalSpy contentSpy(target.get(), &Animation::contentChanged);

    // copyFrom takes the source's size and frames but keeps the target's name and delay (0, not
    // 5); the old frame is deleted and no size, frame or content signal is sent.
    target->copyFrom(source.get(), keepFrameIds);
    QVERIFY(oldFrame.isNull());
    QCOMPARE(target->size(), QSize(2, 2));
    QCOMPARE(target->name(), QString("Target"));
    QCOMPARE(target->delay(), 0);
    QCOMPARE(target->frameCount(), 3);
    for (int f = 0; f < 3; ++f) {
        QCOMPARE(target->frame(f)->cells(), source->frame(f)->cells());
        // Frame ids match exactly when keepFrameIds is set.
        QCOMPARE(target->frame(f)->id() == source->frame(f)->id(), keepFrameIds);
        QCOMPARE(target->frame(f)->parent(), target.get());
    }
    QCOMPARE(sizeSpy.count() + frameSpy.count() + contentSpy.count(), 0);

    // The copies are independent and report to their own animation.
    target->frame(2)->setCellIndex(1, 1, 42);
    // The source cell keeps its value 200 + 1 x 2 + 1 = 203, so the frames were copied rather than
    // shared.
    QCOMPARE(source->frame(2)->cell(1, 1).index, 203);
    QCOMPARE(frameSpy.count(), 1);
    QCOMPARE(frameSpy.at(0).at(0).toInt(), 2);

    // Copying onto itself must not lose the frames.
    const Animation::State before = target->state();
    target->copyFrom(target.get(), keepFrameIds);
    target->copyFrom(nullptr, keepFrameIds);
    // Both copying from itself and copying from null must leave the state as it was.
    QCOMPARE(target->state(), before);
}

void TestAnimation::stateRoundTrip()
{
    auto animation = makeAnimation(QSize(2, 1), 2);
    animation->setDelay(3);
    animation->frame(1)->setCellRotate(0, 1, true);
    // A state records size, delay and, for each frame, its id and cells.
    const Animation::State saved = animation->state();
    QCOMPARE(saved.size, QSize(2, 1));
    QCOMPARE(saved.delay, 3);
    QCOMPARE(saved.frames.size(), 2);
    QCOMPARE(saved.frames.at(1).id, animation->frame(1)->id());
    QCOMPARE(saved.frames.at(1).cells, Rows({{makeCell(100), makeCell(101, 0, false, false, true)}}));

    const QPointer<AnimationFrame> oldFrame = animation->frame(0);
    // Size, delay, frame count and one cell all change, so the restore below has to undo each of
    // them.
    animation->setSize(QSize(3, 3));
    animation->setDelay(9);
    animation->addFrame();
    animation->frame(0)->setCellMirror(2, 2, true);
    QVERIFY(animation->state() != saved);

    // Restoring builds new frame objects that carry the saved ids, so pointers to the old frames
    // become null.
    animation->restore(saved);
    QCOMPARE(animation->state(), saved);
    QCOMPARE(animation->size(), QSize(2, 1));
    QCOMPARE(animation->delay(), 3);
    QVERIFY(oldFrame.isNull());
    QCOMPARE(animation->frame(0)->id(), saved.frames.at(0).id);

    // Restored frames are wired to the animation.
    QSignalSpy frameSpy(animation.get(), &Animation::frameChanged);
    animation->frame(1)->setCellIndex(0, 0, 8);
    QCOMPARE(frameSpy.count(), 1);
    QCOMPARE(frameSpy.at(0).at(0).toInt(), 1);
}

void TestAnimation::restoreSignals()
{
    auto animation = makeAnimation(QSize(2, 2), 2);
    animation->setDelay(2);
    Animation::State saved = animation->state();
    saved.delay = 7;
    QStringList events;
    connect(animation.get(), &Animation::sizeChanged, this,
            [&](QSize size) { events << QString("size %1x%2").arg(size.width()).arg(size.height()); });
    connect(animation.get(), &Animation::frameChanged, this,
            [&](int index) { events << QString("frame %1").arg(index); });
    connect(animation.get(), &Animation::contentChanged, this, [&] { events << "content"; });
    connect(animation.get(), &Animation::delayChanged, this, [&] { events << "delay"; });

    animation->restore(saved);
    // Restore emits sizeChanged even though the size is unchanged, then frameChanged(0) and
    // contentChanged, but never delayChanged, although the delay goes from 2 to 7.
    QCOMPARE(events, QStringList({"size 2x2", "frame 0", "content"}));
    QCOMPARE(animation->delay(), 7);
}

void TestAnimation::stateComparison_data()
{
    using Change = std::function<void(Animation::State &)>;
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("equal");
    // Each row alters one part of a state; any change other than none must make the states
    // unequal.
    QTest::newRow("unchanged") << Change([](Animation::State &) {}) << true;
    QTest::newRow("size") << Change([](Animation::State &s) { s.size = QSize(3, 2); }) << false;
    QTest::newRow("delay") << Change([](Animation::State &s) { s.delay = 1; }) << false;
    QTest::newRow("frame count") << Change([](Animation::State &s) { s.frames.removeLast(); }) << false;
    QTest::newRow("frame id") << Change([](Animation::State &s) { s.frames[1].id = QUuid::createUuid(); }) << false;
    QTest::newRow("row count") << Change([](Animation::State &s) { s.frames[0].cells.removeLast(); }) << false;
    QTest::newRow("row length") << Change([](Animation::State &s) { s.frames[0].cells[1].removeLast(); }) << false;
    QTest::newRow("index") << Change([](Animation::State &s) { s.frames[1].cells[1][0].index = 1; }) << false;
    QTest::newRow("offset") << Change([](Animation::State &s) { s.frames[1].cells[1][0].offset = 1; }) << false;
    QTest::newRow("flip") << Change([](Animation::State &s) { s.frames[1].cells[1][0].flip = true; }) << false;
    QTest::newRow("mirror") << Change([](Animation::State &s) { s.frames[1].cells[1][0].mirror = true; }) << false;
    QTest::newRow("rotate") << Change([](Animation::State &s) { s.frames[1].cells[1][0].rotate = true; }) << false;
}

void TestAnimation::stateComparison()
{
    using Change = std::function<void(Animation::State &)>;
    QFETCH(Change, change);
    QFETCH(bool, equal);
    // Two frames of 2x2 make every index that the rows touch, such as frames[1].cells[1][0],
    // exist.
    auto animation = makeAnimation(QSize(2, 2), 2);
    const Animation::State original = animation->state();
    Animation::State changed = original;
    change(changed);
    QCOMPARE(changed == original, equal);
    QCOMPARE(changed != original, !equal);
}

void TestAnimation::shortGridIsSafe()
{
    // A damaged file can give a frame fewer cells than the animation's size.
    auto animation = makeAnimation(QSize(3, 2), 2);
    AnimationFrame *frame = animation->frame(0);
    // A ragged grid: row 0 holds one cell and row 1 none, so the frame reports itself 1 wide and 2
    // tall.
    const Rows ragged{{makeCell(5, 1)}, {}};
    frame->setCells(ragged);
    QCOMPARE(frame->size(), QSize(1, 2));
    QVERIFY(frame->contains(0, 0));
    QVERIFY(!frame->contains(0, 1));
    QVERIFY(!frame->contains(1, 0));

    QSignalSpy frameSpy(frame, &AnimationFrame::frameChanged);
    // The loop walks the animation's full 3x2 size: reads outside the short grid return default
    // cells and writes there are ignored, so only (0, 0) changes and exactly one signal arrives.
    for (int r = 0; r < animation->size().height(); ++r) {
        for (int c = 0; c < animation->size().width(); ++c) {
            QCOMPARE(frame->cell(r, c), r == 0 && c == 0 ? makeCell(5, 1) : Cell{});
            frame->setCellIndex(r, c, 9);
        }
    }
    QCOMPARE(frameSpy.count(), 1);
    QCOMPARE(frame->cells(), Rows({{makeCell(9, 1)}, {}}));

    // Renumbering also reaches the short grid: removing index 0 turns 9 into 8, and the swap turns
    // 8 into 7, with offset 1 kept.
    animation->removeIndex(0);
    animation->swapIndices(8, 7);
    QCOMPARE(frame->cells(), Rows({{makeCell(7, 1)}, {}}));

    const Animation::State saved = animation->state();
    animation->restore(saved);
    QCOMPARE(animation->state(), saved);
    // The copy replaces the frames with those of an empty 1x1 animation; restoring the saved state
    // then brings back the ragged grid unchanged.
    animation->copyFrom(makeAnimation(QSize(1, 1), 0).get(), true);
    animation->restore(saved);
    QCOMPARE(animation->frame(0)->cells(), Rows({{makeCell(7, 1)}, {}}));

    frame = animation->frame(0);
    // An empty grid reports 0x0, and reads at any position, negative ones included, return a
    // default cell.
    frame->setCells({});
    QCOMPARE(frame->size(), QSize(0, 0));
    QCOMPARE(frame->cell(0, 0), Cell{});
    QCOMPARE(frame->cell(-1, -1), Cell{});

    // A new size reshapes a damaged grid to the full size again.
    animation->setSize(QSize(2, 2));
    QCOMPARE(animation->frame(0)->cells(), Rows({{Cell{}, Cell{}}, {Cell{}, Cell{}}}));
}

void TestAnimation::thumbnail_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("cells");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    // The thumbnail fits the grid's pixel size into the request while keeping its shape: 2x1 tiles
    // of 8 pixels are 16x8 and scale up to 48x24, while 4x2 sprites of 16 pixels are 64x32 and
    // shrink to 32x16.
    QTest::newRow("tiles, wide") << 0 << QSize(2, 1) << QSize(48, 48) << QSize(48, 24);
    QTest::newRow("tiles, tall") << 0 << QSize(1, 3) << QSize(48, 48) << QSize(16, 48);
    QTest::newRow("sprites, square") << 1 << QSize(2, 2) << QSize(48, 48) << QSize(48, 48);
    QTest::newRow("sprites, shrunk") << 1 << QSize(4, 2) << QSize(32, 32) << QSize(32, 16);
}

void TestAnimation::thumbnail()
{
    QFETCH(int, kind);
    QFETCH(QSize, cells);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);

    // ColourAnimation makes each drawn cell's colour reveal its index.
    ColourAnimation animation(kind);
    animation.setSize(cells);
    AnimationFrame *first = animation.appendFrame();
    AnimationFrame *second = animation.appendFrame();
    for (int r = 0; r < cells.height(); ++r) {
        for (int c = 0; c < cells.width(); ++c) {
            // Frame 0 gets indices from 1 upward, while frame 1 gets 20 in every cell, so drawing
            // the wrong frame would show colourOf(20).
            first->setCellIndex(r, c, 1 + r * cells.width() + c);
            second->setCellIndex(r, c, 20);
        }
    }

    const QImage image = animation.thumbnail(requested);
    QCOMPARE(image.size(), expected);
    // Frame 0 is drawn: the centre of every cell shows that cell's colour.
    const qreal scale = qreal(expected.width()) / cells.width();
    for (int r = 0; r < cells.height(); ++r)
        for (int c = 0; c < cells.width(); ++c)
            QCOMPARE(image.pixel(int((c + 0.5) * scale), int((r + 0.5) * scale)),
                     ColourAnimation::colourOf(1 + r * cells.width() + c));

    // An empty request, or one with zero width, gives a null image.
    QVERIFY(animation.thumbnail(QSize()).isNull());
    QVERIFY(animation.thumbnail(QSize(0, 48)).isNull());
}

void TestAnimation::thumbnailOfShortGrid()
{
    ColourAnimation animation(0);
    animation.setSize(QSize(2, 2));
    animation.appendFrame()->setCells({{makeCell(3)}});
    // A 2x2 grid of 8-pixel tiles is 16x16 pixels, so a request of 16x16 is drawn at scale 1:
    // pixel (2, 2) falls in cell (0, 0), and pixels (12, 2) and (12, 12) fall in the cells the
    // grid lacks.
    const QImage image = animation.thumbnail(QSize(16, 16));
    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(image.pixel(2, 2), ColourAnimation::colourOf(3));
    // Positions missing from the grid show as empty cells.
    QCOMPARE(image.pixel(12, 2), ColourAnimation::colourOf(0));
    QCOMPARE(image.pixel(12, 12), ColourAnimation::colourOf(0));
}

void TestAnimation::thumbnailWithoutPicture()
{
    ColourAnimation noFrames(1);
    // With no frames there is nothing to draw, so the thumbnail is null.
    QVERIFY(noFrames.thumbnail(QSize(48, 48)).isNull());

    // The base draws no cells: a transparent picture of the right shape.
    auto animation = makeAnimation(QSize(2, 1), 1);
    const QImage image = animation->thumbnail(QSize(48, 48));
    // A 2x1 tile grid fitted into 48x48 gives 48x24, the same shape as in the thumbnail rows.
    QCOMPARE(image.size(), QSize(48, 24));
    QCOMPARE(qAlpha(image.pixel(10, 10)), 0);
}

LUMIVEX_TEST_MAIN(TestAnimation)

} // namespace tst_animation

#include "tst_animation.moc"
