#include "app/mainwindow.h"
#include "app/projectactions.h"
#include "app/projecttree.h"
#include "app/projectwindow.h"
#include "app/spritemenu.h"

#include "editors/map/animationlistwidget.h"
#include "editors/map/frameeditorwidget.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/mapgrid.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/maptoolpalette.h"
#include "editors/map/spriteanimationeditor.h"
#include "editors/map/spriteanimselector.h"
#include "editors/pixel/importbinarydialog.h"
#include "editors/pixel/spritelist.h"
#include "editors/pixel/tilepickergrid.h"
#include "editors/pixel/tilesheet.h"
#include "editors/pixel/tilewindow.h"
#include "history/mapeditcommand.h"
#include "history/movedstep.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "storage/projectstore.h"

#include "widgets/expandable.h"
#include "widgets/messagedialog.h"
#include "widgets/resizemapdialog.h"
#include "widgets/scrollbar.h"

#include "browsertesting.h"
#include "menutesting.h"
#include "windowgestures.h"
#include "temporaryhome.h"
#include "windowtour.h"
#include "tests/map/menuclicks.h"
#include "tests/pixel/pixelindices.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>

namespace tst_structuralundo {

namespace {

using WindowGestures::clickMenuEntry;

QImage filled(int size, int value)
{
    QImage image(size, size, QImage::Format_Indexed8);
    image.setColorCount(256);
    image.fill(uint(value));
    return image;
}

// The real main window with a fresh project: a palette, a tile set of eight
// tiles (tile i filled with i + 1) and a bank of six sprites (sprite i filled
// with 20 + i).
struct Window
{
    Window()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->projectController()->createProject(QStringLiteral("Castle"));
        palette = project()->createPalette(DefaultPalette, QStringLiteral("Dusk"));
        tiles = project()->createTileSet(QStringLiteral("Walls"), palette->id(), 8);
        for (int i = 0; i < tiles->count(); ++i)
            tiles->setTileImage(i, filled(8, i + 1));
        bank = project()->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette->id());
        while (bank->count() < 6)
            bank->addSprite();
        for (int i = 0; i < bank->count(); ++i)
            bank->setImage(i, filled(16, 20 + i));
        startTiles = tilePictures();
    }

    Project *project() const { return window->project(); }
    DocumentController *documents() const { return window->documentController(); }
    QUndoStack *activeStack() const { return documents()->undoGroup()->activeStack(); }
    QUndoStack *stack(DocumentKind kind, const QUuid &id) const { return documents()->undoStack(kind, id); }

    QList<QByteArray> tilePictures() const
    {
        QList<QByteArray> pictures;
        for (int i = 0; i < tiles->count(); ++i)
            pictures << indices(*tiles->image(i));
        return pictures;
    }

    // A map of one row of cells showing tiles 0 to 7.
    QPointer<Map> newMap(const QString &name)
    {
        QPointer<Map> map = project()->createMap(name, tiles->id(), QSize(8, 6));
        for (int x = 0; x < 8; ++x)
            map->setTile(QPoint(x, 0), TileMap::TileData{x, false, false, false, 0, true});
        return map;
    }

    // The pictures the map's first row shows.
    QList<QByteArray> rowPictures(const Map *map) const
    {
        QList<QByteArray> pictures;
        for (int x = 0; x < 8; ++x)
            pictures << indices(*tiles->image(map->tileLayer()->tileAt(QPoint(x, 0)).index));
        return pictures;
    }

    MapEditor::View *openMap(const Map *map)
    {
        Q_EMIT window->projectWindow()->selectedMapChanged(map->id());
        return qobject_cast<MapEditor::View *>(tabWidget(DocumentKind::Map, map->id()));
    }

    SpriteEditor::View *openSpriteAnimations()
    {
        Q_EMIT window->projectWindow()->selectedSpritesChanged(bank->id());
        return qobject_cast<SpriteEditor::View *>(tabWidget(DocumentKind::SpriteBank, bank->id()));
    }

    QWidget *tabWidget(DocumentKind kind, const QUuid &id) const
    {
        const int index = window->tabView()->findTab(kind, id);
        return index < 0 ? nullptr : window->tabView()->widget(index);
    }

    // A click on the document's tab.
    void clickTab(DocumentKind kind, const QUuid &id)
    {
        QTabBar *bar = window->tabView()->tabBar();
        const int index = window->tabView()->findTab(kind, id);
        QVERIFY(index >= 0);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QCOMPARE(window->tabView()->currentIndex(), index);
    }

    // Brings a tabbed dock to the front as a click on its tab does.
    void clickDockTab(const QString &title) { WindowGestures::clickDockTab(window.get(), title); }

    // A right click on a sprite of the sprite dock, then a click on the menu entry.
    void spriteMenu(int index, const QString &entry)
    {
        clickDockTab(QStringLiteral("Sprites"));
        SpriteEditor::SpriteList *list = window->spriteWindow()->spriteList();
        QVERIFY(list->isVisible());
        const int cell = list->cellSize();
        QTest::mouseClick(list, Qt::RightButton, Qt::NoModifier,
                          list->cellPosition(index) + QPoint(cell / 2, cell / 2));
        clickMenuEntry(list->menu(), entry);
    }

    // In the map sprites dock: a sprite of the bank, or an animation by name.
    void chooseSpriteToPlace(int sprite)
    {
        clickDockTab(QStringLiteral("Map Sprites"));
        QListView *list = window->mapSpritesWindow()->selector()->spriteList();
        QVERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(sprite, 0)).center());
    }
    void chooseAnimationToPlace(const QString &name)
    {
        clickDockTab(QStringLiteral("Map Sprites"));
        QListWidget *list = window->mapSpritesWindow()->selector()->animationList()->list();
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchStartsWith);
        QVERIFY(!found.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(found.first()).center());
    }

    static QPoint at(MapEditor::View *view, QPoint mapPixel)
    {
        return view->grid()->gridGeometry().widgetPointFromMapPixel(mapPixel);
    }

    // A click on the map in the place-sprite mode.
    static void place(MapEditor::View *view, QPoint mapPixel)
    {
        QCOMPARE(view->grid()->mode(), Lumivex::Ui::PlaceSprite);
        QTest::mouseClick(view->grid(), Qt::LeftButton, Qt::NoModifier, at(view, mapPixel));
    }

    void saveTo(const QString &name)
    {
        const QString file = home.filePath(name);
        window->projectController()->setSaveFileChooser([file] { return file; });
        window->projectController()->save();
        QVERIFY(QFile::exists(file));
    }

    // The placed sprites of the map as the saved file holds them.
    QList<Map::PlacedSprite> savedSprites(const QString &name, const QUuid &mapId)
    {
        ProjectStore store;
        store.create(QStringLiteral("Saved"));
        if (!store.load(home.filePath(name)))
            return {};
        const QPointer<Map> map = store.project()->map(mapId);
        return map ? map->sprites() : QList<Map::PlacedSprite>();
    }

    // The browser's Delete on the item of that name.
    void deleteInBrowser(const QString &name)
    {
        ProjectTree *tree = window->projectWindow()->tree();
        QTreeWidgetItem *item = BrowserTesting::findItem(tree, name);
        QVERIFY2(item, qPrintable(name));
        BrowserTesting::deleteItem(tree, item);
    }

    // The browser's Delete on a bank that a step on the map "Cave" holds:
    // refused, with the map named.
    void bankDeleteRefused(const QString &name)
    {
        deleteInBrowser(name);
        MessageDialog *refusal = window->projectActions()->messageDialog();
        const QStringList texts = BrowserTesting::dialogTexts(refusal);
        QVERIFY2(
            texts.contains(QStringLiteral("You may not delete this Sprite Bank; it is used by the map \"Cave\"")),
            qPrintable(texts.join('|')));
        refusal->close();
    }

    void undo() { window->menus()->editMenu()->undoAction()->trigger(); }
    void redo() { window->menus()->editMenu()->redoAction()->trigger(); }

    TilePickerGrid *picker() { return window->tilePickerTool()->grid(); }

    QPoint tileCentre(int index) { return WindowGestures::tileCentre(picker(), index); }

    // A right click on a tile of the picker, then a click on the menu entry.
    void tileMenu(int index, const QString &entry)
    {
        QTest::mouseClick(picker(), Qt::RightButton, Qt::NoModifier, tileCentre(index));
        clickMenuEntry(picker()->contextMenu(), entry);
    }

    void dragTile(int from, int to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        WindowGestures::dragTile(picker(), from, to, modifiers);
    }

    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
    QPointer<SpriteBank> bank;
    QList<QByteArray> startTiles;
};

} // namespace

class TestStructuralUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tileStepsUndoneOutOfTimeOrder();
    void copyRedoneOutOfTimeOrder();
    void insertUndoKeepsLaterTileSettings();
    void spriteFrameUndoneAfterASpriteDeletion();
    void deletingAnAnimationTakesItsSprites();
    void outOfOrderUndoKeepsTheDrawingOrder();
    void brushFollowsTheTileSet_data();
    void brushFollowsTheTileSet();
    void spriteChoiceFollowsTheBank_data();
    void spriteChoiceFollowsTheBank();
    void bankNeededByAMapStepStays_data();
    void bankNeededByAMapStepStays();
    void bankNamedByAStepInsideAnotherStays_data();
    void bankNamedByAStepInsideAnotherStays();
    void redoneSpriteDeletionDrawsNoGoneSprite();
};

// An insert on one map's stack and a move on another's, undone in the other
// order: each takes back only its own change.
void TestStructuralUndo::tileStepsUndoneOutOfTimeOrder()
{
    Window w;
    QPointer<Map> first = w.newMap(QStringLiteral("M1"));
    QPointer<Map> second = w.newMap(QStringLiteral("M2"));
    w.openMap(first);
    w.openMap(second);
    const QList<QByteArray> shown = w.rowPictures(first);

    w.clickTab(DocumentKind::Map, first->id());
    w.tileMenu(3, QStringLiteral("Insert"));
    QUndoStack *firstStack = w.stack(DocumentKind::Map, first->id());
    QCOMPARE(firstStack->count(), 1);
    QCOMPARE(firstStack->undoText(), QStringLiteral("Insert Tile"));

    w.clickTab(DocumentKind::Map, second->id());
    w.dragTile(2, 7);
    QUndoStack *secondStack = w.stack(DocumentKind::Map, second->id());
    QCOMPARE(secondStack->undoText(), QStringLiteral("Move Tile"));
    QCOMPARE(w.tiles->count(), 9);
    QCOMPARE(w.rowPictures(first), shown);

    // The insert's undo leaves the move: tile 2 stays behind tile 6.
    w.clickTab(DocumentKind::Map, first->id());
    w.undo();
    QCOMPARE(w.tiles->count(), 8);
    const QList<QByteArray> moved{w.startTiles.at(0), w.startTiles.at(1), w.startTiles.at(3), w.startTiles.at(4),
                                  w.startTiles.at(5), w.startTiles.at(6), w.startTiles.at(2), w.startTiles.at(7)};
    QCOMPARE(w.tilePictures(), moved);
    QCOMPARE(w.rowPictures(first), shown);
    QCOMPARE(w.rowPictures(second), shown);

    w.clickTab(DocumentKind::Map, second->id());
    w.undo();
    QCOMPARE(w.tilePictures(), w.startTiles);
    for (const Map *map : {first.data(), second.data()}) {
        for (int x = 0; x < 8; ++x)
            QCOMPARE(map->tileLayer()->tileAt(QPoint(x, 0)).index, x);
    }

    // Redone the other way round, both are there again.
    w.redo();
    w.clickTab(DocumentKind::Map, first->id());
    w.redo();
    QCOMPARE(w.tiles->count(), 9);
    QCOMPARE(w.tilePictures().at(7), w.startTiles.at(2));
    QCOMPARE(w.rowPictures(first), shown);
    QCOMPARE(w.rowPictures(second), shown);
}

// A copy redone before an insert made ahead of it keeps its picture.
void TestStructuralUndo::copyRedoneOutOfTimeOrder()
{
    Window w;
    QPointer<Map> first = w.newMap(QStringLiteral("M1"));
    QPointer<Map> second = w.newMap(QStringLiteral("M2"));
    w.openMap(first);
    w.openMap(second);

    w.clickTab(DocumentKind::Map, first->id());
    w.tileMenu(3, QStringLiteral("Insert"));
    w.clickTab(DocumentKind::Map, second->id());
    w.dragTile(0, 6, Qt::ShiftModifier);   // tile 5 before the insert
    QCOMPARE(w.stack(DocumentKind::Map, second->id())->undoText(), QStringLiteral("Copy Tile"));
    QCOMPARE(indices(*w.tiles->image(6)), w.startTiles.at(0));

    w.undo();
    w.clickTab(DocumentKind::Map, first->id());
    w.undo();
    QCOMPARE(w.tilePictures(), w.startTiles);

    w.clickTab(DocumentKind::Map, second->id());
    w.redo();
    QCOMPARE(indices(*w.tiles->image(5)), w.startTiles.at(0));
    w.clickTab(DocumentKind::Map, first->id());
    w.redo();
    QCOMPARE(w.tiles->count(), 9);
    QCOMPARE(indices(*w.tiles->image(6)), w.startTiles.at(0));
    QCOMPARE(indices(*w.tiles->image(5)), w.startTiles.at(4));
}

// Attributes and values have no undo steps of their own, and a palette
// offset's step is on the tile set's history: the undo and redo of an earlier
// insert on the map's leave what the dock set since.
void TestStructuralUndo::insertUndoKeepsLaterTileSettings()
{
    Window w;
    QPointer<Map> map = w.newMap(QStringLiteral("Keep"));
    MapEditor::View *view = w.openMap(map);
    w.tileMenu(2, QStringLiteral("Insert"));
    QUndoStack *mapStack = w.stack(DocumentKind::Map, map->id());
    QCOMPARE(mapStack->undoText(), QStringLiteral("Insert Tile"));

    QTest::mouseDClick(w.picker(), Qt::LeftButton, Qt::NoModifier, w.tileCentre(5));
    TileWindow *dock = w.window->tileWindow();
    QCOMPARE(dock->tileIndex(), 6);
    const QPointer<Tile> tile = w.tiles->tile(5);
    for (Expandable *section : dock->findChildren<Expandable *>()) {
        if (section->windowTitle() == "Attributes")
            QTest::mouseClick(section->findChild<QToolButton *>("expandableHeader"), Qt::LeftButton);
    }
    QVERIFY(dock->sheet()->isVisible());
    QTest::mouseClick(dock->sheet()->deadly(), Qt::LeftButton);
    dock->sheet()->value()->selectAll();
    QTest::keyClicks(dock->sheet()->value(), "42");
    dock->paletteOffset()->selectAll();
    QTest::keyClicks(dock->paletteOffset(), "3");
    QCOMPARE(tile->attributes(), int(Tile::TA_DEADLY));
    QCOMPARE(tile->value(), 42);
    QCOMPARE(tile->offset(), 2);
    const QByteArray picture = indices(*tile->image());

    view->grid()->setFocus(Qt::MouseFocusReason);
    QCOMPARE(w.activeStack(), mapStack);
    w.undo();
    QCOMPARE(w.tiles->count(), 8);
    for (int round = 0; round < 2; ++round) {
        const int index = round == 0 ? 4 : 5;
        QCOMPARE(indices(*w.tiles->image(index)), picture);
        QCOMPARE(w.tiles->tile(index)->attributes(), int(Tile::TA_DEADLY));
        QCOMPARE(w.tiles->tile(index)->value(), 42);
        QCOMPARE(w.tiles->tileOffset(index), 2);
        QCOMPARE(w.tiles->tile(3)->attributes(), 0);
        if (round == 0)
            w.redo();
    }
    QCOMPARE(w.tiles->count(), 9);
}

// A frame edit on the bank's stack and a sprite deletion on a map's, undone in
// time order and then out of it: the cell shows the sprite it showed.
void TestStructuralUndo::spriteFrameUndoneAfterASpriteDeletion()
{
    Window w;
    QPointer<SpriteAnim> walk = w.bank->addAnimation();
    walk->setName(QStringLiteral("Walk"));
    walk->frame(0)->setCellIndex(0, 0, 4);
    QCoreApplication::processEvents();   // the history follows the animation from here on
    QPointer<Map> map = w.newMap(QStringLiteral("Keep"));
    w.openMap(map);
    SpriteEditor::View *animations = w.openSpriteAnimations();
    QVERIFY(animations);
    QListWidget *list = animations->animationList()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    QCOMPARE(animations->frameEditor()->animation(), walk.data());
    const QByteArray fourth = indices(w.bank->spriteImage(4));

    // Sprite 3 dragged from the sprite dock into the cell: the press puts the
    // focus into the dock; the drop is handed over as the window system would.
    w.clickDockTab(QStringLiteral("Sprites"));
    SpriteEditor::SpriteList *sprites = w.window->spriteWindow()->spriteList();
    QTest::mouseClick(sprites, Qt::LeftButton, Qt::NoModifier,
                      sprites->cellPosition(3) + QPoint(sprites->cellSize() / 2, sprites->cellSize() / 2));
    QMimeData data;
    data.setData(SpriteEditor::SpriteList::MimeType, SpriteEditor::SpriteList::dragRecord(3));
    const int size = animations->frameEditor()->cellSize();
    const QPoint cell(size / 2, size / 2);
    QDragEnterEvent enter(cell, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(animations->frameEditor(), &enter);
    QDropEvent drop(QPointF(cell), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(animations->frameEditor(), &drop);
    QCOMPARE(walk->frame(0)->cell(0, 0).index, 3);
    QUndoStack *bankStack = w.stack(DocumentKind::SpriteBank, w.bank->id());
    QCOMPARE(bankStack->undoText(), QStringLiteral("Edit Frames"));

    // The deletion goes onto the map's stack, as it did while a click on a
    // tab left the focus in the sprite dock: the press into the dock now makes
    // the bank's stack active, so the map's is made active by hand here.
    w.clickTab(DocumentKind::Map, map->id());
    QUndoStack *mapStack = w.stack(DocumentKind::Map, map->id());
    QObject::connect(w.documents()->undoGroup(), &QUndoGroup::activeStackChanged, w.documents(),
                     [&w, mapStack] { w.documents()->undoGroup()->setActiveStack(mapStack); });
    w.spriteMenu(3, QStringLiteral("Delete"));
    QObject::disconnect(w.documents()->undoGroup(), &QUndoGroup::activeStackChanged, w.documents(), nullptr);
    QCOMPARE(mapStack->undoText(), QStringLiteral("Delete Sprite"));
    QCOMPARE(w.bank->count(), 5);
    QCOMPARE(walk->frame(0)->cell(0, 0).index, 0);

    w.clickTab(DocumentKind::SpriteBank, w.bank->id());
    w.undo();
    QCOMPARE(walk->frame(0)->cell(0, 0).index, 3);
    QCOMPARE(indices(w.bank->spriteImage(3)), fourth);

    w.clickTab(DocumentKind::Map, map->id());
    w.undo();
    QCOMPARE(w.bank->count(), 6);
    QCOMPARE(walk->frame(0)->cell(0, 0).index, 4);
    QCOMPARE(indices(w.bank->spriteImage(4)), fourth);
}

// The list's delete button makes one undo step on the bank's stack, which
// takes the sprites placed with the animation along and puts them back.
void TestStructuralUndo::deletingAnAnimationTakesItsSprites()
{
    Window w;
    QPointer<SpriteAnim> walk = w.bank->addAnimation();
    walk->setName(QStringLiteral("Walk"));
    const QUuid walkId = walk->id();
    QCoreApplication::processEvents();
    QPointer<Map> map = w.newMap(QStringLiteral("Keep"));
    MapEditor::View *view = w.openMap(map);
    w.chooseSpriteToPlace(1);
    Window::place(view, QPoint(0, 0));
    w.chooseAnimationToPlace(QStringLiteral("Walk"));
    Window::place(view, QPoint(16, 0));
    Window::place(view, QPoint(32, 0));
    w.chooseSpriteToPlace(2);
    Window::place(view, QPoint(48, 0));
    const QList<Map::PlacedSprite> placed = map->sprites();
    QCOMPARE(placed.size(), 4);
    QCOMPARE(placed.at(1).animation, walkId);
    QCOMPARE(placed.at(2).animation, walkId);
    w.chooseAnimationToPlace(QStringLiteral("Walk"));

    SpriteEditor::View *animations = w.openSpriteAnimations();
    QListWidget *list = animations->animationList()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    QPushButton *remove = nullptr;
    for (QPushButton *button : animations->animationList()->findChildren<QPushButton *>()) {
        if (button->toolTip() == "Delete the selected animation")
            remove = button;
    }
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!w.bank->animation(walkId));
    QCOMPARE(list->count(), 0);
    QUndoStack *bankStack = w.stack(DocumentKind::SpriteBank, w.bank->id());
    QCOMPARE(bankStack->count(), 1);
    QCOMPARE(bankStack->undoText(), QStringLiteral("Delete Animation"));
    QCOMPARE(map->sprites(), (QList<Map::PlacedSprite>{placed.at(0), placed.at(3)}));

    // Chosen for placing before, the animation is placed no more.
    w.clickTab(DocumentKind::Map, map->id());
    QTest::mouseClick(view->grid(), Qt::LeftButton, Qt::NoModifier, Window::at(view, QPoint(0, 24)));
    QCOMPARE(map->sprites().size(), 2);
    w.clickTab(DocumentKind::SpriteBank, w.bank->id());

    w.saveTo(QStringLiteral("castle.lumivex"));
    const QList<Map::PlacedSprite> saved = w.savedSprites(QStringLiteral("castle.lumivex"), map->id());
    QCOMPARE(saved.size(), 2);
    for (const Map::PlacedSprite &sprite : saved)
        QVERIFY(sprite.animation != walkId);

    w.undo();
    QCOMPARE(w.bank->animation(walkId), walk);
    QCOMPARE(list->count(), 1);
    QCOMPARE(map->sprites(), placed);
    w.saveTo(QStringLiteral("castle.lumivex"));
    QCOMPARE(w.savedSprites(QStringLiteral("castle.lumivex"), map->id()), placed);

    // Redone, it takes a sprite placed since as well, and its undo brings it back on top.
    w.clickTab(DocumentKind::Map, map->id());
    w.chooseAnimationToPlace(QStringLiteral("Walk"));
    Window::place(view, QPoint(0, 24));
    const QList<Map::PlacedSprite> five = map->sprites();
    QCOMPARE(five.size(), 5);
    w.clickTab(DocumentKind::SpriteBank, w.bank->id());
    w.redo();
    QCOMPARE(map->sprites(), (QList<Map::PlacedSprite>{placed.at(0), placed.at(3)}));
    w.undo();
    QCOMPARE(map->sprites(), five);
}

// A sprite taken off by a bank deletion comes back under the sprite that was
// drawn over it, though a map step was made in between.
void TestStructuralUndo::outOfOrderUndoKeepsTheDrawingOrder()
{
    Window w;
    QPointer<Map> map = w.newMap(QStringLiteral("Keep"));
    w.openSpriteAnimations();   // the sprite dock shows the bank
    MapEditor::View *view = w.openMap(map);
    w.chooseSpriteToPlace(3);
    Window::place(view, QPoint(60, 40));   // C
    w.chooseSpriteToPlace(1);
    Window::place(view, QPoint(16, 16));   // A
    w.chooseSpriteToPlace(2);
    Window::place(view, QPoint(48, 16));   // B
    QCOMPARE(map->sprites().size(), 3);
    const QPoint c = map->sprites().at(0).position;
    const QPoint a = map->sprites().at(1).position;

    // B dragged over A: it is drawn on top of it.
    MapEditor::MapGrid *grid = view->grid();
    const QPoint from = Window::at(view, map->sprites().at(2).position + QPoint(4, 4));
    const QPoint to = Window::at(view, a + QPoint(8, 4));
    QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent drag(QEvent::MouseMove, to, grid->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &drag);
    QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, to);
    const QList<Map::PlacedSprite> start = map->sprites();
    QVERIFY(start.at(2).position != QPoint(48, 16));
    QCOMPARE(start.at(2).sprite, 2);

    // A's bank sprite goes, and A with it; then C is deleted on the map.
    w.spriteMenu(1, QStringLiteral("Delete"));
    QUndoStack *bankStack = w.stack(DocumentKind::SpriteBank, w.bank->id());
    QCOMPARE(bankStack->undoText(), QStringLiteral("Delete Sprite"));
    QCOMPARE(map->sprites().size(), 2);
    const QPoint onC = Window::at(view, c + QPoint(4, 4));
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, onC);
    QMouseEvent hover(QEvent::MouseMove, onC, grid->mapToGlobal(onC), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &hover);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QUndoStack *mapStack = w.stack(DocumentKind::Map, map->id());
    QCOMPARE(mapStack->undoText(), QStringLiteral("Delete Sprite"));
    QCOMPARE(map->sprites().size(), 1);

    // Undone on the bank's stack: A is under B again, as it was.
    SpriteEditor::SpriteList *sprites = w.window->spriteWindow()->spriteList();
    QTest::mouseClick(sprites, Qt::LeftButton, Qt::NoModifier,
                      sprites->cellPosition(0) + QPoint(sprites->cellSize() / 2, sprites->cellSize() / 2));
    QCOMPARE(w.activeStack(), bankStack);
    w.undo();
    QCOMPARE(map->sprites(), (QList<Map::PlacedSprite>{start.at(1), start.at(2)}));
    w.saveTo(QStringLiteral("order.lumivex"));
    QCOMPARE(w.savedSprites(QStringLiteral("order.lumivex"), map->id()),
             (QList<Map::PlacedSprite>{start.at(1), start.at(2)}));

    // And C goes back under both.
    view->grid()->setFocus(Qt::MouseFocusReason);
    QCOMPARE(w.activeStack(), mapStack);
    w.undo();
    QCOMPARE(map->sprites(), start);
}

void TestStructuralUndo::brushFollowsTheTileSet_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("brush");   // -1: nothing is chosen any more
    QTest::newRow("earlier tile deleted") << 7 << "delete 3" << 6;
    QTest::newRow("tile inserted before it") << 7 << "insert 3" << 8;
    QTest::newRow("chosen tile moved") << 7 << "move 7 to 1" << 1;
    QTest::newRow("insert undone and redone") << 7 << "insert 3, undo, redo" << 8;
    QTest::newRow("chosen tile deleted") << 3 << "delete 3" << -1;
}

// The tile clicked in the picker stays the tile the map's brush paints, and
// the picker's selection with it, whatever the picker does to the tile set;
// a deleted one is chosen no more, and nothing paints past the set's end.
void TestStructuralUndo::brushFollowsTheTileSet()
{
    QFETCH(int, chosen);
    QFETCH(QString, change);
    QFETCH(int, brush);
    Window w;
    QPointer<Map> map = w.newMap(QStringLiteral("Cave"));
    MapEditor::View *view = w.openMap(map);
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::Draw);
    QTest::mouseClick(w.picker(), Qt::LeftButton, Qt::NoModifier, w.tileCentre(chosen));
    QCOMPARE(view->grid()->currentTileIndex(), chosen);

    if (change == QStringLiteral("delete 3")) {
        w.tileMenu(3, QStringLiteral("Delete"));
    } else if (change.startsWith(QStringLiteral("insert 3"))) {
        w.tileMenu(3, QStringLiteral("Insert"));
        if (change.endsWith(QStringLiteral("redo"))) {
            w.undo();
            QCOMPARE(view->grid()->currentTileIndex(), chosen);
            w.redo();
        }
    } else {
        w.dragTile(7, 1);
    }
    QCOMPARE(w.picker()->selectedIndex(), brush);
    QCOMPARE(view->grid()->currentTileIndex(), brush);

    const QPoint cell(2, 3);
    QTest::mouseClick(view->grid(), Qt::LeftButton, Qt::NoModifier, Window::at(view, cell * 8 + QPoint(4, 4)));
    const TileMap::TileData painted = map->tileLayer()->tileAt(cell);
    if (brush < 0) {
        QVERIFY(!painted.set);
        QCOMPARE(painted.index, 0);
        return;
    }
    QVERIFY(painted.set);
    QCOMPARE(painted.index, brush);
    QCOMPARE(indices(*w.tiles->image(painted.index)), w.startTiles.at(chosen));
}

void TestStructuralUndo::spriteChoiceFollowsTheBank_data()
{
    QTest::addColumn<int>("chosen");    // -1: the animation "Walk"
    QTest::addColumn<int>("deleted");   // -1: the bank, from the browser
    QTest::addColumn<int>("placed");    // -1: nothing is placed
    QTest::newRow("earlier sprite deleted") << 5 << 2 << 4;
    QTest::newRow("chosen sprite deleted") << 2 << 2 << -1;
    QTest::newRow("bank of the chosen sprite deleted") << 2 << -1 << -1;
    QTest::newRow("bank of the chosen animation deleted") << -1 << -1 << -1;
}

// The sprite chosen in the map sprites dock stays the sprite a click on the
// map places when the sprite dock deletes another, and the placed sprite
// names a sprite of the bank in the saved file. A deleted sprite, or a
// deleted bank, is chosen no more.
void TestStructuralUndo::spriteChoiceFollowsTheBank()
{
    QFETCH(int, chosen);
    QFETCH(int, deleted);
    QFETCH(int, placed);
    Window w;
    QPointer<Map> map = w.newMap(QStringLiteral("Keep"));
    if (chosen < 0) {
        w.bank->addAnimation()->setName(QStringLiteral("Walk"));
        QCoreApplication::processEvents();
    }
    w.openSpriteAnimations();   // the sprite dock shows the bank
    MapEditor::View *view = w.openMap(map);
    if (chosen < 0)
        w.chooseAnimationToPlace(QStringLiteral("Walk"));
    else
        w.chooseSpriteToPlace(chosen);
    QVERIFY(view->grid()->spriteToPlace());
    const QByteArray picture = indices(w.bank->spriteImage(qMax(chosen, 0)));

    if (deleted < 0) {
        w.deleteInBrowser(QStringLiteral("Heroes"));
        QVERIFY(!w.bank);
    } else {
        w.spriteMenu(deleted, QStringLiteral("Delete"));
        QCOMPARE(w.bank->count(), 5);
    }
    QListView *list = w.window->mapSpritesWindow()->selector()->spriteList();
    QCOMPARE(list->currentIndex().row(), placed);

    w.clickTab(DocumentKind::Map, map->id());
    Window::place(view, QPoint(20, 20));
    if (placed < 0) {
        QVERIFY(map->sprites().isEmpty());
        return;
    }
    QCOMPARE(map->sprites().size(), 1);
    QCOMPARE(map->sprites().first().sprite, placed);
    QCOMPARE(indices(w.bank->spriteImage(placed)), picture);
    w.saveTo(QStringLiteral("sprites.lumivex"));
    const QList<Map::PlacedSprite> saved = w.savedSprites(QStringLiteral("sprites.lumivex"), map->id());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().sprite, placed);
}

void TestStructuralUndo::bankNeededByAMapStepStays_data()
{
    QTest::addColumn<QString>("step");   // what takes the placed sprite off the map
    QTest::newRow("placement undone") << "undo";
    QTest::newRow("bottom row removed") << "Remove the bottom row";
    QTest::newRow("map resized to 8x5") << "resize";
}

// A bank made by Sprites > Import while a map is shown, which the map's view
// does not list: a sprite of it is placed on the bottom row, and a step takes
// it off again. No map shows the bank's sprites, but the map's history can
// give one back: the browser refuses to delete the bank, naming the map, and
// the sprite comes back, as the saved file has it.
void TestStructuralUndo::bankNeededByAMapStepStays()
{
    QFETCH(QString, step);
    Window w;
    QPointer<Map> map = w.newMap(QStringLiteral("Cave"));
    MapEditor::View *view = w.openMap(map);

    const QString file = w.home.filePath(QStringLiteral("bats.spr"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(2 * SpriteBank::SpriteBytes, char(5)));
    }
    SpriteMenu *menu = w.window->menus()->spriteMenu();
    menu->importAction()->trigger();
    chooseFile(menu->importFileDialog(), file);
    SpriteEditor::ImportBinaryDialog *dialog = menu->binaryDialog();
    QVERIFY(dialog->isVisible());
    if (dialog->appendBox()->isChecked())
        QTest::mouseClick(dialog->appendBox(), Qt::LeftButton);
    QPushButton *ok = WindowGestures::buttonWithText(dialog, QStringLiteral("Ok"));
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QPointer<SpriteBank> bats;
    for (const QPointer<SpriteBank> &bank : w.project()->spriteBanks()) {
        if (bank && bank->name() == QStringLiteral("bats"))
            bats = bank;
    }
    QVERIFY(bats);
    const QUuid batsId = bats->id();

    // The new bank in the map sprites dock's bank box, then its first sprite.
    w.clickDockTab(QStringLiteral("Map Sprites"));
    QComboBox *banks = w.window->mapSpritesWindow()->selector()->bankBox();
    const int wanted = banks->findText(QStringLiteral("bats"));
    QVERIFY(wanted >= 0);
    while (banks->currentIndex() != wanted)
        QTest::keyClick(banks, banks->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    w.chooseSpriteToPlace(0);
    w.clickTab(DocumentKind::Map, map->id());
    const QPoint bottomRow(16, 40);
    Window::place(view, bottomRow);
    QCOMPARE(map->sprites().size(), 1);
    QCOMPARE(map->sprites().first().bank, batsId);

    if (step == QStringLiteral("undo")) {
        w.undo();
    } else if (step == QStringLiteral("resize")) {
        QTest::mouseClick(view->toolPalette()->button(Lumivex::Ui::Resize), Qt::LeftButton);
        ResizeMapDialog *resize = view->resizeDialog();
        QVERIFY(resize->isVisible());
        const QList<QSpinBox *> boxes = resize->findChildren<QSpinBox *>();
        QCOMPARE(boxes.size(), 2);
        boxes.at(1)->selectAll();
        QTest::keyClicks(boxes.at(1), QStringLiteral("5"));
        // Anchored at the top: the bottom row goes.
        auto *anchors = resize->findChild<QButtonGroup *>();
        const int top = int(Qt::AlignTop | Qt::AlignHCenter);
        QVERIFY(anchors && anchors->button(top));
        QTest::mouseClick(anchors->button(top), Qt::LeftButton);
        QCOMPARE(resize->anchor(), top);
        QPushButton *done = WindowGestures::buttonWithText(resize, QStringLiteral("Ok"));
        QVERIFY(done);
        QTest::mouseClick(done, Qt::LeftButton);
    } else {
        QPushButton *edge = buttonWithToolTip(view->verticalBar(), step);
        QVERIFY(edge);
        QTest::mouseClick(edge, Qt::LeftButton);
    }
    QVERIFY(map->sprites().isEmpty());

    // The question is answered Delete wherever one is asked.
    w.bankDeleteRefused(QStringLiteral("bats"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(bats);
    QVERIFY(BrowserTesting::findItem(w.window->projectWindow()->tree(), QStringLiteral("bats")));

    w.clickTab(DocumentKind::Map, map->id());
    if (step == QStringLiteral("undo"))
        w.redo();
    else
        w.undo();
    QCOMPARE(map->sprites().size(), 1);
    QCOMPARE(map->sprites().first().bank, batsId);
    QCOMPARE(map->sprites().first().position, bottomRow);
    w.saveTo(QStringLiteral("bats.lumivex"));
    const QList<Map::PlacedSprite> saved = w.savedSprites(QStringLiteral("bats.lumivex"), map->id());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().bank, batsId);
}

void TestStructuralUndo::bankNamedByAStepInsideAnotherStays_data()
{
    QTest::addColumn<QString>("wrap");
    QTest::newRow("map step nested in another step") << "nested";
    QTest::newRow("map step moved from a deleted map") << "moved";
}

// A map step that took a bank's only placed sprite, held by another step on
// the history of the map "Cave": the browser refuses to delete the bank.
void TestStructuralUndo::bankNamedByAStepInsideAnotherStays()
{
    QFETCH(QString, wrap);
    Window w;
    const QPointer<Map> cave = w.newMap(QStringLiteral("Cave"));
    const QPointer<SpriteBank> bats =
        w.project()->createSpriteBank(Lumivex::EightBit, QStringLiteral("Bats"), w.palette->id());
    const QPointer<Map> source = wrap == "moved" ? w.newMap(QStringLiteral("Gone")) : cave;
    Map::PlacedSprite bat;
    bat.bank = bats->id();
    source->addSprite(bat);
    Map::State before = source->state();
    source->setSprites({});
    auto *step = new MapEditCommand(QStringLiteral("Delete Sprite"), source, std::move(before), source->state());
    QUndoStack *stack = w.stack(DocumentKind::Map, cave->id());
    if (wrap == "nested") {
        stack->beginMacro(QStringLiteral("Clear"));
        stack->push(step);
        stack->endMacro();
    } else {
        const auto owner = std::make_shared<QUndoStack>();
        owner->push(step);
        QVERIFY(w.project()->deleteMap(source->id()));
        stack->push(new MovedStep(owner, step));
    }
    QCOMPARE(stack->count(), 1);

    w.bankDeleteRefused(QStringLiteral("Bats"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(bats);
}

// A sprite deletion redone while the bank's animations are in a tab: the
// animation list redraws once the frames have followed, so no frame is drawn
// naming the sprite that has just gone.
void TestStructuralUndo::redoneSpriteDeletionDrawsNoGoneSprite()
{
    Window w;
    QPointer<SpriteAnim> walk = w.bank->addAnimation();
    walk->setName(QStringLiteral("Walk"));
    walk->frame(0)->setCellIndex(0, 0, 5);
    QCoreApplication::processEvents();   // the history follows the animation from here on
    SpriteEditor::View *animations = w.openSpriteAnimations();
    QVERIFY(animations);
    QListWidget *list = animations->animationList()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());

    w.spriteMenu(0, QStringLiteral("Delete"));
    QCOMPARE(w.bank->count(), 5);
    QCOMPARE(walk->frame(0)->cell(0, 0).index, 4);
    w.clickTab(DocumentKind::SpriteBank, w.bank->id());
    w.undo();
    QCOMPARE(walk->frame(0)->cell(0, 0).index, 5);

    WindowTour::MessageLog log;
    w.redo();
    animations->grab();
    QCOMPARE(w.bank->count(), 5);
    QCOMPARE(walk->frame(0)->cell(0, 0).index, 4);
    QCOMPARE(log.drawingFaults(), QStringList());
}

LUMIVEX_TEST_MAIN(TestStructuralUndo)

} // namespace tst_structuralundo

#include "tst_structuralundo.moc"
