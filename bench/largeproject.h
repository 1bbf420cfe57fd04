#pragma once

// The large project the benchmarks share: four palettes, eight full tile
// sets, block sets, sprite banks with animations, four 256x256 maps with
// placed blocks and sprites, and four big images. Beside it, a project of one
// large map of random cells.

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

#include <QFile>
#include <QRandomGenerator>

namespace LargeProject {

// Pixels with the runs and repeats of drawn graphics rather than noise.
inline QImage picture(int width, int height, QRandomGenerator &random)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        int x = 0;
        while (x < width) {
            const int run = 1 + int(random.bounded(6));
            const uchar colour = uchar(random.bounded(16) + 16 * ((y / 16) % 4));
            for (int i = 0; i < run && x < width; ++i)
                line[x++] = colour;
        }
    }
    return image;
}

// 2x2 cells, each a random one of 512 tiles.
inline AnimationFrame::Rows randomBlockCells(QRandomGenerator &random)
{
    AnimationFrame::Rows rows(2, AnimationFrame::Row(2));
    for (auto &row : rows) {
        for (auto &cell : row)
            cell.index = int(random.bounded(512));
    }
    return rows;
}

inline void fill(Project *project)
{
    QRandomGenerator random(20240611);
    QList<QPointer<Palette>> palettes;
    for (int p = 0; p < 4; ++p)
        palettes << project->createPalette(DefaultPalette, QStringLiteral("Palette %1").arg(p));

    QList<QPointer<TileSet>> tileSets;
    for (int t = 0; t < 8; ++t) {
        const QPointer<TileSet> tiles =
            project->createTileSet(QStringLiteral("Tiles %1").arg(t), palettes.at(t % 4)->id(), 512);
        const QImage sheet = picture(8, 8 * 512, random);
        for (int i = 0; i < 512; ++i) {
            tiles->setTileImage(i, sheet.copy(0, 8 * i, 8, 8));
            tiles->tile(i)->setOffset(i % 16);
            tiles->tile(i)->setAttributes(i % 256);
        }
        tileSets << tiles;
    }

    QList<QPointer<TileAnimation>> blocks;
    for (int b = 0; b < 4; ++b) {
        const QPointer<MapObjects> set =
            project->createBlockList(QStringLiteral("Blocks %1").arg(b), tileSets.at(b)->id());
        for (int a = 0; a < 8; ++a) {
            const QPointer<TileAnimation> block = set->addAnimation(QStringLiteral("Block %1").arg(a));
            block->setSize(QSize(2, 2));
            block->clearFrames();
            for (int f = 0; f < 4; ++f)
                block->addFrame()->setCells(randomBlockCells(random));
            blocks << block;
        }
    }

    QList<QPointer<SpriteBank>> banks;
    for (int s = 0; s < 4; ++s) {
        const QPointer<SpriteBank> bank = project->createSpriteBank(
            s % 2 ? Lumivex::EightBit : Lumivex::FourBit, QStringLiteral("Sprites %1").arg(s), palettes.at(s)->id());
        for (int i = 1; i < 128; ++i)
            bank->addSprite(false);
        const QImage sheet = picture(16, 16 * 128, random);
        for (int i = 0; i < 128; ++i)
            bank->setImage(i, sheet.copy(0, 16 * i, 16, 16));
        for (int a = 0; a < 8; ++a) {
            const QPointer<SpriteAnim> animation = bank->addAnimation();
            animation->setSize(QSize(2, 2));
            for (int f = 0; f < 3; ++f)
                animation->addFrame();
        }
        banks << bank;
    }

    for (int m = 0; m < 4; ++m) {
        const QPointer<Map> map =
            project->createMap(QStringLiteral("Map %1").arg(m), tileSets.at(m)->id(), QSize(256, 256));
        TileMap::Rows rows = map->tileLayer()->tiles();
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                TileMap::TileData &cell = rows[y][x];
                cell.index = (x / 4 + y / 4 * 7 + int(random.bounded(3))) % 512;
                cell.paletteOffset = (x / 32) % 16;
                cell.set = true;
            }
        }
        map->tileLayer()->setTiles(rows);
        for (int b = 0; b < 64; ++b)
            map->placeAnimation(blocks.at(b % blocks.size()), QPoint((b % 8) * 30, (b / 8) * 30));
        for (int s = 0; s < 64; ++s) {
            Map::PlacedSprite sprite;
            sprite.bank = banks.at(s % 4)->id();
            sprite.sprite = s;
            sprite.position = QPoint(s * 20, s * 10);
            sprite.name = QStringLiteral("Sprite %1").arg(s);
            map->addSprite(sprite);
        }
    }

    for (int i = 0; i < 4; ++i) {
        const QPointer<Image> image =
            project->createImage(Lumivex::Layer2_640x256, QStringLiteral("Image %1").arg(i), palettes.at(i)->id());
        image->setImage(picture(640, 256, random));
    }
}

// Every cell of the map's tile layer a random one of 512 tiles, palette
// offset and orientation.
inline void fillRandomCells(Map *map, QRandomGenerator &random)
{
    TileMap::Rows rows = map->tileLayer()->tiles();
    for (TileMap::Row &row : rows) {
        for (TileMap::TileData &cell : row) {
            const quint32 bits = random.generate();
            cell.index = int(bits % 512);
            cell.paletteOffset = int((bits >> 9) & 15);
            cell.rotate = bits & (1u << 13);
            cell.flip = bits & (1u << 14);
            cell.mirror = bits & (1u << 15);
            cell.set = true;
        }
    }
    map->tileLayer()->setTiles(rows);
}

// The most memory this process has held so far, in MiB, as the kernel counts
// it for the process image since it was started (not since it was forked).
inline double peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// One tile set and one map of side x side cells, each cell a random tile,
// palette offset and orientation.
inline void fillRandomMap(Project *project, int side)
{
    QRandomGenerator random(20240612);
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Palette"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), palette->id(), 512);
    const QImage sheet = picture(8, 8 * 512, random);
    for (int i = 0; i < 512; ++i)
        tiles->setTileImage(i, sheet.copy(0, 8 * i, 8, 8));
    const QPointer<Map> map = project->createMap(QStringLiteral("World"), tiles->id(), QSize(side, side));
    fillRandomCells(map, random);
}

} // namespace LargeProject
