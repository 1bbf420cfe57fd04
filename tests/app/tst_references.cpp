/*
 * Checks that references between project objects hold up when things are deleted, saved or loaded.
 * Deleting a block takes its map placements as one undoable step. A sprite bank placed on maps
 * cannot be deleted from the browser. A saved file with dangling references opens with a listed
 * report and is repaired. Tile indices past the end draw blank, and block pictures survive the
 * deletion of a tile. Each test builds its project in a Window fixture, drives the UI with
 * simulated clicks and menu actions, and compares model state or grabbed images with snapshots
 * taken beforehand.
 */
#include "app/mainwindow.h"

#include "editors/map/animationlistwidget.h"
#include "editors/map/blockanimationeditorwidget.h"
#include "editors/map/blockeditorview.h"
#include "editors/map/frameeditorwidget.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/spriteanimationeditor.h"
#include "editors/pixel/tilepickergrid.h"
#include "editors/pixel/tilepickertool.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "storage/projectstore.h"
#include "tests/pixel/pixelindices.h"

#include "browsertesting.h"
#include "temporaryhome.h"
#include "tests/map/menuclicks.h"
#include "tests/testmain.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

namespace tst_references {

using BrowserTesting::contextMenu;
using BrowserTesting::findItem;

namespace {

// Builds one map sprite placement from its parts. The tests pair a null animation with a sprite
// index, and an animation id with sprite -1.
Map::PlacedSprite placedSprite(const QUuid &bank, int sprite, QPoint position, const QUuid &animation = QUuid())
{
    Map::PlacedSprite placed;
    placed.bank = bank;
    placed.sprite = sprite;
    placed.animation = animation;
    placed.position = position;
    return placed;
}

// Block ids placed on a map, in the order of the map's animation list. They are read from
// stateWithoutCells, so the cell grid plays no part. Duplicates stay, so two placements of one
// block give its id twice.
QList<QUuid> placedBlocks(const Map *map)
{
    QList<QUuid> ids;
    for (const Map::PlacedAnimation &placement : map->stateWithoutCells().animations)
        ids.append(placement.animation);
    return ids;
}

// An 8x8 indexed tile filled with value, with one pixel at (2, 5) set to value + 100, so a tile is
// not the same all over. For value 23 the fill is 23 and the marked pixel is 123.
QImage filled(int value, const Palette *palette)
{
    QImage image(8, 8, QImage::Format_Indexed8);
    image.setColorTable(palette->colourTable());
    image.fill(uint(value));
    image.setPixel(2, 5, uint(value + 100));
    return image;
}

// The pictures every cell of every block of the set shows, blocks by name.
QList<QByteArray> blockPictures(const MapObjects *blocks)
{
    // Sorting by name makes the result independent of the set's own order. A comparison after a
    // deletion or a reload then fails only when some cell's picture changed. Every cell's tile is
    // read with the same fixed arguments and reduced to its index bytes by indices().
    QList<QPointer<TileAnimation>> sorted = blocks->animations();
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a->name() < b->name(); });
    QList<QByteArray> pictures;
    for (const QPointer<TileAnimation> &block : sorted) {
        for (const QPointer<AnimationFrame> &frame : block->frames()) {
            for (const AnimationFrame::Row &row : frame->cells()) {
                for (const AnimationFrame::Cell &cell : row)
                    pictures << indices(blocks->tileSet()->tileImage(cell.index, false, false, false, 0));
            }
        }
    }
    return pictures;
}

QStringList brokenTexts(const Project *project)
{
    QStringList texts;
    // The project's outstanding broken references as texts. The tests expect this to be empty
    // whenever a deletion or a load took the dangling entries away itself.
    for (const Project::BrokenReference &reference : project->brokenReferences())
        texts << reference.text;
    return texts;
}

// The texts a shown message dialog holds, header and details included.
QStringList dialogTexts(QDialog *dialog)
{
    QStringList texts;
    // A null or hidden dialog gives an empty list, so the caller's content checks fail with a
    // message instead of crashing.
    if (!dialog || !dialog->isVisible())
        return texts;
    // Only visible labels with text count, so labels the dialog keeps hidden do not show up in the
    // joined failure text.
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty() && label->isVisible())
            texts << label->text();
    }
    return texts;
}

// Answers the next message box that opens by clicking the button with that text.
void answerNextMessageBox(QObject *context, const QString &answer, QString &seen)
{
    // A zero-interval timer fires on every pass of the event loop, including the modal box's own
    // loop. That is how this reaches the box while the caller's click has not yet returned. It
    // must be armed before that click, and seen is captured by reference, so it must outlive the
    // box.
    auto *poll = new QTimer(context);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, context, [poll, answer, &seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Until a message box is the active modal widget, each tick does nothing and polling goes
        // on.
        if (!box)
            return;
        // Stopping makes it answer one box only. deleteLater defers the deletion because this runs
        // inside the timer's own timeout.
        poll->deleteLater();
        poll->stop();
        seen = box->text();
        // Buttons match on their exact text, mnemonic ampersand included, as in "&Yes". If none
        // matches, no button is clicked and the box stays open.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    poll->start();
}

// Adds helpers that drive the block editor and the tile picker to the browser-testing window with
// a project.
struct Window : BrowserTesting::WindowWithProject
{
    EditMenu *editMenu() const { return window->menus()->editMenu(); }

    // The block editor's frames of each block, chosen in its list by name.
    QList<QImage> shownFrames(BlockEditor::View *view, const QStringList &names) const
    {
        // One grabbed frame-editor image per name, in the order of names. A name that matches no
        // item, or more than one, gives an empty list, so the caller's size or equality check
        // fails.
        QList<QImage> shown;
        QListWidget *list = view->animationList()->list();
        for (const QString &name : names) {
            const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
            if (items.size() != 1)
                return {};
            // The click selects the block, and the frame editor then shows it before the grab.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
            shown << view->editor()->frameEditor()->grab().toImage();
        }
        return shown;
    }

    // A right click on a tile of the tile picker, then Delete in its menu.
    void deleteTileInPicker(int index) const
    {
        // The failed check records the failure and returns from this helper only; the calling test
        // goes on.
        TilePickerGrid *grid = window->tilePickerTool()->grid();
        QVERIFY(grid->isVisible());
        // Cells are 8 pixels times the zoom, and the click lands in the centre of a cell. With
        // zoom 2 and 5 columns, index 7 is column 2, row 1, clicked at (40, 24).
        const int cell = 8 * grid->zoom();
        const int columns = grid->gridSize(grid->width()).width();
        QTest::mouseClick(grid, Qt::RightButton, {}, QPoint((index % columns) * cell + cell / 2,
                                                            (index / columns) * cell + cell / 2));
        QMenu *menu = grid->contextMenu();
        QVERIFY(menu->isVisible());
        // The entry is found by its exact text and clicked at the centre of its geometry in the
        // menu.
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("Delete")) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        QFAIL("no Delete entry");
    }

    // Makes the block set the active block editor, then looks up its tab. The result is null if
    // that tab's widget is not a BlockEditor::View.
    BlockEditor::View *openBlockEditor(const QUuid &id) const
    {
        window->documentController()->setActiveBlockEditor(id);
        const int index = window->tabView()->findTab(DocumentKind::BlockSet, id);
        return qobject_cast<BlockEditor::View *>(window->tabView()->widget(index));
    }
};

} // namespace

class TestReferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void deletingABlockTakesItsPlacementsInOneStep();
    void deletingASpriteBankInUseIsRefused();
    void openingAFileWithBrokenReferencesSaysSo();
    void framesNamingTilesPastTheEndDrawBlank();
    void blocksKeepTheirPicturesThroughATileDeletion();
};

void TestReferences::initTestCase()
{
    // Set once before the first test, so every window the tests open sees the same application
    // name.
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

// The block editor's delete button, answered Yes: the block and its
// placements on every map go in one step of the block set's stack; undo puts
// them all back, redo takes them again with the placements made since.
void TestReferences::deletingABlockTakesItsPlacementsInOneStep()
{
    Window w;
    Project *project = w.project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Bricks"), palette, 16);
    const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Doors"), tiles->id());
    // The door gets two 2x1 frames, a delay and a map object type, so the check on its full state
    // after undo covers more than its name.
    QPointer<TileAnimation> door = blocks->addAnimation(QStringLiteral("Door"));
    door->setSize(QSize(2, 1));
    door->addFrame()->setCells({{{3, 0, false, false, false}, {4, 0, true, false, false}}});
    door->addFrame()->setCells({{{5, 0, false, false, false}, {6, 0, false, false, false}}});
    door->setDelay(3);
    door->setMapObjectType(HorizontalPlatform);
    // Lift stays, so what is left on the maps after the deletion shows that only the door's
    // placements went.
    const QPointer<TileAnimation> lift = blocks->addAnimation(QStringLiteral("Lift"));
    lift->addFrame();
    const QPointer<Map> cave = project->createMap(QStringLiteral("Cave"), tiles->id(), QSize(10, 8));
    const QPointer<Map> sky = project->createMap(QStringLiteral("Sky"), tiles->id(), QSize(10, 8));
    // Cave places the door twice around one lift, and sky places the door once: three door
    // placements across two maps.
    cave->placeAnimation(door, QPoint(1, 1));
    cave->placeAnimation(lift, QPoint(5, 5));
    cave->placeAnimation(door, QPoint(4, 2));
    sky->placeAnimation(door, QPoint(0, 7));
    // Snapshots taken before any UI action, compared after undo.
    const Map::State caveBefore = cave->state();
    const Map::State skyBefore = sky->state();
    const TileAnimation::State doorBefore = door->state();

    BlockEditor::View *view = w.openBlockEditor(blocks->id());
    QVERIFY(view);
    QListWidget *list = view->animationList()->list();
    const QList<QListWidgetItem *> items = list->findItems(QStringLiteral("Door"), Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    QString asked;
    // Armed before the delete click, because the question box opens inside that click.
    answerNextMessageBox(view, QStringLiteral("&Yes"), asked);
    QTest::mouseClick(buttonWithToolTip(view->animationList(), QStringLiteral("Delete the selected animation")),
                      Qt::LeftButton);
    QCOMPARE(asked, QStringLiteral("Are you sure you want to remove this animation?"));

    QUndoStack *stack = w.window->documentController()->undoStack(DocumentKind::BlockSet, blocks->id());
    // One entry on the block set's stack covers the block and all three placements, so a single
    // undo restores them together.
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), QStringLiteral("Delete Animation"));
    QVERIFY(!blocks->animation(door->id()));
    QCOMPARE(placedBlocks(cave), QList<QUuid>({lift->id()}));
    QVERIFY(placedBlocks(sky).isEmpty());
    // The placements went with the block, so nothing is left dangling to report.
    QCOMPARE(brokenTexts(project), QStringList());
    QVERIFY(list->findItems(QStringLiteral("Door"), Qt::MatchExactly).isEmpty());

    QVERIFY(w.editMenu()->undoAction()->isEnabled());
    w.editMenu()->undoAction()->trigger();
    // The QPointer still holds and equals the set's entry, so undo puts back the same object
    // rather than a new one.
    QVERIFY(door);
    QCOMPARE(blocks->animation(door->id()), door.data());
    QCOMPARE(door->state(), doorBefore);
    QCOMPARE(door->name(), QStringLiteral("Door"));
    QVERIFY(cave->state() == caveBefore);
    QVERIFY(sky->state() == skyBefore);
    QCOMPARE(list->findItems(QStringLiteral("Door"), Qt::MatchExactly).size(), 1);

    // Placed after the undo, and taken by the redo all the same.
    sky->placeAnimation(door, QPoint(6, 0));
    // Sky now holds two door placements; the new one was not there when the delete first ran.
    const Map::State skyWithTwo = sky->state();
    // Redo has to take the placement made after the undo as well, so it cannot just replay the
    // placements it first removed.
    w.editMenu()->redoAction()->trigger();
    QVERIFY(!blocks->animation(door->id()));
    QVERIFY(placedBlocks(sky).isEmpty());
    QCOMPARE(placedBlocks(cave), QList<QUuid>({lift->id()}));
    QCOMPARE(brokenTexts(project), QStringList());
    // Undoing again restores both sky placements and leaves cave as it first was.
    w.editMenu()->undoAction()->trigger();
    QVERIFY(sky->state() == skyWithTwo);
    QVERIFY(cave->state() == caveBefore);
}

// The browser's Delete entry on a sprite bank that maps place sprites of:
// refused with the maps named, and nothing changes.
void TestReferences::deletingASpriteBankInUseIsRefused()
{
    Window w;
    Project *project = w.project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Bricks"), palette, 16)->id();
    const QPointer<SpriteBank> heroes = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);
    const QPointer<SpriteAnim> walk = heroes->addAnimation();
    const QPointer<Map> cave = project->createMap(QStringLiteral("Cave"), tiles, QSize(8, 8));
    const QPointer<Map> sky = project->createMap(QStringLiteral("Sky"), tiles, QSize(8, 8));
    project->createMap(QStringLiteral("Empty"), tiles, QSize(8, 8));
    // Cave places sprite 0 directly, and sky places walk with sprite -1. "Empty" places nothing,
    // so the refusal must name only Cave and Sky.
    cave->addSprite(placedSprite(heroes->id(), 0, QPoint(8, 8)));
    sky->addSprite(placedSprite(heroes->id(), -1, QPoint(16, 0), walk->id()));

    QVERIFY(findItem(w.tree(), QStringLiteral("Heroes")));
    contextMenu(w.tree(), findItem(w.tree(), QStringLiteral("Heroes")), QStringLiteral("Delete"));
    MessageDialog *dialog = w.window->projectActions()->messageDialog();
    const QStringList texts = dialogTexts(dialog);
    // Texts are joined with '|' both for the title check and for a readable failure message.
    QVERIFY2(texts.join(QLatin1Char('|')).contains(QStringLiteral("Sprite Bank In Use")), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains(
                 QStringLiteral("You may not delete this Sprite Bank; it is used by the maps \"Cave\", \"Sky\"")),
             qPrintable(texts.join('|')));
    QVERIFY(heroes);
    QCOMPARE(project->spriteBank(heroes->id()), heroes);
    QVERIFY(findItem(w.tree(), QStringLiteral("Heroes")));
    QCOMPARE(cave->sprites().size(), 1);
    // Closed so the second attempt below can show that no dialog opens.
    dialog->close();

    // Once no map places its sprites, it goes.
    cave->removeSprite(0);
    sky->removeSprite(0);
    contextMenu(w.tree(), findItem(w.tree(), QStringLiteral("Heroes")), QStringLiteral("Delete"));
    QVERIFY(!dialog->isVisible());
    // The QPointer going null shows the bank object itself was destroyed.
    QVERIFY(!heroes);
    QVERIFY(!findItem(w.tree(), QStringLiteral("Heroes")));
}

// A file made by an older version, naming a sprite bank, an animation, sprites
// and a block it does not hold: it opens, one message tells what was taken
// out, and the project stays modified until saved without them.
void TestReferences::openingAFileWithBrokenReferencesSaysSo()
{
    TemporaryHome home;
    const QString file = home.filePath(QStringLiteral("old.lumivex"));
    {
        // The store and its project live only in this block, so the file is written and dropped
        // before the window opens it.
        ProjectStore store;
        Project *project = store.create(QStringLiteral("Old"), false);
        const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
        const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Bricks"), palette, 16);
        const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Doors"), tiles->id());
        const QPointer<TileAnimation> door = blocks->addAnimation(QStringLiteral("Door"));
        door->addFrame();
        const QPointer<SpriteBank> heroes =
            project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);
        // The expected report says the bank holds 2 sprites after this addition, so sprite 5 is
        // past its end.
        heroes->addSprite();
        const QPointer<SpriteAnim> walk = heroes->addAnimation();
        walk->setName(QStringLiteral("Walk"));
        walk->setWidth(2);
        // Walk's two cells name sprites 1 and 7. Only 7 lies past the end, so one cell is reported
        // and set to sprite 0.
        walk->frame(0)->setCells({{{1, 0, false, false, false}, {7, 0, false, false, false}}});
        const QPointer<Map> cave = project->createMap(QStringLiteral("Cave"), tiles->id(), QSize(10, 8));
        // Five placements: a valid sprite, an unknown bank, a valid animation, an unknown
        // animation and sprite 5 of 2. Three are taken off and two stay.
        cave->addSprite(placedSprite(heroes->id(), 1, QPoint(0, 0)));
        cave->addSprite(placedSprite(QUuid::createUuid(), 0, QPoint(8, 8)));
        cave->addSprite(placedSprite(heroes->id(), -1, QPoint(16, 8), walk->id()));
        cave->addSprite(placedSprite(heroes->id(), -1, QPoint(24, 8), QUuid::createUuid()));
        cave->addSprite(placedSprite(heroes->id(), 5, QPoint(32, 8)));
        cave->placeAnimation(door, QPoint(1, 1));
        // A placement of a random block id at cell (4, 4), beside the valid door, is taken off,
        // which leaves one placement.
        cave->addAnimation({QUuid::createUuid(), QRect(4, 4, 1, 1), 0, 0, 0});
        QVERIFY(store.saveAs(file));
    }

    Window w;
    Q_EMIT w.window->menus()->fileMenu()->openProject(file);
    Project *project = w.project();
    QVERIFY(project);
    QCOMPARE(project->name(), QStringLiteral("Old"));
    const QStringList texts = dialogTexts(w.window->messageDialog());
    QVERIFY2(texts.join('|').contains(QStringLiteral("Broken References")), qPrintable(texts.join('|')));
    // The details are the last visible label, one line per repair. Map entries come first, then
    // the bank's.
    const QString details = texts.value(texts.size() - 1);
    QCOMPARE(details.split(QLatin1Char('\n')),
             QStringList({
                 "Map \"Cave\": the sprite at (8, 8) names a sprite bank that does not exist: taken off",
                 "Map \"Cave\": the sprite at (24, 8) names an animation that sprite bank \"Heroes\" does not hold: "
                 "taken off",
                 "Map \"Cave\": the sprite at (32, 8) names sprite 5 of sprite bank \"Heroes\", which holds 2: "
                 "taken off",
                 "Map \"Cave\": the block at cell (4, 4) names a block that does not exist: taken off",
                 "Sprite bank \"Heroes\", animation \"Walk\": 1 frame cell names a sprite the bank does not "
                 "hold: now sprite 0",
             }));
    // The repairs were made at load, so no broken reference stays outstanding.
    QCOMPARE(brokenTexts(project), QStringList());
    const QPointer<Map> cave = project->maps().value(0);
    QCOMPARE(cave->sprites().size(), 2);
    QCOMPARE(cave->stateWithoutCells().animations.size(), 1);
    // The repairs changed the project, so it is dirty although nothing was edited.
    QVERIFY(w.controller()->isDirty());

    // Saved, the file holds none of it: it opens without a word.
    w.window->messageDialog()->close();
    // Saving writes the repaired project and clears the dirty state. Reopening then shows no
    // message and still finds two sprites.
    Q_EMIT w.window->menus()->fileMenu()->saveProject();
    QVERIFY(!w.controller()->isDirty());
    w.window->menus()->fileMenu()->closeAction()->trigger();
    Q_EMIT w.window->menus()->fileMenu()->openProject(file);
    QVERIFY(w.project());
    QVERIFY(!w.window->messageDialog()->isVisible());
    QCOMPARE(w.project()->maps().value(0)->sprites().size(), 2);
    QVERIFY(!w.controller()->isDirty());
}

// A file whose block frame names tile 11 of a set of 10 (as a tile deletion
// used to leave it) and whose sprite animation names a sprite past the bank's
// end opens in the window: every dock and editor draws, and the block editor
// shows the missing tile's cell blank beside the tile it does hold.
void TestReferences::framesNamingTilesPastTheEndDrawBlank()
{
    TemporaryHome home;
    const QString file = home.filePath(QStringLiteral("past.lumivex"));
    {
        ProjectStore store;
        Project *project = store.create(QStringLiteral("Past"), false);
        const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
        // A set of 10 tiles. Tile 2 is filled with 0xFF so its cell differs from the blank
        // background.
        const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Bricks"), palette, 10);
        QImage bright(8, 8, QImage::Format_Indexed8);
        bright.setColorTable(tiles->palette()->colourTable());
        bright.fill(0xFF);
        tiles->setTileImage(2, bright);
        const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Doors"), tiles->id());
        const QPointer<TileAnimation> door = blocks->addAnimation(QStringLiteral("Door"));
        door->setSize(QSize(2, 1));
        // Cell 0 names tile 2, which exists. Cell 1 names tile 11, past the end of the 10 tiles.
        door->addFrame()->setCells({{{2, 0, false, false, false}, {11, 0, false, false, false}}});
        const QPointer<SpriteBank> heroes =
            project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);
        heroes->addSprite();
        const QPointer<SpriteAnim> walk = heroes->addAnimation();
        walk->setName(QStringLiteral("Walk"));
        walk->setWidth(2);
        walk->frame(0)->setCells({{{1, 0, false, false, false}, {7, 0, false, false, false}}});
        const QPointer<Map> cave = project->createMap(QStringLiteral("Cave"), tiles->id(), QSize(10, 8));
        cave->placeAnimation(door, QPoint(1, 1));
        QVERIFY(store.saveAs(file));
    }

    Window w;
    Q_EMIT w.window->menus()->fileMenu()->openProject(file);
    QVERIFY(w.project());
    QCOMPARE(w.project()->name(), QStringLiteral("Past"));
    // The message the load showed is closed before the editors are opened.
    w.window->messageDialog()->close();

    BrowserTesting::doubleClick(w.tree(), findItem(w.tree(), QStringLiteral("Cave")));
    QVERIFY(qobject_cast<MapEditor::View *>(w.window->tabView()->currentWidget()));
    BrowserTesting::doubleClick(w.tree(), findItem(w.tree(), QStringLiteral("Heroes")));
    QVERIFY(qobject_cast<SpriteEditor::View *>(w.window->tabView()->currentWidget()));
    // Grabbing makes the sprite editor paint Walk, whose frame names sprite 7 of 2.
    w.window->tabView()->currentWidget()->grab();
    BrowserTesting::doubleClick(w.tree(), findItem(w.tree(), QStringLiteral("Doors")));
    auto *editor = qobject_cast<BlockEditor::View *>(w.window->tabView()->currentWidget());
    QVERIFY(editor);
    // Every dock is shown and grabbed, so each paints once with the broken data. A crash or a null
    // image fails the test.
    for (QDockWidget *dock : w.window->findChildren<QDockWidget *>()) {
        dock->show();
        QVERIFY(!dock->grab().isNull());
    }
    QVERIFY(!w.window->grab().isNull());

    // The block's thumbnail is in the editor's list; a click shows its frame.
    QListWidget *list = editor->animationList()->list();
    QCOMPARE(list->count(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    AnimationEditor::FrameEditorWidget *frames = editor->findChild<AnimationEditor::FrameEditorWidget *>();
    QVERIFY(frames);
    QVERIFY(frames->isVisible());
    QVERIFY(frames->isEnabled());
    const QImage shot = frames->grab().toImage();
    // Centres of the first two cells. With a cell size of 16 they are (8, 8) and (24, 8).
    const int cell = frames->cellSize();
    const QColor held = shot.pixelColor(cell / 2, cell / 2);
    const QColor missing = shot.pixelColor(cell + cell / 2, cell / 2);
    QCOMPARE(held, QColor(w.project()->tileSets().value(0)->palette()->colourTable().at(0x0F)));
    QCOMPARE(missing, QColor(Qt::black));   // the grid's own background
}

// A block whose frames show the last of 12 tiles, and a tile deleted in the
// picker: the blocks keep their pictures, the file saved then opens, and the
// block editor opened from the browser shows every cell as before.
void TestReferences::blocksKeepTheirPicturesThroughATileDeletion()
{
    Window w;
    Project *project = w.project();
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Bricks"), palette->id(), 12);
    // Tile i is filled with 20 + i, so all 12 differ: tile 11 is 31 with one pixel of 131.
    for (int i = 0; i < tiles->count(); ++i)
        tiles->setTileImage(i, filled(20 + i, palette));
    const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Doors"), tiles->id());
    const QPointer<TileAnimation> door = blocks->addAnimation(QStringLiteral("Door"));
    door->setSize(QSize(2, 1));
    // Tile 11, the last, is in both door frames and in the lift; tiles 5 and 2 appear too.
    door->addFrame()->setCells({{{11, 0, false, false, false}, {5, 0, false, false, false}}});
    door->addFrame()->setCells({{{2, 0, false, false, false}, {11, 0, false, false, false}}});
    const QPointer<TileAnimation> lift = blocks->addAnimation(QStringLiteral("Lift"));
    lift->addFrame()->setCells({{{11, 0, false, false, false}}});
    const QPointer<Map> hall = project->createMap(QStringLiteral("Hall"), tiles->id(), QSize(8, 6));
    // Picture snapshot taken before the deletion, compared after it and again after the reload.
    const QList<QByteArray> pictures = blockPictures(blocks);
    const QStringList names{QStringLiteral("Door"), QStringLiteral("Lift")};

    BrowserTesting::doubleClick(w.tree(), findItem(w.tree(), QStringLiteral("Doors")));
    BlockEditor::View *view = qobject_cast<BlockEditor::View *>(w.window->tabView()->currentWidget());
    QVERIFY(view);
    const QList<QImage> shown = w.shownFrames(view, names);
    QCOMPARE(shown.size(), 2);

    BrowserTesting::doubleClick(w.tree(), findItem(w.tree(), QStringLiteral("Hall")));
    // The picker is reached with the map editor open. Deleting tile 3 leaves 11 tiles, so index 11
    // is past the end, yet every cell must still show its picture.
    w.deleteTileInPicker(3);
    QCOMPARE(tiles->count(), 11);
    QCOMPARE(blockPictures(blocks), pictures);

    const QString file = w.home.filePath(QStringLiteral("doors.lumivex"));
    // The chooser returns a fixed path, so saving asks nothing.
    w.controller()->setSaveFileChooser([file] { return file; });
    w.controller()->save();
    QVERIFY(QFile::exists(file));
    w.window->menus()->fileMenu()->closeAction()->trigger();
    // Closing leaves no project, so the open below reads everything from the file.
    QVERIFY(!w.project());

    Q_EMIT w.window->menus()->fileMenu()->openProject(file);
    QVERIFY(w.project());
    const QPointer<MapObjects> opened = w.project()->blockLists().value(0);
    QVERIFY(opened);
    QCOMPARE(blockPictures(opened), pictures);
    BrowserTesting::doubleClick(w.tree(), findItem(w.tree(), QStringLiteral("Doors")));
    view = qobject_cast<BlockEditor::View *>(w.window->tabView()->currentWidget());
    QVERIFY(view);
    // The reopened editor must draw each block's frame pixel for pixel as it did before the
    // deletion.
    QCOMPARE(w.shownFrames(view, names), shown);
}

LUMIVEX_TEST_MAIN(TestReferences)

} // namespace tst_references

#include "tst_references.moc"
