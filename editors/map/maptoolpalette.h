#pragma once

#include "model/lumivex.h"

#include <QActionGroup>
#include <QGridLayout>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QToolButton;

namespace MapEditor {

// The column of tool buttons on the right edge of a map view. Every action is
// also added to the palette's parent, so its shortcut works wherever the focus
// is inside that view and nowhere else.
class MapToolPalette : public QWidget
{
    Q_OBJECT

public:
    explicit MapToolPalette(QWidget *parent = nullptr);

    QAction *addAction(Lumivex::Ui::ToolButton id, const QString &text, const QIcon &icon,
                       bool checkable, const QList<QKeySequence> &shortcuts);
    // Null for an id without a button.
    QAction *action(Lumivex::Ui::ToolButton id) const;
    QToolButton *button(Lumivex::Ui::ToolButton id) const;

    // Lays the buttons out top to bottom in as few columns as keep them within
    // the height (at most three; what still does not fit is scrolled to).
    void fitHeight(int height);
    int columnCount() const;

public Q_SLOTS:
    void setShowGridChecked(bool checked);
    // Only the five mode buttons; any other id leaves the checked mode alone.
    void setMode(Lumivex::Ui::ToolButton mode);
    void toggleAction(Lumivex::Ui::ToolButton mode);
    // Emits actionActivated even when the state did not change.
    void setActionChecked(Lumivex::Ui::ToolButton mode, bool checked);
    void setToolEnabled(Lumivex::Ui::ToolButton mode, bool enabled);

Q_SIGNALS:
    void actionActivated(Lumivex::Ui::ToolButton action, bool checked);

private:
    void placeButtons();

    QGridLayout _layout;
    QActionGroup _group;
    QHash<Lumivex::Ui::ToolButton, QPointer<QAction>> _actions;
    QHash<Lumivex::Ui::ToolButton, QPointer<QToolButton>> _buttons;
    QList<QPointer<QToolButton>> _order;
    int _rows = 0; // 0: all in one column
};

} // namespace MapEditor
