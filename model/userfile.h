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

// What a reader says of a file with no data: an error, not an empty import.
QString emptyFileReason();
