#include "imagemenu.h"

#include "model/project.h"

ImageMenu::ImageMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(QStringLiteral("Image"));
    setEnabled(false);
}

void ImageMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    setEnabled(!_project.isNull());
}
