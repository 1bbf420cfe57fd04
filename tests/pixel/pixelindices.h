#pragma once

#include <QByteArray>
#include <QImage>

// The pixel indices alone: QImage compares indexed images by colour.
inline QByteArray indices(const QImage &image)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
    return bytes;
}
