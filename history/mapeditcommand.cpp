#include "mapeditcommand.h"

#include "tilesetcommand.h"

#include "model/differingrun.h"
#include "model/mapobjects.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileset.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>
#include <deque>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The same placed sprite: by its key, or for one without a key by what it shows.
// Whether a map pixel lies on a map of this size in cells.
bool holdsPixel(const QSize &cells, const QPoint &pixel)
{
    return pixel.x() >= 0 && pixel.y() >= 0 && pixel.x() < qint64(cells.width()) * 8
           && pixel.y() < qint64(cells.height()) * 8;
}

bool holdsPixel(const TileMap::Rows &rows, const QPoint &pixel)
{
    return holdsPixel(QSize(rows.isEmpty() ? 0 : int(rows.first().size()), int(rows.size())), pixel);
}

bool sameSprite(const Map::PlacedSprite &sprite, const Map::PlacedSprite &other)
{
    return sprite.key ? sprite.key == other.key : sprite == other;
}

// Placements by what they show, as their operator== compares them.
struct PlacementHash
{
    size_t operator()(const Map::PlacedAnimation &placement) const
    {
        return qHashMulti(0, placement.animation, placement.area.x(), placement.area.y(), placement.area.width(),
                          placement.area.height(), placement.initialDelay, placement.repeatDelay,
                          placement.startFrame);
    }
};
using PlacementPlaces = std::unordered_map<Map::PlacedAnimation, std::deque<qsizetype>, PlacementHash>;

// A kept cell a step takes over, where it lies in the content of a map whose
// content starts at `origin`.
void claimCell(KeptRuns &claims, const Map::WithheldCell &entry, const QPoint &origin)
{
    claims.append(KeptCells::make(entry.objectLayer, entry.cell - origin, entry.data, claims.slotOf(entry.version)));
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
    , _originBefore(before.origin)
    , _originAfter(after.origin)
{
    keepNumberings(banks);
    keepBlocks();
    if (reshapes())
        compareInContent(before, after);
    else
        claimCells(Side::After, writtenPlaces());
}

MapEditCommand::MapEditCommand(const QString &text, Map *map, Map::KeptRows &&kept, Map::State &&before,
                               Map::State &&after, BankLookup banks)
    : QUndoCommand(text)
    , _map(map)
    , _tiles(compare(std::move(kept.tiles), map ? map->tileLayer() : nullptr))
    , _objects(compare(std::move(kept.objects), map ? map->objectLayer() : nullptr))
    , _animations(compare(before.animations, after.animations))
    , _sprites(compare(before.sprites, after.sprites))
    , _originBefore(before.origin)
    , _originAfter(after.origin)
{
    keepNumberings(banks);
    keepBlocks();
    if (reshapes())
        compareInContent(before, after);
    else
        claimCells(Side::After, writtenPlaces());
}

void MapEditCommand::keepNumberings(const BankLookup &banks)
{
    if (_map && _map->tileSet())
        _tileVersion = _map->tileSet()->indexVersion();
    // The project holds every bank; a view's list may not have heard of a new
    // one yet, and a sprite of a bank the step does not know would come back
    // after the bank is deleted.
    const auto *project = _map ? qobject_cast<const Project *>(_map->parent()) : nullptr;
    auto lookUp = [&](const QUuid &id) -> SpriteBank * {
        if (project) {
            if (SpriteBank *bank = project->spriteBank(id))
                return bank;
        }
        return banks ? banks(id) : nullptr;
    };
    for (const QList<Map::PlacedSprite> *run : {&_sprites.before, &_sprites.after}) {
        for (const Map::PlacedSprite &sprite : *run) {
            if (_banks.contains(sprite.bank))
                continue;
            if (SpriteBank *bank = lookUp(sprite.bank)) {
                _banks.insert(sprite.bank, bank);
                _bankVersions.insert(sprite.bank, bank->indexVersion());
            }
        }
    }
}

void MapEditCommand::keepBlocks()
{
    for (const QList<Map::PlacedAnimation> *run : {&_animations.before, &_animations.after}) {
        for (const Map::PlacedAnimation &placement : *run) {
            if (holdsBlock(placement.animation))
                _knownBlocks.insert(placement.animation);
        }
    }
}

bool MapEditCommand::namesGone(const Map::PlacedSprite &sprite) const
{
    const auto known = _banks.constFind(sprite.bank);
    if (known == _banks.cend())
        return false;
    return !known.value() || (!sprite.animation.isNull() && !known.value()->animation(sprite.animation));
}

template<typename T>
MapEditCommand::ListChange<T> MapEditCommand::compare(const QList<T> &before, const QList<T> &after)
{
    // Placed sprites are known by their keys: two that look alike are not
    // one, or undoing the deletion of one would bring back the other.
    auto same = [](const T &a, const T &b) {
        if constexpr (std::is_same_v<T, Map::PlacedSprite>)
            return a.isSame(b);
        else
            return a == b;
    };
    ListChange<T> change;
    if (std::equal(before.cbegin(), before.cend(), after.cbegin(), after.cend(), same))
        return change;
    const auto [first, last] = differingRun(before, after, same);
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

bool MapEditCommand::refersTo(const QUuid &document) const
{
    const auto names = [&document](const Map::PlacedSprite &sprite) { return sprite.bank == document; };
    const auto keeps = [&names](const QList<Map::WithheldSprite> &kept) {
        return std::any_of(kept.cbegin(), kept.cend(), [&names](const auto &entry) { return names(entry.sprite); });
    };
    return std::any_of(_sprites.before.cbegin(), _sprites.before.cend(), names)
           || std::any_of(_sprites.after.cbegin(), _sprites.after.cend(), names) || keeps(_claimedSprites)
           || keeps(_shapeClaims.sprites);
}

void MapEditCommand::undo()
{
    apply(Side::Before);
    _applied = false;
}

void MapEditCommand::redo()
{
    if (std::exchange(_applied, true)) {
        // The editor already changed the map: what the map keeps for the
        // places it removed is the step's while it stands.
        if (_map && reshapes()) {
            const QSize size = _map->tileLayer() ? _map->tileLayer()->size() : QSize();
            claimUnderDroppedFrames(size);
            claimOutside(size, Side::After);
        }
        return;
    }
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
    const DifferingRun run = differingRun(from, to);
    if (run.head == width)
        return;
    const qsizetype first = run.head;
    const qsizetype last = width - 1 - run.tail;
    const qsizetype length = last - first + 1;
    if (length * 2 > width) {
        // Sharing the whole rows costs less than copying most of them.
        spans.append({y, 0, from, to});
    } else {
        spans.append({y, int(first), from.mid(first, length), to.mid(first, length)});
    }
}

TileMap::RowEdits MapEditCommand::write(const TileMap *layer, const LayerChange &change, Side side, bool objectLayer,
                                        const IndexRenumbering &tiles, KeptRuns &cleared) const
{
    // A step that changes the shape writes through applyShape.
    TileMap::RowEdits edits;
    if (!layer || change.whole)
        return edits;
    // A cell whose tile is gone shows tile 0, as a deletion leaves it, and the
    // map keeps it until the tile comes back.
    // A step's cells mostly come in runs of one index: the last answer is kept.
    int lastIndex = 0;
    int lastNow = 0;
    bool lastRemoved = false;
    bool asked = false;
    auto renumbered = [&](TileMap::TileData cell, int x, int y) {
        if (!asked || cell.index != lastIndex) {
            lastIndex = cell.index;
            lastNow = tiles.mapCleared(cell.index, &lastRemoved);
            asked = true;
        }
        if (lastRemoved)
            cleared.append(KeptCells::make(objectLayer, QPoint(x, y), cell, 0));
        cell.index = lastNow;
        return cell;
    };
    const int height = layer->size().height();
    edits.reserve(change.spans.size());
    for (const Span &span : change.spans) {
        // The map may have been changed outside the history since; write only
        // what still fits rather than reaching past its edges.
        if (span.row >= height)
            continue;
        const TileMap::Row &cells = side == Side::Before ? span.before : span.after;
        TileMap::Row row = layer->row(span.row);
        if (tiles.isIdentity() && span.column == 0 && cells.size() == row.size()) {
            edits.append({span.row, cells});
            continue;
        }
        // A wide stretch holds cells the step left alone: they stay as they are
        // now, which may be a cell a tile set step has put back since.
        const TileMap::Row &other = side == Side::Before ? span.after : span.before;
        const qsizetype end = qMin(row.size(), span.column + cells.size());
        for (qsizetype x = span.column; x < end; ++x) {
            if (cells.at(x - span.column) != other.at(x - span.column))
                row[x] = renumbered(cells.at(x - span.column), int(x), span.row);
        }
        edits.append({span.row, std::move(row)});
    }
    return edits;
}

template<typename T, typename Translate, typename Missing, typename Dropped>
void MapEditCommand::write(QList<T> &list, const ListChange<T> &change, Side side, const Translate &translate,
                           const Missing &missing, const Dropped &dropped)
{
    if (!change.changed)
        return;
    const QList<T> &shownRun = side == Side::Before ? change.after : change.before;
    const QList<T> &wantedRun = side == Side::Before ? change.before : change.after;
    // Both runs in today's numbering. Entries whose picture is gone are not in
    // the list: they are missing from what it shows, and withheld from what it gets.
    QList<T> shown;
    QList<T> shownOriginals;
    for (const T &entry : shownRun) {
        if (const std::optional<T> now = translate(entry)) {
            shown.append(*now);
            shownOriginals.append(entry);
        } else {
            missing(entry);
        }
    }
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
        for (qsizetype k = 0; k < shown.size(); ++k) {
            qsizetype nearest = -1;
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (list.at(i) == shown.at(k) && (nearest < 0 || qAbs(i - position) < qAbs(nearest - position)))
                    nearest = i;
            }
            if (nearest < 0) {
                missing(shownOriginals.at(k));
                continue;
            }
            list.remove(nearest);
            if (nearest < position)
                --position;
        }
    }
    position = qMin(position, list.size());
    for (const T &entry : wantedRun) {
        if (const std::optional<T> now = translate(entry))
            list.insert(position++, *now);
        else
            dropped(entry, int(position));
    }
}

template<typename Translate, typename Missing, typename Dropped>
void MapEditCommand::writeSprites(QList<Map::PlacedSprite> &list, const ListChange<Map::PlacedSprite> &change,
                                  Side side, const Translate &translate, const Missing &missing,
                                  const Dropped &dropped)
{
    if (!change.changed)
        return;
    const QList<Map::PlacedSprite> &shown = side == Side::Before ? change.after : change.before;
    const QList<Map::PlacedSprite> &wanted = side == Side::Before ? change.before : change.after;
    // Found by key in one pass: a step may move thousands of sprites.
    QHash<quint64, bool> shownKeys;   // key to whether the list holds it
    for (const Map::PlacedSprite &sprite : shown) {
        if (sprite.key)
            shownKeys.insert(sprite.key, false);
    }
    if (!shownKeys.isEmpty()) {
        list.removeIf([&shownKeys](const Map::PlacedSprite &s) {
            const auto it = shownKeys.find(s.key);
            if (!s.key || it == shownKeys.end() || *it)
                return false;
            *it = true;
            return true;
        });
    }
    for (const Map::PlacedSprite &sprite : shown) {
        if (sprite.key) {
            if (!shownKeys.value(sprite.key))
                missing(sprite);
            continue;
        }
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&sprite](const Map::PlacedSprite &s) { return sameSprite(sprite, s); });
        if (at == list.end())
            missing(sprite);
        else
            list.erase(at);
    }
    QList<Map::PlacedSprite> back;
    for (const Map::PlacedSprite &sprite : wanted) {
        if (const std::optional<Map::PlacedSprite> now = translate(sprite))
            back.append(*now);
        else
            dropped(sprite);
    }
    Map::insertByKey(list, std::move(back));
}

std::vector<KeptCells::Stretch> MapEditCommand::writtenPlaces() const
{
    // The cells this step writes: those it changes, joined along their rows.
    // Asked only while kept cells may lie there, which is seldom.
    std::vector<KeptCells::Stretch> written;
    if (!_map || (!_map->hasWithheldCells() && _claimedCells.isEmpty() && _released.isEmpty()))
        return written;
    for (const bool objectLayer : {false, true}) {
        const LayerChange &change = objectLayer ? _objects : _tiles;
        for (const Span &span : change.spans) {
            for (qsizetype x = 0; x < span.before.size(); ++x) {
                if (span.before.at(x) == span.after.at(x))
                    continue;
                const int column = span.column + int(x);
                if (!written.empty()) {
                    KeptCells::Stretch &last = written.back();
                    if (last.objectLayer == objectLayer && last.y == span.row && last.x + last.length == column) {
                        ++last.length;
                        continue;
                    }
                }
                written.push_back({objectLayer, span.row, column, 1});
            }
        }
    }
    return written;
}

KeptRuns MapEditCommand::claimCells(Side side, const std::vector<KeptCells::Stretch> &written)
{
    if (!_map || (!_map->hasWithheldCells() && _claimedCells.isEmpty() && _released.isEmpty()))
        return {};   // the common case: no deletion has taken cells from this map
    // The kept cells where this step writes are found by place; a step never
    // walks all that the map keeps.
    KeptRuns claimed = _map->takeWithheldRuns(written);
    const IndexVersion now = _map->tileSet() ? _map->tileSet()->indexVersion() : IndexVersion();
    // Kept cells share a few numberings: each is renumbered from once.
    // Cells come in runs of one numbering and index: the last answer is kept.
    IndexVersion lastVersion;
    int lastIndex = 0;
    bool lastExists = false;
    bool asked = false;
    auto exists = [&](const IndexVersion &version, int index) {
        if (!asked || !(lastVersion == version) || lastIndex != index) {
            lastExists = _renumberings.between(version, now).map(index) >= 0;
            lastVersion = version;
            lastIndex = index;
            asked = true;
        }
        return lastExists;
    };
    if (side == Side::After && !_released.isEmpty()) {
        // Cells the last undo gave back, or showed again because their tiles
        // were back, lie under what this step writes now while their tiles
        // exist. Compared cell by cell in the numberings of `claimed`, whose
        // slots then name the same numbering.
        using Cell = KeptCells::Cell;
        std::vector<Cell> taken;
        taken.reserve(size_t(claimed.cellCount()));
        claimed.forEachCell([&taken](const Cell &cell) { taken.push_back(cell); });
        std::vector<Cell> released;
        released.reserve(size_t(_released.cellCount()));
        for (const KeptRuns::Run &run : _released.runs()) {
            Cell cell = run.cell;
            const quint32 slot = quint32(claimed.slotOf(_released.version(cell.slot())));
            cell.bits = (cell.bits & ~(KeptCells::SlotMask << 5)) | slot << 5;
            for (qint32 k = 0; k < run.length; ++k, ++cell.x)
                released.push_back(cell);
        }
        auto placeOf = [](const Cell &cell) { return std::make_tuple(cell.bits & 1u, cell.y, cell.x); };
        auto same = [](const Cell &a, const Cell &b) {
            return a.x == b.x && a.y == b.y && a.index == b.index && a.paletteOffset == b.paletteOffset
                   && a.bits == b.bits;
        };
        auto before = [&placeOf](const Cell &a, const Cell &b) { return placeOf(a) < placeOf(b); };
        auto existsNow = [&](const Cell &cell) { return exists(claimed.version(cell.slot()), cell.index); };
        if (std::is_sorted(taken.cbegin(), taken.cend(), before)
            && std::is_sorted(released.cbegin(), released.cend(), before)) {
            // Both in the order of places, as a large fill leaves them: one
            // walk of each. Released cells at one place are checked against
            // the claimed ones there and those taken before them.
            size_t at = 0;
            std::vector<Cell> group;   // released cells of this place claimed so far
            for (size_t r = 0; r < released.size(); ++r) {
                const Cell &cell = released[r];
                const auto place = placeOf(cell);
                while (at < taken.size() && placeOf(taken[at]) < place)
                    ++at;
                if (r == 0 || placeOf(released[r - 1]) != place)
                    group.clear();
                bool known = false;
                for (size_t i = at; !known && i < taken.size() && placeOf(taken[i]) == place; ++i)
                    known = same(taken[i], cell);
                for (size_t i = 0; !known && i < group.size(); ++i)
                    known = same(group[i], cell);
                if (!known && existsNow(cell)) {
                    claimed.append(cell);
                    group.push_back(cell);
                }
            }
        } else {
            // One table per layer, by row and column packed in one key.
            std::unordered_multimap<quint64, size_t> claimedAt[2];
            auto key = [](const Cell &cell) { return quint64(quint32(cell.y)) << 32 | quint32(cell.x); };
            for (size_t i = 0; i < taken.size(); ++i)
                claimedAt[taken[i].objectLayer() ? 1 : 0].emplace(key(taken[i]), i);
            for (const Cell &cell : released) {
                auto &table = claimedAt[cell.objectLayer() ? 1 : 0];
                const auto [first, end] = table.equal_range(key(cell));
                const bool known =
                    std::any_of(first, end, [&](const auto &entry) { return same(taken[entry.second], cell); });
                if (!known && existsNow(cell)) {
                    table.emplace(key(cell), taken.size());
                    taken.push_back(cell);
                    claimed.append(cell);
                }
            }
        }
    }
    _released = {};
    // What the step took over before goes back while its tile is still gone;
    // the others the caller may need. Sorted out by runs: a fill may have
    // taken over a million cells, a run a row.
    KeptRuns back;
    KeptRuns gone;
    for (const KeptRuns::Run &run : _claimedCells.runs()) {
        const IndexVersion &version = _claimedCells.version(run.cell.slot());
        (exists(version, run.cell.index) ? back : gone).append(run, version);
    }
    _claimedCells = std::move(claimed);
    _map->withholdRuns(gone);
    if (side == Side::Before) {
        _released = std::move(gone);
        _released.append(back);
    }
    return back;
}

void MapEditCommand::apply(Side side)
{
    if (!_map)
        return;
    _renumberings.clear();
    if (reshapes()) {
        applyShape(side);
        return;
    }
    const IndexRenumbering tiles(_tileVersion, _map->tileSet() ? _map->tileSet()->indexVersion() : IndexVersion());
    // Taken over while this step showed its after side, a kept cell lay under
    // what the step wrote: its tile is back, so undoing the step shows it.
    const std::vector<KeptCells::Stretch> written = writtenPlaces();
    const KeptRuns underneath = claimCells(side, written);
    Map::State state = _map->stateWithoutCells();
    // In runs, as a fill whose tile is gone clears every cell it writes.
    KeptRuns cleared;
    cleared.slotOf(_tileVersion);
    const TileMap::RowEdits tileRows = write(_map->tileLayer(), _tiles, side, false, tiles, cleared);
    const TileMap::RowEdits objectRows = write(_map->objectLayer(), _objects, side, true, tiles, cleared);
    // They go back the one way kept things go back, below; what the step
    // clears at their places only stands in for them.
    if (side == Side::Before)
        _map->withholdRuns(underneath);
    // Where the map keeps a cell still, what the step wrote there only stands
    // in for it: the map passes it over, or it would put the stand-in back
    // over the kept cell once both tiles return.
    _map->withholdRuns(cleared);

    writePlacements(state.animations, side);

    auto translate = [this](const Map::PlacedSprite &sprite) { return translated(sprite); };
    // A sprite this step shows that a bank deletion took off is taken over, so
    // that undoing the deletion does not bring it back while the step is undone.
    QList<Map::WithheldSprite> withheld = _map->takeWithheldSprites();
    QList<Map::WithheldSprite> claimed;
    auto missing = [&](const Map::PlacedSprite &sprite) {
        for (qsizetype i = 0; i < withheld.size(); ++i) {
            if (sameSprite(sprite, withheld.at(i).sprite)) {
                claimed.append(withheld.takeAt(i));
                return;
            }
        }
    };
    // What the step took over before goes back, unless its sprite exists again.
    QList<Map::WithheldSprite> released;
    for (const Map::WithheldSprite &entry : std::as_const(_claimedSprites)) {
        const QPointer<SpriteBank> bank = _banks.value(entry.sprite.bank);
        const bool gone = namesGone(entry.sprite)
                          || (entry.sprite.animation.isNull()
                              && (!bank
                                  || _renumberings.between(entry.version, bank->indexVersion()).map(entry.sprite.sprite)
                                         < 0));
        if (gone)
            released.append(entry);
    }
    QSet<qsizetype> matched;
    auto dropped = [&](const Map::PlacedSprite &sprite) {
        // A sprite given back just now is the same sprite: keep it once.
        for (qsizetype i = 0; i < released.size(); ++i) {
            if (!matched.contains(i) && sameSprite(sprite, released.at(i).sprite)) {
                matched.insert(i);
                return;
            }
        }
        withheld.append({sprite, _bankVersions.value(sprite.bank), !_map->holdsPixel(sprite.position)});
    };
    writeSprites(state.sprites, _sprites, side, translate, missing, dropped);
    // One the step has just put on the map is not kept as well.
    released.removeIf([&state](const Map::WithheldSprite &entry) {
        return std::any_of(state.sprites.cbegin(), state.sprites.cend(),
                           [&entry](const Map::PlacedSprite &sprite) { return sameSprite(entry.sprite, sprite); });
    });
    withheld += released;
    _claimedSprites = claimed;
    _map->withholdSprites(withheld);
    // A map that keeps nothing takes the step's rows alone; one that keeps
    // something may put it back anywhere, and is written whole.
    if (!_map->keepsAnything()) {
        _map->restoreRows(state, tileRows, objectRows);
        return;
    }
    // In place: a put-back may write any row, but only the rows written are
    // handed back, so a tall map does not pay for the rows nobody touched.
    _map->editInPlace([&](Map::State &now, Map::WrittenRows &rowsWritten) {
        now.animations = std::move(state.animations);
        now.sprites = std::move(state.sprites);
        now.origin = state.origin;
        for (const bool objectLayer : {false, true}) {
            TileMap::Rows &rows = objectLayer ? now.objectCells : now.tileCells;
            TileMap::WrittenRows &marks = rowsWritten[objectLayer ? 1 : 0];
            for (const auto &[y, row] : objectLayer ? objectRows : tileRows) {
                if (y < rows.size() && rows.at(y).size() == row.size()) {
                    rows[y] = row;
                    marks.push_back(y);
                }
            }
        }
        // What the step wrote where the map still keeps a cell only stands in
        // for it. A map that kept nothing before keeps only what the step itself
        // cleared, which shows 0 already.
        if (!written.empty() && _map->hasWithheldCells()) {
            for (const KeptCells::Stretch &stretch : written)
                rowsWritten[stretch.objectLayer ? 1 : 0].push_back(stretch.y);
            _map->showStandIns(now, written);
        }
        _map->putBack(now, _map->referents(), rowsWritten);
        return true;
    });
}

std::optional<Map::PlacedSprite> MapEditCommand::translated(Map::PlacedSprite sprite) const
{
    if (namesGone(sprite))
        return std::nullopt;   // its bank or its animation is gone
    const QPointer<SpriteBank> bank = _banks.value(sprite.bank);
    if (!sprite.animation.isNull() || !bank)
        return sprite;
    sprite.sprite = _renumberings.between(_bankVersions.value(sprite.bank), bank->indexVersion()).map(sprite.sprite);
    if (sprite.sprite < 0)
        return std::nullopt;   // its bank entry is gone
    return sprite;
}

std::optional<Map::PlacedAnimation> MapEditCommand::translated(const Map::PlacedAnimation &placement) const
{
    if (_knownBlocks.contains(placement.animation) && !holdsBlock(placement.animation))
        return std::nullopt;
    return placement;
}

bool MapEditCommand::reshapes() const
{
    return _originBefore != _originAfter || _tiles.whole || _objects.whole;
}

void MapEditCommand::compareInContent(const Map::State &before, const Map::State &after)
{
    auto placements = [](QList<Map::PlacedAnimation> list, const QPoint &origin) {
        for (Map::PlacedAnimation &placement : list)
            placement.area.translate(-origin);
        return list;
    };
    auto sprites = [](QList<Map::PlacedSprite> list, const QPoint &origin) {
        for (Map::PlacedSprite &sprite : list)
            sprite.position -= origin * 8;
        return list;
    };
    _animations = compare(placements(before.animations, _originBefore), placements(after.animations, _originAfter));
    _sprites = compare(sprites(before.sprites, _originBefore), sprites(after.sprites, _originAfter));

    // The map is in the after shape now; the layers' records give the other.
    const QSize now = _map && _map->tileLayer() ? _map->tileLayer()->size() : QSize();
    auto sizeOf = [](const TileMap::Rows &rows) {
        return QSize(rows.isEmpty() ? 0 : int(rows.first().size()), int(rows.size()));
    };
    // What the map keeps aside to come back over the edge lies there on
    // both sides; it is given in the after side's coordinates. What the
    // change itself leaves off the map is not over its edge but the step's.
    QList<Map::PlacedSprite> kept;
    if (_map) {
        const QList<Map::WithheldSprite> withheld = _map->takeWithheldSprites();
        _map->withholdSprites(withheld);
        for (const Map::WithheldSprite &entry : withheld) {
            if (entry.outside)
                kept.append(entry.sprite);
        }
    }
    auto overEdge = [](const QList<Map::PlacedSprite> &list, const QPoint &shift, const QSize &size,
                       const QPoint &origin) {
        QHash<quint64, QPoint> found;
        for (const Map::PlacedSprite &sprite : list) {
            if (sprite.key && !holdsPixel(size, sprite.position + shift * 8))
                found.insert(sprite.key, sprite.position + shift * 8 - origin * 8);
        }
        return found;
    };
    const QSize sizeBefore = _tiles.whole ? sizeOf(_tiles.before) : now;
    const QSize sizeAfter = _tiles.whole ? sizeOf(_tiles.after) : now;
    _overEdgeBefore = overEdge(before.sprites, {}, sizeBefore, _originBefore);
    _overEdgeBefore.insert(overEdge(kept, _originBefore - _originAfter, sizeBefore, _originBefore));
    _overEdgeAfter = overEdge(after.sprites, {}, sizeAfter, _originAfter);
    _overEdgeAfter.insert(overEdge(kept, {}, sizeAfter, _originAfter));
}

bool MapEditCommand::overEdge(Side side, const Map::PlacedSprite &sprite, const QPoint &content) const
{
    const QHash<quint64, QPoint> &found = side == Side::Before ? _overEdgeBefore : _overEdgeAfter;
    const auto it = found.constFind(sprite.key);
    return sprite.key && it != found.cend() && it.value() == content;
}

IndexVersion MapEditCommand::bankVersion(const QUuid &bank) const
{
    const auto *project = _map ? qobject_cast<const Project *>(_map->parent()) : nullptr;
    if (project) {
        if (const QPointer<SpriteBank> found = project->spriteBank(bank))
            return found->indexVersion();
    }
    const QPointer<SpriteBank> known = _banks.value(bank);
    return known ? known->indexVersion() : _bankVersions.value(bank);
}

void MapEditCommand::applyShape(Side side)
{
    const bool undo = side == Side::Before;
    const QPoint targetOrigin = undo ? _originBefore : _originAfter;
    const QPoint leavingOrigin = undo ? _originAfter : _originBefore;
    // Where what stands on the map now goes: the map is in the other side's shape.
    const QPoint shift = targetOrigin - leavingOrigin;
    const IndexVersion now = _map->tileSet() ? _map->tileSet()->indexVersion() : IndexVersion();
    const IndexRenumbering tiles(_tileVersion, now);
    const Map::State current = _map->state();
    auto inside = [](const TileMap::Rows &cells, const QPoint &p) {
        return p.y() >= 0 && p.y() < cells.size() && p.x() >= 0 && p.x() < cells.at(p.y()).size();
    };

    // What the step took over when it showed the other side goes back now.
    const Claims given = std::exchange(_shapeClaims, {});
    Claims &claims = _shapeClaims;
    Map::State state;
    Map::ClearedCells cleared = _map->clearing(_tileVersion);
    // The places this side writes from the step's record: a cell kept there
    // was taken from what the other side showed, so the step takes it over
    // as an edit does, or undoing its deletion would put it back over the
    // step's own cell.
    const bool keepsCells = _map->hasWithheldCells();
    QList<std::pair<bool, QPoint>> overwritten;
    for (const bool objectLayer : {false, true}) {
        const LayerChange &change = objectLayer ? _objects : _tiles;
        const TileMap::Rows &shown = objectLayer ? current.objectCells : current.tileCells;
        TileMap::Rows &rows = objectLayer ? state.objectCells : state.tileCells;
        if (!change.whole) {
            rows = shown;
            continue;
        }
        const TileMap::Rows &record = undo ? change.before : change.after;
        const TileMap::Rows &leaving = undo ? change.after : change.before;
        rows = record;
        for (qsizetype y = 0; y < rows.size(); ++y) {
            for (qsizetype x = 0; x < rows.at(y).size(); ++x) {
                // What the step left as it was stays as it is now, whoever changed it since.
                // Rows are written only where they differ from the record,
                // which they share until then: a large map copies little.
                const QPoint there = QPoint(int(x), int(y)) - shift;
                if (inside(shown, there) && inside(leaving, there)
                    && record.at(y).at(x) == leaving.at(there.y()).at(there.x())) {
                    const TileMap::TileData &now = shown.at(there.y()).at(there.x());
                    if (rows.at(y).at(x) != now)
                        rows[y][x] = now;
                    continue;
                }
                if (keepsCells && inside(shown, there))
                    overwritten.append({objectLayer, there});
                TileMap::TileData cell = record.at(y).at(x);
                bool removed = false;
                cell.index = tiles.mapCleared(cell.index, &removed);
                if (removed)
                    cleared.add(objectLayer, QPoint(int(x), int(y)), record.at(y).at(x));
                if (rows.at(y).at(x) != cell)
                    rows[y][x] = cell;
            }
        }
        // What the side's shape drops is the step's own, which its record
        // keeps, or what a kept cell put back there since, which the step
        // takes over. A place the map keeps a cell for only stands in for it:
        // the kept cell goes with the step below.
        for (qsizetype y = 0; y < shown.size(); ++y) {
            for (qsizetype x = 0; x < shown.at(y).size(); ++x) {
                const QPoint there = QPoint(int(x), int(y)) + shift;
                if (inside(rows, there) || _map->keepsCell(objectLayer, QPoint(int(x), int(y))))
                    continue;
                TileMap::TileData mine = leaving.value(y).value(x);
                bool removed = false;
                mine.index = tiles.mapCleared(mine.index, &removed);
                const TileMap::TileData &cell = shown.at(y).at(x);
                // While the step's own tile is gone, its cell is kept, never
                // shown: a cell showing tile 0 here is another's, not a stand-in.
                if (!inside(leaving, QPoint(int(x), int(y))) || removed || cell != mine)
                    claims.cells.append(KeptCells::make(objectLayer, there - targetOrigin, cell,
                                                        claims.cells.slotOf(now)));
            }
        }
    }
    for (const Map::WithheldCell &entry : _map->takeWithheldCells(overwritten))
        claimCell(claims.cells, entry, leavingOrigin);
    const QSize size(state.tileCells.isEmpty() ? 0 : int(state.tileCells.first().size()), int(state.tileCells.size()));
    const QRect bounds(QPoint(0, 0), size);
    QList<Map::WithheldSprite> keptSprites = _map->takeWithheldSprites();
    QList<Map::WithheldPlacement> keptPlacements = _map->takeWithheldPlacements();
    for (Map::WithheldSprite &entry : keptSprites)
        entry.sprite.position -= leavingOrigin * 8;
    for (Map::WithheldPlacement &entry : keptPlacements)
        entry.placement.area.translate(-leavingOrigin);

    // The lists in content coordinates, as the step keeps them.
    QList<Map::PlacedSprite> sprites = current.sprites;
    for (Map::PlacedSprite &sprite : sprites)
        sprite.position -= leavingOrigin * 8;
    QSet<quint64> wantedSprites;
    auto translateSprite = [this](const Map::PlacedSprite &sprite) { return translated(sprite); };
    // One the step shows that a deletion took is the step's again: its record brings it back.
    auto missingSprite = [&keptSprites](const Map::PlacedSprite &sprite) {
        keptSprites.removeIf([&sprite](const Map::WithheldSprite &entry) { return sameSprite(sprite, entry.sprite); });
    };
    auto droppedSprite = [&](const Map::PlacedSprite &sprite) {
        Map::PlacedSprite there = sprite;
        there.position += targetOrigin * 8;
        keptSprites.append({sprite, _bankVersions.value(sprite.bank), !holdsPixel(state.tileCells, there.position)});
    };
    writeSprites(sprites, _sprites, side, translateSprite, missingSprite, droppedSprite);
    for (const Map::PlacedSprite &sprite : undo ? _sprites.before : _sprites.after)
        wantedSprites.insert(sprite.key);

    QList<Map::PlacedAnimation> placements = current.animations;
    for (Map::PlacedAnimation &placement : placements)
        placement.area.translate(-leavingOrigin);
    auto translatePlacement = [this](const Map::PlacedAnimation &placement) { return translated(placement); };
    // Kept placements are found by what they show, the first of equals
    // first, and taken out in one pass afterwards.
    PlacementPlaces keptAt;
    for (qsizetype i = 0; i < keptPlacements.size(); ++i)
        keptAt[keptPlacements.at(i).placement].push_back(i);
    std::vector<bool> reclaimed(size_t(keptPlacements.size()), false);
    auto missingPlacement = [&](const Map::PlacedAnimation &placement) {
        const auto it = keptAt.find(placement);
        if (it == keptAt.end() || it->second.empty())
            return;
        reclaimed[size_t(it->second.front())] = true;
        it->second.pop_front();
    };
    auto droppedPlacement = [&keptPlacements](const Map::PlacedAnimation &placement, int position) {
        keptPlacements.append({position, placement});
    };
    write(placements, _animations, side, translatePlacement, missingPlacement, droppedPlacement);
    {
        qsizetype out = 0;
        for (qsizetype i = 0; i < keptPlacements.size(); ++i) {
            if (i < qsizetype(reclaimed.size()) && reclaimed[size_t(i)])
                continue;
            keptPlacements[out++] = keptPlacements.at(i);
        }
        keptPlacements.resize(out);
    }
    const QList<Map::PlacedAnimation> &wantedRun = undo ? _animations.before : _animations.after;
    const std::unordered_set<Map::PlacedAnimation, PlacementHash> wantedPlacements(wantedRun.cbegin(),
                                                                                    wantedRun.cend());

    // To the side's shape: what the step did not bring and the shape does
    // not hold is the map's to keep until it fits again.
    for (Map::PlacedSprite &sprite : sprites) {
        sprite.position += targetOrigin * 8;
        const bool wanted = sprite.key && wantedSprites.contains(sprite.key);
        // One the side had over the edge stays there: undo gives back what the step started from.
        if (wanted || holdsPixel(state.tileCells, sprite.position)
            || overEdge(side, sprite, sprite.position - targetOrigin * 8)) {
            state.sprites.append(sprite);
        } else {
            Map::PlacedSprite kept = sprite;
            kept.position -= targetOrigin * 8;
            claims.sprites.append({kept, bankVersion(sprite.bank), false});
        }
    }
    QList<std::pair<bool, QPoint>> underFrames;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        Map::PlacedAnimation placement = placements.at(i);
        const bool wanted = wantedPlacements.count(placement) > 0;
        placement.area.translate(targetOrigin);
        if (wanted || bounds.contains(placement.area)) {
            state.animations.append(placement);
            continue;
        }
        // Its frame goes with it, as a change of shape takes it.
        for (int y = placement.area.top(); y <= placement.area.bottom(); ++y) {
            for (int x = placement.area.left(); x <= placement.area.right(); ++x) {
                if (inside(state.objectCells, QPoint(x, y)))
                    state.objectCells[y][x] = TileMap::TileData{0, false, false, false, 0, true};
            }
        }
        claims.placements.append({int(i), placements.at(i)});
        // A cell kept under its frame was the frame's: it goes with the block.
        const QRect there = placement.area.intersected(bounds).translated(leavingOrigin - targetOrigin);
        for (int y = there.top(); y <= there.bottom(); ++y) {
            for (int x = there.left(); x <= there.right(); ++x)
                underFrames.append({true, QPoint(x, y)});
        }
    }
    for (const Map::WithheldCell &entry : _map->takeWithheldCells(underFrames))
        claimCell(claims.cells, entry, leavingOrigin);
    _map->setOrigin(targetOrigin);
    for (Map::WithheldSprite &entry : keptSprites)
        entry.sprite.position += targetOrigin * 8;
    for (Map::WithheldPlacement &entry : keptPlacements)
        entry.placement.area.translate(targetOrigin);
    _map->withholdSprites(keptSprites);
    _map->withholdPlacements(keptPlacements);
    // What the map keeps for places the side's shape does not hold is the step's too.
    claimOutside(size, side);
    {
        KeptRuns cells = given.cells;
        cells.translate(targetOrigin);
        QList<Map::WithheldSprite> sprites = given.sprites;
        for (Map::WithheldSprite &entry : sprites)
            entry.sprite.position += targetOrigin * 8;
        QList<Map::WithheldPlacement> placements = given.placements;
        for (Map::WithheldPlacement &entry : placements)
            entry.placement.area.translate(targetOrigin);
        _map->withholdRuns(cells);
        _map->withholdSprites(sprites);
        _map->withholdPlacements(placements);
    }
    _map->withholdCells(std::move(cleared));
    _map->showStandIns(state);
    _map->putBack(state);
    _map->restore(state);
}

void MapEditCommand::claimUnderDroppedFrames(const QSize &size)
{
    // The editor cleared the frames of the blocks its new shape dropped: a
    // cell kept there was the frame's, and goes with the block, or undoing
    // its deletion would put it back over the cleared place.
    if (!_map->hasWithheldCells() || !_animations.changed)
        return;
    const QRect bounds(QPoint(0, 0), size);
    const QPoint origin = _map->origin();
    QList<std::pair<bool, QPoint>> places;
    for (const Map::PlacedAnimation &placement : _animations.before) {
        const QRect area = placement.area.translated(origin);
        if (bounds.contains(area))
            continue;
        const QRect there = area.intersected(bounds);
        for (int y = there.top(); y <= there.bottom(); ++y) {
            for (int x = there.left(); x <= there.right(); ++x)
                places.append({true, QPoint(x, y)});
        }
    }
    for (const Map::WithheldCell &entry : _map->takeWithheldCells(places))
        claimCell(_shapeClaims.cells, entry, origin);
}

void MapEditCommand::claimOutside(const QSize &size, Side side)
{
    const QRect bounds(QPoint(0, 0), size);
    const QPoint origin = _map->origin();
    const bool objects = _map->objectLayer();
    KeptRuns cells = _map->takeWithheldRunsOutside(size, objects);
    cells.translate(-origin);
    _shapeClaims.cells.append(cells);
    QList<Map::WithheldSprite> sprites;
    for (Map::WithheldSprite entry : _map->takeWithheldSprites()) {
        if (holdsPixel(size, entry.sprite.position)) {
            // Back on the map, it is kept as any sprite on it: a shape that
            // later drops its place takes it, whichever way the history came here.
            entry.outside = false;
            sprites.append(entry);
            continue;
        }
        if (entry.outside) {
            sprites.append(entry);
            continue;
        }
        Map::WithheldSprite claimed = entry;
        claimed.sprite.position -= origin * 8;
        // Kept while it stood on the map, it lies where the side had it over the edge: it comes back there.
        if (overEdge(side, entry.sprite, claimed.sprite.position)) {
            entry.outside = true;
            sprites.append(entry);
            continue;
        }
        _shapeClaims.sprites.append(claimed);
    }
    _map->withholdSprites(sprites);
    QList<Map::WithheldPlacement> placements = _map->takeWithheldPlacements();
    placements.removeIf([&](const Map::WithheldPlacement &entry) {
        if (bounds.contains(entry.placement.area))
            return false;
        Map::WithheldPlacement claimed = entry;
        claimed.placement.area.translate(-origin);
        _shapeClaims.placements.append(claimed);
        return true;
    });
    _map->withholdPlacements(placements);
}

bool MapEditCommand::holdsBlock(const QUuid &id) const
{
    const TileSet *tiles = _map ? _map->tileSet() : nullptr;
    if (!tiles)
        return false;
    for (const QPointer<MapObjects> &blockSet : tiles->blockSets()) {
        if (blockSet && blockSet->animation(id))
            return true;
    }
    return false;
}

void MapEditCommand::writePlacements(QList<Map::PlacedAnimation> &placements, Side side)
{
    if (!_animations.changed)
        return;
    auto exists = [this](const QUuid &id) { return !_knownBlocks.contains(id) || holdsBlock(id); };
    auto translate = [this](const Map::PlacedAnimation &placement) { return translated(placement); };
    // A placement this step shows that a block deletion took off is taken over,
    // so that undoing the deletion does not bring it back while the step is undone.
    // Found by what they show, the first of equals first; those taken over
    // leave the list in one pass afterwards.
    QList<Map::WithheldPlacement> withheld = _map->takeWithheldPlacements();
    PlacementPlaces withheldAt;
    for (qsizetype i = 0; i < withheld.size(); ++i)
        withheldAt[withheld.at(i).placement].push_back(i);
    std::vector<bool> taken(size_t(withheld.size()), false);
    QList<Map::WithheldPlacement> claimed;
    auto missing = [&](const Map::PlacedAnimation &placement) {
        const auto it = withheldAt.find(placement);
        if (it == withheldAt.end() || it->second.empty())
            return;
        const qsizetype i = it->second.front();
        it->second.pop_front();
        taken[size_t(i)] = true;
        claimed.append(withheld.at(i));
    };
    // What the step took over before goes back, unless its block exists again.
    QList<Map::WithheldPlacement> released;
    for (const Map::WithheldPlacement &entry : std::as_const(_claimedPlacements)) {
        if (!exists(entry.placement.animation))
            released.append(entry);
    }
    PlacementPlaces releasedAt;
    for (qsizetype i = 0; i < released.size(); ++i)
        releasedAt[released.at(i).placement].push_back(i);
    auto dropped = [&](const Map::PlacedAnimation &placement, int position) {
        const auto it = releasedAt.find(placement);
        if (it != releasedAt.end() && !it->second.empty()) {
            it->second.pop_front();
            return;
        }
        withheld.append({position, placement});
    };
    write(placements, _animations, side, translate, missing, dropped);
    {
        qsizetype out = 0;
        for (qsizetype i = 0; i < withheld.size(); ++i) {
            if (i < qsizetype(taken.size()) && taken[size_t(i)])
                continue;
            withheld[out++] = withheld.at(i);
        }
        withheld.resize(out);
    }
    withheld += released;
    _claimedPlacements = claimed;
    _map->withholdPlacements(withheld);
}
