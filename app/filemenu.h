#pragma once

#include "widgets/lazydialog.h"
#include "widgets/lazyfiledialog.h"
#include "widgets/projectdialog.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QStringList>

class Project;
class QToolBar;

// The "File" menu: project commands, the recent list and the preferences.
// It does no project work itself; its signals drive the project controller
// and the main window.
class FileMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit FileMenu(QWidget *parent = nullptr);
    ~FileMenu() override;

    // Save, Save As and Close are usable exactly while the project is live.
    void setProject(const QPointer<Project> &project);
    // A new tool bar showing the menu's own actions; the caller owns it.
    QPointer<QToolBar> toolBar();

    QStringList recentFiles() const { return _recentFiles; }
    // Taken as given, apart from empty entries, which could open nothing.
    void setRecentFiles(const QStringList &files);
    // Moves or puts the path at the front; at most 10 entries stay.
    void addRecentFile(const QString &path);

    QString lastDirectory() const;
    // "~" and "~/..." stand for the home folder; an empty path for the working one.
    void setLastDirectory(const QString &path);

    void updateRecentMenu();

    static constexpr int MaxRecentFiles = 10;

    // For tests and for the main window's keyboard-free paths.
    QAction *newAction() { return &_new; }
    QAction *openAction() { return &_open; }
    QAction *saveAction() { return &_save; }
    QAction *saveAsAction() { return &_saveAs; }
    QAction *closeAction() { return &_close; }
    QAction *preferencesAction() { return &_preferences; }
    QAction *quitAction() { return &_quit; }
    QMenu *recentMenu() { return &_recentMenu; }
    QFileDialog *openDialog() { return _openDialog.get(); }
    ProjectDialog *newProjectDialog() { return _newProjectDialog.get(); }

Q_SIGNALS:
    void quit();
    void openProject(QString file);
    void newProject(QString name);
    void saveProject();
    void saveProjectAs();
    void closeProject();
    void displayPreferences();

public Q_SLOTS:
    void displayNewProjectDialog();
    void newAccepted();
    void displayOpenProjectDialog();
    void openAccepted();
    void clearRecent();

private:
    QFileDialog *makeOpenDialog(QWidget *parent);

    QStringList _recentFiles;
    QPointer<Project> _project;
    QAction _new;
    QAction _open;
    QAction _save;
    QAction _saveAs;
    QAction _close;
    QAction _preferences;
    QAction _quit;
    QMenu _recentMenu;
    QAction _clear;
    LazyFileDialog _openDialog;
    LazyDialog<ProjectDialog> _newProjectDialog;
    QDir _lastDirectory;
};
