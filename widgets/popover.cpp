/*
 * A frameless, translucent window painted as a rounded balloon with an arrow on one side. place
 * sizes the window, sets a 10-pixel contents margin on the arrow's side to keep content clear of
 * it, then moves it beside the point. balloonPath reads the same stored position to draw the
 * arrow, so the arrow and the margin stay on one side together. keepOnScreen is a separate step
 * after placement.
 */
#include "popover.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using Lumivex::Ui::DialogPosition;

Popover::Popover(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , _layout(new QVBoxLayout)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);
    hide();
    setLayout(_layout);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

void Popover::addWidget(QWidget *widget)
{
    _layout->addWidget(widget);
}

void Popover::place(const QPoint &point, DialogPosition position)
{
    _position = position;
    // The hint still holds the margins of the previous placement.
    resize(sizeHint());
    // Half the height centres the window vertically on the point; TopCentre puts the right edge at
    // point.x, LeftOf the left edge.
    const int halfHeight = height() / 2;
    switch (position) {
    case Lumivex::Ui::TopCentre:
        setContentsMargins(0, 0, 10, 0);
        move(point.x() - width(), point.y() - halfHeight);
        break;
    case Lumivex::Ui::LeftOf:
        setContentsMargins(10, 0, 0, 0);
        move(point.x(), point.y() - halfHeight);
        break;
    default:
        break;
    }
}

void Popover::showAt(const QPoint &point, DialogPosition position)
{
    place(point, position);
    show();
    raise();
}

void Popover::keepOnScreen(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (!area.isValid())
        return;
    move(boundedPosition(QRect(pos(), size()), area));
}

QPoint Popover::boundedPosition(const QRect &frame, const QRect &area)
{
    // QRect's right() is inclusive, hence the + 1. An area 0..1919 wide and a 200-wide frame at x
    // 1850 give min(1850, 1720) = 1720; a frame wider than the area gets a bound below the left
    // edge, and the max snaps it to the left edge.
    const int x = std::max(area.left(), std::min(frame.x(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.y(), area.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

QPainterPath Popover::balloonPath() const
{
    const int w = width();
    const int h = height();
    const int middle = h / 2;
    QPainterPath path;
    switch (_position) {
    case Lumivex::Ui::TopCentre: {
        // A triangle 15 pixels deep and 40 tall, its tip on the right edge at mid-height, joined
        // to a body 10 pixels narrower.
        QPainterPath arrow;
        arrow.moveTo(w - 1, middle);
        arrow.lineTo(w - 16, middle + 20);
        arrow.lineTo(w - 16, middle - 20);
        arrow.lineTo(w - 1, middle);
        path.addRoundedRect(QRectF(0, 0, w - 10, h), 10, 10, Qt::AbsoluteSize);
        path = path.united(arrow);
        break;
    }
    case Lumivex::Ui::LeftOf: {
        QPainterPath arrow;
        arrow.moveTo(0, middle);
        arrow.lineTo(15, middle + 20);
        arrow.lineTo(15, middle - 20);
        arrow.lineTo(0, middle);
        path.addRoundedRect(QRectF(10, 0, w - 10, h), 10, 10, Qt::AbsoluteSize);
        path = path.united(arrow);
        break;
    }
    default:
        path.addRoundedRect(QRectF(0, 0, w, h), 10, 10, Qt::AbsoluteSize);
        break;
    }
    return path;
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the translucent background, only the path is painted and the rest of the window stays
    // see-through.
    painter.setPen(QPen(palette().color(QPalette::Current, QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Current, QPalette::Window));
    painter.drawPath(balloonPath());
}
