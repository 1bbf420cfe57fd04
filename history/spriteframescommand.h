#pragma once

#include "documentstep.h"

#include "model/animation.h"
#include "model/indexversion.h"
#include "model/spriteanim.h"
#include "model/tileanimation.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUndoCommand>
#include <QUuid>

#include <functional>
#include <utility>

// A place of a cell in an animation's frames.
struct FramePlace
{
    QUuid frame;
    int row = 0;
    int column = 0;

    bool operator==(const FramePlace &) const = default;
};

size_t qHash(const FramePlace &place, size_t seed = 0) noexcept;

// A frame edit of a block or a sprite animation ("Edit Frames"). Its cells
// name tiles of the block's tile set or sprites of the animation's bank, in
// the numbering they were taken at, and are written back in the numbering of
// the moment, following its inserts, deletions and moves as the animations
// themselves do. A cell whose tile or sprite is gone shows 0 and is kept by
// the animation until an undo brings it back. What a deletion kept of a cell
// this step changes belongs to the step: its undo puts that back rather than
// the cleared cell. Cells that only stood in for kept ones when the step was
// made are left as they are.
template<typename AnimationType>
class FramesCommand final : public QUndoCommand, public DocumentStep
{
public:
    // Runs a write into the model so that the writes are not recorded again;
    // does nothing once the recorder that made the command is gone.
    using Restoring = std::function<void(const std::function<void()> &)>;
    using State = decltype(std::declval<const AnimationType &>().state());
    using Place = FramePlace;

    // `version` is the numbering of the cells in both states.
    FramesCommand(AnimationType *animation, State before, State after, IndexVersion version, Restoring restoring);

    void undo() override;
    void redo() override;
    int id() const override;
    // Steps of the same animation at most 100 ms apart, in the same numbering.
    bool mergeWith(const QUndoCommand *other) override;
    // The block set or sprite bank that holds the animation.
    QObject *changedDocument() const override;

    // The numbering of the list the animation's cells name now.
    static IndexVersion numbering(const AnimationType *animation);

private:
    void findChanges();
    void claim();
    void write(bool undo);

    QPointer<AnimationType> _animation;
    QPointer<QObject> _document;
    State _before;
    State _after;
    IndexVersion _version;
    QSet<Place> _changed;
    QList<Animation::WithheldCell> _underneath;
    // Cells the step left as they were while they stood in for kept ones:
    // what they show is not the step's to write back.
    QSet<Place> _standIns;
    Restoring _restoring;
    qint64 _timestamp = 0;
    bool _applied = true;
};

using SpriteFramesCommand = FramesCommand<SpriteAnim>;
using BlockFramesCommand = FramesCommand<TileAnimation>;

extern template class FramesCommand<SpriteAnim>;
extern template class FramesCommand<TileAnimation>;
