/*
 * Keeps animation frame cells consistent with renumberings of a tile set or sprite bank. renumber
 * maps each cell through one index change and collects the cells whose tile or sprite was removed.
 * follow applies that to a live animation and has it withhold the cleared cells. putBack later
 * restores the withheld cells whose index exists again in the current numbering.
 */
#include "framecells.h"

#include <algorithm>

namespace FrameCells {

// Works on the given state copy, not on the animation; it returns true only if some cell index
// changed.
bool renumber(const Animation &animation, Animation::State &state, const IndexChange &change,
              const IndexVersion &was, QList<Animation::WithheldCell> &cleared)
{
    bool changed = false;
    for (Animation::FrameState &frame : state.frames) {
        for (qsizetype row = 0; row < frame.cells.size(); ++row) {
            for (qsizetype column = 0; column < frame.cells.at(row).size(); ++column) {
                // A cell kept already only stands in for the kept one, and
                // keeps showing what it shows.
                if (animation.holdsCell(frame.id, int(row), int(column)))
                    continue;
                AnimationFrame::Cell &cell = frame.cells[row][column];
                const int index = change.forward(cell.index);
                // A negative result means the index was removed: the cell is kept with its old
                // index and the numbering it belonged to, and it shows 0. For example, deleted
                // index 5 is kept as 5 and becomes 0.
                if (index < 0)
                    cleared.append({frame.id, int(row), int(column), cell, was});
                // A cell at 0 whose index 0 is removed is still withheld, yet changed stays false
                // because its value stays 0.
                if (qMax(index, 0) != cell.index) {
                    cell.index = qMax(index, 0);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

// The animation is restored only when a cell changed; withholding happens in both cases.
void follow(Animation &animation, const IndexChange &change, const IndexVersion &was)
{
    Animation::State state = animation.state();
    QList<Animation::WithheldCell> cleared;
    const bool changed = renumber(animation, state, change, was, cleared);
    animation.withholdCells(cleared);
    if (changed)
        animation.Animation::restore(state);
}

void putBack(Animation &animation, const IndexVersion &now)
{
    // Nothing is taken while no kept cell's tile or sprite exists again.
    Renumberings renumberings;
    const QList<Animation::WithheldCell> &held = animation.withheldCells();
    // all_of is also true when nothing is withheld, so an animation with no kept cells returns
    // here untouched.
    if (std::all_of(held.cbegin(), held.cend(), [&](const Animation::WithheldCell &entry) {
            bool removed = false;
            renumberings.between(entry.version, now).mapCleared(entry.cell.index, &removed);
            return removed;
        }))
        return;
    const QList<Animation::WithheldCell> withheld = animation.takeWithheldCells();
    Animation::State state = animation.state();
    QList<Animation::WithheldCell> kept;
    bool changed = false;
    for (const Animation::WithheldCell &entry : withheld) {
        bool removed = false;
        const int index = renumberings.between(entry.version, now).mapCleared(entry.cell.index, &removed);
        // A cell whose index is still removed in the current numbering stays withheld.
        if (removed) {
            kept.append(entry);
            continue;
        }
        // A frame made smaller, or taken out, holds the cell again once it is back.
        AnimationFrame::Cell *target = state.cellAt(entry.frame, entry.row, entry.column);
        if (!target) {
            kept.append(entry);
            continue;
        }
        AnimationFrame::Cell cell = entry.cell;
        cell.index = index;
        if (*target != cell) {
            *target = cell;
            changed = true;
        }
    }
    // The cells that could not be placed are handed back, so a later putBack can try them again.
    animation.withholdCells(kept);
    if (changed)
        animation.Animation::restore(state);
}

} // namespace FrameCells
