#pragma once

#include <QByteArray>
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

// SHA-1 over the entries without the open documents: names as UTF-8, then bytes.
// Null without a project.
QByteArray projectDigest(Project *project);

// The name of the previous file kept by a save with backup: the path plus ".bak".
QString backupName(const QString &path);

// A name beside path, used by nothing yet, for a file a save is writing:
// "<path>.<8 hexadecimal digits>.saving". Empty when none could be found.
QString temporaryName(const QString &path);

// Creates an empty file of such a name, which no file had before, for a save
// to write. Where a file is at path, the new one has its permissions from the
// moment it exists, so a private project is never copied into a file others
// may read (libzip gives its own temporary file those of this one). Empty,
// with the reason in error, when no file could be created.
QString createTemporary(const QString &path, QString *error = nullptr);

// The files an interrupted save of path left beside it: the store's temporary
// files and those libzip makes while writing one ("<temporary>.<6 letters or
// digits>"). Only exactly those names match, so no file of the user's is taken.
QStringList leftoverTemporaries(const QString &path);

// Gives the file at from the second name to, as a hard link; where the file
// system has no links, to becomes a copy on disk, with the permissions of the
// file at from from the moment it exists. to must not exist yet.
bool linkOrCopy(const QString &from, const QString &to, QString *error = nullptr);

// Flushes a file's bytes, or a folder's list of names, to the disk.
bool syncToDisk(const QString &path, QString *error = nullptr);

// Renames from onto to, replacing what is there, in one step.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);

// Whether the user may replace the existing file at path. The system decides;
// the administrator, whom it lets write anything, must still be named by one of
// the file's write permissions: as owner, by group, or as anyone. True when no
// file is there; otherwise false with the reason in reason.
bool mayReplace(const QString &path, QString *reason = nullptr);
