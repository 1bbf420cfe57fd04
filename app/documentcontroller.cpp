/*
 * Routes the user's choices to the document views, docks, menus and undo histories. Choices come
 * from the project browser, the document tabs and keyboard focus. One QUndoStack per document kind
 * and id is made on first use inside a QUndoGroup. The group's active stack, and the Edit menu's
 * target, follow the current tab or the focused tile or sprite dock. Each stack's index changes
 * are watched so that a step that pushes the project over its limits is taken back with an error
 * message. When a document's history is removed, its applied steps that changed other documents
 * are moved onto a remaining stack. openProject wires a newly opened project, and closeProject
 * deletes the recorder and every stack.
 */
#include "documentcontroller.h"

#include "documenttabview.h"
#include "menubar.h"
#include "projectcontroller.h"
#include "projectwindow.h"

#include "editors/map/animationlistwidget.h"
#include "editors/map/blockeditorview.h"
#include "editors/map/blockselectorwindow.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/maptoolbar.h"
#include "editors/map/spriteanimationeditor.h"
#include "editors/map/spriteanimselector.h"
#include "editors/pixel/imageeditorview.h"
#include "editors/pixel/palettewindow.h"
#include "editors/pixel/spritewindow.h"
#include "editors/pixel/tilepickertool.h"
#include "editors/pixel/tilewindow.h"
#include "history/deleteblockcommand.h"
#include "history/documentstep.h"
#include "history/editrecorder.h"
#include "history/movedstep.h"
#include "history/referringstep.h"
#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "storage/projectdescription.h"
#include "widgets/edittarget.h"
#include "widgets/fieldundokeys.h"
#include "widgets/mapeditorpage.h"
#include "widgets/preferencesdialog.h"

#include <QApplication>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QUndoStack>

#include <memory>
#include <optional>
#include <utility>

namespace {

// Walks the parent chain starting with the widget itself, so a container counts as inside itself.
// A null widget gives false.
bool isInside(const QWidget *widget, const QWidget *container)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == container)
            return true;
    }
    return false;
}

} // namespace

DocumentController::DocumentController(const DocumentViews &views, ProjectController *projects, QObject *parent)
    : QObject(parent)
    , _views(views)
    , _projects(projects)
{
    ProjectWindow *browser = _views.projectWindow;
    connect(browser, &ProjectWindow::selectedPaletteChanged, this, &DocumentController::setActivePalette);
    connect(browser, &ProjectWindow::selectedTileSetChanged, this, &DocumentController::setActiveTileSet);
    connect(browser, &ProjectWindow::selectedMapChanged, this, &DocumentController::setActiveMap);
    connect(browser, &ProjectWindow::selectedBlocksChanged, this, &DocumentController::setActiveBlockEditor);
    connect(browser, &ProjectWindow::selectedSpritesChanged, this, &DocumentController::setActiveSpriteEditor);
    connect(browser, &ProjectWindow::selectedImageChanged, this, &DocumentController::setActiveImageEditor);

    // Image and block set tabs route their docks and menus like the others.
    DocumentTabView *tabs = _views.tabView;
    connect(tabs, &DocumentTabView::MapEditorActivated, this, &DocumentController::setActiveMap);
    connect(tabs, &DocumentTabView::ScratchEditorActivated, this, &DocumentController::scratchEditorActivated);
    connect(tabs, &DocumentTabView::SpriteEditorActivated, this, &DocumentController::setActiveSpriteEditor);
    connect(tabs, &DocumentTabView::ImageEditorActivated, this, &DocumentController::setActiveImageEditor);
    connect(tabs, &DocumentTabView::BlockEditorActivated, this, &DocumentController::setActiveBlockEditor);

    // Edits to the scratch picture are copied into the project only while one is open; with none
    // open they are dropped.
    connect(tabs->scratchEditor(), &ImageEditor::View::imageChanged, this, [this](const QImage &image) {
        if (Project *open = project())
            open->setScratchImage(image);
    });

    EditMenu *edit = _views.menuBar->editMenu();
    // The Edit menu's Undo and Redo act on whichever stack is active in the group.
    edit->setUndoGroup(&_undoGroup);
    // Number fields do not keep Undo and Redo for their own text.
    new FieldUndoKeys(_views.menuBar, edit->undoAction(), edit->redoAction(), this);

    // After the tab view's own handler, so the routing of the activation
    // signals has run when the active stack is chosen.
    connect(tabs, &QTabWidget::currentChanged, this, &DocumentController::currentTabChanged);

    // Each Edit command goes to whatever edits now.
    const auto forward = [this, edit](void (EditMenu::*command)(), void (EditTarget::*action)()) {
        // The target is looked up each time the command fires, so a command does nothing while the
        // current widget is not an EditTarget.
        connect(edit, command, this, [this, action] {
            if (EditTarget *target = editTarget())
                (target->*action)();
        });
    };
    forward(&EditMenu::cut, &EditTarget::cut);
    forward(&EditMenu::copy, &EditTarget::copy);
    forward(&EditMenu::paste, &EditTarget::paste);
    forward(&EditMenu::selectAll, &EditTarget::selectAll);
    forward(&EditMenu::selectNone, &EditTarget::selectNone);

    // With no project open the tile dock gets no stack, so its steps have nowhere to go.
    const auto tileSetStack = [this](const QUuid &id) -> QUndoStack * {
        return project() ? undoStack(DocumentKind::TileSet, id) : nullptr;
    };
    _views.tileWindow->setUndoStackLookup(tileSetStack);
    // The picker's clear goes where its other steps go, which the recorder
    // puts on the stack of whatever the user is working in.
    _views.tilePickerTool->setUndoStackLookup([this](const QUuid &id) { return recordingStack(id); });
    _views.spriteWindow->setUndoStackLookup([this](const QUuid &id) -> QUndoStack * {
        return project() ? undoStack(DocumentKind::SpriteBank, id) : nullptr;
    });

    // Only the new focus widget matters; the one that lost focus is ignored.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });

    // Bringing a map dock to the front picks its map tool.
    connect(_views.blockSelectorWindow, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // Hiding the dock does nothing. Showing it changes the tool only when the current tab is a
        // map editor of an open project.
        if (MapEditor::View *view = visible ? currentMapEditor() : nullptr) {
            view->setMode(Lumivex::Ui::PlaceAnim);
            offerChosenBlock(view);
        }
    });
    connect(_views.mapSpritesWindow, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (MapEditor::View *view = visible ? currentMapEditor() : nullptr)
            view->setMode(Lumivex::Ui::PlaceSprite);
    });
}

MapEditor::View *DocumentController::currentMapEditor() const
{
    // qobject_cast gives null for any tab that is not a map editor.
    return project() ? qobject_cast<MapEditor::View *>(_views.tabView->currentWidget()) : nullptr;
}

void DocumentController::offerChosenBlock(MapEditor::View *view)
{
    BlockSelectorWindow *dock = _views.blockSelectorWindow;
    const QPointer<TileAnimation> block = dock->currentBlock();
    // A dock tabbed behind another stays "visible": only its region tells.
    // A tab that has the block already keeps whatever tool the user took since.
    if (block && !dock->visibleRegion().isEmpty() && view->grid()->currentAnimation() != block)
        view->setMapObject(block);
}

// A chosen animation wins over a single sprite. With no sprite row chosen the row is -1, and
// nothing is held.
void DocumentController::offerChosenSprite(MapEditor::View *view)
{
    const SpriteAnimSelector *selector = _views.mapSpritesWindow->selector();
    MapEditor::MapGrid *grid = view->grid();
    const int row = selector->spriteList()->currentIndex().row();
    if (auto *animation = qobject_cast<SpriteAnim *>(selector->animationList()->currentAnimation()))
        grid->holdSpriteAnimation(animation);
    else if (const QPointer<SpriteBank> bank = selector->currentBank(); bank && row >= 0)
        grid->holdSprite(bank->id(), row);
}

DocumentController::~DocumentController()
{
    delete _editRecorder;
    qDeleteAll(_undoStacks);
}

Project *DocumentController::project() const
{
    return _projects ? _projects->project() : nullptr;
}

QList<QPointer<SpriteBank>> DocumentController::spriteBanks() const
{
    Project *open = project();
    return open ? open->spriteBanks() : QList<QPointer<SpriteBank>>();
}

// Stacks are made on first request and belong to the undo group. The index at creation becomes the
// baseline that keepSavable compares against.
QUndoStack *DocumentController::undoStack(DocumentKind kind, const QUuid &id)
{
    const DocumentKey key{kind, id};
    QUndoStack *stack = _undoStacks.value(key);
    if (!stack) {
        stack = new QUndoStack(&_undoGroup);
        _undoStacks.insert(key, stack);
        _savableIndex.insert(stack, stack->index());
        // Queued: the step is whole, and the stack done with it, when it is looked at.
        connect(stack, &QUndoStack::indexChanged, stack, [this, stack] { keepSavable(stack); },
                Qt::QueuedConnection);
        // Without this, a deleted stack's pointer would stay as a key in _savableIndex.
        connect(stack, &QObject::destroyed, this, [this, stack] { _savableIndex.remove(stack); });
    }
    return stack;
}

// Compares the index last seen with the current one. For example, if was is 3 and a push makes it
// 4, step 3 is undone. If an undo takes it from 4 to 3, step 3 is redone. If a push merged into
// the newest step, the index stays 3 and step 2 is undone, merged step included.
void DocumentController::keepSavable(QUndoStack *stack)
{
    const int was = _savableIndex.value(stack, stack->index());
    const int now = stack->index();
    _savableIndex.insert(stack, now);
    Project *open = project();
    // Nothing is judged while a take-back is running, or while no project is open.
    if (_takingBack || !open)
        return;
    const QString problem = projectOverLimits(open);
    // _overLimits records whether the previous look found the project over a limit. std::exchange
    // returns that old flag and stores the new one.
    const bool wasOver = std::exchange(_overLimits, !problem.isEmpty());
    // Over already at the last look: nothing since is to blame.
    if (problem.isEmpty() || wasOver)
        return;
    QScopedValueRollback<bool> takingBack(_takingBack, true);
    // Undone, or redone, back to where it stood; a step merged into the
    // newest one is undone with it.
    const QString text = now >= was ? stack->text(now - 1) : stack->text(now);
    stack->setIndex(now == was ? now - 1 : was);
    // If the project is still over a limit without the step, the step is put back and the new
    // index becomes the baseline.
    if (!projectOverLimits(open).isEmpty()) {
        stack->setIndex(now);   // too large without it as well: not its doing
        _savableIndex.insert(stack, now);
        return;
    }
    _overLimits = false;
    _savableIndex.insert(stack, stack->index());
    // The first letter is lowered so the limit message reads as part of the sentence.
    const QString reason = problem.left(1).toLower() + problem.mid(1);
    Q_EMIT error(now >= was ? tr("\"%1\" was taken back: with it %2.").arg(text, reason)
                            : tr("\"%1\" cannot be undone: without it %2.").arg(text, reason));
}

// Only the steps below the index, which are still applied, are considered for moving. A step that
// changed only the removed document, or that has no recorded document, is dropped with the stack.
void DocumentController::removeUndoStack(DocumentKind kind, const QUuid &id)
{
    const DocumentKey key{kind, id};
    QUndoStack *stack = _undoStacks.take(key);
    if (!stack)
        return;
    _undoGroup.removeStack(stack);
    // The steps still applied that changed other documents stay undoable:
    // they go where a new step of theirs would go now. Those undone go with
    // the stack, as a new step would take them.
    QList<std::pair<QUndoCommand *, QUndoStack *>> moving;
    QUndoStack *active = _undoGroup.activeStack();
    const bool activeCanRedo = active && active->canRedo();
    for (int i = 0; i < stack->index(); ++i) {
        // The step is handed over still owned by the old stack; each MovedStep below gets a share
        // in that stack.
        auto *step = const_cast<QUndoCommand *>(stack->command(i));
        const auto *recorded = dynamic_cast<const DocumentStep *>(step);
        const std::optional<DocumentKey> changed =
            recorded ? documentKey(recorded->changedDocument()) : std::nullopt;
        if (!changed || *changed == key)
            continue;
        // Asking for the changed document's stack creates one if it has no history yet.
        QUndoStack *own = undoStack(changed->kind, changed->id);
        // A push drops the history's redo steps: while the one in front has
        // some, the step goes to its document's own history where that has
        // none and the user can reach it (a tile set's or bank's through its
        // editor, a block set's through its tab).
        const bool ownReachable = changed->kind != DocumentKind::Palette;
        // For example, with no active stack the step goes to its own document's stack. If the
        // active stack has redo steps, and the document is not a palette, and its own stack has
        // none, it also goes there. In every other case it goes onto the active stack.
        const bool toOwn = !active || (activeCanRedo && ownReachable && own && !own->canRedo());
        moving.append({step, toOwn ? own : active});
    }
    _savableIndex.remove(stack);
    // With nothing to move the stack is deleted at once, which undoes nothing.
    if (moving.isEmpty()) {
        delete stack;
        return;
    }
    // Disconnecting drops the savable tracking and the destroyed handler. Clearing the parent
    // keeps the group from deleting the stack, so only the shared_ptr shares decide its lifetime.
    stack->disconnect();
    stack->setParent(nullptr);
    const std::shared_ptr<QUndoStack> owner(stack);
    for (const auto &[step, target] : std::as_const(moving))
        target->push(new MovedStep(owner, step));
}

// The lambda passes itself in so it can recurse into child commands. Every command in a map's
// stack is searched, undone ones included. Each map id appears at most once.
QList<QUuid> DocumentController::mapsWithStepsNaming(const QUuid &document) const
{
    const auto refers = [&document](const QUndoCommand *step, const auto &self) -> bool {
        if (const auto *referring = dynamic_cast<const ReferringStep *>(step);
            referring && referring->refersTo(document))
            return true;
        for (int i = 0; i < step->childCount(); ++i) {
            if (self(step->child(i), self))
                return true;
        }
        return false;
    };
    // Map steps sit on their map's history, whichever document is in front.
    QList<QUuid> maps;
    for (auto it = _undoStacks.cbegin(); it != _undoStacks.cend(); ++it) {
        if (it.key().kind != DocumentKind::Map)
            continue;
        const QUndoStack *stack = it.value();
        for (int i = 0; i < stack->count(); ++i) {
            if (refers(stack->command(i), refers)) {
                maps.append(it.key().id);
                break;
            }
        }
    }
    return maps;
}

// A document whose id is looked up in the project must give back that very object. A detached copy
// with the same id therefore gets no key. Kinds are tried in the order tile set, sprite bank,
// block set, palette.
std::optional<DocumentKey> DocumentController::documentKey(QObject *document) const
{
    Project *open = project();
    if (!open || !document)
        return std::nullopt;
    // Only a document the project still holds takes a step.
    if (auto *tileSet = qobject_cast<TileSet *>(document); tileSet && open->tileSet(tileSet->id()) == tileSet)
        return DocumentKey{DocumentKind::TileSet, tileSet->id()};
    if (auto *bank = qobject_cast<SpriteBank *>(document); bank && open->spriteBank(bank->id()) == bank)
        return DocumentKey{DocumentKind::SpriteBank, bank->id()};
    if (auto *blocks = qobject_cast<MapObjects *>(document); blocks && open->blockList(blocks->id()) == blocks)
        return DocumentKey{DocumentKind::BlockSet, blocks->id()};
    if (auto *palette = qobject_cast<Palette *>(document); palette && open->palette(palette->id()) == palette)
        return DocumentKey{DocumentKind::Palette, palette->id()};
    return std::nullopt;
}

// The tab goes first; removing the stack then moves or drops its steps.
void DocumentController::closeDocument(DocumentKind kind, const QUuid &id)
{
    _views.tabView->closeDocument(kind, id);
    removeUndoStack(kind, id);
}

// True when no stacks exist yet.
bool DocumentController::isClean() const
{
    for (const QUndoStack *stack : _undoStacks) {
        if (!stack->isClean())
            return false;
    }
    return true;
}

void DocumentController::markClean()
{
    for (QUndoStack *stack : std::as_const(_undoStacks))
        stack->setClean();
}

// The active stack always wins. Otherwise the id is matched against the project's documents in the
// order tile set, sprite bank, block set, palette. With no project or no match the result is null.
QUndoStack *DocumentController::recordingStack(const QUuid &id)
{
    if (QUndoStack *active = _undoGroup.activeStack())
        return active;
    Project *open = project();
    if (!open)
        return nullptr;
    if (open->tileSet(id))
        return undoStack(DocumentKind::TileSet, id);
    if (open->spriteBank(id))
        return undoStack(DocumentKind::SpriteBank, id);
    if (open->blockList(id))
        return undoStack(DocumentKind::BlockSet, id);
    if (open->palette(id))
        return undoStack(DocumentKind::Palette, id);
    return nullptr;
}

// Views whose tabs were closed leave null pointers, and those are skipped.
void DocumentController::commitTyped()
{
    for (const QPointer<MapEditor::View> &view : _views.tabView->mapEditors()) {
        if (view)
            view->commitTyped();
    }
}

// The sprite dock and every map view are given the same current bank list, then each grid
// repaints.
void DocumentController::refreshMapViews()
{
    const QList<QPointer<SpriteBank>> banks = spriteBanks();
    _views.mapSpritesWindow->setSpriteBanks(banks);
    for (const QPointer<MapEditor::View> &view : _views.tabView->mapEditors()) {
        view->setSpriteBanks(banks);
        view->grid()->update();
    }
}

void DocumentController::openProject(Project *project)
{
    // The recorder asks recordingStack for a stack each time it records, so its steps follow the
    // active history.
    _editRecorder = new EditRecorder(project, [this](const QUuid &id) { return recordingStack(id); }, this);

    connect(project, &Project::imageCreated, this, [this](QPointer<Image> image) { openImageEditor(image); });
    // Whatever made the bank (a menu, an import), every map view draws it
    // and the docks list it; a deleted one drops out of their lists by itself.
    connect(project, &Project::spritesCreated, this, &DocumentController::refreshMapViews);

    ImageEditor::View *scratch = _views.tabView->scratchEditor();
    scratch->setImage(project->scratchImage());
    scratch->setPalette(project->scratchPalette());
    // Without a palette of its own the scratch picture follows the first
    // palette as palettes are made and deleted.
    const auto followPalette = [this, open = QPointer<Project>(project), scratch] {
        // Queued after a deletion: the project may be closed by then.
        if (!open || open != this->project())
            return;
        const QPointer<Palette> palette = open->scratchPalette();
        if (scratch->canvas()->palette() == palette)
            return;
        scratch->setPalette(palette);
        if (_views.tabView->currentWidget() == scratch)
            _views.paletteWindow->setPalette(palette);
    };
    const auto watchPalette = [scratch, followPalette](const QPointer<Palette> &palette) {
        if (palette)
            connect(palette, &QObject::destroyed, scratch, followPalette, Qt::QueuedConnection);
    };
    for (const QPointer<Palette> &palette : project->palettes())
        watchPalette(palette);
    connect(project, &Project::paletteCreated, scratch, [watchPalette, followPalette](QPointer<Palette> palette) {
        watchPalette(palette);
        followPalette();
    });
    // The scratch picture's history is keyed by the Scratch kind and a null id.
    scratch->setUndoStack(undoStack(DocumentKind::Scratch, QUuid()));

    // A map and a block set may share an id: an id names the first kind of
    // document that has it and no tab yet.
    for (const QString &text : project->openDocuments()) {
        // Entries that do not parse as an id are skipped.
        const QUuid id(text);
        if (id.isNull())
            continue;
        DocumentTabView *tabs = _views.tabView;
        // For example, an id that names both a map and a block set opens the map first. If that
        // map tab is already open, the block set is opened instead.
        if (project->map(id) && tabs->findTab(DocumentKind::Map, id) < 0)
            setActiveMap(id);
        else if (project->blockList(id) && tabs->findTab(DocumentKind::BlockSet, id) < 0)
            setActiveBlockEditor(id);
        else if (project->spriteBank(id) && tabs->findTab(DocumentKind::SpriteBank, id) < 0)
            setActiveSpriteEditor(id);
        else if (project->image(id) && tabs->findTab(DocumentKind::Image, id) < 0)
            setActiveImageEditor(id);
    }
}

void DocumentController::closeProject()
{
    delete _editRecorder;
    qDeleteAll(_undoStacks);
    _undoStacks.clear();
    // With every stack gone, the Edit actions are turned off until a tab or dock makes them live
    // again.
    setEditActionsEnabled(false);
}

EditTarget *DocumentController::editTarget() const
{
    // Null when the widget has been destroyed or does not implement EditTarget.
    return dynamic_cast<EditTarget *>(_editTarget.data());
}

void DocumentController::setEditActionsEnabled(bool enabled)
{
    _views.menuBar->editMenu()->setEditActionsEnabled(enabled);
}

QPointer<ImageEditor::View> DocumentController::openImageEditor(QPointer<Image> image)
{
    if (!image)
        return nullptr;
    const QUuid id = image->id();
    // A null view from the tab view ends here without touching any history.
    QPointer<ImageEditor::View> view = _views.tabView->addImageEditor(image);
    if (!view)
        return nullptr;
    // The history of an image lives as long as the image, as every document's does.
    if (!hasUndoStack(DocumentKind::Image, id))
        connect(image, &QObject::destroyed, this, [this, id] { removeUndoStack(DocumentKind::Image, id); });
    view->setUndoStack(undoStack(DocumentKind::Image, id));
    // The steps outlive the tab: they write the tab that shows the image now, or the image alone.
    view->setUndoTarget([this, image](const QImage &picture) {
        if (!image)
            return;
        const int index = _views.tabView->findTab(DocumentKind::Image, image->id());
        if (auto *shown = qobject_cast<ImageEditor::View *>(index < 0 ? nullptr : _views.tabView->widget(index)))
            shown->setImage(picture);
        else
            image->setImage(picture);
    });
    return view;
}

void DocumentController::setActivePalette(QUuid paletteId)
{
    Project *open = project();
    PaletteWindow *dock = _views.paletteWindow;
    dock->setActive(true);
    // An unknown id, or no project, hands the dock a null palette.
    dock->setPalette(open ? open->palette(paletteId) : nullptr);
    dock->raise();
    _views.menuBar->paletteMenu()->setPalette(paletteId);
}

void DocumentController::setActiveTileSet(QUuid tileSetId)
{
    Project *open = project();
    TileWindow *dock = _views.tileWindow;
    dock->setActive(true);
    const QPointer<TileSet> tileSet = open ? open->tileSet(tileSetId) : nullptr;
    // The palette comes from the tile set's own palette id. A null or unknown tile set id clears
    // the picker, the block dock and the tile dock together.
    const QPointer<Palette> palette = tileSet ? open->palette(tileSet->paletteId()) : nullptr;
    _views.tilePickerTool->setTileSet(tileSet);
    _views.blockSelectorWindow->setTileSet(tileSet);
    dock->updatePalette(palette);
    dock->setTileSet(tileSet);
    dock->raise();
    TileMenu *menu = _views.menuBar->tileMenu();
    menu->setTileSet(tileSet ? tileSet->id() : QUuid());
    menu->setState(2);
}

void DocumentController::setActiveMap(QUuid mapId)
{
    Project *open = project();
    const QPointer<Map> map = open ? open->map(mapId) : nullptr;
    if (!map)
        return;
    DocumentTabView *tabs = _views.tabView;
    const int index = tabs->findTab(DocumentKind::Map, mapId);

    // Every connection from these three signals is removed, whatever made it. wireMapEditor
    // reconnects them to the one map view now in front.
    disconnect(_views.tilePickerTool, &TilePickerTool::tileDoubleClicked, nullptr, nullptr);
    disconnect(_views.tilePickerTool, &TilePickerTool::selectedTileChanged, nullptr, nullptr);
    disconnect(_views.blockSelectorWindow, &BlockSelectorWindow::selectedItemChanged, nullptr, nullptr);
    for (const QMetaObject::Connection &connection : std::as_const(_mapConnections))
        disconnect(connection);
    _mapConnections.clear();

    QUuid tileSetId;
    MapEditor::View *view = nullptr;
    if (index < 0) {
        // Adding the tab activates it, which wires it once already; the
        // second wiring below leaves the same state.
        view = tabs->addMapEditor(map);
        if (view)
            setUpMapEditor(view, mapId);
    } else {
        tabs->setCurrentIndex(index);
        view = qobject_cast<MapEditor::View *>(tabs->widget(index));
    }
    // Activating the tab may have closed the project's map meanwhile.
    if (view && map) {
        wireMapEditor(view);
        if (TileSet *tileSet = map->tileSet())
            tileSetId = tileSet->id();
    }
    // With no view or map, the id stays null and the tile docks are cleared.
    setActiveTileSet(tileSetId);
    if (view && map) {
        // This runs after setActiveTileSet, so the block dock already holds this map's tile set
        // when its choice is offered.
        offerChosenBlock(view);
        offerChosenSprite(view);
    }
    _views.menuBar->mapMenu()->setMap(mapId);
}

// One-time setup for a new map tab. It gives the tab its map's stack, checks room in the project
// file for any change of map size, applies the map editor preferences, and connects the tab's
// exports to the project store.
void DocumentController::setUpMapEditor(MapEditor::View *view, const QUuid &mapId)
{
    view->setUndoStack(undoStack(DocumentKind::Map, mapId));
    // The grid asks whether the given number of map cells still fits. A non-empty message means it
    // does not.
    view->grid()->setRoomCheck([this](qint64 cells) { return projectOverLimits(project(), {.mapCells = cells}); });
    if (Map *map = view->map())
        _views.tilePickerTool->setTileSet(map->tileSet());

    const MapEditorPage *preferences = _views.preferencesDialog->mapEditorPage();
    view->setGridVisible(preferences->checkerBoard());
    view->setGridLinesVisible(preferences->overlayGrid());
    view->setGridSize(preferences->gridSize());
    view->setGridColours(preferences->gridColour1(), preferences->gridColour2());
    view->setZoom(preferences->defaultZoom());

    connect(view, &MapEditor::View::createMapFromSelection, this, &DocumentController::createMapFromSelection);
    connect(view, &MapEditor::View::statusMessage, this, &DocumentController::statusMessage);
    connect(view, &MapEditor::View::error, this, &DocumentController::error);
    ProjectStore *store = _projects->store();
    connect(view, &MapEditor::View::exportTileMap, store, &ProjectStore::exportMap);
    connect(view, &MapEditor::View::exportTiles, store, &ProjectStore::exportTiles);
    connect(view, &MapEditor::View::exportTilePalette, store, &ProjectStore::exportPalette);
    TilePickerTool *picker = _views.tilePickerTool;
    TileWindow *tileDock = _views.tileWindow;
    connect(view, &MapEditor::View::tilePicked, picker, &TilePickerTool::setSelectedIndex);
    connect(view, &MapEditor::View::tilePicked, tileDock, [tileDock](int index) { tileDock->setTileIndex(index + 1); });
}

// Runs on each activation. Connections that target the view are stored in _mapConnections so that
// setActiveMap can remove them on the next activation. The three picker and block-selector
// connections are removed by signal there instead.
void DocumentController::wireMapEditor(MapEditor::View *view)
{
    const QList<QPointer<SpriteBank>> banks = spriteBanks();
    view->setSpriteBanks(banks);
    MapSpritesWindow *spritesDock = _views.mapSpritesWindow;
    spritesDock->setSpriteBanks(banks);

    BlockSelectorWindow *blocksDock = _views.blockSelectorWindow;
    _mapConnections << connect(spritesDock, &MapSpritesWindow::selectionChanged, view,
                               &MapEditor::View::setSpriteAnimation);
    _mapConnections << connect(spritesDock, &MapSpritesWindow::spriteChosen, view, &MapEditor::View::setSingleSprite);
    _mapConnections << connect(view, &MapEditor::View::placeAnimModeEnabled, blocksDock, [blocksDock] {
        blocksDock->show();
        blocksDock->raise();
    });
    _mapConnections << connect(view, &MapEditor::View::placeSpriteModeEnabled, spritesDock, [spritesDock] {
        spritesDock->show();
        spritesDock->raise();
    });

    TilePickerTool *picker = _views.tilePickerTool;
    connect(picker, &TilePickerTool::tileDoubleClicked, _views.tileWindow, &TileWindow::setTileIndex);
    connect(picker, &TilePickerTool::selectedTileChanged, view, &MapEditor::View::setTileIndex);
    connect(blocksDock, &BlockSelectorWindow::selectedItemChanged, view, &MapEditor::View::setMapObject);
}

// Shared by sprite and block editors. The view asks whether the given items and frame cells still
// fit, and gets an empty string when they do.
template<typename View>
void DocumentController::checkRoom(View *view)
{
    // What an animation editor adds must fit the project file.
    view->setRoomCheck([this](qint64 items, qint64 frameCells) {
        return projectOverLimits(project(), {.items = items, .frameCells = frameCells});
    });
    connect(view, &View::error, this, &DocumentController::error);
}

void DocumentController::setActiveSpriteEditor(QUuid spriteBankId)
{
    Project *open = project();
    const QPointer<SpriteBank> bank = open ? open->spriteBank(spriteBankId) : nullptr;
    SpriteWindow *dock = _views.spriteWindow;
    // The dock is set even for an unknown bank, which clears it.
    dock->setSprites(bank);
    dock->raise();
    DocumentTabView *tabs = _views.tabView;
    const int index = tabs->findTab(DocumentKind::SpriteBank, spriteBankId);
    if (index >= 0) {
        tabs->setCurrentIndex(index);
    } else if (bank) {
        if (const QPointer<SpriteEditor::View> view = tabs->addSpriteEditor(bank))
            checkRoom(view.data());
    }
    _views.menuBar->spriteMenu()->setSpriteBank(bank);
}

void DocumentController::setActiveBlockEditor(QUuid blocksId)
{
    Project *open = project();
    const QPointer<MapObjects> blocks = open ? open->blockList(blocksId) : nullptr;
    if (!blocks)
        return;
    DocumentTabView *tabs = _views.tabView;
    const int index = tabs->findTab(DocumentKind::BlockSet, blocksId);
    if (index >= 0) {
        tabs->setCurrentIndex(index);
    } else if (const QPointer<BlockEditor::View> view = tabs->addBlockEditor(blocks)) {
        checkRoom(view.data());
        // A block's deletion takes its placements off the maps, in one step
        // on the block set's stack.
        view->setDeletion([this, blocks](TileAnimation *block) {
            Project *open = project();
            if (!open || !blocks)
                return;
            undoStack(DocumentKind::BlockSet, blocks->id())
                ->push(new DeleteBlockCommand(open, blocks, block,
                                              _editRecorder ? _editRecorder->restoring() : nullptr));
        });
    }
    const QPointer<TileSet> tileSet = blocks->tileSet();
    setActiveTileSet(tileSet ? tileSet->id() : QUuid());
}

void DocumentController::setActiveImageEditor(QUuid imageId)
{
    Project *open = project();
    const QPointer<Image> image = open ? open->image(imageId) : nullptr;
    if (!image)
        return;
    DocumentTabView *tabs = _views.tabView;
    const int index = tabs->findTab(DocumentKind::Image, imageId);
    if (index >= 0)
        tabs->setCurrentIndex(index);
    else
        openImageEditor(image);
    // The palette dock follows the image's palette id, whether the tab was just opened or already
    // there.
    setActivePalette(image->paletteId());
}

void DocumentController::scratchEditorActivated()
{
    Project *open = project();
    PaletteWindow *dock = _views.paletteWindow;
    dock->setPalette(open ? open->scratchPalette() : nullptr);
    dock->raise();
    // No sprite bank belongs to the scratch tab, so the sprite menu is cleared.
    _views.menuBar->spriteMenu()->setSpriteBank(nullptr);
}

void DocumentController::currentTabChanged()
{
    QWidget *current = _views.tabView->currentWidget();
    MapEditor::View *view = currentMapEditor();
    // The toolbar is detached only from a previous map view that is no longer in front, and then
    // attached to the new one if there is one.
    if (_toolBarView && _toolBarView != view)
        _toolBarView->disconnectToolBar();
    _toolBarView = view;
    if (view)
        view->setToolBar(_views.mapToolBar);
    _views.mapToolBar->setEnabled(view != nullptr);

    if (current) {
        // The tab's widget becomes the edit target even without a project. The Edit actions stay
        // off in that case, though.
        _editTarget = current;
        if (project()) {
            const DocumentKind kind = DocumentTabView::documentKind(current);
            _undoGroup.setActiveStack(undoStack(kind, DocumentTabView::documentId(current)));
            // Only widgets that implement EditTarget enable the Edit actions. The others still get
            // their document's stack for Undo and Redo.
            setEditActionsEnabled(dynamic_cast<EditTarget *>(current) != nullptr);
            return;
        }
    } else {
        _editTarget = nullptr;
    }
    _undoGroup.setActiveStack(nullptr);
    setEditActionsEnabled(false);
}

void DocumentController::focusChanged(QWidget *now)
{
    // Tile dock focus beats sprite dock focus, which beats the tab view. Focus anywhere else
    // leaves the active stack and edit target as they were.
    if (!now || !project())
        return;
    TileWindow *tiles = _views.tileWindow;
    if (isInside(now, tiles) && tiles->tileSet()) {
        _editTarget = tiles;
        _undoGroup.setActiveStack(undoStack(DocumentKind::TileSet, tiles->tileSet()->id()));
        setEditActionsEnabled(true);
        return;
    }
    SpriteWindow *sprites = _views.spriteWindow;
    if (isInside(now, sprites) && sprites->sprites()) {
        _editTarget = sprites;
        _undoGroup.setActiveStack(undoStack(DocumentKind::SpriteBank, sprites->sprites()->id()));
        setEditActionsEnabled(true);
        return;
    }
    if (isInside(now, _views.tabView))
        currentTabChanged();
}
