/*
 * Checks how FlowLayout places items in rows. Items fill a row from left to right with the spacing
 * between them, wrap to a new row when the next item does not fit, and each row is offset by half
 * its free width, rounded down. BoxItem gives fixed sizes so that positions can be worked out by
 * hand, and FlowLayoutFixture builds a layout on a host widget with chosen columns, spacing,
 * margins and one optional hidden item. The tests cover geometry, height for width, size hints,
 * item access and real child widgets.
 */
#include "widgets/flowlayout.h"
#include "tests/testmain.h"

#include <QTest>
#include <QWidget>

namespace tst_flowlayout {

namespace {

// A fixed-size item, so the geometry does not depend on a style.
class BoxItem : public QLayoutItem
{
public:
    // The hidden flag is what isEmpty reports, and the layout gives such an item no place.
    explicit BoxItem(QSize size, bool hidden = false) : _size(size), _hidden(hidden) {}

    QSize sizeHint() const override { return _size; }
    // The minimum is half the size, so the layout's minimum can be told apart from its hint.
    QSize minimumSize() const override { return _size / 2; }
    QSize maximumSize() const override { return _size; }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect &rect) override { _geometry = rect; }
    QRect geometry() const override { return _geometry; }
    bool isEmpty() const override { return _hidden; }

private:
    QSize _size;
    bool _hidden;
    QRect _geometry;
};

struct FlowLayoutFixture
{
    QWidget host;
    FlowLayout *layout;

    // The hidden argument is the index of the one item marked empty, and -1 marks none; the layout
    // is installed on host, which owns it.
    FlowLayoutFixture(int columns, int spacing, QMargins margins, const QList<QSize> &sizes,
            int hidden = -1)
        : layout(new FlowLayout(&host, columns))
    {
        layout->setSpacing(spacing);
        layout->setContentsMargins(margins);
        for (int i = 0; i < sizes.size(); ++i)
            layout->addItem(new BoxItem(sizes.at(i), i == hidden));
    }
    QPoint position(int index) const { return layout->itemAt(index)->geometry().topLeft(); }
};

QList<QSize> squares(int count, int side = 36)
{
    return QList<QSize>(count, QSize(side, side));
}

} // namespace

using Points = QList<QPoint>;

class TestFlowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void geometry_data();
    void geometry();
    void hiddenItemTakesNoPlace();
    void emptyLayout();
    void sizeHintFollowsColumns_data();
    void sizeHintFollowsColumns();
    void itemAccessAndOwnership();
    void widgetsInAWindow();
};

void TestFlowLayout::geometry_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<Points>("positions");
    QTest::addColumn<int>("height");

    // At 80 wide, two squares and one spacing take 73 and leave 7, so the row starts at 3 and the
    // second item at 40. The lone third item has 44 free, so it sits at 22, on a second row at 37;
    // the total height is 73.
    QTest::newRow("two fit, third wraps and centres")
        << squares(3) << 1 << QMargins() << QRect(0, 0, 80, 0)
        << Points{{3, 0}, {40, 0}, {22, 37}} << 73;
    // A width of exactly 73 leaves nothing over, so the row starts at 0; the third item has 37
    // free and starts at 18.
    QTest::newRow("row fits exactly")
        << squares(3) << 1 << QMargins() << QRect(0, 0, 73, 0)
        << Points{{0, 0}, {37, 0}, {18, 37}} << 73;
    // One free pixel halves to 0, so the row starts at the left.
    QTest::newRow("free of one starts at the left")
        << squares(2) << 1 << QMargins() << QRect(0, 0, 74, 0)
        << Points{{0, 0}, {37, 0}} << 36;
    // An item wider than the row still gets a row of its own at x 0; three such rows make 110.
    QTest::newRow("narrower than one item")
        << squares(3) << 1 << QMargins() << QRect(0, 0, 20, 0)
        << Points{{0, 0}, {0, 37}, {0, 74}} << 110;
    // With spacing 2, four squares take 150 of the 200, and the 50 left over start the row at 25.
    QTest::newRow("all in one row")
        << squares(4) << 2 << QMargins() << QRect(0, 0, 200, 0)
        << Points{{25, 0}, {63, 0}, {101, 0}, {139, 0}} << 36;
    // The margins leave 80 inside, giving the same rows as the first case, shifted by the
    // rectangle's corner plus the left and top margins. The height adds the top and bottom
    // margins: 73 + 9 = 82.
    QTest::newRow("margins and offset rectangle")
        << squares(3) << 1 << QMargins(5, 7, 3, 2) << QRect(10, 20, 88, 0)
        << Points{{18, 27}, {55, 27}, {37, 64}} << 82;
    // A row is as tall as its tallest item: 30 plus spacing 4 puts the 50-wide third item at 34,
    // for a total height of 39.
    QTest::newRow("rows take their tallest item")
        << QList<QSize>{{20, 10}, {20, 30}, {50, 5}} << 4 << QMargins() << QRect(0, 0, 50, 0)
        << Points{{3, 0}, {27, 0}, {0, 34}} << 39;
}

void TestFlowLayout::geometry()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, spacing);
    QFETCH(QMargins, margins);
    QFETCH(QRect, rect);
    QFETCH(Points, positions);
    QFETCH(int, height);

    FlowLayoutFixture fixture(1, spacing, margins, sizes);
    // With false, the call only measures: it returns the height and moves no item.
    QCOMPARE(fixture.layout->layoutItems(rect, false), height);
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(fixture.layout->itemAt(i)->geometry(), QRect());   // nothing moved

    fixture.layout->setGeometry(rect);
    Points actual;
    for (int i = 0; i < sizes.size(); ++i) {
        actual << fixture.position(i);
        QCOMPARE(fixture.layout->itemAt(i)->geometry().size(), sizes.at(i));
    }
    QCOMPARE(actual, positions);
    QCOMPARE(fixture.layout->heightForWidth(rect.width()), height);
}

void TestFlowLayout::hiddenItemTakesNoPlace()
{
    // Item 1 is hidden, so the other three land where the first geometry case puts three squares,
    // and the hidden item keeps an empty geometry.
    FlowLayoutFixture fixture(2, 1, QMargins(), squares(4), 1);
    fixture.layout->setGeometry(QRect(0, 0, 80, 0));
    QCOMPARE(fixture.position(0), QPoint(3, 0));
    QCOMPARE(fixture.position(2), QPoint(40, 0));
    QCOMPARE(fixture.position(3), QPoint(22, 37));
    QCOMPARE(fixture.layout->itemAt(1)->geometry(), QRect());
    QCOMPARE(fixture.layout->count(), 4);
    // The hidden item does not count towards the preferred width either.
    QCOMPARE(fixture.layout->sizeHint().width(), 73);
}

void TestFlowLayout::emptyLayout()
{
    // With no items, the sizes come from the margins alone: the hint is 4+6 by 5+7, and the height
    // for any width is 12.
    FlowLayoutFixture fixture(3, 1, QMargins(4, 5, 6, 7), {});
    QCOMPARE(fixture.layout->heightForWidth(100), 12);
    QCOMPARE(fixture.layout->minimumSize(), QSize(9, 11));
    QCOMPARE(fixture.layout->sizeHint(), QSize(10, 12));
    QCOMPARE(fixture.layout->expandingDirections(), Qt::Orientations());
    QVERIFY(fixture.layout->hasHeightForWidth());
}

void TestFlowLayout::sizeHintFollowsColumns_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("items");
    QTest::addColumn<QSize>("hint");

    // Width is columns times 36 plus the gaps, and height is rows times 36 plus the gaps: five
    // items in two columns give 73 by three rows, or 110.
    QTest::newRow("two columns") << 2 << 5 << QSize(73, 110);
    QTest::newRow("one column") << 1 << 3 << QSize(36, 110);
    QTest::newRow("zero behaves as one") << 0 << 3 << QSize(36, 110);
    QTest::newRow("negative behaves as one") << -4 << 2 << QSize(36, 73);
    // Columns beyond the item count do not widen the hint, so three items give 110 by one row of
    // 36.
    QTest::newRow("fewer items than columns") << 8 << 3 << QSize(110, 36);
}

void TestFlowLayout::sizeHintFollowsColumns()
{
    QFETCH(int, columns);
    QFETCH(int, items);
    QFETCH(QSize, hint);

    FlowLayoutFixture fixture(columns, 1, QMargins(), squares(items));
    QCOMPARE(fixture.layout->sizeHint(), hint);
    // The minimum is half of one square, as BoxItem reports, whatever the number of columns.
    QCOMPARE(fixture.layout->minimumSize(), QSize(18, 18));
}

void TestFlowLayout::itemAccessAndOwnership()
{
    FlowLayoutFixture fixture(1, 1, QMargins(), squares(3));
    QVERIFY(!fixture.layout->itemAt(-1));
    QVERIFY(!fixture.layout->itemAt(3));
    QVERIFY(!fixture.layout->takeAt(3));
    QVERIFY(!fixture.layout->takeAt(-1));

    QLayoutItem *middle = fixture.layout->itemAt(1);
    // takeAt removes the item and hands it to the caller, which deletes it here.
    std::unique_ptr<QLayoutItem> taken(fixture.layout->takeAt(1));
    QCOMPARE(taken.get(), middle);
    QCOMPARE(fixture.layout->count(), 2);
}

void TestFlowLayout::widgetsInAWindow()
{
    QWidget window;
    auto *layout = new FlowLayout(&window, 3);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    QList<QWidget *> children;
    for (int i = 0; i < 5; ++i) {
        auto *child = new QWidget;
        child->setFixedSize(36, 36);
        layout->addWidget(child);
        children << child;
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // At 110 wide, three squares fit with no room left over. The fourth starts a second row, where
    // two items leave 37 free and start at 18; QTRY waits for the layout to be applied.
    window.resize(110, 200);
    QTRY_COMPARE(children.at(3)->pos(), QPoint(18, 37));   // 110 wide: three per row
    QCOMPARE(children.at(0)->pos(), QPoint(0, 0));

    // A hidden widget frees its place: 0, 2 and 3 share the first row, and 4 sits alone on the
    // second, with 74 free, at x 37.
    children.at(1)->hide();
    QTRY_COMPARE(children.at(2)->pos(), QPoint(37, 0));
    QCOMPARE(children.at(4)->pos(), QPoint(37, 37));
}

LUMIVEX_TEST_MAIN(TestFlowLayout)

} // namespace tst_flowlayout

#include "tst_flowlayout.moc"
