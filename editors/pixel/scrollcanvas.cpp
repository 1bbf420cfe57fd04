/*
 * Frames a canvas with two scroll bars in a grid layout and keeps both sides in step. The canvas
 * reports how far it can scroll and where it stands, and each bar's moves are handed back to the
 * canvas.
 */
#include "scrollcanvas.h"

#include "canvas.h"

#include <QGridLayout>
#include <QScrollBar>

#include <algorithm>

ScrollCanvas::ScrollCanvas(const QSize &size, QWidget *parent)
    : QWidget(parent)
    , _canvas(new Canvas(size, this))
    , _verticalBar(new QScrollBar(Qt::Vertical, this))
    , _horizontalBar(new QScrollBar(Qt::Horizontal, this))
{
    auto *layout = new QGridLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_canvas, 0, 0);
    layout->addWidget(_verticalBar, 0, 1);
    layout->addWidget(_horizontalBar, 1, 0);

    connect(_canvas, &Canvas::scrollValuesChanged, this, &ScrollCanvas::updateScrollAmounts);
    connect(_canvas, &Canvas::scrollPositionChanged, this, &ScrollCanvas::updateScrollBars);
    // The canvas names its slots after the bar that drives them.
    connect(_verticalBar, &QScrollBar::valueChanged, _canvas, &Canvas::setHorizontalPosition);
    connect(_horizontalBar, &QScrollBar::valueChanged, _canvas, &Canvas::setVerticalPosition);
}

void ScrollCanvas::updateScrollAmounts(int horizontal, int vertical)
{
    // The range is clamped at zero and the bar is hidden when there is nothing to scroll; an
    // amount of 0 or -5 both give the range 0..0.
    _verticalBar->setRange(0, std::max(vertical, 0));
    _horizontalBar->setRange(0, std::max(horizontal, 0));
    _verticalBar->setVisible(vertical > 0);
    _horizontalBar->setVisible(horizontal > 0);
}

// Only the values move here; the ranges were set by updateScrollAmounts.
void ScrollCanvas::updateScrollBars(QPoint pos)
{
    _verticalBar->setValue(pos.y());
    _horizontalBar->setValue(pos.x());
}
