#include "mapanimator.h"

#include "model/animatedblocks.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/tileanimation.h"
#include "model/tileset.h"

#include <QVarLengthArray>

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
    _followed = nullptr;
    _steps.clear();
    _currentAt.clear();
    _currentTick = -1;
}

Map *MapAnimator::map() const
{
    return _map;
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
    const AnimatedBlocks *blocks = _map->animatedBlocks();
    followPlacements(blocks);
    stepAnimations();
    bool stamped = false;
    if (_shownCells) {
        for (const AnimationProperties *placement : blocks->placementsWithin(*_shownCells))
            stamped |= bringUpToDate(*placement, _ticks, &_changedAreas);
        _currentCells = *_shownCells;
        _currentTick = _ticks;
    } else {
        for (const QPointer<AnimationProperties> &placement : blocks->placements()) {
            if (placement)
                stamped |= bringUpToDate(*placement, _ticks, &_changedAreas);
        }
    }
    ++_ticks;
    if (stamped || !_map->sprites().isEmpty())
        Q_EMIT framesAdvanced();
}

QList<QRect> MapAnimator::setShownCells(const QRect &cells)
{
    _shownCells = cells;
    QList<QRect> changed;
    if (!_map)
        return changed;
    const AnimatedBlocks *blocks = _map->animatedBlocks();
    // Painted again with nothing moved on: the tick has done it all.
    const qlonglong now = _ticks - 1;
    if (cells == _currentCells && _currentTick == now && blocks == _followed && blocks->revision() == _followedRevision)
        return changed;
    followPlacements(blocks);
    for (const AnimationProperties *placement : blocks->placementsWithin(cells))
        bringUpToDate(*placement, now, &changed);
    _currentCells = cells;
    _currentTick = now;
    return changed;
}

void MapAnimator::followPlacements(const AnimatedBlocks *blocks)
{
    if (blocks == _followed && blocks->revision() == _followedRevision)
        return;
    // A placement new since the last tick shows what the map gave it, as
    // current as a stamp at that tick would have left it. Those dropped are
    // forgotten; a placement put back by an undo keeps its key and so what is
    // known of it.
    QHash<quint64, qlonglong> currentAt;
    QHash<QUuid, QList<Step>> steps;
    currentAt.reserve(blocks->placements().size());
    for (const QPointer<AnimationProperties> &placement : blocks->placements()) {
        if (!placement)
            continue;
        currentAt.insert(placement->key(), _currentAt.value(placement->key(), _ticks - 1));
        if (!steps.contains(placement->animationId()))
            steps.insert(placement->animationId(), _steps.value(placement->animationId()));
    }
    _currentAt = std::move(currentAt);
    _steps = std::move(steps);
    _followed = blocks;
    _followedRevision = blocks->revision();
}

void MapAnimator::stepAnimations()
{
    const TileSet *tiles = _map->tileSet();
    if (!tiles)
        return;
    const QList<QPointer<MapObjects>> blockSets = tiles->blockSets();
    for (auto entry = _steps.begin(); entry != _steps.end(); ++entry) {
        QList<Step> &steps = entry.value();
        qsizetype found = 0;
        for (const QPointer<MapObjects> &blockSet : blockSets) {
            TileAnimation *animation = blockSet ? blockSet->animation(entry.key()) : nullptr;
            if (!animation)
                continue;
            // Usually the same animations as on the last tick, in the same order.
            qsizetype at = found;
            while (at < steps.size() && steps.at(at).animation != animation)
                ++at;
            if (at == steps.size())
                steps.insert(found, Step{animation});
            else if (at != found)
                steps.move(at, found);
            Step &step = steps[found++];
            // Each animation is asked once a tick: a second question within the
            // tick answers even when it did not move on.
            const int frame = animation->frameAtTick(_ticks);
            if (frame >= 0) {
                step.frame = frame;
                step.tick = _ticks;
            }
        }
        steps.resize(found);
    }
}

bool MapAnimator::bringUpToDate(const AnimationProperties &placement, qlonglong now, QList<QRect> *changed)
{
    auto currentAt = _currentAt.find(placement.key());
    if (currentAt == _currentAt.end())
        currentAt = _currentAt.insert(placement.key(), _ticks - 1);
    const qlonglong since = *currentAt;
    *currentAt = now;
    const auto steps = _steps.constFind(placement.animationId());
    if (steps == _steps.cend())
        return false;
    // Blocks of one id in several block sets are stamped in the order their
    // frames moved on, so the one a stamp on every tick would leave on top wins.
    QVarLengthArray<const Step *, 2> due;
    for (const Step &step : *steps) {
        if (step.animation && step.frame >= 0 && step.tick > since)
            due.append(&step);
    }
    if (due.size() > 1)
        std::stable_sort(due.begin(), due.end(), [](const Step *a, const Step *b) { return a->tick < b->tick; });
    const QRect &area = placement.area();
    for (const Step *step : std::as_const(due)) {
        if (_map->drawAnimationFrame(step->animation, area, step->frame) && changed)
            changed->append(area);
    }
    return !due.isEmpty();
}

int MapAnimator::previewInterval(int delay)
{
    const qint64 interval = (qint64(std::max(delay, 0)) + 1) * TickMilliseconds;
    return int(std::min<qint64>(interval, std::numeric_limits<int>::max()));
}

} // namespace MapEditor
