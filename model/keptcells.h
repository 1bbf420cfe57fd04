#pragma once

#include "indexversion.h"
#include "tilemap.h"

#include <QHash>
#include <QList>
#include <QPoint>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

// The cells a map keeps aside for undo, sorted by place so that a step finds
// those at the places it writes without walking the others. A deletion may
// keep every cell of several large maps: a cell costs 20 bytes, and the
// numbering its index was taken in is kept once per version, not per cell.
//
// Most cells sit in one sorted run; a step's few come and go in a small
// second run, and a cell taken from the large run is only marked, so that a
// short stroke on a map that keeps a million cells moves none of them. The
// runs are joined, and the marks swept, once they grow large.
class KeptCells
{
public:
    struct Cell
    {
        qint32 x = 0;
        qint32 y = 0;
        qint32 index = 0;
        qint32 paletteOffset = 0;
        // Bit 0 the object layer, bits 1-4 rotate, flip, mirror and set,
        // bits 5-30 the slot of the cell's numbering, bit 31 a cell taken.
        quint32 bits = 0;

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

    bool isEmpty() const { return size() == 0; }
    qsizetype size() const { return qsizetype(_cells.size() - _taken + _recent.size()); }

    // A cell for a batch; `slot` from slotOf.
    static Cell make(bool objectLayer, const QPoint &cell, const TileMap::TileData &data, int slot);
    int slotOf(const IndexVersion &version);
    const IndexVersion &version(int slot) const { return _versions.at(slot).version; }

    // Adds a batch in any order. A place kept already keeps its older cell,
    // and within the batch the first cell for a place counts.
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
    // places and apart: what take gives for those places one by one, found
    // by walking the runs once, and handed to `taken` with no list of their own.
    template<typename Taken>
    void take(const std::vector<Stretch> &stretches, Taken &&taken);
    // Whether every place of these stretches keeps a cell.
    bool containsAll(const std::vector<Stretch> &stretches) const;
    // Every kept cell in these stretches, given as take wants them.
    template<typename Visit>
    void forEachIn(const std::vector<Stretch> &stretches, Visit &&visit) const;
    std::vector<Cell> takeAll();
    // Drops those for which `take` says so, in one pass; returns how many.
    // Inline, with the counts kept by runs: a put-back may take every cell of
    // a large map.
    template<typename Take>
    qsizetype takeIf(Take &&take);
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
    // Joins the runs and sweeps the marks.
    void settle();
    void shrink();
    static constexpr quint32 TakenBit = 1u << 31;
    static auto placeOf(const Cell &cell) { return std::make_tuple(cell.bits & 1u, cell.y, cell.x); }
    static auto startOf(const Stretch &stretch)
    {
        return std::make_tuple(quint32(stretch.objectLayer), stretch.y, stretch.x);
    }
    static auto endOf(const Stretch &stretch)
    {
        return std::make_tuple(quint32(stretch.objectLayer), stretch.y, stretch.x + stretch.length);
    }
    // The first cell of `cells` from `from` on at or after the stretch's start.
    template<typename Iterator>
    static Iterator firstIn(Iterator from, Iterator end, const Stretch &stretch)
    {
        return std::lower_bound(from, end, startOf(stretch),
                                [](const Cell &cell, const auto &key) { return placeOf(cell) < key; });
    }

    std::vector<Cell> _cells;
    std::vector<Cell> _recent;
    size_t _taken = 0;
    QList<Version> _versions;
    quint64 _batch = 1;
};

template<typename Take>
qsizetype KeptCells::takeIf(Take &&take)
{
    settle();
    size_t out = 0;
    // A put-back mostly takes runs of cells that name one index.
    Cell run;
    qint64 length = 0;
    for (size_t i = 0; i < _cells.size(); ++i) {
        const Cell cell = _cells[i];
        if (!take(cell)) {
            _cells[out++] = cell;
            continue;
        }
        if (length && (cell.slot() != run.slot() || cell.index != run.index)) {
            count(run, -length);
            length = 0;
        }
        run = cell;
        ++length;
    }
    if (length)
        count(run, -length);
    const qsizetype taken = qsizetype(_cells.size() - out);
    _cells.resize(out);
    shrink();
    return taken;
}

template<typename Visit>
void KeptCells::forEach(Visit &&visit) const
{
    auto recent = _recent.cbegin();
    const auto before = [](const Cell &a, const Cell &b) {
        return std::make_tuple(a.bits & 1u, a.y, a.x) < std::make_tuple(b.bits & 1u, b.y, b.x);
    };
    for (const Cell &cell : _cells) {
        while (recent != _recent.cend() && before(*recent, cell))
            visit(*recent++);
        if (!(cell.bits & TakenBit))
            visit(cell);
    }
    for (; recent != _recent.cend(); ++recent)
        visit(*recent);
}

template<typename Taken>
void KeptCells::take(const std::vector<Stretch> &stretches, Taken &&taken)
{
    if (isEmpty() || stretches.empty())
        return;
    // Counted by runs, as add counts them.
    Cell run;
    qint64 length = 0;
    auto counted = [&](const Cell &cell) {
        if (length && (cell.slot() != run.slot() || cell.index != run.index)) {
            count(run, -length);
            length = 0;
        }
        run = cell;
        ++length;
    };
    // As take gives them: the large run's cells in the order of places, then the small run's.
    auto at = _cells.begin();
    for (const Stretch &stretch : stretches) {
        const auto end = endOf(stretch);
        for (at = firstIn(at, _cells.end(), stretch); at != _cells.end() && placeOf(*at) < end; ++at) {
            if (at->bits & TakenBit)
                continue;
            taken(*at);
            counted(*at);
            at->bits |= TakenBit;
            ++_taken;
        }
    }
    if (!_recent.empty()) {
        size_t out = 0;
        auto stretch = stretches.cbegin();
        for (size_t i = 0; i < _recent.size(); ++i) {
            const Cell cell = _recent[i];
            const auto place = placeOf(cell);
            // Both in the order of places: the stretches are walked once.
            while (stretch != stretches.cend() && endOf(*stretch) <= place)
                ++stretch;
            if (stretch != stretches.cend() && startOf(*stretch) <= place) {
                taken(cell);
                counted(cell);
                continue;
            }
            _recent[out++] = cell;
        }
        _recent.resize(out);
    }
    if (length)
        count(run, -length);
    if (_taken * 2 > _cells.size())
        settle();
}

template<typename Visit>
void KeptCells::forEachIn(const std::vector<Stretch> &stretches, Visit &&visit) const
{
    for (const std::vector<Cell> *run : {&_cells, &_recent}) {
        auto at = run->cbegin();
        for (const Stretch &stretch : stretches) {
            const auto end = endOf(stretch);
            for (at = firstIn(at, run->cend(), stretch); at != run->cend() && placeOf(*at) < end; ++at) {
                if (!(at->bits & TakenBit))
                    visit(*at);
            }
        }
    }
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
static_assert(sizeof(KeptCells::Cell) == 20);
