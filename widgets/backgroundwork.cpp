#include "backgroundwork.h"

#include "model/picturefile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

#include <utility>

namespace {

std::function<void()> &backgroundWorkHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void setBackgroundWorkHookForTesting(std::function<void()> hook)
{
    backgroundWorkHook() = std::move(hook);
}

std::unique_ptr<QProgressDialog> showProgressAtOnce(const QString &label, const QString &cancelText, QWidget *parent)
{
    auto progress = std::make_unique<QProgressDialog>(label, cancelText, 0, 0, parent);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->show();
    // Painted now, not when the work ends: the dialog that asked is closed and
    // the window beneath repainted too.
    QCoreApplication::processEvents();
    return progress;
}

BackgroundResult runInBackground(std::function<void()> work, QProgressDialog *progress)
{
    const std::function<void()> hook = backgroundWorkHook();
    QThread *thread = QThread::create([work = std::move(work), hook] {
        if (hook)
            hook();
        work();
    });
    QEventLoop loop;
    bool finished = false;
    QObject::connect(thread, &QThread::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    // Whoever ends last, the thread object goes once it has finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (progress)
        QObject::connect(progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    thread->start();
    if (!progress || !progress->wasCanceled())
        loop.exec();
    // finished reaches this thread through the event queue, after everything
    // the work wrote.
    return finished ? BackgroundResult::Finished : BackgroundResult::Cancelled;
}

std::optional<DecodedPicture> decodeInBackground(std::shared_ptr<PictureFile> file, QProgressDialog *progress)
{
    // Owned by the work too: after a Cancel it ends alone.
    const auto decoded = std::make_shared<DecodedPicture>();
    if (runInBackground([decoded, file] { decoded->picture = file->read(&decoded->failure); }, progress)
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

std::optional<PictureImport> readPictureToImport(std::shared_ptr<PictureFile> file, const QString &label,
                                                 QWidget *parent)
{
    PictureImport import;
    if (!isLargePicture(file->statedSize())) {
        import.decoded.picture = file->read(&import.decoded.failure);
        return import;
    }
    import.progress = showProgressAtOnce(label, QStringLiteral("Cancel"), parent);
    std::optional<DecodedPicture> decoded = decodeInBackground(std::move(file), import.progress.get());
    if (!decoded)
        return std::nullopt;
    import.decoded = std::move(*decoded);
    return import;
}
