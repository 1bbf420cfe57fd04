/*
 * Keeps every document of the open project in one registry per kind, each keyed by id and holding
 * a guarded pointer, so a deleted document reads as null and drops out of every list. The create
 * and clone slots build a child document, register it and then emit its created signal; the add
 * methods register what the reader loaded, without that signal. Delete methods ask the matching
 * in-use query first. connectSpriteBank forwards a bank's sprite and animation changes to every
 * live map. checkReferences walks maps and then banks by name, reporting references to things no
 * registry holds and, when asked, mending them.
 */
#include "project.h"

#include "image.h"
#include "map.h"
#include "mapobjects.h"
#include "palette.h"
#include "spriteanim.h"
#include "spritebank.h"
#include "tilemap.h"
#include "tileset.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// In the order of their ids, not the hash's: two projects of equal content
// then write the same description, and their digests agree.
template<typename T>
QList<QPointer<T>> liveValues(const QHash<QUuid, QPointer<T>> &registry)
{
    // Only entries whose guarded pointer is still live are kept; an entry left behind by a deleted
    // document is skipped. Each keeps its id so the list can be sorted by it.
    QList<std::pair<QUuid, QPointer<T>>> entries;
    entries.reserve(registry.size());
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        if (it.value())
            entries.append({it.key(), it.value()});
    }
    // Hash keys are unique, so ordering by id alone is total and a plain sort gives the same order
    // on every run.
    std::sort(entries.begin(), entries.end(), [](const auto &l, const auto &r) { return l.first < r.first; });
    QList<QPointer<T>> list;
    list.reserve(entries.size());
    for (const auto &entry : std::as_const(entries))
        list.append(entry.second);
    return list;
}

// The registry replaces an entry under a known id; say so, since the earlier
// document then drops out of every list while it stays in memory.
template<typename T>
void registerDocument(QHash<QUuid, QPointer<T>> &registry, T *document, const char *kind)
{
    const QUuid id = document->id();
    // A missing id yields a null pointer, so a first registration, or registering the same
    // document again, warns nothing.
    const QPointer<T> earlier = registry.value(id);
    if (earlier && earlier != document)
        qWarning() << "Project: a second" << kind << "registered under" << id
                   << "replaces" << earlier->name();
    // insert overwrites, so the earlier document stays alive but unlisted.
    registry.insert(id, document);
}

// Removes the entry and deletes the document at once.
template<typename T>
void unregisterAndDelete(QHash<QUuid, QPointer<T>> &registry, const QUuid &id)
{
    // take removes the entry even when its document is gone; deleting a null pointer does nothing,
    // so an unknown id or an already-deleted document is harmless.
    const QPointer<T> document = registry.take(id);
    delete document.data();
}

template<typename T>
void deleteAll(QHash<QUuid, QPointer<T>> &registry)
{
    // The list holds guarded copies: if deleting one document destroys another in the list, that
    // pointer reads null and its delete does nothing.
    for (const QPointer<T> &document : liveValues(registry))
        delete document.data();
    // Clearing also drops entries whose documents were already gone.
    registry.clear();
}

template<typename T>
QList<QPointer<T>> byName(QList<QPointer<T>> documents)
{
    // The stable sort keeps liveValues' id order among equal names, so the result is the same
    // every run. QString's less-than compares code units and is case-sensitive, so "Zed" sorts
    // before "apple". Callers pass only live pointers.
    std::stable_sort(documents.begin(), documents.end(), [](const QPointer<T> &a, const QPointer<T> &b) {
        return a->name() < b->name();
    });
    return documents;
}

QString quoted(const QString &name)
{
    return QStringLiteral("\"%1\"").arg(name);
}

// What a placed sprite names that the project does not hold; empty when it is sound.
QString missingOf(const Project &project, const Map::PlacedSprite &sprite)
{
    // Checked in order: the bank first, then the animation if one is named, and only otherwise the
    // sprite index. With an animation set the index is not looked at.
    const QPointer<SpriteBank> bank = project.spriteBank(sprite.bank);
    if (!bank)
        return QStringLiteral("names a sprite bank that does not exist");
    if (!sprite.animation.isNull()) {
        if (!bank->animation(sprite.animation))
            return QStringLiteral("names an animation that sprite bank %1 does not hold").arg(quoted(bank->name()));
        return {};
    }
    // Valid indexes run from 0 to count minus 1: in a bank of 4 sprites, sprite 4 reports "names
    // sprite 4 of sprite bank "X", which holds 4".
    if (sprite.sprite < 0 || sprite.sprite >= bank->count()) {
        return QStringLiteral("names sprite %1 of sprite bank %2, which holds %3")
            .arg(sprite.sprite)
            .arg(quoted(bank->name()))
            .arg(bank->count());
    }
    return {};
}

bool holdsBlock(const Project &project, const QUuid &id)
{
    // Any registered block set will do; the map's own tile set is not consulted.
    for (const QPointer<MapObjects> &blockSet : project.blockLists()) {
        if (blockSet->animation(id))
            return true;
    }
    return false;
}

// Finds, and with `drop` mends, what names something the project does not hold.
QList<Project::BrokenReference> checkReferences(const Project &project, bool drop)
{
    using Broken = Project::BrokenReference;
    QList<Broken> found;
    // The sound sprites and placements of each map are gathered into keep lists, so dropping means
    // writing back only those.
    for (const QPointer<Map> &map : byName(project.maps())) {
        const QString where = QStringLiteral("Map %1: ").arg(quoted(map->name()));
        QList<Map::PlacedSprite> sprites;
        for (const Map::PlacedSprite &sprite : map->sprites()) {
            const QString missing = missingOf(project, sprite);
            if (missing.isEmpty()) {
                sprites.append(sprite);
                continue;
            }
            const QPoint at = sprite.position;
            found.append({Broken::Kind::PlacedSprite,
                          where + QStringLiteral("the sprite at (%1, %2) ").arg(at.x()).arg(at.y()) + missing});
        }
        QList<Map::PlacedAnimation> placements;
        // Placed blocks come from the map's state without its cells, which is cheaper than the
        // full state.
        const Map::State state = map->stateWithoutCells();
        for (const Map::PlacedAnimation &placement : state.animations) {
            if (holdsBlock(project, placement.animation)) {
                placements.append(placement);
                continue;
            }
            found.append({Broken::Kind::PlacedBlock,
                          where + QStringLiteral("the block at cell (%1, %2) names a block that does not exist")
                                      .arg(placement.area.x())
                                      .arg(placement.area.y())});
        }
        // A map is rewritten only when mending and when at least one entry fell out of a list.
        if (drop && (sprites.size() != state.sprites.size() || placements.size() != state.animations.size())) {
            // The full state is taken so the cells survive; only the two lists are replaced before
            // restore.
            Map::State mended = map->state();
            mended.sprites = sprites;
            mended.animations = placements;
            map->restore(mended);
        }
    }
    for (const QPointer<SpriteBank> &bank : byName(project.spriteBanks())) {
        const int count = bank->count();
        QList<QPointer<SpriteAnim>> animations;
        for (const QPointer<SpriteAnim> &animation : bank->animations()) {
            if (animation)
                animations.append(animation);
        }
        for (const QPointer<SpriteAnim> &animation : byName(animations)) {
            int broken = 0;
            for (const QPointer<AnimationFrame> &frame : animation->frames()) {
                if (!frame)
                    continue;
                // A copy of the cells is edited; it reaches the frame only through setCells when
                // mending.
                AnimationFrame::Rows rows = frame->cells();
                int inFrame = 0;
                for (AnimationFrame::Row &row : rows) {
                    for (AnimationFrame::Cell &cell : row) {
                        // With a bank of 3 sprites, indexes -1 and 3 are broken and become 0. In
                        // an empty bank every cell counts as broken.
                        if (cell.index >= 0 && cell.index < count)
                            continue;
                        cell.index = 0;
                        ++inFrame;
                    }
                }
                broken += inFrame;
                if (drop && inFrame > 0)
                    frame->setCells(rows);
            }
            // One report per animation, summing its frames; animations without broken cells are
            // not reported.
            if (broken == 0)
                continue;
            const QString cells = broken == 1
                                      ? QStringLiteral("1 frame cell names a sprite")
                                      : QStringLiteral("%1 frame cells name sprites").arg(broken);
            found.append({Broken::Kind::FrameCells,
                          QStringLiteral("Sprite bank %1, animation %2: %3 the bank does not hold")
                              .arg(quoted(bank->name()), quoted(animation->name()), cells)});
        }
    }
    return found;
}

// Whether two pictures hold the same pixels; indexed ones are compared by their
// indexes alone, as the scratch editor gives the picture its palette's colours.
bool sameIndexes(const QImage &first, const QImage &second)
{
    // Pictures of different size or format never match.
    if (first.size() != second.size() || first.format() != second.format())
        return false;
    if (first.format() != QImage::Format_Indexed8)
        return first == second;
    for (int y = 0; y < first.height(); ++y) {
        // Only the first width bytes of each scan line are compared; the bytes after them are
        // padding.
        if (std::memcmp(first.constScanLine(y), second.constScanLine(y), size_t(first.width())) != 0)
            return false;
    }
    return true;
}

} // namespace

// The scratch picture starts as a 256×192 indexed picture, every pixel index 0.
Project::Project(QObject *parent)
    : QObject(parent)
    , _scratchImage(256, 192, QImage::Format_Indexed8)
{
    // An empty colour table: the colours come from the scratch palette when it is shown.
    _scratchImage.setColorTable({});
    _scratchImage.fill(0);
    // The signals carry guarded pointers to types that project.h only declares.
    qRegisterMetaType<QPointer<Palette>>();
    qRegisterMetaType<QPointer<TileSet>>();
    qRegisterMetaType<QPointer<MapObjects>>();
    qRegisterMetaType<QPointer<Map>>();
    qRegisterMetaType<QPointer<SpriteBank>>();
    qRegisterMetaType<QPointer<Image>>();
}

Project::~Project()
{
    deleteAll(_maps);
    deleteAll(_tileSets);
    deleteAll(_palettes);
}

void Project::setScratchPalette(QPointer<Palette> palette)
{
    // A null palette clears the id, so scratchPalette falls back to the first palette.
    _scratchPaletteId = palette ? palette->id() : QUuid();
}

QPointer<Palette> Project::scratchPalette() const
{
    // An id whose palette was deleted also reads null here and falls back.
    if (const QPointer<Palette> own = palette(_scratchPaletteId))
        return own;
    // Without one of its own the scratch picture is drawn in the first palette,
    // so that it can be seen and drawn on in any project that has one.
    const QList<QPointer<Palette>> all = palettes();
    // palettes() is ordered by id, so the same palettes give the same fallback on every run.
    return all.isEmpty() ? nullptr : all.first();
}

void Project::keepUnreadableScratch(const QByteArray &bytes)
{
    _unreadableScratch = bytes;
    // A snapshot of the picture the bytes stand for; unreadableScratch compares against it.
    _scratchStandIn = _scratchImage;
}

QByteArray Project::unreadableScratch() const
{
    // Any change in size, format or pixel indexes drops the kept bytes; on indexed pictures a
    // colour table change alone keeps them.
    if (_unreadableScratch.isEmpty() || !sameIndexes(_scratchImage, _scratchStandIn))
        return {};
    return _unreadableScratch;
}

QList<QPointer<Palette>> Project::palettes() const
{
    // Ordered by id through liveValues.
    return liveValues(_palettes);
}

QList<QPointer<TileSet>> Project::tileSets() const
{
    return liveValues(_tileSets);
}

QList<QPointer<SpriteBank>> Project::spriteBanks() const
{
    return liveValues(_spriteBanks);
}

QList<QPointer<Image>> Project::images() const
{
    return liveValues(_images);
}

QList<QPointer<Map>> Project::maps() const
{
    return liveValues(_maps);
}

QList<QPointer<MapObjects>> Project::blockLists() const
{
    return liveValues(_blockSets);
}

QPointer<Palette> Project::palette(const QUuid &id) const
{
    // value() returns a null pointer for a missing id and never inserts one.
    return _palettes.value(id);
}

QPointer<TileSet> Project::tileSet(const QUuid &id) const
{
    return _tileSets.value(id);
}

QPointer<SpriteBank> Project::spriteBank(const QUuid &id) const
{
    return _spriteBanks.value(id);
}

QPointer<Image> Project::image(const QUuid &id) const
{
    return _images.value(id);
}

QPointer<Map> Project::map(const QUuid &id) const
{
    return _maps.value(id);
}

QPointer<MapObjects> Project::blockList(const QUuid &id) const
{
    return _blockSets.value(id);
}

bool Project::isRegistered(const QUuid &id) const
{
    // A dead entry in every registry counts as not registered.
    return palette(id) || tileSet(id) || spriteBank(id) || image(id) || map(id) || blockList(id);
}

void Project::addPalette(Palette *palette)
{
    if (!palette)
        return;
    registerDocument(_palettes, palette, "palette");
    // createPalette falls back to this one when its source is not registered.
    _lastAddedPalette = palette;
    Q_EMIT showMessage(QStringLiteral("New palette added: %1").arg(palette->name()), 2500);
}

void Project::addTileSet(TileSet *tileSet)
{
    if (!tileSet)
        return;
    registerDocument(_tileSets, tileSet, "tile set");
    // The signal carries the id and name of every live tile set, not just the new one.
    QHash<QUuid, QString> list;
    for (const QPointer<TileSet> &set : std::as_const(_tileSets)) {
        if (set)
            list.insert(set->id(), set->name());
    }
    Q_EMIT tileSetsChanged(list);
    Q_EMIT showMessage(QStringLiteral("New tile set added: %1").arg(tileSet->name()), 2500);
}

void Project::addMap(QPointer<Map> map)
{
    if (!map)
        return;
    registerDocument(_maps, map.data(), "map");
    Q_EMIT showMessage(QStringLiteral("New map added: %1").arg(map->name()), 2500);
}

void Project::addBlockList(QPointer<MapObjects> blockSet)
{
    if (!blockSet)
        return;
    registerDocument(_blockSets, blockSet.data(), "block set");
    Q_EMIT showMessage(QStringLiteral("New block set added: %1").arg(blockSet->name()), 2500);
}

void Project::addSpriteBank(QPointer<SpriteBank> bank)
{
    if (!bank)
        return;
    registerDocument(_spriteBanks, bank.data(), "sprite bank");
    // Loaded banks forward their changes to maps just as created ones do.
    connectSpriteBank(bank);
    Q_EMIT showMessage(QStringLiteral("New Sprite Bank Added"), 0);
}

void Project::addImage(QPointer<Image> image)
{
    if (!image)
        return;
    registerDocument(_images, image.data(), "image");
}

void Project::connectSpriteBank(QPointer<SpriteBank> bank)
{
    if (!bank)
        return;
    // A bank registered twice would otherwise renumber every map twice.
    bank->disconnect(this);
    // The id is captured by value, so the handlers keep no pointer to the bank.
    const QUuid bankId = bank->id();
    connect(bank, &SpriteBank::spriteMoved, this, [this, bankId](int from, int to) {
        // maps() is read when the signal fires, so maps added after connecting are reached too.
        for (const QPointer<Map> &map : maps())
            map->bankSpriteMoved(bankId, from, to);
    });
    connect(bank, &SpriteBank::spriteDeleted, this, [this, bankId](int index) {
        for (const QPointer<Map> &map : maps())
            map->bankSpriteDeleted(bankId, index);
    });
    // Nothing on a map may go on showing an animation that is gone.
    connect(bank, &SpriteBank::animationDeleted, this, [this, bankId](const QUuid &animation) {
        for (const QPointer<Map> &map : maps())
            map->bankAnimationDeleted(bankId, animation);
    });
}

bool Project::isPaletteUsed(const QUuid &id) const
{
    // The null id names no palette, even while there is no scratch palette.
    if (id.isNull())
        return false;
    if (id == _scratchPaletteId)
        return true;
    // Order does not matter for a yes-or-no answer; dead entries fail the pointer check.
    for (const QPointer<TileSet> &set : _tileSets) {
        if (set && set->palette() && set->palette()->id() == id)
            return true;
    }
    for (const QPointer<SpriteBank> &bank : _spriteBanks) {
        if (bank && bank->palette() && bank->palette()->id() == id)
            return true;
    }
    for (const QPointer<Image> &image : _images) {
        if (image && image->palette() && image->palette()->id() == id)
            return true;
    }
    return false;
}

bool Project::isTileSetUsed(const QUuid &id) const
{
    for (const QPointer<Map> &map : _maps) {
        if (map && map->tileSet() && map->tileSet()->id() == id)
            return true;
    }
    return false;
}

bool Project::isBlockListUsed(const QUuid &id) const
{
    for (const QPointer<Map> &map : _maps) {
        if (!map || !map->tileSet())
            continue;
        // A block set counts as used only when it belongs to the tile set of some map.
        for (const QPointer<MapObjects> &blockSet : map->tileSet()->blockSets()) {
            if (blockSet && blockSet->id() == id)
                return true;
        }
    }
    return false;
}

QList<QPointer<Map>> Project::mapsUsingSpriteBank(const QUuid &id) const
{
    QList<QPointer<Map>> users;
    for (const QPointer<Map> &map : byName(maps())) {
        const QList<Map::PlacedSprite> &sprites = map->sprites();
        // Any placed sprite of the bank counts, whatever its index or animation.
        if (std::any_of(sprites.cbegin(), sprites.cend(), [&id](const Map::PlacedSprite &s) { return s.bank == id; }))
            users.append(map);
    }
    return users;
}

QList<Project::BrokenReference> Project::brokenReferences() const
{
    return checkReferences(*this, false);
}

QList<Project::BrokenReference> Project::dropBrokenReferences()
{
    return checkReferences(*this, true);
}

QPointer<Palette> Project::createPalette(CreateAction action, QString name, QUuid source)
{
    // The name is set before addPalette so its message shows it.
    auto *palette = new Palette(this);
    palette->setName(name);

    // A null or unregistered source reads null and falls back to the last added palette.
    QPointer<Palette> from = this->palette(source);
    if (!from)
        from = _lastAddedPalette;

    // BlankPalette, CopyPalette with no palette to copy, or any other action leave the palette as
    // constructed.
    if (action == CopyPalette && from)
        palette->copyColours(from);
    else if (action == DefaultPalette)
        palette->setDefaultColours();

    // addPalette makes this the last added palette for the next create without a source.
    addPalette(palette);
    Q_EMIT paletteCreated(palette);
    return palette;
}

QPointer<TileSet> Project::createTileSet(QString name, QUuid palette, int tileCount, bool hiRes)
{
    auto *tiles = new TileSet(tileCount, this);
    tiles->setHiRes(hiRes);
    // A new blank palette named like the set; createPalette emits paletteCreated before returning.
    if (palette.isNull()) {
        // A receiver of paletteCreated may already have deleted it again.
        const QPointer<Palette> blank = createPalette(BlankPalette, name);
        palette = blank ? blank->id() : QUuid();
    }
    tiles->setName(name);
    // An unregistered palette id leaves the set without a palette.
    tiles->setPalette(this->palette(palette));
    addTileSet(tiles);
    Q_EMIT tilesetCreated(tiles);
    return tiles;
}

QPointer<MapObjects> Project::createBlockList(QString name, QUuid tile)
{
    auto *blockSet = new MapObjects(this);
    blockSet->setTileSet(tileSet(tile));
    blockSet->setName(name);
    addBlockList(blockSet);
    Q_EMIT blocksCreated(blockSet);
    return blockSet;
}

QPointer<Map> Project::createMap(QString name, QUuid tileSet, QSize size)
{
    // Negative sizes are clamped: (-3, 5) becomes (0, 5).
    size = size.expandedTo(QSize(0, 0));
    auto *map = new Map(name, this);
    // The layers belong to the project, not to the map.
    auto *objectLayer = new TileMap(size.width(), size.height(), this);
    // The object layer starts hidden; the tile layer keeps its default visibility.
    objectLayer->setVisible(false);
    auto *tileLayer = new TileMap(size.width(), size.height(), this);
    map->setLayers(tileLayer, objectLayer);
    map->setTileSet(this->tileSet(tileSet));
    map->resize(size, Qt::AlignTop);
    // Registered directly rather than through addMap, so no added message is shown.
    registerDocument(_maps, map, "map");
    Q_EMIT mapCreated(map);
    return map;
}

QPointer<SpriteBank> Project::createSpriteBank(Lumivex::Sprite depth, QString name, QUuid palette)
{
    auto *bank = new SpriteBank(depth, this);
    bank->setName(name);
    if (QPointer<Palette> colours = this->palette(palette))
        bank->setPalette(colours);
    registerDocument(_spriteBanks, bank, "sprite bank");
    connectSpriteBank(bank);
    Q_EMIT spritesCreated(bank);
    return bank;
}

QPointer<Image> Project::createImage(Lumivex::ImageMode mode, QString name, QUuid paletteId)
{
    auto *image = new Image(mode, this);
    image->setName(name);
    if (QPointer<Palette> colours = palette(paletteId))
        image->setPalette(colours);
    registerDocument(_images, image, "image");
    Q_EMIT imageCreated(image);
    return image;
}

QPointer<Palette> Project::clonePalette(QUuid id)
{
    const QPointer<Palette> source = palette(id);
    if (!source)
        return nullptr;
    // The copy is made blank under "<name> (copy)" and gets its colours after paletteCreated has
    // fired.
    QPointer<Palette> copy = createPalette(BlankPalette, source->name() + QStringLiteral(" (copy)"));
    // A receiver of paletteCreated may have deleted either one.
    if (copy && source)
        copy->copyColours(source);
    return copy;
}

QPointer<TileSet> Project::cloneTileSet(QUuid id)
{
    const QPointer<TileSet> source = tileSet(id);
    if (!source)
        return nullptr;
    QPointer<TileSet> copy =
        createTileSet(source->name() + QStringLiteral(" (copy)"), source->paletteId(), 512, false);
    if (copy && source)
        copy->copyTiles(source);
    return copy;
}

QPointer<Map> Project::cloneMap(QUuid id)
{
    const QPointer<Map> source = map(id);
    if (!source)
        return nullptr;
    const TileMap *sourceLayer = source->tileLayer();
    // A source without a tile layer gives an empty 0×0 copy with nothing copied.
    const QSize size = sourceLayer ? sourceLayer->size() : QSize(0, 0);
    const QUuid tiles = source->tileSet() ? source->tileSet()->id() : QUuid();
    QPointer<Map> copy = createMap(source->name() + QStringLiteral(" (copy)"), tiles, size);
    if (!copy || !source || !source->tileLayer())
        return copy;
    // Read the source again: a receiver of mapCreated may have changed it.
    // Row by row: the copy shares the source's rows until either is edited.
    const TileMap::Rows rows = source->tileLayer()->tiles();
    // Same size: the rows are handed over whole.
    if (copy->tileLayer() && copy->tileLayer()->size() == source->tileLayer()->size()) {
        copy->tileLayer()->setTiles(rows);
        return copy;
    }
    // Otherwise each tile is placed one by one through the map.
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows.at(y).size(); ++x)
            copy->setTile(QPoint(x, y), rows.at(y).at(x));
    }
    return copy;
}

QPointer<Image> Project::cloneImage(QUuid id)
{
    const QPointer<Image> source = image(id);
    if (!source)
        return nullptr;
    // Built here rather than through createImage so its pixels are in place before imageCreated.
    auto *copy = new Image(source->mode(), this);
    copy->setName(source->name() + QStringLiteral(" (copy)"));
    // The copy uses the same palette as the source, not a new one.
    copy->setPalette(source->palette());
    copy->setImage(source->image());
    registerDocument(_images, copy, "image");
    Q_EMIT imageCreated(copy);
    return copy;
}

bool Project::deletePalette(QUuid id)
{
    // A null id is never in use; with nothing registered under it nothing is deleted and true is
    // returned.
    if (isPaletteUsed(id))
        return false;
    unregisterAndDelete(_palettes, id);
    return true;
}

bool Project::deleteTileSet(QUuid id)
{
    if (isTileSetUsed(id))
        return false;
    unregisterAndDelete(_tileSets, id);
    return true;
}

bool Project::deleteBlocks(QUuid id)
{
    if (isBlockListUsed(id))
        return false;
    unregisterAndDelete(_blockSets, id);
    return true;
}

bool Project::deleteMap(QUuid id)
{
    // The layers are the project's children, but nothing but their map uses
    // them: free them with it rather than keeping them until the project closes.
    const QPointer<Map> map = this->map(id);
    const QPointer<TileMap> tiles = map ? map->tileLayer() : nullptr;
    const QPointer<TileMap> objects = map ? map->objectLayer() : nullptr;
    unregisterAndDelete(_maps, id);
    for (const QPointer<TileMap> &layer : {tiles, objects}) {
        // Only layers the project parents are freed; a layer the map's destructor already deleted
        // reads null.
        if (layer && layer->parent() == this)
            delete layer.data();
    }
    return true;
}

bool Project::deleteSpriteBank(QUuid id)
{
    // Only whether the list is empty matters here.
    if (!mapsUsingSpriteBank(id).isEmpty())
        return false;
    unregisterAndDelete(_spriteBanks, id);
    return true;
}

bool Project::deleteImage(QUuid id)
{
    // Images are never checked for use.
    unregisterAndDelete(_images, id);
    return true;
}

QStringList Project::paletteNames() const
{
    QStringList names;
    // Names follow the id order of palettes().
    for (const QPointer<Palette> &palette : palettes())
        names.append(palette->name());
    return names;
}
