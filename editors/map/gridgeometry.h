#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace MapEditor {

// How a map is laid out in the grid widget. Three coordinate systems meet here:
// widget pixels, cells (one 8x8 tile each) and map pixels (8 per cell). Nothing
// else in the map editor converts between them.
class GridGeometry
{
public:
    static constexpr int MinZoom = 1;
    static constexpr int MaxZoom = 8;

    int baseCellSize() const { return _baseCellSize; }
    // No range check: the preference offers 8..256.
    void setBaseCellSize(int size);
    int zoom() const { return _zoom; }
    // A zoom outside 1..8 is ignored, but the cell size still returns to
    // zoom x base, dropping any size set by fitTo.
    void setZoom(int zoom);
    int cellSize() const { return _cellSize; }
    // Zoom 1 with the largest cell size that fits the map (or the viewport).
    void fitTo(QSize widgetSize, QSize mapSize);

    bool viewPortEnabled() const { return _viewPortEnabled; }
    QSize viewPortSize() const { return _viewPortSize; }
    // Only stored: the next updateMapRect applies it.
    void setViewPort(bool enabled, QSize cells);
    int snap() const { return _snap; }
    void setSnap(int cells) { _snap = cells; }

    QPoint scrollPosition() const { return _scroll; }
    // Unchecked: the view's scroll bars keep them in range.
    void setScrollX(int column) { _scroll.setX(column); }
    void setScrollY(int row) { _scroll.setY(row); }
    // One cell at most, x before y; only the signs of step count.
    bool scrollBy(QPoint step, QSize mapSize);

    QRect mapRect() const { return _mapRect; }
    void updateMapRect(QRect widgetRect, QSize mapSize);
    QSize hiddenCells(QSize mapSize) const;
    QRect visibleCells() const;

    // Snapping of cells counts from the first visible cell, that of map pixels from 0.
    QPoint snapCell(QPoint cell) const;
    QPoint cellAt(QPoint widget) const;
    QPoint cellAtUnsnapped(QPoint widget) const;
    QRect cellRectFromWidget(QRect widget) const;
    QRect widgetRectFromCells(QRect cells) const;

    QPoint mapPixelAt(QPoint widget) const;
    QPoint snapMapPixel(QPoint mapPixel) const;
    QPoint snappedMapPixelAt(QPoint widget) const;
    QPoint widgetPointFromMapPixel(QPoint mapPixel) const;
    // Widget pixels per map pixel; fractional after a fit.
    double pixelScale() const { return _cellSize * 0.125; }

private:
    QSize visibleSize() const;

    int _baseCellSize = 8;
    int _zoom = 4;
    int _cellSize = 32;
    int _snap = 1;
    bool _viewPortEnabled = false;
    QSize _viewPortSize;
    QPoint _scroll;
    QRect _mapRect;
};

} // namespace MapEditor
