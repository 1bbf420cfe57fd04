#pragma once

#include "entrylog.h"

#include "model/indexversion.h"
#include "model/orderkey.h"

#include <QList>

#include <optional>

// One structural change of a numbered list of entries (the tiles of a tile
// set, the sprites of a bank), as an undo step keeps it: the entry it
// inserted, deleted or moved, the numberings before and after it, and for a
// move its number in the log of the entries' places.
struct StructureStep
{
    IndexChange change;
    IndexVersion before;
    IndexVersion after;
    int move = -1;

    // The steps that lead from `before` to `now`.
    static QList<StructureStep> since(const IndexVersion &before, const IndexVersion &now);
};

using PlaceLog = EntryLog<OrderKey>;

// What undoing a change does to the list, as an edit of its own.
inline IndexChange inverse(const IndexChange &change)
{
    switch (change.kind) {
    case IndexChange::Kind::Insert:
        return {IndexChange::Kind::Delete, change.from, change.to, change.entry};
    case IndexChange::Kind::Delete:
        return {IndexChange::Kind::Insert, change.from, change.to, change.entry};
    case IndexChange::Kind::Move:
        return {IndexChange::Kind::Move, change.to, change.from, change.entry};
    }
    return change;
}

// Makes the step's change again (redo) or takes it back (undo) on the list as
// it is now, whatever other steps did to it since: the entry the step
// inserted is taken out, the one it deleted is put back at its place in the
// order, the one it moved goes to the place the newest of its moves still
// applied gives it. Returns the change this made, in the list's numbering
// before it; nothing when the list stays as it is (another step still keeps
// the entry out, or a later move places it).
template<typename List>
std::optional<IndexChange> applyStructureStep(List &list, const StructureStep &step, bool undo, PlaceLog *places)
{
    const IndexVersion was = list.indexVersion();
    const IndexChange &change = step.change;
    std::optional<IndexChange> made;
    switch (change.kind) {
    case IndexChange::Kind::Insert:
        made = undo ? list.withdrawEntry(change.entry) : list.reinstateEntry(change.entry);
        break;
    case IndexChange::Kind::Delete:
        made = undo ? list.reinstateEntry(change.entry) : list.withdrawEntry(change.entry);
        break;
    case IndexChange::Kind::Move:
        if (places && step.move >= 0)
            made = list.setEntryKey(change.entry, places->set(change.entry, step.move, !undo));
        break;
    }
    // Undone or redone in order, the list is back in the very numbering it had,
    // which keeps the chain short.
    if (made && was == (undo ? step.after : step.before) && *made == (undo ? inverse(change) : change))
        list.setIndexVersion(undo ? step.before : step.after);
    return made;
}
