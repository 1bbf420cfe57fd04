/*
 * Holds the File menu's actions as members, connects each one to a menu signal, and leaves the
 * project work to whoever listens. The open and new-project dialogs come from lambdas handed to
 * their holders. Each lambda connects its dialog's acceptance to openAccepted or newAccepted,
 * which turn the user's choice into openProject or newProject. The recent list is kept as plain
 * paths and rebuilt into the Recent submenu on each change, and each entry carries its path in a
 * property. setProject switches on and off the commands that need an open project.
 */
#include "filemenu.h"

#include "widgets/themediconengine.h"

#include <QFileInfo>
#include <QToolBar>

FileMenu::FileMenu(QWidget *parent)
    : QMenu(parent)
    , _new(QStringLiteral("New"))
    , _open(QStringLiteral("Open"))
    , _save(QStringLiteral("Save"))
    , _saveAs(QStringLiteral("Save As"))
    , _close(QStringLiteral("Close"))
    , _preferences(QStringLiteral("Preferences"))
    , _quit(QStringLiteral("Quit"))
    , _recentMenu(QStringLiteral("Recent"), this)
    , _clear(QStringLiteral("Clear"))
    , _openDialog([this, parent] { return makeOpenDialog(parent); })
    , _newProjectDialog([this, parent] {
        auto *dialog = new ProjectDialog(parent);
        connect(dialog, &QDialog::accepted, this, &FileMenu::newAccepted);
        return dialog;
    })
    , _lastDirectory(QString())
{
    setTitle(QStringLiteral("File"));

    _new.setShortcut(QKeySequence::New);
    _new.setIcon(themedIcon(QStringLiteral(":/tb-new-file")));
    _open.setShortcut(QKeySequence::Open);
    _open.setIcon(themedIcon(QStringLiteral(":/tb-open-file")));
    _save.setShortcut(QKeySequence::Save);
    _save.setIcon(themedIcon(QStringLiteral(":/tb-save-file")));
    _saveAs.setShortcut(QKeySequence::SaveAs);
    _saveAs.setIcon(themedIcon(QStringLiteral(":/tb-save-file-as")));
    _close.setShortcut(QKeySequence::Close);
    _close.setIcon(themedIcon(QStringLiteral(":/tb-close-document")));
    // These roles let platforms with an application menu move Preferences and Quit there.
    _preferences.setMenuRole(QAction::PreferencesRole);
    _quit.setMenuRole(QAction::QuitRole);
    _quit.setIcon(themedIcon(QStringLiteral(":/tb-exit-application")));

    addAction(&_new);
    addAction(&_open);
    addMenu(&_recentMenu);
    addAction(&_save);
    addAction(&_saveAs);
    addAction(&_close);
    addSeparator();
    addAction(&_preferences);
    addSeparator();
    addAction(&_quit);

    connect(&_quit, &QAction::triggered, this, &FileMenu::quit);
    connect(&_new, &QAction::triggered, this, &FileMenu::displayNewProjectDialog);
    connect(&_open, &QAction::triggered, this, &FileMenu::displayOpenProjectDialog);
    connect(&_save, &QAction::triggered, this, &FileMenu::saveProject);
    connect(&_saveAs, &QAction::triggered, this, &FileMenu::saveProjectAs);
    connect(&_close, &QAction::triggered, this, &FileMenu::closeProject);
    connect(&_preferences, &QAction::triggered, this, &FileMenu::displayPreferences);
    // Clear is connected once here but only placed in the Recent submenu by updateRecentMenu, and
    // only when the list has entries.
    connect(&_clear, &QAction::triggered, this, &FileMenu::clearRecent);

    // The list starts empty, so Recent first shows its disabled None entry.
    updateRecentMenu();
}

QFileDialog *FileMenu::makeOpenDialog(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent, QStringLiteral("Open project"), QString(),
                                   QStringLiteral("Project file (*.lumivex)"));
    // The dialog allows only one existing file, and openAccepted still checks the count.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDefaultSuffix(QStringLiteral("lumivex"));
    dialog->setNameFilter(QStringLiteral("Project file (*.lumivex)"));
    connect(dialog, &QDialog::accepted, this, &FileMenu::openAccepted);
    return dialog;
}

// The actions must leave every widget showing them before they die.
FileMenu::~FileMenu()
{
    // clear() deletes the actions each menu owns (the recent entries and None) and only removes
    // the member actions.
    _recentMenu.clear();
    clear();
}

void FileMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    const bool open = !_project.isNull();
    // A null project disables Save, Save As and Close.
    _save.setEnabled(open);
    _saveAs.setEnabled(open);
    _close.setEnabled(open);
}

QPointer<QToolBar> FileMenu::toolBar()
{
    // Each call makes another bar that shares the same action objects, so enabling or disabling an
    // action shows in the menu and in every bar. The menu is the bar's parent and deletes it if no
    // one else does.
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->setObjectName(QStringLiteral("File Toolbar"));
    bar->setWindowTitle(QStringLiteral("File"));
    bar->setIconSize(QSize(18, 18));
    bar->addAction(&_new);
    bar->addAction(&_open);
    bar->addAction(&_save);
    bar->addAction(&_saveAs);
    bar->addAction(&_close);
    bar->addSeparator();
    bar->addAction(&_quit);
    return bar;
}

void FileMenu::setRecentFiles(const QStringList &files)
{
    _recentFiles.clear();
    // Duplicates and lists longer than MaxRecentFiles are kept as they are until addRecentFile
    // trims them.
    for (const QString &file : files) {
        if (!file.isEmpty())
            _recentFiles.append(file);
    }
    updateRecentMenu();
}

void FileMenu::addRecentFile(const QString &path)
{
    // Removing earlier copies first keeps each path once. With 10 entries and a new path, the new
    // path goes first and the oldest, last entry is dropped; re-adding the third entry moves it to
    // the front and drops nothing.
    _recentFiles.removeAll(path);
    _recentFiles.prepend(path);
    while (_recentFiles.size() > MaxRecentFiles)
        _recentFiles.removeLast();
    updateRecentMenu();
}

QString FileMenu::lastDirectory() const
{
    return _lastDirectory.absolutePath();
}

void FileMenu::setLastDirectory(const QString &path)
{
    // mid(1) keeps the slash, so "~/projects" becomes the home path followed by "/projects". Other
    // "~" forms are taken literally.
    if (path == QLatin1String("~"))
        _lastDirectory = QDir(QDir::homePath());
    else if (path.startsWith(QLatin1String("~/")))
        _lastDirectory = QDir(QDir::homePath() + path.mid(1));
    else
        _lastDirectory = QDir(path); // an empty path is the working directory

}

void FileMenu::updateRecentMenu()
{
    // clear() deletes the entries made for the old list; Clear is only removed.
    _recentMenu.clear();
    // An empty list shows a disabled None entry and no Clear.
    if (_recentFiles.isEmpty()) {
        QAction *none = _recentMenu.addAction(QStringLiteral("None"));
        none->setEnabled(false);
        return;
    }
    for (const QString &path : std::as_const(_recentFiles)) {
        // The entry shows only the file name, and the full path rides in the filePath property
        // that the lambda reads when the entry is triggered. Because the entry is deleted at the
        // next rebuild, its connection goes with it.
        QAction *entry = _recentMenu.addAction(QFileInfo(path).fileName());
        entry->setProperty("filePath", path);
        connect(entry, &QAction::triggered, this, [this, entry] {
            Q_EMIT openProject(entry->property("filePath").toString());
        });
    }
    _recentMenu.addSeparator();
    _recentMenu.addAction(&_clear);
}

void FileMenu::displayNewProjectDialog()
{
    _newProjectDialog->showCreate();
}

void FileMenu::newAccepted()
{
    Q_EMIT newProject(_newProjectDialog->name());
}

void FileMenu::displayOpenProjectDialog()
{
    // The dialog starts in the folder of the last accepted open, or the folder set through
    // setLastDirectory.
    _openDialog->setDirectory(_lastDirectory.absolutePath());
    _openDialog->open();
}

void FileMenu::openAccepted()
{
    const QStringList files = _openDialog->selectedFiles();
    // Anything other than exactly one file is ignored. Only an accepted single choice updates the
    // last directory, before openProject is emitted.
    if (files.size() != 1)
        return;
    _lastDirectory = _openDialog->directory();
    Q_EMIT openProject(files.first());
}

void FileMenu::clearRecent()
{
    _recentFiles.clear();
    updateRecentMenu();
}
