/*
 * Connects one map to the view's grid, animator, tool palette and the tool bar it is lent. setMap
 * and setToolBar each keep the connections they make in their own list, so that a later call or
 * disconnectToolBar can drop exactly those. Palette actions come in through toolPaletteClicked and
 * go to the grid, the dialogs or the animator. Whether the animator should run is tracked across
 * hiding and showing with _animatorWasRunning, and across a project save with _animatorPaused. The
 * two flags hand over to each other, so neither a hide nor a pause loses a running clock.
 */
#include "mapeditorview.h"

#include "mapeditorviewbuilder.h"

#include "model/tileset.h"
#include "widgets/exportmapdialog.h"

#include <QFileDialog>
#include <QHideEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>

using namespace Lumivex::Ui;

namespace MapEditor {

View::View(QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
    , _resizeDialog(this)
    , _grid(this)
    , _palette(this)
    , _horizontalBar(Qt::Horizontal)
    , _verticalBar(Qt::Vertical)
    , _animator(this)
{
    // The builder is created as a QObject child of this view. It lays the grid, scroll bars and
    // palette into the splitter, then makes the grid-to-view connections.
    ViewBuilder(this).buildLayout().wireUp();
    connect(&_grid, &MapGrid::statusMessage, this, &View::statusMessage);
    connect(&_grid, &MapGrid::error, this, &View::error);
    update();
}

// Connections whose receiver context is this would otherwise be dropped only in the QObject base
// destructor. By then members such as _grid, which the tool bar lambdas reach, are already
// destroyed.
View::~View()
{
    // The grid must not report to a view that is half gone.
    _grid.disconnect(this);
    disconnectToolBar();
}

void View::setMap(QPointer<Map> map)
{
    // The previous map's connections go first, including the grid's createMapFromSelection one, so
    // calling setMap again never connects a slot twice.
    for (const QMetaObject::Connection &connection : std::as_const(_mapConnections))
        disconnect(connection);
    _mapConnections.clear();
    _map = nullptr;
    if (!map)
        return;

    _map = map;
    updateMapInfo();
    _grid.setMap(map);
    _animator.setMap(map);
    _grid.setCurrentTileIndex(0);
    if (TileMap *tiles = map->tileLayer()) {
        // The maximum starts at the map's size in cells. updateScrollValues later replaces the
        // whole range with the one the grid reports.
        _horizontalBar.scrollBar()->setMaximum(tiles->size().width());
        _verticalBar.scrollBar()->setMaximum(tiles->size().height());
    }
    _grid.setTransparencyIndex(map->tileTransparencyIndex());
    _grid.setBackgroundTileIndex(map->backgroundTileIndex());

    _mapConnections << connect(&_grid, &MapGrid::createMapFromSelection, this, &View::createMapFromSelection);
    _mapConnections << connect(map, &Map::nameChanged, this, &View::updateTabText);
    // Undo and redo change the size too, not only the scroll bar buttons.
    _mapConnections << connect(&_grid, &MapGrid::mapResized, this, &View::updateMapInfo);
    if (TileSet *tiles = map->tileSet()) {
        // qOverload<> selects the argument-less QWidget::update, so inserting or deleting a tile
        // only repaints the grid.
        _mapConnections << connect(tiles, &TileSet::tileDeleted, &_grid, qOverload<>(&QWidget::update));
        _mapConnections << connect(tiles, &TileSet::tileInserted, &_grid, qOverload<>(&QWidget::update));
    }

    _palette.setActionChecked(Grid, map->gridVisible());
    // Does nothing until a tool bar is attached; setToolBar syncs it then.
    syncToolBar();
}

void View::setUndoStack(QUndoStack *stack)
{
    _grid.setUndoStack(stack);
}

void View::setMode(ToolButton mode)
{
    if (mode == _grid.mode())
        return;
    _grid.setMode(mode);
    _palette.setMode(mode);
}

void View::setGridVisible(bool visible)
{
    _grid.setGridVisible(visible);
}

void View::setGridLinesVisible(bool visible)
{
    _grid.setGridLinesVisible(visible);
}

void View::setGridColours(QColor first, QColor second)
{
    _grid.setGridColours(first, second);
    _grid.update();
}

void View::setZoom(int zoom)
{
    _grid.setZoom(zoom);
}

void View::setGridSize(int size)
{
    _grid.setGridSize(size);
}

void View::setSpriteBanks(QList<QPointer<SpriteBank>> banks)
{
    _grid.setSpriteBanks(banks);
}

void View::setToolBar(QPointer<ToolBar> bar)
{
    // Reattaching the same bar keeps its connections instead of dropping and remaking them.
    if (bar == _toolBar)
        return;
    disconnectToolBar();
    _toolBar = bar;
    if (!_toolBar)
        return;
    // The bar is filled before any connection exists, so whatever showSettings makes it emit
    // cannot come back through the lambdas below.
    syncToolBar();

    ToolBar *toolBar = _toolBar;
    // An index is written to the map only when there is one, but the grid always takes it, so the
    // grid still shows it with no map set.
    _toolBarConnections << connect(toolBar, &ToolBar::transparencyIndexChanged, this, [this](int index) {
        if (_map)
            _map->setTileTransparencyIndex(index);
        _grid.setTransparencyIndex(index);
    });
    _toolBarConnections << connect(toolBar, &ToolBar::backgroundTileIndexChanged, this, [this](int index) {
        if (_map)
            _map->setBackgroundTileIndex(index);
        _grid.setBackgroundTileIndex(index);
    });
    _toolBarConnections << connect(toolBar, &ToolBar::snapToValueChanged, this, [this](int value) {
        // The snap is kept here so that syncToolBar can show it again when the bar is reattached.
        _snap = value;
        _grid.setSnapToSize(value);
    });
    // The grid takes the new size at the next switch of the viewport.
    _toolBarConnections << connect(toolBar, &ToolBar::viewPortChanged, this, [this](QSize size) { _viewPort = size; });
    _toolBarConnections << connect(toolBar, &ToolBar::mapVisibilityChanged, &_grid, &MapGrid::setMapVisibility);
    _toolBarConnections << connect(toolBar, &ToolBar::objectVisibilityChanged, &_grid, &MapGrid::setObjectVisibility);
    _toolBarConnections << connect(toolBar, &ToolBar::spriteVisibilityChanged, &_grid, &MapGrid::setSpriteVisibility);
}

void View::disconnectToolBar()
{
    for (const QMetaObject::Connection &connection : std::as_const(_toolBarConnections))
        disconnect(connection);
    _toolBarConnections.clear();
    _toolBar = nullptr;
}

void View::syncToolBar()
{
    if (!_toolBar || !_map)
        return;
    ToolBar::Settings settings;
    settings.transparencyIndex = _map->tileTransparencyIndex();
    settings.backgroundTileIndex = _map->backgroundTileIndex();
    // A map with no tile or object layer reports that layer as visible.
    settings.tilesVisible = !_map->tileLayer() || _map->tileLayer()->isVisible();
    settings.objectsVisible = !_map->objectLayer() || _map->objectLayer()->isVisible();
    settings.spritesVisible = _map->spriteLayerVisible();
    settings.viewportSize = _viewPort;
    settings.snap = _snap;
    settings.mapSizeText = _mapInfo;
    _toolBar->showSettings(settings);
}

void View::pauseAnimations()
{
    // A second pause while already stopped keeps the flag true. For example, pause on a running
    // clock sets true and stops it; another pause gives true || false, still true; one resume then
    // restarts it.
    _animatorPaused = _animatorPaused || _animator.isRunning();
    _animator.setRunning(false);
}

void View::resumeAnimations()
{
    // A resume without a pause finds the flag false and returns. Otherwise the flag is cleared, so
    // a second resume changes nothing.
    if (!std::exchange(_animatorPaused, false))
        return;
    // A view hidden meanwhile starts again when it is shown.
    if (isVisible())
        _animator.setRunning(true);
    else
        _animatorWasRunning = true;
}

void View::cut()
{
    _grid.cut();
}

void View::copy()
{
    _grid.copy();
}

void View::paste()
{
    _grid.paste();
}

void View::selectAll()
{
    _grid.selectAll();
}

void View::selectNone()
{
    _grid.hideRubberBand();
}

void View::setTileIndex(int index)
{
    _grid.setCurrentTileIndex(index);
}

void View::setMapObject(QPointer<TileAnimation> anim)
{
    _grid.setCurrentTileAnimation(anim);
}

void View::setSpriteAnimation(QPointer<SpriteAnim> anim)
{
    _grid.setCurrentSpriteAnimation(anim);
}

void View::setSingleSprite(QUuid bankId, int index)
{
    _grid.setCurrentSprite(bankId, index);
}

void View::toolPaletteClicked(ToolButton action)
{
    // The one-argument form reports the action as unchecked.
    toolPaletteClicked(action, false);
}

void View::toolPaletteClicked(ToolButton action, bool checked)
{
    switch (action) {
    case Draw:
    case Select:
    case Pick:
    case PlaceAnim:
    case PlaceSprite:
        _grid.setMode(action);
        break;
    case Resize:
        openResizeDialog();
        break;
    case Grid:
        if (_map)
            _map->setGridVisible(checked);
        _grid.setGridVisible(checked);
        break;
    case ZoomIn:
        _grid.zoomIn();
        break;
    case ZoomOut:
        _grid.zoomOut();
        break;
    case RotateCW:
        _grid.setRotated(checked);
        break;
    case Flip:
        _grid.setFlipped(checked);
        break;
    case Mirror:
        _grid.setMirrored(checked);
        break;
    case MoveUp:
        _grid.scrollUp();
        break;
    case MoveDown:
        _grid.scrollDown();
        break;
    case MoveLeft:
        _grid.scrollLeft();
        break;
    case MoveRight:
        _grid.scrollRight();
        break;
    case PaintPalette:
        _grid.resetPaletteOffsets();
        break;
    case Save:
        exportMap();
        break;
    case AnimPlay:
    case AnimStop:
        // Play and Stop both follow the action's checked state rather than forcing one direction.
        _animator.setRunning(checked);
        break;
    case ExpandToFit:
    case ShrinkToFit:
        _grid.fitTo(true);
        break;
    case ToggleViewport:
        // Uses the size the tool bar last reported, which is only taken up here.
        _grid.setViewPort(checked, _viewPort);
        break;
    default:
        break;
    }
}

void View::updateScrollValues(int h, int v)
{
    _horizontalBar.scrollBar()->setRange(0, h);
    _verticalBar.scrollBar()->setRange(0, v);
}

void View::updateScrollBars(QPoint pos)
{
    _horizontalBar.scrollBar()->setValue(pos.x());
    _verticalBar.scrollBar()->setValue(pos.y());
}

void View::setSelectedTile(TileMap::TileData tileData)
{
    _grid.setCurrentTileIndex(tileData.index);
    _palette.setActionChecked(RotateCW, tileData.rotate);
    _palette.setActionChecked(Flip, tileData.flip);
    _palette.setActionChecked(Mirror, tileData.mirror);
    Q_EMIT tilePicked(tileData.index);
}

void View::addRow(Lumivex::Position position)
{
    _grid.addRows(position, 1);
    updateMapInfo();
}

void View::addColumn(Lumivex::Position position)
{
    _grid.addColumns(position, 1);
    updateMapInfo();
}

void View::removeRow(Lumivex::Position position)
{
    _grid.removeRows(position, 1);
    updateMapInfo();
}

void View::removeColumn(Lumivex::Position position)
{
    _grid.removeColumns(position, 1);
    updateMapInfo();
}

void View::updateTabText(QString text)
{
    // A QTabWidget keeps its pages in an internal stacked widget, so the tab widget is the
    // parent's parent. A view not inside tabs leaves its text alone.
    QWidget *stack = parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    if (!tabs)
        return;
    const int index = tabs->indexOf(this);
    if (index >= 0)
        tabs->setTabText(index, text);
}

void View::openResizeDialog()
{
    if (!_map || !_map->tileLayer())
        return;
    _resizeDialog.setMapSize(_map->tileLayer()->size());
    // open() returns at once; the builder connects the dialog's accepted signal to resizeMap.
    _resizeDialog.setWindowModality(Qt::WindowModal);
    _resizeDialog.open();
}

void View::resizeMap()
{
    if (!_map || !_map->tileLayer())
        return;
    const QSize size = _resizeDialog.mapSize();
    // An unchanged size returns here and makes no resize.
    if (size == _map->tileLayer()->size())
        return;
    _grid.resizeMap(size, Qt::Alignment(_resizeDialog.anchor()));
    updateMapInfo();
}

void View::exportMap()
{
    if (!_map)
        return;
    // exec() runs a nested event loop until the choice is made.
    ExportMapDialog choice(this);
    if (choice.exec() != QDialog::Accepted)
        return;
    QFileDialog folders(this, QStringLiteral("Choose a directory to export anim into"));
    folders.setFileMode(QFileDialog::Directory);
    folders.setOption(QFileDialog::ShowDirsOnly, true);
    if (folders.exec() != QDialog::Accepted || folders.selectedFiles().isEmpty())
        return;
    // The dialogs ran modally: the map may have gone meanwhile.
    if (!_map)
        return;
    const QString dir = folders.selectedFiles().constFirst();
    TileSet *tiles = _map->tileSet();
    if (choice.exportMapData())
        Q_EMIT exportTileMap(dir, _map->id());
    // Tile and palette exports need the map's tile set and are skipped without one; map data is
    // not.
    if (choice.exportTileData() && tiles)
        Q_EMIT exportTiles(dir, tiles->id());
    if (choice.exportPaletteData() && tiles)
        Q_EMIT exportTilePalette(dir, tiles->paletteId());
}

void View::updateMapInfo()
{
    if (!_map || !_map->tileLayer())
        return;
    const QSize size = _map->tileLayer()->size();
    // A 40 by 32 map whose dataSize is 2560 reads "40x32 (2560 bytes)".
    _mapInfo = QStringLiteral("%1x%2 (%3 bytes)").arg(size.width()).arg(size.height()).arg(_map->dataSize());
    if (_toolBar)
        _toolBar->setMapSizeText(_mapInfo);
}

std::optional<Map::PlacedSprite> View::selectedPlacedSprite() const
{
    const int index = _grid.selectedSprite();
    // A negative index from the grid, or one past the map's sprite list, gives no sprite.
    if (!_map || index < 0 || index >= _map->sprites().size())
        return std::nullopt;
    return _map->sprites().at(index);
}

void View::showSpriteProperties(int index)
{
    if (!_map || index < 0 || index >= _map->sprites().size())
        return;
    const Map::PlacedSprite &sprite = _map->sprites().at(index);
    const QRect bounds = _grid.spriteRenderer().bounds(sprite);
    // The vertical middle of the sprite's pixel bounds; top 10 and height 7 give 13.
    const int middle = bounds.top() + bounds.height() / 2;
    const GridGeometry &geometry = _grid.gridGeometry();
    const QPoint left = _grid.mapToGlobal(geometry.widgetPointFromMapPixel(QPoint(bounds.left(), middle)));
    // QRect::right() is left + width - 1, so adding one reaches the edge just past the sprite's
    // last column.
    const QPoint right = _grid.mapToGlobal(geometry.widgetPointFromMapPixel(QPoint(bounds.right() + 1, middle)));
    _spritePopover.showFor(sprite, right, left);
}

void View::followSelectedSprite(int index)
{
    // The pop-over follows the selection only while open: it moves to a valid sprite and hides
    // when the index no longer names one.
    if (!_spritePopover.isVisible())
        return;
    if (_map && index >= 0 && index < _map->sprites().size())
        showSpriteProperties(index);
    else
        _spritePopover.hide();
}

bool View::spriteUnder(QPoint globalPoint) const
{
    const QPoint local = _grid.mapFromGlobal(globalPoint);
    // Points outside the grid widget never count, even if mapping them to a map pixel would find a
    // sprite.
    if (!_grid.rect().contains(local))
        return false;
    return _grid.spriteAt(_grid.gridGeometry().mapPixelAt(local)) != -1;
}

void View::commitTyped()
{
    if (_spritePopover.isVisible())
        _spritePopover.commitTyped();
}

void View::cancel()
{
    // Escape first closes an open pop-over. Only when none is open does it return the grid to Draw
    // and drop the rubber band.
    if (_spritePopover.isVisible()) {
        _spritePopover.hide();
        return;
    }
    _grid.setMode(Draw);
    _grid.hideRubberBand();
}

void View::deleteSelected()
{
    // The highlighted sprite goes first, then the highlighted animation; only when neither was
    // removed is the selection cleared.
    if (_grid.deleteHighlightedSprite())
        return;
    if (_grid.removeHighlightedAnimation())
        return;
    _grid.clearSelection();
}

void View::gridModeChanged(ToolButton mode)
{
    if (mode == PlaceAnim)
        Q_EMIT placeAnimModeEnabled();
    else if (mode == PlaceSprite)
        Q_EMIT placeSpriteModeEnabled();
}

void View::showEvent(QShowEvent *event)
{
    // Restarts only a clock that ran when the view was hidden, or that a resume asked for while it
    // was hidden.
    if (std::exchange(_animatorWasRunning, false))
        _animator.setRunning(true);
    QSplitter::showEvent(event);
}

void View::hideEvent(QHideEvent *event)
{
    // A clock already stopped by a pause keeps the flag set, so showing the view after a resume
    // does not lose it.
    _animatorWasRunning = _animatorWasRunning || _animator.isRunning();
    _animator.setRunning(false);
    // The pop-over is positioned from the grid's screen coordinates and is closed rather than left
    // over a hidden tab.
    _spritePopover.hide();
    QSplitter::hideEvent(event);
}

} // namespace MapEditor
