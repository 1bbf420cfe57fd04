/*
 * The tools of a map view. The grid hands each tool its mouse events and asks it to paint a
 * preview under or over the grid lines. Tools change the map between the grid's beginEdit and
 * endEdit, and each endEdit names one step. CellTool serves both Draw and PlaceAnimation through
 * applyAt: with a button held it paints a stroke or places one animated block, and without one it
 * tracks the hovered cell and the block under it. PlaceSpriteTool places sprites from a template
 * or drags placed ones, and PasteTool checks the clipboard record both when chosen and at each
 * press.
 */
#include "maptools.h"

#include "mapgrid.h"
#include "mappainter.h"

#include "editors/pixel/linepoints.h"

#include "model/animatedblocks.h"
#include "model/animationproperties.h"
#include "model/mapobjects.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace MapEditor {

namespace {

// False when there is no map, no tile layer, or the layer is hidden; the tile-writing tools check
// this before painting.
bool tileLayerVisible(const Map *map)
{
    return map && map->tileLayer() && map->tileLayer()->isVisible();
}

bool objectLayerVisible(const Map *map)
{
    return map && map->objectLayer() && map->objectLayer()->isVisible();
}

QString tileLayerHidden()
{
    return QObject::tr("The tile layer is hidden");
}

// Widget coordinates, rounded to whole pixels.
QPoint eventPosition(const QMouseEvent *event)
{
    return event->position().toPoint();
}

} // namespace

// Cell tools

bool CellTool::mousePressed(QMouseEvent *)
{
    // Reset so that paintStroke does not join the first cell of this stroke to the last cell of
    // the previous one.
    _strokeCell = QPoint(-1, -1);
    // Closed by the subclass's mouseReleased, so the whole stroke becomes one step.
    grid()->beginEdit();
    return false;
}

void CellTool::mouseMoved(QMouseEvent *event)
{
    // applyAt snaps the cell itself, so this passes the raw cell.
    applyAt(grid()->gridGeometry().cellAt(eventPosition(event)));
}

bool CellTool::canPlace(QRect area) const
{
    Map *map = grid()->map();
    // The whole area must lie inside the layer, not just overlap it.
    if (!map || !map->tileLayer() || !map->tileLayer()->rect().contains(area))
        return false;
    // Null placements are skipped. For example, a 2x2 block at (3,3) against a placement covering
    // cell (4,4) intersects, so it is refused.
    if (const AnimatedBlocks *blocks = map->animatedBlocks())
        for (const QPointer<AnimationProperties> &placement : blocks->placements())
            if (placement && placement->area().intersects(area))
                return false;
    return true;
}

void CellTool::applyAt(QPoint cell)
{
    MapGrid *g = grid();
    Map *map = g->map();
    if (!map)
        return;
    // Kept so updatePreview can repaint the area the old preview covered.
    const QPoint before = g->hoverCell();
    const QPoint hover = g->gridGeometry().snapCell(cell);
    const bool hoverChanged = hover != before;
    g->setHoverCell(hover);
    // Only what changed is repainted: a stroke must keep up with the mouse on
    // a large view.
    auto updatePreview = [&] {
        if (!hoverChanged)
            return;
        g->updateCells(previewCells(before));
        g->updateCells(previewCells(hover));
    };

    if (g->pressedButtons() != Qt::NoButton) {
        // One press places at most one block, and never paints over a placed one.
        if (g->animationRect().isValid())
            return;
        // With no tile chosen, a press places the current animation instead of painting.
        if (g->currentTileIndex() < 0) {
            TileAnimation *animation = g->currentAnimation();
            // A block whose deletion is undoable is kept, out of its set: never place it.
            if (!animation || !MapObjects::isListed(animation) || !objectLayerVisible(map))
                return;
            // For example, a 3x2 animation at hover (5,4) covers cells 5 to 7 across and 4 to 5
            // down.
            const QRect area(hover, animation->size());
            if (!canPlace(area))
                return;
            // Set before placing; every later move of the same press then returns at the
            // valid-rect check above.
            g->setAnimationRect(area);
            g->beginEdit();
            map->placeAnimation(animation, hover);
            g->endEdit(QObject::tr("Place Animation"));
            g->update();
            return;
        }
        // With the tile layer hidden nothing is painted, but the preview still follows the mouse.
        if (tileLayerVisible(map))
            paintStroke(cell);
        updatePreview();
        return;
    }

    const QRect shown = g->animationRect();
    // The placed block under the hovered cell, or an invalid rect when there is none.
    const QRect area = map->animatedBlocks() ? map->animatedBlocks()->areaAt(hover) : QRect();
    if (area.isValid()) {
        g->setAnimationRect(area);
        if (!isBlocked())
            g->setCursor(Qt::SizeAllCursor);
    } else if (shown.isValid()) {
        // Leaving a block restores the tool's cursor and drops the frame.
        g->updateCursor();
        g->setAnimationRect(QRect());
    }
    if (g->animationRect() != shown) {
        // The frame moves, and the preview shows only without one.
        g->updateCellFrame(shown);
        g->updateCellFrame(g->animationRect());
        // The preview is hidden while a frame is shown, so its cells change even if the hover cell
        // does not.
        g->updateCells(previewCells(hover));
    }
    updatePreview();
}

void CellTool::paintStroke(QPoint cell)
{
    MapGrid *g = grid();
    Map *map = g->map();
    // Which tile is painted depends on whether the left button is among the held buttons.
    const TileMap::TileData tile = g->currentTile(g->pressedButtons() & Qt::LeftButton);
    // from receives the previous stroke cell and _strokeCell becomes this one.
    const QPoint from = std::exchange(_strokeCell, cell);
    map->setTile(cell, tile);
    // First cell of the stroke: there is nothing to join it to.
    if (from.x() < 0)
        return;
    // A quick drag skips cells between two mouse events: join them with a
    // line, stepping by the snap so that only snapped cells are painted.
    const int step = std::max(g->gridGeometry().snap(), 1);
    // For example, with snap 2, from (0,0) and cell (6,2), the line runs from (0,0) to (3,1) in
    // snap units, which map back to cells from (0,0) to (6,2).
    forEachLinePoint(QPoint(0, 0), (cell - from) / step, [&](QPoint point) { map->setTile(from + point * step, tile); });
}

// Draw

bool DrawTool::activate()
{
    // Entering Draw drops any selection and its rubber band.
    grid()->updateCursor();
    grid()->hideRubberBand();
    grid()->setSelection(QRect());
    return true;
}

QString DrawTool::blockedReason() const
{
    // Empty when the tool is usable or there is no map.
    return grid()->map() && !tileLayerVisible(grid()->map()) ? tileLayerHidden() : QString();
}

QRect DrawTool::previewCells(QPoint hover) const
{
    return QRect(hover, QSize(1, 1));
}

void DrawTool::mouseReleased(QMouseEvent *)
{
    grid()->endEdit(QObject::tr("Paint"));
}

void DrawTool::paintUnderGrid(MapPainter &painter)
{
    MapGrid *g = grid();
    const QPoint hover = g->hoverCell();
    const int index = g->currentTileIndex();
    const TileSet *tiles = g->map() ? g->map()->tileSet() : nullptr;
    // The chosen tile is drawn under the mouse only when the hover cell is on the grid, a tile is
    // chosen and no animated block is framed.
    if (tiles && hover.x() >= 0 && hover.y() >= 0 && index >= 0 && !g->animationRect().isValid())
        painter.drawTileImage(hover, tiles->tileImage(index, g->isRotated(), g->isFlipped(), g->isMirrored(),
                                                      tiles->tileOffset(index)));
    g->hideRubberBand();
    painter.drawCellFrame(g->selection());
}

// Place animation

bool PlaceAnimationTool::activate()
{
    grid()->updateCursor();
    return true;
}

QString PlaceAnimationTool::blockedReason() const
{
    return grid()->map() && !objectLayerVisible(grid()->map()) ? QObject::tr("The object layer is hidden") : QString();
}

QRect PlaceAnimationTool::previewCells(QPoint hover) const
{
    const TileAnimation *animation = grid()->currentAnimation();
    // One cell when no animation is chosen.
    return QRect(hover, animation ? animation->size() : QSize(1, 1));
}

void PlaceAnimationTool::mouseReleased(QMouseEvent *)
{
    grid()->endEdit(QObject::tr("Place Animation"));
}

void PlaceAnimationTool::paintOverGrid(MapPainter &painter)
{
    const MapGrid *g = grid();
    TileAnimation *animation = g->currentAnimation();
    // The animation ghost is drawn at the hover cell unless a placed block is framed there.
    if (!g->animationRect().isValid() && animation && g->hoverCell().x() >= 0)
        painter.drawAnimation(g->hoverCell(), animation);
}

// Place sprite

bool PlaceSpriteTool::activate()
{
    grid()->updateCursor();
    return true;
}

QString PlaceSpriteTool::blockedReason() const
{
    return grid()->map() && !grid()->map()->spriteLayerVisible() ? QObject::tr("The sprite layer is hidden") : QString();
}

bool PlaceSpriteTool::mousePressed(QMouseEvent *event)
{
    MapGrid *g = grid();
    Map *map = g->map();
    // Only a left press on a visible sprite layer does anything.
    if (!map || !map->spriteLayerVisible() || !(event->buttons() & Qt::LeftButton))
        return true;
    const GridGeometry &geometry = g->gridGeometry();
    const QPoint position = eventPosition(event);
    const QPoint mapPixel = geometry.mapPixelAt(position);
    const int hit = g->spriteAt(mapPixel);
    if (hit >= 0) {
        // Captured before the drag starts, since shownGhost returns null while dragging;
        // updateGhost then repaints where the ghost was.
        const QRect ghost = shownGhost();
        _dragIndex = hit;
        _moved = false;
        _pressPosition = position;
        // Keeps the grabbed point under the cursor. For example, a press at map pixel (20,12) on a
        // sprite at (16,8) gives (4,4), so the mouse at (40,30) targets (36,26) before snapping.
        _grabOffset = mapPixel - map->sprites().at(hit).position;
        g->setHighlightedSprite(hit);
        updateGhost(ghost);
        g->setSelectedSprite(hit);
        // Closed by mouseReleased or endGesture as "Move Sprite".
        g->beginEdit();
    } else if (const Map::PlacedSprite *templ = g->spriteToPlace()) {
        const QPoint at = geometry.snappedMapPixelAt(position);
        const QSize cells = map->tileLayer() ? map->tileLayer()->size() : QSize();
        // The tile layer's extent in map pixels; without a layer it is empty and nothing is
        // placed.
        const QRect pixels(0, 0, 8 * cells.width(), 8 * cells.height());
        if (pixels.contains(at)) {
            Map::PlacedSprite sprite = *templ;
            sprite.position = at;
            g->beginEdit();
            // The new sprite's index is highlighted and selected at once.
            const int index = map->addSprite(sprite);
            g->endEdit(QObject::tr("Place Sprite"));
            g->setHighlightedSprite(index);
            g->setSelectedSprite(index);
            g->update();
        }
    } else {
        // A press on empty space with no template clears the selection.
        g->setSelectedSprite(-1);
    }
    return true;
}

void PlaceSpriteTool::mouseMoved(QMouseEvent *event)
{
    MapGrid *g = grid();
    Map *map = g->map();
    if (!map)
        return;
    const GridGeometry &geometry = g->gridGeometry();
    const QPoint position = eventPosition(event);
    const QPoint mapPixel = geometry.mapPixelAt(position);
    const QRect ghost = shownGhost();
    // Tracked even while the ghost is hidden, so it shows in the right place once it reappears.
    _ghostPosition = geometry.snappedMapPixelAt(position);
    g->setHoverCell(geometry.cellAtUnsnapped(position));
    // Only the ghost, the frames and the dragged sprite are repainted, where
    // they were and where they are now.
    if (_dragIndex < 0 || _dragIndex >= map->sprites().size()) {
        // Not dragging, or the dragged index is out of range: the sprite under the mouse is
        // highlighted.
        g->setHighlightedSprite(g->spriteAt(mapPixel));
        updateGhost(ghost);
        return;
    }
    updateGhost(ghost);
    // Until the mouse has moved the drag distance, the press stays a click. For example, with a
    // distance of 10, a move of (4,3) measures 7 and does nothing.
    if (!_moved && (position - _pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    Map::PlacedSprite sprite = map->sprites().at(_dragIndex);
    const QPoint target = geometry.snapMapPixel(mapPixel - _grabOffset);
    if (target != sprite.position) {
        // The old bounds are repainted before the move and the new ones after it.
        g->updateSpriteArea(g->spriteRenderer().bounds(sprite));
        sprite.position = target;
        map->setSprite(_dragIndex, sprite);
        // Once set it stays set for the rest of the drag, so the click test above is skipped.
        _moved = true;
        g->updateSpriteArea(g->spriteRenderer().bounds(sprite));
    }
}

void PlaceSpriteTool::mouseReleased(QMouseEvent *)
{
    if (_dragIndex < 0)
        return;
    const int index = _dragIndex;
    // Cleared before endEdit, so the tool is no longer dragging when the edit closes.
    _dragIndex = -1;
    grid()->endEdit(QObject::tr("Move Sprite"));
    // A press that never moved the sprite counts as a click on it.
    if (!_moved)
        Q_EMIT grid()->spriteClicked(index);
}

void PlaceSpriteTool::endGesture()
{
    if (_dragIndex < 0)
        return;
    // The sprite stays where it was dragged to; that much is the step.
    _dragIndex = -1;
    grid()->endEdit(QObject::tr("Move Sprite"));
}

QRect PlaceSpriteTool::shownGhost() const
{
    const MapGrid *g = grid();
    const Map::PlacedSprite *templ = g->spriteToPlace();
    // Hidden with no template, during a drag, over a sprite, off the grid, with no map, or with
    // the sprite layer hidden.
    if (!templ || _dragIndex >= 0 || g->highlightedSprite() >= 0 || g->hoverCell().x() < 0 || !g->map()
        || !g->map()->spriteLayerVisible())
        return QRect();
    Map::PlacedSprite ghost = *templ;
    ghost.position = _ghostPosition;
    return g->spriteRenderer().bounds(ghost);
}

void PlaceSpriteTool::updateGhost(const QRect &before)
{
    // Both the old and the new bounds are repainted, and only when they differ.
    if (const QRect shown = shownGhost(); shown != before) {
        grid()->updateSpriteArea(before);
        grid()->updateSpriteArea(shown);
    }
}

void PlaceSpriteTool::paintOverGrid(MapPainter &painter)
{
    const MapGrid *g = grid();
    // A non-null ghost implies a template, which the next line reads.
    if (shownGhost().isNull())
        return;
    Map::PlacedSprite ghost = *g->spriteToPlace();
    ghost.position = _ghostPosition;
    painter.drawSpriteGhost(g->spriteRenderer(), ghost);
}

// Select

bool SelectTool::activate()
{
    // Entering Select drops any paste frame and old selection.
    grid()->setPasteRect(QRect());
    grid()->setSelection(QRect());
    grid()->setCursor(Qt::CrossCursor);
    return true;
}

bool SelectTool::interceptPress(QMouseEvent *event)
{
    // A right press with a selection opens the menu and reports the press as taken.
    if ((event->buttons() & Qt::RightButton) && grid()->selection().width() >= 1) {
        grid()->showContextMenu(event->globalPosition().toPoint());
        return true;
    }
    return false;
}

void SelectTool::mouseMoved(QMouseEvent *event)
{
    if (!(grid()->pressedButtons() & Qt::LeftButton))
        return;
    const QPoint a = grid()->pressPosition();
    const QPoint b = eventPosition(event);
    // Normalised whatever the drag direction. For example, a press at (50,40) dragged to (10,60)
    // gives the rect from (10,40) to (50,60).
    const QRect r(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())), QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
    grid()->showRubberBand(r);
    // A drag from beside the map selects only the cells that exist: a copy of
    // the others would paste as empty cells.
    const Map *map = grid()->map();
    const QRect cells = map && map->tileLayer() ? map->tileLayer()->rect() : QRect();
    const QRect before = grid()->selection();
    // With no tile layer the selection is empty.
    grid()->setSelection(grid()->gridGeometry().cellRectFromWidget(r).intersected(cells));
    if (grid()->selection() != before) {
        grid()->updateCellFrame(before);
        grid()->updateCellFrame(grid()->selection());
    }
    // The paint hides the band again.
    grid()->update(r);
}

void SelectTool::paintUnderGrid(MapPainter &painter)
{
    grid()->hideRubberBand();
    painter.drawCellFrame(grid()->selection());
}

// Pick

bool PickTool::activate()
{
    // Re-entering Pick keeps the earlier return mode, so Pick never returns to itself; the default
    // is Draw.
    if (grid()->previousMode() != Lumivex::Ui::Pick)
        _returnMode = grid()->previousMode();
    grid()->setCursor(QCursor(QPixmap(QStringLiteral(":/PickerCursor")), 5, 28));
    return true;
}

void PickTool::mouseReleased(QMouseEvent *event)
{
    // Only a left click picks.
    if (!(grid()->pressedButtons() & Qt::LeftButton))
        return;
    grid()->pickTile(grid()->gridGeometry().cellAtUnsnapped(eventPosition(event)));
    // After picking, the tool hands back to the mode it came from.
    grid()->setMode(_returnMode);
}

// Paste

QSize PasteTool::acceptedSize(const QMimeData *mime, const QUuid &tileSetId)
{
    // A null record or a null tile set id accepts nothing.
    if (!mime || tileSetId.isNull())
        return QSize();
    // Checked without reading the cells: a large record is read once, by the paste.
    const TileMap::ClipboardTiles record = TileMap::clipboardShape(mime);
    const QSize size = record.size;
    // Empty shapes and records from another tile set are refused.
    if (size.width() < 1 || size.height() < 1 || record.tileSetId != tileSetId)
        return QSize();
    // Counts, cells and the tile set id, nothing less and nothing more.
    const qint64 expected = 8 + qint64(size.width()) * size.height() * TileMap::CellBytes + 16;
    // For example, a 2x3 record must be exactly 8 + 6 * CellBytes + 16 bytes long; one byte more
    // or less refuses it.
    if (mime->data(TileMap::MimeType).size() != expected)
        return QSize();
    return size;
}

bool PasteTool::activate()
{
    const Map *map = grid()->map();
    const TileSet *tiles = map ? map->tileSet() : nullptr;
    // With no tile set the null id refuses every record, and the tool is not entered.
    const QSize size = acceptedSize(QGuiApplication::clipboard()->mimeData(), tiles ? tiles->id() : QUuid());
    if (!size.isValid())
        return false;
    // The frame starts at the origin; mouseMoved centres it on the mouse.
    grid()->setPasteRect(QRect(QPoint(0, 0), size));
    grid()->updateCursor();
    return true;
}

QString PasteTool::blockedReason() const
{
    return grid()->map() && !tileLayerVisible(grid()->map()) ? tileLayerHidden() : QString();
}

bool PasteTool::mousePressed(QMouseEvent *)
{
    MapGrid *g = grid();
    Map *map = g->map();
    const QRect rect = g->pasteRect();
    if (!rect.isValid() || !tileLayerVisible(map))
        return false;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // The clipboard may have changed since the tool was chosen.
    if (acceptedSize(mime, map->tileSet() ? map->tileSet()->id() : QUuid()) != rect.size())
        return false;
    g->beginEdit();
    map->paste(rect.topLeft(), mime);
    g->endEdit(QObject::tr("Paste"));
    return true;
}

void PasteTool::mouseMoved(QMouseEvent *event)
{
    QRect rect = grid()->pasteRect();
    if (!rect.isValid())
        return;
    const QRect before = rect;
    const QPoint cell = grid()->gridGeometry().cellAt(eventPosition(event));
    // Centres the frame on the cell. For example, a 4x3 frame at cell (10,10) gets top-left (8,9),
    // since 3 / 2 is 1.
    rect.moveTopLeft(cell - QPoint(rect.width() / 2, rect.height() / 2));
    grid()->setPasteRect(rect);
    // Only a moved frame is repainted, at both places.
    if (rect != before) {
        grid()->updateCellFrame(before);
        grid()->updateCellFrame(rect);
    }
}

void PasteTool::paintOverGrid(MapPainter &painter)
{
    painter.drawCellFrame(grid()->pasteRect());
}

} // namespace MapEditor
