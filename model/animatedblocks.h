#pragma once

#include "animationproperties.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUuid>

// The animated blocks placed on one map, in the order of their keys, which
// is the order they were placed in. Emits nothing: the map announces its own
// changes. The areas are kept in buckets of cells as well, so that the blocks
// a view shows are found without a walk of every placement: a placed block's
// area changes only through this object.
class AnimatedBlocks final : public QObject
{
    Q_OBJECT

public:
    explicit AnimatedBlocks(QObject* parent = nullptr);

    const QList<QPointer<AnimationProperties>>& placements() const { return _placements; }

    // A new placement, drawn over all others.
    void add(const QRect& area, const QUuid& animationId);
    // Takes a placement made by the caller; it becomes a child of this object,
    // put in its place by its key, or given a new key, drawn over all others.
    void add(AnimationProperties* placement);
    static quint64 newKey();

    // Moves every placement by this many cells.
    void moveAll(const QPoint& offset);
    // Drops and deletes every placement whose area equals `area` exactly.
    bool remove(const QRect& area);
    // Drops and deletes, in one pass, every placement not wholly inside
    // `bounds`; returns their areas in placement order.
    QList<QRect> removeOutside(const QRect& bounds);
    void clear();

    QUuid animationAt(const QRect& area) const;
    QRect areaAt(const QPoint& cell) const;
    // A later placement with an equal area replaces an earlier one.
    QHash<QRect, QUuid> areas() const;
    // The placements whose areas meet these cells, in placement order.
    QList<AnimationProperties*> placementsWithin(const QRect& cells) const;
    // Changes with every placement added, dropped or moved.
    quint64 revision() const { return _revision; }

private:
    static constexpr int BucketCells = 16;
    // A larger placement is listed apart rather than in every bucket it
    // meets, so that no area costs more entries than this.
    static constexpr qint64 MaxBucketsEach = 16;
    static QRect bucketsOf(const QRect& cells);
    void index(AnimationProperties* placement);
    void unindex(AnimationProperties* placement);
    void reindex();

    QList<QPointer<AnimationProperties>> _placements;
    QHash<QPoint, QList<QPointer<AnimationProperties>>> _buckets;
    QList<QPointer<AnimationProperties>> _large;
    quint64 _revision = 0;
};
