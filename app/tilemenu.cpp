#include "tilemenu.h"

#include "model/project.h"

TileMenu::TileMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(QStringLiteral("Tiles"));
}

void TileMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    setState(_project ? 1 : 0);
}

void TileMenu::setState(int state)
{
    switch (state) {
    case 0:
        setEnabled(false);
        break;
    case 1:
    case 2:
        setEnabled(true);
        break;
    default:
        break;
    }
}
