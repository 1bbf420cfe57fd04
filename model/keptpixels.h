#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QSize>

class QImage;

// The parts of an indexed picture that one edit changed, each as it was
// before the edit and as the edit left it. An undo step keeps these, never
// the picture: a stroke on an 8192x8192 picture keeps the few small
// rectangles it painted. An edit of every pixel keeps one whole picture, the
// side the picture does not show, and trades it with the picture's pixels on
// every write.
class KeptPixels
{
public:
    KeptPixels() = default;
    // Parts for a picture of this size.
    explicit KeptPixels(QSize pictureSize);

    // The rectangles, at most side pixels a side on a grid of that side, in
    // which two pictures of one size and format differ, or every pixel when
    // they make half the picture or more; empty when they do not differ or
    // cannot be compared.
    static KeptPixels compared(const QImage &before, const QImage &after, int side = 32);
    // The smallest rectangle inside rect that holds every pixel in which two
    // pictures differ, each given by its pixel at rect's top left and the
    // bytes from one row to the next; empty when they are the same there.
    static QRect changedRect(const QRect &rect, const uchar *one, qsizetype oneStride, const uchar *other,
                             qsizetype otherStride);

    // Two edits one after the other whose parts lie in the same rectangles,
    // as one: the older's before and the newer's after.
    static KeptPixels joined(const KeptPixels &older, const KeptPixels &newer);

    // Room for this many parts and bytes of each of before and after, so
    // that the kept bytes are what the parts need.
    void reserve(int parts, qsizetype bytes);
    // A part: rect's pixels before the edit from rows `beforeStride` bytes
    // apart at `before`, and after it likewise. Parts do not overlap.
    void add(const QRect &rect, const uchar *before, qsizetype beforeStride, const uchar *after,
             qsizetype afterStride);
    // Whether an edit that changed this many pixels of a picture of that size
    // keeps the whole picture once rather than the changed pixels twice.
    static bool keepsWhole(qint64 changedPixels, QSize pictureSize);
    // An edit of every pixel, given every pixel before it row after row,
    // taken without a copy; the picture shows what the edit left.
    void addWhole(const QByteArray &before);

    // Writes every part, as it was before the edit or as the edit left it,
    // into a picture of the size the parts were kept for; false, writing
    // nothing, for a picture of another size or format. An edit of every
    // pixel is written into a picture that shows its other side, and then
    // holds that side: false when it already gave the side asked for.
    bool write(QImage &picture, bool applied);

    QSize pictureSize() const { return _size; }
    bool isEmpty() const { return _parts.isEmpty() && _whole.isNull(); }
    QList<QRect> rects() const;
    QRect bounds() const;
    // What the parts hold, bookkeeping included.
    qint64 keptBytes() const;

private:
    struct Part
    {
        QRect rect;
        qsizetype offset = 0;
    };

    QSize _size;
    QList<Part> _parts;
    QByteArray _before;
    QByteArray _after;
    // Every pixel of the side of an edit of every pixel that is not shown.
    QByteArray _whole;
    bool _wholeIsBefore = true;
};

Q_DECLARE_METATYPE(KeptPixels)
