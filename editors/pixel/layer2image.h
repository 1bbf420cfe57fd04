#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

class Palette;

// The palette-indexed drawing surface under every pixel editor: one 8-bit
// indexed image and the pixel operations on it. Every operation skips the
// pixels that fall outside the image; none fails. Rectangles have inclusive
// right and bottom edges. Colours are palette indices 0 to 255.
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

private:
    void plot(int x, int y, int index)
    {
        if (x >= 0 && y >= 0 && x < _image.width() && y < _image.height())
            _image.scanLine(y)[x] = uchar(index);
    }

    QImage _image;
    int _ink = 1;
    int _paper = 0;
};
