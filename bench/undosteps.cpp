// What undo's bookkeeping costs beside the floor of the map it works on: a
// linear scan of one layer, and a copy of its cells into fresh memory. Every
// figure is the best of a few runs and is printed with its ratio to the floor.
//   undosteps [runs]   (3 by default)

#include "benchclock.h"

#include "history/editrecorder.h"
#include "history/mapeditcommand.h"

#include "editors/map/maptools.h"

#include "model/animationframe.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QElapsedTimer>
#include <QUndoStack>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

int runs = 3;

// CPU time of the process beside wall time, each the best of the runs.
struct Time
{
    double cpu = std::numeric_limits<double>::max();
    double wall = std::numeric_limits<double>::max();
};


Time measure(const std::function<void()> &work)
{
    QElapsedTimer timer;
    const double cpu = cpuNow();
    timer.start();
    work();
    return {cpuNow() - cpu, double(timer.nsecsElapsed()) / 1e6};
}

Time best(const Time &a, const Time &b)
{
    return {std::min(a.cpu, b.cpu), std::min(a.wall, b.wall)};
}

double milliseconds(const std::function<void()> &work)
{
    return measure(work).cpu;
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

struct Floor
{
    double scan = 0;
    double copy = 0;
};

// The floor of one layer of a map of this size.
Floor floorOf(const QSize &size)
{
    TileMap::Rows rows(size.height(), TileMap::Row(size.width(), TileMap::TileData{5, false, false, false, 0, true}));
    Floor floor{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    // The floor is cheap: take the best of many runs, as a busy machine needs.
    for (int run = 0; run < 5 * runs; ++run) {
        qint64 sum = 0;
        floor.scan = std::min(floor.scan, milliseconds([&] {
            for (const TileMap::Row &row : std::as_const(rows))
                for (const TileMap::TileData &cell : row)
                    sum += cell.index;
        }));
        TileMap::Rows copy;
        floor.copy = std::min(floor.copy, milliseconds([&] {
            copy.reserve(rows.size());
            for (const TileMap::Row &row : std::as_const(rows))
                copy.append(TileMap::Row(row.cbegin(), row.cend()));
        }));
        if (sum == 42 || copy.isEmpty())
            std::printf("#\n");
    }
    return floor;
}

void print(const char *name, const QString &size, const Time &time, const Floor &floor)
{
    std::printf("%s_%s: %.3f ms cpu, %.3f ms wall (scan floor %.3f ms: %.1fx; copy floor %.3f ms: %.2fx)\n", name,
                qPrintable(size), time.cpu, time.wall, floor.scan, time.cpu / floor.scan, floor.copy,
                time.cpu / floor.copy);
    std::fflush(stdout);
}

void print(const char *name, const QString &size, double ms, const Floor &floor)
{
    print(name, size, Time{ms, ms}, floor);
}

QString sizeName(const QSize &size, int maps = 1)
{
    const QString side = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    return maps == 1 ? side : QStringLiteral("%1x%2").arg(maps).arg(side);
}

// A project whose maps show tile 5 in every cell, with the recorder and the
// stacks the program gives it.
struct Bench
{
    Project project;
    TileSet *tiles = nullptr;
    QList<Map *> maps;
    QUndoStack tileStack;
    QUndoStack mapStack;
    std::unique_ptr<EditRecorder> recorder;

    Bench(const QSize &size, int mapCount, int tileCount = 16, int shown = 5)
    {
        const QUuid palette = project.createPalette(DefaultPalette, QStringLiteral("Colours"))->id();
        tiles = project.createTileSet(QStringLiteral("Tiles"), palette, tileCount);
        for (int m = 0; m < mapCount; ++m) {
            Map *map = project.createMap(QStringLiteral("Level %1").arg(m), tiles->id(), size);
            map->fill(QRect(QPoint(0, 0), size), shown, false, false, false, true);
            maps.append(map);
        }
        recorder = std::make_unique<EditRecorder>(&project, [this](const QUuid &) { return &tileStack; });
    }

    // A short stroke as the map grid records it: a few cells along a row.
    void stroke(int tile)
    {
        Map *map = maps.first();
        Map::State before = map->stateWithoutCells();
        map->startKeepingRows();
        for (int x = 10; x < std::min(30, map->tileLayer()->size().width()); ++x)
            map->setTile(QPoint(x, 20), TileMap::TileData{tile, false, false, false, 0, true});
        mapStack.push(new MapEditCommand(QStringLiteral("Draw"), map, map->takeKeptRows(), std::move(before),
                                         map->stateWithoutCells()));
    }
};

// A stroke, its undo and its redo on a map keeping nothing and on one keeping
// every cell; a tile added and its undo while every cell is kept.
void strokes(const QSize &size, const Floor &floor)
{
    for (const bool keeping : {false, true}) {
        Time stroke;
        Time undo;
        Time redo;
        Time add;
        Time addUndo;
        for (int run = 0; run < runs; ++run) {
            Bench bench(size, 1);
            if (keeping)
                bench.tiles->deleteTile(5);
            stroke = best(stroke, measure([&] { bench.stroke(2); }));
            undo = best(undo, measure([&] { bench.mapStack.undo(); }));
            redo = best(redo, measure([&] { bench.mapStack.redo(); }));
            add = best(add, measure([&] { bench.tiles->insertTile(bench.tiles->count()); }));
            addUndo = best(addUndo, measure([&] { bench.tileStack.undo(); }));
        }
        const QString name = sizeName(size) + (keeping ? QStringLiteral("_keeping_all") : QStringLiteral("_keeping_none"));
        print("stroke", name, stroke, floor);
        print("stroke_undo", name, undo, floor);
        print("stroke_redo", name, redo, floor);
        print("add_tile", name, add, floor);
        print("add_tile_undo", name, addUndo, floor);
    }
}

// A tile every cell of every map shows: its deletion, undo and redo, and what
// the deletion holds.
void deletion(const QSize &size, int mapCount, const Floor &floor)
{
    Time remove;
    Time undo;
    Time redo;
    qint64 held = std::numeric_limits<qint64>::max();
    for (int run = 0; run < runs; ++run) {
        Bench bench(size, mapCount);
        const qint64 heap = heapInUse();
        remove = best(remove, measure([&] { bench.tiles->deleteTile(5); }));
        held = std::min(held, heapInUse() - heap);
        undo = best(undo, measure([&] { bench.tileStack.undo(); }));
        redo = best(redo, measure([&] { bench.tileStack.redo(); }));
    }
    const QString name = sizeName(size, mapCount);
    print("delete_tile_every_cell_shows", name, remove, floor);
    print("delete_tile_undo", name, undo, floor);
    print("delete_tile_redo", name, redo, floor);
    const double cells = double(size.width()) * size.height() * mapCount;
    std::printf("delete_tile_holds_%s: %.1f bytes per kept cell\n", qPrintable(name), double(held) / cells);
}

// A fill of the whole map undone while its tile is gone, and redone.
void fillWhileGone(const QSize &size, const Floor &floor)
{
    Time undo;
    Time redo;
    for (int run = 0; run < runs; ++run) {
        Bench bench(size, 1);
        Map *map = bench.maps.first();
        Map::State before = map->stateWithoutCells();
        map->startKeepingRows();
        map->fill(QRect(QPoint(0, 0), size), 3, false, false, false, true);
        bench.mapStack.push(new MapEditCommand(QStringLiteral("Fill"), map, map->takeKeptRows(), std::move(before),
                                               map->stateWithoutCells()));
        bench.tiles->deleteTile(3);
        undo = best(undo, measure([&] { bench.mapStack.undo(); }));
        redo = best(redo, measure([&] { bench.mapStack.redo(); }));
    }
    print("undo_fill_while_its_tile_is_gone", sizeName(size), undo, floor);
    print("redo_fill_while_its_tile_is_gone", sizeName(size), redo, floor);
}

// 100 deletions in a row on a map whose cells spread over 256 tiles.
void deletionsInARow(const QSize &size, const Floor &floor)
{
    Bench bench(size, 1, 256);
    Map *map = bench.maps.first();
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            map->setTile(QPoint(x, y), TileMap::TileData{(x + y * size.width()) % 256, false, false, false, 0, true});
    QList<double> times;
    for (int k = 0; k < 100; ++k)
        times.append(milliseconds([&] { bench.tiles->deleteTile(100); }));
    double undos = 0;
    double firstUndo = 0;
    for (int k = 0; k < 100; ++k) {
        const double t = milliseconds([&] { bench.tileStack.undo(); });
        if (k == 0)
            firstUndo = t;
        undos += t;
    }
    print("deletion_first_of_100", sizeName(size), times.first(), floor);
    print("deletion_last_of_100", sizeName(size), times.last(), floor);
    std::printf("deletion_last_over_first_%s: %.2fx\n", qPrintable(sizeName(size)), times.last() / times.first());
    print("deletion_first_undo_of_100", sizeName(size), firstUndo, floor);
    print("deletion_all_100_undos", sizeName(size), undos, floor);
}

// A tile used by 32,768 frame cells of one block.
void blockFrames(const Floor &floor)
{
    Time remove;
    Time undo;
    Time redo;
    for (int run = 0; run < runs; ++run) {
        Bench bench(QSize(8, 8), 1);
        MapObjects *blocks = bench.project.createBlockList(QStringLiteral("Blocks"), bench.tiles->id());
        QPointer<TileAnimation> block = blocks->addAnimation(QStringLiteral("Big"));
        block->setSize(QSize(64, 64));
        AnimationFrame::Cell cell;
        cell.index = 7;
        const AnimationFrame::Rows rows(64, AnimationFrame::Row(64, cell));
        for (int f = 0; f < 8; ++f)
            block->addFrame()->setCells(rows);
        QCoreApplication::processEvents();
        remove = best(remove, measure([&] { bench.tiles->deleteTile(7); }));
        undo = best(undo, measure([&] { bench.tileStack.undo(); }));
        redo = best(redo, measure([&] { bench.tileStack.redo(); }));
    }
    print("delete_tile_of_32768_frame_cells", QStringLiteral("1024x1024"), remove, floor);
    print("delete_tile_of_32768_frame_cells_undo", QStringLiteral("1024x1024"), undo, floor);
    print("delete_tile_of_32768_frame_cells_redo", QStringLiteral("1024x1024"), redo, floor);
}

// A sprite placed 16,000 times: its deletion, undo and redo; and Resize Map
// with as many placed sprites, undone and redone.
void placedSprites(const Floor &floor)
{
    const QSize size(1024, 1024);
    Time remove;
    Time undo;
    Time redo;
    Time resizeUndo;
    Time resizeRedo;
    for (int run = 0; run < runs; ++run) {
        Bench bench(size, 1);
        Map *map = bench.maps.first();
        SpriteBank *bank = bench.project.createSpriteBank(Lumivex::EightBit, QStringLiteral("Bank"),
                                                          bench.project.palettes().first()->id());
        for (int i = 0; i < 3; ++i)
            bank->addSprite();
        for (int k = 0; k < 16000; ++k) {
            Map::PlacedSprite sprite;
            sprite.bank = bank->id();
            sprite.sprite = 1;
            sprite.position = QPoint((k % 1000) * 8, (k / 1000) * 64 + (k % 7) * 8);
            map->addSprite(sprite);
        }
        QCoreApplication::processEvents();
        remove = best(remove, measure([&] {
            bank->beginChange();
            bank->deleteSprite(1);
            bank->endChange(QStringLiteral("Delete Sprite"));
        }));
        const qsizetype left = map->sprites().size();
        undo = best(undo, measure([&] { bench.tileStack.undo(); }));
        const qsizetype back = map->sprites().size();
        redo = best(redo, measure([&] { bench.tileStack.redo(); }));
        bench.tileStack.undo();
        if (left != 0 || back != 16000)
            std::printf("# the deletion left %lld placed sprites, its undo %lld\n", qint64(left), qint64(back));

        Map::State before = map->state();
        map->resize(QSize(512, 512), Qt::AlignTop | Qt::AlignLeft);
        bench.mapStack.push(new MapEditCommand(QStringLiteral("Resize Map"), map, std::move(before), map->state()));
        resizeUndo = best(resizeUndo, measure([&] { bench.mapStack.undo(); }));
        resizeRedo = best(resizeRedo, measure([&] { bench.mapStack.redo(); }));
    }
    print("delete_sprite_placed_16000_times", sizeName(size), remove, floor);
    print("delete_sprite_placed_16000_times_undo", sizeName(size), undo, floor);
    print("delete_sprite_placed_16000_times_redo", sizeName(size), redo, floor);
    print("resize_map_with_16000_sprites_undo", sizeName(size), resizeUndo, floor);
    print("resize_map_with_16000_sprites_redo", sizeName(size), resizeRedo, floor);
}

// A block of 16x16 cells whose frames all show tile 7, beside a map of
// that size that shows only tile 0: what a deletion of tile 7 costs.
void framesBesideMap(int frames, const QSize &size, const Floor &floor)
{
    Time remove;
    Time undo;
    Time redo;
    for (int run = 0; run < runs; ++run) {
        Bench bench(size, 1, 16, 0);
        MapObjects *blocks = bench.project.createBlockList(QStringLiteral("Blocks"), bench.tiles->id());
        QPointer<TileAnimation> block = blocks->addAnimation(QStringLiteral("Big"));
        block->setSize(QSize(16, 16));
        AnimationFrame::Cell cell;
        cell.index = 7;
        const AnimationFrame::Rows rows(16, AnimationFrame::Row(16, cell));
        for (int f = 0; f < frames; ++f)
            block->addFrame()->setCells(rows);
        QCoreApplication::processEvents();
        remove = best(remove, measure([&] { bench.tiles->deleteTile(7); }));
        undo = best(undo, measure([&] { bench.tileStack.undo(); }));
        redo = best(redo, measure([&] { bench.tileStack.redo(); }));
    }
    const QString name = QStringLiteral("%1_frame_cells_beside_%2").arg(frames * 256).arg(sizeName(size));
    print("delete_tile_of", name, remove, floor);
    print("delete_tile_of_undo", name, undo, floor);
    print("delete_tile_of_redo", name, redo, floor);
}

// Resize Map to a quarter of a 1024x1024 map that holds this many placed
// blocks of three sizes, undone and redone.
void resizeWithBlocks(int count, const Floor &floor)
{
    const QSize size(1024, 1024);
    Time undo;
    Time redo;
    for (int run = 0; run < runs; ++run) {
        Bench bench(size, 1);
        Map *map = bench.maps.first();
        MapObjects *blocks = bench.project.createBlockList(QStringLiteral("Blocks"), bench.tiles->id());
        QList<TileAnimation *> kinds;
        for (const QSize &blockSize : {QSize(1, 1), QSize(2, 2), QSize(3, 2)}) {
            QPointer<TileAnimation> block = blocks->addAnimation(QStringLiteral("Block"));
            block->setSize(blockSize);
            AnimationFrame::Cell cell;
            cell.index = 3;
            block->addFrame()->setCells(
                AnimationFrame::Rows(blockSize.height(), AnimationFrame::Row(blockSize.width(), cell)));
            kinds.append(block);
        }
        for (int k = 0; k < count; ++k)
            map->placeAnimation(kinds.at(k % 3), QPoint((k % 128) * 8, (k / 128) * 8 % 1024 + (k / 16384)));
        QCoreApplication::processEvents();
        Map::State before = map->state();
        map->resize(QSize(512, 512), Qt::AlignTop | Qt::AlignLeft);
        bench.mapStack.push(new MapEditCommand(QStringLiteral("Resize Map"), map, std::move(before), map->state()));
        undo = best(undo, measure([&] { bench.mapStack.undo(); }));
        redo = best(redo, measure([&] { bench.mapStack.redo(); }));
        if (map->animatedBlocks()->placements().size() * 8 > count * 3)
            std::printf("# the resize left %lld of %d placed blocks\n",
                        qint64(map->animatedBlocks()->placements().size()), count);
    }
    const QString name = QStringLiteral("%1_with_%2_placed_blocks").arg(sizeName(size)).arg(count);
    print("resize_map_undo", name, undo, floor);
    print("resize_map_redo", name, redo, floor);
}

// Resize Map on a map that keeps every cell for a deleted tile: cut to a
// quarter, and two columns added at the left, each undone and redone.
void resizeWhileKeeping(const QSize &size, const Floor &floor)
{
    struct Case
    {
        const char *name;
        std::function<void(Map *)> change;
    };
    const Case cases[] = {
        {"resize_map_to_a_quarter", [size](Map *map) { map->resize(size / 2, Qt::AlignTop | Qt::AlignLeft); }},
        {"add_columns_at_the_left",
         [size](Map *map) { map->resize(size + QSize(2, 0), Qt::AlignTop | Qt::AlignRight); }},
    };
    for (const Case &one : cases) {
        Time change;
        Time undo;
        Time redo;
        for (int run = 0; run < runs; ++run) {
            Bench bench(size, 1);
            Map *map = bench.maps.first();
            bench.tiles->deleteTile(5);
            change = best(change, measure([&] {
                // As the map grid records it: the layers keep what the change takes.
                Map::State before = map->stateWithoutCells();
                map->startKeepingRows();
                one.change(map);
                bench.mapStack.push(new MapEditCommand(QStringLiteral("Resize Map"), map, map->takeKeptRows(),
                                                       std::move(before), map->stateWithoutCells()));
            }));
            undo = best(undo, measure([&] { bench.mapStack.undo(); }));
            redo = best(redo, measure([&] { bench.mapStack.redo(); }));
        }
        const QString name = sizeName(size) + QStringLiteral("_keeping_all");
        print(one.name, name, change, floor);
        print((std::string(one.name) + "_undo").c_str(), name, undo, floor);
        print((std::string(one.name) + "_redo").c_str(), name, redo, floor);
    }
}

// Copy Map of a whole map, and a paste of a whole map's cells as the paste
// tool makes it: the record checked when the tool is chosen and at the
// click, then pasted and recorded.
void copyAndPaste(const QSize &size, const Floor &floor)
{
    Time copy;
    Time paste;
    Time undo;
    Time redo;
    for (int run = 0; run < runs; ++run) {
        Bench bench(size, 1);
        Map *map = bench.maps.first();
        map->setTile(QPoint(1, 1), TileMap::TileData{2, false, false, false, 0, true});
        copy = best(copy, measure([&] { bench.project.cloneMap(map->id()); }));
        const std::unique_ptr<QMimeData> mime = map->tileLayer()->mimeData(QRect(QPoint(0, 0), size));
        map->fill(QRect(QPoint(0, 0), size), 4, false, false, false, true);
        paste = best(paste, measure([&] {
            const QUuid tiles = map->tileSet()->id();
            if (MapEditor::PasteTool::acceptedSize(mime.get(), tiles) != size
                || MapEditor::PasteTool::acceptedSize(mime.get(), tiles) != size)
                std::printf("# the record was refused\n");
            Map::State before = map->stateWithoutCells();
            map->startKeepingRows();
            map->paste(QPoint(0, 0), mime.get());
            bench.mapStack.push(new MapEditCommand(QStringLiteral("Paste"), map, map->takeKeptRows(),
                                                   std::move(before), map->stateWithoutCells()));
        }));
        undo = best(undo, measure([&] { bench.mapStack.undo(); }));
        redo = best(redo, measure([&] { bench.mapStack.redo(); }));
        if (map->tileLayer()->tileAt(QPoint(1, 1)).index != 2)
            std::printf("# the paste did not give the copied cells\n");
    }
    print("copy_map", sizeName(size), copy, floor);
    print("paste_map", sizeName(size), paste, floor);
    print("paste_map_undo", sizeName(size), undo, floor);
    print("paste_map_redo", sizeName(size), redo, floor);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc > 1)
        runs = std::max(1, atoi(argv[1]));
    // A second argument runs only the cases whose group it names.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    auto runs_ = [&only](const char *group) { return only.isEmpty() || only == QLatin1String(group); };
    const Floor big = floorOf(QSize(1024, 1024));
    for (const int side : {256, 512, 1024}) {
        const QSize size(side, side);
        const Floor floor = side == 1024 ? big : floorOf(size);
        if (runs_("strokes"))
            strokes(size, floor);
        if (runs_("deletion"))
            deletion(size, 1, floor);
        if (runs_("fill"))
            fillWhileGone(size, floor);
    }
    if (runs_("deletion")) {
        for (const int maps : {2, 4})
            deletion(QSize(1024, 1024), maps, big);
    }
    if (runs_("row"))
        deletionsInARow(QSize(1024, 1024), big);
    if (runs_("frames"))
        blockFrames(big);
    if (runs_("sprites"))
        placedSprites(big);
    if (runs_("frames"))
        framesBesideMap(128, QSize(1024, 1024), big);
    if (runs_("blocks")) {
        for (const int count : {1000, 8000, 16000})
            resizeWithBlocks(count, big);
    }
    // The project file's limits: a stroke on the longest maps beside one on
    // 1024x1024, 2^23 cells in eight maps or one, 65,536 frame cells.
    // "limits" runs them all; each has a group of its own too.
    auto limits = [&](const char *group) { return runs_("limits") || runs_(group); };
    if (limits("tall")) {
        for (const QSize &size : {QSize(128, 65535), QSize(65535, 128)})
            strokes(size, big);
    }
    if (limits("eight"))
        deletion(QSize(1024, 1024), 8, big);
    const QSize largest(2896, 2896);
    if (limits("largest"))
        deletion(largest, 1, floorOf(largest));
    if (limits("largefill"))
        fillWhileGone(largest, floorOf(largest));
    if (limits("copy"))
        copyAndPaste(largest, floorOf(largest));
    if (runs_("resizekeeping"))
        resizeWhileKeeping(QSize(1024, 1024), big);
    if (limits("largeresize"))
        resizeWhileKeeping(largest, floorOf(largest));
    if (limits("frames65536"))
        framesBesideMap(256, QSize(1024, 1024), big);
    return 0;
}
