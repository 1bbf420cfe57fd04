#pragma once

#include "animation.h"
#include "mapobjecttype.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

class TileSet;

// An animated block: an animation whose cells name tiles of a tile set. Owned by
// its block set; maps place it as a rectangle of cells.
class TileAnimation final : public Animation
{
    Q_OBJECT

public:
    // Undo snapshot: the animation's state followed by the block kind.
    struct State : Animation::State
    {
        int mapObjectType = Normal;

        bool operator==(const State &) const = default;
    };

    explicit TileAnimation(QObject *parent = nullptr);

    QPointer<TileSet> tileSet() const { return _tiles; }
    // No signal and no connections: the block set follows the tile set.
    void setTileSet(QPointer<TileSet> tiles);

    MapObjectType mapObjectType() const { return _mapObjectType; }

    void swapTiles(int first, int second);
    // Gives every cell the palette offset of the tile it names.
    void updateOffsets();

    State state() const;
    void restore(const State &state);

    // A parentless copy named "<name> (Copy)" whose frames keep their ids.
    QPointer<TileAnimation> clone() const;

    // The playback step shared by every placement of this block on every map:
    // the frame to stamp at this tick, or -1 when the shown frame stays. Only the
    // first query of a tick can advance.
    qint64 advance(quint64 tick);
    int frameAtTick(qint64 tick);

    // Frame 0 at 8 pixels a cell, scaled into size keeping the aspect ratio;
    // null without a frame or a tile set.
    QImage image(const QSize &size) const;
    // The frame centred on a dark square of exactly that size.
    QImage thumbnail(const QSize &size) const override;
    QSize thumbnailSize(const QSize &size) const override { return size.isEmpty() ? QSize() : size; }

public Q_SLOTS:
    void setMapObjectType(MapObjectType type);

protected:
    QImage cellImage(const AnimationFrame::Cell &cell) const override;

private:
    QPointer<TileSet> _tiles;
    MapObjectType _mapObjectType = Normal;
    quint64 _currentFrame = 0;
    quint64 _lastTick = 0;
};
