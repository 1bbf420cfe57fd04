#pragma once

// Reads a ZIP archive with zlib alone, as any other ZIP reader would, without
// the code under test.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtEndian>

#include <zlib.h>

namespace ZipCheck {

inline quint32 at32(const QByteArray &bytes, qint64 offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

inline quint16 at16(const QByteArray &bytes, qint64 offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// A raw deflate stream inflated by zlib; null unless it ends exactly at the
// end of the stream and gives exactly `size` bytes.
inline QByteArray inflateRaw(const QByteArray &stream, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    // One byte of room more than declared, so that a longer stream shows.
    QByteArray spare(1, '\0');
    z.avail_out = uInt(size);
    int result = inflate(&z, Z_FINISH);
    if (result == Z_BUF_ERROR && z.avail_out == 0) {
        z.next_out = reinterpret_cast<Bytef *>(spare.data());
        z.avail_out = 1;
        result = inflate(&z, Z_FINISH);
    }
    const bool ok = result == Z_STREAM_END && qint64(z.total_out) == size && z.avail_in == 0;
    inflateEnd(&z);
    return ok ? out : QByteArray();
}

// Every entry of the archive by name. Each must be deflated, both its headers'
// option bits must say "normal", its local header must agree with the central
// directory, and it must inflate to its declared size with its declared CRC-32.
// Otherwise error says what is wrong.
inline QMap<QString, QByteArray> entries(const QByteArray &archive, QString &error)
{
    QMap<QString, QByteArray> result;
    qint64 end = archive.size() - 22;
    while (end >= 0 && at32(archive, end) != 0x06054b50)
        --end;
    if (end < 0) {
        error = QStringLiteral("no end of central directory");
        return {};
    }
    const int count = at16(archive, end + 10);
    qint64 central = at32(archive, end + 16);
    for (int i = 0; i < count; ++i) {
        if (central + 46 > archive.size() || at32(archive, central) != 0x02014b50) {
            error = QStringLiteral("central header %1 missing").arg(i);
            return {};
        }
        const int options = at16(archive, central + 8);
        const int method = at16(archive, central + 10);
        const quint32 crc = at32(archive, central + 16);
        const qint64 compressed = at32(archive, central + 20);
        const qint64 size = at32(archive, central + 24);
        const int nameLength = at16(archive, central + 28);
        const qint64 local = at32(archive, central + 42);
        const QString name = QString::fromUtf8(archive.mid(central + 46, nameLength));
        central += 46 + nameLength + at16(archive, central + 30) + at16(archive, central + 32);

        if (local + 30 > archive.size() || at32(archive, local) != 0x04034b50) {
            error = QStringLiteral("%1: local header missing").arg(name);
            return {};
        }
        if (method != 8 || at16(archive, local + 8) != 8) {
            error = QStringLiteral("%1: not deflated").arg(name);
            return {};
        }
        // Option bits 1 and 2: "normal" compression, zlib's default level.
        if ((options & 6) != 0 || (at16(archive, local + 6) & 6) != 0) {
            error = QStringLiteral("%1: compression option not normal").arg(name);
            return {};
        }
        if (at32(archive, local + 14) != crc || at32(archive, local + 18) != compressed
            || at32(archive, local + 22) != size) {
            error = QStringLiteral("%1: local header disagrees with the directory").arg(name);
            return {};
        }
        const qint64 data = local + 30 + at16(archive, local + 26) + at16(archive, local + 28);
        if (data + compressed > archive.size()) {
            error = QStringLiteral("%1: data cut short").arg(name);
            return {};
        }
        const QByteArray bytes = inflateRaw(archive.mid(data, compressed), size);
        if (bytes.isNull()) {
            error = QStringLiteral("%1: does not inflate to %2 bytes").arg(name).arg(size);
            return {};
        }
        const uLong actual = crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
        if (actual != crc) {
            error = QStringLiteral("%1: CRC-32 does not match").arg(name);
            return {};
        }
        result.insert(name, bytes);
    }
    return result;
}

} // namespace ZipCheck
