#include "picturefile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace {

QString readFailure(const QString &fileName, const QImageReader &reader)
{
    const QFileInfo file(fileName);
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

} // namespace

QString pictureReadFailure(const QImageReader &reader)
{
    return readFailure(reader.fileName(), reader);
}

QImage readPicture(const QString &fileName, QString *failure)
{
    // A damaged picture makes some decoders ask again and again for data past
    // its end: asked of a file, each ask is a system call, tens of thousands
    // for one broken JPEG. So the file is read at once and decoded from memory
    // in the format its bytes show. Bytes that show none (a format only the
    // suffix names) and files too large to hold are left to the toolkit's own
    // reading of the file.
    constexpr qint64 maximumHeld = 64 * 1024 * 1024;
    QFile file(fileName);
    // Unbuffered: the one read needs no buffer of its own.
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && !file.isSequential() && file.size() <= maximumHeld) {
        QByteArray bytes = file.readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QImage picture = reader.read();
        if (reader.error() != QImageReader::UnsupportedFormatError) {
            if (picture.isNull() && failure)
                *failure = readFailure(fileName, reader);
            return picture;
        }
    }
    QImageReader reader(fileName);
    QImage picture = reader.read();
    if (picture.isNull() && failure)
        *failure = pictureReadFailure(reader);
    return picture;
}

QImage withWholeColourTable(const QImage &image)
{
    const qsizetype colours = image.colorCount();
    if (image.format() != QImage::Format_Indexed8 || colours == 0 || colours >= 256)
        return image;
    int highest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        highest = std::max<int>(highest, *std::max_element(line, line + image.width()));
    }
    if (highest < colours)
        return image;
    QList<QRgb> table = image.colorTable();
    table.resize(highest + 1, qRgb(0, 0, 0));
    QImage whole = image;
    whole.setColorTable(table);
    return whole;
}

bool writePicture(const QImage &image, QIODevice *device, const QByteArray &format, QString *reason)
{
    QImageWriter writer(device, format);
    if (writer.write(withWholeColourTable(image)))
        return true;
    if (reason)
        *reason = writer.errorString();
    return false;
}
