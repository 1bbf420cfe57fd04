/*
 * Owns the tiles of a set, each parented to it, and keeps beside them an ordering of stable
 * entries (`_order`) that follows each tile through inserts, deletions and moves and holds deleted
 * tiles as records for undo. Each structural edit emits structureAboutToChange before it touches
 * `_tiles`, then its own signal, then structureChanged with the step's label, and appends an
 * IndexChange to `_indexVersion`. The entry methods act on a tile whether it is live or withdrawn,
 * and report their change through restored instead. The pictures are stored as one Indexed8 PNG
 * strip, one tile below the next.
 */
#include "tileset.h"

#include "nximage.h"
#include "picturefile.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>

#include <cstring>
#include <limits>
#include <utility>

// A negative count gives an empty set: the reserve is clamped to zero and the loop does not run.
// Once the tiles exist, renew gives each one a fresh entry.
TileSet::TileSet(int tileCount, QObject *parent)
    : QObject(parent)
    , _id(QUuid::createUuid())
{
    _tiles.reserve(qMax(tileCount, 0));
    for (int i = 0; i < tileCount; ++i)
        _tiles.append(new Tile(0, this));
    _order.renew(_tiles.size());
}

TileSet::~TileSet() = default;

QUuid TileSet::paletteId() const
{
    return _palette ? _palette->id() : QUuid();
}

Tile *TileSet::tile(int index) const
{
    return isValid(index) ? _tiles.at(index) : nullptr;
}

QImage *TileSet::image(int index) const
{
    return isValid(index) ? _tiles.at(index)->image() : nullptr;
}

void TileSet::setTileImage(int index, const QImage &image)
{
    if (!isValid(index))
        return;
    _tiles.at(index)->setImage(image);
    Q_EMIT tileChanged(index);
}

void TileSet::setTileOffset(int index, int offset)
{
    if (!isValid(index) || _tiles.at(index)->offset() == offset)
        return;
    _tiles.at(index)->setOffset(offset);
    changedWithoutStep(index);
}

// The count is kept per entry, not per index, so it stays with the tile when moves change its
// index.
void TileSet::changedWithoutStep(int index)
{
    if (isValid(index))
        ++_unrecorded[_order.entries().at(index)];
}

int TileSet::tileOffset(int index) const
{
    return isValid(index) ? _tiles.at(index)->offset() : 0;
}

QImage TileSet::tileImage(int index, bool rotate, bool flip, bool mirror, int offset) const
{
    // A missing tile is reported with the set's current count. Every such cell gets the same
    // shared, fully transparent image.
    if (!isValid(index)) {
        _missingTiles.report(index, count());
        // Every view draws this with QPainter, so it carries a colour table:
        // a cell naming a tile the set does not hold draws blank.
        static const QImage blank = [] {
            QImage image(Tile::Size, Tile::Size, QImage::Format_Indexed8);
            image.setColorTable(QList<QRgb>(256, qRgba(0, 0, 0, 0)));
            image.fill(0);
            return image;
        }();
        return blank;
    }
    return drawableImage(_tiles.at(index)->render(rotate, flip, mirror, offset));
}

void TileSet::setName(QString name)
{
    if (name == _name)
        return;
    _name = name;
    Q_EMIT nameChanged(_name);
}

void TileSet::setPalette(QPointer<Palette> palette)
{
    if (_palette)
        _palette->disconnect(this);
    _palette = palette;
    if (_palette)
        connect(_palette, &Palette::colourChanged, this, &TileSet::updateColour);
}

// Each live tile and each kept record takes the palette's colour. tileChanged(0) is emitted once
// for the whole set, not once per tile.
void TileSet::updateColour(int index, QColor colour)
{
    Q_UNUSED(colour);
    // The signal carries the snapped colour, but undo restores words whose
    // expansion differs from it; the palette's own colour is what the tiles show.
    if (!_palette || index < 0 || index >= Palette::ColourCount)
        return;
    const QColor shown = QColor::fromRgb(_palette->colourTable().at(index));
    for (Tile *tile : std::as_const(_tiles))
        tile->setColour(index, shown);
    // Tiles kept out for an undo come back in today's colours.
    _order.forEachKept([index, shown](TileRecord &record) {
        QImage &image = record.image;
        // Kept images deeper than 8 bits have no colour table to patch, so they are skipped. A
        // table shorter than the index is grown first.
        if (image.depth() > 8)
            return;
        if (index >= image.colorCount())
            image.setColorCount(index + 1);
        image.setColor(index, shown.rgb());
    });
    Q_EMIT tileChanged(0);
}

void TileSet::notifyImageChanged(int index)
{
    Q_EMIT tileChanged(index);
}

QImage TileSet::blankTileImage() const
{
    QImage image(Tile::Size, Tile::Size, QImage::Format_Indexed8);
    if (_palette)
        image.setColorTable(_palette->colourTable());
    image.fill(0);
    return image;
}

void TileSet::clearImage(int index)
{
    if (!isValid(index))
        return;
    _tiles.at(index)->setImage(blankTileImage());
    Q_EMIT tileChanged(index);
}

void TileSet::importImage(int index, QImage image, int offset)
{
    if (!isValid(index) || !_palette || image.isNull())
        return;
    // Only the top left tile is kept: convert no more of a large picture.
    NxImage converter;
    converter.setImage(image.copy(0, 0, qMin(image.width(), Tile::Size), qMin(image.height(), Tile::Size)));
    const QImage remapped = converter.remap(_palette);
    if (remapped.isNull())
        return;

    // A tile is always 8x8, whatever size the picture had.
    QImage tileImage = blankTileImage();
    const int width = qMin(remapped.width(), Tile::Size);
    const int height = qMin(remapped.height(), Tile::Size);
    for (int y = 0; y < height; ++y)
        std::memcpy(tileImage.scanLine(y), remapped.constScanLine(y), width);

    Tile *tile = _tiles.at(index);
    tile->setOffset(offset);
    tile->setImage(tileImage);
    // The offset and picture change without an undo step, so the entry's unrecorded count goes up.
    changedWithoutStep(index);
    Q_EMIT tileChanged(index);
}

void TileSet::insertTile(int index)
{
    // An index equal to the count appends; anything outside 0..count is ignored with no signal.
    if (index < 0 || index > _tiles.size())
        return;
    Q_EMIT structureAboutToChange();
    // New tiles here start with offset 1, while the constructor's start with 0.
    _tiles.insert(index, new Tile(1, this));
    const quint64 entry = _order.insertNew(index);
    _indexVersion = _indexVersion.after({IndexChange::Kind::Insert, index, index, entry});
    Q_EMIT tileInserted(index);
    Q_EMIT structureChanged(tr("Insert Tile"));
}

void TileSet::deleteTile(int index)
{
    if (!isValid(index))
        return;
    Q_EMIT structureAboutToChange();
    // Kept for the undo of the deletion.
    const quint64 entry = withdrawTile(index);
    _indexVersion = _indexVersion.after({IndexChange::Kind::Delete, index, index, entry});
    Q_EMIT tileDeleted(index);
    Q_EMIT structureChanged(tr("Delete Tile"));
}

void TileSet::copyTile(int from, int to)
{
    if (!isValid(from) || !isValid(to) || from == to)
        return;
    Q_EMIT structureAboutToChange();
    const Tile *source = _tiles.at(from);
    Tile *target = _tiles.at(to);
    target->setImage(*source->image());
    target->setOffset(source->offset());
    Q_EMIT tileChanged(to);
    Q_EMIT structureChanged(tr("Copy Tile"));
}

// The move is made one adjacent step at a time, with one tileSwapped per step, so listeners can
// compose the swaps. For example, moving 2 to 5 shifts the tiles from 3, 4 and 5 down and emits
// (2,3), (3,4), (4,5). After these three swaps the tile from 2 ends at 5.
void TileSet::moveTile(int from, int to)
{
    if (!isValid(from) || !isValid(to) || from == to)
        return;
    Q_EMIT structureAboutToChange();
    Tile *held = _tiles.at(from);
    if (from < to) {
        for (int k = from; k < to; ++k) {
            _tiles[k] = _tiles.at(k + 1);
            Q_EMIT tileSwapped(k, k + 1);
        }
    } else {
        for (int k = from; k > to; --k) {
            _tiles[k] = _tiles.at(k - 1);
            Q_EMIT tileSwapped(k, k - 1);
        }
    }
    _tiles[to] = held;
    // The ordering moves the entry to match, so every entry still names the tile at its index.
    const quint64 entry = _order.move(from, to);
    _indexVersion = _indexVersion.after({IndexChange::Kind::Move, from, to, entry});
    Q_EMIT structureChanged(tr("Move Tile"));
}

void TileSet::deleteTiles()
{
    // The list is emptied before any tile is destroyed, so nothing sees `_tiles` holding deleted
    // pointers. This does not renew `_order`; copyTiles and restore do that afterwards.
    const QList<Tile *> old = std::exchange(_tiles, {});
    qDeleteAll(old);
}

void TileSet::copyTiles(const TileSet *source)
{
    if (!source)
        return;
    // Clone first: the source may be this set.
    QList<Tile *> clones;
    clones.reserve(source->_tiles.size());
    for (const Tile *tile : source->_tiles) {
        Tile *clone = tile->clone().release();
        clone->setParent(this);
        clones.append(clone);
    }
    // No signal is emitted here; the caller is left to announce the replacement.
    deleteTiles();
    _tiles = std::move(clones);
    _order.renew(_tiles.size());
}

TileSet::State TileSet::state() const
{
    State state;
    state.reserve(_tiles.size());
    for (const Tile *tile : _tiles)
        state.append(recordOf(tile));
    return state;
}

void TileSet::restore(const State &state)
{
    // Every tile is rebuilt from its record, with fresh entries, and restored tells listeners the
    // set changed as a whole.
    deleteTiles();
    _tiles.reserve(state.size());
    for (const TileRecord &record : state)
        _tiles.append(tileFrom(record));
    _order.renew(_tiles.size());
    Q_EMIT restored();
}

TileSet::TileRecord TileSet::recordOf(const Tile *tile)
{
    return {*tile->image(), tile->offset(), tile->attributes(), tile->value()};
}

Tile *TileSet::tileFrom(const TileRecord &record)
{
    auto *tile = new Tile(record.offset, this);
    tile->setImage(record.image);
    tile->setAttributes(record.attributes);
    tile->setValue(record.value);
    return tile;
}

quint64 TileSet::withdrawTile(int index)
{
    // The record is handed to the ordering before the tile is deleted, so the picture, offset,
    // attributes and value stay available for reinstateEntry.
    Tile *tile = _tiles.takeAt(index);
    const quint64 entry = _order.withdraw(index, recordOf(tile));
    delete tile;
    return entry;
}

void TileSet::setEntryPicture(quint64 entry, const QImage &image, int offset)
{
    // A live entry is written through setTileImage, which emits tileChanged. A withdrawn one only
    // has its kept record updated, with no signal. An unknown entry is ignored.
    const int index = indexOfEntry(entry);
    if (index >= 0) {
        _tiles.at(index)->setOffset(offset);
        setTileImage(index, image);
        return;
    }
    if (TileRecord *kept = _order.kept(entry)) {
        kept->image = image;
        kept->offset = offset;
    }
}

TileSet::TileRecord TileSet::entryPicture(quint64 entry) const
{
    const int index = indexOfEntry(entry);
    // A live tile yields only its picture and offset, leaving the other record fields at their
    // defaults. A kept record is returned whole, and an unknown entry gives an empty record.
    if (index >= 0)
        return {*_tiles.at(index)->image(), _tiles.at(index)->offset()};
    if (const TileRecord *kept = _order.kept(entry))
        return *kept;
    return {};
}

std::optional<IndexChange> TileSet::withdrawEntry(quint64 entry)
{
    // When holdOut returns true, or the entry is not live, the tiles are left as they are and no
    // change is returned.
    if (_order.holdOut(entry))
        return std::nullopt;
    const int index = indexOfEntry(entry);
    if (index < 0)
        return std::nullopt;
    // Unlike deleteTile, this emits restored instead of the structure signals. The change is
    // returned so the caller can apply it to the layers.
    withdrawTile(index);
    const IndexChange change{IndexChange::Kind::Delete, index, index, entry};
    _indexVersion = _indexVersion.after(change);
    Q_EMIT restored();
    return change;
}

std::optional<IndexChange> TileSet::reinstateEntry(quint64 entry)
{
    // The ordering decides where the tile goes back; the tile is rebuilt from its kept record at
    // that index.
    const auto back = _order.reinstate(entry);
    if (!back)
        return std::nullopt;
    const int index = back->index;
    _tiles.insert(index, tileFrom(back->kept));
    const IndexChange change{IndexChange::Kind::Insert, index, index, entry};
    _indexVersion = _indexVersion.after(change);
    Q_EMIT restored();
    return change;
}

std::optional<IndexChange> TileSet::setEntryKey(quint64 entry, const OrderKey &key)
{
    const std::optional<IndexChange> change = _order.setKey(entry, key);
    if (!change)
        return std::nullopt;
    // `_tiles` follows whatever move the ordering made for the new key, so the list and the
    // entries keep the same order.
    _tiles.move(change->from, change->to);
    _indexVersion = _indexVersion.after(*change);
    Q_EMIT restored();
    return change;
}

QImage TileSet::stripImage(const Palette *palette) const
{
    const qint64 count = _tiles.size();
    // PNG cannot hold an empty image, so a set without tiles stores one blank row.
    const qint64 height = count == 0 ? 1 : count * Tile::Size;
    if (height > std::numeric_limits<int>::max())
        return {};
    QImage strip(Tile::Size, int(height), QImage::Format_Indexed8);
    if (strip.isNull())
        return {};
    // Without a palette the table is ColourCount entries, all 0.
    strip.setColorTable(palette ? palette->colourTable() : QList<QRgb>(Palette::ColourCount, 0));
    strip.fill(0);
    for (qint64 k = 0; k < count; ++k) {
        const QImage *image = _tiles.at(k)->image();
        const int rows = qMin(image->height(), Tile::Size);
        const int bytes = qMin(image->bytesPerLine(), Tile::Size);
        // A tile that is not Indexed8 is skipped, so its rows stay at index 0. Each copy is capped
        // at Tile::Size rows and bytes.
        if (image->format() != QImage::Format_Indexed8)
            continue;
        for (int y = 0; y < rows; ++y)
            std::memcpy(strip.scanLine(int(k * Tile::Size + y)), image->constScanLine(y), bytes);
    }
    return strip;
}

QByteArray TileSet::imageData(const Palette *palette) const
{
    const QImage strip = stripImage(palette);
    if (strip.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!writePicture(strip, &buffer, "png"))
        return {};
    return data;
}

bool TileSet::loadImageData(const QByteArray &data)
{
    const qint64 count = _tiles.size();
    // An empty set accepts empty data as its saved form.
    if (count == 0 && data.isEmpty())
        return true;

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Check the declared size before the image is decoded and allocated.
    const QSize declared = reader.size();
    const qint64 expectedHeight = count == 0 ? 1 : count * Tile::Size;
    // For example, four tiles expect 8 x 32. When the reader cannot tell the size, the check is
    // left to loadImage after decoding.
    if (declared.isValid() && (declared.width() != Tile::Size || declared.height() != expectedHeight))
        return false;
    return loadImage(reader.read());
}

bool TileSet::loadImage(const QImage &strip)
{
    const qint64 count = _tiles.size();
    const qint64 expectedHeight = count == 0 ? 1 : count * Tile::Size;
    // The strip must match the current tile count; loading never adds or removes tiles. On false,
    // every tile is left as it was.
    if (strip.isNull() || strip.format() != QImage::Format_Indexed8 || strip.width() != Tile::Size
        || strip.height() != expectedHeight)
        return false;

    // Each tile is a copy of one picture that already has the strip's colours,
    // so the colour table is shared rather than set (and scanned) per tile.
    QImage prototype(Tile::Size, Tile::Size, QImage::Format_Indexed8);
    prototype.setColorTable(strip.colorTable());
    for (qint64 k = 0; k < count; ++k) {
        // Writing to the copy's scan lines detaches it from the prototype, so each tile gets its
        // own pixels while starting from the shared colour table.
        QImage image = prototype;
        for (int y = 0; y < Tile::Size; ++y)
            std::memcpy(image.scanLine(y), strip.constScanLine(int(k * Tile::Size + y)), Tile::Size);
        _tiles.at(k)->setImage(image);
    }
    return true;
}
