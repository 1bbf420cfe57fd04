/*
 * Fills the project dock's tree from a project and keeps it in step with it. On setProject the
 * tree is rebuilt kind by kind, and afterward the project's creation signals add one leaf each.
 * Double-clicked leaves come back as one selection signal per kind, and a finished rename in the
 * tree is sorted into place and written to the matching document found by id. Delete and copy
 * requests from the tree are passed on, and deletions come back in through removeItem.
 */
#include "projectwindow.h"

#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"

using Node = ProjectTree::ProjectNode;

namespace {

// A document already gone behind its QPointer is skipped.
template<typename Document>
void rename(const QPointer<Document> &document, const QString &name)
{
    if (document)
        document->setName(name);
}

} // namespace

ProjectWindow::ProjectWindow(QWidget *parent)
    : DockWidget(parent)
    , _tree(this)
{
    setObjectName(QStringLiteral("ProjectWindow"));
    setWindowTitle(QStringLiteral("Project"));
    setMessage(QStringLiteral("No project loaded"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setContentWidget(&_tree);

    connect(&_tree, &ProjectTree::itemDoubleClicked, this, &ProjectWindow::itemDoubleClicked);
    // itemChanged fires for data changes on any item, not only finished renames; itemEdited
    // filters by parent.
    connect(&_tree, &QTreeWidget::itemChanged, this, &ProjectWindow::itemEdited);
    connect(&_tree, &ProjectTree::deleteItem, this, &ProjectWindow::deleteItemTriggered);
    connect(&_tree, &ProjectTree::copyItem, this, &ProjectWindow::copyItemTriggered);
}

void ProjectWindow::newProject(QString name)
{
    _tree.reset(name);
    setActive(true);
}

void ProjectWindow::setProject(QPointer<Project> project)
{
    // Connections to the previous project are dropped first, so its creation signals stop adding
    // leaves to a tree that now shows another project.
    if (_project)
        disconnect(_project, nullptr, this, nullptr);
    _project = project;
    // The old project is already disconnected here, and the tree keeps its last contents.
    if (!project)
        return;
    newProject(project->name());

    // Kind by kind, so that each group is sorted once however many documents it holds.
    const auto leaves = [](const auto &documents) {
        QList<ProjectTree::Leaf> list;
        list.reserve(documents.size());
        for (const auto &document : documents)
            list.append({document->name(), document->id(), {}});
        return list;
    };
    _tree.addItems(leaves(project->palettes()), Node::Palette);
    _tree.addItems(leaves(project->tileSets()), Node::TileSet);
    _tree.addItems(leaves(project->maps()), Node::Map);
    // After the tile sets: block sets hang under their leaves.
    QList<ProjectTree::Leaf> blockSets;
    for (const QPointer<MapObjects> &blocks : project->blockLists()) {
        // A block set without a tile set gets a null parent id, and addBlocks finds no leaf for
        // it.
        const QPointer<TileSet> tiles = blocks->tileSet();
        blockSets.append({blocks->name(), blocks->id(), tiles ? tiles->id() : QUuid()});
    }
    _tree.addBlocks(blockSets);
    _tree.addItems(leaves(project->spriteBanks()), Node::SpriteBank);
    _tree.addItems(leaves(project->images()), Node::Image);

    // Later documents arrive one at a time and go through addItem's sorted insert; a signal
    // carrying a null pointer adds nothing.
    connect(project, &Project::paletteCreated, this, [this](QPointer<Palette> palette) {
        if (palette)
            _tree.addItem(palette->name(), palette->id(), Node::Palette);
    });
    connect(project, &Project::tilesetCreated, this, [this](QPointer<TileSet> tileSet) {
        if (tileSet)
            _tree.addItem(tileSet->name(), tileSet->id(), Node::TileSet);
    });
    connect(project, &Project::blocksCreated, this, [this](QPointer<MapObjects> blocks) {
        if (!blocks)
            return;
        const QPointer<TileSet> tiles = blocks->tileSet();
        _tree.addBlocks(blocks->name(), blocks->id(), tiles ? tiles->id() : QUuid());
    });
    connect(project, &Project::mapCreated, this, [this](QPointer<Map> map) {
        if (map)
            _tree.addItem(map->name(), map->id(), Node::Map);
    });
    connect(project, &Project::spritesCreated, this, [this](QPointer<SpriteBank> bank) {
        if (bank)
            _tree.addItem(bank->name(), bank->id(), Node::SpriteBank);
    });
    connect(project, &Project::imageCreated, this, [this](QPointer<Image> image) {
        if (image)
            _tree.addItem(image->name(), image->id(), Node::Image);
    });
}

void ProjectWindow::removeItem(ProjectTree::ProjectNode node, QUuid id)
{
    _tree.removeItem(id, node);
}

void ProjectWindow::itemDoubleClicked(ProjectTree::ProjectNode node, QUuid id)
{
    switch (node) {
    case Node::Palette:
        Q_EMIT selectedPaletteChanged(id);
        break;
    case Node::TileSet:
        Q_EMIT selectedTileSetChanged(id);
        break;
    case Node::MapObjects:
        Q_EMIT selectedBlocksChanged(id);
        break;
    case Node::SpriteBank:
        Q_EMIT selectedSpritesChanged(id);
        break;
    case Node::Map:
        Q_EMIT selectedMapChanged(id);
        break;
    case Node::Image:
        Q_EMIT selectedImageChanged(id);
        break;
    }
}

void ProjectWindow::itemEdited(QTreeWidgetItem *item, int column)
{
    // The root and the groups are not documents; the root has no parent at all.
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    Node node;
    if (!ProjectTree::kindOfChildren(parent, column, node))
        return;
    // Re-sorted because the new name may belong elsewhere among its siblings; for a block set the
    // parent is its tile set leaf.
    parent->sortChildren(0, Qt::AscendingOrder);
    const QUuid id = item->data(0, Qt::UserRole).toUuid();
    // With no project or an id-less leaf the tree keeps the new text but no document is renamed.
    if (!_project || id.isNull())
        return;
    // An empty name is taken as it is, like any other.
    const QString text = item->text(0);
    switch (node) {
    case Node::Palette:
        // Each lookup may give a null pointer when the id is unknown for the kind, and rename then
        // does nothing.
        rename(_project->palette(id), text);
        break;
    case Node::TileSet:
        rename(_project->tileSet(id), text);
        break;
    case Node::MapObjects:
        rename(_project->blockList(id), text);
        break;
    case Node::SpriteBank:
        rename(_project->spriteBank(id), text);
        break;
    case Node::Map:
        rename(_project->map(id), text);
        break;
    case Node::Image:
        rename(_project->image(id), text);
        break;
    }
}
