#include "mapeditcommand.h"

#include <algorithm>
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

MapEditCommand::MapEditCommand(const QString &text, Map *map, Map::KeptRows &&kept, Map::State &&before,
                               Map::State &&after)
    : QUndoCommand(text)
    , _map(map)
    , _tiles(compare(std::move(kept.tiles), map ? map->tileLayer() : nullptr))
    , _objects(compare(std::move(kept.objects), map ? map->objectLayer() : nullptr))
{
    keepIfChanged(_animations.changed, _animations.before, _animations.after, std::move(before.animations),
                  std::move(after.animations));
    keepIfChanged(_sprites.changed, _sprites.before, _sprites.after, std::move(before.sprites),
                  std::move(after.sprites));
}

bool MapEditCommand::changesUserContent() const
{
    return _tiles.whole || !_tiles.spans.isEmpty() || _objects.whole || _animations.changed || _sprites.changed;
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

    for (qsizetype y = 0; y < before.size(); ++y)
        addSpan(change.spans, int(y), before.at(y), after.at(y));
    return change;
}

MapEditCommand::LayerChange MapEditCommand::compare(TileMap::KeptRows &&kept, const TileMap *layer)
{
    if (!layer)
        return {};
    if (kept.whole)
        return compare(std::move(kept.before), layer->tiles());
    LayerChange change;
    QList<int> rows = kept.rows.keys();
    std::sort(rows.begin(), rows.end());
    for (int y : rows) {
        const TileMap::Row now = layer->row(y);
        const TileMap::Row &before = kept.rows[y];
        // Rows keep their length unless the layer changed shape, which keeps it whole.
        if (now.size() == before.size())
            addSpan(change.spans, y, before, now);
    }
    return change;
}

void MapEditCommand::addSpan(QList<Span> &spans, int y, const TileMap::Row &from, const TileMap::Row &to)
{
    // Rows the edit did not touch still share their data.
    if (from.constData() == to.constData())
        return;
    const qsizetype width = from.size();
    qsizetype first = 0;
    while (first < width && from.at(first) == to.at(first))
        ++first;
    if (first == width)
        return;
    qsizetype last = width - 1;
    while (from.at(last) == to.at(last))
        --last;
    const qsizetype length = last - first + 1;
    if (length * 2 > width) {
        // Sharing the whole rows costs less than copying most of them.
        spans.append({y, 0, from, to});
    } else {
        spans.append({y, int(first), from.mid(first, length), to.mid(first, length)});
    }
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
