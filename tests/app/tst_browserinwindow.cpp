/*
 * Drives the real main window through its project browser tree as a user would, with
 * double-clicks, context menus, in-place renames and deletes, then reads the result back from the
 * tree's visible rows, the document tabs, the dock titles and the undo stacks. Each test builds a
 * Window on BrowserTesting::WindowWithProject, which provides the window, its project, the tree,
 * the project controller and a home folder. The Window helpers find tree rows and image tabs by
 * their visible text. deleteAsksFirst runs once per kind of browser item from its data table and
 * checks that only the Delete answer removes the item, its tab and its history.
 */
#include "app/mainwindow.h"

#include "editors/map/mapgrid.h"
#include "editors/pixel/canvas.h"
#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include "browsertesting.h"
#include "tests/testmain.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QUndoStack>

namespace tst_browserinwindow {

using BrowserTesting::contextMenu;
using BrowserTesting::deleteItem;
using BrowserTesting::doubleClick;
using BrowserTesting::findItem;
using BrowserTesting::visibleTree;
using Node = ProjectTree::ProjectNode;

namespace {

// Clicks the middle of one image pixel, so the click lands inside that pixel at any zoom.
void drawPixel(Canvas *canvas, QPoint pixel)
{
    // The column is scaled by zoom and the row by pixelHeight, each plus half a step, and then
    // offset by the display rect's corner; with zoom 4 and pixelHeight 4, pixel (4, 5) lands at
    // the corner plus (18, 22).
    const QPoint at = canvas->displayRect().topLeft()
                      + QPoint(pixel.x() * canvas->zoom() + canvas->zoom() / 2,
                               pixel.y() * canvas->pixelHeight() + canvas->pixelHeight() / 2);
    // A plain left click paints one pixel with the canvas's current ink; the tests then expect
    // index 1 at that pixel.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
}

// Adds lookups by visible text, and a rename through the tree's editor, on top of the shared
// window-with-project fixture.
struct Window : BrowserTesting::WindowWithProject
{
    FileMenu *fileMenu() const { return window->menus()->fileMenu(); }
    DocumentTabView *tabs() const { return window->tabView(); }

    // The tests expect a null result once a row with that text is gone, and they use that to check
    // deletes and renames.
    QTreeWidgetItem *item(const QString &name) const { return findItem(tree(), name); }

    // Returns the first tab whose text matches, cast to an image view; the result is null when no
    // tab has the name and also when the matching tab holds another kind of editor.
    ImageEditor::View *imageTab(const QString &name) const
    {
        // The scan stops at the first match, so with two tabs of the same name only the left one
        // can be found.
        for (int i = 0; i < tabs()->count(); ++i) {
            if (tabs()->tabText(i) == name)
                return qobject_cast<ImageEditor::View *>(tabs()->widget(i));
        }
        return nullptr;
    }

    // Renames through the context menu and the in-place line editor, and returns only after the
    // edit is committed, so the caller can read the new name straight from the model.
    void rename(const QString &from, const QString &to)
    {
        // The menu must show exactly three entries, as it does for the image and palette rows
        // renamed here; the helper also chooses Rename from it.
        QCOMPARE(contextMenu(tree(), item(from), QStringLiteral("Rename")).size(), 3);
        // The in-place editor is a child of the tree's viewport, so it is looked up there while it
        // is open.
        QLineEdit *editor = tree()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // Ctrl+A selects the old name so that the typed text replaces it instead of being added to
        // it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, to);
        // Return commits the edit; Escape would drop it.
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_VERIFY keeps running the event loop until the editor is destroyed, which marks the
        // end of the commit.
        QTRY_VERIFY(!tree()->viewport()->findChild<QLineEdit *>());
    }

    // The texts of every dock tab in the window, the document tabs left out.
    QStringList dockTabTexts() const
    {
        QStringList texts;
        // findChildren searches recursively, so it finds the bars that the main window makes for
        // tabbed docks as well as the document tab view's own bar.
        for (QTabBar *bar : window->findChildren<QTabBar *>()) {
            if (bar == tabs()->tabBar())
                continue;
            for (int i = 0; i < bar->count(); ++i)
                texts << bar->tabText(i);
        }
        return texts;
    }
};

} // namespace

// Each private slot is one test; QTest runs them in the order they are declared.
class TestBrowserInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void imagesComeBackWithTheProject();
    void imageRenameCopyAndDelete();
    void paletteOnItsOwnIsShownAndManaged();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void closeLeavesNoStaleLabels();
};

void TestBrowserInWindow::initTestCase()
{
    // The window falls back to this name as its title with no project open, and
    // closeLeavesNoStaleLabels checks that title.
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

// Made, drawn on, saved, closed and reopened from Recent: the image is listed,
// its tab comes back, and a double-click opens it again once closed.
void TestBrowserInWindow::imagesComeBackWithTheProject()
{
    // The window starts with a project whose root row reads "Castle".
    Window w;
    // The palette id is kept to check that, after the reopen, the palette dock shows this same
    // palette.
    const QUuid palette = w.project()->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    // Creating an image opens its tab at once, which the imageTab lookup on the next line depends
    // on.
    const QUuid id = w.project()->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), palette)->id();
    ImageEditor::View *view = w.imageTab(QStringLiteral("Title"));
    QVERIFY(view);
    // One painted pixel gives the saved file content that the reopen must bring back.
    drawPixel(view->canvas(), QPoint(4, 5));
    QVERIFY(w.item(QStringLiteral("Title")));

    const QString file = w.home.filePath(QStringLiteral("castle.lumivex"));
    // The chooser returns the path directly, so the save writes there without asking for a file.
    w.controller()->setSaveFileChooser([file] { return file; });
    // Emitting the menu's signal takes the same path as choosing File > Save.
    Q_EMIT w.fileMenu()->saveProject();
    w.fileMenu()->closeAction()->trigger();
    // After the close the window holds no project.
    QVERIFY(!w.project());
    // The first Recent entry is the file that was just saved.
    w.fileMenu()->recentMenu()->actions().value(0)->trigger();
    QVERIFY(w.project());

    // Each level of the tree is indented by two more spaces; the palettes are sorted by name, and
    // "Standard Next" is there because every new project already has it.
    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle", "  Palettes", "    Dusk", "    Standard Next", "  Images", "    Title"}));
    view = w.imageTab(QStringLiteral("Title"));
    QVERIFY(view);
    // Only the image's tab comes back: the reopen adds no other tabs.
    QCOMPARE(w.tabs()->count(), 1);
    QCOMPARE(view->image().pixelIndex(4, 5), 1);
    QCOMPARE(w.window->paletteWindow()->palette()->id(), palette);
    // A project just read from disk is clean even though its tabs were rebuilt.
    QVERIFY(!w.controller()->isDirty());

    // The close button on the tab's right side closes only the tab; the image stays in the project
    // and in the tree.
    QTest::mouseClick(w.tabs()->tabBar()->tabButton(0, QTabBar::RightSide), Qt::LeftButton);
    QCOMPARE(w.tabs()->count(), 0);
    doubleClick(w.tree(), w.item(QStringLiteral("Title")));
    view = w.imageTab(QStringLiteral("Title"));
    QVERIFY(view);
    // The tab reopened by the double-click is for the same document id, so it is the saved image
    // and not a copy.
    QCOMPARE(DocumentTabView::documentId(view), id);
    QCOMPARE(view->image().pixelIndex(4, 5), 1);
}

void TestBrowserInWindow::imageRenameCopyAndDelete()
{
    Window w;
    // A QPointer turns null when the palette object is destroyed, which lets the end of the test
    // see that the palette was deleted.
    const QPointer<Palette> palette = w.project()->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    const QUuid id = w.project()->createImage(Lumivex::LoRes_128x96, QStringLiteral("Title"), palette->id())->id();
    // The pixel drawn at (2, 3) lets the test check that the copy carries the original's content.
    drawPixel(w.imageTab(QStringLiteral("Title"))->canvas(), QPoint(2, 3));

    // contextMenu returns the entries it found and chooses Copy; the copy is named with " (copy)"
    // added and opens as the current tab.
    QCOMPARE(contextMenu(w.tree(), w.item(QStringLiteral("Title")), QStringLiteral("Copy")),
             QStringList({"Rename", "Delete", "Copy"}));
    ImageEditor::View *copy = w.imageTab(QStringLiteral("Title (copy)"));
    QVERIFY(copy);
    QCOMPARE(copy->image().pixelIndex(2, 3), 1);
    QCOMPARE(w.tabs()->currentWidget(), copy);

    w.rename(QStringLiteral("Title (copy)"), QStringLiteral("Intro"));
    // The copy's id comes from its tab, because its name has just changed.
    const QUuid copyId = DocumentTabView::documentId(copy);
    QCOMPARE(w.project()->image(copyId)->name(), QStringLiteral("Intro"));
    // mid(4) skips the four rows Castle, Palettes, Dusk and Standard Next, which leaves the images
    // sorted by name.
    QCOMPARE(visibleTree(w.tree()).mid(4), QStringList({"  Images", "    Intro", "    Title"}));

    // Called without an answer, deleteItem confirms the delete, as the last step of
    // deleteAsksFirst shows.
    deleteItem(w.tree(), w.item(QStringLiteral("Title")));
    QVERIFY(!w.project()->image(id));
    QVERIFY(!w.item(QStringLiteral("Title")));
    QVERIFY(!w.imageTab(QStringLiteral("Title")));
    // Deleting the image also drops its undo history, which closing its tab does not do.
    QVERIFY(!w.window->documentController()->hasUndoStack(DocumentKind::Image, id));
    // Only Intro's tab is left open.
    QCOMPARE(w.tabs()->count(), 1);

    // The palette goes once no image holds it.
    deleteItem(w.tree(), w.item(QStringLiteral("Dusk")));
    // While Intro still uses Dusk the palette survives, and a message dialog is shown instead; the
    // test closes that dialog by hand.
    QVERIFY(palette);
    QVERIFY(w.window->projectActions()->messageDialog()->isVisible());
    w.window->projectActions()->messageDialog()->close();
    // Intro was the last image using Dusk, and deleting it also closes the last tab.
    deleteItem(w.tree(), w.item(QStringLiteral("Intro")));
    QCOMPARE(w.tabs()->count(), 0);
    deleteItem(w.tree(), w.item(QStringLiteral("Dusk")));
    // The palette object is now destroyed, so the QPointer has turned null.
    QVERIFY(!palette);
    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle", "  Palettes", "    Standard Next"}));
}

// A palette that nothing uses yet is listed, shown in the palette dock on a
// double-click, and copied, renamed and deleted from its menu.
void TestBrowserInWindow::paletteOnItsOwnIsShownAndManaged()
{
    Window w;
    // Kept as a QPointer so that it can be compared with what the palette dock shows.
    const QPointer<Palette> sunset = w.project()->createPalette(DefaultPalette, QStringLiteral("Sunset"));
    PaletteWindow *dock = w.window->paletteWindow();
    // The dock stays inactive until a palette is shown in it.
    QVERIFY(!dock->isActive());
    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle", "  Palettes", "    Standard Next", "    Sunset"}));

    // A double-click shows the palette in the dock, puts its name in the dock's title and points
    // the Palette menu at the same id.
    doubleClick(w.tree(), w.item(QStringLiteral("Sunset")));
    QVERIFY(dock->isActive());
    QCOMPARE(dock->palette(), sunset);
    QCOMPARE(dock->windowTitle(), QStringLiteral("Palette: Sunset"));
    QCOMPARE(w.window->menus()->paletteMenu()->palette(), sunset->id());

    // Copy names the new palette "Sunset (copy)" and lists it in the tree.
    contextMenu(w.tree(), w.item(QStringLiteral("Sunset")), QStringLiteral("Copy"));
    QVERIFY(w.item(QStringLiteral("Sunset (copy)")));
    w.rename(QStringLiteral("Sunset (copy)"), QStringLiteral("Dawn"));
    // The tree lists the palettes sorted by name, so Dawn comes first.
    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle", "  Palettes", "    Dawn", "    Standard Next", "    Sunset"}));
    // The project's list has no order the test relies on, so it is sorted before it is compared.
    QStringList names = w.project()->paletteNames();
    names.sort();
    QCOMPARE(names, QStringList({"Dawn", "Standard Next", "Sunset"}));

    doubleClick(w.tree(), w.item(QStringLiteral("Dawn")));
    QCOMPARE(dock->windowTitle(), QStringLiteral("Palette: Dawn"));
    // Deleting the palette that the dock shows leaves the dock with no palette.
    deleteItem(w.tree(), w.item(QStringLiteral("Dawn")));
    names = w.project()->paletteNames();
    names.sort();
    QCOMPARE(names, QStringList({"Standard Next", "Sunset"}));
    QVERIFY(!dock->palette());
    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle", "  Palettes", "    Standard Next", "    Sunset"}));
}

void TestBrowserInWindow::deleteAsksFirst_data()
{
    // The node kind is stored as an int and compared with the enum cast to int in the test.
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("name");
    // The expected question is one string for each box shown, made of a title and a text separated
    // by a bar.
    QTest::addColumn<QString>("question");
    QTest::newRow("map") << int(Node::Map) << "Level"
                         << "Delete Map|Delete the map \"Level\"? This cannot be undone.";
    QTest::newRow("image") << int(Node::Image) << "Title"
                           << "Delete Image|Delete the image \"Title\"? This cannot be undone.";
    QTest::newRow("tile set") << int(Node::TileSet) << "Walls"
                              << "Delete Tile Set|Delete the tile set \"Walls\"? This cannot be undone.";
    // The MapObjects node is the block set, which is why the row is named that way.
    QTest::newRow("block set") << int(Node::MapObjects) << "Doors"
                               << "Delete Block Set|Delete the block set \"Doors\"? This cannot be undone.";
    QTest::newRow("sprite bank") << int(Node::SpriteBank) << "Heroes"
                                 << "Delete Sprite Bank|Delete the sprite bank \"Heroes\"? This cannot be undone.";
    QTest::newRow("palette") << int(Node::Palette) << "Dusk"
                             << "Delete Palette|Delete the palette \"Dusk\"? This cannot be undone.";
}

// A delete from the browser cannot be undone, so it asks first. Cancel, the
// Escape key and the Return key keep the item, its tab and its history; only
// Delete deletes.
void TestBrowserInWindow::deleteAsksFirst()
{
    // Each row names the item that its case creates, so that the item can be found in the tree by
    // that name.
    QFETCH(int, node);
    QFETCH(QString, name);
    QFETCH(QString, question);
    Window w;
    Project *project = w.project();
    DocumentController *documents = w.window->documentController();
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    QPointer<TileSet> tiles;
    // Maps and block sets are built on a tile set, and the tile-set row deletes one, so only those
    // rows make "Walls"; it starts with 8 tiles.
    if (node != int(Node::Palette) && node != int(Node::Image) && node != int(Node::SpriteBank))
        tiles = project->createTileSet(QStringLiteral("Walls"), palette->id(), 8);

    // One step of the item's own history, made in its editor where it has one.
    QPointer<QObject> item;
    QUuid id;
    // Palette is the default, and the palette case keeps it because it sets no kind of its own.
    DocumentKind kind = DocumentKind::Palette;
    // Reports whether the step made below is in effect, so that undo and redo can be checked to
    // reach the item.
    std::function<bool()> changed;
    switch (node) {
    // The map is opened with a double-click so that the cell is painted through its editor, and
    // the step goes onto the map's history.
    case int(Node::Map): {
        const QPointer<Map> map = project->createMap(name, tiles->id(), QSize(8, 8));
        item = map;
        id = map->id();
        kind = DocumentKind::Map;
        doubleClick(w.tree(), w.item(name));
        auto *view = qobject_cast<MapEditor::View *>(w.tabs()->currentWidget());
        QVERIFY(view);
        MapEditor::MapGrid *grid = view->grid();
        QTest::mouseClick(grid, Qt::LeftButton, {},
                          grid->gridGeometry().widgetRectFromCells(QRect(2, 1, 1, 1)).center());
        // tiles() is indexed by row and then by column, so at(1).at(2) is cell x 2, y 1, the cell
        // that was clicked.
        changed = [map] { return map->tileLayer()->tiles().at(1).at(2).set; };
        break;
    }
    case int(Node::Image): {
        const QPointer<Image> image = project->createImage(Lumivex::Layer2_256x192, name, palette->id());
        item = image;
        id = image->id();
        kind = DocumentKind::Image;
        drawPixel(w.imageTab(name)->canvas(), QPoint(4, 5));
        changed = [image] { return image->image().pixelIndex(4, 5) == 1; };
        break;
    }
    // Tile sets open in no tab; the inserted tile is made straight on the model and recorded on
    // the tile set's stack.
    case int(Node::TileSet):
        item = tiles;
        id = tiles->id();
        kind = DocumentKind::TileSet;
        tiles->insertTile(0);
        // 8 tiles plus the inserted one make 9.
        changed = [tiles] { return tiles->count() == 9; };
        break;
    case int(Node::MapObjects): {
        const QPointer<MapObjects> blocks = project->createBlockList(name, tiles->id());
        const QPointer<TileAnimation> door = blocks->addAnimation(QStringLiteral("Door"));
        // The history takes up a new block once its making is over.
        QCoreApplication::processEvents();
        item = blocks;
        id = blocks->id();
        kind = DocumentKind::BlockSet;
        doubleClick(w.tree(), w.item(name));
        QVERIFY(qobject_cast<BlockEditor::View *>(w.tabs()->currentWidget()));
        door->setDelay(7);
        changed = [door] { return door->delay() == 7; };
        break;
    }
    case int(Node::SpriteBank): {
        const QPointer<SpriteBank> bank = project->createSpriteBank(Lumivex::FourBit, name, palette->id());
        item = bank;
        id = bank->id();
        kind = DocumentKind::SpriteBank;
        doubleClick(w.tree(), w.item(name));
        QVERIFY(qobject_cast<SpriteEditor::View *>(w.tabs()->currentWidget()));
        const int sprites = bank->count();
        // beginChange and endChange bracket the addition, so it is recorded as one step named "Add
        // Sprite".
        bank->beginChange();
        bank->addSprite();
        bank->endChange(QStringLiteral("Add Sprite"));
        changed = [bank, sprites] { return bank->count() == sprites + 1; };
        break;
    }
    // Palettes have no tab; the colour change alone makes the palette's step.
    case int(Node::Palette): {
        item = palette;
        id = palette->id();
        const QColor before = palette->colour(3);
        palette->setColour(3, QColor(255, 0, 0), false);
        changed = [palette, before] { return palette->colour(3) != before; };
        break;
    }
    }
    // Every case must leave its step in effect and exactly one entry on its kind's stack.
    QVERIFY(changed());
    QVERIFY(documents->hasUndoStack(kind, id));
    const QPointer<QUndoStack> stack = documents->undoStack(kind, id);
    QCOMPARE(stack->count(), 1);
    // Palettes and tile sets have no tab, so for those findTab returns -1.
    const int tab = w.tabs()->findTab(kind, id);
    QCOMPARE(tab >= 0, node != int(Node::Palette) && node != int(Node::TileSet));
    const QPointer<QWidget> editor = w.tabs()->widget(tab);

    // What of the item, its tab and its history is gone; empty while all are
    // kept. A check of it stops the test, which goes on to use all three.
    const auto lost = [&]() -> QString {
        // The checks go from the item outwards and stop at the first loss, so a lost item is
        // reported as such and not as the browser entry that is missing because of it.
        if (!item || !project->isRegistered(id))
            return QStringLiteral("the item");
        if (!w.item(name))
            return QStringLiteral("its entry in the browser");
        // The tab must be at the same index and hold the same widget, so a tab that was closed and
        // reopened counts as lost.
        if (w.tabs()->findTab(kind, id) != tab || w.tabs()->widget(tab) != editor.data())
            return QStringLiteral("its tab");
        // The stack must be the same object and still hold its one step; a new or emptied stack
        // counts as lost history.
        if (!stack || !documents->hasUndoStack(kind, id) || documents->undoStack(kind, id) != stack
            || stack->count() != 1)
            return QStringLiteral("its history");
        return {};
    };
    // Answering Cancel: the helper returns the questions that were asked, and exactly one must
    // have been asked.
    QCOMPARE(deleteItem(w.tree(), w.item(name), QStringLiteral("Cancel")), QStringList({question}));
    QCOMPARE(lost(), QString());
    // Escape closes the box as a Cancel does.
    QCOMPARE(BrowserTesting::answeringBoxes(
                 Qt::Key_Escape, [&] { contextMenu(w.tree(), w.item(name), QStringLiteral("Delete")); }),
             QStringList({question}));
    QCOMPARE(lost(), QString());
    // Cancel is the default button too.
    QCOMPARE(BrowserTesting::answeringBoxes(
                 Qt::Key_Return, [&] { contextMenu(w.tree(), w.item(name), QStringLiteral("Delete")); }),
             QStringList({question}));
    QCOMPARE(lost(), QString());
    // An undo and a redo after three refused deletes show that the history still drives the item.
    stack->undo();
    QVERIFY(!changed());
    stack->redo();
    QVERIFY(changed());

    // Without an answer the helper chooses Delete, and this time item, row, tab and editor must
    // all be gone.
    QCOMPARE(deleteItem(w.tree(), w.item(name)), QStringList({question}));
    QVERIFY(!item);
    QVERIFY(!project->isRegistered(id));
    QVERIFY(!w.item(name));
    QCOMPARE(w.tabs()->findTab(kind, id), -1);
    QVERIFY(!editor);
    // The history must be gone for every kind except the palette.
    if (kind != DocumentKind::Palette)
        QVERIFY(!documents->hasUndoStack(kind, id));
}

void TestBrowserInWindow::closeLeavesNoStaleLabels()
{
    Window w;
    Project *project = w.project();
    // The palette, tile set, sprite bank and map below give the tile, palette and sprite docks
    // each a document whose name goes into their titles.
    const QUuid main = project->createPalette(DefaultPalette, QStringLiteral("Main"))->id();
    const QUuid big = project->createTileSet(QStringLiteral("big"), main, 16)->id();
    project->createSpriteBank(Lumivex::FourBit, QStringLiteral("Hero"), main);
    // A 144 by 144 map has 20736 cells, and the tool bar reports 41472 bytes for it, two bytes for
    // each cell.
    project->createMap(QStringLiteral("Level"), big, QSize(144, 144));
    doubleClick(w.tree(), w.item(QStringLiteral("Level")));
    doubleClick(w.tree(), w.item(QStringLiteral("Hero")));
    doubleClick(w.tree(), w.item(QStringLiteral("Main")));
    // With the map tab current the map tool bar shows that map's settings.
    w.tabs()->setCurrentIndex(0);
    QCOMPARE(w.window->mapToolBar()->settings().mapSizeText, QStringLiteral("144x144 (41472 bytes)"));
    const QStringList shown = w.dockTabTexts();
    // The tile dock's title is the tile set's bare name; the palette and sprite docks put a prefix
    // before the name.
    for (const char *title : {"big", "Palette: Main", "Sprites: Hero"})
        QVERIFY2(shown.contains(QLatin1String(title)), title);

    // After the close every dock must drop its document and its titled tab, and the map tool bar
    // must go back to its defaults.
    w.fileMenu()->closeAction()->trigger();
    QVERIFY(!w.project());
    QCOMPARE(w.window->tileWindow()->windowTitle(), QStringLiteral("Tile Editor"));
    QCOMPARE(w.window->paletteWindow()->windowTitle(), QStringLiteral("Palette Editor"));
    QCOMPARE(w.window->spriteWindow()->windowTitle(), QStringLiteral("Sprite Editor"));
    for (DockWidget *dock : std::initializer_list<DockWidget *>{
             w.window->projectWindow(), w.window->tileWindow(), w.window->paletteWindow(), w.window->spriteWindow()})
        QVERIFY2(!dock->isActive(), qPrintable(dock->objectName()));
    QVERIFY(!w.window->tileWindow()->tileSet());
    QVERIFY(!w.window->spriteWindow()->sprites());
    const QStringList after = w.dockTabTexts();
    for (const char *title : {"big", "Palette: Main", "Sprites: Hero"})
        QVERIFY2(!after.contains(QLatin1String(title)), title);
    QVERIFY(!w.window->mapToolBar()->isEnabled());
    QCOMPARE(w.window->mapToolBar()->settings(), MapEditor::ToolBar::Settings());
    // With no project the title is the application name set in initTestCase.
    QCOMPARE(w.window->windowTitle(), QStringLiteral("Lumivex"));
}

LUMIVEX_TEST_MAIN(TestBrowserInWindow)

} // namespace tst_browserinwindow

#include "tst_browserinwindow.moc"
