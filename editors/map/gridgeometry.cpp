/*
 * Converts between widget pixels, map cells and map pixels for the map grid, using three pieces of
 * state: the cell size in widget pixels, the scroll position in cells, and _mapRect, the centred
 * part of the widget that shows whole cells. setBaseCellSize, setZoom and fitTo set the cell size,
 * and updateMapRect then derives _mapRect from it and the widget. Every conversion reads both
 * values, so the conversions work with the old rectangle until updateMapRect runs again after a
 * change of size, zoom, viewport or widget.
 */
#include "gridgeometry.h"

#include <QStyle>
#include <QtMath>

#include <algorithm>

namespace MapEditor {

// Every conversion divides by the cell size; a grid size of 0 from a damaged
// preferences file must not turn that into a crash.
static int usableCellSize(int size)
{
    return std::max(1, size);
}

void GridGeometry::setBaseCellSize(int size)
{
    _baseCellSize = size;
    // A base of 16 at zoom 4 gives 64-pixel cells.
    _cellSize = usableCellSize(_baseCellSize * _zoom);
}

void GridGeometry::setZoom(int zoom)
{
    if (zoom >= MinZoom && zoom <= MaxZoom)
        _zoom = zoom;
    _cellSize = usableCellSize(_zoom * _baseCellSize);
}

void GridGeometry::fitTo(QSize widgetSize, QSize mapSize)
{
    // The cell size becomes whatever fits, not zoom times base: an 800x600 widget and a 32x32 map
    // give min(25, 18) = 18 pixels.
    _zoom = 1;
    _cellSize = usableCellSize(_baseCellSize);
    const QSize area = _viewPortEnabled ? _viewPortSize : mapSize;
    // An empty map or viewport counts as one cell, so the division below never divides by zero.
    const int columns = std::max(1, area.width());
    const int rows = std::max(1, area.height());
    _cellSize = std::max(1, std::min(widgetSize.width() / columns, widgetSize.height() / rows));
}

void GridGeometry::setViewPort(bool enabled, QSize cells)
{
    _viewPortEnabled = enabled;
    _viewPortSize = cells;
}

bool GridGeometry::scrollBy(QPoint step, QSize mapSize)
{
    const QSize visible = visibleSize();
    // Scroll runs from 0 to the map size minus the visible size: a 64-column map showing 20
    // columns scrolls to 44 at most.
    if (step.x() > 0 && _scroll.x() < mapSize.width() - visible.width()) {
        _scroll.rx() += 1;
        return true;
    }
    if (step.x() < 0 && _scroll.x() > 0) {
        _scroll.rx() -= 1;
        return true;
    }
    if (step.y() > 0 && _scroll.y() < mapSize.height() - visible.height()) {
        _scroll.ry() += 1;
        return true;
    }
    if (step.y() < 0 && _scroll.y() > 0) {
        _scroll.ry() -= 1;
        return true;
    }
    return false;
}

void GridGeometry::updateMapRect(QRect widgetRect, QSize mapSize)
{
    // Only whole cells count, capped by the viewport and the map, and the result is centred: an
    // 810x600 widget with 32-pixel cells holds 25x18, and a 20x30 map cuts that to 20x18, a
    // 640x576 rectangle 85 pixels in from the left and 12 from the top.
    int columns = widgetRect.width() / _cellSize;
    int rows = widgetRect.height() / _cellSize;
    if (_viewPortEnabled) {
        columns = std::min(columns, _viewPortSize.width());
        rows = std::min(rows, _viewPortSize.height());
    }
    columns = std::max(0, std::min(columns, mapSize.width()));
    rows = std::max(0, std::min(rows, mapSize.height()));
    _mapRect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                   QSize(_cellSize * columns, _cellSize * rows), widgetRect);
}

QSize GridGeometry::visibleSize() const
{
    return QSize(_mapRect.width() / _cellSize, _mapRect.height() / _cellSize);
}

QSize GridGeometry::hiddenCells(QSize mapSize) const
{
    // How far each scroll position can go; zero when the whole map is shown.
    return mapSize - visibleSize();
}

QRect GridGeometry::visibleCells() const
{
    return QRect(_scroll, visibleSize());
}

QPoint GridGeometry::snapCell(QPoint cell) const
{
    if (_snap < 2)
        return cell;
    // Integer division rounds toward zero: with a snap of 4, cell 7 becomes 4.
    return QPoint((cell.x() / _snap) * _snap, (cell.y() / _snap) * _snap);
}

QPoint GridGeometry::cellAt(QPoint widget) const
{
    const QPoint offset = widget - _mapRect.topLeft();
    return _scroll + snapCell(QPoint(offset.x() / _cellSize, offset.y() / _cellSize));
}

QPoint GridGeometry::cellAtUnsnapped(QPoint widget) const
{
    const QPoint offset = widget - _mapRect.topLeft();
    return QPoint(offset.x() / _cellSize, offset.y() / _cellSize) + _scroll;
}

QRect GridGeometry::cellRectFromWidget(QRect widget) const
{
    const double size = _cellSize;
    // floor puts points left of or above the map rectangle on negative cells: with 32-pixel cells,
    // an edge 5 pixels to the left gives -1, where integer division would give 0.
    auto cell = [size](int edge, int origin) { return int(std::floor((edge - origin) / size)); };
    const QPoint topLeft(cell(widget.left(), _mapRect.left()), cell(widget.top(), _mapRect.top()));
    const QPoint bottomRight(cell(widget.right(), _mapRect.left()), cell(widget.bottom(), _mapRect.top()));
    return QRect(topLeft + _scroll, bottomRight + _scroll);
}

QRect GridGeometry::widgetRectFromCells(QRect cells) const
{
    return QRect(_mapRect.topLeft() + _cellSize * (cells.topLeft() - _scroll),
                 QSize(cells.width() * _cellSize, cells.height() * _cellSize));
}

QPoint GridGeometry::mapPixelAt(QPoint widget) const
{
    const QPoint offset = widget - _mapRect.topLeft();
    // Eight map pixels per cell: with 32-pixel cells, 50 widget pixels in is map pixel 12, plus
    // eight for each scrolled cell.
    return QPoint(offset.x() * 8 / _cellSize, offset.y() * 8 / _cellSize) + _scroll * 8;
}

QPoint GridGeometry::snapMapPixel(QPoint mapPixel) const
{
    if (_snap < 2)
        return mapPixel;
    const int step = _snap * 8;
    // Steps are snap cells' worth of map pixels, counted from map pixel 0: a snap of 2 gives steps
    // of 16.
    return QPoint((mapPixel.x() / step) * step, (mapPixel.y() / step) * step);
}

QPoint GridGeometry::snappedMapPixelAt(QPoint widget) const
{
    return snapMapPixel(mapPixelAt(widget));
}

QPoint GridGeometry::widgetPointFromMapPixel(QPoint mapPixel) const
{
    // A placed sprite may stand far off the map; int cannot hold its
    // distance in widget pixels times eight at a large cell size.
    const QPoint offset = mapPixel - _scroll * 8;
    // With 32-pixel cells, each map pixel is 4 widget pixels: map pixel 20 with one scrolled cell
    // lands 48 pixels right of the map rectangle's left edge.
    return _mapRect.topLeft() + QPoint(qRound(qint64(offset.x()) * _cellSize * 0.125),
                                       qRound(qint64(offset.y()) * _cellSize * 0.125));
}

} // namespace MapEditor
