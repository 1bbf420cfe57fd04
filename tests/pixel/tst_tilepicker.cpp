/*
 * Tests the tile picker grid and the dock that holds it. It covers cell geometry and hit testing
 * for given widths and zooms, zoom clamping and the zoom actions, selection and double click, and
 * the drag record's bytes. It also covers drops that move or copy tiles, context menu edits and
 * their undo steps, darkening past tile 512, and the dock following its tile set. The fixture,
 * derived from the shared tile fixture, shows a grid over the tiles, computes tile centres from
 * zoom and column count, and starts drags with hand-built mouse events.
 */
#include "editors/pixel/tilepickergrid.h"
#include "editors/pixel/tilepickertool.h"
#include "tilefixture.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace tst_tilepicker {

namespace {

// A grid of the fixture's tiles, 10 columns of 48-pixel cells at zoom 6.
struct PickerFixture : TileFixture
{
    explicit PickerFixture(int count = 16)
        : TileFixture(count)
    {
        grid.resize(480, 400);
        grid.setTileSet(tiles);
        grid.show();
        // Waits until the grid is really on screen, so its size and column count hold before any
        // event is sent.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

    QPoint centreOf(int index) const
    {
        // With 10 columns of 48 pixels, tile 13 is column 3, row 1: (3 * 48 + 24, 48 + 24) = (168,
        // 72). Index 18 is past the 16 tiles and lands beside the last one.
        const int cell = 8 * grid.zoom();
        const int columns = grid.gridSize(grid.width()).width();
        return QPoint((index % columns) * cell + cell / 2, (index / columns) * cell + cell / 2);
    }

    void sendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // Built by hand so that the move can carry a held left button.
        QMouseEvent event(type, at, grid.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&grid, &event);
    }

    // Presses on one tile and moves far enough to start a drag; on the
    // offscreen platform the drag returns at once, leaving the drop to the test.
    void startDrag(int from)
    {
        const QPoint press = centreOf(from);
        sendMouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // Moves 2 pixels past the platform's drag distance, so the grid starts a drag.
        sendMouse(QEvent::MouseMove, press + QPoint(QApplication::startDragDistance() + 2, 0), Qt::NoButton,
                  Qt::LeftButton);
    }

    static std::unique_ptr<QMimeData> record(int index)
    {
        auto data = std::make_unique<QMimeData>();
        // Records the tile index with offset 0.
        data->setData(TilePickerGrid::DragFormat, TilePickerGrid::dragRecord(index, 0));
        return data;
    }

    TilePickerGrid grid;
};

} // namespace

class TestTilePicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void geometry_data();
    void geometry();
    void indexAt_data();
    void indexAt();
    void zoomIsClampedAndChecksItsAction_data();
    void zoomIsClampedAndChecksItsAction();
    void ctrlWheelZooms();
    void clickSelectsOnceAndDoubleClickCountsFromOne();
    void dragRecordBytes();
    void readDragRecordRejectsWrongSizes_data();
    void readDragRecordRejectsWrongSizes();
    void dropMovesOrCopies_data();
    void dropMovesOrCopies();
    void dropsFromElsewhereChangeNothing();
    void dragStartsOnlyOnATile();
    void contextMenuEdits();
    void clearIsOneUndoStep();
    void insertAndDeleteKeepEveryTileReachable();
    void tilesPast512AreDarkened();
    void dockFollowsTheTileSet();
};

void TestTilePicker::geometry_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("grid");
    QTest::addColumn<int>("height");

    // 500 pixels at zoom 6 give 48-pixel cells and 500 / 48 = 10 columns; the 25 rows are 25 * 48
    // = 1200 high. A width narrower than a cell, or zero, still gives one column.
    QTest::newRow("240 tiles at zoom 6") << 240 << 6 << 500 << QSize(10, 25) << 1200;
    QTest::newRow("narrower than a cell") << 16 << 6 << 20 << QSize(1, 17) << 816;
    QTest::newRow("zero width") << 16 << 2 << 0 << QSize(1, 17) << 272;
    QTest::newRow("no tile set") << 0 << 6 << 500 << QSize(1, 1) << 96;
}

void TestTilePicker::geometry()
{
    QFETCH(int, count);
    QFETCH(int, zoom);
    QFETCH(int, width);
    QFETCH(QSize, grid);
    QFETCH(int, height);

    TileFixture fixture(count);
    TilePickerGrid picker;
    if (count > 0)
        picker.setTileSet(fixture.tiles);
    picker.setZoom(zoom);
    QCOMPARE(picker.gridSize(width), grid);
    QCOMPARE(picker.heightForWidth(width), height);
    QVERIFY(picker.sizePolicy().hasHeightForWidth());
}

void TestTilePicker::indexAt_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("index");

    // These use the default zoom of 6, so cells are 48 pixels. (50, 48) is column 1 of row 1,
    // which is tile 11. At width 500 the 10 columns end at 480, so 490 hits nothing. (400, 48)
    // would be tile 18, which does not exist among 16 tiles.
    QTest::newRow("first tile") << 480 << QPoint(0, 0) << 0;
    QTest::newRow("second row") << 480 << QPoint(50, 48) << 11;
    QTest::newRow("negative") << 480 << QPoint(-1, 5) << -1;
    QTest::newRow("right of the columns") << 500 << QPoint(490, 5) << -1;
    QTest::newRow("below the last tile") << 480 << QPoint(400, 48) << -1;
    QTest::newRow("one column when narrow") << 20 << QPoint(5, 48 * 15 + 5) << 15;
}

void TestTilePicker::indexAt()
{
    QFETCH(int, width);
    QFETCH(QPoint, point);
    QFETCH(int, index);

    TileFixture fixture(16);
    TilePickerGrid picker;
    picker.setTileSet(fixture.tiles);
    picker.resize(width, 900);
    QCOMPARE(picker.indexAt(point), index);
}

void TestTilePicker::zoomIsClampedAndChecksItsAction_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("checked");

    // Requests are clamped to 1 to 16. Only 1x, 2x, 4x and 8x have preset actions, so 3 and 16
    // check none.
    QTest::newRow("0 gives 1") << 0 << 1 << "1x";
    QTest::newRow("3 checks none") << 3 << 3 << "";
    QTest::newRow("8") << 8 << 8 << "8x";
    QTest::newRow("40 gives 16") << 40 << 16 << "";
}

void TestTilePicker::zoomIsClampedAndChecksItsAction()
{
    QFETCH(int, requested);
    QFETCH(int, zoom);
    QFETCH(QString, checked);

    TilePickerGrid picker;
    picker.setZoom(requested);
    QCOMPARE(picker.zoom(), zoom);
    QStringList on;
    for (QAction *action : picker.zoomActions())
        if (action->isChecked())
            on << action->text();
    QCOMPARE(on.join(','), checked);

    QStringList texts;
    for (QAction *action : picker.zoomActions())
        texts << action->text();
    // The empty text is the separator between the step actions and the presets.
    QCOMPARE(texts, QStringList({"Zoom In", "Zoom Out", "", "1x", "2x", "4x", "8x"}));
}

void TestTilePicker::ctrlWheelZooms()
{
    PickerFixture f;
    const QPoint at = f.centreOf(0);
    auto wheel = [&](int delta) {
        QWheelEvent event(at, f.grid.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          QApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.grid, &event);
        return event.isAccepted();
    };

    wheel(120);
    // Without Ctrl the wheel leaves the zoom at 6.
    QCOMPARE(f.grid.zoom(), 6);

    QTest::keyPress(&f.grid, Qt::Key_Control, Qt::ControlModifier);
    // Each 120 step changes the zoom by one, and with Ctrl the event is accepted.
    QVERIFY(wheel(120));
    QCOMPARE(f.grid.zoom(), 7);
    QVERIFY(wheel(-120));
    QVERIFY(wheel(-120));
    QCOMPARE(f.grid.zoom(), 5);
    QTest::keyRelease(&f.grid, Qt::Key_Control);
}

void TestTilePicker::clickSelectsOnceAndDoubleClickCountsFromOne()
{
    PickerFixture f;
    QSignalSpy selected(&f.grid, &TilePickerGrid::selectedIndexChanged);
    QSignalSpy doubleClicked(&f.grid, &TilePickerGrid::itemDoubleClicked);

    QTest::mouseClick(&f.grid, Qt::LeftButton, Qt::NoModifier, f.centreOf(0));
    QTest::mouseClick(&f.grid, Qt::LeftButton, Qt::NoModifier, f.centreOf(0));
    // The second click on the selected tile emits no change.
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 0);

    QTest::mouseDClick(&f.grid, Qt::LeftButton, Qt::NoModifier, f.centreOf(0));
    QCOMPARE(doubleClicked.count(), 1);
    // The double click reports tile 0 as 1.
    QCOMPARE(doubleClicked.at(0).at(0).toInt(), 1);

    QTest::mouseClick(&f.grid, Qt::LeftButton, Qt::NoModifier, f.centreOf(13));
    QCOMPARE(f.grid.selectedIndex(), 13);
    // Beside the last tile nothing is picked.
    QTest::mouseClick(&f.grid, Qt::LeftButton, Qt::NoModifier, f.centreOf(18));
    QCOMPARE(f.grid.selectedIndex(), 13);
    QCOMPARE(selected.count(), 2);
}

void TestTilePicker::dragRecordBytes()
{
    // Index and offset are two 32-bit big-endian integers: 300 is 0x12C.
    QCOMPARE(TilePickerGrid::dragRecord(300, 4), QByteArray::fromHex("0000012C00000004"));
    QMimeData data;
    data.setData(TilePickerGrid::DragFormat, TilePickerGrid::dragRecord(300, 4));
    int index = -1;
    int offset = -1;
    QVERIFY(TilePickerGrid::readDragRecord(&data, index, offset));
    QCOMPARE(index, 300);
    QCOMPARE(offset, 4);
}

void TestTilePicker::readDragRecordRejectsWrongSizes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray::fromHex("0000012C000000");
    // Empty, 7-byte and 4096-byte records are all rejected, and the output values are left as they
    // were.
    QTest::newRow("oversized") << QByteArray(4096, '\x7f');
}

void TestTilePicker::readDragRecordRejectsWrongSizes()
{
    QFETCH(QByteArray, bytes);
    QMimeData data;
    data.setData(TilePickerGrid::DragFormat, bytes);
    int index = 7;
    int offset = 7;
    QVERIFY(!TilePickerGrid::readDragRecord(&data, index, offset));
    QCOMPARE(index, 7);
    QVERIFY(!TilePickerGrid::readDragRecord(nullptr, index, offset));
}

void TestTilePicker::dropMovesOrCopies_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QList<int>>("fills");

    // Fills of tiles 2 to 5 after dropping tile 2 onto tile 5.
    QTest::newRow("move") << Qt::KeyboardModifiers(Qt::NoModifier) << "Move Tile" << QList<int>{4, 5, 6, 3};
    QTest::newRow("copy with Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Copy Tile"
                                     << QList<int>{3, 4, 5, 3};
    QTest::newRow("other modifiers") << Qt::KeyboardModifiers(Qt::ControlModifier) << ""
                                     << QList<int>{3, 4, 5, 6};
}

void TestTilePicker::dropMovesOrCopies()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, undoText);
    QFETCH(QList<int>, fills);

    PickerFixture f;
    // Tile 2's offset of 4 must go with it to index 5.
    f.tiles->setTileOffset(2, 4);
    f.startDrag(2);
    const auto data = PickerFixture::record(2);
    f.grid.dropTile(data.get(), &f.grid, f.centreOf(5), modifiers);

    for (int k = 0; k < 4; ++k)
        QCOMPARE(f.tileIndices(2 + k), f.filledIndices(fills.at(k)));
    QCOMPARE(f.stack.count(), undoText.isEmpty() ? 0 : 1);
    if (undoText.isEmpty())
        return;
    QCOMPARE(f.stack.undoText(), undoText);
    // The offset is checked at the drop target, where tile 2's contents now are.
    QCOMPARE(f.tiles->tileOffset(5), 4);

    f.stack.undo();
    for (int k = 0; k < 4; ++k)
        QCOMPARE(f.tileIndices(2 + k), f.filledIndices(3 + k));
}

void TestTilePicker::dropsFromElsewhereChangeNothing()
{
    PickerFixture f;
    f.startDrag(2);
    const auto data = PickerFixture::record(2);
    const QPoint target = f.centreOf(5);

    // A drag from another program or widget carries no source of this grid.
    QDragEnterEvent enter(target, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.grid, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(target, Qt::MoveAction, data.get(), Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&f.grid, &drop);
    // A null source or another widget as the source is refused, even with a valid record.
    QVERIFY(!f.grid.dropTile(data.get(), nullptr, target, Qt::NoModifier));
    QLabel other;
    QVERIFY(!f.grid.dropTile(data.get(), &other, target, Qt::NoModifier));

    QMimeData foreign;
    foreign.setText("tile");
    // Data without the tile drag format is refused.
    QVERIFY(!f.grid.dropTile(&foreign, &f.grid, target, Qt::NoModifier));

    for (int k = 0; k < 16; ++k)
        QCOMPARE(f.tileIndices(k), f.filledIndices(TileFixture::fillOf(k)));
    QCOMPARE(f.stack.count(), 0);
}

void TestTilePicker::dragStartsOnlyOnATile()
{
    PickerFixture f;
    // Pressed below the last tile: the drop finds no source tile.
    f.startDrag(18);
    const auto data = PickerFixture::record(0);
    QVERIFY(!f.grid.dropTile(data.get(), &f.grid, f.centreOf(5), Qt::NoModifier));
    QCOMPARE(f.stack.count(), 0);
}

void TestTilePicker::contextMenuEdits()
{
    PickerFixture f;
    auto menuOn = [&](int index, const QString &text) {
        QTest::mouseClick(&f.grid, Qt::RightButton, Qt::NoModifier, f.centreOf(index));
        QCOMPARE(f.grid.clickedIndex(), index);
        QVERIFY(f.grid.contextMenu()->isVisible());
        for (QAction *action : f.grid.contextMenu()->actions())
            if (action->text() == text)
                action->trigger();
        f.grid.contextMenu()->close();
    };

    // Before any copy, tile 3 keeps its own fill, 4.
    menuOn(3, "Paste Image");
    QCOMPARE(f.tileIndices(3), f.filledIndices(4));

    f.tiles->setTileOffset(1, 9);
    menuOn(1, "Copy Image");
    QCOMPARE(f.grid.copySource(), 1);
    // Tile 1 (fill 2, offset 9) is pasted onto tile 3: both the fill and the offset move, as one
    // "Copy Tile" step.
    menuOn(3, "Paste Image");
    QCOMPARE(f.tileIndices(3), f.filledIndices(2));
    QCOMPARE(f.tiles->tileOffset(3), 9);
    QCOMPARE(f.stack.undoText(), "Copy Tile");

    menuOn(4, "Clear");
    QCOMPARE(f.tileIndices(4), f.filledIndices(0));

    menuOn(0, "Insert");
    QCOMPARE(f.tiles->count(), 17);
    QCOMPARE(f.stack.undoText(), "Insert Tile");
    menuOn(0, "Delete");
    QCOMPARE(f.tiles->count(), 16);
    QCOMPARE(f.stack.undoText(), "Delete Tile");
}

void TestTilePicker::clearIsOneUndoStep()
{
    PickerFixture f;
    QUndoStack tileSetStack;
    // Clears go to this per-tile-set stack; inserts and deletes still go to the fixture's stack.
    f.grid.setUndoStackLookup([&](const QUuid &id) { return id == f.tiles->id() ? &tileSetStack : nullptr; });
    QSignalSpy changed(f.tiles.data(), &TileSet::tileChanged);
    auto clear = [&f](int index) {
        QTest::mouseClick(&f.grid, Qt::RightButton, Qt::NoModifier, f.centreOf(index));
        QMenu *menu = f.grid.contextMenu();
        QVERIFY(menu->isVisible());
        QAction *action = nullptr;
        for (QAction *candidate : menu->actions())
            if (candidate->text() == "Clear")
                action = candidate;
        QVERIFY(action);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    };

    clear(4);
    QCOMPARE(f.tileIndices(4), f.filledIndices(0));
    QCOMPARE(tileSetStack.count(), 1);
    QCOMPARE(tileSetStack.undoText(), "Clear Tile");
    changed.clear();
    tileSetStack.undo();
    QCOMPARE(f.tileIndices(4), f.filledIndices(5));
    // Announced, so that maps and the tile editor show the pixels again.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 4);
    tileSetStack.redo();
    QCOMPARE(f.tileIndices(4), f.filledIndices(0));

    // A tile that is clear already gives no step.
    clear(4);
    QCOMPARE(tileSetStack.count(), 1);

    // A tile inserted before it by a step on another stack: the undo follows
    // the cleared tile to its new place.
    f.tiles->insertTile(0);
    QCOMPARE(f.stack.undoText(), "Insert Tile");
    tileSetStack.undo();
    // After the insert at 0, the cleared tile is at index 5 and its undo writes fill 5 there;
    // index 4 now holds fill 4, from the old tile 3.
    QCOMPARE(f.tileIndices(5), f.filledIndices(5));
    QCOMPARE(f.tileIndices(4), f.filledIndices(4));
}

void TestTilePicker::insertAndDeleteKeepEveryTileReachable()
{
    TileFixture fixture(20);
    TilePickerTool dock;
    dock.resize(300, 200);
    dock.setTileSet(fixture.tiles);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    TilePickerGrid *grid = dock.grid();

    auto reachesLastTile = [&] {
        const int cell = 8 * grid->zoom();
        const QSize size = grid->gridSize(grid->width());
        const int last = fixture.tiles->count() - 1;
        // The grid must be at least as tall as the rows up to the last tile's row, at 8 * zoom
        // pixels each.
        return grid->height() >= (last / size.width() + 1) * cell;
    };
    QVERIFY(reachesLastTile());
    const int before = grid->height();
    for (int k = 0; k < 12; ++k)
        fixture.tiles->insertTile(0);
    QVERIFY(reachesLastTile());
    QVERIFY(grid->height() > before);
    // Deletes 30 times from 32 tiles; the grid must shrink below its first height.
    for (int k = 0; k < 30; ++k)
        fixture.tiles->deleteTile(0);
    QVERIFY(grid->height() < before);
    // Undoing every step brings back the 20 tiles, and the grid must grow to reach the last one
    // again.
    fixture.stack.setIndex(0);
    QCOMPARE(fixture.tiles->count(), 20);
    QVERIFY(reachesLastTile());
}

void TestTilePicker::tilesPast512AreDarkened()
{
    TileFixture fixture(520);
    for (int i = 0; i < 520; ++i)
        fixture.tiles->setTileImage(i, fixture.filled(15));
    TilePickerGrid picker;
    picker.setTileSet(fixture.tiles);
    // At zoom 1 and width 80 there are 10 columns of 8-pixel cells, and each sample is taken 3
    // pixels into a cell. All tiles have the same fill, so only darkening can make two samples
    // differ.
    picker.setZoom(1);
    picker.resize(80, picker.heightForWidth(80));
    const QImage shot = picker.grab().toImage();
    auto colourOf = [&](int index) { return shot.pixelColor((index % 10) * 8 + 3, (index / 10) * 8 + 3); };
    // Tile 512 looks like tile 511; tile 513 is darker.
    QCOMPARE(colourOf(511), colourOf(512));
    QVERIFY(colourOf(513).lightness() < colourOf(512).lightness());
}

void TestTilePicker::dockFollowsTheTileSet()
{
    TileFixture fixture(4);
    TilePickerTool dock;
    QCOMPARE(dock.objectName(), "TilePickerTool");
    QCOMPARE(dock.windowTitle(), "Tiles");
    QVERIFY(!dock.isActive());
    QCOMPARE(dock.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    QSignalSpy doubleClicked(&dock, &TilePickerTool::tileDoubleClicked);
    QSignalSpy selected(&dock, &TilePickerTool::selectedTileChanged);
    // The dock takes its title from the tile set's name and passes on the grid's selection and
    // double-click signals. Setting no tile set gives back the plain title and empties the grid.
    dock.setTileSet(fixture.tiles);
    QCOMPARE(dock.windowTitle(), "Tiles: Tiles");
    QVERIFY(dock.isActive());
    dock.setSelectedIndex(2);
    QCOMPARE(selected.count(), 1);
    Q_EMIT dock.grid()->itemDoubleClicked(3);
    QCOMPARE(doubleClicked.at(0).at(0).toInt(), 3);

    dock.setTileSet(nullptr);
    QCOMPARE(dock.windowTitle(), "Tiles");
    QVERIFY(!dock.isActive());
    QCOMPARE(dock.grid()->tileSet(), nullptr);
}

LUMIVEX_TEST_MAIN(TestTilePicker)

} // namespace tst_tilepicker

#include "tst_tilepicker.moc"
