// One 20 ms tick of the map animator, done on the model alone: every placed
// block asks its animation for the frame due and the changed frames are
// stamped into the object layer; every placed sprite works out its frame.
// Also the map and animation edits whose cost grows with what is placed:
// a resize that drops every placed block, and a cell edit in a long animation.

#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Animations = 30;
constexpr int Frames = 4;
constexpr int Ticks = 2000;

struct Scene
{
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    Map *map = nullptr;
    MapObjects *blocks = nullptr;
    qint64 tick = 0;
};

// Half of the blocks change every tick (delay 1), the others every fourth.
std::unique_ptr<Scene> makeScene(int mapSize, int placements, int sprites)
{
    auto scene = std::make_unique<Scene>();
    QObject *owner = scene->owner.get();
    auto *palette = new Palette(owner);
    auto *tiles = new TileSet(256, owner);
    tiles->setPalette(palette);
    for (int i = 0; i < tiles->count(); ++i)
        tiles->clearImage(i);

    scene->blocks = new MapObjects(owner);
    scene->blocks->setTileSet(tiles);
    QList<TileAnimation *> animations;
    for (int a = 0; a < Animations; ++a) {
        TileAnimation *block = scene->blocks->addAnimation(QStringLiteral("Block %1").arg(a));
        block->setSize(QSize(2, 2));
        block->setDelay(a % 2 == 0 ? 1 : 4);
        for (int f = 0; f < Frames; ++f) {
            AnimationFrame::Rows rows(2, AnimationFrame::Row(2));
            for (int c = 0; c < 4; ++c)
                rows[c / 2][c % 2].index = (a * 16 + f * 4 + c) % 256;
            block->addFrame()->setCells(rows);
        }
        animations.append(block);
    }

    auto *tileLayer = new TileMap(mapSize, mapSize, owner);
    auto *objectLayer = new TileMap(mapSize, mapSize, owner);
    scene->map = new Map(QStringLiteral("Bench"), owner);
    scene->map->setLayers(tileLayer, objectLayer);
    scene->map->setTileSet(tiles);

    // Spread the blocks over the map without overlaps.
    const int perRow = mapSize / 3;
    for (int p = 0; p < placements; ++p) {
        const QPoint at(3 * (p % perRow), 3 * (p / perRow) % (mapSize - 1));
        scene->map->placeAnimation(animations.at(p % Animations), at);
    }
    for (int s = 0; s < sprites; ++s) {
        Map::PlacedSprite sprite;
        sprite.bank = QUuid::createUuid();
        sprite.animation = QUuid::createUuid();
        sprite.position = QPoint((s * 37) % (8 * mapSize), (s * 53) % (8 * mapSize));
        sprite.startFrame = s % 3;
        sprite.initialDelay = s % 7;
        sprite.repeatDelay = s % 5;
        scene->map->addSprite(sprite);
    }
    return scene;
}

// What the animator does on each timer tick.
int tick(Scene &scene)
{
    const qint64 now = scene.tick++;
    for (auto [area, id] : scene.map->animatedBlocks()->areas().asKeyValueRange()) {
        TileAnimation *block = scene.blocks->animation(id);
        if (!block)
            continue;
        const int frame = block->frameAtTick(now);
        if (frame >= 0)
            scene.map->drawAnimationFrame(block, area, frame);
    }
    int shown = 0;
    for (const Map::PlacedSprite &sprite : scene.map->sprites())
        shown += sprite.frameAt(6, 3, now);
    return shown;
}

void measure(const char *name, int mapSize, int placements, int sprites)
{
    auto scene = makeScene(mapSize, placements, sprites);
    // The first stamp builds the layer's cached rendering; the editor has done
    // that long before the animation runs.
    scene->map->objectLayer()->image(QRect(0, 0, 1, 1), 8, -1);
    tick(*scene);

    int sink = 0;
    std::vector<qint64> times;
    times.reserve(Ticks);
    for (int i = 0; i < Ticks; ++i) {
        QElapsedTimer one;
        one.start();
        sink += tick(*scene);
        times.push_back(one.nsecsElapsed());
    }
    qint64 sum = 0;
    for (qint64 t : times)
        sum += t;
    std::sort(times.begin(), times.end());
    std::printf("%s_mean: %.1f us\n", name, double(sum) / Ticks / 1000.0);
    std::printf("%s_median: %.1f us\n", name, double(times[Ticks / 2]) / 1000.0);
    std::printf("%s_p99: %.1f us\n", name, double(times[Ticks * 99 / 100]) / 1000.0);
    if (sink == -1)
        std::printf("unreachable\n");
}

// A resize to 1 x 1 drops every placed block but the one at the origin.
void resizeDroppingPlacements(int mapSize, int placements)
{
    auto scene = makeScene(mapSize, placements, 0);
    const qsizetype before = scene->map->animatedBlocks()->placements().size();
    QElapsedTimer timer;
    timer.start();
    scene->map->resize(QSize(1, 1), Qt::AlignLeft | Qt::AlignTop);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("resize_to_1x1_%lld_placements: %.3f ms\n", static_cast<long long>(before), ms);
    if (scene->map->animatedBlocks()->placements().size() > 1)
        std::printf("resize_kept_placements: %lld count\n",
                    static_cast<long long>(scene->map->animatedBlocks()->placements().size()));
}

// A cell edit in the last frame of a long animation: the animation names the
// edited frame in its frameChanged signal.
void editLastFrame(int frames)
{
    QObject owner;
    auto *animation = new TileAnimation(&owner);
    animation->setSize(QSize(2, 2));
    for (int f = 0; f < frames; ++f)
        animation->appendFrame();
    AnimationFrame *last = animation->frame(frames - 1);
    int seen = 0;
    QObject::connect(animation, &Animation::frameChanged, &owner, [&seen](int index) { seen += index; });
    constexpr int edits = 20000;
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < edits; ++n)
        last->setCellIndex(0, 0, n & 255);
    std::printf("edit_last_of_%d_frames: %.3f us\n", frames, double(timer.nsecsElapsed()) / 1e3 / edits);
    if (seen != (frames - 1) * edits)
        std::printf("edit_wrong_frame: 1 flag\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    measure("tick_256x256_300blocks_200sprites", 256, 300, 200);
    measure("tick_64x64_300blocks_200sprites", 64, 300, 200);
    measure("tick_1024x1024_300blocks_200sprites", 1024, 300, 200);
    measure("tick_256x256_150blocks_200sprites", 256, 150, 200);
    measure("tick_256x256_600blocks_200sprites", 256, 600, 200);
    resizeDroppingPlacements(400, 16000);
    for (const int frames : {10, 1000, 10000})
        editLastFrame(frames);
    return 0;
}
