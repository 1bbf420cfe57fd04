/*
 * Tests SpriteList, a widget that lays a sprite bank's images out as a grid of square cells
 * followed by one extra cell for adding a sprite. A fixture builds a bank of patterned 16 by 16
 * indexed images and shows it in a list 100 pixels wide. The tests then check cell geometry and
 * hit testing, click and context-menu signals, the drag record and drop handling, and copy and
 * paste through CanvasClipboard and the system clipboard. Most actions only emit requests, but
 * paste writes the sprite image itself, as the imageChanged spies show.
 */
#include "editors/pixel/canvasclipboard.h"
#include "editors/pixel/spritelist.h"

#include "model/palette.h"
#include "model/spritebank.h"

#include "pixelindices.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace tst_spritelist {

using SpriteEditor::SpriteList;

namespace {

// Each pixel is (3x + 5y + seed) mod modulo, so neighbouring seeds give different images; for
// example, pixel (1, 2) of seed 2 is 3 + 10 + 2 = 15. A modulo of 16 keeps the values in four-bit
// range.
QImage patterned(int seed, int modulo = 256)
{
    QImage image(16, 16, QImage::Format_Indexed8);
    // The full 256-entry table is set so that every index written below is valid.
    image.setColorCount(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, uint((x * 3 + y * 5 + seed) % modulo));
    return image;
}

// A bank of count patterned sprites in the default palette, shown in a list
// 100 pixels wide: two columns of 48-pixel cells with a margin of 2.
struct SpriteListFixture
{
    // Sprites are added count - 1 times and images are set for indexes 0 to count - 1, so the bank
    // is expected to start with one sprite.
    explicit SpriteListFixture(int count = 5, Lumivex::Sprite depth = Lumivex::EightBit)
        : bank(depth)
    {
        palette.setDefaultColours();
        bank.setPalette(&palette);
        for (int i = 1; i < count; ++i)
            bank.addSprite();
        for (int i = 0; i < count; ++i)
            bank.setImage(i, patterned(i, depth == Lumivex::FourBit ? 16 : 256));
        list.resize(100, 200);
        list.setSprites(&bank);
        list.show();
    }

    // Clicks aim at cell centres so they never land on the margin or a cell edge.
    QPoint centre(int index) const
    {
        const int c = list.cellSize();
        return list.cellPosition(index) + QPoint(c / 2, c / 2);
    }

    Palette palette;
    SpriteBank bank;
    SpriteList list;
};

} // namespace

class TestSpriteList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void geometry_data();
    void geometry();
    void indexAtEdges();
    void bindingANewBankResizes();
    void leftClicks();
    void addCellStandsOutFromColourZero_data();
    void addCellStandsOutFromColourZero();
    void rightClickMenu();
    void dragRecord();
    void drops_data();
    void drops();
    void foreignDropsChangeNothing();
    void copyImageWritesRecord();
    void pasteFromTheSamePaletteKeepsIndexes();
    void pasteFromAnotherPaletteRemaps();
    void pastePlainPictureIsCut();
};

void TestSpriteList::geometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("secondCell");
    // Cells are 48 pixels and the columns are centred: at width 100 two columns fit with (100 -
    // 96) / 2 = 2 on each side, which puts cell 1 at x 2 + 48 = 50. Five sprites plus the add cell
    // make three rows, 144 high.
    QTest::newRow("two columns") << 100 << 5 << 144 << QPoint(50, 0);
    // At width 30 a single column is still used, centred at (30 - 48) / 2 = -9, so cell 1 sits one
    // row down at y 48.
    QTest::newRow("narrower than a cell") << 30 << 2 << 144 << QPoint(-9, 48);
    // Four sprites fill two full rows of two, so the add cell starts a third row and the height is
    // 144 rather than 96; with no spare width the margin is zero.
    QTest::newRow("full row leaves a row for add") << 96 << 4 << 144 << QPoint(48, 0);
}

void TestSpriteList::geometry()
{
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, height);
    QFETCH(QPoint, secondCell);
    SpriteListFixture f(count);
    f.list.resize(width, 10);
    QCOMPARE(f.list.heightForWidth(width), height);
    QCOMPARE(f.list.cellPosition(1), secondCell);

    SpriteList empty;
    // With no bank bound, heightForWidth returns the width unchanged, and no point or index is
    // valid.
    QCOMPARE(empty.heightForWidth(77), 77);
    QCOMPARE(empty.indexAt(QPoint(5, 5)), -1);
    QVERIFY(!empty.isValidIndex(0));
}

void TestSpriteList::indexAtEdges()
{
    SpriteListFixture f(5);
    QCOMPARE(f.list.indexAt(QPoint(1, 10)), -1);   // margin
    QCOMPARE(f.list.indexAt(QPoint(10, -1)), -1);  // above
    QCOMPARE(f.list.indexAt(QPoint(99, 10)), -1);  // right of the last column
    QCOMPARE(f.list.indexAt(QPoint(2, 0)), 0);
    // Cell 5 covers x 50 to 98 and y 96 to 144, so (97, 143) is its last pixel, while x 99 lies
    // past the second column.
    QCOMPARE(f.list.indexAt(QPoint(97, 143)), 5);  // add cell: row 2, column 1
    QCOMPARE(f.list.indexAt(QPoint(10, 100)), 4);
    // y 150 is below the third row, which ends at 144.
    QCOMPARE(f.list.indexAt(QPoint(10, 150)), -1); // below
    QVERIFY(f.list.isValidIndex(4));
    // isValidIndex covers sprites only; index 5 is the add cell.
    QVERIFY(!f.list.isValidIndex(5));
    QVERIFY(!f.list.isValidIndex(-1));
}

void TestSpriteList::bindingANewBankResizes()
{
    SpriteListFixture f(1);
    // One sprite plus the add cell fit in a single row of 48.
    QCOMPARE(f.list.height(), 48);
    SpriteBank big(Lumivex::EightBit);
    for (int i = 0; i < 9; ++i)
        big.addSprite();
    f.list.setSprites(&big);
    // Ten sprites plus the add cell need six rows; the eleventh sprite makes twelve cells, which
    // still fit in six rows.
    QCOMPARE(f.list.height(), 5 * 48 + 48);
    big.addSprite();
    QCOMPARE(f.list.height(), 6 * 48);

    // The old bank no longer resizes the list.
    f.bank.addSprite();
    f.bank.addSprite();
    QCOMPARE(f.list.height(), 6 * 48);
}

void TestSpriteList::leftClicks()
{
    SpriteListFixture f(5);
    QSignalSpy changed(&f.list, &SpriteList::indexChanged);
    QSignalSpy add(&f.list, &SpriteList::addSprite);

    // A click on a sprite sets the current index and emits indexChanged once.
    QTest::mouseClick(&f.list, Qt::LeftButton, {}, f.centre(3));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().first().toInt(), 3);
    QCOMPARE(f.list.currentIndex(), 3);

    // Clicking the add cell asks for a new sprite but leaves the selection at 3; a click in the
    // margin does neither.
    QTest::mouseClick(&f.list, Qt::LeftButton, {}, f.centre(5));
    QCOMPARE(add.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.list.currentIndex(), 3);

    QTest::mouseClick(&f.list, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(add.count(), 1);
    QCOMPARE(changed.count(), 0);
}

void TestSpriteList::addCellStandsOutFromColourZero_data()
{
    QTest::addColumn<QColor>("colourZero");
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("dark blue") << QColor(0, 0, 146);
}

void TestSpriteList::addCellStandsOutFromColourZero()
{
    QFETCH(QColor, colourZero);
    Palette palette;
    palette.setDefaultColours();
    palette.setColour(0, colourZero, false);
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(&palette);
    SpriteList list;
    list.resize(100, 200);
    list.setSprites(&bank);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const int c = list.cellSize();
    // The cell at bank.count() is the add cell, grabbed from the rendered widget; its corner pixel
    // gives the background grey.
    const QImage cell = list.grab(QRect(list.cellPosition(bank.count()), QSize(c, c))).toImage();
    const int background = qGray(cell.pixel(0, 0));
    int farthest = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            farthest = std::max(farthest, std::abs(qGray(cell.pixel(x, y)) - background));
    // The "+" differs from the cell by more than half the grey scale.
    QVERIFY2(farthest > 128, qPrintable(QString::number(farthest)));
}

void TestSpriteList::rightClickMenu()
{
    SpriteListFixture f(5);
    // Right-clicking the add cell opens no menu.
    QTest::mouseClick(&f.list, Qt::RightButton, {}, f.centre(5));
    QVERIFY(!f.list.menu()->isVisible());

    QSignalSpy deleted(&f.list, &SpriteList::deleteRequested);
    QSignalSpy cleared(&f.list, &SpriteList::clearRequested);
    QTest::mouseClick(&f.list, Qt::RightButton, {}, f.centre(2));
    QVERIFY(f.list.menu()->isVisible());
    const QList<QAction *> actions = f.list.menu()->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions.at(0)->text(), QString("Delete"));
    QCOMPARE(actions.at(1)->text(), QString("Clear"));
    QCOMPARE(actions.at(2)->text(), QString("Copy Image"));
    QCOMPARE(actions.at(3)->text(), QString("Paste Image"));
    f.list.menu()->hide();
    actions.at(0)->trigger();
    actions.at(1)->trigger();
    QCOMPARE(deleted.count(), 1);
    // Both requests carry the right-clicked index, 2.
    QCOMPARE(deleted.first().first().toInt(), 2);
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(cleared.first().first().toInt(), 2);

    // A press that left the sprites (the bank shrank under the menu) asks for nothing.
    QTest::mousePress(&f.list, Qt::LeftButton, {}, f.centre(4));
    QTest::mouseRelease(&f.list, Qt::LeftButton, {}, f.centre(4));
    f.bank.deleteSprite(4);
    actions.at(0)->trigger();
    actions.at(1)->trigger();
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(cleared.count(), 1);
}

void TestSpriteList::dragRecord()
{
    // The index is written as four big-endian bytes, so 7 gives 0, 0, 0, 7, and reading 0, 0, 1, 2
    // gives 1 × 256 + 2 = 258.
    QCOMPARE(SpriteList::dragRecord(7), QByteArray("\0\0\0\7", 4));
    int index = -1;
    QVERIFY(SpriteList::readDragRecord(QByteArray("\0\0\1\2", 4), index));
    QCOMPARE(index, 258);
    // Records of any other length are rejected and leave index at its previous value.
    QVERIFY(!SpriteList::readDragRecord(QByteArray("\0\0\1", 3), index));
    QVERIFY(!SpriteList::readDragRecord(QByteArray("\0\0\1\2\3", 5), index));
    QCOMPARE(index, 258);
}

void TestSpriteList::drops_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("copied");
    QTest::newRow("move") << 0 << 3 << Qt::KeyboardModifiers() << 1 << 0;
    QTest::newRow("copy") << 0 << 3 << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << 1;
    // Dropping a sprite onto its own cell still emits a move.
    QTest::newRow("onto itself") << 2 << 2 << Qt::KeyboardModifiers() << 1 << 0;
    // Only no modifier or Shift alone count; Shift with Control emits nothing.
    QTest::newRow("other modifiers") << 0 << 3 << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << 0
                                     << 0;
    // The add cell produces neither a move nor a copy, whether it is the target or the source.
    QTest::newRow("onto the add cell") << 0 << 5 << Qt::KeyboardModifiers() << 0 << 0;
    QTest::newRow("from the add cell") << 5 << 1 << Qt::KeyboardModifiers() << 0 << 0;
}

void TestSpriteList::drops()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, moved);
    QFETCH(int, copied);
    SpriteListFixture f(5);
    QSignalSpy move(&f.list, &SpriteList::moveSprite);
    QSignalSpy copy(&f.list, &SpriteList::copySprite);

    // The press starts from the source cell as a real drag would, and dropSprite is then called
    // directly with the list itself as the source.
    QTest::mousePress(&f.list, Qt::LeftButton, {}, f.centre(from));
    QMimeData data;
    data.setData(SpriteList::MimeType, SpriteList::dragRecord(from));
    f.list.dropSprite(&f.list, &data, f.list.indexAt(f.centre(to)), modifiers);

    QCOMPARE(move.count(), moved);
    QCOMPARE(copy.count(), copied);
    if (moved)
        QCOMPARE(move.first(), (QList<QVariant>{from, to}));
    if (copied)
        QCOMPARE(copy.first(), (QList<QVariant>{from, to}));
}

void TestSpriteList::foreignDropsChangeNothing()
{
    SpriteListFixture f(5);
    SpriteList other;
    QSignalSpy move(&f.list, &SpriteList::moveSprite);
    QSignalSpy copy(&f.list, &SpriteList::copySprite);
    QTest::mousePress(&f.list, Qt::LeftButton, {}, f.centre(0));
    QTest::mouseRelease(&f.list, Qt::LeftButton, {}, f.centre(0));

    QMimeData data;
    data.setData(SpriteList::MimeType, SpriteList::dragRecord(4));
    // Drops whose source is another list or no widget are ignored, even though the record names a
    // valid sprite.
    f.list.dropSprite(&other, &data, 3, {});
    f.list.dropSprite(nullptr, &data, 3, {});

    // A real drop event without a drag of this list behind it.
    QDragEnterEvent enter(f.centre(3), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&f.list, &enter);
    // The list refuses to enter a drag it did not start.
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(f.centre(3), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&f.list, &drop);

    QCOMPARE(move.count(), 0);
    QCOMPARE(copy.count(), 0);
}

void TestSpriteList::copyImageWritesRecord()
{
    SpriteListFixture f(4, Lumivex::FourBit);
    QTest::mouseClick(&f.list, Qt::RightButton, {}, f.centre(2));
    f.list.menu()->hide();
    // Action 2 is Copy Image; the record keeps the bank's palette id and a four-bit type for this
    // four-bit bank, and its indexes match the seed-2 pattern.
    f.list.menu()->actions().at(2)->trigger();

    CanvasClipboard::Record record;
    QVERIFY(CanvasClipboard::readRecord(record));
    QCOMPARE(record.type, Lumivex::Ui::Offset16);
    QCOMPARE(record.paletteId, f.palette.id());
    QCOMPARE(record.image.size(), QSize(16, 16));
    QCOMPARE(indices(record.image), indices(patterned(2, 16)));
}

void TestSpriteList::pasteFromTheSamePaletteKeepsIndexes()
{
    // A blank palette: every entry is black, so colours cannot tell them apart.
    SpriteListFixture f(4);
    f.palette.fill(Qt::black, false);
    QTest::mouseClick(&f.list, Qt::RightButton, {}, f.centre(1));
    f.list.menu()->hide();
    f.list.menu()->actions().at(2)->trigger();

    QSignalSpy changed(&f.bank, &SpriteBank::imageChanged);
    QTest::mouseClick(&f.list, Qt::RightButton, {}, f.centre(3));
    f.list.menu()->hide();
    // Action 3 pastes onto sprite 3. The record's palette id matches the bank's palette, so
    // indexes are copied as they are and give sprite 1's pattern; imageChanged fires once, for
    // index 3.
    f.list.menu()->actions().at(3)->trigger();
    QCOMPARE(indices(f.bank.spriteImage(3)), indices(patterned(1)));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 3);
}

void TestSpriteList::pasteFromAnotherPaletteRemaps()
{
    SpriteListFixture f(2);
    // An 8x8 picture of palette entry 200's colour from another palette.
    Palette other;
    other.setDefaultColours();
    QImage picture(8, 8, QImage::Format_Indexed8);
    picture.setColorTable(other.colourTable());
    picture.fill(200);
    CanvasClipboard::Record record;
    record.image = picture;
    record.type = Lumivex::Ui::Full256;
    record.paletteId = other.id();
    CanvasClipboard::writeRecord(record);

    QTest::mouseClick(&f.list, Qt::RightButton, {}, f.centre(1));
    f.list.menu()->hide();
    f.list.menu()->actions().at(3)->trigger();
    const QImage sprite = f.bank.spriteImage(1);
    const int black = f.palette.nearestIndex(Qt::black);
    // A record from another palette is matched by colour: the 8 by 8 picture lands in the top-left
    // with the entry nearest to entry 200's colour, and the rest of the 16 by 16 sprite takes the
    // entry nearest to black.
    const int colour = f.palette.nearestIndex(other.colour(200));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(sprite.pixelIndex(x, y), x < 8 && y < 8 ? colour : black);
}

void TestSpriteList::pastePlainPictureIsCut()
{
    SpriteListFixture f(2);
    QImage picture(4000, 3000, QImage::Format_RGB32);
    picture.fill(f.palette.colour(100));
    // A plain RGB image with no record is mapped by nearest colour and cropped to the sprite, so
    // all 256 pixels get one index.
    QGuiApplication::clipboard()->setImage(picture);

    QTest::mouseClick(&f.list, Qt::RightButton, {}, f.centre(0));
    f.list.menu()->hide();
    f.list.menu()->actions().at(3)->trigger();
    const QImage sprite = f.bank.spriteImage(0);
    const int colour = f.palette.nearestIndex(f.palette.colour(100));
    QCOMPARE(indices(sprite), QByteArray(256, char(colour)));

    // Nothing on the clipboard: nothing changes.
    QGuiApplication::clipboard()->clear();
    QSignalSpy changed(&f.bank, &SpriteBank::imageChanged);
    // The menu still targets sprite 0 from the earlier right-click, so the action runs again
    // without a new click.
    f.list.menu()->actions().at(3)->trigger();
    QCOMPARE(changed.count(), 0);
}

LUMIVEX_TEST_MAIN(TestSpriteList)

} // namespace tst_spritelist

#include "tst_spritelist.moc"
