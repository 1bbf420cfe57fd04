#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace Update {

// How far a transfer got.
enum class Stage {
    // Looking up the server's name, connecting, or agreeing on TLS.
    Connecting,
    // Connected; the final answer's header has not come whole.
    Connected,
    // The final answer's header came whole.
    HeaderComplete,
};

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
        // The server's name has no address; `error` holds the library's text.
        UnknownHost,
        // The reply has no HTTP/1.x status line; `error` holds its first bytes.
        NotHttp,
        // The reply starts with an HTTP/2 server's settings; `error` holds its
        // first bytes.
        Http2,
        // The server refused HTTP/1.1 while setting up TLS; `error` holds the
        // library's text.
        Http11Refused,
        TimedOut,
        HeaderTooLarge,
        TooLarge,
        TooLargeUnpacked,
        UnknownEncoding,
        // The compressed body could not be unpacked; `error` holds zlib's reason.
        Damaged,
        CutShort,
        // A status line that is not HTTP/1.x's; `error` holds it.
        UnreadableStatus,
        // An interim status (1xx) that the library took as the final one.
        InterimStatus,
    };

    End end = End::Failed;
    Stage stage = Stage::Connecting;
    // Of the final answer; 0 until its header is complete.
    int status = 0;
    QByteArray encoding;
    QByteArray location;
    QString error;
    // Unpacked, of a success status only.
    QByteArray body;
};

// One GET made by libcurl in a thread of its own, over HTTP/1.1, bounded in
// time, header size (trailers included) and body size. Interim answers are
// passed over; a final answer other than a success ends the transfer as soon
// as its header is complete, so no error body is ever read.
//
// Nothing ever waits for the thread: destroying the transfer tells it to
// stop, and it closes its connection and ends on its own, touching nothing
// but what it shares with this object. A pending name lookup is left to end
// by itself.
class Transfer final
{
public:
    struct Request
    {
        // Encoded, as it goes out.
        QByteArray url;
        QByteArray userAgent;
        QByteArray acceptEncoding;
        int timeout = 5000;
        // A PEM file of the certificates trusted in place of the system's;
        // empty for the system's.
        QString certificatesFile;
        qint64 limit = 0;
        // For all the header lines of the reply, interim answers and
        // trailers included.
        qint64 headerLimit = 0;
    };

    // `done` is called once, from the transfer's thread, unless the transfer
    // is destroyed first.
    Transfer(const Request &request, std::function<void(Answer)> done);
    ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    Stage stage() const;

    // For tests: called on the thread of each transfer made from now on, once
    // the transfer has ended and its connection is closed, before its answer
    // is handed over; the thread waits for it. Set on the thread that makes
    // the transfers.
    static void setHandOverHookForTesting(std::function<void()> hook);
    // How many transfers' threads have not ended yet.
    static int runningThreads();

    // What the transfer's thread and this object share.
    struct Shared;
    // One transfer's state, kept by its thread.
    struct Run;

private:
    std::shared_ptr<Shared> _shared;
};

} // namespace Update
