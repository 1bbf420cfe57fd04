#include "helpmenu.h"

HelpMenu::HelpMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(QStringLiteral("Help"));
}
