/*
 * Builds the main window from member docks, tab view, menu bar and controllers, and wires them
 * together in the constructor. ProjectController drives the project's life: projectOpened hands
 * the project to the docks, menus and DocumentController; projectClosing closes the tabs and
 * empties the docks before the controller closes; projectClosed clears what still names it. Saved
 * state is read on the first show and written in closeEvent once the project is saved or kept.
 * Update checks go through UpdateController, whose answers reach the About box and, depending on
 * where the check came from, a dialog or a message box.
 */
#include "mainwindow.h"

#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"
#include "update/version.h"
#include "widgets/backgroundwork.h"
#include "widgets/boundedtext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Map objects open as a block set; Image and any value not listed open as an image.
DocumentKind documentKind(ProjectTree::ProjectNode node)
{
    switch (node) {
    case ProjectTree::ProjectNode::Palette:
        return DocumentKind::Palette;
    case ProjectTree::ProjectNode::TileSet:
        return DocumentKind::TileSet;
    case ProjectTree::ProjectNode::MapObjects:
        return DocumentKind::BlockSet;
    case ProjectTree::ProjectNode::SpriteBank:
        return DocumentKind::SpriteBank;
    case ProjectTree::ProjectNode::Map:
        return DocumentKind::Map;
    case ProjectTree::ProjectNode::Image:
        break;
    }
    return DocumentKind::Image;
}

} // namespace

// The update controller is given a callback that stores the preferences dialog's JSON through
// _appState, and the layout controller receives each dock and the View menu, where it lists their
// toggle actions.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , _projectWindow(this)
    , _paletteWindow(this)
    , _tileWindow(this)
    , _spriteWindow(this)
    , _tilePickerTool(this)
    , _blockSelectorWindow(this)
    , _mapSpritesWindow(this)
    , _mapToolBar(this)
    , _tabView(this)
    , _statusLabel(this)
    , _menuBar(this)
    , _projectController(this, _menuBar.fileMenu())
    , _appState(this)
    , _firstShow(true)
    , _preferencesDialog(this)
    , _messageDialog([this] { return new MessageDialog(this); })
    , _updateDialog(this)
    , _updates(
          _preferencesDialog.generalPage(),
          [this] { _appState.savePreferences(_preferencesDialog.toJson()); }, this)
    , _views{.tabView = &_tabView,
             .projectWindow = &_projectWindow,
             .paletteWindow = &_paletteWindow,
             .tileWindow = &_tileWindow,
             .spriteWindow = &_spriteWindow,
             .tilePickerTool = &_tilePickerTool,
             .blockSelectorWindow = &_blockSelectorWindow,
             .mapSpritesWindow = &_mapSpritesWindow,
             .mapToolBar = &_mapToolBar,
             .menuBar = &_menuBar,
             .preferencesDialog = &_preferencesDialog}
    , _documentController(_views, &_projectController, this)
    , _projectActions(this, _views, &_projectController)
    , _layoutController(this,
                        LayoutController::Docks{.projectWindow = &_projectWindow,
                                                .paletteWindow = &_paletteWindow,
                                                .tileWindow = &_tileWindow,
                                                .spriteWindow = &_spriteWindow,
                                                .tilePickerTool = &_tilePickerTool,
                                                .blockSelectorWindow = &_blockSelectorWindow,
                                                .mapSpritesWindow = &_mapSpritesWindow},
                        _menuBar.viewMenu())
{
    setUnifiedTitleAndToolBarOnMac(true);
    setDocumentMode(true);

    // Runs before the menu bar and tool bars are added: setupWindow sets the status bar and the
    // central tab view, then docks every dock in its default place.
    setupWindow();

    setMenuBar(&_menuBar);
    addToolBar(_menuBar.fileMenu()->toolBar());
    // No project is open yet, so the map tool bar starts disabled.
    _mapToolBar.setEnabled(false);
    addToolBar(&_mapToolBar);

    ProjectStore *store = _projectController.store();
    connect(store, &ProjectStore::showMessage, statusBar(), &QStatusBar::showMessage);
    // When a timed message clears, messageChanged puts the project's name and path, or the window
    // title, back.
    connect(statusBar(), &QStatusBar::messageChanged, this, &MainWindow::messageChanged);

    TileMenu *tiles = _menuBar.tileMenu();
    connect(_menuBar.spriteMenu(), &SpriteMenu::swapPalette, this, &MainWindow::changeSpritePalette);
    connect(tiles, &TileMenu::swapPalette, this, &MainWindow::changeTilePalette);
    connect(tiles, &TileMenu::importZXFont, this, &MainWindow::importZXFont);
    connect(tiles, &TileMenu::nextTile, this, &MainWindow::nextTile);
    connect(tiles, &TileMenu::previousTile, this, &MainWindow::previousTile);
    tiles->setMagnificationActions(_tilePickerTool.zoomActions());

    // ProjectActions reaches the tabs and DocumentController only through these callbacks; tree
    // nodes are turned into document kinds by documentKind.
    _projectActions.setDocuments(ProjectActions::Documents{
        .openMap = [this](const QUuid &id) { _documentController.setActiveMap(id); },
        .openBlocks = [this](const QUuid &id) { _documentController.setActiveBlockEditor(id); },
        .closeDocument = [this](ProjectTree::ProjectNode node,
                                const QUuid &id) { _tabView.closeDocument(documentKind(node), id); },
        .removeUndoStack = [this](ProjectTree::ProjectNode node,
                                  const QUuid &id) { _documentController.removeUndoStack(documentKind(node), id); },
        .mapsWithStepsNaming = [this](const QUuid &id) { return _documentController.mapsWithStepsNaming(id); },
    });
    connect(&_documentController, &DocumentController::createMapFromSelection, &_projectActions,
            &ProjectActions::createMapFromSelection);
    connect(&_documentController, &DocumentController::statusMessage, statusBar(),
            [this](const QString &message) { statusBar()->showMessage(message, 3000); });
    connect(&_documentController, &DocumentController::error, this,
            [this](const QString &message) { showError(message); });
    connect(&_spriteWindow, &SpriteWindow::error, this, [this](const QString &message) { showError(message); });

    // Read from the preferences at each call, so a changed setting applies to the next save.
    _projectController.setBackupOnSave([this] { return _preferencesDialog.generalPage()->backupOnSave(); });
    _projectController.setCleanHooks([this] { return _documentController.isClean(); },
                                     [this] { _documentController.markClean(); });
    // Before a save, commitTyped lands a rename still being typed in the project tree and edits
    // still pending in the documents.
    _projectController.setCommitTyped([this] { commitTyped(); });

    // Animations stay paused from here until saveFinished resumes them, and the open tab ids are
    // stored on the project so they are saved with it.
    connect(&_projectController, &ProjectController::aboutToSave, this, [this] {
        pauseAnimations();
        if (Project *open = project())
            open->setOpenDocuments(_tabView.openDocumentIds());
    });
    connect(&_projectController, &ProjectController::saveFinished, this, &MainWindow::saveFinished);
    connect(&_projectController, &ProjectController::projectOpened, this, &MainWindow::projectOpened);
    connect(&_projectController, &ProjectController::referencesDropped, this, &MainWindow::showDroppedReferences);
    connect(&_projectController, &ProjectController::loadWarning, this, &MainWindow::showWarning);
    connect(&_projectController, &ProjectController::projectClosing, this, &MainWindow::projectClosing);
    connect(&_projectController, &ProjectController::projectClosed, this, &MainWindow::projectClosed);
    connect(&_projectController, &ProjectController::error, this, &MainWindow::showError);
    connect(_menuBar.fileMenu(), &FileMenu::displayPreferences, &_preferencesDialog, &QDialog::show);
    // Quit goes through close, so it meets the same save prompt and state saving as closing the
    // window.
    connect(_menuBar.fileMenu(), &FileMenu::quit, this, &QWidget::close);
    connect(_menuBar.viewMenu(), &ViewMenu::toggleStatusBar, statusBar(), &QWidget::setVisible);
    connect(_menuBar.viewMenu(), &ViewMenu::toggleScratch, &_tabView, &DocumentTabView::setScratchEditorVisible);

    // Scratch stays unavailable until a project opens.
    _menuBar.viewMenu()->setScratchEnabled(false);

    connectUpdates();

    // Showing runs showEvent, whose first pass restores the saved state, layout and preferences
    // and fits the window on screen.
    show();
    statusBar()->showMessage(windowTitle());

    // The tile and sprite menus start disabled and the menu bar starts with no project.
    _menuBar.tileMenu()->setEnabled(false);
    _menuBar.spriteMenu()->setEnabled(false);
    _menuBar.setProject(nullptr);
}

MainWindow::~MainWindow()
{
    // The project is closed here, while the docks and tabs still exist; main waits for background
    // work only after this.
    _projectController.close();
}

Project *MainWindow::project() const
{
    return _projectController.project();
}

void MainWindow::setupWindow()
{
    // Made here so the status label is its permanent widget; statusBar() returns this bar from
    // then on.
    auto *bar = new QStatusBar(this);
    bar->addPermanentWidget(&_statusLabel, 0);
    setStatusBar(bar);
    setWindowTitle(QCoreApplication::applicationName());
    resize(1024, 768);
    setWindowIcon(QIcon(QStringLiteral(":/Application")));
    setCentralWidget(&_tabView);
    // Runs after the resize: the layout's column sizing takes half the window width, so at 1024
    // pixels the docks share 512 less two separators.
    _layoutController.resetLayout();

    ProjectStore *store = _projectController.store();
    connect(store, &ProjectStore::loadError, this, &MainWindow::showError);
    connect(store, &ProjectStore::saveError, this, &MainWindow::showError);
    // A save can warn twice: each waits for the box before it.
    connect(store, &ProjectStore::saveWarning, this, &MainWindow::showWarning);
}

void MainWindow::showError(QString message, QString details)
{
    // Errors and warnings share one message dialog.
    _messageDialog->warning(QStringLiteral("Warning!"), message, details);
}

void MainWindow::messageChanged(QString message)
{
    // Only a cleared message restores the baseline; a new message is left showing. With project
    // Castle saved at castle/project the baseline reads "Castle [castle/project]"; without a
    // project or a path it is the window title.
    if (!message.isEmpty())
        return;
    Project *open = project();
    const QString path = _projectController.filePath();
    if (open && !path.isEmpty())
        statusBar()->showMessage(QStringLiteral("%1 [%2]").arg(open->name(), path));
    else
        statusBar()->showMessage(windowTitle());
}

// The tile window counts one above the picker, as showTileIndex shows, so its index read as a
// picker index is the next tile. With tile window index 3 and 5 tiles, the picker moves to 3 and
// the window to 4; at index 5 the minimum with 4 keeps it on the last tile.
void MainWindow::nextTile()
{
    const QPointer<TileSet> tileSet = _tileWindow.tileSet();
    if (!tileSet)
        return;
    showTileIndex(std::min(_tileWindow.tileIndex(), tileSet->count() - 1));
}

void MainWindow::previousTile()
{
    if (!_tileWindow.tileSet())
        return;
    // Subtracting two steps back one tile in picker terms: window index 3 gives picker 1 and
    // window 2; at window index 1 the result is clamped to 0, the first tile.
    showTileIndex(std::max(_tileWindow.tileIndex() - 2, 0));
}

void MainWindow::showTileIndex(int index)
{
    _tileWindow.setTileIndex(index + 1);
    _tilePickerTool.setSelectedIndex(index);
}

void MainWindow::changeTilePalette(QUuid paletteId)
{
    Project *open = project();
    // With no project, or no palette with that id, the tile window gets null.
    _tileWindow.setPalette(open ? open->palette(paletteId) : nullptr);
}

void MainWindow::changeSpritePalette(QUuid paletteId)
{
    Project *open = project();
    _spriteWindow.setSpritePalette(open ? open->palette(paletteId).data() : nullptr);
}

void MainWindow::importZXFont(int index, int foreIndex, int backIndex, int offset, QString file)
{
    const QPointer<TileSet> tileSet = _tileWindow.tileSet();
    QString error;
    // Without a tile set nothing is imported and nothing is reported; a failed import passes its
    // error text to the tile menu.
    if (tileSet && !tileSet->importZXFont(index, foreIndex, backIndex, offset, file, &error))
        _menuBar.tileMenu()->importFailed(error);
}

void MainWindow::projectOpened(Project *project)
{
    // The arguments fill %1 and %2 in order, so the title reads the application name, a dash, then
    // the project's name.
    setWindowTitle(QStringLiteral("%2 - %1").arg(project->name(), QCoreApplication::applicationName()));
    _projectWindow.setActive(true);
    _projectWindow.setProject(project);
    // These connections are tied to this project object; Qt drops them when it is destroyed.
    connect(project, &Project::showMessage, statusBar(), &QStatusBar::showMessage);
    connect(project, &Project::error, this, [this](const QString &message) { showError(message); });
    _menuBar.viewMenu()->setScratchEnabled(true);
    _menuBar.tileMenu()->setEnabled(false);
    _menuBar.setProject(project);
    _blockSelectorWindow.setProject(project);
    _mapSpritesWindow.setProject(project);
    _documentController.openProject(project);
}

void MainWindow::showDroppedReferences(const QList<Project::BrokenReference> &references)
{
    // One line each, up to a screenful.
    constexpr qsizetype MaxLines = 20;
    QStringList lines;
    // Frame cells now show sprite 0; every other kind of reference was taken off its map.
    for (const Project::BrokenReference &reference : references.mid(0, MaxLines)) {
        lines << reference.text
                     + (reference.kind == Project::BrokenReference::Kind::FrameCells ? QStringLiteral(": now sprite 0")
                                                                                    : QStringLiteral(": taken off"));
    }
    // With 25 references the dialog lists the first 20 and the line "... and 5 more".
    if (references.size() > MaxLines)
        lines << QStringLiteral("... and %1 more").arg(references.size() - MaxLines);
    _messageDialog->warning(
        QStringLiteral("Broken References"),
        QStringLiteral("Some things in this project named sprite banks, animations, blocks or sprites that it "
                       "does not hold. Placed sprites and blocks that named them were taken off their maps, and "
                       "frame cells that named missing sprites now show sprite 0. Save the project to keep "
                       "these changes."),
        lines.join(QLatin1Char('\n')));
}

void MainWindow::showWarning(QString message, QString details)
{
    // One dialog shows every message: the broken references of the same load
    // must not be replaced before they are read.
    if (_messageDialog->isVisible()) {
        // The warning waits until the visible dialog is finished; the single-shot connection goes
        // away after it fires once.
        connect(
            _messageDialog.get(), &QDialog::finished, this,
            [this, message, details] { showError(message, details); }, Qt::SingleShotConnection);
        return;
    }
    showError(message, details);
}

void MainWindow::projectClosing()
{
    // Disabled while the project closes; projectClosed enables it again.
    _tabView.setEnabled(false);
    _tabView.closeAll();
    _menuBar.viewMenu()->setScratchEnabled(false);
    _projectWindow.setActive(false);
    // Emptied, not only covered: their titles and the tool bar named the closing documents.
    _tileWindow.setTileSet(nullptr);
    _paletteWindow.setPalette(nullptr);
    _spriteWindow.setSprites(nullptr);
    _mapToolBar.showSettings({});
    // Before the banks go: the dock would list the sprites of each one left
    // as each goes.
    _mapSpritesWindow.setSpriteBanks({});
    // Closed last, after the tabs and docks stop showing its documents.
    _documentController.closeProject();
}

void MainWindow::projectClosed()
{
    _tabView.setEnabled(true);
    _menuBar.setProject(nullptr);
    // Clears the references projectClosing left, so the menu bar, tile picker, block selector and
    // sprite dock stop naming the project or its sets.
    _tilePickerTool.setTileSet(nullptr);
    _blockSelectorWindow.setProject(nullptr);
    _blockSelectorWindow.setTileSet(nullptr);
    _mapSpritesWindow.setProject(nullptr);
    _mapSpritesWindow.setSpriteBanks({});
    // A closed project's name would tell the user it is still open.
    setWindowTitle(QCoreApplication::applicationName());
    statusBar()->showMessage(windowTitle());
}

void MainWindow::pauseAnimations()
{
    // Called on aboutToSave; saveFinished resumes each map editor afterwards.
    for (const QPointer<MapEditor::View> &view : _tabView.mapEditors())
        view->pauseAnimations();
}

void MainWindow::saveFinished()
{
    for (const QPointer<MapEditor::View> &view : _tabView.mapEditors())
        view->resumeAnimations();
}

void MainWindow::connectUpdates()
{
    HelpMenu *help = _menuBar.helpMenu();
    // Both checks reach the same controller; the Origin they pass decides later where the answer
    // is shown.
    connect(help, &HelpMenu::checkForUpdates, &_updates,
            [this] { _updates.checkForUpdates(UpdateController::Menu); });
    connect(help->about(), &About::checkForUpdates, &_updates,
            [this] { _updates.checkForUpdates(UpdateController::AboutBox); });
    // A version skipped in the update dialog is handed to the controller.
    connect(&_updateDialog, &UpdateDialog::skipVersion, &_updates, &UpdateController::setSkippedVersion);
    connect(&_updates, &UpdateController::updateAvailable, this, &MainWindow::updateAvailable);
    connect(&_updates, &UpdateController::upToDate, this, &MainWindow::upToDate);
    connect(&_updates, &UpdateController::checkFailed, this, &MainWindow::checkFailed);
}

void MainWindow::updateAvailable(const Update::Release &release, UpdateController::Origin origin)
{
    // The About box status is set for every origin; only checks not started from the About box
    // open the update dialog, which shows the release against this build's version and date.
    _menuBar.helpMenu()->about()->setUpdateStatus(2, release.version);
    if (origin == UpdateController::AboutBox)
        return;
    _updateDialog.setRelease(release, appVersion(), buildDate());
    _updateDialog.open();
}

void MainWindow::upToDate(UpdateController::Origin origin)
{
    // Only a check started from the menu reports being up to date in a message box; other origins
    // change only the About box.
    _menuBar.helpMenu()->about()->setUpdateStatus(1, QString());
    if (origin == UpdateController::Menu)
        showUpdateMessage(QMessageBox::Information, QStringLiteral("Lumivex %1 is up to date.").arg(appVersion()));
}

void MainWindow::checkFailed(const QString &error, UpdateController::Origin origin, Update::Failure failure)
{
    // A server that answered was reached: say instead that its feed was no use.
    const bool unreadable = failure == Update::Failure::Unreadable;
    // The About box gets a different status for an unreadable feed than for an unreachable server.
    _menuBar.helpMenu()->about()->setUpdateStatus(unreadable ? 4 : 3, QString());
    if (origin != UpdateController::Menu)
        return;
    showUpdateMessage(QMessageBox::Warning,
                      unreadable ? QStringLiteral("The update server was reached, but the versions feed could not be read.")
                                 : QStringLiteral("Could not reach the update server."),
                      error);
}

void MainWindow::showUpdateMessage(QMessageBox::Icon icon, const QString &text, const QString &details)
{
    // Opened without blocking; the box deletes itself when answered. The
    // error text can hold the server's own words, so it is never markup; it
    // is shown whole, wrapped by the box, and the checker keeps it short.
    auto *box = new QMessageBox(icon, QStringLiteral("Check for Updates"), text, QMessageBox::Ok, this);
    // A null details string leaves the text alone; any other, even an empty one, adds a line with
    // the details cut to Update::MaximumErrorLength by shortLine.
    if (!details.isNull())
        box->setText(text + QLatin1Char('\n') + shortLine(details, Update::MaximumErrorLength));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Runs once. loadState must come first, since the preferences, layout, recent files, zoom and
    // last directory are read from it. The saved layout replaces the default placed in
    // setupWindow, the startup check runs after the preferences are loaded, and fitting comes last
    // so a geometry saved for another screen is pulled onto this one.
    if (_firstShow) {
        _appState.loadState();
        _preferencesDialog.fromJson(_appState.loadPreferences());
        _layoutController.restoreState(_appState);
        _menuBar.fileMenu()->setRecentFiles(_appState.recentFiles());
        _tilePickerTool.setZoom(_appState.tileZoom());
        _menuBar.fileMenu()->setLastDirectory(_appState.lastPath());
        _firstShow = false;
        _menuBar.viewMenu()->setChecked(ViewMenu::StatusBar, statusBar()->isVisible());
        _updates.checkOnStartup();
        fitOnScreen();
    }
    QMainWindow::showEvent(event);
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // The docks made as members send their child events before _fittedFrame
    // is set: look at the event's type first.
    const QEvent::Type type = event->type();
    // Refits when the frame around the window, frame geometry less client size, differs from the
    // one last fitted, as when a move lands on a screen with a different title bar.
    if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate) && _fittedFrame
        && *_fittedFrame != frameGeometry().size() - size())
        fitOnScreen();
    return handled;
}

void MainWindow::fitOnScreen()
{
    const QSize frame = frameGeometry().size() - size();
    // Recorded before the resize and move below, so the events they raise find a matching frame
    // and do not refit again; it is recorded even when maximized, so those events stay quiet.
    _fittedFrame = frame;
    const QScreen *shown = screen();
    // A maximized or full-screen window is left as it is.
    if (!shown || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // The default 1024 x 768 and its title bar are taller than a 768-pixel
    // screen: the status bar would sit below its edge.
    const QRect available = shown->availableGeometry();
    // With an available height of 728 and a 30-pixel frame height, a height of 768 is bounded to
    // 698, while a width of 1024 on a wider screen is kept.
    const QSize fitted = size().boundedTo(available.size() - frame);
    if (fitted != size())
        resize(fitted);
    const QRect framed = frameGeometry();
    // These are the furthest right and down the frame may start and still end on screen, never
    // before the screen's own left or top. With available x from 0 to 1365 and a frame 1040 wide,
    // right is 326, so a frame starting at 500 moves to 326.
    const int right = qMax(available.left(), available.right() + 1 - framed.width());
    const int bottom = qMax(available.top(), available.bottom() + 1 - framed.height());
    const QPoint corner(qBound(available.left(), framed.left(), right), qBound(available.top(), framed.top(), bottom));
    if (corner != framed.topLeft())
        move(corner);
}

void MainWindow::commitTyped()
{
    _projectWindow.tree()->commitRename();
    _documentController.commitTyped();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (LongStep::isRunning()) {
        // Closed once the step has ended or been cancelled, as it would be then.
        event->ignore();
        // _closeAfterStep keeps repeated close attempts from queuing more than one retry; the
        // retry runs this whole check, and the save prompt, again.
        if (!_closeAfterStep) {
            _closeAfterStep = true;
            LongStep::whenNoneRuns(this, [this] {
                _closeAfterStep = false;
                close();
            });
        }
        return;
    }
    // When maybeSave returns false the window stays open and no state is written.
    if (!_projectController.maybeSave()) {
        event->ignore();
        return;
    }
    _tabView.closeAll();
    _layoutController.saveState(_appState);
    _appState.setRecentFiles(_menuBar.fileMenu()->recentFiles());
    _appState.setTileZoom(_tilePickerTool.zoom());
    // A relative last directory is stored as an absolute path, resolved against the working
    // directory.
    _appState.setLastPath(QDir(_menuBar.fileMenu()->lastDirectory()).absolutePath());
    _appState.saveState();
    _appState.savePreferences(_preferencesDialog.toJson());
    event->accept();
}
