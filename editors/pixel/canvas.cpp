/*
 * An indexed-colour pixel editor widget that maps widget points to image pixels through a zoom, a
 * pixel height and a scroll offset, and hands mouse input to the current tool. Edits go through
 * _layer: beginEdit starts keeping changed pixels, the change runs, and commitEdit emits edited
 * with what was kept as one step. The selection is a rubber band over the display rectangle,
 * snapped to whole pixels; cut, erase, fill and copy read it through selectionRect. Paste mode
 * swaps in the paste tool and remembers the earlier tool so that cancel can return to it.
 */
#include "canvas.h"

#include "canvaspainter.h"
#include "canvastool.h"
#include "floordivision.h"

#include "model/palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

using namespace Lumivex::Ui;

namespace {

int sign(int value)
{
    // Any positive delta gives 2 and any negative one -2, so one wheel notch scrolls two pixels.
    return value > 0 ? 2 : value < 0 ? -2 : 0;
}

} // namespace

Canvas::Canvas(const QSize &size, QWidget *parent)
    : QWidget(parent)
    , _layer(size, this)
    , _menu(this)
    , _selectionAnchor(-1, -1)
    , _rubberBand(new QRubberBand(QRubberBand::Rectangle, this))
    , _clipboard(new CanvasClipboard(this))
{
    _rubberBand->hide();
    // One tool per button, each kept alive by the hash; _tool points into it.
    _tools.insert(Draw, std::make_shared<DrawCanvasTool>(this));
    _tools.insert(Select, std::make_shared<SelectCanvasTool>(this));
    _tools.insert(Rectangle, std::make_shared<RectangleCanvasTool>(this, false));
    _tools.insert(RectangleFill, std::make_shared<RectangleCanvasTool>(this, true));
    _tools.insert(Line, std::make_shared<LineCanvasTool>(this));
    _tools.insert(Circle, std::make_shared<CircleCanvasTool>(this));
    _tools.insert(Fill, std::make_shared<FillCanvasTool>(this));
    _tools.insert(Pick, std::make_shared<PickCanvasTool>(this));
    _tools.insert(Paste, std::make_shared<PasteCanvasTool>(this));
    _tool = _tools.value(Draw).get();
    // Before any paste, cancel returns to Draw.
    _toolBeforePaste = _tool;

    setInk(1);
    setPaper(0);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent draws the whole widget itself, background included, so Qt need not clear it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse tracking delivers moves with no button held, so the cursor pixel and tool previews
    // follow the pointer.
    setAttribute(Qt::WA_MouseTracking);

    // The whole copy a new picture needs before its first edit is made once
    // it shows, so that the first press copies only what it paints.
    _spareTimer.setSingleShot(true);
    // An interval of 0 runs prepareSpare once control returns to the event loop, after setImage
    // has finished.
    _spareTimer.setInterval(0);
    connect(&_spareTimer, &QTimer::timeout, this, [this] { _layer.prepareSpare(); });

    connect(_clipboard, &CanvasClipboard::pasted, this, &Canvas::setPasteMode);
    connect(_clipboard, &CanvasClipboard::copied, this, &Canvas::clipboardCopied);

    connect(_menu.addAction(tr("Cut")), &QAction::triggered, _clipboard, &CanvasClipboard::copyToClipboard);
    connect(_menu.addAction(tr("Copy")), &QAction::triggered, _clipboard, &CanvasClipboard::copyToClipboard);
    connect(_menu.addAction(tr("Paste")), &QAction::triggered, _clipboard, &CanvasClipboard::pasteFromClipboard);
    _menu.addSeparator();
    connect(_menu.addAction(tr("Select All")), &QAction::triggered, this, &Canvas::selectAll);
    connect(_menu.addAction(tr("Select None")), &QAction::triggered, this, &Canvas::selectNone);
    _menu.addSeparator();
    connect(_menu.addAction(tr("Erase")), &QAction::triggered, this, &Canvas::eraseSelected);
    connect(_menu.addAction(tr("Fill")), &QAction::triggered, this, &Canvas::fillSelected);
}

Canvas::~Canvas() = default;

void Canvas::setTool(ToolButton id)
{
    // A different tool ends the open gesture first, so the old tool closes its stroke before it is
    // replaced; activate runs even when the tool is the same.
    CanvasTool *next = _tools.value(id).get();
    if (next != _tool)
        endGesture();
    _tool = next;
    _tool->activate();
}

void Canvas::setMode(ToolButton id, bool checked)
{
    // Every mode except Cut and Copy drops the selection, since those two act on it.
    if (id != Cut && id != Copy)
        selectNone();

    switch (id) {
    case Draw:
    case Line:
    case Rectangle:
    case RectangleFill:
    case Circle:
    case Select:
    case Fill:
    case Pick:
        setTool(id);
        break;
    case Paste:
        _clipboard->pasteFromClipboard();
        break;
    case Grid:
        _checkerboard = checked;
        break;
    case ZoomIn:
        zoomIn();
        break;
    case ZoomOut:
        zoomOut();
        break;
    case RotateCW:
        // The kind passed here travels with edited: rotations, flips and mirrors use NoMerge, and
        // scrolls use Scroll.
        applyTransform(tr("Rotate"), PixelEditCommand::NoMerge, [this] { _layer.transform(90, false, false); });
        break;
    case RotateCCW:
        applyTransform(tr("Rotate"), PixelEditCommand::NoMerge, [this] { _layer.transform(270, false, false); });
        break;
    case MoveUp:
        applyTransform(tr("Scroll"), PixelEditCommand::Scroll, [this] { _layer.scrollUp(); });
        break;
    case MoveDown:
        applyTransform(tr("Scroll"), PixelEditCommand::Scroll, [this] { _layer.scrollDown(); });
        break;
    case MoveLeft:
        applyTransform(tr("Scroll"), PixelEditCommand::Scroll, [this] { _layer.scrollLeft(); });
        break;
    case MoveRight:
        applyTransform(tr("Scroll"), PixelEditCommand::Scroll, [this] { _layer.scrollRight(); });
        break;
    case Cut:
        _clipboard->copyToClipboard();
        eraseSelected();
        break;
    case Copy:
        _clipboard->copyToClipboard();
        break;
    case Flip:
        applyTransform(tr("Flip"), PixelEditCommand::NoMerge, [this] { _layer.transform(0, true, false); });
        break;
    case Mirror:
        applyTransform(tr("Mirror"), PixelEditCommand::NoMerge, [this] { _layer.transform(0, false, true); });
        break;
    default:
        // Buttons not handled above are only logged by name.
        qInfo().noquote() << "PaintCanvas::setMode(" << QMetaEnum::fromType<ToolButton>().valueToKey(id) << ")";
        break;
    }

    update();
    if (id != Select && id != Paste)
        _rubberBand->hide();
}

void Canvas::setPalette(QPointer<Palette> palette)
{
    if (palette != _palette)
        endGesture();
    // The old palette's signals to this canvas are cut, so only the current palette's colour
    // changes redraw it.
    if (_palette)
        _palette->disconnect(this);
    _palette = palette;
    if (_palette) {
        _layer.setPalette(_palette);
        connect(_palette, &Palette::colourChanged, this, &Canvas::updatePalette);
    }
    update();
}

void Canvas::setImageType(ImageType type)
{
    _imageType = type;
    update();
}

void Canvas::setTallPixels(bool tall)
{
    _tallPixels = tall;
    update();
}

bool Canvas::isSelectionVisible() const
{
    return !_rubberBand->isHidden();
}

bool Canvas::keyPress(QKeyEvent *event)
{
    // Only plain keys are handled: arrows scroll by one pixel and Escape cancels. It returns false
    // even for keys it handled.
    if (event->modifiers() != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
        // scrollBy subtracts the delta, so Left lowers the x offset by one and shows the column to
        // the left.
        scrollBy(QPoint(1, 0));
        break;
    case Qt::Key_Up:
        scrollBy(QPoint(0, 1));
        break;
    case Qt::Key_Right:
        scrollBy(QPoint(-1, 0));
        break;
    case Qt::Key_Down:
        scrollBy(QPoint(0, -1));
        break;
    case Qt::Key_Escape:
        cancel();
        break;
    default:
        break;
    }
    return false;
}

void Canvas::resetShapePoints()
{
    // (-1, -1) marks no shape; paintEvent draws a tool preview only while _pressPixel lies inside
    // the image.
    _pressPixel = QPoint(-1, -1);
    _currentPixel = QPoint(-1, -1);
}

void Canvas::resetSelectionAnchor()
{
    _selectionAnchor = QPoint(-1, -1);
}

void Canvas::startSelection(QPoint point)
{
    _selectionAnchor = point;
    dragSelection(point);
}

void Canvas::dragSelection(QPoint point)
{
    // Only a left-button drag that started with an anchor moves the band.
    if ((_mouseButtons & Qt::LeftButton) && _selectionAnchor != QPoint(-1, -1))
        setRubberBand(_selectionAnchor, point);
}

void Canvas::setRubberBand(QPoint a, QPoint b)
{
    const int height = pixelHeight();
    const auto snapX = [this](int x) {
        // Snaps to the left edge of the zoomed pixel that holds x; floor division keeps points
        // left of the display rect correct. Example: with left 10 and zoom 8, x 27 gives 10 + 8*2
        // = 26, and x 5 gives 10 + 8*(-1) = 2.
        return _displayRect.left() + _zoom * int(floorDivision(x - _displayRect.left(), _zoom));
    };
    const auto snapY = [this, height](int y) {
        return _displayRect.top() + height * int(floorDivision(y - _displayRect.top(), height));
    };
    const int ax = snapX(a.x());
    const int bx = snapX(b.x());
    const int ay = snapY(a.y());
    const int by = snapY(b.y());
    // Clamped to the display rectangle, so a drag past an edge stops at the shown image's border.
    const int left = std::max(std::min(ax, bx), _displayRect.left());
    const int top = std::max(std::min(ay, by), _displayRect.top());
    const int right = std::min(std::max(ax, bx), _displayRect.right());
    const int bottom = std::min(std::max(ay, by), _displayRect.bottom());
    _rubberBand->setGeometry(QRect(QPoint(left, top), QPoint(right, bottom)));
    // A band thinner than a pixel selects none: shown, it would promise a
    // selection that Copy and Cut do not see.
    _rubberBand->setVisible(!selectionRect().isEmpty());
}

void Canvas::showContextMenu(QPoint global)
{
    _menu.exec(global);
}

QPoint Canvas::pixelAt(QPoint point) const
{
    return QPoint(int(floorDivision(point.x() - _displayRect.left(), _zoom)) + _scrollOffset.x(),
                  int(floorDivision(point.y() - _displayRect.top(), pixelHeight())) + _scrollOffset.y());
}

QRect Canvas::selectionRect() const
{
    const QRect band = _rubberBand->geometry();
    // The band is measured in whole pixels: a 24-by-16 band at zoom 8 and pixel height 8 covers 3
    // by 2 cells, and intersecting with the layer drops cells outside the image.
    const QRect cells(pixelAt(band.topLeft()), QSize(band.width() / _zoom, band.height() / pixelHeight()));
    return cells.intersected(_layer.rect());
}

QImage Canvas::selectedImage() const
{
    // Without a visible selection the whole image is taken.
    return isSelectionVisible() ? _layer.image().copy(selectionRect()) : _layer.image().copy();
}

QImage Canvas::clipboardImage() const
{
    return _clipboard ? _clipboard->image() : QImage();
}

void Canvas::endGesture()
{
    // With no button held there is nothing to end. Inside a mouse handler the tool is already
    // handling the event, so ending it from there is skipped.
    if (_handlingMouse || _mouseButtons == Qt::NoButton)
        return;
    _tool->endGesture();
    _mouseButtons = Qt::NoButton;
    resetShapePoints();
    update();
}

void Canvas::beginEdit()
{
    _layer.startKeeping();
}

void Canvas::commitEdit(const QString &text, int kind)
{
    // Without a beginEdit there is nothing kept to emit.
    if (!_layer.isKeeping())
        return;
    const KeptPixels kept = _layer.takeKept();
    // An edit that kept no pixel emits nothing, so it makes no empty step.
    if (!kept.isEmpty())
        Q_EMIT edited(text, kept, PixelEditCommand::Kind(kind));
}

bool Canvas::writeKept(KeptPixels &kept, bool applied)
{
    // Only a write that the layer accepts redraws and emits imageChanged.
    if (!_layer.write(kept, applied))
        return false;
    redraw(true);
    return true;
}

void Canvas::applyTransform(const QString &text, int kind, const std::function<void()> &change)
{
    // Its snapshot would take the place of an open stroke's.
    endGesture();
    // Keeping starts just before the change and is taken just after it, so the step holds exactly
    // the pixels this change made.
    beginEdit();
    change();
    redraw(true);
    commitEdit(text, kind);
}

void Canvas::redraw(bool notify)
{
    update();
    if (notify)
        Q_EMIT imageChanged();
}

void Canvas::pickInk(int index)
{
    setInk(index);
    Q_EMIT foregroundPicked(index);
}

void Canvas::pickPaper(int index)
{
    setPaper(index);
    Q_EMIT backgroundPicked(index);
}

void Canvas::eraseSelected()
{
    if (!isSelectionVisible())
        return;
    applyTransform(tr("Erase"), PixelEditCommand::NoMerge,
                   [this] { _layer.fillRect(selectionRect(), _layer.paper()); });
}

void Canvas::fillSelected()
{
    if (!isSelectionVisible())
        return;
    applyTransform(tr("Fill"), PixelEditCommand::NoMerge,
                   [this] { _layer.fillRect(selectionRect(), _layer.ink()); });
}

void Canvas::pasteAtCursor()
{
    const QImage image = clipboardImage();
    if (image.isNull())
        return;
    // Centred on the cursor pixel: a 5-by-3 image at cursor (10, 10) lands at (8, 9).
    const QRect target(_cursorPixel - QPoint(image.width() / 2, image.height() / 2), image.size());
    // The lambda takes target and image by reference; applyTransform calls it before returning.
    applyTransform(tr("Paste"), PixelEditCommand::NoMerge, [this, &target, &image] { _layer.paste(target, image); });
}

QSize Canvas::sizeHint() const
{
    // Each image pixel is _zoom screen pixels wide and pixelHeight() tall.
    return QSize(_layer.width() * _zoom, _layer.height() * pixelHeight());
}

void Canvas::setHorizontalPosition(int pos)
{
    _scrollOffset.setY(pos);
    clampScrollOffset();
    update();
}

void Canvas::setVerticalPosition(int pos)
{
    _scrollOffset.setX(pos);
    clampScrollOffset();
    update();
}

void Canvas::selectAll()
{
    _selectionAnchor = _displayRect.topLeft();
    // Adding one to the bottom-right corner reaches the far edge of the last pixel; setRubberBand
    // then clamps it back inside the rect.
    setRubberBand(_selectionAnchor, _displayRect.bottomRight() + QPoint(1, 1));
}

void Canvas::selectNone()
{
    _rubberBand->hide();
    _selectionAnchor = QPoint(-1, -1);
}

void Canvas::cut()
{
    _clipboard->copyToClipboard();
    eraseSelected();
}

void Canvas::copy()
{
    _clipboard->copyToClipboard();
}

void Canvas::paste()
{
    _clipboard->pasteFromClipboard();
}

void Canvas::setPasteMode(QUuid paletteId)
{
    const QUuid own = _palette ? _palette->id() : QUuid();
    if (paletteId != own)
        qInfo() << "Pasting to image with different palette";
    endGesture();
    _rubberBand->hide();
    CanvasTool *paste = _tools.value(Paste).get();
    // Repeated pastes keep the tool from before the first one, so cancel never returns to the
    // paste tool itself.
    if (_tool != paste)
        _toolBeforePaste = _tool;
    _tool = paste;
}

void Canvas::cancel()
{
    // Back to the tool the owner's tool buttons still show: entering paste
    // mode never changed them.
    if (_tool == _tools.value(Paste).get()) {
        endGesture();
        _tool = _toolBeforePaste;
        _tool->activate();
    }
    selectNone();
    update();
}

void Canvas::setZoomLevel(int level)
{
    // The zoom stays between 1 and 64 screen pixels per image pixel.
    _zoom = std::clamp(level, 1, 64);
    layoutImage();
}

void Canvas::setGridLinesVisible(bool visible)
{
    _gridLines = visible;
    update();
}

void Canvas::setInk(int index)
{
    _ink = index;
    _layer.setInk(index);
}

void Canvas::setPaper(int index)
{
    _paper = index;
    _layer.setPaper(index);
}

void Canvas::setImage(QImage image)
{
    endGesture();
    _layer.setImage(image);
    // The image's own colour table may predate the palette; the palette's colours show.
    if (_palette)
        _layer.setPalette(_palette);
    layoutImage();
    redraw(true);
    // Restarted for each new image, so the spare copy is made from it.
    _spareTimer.start();
}

void Canvas::paletteChanged(int, int, QColor)
{
    if (_palette)
        _layer.setPalette(_palette);
    update();
}

void Canvas::remap(int offset)
{
    // Only Offset16 images are remapped.
    if (_imageType != Offset16)
        return;
    _layer.remap(offset);
    // Keeps the low four bits and moves ink and paper into the 16-colour block for the offset:
    // offset 3 gives 0x20, so ink 0x15 becomes 0x25; offset 0 gives 0xF0.
    const int bank = ((offset - 1) * 16) & 0xF0;
    _ink = (_ink & 0x0F) | bank;
    _paper = (_paper & 0x0F) | bank;
    update();
}

void Canvas::updatePalette(int, QColor, bool)
{
    if (_palette)
        _layer.setPalette(_palette);
    update();
}

void Canvas::clipboardCopied(bool cut)
{
    // A plain copy leaves the image as it is; a cut erases the selection and notifies.
    if (!cut)
        return;
    eraseSelected();
    Q_EMIT imageChanged();
}

QPoint Canvas::scrollLimit() const
{
    // The largest offset that still fills the view: a 64-pixel-wide image in a 32-column view
    // scrolls from 0 to 32, and an image that fits scrolls not at all.
    return QPoint(std::max(0, _layer.width() - _displayRect.width() / _zoom),
                  std::max(0, _layer.height() - _displayRect.height() / pixelHeight()));
}

void Canvas::clampScrollOffset()
{
    const QPoint limit = scrollLimit();
    _scrollOffset = QPoint(std::clamp(_scrollOffset.x(), 0, limit.x()), std::clamp(_scrollOffset.y(), 0, limit.y()));
}

void Canvas::layoutImage()
{
    const int height = pixelHeight();
    const int columns = width() / _zoom;
    const int rows = QWidget::height() / height;

    // Each axis on its own: an axis where the whole image fits shows it whole
    // from offset 0, the other shows the rounded view and scrolls.
    QSize displayed(columns * _zoom, rows * height);
    // Example: a 32-pixel-wide image in a 40-column widget is shown 32 * zoom wide with an x
    // offset of 0.
    if (_layer.width() <= columns) {
        displayed.setWidth(_layer.width() * _zoom);
        _scrollOffset.setX(0);
    }
    if (_layer.height() <= rows) {
        displayed.setHeight(_layer.height() * height);
        _scrollOffset.setY(0);
    }
    // The shown area is centred in the widget, and the space around it stays background.
    _displayRect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, displayed, rect());
    clampScrollOffset();
    update();
    // Zero or a negative value means that axis fits and does not scroll.
    Q_EMIT scrollValuesChanged(_layer.width() - columns, _layer.height() - rows);
}

void Canvas::scrollBy(QPoint delta)
{
    _scrollOffset -= delta;
    clampScrollOffset();
    update();
    Q_EMIT scrollPositionChanged(_scrollOffset);
}

void Canvas::zoomIn()
{
    // Zoom steps by 2 (1, 3, 5 and on), capped at 64; zooming out from 2 or less goes to 1.
    _zoom = std::min(_zoom + 2, 64);
    layoutImage();
}

void Canvas::zoomOut()
{
    _zoom = _zoom < 3 ? 1 : _zoom - 2;
    layoutImage();
}

void Canvas::paintEvent(QPaintEvent *)
{
    CanvasPainter painter(this);
    // Without a palette the indices have no colours yet: only the background shows.
    if (_layer.image().isNull() || !_palette)
        return;
    // The tool's preview is drawn into each image part only while a press inside the image is
    // active.
    painter.drawImage([this](Layer2Image &part, QPoint origin) {
        if (_layer.rect().contains(_pressPixel))
            _tool->drawPreview(part, origin);
    });
    if (_checkerboard)
        painter.drawCheckerboard();
    if (_gridLines)
        painter.drawGridLines();
    // The tool's overlay is drawn last, above the checkerboard and grid.
    _tool->paintOverlay(painter);
}

void Canvas::resizeEvent(QResizeEvent *)
{
    layoutImage();
}

void Canvas::wheelEvent(QWheelEvent *event)
{
    const QPoint position = event->position().toPoint();
    // A wheel event outside the shown image is ignored, so it passes on to the parent.
    if (!_displayRect.contains(position)) {
        event->ignore();
        return;
    }
    const int horizontal = sign(event->angleDelta().x());
    const int vertical = sign(event->angleDelta().y());
    // With Ctrl held, any notch that is not upward, a horizontal-only one included, zooms out.
    if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
        if (vertical > 0)
            zoomIn();
        else
            zoomOut();
        update();
    } else {
        scrollBy(QPoint(horizontal, vertical));
    }
    event->accept();
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    // A second button while a stroke is open: the stroke so far is a step of
    // its own, or the press's new snapshot would drop it from the history.
    endGesture();
    _gestureGuard.arm();
    _mouseButtons = event->buttons();
    // The tools read the pixel under the cursor: take it from the press
    // itself, not from an earlier move that may never have come.
    const QPoint pixel = pixelAt(event->position().toPoint());
    _cursorPixel = pixel;
    _pressPixel = pixel;
    _currentPixel = pixel;
    // _handlingMouse stays true during the tool call and is restored afterwards, so any endGesture
    // the tool triggers from inside does nothing.
    const QScopedValueRollback<bool> handling(_handlingMouse, true);
    _tool->mousePressed(event);
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pixel = pixelAt(event->position().toPoint());
    // Moves within the same image pixel are dropped, so a tool sees at most one move per pixel.
    if (pixel == _cursorPixel)
        return;
    _cursorPixel = pixel;
    _currentPixel = pixel;
    // Redraws only when the tool reports that its preview changed.
    if (_tool->mouseMoved(event))
        update();
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pixel = pixelAt(event->position().toPoint());
    _cursorPixel = pixel;
    _currentPixel = pixel;
    _gestureGuard.disarm();
    // A gesture ended early has nothing left to release.
    if (_mouseButtons != Qt::NoButton) {
        const QScopedValueRollback<bool> handling(_handlingMouse, true);
        _tool->mouseReleased(event);
    }
    _mouseButtons = Qt::NoButton;
}

void Canvas::leaveEvent(QEvent *)
{
    _cursorPixel = QPoint(-1, -1);
    // Leaving the widget forgets the cursor and the selection anchor, so a drag that comes back in
    // does not resize the band.
    _selectionAnchor = QPoint(-1, -1);
}
