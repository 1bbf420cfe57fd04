#include "tilemap.h"

#include "differingrun.h"
#include "indexversion.h"
#include "tileset.h"

#include <QDebug>
#include <QMimeData>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr qint64 HeaderBytes = 8;
constexpr qint64 IdBytes = 16;
// A layer without cells has no bytes to back its other count; that count is
// kept only up to the largest side the project reader takes.
constexpr qint64 MaxSideWithoutCells = 65535;
// A layer read from a stream is built on several threads from this many cells.
constexpr qint64 ParallelBuildCells = qint64(1) << 18;

// The colours as a layer's picture gives them: the entries whose low nibble
// equals transparentIndex transparent, the rest opaque.
QList<QRgb> withTransparency(QList<QRgb> colours, int transparentIndex)
{
    for (qsizetype i = 0; i < colours.size() && i < 256; ++i) {
        const QRgb colour = colours.at(i);
        colours[i] = qRgba(qRed(colour), qGreen(colour), qBlue(colour), (i & 0x0F) == transparentIndex ? 0 : 255);
    }
    return colours;
}

void putInt(char *&out, qint32 value)
{
    qToBigEndian(value, out);
    out += 4;
}

void putFlag(char *&out, bool value)
{
    *out++ = value ? 1 : 0;
}

// Reads big-endian values; anything past the end reads as 0.
class CellReader
{
public:
    explicit CellReader(const QByteArray &bytes)
        : _data(reinterpret_cast<const uchar *>(bytes.constData()))
        , _size(bytes.size())
    {
    }

    qint64 remaining() const { return _size - _position; }

    qint32 readInt()
    {
        if (remaining() < 4) {
            _position = _size;
            return 0;
        }
        const qint32 value = qFromBigEndian<qint32>(_data + _position);
        _position += 4;
        return value;
    }

    bool readFlag()
    {
        if (remaining() < 1)
            return false;
        return _data[_position++] != 0;
    }

    TileMap::TileData readCell()
    {
        TileMap::TileData cell;
        cell.index = readInt();
        cell.set = readFlag();
        cell.paletteOffset = readInt();
        cell.rotate = readFlag();
        cell.flip = readFlag();
        cell.mirror = readFlag();
        return cell;
    }

    void seek(qint64 position) { _position = qBound<qint64>(0, position, _size); }

    QUuid readId()
    {
        if (remaining() < IdBytes)
            return {};
        const QByteArray id(reinterpret_cast<const char *>(_data + _position), IdBytes);
        _position += IdBytes;
        return QUuid::fromRfc4122(id);
    }

private:
    const uchar *_data;
    qint64 _size;
    qint64 _position = 0;
};

// The last map copy made in this program, and the numbering of its tile set
// then: the clipboard holds one record at a time.
struct LastCopy
{
    QByteArray token;
    QPointer<TileSet> tileSet;
    IndexVersion version;
};

LastCopy &lastCopy()
{
    static LastCopy copy;
    return copy;
}

// The counts of a cell stream, trusted only when the bytes after the header
// really hold that many cells. Negative counts read as 0.
bool readCounts(CellReader &reader, qint64 &rows, qint64 &columns)
{
    rows = qMax(reader.readInt(), 0);
    columns = qMax(reader.readInt(), 0);
    if (rows == 0 || columns == 0)
        return true;
    const qint64 cellsPresent = qMax<qint64>(reader.remaining(), 0) / TileMap::CellBytes;
    return columns <= cellsPresent / rows;
}

// The pixel rectangle of a cell rectangle, or an empty QRect when it does not
// fit the coordinates of one image.
bool pixelRect(const QRect &cells, QRect &pixels)
{
    constexpr qint64 limit = std::numeric_limits<int>::max();
    const qint64 left = qint64(cells.left()) * TileMap::CellPixels;
    const qint64 top = qint64(cells.top()) * TileMap::CellPixels;
    const qint64 width = qint64(cells.width()) * TileMap::CellPixels;
    const qint64 height = qint64(cells.height()) * TileMap::CellPixels;
    if (width <= 0 || height <= 0 || width > limit || height > limit || qAbs(left) > limit
        || qAbs(top) > limit)
        return false;
    pixels = QRect(int(left), int(top), int(width), int(height));
    return true;
}

// Keys of renderings: unique across layers, as image cache keys are, so a
// picture kept for a deleted layer never matches a new one.
qint64 nextRenderingKey()
{
    static qint64 last = 0;
    return ++last;
}

// Draws cells with the tile images of one cache. Cells usually name tiles of
// the set at offsets 0-15: those are looked up in a flat table rather than by
// hashing every cell.
class CellDrawer
{
public:
    CellDrawer(TileImageCache &cache, qint64 tileCount)
        : _cache(cache)
        , _tileCount(tileCount)
    {
        if (tileCount * Variants <= (1 << 20))
            _direct.assign(size_t(tileCount * Variants), &unknown);
    }

    // Draws the cells of `cells` that lie inside `rows` into the image, whose
    // top left pixel is that of cell `origin`. Empty cells are left as they are.
    void draw(const TileMap::Rows &rows, const QRect &cells, QImage &image, QPoint origin)
    {
        uchar *bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        for (int y = cells.top(); y <= cells.bottom(); ++y) {
            const TileMap::Row &row = rows.at(y);
            uchar *top = bits + qsizetype(y - origin.y()) * TileMap::CellPixels * stride;
            for (int x = cells.left(); x <= cells.right(); ++x) {
                const TileMap::TileData &cell = row.at(x);
                if (!cell.set)
                    continue;
                const uchar *pixels = this->pixels(cell);
                if (!pixels)
                    continue;
                uchar *target = top + qsizetype(x - origin.x()) * TileMap::CellPixels;
                for (int j = 0; j < TileMap::CellPixels; ++j)
                    std::memcpy(target + j * stride, pixels + j * TileMap::CellPixels, TileMap::CellPixels);
            }
        }
    }

private:
    static constexpr int Variants = 16 * 8;
    static inline const uchar unknown = 0;

    const uchar *pixels(const TileMap::TileData &cell)
    {
        const TileImageCache::Key key{cell.index, cell.paletteOffset, cell.rotate, cell.flip, cell.mirror};
        if (_direct.empty() || cell.index < 0 || cell.index >= _tileCount || cell.paletteOffset < 0
            || cell.paletteOffset >= 16)
            return _cache.pixels(key);
        const size_t slot = size_t(cell.index) * Variants + size_t(cell.paletteOffset) * 8
                            + (cell.rotate ? 4 : 0) + (cell.flip ? 2 : 0) + (cell.mirror ? 1 : 0);
        if (_direct[slot] == &unknown)
            _direct[slot] = _cache.pixels(key);
        return _direct[slot];
    }

    TileImageCache &_cache;
    qint64 _tileCount;
    std::vector<const uchar *> _direct;
};

} // namespace

TileMap::TileMap(int width, int height, QObject *parent)
    : QObject(parent)
    , _size(qMax(width, 0), qMax(height, 0))
{
    qRegisterMetaType<TileMap::TileData>("TileMap::TileData");
    _rows = Rows(_size.height(), Row(_size.width()));
    cellsRevised();
    dropRendering();
}

TileMap::~TileMap() = default;

void TileMap::cellsRevised()
{
    // Layers are read on worker threads too.
    static std::atomic<quint64> revisions{0};
    _revision = revisions.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TileMap::setTileSet(QPointer<TileSet> tileSet)
{
    finishSwaps();
    if (_tileSet)
        _tileSet->disconnect(this);
    _tileSet = tileSet;
    cellsRevised();
    _cache.setTileSet(_tileSet);
    if (_tileSet) {
        connect(_tileSet, &TileSet::tileSwapped, this, &TileMap::queueSwap);
        connect(_tileSet, &TileSet::structureChanged, this, &TileMap::finishSwaps);
        connect(_tileSet, &TileSet::tileChanged, this, [this] { dropRendering(); });
    }
    dropRendering();
}

TileMap::TileData TileMap::tileAt(const QPoint &cell) const
{
    if (!rect().contains(cell))
        return {};
    TileData data = _rows.at(cell.y()).at(cell.x());
    if (!_pendingSwaps.swaps.isEmpty())
        data.index = shownIndex(data.index);
    return data;
}

TileMap::Rows TileMap::tiles() const
{
    if (_pendingSwaps.swaps.isEmpty())
        return _rows;
    Rows rows = _rows;
    for (Row &row : rows) {
        for (TileData &cell : row)
            cell.index = shownIndex(cell.index);
    }
    return rows;
}

TileMap::Row TileMap::row(int y) const
{
    if (y < 0 || y >= _rows.size())
        return {};
    Row cells = _rows.at(y);
    if (!_pendingSwaps.swaps.isEmpty()) {
        for (TileData &cell : cells)
            cell.index = shownIndex(cell.index);
    }
    return cells;
}

void TileMap::startKeepingRows()
{
    settleSwaps();
    _keeping = true;
    _kept = KeptRows();
    _lastKeptRow = -1;
}

TileMap::KeptRows TileMap::takeKeptRows()
{
    _keeping = false;
    return std::exchange(_kept, KeptRows());
}

void TileMap::keepNewRow(int y)
{
    // Every writer settles the swaps first, and a swap while keeping keeps
    // everything: a kept row holds what it showed.
    if (_kept.whole || y < 0 || y >= _rows.size())
        return;
    _lastKeptRow = y;
    if (!_kept.rows.contains(y))
        _kept.rows.insert(y, _rows.at(y));
}

void TileMap::keepAll()
{
    if (!_keeping || _kept.whole)
        return;
    Rows before = tiles();
    for (auto it = _kept.rows.cbegin(); it != _kept.rows.cend(); ++it)
        before[it.key()] = it.value();
    _kept.whole = true;
    _kept.before = std::move(before);
    _kept.rows.clear();
}

void TileMap::queueSwap(int first, int second)
{
    if (first == second)
        return;
    keepAll();
    const int heldFirst = _pendingSwaps.held.value(first, first);
    const int heldSecond = _pendingSwaps.held.value(second, second);
    _pendingSwaps.swaps.append({heldFirst, heldSecond});
    _pendingSwaps.shown.insert(heldFirst, second);
    _pendingSwaps.shown.insert(heldSecond, first);
    _pendingSwaps.held.insert(second, heldFirst);
    _pendingSwaps.held.insert(first, heldSecond);
    cellsRevised();
}

void TileMap::settleSwaps()
{
    if (_pendingSwaps.swaps.isEmpty())
        return;
    const PendingSwaps pending = std::exchange(_pendingSwaps, {});
    int low = std::numeric_limits<int>::max();
    int high = std::numeric_limits<int>::min();
    for (auto it = pending.shown.cbegin(); it != pending.shown.cend(); ++it) {
        low = qMin(low, it.key());
        high = qMax(high, it.key());
    }
    // A flat table over the moved range: the cells are walked once.
    const qint64 span = qint64(high) - low + 1;
    std::vector<int> shown(static_cast<size_t>(span));
    for (qint64 i = 0; i < span; ++i)
        shown[size_t(i)] = pending.shown.value(int(low + i), int(low + i));
    std::vector<char> present(static_cast<size_t>(span), 0);
    for (Row &row : _rows) {
        const Row &cells = std::as_const(row);
        qsizetype x = 0;
        while (x < cells.size() && (cells.at(x).index < low || cells.at(x).index > high))
            ++x;
        if (x == cells.size())
            continue;   // untouched rows stay shared with any snapshot of them
        for (TileData &cell : row) {
            if (cell.index < low || cell.index > high)
                continue;
            const size_t slot = size_t(qint64(cell.index) - low);
            present[slot] = 1;
            cell.index = shown[slot];
        }
    }
    int changing = 0;
    for (const auto &[first, second] : pending.swaps) {
        if (present[size_t(qint64(first) - low)] || present[size_t(qint64(second) - low)])
            ++changing;
    }
    if (changing == 0)
        return;
    // The cached images of moved indexes no longer match their tiles.
    _cache.clear();
    dropRendering();
    _owedSwapSignals += changing;
}

void TileMap::finishSwaps()
{
    settleSwaps();
    while (_owedSwapSignals > 0) {
        --_owedSwapSignals;
        Q_EMIT tilesChanged();
    }
}

bool TileMap::setTile(const QPoint &cell, const TileData &data)
{
    settleSwaps();
    if (!writeTile(cell, data))
        return false;
    Q_EMIT cellsChanged(QRect(cell, QSize(1, 1)));
    return true;
}

bool TileMap::writeTile(const QPoint &cell, const TileData &data)
{
    if (!rect().contains(cell) || _rows.at(cell.y()).at(cell.x()) == data)
        return false;
    keepRow(cell.y());
    _rows[cell.y()][cell.x()] = data;
    cellsRevised();
    drawTile(cell, data);
    return true;
}

void TileMap::fill(const QRect &cells, int index, bool rotate, bool flip, bool mirror, bool set)
{
    settleSwaps();
    const TileData data{index, rotate, flip, mirror, _tileSet ? _tileSet->tileOffset(index) : 0, set};
    const QRect inside = cells.intersected(rect());
    // As for a paste: a large fill draws the rendering afresh rather than
    // patching it cell by cell.
    const bool patch = qint64(inside.width()) * inside.height() <= MaxPatches;
    int left = std::numeric_limits<int>::max();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (patch) {
                if (!writeTile(QPoint(x, y), data))
                    continue;
            } else {
                if (_rows.at(y).at(x) == data)
                    continue;
                keepRow(y);
                _rows[y][x] = data;
            }
            left = qMin(left, x);
            right = qMax(right, x);
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (bottom < 0)
        return;
    cellsRevised();
    if (!patch)
        dropRendering();
    Q_EMIT cellsChanged(QRect(QPoint(left, top), QPoint(right, bottom)));
}

QRegion TileMap::setTiles(const Rows &rows)
{
    settleSwaps();
    const qsizetype width = rows.isEmpty() ? 0 : rows.first().size();
    bool sameShape = width == _size.width() && rows.size() == _size.height();
    for (qsizetype y = 0; sameShape && y < rows.size(); ++y)
        sameShape = rows.at(y).size() == width;
    if (!sameShape) {
        const QRect before = rect();
        keepAll();
        _rows = rows;
        for (Row &row : _rows) {
            if (row.size() != width)
                row.resize(width);
        }
        // A layer 0 cells wide still has its rows.
        _size = QSize(int(width), int(_rows.size()));
        cellsRevised();
        dropRendering();
        Q_EMIT tilesChanged();
        return QRegion(before).united(rect());
    }

    // An undo step hands back the layer's own rows but for the few it
    // changed: those are compared, the others are still shared.
    QList<std::pair<int, const Row *>> differing;
    for (qsizetype y = 0; y < rows.size(); ++y) {
        if (_rows.at(y).constData() != rows.at(y).constData())
            differing.append({int(y), &rows.at(y)});
    }
    return replaceRows(differing);
}

TileMap::Rows TileMap::lendRows()
{
    settleSwaps();
    // Kept rows share the lent ones: a write then copies the row.
    keepAll();
    // Written while lent.
    cellsRevised();
    return std::exchange(_rows, {});
}

QRegion TileMap::takeBackRows(Rows &&rows, WrittenRows written)
{
    _rows = std::move(rows);
    cellsRevised();
    if (_size.width() == 0)
        return {};
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    QList<QRect> spans;
    qint64 cells = 0;
    for (const int y : written) {
        if (y < 0 || y >= _rows.size())
            continue;
        // Whole rows: the written rows next to each other make one rectangle.
        if (!spans.isEmpty() && spans.last().bottom() + 1 == y)
            spans.last().setBottom(int(y));
        else
            spans.append(QRect(0, int(y), _size.width(), 1));
        cells += _size.width();
    }
    if (spans.isEmpty())
        return {};
    // Many cells are drawn faster by a new rendering than one by one.
    if (cells <= MaxPatches) {
        for (const QRect &span : std::as_const(spans)) {
            for (int y = span.top(); y <= span.bottom(); ++y) {
                for (int x = 0; x < span.width(); ++x)
                    drawTile(QPoint(x, y), _rows.at(y).at(x));
            }
        }
    } else {
        dropRendering();
    }
    QRegion changed;
    changed.setRects(spans.constData(), int(spans.size()));
    Q_EMIT cellsChanged(changed.boundingRect());
    return changed;
}

QRegion TileMap::setRows(const RowEdits &rows)
{
    settleSwaps();
    QList<std::pair<int, const Row *>> inside;
    inside.reserve(rows.size());
    for (const auto &[y, row] : rows) {
        if (y >= 0 && y < _size.height() && row.size() == _size.width())
            inside.append({y, &row});
    }
    return replaceRows(inside);
}

QRegion TileMap::replaceRows(const QList<std::pair<int, const Row *>> &rows)
{
    const qsizetype width = _size.width();
    struct Span
    {
        int row;
        int first;
        int last;
        const Row *replacement;
    };
    QList<Span> spans;
    qint64 changedCells = 0;
    for (const auto &[y, row] : rows) {
        const Row &now = _rows.at(y);
        const Row &next = *row;
        if (now.constData() == next.constData())
            continue;
        const DifferingRun run = differingRun(now, next);
        if (run.head == width)
            continue;
        const qsizetype first = run.head;
        const qsizetype last = width - 1 - run.tail;
        spans.append({y, int(first), int(last), row});
        if (changedCells <= MaxPatches) {
            for (qsizetype x = first; x <= last; ++x)
                changedCells += now.at(x) == next.at(x) ? 0 : 1;
        }
    }
    // Many cells are drawn faster by a new rendering than one by one.
    const bool patch = changedCells <= MaxPatches;
    QRegion changed;
    for (const Span &span : std::as_const(spans)) {
        keepRow(span.row);
        const Row &next = *span.replacement;
        if (patch) {
            const Row &now = _rows.at(span.row);
            for (int x = span.first; x <= span.last; ++x) {
                if (now.at(x) != next.at(x))
                    drawTile(QPoint(x, span.row), next.at(x));
            }
        }
        _rows[span.row] = next;
        changed += QRect(span.first, span.row, span.last - span.first + 1, 1);
    }
    if (!spans.isEmpty())
        cellsRevised();
    if (!patch)
        dropRendering();
    if (!changed.isEmpty())
        Q_EMIT cellsChanged(changed.boundingRect());
    return changed;
}

void TileMap::updateOffsets()
{
    settleSwaps();
    keepAll();
    bool changed = false;
    for (Row &row : _rows) {
        for (TileData &cell : row) {
            const int offset = _tileSet ? _tileSet->tileOffset(cell.index) : 0;
            if (cell.paletteOffset != offset) {
                cell.paletteOffset = offset;
                changed = true;
            }
        }
    }
    if (!changed)
        return;
    cellsRevised();
    dropRendering();
}

void TileMap::swapTiles(int first, int second)
{
    finishSwaps();
    if (first == second)
        return;
    keepAll();
    bool changed = false;
    for (Row &row : _rows) {
        for (TileData &cell : row) {
            if (cell.index == first) {
                cell.index = second;
                changed = true;
            } else if (cell.index == second) {
                cell.index = first;
                changed = true;
            }
        }
    }
    if (!changed)
        return;
    cellsRevised();
    _cache.swapTiles(first, second);
    dropRendering();
    Q_EMIT tilesChanged();
}

void TileMap::adjustTileIndices(int index, int delta, std::vector<CellRun> *cleared)
{
    settleSwaps();
    if (delta == 0)
        return;
    keepAll();
    bool changed = false;
    const auto moves = [index](int cell) { return cell >= index; };
    for (qsizetype y = 0; y < _rows.size(); ++y) {
        // A row is written only when it holds a cell the change moves: the
        // rows stay shared with the copies an undo step holds.
        const Row &cells = std::as_const(_rows).at(y);
        if (std::none_of(cells.cbegin(), cells.cend(), [&moves](const TileData &cell) { return moves(cell.index); }))
            continue;
        TileData *row = _rows[y].data();
        const qsizetype width = _rows.at(y).size();
        for (qsizetype x = 0; x < width; ++x) {
            TileData &cell = row[x];
            if (!moves(cell.index))
                continue;
            if (delta < 0 && cell.index == index) {
                if (cleared) {
                    CellRun *last = cleared->empty() ? nullptr : &cleared->back();
                    if (last && last->y == y && last->x + last->length == x && last->data == cell)
                        ++last->length;
                    else
                        cleared->push_back({int(x), int(y), 1, cell});
                }
                cell.index = 0;
            } else {
                cell.index += delta;
            }
            changed = true;
        }
    }
    if (!changed)
        return;
    cellsRevised();
    dropRendering();
    _cache.clear();
}

void TileMap::addRows(Lumivex::Position where, int count)
{
    if (count <= 0)
        return;
    settleSwaps();
    keepAll();
    _rows.insert(where == Lumivex::Begin ? 0 : _rows.size(), count, Row(_size.width()));
    _size.rheight() += count;
    cellsRevised();
    dropRendering();
}

void TileMap::addColumns(Lumivex::Position where, int count)
{
    if (count <= 0)
        return;
    settleSwaps();
    keepAll();
    for (Row &row : _rows)
        row.insert(where == Lumivex::Begin ? 0 : row.size(), count, TileData());
    _size.rwidth() += count;
    cellsRevised();
    dropRendering();
}

void TileMap::removeRow(Lumivex::Position where)
{
    settleSwaps();
    keepAll();
    if (_size.height() == 0)
        return;
    _rows.remove(where == Lumivex::Begin ? 0 : _rows.size() - 1);
    _size.rheight() -= 1;
    cellsRevised();
    dropRendering();
}

void TileMap::removeColumn(Lumivex::Position where)
{
    settleSwaps();
    keepAll();
    if (_size.width() == 0)
        return;
    for (Row &row : _rows)
        row.remove(where == Lumivex::Begin ? 0 : row.size() - 1);
    _size.rwidth() -= 1;
    cellsRevised();
    dropRendering();
}

QPoint TileMap::resize(const QSize &size, Qt::Alignment alignment)
{
    settleSwaps();
    keepAll();
    const QSize newSize(qMax(size.width(), 0), qMax(size.height(), 0));

    // Per axis: where the kept old cells start in the old and the new layer.
    auto place = [](int oldLength, int newLength, bool centre, bool far, int &from, int &to) {
        from = to = 0;
        const int difference = qAbs(newLength - oldLength);
        const int shift = centre ? difference / 2 : far ? difference : 0;
        if (newLength < oldLength)
            from = shift;
        else
            to = shift;
    };
    int fromX, toX, fromY, toY;
    place(_size.width(), newSize.width(), alignment.testFlag(Qt::AlignHCenter),
          alignment.testFlag(Qt::AlignRight), fromX, toX);
    place(_size.height(), newSize.height(), alignment.testFlag(Qt::AlignVCenter),
          alignment.testFlag(Qt::AlignBottom), fromY, toY);
    const int keptWidth = qMin(_size.width(), newSize.width());
    const int keptHeight = qMin(_size.height(), newSize.height());

    Rows rows(newSize.height(), Row(newSize.width()));
    // A row kept whole is shared, not copied: a change of height alone, or a
    // new map given its own size, copies no cells.
    const bool wholeRows = _size.width() == newSize.width();
    for (int y = 0; y < keptHeight; ++y) {
        const Row &source = _rows.at(fromY + y);
        if (wholeRows) {
            rows[toY + y] = source;
            continue;
        }
        // Rows that share their cells, as those of a layer never drawn on do,
        // share the new ones too: a blank layer costs one row, not a copy.
        if (y > 0 && source.constData() == _rows.at(fromY + y - 1).constData()) {
            rows[toY + y] = rows.at(toY + y - 1);
            continue;
        }
        Row &target = rows[toY + y];
        std::copy_n(source.constBegin() + fromX, keptWidth, target.begin() + toX);
    }
    _rows = std::move(rows);
    _size = newSize;
    cellsRevised();
    dropRendering();
    return QPoint(toX - fromX, toY - fromY);
}

QByteArray TileMap::toByteArray(const QRect &cells) const
{
    const qint64 rows = qMax(cells.height(), 0);
    const qint64 columns = qMax(cells.width(), 0);
    QByteArray bytes(HeaderBytes + rows * columns * CellBytes + IdBytes, Qt::Uninitialized);
    char *out = bytes.data();
    putInt(out, qint32(rows));
    putInt(out, qint32(columns));
    // Cells outside the layer are 12 zero bytes; those inside are read
    // straight from their row, as shown.
    const qint64 left = cells.left();
    const qint64 firstInside = std::clamp<qint64>(-left, 0, columns);
    const qint64 endInside = std::clamp<qint64>(qint64(_size.width()) - left, firstInside, columns);
    const bool swapsPending = !_pendingSwaps.swaps.isEmpty();
    for (qint64 i = 0; i < rows; ++i) {
        const qint64 y = qint64(cells.top()) + i;
        if (y < 0 || y >= _size.height() || firstInside == endInside) {
            std::memset(out, 0, size_t(columns * CellBytes));
            out += columns * CellBytes;
            continue;
        }
        std::memset(out, 0, size_t(firstInside * CellBytes));
        out += firstInside * CellBytes;
        const TileData *row = _rows.at(y).constData();
        for (qint64 x = firstInside; x < endInside; ++x) {
            const TileData &cell = row[left + x];
            putInt(out, swapsPending ? shownIndex(cell.index) : cell.index);
            putFlag(out, cell.set);
            putInt(out, cell.paletteOffset);
            putFlag(out, cell.rotate);
            putFlag(out, cell.flip);
            putFlag(out, cell.mirror);
        }
        std::memset(out, 0, size_t((columns - endInside) * CellBytes));
        out += (columns - endInside) * CellBytes;
    }
    const QUuid id = _tileSet ? _tileSet->id() : QUuid();
    const QByteArray idBytes = id.toRfc4122();
    std::memcpy(out, idBytes.constData(), IdBytes);
    return bytes;
}

TileMap *TileMap::fromByteArray(const QByteArray &bytes, QObject *parent)
{
    CellReader reader(bytes);
    qint64 rows = 0;
    qint64 columns = 0;
    if (!readCounts(reader, rows, columns)
        || ((rows == 0 || columns == 0) && qMax(rows, columns) > MaxSideWithoutCells))
        rows = columns = 0;
    auto *map = new TileMap(0, 0, parent);
    map->_size = QSize(int(columns), int(rows));
    // The counts were checked against the bytes, so every cell is there: each
    // row is built once and filled straight from the stream. A row that repeats
    // the one above shares its cells, as the rows of a new layer do, so a large
    // map of empty rows costs little; the first edit of a row copies it.
    const uchar *cells = reinterpret_cast<const uchar *>(bytes.constData()) + HeaderBytes;
    const size_t rowBytes = size_t(columns) * CellBytes;
    Rows built(rows);
    Row *out = built.data();
    std::vector<char> repeats(size_t(rows), 0);
    // Rows first..end-1; a repeated row is only marked, as the row it repeats
    // may be another thread's.
    auto build = [&](qint64 first, qint64 end) {
        for (qint64 y = first; y < end; ++y) {
            const uchar *in = cells + size_t(y) * rowBytes;
            if (y > 0 && std::memcmp(in, in - rowBytes, rowBytes) == 0) {
                repeats[size_t(y)] = 1;
                continue;
            }
            Row row(columns);
            for (TileData &cell : row) {
                cell.index = qFromBigEndian<qint32>(in);
                cell.set = in[4] != 0;
                cell.paletteOffset = qFromBigEndian<qint32>(in + 5);
                cell.rotate = in[9] != 0;
                cell.flip = in[10] != 0;
                cell.mirror = in[11] != 0;
                in += CellBytes;
            }
            out[y] = std::move(row);
        }
    };
    // Filling fresh memory costs more than decoding into it, and each thread
    // allocates from its own arena: a large layer is built on every core.
    const qint64 threads = qBound<qint64>(1, rows * columns / ParallelBuildCells,
                                          qMax<qint64>(1, std::thread::hardware_concurrency()));
    if (threads == 1) {
        build(0, rows);
    } else {
        std::vector<std::thread> workers;
        const qint64 share = (rows + threads - 1) / threads;
        for (qint64 first = share; first < rows; first += share)
            workers.emplace_back(build, first, qMin(rows, first + share));
        build(0, qMin(rows, share));
        for (std::thread &worker : workers)
            worker.join();
    }
    for (qint64 y = 1; y < rows; ++y) {
        if (repeats[size_t(y)])
            out[y] = out[y - 1];
    }
    map->_rows = std::move(built);
    map->cellsRevised();
    return map;
}

QByteArray TileMap::toNextData() const
{
    QByteArray bytes(2 * qint64(_size.width()) * _size.height(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const Row &row : _rows) {
        for (const TileData &cell : row) {
            const int index = shownIndex(cell.index);
            *out++ = char(index & 0xFF);
            *out++ = char((cell.paletteOffset << 4) | (int(cell.mirror) << 3) | (int(cell.flip) << 2)
                          | (int(cell.rotate) << 1) | ((index >> 8) & 1));
        }
    }
    return bytes;
}

std::unique_ptr<QMimeData> TileMap::mimeData(const QRect &cells) const
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(MimeType, toByteArray(cells));
    if (_tileSet) {
        LastCopy &copy = lastCopy();
        copy = {QUuid::createUuid().toRfc4122(), _tileSet, _tileSet->indexVersion()};
        mime->setData(CopyMimeType, copy.token);
    }
    return mime;
}

TileMap::ClipboardTiles TileMap::fromMimeData(const QMimeData *mime)
{
    ClipboardTiles tiles = clipboardShape(mime);
    if (tiles.size.width() < 0)
        return tiles;
    const QByteArray bytes = mime->data(MimeType);
    CellReader reader(bytes);
    reader.seek(HeaderBytes);
    const qint64 count = qint64(tiles.size.width()) * tiles.size.height();
    tiles.cells.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        tiles.cells.append(reader.readCell());
    return tiles;
}

TileMap::ClipboardTiles TileMap::clipboardShape(const QMimeData *mime)
{
    ClipboardTiles result;
    if (!mime)
        return result;
    const QByteArray bytes = mime->data(MimeType);
    if (bytes.isEmpty())
        return result;
    CellReader reader(bytes);
    qint64 rows = 0;
    qint64 columns = 0;
    if (!readCounts(reader, rows, columns))
        return result;
    result.size = QSize(int(columns), int(rows));
    reader.seek(HeaderBytes + rows * columns * CellBytes);
    result.tileSetId = reader.readId();
    return result;
}

void TileMap::paste(const QPoint &cell, const QMimeData *mime)
{
    settleSwaps();
    // The cells are read straight from the record into the rows, once.
    const QByteArray bytes = mime ? mime->data(MimeType) : QByteArray();
    const ClipboardTiles tiles = clipboardShape(mime);
    if (tiles.size.width() < 0)
        return;
    CellReader reader(bytes);
    // Walk only the record cells that land inside the layer: a record without
    // cells may still claim two billion rows.
    const qint64 columns = tiles.size.width();
    const qint64 firstRow = qMax<qint64>(0, -qint64(cell.y()));
    const qint64 endRow = qMin<qint64>(tiles.size.height(), qint64(_size.height()) - cell.y());
    const qint64 firstColumn = qMax<qint64>(0, -qint64(cell.x()));
    const qint64 endColumn = qMin<qint64>(columns, qint64(_size.width()) - cell.x());
    if (endRow <= firstRow || endColumn <= firstColumn)
        return;
    // The record's numbers are those of the tile set when it was copied; a
    // record from elsewhere keeps its numbers, as nothing tells how they moved.
    IndexRenumbering renumbering;
    const LastCopy &copy = lastCopy();
    if (_tileSet && copy.tileSet == _tileSet && !copy.token.isEmpty() && mime->data(CopyMimeType) == copy.token)
        renumbering = IndexRenumbering(copy.version, _tileSet->indexVersion());
    const int tileCount = _tileSet ? _tileSet->count() : 0;
    auto placed = [&](TileData data) {
        if (!_tileSet)
            return data;
        data.index = renumbering.map(data.index);
        return data.index >= 0 && data.index < tileCount ? data : TileData();
    };
    // A small paste patches the rendering; a large one draws it afresh.
    const bool patch = (endRow - firstRow) * (endColumn - firstColumn) <= MaxPatches;
    for (qint64 i = firstRow; i < endRow; ++i) {
        const int y = int(cell.y() + i);
        reader.seek(HeaderBytes + (i * columns + firstColumn) * CellBytes);
        if (patch) {
            for (qint64 j = firstColumn; j < endColumn; ++j)
                writeTile(QPoint(int(cell.x() + j), y), placed(reader.readCell()));
            continue;
        }
        keepRow(y);
        TileData *row = _rows[y].data();
        for (qint64 j = firstColumn; j < endColumn; ++j)
            row[cell.x() + j] = placed(reader.readCell());
    }
    cellsRevised();
    if (!patch)
        dropRendering();
    Q_EMIT cellsChanged(QRect(QPoint(int(cell.x() + firstColumn), int(cell.y() + firstRow)),
                              QPoint(int(cell.x() + endColumn - 1), int(cell.y() + endRow - 1))));
}

QImage TileMap::renderCells(const QRect &cells)
{
    if (cells.isEmpty())
        return {};
    QRect pixels;
    if (!pixelRect(cells, pixels)) {
        qWarning() << "Tile map too large to render:" << cells.size();
        return {};
    }
    QImage image(pixels.size(), QImage::Format_Indexed8);
    if (image.isNull()) {
        qWarning() << "Tile map too large to render:" << cells.size();
        return {};
    }
    image.fill(0);

    const Palette *palette = _tileSet ? _tileSet->palette().data() : nullptr;
    if (!palette) {
        qWarning("_tiles==nullptr");
        return image;
    }
    image.setColorTable(palette->colourTable());
    _cache.setTileSet(_tileSet);
    CellDrawer(_cache, _tileSet->count()).draw(_rows, cells.intersected(rect()), image, cells.topLeft());
    return image;
}

QImage TileMap::render()
{
    settleSwaps();
    return renderCells(rect());
}

void TileMap::dropRendering()
{
    for (Chunk &chunk : _chunks)
        chunk.stale = true;
    _colourTable.reset();
    _renderingKey = nextRenderingKey();
    _renderingKeyGiven = false;
    _patchBase = _renderingKey;
    _patches.clear();
}

void TileMap::layOutChunks()
{
    if (_chunkedSize == _size && !_chunks.isEmpty())
        return;
    _chunkedSize = _size;
    _chunkColumns = (_size.width() + ChunkCells - 1) / ChunkCells;
    const int chunkRows = (_size.height() + ChunkCells - 1) / ChunkCells;
    _chunks = QList<Chunk>(qsizetype(_chunkColumns) * chunkRows);
}

void TileMap::buildChunks(const QRect &cells)
{
    const Palette *palette = _tileSet ? _tileSet->palette().data() : nullptr;
    if (!_colourTable)
        _colourTable = palette ? palette->colourTable() : QList<QRgb>();
    // Laid out even when nothing is built: the sampling walks the pieces of
    // every row it reads.
    layOutChunks();
    const QRect inside = cells.intersected(rect());
    if (inside.isEmpty())
        return;
    const int firstColumn = inside.left() / ChunkCells;
    const int lastColumn = inside.right() / ChunkCells;
    const int firstRow = inside.top() / ChunkCells;
    const int lastRow = inside.bottom() / ChunkCells;

    std::optional<CellDrawer> drawer;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            Chunk &chunk = chunkAt(column, row);
            if (!chunk.stale)
                continue;
            if (!drawer) {
                // Like a whole rendering: the tile images are drawn afresh
                // once for all the pieces built now.
                if (!palette)
                    qWarning("_tiles==nullptr");
                _cache.setTileSet(_tileSet);
                drawer.emplace(_cache, _tileSet ? _tileSet->count() : 0);
            }
            const QRect area = QRect(column * ChunkCells, row * ChunkCells, ChunkCells, ChunkCells).intersected(rect());
            const QSize size = area.size() * CellPixels;
            if (chunk.pixels.size() != size || !chunk.pixels.isDetached())
                chunk.pixels = QImage(size, QImage::Format_Indexed8);
            if (chunk.pixels.isNull())
                continue;   // out of memory: shows as index 0, and is tried again
            chunk.pixels.fill(0);
            if (palette)
                drawer->draw(_rows, area, chunk.pixels, area.topLeft());
            chunk.stale = false;
        }
    }
}

qint64 TileMap::renderedPixels() const
{
    qint64 pixels = 0;
    for (const Chunk &chunk : _chunks)
        pixels += qint64(chunk.pixels.width()) * chunk.pixels.height();
    return pixels;
}

void TileMap::drawTile(const QPoint &cell, const TileData &data)
{
    settleSwaps();
    if (!rect().contains(cell))
        return;
    // A key nobody has been given yet can stand for this change too: whoever
    // gets it sees the cell as it is now. While no key the record answers for
    // has been given (after a drop, say), nobody can ask: nothing is recorded.
    if (_renderingKeyGiven) {
        _renderingKey = nextRenderingKey();
        _renderingKeyGiven = false;
    } else if (_renderingKey == _patchBase) {
        return drawIntoChunk(cell, data);
    }
    if (_patches.size() >= MaxPatches) {
        // Older keys are forgotten: their pictures are drawn afresh.
        _patchBase = _patches.constLast().key;
        _patches.clear();
    }
    _patches.append({cell, _renderingKey});
    drawIntoChunk(cell, data);
}

void TileMap::drawIntoChunk(const QPoint &cell, const TileData &data)
{
    // A piece not built yet is built with this cell in it, so loading a map with
    // many placed blocks renders nothing twice.
    if (_chunkedSize != _size)
        return;
    Chunk &chunk = chunkAt(cell.x() / ChunkCells, cell.y() / ChunkCells);
    if (chunk.stale || chunk.pixels.isNull())
        return;
    QImage tile;
    if (_tileSet && data.set && _tileSet->palette())
        tile = _tileSet->tileImage(data.index, data.rotate, data.flip, data.mirror, data.paletteOffset);
    const int left = cell.x() % ChunkCells * CellPixels;
    const int top = cell.y() % ChunkCells * CellPixels;
    // The same rule as a full rendering, so a patch never differs from a rebuild.
    const bool drawable = tile.width() == CellPixels && tile.height() == CellPixels && tile.depth() == 8;
    for (int j = 0; j < CellPixels; ++j) {
        uchar *line = chunk.pixels.scanLine(top + j) + left;
        if (drawable)
            std::memcpy(line, tile.constScanLine(j), CellPixels);
        else
            std::memset(line, 0, CellPixels);
    }
}

std::optional<QList<QPoint>> TileMap::patchedSince(qint64 key) const
{
    if (key == 0)
        return std::nullopt;
    qsizetype from = -1;
    if (key == _patchBase) {
        from = 0;
    } else {
        for (qsizetype i = _patches.size() - 1; i >= 0; --i) {
            if (_patches.at(i).key == key) {
                from = i + 1;
                break;
            }
        }
    }
    if (from < 0)
        return std::nullopt;
    QList<QPoint> cells;
    cells.reserve(_patches.size() - from);
    for (qsizetype i = from; i < _patches.size(); ++i)
        cells.append(_patches.at(i).cell);
    return cells;
}

qint64 TileMap::renderingKey()
{
    settleSwaps();
    _renderingKeyGiven = true;
    return _renderingKey;
}

QImage TileMap::sampleChunks(const QRect &from, QSize size) const
{
    QImage target(size, QImage::Format_Indexed8);
    if (target.isNull() || from.isEmpty())
        return {};
    const qint64 layerWidth = qint64(_size.width()) * CellPixels;
    const qint64 layerHeight = qint64(_size.height()) * CellPixels;
    // Per target column: the piece column and the pixel within it; -1 outside.
    std::vector<int> pieceOf(size_t(size.width()));
    std::vector<int> offsetIn(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x) {
        const qint64 sx = from.left() + (2 * qint64(x) + 1) * from.width() / (2 * qint64(size.width()));
        const bool inside = sx >= 0 && sx < layerWidth;
        pieceOf[size_t(x)] = inside ? int(sx / ChunkPixels) : -1;
        offsetIn[size_t(x)] = inside ? int(sx % ChunkPixels) : 0;
    }
    // One source pixel per target pixel: whole runs of a row are copied, one
    // run per piece (or per stretch outside the layer).
    const bool sameSize = from.size() == size;
    struct Run
    {
        int start = 0;
        int end = 0;
        int piece = -1;
    };
    std::vector<Run> runs;
    if (sameSize) {
        for (int x = 0; x < size.width(); ++x) {
            if (runs.empty() || runs.back().piece != pieceOf[size_t(x)])
                runs.push_back({x, x, pieceOf[size_t(x)]});
            runs.back().end = x + 1;
        }
    }
    std::vector<const uchar *> lines(size_t(qMax(_chunkColumns, 1)));
    qint64 previous = -1;
    for (int y = 0; y < size.height(); ++y) {
        const qint64 sy = from.top() + (2 * qint64(y) + 1) * from.height() / (2 * qint64(size.height()));
        uchar *line = target.scanLine(y);
        if (sy == previous) {
            std::memcpy(line, target.constScanLine(y - 1), size_t(size.width()));
            continue;
        }
        previous = sy;
        if (sy < 0 || sy >= layerHeight) {
            std::memset(line, 0, size_t(size.width()));
            continue;
        }
        const int pieceRow = int(sy / ChunkPixels);
        const int rowIn = int(sy % ChunkPixels);
        for (int column = 0; column < _chunkColumns; ++column) {
            const QImage &pixels = chunkAt(column, pieceRow).pixels;
            lines[size_t(column)] = pixels.isNull() ? nullptr : pixels.constScanLine(rowIn);
        }
        if (sameSize) {
            for (const Run &run : runs) {
                const uchar *source = run.piece < 0 ? nullptr : lines[size_t(run.piece)];
                if (source)
                    std::memcpy(line + run.start, source + offsetIn[size_t(run.start)], size_t(run.end - run.start));
                else
                    std::memset(line + run.start, 0, size_t(run.end - run.start));
            }
            continue;
        }
        for (int x = 0; x < size.width(); ++x) {
            const int piece = pieceOf[size_t(x)];
            const uchar *source = piece < 0 ? nullptr : lines[size_t(piece)];
            line[x] = source ? source[offsetIn[size_t(x)]] : 0;
        }
    }
    return target;
}

std::shared_ptr<const TileMap::CellPicture> TileMap::cellPicture(const QRect &cells, int transparentIndex)
{
    QRect pixels;
    if (cells.isEmpty() || !pixelRect(cells, pixels))
        return nullptr;
    settleSwaps();
    auto picture = std::make_shared<CellPicture>();
    picture->_rows = _rows;
    picture->_cells = cells;
    picture->_inside = cells.intersected(rect());
    const Palette *palette = _tileSet ? _tileSet->palette().data() : nullptr;
    if (palette)
        picture->_colours = withTransparency(palette->colourTable(), transparentIndex);
    if (!palette || picture->_inside.isEmpty())
        return picture;

    // Every tile picture the cells use, looked up once.
    _cache.setTileSet(_tileSet);
    picture->_tileCount = _tileSet->count();
    if (picture->_tileCount * CellPicture::Variants <= (1 << 20))
        picture->_direct.assign(size_t(picture->_tileCount * CellPicture::Variants), -2);
    const auto add = [this, &picture](const TileImageCache::Key &key) -> qint32 {
        if (!_cache.pixels(key))
            return -1;
        picture->_pictures.append(_cache.image(key));
        return qint32(picture->_pictures.size() - 1);
    };
    for (int y = picture->_inside.top(); y <= picture->_inside.bottom(); ++y) {
        const Row &row = _rows.at(y);
        for (int x = picture->_inside.left(); x <= picture->_inside.right(); ++x) {
            const TileData &cell = row.at(x);
            if (!cell.set)
                continue;
            const TileImageCache::Key key = CellPicture::keyOf(cell);
            if (const qsizetype direct = picture->directSlot(cell); direct >= 0) {
                qint32 &slot = picture->_direct[size_t(direct)];
                if (slot == -2)
                    slot = add(key);
            } else if (!picture->_others.contains(key)) {
                picture->_others.insert(key, add(key));
            }
        }
    }
    return picture;
}

TileImageCache::Key TileMap::CellPicture::keyOf(const TileData &cell)
{
    return {cell.index, cell.paletteOffset, cell.rotate, cell.flip, cell.mirror};
}

qsizetype TileMap::CellPicture::directSlot(const TileData &cell) const
{
    if (_direct.empty() || cell.index < 0 || cell.index >= _tileCount || cell.paletteOffset < 0
        || cell.paletteOffset >= 16)
        return -1;
    return qsizetype(cell.index) * Variants + qsizetype(cell.paletteOffset) * 8 + (cell.rotate ? 4 : 0)
           + (cell.flip ? 2 : 0) + (cell.mirror ? 1 : 0);
}

int TileMap::CellPicture::pictureOf(const TileData &cell) const
{
    if (!cell.set)
        return -1;
    if (const qsizetype direct = directSlot(cell); direct >= 0)
        return _direct[size_t(direct)];
    return _others.value(keyOf(cell), -1);
}

QImage TileMap::CellPicture::draw(const std::atomic<bool> *cancelled, std::atomic<int> *rowsDone) const
{
    QImage image(size(), QImage::Format_Indexed8);
    if (image.isNull())
        return {};
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const size_t lineBytes = size_t(image.width());
    for (int y = _cells.top(); y <= _cells.bottom(); ++y) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            return {};
        uchar *top = bits + qsizetype(y - _cells.top()) * CellPixels * stride;
        if (y < _inside.top() || y > _inside.bottom() || _inside.isEmpty() || _colours.isEmpty()) {
            for (int j = 0; j < CellPixels; ++j)
                std::memset(top + j * stride, 0, lineBytes);
        } else {
            const Row &row = _rows.at(y);
            for (int x = _cells.left(); x <= _cells.right(); ++x) {
                uchar *target = top + qsizetype(x - _cells.left()) * CellPixels;
                const int picture = x < _inside.left() || x > _inside.right() ? -1 : pictureOf(row.at(x));
                if (picture < 0) {
                    for (int j = 0; j < CellPixels; ++j)
                        std::memset(target + j * stride, 0, CellPixels);
                    continue;
                }
                const uchar *pixels = _pictures.at(picture).constBits();
                for (int j = 0; j < CellPixels; ++j)
                    std::memcpy(target + j * stride, pixels + j * CellPixels, CellPixels);
            }
        }
        if (rowsDone)
            rowsDone->fetch_add(1, std::memory_order_relaxed);
    }
    image.setColorTable(_colours.isEmpty() ? QList<QRgb>{qRgb(0, 0, 0)} : _colours);
    return image;
}

QImage TileMap::image(const QRect &cells, int cellSize, int transparentIndex)
{
    if (cellSize <= 0 || cells.isEmpty())
        return {};
    const qint64 width = qint64(cells.width()) * cellSize;
    const qint64 height = qint64(cells.height()) * cellSize;
    QRect pixels;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max()
        || !pixelRect(cells, pixels))
        return {};

    settleSwaps();
    buildChunks(cells);
    // Enlarging cuts out only the cells asked for and scales them; the same
    // size and shrinking read straight from the pieces.
    QImage scaled;
    if (cellSize > CellPixels) {
        QImage part = sampleChunks(pixels, pixels.size());
        if (part.isNull())
            return {};
        part.setColorTable(_colourTable.value_or(QList<QRgb>()));
        scaled = part.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        scaled = sampleChunks(pixels, QSize(int(width), int(height)));
    }
    if (scaled.isNull())
        return {};
    scaled.setColorTable(withTransparency(_colourTable.value_or(QList<QRgb>()), transparentIndex));
    return scaled;
}
