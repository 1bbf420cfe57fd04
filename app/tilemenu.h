#pragma once

#include <QMenu>
#include <QPointer>

class Project;

// The "Tiles" menu of the menu bar. State 0: no project, the menu is disabled;
// state 1: a project without a current tile set; state 2: a current tile set.
// Its entries arrive with the tile editor.
class TileMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit TileMenu(QWidget *parent = nullptr);

    void setProject(const QPointer<Project> &project);
    void setState(int state);

private:
    QPointer<Project> _project;
};
