#include "mapfixture.h"
#include "menuclicks.h"

#include "editors/map/mapanimator.h"
#include "editors/map/mapgrid.h"
#include "editors/map/mappainter.h"
#include "editors/map/maptools.h"

#include "model/animatedblocks.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "tests/testmain.h"

#include <QBackingStore>
#include <QClipboard>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <functional>

namespace tst_maptools {

using Lumivex::Ui::ToolButton;
using MapEditor::MapGrid;

namespace {

// Tile n is filled with colour index n; the palette gets its default colours.
void paintTiles(MapFixture &f)
{
    f.palette->setDefaultColours();
    for (int n = 0; n < f.tiles->count(); ++n) {
        QImage image(8, 8, QImage::Format_Indexed8);
        image.setColorTable(f.palette->colourTable());
        image.fill(uint(n));
        f.tiles->setTileImage(n, image);
    }
}

QColor paletteColour(const MapFixture &f, int index)
{
    return QColor(f.palette->colourTable().at(index));
}

// A shown 320 x 256 grid (32 px a cell) on a 10 x 8 map with the grid's own tools.
struct ToolFixture
{
    MapFixture f;
    QUndoStack stack;
    MapGrid grid;

    explicit ToolFixture(QSize mapSize = QSize(10, 8), bool painted = false)
        : f(mapSize)
    {
        if (painted)
            paintTiles(f);
        grid.resize(320, 256);
        grid.setMap(f.map);
        grid.setUndoStack(&stack);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

    QPoint centreOf(QPoint cell) const
    {
        return grid.gridGeometry().widgetRectFromCells(QRect(cell, QSize(1, 1))).center();
    }

    void move(QPoint position, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent event(QEvent::MouseMove, position, grid.mapToGlobal(position), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&grid, &event);
    }

    // Press at the first cell, move through the others, release at the last.
    void stroke(const QList<QPoint> &cells, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(&grid, button, Qt::NoModifier, centreOf(cells.first()));
        for (const QPoint &cell : cells.mid(1))
            move(centreOf(cell), button);
        QTest::mouseRelease(&grid, button, Qt::NoModifier, centreOf(cells.last()));
    }
};

// A set cell showing tile n unturned.
TileMap::TileData setCell(int n)
{
    TileMap::TileData data;
    data.index = n;
    data.set = true;
    return data;
}

// A scene of everything the grid paints: tiles, placed blocks that change frame
// on every tick, a single sprite and two animated ones, the background tile
// showing through transparent colour 0, and grid lines. The blocks and sprites
// start at the origin cell.
struct AnimatedScene
{
    ToolFixture t;
    QPointer<SpriteBank> bank;
    MapEditor::MapAnimator animator;
    TileAnimation *block = nullptr;

    AnimatedScene(QSize mapSize, int blocks, QPoint origin = QPoint(0, 0))
        : t(mapSize, true)
    {
        for (int y = 0; y < mapSize.height(); ++y)
            for (int x = 0; x < mapSize.width(); ++x)
                if ((x + y) % 3 != 0)
                    t.f.tileLayer->setTile(QPoint(x, y), setCell((x * 5 + y) % 20 + 1));
        block = t.f.addBlock(3, 1, 4);
        for (int b = 0; b < blocks; ++b)
            t.f.map->placeAnimation(block, origin + QPoint(1 + 3 * (b % 8), 1 + 3 * (b / 8)));

        bank = new SpriteBank(Lumivex::EightBit, t.f.owner.get());
        bank->setPalette(t.f.palette);
        bank->addSprite();
        bank->addSprite();
        for (int s = 0; s < bank->count(); ++s) {
            QImage image(16, 16, QImage::Format_Indexed8);
            image.setColorTable(bank->image().colorTable());
            image.fill(uint(9 + 3 * s));
            image.setPixel(3, 5, 0);   // transparent
            bank->setImage(s, image);
        }
        QPointer<SpriteAnim> walk = bank->addAnimation();
        walk->setSize(QSize(1, 1));
        for (int f = 1; f <= 2; ++f) {
            AnimationFrame::Cell cell;
            cell.index = f;
            walk->addFrame()->setCells({{cell}});
        }
        walk->setDelay(1);
        Map::PlacedSprite single;
        single.bank = bank->id();
        single.sprite = 0;
        single.position = origin * 8 + QPoint(20, 12);
        t.f.map->addSprite(single);
        Map::PlacedSprite walking;
        walking.bank = bank->id();
        walking.animation = walk->id();
        walking.position = origin * 8 + QPoint(45, 29);
        t.f.map->addSprite(walking);
        walking.position = origin * 8 + QPoint(70, 51);
        walking.rotate = true;
        t.f.map->addSprite(walking);

        t.grid.setSpriteBanks({bank});
        t.grid.setGridLinesVisible(true);
        t.grid.setTransparencyIndex(0);
        t.grid.setBackgroundTileIndex(3);
        animator.setMap(t.f.map);
        // As the map view connects them.
        t.grid.setAnimator(&animator);
    }
};

// The status text tells how long the paint took: hidden before comparing paints.
QImage withoutStatus(QImage image, const MapGrid &grid)
{
    const QFontMetrics metrics(grid.font());
    const QRect status(0, 0, 14 + metrics.horizontalAdvance(QStringLiteral("  [9999:9999] 99999ms  ")),
                       12 + metrics.descent());
    image = image.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(status, Qt::magenta);
    return image;
}

// What the window shows now: its backing store, not a fresh paint.
QImage onScreen(QWidget &widget)
{
    QPaintDevice *device = widget.backingStore() ? widget.backingStore()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    return static_cast<QImage *>(device)->copy(widget.rect());
}

// Collects the areas the grid's paint events covered.
struct PaintedArea : QObject
{
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

class TestMapTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gridMakesEveryTool();
    void drawStrokeAndErase();
    void fastStrokesJoinTheirCells_data();
    void fastStrokesJoinTheirCells();
    void shiftSelects();
    void picking();
    void hiddenLayerRefuses();
    void hiddenLayerIsNamedOncePerPress_data();
    void hiddenLayerIsNamedOncePerPress();
    void placeAnimation();
    void placementRefused_data();
    void placementRefused();
    void nullAnimationKeepsBrushAndMode();
    void sprites();
    void pasteFollowsCursor();
    void selectionBesideTheMap_data();
    void selectionBesideTheMap();
    void pasteRefused_data();
    void pasteRefused();
    void paintedPixels_data();
    void paintedPixels();
    void paintsFollowEdits();
    void gridLinesAndBackground();
    void objectLayerWithTransparencyOff();
    void spritesOverPlacedBlocks();
    void gridLinesOverEverything_data();
    void gridLinesOverEverything();
    void tickRepaintMatchesFullPaint_data();
    void tickRepaintMatchesFullPaint();
    void editOrScrollRepaintMatchesFullPaint_data();
    void editOrScrollRepaintMatchesFullPaint();
    void strokeRepaintMatchesFullPaint_data();
    void strokeRepaintMatchesFullPaint();
    void fillRepaintMatchesFreshPaint_data();
    void fillRepaintMatchesFreshPaint();
    void changeRepaintsOnlyItsCells_data();
    void changeRepaintsOnlyItsCells();
};

void TestMapTools::gridMakesEveryTool()
{
    MapGrid grid;
    const QList<std::pair<ToolButton, Qt::CursorShape>> expected = {
        {Lumivex::Ui::Draw, Qt::ArrowCursor},        {Lumivex::Ui::PlaceAnim, Qt::OpenHandCursor},
        {Lumivex::Ui::PlaceSprite, Qt::CrossCursor}, {Lumivex::Ui::Select, Qt::ArrowCursor},
        {Lumivex::Ui::Pick, Qt::ArrowCursor},        {Lumivex::Ui::Paste, Qt::ArrowCursor}};
    for (const auto &[mode, cursor] : expected) {
        QVERIFY(grid.tool(mode));
        QCOMPARE(grid.tool(mode)->mode(), mode);
        QCOMPARE(grid.tool(mode)->cursor().shape(), cursor);
    }
    QCOMPARE(grid.currentTool(), grid.tool(Lumivex::Ui::Draw));
}

void TestMapTools::drawStrokeAndErase()
{
    ToolFixture t;
    t.grid.setCurrentTileIndex(5);
    t.stroke({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    QCOMPARE(t.stack.count(), 1);
    QCOMPARE(t.stack.text(0), QString("Paint"));
    for (int x = 0; x < 4; ++x)
        QVERIFY(t.f.tileLayer->tileAt(QPoint(x, 0)).set && t.f.tileLayer->tileAt(QPoint(x, 0)).index == 5);

    t.stroke({{1, 0}, {2, 0}}, Qt::RightButton);
    QCOMPARE(t.stack.count(), 2);
    QCOMPARE(t.stack.text(1), QString("Paint"));
    QVERIFY(t.f.tileLayer->tileAt(QPoint(0, 0)).set);
    for (int x : {1, 2}) {
        QVERIFY(!t.f.tileLayer->tileAt(QPoint(x, 0)).set);
        QCOMPARE(t.f.tileLayer->tileAt(QPoint(x, 0)).index, 5);
    }
    t.stack.undo();
    QVERIFY(t.f.tileLayer->tileAt(QPoint(1, 0)).set);
}

void TestMapTools::fastStrokesJoinTheirCells_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("snap");
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<QList<QPoint>>("expected");

    QList<QPoint> row;
    for (int x = 0; x <= 9; ++x)
        row << QPoint(x, 1);
    QTest::newRow("one jump across a row") << Qt::LeftButton << 1 << QList<QPoint>{{0, 1}, {9, 1}} << row;
    QTest::newRow("erase along a diagonal")
        << Qt::RightButton << 1 << QList<QPoint>{{6, 7}, {0, 1}}
        << QList<QPoint>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}};
    // Joined event to event, never back to the press.
    QList<QPoint> corner{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}};
    QTest::newRow("corner") << Qt::LeftButton << 1 << QList<QPoint>{{0, 0}, {3, 0}, {3, 4}} << corner;
    QTest::newRow("snapped cells only") << Qt::LeftButton << 2 << QList<QPoint>{{0, 2}, {8, 2}}
                                        << QList<QPoint>{{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}};
}

void TestMapTools::fastStrokesJoinTheirCells()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, snap);
    QFETCH(QList<QPoint>, path);
    QFETCH(QList<QPoint>, expected);

    ToolFixture t;
    // Erasing needs set cells to clear.
    const bool erase = button == Qt::RightButton;
    if (erase)
        t.f.map->fill(QRect(0, 0, 10, 8), 5, false, false, false, true);
    t.grid.setCurrentTileIndex(5);
    t.grid.setSnapToSize(snap);
    t.stroke(path, button);

    QCOMPARE(t.stack.count(), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const QPoint cell(x, y);
            const bool set = t.f.tileLayer->tileAt(cell).set;
            QVERIFY2(set == (expected.contains(cell) != erase), qPrintable(QStringLiteral("cell %1,%2").arg(x).arg(y)));
        }
}

void TestMapTools::shiftSelects()
{
    ToolFixture t;
    QTest::mousePress(&t.grid, Qt::LeftButton, Qt::ShiftModifier, t.centreOf(QPoint(3, 2)));
    QCOMPARE(t.grid.mode(), Lumivex::Ui::Select);
    t.move(t.centreOf(QPoint(5, 4)), Qt::LeftButton);
    QVERIFY(t.grid.isRubberBandVisible());
    QCOMPARE(t.grid.selection(), QRect(QPoint(3, 2), QPoint(5, 4)));
    t.move(t.centreOf(QPoint(1, 1)), Qt::LeftButton);   // dragging back up-left
    QCOMPARE(t.grid.selection(), QRect(QPoint(1, 1), QPoint(3, 2)));
    QTest::mouseRelease(&t.grid, Qt::LeftButton, Qt::NoModifier, t.centreOf(QPoint(1, 1)));
    QCOMPARE(t.grid.selection(), QRect(QPoint(1, 1), QPoint(3, 2)));
    QCOMPARE(t.stack.count(), 0);
    // Drawing again drops the selection.
    t.grid.setMode(Lumivex::Ui::Draw);
    QVERIFY(!t.grid.selection().isValid());
}

void TestMapTools::picking()
{
    ToolFixture t;
    const TileMap::TileData data{7, true, false, true, 32, true};
    t.f.tileLayer->setTile(QPoint(2, 3), data);
    QSignalSpy picked(&t.grid, &MapGrid::tilePicked);

    // The middle button picks in any mode and keeps it.
    t.grid.setMode(Lumivex::Ui::PlaceSprite);
    QTest::mouseClick(&t.grid, Qt::MiddleButton, Qt::NoModifier, t.centreOf(QPoint(2, 3)));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.last().at(0).value<TileMap::TileData>(), data);
    QCOMPARE(t.grid.mode(), Lumivex::Ui::PlaceSprite);

    // The pick tool returns to the mode it was entered from, even when entered twice.
    t.grid.setMode(Lumivex::Ui::Pick);
    t.grid.setMode(Lumivex::Ui::Pick);
    QTest::mouseClick(&t.grid, Qt::LeftButton, Qt::NoModifier, t.centreOf(QPoint(2, 3)));
    QCOMPARE(picked.count(), 2);
    QCOMPARE(picked.last().at(0).value<TileMap::TileData>(), data);
    QCOMPARE(t.grid.mode(), Lumivex::Ui::PlaceSprite);
    QCOMPARE(t.stack.count(), 0);
}

void TestMapTools::hiddenLayerRefuses()
{
    ToolFixture t;
    t.grid.setCurrentTileIndex(5);
    t.grid.setMapVisibility(false);
    QCOMPARE(t.grid.cursor().shape(), Qt::ForbiddenCursor);
    t.stroke({{0, 0}, {1, 0}});
    QCOMPARE(t.stack.count(), 0);
    QVERIFY(!t.f.tileLayer->tileAt(QPoint(0, 0)).set);
    t.grid.setMapVisibility(true);
    QCOMPARE(t.grid.cursor().shape(), Qt::ArrowCursor);

    // A hidden object layer refuses block placement.
    TileAnimation *block = t.f.addBlock(1, 5);
    t.grid.setCurrentTileAnimation(block);
    QCOMPARE(t.grid.mode(), Lumivex::Ui::PlaceAnim);
    QCOMPARE(t.grid.cursor().shape(), Qt::OpenHandCursor);
    t.grid.setObjectVisibility(false);
    QCOMPARE(t.grid.cursor().shape(), Qt::ForbiddenCursor);
    t.stroke({{2, 2}});
    QCOMPARE(t.stack.count(), 0);
    QVERIFY(t.f.map->animatedBlocks()->placements().isEmpty());
}

void TestMapTools::hiddenLayerIsNamedOncePerPress_data()
{
    QTest::addColumn<ToolButton>("mode");
    QTest::addColumn<int>("hidden");   // 0 tile, 1 object, 2 sprite layer
    QTest::addColumn<QString>("message");
    QTest::newRow("draw, tiles hidden") << ToolButton(Lumivex::Ui::Draw) << 0 << "The tile layer is hidden";
    QTest::newRow("place block, objects hidden") << ToolButton(Lumivex::Ui::PlaceAnim) << 1 << "The object layer is hidden";
    QTest::newRow("place sprite, sprites hidden") << ToolButton(Lumivex::Ui::PlaceSprite) << 2 << "The sprite layer is hidden";
    QTest::newRow("draw, objects hidden") << ToolButton(Lumivex::Ui::Draw) << 1 << QString();
}

void TestMapTools::hiddenLayerIsNamedOncePerPress()
{
    QFETCH(ToolButton, mode);
    QFETCH(int, hidden);
    QFETCH(QString, message);

    ToolFixture t;
    if (mode == Lumivex::Ui::PlaceAnim)
        t.grid.setCurrentTileAnimation(t.f.addBlock(1, 5));
    else
        t.grid.setCurrentTileIndex(5);
    t.grid.setMode(mode);
    const auto hide = hidden == 0 ? &MapGrid::setMapVisibility
                    : hidden == 1 ? &MapGrid::setObjectVisibility
                                  : &MapGrid::setSpriteVisibility;
    (t.grid.*hide)(false);
    QSignalSpy messages(&t.grid, &MapGrid::statusMessage);

    t.stroke({{1, 1}, {2, 1}, {3, 2}});
    QCOMPARE(messages.count(), message.isEmpty() ? 0 : 1);
    QTest::mouseClick(&t.grid, Qt::LeftButton, Qt::NoModifier, t.centreOf(QPoint(5, 5)));
    QCOMPARE(messages.count(), message.isEmpty() ? 0 : 2);
    if (!message.isEmpty())
        QCOMPARE(messages.last().at(0).toString(), message);
}

void TestMapTools::placeAnimation()
{
    ToolFixture t;
    t.grid.setCurrentTileIndex(5);
    t.f.tileLayer->setTile(QPoint(3, 3), t.grid.currentTile(true));
    TileAnimation *block = t.f.addBlock(2, 5);
    t.grid.setCurrentTileAnimation(block);
    t.stroke({{2, 2}, {3, 2}, {4, 2}, {6, 5}, {9, 7}});
    QCOMPARE(t.stack.count(), 1);
    QCOMPARE(t.stack.text(0), QString("Place Animation"));
    QCOMPARE(t.f.map->animatedBlocks()->placements().size(), 1);
    QCOMPARE(t.f.map->animatedBlocks()->areaAt(QPoint(3, 3)), QRect(2, 2, 2, 2));
    QCOMPARE(t.f.tileLayer->tileAt(QPoint(3, 3)), (TileMap::TileData{0, false, false, false, 0, true}));
    QCOMPARE(t.f.objectLayer->tileAt(QPoint(3, 3)).index, 4);   // frame 0, bottom right

    // Hovering a placed block frames it; a Draw press over it changes nothing.
    t.grid.setCurrentTileIndex(5);
    t.grid.setMode(Lumivex::Ui::Draw);
    t.move(t.centreOf(QPoint(3, 3)));
    QCOMPARE(t.grid.animationRect(), QRect(2, 2, 2, 2));
    QCOMPARE(t.grid.cursor().shape(), Qt::SizeAllCursor);
    t.stroke({{3, 3}, {3, 4}});
    QCOMPARE(t.stack.count(), 1);
    QVERIFY(!t.f.tileLayer->tileAt(QPoint(3, 4)).set);
    t.move(t.centreOf(QPoint(8, 6)));
    QVERIFY(!t.grid.animationRect().isValid());
    QCOMPARE(t.grid.cursor().shape(), Qt::ArrowCursor);

    t.stack.undo();
    QVERIFY(t.f.map->animatedBlocks()->placements().isEmpty());
}

void TestMapTools::placementRefused_data()
{
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<int>("placements");
    QTest::newRow("free") << QPoint(6, 6) << 2;
    QTest::newRow("touching") << QPoint(4, 2) << 2;
    QTest::newRow("overlapping") << QPoint(1, 1) << 1;
    QTest::newRow("overlapping right") << QPoint(3, 3) << 1;
    QTest::newRow("leaving right edge") << QPoint(9, 5) << 1;
    QTest::newRow("leaving bottom edge") << QPoint(5, 7) << 1;
}

void TestMapTools::placementRefused()
{
    QFETCH(QPoint, cell);
    QFETCH(int, placements);
    ToolFixture t;
    TileAnimation *block = t.f.addBlock(1, 5);
    t.grid.setCurrentTileAnimation(block);
    t.stroke({{2, 2}});
    t.move(t.centreOf(QPoint(9, 0)));   // away from the block, so it is no longer framed
    t.stroke({cell});
    QCOMPARE(t.f.map->animatedBlocks()->placements().size(), placements);
    QCOMPARE(t.stack.count(), placements);
    // Removing the first placement clears only its own area.
    QVERIFY(t.f.map->removeAnimation(QRect(2, 2, 2, 2)));
    if (placements == 2)
        QVERIFY(t.f.objectLayer->tileAt(cell).set);
}

void TestMapTools::nullAnimationKeepsBrushAndMode()
{
    ToolFixture t;
    t.grid.setCurrentTileIndex(5);
    t.grid.setCurrentTileAnimation(nullptr);
    QCOMPARE(t.grid.mode(), Lumivex::Ui::Draw);
    QCOMPARE(t.grid.currentTileIndex(), 5);

    TileAnimation *block = t.f.addBlock(1, 5);
    t.grid.setCurrentTileAnimation(block);
    t.grid.setCurrentTileAnimation(nullptr);
    QCOMPARE(t.grid.mode(), Lumivex::Ui::PlaceAnim);
    QVERIFY(!t.grid.currentAnimation());
    t.stroke({{2, 2}});
    QCOMPARE(t.stack.count(), 0);
}

void TestMapTools::sprites()
{
    ToolFixture t;
    auto *bank = new SpriteBank(Lumivex::EightBit, t.f.owner.get());
    bank->addSprite();
    t.grid.setSpriteBanks({bank});
    t.grid.setCurrentSprite(bank->id(), 0);
    QCOMPARE(t.grid.mode(), Lumivex::Ui::PlaceSprite);
    QCOMPARE(t.grid.cursor().shape(), Qt::CrossCursor);
    QSignalSpy clicked(&t.grid, &MapGrid::spriteClicked);

    auto at = [&t](int x, int y) { return t.grid.gridGeometry().widgetPointFromMapPixel(QPoint(x, y)); };

    // A click on free map places the template at the map pixel (snap 1 is free).
    QTest::mouseClick(&t.grid, Qt::LeftButton, Qt::NoModifier, at(16, 16));
    QCOMPARE(t.f.map->sprites().size(), 1);
    QCOMPARE(t.f.map->sprites().at(0).position, QPoint(16, 16));
    QCOMPARE(t.stack.count(), 1);
    QCOMPARE(t.stack.text(0), QString("Place Sprite"));
    QCOMPARE(t.grid.selectedSprite(), 0);
    QCOMPARE(clicked.count(), 0);

    // A click on it without moving asks for its properties and records nothing.
    QTest::mouseClick(&t.grid, Qt::LeftButton, Qt::NoModifier, at(20, 20));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 0);
    QCOMPARE(t.stack.count(), 1);
    QCOMPARE(t.f.map->sprites().size(), 1);

    // A tiny wiggle is not a drag either.
    QTest::mousePress(&t.grid, Qt::LeftButton, Qt::NoModifier, at(20, 20));
    t.move(at(20, 20) + QPoint(1, 0), Qt::LeftButton);
    QTest::mouseRelease(&t.grid, Qt::LeftButton, Qt::NoModifier, at(20, 20) + QPoint(1, 0));
    QCOMPARE(t.stack.count(), 1);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(t.f.map->sprites().at(0).position, QPoint(16, 16));

    // Dragging one cell right moves it by 8 map pixels in one step.
    QTest::mousePress(&t.grid, Qt::LeftButton, Qt::NoModifier, at(20, 20));
    t.move(at(28, 20), Qt::LeftButton);
    QTest::mouseRelease(&t.grid, Qt::LeftButton, Qt::NoModifier, at(28, 20));
    QCOMPARE(t.f.map->sprites().at(0).position, QPoint(24, 16));
    QCOMPARE(t.stack.count(), 2);
    QCOMPARE(t.stack.text(1), QString("Move Sprite"));
    QCOMPARE(clicked.count(), 2);
    t.stack.undo();
    QCOMPARE(t.f.map->sprites().at(0).position, QPoint(16, 16));

    // With snap 2 a sprite on a 16 pixel boundary moves in steps of two cells.
    t.grid.setSnapToSize(2);
    QTest::mousePress(&t.grid, Qt::LeftButton, Qt::NoModifier, at(20, 20));
    t.move(at(30, 20), Qt::LeftButton);
    QCOMPARE(t.f.map->sprites().at(0).position, QPoint(16, 16));
    t.move(at(36, 20), Qt::LeftButton);
    QCOMPARE(t.f.map->sprites().at(0).position, QPoint(32, 16));
    QTest::mouseRelease(&t.grid, Qt::LeftButton, Qt::NoModifier, at(36, 20));

    // A hidden sprite layer places nothing.
    t.grid.setSpriteVisibility(false);
    QCOMPARE(t.grid.cursor().shape(), Qt::ForbiddenCursor);
    QTest::mouseClick(&t.grid, Qt::LeftButton, Qt::NoModifier, at(60, 40));
    QCOMPARE(t.f.map->sprites().size(), 1);
}

void TestMapTools::pasteFollowsCursor()
{
    ToolFixture t;
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
            t.f.tileLayer->setTile(QPoint(x, y), setCell(x + 10 * y + 1));
    QGuiApplication::clipboard()->setMimeData(t.f.tileLayer->mimeData(QRect(0, 0, 5, 3)).release());
    t.grid.setMode(Lumivex::Ui::Paste);
    QCOMPARE(t.grid.mode(), Lumivex::Ui::Paste);
    QCOMPARE(t.grid.pasteRect(), QRect(0, 0, 5, 3));

    // The cursor cell sits at the frame's third column and second row.
    t.move(t.centreOf(QPoint(5, 4)));
    QCOMPARE(t.grid.pasteRect(), QRect(3, 3, 5, 3));
    QTest::mouseClick(&t.grid, Qt::LeftButton, Qt::NoModifier, t.centreOf(QPoint(5, 4)));
    QCOMPARE(t.stack.count(), 1);
    QCOMPARE(t.stack.text(0), QString("Paste"));
    QCOMPARE(t.f.tileLayer->tileAt(QPoint(3, 3)).index, 1);
    QCOMPARE(t.f.tileLayer->tileAt(QPoint(7, 5)).index, 25);
}

void TestMapTools::selectionBesideTheMap_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("selection");
    QTest::newRow("left of the map") << "left" << QPoint(2, 2) << QRect(0, 1, 3, 2);
    QTest::newRow("below right of the map") << "below right" << QPoint(8, 6) << QRect(8, 6, 2, 2);
}

void TestMapTools::selectionBesideTheMap()
{
    QFETCH(QString, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, selection);
    ToolFixture t;
    // Room around the 320 x 256 map.
    t.grid.resize(600, 400);
    const QRect map = t.grid.gridGeometry().mapRect();
    QCOMPARE(map.size(), QSize(320, 256));
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y)
            t.f.tileLayer->setTile(QPoint(x, y), setCell((x + 10 * y) % 31 + 1));
    const TileMap::Rows before = t.f.tileLayer->tiles();

    t.grid.setMode(Lumivex::Ui::Select);
    const QPoint press = from == "left" ? QPoint(map.left() - 70, t.centreOf(QPoint(0, 1)).y())
                                        : map.bottomRight() + QPoint(50, 40);
    QTest::mousePress(&t.grid, Qt::LeftButton, Qt::NoModifier, press);
    t.move(t.centreOf(to), Qt::LeftButton);
    QTest::mouseRelease(&t.grid, Qt::LeftButton, Qt::NoModifier, t.centreOf(to));
    QCOMPARE(t.grid.selection(), selection);

    // Pasted with its top-left at (6, 5), the copy brings only real cells.
    t.grid.copy();
    t.grid.paste();
    QCOMPARE(t.grid.pasteRect().size(), selection.size());
    const QPoint target(6, 5);
    const QPoint at = t.centreOf(target + QPoint(selection.width() / 2, selection.height() / 2));
    t.move(at);
    QCOMPARE(t.grid.pasteRect(), QRect(target, selection.size()));
    QTest::mouseClick(&t.grid, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(t.stack.count(), 1);
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 8; ++y) {
            const QPoint cell(x, y);
            const QPoint source = cell - target + selection.topLeft();
            const bool pasted = QRect(target, selection.size()).contains(cell);
            const TileMap::TileData expected = pasted ? before.at(source.y()).at(source.x()) : before.at(y).at(x);
            QVERIFY2(t.f.tileLayer->tileAt(cell) == expected,
                     qPrintable(QString("cell %1,%2 holds %3, not %4")
                                    .arg(x).arg(y).arg(t.f.tileLayer->tileAt(cell).index).arg(expected.index)));
        }
    }
}

void TestMapTools::pasteRefused_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("empty") << "empty";
    QTest::newRow("other tile set") << "other";
    QTest::newRow("trailing byte") << "long";
    QTest::newRow("short by a byte") << "short";
    QTest::newRow("no cells") << "none";
}

void TestMapTools::pasteRefused()
{
    QFETCH(QString, clipboard);
    ToolFixture t;
    auto *mime = new QMimeData;
    QByteArray record = t.f.tileLayer->toByteArray(QRect(0, 0, 2, 2));
    if (clipboard == "other") {
        MapFixture other(QSize(4, 4));
        record = other.tileLayer->toByteArray(QRect(0, 0, 2, 2));
    } else if (clipboard == "long") {
        record.append('\0');
    } else if (clipboard == "short") {
        record.chop(1);
    } else if (clipboard == "none") {
        record = t.f.tileLayer->toByteArray(QRect(0, 0, 0, 0));
    }
    if (clipboard != "empty")
        mime->setData(TileMap::MimeType, record);
    QGuiApplication::clipboard()->setMimeData(mime);
    t.grid.setMode(Lumivex::Ui::Select);
    t.grid.setMode(Lumivex::Ui::Paste);
    QCOMPARE(t.grid.mode(), Lumivex::Ui::Select);
    QVERIFY(!t.grid.pasteRect().isValid());
    QTest::mouseClick(&t.grid, Qt::LeftButton, Qt::NoModifier, t.centreOf(QPoint(3, 3)));
    QCOMPARE(t.stack.count(), 0);
}

void TestMapTools::paintedPixels_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("zoom 1") << 1;
    QTest::newRow("zoom 4") << 4;
    QTest::newRow("zoom 8") << 8;
}

void TestMapTools::paintedPixels()
{
    QFETCH(int, zoom);
    ToolFixture t(QSize(8, 6), true);
    t.grid.setZoom(zoom);
    const int size = t.grid.gridGeometry().cellSize();
    QVERIFY(size > 0);
    for (const QPoint cell : {QPoint(0, 0), QPoint(3, 1), QPoint(4, 2)})
        t.f.tileLayer->setTile(cell, setCell(cell.x() + 2));
    const QImage shot = t.grid.grab().toImage();
    for (const QPoint cell : {QPoint(3, 1), QPoint(4, 2)}) {
        const QRect r = t.grid.gridGeometry().widgetRectFromCells(QRect(cell, QSize(1, 1)));
        QCOMPARE(r.size(), QSize(size, size));
        if (!t.grid.rect().contains(r))
            continue;
        // Every corner of the cell, so neighbours do not bleed in at any scale.
        for (const QPoint p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            QCOMPARE(shot.pixelColor(p), paletteColour(t.f, cell.x() + 2));
    }
    // An empty cell shows the black background.
    const QRect empty = t.grid.gridGeometry().widgetRectFromCells(QRect(1, 0, 1, 1));
    QCOMPARE(shot.pixelColor(empty.center()), QColor(Qt::black));
}

// Painting keeps converted pictures of the layers and sprites between paints:
// every edit of what they show must reach the next paint.
void TestMapTools::paintsFollowEdits()
{
    ToolFixture t(QSize(8, 6), true);
    auto *bank = new SpriteBank(Lumivex::EightBit, t.f.owner.get());
    bank->setPalette(t.f.palette);
    auto spriteFilled = [bank](int colour) {
        QImage image(16, 16, QImage::Format_Indexed8);
        image.setColorTable(bank->image().colorTable());
        image.fill(uint(colour));
        bank->setImage(0, image);
    };
    spriteFilled(9);
    t.grid.setSpriteBanks({bank});
    Map::PlacedSprite placed;
    placed.bank = bank->id();
    placed.sprite = 0;
    placed.position = QPoint(32, 32);
    t.f.map->addSprite(placed);
    t.f.tileLayer->setTile(QPoint(0, 0), setCell(7));

    const QPoint cell = t.centreOf(QPoint(0, 0));
    const QPoint sprite = t.grid.gridGeometry().widgetPointFromMapPixel(QPoint(40, 40));
    auto shot = [&t] { return t.grid.grab().toImage(); };
    QCOMPARE(shot().pixelColor(cell), paletteColour(t.f, 7));
    QCOMPARE(shot().pixelColor(sprite), paletteColour(t.f, 9));

    // A cell changed after a paint.
    t.f.tileLayer->setTile(QPoint(0, 0), setCell(5));
    QCOMPARE(shot().pixelColor(cell), paletteColour(t.f, 5));

    // A palette colour shown by both the cell and the sprite.
    spriteFilled(5);
    QCOMPARE(shot().pixelColor(sprite), paletteColour(t.f, 5));
    const QColor before = paletteColour(t.f, 5);
    t.f.palette->setColour(5, before == QColor(Qt::red) ? QColor(Qt::blue) : QColor(Qt::red), false);
    QVERIFY(paletteColour(t.f, 5) != before);
    QImage after = shot();
    QCOMPARE(after.pixelColor(cell), paletteColour(t.f, 5));
    QCOMPARE(after.pixelColor(sprite), paletteColour(t.f, 5));

    // The sprite's own pixels, and the tile's pixels under an unchanged cell.
    spriteFilled(12);
    QImage tile(8, 8, QImage::Format_Indexed8);
    tile.setColorTable(t.f.palette->colourTable());
    tile.fill(3u);
    t.f.tiles->setTileImage(5, tile);
    t.f.tiles->notifyImageChanged(5);
    after = shot();
    QCOMPARE(after.pixelColor(sprite), paletteColour(t.f, 12));
    QCOMPARE(after.pixelColor(cell), paletteColour(t.f, 3));

    // A mirrored copy of the sprite is its own picture, not the unmirrored one.
    QImage halves(16, 16, QImage::Format_Indexed8);
    halves.setColorTable(bank->image().colorTable());
    halves.fill(12u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            halves.setPixel(x, y, 10);
    bank->setImage(0, halves);
    placed.position = QPoint(0, 16);
    placed.mirror = true;
    t.f.map->addSprite(placed);
    after = shot();
    const QPoint leftHalf = t.grid.gridGeometry().widgetPointFromMapPixel(QPoint(34, 40));
    const QPoint mirroredLeftHalf = t.grid.gridGeometry().widgetPointFromMapPixel(QPoint(2, 24));
    QCOMPARE(after.pixelColor(leftHalf), paletteColour(t.f, 10));
    QCOMPARE(after.pixelColor(mirroredLeftHalf), paletteColour(t.f, 12));
}

void TestMapTools::gridLinesAndBackground()
{
    ToolFixture t(QSize(3, 2), true);
    t.grid.resize(96, 64);
    QCOMPARE(t.grid.gridGeometry().mapRect(), QRect(0, 0, 96, 64));
    t.grid.setGridLinesVisible(true);
    // Empty cells draw colour 0, so the background shows where that is transparent.
    t.grid.setTransparencyIndex(0);
    t.grid.setBackgroundTileIndex(6);
    QImage shot = t.grid.grab().toImage();
    const QColor line(64, 64, 64);
    const QColor tile6 = paletteColour(t.f, 6);
    for (int x : {0, 32, 64})
        QCOMPARE(shot.pixelColor(x, 40), line);
    // Left of the status readout, which covers the top of the map.
    for (int y : {0, 32})
        QCOMPARE(shot.pixelColor(5, y), line);
    QCOMPARE(shot.pixelColor(95, 40), tile6);   // no line on the right edge
    QCOMPARE(shot.pixelColor(50, 63), tile6);   // nor on the bottom edge
    QCOMPARE(shot.pixelColor(50, 50), tile6);

    // One past the last tile draws black.
    t.grid.setBackgroundTileIndex(t.f.tiles->count());
    shot = t.grid.grab().toImage();
    QCOMPARE(shot.pixelColor(50, 50), QColor(Qt::black));

    // A set cell of colour 6 shows the background through with transparency index 6.
    t.grid.setGridLinesVisible(false);
    t.grid.setBackgroundTileIndex(3);
    t.f.tileLayer->setTile(QPoint(1, 1), setCell(6));
    shot = t.grid.grab().toImage();
    QCOMPARE(shot.pixelColor(48, 48), tile6);
    t.grid.setTransparencyIndex(6);
    shot = t.grid.grab().toImage();
    QCOMPARE(shot.pixelColor(48, 48), paletteColour(t.f, 3));
}

void TestMapTools::objectLayerWithTransparencyOff()
{
    ToolFixture t(QSize(3, 2), true);
    t.grid.resize(96, 64);
    t.grid.setTransparencyIndex(-1);
    t.f.tileLayer->setTile(QPoint(0, 0), setCell(5));
    TileAnimation *block = t.f.addBlock(1, 5, 8);
    t.grid.setCurrentTileAnimation(block);
    QTest::mouseClick(&t.grid, Qt::LeftButton, Qt::NoModifier, t.centreOf(QPoint(1, 0)));
    QCOMPARE(t.f.map->animatedBlocks()->placements().size(), 1);
    t.move(QPoint(-5, -5));
    const QImage shot = t.grid.grab().toImage();
    // The tile layer stays visible beside the block; the block shows its frame.
    QCOMPARE(shot.pixelColor(16, 16), paletteColour(t.f, 5));
    QCOMPARE(shot.pixelColor(48, 16), paletteColour(t.f, 8));
    QCOMPARE(shot.pixelColor(80, 48), paletteColour(t.f, 11));

    // With the tile layer hidden only the block shows over the background.
    t.grid.setMapVisibility(false);
    const QImage hidden = t.grid.grab().toImage();
    QCOMPARE(hidden.pixelColor(16, 16), QColor(Qt::black));
    QCOMPARE(hidden.pixelColor(48, 16), paletteColour(t.f, 8));
}

// Sprites are drawn over both layers, placed blocks included.
void TestMapTools::spritesOverPlacedBlocks()
{
    ToolFixture t(QSize(8, 6), true);
    TileAnimation *block = t.f.addBlock(1, 0, 8);
    t.f.map->placeAnimation(block, QPoint(1, 1));
    auto *bank = new SpriteBank(Lumivex::EightBit, t.f.owner.get());
    bank->setPalette(t.f.palette);
    QImage sprite(16, 16, QImage::Format_Indexed8);
    sprite.setColorTable(bank->image().colorTable());
    sprite.fill(12u);
    bank->setImage(0, sprite);
    t.grid.setSpriteBanks({bank});
    Map::PlacedSprite placed;
    placed.bank = bank->id();
    placed.sprite = 0;
    placed.position = QPoint(16, 8);   // over the block's right column and beyond
    t.f.map->addSprite(placed);

    const QImage shot = t.grid.grab().toImage();
    auto shown = [&](QPoint cell) { return shot.pixelColor(t.centreOf(cell)); };
    QCOMPARE(shown(QPoint(1, 1)), paletteColour(t.f, 8));
    QCOMPARE(shown(QPoint(1, 2)), paletteColour(t.f, 10));
    for (const QPoint cell : {QPoint(2, 1), QPoint(2, 2), QPoint(3, 1)})
        QCOMPARE(shown(cell), paletteColour(t.f, 12));
}

void TestMapTools::gridLinesOverEverything_data()
{
    QTest::addColumn<QSize>("mapSize");
    QTest::addColumn<int>("zoom");   // 0 fits the map

    QTest::newRow("zoom 1") << QSize(50, 40) << 1;
    QTest::newRow("zoom 3") << QSize(20, 16) << 3;
    QTest::newRow("fitted, 3 pixels a cell") << QSize(100, 80) << 0;
    QTest::newRow("fitted, 1 pixel a cell") << QSize(300, 250) << 0;
}

// The lines are kept in a picture under the layers and drawn again only where
// something covered them: the result must be the lines drawn over everything.
void TestMapTools::gridLinesOverEverything()
{
    QFETCH(QSize, mapSize);
    QFETCH(int, zoom);
    // Away from the status text, which is left out of the comparison.
    const QPoint origin(mapSize.width() / 3, mapSize.height() / 3);
    AnimatedScene s(mapSize, 3, origin);
    MapGrid &grid = s.t.grid;
    if (zoom > 0)
        grid.setZoom(zoom);
    else
        grid.fitTo(true);
    if (zoom == 0)
        QCOMPARE(grid.gridGeometry().cellSize(), mapSize.width() > 100 ? 1 : 3);
    grid.setCurrentTileIndex(4);
    grid.setHoverCell(origin + QPoint(0, 6));
    grid.setSelection(QRect(origin + QPoint(3, 3), QSize(2, 2)));
    grid.setHighlightedSprite(1);

    grid.setGridLinesVisible(false);
    QImage expected = grid.grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
        const QRect r = grid.gridGeometry().mapRect();
        const int step = grid.gridGeometry().cellSize();
        QList<QLine> lines;
        for (int y = r.top(); y < r.bottom(); y += step)
            lines.append(QLine(r.left(), y, r.right(), y));
        for (int x = r.left(); x < r.right(); x += step)
            lines.append(QLine(x, r.top(), x, r.bottom()));
        QPainter painter(&expected);
        painter.setPen(QColor(64, 64, 64));
        painter.drawLines(lines);
    }
    grid.setGridLinesVisible(true);
    const QImage shot = grid.grab().toImage();
    QCOMPARE(withoutStatus(shot, grid), withoutStatus(expected, grid));
}

void TestMapTools::tickRepaintMatchesFullPaint_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("paintedBetween");
    // The tick before which the change is made: after some, the blocks out
    // of view have missed frames.
    QTest::addColumn<int>("changeAt");

    QTest::newRow("few blocks") << 2 << "none" << true << 0;
    QTest::newRow("many blocks") << 24 << "none" << true << 0;
    QTest::newRow("scrolled") << 2 << "scroll" << true << 0;
    QTest::newRow("scrolled, not yet painted") << 2 << "scroll" << false << 0;
    QTest::newRow("zoomed out") << 24 << "zoom" << true << 0;
    QTest::newRow("zoomed out, blocks apart") << 2 << "apart" << true << 0;
    QTest::newRow("fitted") << 2 << "fit" << true << 0;
    QTest::newRow("cell edited") << 2 << "edit" << true << 0;
    QTest::newRow("lines and sprites hidden") << 2 << "hide" << true << 0;
    QTest::newRow("blocks scrolled into view") << 24 << "scroll far" << true << 2;
    QTest::newRow("blocks scrolled into view, not yet painted") << 24 << "scroll far" << false << 2;
    QTest::newRow("blocks zoomed into view") << 24 << "zoom" << true << 2;
    QTest::newRow("blocks moved into view by removed rows") << 32 << "remove rows" << true << 3;
    QTest::newRow("view grown over blocks apart") << 2 << "grow" << true << 2;
    QTest::newRow("hidden and shown again") << 24 << "hide and show" << true << 2;
}

// A tick repaints only what it changed: what the window then shows must be
// exactly a fresh paint of the whole grid, and every block in view must show
// the frame it would show had every placed block been stamped on every tick.
// Only blocks in view are stamped.
void TestMapTools::tickRepaintMatchesFullPaint()
{
    QFETCH(int, blocks);
    QFETCH(QString, change);
    QFETCH(bool, paintedBetween);
    QFETCH(int, changeAt);
    AnimatedScene s(QSize(30, 24), blocks);
    MapGrid &grid = s.t.grid;
    if (change == "apart" || change == "grow") {
        grid.setZoom(2);
        for (int y = 4; y + 2 <= 24; y += 4)
            for (int x = 0; x + 2 <= 30; x += 4)
                s.t.f.map->placeAnimation(s.block, QPoint(x, y));
    }
    QCoreApplication::processEvents();
    QVERIFY(!onScreen(grid).isNull());
    const QSize before = grid.size();

    auto makeChange = [&] {
        if (change == "scroll") {
            grid.setHorizontalScrollPosition(1);
            grid.setVerticalScrollPosition(2);
        } else if (change == "scroll far") {
            grid.setHorizontalScrollPosition(12);
            grid.setVerticalScrollPosition(3);
        } else if (change == "zoom") {
            grid.setZoom(2);
        } else if (change == "fit") {
            grid.fitTo(true);
        } else if (change == "edit") {
            s.t.stroke({QPoint(1, 1), QPoint(2, 1)});
        } else if (change == "hide") {
            grid.setGridLinesVisible(false);
            grid.setSpriteVisibility(false);
        } else if (change == "remove rows") {
            grid.removeRows(Lumivex::Begin, 6);
        } else if (change == "grow") {
            grid.resize(640, 512);
        } else if (change == "hide and show") {
            grid.hide();
            grid.setHorizontalScrollPosition(12);
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
        }
    };
    // What a stamp of every placed block leaves in view, painted afresh; the
    // blocks are then left as they were.
    auto everyBlockStamped = [&] {
        const int frame = int((s.animator.ticks() - 1) % s.block->frameCount());
        const TileMap::Rows cells = s.t.f.objectLayer->tiles();
        for (const QPointer<AnimationProperties> &placement : s.t.f.map->animatedBlocks()->placements())
            s.t.f.map->drawAnimationFrame(s.block, placement->area(), frame);
        grid.setAnimator(nullptr);
        const QImage shot = grid.grab().toImage();
        grid.setAnimator(&s.animator);
        s.t.f.objectLayer->setTiles(cells);
        return shot;
    };

    PaintedArea area;
    grid.installEventFilter(&area);
    for (int tick = 0; tick < 5; ++tick) {
        if (tick == changeAt) {
            makeChange();
            if (paintedBetween)
                QCoreApplication::processEvents();
            // Blocks come into view with the frames they show now, not on the next tick.
            if (paintedBetween && tick > 0)
                QVERIFY(withoutStatus(onScreen(grid), grid) == withoutStatus(everyBlockStamped(), grid));
        }
        area.painted = QRegion();
        s.animator.tick();
        QVERIFY(!area.painted.isEmpty());
        if (paintedBetween && blocks < 5 && change != "grow")
            QVERIFY(area.painted != QRegion(grid.rect()));
        // A view changed but not yet painted is brought up to date by its paint.
        const QRect inView = grid.gridGeometry().visibleCells();
        for (const QRect &stamped : s.animator.changedAreas())
            QVERIFY2(!paintedBetween || stamped.intersects(inView), qPrintable(QStringLiteral("tick %1").arg(tick)));
        // Many blocks apart: only their rectangles, not the one around them;
        // in a grown view also where the view was not before.
        if (change == "apart" || (change == "grow" && tick >= changeAt)) {
            qint64 painted = 0;
            for (const QRect &part : area.painted)
                painted += qint64(part.width()) * part.height();
            const QRect around = area.painted.boundingRect();
            QVERIFY(2 * painted < qint64(around.width()) * around.height());
            if (change == "grow")
                QVERIFY(!area.painted.subtracted(QRegion(QRect(QPoint(), before))).isEmpty());
        }
        const QImage shown = withoutStatus(onScreen(grid), grid);
        QCOMPARE(shown, withoutStatus(grid.grab().toImage(), grid));
        QVERIFY2(shown == withoutStatus(everyBlockStamped(), grid), qPrintable(QStringLiteral("tick %1").arg(tick)));
    }
    grid.removeEventFilter(&area);
}

void TestMapTools::editOrScrollRepaintMatchesFullPaint_data()
{
    QTest::addColumn<int>("zoom");       // 0 fits the map
    QTest::addColumn<int>("cellPixels"); // the grid size at zoom 1
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<bool>("edit");

    QTest::newRow("edit") << 1 << 32 << QPoint() << true;
    QTest::newRow("edit, zoomed") << 2 << 32 << QPoint() << true;
    QTest::newRow("edit, 12 pixels a cell") << 1 << 12 << QPoint() << true;
    QTest::newRow("edit, fitted") << 0 << 32 << QPoint() << true;
    QTest::newRow("scroll right") << 1 << 32 << QPoint(1, 0) << false;
    QTest::newRow("scroll left") << 1 << 32 << QPoint(-1, 0) << false;
    QTest::newRow("scroll down") << 1 << 32 << QPoint(0, 1) << false;
    QTest::newRow("scroll up") << 1 << 32 << QPoint(0, -1) << false;
    QTest::newRow("scroll diagonally, 12 pixels a cell") << 1 << 12 << QPoint(1, 1) << false;
    QTest::newRow("scroll up, 20 pixels a cell") << 1 << 20 << QPoint(0, -1) << false;
    QTest::newRow("scroll past the view") << 1 << 32 << QPoint(20, 0) << false;
    QTest::newRow("scroll and edit") << 1 << 32 << QPoint(-1, 1) << true;
}

// An edit or a scroll redraws only what it changed in the kept picture of the
// layers: what the window then shows must be exactly a fresh paint.
void TestMapTools::editOrScrollRepaintMatchesFullPaint()
{
    QFETCH(int, zoom);
    QFETCH(int, cellPixels);
    QFETCH(QPoint, scroll);
    QFETCH(bool, edit);
    AnimatedScene s(QSize(40, 30), 2, QPoint(2, 2));
    MapGrid &grid = s.t.grid;
    // Cells cut at the right and bottom edges.
    grid.resize(250, 170);
    grid.setGridSize(cellPixels);
    zoom > 0 ? grid.setZoom(zoom) : grid.fitTo(true);
    grid.setGridLinesVisible(true);
    // The background tile shows through the empty cells.
    grid.setTransparencyIndex(0);
    grid.setBackgroundTileIndex(6);
    grid.setHorizontalScrollPosition(2);
    grid.setVerticalScrollPosition(2);
    QCoreApplication::processEvents();
    QVERIFY(!onScreen(grid).isNull());

    for (int step = 0; step < 3; ++step) {
        if (!scroll.isNull())
            grid.scrollBy(scroll);
        if (edit) {
            const QPoint first = grid.gridGeometry().scrollPosition() + QPoint(step, 1);
            grid.setCurrentTileIndex(step % 2 == 0 ? 0 : 17);
            s.t.stroke({first, first + QPoint(1, 0), first + QPoint(1, 1)});
        }
        QCoreApplication::processEvents();
        const QImage shown = withoutStatus(onScreen(grid), grid);
        // A change of what the picture depends on makes it be drawn afresh.
        grid.setTransparencyIndex(1);
        grid.grab();
        grid.setTransparencyIndex(0);
        QCOMPARE(shown, withoutStatus(grid.grab().toImage(), grid));
    }
}

void TestMapTools::strokeRepaintMatchesFullPaint_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("cellPixels"); // the grid size at zoom 1
    QTest::addColumn<int>("snap");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("steps");

    const QPoint free(2, 6);
    const QPoint onSprite(5, 4);
    QTest::newRow("draw") << 1 << 32 << 1 << "draw" << free << 1;
    QTest::newRow("draw, zoomed") << 2 << 32 << 1 << "draw" << free << 1;
    QTest::newRow("draw, 12 pixels a cell") << 1 << 12 << 1 << "draw" << free << 1;
    QTest::newRow("draw, snap 2") << 1 << 32 << 2 << "draw" << free << 1;
    QTest::newRow("erase") << 1 << 32 << 1 << "erase" << free << 1;
    QTest::newRow("place a block, zoomed") << 2 << 32 << 1 << "block" << free << 1;
    QTest::newRow("select") << 1 << 32 << 1 << "select" << free << 0;
    QTest::newRow("paste, zoomed") << 2 << 32 << 1 << "paste" << free << 1;
    QTest::newRow("place a sprite") << 1 << 32 << 1 << "sprite" << free << 1;
    QTest::newRow("drag a sprite, zoomed") << 2 << 32 << 1 << "sprite" << onSprite << 1;
}

// A mouse move repaints only what it changed: the cells a stroke wrote, the
// brush preview, the frames of a block, a selection or a paste, a sprite and
// its ghost. What the window shows after every mouse event must be exactly a
// fresh paint.
void TestMapTools::strokeRepaintMatchesFullPaint()
{
    QFETCH(int, zoom);
    QFETCH(int, cellPixels);
    QFETCH(int, snap);
    QFETCH(QString, tool);
    QFETCH(QPoint, press);
    QFETCH(int, steps);
    // Blocks at (3, 3) and (6, 3); sprites over (4, 3)-(6, 5), (7, 5) and (10, 8).
    AnimatedScene s(QSize(40, 30), 2, QPoint(2, 2));
    MapGrid &grid = s.t.grid;
    grid.resize(640, 480);
    grid.setGridSize(cellPixels);
    grid.setZoom(zoom);
    grid.setSnapToSize(snap);
    grid.setTransparencyIndex(0);
    grid.setBackgroundTileIndex(6);
    grid.setHorizontalScrollPosition(1);
    grid.setVerticalScrollPosition(1);
    grid.setSelection(QRect(8, 1, 2, 2));
    grid.setCurrentTileIndex(17);
    if (tool == "block") {
        grid.setCurrentTileAnimation(s.t.f.addBlock(1, 1, 12));
    } else if (tool == "select") {
        grid.setMode(Lumivex::Ui::Select);
    } else if (tool == "paste") {
        QGuiApplication::clipboard()->setMimeData(s.t.f.tileLayer->mimeData(QRect(3, 5, 3, 2)).release());
        grid.setMode(Lumivex::Ui::Paste);
        QCOMPARE(grid.mode(), Lumivex::Ui::Paste);
    } else if (tool == "sprite") {
        grid.setCurrentSprite(s.bank->id(), 1);
    }
    const Qt::MouseButton button = tool == "erase" ? Qt::RightButton : Qt::LeftButton;
    QCoreApplication::processEvents();
    QVERIFY(!onScreen(grid).isNull());

    enum Action { Hover, Press, Drag, Release };
    // Over both blocks and the sprites, then a stroke that crosses a block and
    // jumps over cells the grid joins with a line.
    const QList<std::pair<Action, QPoint>> path = {
        {Hover, {2, 2}}, {Hover, {3, 3}}, {Hover, {4, 4}}, {Hover, {6, 4}}, {Hover, {5, 7}},
        {Press, press},  {Drag, {3, 6}},  {Drag, {4, 4}},  {Drag, {8, 6}},  {Drag, {8, 7}},
        {Drag, {6, 6}},  {Release, {6, 6}}, {Hover, {7, 7}}};
    PaintedArea area;
    grid.installEventFilter(&area);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const auto [action, cell] = path.at(i);
        const QPoint at = s.t.centreOf(cell);
        area.painted = QRegion();
        if (action == Hover)
            s.t.move(at);
        else if (action == Press)
            QTest::mousePress(&grid, button, Qt::NoModifier, at);
        else if (action == Drag)
            QTest::mouseMove(&grid, at);
        else
            QTest::mouseRelease(&grid, button, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        if (action == Drag)
            QVERIFY(area.painted != QRegion(grid.rect()));
        const QImage shown = withoutStatus(onScreen(grid), grid);
        QVERIFY2(shown == withoutStatus(grid.grab().toImage(), grid), qPrintable(QStringLiteral("step %1").arg(i)));
    }
    grid.removeEventFilter(&area);
    QCOMPARE(s.t.stack.count(), steps);
}

void TestMapTools::fillRepaintMatchesFreshPaint_data()
{
    QTest::addColumn<QSize>("mapSize");
    QTest::addColumn<int>("cellPixels"); // the grid size at zoom 1
    QTest::addColumn<QRect>("fill");

    QTest::newRow("9 x 8 cells") << QSize(40, 30) << 32 << QRect(3, 2, 9, 8);
    QTest::newRow("a row of 65 cells") << QSize(80, 20) << 8 << QRect(2, 3, 65, 1);
    QTest::newRow("12 pixels a cell") << QSize(40, 30) << 12 << QRect(2, 3, 11, 7);
    QTest::newRow("more cells than are patched") << QSize(70, 60) << 8 << QRect(1, 1, 69, 59);
}

// A change of more than a few cells redraws the rectangle around them in the
// kept picture of the layers. What the window shows after the fill, its undo
// and its redo must be what a paint shows once that picture is drawn afresh:
// a plain grab would reuse the kept picture and miss what it missed.
void TestMapTools::fillRepaintMatchesFreshPaint()
{
    QFETCH(QSize, mapSize);
    QFETCH(int, cellPixels);
    QFETCH(QRect, fill);
    AnimatedScene s(mapSize, 2, QPoint(2, 2));
    MapGrid &grid = s.t.grid;
    grid.resize(640, 480);
    grid.setGridSize(cellPixels);
    grid.setZoom(1);
    grid.setGridLinesVisible(true);
    grid.setTransparencyIndex(0);
    grid.setBackgroundTileIndex(6);
    grid.setHorizontalScrollPosition(1);
    grid.setVerticalScrollPosition(1);
    grid.setCurrentTileIndex(17);
    QCoreApplication::processEvents();
    QVERIFY(!onScreen(grid).isNull());

    // Selected with Shift, filled from the grid's menu.
    QTest::mousePress(&grid, Qt::LeftButton, Qt::ShiftModifier, s.t.centreOf(fill.topLeft()));
    s.t.move(s.t.centreOf(fill.bottomRight()), Qt::LeftButton);
    QTest::mouseRelease(&grid, Qt::LeftButton, Qt::NoModifier, s.t.centreOf(fill.bottomRight()));
    QCOMPARE(grid.selection(), fill);
    QCoreApplication::processEvents();
    bool clicked = false;
    clickMenuEntryLater(&grid, QStringLiteral("Fill"), clicked);
    QTest::mousePress(&grid, Qt::RightButton, Qt::NoModifier, s.t.centreOf(fill.center()));
    QTest::mouseRelease(&grid, Qt::RightButton, Qt::NoModifier, s.t.centreOf(fill.center()));
    QVERIFY(clicked);
    QCOMPARE(s.t.stack.count(), 1);
    QCOMPARE(s.t.stack.text(0), QStringLiteral("Fill"));
    QCOMPARE(s.t.f.tileLayer->tileAt(fill.bottomRight()).index, 17);

    for (const QString &step : {QStringLiteral("fill"), QStringLiteral("undo"), QStringLiteral("redo")}) {
        if (step == "undo")
            s.t.stack.undo();
        else if (step == "redo")
            s.t.stack.redo();
        QCoreApplication::processEvents();
        const QImage shown = withoutStatus(onScreen(grid), grid);
        // A change of what the picture depends on makes it be drawn afresh.
        grid.setTransparencyIndex(1);
        grid.grab();
        grid.setTransparencyIndex(0);
        QVERIFY2(shown == withoutStatus(grid.grab().toImage(), grid), qPrintable(step));
    }
}

void TestMapTools::changeRepaintsOnlyItsCells_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("cellPixels"); // the grid size at zoom 1
    QTest::addColumn<QString>("edit");

    QTest::newRow("draw a cell") << 1 << 32 << "draw";
    QTest::newRow("draw a cell, zoomed, 12 pixels a cell") << 2 << 12 << "draw";
    QTest::newRow("paste a cell") << 1 << 32 << "paste";
    QTest::newRow("place a block") << 1 << 32 << "block";
    QTest::newRow("place a sprite") << 1 << 32 << "sprite";
    QTest::newRow("cells changed through the layer") << 1 << 32 << "layer";
}

// A one-cell change, by a click and then its undo and redo, or made through
// the tile layer by someone else, repaints that cell (with what changed over
// it) and not the whole widget; the window then shows exactly a fresh paint.
void TestMapTools::changeRepaintsOnlyItsCells()
{
    QFETCH(int, zoom);
    QFETCH(int, cellPixels);
    QFETCH(QString, edit);
    // Blocks at (3, 3) and (6, 3); sprites over (4, 3)-(6, 5), (7, 5) and (10, 8).
    AnimatedScene s(QSize(40, 30), 2, QPoint(2, 2));
    MapGrid &grid = s.t.grid;
    grid.resize(640, 480);
    grid.setGridSize(cellPixels);
    grid.setZoom(zoom);
    grid.setHorizontalScrollPosition(1);
    grid.setVerticalScrollPosition(1);
    grid.setCurrentTileIndex(11);
    const QPoint cell(2, 6);
    if (edit == "block") {
        grid.setCurrentTileAnimation(s.t.f.addBlock(1, 1, 12));
    } else if (edit == "paste") {
        QGuiApplication::clipboard()->setMimeData(s.t.f.tileLayer->mimeData(QRect(3, 5, 1, 1)).release());
        grid.setMode(Lumivex::Ui::Paste);
    } else if (edit == "sprite") {
        grid.setCurrentSprite(s.bank->id(), 1);
    }
    QCoreApplication::processEvents();
    QVERIFY(!onScreen(grid).isNull());
    const Map::State before = s.t.f.map->state();

    QList<std::pair<QString, std::function<void()>>> steps;
    if (edit == "layer") {
        steps = {{"set", [&] { s.t.f.map->setTile(cell, setCell(9)); }},
                 {"fill", [&] { s.t.f.map->fill(QRect(cell, QSize(2, 1)), 4, false, true, false, true); }}};
    } else {
        QTest::mouseMove(&grid, s.t.centreOf(cell));
        QTest::mousePress(&grid, Qt::LeftButton, Qt::NoModifier, s.t.centreOf(cell));
        QTest::mouseRelease(&grid, Qt::LeftButton, Qt::NoModifier, s.t.centreOf(cell));
        QCOMPARE(s.t.stack.count(), 1);
        QVERIFY(s.t.f.map->state() != before);
        // The brush preview would hide the cell.
        QTest::mouseMove(&grid, s.t.centreOf(QPoint(14, 12)));
        QCoreApplication::processEvents();
        steps = {{"undo", [&] { s.t.stack.undo(); }}, {"redo", [&] { s.t.stack.redo(); }}};
    }

    // What must be repainted: the cell, or the placed sprite.
    QRect changedArea = grid.gridGeometry().widgetRectFromCells(QRect(cell, QSize(1, 1)));
    if (edit == "sprite") {
        const Map::PlacedSprite placed = s.t.f.map->sprites().constLast();
        changedArea = MapEditor::spriteWidgetBounds(grid.gridGeometry(), grid.spriteRenderer().bounds(placed));
    }
    PaintedArea area;
    grid.installEventFilter(&area);
    for (const auto &[name, step] : steps) {
        area.painted = QRegion();
        step();
        QCoreApplication::processEvents();
        QVERIFY2(QRegion(changedArea).subtracted(area.painted).isEmpty(), qPrintable(name));
        QVERIFY2(area.painted.boundingRect() != grid.rect(), qPrintable(name));
        const QImage shown = withoutStatus(onScreen(grid), grid);
        QVERIFY2(shown == withoutStatus(grid.grab().toImage(), grid), qPrintable(name));
    }
    grid.removeEventFilter(&area);
    if (edit != "layer") {
        s.t.stack.undo();
        QCOMPARE(s.t.f.map->state(), before);
    }
}

LUMIVEX_TEST_MAIN(TestMapTools)

} // namespace tst_maptools

#include "tst_maptools.moc"
