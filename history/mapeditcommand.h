#pragma once

#include "referringstep.h"

#include "model/indexversion.h"
#include "model/keptcells.h"
#include "model/map.h"
#include "model/tilemap.h"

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
#include <vector>

class SpriteBank;

// One map edit. It keeps only what the edit touched: the changed stretches of
// the layers' rows and the changed run of the placed blocks and of the placed
// sprites, so undoing it never takes back what other steps did to the rest of
// the map. Tile and sprite indexes are kept with the numbering they were taken
// at and translated to the numbering of the moment they are written back, so a
// tile set or sprite bank edit undone since leaves them on the same pictures.
class MapEditCommand final : public QUndoCommand, public ReferringStep
{
public:
    // The sprite bank of an id, for the numbering of its sprites; null when
    // unknown. Asked only for banks the map's project does not hold.
    using BankLookup = std::function<SpriteBank *(const QUuid &)>;

    MapEditCommand(const QString &text, Map *map, Map::State &&before, Map::State &&after,
                   BankLookup banks = {});
    // From the rows the map's layers kept during the edit (the layers are read
    // for the rows as they are now) and the placements and sprites before and
    // after it, so a small edit of a large map costs what it touched.
    MapEditCommand(const QString &text, Map *map, Map::KeptRows &&kept, Map::State &&before, Map::State &&after,
                   BankLookup banks = {});

    // Whether the edit changed what the user made: the tile layer, the
    // placements, the sprites or the layers' shape. The object layer's cells
    // show the animator's frames, which are no content of the user's.
    bool changesUserContent() const;

    void undo() override;
    void redo() override;
    // The banks of the sprites it took, placed, changed or keeps aside.
    bool refersTo(const QUuid &document) const override;

private:
    enum class Side { Before, After };

    // The changed stretch of one row: from `column` on, as many cells as the
    // lists hold. Wide stretches keep the whole rows, shared with the snapshots.
    struct Span
    {
        int row = 0;
        int column = 0;
        TileMap::Row before;
        TileMap::Row after;
    };

    struct LayerChange
    {
        // Set when the layer changed shape: both layers are kept whole.
        bool whole = false;
        TileMap::Rows before;
        TileMap::Rows after;
        QList<Span> spans;
    };

    // The run of a list the edit replaced: what stood from `position` on
    // before it, and what stands there after it.
    template<typename T>
    struct ListChange
    {
        bool changed = false;
        int position = 0;
        QList<T> before;
        QList<T> after;
    };

    static LayerChange compare(TileMap::Rows &&before, TileMap::Rows &&after);
    static LayerChange compare(TileMap::KeptRows &&kept, const TileMap *layer);
    static void addSpan(QList<Span> &spans, int y, const TileMap::Row &from, const TileMap::Row &to);
    // The rows of one layer the step writes, each as it is now with one side's
    // stretch written in: a step on a tall map touches only its own rows.
    // The cells it clears go into `cleared`, whose slot 0 is the step's numbering.
    TileMap::RowEdits write(const TileMap *layer, const LayerChange &change, Side side, bool objectLayer,
                            const IndexRenumbering &tiles, KeptRuns &cleared) const;
    template<typename T>
    static ListChange<T> compare(const QList<T> &before, const QList<T> &after);
    // Writes one side's run in place of the other's; `missing` hears of shown
    // entries the list does not hold, `dropped` of wanted ones whose picture is gone.
    template<typename T, typename Translate, typename Missing, typename Dropped>
    static void write(QList<T> &list, const ListChange<T> &change, Side side, const Translate &translate,
                      const Missing &missing, const Dropped &dropped);
    // The same for the placed sprites, known by their keys: those the step
    // shows are taken off, and those it wants put back at their places in the
    // drawing order.
    template<typename Translate, typename Missing, typename Dropped>
    static void writeSprites(QList<Map::PlacedSprite> &list, const ListChange<Map::PlacedSprite> &change, Side side,
                             const Translate &translate, const Missing &missing, const Dropped &dropped);
    void keepNumberings(const BankLookup &banks);
    // The blocks of the placements the step keeps, so that it can tell one
    // that has gone since.
    void keepBlocks();
    // Whether a sprite names a bank, or an animation of it, that the step knew and is gone.
    bool namesGone(const Map::PlacedSprite &sprite) const;
    // A kept sprite or placement as it stands now: renumbered, or nothing
    // while what it shows is gone.
    std::optional<Map::PlacedSprite> translated(Map::PlacedSprite sprite) const;
    std::optional<Map::PlacedAnimation> translated(const Map::PlacedAnimation &placement) const;
    // Whether a block is listed by a block set of the map's tile set.
    bool holdsBlock(const QUuid &id) const;
    // Placements of a block the step knew and is gone are kept aside by the
    // map until the block is back.
    void writePlacements(QList<Map::PlacedAnimation> &placements, Side side);
    // Takes over the kept cells this step writes, and gives back those it took
    // before whose tiles are still gone; returns the others.
    KeptRuns claimCells(Side side, const std::vector<KeptCells::Stretch> &written);
    // The cells the step writes, in stretches along rows, while the map keeps
    // or the step claimed any.
    std::vector<KeptCells::Stretch> writtenPlaces() const;
    void apply(Side side);
    // A step that changed the map's shape: what lies in both shapes stays as
    // it is now, whoever changed it since; what the side's shape adds comes
    // from the step's record, and what it drops that the step did not take
    // itself is kept by the map until it fits again.
    bool reshapes() const;
    // A change of shape compares the placements and sprites where they stand
    // in the content, so that its lists hold only what it added, took or changed.
    void compareInContent(const Map::State &before, const Map::State &after);
    void applyShape(Side side);
    // Takes over what the map keeps under the frames of the blocks the
    // editor's new shape of `size` dropped.
    void claimUnderDroppedFrames(const QSize &size);
    // Takes over what the map keeps for places a shape of `size` does not
    // hold, but for sprites the side had over the edge.
    void claimOutside(const QSize &size, Side side);
    // Whether a sprite at a place in the content lay over the map's edge,
    // where the map holds it, when the step found the side.
    bool overEdge(Side side, const Map::PlacedSprite &sprite, const QPoint &content) const;
    IndexVersion bankVersion(const QUuid &bank) const;

    QPointer<Map> _map;
    LayerChange _tiles;
    LayerChange _objects;
    ListChange<Map::PlacedAnimation> _animations;
    ListChange<Map::PlacedSprite> _sprites;
    IndexVersion _tileVersion;
    // The banks of the kept sprites, with the numbering their indexes were taken at.
    QHash<QUuid, QPointer<SpriteBank>> _banks;
    QHash<QUuid, IndexVersion> _bankVersions;
    // What deletions took from the cells and sprites this step writes, taken
    // over while the step shows its own side.
    KeptRuns _claimedCells;
    // Those the last undo gave back while their tiles were still gone, or
    // showed again because their tiles were back.
    KeptRuns _released;
    QList<Map::WithheldSprite> _claimedSprites;
    QSet<QUuid> _knownBlocks;
    QList<Map::WithheldPlacement> _claimedPlacements;
    // The map's origin on either side: what the map keeps aside follows the
    // rows and columns the step adds or removes at the start.
    QPoint _originBefore;
    QPoint _originAfter;
    // What a change of shape took over with the places it removed: kept
    // things, and what came there since it was made. In the content's
    // coordinates; they go back when the step shows its other side.
    struct Claims
    {
        KeptRuns cells;
        QList<Map::WithheldSprite> sprites;
        QList<Map::WithheldPlacement> placements;
    };
    Claims _shapeClaims;
    // The sprites each side of a change of shape had with their top left off
    // the map, by key, at their places in the content: a drag or a file puts
    // them there, and only a change of shape made now drops them.
    QHash<quint64, QPoint> _overEdgeBefore;
    QHash<quint64, QPoint> _overEdgeAfter;
    bool _applied = true;
    // What the sprites are renumbered by while the step is written.
    mutable Renumberings _renumberings;
};
