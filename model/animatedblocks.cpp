#include "animatedblocks.h"

#include <algorithm>
#include <atomic>
#include <utility>

AnimatedBlocks::AnimatedBlocks(QObject* parent)
    : QObject(parent)
{
}

quint64 AnimatedBlocks::newKey()
{
    // Maps may be read on other threads while a project loads.
    static std::atomic<quint64> next{1};
    return next++;
}

void AnimatedBlocks::add(const QRect& area, const QUuid& animationId)
{
    auto* placement = new AnimationProperties(this);
    placement->setArea(area);
    placement->setAnimationId(animationId);
    add(placement);
}

void AnimatedBlocks::add(AnimationProperties* placement)
{
    if (!placement)
        return;
    if (placement->parent() != this)
        placement->setParent(this);
    if (!placement->key())
        placement->setKey(newKey());
    // Keys grow as blocks are placed: a new one goes last, one put back by an
    // undo goes where it was among those still here.
    const quint64 key = placement->key();
    const auto at = std::upper_bound(_placements.cbegin(), _placements.cend(), key,
                                     [](quint64 k, const QPointer<AnimationProperties>& p) { return p && k < p->key(); });
    _placements.insert(at - _placements.cbegin(), placement);
}

bool AnimatedBlocks::remove(const QRect& area)
{
    QList<AnimationProperties*> dropped;
    for (qsizetype i = _placements.size() - 1; i >= 0; --i) {
        AnimationProperties* placement = _placements.at(i);
        if (placement && placement->area() == area) {
            dropped.append(placement);
            _placements.removeAt(i);
        }
    }
    // Nothing refers to a dropped placement, so it should not live on until the map goes.
    qDeleteAll(dropped);
    return !dropped.isEmpty();
}

QList<QRect> AnimatedBlocks::removeOutside(const QRect& bounds)
{
    QList<QRect> areas;
    QList<AnimationProperties*> dropped;
    QList<QPointer<AnimationProperties>> kept;
    kept.reserve(_placements.size());
    for (const auto& placement : std::as_const(_placements)) {
        if (placement && !bounds.contains(placement->area())) {
            areas.append(placement->area());
            dropped.append(placement);
        } else {
            kept.append(placement);
        }
    }
    if (dropped.isEmpty())
        return areas;
    _placements = std::move(kept);
    // Oldest first: a deleted child is looked up from the front of this
    // object's child list, where the oldest placements are.
    qDeleteAll(dropped);
    return areas;
}

void AnimatedBlocks::clear()
{
    const auto placements = std::exchange(_placements, {});
    for (const auto& placement : placements)
        delete placement.data();
}

QUuid AnimatedBlocks::animationAt(const QRect& area) const
{
    for (const auto& placement : _placements) {
        if (placement && placement->area() == area)
            return placement->animationId();
    }
    return {};
}

QRect AnimatedBlocks::areaAt(const QPoint& cell) const
{
    for (const auto& placement : _placements) {
        if (placement && placement->area().contains(cell))
            return placement->area();
    }
    return {};
}

QHash<QRect, QUuid> AnimatedBlocks::areas() const
{
    QHash<QRect, QUuid> result;
    result.reserve(_placements.size());
    for (const auto& placement : _placements) {
        if (placement)
            result.insert(placement->area(), placement->animationId());
    }
    return result;
}
