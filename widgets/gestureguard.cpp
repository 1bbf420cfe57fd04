#include "gestureguard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

namespace {

// The program's only undo and redo shortcuts are the Edit menu's.
bool isUndoOrRedo(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
}

} // namespace

GestureGuard::GestureGuard(QObject *parent)
    : QObject(parent)
{
}

GestureGuard::~GestureGuard()
{
    disarm();
}

void GestureGuard::arm()
{
    if (_armed || !QCoreApplication::instance())
        return;
    _armed = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void GestureGuard::disarm()
{
    if (!_armed)
        return;
    _armed = false;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool GestureGuard::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken as the focus widget's own key, the shortcut never fires; the
        // key press that follows is swallowed below.
        if (isUndoOrRedo(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        return isUndoOrRedo(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            disarm();
        break;
    default:
        break;
    }
    return false;
}
