#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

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

// Moves the file at path to its backup name in one rename that replaces an older
// backup, so there is never a moment without one. False when a file was there
// but could not be moved; true when there was nothing to move.
bool backupFile(const QString &path);

// Renames from onto to, replacing what is there, in one step.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);
