#pragma once

#include <QImage>
#include <QString>

class QImageReader;

// The line under a failed picture import's message: the file's full path and,
// in a few words, why it could not be read ("No such file", "Not an image").
// To be asked right after `reader` failed.
QString pictureReadFailure(const QImageReader &reader);

// Reads a picture the user chose, in any format the toolkit knows. A null
// image on failure, with failure (when given) set as pictureReadFailure does.
QImage readPicture(const QString &fileName, QString *failure = nullptr);
