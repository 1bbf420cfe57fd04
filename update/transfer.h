#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace Update {

// What one GET brought back, as far as the checker needs it.
struct Answer
{
    enum class End {
        // The body came whole.
        Complete,
        // The final header was complete and its status is not a success: the
        // body was never read.
        Status,
        // The library ended the transfer; `error` holds its reason.
        Failed,
        TimedOut,
        HeaderTooLarge,
        TooLarge,
        TooLargeUnpacked,
        UnknownEncoding,
        // The compressed body could not be unpacked; `error` holds zlib's reason.
        Damaged,
        CutShort,
    };

    End end = End::Failed;
    // Of the final answer; 0 until its header is complete.
    int status = 0;
    QByteArray encoding;
    QByteArray location;
    QString error;
    // Unpacked, of a success status only.
    QByteArray body;
};

// One GET made by libcurl in a thread of its own, bounded in time, header
// size and body size. Interim answers are passed over; a final answer other
// than a success ends the transfer as soon as its header is complete, so no
// error body is ever read. Destroying the transfer stops it and closes its
// connection before the destructor returns.
class Transfer final
{
public:
    struct Request
    {
        QUrl url;
        QByteArray userAgent;
        QByteArray acceptEncoding;
        int timeout = 5000;
        // A PEM file of the certificates trusted in place of the system's;
        // empty for the system's.
        QString certificatesFile;
        qint64 limit = 0;
    };

    // `done` is called once, from the transfer's thread, unless the transfer
    // is destroyed first; the connection is closed by then.
    Transfer(const Request &request, std::function<void(Answer)> done);
    ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // One transfer's state, kept by its thread.
    struct Run;

private:
    void run(Run *run);

    std::atomic<bool> _cancelled = false;
    std::mutex _waking;
    void *_multi = nullptr;
    std::thread _thread;
};

} // namespace Update
