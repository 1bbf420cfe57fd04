#pragma once

#include "documentviews.h"
#include "projecttree.h"

#include "editors/pixel/spritedialog.h"
#include "widgets/lazydialog.h"
#include "widgets/messagedialog.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUuid>

#include <functional>

class Project;
class ProjectController;
class QWidget;
struct ProjectGrowth;

// Adds, copies and deletes the open project's items on behalf of the menus
// and the project browser, then brings the docks, menus, tabs and undo stacks
// in line. It owns no project data.
class ProjectActions final : public QObject
{
    Q_OBJECT

public:
    // The document side of the shell, as the actions need it; the main window
    // points these at the document controller. Each does nothing when unset.
    struct Documents
    {
        std::function<void(const QUuid &)> openMap;
        std::function<void(const QUuid &)> openBlocks;
        // Ids are unique only within one kind, so these name the kind too.
        std::function<void(ProjectTree::ProjectNode, const QUuid &)> closeDocument;
        std::function<void(ProjectTree::ProjectNode, const QUuid &)> removeUndoStack;
        // The maps whose histories hold a step that gives back something
        // naming the document.
        std::function<QList<QUuid>(const QUuid &)> mapsWithStepsNaming;
    };

    // Connects the menus of views.menuBar and the browser of views.projectWindow.
    ProjectActions(QWidget *parent, const DocumentViews &views, ProjectController *projects,
                   Documents documents = {});

    void setDocuments(Documents documents);

    MessageDialog *messageDialog() { return _messageDialog.get(); }
    QMessageBox *importErrorBox() { return _importErrorBox.get(); }

public Q_SLOTS:
    void createTileSet(QString name, QUuid paletteId, int tileCount, bool hiRes);
    void createMap(QString name, QUuid tileSetId, QSize &size);
    void createBlocks(QString name, QUuid tileSetId);
    void createSprites(SpriteDialog::CreateOptions options, QString name, QUuid paletteId);
    void createMapFromSelection(QUuid mapId, QSize size);
    void copyItem(ProjectTree::ProjectNode node, QUuid id);
    void deleteItem(ProjectTree::ProjectNode node, QUuid id);
    void importMap(QString filePath);

private:
    Project *project() const;
    // A delete loses the item and its history for good: the user says so first.
    bool confirmDelete(ProjectTree::ProjectNode node, const QString &name);
    void refuse(const QString &header, const QString &text);
    // Whether the project, grown by what a step adds, can still be saved; when
    // it could not, tells the user why under header, and the step is not taken.
    bool hasRoomFor(const ProjectGrowth &growth, const QString &header);
    // Closes its tab, drops its undo history and takes it out of the browser.
    void removeDocument(ProjectTree::ProjectNode node, const QUuid &id);
    void showImportError(const QString &text);

    QWidget *_parent;
    DocumentViews _views;
    ProjectController *_projects;
    Documents _documents;
    LazyDialog<MessageDialog> _messageDialog;
    LazyDialog<QMessageBox> _importErrorBox;
};
