#include "tilesetcommand.h"

#include "framecells.h"

#include "model/mapobjects.h"
#include "model/project.h"
#include "model/tileanimation.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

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

namespace {

// The indexes a change renumbers or takes, low to high: a cell outside them
// stays as it is.
std::pair<int, int> movedIndexes(const IndexChange &change)
{
    if (change.kind == IndexChange::Kind::Move)
        return {std::min(change.from, change.to), std::max(change.from, change.to)};
    return {change.from, std::numeric_limits<int>::max()};
}

// The rows of a layer holding a cell the change renumbers or takes, found by
// one scan that writes nothing, and how many runs of like cells it takes.
struct MovedRows
{
    std::vector<int> rows;
    qsizetype taken = 0;
};

MovedRows movedRows(const TileMap::Rows &rows, const IndexChange &change)
{
    const auto [low, high] = movedIndexes(change);
    const bool deletes = change.kind == IndexChange::Kind::Delete;
    MovedRows found;
    for (qsizetype y = 0; y < rows.size(); ++y) {
        bool moves = false;
        const TileMap::TileData *cells = rows.at(y).constData();
        const qsizetype width = rows.at(y).size();
        for (qsizetype x = 0; x < width; ++x) {
            const TileMap::TileData &cell = cells[x];
            if (cell.index < low || cell.index > high)
                continue;
            moves = true;
            if (!deletes)
                break;
            found.taken += cell.index == change.from && (x == 0 || !(cells[x - 1] == cell));
        }
        if (moves)
            found.rows.push_back(int(y));
    }
    return found;
}

} // namespace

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
                const TileSetLog::Picture shown = _log->pictures.set(picture.entry, picture.step, !undo, &now,
                                                                     _tileSet->unrecordedChanges(picture.entry));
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
    const auto [low, high] = movedIndexes(change);
    for (const QPointer<Map> &map : _project->maps()) {
        if (!map || map->tileSet() != _tileSet)
            continue;
        // In place: the rows the change writes are copied only where an undo
        // step still holds them.
        map->editInPlace([&, low = low, high = high](Map::State &state, Map::WrittenRows &written) {
            bool changed = false;
            // Only rows holding a cell the change moves are written: a map
            // that shows none of those tiles costs one scan.
            const MovedRows moved[2] = {movedRows(state.tileCells, change), movedRows(state.objectCells, change)};
            if (!moved[0].rows.empty() || !moved[1].rows.empty()) {
                // A cell the map keeps is stood in for by what it shows, which
                // follows no change: the picture at any set of applied steps is
                // then the same however it was reached.
                const Map::KeptPlaces kept = map->keptPlaces();
                Map::ClearedCells cleared = map->clearing(was);
                cleared.reserve(moved[0].taken + moved[1].taken);
                for (const bool objectLayer : {false, true}) {
                    TileMap::Rows &rows = objectLayer ? state.objectCells : state.tileCells;
                    for (const int y : moved[objectLayer ? 1 : 0].rows) {
                        TileMap::TileData *cells = nullptr;
                        const TileMap::TileData *in = rows.at(y).constData();
                        const qsizetype width = rows.at(y).size();
                        for (qsizetype x = 0; x < width; ++x) {
                            const TileMap::TileData cell = in[x];
                            if (cell.index < low || cell.index > high || kept.contains(objectLayer, int(x), y))
                                continue;
                            const int index = change.forward(cell.index);
                            if (index == cell.index)
                                continue;
                            // Its tile is gone: the map keeps the cell until the tile comes back.
                            if (index < 0)
                                cleared.add(objectLayer, QPoint(int(x), y), cell);
                            if (!cells) {
                                in = cells = rows[y].data();
                                written[objectLayer ? 1 : 0].push_back(y);
                            }
                            cells[x].index = qMax(index, 0);
                            changed = true;
                        }
                    }
                }
                map->withholdCells(std::move(cleared));
            }
            // What an earlier deletion took comes back once its tile exists
            // again, over what stood in for it.
            changed |= map->putBack(state, map->referents(), written);
            return changed;
        });
    }
}
