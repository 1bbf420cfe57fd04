#pragma once

#include <QHash>
#include <QMap>
#include <QtGlobal>

// What the steps of one tile set or sprite bank gave each of its entries, a
// picture (copy and clear steps) or a place in the order (moves). An entry has
// what the newest of its steps still applied gave it, or what it had before
// the first: so undoing a step that a later one has overridden changes
// nothing now, and the later step's undo then goes back past both. What the
// list shows therefore depends only on which steps are applied, not on the
// order they were undone and redone in.
template<typename T>
class EntryLog
{
public:
    // Records an applied step; returns its number.
    int add(quint64 entry, const T &before, const T &after)
    {
        auto found = _entries.find(entry);
        if (found == _entries.end())
            found = _entries.insert(entry, {before, {}});
        found->steps.insert(_next, {after, true});
        return _next++;
    }

    // Marks the step applied or not; what the entry is to have now.
    T set(quint64 entry, int step, bool applied)
    {
        Entry &kept = _entries[entry];
        const auto found = kept.steps.find(step);
        if (found != kept.steps.end())
            found->applied = applied;
        for (auto it = kept.steps.cend(); it != kept.steps.cbegin();) {
            --it;
            if (it->applied)
                return it->value;
        }
        return kept.base;
    }

private:
    struct Step
    {
        T value;
        bool applied = true;
    };
    struct Entry
    {
        T base;
        QMap<int, Step> steps;
    };
    QHash<quint64, Entry> _entries;
    int _next = 0;
};
