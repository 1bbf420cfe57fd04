/*
 * Keeps a map's animated block placements in a list sorted by key, and a spatial index over them:
 * each placement with a non-empty area is listed in every 16-by-16-cell bucket its area meets, or
 * in a separate large list when that would take more than 16 buckets. Each method that adds, drops
 * or moves placements keeps the index in step, either placement by placement through index and
 * unindex or by rebuilding it through reindex, and bumps the revision. placementsWithin answers
 * area queries from the buckets and the large list, or by walking every placement when the query
 * spans many buckets.
 */
#include "animatedblocks.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

namespace {

// Rounds toward minus infinity so that negative cells land in the right bucket: -1 by 16 gives -1
// and -17 by 16 gives -2, where plain division gives 0 and -1.
int floorDivided(int value, int by)
{
    return value >= 0 ? value / by : -((-(value + 1)) / by) - 1;
}

} // namespace

AnimatedBlocks::AnimatedBlocks(QObject* parent)
    : QObject(parent)
{
}

// Keys start at 1, which leaves 0 free to mean no key, so add can tell a new placement from one an
// undo puts back.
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
    // upper_bound finds the first placement with a greater key, so a placement goes after any with
    // an equal key; with keys 1, 3, 7, key 5 goes in at position 2.
    const auto at = std::upper_bound(_placements.cbegin(), _placements.cend(), key,
                                     [](quint64 k, const QPointer<AnimationProperties>& p) { return p && k < p->key(); });
    _placements.insert(at - _placements.cbegin(), placement);
    index(placement);
    ++_revision;
}

void AnimatedBlocks::moveAll(const QPoint& offset)
{
    if (offset.isNull())
        return;
    for (const auto& placement : std::as_const(_placements)) {
        if (placement)
            placement->setArea(placement->area().translated(offset));
    }
    // Every area moved, so every bucket may have changed: the whole index is rebuilt rather than
    // updated placement by placement.
    reindex();
}

bool AnimatedBlocks::remove(const QRect& area)
{
    QList<AnimationProperties*> dropped;
    // Walking backwards lets removeAt shift only entries already visited; unindex runs first,
    // while the area is still the one the placement was indexed with.
    for (qsizetype i = _placements.size() - 1; i >= 0; --i) {
        AnimationProperties* placement = _placements.at(i);
        if (placement && placement->area() == area) {
            unindex(placement);
            dropped.append(placement);
            _placements.removeAt(i);
        }
    }
    if (!dropped.isEmpty())
        ++_revision;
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
        // A null entry fails the first test and stays in the kept list.
        if (placement && !bounds.contains(placement->area())) {
            areas.append(placement->area());
            dropped.append(placement);
        } else {
            kept.append(placement);
        }
    }
    // Nothing dropped leaves the list, the index and the revision as they were.
    if (dropped.isEmpty())
        return areas;
    _placements = std::move(kept);
    // The index is rebuilt from the kept list before the dropped placements are deleted.
    reindex();
    // Oldest first: a deleted child is looked up from the front of this
    // object's child list, where the oldest placements are.
    qDeleteAll(dropped);
    return areas;
}

void AnimatedBlocks::clear()
{
    // The list is emptied first, so reindex clears the buckets and bumps the revision before any
    // placement is deleted.
    const auto placements = std::exchange(_placements, {});
    reindex();
    for (const auto& placement : placements)
        delete placement.data();
}

QUuid AnimatedBlocks::animationAt(const QRect& area) const
{
    // The oldest placement with exactly this area wins; an empty QUuid means none matched.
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
    // Inserting in key order lets a later placement overwrite an earlier one with an equal area.
    for (const auto& placement : _placements) {
        if (placement)
            result.insert(placement->area(), placement->animationId());
    }
    return result;
}

QList<AnimationProperties*> AnimatedBlocks::placementsWithin(const QRect& cells) const
{
    QList<AnimationProperties*> found;
    if (cells.isEmpty())
        return found;
    auto meets = [&cells](const AnimationProperties* placement) {
        return placement && placement->area().intersects(cells);
    };
    const QRect buckets = bucketsOf(cells);
    // Asked of a good part of the buckets there are, a walk costs less.
    if (2 * qint64(buckets.width()) * buckets.height() >= _buckets.size()) {
        for (const auto& placement : _placements) {
            if (meets(placement))
                found.append(placement);
        }
        return found;
    }
    for (int y = buckets.top(); y <= buckets.bottom(); ++y) {
        for (int x = buckets.left(); x <= buckets.right(); ++x) {
            const auto bucket = _buckets.constFind(QPoint(x, y));
            if (bucket == _buckets.cend())
                continue;
            for (const auto& placement : *bucket) {
                if (meets(placement))
                    found.append(placement);
            }
        }
    }
    // Large placements sit in no bucket, so they are always tested.
    for (const auto& placement : _large) {
        if (meets(placement))
            found.append(placement);
    }
    // A placement met in several buckets is listed once, in placement order,
    // which is the order of the keys.
    std::sort(found.begin(), found.end(), [](const AnimationProperties* a, const AnimationProperties* b) {
        // Equal keys fall back to address order, which puts copies of one placement next to each
        // other for unique.
        return a->key() != b->key() ? a->key() < b->key() : std::less<const AnimationProperties*>()(a, b);
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

QRect AnimatedBlocks::bucketsOf(const QRect& cells)
{
    return QRect(QPoint(floorDivided(cells.left(), BucketCells), floorDivided(cells.top(), BucketCells)),
                 QPoint(floorDivided(cells.right(), BucketCells), floorDivided(cells.bottom(), BucketCells)));
}

void AnimatedBlocks::index(AnimationProperties* placement)
{
    // An empty area meets no cells.
    if (placement->area().isEmpty())
        return;
    const QRect buckets = bucketsOf(placement->area());
    // An area of 40 by 40 cells at the origin covers 3 by 3 buckets and is bucketed; one of 80 by
    // 80 covers 5 by 5, which is 25, and goes to the large list.
    if (qint64(buckets.width()) * buckets.height() > MaxBucketsEach) {
        _large.append(placement);
        return;
    }
    for (int y = buckets.top(); y <= buckets.bottom(); ++y)
        for (int x = buckets.left(); x <= buckets.right(); ++x)
            _buckets[QPoint(x, y)].append(placement);
}

void AnimatedBlocks::unindex(AnimationProperties* placement)
{
    if (placement->area().isEmpty())
        return;
    // The buckets are recomputed from the current area, so this must run before that area changes.
    const QRect buckets = bucketsOf(placement->area());
    if (qint64(buckets.width()) * buckets.height() > MaxBucketsEach) {
        _large.removeOne(placement);
        return;
    }
    for (int y = buckets.top(); y <= buckets.bottom(); ++y) {
        for (int x = buckets.left(); x <= buckets.right(); ++x) {
            const auto bucket = _buckets.find(QPoint(x, y));
            if (bucket == _buckets.end())
                continue;
            bucket->removeOne(placement);
            // An emptied bucket is erased, which keeps the bucket count the query heuristic reads
            // equal to the buckets in use.
            if (bucket->isEmpty())
                _buckets.erase(bucket);
        }
    }
}

void AnimatedBlocks::reindex()
{
    _buckets.clear();
    _large.clear();
    for (const auto& placement : std::as_const(_placements)) {
        if (placement)
            index(placement);
    }
    ++_revision;
}
