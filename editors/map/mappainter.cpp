#include "mappainter.h"

#include "gridgeometry.h"
#include "mapgrid.h"
#include "spriterenderer.h"

#include "model/animatedblocks.h"
#include "model/animationproperties.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"

#include <QLine>
#include <QList>
#include <QPen>
#include <QRegion>
#include <QtMath>

#include <algorithm>

namespace MapEditor {

MapPainter::MapPainter(MapGrid *grid)
    : MapPainter(grid, grid)
{
}

MapPainter::MapPainter(MapGrid *grid, QPaintDevice *device)
    : QPainter(device)
    , _grid(grid)
    , _geometry(grid->gridGeometry())
{
    setRenderHint(QPainter::Antialiasing, false);
    setRenderHint(QPainter::SmoothPixmapTransform, false);
    setBackgroundMode(Qt::TransparentMode);
    setClipRect(grid->rect(), Qt::ReplaceClip);
}

QPoint MapPainter::cellOrigin(QPoint cell) const
{
    return _geometry.mapRect().topLeft() + _geometry.cellSize() * (cell - _geometry.scrollPosition());
}

void MapPainter::drawBackground(const QBrush &tileBrush)
{
    const QRect mapRect = _geometry.mapRect();
    // Only around the map: the map area is painted over whole anyway.
    const QBrush window = _grid->palette().brush(QPalette::Window);
    for (const QRect &around : QRegion(_grid->rect()).subtracted(QRegion(mapRect)))
        fillRect(around, window);
    if (mapRect.isEmpty())
        return;
    // An opaque texture covers the black completely.
    const bool opaqueTexture =
        tileBrush.style() == Qt::TexturePattern && !tileBrush.textureImage().hasAlphaChannel();
    if (!opaqueTexture)
        fillRect(mapRect, Qt::black);
    if (tileBrush.style() == Qt::SolidPattern && tileBrush.color() == Qt::black)
        return;
    // The texture starts at the map's first visible cell.
    save();
    setBrushOrigin(mapRect.topLeft());
    fillRect(mapRect, tileBrush);
    restore();
}

void MapPainter::drawLayerCells(TileMap *layer, const QRect &cells, int transparencyIndex)
{
    // Taken at no more than eight pixels per cell and enlarged while drawing:
    // converting the indexed picture for the painter then costs what the cells
    // hold rather than what the widget shows.
    const int cellSize = _geometry.cellSize();
    QImage image = layer->image(cells, std::min(cellSize, int(TileMap::CellPixels)), transparencyIndex);
    if (image.isNull())
        return;
    image.convertTo(transparencyIndex < 0 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    drawImage(_geometry.widgetRectFromCells(cells), image);
}

void MapPainter::drawTileLayer(Map *map, int transparencyIndex)
{
    if (!map)
        return;
    const QRect cells = _geometry.visibleCells();
    TileMap *tiles = map->tileLayer();
    if (!cells.isEmpty() && tiles && tiles->isVisible())
        drawLayerCells(tiles, cells, transparencyIndex);
}

void MapPainter::drawObjectLayer(Map *map, int transparencyIndex)
{
    if (!map)
        return;
    const QRect cells = _geometry.visibleCells();
    if (cells.isEmpty())
        return;
    TileMap *objects = map->objectLayer();
    if (!objects || !objects->isVisible())
        return;
    // Only the placed blocks' areas hold frames: the object layer's empty cells
    // render as colour 0 and, with transparency off, would hide the tile layer.
    QRegion blocks;
    if (const AnimatedBlocks *placed = map->animatedBlocks())
        for (const QPointer<AnimationProperties> &placement : placed->placements())
            if (placement && placement->area().intersects(cells))
                blocks += placement->area().intersected(cells);
    if (blocks.isEmpty())
        return;
    // Where a part's pixels are exactly those of the whole picture (sizes up to
    // eight pixels a cell and whole multiples of it), only the blocks' cells are
    // taken: an animator tick then converts a few blocks, not the whole view.
    const int cellSize = _geometry.cellSize();
    if (cellSize <= TileMap::CellPixels || cellSize % TileMap::CellPixels == 0) {
        for (const QRect &area : blocks)
            drawLayerCells(objects, area, transparencyIndex);
        return;
    }
    QRegion widgetBlocks;
    for (const QRect &area : blocks)
        widgetBlocks += _geometry.widgetRectFromCells(area);
    save();
    setClipRegion(widgetBlocks, Qt::IntersectClip);
    drawLayerCells(objects, cells, transparencyIndex);
    restore();
}

QRect MapPainter::spriteRect(const Map::PlacedSprite &sprite, const QImage &image) const
{
    const double scale = _geometry.pixelScale();
    return QRect(_geometry.widgetPointFromMapPixel(sprite.position),
                 QSize(qRound(image.width() * scale), qRound(image.height() * scale)));
}

void MapPainter::drawSprites(Map *map, const SpriteRenderer &renderer, qlonglong tick)
{
    if (!map || !map->spriteLayerVisible())
        return;
    const double scale = _geometry.pixelScale();
    const QRect widget = _grid->rect();
    for (const Map::PlacedSprite &sprite : map->sprites()) {
        // Sprites off the widget are not rendered at all.
        const QRect bounds = renderer.bounds(sprite);
        if (!bounds.isValid())
            continue;
        const QRect shown(_geometry.widgetPointFromMapPixel(bounds.topLeft()),
                          QSize(qCeil(bounds.width() * scale) + 1, qCeil(bounds.height() * scale) + 1));
        if (!shown.intersects(widget))
            continue;
        const QImage image = renderer.image(sprite, tick);
        if (!image.isNull())
            drawImage(spriteRect(sprite, image), image, image.rect());
    }
}

void MapPainter::drawSpriteGhost(const SpriteRenderer &renderer, const Map::PlacedSprite &sprite)
{
    const QImage image = renderer.image(sprite, 0);
    if (image.isNull())
        return;
    save();
    setOpacity(0.6);
    drawImage(spriteRect(sprite, image), image, image.rect());
    restore();
}

void MapPainter::drawSpriteFrame(const QRect &mapPixels)
{
    if (!mapPixels.isValid())
        return;
    const QPoint topLeft = _geometry.widgetPointFromMapPixel(mapPixels.topLeft());
    const QPoint bottomRight = _geometry.widgetPointFromMapPixel(mapPixels.bottomRight() + QPoint(1, 1)) - QPoint(1, 1);
    drawSelectionRect(*this, QRect(topLeft, bottomRight), Qt::darkGray, Qt::lightGray);
}

void MapPainter::drawGridLines()
{
    const QRect r = _geometry.mapRect();
    const int step = _geometry.cellSize();
    QList<QLine> lines;
    for (int y = r.top(); y < r.bottom(); y += step)
        lines.append(QLine(r.left(), y, r.right(), y));
    for (int x = r.left(); x < r.right(); x += step)
        lines.append(QLine(x, r.top(), x, r.bottom()));
    setPen(QColor(64, 64, 64));
    drawLines(lines);
}

void MapPainter::drawCellFrame(const QRect &cells)
{
    if (cells.isValid())
        drawSelectionRect(*this, _geometry.widgetRectFromCells(cells), Qt::darkGray, Qt::lightGray);
}

void MapPainter::drawTileImage(QPoint cell, const QImage &image)
{
    if (image.isNull())
        return;
    const int size = _geometry.cellSize();
    drawImage(cellOrigin(cell), image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void MapPainter::drawAnimation(QPoint cell, TileAnimation *animation)
{
    if (!animation)
        return;
    const QSize size = animation->size() * _geometry.cellSize();
    const QImage image = animation->image(size);
    if (!image.isNull())
        drawImage(cellOrigin(cell), image);
}

void MapPainter::drawStatus(QPoint hoverCell, qint64 milliseconds)
{
    setClipRect(_grid->rect());
    setPen(Qt::white);
    setBrush(Qt::transparent);
    setFont(_grid->font());
    drawText(QPoint(10, 10), QStringLiteral("  [%1:%2] %4ms  ").arg(hoverCell.x()).arg(hoverCell.y()).arg(milliseconds));
}

void drawSelectionRect(QPainter &painter, const QRect &r, Qt::GlobalColor outer, Qt::GlobalColor inner)
{
    painter.setBrush(Qt::transparent);
    painter.setPen(QPen(QBrush(outer), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(r);
    painter.setPen(QPen(QBrush(inner), 2, Qt::DotLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRect(r);
    painter.setBrush(Qt::darkCyan);
    painter.setPen(QPen(QBrush(Qt::white), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QRect handle(r.left() - 3, r.top() - 3, 6, 6);
    painter.drawEllipse(handle);
    handle.translate(r.width(), 0);
    painter.drawEllipse(handle);
    handle.translate(0, r.height());
    painter.drawEllipse(handle);
    handle.translate(-r.width(), 0);
    painter.drawEllipse(handle);
}

} // namespace MapEditor
