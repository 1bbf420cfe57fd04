#pragma once

#include <QPainter>
#include <QSize>

#include <functional>

class Canvas;
class Layer2Image;

// Paints one paint event of a canvas: background, the zoomed image with the
// tool's preview, the checker overlay, grid lines and the paste preview.
class CanvasPainter
{
public:
    explicit CanvasPainter(Canvas *canvas);

    QPainter &painter() { return _painter; }

    // The preview draws into a temporary copy of the image's visible part,
    // given with that part's top left pixel in the image.
    void drawImage(const std::function<void(Layer2Image &, QPoint)> &preview);
    void drawCheckerboard();
    void drawGridLines();
    // The image centred on the cursor pixel, where a paste will put it.
    void drawPastePreview(const QImage &image);
    void drawSelectionFrame(const QRect &rect);

private:
    QPainter _painter;
    Canvas *_canvas;
    int _pixelHeight;
    QSize _cell;
};
