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

namespace {

bool insidePixels(const QPoint &position, const QSize &cells)
{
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
    const qint64 start = std::clamp<qint64>(startFrame, 0, count - 1);
    if (delay <= 0 || tick < initialDelay)
        return int(start);
    const qint64 running = count * delay;
    const qint64 period = running + std::max<qint64>(repeatDelay, 0);
    const qint64 t = (tick - initialDelay) % period;
    // The last frame stays up during the pause between runs.
    const qint64 frame = t < running ? t / delay : count - 1;
    return int((frame + start) % count);
}

bool Map::PlacedSprite::operator==(const PlacedSprite &other) const
{
    return bank == other.bank && animation == other.animation && sprite == other.sprite
           && position == other.position && mirror == other.mirror && flip == other.flip && rotate == other.rotate
           && startFrame == other.startFrame && initialDelay == other.initialDelay
           && repeatDelay == other.repeatDelay && paletteOffset == other.paletteOffset && name == other.name;
}

quint64 Map::newSpriteKey()
{
    // Maps may be read on other threads while a project loads.
    static std::atomic<quint64> next{1};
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
    if (_tileSet)
        _tileSet->disconnect(this);
    _tileSet = tiles;
    if (_tileSet) {
        connect(_tileSet, &TileSet::tileDeleted, this, [this](int index) { shiftTileIndices(index, -1); });
        connect(_tileSet, &TileSet::tileInserted, this, [this](int index) { shiftTileIndices(index, 1); });
    }
    if (!_tileLayer) {
        qWarning("_tileMap==nullptr");
        return;
    }
    _tileLayer->setTileSet(_tileSet);
    if (_objectLayer)
        _objectLayer->setTileSet(_tileSet);
}

void Map::shiftTileIndices(int index, int delta)
{
    if (_tileLayer)
        _tileLayer->adjustTileIndices(index, delta);
    if (_objectLayer)
        _objectLayer->adjustTileIndices(index, delta);
}

qint64 Map::dataSize() const
{
    if (!_tileLayer)
        return 0;
    const QSize size = _tileLayer->size();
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
    moveObjects(where == Lumivex::Begin ? shiftAtBegin : QPoint(0, 0));
}

void Map::resize(const QSize &size, Qt::Alignment alignment)
{
    if (!_tileLayer) {
        qWarning("_tileMap==nullptr");
        return;
    }
    const QPoint offset = _tileLayer->resize(size, alignment);
    if (_objectLayer)
        _objectLayer->resize(size, alignment);
    moveObjects(offset);
    Q_EMIT resized(QPointer<Map>(this));
}

void Map::withholdCells(const QList<WithheldCell> &cells)
{
    // A place already kept keeps its older cell. Looked up in a set: a
    // deletion may clear every cell of a large map at once.
    CellPlaces held;
    held.reserve(_withheldCells.size() + cells.size());
    for (const WithheldCell &kept : std::as_const(_withheldCells))
        held.insert({kept.objectLayer, kept.cell});
    for (WithheldCell cell : cells) {
        cell.cell -= _origin;
        const std::pair<bool, QPoint> place{cell.objectLayer, cell.cell};
        if (held.contains(place))
            continue;
        held.insert(place);
        _withheldCells.append(cell);
    }
}

QList<Map::WithheldCell> Map::withheldCells() const
{
    QList<WithheldCell> cells = _withheldCells;
    for (WithheldCell &cell : cells)
        cell.cell += _origin;
    return cells;
}

QList<Map::WithheldCell> Map::takeWithheldCells()
{
    QList<WithheldCell> cells = withheldCells();
    _withheldCells.clear();
    return cells;
}

void Map::withholdSprites(const QList<WithheldSprite> &sprites)
{
    // A sprite already kept keeps its older place.
    QSet<quint64> held;
    held.reserve(_withheldSprites.size() + sprites.size());
    for (const WithheldSprite &kept : std::as_const(_withheldSprites))
        held.insert(kept.sprite.key);
    for (WithheldSprite sprite : sprites) {
        sprite.sprite.position -= _origin * 8;
        const quint64 key = sprite.sprite.key;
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
    const QPointer<TileSet> tiles = _tileSet;
    referents.tile = [tiles](const TileMap::TileData &cell, const IndexVersion &version) {
        return tiles ? IndexRenumbering(version, tiles->indexVersion()).map(cell.index) : -1;
    };
    const QPointer<const Project> project = qobject_cast<const Project *>(parent());
    referents.sprite = [project](PlacedSprite sprite, const IndexVersion &version) -> std::optional<PlacedSprite> {
        const QPointer<SpriteBank> bank = project ? project->spriteBank(sprite.bank) : nullptr;
        if (!bank)
            return std::nullopt;
        if (!sprite.animation.isNull())
            return bank->animation(sprite.animation) ? std::optional(sprite) : std::nullopt;
        sprite.sprite = IndexRenumbering(version, bank->indexVersion()).map(sprite.sprite);
        return sprite.sprite >= 0 ? std::optional(sprite) : std::nullopt;
    };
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
    if (!keepsAnything())
        return false;
    bool changed = false;
    const QPoint origin = _origin;
    auto rowsOf = [&state](bool objectLayer) -> TileMap::Rows & {
        return objectLayer ? state.objectCells : state.tileCells;
    };
    auto inside = [&rowsOf](bool objectLayer, const QPoint &p) {
        const TileMap::Rows &rows = rowsOf(objectLayer);
        return p.y() >= 0 && p.y() < rows.size() && p.x() >= 0 && p.x() < rows.at(p.y()).size();
    };

    QList<WithheldCell> keptCells;
    for (const WithheldCell &entry : std::as_const(_withheldCells)) {
        const QPoint p = entry.cell + origin;
        const int index = referents.tile ? referents.tile(entry.data, entry.version) : -1;
        if (index < 0 || !inside(entry.objectLayer, p)) {
            keptCells.append(entry);
            continue;
        }
        TileMap::TileData data = entry.data;
        data.index = index;
        if (written)
            written->insert({entry.objectLayer, p});
        TileMap::TileData &cell = rowsOf(entry.objectLayer)[p.y()][p.x()];
        if (cell != data) {
            cell = data;
            changed = true;
        }
    }
    _withheldCells = keptCells;

    const QSize size(state.tileCells.isEmpty() ? 0 : int(state.tileCells.first().size()), int(state.tileCells.size()));
    QList<WithheldSprite> keptSprites;
    for (const WithheldSprite &entry : std::as_const(_withheldSprites)) {
        PlacedSprite sprite = entry.sprite;
        sprite.position += origin * 8;
        const std::optional<PlacedSprite> now =
            referents.sprite ? referents.sprite(sprite, entry.version) : std::nullopt;
        if (!now || (!entry.outside && !insidePixels(now->position, size))) {
            keptSprites.append(entry);
            continue;
        }
        insertByKey(state.sprites, *now);
        changed = true;
    }
    _withheldSprites = keptSprites;

    const QRect bounds(QPoint(0, 0), size);
    QList<WithheldPlacement> back;
    QList<WithheldPlacement> keptPlacements;
    for (const WithheldPlacement &entry : std::as_const(_withheldPlacements)) {
        WithheldPlacement placement = entry;
        placement.placement.area.translate(origin);
        const bool exists = referents.block && referents.block(placement.placement.animation);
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
        state.animations.insert(std::clamp<qsizetype>(entry.position, 0, state.animations.size()), entry.placement);
        changed = true;
    }
    return changed;
}

void Map::putBack()
{
    if (!keepsAnything())
        return;
    State now = state();
    if (putBack(now))
        restore(now);
}

void Map::moveObjects(const QPoint &offset)
{
    const QRect bounds = _tileLayer->rect();

    if (!offset.isNull()) {
        _origin += offset;
        for (const auto &placement : _animatedBlocks->placements()) {
            if (placement)
                placement->setArea(placement->area().translated(offset));
        }
    }
    const QList<QRect> outside = _animatedBlocks->removeOutside(bounds);
    if (_objectLayer) {
        for (const QRect &area : outside)
            _objectLayer->fill(area, 0, false, false, false, true);
    }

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
    const QRect area(topLeft, animation->size());
    fill(area, 0, false, false, false, true);
    drawAnimationFrame(animation, topLeft, 0);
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
    for (qsizetype row = 0; row < std::min<qsizetype>(rows.size(), size.height()); ++row) {
        const AnimationFrame::Row &cells = rows.at(row);
        for (qsizetype column = 0; column < std::min<qsizetype>(cells.size(), size.width()); ++column) {
            const AnimationFrame::Cell &cell = cells.at(column);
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
    auto *properties = new AnimationProperties(_animatedBlocks);
    properties->setAnimationId(placement.animation);
    properties->setArea(placement.area);
    properties->setInitialDelay(placement.initialDelay);
    properties->setRepeatDelay(placement.repeatDelay);
    properties->setStartFrame(placement.startFrame);
    _animatedBlocks->add(properties);
}

void Map::redrawAnimations(const QList<QPointer<MapObjects>> &blockSets, CellsUnderBlocks cells)
{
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
    _sprites = sprites;
    for (PlacedSprite &sprite : _sprites) {
        if (!sprite.key)
            sprite.key = newSpriteKey();
    }
}

int Map::addSprite(const PlacedSprite &sprite)
{
    _sprites.append(sprite);
    _sprites.last().key = newSpriteKey();
    return int(_sprites.size()) - 1;
}

bool Map::setSprite(int index, const PlacedSprite &sprite)
{
    if (index < 0 || index >= _sprites.size())
        return false;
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
    if (sprite.key) {
        for (qsizetype i = 0; i < sprites.size(); ++i) {
            if (sprites.at(i).key > sprite.key) {
                at = i;
                break;
            }
        }
    }
    sprites.insert(at, sprite);
    return at;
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
        if (!showsBankSprite(sprite, bank) || sprite.sprite < 0)
            continue;
        const int s = sprite.sprite;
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
                                  placement->repeatDelay(), placement->startFrame()});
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
    change.reshaped = (_tileLayer ? _tileLayer->size() : QSize()) != tileSize
                      || (_objectLayer ? _objectLayer->size() : QSize()) != objectSize;
    // Most steps leave the placements alone: keep their objects then.
    if (stateWithoutCells().animations != state.animations) {
        _animatedBlocks->clear();
        for (const PlacedAnimation &placement : state.animations)
            addAnimation(placement);
    }
    takeSprites(state.sprites, change);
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
