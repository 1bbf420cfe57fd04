#pragma once

#include "model/lumivex.h"

#include <QActionGroup>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

class FlowLayout;
class QAction;
class QMenu;
class QToolButton;

// The drawing-tool buttons of the pixel editors. Each editor adds the tools it
// needs from one fixed table; the tools below _end_toggles are exclusive modes.
class ToolPalette : public QWidget
{
    Q_OBJECT

public:
    struct ToolEntry
    {
        QString text;
        QIcon icon;
        bool checkable = false;
        QKeySequence shortcut;
    };

    explicit ToolPalette(int columns = 1, QWidget *parent = nullptr);

    void addButton(Lumivex::Ui::ToolButton button);
    // Leaves the grid checked, if the palette has one, without actionActivated.
    void addButtons(const QList<Lumivex::Ui::ToolButton> &buttons);
    QAction *action(Lumivex::Ui::ToolButton button) const;
    // The keys of the buttons added so far work wherever the focus is inside
    // scope too: a dock that takes the focus for its children names itself.
    void addShortcutScope(QWidget *scope);

    void setButtonCheckable(Lumivex::Ui::ToolButton button);
    void setButtonChecked(Lumivex::Ui::ToolButton button, bool checked);
    void setButtonToolTip(Lumivex::Ui::ToolButton button, const QString &toolTip);
    void setButtonMenu(Lumivex::Ui::ToolButton button, QMenu *menu);
    void setButtonVisible(Lumivex::Ui::ToolButton button, bool visible);

public Q_SLOTS:
    void setState(Lumivex::Ui::ToolButton mode);
    void setButtonEnabled(Lumivex::Ui::ToolButton button, bool enabled);

Q_SIGNALS:
    void actionActivated(Lumivex::Ui::ToolButton action, bool checked);

private:
    void addTool(Lumivex::Ui::ToolButton button, const QString &text, const QString &icon,
                 bool checkable, const QKeySequence &shortcut);
    QToolButton *button(Lumivex::Ui::ToolButton button) const;

    QHash<Lumivex::Ui::ToolButton, ToolEntry> _tools;
    QHash<Lumivex::Ui::ToolButton, QPointer<QAction>> _actions;
    QHash<Lumivex::Ui::ToolButton, QPointer<QToolButton>> _buttons;
    QActionGroup _group;
    QPointer<FlowLayout> _layout;
};
