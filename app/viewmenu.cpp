#include "viewmenu.h"

ViewMenu::ViewMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(QStringLiteral("View"));
}
