/*
 * Exercises the map editor's grid widget with Qt Test, each slot building its own grid and
 * checking what it reports back. GridFixture builds a shown grid over a MapFixture map with three
 * TestTool instances registered for Draw, Select and Paste, and with an undo stack attached. Tests
 * drive the grid through mouse, wheel, key and leave events or direct calls. They then compare its
 * mode, current tool, geometry, QSignalSpy records, undo stack entries and tile data. Each name
 * ending in _data fills the rows that Qt Test feeds, one at a time, to the slot of the same name
 * without that suffix.
 */
#include "mapfixture.h"
#include "sendmove.h"
#include "testtool.h"

#include "editors/map/mapgrid.h"
#include "editors/map/mappainter.h"

#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "tests/testmain.h"

#include <QRubberBand>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <limits>

namespace tst_mapgrid {

using Lumivex::Ui::ToolButton;
using MapEditor::MapGrid;

namespace {

// A shown 320 x 256 grid at zoom 4 (32 px a cell) on a map, with test tools
// for Draw, Select and Paste.
struct GridFixture
{
    // Declared first, so the map is built before the grid and destroyed after it, as members are
    // destroyed in reverse order.
    MapFixture f;
    // Declared before the grid, so the stack outlives the grid that pushes commands onto it.
    QUndoStack stack;
    MapGrid grid;
    // Non-owning pointers to the tools whose shared_ptr the grid was given; tests read their
    // recorded events and flip their switches through these.
    TestTool *draw = nullptr;
    TestTool *select = nullptr;
    TestTool *pasteTool = nullptr;

    // With the 32 px cells noted above, the default 20 x 16 map is 640 x 512 px, larger than the
    // 320 x 256 widget, so it can scroll both ways.
    explicit GridFixture(QSize mapSize = QSize(20, 16))
        : f(mapSize)
    {
        // Keeps a raw pointer before handing the shared_ptr to the grid, so the fixture can still
        // reach each tool.
        auto add = [this](ToolButton mode) {
            auto tool = std::make_shared<TestTool>(&grid, mode);
            TestTool *raw = tool.get();
            grid.addTool(tool);
            return raw;
        };
        draw = add(Lumivex::Ui::Draw);
        select = add(Lumivex::Ui::Select);
        pasteTool = add(Lumivex::Ui::Paste);
        grid.resize(320, 256);
        grid.setMap(f.map);
        grid.setUndoStack(&stack);
        grid.show();
        // Waits until the window system shows the grid, so paint and mouse events go to a visible
        // widget.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

    // Widget pixel at the centre of a cell, taken from the grid's own geometry so it follows the
    // current zoom and scroll.
    QPoint centreOf(QPoint cell) const
    {
        return grid.gridGeometry().widgetRectFromCells(QRect(cell, QSize(1, 1))).center();
    }
};

} // namespace

class TestMapGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsDisabledAndPaintsBackground();
    void setMapPrepares();
    void modeSwitching();
    void refusedActivationReturns();
    void unhandledModeLogs();
    void shiftPressStartsSelection();
    void movesOutsideMapStayWithGrid();
    void middleClickPicks();
    void strokeIsOneStep();
    void releaseClosesOpenEdit();
    void wheel_data();
    void wheel();
    void wheelZoomDropsFittedSize();
    void scrollingMovesRubberBand();
    void restoreAfterUndo();
    void spriteTemplates();
    void spriteHitTest();
    void farSpritesPaintAndHit_data();
    void farSpritesPaintAndHit();
    void cursorFollowsBlockedLayer();
    void deletedMapIgnoresEverything();
    void readoutNamesTheCellUnderTheMouse();
    void readoutReadsOnAnyBackground_data();
    void readoutReadsOnAnyBackground();
};

// A grid with no map must be disabled, and must still fill itself with the palette's Window
// colour.
void TestMapGrid::startsDisabledAndPaintsBackground()
{
    MapGrid grid;
    QVERIFY(!grid.isEnabled());
    QVERIFY(grid.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(grid.hasMouseTracking());
    QCOMPARE(grid.mode(), Lumivex::Ui::Draw);
    QStringList actions;
    for (QAction *action : grid.contextMenu()->actions())
        actions << action->text();
    QCOMPARE(actions, QStringList({"Cut", "Copy", "Copy to new map", "Copy as Image", "Fill"}));

    QPalette palette = grid.palette();
    palette.setColor(QPalette::Window, QColor(1, 2, 3));
    grid.setPalette(palette);
    grid.resize(40, 30);
    QImage shot = grid.grab().toImage();
    // With no map, (5, 5) on a 40 x 30 grid shows only the palette colour.
    QCOMPARE(shot.pixelColor(5, 5), QColor(1, 2, 3));

    // With a map the background surrounds the black map area.
    MapFixture f(QSize(2, 2));
    grid.setMap(f.map);
    QVERIFY(grid.isEnabled());
    grid.resize(200, 100);
    shot = grid.grab().toImage();
    QCOMPARE(shot.pixelColor(5, 50), QColor(1, 2, 3));
    QVERIFY(shot.pixelColor(100, 50) != QColor(1, 2, 3));
    // A 2 x 2 map at 32 px is 64 x 64, centred in 200 x 100: (200 - 64) / 2 = 68 and (100 - 64) /
    // 2 = 18.
    QCOMPARE(grid.gridGeometry().mapRect(), QRect(68, 18, 64, 64));

    // A disabled grid draws no map, but still its background.
    grid.setEnabled(false);
    shot = grid.grab().toImage();
    QCOMPARE(shot.pixelColor(100, 50), QColor(1, 2, 3));
}

// setMap enables the grid and takes the grid line setting from the map, without editing cells or
// pushing undo commands.
void TestMapGrid::setMapPrepares()
{
    MapFixture f(QSize(6, 6));
    TileAnimation *block = f.addBlock(1, 0);
    f.map->placeAnimation(block, QPoint(2, 2));
    f.tileLayer->setTile(QPoint(3, 3), TileMap::TileData{9, true, false, false, 0, true});
    f.tileLayer->setTile(QPoint(0, 0), TileMap::TileData{9, true, false, false, 0, true});
    f.map->setGridVisible(true);

    QUndoStack stack;
    MapGrid grid;
    grid.setUndoStack(&stack);
    QSignalSpy scrollDelta(&grid, &MapGrid::scrollDeltaChanged);
    grid.resize(64, 64);
    grid.setMap(f.map);
    QVERIFY(grid.isEnabled());
    QVERIFY(grid.gridLinesVisible());
    // Showing the map changes no cell, not even under a placed block.
    QCOMPARE(f.tileLayer->tileAt(QPoint(3, 3)), (TileMap::TileData{9, true, false, false, 0, true}));
    QCOMPARE(f.tileLayer->tileAt(QPoint(0, 0)).index, 9);
    QCOMPARE(stack.count(), 0);
    QCOMPARE(scrollDelta.last(), QList<QVariant>({4, 4}));

    // A null map disables the grid again.
    grid.setMap(nullptr);
    QVERIFY(!grid.isEnabled());
    QVERIFY(!grid.map());
}

// Switching mode activates the new tool, records the previous mode, and drops the highlighted and
// selected sprite.
void TestMapGrid::modeSwitching()
{
    GridFixture g;
    QSignalSpy modes(&g.grid, &MapGrid::modeChanged);
    QSignalSpy selected(&g.grid, &MapGrid::selectedSpriteChanged);
    QCOMPARE(g.grid.currentTool(), g.draw);
    g.grid.setSelectedSprite(2);
    g.grid.setHighlightedSprite(1);
    // Cleared so that only the emission caused by the mode switch is counted.
    selected.clear();

    g.grid.setMode(Lumivex::Ui::Select);
    QCOMPARE(g.grid.currentTool(), g.select);
    QCOMPARE(g.select->events, QStringList({"activate"}));
    QCOMPARE(g.grid.previousMode(), Lumivex::Ui::Draw);
    QCOMPARE(g.grid.highlightedSprite(), -1);
    QCOMPARE(g.grid.selectedSprite(), -1);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes.takeFirst().at(0).value<ToolButton>(), Lumivex::Ui::Select);

    // The same mode again activates again but reports nothing.
    g.grid.setMode(Lumivex::Ui::Select);
    QCOMPARE(g.select->events.size(), 2);
    QCOMPARE(modes.count(), 0);
}

// When a tool refuses activation, the grid falls back to the mode it came from and reports only
// that mode.
void TestMapGrid::refusedActivationReturns()
{
    GridFixture g;
    g.pasteTool->accepts = false;
    g.grid.setMode(Lumivex::Ui::Select);
    // Created after the switch to Select, so only what paste() causes is counted.
    QSignalSpy modes(&g.grid, &MapGrid::modeChanged);
    g.grid.paste();
    QCOMPARE(g.grid.mode(), Lumivex::Ui::Select);
    QCOMPARE(g.grid.currentTool(), g.select);
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes.takeFirst().at(0).value<ToolButton>(), Lumivex::Ui::Select);

    // Refused while already in Paste: no bounce back to Paste.
    g.pasteTool->accepts = true;
    g.grid.setMode(Lumivex::Ui::Paste);
    g.pasteTool->accepts = false;
    modes.clear();
    g.grid.setMode(Lumivex::Ui::Paste);
    QCOMPARE(g.grid.mode(), Lumivex::Ui::Paste);
    QCOMPARE(modes.count(), 0);
}

// Resize has no tool here, so setMode logs and keeps the Draw tool current while still taking and
// reporting the mode.
void TestMapGrid::unhandledModeLogs()
{
    GridFixture g;
    QSignalSpy modes(&g.grid, &MapGrid::modeChanged);
    // Qt Test fails the function if this expected message is never logged.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^MapWidget::setMode\\( .*Resize \\) Unhandled switch case$"));
    g.grid.setMode(Lumivex::Ui::Resize);
    QCOMPARE(g.grid.mode(), Lumivex::Ui::Resize);
    QCOMPARE(g.grid.currentTool(), g.draw);
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes.takeFirst().at(0).value<ToolButton>(), Lumivex::Ui::Resize);
}

// Shift with the left button switches to Select and starts a selection at the press point instead
// of passing the press to the Draw tool.
void TestMapGrid::shiftPressStartsSelection()
{
    GridFixture g;
    QSignalSpy modes(&g.grid, &MapGrid::modeChanged);
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::ShiftModifier, g.centreOf(QPoint(1, 1)));
    QCOMPARE(g.grid.mode(), Lumivex::Ui::Select);
    QCOMPARE(modes.last().at(0).value<ToolButton>(), Lumivex::Ui::Select);
    QVERIFY(!g.draw->events.contains("press"));
    QCOMPARE(g.grid.pressPosition(), g.centreOf(QPoint(1, 1)));
    QTest::mouseRelease(&g.grid, Qt::LeftButton, Qt::ShiftModifier, g.centreOf(QPoint(1, 1)));
    QCOMPARE(g.grid.pressedButtons(), Qt::NoButton);

    // A tool that intercepts the press keeps it from the Shift handling.
    g.grid.setMode(Lumivex::Ui::Draw);
    g.draw->intercepts = true;
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::ShiftModifier, g.centreOf(QPoint(1, 1)));
    QCOMPARE(g.grid.mode(), Lumivex::Ui::Draw);
}

// Mouse moves only reach the tool and set the hover cell while the pointer is over the map.
void TestMapGrid::movesOutsideMapStayWithGrid()
{
    // A 4 x 4 map in a 320 x 256 grid leaves a margin around the map.
    GridFixture g(QSize(4, 4));
    sendMove(&g.grid, g.centreOf(QPoint(2, 1)));
    QCOMPARE(g.grid.hoverCell(), QPoint(2, 1));
    QVERIFY(g.draw->events.contains("move"));
    g.draw->events.clear();
    // Widget pixel (2, 2) lies in the margin left of and above the centred 128 x 128 map, so no
    // cell is hovered and the tool hears nothing.
    sendMove(&g.grid, QPoint(2, 2));
    QCOMPARE(g.grid.hoverCell(), QPoint(-1, -1));
    QVERIFY(g.draw->events.isEmpty());

    // A press that the tool does not claim is also a move.
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::NoModifier, g.centreOf(QPoint(3, 3)));
    // The press the tool leaves unclaimed is passed on again as a move.
    QCOMPARE(g.draw->events, QStringList({"press", "move"}));
    QTest::mouseRelease(&g.grid, Qt::LeftButton, Qt::NoModifier, g.centreOf(QPoint(3, 3)));
}

// The middle button picks up the full tile under it on release and emits tilePicked, without going
// through the tool or changing mode.
void TestMapGrid::middleClickPicks()
{
    GridFixture g;
    const TileMap::TileData data{7, true, false, true, 32, true};
    g.f.tileLayer->setTile(QPoint(2, 3), data);
    g.grid.setMode(Lumivex::Ui::Select);
    QSignalSpy picked(&g.grid, &MapGrid::tilePicked);
    QTest::mousePress(&g.grid, Qt::MiddleButton, Qt::NoModifier, g.centreOf(QPoint(2, 3)));
    QVERIFY(g.select->events.size() == 1);   // only its activation
    QTest::mouseRelease(&g.grid, Qt::MiddleButton, Qt::NoModifier, g.centreOf(QPoint(2, 3)));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.first().at(0).value<TileMap::TileData>(), data);
    QCOMPARE(g.grid.mode(), Lumivex::Ui::Select);
}

// Press, five drag moves and a release over cells 0 to 5 of row 0 make a single "Paint" undo
// command.
void TestMapGrid::strokeIsOneStep()
{
    GridFixture g;
    g.draw->paints = true;
    g.grid.setCurrentTileIndex(5);
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::NoModifier, g.centreOf(QPoint(0, 0)));
    for (int x = 1; x < 6; ++x)
        sendMove(&g.grid, g.centreOf(QPoint(x, 0)), Qt::LeftButton);
    QTest::mouseRelease(&g.grid, Qt::LeftButton, Qt::NoModifier, g.centreOf(QPoint(5, 0)));
    QCOMPARE(g.stack.count(), 1);
    QCOMPARE(g.stack.text(0), QString("Paint"));
    for (int x = 0; x < 6; ++x)
        QCOMPARE(g.f.tileLayer->tileAt(QPoint(x, 0)).index, 5);
    g.stack.undo();
    QCOMPARE(g.f.tileLayer->tileAt(QPoint(3, 0)).index, 0);

    // The same stroke over cells that already hold the brush records nothing.
    g.stack.redo();
    // After redo these cells already hold index 5, so painting one again pushes nothing and leaves
    // no edit open.
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::NoModifier, g.centreOf(QPoint(2, 0)));
    QTest::mouseRelease(&g.grid, Qt::LeftButton, Qt::NoModifier, g.centreOf(QPoint(2, 0)));
    QCOMPARE(g.stack.count(), 1);
    QCOMPARE(g.grid.editDepth(), 0);
}

// A release closes every edit still open, nested ones included, so the stack gets one command.
void TestMapGrid::releaseClosesOpenEdit()
{
    GridFixture g;
    g.draw->paints = true;
    g.draw->closesEdit = false;
    g.grid.setCurrentTileIndex(3);
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::NoModifier, g.centreOf(QPoint(1, 1)));
    g.grid.beginEdit();   // a nested edit left open too
    QCOMPARE(g.grid.editDepth(), 2);
    QTest::mouseRelease(&g.grid, Qt::LeftButton, Qt::NoModifier, g.centreOf(QPoint(1, 1)));
    QCOMPARE(g.grid.editDepth(), 0);
    QCOMPARE(g.stack.count(), 1);
    QCOMPARE(g.stack.text(0), QString("Edit"));
}

// Each row gives the wheel delta, the modifiers, and the zoom and scroll expected from a start at
// zoom 4, scrolled to (1, 1).
void TestMapGrid::wheel_data()
{
    QTest::addColumn<int>("modifier");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("scroll");

    QTest::newRow("ctrl up zooms in") << int(Qt::ControlModifier) << 120 << 5 << QPoint(1, 1);
    QTest::newRow("ctrl down zooms out") << int(Qt::ControlModifier) << -120 << 3 << QPoint(1, 1);
    QTest::newRow("shift up scrolls left") << int(Qt::ShiftModifier) << 120 << 4 << QPoint(0, 1);
    // A partial notch of -15 still scrolls one whole cell.
    QTest::newRow("shift down scrolls right") << int(Qt::ShiftModifier) << -15 << 4 << QPoint(2, 1);
    QTest::newRow("up scrolls up") << 0 << 120 << 4 << QPoint(1, 0);
    QTest::newRow("down scrolls down") << 0 << -120 << 4 << QPoint(1, 2);
    // A delta of 0 makes the test send a purely horizontal wheel turn, which must change neither
    // zoom nor scroll.
    QTest::newRow("sideways does nothing") << 0 << 0 << 4 << QPoint(1, 1);
    QTest::newRow("sideways with ctrl does nothing") << int(Qt::ControlModifier) << 0 << 4 << QPoint(1, 1);
}

// Scrolls to (1, 1) first so that a step either way stays inside the map and can be seen.
void TestMapGrid::wheel()
{
    QFETCH(int, modifier);
    QFETCH(int, delta);
    QFETCH(int, zoom);
    QFETCH(QPoint, scroll);

    GridFixture g;
    g.grid.scrollRight();
    g.grid.scrollDown();
    QCOMPARE(g.grid.gridGeometry().scrollPosition(), QPoint(1, 1));
    // Stored as int in the data table, since the column holds an int, and turned back into flags
    // here.
    const auto modifiers = Qt::KeyboardModifiers(modifier);
    if (modifiers & Qt::ControlModifier)
        QTest::keyPress(&g.grid, Qt::Key_Control, modifiers);
    if (modifiers & Qt::ShiftModifier)
        QTest::keyPress(&g.grid, Qt::Key_Shift, modifiers);
    const QPoint position = g.centreOf(QPoint(2, 2));
    // angleDelta is (0, delta) for a vertical turn and (120, 0) when delta is 0.
    QWheelEvent event(position, g.grid.mapToGlobal(position), QPoint(), QPoint(delta ? 0 : 120, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&g.grid, &event);
    if (modifiers & Qt::ControlModifier)
        QTest::keyRelease(&g.grid, Qt::Key_Control, Qt::NoModifier);
    if (modifiers & Qt::ShiftModifier)
        QTest::keyRelease(&g.grid, Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(g.grid.gridGeometry().zoom(), zoom);
    QCOMPARE(g.grid.gridGeometry().scrollPosition(), scroll);
}

// Zooming with the wheel after fitTo leaves the fitted cell size and goes back to whole zoom
// steps.
void TestMapGrid::wheelZoomDropsFittedSize()
{
    GridFixture g;
    auto ctrlWheelUp = [&g] {
        QTest::keyPress(&g.grid, Qt::Key_Control, Qt::ControlModifier);
        const QPoint position(10, 10);
        QWheelEvent event(position, g.grid.mapToGlobal(position), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&g.grid, &event);
        QTest::keyRelease(&g.grid, Qt::Key_Control, Qt::NoModifier);
    };
    // From zoom 4, six steps up stop at 8: 5, 6, 7, 8, then two that change nothing; cells are 8 x
    // 8 = 64 px.
    for (int i = 0; i < 6; ++i)
        ctrlWheelUp();
    QCOMPARE(g.grid.gridGeometry().zoom(), 8);
    QCOMPARE(g.grid.gridGeometry().cellSize(), 64);

    QSignalSpy delta(&g.grid, &MapGrid::scrollDeltaChanged);
    g.grid.fitTo();
    // fitTo fits the whole map: 320 / 20 = 16 and 256 / 16 = 16, so 16 px cells.
    QCOMPARE(g.grid.gridGeometry().cellSize(), 16);   // 320 x 256 over 20 x 16
    QCOMPARE(delta.last(), QList<QVariant>({0, 0}));
    ctrlWheelUp();
    // The first step after fitting lands on zoom 2, whose 2 x 8 = 16 px equals the fitted size.
    QCOMPARE(g.grid.gridGeometry().zoom(), 2);
    QCOMPARE(g.grid.gridGeometry().cellSize(), 16);
    QCOMPARE(delta.last(), QList<QVariant>({0, 0}));
    ctrlWheelUp();
    // The next step gives zoom 3, so 3 x 8 = 24 px cells.
    QCOMPARE(g.grid.gridGeometry().cellSize(), 24);
    QCOMPARE(delta.last(), QList<QVariant>({7, 6}));
}

// Scrolling by one cell moves a shown rubber band by one cell's 32 px and clears the hover cell.
void TestMapGrid::scrollingMovesRubberBand()
{
    GridFixture g;
    QSignalSpy positions(&g.grid, &MapGrid::scrollPositionChanged);
    g.grid.showRubberBand(QRect(64, 64, 40, 40));
    g.grid.setHoverCell(QPoint(3, 3));
    g.grid.scrollRight();
    QCOMPARE(positions.count(), 1);
    QCOMPARE(positions.takeFirst().at(0).toPoint(), QPoint(1, 0));
    QCOMPARE(g.grid.hoverCell(), QPoint(-1, -1));
    const QRubberBand *band = g.grid.findChild<QRubberBand *>();
    QCOMPARE(band->geometry(), QRect(32, 64, 40, 40));

    // At the edge nothing moves and nothing is reported.
    g.grid.scrollLeft();
    g.grid.scrollLeft();
    // The first scrollLeft goes back to 0 and reports it; the second, at the edge, reports
    // nothing.
    QCOMPARE(positions.count(), 1);
    g.grid.setHorizontalScrollPosition(-3);
    QCOMPARE(g.grid.gridGeometry().scrollPosition(), QPoint(-3, 0));
    QCOMPARE(positions.count(), 1);
}

// Undo and redo of a map change put back the map size, the selected sprite and the selection, and
// clear the highlight and animation rect.
void TestMapGrid::restoreAfterUndo()
{
    GridFixture g(QSize(10, 8));
    for (int i = 0; i < 3; ++i)
        g.f.map->addSprite(Map::PlacedSprite());
    g.grid.setSelection(QRect(6, 5, 4, 3));
    // Dropping two rows at the end shrinks the 10 x 8 map to 10 x 6.
    g.grid.removeRows(Lumivex::End, 2);
    g.grid.setSelection(QRect(6, 4, 4, 2));
    g.grid.setSelectedSprite(1);
    g.grid.setHighlightedSprite(2);
    g.grid.setAnimationRect(QRect(0, 0, 2, 2));

    QSignalSpy resized(&g.grid, &MapGrid::mapResized);
    QSignalSpy selected(&g.grid, &MapGrid::selectedSpriteChanged);
    g.stack.undo();
    QCOMPARE(resized.count(), 1);
    QCOMPARE(resized.first().at(0).toSize(), QSize(10, 8));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toInt(), 1);
    QCOMPARE(g.grid.highlightedSprite(), -1);
    QVERIFY(!g.grid.animationRect().isValid());

    // Redo shrinks the map again: the selection is clipped to it.
    g.grid.setSelection(QRect(6, 5, 4, 3));
    g.stack.redo();
    // Rows 0 to 5 remain, so a selection from row 5 that is 3 high keeps 1 row: (6, 5, 4, 1).
    QCOMPARE(g.grid.selection(), QRect(6, 5, 4, 1));
    QCOMPARE(resized.last().at(0).toSize(), QSize(10, 6));

    // A selected sprite that no longer exists is dropped.
    g.grid.setSelectedSprite(2);
    g.grid.beginEdit();
    g.f.map->removeSprite(2);
    g.grid.endEdit("Delete Sprite");
    // Three sprites again, numbered 0 to 2, so the selection of sprite 2 holds.
    g.stack.undo();   // back to three sprites: sprite 2 is valid again
    QCOMPARE(g.grid.selectedSprite(), 2);
    g.stack.redo();
    // Only sprites 0 and 1 remain, so index 2 is dropped to -1.
    QCOMPARE(g.grid.selectedSprite(), -1);
}

// Picking a sprite animation or a sprite sets a placement template and clears the tile brush; a
// null animation or sprite -1 clears the template.
void TestMapGrid::spriteTemplates()
{
    GridFixture g;
    auto placeSprite = std::make_shared<TestTool>(&g.grid, Lumivex::Ui::PlaceSprite);
    g.grid.addTool(placeSprite);
    auto *bank = new SpriteBank(Lumivex::EightBit, g.f.owner.get());
    const QPointer<SpriteAnim> anim = bank->addAnimation();
    QVERIFY(anim);

    g.grid.setCurrentSpriteAnimation(anim);
    QCOMPARE(g.grid.currentTileIndex(), -1);
    // Choosing an animation also switches to PlaceSprite mode, which the extra tool added here
    // makes available.
    QCOMPARE(g.grid.mode(), Lumivex::Ui::PlaceSprite);
    QVERIFY(g.grid.spriteToPlace());
    QCOMPARE(g.grid.spriteToPlace()->bank, bank->id());
    QCOMPARE(g.grid.spriteToPlace()->animation, anim->id());
    QCOMPARE(g.grid.spriteToPlace()->sprite, -1);

    g.grid.setMode(Lumivex::Ui::Draw);
    g.grid.setCurrentSpriteAnimation(nullptr);
    QVERIFY(!g.grid.spriteToPlace());
    // Clearing the animation leaves the mode as it is.
    QCOMPARE(g.grid.mode(), Lumivex::Ui::Draw);

    const QUuid bankId = QUuid::createUuid();
    g.grid.setCurrentSprite(bankId, 4);
    QCOMPARE(g.grid.spriteToPlace()->bank, bankId);
    QCOMPARE(g.grid.spriteToPlace()->sprite, 4);
    QVERIFY(g.grid.spriteToPlace()->animation.isNull());
    g.grid.setCurrentSprite(bankId, -1);
    QVERIFY(!g.grid.spriteToPlace());

    g.grid.setCurrentTileIndex(6);
    QCOMPARE(g.grid.currentTileIndex(), 6);
    g.grid.setRotated(true);
    g.grid.setMirrored(true);
    // currentTile builds the brush from the tile index, the rotate and mirror flags and the tile
    // set's offset for that index.
    QCOMPARE(g.grid.currentTile(false), (TileMap::TileData{6, true, false, true, g.f.tiles->tileOffset(6), false}));
}

// spriteAt tests positions against sprites from known banks, gives the later of overlapping
// sprites, and finds nothing when sprites are hidden.
void TestMapGrid::spriteHitTest()
{
    GridFixture g;
    auto *bank = new SpriteBank(Lumivex::EightBit, g.f.owner.get());
    bank->addSprite();
    bank->addSprite();
    Map::PlacedSprite sprite;
    sprite.bank = bank->id();
    sprite.sprite = 0;
    sprite.position = QPoint(10, 10);
    g.f.map->addSprite(sprite);
    sprite.position = QPoint(20, 20);
    g.f.map->addSprite(sprite);
    sprite.sprite = 9;   // not in the bank: never hit
    sprite.position = QPoint(0, 0);
    g.f.map->addSprite(sprite);

    // Before setSpriteBanks the grid cannot size any sprite, so nothing is hit.
    QCOMPARE(g.grid.spriteAt(QPoint(12, 12)), -1);   // no banks known yet
    g.grid.setSpriteBanks({bank});
    QCOMPARE(g.grid.spriteAt(QPoint(12, 12)), 0);
    // (22, 22) is inside both sprites; the one added later, index 1, wins.
    QCOMPARE(g.grid.spriteAt(QPoint(22, 22)), 1);   // the topmost of two
    QCOMPARE(g.grid.spriteAt(QPoint(2, 2)), -1);
    g.grid.setSpriteVisibility(false);
    QCOMPARE(g.grid.spriteAt(QPoint(12, 12)), -1);
    // Hiding sprites on the grid also sets the map's sprite layer flag.
    QVERIFY(!g.f.map->spriteLayerVisible());
}

// A sprite as far off its map as a project file places one paints, frames and
// is hit at the largest cells, scrolled to either end of the widest map, and
// one at the end of int has no bounds: nothing on the way overflows int, which
// the sanitizer build stops on.
void TestMapGrid::farSpritesPaintAndHit_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("seen");
    // 1 << 20 is 1048576 in each direction; the last rows use INT_MAX itself, and 10 less than it
    // for an animation two cells wide.
    constexpr int farthest = 1 << 20;
    constexpr int last = std::numeric_limits<int>::max();
    QTest::newRow("sprite farthest right") << QPoint(farthest, farthest) << false << true;
    QTest::newRow("sprite farthest left") << QPoint(-farthest, -farthest) << false << true;
    QTest::newRow("animation farthest right") << QPoint(farthest, farthest) << true << true;
    QTest::newRow("animation farthest left") << QPoint(-farthest, -farthest) << true << true;
    QTest::newRow("sprite at the end of int") << QPoint(last, last) << false << false;
    QTest::newRow("animation reaching past it") << QPoint(last - 10, 0) << true << false;
}

// Each row places one sprite, then paints, hit tests and hovers at both scroll ends with the
// largest cells.
void TestMapGrid::farSpritesPaintAndHit()
{
    QFETCH(QPoint, position);
    QFETCH(bool, animated);
    QFETCH(bool, seen);
    constexpr int widest = 65535;
    GridFixture g(QSize(widest, 4));
    auto *bank = new SpriteBank(Lumivex::EightBit, g.f.owner.get());
    Map::PlacedSprite sprite;
    sprite.bank = bank->id();
    sprite.sprite = 0;
    sprite.position = position;
    if (animated) {
        const QPointer<SpriteAnim> animation = bank->addAnimation();
        animation->setSize(QSize(2, 1));
        sprite.animation = animation->id();
        sprite.rotate = true;
    }
    g.f.map->addSprite(sprite);
    g.grid.setSpriteBanks({bank});
    g.grid.setGridSize(256);
    g.grid.setZoom(8);
    // Grid size 256 at zoom 8 gives 256 x 8 = 2048 px cells, so the 65535-cell map spans 65535 x
    // 2048 = 134215680 px, still within int.
    QCOMPARE(g.grid.gridGeometry().cellSize(), 2048);

    // Scrolled to the first column and then to the last one, each pass paints the highlighted
    // sprite, hit tests it, and paints again after a mouse move.
    for (const int scroll : {0, widest - 1}) {
        g.grid.setHorizontalScrollPosition(scroll);
        g.grid.setHighlightedSprite(0);
        g.grid.repaint();
        QCOMPARE(g.grid.spriteAt(position), seen ? 0 : -1);
        sendMove(&g.grid, g.centreOf(QPoint(scroll + 1, 1)));
        g.grid.repaint();
    }
}

// With its layer hidden and the tool reporting blocked, the cursor turns to the forbidden shape.
void TestMapGrid::cursorFollowsBlockedLayer()
{
    GridFixture g;
    g.grid.updateCursor();
    QCOMPARE(g.grid.cursor().shape(), Qt::OpenHandCursor);
    g.draw->blocked = true;
    g.grid.setMapVisibility(false);
    QVERIFY(!g.f.tileLayer->isVisible());
    QCOMPARE(g.grid.cursor().shape(), Qt::ForbiddenCursor);
}

// Everything the view, the tool bar, the menus and the keyboard can call, with
// the map deleted under the grid: none of it may crash or reach the map.
void TestMapGrid::deletedMapIgnoresEverything()
{
    auto g = std::make_unique<GridFixture>();
    g->draw->paints = true;
    g->grid.setSelection(QRect(0, 0, 2, 2));
    g->grid.setHighlightedSprite(0);
    g->grid.setSelectedSprite(0);
    g->grid.setAnimationRect(QRect(0, 0, 2, 2));
    MapGrid &grid = g->grid;
    QTest::mousePress(&grid, Qt::LeftButton, Qt::NoModifier, g->centreOf(QPoint(1, 1)));
    // Resetting the owner deletes the map; from here the grid must report no map.
    g->f.owner.reset();
    QVERIFY(!grid.map());

    grid.update();
    QVERIFY(!grid.grab().isNull());
    sendMove(&grid, g->centreOf(QPoint(2, 2)), Qt::LeftButton);
    QTest::mouseRelease(&grid, Qt::LeftButton, Qt::NoModifier, g->centreOf(QPoint(2, 2)));
    QTest::mouseClick(&grid, Qt::MiddleButton, Qt::NoModifier, g->centreOf(QPoint(2, 2)));
    grid.setViewPort(true, QSize(4, 4));
    grid.setCurrentTileIndex(2);
    grid.setCurrentTileAnimation(nullptr);
    grid.setCurrentSpriteAnimation(nullptr);
    grid.setCurrentSprite(QUuid(), 1);
    grid.setGridVisible(true);
    grid.zoomIn();
    grid.zoomOut();
    grid.fitTo();
    grid.scrollRight();
    grid.scrollLeft();
    grid.scrollUp();
    grid.scrollDown();
    grid.setHorizontalScrollPosition(2);
    grid.setVerticalScrollPosition(2);
    grid.addRows(Lumivex::End, 2);
    grid.addColumns(Lumivex::Begin, 2);
    grid.removeRows(Lumivex::End, 2);
    grid.removeColumns(Lumivex::Begin, 2);
    grid.resizeMap(QSize(4, 4), Qt::AlignCenter);
    grid.setTransparencyIndex(1);
    grid.setBackgroundTileIndex(1);
    grid.setSnapToSize(2);
    grid.setSpriteBanks({});
    grid.setSpriteTicks(5);
    grid.setMapVisibility(false);
    grid.setObjectVisibility(false);
    grid.setSpriteVisibility(false);
    grid.setSelection(QRect(0, 0, 2, 2));
    grid.copy();
    grid.cut();
    grid.paste();
    grid.selectAll();
    grid.fillSelection();
    grid.clearSelection();
    QVERIFY(!grid.deleteHighlightedSprite());
    QVERIFY(!grid.removeHighlightedAnimation());
    grid.setSpriteProperties(Map::PlacedSprite());
    grid.resetPaletteOffsets();
    grid.pickTile(QPoint(1, 1));
    grid.updateCursor();
    grid.beginEdit();
    grid.endEdit("Edit");
    for (QAction *action : grid.contextMenu()->actions())
        action->trigger();
    // Even the stroke begun by the earlier press and the explicit begin and end edit push nothing
    // and leave no edit open.
    QCOMPARE(g->stack.count(), 0);
    QCOMPARE(grid.editDepth(), 0);
}

// The readout names the hovered cell in every test mode, and no cell after a scroll, a leave
// event, or a move off the map.
void TestMapGrid::readoutNamesTheCellUnderTheMouse()
{
    // The test tools, as Select and Paste do, leave the hover cell alone.
    GridFixture g;
    for (ToolButton mode : {Lumivex::Ui::Draw, Lumivex::Ui::Select, Lumivex::Ui::Paste}) {
        g.grid.setMode(mode);
        sendMove(&g.grid, g.centreOf(QPoint(3, 2)));
        QCOMPARE(g.grid.readoutCell(), QPoint(3, 2));
        sendMove(&g.grid, g.centreOf(QPoint(4, 2)));
        QCOMPARE(g.grid.readoutCell(), QPoint(4, 2));
    }

    // After a scroll, once the mouse has left and off the map: no cell.
    g.grid.scrollRight();
    // A scroll clears the readout until the mouse moves again.
    QCOMPARE(g.grid.readoutCell(), QPoint(-1, -1));
    sendMove(&g.grid, g.centreOf(QPoint(3, 2)));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&g.grid, &leave);
    QCOMPARE(g.grid.readoutCell(), QPoint(-1, -1));
    // A 3 x 2 map is 96 x 64 px, well inside 320 x 256, so there is margin to the right of it.
    GridFixture small(QSize(3, 2));
    sendMove(&small.grid, small.centreOf(QPoint(1, 1)));
    QCOMPARE(small.grid.readoutCell(), QPoint(1, 1));
    const QRect map = small.grid.gridGeometry().mapRect();
    QVERIFY(map.right() < small.grid.width() - 1);
    sendMove(&small.grid, QPoint(map.right() + 1, map.center().y()));
    QCOMPARE(small.grid.readoutCell(), QPoint(-1, -1));
}

void TestMapGrid::readoutReadsOnAnyBackground_data()
{
    QTest::addColumn<QColor>("background");
    QTest::newRow("black map") << QColor(Qt::black);
    QTest::newRow("light margin") << QColor(239, 239, 239);
    QTest::newRow("white") << QColor(Qt::white);
}

// The status line is drawn on an image filled with the row's colour, then every pixel is checked
// for both a light and a dark grey.
void TestMapGrid::readoutReadsOnAnyBackground()
{
    QFETCH(QColor, background);
    GridFixture g;
    QImage image(320, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    {
        MapEditor::MapPainter painter(&g.grid, &image);
        painter.drawStatus(QPoint(12, 34), 5);
    }
    // The text's own pixels and what lies right around them, in the line.
    int lightest = 0;
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            lightest = std::max(lightest, grey);
            // Only pixels that differ from the fill count toward the darkest grey, so a black fill
            // cannot pass the test by itself.
            if (grey != qGray(background.rgb()))
                darkest = std::min(darkest, grey);
        }
    }
    // Text with both a light part of at least 230 and a dark part of at most 100 stands out on
    // black, on light grey and on white.
    QVERIFY2(lightest >= 230, qPrintable(QString::number(lightest)));
    QVERIFY2(darkest <= 100, qPrintable(QString::number(darkest)));
}

LUMIVEX_TEST_MAIN(TestMapGrid)

} // namespace tst_mapgrid

#include "tst_mapgrid.moc"
