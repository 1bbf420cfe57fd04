#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// A mouse move with the given buttons held, as a hover or a drag delivers it.
inline void sendMove(QWidget *widget, QPoint position, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}
