#pragma once

#include "animation.h"

#include <QImage>
#include <QPointer>

// An animation whose cells name 16x16 sprites of the sprite bank that owns it.
class SpriteAnim final : public Animation
{
    Q_OBJECT

public:
    static constexpr int Kind = 1;

    // Starts with one frame of one empty cell.
    explicit SpriteAnim(QObject *parent = nullptr);

    // The target becomes a copy of this animation, named "<name> (copy)", with
    // new frame ids.
    void copyTo(QPointer<SpriteAnim> target) const;

    // One frame for a placement: every cell drawn with paletteOffset (the cells'
    // own offsets are not used), then the whole frame turned by the flags. Null
    // when the parent is not a sprite bank or the frame is out of range.
    QImage renderFrame(int frame, int paletteOffset, bool rotate, bool flip, bool mirror) const;

protected:
    QImage cellImage(const AnimationFrame::Cell &cell) const override;
};
