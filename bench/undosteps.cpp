// The undo steps of a tile deletion on a large map: every cell shows the
// deleted tile, so the map keeps every cell aside for the undo, and a fill
// of the whole map is undone while that tile is still gone.

#include "history/editrecorder.h"
#include "history/mapeditcommand.h"

#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUndoStack>

#include <cstdio>

namespace {

void print(const char *name, const QSize &size, const QElapsedTimer &timer)
{
    std::printf("%s_%dx%d: %.3f ms\n", name, size.width(), size.height(), double(timer.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

void run(const QSize &size)
{
    Project project;
    const QUuid palette = project.createPalette(DefaultPalette, QStringLiteral("Colours"))->id();
    TileSet *tiles = project.createTileSet(QStringLiteral("Tiles"), palette, 16);
    Map *map = project.createMap(QStringLiteral("Level"), tiles->id(), size);
    QUndoStack tileStack;
    QUndoStack mapStack;
    EditRecorder recorder(&project, [&tileStack](const QUuid &) { return &tileStack; });

    // A fill of the whole map with tile 3, as the map grid records it.
    Map::State before = map->stateWithoutCells();
    map->startKeepingRows();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            map->setTile(QPoint(x, y), TileMap::TileData{3, false, false, false, 0, true});
    }
    mapStack.push(new MapEditCommand(QStringLiteral("Fill"), map, map->takeKeptRows(), std::move(before),
                                     map->stateWithoutCells()));

    QElapsedTimer timer;
    timer.start();
    tiles->deleteTile(3);
    print("delete_tile_every_cell_shows", size, timer);
    timer.restart();
    mapStack.undo();
    print("undo_fill_while_its_tile_is_gone", size, timer);
    timer.restart();
    mapStack.redo();
    print("redo_fill", size, timer);
    timer.restart();
    tileStack.undo();
    print("undo_delete_tile", size, timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    for (const int side : {256, 1024})
        run(QSize(side, side));
    return 0;
}
