#pragma once

#include "documentkey.h"

#include "editors/map/blockeditorview.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/spriteanimationeditor.h"
#include "editors/pixel/imageeditorview.h"

#include <QPointer>
#include <QStringList>
#include <QTabWidget>
#include <QUuid>

class Image;
class Map;
class MapObjects;
class SpriteBank;

// The main window's central widget: one tab per open document editor, and the
// scratch image editor when asked for. Every tab's widget carries the
// properties "document_type" (a DocumentKind) and "document_id"; a change of
// the current tab becomes the activation signal of its kind.
class DocumentTabView final : public QTabWidget
{
    Q_OBJECT

public:
    explicit DocumentTabView(QWidget *parent = nullptr);
    ~DocumentTabView() override;

    ImageEditor::View *scratchEditor() { return &_scratchEditor; }

    // The index of the tab showing that document, or -1.
    int findTab(DocumentKind kind, const QUuid &id) const;
    // Deletes that document's editor; nothing when it has no tab.
    void closeDocument(DocumentKind kind, const QUuid &id);
    void closeAll();

    // Each opens a new editor for the document in a new current tab.
    QPointer<MapEditor::View> addMapEditor(QPointer<Map> map);
    QPointer<SpriteEditor::View> addSpriteEditor(QPointer<SpriteBank> sprites);
    QPointer<BlockEditor::View> addBlockEditor(QPointer<MapObjects> blocks);
    QPointer<ImageEditor::View> addImageEditor(QPointer<Image> image);

    // Every tab's "document_id" as text, in tab order; empty for the scratch tab.
    QStringList openDocumentIds() const;
    // The map editor of every map tab, in tab order.
    QList<QPointer<MapEditor::View>> mapEditors() const;

    // Gives the keys to the current document's drawing surface.
    void focusCurrentEditor() { focusEditor(currentWidget()); }

    static DocumentKind documentKind(const QWidget *editor, bool *ok = nullptr);
    static QUuid documentId(const QWidget *editor);

Q_SIGNALS:
    void MapEditorActivated(QUuid id);
    void ScratchEditorActivated();
    void ImageEditorActivated(QUuid id);
    void SpriteEditorActivated(QUuid id);
    void BlockEditorActivated(QUuid id);

public Q_SLOTS:
    void setScratchEditorVisible(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void closeTab(int index);
    void currentIndexChanged(int index);

private:
    // The properties are set before the tab is added: the first tab of an
    // empty view becomes current inside addTab, and must be known by then.
    void addEditorTab(QWidget *editor, DocumentKind kind, const QUuid &id, const QString &name);
    void focusEditor(QWidget *editor);
    // Where the document is drawn: the map grid, the canvas, the frame editor.
    static QWidget *drawingSurface(QWidget *editor);

    ImageEditor::View _scratchEditor;
};
