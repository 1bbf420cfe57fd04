/*
 * Defines the tools that turn the canvas's mouse gestures into picture edits. Each tool reads the
 * pixel under the cursor, the press pixel and the held buttons from the canvas, and edits its
 * layer between beginEdit and commitEdit, so each gesture becomes one undo step. The shape tools
 * preview into the visible part the painter hands them, then draw the same shape onto the real
 * layer when the gesture ends. endGesture is the path both a mouse release and Canvas::endGesture
 * take.
 */
#include "canvastool.h"

#include "canvas.h"
#include "canvaspainter.h"
#include "layer2image.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>

void DrawCanvasTool::activate()
{
    canvas()->setCursor(Qt::CrossCursor);
}

void DrawCanvasTool::plot()
{
    // Mouse events come far apart in a quick drag: join them as the Line tool would.
    const QPoint pixel = canvas()->cursorPixel();
    const Qt::MouseButtons buttons = canvas()->mouseButtons();
    // The left button is tested first, so with both buttons held the ink is drawn.
    if (buttons & Qt::LeftButton)
        canvas()->layer().drawLine(_lastPixel, pixel, canvas()->ink());
    else if (buttons & Qt::RightButton)
        canvas()->layer().drawLine(_lastPixel, pixel, canvas()->paper());
    _lastPixel = pixel;
}

void DrawCanvasTool::mousePressed(QMouseEvent *)
{
    // Starting the line at the press pixel makes the first plot a single-point line, so a click
    // without a drag still sets one pixel.
    _lastPixel = canvas()->cursorPixel();
    // The edit begins before the first pixel changes, so the step records the picture as it was
    // before the stroke.
    canvas()->beginEdit();
    plot();
    canvas()->update();
}

bool DrawCanvasTool::mouseMoved(QMouseEvent *)
{
    plot();
    return true;
}

void DrawCanvasTool::mouseReleased(QMouseEvent *)
{
    endGesture();
}

void DrawCanvasTool::endGesture()
{
    // The change is announced before commitEdit so listeners see the finished stroke before the
    // undo step is filed.
    Q_EMIT canvas()->imageChanged();
    canvas()->commitEdit(QObject::tr("Draw"), PixelEditCommand::NoMerge);
}

void SelectCanvasTool::activate()
{
    canvas()->setCursor(Qt::ArrowCursor);
}

void SelectCanvasTool::mousePressed(QMouseEvent *event)
{
    canvas()->startSelection(event->position().toPoint());
}

bool SelectCanvasTool::mouseMoved(QMouseEvent *event)
{
    canvas()->dragSelection(event->position().toPoint());
    return false;
}

void SelectCanvasTool::mouseReleased(QMouseEvent *event)
{
    // A right-button selection ends by opening the context menu at the release point in screen
    // coordinates instead of clearing the anchor.
    if (canvas()->mouseButtons() & Qt::RightButton)
        canvas()->showContextMenu(canvas()->mapToGlobal(event->position().toPoint()));
    else
        canvas()->resetSelectionAnchor();
}

void SelectCanvasTool::endGesture()
{
    canvas()->resetSelectionAnchor();
}

void ShapeCanvasTool::activate()
{
    canvas()->setCursor(Qt::CrossCursor);
    canvas()->resetShapePoints();
}

QRect ShapeCanvasTool::shapeRect() const
{
    const QPoint press = canvas()->pressPixel();
    const QPoint current = canvas()->currentPixel();
    // The two corners may lie in any order, so the rectangle is built from their minima and
    // maxima: a press at (5, 2) and a current pixel at (1, 7) give the rectangle from (1, 2) to
    // (5, 7).
    return QRect(QPoint(std::min(press.x(), current.x()), std::min(press.y(), current.y())),
                 QPoint(std::max(press.x(), current.x()), std::max(press.y(), current.y())));
}

void ShapeCanvasTool::drawPreview(Layer2Image &part, QPoint origin)
{
    // The part starts at origin in image coordinates, and drawShape subtracts it so the preview
    // lands where the shape will.
    drawShape(part, origin);
}

void ShapeCanvasTool::mouseReleased(QMouseEvent *)
{
    endGesture();
}

void ShapeCanvasTool::endGesture()
{
    canvas()->beginEdit();
    // The real layer starts at pixel (0, 0), so a zero origin draws the shape at its image
    // coordinates.
    drawShape(canvas()->layer(), QPoint());
    // The shape points are reset after drawing, since drawShape reads them through pressPixel and
    // currentPixel.
    canvas()->resetShapePoints();
    canvas()->update();
    Q_EMIT canvas()->imageChanged();
    canvas()->commitEdit(editText(), PixelEditCommand::NoMerge);
}

void RectangleCanvasTool::drawShape(Layer2Image &layer, QPoint origin)
{
    if (filled)
        layer.fillRect(shapeRect().translated(-origin), canvas()->ink());
    else
        layer.drawRect(shapeRect().translated(-origin));
}

QString RectangleCanvasTool::editText() const
{
    return filled ? QObject::tr("Filled Rectangle") : QObject::tr("Rectangle");
}

void LineCanvasTool::drawShape(Layer2Image &layer, QPoint origin)
{
    layer.drawLine(canvas()->pressPixel() - origin, canvas()->currentPixel() - origin);
}

QString LineCanvasTool::editText() const
{
    return QObject::tr("Line");
}

void CircleCanvasTool::drawShape(Layer2Image &layer, QPoint origin)
{
    layer.drawEllipse(shapeRect().translated(-origin));
}

QString CircleCanvasTool::editText() const
{
    return QObject::tr("Circle");
}

void FillCanvasTool::activate()
{
    canvas()->setCursor(QCursor(QPixmap(QStringLiteral(":/FillCursor")), 29, 26));
}

void FillCanvasTool::mouseReleased(QMouseEvent *)
{
    canvas()->beginEdit();
    const Qt::MouseButtons buttons = canvas()->mouseButtons();
    // With both buttons held the ink wins, as in Draw and Pick: a paper fill
    // after the ink fill would flood on into the ink around the area.
    if (buttons & Qt::LeftButton)
        canvas()->layer().floodFill(canvas()->cursorPixel(), canvas()->ink());
    else if (buttons & Qt::RightButton)
        canvas()->layer().floodFill(canvas()->cursorPixel(), canvas()->paper());
    canvas()->redraw(true);
    canvas()->commitEdit(QObject::tr("Fill"), PixelEditCommand::NoMerge);
}

void PickCanvasTool::activate()
{
    canvas()->setCursor(QCursor(QPixmap(QStringLiteral(":/PickerCursor")), 5, 28));
}

void PickCanvasTool::mouseReleased(QMouseEvent *)
{
    const QPoint pixel = canvas()->cursorPixel();
    // cursorPixel lies outside the image when the cursor is left of, above, beyond or below it,
    // and then no colour is picked.
    if (!canvas()->layer().rect().contains(pixel))
        return;
    const int index = canvas()->layer().pixelIndex(pixel);
    const Qt::MouseButtons buttons = canvas()->mouseButtons();
    if (buttons & Qt::LeftButton)
        canvas()->pickInk(index);
    else if (buttons & Qt::RightButton)
        canvas()->pickPaper(index);
}

void PasteCanvasTool::mouseReleased(QMouseEvent *)
{
    canvas()->pasteAtCursor();
}

void PasteCanvasTool::paintOverlay(CanvasPainter &painter)
{
    const QImage image = canvas()->clipboardImage();
    // Nothing is previewed while the clipboard holds no picture.
    if (!image.isNull())
        painter.drawPastePreview(image);
}
