/*
 * Builds the View menu and turns clicks on its entries into its signals. setChecked and
 * setScratchEnabled let the window mirror state it changed itself.
 */
#include "viewmenu.h"

ViewMenu::ViewMenu(QWidget *parent)
    : QMenu(parent)
    , _scratch(QStringLiteral("Scratch Image Editor"))
    , _statusBar(QStringLiteral("Status Bar"))
    , _resetLayout(QStringLiteral("Reset Layout"))
    , _windowMenu(QStringLiteral("Window"))
{
    setTitle(QStringLiteral("View"));

    // The initial marks are scratch unchecked and status bar checked; setChecked moves them later.
    _scratch.setCheckable(true);
    _scratch.setChecked(false);
    _statusBar.setCheckable(true);
    _statusBar.setChecked(true);

    _windowMenu.addAction(&_scratch);
    addMenu(&_windowMenu);
    addAction(&_resetLayout);
    addAction(&_statusBar);

    // triggered, not toggled: setChecked must move the mark without a signal.
    connect(&_scratch, &QAction::triggered, this, &ViewMenu::toggleScratch);
    connect(&_statusBar, &QAction::triggered, this, &ViewMenu::toggleStatusBar);
    connect(&_resetLayout, &QAction::triggered, this, &ViewMenu::resetLayout);
}

void ViewMenu::insertDockActions(const QList<QAction *> &actions)
{
    // Each call inserts its list just before scratch, after any earlier insertions, so scratch
    // always stays last in Window.
    _windowMenu.insertActions(&_scratch, actions);
}

void ViewMenu::setScratchEnabled(bool enabled)
{
    _scratch.setEnabled(enabled);
}

void ViewMenu::setChecked(ViewMenu::CheckableItem item, bool checked)
{
    // There is no default branch; both enum values are handled.
    switch (item) {
    case ScratchEditor:
        _scratch.setChecked(checked);
        break;
    case StatusBar:
        _statusBar.setChecked(checked);
        break;
    }
}
