/*
 * Tests that MapGrid edits reach the undo stack correctly, and that its clipboard, resize and
 * removal paths behave as expected. EditFixture gives each test a fresh map in which every cell
 * holds a different tile, plus a grid wired to its own undo stack. Data-driven rows carry
 * GridAction lambdas that run against that grid. Tests snapshot Map::State before and after an
 * action and compare the snapshots through undo and redo. beginEdit/endEdit brackets group changes
 * into one step; an inner bracket pushes nothing until the outermost one closes.
 */
#include "mapfixture.h"
#include "testtool.h"

#include "editors/map/mapanimator.h"
#include "editors/map/mapgrid.h"
#include "tests/heldwork.h"
#include "tests/mapcell.h"
#include "tests/testmain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <functional>

// QFETCH and QTest::addColumn need the std::function type registered as a metatype, or the
// GridAction columns cannot hold the row lambdas.
Q_DECLARE_METATYPE(std::function<void(MapEditor::MapGrid &)>)

namespace tst_mapgridedits {

using MapEditor::MapGrid;

namespace {

using GridAction = std::function<void(MapGrid &)>;

// A grid on a 6 x 4 map whose tile layer holds tile 1 + x + 6y in every cell,
// with a Draw and a Select tool that clears the selection when entered.
struct EditFixture
{
    // Declared first so it is built before the grid and destroyed after it, since members are
    // destroyed in reverse order.
    MapFixture f;
    QUndoStack stack;
    // Destroyed before stack and f, so the grid never outlives the undo stack or the map it points
    // at.
    MapGrid grid;

    explicit EditFixture(QSize size = QSize(6, 4))
        : f(size)
    {
        // Each cell gets a distinct index, so moved or lost cells show up in state comparisons.
        // With width 6, cell (1,1) holds 1 + 1 + 6 = 8, and that value recurs in later tests.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                f.tileLayer->setTile(QPoint(x, y), TileMap::TileData{1 + x + 6 * y, false, false, false, 0, true});
        // Draw is added before Select; copyKeepsPasteRect relies on Draw being the mode restored
        // after a copy.
        grid.addTool(std::make_shared<TestTool>(&grid, Lumivex::Ui::Draw));
        grid.addTool(std::make_shared<TestTool>(&grid, Lumivex::Ui::Select));
        // Gives the widget a real size, so pixel-based calls such as showRubberBand have a visible
        // area.
        grid.resize(400, 300);
        grid.setMap(f.map);
        // The stack is attached last, and the no-change rows check that it holds zero steps, so
        // setup leaves it empty.
        grid.setUndoStack(&stack);
    }

    // Snapshots compare by value, which lets tests check that undo restores the whole map and not
    // just one layer.
    Map::State state() const { return f.map->state(); }
};

} // namespace

class TestMapGridEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneStepPerEdit_data();
    void oneStepPerEdit();
    void nestedEditsPushOnce();
    void mixedEditUndoesExactly_data();
    void mixedEditUndoesExactly();
    void editWithoutStackOrMap();
    void animatorFramesAreNoEdit();
    void cutIsOneStep();
    void copyKeepsPasteRect();
    void copyAsImage();
    void copyAsImageTooLarge_data();
    void copyAsImageTooLarge();
    void largeCopyAsImageDrawnAside_data();
    void largeCopyAsImageDrawnAside();
    void mapFromSelection();
    void removeKeepsLastRowAndColumn_data();
    void removeKeepsLastRowAndColumn();
    void oversizedResizeRefused_data();
    void oversizedResizeRefused();
    void deleteHighlightedSprite();
    void removeHighlightedAnimation();
    void resetPaletteOffsetsIsNoStep();
};

void TestMapGridEdits::oneStepPerEdit_data()
{
    QTest::addColumn<GridAction>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changes");

    // Wraps an action so that it first sets the selection that fill and clear act on.
    auto selecting = [](QRect cells, GridAction then) {
        return GridAction([cells, then](MapGrid &grid) {
            grid.setSelection(cells);
            then(grid);
        });
    };
    QTest::newRow("fill") << selecting(QRect(1, 1, 2, 2), [](MapGrid &g) {
        g.setCurrentTileIndex(9);
        g.fillSelection();
    }) << "Fill" << true;
    // Cell (0,0) already holds tile 1, so this fill changes nothing and must push no step.
    QTest::newRow("fill with the tiles already there") << selecting(QRect(0, 0, 1, 1), [](MapGrid &g) {
        g.setCurrentTileIndex(1);
        g.fillSelection();
    }) << "" << false;
    // An index of -1 means no current tile, so nothing is filled.
    QTest::newRow("fill without a tile") << selecting(QRect(1, 1, 2, 2), [](MapGrid &g) {
        g.setCurrentTileIndex(-1);
        g.fillSelection();
    }) << "" << false;
    QTest::newRow("fill without a selection") << GridAction([](MapGrid &g) {
        g.setCurrentTileIndex(9);
        g.fillSelection();
    }) << "" << false;
    QTest::newRow("clear") << selecting(QRect(0, 0, 3, 1), [](MapGrid &g) { g.clearSelection(); }) << "Clear" << true;
    QTest::newRow("add rows") << GridAction([](MapGrid &g) { g.addRows(Lumivex::Begin, 2); }) << "Add Rows" << true;
    QTest::newRow("add no rows") << GridAction([](MapGrid &g) { g.addRows(Lumivex::Begin, 0); }) << "" << false;
    QTest::newRow("add columns") << GridAction([](MapGrid &g) { g.addColumns(Lumivex::End, 1); }) << "Add Columns" << true;
    QTest::newRow("remove rows") << GridAction([](MapGrid &g) { g.removeRows(Lumivex::End, 1); }) << "Remove Rows" << true;
    QTest::newRow("remove columns") << GridAction([](MapGrid &g) { g.removeColumns(Lumivex::Begin, 2); }) << "Remove Columns" << true;
    QTest::newRow("resize") << GridAction([](MapGrid &g) { g.resizeMap(QSize(3, 9), Qt::AlignCenter); }) << "Resize Map" << true;
    // The map is already 6 x 4, so this resize is a no-op with no step.
    QTest::newRow("resize to the same size") << GridAction([](MapGrid &g) { g.resizeMap(QSize(6, 4), Qt::AlignCenter); }) << "" << false;
    // Needs a sprite at index 0; oneStepPerEdit adds one before the snapshot is taken.
    QTest::newRow("sprite properties") << GridAction([](MapGrid &g) {
        g.setSelectedSprite(0);
        Map::PlacedSprite sprite = g.map()->sprites().first();
        sprite.name = "Hero";
        g.setSpriteProperties(sprite);
    }) << "Sprite Properties" << true;
    QTest::newRow("sprite properties without selection") << GridAction([](MapGrid &g) {
        Map::PlacedSprite sprite;
        sprite.name = "Hero";
        g.setSpriteProperties(sprite);
    }) << "" << false;
}

// Every operation leaves exactly one step with its text, or none when it
// changed nothing; undo returns the map to where it was.
void TestMapGridEdits::oneStepPerEdit()
{
    QFETCH(GridAction, action);
    QFETCH(QString, text);
    QFETCH(bool, changes);

    EditFixture e;
    // Added before taking the snapshot, so the sprite is part of the starting state and not of the
    // edit under test.
    e.f.map->addSprite(Map::PlacedSprite());
    const Map::State before = e.state();
    QSignalSpy resized(&e.grid, &MapGrid::mapResized);
    action(e.grid);
    // Each operation must close every bracket it opened, or later edits would merge into its step.
    QCOMPARE(e.grid.editDepth(), 0);
    QCOMPARE(e.stack.count(), changes ? 1 : 0);
    QCOMPARE(e.state() != before, changes);
    if (!changes)
        return;
    QCOMPARE(e.stack.text(0), text);
    const Map::State after = e.state();
    e.stack.undo();
    QCOMPARE(e.state(), before);
    e.stack.redo();
    QCOMPARE(e.state(), after);
    // Only shape-changing operations are required to emit mapResized; the others are not checked
    // for it.
    if (text.startsWith("Add") || text.startsWith("Remove") || text.startsWith("Resize"))
        QVERIFY(resized.count() >= 1);
}

void TestMapGridEdits::nestedEditsPushOnce()
{
    EditFixture e;
    // Opens an outer bracket, so the operations below nest inside it and push nothing themselves.
    e.grid.beginEdit();
    e.grid.setSelection(QRect(0, 0, 2, 2));
    e.grid.clearSelection();   // its own bracket is an inner one now
    e.grid.addRows(Lumivex::End, 1);
    e.grid.beginEdit();
    // Row 4 exists only because addRows just made the map 6 x 5.
    e.f.map->setTile(QPoint(5, 4), TileMap::TileData{3, false, false, false, 0, true});
    // The inner close still leaves the outer bracket open, so the stack stays empty.
    e.grid.endEdit("Inner");
    QCOMPARE(e.stack.count(), 0);
    // Only the outermost close pushes, and it uses its own text, not "Inner".
    e.grid.endEdit("Outer");
    QCOMPARE(e.stack.count(), 1);
    QCOMPARE(e.stack.text(0), QString("Outer"));
    QCOMPARE(e.grid.editDepth(), 0);

    // A close without an open edit is ignored.
    e.grid.endEdit("Stray");
    // The stray close must not let the depth go negative, or the next bracket would never push.
    QCOMPARE(e.grid.editDepth(), 0);
    QCOMPARE(e.stack.count(), 1);
}

void TestMapGridEdits::mixedEditUndoesExactly_data()
{
    QTest::addColumn<GridAction>("action");
    QTest::addColumn<bool>("changes");

    auto set = [](MapGrid &g, QPoint cell, int index) {
        g.map()->setTile(cell, TileMap::TileData{index, false, false, false, 0, true});
    };
    QTest::newRow("cells in several rows") << GridAction([set](MapGrid &g) {
        set(g, QPoint(0, 0), 30);
        set(g, QPoint(5, 0), 29);
        set(g, QPoint(2, 3), 28);
    }) << true;
    // 1 + 1 + 6 = 8 is the fixture's original value at (1,1), so the net change is nothing and no
    // step is expected.
    QTest::newRow("a cell changed and changed back") << GridAction([set](MapGrid &g) {
        set(g, QPoint(1, 1), 30);
        set(g, QPoint(1, 1), 1 + 1 + 6);
    }) << false;
    QTest::newRow("cells, rows added, cells") << GridAction([set](MapGrid &g) {
        set(g, QPoint(1, 1), 30);
        // The inserted row shifts every existing row down, so the cells set before and after it
        // sit in different layouts within one edit.
        g.addRows(Lumivex::Begin, 1);
        set(g, QPoint(2, 2), 29);
    }) << true;
    QTest::newRow("cells, a tile moved, cells") << GridAction([set](MapGrid &g) {
        set(g, QPoint(1, 1), 30);
        // A tile-set change between cell edits; undo must restore it together with the cells.
        g.map()->tileSet()->moveTile(3, 20);
        set(g, QPoint(0, 3), 29);
    }) << true;
    QTest::newRow("cells, resized, cells") << GridAction([set](MapGrid &g) {
        set(g, QPoint(4, 2), 30);
        // Changes the map to 4 x 6. The cell (3,5) set next exists only in the new shape.
        g.resizeMap(QSize(4, 6), Qt::AlignCenter);
        set(g, QPoint(3, 5), 29);
    }) << true;
    // The block is copied before (0,0) is changed, then pasted at (2,1), where it overlaps the
    // copied area.
    QTest::newRow("paste") << GridAction([set](MapGrid &g) {
        const std::unique_ptr<QMimeData> copied = g.map()->tileLayer()->mimeData(QRect(0, 0, 3, 2));
        set(g, QPoint(0, 0), 30);
        g.map()->paste(QPoint(2, 1), copied.get());
    }) << true;
}

// The layers keep only the rows an edit changes: whatever mix of cell, shape
// and numbering changes one edit holds, undo and redo give back the maps
// before and after it exactly.
void TestMapGridEdits::mixedEditUndoesExactly()
{
    QFETCH(GridAction, action);
    QFETCH(bool, changes);

    EditFixture e;
    const Map::State before = e.state();
    // The whole action runs inside one bracket, so every mix of changes has to come back as a
    // single step.
    e.grid.beginEdit();
    action(e.grid);
    e.grid.endEdit("Edit");
    QCOMPARE(e.stack.count(), changes ? 1 : 0);
    QCOMPARE(e.state() != before, changes);
    if (!changes)
        return;
    const Map::State after = e.state();
    e.stack.undo();
    QCOMPARE(e.state(), before);
    e.stack.redo();
    QCOMPARE(e.state(), after);
    // Returns the map to the starting state so the second part starts from a known map.
    e.stack.undo();
    QCOMPARE(e.state(), before);

    // Nothing is kept once the edit is closed: a later change outside an edit
    // leaves the next edit's step alone.
    e.f.map->setTile(QPoint(0, 1), TileMap::TileData{31, false, false, false, 0, true});
    const Map::State between = e.state();
    e.grid.beginEdit();
    e.f.map->setTile(QPoint(1, 0), TileMap::TileData{27, false, false, false, 0, true});
    e.grid.endEdit("Second");
    // Undo must land on the state that includes the unrecorded change, not on before; that proves
    // nothing was kept from earlier.
    e.stack.undo();
    QCOMPARE(e.state(), between);
}

void TestMapGridEdits::editWithoutStackOrMap()
{
    EditFixture e;
    // With no stack, edits still apply to the map but are not recorded anywhere.
    e.grid.setUndoStack(nullptr);
    e.grid.setSelection(QRect(0, 0, 1, 1));
    e.grid.clearSelection();
    // Clearing still wrote tile 0 to the map even though no stack was attached.
    QCOMPARE(e.f.tileLayer->tileAt(QPoint(0, 0)).index, 0);
    QCOMPARE(e.stack.count(), 0);

    // The stack gone while an edit is open.
    auto stack = std::make_unique<QUndoStack>();
    e.grid.setUndoStack(stack.get());
    e.grid.beginEdit();
    e.f.map->setTile(QPoint(1, 1), TileMap::TileData{3, false, false, false, 0, true});
    // The stack is destroyed while the bracket is open; the closing call below must still close it
    // and return the depth to 0.
    stack.reset();
    e.grid.endEdit("Paint");
    QCOMPARE(e.grid.editDepth(), 0);

    // Another map shown while an edit is open: the edit ends without a step,
    // rather than one made of two different maps.
    MapFixture other(QSize(3, 3));
    e.grid.setUndoStack(&e.stack);
    e.grid.beginEdit();
    e.f.map->setTile(QPoint(2, 2), TileMap::TileData{5, false, false, false, 0, true});
    // Switching maps closes the open bracket at once, so no step can mix the old and new maps.
    e.grid.setMap(other.map);
    QCOMPARE(e.grid.editDepth(), 0);
    // The bracket is already closed, so this close counts as stray and pushes nothing.
    e.grid.endEdit("Paint");
    QCOMPARE(e.stack.count(), 0);
    // A change outside any edit on the new map; the step recorded next must not include it.
    other.map->setTile(QPoint(1, 1), TileMap::TileData{5, false, false, false, 0, true});
    e.grid.setSelection(QRect(0, 0, 1, 1));
    e.grid.clearSelection();
    QCOMPARE(e.stack.count(), 1);
    e.stack.undo();
    // Undoing the clear leaves (1,1) at 5, because that change came before the recorded step.
    QCOMPARE(other.tileLayer->tileAt(QPoint(1, 1)).index, 5);
}

// Frames stamped by the animator while a stroke is open are not the user's
// edit: a stroke that changes nothing else records nothing.
void TestMapGridEdits::animatorFramesAreNoEdit()
{
    EditFixture e;
    TileAnimation *block = e.f.addBlock(3, 1);
    e.grid.beginEdit();
    e.f.map->placeAnimation(block, QPoint(0, 0));
    e.grid.endEdit("Place Animation");
    QCOMPARE(e.stack.count(), 1);

    MapEditor::MapAnimator animator;
    animator.setMap(e.f.map);
    e.grid.beginEdit();
    for (int i = 0; i < 5; ++i)
        animator.tick();
    // Confirms the ticks really rewrote the object layer, so the unchanged step count below is a
    // meaningful check.
    QCOMPARE(e.f.objectLayer->tileAt(QPoint(0, 0)).index, 1 + 4 * 1);
    e.grid.endEdit("Paint");
    // Only the earlier Place Animation step exists; the animator frames inside the bracket added
    // none.
    QCOMPARE(e.stack.count(), 1);

    // A real change during the animation is still recorded.
    e.grid.beginEdit();
    // An animator frame and a user change in the same bracket: the step is pushed because of the
    // user change alone.
    animator.tick();
    e.f.map->setTile(QPoint(5, 3), TileMap::TileData{2, false, false, false, 0, true});
    e.grid.endEdit("Paint");
    QCOMPARE(e.stack.count(), 2);
    QCOMPARE(e.stack.text(1), QString("Paint"));
}

void TestMapGridEdits::cutIsOneStep()
{
    EditFixture e;
    const Map::State before = e.state();
    // Puts the grid in Select mode, with a cell selection and a rubber band that the cut must
    // clear.
    e.grid.setMode(Lumivex::Ui::Select);
    e.grid.setSelection(QRect(1, 1, 2, 2));
    e.grid.showRubberBand(QRect(10, 10, 50, 50));
    // Copying and clearing happen as one undo step, checked by the single "Cut" entry.
    e.grid.cut();
    QCOMPARE(e.stack.count(), 1);
    QCOMPARE(e.stack.text(0), QString("Cut"));
    QVERIFY(!e.grid.selection().isValid());
    QVERIFY(!e.grid.isRubberBandVisible());
    // The paste rectangle keeps the cut area after the selection itself is gone.
    QCOMPARE(e.grid.pasteRect(), QRect(1, 1, 2, 2));
    // Cleared cells hold tile 0 as set cells.
    QCOMPARE(e.f.tileLayer->tileAt(QPoint(2, 2)), (TileMap::TileData{0, false, false, false, 0, true}));

    // The clipboard payload is read back, and its first cell is (1,1), which holds 1 + 1 + 6 = 8.
    const TileMap::ClipboardTiles copied = TileMap::fromMimeData(QGuiApplication::clipboard()->mimeData());
    QCOMPARE(copied.size, QSize(2, 2));
    QCOMPARE(copied.tileSetId, e.f.tiles->id());
    QCOMPARE(copied.cells.first().index, 1 + 1 + 6);

    e.stack.undo();
    QCOMPARE(e.state(), before);
}

void TestMapGridEdits::copyKeepsPasteRect()
{
    EditFixture e;
    e.grid.setSelection(QRect(2, 1, 3, 2));
    QSignalSpy modes(&e.grid, &MapGrid::modeChanged);
    // Copy changes no map data, so the stack stays empty while the paste rectangle follows the
    // selection.
    e.grid.copy();
    // Copy re-enters the mode before the last switch: Draw here.
    QCOMPARE(e.grid.mode(), Lumivex::Ui::Draw);
    QCOMPARE(e.grid.pasteRect(), QRect(2, 1, 3, 2));
    QCOMPARE(e.stack.count(), 0);
    QCOMPARE(TileMap::fromMimeData(QGuiApplication::clipboard()->mimeData()).size, QSize(3, 2));

    // Without a usable selection the clipboard is left alone.
    QGuiApplication::clipboard()->setText("keep");
    // An empty QRect is an invalid selection, so copy must not touch the "keep" text.
    e.grid.setSelection(QRect());
    e.grid.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("keep"));
}

void TestMapGridEdits::copyAsImage()
{
    EditFixture e;
    e.grid.setSelection(QRect(1, 0, 2, 3));
    const QList<QAction *> actions = e.grid.contextMenu()->actions();
    // The fourth context menu action copies the selection as an image.
    actions.at(3)->trigger();
    const QImage image = QGuiApplication::clipboard()->image();
    // A 2 x 3 cell selection at 8 pixels per cell gives a 16 x 24 image.
    QCOMPARE(image.size(), QSize(16, 24));
    // The palette id is stored as image text in braced form, so it can be matched again when the
    // image is pasted.
    QCOMPARE(image.text("paletteid"), e.f.palette->id().toString(QUuid::WithBraces));
    QVERIFY(image.text("paletteid").startsWith('{'));
    QCOMPARE(e.stack.count(), 0);
}

void TestMapGridEdits::copyAsImageTooLarge_data()
{
    QTest::addColumn<QSize>("cells");
    QTest::addColumn<bool>("copied");
    // 2049 cells × 8 = 16392 pixels, over the 16384 limit; 2048 cells give exactly 16384 and are
    // allowed.
    QTest::newRow("16392 pixels wide") << QSize(2049, 2) << false;
    QTest::newRow("16392 pixels high") << QSize(2, 2049) << false;
    QTest::newRow("16384 pixels wide") << QSize(2048, 2) << true;
}

// A selection whose picture would be too large is refused with a message, and
// the clipboard keeps what it held.
void TestMapGridEdits::copyAsImageTooLarge()
{
    QFETCH(QSize, cells);
    QFETCH(bool, copied);
    // A bare grid with no tools or undo stack is enough for copying an image.
    MapFixture f(cells);
    MapGrid grid;
    grid.resize(400, 300);
    grid.setMap(f.map);
    QSignalSpy error(&grid, &MapGrid::error);
    // Sentinel text, so the test can tell that a refused copy left the clipboard untouched.
    QGuiApplication::clipboard()->setText("keep");
    grid.setSelection(QRect(QPoint(0, 0), cells));
    grid.contextMenu()->actions().at(3)->trigger();
    QCOMPARE(error.count(), copied ? 0 : 1);
    if (copied) {
        // Multiplying a QSize scales both sides, which gives the expected image size of 8 pixels
        // per cell.
        QCOMPARE(QGuiApplication::clipboard()->image().size(), cells * 8);
        return;
    }
    QCOMPARE(error.first().first().toString(),
             QStringLiteral("The selection is too large to copy as an image: it would be %1 x %2 pixels, and at "
                            "most 16384 pixels a side can be copied.")
                 .arg(cells.width() * 8)
                 .arg(cells.height() * 8));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
}

void TestMapGridEdits::largeCopyAsImageDrawnAside_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("let") << false;
    QTest::newRow("cancelled") << true;
}

// A large selection is drawn on a worker with its progress on screen and the
// window handling events; a Cancel leaves the clipboard as it was.
void TestMapGridEdits::largeCopyAsImageDrawnAside()
{
    QFETCH(bool, cancel);
    MapFixture f(QSize(300, 280));
    // Fills every seventh row and every third column with varied cells, so the picture is not
    // uniform and a wrong copy would differ.
    for (int y = 0; y < 280; y += 7) {
        for (int x = 0; x < 300; x += 3)
            f.map->tileLayer()->setTile(QPoint(x, y), cell((x + y) % 4, 0, x % 2, y % 2));
    }
    MapGrid grid;
    grid.resize(400, 300);
    grid.setMap(f.map);
    // 290 × 280 cells make a 2320 × 2240 pixel image at 8 pixels per cell; the next assertions
    // show this runs as background work.
    const QRect selection(10, 0, 290, 280);
    grid.setSelection(selection);
    QGuiApplication::clipboard()->setText("keep");
    {
        // HeldWork lets the background job run or cancels it, depending on the row. Its scope ends
        // before the clipboard checks, so the work is finished by then.
        HeldWork held(cancel ? HeldWork::Cancel : HeldWork::Let);
        grid.contextMenu()->actions().at(3)->trigger();
        QCOMPARE(held.started(), 1);
        QVERIFY(held.ticks() >= 3);
        QCOMPARE(held.cancelled(), cancel);
    }
    // The progress display must be gone after the work ends, whether it completed or was
    // cancelled.
    QVERIFY(!shownProgress());
    if (cancel) {
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
        return;
    }
    const QImage copied = QGuiApplication::clipboard()->image();
    // The expected image is drawn directly from the layer, and the copied image must match it
    // pixel for pixel.
    const QImage expected = f.map->tileLayer()->image(selection, TileMap::CellPixels, -1);
    QCOMPARE(copied.size(), expected.size());
    QCOMPARE(copied.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

void TestMapGridEdits::mapFromSelection()
{
    EditFixture e;
    QSignalSpy create(&e.grid, &MapGrid::createMapFromSelection);
    // The third action emits nothing while there is no selection.
    e.grid.contextMenu()->actions().at(2)->trigger();
    QCOMPARE(create.count(), 0);
    e.grid.setSelection(QRect(0, 1, 4, 2));
    e.grid.contextMenu()->actions().at(2)->trigger();
    // The signal carries the source map id and the selection size, and the clipboard receives the
    // same 4 x 2 block.
    QCOMPARE(create.count(), 1);
    QCOMPARE(create.first().at(0).toUuid(), e.f.map->id());
    QCOMPARE(create.first().at(1).toSize(), QSize(4, 2));
    QCOMPARE(TileMap::fromMimeData(QGuiApplication::clipboard()->mimeData()).size, QSize(4, 2));
}

void TestMapGridEdits::removeKeepsLastRowAndColumn_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("expected");
    // Whether the user is told that the last row or column stays.
    QTest::addColumn<bool>("told");

    // Removing 10 of 3 rows stops at 1 row and tells the user that the last row stays.
    QTest::newRow("10 of 3 rows") << QSize(4, 3) << true << 10 << QSize(4, 1) << true;
    // Nothing can be removed from a 1-row map, yet the user is still told why.
    QTest::newRow("rows of a 1-row map") << QSize(4, 1) << true << 1 << QSize(4, 1) << true;
    QTest::newRow("2 of 5 rows") << QSize(4, 5) << true << 2 << QSize(4, 3) << false;
    QTest::newRow("10 of 3 columns") << QSize(3, 4) << false << 10 << QSize(1, 4) << true;
    QTest::newRow("columns of a 1-column map") << QSize(1, 4) << false << 3 << QSize(1, 4) << true;
    // A negative count removes nothing and produces no message.
    QTest::newRow("negative count") << QSize(3, 4) << false << -2 << QSize(3, 4) << false;
}

void TestMapGridEdits::removeKeepsLastRowAndColumn()
{
    QFETCH(QSize, size);
    QFETCH(bool, rows);
    QFETCH(int, count);
    QFETCH(QSize, expected);
    QFETCH(bool, told);

    EditFixture e(size);
    e.grid.setSelection(QRect(0, 0, size.width(), size.height()));
    QSignalSpy resized(&e.grid, &MapGrid::mapResized);
    QSignalSpy errors(&e.grid, &MapGrid::error);
    if (rows)
        e.grid.removeRows(Lumivex::End, count);
    else
        e.grid.removeColumns(Lumivex::End, count);
    QCOMPARE(e.f.tileLayer->size(), expected);
    QCOMPARE(e.f.objectLayer->size(), expected);
    // A step is pushed only when the size actually changed.
    QCOMPARE(e.stack.count(), expected == size ? 0 : 1);
    // mapResized comes even when nothing was removed.
    QCOMPARE(resized.count(), 1);
    QCOMPARE(resized.first().at(0).toSize(), expected);
    // A selection that covered the whole map shrinks to the new full size.
    QCOMPARE(e.grid.selection(), QRect(QPoint(0, 0), expected));
    QCOMPARE(errors.count(), told ? 1 : 0);
    if (told)
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("A map needs at least one row and one column."));
}

void TestMapGridEdits::oversizedResizeRefused_data()
{
    QTest::addColumn<QSize>("start");
    QTest::addColumn<GridAction>("action");
    QTest::addColumn<QSize>("expected");

    // 1025 columns is refused.
    QTest::newRow("resize past the cap") << QSize(6, 4)
        << GridAction([](MapGrid &g) { g.resizeMap(QSize(1025, 1024), Qt::AlignCenter); }) << QSize(6, 4);
    // 70000 × 70000 cells is about 4.9 billion, which does not fit in a 32-bit int.
    QTest::newRow("resize whose cell count overflows 32 bits") << QSize(6, 4)
        << GridAction([](MapGrid &g) { g.resizeMap(QSize(70000, 70000), Qt::AlignCenter); }) << QSize(6, 4);
    QTest::newRow("resize to no rows") << QSize(6, 4)
        << GridAction([](MapGrid &g) { g.resizeMap(QSize(6, 0), Qt::AlignCenter); }) << QSize(6, 4);
    QTest::newRow("resize to negative") << QSize(6, 4)
        << GridAction([](MapGrid &g) { g.resizeMap(QSize(-1, -1), Qt::AlignCenter); }) << QSize(6, 4);
    // 2 + 1023 rows would make 1025, so the add is refused and nothing changes.
    QTest::newRow("add rows past the cap") << QSize(1024, 2)
        << GridAction([](MapGrid &g) { g.addRows(Lumivex::End, 1023); }) << QSize(1024, 2);
    // 1024 + 2147483647 overflows int, and the add is refused instead of wrapping.
    QTest::newRow("add columns past the cap") << QSize(2, 1024)
        << GridAction([](MapGrid &g) { g.addColumns(Lumivex::End, 2147483647); }) << QSize(2, 1024);
}

// A size the program cannot hold is refused with a message, the map unchanged.
void TestMapGridEdits::oversizedResizeRefused()
{
    QFETCH(QSize, start);
    QFETCH(GridAction, action);
    QFETCH(QSize, expected);

    EditFixture e(start);
    QSignalSpy errors(&e.grid, &MapGrid::error);
    QSignalSpy resized(&e.grid, &MapGrid::mapResized);
    action(e.grid);
    QCOMPARE(errors.count(), 1);
    QVERIFY(!errors.first().at(0).toString().isEmpty());
    QCOMPARE(e.f.tileLayer->size(), expected);
    QCOMPARE(e.stack.count(), 0);
    QCOMPARE(resized.count(), 0);
}

void TestMapGridEdits::deleteHighlightedSprite()
{
    EditFixture e;
    for (int i = 0; i < 5; ++i) {
        Map::PlacedSprite sprite;
        sprite.name = QString::number(i);
        e.f.map->addSprite(sprite);
    }
    // Nothing is highlighted yet, so there is nothing to delete.
    QVERIFY(!e.grid.deleteHighlightedSprite());
    e.grid.setSelectedSprite(3);
    // Sprite 3 is selected and sprite 1 is highlighted. Deleting index 1 shifts the sprite named
    // "3" down to index 2.
    e.grid.setHighlightedSprite(1);
    QSignalSpy selected(&e.grid, &MapGrid::selectedSpriteChanged);
    QVERIFY(e.grid.deleteHighlightedSprite());
    QCOMPARE(e.stack.text(0), QString("Delete Sprite"));
    QCOMPARE(e.grid.highlightedSprite(), -1);
    // The same sprite stays selected under its new index.
    QCOMPARE(e.grid.selectedSprite(), 2);
    QCOMPARE(e.f.map->sprites().at(2).name, QString("3"));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toInt(), 2);

    e.grid.setHighlightedSprite(2);
    // This deletes the selected sprite itself, so the selection is cleared to -1.
    QVERIFY(e.grid.deleteHighlightedSprite());
    QCOMPARE(e.grid.selectedSprite(), -1);
    // Only 3 sprites remain, so index 7 matches none, the call fails and the stack keeps 2 steps.
    e.grid.setHighlightedSprite(7);
    QVERIFY(!e.grid.deleteHighlightedSprite());
    QCOMPARE(e.stack.count(), 2);
}

void TestMapGridEdits::removeHighlightedAnimation()
{
    EditFixture e;
    TileAnimation *block = e.f.addBlock(1, 0);
    e.f.map->placeAnimation(block, QPoint(2, 1));
    // This rectangle does not match the placed area, so nothing is removed.
    e.grid.setAnimationRect(QRect(0, 0, 2, 2));
    QVERIFY(!e.grid.removeHighlightedAnimation());
    // This rectangle is exactly the placed area, so the animation is removed in one "Remove
    // Animation" step.
    e.grid.setAnimationRect(QRect(2, 1, 2, 2));
    QVERIFY(e.grid.removeHighlightedAnimation());
    QCOMPARE(e.stack.count(), 1);
    QCOMPARE(e.stack.text(0), QString("Remove Animation"));
    QVERIFY(!e.grid.animationRect().isValid());
    QVERIFY(e.f.map->animatedBlocks()->areas().isEmpty());
    e.stack.undo();
    // Undo puts the area back with the same block id.
    QCOMPARE(e.f.map->animatedBlocks()->animationAt(QRect(2, 1, 2, 2)), block->id());
}

void TestMapGridEdits::resetPaletteOffsetsIsNoStep()
{
    EditFixture e;
    // Gives tile 1 a non-default palette offset of 48 so that the reset has something to change.
    e.f.tileLayer->setTile(QPoint(0, 0), TileMap::TileData{1, false, false, false, 48, true});
    // The reset restores the tile set's offset for each cell and records no undo step.
    e.grid.resetPaletteOffsets();
    QCOMPARE(e.f.tileLayer->tileAt(QPoint(0, 0)).paletteOffset, e.f.tiles->tileOffset(1));
    QCOMPARE(e.stack.count(), 0);
}

LUMIVEX_TEST_MAIN(TestMapGridEdits)

} // namespace tst_mapgridedits

#include "tst_mapgridedits.moc"
