/*
 * Tests the palette grid and the editor that wraps it by sending synthetic mouse events straight
 * to the widget and watching selectionChanged, the palette's colourEdited and the editor's
 * paletteChanged. The grid is 256 x 256 with 16-pixel cells, so an index is row * 16 + column,
 * which the drag rows and pixel checks rely on. Each test owns its Palette through a unique_ptr
 * and hands the widgets a raw pointer; resetting that pointer checks that they stop using a
 * destroyed palette.
 */
#include "widgets/paletteeditor.h"
#include "widgets/palettegrid.h"

#include "model/palette.h"
#include "tests/testmain.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

namespace tst_palettegrid {

namespace {

std::unique_ptr<Palette> makePalette()
{
    auto palette = std::make_unique<Palette>();
    palette->setDefaultColours();
    return palette;
}

// Fills the button arguments as Qt reports real events: a press holds its own button, a release
// holds none, and a move names no button but holds the dragged one. sendEvent delivers
// synchronously, so no event loop or shown window is needed.
void sendMouse(QWidget *widget, QEvent::Type type, QPointF position, Qt::MouseButton button)
{
    Qt::MouseButtons held = Qt::MouseButtons(button);
    if (type == QEvent::MouseButtonRelease)
        held = Qt::NoButton;
    if (type == QEvent::MouseMove) {
        held = Qt::MouseButtons(button);
        button = Qt::NoButton;
    }
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Press, two moves and release give a real drag path; the midpoint move must not add a second
// selectionChanged.
void drag(QWidget *widget, QPointF from, QPointF to)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton);
}

// Clicks the editor's confirm button, found by its check-mark label.
void confirm(ColourEditor *editor)
{
    for (QPushButton *button : editor->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("✓"))
            button->click();
    }
}

} // namespace

class TestPaletteGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colourAt();
    void dragSelectsRange_data();
    void dragSelectsRange();
    void ignoresMouseWithoutPalette();
    void ignoresOtherButtons();
    void setSelectionEmitsNothing();
    void disabledGridDrawsNoOutline();
    void paintsEntriesAndTransparentAsBlack();
    void editorWritesRangeInOrder();
    void editorEditsAreUndoable();
    void editorSetSelectedIndex();
    void editorLoadsFirstOfDraggedRange();
    void editorWithoutPalette();
};

void TestPaletteGrid::colourAt()
{
    // With no palette colourAt still returns a valid colour, transparent black.
    PaletteGrid grid;
    QCOMPARE(grid.size(), QSize(256, 256));
    const QColor none = grid.colourAt(5);
    QVERIFY(none.isValid());
    QCOMPARE(none, QColor(0, 0, 0, 0));

    auto palette = makePalette();
    palette->setTransparencyIndex(3);
    grid.setPalette(palette.get());
    // Entry 0xE3 of the default colours is the magenta compared here, and the transparency entry
    // reports alpha 0.
    QCOMPARE(grid.colourAt(0xE3), QColor(255, 0, 255));
    QCOMPARE(grid.colourAt(3).alpha(), 0);
    // After the palette is destroyed the grid must answer as if it had none.
    palette.reset();
    QCOMPARE(grid.colourAt(0xE3), QColor(0, 0, 0, 0));
}

void TestPaletteGrid::dragSelectsRange_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // (300,-40) clamps to column 15 of row 0, so the range is 0..15.
    QTest::newRow("clamped past the edges") << QPointF(5, 5) << QPointF(300, -40) << 0 << 15;
    QTest::newRow("backwards along a row") << QPointF(250, 10) << QPointF(5, 10) << 0 << 15;
    QTest::newRow("backwards into the next row") << QPointF(250, 10) << QPointF(5, 20) << 15 << 16;
    QTest::newRow("linear, not a rectangle") << QPointF(5, 5) << QPointF(20, 20) << 0 << 17;
    // (41,42) is still column 2, row 2, the same cell 34 the drag began in.
    QTest::newRow("one cell") << QPointF(40, 40) << QPointF(41, 42) << 34 << 34;
    QTest::newRow("whole grid") << QPointF(0, 0) << QPointF(400, 400) << 0 << 255;
    QTest::newRow("end rounded onto next cell") << QPointF(0, 0) << QPointF(15.5, 0) << 0 << 1;
    QTest::newRow("start truncated") << QPointF(15.9, 0) << QPointF(0, 0) << 0 << 0;
}

void TestPaletteGrid::dragSelectsRange()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(int, first);
    QFETCH(int, last);
    auto palette = makePalette();
    PaletteGrid grid;
    grid.setPalette(palette.get());
    QSignalSpy changed(&grid, &PaletteGrid::selectionChanged);
    drag(&grid, from, to);
    // One drag gives one selectionChanged, carrying the same ordered pair that first() and last()
    // return.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), first);
    QCOMPARE(changed.at(0).at(1).toInt(), last);
    QCOMPARE(grid.first(), first);
    QCOMPARE(grid.last(), last);
}

void TestPaletteGrid::ignoresMouseWithoutPalette()
{
    PaletteGrid grid;
    QSignalSpy changed(&grid, &PaletteGrid::selectionChanged);
    drag(&grid, QPointF(5, 5), QPointF(100, 100));
    QCOMPARE(changed.count(), 0);

    auto palette = makePalette();
    grid.setPalette(palette.get());
    palette.reset();
    drag(&grid, QPointF(5, 5), QPointF(100, 100));
    QCOMPARE(changed.count(), 0);
}

void TestPaletteGrid::ignoresOtherButtons()
{
    auto palette = makePalette();
    PaletteGrid grid;
    grid.setPalette(palette.get());
    drag(&grid, QPointF(5, 5), QPointF(40, 5));
    QCOMPARE(grid.last(), 2);
    QSignalSpy changed(&grid, &PaletteGrid::selectionChanged);
    // A right-button drag neither emits nor replaces the 0..2 selection the left drag made.
    sendMouse(&grid, QEvent::MouseButtonPress, QPointF(100, 100), Qt::RightButton);
    sendMouse(&grid, QEvent::MouseMove, QPointF(200, 200), Qt::RightButton);
    sendMouse(&grid, QEvent::MouseButtonRelease, QPointF(200, 200), Qt::RightButton);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(grid.first(), 0);
    QCOMPARE(grid.last(), 2);
}

void TestPaletteGrid::setSelectionEmitsNothing()
{
    PaletteGrid grid;
    QSignalSpy changed(&grid, &PaletteGrid::selectionChanged);
    // Setting a selection in code orders it so first <= last and, unlike a drag, emits nothing.
    grid.setSelection(40, 20);
    QCOMPARE(grid.first(), 20);
    QCOMPARE(grid.last(), 40);
    QCOMPARE(changed.count(), 0);
}

void TestPaletteGrid::disabledGridDrawsNoOutline()
{
    auto palette = makePalette();
    PaletteGrid grid;
    grid.setPalette(palette.get());
    grid.setSelection(0, 0);
    const QImage small = grid.grab().toImage();
    grid.setSelection(20, 40);
    QVERIFY(grid.grab().toImage() != small);

    // Enabled, the selection outline changes the image; disabled, two different selections grab
    // identical images.
    grid.setEnabled(false);
    grid.setSelection(0, 0);
    const QImage disabledSmall = grid.grab().toImage();
    grid.setSelection(20, 40);
    QCOMPARE(grid.grab().toImage(), disabledSmall);
}

void TestPaletteGrid::paintsEntriesAndTransparentAsBlack()
{
    auto palette = makePalette();
    palette->setTransparencyIndex(0xE3);
    PaletteGrid grid;
    grid.setPalette(palette.get());
    const QImage image = grid.grab().toImage();
    // 0x1C (green) is row 1, column 12; 0xE3 is row 14, column 3.
    QCOMPARE(image.pixelColor(12 * 16 + 8, 16 + 8), QColor(0, 255, 0));
    // The transparency entry is painted opaque black, and a grid with no palette paints black too.
    QCOMPARE(image.pixelColor(3 * 16 + 8, 14 * 16 + 8), QColor(Qt::black));

    const QImage empty = PaletteGrid().grab().toImage();
    QCOMPARE(empty.pixelColor(12 * 16 + 8, 16 + 8), QColor(Qt::black));
}

void TestPaletteGrid::editorWritesRangeInOrder()
{
    auto palette = makePalette();
    PaletteEditor editor;
    editor.setPalette(palette.get());
    // (70,5) to (100,5) selects columns 4 to 6 of row 0.
    drag(editor.grid(), QPointF(70, 5), QPointF(100, 5));
    QCOMPARE(editor.first(), 4);
    QCOMPARE(editor.last(), 6);

    QStringList events;
    connect(palette.get(), &Palette::colourEdited, this,
            [&](int index, ushort, ushort after) { events << QStringLiteral("edited %1 %2").arg(index).arg(after, 0, 16); });
    connect(&editor, &PaletteEditor::paletteChanged, this, [&](int first, int last, QColor colour) {
        events << QStringLiteral("palette %1 %2 %3").arg(first).arg(last).arg(colour.name());
    });
    // Full red and blue, no green, priority on: the confirm writes each index from first to last,
    // one colourEdited each, and only then the editor's single paletteChanged for the whole range.
    editor.colourEditor()->findChild<QSlider *>("redSlider")->setValue(7);
    editor.colourEditor()->findChild<QSlider *>("greenSlider")->setValue(0);
    editor.colourEditor()->findChild<QSlider *>("blueSlider")->setValue(7);
    editor.colourEditor()->findChild<QCheckBox *>()->setChecked(true);
    confirm(editor.colourEditor());
    QCOMPARE(events, QStringList({"edited 4 e381", "edited 5 e381", "edited 6 e381", "palette 4 6 #ff00ff"}));
    for (int i = 4; i <= 6; ++i) {
        QCOMPARE(palette->raw(i), ushort(0xE381));
        QVERIFY(palette->priority(i));
    }
    // Neighbours 3 and 7 keep their default words.
    QCOMPARE(palette->raw(3), ushort(0x0301));
    QCOMPARE(palette->raw(7), ushort(0x0701));
}

void TestPaletteGrid::editorEditsAreUndoable()
{
    // Every write reports its word before and after, which is what an undo
    // step needs to restore the entry through setRaw.
    auto palette = makePalette();
    PaletteEditor editor;
    editor.setPalette(palette.get());
    editor.setSelectedIndex(9);
    QList<QList<int>> edits;
    connect(palette.get(), &Palette::colourEdited, this,
            [&](int index, ushort before, ushort after) { edits << QList<int>{index, before, after}; });
    editor.colourEditor()->findChild<QSlider *>("redSlider")->setValue(5);
    confirm(editor.colourEditor());
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.at(0).at(0), 9);
    QCOMPARE(edits.at(0).at(1), 0x0901);
    // Writing back the reported before word restores the entry exactly.
    palette->setRaw(9, ushort(edits.at(0).at(1)));
    QCOMPARE(palette->raw(9), ushort(0x0901));
}

void TestPaletteGrid::editorSetSelectedIndex()
{
    auto palette = makePalette();
    PaletteEditor editor;
    editor.setPalette(palette.get());
    QVERIFY(editor.grid()->isEnabled());
    editor.setSelectedIndex(9);
    QCOMPARE(editor.grid()->first(), 9);
    QCOMPARE(editor.grid()->last(), 9);
    QCOMPARE(editor.first(), 9);
    QCOMPARE(editor.last(), 9);
    // Selecting loads the entry into the colour editor as its old colour, and OK starts disabled.
    QCOMPARE(editor.colourEditor()->oldColour(), palette->colour(9));
    QCOMPARE(editor.colourEditor()->isOkEnabled(), false);

    // Outside the palette: ignored rather than read past entry 255.
    editor.setSelectedIndex(256);
    editor.setSelectedIndex(-1);
    QCOMPARE(editor.first(), 9);
}

void TestPaletteGrid::editorLoadsFirstOfDraggedRange()
{
    auto palette = makePalette();
    palette->setColour(34, QColor(255, 255, 255), true);
    PaletteEditor editor;
    editor.setPalette(palette.get());
    // Backwards drag from cell 102, row 6 column 6, to 34: the editor loads the lower index, 34,
    // not the cell the drag began in, which is why entry 34 was made white with priority.
    drag(editor.grid(), QPointF(100, 100), QPointF(40, 40));
    QCOMPARE(editor.first(), 34);
    QCOMPARE(editor.last(), 102);
    QCOMPARE(editor.colourEditor()->oldColour(), QColor(255, 255, 255));
    QVERIFY(editor.colourEditor()->isPriorityChecked());
}

void TestPaletteGrid::editorWithoutPalette()
{
    PaletteEditor editor;
    QVERIFY(!editor.grid()->isEnabled());
    QVERIFY(!editor.colourEditor()->isEnabled());

    auto palette = makePalette();
    editor.setPalette(palette.get());
    editor.setSelectedIndex(2);
    // Clearing the palette disables the grid; even with the colour editor forced back on,
    // confirming must write and emit nothing.
    editor.setPalette(nullptr);
    QVERIFY(!editor.grid()->isEnabled());
    QSignalSpy changed(&editor, &PaletteEditor::paletteChanged);
    QSignalSpy edited(palette.get(), &Palette::colourEdited);
    editor.colourEditor()->setEnabled(true);
    editor.colourEditor()->findChild<QSlider *>("redSlider")->setValue(7);
    confirm(editor.colourEditor());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(edited.count(), 0);
}

LUMIVEX_TEST_MAIN(TestPaletteGrid)

} // namespace tst_palettegrid

#include "tst_palettegrid.moc"
