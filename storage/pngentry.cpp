#include "pngentry.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "png", -1))
        return {};
    return data;
}

QSize declaredPngSize(const QByteArray &bytes)
{
    // Refusing the declared size stops the decoder before any pixels are read.
    QSize declared;
    decodeIndexedPng(bytes, [&declared](QSize size) {
        declared = size;
        return false;
    });
    return declared;
}

QImage decodePng(const QByteArray &bytes, const std::function<bool(QSize)> &accept)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize declared = reader.size();
    if (!declared.isValid() || !accept(declared))
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.size() != declared)
        return {};
    if (image.format() != QImage::Format_Grayscale8)
        return image;

    QImage indexed(image.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return {};
    QList<QRgb> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[i] = qRgb(i, i, i);
    indexed.setColorTable(greys);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(indexed.scanLine(y), image.constScanLine(y), size_t(image.width()));
    return indexed;
}

QImage decodeIndexedPng(const QByteArray &bytes, const std::function<bool(QSize)> &accept)
{
    QImage image = decodePng(bytes, accept);
    if (image.format() != QImage::Format_Indexed8)
        return {};
    return image;
}
