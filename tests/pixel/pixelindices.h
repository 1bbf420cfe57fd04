#pragma once

#include "model/keptpixels.h"

#include <QByteArray>
#include <QImage>
#include <QVariant>

// The pixel indices alone: QImage compares indexed images by colour.
inline QByteArray indices(const QImage &image)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
    return bytes;
}

// The picture an edit started from: what it left, with its kept parts put back.
inline QImage pictureBefore(const QImage &after, const QVariant &kept)
{
    QImage before = after.copy();
    if (!kept.value<KeptPixels>().write(before, false))
        return QImage();
    return before;
}
