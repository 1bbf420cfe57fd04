#pragma once

#include <QString>

class QFile;

// Every reader of a path the user chose opens it here. The path may name
// something that is not a file: a named pipe would make a plain open wait for
// a writer for good, and a device never ends. So the path is opened without
// waiting and refused unless it is a regular file; the reason, such as "It is
// a named pipe, not a file.", is for the user.

// The open descriptor, read-only and blocking again; -1 on refusal, with the
// reason set.
int openUserFile(const QString &path, QString *reason);

// The same, handed to file, which closes it. Size and bytes then come from the
// one file opened, even if another is renamed onto the path meanwhile.
bool openUserFile(QFile &file, const QString &path, QString *reason);

// Why the folders of path cannot be reached, given the system's error for it:
// a loop of links, the first folder that is missing or a link to nothing, or
// a file standing where a folder should be; else the system's own words.
// File > Open and every reader of a user's file give these same words.
QString folderProblem(const QString &path, int cause);

// What a reader says of a file with no data: an error, not an empty import.
QString emptyFileReason();

// Opens a user's file to import from, refusing an empty one; false with what
// to tell the user in problem: "Cannot open <file>: <why>" or "Cannot import
// <file>: It is empty.".
bool openToImport(QFile &file, const QString &path, QString *problem);
