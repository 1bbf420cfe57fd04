#pragma once

#include "entryorder.h"
#include "indexversion.h"
#include "missingindexlog.h"
#include "orderkey.h"
#include "palette.h"
#include "tile.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>
#include <type_traits>

class MapObjects;

// An ordered list of 8x8 tiles and the palette they are shown in. Structural
// edits are bracketed by structureAboutToChange and structureChanged(text), the
// text naming the undo step.
class TileSet final : public QObject
{
    Q_OBJECT

public:
    // One tile of an undo snapshot.
    struct TileRecord
    {
        QImage image;
        int offset = 0;
        int attributes = 0;
        int value = 0;

        bool operator==(const TileRecord &) const = default;
    };
    using State = QList<TileRecord>;

    explicit TileSet(int tileCount, QObject *parent = nullptr);
    ~TileSet() override;

    QUuid id() const { return _id; }
    void setId(const QUuid &id) { _id = id; }
    QString name() const { return _name; }
    bool isHiRes() const { return _hiRes; }
    int count() const { return int(_tiles.size()); }

    QPointer<Palette> palette() const { return _palette; }
    // Null when no palette is linked or it no longer exists.
    QUuid paletteId() const;

    // Null for an index outside the set.
    Tile *tile(int index) const;
    QImage *image(int index) const;
    // Emits tileChanged, so that maps and views drop what they drew of the tile.
    // A write that no step records is to be counted by changedWithoutStep.
    void setTileImage(int index, const QImage &image);
    // No signal: callers follow with setTileImage or notifyImageChanged. A
    // change made without a step, as the imports of pictures into tiles are.
    void setTileOffset(int index, int offset);
    // 0 for an index outside the set.
    int tileOffset(int index) const;
    // How every view draws a tile: its pixels moved to the bank `offset` and
    // oriented. Always drawable: the colour table has 256 entries. An index
    // outside the set gives a blank (transparent) 8x8 image and is logged once.
    QImage tileImage(int index, bool rotate, bool flip, bool mirror, int offset) const;

    void copyTile(int from, int to);
    void moveTile(int from, int to);

    // Replaces every tile by clones of the source's tiles. No signal.
    void copyTiles(const TileSet *source);

    State state() const;
    // Replaces every tile by the snapshot's; emits only restored.
    void restore(const State &state);

    // The numbering of the tiles: each insert, delete and move makes a new one;
    // undo and redo of those edits set it back.
    IndexVersion indexVersion() const { return _indexVersion; }
    void setIndexVersion(const IndexVersion &version) { _indexVersion = version; }

    // Undo and redo of structural edits work on entries: a tile keeps its
    // entry while it moves, and a deleted tile is kept out of the set, with
    // its pixels and attributes, until an undo puts it back. The tiles stand
    // in the order of their entries' keys, so where an entry is depends only
    // on the keys the steps still applied gave it. None of these emits a
    // structural signal; the ones that change the list emit restored.
    // -1 while the entry is out of the set.
    int indexOfEntry(quint64 entry) const { return _order.indexOf(entry); }
    const QList<quint64> &entries() const { return _order.entries(); }
    const QList<OrderKey> &keys() const { return _order.keys(); }
    // Writes the picture and palette offset of an entry in the set or kept out of it.
    void setEntryPicture(quint64 entry, const QImage &image, int offset);
    // The picture and palette offset of an entry in the set or kept out of
    // it; a null image for an entry the set does not know.
    TileRecord entryPicture(quint64 entry) const;
    // One more reason to keep the entry out; the change, when it leaves the set now.
    std::optional<IndexChange> withdrawEntry(quint64 entry);
    // One reason less; the change, when it comes back now, at its key.
    std::optional<IndexChange> reinstateEntry(quint64 entry);
    // The key of an entry in the set or kept out of it; empty when unknown.
    OrderKey entryKey(quint64 entry) const { return _order.key(entry); }
    // Gives an entry another key, which moves it when it is in the set.
    std::optional<IndexChange> setEntryKey(quint64 entry, const OrderKey &key);
    // How many changes made without a step wrote the entry's picture: the
    // undo log tells by it that one came, even when a later one put back
    // what it found.
    quint64 unrecordedChanges(quint64 entry) const { return _unrecorded.value(entry); }
    // Counts a write into the tile at index that no step records.
    void changedWithoutStep(int index);

    // Block sets register themselves by id; a second registration of an id changes
    // nothing. MapObjects is only declared here, so the id is read where the
    // caller instantiates this with the complete type.
    template<typename BlockSet = MapObjects>
    void addBlockSet(std::type_identity_t<QPointer<BlockSet>> blockSet)
    {
        if (blockSet && !_blockSets.contains(blockSet->id()))
            _blockSets.insert(blockSet->id(), blockSet);
    }
    // Hash order; entries of destroyed block sets read as null.
    QList<QPointer<MapObjects>> blockSets() const { return _blockSets.values(); }

    // The PNG strip of the project file: 8 pixels wide, 8 rows per tile. A set
    // without tiles writes an 8x1 strip, since PNG has no empty image.
    QByteArray imageData(const Palette *palette) const;
    // That strip as an indexed picture, with the palette's colours or 256
    // black ones; null when it would be too tall for a picture.
    QImage stripImage(const Palette *palette) const;
    // Reads a strip back into the existing tiles; false (tiles unchanged) when it
    // does not decode or does not fit the current count.
    bool loadImageData(const QByteArray &data);
    // The same for a strip already decoded; it must be Indexed8.
    bool loadImage(const QImage &strip);

    // Tile data files. Every export writes through a save file, so a failed
    // write leaves an existing file as it was.
    bool exportNxt(const QString &fileName) const;
    // "<name>_tiles.nxt" directly inside dir.
    bool exportToDirectory(const QString &dir) const;
    // Tiles first to last (1-based, clamped to the set), 64 bytes each; rotate
    // transposes each tile.
    bool exportRaw(const QString &fileName, int first, int last, bool rotate) const;
    bool exportAttributes(const QString &fileName) const;
    bool exportAttributesAsm(const QString &fileName) const;

Q_SIGNALS:
    void nameChanged(QString name);
    // A request to repaint: after a palette colour change the index is 0.
    void tileChanged(int index);
    void tileDeleted(int index);
    void tileInserted(int index);
    // During moveTile; receivers exchange the two indexes and must not read the
    // tile list, which lacks the moved tile until the move ends.
    void tileSwapped(int first, int second);
    void structureAboutToChange();
    void structureChanged(QString text);
    void restored();

public Q_SLOTS:
    void setName(QString name);
    void setHiRes(bool hiRes) { _hiRes = hiRes; }
    void setPalette(QPointer<Palette> palette);
    void notifyImageChanged(int index);
    // Reads a ZX Spectrum character set into the tiles from `index` on; false
    // when the file cannot be read or is empty, the index is negative, or it
    // ends inside a glyph (the whole glyphs before it stay imported). Why goes
    // to error, when given, as a text for the user.
    bool importZXFont(int index, int foreIndex, int backIndex, int offset, QString filename,
                      QString *error = nullptr);
    // The picture's colours are matched to the palette; the tile stays 8x8
    // (a larger picture is cut to its top-left corner, a smaller one padded with 0).
    void importImage(int index, QImage image, int offset);
    // 32 bytes per tile from tile 0; false when the file cannot be opened or
    // is empty, with why in error, when given, as a text for the user.
    bool importNxt(QString filename, QString *error = nullptr);
    void clearImage(int index);
    void deleteTile(int index);
    void insertTile(int index);

private Q_SLOTS:
    void updateColour(int index, QColor colour);

private:
    bool isValid(int index) const { return index >= 0 && index < _tiles.size(); }
    // An 8x8 indexed image of index 0 with the palette's colours (none without one).
    QImage blankTileImage() const;
    void deleteTiles();
    static TileRecord recordOf(const Tile *tile);
    // A new tile of the set holding what a record kept.
    Tile *tileFrom(const TileRecord &record);
    // Takes the tile at index out, kept with its entry for an undo; the entry.
    quint64 withdrawTile(int index);

    QUuid _id;
    QString _name;
    bool _hiRes = false;
    QList<Tile *> _tiles;
    QPointer<Palette> _palette;
    QHash<QUuid, QPointer<MapObjects>> _blockSets;
    IndexVersion _indexVersion = IndexVersion::start();
    // One entry per tile, in the order of the tiles; deleted tiles are kept with theirs.
    EntryOrder<TileRecord> _order;
    QHash<quint64, quint64> _unrecorded;
    mutable MissingIndexLog _missingTiles{"Image index out of range"};
};
