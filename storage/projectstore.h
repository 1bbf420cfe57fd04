#pragma once

#include "model/project.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>

class ZipFile;

// Creates, loads, saves and closes the one open project, and reports every
// outcome as a signal carrying a ready-made text. Owns the open project.
class ProjectStore final : public QObject
{
    Q_OBJECT

public:
    explicit ProjectStore(QObject *parent = nullptr);
    ~ProjectStore() override;

    // Closes any open project and makes a new empty one named `name`. With
    // withDefaultPalette it also gets the palette "Standard Next" of the default
    // Next colours, which becomes the scratch palette.
    Project *create(const QString &name, bool withDefaultPalette = false);
    Project *project() const { return _project; }

    // Fills the project made by create() from a project file. On failure emits
    // loadError and closes the project, except when the file is not a ZIP
    // archive at all: then the empty project stays for the caller to close.
    bool load(const QString &path);
    // The same for a whole project file held in memory; the path is left alone.
    bool loadData(const QByteArray &data);

    // Writes the project to the current path. The new file is written beside
    // the old one, flushed to disk and renamed over it in one step, so the path
    // always holds a whole project; with backup the old file is also kept as
    // "<path>.bak". On failure the old file is as it was. A file kept private
    // stays so: every file the save makes has its permissions. Once saved,
    // what interrupted saves of the same file left beside it is removed, but
    // never the files of a save still under way, in this program or another.
    // A backup that could not be made, or a folder that could not be flushed
    // once the new file is in place, leaves the save done and emits saveWarning.
    bool save(bool backup);
    // Takes the path and saves without backup; a failure empties the path again.
    bool saveAs(const QString &path);
    // With an open project: deletes it and empties the path. Otherwise nothing.
    void close();
    // Closes any open project and takes the one another store holds, with its
    // path, in its place: a project loaded aside becomes the open one without
    // its file being read again. The other store is left without either.
    Project *adopt(ProjectStore &other);

    QString fileName() const { return _path; }
    void setFileName(const QString &path) { _path = path; }

    // The steps of a save, in their order.
    enum class SaveStep {
        TemporaryCreated,   // an empty temporary file beside the path
        ArchiveWriting,     // libzip writing its own temporary file beside that
        ArchiveWritten,     // the temporary file holds the whole new project
        TemporarySynced,    // ... and is on the disk
        BackupLinked,       // the old file has a temporary second name
        BackupMade,         // ... which has become "<path>.bak"
        Replaced,           // the new project is at the path
    };
    // Called as a save reaches each step; false stops the save there as a kill
    // would, leaving every file as it is. For tests.
    void setSaveStepHook(std::function<bool(SaveStep)> hook) { _saveStepHook = std::move(hook); }

    // Called before each flush to disk of the save's file or folder, with its
    // path; a text makes that flush fail with it as the reason. For tests.
    void setSyncFault(std::function<QString(const QString &path)> fault) { _syncFault = std::move(fault); }

    // Called by load() between opening the file and reading it; lets a test
    // put another file on the path there.
    void setOpenHook(std::function<void()> hook) { _openHook = std::move(hook); }

    // SHA-1 of what a save would write, less the open documents; null without a project.
    QByteArray contentHash() const;
    // Cheap beside contentHash, as it names the pictures and cells by their
    // keys rather than reading them: equal keys mean equal digests,
    // while keys that differ tell nothing. Null without a project.
    QByteArray contentKey() const;
    // Called each time contentHash takes the digest. For tests.
    void setDigestHook(std::function<void()> hook) { _digestHook = std::move(hook); }

Q_SIGNALS:
    void projectLoad(QString name);
    // details is plain text for the message's informative part: the cause in
    // plain words or as the system gives it, and the file; it may be empty.
    void loadError(QString message, QString details);
    void saveError(QString message, QString details);
    // After a save that succeeded short of something the user relies on: the
    // backup, or the certainty that the file is on the disk.
    void saveWarning(QString message, QString details);
    void showMessage(QString message, int timeout);
    // After a load that went ahead without something the file holds; details
    // as the errors carry them.
    void loadWarning(QString message, QString details);

public Q_SLOTS:
    void exportMap(QString dir, QUuid id);
    void exportTiles(QString dir, QUuid id);
    void exportPalette(QString dir, QUuid id);

private:
    bool readArchive(ZipFile &zip, const QString &path);
    // Emits loadError for an archive that holds the entry twice and closes the project.
    bool refuseRepeatedEntry(const QString &entry, const QString &path);
    // Emits saveError; the temporary file, when given, is removed.
    bool failSave(const QString &message, const QString &reason, const QString &temporary);
    bool reached(SaveStep step);
    // syncToDisk, or the fault a test set.
    bool flush(const QString &path, QString *error);

    QString _path;
    QPointer<Project> _project;
    std::function<bool(SaveStep)> _saveStepHook;
    std::function<void()> _openHook;
    std::function<QString(const QString &)> _syncFault;
    std::function<void()> _digestHook;
};
