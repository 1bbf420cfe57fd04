/*
 * A widget that shows one map's tile, object and sprite layers, hands mouse input to the tool
 * chosen by the current mode, and repaints only what changed. setMap subscribes to the map, its
 * tile set and its tile layer; their change signals call updateCells or updateSpriteArea, which
 * turn cells or map pixels into widget rectangles to update. paintEvent copies a kept picture of
 * background, tile layer and grid lines, keyed by a LayerPictureKey and patched by scroll and
 * edited cells when it can. It then draws objects, sprites, tool overlays and the status readout
 * on top. The brush (tile index, held block or sprite template) follows renumbering in its tile
 * set or sprite bank through index versions, and the animator's ticks repaint synchronously
 * through showAnimationTick.
 */
#include "mapgrid.h"

#include "mapanimator.h"
#include "mappainter.h"
#include "maptool.h"
#include "maptools.h"

#include "model/differingrun.h"
#include "model/mapobjects.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MapEditor {

namespace {

// Unites the rectangles pair by pair: adding them one at a time to one region
// costs the square of their number.
QRegion unitedRects(const QList<QRect> &rects)
{
    // Each rectangle becomes a region, then neighbours are merged in rounds until one is left; for
    // example 5 regions become 3, then 2, then 1.
    QList<QRegion> regions;
    regions.reserve(rects.size());
    for (const QRect &rect : rects)
        regions.append(QRegion(rect));
    while (regions.size() > 1) {
        QList<QRegion> paired;
        paired.reserve((regions.size() + 1) / 2);
        for (qsizetype i = 0; i + 1 < regions.size(); i += 2)
            paired.append(regions.at(i).united(regions.at(i + 1)));
        // With an odd count the last region goes into the next round unmerged.
        if (regions.size() % 2 == 1)
            paired.append(regions.last());
        regions = std::move(paired);
    }
    // No rectangles at all give an empty region.
    return regions.isEmpty() ? QRegion() : regions.first();
}

} // namespace

using Lumivex::Ui::ToolButton;

// The widget stays disabled until setMap gives it a map. Opaque painting means paintEvent must
// cover every pixel it is asked for, and mouse tracking lets moves without a button reach
// mouseMoveEvent for the hover cell and readout.
MapGrid::MapGrid(QWidget *parent)
    : QWidget(parent)
    , _rubberBand(new QRubberBand(QRubberBand::Rectangle, this))
    , _contextMenu(this)
{
    _rubberBand->hide();
    setEnabled(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);

    connect(_contextMenu.addAction(tr("Cut")), &QAction::triggered, this, &MapGrid::cut);
    connect(_contextMenu.addAction(tr("Copy")), &QAction::triggered, this, &MapGrid::copy);
    connect(_contextMenu.addAction(tr("Copy to new map")), &QAction::triggered, this, &MapGrid::mapFromSelection);
    connect(_contextMenu.addAction(tr("Copy as Image")), &QAction::triggered, this, &MapGrid::copyAsImage);
    connect(_contextMenu.addAction(tr("Fill")), &QAction::triggered, this, &MapGrid::fillSelection);

    // One tool per mode; addTool makes whichever of these matches the current mode the current
    // tool.
    addTool(std::make_shared<DrawTool>(this));
    addTool(std::make_shared<PlaceAnimationTool>(this));
    addTool(std::make_shared<PlaceSpriteTool>(this));
    addTool(std::make_shared<SelectTool>(this));
    addTool(std::make_shared<PickTool>(this));
    addTool(std::make_shared<PasteTool>(this));
}

MapGrid::~MapGrid() = default;

void MapGrid::addTool(std::shared_ptr<MapTool> tool)
{
    // A null tool is ignored.
    if (!tool)
        return;
    const ToolButton mode = tool->mode();
    // The new tool becomes current if its mode is the active one, or if the current tool is the
    // one it is about to replace, so _currentTool never points at a tool released by the insert
    // below.
    if (tool->mode() == _mode || (_currentTool && _currentTool == this->tool(mode)))
        _currentTool = tool.get();
    // Inserting under a mode already present replaces the tool held for it.
    _tools.insert(mode, std::move(tool));
}

MapTool *MapGrid::tool(ToolButton mode) const
{
    const auto found = _tools.constFind(mode);
    // A mode with no tool gives nullptr.
    return found == _tools.cend() ? nullptr : found.value().get();
}

void MapGrid::setAnimator(MapAnimator *animator)
{
    // The old connection goes first, so only one animator feeds ticks; a null animator leaves
    // none.
    disconnect(_animatorConnection);
    _animator = animator;
    if (animator)
        _animatorConnection = connect(animator, &MapAnimator::framesAdvanced, this,
                                      [this, animator] { showAnimationTick(animator->ticks(), animator->changedAreas()); });
}

void MapGrid::setMap(QPointer<Map> map)
{
    // An edit still open on the old map ends without a step: it would compare
    // two different maps.
    if (_editDepth > 0) {
        // Rows kept for the unfinished edit are taken back from the old map.
        if (_map)
            _map->takeKeptRows();
        _editDepth = 0;
        _beforeState = Map::State();
    }
    if (_map && _map->tileSet())
        _map->tileSet()->disconnect(this);
    if (_shownLayer)
        _shownLayer->disconnect(this);
    _shownLayer = nullptr;
    if (_map)
        _map->disconnect(this);
    // Disabled during the switch; a null map leaves it disabled, and paintEvent then only fills
    // the background.
    setEnabled(false);
    _map = map;
    if (!_map) {
        update();
        return;
    }
    // The grid line setting is taken from the map being shown.
    _gridLinesVisible = _map->gridVisible();
    if (TileSet *tiles = _map->tileSet()) {
        connect(tiles, &TileSet::tileChanged, this, &MapGrid::tileMapChanged);
        // An edit announces its numbering at its end, an undo or redo by restored.
        connect(tiles, &TileSet::structureChanged, this, &MapGrid::followTileSet);
        connect(tiles, &TileSet::restored, this, &MapGrid::followTileSet);
        // The index version lets followTileSet renumber the chosen tile when the set is
        // restructured later.
        _currentTileVersion = tiles->indexVersion();
    }
    connect(_map, &Map::restored, this, &MapGrid::mapRestored, Qt::UniqueConnection);
    // Whoever changes the cells, only they are repainted. The object layer
    // is left out: the animator writes it cell by cell and shows its ticks
    // itself.
    _shownLayer = _map->tileLayer();
    if (_shownLayer) {
        connect(_shownLayer, &TileMap::cellsChanged, this, &MapGrid::updateCells);
        connect(_shownLayer, &TileMap::tilesChanged, this, &MapGrid::tileMapChanged);
    }
    // Showing a map changes none of its cells: those under a placed block are
    // the user's too, seen with the object layer hidden and exported.
    setEnabled(true);
    updateScrollRange();
    updateCursor();
    update();
}

void MapGrid::mapRestored(const Map::Restoration &change)
{
    if (!_map)
        return;
    // The highlight index refers to the sprite list before the change, so its old bounds come from
    // previousSprites when sprites changed.
    const QList<Map::PlacedSprite> &before = change.spritesChanged ? change.previousSprites : _map->sprites();
    // The highlight and the block frame belonged to the map as it was.
    if (_highlightedSprite >= 0 && _highlightedSprite < before.size())
        updateSpriteArea(_spriteRenderer.bounds(before.at(_highlightedSprite)));
    _highlightedSprite = -1;
    updateCellFrame(_animationRect);
    _animationRect = QRect();
    // The selection is clipped to the restored layer; without a tile layer it becomes empty.
    _selection = _selection.intersected(_map->tileLayer() ? _map->tileLayer()->rect() : QRect());
    // A selected sprite index past the restored list is cleared; the signal goes out even when it
    // kept its value.
    if (_selectedSprite < 0 || _selectedSprite >= _map->sprites().size())
        _selectedSprite = -1;
    Q_EMIT selectedSpriteChanged(_selectedSprite);
    // A reshaped map repaints the whole widget, so the per-cell and per-sprite repaints below are
    // skipped.
    if (change.reshaped) {
        mapShapeChanged();
        return;
    }
    // As for a tick: many small rectangles cost more than the one around them.
    if (change.cells.rectCount() > MaxTickRepaintRects) {
        updateCells(change.cells.boundingRect());
    } else {
        for (const QRect &cells : change.cells)
            updateCells(cells);
    }
    if (change.spritesChanged)
        updateChangedSprites(before, _map->sprites());
}

void MapGrid::updateChangedSprites(const QList<Map::PlacedSprite> &before, const QList<Map::PlacedSprite> &after)
{
    // The sprites before and after the run that differs are the same ones in
    // the same drawing order: only the run is repainted, where it was and
    // where it is.
    const auto [first, last] = differingRun(before, after);
    // first and last count the equal sprites at the start and the end, as the loops below use
    // them. For 10 sprites before and 11 after with first 4 and last 5, 10 + 11 − 18 = 3 sprites
    // differ; past twice MaxTickRepaintRects the whole widget is repainted instead.
    if (before.size() + after.size() - 2 * (first + last) > 2 * MaxTickRepaintRects) {
        update();
        return;
    }
    for (qsizetype i = first; i < before.size() - last; ++i)
        updateSpriteArea(_spriteRenderer.bounds(before.at(i)));
    for (qsizetype i = first; i < after.size() - last; ++i)
        updateSpriteArea(_spriteRenderer.bounds(after.at(i)));
}

void MapGrid::mapShapeChanged()
{
    // Listeners get the tile layer's new size; without a tile layer only the scroll range and the
    // repaint follow.
    if (_map && _map->tileLayer())
        Q_EMIT mapResized(_map->tileLayer()->size());
    updateScrollRange();
    update();
}

void MapGrid::setMode(ToolButton mode)
{
    // A mode chosen by the press or release itself (Shift, Pick) keeps the press.
    if (!_handlingMouse && tool(mode) && tool(mode) != _currentTool)
        endGesture();
    // The highlight is dropped without its own repaint; the update at the end covers it.
    _highlightedSprite = -1;
    _previousMode = _mode;
    _mode = mode;
    // Only the sprite placing mode keeps a selected sprite.
    if (mode != Lumivex::Ui::PlaceSprite)
        setSelectedSprite(-1);
    if (MapTool *next = tool(mode)) {
        _currentTool = next;
        // A tool that refuses to activate sends the mode back to the previous one by a recursive
        // call; when the previous mode was Paste, the refused mode stays instead.
        if (!next->activate() && _previousMode != Lumivex::Ui::Paste) {
            setMode(_previousMode);
            return;
        }
        updateCursor();
    } else {
        qInfo() << "MapWidget::setMode(" << mode << ")" << "Unhandled switch case";
    }
    // modeChanged goes out only when the mode actually differs.
    if (_mode != _previousMode)
        Q_EMIT modeChanged(_mode);
    update();
}

int MapGrid::currentTileIndex() const
{
    const TileSet *tiles = _map ? _map->tileSet() : nullptr;
    // An index past the end of the tile set reads as -1; without a tile set the stored index is
    // returned unchanged.
    if (tiles && _currentTileIndex >= tiles->count())
        return -1;
    return _currentTileIndex;
}

TileMap::TileData MapGrid::currentTile(bool set) const
{
    TileMap::TileData data;
    data.index = currentTileIndex();
    data.rotate = _rotate;
    data.flip = _flip;
    data.mirror = _mirror;
    const TileSet *tiles = _map ? _map->tileSet() : nullptr;
    // The palette offset comes from the tile set for the index, including -1.
    data.paletteOffset = tiles ? tiles->tileOffset(data.index) : 0;
    data.set = set;
    return data;
}

int MapGrid::spriteAt(QPoint mapPixel) const
{
    if (!_map || !_map->spriteLayerVisible())
        return -1;
    const QList<Map::PlacedSprite> &sprites = _map->sprites();
    // Searched from last to first, so the sprite drawn on top wins; a hidden sprite layer matches
    // nothing.
    for (qsizetype i = sprites.size() - 1; i >= 0; --i)
        if (_spriteRenderer.bounds(sprites.at(i)).contains(mapPixel))
            return int(i);
    return -1;
}

void MapGrid::setHighlightedSprite(int index)
{
    if (index == _highlightedSprite)
        return;
    // An index out of range gives an invalid rectangle, which updateSpriteArea ignores; both the
    // old and the new highlight are repainted.
    auto bounds = [this](int i) {
        return _map && i >= 0 && i < _map->sprites().size() ? _spriteRenderer.bounds(_map->sprites().at(i)) : QRect();
    };
    updateSpriteArea(bounds(_highlightedSprite));
    _highlightedSprite = index;
    updateSpriteArea(bounds(index));
}

void MapGrid::setSelectedSprite(int index)
{
    if (index == _selectedSprite)
        return;
    _selectedSprite = index;
    Q_EMIT selectedSpriteChanged(index);
}

void MapGrid::updateCells(const QRect &cells)
{
    if (!cells.isValid())
        return;
    // cells are map cells; only the part inside the widget is updated.
    const QRect area = _geometry.widgetRectFromCells(cells).intersected(rect());
    if (!area.isEmpty())
        update(area);
}

void MapGrid::updateCellFrame(const QRect &cells)
{
    if (!cells.isValid())
        return;
    // Widened by selectionRectBounds so the frame line drawn around the cells is repainted too.
    const QRect area = selectionRectBounds(_geometry.widgetRectFromCells(cells)).intersected(rect());
    if (!area.isEmpty())
        update(area);
}

void MapGrid::updateSpriteArea(const QRect &mapPixels)
{
    if (!mapPixels.isValid())
        return;
    const QRect frame = selectionRectBounds(spriteFrameRect(_geometry, mapPixels));
    // mapPixels are map pixels; the area covers both the sprite and the frame drawn around it.
    const QRect area = (spriteWidgetBounds(_geometry, mapPixels) | frame).intersected(rect());
    if (!area.isEmpty())
        update(area);
}

void MapGrid::showRubberBand(QRect widgetRect)
{
    _rubberBand->setGeometry(widgetRect);
    if (_rubberBand->isHidden())
        _rubberBand->show();
}

void MapGrid::hideRubberBand()
{
    _rubberBand->hide();
}

bool MapGrid::isRubberBandVisible() const
{
    return !_rubberBand->isHidden();
}

void MapGrid::showContextMenu(QPoint globalPosition)
{
    // The press is forgotten before the menu's own event loop runs, so a later endGesture finds no
    // gesture to end.
    _pressedButtons = Qt::NoButton;
    _contextMenu.exec(globalPosition);
}

void MapGrid::pickTile(QPoint cell)
{
    TileMap::TileData data;
    // Without a tile layer a default TileData is emitted.
    if (_map && _map->tileLayer())
        data = _map->tileLayer()->tileAt(cell);
    Q_EMIT tilePicked(data);
}

void MapGrid::updateCursor()
{
    if (!_currentTool || !_map)
        return;
    // A blocked tool shows the forbidden cursor instead of its own.
    setCursor(_currentTool->isBlocked() ? QCursor(Qt::ForbiddenCursor) : _currentTool->cursor());
}

void MapGrid::setCurrentTileIndex(int index)
{
    // Choosing a tile drops any held block, and the recorded version is the one followTileSet maps
    // from.
    holdBlock(nullptr);
    _currentTileIndex = index;
    const TileSet *tiles = _map ? _map->tileSet() : nullptr;
    _currentTileVersion = tiles ? tiles->indexVersion() : IndexVersion();
    update();
}

void MapGrid::followTileSet()
{
    const TileSet *tiles = _map ? _map->tileSet() : nullptr;
    if (!tiles)
        return;
    const IndexVersion now = tiles->indexVersion();
    // No chosen tile (a negative index) is left as it is; otherwise the index is mapped from the
    // version it was chosen in to the current one.
    if (_currentTileIndex >= 0)
        _currentTileIndex = IndexRenumbering(_currentTileVersion, now).map(_currentTileIndex);
    _currentTileVersion = now;
    update();
}

SpriteBank *MapGrid::spriteBank(const QUuid &id) const
{
    // The banks of the map's project are searched first, then the list given to setSpriteBanks;
    // null pointers in that list are skipped.
    if (const auto *project = _map ? qobject_cast<const Project *>(_map->parent()) : nullptr) {
        if (SpriteBank *bank = project->spriteBank(id))
            return bank;
    }
    for (const QPointer<SpriteBank> &bank : _spriteBanks) {
        if (bank && bank->id() == id)
            return bank;
    }
    return nullptr;
}

void MapGrid::followSpriteBank()
{
    // Only a still sprite with a known bank is renumbered; an animation is followed by its id
    // instead.
    if (!_spriteToPlace || !_spriteToPlace->animation.isNull() || !_spriteToPlaceBank)
        return;
    const IndexVersion now = _spriteToPlaceBank->indexVersion();
    const int index = IndexRenumbering(_spriteToPlaceVersion, now).map(_spriteToPlace->sprite);
    _spriteToPlaceVersion = now;
    // A negative mapped index means the sprite is gone, so the template goes with it.
    if (index < 0)
        resetSpriteTemplate(false);
    else
        _spriteToPlace->sprite = index;
    update();
}

void MapGrid::setCurrentTileAnimation(QPointer<TileAnimation> anim)
{
    // A deleted block leaves the brush and the mode as they were.
    if (!anim) {
        holdBlock(nullptr);
        update();
        return;
    }
    // The tile index is cleared so that the block is the brush.
    _currentTileIndex = -1;
    holdBlock(anim);
    setMode(Lumivex::Ui::PlaceAnim);
    update();
}

void MapGrid::holdBlock(TileAnimation *block)
{
    // Only the held block's set is watched; a block whose parent is not a MapObjects set is held
    // but not watched.
    disconnect(_blockSetConnection);
    _currentAnimation = block;
    auto *set = block ? qobject_cast<MapObjects *>(block->parent()) : nullptr;
    if (!set)
        return;
    // Deleted in its editor, whichever map is in front: it is chosen no
    // more, here as in the docks, and an undo does not choose it again.
    _blockSetConnection = connect(set, &MapObjects::animationsChanged, this, [this] {
        if (_currentAnimation && !MapObjects::isListed(_currentAnimation)) {
            holdBlock(nullptr);
            update();
        }
    });
}

void MapGrid::resetSpriteTemplate(bool exists)
{
    // All bank connections and the template go; with exists true an empty template is left for the
    // caller to fill.
    for (const QMetaObject::Connection &connection : std::as_const(_spriteBankConnections))
        disconnect(connection);
    _spriteBankConnections.clear();
    _spriteToPlaceBank = nullptr;
    _spriteToPlace.reset();
    if (exists)
        _spriteToPlace.emplace();
}

void MapGrid::followSpriteTemplateBank(SpriteBank *bank)
{
    _spriteToPlaceBank = bank;
    // bank must not be null; the version recorded here is where followSpriteBank's renumbering
    // starts.
    _spriteToPlaceVersion = bank->indexVersion();
    // A deleted bank takes the choice with it, as a deleted sprite does.
    _spriteBankConnections << connect(bank, &QObject::destroyed, this, [this] {
        resetSpriteTemplate(false);
        update();
    });
}

const Map::PlacedSprite *MapGrid::spriteToPlace() const
{
    if (!_spriteToPlace)
        return nullptr;
    // A deleted animation is placed no more.
    if (!_spriteToPlace->animation.isNull()) {
        // An animation whose bank cannot be found is still placed, as its existence cannot be
        // checked.
        if (const SpriteBank *bank = spriteBank(_spriteToPlace->bank))
            return bank->animation(_spriteToPlace->animation) ? &*_spriteToPlace : nullptr;
        return &*_spriteToPlace;
    }
    // Nor is a sprite past the end of its bank.
    const SpriteBank *bank = spriteBank(_spriteToPlace->bank);
    // A sprite whose bank cannot be found is likewise still placed.
    if (bank && (_spriteToPlace->sprite < 0 || _spriteToPlace->sprite >= bank->count()))
        return nullptr;
    return &*_spriteToPlace;
}

void MapGrid::setCurrentSpriteAnimation(QPointer<SpriteAnim> anim)
{
    // The tile index is cleared; a null animation drops the template but leaves the mode.
    _currentTileIndex = -1;
    holdSpriteAnimation(anim);
    if (anim)
        setMode(Lumivex::Ui::PlaceSprite);
    update();
}

void MapGrid::setCurrentSprite(QUuid bankId, int index)
{
    // A negative index drops the template and leaves the mode as it was.
    _currentTileIndex = -1;
    holdSprite(bankId, index);
    if (index >= 0)
        setMode(Lumivex::Ui::PlaceSprite);
    update();
}

void MapGrid::holdSpriteAnimation(QPointer<SpriteAnim> anim)
{
    resetSpriteTemplate(!anim.isNull());
    if (!anim)
        return;
    // The bank id comes from the animation's parent; a parent that is not a SpriteBank leaves a
    // null id and nothing watched.
    auto *bank = qobject_cast<SpriteBank *>(anim->parent());
    _spriteToPlace->bank = bank ? bank->id() : QUuid();
    _spriteToPlace->animation = anim->id();
    if (bank) {
        followSpriteTemplateBank(bank);
        // Deleted, it is chosen no more, as a deleted block or sprite is not.
        const QUuid id = anim->id();
        _spriteBankConnections << connect(bank, &SpriteBank::animationsChanged, this, [this, bank, id] {
            if (!bank->animation(id)) {
                resetSpriteTemplate(false);
                update();
            }
        });
    }
    update();
}

void MapGrid::holdSprite(QUuid bankId, int index)
{
    resetSpriteTemplate(index >= 0);
    if (index < 0)
        return;
    _spriteToPlace->bank = bankId;
    _spriteToPlace->sprite = index;
    if (SpriteBank *bank = spriteBank(bankId)) {
        followSpriteTemplateBank(bank);
        // A move announces its numbering by spriteMoved, a delete, an add,
        // an undo and a redo by countChanged.
        _spriteBankConnections << connect(bank, &SpriteBank::spriteMoved, this, &MapGrid::followSpriteBank)
                               << connect(bank, &SpriteBank::countChanged, this, &MapGrid::followSpriteBank)
                               << connect(bank, &SpriteBank::restored, this, &MapGrid::followSpriteBank);
    }
    update();
}

void MapGrid::setRotated(bool rotated)
{
    _rotate = rotated;
    update();
}

void MapGrid::setFlipped(bool flipped)
{
    _flip = flipped;
    update();
}

void MapGrid::setMirrored(bool mirrored)
{
    _mirror = mirrored;
    update();
}

void MapGrid::setTransparencyIndex(int index)
{
    _transparencyIndex = index;
    update();
}

void MapGrid::setBackgroundTileIndex(int index)
{
    _backgroundTileIndex = index;
    update();
}

void MapGrid::setGridVisible(bool visible)
{
    _gridLinesVisible = visible;
    // The checkerboard follows only this setter; setGridLinesVisible leaves it.
    _checkerBoard = visible;
    update();
}

void MapGrid::setGridLinesVisible(bool visible)
{
    _gridLinesVisible = visible;
    update();
}

void MapGrid::setGridColours(QColor lines, QColor checker)
{
    // No repaint here: the colours show at the next paint.
    _gridLineColour = lines;
    _checkerColour = checker;
}

void MapGrid::setSpriteBanks(QList<QPointer<SpriteBank>> banks)
{
    // The banks go to the renderer for drawing and serve spriteBank as its fallback search.
    _spriteBanks = banks;
    _spriteRenderer.setBanks(banks);
    update();
}

void MapGrid::setSpriteTicks(qlonglong ticks)
{
    // Only the renderer's tick changes; nothing is repainted.
    _spriteRenderer.setTick(ticks);
}

void MapGrid::showAnimationTick(qlonglong ticks, const QList<QRect> &changedAreas)
{
    // shown is the tick last painted; the renderer moves to the new tick even when nothing is
    // painted below.
    const qlonglong shown = _spriteRenderer.tick();
    _spriteRenderer.setTick(ticks);
    if (!_map || !isEnabled())
        return;
    // The status readout is always repainted with a tick.
    QList<QRect> changed{statusRect()};
    const QRect visible = _geometry.visibleCells();
    const TileMap *objects = _map->objectLayer();
    if (objects && objects->isVisible()) {
        // Changed object cells count only where they meet the visible cells.
        for (const QRect &area : changedAreas)
            if (area.intersects(visible))
                changed += _geometry.widgetRectFromCells(area.intersected(visible));
    }
    if (_map->spriteLayerVisible()) {
        const QRect widget = rect();
        for (const Map::PlacedSprite &sprite : _map->sprites()) {
            // Only animated sprites whose frame differs between the shown tick and the new one are
            // repainted.
            if (sprite.animation.isNull()
                || _spriteRenderer.frameAt(sprite, shown) == _spriteRenderer.frameAt(sprite, ticks))
                continue;
            const QRect bounds = spriteWidgetBounds(_geometry, _spriteRenderer.bounds(sprite)).intersected(widget);
            if (!bounds.isEmpty())
                changed += bounds;
        }
    }
    // Only what changed is painted; but where the rectangles fill most of the
    // one around them, that one is painted whole, which costs about the same
    // with less bookkeeping.
    const QRegion region = unitedRects(changed);
    const QRect around = region.boundingRect();
    qint64 area = 0;
    for (const QRect &part : region)
        area += qint64(part.width()) * part.height();
    // Painted at once rather than queued. For parts covering 600 pixels inside a 30 by 30
    // rectangle, 1200 ≥ 900, so the whole rectangle is painted.
    repaint(2 * area >= qint64(around.width()) * around.height() ? QRegion(around) : region);
}

QRect MapGrid::statusRect() const
{
    // As drawStatus places it: the base line is 10 pixels down, or lower for
    // a tall font; the text may run the whole width.
    const QFontMetrics metrics = fontMetrics();
    // For a 12 pixel ascent and 3 pixel descent the rectangle is 12 + 3 + 2 = 17 pixels high.
    return QRect(0, 0, width(), std::max(10, metrics.ascent()) + metrics.descent() + 2);
}

void MapGrid::setMapVisibility(bool visible)
{
    if (!_map)
        return;
    // The visibility is stored on the map; the cursor is updated because the tool may be blocked
    // or unblocked by it.
    _map->setTileLayerVisible(visible);
    updateCursor();
    update();
}

void MapGrid::setObjectVisibility(bool visible)
{
    if (!_map)
        return;
    _map->setObjectLayerVisible(visible);
    updateCursor();
    update();
}

void MapGrid::setSpriteVisibility(bool visible)
{
    if (!_map)
        return;
    _map->setSpriteLayerVisible(visible);
    updateCursor();
    update();
}

void MapGrid::tileMapChanged()
{
    update();
}

void MapGrid::setZoom(int zoom)
{
    _geometry.setZoom(zoom);
    updateScrollRange();
    update();
}

void MapGrid::zoomIn()
{
    // Steps the zoom by one through setZoom, which also updates the scroll range and repaints.
    setZoom(_geometry.zoom() + 1);
}

void MapGrid::zoomOut()
{
    setZoom(_geometry.zoom() - 1);
}

void MapGrid::setGridSize(int pixels)
{
    _geometry.setBaseCellSize(pixels);
    updateScrollRange();
    update();
}

void MapGrid::fitTo(bool doEvent)
{
    if (!_map || !_map->tileLayer())
        return;
    _geometry.fitTo(size(), _map->tileLayer()->size());
    // With doEvent false the scroll range and repaint are left to the caller.
    if (doEvent) {
        updateScrollRange();
        update();
    }
}

void MapGrid::fitTo()
{
    fitTo(true);
}

void MapGrid::setViewPort(bool enabled, QSize size)
{
    _geometry.setViewPort(enabled, size);
    // Switching it off shows at the next resize or relayout.
    if (enabled) {
        updateScrollRange();
        update();
    }
}

void MapGrid::setSnapToSize(int size)
{
    // No repaint: the snap size takes effect through the geometry on later use.
    _geometry.setSnap(size);
}

void MapGrid::setHorizontalScrollPosition(int pos)
{
    // No scrollPositionChanged here, unlike scrollBy.
    _geometry.setScrollX(pos);
    update();
}

void MapGrid::setVerticalScrollPosition(int pos)
{
    _geometry.setScrollY(pos);
    update();
}

void MapGrid::scrollRight()
{
    scrollBy(QPoint(1, 0));
}

void MapGrid::scrollLeft()
{
    scrollBy(QPoint(-1, 0));
}

void MapGrid::scrollUp()
{
    scrollBy(QPoint(0, -1));
}

void MapGrid::scrollDown()
{
    scrollBy(QPoint(0, 1));
}

void MapGrid::scrollBy(QPoint step)
{
    if (!_map || !_map->tileLayer())
        return;
    const QPoint before = _geometry.scrollPosition();
    // step is in cells; the geometry reports false when nothing moved, and then nothing else
    // changes.
    if (!_geometry.scrollBy(step, _map->tileLayer()->size()))
        return;
    // The cell under the mouse is no longer known after a scroll.
    _hoverCell = QPoint(-1, -1);
    _readoutCell = QPoint(-1, -1);
    // Keep the rubber band on the same cells.
    if (isRubberBandVisible())
        _rubberBand->move(_rubberBand->pos() - (_geometry.scrollPosition() - before) * _geometry.cellSize());
    update();
    Q_EMIT scrollPositionChanged(_geometry.scrollPosition());
}

void MapGrid::updateScrollRange()
{
    if (!_map || !_map->tileLayer())
        return;
    const QSize mapSize = _map->tileLayer()->size();
    _geometry.updateMapRect(QRect(0, 0, width(), height()), mapSize);
    const QSize hidden = _geometry.hiddenCells(mapSize);
    // The counts of cells out of view in each direction are emitted as the scroll range.
    Q_EMIT scrollDeltaChanged(hidden.width(), hidden.height());
}

void MapGrid::paintEvent(QPaintEvent *event)
{
    QElapsedTimer timer;
    // The time taken is shown in the status readout.
    timer.start();
    if (!isEnabled() || !_map) {
        // The widget paints opaquely: without a map it still owes its background.
        QPainter painter(this);
        painter.fillRect(rect(), palette().brush(QPalette::Window));
        return;
    }
    // A block out of view when its frame moved on shows the frame it has now.
    if (_animator && _animator->map() == _map) {
        // Whatever this paint leaves out is painted next.
        if (const QList<QRect> stamped = _animator->setShownCells(_geometry.visibleCells()); !stamped.isEmpty()) {
            // Stamped areas outside this paint's region are queued for the next paint.
            const QRegion unpainted = QRegion(rect()).subtracted(event->region());
            for (const QRect &area : stamped) {
                const QRect widgetArea = _geometry.widgetRectFromCells(area);
                if (unpainted.intersects(widgetArea))
                    update(widgetArea);
            }
        }
    }
    const TileSet *tiles = _map->tileSet();
    const QImage *backgroundTile = nullptr;
    // An out-of-range background index or a null image means a plain black background.
    if (tiles && _backgroundTileIndex >= 0 && _backgroundTileIndex < tiles->count()) {
        backgroundTile = tiles->image(_backgroundTileIndex);
        if (backgroundTile && backgroundTile->isNull())
            backgroundTile = nullptr;
    }
    // Cells invalid means all of them.
    auto drawBackgroundAndTiles = [&](MapPainter &painter, const QRect &cells) {
        QBrush background(Qt::black);
        if (backgroundTile) {
            const int size = _geometry.cellSize();
            // Converted once here rather than on every tiling of the brush.
            background = QBrush(backgroundTile->scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                    .convertToFormat(QImage::Format_RGB32));
        }
        painter.drawBackground(background);
        if (cells.isValid())
            painter.drawTileLayer(_map, _transparencyIndex, cells);
        else
            painter.drawTileLayer(_map, _transparencyIndex);
    };

    TileMap *tileLayer = _map->tileLayer();
    const bool tilesShown = tileLayer && tileLayer->isVisible();
    // The key holds everything the kept picture depends on; any difference other than rendering
    // and scroll rebuilds it whole.
    LayerPictureKey key;
    key.layer = tilesShown ? tileLayer : nullptr;
    key.rendering = tilesShown ? tileLayer->renderingKey() : 0;
    key.transparencyIndex = _transparencyIndex;
    key.size = size();
    key.devicePixelRatio = devicePixelRatioF();
    key.mapRect = _geometry.mapRect();
    key.cellSize = _geometry.cellSize();
    key.scroll = _geometry.scrollPosition();
    key.backgroundIndex = backgroundTile ? _backgroundTileIndex : -1;
    key.backgroundImage = backgroundTile ? backgroundTile->cacheKey() : 0;
    key.window = palette().brush(QPalette::Window);
    key.gridLines = _gridLinesVisible;

    // Under a clip of many rectangles the painter leaves its fast paths and a
    // scaled picture costs several times as much: such a paint is made in a
    // kept picture under a plain clip and copied out a rectangle at a time.
    const QRegion region = event->region();
    // A region of one rectangle is painted straight onto the widget.
    const bool composed = region.rectCount() > 1;
    if (composed) {
        const qreal ratio = devicePixelRatioF();
        if (_composedPicture.size() != size() * ratio || _composedPicture.devicePixelRatio() != ratio) {
            _composedPicture = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            _composedPicture.setDevicePixelRatio(ratio);
        }
    }
    MapPainter painter(this, composed ? static_cast<QPaintDevice *>(&_composedPicture) : this);
    painter.setPaintRegion(region);
    // A layer too large for one rendering has no key to keep a picture by.
    bool linesKept = false;
    // With no rendering key, or an empty widget, the layers are drawn directly and the kept
    // picture is dropped.
    if ((tilesShown && key.rendering == 0) || key.size.isEmpty()) {
        _layerPicture = QImage();
        drawBackgroundAndTiles(painter, QRect());
    } else {
        // The kept picture is patched where possible; otherwise it is rebuilt whole.
        if (_layerPicture.isNull() || !updateLayerPicture(key, drawBackgroundAndTiles)) {
            const qreal ratio = key.devicePixelRatio;
            if (_layerPicture.size() != key.size * ratio || _layerPicture.devicePixelRatio() != ratio) {
                _layerPicture = QImage(key.size * ratio, QImage::Format_ARGB32_Premultiplied);
                _layerPicture.setDevicePixelRatio(ratio);
            }
            _layerPicture.fill(Qt::transparent);
            MapPainter picturePainter(this, &_layerPicture);
            drawBackgroundAndTiles(picturePainter, QRect());
            // The lines go over everything drawn later too: that is drawn again
            // only where something covered them.
            if (_gridLinesVisible)
                picturePainter.drawGridLines();
            _layerPictureKey = key;
        }
        linesKept = _gridLinesVisible;
        painter.save();
        // Source replaces the pixels underneath rather than blending with them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const qreal ratio = _layerPicture.devicePixelRatio();
        // Copied one rectangle at a time, with the source scaled by the device pixel ratio.
        for (const QRect &part : region)
            painter.drawImage(QRectF(part), _layerPicture,
                              QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
        painter.restore();
    }
    painter.drawObjectLayer(_map, _transparencyIndex);
    painter.drawSprites(_map, _spriteRenderer, _spriteRenderer.tick());
    const QList<Map::PlacedSprite> &sprites = _map->sprites();
    if (_highlightedSprite >= 0 && _highlightedSprite < sprites.size())
        painter.drawSpriteFrame(_spriteRenderer.bounds(sprites.at(_highlightedSprite)));
    if (_currentTool)
        _currentTool->paintUnderGrid(painter);
    // The kept picture already has its lines, so they are drawn again only where later drawing
    // covered them.
    if (linesKept)
        painter.drawGridLines(painter.covered());
    else if (_gridLinesVisible)
        painter.drawGridLines();
    if (_animationRect.isValid())
        painter.drawCellFrame(_animationRect);
    if (_currentTool)
        _currentTool->paintOverGrid(painter);
    painter.drawStatus(_readoutCell, timer.elapsed());
    // The composed picture is copied to the widget one rectangle at a time, with Source replacing
    // what is there.
    if (composed) {
        painter.end();
        QPainter widget(this);
        widget.setCompositionMode(QPainter::CompositionMode_Source);
        const qreal ratio = _composedPicture.devicePixelRatio();
        for (const QRect &part : region)
            widget.drawImage(QRectF(part), _composedPicture,
                             QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
}

bool MapGrid::updateLayerPicture(const LayerPictureKey &key, const std::function<void(MapPainter &, const QRect &)> &drawLayers)
{
    // The key with rendering and scroll taken from the new one compares every other field; any
    // other difference means a full rebuild.
    LayerPictureKey kept = _layerPictureKey;
    kept.rendering = key.rendering;
    kept.scroll = key.scroll;
    if (!(kept == key))
        return false;
    // Pixels are moved by whole device pixels only.
    const int ratio = qRound(key.devicePixelRatio);
    // A ratio such as 1.5 makes this return false and the picture is rebuilt.
    if (ratio < 1 || !qFuzzyCompare(key.devicePixelRatio, qreal(ratio)))
        return false;
    std::optional<QList<QPoint>> edited;
    // A changed rendering needs the cells patched since the kept one; when the layer cannot tell,
    // the picture is rebuilt.
    if (key.rendering != _layerPictureKey.rendering) {
        if (!key.layer || (edited = key.layer->patchedSince(_layerPictureKey.rendering), !edited))
            return false;
    }

    const int cellSize = key.cellSize;
    QRegion redraw;
    if (key.scroll != _layerPictureKey.scroll) {
        // by is in widget pixels: moving the scroll from (3, 0) to (4, 0) with 16 pixel cells
        // gives (−16, 0), the picture moving 16 pixels left.
        const QPoint by = (_layerPictureKey.scroll - key.scroll) * cellSize;
        // The last row and column may lack the grid line a moved one needs.
        const QRect kept = key.mapRect.adjusted(0, 0, -1, -1).intersected(rect());
        // moved is where the kept pixels land and source is where they come from; nothing left in
        // view means a full rebuild.
        const QRect moved = kept.translated(by).intersected(kept);
        if (moved.isEmpty())
            return false;
        const QRect source = moved.translated(-by);
        // Four bytes per device pixel, as the picture is ARGB32.
        const int bytes = source.width() * ratio * 4;
        const int rows = source.height() * ratio;
        // Moving down, rows are copied bottom first so no source row is overwritten before it is
        // read; memmove handles the overlap within a row.
        const bool upwards = by.y() > 0;
        for (int i = 0; i < rows; ++i) {
            const int j = upwards ? rows - 1 - i : i;
            std::memmove(_layerPicture.scanLine(moved.top() * ratio + j) + moved.left() * ratio * 4,
                         _layerPicture.constScanLine(source.top() * ratio + j) + source.left() * ratio * 4, bytes);
        }
        // Everything outside the moved pixels, including the strip scrolled into view, is redrawn.
        redraw += QRegion(rect()).subtracted(QRegion(moved));
    }
    if (edited) {
        // Many cells at once are drawn as the rectangle around them.
        constexpr qsizetype MaxCellRects = 64;
        QRect around;
        QRegion cells;
        for (const QPoint &cell : *edited) {
            const QRect one(cell, QSize(1, 1));
            around |= one;
            // Beyond MaxCellRects the single cells are not collected, only their bounding
            // rectangle.
            if (edited->size() <= MaxCellRects)
                cells += _geometry.widgetRectFromCells(one);
        }
        if (edited->size() > MaxCellRects)
            cells = _geometry.widgetRectFromCells(around);
        redraw += cells.intersected(rect());
    }
    // The key is stored before the redraw.
    _layerPictureKey = key;
    if (!redraw.isEmpty())
        redrawLayerPicture(redraw, drawLayers);
    return true;
}

void MapGrid::redrawLayerPicture(const QRegion &area, const std::function<void(MapPainter &, const QRect &)> &drawLayers)
{
    MapPainter painter(this, &_layerPicture);
    const QRect mapRect = _geometry.mapRect();
    const int size = _geometry.cellSize();
    // Flooring maps pixels left of or above the origin to negative cells: pixel 5 with origin 10
    // and 16 pixel cells is cell −1.
    auto cellOf = [&](int pixel, int origin) { return int(std::floor(double(pixel - origin) / size)); };
    // One rectangle at a time: a clip of several makes the painter walk the
    // whole map area for every fill.
    for (const QRect &part : area) {
        painter.setClipRect(part.intersected(rect()), Qt::ReplaceClip);
        painter.setPaintRegion(part);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Cleared to transparent with Source, then the layers are blended over it.
        painter.fillRect(part, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The part's cells are turned from view cells into map cells by the scroll position.
        const QRect cells = QRect(QPoint(cellOf(part.left(), mapRect.left()), cellOf(part.top(), mapRect.top())),
                                  QPoint(cellOf(part.right(), mapRect.left()), cellOf(part.bottom(), mapRect.top())))
                                .translated(_geometry.scrollPosition());
        drawLayers(painter, cells);
        if (_gridLinesVisible)
            painter.drawGridLines({part});
    }
}

void MapGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateScrollRange();
}

void MapGrid::endGesture()
{
    // Without a press there is no gesture to end.
    if (_pressedButtons == Qt::NoButton)
        return;
    if (_currentTool)
        _currentTool->endGesture();
    if (_editDepth > 0) {
        // The depth is forced to one so that a single endEdit closes every nested edit as one
        // step.
        _editDepth = 1;
        endEdit(tr("Edit"));
    }
    _pressedButtons = Qt::NoButton;
}

void MapGrid::mousePressEvent(QMouseEvent *event)
{
    // The rollback restores _handlingMouse on every return below.
    const QScopedValueRollback<bool> handling(_handlingMouse, true);
    // Armed for the gesture; the release disarms it.
    _gestureGuard.arm();
    _pressPosition = event->position().toPoint();
    // Saved so that a middle-button pick can go back to this mode at release.
    _previousMode = _mode;
    _pressedButtons = event->buttons();
    // The middle button is handled only at release, where it picks a tile.
    if (_pressedButtons & Qt::MiddleButton)
        return;
    if (!_currentTool)
        return;
    // A tool that takes the press stops everything below.
    if (_currentTool->interceptPress(event))
        return;
    if (event->modifiers() & Qt::ShiftModifier) {
        // modeChanged goes out here even if Select was already the mode, where setMode would not
        // send it.
        setMode(Lumivex::Ui::Select);
        Q_EMIT modeChanged(Lumivex::Ui::Select);
        return;
    }
    // The forbidden cursor alone does not say which layer is hidden.
    if (const QString reason = _currentTool->blockedReason(); !reason.isEmpty())
        Q_EMIT statusMessage(reason);
    // A press the tool does not handle is passed on as a move, so the tool still sees the
    // position.
    if (!_currentTool->mousePressed(event))
        mouseMoveEvent(event);
}

void MapGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Inside the map the tool gets the move and only the status strip is repainted when the cell
    // changes.
    if (_geometry.mapRect().contains(position)) {
        if (_currentTool)
            _currentTool->mouseMoved(event);
        // Not every tool tracks the hover cell; the readout follows the mouse.
        if (const QPoint cell = _geometry.cellAtUnsnapped(position); cell != _readoutCell) {
            _readoutCell = cell;
            update(statusRect());
        }
    } else if (_hoverCell != QPoint(-1, -1) || _readoutCell != QPoint(-1, -1)) {
        // Leaving the map area clears both cells once and repaints everything.
        _hoverCell = QPoint(-1, -1);
        _readoutCell = QPoint(-1, -1);
        update();
    }
}

void MapGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QScopedValueRollback<bool> handling(_handlingMouse, true);
    if (_pressedButtons & Qt::MiddleButton) {
        // The tile under the release position is picked and the mode saved at the press comes
        // back.
        pickTile(_geometry.cellAtUnsnapped(event->position().toPoint()));
        setMode(_previousMode);
    } else if (_currentTool) {
        _currentTool->mouseReleased(event);
    }
    // A stroke cut short by a mode change still becomes one step.
    if (_editDepth > 0) {
        // As in endGesture, one endEdit closes every nested edit as one step.
        _editDepth = 1;
        endEdit(tr("Edit"));
    }
    hideRubberBand();
    _pressedButtons = Qt::NoButton;
    _gestureGuard.disarm();
}

void MapGrid::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The cell under the mouse is gone when the mouse leaves the widget.
    _hoverCell = QPoint(-1, -1);
    _readoutCell = QPoint(-1, -1);
    update();
}

void MapGrid::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel or a touchpad's sideways swipe means none of these.
    if (delta == 0)
        return;
    // The modifiers are read from the application, not from the event.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    // Each event moves one step whatever the size of its delta: Control zooms, Shift scrolls
    // sideways, and otherwise the view scrolls up or down.
    if (modifiers & Qt::ControlModifier)
        delta >= 1 ? zoomIn() : zoomOut();
    else if (modifiers & Qt::ShiftModifier)
        delta >= 1 ? scrollLeft() : scrollRight();
    else
        delta >= 1 ? scrollUp() : scrollDown();
}

} // namespace MapEditor
