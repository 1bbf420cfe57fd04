#include "editmenu.h"

EditMenu::EditMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(QStringLiteral("Edit"));
}
