/*
 * Draws a Palette's entries as a grid of cells beside a swatch area, with the primary colour
 * centred on the secondary, and maps pointer positions back to indexes with the painting's own
 * arithmetic. Left and right releases choose the primary and secondary entries, and a middle
 * release sets the transparent entry. A double click opens the editor pop-over on one entry, and
 * updateColour writes back its confirmed colour. The palette's colourChanged signal triggers a
 * repaint.
 */
#include "colourpalette.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

using Lumivex::Ui::DialogPosition;

ColourPalette::ColourPalette(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , _orientation(orientation)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_MouseTracking);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&_popover, &ColourEditorPopover::colourChanged, this, &ColourPalette::updateColour);
}

void ColourPalette::setPalette(QPointer<Palette> palette)
{
    // The old palette's connections to this widget are cut, so it no longer triggers repaints.
    if (_palette)
        _palette->disconnect(this);
    _palette = palette;
    if (_palette)
        connect(_palette, &Palette::colourChanged, this, &ColourPalette::paletteEntryChanged);
    update();
}

void ColourPalette::setPrimaryColour(int index)
{
    _primary = index;
    Q_EMIT primaryIndexChanged(index);
    repaint();
}

void ColourPalette::setSecondaryColour(int index)
{
    _secondary = index;
    Q_EMIT secondaryIndexChanged(index);
    repaint();
}

void ColourPalette::setOffset(int offset)
{
    // The offset becomes the high four bits of both chosen indexes; outside 0 to 15 it is ignored.
    if (offset < 0 || offset >= 16)
        return;
    _offset = offset;
    // Offset 3 keeps the low four bits: primary 37 (0x25) becomes 53 (0x35).
    setPrimaryColour((_primary & 15) | offset << 4);
    setSecondaryColour((_secondary & 15) | offset << 4);
    repaint();
}

void ColourPalette::setColour(int index, const QColor &colour, bool priority)
{
    if (_palette && index >= 0 && index < Palette::ColourCount)
        _palette->setColour(index, colour, priority);
}

void ColourPalette::paletteEntryChanged(int, QColor, bool)
{
    repaint();
}

void ColourPalette::updateColour(QColor colour, bool priority)
{
    // _editingIndex is the entry last double-clicked, so the confirmed colour lands there.
    if (_palette && _editingIndex >= 0 && _editingIndex < Palette::ColourCount)
        _palette->setColour(_editingIndex, colour, priority);
}

int ColourPalette::columns() const
{
    // The horizontal grid is 32 by 8 cells and the vertical grid is the same turned; four-bit mode
    // shows 16 cells, 8 by 2 or 2 by 8.
    if (isVertical())
        return _fourBit ? 2 : 8;
    return _fourBit ? 8 : 32;
}

int ColourPalette::rows() const
{
    if (isVertical())
        return _fourBit ? 8 : 32;
    return _fourBit ? 2 : 8;
}

int ColourPalette::heightForWidth(int w) const
{
    // Vertical: a square swatch as tall as the width, then square cells; at w 128 that is 128 + 16
    // * 32 = 640, and the same in four-bit mode.
    if (isVertical())
        return _fourBit ? w + (w / 2) * 8 : w + (w / 8) * 32;
    // Horizontal: 64 pixels go to the swatch and the rest to columns; at w 576 that is (512 / 32)
    // * 8 = 128.
    return _fourBit ? ((w - 64) / 8) * 2 : ((w - 64) / 32) * 8;
}

QSize ColourPalette::sizeHint() const
{
    const int w = isVertical() ? 128 : 576;
    return QSize(w, heightForWidth(w));
}

QColor ColourPalette::entryColour(int index) const
{
    // Indexes handed in by slots are not checked by their callers.
    if (index < 0 || index >= Palette::ColourCount)
        return Qt::black;
    return _palette->colour(index);
}

int ColourPalette::indexAt(const QPoint &point) const
{
    const int w = width();
    const int h = height();
    const int cols = columns();
    const int rowCount = rows();
    if (isVertical()) {
        const int side = w / cols;
        if (side > 0 && point.x() >= 0 && point.y() >= w) {
            // Cells run down each column first, matching paintVertical: with 32 rows, row 3 of
            // column 1 is 35 past firstIndex.
            const int column = point.x() / side;
            const int row = (point.y() - w) / side;
            if (column < cols && row < rowCount)
                return row + rowCount * column + firstIndex();
        }
        return -1;
    }
    const int cellWidth = (w - 64) / cols;
    // The width that integer division leaves goes to the swatch: at w 600, cells are 536 / 32 = 16
    // wide and the swatch is 600 - 512 = 88.
    const int swatchWidth = w - cols * cellWidth;
    // Below 8 pixels of height, the row height h / 8 would be zero. Cells here run along each row
    // first, matching paintHorizontal.
    if (h > 7 && cellWidth > 0 && point.x() >= swatchWidth && point.y() >= 0) {
        const int column = (point.x() - swatchWidth) / cellWidth;
        const int row = point.y() / (h / 8);
        if (column < cols && row < rowCount)
            return column + row * cols + firstIndex();
    }
    return -1;
}

bool ColourPalette::isOnSwatches(const QPoint &point) const
{
    // Uses the same split as painting: the top square when vertical, the leftover left strip when
    // horizontal.
    if (isVertical())
        return point.y() < width();
    const int cellWidth = (width() - 64) / columns();
    return point.x() < width() - columns() * cellWidth;
}

DialogPosition ColourPalette::popoverPosition(const QPoint &global, const QRect &screen)
{
    // On a screen at x 0 and 1920 wide, points right of 1520 give TopCentre.
    return global.x() > screen.x() + screen.width() - 400 ? Lumivex::Ui::TopCentre : Lumivex::Ui::LeftOf;
}

void ColourPalette::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The widget is declared opaque, so this fill is all that clears what was drawn before.
    painter.fillRect(rect(), Qt::black);
    if (!_palette)
        return;
    if (isVertical())
        paintVertical(painter);
    else
        paintHorizontal(painter);
}

void ColourPalette::paintVertical(QPainter &painter)
{
    const int w = width();
    const QRect swatches(0, 0, w, w);
    painter.fillRect(swatches, entryColour(_secondary));
    // At width 128 the primary square is int(128 / 1.7) = 75 pixels.
    const int primarySide = int(w / 1.7);
    painter.fillRect(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(primarySide, primarySide), swatches),
                     entryColour(_primary));

    const int cols = columns();
    const int rowCount = rows();
    const int side = w / cols;
    const int first = firstIndex();
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rowCount; ++r)
            painter.fillRect(c * side, w + r * side, side - 1, side - 1, entryColour(first + c * rowCount + r));
    }
}

void ColourPalette::paintHorizontal(QPainter &painter)
{
    const int w = width();
    const int h = height();
    const int cols = columns();
    const int rowCount = rows();
    const int cellWidth = (w - 64) / cols;
    const int swatchWidth = w - cols * cellWidth;
    const QRect swatches(0, 0, swatchWidth, h);
    painter.fillRect(swatches, entryColour(_secondary));
    painter.fillRect(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                         QSize(int(swatchWidth / 1.7), int(h / 1.7)), swatches),
                     entryColour(_primary));

    if (cellWidth <= 0)
        return;
    const int rowHeight = h / 8;
    const int first = firstIndex();
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int index = first + r * cols + c;
            painter.fillRect(swatchWidth + c * cellWidth, r * rowHeight, cellWidth - 1, rowHeight - 1,
                             entryColour(index));
        }
    }
    // Only the horizontal layout frames the hovered cell, and only when that cell lies in the
    // shown grid; antialiasing is then turned off so the one-pixel outline falls on whole pixels.
    if (_hoverIndex >= first && _hoverIndex < first + cols * rowCount) {
        const int c = (_hoverIndex - first) % cols;
        const int r = (_hoverIndex - first) / cols;
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(swatchWidth + c * cellWidth, r * rowHeight, cellWidth - 1, rowHeight - 1);
    }
}

void ColourPalette::mouseMoveEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    // A repaint is asked for only when the pointer moves to another cell, or off all cells (-1).
    if (index != _hoverIndex) {
        _hoverIndex = index;
        update();
    }
}

void ColourPalette::leaveEvent(QEvent *)
{
    _hoverIndex = -1;
    update();
}

void ColourPalette::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (!_palette || isOnSwatches(point))
        return;
    const int index = indexAt(point);
    if (index < 0)
        return;
    switch (event->button()) {
    case Qt::LeftButton:
        setPrimaryColour(index);
        break;
    case Qt::RightButton:
        setSecondaryColour(index);
        break;
    case Qt::MiddleButton:
        _palette->setTransparencyIndex(index);
        // The palette announces no change of its transparent entry.
        update();
        break;
    default:
        break;
    }
}

void ColourPalette::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (isOnSwatches(point))
        return;
    // Kept for updateColour, which writes the confirmed colour to this entry.
    _editingIndex = indexAt(point);
    if (!_palette || _editingIndex < 0)
        return;
    // Hiding first lets an open pop-over be reloaded and placed anew for the new entry.
    _popover.hide();
    _popover.setColour(_palette->colour(_editingIndex), _palette->priority(_editingIndex));

    // Open on the screen under the pointer, not the primary one, and keep the
    // whole pop-over on it.
    const QPoint global = event->globalPosition().toPoint();
    QScreen *screen = QGuiApplication::screenAt(global);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the rectangle is empty, and any x above -400 gives TopCentre.
    const QRect geometry = screen ? screen->geometry() : QRect();
    _popover.place(global, popoverPosition(global, geometry));
    _popover.keepOnScreen(global);
    _popover.show();
    _popover.raise();
    _popover.activateWindow();
}
