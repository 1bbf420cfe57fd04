#include "palettemenu.h"

#include "model/project.h"

PaletteMenu::PaletteMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(QStringLiteral("Palette"));
    setEnabled(false);
}

void PaletteMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    setEnabled(!_project.isNull());
}
