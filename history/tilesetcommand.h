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
#include <QSet>
#include <QString>
#include <QUndoCommand>
#include <QUuid>

#include <functional>
#include <optional>

class Project;

// A structural change of a tile set. The tile set is written back whole; the
// cells of the maps drawn from it and the frames of its blocks are renumbered
// as the change did. Cells whose tile the change takes away are cleared and
// kept by their map, and come back when an undo brings the tile back, unless
// an edit has taken the cell over since; every other cell stays as it is.
class TileSetCommand final : public QUndoCommand
{
public:
    // Runs a write into the model so that the writes are not recorded again;
    // does nothing once the recorder that made the command is gone.
    using Restoring = std::function<void(const std::function<void()> &)>;

    struct Side
    {
        TileSet::State tiles;
        IndexVersion version;
    };

    // `change` is the renumbering the edit made, if any.
    TileSetCommand(const QString &text, Project *project, TileSet *tileSet, Side before, Side after,
                   std::optional<IndexChange> change, Restoring restoring);

    void undo() override;
    void redo() override;

    // Has the maps keep the cells a change took away, from their states before it.
    static void withholdCellsClearedBy(const IndexChange &change, const IndexVersion &before, Project *project,
                                       const QHash<QUuid, Map::State> &states);
    // Renumbers the tile indexes of an animation's frames.
    static bool renumberFrames(Animation::State &state, const std::function<int(int)> &map);
    // Puts back the kept cells of a map whose tiles exist again and keeps the
    // others; the positions it wrote go into `written` when given.
    using Places = QSet<std::pair<bool, QPoint>>;   // (object layer, cell)
    static bool putBackCells(Map *map, Map::State &state, const IndexVersion &now, Places *written = nullptr);

private:
    enum class Direction { Forward, Backward };
    void apply(Direction direction);
    void renumberMaps(Direction direction);

    QPointer<Project> _project;
    QPointer<TileSet> _tileSet;
    Side _before;
    Side _after;
    std::optional<IndexChange> _change;
    Restoring _restoring;
    bool _applied = true;
};
