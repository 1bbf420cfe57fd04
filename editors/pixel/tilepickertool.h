/*
 * Declares the Tiles dock, whose zoom, selection and undo lookup calls go straight to its grid.
 */
#pragma once

#include "tilepickergrid.h"

#include "widgets/dockwidget.h"

#include <QPointer>
#include <QScrollArea>

#include <utility>

// The "Tiles" dock: the tile picker grid of the active tile set in a scroll area.
class TilePickerTool : public DockWidget
{
    Q_OBJECT

public:
    explicit TilePickerTool(QWidget *parent = nullptr);

    QPointer<TileSet> tileSet() const { return _tileSet; }
    void setTileSet(QPointer<TileSet> tileSet);
    int zoom() const;
    void setZoom(int zoom);
    QList<QAction *> zoomActions() const;
    TilePickerGrid *grid() const { return _grid; }
    // Clear in the grid records its undo steps through this lookup.
    void setUndoStackLookup(TilePickerGrid::UndoStackLookup lookup) { _grid->setUndoStackLookup(std::move(lookup)); }
    QScrollArea *scrollArea() const { return _scrollArea; }

public Q_SLOTS:
    void setSelectedIndex(int index);

Q_SIGNALS:
    void tileDoubleClicked(int index);
    void selectedTileChanged(int index);

private:
    QPointer<TileSet> _tileSet;
    QPointer<QScrollArea> _scrollArea;
    // The grid and the scroll area are child widgets; these guarded pointers turn null if they are
    // destroyed.
    QPointer<TilePickerGrid> _grid;
};
