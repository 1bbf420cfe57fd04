#include "framecells.h"

#include <functional>

namespace FrameCells {

namespace {

// Gives each cell the index `map` answers for it; `removed` tells when its
// entry is gone.
bool renumberEach(const Animation &animation, Animation::State &state, const IndexVersion &was,
                  const std::function<int(int, bool *)> &map, QList<Animation::WithheldCell> &cleared)
{
    bool changed = false;
    for (Animation::FrameState &frame : state.frames) {
        for (qsizetype row = 0; row < frame.cells.size(); ++row) {
            for (qsizetype column = 0; column < frame.cells.at(row).size(); ++column) {
                AnimationFrame::Cell &cell = frame.cells[row][column];
                bool removed = false;
                const int index = map(cell.index, &removed);
                // A cell kept already only stands in for the kept one.
                if (removed && !animation.holdsCell(frame.id, int(row), int(column)))
                    cleared.append({frame.id, int(row), int(column), cell, was});
                if (index != cell.index) {
                    cell.index = index;
                    changed = true;
                }
            }
        }
    }
    return changed;
}

} // namespace

bool renumber(const Animation &animation, Animation::State &state, const IndexChange &change,
              const IndexVersion &was, QList<Animation::WithheldCell> &cleared)
{
    auto map = [&change](int index, bool *removed) {
        const int forward = change.forward(index);
        *removed = forward < 0;
        return qMax(forward, 0);
    };
    return renumberEach(animation, state, was, map, cleared);
}

bool translate(const Animation &animation, Animation::State &state, const IndexVersion &from,
               const IndexVersion &to, QList<Animation::WithheldCell> &cleared)
{
    const IndexRenumbering renumbering(from, to);
    if (renumbering.isIdentity())
        return false;
    auto map = [&renumbering](int index, bool *removed) { return renumbering.mapCleared(index, removed); };
    return renumberEach(animation, state, from, map, cleared);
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
    for (const Animation::WithheldCell &entry : withheld) {
        bool removed = false;
        const int index = IndexRenumbering(entry.version, now).mapCleared(entry.cell.index, &removed);
        if (removed) {
            kept.append(entry);
            continue;
        }
        AnimationFrame::Cell *target = state.cellAt(entry.frame, entry.row, entry.column);
        if (!target)
            continue;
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
