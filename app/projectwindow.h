#pragma once

#include "projecttree.h"

#include "widgets/dockwidget.h"

#include <QPointer>
#include <QUuid>

class Project;

// The "Project" dock: the open project's palettes, tile sets with their block
// sets, sprite banks, maps and images in a tree. It follows the documents the
// project creates; deletions arrive through removeItem, and renaming in the
// tree renames the document.
class ProjectWindow final : public DockWidget
{
    Q_OBJECT

public:
    explicit ProjectWindow(QWidget *parent = nullptr);

    ProjectTree *tree() { return &_tree; }

Q_SIGNALS:
    void selectedPaletteChanged(QUuid id);
    void selectedTileSetChanged(QUuid id);
    void selectedBlocksChanged(QUuid id);
    void selectedSpritesChanged(QUuid id);
    void selectedMapChanged(QUuid id);
    void selectedImageChanged(QUuid id);
    void deleteItemTriggered(ProjectTree::ProjectNode node, QUuid id);
    void copyItemTriggered(ProjectTree::ProjectNode node, QUuid id);

public Q_SLOTS:
    void newProject(QString name);
    // A null project keeps the tree as it is; the main window shows the placeholder.
    void setProject(QPointer<Project> project);
    void removeItem(ProjectTree::ProjectNode node, QUuid id);

private Q_SLOTS:
    void itemDoubleClicked(ProjectTree::ProjectNode node, QUuid id);
    void itemEdited(QTreeWidgetItem *item, int column);

private:
    QPointer<Project> _project;
    ProjectTree _tree;
};
