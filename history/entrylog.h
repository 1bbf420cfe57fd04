#pragma once

#include <QHash>
#include <QMap>
#include <QtGlobal>

#include <functional>

// What the steps of one tile set or sprite bank gave each of its entries, a
// picture (copy and clear steps) or a place in the order (moves). An entry has
// what the newest of its steps still applied gave it, or what it had before
// the first: so undoing a step that a later one has overridden changes
// nothing now, and the later step's undo then goes back past both. What the
// list shows therefore depends only on which steps are applied, not on the
// order they were undone and redone in.
//
// A change made without a step overrides every step before it as a later step
// would, one that is never undone: the entry takes what it left as its new
// base, so that undoing a later step gives back what that step started from,
// and undoing an earlier one changes nothing. Same tells two values apart.
// Where the owner counts such changes (`unrecorded`), the log also sees one
// that a later change without a step has put back.
template<typename T, typename Same = std::equal_to<T>>
class EntryLog
{
public:
    // Records an applied step; returns its number. A `before` other than what
    // the log gives the entry now comes from a change made without a step.
    int add(quint64 entry, const T &before, const T &after, quint64 unrecorded = 0)
    {
        auto found = _entries.find(entry);
        if (found == _entries.end())
            found = _entries.insert(entry, {before, {}, unrecorded});
        else
            follow(*found, before, unrecorded);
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

    bool same(const T &one, const T &other) const { return Same()(one, other); }

    // What the entry would have now without the step: a step that ends where
    // it started may still stand for steps of other stacks undone under it.
    T without(quint64 entry, int step) const
    {
        const auto found = _entries.constFind(entry);
        return found == _entries.cend() ? T() : found->value(step);
    }

    // Marks the step applied or not; what the entry is to have now. `now` is
    // what the entry holds at this moment, where the caller can tell: one
    // other than what the log gave it comes from a change made without a step.
    T set(quint64 entry, int step, bool applied, const T *now = nullptr, quint64 unrecorded = 0)
    {
        Entry &kept = _entries[entry];
        if (now)
            follow(kept, *now, unrecorded);
        const auto found = kept.steps.find(step);
        if (found != kept.steps.end())
            found->applied = applied;
        return kept.value();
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
        quint64 unrecorded = 0;

        T value(int skipped = -1) const
        {
            for (auto it = steps.cend(); it != steps.cbegin();) {
                --it;
                if (it->applied && it.key() != skipped)
                    return it->value;
            }
            return base;
        }
    };

    static void follow(Entry &kept, const T &now, quint64 unrecorded)
    {
        if (kept.unrecorded == unrecorded && Same()(kept.value(), now))
            return;
        kept.base = now;
        kept.steps.clear();
        kept.unrecorded = unrecorded;
    }

    QHash<quint64, Entry> _entries;
    int _next = 0;
};
