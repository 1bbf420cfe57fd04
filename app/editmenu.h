#pragma once

#include <QMenu>

// The "Edit" menu of the menu bar; its entries arrive with the editors they drive.
class EditMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit EditMenu(QWidget *parent = nullptr);
};
