#pragma once

#include "canvasclipboard.h"
#include "layer2image.h"

#include "history/pixeleditcommand.h"
#include "model/lumivex.h"
#include "widgets/gestureguard.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class CanvasTool;
class Palette;
class QRubberBand;

// The zoomable pixel-editing widget of the image editor and the tile and
// sprite docks. It shows one Layer2Image enlarged by an integer zoom, lets
// the current tool edit it, and reports every finished edit once through
// edited, from which the owner builds its undo step.
class Canvas : public QWidget
{
    Q_OBJECT

public:
    Canvas(const QSize &size, QWidget *parent = nullptr);
    ~Canvas() override;

    // The command dispatch of the tool buttons.
    void setMode(Lumivex::Ui::ToolButton id, bool checked = false);
    void setPalette(QPointer<Palette> palette);
    void setImageType(Lumivex::Ui::ImageType type);
    void setTallPixels(bool tall);

    const QImage &image() const { return _layer.image(); }
    Layer2Image &layer() { return _layer; }
    const Layer2Image &layer() const { return _layer; }

    // Arrow keys scroll and Escape cancels; the event is never consumed.
    // Owners call it on ShortcutOverride.
    bool keyPress(QKeyEvent *event);

    int zoom() const { return _zoom; }
    int pixelHeight() const { return _tallPixels ? 2 * _zoom : _zoom; }
    QPoint scrollOffset() const { return _scrollOffset; }
    QRect displayRect() const { return _displayRect; }
    QPoint cursorPixel() const { return _cursorPixel; }
    QPoint pressPixel() const { return _pressPixel; }
    QPoint currentPixel() const { return _currentPixel; }
    Qt::MouseButtons mouseButtons() const { return _mouseButtons; }
    int ink() const { return _ink; }
    int paper() const { return _paper; }
    // Hides QWidget::palette on purpose: the canvas's palette is the image's.
    QPointer<Palette> palette() const { return _palette; }
    Lumivex::Ui::ImageType imageType() const { return _imageType; }
    bool isSelectionVisible() const;

    void resetShapePoints();
    void resetSelectionAnchor();
    void startSelection(QPoint point);
    void dragSelection(QPoint point);
    void showContextMenu(QPoint global);
    // Floor division, so that a point left of or above the image maps outside it.
    QPoint pixelAt(QPoint point) const;
    QRect selectionRect() const;
    QImage selectedImage() const;
    QImage clipboardImage() const;
    CanvasClipboard *clipboard() const { return _clipboard; }

    // Ends an open mouse gesture as the step it has made so far; the rest of
    // its drag and its release then do nothing, and the next press starts
    // afresh. A change of tool, picture, palette or document mid-gesture
    // comes here first, so the stroke is filed under the picture it was
    // drawn on and no tool gets another tool's gesture.
    void endGesture();
    void beginEdit();
    void commitEdit(const QString &text, int kind);
    // Writes the parts an edit kept, as they were before it or after it, and
    // reports the change as an edit does; false for parts of another picture.
    bool writeKept(KeptPixels &kept, bool applied);
    void applyTransform(const QString &text, int kind, const std::function<void()> &change);
    void redraw(bool notify);
    void pickInk(int index);
    void pickPaper(int index);
    void eraseSelected();
    void fillSelected();
    void pasteAtCursor();

    QSize sizeHint() const override;

Q_SIGNALS:
    // The largest useful first column and row; zero or negative when all is visible.
    void scrollValuesChanged(int horizontal, int vertical);
    void scrollPositionChanged(QPoint pos);
    void imageChanged();
    // The parts of the picture the edit changed, before and after.
    void edited(QString text, KeptPixels kept, PixelEditCommand::Kind kind);
    void foregroundPicked(int index);
    void backgroundPicked(int index);

public Q_SLOTS:
    // Sets the first visible row; owners connect the vertical scroll bar to it.
    void setHorizontalPosition(int pos);
    // Sets the first visible column; owners connect the horizontal scroll bar to it.
    void setVerticalPosition(int pos);
    void selectAll();
    void selectNone();
    void cut();
    void copy();
    void paste();
    void setPasteMode(QUuid paletteId);
    void setZoomLevel(int level);
    void setGridLinesVisible(bool visible);
    void setInk(int index);
    void setPaper(int index);
    void setImage(QImage image);
    void paletteChanged(int first, int last, QColor colour);
    void remap(int offset);

private Q_SLOTS:
    void updatePalette(int index, QColor colour, bool priority);
    void clipboardCopied(bool cut);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void layoutImage();
    void scrollBy(QPoint delta);
    void zoomIn();
    void zoomOut();
    void setRubberBand(QPoint a, QPoint b);
    void clampScrollOffset();
    QPoint scrollLimit() const;
    void setTool(Lumivex::Ui::ToolButton id);
    // Leaves paste mode for the tool chosen before it, and drops the selection.
    void cancel();

    QPointer<Palette> _palette;
    Layer2Image _layer;
    QMenu _menu;
    bool _checkerboard = false;
    bool _gridLines = false;
    int _zoom = 16;
    bool _tallPixels = false;
    int _ink = 1;
    int _paper = 0;
    Lumivex::Ui::ImageType _imageType = Lumivex::Ui::Full256;
    QPoint _scrollOffset;
    QPoint _cursorPixel;
    QPoint _selectionAnchor;
    QRect _displayRect;
    Qt::MouseButtons _mouseButtons;
    QRubberBand *_rubberBand;
    QPointer<CanvasClipboard> _clipboard;
    QPoint _pressPixel;
    QPoint _currentPixel;
    // Makes the layer's spare copy of a new picture once it shows.
    QTimer _spareTimer;
    QHash<Lumivex::Ui::ToolButton, std::shared_ptr<CanvasTool>> _tools;
    CanvasTool *_tool = nullptr;
    CanvasTool *_toolBeforePaste = nullptr;
    // Undo and redo wait while a press is open.
    GestureGuard _gestureGuard;
    // The press or release itself may change the tool (Pick returns to Draw).
    bool _handlingMouse = false;
};
