#pragma once

#include "widgets/about.h"

#include <QAction>
#include <QMenu>

// The "Help" menu: a manual update check, which the main window hands to the
// update controller, and the About box.
class HelpMenu final : public QMenu
{
    Q_OBJECT

public:
    // The About box is parented to `parent` (the main window).
    explicit HelpMenu(QWidget *parent = nullptr);

    // The main window routes the box's own update check and shows the outcome in it.
    About *about() { return &_about; }
    QAction *updateAction() { return &_update; }
    QAction *aboutAction() { return &_aboutAction; }

Q_SIGNALS:
    void checkForUpdates();

public Q_SLOTS:
    void displayAbout();

private:
    QAction _update;
    QAction _aboutAction;
    About _about;
};
