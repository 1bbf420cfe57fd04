#pragma once

#include <QPoint>
#include <QRect>

class Canvas;
class CanvasPainter;
class Layer2Image;
class QMouseEvent;

// One mouse mode of a canvas. The canvas owns its tools; a tool changes the
// image only through the canvas's layer and reports every finished gesture
// through the canvas's edit protocol.
class CanvasTool
{
public:
    explicit CanvasTool(Canvas *canvas) : _canvas(canvas) {}
    virtual ~CanvasTool() = default;

    virtual void activate() {}
    virtual void mousePressed(QMouseEvent *) {}
    // True asks the canvas to repaint at once.
    virtual bool mouseMoved(QMouseEvent *) { return true; }
    virtual void mouseReleased(QMouseEvent *) {}
    // The gesture ends before its release: what it has drawn so far becomes
    // its step. Tools that act only on the release have nothing to keep.
    virtual void endGesture() {}
    // Draws into a temporary copy of the part of the image the canvas paints,
    // while the press pixel is in the image; origin is that part's top left
    // pixel in the image.
    virtual void drawPreview(Layer2Image &, QPoint) {}
    virtual void paintOverlay(CanvasPainter &) {}

protected:
    Canvas *canvas() const { return _canvas; }

private:
    Canvas *_canvas;
};

class DrawCanvasTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;
    void activate() override;
    void mousePressed(QMouseEvent *event) override;
    bool mouseMoved(QMouseEvent *event) override;
    void mouseReleased(QMouseEvent *event) override;
    void endGesture() override;

private:
    void plot();

    QPoint _lastPixel;
};

class SelectCanvasTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;
    void activate() override;
    void mousePressed(QMouseEvent *event) override;
    bool mouseMoved(QMouseEvent *event) override;
    void mouseReleased(QMouseEvent *event) override;
    void endGesture() override;
};

// Rectangle, line and circle: previewed from the press pixel to the current
// pixel while dragging, drawn in ink on release whatever the button.
class ShapeCanvasTool : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;
    void activate() override;
    void mouseReleased(QMouseEvent *event) override;
    // The shape shown is drawn, as a release there would draw it.
    void endGesture() override;
    void drawPreview(Layer2Image &part, QPoint origin) override;

protected:
    QRect shapeRect() const;
    // Draws the shape moved by -origin, which is where it lands on a part
    // of the image whose top left pixel is origin: the shapes are the same
    // wherever they are drawn.
    virtual void drawShape(Layer2Image &layer, QPoint origin) = 0;
    virtual QString editText() const = 0;
};

class RectangleCanvasTool final : public ShapeCanvasTool
{
public:
    RectangleCanvasTool(Canvas *canvas, bool filled) : ShapeCanvasTool(canvas), filled(filled) {}

    const bool filled;

protected:
    void drawShape(Layer2Image &layer, QPoint origin) override;
    QString editText() const override;
};

class LineCanvasTool final : public ShapeCanvasTool
{
public:
    using ShapeCanvasTool::ShapeCanvasTool;

protected:
    void drawShape(Layer2Image &layer, QPoint origin) override;
    QString editText() const override;
};

class CircleCanvasTool final : public ShapeCanvasTool
{
public:
    using ShapeCanvasTool::ShapeCanvasTool;

protected:
    void drawShape(Layer2Image &layer, QPoint origin) override;
    QString editText() const override;
};

class FillCanvasTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;
    void activate() override;
    void mouseReleased(QMouseEvent *event) override;
};

class PickCanvasTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;
    void activate() override;
    void mouseReleased(QMouseEvent *event) override;
};

class PasteCanvasTool final : public CanvasTool
{
public:
    using CanvasTool::CanvasTool;
    void mouseReleased(QMouseEvent *event) override;
    void paintOverlay(CanvasPainter &painter) override;
};
