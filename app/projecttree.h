#pragma once

#include <QColor>
#include <QList>
#include <QPersistentModelIndex>
#include <QTreeWidget>
#include <QUuid>

// The project browser's tree: the project's name over one group per kind of
// document, with the documents as sorted leaves and each block set under its
// tile set. Only renaming happens here; opening, copying and deleting go out
// as requests.
class ProjectTree final : public QTreeWidget
{
    Q_OBJECT

public:
    // Also the index of the kind's group under the root.
    enum class ProjectNode : int {
        Palette = 0,
        TileSet = 1,
        MapObjects = 2,
        SpriteBank = 3,
        Map = 4,
        Image = 5,
    };
    Q_ENUM(ProjectNode)

    explicit ProjectTree(QWidget *parent = nullptr);

    // Empties the tree and starts again with the project's name and hidden groups.
    void reset(const QString &projectName);
    void addGroup(const QString &title, ProjectNode type, const QColor &colour);
    // A document as the tree lists it; `parentId` is a block set's tile set.
    struct Leaf
    {
        QString name;
        QUuid id;
        QUuid parentId;
    };

    // Shows the kind's group.
    void addItem(const QString &name, const QUuid &id, ProjectNode type);
    // Hangs the block set under its tile set's leaf; without that leaf nothing is added.
    void addBlocks(const QString &name, const QUuid &id, const QUuid &tileSetId);
    // The same for a whole kind at once: a project of thousands of documents
    // sorts each parent once rather than once per document.
    void addItems(const QList<Leaf> &leaves, ProjectNode type);
    void addBlocks(const QList<Leaf> &blockSets);
    // Hides the group once its last leaf is gone; block sets leave their tile set's leaf.
    void removeItem(const QUuid &id, ProjectNode node);

    // A rename still being typed is taken, as Return takes it.
    void commitRename();
    using QTreeWidget::edit;

    QTreeWidgetItem *root() const { return _root; }
    QTreeWidgetItem *group(ProjectNode node) const;

    // The kind of the leaves under `parent`, false for the root, a group's
    // parent or no parent at all.
    static bool kindOfChildren(const QTreeWidgetItem *parent, int column, ProjectNode &node);

Q_SIGNALS:
    void itemDoubleClicked(ProjectTree::ProjectNode node, QUuid id);
    void copyItem(ProjectTree::ProjectNode node, QUuid id);
    void deleteItem(ProjectTree::ProjectNode node, QUuid id);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private Q_SLOTS:
    void showContextMenu(QPoint pos);
    void doubleClickFilter(QTreeWidgetItem *item, int column);
    void showItemContextMenu(ProjectTree::ProjectNode type, QPoint pos, QUuid id);

private:
    QTreeWidgetItem *_root = nullptr;
    // The item of the last editor opened.
    QPersistentModelIndex _renamed;
};
