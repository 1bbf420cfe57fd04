#pragma once

#include "storage/zipfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <optional>

// A project archive taken apart into its entries and put together again, so
// that a mutator can change what lies behind the ZIP layer and still hand the
// reader a valid archive.
namespace Fuzz {

struct ArchiveEntry
{
    QString name;
    QByteArray data;
};

// None when the bytes are not an archive whose every entry reads back.
inline std::optional<QList<ArchiveEntry>> unpackArchive(const QByteArray &bytes)
{
    ZipFile zip;
    if (!zip.openReadData(bytes))
        return std::nullopt;
    QList<ArchiveEntry> entries;
    for (const ZipFile::Entry &entry : zip.entries()) {
        QByteArray data = zip.read(entry.name);
        if (data.isNull())
            return std::nullopt;
        entries.append({entry.name, data});
    }
    return entries;
}

namespace Detail {

inline void put16(QByteArray &out, quint32 value)
{
    char bytes[2];
    qToLittleEndian(quint16(value), bytes);
    out.append(bytes, 2);
}

inline void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Raw deflate, as a ZIP entry holds it; null when zlib fails.
inline QByteArray deflateRaw(const QByteArray &data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

} // namespace Detail

// A plain ZIP archive of the entries, deflated, in their order. It is written
// here rather than through ZipFile, which only writes files and compresses at
// its best level: a mutator packs once for every run.
inline QByteArray packArchive(const QList<ArchiveEntry> &entries)
{
    constexpr quint32 dosDate = (1 << 5) | 1;   // 1980-01-01, the earliest a ZIP can say
    QByteArray archive;
    QByteArray directory;
    for (const ArchiveEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        QByteArray stored = Detail::deflateRaw(entry.data);
        quint32 method = 8;
        if (stored.isNull() || stored.size() >= entry.data.size()) {
            stored = entry.data;
            method = 0;
        }
        const quint32 crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(entry.data.constData()),
                                  uInt(entry.data.size()));
        const quint32 offset = quint32(archive.size());

        auto common = [&](QByteArray &out) {
            Detail::put16(out, 20);   // version needed: deflate
            Detail::put16(out, 0x0800);   // names in UTF-8
            Detail::put16(out, method);
            Detail::put16(out, 0);
            Detail::put16(out, dosDate);
            Detail::put32(out, crc);
            Detail::put32(out, quint32(stored.size()));
            Detail::put32(out, quint32(entry.data.size()));
            Detail::put16(out, quint32(name.size()));
            Detail::put16(out, 0);   // extra field
        };
        Detail::put32(archive, 0x04034b50);
        common(archive);
        archive += name;
        archive += stored;

        Detail::put32(directory, 0x02014b50);
        Detail::put16(directory, 20);   // made by
        common(directory);
        Detail::put16(directory, 0);   // comment
        Detail::put16(directory, 0);   // disk
        Detail::put16(directory, 0);   // internal attributes
        Detail::put32(directory, 0);   // external attributes
        Detail::put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive += directory;
    Detail::put32(archive, 0x06054b50);
    Detail::put16(archive, 0);
    Detail::put16(archive, 0);
    Detail::put16(archive, quint32(entries.size()));
    Detail::put16(archive, quint32(entries.size()));
    Detail::put32(archive, quint32(directory.size()));
    Detail::put32(archive, directoryOffset);
    Detail::put16(archive, 0);
    return archive;
}

} // namespace Fuzz
