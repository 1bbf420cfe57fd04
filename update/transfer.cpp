#include "transfer.h"

#include "unpacker.h"

#include <QFile>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Update {

namespace {

bool isCompressed(const QByteArray &encoding)
{
    return !encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0;
}

// The header's name, when the line is that header.
bool isHeader(QByteArrayView line, QByteArrayView name)
{
    return line.size() > name.size() && line.at(name.size()) == ':'
        && QByteArrayView(line.first(name.size())).compare(name, Qt::CaseInsensitive) == 0;
}

QByteArray headerValue(QByteArrayView line, QByteArrayView name)
{
    return line.sliced(name.size() + 1).trimmed().toByteArray();
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

// The status of an HTTP/1.x status line, "HTTP/1.1 200 OK"; none for a line
// of any other form, which the library may still have taken for one.
std::optional<int> statusCode(QByteArrayView line)
{
    line = line.trimmed();
    if (line.size() < 12 || !line.startsWith("HTTP/") || !isDigit(line.at(5)) || line.at(6) != '.'
        || !isDigit(line.at(7)) || line.at(8) != ' ' || !isDigit(line.at(9)) || !isDigit(line.at(10))
        || !isDigit(line.at(11)) || (line.size() > 12 && line.at(12) != ' '))
        return std::nullopt;
    return (line.at(9) - '0') * 100 + (line.at(10) - '0') * 10 + (line.at(11) - '0');
}

// An HTTP/2 frame's header: length (3 bytes), type, flags and stream (4 bytes).
constexpr qsizetype FrameHeaderSize = 9;

// The settings frame with which an HTTP/2 server opens every connection, on
// stream 0, not an acknowledgement, of whole settings of 6 bytes each.
bool startsWithHttp2Settings(QByteArrayView bytes)
{
    if (bytes.size() < FrameHeaderSize)
        return false;
    const auto byte = [bytes](qsizetype i) { return uint(uchar(bytes.at(i))); };
    const uint length = byte(0) << 16 | byte(1) << 8 | byte(2);
    const bool streamZero = (byte(5) & 0x7f) == 0 && byte(6) == 0 && byte(7) == 0 && byte(8) == 0;
    return byte(3) == 0x4 && byte(4) == 0 && streamZero && length % 6 == 0;
}

// For the log: what a reply that is no HTTP/1.x started with.
QString firstBytes(QByteArrayView bytes)
{
    return QStringLiteral("the reply starts with %1").arg(QString::fromLatin1(bytes.toByteArray().toHex(' ')));
}

// The transfers whose threads are still running, so that the program's exit
// can give them a moment to close their connections before the libraries
// they use are torn down. Never freed: a thread may outlive the wait.
struct Workers
{
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
};

Workers &workers()
{
    static Workers *const all = new Workers;
    return *all;
}

// Made after the library's start, so destroyed before its own exit handlers
// run. A worker told to stop ends within milliseconds; one that does not is
// not waited for.
struct WaitAtExit
{
    ~WaitAtExit()
    {
        Workers &all = workers();
        std::unique_lock lock(all.lock);
        all.ended.wait_for(lock, std::chrono::milliseconds(250), [&all] { return all.running == 0; });
    }
};

std::function<void()> &handOverHook()
{
    static std::function<void()> hook;
    return hook;
}

void startLibrary()
{
    // Once, before any thread uses the library.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    static WaitAtExit waitAtExit;
    Q_UNUSED(started);
}

} // namespace

struct Transfer::Shared
{
    std::atomic<bool> cancelled = false;
    std::atomic<Stage> stage = Stage::Connecting;
    // Guards `multi` against its cleanup, and `done` against the transfer's end.
    std::mutex lock;
    CURLM *multi = nullptr;
    std::function<void(Answer)> done;
};

struct Transfer::Run
{
    enum class Part { StatusLine, Header, Body };

    Shared *shared = nullptr;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    qint64 limit = 0;
    qint64 headerLimit = 0;
    Answer answer;
    // Set when the transfer was stopped on purpose; `answer.end` says why.
    bool stopped = false;
    bool added = false;
    // What the next header line is; trailers come in the body's part.
    Part part = Part::StatusLine;
    int status = 0;
    qint64 headerBytes = 0;
    qint64 length = -1;
    qint64 received = 0;
    std::unique_ptr<Unpacker> unpacker;
    char error[CURL_ERROR_SIZE] = {};
    std::function<void()> handOverHook;

    ~Run()
    {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    size_t stop(Answer::End end)
    {
        answer.end = end;
        stopped = true;
        return 0;
    }

    size_t onHeader(QByteArrayView line)
    {
        if (shared->cancelled)
            return 0;
        headerBytes += line.size();
        if (headerBytes > headerLimit)
            return stop(Answer::End::HeaderTooLarge);
        if (part == Part::Body)
            return line.size();
        if (part == Part::StatusLine) {
            // A new answer; an interim one's headers are forgotten.
            const std::optional<int> code = statusCode(line);
            if (!code) {
                answer.error = QString::fromUtf8(line.trimmed());
                return stop(Answer::End::UnreadableStatus);
            }
            status = *code;
            answer.encoding.clear();
            answer.location.clear();
            length = -1;
            part = Part::Header;
            return line.size();
        }
        if (!line.trimmed().isEmpty()) {
            if (isHeader(line, "Content-Encoding")) {
                const QByteArray value = headerValue(line, "Content-Encoding");
                answer.encoding = answer.encoding.isEmpty() ? value : answer.encoding + ", " + value;
            } else if (isHeader(line, "Location")) {
                answer.location = headerValue(line, "Location");
            } else if (isHeader(line, "Content-Length")) {
                bool number = false;
                const qint64 value = headerValue(line, "Content-Length").toLongLong(&number);
                length = number ? value : -1;
            }
            return line.size();
        }
        if (status / 100 == 1) {
            part = Part::StatusLine;
            return line.size();
        }
        part = Part::Body;
        answer.status = status;
        shared->stage = Stage::HeaderComplete;
        if (status / 100 != 2)
            return stop(Answer::End::Status);
        if (length > limit)
            return stop(Answer::End::TooLarge);
        if (isCompressed(answer.encoding)) {
            if (!Unpacker::unpacks(answer.encoding))
                return stop(Answer::End::UnknownEncoding);
            unpacker = std::make_unique<Unpacker>();
        }
        return line.size();
    }

    // Without a status line the library takes the reply for HTTP/0.9 and
    // hands it over as the body; its first bytes tell an HTTP/2 server.
    size_t stopNotHttp()
    {
        const bool http2 = startsWithHttp2Settings(answer.body);
        answer.error = firstBytes(answer.body);
        answer.body.clear();
        return stop(http2 ? Answer::End::Http2 : Answer::End::NotHttp);
    }

    size_t onBody(QByteArrayView bytes)
    {
        if (shared->cancelled)
            return 0;
        if (part == Part::StatusLine && status == 0) {
            answer.body += bytes.first(qMin(bytes.size(), FrameHeaderSize - answer.body.size()));
            if (answer.body.size() < FrameHeaderSize)
                return bytes.size();
            return stopNotHttp();
        }
        // The library takes a 101 for the final answer and hands over what
        // follows it as the body.
        if (part != Part::Body) {
            answer.status = status;
            return stop(Answer::End::InterimStatus);
        }
        // Only a success status gets this far; anything else stopped at its header.
        received += bytes.size();
        if (received > limit)
            return stop(Answer::End::TooLarge);
        if (!unpacker) {
            answer.body += bytes;
            return bytes.size();
        }
        if (!unpacker->feed(bytes, answer.body, limit + 1)) {
            answer.error = unpacker->error();
            return stop(Answer::End::Damaged);
        }
        if (answer.body.size() > limit)
            return stop(Answer::End::TooLargeUnpacked);
        return bytes.size();
    }

    void finish(CURLcode result)
    {
        answer.stage = shared->stage;
        if (stopped)
            return;
        // A reply of fewer bytes than a frame's header, ended by the server.
        if (part == Part::StatusLine && status == 0 && !answer.body.isEmpty() && result != CURLE_OPERATION_TIMEDOUT) {
            stopNotHttp();
            return;
        }
        if (result == CURLE_OK) {
            if (part != Part::Body) {
                answer.status = status;
                answer.end = Answer::End::InterimStatus;
                return;
            }
            answer.end = unpacker && !unpacker->isComplete() ? Answer::End::CutShort : Answer::End::Complete;
            return;
        }
        const QByteArray text = error[0] ? QByteArray(error) : QByteArray(curl_easy_strerror(result));
        // The library reports a header line beyond its limit as a lack of memory.
        if (answer.status == 0
            && (result == CURLE_OUT_OF_MEMORY || text.startsWith("Too large response headers"))) {
            answer.end = Answer::End::HeaderTooLarge;
            return;
        }
        if (result == CURLE_OPERATION_TIMEDOUT) {
            answer.end = Answer::End::TimedOut;
            return;
        }
        answer.error = QString::fromUtf8(text).trimmed();
        if (!answer.error.isEmpty())
            answer.error[0] = answer.error.at(0).toUpper();
        answer.end = Answer::End::Failed;
        if (result == CURLE_COULDNT_RESOLVE_HOST)
            answer.end = Answer::End::UnknownHost;
        // TLS's alert "no application protocol": the server takes none of the
        // protocols offered, and HTTP/1.1 is the only one.
        else if (result == CURLE_SSL_CONNECT_ERROR && text.contains("no application protocol"))
            answer.end = Answer::End::Http11Refused;
    }
};

namespace {

size_t headerCallback(char *data, size_t size, size_t count, void *run)
{
    return static_cast<Transfer::Run *>(run)->onHeader(QByteArrayView(data, qsizetype(size * count)));
}

size_t writeCallback(char *data, size_t size, size_t count, void *run)
{
    return static_cast<Transfer::Run *>(run)->onBody(QByteArrayView(data, qsizetype(size * count)));
}

// Called once the connection stands, TLS included, before the request goes out.
int connectedCallback(void *run, char *, char *, int, int)
{
    Transfer::Shared *shared = static_cast<Transfer::Run *>(run)->shared;
    if (shared->cancelled)
        return CURL_PREREQFUNC_ABORT;
    shared->stage = Stage::Connected;
    return CURL_PREREQFUNC_OK;
}

void work(const std::shared_ptr<Transfer::Shared> &shared, std::unique_ptr<Transfer::Run> run)
{
    CURLM *multi = shared->multi;
    // Stays so unless the library reports how the transfer ended.
    CURLcode result = CURLE_FAILED_INIT;
    int running = 1;
    while (run->added && !shared->cancelled) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        }
        if (!running)
            break;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Removing the handle of an unfinished transfer closes its connection,
    // and nothing is kept for reuse: the server sees the end here. A name
    // lookup still pending is left to its own thread.
    if (run->added)
        curl_multi_remove_handle(multi, run->easy);
    {
        // No wake-up reaches the handle once it is taken from here.
        const std::lock_guard lock(shared->lock);
        shared->multi = nullptr;
    }
    curl_multi_cleanup(multi);
    run->finish(result);
    Answer answer = std::move(run->answer);
    const std::function<void()> handOver = std::move(run->handOverHook);
    run.reset();
    if (handOver)
        handOver();
    {
        // The owner is gone, or going, once `cancelled` is set under the lock.
        const std::lock_guard lock(shared->lock);
        if (!shared->cancelled && shared->done)
            shared->done(std::move(answer));
        shared->done = nullptr;
    }
    Workers &all = workers();
    {
        const std::lock_guard lock(all.lock);
        --all.running;
    }
    all.ended.notify_all();
}

} // namespace

Transfer::Transfer(const Request &request, std::function<void(Answer)> done)
    : _shared(std::make_shared<Shared>())
{
    startLibrary();
    auto run = std::make_unique<Run>();
    run->shared = _shared.get();
    run->limit = request.limit;
    run->headerLimit = request.headerLimit;
    run->handOverHook = handOverHook();
    run->easy = curl_easy_init();
    CURL *easy = run->easy;
    const QByteArray &url = request.url;
    const bool secure = url.size() >= 6 && QByteArrayView(url).first(6).compare("https:", Qt::CaseInsensitive) == 0;
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // The feed is a few hundred bytes. HTTP/2 is not even offered: its
    // control frames can keep the library busy without any data coming.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Taken only to see what a reply without a status line is; it never
    // counts as a feed.
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
    // The checker follows redirects itself, checking each address.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    // Named here rather than left to the library, so that a compressed body
    // comes as sent and is unpacked within the limit.
    run->headers = curl_slist_append(nullptr, QByteArray("Accept-Encoding: " + request.acceptEncoding).constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, run->headers);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(qMax(1, request.timeout)));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A name server that never answers holds the lookup's thread for as long
    // as the system resolver waits: the transfer ends without it.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    // No proxy from the environment: the feed goes to its own address only.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, run->error);
    if (!request.certificatesFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, QFile::encodeName(request.certificatesFile).constData());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, run.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, run.get());
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, connectedCallback);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, run.get());

    CURLM *multi = curl_multi_init();
    if (multi && easy && curl_multi_add_handle(multi, easy) == CURLM_OK)
        run->added = true;
    _shared->multi = multi;
    _shared->done = std::move(done);
    {
        Workers &all = workers();
        const std::lock_guard lock(all.lock);
        ++all.running;
    }
    std::thread(work, _shared, std::move(run)).detach();
}

Transfer::~Transfer()
{
    // The thread ends by itself; it calls `done` no more once this returns.
    const std::lock_guard lock(_shared->lock);
    _shared->cancelled = true;
    if (_shared->multi)
        curl_multi_wakeup(_shared->multi);
}

Stage Transfer::stage() const
{
    return _shared->stage;
}

void Transfer::setHandOverHookForTesting(std::function<void()> hook)
{
    handOverHook() = std::move(hook);
}

int Transfer::runningThreads()
{
    Workers &all = workers();
    const std::lock_guard lock(all.lock);
    return all.running;
}

} // namespace Update
