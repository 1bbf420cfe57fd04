#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PictureFile;
class QProgressDialog;
class QWidget;

// A progress dialog on screen at once, painted before the work it shows
// starts: no minimum duration, window-modal. cancelText empty gives no Cancel
// button. Busy (no range) until setRange is called.
std::unique_ptr<QProgressDialog> showProgressAtOnce(const QString &label, const QString &cancelText,
                                                    QWidget *parent = nullptr);

enum class BackgroundResult { Finished, Cancelled };

// Runs work on a thread of its own while this thread keeps handling events,
// so the window paints and progress (when given) moves, and returns when the
// work has ended. When the user cancels progress first it returns Cancelled
// at once and the work ends alone: the work must then own what it touches
// (capture by value or shared pointer). The work never touches the project
// or a widget; its results are taken on this thread after Finished.
BackgroundResult runInBackground(std::function<void()> work, QProgressDialog *progress = nullptr);

struct DecodedPicture
{
    QImage picture;   // null when it could not be read
    QString failure;  // then why, as readPicture says it
};

// Reads the picture from its open file, on a thread of its own (see
// runInBackground), which shares the file; nothing when the user cancelled
// progress first.
std::optional<DecodedPicture> decodeInBackground(std::shared_ptr<PictureFile> file, QProgressDialog *progress);

// A picture the user chose to import, read from its open file: a large one
// on a thread of its own with a busy progress dialog under label shown from
// the start, which the caller keeps on screen while it uses the picture;
// a small one at once. Nothing when the user cancelled.
struct PictureImport
{
    DecodedPicture decoded;
    std::unique_ptr<QProgressDialog> progress;   // null for a small picture
};
std::optional<PictureImport> readPictureToImport(std::shared_ptr<PictureFile> file, const QString &label,
                                                 QWidget *parent);

// Whether a picture of that stated size (invalid when not known) takes long
// enough to decode that it is decoded in the background with its progress shown.
bool isLargePicture(QSize stated);

// Tests only: called on the worker thread before each work starts. Null
// takes it away.
void setBackgroundWorkHookForTesting(std::function<void()> hook);

