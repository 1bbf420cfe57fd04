/*
 * Qt Test cases that drive the sprite animation editor view through its widgets: the animation
 * list, the tool bar fields, the media controls, the tool palette and the frame editor. Each test
 * builds a fixed bank with makeFixture and adds animations to it before calling open(). open()
 * creates the edit recorder and shows the view, so whatever the test does afterwards is recorded
 * into the per-document undo stacks that steps() and bankStack() read. The helpers in the
 * anonymous namespace turn test intentions into real mouse clicks, context-menu events,
 * drag-and-drop events and slot calls by name. The undo clock reads the test's _now, which the
 * tests move forward between edits and between test cases.
 */
#include "editors/map/spriteanimationeditor.h"

#include "editors/map/animationlistwidget.h"
#include "editors/map/frameeditorwidget.h"
#include "editors/pixel/spritelist.h"
#include "menuclicks.h"
#include "history/editrecorder.h"
#include "history/undoclock.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "widgets/toolpalette.h"
#include "tests/documentstacks.h"
#include "tests/testmain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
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

#include <memory>

namespace tst_spriteanimationeditor {

using AnimationEditor::FrameEditorWidget;
using SpriteEditor::View;
using namespace Lumivex::Ui;

namespace {

// Number of sprites the fixture bank holds. Frames take sprite indices modulo this value, and as
// an index it is the first one past the bank's last sprite (0..3 exist), which
// frameEditsAreRecordedByTheHistory uses for a rejected drop.
constexpr int SpriteCount = 4;

// A project with one bank of four sprites, sprite i filled with colour i + 1,
// and the edit history recording into one undo stack per document. The
// recorder is made last, so the setting up records nothing.
struct SpriteAnimationEditorFixture : DocumentStacks
{
    // Members are destroyed in reverse order of declaration. The view goes first, then the
    // recorder, and the project goes last, so neither the view nor the recorder outlives the
    // documents it watches.
    std::unique_ptr<Project> project = std::make_unique<Project>();
    // QPointer so that a palette or bank deleted with the project reads as null instead of
    // dangling.
    QPointer<Palette> palette;
    QPointer<SpriteBank> bank;
    // Stays null until open(), so everything done before that call is outside the history.
    std::unique_ptr<EditRecorder> recorder;
    std::unique_ptr<View> view;

    // Undo stack of the sprite bank's own document, looked up by its id; frame, delay and size
    // edits are expected to land here.
    QUndoStack *bankStack() { return stack(bank->id()); }

    // Total number of commands across every undo stack the fixture holds. Undo and redo move a
    // stack's index without changing this count, so it only grows as new edits are recorded.
    int steps() const
    {
        int total = 0;
        for (const QUndoStack *stack : stacks)
            total += stack->count();
        return total;
    }

    // Appends an animation to the bank, sets its name, grid size and delay, and pads it to the
    // requested frame count. Frame f then shows sprite f % SpriteCount in its first cell; for
    // example frame 5 shows sprite 1.
    QPointer<SpriteAnim> addAnimation(const QString &name, int frames, QSize size = {1, 1}, int delay = 0)
    {
        QPointer<SpriteAnim> animation = bank->addAnimation();
        animation->setName(name);
        animation->setSize(size);
        animation->setDelay(delay);
        // The loop only adds frames and never removes any, so a new animation that already has
        // more frames than asked keeps them, and the next loop still indexes frames 0..frames-1.
        while (animation->frameCount() < frames)
            animation->addFrame();
        for (int f = 0; f < frames; ++f)
            animation->frame(f)->setCellIndex(0, 0, f % SpriteCount);
        return animation;
    }

    void open()
    {
        // The recorder looks up a document's stack by id through the fixture, so each document's
        // edits go to its own stack.
        recorder = std::make_unique<EditRecorder>(project.get(),
                                                  [this](const QUuid &id) { return stack(id); });
        view = std::make_unique<View>(bank);
        view->resize(900, 600);
        view->show();
        // Waiting until the window is exposed lets mouse clicks and paint events reach real
        // geometry. On failure QVERIFY returns only from this helper, with the failure recorded.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
};

// Builds a project with a palette and one eight-bit bank of exactly SpriteCount sprites, each
// 16x16 and filled with palette index i + 1 (sprite 0 holds index 1, sprite 3 holds index 4). No
// animations are added and no view is opened.
std::unique_ptr<SpriteAnimationEditorFixture> makeFixture()
{
    auto f = std::make_unique<SpriteAnimationEditorFixture>();
    f->palette = f->project->createPalette(DefaultPalette, "Colours");
    f->bank = f->project->createSpriteBank(Lumivex::EightBit, "Heroes", f->palette->id());
    // The bank may already hold sprites when created, so sprites are added only up to the count.
    while (f->bank->count() < SpriteCount)
        f->bank->addSprite();
    for (int i = 0; i < SpriteCount; ++i) {
        QImage image(16, 16, QImage::Format_Indexed8);
        // An indexed image needs a colour table large enough for the index it is filled with.
        image.setColorCount(256);
        image.fill(uint(i + 1));
        f->bank->setImage(i, image);
    }
    return f;
}

// Finds, in the parent's whole child tree, the first tool button whose default action is the given
// action; returns nullptr if there is none.
QToolButton *toolButton(QWidget *parent, QAction *action)
{
    for (QToolButton *button : parent->findChildren<QToolButton *>()) {
        if (button->defaultAction() == action)
            return button;
    }
    return nullptr;
}

// Clicks the media-bar button for an action as a user would, so the button's own signal path is
// tested rather than the action alone.
void clickMedia(View &view, AnimationControlWidget::Action action)
{
    QToolButton *button = toolButton(view.controls(), view.controls()->action(action));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Same as clickMedia but for the tool palette's buttons.
void clickTool(View &view, ToolButton tool)
{
    QToolButton *button = toolButton(view.toolPalette(), view.toolPalette()->action(tool));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks the list panel's push button whose tooltip matches exactly. If no button matches, the
// test fails with the tooltip as its message.
void clickListButton(View &view, const QString &toolTip)
{
    for (QPushButton *button : view.animationList()->findChildren<QPushButton *>()) {
        if (button->toolTip() == toolTip) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(toolTip));
}

// Clicks the centre of the first list item whose text starts with the name. A prefix match is used
// because an item's text can hold further lines after the name (itemNames keeps only the first). A
// name that is a prefix of another, such as "Walk" and "Walk (copy)", picks whichever comes first
// in the list.
void chooseAnimation(View &view, const QString &name)
{
    QListWidget *list = view.animationList()->list();
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchStartsWith);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

// Counts the paint events a widget gets, to see that a change repaints it.
struct PaintCounter : QObject
{
    // The filter is installed on construction and is never removed here, so the counter must not
    // outlive the widget it watches.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returns false so every event, paints included, still reaches the widget.
        return false;
    }
    int count = 0;
};

// One timeout of the preview timer, as the timer would send it.
void tick(View &view)
{
    // Refuses to tick unless the preview is running, so a tick stands only for a timer that is
    // actually started.
    QVERIFY(view.previewTimer().isActive());
    // The slot is called by name through the meta-object system, which needs "animate" to be a
    // slot or invokable.
    QVERIFY(QMetaObject::invokeMethod(&view, "animate"));
}

// Pixel centre of a cell in editor coordinates, with cell.x as column and cell.y as row. With a
// cell size of 128, cell (1, 0) gives (192, 64).
QPoint cellCentre(const FrameEditorWidget &editor, QPoint cell)
{
    const int size = editor.cellSize();
    return QPoint(cell.x() * size + size / 2, cell.y() * size + size / 2);
}

// Simulates dropping a sprite-list drag record on a cell: a drag-enter and then a drop, both at
// the cell centre with the copy action. The result is whether the editor accepted the drop.
bool dropSprite(FrameEditorWidget &editor, QPoint cell, const QByteArray &record)
{
    QMimeData data;
    data.setData(SpriteEditor::SpriteList::MimeType, record);
    const QPoint position = cellCentre(editor, cell);
    // The enter event is sent first because widgets commonly decide in their drag-enter handling
    // whether a drop may follow.
    QDragEnterEvent enter(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &enter);
    QDropEvent drop(QPointF(position), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &drop);
    return drop.isAccepted();
}

// Names in the list's row order, taken from the first line of each item's text, so the tests can
// check both ordering and renames.
QStringList itemNames(View &view)
{
    QStringList names;
    QListWidget *list = view.animationList()->list();
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text().section('\n', 0, 0);
    return names;
}

} // namespace

// Each private slot is one test function. A slot ending in _data supplies rows for the slot of the
// same name without the suffix.
class TestSpriteAnimationEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void emptyBankOpensDisabled();
    void opensWithNothingShown();
    void choosingAnAnimationShowsIt();
    void addMakesNewSprite();
    void cloneCopiesTheAnimation();
    void deleteTakesNoQuestion();
    void toolBarEditsTheAnimation();
    void showingNeverWritesTheAnimation();
    void storedValueBeyondTheFieldStepsFromItself_data();
    void storedValueBeyondTheFieldStepsFromItself();
    void previewInterval_data();
    void previewInterval();
    void previewPlaysPausesAndStops();
    void frameButtons();
    void toolPaletteEditsTheSelectedCell();
    void spriteEditsRepaintAtOnce();
    void frameEditsAreRecordedByTheHistory();
    void unhandledToolWarns();

private:
    // Fake time, in the clock's own units, returned to UndoClock. Tests advance it so that edits
    // fall at chosen moments.
    qint64 _now = 1'000'000;
};

void TestSpriteAnimationEditor::initTestCase()
{
    // Registers the pointer type with the meta-type system so it can be carried in QVariants and
    // queued or spied signals.
    qRegisterMetaType<Animation *>();
    // From here on every undo command reads time from _now instead of a real clock, which makes
    // timing-based behaviour repeatable.
    UndoClock::setSource([this] { return _now; });
}

void TestSpriteAnimationEditor::cleanup()
{
    // Moves the clock well past the previous test's edits before the next test starts.
    _now += 10'000;
}

void TestSpriteAnimationEditor::emptyBankOpensDisabled()
{
    auto f = makeFixture();
    f->open();
    View &view = *f->view;
    // A bank without animations leaves the list empty, and every editing panel plus the preview
    // timer stays off.
    QCOMPARE(view.animationList()->list()->count(), 0);
    QVERIFY(!view.controls()->isEnabled());
    QVERIFY(!view.toolPalette()->isEnabled());
    QVERIFY(!view.toolBar()->isEnabled());
    QVERIFY(!view.frameEditor()->isEnabled());
    QVERIFY(!view.previewTimer().isActive());
    QCOMPARE(view.toolBar()->nameEdit()->placeholderText(), QString("Enter a name..."));

    // Nothing to act on: the media bar's buttons and the timer do nothing.
    QMetaObject::invokeMethod(&view, "animButtonClicked", Q_ARG(AnimationControlWidget::Action,
                                                                 AnimationControlWidget::Play),
                              Q_ARG(bool, false));
    QVERIFY(!view.previewTimer().isActive());
}

void TestSpriteAnimationEditor::opensWithNothingShown()
{
    auto f = makeFixture();
    f->addAnimation("Walk", 3);
    f->addAnimation("Jump", 2);
    f->open();
    View &view = *f->view;
    // An active window is needed for setFocus to give real keyboard focus, which the next check
    // relies on.
    QVERIFY(QTest::qWaitForWindowActive(&view));

    // The focus reaching the list, as when the tab is opened, shows nothing.
    QListWidget *list = view.animationList()->list();
    list->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(list->hasFocus());
    QVERIFY(!view.animationList()->currentAnimation());
    QVERIFY(!view.frameEditor()->animation());
    QVERIFY(!view.toolBar()->isEnabled());
    QVERIFY(!view.controls()->isEnabled());
    QVERIFY(!view.toolPalette()->isEnabled());
}

void TestSpriteAnimationEditor::choosingAnAnimationShowsIt()
{
    auto f = makeFixture();
    QPointer<SpriteAnim> walk = f->addAnimation("Walk", 3, QSize(2, 3), 7);
    QPointer<SpriteAnim> jump = f->addAnimation("Jump", 2);
    f->open();
    View &view = *f->view;
    // Walk was added before Jump, yet the list shows Jump first, so the row order does not follow
    // the order in which animations were added.
    QCOMPARE(itemNames(view), QStringList({"Jump", "Walk"}));

    chooseAnimation(view, "Walk");
    QCOMPARE(view.frameEditor()->animation(), walk.data());
    QCOMPARE(view.toolBar()->animation(), walk);
    QVERIFY(view.controls()->isEnabled());
    QVERIFY(view.toolPalette()->isEnabled());
    QVERIFY(view.toolBar()->isEnabled());
    QCOMPARE(view.toolBar()->nameEdit()->text(), QString("Walk"));
    QCOMPARE(view.toolBar()->widthSpin()->value(), 2);
    QCOMPARE(view.toolBar()->heightSpin()->value(), 3);
    QCOMPARE(view.toolBar()->delaySpin()->value(), 7);
    // The preview interval is (delay + 1) * 20; a delay of 7 gives 8 * 20 = 160.
    QCOMPARE(view.previewTimer().interval(), 160);
    QCOMPARE(view.controls()->text(), QString("Frame 1 of 3"));
    // A 2x3 grid shows as 256x384, which is 128 pixels per cell at the editor's default zoom.
    QCOMPARE(view.frameEditor()->size(), QSize(256, 384));

    // The flag buttons start unchecked for every animation shown.
    view.toolPalette()->setButtonChecked(Flip, true);
    chooseAnimation(view, "Jump");
    QCOMPARE(view.frameEditor()->animation(), jump.data());
    QVERIFY(!view.toolPalette()->action(Flip)->isChecked());
    QCOMPARE(view.controls()->text(), QString("Frame 1 of 2"));
    // Jump has delay 0, so (0 + 1) * 20 = 20.
    QCOMPARE(view.previewTimer().interval(), 20);

    // The fields no longer write into the animation left.
    view.toolBar()->delaySpin()->setValue(3);
    QCOMPARE(walk->delay(), 7);
    QCOMPARE(jump->delay(), 3);
}

void TestSpriteAnimationEditor::addMakesNewSprite()
{
    auto f = makeFixture();
    f->addAnimation("Walk", 2);
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Walk");
    // The preview is started first so the test can show that adding an animation stops it.
    clickMedia(view, AnimationControlWidget::Play);
    QVERIFY(view.previewTimer().isActive());

    clickListButton(view, "Add a new animation");
    QVERIFY(!view.previewTimer().isActive());
    QCOMPARE(f->bank->animations().size(), 2);
    auto *added = qobject_cast<SpriteAnim *>(view.animationList()->currentAnimation());
    QVERIFY(added);
    QCOMPARE(added->name(), QString("New Sprite"));
    QCOMPARE(added->frameCount(), 1);
    QCOMPARE(added->size(), QSize(1, 1));
    // The new animation's only cell equals a default-constructed cell.
    QCOMPARE(added->frame(0)->cell(0, 0), AnimationFrame::Cell());
    QCOMPARE(view.frameEditor()->animation(), added);
    QCOMPARE(view.toolBar()->nameEdit()->text(), QString("New Sprite"));
    QVERIFY(view.controls()->isEnabled());
}

void TestSpriteAnimationEditor::cloneCopiesTheAnimation()
{
    auto f = makeFixture();
    QPointer<SpriteAnim> walk = f->addAnimation("Walk", 3, QSize(2, 1), 5);
    walk->frame(2)->setCellRotate(0, 1, true);
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Walk");

    QWidget *viewport = view.animationList()->list()->viewport();
    bool clicked = false;
    // Showing a context menu runs a nested event loop that does not return until the menu closes.
    // This zero-delay timer fires inside that loop, clicks "Clone" in the active popup, and
    // otherwise closes the menu so the test cannot hang.
    QTimer::singleShot(0, &view, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == "Clone") {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                clicked = true;
            }
        }
        if (!clicked)
            menu->close();
    });
    const QPoint pos(5, 5);
    // The event is sent straight to the viewport, so it returns only after the menu's nested loop
    // has ended.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    QVERIFY(clicked);

    auto *copy = qobject_cast<SpriteAnim *>(view.animationList()->currentAnimation());
    QVERIFY(copy);
    QVERIFY(copy != walk);
    QCOMPARE(copy->name(), QString("Walk (copy)"));
    QCOMPARE(copy->delay(), 5);
    QCOMPARE(copy->size(), QSize(2, 1));
    QCOMPARE(copy->frameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Cell contents are compared; each frame copy must still carry an id of its own.
        QCOMPARE(copy->frame(i)->cells(), walk->frame(i)->cells());
        QVERIFY(copy->frame(i)->id() != walk->frame(i)->id());
    }
    QCOMPARE(view.frameEditor()->animation(), copy);
    QCOMPARE(itemNames(view), QStringList({"Walk", "Walk (copy)"}));
}

void TestSpriteAnimationEditor::deleteTakesNoQuestion()
{
    auto f = makeFixture();
    QPointer<SpriteAnim> walk = f->addAnimation("Walk", 2);
    QPointer<SpriteAnim> jump = f->addAnimation("Jump", 1);
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Walk");
    // Playing before the delete shows that removing the shown animation also stops the preview.
    clickMedia(view, AnimationControlWidget::Play);

    // No dialog may come up: the click returns with the animation gone.
    clickListButton(view, "Delete the selected animation");
    // A modal dialog would still be open here if the delete had asked for confirmation.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!f->bank->animations().contains(walk));
    QVERIFY(!view.previewTimer().isActive());
    QCOMPARE(itemNames(view), QStringList{"Jump"});
    QCOMPARE(f->bank->animations(), QList<QPointer<SpriteAnim>>{jump});

    // The neighbour the list moved to is shown and can be edited.
    QCOMPARE(view.frameEditor()->animation(), jump.data());
    QCOMPARE(view.toolBar()->animation(), jump);
    QVERIFY(view.controls()->isEnabled());
    QVERIFY(view.toolPalette()->isEnabled());

    // Deleting the last animation leaves the list empty and disables every panel, as in a bank
    // that never had animations.
    clickListButton(view, "Delete the selected animation");
    QVERIFY(f->bank->animations().isEmpty());
    QCOMPARE(view.animationList()->list()->count(), 0);
    QVERIFY(!view.frameEditor()->animation());
    QVERIFY(!view.toolBar()->isEnabled());
    QVERIFY(!view.controls()->isEnabled());
    QVERIFY(!view.toolPalette()->isEnabled());
}

void TestSpriteAnimationEditor::toolBarEditsTheAnimation()
{
    auto f = makeFixture();
    QPointer<SpriteAnim> walk = f->addAnimation("Walk", 2);
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Walk");
    SpriteEditor::ToolBar &bar = *view.toolBar();

    // Selecting all first makes the typed text replace the old name rather than add to it.
    bar.nameEdit()->selectAll();
    QTest::keyClicks(bar.nameEdit(), "Run");
    QCOMPARE(walk->name(), QString("Run"));
    QCOMPARE(itemNames(view), QStringList{"Run"});

    bar.widthSpin()->setFocus();
    // Width goes from 1 to 2 and height from 1 to 3. Every frame is resized with the animation,
    // and the editor grows to 2x3 cells of 128 pixels.
    QTest::keyClick(bar.widthSpin(), Qt::Key_Up);
    QTest::keyClick(bar.heightSpin(), Qt::Key_Up);
    QTest::keyClick(bar.heightSpin(), Qt::Key_Up);
    QCOMPARE(walk->size(), QSize(2, 3));
    QCOMPARE(walk->frame(1)->size(), QSize(2, 3));
    QCOMPARE(view.frameEditor()->size(), QSize(256, 384));

    QTest::keyClick(bar.delaySpin(), Qt::Key_Up);
    QCOMPARE(walk->delay(), 1);
    // Delay 0 -> 1 gives an interval of (1 + 1) * 20 = 40.
    QCOMPARE(view.previewTimer().interval(), 40);

    // A change made elsewhere, an undo say, shows in the fields.
    walk->setSize(QSize(4, 1));
    walk->setDelay(9);
    walk->setName("Sprint");
    QCOMPARE(bar.widthSpin()->value(), 4);
    QCOMPARE(bar.heightSpin()->value(), 1);
    QCOMPARE(bar.delaySpin()->value(), 9);
    QCOMPARE(bar.nameEdit()->text(), QString("Sprint"));
    // Delay 9 gives (9 + 1) * 20 = 200.
    QCOMPARE(view.previewTimer().interval(), 200);
    QCOMPARE(walk->size(), QSize(4, 1));

    // Deleting the animation behind the view's back leaves the fields inert.
    f->bank->deleteAnimation(walk->id());
    // This click has no check of its own; the test relies on the field change completing with the
    // animation already gone.
    QTest::keyClick(bar.delaySpin(), Qt::Key_Up);
}

// A delay beyond the field's usual range, read from a file, stays the animation's.
void TestSpriteAnimationEditor::showingNeverWritesTheAnimation()
{
    auto f = makeFixture();
    QPointer<SpriteAnim> slow = f->addAnimation("Slow", 2, {1, 1}, 120);
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Slow");
    QSpinBox *delay = view.toolBar()->delaySpin();
    QCOMPARE(delay->value(), 120);
    QCOMPARE(slow->delay(), 120);
    // 120 is past the delay field's usual maximum of 50, yet the field shows it unchanged and the
    // interval follows it: (120 + 1) * 20 = 2420.
    QCOMPARE(view.previewTimer().interval(), 120 * 20 + 20);
    // No commands, so showing a value outside the field's range did not write a clamped value
    // back.
    QCOMPARE(f->steps(), 0);

    // The user's change is written; its undo is shown, not written back.
    delay->setFocus();
    QTest::keyClick(delay, Qt::Key_Down);
    QCOMPARE(slow->delay(), 119);
    QCOMPARE(f->bankStack()->count(), 1);
    f->bankStack()->undo();
    QCOMPARE(slow->delay(), 120);
    QCOMPARE(delay->value(), 120);
    QCOMPARE(view.previewTimer().interval(), 120 * 20 + 20);
    // Undo keeps the command on the stack, so the count stays 1, and the undone change is shown
    // without a new command being recorded.
    QCOMPARE(f->bankStack()->count(), 1);
    QVERIFY(f->bankStack()->canRedo());
}

void TestSpriteAnimationEditor::storedValueBeyondTheFieldStepsFromItself_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("stored");
    // Each row pairs a stored value outside [minimum, maximum] with an ordinary one, so the test
    // can check that the field's range comes back after an out-of-range value has been shown.
    QTest::addColumn<int>("usual");   // the value of the animation shown between
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    // Delay 120 is above the delay range 0..50; the next rows go above (20) or below (0) the size
    // range 1..16.
    QTest::newRow("delay 120") << "delay" << 120 << 7 << 0 << 50;
    QTest::newRow("width 20") << "width" << 20 << 2 << 1 << 16;
    QTest::newRow("height 20") << "height" << 20 << 2 << 1 << 16;
    QTest::newRow("width 0") << "width" << 0 << 2 << 1 << 16;
    QTest::newRow("height 0") << "height" << 0 << 2 << 1 << 16;
}

// A value beyond a field's usual range shows as it is and the arrows step
// from it; the next animation shown gets the usual range again.
void TestSpriteAnimationEditor::storedValueBeyondTheFieldStepsFromItself()
{
    QFETCH(QString, field);
    QFETCH(int, stored);
    QFETCH(int, usual);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    auto f = makeFixture();
    // Every animation gets two frames, a 1x1 grid and delay 3, and then only the field under test
    // is set to the given value.
    const auto make = [&](const char *name, int value) {
        QPointer<SpriteAnim> animation = f->addAnimation(name, 2, {1, 1}, 3);
        if (field == "delay")
            animation->setDelay(value);
        else if (field == "width")
            animation->setSize(QSize(value, 1));
        else
            animation->setSize(QSize(1, value));
        return animation;
    };
    QPointer<SpriteAnim> odd = make("Odd", stored);
    QPointer<SpriteAnim> plain = make("Plain", usual);
    // Reads back whichever of delay, width or height the row is testing.
    const auto valueOf = [&field](const SpriteAnim *animation) {
        return field == "delay" ? animation->delay()
               : field == "width" ? animation->size().width()
                                  : animation->size().height();
    };
    f->open();
    View &view = *f->view;
    SpriteEditor::ToolBar &bar = *view.toolBar();
    QSpinBox *spin = field == "delay" ? bar.delaySpin() : field == "width" ? bar.widthSpin() : bar.heightSpin();

    chooseAnimation(view, "Odd");
    // The spin box shows the stored value as it is and records nothing for doing so.
    QCOMPARE(spin->text(), QString::number(stored));
    QCOMPARE(valueOf(odd), stored);
    QCOMPARE(f->steps(), 0);
    // Away from the usual range and back towards it: each click steps by one.
    const bool above = stored > maximum;
    clickArrow(spin, above ? QStyle::SC_SpinBoxDown : QStyle::SC_SpinBoxUp);
    const int stepped = above ? stored - 1 : stored + 1;
    QCOMPARE(valueOf(odd), stepped);
    QCOMPARE(spin->text(), QString::number(stepped));
    // Only the first step has been checked so far, and that one click recorded exactly one
    // command.
    QCOMPARE(f->bankStack()->count(), 1);
    clickArrow(spin, above ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown);
    QCOMPARE(valueOf(odd), stored);
    QCOMPARE(spin->text(), QString::number(stored));

    chooseAnimation(view, "Plain");
    QCOMPARE(spin->text(), QString::number(usual));
    // After an in-range animation is shown, the field's limits are the usual ones again.
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    chooseAnimation(view, "Odd");
    QCOMPARE(spin->text(), QString::number(stored));
    // Moving between the two animations wrote neither of them.
    QCOMPARE(valueOf(plain), usual);
    QCOMPARE(valueOf(odd), stored);
}

void TestSpriteAnimationEditor::previewInterval_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("interval");
    // Each row follows interval = (delay + 1) * 20; for example delay 50 gives 51 * 20 = 1020.
    QTest::newRow("delay 0") << 0 << 20;
    QTest::newRow("delay 1") << 1 << 40;
    QTest::newRow("delay 2") << 2 << 60;
    QTest::newRow("delay 50") << 50 << 1020;
}

void TestSpriteAnimationEditor::previewInterval()
{
    QFETCH(int, delay);
    QFETCH(int, interval);
    auto f = makeFixture();
    f->addAnimation("Stored", 2, {1, 1}, delay);
    f->addAnimation("Typed", 2, {1, 1}, 25);
    f->open();
    View &view = *f->view;

    // From the animation's own delay when it is shown...
    chooseAnimation(view, "Stored");
    QCOMPARE(view.previewTimer().interval(), interval);

    // ...and from the delay field.
    chooseAnimation(view, "Typed");
    // Typed has delay 25, so (25 + 1) * 20 = 520.
    QCOMPARE(view.previewTimer().interval(), 520);
    view.toolBar()->delaySpin()->setValue(delay);
    QCOMPARE(view.previewTimer().interval(), interval);
    clickMedia(view, AnimationControlWidget::Play);
    QVERIFY(view.previewTimer().isActive());
    // Starting playback keeps the interval that the field set.
    QCOMPARE(view.previewTimer().interval(), interval);
}

void TestSpriteAnimationEditor::previewPlaysPausesAndStops()
{
    auto f = makeFixture();
    f->addAnimation("Walk", 3);
    f->addAnimation("Jump", 2);
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Walk");
    FrameEditorWidget &editor = *view.frameEditor();
    // The spy records every index the editor reports while the preview runs.
    QSignalSpy shown(&editor, &FrameEditorWidget::currentFrameChanged);

    clickMedia(view, AnimationControlWidget::Play);
    for (int i = 0; i < 4; ++i)
        tick(view);
    QList<int> frames;
    for (const QList<QVariant> &signal : shown)
        frames << signal.at(0).toInt();
    // Playback followed by four ticks leaves these indices for a three-frame animation, wrapping
    // back to 0; the label reads 1-based.
    QCOMPARE(frames, QList<int>({0, 1, 2, 0}));
    QCOMPARE(view.controls()->text(), QString("Frame 1 of 3"));

    // Pause holds the frame shown; releasing it continues with the next.
    clickMedia(view, AnimationControlWidget::Pause);
    QVERIFY(!view.previewTimer().isActive());
    QCOMPARE(editor.currentFrameIndex(), 0);
    // A second click on Pause releases it and starts the timer again, which the following tick()
    // requires.
    clickMedia(view, AnimationControlWidget::Pause);
    tick(view);
    QCOMPARE(editor.currentFrameIndex(), 1);
    QCOMPARE(view.controls()->text(), QString("Frame 2 of 3"));

    // The preview's own counter goes on past frames chosen by hand.
    clickMedia(view, AnimationControlWidget::First);
    QCOMPARE(editor.currentFrameIndex(), 0);
    tick(view);
    // First showed frame 0, yet the tick goes on from the preview's own position (1) to 2.
    QCOMPARE(editor.currentFrameIndex(), 2);

    // Showing another animation keeps it running; its counter wraps there.
    chooseAnimation(view, "Jump");
    QVERIFY(view.previewTimer().isActive());
    tick(view);
    QCOMPARE(editor.currentFrameIndex(), 0);
    QCOMPARE(view.controls()->text(), QString("Frame 1 of 2"));
    tick(view);
    QCOMPARE(editor.currentFrameIndex(), 1);

    clickMedia(view, AnimationControlWidget::Stop);
    QVERIFY(!view.previewTimer().isActive());

    // A tick that finds no animation stops the preview.
    clickMedia(view, AnimationControlWidget::Play);
    // With the animation taken from the editor, the next timeout finds nothing to show.
    editor.setAnimation(nullptr);
    // Called directly instead of through tick(), which would still pass since the timer is active;
    // the point is that the slot stops the timer itself.
    QVERIFY(QMetaObject::invokeMethod(&view, "animate"));
    QVERIFY(!view.previewTimer().isActive());
}

void TestSpriteAnimationEditor::frameButtons()
{
    auto f = makeFixture();
    QPointer<SpriteAnim> walk = f->addAnimation("Walk", 5);
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Walk");
    FrameEditorWidget &editor = *view.frameEditor();

    clickMedia(view, AnimationControlWidget::Next);
    QCOMPARE(editor.currentFrameIndex(), 1);
    QCOMPARE(view.controls()->text(), QString("Frame 2 of 5"));
    clickMedia(view, AnimationControlWidget::Last);
    QCOMPARE(editor.currentFrameIndex(), 4);
    clickMedia(view, AnimationControlWidget::Previous);
    QCOMPARE(editor.currentFrameIndex(), 3);
    clickMedia(view, AnimationControlWidget::First);
    // First and then Next leave frame 1, the second frame, selected for the delete.
    clickMedia(view, AnimationControlWidget::Next);

    const QUuid third = walk->frame(2)->id();
    clickMedia(view, AnimationControlWidget::DeleteFrame);
    QCOMPARE(walk->frameCount(), 4);
    // The frame at index 1 was removed, so the old third frame moved up to index 1 and the
    // selection fell back to frame 0.
    QCOMPARE(walk->frame(1)->id(), third);
    QCOMPARE(editor.currentFrameIndex(), 0);
    QCOMPARE(view.controls()->text(), QString("Frame 1 of 4"));

    clickMedia(view, AnimationControlWidget::AddFrame);
    QCOMPARE(walk->frameCount(), 5);
    // A new frame is appended at the end and selected: index 4, shown as "Frame 5 of 5".
    QCOMPARE(editor.currentFrameIndex(), 4);
    QCOMPARE(view.controls()->text(), QString("Frame 5 of 5"));
}

void TestSpriteAnimationEditor::toolPaletteEditsTheSelectedCell()
{
    auto f = makeFixture();
    QPointer<SpriteAnim> walk = f->addAnimation("Walk", 2, QSize(2, 1));
    walk->frame(1)->setCellMirror(0, 1, true);
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Walk");
    FrameEditorWidget &editor = *view.frameEditor();

    // Clicking cell (1, 0), which is column 1 of row 0, selects the cell that cell(0, 1) reads.
    QTest::mouseClick(&editor, Qt::LeftButton, {}, cellCentre(editor, QPoint(1, 0)));
    clickTool(view, RotateCW);
    clickTool(view, Flip);
    // The rotate and flip set in frame 0 show up in that cell; Flip then acts as a toggle and
    // clears again.
    QCOMPARE(walk->frame(0)->cell(0, 1), (AnimationFrame::Cell{0, 0, true, false, true}));
    clickTool(view, Flip);
    QCOMPARE(walk->frame(0)->cell(0, 1).flip, false);

    // Moving to a frame shows the flags of its selected cell on the buttons.
    clickMedia(view, AnimationControlWidget::Next);
    // Frame 1's cell (0, 1) got mirror during setup, so moving there checks Mirror and nothing
    // else.
    QVERIFY(view.toolPalette()->action(Mirror)->isChecked());
    QVERIFY(!view.toolPalette()->action(RotateCW)->isChecked());

    // The cell menu carries the palette's own toggles.
    QCOMPARE(editor.menu()->actions(),
             QList<QAction *>({view.toolPalette()->action(RotateCW), view.toolPalette()->action(Flip),
                               view.toolPalette()->action(Mirror)}));
    QTest::mouseClick(&editor, Qt::RightButton, {}, cellCentre(editor, QPoint(0, 0)));
    QVERIFY(editor.menu()->isVisible());
    // The right click selected cell (0, 0), which has no mirror, so the palette's Mirror toggle is
    // unchecked while the menu is up.
    QVERIFY(!view.toolPalette()->action(Mirror)->isChecked());
    // The third menu action is the palette's Mirror action, so triggering it mirrors frame 1's
    // cell (0, 0).
    editor.menu()->actions().at(2)->trigger();
    editor.menu()->hide();
    QCOMPARE(walk->frame(1)->cell(0, 0).mirror, true);

    clickTool(view, ZoomIn);
    // Default zoom 8 (128-pixel cells from 16-pixel sprites) becomes 16, and two zoom-outs give 4.
    // The 2x1 grid is then 2 * 16 * 4 by 1 * 16 * 4 = 128x64.
    QCOMPARE(editor.zoom(), 16);
    clickTool(view, ZoomOut);
    clickTool(view, ZoomOut);
    QCOMPARE(editor.zoom(), 4);
    QCOMPARE(editor.size(), QSize(128, 64));
}

void TestSpriteAnimationEditor::spriteEditsRepaintAtOnce()
{
    auto f = makeFixture();
    QPointer<SpriteAnim> walk = f->addAnimation("Walk", 1);
    // Walk shows sprite 2 only, so it is the animation that replacing sprite 2's image must
    // redraw.
    walk->frame(0)->setCellIndex(0, 0, 2);
    // Shows sprite 0 alone: its thumbnail is not drawn again for sprite 2.
    f->addAnimation("Zoom", 1);
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Walk");
    FrameEditorWidget &editor = *view.frameEditor();
    QListWidgetItem *item = view.animationList()->list()->item(0);
    QListWidgetItem *other = view.animationList()->list()->item(1);
    QVERIFY(other->text().startsWith(QStringLiteral("Zoom")));
    // Zoom's icon cache key is kept to show that its thumbnail is not regenerated, since Zoom does
    // not use sprite 2.
    const qint64 otherIcon = other->icon().cacheKey();
    const QImage iconBefore = item->icon().pixmap(AnimationEditor::AnimationListWidget::IconSize).toImage();
    const QColor before = editor.grab().toImage().pixelColor(cellCentre(editor, QPoint(0, 0)));

    PaintCounter paints(&editor);
    QImage image(16, 16, QImage::Format_Indexed8);
    image.setColorCount(256);
    image.fill(uint(200));
    f->bank->setImage(2, image);
    // Repaints are queued, so QTRY_VERIFY keeps the event loop running until a paint has arrived
    // or the timeout is reached.
    QTRY_VERIFY(paints.count > 0);

    const QColor after = editor.grab().toImage().pixelColor(cellCentre(editor, QPoint(0, 0)));
    QVERIFY(after != before);
    // The cell centre must now show sprite 2's own colour, sampled at the sprite's centre pixel
    // (8, 8).
    QCOMPARE(after, QColor(f->bank->spriteImage(2).pixel(8, 8)));
    QVERIFY(item->icon().pixmap(AnimationEditor::AnimationListWidget::IconSize).toImage() != iconBefore);
    QCOMPARE(other->icon().cacheKey(), otherIcon);

    // A palette colour change refreshes the thumbnails too.
    const QImage iconMid = item->icon().pixmap(AnimationEditor::AnimationListWidget::IconSize).toImage();
    paints.count = 0;
    // Index 200 is the colour sprite 2 was filled with, so changing this entry must alter Walk's
    // thumbnail and the editor.
    f->palette->setColour(200, QColor(0, 0, 255), false);
    QVERIFY(item->icon().pixmap(AnimationEditor::AnimationListWidget::IconSize).toImage() != iconMid);
    QTRY_VERIFY(paints.count > 0);

    // Deleting the sprite a cell shows makes the cell show sprite 0.
    const QImage iconBeforeDelete = item->icon().pixmap(AnimationEditor::AnimationListWidget::IconSize).toImage();
    paints.count = 0;
    f->bank->deleteSprite(2);
    // The cell that showed the deleted sprite now points to sprite 0.
    QCOMPARE(walk->frame(0)->cell(0, 0).index, 0);
    QVERIFY(item->icon().pixmap(AnimationEditor::AnimationListWidget::IconSize).toImage() != iconBeforeDelete);
    QTRY_VERIFY(paints.count > 0);
}

void TestSpriteAnimationEditor::frameEditsAreRecordedByTheHistory()
{
    auto f = makeFixture();
    QPointer<SpriteAnim> walk = f->addAnimation("Walk", 2, QSize(2, 1));
    f->open();
    View &view = *f->view;
    chooseAnimation(view, "Walk");
    FrameEditorWidget &editor = *view.frameEditor();
    QCOMPARE(f->steps(), 0);

    // Sprite 3 dropped on column 1 of row 0 lands in cell(0, 1) as one "Edit Frames" command on
    // the bank's stack.
    QVERIFY(dropSprite(editor, QPoint(1, 0), SpriteEditor::SpriteList::dragRecord(3)));
    QCOMPARE(walk->frame(0)->cell(0, 1).index, 3);
    QCOMPARE(f->bankStack()->count(), 1);
    QCOMPARE(f->steps(), 1);
    QCOMPARE(f->bankStack()->undoText(), QString("Edit Frames"));

    // A sprite the bank does not have is not dropped, and records nothing.
    QVERIFY(!dropSprite(editor, QPoint(0, 0), SpriteEditor::SpriteList::dragRecord(SpriteCount)));
    QCOMPARE(f->steps(), 1);

    // The clock is moved forward before each edit. With these gaps the drop, the rotate and the
    // added frame are expected as three separate commands.
    _now += 1000;
    clickTool(view, RotateCW);
    _now += 1000;
    clickMedia(view, AnimationControlWidget::AddFrame);
    QCOMPARE(walk->frameCount(), 3);
    QCOMPARE(f->steps(), 3);

    f->bankStack()->undo();
    QCOMPARE(walk->frameCount(), 2);
    // Undoing the added frame also moves the editor back onto the last frame that remains.
    QCOMPARE(editor.currentFrameIndex(), 1);
    f->bankStack()->undo();
    // Undoing the rotate leaves the dropped sprite 3 with every flag cleared.
    QCOMPARE(walk->frame(0)->cell(0, 1), (AnimationFrame::Cell{3, 0, false, false, false}));
    f->bankStack()->undo();
    QCOMPARE(walk->frame(0)->cell(0, 1), AnimationFrame::Cell());
    f->bankStack()->redo();
    QCOMPARE(walk->frame(0)->cell(0, 1).index, 3);
    // Undo and redo moved along the existing commands and added none, so the total stays at 3.
    QCOMPARE(f->steps(), 3);
}

void TestSpriteAnimationEditor::unhandledToolWarns()
{
    auto f = makeFixture();
    f->open();
    // ignoreMessage hides the expected warning, and the test fails if that exact warning is never
    // emitted.
    QTest::ignoreMessage(QtWarningMsg, "Unhandled button Crop");
    // Crop is a tool this view has no handling for, so the slot is expected to warn instead of
    // acting.
    QVERIFY(QMetaObject::invokeMethod(f->view.get(), "toolClicked", Q_ARG(Lumivex::Ui::ToolButton, Crop),
                                      Q_ARG(bool, false)));
}

LUMIVEX_TEST_MAIN(TestSpriteAnimationEditor)

} // namespace tst_spriteanimationeditor

#include "tst_spriteanimationeditor.moc"
