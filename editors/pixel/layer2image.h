#pragma once

#include "model/keptpixels.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <vector>

class Palette;

// The palette-indexed drawing surface under every pixel editor: one 8-bit
// indexed image and the pixel operations on it. Every operation skips the
// pixels that fall outside the image; none fails. Rectangles have inclusive
// right and bottom edges. Colours are palette indices 0 to 255.
//
// Its picture may be shared with the document that shows it. So that no
// write copies the whole of it, the surface keeps a second picture of its
// own, brought up to date a tile at a time, and writes into whichever of the
// two nobody else holds. While keeping, the tiles an edit is about to change
// are kept as they were on their first write, and the edit's step takes what
// in them changed.
class Layer2Image : public QObject
{
    Q_OBJECT

public:
    Layer2Image(const QSize &size, QObject *parent = nullptr);

    int width() const { return _image.width(); }
    int height() const { return _image.height(); }
    QRect rect() const { return _image.rect(); }
    int pixelIndex(QPoint point) const;
    const QImage &image() const { return _image; }
    void setImage(const QImage &image);

    int ink() const { return _ink; }
    int paper() const { return _paper; }
    void setInk(int index);
    void setPaper(int index);
    // The palette must exist; its transparent index draws opaque here.
    void setPalette(QPointer<Palette> palette);

    // -1 draws the ink.
    void setPixel(QPoint point, int index = -1);
    void setPaperPixel(QPoint point);
    void fillRect(const QRect &rect, int index);
    void drawRect(const QRect &rect);
    // -1 draws the ink.
    void drawLine(int x1, int y1, int x2, int y2, int index = -1);
    void drawLine(QPoint from, QPoint to, int index = -1);
    // The rectangle is expected normalised.
    void drawEllipse(const QRect &rect);
    void floodFill(QPoint start, int index);

    // The whole image moves one pixel and the edge wraps around.
    void scrollLeft();
    void scrollRight();
    void scrollUp();
    void scrollDown();
    // Clockwise; meant for square images.
    void rotate90();
    // Quarter turns clockwise, then flip (upside down) and mirror (left to right).
    void transform(int angle, bool flip, bool mirror);
    // Moves every pixel, the ink and the paper into bank offset - 1.
    void remap(int offset);
    // Copies the source's indices, index 0 included, into the target rectangle.
    void paste(const QRect &target, const QImage &source);

    // Keeps what the writes from now on change, until takeKept.
    void startKeeping();
    bool isKeeping() const { return _keeping; }
    // The parts that the writes since startKeeping changed, before and after;
    // keeping stops.
    KeptPixels takeKept();
    // Writes kept parts back, as they were before their edit or after it.
    bool write(KeptPixels &kept, bool applied);
    // Spends the copy of the whole picture now, so that the next write,
    // while a document holds the picture, copies only what it changes.
    void prepareSpare();

private:
    static constexpr int TileSide = 32;

    void plot(int x, int y, int index)
    {
        if (x >= 0 && y >= 0 && x < _image.width() && y < _image.height()) {
            touchTile(x / TileSide + (y / TileSide) * _tilesAcross);
            _image.scanLine(y)[x] = uchar(index);
        }
    }

    // Before every write: the picture becomes one nobody else holds, and the
    // tiles of the area are kept and marked as differing from the spare.
    void touch(const QRect &area);
    void touchTile(int tile);
    // Before a write of every pixel, or a new picture in place of this one.
    void touchAll();
    // Before a write of every pixel in place.
    void touchAllWritable();
    void makeWritable();
    bool isSpareUsable() const;
    void syncSpare();
    void resetTiles();
    QRect tileRect(int tile) const;

    enum TileFlag : quint8 {
        Kept = 1,
        Stale = 2,
    };

    QImage _image;
    int _ink = 1;
    int _paper = 0;

    // The same pixels as _image but in the stale tiles, or all of them.
    QImage _spare;
    bool _spareAllStale = true;
    std::vector<int> _staleTiles;
    int _tilesAcross = 0;
    std::vector<quint8> _tiles;
    bool _keeping = false;
    // Every pixel as it was, once an edit writes them all.
    QByteArray _keptWhole;
    std::vector<int> _keptTiles;
    // TileSide x TileSide bytes for each kept tile, in the order kept.
    std::vector<uchar> _keptBytes;
};
