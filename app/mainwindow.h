#pragma once

#include "appstate.h"
#include "documentcontroller.h"
#include "documenttabview.h"
#include "documentviews.h"
#include "layoutcontroller.h"
#include "menubar.h"
#include "projectactions.h"
#include "projectcontroller.h"
#include "projectwindow.h"

#include "editors/map/blockselectorwindow.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/maptoolbar.h"
#include "editors/pixel/palettewindow.h"
#include "editors/pixel/spritewindow.h"
#include "editors/pixel/tilepickertool.h"
#include "editors/pixel/tilewindow.h"
#include "update/updatecontroller.h"
#include "update/updatedialog.h"
#include "widgets/lazydialog.h"
#include "widgets/messagedialog.h"
#include "widgets/preferencesdialog.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QUuid>

#include <optional>

class Project;

// The one top-level window: owns the shell objects, reacts to the project
// controller, and keeps the window state between runs. It holds no document
// data; the open project is the controller's.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window and shows it.
    explicit MainWindow(QWidget *parent = nullptr);
    // Closes the project first, while the members that react to it still live.
    ~MainWindow() override;

    Project *project() const;

    ProjectController *projectController() { return &_projectController; }
    MenuBar *menus() { return &_menuBar; }
    AppState *appState() { return &_appState; }
    PreferencesDialog *preferencesDialog() { return &_preferencesDialog; }
    MessageDialog *messageDialog() { return _messageDialog.get(); }
    DocumentTabView *tabView() { return &_tabView; }
    ProjectWindow *projectWindow() { return &_projectWindow; }
    PaletteWindow *paletteWindow() { return &_paletteWindow; }
    TileWindow *tileWindow() { return &_tileWindow; }
    SpriteWindow *spriteWindow() { return &_spriteWindow; }
    TilePickerTool *tilePickerTool() { return &_tilePickerTool; }
    BlockSelectorWindow *blockSelectorWindow() { return &_blockSelectorWindow; }
    MapSpritesWindow *mapSpritesWindow() { return &_mapSpritesWindow; }
    MapEditor::ToolBar *mapToolBar() { return &_mapToolBar; }
    DocumentController *documentController() { return &_documentController; }
    LayoutController *layoutController() { return &_layoutController; }
    UpdateDialog *updateDialog() { return &_updateDialog; }
    UpdateController *updates() { return &_updates; }
    ProjectActions *projectActions() { return &_projectActions; }

public Q_SLOTS:
    // details, when given, is shown as plain text under the message.
    void showError(QString message, QString details = QString());
    void messageChanged(QString message);
    void nextTile();
    void previousTile();
    void changeSpritePalette(QUuid paletteId);
    void changeTilePalette(QUuid paletteId);
    void importZXFont(int index, int foreIndex, int backIndex, int offset, QString file);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupWindow();
    // Shrinks and moves the window so that all of it, frame included, lies on
    // its screen's available area; a window that fits keeps its size.
    void fitOnScreen();
    void projectOpened(Project *project);
    void showDroppedReferences(const QList<Project::BrokenReference> &references);
    // As showError, after any message the dialog shows now has been answered.
    void showWarning(QString message, QString details);
    void projectClosing();
    void projectClosed();
    void saveFinished();
    // Before the unsaved-changes question: names and numbers typed into the
    // browser and the editors, not yet confirmed, become changes.
    void commitTyped();
    void pauseAnimations();
    // Moves the tile editor and the tile picker to the 0-based tile index.
    void showTileIndex(int index);
    void connectUpdates();
    void updateAvailable(const Update::Release &release, UpdateController::Origin origin);
    void upToDate(UpdateController::Origin origin);
    void checkFailed(const QString &error, UpdateController::Origin origin, Update::Failure failure);
    // `details` goes under `text` as one line that fits the screen.
    void showUpdateMessage(QMessageBox::Icon icon, const QString &text, const QString &details = QString());

    // The docks come first and go last: everything else may refer to them.
    ProjectWindow _projectWindow;
    PaletteWindow _paletteWindow;
    TileWindow _tileWindow;
    SpriteWindow _spriteWindow;
    TilePickerTool _tilePickerTool;
    BlockSelectorWindow _blockSelectorWindow;
    MapSpritesWindow _mapSpritesWindow;
    MapEditor::ToolBar _mapToolBar;
    DocumentTabView _tabView;
    QLabel _statusLabel;
    MenuBar _menuBar;
    ProjectController _projectController;
    AppState _appState;
    bool _firstShow = false;
    // A close asked for during a long step, made once the step has ended.
    bool _closeAfterStep = false;
    // How much the frame added when the window was last fitted, unset before
    // the first show. A window manager may frame the window only after it is
    // shown, even after it is active: a new frame size means fitting again.
    std::optional<QSize> _fittedFrame;
    PreferencesDialog _preferencesDialog;
    LazyDialog<MessageDialog> _messageDialog;
    UpdateDialog _updateDialog;
    UpdateController _updates;
    DocumentViews _views;
    DocumentController _documentController;
    ProjectActions _projectActions;
    LayoutController _layoutController;
};
