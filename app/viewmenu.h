#pragma once

#include <QMenu>

// The "View" menu of the menu bar; its entries arrive with the editors they drive.
class ViewMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit ViewMenu(QWidget *parent = nullptr);
};
