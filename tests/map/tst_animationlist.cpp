/*
 * Tests for AnimationListWidget, a list of animations whose extra parts are chosen by an options
 * bitmask: add and delete push buttons, a context menu, and a second line of frame details in each
 * item. Each test builds a small SpriteBank of real SpriteAnim objects, hands them to the widget
 * with addAnimation or setAnimations, and then checks item texts, icons, order and the current
 * item, or drives the widget with the mouse, keys and menus. The widget's Add, Delete and Clone
 * emit addRequested, removeRequested and cloneRequested. Some tests connect these the way an owner
 * would, making and deleting animations in the bank to complete the round trip. QPointer is used
 * so that tests can see when an animation has been deleted.
 */
#include "editors/map/animationlistwidget.h"
#include "menuclicks.h"

#include "model/palette.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>

namespace tst_animationlist {

using AnimationEditor::AnimationListWidget;

namespace {

// A bank of four sprites in the default colours; sprite i is filled with
// colour index i + 1.
struct Bank
{
    // Declared before bank, so it is destroyed after it; makeBank gives the bank a pointer to this
    // palette.
    Palette palette;
    SpriteBank bank{Lumivex::Sprite::EightBit};
};

std::unique_ptr<Bank> makeBank()
{
    auto bank = std::make_unique<Bank>();
    bank->palette.setDefaultColours();
    bank->bank.setPalette(&bank->palette);
    for (int i = 1; i < 4; ++i)
        bank->bank.addSprite();
    // Images go to indices 0 to 3 after three additions. Sprite i is filled with index i + 1, so
    // icons differ according to which sprite a cell shows.
    for (int i = 0; i < 4; ++i) {
        QImage image(16, 16, QImage::Format_Indexed8);
        image.fill(uint(i + 1));
        bank->bank.setImage(i, image);
    }
    return bank;
}

QPointer<SpriteAnim> addAnimation(SpriteBank &bank, const QString &name, QSize size = {1, 1},
                                  int frames = 1)
{
    // The QPointer becomes null if the bank later deletes the animation, which several tests
    // check.
    QPointer<SpriteAnim> animation = bank.addAnimation();
    animation->setName(name);
    animation->setSize(size);
    // Frames are only ever added, so a frames value at or below the current count adds nothing.
    while (animation->frameCount() < frames)
        animation->addFrame();
    return animation;
}

QStringList texts(AnimationListWidget &widget)
{
    QStringList result;
    // The item text includes the details line when that option is set, so expectations built from
    // it carry the "\n".
    for (int row = 0; row < widget.list()->count(); ++row)
        result << widget.list()->item(row)->text();
    return result;
}

void clickItem(AnimationListWidget &widget, QListWidgetItem *item)
{
    QListWidget *list = widget.list();
    // A list's mouse events go to its viewport, and visualItemRect is given in viewport
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// A shown window with a button above a list of the animations "Alpha" and
// "Beta", for moving the focus in and out of the list.
struct FocusWindow
{
    // Members are built in declaration order, so the bank and both animations exist before the
    // window, and widget, declared last, is built last.
    std::unique_ptr<Bank> bank = makeBank();
    QPointer<SpriteAnim> alpha = addAnimation(bank->bank, "Alpha");
    QPointer<SpriteAnim> beta = addAnimation(bank->bank, "Beta");
    QWidget window;
    QPushButton *before = new QPushButton("Before", &window);
    // Owned by window, which is destroyed before the animations and the bank because members are
    // destroyed in reverse order.
    AnimationListWidget *widget;

    explicit FocusWindow(int options)
        : widget(new AnimationListWidget(options, &window))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(widget);
        // setAnimations sorts by name, so Alpha is row 0 and Beta is row 1.
        widget->setAnimations({alpha.data(), beta.data()});
        window.resize(200, 300);
        window.show();
    }
};

} // namespace

class TestAnimationList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<Animation *>(); }
    void options_data();
    void options();
    void itemText_data();
    void itemText();
    void itemsFollowTheAnimation();
    void sortedOnAddOnly();
    void equalNamesKeepTheirOrder_data();
    void equalNamesKeepTheirOrder();
    void addSelects();
    void mouseChoosesAnimation();
    void contextMenu_data();
    void contextMenu();
    void focusMakesNothingCurrent_data();
    void focusMakesNothingCurrent();
    void rightClickActsOnTheChosenItem_data();
    void rightClickActsOnTheChosenItem();
    void ownerAddsClonesAndDeletes();
    void deletedAnimationStaysUntilRemoved();
    void addingAnIdTwiceKeepsOneItem();
    void setAnimations();
};

void TestAnimationList::options_data()
{
    // As these rows use them, bit 1 adds the two push buttons, bit 2 the Add/Delete/Clone menu,
    // and bit 4 (see itemText) the details line; 3 is the block editor's combination.
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("menu");
    QTest::newRow("list only") << 0 << 0 << QStringList();
    QTest::newRow("buttons") << 1 << 2 << QStringList();
    QTest::newRow("menu") << 2 << 0 << QStringList({"Add", "Delete", "Clone"});
    QTest::newRow("block editor") << 3 << 2 << QStringList({"Add", "Delete", "Clone"});
}

void TestAnimationList::options()
{
    QFETCH(int, options);
    QFETCH(int, buttons);
    QFETCH(QStringList, menu);
    AnimationListWidget widget(options);
    QCOMPARE(widget.findChildren<QPushButton *>().size(), buttons);
    QStringList entries;
    for (QAction *action : widget.contextMenu()->actions())
        entries << action->text();
    QCOMPARE(entries, menu);
    // The custom context menu policy is set exactly when the menu has entries.
    QCOMPARE(widget.list()->contextMenuPolicy() == Qt::CustomContextMenu, !menu.isEmpty());
    QCOMPARE(widget.list()->iconSize(), QSize(48, 48));
    if (buttons) {
        QPushButton *add = buttonWithToolTip(&widget, "Add a new animation");
        QPushButton *remove = buttonWithToolTip(&widget, "Delete the selected animation");
        QVERIFY(add && remove);
        QVERIFY(add->isEnabled());
        // With nothing current, Delete starts disabled while Add starts enabled.
        QVERIFY(!remove->isEnabled());
        QCOMPARE(add->size(), QSize(32, 32));
        QVERIFY(add->text().isEmpty());
        QVERIFY(!add->icon().isNull());
    }
}

void TestAnimationList::itemText_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("text");
    QTest::newRow("names only") << 3 << "Walk";
    // With bit 4 the text gains a second line giving the frame count and the width x height; the
    // tooltip stays the bare name either way.
    QTest::newRow("frame details") << 7 << "Walk\n3 frame(s) [2x1]";
    QTest::newRow("details without buttons") << 4 << "Walk\n3 frame(s) [2x1]";
}

void TestAnimationList::itemText()
{
    QFETCH(int, options);
    QFETCH(QString, text);
    auto bank = makeBank();
    QPointer<SpriteAnim> walk = addAnimation(bank->bank, "Walk", {2, 1}, 3);
    AnimationListWidget widget(options);
    widget.addAnimation(walk, false);
    QCOMPARE(texts(widget), QStringList{text});
    QListWidgetItem *item = widget.findItem(walk->id());
    QVERIFY(item);
    QCOMPARE(item->toolTip(), QString("Walk"));
    // Qt::UserRole holds the animation id; findItem and the order test look items up by it.
    QCOMPARE(item->data(Qt::UserRole).toUuid(), walk->id());
    QVERIFY(!item->icon().isNull());
}

void TestAnimationList::itemsFollowTheAnimation()
{
    auto bank = makeBank();
    QPointer<SpriteAnim> walk = addAnimation(bank->bank, "Walk", {2, 1}, 3);
    AnimationListWidget widget(7);
    widget.addAnimation(walk, false);

    // Each change to the animation updates its item at once, with no call on the widget: frames,
    // size and name are all followed.
    walk->addFrame();
    QCOMPARE(texts(widget), QStringList{"Walk\n4 frame(s) [2x1]"});
    walk->setSize({3, 2});
    QCOMPARE(texts(widget), QStringList{"Walk\n4 frame(s) [3x2]"});
    walk->setName("Run");
    QCOMPARE(texts(widget), QStringList{"Run\n4 frame(s) [3x2]"});
    QCOMPARE(widget.findItem(walk->id())->toolTip(), QString("Run"));

    // The icon shows frame 0: putting another sprite into it changes the icon.
    const QImage iconBefore = widget.findItem(walk->id())->icon().pixmap(48, 48).toImage();
    // Putting sprite 3, which is filled with index 4, into cell (0, 0) of frame 0 must change the
    // 48x48 icon.
    walk->frame(0)->setCellIndex(0, 0, 3);
    const QImage iconAfter = widget.findItem(walk->id())->icon().pixmap(48, 48).toImage();
    QVERIFY(iconBefore != iconAfter);
}

void TestAnimationList::sortedOnAddOnly()
{
    auto bank = makeBank();
    QPointer<SpriteAnim> b = addAnimation(bank->bank, "b");
    QPointer<SpriteAnim> c = addAnimation(bank->bank, "c");
    AnimationListWidget widget(3);
    widget.addAnimation(c, false);
    widget.addAnimation(b, false);
    // Adding sorts the list, so c then b are listed as b, c.
    QCOMPARE(texts(widget), QStringList({"b", "c"}));

    // A rename keeps the item's place until the next addition sorts again.
    c->setName("a");
    QCOMPARE(texts(widget), QStringList({"b", "a"}));
    widget.addAnimation(addAnimation(bank->bank, "d"), false);
    // Adding d sorts the whole list again, which moves the renamed a to the top.
    QCOMPARE(texts(widget), QStringList({"a", "b", "d"}));
}

void TestAnimationList::equalNamesKeepTheirOrder_data()
{
    QTest::addColumn<bool>("byButton");   // each added with the add button, or all listed at once
    QTest::addColumn<int>("count");
    QTest::newRow("added with the button") << true << 3;
    // Enough that a sort of the whole list would move equal names about.
    QTest::newRow("listed at once") << false << 40;
}

// Animations of one name, as the add button makes them ("New Object", say),
// are listed in the order they were made: a new one after those it shares
// its name with, and chosen there.
void TestAnimationList::equalNamesKeepTheirOrder()
{
    QFETCH(bool, byButton);
    QFETCH(int, count);
    auto bank = makeBank();
    AnimationListWidget widget(3);
    QList<QUuid> made;
    // Plays the owner's part: each request makes an animation, named Walk or Jump by turns
    // according to how many were made, and adds it selected.
    connect(&widget, &AnimationListWidget::addRequested, &widget, [&] {
        QPointer<SpriteAnim> animation = addAnimation(bank->bank, made.size() % 2 ? "Jump" : "Walk");
        made << animation->id();
        widget.addAnimation(animation, true);
    });
    widget.resize(200, 300);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    if (byButton) {
        for (int i = 0; i < count; ++i) {
            QTest::mouseClick(buttonWithToolTip(&widget, "Add a new animation"), Qt::LeftButton);
            // Each new item becomes current, even though earlier items share its name.
            QCOMPARE(widget.currentAnimation()->id(), made.last());
        }
    } else {
        QList<QPointer<Animation>> animations;
        for (int i = 0; i < count; ++i) {
            QPointer<SpriteAnim> animation = addAnimation(bank->bank, i % 2 ? "Jump" : "Walk");
            made << animation->id();
            animations << animation.data();
        }
        // One call lists all forty at once.
        widget.setAnimations(animations);
    }

    QList<QUuid> listed;
    for (int row = 0; row < widget.list()->count(); ++row)
        listed << widget.list()->item(row)->data(Qt::UserRole).toUuid();
    QList<QUuid> expected;
    // With three made by the button, made is Walk0, Jump1, Walk2, so expected is Jump1, Walk0,
    // Walk2: Jump first, then each name in the order the animations were made.
    for (int parity : {1, 0}) {   // "Jump" sorts before "Walk"
        for (int i = parity; i < made.size(); i += 2)
            expected << made.at(i);
    }
    QCOMPARE(listed, expected);
}

void TestAnimationList::addSelects()
{
    auto bank = makeBank();
    AnimationListWidget widget(3);
    QSignalSpy selected(&widget, &AnimationListWidget::selectedItemChanged);

    QPointer<SpriteAnim> first = addAnimation(bank->bank, "First");
    widget.addAnimation(first, false);
    // Adding with select false sets no current item and emits nothing.
    QVERIFY(!widget.list()->currentItem());
    QVERIFY(!widget.currentAnimation());
    QCOMPARE(selected.count(), 0);

    QPointer<SpriteAnim> second = addAnimation(bank->bank, "Second");
    // Adding with select true makes the item current, emits selectedItemChanged once with the
    // animation, and enables Delete.
    widget.addAnimation(second, true);
    QCOMPARE(widget.currentAnimation(), second.data());
    QCOMPARE(widget.list()->currentItem(), widget.findItem(second->id()));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).value<Animation *>(), second.data());
    QVERIFY(buttonWithToolTip(&widget, "Delete the selected animation")->isEnabled());
}

void TestAnimationList::mouseChoosesAnimation()
{
    auto bank = makeBank();
    QPointer<SpriteAnim> a = addAnimation(bank->bank, "Alpha");
    QPointer<SpriteAnim> b = addAnimation(bank->bank, "Beta");
    AnimationListWidget widget(3);
    widget.setAnimations({a.data(), b.data()});
    widget.resize(200, 300);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy selected(&widget, &AnimationListWidget::selectedItemChanged);
    QPushButton *remove = buttonWithToolTip(&widget, "Delete the selected animation");

    // The click chooses Beta and reports it.
    clickItem(widget, widget.findItem(b->id()));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().at(0).value<Animation *>(), b.data());
    QVERIFY(remove->isEnabled());

    // The arrow keys choose as well: Up from Beta reports Alpha.
    QTest::keyClick(widget.list(), Qt::Key_Up);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().at(0).value<Animation *>(), a.data());

    // clearSelection reports nullptr, disables Delete and leaves no item selected.
    widget.clearSelection();
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().at(0).value<Animation *>(), nullptr);
    QVERIFY(!remove->isEnabled());
    QVERIFY(widget.list()->selectedItems().isEmpty());
}

void TestAnimationList::contextMenu_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<int>("adds");
    QTest::addColumn<int>("removes");
    QTest::addColumn<int>("clones");
    // Add always emits. Delete emits even when nothing is current. Clone emits only for a live
    // current animation: not when none is current, and not for one that was deleted after being
    // added.
    QTest::newRow("add") << "Add" << "empty" << 1 << 0 << 0;
    QTest::newRow("delete without animation") << "Delete" << "empty" << 0 << 1 << 0;
    QTest::newRow("delete") << "Delete" << "live" << 0 << 1 << 0;
    QTest::newRow("clone without animation") << "Clone" << "empty" << 0 << 0 << 0;
    QTest::newRow("clone of a deleted animation") << "Clone" << "deleted" << 0 << 0 << 0;
    QTest::newRow("clone") << "Clone" << "live" << 0 << 0 << 1;
}

void TestAnimationList::contextMenu()
{
    QFETCH(QString, entry);
    QFETCH(QString, listed);
    QFETCH(int, adds);
    QFETCH(int, removes);
    QFETCH(int, clones);
    auto bank = makeBank();
    QPointer<SpriteAnim> walk = addAnimation(bank->bank, "Walk");
    AnimationListWidget widget(2);
    // "live" and "deleted" both add Walk as current; "deleted" then deletes it, so the item stays
    // but its animation is gone.
    if (listed != "empty")
        widget.addAnimation(walk, true);
    if (listed == "deleted")
        delete walk.data();
    widget.resize(200, 300);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy added(&widget, &AnimationListWidget::addRequested);
    QSignalSpy removed(&widget, &AnimationListWidget::removeRequested);
    QSignalSpy cloned(&widget, &AnimationListWidget::cloneRequested);

    chooseFromContextMenu(&widget, widget.list(), entry);
    QCOMPARE(added.count(), adds);
    QCOMPARE(removed.count(), removes);
    QCOMPARE(cloned.count(), clones);
    // Clone passes the current animation itself as its argument.
    if (clones)
        QCOMPARE(cloned.at(0).at(0).value<Animation *>(), walk.data());
}

void TestAnimationList::focusMakesNothingCurrent_data()
{
    QTest::addColumn<int>("reason");
    // -1 is not a Qt focus reason; it selects the real Tab key path below, while the other rows
    // set the focus directly with the given reason.
    QTest::newRow("tab key") << -1;
    QTest::newRow("back tab") << int(Qt::BacktabFocusReason);
    QTest::newRow("window activation") << int(Qt::ActiveWindowFocusReason);
    QTest::newRow("popup closed") << int(Qt::PopupFocusReason);
    QTest::newRow("shortcut") << int(Qt::ShortcutFocusReason);
    QTest::newRow("other") << int(Qt::OtherFocusReason);
}

void TestAnimationList::focusMakesNothingCurrent()
{
    QFETCH(int, reason);
    FocusWindow w(2);
    // Focus changes only take effect in the active window, so the window must be active first.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    AnimationListWidget *widget = w.widget;
    QPushButton *before = w.before;
    QListWidget *list = widget->list();
    before->setFocus();
    QVERIFY(before->hasFocus());
    QSignalSpy selected(widget, &AnimationListWidget::selectedItemChanged);

    if (reason < 0)
        QTest::keyClick(before, Qt::Key_Tab);
    else
        list->setFocus(Qt::FocusReason(reason));
    QVERIFY(list->hasFocus());
    // Gaining focus, for any reason, leaves no current item, so tabbing in chooses nothing.
    QVERIFY(!list->currentItem());
    QVERIFY(!widget->currentAnimation());
    QCOMPARE(selected.count(), 0);

    // Going back and forth changes nothing either; the keys still choose.
    before->setFocus(Qt::TabFocusReason);
    list->setFocus(Qt::TabFocusReason);
    QCOMPARE(selected.count(), 0);
    // Down with no current item chooses the first row, Alpha, and reports it once.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(widget->currentAnimation(), w.alpha.data());
    QCOMPARE(selected.count(), 1);
}

void TestAnimationList::rightClickActsOnTheChosenItem_data()
{
    // The menu acts on the current animation: the one chosen before, or the
    // one under the right-click. Empty space chooses nothing.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("clickedOn");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("actsOn");
    QTest::newRow("delete on empty space") << "" << "" << "Delete" << "";
    QTest::newRow("clone on empty space") << "" << "" << "Clone" << "";
    QTest::newRow("delete keeps the chosen one") << "Beta" << "" << "Delete" << "Beta";
    QTest::newRow("clone keeps the chosen one") << "Beta" << "" << "Clone" << "Beta";
    QTest::newRow("delete on an item") << "" << "Alpha" << "Delete" << "Alpha";
    QTest::newRow("clone on an item") << "Beta" << "Alpha" << "Clone" << "Alpha";
}

void TestAnimationList::rightClickActsOnTheChosenItem()
{
    QFETCH(QString, chosen);
    QFETCH(QString, clickedOn);
    QFETCH(QString, entry);
    QFETCH(QString, actsOn);
    FocusWindow w(3);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    AnimationListWidget *widget = w.widget;
    QPushButton *before = w.before;
    QListWidget *list = widget->list();
    // Matches the whole item text, which is the bare name because options 3 has no details line;
    // value(0) yields nullptr when nothing matches.
    auto itemNamed = [&](const QString &name) { return list->findItems(name, Qt::MatchExactly).value(0); };
    if (!chosen.isEmpty())
        clickItem(*widget, itemNamed(chosen));
    // The focus leaves the list before the right-click brings it back.
    QTest::mouseClick(before, Qt::LeftButton);
    QVERIFY(!list->hasFocus());

    // What the owner would delete when asked.
    QStringList removed;
    // Records the name of the animation that is current when removeRequested arrives, or an empty
    // string if there is none; this is what an owner reading currentAnimation() would delete.
    connect(widget, &AnimationListWidget::removeRequested, widget, [&] {
        Animation *current = widget->currentAnimation();
        removed << (current ? current->name() : QString());
    });
    QSignalSpy cloned(widget, &AnimationListWidget::cloneRequested);

    // Empty space is taken 10 pixels above the viewport's bottom, below both rows in a 300-pixel
    // window; the next line checks that no item is there.
    const QPoint pos = clickedOn.isEmpty() ? QPoint(list->viewport()->width() / 2,
                                                    list->viewport()->height() - 10)
                                           : list->visualItemRect(itemNamed(clickedOn)).center();
    QVERIFY(clickedOn.isEmpty() == !list->itemAt(pos));
    rightClickAndChoose(list, pos, entry);

    if (entry == "Delete") {
        // For example, in "delete on an item" nothing was chosen, so the right-click on Alpha
        // makes it current before Delete is asked for.
        QCOMPARE(removed, QStringList{actsOn});
        QCOMPARE(cloned.count(), 0);
    } else {
        QVERIFY(removed.isEmpty());
        QCOMPARE(cloned.count(), actsOn.isEmpty() ? 0 : 1);
        if (!actsOn.isEmpty())
            QCOMPARE(cloned.at(0).at(0).value<Animation *>()->name(), actsOn);
    }
    // Afterwards the current animation is the one the menu acted on: "clone on an item" moves it
    // from Beta to Alpha, while empty space leaves Beta, or nothing, as it was.
    QCOMPARE(widget->currentAnimation() ? widget->currentAnimation()->name() : QString(), actsOn);
}

void TestAnimationList::ownerAddsClonesAndDeletes()
{
    // Wired as the sprite animation editor wires it: the widget only asks.
    auto bank = makeBank();
    AnimationListWidget widget(7);
    // Add makes a new animation named Walk in the bank and lists it selected.
    connect(&widget, &AnimationListWidget::addRequested, &widget, [&] {
        QPointer<SpriteAnim> animation = bank->bank.addAnimation();
        animation->setName("Walk");
        widget.addAnimation(animation, true);
    });
    connect(&widget, &AnimationListWidget::cloneRequested, &widget, [&](Animation *source) {
        QPointer<SpriteAnim> copy = bank->bank.addAnimation();
        // copyTo fills the new animation from the source, including the name "Walk (copy)" checked
        // below.
        qobject_cast<SpriteAnim *>(source)->copyTo(copy);
        widget.addAnimation(copy, true);
    });
    connect(&widget, &AnimationListWidget::removeRequested, &widget, [&] {
        // With nothing current there is nothing to delete; otherwise the item is removed before
        // the bank deletes the object.
        if (Animation *animation = widget.currentAnimation()) {
            const QUuid id = animation->id();
            widget.removeAnimation(id);
            bank->bank.deleteAnimation(id);
        }
    });
    widget.resize(200, 300);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    QTest::mouseClick(buttonWithToolTip(&widget, "Add a new animation"), Qt::LeftButton);
    QCOMPARE(texts(widget), QStringList{"Walk\n1 frame(s) [1x1]"});
    // A QPointer, because the Delete steps below delete animations the test still holds.
    QPointer<Animation> walk = widget.currentAnimation();
    // Changes made directly on the animation appear in its item, and the clone copies them.
    walk->setSize({2, 2});
    walk->addFrame();

    chooseFromContextMenu(&widget, widget.list(), "Clone");
    QCOMPARE(texts(widget),
             QStringList({"Walk\n2 frame(s) [2x2]", "Walk (copy)\n2 frame(s) [2x2]"}));
    QCOMPARE(widget.currentAnimation()->name(), QString("Walk (copy)"));
    QCOMPARE(bank->bank.animations().size(), 2);

    // The Delete button acts on the clone, which the clone request has just made current.
    QTest::mouseClick(buttonWithToolTip(&widget, "Delete the selected animation"), Qt::LeftButton);
    QCOMPARE(texts(widget), QStringList{"Walk\n2 frame(s) [2x2]"});
    QCOMPARE(bank->bank.animations().size(), 1);

    // The remaining item is chosen with a click so that the menu's Delete has a current animation
    // to act on.
    clickItem(widget, widget.list()->item(0));
    chooseFromContextMenu(&widget, widget.list(), "Delete");
    QVERIFY(texts(widget).isEmpty());
    QVERIFY(bank->bank.animations().isEmpty());
    // With the list empty, Delete is disabled again.
    QVERIFY(!buttonWithToolTip(&widget, "Delete the selected animation")->isEnabled());
}

void TestAnimationList::deletedAnimationStaysUntilRemoved()
{
    auto bank = makeBank();
    QPointer<SpriteAnim> keep = addAnimation(bank->bank, "Keep");
    QPointer<SpriteAnim> gone = addAnimation(bank->bank, "Gone");
    AnimationListWidget widget(7);
    widget.setAnimations({keep.data(), gone.data()});
    // Adding an id that is already listed keeps one item and only makes it current.
    widget.addAnimation(gone, true);
    const QUuid goneId = gone->id();

    delete gone.data();
    // A deleted animation keeps its item until removeAnimation, while currentAnimation() becomes
    // null.
    QVERIFY(widget.findItem(goneId));
    QCOMPARE(widget.currentAnimation(), nullptr);
    // refreshAll does not drop the item whose animation is gone: both rows remain.
    widget.refreshAll();
    QCOMPARE(widget.list()->count(), 2);

    widget.removeAnimation(goneId);
    QVERIFY(!widget.findItem(goneId));
    QCOMPARE(texts(widget), QStringList{"Keep\n1 frame(s) [1x1]"});

    // Cleared animations no longer reach the widget.
    widget.clear();
    keep->setName("Renamed");
    QCOMPARE(widget.list()->count(), 0);
    // An explicit updateItem after clear adds no item either.
    widget.updateItem(keep);
    QCOMPARE(widget.list()->count(), 0);
}

void TestAnimationList::addingAnIdTwiceKeepsOneItem()
{
    auto bank = makeBank();
    QPointer<SpriteAnim> walk = addAnimation(bank->bank, "Walk");
    AnimationListWidget widget(3);
    widget.addAnimation(walk, false);
    // The same pointer added twice gives one item, which is now current.
    widget.addAnimation(walk, true);
    QCOMPARE(texts(widget), QStringList{"Walk"});

    // A new object under the listed id takes the item over; the old one is no
    // longer followed.
    const QUuid id = walk->id();
    auto replacement = std::make_unique<SpriteAnim>();
    replacement->setId(id);
    replacement->setName("Run");
    widget.addAnimation(replacement.get(), false);
    QCOMPARE(texts(widget), QStringList{"Run"});
    // The current animation follows the item, so it is now the replacement, even though it was
    // added with select false.
    QCOMPARE(widget.currentAnimation(), replacement.get());
    walk->setName("Stale");
    QCOMPARE(texts(widget), QStringList{"Run"});
    // A null animation is ignored.
    widget.addAnimation(nullptr, true);
    QCOMPARE(widget.list()->count(), 1);
}

void TestAnimationList::setAnimations()
{
    auto bank = makeBank();
    QPointer<SpriteAnim> b = addAnimation(bank->bank, "b");
    QPointer<SpriteAnim> a = addAnimation(bank->bank, "a");
    QPointer<SpriteAnim> gone = addAnimation(bank->bank, "gone");
    delete gone.data();
    AnimationListWidget widget(3);
    // The null QPointer of the deleted animation is skipped and the rest are sorted into a, b,
    // with nothing current.
    widget.setAnimations({b.data(), gone.data(), a.data()});
    QCOMPARE(texts(widget), QStringList({"a", "b"}));
    QVERIFY(!widget.currentAnimation());

    // An empty list clears the widget and stops it following b, so the later rename adds nothing.
    widget.setAnimations({});
    QCOMPARE(widget.list()->count(), 0);
    b->setName("still not listed");
    QCOMPARE(widget.list()->count(), 0);
}

LUMIVEX_TEST_MAIN(TestAnimationList)

} // namespace tst_animationlist

#include "tst_animationlist.moc"
