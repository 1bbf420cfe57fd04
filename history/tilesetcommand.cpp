#include "tilesetcommand.h"

#include "model/mapobjects.h"
#include "model/project.h"
#include "model/tileanimation.h"

#include <utility>

TileSetCommand::TileSetCommand(const QString &text, Project *project, TileSet *tileSet, Side before, Side after,
                               std::optional<IndexChange> change, QList<ClearedCell> cleared, Restoring restoring)
    : QUndoCommand(text)
    , _project(project)
    , _tileSet(tileSet)
    , _before(std::move(before))
    , _after(std::move(after))
    , _change(change)
    , _clearedForward(std::move(cleared))
    , _restoring(std::move(restoring))
{
}

void TileSetCommand::undo()
{
    _applied = false;
    apply(Direction::Backward);
}

void TileSetCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the tile set and the maps already show the change
    apply(Direction::Forward);
}

QList<TileSetCommand::ClearedCell> TileSetCommand::cellsClearedBy(const IndexChange &change,
                                                                 const QHash<QUuid, Map::State> &before)
{
    QList<ClearedCell> cleared;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        for (const bool objectLayer : {false, true}) {
            const TileMap::Rows &rows = objectLayer ? it->objectCells : it->tileCells;
            for (qsizetype y = 0; y < rows.size(); ++y) {
                const TileMap::Row &row = rows.at(y);
                for (qsizetype x = 0; x < row.size(); ++x) {
                    if (change.forward(row.at(x).index) < 0)
                        cleared.append({it.key(), objectLayer, QPoint(int(x), int(y)), row.at(x)});
                }
            }
        }
    }
    return cleared;
}

bool TileSetCommand::renumberFrames(Animation::State &state, const std::function<int(int)> &map)
{
    bool changed = false;
    for (Animation::FrameState &frame : state.frames) {
        for (qsizetype y = 0; y < frame.cells.size(); ++y) {
            for (qsizetype x = 0; x < frame.cells.at(y).size(); ++x) {
                const int index = map(frame.cells.at(y).at(x).index);
                if (index != frame.cells.at(y).at(x).index) {
                    frame.cells[y][x].index = index;
                    changed = true;
                }
            }
        }
    }
    return changed;
}

void TileSetCommand::apply(Direction direction)
{
    if (!_tileSet || !_restoring)
        return;
    _restoring([this, direction] {
        if (!_tileSet)
            return;
        const Side &side = direction == Direction::Forward ? _after : _before;
        _tileSet->restore(side.tiles);
        _tileSet->setIndexVersion(side.version);
        if (!_change)
            return;
        renumberMaps(direction);
        if (_change->kind != IndexChange::Kind::Move)
            return;   // blocks follow only the moves of their tiles
        const IndexChange change = *_change;
        auto map = [change, direction](int index) {
            return direction == Direction::Forward ? change.forward(index) : change.backward(index);
        };
        for (const QPointer<MapObjects> &blockSet : _tileSet->blockSets()) {
            if (!blockSet)
                continue;
            for (const QPointer<TileAnimation> &animation : blockSet->animations()) {
                if (!animation)
                    continue;
                TileAnimation::State state = animation->state();
                if (renumberFrames(state, map))
                    animation->restore(state);
            }
        }
    });
}

void TileSetCommand::renumberMaps(Direction direction)
{
    if (!_project)
        return;
    const IndexChange change = *_change;
    // Cells the other direction cleared come back; this direction clears afresh.
    QList<ClearedCell> putBack =
        std::exchange(direction == Direction::Forward ? _clearedBackward : _clearedForward, {});
    QList<ClearedCell> &clearing = direction == Direction::Forward ? _clearedForward : _clearedBackward;
    clearing.clear();

    QHash<QUuid, QHash<std::pair<bool, QPoint>, TileMap::TileData>> putBackByMap;
    for (const ClearedCell &cell : std::as_const(putBack))
        putBackByMap[cell.map].insert({cell.objectLayer, cell.cell}, cell.data);

    for (const QPointer<Map> &map : _project->maps()) {
        if (!map || map->tileSet() != _tileSet)
            continue;
        const auto mapPutBack = putBackByMap.value(map->id());
        Map::State state = map->state();
        bool changed = false;
        for (const bool objectLayer : {false, true}) {
            TileMap::Rows &rows = objectLayer ? state.objectCells : state.tileCells;
            for (qsizetype y = 0; y < rows.size(); ++y) {
                for (qsizetype x = 0; x < rows.at(y).size(); ++x) {
                    const TileMap::TileData &now = rows.at(y).at(x);
                    TileMap::TileData next = now;
                    const auto back = mapPutBack.constFind({objectLayer, QPoint(int(x), int(y))});
                    TileMap::TileData clearedForm = back != mapPutBack.cend() ? *back : TileMap::TileData();
                    clearedForm.index = 0;
                    if (back != mapPutBack.cend() && now == clearedForm) {
                        // Still as the tile's removal left it: nobody painted it since.
                        next = *back;
                    } else {
                        const int index = direction == Direction::Forward ? change.forward(now.index)
                                                                          : change.backward(now.index);
                        if (index < 0) {
                            clearing.append({map->id(), objectLayer, QPoint(int(x), int(y)), now});
                            next.index = 0;
                        } else {
                            next.index = index;
                        }
                    }
                    if (next != now) {
                        rows[y][x] = next;
                        changed = true;
                    }
                }
            }
        }
        if (changed)
            map->restore(state);
    }
}
