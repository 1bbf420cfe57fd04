/*
 * Builds the Edit menu's clipboard and selection actions, each of which re-emits a menu signal,
 * and later puts the undo group's Undo and Redo at the top. The relayed actions start disabled
 * until setEditActionsEnabled turns them on.
 */
#include "editmenu.h"

#include <QUndoGroup>

EditMenu::EditMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(QStringLiteral("Edit"));
    _cut = addCommand(QStringLiteral("Cut"), QKeySequence::Cut, &EditMenu::cut);
    _copy = addCommand(QStringLiteral("Copy"), QKeySequence::Copy, &EditMenu::copy);
    _paste = addCommand(QStringLiteral("Paste"), QKeySequence::Paste, &EditMenu::paste);
    addSeparator();
    _selectAll = addCommand(QStringLiteral("Select All"), QKeySequence::SelectAll, &EditMenu::selectAll);
    _clearSelection = addCommand(QStringLiteral("Clear Selection"), QKeySequence::Deselect, &EditMenu::selectNone);
    setEditActionsEnabled(false);
}

QAction *EditMenu::addCommand(const QString &text, QKeySequence::StandardKey key, void (EditMenu::*signal)())
{
    QAction *action = addAction(text);
    action->setShortcut(key);
    // These reach the edit target from a floating dock as well.
    action->setShortcutContext(Qt::ApplicationShortcut);
    // Each action emits the given member signal, so a receiver only needs the menu's signals, not
    // the actions.
    connect(action, &QAction::triggered, this, signal);
    return action;
}

void EditMenu::setUndoGroup(QUndoGroup *group)
{
    // The group's actions follow whichever stack is active and take their text from that stack's
    // next step.
    _undo = group->createUndoAction(this, QString());
    _undo->setShortcut(QKeySequence::Undo);
    _redo = group->createRedoAction(this, QString());
    _redo->setShortcut(QKeySequence::Redo);

    const QList<QAction *> existing = actions();
    // The anchor is the first existing action, Cut, so Undo, Redo and a separator land above it.
    // With an empty menu, the null anchor appends them.
    QAction *anchor = existing.isEmpty() ? nullptr : existing.first();
    insertAction(anchor, _undo);
    insertAction(anchor, _redo);
    insertSeparator(anchor);
}

void EditMenu::setEditActionsEnabled(bool enabled)
{
    for (QAction *action : {_cut.data(), _copy.data(), _paste.data(), _selectAll.data(), _clearSelection.data()}) {
        // A QPointer becomes null if its action is deleted, and such entries are skipped.
        if (action)
            action->setEnabled(enabled);
    }
}
