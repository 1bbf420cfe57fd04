#pragma once

#include <QByteArray>
#include <QString>

// A document's name as one file name, so that an export lands directly in the
// chosen folder: '/', '\\' and NUL become '_', and an empty name "untitled".
QString safeFileName(const QString &name);

// Writes all of data, or leaves an existing file as it was. On failure the
// reason goes to error when one is given.
bool writeWholeFile(const QString &fileName, const QByteArray &data, QString *error = nullptr);
