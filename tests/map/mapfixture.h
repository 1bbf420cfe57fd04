#pragma once

#include "model/animationframe.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QObject>
#include <QPointer>

#include <memory>

// A map as the project makes one, with a block set registered with its tile
// set. Everything is owned by `owner`, so deleting it deletes the map too.
struct MapFixture
{
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
    QPointer<TileMap> tileLayer;
    QPointer<TileMap> objectLayer;
    QPointer<MapObjects> blockSet;
    QPointer<Map> map;

    explicit MapFixture(QSize size, int tileCount = 32)
    {
        palette = new Palette(owner.get());
        tiles = new TileSet(tileCount, owner.get());
        tiles->setPalette(palette);
        tileLayer = new TileMap(size.width(), size.height(), owner.get());
        objectLayer = new TileMap(size.width(), size.height(), owner.get());
        map = new Map("Level", owner.get());
        map->setLayers(tileLayer, objectLayer);
        map->setTileSet(tiles);
        blockSet = new MapObjects(owner.get());
        blockSet->setTileSet(tiles);
        tiles->addBlockSet<MapObjects>(blockSet);
    }

    // A 2x2 block whose frame f names tiles base + 4f .. base + 4f + 3, row by row.
    TileAnimation *addBlock(int frames, int delay, int base = 1)
    {
        TileAnimation *block = blockSet->addAnimation(QStringLiteral("Block"));
        block->setSize(QSize(2, 2));
        for (int f = 0; f < frames; ++f) {
            const int first = base + 4 * f;
            auto cell = [](int index) {
                AnimationFrame::Cell c;
                c.index = index;
                return c;
            };
            block->addFrame()->setCells({{cell(first), cell(first + 1)}, {cell(first + 2), cell(first + 3)}});
        }
        block->setDelay(delay);
        return block;
    }
};
