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
    // Records an applied step; returns its number. With none of the entry's
    // steps applied, what it had before this one is what undoing them all
    // gives: a change made outside the steps since is not undone by them.
    int add(quint64 entry, const T &before, const T &after)
    {
        auto found = _entries.find(entry);
        if (found == _entries.end())
            found = _entries.insert(entry, {before, {}});
        else if (!found->anyApplied())
            found->base = before;
        found->steps.insert(_next, {after, true});
        return _next++;
    }

    // Takes an older step into a newer one of the same entry, as when two
    // commands merge: the newer one's number stands for both, so a step made
    // on another stack between them still gives way to the merged one.
    void drop(quint64 entry, int step)
    {
        const auto found = _entries.find(entry);
        if (found != _entries.end())
            found->steps.remove(step);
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

        bool anyApplied() const
        {
            for (const Step &step : steps) {
                if (step.applied)
                    return true;
            }
            return false;
        }
    };
    QHash<quint64, Entry> _entries;
    int _next = 0;
};
