/*
 * Paints the slider itself rather than through the style: a rounded groove filled with the stored
 * gradient, and a rounded knob in the channel colour where the style puts the handle. setGradient
 * keeps both ends and schedules a repaint.
 */
#include "channelslider.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

ChannelSlider::ChannelSlider(const QColor &channelColour, QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , _channelColour(channelColour)
{
    setMinimumHeight(18);
}

void ChannelSlider::setGradient(const QColor &start, const QColor &end)
{
    _gradientStart = start;
    _gradientEnd = end;
    update();
}

void ChannelSlider::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The groove is inset by half the handle width at each end, so the knob's centre reaches both
    // ends of it.
    const int halfHandle = handle.width() / 2;
    const int w = width();
    const qreal middle = height() * 0.5;

    const QRectF groove(halfHandle, middle - 3, w - 2 * halfHandle, 6);
    QLinearGradient gradient(groove.left(), middle, groove.right(), middle);
    gradient.setColorAt(0, _gradientStart);
    gradient.setColorAt(1, _gradientEnd);
    painter.setPen(QPen(palette().color(QPalette::Current, QPalette::Mid), 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(groove, 3, 3, Qt::AbsoluteSize);

    // A 10 by 14 knob centred on the style's handle rectangle and on the middle line.
    const QRectF knob((handle.left() + handle.right()) / 2 - 5, middle - 7, 10, 14);
    if (isEnabled()) {
        painter.setPen(QPen(_channelColour.darker(250), 1));
        painter.setBrush(_channelColour);
    } else {
        painter.setPen(QPen(palette().color(QPalette::Current, QPalette::Mid), 1));
        painter.setBrush(palette().color(QPalette::Disabled, QPalette::Button));
    }
    painter.drawRoundedRect(knob, 3, 3, Qt::AbsoluteSize);
}
