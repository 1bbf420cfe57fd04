/*
 * Kept cells are held as runs along rows, sorted by layer, row and column, in a large list
 * `_cells` and a small list `_recent`. `add` normalizes a batch. A large batch is merged straight
 * into `_cells`; a small one is first cut down to what `_cells` does not hold and then merged into
 * `_recent`. Taking cells marks the touched runs of `_cells` with bit 31 and moves what is left of
 * them into `_recent`, and `settle` merges the two lists and drops the marks. Every add and take
 * also adjusts the per-index counters in `_versions` through `count`. `KeptRuns` keeps runs in the
 * order they were appended, with its own numberings, and rewrites slots when it takes runs from
 * another list.
 */
#include "keptcells.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

namespace {

using KeptList = std::vector<KeptCells::Cell>;

// The order key of a run is layer bit, row, then first column. Tuple comparison gives the order of
// places every list is sorted by, so every object layer run (bit 1) follows all the others.
auto keptPlaceOf(const KeptCells::Cell &cell)
{
    return std::make_tuple(cell.bits & 1u, cell.y, cell.x);
}

// Cast to the Cell key's element types so that a place and a run compare as the same KeptKey.
auto keptPlaceOf(const KeptCells::Place &place)
{
    return std::make_tuple(quint32(place.objectLayer), qint32(place.cell.y()), qint32(place.cell.x()));
}

using KeptKey = decltype(keptPlaceOf(KeptCells::Cell()));

// Bit 31 marks a run of the large list whose cells were taken; it stays in place until `settle`
// sweeps it.
bool keptTaken(const KeptCells::Cell &cell)
{
    return cell.bits & (1u << 31);
}

// The end is exclusive: a run at x 3 of length 4 ends at 7.
qint32 keptEnd(const KeptCells::Cell &run)
{
    return run.x + run.length;
}

// Compares layer and row only, ignoring columns.
bool keptSameRow(const KeptCells::Cell &a, const KeptCells::Cell &b)
{
    return (a.bits & 1u) == (b.bits & 1u) && a.y == b.y;
}

// Whether every cell of the run lies before the place.
bool keptWhollyBefore(const KeptCells::Cell &run, const KeptKey &key)
{
    const auto row = std::make_tuple(run.bits & 1u, run.y);
    const auto keyRow = std::make_tuple(std::get<0>(key), std::get<1>(key));
    // Because the end is exclusive, a run spanning 3..7 is wholly before column 7 but not before
    // column 6. As a `lower_bound` predicate this needs the runs sorted and apart.
    return row < keyRow || (row == keyRow && keptEnd(run) <= std::get<2>(key));
}

// The key's column must lie in [x, end) of the same layer and row; the taken mark is not looked
// at, so callers test it themselves.
bool keptCovers(const KeptCells::Cell &run, const KeptKey &key)
{
    return (run.bits & 1u) == std::get<0>(key) && run.y == std::get<1>(key) && run.x <= std::get<2>(key)
           && std::get<2>(key) < keptEnd(run);
}

// Clears the taken mark, so a piece of a marked run counts as live in whatever list it joins. For
// example, from 5 to 8 gives x 5 and length 3.
KeptCells::Cell keptPiece(const KeptCells::Cell &run, qint32 from, qint32 to)
{
    KeptCells::Cell piece = run;
    piece.bits &= ~(1u << 31);
    piece.x = from;
    piece.length = to - from;
    return piece;
}

// Appends a run after the last, joining it where it continues that one.
void keptEmit(KeptList &out, const KeptCells::Cell &run)
{
    KeptCells::append(out, run);
}

// The run that holds the place, taken or not; `cells.cend()` when none does.
KeptList::const_iterator keptFind(const KeptList &cells, const KeptKey &key)
{
    // Runs are sorted and apart, so only the first run not wholly before the key can cover it.
    const auto at = std::lower_bound(cells.cbegin(), cells.cend(), key, keptWhollyBefore);
    return at != cells.cend() && keptCovers(*at, key) ? at : cells.cend();
}

// The first run not wholly before `key`, searched forward from `from` in
// steps that double: places asked in order cost little each, however many
// are kept.
KeptList::const_iterator keptGallop(KeptList::const_iterator from, KeptList::const_iterator end, const KeptKey &key)
{
    auto low = from;
    auto high = from;
    size_t step = 1;
    while (high != end && keptWhollyBefore(*high, key)) {
        low = high + 1;
        // Each probe is clamped to `end`. The probes land at from, from+2, from+5, from+10, and so
        // on.
        high = size_t(end - low) > step ? low + qsizetype(step) : end;
        step *= 2;
    }
    // Everything before `low` is wholly before the key, and `high` is not, or is `end`, so the
    // answer lies in [low, high]. Callers must pass keys in ascending order for a reused cursor to
    // stay valid.
    return std::lower_bound(low, high, key, keptWhollyBefore);
}

// Places as sorted keys, each once.
std::vector<KeptKey> keptKeys(const std::vector<KeptCells::Place> &places)
{
    std::vector<KeptKey> keys;
    keys.reserve(places.size());
    for (const KeptCells::Place &place : places)
        keys.push_back(keptPlaceOf(place));
    // Input already in order costs one linear check.
    if (!std::is_sorted(keys.cbegin(), keys.cend()))
        std::sort(keys.begin(), keys.end());
    // A place asked for twice yields its cell only once.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Joins two sorted lists of runs, the older's cells counting where both hold
// a place; `added` is told of each piece of the newer that was added. Runs
// of the older marked taken are left out.
template<typename Added>
KeptList keptMerge(const KeptList &older, const KeptList &newer, size_t size, Added &&added)
{
    KeptList merged;
    // `size` is only a capacity hint.
    merged.reserve(size);
    size_t i = 0;
    // The last older run passed: it may reach into the next newer one.
    const KeptCells::Cell *lastOlder = nullptr;
    const auto pass = [&] {
        // Consumes `older[i]`; a marked run is dropped instead of emitted.
        const KeptCells::Cell &run = older[i++];
        if (keptTaken(run))
            return;
        lastOlder = &run;
        keptEmit(merged, run);
    };
    for (const KeptCells::Cell &run : newer) {
        const KeptKey key = keptPlaceOf(run);
        // Older runs wholly before the newer one go out first, which keeps the output sorted.
        while (i < older.size() && keptWhollyBefore(older[i], key))
            pass();
        qint32 start = run.x;
        const qint32 end = keptEnd(run);
        // An older run already emitted may reach into this one, and its cells win. For example,
        // with older 2..6 already emitted, a newer 4..10 starts at 6.
        if (lastOlder && keptSameRow(*lastOlder, run))
            start = std::max(start, keptEnd(*lastOlder));
        // Each older run in the row that starts before the newer run's end cuts it. The part
        // before the older run is added and the part it covers is skipped. For example, newer
        // 0..10 against older 3..5 adds 0..3 and moves start to 5.
        while (start < end && i < older.size() && keptSameRow(older[i], run) && older[i].x < end) {
            if (!keptTaken(older[i])) {
                if (older[i].x > start) {
                    const KeptCells::Cell piece = keptPiece(run, start, older[i].x);
                    keptEmit(merged, piece);
                    added(piece);
                }
                // `start` advances only past unmarked runs; a marked run's places count as empty,
                // so newer cells fill them.
                start = std::max(start, keptEnd(older[i]));
            }
            pass();
        }
        // Whatever is left after the last older run in the row is new.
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
void keptNormalize(KeptList &batch)
{
    // Runs with no cells are dropped before ordering is checked.
    batch.erase(std::remove_if(batch.begin(), batch.end(), [](const KeptCells::Cell &run) { return run.length <= 0; }),
                batch.end());
    bool ordered = true;
    // Each run wholly before the next means the batch is sorted and apart, and the cheap path
    // applies.
    for (size_t k = 1; k < batch.size() && ordered; ++k)
        ordered = keptWhollyBefore(batch[k - 1], keptPlaceOf(batch[k]));
    KeptList runs;
    runs.reserve(batch.size());
    if (ordered) {
        for (const KeptCells::Cell &run : batch)
            keptEmit(runs, run);
        batch = std::move(runs);
        return;
    }
    // Cell by cell: the first for a place counts, and a stable sort keeps
    // the batch's order among equals.
    KeptList cells;
    // The slow path works cell by cell, so its cost grows with cells, not runs.
    for (const KeptCells::Cell &run : batch) {
        for (qint32 k = 0; k < run.length; ++k)
            cells.push_back(keptPiece(run, run.x + k, run.x + k + 1));
    }
    std::stable_sort(cells.begin(), cells.end(), [](const KeptCells::Cell &a, const KeptCells::Cell &b) {
        return keptPlaceOf(a) < keptPlaceOf(b);
    });
    // After the stable sort, the first of equal places is the earliest in the batch, and `unique`
    // keeps that one.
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
KeptList keptOutside(const KeptList &batch, const KeptList &cells)
{
    KeptList outside;
    for (const KeptCells::Cell &run : batch) {
        qint32 start = run.x;
        const qint32 end = keptEnd(run);
        // Each run is found by its own binary search, which suits a small batch.
        auto at = std::lower_bound(cells.cbegin(), cells.cend(), keptPlaceOf(run), keptWhollyBefore);
        for (; start < end && at != cells.cend() && keptSameRow(*at, run) && at->x < end; ++at) {
            // A marked run holds nothing, so places under it count as outside.
            if (keptTaken(*at))
                continue;
            // For example, run 0..10 against a live run 4..6 emits 0..4 here and 6..10 after the
            // loop.
            if (at->x > start)
                keptEmit(outside, keptPiece(run, start, at->x));
            start = std::max(start, keptEnd(*at));
        }
        if (start < end)
            keptEmit(outside, keptPiece(run, start, end));
    }
    return outside;
}


using KeptStretches = std::vector<KeptCells::Stretch>;

// Gives the same tuple type as a run's key, so a stretch's start can be galloped to.
KeptKey keptStartOf(const KeptCells::Stretch &stretch)
{
    return std::make_tuple(quint32(stretch.objectLayer), stretch.y, stretch.x);
}

qint32 keptEnd(const KeptCells::Stretch &stretch)
{
    return stretch.x + stretch.length;
}

auto keptRowOf(const KeptCells::Cell &run)
{
    return std::make_tuple(run.bits & 1u, run.y);
}

auto keptRowOf(const KeptCells::Stretch &stretch)
{
    return std::make_tuple(quint32(stretch.objectLayer), stretch.y);
}

// Half-open overlap: a run 3..7 and a stretch 7..9 do not overlap.
bool keptOverlaps(const KeptCells::Cell &run, const KeptCells::Stretch &stretch)
{
    return keptRowOf(run) == keptRowOf(stretch) && run.x < keptEnd(stretch) && stretch.x < keptEnd(run);
}

// The stretches in the order of places, apart and none empty: as given
// where they are so already, else sorted and joined into `storage`.
const KeptStretches &keptOrdered(const KeptStretches &given, KeptStretches &storage)
{
    bool ordered = true;
    for (size_t k = 0; k < given.size() && ordered; ++k) {
        // Each stretch must be non-empty and begin at or after the previous one's end in its row,
        // or in a later row.
        ordered = given[k].length > 0
                  && (k == 0 || keptRowOf(given[k - 1]) < keptRowOf(given[k])
                      || (keptRowOf(given[k - 1]) == keptRowOf(given[k]) && keptEnd(given[k - 1]) <= given[k].x));
    }
    // Given stretches already in order are returned by reference, and `storage` stays untouched.
    if (ordered)
        return given;
    storage.clear();
    for (const KeptCells::Stretch &stretch : given) {
        if (stretch.length > 0)
            storage.push_back(stretch);
    }
    std::sort(storage.begin(), storage.end(), [](const KeptCells::Stretch &a, const KeptCells::Stretch &b) {
        return keptStartOf(a) < keptStartOf(b);
    });
    size_t out = 0;
    for (size_t k = 0; k < storage.size(); ++k) {
        // `>=` joins touching stretches as well as overlapping ones, so 2..5 and 5..8 become 2..8.
        if (out > 0 && keptRowOf(storage[out - 1]) == keptRowOf(storage[k]) && keptEnd(storage[out - 1]) >= storage[k].x) {
            KeptCells::Stretch &last = storage[out - 1];
            // The maximum is needed because a stretch starting later may end inside the last one.
            last.length = std::max(keptEnd(last), keptEnd(storage[k])) - last.x;
            continue;
        }
        storage[out++] = storage[k];
    }
    storage.resize(out);
    return storage;
}

// Moves `s` past the stretches that lie wholly before the run.
void keptSkipBefore(const KeptCells::Cell &run, const KeptStretches &stretches, size_t &s)
{
    // Leaves `s` on the first stretch in the run's row that ends after the run starts, or on a
    // later row.
    while (s < stretches.size()
           && (keptRowOf(stretches[s]) < keptRowOf(run)
               || (keptRowOf(stretches[s]) == keptRowOf(run) && keptEnd(stretches[s]) <= run.x)))
        ++s;
}

// Splits a run at the ends of the stretches from `s` on that reach into it,
// none of them wholly before it: the pieces inside go to `inside`, the others
// to `outside`. `s` moves past the stretches that end within the run.
template<typename Inside, typename Outside>
void keptSplit(const KeptCells::Cell &run, const KeptStretches &stretches, size_t &s, Inside &&inside,
               Outside &&outside)
{
    qint32 start = run.x;
    const qint32 end = keptEnd(run);
    while (s < stretches.size() && keptRowOf(stretches[s]) == keptRowOf(run) && stretches[s].x < end) {
        // Tracing run 10..20 against stretches 12..14 and 18..25 gives outside 10..12, inside
        // 12..14, outside 14..18 and inside 18..20. The loop then breaks with `s` still on 18..25.
        const qint32 from = std::max(start, stretches[s].x);
        const qint32 to = std::min(end, keptEnd(stretches[s]));
        if (from > start)
            outside(keptPiece(run, start, from));
        if (to > from)
            inside(keptPiece(run, from, to));
        start = std::max(start, to);
        // A stretch reaching past the run is kept for the next run, so `s` is not advanced.
        if (keptEnd(stretches[s]) > end)
            break;
        ++s;
    }
    if (start < end)
        outside(keptPiece(run, start, end));
}

} // namespace

TileMap::TileData KeptCells::Cell::data() const
{
    // Unpacks the flags from the bits `make` packs them into.
    return TileMap::TileData{index, bool(bits & 2u), bool(bits & 4u), bool(bits & 8u), paletteOffset, bool(bits & 16u)};
}

KeptCells::Cell KeptCells::make(bool objectLayer, const QPoint &cell, const TileMap::TileData &data, int slot)
{
    Cell kept;
    kept.x = cell.x();
    kept.y = cell.y();
    kept.index = data.index;
    kept.paletteOffset = data.paletteOffset;
    // Length keeps its default of 1, and the slot goes in from bit 5 up.
    kept.bits = quint32(objectLayer) | quint32(data.rotate) << 1 | quint32(data.flip) << 2
                | quint32(data.mirror) << 3 | quint32(data.set) << 4 | quint32(slot) << 5;
    return kept;
}

int KeptCells::slotOf(const IndexVersion &version)
{
    int free = -1;
    for (qsizetype i = 0; i < _versions.size(); ++i) {
        if (_versions.at(i).version == version) {
            // Stamping the current batch keeps this slot from being reused before the next `add`.
            _versions[i].batch = _batch;
            return int(i);
        }
        // A numbering no kept cell names frees its slot, unless it was just
        // handed out for a batch not added yet.
        if (free < 0 && _versions.at(i).indexes.isEmpty() && _versions.at(i).batch != _batch)
            free = int(i);
    }
    if (free >= 0) {
        // A reused slot starts with no counts.
        _versions[free] = {version, {}, _batch};
        return free;
    }
    // Slots are indexes into `_versions`, so existing ones never move.
    _versions.append({version, {}, _batch});
    return int(_versions.size() - 1);
}

void KeptCells::count(const Cell &cell, qint64 delta)
{
    // Counters that reach zero are erased, so an empty hash means no kept cell names the
    // numbering; `slotOf` and `any` rely on this.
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
    // There is nothing to join and no marks to sweep.
    if (_recent.empty() && _taken == 0)
        return;
    // The size hint is the count of live runs. Merged cells were counted when they were added, so
    // the callback ignores them.
    _cells = keptMerge(_cells, _recent, _cells.size() - _taken + _recent.size(), [](const Cell &) {});
    _recent = {};
    _taken = 0;
}

void KeptCells::add(std::vector<Cell> &&batch)
{
    // Raised even for an empty batch, which ends the protection `slotOf` gives to slots handed out
    // since the last add.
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
    // Consecutive pieces with the same slot and index are summed, so pieces of index 7 with
    // lengths 3 and 2 followed by index 9 with length 1 cost two hash updates: (7, 5) and (9, 1).
    const auto counted = [&](const Cell &piece) {
        if (length && (piece.slot() != run.slot() || piece.index != run.index))
            flush();
        run = piece;
        length += piece.length;
        added += piece.length;
    };

    // The batch becomes the large list as it is, and any marked runs left over are dropped with
    // the old lists.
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
    // For example, with 1000 live runs, a batch of 126 runs goes this way because 126 × 8 = 1008 >
    // 1000.
    if (batch.size() > SmallBatch || batch.size() * 8 > runs) {
        // Settling first leaves one list with no marks to merge into.
        settle();
        _cells = keptMerge(_cells, batch, _cells.size() + batch.size(), counted);
        flush();
        _size += added;
        shrink();
        return;
    }
    // Only what the large list does not hold goes on; the merge then lets `_recent`'s older cells
    // win.
    const KeptList outside = keptOutside(batch, _cells);
    _recent = keptMerge(_recent, outside, _recent.size() + outside.size(), counted);
    flush();
    _size += added;
    // The small list is joined once it outgrows max(4096, a sixteenth of the large list).
    if (_recent.size() > std::max(SmallBatch, _cells.size() / 16))
        settle();
}

std::vector<bool> KeptCells::containsEach(const std::vector<Place> &places) const
{
    std::vector<bool> found(places.size(), false);
    if (isEmpty())
        return found;
    // Places out of order fall back to one binary search each.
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
        // Both cursors only move forward, so sorted places cost close to one pass over each list.
        cells = keptGallop(cells, _cells.cend(), key);
        recent = keptGallop(recent, _recent.cend(), key);
        // Marks are set only in `_cells`, so only there is the taken bit tested.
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
    if (isEmpty() || places.empty())
        return {};
    // Places side by side along a row make one stretch.
    std::vector<Stretch> stretches;
    // Keys come sorted and unique. For example, places at columns 5, 6 and 8 of one row make a
    // stretch x 5 of length 2 and one x 8 of length 1.
    for (const auto &[layer, y, x] : keptKeys(places)) {
        Stretch *last = stretches.empty() ? nullptr : &stretches.back();
        if (last && last->objectLayer == bool(layer) && last->y == y && keptEnd(*last) == x)
            ++last->length;
        else
            stretches.push_back({bool(layer), y, x, 1});
    }
    std::vector<Cell> taken;
    for (const Cell &piece : takeIn(stretches)) {
        // Pieces are split into single cells.
        for (qint32 x = piece.x; x < keptEnd(piece); ++x)
            taken.push_back(keptPiece(piece, x, x + 1));
    }
    return taken;
}

std::vector<KeptCells::Cell> KeptCells::takeOutside(const QRect &inside, bool objectLayer)
{
    std::vector<Cell> taken;
    if (isEmpty())
        return taken;
    // After settling there is one list with no marks.
    settle();
    qsizetype cells = 0;
    const auto takePiece = [&](const Cell &run, qint32 from, qint32 to) {
        if (from >= to)
            return;
        Cell piece = run;
        piece.x = from;
        piece.length = to - from;
        count(piece, -piece.length);
        cells += piece.length;
        taken.push_back(piece);
    };
    // What is left of a run is one piece at most: it is written back in place.
    size_t out = 0;
    for (size_t i = 0; i < _cells.size(); ++i) {
        const Cell run = _cells[i];
        const qint32 end = run.x + run.length;
        // A row counts as inside only if its layer is kept (object layer runs only when
        // `objectLayer` is set) and `y` lies between top and bottom.
        const bool rowInside = (objectLayer || !(run.bits & 1u)) && run.y >= inside.top() && run.y <= inside.bottom();
        const qint32 from = rowInside ? std::max(run.x, qint32(inside.left())) : end;
        // `right()` is inclusive, so +1 makes the end exclusive. A rect at left 0 and width 10 has
        // right 9 and caps `to` at 10.
        const qint32 to = rowInside ? std::min(end, qint32(inside.right()) + 1) : end;
        if (from >= to) {
            takePiece(run, run.x, end);
            continue;
        }
        takePiece(run, run.x, from);
        Cell left = run;
        left.x = from;
        left.length = to - from;
        // `out` never passes `i`, so this writes only over runs already read.
        _cells[out++] = left;
        takePiece(run, to, end);
    }
    _cells.resize(out);
    _size -= cells;
    shrink();
    return taken;
}

std::vector<KeptCells::Cell> KeptCells::takeIn(const std::vector<Stretch> &given)
{
    if (isEmpty() || given.empty())
        return {};
    KeptStretches storage;
    const KeptStretches &stretches = keptOrdered(given, storage);
    KeptList fromCells;
    KeptList fromRecent;
    qsizetype out = 0;
    // Builds a callback that stores a taken piece in the chosen list and uncounts its cells.
    const auto takenInto = [&](KeptList &list) {
        return [&](const Cell &piece) {
            list.push_back(piece);
            count(piece, -piece.length);
            out += piece.length;
        };
    };

    // The small list is written anew when the take touches it.
    if (!_recent.empty()) {
        KeptList left;
        left.reserve(_recent.size() + 2);
        bool touched = false;
        size_t s = 0;
        for (const Cell &run : _recent) {
            keptSkipBefore(run, stretches, s);
            if (s < stretches.size() && keptOverlaps(run, stretches[s])) {
                touched = true;
                // A stretch reaching past this run leaves `s` on itself for the next run of
                // `_recent`.
                keptSplit(run, stretches, s, takenInto(fromRecent), [&left](const Cell &piece) { keptEmit(left, piece); });
            } else {
                left.push_back(run);
            }
        }
        if (touched)
            _recent = std::move(left);
    }

    // In the large list a run taken from is only marked; what is left of it
    // joins the small list.
    KeptList pieces;
    auto cursor = _cells.cbegin();
    for (size_t s = 0; s < stretches.size();) {
        // Finds the first run that is not wholly before the stretch's start.
        cursor = keptGallop(cursor, _cells.cend(), keptStartOf(stretches[s]));
        if (cursor == _cells.cend())
            break;
        // If that run misses the stretch, the large list holds nothing more of it.
        if (!keptOverlaps(*cursor, stretches[s])) {
            ++s;
            continue;
        }
        // A marked run's leftovers already sit in `_recent`, which was handled above.
        if (keptTaken(*cursor)) {
            ++cursor;
            continue;
        }
        Cell &run = _cells[size_t(cursor - _cells.cbegin())];
        keptSplit(run, stretches, s, takenInto(fromCells), [&pieces](const Cell &piece) { keptEmit(pieces, piece); });
        // The run is only marked, not erased, so `_cells` does not move. Its pieces outside the
        // stretches go to `_recent` below.
        run.bits |= TakenBit;
        ++_taken;
        ++cursor;
    }
    if (!pieces.empty())
        _recent = keptMerge(_recent, pieces, _recent.size() + pieces.size(), [](const Cell &) {});
    _size -= out;
    KeptList taken;
    taken.reserve(fromCells.size() + fromRecent.size());
    // Both lists are sorted by place, and merging keeps that order in the result.
    std::merge(fromCells.cbegin(), fromCells.cend(), fromRecent.cbegin(), fromRecent.cend(), std::back_inserter(taken),
               [](const Cell &a, const Cell &b) { return keptPlaceOf(a) < keptPlaceOf(b); });
    // Settles once marks exceed half the large list, or the small list grows too large.
    if (_taken * 2 > _cells.size() || _recent.size() > std::max(SmallBatch, _cells.size() / 16))
        settle();
    return taken;
}

std::vector<KeptCells::Cell> KeptCells::piecesIn(const std::vector<Stretch> &given) const
{
    KeptList in;
    if (isEmpty() || given.empty())
        return in;
    KeptStretches storage;
    const KeptStretches &stretches = keptOrdered(given, storage);
    // Each list is scanned with its own cursor, so pieces from `_cells` come first and then those
    // from `_recent`.
    for (const KeptList *list : {&_cells, &_recent}) {
        auto at = list->cbegin();
        for (const Stretch &stretch : stretches) {
            at = keptGallop(at, list->cend(), keptStartOf(stretch));
            // `at` is not moved past these runs, because a run may overlap the next stretch as
            // well. Each overlapping run is clipped to the stretch.
            for (auto run = at; run != list->cend() && keptOverlaps(*run, stretch); ++run) {
                if (!keptTaken(*run))
                    in.push_back(keptPiece(*run, std::max(run->x, stretch.x), std::min(keptEnd(*run), keptEnd(stretch))));
            }
        }
    }
    return in;
}

bool KeptCells::containsAll(const std::vector<Stretch> &given) const
{
    KeptStretches storage;
    const KeptStretches &stretches = keptOrdered(given, storage);
    qint64 wanted = 0;
    for (const Stretch &stretch : stretches)
        wanted += stretch.length;
    // Asking for more places than are kept rules out success early.
    if (wanted > size())
        return false;
    // A place is kept in one run at most.
    qint64 found = 0;
    for (const Cell &piece : piecesIn(stretches))
        found += piece.length;
    // Stretches are apart and each place lies in one run, so the pieces never overlap and equal
    // totals mean every place is kept.
    return found == wanted;
}

void KeptCells::clear()
{
    _cells = {};
    _recent = {};
    _taken = 0;
    _size = 0;
    // The numberings stay, so slots already handed out remain valid, and their empty counters let
    // `slotOf` reuse them.
    for (Version &version : _versions)
        version.indexes.clear();
}

void KeptCells::shrink()
{
    // For example, 100000 runs shrink only when capacity exceeds 100000 + 12500 + 4096 = 116596.
    if (_cells.capacity() > _cells.size() + _cells.size() / 8 + SmallBatch)
        _cells.shrink_to_fit();
}

bool KeptCells::any(const std::function<bool(const IndexVersion &, int)> &exists) const
{
    for (const Version &version : _versions) {
        // Only indexes with a nonzero count are asked.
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

void KeptRuns::append(const KeptCells::Cell &given, qint32 length)
{
    if (length <= 0)
        return;
    KeptCells::Cell cell = given;
    // The stored cell's length is always 1; the run's length is kept in `Run`.
    cell.length = 1;   // the run's length is its own
    _cellCount += length;
    if (!_runs.empty()) {
        Run &last = _runs.back();
        // `bits` covers layer, flags and slot. The 64-bit sum keeps x + length from overflowing.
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
    // Replaces the other list's slot with this list's slot for the same numbering.
    cell.bits = (cell.bits & ~(KeptCells::SlotMask << 5)) | quint32(slotOf(version)) << 5;
    append(cell, run.length);
}

void KeptRuns::append(const KeptRuns &other)
{
    // Appending to itself would grow `_runs` while iterating over it, so a copy is appended
    // instead.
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
    // Only positions shift; counts and slots stay as they are.
    for (Run &run : _runs) {
        run.cell.x += offset.x();
        run.cell.y += offset.y();
    }
}
