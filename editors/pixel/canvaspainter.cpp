#include "canvaspainter.h"

#include "canvas.h"
#include "floordivision.h"
#include "layer2image.h"

#include "model/palette.h"

#include <algorithm>
#include <cmath>

CanvasPainter::CanvasPainter(Canvas *canvas)
    : _painter(canvas)
    , _canvas(canvas)
    , _pixelHeight(canvas->pixelHeight())
    , _cell(std::max(canvas->zoom(), 16), std::max(_pixelHeight, 16))
{
    _painter.setRenderHint(QPainter::Antialiasing);
    _painter.setPen(Qt::NoPen);
    _painter.fillRect(canvas->rect(), canvas->QWidget::palette().color(QPalette::Window));
}

void CanvasPainter::drawImage(const std::function<void(Layer2Image &, QPoint)> &preview)
{
    const Layer2Image &layer = _canvas->layer();
    const QRect display = _canvas->displayRect();
    const QRect source(_canvas->scrollOffset(),
                       QSize(display.width() / _canvas->zoom(), display.height() / _pixelHeight));
    const QRect visible = source.intersected(layer.rect());
    if (visible.isEmpty())
        return;
    // Only the visible part is copied, previewed on, coloured and scaled, so
    // that a paint costs what it shows whatever the image's size.
    Layer2Image part(QSize(1, 1));
    part.setImage(layer.image().copy(visible));
    part.setInk(_canvas->ink());
    part.setPaper(_canvas->paper());
    if (preview)
        preview(part, visible.topLeft());
    const QRectF target(display.left(), display.top(), visible.width() * _canvas->zoom(),
                        visible.height() * _pixelHeight);
    _painter.drawImage(target, part.image().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void CanvasPainter::drawCheckerboard()
{
    static const QColor colours[2] = {QColor(64, 64, 64, 80), QColor(80, 80, 80, 80)};
    const QRect display = _canvas->displayRect();
    if (display.isEmpty())
        return;
    // Cells start at the display's corner, and the last ones run past its
    // right and bottom edges. Their colour follows the cell's widget position.
    const int across = (display.right() - display.left() + _cell.width() - 1) / _cell.width();
    const int down = (display.bottom() - display.top() + _cell.height() - 1) / _cell.height();
    const QRect area(display.topLeft(), QSize(across * _cell.width(), down * _cell.height()));

    // One tile of two by two cells, laid from the display's corner in a single
    // fill: thousands of small translucent rectangles would cost a frame.
    const int firstColumn = display.left() / _cell.width();
    const int firstRow = display.top() / _cell.height();
    QImage tile(_cell.width() * 2, _cell.height() * 2, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            for (int y = 0; y < _cell.height(); ++y) {
                const QRgb colour = colours[((firstRow + row) ^ (firstColumn + column)) & 1].rgba();
                auto *line = reinterpret_cast<QRgb *>(tile.scanLine(row * _cell.height() + y));
                std::fill(line + column * _cell.width(), line + (column + 1) * _cell.width(),
                          qPremultiply(colour));
            }
    QBrush brush(tile);
    brush.setTransform(QTransform::fromTranslate(display.left(), display.top()));
    _painter.save();
    _painter.setRenderHint(QPainter::Antialiasing, false);
    _painter.fillRect(area, brush);
    _painter.restore();
}

void CanvasPainter::drawGridLines()
{
    const QRect display = _canvas->displayRect();
    if (display.isEmpty())
        return;
    // One cell with a line along its top and left edge, laid from the display's
    // corner in a single fill. Every separate line would be blended on its
    // own, and a few hundred of them cost more than a frame on a large view.
    const QRgb colour = qPremultiply(qRgba(255, 255, 255, 48));
    QImage tile(_cell, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    std::fill_n(reinterpret_cast<QRgb *>(tile.scanLine(0)), _cell.width(), colour);
    for (int y = 1; y < _cell.height(); ++y)
        reinterpret_cast<QRgb *>(tile.scanLine(y))[0] = colour;
    QBrush brush(tile);
    brush.setTransform(QTransform::fromTranslate(display.left(), display.top()));
    _painter.save();
    _painter.setRenderHint(QPainter::Antialiasing, false);
    _painter.fillRect(display, brush);
    _painter.restore();
}

void CanvasPainter::drawPastePreview(const QImage &image)
{
    const QRect display = _canvas->displayRect();
    _painter.setClipRect(display, Qt::ReplaceClip);

    const int zoom = _canvas->zoom();
    const QPoint cursor = _canvas->cursorPixel();
    const QPoint scroll = _canvas->scrollOffset();
    const qint64 left = qint64(zoom) * (cursor.x() - scroll.x() - image.width() / 2) + display.left();
    const qint64 top = qint64(_pixelHeight) * (cursor.y() - scroll.y() - image.height() / 2) + display.top();
    const qint64 width = qint64(image.width()) * zoom;
    const qint64 height = qint64(image.height()) * _pixelHeight;

    // Only the image pixels that land in the display are coloured and scaled:
    // a huge picture then costs no more on a mouse move than a small one.
    const qint64 firstColumn = std::clamp<qint64>(floorDivision(display.left() - left, zoom), 0, image.width());
    const qint64 firstRow = std::clamp<qint64>(floorDivision(display.top() - top, _pixelHeight), 0, image.height());
    const qint64 lastColumn = std::clamp<qint64>(floorDivision(display.right() - left, zoom) + 1, 0, image.width());
    const qint64 lastRow = std::clamp<qint64>(floorDivision(display.bottom() - top, _pixelHeight) + 1, 0, image.height());
    if (lastColumn > firstColumn && lastRow > firstRow) {
        QImage part = image.copy(int(firstColumn), int(firstRow), int(lastColumn - firstColumn),
                                 int(lastRow - firstRow));
        if (_canvas->palette())
            part.setColorTable(_canvas->palette()->colourTable());
        const QRectF partTarget(double(left + firstColumn * zoom), double(top + firstRow * _pixelHeight),
                                double(part.width()) * zoom, double(part.height()) * _pixelHeight);
        _painter.drawImage(partTarget, part.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // The frame of a picture far larger than the display is cut to just past it.
    const auto across = [&display](qint64 x) {
        return int(std::clamp<qint64>(x, display.left() - 4, display.right() + 4));
    };
    const auto down = [&display](qint64 y) {
        return int(std::clamp<qint64>(y, display.top() - 4, display.bottom() + 4));
    };
    const QRect frame(QPoint(across(left), down(top)), QPoint(across(left + width - 1), down(top + height - 1)));
    drawSelectionFrame(frame);

    _painter.setClipRect(_canvas->rect(), Qt::ReplaceClip);
}

void CanvasPainter::drawSelectionFrame(const QRect &rect)
{
    const QRect inner(QPoint(rect.left(), rect.top()), QPoint(rect.right() - 1, rect.bottom() - 1));
    const QRect shifted(QPoint(rect.left() + 1, rect.top() + 1), QPoint(rect.right(), rect.bottom()));
    _painter.setBrush(Qt::NoBrush);
    _painter.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    _painter.drawRect(inner);
    _painter.drawRect(shifted);
    _painter.setPen(QPen(Qt::white, 2.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    _painter.drawRect(inner);
    _painter.setPen(Qt::NoPen);
}
