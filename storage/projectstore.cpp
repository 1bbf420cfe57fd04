#include "projectstore.h"

#include "pngentry.h"
#include "projectdescription.h"
#include "projectfile.h"
#include "zipfile.h"

#include "model/image.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <utility>

namespace {

// The informative text of a failure: its cause, in plain words or as the
// system gives it, and the file.
QString failureDetails(const QString &cause, const QString &path)
{
    QStringList lines;
    if (!cause.isEmpty())
        lines << cause;
    if (!path.isEmpty())
        lines << QStringLiteral("File: %1").arg(QDir::toNativeSeparators(path));
    return lines.join(QLatin1Char('\n'));
}

// What an entry of the project file holds, in the user's words.
QString entryContents(const Project *project, const QString &entry)
{
    auto named = [&entry](const QString &prefix) {
        return QUuid::fromString(entry.mid(prefix.size(), 38));
    };
    if (entry == QLatin1String("project.json"))
        return QStringLiteral("The project's description");
    if (entry == QLatin1String("scratch.png"))
        return QStringLiteral("The scratch picture");
    if (entry.startsWith(QLatin1String("tileset/"))) {
        const QPointer<TileSet> tileSet = project->tileSet(named(QStringLiteral("tileset/")));
        return QStringLiteral("The tile pictures of tile set \"%1\"").arg(tileSet ? tileSet->name() : QString());
    }
    if (entry.startsWith(QLatin1String("tilemap/"))) {
        const QPointer<Map> map = project->map(named(QStringLiteral("tilemap/")));
        return QStringLiteral("The cells of map \"%1\"").arg(map ? map->name() : QString());
    }
    if (entry.startsWith(QLatin1String("sprite/"))) {
        const QPointer<SpriteBank> bank = project->spriteBank(named(QStringLiteral("sprite/")));
        return QStringLiteral("The sprite pictures of sprite bank \"%1\"").arg(bank ? bank->name() : QString());
    }
    if (entry.startsWith(QLatin1String("images/"))) {
        const QPointer<Image> image = project->image(named(QStringLiteral("images/")));
        return QStringLiteral("The picture of image \"%1\"").arg(image ? image->name() : QString());
    }
    return entry;
}

// What a load reads and decodes ahead at most: far more than the pictures of
// any project made in the editor, far less than the limits a file must keep.
constexpr qint64 PrefetchBytes = qint64(64) << 20;
constexpr qint64 PrefetchPixelBytes = qint64(128) << 20;

QString exportDetails(const QString &dir)
{
    return QStringLiteral("Folder: %1").arg(QDir::toNativeSeparators(dir));
}

} // namespace

ProjectStore::ProjectStore(QObject *parent)
    : QObject(parent)
{
    // Qt's image reader refuses a picture past its allocation limit, counted
    // at four bytes a pixel or more whatever the format, and its default of
    // 128 MB comes before the project file's own pixel budget: a picture the
    // budget allows would be called damaged. Raised once, before any read.
    [[maybe_unused]] static const bool raised = [] {
        constexpr qint64 megabytes = ProjectLimits::MaxTotalImagePixels * 4 >> 20;
        const int limit = QImageReader::allocationLimit();
        if (limit != 0 && limit < megabytes)
            QImageReader::setAllocationLimit(int(megabytes));
        return true;
    }();
}

ProjectStore::~ProjectStore()
{
    delete _project.data();
}

Project *ProjectStore::create(const QString &name, bool withDefaultPalette)
{
    close();
    _project = new Project(this);
    _project->setName(name);
    if (withDefaultPalette) {
        const QPointer<Palette> palette = _project->createPalette(DefaultPalette, QStringLiteral("Standard Next"));
        _project->setScratchPalette(palette);
    }
    return _project;
}

void ProjectStore::close()
{
    if (!_project)
        return;
    delete _project.data();
    _project = nullptr;
    _path.clear();
}

Project *ProjectStore::adopt(ProjectStore &other)
{
    if (&other == this)
        return _project;
    close();
    if (!other._project)
        return nullptr;
    _project = other._project.data();
    other._project = nullptr;
    _project->setParent(this);
    _path = std::exchange(other._path, QString());
    return _project;
}

bool ProjectStore::load(const QString &path)
{
    if (!_project) {
        qWarning() << "ProjectStore: load without a project";
        return false;
    }
    ZipFile zip;
    if (_openHook)
        zip.setOpenHook(_openHook);
    if (!zip.openRead(path)) {
        qWarning() << "ProjectStore: cannot open" << path << zip.errorString();
        if (!zip.repeatedEntry().isEmpty())
            return refuseRepeatedEntry(zip.repeatedEntry(), path);
        // Where a path that could not be opened leads nowhere, why; otherwise
        // what the reader found in the file it opened. The path is not opened
        // again: it may hold another file by now, or a named pipe that would
        // wait for a writer.
        QString reason;
        if (!zip.isFileRefused() || !reachedPath(path, &reason).isEmpty())
            reason = zip.errorReason();
        Q_EMIT loadError(QStringLiteral("Invalid project file"), failureDetails(reason, path));
        return false;
    }
    return readArchive(zip, path);
}

bool ProjectStore::loadData(const QByteArray &data)
{
    if (!_project) {
        qWarning() << "ProjectStore: load without a project";
        return false;
    }
    ZipFile zip;
    if (!zip.openReadData(data)) {
        if (!zip.repeatedEntry().isEmpty())
            return refuseRepeatedEntry(zip.repeatedEntry(), _path);
        Q_EMIT loadError(QStringLiteral("Invalid project file"), failureDetails(zip.errorReason(), _path));
        return false;
    }
    return readArchive(zip, _path);
}

bool ProjectStore::refuseRepeatedEntry(const QString &entry, const QString &path)
{
    // Which of the two is meant cannot be told; loading either could lose work.
    Q_EMIT loadError(QStringLiteral("The project file holds two entries named %1").arg(entry),
                     failureDetails(QStringLiteral("The file is damaged."), path));
    close();
    return false;
}

bool ProjectStore::readArchive(ZipFile &zip, const QString &path)
{
    // An entry that is listed but cannot be read back (bad data or checksum) is
    // damage, not absence: it fails the load whatever the entry is. An entry
    // that would inflate beyond what any loadable project needs is refused
    // before it is inflated, so a small file cannot stall or exhaust us.
    QString damaged;
    QString damage;
    QString refused;
    qint64 inflated = ProjectLimits::MaxInflatedBytes;

    // The pictures are read first and decoded on every core while the
    // description is parsed. The reader below still checks and spends every
    // entry in its own order; one that could not be read here is read again
    // there, so every failure is met and reported as before.
    QHash<QString, QByteArray> pictures;
    qint64 room = PrefetchBytes;
    for (const ZipFile::Entry &entry : zip.entries()) {
        if (!entry.name.endsWith(QLatin1String(".png")) || entry.size > room || pictures.contains(entry.name)
            || (entry.name == QLatin1String("scratch.png") && entry.size > ProjectLimits::MaxScratchEntryBytes))
            continue;
        const QByteArray bytes = zip.read(entry.name);
        if (bytes.isNull())
            continue;
        room -= entry.size;
        pictures.insert(entry.name, bytes);
    }
    PngPrefetch pngs;
    pngs.start(pictures, PrefetchPixelBytes);

    const EntryReader reader = [&zip, &pictures, &damaged, &damage, &refused,
                                &inflated](const QString &name) -> QByteArray {
        if (!zip.contains(name) || !refused.isEmpty())
            return {};
        const qint64 size = zip.entrySize(name);
        if (name == QLatin1String("project.json") && size > ProjectLimits::MaxDescriptionBytes) {
            refused = descriptionTooLarge();
            return {};
        }
        // No scratch picture the editor keeps needs more; inflating one that
        // claims to would cost the time and memory at every load and save.
        if (name == QLatin1String("scratch.png") && size > ProjectLimits::MaxScratchEntryBytes) {
            refused = scratchTooLarge();
            return {};
        }
        if (!ProjectReading::spend(inflated, qMax<qint64>(size, 0))) {
            refused = QStringLiteral("The project file holds more data than can be loaded");
            return {};
        }
        QByteArray bytes = pictures.value(name);
        if (bytes.isNull())
            bytes = zip.read(name);
        if (bytes.isNull() && damaged.isEmpty()) {
            qWarning() << "ProjectStore: cannot read" << name << zip.errorString();
            damaged = name;
            damage = zip.errorReason();
        }
        return bytes;
    };

    QString error;
    QString explanation;
    const bool read = readProject(_project, reader, error, &explanation, &pngs);
    if (!damaged.isEmpty()) {
        error = QStringLiteral("The project file is damaged: %1 cannot be read").arg(damaged);
        explanation = damage;
    }
    if (!refused.isEmpty()) {
        error = refused;
        explanation.clear();
    }
    if (!read || !damaged.isEmpty() || !refused.isEmpty()) {
        Q_EMIT loadError(error, failureDetails(explanation, path));
        close();
        return false;
    }
    Q_EMIT projectLoad(_project->name());
    _path = path;
    Q_EMIT showMessage(QStringLiteral("Project loaded"), 2500);
    if (!_project->unreadableScratch().isEmpty()) {
        const QString kept = QStringLiteral("The scratch image starts blank. The file keeps the picture it holds "
                                            "until you change the scratch image.");
        Q_EMIT loadWarning(QStringLiteral("The scratch picture could not be read"), failureDetails(kept, path));
    }
    return true;
}

bool ProjectStore::failSave(const QString &message, const QString &reason, const QString &temporary)
{
    if (!temporary.isEmpty())
        QFile::remove(temporary);
    Q_EMIT saveError(message, failureDetails(reason, _path));
    return false;
}

bool ProjectStore::save(bool backup)
{
    if (!_project) {
        qWarning() << "ProjectStore: save without a project";
        return false;
    }
    // A symbolic link stays and its target gets the new contents (and the
    // backup beside it); every file of the save goes in the folder the system
    // finds, wherever the text of the path leads.
    QString unreachable;
    const QString path = _path.isEmpty() ? QString() : reachedPath(_path, &unreachable);
    // A folder in the way would otherwise be moved aside as the "backup".
    if (path.isEmpty())
        return failSave(QStringLiteral("Could not create the project file"), unreachable, {});
    if (QFileInfo(path).isDir())
        return failSave(QStringLiteral("Could not create the project file"), QStringLiteral("It is a folder."), {});
    QString denied;
    if (!mayReplace(path, &denied))
        return failSave(QStringLiteral("You may not write to the project file"), denied, {});

    // A file the reader would refuse is never written: the user would lose
    // the project at the next load. Counting is cheap, so it goes first.
    const QString overLimits = projectOverLimits(_project);
    if (!overLimits.isEmpty())
        return failSave(overLimits, {}, {});

    // Everything is encoded before the disk is touched; a document that cannot
    // be encoded stops the save while the old file is still whole.
    const QMap<QString, QByteArray> entries = projectEntries(_project, true);
    const QString missing = firstMissingEntry(entries);
    if (!missing.isEmpty())
        return failSave(QStringLiteral("Could not write %1").arg(missing),
                        QStringLiteral("%1 could not be encoded.").arg(entryContents(_project, missing)), {});
    if (!descriptionFits(entries.value(QStringLiteral("project.json"))))
        return failSave(QStringLiteral("The project's description is larger than a project file can hold"), {}, {});

    // Other saves beside this one, of this project or another, may be under
    // way: while this one holds the folder no clean-up takes its files.
    const QString folder = QFileInfo(path).absolutePath();
    SaveFolderLock lock(folder, SaveFolderLock::Mode::Shared);
    if (lock.state() == SaveFolderLock::State::Busy)
        return failSave(QStringLiteral("Could not create the project file"),
                        QStringLiteral("Another program is clearing up the project's folder."), {});

    QString createError;
    const QString temporary = createTemporary(path, &createError);
    ZipFile zip;
    if (temporary.isEmpty() || !zip.openWrite(temporary)) {
        const QString reason = temporary.isEmpty() ? createError : zip.errorReason();
        qWarning() << "ProjectStore: cannot create a temporary file beside" << path << reason;
        return failSave(QStringLiteral("Could not create the project file"), reason, temporary);
    }
    if (!reached(SaveStep::TemporaryCreated)) {
        zip.discard();
        return false;
    }
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!zip.write(it.key(), it.value())) {
            qWarning() << "ProjectStore:" << zip.errorString();
            const QString reason = QStringLiteral("%1 could not be stored: %2")
                                       .arg(entryContents(_project, it.key()), zip.errorReason());
            zip.discard();
            return failSave(QStringLiteral("Could not write %1").arg(it.key()), reason, temporary);
        }
    }
    bool stopped = false;
    if (_saveStepHook)
        zip.setWriteHook([this, &stopped] {
            stopped = !reached(SaveStep::ArchiveWriting);
            return !stopped;
        });
    if (!zip.close()) {
        if (stopped)
            return false;
        qWarning() << "ProjectStore:" << zip.errorString();
        return failSave(QStringLiteral("Could not finish writing the project file"), zip.errorReason(), temporary);
    }
    // libzip's file took the temporary's place; the group goes with the mode.
    keepGroup(temporary, path);
    if (!reached(SaveStep::ArchiveWritten))
        return false;

    const QFileInfo old(path);

    // The new file's bytes and its name must be on the disk before it takes
    // the old one's place, or a power cut could leave an empty file there.
    QString syncError;
    if (!flush(temporary, &syncError) || !flush(folder, &syncError)) {
        qWarning() << "ProjectStore: cannot flush" << temporary << syncError;
        return failSave(QStringLiteral("Could not finish writing the project file"), syncError, temporary);
    }
    if (!reached(SaveStep::TemporarySynced))
        return false;

    // The backup is a second name of the old file, so the path keeps it until
    // the new one replaces it; it reaches ".bak" in one rename over an older one.
    // A backup that could not be made does not stop the save, but the user is
    // told: the version it exists to keep is then nowhere on disk.
    QString noBackup;
    const QString backupFile = QFileInfo(backupName(path)).fileName();
    if (backup && old.exists()) {
        const QString second = temporaryName(path);
        QString backupError;
        if (!mayReplace(backupName(path), &backupError)) {
            noBackup = QStringLiteral("You may not replace %1: %2.").arg(backupFile, backupError);
        } else if (second.isEmpty() || !linkOrCopy(path, second, &backupError)) {
            noBackup = QStringLiteral("The previous version could not be kept beside the project file: %1.")
                           .arg(second.isEmpty() ? QStringLiteral("no free name") : backupError);
        } else {
            if (!reached(SaveStep::BackupLinked))
                return false;
            if (!replaceFile(second, backupName(path), &backupError))
                noBackup = QStringLiteral("%1 could not be replaced: %2.").arg(backupFile, backupError);
            // Renaming onto a name of the same file does nothing: the backup
            // already was this file.
            QFile::remove(second);
            if (!reached(SaveStep::BackupMade))
                return false;
        }
        if (!noBackup.isEmpty())
            qWarning() << "ProjectStore: could not keep a backup of" << path << noBackup;
    }

    QString renameError;
    if (!replaceFile(temporary, path, &renameError)) {
        qWarning() << "ProjectStore: cannot replace" << path << renameError;
        return failSave(QStringLiteral("Could not finish writing the project file"), renameError, temporary);
    }
    if (!reached(SaveStep::Replaced))
        return false;
    // The new file is in place whatever follows: the save has succeeded.
    const bool flushed = flush(folder, &syncError);
    if (!flushed)
        qWarning() << "ProjectStore: cannot flush" << folder << syncError;

    // Only once this save's own lock is gone can it find the folder free.
    lock.release();
    removeOrphanedTemporaries(path);
    Q_EMIT showMessage(QStringLiteral("Saved %1 to %2").arg(_project->name(), _path), 2500);
    if (!noBackup.isEmpty()) {
        QString lost = QStringLiteral("The version this save replaced is not kept anywhere");
        lost += QFileInfo(backupName(path)).isFile() ? QStringLiteral("; %1 holds an older one.").arg(backupFile)
                                                     : QStringLiteral(".");
        Q_EMIT saveWarning(QStringLiteral("The project was saved, but no backup was made"),
                           failureDetails(noBackup + QLatin1Char('\n') + lost, _path));
    }
    if (!flushed)
        Q_EMIT saveWarning(QStringLiteral("The project was saved, but it may not be on the disk yet"),
                           failureDetails(QStringLiteral("The system could not flush the project's folder to the "
                                                         "disk: %1. Until it does, a power cut could lose the save.")
                                              .arg(syncError),
                                          _path));
    return true;
}

bool ProjectStore::flush(const QString &path, QString *error)
{
    if (_syncFault) {
        const QString fault = _syncFault(path);
        if (!fault.isEmpty()) {
            *error = fault;
            return false;
        }
    }
    return syncToDisk(path, error);
}

bool ProjectStore::reached(SaveStep step)
{
    return !_saveStepHook || _saveStepHook(step);
}

bool ProjectStore::saveAs(const QString &path)
{
    _path = path;
    const bool saved = save(false);
    if (!saved)
        _path.clear();
    return saved;
}

QByteArray ProjectStore::contentHash() const
{
    if (_digestHook && _project)
        _digestHook();
    return projectDigest(_project);
}

QByteArray ProjectStore::contentKey() const
{
    return projectContentKey(_project);
}

void ProjectStore::exportMap(QString dir, QUuid id)
{
    const QPointer<Map> map = _project ? _project->map(id) : nullptr;
    if (!map) {
        Q_EMIT saveError(QStringLiteral("Invalid map id"), {});
        return;
    }
    if (map->exportToDirectory(dir))
        Q_EMIT showMessage(QStringLiteral("Map exported"), 2000);
    else
        Q_EMIT saveError(QStringLiteral("Exporting the map failed"), exportDetails(dir));
}

void ProjectStore::exportTiles(QString dir, QUuid id)
{
    const QPointer<TileSet> tileSet = _project ? _project->tileSet(id) : nullptr;
    if (!tileSet) {
        Q_EMIT saveError(QStringLiteral("Invalid tile set id"), {});
        return;
    }
    if (tileSet->exportToDirectory(dir))
        Q_EMIT showMessage(QStringLiteral("Tile set exported"), 2000);
    else
        Q_EMIT saveError(QStringLiteral("Exporting the tile set failed"), exportDetails(dir));
}

void ProjectStore::exportPalette(QString dir, QUuid id)
{
    const QPointer<Palette> palette = _project ? _project->palette(id) : nullptr;
    if (!palette) {
        Q_EMIT saveError(QStringLiteral("Invalid palette id"), {});
        return;
    }
    if (palette->exportToDirectory(dir))
        Q_EMIT showMessage(QStringLiteral("Palette exported"), 2000);
    else
        Q_EMIT saveError(QStringLiteral("Exporting the palette failed"), exportDetails(dir));
}
