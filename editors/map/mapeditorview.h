#pragma once

#include "mapanimator.h"
#include "mapgrid.h"
#include "maptoolbar.h"
#include "maptoolpalette.h"
#include "spritepropertiespopover.h"

#include "model/lumivex.h"
#include "model/map.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "widgets/edittarget.h"
#include "widgets/resizemapdialog.h"
#include "widgets/scrollbar.h"

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QSplitter>
#include <QString>
#include <QUndoStack>
#include <QUuid>

namespace MapEditor {

class ViewBuilder;

// The tab in which one map is edited: the map grid with its scroll bars, the
// tool palette on the right, the map's animation clock and the pop-over for
// placed sprites. It never owns its map. The shell attaches the one shared map
// tool bar to the view of the current tab.
class View final : public QSplitter, public EditTarget
{
    Q_OBJECT

public:
    explicit View(QWidget *parent = nullptr);
    ~View() override;

    void setMap(QPointer<Map> map);
    Map *map() const { return _map; }
    void setUndoStack(QUndoStack *stack);
    // Only a change of mode reaches the grid and the palette.
    void setMode(Lumivex::Ui::ToolButton mode);

    // The map editor preferences.
    void setGridVisible(bool visible);
    void setGridLinesVisible(bool visible);
    void setGridColours(QColor first, QColor second);
    void setZoom(int zoom);
    void setGridSize(int size);

    void setSpriteBanks(QList<QPointer<SpriteBank>> banks);

    // Fills the tool bar from this map without it emitting anything, then
    // follows its signals until disconnectToolBar.
    void setToolBar(QPointer<ToolBar> bar);
    void disconnectToolBar();
    ToolBar *toolBar() const { return _toolBar; }

    // The shell brackets a project save with these, on every map view, so that
    // the animator does not stamp frames into a map while it is written.
    // Pauses nest; a resume without a pause changes nothing.
    void pauseAnimations();
    void resumeAnimations();

    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void selectNone() override;

    MapGrid *grid() { return &_grid; }
    MapToolPalette *toolPalette() { return &_palette; }
    ScrollBar *horizontalBar() { return &_horizontalBar; }
    ScrollBar *verticalBar() { return &_verticalBar; }
    MapAnimator *animator() { return &_animator; }
    SpritePropertiesPopover *spritePopover() { return &_spritePopover; }
    // What the open pop-over holds typed and not yet confirmed becomes an edit.
    void commitTyped();
    ResizeMapDialog *resizeDialog() { return &_resizeDialog; }
    QString mapInfo() const { return _mapInfo; }
    QSize viewPortSize() const { return _viewPort; }

Q_SIGNALS:
    void exportTileMap(QString dir, QUuid id);
    void exportTiles(QString dir, QUuid id);
    void exportTilePalette(QString dir, QUuid id);
    void tilePicked(int index);
    void createMapFromSelection(QUuid mapId, QSize size);
    void placeAnimModeEnabled();
    void placeSpriteModeEnabled();
    void statusMessage(QString message);
    // A refused edit, such as a size the map cannot have: for a message box.
    void error(QString message);

public Q_SLOTS:
    void setTileIndex(int index);
    void setMapObject(QPointer<TileAnimation> anim);
    void setSpriteAnimation(QPointer<SpriteAnim> anim);
    void setSingleSprite(QUuid bankId, int index);
    void toolPaletteClicked(Lumivex::Ui::ToolButton action, bool checked);
    void toolPaletteClicked(Lumivex::Ui::ToolButton action);
    void updateScrollValues(int h, int v);
    void updateScrollBars(QPoint pos);
    void setSelectedTile(TileMap::TileData tileData);
    void addRow(Lumivex::Position position);
    void addColumn(Lumivex::Position position);
    void removeRow(Lumivex::Position position);
    void removeColumn(Lumivex::Position position);
    void updateTabText(QString text);
    void resizeMap();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class ViewBuilder;

    void syncToolBar();
    void updateMapInfo();
    void showSpriteProperties(int index);
    void openResizeDialog();
    void exportMap();
    void cancel();
    void deleteSelected();
    void gridModeChanged(Lumivex::Ui::ToolButton mode);
    void followSelectedSprite(int index);
    // Whether a global point lies on a placed sprite inside the grid.
    bool spriteUnder(QPoint globalPoint) const;
    std::optional<Map::PlacedSprite> selectedPlacedSprite() const;

    ResizeMapDialog _resizeDialog;
    MapGrid _grid;
    MapToolPalette _palette;
    ScrollBar _horizontalBar;
    ScrollBar _verticalBar;
    QPointer<ToolBar> _toolBar;
    QList<QMetaObject::Connection> _toolBarConnections;
    QString _mapInfo;
    QSize _viewPort = QSize(40, 32);
    int _snap = 1;
    MapAnimator _animator;
    SpritePropertiesPopover _spritePopover;
    bool _animatorPaused = false;
    bool _animatorWasRunning = false;
    QPointer<Map> _map;
    QList<QMetaObject::Connection> _mapConnections;
};

} // namespace MapEditor
