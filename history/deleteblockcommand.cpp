/*
 * An undoable command that removes one animation from a MapObjects set, together with every map
 * placement that names it, and puts both back on undo. redo first strips each map's placements of
 * the animation's id and withholds them on the map, then takes the animation out of the set. undo
 * puts the animation back and asks every map to put back what it withheld. Both steps run through
 * write, which hands the change to the restoring callback when there is one. The command deletes
 * the animation itself only when it is destroyed while applied and the set no longer lists it.
 */
#include "deleteblockcommand.h"

#include "model/map.h"
#include "model/mapobjects.h"
#include "model/project.h"
#include "model/tileanimation.h"

#include <utility>

// The id is read once here, so placements are matched by it later; a null block leaves a null
// QUuid.
DeleteBlockCommand::DeleteBlockCommand(Project *project, MapObjects *blockSet, TileAnimation *block,
                                       Restoring restoring)
    : QUndoCommand(QStringLiteral("Delete Animation"))
    , _project(project)
    , _blockSet(blockSet)
    , _block(block)
    , _id(block ? block->id() : QUuid())
    , _restoring(std::move(restoring))
{
}

DeleteBlockCommand::~DeleteBlockCommand()
{
    // Only the last redo leaves _applied true, and only an animation the set no longer lists is
    // deleted here; a listed one still belongs to the set.
    if (_applied && _block && !MapObjects::isListed(_block))
        delete _block.data();
}

void DeleteBlockCommand::write(const std::function<void()> &change)
{
    if (_restoring)
        _restoring(change);
    else
        change();
}

void DeleteBlockCommand::redo()
{
    _applied = true;
    if (!_blockSet || !_block || !_project)
        return;
    // An obsolete command is dropped by QUndoStack, so undo never runs for a deletion this command
    // did not make.
    if (!MapObjects::isListed(_block) || _block->parent() != _blockSet) {
        setObsolete(true);   // someone else deleted it: nothing to undo
        return;
    }
    write([this] {
        // The placements go first, so that nothing ever names a block that is gone.
        for (const QPointer<Map> &map : _project->maps())
            takePlacements(map);
        _blockSet->takeAnimation(_id);
    });
}

void DeleteBlockCommand::undo()
{
    _applied = false;
    if (!_blockSet || !_block)
        return;
    write([this] {
        _blockSet->putBackAnimation(_block);
        if (_project) {
            // A placement the map's shape no longer holds waits for it to grow back.
            for (const QPointer<Map> &map : _project->maps()) {
                if (map)
                    map->putBack();
            }
        }
    });
}

void DeleteBlockCommand::takePlacements(Map *map)
{
    // The map's state is copied and split in two: placements naming _id keep their original index
    // i, so withholdPlacements knows where each one stood, and the rest stay in order. If none
    // match, the map is left untouched.
    Map::State state = map->state();
    QList<Map::WithheldPlacement> taken;
    QList<Map::PlacedAnimation> kept;
    for (qsizetype i = 0; i < state.animations.size(); ++i) {
        const Map::PlacedAnimation &placement = state.animations.at(i);
        if (placement.animation == _id)
            taken.append({int(i), placement});
        else
            kept.append(placement);
    }
    if (taken.isEmpty())
        return;
    state.animations = kept;
    map->restore(state);
    map->withholdPlacements(taken);
}
