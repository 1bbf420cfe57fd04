/*
 * Renders and copies sprite animations whose cells name sprites of the SpriteBank that is the
 * animation's Qt parent. renderFrame builds a whole frame grid by asking the bank to render each
 * cell with one shared palette offset, then turns the finished frame by the given flags. cellImage
 * renders a single cell with that cell's own offset and flags. Both return a null image when the
 * parent is not a SpriteBank.
 */
#include "spriteanim.h"

#include "nximage.h"
#include "spritebank.h"

#include <QPainter>

#include <climits>

SpriteAnim::SpriteAnim(QObject *parent)
    : Animation(Kind, QStringLiteral("New Sprite"), parent)
{
    // The constructor adds one frame, so frame(0) exists at once; SpriteBank::addAnimation relies
    // on this when it sets the first cell.
    addFrame();
}

void SpriteAnim::copyTo(QPointer<SpriteAnim> target) const
{
    if (!target || target == this)
        return;
    target->setName(name() + QStringLiteral(" (copy)"));
    target->setDelay(delay());
    target->setSize(size());
    target->copyFrom(this, false);
}

QImage SpriteAnim::renderFrame(int frame, int paletteOffset, bool rotate, bool flip, bool mirror) const
{
    const auto *bank = qobject_cast<const SpriteBank *>(parent());
    if (!bank || frame < 0 || frame >= frameCount())
        return {};
    const QPointer<AnimationFrame> source = this->frame(frame);
    if (!source)
        return {};

    const int cell = SpriteBank::SpriteSize;
    const QSize cells = size();
    // The size is computed in 64 bits and refused above INT_MAX, so a huge cell grid can never
    // wrap into a small or negative QImage size.
    const qint64 width = qint64(cells.width()) * cell;
    const qint64 height = qint64(cells.height()) * cell;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return {};
    QImage output(int(width), int(height), QImage::Format_ARGB32);
    // QImage gives a null image when it cannot allocate, so a legal but huge size also yields null
    // here.
    if (output.isNull())
        return {};
    output.fill(Qt::transparent);
    {
        // The painter lives in its own scope, so painting has ended before output is passed to
        // transformImage.
        QPainter painter(&output);
        for (int row = 0; row < cells.height(); ++row) {
            for (int column = 0; column < cells.width(); ++column) {
                // A short grid from a damaged file leaves its missing cells empty.
                if (!source->contains(row, column))
                    continue;
                const AnimationFrame::Cell c = source->cell(row, column);
                // Each cell is already turned by its own flags here. The flags passed to
                // renderFrame then turn the assembled frame as a whole.
                const QImage sprite = bank->renderSprite(c.index, paletteOffset, c.rotate, c.flip, c.mirror);
                if (!sprite.isNull())
                    painter.drawImage(column * cell, row * cell, sprite);
            }
        }
    }
    return transformImage(output, rotate, flip, mirror);
}

QImage SpriteAnim::cellImage(const AnimationFrame::Cell &cell) const
{
    const auto *bank = qobject_cast<const SpriteBank *>(parent());
    if (!bank)
        return {};
    // Unlike renderFrame, a single cell is drawn with its own palette offset.
    return bank->renderSprite(cell.index, cell.offset, cell.rotate, cell.flip, cell.mirror);
}
