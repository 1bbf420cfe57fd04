#pragma once

#include "model/map.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

class TileAnimation;

namespace MapEditor {

class GridGeometry;
class MapGrid;
class SpriteRenderer;

// A painter on the map grid that knows the grid's geometry. Scaled images are
// drawn with nearest-neighbour pixels. Cell arguments are map cells,
// map-pixel arguments map pixels.
class MapPainter final : public QPainter
{
public:
    explicit MapPainter(MapGrid *grid);
    // Paints the grid's picture into another device of the grid's size, such as
    // a kept image of the parts that rarely change.
    MapPainter(MapGrid *grid, QPaintDevice *device);

    const GridGeometry &geometry() const { return _geometry; }

    void drawBackground(const QBrush &tileBrush);
    void drawTileLayer(Map *map, int transparencyIndex);
    void drawObjectLayer(Map *map, int transparencyIndex);
    void drawSprites(Map *map, const SpriteRenderer &renderer, qlonglong tick);
    void drawSpriteFrame(const QRect &mapPixels);
    void drawGridLines();
    void drawCellFrame(const QRect &cells);
    void drawTileImage(QPoint cell, const QImage &image);
    void drawAnimation(QPoint cell, TileAnimation *animation);
    void drawSpriteGhost(const SpriteRenderer &renderer, const Map::PlacedSprite &sprite);
    void drawStatus(QPoint hoverCell, qint64 milliseconds);

private:
    void drawLayerCells(TileMap *layer, const QRect &cells, int transparencyIndex);
    QRect spriteRect(const Map::PlacedSprite &sprite, const QImage &image) const;
    QPoint cellOrigin(QPoint cell) const;

    MapGrid *_grid;
    const GridGeometry &_geometry;
};

// A frame of two alternating colours with round handles on the outer corners.
void drawSelectionRect(QPainter &painter, const QRect &widgetRect, Qt::GlobalColor outer, Qt::GlobalColor inner);

} // namespace MapEditor
