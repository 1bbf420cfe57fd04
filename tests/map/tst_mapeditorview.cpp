/*
 * Drives the map editor's View through real mouse clicks, key presses and direct calls, and checks
 * the grid, tool palette, undo stack, tool bar, animator and sprite pop-over that the view ties
 * together. ViewFixture builds two views over maps of 40x30 and 12x10 cells in one active window,
 * plus an outside line edit, so a test can tell whether input reaches the focused view alone.
 * Helpers turn cells and map pixels into widget points through the grid's geometry. state()
 * renders what a palette button changes as a string, so one data table checks every dispatch. Most
 * tests end by counting undo steps, which pins down which actions are undoable and which are not.
 */
#include "mapfixture.h"
#include "menuclicks.h"
#include "sendmove.h"

#include "editors/map/mapeditorview.h"

#include "model/animatedblocks.h"
#include "model/palette.h"
#include "model/spritebank.h"
#include "model/tileset.h"
#include "widgets/exportmapdialog.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

namespace tst_mapeditorview {

using namespace Lumivex::Ui;
using MapEditor::MapGrid;
using MapEditor::ToolBar;
using MapEditor::View;

namespace {

// Two map views side by side in one active window, with a line edit that
// stands for a dock or any other widget outside the views.
struct ViewFixture
{
    // The view under test works on this 40x30 map; only that view gets the sprite bank, the main
    // undo stack and zoom 3.
    MapFixture f{QSize(40, 30)};
    // The second view's 12x10 map gives a different size text, "12x10 (240 bytes)", so the tool
    // bar shows which view it is attached to.
    MapFixture g{QSize(12, 10)};
    // Holds only the steps made through view; tests count them to tell undoable edits from plain
    // view changes.
    QUndoStack stack;
    // Kept apart from stack so edits made through the other view never show in the main view's
    // step count.
    QUndoStack otherStack;
    // Declared after both stacks, so it is destroyed first and the views it owns through the
    // layout go before the stacks they point at.
    QWidget window;
    View *view = nullptr;
    View *other = nullptr;
    QLineEdit *outside = nullptr;
    SpriteBank *bank = nullptr;

    ViewFixture()
    {
        auto *layout = new QHBoxLayout(&window);
        view = new View;
        other = new View;
        outside = new QLineEdit;
        // Stretch 3 against 1 gives the main view most of the width, so the clicks at map pixels
        // used by the sprite tests land inside its grid.
        layout->addWidget(view, 3);
        layout->addWidget(other, 1);
        layout->addWidget(outside);
        bank = new SpriteBank(Lumivex::EightBit, f.owner.get());
        // One sprite at index 0, which placeSprite selects.
        bank->addSprite();
        view->setSpriteBanks({bank});
        view->setMap(f.map);
        view->setUndoStack(&stack);
        // Zoom 3 is the start that ZoomIn and ZoomOut move to 4 and 2 in toolDispatch.
        view->setZoom(3);
        other->setMap(g.map);
        other->setUndoStack(&otherStack);
        window.resize(900, 500);
        // Focus and shortcut checks need a shown, active window. A failing QVERIFY here returns
        // from the constructor only, and the failure is still recorded for the running test.
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    MapGrid *grid() const { return view->grid(); }

    // Goes through the grid's current zoom and scroll, so a click at this point hits the cell
    // whatever zoom or scroll a test has set.
    QPoint centreOf(QPoint cell) const
    {
        return grid()->gridGeometry().widgetRectFromCells(QRect(cell, QSize(1, 1))).center();
    }

    // Sprite tests place and hit sprites in map pixels, so they go through this conversion rather
    // than through cells.
    QPoint atPixel(QPoint mapPixel) const { return grid()->gridGeometry().widgetPointFromMapPixel(mapPixel); }

    // Brings the window back to active after a pop-over took activation, so key clicks reach the
    // view again.
    void activate()
    {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // A sprite placed with a real click in the PlaceSprite mode, at map pixel (16, 16).
    void placeSprite()
    {
        // Selecting a single sprite switches the grid into PlaceSprite mode, which the next line
        // checks.
        view->setSingleSprite(bank->id(), 0);
        QCOMPARE(grid()->mode(), PlaceSprite);
        // The sprite's position is recorded as (16, 16); later tests hit it with presses at (20,
        // 20), 4 pixels inside it.
        QTest::mouseClick(grid(), Qt::LeftButton, Qt::NoModifier, atPixel(QPoint(16, 16)));
        QCOMPARE(f.map->sprites().size(), 1);
    }
};

// Follows the map's list order, so after a deletion the remaining sprites move forward and tests
// compare the shorter list.
QList<QPoint> spritePositions(const Map *map)
{
    QList<QPoint> positions;
    for (const Map::PlacedSprite &sprite : map->sprites())
        positions << sprite.position;
    return positions;
}

// Fills index, the three transform flags and the palette offset from the arguments; the last field
// is always true.
TileMap::TileData tile(int index, bool rotate = false, bool flip = false, bool mirror = false, int offset = 0)
{
    return TileMap::TileData{index, rotate, flip, mirror, offset, true};
}

// What a palette button is meant to change, as text, so one table covers all.
QString state(View *view, ToolButton button)
{
    MapGrid *grid = view->grid();
    const MapEditor::GridGeometry &geometry = grid->gridGeometry();
    // All five mode buttons render the grid mode as an int, so a toolDispatch row compares the
    // integer value of the expected mode.
    switch (button) {
    case Draw:
    case Select:
    case Pick:
    case PlaceAnim:
    case PlaceSprite:
        return QString("mode %1").arg(int(grid->mode()));
    case RotateCW:
        return QString("rotated %1").arg(grid->isRotated());
    case Flip:
        return QString("flipped %1").arg(grid->isFlipped());
    case Mirror:
        return QString("mirrored %1").arg(grid->isMirrored());
    case Grid:
        // Both the map's grid flag and the grid's checkerboard are rendered, because the Grid
        // button drives both.
        return QString("grid %1 %2").arg(view->map()->gridVisible()).arg(grid->checkerBoardVisible());
    case ZoomIn:
    case ZoomOut:
        return QString("zoom %1").arg(geometry.zoom());
    case MoveUp:
    case MoveDown:
    case MoveLeft:
    case MoveRight:
        // Geometry and both scroll bars are rendered together, so a move that updates one but not
        // the other fails the comparison.
        return QString("scroll %1,%2 bars %3,%4")
            .arg(geometry.scrollPosition().x())
            .arg(geometry.scrollPosition().y())
            .arg(view->horizontalBar()->scrollBar()->value())
            .arg(view->verticalBar()->scrollBar()->value());
    case ExpandToFit: {
        // Counts the tile layer's cells that the geometry cannot show; ExpandToFit has to bring
        // this to 0x0.
        const QSize hidden = geometry.hiddenCells(view->map()->tileLayer()->size());
        return QString("hidden %1x%2").arg(hidden.width()).arg(hidden.height());
    }
    case ToggleViewport:
        return QString("viewport %1").arg(geometry.viewPortEnabled());
    case AnimPlay:
        return QString("running %1").arg(view->animator()->isRunning());
    case PaintPalette:
        // Reads cell (1, 1), which toolDispatch sets with palette offset 3 before the click.
        return QString("offset %1").arg(view->map()->tileLayer()->tileAt(QPoint(1, 1)).paletteOffset);
    // Any other button renders empty, so it never shows a difference.
    default:
        return QString();
    }
}

// Every button that state() renders, so a snapshot over this list catches a change to any of them.
const QList<ToolButton> paletteButtons = {Draw,   Select, Pick,   PlaceAnim, PlaceSprite, RotateCW,    Flip,
                                          Mirror, Grid,   ZoomIn, ZoomOut,   MoveUp,      MoveDown,    MoveLeft,
                                          MoveRight, ExpandToFit, ToggleViewport, AnimPlay, PaintPalette};

} // namespace

// A slot with a _data partner runs once per row of that table, and each run builds its own
// ViewFixture, so rows never share state.
class TestMapEditorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshViewBeforeMap();
    void bindingMap();
    void toolDispatch_data();
    void toolDispatch();
    void otherIdsChangeNothing_data();
    void otherIdsChangeNothing();
    void shortcutsOnlyWithFocusInside_data();
    void shortcutsOnlyWithFocusInside();
    void deleteOrder();
    void escapeOrder();
    void deleteEndsSpriteDrag_data();
    void deleteEndsSpriteDrag();
    void modeKeyEndsSpriteDrag_data();
    void modeKeyEndsSpriteDrag();
    void pickedTileSetsBrushFlags();
    void resizeDialog();
    void scrollBarButtonsGrowAndShrink();
    void hideAndShowPauseAnimator();
    void saveBracketPausesAnimator();
    void toolBarSyncEmitsNothing();
    void spritePropertyChangeIsOneStep();
    void typedPropertiesStayWithTheirSprite_data();
    void typedPropertiesStayWithTheirSprite();
    void modeSignalsAndEditTarget();
    void exportMap_data();
    void exportMap();
    void scrollBarButtonTipsSayWhatChanges_data();
    void scrollBarButtonTipsSayWhatChanges();
    void resizeAndExportReachable_data();
    void resizeAndExportReachable();
};

void TestMapEditorView::freshViewBeforeMap()
{
    View view;
    MapEditor::MapToolPalette *palette = view.toolPalette();
    // A view built without a map starts in Draw with every toggle off.
    QVERIFY(palette->action(Draw)->isChecked());
    QVERIFY(!palette->action(Grid)->isChecked());
    for (ToolButton button : {Select, Pick, PlaceAnim, PlaceSprite, RotateCW, Flip, Mirror, ToggleViewport, AnimPlay})
        QVERIFY2(!palette->action(button)->isChecked(), qPrintable(QString::number(button)));
    QVERIFY(view.isAncestorOf(palette));
    QVERIFY(view.isAncestorOf(view.grid()));
    QVERIFY(view.isAncestorOf(view.horizontalBar()));
    QVERIFY(view.actions().contains(palette->action(Draw)));
    // Click focus on the view plus the grid's focus proxy means a click into the grid focuses the
    // view, which the shortcut tests rely on.
    QCOMPARE(view.focusPolicy(), Qt::ClickFocus);
    QCOMPARE(view.grid()->focusProxy(), &view);
    QCOMPARE(view.orientation(), Qt::Vertical);
    QCOMPARE(view.count(), 1);
    // The tool column scrolls rather than making a short window taller.
    QVERIFY(view.minimumSizeHint().height() < palette->sizeHint().height() / 2);

    // Without a map the grid part of a dispatch still runs and nothing breaks.
    view.toolPaletteClicked(Grid, true);
    QVERIFY(view.grid()->checkerBoardVisible());
    // Without a map, Resize does not open the dialog.
    view.toolPaletteClicked(Resize);
    QVERIFY(!view.resizeDialog()->isVisible());
    // Save, selectAll and attaching a tool bar without a map are checked only for returning;
    // nothing else is asserted.
    view.toolPaletteClicked(Save);
    view.selectAll();
    view.setToolBar(new ToolBar(&view));
}

void TestMapEditorView::bindingMap()
{
    MapFixture f(QSize(10, 6));
    f.map->setGridVisible(true);
    f.map->setTileTransparencyIndex(4);
    f.map->setBackgroundTileIndex(2);
    View view;
    view.setMap(f.map);
    QCOMPARE(view.grid()->map(), f.map.data());
    // The size text is width x height with 2 bytes per cell: 10 x 6 = 60 cells, 120 bytes.
    QCOMPARE(view.mapInfo(), QString("10x6 (120 bytes)"));
    // The map's grid flag checks the Grid action and turns on the checkerboard together.
    QVERIFY(view.toolPalette()->action(Grid)->isChecked());
    QVERIFY(view.grid()->checkerBoardVisible());
    QCOMPARE(view.grid()->transparencyIndex(), 4);
    QCOMPARE(view.grid()->backgroundTileIndex(), 2);

    // The map's rename reaches the view's tab.
    QTabWidget tabs;
    tabs.addTab(new QWidget, "first");
    // The tab widget listens to the view for the map's name, so the rename below shows as the
    // tab's text.
    tabs.addTab(&view, "Level");
    f.map->setName("Castle");
    QCOMPARE(tabs.tabText(1), QString("Castle"));
    tabs.removeTab(1);
    // The tab widget, declared later, is destroyed first and would delete its pages; taking the
    // stack-allocated view out of it first keeps it from being deleted twice.
    view.setParent(nullptr);

    // A null map leaves the view without one and the old map unheard.
    view.setMap(nullptr);
    QVERIFY(!view.map());
    // Reaches no view once the map is detached; the test passes when nothing fails here.
    f.map->setName("Cellar");
}

void TestMapEditorView::toolDispatch_data()
{
    QTest::addColumn<ToolButton>("button");
    QTest::addColumn<QString>("expected");
    // Mode rows expect the integer value of the target mode; each toggle row expects 1 after
    // starting off.
    QTest::newRow("Draw") << Draw << "mode 0";
    QTest::newRow("Select") << Select << "mode 6";
    QTest::newRow("Pick") << Pick << "mode 9";
    QTest::newRow("PlaceAnim") << PlaceAnim << "mode 33";
    QTest::newRow("PlaceSprite") << PlaceSprite << "mode 34";
    QTest::newRow("Rotated") << RotateCW << "rotated 1";
    QTest::newRow("Flipped") << Flip << "flipped 1";
    QTest::newRow("Mirrored") << Mirror << "mirrored 1";
    QTest::newRow("Grid") << Grid << "grid 1 1";
    // From the fixture's zoom 3, one step in either direction.
    QTest::newRow("ZoomIn") << ZoomIn << "zoom 4";
    QTest::newRow("ZoomOut") << ZoomOut << "zoom 2";
    // Scroll rows start at 1,1, set in toolDispatch, and move one step: Up gives 1,0, Right gives
    // 2,1.
    QTest::newRow("Up") << MoveUp << "scroll 1,0 bars 1,0";
    QTest::newRow("Down") << MoveDown << "scroll 1,2 bars 1,2";
    QTest::newRow("Left") << MoveLeft << "scroll 0,1 bars 0,1";
    QTest::newRow("Right") << MoveRight << "scroll 2,1 bars 2,1";
    QTest::newRow("Fit") << ExpandToFit << "hidden 0x0";
    QTest::newRow("Viewport") << ToggleViewport << "viewport 1";
    QTest::newRow("Play") << AnimPlay << "running 1";
    // Cell (1, 1) starts with offset 3, so PaintPalette has to reset it to 0.
    QTest::newRow("Palette offsets") << PaintPalette << "offset 0";
}

void TestMapEditorView::toolDispatch()
{
    QFETCH(ToolButton, button);
    QFETCH(QString, expected);
    ViewFixture t;
    // Draw is already the default mode, so the view leaves it first; otherwise before would equal
    // expected.
    if (button == Draw)
        t.view->setMode(Select);
    // Two scroll steps put the view at 1,1, so every direction, Up and Left included, has room to
    // change it.
    t.grid()->scrollBy(QPoint(1, 0));
    t.grid()->scrollBy(QPoint(0, 1));
    t.f.tileLayer->setTile(QPoint(1, 1), tile(1, false, false, false, 3));

    const QString before = state(t.view, button);
    // Rejects a row that would pass without the click doing anything.
    QVERIFY(before != expected);
    QToolButton *toolButton = t.view->toolPalette()->button(button);
    QVERIFY(toolButton);
    QTest::mouseClick(toolButton, Qt::LeftButton);
    // The real mouse click goes through the palette's button, so the signal path from palette to
    // view is covered along with the dispatch.
    QCOMPARE(state(t.view, button), expected);
    // A mode button stays checked and the palette follows the grid.
    if (expected.startsWith("mode"))
        QVERIFY(t.view->toolPalette()->action(button)->isChecked());
    // Every row leaves the main undo stack empty, PaintPalette's reset included.
    QCOMPARE(t.stack.count(), 0);
}

void TestMapEditorView::otherIdsChangeNothing_data()
{
    QTest::addColumn<ToolButton>("button");
    // Ids the view's dispatch is checked to ignore; none of them changes any state() string.
    for (ToolButton button : {Line, Fill, Paste, Cut, Copy, RotateCCW, Crop, Open, Erase})
        QTest::newRow(qPrintable(QString::number(button))) << button;
}

void TestMapEditorView::otherIdsChangeNothing()
{
    QFETCH(ToolButton, button);
    ViewFixture t;
    auto everything = [&t] {
        QStringList all;
        for (ToolButton b : paletteButtons)
            all << state(t.view, b);
        return all;
    };
    const QStringList before = everything();
    // Each id is sent both with the checked flag and with the default argument, covering both
    // forms of toolPaletteClicked.
    t.view->toolPaletteClicked(button, true);
    t.view->toolPaletteClicked(button);
    QCOMPARE(everything(), before);
    QCOMPARE(t.stack.count(), 0);
}

void TestMapEditorView::shortcutsOnlyWithFocusInside_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("inside");
    QTest::newRow("grid") << "grid" << true;
    QTest::newRow("palette button") << "palette" << true;
    QTest::newRow("scroll bar") << "scroll bar" << true;
    QTest::newRow("another widget") << "outside" << false;
    QTest::newRow("another map view") << "other" << false;
}

void TestMapEditorView::shortcutsOnlyWithFocusInside()
{
    QFETCH(QString, focus);
    QFETCH(bool, inside);
    ViewFixture t;
    // Marker tiles 5 and 6 show whether Delete and Backspace reached this view's selection.
    t.f.tileLayer->setTile(QPoint(2, 2), tile(5));
    t.f.tileLayer->setTile(QPoint(3, 2), tile(6));

    QWidget *target = nullptr;
    if (focus == "grid") {
        // A click on the grid puts the focus into the view; middle-click only picks.
        QTest::mouseClick(t.grid(), Qt::MiddleButton, Qt::NoModifier, t.centreOf(QPoint(8, 8)));
        QCOMPARE(QApplication::focusWidget(), t.view);
        target = t.view;
    } else if (focus == "palette") {
        target = t.view->toolPalette()->button(ZoomIn);
    } else if (focus == "scroll bar") {
        target = t.view->verticalBar()->scrollBar();
    } else if (focus == "outside") {
        target = t.outside;
    } else {
        target = t.other->grid();
    }
    target->setFocus();
    // Some targets forward focus through a proxy, so either the target or its proxy may hold it.
    QVERIFY(target->hasFocus() || target->focusProxy()->hasFocus());
    // Keys go to whichever widget holds focus, as a real key press would.
    QWidget *keys = QApplication::focusWidget();

    // S switches to Select only when the focus is inside view.
    QTest::keyClick(keys, Qt::Key_S);
    QCOMPARE(t.grid()->mode(), inside ? Select : Draw);
    // The keys of the other view act on the other view alone.
    QCOMPARE(t.other->grid()->mode(), focus == "other" ? Select : Draw);
    // G toggles the Grid action and the map's grid flag together.
    QTest::keyClick(keys, Qt::Key_G);
    QCOMPARE(t.view->toolPalette()->action(Grid)->isChecked(), inside);
    QCOMPARE(t.f.map->gridVisible(), inside);

    t.grid()->setSelection(QRect(2, 2, 1, 1));
    // Delete and Backspace each clear the selected cell as one step inside, 2 steps in all;
    // outside, the cells keep 5 and 6 and the stack stays empty.
    QTest::keyClick(keys, Qt::Key_Delete);
    QCOMPARE(t.f.tileLayer->tileAt(QPoint(2, 2)).index, inside ? 0 : 5);
    t.grid()->setSelection(QRect(3, 2, 1, 1));
    QTest::keyClick(keys, Qt::Key_Backspace);
    QCOMPARE(t.f.tileLayer->tileAt(QPoint(3, 2)).index, inside ? 0 : 6);
    QCOMPARE(t.stack.count(), inside ? 2 : 0);

    t.grid()->showRubberBand(QRect(0, 0, 20, 20));
    // Escape ends in Draw either way: inside it leaves Select, outside the mode never changed.
    // Only inside does it also hide the rubber band.
    QTest::keyClick(keys, Qt::Key_Escape);
    QCOMPARE(t.grid()->mode(), Draw);
    QCOMPARE(t.grid()->isRubberBandVisible(), !inside);
    // The other map's grid turns on only when G was sent to the other view.
    QCOMPARE(t.g.map->gridVisible(), focus == "other");
}

void TestMapEditorView::deleteOrder()
{
    ViewFixture t;
    t.placeSprite();
    TileAnimation *block = t.f.addBlock(1, 5);
    t.f.map->placeAnimation(block, QPoint(10, 4));
    t.f.tileLayer->setTile(QPoint(20, 10), tile(7));
    t.f.tileLayer->setTile(QPoint(21, 10), tile(7));
    // Sprite, animation and tile selection are armed together, so each Delete shows which target
    // comes first.
    t.grid()->setHighlightedSprite(0);
    t.grid()->setAnimationRect(QRect(10, 4, 2, 2));
    t.grid()->setSelection(QRect(20, 10, 2, 1));
    t.view->setFocus();
    // The one step so far is the sprite placement.
    QCOMPARE(t.stack.count(), 1);

    // The first Delete removes the highlighted sprite only; the animation and the tiles stay.
    QTest::keyClick(t.view, Qt::Key_Delete);
    QVERIFY(t.f.map->sprites().isEmpty());
    QCOMPARE(t.f.map->animatedBlocks()->placements().size(), 1);
    QCOMPARE(t.stack.count(), 2);
    QCOMPARE(t.stack.text(1), QString("Delete Sprite"));

    // The second Delete removes the animation and leaves the selected tiles.
    QTest::keyClick(t.view, Qt::Key_Delete);
    QVERIFY(t.f.map->animatedBlocks()->placements().isEmpty());
    QCOMPARE(t.f.tileLayer->tileAt(QPoint(20, 10)).index, 7);
    QCOMPARE(t.stack.text(2), QString("Remove Animation"));

    // The third clears both selected cells as a single "Clear" step.
    QTest::keyClick(t.view, Qt::Key_Delete);
    QCOMPARE(t.f.tileLayer->tileAt(QPoint(20, 10)).index, 0);
    QCOMPARE(t.f.tileLayer->tileAt(QPoint(21, 10)).index, 0);
    QCOMPARE(t.stack.text(3), QString("Clear"));

    // Nothing left to delete: no step.
    t.grid()->setSelection(QRect());
    // With no sprite, animation or selection left, Delete adds no step, so the count stays at 4.
    QTest::keyClick(t.view, Qt::Key_Delete);
    QCOMPARE(t.stack.count(), 4);
}

void TestMapEditorView::escapeOrder()
{
    ViewFixture t;
    t.placeSprite();
    // A click on the sprite asks for its properties.
    QTest::mouseClick(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(20, 20)));
    QVERIFY(t.view->spritePopover()->isVisible());
    // The pop-over took activation, so the window is made active again before keys go to the view.
    t.activate();
    t.view->setFocus();
    t.grid()->showRubberBand(QRect(0, 0, 20, 20));

    // The first Escape only closes the pop-over; mode and rubber band stay.
    QTest::keyClick(t.view, Qt::Key_Escape);
    QVERIFY(!t.view->spritePopover()->isVisible());
    QCOMPARE(t.grid()->mode(), PlaceSprite);
    QVERIFY(t.grid()->isRubberBandVisible());

    // The second Escape drops the mode to Draw, checks its palette action and hides the rubber
    // band.
    QTest::keyClick(t.view, Qt::Key_Escape);
    QCOMPARE(t.grid()->mode(), Draw);
    QVERIFY(t.view->toolPalette()->action(Draw)->isChecked());
    QVERIFY(!t.grid()->isRubberBandVisible());
}

void TestMapEditorView::deleteEndsSpriteDrag_data()
{
    QTest::addColumn<bool>("movedFirst");
    QTest::newRow("before a move") << false;
    QTest::newRow("after a move") << true;
}

void TestMapEditorView::deleteEndsSpriteDrag()
{
    QFETCH(bool, movedFirst);
    ViewFixture t;
    t.placeSprite();
    // Still in PlaceSprite mode, a click on empty map places a second sprite at (48, 40).
    QTest::mouseClick(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(48, 40)));
    QCOMPARE(spritePositions(t.f.map), QList<QPoint>({{16, 16}, {48, 40}}));

    // The press on the first sprite starts a drag that is never released before the Delete.
    QTest::mousePress(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(20, 20)));
    if (movedFirst)
        sendMove(t.grid(), t.atPixel(QPoint(28, 20)), Qt::LeftButton);
    // Delete during the held press removes the dragged sprite.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    // The drag is over: the other sprite, now first in the list, stays put.
    sendMove(t.grid(), t.atPixel(QPoint(36, 36)), Qt::LeftButton);
    QTest::mouseRelease(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(36, 36)));
    QCOMPARE(spritePositions(t.f.map), QList<QPoint>({{48, 40}}));

    QStringList steps;
    for (int i = 0; i < t.stack.count(); ++i)
        steps << t.stack.text(i);
    QStringList expected({"Place Sprite", "Place Sprite"});
    if (movedFirst)
        expected << "Move Sprite";
    QCOMPARE(steps, expected << "Delete Sprite");
    // Undoing the delete brings the first sprite back at the place the drag left it, ahead of the
    // other.
    t.stack.undo();
    QCOMPARE(spritePositions(t.f.map), QList<QPoint>({movedFirst ? QPoint(24, 16) : QPoint(16, 16), {48, 40}}));
    // Index 2 is just after the two placements, so a recorded move is undone too and the first
    // sprite is back at (16, 16).
    t.stack.setIndex(2);
    QCOMPARE(spritePositions(t.f.map), QList<QPoint>({{16, 16}, {48, 40}}));
}

void TestMapEditorView::modeKeyEndsSpriteDrag_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("movedFirst");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Escape after a move") << int(Qt::Key_Escape) << true;
    QTest::newRow("D after a move") << int(Qt::Key_D) << true;
}

void TestMapEditorView::modeKeyEndsSpriteDrag()
{
    QFETCH(int, key);
    QFETCH(bool, movedFirst);
    ViewFixture t;
    t.placeSprite();
    const MapFixture &f = t.f;
    // Snapshot of every cell, to prove the rest of the press paints nothing once the mode is Draw.
    const TileMap::Rows cells = f.tileLayer->tiles();

    QTest::mousePress(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(20, 20)));
    if (movedFirst)
        sendMove(t.grid(), t.atPixel(QPoint(28, 20)), Qt::LeftButton);
    // Escape and D both switch to Draw in the middle of the held press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(t.grid()->mode(), Draw);
    // The rest of the press belongs to no tool: it neither drags nor paints.
    sendMove(t.grid(), t.atPixel(QPoint(60, 60)), Qt::LeftButton);
    QTest::mouseRelease(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(60, 60)));
    // The sprite keeps the place it had at the key: 8 pixels right of (16, 16) after a move,
    // otherwise unmoved.
    const QPoint kept = movedFirst ? QPoint(24, 16) : QPoint(16, 16);
    QCOMPARE(f.map->sprites().at(0).position, kept);
    QCOMPARE(f.tileLayer->tiles(), cells);
    // One placement step, plus one for the move if there was one.
    QCOMPARE(t.stack.count(), movedFirst ? 2 : 1);
    QCOMPARE(t.stack.text(t.stack.count() - 1), movedFirst ? QString("Move Sprite") : QString("Place Sprite"));

    // Back in the sprite mode, hovering moves nothing.
    QTest::mouseClick(t.view->toolPalette()->button(PlaceSprite), Qt::LeftButton);
    QCOMPARE(t.grid()->mode(), PlaceSprite);
    // Moves without a button: with the drag ended, hovering must not drag the sprite.
    sendMove(t.grid(), t.atPixel(QPoint(80, 50)));
    sendMove(t.grid(), t.atPixel(QPoint(90, 60)));
    QCOMPARE(f.map->sprites().at(0).position, kept);
    QCOMPARE(t.stack.count(), movedFirst ? 2 : 1);
    if (movedFirst) {
        // The move is a step of its own, so undo returns the sprite to (16, 16).
        t.stack.undo();
        QCOMPARE(f.map->sprites().at(0).position, QPoint(16, 16));
    }
}

void TestMapEditorView::pickedTileSetsBrushFlags()
{
    ViewFixture t;
    t.f.tileLayer->setTile(QPoint(4, 4), tile(9, true, true, true));
    t.f.tileLayer->setTile(QPoint(5, 4), tile(3));
    QSignalSpy picked(t.view, &View::tilePicked);
    MapEditor::MapToolPalette *palette = t.view->toolPalette();

    // A middle-click on the cell with index 9 and all three flags set picks the tile.
    QTest::mouseClick(t.grid(), Qt::MiddleButton, Qt::NoModifier, t.centreOf(QPoint(4, 4)));
    QCOMPARE(picked.count(), 1);
    // The signal's first argument is the picked tile index.
    QCOMPARE(picked.last().at(0).toInt(), 9);
    QCOMPARE(t.grid()->currentTileIndex(), 9);
    QVERIFY(palette->action(RotateCW)->isChecked() && palette->action(Flip)->isChecked()
            && palette->action(Mirror)->isChecked());
    QVERIFY(t.grid()->isRotated() && t.grid()->isFlipped() && t.grid()->isMirrored());
    // Picking sets the brush without leaving Draw.
    QCOMPARE(t.grid()->mode(), Draw);

    // Picking a plain tile clears the flags again, so a pick replaces the brush flags rather than
    // adding to them.
    QTest::mouseClick(t.grid(), Qt::MiddleButton, Qt::NoModifier, t.centreOf(QPoint(5, 4)));
    QCOMPARE(picked.last().at(0).toInt(), 3);
    QVERIFY(!palette->action(RotateCW)->isChecked() && !palette->action(Flip)->isChecked()
            && !palette->action(Mirror)->isChecked());
    QVERIFY(!t.grid()->isRotated() && !t.grid()->isFlipped() && !t.grid()->isMirrored());
    // Picks change only the brush and add no undo step.
    QCOMPARE(t.stack.count(), 0);
}

void TestMapEditorView::resizeDialog()
{
    ViewFixture t;
    ToolBar bar;
    // With a tool bar attached, the new size text reaches it as well.
    t.view->setToolBar(&bar);
    ResizeMapDialog *dialog = t.view->resizeDialog();
    // A failing QVERIFY inside this lambda returns from the lambda only; the failure is still
    // recorded.
    auto accept = [dialog] {
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        for (QAbstractButton *button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                QTest::mouseClick(button, Qt::LeftButton);
    };

    // The map's own size: no step, no change of the size text.
    t.view->toolPaletteClicked(Resize);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->mapSize(), QSize(40, 30));
    accept();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(t.stack.count(), 0);
    QCOMPARE(t.view->mapInfo(), QString("40x30 (2400 bytes)"));

    t.view->toolPaletteClicked(Resize);
    const QList<QSpinBox *> boxes = dialog->findChildren<QSpinBox *>();
    QCOMPARE(boxes.size(), 2);
    // The first spin box found sets the width, as the 42x30 result shows.
    boxes.first()->setValue(42);
    accept();
    QCOMPARE(t.f.tileLayer->size(), QSize(42, 30));
    QCOMPARE(t.stack.count(), 1);
    QCOMPARE(t.stack.text(0), QString("Resize Map"));
    // 42 x 30 = 1260 cells at 2 bytes each, 2520 bytes.
    QCOMPARE(t.view->mapInfo(), QString("42x30 (2520 bytes)"));
    QCOMPARE(bar.settings().mapSizeText, QString("42x30 (2520 bytes)"));

    // Undo brings the old size back into the size text too.
    t.stack.undo();
    QCOMPARE(t.view->mapInfo(), QString("40x30 (2400 bytes)"));
}

void TestMapEditorView::scrollBarButtonsGrowAndShrink()
{
    ViewFixture t;
    auto buttons = [](ScrollBar *bar) { return bar->findChildren<QPushButton *>(); };
    const QList<QPushButton *> vertical = buttons(t.view->verticalBar());
    const QList<QPushButton *> horizontal = buttons(t.view->horizontalBar());
    QCOMPARE(vertical.size(), 4);
    // The marker at (0, 0) shows whether a row went in above it.
    t.f.tileLayer->setTile(QPoint(0, 0), tile(5));

    QTest::mouseClick(vertical.at(0), Qt::LeftButton);   // "+" at the top: a first row
    QCOMPARE(t.f.tileLayer->size(), QSize(40, 31));
    QCOMPARE(t.f.tileLayer->tileAt(QPoint(0, 1)).index, 5);
    QTest::mouseClick(horizontal.at(3), Qt::LeftButton);   // "+" at the right: a last column
    QCOMPARE(t.f.tileLayer->size(), QSize(41, 31));
    QTest::mouseClick(vertical.at(2), Qt::LeftButton);   // "-" at the bottom
    QCOMPARE(t.f.tileLayer->size(), QSize(41, 30));
    // 41 x 30 = 1230 cells, 2460 bytes.
    QCOMPARE(t.view->mapInfo(), QString("41x30 (2460 bytes)"));
    // Each of the three clicks is one step; the first is named "Add Rows".
    QCOMPARE(t.stack.count(), 3);
    QCOMPARE(t.stack.text(0), QString("Add Rows"));
}

void TestMapEditorView::hideAndShowPauseAnimator()
{
    ViewFixture t;
    MapEditor::MapAnimator *animator = t.view->animator();
    QToolButton *play = t.view->toolPalette()->button(AnimPlay);
    QVERIFY(!animator->isRunning());

    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(animator->isRunning());
    // A sprite is placed and its pop-over opened while the animator runs.
    t.placeSprite();
    QTest::mouseClick(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(20, 20)));
    QVERIFY(t.view->spritePopover()->isVisible());

    // Hiding pauses the animator and closes the pop-over.
    t.view->hide();
    QVERIFY(!animator->isRunning());
    QVERIFY(!t.view->spritePopover()->isVisible());
    // Showing resumes the animator, because it ran before hiding.
    t.view->show();
    QVERIFY(animator->isRunning());

    // Stopped before hiding stays stopped.
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(!animator->isRunning());
    t.view->hide();
    t.view->show();
    QVERIFY(!animator->isRunning());
}

void TestMapEditorView::saveBracketPausesAnimator()
{
    ViewFixture t;
    MapEditor::MapAnimator *animator = t.view->animator();
    MapEditor::MapAnimator *otherAnimator = t.other->animator();
    QTest::mouseClick(t.view->toolPalette()->button(AnimPlay), Qt::LeftButton);
    QVERIFY(animator->isRunning());

    // A running view pauses and resumes; a stopped one stays stopped.
    for (View *v : {t.view, t.other})
        v->pauseAnimations();
    QVERIFY(!animator->isRunning());
    QVERIFY(!otherAnimator->isRunning());
    for (View *v : {t.view, t.other})
        v->resumeAnimations();
    QVERIFY(animator->isRunning());
    // The other animator was never started, so resume leaves it off.
    QVERIFY(!otherAnimator->isRunning());
    // The Play action stays checked through the bracket.
    QVERIFY(t.view->toolPalette()->action(AnimPlay)->isChecked());

    // A resume without a pause leaves a running animator alone.
    t.view->resumeAnimations();
    QVERIFY(animator->isRunning());

    // Pauses nest.
    t.view->pauseAnimations();
    t.view->pauseAnimations();
    t.view->resumeAnimations();
    QVERIFY(animator->isRunning());

    // A view hidden while the project was saved runs again only when shown.
    t.view->pauseAnimations();
    t.view->hide();
    t.view->resumeAnimations();
    QVERIFY(!animator->isRunning());
    t.view->show();
    QVERIFY(animator->isRunning());

    // A view hidden before the save stays paused until shown.
    t.view->hide();
    t.view->pauseAnimations();
    t.view->resumeAnimations();
    QVERIFY(!animator->isRunning());
    t.view->show();
    QVERIFY(animator->isRunning());
}

void TestMapEditorView::toolBarSyncEmitsNothing()
{
    ViewFixture t;
    // Map and bar get different values first, so a write in either direction would show in the map
    // or in a spy.
    t.f.map->setTileTransparencyIndex(3);
    t.f.map->setBackgroundTileIndex(5);
    t.f.map->setObjectLayerVisible(false);
    ToolBar bar;
    bar.setTransparencyIndex(7);
    bar.setSnap(4);
    QList<std::shared_ptr<QSignalSpy>> spies;
    // Spies on every bar signal that could write back into a map.
    spies << std::make_shared<QSignalSpy>(&bar, &ToolBar::mapVisibilityChanged)
          << std::make_shared<QSignalSpy>(&bar, &ToolBar::objectVisibilityChanged)
          << std::make_shared<QSignalSpy>(&bar, &ToolBar::spriteVisibilityChanged)
          << std::make_shared<QSignalSpy>(&bar, &ToolBar::viewPortChanged)
          << std::make_shared<QSignalSpy>(&bar, &ToolBar::transparencyIndexChanged)
          << std::make_shared<QSignalSpy>(&bar, &ToolBar::backgroundTileIndexChanged)
          << std::make_shared<QSignalSpy>(&bar, &ToolBar::snapToValueChanged);
    auto emitted = [&spies] {
        int count = 0;
        for (const auto &spy : std::as_const(spies))
            count += spy->count();
        return count;
    };

    // Attaching only fills the bar: no spied signal fires and the map keeps 3 and 5.
    t.view->setToolBar(&bar);
    ToolBar::Settings shown{3, 5, true, false, true, QSize(40, 32), 1, QString("40x30 (2400 bytes)")};
    QCOMPARE(bar.settings(), shown);
    QCOMPARE(emitted(), 0);
    QCOMPARE(t.f.map->tileTransparencyIndex(), 3);
    QCOMPARE(t.f.map->backgroundTileIndex(), 5);
    // The bar's signals are unblocked after the fill, so later user changes still reach the map.
    QVERIFY(!bar.signalsBlocked());

    // Moving the bar to the other view writes nothing into either map.
    t.view->disconnectToolBar();
    t.other->setToolBar(&bar);
    QCOMPARE(emitted(), 0);
    // The other map never had a transparency index set, which the bar shows as -1.
    QCOMPARE(bar.settings().transparencyIndex, -1);
    QCOMPARE(bar.settings().mapSizeText, QString("12x10 (240 bytes)"));
    QCOMPARE(t.f.map->tileTransparencyIndex(), 3);
    QCOMPARE(t.g.map->tileTransparencyIndex(), -1);

    // The user's changes go to the attached view's map only.
    bar.setTransparencyIndex(9);
    bar.setBackgroundTileIndex(2);
    bar.setSnap(2);
    bar.setViewportSize(QSize(20, 16));
    QCOMPARE(t.g.map->tileTransparencyIndex(), 9);
    QCOMPARE(t.g.map->backgroundTileIndex(), 2);
    QCOMPARE(t.other->grid()->transparencyIndex(), 9);
    QCOMPARE(t.other->grid()->gridGeometry().snap(), 2);
    QCOMPARE(t.other->viewPortSize(), QSize(20, 16));
    // The viewport size is stored, but the viewport stays off until ToggleViewport.
    QVERIFY(!t.other->grid()->gridGeometry().viewPortEnabled());
    t.other->toolPalette()->toggleAction(ToggleViewport);
    QVERIFY(t.other->grid()->gridGeometry().viewPortEnabled());
    QCOMPARE(t.other->grid()->gridGeometry().viewPortSize(), QSize(20, 16));
    // The detached view's map still holds 3.
    QCOMPARE(t.f.map->tileTransparencyIndex(), 3);
    QCOMPARE(t.view->grid()->transparencyIndex(), -1);

    // Going back shows this view's own snap and viewport, still silently.
    const int before = emitted();
    t.other->disconnectToolBar();
    t.view->setToolBar(&bar);
    QCOMPARE(emitted(), before);
    // The bar shows exactly the first settings again, so this view's own snap and viewport were
    // kept while it was detached.
    QCOMPARE(bar.settings(), shown);
    QCOMPARE(t.g.map->tileTransparencyIndex(), 9);
}

void TestMapEditorView::typedPropertiesStayWithTheirSprite_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("name") << "name" << "Guard";
    QTest::newRow("delay") << "initialDelay" << "120";
}

// What is typed for one sprite and not confirmed goes to that sprite when a
// press selects another, in one step; the form then shows the other's own.
void TestMapEditorView::typedPropertiesStayWithTheirSprite()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    ViewFixture t;
    t.placeSprite();
    // Well away from the pop-over, which opens right of the first.
    QTest::mouseClick(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(16, 160)));
    QCOMPARE(t.f.map->sprites().size(), 2);
    // A click on the first sprite opens its pop-over.
    QTest::mouseClick(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(20, 20)));
    MapEditor::SpritePropertiesPopover *popover = t.view->spritePopover();
    QVERIFY(popover->isVisible());

    popover->activateWindow();
    // The pop-over has to be active for key clicks to reach its fields.
    QVERIFY(QTest::qWaitForWindowActive(popover));
    auto *edit = popover->findChild<QWidget *>(field);
    edit->setFocus();
    // Ctrl+A selects the field's current content, so the typed text replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, typed);
    // Typing alone adds no step; the stack still holds the two placements.
    QCOMPARE(t.stack.count(), 2);

    // (20, 164) lies 4 pixels inside the second sprite placed at (16, 160), as (20, 20) lies
    // inside the first.
    const QPoint second = t.atPixel(QPoint(20, 164));
    // The press has to land on the grid and not on the pop-over above it.
    QVERIFY(!popover->geometry().contains(t.grid()->mapToGlobal(second)));
    QTest::mouseClick(t.grid(), Qt::LeftButton, Qt::NoModifier, second);
    QVERIFY(popover->isVisible());
    // Committing the typed text is the one new step.
    QCOMPARE(t.stack.count(), 3);
    const Map::PlacedSprite edited = t.f.map->sprites().at(0);
    const Map::PlacedSprite other = t.f.map->sprites().at(1);
    QCOMPARE(field == "name" ? edited.name : QString::number(edited.initialDelay), typed);
    QCOMPARE(other.name, QString());
    QCOMPARE(other.initialDelay, 0);
    // The form now shows the second sprite, whose name and delay are empty and 0.
    QCOMPARE(popover->findChild<QLineEdit *>("name")->text(), QString());
    QCOMPARE(popover->findChild<QSpinBox *>("initialDelay")->value(), 0);
}

void TestMapEditorView::spritePropertyChangeIsOneStep()
{
    ViewFixture t;
    t.placeSprite();
    QTest::mouseClick(t.grid(), Qt::LeftButton, Qt::NoModifier, t.atPixel(QPoint(20, 20)));
    MapEditor::SpritePropertiesPopover *popover = t.view->spritePopover();
    QVERIFY(popover->isVisible());
    QCOMPARE(t.stack.count(), 1);

    auto *mirror = popover->findChild<QCheckBox *>("mirror");
    auto *flip = popover->findChild<QCheckBox *>("flip");
    auto *offset = popover->findChild<QSpinBox *>("paletteOffset");
    auto *name = popover->findChild<QLineEdit *>("name");
    QVERIFY(mirror && flip && offset && name);

    // A click near the left edge at mid height toggles the box, and each toggle is one "Sprite
    // Properties" step.
    QTest::mouseClick(mirror, Qt::LeftButton, Qt::NoModifier, QPoint(8, mirror->height() / 2));
    QCOMPARE(t.stack.count(), 2);
    QCOMPARE(t.stack.text(1), QString("Sprite Properties"));
    QVERIFY(t.f.map->sprites().at(0).mirror);

    popover->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(popover));
    offset->setFocus();
    // Key Up raises paletteOffset from 0 to 1 as one step.
    QTest::keyClick(offset, Qt::Key_Up);
    QCOMPARE(t.stack.count(), 3);
    QCOMPARE(t.f.map->sprites().at(0).paletteOffset, 1);

    // Typed text becomes a step only on Return.
    QTest::keyClicks(name, "Guard");
    QCOMPARE(t.stack.count(), 3);
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(t.stack.count(), 4);
    QCOMPARE(t.f.map->sprites().at(0).name, QString("Guard"));

    // Drag the sprite while the pop-over is open: the press on the sprite
    // keeps the pop-over, and a later edit keeps the new place.
    t.activate();
    const QPoint from = t.atPixel(QPoint(20, 20));
    const QPoint to = t.atPixel(QPoint(60, 28));
    // The press on the sprite keeps the pop-over open.
    QTest::mousePress(t.grid(), Qt::LeftButton, Qt::NoModifier, from);
    QVERIFY(popover->isVisible());
    sendMove(t.grid(), to, Qt::LeftButton);
    QTest::mouseRelease(t.grid(), Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(t.stack.count(), 5);
    QCOMPARE(t.stack.text(4), QString("Move Sprite"));
    const QPoint moved = t.f.map->sprites().at(0).position;
    // The sprite moves by the drag's delta (40, 8): (16, 16) becomes (56, 24).
    QCOMPARE(moved, QPoint(56, 24));

    // The flip edit keeps the moved position and the earlier name, so the pop-over's write does
    // not bring back the place it held before the drag.
    QTest::mouseClick(flip, Qt::LeftButton, Qt::NoModifier, QPoint(8, flip->height() / 2));
    QCOMPARE(t.stack.count(), 6);
    const Map::PlacedSprite edited = t.f.map->sprites().at(0);
    QVERIFY(edited.flip && edited.mirror);
    QCOMPARE(edited.position, moved);
    QCOMPARE(edited.name, QString("Guard"));

    // Undo takes back only the flip; the position stays.
    t.stack.undo();
    QVERIFY(!t.f.map->sprites().at(0).flip);
    QCOMPARE(t.f.map->sprites().at(0).position, moved);

    // A press on empty map closes the pop-over.
    QTest::mouseClick(t.grid(), Qt::LeftButton, Qt::NoModifier, t.centreOf(QPoint(30, 20)));
    QVERIFY(!popover->isVisible());
}

void TestMapEditorView::modeSignalsAndEditTarget()
{
    ViewFixture t;
    QSignalSpy blocks(t.view, &View::placeAnimModeEnabled);
    QSignalSpy sprites(t.view, &View::placeSpriteModeEnabled);
    MapEditor::MapToolPalette *palette = t.view->toolPalette();

    t.view->setMode(PlaceAnim);
    // The signal fires when the mode is entered; setting the same mode again does not fire it.
    QCOMPARE(blocks.count(), 1);
    QVERIFY(palette->action(PlaceAnim)->isChecked());
    t.view->setMode(PlaceAnim);
    QCOMPARE(blocks.count(), 1);
    QTest::mouseClick(palette->button(PlaceSprite), Qt::LeftButton);
    QCOMPARE(sprites.count(), 1);
    QTest::mouseClick(palette->button(Select), Qt::LeftButton);
    // Switching to Select fires neither signal, so the total stays at 2.
    QCOMPARE(blocks.count() + sprites.count(), 2);

    // Paste has no button: the mode button checked before stays checked.
    t.f.tileLayer->setTile(QPoint(1, 1), tile(4));
    t.grid()->setSelection(QRect(1, 1, 1, 1));
    t.view->copy();
    const ToolButton before = t.grid()->mode();
    t.view->paste();
    // Paste becomes the grid's mode without a palette action of its own, so the action checked
    // before stays checked.
    QCOMPARE(t.grid()->mode(), Paste);
    QVERIFY(palette->action(before)->isChecked());

    t.grid()->showRubberBand(QRect(0, 0, 10, 10));
    t.view->selectNone();
    QVERIFY(!t.grid()->isRubberBandVisible());
    t.view->selectAll();
    // selectAll covers the whole 40x30 layer.
    QCOMPARE(t.grid()->selection(), QRect(0, 0, 40, 30));
}

void TestMapEditorView::exportMap_data()
{
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<bool>("chooseFolder");
    QTest::addColumn<QStringList>("expected");
    // Checked labels must match the dialog's check box texts; expected lists the emitted signals
    // in order.
    QTest::newRow("palette only") << QStringList{"Export Palette Data"} << true << QStringList{"palette"};
    QTest::newRow("all three") << QStringList{"Export Map Data", "Export Tile Data", "Export Palette Data"} << true
                               << QStringList{"map", "tiles", "palette"};
    // An empty list rejects the choice dialog, so no folder is asked for.
    QTest::newRow("choice cancelled") << QStringList() << true << QStringList();
    // The folder dialog is rejected, so nothing is emitted.
    QTest::newRow("folder cancelled") << QStringList{"Export Map Data"} << false << QStringList();
}

void TestMapEditorView::exportMap()
{
    QFETCH(QStringList, checked);
    QFETCH(bool, chooseFolder);
    QFETCH(QStringList, expected);
    ViewFixture t;
    QTemporaryDir folder;
    QStringList emitted;
    const QString path = folder.path();
    // Each export signal appends its name and checks it carries the temporary folder and the id of
    // its own map, tile set or palette.
    connect(t.view, &View::exportTileMap, this, [&](QString dir, QUuid id) {
        emitted << "map";
        QCOMPARE(dir, path);
        QCOMPARE(id, t.f.map->id());
    });
    connect(t.view, &View::exportTiles, this, [&](QString dir, QUuid id) {
        emitted << "tiles";
        QCOMPARE(dir, path);
        QCOMPARE(id, t.f.tiles->id());
    });
    connect(t.view, &View::exportTilePalette, this, [&](QString dir, QUuid id) {
        emitted << "palette";
        QCOMPARE(dir, path);
        QCOMPARE(id, t.f.palette->id());
    });

    bool askedForFolder = false;
    // The choice dialog runs its own modal loop inside toolPaletteClicked(Save); this zero timer
    // runs in that loop and answers it.
    QTimer::singleShot(0, this, [&] {
        auto *choice = qobject_cast<ExportMapDialog *>(QApplication::activeModalWidget());
        QVERIFY(choice);
        for (QCheckBox *box : choice->findChildren<QCheckBox *>())
            box->setChecked(checked.contains(box->text()));
        if (checked.isEmpty()) {
            choice->reject();
            return;
        }
        // Queued before accept, so the timer fires in the folder dialog's own modal loop after the
        // choice closes.
        QTimer::singleShot(0, this, [&] {
            auto *folders = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(folders);
            askedForFolder = true;
            QCOMPARE(folders->windowTitle(), QString("Choose a directory to export anim into"));
            QCOMPARE(folders->fileMode(), QFileDialog::Directory);
            folders->setDirectory(path);
            QDialog *dialog = folders;
            if (chooseFolder)
                dialog->accept();
            else
                dialog->reject();
        });
        choice->accept();
    });
    // Returns only after both dialogs have closed.
    t.view->toolPaletteClicked(Save);
    // The folder is asked for exactly when at least one box was checked.
    QCOMPARE(askedForFolder, !checked.isEmpty());
    QCOMPARE(emitted, expected);
}

void TestMapEditorView::scrollBarButtonTipsSayWhatChanges_data()
{
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QSize>("size");
    // Where the tiles first at the top left and the bottom right corner are
    // afterwards; (-1, -1) when they went with their row or column.
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QPoint>("bottomRight");
    // Marks a corner tile that went with its removed row or column.
    const QPoint gone(-1, -1);
    // Adding a row at the top pushes both markers down: (0, 0) to (0, 1) and (39, 29) to (39, 30).
    QTest::newRow("add top") << "Add a row at the top" << QSize(40, 31) << QPoint(0, 1) << QPoint(39, 30);
    QTest::newRow("remove top") << "Remove the top row" << QSize(40, 29) << gone << QPoint(39, 28);
    QTest::newRow("remove bottom") << "Remove the bottom row" << QSize(40, 29) << QPoint(0, 0) << gone;
    // Adding at the bottom leaves both markers where they were.
    QTest::newRow("add bottom") << "Add a row at the bottom" << QSize(40, 31) << QPoint(0, 0) << QPoint(39, 29);
    QTest::newRow("add left") << "Add a column at the left" << QSize(41, 30) << QPoint(1, 0) << QPoint(40, 29);
    // Removing the left column drops the tile at (0, 0) and shifts (39, 29) to (38, 29).
    QTest::newRow("remove left") << "Remove the left column" << QSize(39, 30) << gone << QPoint(38, 29);
    QTest::newRow("remove right") << "Remove the right column" << QSize(39, 30) << QPoint(0, 0) << gone;
    QTest::newRow("add right") << "Add a column at the right" << QSize(41, 30) << QPoint(0, 0) << QPoint(39, 29);
}

void TestMapEditorView::scrollBarButtonTipsSayWhatChanges()
{
    QFETCH(QString, toolTip);
    QFETCH(QSize, size);
    QFETCH(QPoint, topLeft);
    QFETCH(QPoint, bottomRight);
    ViewFixture t;
    // Markers 5 and 7 sit in the two opposite corners of the 40x30 layer.
    t.f.tileLayer->setTile(QPoint(0, 0), tile(5));
    t.f.tileLayer->setTile(QPoint(39, 29), tile(7));

    // The button is found by its tool tip, so each row checks the text as well as what the click
    // does.
    QPushButton *button = buttonWithToolTip(t.view, toolTip);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(t.f.tileLayer->size(), size);
    QStringList fives;
    QStringList sevens;
    // Scans the whole new layer, so a marker that shows up twice or is missing fails the
    // comparison.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int index = t.f.tileLayer->tileAt(QPoint(x, y)).index;
            if (index == 5)
                fives << QString("%1,%2").arg(x).arg(y);
            if (index == 7)
                sevens << QString("%1,%2").arg(x).arg(y);
        }
    }
    // A negative x stands for a marker expected to be gone, giving an empty list.
    const auto expected = [](QPoint cell) {
        return cell.x() < 0 ? QStringList() : QStringList{QString("%1,%2").arg(cell.x()).arg(cell.y())};
    };
    QCOMPARE(fives, expected(topLeft));
    QCOMPARE(sevens, expected(bottomRight));
}

void TestMapEditorView::resizeAndExportReachable_data()
{
    QTest::addColumn<ToolButton>("command");
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("Resize Map button") << Resize << false;
    QTest::newRow("Resize Map in the menu") << Resize << true;
    QTest::newRow("Export Map button") << Save << false;
    QTest::newRow("Export Map in the menu") << Save << true;
}

void TestMapEditorView::resizeAndExportReachable()
{
    QFETCH(ToolButton, command);
    QFETCH(bool, fromMenu);
    ViewFixture t;
    MapEditor::MapToolPalette *palette = t.view->toolPalette();
    const QString text = command == Resize ? QString("Resize Map") : QString("Export Map");
    QToolButton *button = palette->button(command);
    QVERIFY(button);
    // The command has a tool tip, an icon and a visible palette button.
    QCOMPARE(button->toolTip(), text);
    QVERIFY(!button->icon().isNull());
    QVERIFY(button->isVisibleTo(t.view));

    // The export asks which data first, in a dialog of its own.
    bool exportAsked = false;
    // The answer is queued before the click that opens the choice dialog, because that dialog
    // blocks in its own loop.
    const auto answerExport = [&] {
        QTimer::singleShot(0, this, [&] {
            if (auto *choice = qobject_cast<ExportMapDialog *>(QApplication::activeModalWidget())) {
                exportAsked = true;
                choice->reject();
            }
        });
    };
    // Only Save has a dialog to answer; Resize gets no hook.
    const std::function<void()> beforeClick = command == Save ? std::function<void()>(answerExport) : nullptr;
    if (fromMenu) {
        // The menu path first drags a selection from cell (1, 1) to (3, 3) in Select mode, so the
        // context menu opens over a selection.
        QTest::mouseClick(palette->button(Select), Qt::LeftButton);
        QTest::mousePress(t.grid(), Qt::LeftButton, {}, t.centreOf(QPoint(1, 1)));
        sendMove(t.grid(), t.centreOf(QPoint(3, 3)), Qt::LeftButton);
        QTest::mouseRelease(t.grid(), Qt::LeftButton, {}, t.centreOf(QPoint(3, 3)));
        QVERIFY(t.grid()->selection().width() >= 1);
        bool clicked = false;
        // The menu entry's click is scheduled before the right press that opens the menu.
        clickMenuEntryLater(this, text, clicked, beforeClick);
        QTest::mousePress(t.grid(), Qt::RightButton, {}, t.centreOf(QPoint(2, 2)));
        QTest::mouseRelease(t.grid(), Qt::RightButton, {}, t.centreOf(QPoint(2, 2)));
        QVERIFY2(clicked, qPrintable(text));
    } else {
        if (beforeClick)
            beforeClick();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    if (command == Resize) {
        QVERIFY(t.view->resizeDialog()->isVisible());
        QCOMPARE(t.view->resizeDialog()->mapSize(), QSize(40, 30));
        // Rejecting the dialog leaves the map unchanged, which the zero step count confirms.
        t.view->resizeDialog()->reject();
    } else {
        QVERIFY(exportAsked);
    }
    QCOMPARE(t.stack.count(), 0);
}

LUMIVEX_TEST_MAIN(TestMapEditorView)

} // namespace tst_mapeditorview

#include "tst_mapeditorview.moc"
