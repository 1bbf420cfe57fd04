#include "picturefile.h"

#include "userfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace {

// Why a picture past the reader's allocation limit was refused; empty for one
// within it. The reader calls such a picture invalid data, as it does a
// damaged one, so the size its header states is compared with the limit as
// the reader counts it: at 32 bits a pixel or more, whatever the format.
QString tooLargeReason(const QImageReader &reader)
{
    const int megabytes = QImageReader::allocationLimit();
    QIODevice *device = reader.device();
    if (megabytes <= 0 || !device || !device->seek(0))
        return {};
    QImageReader header(device, reader.format());
    const QSize size = header.size();
    if (size.isEmpty())
        return {};
    const int depth = std::max<int>(32, QImage::toPixelFormat(header.imageFormat()).bitsPerPixel());
    const qint64 bytes = (qint64(size.width()) * depth + 31) / 32 * 4 * size.height();
    if (bytes <= qint64(megabytes) << 20)
        return {};
    return QStringLiteral("The image is too large to read: %1 x %2 pixels take more than %3 MB")
        .arg(size.width())
        .arg(size.height())
        .arg(megabytes);
}

QString reasonFor(const QImageReader &reader)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("No such file");
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("Not an image");
    case QImageReader::InvalidDataError:
        if (const QString tooLarge = tooLargeReason(reader); !tooLarge.isEmpty())
            return tooLarge;
        return QStringLiteral("The image data is damaged or incomplete");
    default:
        return reader.errorString();
    }
}

} // namespace

PictureFile::PictureFile(const QString &fileName)
    : _fileName(fileName)
{
    openUserFile(_file, fileName, &_refusal);
    // A file with no data is no picture, whatever its name says.
    if (_file.isOpen() && _file.size() == 0) {
        _file.close();
        _refusal = emptyFileReason();
    }
}

QIODevice *PictureFile::device()
{
    if (!_file.isOpen())
        return nullptr;
    if (_buffer.isOpen())
        return &_buffer;
    // A damaged picture makes some decoders ask again and again for data past
    // its end: asked of a file, each ask is a system call, tens of thousands
    // for one broken JPEG. So the file is read at once and decoded from
    // memory; a file too large to hold is decoded from the file.
    constexpr qint64 maximumHeld = 64 * 1024 * 1024;
    if (_file.size() > maximumHeld || !_file.seek(0))
        return &_file;
    _bytes = _file.readAll();
    _buffer.setBuffer(&_bytes);
    _buffer.open(QIODevice::ReadOnly);
    return &_buffer;
}

qint64 PictureFile::size() const
{
    return _file.isOpen() ? _file.size() : 0;
}

QSize PictureFile::statedSize()
{
    // From the header alone: the file is read whole only to be decoded,
    // which may happen on another thread.
    QIODevice *source = _buffer.isOpen() ? static_cast<QIODevice *>(&_buffer) : &_file;
    if (!source->isOpen() || !source->seek(0))
        return {};
    return QImageReader(source).size();
}

QImage PictureFile::read(QString *failure)
{
    QIODevice *source = device();
    if (!source) {
        if (failure)
            *failure = failureText(_refusal);
        return {};
    }
    source->seek(0);
    QImageReader reader(source);
    QImage picture = reader.read();
    if (reader.error() != QImageReader::UnsupportedFormatError) {
        if (picture.isNull() && failure)
            *failure = failureText(reasonFor(reader));
        return picture;
    }
    // Bytes that show no format: one that only the suffix names.
    source->seek(0);
    QImageReader bySuffix(source, QFileInfo(_fileName).suffix().toLower().toLatin1());
    // Named, a format's reader takes any bytes: it must know them first.
    if (!bySuffix.canRead()) {
        if (failure)
            *failure = failureText(reasonFor(reader));
        return {};
    }
    picture = bySuffix.read();
    if (picture.isNull() && failure)
        *failure = failureText(reasonFor(bySuffix));
    return picture;
}

QString PictureFile::failureText(const QString &reason) const
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QFileInfo(_fileName).absoluteFilePath()), reason);
}

QImage readPicture(const QString &fileName, QString *failure)
{
    return PictureFile(fileName).read(failure);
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
