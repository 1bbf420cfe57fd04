#include "tilemap.h"

#include "tileset.h"

#include <QDebug>
#include <QMimeData>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr qint64 HeaderBytes = 8;
constexpr qint64 IdBytes = 16;
// A layer without cells has no bytes to back its other count; that count is
// kept only up to the largest side the project reader takes.
constexpr qint64 MaxSideWithoutCells = 65535;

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

// The pixels of `from` (which may reach outside the source: index 0 there)
// scaled to `size` by nearest neighbour, sampling at pixel centres. Read
// straight from the source, so a small view of a large rendering costs only
// what it shows.
QImage sampleNearest(const QImage &source, const QRect &from, QSize size)
{
    QImage target(size, QImage::Format_Indexed8);
    if (target.isNull() || from.isEmpty())
        return {};
    QList<int> columns(size.width());
    for (int x = 0; x < size.width(); ++x) {
        const qint64 sx = from.left() + (2 * qint64(x) + 1) * from.width() / (2 * qint64(size.width()));
        columns[x] = sx >= 0 && sx < source.width() ? int(sx) : -1;
    }
    const int *column = columns.constData();
    // One source pixel per target pixel: whole runs of a row are copied.
    const bool sameSize = from.size() == size;
    const int firstInside = sameSize ? int(std::clamp<qint64>(-qint64(from.left()), 0, size.width())) : 0;
    const int endInside = sameSize
        ? int(std::clamp<qint64>(qint64(source.width()) - from.left(), firstInside, size.width()))
        : 0;
    qint64 previous = -1;
    for (int y = 0; y < size.height(); ++y) {
        const qint64 sy = from.top() + (2 * qint64(y) + 1) * from.height() / (2 * qint64(size.height()));
        uchar *line = target.scanLine(y);
        if (sy == previous) {
            std::memcpy(line, target.constScanLine(y - 1), size_t(size.width()));
            continue;
        }
        previous = sy;
        if (sy < 0 || sy >= source.height()) {
            std::memset(line, 0, size_t(size.width()));
            continue;
        }
        const uchar *sourceLine = source.constScanLine(int(sy));
        if (sameSize) {
            std::memset(line, 0, size_t(size.width()));
            if (endInside > firstInside)
                std::memcpy(line + firstInside, sourceLine + from.left() + firstInside, size_t(endInside - firstInside));
            continue;
        }
        for (int x = 0; x < size.width(); ++x)
            line[x] = column[x] < 0 ? 0 : sourceLine[column[x]];
    }
    return target;
}

} // namespace

TileMap::TileMap(int width, int height, QObject *parent)
    : QObject(parent)
    , _size(qMax(width, 0), qMax(height, 0))
{
    qRegisterMetaType<TileMap::TileData>("TileMap::TileData");
    _rows = Rows(_size.height(), Row(_size.width()));
}

TileMap::~TileMap() = default;

void TileMap::setTileSet(QPointer<TileSet> tileSet)
{
    finishSwaps();
    if (_tileSet)
        _tileSet->disconnect(this);
    _tileSet = tileSet;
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
        dropRendering();
        Q_EMIT tilesChanged();
        return QRegion(before).united(rect());
    }

    // An undo step hands back the layer's own rows but for the few it
    // changed: those are compared, the others are still shared.
    struct Span
    {
        int row;
        int first;
        int last;
    };
    QList<Span> spans;
    qint64 changedCells = 0;
    for (qsizetype y = 0; y < rows.size(); ++y) {
        const Row &now = _rows.at(y);
        const Row &next = rows.at(y);
        if (now.constData() == next.constData())
            continue;
        qsizetype first = 0;
        while (first < width && now.at(first) == next.at(first))
            ++first;
        if (first == width)
            continue;
        qsizetype last = width - 1;
        while (now.at(last) == next.at(last))
            --last;
        spans.append({int(y), int(first), int(last)});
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
        if (patch) {
            const Row &now = _rows.at(span.row);
            const Row &next = rows.at(span.row);
            for (int x = span.first; x <= span.last; ++x) {
                if (now.at(x) != next.at(x))
                    drawTile(QPoint(x, span.row), next.at(x));
            }
        }
        _rows[span.row] = rows.at(span.row);
        changed += QRect(span.first, span.row, span.last - span.first + 1, 1);
    }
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
    if (changed)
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
    _cache.swapTiles(first, second);
    dropRendering();
    Q_EMIT tilesChanged();
}

void TileMap::adjustTileIndices(int index, int delta)
{
    settleSwaps();
    if (delta == 0)
        return;
    keepAll();
    bool changed = false;
    for (Row &row : _rows) {
        for (TileData &cell : row) {
            if (delta < 0) {
                if (cell.index == index) {
                    cell.index = 0;
                    changed = true;
                } else if (cell.index > index) {
                    cell.index += delta;
                    changed = true;
                }
            } else if (cell.index >= index) {
                cell.index += delta;
                changed = true;
            }
        }
    }
    if (!changed)
        return;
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
    for (int y = 0; y < keptHeight; ++y) {
        const Row &source = _rows.at(fromY + y);
        Row &target = rows[toY + y];
        std::copy_n(source.constBegin() + fromX, keptWidth, target.begin() + toX);
    }
    _rows = std::move(rows);
    _size = newSize;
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
    for (qint64 i = 0; i < rows; ++i) {
        const int y = cells.top() + int(i);
        for (qint64 j = 0; j < columns; ++j) {
            const TileData cell = tileAt(QPoint(cells.left() + int(j), y));   // as shown
            putInt(out, cell.index);
            putFlag(out, cell.set);
            putInt(out, cell.paletteOffset);
            putFlag(out, cell.rotate);
            putFlag(out, cell.flip);
            putFlag(out, cell.mirror);
        }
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
    const uchar *in = reinterpret_cast<const uchar *>(bytes.constData()) + HeaderBytes;
    const size_t rowBytes = size_t(columns) * CellBytes;
    Rows built;
    built.reserve(rows);
    for (qint64 y = 0; y < rows; ++y) {
        if (y > 0 && std::memcmp(in, in - rowBytes, rowBytes) == 0) {
            built.append(built.last());
            in += rowBytes;
            continue;
        }
        Row row;
        row.reserve(columns);
        for (qint64 x = 0; x < columns; ++x, in += CellBytes) {
            TileData cell;
            cell.index = qFromBigEndian<qint32>(in);
            cell.set = in[4] != 0;
            cell.paletteOffset = qFromBigEndian<qint32>(in + 5);
            cell.rotate = in[9] != 0;
            cell.flip = in[10] != 0;
            cell.mirror = in[11] != 0;
            row.append(cell);
        }
        built.append(std::move(row));
    }
    map->_rows = std::move(built);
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
    return mime;
}

TileMap::ClipboardTiles TileMap::fromMimeData(const QMimeData *mime)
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
    ClipboardTiles tiles;
    tiles.size = QSize(int(columns), int(rows));
    const qint64 count = rows * columns;
    tiles.cells.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        tiles.cells.append(reader.readCell());
    tiles.tileSetId = reader.readId();
    return tiles;
}

void TileMap::paste(const QPoint &cell, const QMimeData *mime)
{
    settleSwaps();
    const ClipboardTiles tiles = fromMimeData(mime);
    if (tiles.size.width() < 0)
        return;
    // Walk only the record cells that land inside the layer: a record without
    // cells may still claim two billion rows.
    const qint64 columns = tiles.size.width();
    const qint64 firstRow = qMax<qint64>(0, -qint64(cell.y()));
    const qint64 endRow = qMin<qint64>(tiles.size.height(), qint64(_size.height()) - cell.y());
    const qint64 firstColumn = qMax<qint64>(0, -qint64(cell.x()));
    const qint64 endColumn = qMin<qint64>(columns, qint64(_size.width()) - cell.x());
    if (endRow <= firstRow || endColumn <= firstColumn)
        return;
    // A small paste patches the rendering; a large one draws it afresh.
    const bool patch = (endRow - firstRow) * (endColumn - firstColumn) <= MaxPatches;
    for (qint64 i = firstRow; i < endRow; ++i) {
        const int y = int(cell.y() + i);
        if (patch) {
            for (qint64 j = firstColumn; j < endColumn; ++j)
                writeTile(QPoint(int(cell.x() + j), y), tiles.cells.at(i * columns + j));
            continue;
        }
        keepRow(y);
        Row &row = _rows[y];
        for (qint64 j = firstColumn; j < endColumn; ++j)
            row[cell.x() + j] = tiles.cells.at(i * columns + j);
    }
    if (!patch)
        dropRendering();
    Q_EMIT cellsChanged(QRect(QPoint(int(cell.x() + firstColumn), int(cell.y() + firstRow)),
                              QPoint(int(cell.x() + endColumn - 1), int(cell.y() + endRow - 1))));
}

QImage TileMap::renderCells(const QRect &cells, QImage *reuse)
{
    if (cells.isEmpty())
        return {};
    QRect pixels;
    if (!pixelRect(cells, pixels)) {
        qWarning() << "Tile map too large to render:" << cells.size();
        return {};
    }
    QImage image;
    if (reuse && reuse->size() == pixels.size() && reuse->format() == QImage::Format_Indexed8
        && reuse->isDetached())
        image = std::exchange(*reuse, QImage());
    else
        image = QImage(pixels.size(), QImage::Format_Indexed8);
    if (image.isNull()) {
        qWarning() << "Tile map too large to render:" << cells.size();
        return {};
    }
    image.fill(0);

    const Palette *palette = _tileSet ? _tileSet->palette().data() : nullptr;
    if (!palette) {
        image.setColorTable({});
        qWarning("_tiles==nullptr");
        return image;
    }
    image.setColorTable(palette->colourTable());
    _cache.setTileSet(_tileSet);

    const QRect inside = cells.intersected(rect());
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();

    // Cells usually name tiles of the set at offsets 0-15: look those up in a
    // flat table rather than hashing every cell.
    constexpr int variants = 16 * 8;
    const qint64 tileCount = _tileSet->count();
    static const uchar unknown = 0;
    std::vector<const uchar *> direct;
    if (tileCount * variants <= (1 << 20))
        direct.assign(size_t(tileCount * variants), &unknown);

    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const Row &row = _rows.at(y);
        uchar *top = bits + qsizetype(y - cells.top()) * CellPixels * stride;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const TileData &cell = row.at(x);
            // The image was filled with index 0, which is what an empty cell shows.
            if (!cell.set)
                continue;
            const TileImageCache::Key key{cell.index, cell.paletteOffset, cell.rotate, cell.flip,
                                          cell.mirror};
            const uchar *pixels;
            if (!direct.empty() && cell.index >= 0 && cell.index < tileCount && cell.paletteOffset >= 0
                && cell.paletteOffset < 16) {
                const size_t slot = size_t(cell.index) * variants + size_t(cell.paletteOffset) * 8
                                    + (cell.rotate ? 4 : 0) + (cell.flip ? 2 : 0) + (cell.mirror ? 1 : 0);
                if (direct[slot] == &unknown)
                    direct[slot] = _cache.pixels(key);
                pixels = direct[slot];
            } else {
                pixels = _cache.pixels(key);
            }
            if (!pixels)
                continue;
            uchar *target = top + qsizetype(x - cells.left()) * CellPixels;
            for (int j = 0; j < CellPixels; ++j)
                std::memcpy(target + j * stride, pixels + j * CellPixels, CellPixels);
        }
    }
    return image;
}

QImage TileMap::render()
{
    settleSwaps();
    return renderCells(rect());
}

void TileMap::rebuildRendering()
{
    settleSwaps();
    _stale = false;
    // Release a buffer of the wrong size before the new one is allocated.
    if (_rendering.width() != qint64(_size.width()) * CellPixels
        || _rendering.height() != qint64(_size.height()) * CellPixels)
        _rendering = QImage();
    _rendering = renderCells(rect(), &_rendering);
    _patchBase = _rendering.isNull() ? 0 : _rendering.cacheKey();
    _patches.clear();
}

void TileMap::drawTile(const QPoint &cell, const TileData &data)
{
    // A stale rendering stays stale: the next drawing rebuilds it with this cell
    // in it, and loading a map with many placed blocks renders nothing twice.
    settleSwaps();
    if (!hasRendering() || _rendering.isNull() || !rect().contains(cell))
        return;
    QImage tile;
    if (_tileSet && data.set)
        tile = _tileSet->tileImage(data.index, data.rotate, data.flip, data.mirror, data.paletteOffset);
    const int left = cell.x() * CellPixels;
    const int top = cell.y() * CellPixels;
    // The same rule as a full rendering, so a patch never differs from a rebuild.
    const bool drawable = tile.width() == CellPixels && tile.height() == CellPixels && tile.depth() == 8;
    for (int j = 0; j < CellPixels; ++j) {
        uchar *line = _rendering.scanLine(top + j) + left;
        if (drawable)
            std::memcpy(line, tile.constScanLine(j), CellPixels);
        else
            std::memset(line, 0, CellPixels);
    }
    if (_patches.size() >= MaxPatches) {
        // Older keys are forgotten: their pictures are drawn afresh.
        _patchBase = _patches.constLast().key;
        _patches.clear();
    }
    _patches.append({cell, _rendering.cacheKey()});
}

std::optional<QList<QPoint>> TileMap::patchedSince(qint64 key) const
{
    if (key == 0 || !hasRendering())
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
    if (!hasRendering())
        rebuildRendering();
    // Every rebuild and every patched cell detaches the image, which gives it a new key.
    return _rendering.isNull() ? 0 : _rendering.cacheKey();
}

QImage TileMap::image(const QRect &cells, int cellSize, int transparentIndex)
{
    if (cellSize <= 0 || cells.isEmpty())
        return {};
    const qint64 width = qint64(cells.width()) * cellSize;
    const qint64 height = qint64(cells.height()) * cellSize;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return {};

    settleSwaps();
    if (!hasRendering())
        rebuildRendering();
    QImage part;
    QRect pixels;
    if (!_rendering.isNull() && pixelRect(cells, pixels)) {
        part = _rendering;
    } else {
        part = renderCells(cells);   // too large for one rendering: draw only what is asked
        pixels = part.rect();
    }
    if (part.isNull())
        return {};

    // Enlarging copies only the cells asked for; the same size and shrinking
    // read straight from the rendering, so a whole large map shown small does
    // not copy the rendering first.
    QImage scaled = cellSize > CellPixels
        ? part.copy(pixels).scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::FastTransformation)
        : sampleNearest(part, pixels, QSize(int(width), int(height)));
    if (scaled.isNull())
        return {};
    QList<QRgb> colours = part.colorTable();
    for (qsizetype i = 0; i < colours.size() && i < 256; ++i) {
        const QRgb colour = colours.at(i);
        const int alpha = (i & 0x0F) == transparentIndex ? 0 : 255;
        colours[i] = qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha);
    }
    scaled.setColorTable(colours);
    return scaled;
}
