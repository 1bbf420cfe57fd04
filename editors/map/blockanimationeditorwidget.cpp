/*
 * Edits one animated block through a tool bar, a frame editor, a cell tool palette, an offset
 * field and a media bar, and previews its frames with a timer. setAnimation cuts every connection
 * made for the previous block. It then wires the tool bar's edit signals straight to the new
 * block, and the block's change signals back to followAnimation, which rewrites the fields without
 * reporting them. _currentFrame is the only frame position here: animate, setCurrentFrame and the
 * media buttons move it, then push it to the frame editor and the frame counter. Adding a frame
 * first asks the room check, when one is set.
 */
#include "blockanimationeditorwidget.h"

#include "mapanimator.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using Lumivex::Ui::ToolButton;

namespace BlockEditor {

AnimationEditorWidget::AnimationEditorWidget(QWidget *parent)
    : QWidget(parent)
    , _toolPalette(1, this)
{
    // Offsets run from 0 to 15. A user edit reaches the frame editor only while a block is shown,
    // because setAnimation makes that connection and cuts it again on every switch.
    _offsetSpin.setRange(0, 15);
    _offsetSpin.setToolTip(QStringLiteral("Palette offset of the selected cell"));

    _toolPalette.addButtons({ToolButton::ZoomIn, ToolButton::ZoomOut, ToolButton::RotateCW, ToolButton::Flip,
                             ToolButton::Mirror, ToolButton::PaintPalette});
    _toolPalette.setButtonCheckable(ToolButton::RotateCW);
    _toolPalette.setButtonCheckable(ToolButton::Flip);
    _toolPalette.setButtonCheckable(ToolButton::Mirror);
    _toolPalette.setButtonToolTip(ToolButton::PaintPalette, QStringLiteral("Update palette offsets to default values"));
    // Rotate, flip and mirror are toggles; the frame editor gets their actions too, and
    // selectionChanged sets their checked state from the selected cell.
    _frameEditor.setCellActions(_toolPalette.action(ToolButton::RotateCW), _toolPalette.action(ToolButton::Flip),
                                _toolPalette.action(ToolButton::Mirror));

    auto *scrollArea = new QScrollArea(this);
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignCenter);
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scrollArea->setWidget(&_frameEditor);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    layout->addLayout(column);
    column->addWidget(&_toolBar);

    auto *row = new QHBoxLayout;
    column->addLayout(row);
    auto *tools = new QVBoxLayout;
    tools->addWidget(&_toolPalette, 0, Qt::AlignTop);
    tools->addSpacing(5);
    tools->addWidget(&_offsetSpin, 0, Qt::AlignTop);
    tools->addStretch(1000);
    row->addLayout(tools);
    auto *editing = new QVBoxLayout;
    editing->addWidget(scrollArea, 1);
    editing->addWidget(&_controls);
    row->addLayout(editing);

    connect(&_frameEditor, &AnimationEditor::FrameEditorWidget::selectedCellChanged, this,
            &AnimationEditorWidget::selectionChanged);
    connect(&_toolPalette, &ToolPalette::actionActivated, this, &AnimationEditorWidget::changeTileState);
    connect(&_controls, &AnimationControlWidget::buttonClicked, this,
            &AnimationEditorWidget::mediaControlButtonClicked);
    connect(&_timer, &QTimer::timeout, this, &AnimationEditorWidget::animate);
    connect(&_toolBar, &BlockEditorToolBar::blockTypeChanged, this, [this](MapObjectType type) {
        if (_animation)
            _animation->setMapObjectType(type);
    });

    // Stays disabled until setAnimation is given a block.
    setEnabled(false);
}

AnimationEditorWidget::~AnimationEditorWidget() = default;

void AnimationEditorWidget::setAnimation(TileAnimation *anim)
{
    // The preview stops on every switch; Play has to be pressed again for the new block.
    _timer.stop();
    if (_animation) {
        _toolBar.disconnect(_animation);
        _animation->disconnect(this);
        _animation->disconnect(&_frameEditor);
    }
    // The delay edit goes to this widget rather than to the block, so disconnecting the block does
    // not cut it, and it is cut here on its own.
    disconnect(&_toolBar, &BlockEditorToolBar::delayChanged, this, &AnimationEditorWidget::setAnimationDelay);
    _offsetSpin.disconnect(&_frameEditor);

    _animation = anim;
    _currentFrame = 0;

    // With no block, the fields keep their last text but the whole widget is disabled.
    if (!anim) {
        _frameEditor.setAnimation(nullptr);
        setEnabled(false);
        return;
    }

    connect(&_offsetSpin, &QSpinBox::valueChanged, &_frameEditor, &AnimationEditor::FrameEditorWidget::setOffset);
    connect(&_toolBar, &BlockEditorToolBar::nameChanged, anim, &Animation::setName);
    connect(&_toolBar, &BlockEditorToolBar::widthChanged, anim, &Animation::setWidth);
    connect(&_toolBar, &BlockEditorToolBar::heightChanged, anim, &Animation::setHeight);
    connect(&_toolBar, &BlockEditorToolBar::blockTypeChanged, anim, &TileAnimation::setMapObjectType);
    connect(&_toolBar, &BlockEditorToolBar::delayChanged, this, &AnimationEditorWidget::setAnimationDelay);

    // Showing a block never writes it: the fields report only the user's edits.
    _toolBar.setName(anim->name());
    _toolBar.setFrameWidth(anim->size().width());
    _toolBar.setFrameHeight(anim->size().height());
    // Done before setDelay, so a range widened for an earlier block's unusual delay does not carry
    // over to this one.
    _toolBar.resetDelayRange();
    _toolBar.setDelay(anim->delay());
    _toolBar.setBlockType(anim->mapObjectType());

    _frameEditor.setAnimation(anim);
    // The counter starts at frame 1 of the block's frame count, matching _currentFrame = 0.
    _controls.setFrame(1, anim->frameCount());
    _timer.setInterval(MapEditor::MapAnimator::previewInterval(anim->delay()));

    // Undo and redo change the block behind the fields' back.
    connect(anim, &Animation::nameChanged, this, &AnimationEditorWidget::followAnimation);
    connect(anim, &Animation::sizeChanged, this, &AnimationEditorWidget::followAnimation);
    connect(anim, &Animation::delayChanged, this, &AnimationEditorWidget::followAnimation);
    connect(anim, &Animation::contentChanged, this, &AnimationEditorWidget::followAnimation);

    setEnabled(true);
}

void AnimationEditorWidget::followAnimation()
{
    if (!_animation)
        return;
    // A name typed in the field comes straight back through nameChanged. Writing the same text
    // again would reset the field's cursor while the user is typing.
    if (_toolBar.name() != _animation->name())
        _toolBar.setName(_animation->name());
    _toolBar.setFrameWidth(_animation->size().width());
    _toolBar.setFrameHeight(_animation->size().height());
    _toolBar.setDelay(_animation->delay());
    _toolBar.setBlockType(_animation->mapObjectType());
    // Setting the interval restarts a running timer, which would make the
    // preview stutter on every added frame.
    const int interval = MapEditor::MapAnimator::previewInterval(_animation->delay());
    if (_timer.interval() != interval)
        _timer.setInterval(interval);
    // Keeps the position inside the frames left after an undo. For example, position 4 with 3
    // frames becomes 2. With 0 frames, the upper bound max(-1, 0) gives 0.
    _currentFrame = std::clamp(_currentFrame, 0, std::max(_animation->frameCount() - 1, 0));
    showFrameNumber();
}

void AnimationEditorWidget::showFrameNumber()
{
    if (_animation)
        _controls.setFrame(_currentFrame + 1, _animation->frameCount());
}

void AnimationEditorWidget::setTiles(const QPointer<TileSet> &tiles)
{
    // Tile changes of the previous set no longer repaint the frame editor.
    if (_tiles)
        _tiles->disconnect(&_frameEditor);
    _tiles = tiles;
    // The provider reads _tiles each time it paints, so a tile set that is gone yields empty
    // images rather than a dangling read.
    _frameEditor.setImageProvider([this](const AnimationFrame::Cell &cell) {
        if (!_tiles)
            return QImage();
        return _tiles->tileImage(cell.index, cell.rotate, cell.flip, cell.mirror, cell.offset);
    });
    // A dragged record may come from another program: it must name one of these tiles.
    _frameEditor.setIndexCount([this] { return _tiles ? _tiles->count() : 0; });
    if (_tiles)
        connect(_tiles, &TileSet::tileChanged, &_frameEditor, [this] { _frameEditor.update(); });
}

void AnimationEditorWidget::setAnimationDelay(int delay)
{
    if (!_animation)
        return;
    _animation->setDelay(delay);
    // The interval comes from the delay stored on the block, not from the argument.
    _timer.setInterval(MapEditor::MapAnimator::previewInterval(_animation->delay()));
}

void AnimationEditorWidget::play()
{
    if (!_animation)
        return;
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(MapEditor::MapAnimator::previewInterval(_animation->delay()));
    _timer.start();
}

void AnimationEditorWidget::pause()
{
    // Pause and Stop both only halt the timer; neither moves _currentFrame, so Play resumes from
    // the frame shown.
    _timer.stop();
}

void AnimationEditorWidget::stop()
{
    _timer.stop();
}

void AnimationEditorWidget::animate()
{
    if (!_animation) {
        _timer.stop();
        return;
    }
    const int count = _animation->frameCount();
    // Wraps to the first frame. With 3 frames the position runs 0, 1, 2, 0; with 0 frames it stays
    // at 0.
    _currentFrame = _currentFrame + 1 < count ? _currentFrame + 1 : 0;
    _frameEditor.setCurrentFrame(_currentFrame);
    showFrameNumber();
}

void AnimationEditorWidget::setCurrentFrame(int index)
{
    // The range check makes Previous on the first frame, Next on the last frame, and Last on a
    // block with no frames (index -1) do nothing.
    if (!_animation || index == _currentFrame || index < 0 || index >= _animation->frameCount())
        return;
    _currentFrame = index;
    _frameEditor.setCurrentFrame(index);
    showFrameNumber();
}

void AnimationEditorWidget::mediaControlButtonClicked(AnimationControlWidget::Action action, bool)
{
    if (_animation) {
        switch (action) {
        case AnimationControlWidget::First:
            setCurrentFrame(0);
            break;
        case AnimationControlWidget::Previous:
            setCurrentFrame(_currentFrame - 1);
            break;
        case AnimationControlWidget::Play:
            play();
            break;
        case AnimationControlWidget::Pause:
            // Unchecking Pause does not resume: Play does.
            pause();
            break;
        case AnimationControlWidget::Stop:
            stop();
            break;
        case AnimationControlWidget::Next:
            setCurrentFrame(_currentFrame + 1);
            break;
        case AnimationControlWidget::Last:
            setCurrentFrame(_animation->frameCount() - 1);
            break;
        case AnimationControlWidget::AddFrame:
            // A frame costs one item and width × height cells; a 4×3 block asks for 12. The
            // product is taken in qint64.
            if (_roomCheck
                && !_roomCheck(1, qint64(_animation->size().width()) * _animation->size().height()))
                break;
            _animation->addFrame();
            setCurrentFrame(_animation->frameCount() - 1);
            break;
        case AnimationControlWidget::DeleteFrame: {
            // Removing the frame may already have pulled _currentFrame back.
            const int deleted = _currentFrame;
            _animation->removeFrame(deleted);
            // Set directly rather than through setCurrentFrame, whose equality check would skip
            // the update if removeFrame already moved _currentFrame. Deleting frame 2 shows frame
            // 1; deleting frame 0 stays on 0.
            _currentFrame = std::max(deleted - 1, 0);
            _frameEditor.setCurrentFrame(_currentFrame);
            showFrameNumber();
            break;
        }
        // Loop and PingPong change nothing here; the preview always wraps.
        case AnimationControlWidget::Loop:
        case AnimationControlWidget::PingPong:
            break;
        }
    }
    // Repaints after every button, including those that changed nothing.
    update();
}

void AnimationEditorWidget::changeTileState(ToolButton button, bool checked)
{
    switch (button) {
    case ToolButton::ZoomIn:
        _frameEditor.zoomIn();
        break;
    case ToolButton::ZoomOut:
        _frameEditor.zoomOut();
        break;
    case ToolButton::RotateCW:
        _frameEditor.setRotated(checked);
        break;
    case ToolButton::Flip:
        _frameEditor.setFlipped(checked);
        break;
    case ToolButton::Mirror:
        _frameEditor.setMirrored(checked);
        break;
    case ToolButton::PaintPalette:
        // Resets the palette offsets of the block's cells; with no block, it does nothing.
        if (_animation)
            _animation->updateOffsets();
        break;
    default:
        qWarning("Unhandled tool button");
        break;
    }
}

void AnimationEditorWidget::selectionChanged()
{
    const AnimationFrame::Cell cell = _frameEditor.selectedCell();
    _toolPalette.setButtonChecked(ToolButton::RotateCW, cell.rotate);
    _toolPalette.setButtonChecked(ToolButton::Flip, cell.flip);
    _toolPalette.setButtonChecked(ToolButton::Mirror, cell.mirror);
    // Only a change the user makes reaches the cell, not one the field makes
    // to an offset it cannot show.
    const QSignalBlocker blocker(&_offsetSpin);
    // The blocker keeps this write from reaching setOffset, so the cell is not rewritten with the
    // field's clamped value.
    _offsetSpin.setValue(cell.offset);
}

} // namespace BlockEditor
