#pragma once

#include "widgets/backgroundwork.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

// The visible progress dialog, if any.
inline QProgressDialog *shownProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Holds each piece of background work until the window has handled events
// with the progress on screen: a timer's ticks, which only an event loop
// runs. With Cancel or Quit, the at-th piece is not let go: the progress
// dialog's Cancel button is clicked, or the application told to quit, while
// it is held, and it stays held until the object goes, as a piece of work
// that outlasts the dialog would.
class HeldWork
{
public:
    enum Action { Let, Cancel, Quit };

    // whileHeld, when given, is called once while the at-th piece is held,
    // before it is let go (or cancelled, or the application told to quit).
    explicit HeldWork(Action action = Let, int at = 1, std::function<void()> whileHeld = {})
        : _action(action)
        , _at(at)
        , _whileHeld(std::move(whileHeld))
    {
        _ticker.setInterval(0);
        QObject::connect(&_ticker, &QTimer::timeout, &_ticker, [this] {
            QProgressDialog *progress = shownProgress();
            // Each piece once: a piece let go may not have counted itself out yet.
            const int started = _counts->started;
            if (!progress || ++_ticks % 3 != 0 || _released >= started)
                return;
            if (started >= _at && _whileHeld)
                std::exchange(_whileHeld, nullptr)();
            if (_action == Let || started < _at) {
                ++_released;
                _counts->shown.release();
                return;
            }
            if (_acted)
                return;
            _acted = true;
            if (_action == Quit) {
                QCoreApplication::quit();
            } else if (auto *button = progress->findChild<QPushButton *>()) {
                _cancelled = true;
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        _ticker.start();
        setBackgroundWorkHookForTesting([counts = _counts] {
            ++counts->started;
            // A limit against a hang only: a window that handles no events never releases it.
            if (!counts->shown.tryAcquire(1, 60000))
                ++counts->missed;
            ++counts->ended;
        });
    }

    ~HeldWork() { letGo(); }

    // Lets every piece of work go on from now.
    void letGo()
    {
        setBackgroundWorkHookForTesting(nullptr);
        _ticker.stop();
        // Work left to end alone goes on, on counts of its own.
        _counts->shown.release(1000);
    }

    int started() const { return _counts->started; }
    int ended() const { return _counts->ended; }
    int missed() const { return _counts->missed; }
    int ticks() const { return _ticks; }
    bool cancelled() const { return _cancelled; }
    bool acted() const { return _acted; }

private:
    struct Counts
    {
        QSemaphore shown;
        std::atomic<int> started = 0;
        std::atomic<int> ended = 0;
        std::atomic<int> missed = 0;
    };

    Action _action;
    int _at;
    std::function<void()> _whileHeld;
    QTimer _ticker;
    std::shared_ptr<Counts> _counts = std::make_shared<Counts>();
    int _ticks = 0;
    int _released = 0;
    bool _acted = false;
    bool _cancelled = false;
};
