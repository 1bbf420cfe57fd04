#pragma once

#include <QMenu>
#include <QPointer>

class Project;

// The "Map" menu of the menu bar: usable only while a project is open; its
// entries arrive with the editors they drive.
class MapMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit MapMenu(QWidget *parent = nullptr);

    void setProject(const QPointer<Project> &project);

private:
    QPointer<Project> _project;
};
