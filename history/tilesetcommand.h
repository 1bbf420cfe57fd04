#pragma once

#include "model/animation.h"
#include "model/indexversion.h"
#include "model/map.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <QUuid>

#include <functional>
#include <optional>

class Project;

// A structural change of a tile set. The tile set is written back whole; the
// cells of the maps drawn from it and the frames of its blocks are renumbered
// as the change did, and only the cells the change cleared (their tile was
// deleted) are put back, so cells painted since stay as they are.
class TileSetCommand final : public QUndoCommand
{
public:
    // A map cell whose tile went away: it kept its flags and shows tile 0.
    struct ClearedCell
    {
        QUuid map;
        bool objectLayer = false;
        QPoint cell;
        TileMap::TileData data;   // as it was before it was cleared

        bool operator==(const ClearedCell &) const = default;
    };

    // Runs a write into the model so that the writes are not recorded again;
    // does nothing once the recorder that made the command is gone.
    using Restoring = std::function<void(const std::function<void()> &)>;

    struct Side
    {
        TileSet::State tiles;
        IndexVersion version;
    };

    // `change` is the renumbering the edit made, if any; `cleared` the cells it cleared.
    TileSetCommand(const QString &text, Project *project, TileSet *tileSet, Side before, Side after,
                   std::optional<IndexChange> change, QList<ClearedCell> cleared, Restoring restoring);

    void undo() override;
    void redo() override;

    // The cells of the maps drawn from the tile set that hold a deleted tile's
    // index in `before` (the states by map id, taken before the deletion).
    static QList<ClearedCell> cellsClearedBy(const IndexChange &change, const QHash<QUuid, Map::State> &before);
    // Renumbers the tile indexes of an animation's frames.
    static bool renumberFrames(Animation::State &state, const std::function<int(int)> &map);

private:
    enum class Direction { Forward, Backward };
    void apply(Direction direction);
    void renumberMaps(Direction direction);

    QPointer<Project> _project;
    QPointer<TileSet> _tileSet;
    Side _before;
    Side _after;
    std::optional<IndexChange> _change;
    // The cells the last forward and the last backward renumbering cleared.
    QList<ClearedCell> _clearedForward;
    QList<ClearedCell> _clearedBackward;
    Restoring _restoring;
    bool _applied = true;
};
