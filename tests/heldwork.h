#pragma once

#include "widgets/backgroundwork.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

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
// runs. With Cancel, the progress dialog's Cancel button is clicked then, and
// the work is held until the object goes, as a decoding that outlasts the
// dialog would be.
class HeldWork
{
public:
    enum Action { Let, Cancel };

    explicit HeldWork(Action action = Let)
        : _action(action)
    {
        _ticker.setInterval(0);
        QObject::connect(&_ticker, &QTimer::timeout, &_ticker, [this] {
            QProgressDialog *progress = shownProgress();
            if (!progress || ++_ticks % 3 != 0)
                return;
            if (_action == Let) {
                _counts->shown.release();
            } else if (auto *button = progress->findChild<QPushButton *>(); button && !_cancelled) {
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

    ~HeldWork()
    {
        setBackgroundWorkHookForTesting(nullptr);
        // Work left to end alone goes on, on counts of its own.
        _counts->shown.release(1000);
    }

    int started() const { return _counts->started; }
    int ended() const { return _counts->ended; }
    int missed() const { return _counts->missed; }
    int ticks() const { return _ticks; }
    bool cancelled() const { return _cancelled; }

private:
    struct Counts
    {
        QSemaphore shown;
        std::atomic<int> started = 0;
        std::atomic<int> ended = 0;
        std::atomic<int> missed = 0;
    };

    Action _action;
    QTimer _ticker;
    std::shared_ptr<Counts> _counts = std::make_shared<Counts>();
    int _ticks = 0;
    bool _cancelled = false;
};
