#include "keptcells.h"

#include <algorithm>
#include <tuple>

namespace {

auto keptPlaceOf(const KeptCells::Cell &cell)
{
    return std::make_tuple(cell.bits & 1u, cell.y, cell.x);
}

auto keptPlaceOf(const KeptCells::Place &place)
{
    return std::make_tuple(quint32(place.objectLayer), qint32(place.cell.y()), qint32(place.cell.x()));
}

bool keptBefore(const KeptCells::Cell &a, const KeptCells::Cell &b)
{
    return keptPlaceOf(a) < keptPlaceOf(b);
}

bool keptSamePlace(const KeptCells::Cell &a, const KeptCells::Cell &b)
{
    return keptPlaceOf(a) == keptPlaceOf(b);
}

} // namespace

TileMap::TileData KeptCells::Cell::data() const
{
    return TileMap::TileData{index, bool(bits & 2u), bool(bits & 4u), bool(bits & 8u), paletteOffset, bool(bits & 16u)};
}

KeptCells::Cell KeptCells::make(bool objectLayer, const QPoint &cell, const TileMap::TileData &data, int slot)
{
    Cell kept;
    kept.x = cell.x();
    kept.y = cell.y();
    kept.index = data.index;
    kept.paletteOffset = data.paletteOffset;
    kept.bits = quint32(objectLayer) | quint32(data.rotate) << 1 | quint32(data.flip) << 2
                | quint32(data.mirror) << 3 | quint32(data.set) << 4 | quint32(slot) << 5;
    return kept;
}

int KeptCells::slotOf(const IndexVersion &version)
{
    int free = -1;
    for (qsizetype i = 0; i < _versions.size(); ++i) {
        if (_versions.at(i).version == version) {
            _versions[i].batch = _batch;
            return int(i);
        }
        // A numbering no kept cell names frees its slot, unless it was just
        // handed out for a batch not added yet.
        if (free < 0 && _versions.at(i).indexes.isEmpty() && _versions.at(i).batch != _batch)
            free = int(i);
    }
    if (free >= 0) {
        _versions[free] = {version, {}, _batch};
        return free;
    }
    _versions.append({version, {}, _batch});
    return int(_versions.size() - 1);
}

void KeptCells::count(const Cell &cell, qint64 delta)
{
    QHash<int, qint64> &indexes = _versions[cell.slot()].indexes;
    auto it = indexes.find(cell.index);
    if (it == indexes.end())
        it = indexes.insert(cell.index, 0);
    *it += delta;
    if (*it == 0)
        indexes.erase(it);
}

namespace {

// A step's few cells join the small run; a batch larger than this, or than
// an eighth of what is kept, is merged into the large one at once.
constexpr size_t SmallBatch = 4096;

bool keptTaken(const KeptCells::Cell &cell)
{
    return cell.bits & (1u << 31);
}

template<typename Key>
std::vector<KeptCells::Cell>::const_iterator keptFind(const std::vector<KeptCells::Cell> &cells, const Key &key)
{
    const auto at = std::lower_bound(cells.cbegin(), cells.cend(), key,
                                     [](const KeptCells::Cell &cell, const auto &k) { return keptPlaceOf(cell) < k; });
    return at != cells.cend() && keptPlaceOf(*at) == key ? at : cells.cend();
}

// The first cell at or after `key`, searched forward from `from` in steps
// that double: places asked in order cost little each, however many are kept.
template<typename Key>
std::vector<KeptCells::Cell>::const_iterator keptGallop(std::vector<KeptCells::Cell>::const_iterator from,
                                                        std::vector<KeptCells::Cell>::const_iterator end,
                                                        const Key &key)
{
    auto low = from;
    auto high = from;
    size_t step = 1;
    while (high != end && keptPlaceOf(*high) < key) {
        low = high + 1;
        high = size_t(end - low) > step ? low + qsizetype(step) : end;
        step *= 2;
    }
    return std::lower_bound(low, high, key,
                            [](const KeptCells::Cell &cell, const auto &k) { return keptPlaceOf(cell) < k; });
}

bool placesInOrder(const std::vector<KeptCells::Place> &places)
{
    return std::is_sorted(places.cbegin(), places.cend(), [](const KeptCells::Place &a, const KeptCells::Place &b) {
        return keptPlaceOf(a) < keptPlaceOf(b);
    });
}

// Merges two sorted runs, the first's cell counting where both hold a place.
// Cells marked taken are left out.
std::vector<KeptCells::Cell> keptMerge(const std::vector<KeptCells::Cell> &older,
                                       const std::vector<KeptCells::Cell> &newer, size_t size,
                                       const std::function<void(const KeptCells::Cell &)> &added)
{
    std::vector<KeptCells::Cell> merged;
    merged.reserve(size);
    auto kept = older.cbegin();
    for (const KeptCells::Cell &cell : newer) {
        while (kept != older.cend() && keptBefore(*kept, cell)) {
            if (!keptTaken(*kept))
                merged.push_back(*kept);
            ++kept;
        }
        if (kept != older.cend() && keptSamePlace(*kept, cell) && !keptTaken(*kept))
            continue;
        merged.push_back(cell);
        if (added)
            added(cell);
    }
    for (; kept != older.cend(); ++kept) {
        if (!keptTaken(*kept))
            merged.push_back(*kept);
    }
    return merged;
}

} // namespace

void KeptCells::settle()
{
    if (_recent.empty() && _taken == 0)
        return;
    _cells = keptMerge(_cells, _recent, size_t(size()), {});
    _recent = {};
    _taken = 0;
}

void KeptCells::add(std::vector<Cell> &&batch)
{
    ++_batch;
    if (batch.empty())
        return;
    // The first for a place counts: a stable sort keeps the batch's order among equals.
    if (!std::is_sorted(batch.begin(), batch.end(), keptBefore))
        std::stable_sort(batch.begin(), batch.end(), keptBefore);
    batch.erase(std::unique(batch.begin(), batch.end(), keptSamePlace), batch.end());
    // Counted by runs: a deletion's cells mostly name one index.
    Cell run;
    qint64 length = 0;
    const auto flush = [&] {
        if (length)
            count(run, int(length));
        length = 0;
    };
    const auto counted = [&](const Cell &cell) {
        if (length && (cell.slot() != run.slot() || cell.index != run.index))
            flush();
        run = cell;
        ++length;
    };

    if (isEmpty()) {
        for (const Cell &cell : batch)
            counted(cell);
        flush();
        _cells = std::move(batch);
        _cells.shrink_to_fit();
        _recent = {};
        _taken = 0;
        return;
    }
    if (batch.size() > SmallBatch || batch.size() * 8 > size_t(size())) {
        settle();
        _cells = keptMerge(_cells, batch, _cells.size() + batch.size(), counted);
        flush();
        // Only the cells for new places were added.
        if (_cells.capacity() > _cells.size() + _cells.size() / 8)
            _cells.shrink_to_fit();
        return;
    }
    batch.erase(std::remove_if(batch.begin(), batch.end(),
                               [this](const Cell &cell) {
                                   const auto at = keptFind(_cells, keptPlaceOf(cell));
                                   return at != _cells.cend() && !keptTaken(*at);
                               }),
                batch.end());
    _recent = keptMerge(_recent, batch, _recent.size() + batch.size(), counted);
    flush();
    if (_recent.size() > std::max(SmallBatch, _cells.size() / 16))
        settle();
}

std::vector<bool> KeptCells::containsEach(const std::vector<Place> &places) const
{
    std::vector<bool> found(places.size(), false);
    if (isEmpty())
        return found;
    if (!placesInOrder(places)) {
        for (size_t i = 0; i < places.size(); ++i)
            found[i] = contains(places[i]);
        return found;
    }
    auto cells = _cells.cbegin();
    auto recent = _recent.cbegin();
    for (size_t i = 0; i < places.size(); ++i) {
        const auto key = keptPlaceOf(places[i]);
        cells = keptGallop(cells, _cells.cend(), key);
        recent = keptGallop(recent, _recent.cend(), key);
        found[i] = (cells != _cells.cend() && keptPlaceOf(*cells) == key && !keptTaken(*cells))
                   || (recent != _recent.cend() && keptPlaceOf(*recent) == key);
    }
    return found;
}

bool KeptCells::contains(const Place &place) const
{
    const auto key = keptPlaceOf(place);
    const auto at = keptFind(_cells, key);
    return (at != _cells.cend() && !keptTaken(*at)) || keptFind(_recent, key) != _recent.cend();
}

std::vector<KeptCells::Cell> KeptCells::take(std::vector<Place> places)
{
    std::vector<Cell> taken;
    if (isEmpty() || places.empty())
        return taken;
    std::vector<size_t> fromRecent;
    taken.reserve(std::min(places.size(), size_t(size())));
    // Counted by runs, as add counts them.
    Cell run;
    qint64 length = 0;
    // A step asks for its places in order: the large run is walked forward.
    const bool inOrder = placesInOrder(places);
    auto cursor = _cells.cbegin();
    for (const Place &place : places) {
        const auto key = keptPlaceOf(place);
        auto at = _cells.cend();
        if (inOrder) {
            cursor = keptGallop(cursor, _cells.cend(), key);
            if (cursor != _cells.cend() && keptPlaceOf(*cursor) == key)
                at = cursor;
        } else {
            at = keptFind(_cells, key);
        }
        if (at != _cells.cend() && !keptTaken(*at)) {
            Cell &cell = _cells[size_t(at - _cells.cbegin())];
            taken.push_back(cell);
            if (length && (cell.slot() != run.slot() || cell.index != run.index)) {
                count(run, -length);
                length = 0;
            }
            run = cell;
            ++length;
            cell.bits |= KeptCells::TakenBit;
            ++_taken;
            continue;
        }
        const auto recent = keptFind(_recent, key);
        if (recent != _recent.cend())
            fromRecent.push_back(size_t(recent - _recent.cbegin()));
    }
    if (length)
        count(run, -length);
    if (!fromRecent.empty()) {
        std::sort(fromRecent.begin(), fromRecent.end());
        fromRecent.erase(std::unique(fromRecent.begin(), fromRecent.end()), fromRecent.end());
        size_t out = 0;
        size_t next = 0;
        for (size_t i = 0; i < _recent.size(); ++i) {
            if (next < fromRecent.size() && fromRecent.at(next) == i) {
                taken.push_back(_recent.at(i));
                count(_recent.at(i), -1);
                ++next;
                continue;
            }
            _recent[out++] = _recent.at(i);
        }
        _recent.resize(out);
    }
    if (_taken * 2 > _cells.size())
        settle();
    return taken;
}

bool KeptCells::containsAll(const std::vector<Stretch> &stretches) const
{
    qint64 wanted = 0;
    for (const Stretch &stretch : stretches)
        wanted += stretch.length;
    if (wanted > size())
        return false;
    // A place is kept in one run at most.
    qint64 found = 0;
    forEachIn(stretches, [&found](const Cell &) { ++found; });
    return found == wanted;
}

std::vector<KeptCells::Cell> KeptCells::takeAll()
{
    settle();
    std::vector<Cell> taken = std::exchange(_cells, {});
    for (Version &version : _versions)
        version.indexes.clear();
    return taken;
}

void KeptCells::shrink()
{
    if (_cells.capacity() > _cells.size() + _cells.size() / 8 + SmallBatch)
        _cells.shrink_to_fit();
}

bool KeptCells::any(const std::function<bool(const IndexVersion &, int)> &exists) const
{
    for (const Version &version : _versions) {
        for (auto it = version.indexes.cbegin(); it != version.indexes.cend(); ++it) {
            if (exists(version.version, it.key()))
                return true;
        }
    }
    return false;
}

int KeptRuns::slotOf(const IndexVersion &version)
{
    // A list names a few numberings, the latest mostly.
    for (qsizetype i = _versions.size() - 1; i >= 0; --i) {
        if (_versions.at(i) == version)
            return int(i);
    }
    _versions.append(version);
    return int(_versions.size() - 1);
}

void KeptRuns::append(const KeptCells::Cell &cell, qint32 length)
{
    if (length <= 0)
        return;
    _cellCount += length;
    if (!_runs.empty()) {
        Run &last = _runs.back();
        if (last.cell.bits == cell.bits && last.cell.y == cell.y && qint64(last.cell.x) + last.length == cell.x
            && last.cell.index == cell.index && last.cell.paletteOffset == cell.paletteOffset) {
            last.length += length;
            return;
        }
    }
    _runs.push_back({cell, length});
}

void KeptRuns::append(const Run &run, const IndexVersion &version)
{
    KeptCells::Cell cell = run.cell;
    cell.bits = (cell.bits & ~(KeptCells::SlotMask << 5)) | quint32(slotOf(version)) << 5;
    append(cell, run.length);
}

void KeptRuns::append(const KeptRuns &other)
{
    if (&other == this) {
        const KeptRuns copy = other;
        append(copy);
        return;
    }
    for (const Run &run : other._runs)
        append(run, other.version(run.cell.slot()));
}

void KeptRuns::translate(const QPoint &offset)
{
    if (offset.isNull())
        return;
    for (Run &run : _runs) {
        run.cell.x += offset.x();
        run.cell.y += offset.y();
    }
}
