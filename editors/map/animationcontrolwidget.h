#pragma once

#include <QActionGroup>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;

// The media bar of the animation editors: "Frame %1 of %2" over the navigation,
// playback, frame and playback-mode buttons. It shows a frame number and count
// only; every button goes to the owner through buttonClicked.
class AnimationControlWidget final : public QWidget
{
    Q_OBJECT

public:
    enum Action {
        First = 0,
        Previous = 1,
        Play = 2,
        Pause = 3,
        Stop = 4,
        Next = 5,
        Last = 6,
        AddFrame = 7,
        DeleteFrame = 8,
        Loop = 9,
        PingPong = 10,
    };
    Q_ENUM(Action)

    explicit AnimationControlWidget(QWidget *parent = nullptr);
    ~AnimationControlWidget() override;

    // Shows max(frame, 1), at most count, of count.
    void setFrame(int frame, int count);
    int frame() const { return _frame; }
    int frameCount() const { return _frameCount; }
    QString text() const;

    QAction *action(Action action) const { return _actions.value(action); }

Q_SIGNALS:
    // After the widget's own reaction; checked matters for Pause, Loop and PingPong.
    void buttonClicked(AnimationControlWidget::Action action, bool checked);

private:
    QAction *addButton(Action action, const QString &icon, const QString &text, bool checkable);
    void handleButton(Action action, bool checked);

    QHash<Action, QPointer<QAction>> _actions;
    QActionGroup _playbackModeGroup;
    QPointer<QLabel> _label;
    int _frame = 0;
    int _frameCount = 0;
};
