#pragma once

#include "model/lumivex.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUuid>

class Canvas;

// The canvas's bridge to the system clipboard. It writes and reads the record
// "lumivex/canvas-anim": a 24-byte big-endian header (reserved 0, image type,
// palette id in RFC 4122 order) followed by the picture as a PNG file. The
// clipboard also gets the plain picture for other programs. The last record
// pasted is kept for the Paste tool.
class CanvasClipboard : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *MimeType = "lumivex/canvas-anim";

    struct Record
    {
        QImage image;
        int reserved = 0;
        Lumivex::Ui::ImageType type = Lumivex::Ui::Undefined;
        QUuid paletteId;
    };

    explicit CanvasClipboard(QPointer<Canvas> canvas);

    QImage image() const { return _image; }
    Lumivex::Ui::ImageType imageType() const { return _type; }

    // Hands the record to the system clipboard, which owns the mime data.
    static void writeRecord(const Record &record);
    // False when the system clipboard holds no valid record; record is then unchanged.
    static bool readRecord(Record &record);

    static QByteArray toBytes(const Record &record);
    // The record may come from any program: only image types 0 to 3 and an
    // indexed picture of at most MaximumSide pixels a side are accepted.
    static bool fromBytes(const QByteArray &bytes, Record &record);
    static constexpr int MaximumSide = 8192;

Q_SIGNALS:
    void copied(bool cut);
    void pasted(QUuid paletteId);

public Q_SLOTS:
    void copyToClipboard();
    bool pasteFromClipboard();

private:
    QPointer<Canvas> _canvas;
    int _reserved = 0;
    Lumivex::Ui::ImageType _type = Lumivex::Ui::Undefined;
    QImage _image;
};
