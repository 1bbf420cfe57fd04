/*
 * The sprite animation tab. ToolBar binds the name, width, height and delay fields to one
 * animation in both directions and re-shows them on the animation's change signals. View is a
 * splitter with the animation list on one side and, on the other, a scrolling pane of toolbar,
 * cell tool palette, frame editor and play controls. Choosing an item in the list goes through
 * changeAnim to the toolbar and frame editor. The bank's image, count and animation-list signals
 * keep thumbnails and list in step, and a timer steps through frames at an interval derived from
 * the animation's delay. Adding, cloning and adding frames first ask the room check.
 */
#include "spriteanimationeditor.h"

#include "animationlistwidget.h"
#include "frameeditorwidget.h"
#include "mapanimator.h"

#include "model/animationframe.h"
#include "model/palette.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "widgets/toolpalette.h"
#include "widgets/verticalscrollarea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using namespace Lumivex::Ui;

namespace SpriteEditor {

namespace {

// Sprite animations are at most 16 sprites wide and high.
constexpr int MaxSprites = 16;
// The top of the delay field's usual range; showValues widens it for a larger stored delay.
constexpr int MaxDelay = 50;
constexpr int MinSprites = 1;
constexpr int MinDelay = 0;

} // namespace

ToolBar::ToolBar(QWidget *parent)
    : QWidget(parent)
{
    // The field's text is passed to Animation::setName only on user edits.
    _nameEdit = new QLineEdit(this);
    _nameEdit->setPlaceholderText(QStringLiteral("Enter a name..."));
    // A narrow tab would otherwise leave the name a few letters wide.
    constexpr int NameCharacters = 14;
    // Sets a floor of fourteen average character widths.
    _nameEdit->setMinimumWidth(_nameEdit->fontMetrics().averageCharWidth() * NameCharacters);
    // Takes the maximum first, then the minimum.
    auto makeSpin = [this](int maximum, int minimum) {
        auto *spin = new QSpinBox(this);
        spin->setRange(minimum, maximum);
        return spin;
    };
    _widthSpin = makeSpin(MaxSprites, MinSprites);
    _heightSpin = makeSpin(MaxSprites, MinSprites);
    _delaySpin = makeSpin(MaxDelay, MinDelay);

    // The name on a row of its own keeps the width of the pane.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(_nameEdit);
    auto *sizes = new QHBoxLayout;
    sizes->setSpacing(2);
    sizes->addWidget(new QLabel(QStringLiteral("W:"), this));
    sizes->addWidget(_widthSpin);
    sizes->addSpacing(5);
    sizes->addWidget(new QLabel(QStringLiteral("H:"), this));
    sizes->addWidget(_heightSpin);
    sizes->addSpacing(5);
    sizes->addWidget(new QLabel(QStringLiteral("Delay:"), this));
    sizes->addWidget(_delaySpin);
    sizes->addStretch(1);
    layout->addLayout(sizes);

    // Made before any animation is bound, so delay edits reach the preview timer as well as the
    // animation.
    connect(_delaySpin, &QSpinBox::valueChanged, this, &ToolBar::delayChanged);
    // Starts disabled, with no animation bound.
    setAnimation(nullptr);
}

QLineEdit *ToolBar::nameEdit() const
{
    return _nameEdit;
}

QSpinBox *ToolBar::widthSpin() const
{
    return _widthSpin;
}

QSpinBox *ToolBar::heightSpin() const
{
    return _heightSpin;
}

QSpinBox *ToolBar::delaySpin() const
{
    return _delaySpin;
}

void ToolBar::setAnimation(QPointer<SpriteAnim> animation)
{
    if (_animation) {
        // Cuts every link from the fields to the old animation and from it to this bar, so the old
        // animation neither takes edits nor overwrites the fields. The delay field's own link to
        // delayChanged stays.
        disconnect(_nameEdit, nullptr, _animation, nullptr);
        disconnect(_widthSpin, nullptr, _animation, nullptr);
        disconnect(_heightSpin, nullptr, _animation, nullptr);
        disconnect(_delaySpin, nullptr, _animation, nullptr);
        _animation->disconnect(this);
    }
    _animation = animation;
    if (!animation) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    // Drops ranges widened for the previous animation. For example, after one with delay 80
    // widened the delay range to 0..80, the next animation gets 0..MaxDelay again.
    resetRanges();
    showValues();

    // textEdited fires on typing, not on setText, so showing a name never writes it back.
    connect(_nameEdit, &QLineEdit::textEdited, animation, &Animation::setName);
    connect(_widthSpin, &QSpinBox::valueChanged, animation, &Animation::setWidth);
    connect(_heightSpin, &QSpinBox::valueChanged, animation, &Animation::setHeight);
    connect(_delaySpin, &QSpinBox::valueChanged, animation, &Animation::setDelay);
    // Changes made elsewhere to the animation refresh the fields.
    connect(animation, &Animation::nameChanged, this, &ToolBar::showValues);
    connect(animation, &Animation::sizeChanged, this, &ToolBar::showValues);
    connect(animation, &Animation::delayChanged, this, &ToolBar::showValues);
}

void ToolBar::resetRanges()
{
    // Blocked so that setRange clamping a value does not write the clamped value into the
    // animation.
    const QSignalBlocker widthBlocker(_widthSpin);
    const QSignalBlocker heightBlocker(_heightSpin);
    const QSignalBlocker delayBlocker(_delaySpin);
    _widthSpin->setRange(MinSprites, MaxSprites);
    _heightSpin->setRange(MinSprites, MaxSprites);
    _delaySpin->setRange(MinDelay, MaxDelay);
}

void ToolBar::showValues()
{
    if (!_animation)
        return;
    // Left alone while equal, so text typed into the field is not reset as the name comes back
    // through nameChanged.
    if (_nameEdit->text() != _animation->name())
        _nameEdit->setText(_animation->name());
    // The fields only show the values here, so showing never writes. A value
    // beyond a field's usual range (from a file, say) widens the range to
    // take it: the field shows it as it is and its arrows step from it.
    const auto show = [](QSpinBox *spin, int value) {
        const QSignalBlocker blocker(spin);
        // For example, a width field at 1..16 shown a width of 20 becomes 1..20.
        spin->setRange(std::min(spin->minimum(), value), std::max(spin->maximum(), value));
        spin->setValue(value);
    };
    // The blockers keep these from firing delayChanged, which is why it is emitted explicitly
    // below.
    show(_widthSpin, _animation->size().width());
    show(_heightSpin, _animation->size().height());
    show(_delaySpin, _animation->delay());
    // The preview plays at the animation's own delay.
    Q_EMIT delayChanged(_animation->delay());
}

View::View(SpriteBank *sprites, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
    , _sprites(sprites)
{
    using AnimationEditor::AnimationListWidget;
    _animationList = new AnimationListWidget(
        AnimationListWidget::Buttons | AnimationListWidget::ContextMenu | AnimationListWidget::FrameDetails, this);
    _toolBar = new ToolBar(this);
    _toolPalette = new ToolPalette(1, this);
    _controls = new AnimationControlWidget(this);
    _frameEditor = new AnimationEditor::FrameEditorWidget(this);
    // The next frame the play timer shows.
    _playFrame = 0;

    addWidget(_animationList);
    auto *pane = new QWidget(this);
    pane->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(_toolBar, 0, Qt::AlignTop);
    auto *row = new QHBoxLayout;
    row->addWidget(_toolPalette, 0, Qt::AlignLeft | Qt::AlignTop);
    auto *scroll = new QScrollArea(pane);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll->setWidget(_frameEditor);
    row->addWidget(scroll, 1);
    layout->addLayout(row, 10);
    layout->addWidget(_controls);
    // The pane keeps the width of its fields and buttons and scrolls when
    // the tab is short.
    auto *paneScroller = new VerticalScrollArea(pane);
    paneScroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addWidget(paneScroller);
    // The list keeps its width and the pane takes any extra room.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);

    _toolPalette->addButtons({ZoomIn, ZoomOut, RotateCW, Flip, Mirror});
    // These three stay down while active; ZoomIn and ZoomOut act once per click.
    for (ToolButton button : {RotateCW, Flip, Mirror})
        _toolPalette->setButtonCheckable(button);
    _frameEditor->setCellActions(_toolPalette->action(RotateCW), _toolPalette->action(Flip),
                                 _toolPalette->action(Mirror));

    // The cell's palette offset is not applied: the editor shows the sprites as drawn.
    _frameEditor->setImageProvider([this](const AnimationFrame::Cell &cell) {
        if (!_sprites)
            return QImage();
        // A cell naming a sprite the bank does not hold draws blank (and is logged).
        if (cell.index < 0 || cell.index >= _sprites->count())
            return _sprites->renderSprite(cell.index);
        return _sprites->spriteImage(cell.index, cell.rotate, cell.flip, cell.mirror);
    });
    // The editor can name no more sprites than the bank holds, and none without a bank.
    _frameEditor->setIndexCount([this] { return _sprites ? _sprites->count() : 0; });

    if (_sprites) {
        // A changed sprite image redraws the editor and the thumbnails showing it.
        connect(_sprites, &SpriteBank::imageChanged, this, &View::spriteChanged);
        // Deleting a sprite renumbers the cells without a frame signal, and so does
        // its undo: the cells that named it now show another sprite.
        connect(_sprites, &SpriteBank::countChanged, this, &View::refresh);
        // Animations added or removed in the bank, by undo for instance, are followed in the list.
        connect(_sprites, &SpriteBank::animationsChanged, this, &View::followAnimations);
    }
    connect(_animationList, &AnimationListWidget::addRequested, this, &View::addAnimation);
    connect(_animationList, &AnimationListWidget::removeRequested, this, &View::deleteAnimation);
    connect(_animationList, &AnimationListWidget::cloneRequested, this, &View::cloneAnimation);
    connect(_animationList, &AnimationListWidget::selectedItemChanged, this, &View::changeAnim);
    connect(_toolPalette, &ToolPalette::actionActivated, this, &View::toolClicked);
    connect(_controls, &AnimationControlWidget::buttonClicked, this, &View::animButtonClicked);
    connect(_toolBar, &ToolBar::delayChanged, this, &View::setAnimationDelay);
    connect(&_timer, &QTimer::timeout, this, &View::animate);
    connect(_frameEditor, &AnimationEditor::FrameEditorWidget::selectedCellChanged, this,
            &View::updateToolPalette);
    if (_sprites && _sprites->palette())
        connect(_sprites->palette(), &Palette::colourChanged, this, &View::updatePalette);

    if (_sprites) {
        QList<QPointer<Animation>> listed;
        for (const QPointer<SpriteAnim> &animation : _sprites->animations())
            listed.append(animation.data());
        _animationList->setAnimations(listed);
    }
    // The list takes what its names need, as far as the pane leaves room.
    setSizes({_animationList->preferredWidth(), paneScroller->minimumSizeHint().width()});
    // The palette and play controls stay off until an animation is chosen.
    setEditingEnabled(false);
}

View::~View()
{
    // Stopped first, so no tick arrives during destruction.
    _timer.stop();
    // The list's last current-item signal must not reach a view half destroyed.
    _animationList->disconnect(this);
}

AnimationEditor::AnimationListWidget *View::animationList() const
{
    return _animationList;
}

AnimationEditor::FrameEditorWidget *View::frameEditor() const
{
    return _frameEditor;
}

void View::setEditingEnabled(bool enabled)
{
    // The toolbar is enabled separately by its own setAnimation.
    _controls->setEnabled(enabled);
    _toolPalette->setEnabled(enabled);
}

bool View::hasRoomFor(qint64 items, qint64 frameCells)
{
    // With no room check installed there is always room; otherwise a non-empty message is emitted
    // as an error and refuses the action.
    const QString problem = _roomCheck ? _roomCheck(items, frameCells) : QString();
    if (problem.isEmpty())
        return true;
    Q_EMIT error(problem);
    return false;
}

void View::addAnimation()
{
    // A new animation has one frame of one cell.
    if (!_sprites || !hasRoomFor(2, 1))
        return;
    // Stopped before the list switches to the new animation.
    _timer.stop();
    const QPointer<SpriteAnim> animation = _sprites->addAnimation();
    _animationList->addAnimation(animation, true);
}

void View::changeAnim(Animation *animation)
{
    if (!_sprites)
        return;
    // Anything that is not a SpriteAnim becomes null and unbinds both panes.
    const QPointer<SpriteAnim> sprite = qobject_cast<SpriteAnim *>(animation);
    // Cleared before binding; the frame editor's selected-cell signal sets them again.
    for (ToolButton button : {RotateCW, Flip, Mirror})
        _toolPalette->setButtonChecked(button, false);
    _toolBar->setAnimation(sprite);
    _frameEditor->setAnimation(sprite);
    // Editing is enabled exactly when a sprite animation is bound.
    setEditingEnabled(sprite);
    if (sprite) {
        setAnimationDelay(sprite->delay());
        // The controls show frames counting from 1.
        _controls->setFrame(1, sprite->frameCount());
    }
}

void View::animButtonClicked(AnimationControlWidget::Action action, bool checked)
{
    Animation *animation = _frameEditor->animation();
    if (!animation)
        return;
    switch (action) {
    case AnimationControlWidget::First:
        _frameEditor->firstFrame();
        break;
    case AnimationControlWidget::Previous:
        _frameEditor->previousFrame();
        break;
    case AnimationControlWidget::Play:
        // _playFrame is kept across Stop and Pause, so playing resumes from the next frame it
        // would have shown.
        _timer.start();
        break;
    case AnimationControlWidget::Pause:
        // A checked Pause stops the timer, and unchecking it resumes.
        if (checked)
            _timer.stop();
        else
            _timer.start();
        break;
    case AnimationControlWidget::Stop:
        _timer.stop();
        break;
    case AnimationControlWidget::Next:
        _frameEditor->nextFrame();
        break;
    case AnimationControlWidget::Last:
        _frameEditor->lastFrame();
        break;
    case AnimationControlWidget::AddFrame:
        // One frame of width times height cells. For example, a 4x3 animation needs 12 cells.
        if (!hasRoomFor(1, qint64(animation->size().width()) * animation->size().height()))
            break;
        _frameEditor->addFrame();
        _controls->setFrame(_frameEditor->currentFrameIndex() + 1, animation->frameCount());
        break;
    case AnimationControlWidget::DeleteFrame:
        _frameEditor->deleteFrame();
        _controls->setFrame(_frameEditor->currentFrameIndex() + 1, animation->frameCount());
        break;
    // Loop and PingPong change nothing here.
    case AnimationControlWidget::Loop:
    case AnimationControlWidget::PingPong:
        break;
    }
}

void View::deleteAnimation()
{
    if (!_sprites)
        return;
    _timer.stop();
    const QPointer<Animation> animation = _animationList->currentAnimation();
    // The editor is unbound before the item and the animation go.
    _frameEditor->setAnimation(nullptr);
    if (animation) {
        const QUuid id = animation->id();
        // The item is removed first, so followAnimations, should the bank signal, finds no item of
        // this animation left.
        _animationList->removeAnimation(id);
        // One undo step, which takes the sprites placed with it off the maps.
        _sprites->beginChange();
        _sprites->deleteAnimation(id);
        _sprites->endChange(tr("Delete Animation"));
    }
    // Removing the item may have shown a neighbour: editing stays possible then.
    setEditingEnabled(_frameEditor->animation());
}

void View::followAnimations()
{
    if (!_sprites)
        return;
    const QList<QPointer<SpriteAnim>> held = _sprites->animations();
    QSet<QUuid> ids;
    for (const QPointer<SpriteAnim> &animation : held) {
        // Null entries are skipped.
        if (animation)
            ids.insert(animation->id());
    }
    // Items whose animation the bank no longer holds are removed; the one being edited is first
    // unbound and its timer stopped.
    for (const QUuid &id : _animationList->animationIds()) {
        if (ids.contains(id))
            continue;
        if (_frameEditor->animation() && _frameEditor->animation()->id() == id) {
            _timer.stop();
            _frameEditor->setAnimation(nullptr);
            _toolBar->setAnimation(nullptr);
        }
        _animationList->removeAnimation(id);
        setEditingEnabled(_frameEditor->animation());
    }
    for (const QPointer<SpriteAnim> &animation : held) {
        // Bank animations missing from the list are appended.
        if (animation && !_animationList->findItem(animation->id()))
            _animationList->addAnimation(animation, false);
    }
}

void View::spriteChanged(int index)
{
    // The editor is redrawn even without a bank.
    _frameEditor->update();
    if (!_sprites)
        return;
    // A thumbnail draws frame 0: only those showing the sprite are drawn again.
    for (const QPointer<SpriteAnim> &animation : _sprites->animations()) {
        if (!animation)
            continue;
        const QPointer<AnimationFrame> first = animation->frame(0);
        // An animation with withheld cells is redrawn on every sprite change.
        bool shows = !animation->withheldCells().isEmpty();
        if (first && !shows) {
            for (const AnimationFrame::Row &row : first->cells()) {
                shows = std::any_of(row.begin(), row.end(),
                                    [index](const AnimationFrame::Cell &cell) { return cell.index == index; });
                if (shows)
                    break;
            }
        }
        if (shows)
            _animationList->updateItem(animation);
    }
}

void View::updatePalette(int, QColor, bool)
{
    refresh();
}

void View::refresh()
{
    _frameEditor->update();
    _animationList->refreshAll();
}

void View::setAnimationDelay(int delay)
{
    // The timer interval is what MapAnimator::previewInterval gives for this delay.
    _timer.setInterval(MapEditor::MapAnimator::previewInterval(delay));
}

void View::animate()
{
    Animation *animation = _frameEditor->animation();
    if (!animation) {
        _timer.stop();
        return;
    }
    // Shows _playFrame, then advances with wrap-around. For example, with 3 frames the ticks show
    // 0, 1, 2, 0.
    const int count = animation->frameCount();
    _controls->setFrame(_playFrame + 1, count);
    _frameEditor->setCurrentFrame(_playFrame);
    _playFrame = _playFrame + 1 >= count ? 0 : _playFrame + 1;
}

void View::updateToolPalette()
{
    const AnimationFrame::Cell cell = _frameEditor->selectedCell();
    // The palette mirrors the flags of the cell selected in the editor.
    _toolPalette->setButtonChecked(RotateCW, cell.rotate);
    _toolPalette->setButtonChecked(Mirror, cell.mirror);
    _toolPalette->setButtonChecked(Flip, cell.flip);
}

void View::cloneAnimation(Animation *animation)
{
    const QPointer<SpriteAnim> source = qobject_cast<SpriteAnim *>(animation);
    if (!_sprites || !source)
        return;
    const qint64 frames = source->frameCount();
    // For example, 3 frames of a 2x2 source need 4 items and 12 cells.
    if (!hasRoomFor(1 + frames, qint64(source->size().width()) * source->size().height() * frames))
        return;
    _timer.stop();
    const QPointer<SpriteAnim> copy = _sprites->addAnimation();
    // The copy is filled from the source before the list shows it.
    source->copyTo(copy);
    _animationList->addAnimation(copy, true);
}

void View::toolClicked(ToolButton button, bool checked)
{
    switch (button) {
    case ZoomIn:
        _frameEditor->zoomIn();
        break;
    case ZoomOut:
        _frameEditor->zoomOut();
        break;
    case RotateCW:
        _frameEditor->setRotated(checked);
        break;
    case Flip:
        _frameEditor->setFlipped(checked);
        break;
    case Mirror:
        _frameEditor->setMirrored(checked);
        break;
    default:
        // Logs the button's enum name for any button this view does not handle.
        qWarning().noquote() << "Unhandled button" << QMetaEnum::fromType<ToolButton>().valueToKey(button);
        break;
    }
}

} // namespace SpriteEditor
