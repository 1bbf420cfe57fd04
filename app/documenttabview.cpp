/*
 * Hosts one editor widget per tab and tags each widget with its document kind and id as dynamic
 * properties, so lookups, closing and activation can find a document by that key. Opening a
 * document builds its editor, tags it in addEditorTab and makes it current. The tab widget's
 * currentChanged then reaches currentIndexChanged, which reads the tag back and emits the
 * activation signal for that kind. The scratch image editor is a member that is only added and
 * removed as a tab, while every other editor is deleted when its tab closes. An event filter on
 * the tab bar moves keyboard focus to the current document's drawing surface after a tab click.
 */
#include "documenttabview.h"

#include "editors/map/frameeditorwidget.h"
#include "editors/pixel/canvas.h"
#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/spritebank.h"

#include <QMouseEvent>
#include <QTabBar>

namespace {

// Names of the dynamic properties each tab widget carries; documentKind and documentId read them
// back.
const char *const TypeProperty = "document_type";
const char *const IdProperty = "document_id";

} // namespace

DocumentTabView::DocumentTabView(QWidget *parent)
    : QTabWidget(parent)
    , _scratchEditor(this)
{
    setTabsClosable(true);
    setDocumentMode(true);
    setElideMode(Qt::ElideMiddle);
    tabBar()->setAutoHide(false);
    setUsesScrollButtons(true);
    tabBar()->setExpanding(true);
    setMovable(true);

    // The scratch editor is a child but not a tab until setScratchEditorVisible adds it. It is
    // tagged Scratch but never given an id, so findTab never matches it and openDocumentIds lists
    // it as an empty string.
    _scratchEditor.hide();
    _scratchEditor.setProperty(TypeProperty, int(DocumentKind::Scratch));

    connect(this, &QTabWidget::tabCloseRequested, this, &DocumentTabView::closeTab);
    connect(this, &QTabWidget::currentChanged, this, &DocumentTabView::currentIndexChanged);
    // The tab bar takes no focus from a click: the focus would stay in the
    // dock last clicked, and so would the undo history it chose.
    tabBar()->installEventFilter(this);
}

DocumentTabView::~DocumentTabView()
{
    // Every tab goes through closeTab: document editors are deleted, and the scratch editor is
    // only taken out of the tabs before the member itself is destroyed.
    closeAll();
}

// ok is false for a null widget, a missing or non-numeric property, or a value outside
// Map..BlockSet, and the result then falls back to Scratch, so callers must check ok. For example,
// a widget tagged 5 (TileSet) gives Scratch with ok false, since tab kinds stop at BlockSet.
DocumentKind DocumentTabView::documentKind(const QWidget *editor, bool *ok)
{
    bool valid = false;
    int type = -1;
    if (editor) {
        const QVariant value = editor->property(TypeProperty);
        if (value.isValid())
            type = value.toInt(&valid);
    }
    valid = valid && type >= int(DocumentKind::Map) && type <= int(DocumentKind::BlockSet);
    if (ok)
        *ok = valid;
    return valid ? DocumentKind(type) : DocumentKind::Scratch;
}

QUuid DocumentTabView::documentId(const QWidget *editor)
{
    // A missing property or a null widget gives a null QUuid.
    return editor ? QUuid(editor->property(IdProperty).toString()) : QUuid();
}

int DocumentTabView::findTab(DocumentKind kind, const QUuid &id) const
{
    for (int i = 0; i < count(); ++i) {
        bool ok = false;
        const QWidget *editor = widget(i);
        // The id property must also exist, so the scratch tab, which has none, never matches a
        // lookup for Scratch with a null id.
        if (documentKind(editor, &ok) == kind && ok && editor->property(IdProperty).isValid()
            && documentId(editor) == id)
            return i;
    }
    return -1;
}

void DocumentTabView::closeDocument(DocumentKind kind, const QUuid &id)
{
    const int index = findTab(kind, id);
    if (index >= 0)
        closeTab(index);
}

void DocumentTabView::closeAll()
{
    // Repaints are held off while the tabs go one by one. Index 0 is closed each time because each
    // close shifts the remaining tabs down.
    setUpdatesEnabled(false);
    while (count() > 0)
        closeTab(0);
    setUpdatesEnabled(true);
}

void DocumentTabView::addEditorTab(QWidget *editor, DocumentKind kind, const QUuid &id, const QString &name)
{
    editor->setProperty(IdProperty, id);
    editor->setProperty(TypeProperty, int(kind));
    const int index = addTab(editor, name);
    // addTab makes only the first tab current, so every later tab is brought to the front here,
    // which emits its activation signal.
    setCurrentIndex(index);
}

QPointer<MapEditor::View> DocumentTabView::addMapEditor(QPointer<Map> map)
{
    if (!map)
        return nullptr;
    auto *editor = new MapEditor::View(this);
    // The editor gets its map before the tab is added, so it is ready when the tab becomes current
    // and activation fires. A null map opens nothing and returns null.
    editor->setMap(map);
    addEditorTab(editor, DocumentKind::Map, map->id(), map->name());
    return editor;
}

QPointer<SpriteEditor::View> DocumentTabView::addSpriteEditor(QPointer<SpriteBank> sprites)
{
    if (!sprites)
        return nullptr;
    auto *editor = new SpriteEditor::View(sprites, this);
    addEditorTab(editor, DocumentKind::SpriteBank, sprites->id(), sprites->name());
    return editor;
}

QPointer<BlockEditor::View> DocumentTabView::addBlockEditor(QPointer<MapObjects> blocks)
{
    if (!blocks)
        return nullptr;
    auto *editor = new BlockEditor::View(blocks, this);
    addEditorTab(editor, DocumentKind::BlockSet, blocks->id(), blocks->name());
    return editor;
}

QPointer<ImageEditor::View> DocumentTabView::addImageEditor(QPointer<Image> image)
{
    if (!image)
        return nullptr;
    auto *editor = new ImageEditor::View(this);
    // The editor is loaded with the image's palette and pixels, and its imageChanged signal writes
    // each edit back through Image::setImage.
    editor->setPalette(image->palette());
    editor->setImage(image->image());
    connect(editor, &ImageEditor::View::imageChanged, image, &Image::setImage);
    addEditorTab(editor, DocumentKind::Image, image->id(), image->name());
    return editor;
}

QStringList DocumentTabView::openDocumentIds() const
{
    QStringList ids;
    for (int i = 0; i < count(); ++i) {
        const QVariant id = widget(i)->property(IdProperty);
        ids << (id.isValid() ? id.toUuid().toString() : QString());
    }
    return ids;
}

QList<QPointer<MapEditor::View>> DocumentTabView::mapEditors() const
{
    QList<QPointer<MapEditor::View>> editors;
    for (int i = 0; i < count(); ++i) {
        bool ok = false;
        if (documentKind(widget(i), &ok) == DocumentKind::Map && ok) {
            // Both the tag and the widget's actual class are checked, so a widget tagged Map that
            // is not a MapEditor::View is left out.
            if (auto *editor = qobject_cast<MapEditor::View *>(widget(i)))
                editors << editor;
        }
    }
    return editors;
}

void DocumentTabView::setScratchEditorVisible(bool visible)
{
    const int index = indexOf(&_scratchEditor);
    // A tab is added or removed only when its presence differs from the request, so repeated calls
    // change nothing. Showing the tab also makes it current, which leads to
    // ScratchEditorActivated.
    if (visible && index < 0)
        setCurrentIndex(addTab(&_scratchEditor, QStringLiteral("Scratch Image Editor")));
    else if (!visible && index >= 0)
        closeTab(index);
}

void DocumentTabView::closeTab(int index)
{
    QWidget *editor = widget(index);
    // An index past the last tab gives no widget and closes nothing.
    if (!editor)
        return;
    if (editor == &_scratchEditor) {
        // The scratch editor keeps its picture and history for the next time.
        removeTab(index);
        // Kept hidden until setScratchEditorVisible adds it back.
        _scratchEditor.hide();
        return;
    }
    // Deleting the widget also removes its tab, because QTabWidget drops a page when its widget is
    // destroyed.
    delete editor;
}

bool DocumentTabView::eventFilter(QObject *watched, QEvent *event)
{
    // On release, when the bar has made the clicked tab current whichever
    // mouse event its style selects on.
    if (watched == tabBar() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left click on an actual tab moves focus; a click on an empty part of the bar
        // gives tabAt -1 and leaves the focus where it was.
        if (mouse->button() == Qt::LeftButton && tabBar()->tabAt(mouse->position().toPoint()) >= 0)
            focusEditor(currentWidget());
    }
    // The event is passed on to the base class and not consumed, so the bar still handles the
    // click.
    return QTabWidget::eventFilter(watched, event);
}

QWidget *DocumentTabView::drawingSurface(QWidget *editor)
{
    if (auto *map = qobject_cast<MapEditor::View *>(editor))
        return map->grid();
    if (auto *image = qobject_cast<ImageEditor::View *>(editor))
        return image->canvas();
    if (auto *blocks = qobject_cast<BlockEditor::View *>(editor))
        return blocks->editor() ? blocks->editor()->frameEditor() : nullptr;
    if (auto *sprites = qobject_cast<SpriteEditor::View *>(editor))
        return sprites->frameEditor();
    return nullptr;
}

void DocumentTabView::focusEditor(QWidget *editor)
{
    if (!editor)
        return;
    // Not back into the field last used: a number or text field keeps Undo
    // and Redo for itself, and the Edit menu would name a step they never reach.
    QWidget *target = drawingSurface(editor);
    // A hidden or disabled surface cannot take focus, so the whole editor takes it instead.
    if (!target || !target->isVisible() || !target->isEnabled())
        target = editor;
    target->setFocus(Qt::MouseFocusReason);
}

void DocumentTabView::currentIndexChanged(int index)
{
    // After the last tab closes the index is -1, which gives no widget and emits nothing.
    // documentKind rejects kinds past BlockSet, so the default case is not reached from here.
    QWidget *editor = widget(index);
    bool ok = false;
    const DocumentKind kind = documentKind(editor, &ok);
    if (!ok)
        return;
    const QUuid id = documentId(editor);
    switch (kind) {
    case DocumentKind::Map:
        Q_EMIT MapEditorActivated(id);
        break;
    case DocumentKind::Scratch:
        Q_EMIT ScratchEditorActivated();
        break;
    case DocumentKind::Image:
        Q_EMIT ImageEditorActivated(id);
        break;
    case DocumentKind::SpriteBank:
        Q_EMIT SpriteEditorActivated(id);
        break;
    case DocumentKind::BlockSet:
        Q_EMIT BlockEditorActivated(id);
        break;
    default:
        break;
    }
}
