/*
 * Builds the animation media bar: a centred frame label over three groups of tool buttons that
 * wrap in a flow layout, each button showing a QAction kept in _actions under its Action value.
 * Every action's trigger goes through handleButton, which first applies the widget's own reaction
 * (moving the shown frame through setFrame, or unchecking Pause on Play and Stop) and then emits
 * buttonClicked for the owner. setFrame is where the frame number is clamped and shown, for calls
 * from the owner and from the navigation buttons alike. Loop and PingPong form an exclusive group;
 * Loop starts checked and PingPong disabled.
 */
#include "animationcontrolwidget.h"

#include "widgets/flowlayout.h"
#include "widgets/themediconengine.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

AnimationControlWidget::AnimationControlWidget(QWidget *parent)
    : QWidget(parent)
    , _playbackModeGroup(this)
    , _label(new QLabel(QStringLiteral("Frame 1 of 1"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->addWidget(_label, 0, Qt::AlignCenter);
    layout->addLayout(labelRow);

    // The three groups of buttons share a row while there is room and wrap
    // onto more rows, centred, in a narrow editor.
    auto *groups = new FlowLayout(nullptr, 3);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(10);
    layout->addLayout(groups);

    QHBoxLayout *buttons = nullptr;
    // Each call makes a new group widget and points buttons at its layout, so every addTool after
    // it lands in that group; buttons starts null, so addGroup has to run before the first
    // addTool.
    auto addGroup = [this, groups, &buttons] {
        auto *group = new QWidget(this);
        buttons = new QHBoxLayout(group);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(2);
        groups->addWidget(group);
    };
    // The button takes the new action as its default action, so its icon, text, checkability and
    // trigger all come from that action.
    auto addTool = [this, &buttons](Action action, const QString &icon, const QString &text, bool checkable) {
        auto *button = new QToolButton(this);
        button->setDefaultAction(addButton(action, icon, text, checkable));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(34, 34);
        button->setAutoRaise(true);
        buttons->addWidget(button, 0, Qt::AlignCenter);
    };

    addGroup();
    addTool(First, QStringLiteral(":/Media/Start"), QStringLiteral("Goto first frame"), false);
    addTool(Previous, QStringLiteral(":/Arrow/W"), QStringLiteral("Previous frame"), false);
    addTool(Play, QStringLiteral(":/Media/Play"), QStringLiteral("Play"), false);
    addTool(Pause, QStringLiteral(":/Media/Pause"), QStringLiteral("Pause playback"), true);
    addTool(Stop, QStringLiteral(":/Media/Stop"), QStringLiteral("Stop"), false);
    addTool(Next, QStringLiteral(":/Arrow/E"), QStringLiteral("Next frame"), false);
    addTool(Last, QStringLiteral(":/Media/End"), QStringLiteral("Goto last frame"), false);
    addGroup();
    addTool(AddFrame, QStringLiteral(":/NewIcon"), QStringLiteral("Add a frame"), false);
    addTool(DeleteFrame, QStringLiteral(":/Trashcan"), QStringLiteral("Delete current frame"), false);
    addGroup();
    addTool(Loop, QStringLiteral(":/Media/Loop"), QStringLiteral("Loop"), true);
    addTool(PingPong, QStringLiteral(":/Media/PingPong"), QStringLiteral("Ping pong"), true);

    // Checking one of Loop and PingPong unchecks the other.
    _playbackModeGroup.setExclusive(true);
    _playbackModeGroup.addAction(_actions.value(Loop));
    _playbackModeGroup.addAction(_actions.value(PingPong));
    // setChecked emits no triggered, so this starting state reaches the owner as no buttonClicked.
    _actions.value(Loop)->setChecked(true);
    _actions.value(PingPong)->setEnabled(false);
}

AnimationControlWidget::~AnimationControlWidget() = default;

QAction *AnimationControlWidget::addButton(Action action, const QString &icon, const QString &text,
                                           bool checkable)
{
    // The action belongs to this widget; its triggered signal carries the checked state to
    // handleButton together with the Action the button was made for.
    auto *item = new QAction(themedIcon(icon), text, this);
    item->setCheckable(checkable);
    item->setToolTip(text);
    connect(item, &QAction::triggered, this,
            [this, action](bool checked) { handleButton(action, checked); });
    // Each Action is added once by the constructor; a second insert under the same Action would
    // replace the first.
    _actions.insert(action, item);
    return item;
}

void AnimationControlWidget::setFrame(int frame, int count)
{
    // A negative count becomes 0, and the frame is raised to 1 and then lowered to count, so with
    // no frames it is 0: setFrame(0, 5) shows Frame 1 of 5, setFrame(9, 5) Frame 5 of 5,
    // setFrame(3, 0) Frame 0 of 0.
    count = std::max(count, 0);
    _frame = std::min(std::max(frame, 1), count);
    _frameCount = count;
    // _label is a QPointer, so this and text() do nothing harmful once the label has been deleted.
    if (_label)
        _label->setText(QStringLiteral("Frame %1 of %2").arg(_frame).arg(_frameCount));
}

QString AnimationControlWidget::text() const
{
    return _label ? _label->text() : QString();
}

void AnimationControlWidget::handleButton(Action action, bool checked)
{
    switch (action) {
    case First:
        // 0 is raised to 1 by setFrame; the same clamping keeps Previous on frame 1 at 1 and Next
        // on the last frame at the last.
        setFrame(0, _frameCount);
        break;
    case Previous:
        setFrame(_frame - 1, _frameCount);
        break;
    case Next:
        setFrame(_frame + 1, _frameCount);
        break;
    case Last:
        setFrame(_frameCount, _frameCount);
        break;
    case Play:
    case Stop:
        // setChecked does not trigger, so no Pause report follows.
        if (const QPointer<QAction> pause = _actions.value(Pause))
            pause->setChecked(false);
        break;
    case Pause:
    case AddFrame:
    case DeleteFrame:
    case Loop:
    case PingPong:
        break;
    }
    // Emitted for every action after the reaction above, so a slot reading frame() already sees
    // the new frame.
    Q_EMIT buttonClicked(action, checked);
}
