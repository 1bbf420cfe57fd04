#include "picturefile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

QString pictureReadFailure(const QImageReader &reader)
{
    const QFileInfo file(reader.fileName());
    QString reason;
    if (!file.exists())
        reason = QStringLiteral("No such file");
    else if (file.isDir())
        reason = QStringLiteral("A folder, not a file");
    else if (reader.error() == QImageReader::FileNotFoundError)
        reason = QStringLiteral("No such file");
    else if (reader.error() == QImageReader::UnsupportedFormatError)
        reason = QStringLiteral("Not an image");
    else if (reader.error() == QImageReader::InvalidDataError)
        reason = QStringLiteral("The image data is damaged or incomplete");
    else
        reason = reader.errorString();
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.absoluteFilePath()), reason);
}

QImage readPicture(const QString &fileName, QString *failure)
{
    QImageReader reader(fileName);
    QImage picture = reader.read();
    if (picture.isNull() && failure)
        *failure = pictureReadFailure(reader);
    return picture;
}
