/*
 * Carries out the requests from the menus and the project browser to add, copy, delete or import
 * items of the open project, then brings the views in line. A create or copy step first sums what
 * it would add into a ProjectGrowth and hands it to hasRoomFor, which asks projectOverLimits and
 * stops the step with a warning when the project could no longer be saved. A delete first refuses
 * an item that is still in use, then asks for confirmation in a modal box. Only after that does it
 * clear the docks and menus that showed the item, and through the Documents hooks close its tab
 * and drop its undo stack. Every view pointer and every hook may be null or unset, and each is
 * checked before use.
 */
#include "projectactions.h"

#include "mapimporter.h"
#include "menubar.h"
#include "projectcontroller.h"
#include "projectwindow.h"
#include "warningbox.h"

#include "editors/map/blockselectorwindow.h"
#include "editors/pixel/palettewindow.h"
#include "editors/pixel/spritewindow.h"
#include "editors/pixel/tilepickertool.h"
#include "editors/pixel/tilewindow.h"
#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"
#include "storage/projectdescription.h"
#include "widgets/resizemapdialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QPushButton>
#include <QDebug>

#include <algorithm>

using Node = ProjectTree::ProjectNode;

namespace {

// An unset std::function is skipped here; calling it directly would throw std::bad_function_call.
void call(const std::function<void(const QUuid &)> &hook, const QUuid &id)
{
    if (hook)
        hook(id);
}

// The same guard, for the hooks that also take the kind of node.
void call(const std::function<void(Node, const QUuid &)> &hook, Node node, const QUuid &id)
{
    if (hook)
        hook(node, id);
}

} // namespace

ProjectActions::ProjectActions(QWidget *parent, const DocumentViews &views, ProjectController *projects,
                               Documents documents)
    : QObject(parent)
    , _parent(parent)
    , _views(views)
    , _projects(projects)
    , _documents(std::move(documents))
    , _messageDialog([parent] { return new MessageDialog(parent); })
    , _importErrorBox([parent] {
        // The box is made on first use and then kept; showImportError only fills in its text
        // again.
        auto *box = new QMessageBox(parent);
        box->setWindowTitle(QStringLiteral("Map Editor"));
        box->setIconPixmap(QIcon(QStringLiteral(":/Application")).pixmap(64, 64));
        box->setTextFormat(Qt::PlainText);
        return box;
    })
{
    // Connections are made only for the views that are present, so without a menu bar its create
    // and import requests reach nothing.
    if (MenuBar *menus = _views.menuBar) {
        connect(menus->tileMenu(), &TileMenu::createTiles, this, &ProjectActions::createTileSet);
        connect(menus->mapMenu(), &MapMenu::create, this, &ProjectActions::createMap);
        connect(menus->tileMenu(), &TileMenu::createBlocks, this, &ProjectActions::createBlocks);
        connect(menus->spriteMenu(), &SpriteMenu::create, this, &ProjectActions::createSprites);
        connect(menus->mapMenu(), &MapMenu::importRequested, this, &ProjectActions::importMap);
    }
    if (ProjectWindow *browser = _views.projectWindow) {
        connect(browser, &ProjectWindow::copyItemTriggered, this, &ProjectActions::copyItem);
        connect(browser, &ProjectWindow::deleteItemTriggered, this, &ProjectActions::deleteItem);
    }
}

void ProjectActions::setDocuments(Documents documents)
{
    _documents = std::move(documents);
}

Project *ProjectActions::project() const
{
    return _projects ? _projects->project() : nullptr;
}

void ProjectActions::createTileSet(QString name, QUuid paletteId, int tileCount, bool hiRes)
{
    Project *open = project();
    if (!open)
        return;
    // Counting example: with an existing palette the set adds 0 palettes and 1 item. With a null
    // or unknown id a blank palette comes along as well, so 64 tiles give palettes 1, tiles 64,
    // items 2.
    const qint64 palettes = open->palette(paletteId) ? 0 : 1;
    if (!hasRoomFor({.palettes = palettes, .tiles = tileCount, .items = 1 + palettes},
                    QStringLiteral("Cannot Create Tile Set")))
        return;
    // A null id asks for a new blank palette named like the set. Any other id is looked up, and
    // the palette may have been deleted since the dialog offered it.
    QPointer<Palette> palette = paletteId.isNull() ? open->createPalette(BlankPalette, name)
                                                   : open->palette(paletteId);
    // A palette deleted while the dialog was open: the set gets a blank one of its name.
    const QPointer<TileSet> tileSet =
        open->createTileSet(name, palette ? palette->id() : QUuid(), tileCount, hiRes);
    // When creation fails, the tile window keeps whatever it showed before.
    if (!tileSet)
        return;
    // The tile window shows the new set and the set's own palette, which may be the blank one just
    // made for it.
    if (_views.tileWindow) {
        _views.tileWindow->setTileSet(tileSet);
        _views.tileWindow->updatePalette(tileSet->palette());
    }
}

void ProjectActions::createMap(QString name, QUuid tileSetId, QSize &size)
{
    Project *open = project();
    if (!open)
        return;
    // Negative sides count as zero, and the product is taken in 64 bits so width times height
    // cannot overflow int; 3000 by 3000 gives 9,000,000 cells.
    const qint64 cells = qint64(qMax(size.width(), 0)) * qMax(size.height(), 0);
    if (!hasRoomFor({.mapCells = cells, .items = 1}, QStringLiteral("Cannot Create Map")))
        return;
    const QPointer<Map> map = open->createMap(name, tileSetId, size);
    if (!map)
        return;
    // The new map opens in its tab, and the tile window follows the map's tile set.
    call(_documents.openMap, map->id());
    if (_views.tileWindow)
        _views.tileWindow->setTileSet(map->tileSet());
}

void ProjectActions::createBlocks(QString name, QUuid tileSetId)
{
    Project *open = project();
    // Thanks to short-circuit evaluation, the room check and its warning run only while a project
    // is open. A block set adds one item and no tiles or cells.
    if (!open || !hasRoomFor({.items = 1}, QStringLiteral("Cannot Create Block Set")))
        return;
    const QPointer<MapObjects> blocks = open->createBlockList(name, tileSetId);
    if (!blocks)
        return;
    call(_documents.openBlocks, blocks->id());
    if (_views.tileWindow)
        _views.tileWindow->setTileSet(blocks->tileSet());
}

void ProjectActions::createSprites(SpriteDialog::CreateOptions options, QString name, QUuid paletteId)
{
    Project *open = project();
    if (!open)
        return;
    // With CreateNewPalette the bank adds 1 palette, 1 sprite and 2 items; without it, 0 palettes,
    // 1 sprite and 1 item.
    const qint64 palettes = options.testFlag(SpriteDialog::CreateNewPalette) ? 1 : 0;
    // A new bank holds one blank sprite.
    if (!hasRoomFor({.palettes = palettes, .sprites = 1, .items = 1 + palettes},
                    QStringLiteral("Cannot Create Sprite Bank")))
        return;
    // The palette is made only after the room check has passed. If it cannot be made, the bank is
    // asked for with a null palette id.
    if (options.testFlag(SpriteDialog::CreateNewPalette)) {
        const QPointer<Palette> palette = open->createPalette(BlankPalette, name);
        paletteId = palette ? palette->id() : QUuid();
    }
    // Without the EightBit flag the bank is four-bit.
    const Lumivex::Sprite depth =
        options.testFlag(SpriteDialog::EightBit) ? Lumivex::Sprite::EightBit : Lumivex::Sprite::FourBit;
    const QPointer<SpriteBank> bank = open->createSpriteBank(depth, name, paletteId);
    if (!bank)
        return;
    if (_views.spriteWindow) {
        _views.spriteWindow->setSprites(bank);
        _views.spriteWindow->raise();
    }
}

void ProjectActions::createMapFromSelection(QUuid mapId, QSize size)
{
    Project *open = project();
    if (!open)
        return;
    // The map editor names its own map; one without tile set has no cells to
    // copy, and a size past the new-map cap could not be saved.
    const QPointer<Map> source = open->map(mapId);
    // size.isEmpty() is true when either side is zero or negative. Unlike hasRoomFor, these checks
    // end the step silently, with no warning to the user.
    if (!source || !source->tileSet() || size.isEmpty()
        || qint64(size.width()) * size.height() > ResizeMapDialog::MaxCells)
        return;
    if (!hasRoomFor({.mapCells = qint64(size.width()) * size.height(), .items = 1},
                    QStringLiteral("Cannot Create Map")))
        return;
    // The copy is named after its source, so "Level 1" gives "Level 1 Part". It uses the source's
    // tile set, so the pasted cells refer to the same tiles.
    const QPointer<Map> map =
        open->createMap(source->name() + QStringLiteral(" Part"), source->tileSet()->id(), size);
    if (!map)
        return;
    // Whatever the clipboard holds at this moment is pasted at the top-left corner of the new map.
    map->paste(QPoint(0, 0), QGuiApplication::clipboard()->mimeData());
    call(_documents.openMap, map->id());
    if (_views.tileWindow)
        _views.tileWindow->setTileSet(map->tileSet());
}

void ProjectActions::copyItem(ProjectTree::ProjectNode node, QUuid id)
{
    Project *open = project();
    if (!open)
        return;
    // Every copy counts as one item. This first switch adds what each kind brings along, so the
    // room check runs before anything is cloned.
    ProjectGrowth growth{.items = 1};
    switch (node) {
    case Node::Palette:
        growth.palettes = 1;
        break;
    case Node::TileSet:
        // A source that cannot be found adds only the item; the clone call below still receives
        // the id as given.
        if (const QPointer<TileSet> source = open->tileSet(id)) {
            // A set without a palette gets a blank one of its own.
            growth.palettes = source->palette() ? 0 : 1;
            growth.items += growth.palettes;
            // A negative count is clamped to zero so that it cannot shrink the growth.
            growth.tiles = qMax(source->count(), 0);
        }
        break;
    case Node::Map:
        if (const QPointer<Map> source = open->map(id); source && source->tileLayer()) {
            const QSize size = source->tileLayer()->size();
            // A 128 by 64 tile layer gives 8192 cells; a map without a tile layer adds no cells.
            growth.mapCells = qint64(qMax(size.width(), 0)) * qMax(size.height(), 0);
        }
        break;
    case Node::Image:
        if (const QPointer<Image> source = open->image(id)) {
            const QSize size = source->image().size();
            // A null picture has size 0 by 0 and so adds no pixels.
            growth.imagePixels = qint64(size.width()) * size.height();
        }
        break;
    case Node::MapObjects:
    case Node::SpriteBank:
        break;
    }
    if (!hasRoomFor(growth, QStringLiteral("Cannot Copy")))
        return;
    switch (node) {
    case Node::Palette:
        open->clonePalette(id);
        break;
    case Node::TileSet:
        open->cloneTileSet(id);
        break;
    case Node::Map:
        open->cloneMap(id);
        break;
    case Node::Image:
        open->cloneImage(id);
        break;
    case Node::MapObjects:
    case Node::SpriteBank:
        qWarning("%d Not implemented", int(node));
        break;
    }
}

void ProjectActions::deleteItem(ProjectTree::ProjectNode node, QUuid id)
{
    Project *open = project();
    if (!open)
        return;
    // May be null; each use below checks it first.
    MenuBar *menus = _views.menuBar;
    switch (node) {
    case Node::Palette:
        // The refusal comes before the confirmation, so the user is never asked about an item that
        // cannot go.
        if (open->isPaletteUsed(id)) {
            refuse(QStringLiteral("Palette In Use"),
                   QStringLiteral("You may not delete this palette; it is used by one or more sprites, tiles or images"));
            return;
        }
        // A palette the project cannot find is not confirmed, and deletePalette then decides. The
        // views are cleared only when it reports success.
        if (const QPointer<Palette> palette = open->palette(id); palette && !confirmDelete(node, palette->name()))
            return;
        if (!open->deletePalette(id))
            return;
        // The palette window and the palette menu both let go of the deleted palette; a null id is
        // what the menu is given to mean none.
        if (_views.paletteWindow)
            _views.paletteWindow->setPalette(nullptr);
        if (menus)
            menus->paletteMenu()->setPalette(QUuid());
        if (_views.projectWindow)
            _views.projectWindow->removeItem(node, id);
        break;
    case Node::TileSet: {
        if (open->isTileSetUsed(id)) {
            refuse(QStringLiteral("Tile Set In Use"),
                   QStringLiteral("You may not delete this Tile Set; it is used by one or more maps"));
            return;
        }
        // Block sets are reached through their tile set's leaf in the browser
        // and draw with its tiles: deleting it would lose them.
        const QPointer<TileSet> tileSet = open->tileSet(id);
        if (tileSet) {
            // Block sets are matched by comparing their tile set pointer with the one about to be
            // deleted.
            for (const QPointer<MapObjects> &blocks : open->blockLists()) {
                if (blocks && blocks->tileSet() == tileSet) {
                    refuse(QStringLiteral("Tile Set In Use"),
                           QStringLiteral("You may not delete this Tile Set; it is used by one or more block sets"));
                    return;
                }
            }
        }
        if (tileSet && !confirmDelete(node, tileSet->name()))
            return;
        // Its result is not checked: the tile window, the tile picker and the block selector are
        // all cleared in any case.
        open->deleteTileSet(id);
        if (_views.tileWindow)
            _views.tileWindow->setTileSet(nullptr);
        if (_views.tilePickerTool)
            _views.tilePickerTool->setTileSet(nullptr);
        if (_views.blockSelectorWindow)
            _views.blockSelectorWindow->setTileSet(nullptr);
        if (menus)
            menus->tileMenu()->setState(1);
        if (_views.projectWindow)
            _views.projectWindow->removeItem(node, id);
        // For a tile set only the undo stack is dropped; closeDocument is not called for it.
        call(_documents.removeUndoStack, node, id);
        break;
    }
    case Node::MapObjects:
        if (open->isBlockListUsed(id)) {
            refuse(QStringLiteral("Objects in use"),
                   QStringLiteral("You may not delete these objects; they are in use by one or more maps"));
            return;
        }
        if (const QPointer<MapObjects> blocks = open->blockList(id); blocks && !confirmDelete(node, blocks->name()))
            return;
        // The block set's tab, history and leaf are removed only when deleteBlocks reports
        // success.
        if (!open->deleteBlocks(id))
            return;
        removeDocument(node, id);
        break;
    case Node::SpriteBank: {
        // Its deletion cannot be undone: while maps place its sprites, or a
        // step on a map's history would give some back, it stays.
        QList<QPointer<Map>> users = open->mapsUsingSpriteBank(id);
        // Maps that place the bank's sprites are joined by maps whose history names it, and
        // contains() keeps each map listed once. stable_sort keeps maps of equal name in the order
        // they were found.
        if (_documents.mapsWithStepsNaming) {
            for (const QUuid &mapId : _documents.mapsWithStepsNaming(id)) {
                if (const QPointer<Map> map = open->map(mapId); map && !users.contains(map))
                    users.append(map);
            }
            std::stable_sort(users.begin(), users.end(), [](const QPointer<Map> &a, const QPointer<Map> &b) {
                return a->name() < b->name();
            });
        }
        if (!users.isEmpty()) {
            QStringList names;
            for (const QPointer<Map> &map : users)
                names << QStringLiteral("\"%1\"").arg(map->name());
            refuse(QStringLiteral("Sprite Bank In Use"),
                   QStringLiteral("You may not delete this Sprite Bank; it is used by %1 %2")
                       .arg(names.size() == 1 ? QStringLiteral("the map") : QStringLiteral("the maps"),
                            names.join(QStringLiteral(", "))));
            return;
        }
        if (const QPointer<SpriteBank> bank = open->spriteBank(id); bank && !confirmDelete(node, bank->name()))
            return;
        // The menu is told before the delete, while spriteBank(id) can still find the bank.
        if (menus)
            menus->spriteMenu()->removeSpriteBank(open->spriteBank(id));
        open->deleteSpriteBank(id);
        if (_views.spriteWindow)
            _views.spriteWindow->setSprites(nullptr);
        removeDocument(node, id);
        break;
    }
    case Node::Map:
        // A map has no in-use check, only the confirmation. The map menu is then reset with a null
        // id.
        if (const QPointer<Map> map = open->map(id); map && !confirmDelete(node, map->name()))
            return;
        open->deleteMap(id);
        if (menus)
            menus->mapMenu()->setMap(QUuid());
        removeDocument(node, id);
        break;
    case Node::Image:
        if (const QPointer<Image> image = open->image(id); image && !confirmDelete(node, image->name()))
            return;
        open->deleteImage(id);
        removeDocument(node, id);
        break;
    }
}

void ProjectActions::removeDocument(ProjectTree::ProjectNode node, const QUuid &id)
{
    // The tab is closed first, then the undo stack is dropped, then the browser leaf is removed.
    call(_documents.closeDocument, node, id);
    call(_documents.removeUndoStack, node, id);
    if (_views.projectWindow)
        _views.projectWindow->removeItem(node, id);
}

bool ProjectActions::confirmDelete(ProjectTree::ProjectNode node, const QString &name)
{
    QString kind;
    QString title;
    switch (node) {
    case Node::Palette:
        kind = QStringLiteral("the palette");
        title = QStringLiteral("Delete Palette");
        break;
    case Node::TileSet:
        kind = QStringLiteral("the tile set");
        title = QStringLiteral("Delete Tile Set");
        break;
    case Node::MapObjects:
        kind = QStringLiteral("the block set");
        title = QStringLiteral("Delete Block Set");
        break;
    case Node::SpriteBank:
        kind = QStringLiteral("the sprite bank");
        title = QStringLiteral("Delete Sprite Bank");
        break;
    case Node::Map:
        kind = QStringLiteral("the map");
        title = QStringLiteral("Delete Map");
        break;
    case Node::Image:
        kind = QStringLiteral("the image");
        title = QStringLiteral("Delete Image");
        break;
    }
    QMessageBox box(QMessageBox::Warning, title,
                    QStringLiteral("Delete %1 \"%2\"? This cannot be undone.").arg(kind, name), QMessageBox::NoButton,
                    _parent);
    // The name is the user's own text, never markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *remove = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter and Esc keep the item; only
    // clicking Delete removes it.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    // The question waits in an event loop: the project may have closed meanwhile.
    const QPointer<Project> asked = project();
    box.exec();
    // All three conditions must hold: Delete was clicked, the project asked about still exists
    // (the QPointer turns null once it is deleted), and it is still the open one. A project closed
    // and replaced during exec returns false.
    return box.clickedButton() == remove && asked && asked == project();
}

void ProjectActions::refuse(const QString &header, const QString &text)
{
    // The MessageDialog is created on first use and reused for every refusal.
    _messageDialog->warning(header, text);
}

bool ProjectActions::hasRoomFor(const ProjectGrowth &growth, const QString &header)
{
    // projectOverLimits returns an empty string when the grown project still fits; otherwise its
    // text becomes the warning.
    const QString problem = projectOverLimits(project(), growth);
    if (problem.isEmpty())
        return true;
    refuse(header, problem);
    return false;
}

void ProjectActions::importMap(QString filePath)
{
    Project *open = project();
    if (!open)
        return;
    MapImporter importer(open, _parent);
    // A failed import with an empty error string shows no box at all.
    if (!importer.importMap(filePath) && !importer.errorString().isEmpty())
        showImportError(importer.errorString());
}

void ProjectActions::showImportError(const QString &text)
{
    QMessageBox *box = _importErrorBox.get();
    // The headline stays fixed while the importer's text goes into the informative text. open()
    // shows the box window-modal and returns at once, unlike exec() in confirmDelete.
    box->setText(QStringLiteral("Import Incomplete"));
    setPlainInformativeText(box, text);
    box->open();
}
