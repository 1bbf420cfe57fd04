#pragma once

#include "palette.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The image turned a quarter clockwise (when rotate), then reversed left to right
// (mirror) and upside down (flip). Indexed images keep their colour table.
QImage transformImage(const QImage &image, bool rotate, bool flip, bool mirror);

// transformImage with the flags of an orientation number 0-7: bit 0 flip,
// bit 1 mirror, bit 2 rotate.
QImage orientImage(const QImage &image, int orientation);

// SHA-1 of the raw pixel buffer as 40 lower-case hex characters; the colour
// table, size and format are not part of it.
QString imageDigest(const QImage &image);

// The image, with the colour table of an indexed image filled up to 256
// entries with transparent ones: QPainter reads a pixel's colour from the
// table unchecked, so a short or empty table must never reach it.
QImage drawableImage(QImage image);

// The same indexed picture with a colour table of only the colours it uses, in
// order of first use.
QImage reduceColourTable(const QImage &indexed);

// Converts a loaded or pasted picture into colours the editor can store: every
// pixel is snapped onto the palette colour levels, and the distinct colours are
// kept in the order they are first met.
class NxImage : public QObject
{
public:
    static constexpr int MaxColours = 256;

    explicit NxImage(QObject *parent = nullptr);

    bool setImage(const QImage &source);
    // Snaps the picture in place when it is Format_RGB32 and not shared.
    bool setImage(QImage &&source);
    bool load(const QString &fileName);

    // Indexed image whose colour table is the colour list (256 entries). When the
    // picture has more than 256 colours, pixels of the later ones take the nearest
    // of the first 256: check hasTooManyColours() to refuse such a picture.
    QImage toIndexed() const;

    // Indexed image in the palette's colours by nearest colour; null for a null palette.
    QImage remap(QPointer<Palette> palette) const;

    // The snapped picture, Format_RGB32; null before setImage or a successful load.
    QImage image() const { return _image; }
    // Distinct snapped colours (opaque), in order of first use.
    QList<QRgb> colours() const { return _colours; }
    int colourCount() const { return int(_colours.size()); }
    // For each of colours(), the picture's own colour first met that snaps to
    // it (opaque): packing that one keeps the level a Next picture was drawn
    // in, where the snapped one may not (219 snaps to 224, a level higher).
    QList<QRgb> drawnColours() const { return _drawnColours; }
    bool hasTooManyColours() const { return _colours.size() > MaxColours; }

private:
    QImage _image;
    QList<QRgb> _colours;
    QList<QRgb> _drawnColours;
};
