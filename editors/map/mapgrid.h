#pragma once

#include "gridgeometry.h"
#include "spriterenderer.h"

#include "model/lumivex.h"
#include "model/map.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "widgets/gestureguard.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QUndoStack>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QRubberBand;

namespace MapEditor {

class MapAnimator;
class MapPainter;
class MapTool;

// The widget on which one map is edited. It holds the map through a guarded
// pointer, keeps the display state, routes mouse input to the current map tool
// and brackets every change of the map into one undo step (beginEdit/endEdit).
// Every operation does nothing once the map is gone.
class MapGrid final : public QWidget
{
    Q_OBJECT

public:
    explicit MapGrid(QWidget *parent = nullptr);
    ~MapGrid() override;

    // Stores the tool under its mode, replacing an earlier one; a tool for the
    // current mode becomes the current tool.
    void addTool(std::shared_ptr<MapTool> tool);
    MapTool *tool(Lumivex::Ui::ToolButton mode) const;
    MapTool *currentTool() const { return _currentTool; }

    void setMap(QPointer<Map> map);
    Map *map() const { return _map; }
    void setUndoStack(QUndoStack *stack) { _undoStack = stack; }
    // The animator of this grid's map: each of its ticks is shown, and before
    // each paint it brings the blocks about to be shown up to date.
    void setAnimator(MapAnimator *animator);
    QUndoStack *undoStack() const { return _undoStack; }
    // Why the project could not be saved with that many more map cells, or an
    // empty text when it could: a map grows only while the check allows it.
    void setRoomCheck(std::function<QString(qint64 cells)> check) { _roomCheck = std::move(check); }

    const GridGeometry &gridGeometry() const { return _geometry; }
    Lumivex::Ui::ToolButton mode() const { return _mode; }
    Lumivex::Ui::ToolButton previousMode() const { return _previousMode; }
    void setMode(Lumivex::Ui::ToolButton mode);
    Qt::MouseButtons pressedButtons() const { return _pressedButtons; }
    QPoint pressPosition() const { return _pressPosition; }

    // The brush tile; -1 when none is chosen or it names no tile of the map's set.
    int currentTileIndex() const;
    // The brush; set false makes the cells it paints empty.
    TileMap::TileData currentTile(bool set) const;
    TileAnimation *currentAnimation() const { return _currentAnimation; }
    // Null also while the chosen animation is deleted.
    const Map::PlacedSprite *spriteToPlace() const;
    const SpriteRenderer &spriteRenderer() const { return _spriteRenderer; }
    // The topmost placed sprite whose bounds hold the map pixel, or -1.
    int spriteAt(QPoint mapPixel) const;
    bool isRotated() const { return _rotate; }
    bool isFlipped() const { return _flip; }
    bool isMirrored() const { return _mirror; }
    bool gridLinesVisible() const { return _gridLinesVisible; }
    bool checkerBoardVisible() const { return _checkerBoard; }
    int transparencyIndex() const { return _transparencyIndex; }
    int backgroundTileIndex() const { return _backgroundTileIndex; }

    int highlightedSprite() const { return _highlightedSprite; }
    void setHighlightedSprite(int index);
    int selectedSprite() const { return _selectedSprite; }
    void setSelectedSprite(int index);
    QPoint hoverCell() const { return _hoverCell; }
    void setHoverCell(QPoint cell) { _hoverCell = cell; }
    // The cell the readout names: the one under the mouse in every mode.
    QPoint readoutCell() const { return _readoutCell; }
    QRect animationRect() const { return _animationRect; }
    void setAnimationRect(QRect cells) { _animationRect = cells; }
    QRect selection() const { return _selection; }
    void setSelection(QRect cells) { _selection = cells; }
    QRect pasteRect() const { return _pasteRect; }
    void setPasteRect(QRect cells) { _pasteRect = cells; }
    // Repaints only the widget pixels of these cells, with all that lies over them.
    void updateCells(const QRect &cells);
    // Repaints a frame drawn around these cells, handles included.
    void updateCellFrame(const QRect &cells);
    // Repaints what a sprite of these map-pixel bounds covers, with its frame.
    void updateSpriteArea(const QRect &mapPixels);
    void showRubberBand(QRect widgetRect);
    void hideRubberBand();
    bool isRubberBandVisible() const;
    void showContextMenu(QPoint globalPosition);
    QMenu *contextMenu() { return &_contextMenu; }
    void pickTile(QPoint cell);
    void updateCursor();

    void setRotated(bool rotated);
    void setFlipped(bool flipped);
    void setMirrored(bool mirrored);
    void setGridLinesVisible(bool visible);
    void setGridColours(QColor lines, QColor checker);
    void setZoom(int zoom);
    void setGridSize(int pixels);
    void scrollBy(QPoint step);
    void updateScrollRange();

    // Opens an edit; edits nest and only the outermost close records a step.
    void beginEdit();
    // Closes one level; the outermost close pushes one undo command with this
    // text when the map changed.
    void endEdit(const QString &text);
    int editDepth() const { return _editDepth; }

    void copy();
    void cut();
    void paste();
    void selectAll();
    void fillSelection();
    void clearSelection();
    bool deleteHighlightedSprite();
    bool removeHighlightedAnimation();
    void setSpriteProperties(const Map::PlacedSprite &sprite);
    void resetPaletteOffsets();

Q_SIGNALS:
    void scrollDeltaChanged(int h, int v);
    void scrollPositionChanged(QPoint pos);
    void mapResized(QSize size);
    void tilePicked(TileMap::TileData tileData);
    void modeChanged(Lumivex::Ui::ToolButton mode);
    void selectedSpriteChanged(int index);
    void spriteClicked(int index);
    void createMapFromSelection(QUuid mapId, QSize size);
    // A refused edit, for a message box.
    void error(QString message);
    // Why a press did nothing, for the status bar; once per press.
    void statusMessage(QString message);

public Q_SLOTS:
    void setViewPort(bool enabled, QSize size);
    void setCurrentTileIndex(int index);
    void setCurrentTileAnimation(QPointer<TileAnimation> anim);
    void setCurrentSpriteAnimation(QPointer<SpriteAnim> anim);
    void setCurrentSprite(QUuid bankId, int index);
    // What the sprite tool places, taken without a change of tool or brush.
    void holdSpriteAnimation(QPointer<SpriteAnim> anim);
    void holdSprite(QUuid bankId, int index);
    void setGridVisible(bool visible);
    void zoomIn();
    void zoomOut();
    void fitTo(bool doEvent);
    void fitTo();
    void scrollRight();
    void scrollLeft();
    void scrollUp();
    void scrollDown();
    void setHorizontalScrollPosition(int pos);
    void setVerticalScrollPosition(int pos);
    void addRows(Lumivex::Position where, int count);
    void addColumns(Lumivex::Position where, int count);
    void removeRows(Lumivex::Position where, int count);
    void removeColumns(Lumivex::Position where, int count);
    void resizeMap(QSize size, Qt::Alignment alignment);
    void setTransparencyIndex(int index);
    void setBackgroundTileIndex(int index);
    void setSnapToSize(int size);
    void setSpriteBanks(QList<QPointer<SpriteBank>> banks);
    void setSpriteTicks(qlonglong ticks);
    // Shows an animator tick at once, repainting only what it changed: the
    // blocks whose cells changed, the sprites whose frame changed, and the
    // status line.
    void showAnimationTick(qlonglong ticks, const QList<QRect> &changedAreas);
    void setMapVisibility(bool visible);
    void setObjectVisibility(bool visible);
    void setSpriteVisibility(bool visible);

private Q_SLOTS:
    void tileMapChanged();
    // A selection whose picture would pass either limit is refused with an
    // error rather than built: it would take seconds and the memory of
    // several such pictures on its way to the clipboard.
    void copyAsImage();
    void mapFromSelection();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void mapRestored(const Map::Restoration &change);
    // Repaints the sprites that differ between the two lists.
    void updateChangedSprites(const QList<Map::PlacedSprite> &before, const QList<Map::PlacedSprite> &after);
    void mapShapeChanged();
    // Ends a press still held before a key changes the mode or the placed
    // sprites: the tool keeps what it did as its step, and the rest of the
    // press reaches no tool, so no step is built on a half-made one.
    void endGesture();
    bool hasUsableSelection() const { return _selection.isValid(); }
    // False, with an error, when a map of this many cells cannot be held.
    bool acceptsSize(qint64 columns, qint64 rows);
    void resetSpriteTemplate(bool exists);
    // The block to place, followed until its set lists it no more.
    void holdBlock(TileAnimation *block);
    // The brush and the single sprite to place follow their tile set and bank
    // as the map's cells and placed sprites do: renumbered by a move, insert
    // or delete, and cleared when their tile or sprite is deleted.
    void followTileSet();
    void followSpriteBank();
    // Has the single sprite or animation to place follow the bank it is of.
    void followSpriteTemplateBank(SpriteBank *bank);
    // The map's project's bank, or one of the view's list.
    SpriteBank *spriteBank(const QUuid &id) const;
    // Where the status line is drawn.
    QRect statusRect() const;
    static constexpr int MaxTickRepaintRects = 16;
    static constexpr qint64 MaxCopiedImageSide = 16384;
    static constexpr qint64 MaxCopiedImageBytes = qint64(256) * 1024 * 1024;
    // A copy this large is drawn on a worker with its progress shown.
    static constexpr qint64 LargeCopiedImagePixels = qint64(2048) * 2048;

    QRubberBand *_rubberBand = nullptr;
    QColor _gridLineColour = QColor(64, 64, 64);
    QColor _checkerColour = QColor(80, 80, 80);
    QPoint _hoverCell = QPoint(-1, -1);
    QPoint _readoutCell = QPoint(-1, -1);
    QPoint _pressPosition = QPoint(-1, -1);
    QRect _selection;
    Lumivex::Ui::ToolButton _mode = Lumivex::Ui::Draw;
    Lumivex::Ui::ToolButton _previousMode = Lumivex::Ui::Draw;
    bool _gridLinesVisible = false;
    bool _checkerBoard = true;
    bool _rotate = false;
    bool _flip = false;
    bool _mirror = false;
    int _currentTileIndex = 0;
    // The numbering of the tile set the brush index was taken at.
    IndexVersion _currentTileVersion;
    int _transparencyIndex = -1;
    int _backgroundTileIndex = -1;
    GridGeometry _geometry;
    QPointer<Map> _map;
    // The tile layer whose changes this grid follows.
    QPointer<TileMap> _shownLayer;
    Qt::MouseButtons _pressedButtons;
    bool _handlingMouse = false;
    QPointer<QUndoStack> _undoStack;
    QPointer<MapAnimator> _animator;
    QMetaObject::Connection _animatorConnection;
    std::function<QString(qint64 cells)> _roomCheck;
    // For the numbering of placed sprites that an undo step keeps.
    QList<QPointer<SpriteBank>> _spriteBanks;
    Map::State _beforeState;
    int _editDepth = 0;
    QPointer<TileAnimation> _currentAnimation;
    QMetaObject::Connection _blockSetConnection;
    std::optional<Map::PlacedSprite> _spriteToPlace;
    // The bank of the sprite or animation to place, with the numbering a
    // single sprite's index was taken at.
    QPointer<SpriteBank> _spriteToPlaceBank;
    IndexVersion _spriteToPlaceVersion;
    QList<QMetaObject::Connection> _spriteBankConnections;
    SpriteRenderer _spriteRenderer;
    int _highlightedSprite = -1;
    int _selectedSprite = -1;
    QRect _pasteRect;
    QMenu _contextMenu;
    QRect _animationRect;
    QHash<Lumivex::Ui::ToolButton, std::shared_ptr<MapTool>> _tools;
    MapTool *_currentTool = nullptr;
    // Undo and redo wait while a press is open.
    GestureGuard _gestureGuard;

    // Everything the picture of the background, the tile layer and the grid
    // lines depends on: an animator tick changes only the object layer, so most
    // paints reuse the picture.
    struct LayerPictureKey
    {
        const TileMap *layer = nullptr;
        qint64 rendering = 0;
        int transparencyIndex = -1;
        QSize size;
        qreal devicePixelRatio = 1;
        QRect mapRect;
        int cellSize = 0;
        QPoint scroll;
        int backgroundIndex = -1;
        qint64 backgroundImage = 0;
        QBrush window;
        bool gridLines = false;

        bool operator==(const LayerPictureKey &) const = default;
    };
    // Brings the kept picture up to this key by drawing only what changed:
    // the cells edited since, or the strip a scroll uncovered. False when it
    // has to be drawn afresh.
    bool updateLayerPicture(const LayerPictureKey &key, const std::function<void(MapPainter &, const QRect &)> &drawLayers);
    // Draws the background, the tile layer and the grid lines afresh within
    // the area of the kept picture.
    void redrawLayerPicture(const QRegion &area, const std::function<void(MapPainter &, const QRect &)> &drawLayers);
    LayerPictureKey _layerPictureKey;
    QImage _layerPicture;
    // Where a paint of many rectangles is made before it is copied out.
    QImage _composedPicture;
};

} // namespace MapEditor
