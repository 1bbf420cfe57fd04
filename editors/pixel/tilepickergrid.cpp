/*
 * Draws every tile of a TileSet as a grid of cells 8 * zoom pixels wide and maps mouse positions
 * to tile indices through indexAt. Clicks, drags, the wheel and the context menu become selection,
 * zoom and TileSet edits. The selection and the copied tile are stored with the set's
 * IndexVersion, and followTileSet remaps them through IndexRenumbering after each structural edit,
 * undo or redo. A drop acts only for drags started on this grid, and it takes its source tile from
 * the stored press position.
 */
#include "tilepickergrid.h"

#include "history/pixeleditcommand.h"
#include "model/nximage.h"
#include "model/sameindices.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIODevice>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Tiles past the 512 the Next can address are shown dimmed.
constexpr int AddressableTiles = 512;

} // namespace

TilePickerGrid::TilePickerGrid(QWidget *parent)
    : QWidget(parent)
    , _menu(this)
    , _zoomGroup(this)
{
    // Height follows width: the layout asks heightForWidth for the rows that the current column
    // count needs.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // paintEvent fills the whole rect black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers move events with no button held, which hover and the tooltips need.
    setMouseTracking(true);
    setAcceptDrops(true);

    // At most one level is checked, and none when the zoom is not 1, 2, 4 or 8, as with the
    // starting 6.
    _zoomGroup.setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    auto *zoomIn = new QAction(tr("Zoom In"), this);
    connect(zoomIn, &QAction::triggered, this, [this] { setZoom(_zoom + 1); });
    auto *zoomOut = new QAction(tr("Zoom Out"), this);
    connect(zoomOut, &QAction::triggered, this, [this] { setZoom(_zoom - 1); });
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    _zoomActions << zoomIn << zoomOut << separator;
    for (int level : {1, 2, 4, 8}) {
        auto *action = new QAction(QString("%1x").arg(level), this);
        action->setCheckable(true);
        action->setData(level);
        _zoomGroup.addAction(action);
        connect(action, &QAction::triggered, this, [this, level] { setZoom(level); });
        _zoomActions << action;
    }

    _menu.addActions(_zoomActions);
    _menu.addSeparator();
    connect(_menu.addAction(tr("Clear")), &QAction::triggered, this, [this] { clearTile(_clickedIndex); });
    // Copy stores only the index and the numbering it was taken at; Paste later copies whatever
    // that tile holds at that moment, with the index remapped in between by followTileSet.
    connect(_menu.addAction(tr("Copy Image")), &QAction::triggered, this, [this] {
        _copySource = _clickedIndex;
        if (_tileSet)
            _version = _tileSet->indexVersion();
    });
    connect(_menu.addAction(tr("Paste Image")), &QAction::triggered, this, [this] {
        if (_tileSet && _copySource >= 0)
            _tileSet->copyTile(_copySource, _clickedIndex);
    });
    connect(_menu.addAction(tr("Insert")), &QAction::triggered, this, [this] {
        if (_tileSet)
            _tileSet->insertTile(_clickedIndex);
        update();
    });
    connect(_menu.addAction(tr("Delete")), &QAction::triggered, this, [this] {
        if (_tileSet)
            _tileSet->deleteTile(_clickedIndex);
        update();
    });
    // Syncs the level checkmarks to the starting zoom.
    setZoom(_zoom);
}

void TilePickerGrid::setUndoStackLookup(UndoStackLookup lookup)
{
    _undoStackLookup = std::move(lookup);
}

// The clear happens even without a stack. It becomes an undo step only when the lookup gives a
// stack for the set's id and the pixel indices actually changed, so clearing an already empty tile
// pushes nothing.
void TilePickerGrid::clearTile(int index)
{
    // A null image pointer for index, or no set, leaves everything as it is.
    if (!_tileSet || !_tileSet->image(index))
        return;
    const QImage before = *_tileSet->image(index);
    _tileSet->clearImage(index);
    const QImage after = *_tileSet->image(index);
    QUndoStack *stack = _undoStackLookup ? _undoStackLookup(_tileSet->id()) : nullptr;
    if (!stack || sameIndices(before, after))
        return;
    if (QUndoCommand *command = PixelEditCommand::tileEdit(tr("Clear Tile"), _tileSet, index, before, after,
                                                           QVariant(), PixelEditCommand::NoMerge))
        stack->push(command);
}

void TilePickerGrid::setTileSet(TileSet *tileSet)
{
    if (tileSet == _tileSet)
        return;
    // Drops every connection from the old set to this grid, including the ones made below.
    if (_tileSet)
        _tileSet->disconnect(this);
    _tileSet = tileSet;
    if (_tileSet) {
        // Every change of the tile count changes the grid's height; without
        // the new size the last tiles could not be scrolled to.
        connect(_tileSet, &TileSet::restored, this, &TilePickerGrid::fitToContents);
        connect(_tileSet, &TileSet::tileInserted, this, &TilePickerGrid::fitToContents);
        connect(_tileSet, &TileSet::tileDeleted, this, &TilePickerGrid::fitToContents);
        // An edit announces its numbering at its end, an undo or redo by restored.
        connect(_tileSet, &TileSet::structureChanged, this, &TilePickerGrid::followTileSet);
        connect(_tileSet, &TileSet::restored, this, &TilePickerGrid::followTileSet);
        // Baseline for followTileSet; the indices reset below all belong to the old set.
        _version = _tileSet->indexVersion();
    }
    _hoverIndex = -1;
    _selectedIndex = -1;
    _dropTarget = -1;
    _clickedIndex = -1;
    _copySource = -1;
    fitToContents();
}

void TilePickerGrid::followTileSet()
{
    if (!_tileSet)
        return;
    // Renumbering from the version the held indices were taken at to the current one; the hover,
    // drop target and clicked indices are not remapped.
    const IndexVersion now = _tileSet->indexVersion();
    const IndexRenumbering renumbering(_version, now);
    _version = now;
    // The map views follow the same numbering themselves: nothing is announced.
    if (_selectedIndex >= 0)
        _selectedIndex = renumbering.map(_selectedIndex);
    if (_copySource >= 0)
        _copySource = renumbering.map(_copySource);
    update();
}

void TilePickerGrid::fitToContents()
{
    // updateGeometry tells the layout the hint changed; the explicit resize applies the new height
    // at the current width right away.
    updateGeometry();
    resize(sizeHint());
    update();
}

void TilePickerGrid::setZoom(int zoom)
{
    // Clamped to 1..16, so Ctrl+wheel at 16 stays at 16; a zoom with no level action, such as 3,
    // unchecks every level action.
    _zoom = std::clamp(zoom, 1, 16);
    for (QAction *action : std::as_const(_zoomActions))
        if (action->isCheckable())
            action->setChecked(action->data().toInt() == _zoom);
    updateGeometry();
    update();
}

void TilePickerGrid::setSelectedIndex(int index)
{
    if (index == _selectedIndex)
        return;
    _selectedIndex = index;
    // An index set from outside is in the current numbering, so the baseline moves with it.
    if (_tileSet)
        _version = _tileSet->indexVersion();
    Q_EMIT selectedIndexChanged(index);
    update();
}

QSize TilePickerGrid::gridSize(int width) const
{
    if (!_tileSet)
        return QSize(1, 1);
    // A picker narrower than one cell still shows every tile, in one column.
    const int columns = std::max(1, width / (8 * _zoom));
    // Rows are count / columns + 1, so 10 tiles in 4 columns give 3 rows.
    return QSize(columns, _tileSet->count() / columns + 1);
}

int TilePickerGrid::heightForWidth(int width) const
{
    // Without a set the grid asks for the height of two cells.
    if (!_tileSet)
        return _zoom * 16;
    // Example: zoom 6 and width 200 give 48 px cells, 4 columns and, for 10 tiles, 3 rows, so 144
    // px.
    return _zoom * gridSize(width).height() * 8;
}

QSize TilePickerGrid::sizeHint() const
{
    if (!_tileSet)
        return QWidget::sizeHint();
    // Keeps the current width and asks only for the matching height.
    return QSize(width(), heightForWidth(width()));
}

int TilePickerGrid::indexAt(QPoint position) const
{
    if (!_tileSet || position.x() < 0 || position.y() < 0)
        return -1;
    const int cell = 8 * _zoom;
    const int columns = gridSize(width()).width();
    const int column = position.x() / cell;
    // Points right of the last whole column, in the leftover strip, hit no tile.
    if (column >= columns)
        return -1;
    // Example: zoom 6, width 200, point (100, 60) gives column 2, row 1 and index 2 + 1 * 4 = 6.
    // The row product is widened to 64 bits before the count check.
    const qint64 index = column + qint64(position.y() / cell) * columns;
    return index < _tileSet->count() ? int(index) : -1;
}

QByteArray TilePickerGrid::dragRecord(int index, int offset)
{
    QByteArray record;
    // QDataStream writes big-endian by default, so the record is 8 bytes.
    QDataStream stream(&record, QIODevice::WriteOnly);
    stream << qint32(index) << qint32(offset);
    return record;
}

bool TilePickerGrid::readDragRecord(const QMimeData *data, int &index, int &offset)
{
    if (!data || !data->hasFormat(DragFormat))
        return false;
    const QByteArray record = data->data(DragFormat);
    // The record must hold exactly two qint32 values; whenever this returns false, index and
    // offset are left untouched.
    if (record.size() != 8)
        return false;
    QDataStream stream(record);
    qint32 tile = 0;
    qint32 bank = 0;
    stream >> tile >> bank;
    index = tile;
    offset = bank;
    return true;
}

bool TilePickerGrid::acceptsDrag(const QMimeData *data, const QObject *source) const
{
    // The drop takes its tile from this grid's own press, so a drag that began
    // anywhere else (another widget, another copy of the program) must not act.
    return data && data->hasFormat(DragFormat) && source == this;
}

bool TilePickerGrid::dropTile(const QMimeData *data, const QObject *source, QPoint position,
                              Qt::KeyboardModifiers modifiers)
{
    if (!acceptsDrag(data, source))
        return false;
    bool changed = false;
    // The source tile is the one under the stored press position, not the index in the record.
    const int from = indexAt(_pressPosition);
    const int to = indexAt(position);
    if (_tileSet && from >= 0 && to >= 0) {
        // Modifiers must match exactly: Shift+Ctrl, or Ctrl alone, changes nothing but still
        // clears the drop highlight.
        if (modifiers == Qt::ShiftModifier) {
            _tileSet->copyTile(from, to);
            changed = true;
        } else if (modifiers == Qt::NoModifier) {
            _tileSet->moveTile(from, to);
            changed = true;
        }
    }
    _dropTarget = -1;
    update();
    return changed;
}

void TilePickerGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!_tileSet)
        return;

    QPen dotted(Qt::white, 2, Qt::DotLine);
    const int columns = gridSize(width()).width();
    const int cell = 8 * _zoom;
    const bool underMouse = testAttribute(Qt::WA_UnderMouse);
    for (int i = 0; i < _tileSet->count(); ++i) {
        // Cells sit 8 * zoom apart and are drawn one pixel smaller, which leaves a black line
        // between them; at zoom 6 that is 47 px squares on a 48 px pitch.
        const QRect square((i % columns) * cell, (i / columns) * cell, cell - 1, cell - 1);
        // A tile cleared without a palette has no colour table to draw with.
        if (const QImage *image = _tileSet->image(i); image && !image->isNull())
            painter.drawImage(square, drawableImage(*image));
        // The drop highlight takes precedence over hover, and both show only while the pointer is
        // over the grid.
        if (underMouse && i == _dropTarget) {
            painter.setPen(Qt::black);
            painter.drawRect(square);
            painter.setPen(dotted);
            painter.drawRect(square);
        } else if (underMouse && i == _hoverIndex) {
            painter.fillRect(square, QColor(160, 160, 255, 80));
            painter.setPen(QColor(160, 160, 255, 128));
            painter.drawRect(square);
        }
        if (i == _selectedIndex) {
            // The selection frame is drawn after either highlight, so it stays visible on top of
            // them.
            const QRect frame = square.adjusted(0, 0, -1, -1);
            painter.setPen(Qt::black);
            painter.drawRect(frame);
            painter.setPen(dotted);
            painter.drawRect(frame);
        }
        if (i > AddressableTiles)
            painter.fillRect(square, QColor(0, 0, 0, 64));
    }
}

void TilePickerGrid::mousePressEvent(QMouseEvent *event)
{
    // Kept for release and move: in a release event buttons() no longer holds the released button,
    // and a drag needs its start point.
    _pressedButtons = event->buttons();
    _pressPosition = event->position().toPoint();
}

void TilePickerGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index < 0)
        return;
    // A left release selects the tile and a right release opens the context menu for it; a release
    // off any tile does neither.
    if (_pressedButtons & Qt::LeftButton) {
        setSelectedIndex(index);
    } else if (_pressedButtons & Qt::RightButton) {
        _clickedIndex = index;
        _menu.popup(event->globalPosition().toPoint());
    }
}

void TilePickerGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index >= 0)
        Q_EMIT itemDoubleClicked(index + 1);
}

void TilePickerGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!_tileSet)
        return;
    const QPoint position = event->position().toPoint();
    const int index = indexAt(position);
    if (index != _hoverIndex) {
        _hoverIndex = index;
        if (index < 0)
            setToolTip(QString());
        else
            setToolTip(QString("Index: %1\nPalette Offset: %2").arg(index).arg(_tileSet->tileOffset(index)));
        update();
    }

    // A drag starts only when the left button was pressed here and is still held, and the pointer
    // has moved at least the platform drag distance.
    if (!(event->buttons() & Qt::LeftButton) || !(_pressedButtons & Qt::LeftButton))
        return;
    if ((position - _pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    const int source = indexAt(_pressPosition);
    if (source < 0)
        return;
    // Hover is cleared so the source cell shows no highlight during the drag.
    _hoverIndex = -1;
    update();

    auto *data = new QMimeData;
    data->setData(DragFormat, dragRecord(source, _tileSet->tileOffset(source)));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const int cell = 8 * _zoom;
    if (const QImage *image = _tileSet->image(source); image && !image->isNull())
        drag->setPixmap(QPixmap::fromImage(drawableImage(*image).scaled(cell, cell)));
    // exec runs the drag to its end before returning; only a move is offered.
    drag->exec(Qt::MoveAction);
}

void TilePickerGrid::leaveEvent(QEvent *)
{
    if (_hoverIndex >= 0) {
        _hoverIndex = -1;
        update();
    }
}

void TilePickerGrid::wheelEvent(QWheelEvent *event)
{
    // Ctrl counts whether it comes from the event or from the current keyboard state.
    const Qt::KeyboardModifiers modifiers = event->modifiers() | QApplication::keyboardModifiers();
    if (!(modifiers & Qt::ControlModifier)) {
        // Without Ctrl the base class ignores the event, so it reaches the scroll area and
        // scrolls.
        QWidget::wheelEvent(event);
        return;
    }
    // One zoom step per wheel event, whatever the size of the delta.
    setZoom(event->angleDelta().y() > 0 ? _zoom + 1 : _zoom - 1);
    event->accept();
}

void TilePickerGrid::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags not begun on this grid are left unaccepted, so Qt sends no move or drop events for
    // them here.
    if (acceptsDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
}

void TilePickerGrid::dragMoveEvent(QDragMoveEvent *event)
{
    const int target = indexAt(event->position().toPoint());
    // Repaints only when the cell under the pointer changes; off the tiles the target is -1.
    if (target != _dropTarget) {
        _dropTarget = target;
        update();
    }
}

void TilePickerGrid::dropEvent(QDropEvent *event)
{
    // Accepting tells the drag source that the drop was taken; dropTile checks the source again
    // and makes the tile edit.
    if (acceptsDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    dropTile(event->mimeData(), event->source(), event->position().toPoint(), event->modifiers());
    QWidget::dropEvent(event);
}
