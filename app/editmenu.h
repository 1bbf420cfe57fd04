#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>

class QUndoGroup;

// The "Edit" menu: Undo and Redo of the undo group, and the clipboard and
// selection commands, which it only relays; the document controller sends
// them to the current edit target and switches them on and off.
class EditMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit EditMenu(QWidget *parent = nullptr);

    // Adds the group's Undo and Redo in front of Cut; called once.
    void setUndoGroup(QUndoGroup *group);
    // Cut, Copy, Paste, Select All and Clear Selection together.
    void setEditActionsEnabled(bool enabled);

    QAction *undoAction() const { return _undo; }
    QAction *redoAction() const { return _redo; }
    QAction *cutAction() const { return _cut; }
    QAction *copyAction() const { return _copy; }
    QAction *pasteAction() const { return _paste; }
    QAction *selectAllAction() const { return _selectAll; }
    QAction *clearSelectionAction() const { return _clearSelection; }

Q_SIGNALS:
    void cut();
    void copy();
    void paste();
    void selectAll();
    void selectNone();

private:
    QAction *addCommand(const QString &text, QKeySequence::StandardKey key, void (EditMenu::*signal)());

    QPointer<QAction> _undo;
    QPointer<QAction> _redo;
    QPointer<QAction> _cut;
    QPointer<QAction> _copy;
    QPointer<QAction> _paste;
    QPointer<QAction> _selectAll;
    QPointer<QAction> _clearSelection;
};
