/*
 * Unit tests for FrameEditorWidget, the grid that edits one frame of a tile or sprite animation.
 * The tests cover its size and zoom, clamped frame navigation, adding and deleting frames, cell
 * selection by click and by call, cell flag setters and the context menu, drops from the tile
 * picker and the sprite list, marking the drop target, painting through an image provider,
 * tooltips, and letting go of a deleted animation. Each test builds a fresh animation and widget
 * through makeFixture, and the widget reads its highest droppable index through a callable that
 * returns IndexCount. The helpers address cells by (x, y) points, while the frame's own calls take
 * row first, then column.
 */
#include "editors/map/frameeditorwidget.h"

#include "editors/pixel/spritelist.h"
#include "editors/pixel/tilepickergrid.h"
#include "model/animation.h"
#include "tests/testmain.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace tst_frameeditor {

using AnimationEditor::FrameEditorWidget;
using Cell = AnimationFrame::Cell;

namespace {

// Kinds given to Animation's constructor; the size hints show sprite cells at twice the tile size,
// 128 against 64 pixels for a 3 x 2 grid.
constexpr int TileKind = 0;
constexpr int SpriteKind = 1;
// Droppable indices run from 0 to IndexCount - 1 = 7; a record naming 8 is refused.
constexpr int IndexCount = 8;

// The size is set before the frames are appended, and every frame is expected at the animation's
// size.
std::unique_ptr<Animation> makeAnimation(int kind, QSize size = {3, 2}, int frames = 1)
{
    auto animation = std::make_unique<Animation>(kind, QStringLiteral("Walk"));
    animation->setSize(size);
    for (int i = 0; i < frames; ++i)
        animation->appendFrame();
    return animation;
}

// A widget showing the animation, with IndexCount tiles or sprites to drop.
struct FrameEditorFixture
{
    std::unique_ptr<Animation> animation;
    std::unique_ptr<FrameEditorWidget> widget;
};

FrameEditorFixture makeFixture(int kind, QSize size = {3, 2}, int frames = 1)
{
    // Members are destroyed in reverse order, so the widget goes before the animation it shows.
    FrameEditorFixture fixture{makeAnimation(kind, size, frames), std::make_unique<FrameEditorWidget>()};
    // Given as a callable, so the widget reads the count whenever it checks a drop.
    fixture.widget->setIndexCount([] { return IndexCount; });
    fixture.widget->setAnimation(fixture.animation.get());
    return fixture;
}

QPoint centreOf(const FrameEditorWidget &widget, QPoint cell)
{
    const int size = widget.cellSize();
    // Assumes the grid starts at the widget's origin: with a cell size of 64, cell (1, 0) has its
    // centre at (96, 32).
    return QPoint(cell.x() * size + size / 2, cell.y() * size + size / 2);
}

// QDataStream writes each qint32 as four big-endian bytes, so {1, 0} gives 8 bytes; this builds
// malformed records of chosen lengths and values.
QByteArray qint32s(std::initializer_list<qint32> values)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (qint32 value : values)
        stream << value;
    return bytes;
}

struct DropResult
{
    bool entered = false;
    bool dropped = false;
};

// Sends the drag enter and the drop a drag from the tile picker or sprite list
// would bring, with the given record.
DropResult dropOn(FrameEditorWidget &widget, QPoint position, const QString &format, const QByteArray &record)
{
    QMimeData data;
    data.setData(format, record);
    QDragEnterEvent enter(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    QDropEvent drop(QPointF(position), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

Cell cellOf(Animation &animation, int frame, QPoint cell)
{
    // Swaps the point into row, column order: cellOf(a, 1, QPoint(2, 1)) reads frame 1, row 1,
    // column 2.
    return animation.frame(frame)->cell(cell.y(), cell.x());
}

// Snapshots every frame's rows, so a test can assert that nothing anywhere in the animation
// changed.
QList<AnimationFrame::Rows> allCells(const Animation &animation)
{
    QList<AnimationFrame::Rows> result;
    for (const QPointer<AnimationFrame> &frame : animation.frames())
        result << frame->cells();
    return result;
}

} // namespace

class TestFrameEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizeHint_data();
    void sizeHint();
    void zoomStopsAtItsLimits();
    void navigationClamps();
    void addAndDeleteFrames();
    void clicksSelectAndRightClickOpensMenu();
    void selectionFollowsFramesAndAnimations();
    void cellSettersWriteTheSelectedCell();
    void menuActionsApplyToTheCell();
    void ownerActionsReplaceTheMenu();
    void dropFillsCell_data();
    void dropFillsCell();
    void garbageDropsAreIgnored_data();
    void garbageDropsAreIgnored();
    void dragMarksTheCellUnderIt();
    void paintsCellsThroughTheProvider();
    void toolTipDescribesTheCell();
    void deletedAnimationIsLetGo();
};

void TestFrameEditor::sizeHint_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withAnimation");
    QTest::addColumn<QSize>("hint");
    // Expected widths are columns times cell size: 3 x 128 = 384 for sprites and 3 x 64 = 192 for
    // tiles; without an animation the widget falls back to 64 x 64 and is disabled.
    QTest::newRow("sprite animation 3x2") << SpriteKind << true << QSize(384, 256);
    QTest::newRow("tile animation 3x2") << TileKind << true << QSize(192, 128);
    QTest::newRow("no animation") << TileKind << false << QSize(64, 64);
}

void TestFrameEditor::sizeHint()
{
    QFETCH(int, kind);
    QFETCH(bool, withAnimation);
    QFETCH(QSize, hint);
    FrameEditorFixture fixture = makeFixture(kind);
    if (!withAnimation)
        fixture.widget->setAnimation(nullptr);
    QCOMPARE(fixture.widget->sizeHint(), hint);
    // setAnimation is expected to resize the widget to its hint as well as report it.
    QCOMPARE(fixture.widget->size(), hint);
    QCOMPARE(fixture.widget->isEnabled(), withAnimation);

    // The grid follows the animation's size.
    if (withAnimation) {
        fixture.animation->setSize(QSize(1, 1));
        // A 1 x 1 animation leaves one cell, whose side is half the two-row hint's height: 128 / 2
        // = 64 for tiles.
        QCOMPARE(fixture.widget->size(), QSize(hint.height() / 2, hint.height() / 2));
    }
}

void TestFrameEditor::zoomStopsAtItsLimits()
{
    FrameEditorFixture fixture = makeFixture(TileKind, QSize(1, 1));
    FrameEditorWidget &widget = *fixture.widget;
    QList<int> sizes;
    for (int i = 0; i < 4; ++i) {
        widget.zoomIn();
        sizes << widget.width();
    }
    // A one-cell tile grid starts at 64 pixels, eight per zoom step, so zoom 8; doubling reaches
    // the maximum of 64 (512 pixels) on the third zoomIn, and the fourth changes nothing.
    QCOMPARE(sizes, QList<int>({128, 256, 512, 512}));
    QCOMPARE(widget.zoom(), 64);
    for (int i = 0; i < 7; ++i)
        widget.zoomOut();
    QCOMPARE(widget.zoom(), 1);
    // Seven halvings from 64 stop at 1 after six, giving 8 x 8 pixels; the seventh is held at the
    // limit.
    QCOMPARE(widget.size(), QSize(8, 8));
}

void TestFrameEditor::navigationClamps()
{
    FrameEditorFixture fixture = makeFixture(TileKind, QSize(1, 1), 4);
    FrameEditorWidget &widget = *fixture.widget;
    QSignalSpy changed(&widget, &FrameEditorWidget::currentFrameChanged);

    // Indices clamp to 0 below and to frameCount - 1 = 3 above.
    widget.setCurrentFrame(-5);
    QCOMPARE(widget.currentFrameIndex(), 0);
    widget.setCurrentFrame(4 + 3);
    QCOMPARE(widget.currentFrameIndex(), 3);
    QCOMPARE(widget.currentFrame(), fixture.animation->frame(3));
    widget.nextFrame();
    QCOMPARE(widget.currentFrameIndex(), 3);
    widget.previousFrame();
    widget.firstFrame();
    widget.previousFrame();
    QCOMPARE(widget.currentFrameIndex(), 0);
    widget.lastFrame();
    QCOMPARE(widget.currentFrameIndex(), 3);

    // Every call tells, changed or not.
    QCOMPARE(changed.count(), 7);
    QCOMPARE(changed.at(2).at(0).toInt(), 3);
}

void TestFrameEditor::addAndDeleteFrames()
{
    FrameEditorFixture fixture = makeFixture(TileKind, QSize(2, 1), 2);
    FrameEditorWidget &widget = *fixture.widget;

    widget.addFrame();
    QCOMPARE(fixture.animation->frameCount(), 3);
    // A new frame is appended and becomes current, taking the animation's 2 x 1 size.
    QCOMPARE(widget.currentFrameIndex(), 2);
    QCOMPARE(widget.currentFrame()->size(), QSize(2, 1));

    widget.setCurrentFrame(1);
    const QUuid third = fixture.animation->frame(2)->id();
    widget.deleteFrame();
    QCOMPARE(fixture.animation->frameCount(), 2);
    // Deleting frame 1 moves the current index back to 0, and the former third frame slides down
    // to index 1.
    QCOMPARE(widget.currentFrameIndex(), 0);
    QCOMPARE(fixture.animation->frame(1)->id(), third);

    // Deleting frame 0 keeps index 0; the only frame leaves one empty frame.
    fixture.animation->frame(1)->setCellIndex(0, 0, 5);
    widget.deleteFrame();
    QCOMPARE(widget.currentFrameIndex(), 0);
    // The marked former frame 1 now sits at index 0, which shows that frame 0, not another frame,
    // was removed.
    QCOMPARE(widget.currentFrame()->cell(0, 0).index, 5);
    widget.deleteFrame();
    QCOMPARE(fixture.animation->frameCount(), 1);
    QCOMPARE(widget.currentFrameIndex(), 0);
    // Deleting the sole frame leaves one fresh frame: a single row of two default cells.
    QCOMPARE(widget.currentFrame()->cells(), AnimationFrame::Rows(1, AnimationFrame::Row(2)));

    // Frames removed behind the widget's back re-clamp the index.
    widget.addFrame();
    widget.addFrame();
    QCOMPARE(widget.currentFrameIndex(), 2);
    // Removed directly in the model, so the widget has to clamp from index 2 to 1 on its own.
    fixture.animation->removeFrame(2);
    QCOMPARE(widget.currentFrameIndex(), 1);
}

void TestFrameEditor::clicksSelectAndRightClickOpensMenu()
{
    FrameEditorFixture fixture = makeFixture(SpriteKind, QSize(2, 2));
    FrameEditorWidget &widget = *fixture.widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy selected(&widget, &FrameEditorWidget::selectedCellChanged);
    // Row 1, column 0 is the point (0, 1) that the right click below selects.
    fixture.animation->frame(0)->setCellFlip(1, 0, true);
    fixture.animation->frame(0)->setCellRotate(1, 0, true);

    QTest::mouseClick(&widget, Qt::LeftButton, {}, centreOf(widget, QPoint(1, 0)));
    QCOMPARE(widget.selectedCellPosition(), QPoint(1, 0));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toPoint(), QPoint(1, 0));
    QVERIFY(!widget.menu()->isVisible());

    // Outside the grid (the widget is larger than the animation here) nothing happens.
    widget.resize(widget.width() * 2, widget.height());
    QTest::mouseClick(&widget, Qt::RightButton, {}, centreOf(widget, QPoint(3, 0)));
    QCOMPARE(widget.selectedCellPosition(), QPoint(1, 0));
    QCOMPARE(selected.count(), 1);
    QVERIFY(!widget.menu()->isVisible());

    // A right click selects the cell and shows its flags in the menu.
    QTest::mouseClick(&widget, Qt::RightButton, {}, centreOf(widget, QPoint(0, 1)));
    QCOMPARE(widget.selectedCellPosition(), QPoint(0, 1));
    QVERIFY(widget.menu()->isVisible());
    QCOMPARE(widget.menu()->title(), QString("Frame"));
    const QList<QAction *> actions = widget.menu()->actions();
    // The menu holds three checkable actions in this order, and they are read back by position in
    // the tests below.
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->text(), QString("Rotated"));
    QCOMPARE(actions.at(0)->isChecked(), true);
    QCOMPARE(actions.at(1)->text(), QString("Flipped"));
    QCOMPARE(actions.at(1)->isChecked(), true);
    QCOMPARE(actions.at(2)->text(), QString("Mirrored"));
    QCOMPARE(actions.at(2)->isChecked(), false);
    // Hidden so the open popup does not outlast the test.
    widget.menu()->hide();
}

void TestFrameEditor::selectionFollowsFramesAndAnimations()
{
    FrameEditorFixture fixture = makeFixture(TileKind, QSize(2, 2), 3);
    FrameEditorWidget &widget = *fixture.widget;
    fixture.animation->frame(2)->setCellIndex(1, 1, 7);
    // Selected before the spy is made, so only signals caused by later calls are counted.
    widget.selectCell(QPoint(1, 1));
    QSignalSpy selected(&widget, &FrameEditorWidget::selectedCellChanged);

    widget.lastFrame();
    // Changing the frame re-announces the same position, because the selected cell now shows
    // another frame's content.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toPoint(), QPoint(1, 1));
    QCOMPARE(widget.selectedCell().index, 7);

    // Shrinking leaves the selection outside: it reads empty and writes nothing.
    fixture.animation->setSize(QSize(1, 1));
    // After shrinking to 1 x 1, the selection at (1, 1) lies outside: it reads as a default cell,
    // and setOffset leaves frame 2 as a single default cell.
    QCOMPARE(widget.selectedCell(), Cell());
    widget.setOffset(3);
    QCOMPARE(allCells(*fixture.animation).at(2), AnimationFrame::Rows(1, AnimationFrame::Row(1)));

    auto other = makeAnimation(TileKind);
    widget.setAnimation(other.get());
    // A new animation clears the selection to (-1, -1) and returns to frame 0, so a later frame
    // change announces nothing.
    QCOMPARE(widget.selectedCellPosition(), QPoint(-1, -1));
    QCOMPARE(widget.currentFrameIndex(), 0);
    selected.clear();
    widget.nextFrame();
    QCOMPARE(selected.count(), 0);
}

void TestFrameEditor::cellSettersWriteTheSelectedCell()
{
    FrameEditorFixture fixture = makeFixture(TileKind, QSize(2, 1), 2);
    FrameEditorWidget &widget = *fixture.widget;

    // Nothing is selected yet.
    widget.setRotated(true);
    widget.setOffset(4);
    // With nothing selected the setters are ignored and both frames keep their default cells.
    QCOMPARE(allCells(*fixture.animation), QList<AnimationFrame::Rows>(2, AnimationFrame::Rows(1, AnimationFrame::Row(2))));

    widget.setCurrentFrame(1);
    widget.selectCell(QPoint(1, 0));
    QSignalSpy selected(&widget, &FrameEditorWidget::selectedCellChanged);
    widget.setRotated(true);
    widget.setFlipped(true);
    widget.setMirrored(true);
    widget.setOffset(4);
    widget.setFlipped(false);
    // The third field is the flip flag, cleared by the final setFlipped(false); only the selected
    // cell of the current frame changed.
    QCOMPARE(cellOf(*fixture.animation, 1, QPoint(1, 0)), (Cell{0, 4, false, true, true}));
    QCOMPARE(cellOf(*fixture.animation, 0, QPoint(1, 0)), Cell());
    QCOMPARE(cellOf(*fixture.animation, 1, QPoint(0, 0)), Cell());
    // Setters write silently, without announcing the selection.
    QCOMPARE(selected.count(), 0);
}

void TestFrameEditor::menuActionsApplyToTheCell()
{
    FrameEditorFixture fixture = makeFixture(SpriteKind, QSize(2, 1));
    FrameEditorWidget &widget = *fixture.widget;
    widget.selectCell(QPoint(1, 0));
    QSignalSpy selected(&widget, &FrameEditorWidget::selectedCellChanged);
    const QList<QAction *> actions = widget.menu()->actions();
    // Checking Mirrored and triggering Rotated both reach the selected cell, and unlike the
    // setters this path announces the selection once.
    actions.at(2)->setChecked(true);
    actions.at(0)->trigger();
    QCOMPARE(cellOf(*fixture.animation, 0, QPoint(1, 0)), (Cell{0, 0, false, true, true}));
    QCOMPARE(selected.count(), 1);
}

void TestFrameEditor::ownerActionsReplaceTheMenu()
{
    FrameEditorFixture fixture = makeFixture(SpriteKind, QSize(2, 1));
    FrameEditorWidget &widget = *fixture.widget;
    QPointer<QAction> own = widget.menu()->actions().at(0);
    QAction rotate(QStringLiteral("Rotate"));
    QAction mirror(QStringLiteral("Mirror"));
    rotate.setCheckable(true);
    // Flip is given as null, so the menu ends up with only the two actions passed in.
    widget.setCellActions(&rotate, nullptr, &mirror);
    QCOMPARE(widget.menu()->actions(), QList<QAction *>({&rotate, &mirror}));
    // The widget's own actions are disposed of through deleteLater, so posted deferred deletes
    // must run before the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(own.isNull());

    // The owner handles its actions: triggering one writes nothing by itself.
    widget.selectCell(QPoint(0, 0));
    rotate.trigger();
    QCOMPARE(cellOf(*fixture.animation, 0, QPoint(0, 0)), Cell());

    // A right click shows the cell's flags on the owner's actions.
    fixture.animation->frame(0)->setCellRotate(0, 0, true);
    // Unchecked first, so the right click below must be what checks it from the cell's rotate
    // flag.
    rotate.setChecked(false);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTest::mouseClick(&widget, Qt::RightButton, {}, centreOf(widget, QPoint(0, 0)));
    QVERIFY(rotate.isChecked());
    widget.menu()->hide();
}

void TestFrameEditor::dropFillsCell_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<Cell>("cell");
    QTest::newRow("tile sets index and offset")
        << TileKind << "lumivex/tile-drag-anim" << TilePickerGrid::dragRecord(5, 3) << Cell{5, 3, true, true, true};
    QTest::newRow("highest tile and offset")
        << TileKind << "lumivex/tile-drag-anim" << TilePickerGrid::dragRecord(IndexCount - 1, 15)
        << Cell{IndexCount - 1, 15, true, true, true};
    QTest::newRow("sprite sets the index only")
        << SpriteKind << "lumivex/sprite-drag-anim" << SpriteEditor::SpriteList::dragRecord(6) << Cell{6, 9, true, true, true};
    QTest::newRow("sprite 0") << SpriteKind << "lumivex/sprite-drag-anim" << SpriteEditor::SpriteList::dragRecord(0)
                              << Cell{0, 9, true, true, true};
}

void TestFrameEditor::dropFillsCell()
{
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QByteArray, record);
    QFETCH(Cell, cell);
    FrameEditorFixture fixture = makeFixture(kind, QSize(3, 2), 2);
    FrameEditorWidget &widget = *fixture.widget;
    // The accepted format follows the animation's kind.
    QCOMPARE(widget.dragMimeType(), format);
    widget.setCurrentFrame(1);
    // A cell that already has flags and an offset: a drop keeps the flags.
    AnimationFrame *frame = fixture.animation->frame(1);
    // Row 1, column 2 of frame 1 is the point (2, 1) where the drop lands.
    frame->setCellIndex(1, 2, 2);
    frame->setCellOffset(1, 2, 9);
    frame->setCellFlip(1, 2, true);
    frame->setCellMirror(1, 2, true);
    frame->setCellRotate(1, 2, true);
    QSignalSpy selected(&widget, &FrameEditorWidget::selectedCellChanged);

    const DropResult result = dropOn(widget, centreOf(widget, QPoint(2, 1)), format, record);
    QVERIFY(result.entered);
    QVERIFY(result.dropped);
    QCOMPARE(cellOf(*fixture.animation, 1, QPoint(2, 1)), cell);
    QCOMPARE(widget.selectedCellPosition(), QPoint(2, 1));
    QCOMPARE(selected.count(), 1);
    // The drop-target mark is cleared once the drop is done.
    QCOMPARE(widget.dropTarget(), QPoint(-1, -1));
    // Only that cell of the current frame changes.
    QCOMPARE(allCells(*fixture.animation).at(0), AnimationFrame::Rows(2, AnimationFrame::Row(3)));
    QCOMPARE(cellOf(*fixture.animation, 1, QPoint(1, 1)), Cell());
}

void TestFrameEditor::garbageDropsAreIgnored_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("entered");
    QTest::addColumn<QPoint>("cell");
    const QString tile = QStringLiteral("lumivex/tile-drag-anim");
    const QString sprite = QStringLiteral("lumivex/sprite-drag-anim");
    const QPoint inside(1, 1);
    // Wrong formats are refused at the enter; records in the right format are entered but must be
    // refused at the drop. A valid tile record is two qint32 values with the index in 0 to 7 and
    // the offset in 0 to 15, and a valid sprite record is one qint32 index in 0 to 7.
    QTest::newRow("sprite onto tiles") << TileKind << sprite << SpriteEditor::SpriteList::dragRecord(1) << false << inside;
    QTest::newRow("tile onto sprites") << SpriteKind << tile << TilePickerGrid::dragRecord(1, 0) << false << inside;
    QTest::newRow("text") << TileKind << "text/plain" << QByteArray("1") << false << inside;
    QTest::newRow("empty tile record") << TileKind << tile << QByteArray() << true << inside;
    QTest::newRow("short tile record") << TileKind << tile << qint32s({1}) << true << inside;
    QTest::newRow("long tile record") << TileKind << tile << qint32s({1, 0, 0}) << true << inside;
    QTest::newRow("negative tile") << TileKind << tile << qint32s({-1, 0}) << true << inside;
    QTest::newRow("tile past the set") << TileKind << tile << qint32s({IndexCount, 0}) << true << inside;
    QTest::newRow("huge tile") << TileKind << tile << qint32s({0x7fffffff, 0}) << true << inside;
    QTest::newRow("negative offset") << TileKind << tile << qint32s({1, -1}) << true << inside;
    QTest::newRow("offset 16") << TileKind << tile << qint32s({1, 16}) << true << inside;
    QTest::newRow("short sprite record") << SpriteKind << sprite << QByteArray(3, '\0') << true << inside;
    QTest::newRow("long sprite record") << SpriteKind << sprite << qint32s({1, 0}) << true << inside;
    QTest::newRow("negative sprite") << SpriteKind << sprite << qint32s({-7}) << true << inside;
    QTest::newRow("sprite past the bank") << SpriteKind << sprite << qint32s({IndexCount}) << true << inside;
    // Column 3 of a 3-wide grid and row 2 of a 2-high grid; the test doubles the widget so these
    // points still fall inside it.
    QTest::newRow("tile outside the grid") << TileKind << tile << TilePickerGrid::dragRecord(1, 1) << true
                                           << QPoint(3, 0);
    QTest::newRow("sprite below the grid") << SpriteKind << sprite << SpriteEditor::SpriteList::dragRecord(1) << true
                                           << QPoint(0, 2);
}

void TestFrameEditor::garbageDropsAreIgnored()
{
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QByteArray, record);
    QFETCH(bool, entered);
    QFETCH(QPoint, cell);
    FrameEditorFixture fixture = makeFixture(kind, QSize(3, 2));
    FrameEditorWidget &widget = *fixture.widget;
    widget.resize(widget.width() * 2, widget.height() * 2);
    QSignalSpy selected(&widget, &FrameEditorWidget::selectedCellChanged);

    const DropResult result = dropOn(widget, centreOf(widget, cell), format, record);
    QCOMPARE(result.entered, entered);
    // Only drops inside the grid must be refused outright; for the outside points the test asserts
    // just that nothing changed.
    if (cell == QPoint(1, 1))
        QVERIFY(!result.dropped);
    QCOMPARE(allCells(*fixture.animation), QList<AnimationFrame::Rows>{AnimationFrame::Rows(2, AnimationFrame::Row(3))});
    QCOMPARE(selected.count(), 0);
    QCOMPARE(widget.selectedCellPosition(), QPoint(-1, -1));
}

void TestFrameEditor::dragMarksTheCellUnderIt()
{
    FrameEditorFixture fixture = makeFixture(TileKind, QSize(2, 1));
    FrameEditorWidget &widget = *fixture.widget;
    widget.resize(widget.width() * 2, widget.height());
    QMimeData data;
    data.setData(widget.dragMimeType(), TilePickerGrid::dragRecord(1, 0));

    // A real drag enters before it moves.
    QDragEnterEvent enter(centreOf(widget, QPoint(0, 0)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent over(centreOf(widget, QPoint(1, 0)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &over);
    QCOMPARE(widget.dropTarget(), QPoint(1, 0));
    QDragMoveEvent outside(centreOf(widget, QPoint(2, 0)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &outside);
    QCOMPARE(widget.dropTarget(), QPoint(-1, -1));
    QApplication::sendEvent(&widget, &over);
    QDragLeaveEvent leave;
    // Leaving clears a target that the preceding move had set.
    QApplication::sendEvent(&widget, &leave);
    QCOMPARE(widget.dropTarget(), QPoint(-1, -1));

    // Without an animation nothing is dropped.
    widget.setAnimation(nullptr);
    // With no animation, a well-formed record is refused.
    const DropResult result = dropOn(widget, QPoint(4, 4), widget.dragMimeType(), TilePickerGrid::dragRecord(1, 0));
    QVERIFY(!result.dropped);
}

void TestFrameEditor::paintsCellsThroughTheProvider()
{
    FrameEditorFixture fixture = makeFixture(TileKind, QSize(2, 1));
    FrameEditorWidget &widget = *fixture.widget;
    const QList<QColor> colours{Qt::red, Qt::green};
    // Row 0, column 1 is the point (1, 0) read below.
    fixture.animation->frame(0)->setCellIndex(0, 1, 1);

    // Without a provider the cells stay black.
    QImage shot = widget.grab().toImage();
    // With no provider every cell is painted black.
    QCOMPARE(shot.pixelColor(centreOf(widget, QPoint(1, 0))), QColor(Qt::black));

    widget.setImageProvider([&colours](const Cell &cell) {
        if (cell.index >= colours.size())
            return QImage();
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colours.at(cell.index));
        return image;
    });
    shot = widget.grab().toImage();
    // The provider colours indices 0 and 1 only; cell (0, 0) has index 0 and is red, and cell (1,
    // 0) has index 1 and is green.
    QCOMPARE(shot.pixelColor(centreOf(widget, QPoint(0, 0))), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(centreOf(widget, QPoint(1, 0))), QColor(Qt::green));

    // A provider without a picture leaves the cell black; a selection is outlined.
    fixture.animation->frame(0)->setCellIndex(0, 1, 5);
    widget.selectCell(QPoint(0, 0));
    shot = widget.grab().toImage();
    // Index 5 yields a null image from the provider, so that cell is painted black.
    QCOMPARE(shot.pixelColor(centreOf(widget, QPoint(1, 0))), QColor(Qt::black));
    // The outline covers the selected cell's corner pixel, while pixel (2, 2) inside it still
    // shows the red picture.
    QVERIFY(shot.pixelColor(0, 0) != QColor(Qt::red));
    QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::red));

    widget.setAnimation(nullptr);
    shot = widget.grab().toImage();
    // Without an animation the widget paints a dark grey background.
    QCOMPARE(shot.pixelColor(4, 4), QColor(Qt::darkGray));
}

void TestFrameEditor::toolTipDescribesTheCell()
{
    FrameEditorFixture fixture = makeFixture(TileKind, QSize(2, 1));
    FrameEditorWidget &widget = *fixture.widget;
    widget.resize(widget.width() * 2, widget.height());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    AnimationFrame *frame = fixture.animation->frame(0);
    // Row 0, column 1, read by hovering the point (1, 0).
    frame->setCellIndex(0, 1, 12);
    frame->setCellOffset(0, 1, 3);
    frame->setCellMirror(0, 1, true);

    const QPoint inside = centreOf(widget, QPoint(1, 0));
    QHelpEvent help(QEvent::ToolTip, inside, widget.mapToGlobal(inside));
    // The help event over a cell is handled and shows the cell's index, offset and three flags,
    // one per line.
    QVERIFY(QApplication::sendEvent(&widget, &help));
    QCOMPARE(QToolTip::text(), QString("Index:\t12\nOffset:\t3\nFlip\tNo\nMirror:\tYes\nRotate:\tNo"));

    const QPoint outside = centreOf(widget, QPoint(2, 0));
    QHelpEvent away(QEvent::ToolTip, outside, widget.mapToGlobal(outside));
    QApplication::sendEvent(&widget, &away);
    // Outside the grid the event is not accepted; QTRY_VERIFY polls because the tooltip may close
    // after a delay.
    QVERIFY(!away.isAccepted());
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestFrameEditor::deletedAnimationIsLetGo()
{
    FrameEditorFixture fixture = makeFixture(SpriteKind, QSize(2, 1));
    FrameEditorWidget &widget = *fixture.widget;
    widget.selectCell(QPoint(0, 0));
    // Destroying the animation must leave the widget holding nothing; every later call below is a
    // harmless no-op, and painting still works.
    fixture.animation.reset();
    QVERIFY(!widget.animation());
    QVERIFY(!widget.currentFrame());
    widget.setRotated(true);
    widget.addFrame();
    widget.deleteFrame();
    widget.nextFrame();
    QCOMPARE(widget.selectedCell(), Cell());
    const DropResult result = dropOn(widget, QPoint(4, 4), widget.dragMimeType(), TilePickerGrid::dragRecord(1, 0));
    QVERIFY(!result.dropped);
    widget.grab();
}

LUMIVEX_TEST_MAIN(TestFrameEditor)

} // namespace tst_frameeditor

#include "tst_frameeditor.moc"
