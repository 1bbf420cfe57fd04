#include "mapanimator.h"

#include "model/animatedblocks.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/tileanimation.h"
#include "model/tileset.h"

#include <algorithm>
#include <limits>

namespace MapEditor {

MapAnimator::MapAnimator(QObject *parent)
    : QObject(parent)
{
    _timer.setInterval(TickMilliseconds);
    connect(&_timer, &QTimer::timeout, this, &MapAnimator::tick);
}

void MapAnimator::setMap(Map *map)
{
    _map = map;
}

void MapAnimator::setRunning(bool running)
{
    if (running)
        _timer.start();
    else
        _timer.stop();
}

void MapAnimator::tick()
{
    _changedAreas.clear();
    if (!_map)
        return;
    bool stamped = false;
    const AnimatedBlocks *blocks = _map->animatedBlocks();
    const TileSet *tiles = _map->tileSet();
    if (blocks && tiles) {
        const QHash<QRect, QUuid> areas = blocks->areas();
        const QList<QPointer<MapObjects>> blockSets = tiles->blockSets();
        // A block asked again within one tick answers with its current frame even
        // when it did not advance; keep its first answer so that a second
        // placement does not restamp and repaint on every tick.
        QHash<const TileAnimation *, int> frames;
        for (auto area = areas.cbegin(); area != areas.cend(); ++area) {
            for (const QPointer<MapObjects> &blockSet : blockSets) {
                if (!blockSet)
                    continue;
                TileAnimation *animation = blockSet->animation(area.value());
                if (!animation)
                    continue;
                auto known = frames.constFind(animation);
                if (known == frames.cend())
                    known = frames.insert(animation, animation->frameAtTick(_ticks));
                const int frame = known.value();
                if (frame < 0)
                    continue;
                if (_map->drawAnimationFrame(animation, area.key(), frame))
                    _changedAreas.append(area.key());
                stamped = true;
            }
        }
    }
    ++_ticks;
    if (stamped || !_map->sprites().isEmpty())
        Q_EMIT framesAdvanced();
}

int MapAnimator::previewInterval(int delay)
{
    const qint64 interval = (qint64(std::max(delay, 0)) + 1) * TickMilliseconds;
    return int(std::min<qint64>(interval, std::numeric_limits<int>::max()));
}

} // namespace MapEditor
