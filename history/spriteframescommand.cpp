#include "spriteframescommand.h"

#include "framecells.h"
#include "undoclock.h"
#include "undoids.h"

#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileset.h"

#include <type_traits>

#include <utility>

namespace {

// Measured between neighbouring edits: at 0, 80 and 170 ms all three merge, as neither gap reaches
// 100.
constexpr qint64 MergeWindowMs = 100;

bool holds(const QSet<FramePlace> &places, const Animation::WithheldCell &cell)
{
    return places.contains({cell.frame, cell.row, cell.column});
}

} // namespace

// Hashes all three coordinates, so places can key the QSets used below.
size_t qHash(const FramePlace &place, size_t seed) noexcept
{
    return qHashMulti(seed, place.frame, place.row, place.column);
}

template<typename AnimationType>
FramesCommand<AnimationType>::FramesCommand(AnimationType *animation, State before, State after,
                                            IndexVersion version, Restoring restoring)
    : QUndoCommand(QStringLiteral("Edit Frames"))
    , _animation(animation)
    , _document(animation ? animation->parent() : nullptr)
    , _before(std::move(before))
    , _after(std::move(after))
    , _version(std::move(version))
    , _restoring(std::move(restoring))
    , _timestamp(UndoClock::now())
{
    // findChanges goes first, as claim sorts withheld cells by the places it marks.
    findChanges();
    claim();
}

template<typename AnimationType>
QObject *FramesCommand<AnimationType>::changedDocument() const
{
    return _document;
}

template<typename AnimationType>
int FramesCommand<AnimationType>::id() const
{
    return std::is_same_v<AnimationType, TileAnimation> ? TileAnimationFramesId : SpriteAnimationFramesId;
}

template<typename AnimationType>
IndexVersion FramesCommand<AnimationType>::numbering(const AnimationType *animation)
{
    // An animation with no owner, or whose owner is gone, gives an empty numbering.
    if (!animation)
        return {};
    if constexpr (std::is_same_v<AnimationType, TileAnimation>) {
        const QPointer<TileSet> tiles = animation->tileSet();
        return tiles ? tiles->indexVersion() : IndexVersion();
    } else {
        const auto *bank = qobject_cast<const SpriteBank *>(animation->parent());
        return bank ? bank->indexVersion() : IndexVersion();
    }
}

template<typename AnimationType>
void FramesCommand<AnimationType>::findChanges()
{
    _changed.clear();
    // Frames are matched by id, so a moved frame compares with its own former cells.
    QHash<QUuid, const Animation::FrameState *> before;
    for (const Animation::FrameState &frame : std::as_const(_before.frames))
        before.insert(frame.id, &frame);
    auto addAll = [this](const Animation::FrameState &frame) {
        for (qsizetype row = 0; row < frame.cells.size(); ++row) {
            for (qsizetype column = 0; column < frame.cells.at(row).size(); ++column)
                _changed.insert({frame.id, int(row), int(column)});
        }
    };
    for (const Animation::FrameState &frame : std::as_const(_after.frames)) {
        // take removes each match, so the frames left in `before` afterwards are those the edit
        // deleted.
        const Animation::FrameState *was = before.take(frame.id);
        if (!was) {
            addAll(frame);
            continue;
        }
        // Compared up to the longer side, a place only one side has counts as changed: row [a, b]
        // becoming [a, c, d] marks columns 1 and 2.
        const qsizetype rows = qMax(frame.cells.size(), was->cells.size());
        for (qsizetype row = 0; row < rows; ++row) {
            const AnimationFrame::Row now = frame.cells.value(row);
            const AnimationFrame::Row then = was->cells.value(row);
            for (qsizetype column = 0; column < qMax(now.size(), then.size()); ++column) {
                if (column >= now.size() || column >= then.size() || now.at(column) != then.at(column))
                    _changed.insert({frame.id, int(row), int(column)});
            }
        }
    }
    for (const Animation::FrameState *frame : std::as_const(before))
        addAll(*frame);
}

template<typename AnimationType>
void FramesCommand<AnimationType>::claim()
{
    if (!_animation)
        return;
    // What a deletion took from the cells the user has just changed is this step's now.
    QList<Animation::WithheldCell> kept;
    for (const Animation::WithheldCell &cell : _animation->takeWithheldCells()) {
        if (holds(_changed, cell)) {
            _underneath.append(cell);
        } else {
            kept.append(cell);
            _standIns.insert({cell.frame, cell.row, cell.column});
        }
    }
    _animation->withholdCells(kept);
}

template<typename AnimationType>
void FramesCommand<AnimationType>::undo()
{
    write(true);
    _applied = false;
}

template<typename AnimationType>
void FramesCommand<AnimationType>::redo()
{
    if (std::exchange(_applied, true))
        return;   // the animation already shows the edit
    write(false);
}

template<typename AnimationType>
bool FramesCommand<AnimationType>::mergeWith(const QUndoCommand *other)
{
    const auto *newer = dynamic_cast<const FramesCommand *>(other);
    // One `_version` must serve the merged before and after, so only edits of the same live
    // animation in the same numbering merge.
    if (!newer || newer->_animation != _animation || !_animation || newer->_version != _version)
        return false;
    // Measured from the last change of the run, so a steady drag stays one step.
    if (newer->_timestamp - _timestamp > MergeWindowMs)
        return false;
    _after = newer->_after;
    _timestamp = newer->_timestamp;
    // Checked against this step's changes before they are recomputed: a newer claim at a place
    // this step already changed is not taken.
    for (const Animation::WithheldCell &cell : newer->_underneath) {
        if (!holds(_changed, cell))
            _underneath.append(cell);
    }
    _standIns.unite(newer->_standIns);
    findChanges();
    _standIns.subtract(_changed);
    return true;
}

template<typename AnimationType>
void FramesCommand<AnimationType>::write(bool undo)
{
    if (!_animation || !_restoring)
        return;
    _restoring([this, undo] {
        if (!_animation)
            return;
        // Steps on other stacks may have added, deleted or moved entries since `_version`.
        const IndexVersion now = numbering(_animation);
        State state = undo ? _before : _after;
        QList<Animation::WithheldCell> cleared;
        const IndexRenumbering renumbering(_version, now);
        auto renumber = [this, &cleared](const IndexRenumbering &renumbering, const IndexVersion &version,
                                         const QUuid &frame, int row, int column, AnimationFrame::Cell &cell) {
            bool removed = false;
            // mapCleared flags a cell whose entry is gone; it is withheld with its old index and
            // numbering, recorded before the index is overwritten.
            const int index = renumbering.mapCleared(cell.index, &removed);
            // A cell the step leaves as it was, and which the animation keeps,
            // only stands in for the kept one.
            if (removed && (_changed.contains({frame, row, column}) || !_animation->holdsCell(frame, row, column)))
                cleared.append({frame, row, column, cell, version});
            cell.index = index;
        };
        QSet<FramePlace> beneath;
        if (undo) {
            for (const Animation::WithheldCell &entry : std::as_const(_underneath))
                beneath.insert({entry.frame, entry.row, entry.column});
        }
        // An identity renumbering changes no index and clears nothing, so the pass is skipped.
        if (!renumbering.isIdentity()) {
            for (Animation::FrameState &frame : state.frames) {
                for (qsizetype row = 0; row < frame.cells.size(); ++row) {
                    for (qsizetype column = 0; column < frame.cells.at(row).size(); ++column) {
                        // Under an undo, places the claimed cells will fill are skipped: those
                        // cells overwrite them.
                        if (!beneath.contains({frame.id, int(row), int(column)}))
                            renumber(renumbering, _version, frame.id, int(row), int(column),
                                     frame.cells[row][column]);
                    }
                }
            }
        }
        QList<Animation::WithheldCell> outside;
        if (undo) {
            // Under the cells this step changed lie what deletions had taken.
            for (const Animation::WithheldCell &entry : std::as_const(_underneath)) {
                AnimationFrame::Cell *target = state.cellAt(entry.frame, entry.row, entry.column);
                // A claimed cell whose place the written state lacks is withheld again rather than
                // lost.
                if (!target) {
                    outside.append(entry);
                    continue;
                }
                AnimationFrame::Cell cell = entry.cell;
                // Renumbered from the numbering it was withheld under, which can differ from
                // `_version`.
                renumber(IndexRenumbering(entry.version, now), entry.version, entry.frame, entry.row, entry.column,
                         cell);
                *target = cell;
            }
        }
        if (!_standIns.isEmpty()) {
            const State shownState = _animation->state();
            for (Animation::FrameState &frame : state.frames) {
                for (const Animation::FrameState &shown : shownState.frames) {
                    if (shown.id != frame.id)
                        continue;
                    for (qsizetype row = 0; row < frame.cells.size() && row < shown.cells.size(); ++row) {
                        for (qsizetype column = 0;
                             column < frame.cells.at(row).size() && column < shown.cells.at(row).size(); ++column) {
                            if (_standIns.contains({frame.id, int(row), int(column)}))
                                frame.cells[row][column] = shown.cells.at(row).at(column);
                        }
                    }
                }
            }
            cleared.removeIf([this](const Animation::WithheldCell &cell) { return holds(_standIns, cell); });
        }
        QList<Animation::WithheldCell> kept;
        // Withheld cells at changed places are dropped: the written state decides those places,
        // and claimed ones live in `_underneath`.
        for (const Animation::WithheldCell &cell : _animation->takeWithheldCells()) {
            if (!holds(_changed, cell))
                kept.append(cell);
        }
        _animation->restore(state);
        _animation->withholdCells(kept);
        _animation->withholdCells(cleared);
        _animation->withholdCells(outside);
        // What was kept for a cell the frames had no room for comes back once they have.
        FrameCells::putBack(*_animation, now);
    });
}

// Explicit instantiations for both animation kinds, as the member definitions live only here.
template class FramesCommand<SpriteAnim>;
template class FramesCommand<TileAnimation>;
