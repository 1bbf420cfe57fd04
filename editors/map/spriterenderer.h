#pragma once

#include "model/map.h"

#include "model/animationframe.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>

#include <functional>

class SpriteAnim;
class SpriteBank;

namespace MapEditor {

// Finds the sprite bank and animation a placed sprite shows and renders it at
// an animation tick (one tick = 20 ms).
class SpriteRenderer
{
public:
    void setBanks(const QList<QPointer<SpriteBank>> &banks) { _banks = banks; }
    const QList<QPointer<SpriteBank>> &banks() const { return _banks; }
    void setTick(qlonglong tick) { _tick = tick; }
    qlonglong tick() const { return _tick; }

    SpriteBank *bankFor(const Map::PlacedSprite &sprite) const;
    SpriteAnim *animationFor(const Map::PlacedSprite &sprite) const;
    // Null when the bank, sprite or animation is gone.
    QImage image(const Map::PlacedSprite &sprite, qlonglong tick) const;
    // The animation frame the sprite shows at a tick; -1 for a single sprite or
    // a missing animation, which look the same at every tick.
    int frameAt(const Map::PlacedSprite &sprite, qlonglong tick) const;
    // In map pixels; null when the sprite cannot be drawn, so it can be neither
    // hit nor framed.
    QRect bounds(const Map::PlacedSprite &sprite) const;

private:
    // A rendered single sprite (frame false, index = sprite) or animation frame
    // (frame true, index = frame) at one palette offset and orientation.
    struct ImageKey
    {
        const QObject *source = nullptr;
        bool frame = false;
        int index = 0;
        int paletteOffset = 0;
        bool rotate = false;
        bool flip = false;
        bool mirror = false;

        bool operator==(const ImageKey &) const = default;
        friend size_t qHash(const ImageKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.source, key.frame, key.index, key.paletteOffset, key.rotate, key.flip,
                              key.mirror);
        }
    };
    // What the rendering was made from; a kept image counts only while all of it
    // is unchanged. Any edit of the bank's pixels or colours detaches its image
    // and so changes the image's key.
    struct ImageSource
    {
        qint64 bankImage = 0;
        int depth = 0;
        int transparencyIndex = -1;
        QSize animationSize;
        AnimationFrame::Rows cells;

        bool operator==(const ImageSource &) const = default;
    };
    struct CachedImage
    {
        ImageSource source;
        QImage image;
    };
    static constexpr qsizetype MaxCachedImages = 4096;
    static ImageSource sourceOf(const SpriteBank *bank);
    QImage cachedImage(const ImageKey &key, const ImageSource &source, const std::function<QImage()> &render) const;

    QList<QPointer<SpriteBank>> _banks;
    qlonglong _tick = 0;
    mutable QHash<ImageKey, CachedImage> _images;
};

} // namespace MapEditor
