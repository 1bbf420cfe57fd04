/*
 * A fore and back colour chooser over one 16-entry bank of the palette. It paints two lines of
 * eight cells after a lead area holding the two swatches, and maps mouse presses back to palette
 * indices. The fore and back indices are absolute palette indices, so setOffset moves both into
 * the new bank.
 */
#include "colourselector.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

ColourSelector::ColourSelector(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , _orientation(orientation)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The cell grid is laid out on 24-pixel lines, and two lines fill exactly these 48 pixels.
    setFixedHeight(48);
    setContentsMargins(0, 0, 0, 0);
    // Runs the bank move once, so the starting fore 7 and back 0 are placed in bank 1 unchanged.
    setOffset(1);
}

void ColourSelector::setOffset(int bank)
{
    if (bank < 1 || bank > 16)
        return;
    // Keeps each colour's position within its bank and moves it to the new bank. For example, fore
    // 7 with bank 3 becomes 7 + 2 * 16 = 39.
    _bank = bank;
    _fore = (_fore & 15) + (bank - 1) * 16;
    _back = (_back & 15) + (bank - 1) * 16;
    update();
}

void ColourSelector::setPalette(QPointer<Palette> pal)
{
    _palette = pal;
    update();
}

void ColourSelector::setForeIndex(int index)
{
    _fore = index;
    update();
}

void ColourSelector::setBackIndex(int index)
{
    _back = index;
    update();
}

void ColourSelector::paletteChanged(int, int, QColor)
{
    update();
}

void ColourSelector::resizeEvent(QResizeEvent *event)
{
    // Caches the geometry for the new width. The paint and hit-test code recompute the same values
    // rather than read these.
    _cellLength = cellLength();
    _lead = lead();
    QWidget::resizeEvent(event);
}

QColor ColourSelector::entryColour(int index) const
{
    // Indices outside the palette paint mid grey. Only the index is checked here, so callers must
    // test _palette first, as paintEvent and the mouse handlers do.
    if (index < 0 || index >= Palette::ColourCount)
        return QColor(127, 127, 127);
    return _palette->colour(index);
}

int ColourSelector::indexAt(const QPointF &position) const
{
    // Recomputed from the width so that the answer holds before the first
    // resize event, as for a widget not yet shown.
    const int length = cellLength();
    if (length <= 0)
        return -1;
    const QPoint point = position.toPoint();
    // The lead width absorbs the rounding of the cell length. With width 209 the cells are 20 wide
    // and the lead is 49; at width 215 the lead is 55. A point exactly at the lead's edge also
    // counts as outside.
    const int along = point.x() - lead();
    if (along <= 0)
        return -1;
    // Rounding can carry a point on the last pixel row or column one cell on.
    const int column = std::min(along / length, _cellsPerLine - 1);
    const int line = std::clamp(point.y() / 24, 0, _lines - 1);
    return column + line * _cellsPerLine + (_bank - 1) * 16;
}

void ColourSelector::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillRect(event->rect(), QColor(127, 127, 127));
    if (!_palette)
        return;

    const int length = cellLength();
    const int leadWidth = lead();
    if (length > 0) {
        QTextOption centred(Qt::AlignCenter);
        for (int line = 0; line < _lines; ++line) {
            for (int column = 0; column < _cellsPerLine; ++column) {
                const int index = (_bank - 1) * 16 + line * _cellsPerLine + column;
                // Each cell is one pixel narrower and shorter than its slot, which leaves a
                // one-pixel grey gap between cells.
                const QRectF cell(column * length + leadWidth, line * 24, length - 1, 23);
                painter.fillRect(cell, entryColour(index));
                QString mark;
                // When fore and back are the same entry, only the fore mark "1" shows.
                if (index == _fore)
                    mark = QStringLiteral("1");
                else if (index == _back)
                    mark = QStringLiteral("2");
                if (mark.isEmpty())
                    continue;
                // The black copy offset by one pixel gives the white mark a shadow, so it reads on
                // light and dark entries.
                painter.setPen(Qt::black);
                painter.drawText(cell.translated(1, 1), mark, centred);
                painter.setPen(Qt::white);
                painter.drawText(cell, mark, centred);
                painter.setPen(Qt::NoPen);
            }
        }
    }

    // The back swatch fills the lead area, less a two-pixel gap before the cells. The fore swatch
    // is inset ten pixels inside it, so both stay visible. Both are drawn even when the widget is
    // too narrow for cells.
    painter.fillRect(QRect(QPoint(0, 0), QPoint(leadWidth - 2, 47)), entryColour(_back));
    painter.fillRect(QRect(QPoint(10, 10), QPoint(leadWidth - 12, 37)), entryColour(_fore));
}

void ColourSelector::mousePressEvent(QMouseEvent *event)
{
    if (!_palette)
        return;
    const int index = indexAt(event->position());
    if (index < 0)
        return;
    // Only the left and right buttons pick colours. The widget repaints before the fore signal is
    // emitted and after the back signal is emitted.
    if (event->button() == Qt::LeftButton) {
        _fore = index;
        update();
        Q_EMIT foreColourChanged(index);
    } else if (event->button() == Qt::RightButton) {
        _back = index;
        Q_EMIT backColourChanged(index);
        update();
    }
}

void ColourSelector::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!_palette)
        return;
    const int index = indexAt(event->position());
    if (index >= 0)
        Q_EMIT doubleClicked(index);
}

void ColourSelector::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

void ColourSelector::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}
