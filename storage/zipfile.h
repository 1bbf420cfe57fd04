#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct DeflatedData;
struct zip;
struct zip_error;

// One ZIP archive, opened either for reading or for writing. Nothing is written
// to disk before close(): the archive is then written to a temporary file next
// to the target and renamed onto it. Entry names match exactly, case included.
class ZipFile final : public QObject
{
    Q_OBJECT

public:
    // What the central directory says about one entry.
    struct Entry
    {
        QString name;
        qint64 size = 0;
        qint64 compressedSize = 0;
        bool deflated = false;
    };

    // Entries larger than this are refused when read, whatever the archive claims.
    static constexpr qint64 MaxEntrySize = qint64(1) << 30;

    explicit ZipFile(QObject *parent = nullptr);
    // Closes, so an archive open for writing is finished with what it holds.
    ~ZipFile() override;

    // False for a file that cannot be read or is not a ZIP archive; a path to
    // anything but a regular file (a named pipe, a device, a folder) is refused
    // without waiting and without reading from it.
    bool openRead(const QString &path);
    // The same for an archive held in memory; the bytes are shared, not copied.
    bool openReadData(const QByteArray &data);
    // Creates (or empties) the file at once, so a path that cannot be written
    // fails here rather than at close(). A file that is there keeps its
    // permissions, and libzip gives them to its own temporary file as well.
    bool openWrite(const QString &path);

    bool isOpen() const { return _archive != nullptr; }

    bool contains(const QString &name) const;
    // The size the archive declares for an entry once inflated; -1 when absent.
    qint64 entrySize(const QString &name) const;
    // Null when the entry is absent, damaged (bad data or checksum), or larger
    // than MaxEntrySize or than its compressed bytes can hold.
    QByteArray read(const QString &name) const;
    // Adds an entry, deflated when the archive is closed;
    // false when the archive is not open for writing or already holds that name.
    bool write(const QString &name, const QByteArray &data);
    // In archive order.
    QList<Entry> entries() const;

    // Writes the archive when it is open for writing, deflating all its entries
    // at once on every core. The archive is released in every case; true when
    // there was nothing to do or all went well.
    bool close();

    // Called once while close() writes, when libzip's own temporary file is on
    // disk; returning false cancels the writing. Lets a test stop a save there.
    void setWriteHook(std::function<bool()> hook) { _writeHook = std::move(hook); }
    // Called once by openRead() between opening the file and reading it; lets
    // a test put another file on the path there.
    void setOpenHook(std::function<void()> hook) { _openHook = std::move(hook); }

    // Releases the archive without writing anything.
    void discard();

    // Whether the last openRead() failed at the file itself, before reading:
    // it could not be opened or is no regular file, as errorReason() says.
    bool isFileRefused() const { return _fileRefused; }

    // The entry name an archive that could not be opened holds twice, when
    // that is why; empty otherwise.
    QString repeatedEntry() const { return _repeatedEntry; }

    // The last failure as libzip describes it, for the log.
    QString errorString() const { return _error; }
    // Its cause alone, such as "No space left on device", for the user.
    QString errorReason() const { return _reason; }

    // An entry waiting for close(); public for libzip's source callback.
    struct PendingEntry;

private:
    enum class Mode { None, Read, Write };

    struct EntryInfo
    {
        qint64 size = 0;
        qint64 compressed = 0;
        bool deflated = false;
        quint32 crc = 0;
    };

    // code gets libzip's error when the archive cannot be opened.
    bool openSource(void *source, const QString &what, int &code);
    // The sizes the archive declares; false when they are missing or implausible.
    bool entryInfo(qint64 index, const QString &name, EntryInfo &info) const;
    bool readDeflated(qint64 index, const EntryInfo &info, DeflatedData &deflated) const;
    void setError(const QString &what, int code) const;
    void setError(const QString &what, zip_error *error) const;

    zip *_archive = nullptr;
    Mode _mode = Mode::None;
    QByteArray _readData;
    // libzip reads entry data only when the archive is closed; by then each
    // entry has been deflated here and is handed over as it is.
    std::vector<std::unique_ptr<PendingEntry>> _pending;
    mutable QString _error;
    mutable QString _reason;
    QString _repeatedEntry;
    std::function<bool()> _writeHook;
    std::function<void()> _openHook;
    bool _writeCancelled = false;
    bool _fileRefused = false;
};
