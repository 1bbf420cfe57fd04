#include "zipfile.h"

#include "deflate.h"

#include "model/userfile.h"

#include <QFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Deflate cannot expand data by more than about 1032:1, so a larger claim is
// a damaged or hostile archive; the slack covers tiny entries.
constexpr qint64 MaxDeflateRatio = 1100;
constexpr qint64 RatioSlack = 4096;

QString libzipMessage(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Reads all of an entry's data, which must be exactly size bytes; code gets
// libzip's error when it is not.
bool readExactly(zip_t *archive, zip_uint64_t index, zip_flags_t flags, char *out, qint64 size, int &code)
{
    zip_file_t *file = zip_fopen_index(archive, index, flags);
    if (!file) {
        code = zip_error_code_zip(zip_get_error(archive));
        return false;
    }
    qint64 done = 0;
    bool ok = true;
    while (done < size) {
        const zip_int64_t got = zip_fread(file, out + done, zip_uint64_t(size - done));
        if (got <= 0) {
            ok = false;
            break;
        }
        done += got;
    }
    // libzip compares the checksum only when it reaches the end of the data,
    // so read once more: it must report the end, not more bytes or an error.
    if (ok) {
        char extra = 0;
        ok = zip_fread(file, &extra, 1) == 0;
    }
    if (!ok)
        code = zip_error_code_zip(zip_file_get_error(file));
    if (zip_fclose(file) != 0)
        ok = false;
    return ok;
}

quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 littleEndian16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Whether a header's extra data holds a ZIP64 record.
bool hasZip64Record(const QByteArray &extra)
{
    for (qsizetype at = 0; at + 4 <= extra.size(); at += 4 + littleEndian16(extra, at + 2)) {
        if (littleEndian16(extra, at) == 0x0001)
            return true;
    }
    return false;
}

// A size or place of 0xFFFFFFFF marks one that ZIP64 data gives; without that
// data libzip reports only "No such file". Finds the first entry so marked in
// its central or local header, to tell the user what is wrong; empty when none
// is. read gives the bytes of the archive at an offset, fewer at its end.
QString markWithoutZip64(const std::function<QByteArray(qint64 offset, qint64 length)> &read, qint64 size)
{
    constexpr quint32 Mark = 0xFFFFFFFF;
    // Far more than the directory of any project; a damaged end record may claim anything.
    constexpr qint64 MaxDirectoryBytes = qint64(16) << 20;
    const qint64 tailLength = qMin<qint64>(size, 22 + 0xFFFF);
    const QByteArray tail = read(size - tailLength, tailLength);
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || tail.size() - end < 22)
        return {};
    const int count = littleEndian16(tail, end + 10);
    const QByteArray directory =
        read(littleEndian32(tail, end + 16), qMin<qint64>(littleEndian32(tail, end + 12), MaxDirectoryBytes));
    qsizetype at = 0;
    for (int i = 0; i < count && at + 46 <= directory.size() && littleEndian32(directory, at) == 0x02014b50; ++i) {
        const int nameLength = littleEndian16(directory, at + 28);
        const int extraLength = littleEndian16(directory, at + 30);
        const QString name = QString::fromUtf8(directory.mid(at + 46, nameLength));
        const bool zip64 = hasZip64Record(directory.mid(at + 46 + nameLength, extraLength));
        const quint32 place = littleEndian32(directory, at + 42);
        if (!zip64 && place == Mark)
            return QStringLiteral("The entry %1 is marked as lying beyond the first 4 GB of the file without saying "
                                  "where.").arg(name);
        if (!zip64 && (littleEndian32(directory, at + 20) == Mark || littleEndian32(directory, at + 24) == Mark))
            return QStringLiteral("The entry %1 is marked as larger than 4 GB without saying how large.").arg(name);
        const QByteArray local = read(place, 30);
        if (local.size() == 30 && littleEndian32(local, 0) == 0x04034b50
            && (littleEndian32(local, 18) == Mark || littleEndian32(local, 22) == Mark)
            && !hasZip64Record(read(place + 30 + littleEndian16(local, 26), littleEndian16(local, 28))))
            return QStringLiteral("The entry %1 is marked as larger than 4 GB without saying how large.").arg(name);
        at += 46 + nameLength + extraLength + littleEndian16(directory, at + 32);
    }
    return {};
}

// The first entry name that an archive holds twice; empty when none is.
QString repeatedName(zip_t *archive)
{
    QSet<QByteArray> seen;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name)
            continue;
        const QByteArray bytes(name);
        if (seen.contains(bytes))
            return QString::fromUtf8(bytes);
        seen.insert(bytes);
    }
    return {};
}
} // namespace


// An entry's bytes, and once deflated the stream libzip copies into the archive.
struct ZipFile::PendingEntry
{
    QByteArray data;
    time_t modified = 0;
    DeflatedData deflated;
    bool tried = false;
    zip_uint64_t position = 0;
    zip_error_t error;

    PendingEntry() { zip_error_init(&error); }
    ~PendingEntry() { zip_error_fini(&error); }

    bool deflate()
    {
        if (!tried)
            deflated = deflateAll({data}).value(0);
        tried = true;
        return deflated.ok;
    }
};

namespace {

// A source of already deflated data: its stat names deflate as the method, so
// libzip copies the bytes as they are, with the given CRC and sizes.
zip_int64_t deflatedSource(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *entry = static_cast<ZipFile::PendingEntry *>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (!entry->deflate()) {
            zip_error_set(&entry->error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        entry->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t left = zip_uint64_t(entry->deflated.stream.size()) - entry->position;
        const zip_uint64_t count = std::min(left, length);
        std::memcpy(data, entry->deflated.stream.constData() + entry->position, size_t(count));
        entry->position += count;
        return zip_int64_t(count);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &entry->error);
        if (!stat)
            return -1;
        if (!entry->deflate()) {
            zip_error_set(&entry->error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
        stat->size = zip_uint64_t(entry->deflated.size);
        stat->comp_size = zip_uint64_t(entry->deflated.stream.size());
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = entry->deflated.crc;
        stat->mtime = entry->modified;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        auto *attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &entry->error);
        if (!attributes)
            return -1;
        // The "normal compression" option bits of the header, as the level is zlib's default.
        attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        attributes->general_purpose_bit_flags = 0x0000;
        attributes->general_purpose_bit_mask = 0x0006;
        return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&entry->error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
        zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

ZipFile::ZipFile(QObject *parent)
    : QObject(parent)
{
}

ZipFile::~ZipFile()
{
    close();
}

void ZipFile::setError(const QString &what, int code) const
{
    _reason = code ? libzipMessage(code) : QString();
    _error = code ? QStringLiteral("%1: %2").arg(what, _reason) : what;
}

void ZipFile::setError(const QString &what, zip_error_t *error) const
{
    // With the system's own reason, such as a full disk, where there is one.
    _reason = QString::fromUtf8(zip_error_strerror(error));
    _error = QStringLiteral("%1: %2").arg(what, _reason);
}

bool ZipFile::openSource(void *source, const QString &what, int &code)
{
    auto *zipSource = static_cast<zip_source_t *>(source);
    zip_error_t error;
    zip_error_init(&error);
    _repeatedEntry.clear();
    // Consistency checks make libzip compare the local headers with the
    // central directory, which catches more damaged files before reading.
    _archive = zip_open_from_source(zipSource, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!_archive) {
        setError(what, &error);
        code = zip_error_code_zip(&error);
        const bool repeated = zip_error_code_zip(&error) == ZIP_ER_EXISTS;
        zip_error_fini(&error);
        // libzip says only that a name exists already; which one is found by
        // opening again without the checks, which lets names repeat.
        zip_error_init(&error);
        zip_t *lenient = repeated ? zip_open_from_source(zipSource, ZIP_RDONLY, &error) : nullptr;
        zip_error_fini(&error);
        if (lenient) {
            _repeatedEntry = repeatedName(lenient);
            zip_discard(lenient);
        } else {
            zip_source_free(zipSource);
        }
        return false;
    }
    zip_error_fini(&error);
    _mode = Mode::Read;
    return true;
}

bool ZipFile::openRead(const QString &path)
{
    if (_archive)
        return false;
    _fileRefused = true;
    // One descriptor gives libzip both the size and the bytes: given the path,
    // it would take the size with one stat and the bytes from a second open,
    // and a file renamed onto the path between the two mixes both files.
    const int descriptor = openUserFile(path, &_reason);
    if (descriptor < 0) {
        _error = QStringLiteral("%1: %2").arg(path, _reason);
        return false;
    }
    _fileRefused = false;
    // Kept for a second look at a refused archive; libzip closes its own.
    QFile spare;
    const int spareDescriptor = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (spareDescriptor >= 0)
        spare.open(spareDescriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    FILE *stream = ::fdopen(descriptor, "rb");
    if (!stream) {
        ::close(descriptor);
        setError(path, ZIP_ER_MEMORY);
        return false;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_filep_create(stream, 0, -1, &error);
    if (!source) {
        std::fclose(stream);
        setError(path, &error);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    if (_openHook)
        _openHook();
    int code = 0;
    if (openSource(source, path, code))
        return true;
    if (code == ZIP_ER_NOENT && spare.isOpen()) {
        const qint64 size = spare.size();
        const QString mark = markWithoutZip64(
            [&spare, size](qint64 offset, qint64 length) {
                return offset >= 0 && offset <= size && spare.seek(offset) ? spare.read(qMin(length, size - offset))
                                                                            : QByteArray();
            },
            size);
        if (!mark.isEmpty())
            _reason = mark;
    }
    return false;
}

bool ZipFile::openReadData(const QByteArray &data)
{
    // Shorter than an end-of-directory record: libzip would take it for an
    // empty archive.
    constexpr qsizetype EndRecordSize = 22;
    _fileRefused = false;
    if (_archive || data.size() < EndRecordSize)
        return false;
    _readData = data;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(_readData.constData(), zip_uint64_t(_readData.size()), 0, &error);
    if (!source) {
        setError(QStringLiteral("archive in memory"), zip_error_code_zip(&error));
        zip_error_fini(&error);
        _readData.clear();
        return false;
    }
    zip_error_fini(&error);
    int code = 0;
    if (openSource(source, QStringLiteral("archive in memory"), code))
        return true;
    if (code == ZIP_ER_NOENT) {
        const QString mark = markWithoutZip64(
            [this](qint64 offset, qint64 length) {
                return offset >= 0 && offset <= _readData.size() ? _readData.mid(offset, length) : QByteArray();
            },
            _readData.size());
        if (!mark.isEmpty())
            _reason = mark;
    }
    _readData.clear();
    return false;
}

bool ZipFile::openWrite(const QString &path)
{
    if (_archive)
        return false;
    // libzip touches nothing before close; creating the file now reports a
    // missing or read-only folder where the caller expects it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        _error = _reason = file.errorString();
        return false;
    }
    file.close();

    int code = 0;
    _archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!_archive) {
        setError(path, code);
        return false;
    }
    _mode = Mode::Write;
    return true;
}

bool ZipFile::contains(const QString &name) const
{
    if (!_archive)
        return false;
    return zip_name_locate(_archive, name.toUtf8().constData(), ZIP_FL_ENC_RAW) >= 0;
}

qint64 ZipFile::entrySize(const QString &name) const
{
    if (!_archive)
        return -1;
    const zip_int64_t index = zip_name_locate(_archive, name.toUtf8().constData(), ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(_archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return -1;
    return stat.size > zip_uint64_t(MaxEntrySize) ? MaxEntrySize + 1 : qint64(stat.size);
}

bool ZipFile::entryInfo(qint64 index, const QString &name, EntryInfo &info) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(_archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
        || !(stat.valid & ZIP_STAT_COMP_SIZE)) {
        _error = QStringLiteral("%1: no size").arg(name);
        return false;
    }
    info.size = stat.size > zip_uint64_t(MaxEntrySize) ? MaxEntrySize + 1 : qint64(stat.size);
    info.compressed = stat.comp_size > zip_uint64_t(MaxEntrySize) ? MaxEntrySize + 1 : qint64(stat.comp_size);
    if (info.size > MaxEntrySize || info.size > info.compressed * MaxDeflateRatio + RatioSlack) {
        _error = QStringLiteral("%1: implausible size").arg(name);
        return false;
    }
    // Deflated entries are inflated here with libdeflate, which is several
    // times quicker than the zlib stream libzip would use.
    info.deflated = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_DEFLATE
                    && (stat.valid & ZIP_STAT_CRC)
                    && (!(stat.valid & ZIP_STAT_ENCRYPTION_METHOD) || stat.encryption_method == ZIP_EM_NONE);
    info.crc = stat.crc;
    return true;
}

bool ZipFile::readDeflated(qint64 index, const EntryInfo &info, DeflatedData &deflated) const
{
    deflated.stream = largeBuffer(info.compressed);
    deflated.size = info.size;
    deflated.crc = info.crc;
    int code = 0;
    if (!readExactly(_archive, zip_uint64_t(index), ZIP_FL_COMPRESSED, deflated.stream.data(), info.compressed,
                     code)) {
        setError(QString::fromUtf8(zip_get_name(_archive, zip_uint64_t(index), ZIP_FL_ENC_RAW)), code);
        return false;
    }
    return true;
}

QByteArray ZipFile::read(const QString &name) const
{
    if (!_archive)
        return {};
    const zip_int64_t index = zip_name_locate(_archive, name.toUtf8().constData(), ZIP_FL_ENC_RAW);
    if (index < 0)
        return {};
    EntryInfo info;
    if (!entryInfo(index, name, info))
        return {};

    if (info.deflated) {
        DeflatedData deflated;
        if (!readDeflated(index, info, deflated))
            return {};
        const QByteArray data = inflateStream(deflated);
        if (data.isNull())
            setError(name, ZIP_ER_CRC);
        return data;
    }
    QByteArray data = largeBuffer(info.size);
    int code = 0;
    if (!readExactly(_archive, zip_uint64_t(index), 0, data.data(), info.size, code)) {
        setError(name, code);
        return {};
    }
    return data;
}

bool ZipFile::write(const QString &name, const QByteArray &data)
{
    if (!_archive || _mode != Mode::Write)
        return false;
    auto entry = std::make_unique<PendingEntry>();
    entry->data = data;
    entry->modified = std::time(nullptr);
    zip_source_t *source = zip_source_function(_archive, deflatedSource, entry.get());
    if (!source) {
        setError(name, zip_error_code_zip(zip_get_error(_archive)));
        return false;
    }
    if (zip_file_add(_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        setError(name, zip_error_code_zip(zip_get_error(_archive)));
        zip_source_free(source);
        return false;
    }
    _pending.push_back(std::move(entry));
    return true;
}

QList<ZipFile::Entry> ZipFile::entries() const
{
    QList<Entry> list;
    if (!_archive)
        return list;
    const zip_int64_t count = zip_get_num_entries(_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(_archive, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        Entry entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.size = qint64(stat.size);
        entry.compressedSize = qint64(stat.comp_size);
        entry.deflated = stat.comp_method == ZIP_CM_DEFLATE;
        list.append(entry);
    }
    return list;
}

bool ZipFile::close()
{
    if (!_archive)
        return true;
    bool ok = true;
    if (_mode == Mode::Write) {
        QList<QByteArray> buffers;
        buffers.reserve(qsizetype(_pending.size()));
        for (const auto &entry : _pending)
            buffers.append(entry->data);
        const QList<DeflatedData> deflated = deflateAll(buffers);
        for (size_t i = 0; i < _pending.size(); ++i) {
            _pending[i]->deflated = deflated.at(qsizetype(i));
            _pending[i]->tried = true;
        }
        if (_writeHook) {
            _writeCancelled = false;
            zip_register_progress_callback_with_state(
                _archive, 0.0,
                [](zip_t *, double, void *self) {
                    auto *zip = static_cast<ZipFile *>(self);
                    if (zip->_writeHook)
                        zip->_writeCancelled = !std::exchange(zip->_writeHook, {})();
                },
                nullptr, this);
            zip_register_cancel_callback_with_state(
                _archive, [](zip_t *, void *self) { return int(static_cast<ZipFile *>(self)->_writeCancelled); },
                nullptr, this);
        }
        if (zip_close(_archive) != 0) {
            setError(QStringLiteral("closing the archive"), zip_get_error(_archive));
            zip_discard(_archive);
            ok = false;
        }
    } else {
        zip_discard(_archive);
    }
    _archive = nullptr;
    _mode = Mode::None;
    _pending.clear();
    _readData.clear();
    return ok;
}

void ZipFile::discard()
{
    if (_archive)
        zip_discard(_archive);
    _archive = nullptr;
    _mode = Mode::None;
    _pending.clear();
    _readData.clear();
}
