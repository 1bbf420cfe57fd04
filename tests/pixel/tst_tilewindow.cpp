/*
 * Drives the tile editor dock through real mouse and key events and checks that drawing,
 * scrolling, palette offsets and attribute edits reach the tile set and its undo stack.
 * DockFixture adds a shown TileWindow to TileFixture, plus helpers that click canvas cells, colour
 * cells and tool buttons. The window's undo lookup hands out the fixture's stack only for the
 * fixture's tile set. Tile numbers passed to setTileIndex are one-based, so number 5 shows
 * image(4). The TileSheet tests work on bare Tile objects to pin down which attribute bits each
 * control reads and writes.
 */
#include "editors/pixel/tilesheet.h"
#include "editors/pixel/tilewindow.h"
#include "tilefixture.h"
#include "toolkeys.h"

#include "widgets/expandable.h"
#include "tests/testmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

namespace tst_tilewindow {

using namespace Lumivex::Ui;

namespace {

// A dock showing the fixture's tile set, with its edits on the fixture's stack.
struct DockFixture : TileFixture
{
    // The dock must be shown and exposed before any test clicks it, because QTest mouse events go
    // to a visible widget. The palette is given before the tile set.
    explicit DockFixture(int count = 16)
        : TileFixture(count)
    {
        // Any other document id gets no stack, so edits to other tile sets stay unrecorded.
        dock.setUndoStackLookup([this](const QUuid &id) { return id == tiles->id() ? &stack : nullptr; });
        dock.updatePalette(palette);
        dock.setTileSet(tiles);
        dock.resize(420, 700);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
    }

    Canvas *canvas() { return dock.canvas(); }

    // Turns a tile pixel into the screen point at the middle of its 32-wide cell, for example (2,
    // 3) becomes (80, 112).
    static QPoint at(int x, int y) { return QPoint(x * 32 + 16, y * 32 + 16); }

    // A single click is a whole stroke of one pixel, so it makes at most one undo step.
    void draw(int x, int y) { QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, at(x, y)); }

    void pickInk(int index)
    {
        // Finds a cell by asking the selector which index each point shows. For each column it
        // tries y 12, then y 36, and clicks the first point whose index matches. If no point
        // matches, the test fails.
        ColourSelector *selector = dock.colourSelector();
        for (int x = 0; x < selector->width(); ++x)
            for (int y : {12, 36})
                if (selector->indexAt(QPointF(x, y)) == index) {
                    QTest::mouseClick(selector, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
                    return;
                }
        QFAIL("no cell for the colour");
    }

    void clickTool(ToolButton id)
    {
        // Matches buttons by their default action, since the toolbar's buttons are found only as
        // children.
        for (QToolButton *button : dock.tools()->findChildren<QToolButton *>())
            if (button->defaultAction() == dock.tools()->action(id)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        QFAIL("no such tool button");
    }

    // Reads the canvas's own image, which can differ from the tile set's copy when the two fall
    // out of step.
    int canvasPixel(int x, int y) const { return dock.canvas()->image().pixelIndex(x, y); }
    QByteArray canvasIndices() { return indices(canvas()->image()); }

    TileWindow dock;
};

} // namespace

// The slot order is the order QTest runs the tests in.
class TestTileWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolKeysWorkAfterAClickOnTheCanvas();
    void startsEmptyAndMatchesItsControls();
    void strokeWritesTheTileAndUndoes();
    void strokeThatChangesNothingWritesNothing();
    void undoRoutesToTheEditedTile();
    void undoFollowsTilesRenumberedElsewhere();
    void scrollsOfOneTileMerge();
    void canvasFollowsTheModel_data();
    void canvasFollowsTheModel();
    void numberThatNamesNoTileWritesNothing();
    void deletingTheShownLastTileShowsTheNewLast();
    void paletteOffsetIsOneBased();
    void editsWithoutAStackStayUnrecorded();
    void pickReturnsToDraw();
    void hiResShowsTallPixels();
    void sheetShowsAttributes_data();
    void sheetShowsAttributes();
    void sheetWritesOnlyTheShownTile();
    void switchingTilesWritesNoAttributes();
};

// A plain TileFixture with a dock that has no tile set shows the idle state: the default title,
// inactive, and no undo lookup.
void TestTileWindow::startsEmptyAndMatchesItsControls()
{
    TileFixture fixture;
    TileWindow dock;
    QCOMPARE(dock.objectName(), "TileEditor");
    QCOMPARE(dock.windowTitle(), "Tile Editor");
    QVERIFY(!dock.isActive());
    QVERIFY(dynamic_cast<EditTarget *>(&dock));

    QStringList tools;
    for (QToolButton *button : dock.tools()->findChildren<QToolButton *>())
        tools << button->defaultAction()->text();
    // Fifteen tool buttons is the full set the dock builds.
    QCOMPARE(tools.size(), 15);

    // The Grid button starts checked, and so does the canvas overlay it toggles;
    // the selector shows the canvas's ink and paper.
    QVERIFY(dock.tools()->action(Grid)->isChecked());
    // The selector's fore and back cells must mirror the canvas's ink and paper from the start,
    // before any pick.
    QCOMPARE(dock.colourSelector()->foreIndex(), dock.canvas()->ink());
    QCOMPARE(dock.colourSelector()->backIndex(), dock.canvas()->paper());
    QCOMPARE(dock.canvas()->ink(), 1);

    // Each setTileSet that changes whether a set is shown emits one activeStateChanged, true on
    // attaching a set and false on clearing it.
    QSignalSpy active(&dock, &TileWindow::activeStateChanged);
    dock.setTileSet(fixture.tiles);
    QCOMPARE(active.takeFirst().at(0).toBool(), true);
    // While a set is shown, the title follows the set's name, including renames made afterwards.
    QCOMPARE(dock.windowTitle(), "Tiles");
    fixture.tiles->setName("Renamed");
    QCOMPARE(dock.windowTitle(), "Renamed");
    QVERIFY(dock.isActive());
    dock.setTileSet(nullptr);
    QCOMPARE(active.takeFirst().at(0).toBool(), false);
    QCOMPARE(dock.windowTitle(), "Tile Editor");
}

void TestTileWindow::strokeWritesTheTileAndUndoes()
{
    DockFixture f;
    // Tile 1 (image 0) starts filled with colour 1, which the undo check below compares against.
    QSignalSpy changed(f.tiles.data(), &TileSet::tileChanged);
    f.pickInk(9);
    f.draw(2, 3);
    QCOMPARE(f.tiles->image(0)->pixelIndex(2, 3), 9);
    QVERIFY(changed.count() > 0);
    QCOMPARE(f.stack.count(), 1);

    f.stack.undo();
    QCOMPARE(f.tileIndices(0), f.filledIndices(1));
    QCOMPARE(f.canvasIndices(), f.filledIndices(1));
    f.stack.redo();
    QCOMPARE(f.tiles->image(0)->pixelIndex(2, 3), 9);
    QCOMPARE(f.canvasPixel(2, 3), 9);
}

// A stroke in the colour the tile has already, ending where it started:
// the tile is not written and no step comes of it.
void TestTileWindow::strokeThatChangesNothingWritesNothing()
{
    // The dock's ink starts equal to tile 1's fill, so every pixel the drag crosses already holds
    // the ink.
    DockFixture f;
    QCOMPARE(f.canvas()->ink(), TileFixture::fillOf(0));
    QSignalSpy changed(f.tiles.data(), &TileSet::tileChanged);
    QTest::mousePress(f.canvas(), Qt::LeftButton, Qt::NoModifier, f.at(1, 1));
    QTest::mouseMove(f.canvas(), f.at(4, 4));
    QTest::mouseMove(f.canvas(), f.at(1, 1));
    QTest::mouseRelease(f.canvas(), Qt::LeftButton, Qt::NoModifier, f.at(1, 1));
    QCOMPARE(f.tileIndices(0), f.filledIndices(1));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.stack.count(), 0);
}

void TestTileWindow::undoRoutesToTheEditedTile()
{
    // The undo step must remember its tile, not the tile on screen. After switching to tile 2,
    // undo still restores image 4 and leaves the canvas on tile 2.
    DockFixture f;
    f.dock.setTileIndex(5);
    f.pickInk(9);
    f.draw(0, 0);
    QCOMPARE(f.tiles->image(4)->pixelIndex(0, 0), 9);

    f.dock.setTileIndex(2);
    QCOMPARE(f.canvasIndices(), f.tileIndices(1));
    f.stack.undo();
    QCOMPARE(f.tileIndices(4), f.filledIndices(5));
    QCOMPARE(f.canvasIndices(), f.filledIndices(2));

    // Redo while tile 5 is shown must also refresh the canvas, not just the tile set.
    f.dock.setTileIndex(5);
    f.stack.redo();
    QCOMPARE(f.canvasPixel(0, 0), 9);
    QCOMPARE(f.tiles->image(4)->pixelIndex(0, 0), 9);
}

// A tile inserted by a step on another document's stack moves the drawn tile
// up one place; the drawing's undo follows it there.
void TestTileWindow::undoFollowsTilesRenumberedElsewhere()
{
    // The drawing goes into image 4, filled 5. After insertTile(0) that tile sits at image 5, and
    // the old image 3 (filled 4) moves to image 4.
    DockFixture f;
    f.dock.setTileIndex(5);
    f.pickInk(9);
    f.draw(0, 0);
    f.recorder.reset();   // the insert is no step of this stack
    f.tiles->insertTile(0);
    QCOMPARE(f.tiles->image(5)->pixelIndex(0, 0), 9);

    f.stack.undo();
    // Undo clears the drawn pixel at its new place, image 5, and leaves image 4, the tile now
    // under the old index, untouched.
    QCOMPARE(f.tileIndices(5), f.filledIndices(5));
    QCOMPARE(f.tileIndices(4), f.filledIndices(4));
    f.stack.redo();
    QCOMPARE(f.tiles->image(5)->pixelIndex(0, 0), 9);
    QCOMPARE(f.tileIndices(4), f.filledIndices(4));
}

// Scrolls merge only when each follows a scroll of the same tile with nothing in between. Draw
// makes step 1. Left, Left, Up make step 2. On tile 2, a draw and a Left make steps 3 and 4. A
// Right on tile 1 makes step 5, because the last scroll was on another tile. A draw and then a
// Right make steps 6 and 7, because the draw breaks the run.
void TestTileWindow::scrollsOfOneTileMerge()
{
    DockFixture f;
    f.pickInk(9);
    f.draw(0, 0);
    QCOMPARE(f.stack.count(), 1);

    f.clickTool(MoveLeft);
    f.clickTool(MoveLeft);
    f.clickTool(MoveUp);
    QCOMPARE(f.stack.count(), 2);
    QCOMPARE(f.stack.undoText(), "Scroll");

    f.dock.setTileIndex(2);
    f.pickInk(9);
    f.draw(0, 0);
    f.clickTool(MoveLeft);
    QCOMPARE(f.stack.count(), 4);
    f.dock.setTileIndex(1);
    f.clickTool(MoveRight);
    QCOMPARE(f.stack.count(), 5);
    f.draw(1, 1);
    f.clickTool(MoveRight);
    QCOMPARE(f.stack.count(), 7);

    // The merged step undoes all three scrolls at once.
    f.stack.setIndex(1);
    // Index 1 sits just after the first draw, so the pixel is back at (0, 0) in both the tile and
    // the canvas.
    QCOMPARE(f.tiles->image(0)->pixelIndex(0, 0), 9);
    QCOMPARE(f.canvasPixel(0, 0), 9);
}

// Each value is a different way the model can change the shown tile behind the dock's back.
enum class Change { PasteImage, Clear, Move, FontLikeImport, UndoStructure };

void TestTileWindow::canvasFollowsTheModel_data()
{
    // The row's columns are the expected fill of the shown tile, its palette offset, and the stack
    // index after the change.
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("steps");

    // The shown tile is number 2 (index 1, filled with 2).
    QTest::newRow("paste image onto it") << Change::PasteImage << 8 << 3 << 1;
    // Clearing and importing leave the stack index at 0, and undoing the copy returns it to 0.
    QTest::newRow("clear") << Change::Clear << 0 << 0 << 0;
    // Move takes image 3 (filled 4) into image 1, so fill 4 at offset 0 and one step.
    QTest::newRow("move another tile into its place") << Change::Move << 4 << 0 << 1;
    QTest::newRow("tile imported") << Change::FontLikeImport << 12 << 0 << 0;
    QTest::newRow("undo of a structural edit") << Change::UndoStructure << 2 << 0 << 0;
}

void TestTileWindow::canvasFollowsTheModel()
{
    QFETCH(Change, change);
    QFETCH(int, fill);
    QFETCH(int, offset);
    QFETCH(int, steps);

    DockFixture f;
    // Image 7 (filled 8) gets offset 3, so copying it brings offset 3 with it, as in the paste
    // row.
    f.tiles->setTileOffset(7, 3);
    f.dock.setTileIndex(2);
    f.pickInk(9);
    switch (change) {
    case Change::PasteImage:
        f.tiles->copyTile(7, 1);
        break;
    case Change::Clear:
        f.tiles->clearImage(1);
        break;
    case Change::Move:
        f.tiles->moveTile(3, 1);
        break;
    case Change::FontLikeImport:
        f.tiles->importImage(1, f.filled(12), 0);
        break;
    case Change::UndoStructure:
        f.tiles->copyTile(7, 1);
        f.stack.undo();
        break;
    }
    // Showing a tile moves its pixels into the bank of its offset.
    const int shown = 16 * offset + fill;
    QCOMPARE(f.canvasIndices(), f.filledIndices(shown));
    // The spin box shows the offset one-based, so offset 3 reads 4.
    QCOMPARE(f.dock.paletteOffset()->value(), offset + 1);
    // The sheet must point at the Tile object now at image 1, which after a move is a different
    // object.
    QCOMPARE(f.dock.sheet()->tile(), f.tiles->tile(1));
    QCOMPARE(f.stack.index(), steps);

    // The next stroke starts from what the tile set holds.
    f.draw(7, 7);
    // The stroke's pixel lands in the same bank as the tile, for example 16 * 3 + 9 = 57 in the
    // paste row.
    QImage expected = f.filled(shown);
    expected.setPixel(7, 7, uint(16 * offset + 9));
    QCOMPARE(f.tileIndices(1), TileFixture::indices(expected));
    QCOMPARE(f.stack.index(), steps + 1);
}

void TestTileWindow::numberThatNamesNoTileWritesNothing()
{
    // Tile 3 is shown first, so the canvas keeps tile 3's pixels once the out-of-range number 40
    // is chosen.
    DockFixture f;
    f.dock.setTileIndex(3);
    // Number 40 names no tile among the 16, yet the dock keeps the number as given.
    f.dock.setTileIndex(40);
    QCOMPARE(f.dock.tileIndex(), 40);
    QCOMPARE(f.canvasIndices(), f.filledIndices(3));

    f.pickInk(9);
    f.draw(0, 0);
    f.clickTool(MoveLeft);
    // Setting the spin box to 5 is a palette offset change, which must not reach any tile either.
    f.dock.paletteOffset()->setValue(5);
    QCOMPARE(f.stack.count(), 0);
    // All 16 tiles keep their fills and offset 0, so none of the three edits reached any tile.
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(f.tileIndices(i), f.filledIndices(TileFixture::fillOf(i)));
        QCOMPARE(f.tiles->tileOffset(i), 0);
    }
}

void TestTileWindow::deletingTheShownLastTileShowsTheNewLast()
{
    DockFixture f;
    // The shown tile is the last one, number 16 (image 15). Deleting it must move the dock back to
    // number 15 rather than keep a number past the end.
    f.dock.setTileIndex(16);
    f.tiles->deleteTile(15);
    QCOMPARE(f.dock.tileIndex(), 15);
    QCOMPARE(f.canvasIndices(), f.filledIndices(TileFixture::fillOf(14)));
    QCOMPARE(f.dock.sheet()->tile(), f.tiles->tile(14));
}

void TestTileWindow::paletteOffsetIsOneBased()
{
    DockFixture f;
    QSpinBox *spin = f.dock.paletteOffset();
    spin->selectAll();
    QTest::keyClicks(spin, "16");
    QCOMPARE(spin->value(), 16);
    QCOMPARE(f.tiles->tileOffset(0), 15);
    QCOMPARE(f.dock.colourSelector()->bank(), 16);
    QCOMPARE(f.tiles->image(0)->pixelIndex(0, 0), 0xF1);
    QCOMPARE(f.canvas()->ink() & 0xF0, 0xF0);
    QCOMPARE(f.stack.count(), 1);
    QCOMPARE(f.stack.undoText(), "Palette Offset");

    // Undo must restore both the tile's pixels and the controls that show the offset.
    f.stack.undo();
    QCOMPARE(f.tiles->tileOffset(0), 0);
    QCOMPARE(f.tiles->image(0)->pixelIndex(0, 0), 0x01);
    QCOMPARE(spin->value(), 1);
    QCOMPARE(f.dock.colourSelector()->bank(), 1);

    // Stepped up and back down: one step that changes nothing, which goes.
    f.pickInk(9);
    f.draw(1, 1);
    QCOMPARE(f.stack.count(), 1);
    // Stepping up makes a Palette Offset step. Stepping down merges into it, and the merged step
    // changes nothing, so it is dropped and Draw is back on top.
    spin->stepUp();
    QCOMPARE(f.stack.count(), 2);
    spin->stepDown();
    QCOMPARE(f.stack.count(), 1);
    QCOMPARE(f.stack.undoText(), "Draw");
}

void TestTileWindow::editsWithoutAStackStayUnrecorded()
{
    // No undo lookup is set here at all. Edits must still reach the tile, and the second click
    // then does the same with a lookup that returns null.
    TileFixture fixture;
    TileWindow dock;
    dock.updatePalette(fixture.palette);
    dock.setTileSet(fixture.tiles);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    dock.canvas()->setInk(9);
    QTest::mouseClick(dock.canvas(), Qt::LeftButton, Qt::NoModifier, DockFixture::at(1, 1));
    QCOMPARE(fixture.tiles->image(0)->pixelIndex(1, 1), 9);

    dock.setUndoStackLookup([](const QUuid &) { return nullptr; });
    QTest::mouseClick(dock.canvas(), Qt::LeftButton, Qt::NoModifier, DockFixture::at(2, 2));
    QCOMPARE(fixture.tiles->image(0)->pixelIndex(2, 2), 9);
    QCOMPARE(fixture.stack.count(), 0);
}

void TestTileWindow::pickReturnsToDraw()
{
    DockFixture f;
    // Tile 6 (image 5) is filled with 6, so picking any pixel gives colour 6.
    f.dock.setTileIndex(6);
    f.clickTool(Pick);
    QVERIFY(f.dock.tools()->action(Pick)->isChecked());
    QTest::mouseClick(f.canvas(), Qt::LeftButton, Qt::NoModifier, DockFixture::at(4, 4));
    // The pick sets both the selector's foreground and the canvas ink, then checks Draw again so
    // the next click paints.
    QCOMPARE(f.dock.colourSelector()->foreIndex(), 6);
    QCOMPARE(f.canvas()->ink(), 6);
    QVERIFY(f.dock.tools()->action(Draw)->isChecked());
}

void TestTileWindow::hiResShowsTallPixels()
{
    TileFixture fixture;
    // In hi-res mode each pixel is shown twice as tall as it is wide.
    fixture.tiles->setHiRes(true);
    TileWindow dock;
    dock.updatePalette(fixture.palette);
    dock.setTileSet(fixture.tiles);
    QCOMPARE(dock.canvas()->pixelHeight(), 2 * dock.canvas()->zoom());
}

void TestTileWindow::sheetShowsAttributes_data()
{
    // Attribute bits, as the rows show, are 1 top, 2 left, 4 right, 8 bottom, 16 deadly, 32
    // collectible, 64 climbable, 128 door. The boxes list is deadly, collectible, climbable, door.
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QList<bool>>("boxes");

    QTest::newRow("top, bottom, collectible") << 1 + 8 + 32 << "Top, Bottom" << QList<bool>{false, true, false, false};
    // All four edge bits, 15, read as All Sides rather than a list of names.
    QTest::newRow("all sides, deadly, door") << 15 + 16 + 128 << "All Sides" << QList<bool>{true, false, false, true};
    QTest::newRow("nothing") << 0 << "Empty" << QList<bool>{false, false, false, false};
    QTest::newRow("left, climbable") << 2 + 64 << "Left" << QList<bool>{false, false, true, false};
}

void TestTileWindow::sheetShowsAttributes()
{
    QFETCH(int, attributes);
    QFETCH(QString, summary);
    QFETCH(QList<bool>, boxes);

    Tile tile;
    tile.setAttributes(attributes);
    TileSheet sheet;
    sheet.setTile(&tile);
    QCOMPARE(sheet.solidEdges()->currentText(), summary);
    const QList<bool> shown{sheet.deadly()->isChecked(), sheet.collectible()->isChecked(),
                            sheet.climbable()->isChecked(), sheet.door()->isChecked()};
    QCOMPARE(shown, boxes);
    // Showing a tile must not write its attributes back.
    QCOMPARE(tile.attributes(), attributes);
}

void TestTileWindow::sheetWritesOnlyTheShownTile()
{
    Tile first;
    first.setAttributes(1 + 2 + 4 + 8);
    first.setValue(77);
    Tile second;
    second.setAttributes(16);
    second.setValue(5);

    TileSheet sheet;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // Swapping between two tiles must not copy one tile's controls into the other, so both keep
    // their attributes and values.
    sheet.setTile(&first);
    sheet.setTile(&second);
    sheet.setTile(&first);
    sheet.setTile(&second);
    QCOMPARE(first.attributes(), 15);
    QCOMPARE(first.value(), 77);
    QCOMPARE(second.attributes(), 16);
    QCOMPARE(second.value(), 5);

    // The door box toggles bit 128 on the shown tile. Clicking door again and then deadly clears
    // both, leaving 0.
    QTest::mouseClick(sheet.door(), Qt::LeftButton);
    QCOMPARE(second.attributes(), 16 + 128);
    QTest::mouseClick(sheet.door(), Qt::LeftButton);
    QTest::mouseClick(sheet.deadly(), Qt::LeftButton);
    QCOMPARE(second.attributes(), 0);

    sheet.value()->selectAll();
    QTest::keyClicks(sheet.value(), "250");
    QCOMPARE(second.value(), 250);
    // PageUp from 250 is expected to stop at 255 rather than go past it.
    QTest::keyClick(sheet.value(), Qt::Key_PageUp);
    QCOMPARE(second.value(), 255);
    QCOMPARE(first.value(), 77);

    // Unchecking Left in the list rewrites the four edge bits from the items.
    sheet.setTile(&first);
    // Edges are checkable items in the combo box's model, so the test edits an item the way a
    // user's tick would.
    auto *model = qobject_cast<QStandardItemModel *>(sheet.solidEdges()->model());
    QStandardItem *left = model->findItems("Left").value(0);
    QVERIFY(left);
    left->setData(Qt::Unchecked, Qt::CheckStateRole);
    // Unchecking Left takes 15 down to 1 + 4 + 8 = 13. The edge bits come from the items while the
    // other bits stay.
    QCOMPARE(first.attributes(), 1 + 4 + 8);
    QCOMPARE(sheet.solidEdges()->currentText(), "Top, Right, Bottom");
    QCOMPARE(second.attributes(), 0);
}

void TestTileWindow::switchingTilesWritesNoAttributes()
{
    DockFixture f;
    f.tiles->tile(0)->setAttributes(1 + 32);
    f.tiles->tile(0)->setValue(9);
    f.tiles->tile(1)->setAttributes(64);
    f.tiles->tile(1)->setValue(200);

    // Switching tiles, deleting image 0 and undoing the delete all move the sheet between Tile
    // objects. None of this may write attributes or values.
    f.dock.setTileIndex(2);
    f.dock.setTileIndex(1);
    f.tiles->deleteTile(0);
    f.dock.setTileIndex(2);
    f.stack.undo();
    f.dock.setTileIndex(1);
    QCOMPARE(f.tiles->tile(0)->attributes(), 1 + 32);
    QCOMPARE(f.tiles->tile(0)->value(), 9);
    QCOMPARE(f.tiles->tile(1)->attributes(), 64);
    QCOMPARE(f.tiles->tile(1)->value(), 200);

    // The sheet sits in a collapsed section, so the test opens it through its header button before
    // clicking a box.
    for (Expandable *section : f.dock.findChildren<Expandable *>())
        if (section->windowTitle() == "Attributes")
            QTest::mouseClick(section->findChild<QToolButton *>("expandableHeader"), Qt::LeftButton);
    QVERIFY(f.dock.sheet()->isVisible());
    QTest::mouseClick(f.dock.sheet()->climbable(), Qt::LeftButton);
    // Climbable adds 64 only to the shown tile, number 1, which is image 0.
    QCOMPARE(f.tiles->tile(0)->attributes(), 1 + 32 + 64);
    QCOMPARE(f.tiles->tile(1)->attributes(), 64);
}

void TestTileWindow::toolKeysWorkAfterAClickOnTheCanvas()
{
    DockFixture f;
    // Runs the shared tool key check, clicking the canvas at cell (2, 2) so the canvas has focus.
    checkToolKeys(&f.dock, f.dock.tools(), f.canvas(), DockFixture::at(2, 2));
}

LUMIVEX_TEST_MAIN(TestTileWindow)

} // namespace tst_tilewindow

#include "tst_tilewindow.moc"
