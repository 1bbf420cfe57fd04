#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;
class QImageReader;

// The line under a failed picture import's message: the file's full path and,
// in a few words, why it could not be read ("No such file", "Not an image").
// To be asked right after `reader` failed.
QString pictureReadFailure(const QImageReader &reader);

// Reads a picture the user chose, in any format the toolkit knows. A null
// image on failure, with failure (when given) set as pictureReadFailure does.
QImage readPicture(const QString &fileName, QString *failure = nullptr);

// An indexed picture whose colour table covers every index it uses. Writers
// store the table as the file's palette, and readers turn an index past its
// end into 0 or refuse the file. Any other picture comes back as it is.
QImage withWholeColourTable(const QImage &image);

// Writes a picture in a format the toolkit knows by that name ("png", "bmp"),
// its colour table made whole first: every picture the editor writes goes
// through here. On failure, reason (when given) gets the writer's words.
bool writePicture(const QImage &image, QIODevice *device, const QByteArray &format, QString *reason = nullptr);
