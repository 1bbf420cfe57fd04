#pragma once

// PNG files put together without the image library, to give the readers
// entries that it would not write.

#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

namespace HandMadePng {

inline QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray body = QByteArray(type, 4) + data;
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), bytes.data());
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                          crc.data());
    return bytes + body + crc;
}

// A PNG of palette indexes: depth bits a pixel, every row unfiltered, a palette of `colours` entries, and the image
// data `change` bytes longer (or shorter) than the size calls for.
inline QByteArray indexedPng(const QImage &picture, int depth, int colours, int change = 0)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(picture.width()), header.data());
    qToBigEndian<quint32>(quint32(picture.height()), header.data() + 4);
    header[8] = char(depth);
    header[9] = 3;
    QByteArray palette;
    for (int i = 0; i < colours; ++i)
        palette.append(char(i * 40)).append(char(i * 7)).append(char(255 - i));
    QByteArray raw;
    const int perByte = 8 / depth;
    for (int y = 0; y < picture.height(); ++y) {
        raw += '\0';
        const uchar *line = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); x += perByte) {
            uchar packed = 0;
            for (int k = 0; k < perByte; ++k)
                packed |= uchar((x + k < picture.width() ? line[x + k] : 0) << (8 - depth * (k + 1)));
            raw += char(packed);
        }
    }
    if (change < 0)
        raw.chop(-change);
    else
        raw += QByteArray(change, '\0');
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray data(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(data.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
              uLong(raw.size()), 9);
    data.resize(qsizetype(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("PLTE", palette)
           + chunk("IDAT", data) + chunk("IEND", {});
}

// A PNG of palette indexes, eight bits a pixel, every pixel 0: its data
// deflates to little however large the size, even past what the image
// library itself reads or writes.
inline QByteArray blankIndexedPng(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;
    header[9] = 3;
    const QByteArray raw(qsizetype(height) * (1 + width), '\0');
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray data(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(data.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
              uLong(raw.size()), 9);
    data.resize(qsizetype(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("PLTE", QByteArray(3, '\0'))
           + chunk("IDAT", data) + chunk("IEND", {});
}

} // namespace HandMadePng
