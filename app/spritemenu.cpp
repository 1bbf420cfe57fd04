#include "spritemenu.h"

#include "model/project.h"

SpriteMenu::SpriteMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(QStringLiteral("Sprites"));
    setEnabled(false);
}

void SpriteMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    setEnabled(!_project.isNull());
}
