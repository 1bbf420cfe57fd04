#include "mapeditcommand.h"

#include "model/spritebank.h"
#include "model/tileset.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

TileMap::TileData renumbered(TileMap::TileData cell, const IndexRenumbering &tiles)
{
    // A cell whose tile is gone shows tile 0, as a deletion leaves it.
    cell.index = qMax(0, tiles.map(cell.index));
    return cell;
}

TileMap::Row renumbered(TileMap::Row row, const IndexRenumbering &tiles)
{
    for (TileMap::TileData &cell : row)
        cell = renumbered(cell, tiles);
    return row;
}

} // namespace

MapEditCommand::MapEditCommand(const QString &text, Map *map, Map::State &&before, Map::State &&after,
                               BankLookup banks)
    : QUndoCommand(text)
    , _map(map)
    , _tiles(compare(std::move(before.tileCells), std::move(after.tileCells)))
    , _objects(compare(std::move(before.objectCells), std::move(after.objectCells)))
    , _animations(compare(before.animations, after.animations))
    , _sprites(compare(before.sprites, after.sprites))
{
    keepNumberings(banks);
}

MapEditCommand::MapEditCommand(const QString &text, Map *map, Map::KeptRows &&kept, Map::State &&before,
                               Map::State &&after, BankLookup banks)
    : QUndoCommand(text)
    , _map(map)
    , _tiles(compare(std::move(kept.tiles), map ? map->tileLayer() : nullptr))
    , _objects(compare(std::move(kept.objects), map ? map->objectLayer() : nullptr))
    , _animations(compare(before.animations, after.animations))
    , _sprites(compare(before.sprites, after.sprites))
{
    keepNumberings(banks);
}

void MapEditCommand::keepNumberings(const BankLookup &banks)
{
    if (_map && _map->tileSet())
        _tileVersion = _map->tileSet()->indexVersion();
    if (!banks)
        return;
    for (const QList<Map::PlacedSprite> *run : {&_sprites.before, &_sprites.after}) {
        for (const Map::PlacedSprite &sprite : *run) {
            if (!sprite.animation.isNull() || _banks.contains(sprite.bank))
                continue;
            if (SpriteBank *bank = banks(sprite.bank)) {
                _banks.insert(sprite.bank, bank);
                _bankVersions.insert(sprite.bank, bank->indexVersion());
            }
        }
    }
}

template<typename T>
MapEditCommand::ListChange<T> MapEditCommand::compare(const QList<T> &before, const QList<T> &after)
{
    ListChange<T> change;
    if (before == after)
        return change;
    qsizetype first = 0;
    while (first < before.size() && first < after.size() && before.at(first) == after.at(first))
        ++first;
    qsizetype last = 0;
    while (last < before.size() - first && last < after.size() - first
           && before.at(before.size() - 1 - last) == after.at(after.size() - 1 - last)) {
        ++last;
    }
    change.changed = true;
    change.position = int(first);
    change.before = before.mid(first, before.size() - first - last);
    change.after = after.mid(first, after.size() - first - last);
    return change;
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

void MapEditCommand::write(TileMap::Rows &rows, const LayerChange &change, Side side,
                           const IndexRenumbering &tiles)
{
    if (change.whole) {
        rows = side == Side::Before ? change.before : change.after;
        if (!tiles.isIdentity()) {
            for (TileMap::Row &row : rows)
                row = renumbered(row, tiles);
        }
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
            row = tiles.isIdentity() ? cells : renumbered(cells, tiles);
            continue;
        }
        const qsizetype end = qMin(row.size(), span.column + cells.size());
        for (qsizetype x = span.column; x < end; ++x)
            row[x] = renumbered(cells.at(x - span.column), tiles);
    }
}

template<typename T, typename Translate>
void MapEditCommand::write(QList<T> &list, const ListChange<T> &change, Side side, const Translate &translate)
{
    if (!change.changed)
        return;
    // Both runs in today's numbering; entries whose picture is gone drop out.
    auto translated = [&translate](const QList<T> &run) {
        QList<T> result;
        for (const T &entry : run) {
            if (const std::optional<T> now = translate(entry))
                result.append(*now);
        }
        return result;
    };
    const QList<T> shown = translated(side == Side::Before ? change.after : change.before);
    const QList<T> wanted = translated(side == Side::Before ? change.before : change.after);
    qsizetype position = std::clamp<qsizetype>(change.position, 0, list.size());

    // Other steps may have added or taken entries since: look for the run
    // nearest to where it was.
    auto holdsRunAt = [&](qsizetype at) {
        return at >= 0 && at + shown.size() <= list.size()
               && std::equal(shown.cbegin(), shown.cend(), list.cbegin() + at);
    };
    qsizetype found = -1;
    for (qsizetype distance = 0; found < 0 && distance <= list.size(); ++distance) {
        if (holdsRunAt(position - distance))
            found = position - distance;
        else if (holdsRunAt(position + distance))
            found = position + distance;
    }
    if (found >= 0) {
        list.remove(found, shown.size());
        position = found;
    } else {
        // The run was broken up: take off each of its entries that is still there.
        for (const T &entry : shown) {
            qsizetype nearest = -1;
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (list.at(i) == entry && (nearest < 0 || qAbs(i - position) < qAbs(nearest - position)))
                    nearest = i;
            }
            if (nearest < 0)
                continue;
            list.remove(nearest);
            if (nearest < position)
                --position;
        }
    }
    for (qsizetype i = 0; i < wanted.size(); ++i)
        list.insert(position + i, wanted.at(i));
}

void MapEditCommand::apply(Side side)
{
    if (!_map)
        return;
    const IndexRenumbering tiles(_tileVersion, _map->tileSet() ? _map->tileSet()->indexVersion() : IndexVersion());
    QHash<QUuid, IndexRenumbering> sprites;
    for (auto it = _banks.cbegin(); it != _banks.cend(); ++it) {
        if (it.value())
            sprites.insert(it.key(), IndexRenumbering(_bankVersions.value(it.key()), it.value()->indexVersion()));
    }

    Map::State state = _map->state();
    write(state.tileCells, _tiles, side, tiles);
    write(state.objectCells, _objects, side, tiles);
    write(state.animations, _animations, side,
          [](const Map::PlacedAnimation &placement) { return std::optional(placement); });
    write(state.sprites, _sprites, side, [&sprites](Map::PlacedSprite sprite) -> std::optional<Map::PlacedSprite> {
        const auto renumbering = sprites.constFind(sprite.bank);
        if (!sprite.animation.isNull() || renumbering == sprites.cend())
            return sprite;
        sprite.sprite = renumbering->map(sprite.sprite);
        if (sprite.sprite < 0)
            return std::nullopt;   // its bank entry is gone
        return sprite;
    });
    _map->restore(state);
}
