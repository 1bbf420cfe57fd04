/*
 * Reads and writes the maps, block sets and sprite banks of a project description. Each kind has
 * one describe template that names its fields once. It is instantiated for JsonFieldWriter, which
 * writeMap and its siblings use for the saved object, and for KeyFieldWriter, which builds the
 * content hash. The readers take every field through DescriptionFields and return false at the
 * first damage before building model objects. Binary parts come through reader: a map's cell
 * stream under tilemap/ and its id, a bank's PNG strip under sprite/ and its id. Each element
 * spends from ProjectReading's budgets, and an id that clashes with a document already loaded goes
 * through uniqueDocumentId before the object is added.
 */
#include "itemdescription.h"

#include "descriptionfields.h"
#include "pngentry.h"

#include "model/animatedblocks.h"
#include "model/animation.h"
#include "model/animationframe.h"
#include "model/animationproperties.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QDebug>
#include <QLocale>
#include <QSet>
#include <QSignalBlocker>
#include <QtEndian>

namespace {

// The header is two big-endian 32-bit counts, rows and then columns, as cellStreamProblem reads
// them.
constexpr qint64 CellStreamHeader = 8;
// The tile set's id that ends every cell stream.
constexpr qint64 CellStreamId = 16;

// Why a cell stream does not hold exactly the cells its counts give, or gives
// counts beyond the map sizes the editor can make, in plain words and naming
// the entry; empty when it is sound. A stream longer than its counts is
// refused too: loading only the cells the counts name would lose the rest at
// the next save. cells gets the number of cells the stream holds.
QString cellStreamProblem(const QByteArray &bytes, const QString &map, const QString &entry, qint64 &cells)
{
    // An empty entry, or one reader could not find, is reported as missing rather than cut short.
    if (bytes.isEmpty())
        return QStringLiteral("The cells of map \"%1\" are missing.").arg(map);
    const QString length = QStringLiteral(" The entry %1 holds %2 bytes.").arg(entry).arg(bytes.size());
    // Checked before the counts are read, so that both 4-byte reads stay within the stream.
    if (bytes.size() < CellStreamHeader)
        return QStringLiteral("The cells of map \"%1\" are cut short.").arg(map) + length;
    const qint64 rows = qFromBigEndian<qint32>(bytes.constData());
    const qint64 columns = qFromBigEndian<qint32>(bytes.constData() + 4);
    // The counts are widened to qint64, so with both at most MaxMapSide the product and the
    // expected size below cannot overflow.
    if (rows < 0 || columns < 0)
        return QStringLiteral("The cells of map \"%1\" give a negative size of %2 x %3.").arg(map).arg(columns).arg(rows)
               + length;
    if (rows > ProjectLimits::MaxMapSide || columns > ProjectLimits::MaxMapSide)
        return QStringLiteral("The cells of map \"%1\" give a size of %2 x %3, larger than a map can be.")
                   .arg(map)
                   .arg(columns)
                   .arg(rows)
               + length;
    // For example, 2 rows and 3 columns give 6 cells and expect 8 + 6 × CellBytes + 16 bytes.
    cells = rows * columns;
    const qint64 expected = CellStreamHeader + cells * TileMap::CellBytes + CellStreamId;
    // Only an exact match passes. Shorter and longer streams get different messages, each with the
    // byte counts.
    if (bytes.size() == expected)
        return {};
    const QString sizes = QStringLiteral(" The entry %1 holds %2 bytes where %3 x %4 cells take %5.")
                              .arg(entry)
                              .arg(bytes.size())
                              .arg(columns)
                              .arg(rows)
                              .arg(expected);
    if (bytes.size() < expected)
        return QStringLiteral("The cells of map \"%1\" are cut short.").arg(map) + sizes;
    return QStringLiteral("The cells of map \"%1\" hold more than their size of %2 x %3 cells.")
               .arg(map)
               .arg(columns)
               .arg(rows)
           + sizes;
}

// Palette offsets are 4-bit bank numbers; anything else in a file is masked.
void maskPaletteOffsets(TileMap *layer)
{
    // The first pass only scans, so a file whose offsets all fit is neither copied nor set again.
    const TileMap::Rows rows = layer->tiles();
    bool outside = false;
    for (const TileMap::Row &row : rows) {
        for (const TileMap::TileData &cell : row)
            outside = outside || (cell.paletteOffset & ~15);
    }
    if (!outside)
        return;
    TileMap::Rows masked = rows;
    for (TileMap::Row &row : masked) {
        for (TileMap::TileData &cell : row)
            cell.paletteOffset &= 15;
    }
    layer->setTiles(masked);
}

// A coordinate of a placed item farther from the map than any map reaches is
// refused with the file: drawn, hit or moved it would overflow int.
void refuseFarPlace(DescriptionFields &fields, const char *key, qint64 value, qint64 bound, const char *unit)
{
    // Both sides are bounded, and a value equal to plus or minus bound still passes.
    if (!fields.isDamaged() && (value < -bound || value > bound))
        fields.refuse(key, QStringLiteral("%1, farther than %2 %3 from the map's corner")
                               .arg(value)
                               .arg(bound)
                               .arg(QLatin1String(unit)));
}

Map::PlacedAnimation readPlacement(DescriptionFields &fields)
{
    Map::PlacedAnimation placement;
    placement.animation = readUuid(fields.id("id"));
    // Read into qint64 so that x + width below cannot overflow, even when both are near the int
    // maximum.
    const qint64 x = fields.number("x", 0);
    const qint64 y = fields.number("y", 0);
    const qint64 width = fields.size("width", 0);
    const qint64 height = fields.size("height", 0);
    placement.initialDelay = fields.number("initialDelay", 0);
    placement.repeatDelay = fields.number("repeatDelay", 0);
    placement.startFrame = fields.number("startFrame", 0);
    refuseFarPlace(fields, "x", x, ProjectLimits::MaxPlacedCell, "cells");
    refuseFarPlace(fields, "y", y, ProjectLimits::MaxPlacedCell, "cells");
    // Checks the far edge: x at bound minus 2 with width 3 reaches past bound and is refused.
    // Width and height come from size, so they are never negative here.
    if (!fields.isDamaged() && (x + width > ProjectLimits::MaxPlacedCell || y + height > ProjectLimits::MaxPlacedCell))
        fields.refuse("width", QStringLiteral("%1 and \"height\" %2 from %3, %4, reaching farther than %5 cells "
                                              "from the map's corner")
                                   .arg(width)
                                   .arg(height)
                                   .arg(x)
                                   .arg(y)
                                   .arg(ProjectLimits::MaxPlacedCell));
    // area is set only when every check passed. Otherwise readMap sees the damage and drops the
    // placement.
    if (!fields.isDamaged())
        placement.area = QRect(int(x), int(y), int(width), int(height));
    return placement;
}

template<typename Fields>
void describePlacement(Fields &fields, const AnimationProperties *placement)
{
    // QRect's right and bottom are inclusive: left 2 and right 5 give width 4, which is the width
    // readPlacement gives back to QRect.
    const QRect area = placement->area();
    // The order of these calls fixes the content key's bytes, so reordering changes the key of
    // every project even when the JSON is the same.
    fields.addId("id", placement->animationId());
    fields.add("x", area.left());
    fields.add("y", area.top());
    fields.add("width", area.right() - area.left() + 1);
    fields.add("height", area.bottom() - area.top() + 1);
    fields.add("initialDelay", placement->initialDelay());
    fields.add("repeatDelay", placement->repeatDelay());
    fields.add("startFrame", placement->startFrame());
}

template<typename Fields>
void describePlacedSprite(Fields &fields, const Map::PlacedSprite &sprite)
{
    fields.addId("bank", sprite.bank);
    fields.addId("animation", sprite.animation);
    fields.add("sprite", sprite.sprite);
    fields.add("x", sprite.position.x());
    fields.add("y", sprite.position.y());
    fields.add("mirror", sprite.mirror);
    fields.add("flip", sprite.flip);
    fields.add("rotate", sprite.rotate);
    fields.add("startFrame", sprite.startFrame);
    fields.add("initialDelay", sprite.initialDelay);
    fields.add("repeatDelay", sprite.repeatDelay);
    fields.add("paletteOffset", sprite.paletteOffset);
    fields.add("name", sprite.name);
}

// What blocks and sprite animations share: one frame object per frame, its
// cells row by row under cellKey.
template<typename Fields>
void describeAnimation(Fields &fields, const Animation *animation, const char *cellKey)
{
    fields.addId("id", animation->id());
    fields.add("name", animation->name());
    fields.add("width", animation->size().width());
    fields.add("height", animation->size().height());
    fields.add("delay", animation->delay());
    // Frames whose QPointer is null are skipped, so the list can hold fewer than frameCount
    // entries.
    fields.addList("frames", [animation, cellKey](auto item) {
        for (int i = 0; i < animation->frameCount(); ++i) {
            const QPointer<AnimationFrame> frame = animation->frame(i);
            if (!frame)
                continue;
            item([&frame, cellKey](auto &frameFields) {
                frameFields.addId("id", frame->id());
                frameFields.addList(cellKey, [&frame](auto cellItem) {
                    // Const, so that walking it does not copy every row.
                    const AnimationFrame::Rows rows = frame->cells();
                    for (const AnimationFrame::Row &row : rows) {
                        for (const AnimationFrame::Cell &cell : row) {
                            // Cells are written row by row, the order in which readFrames fills
                            // its rows again.
                            cellItem([&cell](auto &cellFields) {
                                cellFields.add("index", cell.index);
                                cellFields.add("offset", cell.offset);
                                cellFields.add("flip", cell.flip);
                                cellFields.add("mirror", cell.mirror);
                                cellFields.add("rotate", cell.rotate);
                            });
                        }
                    }
                });
            });
        }
    });
}

Map::PlacedSprite readPlacedSprite(DescriptionFields &fields)
{
    Map::PlacedSprite sprite;
    sprite.bank = readUuid(fields.id("bank"));
    sprite.animation = readUuid(fields.id("animation"));
    // An absent sprite index reads as -1.
    sprite.sprite = fields.number("sprite", -1);
    sprite.position = QPoint(fields.number("x", 0), fields.number("y", 0));
    // These bounds are in pixels, where placed blocks use the cell bound.
    refuseFarPlace(fields, "x", sprite.position.x(), ProjectLimits::MaxPlacedPixel, "pixels");
    refuseFarPlace(fields, "y", sprite.position.y(), ProjectLimits::MaxPlacedPixel, "pixels");
    sprite.mirror = fields.flag("mirror", false);
    sprite.flip = fields.flag("flip", false);
    sprite.rotate = fields.flag("rotate", false);
    sprite.startFrame = fields.number("startFrame", 0);
    sprite.initialDelay = fields.number("initialDelay", 0);
    sprite.repeatDelay = fields.number("repeatDelay", 0);
    // Masked to four bits without a refusal, as maskPaletteOffsets does for map cells.
    sprite.paletteOffset = fields.number("paletteOffset", 0) & 15;
    sprite.name = fields.text("name");
    return sprite;
}

QString budgetMessage()
{
    // Used when a frame would take more cells than reading.frameCells has left.
    return QStringLiteral("The project file holds more animation frames than can be loaded");
}

} // namespace

template<typename Fields>
void describeMap(Fields &fields, Map *map)
{
    const TileMap *tiles = map->tileLayer();
    const TileMap *objects = map->objectLayer();
    fields.addId("id", map->id());
    fields.add("name", map->name());
    // A map without a tile set writes the null id text, so the key is always present.
    fields.addId("tileset", map->tileSet() ? map->tileSet()->id() : QUuid());
    fields.add("tile_transparency", map->tileTransparencyIndex());
    fields.add("grid_visible", map->gridVisible());
    // When a layer is absent, these values match the defaults readMap uses for the same keys (true
    // and false).
    fields.add("tileLayerVisible", tiles ? tiles->isVisible() : true);
    fields.add("objectLayerVisible", objects ? objects->isVisible() : false);
    fields.add("spriteLayerVisible", map->spriteLayerVisible());
    fields.add("backgroundTileIndex", map->backgroundTileIndex());
    // Edits may write the tile layer under a placed block; files without
    // this mark were loaded with tile 0 there, and still are.
    fields.add("keepsCellsUnderBlocks", true);
    fields.addList("animations", [map](auto item) {
        for (const QPointer<AnimationProperties> &placement : map->animatedBlocks()->placements()) {
            if (placement)
                item([&placement](auto &placementFields) { describePlacement(placementFields, placement.data()); });
        }
    });
    fields.addList("sprites", [map](auto item) {
        for (const Map::PlacedSprite &sprite : map->sprites())
            item([&sprite](auto &spriteFields) { describePlacedSprite(spriteFields, sprite); });
    });
}

bool readMap(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
             ProjectReading &reading)
{
    // The name is read first under a general place, then setWhere makes every later message name
    // this map.
    DescriptionFields fields(object, QStringLiteral("a map"), error);
    const QString name = fields.text("name");
    const QString where = DescriptionFields::named(QStringLiteral("map"), name);
    fields.setWhere(where);
    const QUuid id = readId(fields.id("id"));
    const int transparency = fields.number("tile_transparency", -1);
    const bool gridVisible = fields.flag("grid_visible", true);
    const int background = fields.number("backgroundTileIndex", -1);
    const bool tilesVisible = fields.flag("tileLayerVisible", true);
    const bool objectsVisible = fields.flag("objectLayerVisible", false);
    const bool spritesVisible = fields.flag("spriteLayerVisible", true);
    const bool keepsCellsUnderBlocks = fields.flag("keepsCellsUnderBlocks", false);
    const QUuid tileSetId = readUuid(fields.id("tileset"));
    const QJsonArray placements = fields.list("animations");
    const QJsonArray sprites = fields.list("sprites");
    // All top-level fields are read before this check, so the first damaged value's message stands
    // and no Map is made for a damaged object.
    if (fields.isDamaged())
        return false;

    auto *map = new Map(name, project);
    map->setId(id);
    map->setTileTransparencyIndex(transparency);
    map->setGridVisible(gridVisible);
    map->setBackgroundTileIndex(background);

    for (qsizetype i = 0; i < placements.size(); ++i) {
        // An empty placement object is skipped and spends no item. An empty sprite object below is
        // read with its defaults instead.
        const QJsonObject placementObject = fields.objectAt(placements, i, "animations");
        if (fields.isDamaged())
            return false;
        if (placementObject.isEmpty())
            continue;
        // Spent before each element is read, so a very long list stops at the budget however many
        // elements follow.
        if (!reading.spendItem(error))
            return false;
        DescriptionFields placementFields(placementObject, QStringLiteral("placed block %1 of %2").arg(i + 1).arg(where),
                                          error);
        const Map::PlacedAnimation placement = readPlacement(placementFields);
        if (placementFields.isDamaged())
            return false;
        map->addAnimation(placement);
    }
    map->setSpriteLayerVisible(spritesVisible);
    for (qsizetype i = 0; i < sprites.size(); ++i) {
        if (!reading.spendItem(error))
            return false;
        DescriptionFields spriteFields(fields.objectAt(sprites, i, "sprites"),
                                       QStringLiteral("placed sprite %1 of %2").arg(i + 1).arg(where), error);
        const Map::PlacedSprite sprite = readPlacedSprite(spriteFields);
        if (spriteFields.isDamaged())
            return false;
        map->addSprite(sprite);
    }

    // The entry is named by the map's id as read from the file, before uniqueDocumentId can change
    // it below.
    const QString entry = QStringLiteral("tilemap/%1").arg(idText(map->id()));
    const QByteArray stream = reader(entry);
    qint64 cells = 0;
    const QString problem = cellStreamProblem(stream, name, entry, cells);
    if (!problem.isEmpty()) {
        // error gets the short line, and reading.explanation gets the detailed words from
        // cellStreamProblem.
        error = QStringLiteral("Failed to load tile map anim for map %1").arg(name);
        reading.explanation = problem;
        return false;
    }
    // The cell count from the stream's header is spent before TileMap::fromByteArray builds the
    // rows.
    if (!ProjectReading::spend(reading.mapCells, cells)) {
        error = QStringLiteral("The project file holds more map cells than can be loaded");
        return false;
    }
    TileMap *tiles = TileMap::fromByteArray(stream, project);
    maskPaletteOffsets(tiles);
    tiles->setVisible(tilesVisible);
    // The object layer starts empty at the tile layer's size; nothing of it is read from the file
    // here.
    auto *objects = new TileMap(tiles->size().width(), tiles->size().height(), project);
    objects->setVisible(objectsVisible);
    map->setLayers(tiles, objects);
    map->setTileSet(project->tileSet(tileSetId));

    // The id is settled before addMap, and the mark below reads map->id() afterwards, so both use
    // the same final id.
    map->setId(uniqueDocumentId(project->map(map->id()), map->id(), "map", name));
    project->addMap(map);
    // Only marked files are noted. Per describeMap, older files are still loaded with tile 0 under
    // their blocks.
    if (keepsCellsUnderBlocks)
        reading.mapsKeepingCellsUnderBlocks.insert(map->id());
    return true;
}

template<typename Fields>
void describeMapObjects(Fields &fields, MapObjects *blockSet)
{
    fields.addId("id", blockSet->id());
    fields.add("name", blockSet->name());
    fields.addId("tiles", blockSet->tileSet() ? blockSet->tileSet()->id() : QUuid());
    fields.addList("animations", [blockSet](auto item) {
        for (const QPointer<TileAnimation> &animation : blockSet->animations()) {
            if (!animation)
                continue;
            item([&animation](auto &blockFields) {
                describeAnimation(blockFields, animation.data(), "tileData");
                // The type is written after the fields shared with sprite animations, and
                // readMapObjects reads it back by its key.
                blockFields.add("type", int(animation->mapObjectType()));
            });
        }
    });
}

bool readMapObjects(Project *project, const QJsonObject &object, QString &error, ProjectReading &reading)
{
    DescriptionFields fields(object, QStringLiteral("a block set"), error);
    const QString name = fields.text("name");
    const QString where = DescriptionFields::named(QStringLiteral("block set"), name);
    fields.setWhere(where);
    const QUuid id = readUuid(fields.id("id"));
    const QUuid tileSetId = readUuid(fields.id("tiles"));
    const QJsonArray animations = fields.list("animations");
    if (fields.isDamaged())
        return false;

    auto *blockSet = new MapObjects(project);
    blockSet->setId(id);
    blockSet->setName(name);
    blockSet->setTileSet(project->tileSet(tileSetId));

    for (qsizetype i = 0; i < animations.size(); ++i) {
        if (!reading.spendItem(error))
            return false;
        DescriptionFields element(fields.objectAt(animations, i, "animations"),
                                  QStringLiteral("block animation %1 of %2").arg(i + 1).arg(where), error);
        const QString animationName = element.text("name");
        if (!animationName.isEmpty())
            element.setWhere(QStringLiteral("block animation \"%1\" of %2").arg(animationName, where));
        const QUuid animationId = readUuid(element.id("id"));
        // A block animation with no size reads as 0 x 0, where a sprite animation defaults to 1 x
        // 1.
        const QSize size(element.size("width", 0, ProjectLimits::MaxAnimationSide),
                         element.size("height", 0, ProjectLimits::MaxAnimationSide));
        const int delay = element.number("delay", 0);
        const int type = element.number("type", 0);
        const QJsonArray frames = element.list("frames");
        if (element.isDamaged())
            return false;
        // The id is made unique against reading.blockAnimationIds, which this reading carries from
        // one block set to the next.
        const QPointer<TileAnimation> animation = blockSet->addAnimation(
            ProjectReading::uniqueAnimationId(reading.blockAnimationIds, animationId), animationName);
        animation->setSize(size);
        animation->setDelay(delay);
        // Any stored type other than HorizontalPlatform reads as Normal.
        animation->setMapObjectType(type == HorizontalPlatform ? HorizontalPlatform : Normal);
        // The size is set first because readFrames takes its rows and columns from
        // animation->size().
        if (!readFrames(animation, frames, QStringLiteral("tileData"), error, reading))
            return false;
    }
    blockSet->setId(uniqueDocumentId(project->blockList(blockSet->id()), blockSet->id(), "block set", name));
    project->addBlockList(blockSet);
    return true;
}

template<typename Fields>
void describeSpriteBank(Fields &fields, SpriteBank *bank)
{
    fields.addId("id", bank->id());
    fields.add("name", bank->name());
    fields.add("palette", bank->palette() ? idText(bank->palette()->id()) : QString());
    fields.add("transparency", bank->transparencyIndex());
    fields.add("depth", int(bank->depth()));
    fields.addNumbers("offsets", [bank](auto number) {
        for (const char byte : bank->offsets())
            number(int(qint8(byte)));
    });
    fields.addList("animations", [bank](auto item) {
        for (const QPointer<SpriteAnim> &animation : bank->animations()) {
            if (!animation)
                continue;
            item([&animation](auto &animationFields) { describeAnimation(animationFields, animation.data(), "anim"); });
        }
    });
}

bool readSpriteBank(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
                    ProjectReading &reading)
{
    DescriptionFields fields(object, QStringLiteral("a sprite bank"), error);
    const QString name = fields.text("name");
    const QString where = DescriptionFields::named(QStringLiteral("sprite bank"), name);
    fields.setWhere(where);
    const int depth = fields.number("depth", 1);
    const QUuid id = readId(fields.id("id"));
    const int transparency = fields.number("transparency", -1);
    const QJsonArray offsetValues = fields.list("offsets");
    QByteArray offsets;
    offsets.reserve(offsetValues.size());
    for (qsizetype i = 0; i < offsetValues.size(); ++i)
        offsets.append(char(fields.numberAt(offsetValues, i, "offsets") & 0xFF));
    const QJsonArray animations = fields.list("animations");
    const QUuid paletteId = readUuid(fields.id("palette"));
    if (fields.isDamaged())
        return false;
    // Checked after the field checks, so a damaged file reports the damaged field rather than the
    // depth.
    if (depth != Lumivex::FourBit && depth != Lumivex::EightBit) {
        error = QStringLiteral("Sprite bank %1 has an unknown colour depth").arg(name);
        return false;
    }
    auto *bank = new SpriteBank(Lumivex::Sprite(depth), project);
    bank->setId(id);
    bank->setName(name);
    bank->setTransparencyIndex(transparency);
    // An absent or empty list leaves the bank's own offsets in place.
    if (!offsets.isEmpty())
        bank->setOffsets(offsets);

    for (qsizetype i = 0; i < animations.size(); ++i) {
        if (!reading.spendItem(error))
            return false;
        DescriptionFields element(fields.objectAt(animations, i, "animations"),
                                  QStringLiteral("sprite animation %1 of %2").arg(i + 1).arg(where), error);
        const QString animationName = element.text("name");
        if (!animationName.isEmpty())
            element.setWhere(QStringLiteral("sprite animation \"%1\" of %2").arg(animationName, where));
        const QUuid animationId = readUuid(element.id("id"));
        const int delay = element.number("delay", 0);
        const QSize size(element.size("width", 1, ProjectLimits::MaxAnimationSide),
                         element.size("height", 1, ProjectLimits::MaxAnimationSide));
        const QJsonArray frames = element.list("frames");
        if (element.isDamaged())
            return false;
        const QPointer<SpriteAnim> animation =
            bank->createAnimation(ProjectReading::uniqueAnimationId(reading.spriteAnimationIds, animationId));
        animation->setName(animationName);
        animation->setDelay(delay);
        animation->setSize(size);
        // Cleared before reading, so the animation holds only the frames the file lists.
        animation->clearFrames();
        if (!readFrames(animation, frames, QStringLiteral("anim"), error, reading))
            return false;
    }

    bool overBudget = false;
    const QString entry = QStringLiteral("sprite/%1.png").arg(idText(bank->id()));
    const QByteArray bytes = reader(entry);
    // Past the limit a strip is taller than the million rows the decoder
    // reads, and it refuses the strip as it would a damaged one; the user is
    // told the limit instead, as the editor tells it.
    const QSize strip = pngHeaderSize(bytes);
    // Only a strip SpriteSize wide with a whole number of sprites is counted here. For example,
    // with MaxSprites at 4, a strip 5 sprites tall is refused. Other shapes are left to the
    // decoder's check.
    if (strip.width() == SpriteBank::SpriteSize && strip.height() % SpriteBank::SpriteSize == 0
        && strip.height() / SpriteBank::SpriteSize > ProjectLimits::MaxSprites) {
        // The English locale keeps the number format the same on every system.
        const QLocale locale(QLocale::English);
        error = QStringLiteral("The sprite bank \"%1\" holds %2 sprites, more than the %3 a project file can hold in "
                               "one bank")
                    .arg(name, locale.toString(strip.height() / SpriteBank::SpriteSize),
                         locale.toString(ProjectLimits::MaxSprites));
        return false;
    }
    PngDataFit fit;
    const QImage image = decodeIndexedPng(
        bytes,
        [&reading, &overBudget](QSize size) {
            if (size.width() != SpriteBank::SpriteSize || size.height() <= 0
                || size.height() % SpriteBank::SpriteSize != 0
                || size.height() / SpriteBank::SpriteSize > ProjectLimits::MaxSprites)
                return false;
            overBudget = !ProjectReading::spend(reading.sprites, size.height() / SpriteBank::SpriteSize);
            return !overBudget;
        },
        reading.decodedAhead(entry), &fit);
    if (overBudget) {
        error = QStringLiteral("The project file holds more sprites than can be loaded");
        return false;
    }
    // Shared by a null image and a strip setBankImage refuses. The explanation says missing when
    // there were no bytes, damaged otherwise, with pngFitText added when it has anything to say.
    auto missing = [&] {
        error = QStringLiteral("Project has a missing sprite anim");
        const QString fitText = pngFitText(entry, fit);
        reading.explanation =
            bytes.isEmpty() ? QStringLiteral("The sprite pictures of sprite bank \"%1\" are missing.").arg(name)
            : QStringLiteral("The sprite pictures of sprite bank \"%1\" are damaged.").arg(name)
                  + (fitText.isEmpty() ? QString() : QLatin1Char(' ') + fitText);
        return false;
    };
    if (image.isNull())
        return missing();
    bank->setPalette(project->palette(paletteId));
    if (!bank->setBankImage(image))
        return missing();
    bank->setId(uniqueDocumentId(project->spriteBank(bank->id()), bank->id(), "sprite bank", name));
    project->addSpriteBank(bank);
    return true;
}

bool readFrames(Animation *animation, const QJsonArray &frames, const QString &cellKey, QString &error,
                ProjectReading &reading)
{
    // Each frame costs width × height cells from reading.frameCells: a 4 × 3 animation takes 12
    // per frame.
    const QSize size = animation->size();
    const qint64 cellsPerFrame = qint64(size.width()) * size.height();
    const QByteArray key = cellKey.toLatin1();
    const QString kind = cellKey == QLatin1String("tileData") ? QStringLiteral("block animation")
                                                              : QStringLiteral("sprite animation");
    const QString where = DescriptionFields::named(kind, animation->name());
    // A frame's id names what undo keeps of its cells, so no two frames of
    // an animation may share one.
    QSet<QUuid> taken;
    // The frame list is wrapped in an object under "frames", so that a damaged element is named as
    // an element of "frames" of this animation.
    DescriptionFields list(QJsonObject{{QStringLiteral("frames"), frames}}, where, error);
    for (qsizetype f = 0; f < frames.size(); ++f) {
        // Checked before any cells are spent, so reading.frameCells never goes below zero and no
        // rows are allocated for a frame over budget.
        if (reading.frameCells < cellsPerFrame) {
            error = budgetMessage();
            return false;
        }
        // A frame is an item too: past that limit, the items are the cause.
        if (!reading.spendItem(error))
            return false;
        reading.frameCells -= cellsPerFrame;

        DescriptionFields element(list.objectAt(frames, f, "frames"),
                                  QStringLiteral("frame %1 of %2").arg(f + 1).arg(where), error);
        const QUuid id = readUuid(element.id("id"));
        const QJsonArray cells = element.list(key.constData());
        // The rows always take the animation's size. Cells beyond the list's end keep their
        // default values, and list entries past width × height are never read.
        AnimationFrame::Rows rows(size.height(), AnimationFrame::Row(size.width()));
        qsizetype k = 0;
        for (AnimationFrame::Row &row : rows) {
            for (AnimationFrame::Cell &cell : row) {
                if (k < cells.size()) {
                    DescriptionFields cellFields(element.objectAt(cells, k, key.constData()),
                                                 QStringLiteral("cell %1 of frame %2 of %3").arg(k + 1).arg(f + 1).arg(where),
                                                 error);
                    cell.index = cellFields.number("index", 0);
                    // The palette offset is masked to four bits, as it is for placed sprites.
                    cell.offset = cellFields.number("offset", 0) & 15;
                    cell.flip = cellFields.flag("flip", false);
                    cell.mirror = cellFields.flag("mirror", false);
                    cell.rotate = cellFields.flag("rotate", false);
                }
                ++k;
            }
        }
        // Every cell reader shares error, so one check after the loop covers them all. Cells read
        // after a damage only got their defaults.
        if (!error.isEmpty())
            return false;
        // Kept as the file holds it, so that a save of what was read writes
        // the same description again.
        const QPointer<AnimationFrame> frame = animation->addFrame();
        // A null id, or one an earlier frame of this animation holds, leaves the id addFrame gave
        // the frame. taken records whichever id the frame ends with.
        if (!id.isNull() && !taken.contains(id))
            frame->setId(id);
        taken.insert(frame->id());
        // Nobody follows a frame that is being read, and the animation's relay
        // of the change looks the frame up in its list: quadratic over a load.
        const QSignalBlocker blocker(frame);
        frame->setCells(rows);
    }
    return true;
}

// Explicit instantiations for both writers, so other files can call these templates through their
// declarations alone.
template void describeMap(JsonFieldWriter &, Map *);
template void describeMap(KeyFieldWriter &, Map *);
template void describeMapObjects(JsonFieldWriter &, MapObjects *);
template void describeMapObjects(KeyFieldWriter &, MapObjects *);
template void describeSpriteBank(JsonFieldWriter &, SpriteBank *);
template void describeSpriteBank(KeyFieldWriter &, SpriteBank *);

namespace {

// Fills a fresh JsonFieldWriter with describe and returns its object, for the three write
// functions below.
template<typename Document, typename Describe>
QJsonObject jsonOf(Document *document, Describe describe)
{
    JsonFieldWriter fields;
    describe(fields, document);
    return fields.object();
}

} // namespace

QJsonObject writeMap(Map *map)
{
    return jsonOf(map, describeMap<JsonFieldWriter>);
}

QJsonObject writeMapObjects(MapObjects *blockSet)
{
    return jsonOf(blockSet, describeMapObjects<JsonFieldWriter>);
}

QJsonObject writeSpriteBank(SpriteBank *bank)
{
    return jsonOf(bank, describeSpriteBank<JsonFieldWriter>);
}
