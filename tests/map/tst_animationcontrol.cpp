/*
 * Tests for AnimationControlWidget, a bar of media tool buttons with a frame-counter label. init
 * gives each test a fresh, shown widget and cleanup destroys it, so no clicks or checked states
 * carry over from one test to the next. The tests reach the widget only through its actions, its
 * QToolButton children and its one QLabel. They check the button order and looks, how setFrame
 * clamps the label, that navigation moves the label before buttonClicked is emitted, how Play,
 * Stop and Pause affect each other, the exclusive Loop/PingPong group, and how a narrow bar wraps
 * its groups onto further rows.
 */
#include "editors/map/animationcontrolwidget.h"
#include "tests/testmain.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>
#include <QToolButton>

namespace tst_animationcontrol {

namespace {

// Matches buttons by their default action, because findChildren does not return them in layout
// order; returns nullptr when no button carries that action.
QToolButton *buttonFor(AnimationControlWidget &widget, AnimationControlWidget::Action action)
{
    for (QToolButton *button : widget.findChildren<QToolButton *>()) {
        if (button->defaultAction() == widget.action(action))
            return button;
    }
    return nullptr;
}

QString labelText(AnimationControlWidget &widget)
{
    // The widget is expected to own one QLabel, the frame counter; findChild returns the first
    // QLabel it finds.
    return widget.findChild<QLabel *>()->text();
}

} // namespace

class TestAnimationControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void buttons();
    void setFrame_data();
    void setFrame();
    void navigation_data();
    void navigation();
    void playAndStopReleasePause_data();
    void playAndStopReleasePause();
    void playbackMode();
    void narrowBarWrapsItsGroups();

private:
    std::unique_ptr<AnimationControlWidget> _widget;
};

void TestAnimationControl::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant; without this registration the Action
    // argument could not be stored, and the value<Action>() reads in the spies below would not
    // work.
    qRegisterMetaType<AnimationControlWidget::Action>();
}

void TestAnimationControl::init()
{
    _widget = std::make_unique<AnimationControlWidget>();
    _widget->show();
    // Waiting for exposure gives the buttons real geometry, which the position checks and the
    // simulated mouse clicks rely on.
    QVERIFY(QTest::qWaitForWindowExposed(_widget.get()));
}

void TestAnimationControl::cleanup()
{
    // Destroying the widget here keeps each test free of the clicks and checked states left by the
    // one before.
    _widget.reset();
}

void TestAnimationControl::buttons()
{
    using A = AnimationControlWidget;
    const QList<std::tuple<A::Action, QString, bool>> expected = {
        {A::First, "Goto first frame", false},   {A::Previous, "Previous frame", false},
        {A::Play, "Play", false},                {A::Pause, "Pause playback", true},
        {A::Stop, "Stop", false},                {A::Next, "Next frame", false},
        {A::Last, "Goto last frame", false},     {A::AddFrame, "Add a frame", false},
        {A::DeleteFrame, "Delete current frame", false}, {A::Loop, "Loop", true},
        {A::PingPong, "Ping pong", true},
    };
    // Left to right in the button row.
    QList<QToolButton *> row = _widget->findChildren<QToolButton *>();
    const auto left = [this](const QWidget *button) { return button->mapTo(_widget.get(), QPoint()).x(); };
    // Sorting by x offset in widget coordinates puts the children in visual order, so they can be
    // compared with expected index by index.
    std::sort(row.begin(), row.end(), [&left](QToolButton *a, QToolButton *b) { return left(a) < left(b); });
    QCOMPARE(row.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const auto &[action, text, checkable] = expected.at(i);
        QAction *item = _widget->action(action);
        QVERIFY(item);
        QCOMPARE(row.at(i)->defaultAction(), item);
        QCOMPARE(item->text(), text);
        QCOMPARE(item->toolTip(), text);
        QCOMPARE(item->isCheckable(), checkable);
        QVERIFY(!item->icon().isNull());
        // 34 by 34 buttons with 32 by 32 icons; the same 34 is used again in the spacing check and
        // in the narrow-bar width.
        QCOMPARE(row.at(i)->size(), QSize(34, 34));
        QCOMPARE(row.at(i)->iconSize(), QSize(32, 32));
    }
    // Spacing sets the frame buttons and the mode buttons apart.
    QVERIFY(left(buttonFor(*_widget, A::AddFrame)) - left(buttonFor(*_widget, A::Last)) > 34 + 2);
    // A fresh widget shows "Frame 1 of 1" even though frame() and frameCount() both report 0.
    QCOMPARE(labelText(*_widget), QString("Frame 1 of 1"));
    QCOMPARE(_widget->frame(), 0);
    QCOMPARE(_widget->frameCount(), 0);
}

void TestAnimationControl::setFrame_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // The first argument is the shown, one-based number, clamped into 1..count: 0 and -4 become 1,
    // 9 with five frames becomes 5, and a count of 0 shows "Frame 0 of 0".
    QTest::newRow("below the first") << 0 << 5 << "Frame 1 of 5";
    QTest::newRow("inside") << 3 << 5 << "Frame 3 of 5";
    QTest::newRow("past the last") << 9 << 5 << "Frame 5 of 5";
    QTest::newRow("no frames") << 3 << 0 << "Frame 0 of 0";
    QTest::newRow("negative") << -4 << 2 << "Frame 1 of 2";
}

void TestAnimationControl::setFrame()
{
    QFETCH(int, frame);
    QFETCH(int, count);
    QFETCH(QString, text);
    _widget->setFrame(frame, count);
    QCOMPARE(labelText(*_widget), text);
}

void TestAnimationControl::navigation_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("text");
    // Each row starts from setFrame(frame, 6) and expects the label after one click. First and
    // Last jump to 1 and 6. Previous and Next step by one but stop at 1 and 6. Add and Delete
    // leave the label as it was, because the widget does not change the count itself.
    QTest::newRow("first") << int(AnimationControlWidget::First) << 4 << "Frame 1 of 6";
    QTest::newRow("previous") << int(AnimationControlWidget::Previous) << 4 << "Frame 3 of 6";
    QTest::newRow("previous at the first") << int(AnimationControlWidget::Previous) << 1 << "Frame 1 of 6";
    QTest::newRow("next") << int(AnimationControlWidget::Next) << 4 << "Frame 5 of 6";
    QTest::newRow("next at the last") << int(AnimationControlWidget::Next) << 6 << "Frame 6 of 6";
    QTest::newRow("last") << int(AnimationControlWidget::Last) << 2 << "Frame 6 of 6";
    QTest::newRow("add frame") << int(AnimationControlWidget::AddFrame) << 2 << "Frame 2 of 6";
    QTest::newRow("delete frame") << int(AnimationControlWidget::DeleteFrame) << 2 << "Frame 2 of 6";
}

void TestAnimationControl::navigation()
{
    QFETCH(int, action);
    QFETCH(int, frame);
    QFETCH(QString, text);
    // The column holds the action as an int, which is cast back here; the same int is what %1
    // prints for the clicked action in the slot below.
    const auto id = AnimationControlWidget::Action(action);
    _widget->setFrame(frame, 6);
    // The label has moved by the time the owner hears of the click.
    QStringList seen;
    connect(_widget.get(), &AnimationControlWidget::buttonClicked, this,
            [&](AnimationControlWidget::Action clicked, bool checked) {
                // The label is read inside the slot, so the record shows what the label said at
                // the moment of emission, not after the click had finished.
                seen << QString("%1 %2 %3").arg(clicked).arg(checked).arg(labelText(*_widget));
            });
    QTest::mouseClick(buttonFor(*_widget, id), Qt::LeftButton);
    // Exactly one emission, with checked false (printed as 0) and the label already at its new
    // text.
    QCOMPARE(seen, QStringList{QString("%1 0 %2").arg(action).arg(text)});
}

void TestAnimationControl::playAndStopReleasePause_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("play") << int(AnimationControlWidget::Play);
    QTest::newRow("stop") << int(AnimationControlWidget::Stop);
}

void TestAnimationControl::playAndStopReleasePause()
{
    QFETCH(int, action);
    QSignalSpy clicked(_widget.get(), &AnimationControlWidget::buttonClicked);
    QAction *pause = _widget->action(AnimationControlWidget::Pause);

    // The first click checks Pause and reports (Pause, true).
    QTest::mouseClick(buttonFor(*_widget, AnimationControlWidget::Pause), Qt::LeftButton);
    QVERIFY(pause->isChecked());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).value<AnimationControlWidget::Action>(), AnimationControlWidget::Pause);
    QCOMPARE(clicked.at(0).at(1).toBool(), true);
    clicked.clear();

    // Unchecking Pause is not reported as a Pause click.
    QTest::mouseClick(buttonFor(*_widget, AnimationControlWidget::Action(action)), Qt::LeftButton);
    // The Play or Stop click has unchecked Pause, yet its one emission names only the clicked
    // action.
    QVERIFY(!pause->isChecked());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).value<AnimationControlWidget::Action>(),
             AnimationControlWidget::Action(action));
    QCOMPARE(clicked.at(0).at(1).toBool(), false);
    clicked.clear();

    // Pause toggles, so the second click unchecks it and reports Pause with checked false; that
    // makes two emissions in all.
    QTest::mouseClick(buttonFor(*_widget, AnimationControlWidget::Pause), Qt::LeftButton);
    QTest::mouseClick(buttonFor(*_widget, AnimationControlWidget::Pause), Qt::LeftButton);
    QVERIFY(!pause->isChecked());
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(1).at(1).toBool(), false);
}

void TestAnimationControl::playbackMode()
{
    QSignalSpy clicked(_widget.get(), &AnimationControlWidget::buttonClicked);
    QAction *loop = _widget->action(AnimationControlWidget::Loop);
    QAction *pingPong = _widget->action(AnimationControlWidget::PingPong);
    // Starting mode: Loop checked and PingPong disabled, both in one exclusive group.
    QVERIFY(loop->isChecked());
    QVERIFY(!pingPong->isEnabled());
    QVERIFY(loop->actionGroup() && loop->actionGroup() == pingPong->actionGroup());
    QVERIFY(loop->actionGroup()->isExclusive());

    // A click on the disabled PingPong button emits nothing and changes no checked state.
    QTest::mouseClick(buttonFor(*_widget, AnimationControlWidget::PingPong), Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(loop->isChecked());
    QVERIFY(!pingPong->isChecked());

    // The exclusive group keeps Loop checked when it is clicked again.
    QTest::mouseClick(buttonFor(*_widget, AnimationControlWidget::Loop), Qt::LeftButton);
    // Clicking the already checked Loop still emits, with checked true, although its state does
    // not change.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).value<AnimationControlWidget::Action>(), AnimationControlWidget::Loop);
    QCOMPARE(clicked.at(0).at(1).toBool(), true);
    QVERIFY(loop->isChecked());
}

void TestAnimationControl::narrowBarWrapsItsGroups()
{
    using A = AnimationControlWidget;
    // Wide enough for the seven frame buttons, not for all eleven.
    const int width = 7 * 34 + 6 * 2 + 20;
    // 7 * 34 + 6 * 2 + 20 = 270 pixels; heightForWidth gives the height the bar needs at that
    // width once its groups have wrapped.
    _widget->resize(width, _widget->heightForWidth(width));
    // Handling pending events lets the layout apply the new size before any geometry is read.
    QApplication::processEvents();
    const QRect inside = _widget->rect();
    // Every button must lie wholly inside the widget; the button's tooltip names it in the failure
    // message.
    for (QToolButton *button : _widget->findChildren<QToolButton *>())
        QVERIFY2(inside.contains(QRect(button->mapTo(_widget.get(), QPoint()), button->size())),
                 qPrintable(button->toolTip()));
    const auto top = [this](A::Action action) { return buttonFor(*_widget, action)->mapTo(_widget.get(), QPoint()).y(); };
    // Last stays on First's row, AddFrame moves to a lower row beside DeleteFrame, and Loop sits
    // on that row or lower, so groups move down whole rather than splitting.
    QCOMPARE(top(A::Last), top(A::First));
    QVERIFY(top(A::AddFrame) > top(A::Last));
    QCOMPARE(top(A::DeleteFrame), top(A::AddFrame));
    QVERIFY(top(A::Loop) >= top(A::AddFrame));
}

LUMIVEX_TEST_MAIN(TestAnimationControl)

} // namespace tst_animationcontrol

#include "tst_animationcontrol.moc"
