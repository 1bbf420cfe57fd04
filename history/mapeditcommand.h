#pragma once

#include "model/map.h"
#include "model/tilemap.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

// One map edit. Built from whole-map snapshots, it keeps only what differs
// between them, so a one-cell stroke on a large map costs a few hundred bytes
// instead of two copies of the map. Undo and redo patch the map's current
// state with the kept differences and restore that.
class MapEditCommand final : public QUndoCommand
{
public:
    MapEditCommand(const QString &text, Map *map, Map::State &&before, Map::State &&after);

    void undo() override;
    void redo() override;

private:
    enum class Side { Before, After };

    // The changed stretch of one row: from `column` on, as many cells as the
    // lists hold. Wide stretches keep the whole rows, shared with the snapshots.
    struct Span
    {
        int row = 0;
        int column = 0;
        TileMap::Row before;
        TileMap::Row after;
    };

    struct LayerChange
    {
        // Set when the layer changed shape: both layers are kept whole.
        bool whole = false;
        TileMap::Rows before;
        TileMap::Rows after;
        QList<Span> spans;
    };

    template<typename T>
    struct ListChange
    {
        bool changed = false;
        QList<T> before;
        QList<T> after;
    };

    static LayerChange compare(TileMap::Rows &&before, TileMap::Rows &&after);
    static void write(TileMap::Rows &rows, const LayerChange &change, Side side);
    void apply(Side side);

    QPointer<Map> _map;
    LayerChange _tiles;
    LayerChange _objects;
    ListChange<Map::PlacedAnimation> _animations;
    ListChange<Map::PlacedSprite> _sprites;
    bool _applied = true;
};
