#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class PictureFile;
class QObject;
class QProgressDialog;
class QTimer;
class QWidget;

enum class BackgroundResult { Finished, Cancelled };

// Runs work on a thread of its own while this thread keeps handling events,
// so the window paints and progress (when given) moves, and returns when the
// work has ended. It returns Cancelled at once when the user cancels progress
// or the application quits first: then cancel (when given) is called to ask
// the work to stop early, and the work ends alone. So the work must own what
// it touches (capture by value or shared pointer), whatever the outcome; what
// it captured is let go on this thread. The work never touches the project or
// a widget; its results are taken on this thread after Finished.
BackgroundResult runInBackground(std::function<void()> work, QProgressDialog *progress = nullptr,
                                 std::function<void()> cancel = {});

// Asks the work still running (after a Cancel or a quit) to stop early, waits
// for it and lets go of it. For the end of the program, before its statics go.
void waitForBackgroundWork();

// A long step of the main window: from its start to its end the window takes
// no command, since its progress dialog (on screen at once, painted before any
// work starts) is modal to it, and a close of the window is put off until the
// step has ended. A step is started after the dialog that asked for it has
// finished, never inside that dialog's signals.
class LongStep final
{
public:
    // The progress dialog belongs to the window of `widget` (none without one).
    // cancelText empty gives no Cancel button. Busy (no range) until setRange.
    LongStep(QWidget *widget, const QString &label, const QString &cancelText);
    ~LongStep();

    LongStep(const LongStep &) = delete;
    LongStep &operator=(const LongStep &) = delete;

    QProgressDialog *progress() const { return _progress.get(); }
    bool wasCancelled() const;
    // runInBackground with this step's progress; Cancelled at once when the
    // step was already cancelled.
    BackgroundResult run(std::function<void()> work, std::function<void()> cancel = {});

    // Shows the count of what the work has done, out of total, now and then:
    // each update of a modal progress dialog runs the event loop.
    void followCount(std::shared_ptr<const std::atomic<int>> done, int total);
    static constexpr int FollowInterval = 50;

    static bool isRunning();
    // Calls then (queued, while context lives) once no step runs.
    static void whenNoneRuns(QObject *context, std::function<void()> then);

private:
    std::unique_ptr<QProgressDialog> _progress;
    std::unique_ptr<QTimer> _follow;
};

struct DecodedPicture
{
    QImage picture;   // null when it could not be read
    QString failure;  // then why, as readPicture says it
};

// Reads the picture from its open file on a thread of its own (see
// runInBackground), which shares the file, and then calls `then` (when given)
// there on it; nothing when the user cancelled the step first.
std::optional<DecodedPicture> decodeInBackground(std::shared_ptr<PictureFile> file, LongStep &step,
                                                 std::function<void(DecodedPicture &)> then = {});

// A picture the user chose to import, read from its open file: a large one
// on a worker behind a step whose progress, under label, is on screen from
// the start and which the caller keeps while it uses the picture; a small
// one at once. `then`, when given, works on the decoded picture where it was
// decoded (so it too must own what it touches). Nothing when the user
// cancelled.
struct PictureImport
{
    DecodedPicture decoded;
    std::unique_ptr<LongStep> step;   // null for a small picture
};
std::optional<PictureImport> readPictureToImport(std::shared_ptr<PictureFile> file, const QString &label,
                                                 QWidget *parent,
                                                 std::function<void(DecodedPicture &)> then = {});

// Whether the picture in that file takes long enough to read and decode that
// it is read in the background with its progress shown. Asks only its header.
bool isLargePicture(PictureFile &file);
bool isLargePicture(QSize stated);

// Tests only: called on the worker thread before each work starts. Null
// takes it away.
void setBackgroundWorkHookForTesting(std::function<void()> hook);
