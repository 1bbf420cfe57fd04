/*
 * Builds and keeps the project browser tree: a root item named for the project, one coloured group
 * per document kind at the kind's index, and document leaves that carry their id in column 0's
 * user role, while groups carry their kind there as an int. Leaves stay sorted by name, single
 * additions through a binary search and bulk additions by one sort per parent. Block sets are
 * leaves under the tile set leaf whose id they name, so a Uuid on a parent marks block sets and an
 * int marks a group. Double-clicks and the context menu become signals; only renaming is done
 * here.
 */
#include "projecttree.h"

#include <QHash>
#include <QMenu>

#include <utility>

namespace {

// Title and base colour of one group; reset passes the colour through lighter(150) before use.
struct Group {
    const char *title;
    Qt::GlobalColor colour;
};

// In node order: the group of a kind is the root's child at the kind's value.
constexpr Group Groups[] = {
    {"Palettes", Qt::blue},
    {"Tile Sets", Qt::red},
    {"Objects", Qt::magenta},
    {"Sprites", Qt::green},
    {"Maps", Qt::cyan},
    {"Images", Qt::yellow},
};

// The id a leaf was made with; a group's int or the root's missing data give a null QUuid.
QUuid itemId(const QTreeWidgetItem *item)
{
    return item->data(0, Qt::UserRole).toUuid();
}

// Children are scanned from the last so that removing one skips none.
void removeChildrenWithId(QTreeWidgetItem *parent, const QUuid &id)
{
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        if (itemId(parent->child(i)) == id)
            delete parent->takeChild(i);
    }
}

// Editable so Rename can open an editor on the leaf, and holding its id where itemId and
// kindOfChildren look.
QTreeWidgetItem *makeLeaf(const QString &name, const QUuid &id)
{
    auto *item = new QTreeWidgetItem(QStringList(name));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(0, Qt::UserRole, id);
    return item;
}

// Children stay sorted, so one more goes straight to its place, after any of
// the same name, where a stable sort of them all would put it.
void insertSorted(QTreeWidgetItem *parent, QTreeWidgetItem *item)
{
    // Upper-bound search: a child that compares equal moves first past it. With children Alpha,
    // Beta, Beta, Gamma and a new Beta, middle 2 is Beta, not less, so first becomes 3; middle 3
    // is Gamma, Beta is less, so last becomes 3; the item goes in at 3, after both Betas.
    int first = 0;
    int last = parent->childCount();
    while (first < last) {
        const int middle = first + (last - first) / 2;
        if (*item < *parent->child(middle))
            last = middle;
        else
            first = middle + 1;
    }
    parent->insertChild(first, item);
}

} // namespace

ProjectTree::ProjectTree(QWidget *parent)
    : QTreeWidget(parent)
{
    // The custom policy sends right-clicks to customContextMenuRequested, which showContextMenu
    // handles.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAlternatingRowColors(false);
    setHeaderHidden(true);
    setAnimated(true);
    setRootIsDecorated(false);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    setColumnCount(1);
    // Double-click opens a document through doubleClickFilter, so it must not also fold groups.
    setExpandsOnDoubleClick(false);
    // Renaming starts from the context menu.
    setEditTriggers(QAbstractItemView::EditKeyPressed);

    connect(this, &QTreeWidget::itemDoubleClicked, this, &ProjectTree::doubleClickFilter);
    connect(this, &QWidget::customContextMenuRequested, this, &ProjectTree::showContextMenu);
}

void ProjectTree::reset(const QString &projectName)
{
    // clear deletes every item, so the old _root is gone before a new one is made, and _renamed
    // becomes invalid with it.
    clear();
    _root = new QTreeWidgetItem(QStringList(projectName));
    addTopLevelItem(_root);
    // The loop index is both the kind's value and its group's position under the root, which
    // group() relies on.
    for (int node = 0; node < int(std::size(Groups)); ++node) {
        addGroup(QString::fromLatin1(Groups[node].title), ProjectNode(node),
                 QColor(Groups[node].colour).lighter(150));
    }
    expandAll();
}

void ProjectTree::addGroup(const QString &title, ProjectNode type, const QColor &colour)
{
    // Without a root, before the first reset, no group can be made.
    if (!_root)
        return;
    auto *item = new QTreeWidgetItem(QStringList(title));
    // The int kind in the user role is what kindOfChildren reads to tell a group's leaves from
    // block sets under a tile set.
    item->setData(0, Qt::UserRole, int(type));
    item->setBackground(0, QBrush(colour, Qt::SolidPattern));
    _root->addChild(item);
    item->setHidden(true);
}

QTreeWidgetItem *ProjectTree::group(ProjectNode node) const
{
    // child returns null for an index past the last group, so callers then add nothing.
    return _root ? _root->child(int(node)) : nullptr;
}

void ProjectTree::addItem(const QString &name, const QUuid &id, ProjectNode type)
{
    QTreeWidgetItem *parent = group(type);
    if (!parent)
        return;
    // Shown again in case removeItem hid the group when it emptied.
    parent->setHidden(false);
    insertSorted(parent, makeLeaf(name, id));
    parent->setExpanded(true);
}

void ProjectTree::addItems(const QList<Leaf> &leaves, ProjectNode type)
{
    QTreeWidgetItem *parent = group(type);
    // An empty list returns early, so an empty kind's group stays hidden.
    if (!parent || leaves.isEmpty())
        return;
    QList<QTreeWidgetItem *> items;
    items.reserve(leaves.size());
    for (const Leaf &leaf : leaves)
        items.append(makeLeaf(leaf.name, leaf.id));
    parent->setHidden(false);
    // Added unsorted and sorted once: n leaves cost one sort instead of n binary-search inserts.
    parent->addChildren(items);
    parent->sortChildren(0, Qt::AscendingOrder);
    parent->setExpanded(true);
}

void ProjectTree::addBlocks(const QString &name, const QUuid &id, const QUuid &tileSetId)
{
    QTreeWidgetItem *tileSets = group(ProjectNode::TileSet);
    if (!tileSets)
        return;
    // Only the first tile set leaf with a matching id gets the block set.
    for (int i = 0; i < tileSets->childCount(); ++i) {
        QTreeWidgetItem *tileSet = tileSets->child(i);
        if (itemId(tileSet) != tileSetId)
            continue;
        insertSorted(tileSet, makeLeaf(name, id));
        tileSet->setExpanded(true);
        return;
    }
}

void ProjectTree::addBlocks(const QList<Leaf> &blockSets)
{
    QTreeWidgetItem *tileSets = group(ProjectNode::TileSet);
    if (!tileSets || blockSets.isEmpty())
        return;
    // The first leaf of an id takes its block sets, as a search from the top would.
    QHash<QUuid, QTreeWidgetItem *> leaves;
    // Filled from the last child to the first, so for a repeated id the earlier child overwrites
    // the later and wins.
    for (int i = tileSets->childCount() - 1; i >= 0; --i)
        leaves.insert(itemId(tileSets->child(i)), tileSets->child(i));
    QHash<QTreeWidgetItem *, QList<QTreeWidgetItem *>> children;
    QList<QTreeWidgetItem *> order;
    for (const Leaf &blocks : blockSets) {
        QTreeWidgetItem *tileSet = leaves.value(blocks.parentId);
        if (!tileSet)
            continue;
        // order keeps tile sets in the order their first block set arrives, so they are filled in
        // a fixed order rather than the hash's.
        auto &list = children[tileSet];
        if (list.isEmpty())
            order.append(tileSet);
        list.append(makeLeaf(blocks.name, blocks.id));
    }
    for (QTreeWidgetItem *tileSet : std::as_const(order)) {
        tileSet->addChildren(children.value(tileSet));
        tileSet->sortChildren(0, Qt::AscendingOrder);
        tileSet->setExpanded(true);
    }
}

void ProjectTree::removeItem(const QUuid &id, ProjectNode node)
{
    // Block sets sit under tile set leaves, so every tile set leaf is searched and no group is
    // hidden here.
    if (node == ProjectNode::MapObjects) {
        if (QTreeWidgetItem *tileSets = group(ProjectNode::TileSet)) {
            for (int i = 0; i < tileSets->childCount(); ++i)
                removeChildrenWithId(tileSets->child(i), id);
        }
        return;
    }
    QTreeWidgetItem *parent = group(node);
    if (!parent)
        return;
    removeChildrenWithId(parent, id);
    if (parent->childCount() == 0)
        parent->setHidden(true);
}

bool ProjectTree::kindOfChildren(const QTreeWidgetItem *parent, int column, ProjectNode &node)
{
    if (!parent)
        return false;
    const QVariant data = parent->data(column, Qt::UserRole);
    if (!data.isValid())
        return false;
    // Only a tile set leaf carries a Uuid and has children, so those children are block sets.
    if (data.typeId() == QMetaType::QUuid) {
        node = ProjectNode::MapObjects;
        return true;
    }
    bool isInt = false;
    const int value = data.toInt(&isInt);
    // A value that is no int, or an int outside the enum's range, names no kind.
    if (!isInt || value < int(ProjectNode::Palette) || value > int(ProjectNode::Image))
        return false;
    node = ProjectNode(value);
    return true;
}

void ProjectTree::doubleClickFilter(QTreeWidgetItem *item, int)
{
    ProjectNode node;
    // The root has no parent and a group's parent holds no kind, so only documents reach the
    // signal.
    if (!item || !kindOfChildren(item->parent(), 0, node))
        return;
    Q_EMIT itemDoubleClicked(node, itemId(item));
}

void ProjectTree::commitRename()
{
    // A removed item leaves the persistent index invalid, so no stale editor is looked up.
    if (state() != EditingState || !_renamed.isValid())
        return;
    if (QWidget *editor = indexWidget(_renamed)) {
        // commitData writes the editor's text to the item, emitting itemChanged, before
        // closeEditor removes the editor.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool ProjectTree::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Remembered only when an editor really opened.
    if (!QTreeWidget::edit(index, trigger, event))
        return false;
    _renamed = index;
    return true;
}

void ProjectTree::showContextMenu(QPoint pos)
{
    QTreeWidgetItem *item = itemAt(pos);
    ProjectNode node;
    if (!item || !kindOfChildren(item->parent(), 0, node))
        return;
    const QUuid id = itemId(item);
    if (id.isNull())
        return;
    showItemContextMenu(node, pos, id);
}

void ProjectTree::showItemContextMenu(ProjectTree::ProjectNode type, QPoint pos, QUuid id)
{
    QMenu menu;
    bool rename = false;
    // Rename only sets the flag, so the editor opens after exec returns and the menu is gone; the
    // captured local lives on because exec blocks until then.
    connect(menu.addAction(QStringLiteral("Rename")), &QAction::triggered, this, [&rename] { rename = true; });
    connect(menu.addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [this, type, id] { Q_EMIT deleteItem(type, id); });
    connect(menu.addAction(QStringLiteral("Copy")), &QAction::triggered, this,
            [this, type, id] { Q_EMIT copyItem(type, id); });
    menu.exec(viewport()->mapToGlobal(pos));
    // Looked up again: the tree may have changed while the menu was open.
    if (rename) {
        if (QTreeWidgetItem *item = itemAt(pos))
            editItem(item, 0);
    }
}
