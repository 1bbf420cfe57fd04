#pragma once

#include <QMenu>
#include <QPointer>

class Project;

// The "Palette" menu of the menu bar: usable only while a project is open; its
// entries arrive with the editors they drive.
class PaletteMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit PaletteMenu(QWidget *parent = nullptr);

    void setProject(const QPointer<Project> &project);

private:
    QPointer<Project> _project;
};
