#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

class Project;

// The named entries a project file holds, in the order they are written and
// hashed. Must-have entries that could not be encoded are present but empty.
QMap<QString, QByteArray> projectEntries(Project *project, bool withOpenDocuments);

// The entry names whose bytes must not be empty: every tile set strip, cell
// stream, sprite bank and image, and the description. An empty one means the
// document could not be encoded and the save must not go ahead.
QString firstMissingEntry(const QMap<QString, QByteArray> &entries);

// A SHA-1 over what a save writes, less the open documents: the description,
// the cells and the pictures' sizes, colours and pixels, each part under its
// entry's name. Taken from the model, so no picture is encoded for it; it is
// the same across a save and a reload. Null without a project.
QByteArray projectDigest(Project *project);

// The same over the description, as bytes rather than text, with every picture
// (tiles, sprite banks, images, the scratch picture) and the cells named by
// the keys the model gives their content: equal keys mean equal digests. Null
// without a project.
QByteArray projectContentKey(Project *project);

// The name of the previous file kept by a save with backup: the path plus ".bak".
QString backupName(const QString &path);

// A name beside path, used by nothing yet, for a file a save is writing:
// "<path>.<8 hexadecimal digits>.saving". Empty when none could be found.
QString temporaryName(const QString &path);

// Creates an empty file of such a name, which no file had before, for a save
// to write. Where a file is at path, the new one has its permissions from the
// moment it exists, so a private project is never copied into a file others
// may read (libzip gives its own temporary file those of this one). Where the
// new file comes into another group than that file's, it has no group
// permissions until keepGroup has given it that group. Empty, with the reason
// in error, when no file could be created.
QString createTemporary(const QString &path, QString *error = nullptr);

// Gives the file at written the group of the file at original, as it has its
// permissions, then the original's permissions. Where the system does not let
// the user set that group, written keeps its own group without group
// permissions, so that the saver's group gains nothing. Nothing is done without
// a file at original or when both are in one group already.
void keepGroup(const QString &written, const QString &original);

// The files an interrupted save of path left beside it: the store's temporary
// files and those libzip makes while writing one ("<temporary>.<6 letters or
// digits>"). Only exactly those names match, so no file of the user's is taken.
// With changedBefore valid, only those changed last before that time.
QStringList leftoverTemporaries(const QString &path, const QDateTime &changedBefore = {});

// A lock on the folder a project is saved in. Every save holds it shared from
// before it makes its first file there until it has made its last, so whoever
// holds it alone knows that no save is under way there and that the files
// interrupted saves left are orphans. The lock goes with the process, so a
// killed save holds nothing.
class SaveFolderLock final
{
public:
    enum class Mode { Shared, Exclusive };
    enum class State { Held, Busy, Unsupported };

    // A shared lock waits up to SharedWaitMs for a clean-up that holds the
    // folder; an exclusive one is taken only when the folder is free at once.
    static constexpr int SharedWaitMs = 2000;

    SaveFolderLock(const QString &folder, Mode mode);
    ~SaveFolderLock();
    SaveFolderLock(const SaveFolderLock &) = delete;
    SaveFolderLock &operator=(const SaveFolderLock &) = delete;

    // Unsupported where the folder cannot be opened or its file system has
    // no such locks (some network file systems).
    State state() const { return _state; }
    void release();

private:
    int _descriptor = -1;
    State _state = State::Unsupported;
};

// How long a file an interrupted save left must have been untouched before a
// save takes it for an orphan where the folder cannot be locked. A save under
// way changes its files far more often than this.
inline constexpr qint64 OrphanAgeSeconds = 15 * 60;

// Removes the files interrupted saves of path left beside it whose writer is
// gone: all of them when no save holds the folder's lock, none while one does,
// and those untouched for OrphanAgeSeconds where the folder cannot be locked.
// A save calls it once it has let go of its own lock; the files of a save
// still under way are never taken.
void removeOrphanedTemporaries(const QString &path);

// Gives the file at from the second name to, as a hard link; where the file
// system has no links, to becomes a copy on disk, with the permissions of the
// file at from from the moment it exists. to must not exist yet.
bool linkOrCopy(const QString &from, const QString &to, QString *error = nullptr);

// The file at path as the system reaches it: the folders on the way are
// resolved by the system, so that ".." after a linked folder leads where the
// system goes and not where the text of the path does, and a symbolic link at
// the end is followed to the file it names (one that names nothing yet gives
// the file it would name). Empty, with the reason in plain words, when no file
// can be there: a folder is missing, a file stands where a folder should be,
// or the links go round in a loop.
QString reachedPath(const QString &path, QString *reason = nullptr);

// Flushes a file's bytes, or a folder's list of names, to the disk.
bool syncToDisk(const QString &path, QString *error = nullptr);

// Renames from onto to, replacing what is there, in one step.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);

// Whether the user may replace the existing file at path. The system decides;
// the administrator, whom it lets write anything, must still be named by one of
// the file's write permissions: as owner, by group, or as anyone. True when no
// file is there; otherwise false with the reason in reason.
bool mayReplace(const QString &path, QString *reason = nullptr);
