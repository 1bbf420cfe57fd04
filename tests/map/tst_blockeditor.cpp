/*
 * Tests for the block editor. View pairs an AnimationListWidget with an AnimationEditorWidget over
 * one MapObjects block set. TileAnimationDialog takes a name and a tile set and emits them with
 * accepted. makeFixture builds a Project with a palette, an eight-tile set and an empty block set,
 * then attaches an EditRecorder that pushes changes onto the per-document undo stacks from
 * DocumentStacks. Tests create blocks with addBlock, show a View, choose a block by clicking its
 * item, and drive the editor through media buttons, the tool palette, toolbar fields, frame-editor
 * clicks and synthetic tile drops. Checks read the TileAnimation model and the undo stack
 * directly, to show both that edits reach the model and that showing or undoing a block writes
 * nothing. Some tests replace UndoClock's time source with a counter they move on between steps,
 * and cleanup restores it.
 */
#include "editors/map/blockanimationeditorwidget.h"
#include "editors/map/blockeditorview.h"
#include "editors/map/tileanimationdialog.h"
#include "menuclicks.h"

#include "history/editrecorder.h"
#include "history/undoclock.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "tests/documentstacks.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QWindow>

#include <functional>
#include <memory>

namespace tst_blockeditor {

using AnimationEditor::AnimationListWidget;
using BlockEditor::AnimationEditorWidget;
using BlockEditor::View;
using Lumivex::Ui::ToolButton;

namespace {

constexpr int TileCell = 64;   // 8 pixels at the frame editor's start zoom of 8

// A project with one tile set of eight tiles (tile i filled with colour i and
// palette offset i % 4) and one block set on it. The edit history follows the
// project from the start, one undo stack per document, as in the program.
struct BlockEditorFixture : DocumentStacks
{
    std::unique_ptr<Project> project = std::make_unique<Project>();
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
    QPointer<MapObjects> blocks;
    // Created last in makeFixture and, since members are destroyed in reverse order, destroyed
    // before the project it follows.
    std::unique_ptr<EditRecorder> recorder;

    // The block set's own undo stack; usable only once blocks has been set.
    QUndoStack *blockStack() { return stack(blocks->id()); }
};

std::unique_ptr<BlockEditorFixture> makeFixture()
{
    auto f = std::make_unique<BlockEditorFixture>();
    f->palette = f->project->createPalette(DefaultPalette, "Colours");
    f->tiles = f->project->createTileSet("Tiles", f->palette->id(), 8);
    // Each tile gets fill index i * 30, so the tiles differ, and palette offset i % 4: tiles 1, 2,
    // 6 and 7 carry offsets 1, 2, 2 and 3, which paintPaletteResetsOffsets relies on.
    for (int i = 0; i < 8; ++i) {
        QImage image(8, 8, QImage::Format_Indexed8);
        image.setColorCount(256);
        image.fill(uint(i * 30));
        f->tiles->setTileImage(i, image);
        f->tiles->setTileOffset(i, i % 4);
    }
    f->blocks = f->project->createBlockList("Blocks", f->tiles->id());
    // Pending events from building the project are handled before the recorder is created.
    QCoreApplication::processEvents();
    f->recorder = std::make_unique<EditRecorder>(f->project.get(),
                                                 [raw = f.get()](const QUuid &id) { return raw->stack(id); });
    return f;
}

// Only index and offset are set, so comparing against this cell also checks that the rotate, flip
// and mirror fields hold their defaults.
AnimationFrame::Cell tileCell(int index, int offset = 0)
{
    AnimationFrame::Cell cell;
    cell.index = index;
    cell.offset = offset;
    return cell;
}

// A block of the given size whose frame f has every cell showing tile base + f.
QPointer<TileAnimation> addBlock(MapObjects &blocks, const QString &name, QSize size, int frames, int base = 1)
{
    QPointer<TileAnimation> block = blocks.addAnimation(name);
    block->setSize(size);
    for (int f = 0; f < frames; ++f) {
        // Every row of frame f holds size.width() copies of tileCell(base + f); with base 1 and
        // three frames, the frames show tiles 1, 2 and 3.
        AnimationFrame::Rows rows(size.height(), AnimationFrame::Row(size.width(), tileCell(base + f)));
        block->addFrame()->setCells(rows);
    }
    QCoreApplication::processEvents();   // the history starts following the new block
    return block;
}

QToolButton *mediaButton(AnimationEditorWidget &editor, AnimationControlWidget::Action action)
{
    // Finds the control button by its default action; nullptr when no button matches.
    QAction *wanted = editor.controls()->action(action);
    for (QToolButton *button : editor.controls()->findChildren<QToolButton *>()) {
        if (button->defaultAction() == wanted)
            return button;
    }
    return nullptr;
}

QToolButton *toolButton(AnimationEditorWidget &editor, ToolButton tool)
{
    QAction *wanted = editor.toolPalette()->action(tool);
    for (QToolButton *button : editor.toolPalette()->findChildren<QToolButton *>()) {
        if (button->defaultAction() == wanted)
            return button;
    }
    return nullptr;
}

void clickMedia(AnimationEditorWidget &editor, AnimationControlWidget::Action action)
{
    QToolButton *button = mediaButton(editor, action);
    // A QVERIFY inside a helper returns only from the helper; the calling test carries on but is
    // still marked as failed.
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickTool(AnimationEditorWidget &editor, ToolButton tool)
{
    QToolButton *button = toolButton(editor, tool);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

QPoint cellCentre(int column, int row)
{
    // Centre of a cell at the start zoom: column 1, row 0 is (96, 32).
    return QPoint(column * TileCell + TileCell / 2, row * TileCell + TileCell / 2);
}

void clickCell(AnimationEditorWidget &editor, int column, int row)
{
    // Clicks in frame-editor coordinates, which selects the cell under the point.
    QTest::mouseClick(editor.frameEditor(), Qt::LeftButton, {}, cellCentre(column, row));
}

// A tile dragged from the tile picker: its index and palette offset.
void dropTile(AnimationEditorWidget &editor, int column, int row, int index, int offset)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // The payload is two qint32 values, tile index then palette offset, under the mime type the
    // frame editor accepts.
    stream << qint32(index) << qint32(offset);
    QMimeData mime;
    mime.setData("lumivex/tile-drag-anim", payload);
    QWidget *target = editor.frameEditor();
    const QPoint at = cellCentre(column, row);
    // Sends enter, move and drop in the order a real drag delivers them; the helper stops early if
    // the frame editor refuses the enter.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}

void replaceText(QWidget *field, const QString &text)
{
    field->setFocus();
    // Ctrl+A selects everything and Backspace clears it, so the typed text replaces the field's
    // contents instead of adding to them.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void typeNumber(QSpinBox *spin, int value)
{
    replaceText(spin, QString::number(value));
    // Return commits the typed number; the check catches a value that the spin box clamped or
    // refused.
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(spin->value(), value);
}

AnimationFrame::Cell cellOf(const TileAnimation &block, int frame, int column, int row)
{
    // The helpers take the column before the row, while cell() takes the row first.
    return block.frame(frame)->cell(row, column);
}

// Stands in for the passing of time: hands the preview timer one timer event
// for every full interval that has gone by, as the event loop would.
struct PreviewClock
{
    QTimer *timer = nullptr;
    int pending = 0;

    void advance(int milliseconds)
    {
        pending += milliseconds;
        // The interval is read on each pass, so a change made while one event is handled applies
        // to the next, and the loop ends as soon as the timer stops; unused time stays in pending.
        // With interval 20, advance(19) sends nothing and a later advance(1) sends one event.
        while (timer->isActive() && pending >= timer->interval()) {
            pending -= timer->interval();
            QTimerEvent event(timer->timerId());
            QCoreApplication::sendEvent(timer, &event);
        }
    }
};

void clickItem(View &view, const QString &text)
{
    QListWidget *list = view.animationList()->list();
    const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
    // Exactly one item must carry the text; otherwise the failure message names it.
    QVERIFY2(items.size() == 1, qPrintable(text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
}

QStringList listTexts(View &view)
{
    QStringList texts;
    QListWidget *list = view.animationList()->list();
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

} // namespace

class TestBlockEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<TileAnimation *>(); }
    // Restores the default clock after the tests that set a fixed source.
    void cleanup() { UndoClock::setSource({}); }

    void newBlockSetStartsEmpty();
    void editBlockFrameByFrame();
    void dropsNameExistingTiles();
    void choosingABlockFillsTheEditor();
    void showingABlockNeverWritesIt();
    void delayBeyondTheRangeStepsFromItself();
    void navigationStaysInRange();
    void deleteFrame_data();
    void deleteFrame();
    void selectionDrivesCellTools();
    void cellMenuShowsThePaletteToggles();
    void paintPaletteResetsOffsets();
    void previewInterval_data();
    void previewInterval();
    void previewFollowsDelayAndStops();
    void blockDeletedElsewhere();
    void deleteAsks_data();
    void deleteAsks();
    void deleteWithTheMessageBox();
    void menuWithoutCurrentActsOnNothing_data();
    void menuWithoutCurrentActsOnNothing();
    void cloneShowsTheCopy();
    void frameEditsAreRecorded();
    void undoUpdatesTheEditor();
    void dialogValidates_data();
    void dialogValidates();
    void dialogWithoutTileSets();
};

void TestBlockEditor::newBlockSetStartsEmpty()
{
    auto f = makeFixture();
    View view(f->blocks);
    QCOMPARE(view.animationList()->list()->count(), 0);
    // With no block chosen, the editor is disabled and has no animation.
    QVERIFY(!view.editor()->isEnabled());
    QVERIFY(!view.editor()->animation());
    // The View has two pages: the list at index 0 and a widget holding the editor at index 1.
    QCOMPARE(view.count(), 2);
    QCOMPARE(view.widget(0), static_cast<QWidget *>(view.animationList()));
    QVERIFY(view.widget(1)->isAncestorOf(view.editor()));
}

void TestBlockEditor::editBlockFrameByFrame()
{
    auto f = makeFixture();
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy added(&view, &View::animationAdded);
    AnimationEditorWidget &editor = *view.editor();

    QPushButton *add = buttonWithToolTip(view.animationList(), "Add a new animation");
    QVERIFY(add);
    // The list's Add creates a block in the set; the View announces it with animationAdded and
    // shows it in the editor.
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(f->blocks->animations().size(), 1);
    QPointer<TileAnimation> block = f->blocks->animations().first();
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().first().value<TileAnimation *>(), block.data());
    QCOMPARE(listTexts(view), QStringList{"New Object"});
    QCOMPARE(editor.animation(), block.data());
    QVERIFY(editor.isEnabled());
    QCOMPARE(block->frameCount(), 1);
    QCOMPARE(block->size(), QSize(1, 1));
    // A new block is 1x1 with one frame, whose cell is tile 0 at offset 0.
    QCOMPARE(cellOf(*block, 0, 0, 0), tileCell(0));
    QCOMPARE(editor.controls()->text(), QString("Frame 1 of 1"));
    QCOMPARE(editor.toolBar()->name(), QString("New Object"));

    // Typing renames the block at once, and the list item follows.
    replaceText(editor.toolBar()->nameEdit(), "Door");
    QCOMPARE(block->name(), QString("Door"));
    QCOMPARE(listTexts(view), QStringList{"Door"});

    QComboBox *type = editor.toolBar()->typeCombo();
    type->setFocus();
    // Down in the type combo chooses the next type, HorizontalPlatform.
    QTest::keyClick(type, Qt::Key_Down);
    QCOMPARE(block->mapObjectType(), HorizontalPlatform);

    typeNumber(editor.toolBar()->widthSpin(), 2);
    // The width is typed to 2 and the height stepped up from 1 to 2, so the frame editor grows to
    // two 64-pixel cells each way.
    QTest::keyClick(editor.toolBar()->heightSpin(), Qt::Key_Up);
    QCOMPARE(block->size(), QSize(2, 2));
    QCOMPARE(editor.frameEditor()->sizeHint(), QSize(2 * TileCell, 2 * TileCell));
    typeNumber(editor.toolBar()->delaySpin(), 3);
    QCOMPARE(block->delay(), 3);
    // A delay of 3 gives an 80 ms preview interval, (3 + 1) * 20, the same rule the
    // previewInterval rows follow.
    QCOMPARE(editor.previewTimer()->interval(), 80);

    // Frame 1: tile 5 in the top left corner.
    dropTile(editor, 0, 0, 5, 2);
    // The drop writes index 5 and offset 2 into the top-left cell of frame 0.
    QCOMPARE(cellOf(*block, 0, 0, 0), tileCell(5, 2));

    // Frame 2: tile 6 bottom right, mirrored.
    clickMedia(editor, AnimationControlWidget::AddFrame);
    QCOMPARE(block->frameCount(), 2);
    QCOMPARE(editor.currentFrame(), 1);
    QCOMPARE(editor.frameEditor()->currentFrameIndex(), 1);
    QCOMPARE(editor.controls()->text(), QString("Frame 2 of 2"));
    QCOMPARE(block->frame(1)->size(), QSize(2, 2));
    dropTile(editor, 1, 1, 6, 1);
    // The drop left cell (1, 1) selected, so Mirror applies to that cell.
    clickTool(editor, ToolButton::Mirror);
    QCOMPARE(cellOf(*block, 1, 1, 1).index, 6);
    QCOMPARE(cellOf(*block, 1, 1, 1).offset, 1);
    QVERIFY(cellOf(*block, 1, 1, 1).mirror);
    QCOMPARE(cellOf(*block, 1, 0, 0), tileCell(0));

    // Back on frame 1 the same cell is still selected; its tools follow it.
    clickMedia(editor, AnimationControlWidget::First);
    QCOMPARE(editor.frameEditor()->currentFrameIndex(), 0);
    QCOMPARE(editor.controls()->text(), QString("Frame 1 of 2"));
    // Mirror is unchecked because frame 0's cell (1, 1) is not mirrored: the tools show the
    // selected cell of the frame on display.
    QVERIFY(!editor.toolPalette()->action(ToolButton::Mirror)->isChecked());
    QCOMPARE(cellOf(*block, 0, 1, 1), tileCell(0));
    QCOMPARE(cellOf(*block, 0, 0, 0), tileCell(5, 2));
    QCOMPARE(block->mapObjectType(), HorizontalPlatform);
    QCOMPARE(block->name(), QString("Door"));
}

void TestBlockEditor::dropsNameExistingTiles()
{
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(2, 1), 1);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");
    AnimationEditorWidget &editor = *view.editor();

    dropTile(editor, 0, 0, 7, 1);
    dropTile(editor, 1, 0, 8, 1);   // the set has eight tiles
    QCOMPARE(cellOf(*door, 0, 0, 0), tileCell(7, 1));
    // Index 8 is past the last tile, so the second drop leaves the cell as addBlock made it, tile
    // 1.
    QCOMPARE(cellOf(*door, 0, 1, 0), tileCell(1));
}

void TestBlockEditor::choosingABlockFillsTheEditor()
{
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(3, 2), 4);
    door->setDelay(7);
    door->setMapObjectType(HorizontalPlatform);
    QPointer<TileAnimation> lift = addBlock(*f->blocks, "Lift", QSize(1, 1), 2);
    // Steps recorded while building the blocks; the later count check shows that showing them adds
    // none.
    const int steps = f->blockStack()->count();
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    AnimationEditorWidget &editor = *view.editor();
    QCOMPARE(listTexts(view), QStringList({"Door", "Lift"}));

    clickItem(view, "Door");
    QCOMPARE(editor.animation(), door.data());
    QCOMPARE(editor.toolBar()->name(), QString("Door"));
    QCOMPARE(editor.toolBar()->frameWidth(), 3);
    QCOMPARE(editor.toolBar()->frameHeight(), 2);
    QCOMPARE(editor.toolBar()->delay(), 7);
    // The fields follow the chosen block: size 3x2, delay 7 and the type's display name.
    QCOMPARE(editor.toolBar()->typeCombo()->currentText(), QString("Horizontal Platform"));
    QCOMPARE(editor.controls()->text(), QString("Frame 1 of 4"));

    clickMedia(editor, AnimationControlWidget::Last);
    clickMedia(editor, AnimationControlWidget::Play);
    // Play starts the preview from the last frame.
    QVERIFY(editor.isPlaying());

    // Another block stops the preview and starts at its first frame.
    clickItem(view, "Lift");
    QCOMPARE(editor.animation(), lift.data());
    QVERIFY(!editor.isPlaying());
    QCOMPARE(editor.currentFrame(), 0);
    QCOMPARE(editor.frameEditor()->currentFrameIndex(), 0);
    QCOMPARE(editor.controls()->text(), QString("Frame 1 of 2"));
    QCOMPARE(editor.toolBar()->frameWidth(), 1);
    QCOMPARE(editor.toolBar()->delay(), 0);
    // A delay of 0 is shown as "None" rather than as a number.
    QCOMPARE(editor.toolBar()->delaySpin()->text(), QString("None"));
    QCOMPARE(editor.toolBar()->typeCombo()->currentText(), QString("Normal"));

    // Filling the fields wrote nothing back into either block.
    QCOMPARE(door->size(), QSize(3, 2));
    QCOMPARE(door->delay(), 7);
    QCOMPARE(door->mapObjectType(), HorizontalPlatform);
    QCOMPARE(f->blockStack()->count(), steps);

    // With no block, every part of the editor is disabled.
    editor.setAnimation(nullptr);
    QVERIFY(!editor.isEnabled());
    QVERIFY(!editor.toolBar()->isEnabled());
    QVERIFY(!editor.controls()->isEnabled());
    QVERIFY(!editor.toolPalette()->isEnabled());
    QVERIFY(!editor.frameEditor()->isEnabled());
    // The fields no longer reach the block.
    editor.toolBar()->setDelay(9);
    QCOMPARE(lift->delay(), 0);
}

// Values a field cannot show (read from a file) stay as they are until the
// user edits that field; following an undo writes nothing back either.
void TestBlockEditor::showingABlockNeverWritesIt()
{
    qint64 now = 1000;
    // A fixed time for the recorder, driven by the test; it is moved on before the undo below.
    UndoClock::setSource([&] { return now; });
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(2, 1), 1);
    door->setDelay(120);
    // A stored offset of 20, which the offset spin box shows as 15.
    door->frame(0)->setCellOffset(0, 0, 20);
    QPointer<TileAnimation> flat = addBlock(*f->blocks, "Flat", QSize(3, 2), 1);
    // A width of 0, which the width field shows as 1.
    flat->setSize(QSize(0, 2));
    // The full states are kept to show later that nothing was written.
    const TileAnimation::State doorState = door->state();
    const TileAnimation::State flatState = flat->state();
    QUndoStack *stack = f->blockStack();
    // Clearing drops the setup steps, so the counts below start from 0.
    stack->clear();
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    AnimationEditorWidget &editor = *view.editor();

    clickItem(view, "Door");
    // Selecting the cell also loads its offset into the spin box, one more place where a write
    // could happen.
    clickCell(editor, 0, 0);
    QCOMPARE(editor.toolBar()->delay(), 120);
    QCOMPARE(editor.offsetSpin()->value(), 15);
    clickItem(view, "Flat");
    QCOMPARE(editor.toolBar()->frameWidth(), 1);
    clickItem(view, "Door");
    QCOMPARE(door->state(), doorState);
    QCOMPARE(flat->state(), flatState);
    // After both blocks have been shown, and Door twice, both states are unchanged and no step was
    // pushed.
    QCOMPARE(stack->count(), 0);

    // The user's own edit is written, and its undo is followed without a write.
    typeNumber(editor.toolBar()->delaySpin(), 7);
    QCOMPARE(door->delay(), 7);
    // A delay of 7 gives (7 + 1) * 20 = 160 ms.
    QCOMPARE(editor.previewTimer()->interval(), 160);
    QCOMPARE(stack->count(), 1);
    now += 1000;
    stack->undo();
    QCOMPARE(door->state(), doorState);
    QCOMPARE(editor.toolBar()->delay(), 120);
    // The undo restores 120, and the interval is recomputed as 121 * 20 = 2420 ms even though the
    // value is outside the field's usual range.
    QCOMPARE(editor.previewTimer()->interval(), 120 * 20 + 20);
    QCOMPARE(stack->count(), 1);
    // Still one step, now undone: following the undo pushed nothing new.
    QCOMPARE(stack->index(), 0);
}

// A delay stored beyond the field's usual range is shown as it is, and the
// arrows step from it; the next block shown gets the usual range again.
void TestBlockEditor::delayBeyondTheRangeStepsFromItself()
{
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(2, 1), 1);
    door->setDelay(120);
    QPointer<TileAnimation> lift = addBlock(*f->blocks, "Lift", QSize(1, 1), 1);
    lift->setDelay(7);
    QUndoStack *stack = f->blockStack();
    stack->clear();
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSpinBox *delay = view.editor()->toolBar()->delaySpin();

    clickItem(view, "Door");
    // 120 is shown as it is, and showing it pushed nothing.
    QCOMPARE(delay->text(), QStringLiteral("120"));
    QCOMPARE(door->delay(), 120);
    QCOMPARE(stack->count(), 0);
    // Down steps from 120 to 119 and records one step.
    clickArrow(delay, QStyle::SC_SpinBoxDown);
    QCOMPARE(door->delay(), 119);
    QCOMPARE(delay->text(), QStringLiteral("119"));
    QCOMPARE(stack->count(), 1);
    clickArrow(delay, QStyle::SC_SpinBoxUp);
    clickArrow(delay, QStyle::SC_SpinBoxUp);
    // The second Up does not pass 120: while Door is shown, the field's top is its stored value.
    QCOMPARE(door->delay(), 120);

    clickItem(view, "Lift");
    QCOMPARE(delay->text(), QStringLiteral("7"));
    // Lift, whose delay is within range, gets the usual top of 50 back.
    QCOMPARE(delay->maximum(), 50);
    clickItem(view, "Door");
    QCOMPARE(delay->text(), QStringLiteral("120"));
    QCOMPARE(lift->delay(), 7);
    // Switching between the blocks changed neither delay.
    QCOMPARE(door->delay(), 120);
}

void TestBlockEditor::navigationStaysInRange()
{
    auto f = makeFixture();
    addBlock(*f->blocks, "Door", QSize(1, 1), 3);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");
    AnimationEditorWidget &editor = *view.editor();

    // Pairs of action and expected frame: Previous at frame 0 and Next at the last frame leave the
    // frame where it is.
    const QList<std::pair<AnimationControlWidget::Action, int>> steps = {
        {AnimationControlWidget::Previous, 0}, {AnimationControlWidget::Next, 1},
        {AnimationControlWidget::Next, 2},     {AnimationControlWidget::Next, 2},
        {AnimationControlWidget::Previous, 1}, {AnimationControlWidget::First, 0},
        {AnimationControlWidget::Last, 2},
    };
    for (const auto &[action, frame] : steps) {
        clickMedia(editor, action);
        QCOMPARE(editor.currentFrame(), frame);
        QCOMPARE(editor.frameEditor()->currentFrameIndex(), frame);
        QCOMPARE(editor.controls()->text(), QString("Frame %1 of 3").arg(frame + 1));
    }
}

void TestBlockEditor::deleteFrame_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<int>("shown");
    // The frames show tiles 1, 2 and 3 in order, so left lists the tiles of the frames that
    // remain, read from cell (1, 0). Deleting a frame shows the one before it, or frame 0 when the
    // first goes; deleting the only frame leaves one frame of tile 0.
    QTest::newRow("first keeps frame 0") << 3 << 0 << QList<int>{2, 3} << 0;
    QTest::newRow("middle shows the one before") << 3 << 1 << QList<int>{1, 3} << 0;
    QTest::newRow("last shows the new last") << 3 << 2 << QList<int>{1, 2} << 1;
    QTest::newRow("only frame leaves an empty one") << 1 << 0 << QList<int>{0} << 0;
}

void TestBlockEditor::deleteFrame()
{
    QFETCH(int, frames);
    QFETCH(int, current);
    QFETCH(QList<int>, left);
    QFETCH(int, shown);
    auto f = makeFixture();
    QPointer<TileAnimation> block = addBlock(*f->blocks, "Door", QSize(2, 1), frames);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");
    AnimationEditorWidget &editor = *view.editor();
    // Next moves to the frame that is to be deleted.
    for (int i = 0; i < current; ++i)
        clickMedia(editor, AnimationControlWidget::Next);

    clickMedia(editor, AnimationControlWidget::DeleteFrame);
    QList<int> tiles;
    for (int i = 0; i < block->frameCount(); ++i)
        tiles << cellOf(*block, i, 1, 0).index;
    QCOMPARE(tiles, left);
    QCOMPARE(editor.currentFrame(), shown);
    QCOMPARE(editor.frameEditor()->currentFrameIndex(), shown);
    QCOMPARE(editor.controls()->text(), QString("Frame %1 of %2").arg(shown + 1).arg(left.size()));
}

void TestBlockEditor::selectionDrivesCellTools()
{
    auto f = makeFixture();
    QPointer<TileAnimation> block = addBlock(*f->blocks, "Door", QSize(2, 1), 2);
    // Offset 9 with rotate and flip set goes in the right cell; the left cell has offset 4 and no
    // flags.
    AnimationFrame::Cell flagged = tileCell(3, 9);
    flagged.rotate = true;
    flagged.flip = true;
    block->frame(0)->setCells({{tileCell(1, 4), flagged}});
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");
    AnimationEditorWidget &editor = *view.editor();
    ToolPalette &tools = *editor.toolPalette();

    clickCell(editor, 1, 0);
    QVERIFY(tools.action(ToolButton::RotateCW)->isChecked());
    QVERIFY(tools.action(ToolButton::Flip)->isChecked());
    QVERIFY(!tools.action(ToolButton::Mirror)->isChecked());
    // Choosing a cell sets the toggles and the offset field from that cell.
    QCOMPARE(editor.offsetSpin()->value(), 9);

    clickCell(editor, 0, 0);
    QVERIFY(!tools.action(ToolButton::RotateCW)->isChecked());
    QVERIFY(!tools.action(ToolButton::Flip)->isChecked());
    QCOMPARE(editor.offsetSpin()->value(), 4);

    // The tools change the selected cell of the shown frame and nothing else.
    const AnimationFrame::Rows secondFrame = block->frame(1)->cells();
    clickTool(editor, ToolButton::Flip);
    typeNumber(editor.offsetSpin(), 12);
    AnimationFrame::Cell expected = tileCell(1, 12);
    expected.flip = true;
    // Flip and offset 12 land only on the left cell of frame 0; the right cell and frame 1 keep
    // their values.
    QCOMPARE(cellOf(*block, 0, 0, 0), expected);
    QCOMPARE(cellOf(*block, 0, 1, 0), flagged);
    QCOMPARE(block->frame(1)->cells(), secondFrame);

    // A click outside the grid keeps the selection.
    QTest::mouseClick(editor.frameEditor(), Qt::LeftButton, {}, QPoint(5, TileCell + 10));
    QCOMPARE(editor.offsetSpin()->value(), 12);

    clickTool(editor, ToolButton::ZoomIn);
    // Zoom steps double or halve the cell size: 64 to 128, then back to 64 and on to 32.
    QCOMPARE(editor.frameEditor()->cellSize(), 2 * TileCell);
    clickTool(editor, ToolButton::ZoomOut);
    clickTool(editor, ToolButton::ZoomOut);
    QCOMPARE(editor.frameEditor()->cellSize(), TileCell / 2);
}

void TestBlockEditor::cellMenuShowsThePaletteToggles()
{
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(2, 1), 1);
    AnimationFrame::Cell rotated = tileCell(2);
    rotated.rotate = true;
    door->frame(0)->setCells({{tileCell(1), rotated}});
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");
    AnimationEditorWidget &editor = *view.editor();

    // A right-click on a cell opens a popup holding the palette's rotate, flip and mirror actions,
    // checked as that cell is.
    QTest::mouseClick(editor.frameEditor(), Qt::RightButton, {}, cellCentre(1, 0));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << action->text() + (action->isChecked() ? "+" : "-");
    // "+" marks a checked entry: the right cell is only rotated.
    QCOMPARE(entries, QStringList({"Rotate CW+", "Flip-", "Mirror-"}));

    QAction *flip = editor.toolPalette()->action(ToolButton::Flip);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(flip).center());
    QVERIFY(cellOf(*door, 0, 1, 0).flip);
    QVERIFY(cellOf(*door, 0, 1, 0).rotate);
    // Flip is added to the right cell and its rotate is kept; the left cell is untouched.
    QCOMPARE(cellOf(*door, 0, 0, 0), tileCell(1));
}

void TestBlockEditor::paintPaletteResetsOffsets()
{
    auto f = makeFixture();
    QPointer<TileAnimation> block = addBlock(*f->blocks, "Door", QSize(2, 1), 2);
    block->frame(0)->setCells({{tileCell(1, 9), tileCell(2, 15)}});
    block->frame(1)->setCells({{tileCell(6, 0), tileCell(7, 7)}});
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");

    clickTool(*view.editor(), ToolButton::PaintPalette);
    // Each cell's offset is replaced by its tile's own offset in the set, whatever it was before:
    // tiles 1, 2, 6 and 7 carry 1, 2, 2 and 3, so the offsets 9, 15, 0 and 7 become 1, 2, 2 and 3
    // across both frames.
    QCOMPARE(block->frame(0)->cells(), AnimationFrame::Rows({{tileCell(1, 1), tileCell(2, 2)}}));
    QCOMPARE(block->frame(1)->cells(), AnimationFrame::Rows({{tileCell(6, 2), tileCell(7, 3)}}));
}

void TestBlockEditor::previewInterval_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("interval");
    // The interval is (delay + 1) * 20 ms: 0 gives 20, 1 gives 40 and 50 gives 1020.
    QTest::newRow("no delay") << 0 << 20;
    QTest::newRow("one tick") << 1 << 40;
    QTest::newRow("longest") << 50 << 1020;
}

void TestBlockEditor::previewInterval()
{
    QFETCH(int, delay);
    QFETCH(int, interval);
    auto f = makeFixture();
    addBlock(*f->blocks, "Door", QSize(1, 1), 3);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");
    AnimationEditorWidget &editor = *view.editor();
    typeNumber(editor.toolBar()->delaySpin(), delay);

    clickMedia(editor, AnimationControlWidget::Play);
    QTimer *timer = editor.previewTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), interval);
    // PreciseTimer keeps the real interval close to the one set.
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);

    PreviewClock clock{timer};
    // One millisecond short of the interval changes nothing; the last millisecond moves to frame
    // 1.
    clock.advance(interval - 1);
    QCOMPARE(editor.currentFrame(), 0);
    clock.advance(1);
    QCOMPARE(editor.currentFrame(), 1);
    QCOMPARE(editor.frameEditor()->currentFrameIndex(), 1);
    QCOMPARE(editor.controls()->text(), QString("Frame 2 of 3"));
    clock.advance(interval);
    QCOMPARE(editor.currentFrame(), 2);
    // The preview loops.
    clock.advance(interval);
    QCOMPARE(editor.currentFrame(), 0);
    QCOMPARE(editor.frameEditor()->currentFrameIndex(), 0);
    QCOMPARE(editor.controls()->text(), QString("Frame 1 of 3"));
}

void TestBlockEditor::previewFollowsDelayAndStops()
{
    auto f = makeFixture();
    addBlock(*f->blocks, "Door", QSize(1, 1), 4);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");
    AnimationEditorWidget &editor = *view.editor();
    QTimer *timer = editor.previewTimer();
    PreviewClock clock{timer};

    clickMedia(editor, AnimationControlWidget::Play);
    // The default delay is 0, so 20 ms moves the preview from frame 0 to frame 1.
    clock.advance(20);
    QCOMPARE(editor.currentFrame(), 1);

    // A new delay takes effect at once, without stopping the preview.
    typeNumber(editor.toolBar()->delaySpin(), 2);
    QVERIFY(timer->isActive());
    // A delay of 2 gives 60 ms, applied to the running timer.
    QCOMPARE(timer->interval(), 60);
    clock.advance(59);
    QCOMPARE(editor.currentFrame(), 1);
    clock.advance(1);
    QCOMPARE(editor.currentFrame(), 2);

    // Pause and Stop keep the frame shown; unchecking Pause does not resume.
    clickMedia(editor, AnimationControlWidget::Pause);
    // Pause stops the timer on the frame being shown.
    QVERIFY(!timer->isActive());
    QCOMPARE(editor.currentFrame(), 2);
    clickMedia(editor, AnimationControlWidget::Pause);
    // The second Pause click unchecks it without restarting the preview.
    QVERIFY(!editor.controls()->action(AnimationControlWidget::Pause)->isChecked());
    QVERIFY(!timer->isActive());
    clickMedia(editor, AnimationControlWidget::Play);
    QVERIFY(timer->isActive());
    clickMedia(editor, AnimationControlWidget::Stop);
    // Stop also keeps frame 2, shown as "Frame 3 of 4".
    QVERIFY(!timer->isActive());
    QCOMPARE(editor.currentFrame(), 2);
    QCOMPARE(editor.controls()->text(), QString("Frame 3 of 4"));
}

void TestBlockEditor::blockDeletedElsewhere()
{
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(1, 1), 3);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");
    AnimationEditorWidget &editor = *view.editor();
    clickMedia(editor, AnimationControlWidget::Play);

    // Deleting through the set rather than the list still empties the editor and nulls the test's
    // QPointer.
    f->blocks->deleteAnimation(door->id());
    QVERIFY(!door);
    QVERIFY(!editor.animation());
    // After a tick's worth of time, the preview is not playing.
    PreviewClock{editor.previewTimer()}.advance(20);
    QVERIFY(!editor.isPlaying());
    // Without a block, none of these controls restarts playback.
    for (auto action : {AnimationControlWidget::Next, AnimationControlWidget::AddFrame,
                        AnimationControlWidget::DeleteFrame, AnimationControlWidget::Play})
        clickMedia(editor, action);
    clickTool(editor, ToolButton::PaintPalette);
    QVERIFY(!editor.isPlaying());
    // The list follows the set: the block's item goes and the editor shows nothing.
    QCOMPARE(listTexts(view), QStringList());
    QVERIFY(!editor.isEnabled());
}

void TestBlockEditor::deleteAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    // Only Yes deletes; No and the Escape value both keep the block.
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("closed") << int(QMessageBox::Escape) << false;
}

void TestBlockEditor::deleteAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(1, 1), 1);
    QPointer<TileAnimation> lift = addBlock(*f->blocks, "Lift", QSize(1, 1), 1);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");
    clickMedia(*view.editor(), AnimationControlWidget::Play);

    QStringList asked;
    bool editorClearedWhileAsking = false;
    // Replaces the message box with a function that records the title and text, checks the editor
    // at that moment, and returns the row's answer.
    view.setQuestion([&](QWidget *parent, const QString &title, const QString &text) {
        asked << title << text;
        // While the question is open, the editor shows nothing and is not playing, and the
        // question's parent is the View.
        editorClearedWhileAsking = parent == &view && !view.editor()->animation() && !view.editor()->isPlaying();
        return QMessageBox::StandardButton(answer);
    });
    bool inSetWhenAnnounced = false;
    connect(&view, &View::animationRemoved, &view, [&](TileAnimation *animation) {
        // The block must still be in the set and in the list when animationRemoved is emitted.
        inSetWhenAnnounced = animation == door && f->blocks->animation(door->id()) == door
                             && view.animationList()->findItem(door->id());
    });
    QSignalSpy removed(&view, &View::animationRemoved);

    QTest::mouseClick(buttonWithToolTip(view.animationList(), "Delete the selected animation"), Qt::LeftButton);
    QCOMPARE(asked, QStringList({"Delete?", "Are you sure you want to remove this animation?"}));
    QVERIFY(editorClearedWhileAsking);
    QCOMPARE(removed.size(), deleted ? 1 : 0);
    if (deleted) {
        QVERIFY(inSetWhenAnnounced);
        QVERIFY(!door);
        QCOMPARE(f->blocks->animations().size(), 1);
        QCOMPARE(listTexts(view), QStringList{"Lift"});
        // After a deletion the editor shows the remaining block, Lift.
        QCOMPARE(view.editor()->animation(), lift.data());
    } else {
        QVERIFY(door);
        QCOMPARE(listTexts(view), QStringList({"Door", "Lift"}));
        // A refusal puts Door back in the editor, enabled.
        QCOMPARE(view.editor()->animation(), door.data());
        QVERIFY(view.editor()->isEnabled());
    }
}

void TestBlockEditor::deleteWithTheMessageBox()
{
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(1, 1), 1);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickItem(view, "Door");

    for (const QString &answer : {QString("&No"), QString("&Yes")}) {
        // The box opens only after the context menu has closed.
        QString seen;
        QTimer poll;
        // A zero-interval timer fires on every pass of the event loop, including the loop the
        // modal box runs, so it can find the box and answer it.
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, &view, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            seen = box->windowTitle() + "|" + box->text();
            for (QAbstractButton *button : box->buttons()) {
                // The answers include the mnemonic ampersand because the button texts are compared
                // exactly as stored.
                if (button->text() == answer)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        poll.start();
        chooseFromContextMenu(&view, view.animationList()->list(), "Delete");
        QCOMPARE(seen, QString("Delete?|Are you sure you want to remove this animation?"));
        // The first round answers No and keeps Door; the second answers Yes and deletes it.
        QCOMPARE(door.isNull(), answer == "&Yes");
    }
    QCOMPARE(view.animationList()->list()->count(), 0);
    QVERIFY(!view.editor()->isEnabled());
}

void TestBlockEditor::menuWithoutCurrentActsOnNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("delete asks nothing") << "Delete";
    QTest::newRow("clone copies nothing") << "Clone";
}

void TestBlockEditor::menuWithoutCurrentActsOnNothing()
{
    QFETCH(QString, entry);
    auto f = makeFixture();
    addBlock(*f->blocks, "Door", QSize(1, 1), 1);
    addBlock(*f->blocks, "Gate", QSize(1, 1), 1);
    View view(f->blocks);
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    int questions = 0;
    view.setQuestion([&](QWidget *, const QString &, const QString &) {
        ++questions;
        return QMessageBox::Yes;
    });
    QSignalSpy added(&view, &View::animationAdded);
    QSignalSpy removed(&view, &View::animationRemoved);

    // The focus goes round the list before the right-click on its empty space:
    // neither may choose a block the user has not chosen.
    QListWidget *list = view.animationList()->list();
    // Tabbing onto the list and away again must not make a block current.
    buttonWithToolTip(view.animationList(), "Add a new animation")->setFocus(Qt::TabFocusReason);
    list->setFocus(Qt::TabFocusReason);
    buttonWithToolTip(view.animationList(), "Add a new animation")->setFocus(Qt::TabFocusReason);
    QVERIFY(!view.editor()->animation());
    // 10 pixels above the viewport's bottom, below both items; the next line checks that no item
    // is there.
    const QPoint empty(list->viewport()->width() / 2, list->viewport()->height() - 10);
    QVERIFY(!list->itemAt(empty));
    rightClickAndChoose(list, empty, entry);

    // Neither entry acts without a current block: no question is asked, and no block is added or
    // removed.
    QCOMPARE(questions, 0);
    QCOMPARE(added.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(f->blocks->animations().size(), 2);
    QCOMPARE(listTexts(view), QStringList({"Door", "Gate"}));
    QVERIFY(!list->currentItem());
    QVERIFY(!view.editor()->animation());
    QVERIFY(!view.editor()->isEnabled());
}

void TestBlockEditor::cloneShowsTheCopy()
{
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(2, 1), 3);
    door->setDelay(4);
    door->setMapObjectType(HorizontalPlatform);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy added(&view, &View::animationAdded);

    // A clone request with no source adds nothing.
    Q_EMIT view.animationList()->cloneRequested(nullptr);
    QCOMPARE(f->blocks->animations().size(), 1);

    clickItem(view, "Door");
    chooseFromContextMenu(&view, view.animationList()->list(), "Clone");
    QCOMPARE(f->blocks->animations().size(), 2);
    QCOMPARE(added.size(), 1);
    auto *copy = added.first().first().value<TileAnimation *>();
    QVERIFY(copy && copy != door);
    // The View names the copy with " (Copy)" and copies the delay, type and frames; the copy
    // becomes current and is shown at frame 1.
    QCOMPARE(copy->name(), QString("Door (Copy)"));
    QCOMPARE(copy->delay(), 4);
    QCOMPARE(copy->mapObjectType(), HorizontalPlatform);
    QCOMPARE(copy->state().frames, door->state().frames);
    QCOMPARE(listTexts(view), QStringList({"Door", "Door (Copy)"}));
    QCOMPARE(view.editor()->animation(), copy);
    QCOMPARE(view.editor()->toolBar()->name(), QString("Door (Copy)"));
    QCOMPARE(view.editor()->controls()->text(), QString("Frame 1 of 3"));
}

void TestBlockEditor::frameEditsAreRecorded()
{
    qint64 now = 1000;
    UndoClock::setSource([&] { return now; });
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(2, 1), 1);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    AnimationEditorWidget &editor = *view.editor();
    QUndoStack *stack = f->blockStack();

    clickItem(view, "Door");
    QCOMPARE(stack->count(), 0);   // showing a block is no edit

    const TileAnimation::State before = door->state();
    // The drop is recorded as one "Edit Frames" step.
    dropTile(editor, 1, 0, 7, 3);
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), QString("Edit Frames"));

    // The clock is moved on a second before each further edit; the four edits make four steps.
    now += 1000;
    clickMedia(editor, AnimationControlWidget::AddFrame);
    now += 1000;
    dropTile(editor, 0, 0, 4, 0);
    now += 1000;
    clickTool(editor, ToolButton::Flip);
    QCOMPARE(stack->count(), 4);
    const TileAnimation::State after = door->state();

    // Every step is the recorder's own: the editor pushes nothing of its own.
    for (int i = 0; i < stack->count(); ++i)
        QCOMPARE(stack->text(i), QString("Edit Frames"));

    // Undo runs in reverse: the flip goes, then the second dropped tile, then the added frame,
    // then the first drop; four redos bring back the full state.
    stack->undo();
    QVERIFY(!cellOf(*door, 1, 0, 0).flip);
    stack->undo();
    QCOMPARE(cellOf(*door, 1, 0, 0), tileCell(0));
    stack->undo();
    QCOMPARE(door->frameCount(), 1);
    stack->undo();
    QCOMPARE(door->state(), before);
    stack->redo();
    stack->redo();
    stack->redo();
    stack->redo();
    QCOMPARE(door->state(), after);
}

void TestBlockEditor::undoUpdatesTheEditor()
{
    qint64 now = 1000;
    UndoClock::setSource([&] { return now; });
    auto f = makeFixture();
    QPointer<TileAnimation> door = addBlock(*f->blocks, "Door", QSize(2, 1), 2);
    View view(f->blocks);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    AnimationEditorWidget &editor = *view.editor();
    QUndoStack *stack = f->blockStack();
    clickItem(view, "Door");

    // From frame 0 of 2, AddFrame appends a third frame and shows it as "Frame 3 of 3".
    clickMedia(editor, AnimationControlWidget::AddFrame);
    now += 1000;
    typeNumber(editor.toolBar()->widthSpin(), 4);
    now += 1000;
    typeNumber(editor.toolBar()->delaySpin(), 5);
    QCOMPARE(stack->count(), 3);
    QCOMPARE(editor.controls()->text(), QString("Frame 3 of 3"));

    // Each undo also updates the fields: the delay returns to 0 and the interval to 20.
    stack->undo();
    QCOMPARE(door->delay(), 0);
    QCOMPARE(editor.toolBar()->delay(), 0);
    QCOMPARE(editor.previewTimer()->interval(), 20);
    stack->undo();
    QCOMPARE(door->size(), QSize(2, 1));
    QCOMPARE(editor.toolBar()->frameWidth(), 2);
    stack->undo();
    // Undoing the added frame leaves two frames, and the shown frame moves to the last one, index
    // 1.
    QCOMPARE(door->frameCount(), 2);
    QCOMPARE(editor.currentFrame(), 1);
    QCOMPARE(editor.controls()->text(), QString("Frame 2 of 2"));
    // Following the undo wrote nothing back.
    QCOMPARE(stack->count(), 3);
    QCOMPARE(stack->index(), 0);
}

void TestBlockEditor::dialogValidates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // Only an empty name is refused; blanks count as a name.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << true;
    QTest::newRow("name") << "Doors" << true;
}

void TestBlockEditor::dialogValidates()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    auto f = makeFixture();
    QPointer<TileSet> more = f->project->createTileSet("More tiles", f->palette->id(), 4);
    QWidget window;
    window.setWindowTitle("Lumivex");
    TileAnimationDialog dialog(&window);
    QSignalSpy spy(&dialog, &TileAnimationDialog::accepted);

    // The null entry is left out of the combo, which lists the two tile sets in the order given.
    dialog.show({f->tiles, nullptr, more});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QString("Animated Tiles"));
    auto *combo = dialog.findChild<QComboBox *>();
    auto *nameEdit = dialog.findChild<QLineEdit *>();
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QString("More tiles"));
    QCOMPARE(nameEdit->placeholderText(), QString("Enter a name"));

    QTest::keyClicks(nameEdit, name);
    combo->setFocus();
    // Down chooses More tiles, whose id is then carried by accepted.
    QTest::keyClick(combo, Qt::Key_Down);
    // Return in the name field submits the form; an empty name keeps the dialog open and shows the
    // message.
    QTest::keyClick(nameEdit, Qt::Key_Return);
    QCOMPARE(spy.size(), accepted ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !accepted);
    bool messageShown = false;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        messageShown |= label->isVisible() && label->text() == "Please enter a name";
    QCOMPARE(messageShown, !accepted);
    if (accepted) {
        // accepted carries the typed name and the id of the chosen tile set.
        QCOMPARE(spy.first().at(0).toString(), name);
        QCOMPARE(spy.first().at(1).toUuid(), more->id());
    }

    // Each show starts from an empty form.
    dialog.show({more});
    QVERIFY(nameEdit->text().isEmpty());
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->currentData().toUuid(), more->id());
    dialog.reject();
}

void TestBlockEditor::dialogWithoutTileSets()
{
    QWidget window;
    window.setWindowTitle("Lumivex");
    TileAnimationDialog dialog(&window);
    QString seen;
    // A zero-delay single shot runs inside the message box's modal loop, where it records the box
    // and closes it.
    QTimer::singleShot(0, &window, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = box->windowTitle() + "|" + box->text();
        box->accept();
    });
    dialog.show({QPointer<TileSet>()});
    // The message box takes the parent window's title, and the dialog itself is not shown.
    QCOMPARE(seen, QString("Lumivex|There are no usable tile sets"));
    QVERIFY(!dialog.isVisible());
}

LUMIVEX_TEST_MAIN(TestBlockEditor)

} // namespace tst_blockeditor

#include "tst_blockeditor.moc"
