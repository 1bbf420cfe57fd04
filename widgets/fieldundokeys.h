#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QSpinBox;
class QWidget;

// Hands the undo and redo keys typed in a number field of the window to the
// window's Undo and Redo. A spin box would take them for its own text: its
// undo reverts the text, which the field then reports as one more edit, so
// the document's history grows by a step and loses its redo instead of going
// back. Text typed and not yet taken by the field is dropped first, so the
// field shows the document's value and no edit comes of it.
class FieldUndoKeys final : public QObject
{
    Q_OBJECT

public:
    // Fields in the window that holds `anchor` at the time of the key, and in
    // docks floating off it; fields in dialogs and other windows keep the keys.
    FieldUndoKeys(QWidget *anchor, QAction *undo, QAction *redo, QObject *parent = nullptr);
    ~FieldUndoKeys() override;

    // For a number field whose value no step records (a view setting, or a
    // value written into the document without a step): the history has
    // nothing of it to undo, so the keys stay the field's and undo its typing,
    // as in any text field.
    static void leaveKeysTo(QSpinBox *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The number field the key went to, when it is one of the window's.
    QSpinBox *fieldOf(QObject *watched) const;

    QPointer<QWidget> _anchor;
    QPointer<QAction> _undo;
    QPointer<QAction> _redo;
};
