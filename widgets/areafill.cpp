#include "areafill.h"

#include <QPaintEvent>
#include <QPainter>

AreaFill::AreaFill(QWidget *parent)
    : QWidget(parent)
    , _colour(palette().color(QPalette::Window))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AreaFill::setColour(const QColor &colour)
{
    _colour = colour;
    update();
}

void AreaFill::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The widget is opaque, so a see-through colour (the palette's
    // transparent entry) shows over black, as the palette views show it.
    if (_colour.alpha() < 255)
        painter.fillRect(event->rect(), Qt::black);
    painter.fillRect(event->rect(), _colour);
}
