#pragma once

#include <QAction>
#include <QList>
#include <QMenu>

// The "View" menu: the docks' show/hide entries (handed in by the layout
// controller), the scratch image tab, the layout reset and the status bar.
// It only relays the user's choices as signals.
class ViewMenu final : public QMenu
{
    Q_OBJECT

public:
    enum CheckableItem : int {
        ScratchEditor = 0,
        StatusBar = 1,
    };
    Q_ENUM(CheckableItem)

    explicit ViewMenu(QWidget *parent = nullptr);

    // Into "Window", in list order, before the scratch entry.
    void insertDockActions(const QList<QAction *> &actions);

    QMenu *windowMenu() { return &_windowMenu; }
    QAction *scratchAction() { return &_scratch; }
    QAction *statusBarAction() { return &_statusBar; }
    QAction *resetLayoutAction() { return &_resetLayout; }

Q_SIGNALS:
    void toggleScratch(bool visible);
    void toggleStatusBar(bool visible);
    void resetLayout();

public Q_SLOTS:
    void setScratchEnabled(bool enabled);
    // Moves the mark only: none of the menu's signals is emitted.
    void setChecked(ViewMenu::CheckableItem item, bool checked);

private:
    QAction _scratch;
    QAction _statusBar;
    QAction _resetLayout;
    QMenu _windowMenu;
};
