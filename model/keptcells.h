#pragma once

#include "indexversion.h"
#include "tilemap.h"

#include <QHash>
#include <QList>
#include <QPoint>

#include <functional>
#include <tuple>
#include <vector>

// The cells a map keeps aside for undo, sorted by place so that a step finds
// those at the places it writes without walking the others. A deletion may
// keep every cell of several large maps: cells side by side in a row that
// hold the same thing in one numbering are kept as one run of 24 bytes, and
// the numbering an index was taken in is kept once per version, not per cell.
//
// Most runs sit in one sorted list; a step's few come and go in a small
// second list, and a run a step takes cells from is only marked in the large
// list, what is left of it joining the small one, so that a short stroke on a
// map that keeps a million cells moves none of them. The lists are joined,
// and the marks swept, once they grow large.
class KeptCells
{
public:
    // A run of `length` cells from (x, y) along the row; what a visit or a
    // take gives is one cell, of length 1.
    struct Cell
    {
        qint32 x = 0;
        qint32 y = 0;
        qint32 index = 0;
        qint32 paletteOffset = 0;
        // Bit 0 the object layer, bits 1-4 rotate, flip, mirror and set,
        // bits 5-30 the slot of the cell's numbering, bit 31 a run taken.
        quint32 bits = 0;
        qint32 length = 1;

        bool objectLayer() const { return bits & 1u; }
        int slot() const { return int((bits >> 5) & SlotMask); }
        TileMap::TileData data() const;
    };
    static constexpr quint32 SlotMask = (1u << 26) - 1;

    // A place in the content's coordinates, and its order: layer, row, column.
    struct Place
    {
        bool objectLayer = false;
        QPoint cell;
    };

    bool isEmpty() const { return _size == 0; }
    // In cells.
    qsizetype size() const { return _size; }

    // A cell for a batch; `slot` from slotOf.
    static Cell make(bool objectLayer, const QPoint &cell, const TileMap::TileData &data, int slot);
    // Adds a cell at the end of a batch gathered in the order of places, as
    // one more cell of the batch's last run where it continues it.
    static void append(std::vector<Cell> &batch, const Cell &cell)
    {
        if (!batch.empty()) {
            Cell &last = batch.back();
            if (last.y == cell.y && last.x + last.length == cell.x && last.bits == cell.bits
                && last.index == cell.index && last.paletteOffset == cell.paletteOffset) {
                last.length += cell.length;
                return;
            }
        }
        batch.push_back(cell);
    }
    int slotOf(const IndexVersion &version);
    const IndexVersion &version(int slot) const { return _versions.at(slot).version; }

    // Adds a batch of runs in any order. A place kept already keeps its older
    // cell, and within the batch the first cell for a place counts.
    void add(std::vector<Cell> &&batch);
    bool contains(const Place &place) const;
    // The same for many places, fastest when they come in the order of places.
    std::vector<bool> containsEach(const std::vector<Place> &places) const;
    // Takes the cells at these places, in any order; those not kept are passed
    // over. The slots of what is taken stay valid until the next slotOf.
    std::vector<Cell> take(std::vector<Place> places);
    // Places along one row: `length` of them from column `x` on.
    struct Stretch
    {
        bool objectLayer = false;
        qint32 y = 0;
        qint32 x = 0;
        qint32 length = 0;
    };
    // The same for every place of these stretches, given in the order of
    // places and apart: the cells kept there, handed to `taken` in the order
    // of places as pieces of runs (`length` cells each). A run a stretch
    // covers in part is split at the stretch's ends.
    template<typename Taken>
    void take(const std::vector<Stretch> &stretches, Taken &&taken);
    // Takes every kept cell outside `inside`, and every object layer cell when
    // `objectLayer` is false, as pieces of runs in the order of places: a
    // change of shape moves what falls off the map by runs.
    std::vector<Cell> takeOutside(const QRect &inside, bool objectLayer);
    // Whether every place of these stretches keeps a cell.
    bool containsAll(const std::vector<Stretch> &stretches) const;
    // The kept cells in these stretches, as pieces of runs.
    template<typename Visit>
    void forEachIn(const std::vector<Stretch> &stretches, Visit &&visit) const;
    void clear();
    // Takes from each run the columns `take` gives for it, a pair [from, to)
    // along its row (empty for none), in one pass; returns how many cells.
    // Inline, and by runs: a put-back may take every cell of a large map.
    template<typename Take>
    qsizetype takeFromRuns(Take &&take);
    // Every kept cell, in the order of their places.
    template<typename Visit>
    void forEach(Visit &&visit) const;
    // The numberings in use and every index their cells name: visit(slot, version, index).
    template<typename Visit>
    void forEachIndex(Visit &&visit) const;
    int slotCount() const { return int(_versions.size()); }

    // Whether a kept cell names an index for which `exists` holds, asked once
    // for each numbering and index the cells name.
    bool any(const std::function<bool(const IndexVersion &, int index)> &exists) const;

private:
    struct Version
    {
        IndexVersion version;
        // How many kept cells name each index in this numbering.
        QHash<int, qint64> indexes;
        quint64 batch = 0;
    };
    void count(const Cell &cell, qint64 delta);
    // Joins the lists and sweeps the marks.
    void settle();
    void shrink();
    static constexpr quint32 TakenBit = 1u << 31;
    // What the stretch templates hand on, sorted by place.
    std::vector<Cell> takeIn(const std::vector<Stretch> &stretches);
    std::vector<Cell> piecesIn(const std::vector<Stretch> &stretches) const;

    std::vector<Cell> _cells;
    std::vector<Cell> _recent;
    qsizetype _size = 0;
    size_t _taken = 0;   // runs marked in _cells
    QList<Version> _versions;
    quint64 _batch = 1;
};

template<typename Take>
qsizetype KeptCells::takeFromRuns(Take &&take)
{
    settle();
    // Compacted in place, as long as what is left of the runs read so far
    // fits where they stood; what is left of a run may be two runs, and then
    // the rest is written anew.
    std::vector<Cell> left;
    bool anew = false;
    size_t out = 0;
    qsizetype taken = 0;
    const auto keep = [&](const Cell &run, size_t i) {
        // Slots up to i have been read; the next one may not have been.
        if (!anew && out > i) {
            left.assign(_cells.cbegin(), _cells.cbegin() + qsizetype(out));
            anew = true;
        }
        if (anew)
            left.push_back(run);
        else
            _cells[out++] = run;
    };
    for (size_t i = 0; i < _cells.size(); ++i) {
        const Cell run = _cells[i];
        const qint32 end = run.x + run.length;
        const std::pair<qint32, qint32> columns = take(run);
        const qint32 from = std::max(columns.first, run.x);
        const qint32 to = std::min(columns.second, end);
        if (from >= to) {
            keep(run, i);
            continue;
        }
        count(run, -(to - from));
        taken += to - from;
        if (from > run.x) {
            Cell piece = run;
            piece.length = from - run.x;
            keep(piece, i);
        }
        if (to < end) {
            Cell piece = run;
            piece.x = to;
            piece.length = end - to;
            keep(piece, i);
        }
    }
    if (anew)
        _cells = std::move(left);
    else
        _cells.resize(out);
    _size -= taken;
    shrink();
    return taken;
}

template<typename Visit>
void KeptCells::forEach(Visit &&visit) const
{
    const auto cellsOf = [&visit](const Cell &run) {
        Cell cell = run;
        cell.length = 1;
        for (qint32 k = 0; k < run.length; ++k) {
            cell.x = run.x + k;
            visit(cell);
        }
    };
    auto recent = _recent.cbegin();
    const auto before = [](const Cell &a, const Cell &b) {
        return std::make_tuple(a.bits & 1u, a.y, a.x) < std::make_tuple(b.bits & 1u, b.y, b.x);
    };
    for (const Cell &run : _cells) {
        if (run.bits & TakenBit)
            continue;
        while (recent != _recent.cend() && before(*recent, run))
            cellsOf(*recent++);
        cellsOf(run);
    }
    for (; recent != _recent.cend(); ++recent)
        cellsOf(*recent);
}

template<typename Taken>
void KeptCells::take(const std::vector<Stretch> &stretches, Taken &&taken)
{
    for (const Cell &piece : takeIn(stretches))
        taken(piece);
}

template<typename Visit>
void KeptCells::forEachIn(const std::vector<Stretch> &stretches, Visit &&visit) const
{
    for (const Cell &piece : piecesIn(stretches))
        visit(piece);
}

template<typename Visit>
void KeptCells::forEachIndex(Visit &&visit) const
{
    for (qsizetype slot = 0; slot < _versions.size(); ++slot) {
        const Version &version = _versions.at(slot);
        for (auto it = version.indexes.cbegin(); it != version.indexes.cend(); ++it)
            visit(int(slot), version.version, it.key());
    }
}

// Kept cells as a step holds them while it shows its side: runs of
// neighbouring cells of a row that keep the same cell, in the order they were
// taken, each numbering named once. A fill of a whole map holds a run a row,
// so moving it between the step and the map walks runs, not cells.
class KeptRuns
{
public:
    struct Run
    {
        // The first cell, its slot one of this list's numberings.
        KeptCells::Cell cell;
        qint32 length = 1;
    };

    bool isEmpty() const { return _runs.empty(); }
    qsizetype cellCount() const { return _cellCount; }
    const std::vector<Run> &runs() const { return _runs; }
    const IndexVersion &version(int slot) const { return _versions.at(slot); }
    int slotOf(const IndexVersion &version);

    // A cell whose slot is one of this list's; it joins the last run where it can.
    void append(const KeptCells::Cell &cell) { append(cell, 1); }
    void append(const KeptCells::Cell &cell, qint32 length);
    // A run of another list's, whose cells name `version`.
    void append(const Run &run, const IndexVersion &version);
    // Another list's runs after this one's.
    void append(const KeptRuns &other);
    void translate(const QPoint &offset);

    // Every cell in order, with this list's slot.
    template<typename Visit>
    void forEachCell(Visit &&visit) const;

private:
    std::vector<Run> _runs;
    QList<IndexVersion> _versions;
    qsizetype _cellCount = 0;
};

template<typename Visit>
void KeptRuns::forEachCell(Visit &&visit) const
{
    for (const Run &run : _runs) {
        KeptCells::Cell cell = run.cell;
        for (qint32 k = 0; k < run.length; ++k, ++cell.x)
            visit(cell);
    }
}

Q_DECLARE_TYPEINFO(KeptCells::Cell, Q_PRIMITIVE_TYPE);
static_assert(sizeof(KeptCells::Cell) == 24);
