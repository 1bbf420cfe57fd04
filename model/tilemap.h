#pragma once

#include "lumivex.h"
#include "tileimagecache.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QMimeData;
class TileSet;

// One rectangular layer of map cells drawn from a tile set. The layer keeps a
// rendering of itself at 8 pixels per cell, patched cell by cell while painting
// and rebuilt only after larger changes.
class TileMap final : public QObject
{
    Q_OBJECT

public:
    struct TileData
    {
        int index = 0;
        bool rotate = false;
        bool flip = false;
        bool mirror = false;
        int paletteOffset = 0;
        // False for an empty cell, which draws as colour index 0 whatever it holds.
        bool set = false;

        bool operator==(const TileData &) const = default;
    };
    using Row = QList<TileData>;
    using Rows = QList<Row>;

    // The rows an edit changed, as they were before it.
    struct KeptRows
    {
        // Set when the layer was changed as a whole (reshaped, renumbered,
        // replaced): then `before` holds all of it.
        bool whole = false;
        Rows before;
        QHash<int, Row> rows;
    };

    // A map clipboard record; size -1 x -1 when there was none or it was damaged.
    struct ClipboardTiles
    {
        QUuid tileSetId;
        QSize size = QSize(-1, -1);
        QList<TileData> cells;
    };

    static constexpr int CellPixels = 8;
    // Bytes of one cell in the cell stream.
    static constexpr int CellBytes = 12;
    static inline const QString MimeType = QStringLiteral("lumivex-map-toNextData");
    // Beside the record: which copy made it, so that this program can tell the
    // tile numbering its cells were copied in.
    static inline const QString CopyMimeType = QStringLiteral("lumivex-map-copy");

    TileMap(int width, int height, QObject *parent = nullptr);
    ~TileMap() override;

    void setTileSet(QPointer<TileSet> tileSet);
    QPointer<TileSet> tileSet() const { return _tileSet; }

    QSize size() const { return _size; }
    QRect rect() const { return QRect(QPoint(0, 0), _size); }
    // An empty cell for a point outside the layer.
    TileData tileAt(const QPoint &cell) const;
    Rows tiles() const;
    // One row as tiles() would give it; empty outside the layer.
    Row row(int y) const;
    bool isVisible() const { return _visible; }
    void setVisible(bool visible) { _visible = visible; }

    // False when outside the layer or unchanged; patches the cached rendering.
    bool setTile(const QPoint &cell, const TileData &data);
    void fill(const QRect &cells, int index, bool rotate, bool flip, bool mirror, bool set);
    // Rows shorter or longer than the first are padded or cut to its length.
    // Rows of the same shape replace only the cells that differ, patching the
    // rendering where few do. Returns the cells that changed: all of the old
    // and the new layer when the shape changed.
    QRegion setTiles(const Rows &rows);
    // The same for some rows by their index, the others left alone: a step
    // that changed a few rows of a tall layer writes those. Rows outside the
    // layer or of another length are passed over.
    using RowEdits = QList<std::pair<int, Row>>;
    QRegion setRows(const RowEdits &rows);
    // Hands the rows out to be written in place, where nothing else holds
    // them, rather than copied and compared: a renumbering of a large layer
    // costs no copy of it. Nothing may read the layer until takeBackRows
    // returns them, of the same shape, with the rows that were written.
    Rows lendRows();
    // The rows written, in any order, any of them more than once.
    using WrittenRows = std::vector<int>;
    QRegion takeBackRows(Rows &&rows, WrittenRows written);

    // From now on the first change of each row keeps that row as it was, so
    // that an edit's undo step costs what the edit touched rather than a copy
    // of the whole layer.
    void startKeepingRows();
    // What was kept since startKeepingRows; stops keeping.
    KeptRows takeKeptRows();
    void updateOffsets();
    // Cells side by side in a row that held the same.
    struct CellRun
    {
        int x = 0;
        int y = 0;
        int length = 0;
        TileData data;
    };
    // Renumbers cells after a tile was deleted (delta < 0) or inserted at
    // index. The cells a deletion clears are added to `cleared` as they were,
    // in the order of places, when it is given.
    void adjustTileIndices(int index, int delta, std::vector<CellRun> *cleared = nullptr);

    void addRow(Lumivex::Position where) { addRows(where, 1); }
    void addColumn(Lumivex::Position where) { addColumns(where, 1); }
    // Empty cells, in one pass however many.
    void addRows(Lumivex::Position where, int count);
    void addColumns(Lumivex::Position where, int count);
    void removeRow(Lumivex::Position where);
    void removeColumn(Lumivex::Position where);
    // Returns how far the old content moved.
    QPoint resize(const QSize &size, Qt::Alignment alignment);

    // The cell stream: rows, columns, 12 bytes per cell, the tile set's id.
    QByteArray toByteArray(const QRect &cells) const;
    // A stream whose counts its bytes do not back gives an empty 0 x 0 layer.
    static TileMap *fromByteArray(const QByteArray &bytes, QObject *parent);
    // Next tilemap data: two bytes per cell.
    QByteArray toNextData() const;
    // Remembers the tile set's numbering at the copy for paste.
    std::unique_ptr<QMimeData> mimeData(const QRect &cells) const;
    static ClipboardTiles fromMimeData(const QMimeData *mime);
    // The record's size and tile set, its cells left unread.
    static ClipboardTiles clipboardShape(const QMimeData *mime);
    // Cells copied in this program from this layer's tile set are renumbered
    // for every tile inserted, deleted or moved since; one whose tile is gone
    // since, or whose number the tile set does not hold, pastes as an empty cell.
    void paste(const QPoint &cell, const QMimeData *mime);

    // A fresh rendering of the whole layer at 8 pixels per cell; null when the
    // layer is too large for one image.
    QImage render();
    // Brings one cell of the cached rendering up to date.
    void drawTile(const QPoint &cell, const TileData &data);
    // The cells scaled to cellSize pixels each; colour entries whose low nibble
    // equals transparentIndex are transparent.
    QImage image(const QRect &cells, int cellSize, int transparentIndex);
    // What image() shows at CellPixels a cell, taken here and drawn on any
    // thread: it shares the layer's rows and holds every tile picture the cells
    // use, so no later change of the layer reaches it. Drawing writes each pixel
    // once and keeps no rendering of the layer.
    class CellPicture
    {
    public:
        QSize size() const { return _cells.size() * CellPixels; }
        int rowCount() const { return _cells.height(); }
        // A row of cells at a time: rowsDone (when given) counts the rows
        // drawn, and a set cancelled (when given) stops it. Null when stopped
        // or when the image cannot be allocated.
        QImage draw(const std::atomic<bool> *cancelled = nullptr, std::atomic<int> *rowsDone = nullptr) const;

    private:
        friend class TileMap;
        static constexpr int Variants = 16 * 8;
        static TileImageCache::Key keyOf(const TileData &cell);
        // The cell's place in _direct; -1 when it has none there.
        qsizetype directSlot(const TileData &cell) const;
        // -1: an empty cell or one with no drawable picture.
        int pictureOf(const TileData &cell) const;

        Rows _rows;
        QRect _cells;
        QRect _inside;
        QList<QRgb> _colours;
        QList<QImage> _pictures;
        qint64 _tileCount = 0;
        // By tile, palette offset and orientation when the set is not too
        // large; other cells by their key.
        std::vector<qint32> _direct;
        QHash<TileImageCache::Key, qint32> _others;
    };
    std::shared_ptr<const CellPicture> cellPicture(const QRect &cells, int transparentIndex);
    // Changes whenever what image() shows may have changed (cells, tiles or
    // colours), so painters can keep their converted pictures until then.
    qint64 renderingKey();
    // The cells patched into the rendering since it had this key, in the order
    // drawn; nothing when that is not known (the key is older than the last
    // rebuild, or too many cells have changed since), and then a painter keeping
    // a picture of the layer draws it afresh.
    std::optional<QList<QPoint>> patchedSince(qint64 key) const;
    // How many pixels of the cached rendering are held now: it is built only
    // where image() was asked for.
    qint64 renderedPixels() const;

    const TileImageCache &tileImageCache() const { return _cache; }

    // Changes with every change of the cells as the cell stream holds them,
    // and no two states of any layers in this process share one: equal
    // revisions mean equal cells without a look at them.
    quint64 contentRevision() const { return _revision; }

public Q_SLOTS:
    void swapTiles(int first, int second);

Q_SIGNALS:
    // The layer changed as a whole: its shape, or the numbering of its tiles.
    void tilesChanged();
    // Cells within this rectangle changed in place.
    void cellsChanged(QRect cells);

private:
    // A tile move swaps indexes once per step it takes. The swaps are gathered
    // here and written into the cells in one pass, before the cells are next
    // changed or drawn and at the end of the tile set's change; readers in
    // between see the cells as if each swap had been made.
    struct PendingSwaps
    {
        QHash<int, int> shown;      // index a cell held -> index it shows now
        QHash<int, int> held;       // the reverse
        // For each swap, the held indexes of the two kinds of cell it exchanged.
        QList<std::pair<int, int>> swaps;
    };
    // Gives the cells a revision no state had before.
    void cellsRevised();
    void queueSwap(int first, int second);
    int shownIndex(int index) const { return _pendingSwaps.shown.value(index, index); }
    // Writes the gathered swaps into the cells.
    void settleSwaps();
    // Before row y, or every row, is changed. Inline: a fill calls it per cell.
    void keepRow(int y)
    {
        if (_keeping && y != _lastKeptRow)
            keepNewRow(y);
    }
    void keepNewRow(int y);
    // setTile without the signal; the caller has settled the swaps.
    bool writeTile(const QPoint &cell, const TileData &data);
    void keepAll();
    // Writes the rows given by index where they differ; the same shape.
    QRegion replaceRows(const QList<std::pair<int, const Row *>> &rows);
    // settleSwaps, then one tilesChanged for every swap that changed a cell.
    void finishSwaps();

    // The cells of the rectangle drawn through the cache (emptied first); cells
    // outside the layer are index 0. Null when the image cannot be made.
    QImage renderCells(const QRect &cells);
    // The cached rendering is kept in square pieces of this many cells a side,
    // each built when image() first needs it: a view shows a small part of a
    // large map, and rebuilding it all would cost the whole map's memory.
    static constexpr int ChunkCells = 64;
    static constexpr int ChunkPixels = ChunkCells * CellPixels;
    struct Chunk
    {
        // Palette indexes only; a stale piece keeps its buffer, since rebuilding
        // into memory it already owns is much cheaper than allocating afresh.
        QImage pixels;
        bool stale = true;
    };
    void dropRendering();
    // Patches the piece holding the cell, when it is built.
    void drawIntoChunk(const QPoint &cell, const TileData &data);
    // Lays the pieces out for the layer's size, when it changed.
    void layOutChunks();
    // Builds the stale pieces that hold any of these cells of the layer.
    void buildChunks(const QRect &cells);
    Chunk &chunkAt(int column, int row) { return _chunks[qsizetype(row) * _chunkColumns + column]; }
    const Chunk &chunkAt(int column, int row) const { return _chunks.at(qsizetype(row) * _chunkColumns + column); }
    // The pixels of `from` (layer pixels; index 0 outside the layer) in an
    // image of `size`, nearest neighbour, sampled at pixel centres. The pieces
    // holding `from` must be built.
    QImage sampleChunks(const QRect &from, QSize size) const;

    QSize _size;
    Rows _rows;
    quint64 _revision = 0;
    QPointer<TileSet> _tileSet;
    QList<Chunk> _chunks;
    int _chunkColumns = 0;
    QSize _chunkedSize;
    // The colours of the rendering, taken when its first piece after a drop is
    // built; unset until then. Empty when the tile set has no palette.
    std::optional<QList<QRgb>> _colourTable;
    qint64 _renderingKey = 0;
    // Whether renderingKey has handed the current key out.
    bool _renderingKeyGiven = false;
    TileImageCache _cache;
    bool _visible = true;
    PendingSwaps _pendingSwaps;
    int _owedSwapSignals = 0;
    bool _keeping = false;
    KeptRows _kept;
    // The cells patched since the rendering had key _patchBase, each with the
    // key it left; bounded, so a whole-map fill keeps no long list.
    struct Patch
    {
        QPoint cell;
        qint64 key = 0;
    };
    static constexpr qsizetype MaxPatches = 4096;
    qint64 _patchBase = 0;
    QList<Patch> _patches;
    // The row kept last: a fill writes many cells of one row in turn.
    int _lastKeptRow = -1;
};

Q_DECLARE_METATYPE(TileMap::TileData)
