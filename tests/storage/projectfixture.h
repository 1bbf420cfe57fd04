/*
 * Helpers for storage tests. They build raw archives, turn pictures, animation frames and map
 * layers into short text, and describe a whole project as sorted lines so two projects can be
 * compared by content. fill() populates a fresh project with documents of every kind, each with
 * fields set away from their defaults. pattern() and cells() give deterministic pixels and frame
 * cells from a seed. describe() and its helpers read only through the model's getters, so it can
 * run on a project written by fill() or one read back from storage.
 */
#pragma once

#include "model/animationframe.h"
#include "model/animationproperties.h"
#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "storage/zipfile.h"

#include <QCryptographicHash>
#include <QImage>
#include <QMap>
#include <QStringList>

#include <algorithm>

namespace Fixture {

// Writes an archive of exactly these entries, as damaged or hand-made project
// files are built.
inline bool writeArchive(const QString &path, const QMap<QString, QByteArray> &entries)
{
    // Any failed open or write returns false at once, without closing the archive. Otherwise the
    // result is that of close.
    ZipFile zip;
    if (!zip.openWrite(path))
        return false;
    // QMap iterates in key order, so entries go into the archive sorted by name, not in insertion
    // order.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!zip.write(it.key(), it.value()))
            return false;
    }
    return zip.close();
}

inline QString id(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithBraces);
}

// An indexed picture whose pixels follow a pattern seeded by `seed`.
inline QImage pattern(int width, int height, int seed, int modulo = 256)
{
    // All 256 colours are the same, so only the indexes tell two patterns apart. Each pixel is (7x
    // + 13y + seed) % modulo; for example x 1, y 1, seed 0 gives 20, or 4 with modulo 16.
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(256, qRgb(1, 2, 3)));
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = uchar((x * 7 + y * 13 + seed) % modulo);
    }
    return image;
}

// The palette indexes of a picture only; colour tables follow the palettes.
inline QString pixels(const QImage &image)
{
    // A null image gives "null", so a missing picture compares distinctly from an empty one.
    if (image.isNull())
        return QStringLiteral("null");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Only the first width bytes of each row are hashed, so the padding at the end of a scanline
    // does not change the result.
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), image.width()));
    // The text holds the size, whether the format is indexed, and 12 hex digits of the hash, for
    // example "8x8 indexed" followed by the digits.
    return QStringLiteral("%1x%2 %3 %4")
        .arg(image.width())
        .arg(image.height())
        .arg(image.format() == QImage::Format_Indexed8 ? "indexed" : "other")
        .arg(QString::fromLatin1(hash.result().toHex().left(12)));
}

inline QString frames(const Animation *animation, bool withIds)
{
    QStringList parts;
    // Each cell becomes index/offset/ followed by its flip, mirror and rotate values. Cells are
    // joined by spaces with no mark between rows, and frames are joined by " | ".
    for (const QPointer<AnimationFrame> &frame : animation->frames()) {
        QStringList cells;
        for (const AnimationFrame::Row &row : frame->cells()) {
            for (const AnimationFrame::Cell &cell : row)
                cells << QStringLiteral("%1/%2/%3%4%5")
                             .arg(cell.index)
                             .arg(cell.offset)
                             .arg(cell.flip)
                             .arg(cell.mirror)
                             .arg(cell.rotate);
        }
        // With withIds each frame is prefixed by its id and a colon. Without it, only the cell
        // contents are compared.
        parts << (withIds ? id(frame->id()) + QLatin1Char(':') : QString()) + cells.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

inline QString layer(const TileMap *map)
{
    // A missing layer is "none", distinct from any real layer's size line.
    if (!map)
        return QStringLiteral("none");
    QStringList cells;
    for (const TileMap::Row &row : map->tiles()) {
        for (const TileMap::TileData &cell : row)
            cells << QStringLiteral("%1/%2/%3%4%5%6")
                         .arg(cell.index)
                         .arg(cell.paletteOffset)
                         .arg(cell.rotate)
                         .arg(cell.flip)
                         .arg(cell.mirror)
                         .arg(cell.set);
    }
    // The whole grid is hashed as one comma-joined string, so a single cell change alters the text
    // while keeping it short.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(cells.join(QLatin1Char(',')).toUtf8());
    return QStringLiteral("%1x%2 visible %3 %4")
        .arg(map->size().width())
        .arg(map->size().height())
        .arg(map->isVisible())
        .arg(QString::fromLatin1(hash.result().toHex().left(12)));
}

// Every stored field of a project as sorted lines, so that two projects with the
// same content compare equal whatever order their registries list them in.
// Sprite animation frames get new ids on every load, so theirs are left out.
inline QStringList describe(const Project *project)
{
    QStringList lines;
    // The header line has no list, so the arg calls follow the placeholder numbers in order.
    lines << QStringLiteral("project %1 %2 screen %3x%4 play %5,%6 %7x%8 scratch %9 %10 open %11")
                 .arg(id(project->id()), project->name())
                 .arg(project->screenSize().width())
                 .arg(project->screenSize().height())
                 .arg(project->playArea().x())
                 .arg(project->playArea().y())
                 .arg(project->playArea().width())
                 .arg(project->playArea().height())
                 .arg(id(project->scratchPaletteId()), pixels(project->scratchImage()),
                      project->openDocuments().join(QLatin1Char(',')));

    for (const QPointer<Palette> &palette : project->palettes()) {
        QStringList words;
        // Every palette slot is written in hex, up to Palette::ColourCount, including colours left
        // at their defaults.
        for (int i = 0; i < Palette::ColourCount; ++i)
            words << QString::number(palette->raw(i), 16);
        lines << QStringLiteral("palette %1 %2 transparent %3 colours %4")
                     .arg(id(palette->id()), palette->name())
                     .arg(palette->transparencyIndex())
                     .arg(words.join(QLatin1Char(',')));
    }
    for (const QPointer<TileSet> &tiles : project->tileSets()) {
        lines << QStringLiteral("tileset %1 %2 hires %3 palette %4 count %5")
                     .arg(id(tiles->id()), tiles->name())
                     .arg(tiles->isHiRes())
                     .arg(id(tiles->paletteId()))
                     .arg(tiles->count());
        // Each tile gets its own line, keyed by set id and index.
        for (int i = 0; i < tiles->count(); ++i) {
            const Tile *tile = tiles->tile(i);
            // The index is zero-padded to four digits so that sorting keeps tile order, for
            // example 0009 before 0010, not 10 before 9.
            lines << QStringLiteral("tileset %1 tile %2 offset %3 attributes %4 value %5 %6")
                         .arg(id(tiles->id()))
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .arg(tile->offset())
                         .arg(tile->attributes())
                         .arg(tile->value())
                         .arg(pixels(*tile->image()));
        }
    }
    for (const QPointer<Map> &map : project->maps()) {
        // A map without a tile set is written with the id of an empty QUuid.
        lines << QStringLiteral("map %1 %2 tileset %3 transparency %4 grid %5 sprites %6 background %7")
                     .arg(id(map->id()), map->name(), id(map->tileSet() ? map->tileSet()->id() : QUuid()))
                     .arg(map->tileTransparencyIndex())
                     .arg(map->gridVisible())
                     .arg(map->spriteLayerVisible())
                     .arg(map->backgroundTileIndex());
        lines << QStringLiteral("map %1 tiles %2").arg(id(map->id()), layer(map->tileLayer()));
        lines << QStringLiteral("map %1 objects %2").arg(id(map->id()), layer(map->objectLayer()));
        // Placements and sprites are numbered by their place in the map's lists. Sorting the lines
        // therefore leaves their order in the description.
        int n = 0;
        for (const QPointer<AnimationProperties> &placed : map->animatedBlocks()->placements()) {
            const QRect area = placed->area();
            lines << QStringLiteral("map %1 block %2 %3 at %4,%5 %6x%7 delays %8 %9 start %10")
                         .arg(id(map->id()))
                         .arg(n++)
                         .arg(id(placed->animationId()))
                         .arg(area.x())
                         .arg(area.y())
                         .arg(area.width())
                         .arg(area.height())
                         .arg(placed->initialDelay())
                         .arg(placed->repeatDelay())
                         .arg(placed->startFrame());
        }
        n = 0;
        for (const Map::PlacedSprite &s : map->sprites()) {
            lines << QStringLiteral("map %1 sprite %2 bank %3 animation %4 index %5 at %6,%7 "
                                    "mfr %8%9%10 start %11 delays %12 %13 offset %14 name %15")
                         .arg(id(map->id()))
                         .arg(n++)
                         .arg(id(s.bank), id(s.animation))
                         .arg(s.sprite)
                         .arg(s.position.x())
                         .arg(s.position.y())
                         .arg(s.mirror)
                         .arg(s.flip)
                         .arg(s.rotate)
                         .arg(s.startFrame)
                         .arg(s.initialDelay)
                         .arg(s.repeatDelay)
                         .arg(s.paletteOffset)
                         .arg(s.name);
        }
    }
    for (const QPointer<MapObjects> &blocks : project->blockLists()) {
        lines << QStringLiteral("blocks %1 %2 tileset %3")
                     .arg(id(blocks->id()), blocks->name(),
                          id(blocks->tileSet() ? blocks->tileSet()->id() : QUuid()));
        for (const QPointer<TileAnimation> &animation : blocks->animations()) {
            lines << QStringLiteral("blocks %1 animation %2 %3 %4x%5 delay %6 type %7 tileset %8 frames %9")
                         .arg(id(blocks->id()), id(animation->id()), animation->name())
                         .arg(animation->size().width())
                         .arg(animation->size().height())
                         .arg(animation->delay())
                         .arg(int(animation->mapObjectType()))
                         .arg(id(animation->tileSet() ? animation->tileSet()->id() : QUuid()))
                         .arg(frames(animation, true));
        }
    }
    for (const QPointer<SpriteBank> &bank : project->spriteBanks()) {
        lines << QStringLiteral("bank %1 %2 depth %3 palette %4 transparency %5 offsets %6 image %7")
                     .arg(id(bank->id()), bank->name())
                     .arg(int(bank->depth()))
                     .arg(id(bank->palette() ? bank->palette()->id() : QUuid()))
                     .arg(bank->transparencyIndex())
                     .arg(QString::fromLatin1(bank->offsets().toHex()), pixels(bank->image()));
        // Sprite animation frames are written without ids, unlike block animation frames.
        for (const QPointer<SpriteAnim> &animation : bank->animations()) {
            lines << QStringLiteral("bank %1 animation %2 %3 %4x%5 delay %6 frames %7")
                         .arg(id(bank->id()), id(animation->id()), animation->name())
                         .arg(animation->size().width())
                         .arg(animation->size().height())
                         .arg(animation->delay())
                         .arg(frames(animation, false));
        }
    }
    for (const QPointer<Image> &image : project->images()) {
        lines << QStringLiteral("image %1 %2 mode %3 palette %4 %5")
                     .arg(id(image->id()), image->name())
                     .arg(int(image->mode()))
                     .arg(id(image->paletteId()), pixels(image->image()));
    }
    // Sorting removes the effect of the order in which the project's registries list their
    // documents.
    std::sort(lines.begin(), lines.end());
    return lines;
}

inline AnimationFrame::Rows cells(int width, int height, int seed)
{
    // Each cell's fields follow its position and the seed. For cells(2, 3, 1), cell (1, 2) gets
    // index 1 + 4 + 1 = 6, offset 2, flip 0 from (1+1) % 2, mirror 1 from (2+1) % 2, and rotate
    // false since 4 % 3 is not 0.
    AnimationFrame::Rows rows(height, AnimationFrame::Row(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            AnimationFrame::Cell &cell = rows[y][x];
            cell.index = seed + y * width + x;
            cell.offset = (seed + x) % 16;
            cell.flip = (x + seed) % 2;
            cell.mirror = (y + seed) % 2;
            cell.rotate = (x + y + seed) % 3 == 0;
        }
    }
    return rows;
}

// A project with documents of every kind and every stored field away from its
// default, filled into `project` (a fresh one).
inline void fill(Project *project)
{
    // A fixed id, so two fills of fresh projects give the same project id line.
    project->setId(QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}")));
    project->setName(QStringLiteral("Castle"));
    project->setScreenSize(QSize(256, 192));
    project->setPlayArea(QRect(8, 16, 200, 100));

    const QPointer<Palette> main = project->createPalette(DefaultPalette, QStringLiteral("Main"));
    // Main takes its colours from DefaultPalette, and Other starts from BlankPalette.
    main->setColour(5, QColor(255, 0, 0), true);
    main->setTransparencyIndex(227);
    const QPointer<Palette> other = project->createPalette(BlankPalette, QStringLiteral("Other"));
    other->setColour(1, QColor(0, 255, 0), false);
    // A transparency index of -1 on Other, against 227 on Main.
    other->setTransparencyIndex(-1);
    project->setScratchPaletteId(other->id());
    // The scratch image uses Other as its palette, not Main.
    project->setScratchImage(pattern(320, 256, 9));

    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), main->id(), 300, true);
    for (int i = 0; i < tiles->count(); ++i) {
        // The modulo grows with the tile number, 16 for tile 0 up to 215 for tile 199, so tiles
        // differ in index range as well as pattern. Values go negative at tile 0, which stores -5.
        tiles->setTileImage(i, pattern(8, 8, i, 16 + i % 200));
        tiles->tile(i)->setOffset(i % 16);
        tiles->tile(i)->setAttributes((i * 37) % 256);
        tiles->tile(i)->setValue(i * 1000 - 5);
    }
    // A set without tiles and without a palette.
    auto *empty = new TileSet(0, project);
    empty->setName(QStringLiteral("Nothing"));
    project->addTileSet(empty);

    // Two block lists: Blocks is tied to the tile set and holds two animations, while Loose below
    // has neither a tile set nor animations.
    const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Blocks"), tiles->id());
    blocks->setName(QStringLiteral("Blocks"));
    const QPointer<TileAnimation> door = blocks->addAnimation(QStringLiteral("Door"));
    door->setSize(QSize(2, 3));
    door->setDelay(5);
    door->setMapObjectType(HorizontalPlatform);
    // Frames are cleared before adding any, so each animation holds just the frames added here.
    // Door has two frames of 2 by 3 cells and Lamp one cell.
    door->clearFrames();
    door->addFrame()->setCells(cells(2, 3, 1));
    door->addFrame()->setCells(cells(2, 3, 40));
    const QPointer<TileAnimation> lamp = blocks->addAnimation(QStringLiteral("Lamp"));
    lamp->setSize(QSize(1, 1));
    lamp->setDelay(2);
    lamp->clearFrames();
    lamp->addFrame()->setCells(cells(1, 1, 7));
    auto *loose = new MapObjects(project);
    loose->setName(QStringLiteral("Loose"));
    project->addBlockList(loose);

    const QPointer<SpriteBank> hero = project->createSpriteBank(Lumivex::FourBit, QStringLiteral("Hero"), main->id());
    hero->addSprite();
    hero->addSprite();
    // Each sprite image uses modulo 16 with seeds 1, 4, 7 and so on, one seed per sprite.
    for (int i = 0; i < hero->count(); ++i)
        hero->setImage(i, pattern(16, 16, 3 * i + 1, 16));
    hero->setTransparencyIndex(12);
    hero->setOffsets(QByteArray("\xF0\x03\x80", 3));
    // Walk gets two 2 by 2 frames with seeds 3 and 8.
    const QPointer<SpriteAnim> walk = hero->addAnimation();
    walk->setName(QStringLiteral("Walk"));
    walk->setSize(QSize(2, 2));
    walk->setDelay(4);
    walk->clearFrames();
    walk->addFrame()->setCells(cells(2, 2, 3));
    walk->addFrame()->setCells(cells(2, 2, 8));
    // Eight-bit, no palette: Qt writes such a picture as a grey PNG.
    const QPointer<SpriteBank> plain = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Plain"), QUuid());
    plain->addSprite();
    plain->setImage(1, pattern(16, 16, 77));

    // Level is 40 by 32 cells over Tiles. Every cell is set with varied flags.
    const QPointer<Map> level = project->createMap(QStringLiteral("Level"), tiles->id(), QSize(40, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 40; ++x) {
            TileMap::TileData data;
            // Indexes wrap at 300, so cell (39, 31) gets (39 + 1240) % 300 = 79. A cell is marked
            // unset where x + y is a multiple of 5.
            data.index = (x + y * 40) % 300;
            data.rotate = x % 2;
            data.flip = y % 2;
            data.mirror = (x + y) % 3 == 0;
            data.paletteOffset = (x * y) % 16;
            data.set = (x + y) % 5 != 0;
            level->setTile(QPoint(x, y), data);
        }
    }
    level->setTileTransparencyIndex(3);
    level->setGridVisible(true);
    // The visibility flags are a mix of true and false, so a reader that drops one of them shows
    // in the description.
    level->setTileLayerVisible(false);
    level->setObjectLayerVisible(true);
    level->setSpriteLayerVisible(false);
    level->setBackgroundTileIndex(7);
    level->placeAnimation(door, QPoint(2, 1));
    level->placeAnimation(lamp, QPoint(30, 20));
    // Only the first placement gets delays and a start frame, so the second keeps its defaults.
    level->animatedBlocks()->placements().first()->setInitialDelay(6);
    level->animatedBlocks()->placements().first()->setRepeatDelay(9);
    level->animatedBlocks()->placements().first()->setStartFrame(1);
    // Guard is a still sprite with no animation. Walker below plays Walk with flip, rotate and its
    // own timing.
    Map::PlacedSprite single;
    single.bank = hero->id();
    single.sprite = 2;
    single.position = QPoint(33, 44);
    single.mirror = true;
    single.paletteOffset = 5;
    single.name = QStringLiteral("Guard");
    level->addSprite(single);
    Map::PlacedSprite animated;
    animated.bank = hero->id();
    animated.animation = walk->id();
    animated.sprite = 0;
    animated.position = QPoint(100, 8);
    animated.flip = true;
    animated.rotate = true;
    animated.startFrame = 1;
    animated.initialDelay = 10;
    animated.repeatDelay = 20;
    animated.name = QStringLiteral("Walker");
    level->addSprite(animated);
    // A map with no tile set, kept only as a document in the project.
    const QPointer<Map> bare = project->createMap(QStringLiteral("Bare"), QUuid(), QSize(3, 2));
    Q_UNUSED(bare);

    // Title uses Main and Small uses no palette, with images sized 320 by 256 and 128 by 96 for
    // their modes.
    const QPointer<Image> title = project->createImage(Lumivex::Layer2_320x256, QStringLiteral("Title"), main->id());
    title->setImage(pattern(320, 256, 5));
    const QPointer<Image> small = project->createImage(Lumivex::LoRes_128x96, QStringLiteral("Small"), QUuid());
    small->setImage(pattern(128, 96, 11));

    // The open document list names a map, an image and a sprite animation by their braced ids.
    project->setOpenDocuments({id(level->id()), id(title->id()), id(walk->id())});
}

} // namespace Fixture
