/*
 * Drives the real main window with a fresh project to check how document tabs, docks and
 * per-document undo stacks work together: which stack the Edit menu and the undo keys reach as
 * tabs are clicked and docks take focus, how edits reach the project and its dirty state, and how
 * tabs, histories and map rendering come through closing, deleting, saving and reopening.
 * DocumentsFixture builds the window with a project holding a palette "Dusk" and an 8-tile set
 * "Walls"; its helpers open images and maps and return their views. The free helpers turn pixel
 * and cell coordinates into widget points, so clicks, drags and menu choices go through the
 * widgets' own event handling. Surface bundles one editing widget with its mapping, ink choice,
 * read-back and stack, so one gesture test runs on four editors.
 */
#include "app/mainwindow.h"
#include "app/mapmenu.h"
#include "app/projecttree.h"
#include "app/projectwindow.h"

#include "editors/map/blockeditortoolbar.h"
#include "editors/map/blockselectorwindow.h"
#include "editors/map/frameeditorwidget.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/spriteanimselector.h"
#include "editors/map/mapgrid.h"
#include "editors/map/maptoolpalette.h"
#include "editors/pixel/canvas.h"
#include "editors/pixel/tilepickergrid.h"
#include "editors/map/animationlistwidget.h"
#include "model/animatedblocks.h"
#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/tileanimation.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"
#include "widgets/mapdialog.h"

#include "browsertesting.h"
#include "temporaryhome.h"
#include "windowgestures.h"
#include "tests/pixel/pixelindices.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QListWidget>
#include <QBackingStore>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace tst_documents {

namespace {

// The middle of an image pixel in canvas coordinates: the column is scaled by zoom and the row by
// pixelHeight, each plus half a step; with both at 8, pixel (3, 2) is the display rect's corner
// plus (28, 20).
QPoint canvasPoint(const Canvas *canvas, QPoint pixel)
{
    return canvas->displayRect().topLeft()
           + QPoint(pixel.x() * canvas->zoom() + canvas->zoom() / 2,
                    pixel.y() * canvas->pixelHeight() + canvas->pixelHeight() / 2);
}

// Paints one pixel with the canvas's current ink.
void drawPixel(Canvas *canvas, QPoint pixel)
{
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, pixel));
}

// Cells are map cells, not visible ones: reopenedLargeMapShowsAFreshPaint adds the scroll position
// to a cell to reach one that is on screen.
QPoint cellCentre(const MapEditor::MapGrid *grid, QPoint cell)
{
    return grid->gridGeometry().widgetRectFromCells(QRect(cell, QSize(1, 1))).center();
}

void paintCell(MapEditor::View *view, QPoint cell)
{
    QTest::mouseClick(view->grid(), Qt::LeftButton, Qt::NoModifier, cellCentre(view->grid(), cell));
}

// A move with no button held, as between two clicks, so the grid sees the cursor over the cell
// before the next press.
void hover(MapEditor::MapGrid *grid, QPoint cell)
{
    const QPoint at = cellCentre(grid, cell);
    QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
}

// A drag with Shift held, which selects whatever the map's tool.
void selectCells(MapEditor::View *view, QRect cells)
{
    MapEditor::MapGrid *grid = view->grid();
    // Shift is held through the press, the move and the release, so the drag selects even when a
    // painting tool is chosen.
    QTest::mousePress(grid, Qt::LeftButton, Qt::ShiftModifier, cellCentre(grid, cells.topLeft()));
    const QPoint end = cellCentre(grid, cells.bottomRight());
    // A drag's move event carries NoButton as its own button and the held left button in its
    // buttons, as Qt reports drags.
    QMouseEvent drag(QEvent::MouseMove, end, grid->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(grid, &drag);
    QTest::mouseRelease(grid, Qt::LeftButton, Qt::ShiftModifier, end);
    // Both corner cells are included, so the selection must equal the requested rectangle exactly.
    QCOMPARE(grid->selection(), cells);
}

// The key of the window's menus, pressed where the focus is.
void pressKeys(QWidget *window, QKeySequence::StandardKey key)
{
    // With nothing focused the key goes to the window, so the window's menu shortcuts still get
    // it.
    QWidget *focus = QApplication::focusWidget();
    QTest::keySequence(focus ? focus : window, QKeySequence(key));
}

// Clicks the picker's tile with the given index, with the left button or, for its menu, the right
// one.
void clickTile(TilePickerTool *picker, int index, Qt::MouseButton button = Qt::LeftButton)
{
    TilePickerGrid *grid = picker->grid();
    // Scanning from the top left in steps of 2 pixels finds the tile's upper-left corner first, to
    // within 2 pixels.
    for (int y = 0; y < grid->height(); y += 2) {
        for (int x = 0; x < grid->width(); x += 2) {
            if (grid->indexAt(QPoint(x, y)) == index) {
                // The tile's centre: its corner is the picker's edge.
                const int half = 4 * grid->zoom();
                QTest::mouseClick(grid, button, Qt::NoModifier, QPoint(x + half, y + half));
                return;
            }
        }
    }
    // QFAIL returns from this helper only; the calling test goes on after the failure is recorded.
    QFAIL("the tile is not on the picker");
}

// A right click on a tile of the picker, then a click on the menu entry.
void chooseFromTileMenu(TilePickerTool *picker, int index, const QString &text)
{
    clickTile(picker, index, Qt::RightButton);
    // The menu must already be showing right after the click, so the grid does not block while it
    // is open.
    QMenu *menu = picker->grid()->contextMenu();
    QVERIFY(menu->isVisible());
    // The entry is matched by its exact text.
    for (QAction *action : menu->actions())
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            return;
        }
    QFAIL(qPrintable(text));
}

// Brings a tabbed dock to the front as a click on its tab does.
void clickDockTab(QMainWindow *window, const QString &title)
{
    // Every tab bar in the window is searched, including the document tab bar, and the first title
    // that starts with the text wins; "Sprites" thus matches "Sprites: Heroes" but not "Map
    // Sprites".
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i).startsWith(title)) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
                return;
            }
        }
    }
    QFAIL("no dock tab with that title");
}

// What the window shows of a widget now: its backing store, not a fresh paint.
QImage onScreen(QWidget *widget)
{
    // Only a raster backing store whose paint device is a QImage can be read; in any other case
    // the result is empty and the comparison that uses it fails.
    QPaintDevice *device = widget->window()->backingStore() ? widget->window()->backingStore()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const QImage &store = *static_cast<QImage *>(device);
    const qreal ratio = store.devicePixelRatio();
    // The widget's place and size are scaled to device pixels: at a ratio of 2, a widget at (10,
    // 20) sized 100 by 50 gives the area (20, 40, 200, 100).
    const QRect area(widget->mapTo(widget->window(), QPoint(0, 0)) * ratio, widget->size() * ratio);
    // RGB32 matches the format that freshMapArea builds, so the two images can be compared
    // directly.
    return store.copy(area).convertToFormat(QImage::Format_RGB32);
}

// The map area of a grid as a whole rendering of its tile layer shows it,
// made without the grid's kept pictures or the layer's kept rendering, with
// the grid lines over it. The grid must show the tile layer at a whole
// multiple of 8 pixels a cell, with no sprites or blocks.
QImage freshMapArea(MapEditor::MapGrid *grid)
{
    const MapEditor::GridGeometry &geometry = grid->gridGeometry();
    TileMap *layer = grid->map()->tileLayer();
    const QImage whole = layer->render();
    const int size = geometry.cellSize();
    const QRect area = geometry.mapRect();
    // The scroll position counts cells, and multiplying it by the pixels in a cell gives its
    // offset in the rendering.
    const QPoint scroll = geometry.scrollPosition() * TileMap::CellPixels;
    QImage expected(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            // Each widget pixel maps back to a rendering pixel by the ratio of CellPixels to the
            // cell size; with cells of 16 widget pixels and 8 map pixels, widget x 5 maps to 5 × 8
            // / 16 = 2 beyond the scroll.
            const QPoint pixel = scroll + QPoint(x * TileMap::CellPixels / size, y * TileMap::CellPixels / size);
            // Pixels past the rendering's edge count as index 0.
            const int index = whole.valid(pixel) ? whole.pixelIndex(pixel) : 0;
            // The low four bits give the colour within its group of 16, so with transparency index
            // 3 the index 35 (35 & 15 = 3) shows black.
            const bool clear = (index & 15) == grid->transparencyIndex();
            expected.setPixel(x, y, clear ? qRgb(0, 0, 0) : whole.color(index));
        }
    }
    if (grid->gridLinesVisible()) {
        // Along the top and left edge of every cell, none along the map's last row and column.
        for (int y = 0; y < area.height() - 1; y += size)
            for (int x = 0; x < area.width(); ++x)
                expected.setPixel(x, y, qRgb(64, 64, 64));
        // The lines start at the top-left edge of every cell: with a width of 64 and cells of 16,
        // the vertical lines fall at x 0, 16, 32 and 48.
        for (int x = 0; x < area.width() - 1; x += size)
            for (int y = 0; y < area.height(); ++y)
                expected.setPixel(x, y, qRgb(64, 64, 64));
    }
    return expected;
}

// Puts the cursor one pixel up and left of the map area, so no cell is under it.
void moveOffMap(MapEditor::MapGrid *grid)
{
    const QPoint outside = grid->gridGeometry().mapRect().topLeft() - QPoint(1, 1);
    QMouseEvent move(QEvent::MouseMove, outside, grid->mapToGlobal(outside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
}

// The map area the window shows, with the status line blanked in both.
void compareMapArea(MapEditor::MapGrid *grid)
{
    const QRect area = grid->gridGeometry().mapRect();
    // onScreen covers the whole grid; only its map area is kept.
    QImage shown = onScreen(grid).copy(area);
    QImage expected = freshMapArea(grid);
    // The status line is a strip at the top of the grid, one font line plus 4 pixels high, moved
    // into map-area coordinates; painting it magenta in both images makes them equal there
    // whatever text it shows.
    const QRect status = QRect(0, 0, grid->width(), grid->fontMetrics().height() + 4).translated(-area.topLeft());
    for (QImage *image : {&shown, &expected}) {
        QPainter painter(image);
        painter.fillRect(status, Qt::magenta);
    }
    QCOMPARE(shown, expected);
}

// The tile layer's rows are indexed by y and then by x.
TileMap::TileData cellAt(const Map *map, QPoint cell)
{
    return map->tileLayer()->tiles().at(cell.y()).at(cell.x());
}

// The real main window with a fresh project: a palette, a tile set and two
// images, the first image sharing its id with the tile set.
struct DocumentsFixture
{
    // Waits until the window is active, because the tests that move focus and press keys need an
    // active window; then creates the project with its palette and tile set and keeps both ids.
    DocumentsFixture()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        controller()->createProject(QStringLiteral("Castle"));
        Project *open = project();
        palette = open->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
        tiles = open->createTileSet(QStringLiteral("Walls"), palette, 8)->id();
    }

    Project *project() const { return window->project(); }
    ProjectController *controller() const { return window->projectController(); }
    DocumentController *documents() const { return window->documentController(); }
    DocumentTabView *tabs() const { return window->tabView(); }
    EditMenu *editMenu() const { return window->menus()->editMenu(); }
    // Null when no stack is active, which the tests check after a close.
    QUndoStack *activeStack() const { return documents()->undoGroup()->activeStack(); }

    // A new image opens its tab at once.
    ImageEditor::View *newImage(const QString &name)
    {
        const QPointer<Image> image = project()->createImage(Lumivex::Layer2_256x192, name, palette);
        const int index = tabs()->findTab(DocumentKind::Image, image->id());
        // Null when creating the image opened no tab.
        return index < 0 ? nullptr : qobject_cast<ImageEditor::View *>(tabs()->widget(index));
    }

    // The document id carried by an image's tab is the image's id.
    QUuid imageId(ImageEditor::View *view) const { return DocumentTabView::documentId(view); }

    // Emits the browser's own selection signal, which shows the fixture's tile set in the tile
    // dock.
    void showTileSet() { Q_EMIT window->projectWindow()->selectedTileSetChanged(tiles); }

    QUuid newMap(const QString &name)
    {
        return project()->createMap(name, tiles, QSize(8, 8))->id();
    }

    // Emits the browser's map selection, which opens the map's tab or, when one is already open,
    // makes it current; mapTabRoutesDocksAndMenus checks that a second choice makes no second tab.
    MapEditor::View *chooseMap(const QUuid &id)
    {
        Q_EMIT window->projectWindow()->selectedMapChanged(id);
        const int index = tabs()->findTab(DocumentKind::Map, id);
        return index < 0 ? nullptr : qobject_cast<MapEditor::View *>(tabs()->widget(index));
    }

    // Makes an open map's tab current with a click on it.
    MapEditor::View *clickMapTab(const QUuid &id)
    {
        const int index = tabs()->findTab(DocumentKind::Map, id);
        if (index < 0)
            return nullptr;
        QTabBar *bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        // Null when the click did not make that tab current.
        return tabs()->currentIndex() == index ? qobject_cast<MapEditor::View *>(tabs()->widget(index)) : nullptr;
    }

    // Saves without a file dialog: the chooser returns the path inside the temporary home.
    void saveTo(const QString &name)
    {
        const QString file = home.filePath(name);
        controller()->setSaveFileChooser([file] { return file; });
        controller()->save();
    }

    // Declared before window, so the home is made before the window and destroyed after it.
    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
    QUuid palette;
    // stacksKeyedByKindAndId changes this id so that showTileSet shows another tile set.
    QUuid tiles;
};

// One editing surface of the window for the gesture tests: where the mouse
// goes, how the brush or ink is chosen, what a cell or pixel holds, and the
// history its edits go to.
struct Surface
{
    // The widget that receives the mouse events.
    QWidget *widget = nullptr;
    // Turns a cell or pixel into a point in that widget.
    std::function<QPoint(QPoint)> at;
    // Chooses the tile or ink number that the next stroke uses.
    std::function<void(int)> choose;
    // Reads back what a cell or pixel now holds.
    std::function<int(QPoint)> value;
    QUndoStack *stack = nullptr;
    // The undo text that every step of this surface is expected to have.
    QString stepText;
};

} // namespace

// Each private slot is one test, run in the order declared; each builds its own window.
class TestDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void editMenuEntries();
    void editMenuWithoutProject();
    void firstTabTakesItsOwnStack();
    void undoFollowsTabsAndFocusedDocks();
    void clickedTabTakesTheUndoKeys_data();
    void clickedTabTakesTheUndoKeys();
    void clickedTabTakesTheKeysFromAField_data();
    void clickedTabTakesTheKeysFromAField();
    void resetLayoutLeavesTheUndoKeys_data();
    void resetLayoutLeavesTheUndoKeys();
    void stacksKeyedByKindAndId();
    void pickerClearGoesWithTheTileEdits();
    void pickerStepsGoWithTheCurrentTab_data();
    void pickerStepsGoWithTheCurrentTab();
    void editCommandsReachCurrentView();
    void imageUndoReachesTheProject();
    void closingImageTabKeepsItsHistory();
    void deletedDocumentClosesItsTab();
    void scratchTabKeepsItsHistory();
    void modifiedState();
    void tabOnlyChangesKeepProjectClean();
    void openDocumentIdsInTabOrder();
    void doubleClickInBrowserOpensTabs();
    void mapTabRoutesDocksAndMenus();
    void mapEditsOnTheMapStack();
    void undoWaitsForTheMouse_data();
    void undoWaitsForTheMouse();
    void nextTileInTheMiddleOfAStroke();
    void mapDocksPickMapTools();
    void chosenBlockHoldsForEveryMapTab();
    void chosenSpritePlacesOnEveryMap_data();
    void chosenSpritePlacesOnEveryMap();
    void pasteFollowsTheTileNumbering_data();
    void pasteFollowsTheTileNumbering();
    void escapeLeavesPasteMode_data();
    void escapeLeavesPasteMode();
    void hiddenLayerPressIsExplainedInTheStatusBar();
    void mapAnimationsPausedWhileSaving();
    void tabsReopenedWithProject();
    void reopenedLargeMapShowsAFreshPaint();
    void deletingDocumentsClosesTheirTabs();
    void endToEnd();
};

void TestDocuments::initTestCase()
{
    // The window uses the application name as its title with no project open.
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

void TestDocuments::editMenuEntries()
{
    TemporaryHome home;
    MainWindow window;
    EditMenu *menu = window.menus()->editMenu();
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The undo and redo entries are skipped by mid(2) because their text includes the step's name;
    // they are checked by identity instead.
    QCOMPARE(texts.mid(2), QStringList({"-", "Cut", "Copy", "Paste", "-", "Select All", "Clear Selection"}));
    QCOMPARE(menu->actions().at(0), menu->undoAction());
    QCOMPARE(menu->actions().at(1), menu->redoAction());
    QCOMPARE(menu->undoAction()->shortcut(), QKeySequence(QKeySequence::Undo));
    // Undo takes the window's shortcut context, while the editing commands below take the
    // application's.
    QCOMPARE(menu->undoAction()->shortcutContext(), Qt::WindowShortcut);
    QCOMPARE(menu->clearSelectionAction()->shortcut(), QKeySequence(QKeySequence::Deselect));
    for (QAction *action : {menu->cutAction(), menu->copyAction(), menu->pasteAction(), menu->selectAllAction(),
                            menu->clearSelectionAction()})
        QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);

    QSignalSpy all(menu, &EditMenu::selectAll);
    QSignalSpy none(menu, &EditMenu::selectNone);
    // The actions are enabled first so that triggering them emits their signals.
    menu->setEditActionsEnabled(true);
    // Clear Selection must emit selectNone only, never selectAll.
    menu->clearSelectionAction()->trigger();
    QCOMPARE(none.count(), 1);
    QCOMPARE(all.count(), 0);
}

void TestDocuments::editMenuWithoutProject()
{
    TemporaryHome home;
    MainWindow window;
    // Without a project every entry but the separators is disabled.
    for (QAction *action : window.menus()->editMenu()->actions())
        QVERIFY2(action->isSeparator() || !action->isEnabled(), qPrintable(action->text()));
    // Showing the scratch editor without a project activates no stack and enables no Select All.
    window.menus()->viewMenu()->scratchAction()->setEnabled(true);
    window.tabView()->setScratchEditorVisible(true);
    QVERIFY(!window.documentController()->undoGroup()->activeStack());
    QVERIFY(!window.menus()->editMenu()->selectAllAction()->isEnabled());
}

void TestDocuments::firstTabTakesItsOwnStack()
{
    DocumentsFixture f;
    QCOMPARE(f.tabs()->count(), 0);
    // The spy records the activation signal; its first argument is the image's id.
    QSignalSpy activated(f.tabs(), &DocumentTabView::ImageEditorActivated);
    ImageEditor::View *view = f.newImage(QStringLiteral("Title"));
    QVERIFY(view);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toUuid(), f.imageId(view));
    QCOMPARE(f.activeStack(), f.documents()->undoStack(DocumentKind::Image, f.imageId(view)));
    // The scratch editor has its own stack, so the image tab must not share it.
    QVERIFY(f.activeStack() != f.documents()->undoStack(DocumentKind::Scratch, QUuid()));
    QVERIFY(f.editMenu()->selectAllAction()->isEnabled());

    drawPixel(view->canvas(), QPoint(3, 3));
    QCOMPARE(f.activeStack()->count(), 1);
    QVERIFY(f.editMenu()->undoAction()->isEnabled());
    f.editMenu()->undoAction()->trigger();
    // The Edit menu's Undo reaches the new tab's stack and puts the pixel back to 0.
    QCOMPARE(view->image().pixelIndex(3, 3), 0);
}

void TestDocuments::undoFollowsTabsAndFocusedDocks()
{
    DocumentsFixture f;
    // Focus changes below take effect only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    ImageEditor::View *first = f.newImage(QStringLiteral("First"));
    ImageEditor::View *second = f.newImage(QStringLiteral("Second"));
    QUndoStack *firstStack = f.documents()->undoStack(DocumentKind::Image, f.imageId(first));
    QUndoStack *secondStack = f.documents()->undoStack(DocumentKind::Image, f.imageId(second));
    QCOMPARE(f.activeStack(), secondStack);
    f.tabs()->setCurrentIndex(0);
    QCOMPARE(f.activeStack(), firstStack);

    // Focus in the tile dock without a tile set changes nothing.
    TileWindow *tileDock = f.window->tileWindow();
    tileDock->canvas()->setFocus(Qt::MouseFocusReason);
    QCOMPARE(f.activeStack(), firstStack);

    f.showTileSet();
    QUndoStack *tileStack = f.documents()->undoStack(DocumentKind::TileSet, f.tiles);
    // Focus goes to the image canvas and then to the tile canvas, so the tile canvas takes focus
    // after it has begun to show the tile set.
    first->canvas()->setFocus(Qt::MouseFocusReason);
    tileDock->canvas()->setFocus(Qt::MouseFocusReason);
    QCOMPARE(f.activeStack(), tileStack);
    drawPixel(tileDock->canvas(), QPoint(2, 2));
    QCOMPARE(tileStack->count(), 1);
    QCOMPARE(firstStack->count(), 0);
    // The Undo entry's text names the tile set's last step.
    QVERIFY(f.editMenu()->undoAction()->text().contains(tileStack->undoText()));

    // The project browser never takes the stack; the tab area gives it back.
    f.window->projectWindow()->tree()->setFocus(Qt::MouseFocusReason);
    QCOMPARE(f.activeStack(), tileStack);
    first->canvas()->setFocus(Qt::MouseFocusReason);
    QCOMPARE(f.activeStack(), firstStack);

    f.editMenu()->redoAction()->trigger();   // nothing to redo on the image
    QCOMPARE(tileStack->count(), 1);
    tileDock->canvas()->setFocus(Qt::MouseFocusReason);
    f.editMenu()->undoAction()->trigger();
    // The second undo went to the tile stack, which now stands at 0 and has the pixel back at 0.
    QCOMPARE(tileStack->index(), 0);
    QCOMPARE(f.project()->tileSet(f.tiles)->image(0)->pixelIndex(2, 2), 0);
}

void TestDocuments::clickedTabTakesTheUndoKeys_data()
{
    QTest::addColumn<bool>("current");
    // The map tab stays current when clicked.
    QTest::newRow("the current tab") << true;
    // An image tab opened on top, so the click really switches tabs.
    QTest::newRow("another tab") << false;
}

// A click on a document's tab, like a click inside it, gives Undo and the Edit
// menu back to that document, and a click in the tile dock afterwards takes
// them again: without having to paint in the map to reach its history.
void TestDocuments::clickedTabTakesTheUndoKeys()
{
    QFETCH(bool, current);
    DocumentsFixture f;
    const QUuid id = f.newMap(QStringLiteral("Keep"));
    MapEditor::View *view = f.chooseMap(id);
    // Tile 2 on the picker becomes the map's brush, so the painted cell holds index 2.
    clickTile(f.window->tilePickerTool(), 2);
    paintCell(view, QPoint(1, 1));
    const Map *map = f.project()->map(id);
    QCOMPARE(cellAt(map, QPoint(1, 1)).index, 2);
    QUndoStack *mapStack = f.documents()->undoStack(DocumentKind::Map, id);
    if (!current)
        QVERIFY(f.newImage(QStringLiteral("Title")));

    // Brings the tile dock, whose tab is titled with the tile set's name, to the front.
    clickDockTab(f.window.get(), QStringLiteral("Walls"));
    Canvas *tileCanvas = f.window->tileWindow()->canvas();
    const QImage *tile = f.project()->tileSet(f.tiles)->image(0);
    drawPixel(tileCanvas, QPoint(2, 2));
    QCOMPARE(tile->pixelIndex(2, 2), 1);
    QUndoStack *tileStack = f.documents()->undoStack(DocumentKind::TileSet, f.tiles);
    QCOMPARE(tileStack->count(), 1);
    // The Undo entry's text is "Undo " followed by the step's own text.
    QCOMPARE(f.editMenu()->undoAction()->text(), QStringLiteral("Undo ") + tileStack->undoText());

    // Presses Ctrl+Z where the focus is, or on the window when nothing has focus, as a user's key
    // press would.
    const auto pressUndo = [&f] {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : f.window.get(), Qt::Key_Z, Qt::ControlModifier);
    };
    QTabBar *bar = f.tabs()->tabBar();
    // The click goes to the middle of the map's tab, wherever that tab is in the bar.
    const QPoint mapTab = bar->tabRect(f.tabs()->findTab(DocumentKind::Map, id)).center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, mapTab);
    QCOMPARE(f.tabs()->currentWidget(), view);
    QCOMPARE(f.editMenu()->undoAction()->text(), QStringLiteral("Undo ") + mapStack->undoText());
    pressUndo();
    // The map's step is undone, and the tile set's step is left alone.
    QVERIFY(!cellAt(map, QPoint(1, 1)).set);
    QCOMPARE(tile->pixelIndex(2, 2), 1);

    // A new stroke in the tile dock takes the keys back to the tile stack.
    drawPixel(tileCanvas, QPoint(3, 3));
    QCOMPARE(tileStack->count(), 2);
    QCOMPARE(f.editMenu()->undoAction()->text(), QStringLiteral("Undo ") + tileStack->undoText());
    pressUndo();
    QCOMPARE(tile->pixelIndex(3, 3), 0);
    QCOMPARE(tile->pixelIndex(2, 2), 1);
    // The map's stack stays at 0, so the second Ctrl+Z reached the tile set only.
    QCOMPARE(mapStack->index(), 0);
}

void TestDocuments::clickedTabTakesTheKeysFromAField_data()
{
    QTest::addColumn<QString>("kind");
    // One row for each document kind whose tab can hold the keys.
    for (const char *kind : {"map", "image", "block", "sprite"})
        QTest::newRow(kind) << QString(kind);
}

// A number field keeps Undo for itself while it has the keys. Clicking a
// document's tab gives them to its drawing surface (a frame editor for an
// animation), not back to the field last used, be it the size field in the
// tab or one in a dock, so Ctrl+Z undoes the step the Edit menu names.
void TestDocuments::clickedTabTakesTheKeysFromAField()
{
    QFETCH(QString, kind);
    DocumentsFixture f;
    QWidget *view = nullptr;
    QWidget *surface = nullptr;
    QSpinBox *field = nullptr;
    QUndoStack *stack = nullptr;
    std::function<bool()> undone;
    // Steps made in a size field are made with the field itself; the others
    // are drawn, and the field is one in the tile dock.
    const auto growWidth = [&](QListWidget *list, QSpinBox *width, Animation *animation) {
        // Selects the first animation so the width field works on it, focuses the field by
        // clicking it, and raises the width by one with the Up key, which makes the field's own
        // step.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        const int before = animation->size().width();
        QTest::mouseClick(width, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), width);
        QTest::keyClick(width, Qt::Key_Up);
        QCOMPARE(animation->size().width(), before + 1);
        field = width;
        // The undo is right when the width is back where it started.
        undone = [animation, before] { return animation->size().width() == before; };
    };
    if (kind == "map") {
        const QUuid id = f.newMap(QStringLiteral("Keep"));
        auto *map = f.chooseMap(id);
        paintCell(map, QPoint(1, 1));
        view = map;
        surface = map;
        stack = f.documents()->undoStack(DocumentKind::Map, id);
        const QPointer<Map> painted = f.project()->map(id);
        // A QPointer to the map is captured so the check reads the live map.
        undone = [painted] { return !cellAt(painted, QPoint(1, 1)).set; };
    } else if (kind == "image") {
        ImageEditor::View *image = f.newImage(QStringLiteral("Title"));
        drawPixel(image->canvas(), QPoint(4, 5));
        view = image;
        surface = image->canvas();
        stack = f.documents()->undoStack(DocumentKind::Image, f.imageId(image));
        undone = [image] { return image->canvas()->image().pixelIndex(4, 5) == 0; };
        // The tile set is shown here so the tile dock has a field to focus; the map tab already
        // puts the tile set in the dock.
        f.showTileSet();
    } else if (kind == "block") {
        const QPointer<MapObjects> blocks = f.project()->createBlockList(QStringLiteral("Doors"), f.tiles);
        const QPointer<TileAnimation> door = blocks->addAnimation(QStringLiteral("Door"));
        door->addFrame();
        // The history takes up a new block once its making is over.
        QCoreApplication::processEvents();
        // Opens the block set's tab and makes it current.
        f.documents()->setActiveBlockEditor(blocks->id());
        auto *editor = qobject_cast<BlockEditor::View *>(f.tabs()->currentWidget());
        QVERIFY(editor);
        growWidth(editor->animationList()->list(), editor->editor()->toolBar()->widthSpin(), door);
        view = editor;
        surface = editor->editor()->frameEditor();
        stack = f.documents()->undoStack(DocumentKind::BlockSet, blocks->id());
    } else {
        const QPointer<SpriteBank> bank =
            f.project()->createSpriteBank(Lumivex::FourBit, QStringLiteral("Heroes"), f.palette);
        const QPointer<SpriteAnim> walk = bank->addAnimation();
        walk->addFrame();
        // The history takes up the new sprite bank only after its making is over, as with the
        // block set above.
        QCoreApplication::processEvents();
        f.documents()->setActiveSpriteEditor(bank->id());
        auto *editor = qobject_cast<SpriteEditor::View *>(f.tabs()->currentWidget());
        QVERIFY(editor);
        growWidth(editor->animationList()->list(), editor->toolBar()->widthSpin(), walk);
        view = editor;
        surface = editor->frameEditor();
        stack = f.documents()->undoStack(DocumentKind::SpriteBank, bank->id());
    }
    // The drawing cases made their step outside a field, so the field to leave focused is the
    // palette offset field in the tile dock.
    if (!field) {
        clickDockTab(f.window.get(), QStringLiteral("Walls"));
        field = f.window->tileWindow()->paletteOffset();
        QVERIFY(field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), field);
    }
    // Exactly one step, whose text the Edit menu must show after the tab is clicked.
    QCOMPARE(stack->count(), 1);
    const QString step = stack->undoText();

    // Another tab is made current so that the click on the document's tab is a real switch.
    QVERIFY(f.newImage(QStringLiteral("Other")));
    QTabBar *bar = f.tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(f.tabs()->indexOf(view)).center());
    QCOMPARE(f.tabs()->currentWidget(), view);
    // The tab's drawing surface takes the focus, not the field that had it last.
    QCOMPARE(QApplication::focusWidget(), surface);
    QCOMPARE(f.editMenu()->undoAction()->text(), QStringLiteral("Undo ") + step);
    // Ctrl+Z reaches the document's stack and undoes its one step.
    pressKeys(f.window.get(), QKeySequence::Undo);
    QCOMPARE(stack->index(), 0);
    QVERIFY(undone());
}

void TestDocuments::resetLayoutLeavesTheUndoKeys_data()
{
    QTest::addColumn<QString>("dock");
    QTest::newRow("map sprites") << "Map Sprites";
    QTest::newRow("map objects") << "Map Objects";
}

// Taking the docks out and back in handed the keys on to the map tool bar's
// Viewport field, which kept Ctrl+Z for itself: they stay where they were.
void TestDocuments::resetLayoutLeavesTheUndoKeys()
{
    QFETCH(QString, dock);
    DocumentsFixture f;
    // A sprite bank and a block with one animation give both map docks lists with entries to
    // click.
    f.project()->createSpriteBank(Lumivex::FourBit, QStringLiteral("Heroes"), f.palette);
    f.project()->createBlockList(QStringLiteral("Doors"), f.tiles)->addAnimation(QStringLiteral("Door"));
    const QUuid id = f.newMap(QStringLiteral("Keep"));
    MapEditor::View *view = f.chooseMap(id);
    clickTile(f.window->tilePickerTool(), 2);
    paintCell(view, QPoint(1, 1));
    const Map *map = f.project()->map(id);
    QVERIFY(cellAt(map, QPoint(1, 1)).set);
    // The two map docks come last in the window's order of keys.
    clickDockTab(f.window.get(), dock);
    QListView *list = dock == QLatin1String("Map Sprites")
                          ? f.window->mapSpritesWindow()->selector()->spriteList()
                          : static_cast<QListView *>(f.window->blockSelectorWindow()->animationList()->list());
    QVERIFY(list->isVisible());
    // A click near the top left of the viewport puts the focus in the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(QApplication::focusWidget(), list);

    // Resetting the layout takes the docks out and puts them back.
    f.window->menus()->viewMenu()->resetLayoutAction()->trigger();
    pressKeys(f.window.get(), QKeySequence::Undo);
    QVERIFY(!cellAt(map, QPoint(1, 1)).set);
    // The focus is still in the list after the reset and the undo.
    QCOMPARE(QApplication::focusWidget(), list);
}

void TestDocuments::stacksKeyedByKindAndId()
{
    DocumentsFixture f;
    ImageEditor::View *view = f.newImage(QStringLiteral("Twin"));
    const QUuid id = f.imageId(view);
    QUndoStack *imageStack = f.documents()->undoStack(DocumentKind::Image, id);
    // An image and a tile set with the same id get separate stacks, because stacks are found by
    // kind and id together.
    QVERIFY(imageStack != f.documents()->undoStack(DocumentKind::TileSet, id));
    QCOMPARE(f.documents()->undoStack(DocumentKind::Image, id), imageStack);
    // Two kinds with the null id also get separate stacks.
    QVERIFY(f.documents()->undoStack(DocumentKind::Scratch, QUuid()) != f.documents()->undoStack(DocumentKind::Map, QUuid()));

    // A tile set with the image's id: its tab-less edits stay apart.
    auto *twin = new TileSet(8, f.project());
    // The new tile set takes the image's id, so two stacks share one id.
    twin->setId(id);
    twin->setPalette(f.project()->palette(f.palette));
    f.project()->addTileSet(twin);
    // The fixture's tile id is pointed at the new set, so that showTileSet shows it.
    f.tiles = id;
    f.showTileSet();
    f.window->tileWindow()->canvas()->setFocus(Qt::MouseFocusReason);
    drawPixel(f.window->tileWindow()->canvas(), QPoint(1, 1));
    QCOMPARE(f.documents()->undoStack(DocumentKind::TileSet, id)->count(), 1);
    QCOMPARE(imageStack->count(), 0);

    // Closing the image's tab keeps both histories, each on its own.
    f.tabs()->closeDocument(DocumentKind::Image, id);
    // Closing the image's tab keeps the same stack object, still with no steps.
    QCOMPARE(f.documents()->undoStack(DocumentKind::Image, id), imageStack);
    QCOMPARE(f.documents()->undoStack(DocumentKind::TileSet, id)->count(), 1);
}

// Clearing a tile in the picker is undone on the tile set's stack, in order
// with the tile editor's drawing on the same tiles.
void TestDocuments::pickerClearGoesWithTheTileEdits()
{
    DocumentsFixture f;
    f.showTileSet();
    TileWindow *tileDock = f.window->tileWindow();
    QUndoStack *tileStack = f.documents()->undoStack(DocumentKind::TileSet, f.tiles);
    tileDock->canvas()->setFocus(Qt::MouseFocusReason);
    drawPixel(tileDock->canvas(), QPoint(2, 2));
    const QImage *tile = f.project()->tileSet(f.tiles)->image(0);
    // The pixel now holds the non-zero ink, which the second undo must take back.
    const int drawn = tile->pixelIndex(2, 2);
    QVERIFY(drawn != 0);

    // Choosing Clear on tile 0 adds a second step, "Clear Tile", to the tile set's stack.
    chooseFromTileMenu(f.window->tilePickerTool(), 0, QStringLiteral("Clear"));
    QCOMPARE(tileStack->count(), 2);
    QCOMPARE(tileStack->undoText(), QStringLiteral("Clear Tile"));
    QCOMPARE(f.project()->tileSet(f.tiles)->image(0)->pixelIndex(2, 2), 0);
    // The tile dock's canvas shows the cleared tile straight away.
    QCOMPARE(tileDock->canvas()->image().pixelIndex(2, 2), 0);

    // The focus goes back to the tile canvas so that the Edit menu aims at the tile stack.
    tileDock->canvas()->setFocus(Qt::MouseFocusReason);
    f.editMenu()->undoAction()->trigger();
    // The first undo takes back the clear and brings back the drawn pixel.
    QCOMPARE(f.project()->tileSet(f.tiles)->image(0)->pixelIndex(2, 2), drawn);
    QCOMPARE(tileDock->canvas()->image().pixelIndex(2, 2), drawn);
    // The second undo takes back the drawing, which leaves the stack at 0.
    f.editMenu()->undoAction()->trigger();
    QCOMPARE(f.project()->tileSet(f.tiles)->image(0)->pixelIndex(2, 2), 0);
    QCOMPARE(tileStack->index(), 0);
}

void TestDocuments::pickerStepsGoWithTheCurrentTab_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("step");
    QTest::newRow("Clear") << "Clear" << "Clear Tile";
    QTest::newRow("Insert") << "Insert" << "Insert Tile";
    QTest::newRow("Delete") << "Delete" << "Delete Tile";
}

// Every step the tile picker takes goes where the tile set's other steps go:
// with a map's tab current, onto the map's history, where Edit > Undo takes
// it back at once.
void TestDocuments::pickerStepsGoWithTheCurrentTab()
{
    QFETCH(QString, entry);
    QFETCH(QString, step);
    DocumentsFixture f;
    TileSet *tiles = f.project()->tileSet(f.tiles);
    f.showTileSet();
    f.window->tileWindow()->canvas()->setFocus(Qt::MouseFocusReason);
    drawPixel(f.window->tileWindow()->canvas(), QPoint(2, 2));
    QUndoStack *tileStack = f.documents()->undoStack(DocumentKind::TileSet, f.tiles);
    QCOMPARE(tileStack->count(), 1);
    // A snapshot of the tile set, compared with == after the step and again after its undo.
    const TileSet::State before = tiles->state();
    const QUuid id = f.newMap(QStringLiteral("Keep"));
    QVERIFY(f.chooseMap(id));
    // Clicking the map tab makes its stack the active one.
    QCOMPARE(f.clickMapTab(id), f.tabs()->currentWidget());
    QUndoStack *mapStack = f.documents()->undoStack(DocumentKind::Map, id);
    QCOMPARE(f.activeStack(), mapStack);

    chooseFromTileMenu(f.window->tilePickerTool(), 0, entry);
    // The picker's step changes the tile set but lands on the map's stack, and the tile stack
    // keeps its one step.
    QVERIFY(!(tiles->state() == before));
    QCOMPARE(mapStack->count(), 1);
    QCOMPARE(tileStack->count(), 1);
    QVERIFY(f.editMenu()->undoAction()->isEnabled());
    QCOMPARE(f.editMenu()->undoAction()->text(), QStringLiteral("Undo ") + step);
    f.editMenu()->undoAction()->trigger();
    QVERIFY(tiles->state() == before);
    // The tile stack's index stays at 1, so the undo took back only the picker's step and not the
    // earlier drawing.
    QCOMPARE(tileStack->index(), 1);
}

void TestDocuments::editCommandsReachCurrentView()
{
    DocumentsFixture f;
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    ImageEditor::View *first = f.newImage(QStringLiteral("First"));
    ImageEditor::View *second = f.newImage(QStringLiteral("Second"));
    EditMenu *menu = f.editMenu();

    // The tab opened last, Second, is current, so the selection appears in it only.
    menu->selectAllAction()->trigger();
    QVERIFY(second->canvas()->isSelectionVisible());
    QVERIFY(!first->canvas()->isSelectionVisible());
    menu->clearSelectionAction()->trigger();
    QVERIFY(!second->canvas()->isSelectionVisible());

    // Switching to the first tab makes Select All reach that image.
    f.tabs()->setCurrentIndex(0);
    menu->selectAllAction()->trigger();
    QVERIFY(first->canvas()->isSelectionVisible());
    QVERIFY(!second->canvas()->isSelectionVisible());

    // Copy and paste through the menu: the selection lands in the other image.
    // Cut through the menu empties the current image only.
    drawPixel(first->canvas(), QPoint(1, 1));
    drawPixel(second->canvas(), QPoint(1, 1));
    menu->selectAllAction()->trigger();
    menu->cutAction()->trigger();
    QCOMPARE(first->image().pixelIndex(1, 1), 0);
    QCOMPARE(second->image().pixelIndex(1, 1), 1);

    // The focused tile dock takes the commands while it shows a tile set.
    f.showTileSet();
    TileWindow *tileDock = f.window->tileWindow();
    tileDock->canvas()->setFocus(Qt::MouseFocusReason);
    menu->selectAllAction()->trigger();
    QVERIFY(tileDock->canvas()->isSelectionVisible());
    first->canvas()->selectNone();
    menu->clearSelectionAction()->trigger();
    QVERIFY(!tileDock->canvas()->isSelectionVisible());

    // No tab and no focused dock: nothing to send the commands to.
    f.window->projectWindow()->tree()->setFocus(Qt::MouseFocusReason);
    f.tabs()->closeAll();
    QVERIFY(!menu->selectAllAction()->isEnabled());
    QVERIFY(!f.activeStack());
}

void TestDocuments::imageUndoReachesTheProject()
{
    DocumentsFixture f;
    ImageEditor::View *view = f.newImage(QStringLiteral("Title"));
    const QPointer<Image> image = f.project()->image(f.imageId(view));
    // A snapshot of every pixel index, so the undo can be checked to restore the whole image and
    // not just the one pixel.
    const QByteArray blank = indices(image->image());
    drawPixel(view->canvas(), QPoint(4, 5));
    QCOMPARE(image->image().pixelIndex(4, 5), 1);
    f.editMenu()->undoAction()->trigger();
    QCOMPARE(indices(image->image()), blank);
    f.editMenu()->redoAction()->trigger();
    QCOMPARE(image->image().pixelIndex(4, 5), 1);
}

void TestDocuments::closingImageTabKeepsItsHistory()
{
    DocumentsFixture f;
    ImageEditor::View *view = f.newImage(QStringLiteral("Title"));
    const QUuid id = f.imageId(view);
    const QPointer<Image> image = f.project()->image(id);
    // The blank value is read from the image instead of being taken as 0.
    const int blank = image->image().pixelIndex(1, 1);
    drawPixel(view->canvas(), QPoint(1, 1));
    drawPixel(view->canvas(), QPoint(2, 2));
    QUndoStack *stack = f.documents()->undoStack(DocumentKind::Image, id);
    QCOMPARE(stack->count(), 2);
    // Closing the only tab through its close button.
    QTest::mouseClick(f.tabs()->tabBar()->tabButton(0, QTabBar::RightSide), Qt::LeftButton);
    QCOMPARE(f.tabs()->count(), 0);
    QVERIFY(f.documents()->hasUndoStack(DocumentKind::Image, id));

    // With no tab the steps still reach the image.
    stack->undo();
    QCOMPARE(image->image().pixelIndex(2, 2), blank);
    QCOMPARE(image->image().pixelIndex(1, 1), 1);

    // Choosing the image in the browser reopens its tab on the same stack, with one step undone
    // and one left to redo.
    Q_EMIT f.window->projectWindow()->selectedImageChanged(id);
    QCOMPARE(f.tabs()->count(), 1);
    auto *reopened = qobject_cast<ImageEditor::View *>(f.tabs()->currentWidget());
    QVERIFY(reopened);
    QCOMPARE(f.activeStack(), stack);
    QCOMPARE(stack->count(), 2);
    QCOMPARE(stack->index(), 1);
    QCOMPARE(reopened->image().pixelIndex(1, 1), 1);
    QCOMPARE(reopened->image().pixelIndex(2, 2), blank);
    // The reopened tab also puts the image's palette back in the palette dock.
    QCOMPARE(f.window->paletteWindow()->palette()->id(), f.palette);

    // And with the new tab they reach both the tab and the image.
    f.editMenu()->undoAction()->trigger();
    QCOMPARE(reopened->image().pixelIndex(1, 1), blank);
    QCOMPARE(image->image().pixelIndex(1, 1), blank);
    // After the undo the stack stands at 0, and two redos bring it back to 2, so both pixels hold
    // 1 again.
    f.editMenu()->redoAction()->trigger();
    f.editMenu()->redoAction()->trigger();
    for (const QPoint pixel : {QPoint(1, 1), QPoint(2, 2)}) {
        QCOMPARE(reopened->image().pixelIndex(pixel), 1);
        QCOMPARE(image->image().pixelIndex(pixel), 1);
    }

    // Choosing it again finds the tab.
    Q_EMIT f.window->projectWindow()->selectedImageChanged(id);
    QCOMPARE(f.tabs()->count(), 1);
}

void TestDocuments::deletedDocumentClosesItsTab()
{
    DocumentsFixture f;
    ImageEditor::View *kept = f.newImage(QStringLiteral("Kept"));
    ImageEditor::View *doomed = f.newImage(QStringLiteral("Doomed"));
    const QUuid id = f.imageId(doomed);
    drawPixel(doomed->canvas(), QPoint(1, 1));
    // The QPointer turns null once the view is destroyed.
    QPointer<ImageEditor::View> guard = doomed;

    // Closing a document through the controller destroys its tab and its stack, unlike the tab's
    // close button.
    f.documents()->closeDocument(DocumentKind::Image, id);
    QVERIFY(!guard);
    QCOMPARE(f.tabs()->count(), 1);
    QCOMPARE(f.tabs()->currentWidget(), kept);
    QVERIFY(!f.documents()->hasUndoStack(DocumentKind::Image, id));
    // The remaining tab's stack becomes the active one.
    QCOMPARE(f.activeStack(), f.documents()->undoStack(DocumentKind::Image, f.imageId(kept)));

    // Another kind's tab or an unknown id: nothing closes.
    f.documents()->closeDocument(DocumentKind::Map, f.imageId(kept));
    f.documents()->closeDocument(DocumentKind::Image, QUuid::createUuid());
    QCOMPARE(f.tabs()->count(), 1);
    QCOMPARE(f.tabs()->findTab(DocumentKind::Image, id), -1);
}

void TestDocuments::scratchTabKeepsItsHistory()
{
    DocumentsFixture f;
    ViewMenu *view = f.window->menus()->viewMenu();
    QVERIFY(view->scratchAction()->isEnabled());
    ImageEditor::View *scratch = f.tabs()->scratchEditor();
    // The action shows the scratch editor as the current tab, with the scratch palette in the
    // palette dock and the scratch stack active.
    view->scratchAction()->trigger();
    QCOMPARE(f.tabs()->currentWidget(), scratch);
    QCOMPARE(f.tabs()->tabText(0), QStringLiteral("Scratch Image Editor"));
    QCOMPARE(f.activeStack(), f.documents()->undoStack(DocumentKind::Scratch, QUuid()));
    QCOMPARE(f.window->paletteWindow()->palette(), f.project()->scratchPalette());

    drawPixel(scratch->canvas(), QPoint(6, 6));
    // Scratch drawing goes into the project's scratch image.
    QCOMPARE(f.project()->scratchImage().pixelIndex(6, 6), 1);
    QTest::mouseClick(f.tabs()->tabBar()->tabButton(0, QTabBar::RightSide), Qt::LeftButton);
    QCOMPARE(f.tabs()->count(), 0);
    // Closing the scratch tab leaves the View menu's action checked.
    QVERIFY(view->scratchAction()->isChecked());

    // The same scratch widget comes back, with its drawing and its one step.
    f.tabs()->setScratchEditorVisible(true);
    QCOMPARE(f.tabs()->currentWidget(), scratch);
    QCOMPARE(scratch->image().pixelIndex(6, 6), 1);
    QCOMPARE(f.activeStack()->count(), 1);
    // The scratch tab is listed in the open documents as an empty string.
    QCOMPARE(f.tabs()->openDocumentIds(), QStringList({QString()}));
}

void TestDocuments::modifiedState()
{
    // A window of its own, without the fixture's documents, shows that a new project and the
    // scratch editor leave it clean.
    TemporaryHome home;
    MainWindow window;
    ProjectController *controller = window.projectController();
    controller->createProject(QStringLiteral("Castle"));
    QVERIFY(!controller->isDirty());
    window.tabView()->setScratchEditorVisible(true);
    QVERIFY(!controller->isDirty());
    window.tabView()->closeAll();

    // New documents change the content, which no undo stack recorded.
    DocumentsFixture f;
    // Creating the palette and the tile set changed content that no stack recorded, so the project
    // is dirty.
    QVERIFY(f.controller()->isDirty());
    controller = f.controller();
    ImageEditor::View *view = f.newImage(QStringLiteral("Title"));
    const QString file = f.home.filePath(QStringLiteral("castle.lumivex"));
    controller->setSaveFileChooser([file] { return file; });
    controller->save();
    QVERIFY(!controller->isDirty());

    drawPixel(view->canvas(), QPoint(2, 2));
    // The drawing makes the project dirty, and undoing it makes the project clean again.
    QVERIFY(controller->isDirty());
    f.editMenu()->undoAction()->trigger();
    QVERIFY(!controller->isDirty());
    f.editMenu()->redoAction()->trigger();
    QVERIFY(controller->isDirty());
    controller->save();
    QVERIFY(!controller->isDirty());
    // Undoing past the save is a change again.
    f.editMenu()->undoAction()->trigger();
    QVERIFY(controller->isDirty());
    f.editMenu()->redoAction()->trigger();
    QVERIFY(!controller->isDirty());

    // A tile edit with only the tile set's stack unclean.
    f.showTileSet();
    f.window->tileWindow()->canvas()->setFocus(Qt::MouseFocusReason);
    drawPixel(f.window->tileWindow()->canvas(), QPoint(0, 0));
    // The tile set's stack is unclean while the image's is clean, and that alone makes the project
    // dirty; saving makes every stack clean.
    QVERIFY(!f.documents()->isClean());
    QVERIFY(controller->isDirty());
    controller->save();
    QVERIFY(f.documents()->isClean());
    QVERIFY(!controller->isDirty());
}

void TestDocuments::tabOnlyChangesKeepProjectClean()
{
    DocumentsFixture f;
    f.newImage(QStringLiteral("First"));
    f.newImage(QStringLiteral("Second"));
    const QString file = f.home.filePath(QStringLiteral("castle.lumivex"));
    f.controller()->setSaveFileChooser([file] { return file; });
    f.controller()->save();
    QVERIFY(!f.controller()->isDirty());

    // Switching, moving, showing and closing tabs and reopening one only change the tabs, so the
    // project must stay clean.
    f.tabs()->setCurrentIndex(0);
    f.tabs()->tabBar()->moveTab(0, 1);
    f.tabs()->setScratchEditorVisible(true);
    Q_EMIT f.tabs()->tabCloseRequested(f.tabs()->indexOf(f.tabs()->scratchEditor()));
    f.tabs()->closeAll();
    Q_EMIT f.window->projectWindow()->selectedImageChanged(f.project()->images().first()->id());
    QVERIFY(!f.controller()->isDirty());

    // Stepping through tiles of different palette offsets only shows them.
    TileSet *tileSet = f.project()->tileSet(f.tiles);
    // setTileIndex counts from 1, so 5 shows tile 4, the tile given offset 3, and 1 shows tile 0;
    // passing through them must leave tile 4's indices as saved.
    tileSet->setTileOffset(4, 3);
    const QByteArray before = indices(*tileSet->image(4));
    f.saveTo(QStringLiteral("castle.lumivex"));
    f.showTileSet();
    f.window->tileWindow()->setTileIndex(5);
    f.window->tileWindow()->setTileIndex(1);
    QCOMPARE(indices(*tileSet->image(4)), before);
    QVERIFY(!f.controller()->isDirty());
}

void TestDocuments::openDocumentIdsInTabOrder()
{
    DocumentsFixture f;
    ImageEditor::View *first = f.newImage(QStringLiteral("First"));
    ImageEditor::View *second = f.newImage(QStringLiteral("Second"));
    f.tabs()->setScratchEditorVisible(true);
    const QString a = f.imageId(first).toString();
    const QString b = f.imageId(second).toString();
    // The scratch tab is listed as an empty string, in its place among the tabs.
    QCOMPARE(f.tabs()->openDocumentIds(), QStringList({a, b, QString()}));
    // Moving the first tab to the end gives b, scratch, a.
    f.tabs()->tabBar()->moveTab(0, 2);
    QCOMPARE(f.tabs()->openDocumentIds(), QStringList({b, QString(), a}));

    // The ids go into the project before it is written.
    const QString file = f.home.filePath(QStringLiteral("castle.lumivex"));
    f.controller()->setSaveFileChooser([file] { return file; });
    f.controller()->save();
    // Saving writes the same order into the project.
    QCOMPARE(f.project()->openDocuments(), QStringList({b, QString(), a}));
}

void TestDocuments::doubleClickInBrowserOpensTabs()
{
    DocumentsFixture f;
    const QUuid map = f.newMap(QStringLiteral("Attic"));
    const QUuid blocks = f.project()->createBlockList(QStringLiteral("Doors"), f.tiles)->id();
    ProjectTree *tree = f.window->projectWindow()->tree();
    // Every row is expanded so that rows at any depth have a visible place to click.
    tree->expandAll();
    const auto doubleClick = [tree](const QString &name) {
        const QList<QTreeWidgetItem *> items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        const QPoint centre = tree->visualItemRect(items.first()).center();
        // A single click comes before the double-click, as it does with a real mouse.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
    };
    doubleClick(QStringLiteral("Attic"));
    QVERIFY(f.tabs()->findTab(DocumentKind::Map, map) >= 0);
    doubleClick(QStringLiteral("Doors"));
    QVERIFY(f.tabs()->findTab(DocumentKind::BlockSet, blocks) >= 0);
}

void TestDocuments::mapTabRoutesDocksAndMenus()
{
    DocumentsFixture f;
    const QUuid first = f.newMap(QStringLiteral("Keep"));
    const QUuid second = f.newMap(QStringLiteral("Moat"));
    MapEditor::View *keep = f.chooseMap(first);
    QVERIFY(keep);
    // Choosing the same map again returns the same view and opens no second tab.
    QCOMPARE(f.chooseMap(first), keep);
    QCOMPARE(f.tabs()->count(), 1);
    QCOMPARE(f.tabs()->tabText(0), QStringLiteral("Keep"));
    QCOMPARE(f.activeStack(), f.documents()->undoStack(DocumentKind::Map, first));
    // The window's one map tool bar is given to the current map's view.
    QCOMPARE(keep->toolBar(), f.window->mapToolBar());
    QVERIFY(f.window->mapToolBar()->isEnabled());
    QCOMPARE(f.window->tilePickerTool()->tileSet()->id(), f.tiles);
    QCOMPARE(f.window->tileWindow()->tileSet()->id(), f.tiles);
    QCOMPARE(f.window->menus()->tileMenu()->tileSet(), f.tiles);
    QCOMPARE(f.window->menus()->mapMenu()->map(), first);
    QVERIFY(f.editMenu()->selectAllAction()->isEnabled());

    // The picker's double-click sends the 1-based tile number to the tile editor;
    // a tile picked in the map selects it in both.
    Q_EMIT f.window->tilePickerTool()->tileDoubleClicked(5);
    QCOMPARE(f.window->tileWindow()->tileIndex(), 5);
    Q_EMIT keep->tilePicked(3);
    // The map reports tile 3 counted from zero, which the tile editor shows as number 4.
    QCOMPARE(f.window->tileWindow()->tileIndex(), 4);

    MapEditor::View *moat = f.chooseMap(second);
    QCOMPARE(f.tabs()->count(), 2);
    // The map tool bar moves to the new current tab; the previous view has none.
    QVERIFY(!keep->toolBar());
    QCOMPARE(moat->toolBar(), f.window->mapToolBar());
    QCOMPARE(f.window->menus()->mapMenu()->map(), second);

    // Only the wired map follows the picker.
    clickTile(f.window->tilePickerTool(), 6);
    QCOMPARE(moat->grid()->currentTileIndex(), 6);
    QVERIFY(keep->grid()->currentTileIndex() != 6);

    f.newImage(QStringLiteral("Title"));
    // An image tab as current disables the map tool bar and detaches it from every map.
    QVERIFY(!f.window->mapToolBar()->isEnabled());
    QVERIFY(!moat->toolBar());
}

void TestDocuments::mapEditsOnTheMapStack()
{
    DocumentsFixture f;
    const QUuid id = f.newMap(QStringLiteral("Keep"));
    MapEditor::View *view = f.chooseMap(id);
    clickTile(f.window->tilePickerTool(), 2);
    paintCell(view, QPoint(1, 1));
    const Map *map = f.project()->map(id);
    QCOMPARE(cellAt(map, QPoint(1, 1)).index, 2);
    QUndoStack *stack = f.documents()->undoStack(DocumentKind::Map, id);
    QCOMPARE(stack->count(), 1);

    // A colour changed in the palette dock while the map is current goes
    // onto the map's stack.
    Palette *palette = f.project()->palette(f.palette);
    const QColor before = palette->colour(3);
    // The palette change with the map current lands on the map's stack as a second step.
    palette->setColour(3, QColor(10, 20, 30), false);
    QCOMPARE(stack->count(), 2);
    f.editMenu()->undoAction()->trigger();
    QCOMPARE(palette->colour(3), before);
    f.editMenu()->undoAction()->trigger();
    // The second undo takes back the painting, which leaves the cell either empty or with another
    // tile.
    QVERIFY(!cellAt(map, QPoint(1, 1)).set || cellAt(map, QPoint(1, 1)).index != 2);
}

void TestDocuments::undoWaitsForTheMouse_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("redo");
    // Eight rows: the four editors, each once for undo and once for redo.
    for (const char *editor : {"map", "image", "tile dock", "sprite dock"}) {
        QTest::addRow("undo in %s", editor) << QString(editor) << false;
        QTest::addRow("redo in %s", editor) << QString(editor) << true;
    }
}

void TestDocuments::undoWaitsForTheMouse()
{
    QFETCH(QString, editor);
    QFETCH(bool, redo);
    DocumentsFixture f;
    Surface s;
    if (editor == "map") {
        const QUuid id = f.newMap(QStringLiteral("Keep"));
        MapEditor::MapGrid *grid = f.chooseMap(id)->grid();
        const Map *map = f.project()->map(id);
        // On the map, choosing means clicking a tile in the picker, a value is a cell's tile
        // index, and every step is named "Paint".
        s = {grid,
             [grid](QPoint cell) { return grid->gridGeometry().widgetRectFromCells(QRect(cell, QSize(1, 1))).center(); },
             [&f](int tile) { clickTile(f.window->tilePickerTool(), tile); },
             [map](QPoint cell) { return cellAt(map, cell).index; },
             f.documents()->undoStack(DocumentKind::Map, id),
             QStringLiteral("Paint")};
    } else {
        Canvas *canvas = nullptr;
        if (editor == "image") {
            ImageEditor::View *view = f.newImage(QStringLiteral("Title"));
            canvas = view->canvas();
            s.stack = f.documents()->undoStack(DocumentKind::Image, f.imageId(view));
        } else if (editor == "tile dock") {
            f.showTileSet();
            clickDockTab(f.window.get(), QStringLiteral("Walls"));
            canvas = f.window->tileWindow()->canvas();
            s.stack = f.documents()->undoStack(DocumentKind::TileSet, f.tiles);
        } else {
            const QUuid bank =
                f.project()->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), f.palette)->id();
            Q_EMIT f.window->projectWindow()->selectedSpritesChanged(bank);
            clickDockTab(f.window.get(), QStringLiteral("Sprites"));
            canvas = f.window->spriteWindow()->canvas();
            s.stack = f.documents()->undoStack(DocumentKind::SpriteBank, bank);
        }
        s.widget = canvas;
        // On a canvas, choosing sets the ink directly, a value is a pixel's index, and every step
        // is named "Draw".
        s.at = [canvas](QPoint pixel) { return canvasPoint(canvas, pixel); };
        s.choose = [canvas](int index) { canvas->setInk(index); };
        s.value = [canvas](QPoint pixel) { return canvas->image().pixelIndex(pixel); };
        s.stepText = QStringLiteral("Draw");
    }
    QVERIFY(s.widget->isVisible());
    // Two points that start out the same, one for each stroke.
    const QPoint first(1, 1);
    const QPoint second(3, 2);
    const int start = s.value(first);
    QCOMPARE(s.value(second), start);
    const auto press = [](QKeySequence::StandardKey key) {
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(key));
    };

    s.choose(5);
    QTest::mouseClick(s.widget, Qt::LeftButton, Qt::NoModifier, s.at(first));
    QCOMPARE(s.value(first), 5);
    QCOMPARE(f.activeStack(), s.stack);
    QCOMPARE(s.stack->count(), 1);
    // For the redo rows the first stroke is undone, so that there is a step for a redo to bring
    // back during the second stroke.
    if (redo) {
        press(QKeySequence::Undo);
        QCOMPARE(s.value(first), start);
    }

    // The key pressed with the button held does nothing, also when the
    // stroke goes on after it.
    s.choose(6);
    QTest::mousePress(s.widget, Qt::LeftButton, Qt::NoModifier, s.at(second));
    // The key pressed while the button is held must leave the first stroke where it was.
    press(redo ? QKeySequence::Redo : QKeySequence::Undo);
    QCOMPARE(s.value(first), redo ? start : 5);
    QTest::mouseRelease(s.widget, Qt::LeftButton, Qt::NoModifier, s.at(second));
    QCOMPARE(s.value(second), 6);
    QCOMPARE(s.value(first), redo ? start : 5);

    // Only the states the user made: one step per stroke, and undoing them
    // all, with the keys working again, returns to the start.
    QCOMPARE(s.stack->count(), redo ? 1 : 2);
    for (int i = 0; i < s.stack->count(); ++i)
        QCOMPARE(s.stack->text(i), s.stepText);
    QCOMPARE(s.stack->index(), s.stack->count());
    // Each press of the undo key must lower the index by exactly one until nothing is left to
    // undo.
    while (s.stack->canUndo()) {
        const int index = s.stack->index();
        press(QKeySequence::Undo);
        QCOMPARE(s.stack->index(), index - 1);
    }
    QCOMPARE(s.value(first), start);
    QCOMPARE(s.value(second), start);
}

// Ctrl+] with the button held: the stroke stays on the tile it was drawn on,
// as its own step, and the rest of the drag leaves the next tile alone.
void TestDocuments::nextTileInTheMiddleOfAStroke()
{
    DocumentsFixture f;
    TileSet *tiles = f.project()->tileSet(f.tiles);
    // A 256-colour indexed tile of 8 by 8; tile 2 gets all zeros and tile 3 all fives, so the two
    // can be told apart.
    QImage picture(8, 8, QImage::Format_Indexed8);
    picture.setColorCount(256);
    picture.fill(0u);
    tiles->setTileImage(2, picture);
    picture.fill(5u);
    tiles->setTileImage(3, picture);
    const QByteArray third = indices(*tiles->image(2));
    const QByteArray fourth = indices(*tiles->image(3));
    f.showTileSet();
    clickDockTab(f.window.get(), QStringLiteral("Walls"));
    TileWindow *dock = f.window->tileWindow();
    // Tile numbers in the dock count from 1, so 3 shows tile 2.
    dock->setTileIndex(3);
    Canvas *canvas = dock->canvas();
    canvas->setInk(3);

    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(0, 0)));
    QTest::mouseMove(canvas, canvasPoint(canvas, QPoint(1, 0)));
    // Ctrl+] with the button held moves the dock to number 4, tile 3.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QStringLiteral("Ctrl+]")));
    QCOMPARE(dock->tileIndex(), 4);
    QTest::mouseMove(canvas, canvasPoint(canvas, QPoint(2, 0)));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(2, 0)));

    // Only pixels (0, 0) and (1, 0) of tile 2, the first two indices in row order, were drawn
    // before the switch.
    QByteArray stroke = third;
    stroke[0] = 3;
    stroke[1] = 3;
    QUndoStack *stack = f.documents()->undoStack(DocumentKind::TileSet, f.tiles);
    QCOMPARE(f.activeStack(), stack);
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->text(0), QStringLiteral("Draw"));
    QCOMPARE(indices(*tiles->image(2)), stroke);
    QCOMPARE(indices(*tiles->image(3)), fourth);
    // The canvas now shows tile 3 unchanged, so the move to (2, 0) after the switch painted
    // nothing.
    QCOMPARE(indices(canvas->image()), fourth);

    // Undo puts tile 2 back and leaves the canvas on tile 3.
    f.editMenu()->undoAction()->trigger();
    QCOMPARE(indices(*tiles->image(2)), third);
    QCOMPARE(indices(*tiles->image(3)), fourth);
    QCOMPARE(indices(canvas->image()), fourth);
    f.editMenu()->redoAction()->trigger();
    QCOMPARE(indices(*tiles->image(2)), stroke);
    QCOMPARE(indices(*tiles->image(3)), fourth);
}

void TestDocuments::mapDocksPickMapTools()
{
    DocumentsFixture f;
    MapEditor::View *view = f.chooseMap(f.newMap(QStringLiteral("Keep")));
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::Draw);
    // Bringing a map dock to the front switches the current map's tool: the objects dock gives the
    // block tool and the sprites dock the sprite tool.
    clickDockTab(f.window.get(), QStringLiteral("Map Objects"));
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::PlaceAnim);
    clickDockTab(f.window.get(), QStringLiteral("Map Sprites"));
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::PlaceSprite);
    clickDockTab(f.window.get(), QStringLiteral("Map Objects"));
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::PlaceAnim);

    // The map's own switch to sprites brings their dock to the front.
    QVERIFY(f.window->mapSpritesWindow()->visibleRegion().isEmpty());
    view->toolPaletteClicked(Lumivex::Ui::PlaceSprite, true);
    // The events are run so the dock's change to the front is laid out before it is checked.
    QCoreApplication::processEvents();
    QVERIFY(!f.window->mapSpritesWindow()->visibleRegion().isEmpty());
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::PlaceSprite);
}

// The block chosen in the dock is what a click on any map tab places, until
// another is chosen.
void TestDocuments::chosenBlockHoldsForEveryMapTab()
{
    DocumentsFixture f;
    const QPointer<MapObjects> blocks = f.project()->createBlockList(QStringLiteral("Doors"), f.tiles);
    QHash<QString, QUuid> ids;
    // Two blocks of one cell each: Door shows tile 3 and Gate tile 5.
    for (const QString &name : {QStringLiteral("Door"), QStringLiteral("Gate")}) {
        TileAnimation *block = blocks->addAnimation(name);
        block->setSize(QSize(1, 1));
        AnimationFrame::Cell cell;
        cell.index = name == QStringLiteral("Door") ? 3 : 5;
        block->addFrame()->setCells({{cell}});
        ids.insert(name, block->id());
    }
    const QUuid door = ids.value(QStringLiteral("Door"));
    const QUuid gate = ids.value(QStringLiteral("Gate"));
    const QUuid keep = f.newMap(QStringLiteral("Keep"));
    const QUuid moat = f.newMap(QStringLiteral("Moat"));
    // The object layers are made visible, since a press on a hidden layer places nothing.
    for (const QUuid &id : {keep, moat})
        f.project()->map(id)->objectLayer()->setVisible(true);
    f.chooseMap(keep);
    f.chooseMap(moat);
    QUndoStack *keepStack = f.documents()->undoStack(DocumentKind::Map, keep);
    QUndoStack *moatStack = f.documents()->undoStack(DocumentKind::Map, moat);
    auto placed = [&f](const QUuid &map, QPoint cell) {
        return f.project()->map(map)->animatedBlocks()->animationAt(QRect(cell, QSize(1, 1)));
    };
    // The mouse comes to the cell first, as it does between two placements.
    auto click = [](MapEditor::View *view, QPoint cell) {
        hover(view->grid(), cell);
        paintCell(view, cell);
    };
    auto chooseBlock = [&f](const QString &name) {
        QListWidget *list = f.window->blockSelectorWindow()->animationList()->list();
        const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchStartsWith);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(items.first()).center());
    };

    // The block is chosen while Keep is current.
    MapEditor::View *keepView = f.clickMapTab(keep);
    QVERIFY(keepView);
    clickDockTab(f.window.get(), QStringLiteral("Map Objects"));
    chooseBlock(QStringLiteral("Door"));
    QCOMPARE(keepView->grid()->mode(), Lumivex::Ui::PlaceAnim);

    MapEditor::View *moatView = f.clickMapTab(moat);
    QVERIFY(moatView);
    // Moat was not current when the block was chosen, yet a click on it places Door.
    click(moatView, QPoint(2, 2));
    QCOMPARE(moatStack->count(), 1);
    QCOMPARE(moatStack->text(0), QStringLiteral("Place Animation"));
    QCOMPARE(placed(moat, QPoint(2, 2)), door);

    // Back on the first tab, and again after another block is chosen.
    QCOMPARE(f.clickMapTab(keep), keepView);
    click(keepView, QPoint(1, 1));
    QCOMPARE(placed(keep, QPoint(1, 1)), door);
    chooseBlock(QStringLiteral("Gate"));
    QCOMPARE(f.clickMapTab(moat), moatView);
    click(moatView, QPoint(4, 4));
    QCOMPARE(placed(moat, QPoint(4, 4)), gate);
    QCOMPARE(moatStack->count(), 2);
    QCOMPARE(keepStack->count(), 1);
    for (QUndoStack *stack : {keepStack, moatStack})
        for (int i = 0; i < stack->count(); ++i)
            QCOMPARE(stack->text(i), QStringLiteral("Place Animation"));

    // Behind the sprites dock the block waits: a new tab keeps its tool and
    // the sprites dock stays in front, until the block dock comes back.
    clickDockTab(f.window.get(), QStringLiteral("Map Sprites"));
    const QUuid well = f.newMap(QStringLiteral("Well"));
    f.project()->map(well)->objectLayer()->setVisible(true);
    MapEditor::View *wellView = f.chooseMap(well);
    // The new tab does not get the block tool while the sprites dock is in front.
    QVERIFY(wellView->grid()->mode() != Lumivex::Ui::PlaceAnim);
    QVERIFY(!f.window->mapSpritesWindow()->visibleRegion().isEmpty());
    clickDockTab(f.window.get(), QStringLiteral("Map Objects"));
    click(wellView, QPoint(3, 3));
    QCOMPARE(placed(well, QPoint(3, 3)), gate);
}

void TestDocuments::chosenSpritePlacesOnEveryMap_data()
{
    QTest::addColumn<bool>("newMap");   // made by Map > New Map, or an open map's tab clicked
    QTest::addColumn<bool>("animation");   // the animation chosen, or a single sprite
    QTest::addColumn<int>("sprite");   // the single sprite's row

    QTest::newRow("a sprite, then a new map") << true << false << 2;
    QTest::newRow("a sprite, then another tab") << false << false << 2;
    QTest::newRow("sprite 0, then a new map") << true << false << 0;
    QTest::newRow("sprite 0, then another tab") << false << false << 0;
    QTest::newRow("an animation, then another tab") << false << true << 0;
}

// What the map sprites dock shows as chosen is what the sprite tool places on
// any map, not only on the one in front when it was chosen; the other maps
// keep their tools meanwhile.
void TestDocuments::chosenSpritePlacesOnEveryMap()
{
    QFETCH(bool, newMap);
    QFETCH(bool, animation);
    QFETCH(int, sprite);
    DocumentsFixture f;
    const QPointer<SpriteBank> bank =
        f.project()->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), f.palette);
    // The bank starts with one sprite, and two more make the three rows that the sprite list
    // shows.
    bank->addSprite();
    bank->addSprite();
    const QPointer<SpriteAnim> walk = bank->addAnimation();
    const QUuid keep = f.newMap(QStringLiteral("Keep"));
    f.chooseMap(keep);
    QUuid moat;
    // In the tab rows Moat is opened first and then Keep made current again, so that the choice
    // below is made with Keep in front.
    if (!newMap) {
        moat = f.newMap(QStringLiteral("Moat"));
        f.chooseMap(moat);
        QVERIFY(f.clickMapTab(keep));
    }

    clickDockTab(f.window.get(), QStringLiteral("Map Sprites"));
    SpriteAnimSelector *selector = f.window->mapSpritesWindow()->selector();
    QAbstractItemView *list = animation ? static_cast<QAbstractItemView *>(selector->animationList()->list())
                                        : selector->spriteList();
    QVERIFY(list->isVisible());
    QCOMPARE(list->model()->rowCount(), animation ? 1 : 3);
    const QModelIndex chosen = list->model()->index(animation ? 0 : sprite, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(chosen).center());

    MapEditor::View *view = nullptr;
    // Map > New Map through the menu bar and its dialog, with the name typed in and Ok pressed.
    if (newMap) {
        MapMenu *menu = f.window->menus()->mapMenu();
        QMenuBar *bar = f.window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->newMapAction()).center());
        MapDialog *dialog = menu->mapDialog();
        QTRY_VERIFY(dialog->isVisible());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(), QStringLiteral("Moat"));
        QTest::mouseClick(WindowGestures::buttonWithText(dialog, QStringLiteral("Ok")), Qt::LeftButton);
        view = qobject_cast<MapEditor::View *>(f.tabs()->currentWidget());
        QVERIFY(view && view->map() && view->map()->id() != keep);
        moat = view->map()->id();
    } else {
        view = f.clickMapTab(moat);
        QVERIFY(view);
    }
    // Choosing in the dock does not switch the tool of a map that was not in front.
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::Draw);

    QTest::mouseClick(view->toolPalette()->button(Lumivex::Ui::PlaceSprite), Qt::LeftButton);
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::PlaceSprite);
    QTest::mouseClick(view->grid(), Qt::LeftButton, Qt::NoModifier,
                      view->grid()->gridGeometry().widgetPointFromMapPixel(QPoint(20, 20)));
    const QList<Map::PlacedSprite> placed = f.project()->map(moat)->sprites();
    QCOMPARE(placed.size(), 1);
    QCOMPARE(placed.first().bank, bank->id());
    if (animation)
        QCOMPARE(placed.first().animation, walk->id());
    else
        QCOMPARE(placed.first().sprite, sprite);
    // The placement is the map's one step, named "Place Sprite".
    QUndoStack *stack = f.documents()->undoStack(DocumentKind::Map, moat);
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->text(0), QStringLiteral("Place Sprite"));
}

void TestDocuments::pasteFollowsTheTileNumbering_data()
{
    QTest::addColumn<QList<int>>("copied");
    QTest::addColumn<QString>("change");   // in the tile picker's menu
    QTest::addColumn<int>("tile");
    QTest::addColumn<QList<int>>("pasted");   // -1: an empty cell

    QTest::newRow("a tile before the copied ones deleted")
        << QList<int>{3, 4, 5, 6} << "Delete" << 1 << QList<int>{2, 3, 4, 5};
    QTest::newRow("the first tile deleted under the last")
        << QList<int>{7} << "Delete" << 0 << QList<int>{6};
    // Tile 7 itself is deleted, so its cell becomes empty, and 2 and 5, below it, keep their
    // numbers.
    QTest::newRow("a copied tile deleted") << QList<int>{2, 7, 5} << "Delete" << 7 << QList<int>{2, -1, 5};
    QTest::newRow("a tile inserted among the copied ones")
        << QList<int>{3, 4, 5, 6} << "Insert" << 5 << QList<int>{3, 4, 6, 7};
}

// Cells copied in one map and pasted into another after the tile set changed
// show the tiles they showed when copied; a tile deleted since leaves an empty
// cell, and no cell ever names a tile past the set's end, also once reloaded.
void TestDocuments::pasteFollowsTheTileNumbering()
{
    QFETCH(QList<int>, copied);
    QFETCH(QString, change);
    QFETCH(int, tile);
    QFETCH(QList<int>, pasted);
    DocumentsFixture f;
    const QUuid first = f.newMap(QStringLiteral("Keep"));
    const QUuid second = f.newMap(QStringLiteral("Moat"));
    for (int i = 0; i < copied.size(); ++i)
        f.project()->map(first)->setTile(QPoint(1 + i, 1), TileMap::TileData{copied.at(i), false, false, false, 0, true});
    MapEditor::View *source = f.chooseMap(first);
    MapEditor::View *target = f.chooseMap(second);
    QVERIFY(source && target);

    QCOMPARE(f.clickMapTab(first), source);
    // The selection covers the copied row exactly.
    selectCells(source, QRect(1, 1, int(copied.size()), 1));
    pressKeys(f.window.get(), QKeySequence::Copy);
    chooseFromTileMenu(f.window->tilePickerTool(), tile, change);
    TileSet *tiles = f.project()->tileSet(f.tiles);
    // The set started with 8 tiles: a delete leaves 7 and an insert makes 9.
    QCOMPARE(tiles->count(), change == "Delete" ? 7 : 9);

    QCOMPARE(f.clickMapTab(second), target);
    pressKeys(f.window.get(), QKeySequence::Paste);
    QCOMPARE(target->grid()->mode(), Lumivex::Ui::Paste);
    // The cursor holds the record's middle cell: the paste starts at (2, 3).
    const QPoint at = QPoint(2 + int(copied.size()) / 2, 3);
    hover(target->grid(), at);
    QTest::mouseClick(target->grid(), Qt::LeftButton, Qt::NoModifier, cellCentre(target->grid(), at));
    QCOMPARE(f.documents()->undoStack(DocumentKind::Map, second)->text(0), QStringLiteral("Paste"));

    // Checks each pasted cell against the expected one, and every cell of the map for an index
    // within the set.
    auto check = [&] {
        const Map *map = f.project()->map(second);
        for (int i = 0; i < pasted.size(); ++i) {
            const TileMap::TileData cell = cellAt(map, QPoint(2 + i, 3));
            const TileMap::TileData expected =
                pasted.at(i) < 0 ? TileMap::TileData() : TileMap::TileData{pasted.at(i), false, false, false, 0, true};
            QVERIFY2(cell == expected, qPrintable(QStringLiteral("cell %1 shows tile %2, set %3")
                                                      .arg(i).arg(cell.index).arg(cell.set)));
        }
        const int count = f.project()->tileSet(f.tiles)->count();
        for (const TileMap::Row &row : map->tileLayer()->tiles())
            for (const TileMap::TileData &cell : row)
                QVERIFY(cell.index >= 0 && cell.index < count);
    };
    check();
    // A failure is not checked again after the reload.
    if (QTest::currentTestFailed())
        return;
    f.saveTo(QStringLiteral("castle.lumivex"));
    const QString file = f.controller()->filePath();
    // Closing and reopening from the saved file shows the same cells after a round trip.
    f.controller()->close();
    f.controller()->openProject(file);
    QVERIFY(f.project());
    check();
}

void TestDocuments::escapeLeavesPasteMode_data()
{
    QTest::addColumn<QString>("editor");
    for (const char *editor : {"image", "tile dock", "sprite dock"})
        QTest::newRow(editor) << QString(editor);
}

// Escape leaves paste mode for the tool chosen before it and drops the
// selection, as it does in the map; a click then pastes nothing. Pasting
// again while pasting keeps that tool.
void TestDocuments::escapeLeavesPasteMode()
{
    QFETCH(QString, editor);
    DocumentsFixture f;
    Canvas *canvas = nullptr;
    QUndoStack *stack = nullptr;
    if (editor == "image") {
        ImageEditor::View *view = f.newImage(QStringLiteral("Title"));
        canvas = view->canvas();
        stack = f.documents()->undoStack(DocumentKind::Image, f.imageId(view));
    } else if (editor == "tile dock") {
        f.showTileSet();
        clickDockTab(f.window.get(), QStringLiteral("Walls"));
        canvas = f.window->tileWindow()->canvas();
        stack = f.documents()->undoStack(DocumentKind::TileSet, f.tiles);
    } else {
        const QUuid bank =
            f.project()->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), f.palette)->id();
        Q_EMIT f.window->projectWindow()->selectedSpritesChanged(bank);
        clickDockTab(f.window.get(), QStringLiteral("Sprites"));
        canvas = f.window->spriteWindow()->canvas();
        stack = f.documents()->undoStack(DocumentKind::SpriteBank, bank);
    }
    QVERIFY(canvas->isVisible());
    const auto press = [](const QKeySequence &keys) { QTest::keySequence(QApplication::focusWidget(), keys); };

    // A dot, selected with the Select tool and copied.
    canvas->setInk(5);
    drawPixel(canvas, QPoint(1, 1));
    QCOMPARE(stack->count(), 1);
    // The S key picks the Select tool.
    press(QKeySequence(QStringLiteral("S")));
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(0, 0)));
    QTest::mouseMove(canvas, canvasPoint(canvas, QPoint(2, 2)));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(2, 2)));
    // A drag from the middle of pixel (0, 0) to the middle of (2, 2) selects a 2 by 2 area that
    // holds the dot.
    QCOMPARE(canvas->selectionRect(), QRect(0, 0, 2, 2));
    press(QKeySequence::Copy);
    // Escape drops the selection before any paste.
    press(QKeySequence(Qt::Key_Escape));
    QVERIFY(!canvas->isSelectionVisible());

    press(QKeySequence::Paste);
    // The click at (5, 5) puts the copied dot there as the second step, named "Paste".
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(5, 5)));
    QCOMPARE(stack->count(), 2);
    QCOMPARE(stack->text(1), QStringLiteral("Paste"));
    QCOMPARE(canvas->image().pixelIndex(5, 5), 5);
    press(QKeySequence::Paste);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(2, 5)));
    QCOMPARE(stack->count(), 3);
    QCOMPARE(canvas->image().pixelIndex(2, 5), 5);

    // After the second paste, Select All and then Escape must leave paste mode.
    press(QKeySequence::SelectAll);
    QVERIFY(canvas->isSelectionVisible());
    press(QKeySequence(Qt::Key_Escape));
    QVERIFY(!canvas->isSelectionVisible());
    const QByteArray shown = indices(canvas->image());
    // The click pastes nothing: the stack keeps its three steps and the image stays as it was.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(6, 6)));
    QCOMPARE(stack->count(), 3);
    QCOMPARE(indices(canvas->image()), shown);
    // Back with the Select tool: a drag selects again.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(4, 4)));
    QTest::mouseMove(canvas, canvasPoint(canvas, QPoint(6, 6)));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint(canvas, QPoint(6, 6)));
    QCOMPARE(canvas->selectionRect(), QRect(4, 4, 2, 2));
}

void TestDocuments::hiddenLayerPressIsExplainedInTheStatusBar()
{
    DocumentsFixture f;
    const QUuid id = f.newMap(QStringLiteral("Keep"));
    MapEditor::View *view = f.chooseMap(id);
    // A new map's object layer starts hidden.
    QVERIFY(!f.project()->map(id)->objectLayer()->isVisible());
    clickDockTab(f.window.get(), QStringLiteral("Map Objects"));
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::PlaceAnim);

    QStatusBar *bar = f.window->statusBar();
    bar->clearMessage();
    // A press with the block tool on the hidden layer puts this explanation in the status bar.
    paintCell(view, QPoint(2, 2));
    QCOMPARE(bar->currentMessage(), QStringLiteral("The object layer is hidden"));
}

void TestDocuments::mapAnimationsPausedWhileSaving()
{
    DocumentsFixture f;
    MapEditor::View *view = f.chooseMap(f.newMap(QStringLiteral("Keep")));
    view->animator()->setRunning(true);
    bool runningWhileSaving = true;
    // Records whether the animator runs at the moment the save begins; the view is the
    // connection's context object.
    connect(f.controller(), &ProjectController::aboutToSave, view,
            [&] { runningWhileSaving = view->animator()->isRunning(); });
    f.saveTo(QStringLiteral("castle.lumivex"));
    QVERIFY(!runningWhileSaving);
    // The animator runs again once the save is over.
    QVERIFY(view->animator()->isRunning());
}

void TestDocuments::tabsReopenedWithProject()
{
    DocumentsFixture f;
    const QUuid keep = f.newMap(QStringLiteral("Keep"));
    const QUuid moat = f.newMap(QStringLiteral("Moat"));
    const QUuid bank =
        f.project()->createSpriteBank(Lumivex::FourBit, QStringLiteral("Heroes"), f.palette)->id();
    const QUuid blocks = f.project()->createBlockList(QStringLiteral("Doors"), f.tiles)->id();
    f.chooseMap(moat);
    f.newImage(QStringLiteral("Title"));
    // Choosing a sprite bank or a block set in the browser also opens a tab for it.
    Q_EMIT f.window->projectWindow()->selectedSpritesChanged(bank);
    Q_EMIT f.window->projectWindow()->selectedBlocksChanged(blocks);
    QCOMPARE(f.window->tileWindow()->tileSet()->id(), f.tiles);
    // The block set's stack is the active one, and Select All stays disabled with its tab current.
    QCOMPARE(f.activeStack(), f.documents()->undoStack(DocumentKind::BlockSet, blocks));
    QVERIFY(!f.editMenu()->selectAllAction()->isEnabled());
    f.tabs()->setScratchEditorVisible(true);
    f.chooseMap(keep);
    // Moat, Title, Heroes, Doors, the scratch tab and Keep make 6 tabs.
    QCOMPARE(f.tabs()->count(), 6);
    f.saveTo(QStringLiteral("castle.lumivex"));
    const QString file = f.controller()->filePath();

    f.controller()->close();
    QCOMPARE(f.tabs()->count(), 0);
    QVERIFY(!f.activeStack());
    f.controller()->openProject(file);
    QStringList texts;
    for (int i = 0; i < f.tabs()->count(); ++i)
        texts << f.tabs()->tabText(i);
    // Every document tab comes back in its place; the scratch tab does not.
    QCOMPARE(texts, QStringList({"Moat", "Title", "Heroes", "Doors", "Keep"}));
    // Keep was current at the save, and it is current again at index 4.
    QCOMPARE(f.tabs()->currentIndex(), 4);
    QCOMPARE(f.activeStack(), f.documents()->undoStack(DocumentKind::Map, keep));
    QVERIFY(!f.controller()->isDirty());
}

// A large map's tab draws from kept pictures and from the parts of the
// rendering built so far: after the open, an edit and a scroll into parts not
// drawn before, it shows what a fresh paint of the whole map shows.
void TestDocuments::reopenedLargeMapShowsAFreshPaint()
{
    DocumentsFixture f;
    TileSet *tiles = f.project()->tileSet(f.tiles);
    // Every tile gets the pattern (x + 2y + 3i) mod 16, so neighbouring pixels and tiles differ.
    for (int i = 0; i < tiles->count(); ++i) {
        QImage pixels = *tiles->image(i);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                pixels.setPixel(x, y, uint((x + 2 * y + 3 * i) % 16));
        tiles->setTileImage(i, pixels);
    }
    const QPointer<Map> map = f.project()->createMap(QStringLiteral("Plains"), f.tiles, QSize(150, 140));
    TileMap::Rows rows = map->tileLayer()->tiles();
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows.at(y).size(); ++x)
            rows[y][x] = TileMap::TileData{(x + 3 * y) % 8, x % 2 == 0, y % 3 == 0, false, (x / 5 + y) % 16, (x * y) % 7 != 3};
    map->tileLayer()->setTiles(rows);
    // With index 3 transparent, freshMapArea draws those pixels black.
    map->setTileTransparencyIndex(3);
    f.chooseMap(map->id());
    f.saveTo(QStringLiteral("plains.lumivex"));
    const QString file = f.controller()->filePath();
    f.controller()->close();

    f.controller()->openProject(file);
    auto *view = qobject_cast<MapEditor::View *>(f.tabs()->currentWidget());
    QVERIFY(view);
    MapEditor::MapGrid *grid = view->grid();
    QCOMPARE(grid->map()->tileLayer()->size(), QSize(150, 140));
    // The cell size must be a whole multiple of CellPixels for freshMapArea to apply.
    QCOMPARE(grid->gridGeometry().cellSize() % TileMap::CellPixels, 0);
    QCoreApplication::processEvents();
    compareMapArea(grid);

    // The cell two across and one down from the scroll position is on screen.
    paintCell(view, grid->gridGeometry().scrollPosition() + QPoint(2, 1));
    // Off the map, so that no brush preview shows.
    moveOffMap(grid);
    QCoreApplication::processEvents();
    compareMapArea(grid);

    // Down and right, past the first parts of the rendering, a wheel step at a time.
    for (int step = 0; step < 70; ++step) {
        const QPoint centre = grid->rect().center();
        // Each event is one wheel notch down; when Shift is held, the same notch scrolls to the
        // right.
        QWheelEvent down(centre, grid->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid, &down);
        if (step % 2 == 0) {
            QTest::keyPress(grid, Qt::Key_Shift, Qt::ShiftModifier);
            QWheelEvent right(centre, grid->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::ShiftModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid, &right);
            QTest::keyRelease(grid, Qt::Key_Shift);
        }
        // The events run every ten steps, so that the rendering catches up partway through the
        // scroll.
        if (step % 10 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QVERIFY(grid->gridGeometry().scrollPosition().y() >= 64);
    // 70 steps give 70 notches down and, on the 35 even steps, 35 to the right, so the view must
    // have moved at least 64 rows down and 35 columns right.
    QVERIFY(grid->gridGeometry().scrollPosition().x() >= 35);
    compareMapArea(grid);

    // A second edit, made far from the first one.
    paintCell(view, grid->gridGeometry().scrollPosition() + QPoint(1, 2));
    moveOffMap(grid);
    QCoreApplication::processEvents();
    compareMapArea(grid);
}

void TestDocuments::deletingDocumentsClosesTheirTabs()
{
    DocumentsFixture f;
    const QUuid doomed = f.newMap(QStringLiteral("Doomed"));
    const QUuid kept = f.newMap(QStringLiteral("Kept"));
    MapEditor::View *view = f.chooseMap(doomed);
    paintCell(view, QPoint(1, 1));
    f.chooseMap(kept);
    const QUuid bank = f.project()->createSpriteBank(Lumivex::FourBit, QStringLiteral("Heroes"), f.palette)->id();
    Q_EMIT f.window->projectWindow()->selectedSpritesChanged(bank);
    QCOMPARE(f.tabs()->count(), 3);
    QPointer<MapEditor::View> guard = view;

    const auto remove = [&f](ProjectTree::ProjectNode node, const QUuid &id) {
        // Deletes through the project actions and answers the confirmation box with Delete.
        BrowserTesting::answeringBoxes(QStringLiteral("Delete"), [&] { f.window->projectActions()->deleteItem(node, id); });
    };
    remove(ProjectTree::ProjectNode::Map, doomed);
    // The map's tab and its stack go, and the other map keeps its own.
    QVERIFY(!guard);
    QCOMPARE(f.tabs()->count(), 2);
    QVERIFY(!f.documents()->hasUndoStack(DocumentKind::Map, doomed));
    QVERIFY(f.documents()->hasUndoStack(DocumentKind::Map, kept));

    remove(ProjectTree::ProjectNode::SpriteBank, bank);
    QCOMPARE(f.tabs()->count(), 1);
    QCOMPARE(f.tabs()->tabText(0), QStringLiteral("Kept"));
    // Deleting the sprite bank also empties the sprite dock.
    QVERIFY(!f.window->spriteWindow()->sprites());
}

// Everything a user does in the first minutes, through the real window.
void TestDocuments::endToEnd()
{
    TemporaryHome home;
    MainWindow window;
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    FileMenu *file = window.menus()->fileMenu();
    ProjectController *controller = window.projectController();
    // Emitting the menu's signal creates the project as File > New would.
    Q_EMIT file->newProject(QStringLiteral("Quest"));
    Project *project = window.project();
    QVERIFY(project);

    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Night"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Ground"), palette, 16)->id();
    Q_EMIT window.projectWindow()->selectedTileSetChanged(tiles);
    TileWindow *tileDock = window.tileWindow();
    // The dock counts tiles from 1, so 2 shows tile 1, the tile whose pixel is checked.
    tileDock->setTileIndex(2);
    tileDock->canvas()->setFocus(Qt::MouseFocusReason);
    drawPixel(tileDock->canvas(), QPoint(3, 4));
    QCOMPARE(project->tileSet(tiles)->image(1)->pixelIndex(3, 4), 1);

    const QUuid mapId = project->createMap(QStringLiteral("Level 1"), tiles, QSize(12, 10))->id();
    Q_EMIT window.projectWindow()->selectedMapChanged(mapId);
    auto *view = qobject_cast<MapEditor::View *>(window.tabView()->currentWidget());
    QVERIFY(view);
    // Picks tile 1 on the picker as the map's brush.
    clickTile(window.tilePickerTool(), 1);
    paintCell(view, QPoint(2, 3));
    paintCell(view, QPoint(3, 1));
    // The painting made the project dirty; the save below makes it clean.
    QVERIFY(controller->isDirty());

    const QString path = home.filePath(QStringLiteral("quest.lumivex"));
    controller->setSaveFileChooser([path] { return path; });
    Q_EMIT file->saveProject();
    QVERIFY(!controller->isDirty());
    Q_EMIT file->closeProject();
    QVERIFY(!window.project());
    QCOMPARE(window.tabView()->count(), 0);

    QAction *recent = file->recentMenu()->actions().value(0);
    QVERIFY(recent);
    // The first Recent entry reopens the file that was just saved.
    recent->trigger();
    project = window.project();
    QVERIFY(project);
    QCOMPARE(project->name(), QStringLiteral("Quest"));
    QCOMPARE(project->tileSets().first()->image(1)->pixelIndex(3, 4), 1);
    const Map *map = project->map(mapId);
    QVERIFY(map);
    for (QPoint cell : {QPoint(2, 3), QPoint(3, 1)}) {
        QVERIFY(cellAt(map, cell).set);
        QCOMPARE(cellAt(map, cell).index, 1);
    }
    // A cell that was never painted stays unset after the reload.
    QVERIFY(!cellAt(map, QPoint(3, 3)).set);
    // The map's tab, open when the project was saved, comes back as the only tab.
    QCOMPARE(window.tabView()->count(), 1);
    QCOMPARE(window.tabView()->tabText(0), QStringLiteral("Level 1"));
}

LUMIVEX_TEST_MAIN(TestDocuments)

} // namespace tst_documents

#include "tst_documents.moc"
