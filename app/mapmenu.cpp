#include "mapmenu.h"

#include "model/project.h"

MapMenu::MapMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(QStringLiteral("Map"));
    setEnabled(false);
}

void MapMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    setEnabled(!_project.isNull());
}
