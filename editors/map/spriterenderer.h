#pragma once

#include "model/map.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>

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
    // In map pixels; null when the sprite cannot be drawn, so it can be neither
    // hit nor framed.
    QRect bounds(const Map::PlacedSprite &sprite) const;

private:
    QList<QPointer<SpriteBank>> _banks;
    qlonglong _tick = 0;
};

} // namespace MapEditor
