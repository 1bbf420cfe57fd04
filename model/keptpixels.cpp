/*
 * Records which pixels of an 8-bit indexed picture one edit changed, keeping each as it was before
 * and as the edit left it, so that either side can be written back. compared walks both pictures
 * in a grid of square tiles and shrinks each tile to the box of differing pixels with changedRect.
 * Each box is then stored through add, or, when the boxes reach half the picture, one unpadded
 * copy of the before picture is stored through addWhole instead. write copies the chosen side of
 * every part into the picture, or trades the whole copy with the picture's rows.
 */
#include "keptpixels.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace {

// The columns, left and right inclusive, in which two rows differ; false
// when they are the same.
bool differingColumns(const uchar *one, const uchar *other, int width, int &left, int &right)
{
    // memcmp settles the common case of an unchanged row. Once it reports a difference, both scans
    // below are sure to stop inside the row.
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
            // Tiles on the right and bottom edges are clipped to the picture. With side 32 on a
            // picture 100 pixels wide, the last column of tiles starts at 96 and is 4 pixels wide.
            const QRect tile = QRect(left, top, side, side).intersected(before.rect());
            const QRect changed = changedRect(tile, before.constScanLine(top) + left, before.bytesPerLine(),
                                              after.constScanLine(top) + left, after.bytesPerLine());
            if (!changed.isEmpty()) {
                rects.append(changed);
                bytes += qsizetype(changed.width()) * changed.height();
            }
        }
    }
    // On 100x100 pixels, boxes totalling 5000 pixels keep the before picture whole, and boxes
    // totalling 4999 keep the boxes.
    if (keepsWhole(bytes, before.size())) {
        QByteArray whole;
        whole.reserve(qsizetype(before.width()) * before.height());
        // Only width bytes of each row are copied, so any padding that bytesPerLine adds is left
        // out. The copy then has exactly width*height bytes, the length that addWhole accepts.
        for (int y = 0; y < before.height(); ++y)
            whole.append(reinterpret_cast<const char *>(before.constScanLine(y)), before.width());
        kept.addWhole(whole);
        return kept;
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
        // Each differing row adds a one-row rectangle, and |= grows changed to their bounding box.
        // For a tile at (32,0) whose row 3 differs in columns 5..7 and whose row 10 differs in
        // columns 2..4, the result runs from (34,3) to (39,10).
        if (differingColumns(one + row * oneStride, other + row * otherStride, rect.width(), from, to))
            changed |= QRect(QPoint(rect.left() + from, rect.top() + row), QPoint(rect.left() + to, rect.top() + row));
    }
    return changed;
}

KeptPixels KeptPixels::joined(const KeptPixels &older, const KeptPixels &newer)
{
    // The picture shows the newer's after, which an edit of every pixel
    // need not keep.
    if (!older._whole.isNull())
        return older;
    // The parts and their before bytes are the older's. Their offsets also index the newer's after
    // bytes only when both edits kept the same rectangles in the same order.
    KeptPixels both = older;
    if (!newer._whole.isNull()) {
        // The older's one part is then every pixel, row after row.
        both._parts.clear();
        both._after = QByteArray();
        // addWhole takes older._before only when its length is every pixel of the picture. The
        // copy then holds the before side, while the picture shows the newer's after.
        both.addWhole(older._before);
        return both;
    }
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
    // A part's offset is the length of _before before its rows go in. _before and _after each grow
    // by the rect's width*height bytes, so one offset serves both.
    _parts.append({rect, _before.size()});
    const qsizetype width = rect.width();
    for (int row = 0; row < rect.height(); ++row) {
        _before.append(reinterpret_cast<const char *>(before + row * beforeStride), width);
        _after.append(reinterpret_cast<const char *>(after + row * afterStride), width);
    }
}

bool KeptPixels::keepsWhole(qint64 changedPixels, QSize pictureSize)
{
    // Parts hold each changed pixel twice, so at half the picture they cost as much as one whole
    // copy. On 256x192 (49152 pixels), 24576 changed pixels keep the whole and 24575 keep parts;
    // zero never keeps the whole.
    return changedPixels > 0 && 2 * changedPixels >= qint64(pictureSize.width()) * pictureSize.height();
}

void KeptPixels::addWhole(const QByteArray &before)
{
    if (before.size() != qsizetype(_size.width()) * _size.height() || before.isEmpty())
        return;
    _parts.clear();
    _before = QByteArray();
    _after = QByteArray();
    _whole = before;
    _wholeIsBefore = true;
}

bool KeptPixels::write(QImage &picture, bool applied)
{
    if (picture.size() != _size || picture.format() != QImage::Format_Indexed8)
        return false;
    if (!_whole.isNull()) {
        // _wholeIsBefore tells which side _whole holds, so when it equals applied the picture
        // already shows the side asked for. For example, with the before side kept, write(picture,
        // true) returns false.
        if (_wholeIsBefore == applied)
            return false;
        const qsizetype width = _size.width();
        uchar *kept = reinterpret_cast<uchar *>(_whole.data());
        // swap_ranges trades every row: the picture gets the kept side and _whole takes the side
        // the picture showed, with no second copy of the picture.
        for (int y = 0; y < _size.height(); ++y, kept += width)
            std::swap_ranges(kept, kept + width, picture.scanLine(y));
        _wholeIsBefore = applied;
        return true;
    }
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
    if (!_whole.isNull())
        return {QRect(QPoint(0, 0), _size)};
    QList<QRect> rects;
    rects.reserve(_parts.size());
    for (const Part &part : _parts)
        rects.append(part.rect);
    return rects;
}

QRect KeptPixels::bounds() const
{
    if (!_whole.isNull())
        return QRect(QPoint(0, 0), _size);
    QRect bounds;
    for (const Part &part : _parts)
        bounds |= part.rect;
    return bounds;
}

qint64 KeptPixels::keptBytes() const
{
    // Capacities count room reserved but not yet used, along with the parts list's own storage.
    return qint64(_before.capacity()) + _after.capacity() + _whole.capacity()
           + qint64(_parts.capacity()) * qint64(sizeof(Part));
}
