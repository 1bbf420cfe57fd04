// The map grid at work on a full-HD widget: paints at several zooms, one
// animator tick with its repaint, a one-cell click and its undo with their
// paints, a one-cell stroke with its undo step, and a whole-map fill with its
// undo. Maps of 256 x 256 and 1024 x 1024 cells, each holding 300 placed 2 x 2
// blocks and 200 placed sprites. Then the tick with its repaint on a 1024 x 1024
// map holding 16,000 placed blocks, beside a full paint of the 300-block view:
// the same 300 in view and the rest below it, and all 16,000 3 cells apart
// from the top-left corner on, which puts more of them in view.

#include "benchclock.h"

#include "editors/map/mapanimator.h"
#include "editors/map/mapgrid.h"

#include "model/animatedblocks.h"
#include "model/animationframe.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Blocks = 300;
constexpr int ManyBlocks = 16000;
constexpr int Sprites = 200;
constexpr int BlockKinds = 30;
constexpr int Repeats = 40;

struct Scene
{
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    Map *map = nullptr;
    QPointer<SpriteBank> bank;
};

AnimationFrame::Cell cell(int index)
{
    AnimationFrame::Cell c;
    c.index = index;
    return c;
}

// Blocks 3 cells apart in rows of 40 from the top-left corner on, or in rows
// as long as the map; those past the first `Blocks` go below row 40 or follow on.
enum class Layout { FirstScreens, Dense };

std::unique_ptr<Scene> makeScene(int mapSize, int placed = Blocks, Layout layout = Layout::FirstScreens)
{
    auto scene = std::make_unique<Scene>();
    QObject *owner = scene->owner.get();
    auto *palette = new Palette(owner);
    palette->setDefaultColours();
    auto *tiles = new TileSet(256, owner);
    tiles->setPalette(palette);
    // Tiles of varied pixels, so nothing renders as one flat colour.
    for (int t = 0; t < tiles->count(); ++t) {
        QImage image(8, 8, QImage::Format_Indexed8);
        image.setColorTable(palette->colourTable());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixel(x, y, (t + x * 3 + y * 5) % 16);
        tiles->setTileImage(t, image);
    }

    auto *blockSet = new MapObjects(owner);
    blockSet->setTileSet(tiles);
    tiles->addBlockSet<MapObjects>(blockSet);
    QList<TileAnimation *> blocks;
    for (int b = 0; b < BlockKinds; ++b) {
        TileAnimation *block = blockSet->addAnimation(QStringLiteral("Block %1").arg(b));
        block->setSize(QSize(2, 2));
        for (int f = 0; f < 4; ++f) {
            const int first = (b * 16 + f * 4) % 252;
            block->addFrame()->setCells({{cell(first), cell(first + 1)}, {cell(first + 2), cell(first + 3)}});
        }
        block->setDelay(b % 2 == 0 ? 1 : 4);
        blocks.append(block);
    }

    auto *tileLayer = new TileMap(mapSize, mapSize, owner);
    TileMap::Rows rows(mapSize, TileMap::Row(mapSize));
    for (int y = 0; y < mapSize; ++y) {
        for (int x = 0; x < mapSize; ++x) {
            rows[y][x].index = (x * 7 + y * 13) % 256;
            rows[y][x].set = true;
        }
    }
    tileLayer->setTiles(rows);
    auto *objectLayer = new TileMap(mapSize, mapSize, owner);
    scene->map = new Map(QStringLiteral("Bench"), owner);
    scene->map->setLayers(tileLayer, objectLayer);
    scene->map->setTileSet(tiles);

    // Blocks spread over the first screens of the map, where the paints look;
    // more of them below, out of view.
    const int perRow = layout == Layout::Dense ? mapSize / 3 : 40;
    const int far = mapSize / 3;
    for (int p = 0; p < placed; ++p) {
        const int q = p - Blocks;
        const QPoint at = layout == Layout::Dense || q < 0 ? QPoint(3 * (p % perRow) + 1, 3 * (p / perRow) + 1)
                                                           : QPoint(3 * (q % far) + 1, 40 + 3 * (q / far));
        scene->map->placeAnimation(blocks.at(p % BlockKinds), at);
    }

    scene->bank = new SpriteBank(Lumivex::Sprite::EightBit, owner);
    scene->bank->setPalette(palette);
    for (int s = 1; s < 16; ++s)
        scene->bank->addSprite();
    for (int s = 0; s < scene->bank->count(); ++s) {
        QImage image(16, 16, QImage::Format_Indexed8);
        image.setColorTable(palette->colourTable());
        image.fill(s + 16);
        scene->bank->setImage(s, image);
    }
    QPointer<SpriteAnim> walk = scene->bank->addAnimation();
    walk->setSize(QSize(2, 2));
    for (int f = 0; f < 4; ++f)
        walk->addFrame()->setCells({{cell(f), cell(f + 1)}, {cell(f + 2), cell(f + 3)}});
    walk->setDelay(2);
    for (int s = 0; s < Sprites; ++s) {
        Map::PlacedSprite sprite;
        sprite.bank = scene->bank->id();
        if (s % 2 == 0)
            sprite.animation = walk->id();
        else
            sprite.sprite = s % scene->bank->count();
        sprite.position = QPoint((s * 37) % 960, (s * 53) % 540);
        sprite.startFrame = s % 3;
        scene->map->addSprite(sprite);
    }
    return scene;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Median and best of the repeats: the best is the figure least spoilt by other
// work on a busy machine.
struct Times
{
    double median = 0;
    double best = 0;
};

Times summarise(const std::vector<double> &times)
{
    return {median(times), *std::min_element(times.begin(), times.end())};
}

Times repeatMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < Repeats; ++i)
        times.push_back(timeMs(work));
    return summarise(times);
}

// Counts the pixels the grid's paint events cover.
struct PaintedArea : QObject
{
    qint64 paints = 0;
    qint64 pixels = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

void click(MapEditor::MapGrid &grid, QPoint at)
{
    const QPointF local(at);
    const QPointF global(grid.mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &release);
}

void mouse(MapEditor::MapGrid &grid, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(grid.mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&grid, &event);
}

double mean(const std::vector<double> &values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return sum / double(values.size());
}

// A shown full-HD grid at zoom 4 on a scene, with its animator wired as the map
// view wires it.
struct ShownScene
{
    std::unique_ptr<Scene> scene;
    MapEditor::MapGrid grid;
    MapEditor::MapAnimator animator;

    explicit ShownScene(std::unique_ptr<Scene> from)
        : scene(std::move(from))
    {
        grid.resize(1920, 1080);
        grid.setMap(scene->map);
        grid.setSpriteBanks({scene->bank});
        grid.setGridLinesVisible(true);
        grid.setTransparencyIndex(0);
        grid.setBackgroundTileIndex(3);
        grid.setZoom(4);
        grid.show();
        QApplication::processEvents();
        animator.setMap(scene->map);
        grid.setAnimator(&animator);
        animator.tick();
        grid.repaint();
    }
};

// The tick with its repaint among 16,000 placed blocks, beside a full paint of
// the 300-block view and the tick there. Each is repeated in runs of ten,
// taking turns, so that a load on the machine meets them alike while each run
// finds its own pictures in the caches, as a tick after a tick does.
void runManyBlocks(const char *name, Layout layout)
{
    ShownScene few(makeScene(1024));
    ShownScene many(makeScene(1024, ManyBlocks, layout));
    struct Case
    {
        std::function<void()> work;
        std::vector<double> wall;
        double cpu = 0;
    };
    Case fewPaint{[&] { few.grid.repaint(); }, {}, 0};
    Case fewTick{[&] { few.animator.tick(); }, {}, 0};
    Case manyPaint{[&] { many.grid.repaint(); }, {}, 0};
    Case manyTick{[&] { many.animator.tick(); }, {}, 0};
    for (int round = 0; round < 3 * Repeats / 10; ++round) {
        for (Case *c : {&fewPaint, &manyTick, &fewTick, &manyPaint}) {
            const double cpu = cpuNow();
            for (int i = 0; i < 10; ++i)
                c->wall.push_back(timeMs(c->work));
            c->cpu += cpuNow() - cpu;
        }
    }
    auto print = [name](const char *what, double value, const char *unit) {
        std::printf("%s_%s: %.3f %s\n", name, what, value, unit);
    };
    const QRect shown = many.grid.gridGeometry().visibleCells();
    int inView = 0;
    for (const QPointer<AnimationProperties> &placement : many.scene->map->animatedBlocks()->placements())
        inView += placement && placement->area().intersects(shown) ? 1 : 0;
    print("blocks_in_view", inView, "count");
    print("full_paint_of_300_mean", mean(fewPaint.wall), "ms");
    print("full_paint_of_300_median", median(fewPaint.wall), "ms");
    print("tick_of_300_and_repaint_mean", mean(fewTick.wall), "ms");
    print("full_paint_mean", mean(manyPaint.wall), "ms");
    print("tick_and_repaint_mean", mean(manyTick.wall), "ms");
    print("tick_and_repaint_median", median(manyTick.wall), "ms");
    print("tick_to_full_paint_of_300_mean", mean(manyTick.wall) / mean(fewPaint.wall), "x");
    print("tick_to_full_paint_of_300_median", median(manyTick.wall) / median(fewPaint.wall), "x");
    print("tick_to_full_paint_of_300_best", *std::min_element(manyTick.wall.begin(), manyTick.wall.end())
                                                / *std::min_element(fewPaint.wall.begin(), fewPaint.wall.end()), "x");
    print("tick_to_full_paint_of_300_cpu", manyTick.cpu / fewPaint.cpu, "x");
    print("tick_to_tick_of_300_mean", mean(manyTick.wall) / mean(fewTick.wall), "x");
    print("tick_to_own_full_paint_mean", mean(manyTick.wall) / mean(manyPaint.wall), "x");
}

void run(int mapSize)
{
    auto scene = makeScene(mapSize);
    QUndoStack stack;
    MapEditor::MapGrid grid;
    grid.resize(1920, 1080);
    grid.setMap(scene->map);
    grid.setUndoStack(&stack);
    grid.setSpriteBanks({scene->bank});
    grid.setGridLinesVisible(true);
    grid.setTransparencyIndex(0);
    grid.setBackgroundTileIndex(3);
    grid.show();
    QApplication::processEvents();
    MapEditor::MapAnimator animator;
    animator.setMap(scene->map);
    // As the map view does: each tick that changed something is shown at once.
    grid.setAnimator(&animator);

    const QByteArray prefix = "map" + QByteArray::number(mapSize);
    auto print = [&](const char *name, double value, const char *unit) {
        std::printf("%s_%s: %.3f %s\n", prefix.constData(), name, value, unit);
    };
    auto printTimes = [&](const QByteArray &name, Times times) {
        print(name.constData(), times.median, "ms");
        print((name + "_best").constData(), times.best, "ms");
    };

    for (int zoom : {1, 4, 8}) {
        grid.setZoom(zoom);
        grid.repaint();   // the layers' caches are built once, long before
        printTimes("paint_zoom" + QByteArray::number(zoom), repeatMs([&] { grid.repaint(); }));
    }
    grid.fitTo(true);
    grid.repaint();
    printTimes("paint_fit", repeatMs([&] { grid.repaint(); }));

    grid.setZoom(4);
    grid.repaint();
    // The tick with the repaint it makes of what it changed, and how much of
    // the widget that repaint covered.
    PaintedArea painted;
    grid.installEventFilter(&painted);
    printTimes("tick_and_repaint", repeatMs([&] { animator.tick(); }));
    grid.removeEventFilter(&painted);
    // Over 120 ticks, each beside a full paint of the view at the same zoom
    // between them: the means (every kind of tick in its share) and medians,
    // wall and CPU time, and the ratios of the means.
    {
        std::vector<double> tickWall, tickCpu, paintWall, paintCpu;
        for (int i = 0; i < 3 * Repeats; ++i) {
            double cpu = cpuNow();
            paintWall.push_back(timeMs([&] { grid.repaint(); }));
            paintCpu.push_back(cpuNow() - cpu);
            cpu = cpuNow();
            tickWall.push_back(timeMs([&] { animator.tick(); }));
            tickCpu.push_back(cpuNow() - cpu);
        }
        print("full_paint_zoom4_mean", mean(paintWall), "ms");
        print("full_paint_zoom4_median", median(paintWall), "ms");
        print("full_paint_zoom4_cpu_mean", mean(paintCpu), "ms");
        print("tick_and_repaint_mean", mean(tickWall), "ms");
        print("tick_and_repaint_median", median(tickWall), "ms");
        print("tick_and_repaint_cpu_mean", mean(tickCpu), "ms");
        print("tick_to_full_paint_mean", mean(tickWall) / mean(paintWall), "x");
        print("tick_to_full_paint_median", median(tickWall) / median(paintWall), "x");
        print("tick_to_full_paint_cpu_mean", mean(tickCpu) / mean(paintCpu), "x");
    }
    const qint64 widgetPixels = qint64(grid.width()) * grid.height();
    const double share = painted.paints > 0 ? 100.0 * double(painted.pixels) / double(painted.paints * widgetPixels) : 0;
    print("tick_repainted_share", share, "%");

    // A one-cell click and its undo, each with the paints it asks for, flushed
    // as the stroke below flushes them; then the full repaint a click used to
    // cost and the repaint after a one-step scroll, at zoom 1.
    grid.setZoom(1);
    grid.repaint();
    {
        const int size = grid.gridGeometry().cellSize();
        const QPoint cellAt = grid.gridGeometry().mapRect().topLeft() + QPoint(20 * size + 1, 7 * size + 1);
        int editTile = 0;
        // Alternate tiles so that every click changes the cell; choosing one
        // repaints its preview, which is no part of the click.
        auto chooseTile = [&] {
            grid.setCurrentTileIndex(editTile++ % 2 == 0 ? 200 : 201);
            QApplication::processEvents();
        };
        auto flushedClick = [&] {
            mouse(grid, QEvent::MouseButtonPress, cellAt, Qt::LeftButton, Qt::LeftButton);
            QApplication::processEvents();
            mouse(grid, QEvent::MouseButtonRelease, cellAt, Qt::LeftButton, Qt::NoButton);
            QApplication::processEvents();
        };
        std::vector<double> edits;
        std::vector<double> undos;
        PaintedArea editPainted;
        PaintedArea undoPainted;
        for (int i = 0; i < Repeats; ++i) {
            chooseTile();
            grid.installEventFilter(&editPainted);
            edits.push_back(timeMs(flushedClick));
            grid.removeEventFilter(&editPainted);
            grid.installEventFilter(&undoPainted);
            undos.push_back(timeMs([&] {
                stack.undo();
                QApplication::processEvents();
            }));
            grid.removeEventFilter(&undoPainted);
        }
        printTimes("repaint_after_edit_zoom1", summarise(edits));
        printTimes("repaint_after_undo_zoom1", summarise(undos));
        print("edit_repainted_share", 100.0 * double(editPainted.pixels) / double(Repeats * widgetPixels), "%");
        print("undo_repainted_share", 100.0 * double(undoPainted.pixels) / double(Repeats * widgetPixels), "%");
        std::vector<double> times;
        for (int i = 0; i < Repeats; ++i) {
            chooseTile();
            flushedClick();
            times.push_back(timeMs([&] { grid.repaint(); }));
        }
        printTimes("full_repaint_after_edit_zoom1", summarise(times));
        times.clear();
        for (int i = 0; i < Repeats; ++i) {
            i % 2 == 0 ? grid.scrollDown() : grid.scrollRight();
            times.push_back(timeMs([&] { grid.repaint(); }));
        }
        printTimes("repaint_after_scroll_zoom1", summarise(times));
        grid.setHorizontalScrollPosition(0);
        grid.setVerticalScrollPosition(0);
    }
    // A 200-cell stroke, each mouse move with the paints it asks for.
    for (int zoom : {1, 4, 8}) {
        grid.setZoom(zoom);
        grid.repaint();
        const int size = grid.gridGeometry().cellSize();
        const QPoint origin = grid.gridGeometry().mapRect().topLeft() + QPoint(size / 2, 5 * size + size / 2);
        const int columns = std::max(1, (grid.gridGeometry().mapRect().width() - size) / size);
        grid.setCurrentTileIndex(zoom % 2 == 0 ? 202 : 203);
        QElapsedTimer timer;
        timer.start();
        mouse(grid, QEvent::MouseButtonPress, origin, Qt::LeftButton, Qt::LeftButton);
        QApplication::processEvents();
        for (int c = 1; c < 200; ++c) {
            // Back and forth along rows, so every move lands on a new cell.
            const int row = c / columns;
            const int column = row % 2 == 0 ? c % columns : columns - 1 - c % columns;
            mouse(grid, QEvent::MouseMove, origin + QPoint(column * size, row * size), Qt::NoButton, Qt::LeftButton);
            QApplication::processEvents();
        }
        mouse(grid, QEvent::MouseButtonRelease, origin, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        print(("stroke_200_cells_per_move_zoom" + QByteArray::number(zoom)).constData(), double(timer.nsecsElapsed()) / 1e6 / 200, "ms");
        stack.undo();
    }
    grid.setZoom(4);
    grid.repaint();

    // One-cell strokes alternate between two tiles so that each one changes the map.
    const QPoint at = grid.gridGeometry().mapRect().topLeft() + QPoint(150 * 32 / 8 + 3, 3);
    int tile = 0;
    printTimes("stroke_one_cell", repeatMs([&] {
                   grid.setCurrentTileIndex(tile++ % 2 == 0 ? 200 : 201);
                   click(grid, at);
               }));
    const Times undoRedo = repeatMs([&] {
        stack.undo();
        stack.redo();
    });
    printTimes("stroke_one_cell_undo_redo", undoRedo);
    if (stack.count() == 0)
        std::printf("%s_stroke_not_recorded: 1 count\n", prefix.constData());

    grid.selectAll();
    grid.setCurrentTileIndex(5);
    const int before = stack.count();
    print("fill_whole_map", timeMs([&] { grid.fillSelection(); }), "ms");
    if (stack.count() != before + 1)
        std::printf("%s_fill_not_recorded: 1 count\n", prefix.constData());
    print("fill_whole_map_undo", timeMs([&] { stack.undo(); }), "ms");
    print("fill_whole_map_redo", timeMs([&] { stack.redo(); }), "ms");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Any argument runs only the 16,000-block cases.
    if (argc < 2) {
        run(256);
        run(1024);
    }
    runManyBlocks("blocks16000", Layout::FirstScreens);
    runManyBlocks("blocks16000_dense", Layout::Dense);
    return 0;
}
