#include "tilesetcommand.h"

#include "framecells.h"

#include "model/mapobjects.h"
#include "model/project.h"
#include "model/tileanimation.h"

#include <utility>

TileSetCommand::TileSetCommand(const QString &text, Project *project, TileSet *tileSet, QList<StructureStep> steps,
                               std::shared_ptr<TileSetLog> log, QList<Picture> pictures, Restoring restoring)
    : QUndoCommand(text)
    , _project(project)
    , _tileSet(tileSet)
    , _steps(std::move(steps))
    , _log(std::move(log))
    , _pictures(std::move(pictures))
    , _restoring(std::move(restoring))
{
}

void TileSetCommand::undo()
{
    _applied = false;
    apply(true);
}

void TileSetCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the tile set and the maps already show the change
    apply(false);
}

QObject *TileSetCommand::changedDocument() const
{
    return _tileSet;
}

void TileSetCommand::withholdCellsClearedBy(const QList<StructureStep> &steps, Project *project,
                                            const QHash<QUuid, Map::State> &states)
{
    if (!project)
        return;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const QPointer<Map> map = project->map(it.key());
        if (!map)
            continue;
        const Places held = heldPlaces(map);
        QList<Map::WithheldCell> cleared;
        for (const bool objectLayer : {false, true}) {
            TileMap::Rows rows = objectLayer ? it->objectCells : it->tileCells;
            for (const StructureStep &step : steps) {
                for (qsizetype y = 0; y < rows.size(); ++y) {
                    for (qsizetype x = 0; x < rows.at(y).size(); ++x) {
                        const TileMap::TileData &data = rows.at(y).at(x);
                        const int index = step.change.forward(data.index);
                        if (index < 0 && !held.contains({objectLayer, QPoint(int(x), int(y))}))
                            cleared.append({objectLayer, QPoint(int(x), int(y)), data, step.before});
                        if (index != data.index)
                            rows[y][x].index = qMax(index, 0);
                    }
                }
            }
        }
        map->withholdCells(cleared);
    }
}

TileSetCommand::Places TileSetCommand::heldPlaces(const Map *map)
{
    Places places;
    for (const Map::WithheldCell &cell : map->withheldCells())
        places.insert({cell.objectLayer, cell.cell});
    return places;
}

void TileSetCommand::apply(bool undo)
{
    if (!_tileSet || !_restoring)
        return;
    _restoring([this, undo] {
        if (!_tileSet)
            return;
        // Pictures belong to entries, wherever they are now.
        for (const Picture &picture : std::as_const(_pictures)) {
            if (_log) {
                const TileSet::TileRecord held = _tileSet->entryPicture(picture.entry);
                const TileSetLog::Picture now{held.image, held.offset};
                const TileSetLog::Picture shown = _log->pictures.set(picture.entry, picture.step, !undo, &now);
                _tileSet->setEntryPicture(picture.entry, shown.image, shown.offset);
            }
        }
        for (qsizetype k = 0; k < _steps.size(); ++k) {
            const StructureStep &step = _steps.at(undo ? _steps.size() - 1 - k : k);
            const IndexVersion was = _tileSet->indexVersion();
            const std::optional<IndexChange> made =
                applyStructureStep(*_tileSet, step, undo, _log ? &_log->places : nullptr);
            if (!made)
                continue;
            renumberMaps(*made, was);
            renumberBlocks(*made, was);
        }
    });
}

void TileSetCommand::renumberBlocks(const IndexChange &change, const IndexVersion &was)
{
    const IndexVersion now = _tileSet->indexVersion();
    for (const QPointer<MapObjects> &blockSet : _tileSet->blockSets()) {
        if (!blockSet || blockSet->tileSet() != _tileSet)
            continue;
        for (const QPointer<TileAnimation> &animation : blockSet->allAnimations()) {
            if (!animation)
                continue;
            FrameCells::follow(*animation, change, was);
            // Cells an earlier deletion took come back once their tile exists again.
            FrameCells::putBack(*animation, now);
        }
    }
}

void TileSetCommand::renumberMaps(const IndexChange &change, const IndexVersion &was)
{
    if (!_project)
        return;
    for (const QPointer<Map> &map : _project->maps()) {
        if (!map || map->tileSet() != _tileSet)
            continue;
        Map::State state = map->state();
        // What an earlier deletion took comes back once its tile exists again.
        Places putBack;
        bool changed = map->putBack(state, &putBack);
        const Places held = heldPlaces(map);
        QList<Map::WithheldCell> cleared;
        for (const bool objectLayer : {false, true}) {
            TileMap::Rows &rows = objectLayer ? state.objectCells : state.tileCells;
            for (qsizetype y = 0; y < rows.size(); ++y) {
                for (qsizetype x = 0; x < rows.at(y).size(); ++x) {
                    if (!putBack.isEmpty() && putBack.contains({objectLayer, QPoint(int(x), int(y))}))
                        continue;
                    const TileMap::TileData cell = rows.at(y).at(x);
                    const int index = change.forward(cell.index);
                    if (index == cell.index)
                        continue;
                    // Its tile is gone: the map keeps the cell until the tile comes
                    // back, unless the cell only stands in for one kept already.
                    if (index < 0 && !held.contains({objectLayer, QPoint(int(x), int(y))}))
                        cleared.append({objectLayer, QPoint(int(x), int(y)), cell, was});
                    rows[y][x].index = qMax(index, 0);
                    changed = true;
                }
            }
        }
        map->withholdCells(cleared);
        if (changed)
            map->restore(state);
    }
}
