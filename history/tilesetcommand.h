#pragma once

#include "documentstep.h"
#include "entrylog.h"
#include "structurestep.h"

#include "model/animation.h"
#include "model/indexversion.h"
#include "model/map.h"
#include "model/sameindices.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUndoCommand>
#include <QUuid>

#include <functional>
#include <memory>

class Project;

// What the steps of one tile set gave its entries: places in the order and
// pictures (image and palette offset), pixel edits included. The tile set
// keeps it (documentLog).
struct TileSetLog
{
    static constexpr const char *Name = "lumivex-tile-set-log";
    struct Picture
    {
        QImage image;
        int offset = 0;
    };
    struct SamePicture
    {
        bool operator()(const Picture &one, const Picture &other) const
        {
            return one.offset == other.offset && sameIndices(one.image, other.image);
        }
    };
    PlaceLog places;
    EntryLog<Picture, SamePicture> pictures;
};

// A structural change of a tile set: a tile inserted, deleted, moved or
// copied over another. Undo and redo make or take back only that change, on
// the tile set as it is now, whatever steps on other stacks did to it since:
// the other tiles keep their pixels and attributes. The cells of the maps
// drawn from the set and the frames of its blocks are renumbered by the
// change. Cells whose tile the change takes away are cleared and kept by their
// map or block, and come back when an undo brings the tile back, unless an
// edit has taken the cell over since; every other cell stays as it is.
class TileSetCommand final : public QUndoCommand, public DocumentStep
{
public:
    // Runs a write into the model so that the writes are not recorded again;
    // does nothing once the recorder that made the command is gone.
    using Restoring = std::function<void(const std::function<void()> &)>;

    // A tile the change painted over, as Copy Tile does: its entry and the
    // step's number in the log of the tile set's pictures.
    struct Picture
    {
        quint64 entry = 0;
        int step = 0;
    };

    TileSetCommand(const QString &text, Project *project, TileSet *tileSet, QList<StructureStep> steps,
                   std::shared_ptr<TileSetLog> log, QList<Picture> pictures, Restoring restoring);

    void undo() override;
    void redo() override;
    QObject *changedDocument() const override;

    using Places = Map::CellPlaces;
    // Where the map keeps cells already: a cell cleared there shows only what
    // stands in for the kept one.
    static Places heldPlaces(const Map *map);

private:
    void apply(bool undo);
    // The maps drawn from the set follow a change made now, in the numbering `was`.
    void renumberMaps(const IndexChange &change, const IndexVersion &was);
    // The blocks drawn from the set follow it as the maps do.
    void renumberBlocks(const IndexChange &change, const IndexVersion &was);

    QPointer<Project> _project;
    QPointer<TileSet> _tileSet;
    QList<StructureStep> _steps;
    std::shared_ptr<TileSetLog> _log;
    QList<Picture> _pictures;
    Restoring _restoring;
    bool _applied = true;
};
