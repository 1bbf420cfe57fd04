#pragma once

#include <QMenu>

// The "Help" menu of the menu bar; its entries arrive with the editors they drive.
class HelpMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit HelpMenu(QWidget *parent = nullptr);
};
