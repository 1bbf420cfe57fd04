#pragma once

#include "model/animation.h"
#include "model/indexversion.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUndoCommand>
#include <QUuid>

#include <functional>

class SpriteAnim;
class SpriteBank;

// A frame edit of a sprite animation ("Edit Frames"). Its cells name sprites
// of the bank in the numbering they were taken at, and are written back in
// the numbering of the moment, following the bank's deletions as the bank's
// own animations do (not its moves). A cell whose sprite is gone shows sprite
// 0 and is kept by the animation until an undo brings the sprite back. What a
// deletion kept of a cell this step changes belongs to the step: its undo
// puts that back rather than the cleared cell. Cells that only stood in for
// kept ones when the step was made are left as they are.
class SpriteFramesCommand final : public QUndoCommand
{
public:
    // Runs a write into the model so that the writes are not recorded again;
    // does nothing once the recorder that made the command is gone.
    using Restoring = std::function<void(const std::function<void()> &)>;

    SpriteFramesCommand(SpriteAnim *animation, SpriteBank *bank, Animation::State before, Animation::State after,
                        IndexVersion version, Restoring restoring);

    void undo() override;
    void redo() override;
    int id() const override;
    // Steps of the same animation at most 100 ms apart, in the same numbering.
    bool mergeWith(const QUndoCommand *other) override;

    struct Place
    {
        QUuid frame;
        int row = 0;
        int column = 0;

        bool operator==(const Place &) const = default;
    };

private:
    void findChanges();
    void claim();
    void write(bool undo);

    QPointer<SpriteAnim> _animation;
    QPointer<SpriteBank> _bank;
    Animation::State _before;
    Animation::State _after;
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

size_t qHash(const SpriteFramesCommand::Place &place, size_t seed = 0) noexcept;
