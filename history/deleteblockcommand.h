#pragma once

#include <QList>
#include <QPointer>
#include <QUndoCommand>
#include <QUuid>

#include <functional>

class Map;
class MapObjects;
class Project;
class TileAnimation;

// Deletes a block of a block set, and with it every placement of the block on
// the project's maps, as one step. The block is taken out of its set rather
// than deleted, so that undo puts the very same block back and the undo steps
// of its frames still find it; while it is out its frames follow the tiles as
// those of the set's other blocks do. Undo puts the placements back where
// they were; redo takes the block's placements off again, those placed since
// included.
class DeleteBlockCommand final : public QUndoCommand
{
public:
    // Runs a write into the model so that the edit recorder does not record it.
    using Restoring = std::function<void(const std::function<void()> &)>;

    // Nothing happens until the first redo, which QUndoStack::push runs.
    DeleteBlockCommand(Project *project, MapObjects *blockSet, TileAnimation *block, Restoring restoring = {});
    // A block still taken out goes with the command: nothing can bring it back.
    ~DeleteBlockCommand() override;

    void undo() override;
    void redo() override;

private:
    void write(const std::function<void()> &change);
    void takePlacements(Map *map);

    QPointer<Project> _project;
    QPointer<MapObjects> _blockSet;
    QPointer<TileAnimation> _block;
    QUuid _id;
    Restoring _restoring;
    bool _applied = false;
};
