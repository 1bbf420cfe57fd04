#include "keptpixels.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace {

// The columns, left and right inclusive, in which two rows differ; false
// when they are the same.
bool differingColumns(const uchar *one, const uchar *other, int width, int &left, int &right)
{
    if (std::memcmp(one, other, size_t(width)) == 0)
        return false;
    left = 0;
    while (one[left] == other[left])
        ++left;
    right = width - 1;
    while (one[right] == other[right])
        --right;
    return true;
}

} // namespace

KeptPixels::KeptPixels(QSize pictureSize)
    : _size(pictureSize)
{
}

KeptPixels KeptPixels::compared(const QImage &before, const QImage &after, int side)
{
    if (before.isNull() || before.size() != after.size() || before.format() != QImage::Format_Indexed8
        || after.format() != QImage::Format_Indexed8 || side < 1)
        return {};
    KeptPixels kept(before.size());
    QList<QRect> rects;
    qsizetype bytes = 0;
    for (int top = 0; top < before.height(); top += side) {
        for (int left = 0; left < before.width(); left += side) {
            const QRect tile = QRect(left, top, side, side).intersected(before.rect());
            const QRect changed = changedRect(tile, before.constScanLine(top) + left, before.bytesPerLine(),
                                              after.constScanLine(top) + left, after.bytesPerLine());
            if (!changed.isEmpty()) {
                rects.append(changed);
                bytes += qsizetype(changed.width()) * changed.height();
            }
        }
    }
    kept.reserve(int(rects.size()), bytes);
    for (const QRect &rect : rects)
        kept.add(rect, before.constScanLine(rect.top()) + rect.left(), before.bytesPerLine(),
                 after.constScanLine(rect.top()) + rect.left(), after.bytesPerLine());
    return kept;
}

QRect KeptPixels::changedRect(const QRect &rect, const uchar *one, qsizetype oneStride, const uchar *other,
                              qsizetype otherStride)
{
    QRect changed;
    for (int row = 0; row < rect.height(); ++row) {
        int from = 0;
        int to = 0;
        if (differingColumns(one + row * oneStride, other + row * otherStride, rect.width(), from, to))
            changed |= QRect(QPoint(rect.left() + from, rect.top() + row), QPoint(rect.left() + to, rect.top() + row));
    }
    return changed;
}

KeptPixels KeptPixels::joined(const KeptPixels &older, const KeptPixels &newer)
{
    KeptPixels both = older;
    both._after = newer._after;
    return both;
}

void KeptPixels::reserve(int parts, qsizetype bytes)
{
    _parts.reserve(_parts.size() + parts);
    _before.reserve(_before.size() + bytes);
    _after.reserve(_after.size() + bytes);
}

void KeptPixels::add(const QRect &rect, const uchar *before, qsizetype beforeStride, const uchar *after,
                     qsizetype afterStride)
{
    if (rect.isEmpty())
        return;
    _parts.append({rect, _before.size()});
    const qsizetype width = rect.width();
    for (int row = 0; row < rect.height(); ++row) {
        _before.append(reinterpret_cast<const char *>(before + row * beforeStride), width);
        _after.append(reinterpret_cast<const char *>(after + row * afterStride), width);
    }
}

void KeptPixels::add(const QRect &rect, const QByteArray &before, const uchar *after, qsizetype afterStride)
{
    const qsizetype width = rect.width();
    if (rect.isEmpty() || before.size() != width * rect.height())
        return;
    if (_parts.isEmpty())
        _before = before;
    else
        _before.append(before);
    _parts.append({rect, _before.size() - before.size()});
    _after.reserve(_after.size() + before.size());
    for (int row = 0; row < rect.height(); ++row)
        _after.append(reinterpret_cast<const char *>(after + row * afterStride), width);
}

bool KeptPixels::write(QImage &picture, bool applied) const
{
    if (picture.size() != _size || picture.format() != QImage::Format_Indexed8)
        return false;
    const QByteArray &bytes = applied ? _after : _before;
    for (const Part &part : _parts) {
        const uchar *from = reinterpret_cast<const uchar *>(bytes.constData()) + part.offset;
        const size_t width = size_t(part.rect.width());
        for (int y = part.rect.top(); y <= part.rect.bottom(); ++y, from += width)
            std::memcpy(picture.scanLine(y) + part.rect.left(), from, width);
    }
    return true;
}

QList<QRect> KeptPixels::rects() const
{
    QList<QRect> rects;
    rects.reserve(_parts.size());
    for (const Part &part : _parts)
        rects.append(part.rect);
    return rects;
}

QRect KeptPixels::bounds() const
{
    QRect bounds;
    for (const Part &part : _parts)
        bounds |= part.rect;
    return bounds;
}

qint64 KeptPixels::keptBytes() const
{
    return qint64(_before.capacity()) + _after.capacity() + qint64(_parts.capacity()) * qint64(sizeof(Part));
}
