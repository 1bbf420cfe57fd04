#include "tilesetcommand.h"

#include "model/mapobjects.h"
#include "model/project.h"
#include "model/tileanimation.h"

#include <utility>

TileSetCommand::TileSetCommand(const QString &text, Project *project, TileSet *tileSet, Side before, Side after,
                               std::optional<IndexChange> change, Restoring restoring)
    : QUndoCommand(text)
    , _project(project)
    , _tileSet(tileSet)
    , _before(std::move(before))
    , _after(std::move(after))
    , _change(change)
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

void TileSetCommand::withholdCellsClearedBy(const IndexChange &change, const IndexVersion &before, Project *project,
                                            const QHash<QUuid, Map::State> &states)
{
    if (!project)
        return;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const QPointer<Map> map = project->map(it.key());
        if (!map)
            continue;
        QList<Map::WithheldCell> cleared;
        for (const bool objectLayer : {false, true}) {
            const TileMap::Rows &rows = objectLayer ? it->objectCells : it->tileCells;
            for (qsizetype y = 0; y < rows.size(); ++y) {
                const TileMap::Row &row = rows.at(y);
                for (qsizetype x = 0; x < row.size(); ++x) {
                    if (change.forward(row.at(x).index) < 0)
                        cleared.append({objectLayer, QPoint(int(x), int(y)), row.at(x), before});
                }
            }
        }
        map->withholdCells(cleared);
    }
}

bool TileSetCommand::putBackCells(Map *map, Map::State &state, const IndexVersion &now, Places *written)
{
    bool changed = false;
    QList<Map::WithheldCell> kept;
    for (const Map::WithheldCell &entry : map->takeWithheldCells()) {
        const int index = IndexRenumbering(entry.version, now).map(entry.data.index);
        TileMap::Rows &rows = entry.objectLayer ? state.objectCells : state.tileCells;
        const QPoint p = entry.cell;
        if (index < 0 || p.y() >= rows.size() || p.x() >= rows.at(p.y()).size()) {
            if (index < 0)
                kept.append(entry);
            continue;
        }
        TileMap::TileData data = entry.data;
        data.index = index;
        if (written)
            written->insert({entry.objectLayer, p});
        if (rows.at(p.y()).at(p.x()) != data) {
            rows[p.y()][p.x()] = data;
            changed = true;
        }
    }
    map->withholdCells(kept);
    return changed;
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
    const IndexVersion &was = direction == Direction::Forward ? _before.version : _after.version;
    const IndexVersion &now = direction == Direction::Forward ? _after.version : _before.version;
    for (const QPointer<Map> &map : _project->maps()) {
        if (!map || map->tileSet() != _tileSet)
            continue;
        Map::State state = map->state();
        // Cells an earlier deletion took come back once their tile exists again.
        Places putBack;
        bool changed = putBackCells(map, state, now, &putBack);
        QList<Map::WithheldCell> cleared;
        for (const bool objectLayer : {false, true}) {
            TileMap::Rows &rows = objectLayer ? state.objectCells : state.tileCells;
            for (qsizetype y = 0; y < rows.size(); ++y) {
                for (qsizetype x = 0; x < rows.at(y).size(); ++x) {
                    if (!putBack.isEmpty() && putBack.contains({objectLayer, QPoint(int(x), int(y))}))
                        continue;
                    const TileMap::TileData now = rows.at(y).at(x);
                    TileMap::TileData next = now;
                    const int index =
                        direction == Direction::Forward ? change.forward(now.index) : change.backward(now.index);
                    if (index < 0) {
                        // Its tile is gone: the map keeps the cell until the tile comes back.
                        cleared.append({objectLayer, QPoint(int(x), int(y)), now, was});
                        next.index = 0;
                    } else {
                        next.index = index;
                    }
                    if (next != now) {
                        rows[y][x] = next;
                        changed = true;
                    }
                }
            }
        }
        map->withholdCells(cleared);
        if (changed)
            map->restore(state);
    }
}
