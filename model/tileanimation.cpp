/*
 * Animated blocks whose cells draw tiles from a tile set that is held weakly, so every picture
 * becomes empty once the set is gone. cellImage asks the set for each cell's oriented, offset
 * tile, and image and thumbnail build on frame 0 through it. Cell palette offsets are copied from
 * the set only when updateOffsets is called. Playback goes through advance, which remembers the
 * last tick and frame so that every placement of the block steps together.
 */
#include "tileanimation.h"

#include "tileset.h"

#include <QPainter>

#include <algorithm>

namespace {

// Blocks are drawn on this behind their tiles in lists, so transparent tiles still show.
constexpr QRgb ThumbnailBackground = qRgb(0x20, 0x20, 0x24);

} // namespace

TileAnimation::TileAnimation(QObject *parent)
    : Animation(0, QStringLiteral("Blocks!"), parent)
{
}

void TileAnimation::setTileSet(QPointer<TileSet> tiles)
{
    _tiles = tiles;
}

// contentChanged is emitted even when the kind does not change.
void TileAnimation::setMapObjectType(MapObjectType type)
{
    _mapObjectType = type;
    Q_EMIT contentChanged();
}

void TileAnimation::swapTiles(int first, int second)
{
    swapIndices(first, second);
}

void TileAnimation::updateOffsets()
{
    if (!_tiles || frameCount() == 0)
        return;
    const QSize size = this->size();
    for (int index = 0; index < frameCount(); ++index) {
        const QPointer<AnimationFrame> frame = this->frame(index);
        for (int row = 0; row < size.height(); ++row) {
            for (int column = 0; column < size.width(); ++column) {
                // A frame from a damaged file may be smaller than the animation.
                if (!frame || !frame->contains(row, column))
                    continue;
                const int tile = frame->cell(row, column).index;
                frame->setCellOffset(row, column, _tiles->tileOffset(tile));
            }
        }
    }
}

TileAnimation::State TileAnimation::state() const
{
    State result;
    // Assigns through the base reference, so only the Animation part is filled from the base
    // snapshot.
    static_cast<Animation::State &>(result) = Animation::state();
    result.mapObjectType = _mapObjectType;
    return result;
}

void TileAnimation::restore(const State &state)
{
    // The block kind is set before the base state is restored.
    _mapObjectType = MapObjectType(state.mapObjectType);
    Animation::restore(state);
}

QPointer<TileAnimation> TileAnimation::clone() const
{
    auto *copy = new TileAnimation(nullptr);
    copy->setName(QStringLiteral("%1 (Copy)").arg(name()));
    copy->setTileSet(_tiles);
    copy->_mapObjectType = _mapObjectType;
    copy->setDelay(delay());
    copy->copyFrom(this, true);
    return copy;
}

// For example, with delay 3 and 4 frames: tick 3 gives frame 1, tick 4 gives -1, and tick 6 gives
// 2. Asking again at tick 6 returns 2 without moving on. Tick 0 matches the initial _lastTick, so
// it returns the current frame.
qint64 TileAnimation::advance(quint64 tick)
{
    // Every placement of this block asks with the same tick in one animator pass;
    // only the first may move the frame on.
    if (tick == _lastTick)
        return qint64(_currentFrame);
    _lastTick = tick;
    const int delay = this->delay();
    if (delay <= 0)
        return -1;
    if (tick % quint64(delay) != 0)
        return -1;
    ++_currentFrame;
    // With no frames, the bound is 0, so the frame always resets to 0.
    if (_currentFrame >= quint64(std::max(frameCount(), 0)))
        _currentFrame = 0;
    return qint64(_currentFrame);
}

int TileAnimation::frameAtTick(qint64 tick)
{
    // The -1 for "no change" survives the cast to int.
    return int(advance(quint64(tick)));
}

QImage TileAnimation::cellImage(const AnimationFrame::Cell &cell) const
{
    if (!_tiles)
        return {};
    return _tiles->tileImage(cell.index, cell.rotate, cell.flip, cell.mirror, cell.offset);
}

QImage TileAnimation::image(const QSize &size) const
{
    if (frameCount() == 0 || !_tiles)
        return {};
    const QImage picture = frameImage(0);
    if (picture.isNull())
        return {};
    return picture.convertToFormat(QImage::Format_ARGB32)
        .scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
}

QImage TileAnimation::thumbnail(const QSize &size) const
{
    if (size.isEmpty())
        return {};
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(ThumbnailBackground);
    const QImage picture = image(size);
    if (!picture.isNull()) {
        QPainter painter(&result);
        // Centres the picture: a 64×32 picture in a 64×64 thumbnail is drawn at (0, 16).
        painter.drawImage(QPoint((size.width() - picture.width()) / 2,
                                 (size.height() - picture.height()) / 2),
                          picture);
    }
    return result;
}
