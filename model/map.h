#pragma once

#include "animatedblocks.h"
#include "indexversion.h"
#include "keptcells.h"
#include "lumivex.h"
#include "tilemap.h"
#include "tileset.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class MapObjects;
class QMimeData;
class TileAnimation;

// A map: a tile layer and an object layer of equal size drawn from one tile set,
// the animated blocks placed on it and the sprites placed on it. The layers are
// made and owned by whoever makes the map; the map only holds them.
class Map final : public QObject
{
    Q_OBJECT

public:
    // A sprite placed on the map, at a position in map pixels (8 per cell).
    struct PlacedSprite
    {
        QUuid bank;
        QUuid animation;   // null for a single sprite
        int sprite = -1;   // index in the bank when animation is null
        QPoint position;
        bool mirror = false;
        bool flip = false;
        bool rotate = false;
        int startFrame = 0;
        int initialDelay = 0;
        int repeatDelay = 0;
        int paletteOffset = 0;
        QString name;
        // Which placed sprite this is, while the project is open: given when
        // the sprite is placed, kept through edits and undo, never saved. The
        // map keeps its sprites in the order of their keys, so an undo puts a
        // sprite back at its exact place in the drawing order. Not compared:
        // two sprites are equal when what they show is.
        quint64 key = 0;

        bool operator==(const PlacedSprite &other) const;
        // The same sprite, as it is now: equal and of the same key.
        bool isSame(const PlacedSprite &other) const { return key == other.key && *this == other; }

        // The frame of an animation of frameCount frames that this sprite shows
        // at a tick of the map view's animation clock.
        int frameAt(int frameCount, int delay, qint64 tick) const;
    };

    // One placed animated block, as kept in snapshots and read from projects.
    struct PlacedAnimation
    {
        QUuid animation;
        QRect area;
        int initialDelay = 0;
        int repeatDelay = 0;
        int startFrame = 0;
        // Which placement this is, while the project is open, as a placed
        // sprite's key: the map draws its placements in the order of their
        // keys, so blocks that overlap (one put back by an undo under one
        // placed since) are drawn alike whatever the path. Not compared.
        quint64 key = 0;

        bool operator==(const PlacedAnimation &other) const
        {
            return animation == other.animation && area == other.area && initialDelay == other.initialDelay
                   && repeatDelay == other.repeatDelay && startFrame == other.startFrame;
        }
        bool isSame(const PlacedAnimation &other) const { return key == other.key && *this == other; }
    };

    // What a deletion of a tile or a sprite took from the map, kept until an
    // undo brings the tile or sprite back: the index is valid in `version` of
    // the tile set's or bank's numbering, and the entry comes back once that
    // index exists again. A later edit of the cell takes the entry over.
    struct WithheldCell
    {
        bool objectLayer = false;
        QPoint cell;
        TileMap::TileData data;
        IndexVersion version;

        bool operator==(const WithheldCell &) const = default;
    };
    // A sprite's index is valid in `version` of its bank's numbering; a
    // sprite of an animation comes back once the animation does.
    struct WithheldSprite
    {
        PlacedSprite sprite;
        IndexVersion version;
        // Taken while it lay outside the map, as a file may place it: it
        // comes back there. Others come back once they fit the map.
        bool outside = false;

        bool operator==(const WithheldSprite &) const = default;
    };

    // A placed block taken off the map because its block was deleted, or
    // because an undo step would have put it back while its block is gone, with
    // its place in the placement list. It comes back when its block does.
    struct WithheldPlacement
    {
        int position = 0;
        PlacedAnimation placement;

        bool operator==(const WithheldPlacement &) const = default;
    };

    // Undo snapshot of the whole map.
    struct State
    {
        TileMap::Rows tileCells;
        TileMap::Rows objectCells;
        QList<PlacedAnimation> animations;
        QList<PlacedSprite> sprites;
        // Where rows and columns added or removed at the start have moved
        // the map's content since it was made or read; memory only, and no
        // part of the comparison.
        QPoint origin;

        bool operator==(const State &other) const
        {
            return tileCells == other.tileCells && objectCells == other.objectCells
                   && animations == other.animations && sprites == other.sprites;
        }
    };

    explicit Map(const QString &name, QObject *parent = nullptr);

    QUuid id() const { return _id; }
    void setId(const QUuid &id) { _id = id; }
    QString name() const { return _name; }

    int tileTransparencyIndex() const { return _tileTransparencyIndex; }
    int backgroundTileIndex() const { return _backgroundTileIndex; }
    bool gridVisible() const { return _gridVisible; }
    void setGridVisible(bool visible) { _gridVisible = visible; }
    bool spriteLayerVisible() const { return _spriteLayerVisible; }
    void setSpriteLayerVisible(bool visible) { _spriteLayerVisible = visible; }
    void setTileLayerVisible(bool visible);
    void setObjectLayerVisible(bool visible);

    void setLayers(TileMap *tiles, TileMap *objects);
    TileMap *tileLayer() const { return _tileLayer; }
    TileMap *objectLayer() const { return _objectLayer; }
    AnimatedBlocks *animatedBlocks() const { return _animatedBlocks; }

    TileSet *tileSet() const { return _tileSet; }
    // Set the layers first: both are given the tile set.
    void setTileSet(QPointer<TileSet> tiles);
    void shiftTileIndices(int index, int delta);
    // Bytes of the exported Next tile map: two per cell.
    qint64 dataSize() const;

    bool setTile(const QPoint &cell, const TileMap::TileData &data);
    void fill(const QRect &cells, int index, bool rotate, bool flip, bool mirror, bool set);
    void paste(const QPoint &cell, const QMimeData *data);
    void resetPaletteOffsets();

    // Shape changes move the placed blocks and sprites with the cells and drop
    // those that end up outside the map.
    void addRow(Lumivex::Position where);
    void addColumn(Lumivex::Position where);
    // As many addRow or addColumn calls, in one pass over the cells.
    void addRows(Lumivex::Position where, int count);
    void addColumns(Lumivex::Position where, int count);
    void removeRow(Lumivex::Position where);
    void removeColumn(Lumivex::Position where);
    void resize(const QSize &size, Qt::Alignment alignment);

    // No overlap or bounds check: the place tool does that.
    void placeAnimation(TileAnimation *animation, const QPoint &topLeft);
    // Cells outside the object layer are skipped. True when a cell changed.
    bool drawAnimationFrame(TileAnimation *animation, const QPoint &topLeft, int frame);
    // The same, cut to a placement's area: a block resized after it was placed
    // must not write over its neighbours.
    bool drawAnimationFrame(TileAnimation *animation, const QRect &area, int frame);
    bool removeAnimation(const QRect &area);
    // Records a placement without touching the layers.
    void addAnimation(const PlacedAnimation &placement);
    // Whether redrawAnimations sets the tile layer under each placement to
    // tile 0, as files that did not keep those cells need, or keeps it as read.
    enum class CellsUnderBlocks { Clear, Keep };
    // Stamps frame 0 of every placed block found in the given block sets.
    void redrawAnimations(const QList<QPointer<MapObjects>> &blockSets,
                          CellsUnderBlocks cells = CellsUnderBlocks::Clear);

    const QList<PlacedSprite> &sprites() const { return _sprites; }
    // Sprites without a key are given one.
    void setSprites(const QList<PlacedSprite> &sprites);
    // A new sprite, drawn on top of all: it gets a new key.
    int addSprite(const PlacedSprite &sprite);
    // Replaces what the sprite shows; it stays the same sprite.
    bool setSprite(int index, const PlacedSprite &sprite);
    bool removeSprite(int index);
    // Puts a sprite back at its place in the drawing order, by its key.
    static qsizetype insertByKey(QList<PlacedSprite> &sprites, const PlacedSprite &sprite);
    // The same for many, in one pass.
    static void insertByKey(QList<PlacedSprite> &sprites, QList<PlacedSprite> &&more);
    static quint64 newSpriteKey();

    // What a restore changed, so that views repaint only that.
    struct Restoration
    {
        // The layers changed shape.
        bool reshaped = false;
        // The cells that changed in either layer.
        QRegion cells;
        bool spritesChanged = false;
        QList<PlacedSprite> previousSprites;
    };

    State state() const;
    // Writes only what differs from the map as it is.
    void restore(const State &state);
    // The rows written by an edit in place, tile layer and object layer: a
    // list, not a flag per row, so that a tall map pays for the rows written.
    // A row may be listed more than once.
    using WrittenRows = TileMap::WrittenRows[2];
    // Lends `edit` the map as a state whose rows it writes in place, where
    // nothing else holds them, marking the rows it writes; it must keep the
    // shape. Its placements and sprites are then taken as a restore takes
    // them, when `edit` says it changed anything.
    void editInPlace(const std::function<bool(State &state, WrittenRows &written)> &edit);
    // The same for a state without cells, whose layers change only in these rows.
    void restoreRows(const State &state, const TileMap::RowEdits &tiles, const TileMap::RowEdits &objects);
    // The same for the sprites alone.
    void restoreSprites(const QList<PlacedSprite> &sprites);

    // An edit's record without copies of the layers: its placements and
    // sprites, and from startKeepingRows on the rows the edit changes.
    struct KeptRows
    {
        TileMap::KeptRows tiles;
        TileMap::KeptRows objects;
    };
    State stateWithoutCells() const;

    // What the map keeps aside for undo, never saved: cells, sprites and
    // placements that a step took and that come back once what they show
    // exists again and they fit the map's shape. They are stored in the
    // coordinates of the map's content, which rows and columns added or
    // removed at the start do not change, and given and taken in the map's
    // coordinates of the moment. A cell kept again at the same place, or a
    // sprite of the same key, replaces nothing: the older entry stays.
    void withholdCells(const QList<WithheldCell> &cells);
    // The same for many cells of one numbering, gathered without a list of
    // their own (a deletion may clear every cell of a large map), in the
    // map's coordinates at the time they are withheld. Cells added along a
    // row that hold the same are gathered as one run.
    class ClearedCells
    {
    public:
        void add(bool objectLayer, const QPoint &cell, const TileMap::TileData &data)
        {
            KeptCells::append(_cells, KeptCells::make(objectLayer, cell, data, 0));
        }
        bool isEmpty() const { return _cells.empty(); }
        // How many runs are coming, at most.
        void reserve(qsizetype count) { _cells.reserve(size_t(count)); }

    private:
        friend class Map;
        IndexVersion _version;
        std::vector<KeptCells::Cell> _cells;
    };
    ClearedCells clearing(const IndexVersion &version);
    void withholdCells(ClearedCells &&cells);
    // From now until takeGatheredCells, the cells a deletion of a tile
    // clears are gathered as the layers renumber them: the layers need no
    // copy as they were to find them afterwards.
    void startGatheringCells();
    // What was gathered, in the numbering `version` the deleted tile's index
    // was valid in; stops gathering.
    ClearedCells takeGatheredCells(const IndexVersion &version);
    QList<WithheldCell> takeWithheldCells();
    bool hasWithheldCells() const { return !_keptCells.isEmpty(); }
    QList<WithheldCell> withheldCells() const;
    // Whether a cell of the map as it is now is kept: then what the map shows
    // there only stands in for it.
    bool keepsCell(bool objectLayer, const QPoint &cell) const;
    // The places of the map as it is now that keep a cell, one flag per cell
    // of each layer, row by row: what a renumbering of every cell passes over.
    struct KeptPlaces
    {
        int width = 0;
        std::vector<bool> layers[2];

        bool contains(bool objectLayer, int x, int y) const
        {
            const std::vector<bool> &flags = layers[objectLayer ? 1 : 0];
            return !flags.empty() && flags[size_t(y) * size_t(width) + size_t(x)];
        }
    };
    KeptPlaces keptPlaces() const;
    // A place the map keeps a cell for shows tile 0, whatever a step wrote
    // there: at these places of `state`, or at all.
    void showStandIns(State &state, const QList<std::pair<bool, QPoint>> *places = nullptr) const;
    // Takes the cells kept at these places, found by place.
    QList<WithheldCell> takeWithheldCells(const QList<std::pair<bool, QPoint>> &places);
    // The same for places along rows, given in the order of places, and in
    // runs: a step that writes a whole map moves its kept cells in one piece.
    KeptRuns takeWithheldRuns(const std::vector<KeptCells::Stretch> &places);
    // The cells kept for places off a map of this size, and every object
    // layer cell when `objectLayer` is false: what a change of shape drops.
    KeptRuns takeWithheldRunsOutside(const QSize &size, bool objectLayer);
    void withholdRuns(const KeptRuns &cells);
    void showStandIns(State &state, const std::vector<KeptCells::Stretch> &places) const;
    void withholdSprites(const QList<WithheldSprite> &sprites);
    QList<WithheldSprite> takeWithheldSprites();
    void withholdPlacements(const QList<WithheldPlacement> &placements);
    QList<WithheldPlacement> takeWithheldPlacements();
    bool keepsAnything() const
    {
        return !_keptCells.isEmpty() || !_withheldSprites.isEmpty() || !_withheldPlacements.isEmpty();
    }

    // Whether a map pixel lies on the map as it is now.
    bool holdsPixel(const QPoint &pixel) const;
    // Where the content's (0, 0) stands on the map: rows and columns added
    // or removed at the start move it. Memory only.
    QPoint origin() const { return _origin; }
    void setOrigin(const QPoint &origin) { _origin = origin; }

    // What a kept thing shows, as it is now: the tile's index, the sprite
    // renumbered, whether the block exists. Null or negative while it is gone.
    struct Referents
    {
        std::function<int(const TileMap::TileData &, const IndexVersion &)> tile;
        std::function<std::optional<PlacedSprite>(const PlacedSprite &, const IndexVersion &)> sprite;
        std::function<bool(const QUuid &)> block;
    };
    // Looked up in the map's tile set and in the project that holds the map.
    Referents referents() const;

    using CellPlaces = QSet<std::pair<bool, QPoint>>;   // (object layer, cell)
    // The one way back for what the map keeps: every kept cell, sprite and
    // placement whose tile, sprite or block exists and which lies wholly
    // inside `state`'s shape is written into it; the rest stays kept. The
    // cells written go into `written`. True when `state` changed.
    bool putBack(State &state, const Referents &referents, CellPlaces *written = nullptr);
    // The same, listing the rows it writes in `rows` (tile layer, object layer).
    bool putBack(State &state, const Referents &referents, WrittenRows &rows);
    bool putBack(State &state, CellPlaces *written = nullptr) { return putBack(state, referents(), written); }
    // The same on the map itself.
    void putBack();

    void startKeepingRows();
    KeptRows takeKeptRows();

    // The tile layer as Next tilemap data. Written through a save file, so a
    // failure leaves an existing file as it was.
    bool exportData(const QString &fileName) const;
    // "<name>_tilemap.bin" directly inside dir.
    bool exportToDirectory(const QString &dir) const;
    // Fills the tile layer from a ".nxm" map of 2x2 blocks defined in a ".nxb"
    // file. Both files are checked completely first: on false the map is
    // unchanged. A file that cannot be opened or is empty is told in error,
    // when given, as a text for the user.
    bool importNxm(const QString &mapFile, const QString &blockFile, QString *error = nullptr);

Q_SIGNALS:
    void nameChanged(QString name);
    void resized(QPointer<Map> map);
    void restored(const Map::Restoration &change);

public Q_SLOTS:
    void setName(QString name);
    void setTileTransparencyIndex(int index) { _tileTransparencyIndex = index; }
    void setBackgroundTileIndex(int index) { _backgroundTileIndex = index; }
    // Keep single sprites showing the same bank entry when the bank's sprites
    // move or one is deleted; sprites that show an animation are left alone.
    void bankSpriteMoved(const QUuid &bank, int from, int to);
    void bankSpriteDeleted(const QUuid &bank, int index);
    // Takes off the sprites that show a deleted animation of the bank.
    void bankAnimationDeleted(const QUuid &bank, const QUuid &animation);

public:
    // What the slots do, on any sprite list. Deleting returns the sprites it
    // took off; restoring renumbers back and puts them in their places again.
    static void moveBankSprite(QList<PlacedSprite> &sprites, const QUuid &bank, int from, int to);
    static QList<PlacedSprite> deleteBankSprite(QList<PlacedSprite> &sprites, const QUuid &bank, int index);
    static void restoreBankSprite(QList<PlacedSprite> &sprites, const QUuid &bank, int index,
                                  const QList<PlacedSprite> &removed);
    static QList<PlacedSprite> deleteAnimationSprites(QList<PlacedSprite> &sprites, const QUuid &bank,
                                                      const QUuid &animation);

private:
    void changeEdge(void (TileMap::*change)(Lumivex::Position), Lumivex::Position where, QPoint shiftAtBegin);
    void moveObjects(const QPoint &offset);
    void takeSprites(const QList<PlacedSprite> &sprites, Restoration &change);
    // The placements and sprites of a restore, and its signal.
    void restoreLists(const State &state, Restoration &change);
    WithheldCell withheld(const KeptCells::Cell &cell) const;
    // A cell just taken from the map's kept cells, in map coordinates and `runs`'s numbering.
    void appendTaken(KeptRuns &runs, KeptCells::Cell cell) const;
    bool putBack(State &state, const Referents &referents, CellPlaces *written, TileMap::WrittenRows *writtenRows);
    // A kept cell is stood in for by tile 0, whatever the tile set does.
    void keepStandIns();

    QUuid _id = QUuid::createUuid();
    QString _name;
    QPointer<TileSet> _tileSet;
    QPointer<TileMap> _tileLayer;
    QPointer<TileMap> _objectLayer;
    QPointer<AnimatedBlocks> _animatedBlocks;
    QList<PlacedSprite> _sprites;
    KeptCells _keptCells;
    QList<WithheldSprite> _withheldSprites;
    QList<WithheldPlacement> _withheldPlacements;
    QPoint _origin;
    bool _gathering = false;
    std::vector<TileMap::CellRun> _gathered[2];   // tile layer, object layer
    // The layers gave the cells of tile 0, and so what stands in for kept
    // cells, another index since keepStandIns last ran.
    bool _standInsMoved = false;
    bool _spriteLayerVisible = true;
    bool _gridVisible = false;
    int _tileTransparencyIndex = -1;
    int _backgroundTileIndex = -1;
};

Q_DECLARE_METATYPE(Map::PlacedSprite)
Q_DECLARE_METATYPE(Map::Restoration)

// 16-bit little-endian words until the end of the file, a trailing odd byte
// read as a last word; empty when the file cannot be opened, with why in
// error, when given. At most maxWords words are read when maxWords is not
// negative.
QList<qint16> readLittleEndianWords(const QString &fileName, qint64 maxWords = -1, QString *error = nullptr);
