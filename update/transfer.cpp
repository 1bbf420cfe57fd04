#include "transfer.h"

#include "unpacker.h"

#include <QFile>

#include <curl/curl.h>

#include <memory>

namespace Update {

namespace {

bool isCompressed(const QByteArray &encoding)
{
    return !encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0;
}

bool startsWith(QByteArrayView text, const char *prefix)
{
    return text.startsWith(QByteArrayView(prefix));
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

} // namespace

struct Transfer::Run
{
    Transfer *transfer = nullptr;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    qint64 limit = 0;
    std::function<void(Answer)> done;
    Answer answer;
    // Set when the transfer was stopped on purpose; `answer.end` says why.
    bool stopped = false;
    bool added = false;
    // A header block began and has not ended yet.
    bool inHeader = false;
    qint64 length = -1;
    qint64 received = 0;
    std::unique_ptr<Unpacker> unpacker;
    char error[CURL_ERROR_SIZE] = {};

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
        if (transfer->_cancelled)
            return 0;
        if (startsWith(line, "HTTP/")) {
            // A new answer; an interim one's headers are forgotten.
            answer.encoding.clear();
            answer.location.clear();
            length = -1;
            inHeader = true;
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
        if (!inHeader)
            return line.size();
        inHeader = false;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status / 100 == 1)
            return line.size();
        answer.status = int(status);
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

    size_t onBody(QByteArrayView bytes)
    {
        if (transfer->_cancelled)
            return 0;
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
        if (stopped)
            return;
        if (result == CURLE_OK) {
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
        answer.end = Answer::End::Failed;
        answer.error = QString::fromLatin1(text).trimmed();
        if (!answer.error.isEmpty())
            answer.error[0] = answer.error.at(0).toUpper();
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

void startLibrary()
{
    // Once, before any thread uses the library.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(started);
}

} // namespace

Transfer::Transfer(const Request &request, std::function<void(Answer)> done)
{
    startLibrary();
    auto run = std::make_unique<Run>();
    run->transfer = this;
    run->limit = request.limit;
    run->done = std::move(done);
    run->easy = curl_easy_init();
    CURL *easy = run->easy;
    const QByteArray url = request.url.toEncoded();
    const bool secure = request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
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

    CURLM *multi = curl_multi_init();
    if (multi && easy && curl_multi_add_handle(multi, easy) == CURLM_OK)
        run->added = true;
    _multi = multi;
    _thread = std::thread([this, run = run.release()] { Transfer::run(run); });
}

Transfer::~Transfer()
{
    {
        const std::lock_guard lock(_waking);
        _cancelled = true;
        if (_multi)
            curl_multi_wakeup(static_cast<CURLM *>(_multi));
    }
    _thread.join();
}

void Transfer::run(Run *owned)
{
    std::unique_ptr<Run> run(owned);
    CURLM *multi = static_cast<CURLM *>(_multi);
    // Stays so unless the library reports how the transfer ended.
    CURLcode result = CURLE_FAILED_INIT;
    int running = 1;
    while (run->added && !_cancelled) {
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
    // and nothing is kept for reuse: the server sees the end here.
    if (run->added)
        curl_multi_remove_handle(multi, run->easy);
    {
        const std::lock_guard lock(_waking);
        curl_multi_cleanup(multi);
        _multi = nullptr;
    }
    const bool cancelled = _cancelled;
    run->finish(result);
    Answer answer = std::move(run->answer);
    std::function<void(Answer)> done = std::move(run->done);
    run.reset();
    if (!cancelled)
        done(std::move(answer));
}

} // namespace Update
