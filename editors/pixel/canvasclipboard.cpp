/*
 * Moves pictures between the canvas and the system clipboard as a byte record: a header written
 * with QDataStream, then the picture as PNG. copyToClipboard builds the record from the canvas's
 * selection, type and palette id, and writeRecord hands it over. pasteFromClipboard reads it back
 * through readRecord and fromBytes, keeps the picture and type for later pastes, and emits pasted
 * with the palette id. The canvas is also the QObject parent, so the clipboard object dies with
 * it.
 */
#include "canvasclipboard.h"

#include "canvas.h"

#include "model/palette.h"
#include "model/picturefile.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

CanvasClipboard::CanvasClipboard(QPointer<Canvas> canvas)
    : QObject(canvas.data())
    , _canvas(canvas)
{
}

QByteArray CanvasClipboard::toBytes(const Record &record)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    // QDataStream writes big-endian by default, and fromBytes reads these three fields back in the
    // same order.
    stream << qint32(record.reserved) << qint32(record.type) << record.paletteId;
    writePicture(record.image, &buffer, "png");
    return bytes;
}

bool CanvasClipboard::fromBytes(const QByteArray &bytes, Record &record)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    qint32 reserved = 0;
    qint32 type = 0;
    QUuid paletteId;
    stream >> reserved >> type >> paletteId;
    // A short or damaged header sets the stream status, so a record too small to hold the header
    // is refused here.
    if (stream.status() != QDataStream::Ok || type < Lumivex::Ui::Ula || type > Lumivex::Ui::Full256)
        return false;

    QImageReader reader(&buffer, "png");
    // The reader reports the PNG's declared size before decoding it, so a picture claiming, say,
    // 100000 by 10 pixels is refused before any memory is set aside for its pixels.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > MaximumSide || declared.height() > MaximumSide)
        return false;
    QImage image = reader.read();
    // A decoded size that differs from the header's is refused too, so the size limit cannot be
    // dodged.
    if (image.isNull() || image.size() != declared)
        return false;
    // A two-colour PNG can decode as a one-bit format; it is widened to eight bits per pixel so it
    // passes the indexed check below.
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Indexed8);
    if (image.format() != QImage::Format_Indexed8)
        return false;

    // Nothing in record is written until every check has passed, which keeps a failed read from
    // leaving it half filled.
    record.image = image;
    record.reserved = reserved;
    record.type = Lumivex::Ui::ImageType(type);
    record.paletteId = paletteId;
    return true;
}

void CanvasClipboard::writeRecord(const Record &record)
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(MimeType), toBytes(record));
    // Other programs get the picture as PNG, which needs the whole table too.
    mime->setImageData(withWholeColourTable(record.image));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

bool CanvasClipboard::readRecord(Record &record)
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasFormat(QString::fromLatin1(MimeType)))
        return false;
    return fromBytes(mime->data(QString::fromLatin1(MimeType)), record);
}

void CanvasClipboard::copyToClipboard()
{
    if (!_canvas)
        return;
    Record record;
    record.image = _canvas->selectedImage();
    record.type = _canvas->imageType();
    record.paletteId = _canvas->palette() ? _canvas->palette()->id() : QUuid();
    writeRecord(record);

    // Only the context menu's "Cut" entry erases through this signal; the
    // canvas's own cut erases by itself.
    const auto *action = qobject_cast<const QAction *>(sender());
    Q_EMIT copied(action && action->text() == QLatin1String("Cut"));
}

bool CanvasClipboard::pasteFromClipboard()
{
    Record record;
    if (!readRecord(record))
        return false;
    // These fields stay as they are when the read fails, so the previous paste keeps its picture.
    _reserved = record.reserved;
    _type = record.type;
    _image = record.image;
    Q_EMIT pasted(record.paletteId);
    return true;
}
