/*
 * Paints a palette's entries as 16-pixel cells, sixteen to a row, and turns a left-button drag
 * into a range of indexes. Press and move record pixel points; applySelection maps both through
 * cellAt and orders them into first and last; release emits selectionChanged. When the connected
 * palette reports a changed entry, only that cell repaints.
 */
#include "palettegrid.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

PaletteGrid::PaletteGrid(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Palette Grid Colour Chooser"));
    setFixedSize(256, 256);
}

void PaletteGrid::setPalette(QPointer<Palette> palette)
{
    // Drops every connection from the old palette to this grid, so its changes stop repainting
    // here.
    if (_palette)
        _palette->disconnect(this);
    _palette = palette;
    if (_palette)
        connect(_palette, &Palette::colourChanged, this, &PaletteGrid::updateColour);
    update();
}

void PaletteGrid::updateColour(int index, QColor)
{
    // Index 37 sits in column 37 % 16 = 5, row 37 / 16 = 2, so only the cell at (80, 32) repaints.
    if (index >= 0 && index < Palette::ColourCount)
        update(index % 16 * 16, index / 16 * 16, 16, 16);
    else
        update();
}

QColor PaletteGrid::colourAt(int index) const
{
    if (!_palette || index < 0 || index >= Palette::ColourCount)
        return QColor(0, 0, 0, 0);
    return _palette->colour(index);
}

void PaletteGrid::setSelection(int first, int last)
{
    // Indexes become their cells' top-left pixels, which cellAt maps straight back.
    _dragStart = QPoint(first % 16 * 16, first / 16 * 16);
    _dragEnd = QPoint(last % 16 * 16, last / 16 * 16);
    applySelection();
    update();
}

void PaletteGrid::applySelection()
{
    const int a = cellAt(_dragEnd);
    const int b = cellAt(_dragStart);
    _first = std::min(a, b);
    _last = std::max(a, b);
}

void PaletteGrid::paintEvent(QPaintEvent *)
{
    // Recomputed on every paint, so first and last always match the drag points.
    applySelection();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen outline(Qt::white, 1, Qt::DotLine);
    for (int i = 0; i < Palette::ColourCount; ++i) {
        const QPoint origin(i % 16 * 16, i / 16 * 16);
        const bool selected = isEnabled() && i >= _first && i <= _last;
        painter.setPen(selected ? outline : QPen(Qt::NoPen));
        painter.setBrush(Qt::black);
        // A black 16-pixel square under a 15-pixel colour square leaves a one-pixel black line on
        // the right and bottom of each cell.
        painter.drawRect(QRect(origin, QSize(16, 16)));
        if (_palette) {
            painter.setBrush(_palette->colour(i));
            painter.drawRect(QRect(origin, QSize(15, 15)));
        }
    }
}

void PaletteGrid::mousePressEvent(QMouseEvent *event)
{
    if (!_palette || !isEnabled() || event->button() != Qt::LeftButton)
        return;
    const QPointF position = event->position();
    _dragStart = QPoint(int(position.x()), int(position.y()));
    _dragging = true;
    _dragEnd = _dragStart;
    applySelection();
    update();
}

void PaletteGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!_palette || !_dragging)
        return;
    const QPoint point = event->position().toPoint();
    // Clamping to 0..255 keeps cellAt inside 0..255 when the drag leaves the widget. A drag from
    // (40, 10) to (20, 20) gives cells 2 and 17, so entries 2..17 are selected across the row
    // break.
    _dragEnd = QPoint(std::clamp(point.x(), 0, 255), std::clamp(point.y(), 0, 255));
    applySelection();
    update();
}

void PaletteGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_palette || event->button() != Qt::LeftButton)
        return;
    _dragging = false;
    // repaint paints at once, before listeners handle the signal.
    repaint();
    Q_EMIT selectionChanged(_first, _last);
}
