/*
 * Drives two palette pickers with synthetic mouse events and checks their hit testing, picking,
 * painting and bank handling. The first is ColourPalette, a strip with a swatch area and a
 * 256-entry grid in either orientation; picks happen on release, and a double click opens an
 * editing popover. The second is ColourSelector, which shows one 16-entry bank in two rows and
 * picks on press. Each test builds its widget, sizes it, optionally attaches a palette from
 * makePalette, and inspects indices, spied signals or pixels of grab(). Geometry expectations
 * depend on the sizes passed to resize, so a changed size needs new expected indices.
 */
#include "widgets/colourpalette.h"
#include "widgets/colourselector.h"

#include "model/palette.h"
#include "tests/testmain.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

namespace tst_colourpalette {

namespace {

// Heap-allocated so a test can delete the palette while a widget still points at it, and so
// setDefaultColours gives known colours to compare pixels against.
std::unique_ptr<Palette> makePalette()
{
    auto palette = std::make_unique<Palette>();
    palette->setDefaultColours();
    return palette;
}

// Builds and sends a mouse event with sendEvent, so it is handled at once. When global is left
// null, the local position is used as the global one; a caller passing (0, 0) as global gets the
// same result.
void sendMouse(QWidget *widget, QEvent::Type type, QPointF position, Qt::MouseButton button,
               QPointF global = QPointF())
{
    // On a release, the buttons still held are none, matching what Qt reports after a release;
    // otherwise the pressed button counts as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, position, global.isNull() ? position : global, button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestColourPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stripIndexAt_data();
    void stripIndexAt();
    void stripPicksColours_data();
    void stripPicksColours();
    void stripIgnoresWithoutPalette();
    void stripMiddleButtonSetsTransparentEntry();
    void stripSetOffset_data();
    void stripSetOffset();
    void stripDoubleClickEditsEntry();
    void stripPaintsEntries();
    void stripFollowsPalette();
    void selectorIndexAt_data();
    void selectorIndexAt();
    void selectorPicks_data();
    void selectorPicks();
    void selectorDoubleClick();
    void selectorIgnoresWithoutPalette();
    void selectorSetOffset_data();
    void selectorSetOffset();
    void selectorPaints();
};

void TestColourPalette::stripIndexAt_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("fourBit");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("index");
    const int v = Qt::Vertical;
    const int h = Qt::Horizontal;
    // The 160-pixel swatch sits on top, and 32 rows of 20 pixels follow, so the widget is 800
    // tall.
    const QSize tall(160, 160 + 20 * 32);
    // (45, 200) falls in column 45 / 20 = 2 and row (200 - 160) / 20 = 2. Vertically the index
    // runs down the 32 rows first, giving 2 * 32 + 2 = 66.
    QTest::newRow("vertical cell") << v << false << 0 << tall << QPoint(45, 200) << 66;
    QTest::newRow("vertical first") << v << false << 0 << tall << QPoint(0, 160) << 0;
    // The bottom-right pixel is column 7, row 31: 7 * 32 + 31 = 255.
    QTest::newRow("vertical last") << v << false << 0 << tall << QPoint(159, 799) << 255;
    QTest::newRow("vertical swatch") << v << false << 0 << tall << QPoint(45, 159) << -1;
    QTest::newRow("vertical below grid") << v << false << 0 << tall << QPoint(45, 800) << -1;
    // At 100 pixels wide the grid does not fill the width, so a point in the right margin gives -1
    // rather than a clamped index.
    QTest::newRow("vertical narrow, right margin") << v << false << 0 << QSize(100, 600) << QPoint(99, 100) << -1;
    QTest::newRow("vertical narrow") << v << false << 0 << QSize(100, 600) << QPoint(95, 111) << 7 * 32 + 0;
    // In four-bit mode the grid shows only the bank chosen by setOffset, so each result lies
    // between offset * 16 and offset * 16 + 15 (56 lies in bank 3).
    QTest::newRow("vertical bank") << v << true << 3 << QSize(160, 800) << QPoint(100, 170) << 56;
    QTest::newRow("vertical bank last") << v << true << 15 << QSize(160, 800) << QPoint(159, 799) << 255;
    // Horizontally the swatch takes the left 88 pixels and the index runs along the 32 columns of
    // 16 pixels. (100, 20) is column (100 - 88) / 16 = 0 in row 20 / 16 = 1, giving 1 * 32 + 0 =
    // 32.
    QTest::newRow("horizontal cell") << h << false << 0 << QSize(600, 128) << QPoint(100, 20) << 32;
    QTest::newRow("horizontal swatch") << h << false << 0 << QSize(600, 128) << QPoint(87, 20) << -1;
    // Column (599 - 88) / 16 = 31 in row 7 gives 7 * 32 + 31 = 255; 88 + 32 * 16 is exactly 600.
    QTest::newRow("horizontal last") << h << false << 0 << QSize(600, 128) << QPoint(599, 127) << 255;
    QTest::newRow("horizontal bank row 1") << h << true << 2 << QSize(600, 128) << QPoint(64, 16) << 40;
    QTest::newRow("horizontal bank below rows") << h << true << 2 << QSize(600, 128) << QPoint(64, 32) << -1;
    // Sizes too small to hold the grid give -1 anywhere instead of a division or out-of-range
    // index.
    QTest::newRow("horizontal too low") << h << false << 0 << QSize(600, 7) << QPoint(100, 2) << -1;
    QTest::newRow("horizontal too narrow") << h << false << 0 << QSize(90, 64) << QPoint(80, 2) << -1;
}

void TestColourPalette::stripIndexAt()
{
    QFETCH(int, orientation);
    QFETCH(bool, fourBit);
    QFETCH(int, offset);
    QFETCH(QSize, size);
    QFETCH(QPoint, point);
    QFETCH(int, index);
    // Four-bit mode and offset are set before resize, so indexAt must work from the final state
    // regardless of the order in which they were applied.
    ColourPalette strip{Qt::Orientation(orientation)};
    strip.setFourBit(fourBit);
    strip.setOffset(offset);
    strip.resize(size);
    QCOMPARE(strip.indexAt(point), index);
}

void TestColourPalette::stripPicksColours_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("secondary");
    const QSize tall(160, 800);
    // Both indices start at 1, so 1 in a row means "unchanged", and the spy counts below expect a
    // signal only for the index that moved.
    QTest::newRow("left picks primary") << int(Qt::Vertical) << tall << QPointF(45, 200) << int(Qt::LeftButton) << 66 << 1;
    QTest::newRow("right picks secondary") << int(Qt::Vertical) << tall << QPointF(45, 200) << int(Qt::RightButton) << 1 << 66;
    // 39.5 rounds to 40, the first pixel of the third 20-pixel column, so the result matches the
    // (45, 200) row.
    QTest::newRow("rounded half away") << int(Qt::Vertical) << tall << QPointF(39.5, 200) << int(Qt::LeftButton) << 66 << 1;
    // y = 100 is inside the 160-pixel swatch, where indexAt gives -1, so nothing is picked.
    QTest::newRow("swatch ignored") << int(Qt::Vertical) << tall << QPointF(45, 100) << int(Qt::LeftButton) << 1 << 1;
    QTest::newRow("horizontal right") << int(Qt::Horizontal) << QSize(600, 128) << QPointF(100, 20)
                                      << int(Qt::RightButton) << 1 << 32;
}

void TestColourPalette::stripPicksColours()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(QPointF, point);
    QFETCH(int, button);
    QFETCH(int, primary);
    QFETCH(int, secondary);
    auto palette = makePalette();
    ColourPalette strip{Qt::Orientation(orientation)};
    strip.resize(size);
    strip.setPalette(palette.get());
    QSignalSpy primarySpy(&strip, &ColourPalette::primaryIndexChanged);
    QSignalSpy secondarySpy(&strip, &ColourPalette::secondaryIndexChanged);
    // The choice is made on release, not on press.
    sendMouse(&strip, QEvent::MouseButtonPress, point, Qt::MouseButton(button));
    QCOMPARE(primarySpy.count() + secondarySpy.count(), 0);
    sendMouse(&strip, QEvent::MouseButtonRelease, point, Qt::MouseButton(button));
    QCOMPARE(strip.primaryIndex(), primary);
    QCOMPARE(strip.secondaryIndex(), secondary);
    // A pick that leaves an index at 1 would emit nothing, so the expected count is derived from
    // whether the row changes that index.
    QCOMPARE(primarySpy.count(), primary != 1 ? 1 : 0);
    QCOMPARE(secondarySpy.count(), secondary != 1 ? 1 : 0);
    if (primary != 1)
        QCOMPARE(primarySpy.at(0).at(0).toInt(), primary);
}

void TestColourPalette::stripIgnoresWithoutPalette()
{
    ColourPalette strip;
    strip.resize(160, 800);
    QSignalSpy primarySpy(&strip, &ColourPalette::primaryIndexChanged);
    sendMouse(&strip, QEvent::MouseButtonRelease, QPointF(45, 200), Qt::LeftButton);
    sendMouse(&strip, QEvent::MouseButtonDblClick, QPointF(45, 200), Qt::LeftButton);
    QCOMPARE(primarySpy.count(), 0);
    // Without a palette, a double click must not open the editing popover either.
    QVERIFY(!strip.popover()->isVisible());
    // A palette deleted under the strip counts as none.
    auto palette = makePalette();
    strip.setPalette(palette.get());
    // The strip keeps its palette pointer; releasing the palette here checks that a deleted
    // palette is treated as none, both for picking and for painting by grab().
    palette.reset();
    sendMouse(&strip, QEvent::MouseButtonRelease, QPointF(45, 200), Qt::LeftButton);
    QCOMPARE(primarySpy.count(), 0);
    QVERIFY(!strip.grab().isNull());
}

void TestColourPalette::stripMiddleButtonSetsTransparentEntry()
{
    auto palette = makePalette();
    ColourPalette strip;
    strip.resize(160, 800);
    strip.setPalette(palette.get());
    sendMouse(&strip, QEvent::MouseButtonRelease, QPointF(45, 200), Qt::MiddleButton);
    // The middle button makes the clicked entry the palette's transparency index instead of
    // picking a colour, leaving the primary index at its initial 1.
    QCOMPARE(palette->transparencyIndex(), 66);
    QCOMPARE(strip.primaryIndex(), 1);
    // Entry 66 is cell (2, 2): it now shows the black background.
    const QImage image = strip.grab().toImage();
    QCOMPARE(image.pixelColor(45, 205), QColor(Qt::black));
    // (25, 205) is column 1, row 2 of the vertical grid: 1 * 32 + 2 = 34, which keeps its normal
    // colour.
    QCOMPARE(image.pixelColor(25, 205), palette->colour(34));
}

void TestColourPalette::stripSetOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("secondary");
    QTest::addColumn<int>("signalCount");
    // Both indices keep their position inside a bank of 16 (37 % 16 = 5 and 5 % 16 = 5), so offset
    // 2 gives 2 * 16 + 5 = 37 for both and offset 15 gives 15 * 16 + 5 = 245.
    QTest::newRow("2") << 2 << 37 << 37 << 1;
    QTest::newRow("0") << 0 << 5 << 5 << 1;
    QTest::newRow("15") << 15 << 245 << 245 << 1;
    // Offsets outside 0 to 15 leave both indices as they were and emit nothing.
    QTest::newRow("16 ignored") << 16 << 37 << 5 << 0;
    QTest::newRow("-1 ignored") << -1 << 37 << 5 << 0;
}

void TestColourPalette::stripSetOffset()
{
    QFETCH(int, offset);
    QFETCH(int, primary);
    QFETCH(int, secondary);
    QFETCH(int, signalCount);
    ColourPalette strip;
    strip.setPrimaryColour(37);
    strip.setSecondaryColour(5);
    // Spies attach after the initial setters, so only the signals from setOffset are counted; one
    // signal per index is expected even when the index ends up unchanged, as the primary does for
    // offset 2.
    QSignalSpy primarySpy(&strip, &ColourPalette::primaryIndexChanged);
    QSignalSpy secondarySpy(&strip, &ColourPalette::secondaryIndexChanged);
    strip.setOffset(offset);
    QCOMPARE(strip.primaryIndex(), primary);
    QCOMPARE(strip.secondaryIndex(), secondary);
    QCOMPARE(primarySpy.count(), signalCount);
    QCOMPARE(secondarySpy.count(), signalCount);
}

void TestColourPalette::stripDoubleClickEditsEntry()
{
    auto palette = makePalette();
    ColourPalette strip;
    strip.resize(160, 800);
    strip.setPalette(palette.get());
    // A global position is passed so the popover can be placed relative to the screen point; here
    // the test expects it to open to the left.
    sendMouse(&strip, QEvent::MouseButtonDblClick, QPointF(45, 200), Qt::LeftButton, QPointF(300, 300));
    QCOMPARE(strip.editingIndex(), 66);
    ColourEditorPopover *popover = strip.popover();
    QVERIFY(popover->isVisible());
    QCOMPARE(popover->editor()->oldColour(), palette->colour(66));
    QCOMPARE(int(popover->position()), int(Lumivex::Ui::LeftOf));

    QSignalSpy edited(palette.get(), &Palette::colourEdited);
    // Moving the blue slider to level 7 and clicking the confirm button pushes the edit into the
    // palette through colourEdited with the edited entry's index.
    popover->findChild<QSlider *>("blueSlider")->setValue(7);
    for (QPushButton *button : popover->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("✓"))
            button->click();
    }
    QVERIFY(!popover->isVisible());
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(0).toInt(), 66);
    // Slider level 7 expands to 255, the top channel value.
    QCOMPARE(palette->colour(66).blue(), 255);

    // A double click on the swatches does nothing.
    sendMouse(&strip, QEvent::MouseButtonDblClick, QPointF(45, 20), Qt::LeftButton, QPointF(300, 300));
    QCOMPARE(strip.editingIndex(), 66);
    QVERIFY(!popover->isVisible());
}

void TestColourPalette::stripPaintsEntries()
{
    auto palette = makePalette();
    ColourPalette strip(Qt::Horizontal);
    strip.resize(600, 128);
    strip.setPalette(palette.get());
    strip.setPrimaryColour(0xE3);
    strip.setSecondaryColour(0x1C);
    const QImage image = strip.grab().toImage();
    // In the horizontal layout the swatch area on the left shows the primary colour at (44, 64)
    // and the secondary at its corner (2, 2).
    QCOMPARE(image.pixelColor(44, 64), palette->colour(0xE3));
    QCOMPARE(image.pixelColor(2, 2), palette->colour(0x1C));
    // Cell of index 33 at column 1, row 1; the gap after it stays black.
    QCOMPARE(image.pixelColor(88 + 16 + 5, 16 + 5), palette->colour(33));
    QCOMPARE(image.pixelColor(88 + 16 + 15, 16 + 5), QColor(Qt::black));
}

void TestColourPalette::stripFollowsPalette()
{
    auto palette = makePalette();
    auto other = makePalette();
    ColourPalette strip;
    strip.resize(160, 800);
    strip.setPalette(palette.get());
    strip.setPalette(other.get());
    // Only the current palette's edits reach the strip.
    palette->setColour(0, Qt::white, false);
    other->setColour(0, QColor(255, 0, 0), false);
    QCOMPARE(strip.grab().toImage().pixelColor(5, 165), QColor(255, 0, 0));
}

void TestColourPalette::selectorIndexAt_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bank");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("index");
    // (60, 30) lies in the first column and in the second of two 24-pixel rows, so bank 2 gives (2
    // - 1) * 16 + 8 = 24. Banks here count from 1.
    QTest::newRow("305 wide, bank 2") << 305 << 2 << QPointF(60, 30) << 24;
    // Sub-pixel positions are rounded before hit testing: 49 lies before the first cell, but 49.5
    // rounds onto it.
    QTest::newRow("first pixel of first cell") << 305 << 1 << QPointF(49, 10) << -1;
    QTest::newRow("rounded onto first cell") << 305 << 1 << QPointF(49.5, 10) << 0;
    QTest::newRow("lead") << 305 << 1 << QPointF(20, 10) << -1;
    // Bank 16 covers 240 to 255; the bottom-right pixel is the last entry of its second row.
    QTest::newRow("last cell") << 305 << 16 << QPointF(304, 47) << 255;
    QTest::newRow("last row rounded down the edge") << 305 << 16 << QPointF(304.6, 47.6) << 255;
    QTest::newRow("100 wide") << 100 << 1 << QPointF(53, 0) << 0;
    QTest::newRow("100 wide, upper right") << 100 << 3 << QPointF(99, 23) << 32 + 7;
    // Below 57 pixels wide no cell fits, so every point gives -1.
    QTest::newRow("too narrow") << 56 << 1 << QPointF(52, 10) << -1;
    QTest::newRow("narrowest with cells") << 57 << 1 << QPointF(50, 30) << 9;
}

void TestColourPalette::selectorIndexAt()
{
    QFETCH(int, width);
    QFETCH(int, bank);
    QFETCH(QPointF, point);
    QFETCH(int, index);
    ColourSelector selector;
    selector.resize(width, 48);
    selector.setOffset(bank);
    QCOMPARE(selector.indexAt(point), index);
}

void TestColourPalette::selectorPicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("fore");
    QTest::addColumn<int>("back");
    // The selector picks on press. At bank 2 the defaults are fore 16 + 7 = 23 and back 16 + 0 =
    // 16; the left button moves fore to 24, the right moves back to 24, and the middle button
    // changes nothing.
    QTest::newRow("left") << int(Qt::LeftButton) << 24 << 16;
    QTest::newRow("right") << int(Qt::RightButton) << 23 << 24;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 23 << 16;
}

void TestColourPalette::selectorPicks()
{
    QFETCH(int, button);
    QFETCH(int, fore);
    QFETCH(int, back);
    auto palette = makePalette();
    ColourSelector selector;
    selector.resize(305, 48);
    selector.setPalette(palette.get());
    selector.setOffset(2);
    QSignalSpy foreSpy(&selector, &ColourSelector::foreColourChanged);
    QSignalSpy backSpy(&selector, &ColourSelector::backColourChanged);
    // Only a press is sent, unlike the strip tests, which need a release.
    sendMouse(&selector, QEvent::MouseButtonPress, QPointF(60, 30), Qt::MouseButton(button));
    QCOMPARE(selector.foreIndex(), fore);
    QCOMPARE(selector.backIndex(), back);
    QCOMPARE(foreSpy.count(), button == Qt::LeftButton ? 1 : 0);
    QCOMPARE(backSpy.count(), button == Qt::RightButton ? 1 : 0);
    if (!foreSpy.isEmpty())
        QCOMPARE(foreSpy.at(0).at(0).toInt(), 24);
    if (!backSpy.isEmpty())
        QCOMPARE(backSpy.at(0).at(0).toInt(), 24);
}

void TestColourPalette::selectorDoubleClick()
{
    auto palette = makePalette();
    ColourSelector selector;
    selector.resize(305, 48);
    selector.setPalette(palette.get());
    QSignalSpy doubleClicked(&selector, &ColourSelector::doubleClicked);
    // (300, 40) is the last cell of bank 1's second row, 8 + 7 = 15, so it emits; (30, 40) lies in
    // the area before the cells and emits nothing, giving one signal in total.
    sendMouse(&selector, QEvent::MouseButtonDblClick, QPointF(300, 40), Qt::LeftButton);
    sendMouse(&selector, QEvent::MouseButtonDblClick, QPointF(30, 40), Qt::LeftButton);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(doubleClicked.at(0).at(0).toInt(), 15);
}

void TestColourPalette::selectorIgnoresWithoutPalette()
{
    ColourSelector selector;
    selector.resize(305, 48);
    QSignalSpy foreSpy(&selector, &ColourSelector::foreColourChanged);
    QSignalSpy doubleClicked(&selector, &ColourSelector::doubleClicked);
    sendMouse(&selector, QEvent::MouseButtonPress, QPointF(60, 30), Qt::LeftButton);
    sendMouse(&selector, QEvent::MouseButtonDblClick, QPointF(60, 30), Qt::LeftButton);
    QCOMPARE(foreSpy.count(), 0);
    QCOMPARE(doubleClicked.count(), 0);
    // Without a palette, the defaults stay (fore 7) and the widget paints a flat grey instead of
    // entries.
    QCOMPARE(selector.foreIndex(), 7);
    QCOMPARE(selector.grab().toImage().pixelColor(100, 10), QColor(127, 127, 127));
}

void TestColourPalette::selectorSetOffset_data()
{
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("expectedBank");
    QTest::addColumn<int>("fore");
    QTest::addColumn<int>("back");
    // Fore and back keep their place in the bank: the defaults 7 and 0 in bank 1 become 2 * 16 + 7
    // = 39 and 32 in bank 3, and 247 and 240 in bank 16.
    QTest::newRow("3") << 3 << 3 << 39 << 32;
    QTest::newRow("16") << 16 << 16 << 247 << 240;
    QTest::newRow("1") << 1 << 1 << 7 << 0;
    // Banks outside 1 to 16 are ignored and bank 1 stays.
    QTest::newRow("0 ignored") << 0 << 1 << 7 << 0;
    QTest::newRow("17 ignored") << 17 << 1 << 7 << 0;
    QTest::newRow("-5 ignored") << -5 << 1 << 7 << 0;
    QTest::newRow("256 ignored") << 256 << 1 << 7 << 0;
}

void TestColourPalette::selectorSetOffset()
{
    QFETCH(int, bank);
    QFETCH(int, expectedBank);
    QFETCH(int, fore);
    QFETCH(int, back);
    ColourSelector selector;
    QSignalSpy foreSpy(&selector, &ColourSelector::foreColourChanged);
    QSignalSpy backSpy(&selector, &ColourSelector::backColourChanged);
    selector.setOffset(bank);
    QCOMPARE(selector.bank(), expectedBank);
    QCOMPARE(selector.foreIndex(), fore);
    QCOMPARE(selector.backIndex(), back);
    // Moving the bank must not emit either change signal, even though both indices move.
    QCOMPARE(foreSpy.count() + backSpy.count(), 0);
}

void TestColourPalette::selectorPaints()
{
    auto palette = makePalette();
    ColourSelector selector;
    selector.resize(305, 48);
    selector.setPalette(palette.get());
    selector.setOffset(16);
    selector.setForeIndex(0xE3);
    selector.setBackIndex(0xFC);
    const QImage image = selector.grab().toImage();
    // The back colour shows at the top-left corner and the fore colour further in, at (20, 20).
    QCOMPARE(image.pixelColor(5, 5), palette->colour(0xFC));
    QCOMPARE(image.pixelColor(20, 20), palette->colour(0xE3));
    // Cell of index 0xF9: line 1, column 1.
    QCOMPARE(image.pixelColor(49 + 32 + 2, 24 + 2), palette->colour(0xF9));
}

LUMIVEX_TEST_MAIN(TestColourPalette)

} // namespace tst_colourpalette

#include "tst_colourpalette.moc"
