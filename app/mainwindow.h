#pragma once

#include "appstate.h"
#include "layoutcontroller.h"
#include "menubar.h"
#include "projectactions.h"
#include "projectcontroller.h"
#include "projectwindow.h"

#include "editors/map/blockselectorwindow.h"
#include "editors/map/mapspriteswindow.h"
#include "update/updatecontroller.h"
#include "update/updatedialog.h"
#include "widgets/messagedialog.h"
#include "widgets/preferencesdialog.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTabWidget>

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
    MessageDialog *messageDialog() { return &_messageDialog; }
    QTabWidget *tabView() { return &_tabView; }
    ProjectWindow *projectWindow() { return &_projectWindow; }
    BlockSelectorWindow *blockSelectorWindow() { return &_blockSelectorWindow; }
    MapSpritesWindow *mapSpritesWindow() { return &_mapSpritesWindow; }
    LayoutController *layoutController() { return &_layoutController; }
    UpdateDialog *updateDialog() { return &_updateDialog; }
    UpdateController *updates() { return &_updates; }
    ProjectActions *projectActions() { return &_projectActions; }

public Q_SLOTS:
    void showError(QString name);
    void messageChanged(QString message);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupWindow();
    void projectOpened(Project *project);
    void projectClosing();
    void projectClosed();
    void saveFinished();
    void pauseAnimations();
    void connectUpdates();
    void updateAvailable(const Update::Release &release, UpdateController::Origin origin);
    void upToDate(UpdateController::Origin origin);
    void checkFailed(const QString &error, UpdateController::Origin origin);
    void showUpdateMessage(QMessageBox::Icon icon, const QString &text);

    // The docks come first and go last: everything else may refer to them.
    ProjectWindow _projectWindow;
    BlockSelectorWindow _blockSelectorWindow;
    MapSpritesWindow _mapSpritesWindow;
    QTabWidget _tabView;
    QLabel _statusLabel;
    MenuBar _menuBar;
    ProjectController _projectController;
    AppState _appState;
    bool _firstShow = false;
    PreferencesDialog _preferencesDialog;
    MessageDialog _messageDialog;
    UpdateDialog _updateDialog;
    UpdateController _updates;
    ProjectActions _projectActions;
    LayoutController _layoutController;
};
