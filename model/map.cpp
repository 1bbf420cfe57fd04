/*
 * Holds one map: a tile layer and an object layer of cells, the tile set they draw from, the
 * animated blocks placed on the object layer, and sprites placed in pixels. Cells, sprites and
 * block placements can be withheld and later put back by putBack once Referents find what they
 * show again. Everything withheld is stored relative to _origin, which moveObjects shifts whenever
 * rows or columns change at the beginning, so withheld things stay with their content. state()
 * snapshots the layers and lists; restore, editInPlace or restoreRows write a snapshot back and
 * end in restoreLists, which emits restored.
 */
#include "map.h"

#include "mapobjects.h"
#include "project.h"
#include "spriteanim.h"
#include "spritebank.h"
#include "tileanimation.h"

#include <QMultiHash>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>

namespace {

bool insidePixels(const QPoint &position, const QSize &cells)
{
    // Cells are 8 pixels a side, widened to 64 bits before multiplying. With 32x24 cells, pixels
    // run 0..255 by 0..191, so (255,191) is inside and (256,0) is not.
    const qint64 width = qint64(cells.width()) * 8;
    const qint64 height = qint64(cells.height()) * 8;
    return position.x() >= 0 && position.y() >= 0 && position.x() < width && position.y() < height;
}

} // namespace

int Map::PlacedSprite::frameAt(int frameCount, int delay, qint64 tick) const
{
    if (frameCount <= 0)
        return 0;
    const qint64 count = frameCount;
    // startFrame is clamped into the animation, so an out-of-range start still gives a valid
    // frame.
    const qint64 start = std::clamp<qint64>(startFrame, 0, count - 1);
    if (delay <= 0 || tick < initialDelay)
        return int(start);
    // One run shows each frame for delay ticks, and a period adds repeatDelay, never negative;
    // period is at least 1 here. Take 4 frames, delay 5, repeatDelay 10, initialDelay 3,
    // startFrame 1. Tick 10 gives t 7, frame 1, shown as 2. Tick 28 gives t 25, past the 20-tick
    // run, so frame 3, shown as 0.
    const qint64 running = count * delay;
    const qint64 period = running + std::max<qint64>(repeatDelay, 0);
    const qint64 t = (tick - initialDelay) % period;
    // The last frame stays up during the pause between runs.
    const qint64 frame = t < running ? t / delay : count - 1;
    // Frames count on from the start frame and wrap round the animation.
    return int((frame + start) % count);
}

bool Map::PlacedSprite::operator==(const PlacedSprite &other) const
{
    // key is not among the fields compared, so two sprites that differ only in key are equal.
    return bank == other.bank && animation == other.animation && sprite == other.sprite
           && position == other.position && mirror == other.mirror && flip == other.flip && rotate == other.rotate
           && startFrame == other.startFrame && initialDelay == other.initialDelay
           && repeatDelay == other.repeatDelay && paletteOffset == other.paletteOffset && name == other.name;
}

quint64 Map::newSpriteKey()
{
    // Maps may be read on other threads while a project loads.
    static std::atomic<quint64> next{1};
    // Keys start at 1 and only grow, so 0 never names a sprite and the rest of the file treats it
    // as no key. A later key always sorts after an earlier one.
    return next++;
}

Map::Map(const QString &name, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _animatedBlocks(new AnimatedBlocks(this))
{
}

void Map::setName(QString name)
{
    // Setting the same name emits nothing.
    if (name == _name)
        return;
    _name = name;
    Q_EMIT nameChanged(_name);
}

void Map::setTileLayerVisible(bool visible)
{
    if (_tileLayer)
        _tileLayer->setVisible(visible);
}

void Map::setObjectLayerVisible(bool visible)
{
    if (_objectLayer)
        _objectLayer->setVisible(visible);
}

void Map::setLayers(TileMap *tiles, TileMap *objects)
{
    _tileLayer = tiles;
    _objectLayer = objects;
}

void Map::setTileSet(QPointer<TileSet> tiles)
{
    // disconnect(this) drops every connection from the old tile set to this map, structureChanged
    // included, before the new ones are made.
    if (_tileSet)
        _tileSet->disconnect(this);
    _tileSet = tiles;
    if (_tileSet) {
        // Tile indexes in both layers follow deletions and insertions in the set. An insertion at
        // 0, or a swap touching 0, moves what tile 0 was, which keepStandIns later repairs.
        connect(_tileSet, &TileSet::tileDeleted, this, [this](int index) { shiftTileIndices(index, -1); });
        connect(_tileSet, &TileSet::tileInserted, this, [this](int index) {
            shiftTileIndices(index, 1);
            _standInsMoved |= index == 0;
        });
        connect(_tileSet, &TileSet::tileSwapped, this,
                [this](int first, int second) { _standInsMoved |= first == 0 || second == 0; });
    }
    // Without a tile layer, the set is stored and its index signals are connected, but the layers
    // are not told and structureChanged is not connected.
    if (!_tileLayer) {
        qWarning("_tileMap==nullptr");
        return;
    }
    _tileLayer->setTileSet(_tileSet);
    if (_objectLayer)
        _objectLayer->setTileSet(_tileSet);
    // After the layers have followed the change.
    if (_tileSet)
        connect(_tileSet, &TileSet::structureChanged, this, &Map::keepStandIns);
}

void Map::keepStandIns()
{
    // What stands in for a kept cell shows tile 0: only a change that gave
    // tile 0's cells another index moved it, and only then are the kept
    // cells walked.
    if (!std::exchange(_standInsMoved, false) || _keptCells.isEmpty())
        return;
    State now = state();
    bool changed = false;
    _keptCells.forEach([&](const KeptCells::Cell &kept) {
        TileMap::Rows &rows = kept.objectLayer() ? now.objectCells : now.tileCells;
        // Adding _origin turns a kept cell's content place into its place on the map now. Places
        // outside the rows, and cells already showing tile 0, are skipped.
        const QPoint p = QPoint(kept.x, kept.y) + _origin;
        if (p.y() < 0 || p.y() >= rows.size() || p.x() < 0 || p.x() >= rows.at(p.y()).size()
            || rows.at(p.y()).at(p.x()).index == 0)
            return;
        rows[p.y()][p.x()].index = 0;
        changed = true;
    });
    if (changed)
        restore(now);
}

void Map::showStandIns(State &state, const QList<std::pair<bool, QPoint>> *places) const
{
    // Writes index 0 only where the cell does not show it already, keeping the rest of the cell's
    // data. Places outside the layer are ignored.
    auto standIn = [&state](bool objectLayer, const QPoint &p) {
        TileMap::Rows &rows = objectLayer ? state.objectCells : state.tileCells;
        if (p.y() >= 0 && p.y() < rows.size() && p.x() >= 0 && p.x() < rows.at(p.y()).size()
            && rows.at(p.y()).at(p.x()).index != 0)
            rows[p.y()][p.x()].index = 0;
    };
    if (places) {
        // Asked together: a step's places come in order, and the kept cells
        // are then walked forward once rather than searched for each.
        std::vector<KeptCells::Place> inContent;
        inContent.reserve(size_t(places->size()));
        for (const auto &[objectLayer, cell] : *places)
            inContent.push_back({objectLayer, cell - _origin});
        // containsEach answers for every place, in the order given.
        const std::vector<bool> kept = _keptCells.containsEach(inContent);
        for (qsizetype i = 0; i < places->size(); ++i) {
            if (kept[size_t(i)])
                standIn(places->at(i).first, places->at(i).second);
        }
        return;
    }
    _keptCells.forEach([&](const KeptCells::Cell &kept) {
        standIn(kept.objectLayer(), QPoint(kept.x, kept.y) + _origin);
    });
}

Map::KeptPlaces Map::keptPlaces() const
{
    KeptPlaces places;
    // Gives an empty KeptPlaces when nothing is kept or there is no tile layer.
    if (_keptCells.isEmpty() || !_tileLayer)
        return places;
    // Index 0 is the tile layer and 1 the object layer. A missing object layer has an empty size,
    // so no object cell fits.
    const QSize sizes[2] = {_tileLayer->size(), _objectLayer ? _objectLayer->size() : QSize()};
    places.width = sizes[0].width();
    _keptCells.forEach([&](const KeptCells::Cell &kept) {
        const int layer = kept.objectLayer() ? 1 : 0;
        const QPoint p = QPoint(kept.x, kept.y) + _origin;
        // An object layer whose width differs from the tile layer's is skipped, since both grids
        // index with places.width.
        if (p.x() < 0 || p.y() < 0 || p.x() >= sizes[layer].width() || p.y() >= sizes[layer].height()
            || sizes[layer].width() != places.width)
            return;
        std::vector<bool> &flags = places.layers[layer];
        // A layer's grid is allocated on its first kept cell, one flag per cell, row by row: the
        // flag for (x,y) sits at y*width+x.
        if (flags.empty())
            flags.resize(size_t(sizes[layer].width()) * size_t(sizes[layer].height()));
        flags[size_t(p.y()) * size_t(places.width) + size_t(p.x())] = true;
    });
    return places;
}

void Map::shiftTileIndices(int index, int delta)
{
    // While gathering, each layer is given its own list, _gathered[0] for tiles and _gathered[1]
    // for objects; takeGatheredCells later turns these into cells.
    if (_tileLayer)
        _tileLayer->adjustTileIndices(index, delta, _gathering ? &_gathered[0] : nullptr);
    if (_objectLayer)
        _objectLayer->adjustTileIndices(index, delta, _gathering ? &_gathered[1] : nullptr);
}

qint64 Map::dataSize() const
{
    if (!_tileLayer)
        return 0;
    const QSize size = _tileLayer->size();
    // Counts two bytes per tile-layer cell, so 32x24 cells give 1536. The object layer is not
    // counted.
    return qint64(size.width()) * size.height() * 2;
}

bool Map::setTile(const QPoint &cell, const TileMap::TileData &data)
{
    return _tileLayer && _tileLayer->setTile(cell, data);
}

void Map::fill(const QRect &cells, int index, bool rotate, bool flip, bool mirror, bool set)
{
    if (_tileLayer)
        _tileLayer->fill(cells, index, rotate, flip, mirror, set);
}

void Map::paste(const QPoint &cell, const QMimeData *data)
{
    if (_tileLayer)
        _tileLayer->paste(cell, data);
}

void Map::resetPaletteOffsets()
{
    if (_tileLayer)
        _tileLayer->updateOffsets();
}

void Map::addRow(Lumivex::Position where)
{
    addRows(where, 1);
}

void Map::addColumn(Lumivex::Position where)
{
    addColumns(where, 1);
}

void Map::addRows(Lumivex::Position where, int count)
{
    if (!_tileLayer || count <= 0)
        return;
    _tileLayer->addRows(where, count);
    if (_objectLayer)
        _objectLayer->addRows(where, count);
    // Rows added at the beginning push the content down by count cells, so _origin and everything
    // placed follow it. Rows added at the end move nothing.
    moveObjects(where == Lumivex::Begin ? QPoint(0, count) : QPoint(0, 0));
}

void Map::addColumns(Lumivex::Position where, int count)
{
    if (!_tileLayer || count <= 0)
        return;
    _tileLayer->addColumns(where, count);
    if (_objectLayer)
        _objectLayer->addColumns(where, count);
    moveObjects(where == Lumivex::Begin ? QPoint(count, 0) : QPoint(0, 0));
}

void Map::removeRow(Lumivex::Position where)
{
    changeEdge(&TileMap::removeRow, where, QPoint(0, -1));
}

void Map::removeColumn(Lumivex::Position where)
{
    changeEdge(&TileMap::removeColumn, where, QPoint(-1, 0));
}

// One row or column added or removed on both layers; what sits on the map moves
// with its cells, which only happens when the edit is at the beginning.
void Map::changeEdge(void (TileMap::*change)(Lumivex::Position), Lumivex::Position where, QPoint shiftAtBegin)
{
    if (!_tileLayer)
        return;
    (_tileLayer.data()->*change)(where);
    if (_objectLayer)
        (_objectLayer.data()->*change)(where);
    // Removing a row at the beginning passes (0,-1): the content moves up, and moveObjects drops
    // whatever ends up outside.
    moveObjects(where == Lumivex::Begin ? shiftAtBegin : QPoint(0, 0));
}

void Map::resize(const QSize &size, Qt::Alignment alignment)
{
    if (!_tileLayer) {
        qWarning("_tileMap==nullptr");
        return;
    }
    // The tile layer's offset says where its old content landed for this alignment. The object
    // layer is resized the same way, and the one offset moves the origin and everything placed.
    const QPoint offset = _tileLayer->resize(size, alignment);
    if (_objectLayer)
        _objectLayer->resize(size, alignment);
    moveObjects(offset);
    Q_EMIT resized(QPointer<Map>(this));
}

void Map::withholdCells(const QList<WithheldCell> &cells)
{
    if (cells.isEmpty())
        return;
    std::vector<KeptCells::Cell> batch;
    batch.reserve(size_t(cells.size()));
    // A batch mostly shares one numbering.
    const IndexVersion *last = nullptr;
    int slot = 0;
    for (const WithheldCell &cell : cells) {
        // slotOf is asked again only when a cell's numbering differs from the cell before it, so
        // versions A, A, B, A cost three calls.
        if (!last || !(*last == cell.version)) {
            slot = _keptCells.slotOf(cell.version);
            last = &cell.version;
        }
        // Cells are kept relative to _origin.
        batch.push_back(_keptCells.make(cell.objectLayer, cell.cell - _origin, cell.data, slot));
    }
    _keptCells.add(std::move(batch));
}

Map::ClearedCells Map::clearing(const IndexVersion &version)
{
    ClearedCells cells;
    cells._version = version;
    return cells;
}

void Map::withholdCells(ClearedCells &&cells)
{
    if (cells._cells.empty())
        return;
    // Every cell in the batch gets the same slot, ORed in from bit 5 of its bits. The OR relies on
    // the cells holding slot 0 there, as takeGatheredCells makes them.
    const quint32 slot = quint32(_keptCells.slotOf(cells._version)) << 5;
    for (KeptCells::Cell &cell : cells._cells) {
        cell.bits |= slot;
        // The cells arrive in map places and are stored relative to _origin.
        cell.x -= _origin.x();
        cell.y -= _origin.y();
    }
    _keptCells.add(std::move(cells._cells));
}

void Map::startGatheringCells()
{
    // Gathering lasts until takeGatheredCells. Until then, shiftTileIndices passes these lists to
    // the layers.
    _gathering = true;
    _gathered[0].clear();
    _gathered[1].clear();
}

Map::ClearedCells Map::takeGatheredCells(const IndexVersion &version)
{
    ClearedCells cells = clearing(version);
    cells.reserve(qsizetype(_gathered[0].size() + _gathered[1].size()));
    for (const bool objectLayer : {false, true}) {
        // std::exchange empties each list as it is read. Each run becomes one cell of its length
        // with slot 0; the real slot is set when the cells are withheld.
        for (const TileMap::CellRun &run : std::exchange(_gathered[objectLayer ? 1 : 0], {})) {
            KeptCells::Cell cell = KeptCells::make(objectLayer, QPoint(run.x, run.y), run.data, 0);
            cell.length = run.length;
            cells._cells.push_back(cell);
        }
    }
    _gathering = false;
    return cells;
}

Map::WithheldCell Map::withheld(const KeptCells::Cell &cell) const
{
    // Turns a content place back into a map place, paired with the numbering its slot stands for.
    return {cell.objectLayer(), QPoint(cell.x, cell.y) + _origin, cell.data(), _keptCells.version(cell.slot())};
}

QList<Map::WithheldCell> Map::withheldCells() const
{
    QList<WithheldCell> cells;
    cells.reserve(_keptCells.size());
    _keptCells.forEach([&](const KeptCells::Cell &cell) { cells.append(withheld(cell)); });
    return cells;
}

QList<Map::WithheldCell> Map::takeWithheldCells()
{
    QList<WithheldCell> cells = withheldCells();
    // Everything kept is returned in map places, and then nothing is kept.
    _keptCells.clear();
    return cells;
}

bool Map::keepsCell(bool objectLayer, const QPoint &cell) const
{
    return _keptCells.contains({objectLayer, cell - _origin});
}

QList<Map::WithheldCell> Map::takeWithheldCells(const QList<std::pair<bool, QPoint>> &places)
{
    // Nothing is taken when nothing is kept or no place is asked for.
    if (_keptCells.isEmpty() || places.isEmpty())
        return {};
    std::vector<KeptCells::Place> inContent;
    inContent.reserve(size_t(places.size()));
    for (const auto &[objectLayer, cell] : places)
        inContent.push_back({objectLayer, cell - _origin});
    // The places are turned into content places; take removes whatever is kept there and returns
    // it.
    const std::vector<KeptCells::Cell> taken = _keptCells.take(std::move(inContent));
    QList<WithheldCell> cells;
    cells.reserve(qsizetype(taken.size()));
    for (const KeptCells::Cell &cell : taken)
        cells.append(withheld(cell));
    return cells;
}

namespace {

std::vector<KeptCells::Stretch> inContent(std::vector<KeptCells::Stretch> places, const QPoint &origin)
{
    // places is taken by value, so the caller's stretches stay in map places.
    for (KeptCells::Stretch &stretch : places) {
        stretch.x -= origin.x();
        stretch.y -= origin.y();
    }
    return places;
}

} // namespace

KeptRuns Map::takeWithheldRuns(const std::vector<KeptCells::Stretch> &places)
{
    KeptRuns runs;
    if (_keptCells.isEmpty() || places.empty())
        return runs;
    _keptCells.take(inContent(places, _origin), [&](const KeptCells::Cell &cell) { appendTaken(runs, cell); });
    return runs;
}

KeptRuns Map::takeWithheldRunsOutside(const QSize &size, bool objectLayer)
{
    KeptRuns runs;
    if (_keptCells.isEmpty())
        return runs;
    // The map's own rect is moved into content places. With _origin (2,0) and 10x5 cells, it
    // covers content columns -2 to 7. Cells outside it on the chosen layer are taken.
    const QRect inside = QRect(QPoint(0, 0), size).translated(-_origin);
    for (const KeptCells::Cell &cell : _keptCells.takeOutside(inside, objectLayer))
        appendTaken(runs, cell);
    return runs;
}

void Map::appendTaken(KeptRuns &runs, KeptCells::Cell cell) const
{
    // The slots of what was just taken stay valid until the next slotOf of the map's.
    cell.bits = (cell.bits & ~(KeptCells::SlotMask << 5)) | quint32(runs.slotOf(_keptCells.version(cell.slot()))) << 5;
    // cell is a copy, now holding the runs' own slot for the same numbering. It is turned back
    // into map places before it is appended with its length.
    cell.x += _origin.x();
    cell.y += _origin.y();
    runs.append(cell, cell.length);
}

void Map::withholdRuns(const KeptRuns &cells)
{
    if (cells.isEmpty())
        return;
    // A place kept already keeps its older cell: a step that clears the
    // places whose cells it has just given back adds nothing.
    if (cells.cellCount() <= _keptCells.size()) {
        // All the cells can already be kept only when there are no more of them than the map
        // keeps. The stretches are built in content places to ask containsAll.
        std::vector<KeptCells::Stretch> places;
        places.reserve(cells.runs().size());
        bool inOrder = true;
        for (const KeptRuns::Run &run : cells.runs()) {
            const KeptCells::Stretch stretch{run.cell.objectLayer(), run.cell.y - _origin.y(), run.cell.x - _origin.x(),
                                             run.length};
            if (!places.empty()) {
                const KeptCells::Stretch &last = places.back();
                // inOrder holds while each stretch starts at or after the end of the one before,
                // ordered by layer, then row, then column. A stretch at row 3, columns 0..3,
                // followed by one at column 4 is in order; one at column 2 is not. When out of
                // order, the check is skipped and every cell is added.
                inOrder = inOrder
                          && std::make_tuple(last.objectLayer, last.y, qint64(last.x) + last.length)
                                 <= std::make_tuple(stretch.objectLayer, stretch.y, qint64(stretch.x));
            }
            places.push_back(stretch);
        }
        if (inOrder && _keptCells.containsAll(places))
            return;
    }
    std::vector<KeptCells::Cell> batch;
    batch.reserve(cells.runs().size());
    int from = -1;
    quint32 to = 0;
    for (const KeptRuns::Run &run : cells.runs()) {
        KeptCells::Cell cell = run.cell;
        // The runs' slots belong to their own KeptRuns. Each is turned into the map's slot for the
        // same numbering, and slotOf is asked again only when the slot differs from the run
        // before.
        if (cell.slot() != from) {
            from = cell.slot();
            to = quint32(_keptCells.slotOf(cells.version(from)));
        }
        cell.bits = (cell.bits & ~(KeptCells::SlotMask << 5)) | to << 5;
        cell.x -= _origin.x();
        cell.y -= _origin.y();
        cell.length = run.length;
        batch.push_back(cell);
    }
    _keptCells.add(std::move(batch));
}

void Map::showStandIns(State &state, const std::vector<KeptCells::Stretch> &places) const
{
    if (_keptCells.isEmpty())
        return;
    _keptCells.forEachIn(inContent(places, _origin), [&](const KeptCells::Cell &kept) {
        TileMap::Rows &rows = kept.objectLayer() ? state.objectCells : state.tileCells;
        // A stretch is clipped to its row, so a run reaching left of 0 or past the row's end
        // writes only the part inside.
        const int y = kept.y + _origin.y();
        if (y < 0 || y >= rows.size())
            return;
        // Read without a write, so that rows shared with others stay shared.
        const TileMap::TileData *in = rows.at(y).constData();
        TileMap::TileData *cells = nullptr;
        const int from = std::max(0, kept.x + _origin.x());
        const int to = std::min(int(rows.at(y).size()), kept.x + _origin.x() + kept.length);
        for (int x = from; x < to; ++x) {
            if (in[x].index == 0)
                continue;
            // The first write detaches the row through data(), and in then reads from the same
            // buffer that is written.
            if (!cells)
                in = cells = rows[y].data();
            cells[x].index = 0;
        }
    });
}

void Map::withholdSprites(const QList<WithheldSprite> &sprites)
{
    // A sprite already kept keeps its older place.
    QSet<quint64> held;
    // Holds the keys already kept and each key added here, so a key seen earlier keeps its first
    // place.
    held.reserve(_withheldSprites.size() + sprites.size());
    for (const WithheldSprite &kept : std::as_const(_withheldSprites))
        held.insert(kept.sprite.key);
    for (WithheldSprite sprite : sprites) {
        // Positions are in pixels, 8 per cell, so the origin is scaled before the sprite is stored
        // relative to it.
        sprite.sprite.position -= _origin * 8;
        const quint64 key = sprite.sprite.key;
        // A key of 0 is never looked up, so every keyless sprite is kept.
        if (key && held.contains(key))
            continue;
        held.insert(key);
        _withheldSprites.append(sprite);
    }
}

QList<Map::WithheldSprite> Map::takeWithheldSprites()
{
    QList<WithheldSprite> sprites = std::exchange(_withheldSprites, {});
    for (WithheldSprite &sprite : sprites)
        sprite.sprite.position += _origin * 8;
    return sprites;
}

void Map::withholdPlacements(const QList<WithheldPlacement> &placements)
{
    for (WithheldPlacement placement : placements) {
        // Areas are in cells and are stored relative to _origin. Unlike sprites, no placement is
        // dropped as a duplicate.
        placement.placement.area.translate(-_origin);
        _withheldPlacements.append(placement);
    }
}

QList<Map::WithheldPlacement> Map::takeWithheldPlacements()
{
    QList<WithheldPlacement> placements = std::exchange(_withheldPlacements, {});
    for (WithheldPlacement &placement : placements)
        placement.placement.area.translate(_origin);
    return placements;
}

bool Map::holdsPixel(const QPoint &pixel) const
{
    return _tileLayer && insidePixels(pixel, _tileLayer->size());
}

Map::Referents Map::referents() const
{
    Referents referents;
    // Each callback holds a QPointer, so once the tile set or project is gone it answers -1,
    // nullopt or false.
    const QPointer<TileSet> tiles = _tileSet;
    // Kept things share a few numberings: each is renumbered from once.
    const auto renumberings = std::make_shared<Renumberings>();
    // A kept tile's index is carried from its numbering to the tile set's current one. A negative
    // answer means the tile is not there now.
    referents.tile = [tiles, renumberings](const TileMap::TileData &cell, const IndexVersion &version) {
        return tiles ? renumberings->between(version, tiles->indexVersion()).map(cell.index) : -1;
    };
    // qobject_cast gives null when the map's parent is not a Project, and then no sprite can come
    // back.
    const QPointer<const Project> project = qobject_cast<const Project *>(parent());
    referents.sprite = [project, renumberings](PlacedSprite sprite,
                                               const IndexVersion &version) -> std::optional<PlacedSprite> {
        const QPointer<SpriteBank> bank = project ? project->spriteBank(sprite.bank) : nullptr;
        if (!bank)
            return std::nullopt;
        // A sprite playing an animation comes back only while its bank still has that animation;
        // its sprite index is left as it is.
        if (!sprite.animation.isNull())
            return bank->animation(sprite.animation) ? std::optional(sprite) : std::nullopt;
        // A plain bank sprite is renumbered to the bank's current numbering and comes back only
        // with an index of 0 or more.
        sprite.sprite = renumberings->between(version, bank->indexVersion()).map(sprite.sprite);
        return sprite.sprite >= 0 ? std::optional(sprite) : std::nullopt;
    };
    // A block placement can come back while any live block set of the tile set holds an animation
    // with its id.
    referents.block = [tiles](const QUuid &id) {
        if (!tiles)
            return false;
        const QList<QPointer<MapObjects>> blockSets = tiles->blockSets();
        return std::any_of(blockSets.cbegin(), blockSets.cend(), [&id](const QPointer<MapObjects> &blockSet) {
            return blockSet && blockSet->animation(id);
        });
    };
    return referents;
}

bool Map::putBack(State &state, const Referents &referents, CellPlaces *written)
{
    return putBack(state, referents, written, nullptr);
}

bool Map::putBack(State &state, const Referents &referents, WrittenRows &rows)
{
    return putBack(state, referents, nullptr, rows);
}

bool Map::putBack(State &state, const Referents &referents, CellPlaces *written, TileMap::WrittenRows *writtenRows)
{
    // With nothing kept, returns false at once without touching state.
    if (!keepsAnything())
        return false;
    bool changed = false;
    const QPoint origin = _origin;
    auto rowsOf = [&state](bool objectLayer) -> TileMap::Rows & {
        return objectLayer ? state.objectCells : state.tileCells;
    };

    // Each numbering and index is looked up once, and only when one of them
    // exists again are the cells walked: a step on a map that keeps many
    // cells whose tiles are gone costs nothing here.
    const bool cellsBack = !_keptCells.isEmpty() && referents.tile
                           && _keptCells.any([&referents](const IndexVersion &version, int index) {
                                  TileMap::TileData data;
                                  data.index = index;
                                  return referents.tile(data, version) >= 0;
                              });
    if (cellsBack) {
        // Each numbering's indexes as they are now, in one flat table per
        // numbering: the cells are walked with no look-up of their own.
        struct Table
        {
            int low = 0;
            std::vector<int> now;
            QHash<int, int> sparse;   // a numbering whose indexes spread too far for a table
        };
        // One Table per slot. ranges collects each slot's lowest and highest kept index, and used
        // marks the slots that keep any.
        std::vector<Table> tables(size_t(_keptCells.slotCount()));
        std::vector<std::pair<int, int>> ranges(tables.size(), {std::numeric_limits<int>::max(), -1});
        std::vector<bool> used(tables.size(), false);
        _keptCells.forEachIndex([&](int slot, const IndexVersion &, int index) {
            auto &[low, high] = ranges[size_t(slot)];
            low = std::min(low, index);
            high = std::max(high, index);
            used[size_t(slot)] = true;
        });
        // A slot whose indexes span fewer than 65536 values gets a dense table starting at its
        // lowest index, filled with -1. Indexes 3 to 10 make 8 entries, with index 7 at position
        // 4. A wider span, such as 0 and 100000, uses the hash instead.
        constexpr qint64 MaxTable = 1 << 16;
        for (size_t slot = 0; slot < tables.size(); ++slot) {
            if (used[slot] && qint64(ranges[slot].second) - ranges[slot].first < MaxTable) {
                tables[slot].low = ranges[slot].first;
                tables[slot].now.assign(size_t(qint64(ranges[slot].second) - ranges[slot].first + 1), -1);
            }
        }
        // Each kept index is asked of referents.tile once, and the answer (-1 when gone) is stored
        // in its slot's table.
        _keptCells.forEachIndex([&](int slot, const IndexVersion &version, int index) {
            TileMap::TileData data;
            data.index = index;
            const int now = referents.tile(data, version);
            Table &table = tables[size_t(slot)];
            if (table.now.empty())
                table.sparse.insert(index, now);
            else
                table.now[size_t(qint64(index) - table.low)] = now;
        });
        auto indexNow = [&tables](const KeptCells::Cell &cell) {
            const Table &table = tables[size_t(cell.slot())];
            return table.now.empty() ? table.sparse.value(cell.index, -1)
                                     : table.now[size_t(qint64(cell.index) - table.low)];
        };
        // A run is one index and one row: it is looked up once, and what of
        // it lies inside the row is written in one go.
        _keptCells.takeFromRuns([&](const KeptCells::Cell &run) -> std::pair<qint32, qint32> {
            const int index = indexNow(run);
            // A {0,0} answer tells takeFromRuns that nothing of the run was taken, so it stays
            // kept. That happens when its tile is still gone, its row is outside, or nothing of it
            // lies inside the row.
            if (index < 0)
                return {0, 0};
            const int layer = run.objectLayer() ? 1 : 0;
            const int y = run.y + origin.y();
            TileMap::Rows &rows = rowsOf(layer == 1);
            if (y < 0 || y >= rows.size())
                return {0, 0};
            // The run is clipped to the row in map places and the result turned back into content
            // places. A run at content column -3, length 5, with origin x 2 in a 10-wide row
            // covers map columns 0 to 3 and returns {-2, 2}, so its first cell stays kept.
            const qint32 from = std::max(run.x + origin.x(), 0);
            const qint32 to = std::min(run.x + run.length + origin.x(), qint32(rows.at(y).size()));
            if (from >= to)
                return {0, 0};
            // The kept cell's data goes back with its index renumbered to the current tile set.
            TileMap::TileData data = run.data();
            data.index = index;
            const TileMap::TileData *in = rows.at(y).constData();
            TileMap::TileData *cells = nullptr;
            for (qint32 x = from; x < to; ++x) {
                // written gets every place inside the row, whether or not its cell differed.
                if (written)
                    written->insert({layer == 1, QPoint(x, y)});
                if (in[x] == data)
                    continue;
                // A row is detached and reported in writtenRows only at its first differing cell
                // in this run, so unchanged rows stay shared. A row written by several runs can be
                // reported more than once.
                if (!cells) {
                    in = cells = rows[y].data();
                    if (writtenRows)
                        writtenRows[layer].push_back(y);
                }
                cells[x] = data;
                changed = true;
            }
            return {from - origin.x(), to - origin.x()};
        });
    }

    // The map's size in cells, read from the state's tile rows; the width is 0 when there are
    // none.
    const QSize size(state.tileCells.isEmpty() ? 0 : int(state.tileCells.first().size()), int(state.tileCells.size()));
    QList<WithheldSprite> keptSprites;
    QList<PlacedSprite> spritesBack;
    for (const WithheldSprite &entry : std::as_const(_withheldSprites)) {
        PlacedSprite sprite = entry.sprite;
        sprite.position += origin * 8;
        const std::optional<PlacedSprite> now =
            referents.sprite ? referents.sprite(sprite, entry.version) : std::nullopt;
        // A sprite stays withheld when its bank sprite or animation is gone, or when it would come
        // back outside the map. A sprite marked outside comes back wherever it lies.
        if (!now || (!entry.outside && !insidePixels(now->position, size))) {
            keptSprites.append(entry);
            continue;
        }
        spritesBack.append(*now);
        changed = true;
    }
    // Entries still withheld keep their content places. What came back joins the state's sprites
    // in key order.
    _withheldSprites = keptSprites;
    insertByKey(state.sprites, std::move(spritesBack));

    const QRect bounds(QPoint(0, 0), size);
    QList<WithheldPlacement> back;
    QList<WithheldPlacement> keptPlacements;
    for (const WithheldPlacement &entry : std::as_const(_withheldPlacements)) {
        WithheldPlacement placement = entry;
        placement.placement.area.translate(origin);
        const bool exists = referents.block && referents.block(placement.placement.animation);
        // A placement comes back only when its block exists and its area is non-empty and lies
        // wholly inside the map's cells.
        if (exists && !placement.placement.area.isEmpty() && bounds.contains(placement.placement.area))
            back.append(placement);
        else
            keptPlacements.append(entry);
    }
    _withheldPlacements = keptPlacements;
    // In ascending order each position counts the ones put back before it.
    std::stable_sort(back.begin(), back.end(), [](const WithheldPlacement &a, const WithheldPlacement &b) {
        return a.position < b.position;
    });
    for (const WithheldPlacement &entry : std::as_const(back)) {
        // A placement goes back to its place in the drawing order by its key;
        // the position is for one that never had a key.
        qsizetype at = std::clamp<qsizetype>(entry.position, 0, state.animations.size());
        // A keyed placement goes after every placement whose key is not greater than its own,
        // found by upper_bound on the state's list.
        if (const quint64 key = entry.placement.key) {
            at = std::upper_bound(state.animations.cbegin(), state.animations.cend(), key,
                                  [](quint64 k, const PlacedAnimation &p) { return k < p.key; })
                 - state.animations.cbegin();
        }
        state.animations.insert(at, entry.placement);
        changed = true;
    }
    return changed;
}

void Map::putBack()
{
    if (!keepsAnything())
        return;
    // Works on a copy of the whole state and restores it only when something was put back.
    State now = state();
    if (putBack(now))
        restore(now);
}

void Map::moveObjects(const QPoint &offset)
{
    // Requires a tile layer, which every caller checks first.
    const QRect bounds = _tileLayer->rect();

    if (!offset.isNull()) {
        // _origin sums every shift at the beginning, which keeps withheld things in content
        // places.
        _origin += offset;
        _animatedBlocks->moveAll(offset);
    }
    // Blocks no longer inside the tile layer are removed, even when nothing moved, as after a row
    // is removed at the end. Their areas are filled with index 0 on the object layer.
    const QList<QRect> outside = _animatedBlocks->removeOutside(bounds);
    if (_objectLayer) {
        for (const QRect &area : outside)
            _objectLayer->fill(area, 0, false, false, false, true);
    }

    // Sprites shift by 8 pixels per cell. Any sprite whose position falls outside the map's pixels
    // is dropped, not withheld.
    const QPoint shift = offset * 8;
    for (auto &sprite : _sprites)
        sprite.position += shift;
    const QSize size = _tileLayer->size();
    _sprites.removeIf([size](const PlacedSprite &sprite) { return !insidePixels(sprite.position, size); });
}

void Map::placeAnimation(TileAnimation *animation, const QPoint &topLeft)
{
    if (!animation)
        return;
    // The block's area is the animation's size in cells, starting at topLeft.
    const QRect area(topLeft, animation->size());
    // fill clears the area on the tile layer; the frame itself is drawn on the object layer.
    fill(area, 0, false, false, false, true);
    drawAnimationFrame(animation, topLeft, 0);
    // The placement joins the blocks only after its first frame is drawn.
    _animatedBlocks->add(area, animation->id());
}

bool Map::drawAnimationFrame(TileAnimation *animation, const QPoint &topLeft, int frame)
{
    return animation && drawAnimationFrame(animation, QRect(topLeft, animation->size()), frame);
}

bool Map::drawAnimationFrame(TileAnimation *animation, const QRect &area, int frame)
{
    if (!animation || !_objectLayer)
        return false;
    const QPointer<AnimationFrame> picture = animation->frame(frame);
    if (!picture)
        return false;
    // A frame from a damaged file need not match its animation's size: read
    // only the cells it has, and write none outside the block's own area.
    const QSize size = animation->size().boundedTo(area.size());
    const AnimationFrame::Rows rows = picture->cells();
    bool changed = false;
    // With an animation of 4x3 cells in a 3x3 area and a frame of 2 rows, only rows 0 and 1,
    // columns 0 to 2, are written.
    for (qsizetype row = 0; row < std::min<qsizetype>(rows.size(), size.height()); ++row) {
        const AnimationFrame::Row &cells = rows.at(row);
        for (qsizetype column = 0; column < std::min<qsizetype>(cells.size(), size.width()); ++column) {
            const AnimationFrame::Cell &cell = cells.at(column);
            // changed becomes true when any setTile call returns true.
            changed |= _objectLayer->setTile(
                area.topLeft() + QPoint(int(column), int(row)),
                TileMap::TileData{cell.index, cell.rotate, cell.flip, cell.mirror, cell.offset, true});
        }
    }
    return changed;
}

bool Map::removeAnimation(const QRect &area)
{
    // Asking by area rather than by id also lets a placement without an id go.
    if (!_animatedBlocks->remove(area))
        return false;
    fill(area, 0, false, false, false, false);
    if (_objectLayer)
        _objectLayer->fill(area, 0, false, false, false, true);
    return true;
}

void Map::addAnimation(const PlacedAnimation &placement)
{
    // The properties are parented to _animatedBlocks, and the placement's key is kept with them.
    auto *properties = new AnimationProperties(_animatedBlocks);
    properties->setAnimationId(placement.animation);
    properties->setArea(placement.area);
    properties->setInitialDelay(placement.initialDelay);
    properties->setRepeatDelay(placement.repeatDelay);
    properties->setStartFrame(placement.startFrame);
    properties->setKey(placement.key);
    _animatedBlocks->add(properties);
}

void Map::redrawAnimations(const QList<QPointer<MapObjects>> &blockSets, CellsUnderBlocks cells)
{
    // Collects animations from every live block set, by id; several sets can share an id.
    QMultiHash<QUuid, TileAnimation *> animations;
    for (const auto &blockSet : blockSets) {
        if (!blockSet)
            continue;
        for (const auto &animation : blockSet->animations()) {
            if (animation)
                animations.insert(animation->id(), animation);
        }
    }
    for (const auto &placement : _animatedBlocks->placements()) {
        if (!placement)
            continue;
        const QRect area = placement->area();
        // Clear fills the area with index 0 on the tile layer before drawing.
        if (cells == CellsUnderBlocks::Clear)
            fill(area, 0, false, false, false, true);
        const auto matches = animations.values(placement->animationId());
        // values() lists the latest insertion first; draw in block set order.
        for (auto it = matches.crbegin(); it != matches.crend(); ++it)
            drawAnimationFrame(*it, area, 0);
    }
}

void Map::setSprites(const QList<PlacedSprite> &sprites)
{
    // Keys the list already has are kept; only keyless sprites are given new ones, each larger
    // than every key made before.
    _sprites = sprites;
    for (PlacedSprite &sprite : _sprites) {
        if (!sprite.key)
            sprite.key = newSpriteKey();
    }
}

int Map::addSprite(const PlacedSprite &sprite)
{
    _sprites.append(sprite);
    // A new key is always the largest so far, so appending keeps the list in key order. The index
    // returned is the last one.
    _sprites.last().key = newSpriteKey();
    return int(_sprites.size()) - 1;
}

bool Map::setSprite(int index, const PlacedSprite &sprite)
{
    if (index < 0 || index >= _sprites.size())
        return false;
    // The sprite keeps its key, so its place in the key order does not change.
    const quint64 key = _sprites.at(index).key;
    _sprites[index] = sprite;
    _sprites[index].key = key;
    return true;
}

bool Map::removeSprite(int index)
{
    if (index < 0 || index >= _sprites.size())
        return false;
    _sprites.removeAt(index);
    return true;
}

qsizetype Map::insertByKey(QList<PlacedSprite> &sprites, const PlacedSprite &sprite)
{
    // Keys grow as sprites are placed, and the list is always in their order.
    qsizetype at = sprites.size();
    // upper_bound puts the sprite after every equal key, and a keyless sprite goes at the end. In
    // keys 2, 5, 9, another 5 goes at index 2.
    if (sprite.key) {
        at = std::upper_bound(sprites.cbegin(), sprites.cend(), sprite.key,
                              [](quint64 key, const PlacedSprite &s) { return key < s.key; })
             - sprites.cbegin();
    }
    sprites.insert(at, sprite);
    return at;
}

void Map::insertByKey(QList<PlacedSprite> &sprites, QList<PlacedSprite> &&more)
{
    // Fewer than eight sprites are inserted one by one.
    if (more.size() < 8) {
        for (const PlacedSprite &sprite : std::as_const(more))
            insertByKey(sprites, sprite);
        return;
    }
    // One merge: inserting one by one moves the whole list for each.
    auto byKey = [](const PlacedSprite &a, const PlacedSprite &b) { return a.key < b.key; };
    // Keyless sprites are split off, in their order, to go at the end as one-by-one insertion
    // would put them. The keyed ones are stably sorted.
    auto keyless = std::stable_partition(more.begin(), more.end(), [](const PlacedSprite &s) { return s.key != 0; });
    QList<PlacedSprite> last(keyless, more.end());
    more.erase(keyless, more.end());
    std::stable_sort(more.begin(), more.end(), byKey);
    QList<PlacedSprite> merged;
    merged.reserve(sprites.size() + more.size() + last.size());
    // Equal keys: the list's own go first, as one by one insertion leaves them.
    std::merge(std::make_move_iterator(sprites.begin()), std::make_move_iterator(sprites.end()),
               std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()),
               std::back_inserter(merged), byKey);
    merged.append(std::move(last));
    sprites = std::move(merged);
}

namespace {

bool showsBankSprite(const Map::PlacedSprite &sprite, const QUuid &bank)
{
    return sprite.bank == bank && sprite.animation.isNull();
}

} // namespace

void Map::bankSpriteMoved(const QUuid &bank, int from, int to)
{
    moveBankSprite(_sprites, bank, from, to);
}

void Map::bankSpriteDeleted(const QUuid &bank, int index)
{
    deleteBankSprite(_sprites, bank, index);
}

void Map::moveBankSprite(QList<PlacedSprite> &sprites, const QUuid &bank, int from, int to)
{
    if (from == to)
        return;
    for (auto &sprite : sprites) {
        // Sprites of other banks, animation sprites and negative indexes are left alone.
        if (!showsBankSprite(sprite, bank) || sprite.sprite < 0)
            continue;
        const int s = sprite.sprite;
        // Indexes follow the moved sprite as a list move does. From 2 to 5: 2 becomes 5, and 3, 4,
        // 5 become 2, 3, 4. From 5 to 2: 5 becomes 2, and 2, 3, 4 become 3, 4, 5.
        if (s == from)
            sprite.sprite = to;
        else if (from < to && from < s && s <= to)
            sprite.sprite = s - 1;
        else if (to < from && to <= s && s < from)
            sprite.sprite = s + 1;
    }
}

QList<Map::PlacedSprite> Map::deleteBankSprite(QList<PlacedSprite> &sprites, const QUuid &bank, int index)
{
    QList<PlacedSprite> removed;
    QList<PlacedSprite> kept;
    kept.reserve(sprites.size());
    for (PlacedSprite sprite : std::as_const(sprites)) {
        // The deleted sprite's placements are returned with their old index, and higher indexes
        // drop by one. Deleting 3 removes the 3s and turns 4 into 3.
        if (showsBankSprite(sprite, bank) && sprite.sprite == index) {
            removed.append(sprite);
            continue;
        }
        if (showsBankSprite(sprite, bank) && sprite.sprite > index)
            --sprite.sprite;
        kept.append(sprite);
    }
    sprites = std::move(kept);
    return removed;
}

void Map::restoreBankSprite(QList<PlacedSprite> &sprites, const QUuid &bank, int index,
                            const QList<PlacedSprite> &removed)
{
    // Undoes deleteBankSprite: indexes at or above index go up by one, then the removed
    // placements, still holding index, go back by key.
    for (auto &sprite : sprites) {
        if (showsBankSprite(sprite, bank) && sprite.sprite >= index)
            ++sprite.sprite;
    }
    for (const PlacedSprite &sprite : removed)
        insertByKey(sprites, sprite);
}

QList<Map::PlacedSprite> Map::deleteAnimationSprites(QList<PlacedSprite> &sprites, const QUuid &bank,
                                                     const QUuid &animation)
{
    QList<PlacedSprite> removed;
    // A null animation would match every plain sprite of the bank, so it removes nothing.
    if (animation.isNull())
        return removed;
    sprites.removeIf([&](const PlacedSprite &sprite) {
        if (sprite.bank != bank || sprite.animation != animation)
            return false;
        removed.append(sprite);
        return true;
    });
    return removed;
}

void Map::bankAnimationDeleted(const QUuid &bank, const QUuid &animation)
{
    deleteAnimationSprites(_sprites, bank, animation);
}

Map::State Map::state() const
{
    // Placements, sprites and origin, plus a copy of each layer's rows.
    State result = stateWithoutCells();
    if (_tileLayer)
        result.tileCells = _tileLayer->tiles();
    if (_objectLayer)
        result.objectCells = _objectLayer->tiles();
    return result;
}

void Map::startKeepingRows()
{
    if (_tileLayer)
        _tileLayer->startKeepingRows();
    if (_objectLayer)
        _objectLayer->startKeepingRows();
}

Map::KeptRows Map::takeKeptRows()
{
    KeptRows kept;
    if (_tileLayer)
        kept.tiles = _tileLayer->takeKeptRows();
    if (_objectLayer)
        kept.objects = _objectLayer->takeKeptRows();
    return kept;
}

Map::State Map::stateWithoutCells() const
{
    State result;
    for (const auto &placement : _animatedBlocks->placements()) {
        if (!placement)
            continue;
        result.animations.append({placement->animationId(), placement->area(), placement->initialDelay(),
                                  placement->repeatDelay(), placement->startFrame(), placement->key()});
    }
    result.sprites = _sprites;
    result.origin = _origin;
    return result;
}

void Map::restore(const State &state)
{
    Restoration change;
    const QSize tileSize = _tileLayer ? _tileLayer->size() : QSize();
    const QSize objectSize = _objectLayer ? _objectLayer->size() : QSize();
    if (_tileLayer)
        change.cells += _tileLayer->setTiles(state.tileCells);
    if (_objectLayer)
        change.cells += _objectLayer->setTiles(state.objectCells);
    // reshaped is true when either layer's size changed with the new rows.
    change.reshaped = (_tileLayer ? _tileLayer->size() : QSize()) != tileSize
                      || (_objectLayer ? _objectLayer->size() : QSize()) != objectSize;
    restoreLists(state, change);
}

void Map::editInPlace(const std::function<bool(State &state, WrittenRows &written)> &edit)
{
    State state = stateWithoutCells();
    if (_tileLayer)
        state.tileCells = _tileLayer->lendRows();
    if (_objectLayer)
        state.objectCells = _objectLayer->lendRows();
    WrittenRows written;
    const bool changed = edit(state, written);
    Restoration change;
    if (_tileLayer)
        change.cells += _tileLayer->takeBackRows(std::move(state.tileCells), std::move(written[0]));
    if (_objectLayer)
        change.cells += _objectLayer->takeBackRows(std::move(state.objectCells), std::move(written[1]));
    // Placements and sprites are rebuilt, and restored is emitted, only when the edit returns
    // true.
    if (changed)
        restoreLists(state, change);
}

void Map::restoreRows(const State &state, const TileMap::RowEdits &tiles, const TileMap::RowEdits &objects)
{
    Restoration change;
    if (_tileLayer)
        change.cells += _tileLayer->setRows(tiles);
    if (_objectLayer)
        change.cells += _objectLayer->setRows(objects);
    restoreLists(state, change);
}

void Map::restoreLists(const State &state, Restoration &change)
{
    // Most steps leave the placements alone: keep their objects then.
    const QList<PlacedAnimation> placements = stateWithoutCells().animations;
    // isSame compares the placements one by one, and any difference in count or content rebuilds
    // every placement from the state.
    const bool samePlacements =
        std::equal(placements.cbegin(), placements.cend(), state.animations.cbegin(), state.animations.cend(),
                   [](const PlacedAnimation &a, const PlacedAnimation &b) { return a.isSame(b); });
    if (!samePlacements) {
        _animatedBlocks->clear();
        for (const PlacedAnimation &placement : state.animations)
            addAnimation(placement);
    }
    takeSprites(state.sprites, change);
    // restored is emitted on every call, even when nothing changed; restoreSprites emits only when
    // the sprites did change.
    Q_EMIT restored(change);
}

void Map::restoreSprites(const QList<PlacedSprite> &sprites)
{
    Restoration change;
    takeSprites(sprites, change);
    if (change.spritesChanged)
        Q_EMIT restored(change);
}

void Map::takeSprites(const QList<PlacedSprite> &sprites, Restoration &change)
{
    // The list is replaced only when some sprite differs by isSame. previousSprites keeps the old
    // list in the change handed to restored.
    const bool same = std::equal(_sprites.cbegin(), _sprites.cend(), sprites.cbegin(), sprites.cend(),
                                 [](const PlacedSprite &a, const PlacedSprite &b) { return a.isSame(b); });
    if (same)
        return;
    change.spritesChanged = true;
    change.previousSprites = std::exchange(_sprites, sprites);
    for (PlacedSprite &sprite : _sprites) {
        if (!sprite.key)
            sprite.key = newSpriteKey();
    }
}
