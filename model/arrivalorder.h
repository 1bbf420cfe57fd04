#pragma once

#include <QHash>
#include <QList>
#include <QUuid>

#include <algorithm>
#include <utility>

// The order in which the items of a hash keyed by id arrived, so that they can
// be listed the same way in every run: a hash's own order follows its random
// seed, and a save that followed it would write other bytes each time. An
// item taken out for an undo keeps its place until it is forgotten.
class ArrivalOrder
{
public:
    // A new id goes last; one that is known keeps its place.
    void arrive(const QUuid &id)
    {
        if (!_places.contains(id))
            _places.insert(id, _next++);
    }
    void forget(const QUuid &id) { _places.remove(id); }

    // The values of the hash, in order of arrival.
    template<typename T>
    QList<T> values(const QHash<QUuid, T> &hash) const
    {
        QList<std::pair<quint64, T>> placed;
        placed.reserve(hash.size());
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            placed.append({_places.value(it.key(), _next), it.value()});
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<T> list;
        list.reserve(placed.size());
        for (auto &entry : placed)
            list.append(std::move(entry.second));
        return list;
    }

private:
    QHash<QUuid, quint64> _places;
    quint64 _next = 0;
};
