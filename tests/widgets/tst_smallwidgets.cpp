/*
 * Exercises several small widgets: a dock that swaps between a centred message and scrolled
 * content, a scroll bar flanked by add and remove buttons, a collapsible section, a drop-down list
 * of check boxes that summarises its checked items, a numeric range editor and a combo of
 * map-object types. Each test builds a fresh widget, reaches its parts through findChild() or
 * fixed layout positions, and drives them by signals, clicks or setters. QSignalSpy counts pin
 * exactly when a signal must fire, including cases where the value does not change. The pop-up
 * tests show a real window and wait for it to be exposed before clicking.
 */
#include "widgets/checklist.h"
#include "widgets/dockwidget.h"
#include "widgets/expandable.h"
#include "widgets/mapobjecttypecombo.h"
#include "widgets/numberrange.h"
#include "widgets/scrollbar.h"
#include "tests/testmain.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStandardItem>
#include <QTest>

namespace tst_smallwidgets {

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dockShowsPlaceholderUntilActive();
    void dockCopesWithDeletedContent();
    void scrollBarButtons_data();
    void scrollBarButtons();
    void expandableShowsAndHidesContent();
    void expandableReplacesContent();
    void checkListSummary();
    void checkListSignalsCodeChanges();
    void checkListPressToggles();
    void checkListPopupKeepsSummary();
    void checkListEveryClickTogglesOnce_data();
    void checkListEveryClickTogglesOnce();
    void numberRangeTypedInput_data();
    void numberRangeTypedInput();
    void numberRangeRangeAndValue();
    void numberRangeButtons();
    void mapObjectTypeCombo();
    void mapObjectTypeComboIgnoresUnlistedType();
};

// Inactive, the dock shows a centred label with the message; active, a resizable scroll area
// holding the content; the stack is the dock's widget in both states.
void TestSmallWidgets::dockShowsPlaceholderUntilActive()
{
    DockWidget dock;
    dock.setMessage("Open a tile set to edit its tiles");
    auto *content = new QLabel("content");
    dock.setContentWidget(content);

    auto *stack = dock.findChild<QStackedWidget *>();
    QVERIFY(stack);
    QCOMPARE(dock.widget(), stack);
    QVERIFY(!dock.isActive());
    auto *placeholder = qobject_cast<QLabel *>(stack->currentWidget());
    QVERIFY(placeholder);
    QCOMPARE(placeholder->text(), QString("Open a tile set to edit its tiles"));
    QCOMPARE(placeholder->alignment(), Qt::AlignCenter);

    dock.setActive(true);
    QVERIFY(dock.isActive());
    auto *scroll = qobject_cast<QScrollArea *>(stack->currentWidget());
    QVERIFY(scroll);
    QCOMPARE(scroll->widget(), content);
    QVERIFY(scroll->widgetResizable());

    dock.setActive(false);
    QVERIFY(!dock.isActive());
    QCOMPARE(stack->currentWidget(), placeholder);
    // Exactly these three features are expected, so any further feature flag fails the comparison.
    QCOMPARE(dock.features(), QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                                  | QDockWidget::DockWidgetFloatable);
}

// Deleting the content while the dock is active must leave the active flag as it was, and a new
// content widget can then be set and the dock deactivated.
void TestSmallWidgets::dockCopesWithDeletedContent()
{
    DockWidget dock;
    auto *content = new QLabel("content");
    dock.setContentWidget(content);
    dock.setActive(true);
    delete content;
    QVERIFY(dock.isActive());
    dock.setContentWidget(new QLabel("again"));
    dock.setActive(false);
    QVERIFY(!dock.isActive());
}

// Layout positions 0 and 1 are the "+" and "-" buttons at the Begin end, 2 is the scroll bar, and
// 3 and 4 are the "-" and "+" buttons at the End end; each row pairs one button with the signal
// and position it must send.
void TestSmallWidgets::scrollBarButtons_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("isAdd");
    QTest::addColumn<int>("position");

    for (auto orientation : {Qt::Horizontal, Qt::Vertical}) {
        const char *name = orientation == Qt::Horizontal ? "horizontal" : "vertical";
        QTest::addRow("%s first +", name) << int(orientation) << 0 << true << int(Lumivex::Begin);
        QTest::addRow("%s first -", name) << int(orientation) << 1 << false << int(Lumivex::Begin);
        QTest::addRow("%s last -", name) << int(orientation) << 3 << false << int(Lumivex::End);
        QTest::addRow("%s last +", name) << int(orientation) << 4 << true << int(Lumivex::End);
    }
}

void TestSmallWidgets::scrollBarButtons()
{
    QFETCH(int, orientation);
    QFETCH(int, item);
    QFETCH(bool, isAdd);
    QFETCH(int, position);

    ScrollBar bar{Qt::Orientation(orientation)};
    QCOMPARE(bar.objectName(), QString("ScrollBar"));
    QCOMPARE(bar.scrollBar()->orientation(), Qt::Orientation(orientation));
    // The scroll bar sits at position 2 in both orientations, so the data's item indices mean the
    // same for either.
    QCOMPARE(bar.layout()->itemAt(2)->widget(), bar.scrollBar());

    auto *button = qobject_cast<QPushButton *>(bar.layout()->itemAt(item)->widget());
    QVERIFY(button);
    QCOMPARE(button->text(), QString(isAdd ? "+" : "-"));
    QCOMPARE(button->size(), QSize(15, 15));

    QSignalSpy adds(&bar, &ScrollBar::add);
    QSignalSpy removes(&bar, &ScrollBar::remove);
    button->click();
    // One click must send exactly one signal, on the spy chosen by isAdd, and nothing on the
    // other.
    QSignalSpy &fired = isAdd ? adds : removes;
    QCOMPARE(fired.count(), 1);
    QCOMPARE(fired.at(0).at(0).value<Lumivex::Position>(), Lumivex::Position(position));
    QCOMPARE((isAdd ? removes : adds).count(), 0);
}

// Content set on a collapsed section is hidden at once under a right arrow; expand() checks the
// header, shows the content and turns the arrow down.
void TestSmallWidgets::expandableShowsAndHidesContent()
{
    Expandable section;
    section.setTitle("Colours");
    QCOMPARE(section.windowTitle(), QString("Colours"));
    auto *header = section.findChild<QToolButton *>("expandableHeader");
    QVERIFY(header);
    QCOMPARE(header->text(), QString("Colours"));

    auto *content = new QLabel("inside");
    section.setWidget(content);
    QVERIFY(content->isHidden());
    QCOMPARE(header->arrowType(), Qt::RightArrow);

    section.expand();
    QVERIFY(header->isChecked());
    QVERIFY(!content->isHidden());
    QCOMPARE(header->arrowType(), Qt::DownArrow);

    section.expand();   // already expanded: nothing changes
    QVERIFY(!content->isHidden());

    // The header is checkable, so a click unchecks it and collapses the section.
    header->click();   // the user collapses it
    QVERIFY(content->isHidden());

    // Shown behind the header's back, collapse still hides it.
    content->show();
    // collapse() hides the content even though it was shown outside the section, rather than
    // relying on the header's state.
    section.collapse();
    QVERIFY(content->isHidden());
    QCOMPARE(header->arrowType(), Qt::RightArrow);
}

// Replacing the content takes the old widget out of the layout without deleting it, and the new
// one goes after the header and is shown at once because the section is expanded.
void TestSmallWidgets::expandableReplacesContent()
{
    Expandable section;
    QPointer<QLabel> first = new QLabel("first");
    section.setWidget(first);
    section.expand();

    auto *second = new QLabel("second");
    section.setWidget(second);
    // The QPointer is still non-null, so the replaced label was not deleted.
    QVERIFY(first);
    QCOMPARE(section.layout()->indexOf(first), -1);
    QVERIFY(section.layout()->indexOf(second) > 0);
    QVERIFY(!second->isHidden());

    section.setWidget(nullptr);
    QCOMPARE(section.layout()->indexOf(second), -1);
    // With nullptr as content only the header remains, and collapsing and expanding then touch no
    // content widget.
    QCOMPARE(section.layout()->count(), 1);
    section.collapse();
    section.expand();

    delete first.data();
    delete second;
    // Both earlier contents were deleted here, so setWidget() must not try to remove them; the
    // layout ends with the header and the third label.
    section.setWidget(new QLabel("third"));   // the old content is gone: nothing to remove
    QCOMPARE(section.layout()->count(), 2);
}

namespace {

// Four sides with codes 1, 2, 4 and 8, each a separate bit, starting with Right and Left checked;
// each summary state gets its own text so the tests can tell them apart.
struct Sides
{
    CheckList list;
    QStandardItem *top;
    QStandardItem *right;
    QStandardItem *bottom;
    QStandardItem *left;

    Sides()
    {
        list.setAllCheckedText("All Sides");
        list.setNoneCheckedText("Empty");
        list.setUnknownlyCheckedText("Some Sides");
        top = list.addCheckItem("Top", 1, Qt::Unchecked);
        right = list.addCheckItem("Right", 2, Qt::Checked);
        bottom = list.addCheckItem("Bottom", 4, Qt::Unchecked);
        left = list.addCheckItem("Left", 8, Qt::Checked);
    }
    // The summary is read from the combo's line edit, not from the current item's text.
    QString text() const { return list.lineEdit()->text(); }
};

} // namespace

// globalCheckState() is 0 with nothing checked, 1 with a mix, 2 with all checked, and 3 for an
// empty list or any partially checked item; the text is "Empty", the checked labels joined by ", "
// in insertion order, "All Sides" or "Some Sides" accordingly.
void TestSmallWidgets::checkListSummary()
{
    CheckList empty;
    empty.setUnknownlyCheckedText("Unknown");
    QCOMPARE(empty.globalCheckState(), 3);
    QCOMPARE(empty.lineEdit()->text(), QString("Unknown"));
    QVERIFY(empty.lineEdit()->isReadOnly());

    Sides sides;
    // The code given to addCheckItem() is stored under Qt::UserRole + 1; items are user-checkable
    // and enabled but not selectable.
    QCOMPARE(sides.right->data(Qt::UserRole + 1).toInt(), 2);
    QCOMPARE(sides.right->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(sides.list.globalCheckState(), 1);
    QCOMPARE(sides.text(), QString("Right, Left"));

    for (QStandardItem *item : {sides.top, sides.bottom})
        item->setCheckState(Qt::Checked);
    QCOMPARE(sides.list.globalCheckState(), 2);
    QCOMPARE(sides.text(), QString("All Sides"));

    for (QStandardItem *item : {sides.top, sides.right, sides.bottom, sides.left})
        item->setCheckState(Qt::Unchecked);
    QCOMPARE(sides.list.globalCheckState(), 0);
    QCOMPARE(sides.text(), QString("Empty"));

    sides.bottom->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(sides.list.globalCheckState(), 3);
    QCOMPARE(sides.text(), QString("Some Sides"));

    sides.list.setUnknownlyCheckedText("Mixed");
    // Changing the unknown-state text updates the line edit at once while that state is shown.
    QCOMPARE(sides.text(), QString("Mixed"));
}

// addCheckItem() sends no signal, but every later check-state change of an item does, carrying the
// list's global state after the change.
void TestSmallWidgets::checkListSignalsCodeChanges()
{
    Sides sides;
    QSignalSpy spy(&sides.list, &CheckList::checkStateChanged);

    sides.list.addCheckItem("Centre", 16, Qt::Checked);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(sides.text(), QString("Right, Left, Centre"));

    // Checking Top leaves Bottom unchecked, so the first signal carries 1 although the global
    // state stays the same; checking Bottom then makes all five checked, giving 2.
    sides.top->setCheckState(Qt::Checked);
    sides.bottom->setCheckState(Qt::Checked);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(spy.at(1).at(0).toInt(), 2);

    sides.left->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).toInt(), 3);
}

// A press on a row cycles its item: partially checked and unchecked become checked, checked
// becomes unchecked, and each press sends one signal.
void TestSmallWidgets::checkListPressToggles()
{
    Sides sides;
    sides.bottom->setCheckState(Qt::PartiallyChecked);
    QAbstractItemView *view = sides.list.view();
    QSignalSpy spy(&sides.list, &CheckList::checkStateChanged);

    Q_EMIT view->pressed(sides.bottom->index());
    QCOMPARE(sides.bottom->checkState(), Qt::Checked);
    Q_EMIT view->pressed(sides.right->index());
    QCOMPARE(sides.right->checkState(), Qt::Unchecked);
    Q_EMIT view->pressed(sides.top->index());
    QCOMPARE(sides.top->checkState(), Qt::Checked);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(sides.text(), QString("Top, Bottom, Left"));
}

// Clicking a row in the open pop-up toggles it, leaves the pop-up open and keeps the line edit
// showing the summary rather than the row's text.
void TestSmallWidgets::checkListPopupKeepsSummary()
{
    Sides sides;
    sides.list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sides.list));
    sides.list.showPopup();
    QAbstractItemView *view = sides.list.view();
    QTRY_VERIFY(view->isVisible());

    const QPoint centre = view->visualRect(sides.bottom->index()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(sides.bottom->checkState(), Qt::Checked);
    // The pop-up stays open for the next tick and the line keeps the summary.
    QVERIFY(view->isVisible());
    QCOMPARE(sides.text(), QString("Right, Bottom, Left"));

    // Picking a row with the keyboard makes it current; the summary still wins.
    sides.list.hidePopup();
    // Index 2 is Bottom; making it current must not put "Bottom" in place of the summary.
    sides.list.setCurrentIndex(2);
    QCOMPARE(sides.text(), QString("Right, Bottom, Left"));
}

// Clicks land on the row's check box or on its label, singly or as a double click; each click must
// toggle exactly once, so a double click toggles twice.
void TestSmallWidgets::checkListEveryClickTogglesOnce_data()
{
    QTest::addColumn<bool>("onCheckBox");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("label") << false << false;
    QTest::newRow("check box") << true << false;
    QTest::newRow("label, double click") << false << true;
    QTest::newRow("check box, double click") << true << true;
}

void TestSmallWidgets::checkListEveryClickTogglesOnce()
{
    QFETCH(bool, onCheckBox);
    QFETCH(bool, doubleClick);
    Sides sides;
    sides.list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sides.list));
    sides.list.showPopup();
    QAbstractItemView *view = sides.list.view();
    QTRY_VERIFY(view->isVisible());

    // Where the row's delegate draws its check box.
    QStyleOptionViewItem option;
    // The option mirrors a checkable item with text, so the style reports the check-box rectangle
    // the delegate draws.
    option.initFrom(view);
    option.rect = view->visualRect(sides.bottom->index());
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = sides.bottom->text();
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QVERIFY(option.rect.contains(box));
    // The label point is 4 pixels inside the row's right edge, which the next check proves lies
    // outside the box.
    const QPoint at = onCheckBox ? box.center() : QPoint(option.rect.right() - 4, option.rect.center().y());
    QCOMPARE(box.contains(at), onCheckBox);

    QSignalSpy spy(&sides.list, &CheckList::checkStateChanged);
    const int clicks = doubleClick ? 2 : 1;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (doubleClick) {
        // What a widget gets of a double click: the second press comes as a double-click event.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    }
    // After one click Bottom is checked; a double click toggles it twice and leaves it unchecked.
    QCOMPARE(sides.bottom->checkState(), clicks == 1 ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(spy.count(), clicks);
    QVERIFY(view->isVisible());

    // A further single click toggles once more, leaves Right untouched and keeps the pop-up open.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(sides.bottom->checkState(), clicks == 1 ? Qt::Unchecked : Qt::Checked);
    QCOMPARE(spy.count(), clicks + 1);
    QCOMPARE(sides.right->checkState(), Qt::Checked);
    QVERIFY(view->isVisible());
}

void TestSmallWidgets::numberRangeTypedInput_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("emits");
    QTest::addColumn<QString>("placeholder");

    // Text is read when editing finishes: values above or below the range clamp to it, as "12"
    // gives 8 and "-3" gives 1, while letters, "0" and a number beyond int are ignored without a
    // signal.
    QTest::newRow("in range") << 8 << 2 << "5" << 5 << true << "5 / 8";
    QTest::newRow("above maximum") << 8 << 2 << "12" << 8 << true << "8 / 8";
    QTest::newRow("below minimum") << 8 << 2 << "-3" << 1 << true << "1 / 8";
    // Typing the value already held still emits once.
    QTest::newRow("same value") << 8 << 2 << "2" << 2 << true << "2 / 8";
    QTest::newRow("letters") << 8 << 2 << "abc" << 2 << false << "2 / 8";
    QTest::newRow("zero") << 8 << 2 << "0" << 2 << false << "2 / 8";
    QTest::newRow("beyond int") << 8 << 2 << "99999999999" << 2 << false << "2 / 8";
    QTest::newRow("maximum of 256") << 256 << 1 << "200" << 200 << true << "200 / 256";
}

void TestSmallWidgets::numberRangeTypedInput()
{
    QFETCH(int, maximum);
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(bool, emits);
    QFETCH(QString, placeholder);

    NumberRange range;
    range.setRange(1, maximum);
    range.setValue(start);
    auto *edit = range.findChild<QLineEdit *>();
    QVERIFY(edit);
    QSignalSpy spy(&range, &NumberRange::currentValueChanged);

    edit->setText(typed);
    Q_EMIT edit->editingFinished();
    QCOMPARE(range.value(), value);
    // The edit is always cleared; value and maximum appear only as the placeholder "value /
    // maximum".
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(edit->placeholderText(), placeholder);
    QCOMPARE(spy.count(), emits ? 1 : 0);
    if (emits)
        QCOMPARE(spy.at(0).at(0).toInt(), value);
}

// A new range starts at value 1 with maximum 256; setValue() always emits and does not clamp,
// while setRange() clamps the value without a signal.
void TestSmallWidgets::numberRangeRangeAndValue()
{
    NumberRange range;
    auto *edit = range.findChild<QLineEdit *>();
    QCOMPARE(range.value(), 1);
    QCOMPARE(edit->placeholderText(), QString("1 / 256"));

    QSignalSpy spy(&range, &NumberRange::currentValueChanged);
    range.setValue(7);
    QCOMPARE(spy.count(), 1);
    range.setRange(1, 4);
    // Shrinking the range to 1..4 pulls 7 down to 4 and the spy stays at 1.
    QCOMPARE(range.value(), 4);
    QCOMPARE(edit->placeholderText(), QString("4 / 4"));
    QCOMPARE(spy.count(), 1);

    range.setRange(1, 256);
    range.setValue(300);   // not clamped
    QCOMPARE(range.value(), 300);
    QCOMPARE(edit->placeholderText(), QString("300 / 256"));
    // The unclamped 300 is still emitted and shown against the maximum of 256.
    QCOMPARE(spy.last().at(0).toInt(), 300);
}

void TestSmallWidgets::numberRangeButtons()
{
    NumberRange range;
    range.setRange(1, 12);
    range.setValue(3);
    auto *layout = qobject_cast<QBoxLayout *>(range.layout());
    QVERIFY(layout);
    // Layout positions 1, 2, 4 and 5 hold the first, previous, next and last buttons around the
    // edit at 3.
    auto button = [layout](int index) {
        return qobject_cast<QPushButton *>(layout->itemAt(index)->widget());
    };
    QCOMPARE(button(1)->text(), QString("⇤"));
    QCOMPARE(button(2)->text(), QString("←"));
    QVERIFY(qobject_cast<QLineEdit *>(layout->itemAt(3)->widget()));
    QCOMPARE(button(4)->text(), QString("→"));
    QCOMPARE(button(5)->text(), QString("⇥"));

    QSignalSpy spy(&range, &NumberRange::currentValueChanged);
    QList<int> values;
    // From 3 the clicks give next 4, previous 3, previous 2, last 12, next stays 12, first 1 and
    // previous stays 1.
    for (int index : {4, 2, 2, 5, 4, 1, 2})
        button(index)->click(), values << range.value();
    QCOMPARE(values, QList<int>({4, 3, 2, 12, 12, 1, 1}));
    QCOMPARE(spy.count(), 7);   // also at the ends, where the value stays
    QCOMPARE(range.findChild<QLineEdit *>()->placeholderText(), QString("1 / 12"));
}

// Two types are listed with their enum values as item data; changing the index, directly or
// through setType(), emits currentTypeChanged with the new type.
void TestSmallWidgets::mapObjectTypeCombo()
{
    MapObjectTypeCombo combo;
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QString("Normal"));
    QCOMPARE(combo.itemData(0).toInt(), 0);
    QCOMPARE(combo.itemText(1), QString("Horizontal Platform"));
    QCOMPARE(combo.itemData(1).toInt(), 1);

    QSignalSpy spy(&combo, &MapObjectTypeCombo::currentTypeChanged);
    combo.setCurrentIndex(1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<MapObjectType>(), HorizontalPlatform);

    combo.setType(Normal);
    QCOMPARE(combo.currentIndex(), 0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<MapObjectType>(), Normal);
}

void TestSmallWidgets::mapObjectTypeComboIgnoresUnlistedType()
{
    MapObjectTypeCombo combo;
    combo.setType(HorizontalPlatform);
    QSignalSpy spy(&combo, &MapObjectTypeCombo::currentTypeChanged);

    // 5 matches no item's data, so the selection is cleared to index -1 and no signal is sent.
    combo.setType(MapObjectType(5));
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(spy.count(), 0);

    // Setting a listed type again moves the index back to 1 and emits once.
    combo.setType(HorizontalPlatform);
    QCOMPARE(combo.currentIndex(), 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<MapObjectType>(), HorizontalPlatform);
}

LUMIVEX_TEST_MAIN(TestSmallWidgets)

} // namespace tst_smallwidgets

#include "tst_smallwidgets.moc"
