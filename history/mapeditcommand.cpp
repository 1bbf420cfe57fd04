#include "mapeditcommand.h"

#include <utility>

namespace {

template<typename T>
void keepIfChanged(bool &changed, QList<T> &before, QList<T> &after, QList<T> &&from, QList<T> &&to)
{
    changed = from != to;
    if (changed) {
        before = std::move(from);
        after = std::move(to);
    }
}

} // namespace

MapEditCommand::MapEditCommand(const QString &text, Map *map, Map::State &&before, Map::State &&after)
    : QUndoCommand(text)
    , _map(map)
    , _tiles(compare(std::move(before.tileCells), std::move(after.tileCells)))
    , _objects(compare(std::move(before.objectCells), std::move(after.objectCells)))
{
    keepIfChanged(_animations.changed, _animations.before, _animations.after, std::move(before.animations),
                  std::move(after.animations));
    keepIfChanged(_sprites.changed, _sprites.before, _sprites.after, std::move(before.sprites),
                  std::move(after.sprites));
}

void MapEditCommand::undo()
{
    apply(Side::Before);
    _applied = false;
}

void MapEditCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the editor already changed the map
    apply(Side::After);
}

MapEditCommand::LayerChange MapEditCommand::compare(TileMap::Rows &&before, TileMap::Rows &&after)
{
    LayerChange change;
    bool sameShape = before.size() == after.size();
    for (qsizetype y = 0; sameShape && y < before.size(); ++y)
        sameShape = before.at(y).size() == after.at(y).size();
    if (!sameShape) {
        change.whole = true;
        change.before = std::move(before);
        change.after = std::move(after);
        return change;
    }

    for (qsizetype y = 0; y < before.size(); ++y) {
        const TileMap::Row &from = before.at(y);
        const TileMap::Row &to = after.at(y);
        // Rows the edit did not touch still share their data.
        if (from.constData() == to.constData())
            continue;
        const qsizetype width = from.size();
        qsizetype first = 0;
        while (first < width && from.at(first) == to.at(first))
            ++first;
        if (first == width)
            continue;
        qsizetype last = width - 1;
        while (from.at(last) == to.at(last))
            --last;
        const qsizetype length = last - first + 1;
        if (length * 2 > width) {
            // Sharing the whole rows costs less than copying most of them.
            change.spans.append({int(y), 0, from, to});
        } else {
            change.spans.append({int(y), int(first), from.mid(first, length), to.mid(first, length)});
        }
    }
    return change;
}

void MapEditCommand::write(TileMap::Rows &rows, const LayerChange &change, Side side)
{
    if (change.whole) {
        rows = side == Side::Before ? change.before : change.after;
        return;
    }
    for (const Span &span : change.spans) {
        // The map may have been changed outside the history since; write only
        // what still fits rather than reaching past its edges.
        if (span.row >= rows.size())
            continue;
        const TileMap::Row &cells = side == Side::Before ? span.before : span.after;
        TileMap::Row &row = rows[span.row];
        if (span.column == 0 && cells.size() == row.size()) {
            row = cells;
            continue;
        }
        const qsizetype end = qMin(row.size(), span.column + cells.size());
        for (qsizetype x = span.column; x < end; ++x)
            row[x] = cells.at(x - span.column);
    }
}

void MapEditCommand::apply(Side side)
{
    if (!_map)
        return;
    Map::State state = _map->state();
    write(state.tileCells, _tiles, side);
    write(state.objectCells, _objects, side);
    if (_animations.changed)
        state.animations = side == Side::Before ? _animations.before : _animations.after;
    if (_sprites.changed)
        state.sprites = side == Side::Before ? _sprites.before : _sprites.after;
    _map->restore(state);
}
