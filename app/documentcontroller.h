#pragma once

#include "documentkey.h"
#include "documentviews.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUndoGroup>
#include <QUuid>

#include <optional>

class EditRecorder;
class EditTarget;
class Image;
class Project;
class ProjectController;
class QUndoStack;
class QWidget;
class SpriteBank;

namespace ImageEditor {
class View;
}

namespace MapEditor {
class View;
}

// Sits between the open project and the editors: one undo stack per document
// in one undo group, the active stack following the current tab or the
// focused tile or sprite dock, the Edit menu's commands sent to the current
// edit target, and the chosen document routed to its tab, the docks and the
// menus.
class DocumentController final : public QObject
{
    Q_OBJECT

public:
    DocumentController(const DocumentViews &views, ProjectController *projects, QObject *parent = nullptr);
    ~DocumentController() override;

    Project *project() const;
    QUndoGroup *undoGroup() { return &_undoGroup; }

    // Never null: a missing stack is made and joins the group.
    QUndoStack *undoStack(DocumentKind kind, const QUuid &id);
    bool hasUndoStack(DocumentKind kind, const QUuid &id) const { return _undoStacks.contains({kind, id}); }
    // The stack of a deleted document goes; the steps on it that changed
    // other documents move on.
    void removeUndoStack(DocumentKind kind, const QUuid &id);
    // The maps whose histories hold a step, applied or undone, that gives
    // back something naming the document: its deletion would lose that.
    QList<QUuid> mapsWithStepsNaming(const QUuid &document) const;
    // A deleted document: its tab closes and its history goes.
    void closeDocument(DocumentKind kind, const QUuid &id);

    bool isClean() const;
    void markClean();
    // Values typed into an editor and not yet confirmed become edits.
    void commitTyped();

    void openProject(Project *project);
    void closeProject();

    EditTarget *editTarget() const;
    QPointer<ImageEditor::View> openImageEditor(QPointer<Image> image);

Q_SIGNALS:
    void createMapFromSelection(QUuid mapId, QSize size);
    // A short note from an editor for the status bar.
    void statusMessage(QString message);
    // An editor refused what the user asked, with the reason to show.
    void error(QString message);

public Q_SLOTS:
    void setActivePalette(QUuid paletteId);
    void setActiveTileSet(QUuid tileSetId);
    void setActiveMap(QUuid mapId);
    void setActiveSpriteEditor(QUuid spriteBankId);
    void setActiveBlockEditor(QUuid blocksId);
    void setActiveImageEditor(QUuid imageId);
    void scratchEditorActivated();

    void currentTabChanged();
    void focusChanged(QWidget *now);

private:
    // The stack a recorded model change goes to when no stack is active: that
    // of the document the id belongs to.
    QUndoStack *recordingStack(const QUuid &id);
    // A new sprite or block editor refuses what the project file cannot hold.
    template<typename View>
    void checkRoom(View *view);
    // The kind and id of a document the open project holds.
    std::optional<DocumentKey> documentKey(QObject *document) const;
    void setEditActionsEnabled(bool enabled);
    // Ties the map editor to the docks: what they choose reaches it.
    void wireMapEditor(MapEditor::View *view);
    // The first time a map editor opens: its stack, preferences and exports.
    void setUpMapEditor(MapEditor::View *view, const QUuid &mapId);
    // The map editor of the current tab while a project is open.
    MapEditor::View *currentMapEditor() const;
    // While the "Map Objects" dock is in front, the block chosen there is the
    // one every map tab places: a tab without it gets it.
    void offerChosenBlock(MapEditor::View *view);
    // The map sprites dock signals only a change of its choice: a map tab
    // that was not in front then takes it when it comes to the front.
    void offerChosenSprite(MapEditor::View *view);
    // The open project's sprite banks; none without a project.
    QList<QPointer<SpriteBank>> spriteBanks() const;
    // The project made a sprite bank: the map views and the map sprites dock list it.
    void refreshMapViews();
    // A step, an undo or a redo that leaves the project larger than a project
    // file can hold is taken back, saying why: the editor never makes what it
    // cannot save. One that was not the cause (the project was over already)
    // stands.
    void keepSavable(QUndoStack *stack);

    DocumentViews _views;
    ProjectController *_projects;
    QUndoGroup _undoGroup;
    QHash<DocumentKey, QUndoStack *> _undoStacks;
    // The index of each stack the last time keepSavable let it be.
    QHash<const QUndoStack *, int> _savableIndex;
    bool _takingBack = false;
    // Whether the project was too large to save at the last look.
    bool _overLimits = false;
    QPointer<EditRecorder> _editRecorder;
    QList<QMetaObject::Connection> _mapConnections;
    QPointer<MapEditor::View> _toolBarView;
    QPointer<QWidget> _editTarget;
};
