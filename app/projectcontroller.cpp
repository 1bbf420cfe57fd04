#include "projectcontroller.h"

#include "filemenu.h"

#include "model/project.h"
#include "storage/projectfile.h"

#include <QMessageBox>
#include <QWidget>

ProjectController::ProjectController(QWidget *parent, FileMenu *fileMenu)
    : QObject(parent)
    , _parent(parent)
    , _fileMenu(fileMenu)
    , _store(this)
    , _saveDialog([parent] {
        auto *dialog = new QFileDialog(parent, QStringLiteral("Save project"), QString(),
                                       QStringLiteral("Project file (*.lumivex)"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDefaultSuffix(QStringLiteral("lumivex"));
        return dialog;
    })
    , _backupOnSave([] { return false; })
    , _isClean([] { return true; })
    , _markClean([] {})
    , _commitTyped([] {})
{
    _unsavedChangesPrompt = [this](const QString &projectName) {
        const auto answer = QMessageBox::warning(
            _parent, QStringLiteral("Unsaved Changes"),
            QStringLiteral("Save the changes to %1 before closing it?").arg(projectName),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Save)
            return int(Save);
        if (answer == QMessageBox::Discard)
            return int(Discard);
        return int(Cancel);
    };
    _saveFileChooser = [this]() -> QString {
        // The dialog is let go once it finishes, and deleted only later.
        QFileDialog *dialog = _saveDialog.get();
        if (dialog->exec() != QDialog::Accepted)
            return {};
        const QStringList files = dialog->selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    };

    if (_fileMenu) {
        connect(_fileMenu, &FileMenu::newProject, this, &ProjectController::newProject);
        connect(_fileMenu, &FileMenu::openProject, this, &ProjectController::openProject);
        connect(_fileMenu, &FileMenu::saveProject, this, &ProjectController::save);
        connect(_fileMenu, &FileMenu::saveProjectAs, this, &ProjectController::saveAs);
        connect(_fileMenu, &FileMenu::closeProject, this, [this] {
            if (maybeSave())
                close();
        });
    }
}

bool ProjectController::maybeSave()
{
    if (_project)
        _commitTyped();
    if (!_project || !isDirty())
        return true;
    const int answer = _unsavedChangesPrompt(_project->name());
    if (answer == Discard)
        return true;
    if (answer != Save)
        return false;
    save();
    return !isDirty();
}

bool ProjectController::isDirty() const
{
    if (!_isClean())
        return true;
    const QByteArray key = _store.contentKey();
    if (!_savedKey.isNull() && key == _savedKey) {
#ifndef QT_NO_DEBUG
        // Every writer of cells, pictures and fields must give the key a new
        // value; one that forgets lets a changed project pass for saved. The
        // Debug builds take the digest as well, past the digest hook, so that
        // every test that asks this checks the key.
        if (projectDigest(_project) != _savedDigest)
            qFatal("The content key says the project is unchanged since it was saved, but its digest differs: "
                   "a writer of the model gave the key no new value.");
#endif
        return false;
    }
    // Something was changed, and perhaps changed back: the digest decides.
    if (_store.contentHash() != _savedDigest)
        return true;
    _savedKey = key;
    return false;
}

void ProjectController::markSaved()
{
    _savedDigest = _store.contentHash();
    _savedKey = _store.contentKey();
    _markClean();
}

void ProjectController::setBackupOnSave(std::function<bool()> backupOnSave)
{
    _backupOnSave = std::move(backupOnSave);
}

void ProjectController::setCleanHooks(std::function<bool()> isClean, std::function<void()> markClean)
{
    _isClean = std::move(isClean);
    _markClean = std::move(markClean);
}

void ProjectController::setUnsavedChangesPrompt(std::function<int(const QString &)> prompt)
{
    _unsavedChangesPrompt = std::move(prompt);
}

void ProjectController::setSaveFileChooser(std::function<QString()> chooser)
{
    _saveFileChooser = std::move(chooser);
}

void ProjectController::setCommitTyped(std::function<void()> commitTyped)
{
    _commitTyped = std::move(commitTyped);
}

void ProjectController::newProject(QString name)
{
    if (maybeSave())
        createProject(name);
}

void ProjectController::createProject(const QString &name)
{
    close();
    // With the standard palette, so that the scratch picture can be drawn at once.
    _project = _store.create(name, true);
    if (_project) {
        Q_EMIT projectOpened(_project);
        markSaved();
    } else {
        Q_EMIT error(QStringLiteral("Unable to create a new project"), QString());
    }
}

void ProjectController::openProject(QString filePath)
{
    if (maybeSave())
        loadProject(filePath);
}

void ProjectController::loadProject(const QString &filePath)
{
    // Told once the project shows, not over the window that is still empty.
    QString warning;
    QString warningDetails;
    const auto collect = [&warning, &warningDetails](const QString &message, const QString &details) {
        warning = message;
        warningDetails = details;
    };
    ProjectStore aside;
    if (_project) {
        // Answering Discard must not lose the open project to a file that then
        // fails: the file is read aside, and the open project stays, still
        // modified, if it fails. Once read, that project is the one opened, so
        // the file is read once and a file replaced meanwhile changes nothing.
        connect(&aside, &ProjectStore::loadError, this, &ProjectController::error);
        connect(&aside, &ProjectStore::loadWarning, this, collect);
        connect(&aside, &ProjectStore::projectLoad, &_store, &ProjectStore::projectLoad);
        connect(&aside, &ProjectStore::showMessage, &_store, &ProjectStore::showMessage);
        aside.create(QStringLiteral("loading..."), false);
        if (!aside.load(filePath))
            return;
    }

    close();
    if (_parent)
        _parent->setUpdatesEnabled(false);
    bool loaded = true;
    if (aside.project()) {
        _project = _store.adopt(aside);
    } else {
        _project = _store.create(QStringLiteral("loading..."), false);
        const QMetaObject::Connection collecting = connect(&_store, &ProjectStore::loadWarning, this, collect);
        loaded = _store.load(filePath);
        disconnect(collecting);
    }
    if (loaded) {
        // A file that an older version wrote may name what it no longer holds:
        // take that out before anything shows it, and keep the file's own
        // digest, so that the project counts as changed until it is saved.
        QByteArray fileDigest;
        QList<Project::BrokenReference> dropped;
        if (!_project->brokenReferences().isEmpty()) {
            fileDigest = _store.contentHash();
            dropped = _project->dropBrokenReferences();
        }
        Q_EMIT projectOpened(_project);
        if (_fileMenu)
            _fileMenu->addRecentFile(filePath);
        markSaved();
        if (!dropped.isEmpty()) {
            _savedDigest = fileDigest;
            // No state since the file's own has that digest.
            _savedKey.clear();
            Q_EMIT referencesDropped(dropped);
        }
        if (!warning.isEmpty())
            Q_EMIT loadWarning(warning, warningDetails);
    } else {
        _store.close();
        _project = nullptr;
    }
    if (_parent)
        _parent->setUpdatesEnabled(true);
}

void ProjectController::save()
{
    if (!_project)
        return;
    // A value typed and not yet confirmed is saved as the user sees it.
    _commitTyped();
    Q_EMIT aboutToSave();
    if (!_store.fileName().isEmpty()) {
        if (_store.save(_backupOnSave()))
            markSaved();
    } else {
        const QString path = _saveFileChooser();
        if (!path.isEmpty() && _store.saveAs(path)) {
            if (_fileMenu)
                _fileMenu->addRecentFile(_store.fileName());
            markSaved();
        }
    }
    Q_EMIT saveFinished();
}

void ProjectController::saveAs()
{
    const QString previous = _store.fileName();
    _store.setFileName(QString());
    save();
    if (_store.fileName().isEmpty())
        _store.setFileName(previous);
}

void ProjectController::close()
{
    if (!_project)
        return;
    QObject::disconnect(_project, nullptr, nullptr, nullptr);
    Q_EMIT projectClosing();
    _store.close();
    _project = nullptr;
    Q_EMIT projectClosed();
}
