#include "spriterenderer.h"

#include "model/spriteanim.h"
#include "model/spritebank.h"

#include <QtMath>

namespace MapEditor {

SpriteBank *SpriteRenderer::bankFor(const Map::PlacedSprite &sprite) const
{
    for (const QPointer<SpriteBank> &bank : _banks)
        if (bank && bank->id() == sprite.bank)
            return bank;
    return nullptr;
}

SpriteAnim *SpriteRenderer::animationFor(const Map::PlacedSprite &sprite) const
{
    for (const QPointer<SpriteBank> &bank : _banks) {
        if (!bank || bank->id() != sprite.bank)
            continue;
        for (const QPointer<SpriteAnim> &animation : bank->animations())
            if (animation && animation->id() == sprite.animation)
                return animation;
    }
    return nullptr;
}

QImage SpriteRenderer::image(const Map::PlacedSprite &sprite, qlonglong tick) const
{
    if (sprite.animation.isNull()) {
        const SpriteBank *bank = bankFor(sprite);
        return bank ? bank->renderSprite(sprite.sprite, sprite.paletteOffset, sprite.rotate, sprite.flip, sprite.mirror)
                    : QImage();
    }
    const SpriteAnim *animation = animationFor(sprite);
    if (!animation)
        return QImage();
    const int frame = sprite.frameAt(animation->frameCount(), animation->delay(), tick);
    return animation->renderFrame(frame, sprite.paletteOffset, sprite.rotate, sprite.flip, sprite.mirror);
}

QRect SpriteRenderer::bounds(const Map::PlacedSprite &sprite) const
{
    if (sprite.animation.isNull()) {
        const SpriteBank *bank = bankFor(sprite);
        if (!bank || sprite.sprite < 0 || sprite.sprite >= bank->count())
            return QRect();
        return QRect(sprite.position, QSize(16, 16));
    }
    const SpriteAnim *animation = animationFor(sprite);
    if (!animation)
        return QRect();
    QSize size(qRound(animation->size().width() * 16.0), qRound(animation->size().height() * 16.0));
    if (sprite.rotate)
        size.transpose();
    return QRect(sprite.position, size);
}

} // namespace MapEditor
