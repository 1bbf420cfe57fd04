#pragma once

#include <QByteArray>
#include <QList>

// One buffer deflated for a ZIP entry: a raw deflate stream, with the CRC-32
// and the size of the bytes it inflates to.
struct DeflatedData
{
    QByteArray stream;
    quint32 crc = 0;
    qint64 size = 0;
    bool ok = false;
};

// Buffers are deflated in pieces of this size at most, each on its own core.
inline constexpr qsizetype DeflatePieceSize = qsizetype(512) << 10;

// Deflates every buffer once, one level above libdeflate's default, which
// makes no more than zlib's default level in well under half its time. The
// pieces of all buffers are shared out over every core, and each buffer's
// pieces are joined into one stream. Each piece is inflated again and compared with its
// input, so a result marked ok holds exactly its buffer.
QList<DeflatedData> deflateAll(const QList<QByteArray> &buffers, qsizetype pieceSize = DeflatePieceSize);

// An uninitialised buffer of size bytes. A large one is backed by huge pages
// where the system has them: filling fresh memory page by page costs more than
// inflating into it.
QByteArray largeBuffer(qsizetype size);

// Inflates a stream with libdeflate, several times quicker than zlib; the
// pieces of a stream deflateAll made are inflated on every core. Null when the
// stream is damaged or does not give exactly its size and CRC-32.
QByteArray inflateStream(const DeflatedData &deflated);
