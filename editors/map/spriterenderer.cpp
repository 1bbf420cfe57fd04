/*
 * Resolves a placed sprite to its bank or animation by id among the known banks, renders it, and
 * caches the rendered images. image picks a single sprite or, for an animated sprite, the frame at
 * the given tick. It stores the result under a key of source object, index, palette offset and
 * orientation. An entry is reused only while the bank image key, depth, transparency, animation
 * size and frame cells it was made from are all equal. bounds gives the sprite's rectangle in map
 * pixels.
 */
#include "spriterenderer.h"

#include "model/spriteanim.h"
#include "model/spritebank.h"

#include <QtMath>

#include <limits>

namespace MapEditor {

SpriteBank *SpriteRenderer::bankFor(const Map::PlacedSprite &sprite) const
{
    // Banks deleted elsewhere leave null pointers in the list, and these are skipped; the first
    // bank with a matching id wins.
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

SpriteRenderer::ImageSource SpriteRenderer::sourceOf(const SpriteBank *bank)
{
    ImageSource source;
    source.bankImage = bank->imageKey();
    source.depth = int(bank->depth());
    source.transparencyIndex = bank->transparencyIndex();
    return source;
}

QImage SpriteRenderer::cachedImage(const ImageKey &key, const ImageSource &source,
                                   const std::function<QImage()> &render) const
{
    const auto found = _images.constFind(key);
    // A key can match after the bank has changed; comparing the source catches that, and the image
    // is rendered again.
    if (found != _images.cend() && found->source == source)
        return found->image;
    // Old entries of edited banks are never read again: start afresh now and then.
    if (_images.size() >= MaxCachedImages)
        _images.clear();
    // Kept in the painter's own format, so drawing does not convert it each time.
    const QImage image = render().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    _images.insert(key, CachedImage{source, image});
    return image;
}

QImage SpriteRenderer::image(const Map::PlacedSprite &sprite, qlonglong tick) const
{
    // A null animation id means a single sprite taken from the bank.
    if (sprite.animation.isNull()) {
        const SpriteBank *bank = bankFor(sprite);
        if (!bank)
            return QImage();
        const ImageKey key{bank, false, sprite.sprite, sprite.paletteOffset, sprite.rotate, sprite.flip, sprite.mirror};
        return cachedImage(key, sourceOf(bank), [&] {
            return bank->renderSprite(sprite.sprite, sprite.paletteOffset, sprite.rotate, sprite.flip, sprite.mirror);
        });
    }
    const SpriteAnim *animation = animationFor(sprite);
    if (!animation)
        return QImage();
    // The frame is chosen from the animation's frame count and delay at this tick.
    const int frame = sprite.frameAt(animation->frameCount(), animation->delay(), tick);
    const auto *bank = qobject_cast<const SpriteBank *>(animation->parent());
    const QPointer<AnimationFrame> cells = animation->frame(frame);
    // Without a bank parent or frame cells there is nothing to compare a cached image against, so
    // the frame is rendered each time and not cached.
    if (!bank || !cells)
        return animation->renderFrame(frame, sprite.paletteOffset, sprite.rotate, sprite.flip, sprite.mirror);
    ImageSource source = sourceOf(bank);
    source.animationSize = animation->size();
    source.cells = cells->cells();
    const ImageKey key{animation, true, frame, sprite.paletteOffset, sprite.rotate, sprite.flip, sprite.mirror};
    return cachedImage(key, source, [&] {
        return animation->renderFrame(frame, sprite.paletteOffset, sprite.rotate, sprite.flip, sprite.mirror);
    });
}

int SpriteRenderer::frameAt(const Map::PlacedSprite &sprite, qlonglong tick) const
{
    if (sprite.animation.isNull())
        return -1;
    const SpriteAnim *animation = animationFor(sprite);
    return animation ? sprite.frameAt(animation->frameCount(), animation->delay(), tick) : -1;
}

namespace {

// A position may stand anywhere in int: the far edges are found in 64 bits,
// and a sprite whose edges int cannot hold has no bounds, as it cannot be seen.
QRect boundsAt(QPoint position, QSize size)
{
    // Example: x = 2147483640 with a width of 16 ends past the largest int, so the bounds are
    // null.
    constexpr qint64 largest = std::numeric_limits<int>::max();
    if (position.x() + qint64(size.width()) > largest || position.y() + qint64(size.height()) > largest)
        return QRect();
    return QRect(position, size);
}

} // namespace

QRect SpriteRenderer::bounds(const Map::PlacedSprite &sprite) const
{
    if (sprite.animation.isNull()) {
        const SpriteBank *bank = bankFor(sprite);
        // A sprite index outside the bank is not drawn, so it has no bounds; a single sprite is
        // always 16 by 16 pixels.
        if (!bank || sprite.sprite < 0 || sprite.sprite >= bank->count())
            return QRect();
        return boundsAt(sprite.position, QSize(16, 16));
    }
    const SpriteAnim *animation = animationFor(sprite);
    if (!animation)
        return QRect();
    // Animation size counts 16-pixel cells: a 2-by-3 animation is 32 by 48 pixels, and 48 by 32
    // when rotated.
    QSize size(qRound(animation->size().width() * 16.0), qRound(animation->size().height() * 16.0));
    if (sprite.rotate)
        size.transpose();
    return boundsAt(sprite.position, size);
}

} // namespace MapEditor
