#include "framecells.h"

#include <QSet>

namespace {

struct KeptFramePlace
{
    QUuid frame;
    int row = 0;
    int column = 0;

    bool operator==(const KeptFramePlace &) const = default;
};

size_t qHash(const KeptFramePlace &place, size_t seed = 0)
{
    return qHashMulti(seed, place.frame, place.row, place.column);
}

} // namespace

namespace FrameCells {

bool renumber(const Animation &animation, Animation::State &state, const IndexChange &change,
              const IndexVersion &was, QList<Animation::WithheldCell> &cleared)
{
    bool changed = false;
    // The kept places, looked up per cleared cell: a block's frames may hold
    // tens of thousands of cells of one tile.
    QSet<KeptFramePlace> held;
    for (const Animation::WithheldCell &kept : animation.withheldCells())
        held.insert({kept.frame, kept.row, kept.column});
    for (Animation::FrameState &frame : state.frames) {
        for (qsizetype row = 0; row < frame.cells.size(); ++row) {
            for (qsizetype column = 0; column < frame.cells.at(row).size(); ++column) {
                // A cell kept already only stands in for the kept one, and
                // keeps showing what it shows.
                if (!held.isEmpty() && held.contains({frame.id, int(row), int(column)}))
                    continue;
                AnimationFrame::Cell &cell = frame.cells[row][column];
                const int index = change.forward(cell.index);
                if (index < 0)
                    cleared.append({frame.id, int(row), int(column), cell, was});
                if (qMax(index, 0) != cell.index) {
                    cell.index = qMax(index, 0);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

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
    const QList<Animation::WithheldCell> withheld = animation.takeWithheldCells();
    if (withheld.isEmpty())
        return;
    Animation::State state = animation.state();
    QList<Animation::WithheldCell> kept;
    bool changed = false;
    Renumberings renumberings;
    for (const Animation::WithheldCell &entry : withheld) {
        bool removed = false;
        const int index = renumberings.between(entry.version, now).mapCleared(entry.cell.index, &removed);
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
    animation.withholdCells(kept);
    if (changed)
        animation.Animation::restore(state);
}

} // namespace FrameCells
