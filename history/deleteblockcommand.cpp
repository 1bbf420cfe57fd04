#include "deleteblockcommand.h"

#include "model/map.h"
#include "model/mapobjects.h"
#include "model/project.h"
#include "model/tileanimation.h"

#include <algorithm>
#include <utility>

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
            for (const QPointer<Map> &map : _project->maps())
                putBackPlacements(map);
        }
    });
}

void DeleteBlockCommand::takePlacements(Map *map)
{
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

void DeleteBlockCommand::putBackPlacements(Map *map)
{
    const QRect bounds = map->tileLayer() ? map->tileLayer()->rect() : QRect();
    QList<Map::WithheldPlacement> back;
    QList<Map::WithheldPlacement> kept;
    for (const Map::WithheldPlacement &entry : map->takeWithheldPlacements()) {
        // One that the map's shape no longer holds waits for the map to grow back.
        if (entry.placement.animation == _id && bounds.contains(entry.placement.area))
            back.append(entry);
        else
            kept.append(entry);
    }
    map->withholdPlacements(kept);
    if (back.isEmpty())
        return;
    // In ascending order each position counts the ones put back before it.
    std::stable_sort(back.begin(), back.end(), [](const Map::WithheldPlacement &a, const Map::WithheldPlacement &b) {
        return a.position < b.position;
    });
    Map::State state = map->state();
    for (const Map::WithheldPlacement &entry : std::as_const(back))
        state.animations.insert(std::clamp<qsizetype>(entry.position, 0, state.animations.size()), entry.placement);
    map->restore(state);
}
