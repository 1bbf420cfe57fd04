#include "backgroundwork.h"

#include "model/picturefile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <utility>
#include <vector>

namespace {

std::function<void()> &backgroundWorkHook()
{
    static std::function<void()> hook;
    return hook;
}

// Work that has not ended yet, with how to ask it to stop. Touched on the
// GUI thread only.
struct RunningWork
{
    QThread *thread = nullptr;
    // Kept here too, so that what the work captured is let go on this thread.
    std::shared_ptr<std::function<void()>> work;
    std::function<void()> cancel;
};

std::vector<RunningWork> &runningWork()
{
    static std::vector<RunningWork> running;
    return running;
}

void forgetWork(QThread *thread)
{
    std::vector<RunningWork> &running = runningWork();
    std::erase_if(running, [thread](const RunningWork &work) { return work.thread == thread; });
}

int &runningSteps()
{
    static int steps = 0;
    return steps;
}

struct Waiting
{
    QPointer<QObject> context;
    std::function<void()> then;
};

std::vector<Waiting> &waitingForNoStep()
{
    static std::vector<Waiting> waiting;
    return waiting;
}

void callLater(QObject *context, std::function<void()> then)
{
    QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
}

} // namespace

void setBackgroundWorkHookForTesting(std::function<void()> hook)
{
    backgroundWorkHook() = std::move(hook);
}

BackgroundResult runInBackground(std::function<void()> work, QProgressDialog *progress, std::function<void()> cancel)
{
    const std::function<void()> hook = backgroundWorkHook();
    const auto shared = std::make_shared<std::function<void()>>(std::move(work));
    QThread *thread = QThread::create([shared, hook] {
        if (hook)
            hook();
        (*shared)();
    });
    runningWork().push_back({thread, shared, cancel});
    QEventLoop loop;
    bool finished = false;
    QObject::connect(thread, &QThread::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    // Whoever ends last, the thread object and what the work captured go once
    // it has finished, on this thread.
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        forgetWork(thread);
        thread->deleteLater();
    });
    if (progress)
        QObject::connect(progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    thread->start();
    if (!progress || !progress->wasCanceled())
        loop.exec();
    // finished reaches this thread through the event queue, after everything
    // the work wrote.
    if (finished)
        return BackgroundResult::Finished;
    // Cancelled, or the application is quitting: the work ends alone.
    if (cancel)
        cancel();
    return BackgroundResult::Cancelled;
}

void waitForBackgroundWork()
{
    const std::vector<RunningWork> running = std::exchange(runningWork(), {});
    for (const RunningWork &work : running) {
        if (work.cancel)
            work.cancel();
    }
    for (const RunningWork &work : running) {
        work.thread->wait();
        delete work.thread;
    }
}

LongStep::LongStep(QWidget *widget, const QString &label, const QString &cancelText)
{
    ++runningSteps();
    // Modal to the main window: a dialog without a parent would be modal to nothing.
    QWidget *window = widget ? widget->window() : nullptr;
    _progress = std::make_unique<QProgressDialog>(label, cancelText, 0, 0, window);
    _progress->setWindowModality(Qt::WindowModal);
    _progress->setMinimumDuration(0);
    _progress->setAutoReset(false);
    _progress->setAutoClose(false);
    _progress->show();
    // Painted now, not when the work ends: the dialog that asked is closed and
    // the window beneath repainted too.
    QCoreApplication::processEvents();
}

LongStep::~LongStep()
{
    _follow.reset();
    _progress.reset();
    if (--runningSteps() > 0)
        return;
    for (Waiting &waiting : std::exchange(waitingForNoStep(), {})) {
        if (waiting.context)
            callLater(waiting.context, std::move(waiting.then));
    }
}

bool LongStep::wasCancelled() const
{
    return _progress->wasCanceled();
}

BackgroundResult LongStep::run(std::function<void()> work, std::function<void()> cancel)
{
    if (wasCancelled())
        return BackgroundResult::Cancelled;
    return runInBackground(std::move(work), _progress.get(), std::move(cancel));
}

void LongStep::followCount(std::shared_ptr<const std::atomic<int>> done, int total)
{
    _progress->setRange(0, total);
    _progress->setValue(0);
    _follow = std::make_unique<QTimer>();
    _follow->setInterval(FollowInterval);
    QObject::connect(_follow.get(), &QTimer::timeout, _progress.get(), [progress = _progress.get(), done] {
        progress->setValue(done->load(std::memory_order_relaxed));
    });
    _follow->start();
}

bool LongStep::isRunning()
{
    return runningSteps() > 0;
}

void LongStep::whenNoneRuns(QObject *context, std::function<void()> then)
{
    if (isRunning())
        waitingForNoStep().push_back({context, std::move(then)});
    else
        callLater(context, std::move(then));
}

std::optional<DecodedPicture> decodeInBackground(std::shared_ptr<PictureFile> file, LongStep &step,
                                                 std::function<void(DecodedPicture &)> then)
{
    // Owned by the work too: after a Cancel it ends alone.
    const auto decoded = std::make_shared<DecodedPicture>();
    if (step.run([decoded, file, then = std::move(then)] {
            decoded->picture = file->read(&decoded->failure);
            if (then)
                then(*decoded);
        })
        == BackgroundResult::Cancelled)
        return std::nullopt;
    // Moved out whole, so that its taker may convert it in place.
    return std::exchange(*decoded, DecodedPicture());
}

bool isLargePicture(QSize stated)
{
    // About a tenth of a second to decode; smaller ones show no dialog.
    constexpr qint64 largePixels = 1024 * 1024;
    return stated.isValid() && qint64(stated.width()) * stated.height() >= largePixels;
}

bool isLargePicture(PictureFile &file)
{
    // Reading a file of megabytes whole takes a while even when its header
    // states a small picture, or none.
    constexpr qint64 largeFile = 4 * 1024 * 1024;
    return file.size() >= largeFile || isLargePicture(file.statedSize());
}

std::optional<PictureImport> readPictureToImport(std::shared_ptr<PictureFile> file, const QString &label,
                                                 QWidget *parent, std::function<void(DecodedPicture &)> then)
{
    PictureImport import;
    if (!isLargePicture(*file)) {
        import.decoded.picture = file->read(&import.decoded.failure);
        if (then)
            then(import.decoded);
        return import;
    }
    import.step = std::make_unique<LongStep>(parent, label, QStringLiteral("Cancel"));
    std::optional<DecodedPicture> decoded = decodeInBackground(std::move(file), *import.step, std::move(then));
    if (!decoded)
        return std::nullopt;
    import.decoded = std::move(*decoded);
    return import;
}
