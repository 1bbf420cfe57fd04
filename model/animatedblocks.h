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
// changes.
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

private:
    QList<QPointer<AnimationProperties>> _placements;
};
