#include "itemdescription.h"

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
#include <QSignalBlocker>
#include <QtEndian>

namespace {

constexpr qint64 CellStreamHeader = 8;

int animationSide(const QJsonValue &value, int fallback)
{
    return qBound(0, value.toInt(fallback), ProjectLimits::MaxAnimationSide);
}

// Why the counts at the head of a cell stream are not backed by its bytes or
// not within the map sizes the editor can make, in plain words; empty when
// they are. Negative counts read as 0, as the tile map itself reads them.
// cells gets the number of cells the stream holds.
QString cellStreamProblem(const QByteArray &bytes, const QString &map, qint64 &cells)
{
    if (bytes.isEmpty())
        return QStringLiteral("The cells of map \"%1\" are missing.").arg(map);
    if (bytes.size() < CellStreamHeader)
        return QStringLiteral("The cells of map \"%1\" are cut short.").arg(map);
    const qint64 rows = qMax(qFromBigEndian<qint32>(bytes.constData()), 0);
    const qint64 columns = qMax(qFromBigEndian<qint32>(bytes.constData() + 4), 0);
    if (rows > ProjectLimits::MaxMapSide || columns > ProjectLimits::MaxMapSide)
        return QStringLiteral("The cells of map \"%1\" give a size of %2 x %3, larger than a map can be.")
            .arg(map)
            .arg(columns)
            .arg(rows);
    cells = rows * columns;
    if (CellStreamHeader + rows * columns * TileMap::CellBytes > bytes.size())
        return QStringLiteral("The cells of map \"%1\" are cut short.").arg(map);
    return {};
}

// Palette offsets are 4-bit bank numbers; anything else in a file is masked.
void maskPaletteOffsets(TileMap *layer)
{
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

// A placed block whose area does not fit int coordinates cannot be held; it is
// dropped rather than wrapped around.
bool placementFrom(const QJsonObject &object, Map::PlacedAnimation &placement)
{
    const qint64 x = object.value(QStringLiteral("x")).toInt(0);
    const qint64 y = object.value(QStringLiteral("y")).toInt(0);
    const qint64 width = object.value(QStringLiteral("width")).toInt(0);
    const qint64 height = object.value(QStringLiteral("height")).toInt(0);
    if (!rectFits(x, y, width, height))
        return false;
    placement.animation = readUuid(object.value(QStringLiteral("id")));
    placement.area = QRect(int(x), int(y), int(width), int(height));
    placement.initialDelay = object.value(QStringLiteral("initialDelay")).toInt(0);
    placement.repeatDelay = object.value(QStringLiteral("repeatDelay")).toInt(0);
    placement.startFrame = object.value(QStringLiteral("startFrame")).toInt(0);
    return true;
}

QJsonObject writePlacement(const AnimationProperties *placement)
{
    const QRect area = placement->area();
    return QJsonObject{
        {QStringLiteral("id"), idText(placement->animationId())},
        {QStringLiteral("x"), area.left()},
        {QStringLiteral("y"), area.top()},
        {QStringLiteral("width"), area.right() - area.left() + 1},
        {QStringLiteral("height"), area.bottom() - area.top() + 1},
        {QStringLiteral("initialDelay"), placement->initialDelay()},
        {QStringLiteral("repeatDelay"), placement->repeatDelay()},
        {QStringLiteral("startFrame"), placement->startFrame()},
    };
}

QJsonObject writePlacedSprite(const Map::PlacedSprite &sprite)
{
    return QJsonObject{
        {QStringLiteral("bank"), idText(sprite.bank)},
        {QStringLiteral("animation"), idText(sprite.animation)},
        {QStringLiteral("sprite"), sprite.sprite},
        {QStringLiteral("x"), sprite.position.x()},
        {QStringLiteral("y"), sprite.position.y()},
        {QStringLiteral("mirror"), sprite.mirror},
        {QStringLiteral("flip"), sprite.flip},
        {QStringLiteral("rotate"), sprite.rotate},
        {QStringLiteral("startFrame"), sprite.startFrame},
        {QStringLiteral("initialDelay"), sprite.initialDelay},
        {QStringLiteral("repeatDelay"), sprite.repeatDelay},
        {QStringLiteral("paletteOffset"), sprite.paletteOffset},
        {QStringLiteral("name"), sprite.name},
    };
}

Map::PlacedSprite readPlacedSprite(const QJsonObject &object)
{
    Map::PlacedSprite sprite;
    sprite.bank = readUuid(object.value(QStringLiteral("bank")));
    sprite.animation = readUuid(object.value(QStringLiteral("animation")));
    sprite.sprite = object.value(QStringLiteral("sprite")).toInt(-1);
    sprite.position = QPoint(object.value(QStringLiteral("x")).toInt(0), object.value(QStringLiteral("y")).toInt(0));
    sprite.mirror = object.value(QStringLiteral("mirror")).toBool(false);
    sprite.flip = object.value(QStringLiteral("flip")).toBool(false);
    sprite.rotate = object.value(QStringLiteral("rotate")).toBool(false);
    sprite.startFrame = object.value(QStringLiteral("startFrame")).toInt(0);
    sprite.initialDelay = object.value(QStringLiteral("initialDelay")).toInt(0);
    sprite.repeatDelay = object.value(QStringLiteral("repeatDelay")).toInt(0);
    sprite.paletteOffset = object.value(QStringLiteral("paletteOffset")).toInt(0) & 15;
    sprite.name = object.value(QStringLiteral("name")).toString();
    return sprite;
}

QString budgetMessage()
{
    return QStringLiteral("The project file holds more animation frames than can be loaded");
}

} // namespace

QJsonObject writeMap(Map *map)
{
    QJsonArray placements;
    for (const QPointer<AnimationProperties> &placement : map->animatedBlocks()->placements()) {
        if (placement)
            placements.append(writePlacement(placement));
    }
    QJsonArray sprites;
    for (const Map::PlacedSprite &sprite : map->sprites())
        sprites.append(writePlacedSprite(sprite));

    const TileMap *tiles = map->tileLayer();
    const TileMap *objects = map->objectLayer();
    return QJsonObject{
        {QStringLiteral("id"), idText(map->id())},
        {QStringLiteral("name"), map->name()},
        {QStringLiteral("tileset"), idText(map->tileSet() ? map->tileSet()->id() : QUuid())},
        {QStringLiteral("tile_transparency"), map->tileTransparencyIndex()},
        {QStringLiteral("grid_visible"), map->gridVisible()},
        {QStringLiteral("tileLayerVisible"), tiles ? tiles->isVisible() : true},
        {QStringLiteral("objectLayerVisible"), objects ? objects->isVisible() : false},
        {QStringLiteral("spriteLayerVisible"), map->spriteLayerVisible()},
        {QStringLiteral("backgroundTileIndex"), map->backgroundTileIndex()},
        {QStringLiteral("animations"), placements},
        {QStringLiteral("sprites"), sprites},
    };
}

bool readMap(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
             ProjectReading &reading)
{
    const QString name = object.value(QStringLiteral("name")).toString();
    auto *map = new Map(name, project);
    map->setId(readId(object.value(QStringLiteral("id"))));
    map->setTileTransparencyIndex(object.value(QStringLiteral("tile_transparency")).toInt(-1));
    map->setGridVisible(object.value(QStringLiteral("grid_visible")).toBool(true));
    map->setBackgroundTileIndex(object.value(QStringLiteral("backgroundTileIndex")).toInt(-1));

    for (const QJsonValue &value : object.value(QStringLiteral("animations")).toArray()) {
        const QJsonObject placementObject = value.toObject();
        if (placementObject.isEmpty())
            continue;
        if (!reading.spendItem(error))
            return false;
        Map::PlacedAnimation placement;
        if (placementFrom(placementObject, placement))
            map->addAnimation(placement);
        else
            qWarning() << "Project file: map" << name << "places a block outside any possible map; dropped";
    }
    map->setSpriteLayerVisible(object.value(QStringLiteral("spriteLayerVisible")).toBool(true));
    for (const QJsonValue &value : object.value(QStringLiteral("sprites")).toArray()) {
        if (!reading.spendItem(error))
            return false;
        map->addSprite(readPlacedSprite(value.toObject()));
    }

    const QByteArray stream = reader(QStringLiteral("tilemap/%1").arg(idText(map->id())));
    qint64 cells = 0;
    const QString problem = cellStreamProblem(stream, name, cells);
    if (!problem.isEmpty()) {
        error = QStringLiteral("Failed to load tile map anim for map %1").arg(name);
        reading.explanation = problem;
        return false;
    }
    if (!ProjectReading::spend(reading.mapCells, cells)) {
        error = QStringLiteral("The project file holds more map cells than can be loaded");
        return false;
    }
    TileMap *tiles = TileMap::fromByteArray(stream, project);
    maskPaletteOffsets(tiles);
    tiles->setVisible(object.value(QStringLiteral("tileLayerVisible")).toBool(true));
    auto *objects = new TileMap(tiles->size().width(), tiles->size().height(), project);
    objects->setVisible(object.value(QStringLiteral("objectLayerVisible")).toBool(false));
    map->setLayers(tiles, objects);
    map->setTileSet(project->tileSet(readUuid(object.value(QStringLiteral("tileset")))));

    map->setId(uniqueDocumentId(project->map(map->id()), map->id(), "map", name));
    project->addMap(map);
    return true;
}

QJsonObject writeMapObjects(MapObjects *blockSet)
{
    QJsonArray animations;
    for (const QPointer<TileAnimation> &animation : blockSet->animations()) {
        if (!animation)
            continue;
        animations.append(QJsonObject{
            {QStringLiteral("id"), idText(animation->id())},
            {QStringLiteral("name"), animation->name()},
            {QStringLiteral("width"), animation->size().width()},
            {QStringLiteral("height"), animation->size().height()},
            {QStringLiteral("delay"), animation->delay()},
            {QStringLiteral("type"), int(animation->mapObjectType())},
            {QStringLiteral("frames"), writeFrames(animation, QStringLiteral("tileData"))},
        });
    }
    return QJsonObject{
        {QStringLiteral("id"), idText(blockSet->id())},
        {QStringLiteral("name"), blockSet->name()},
        {QStringLiteral("tiles"), idText(blockSet->tileSet() ? blockSet->tileSet()->id() : QUuid())},
        {QStringLiteral("animations"), animations},
    };
}

bool readMapObjects(Project *project, const QJsonObject &object, QString &error, ProjectReading &reading)
{
    auto *blockSet = new MapObjects(project);
    const QString name = object.value(QStringLiteral("name")).toString();
    blockSet->setId(readUuid(object.value(QStringLiteral("id"))));
    blockSet->setName(name);
    blockSet->setTileSet(project->tileSet(readUuid(object.value(QStringLiteral("tiles")))));

    for (const QJsonValue &value : object.value(QStringLiteral("animations")).toArray()) {
        if (!reading.spendItem(error))
            return false;
        const QJsonObject element = value.toObject();
        const QUuid id = ProjectReading::uniqueAnimationId(reading.blockAnimationIds,
                                                           readUuid(element.value(QStringLiteral("id"))));
        const QPointer<TileAnimation> animation =
            blockSet->addAnimation(id, element.value(QStringLiteral("name")).toString());
        animation->setSize(QSize(animationSide(element.value(QStringLiteral("width")), 0),
                                 animationSide(element.value(QStringLiteral("height")), 0)));
        animation->setDelay(element.value(QStringLiteral("delay")).toInt(0));
        animation->setMapObjectType(element.value(QStringLiteral("type")).toInt(0) == HorizontalPlatform
                                        ? HorizontalPlatform
                                        : Normal);
        if (!readFrames(animation, element.value(QStringLiteral("frames")).toArray(), QStringLiteral("tileData"),
                        true, reading)) {
            error = budgetMessage();
            return false;
        }
    }
    blockSet->setId(uniqueDocumentId(project->blockList(blockSet->id()), blockSet->id(), "block set", name));
    project->addBlockList(blockSet);
    return true;
}

QJsonObject writeSpriteBank(SpriteBank *bank)
{
    QJsonArray offsets;
    for (const char byte : bank->offsets())
        offsets.append(int(qint8(byte)));
    QJsonArray animations;
    for (const QPointer<SpriteAnim> &animation : bank->animations()) {
        if (!animation)
            continue;
        animations.append(QJsonObject{
            {QStringLiteral("id"), idText(animation->id())},
            {QStringLiteral("name"), animation->name()},
            {QStringLiteral("width"), animation->size().width()},
            {QStringLiteral("height"), animation->size().height()},
            {QStringLiteral("delay"), animation->delay()},
            {QStringLiteral("frames"), writeFrames(animation, QStringLiteral("anim"))},
        });
    }
    return QJsonObject{
        {QStringLiteral("id"), idText(bank->id())},
        {QStringLiteral("name"), bank->name()},
        {QStringLiteral("palette"), bank->palette() ? idText(bank->palette()->id()) : QString()},
        {QStringLiteral("transparency"), bank->transparencyIndex()},
        {QStringLiteral("depth"), int(bank->depth())},
        {QStringLiteral("offsets"), offsets},
        {QStringLiteral("animations"), animations},
    };
}

bool readSpriteBank(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
                    ProjectReading &reading)
{
    const QString name = object.value(QStringLiteral("name")).toString();
    const int depth = object.value(QStringLiteral("depth")).toInt(1);
    if (depth != Lumivex::FourBit && depth != Lumivex::EightBit) {
        error = QStringLiteral("Sprite bank %1 has an unknown colour depth").arg(name);
        return false;
    }
    auto *bank = new SpriteBank(Lumivex::Sprite(depth), project);
    bank->setId(readId(object.value(QStringLiteral("id"))));
    bank->setName(name);
    bank->setTransparencyIndex(object.value(QStringLiteral("transparency")).toInt(-1));
    const QJsonArray offsetValues = object.value(QStringLiteral("offsets")).toArray();
    if (!offsetValues.isEmpty()) {
        QByteArray offsets;
        offsets.reserve(offsetValues.size());
        for (const QJsonValue &value : offsetValues)
            offsets.append(char(value.toInt(0) & 0xFF));
        bank->setOffsets(offsets);
    }

    for (const QJsonValue &value : object.value(QStringLiteral("animations")).toArray()) {
        if (!reading.spendItem(error))
            return false;
        const QJsonObject element = value.toObject();
        const QPointer<SpriteAnim> animation =
            bank->createAnimation(ProjectReading::uniqueAnimationId(reading.spriteAnimationIds,
                                                                    readUuid(element.value(QStringLiteral("id")))));
        animation->setName(element.value(QStringLiteral("name")).toString());
        animation->setDelay(element.value(QStringLiteral("delay")).toInt(0));
        animation->setSize(QSize(animationSide(element.value(QStringLiteral("width")), 1),
                                 animationSide(element.value(QStringLiteral("height")), 1)));
        animation->clearFrames();
        if (!readFrames(animation, element.value(QStringLiteral("frames")).toArray(), QStringLiteral("anim"), false,
                        reading)) {
            error = budgetMessage();
            return false;
        }
    }

    bool overBudget = false;
    const QByteArray bytes = reader(QStringLiteral("sprite/%1.png").arg(idText(bank->id())));
    const QImage image = decodeIndexedPng(bytes, [&reading, &overBudget](QSize size) {
        if (size.width() != SpriteBank::SpriteSize || size.height() <= 0 || size.height() % SpriteBank::SpriteSize != 0
            || size.height() / SpriteBank::SpriteSize > ProjectLimits::MaxSprites)
            return false;
        overBudget = !ProjectReading::spend(reading.sprites, size.height() / SpriteBank::SpriteSize);
        return !overBudget;
    });
    if (overBudget) {
        error = QStringLiteral("The project file holds more sprites than can be loaded");
        return false;
    }
    auto missing = [&] {
        error = QStringLiteral("Project has a missing sprite anim");
        reading.explanation = bytes.isEmpty()
                                  ? QStringLiteral("The sprite pictures of sprite bank \"%1\" are missing.").arg(name)
                                  : QStringLiteral("The sprite pictures of sprite bank \"%1\" are damaged.").arg(name);
        return false;
    };
    if (image.isNull())
        return missing();
    bank->setPalette(project->palette(readUuid(object.value(QStringLiteral("palette")))));
    if (!bank->setBankImage(image))
        return missing();
    bank->setId(uniqueDocumentId(project->spriteBank(bank->id()), bank->id(), "sprite bank", name));
    project->addSpriteBank(bank);
    return true;
}

QJsonArray writeFrames(Animation *animation, const QString &cellKey)
{
    QJsonArray frames;
    for (int i = 0; i < animation->frameCount(); ++i) {
        const QPointer<AnimationFrame> frame = animation->frame(i);
        if (!frame)
            continue;
        QJsonArray cells;
        for (const AnimationFrame::Row &row : frame->cells()) {
            for (const AnimationFrame::Cell &cell : row) {
                cells.append(QJsonObject{
                    {QStringLiteral("index"), cell.index},
                    {QStringLiteral("offset"), cell.offset},
                    {QStringLiteral("flip"), cell.flip},
                    {QStringLiteral("mirror"), cell.mirror},
                    {QStringLiteral("rotate"), cell.rotate},
                });
            }
        }
        frames.append(QJsonObject{{QStringLiteral("id"), idText(frame->id())}, {cellKey, cells}});
    }
    return frames;
}

bool readFrames(Animation *animation, const QJsonArray &frames, const QString &cellKey, bool keepIds,
                ProjectReading &reading)
{
    const QSize size = animation->size();
    const qint64 cellsPerFrame = qint64(size.width()) * size.height();
    for (const QJsonValue &value : frames) {
        if (reading.frameCells < cellsPerFrame || !reading.spendItem())
            return false;
        reading.frameCells -= cellsPerFrame;

        const QJsonObject element = value.toObject();
        const QPointer<AnimationFrame> frame = animation->addFrame();
        if (keepIds)
            frame->setId(readUuid(element.value(QStringLiteral("id"))));
        const QJsonArray cells = element.value(cellKey).toArray();
        AnimationFrame::Rows rows(size.height(), AnimationFrame::Row(size.width()));
        qsizetype k = 0;
        for (AnimationFrame::Row &row : rows) {
            for (AnimationFrame::Cell &cell : row) {
                if (k < cells.size()) {
                    const QJsonObject cellObject = cells.at(k).toObject();
                    cell.index = cellObject.value(QStringLiteral("index")).toInt(0);
                    cell.offset = cellObject.value(QStringLiteral("offset")).toInt(0) & 15;
                    cell.flip = cellObject.value(QStringLiteral("flip")).toBool(false);
                    cell.mirror = cellObject.value(QStringLiteral("mirror")).toBool(false);
                    cell.rotate = cellObject.value(QStringLiteral("rotate")).toBool(false);
                }
                ++k;
            }
        }
        // Nobody follows a frame that is being read, and the animation's relay
        // of the change looks the frame up in its list: quadratic over a load.
        const QSignalBlocker blocker(frame);
        frame->setCells(rows);
    }
    return true;
}
