#include "helpmenu.h"

HelpMenu::HelpMenu(QWidget *parent)
    : QMenu(parent)
    , _update(QStringLiteral("Check for Updates\u2026"))
    , _aboutAction(QStringLiteral("About"))
    , _about(parent)
{
    setTitle(QStringLiteral("Help"));
    // Kept in this menu on every platform rather than moved to an application menu.
    _update.setMenuRole(QAction::NoRole);
    addAction(&_update);
    addAction(&_aboutAction);
    connect(&_update, &QAction::triggered, this, &HelpMenu::checkForUpdates);
    connect(&_aboutAction, &QAction::triggered, this, &HelpMenu::displayAbout);
}

void HelpMenu::displayAbout()
{
    _about.open();
}
