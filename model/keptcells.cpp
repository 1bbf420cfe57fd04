#include "keptcells.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

using KeptRuns = std::vector<KeptCells::Cell>;

auto keptPlaceOf(const KeptCells::Cell &cell)
{
    return std::make_tuple(cell.bits & 1u, cell.y, cell.x);
}

auto keptPlaceOf(const KeptCells::Place &place)
{
    return std::make_tuple(quint32(place.objectLayer), qint32(place.cell.y()), qint32(place.cell.x()));
}

using KeptKey = decltype(keptPlaceOf(KeptCells::Cell()));

bool keptTaken(const KeptCells::Cell &cell)
{
    return cell.bits & (1u << 31);
}

qint32 keptEnd(const KeptCells::Cell &run)
{
    return run.x + run.length;
}

bool keptSameRow(const KeptCells::Cell &a, const KeptCells::Cell &b)
{
    return (a.bits & 1u) == (b.bits & 1u) && a.y == b.y;
}

// Whether every cell of the run lies before the place.
bool keptWhollyBefore(const KeptCells::Cell &run, const KeptKey &key)
{
    const auto row = std::make_tuple(run.bits & 1u, run.y);
    const auto keyRow = std::make_tuple(std::get<0>(key), std::get<1>(key));
    return row < keyRow || (row == keyRow && keptEnd(run) <= std::get<2>(key));
}

bool keptCovers(const KeptCells::Cell &run, const KeptKey &key)
{
    return (run.bits & 1u) == std::get<0>(key) && run.y == std::get<1>(key) && run.x <= std::get<2>(key)
           && std::get<2>(key) < keptEnd(run);
}

KeptCells::Cell keptPiece(const KeptCells::Cell &run, qint32 from, qint32 to)
{
    KeptCells::Cell piece = run;
    piece.bits &= ~(1u << 31);
    piece.x = from;
    piece.length = to - from;
    return piece;
}

// Appends a run after the last, joining it where it continues that one.
void keptEmit(KeptRuns &out, const KeptCells::Cell &run)
{
    KeptCells::append(out, run);
}

// The run that holds the place, taken or not; `cells.cend()` when none does.
KeptRuns::const_iterator keptFind(const KeptRuns &cells, const KeptKey &key)
{
    const auto at = std::lower_bound(cells.cbegin(), cells.cend(), key, keptWhollyBefore);
    return at != cells.cend() && keptCovers(*at, key) ? at : cells.cend();
}

// The first run not wholly before `key`, searched forward from `from` in
// steps that double: places asked in order cost little each, however many
// are kept.
KeptRuns::const_iterator keptGallop(KeptRuns::const_iterator from, KeptRuns::const_iterator end, const KeptKey &key)
{
    auto low = from;
    auto high = from;
    size_t step = 1;
    while (high != end && keptWhollyBefore(*high, key)) {
        low = high + 1;
        high = size_t(end - low) > step ? low + qsizetype(step) : end;
        step *= 2;
    }
    return std::lower_bound(low, high, key, keptWhollyBefore);
}

// Places as sorted keys, each once.
std::vector<KeptKey> keptKeys(const std::vector<KeptCells::Place> &places)
{
    std::vector<KeptKey> keys;
    keys.reserve(places.size());
    for (const KeptCells::Place &place : places)
        keys.push_back(keptPlaceOf(place));
    if (!std::is_sorted(keys.cbegin(), keys.cend()))
        std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Joins two sorted lists of runs, the older's cells counting where both hold
// a place; `added` is told of each piece of the newer that was added. Runs
// of the older marked taken are left out.
template<typename Added>
KeptRuns keptMerge(const KeptRuns &older, const KeptRuns &newer, size_t size, Added &&added)
{
    KeptRuns merged;
    merged.reserve(size);
    size_t i = 0;
    // The last older run passed: it may reach into the next newer one.
    const KeptCells::Cell *lastOlder = nullptr;
    const auto pass = [&] {
        const KeptCells::Cell &run = older[i++];
        if (keptTaken(run))
            return;
        lastOlder = &run;
        keptEmit(merged, run);
    };
    for (const KeptCells::Cell &run : newer) {
        const KeptKey key = keptPlaceOf(run);
        while (i < older.size() && keptWhollyBefore(older[i], key))
            pass();
        qint32 start = run.x;
        const qint32 end = keptEnd(run);
        if (lastOlder && keptSameRow(*lastOlder, run))
            start = std::max(start, keptEnd(*lastOlder));
        while (start < end && i < older.size() && keptSameRow(older[i], run) && older[i].x < end) {
            if (!keptTaken(older[i])) {
                if (older[i].x > start) {
                    const KeptCells::Cell piece = keptPiece(run, start, older[i].x);
                    keptEmit(merged, piece);
                    added(piece);
                }
                start = std::max(start, keptEnd(older[i]));
            }
            pass();
        }
        if (start < end) {
            const KeptCells::Cell piece = keptPiece(run, start, end);
            keptEmit(merged, piece);
            added(piece);
        }
    }
    while (i < older.size())
        pass();
    return merged;
}

// A batch as sorted runs that do not overlap, joined where they can be.
void keptNormalize(KeptRuns &batch)
{
    batch.erase(std::remove_if(batch.begin(), batch.end(), [](const KeptCells::Cell &run) { return run.length <= 0; }),
                batch.end());
    bool ordered = true;
    for (size_t k = 1; k < batch.size() && ordered; ++k)
        ordered = keptWhollyBefore(batch[k - 1], keptPlaceOf(batch[k]));
    KeptRuns runs;
    runs.reserve(batch.size());
    if (ordered) {
        for (const KeptCells::Cell &run : batch)
            keptEmit(runs, run);
        batch = std::move(runs);
        return;
    }
    // Cell by cell: the first for a place counts, and a stable sort keeps
    // the batch's order among equals.
    KeptRuns cells;
    for (const KeptCells::Cell &run : batch) {
        for (qint32 k = 0; k < run.length; ++k)
            cells.push_back(keptPiece(run, run.x + k, run.x + k + 1));
    }
    std::stable_sort(cells.begin(), cells.end(), [](const KeptCells::Cell &a, const KeptCells::Cell &b) {
        return keptPlaceOf(a) < keptPlaceOf(b);
    });
    cells.erase(std::unique(cells.begin(), cells.end(),
                            [](const KeptCells::Cell &a, const KeptCells::Cell &b) {
                                return keptPlaceOf(a) == keptPlaceOf(b);
                            }),
                cells.end());
    for (const KeptCells::Cell &cell : cells)
        keptEmit(runs, cell);
    batch = std::move(runs);
}

// What of a few runs no run of `cells` not marked taken holds, each run
// searched for.
KeptRuns keptOutside(const KeptRuns &batch, const KeptRuns &cells)
{
    KeptRuns outside;
    for (const KeptCells::Cell &run : batch) {
        qint32 start = run.x;
        const qint32 end = keptEnd(run);
        auto at = std::lower_bound(cells.cbegin(), cells.cend(), keptPlaceOf(run), keptWhollyBefore);
        for (; start < end && at != cells.cend() && keptSameRow(*at, run) && at->x < end; ++at) {
            if (keptTaken(*at))
                continue;
            if (at->x > start)
                keptEmit(outside, keptPiece(run, start, at->x));
            start = std::max(start, keptEnd(*at));
        }
        if (start < end)
            keptEmit(outside, keptPiece(run, start, end));
    }
    return outside;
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

// A step's few runs join the small list; a batch larger than this, or than
// an eighth of what is kept, is merged into the large one at once.
constexpr size_t SmallBatch = 4096;

} // namespace

void KeptCells::settle()
{
    if (_recent.empty() && _taken == 0)
        return;
    _cells = keptMerge(_cells, _recent, _cells.size() - _taken + _recent.size(), [](const Cell &) {});
    _recent = {};
    _taken = 0;
}

void KeptCells::add(std::vector<Cell> &&batch)
{
    ++_batch;
    keptNormalize(batch);
    if (batch.empty())
        return;
    // Counted by runs of one index: a deletion's cells mostly name one.
    Cell run;
    qint64 length = 0;
    qsizetype added = 0;
    const auto flush = [&] {
        if (length)
            count(run, length);
        length = 0;
    };
    const auto counted = [&](const Cell &piece) {
        if (length && (piece.slot() != run.slot() || piece.index != run.index))
            flush();
        run = piece;
        length += piece.length;
        added += piece.length;
    };

    if (isEmpty()) {
        for (const Cell &piece : batch)
            counted(piece);
        flush();
        _cells = std::move(batch);
        _cells.shrink_to_fit();
        _recent = {};
        _taken = 0;
        _size = added;
        return;
    }
    const size_t runs = _cells.size() - _taken + _recent.size();
    if (batch.size() > SmallBatch || batch.size() * 8 > runs) {
        settle();
        _cells = keptMerge(_cells, batch, _cells.size() + batch.size(), counted);
        flush();
        _size += added;
        shrink();
        return;
    }
    const KeptRuns outside = keptOutside(batch, _cells);
    _recent = keptMerge(_recent, outside, _recent.size() + outside.size(), counted);
    flush();
    _size += added;
    if (_recent.size() > std::max(SmallBatch, _cells.size() / 16))
        settle();
}

std::vector<bool> KeptCells::containsEach(const std::vector<Place> &places) const
{
    std::vector<bool> found(places.size(), false);
    if (isEmpty())
        return found;
    const bool inOrder = std::is_sorted(places.cbegin(), places.cend(), [](const Place &a, const Place &b) {
        return keptPlaceOf(a) < keptPlaceOf(b);
    });
    if (!inOrder) {
        for (size_t i = 0; i < places.size(); ++i)
            found[i] = contains(places[i]);
        return found;
    }
    auto cells = _cells.cbegin();
    auto recent = _recent.cbegin();
    for (size_t i = 0; i < places.size(); ++i) {
        const KeptKey key = keptPlaceOf(places[i]);
        cells = keptGallop(cells, _cells.cend(), key);
        recent = keptGallop(recent, _recent.cend(), key);
        found[i] = (cells != _cells.cend() && keptCovers(*cells, key) && !keptTaken(*cells))
                   || (recent != _recent.cend() && keptCovers(*recent, key));
    }
    return found;
}

bool KeptCells::contains(const Place &place) const
{
    const KeptKey key = keptPlaceOf(place);
    const auto at = keptFind(_cells, key);
    return (at != _cells.cend() && !keptTaken(*at)) || keptFind(_recent, key) != _recent.cend();
}

std::vector<KeptCells::Cell> KeptCells::take(std::vector<Place> places)
{
    std::vector<Cell> taken;
    if (isEmpty() || places.empty())
        return taken;
    const std::vector<KeptKey> keys = keptKeys(places);
    // Takes the cells of one run at the keys from `k` on that it holds,
    // leaving what is left of it in `left`.
    const auto split = [&](const Cell &run, size_t &k, KeptRuns &left) {
        qint32 start = run.x;
        qint64 out = 0;
        for (; k < keys.size() && keptCovers(run, keys[k]); ++k) {
            const qint32 x = std::get<2>(keys[k]);
            if (x > start)
                keptEmit(left, keptPiece(run, start, x));
            taken.push_back(keptPiece(run, x, x + 1));
            start = x + 1;
            ++out;
        }
        if (start < keptEnd(run))
            keptEmit(left, keptPiece(run, start, keptEnd(run)));
        count(run, -out);
    };

    // The small list is written anew when the take touches it.
    if (!_recent.empty()) {
        KeptRuns left;
        left.reserve(_recent.size() + 2);
        bool touched = false;
        size_t k = 0;
        for (const Cell &run : _recent) {
            while (k < keys.size() && !keptCovers(run, keys[k]) && keys[k] < keptPlaceOf(run))
                ++k;
            if (k < keys.size() && keptCovers(run, keys[k])) {
                touched = true;
                split(run, k, left);
            } else {
                left.push_back(run);
            }
        }
        if (touched)
            _recent = std::move(left);
    }

    // In the large list a run taken from is only marked; what is left of it
    // joins the small list.
    KeptRuns pieces;
    auto cursor = _cells.cbegin();
    for (size_t k = 0; k < keys.size();) {
        cursor = keptGallop(cursor, _cells.cend(), keys[k]);
        if (cursor == _cells.cend())
            break;
        if (!keptCovers(*cursor, keys[k]) || keptTaken(*cursor)) {
            ++k;
            continue;
        }
        Cell &run = _cells[size_t(cursor - _cells.cbegin())];
        split(run, k, pieces);
        run.bits |= TakenBit;
        ++_taken;
    }
    if (!pieces.empty())
        _recent = keptMerge(_recent, pieces, _recent.size() + pieces.size(), [](const Cell &) {});
    _size -= qsizetype(taken.size());
    std::sort(taken.begin(), taken.end(),
              [](const Cell &a, const Cell &b) { return keptPlaceOf(a) < keptPlaceOf(b); });
    if (_taken * 2 > _cells.size() || _recent.size() > std::max(SmallBatch, _cells.size() / 16))
        settle();
    return taken;
}

void KeptCells::clear()
{
    _cells = {};
    _recent = {};
    _taken = 0;
    _size = 0;
    for (Version &version : _versions)
        version.indexes.clear();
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
