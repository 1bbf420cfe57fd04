#pragma once

#include "model/project.h"
#include "storage/projectstore.h"
#include "widgets/lazyfiledialog.h"

#include <QByteArray>
#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class FileMenu;
class QWidget;

// Creates, opens, saves and closes the one project, and asks before unsaved
// changes would be thrown away. The project is dirty when the edit history
// says so or when its content digest differs from the one taken at the last
// create, open or save. The digest is taken only when the content key says
// the project may have changed since: a project nothing touched is told
// clean without reading its pictures and cells.
class ProjectController final : public QObject
{
    Q_OBJECT

public:
    // Answers of the unsaved-changes question.
    enum Answer { Save = 0, Discard = 1, Cancel = 2 };

    ProjectController(QWidget *parent, FileMenu *fileMenu);

    Project *project() const { return _project; }
    ProjectStore *store() { return &_store; }
    QString filePath() const { return _store.fileName(); }

    // True when the caller may drop the open project: nothing unsaved, Discard,
    // or Save that left the project clean.
    bool maybeSave();
    bool isDirty() const;
    void markSaved();

    void setBackupOnSave(std::function<bool()> backupOnSave);
    void setCleanHooks(std::function<bool()> isClean, std::function<void()> markClean);
    // Answers Save, Discard or Cancel for the project name.
    void setUnsavedChangesPrompt(std::function<int(const QString &)> prompt);
    // Answers a new project file path; empty when cancelled.
    void setSaveFileChooser(std::function<QString()> chooser);
    // Turns what the editors hold typed and not yet confirmed into changes,
    // before the project is judged for the question and before a save.
    void setCommitTyped(std::function<void()> commitTyped);

    void createProject(const QString &name);
    // With a project open, the file is read aside, so a file that does not
    // load never costs the open project; the project read there becomes the
    // open one, and the file is read once.
    void loadProject(const QString &filePath);

Q_SIGNALS:
    void aboutToSave();
    void saveFinished();
    void projectOpened(Project *project);
    void projectClosing();
    void projectClosed();
    // details as ProjectStore's errors carry them; may be empty.
    void error(QString message, QString details);
    // The file just opened named things the project does not hold; they were
    // taken out before anything showed the project, which stays modified.
    void referencesDropped(const QList<Project::BrokenReference> &references);
    // The file just opened loaded without something it holds (the store's
    // loadWarning), told once the project shows.
    void loadWarning(QString message, QString details);

public Q_SLOTS:
    void newProject(QString name);
    void openProject(QString filePath);
    void save();
    void saveAs();
    void close();

private:
    QWidget *_parent;
    FileMenu *_fileMenu;
    ProjectStore _store;
    QPointer<Project> _project;
    QByteArray _savedDigest;
    // The content key of a state whose digest is _savedDigest; empty when
    // none is known.
    mutable QByteArray _savedKey;
    LazyFileDialog _saveDialog;
    std::function<bool()> _backupOnSave;
    std::function<bool()> _isClean;
    std::function<void()> _markClean;
    std::function<int(const QString &)> _unsavedChangesPrompt;
    std::function<QString()> _saveFileChooser;
    std::function<void()> _commitTyped;
};
