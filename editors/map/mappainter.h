#pragma once

#include "model/map.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>

class TileAnimation;

namespace MapEditor {

class GridGeometry;
class MapGrid;
class SpriteRenderer;

// A painter on the map grid that knows the grid's geometry. Scaled images are
// drawn with nearest-neighbour pixels. Cell arguments are map cells,
// map-pixel arguments map pixels. Its draw functions note the widget areas they
// cover, so grid lines kept in a picture below can be drawn again over them.
class MapPainter final : public QPainter
{
public:
    explicit MapPainter(MapGrid *grid);
    // Paints the grid's picture into another device of the grid's size, such as
    // a kept image of the parts that rarely change.
    MapPainter(MapGrid *grid, QPaintDevice *device);

    const GridGeometry &geometry() const { return _geometry; }
    // The part of the widget being painted: layers and sprites wholly outside
    // it are skipped. The whole widget unless set.
    void setPaintRegion(const QRegion &region) { _paintRegion = region; }
    // What the draw functions have covered so far, in widget pixels; the
    // rectangles may overlap.
    const QList<QRect> &covered() const { return _covered; }

    void drawBackground(const QBrush &tileBrush);
    void drawTileLayer(Map *map, int transparencyIndex);
    // Only the visible cells among these, pixel for pixel as the whole layer
    // draws them; where a part's pixels may differ (cells enlarged by other
    // than a whole factor) all visible cells are drawn, for the clip to cut.
    void drawTileLayer(Map *map, int transparencyIndex, const QRect &cells);
    void drawObjectLayer(Map *map, int transparencyIndex);
    void drawSprites(Map *map, const SpriteRenderer &renderer, qlonglong tick);
    void drawSpriteFrame(const QRect &mapPixels);
    void drawGridLines();
    // Only the parts of the grid lines inside these rectangles, pixel for pixel
    // as drawGridLines draws them there.
    void drawGridLines(const QList<QRect> &within);
    void drawCellFrame(const QRect &cells);
    void drawTileImage(QPoint cell, const QImage &image);
    void drawAnimation(QPoint cell, TileAnimation *animation);
    void drawSpriteGhost(const SpriteRenderer &renderer, const Map::PlacedSprite &sprite);
    void drawStatus(QPoint hoverCell, qint64 milliseconds);

private:
    void drawLayerCells(TileMap *layer, const QRect &cells, int transparencyIndex);
    QRect spriteRect(const Map::PlacedSprite &sprite, const QImage &image) const;
    QPoint cellOrigin(QPoint cell) const;
    bool isPainted(const QRect &widgetRect) const;
    void cover(const QRect &widgetRect) { _covered.append(widgetRect); }

    MapGrid *_grid;
    const GridGeometry &_geometry;
    QRegion _paintRegion;
    QList<QRect> _covered;
};

// A frame of two alternating colours with round handles on the outer corners.
void drawSelectionRect(QPainter &painter, const QRect &widgetRect, Qt::GlobalColor outer, Qt::GlobalColor inner);
// The widget pixels a sprite of these map-pixel bounds may cover.
QRect spriteWidgetBounds(const GridGeometry &geometry, const QRect &mapPixels);
// The frame drawSpriteFrame draws around a sprite of these map-pixel bounds.
QRect spriteFrameRect(const GridGeometry &geometry, const QRect &mapPixels);
// A rectangle holding every pixel drawSelectionRect may draw.
QRect selectionRectBounds(const QRect &widgetRect);

} // namespace MapEditor
