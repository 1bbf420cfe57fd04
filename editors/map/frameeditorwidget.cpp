/*
 * Draws the current frame of an animation as a grid of zoomed square cells and edits those cells
 * through drops, mouse selection and a flag menu. setAnimation connects the animation's signals
 * and resets the frame and the selection. setCurrentFrame clamps the frame index and tells
 * listeners. The selected cell, kept in _selectedCell with -1 for none, is what the flag slots,
 * the menu actions and selectedCellChanged act on. Drops go through dragMimeType and readDrop,
 * which pick the sprite or tile record format from the animation kind, and painting asks the
 * installed image provider for each cell's picture.
 */
#include "frameeditorwidget.h"

#include "editors/pixel/spritelist.h"
#include "editors/pixel/tilepickergrid.h"
#include "model/animation.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace AnimationEditor {

namespace {

// Zoom doubles from its start of 8 up to this, and halves down to 1.
constexpr int MaxZoom = 64;
// Palette offsets pick one of sixteen banks of sixteen colours.
constexpr int OffsetCount = 16;

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

FrameEditorWidget::FrameEditorWidget(QWidget *parent)
    : QWidget(parent)
{
    // The three default actions are checkable and owned by this widget; triggering any of them
    // writes all three flags to the selected cell.
    _menu = new QMenu(QStringLiteral("Frame"), this);
    auto makeAction = [this](const QString &text) {
        auto *action = new QAction(text, this);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &FrameEditorWidget::applyCellActions);
        _menu->addAction(action);
        return action;
    };
    _rotatedAction = makeAction(QStringLiteral("Rotated"));
    _flippedAction = makeAction(QStringLiteral("Flipped"));
    _mirroredAction = makeAction(QStringLiteral("Mirrored"));

    // paintEvent fills every pixel it is asked to repaint, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The size comes only from sizeHint, which resizeToContents applies.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAcceptDrops(true);
    setMouseTracking(true);
    // A click here takes the keys back from the size and delay fields, so
    // Undo and Redo reach the animation again.
    setFocusPolicy(Qt::ClickFocus);
    // Stays disabled, and painted grey, until an animation is set.
    setEnabled(false);
}

FrameEditorWidget::~FrameEditorWidget() = default;

void FrameEditorWidget::setAnimation(Animation *animation)
{
    // Drops every connection from the old animation to this widget, the lambdas below included.
    if (_animation)
        _animation->disconnect(this);
    _animation = animation;
    // Frame and selection start over because the old ones may not exist in the new animation.
    _currentFrame = 0;
    _selectedCell = QPoint(-1, -1);
    if (animation) {
        connect(animation, &Animation::sizeChanged, this, &FrameEditorWidget::resizeToContents);
        connect(animation, &Animation::frameChanged, this, [this] { update(); });
        // setCurrentFrame clamps the index again, so removed frames never leave it past the end,
        // and it re-emits the frame and cell signals so listeners read the new content.
        connect(animation, &Animation::contentChanged, this, [this] { setCurrentFrame(_currentFrame); });
        setEnabled(true);
    } else {
        setEnabled(false);
    }
    resizeToContents();
}

void FrameEditorWidget::setImageProvider(ImageProvider provider)
{
    _imageProvider = std::move(provider);
    update();
}

void FrameEditorWidget::setIndexCount(IndexCount count)
{
    _indexCount = std::move(count);
}

void FrameEditorWidget::setCellActions(QAction *rotated, QAction *flipped, QAction *mirrored)
{
    // Only actions this widget made are deleted; actions an owner passed earlier are only taken
    // out of the menu.
    for (const QPointer<QAction> &own : {_rotatedAction, _flippedAction, _mirroredAction}) {
        if (own && own->parent() == this)
            own->deleteLater();
    }
    _menu->clear();
    _rotatedAction = rotated;
    _flippedAction = flipped;
    _mirroredAction = mirrored;
    // Null actions stay out of the menu; mouseReleaseEvent and applyCellActions skip them too.
    for (QAction *action : {rotated, flipped, mirrored}) {
        if (action)
            _menu->addAction(action);
    }
}

int FrameEditorWidget::cellSize() const
{
    // Without an animation a cell is 8 pixels; 8-pixel cells at zoom 8 give 64.
    return (_animation ? _animation->cellSize() : 8) * _zoom;
}

QPointer<AnimationFrame> FrameEditorWidget::currentFrame() const
{
    if (!_animation || _animation->frameCount() < 1)
        return {};
    return _animation->frame(_currentFrame);
}

void FrameEditorWidget::setCurrentFrame(int index)
{
    if (!_animation)
        return;
    // Clamped to 0..frameCount-1: with 5 frames, 7 gives 4 and -3 gives 0; with no frames min(0,
    // -1) is -1, and the outer max makes it 0.
    _currentFrame = std::max(0, std::min(std::max(index, 0), _animation->frameCount() - 1));
    update();
    Q_EMIT currentFrameChanged(_currentFrame);
    // The same cell holds other data in another frame, so its listeners are told again.
    if (_selectedCell.x() >= 0)
        Q_EMIT selectedCellChanged(_selectedCell);
}

void FrameEditorWidget::firstFrame()
{
    setCurrentFrame(0);
}

void FrameEditorWidget::lastFrame()
{
    if (_animation)
        setCurrentFrame(_animation->frameCount() - 1);
}

void FrameEditorWidget::nextFrame()
{
    setCurrentFrame(_currentFrame + 1);
}

void FrameEditorWidget::previousFrame()
{
    setCurrentFrame(_currentFrame - 1);
}

void FrameEditorWidget::addFrame()
{
    if (!_animation)
        return;
    _animation->addFrame();
    lastFrame();
}

void FrameEditorWidget::deleteFrame()
{
    if (!_animation)
        return;
    const int index = _currentFrame;
    _animation->removeFrame(index);
    // Moves to the frame before the removed one; removing frame 0 gives -1, which setCurrentFrame
    // clamps to 0.
    setCurrentFrame(index - 1);
}

AnimationFrame::Cell FrameEditorWidget::selectedCell() const
{
    const QPointer<AnimationFrame> frame = currentFrame();
    if (!frame || !isValidCell(_selectedCell.x(), _selectedCell.y()))
        return {};
    // Frame cells are addressed row first, so y comes before x here and in every setter below.
    return frame->cell(_selectedCell.y(), _selectedCell.x());
}

bool FrameEditorWidget::isValidCell(int x, int y) const
{
    if (!_animation)
        return false;
    const QSize size = _animation->size();
    return x >= 0 && x < size.width() && y >= 0 && y < size.height();
}

QPoint FrameEditorWidget::cellAt(QPointF position) const
{
    const int size = cellSize();
    // Integer division: with 64-pixel cells, (130, 70) falls in cell (2, 1). Callers check the
    // result with isValidCell.
    return QPoint(int(position.x()) / size, int(position.y()) / size);
}

void FrameEditorWidget::selectCell(QPoint cell)
{
    _selectedCell = cell;
    Q_EMIT selectedCellChanged(cell);
    update();
}

QString FrameEditorWidget::dragMimeType() const
{
    // Animations of kind 1 take sprites from the sprite list; all others take tiles from the tile
    // picker.
    if (_animation && _animation->kind() == 1)
        return QString::fromLatin1(SpriteEditor::SpriteList::MimeType);
    return QString::fromLatin1(TilePickerGrid::DragFormat);
}

void FrameEditorWidget::resizeToContents()
{
    // resize applies the new size at once, and updateGeometry tells the layout, which takes this
    // widget's fixed size from sizeHint.
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize FrameEditorWidget::sizeHint() const
{
    const int size = cellSize();
    if (!_animation)
        return QSize(size, size);
    // One cell size per column and row: a 4x3 animation with 64-pixel cells asks for 256x192.
    return QSize(_animation->size().width() * size, _animation->size().height() * size);
}

bool FrameEditorWidget::readDrop(const QMimeData *data, int &index, int &offset) const
{
    if (!data)
        return false;
    int readIndex = 0;
    int readOffset = 0;
    // Sprite records carry only an index, so their offset stays 0. Tile records also carry a
    // palette offset, which must name one of the 16 banks.
    if (_animation && _animation->kind() == 1) {
        if (!data->hasFormat(SpriteEditor::SpriteList::MimeType)
            || !SpriteEditor::SpriteList::readDragRecord(data->data(SpriteEditor::SpriteList::MimeType), readIndex))
            return false;
    } else {
        if (!TilePickerGrid::readDragRecord(data, readIndex, readOffset))
            return false;
        if (readOffset < 0 || readOffset >= OffsetCount)
            return false;
    }
    // The record may come from another program: it must name an existing tile or sprite.
    if (readIndex < 0 || (_indexCount && readIndex >= _indexCount()))
        return false;
    // The outputs are written only on success.
    index = readIndex;
    offset = readOffset;
    return true;
}

void FrameEditorWidget::setRotated(bool rotated)
{
    // Each flag slot edits the selected cell of the current frame and does nothing when no cell is
    // selected.
    if (AnimationFrame *frame = editableFrame())
        frame->setCellRotate(_selectedCell.y(), _selectedCell.x(), rotated);
}

void FrameEditorWidget::setFlipped(bool flipped)
{
    if (AnimationFrame *frame = editableFrame())
        frame->setCellFlip(_selectedCell.y(), _selectedCell.x(), flipped);
}

void FrameEditorWidget::setMirrored(bool mirrored)
{
    if (AnimationFrame *frame = editableFrame())
        frame->setCellMirror(_selectedCell.y(), _selectedCell.x(), mirrored);
}

void FrameEditorWidget::setOffset(int offset)
{
    if (AnimationFrame *frame = editableFrame())
        frame->setCellOffset(_selectedCell.y(), _selectedCell.x(), offset);
}

void FrameEditorWidget::zoomIn()
{
    _zoom = std::min(2 * _zoom, MaxZoom);
    resizeToContents();
}

void FrameEditorWidget::zoomOut()
{
    _zoom = std::max(_zoom / 2, 1);
    resizeToContents();
}

AnimationFrame *FrameEditorWidget::editableFrame() const
{
    // Only x is checked: selectCell and the resets set both coordinates together.
    if (_selectedCell.x() < 0)
        return nullptr;
    return currentFrame();
}

void FrameEditorWidget::applyCellActions()
{
    // Writes all three flags at once from the actions' checked states, which mouseReleaseEvent
    // took from the cell before the menu opened, so an unchanged flag is written back as it was.
    AnimationFrame *frame = editableFrame();
    if (!frame)
        return;
    const int row = _selectedCell.y();
    const int column = _selectedCell.x();
    if (_rotatedAction)
        frame->setCellRotate(row, column, _rotatedAction->isChecked());
    if (_flippedAction)
        frame->setCellFlip(row, column, _flippedAction->isChecked());
    if (_mirroredAction)
        frame->setCellMirror(row, column, _mirroredAction->isChecked());
    Q_EMIT selectedCellChanged(_selectedCell);
}

QRect FrameEditorWidget::cellRect(QPoint cell) const
{
    const int size = cellSize();
    // Ends two pixels short of the next cell: with 64-pixel cells, cell (1, 0) spans (64, 0) to
    // (126, 62), so column 127 stays free and neighbouring outlines never touch.
    return QRect(QPoint(size * cell.x(), size * cell.y()),
                 QPoint(size * (cell.x() + 1) - 2, size * (cell.y() + 1) - 2));
}

void FrameEditorWidget::mousePressEvent(QMouseEvent *event)
{
    // Stored because buttons() in the release event no longer holds the button just released.
    _pressedButtons = event->buttons();
}

void FrameEditorWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint cell = cellAt(event->position());
    // Taken and cleared, so a release with no press here counts as no button.
    const Qt::MouseButtons buttons = std::exchange(_pressedButtons, Qt::NoButton);
    if (!isValidCell(cell.x(), cell.y()))
        return;
    selectCell(cell);
    // A left click only selects; a right click also opens the flag menu.
    if (!(buttons & Qt::RightButton))
        return;
    const AnimationFrame::Cell selected = selectedCell();
    if (_rotatedAction)
        _rotatedAction->setChecked(selected.rotate);
    if (_flippedAction)
        _flippedAction->setChecked(selected.flip);
    if (_mirroredAction)
        _mirroredAction->setChecked(selected.mirror);
    // popup returns at once; a chosen action reaches the cell through its trigger.
    _menu->popup(event->globalPosition().toPoint());
}

void FrameEditorWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag left unaccepted here gets no move or drop events.
    if (event->mimeData() && event->mimeData()->hasFormat(dragMimeType()))
        event->accept();
}

void FrameEditorWidget::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint cell = cellAt(event->position());
    // The highlight follows the cursor and vanishes outside the grid.
    _dropTarget = isValidCell(cell.x(), cell.y()) ? cell : QPoint(-1, -1);
    update();
}

void FrameEditorWidget::dragLeaveEvent(QDragLeaveEvent *)
{
    _dropTarget = QPoint(-1, -1);
    update();
}

void FrameEditorWidget::dropEvent(QDropEvent *event)
{
    // The highlight is cleared on every drop, accepted or not.
    _dropTarget = QPoint(-1, -1);
    update();
    const QPointer<AnimationFrame> frame = currentFrame();
    if (!frame || !event->mimeData() || !event->mimeData()->hasFormat(dragMimeType()))
        return;
    int index = 0;
    int offset = 0;
    if (!readDrop(event->mimeData(), index, offset)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint cell = cellAt(event->position());
    if (!isValidCell(cell.x(), cell.y()))
        return;
    frame->setCellIndex(cell.y(), cell.x(), index);
    // Sprite cells take only the index; tile cells also take the palette offset from the record.
    if (_animation->kind() != 1)
        frame->setCellOffset(cell.y(), cell.x(), offset);
    selectCell(cell);
}

void FrameEditorWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPointer<AnimationFrame> frame = currentFrame();
    // Without an animation or a frame, only the area being repainted is greyed.
    if (!isEnabled() || !frame) {
        painter.fillRect(event->rect(), Qt::darkGray);
        return;
    }
    painter.fillRect(rect(), Qt::black);

    const int size = cellSize();
    if (_imageProvider) {
        const QSize cells = frame->size();
        for (int row = 0; row < cells.height(); ++row) {
            for (int column = 0; column < cells.width(); ++column) {
                const QRect target(column * size, row * size, size, size);
                // Cells outside the area being repainted are skipped, so the provider is asked
                // only for what Qt will show.
                if (!event->rect().intersects(target))
                    continue;
                // The provider gets the whole cell, flags and offset included; a null image leaves
                // the black background.
                const QImage image = _imageProvider(frame->cell(row, column));
                if (!image.isNull())
                    painter.drawImage(target, image);
            }
        }
    }

    if (_dropTarget.x() >= 0) {
        QColor highlight = palette().color(QPalette::Highlight);
        // Half transparent, so the picture under the drop target stays visible.
        highlight.setAlpha(128);
        const QRect target = cellRect(_dropTarget);
        painter.fillRect(target, highlight);
        painter.setPen(QPen(highlight, 1));
        painter.drawRect(target);
    }
    if (_selectedCell.x() >= 0) {
        const QRect selection = cellRect(_selectedCell);
        painter.setBrush(Qt::NoBrush);
        // A solid black outline under a grey dotted one keeps the selection visible on both light
        // and dark pictures.
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(selection);
        painter.setPen(QPen(QColor(127, 127, 127), 1, Qt::DotLine));
        painter.drawRect(selection);
    }
}

bool FrameEditorWidget::event(QEvent *event)
{
    // Only tool tips are handled here; every other event goes to QWidget.
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QPoint cell = cellAt(help->pos());
    if (currentFrame() && isValidCell(cell.x(), cell.y())) {
        const AnimationFrame::Cell shown = currentFrame()->cell(cell.y(), cell.x());
        QToolTip::showText(help->globalPos(),
                           QStringLiteral("Index:\t%1\nOffset:\t%2\nFlip\t%3\nMirror:\t%4\nRotate:\t%5")
                               .arg(shown.index)
                               .arg(shown.offset)
                               .arg(yesNo(shown.flip), yesNo(shown.mirror), yesNo(shown.rotate)),
                           this);
    } else {
        QToolTip::hideText();
        // Outside the grid the tip is hidden, yet true is returned, so the event still counts as
        // handled.
        event->ignore();
    }
    return true;
}

} // namespace AnimationEditor
