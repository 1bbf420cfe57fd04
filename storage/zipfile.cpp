#include "zipfile.h"

#include <QFile>

#include <utility>

#include <zip.h>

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

bool ZipFile::openSource(void *source, const QString &what)
{
    auto *zipSource = static_cast<zip_source_t *>(source);
    zip_error_t error;
    zip_error_init(&error);
    // Consistency checks make libzip compare the local headers with the
    // central directory, which catches more damaged files before reading.
    _archive = zip_open_from_source(zipSource, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!_archive) {
        setError(what, &error);
        zip_error_fini(&error);
        zip_source_free(zipSource);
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
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &error);
    if (!source) {
        setError(path, &error);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    return openSource(source, path);
}

bool ZipFile::openReadData(const QByteArray &data)
{
    // Shorter than an end-of-directory record: libzip would take it for an
    // empty archive.
    constexpr qsizetype EndRecordSize = 22;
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
    if (!openSource(source, QStringLiteral("archive in memory"))) {
        _readData.clear();
        return false;
    }
    return true;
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

QByteArray ZipFile::read(const QString &name) const
{
    if (!_archive)
        return {};
    const zip_int64_t index = zip_name_locate(_archive, name.toUtf8().constData(), ZIP_FL_ENC_RAW);
    if (index < 0)
        return {};

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(_archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
        || !(stat.valid & ZIP_STAT_COMP_SIZE)) {
        _error = QStringLiteral("%1: no size").arg(name);
        return {};
    }
    const qint64 size = stat.size > zip_uint64_t(MaxEntrySize) ? MaxEntrySize + 1 : qint64(stat.size);
    const qint64 compressed = stat.comp_size > zip_uint64_t(MaxEntrySize) ? MaxEntrySize + 1
                                                                          : qint64(stat.comp_size);
    if (size > MaxEntrySize || size > compressed * MaxDeflateRatio + RatioSlack) {
        _error = QStringLiteral("%1: implausible size").arg(name);
        return {};
    }

    zip_file_t *file = zip_fopen_index(_archive, zip_uint64_t(index), 0);
    if (!file) {
        setError(name, zip_error_code_zip(zip_get_error(_archive)));
        return {};
    }
    QByteArray data(size, Qt::Uninitialized);
    qint64 done = 0;
    bool ok = true;
    while (done < size) {
        const zip_int64_t got = zip_fread(file, data.data() + done, zip_uint64_t(size - done));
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
        setError(name, zip_error_code_zip(zip_file_get_error(file)));
    if (zip_fclose(file) != 0)
        ok = false;
    if (!ok)
        return {};
    return data;
}

bool ZipFile::write(const QString &name, const QByteArray &data)
{
    if (!_archive || _mode != Mode::Write)
        return false;
    _pending.push_back(data);
    const QByteArray &kept = _pending.back();
    zip_source_t *source = zip_source_buffer(_archive, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source) {
        setError(name, zip_error_code_zip(zip_get_error(_archive)));
        _pending.pop_back();
        return false;
    }
    const zip_int64_t index = zip_file_add(_archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        setError(name, zip_error_code_zip(zip_get_error(_archive)));
        zip_source_free(source);
        _pending.pop_back();
        return false;
    }
    if (zip_set_file_compression(_archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0) {
        setError(name, zip_error_code_zip(zip_get_error(_archive)));
        zip_delete(_archive, zip_uint64_t(index));
        return false;
    }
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
