#include "mappainter.h"

#include "gridgeometry.h"
#include "mapgrid.h"
#include "spriterenderer.h"

#include "model/animatedblocks.h"
#include "model/animationproperties.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"

#include <QFontMetrics>
#include <QLine>
#include <QList>
#include <QPen>
#include <QRegion>
#include <QtMath>

#include <algorithm>

namespace MapEditor {

namespace {

const QColor gridLineColour(64, 64, 64);

} // namespace

MapPainter::MapPainter(MapGrid *grid)
    : MapPainter(grid, grid)
{
}

MapPainter::MapPainter(MapGrid *grid, QPaintDevice *device)
    : QPainter(device)
    , _grid(grid)
    , _geometry(grid->gridGeometry())
    , _paintRegion(grid->rect())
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

bool MapPainter::isPainted(const QRect &widgetRect) const
{
    return _paintRegion.intersects(widgetRect);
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

void MapPainter::drawTileLayer(Map *map, int transparencyIndex, const QRect &cells)
{
    if (!map)
        return;
    TileMap *tiles = map->tileLayer();
    if (!tiles || !tiles->isVisible())
        return;
    const int cellSize = _geometry.cellSize();
    const bool exact = cellSize <= TileMap::CellPixels || cellSize % TileMap::CellPixels == 0;
    const QRect drawn = exact ? _geometry.visibleCells().intersected(cells) : _geometry.visibleCells();
    if (!drawn.isEmpty())
        drawLayerCells(tiles, drawn, transparencyIndex);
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
        for (const AnimationProperties *placement : placed->placementsWithin(cells))
            if (isPainted(_geometry.widgetRectFromCells(placement->area().intersected(cells))))
                blocks += placement->area().intersected(cells);
    if (blocks.isEmpty())
        return;
    // Where a part's pixels are exactly those of the whole picture (sizes up to
    // eight pixels a cell and whole multiples of it), only the blocks' cells are
    // taken: an animator tick then converts a few blocks, not the whole view.
    const int cellSize = _geometry.cellSize();
    if (cellSize <= TileMap::CellPixels || cellSize % TileMap::CellPixels == 0) {
        for (const QRect &area : blocks) {
            const QRect widgetArea = _geometry.widgetRectFromCells(area);
            if (!isPainted(widgetArea))
                continue;
            drawLayerCells(objects, area, transparencyIndex);
            cover(widgetArea);
        }
        return;
    }
    QRegion widgetBlocks;
    for (const QRect &area : blocks) {
        const QRect widgetArea = _geometry.widgetRectFromCells(area);
        if (!isPainted(widgetArea))
            continue;
        widgetBlocks += widgetArea;
        cover(widgetArea);
    }
    if (widgetBlocks.isEmpty())
        return;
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
    const QRect widget = _grid->rect();
    for (const Map::PlacedSprite &sprite : map->sprites()) {
        // Sprites off the widget are not rendered at all.
        const QRect bounds = renderer.bounds(sprite);
        if (!bounds.isValid())
            continue;
        const QRect shown = spriteWidgetBounds(_geometry, bounds);
        if (!shown.intersects(widget) || !isPainted(shown))
            continue;
        const QImage image = renderer.image(sprite, tick);
        if (image.isNull())
            continue;
        drawImage(spriteRect(sprite, image), image, image.rect());
        cover(shown);
    }
}

void MapPainter::drawSpriteGhost(const SpriteRenderer &renderer, const Map::PlacedSprite &sprite)
{
    if (!isPainted(spriteWidgetBounds(_geometry, renderer.bounds(sprite))))
        return;
    const QImage image = renderer.image(sprite, 0);
    if (image.isNull())
        return;
    save();
    setOpacity(0.6);
    const QRect target = spriteRect(sprite, image);
    drawImage(target, image, image.rect());
    restore();
    cover(target);
}

void MapPainter::drawSpriteFrame(const QRect &mapPixels)
{
    if (!mapPixels.isValid())
        return;
    const QRect frame = spriteFrameRect(_geometry, mapPixels);
    if (!isPainted(selectionRectBounds(frame)))
        return;
    drawSelectionRect(*this, frame, Qt::darkGray, Qt::lightGray);
    cover(selectionRectBounds(frame));
}

void MapPainter::drawGridLines()
{
    const QRect r = _geometry.mapRect();
    const int step = _geometry.cellSize();
    if (r.isEmpty() || step <= 0)
        return;
    if (step == 1) {
        // Every pixel but the bottom right one is on a line: filling is far
        // cheaper than two thousand lines.
        fillRect(QRect(r.left(), r.top(), r.width(), r.height() - 1), gridLineColour);
        fillRect(QRect(r.left(), r.bottom(), r.width() - 1, 1), gridLineColour);
        return;
    }
    QList<QLine> lines;
    for (int y = r.top(); y < r.bottom(); y += step)
        lines.append(QLine(r.left(), y, r.right(), y));
    for (int x = r.left(); x < r.right(); x += step)
        lines.append(QLine(x, r.top(), x, r.bottom()));
    setPen(gridLineColour);
    drawLines(lines);
}

void MapPainter::drawGridLines(const QList<QRect> &within)
{
    // Horizontal lines run across the whole map rectangle at every step from
    // its top, short of its bottom row; vertical ones likewise. Here each is cut
    // to the rectangles.
    const QRect r = _geometry.mapRect();
    const int step = _geometry.cellSize();
    if (r.isEmpty() || step <= 0)
        return;
    auto firstLine = [step](int from, int start) { return from + (start - from + step - 1) / step * step; };
    QList<QLine> lines;
    for (const QRect &area : within) {
        const QRect part = area.intersected(r);
        if (part.isEmpty() || !isPainted(part))
            continue;
        for (int y = firstLine(r.top(), part.top()); y <= part.bottom() && y < r.bottom(); y += step)
            lines.append(QLine(part.left(), y, part.right(), y));
        for (int x = firstLine(r.left(), part.left()); x <= part.right() && x < r.right(); x += step)
            lines.append(QLine(x, part.top(), x, part.bottom()));
    }
    if (lines.isEmpty())
        return;
    setPen(gridLineColour);
    drawLines(lines);
}

void MapPainter::drawCellFrame(const QRect &cells)
{
    if (!cells.isValid())
        return;
    const QRect frame = _geometry.widgetRectFromCells(cells);
    if (!isPainted(selectionRectBounds(frame)))
        return;
    drawSelectionRect(*this, frame, Qt::darkGray, Qt::lightGray);
    cover(selectionRectBounds(frame));
}

void MapPainter::drawTileImage(QPoint cell, const QImage &image)
{
    if (image.isNull())
        return;
    const QRect target(cellOrigin(cell), QSize(_geometry.cellSize(), _geometry.cellSize()));
    if (!isPainted(target))
        return;
    drawImage(target.topLeft(), image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    cover(target);
}

void MapPainter::drawAnimation(QPoint cell, TileAnimation *animation)
{
    if (!animation)
        return;
    const QSize size = animation->size() * _geometry.cellSize();
    if (!isPainted(QRect(cellOrigin(cell), size)))
        return;
    const QImage image = animation->image(size);
    if (image.isNull())
        return;
    drawImage(cellOrigin(cell), image);
    cover(QRect(cellOrigin(cell), image.size()));
}

void MapPainter::drawStatus(QPoint hoverCell, qint64 milliseconds)
{
    setClipRect(_grid->rect());
    setFont(_grid->font());
    const QString text = QStringLiteral("  [%1:%2] %4ms  ").arg(hoverCell.x()).arg(hoverCell.y()).arg(milliseconds);
    // White on a dark box reads over the black map and the light margin
    // alike; the line moves down only as far as its letters need to show.
    const QFontMetrics metrics(font());
    const int baseline = std::max(10, metrics.ascent());
    fillRect(QRect(10, 0, metrics.horizontalAdvance(text), baseline + metrics.descent() + 1), QColor(0, 0, 0, 190));
    setPen(Qt::white);
    drawText(QPoint(10, baseline), text);
}

QRect spriteWidgetBounds(const GridGeometry &geometry, const QRect &mapPixels)
{
    const double scale = geometry.pixelScale();
    return QRect(geometry.widgetPointFromMapPixel(mapPixels.topLeft()),
                 QSize(qCeil(mapPixels.width() * scale) + 1, qCeil(mapPixels.height() * scale) + 1));
}

QRect spriteFrameRect(const GridGeometry &geometry, const QRect &mapPixels)
{
    const QPoint topLeft = geometry.widgetPointFromMapPixel(mapPixels.topLeft());
    const QPoint bottomRight = geometry.widgetPointFromMapPixel(mapPixels.bottomRight() + QPoint(1, 1)) - QPoint(1, 1);
    return QRect(topLeft, bottomRight);
}

QRect selectionRectBounds(const QRect &r)
{
    // The 2 pixel frame and the 6 pixel handles reach at most 4 pixels out.
    return r.normalized().adjusted(-5, -5, 5, 5);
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
