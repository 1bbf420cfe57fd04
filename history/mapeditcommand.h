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
    // From the rows the map's layers kept during the edit (the layers are read
    // for the rows as they are now) and the placements and sprites before and
    // after it, so a small edit of a large map costs what it touched.
    MapEditCommand(const QString &text, Map *map, Map::KeptRows &&kept, Map::State &&before, Map::State &&after);

    // Whether the edit changed what the user made: the tile layer, the
    // placements, the sprites or the layers' shape. The object layer's cells
    // show the animator's frames, which are no content of the user's.
    bool changesUserContent() const;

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
    static LayerChange compare(TileMap::KeptRows &&kept, const TileMap *layer);
    static void addSpan(QList<Span> &spans, int y, const TileMap::Row &from, const TileMap::Row &to);
    static void write(TileMap::Rows &rows, const LayerChange &change, Side side);
    void apply(Side side);

    QPointer<Map> _map;
    LayerChange _tiles;
    LayerChange _objects;
    ListChange<Map::PlacedAnimation> _animations;
    ListChange<Map::PlacedSprite> _sprites;
    bool _applied = true;
};
