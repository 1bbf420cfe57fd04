#include "fieldundokeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QSpinBox>

namespace {

constexpr char OwnKeys[] = "lumivexOwnUndoKeys";

} // namespace

FieldUndoKeys::FieldUndoKeys(QWidget *anchor, QAction *undo, QAction *redo, QObject *parent)
    : QObject(parent)
    , _anchor(anchor)
    , _undo(undo)
    , _redo(redo)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

FieldUndoKeys::~FieldUndoKeys()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void FieldUndoKeys::leaveKeysTo(QSpinBox *field)
{
    field->setProperty(OwnKeys, true);
}

QSpinBox *FieldUndoKeys::fieldOf(QObject *watched) const
{
    auto *field = qobject_cast<QSpinBox *>(watched);
    // The spin box's own line edit, should it have the keys.
    if (!field && watched)
        field = qobject_cast<QSpinBox *>(watched->parent());
    if (!field || !_anchor)
        return nullptr;
    const QWidget *window = field->window();
    if (const auto *dock = qobject_cast<const QDockWidget *>(window); dock && dock->parentWidget())
        window = dock->parentWidget()->window();
    return window == _anchor->window() ? field : nullptr;
}

bool FieldUndoKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    QAction *action = key->matches(QKeySequence::Undo) ? _undo.data()
                      : key->matches(QKeySequence::Redo) ? _redo.data()
                                                         : nullptr;
    if (!action)
        return false;
    QSpinBox *field = fieldOf(watched);
    if (!field)
        return false;
    event->accept();
    // The override is claimed, so no shortcut fires on the way: the key press
    // that follows comes here and runs the action once.
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    if (field->property(OwnKeys).toBool()) {
        // The field's own undo, as its line edit does it. A special value's
        // text ("None", "Off") stands for the minimum, which the spin box
        // would take only once the field is left.
        if (auto *edit = field->findChild<QLineEdit *>())
            action == _undo ? edit->undo() : edit->redo();
        if (!field->specialValueText().isEmpty() && field->text() == field->specialValueText())
            field->setValue(field->minimum());
        return true;
    }
    // Showing the field's own value again drops what was typed, silently.
    field->setValue(field->value());
    action->trigger();
    return true;
}
