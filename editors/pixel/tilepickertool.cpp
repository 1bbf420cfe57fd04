/*
 * Hosts a TilePickerGrid in a scroll area, passes zoom, selection and the tile set through to it,
 * and re-emits its double-click and selection signals. While a set is present, its tile and
 * structure changes repaint the grid and the title shows the set's name.
 */
#include "tilepickertool.h"

#include <QScrollArea>

TilePickerTool::TilePickerTool(QWidget *parent)
    : DockWidget(parent)
    , _scrollArea(new QScrollArea(this))
    , _grid(new TilePickerGrid(_scrollArea))
{
    setObjectName("TilePickerTool");
    setWindowTitle(tr("Tiles"));
    setMessage(tr("No active tile set"));

    _scrollArea->setWidgetResizable(true);
    _scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scrollArea->setWidget(_grid);
    setContentWidget(_scrollArea);

    // Clicks anywhere inside give focus to the dock itself.
    _scrollArea->setFocusProxy(this);
    _grid->setFocusProxy(this);
    setFocusPolicy(Qt::ClickFocus);

    connect(_grid, &TilePickerGrid::itemDoubleClicked, this, &TilePickerTool::tileDoubleClicked);
    connect(_grid, &TilePickerGrid::selectedIndexChanged, this, &TilePickerTool::selectedTileChanged);
}

void TilePickerTool::setTileSet(QPointer<TileSet> tileSet)
{
    // Connections from the previous set are dropped first, so its changes stop repainting this
    // grid.
    if (_tileSet)
        _tileSet->disconnect(this);
    _tileSet = tileSet;
    // The grid resets its selection and other held indices unless this is the set it already
    // shows.
    _grid->setTileSet(tileSet);
    if (_tileSet) {
        connect(_tileSet, &TileSet::tileChanged, this, [this] { _grid->update(); });
        // A move announces no changed tile, only the finished structural edit.
        connect(_tileSet, &TileSet::structureChanged, this, [this] { _grid->update(); });
        setWindowTitle(tr("Tiles: %1").arg(_tileSet->name()));
        setActive(true);
    } else {
        setWindowTitle(tr("Tiles"));
        setActive(false);
    }
}

int TilePickerTool::zoom() const
{
    return _grid->zoom();
}

void TilePickerTool::setZoom(int zoom)
{
    _grid->setZoom(zoom);
}

QList<QAction *> TilePickerTool::zoomActions() const
{
    return _grid->zoomActions();
}

void TilePickerTool::setSelectedIndex(int index)
{
    _grid->setSelectedIndex(index);
}
