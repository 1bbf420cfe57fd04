/*
 * Fetches the versions feed over HTTP/1.1 and decides what it offers. check() validates the
 * address, starts one deadline timer for the whole check and makes the first Transfer through
 * get(). Each answer is posted back to this object's thread, and arrive() takes it only if its
 * serial still matches. arrive() then either fails with a sentence, follows a redirect through
 * follow() and get(), or emits fetched with the body. fail() and the success path both end in
 * drop(), which bumps the serial, stops the timer and lets the transfer's thread end without
 * waiting. parseFeed, newerRelease and isCheckDue read the feed, choose a newer release and decide
 * when a check is due.
 */
#include "updatechecker.h"

#include "transfer.h"
#include "unpacker.h"
#include "version.h"

#include "widgets/boundedtext.h"

#include <QDebug>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <utility>

namespace Update {

namespace {

const QString makerAddress = QStringLiteral("https://www.amberloom.example");

// The scheme is compared without regard to case, so "HTTPS" counts too.
bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Such characters, or a lone half of a surrogate pair: in a version they
// would let the feed write any sentence into the dialog.
bool holdsControlCharacters(const QString &text)
{
    // Walks UTF-16 units and joins a valid pair into one code point, skipping both units. A lone
    // half is tested as itself, and its category Other_Surrogate refuses it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (isLayoutControl(code) || QChar::category(code) == QChar::Other_Surrogate)
            return true;
    }
    return false;
}

// Year, month and day; the month and day may lack their leading zero, as the
// dates are compared as text.
bool isDate(const QString &text)
{
    // A text longer than the ten characters of yyyy-MM-dd is refused before the pattern runs.
    if (text.size() > 10)
        return false;
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const QRegularExpressionMatch match = form.match(text);
    // The pattern checks only the shape; QDate also refuses a month 13 or a 31st in a 30-day
    // month.
    return match.hasMatch()
        && QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()).isValid();
}

QString unreadable(const QString &reason)
{
    return QStringLiteral("The versions feed could not be read: %1.").arg(reason);
}

// A text of the server or the network layer inside one of our sentences.
QString quoted(const QString &text)
{
    return shortLine(text, MaximumQuotedLength);
}

// The library's reason inside one of our sentences: whole when it fits,
// else cut after a word.
QString inWords(const QString &text, qsizetype characters)
{
    // Example: with 20 characters of room and a 30-character text whose last space before index 19
    // is at index 12, the result is its first 12 characters and an ellipsis. A text with no space,
    // or only a leading one, is cut by shortLine instead.
    if (text.size() <= characters)
        return withoutControls(text);
    const qsizetype space = text.lastIndexOf(QLatin1Char(' '), characters - 1);
    if (space <= 0)
        return shortLine(text, characters);
    return withoutControls(text.left(space)) + QChar(0x2026);
}

// QUrl escapes every '%' of an address again once one of them starts no
// escape ("%zz"). With each '%' escaped first, it keeps the address's own
// escapes as they are, and sentForm puts them back: what the server sent is
// what is requested and shown.
QUrl parsedAsSent(const QByteArray &address)
{
    // Example: "a%zzb" becomes "a%25zzb", which QUrl keeps as it is; a real "%25" in the address
    // becomes "%2525" and comes back as "%25".
    return QUrl::fromEncoded(QByteArray(address).replace('%', "%25"));
}

QByteArray sentForm(const QUrl &parsed)
{
    // Undoes parsedAsSent by turning every "%25" of the encoded form back into "%".
    return parsed.toEncoded().replace("%25", "%");
}

bool isWebScheme(const QUrl &url)
{
    return isHttps(url) || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

// An address as the server sent it, its own %-escapes included, with every
// byte that is not plain text escaped: no control or direction mark reaches
// the screen.
QString shownAsSent(const QByteArray &address)
{
    // Letters, digits, URL punctuation and '%' pass through. Any other byte, including a space, a
    // double quote or a byte of a UTF-8 sequence, becomes an uppercase escape: a space is shown as
    // "%20", a line feed as "%0A".
    static const QByteArray kept = "-._~!#$&'()*+,/:;=?@[]%";
    QString shown;
    shown.reserve(address.size());
    for (const char character : address) {
        const auto byte = uchar(character);
        const bool alphanumeric =
            (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        if (alphanumeric || kept.contains(character))
            shown += QLatin1Char(character);
        else
            shown += QStringLiteral("%%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return shown;
}

QString tooLarge()
{
    return unreadable(QStringLiteral("it is larger than 1 MiB"));
}

QString sentCompressed(const QString &encoding)
{
    return QStringLiteral("it was sent compressed as \"%1\"").arg(encoding);
}

// The standard name of an error status, or none for a code without one.
QString statusName(int status)
{
    // Built once; a code missing from the table gives an empty string, which errorStatus leaves
    // out.
    static const QHash<int, QString> names{
        {400, QStringLiteral("Bad Request")},
        {401, QStringLiteral("Unauthorized")},
        {402, QStringLiteral("Payment Required")},
        {403, QStringLiteral("Forbidden")},
        {404, QStringLiteral("Not Found")},
        {405, QStringLiteral("Method Not Allowed")},
        {406, QStringLiteral("Not Acceptable")},
        {407, QStringLiteral("Proxy Authentication Required")},
        {408, QStringLiteral("Request Timeout")},
        {409, QStringLiteral("Conflict")},
        {410, QStringLiteral("Gone")},
        {411, QStringLiteral("Length Required")},
        {412, QStringLiteral("Precondition Failed")},
        {413, QStringLiteral("Content Too Large")},
        {414, QStringLiteral("URI Too Long")},
        {415, QStringLiteral("Unsupported Media Type")},
        {416, QStringLiteral("Range Not Satisfiable")},
        {417, QStringLiteral("Expectation Failed")},
        {421, QStringLiteral("Misdirected Request")},
        {422, QStringLiteral("Unprocessable Content")},
        {425, QStringLiteral("Too Early")},
        {426, QStringLiteral("Upgrade Required")},
        {428, QStringLiteral("Precondition Required")},
        {429, QStringLiteral("Too Many Requests")},
        {431, QStringLiteral("Request Header Fields Too Large")},
        {451, QStringLiteral("Unavailable For Legal Reasons")},
        {500, QStringLiteral("Internal Server Error")},
        {501, QStringLiteral("Not Implemented")},
        {502, QStringLiteral("Bad Gateway")},
        {503, QStringLiteral("Service Unavailable")},
        {504, QStringLiteral("Gateway Timeout")},
        {505, QStringLiteral("HTTP Version Not Supported")},
        {506, QStringLiteral("Variant Also Negotiates")},
        {507, QStringLiteral("Insufficient Storage")},
        {508, QStringLiteral("Loop Detected")},
        {510, QStringLiteral("Not Extended")},
        {511, QStringLiteral("Network Authentication Required")},
    };
    return names.value(status);
}

// The status first, then where it came from.
QString errorStatus(int status, const QString &address)
{
    const QString name = statusName(status);
    // Example: 404 gives "HTTP status 404 (Not Found) from ...", while 499 gives "HTTP status 499
    // from ..." with no name.
    return QStringLiteral("HTTP status %1%2 from %3")
        .arg(status)
        .arg(name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name), address);
}

} // namespace

QUrl defaultFeedUrl()
{
    return QUrl(QStringLiteral("https://updates.amberloom.example/lumivex/versions.json"));
}

namespace {

// The address as given, which a QUrl that cannot read it does not keep.
QString feedAddress()
{
    // A non-empty environment value overrides the built-in address. It is returned as text so that
    // check() can still show it when QUrl cannot parse it.
    const QString override = qEnvironmentVariable("LUMIVEX_UPDATE_URL");
    return override.isEmpty() ? defaultFeedUrl().toString() : override;
}

} // namespace

QUrl feedUrl()
{
    return QUrl(feedAddress());
}

QByteArray userAgent()
{
    return QStringLiteral("Lumivex/%1 (+%2)").arg(appVersion(), makerAddress).toUtf8();
}

bool isAllowedFeedUrl(const QUrl &url)
{
    // Only absolute addresses with a host pass: https to any host, or plain http to a loopback
    // host, as a local test server would use; any other scheme is refused.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    if (isHttps(url))
        return true;
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        && isLoopbackHost(url.host());
}

bool isSafeLink(const QString &text)
{
    // Parsed tolerantly, but only an absolute https address with a host passes; plain http is
    // refused here even for loopback.
    const QUrl url(text, QUrl::TolerantMode);
    return url.isValid() && !url.isRelative() && isHttps(url) && !url.host().isEmpty();
}

QString trustedCertificatesFile()
{
    // Empty when the variable is unset, which makes the transfer use the system's certificates.
    return qEnvironmentVariable("LUMIVEX_UPDATE_CA");
}

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent)
    , _url(feedUrl())
    , _address(feedAddress())
{
    // The timer is started once per check in check(), so it bounds the whole check, redirects
    // included. Firing reports the stage the current transfer had reached.
    _deadline.setSingleShot(true);
    _deadline.setTimerType(Qt::PreciseTimer);
    connect(&_deadline, &QTimer::timeout, this, [this] {
        if (_transfer)
            missDeadline(_transfer->stage());
    });
}

UpdateChecker::~UpdateChecker()
{
    // Dropping first means no transfer outlives this object. A call queued to this object by a
    // transfer's callback is discarded by Qt once the object is gone.
    drop();
}

void UpdateChecker::check()
{
    // A check already running is abandoned; its late answer then carries an old serial and is
    // ignored.
    drop();
    if (!isAllowedFeedUrl(_url)) {
        // A text QUrl cannot read shows as nothing; the text it came from is kept.
        const bool unreadable = !_url.isValid() && !_url.isEmpty();
        const QString address = unreadable ? _address : _url.toDisplayString();
        QString fault = QStringLiteral("is not an https address");
        if (unreadable)
            fault = QStringLiteral("is not a valid address");
        else if (isWebScheme(_url) && _url.host().isEmpty())
            fault = QStringLiteral("has no host");
        // After setUrl with an invalid url, _address is empty, so the sentence leaves the address
        // out.
        if (unreadable && address.isEmpty()) {
            fail(QStringLiteral("The update feed address %1.").arg(fault));
            return;
        }
        const QString message = QStringLiteral("The update feed address \"%1\" %2.");
        // The dialog gets the address shortened by quoted(); the log gets it whole.
        fail(message.arg(quoted(address), fault), Failure::Unreachable, message.arg(address, fault));
        return;
    }
    _redirects = 0;
    _started.start();
    // The deadline and each hop's timeout both count from _started; the first hop is the feed
    // address in the form it was given.
    _deadline.start(qMax(0, _timeout));
    get(parsedAsSent(_url.toEncoded()));
}

void UpdateChecker::setUrl(const QUrl &url)
{
    _url = url;
    // An invalid url leaves no text to show, which check() turns into a sentence without an
    // address.
    _address = url.isValid() ? url.toDisplayString() : QString();
}

QString UpdateChecker::hopAddress() const
{
    // The encoded form is ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(sentForm(_hop));
}

void UpdateChecker::get(const QUrl &url)
{
    // Each hop has what is left of the check's time.
    const qint64 left = _timeout - _started.elapsed();
    // Example: with a 5000 ms timeout and 4200 ms spent on two redirects, the next transfer gets
    // 800 ms. At zero or less, the time is reported as spent before any connection.
    if (left <= 0) {
        // Only a hop after the first can start this late: its server was
        // never reached.
        _hop = url;
        missDeadline(Stage::Connecting);
        return;
    }
    Transfer::Request request;
    request.url = sentForm(url);
    request.userAgent = userAgent();
    request.acceptEncoding = Unpacker::acceptedEncodings();
    // left is at most _timeout, so it fits in an int.
    request.timeout = int(left);
    request.certificatesFile = trustedCertificatesFile();
    request.limit = MaximumFeedSize;
    request.headerLimit = MaximumHeaderSize;
    // _hop is set before the transfer starts so that redirects resolve against it and failures
    // name it.
    _hop = url;
    // Each hop gets a new serial, and drop() bumps it too, so an answer from a replaced or dropped
    // transfer never matches.
    const quint64 serial = ++_serial;
    // The answer comes from the transfer's thread; it is taken here only if
    // it is still the one awaited.
    _transfer = std::make_unique<Transfer>(request, [this, serial](const Answer &answer) {
        // The callback runs on the transfer's thread; the answer is copied into a call queued to
        // this object's thread.
        QMetaObject::invokeMethod(this, [this, serial, answer] { arrive(serial, answer); }, Qt::QueuedConnection);
    });
}

void UpdateChecker::drop()
{
    // The serial is bumped before the transfer is released, so an answer already queued from it is
    // ignored in arrive().
    ++_serial;
    _deadline.stop();
    // Tells the transfer to stop; its thread closes the connection and ends
    // by itself, and nothing here waits for it.
    _transfer.reset();
}

void UpdateChecker::fail(const QString &error, Failure failure, const QString &whole)
{
    // A null whole means the short text is the whole one.
    drop();
    // The box shows the short text; the whole one, with all the server said,
    // is kept here, with nothing in it that a terminal would obey.
    qWarning().noquote() << "Update check failed:" << withoutControls(whole.isNull() ? error : whole);
    Q_EMIT failed(shortLine(error, MaximumErrorLength), failure);
}

void UpdateChecker::missDeadline(Stage stage)
{
    QString what;
    // Example: a transfer still at Connected when a 5000 ms timeout runs out gives "The update
    // server did not send a complete header within 5000 ms."
    switch (stage) {
    case Stage::Connecting:
        what = QStringLiteral("could not be reached within %1 ms.");
        break;
    case Stage::Connected:
        what = QStringLiteral("did not send a complete header within %1 ms.");
        break;
    case Stage::HeaderComplete:
        what = QStringLiteral("did not send the whole feed within %1 ms.");
        break;
    }
    what = what.arg(_timeout);
    // With no redirect followed, the sentence names the update server; after one, it names the hop
    // that ran out of time.
    if (_redirects == 0) {
        fail(QStringLiteral("The update server ") + what);
        return;
    }
    // Past a redirect, the time ran out at its target.
    const QString message = QStringLiteral("The update server redirected to \"%1\", which %2");
    fail(message.arg(quoted(hopAddress()), what), Failure::Unreachable, message.arg(hopAddress(), what));
}

void UpdateChecker::failUnpacking(const QByteArray &encoding, const QString &why)
{
    const QString name = QString::fromLatin1(encoding);
    // Example: an encoding "br" with UnknownEncoding gives "The versions feed could not be read:
    // it was sent compressed as "br", which the program cannot unpack."
    fail(unreadable(sentCompressed(quoted(name)) + why), Failure::Unreadable, unreadable(sentCompressed(name) + why));
}

void UpdateChecker::follow(const QUrl &target)
{
    // The server answered, but with no feed the program may take. What the
    // address is decides the words, whatever hop sent it.
    const QString address = QString::fromLatin1(sentForm(target));
    // An https hop may not lead to plain http, even to a loopback host that isAllowedFeedUrl would
    // accept.
    const bool downgrade = isHttps(_hop) && !isHttps(target);
    // Checked first, so an http or https address without a host gets its own sentence instead of
    // "not an https address".
    if (isWebScheme(target) && target.host().isEmpty()) {
        const QString message = QStringLiteral("The update server redirected to \"%1\", an address with no host.");
        fail(message.arg(quoted(address)), Failure::Unreadable, message.arg(address));
        return;
    }
    if (downgrade || !isAllowedFeedUrl(target)) {
        const QString message = QStringLiteral("The update server redirected to \"%1\", which is not an https address.");
        fail(message.arg(quoted(address)), Failure::Unreadable, message.arg(address));
        return;
    }
    // The count includes this redirect: with a limit of n, n redirects are followed and the next
    // one fails.
    if (++_redirects > MaximumRedirects) {
        fail(QStringLiteral("The versions feed redirected too often (more than %1 times).").arg(MaximumRedirects),
             Failure::Unreadable);
        return;
    }
    get(target);
}

void UpdateChecker::failTransfer(const Answer &answer)
{
    // Past a redirect, what went wrong went wrong at its target.
    const bool redirected = _redirects > 0;
    // The sentence is built three times: whole, for the log; shortened, for the dialog; and with
    // an empty reason, to measure the room the reason may take.
    const auto sentence = [&](const QString &address, const QString &name, const QString &reason) {
        const QString at = QStringLiteral("The update server redirected to \"%1\"").arg(address);
        const QString server = redirected ? at + QStringLiteral(", which") : QStringLiteral("The update server");
        switch (answer.end) {
        case Answer::End::UnknownHost:
            return redirected
                ? QStringLiteral("%1, but no address could be found for the name \"%2\".").arg(at, name)
                : QStringLiteral("No address could be found for the update server's name \"%1\".").arg(name);
        case Answer::End::Http2:
            return QStringLiteral("%1 did not answer in HTTP/1.1, the only version the program speaks; it may speak "
                                  "only HTTP/2.")
                .arg(server);
        case Answer::End::NotHttp:
            return QStringLiteral("%1 did not answer in HTTP/1.1, the only version the program speaks: its reply "
                                  "does not start with a status line.")
                .arg(server);
        case Answer::End::Http11Refused:
            return QStringLiteral("%1 refused HTTP/1.1, the only version the program speaks, while setting up the "
                                  "secure connection.")
                .arg(server);
        default:
            // Only Failed reaches here; its reason is the library's text, after the redirect
            // target when there is one.
            return redirected ? QStringLiteral("%1, where the transfer failed: %2").arg(at, reason) : reason;
        }
    };
    const QString address = hopAddress();
    const QString name = _hop.host();
    // The log keeps the library's own words.
    QString whole = sentence(address, name, answer.error);
    // Other ends leave the library's text out of the sentence, so the log adds it in parentheses.
    if (answer.end != Answer::End::Failed)
        whole += QStringLiteral(" (%1)").arg(answer.error);
    const QString shownAddress = quoted(address);
    const QString shownName = quoted(name);
    // The reason takes the room the rest of the sentence leaves.
    const qsizetype room = MaximumErrorLength - sentence(shownAddress, shownName, QString()).size();
    // A server that sent a reply, if not HTTP/1.1, was reached, so those two ends count as
    // unreadable and the others as unreachable.
    const bool unreadable = answer.end == Answer::End::NotHttp || answer.end == Answer::End::Http2;
    fail(sentence(shownAddress, shownName, inWords(answer.error, room)),
         unreadable ? Failure::Unreadable : Failure::Unreachable, whole);
}

void UpdateChecker::arrive(quint64 serial, const Answer &answer)
{
    // A stale answer, or one arriving after the check ended, is ignored; a taken answer releases
    // the transfer, whose thread has already ended.
    if (serial != _serial || !_transfer)
        return;
    // The transfer's thread has ended and its connection is closed.
    _transfer.reset();
    using End = Answer::End;
    // Each way the transfer can end without a usable header fails here; Status and Complete go on
    // to the status checks.
    switch (answer.end) {
    case End::Failed:
    case End::UnknownHost:
    case End::NotHttp:
    case End::Http2:
    case End::Http11Refused:
        failTransfer(answer);
        return;
    case End::TimedOut:
        missDeadline(answer.stage);
        return;
    case End::UnreadableStatus: {
        const QString message = QStringLiteral("The update server sent a status line the program cannot read (\"%1\").");
        fail(message.arg(quoted(answer.error)), Failure::Unreadable, message.arg(answer.error));
        return;
    }
    case End::InterimStatus:
        fail(QStringLiteral("The update server answered with the interim HTTP status %1 as its final answer, not the feed.")
                 .arg(answer.status),
             Failure::Unreadable);
        return;
    case End::HeaderTooLarge:
        fail(QStringLiteral("The update server sent a header larger than the program reads."), Failure::Unreadable);
        return;
    case End::TooLarge:
        fail(tooLarge(), Failure::Unreadable);
        return;
    case End::TooLargeUnpacked:
        fail(unreadable(QStringLiteral("it is larger than 1 MiB once unpacked")), Failure::Unreadable);
        return;
    case End::UnknownEncoding:
        failUnpacking(answer.encoding, QStringLiteral(", which the program cannot unpack"));
        return;
    case End::Damaged:
        failUnpacking(answer.encoding, QStringLiteral(", but its data could not be unpacked")
                                           + (answer.error.isEmpty() ? QString()
                                                                     : QStringLiteral(" (%1)").arg(quoted(answer.error))));
        return;
    case End::CutShort:
        failUnpacking(answer.encoding, QStringLiteral(", and the compressed data were cut short"));
        return;
    case End::Status:
    case End::Complete:
        break;
    }
    const int status = answer.status;
    // Error statuses name the hop that sent them, since redirects may have moved the check.
    if (status / 100 == 4 || status / 100 == 5) {
        const QString address = hopAddress();
        fail(errorStatus(status, quoted(address)), Failure::Unreachable, errorStatus(status, address));
        return;
    }
    // A 3xx with no Location, such as a bare 304, falls through to the non-2xx failure below.
    if (status / 100 == 3 && !answer.location.isEmpty()) {
        const QUrl relative = parsedAsSent(answer.location);
        // A relative Location is resolved against the current hop: "/v2/feed" keeps the hop's
        // scheme and host and replaces its path.
        const QUrl target = relative.isValid() ? _hop.resolved(relative) : QUrl();
        if (!target.isValid()) {
            // An address that cannot be parsed is shown byte-escaped, so none of its bytes reach
            // the dialog or log raw.
            const QString sent = shownAsSent(answer.location);
            const QString message = QStringLiteral("The update server redirected to \"%1\", which is not a valid address.");
            fail(message.arg(quoted(sent)), Failure::Unreadable, message.arg(sent));
            return;
        }
        follow(target);
        return;
    }
    // Left here: 1xx, 3xx without Location, and any code outside 100 to 599.
    if (status / 100 != 2) {
        fail(QStringLiteral("The update server answered with the HTTP status %1, not the feed.").arg(status),
             Failure::Unreadable);
        return;
    }
    // The timer is stopped and the serial bumped before the body is handed over.
    drop();
    Q_EMIT fetched(answer.body);
}

std::optional<Release> parseFeed(const QByteArray &feed, const QString &tool, QString &error)
{
    // Cleared so that a feed with no entry for this tool returns nothing with an empty error,
    // telling "no release" apart from an unreadable feed.
    error.clear();
    if (feed.isEmpty()) {
        error = unreadable(QStringLiteral("the reply was empty"));
        return std::nullopt;
    }
    QJsonParseError parsing;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &parsing);
    if (parsing.error != QJsonParseError::NoError) {
        error = unreadable(QStringLiteral("it is not JSON (%1 at byte %2)").arg(parsing.errorString()).arg(parsing.offset));
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = unreadable(QStringLiteral("it is not a JSON object"));
        return std::nullopt;
    }
    // A missing or non-object "tools" reads as an empty object, which then holds no tool.
    const QJsonObject tools = document.object().value(QLatin1String("tools")).toObject();
    if (!tools.contains(tool))
        return std::nullopt;
    const QJsonObject entry = tools.value(tool).toObject();
    // Fields that are missing or not strings become empty strings.
    Release release{
        entry.value(QLatin1String("latest")).toString(),
        entry.value(QLatin1String("channel")).toString(),
        entry.value(QLatin1String("released")).toString(),
        entry.value(QLatin1String("notes_url")).toString(),
        entry.value(QLatin1String("downloads_url")).toString(),
    };
    // Control characters are refused before the length is checked, which counts UTF-16 units.
    if (holdsControlCharacters(release.version)) {
        error = unreadable(QStringLiteral("its version holds line breaks or other control characters"));
        return std::nullopt;
    }
    if (release.version.size() > MaximumVersionLength) {
        error = unreadable(QStringLiteral("its version is %1 characters long, more than the %2 a version may have")
                               .arg(release.version.size())
                               .arg(MaximumVersionLength));
        return std::nullopt;
    }
    // An empty date is allowed; only a non-empty one must be a real date.
    if (!release.released.isEmpty() && !isDate(release.released)) {
        error = unreadable(QStringLiteral("its release date is not a date of the form yyyy-MM-dd"));
        return std::nullopt;
    }
    return release;
}

bool channelAccepted(const QString &userChannel, const QString &releaseChannel)
{
    // A stable release is offered on every channel; any other release only to users on that
    // channel.
    return userChannel == releaseChannel || releaseChannel == QLatin1String("stable");
}

std::optional<Release> newerRelease(const QString &currentVersion, const QString &buildDate,
                                    const QString &userChannel, const Release &release,
                                    const QString &skippedVersion)
{
    // Any version other than the current one may count; which is newer is decided by the release
    // date against the build date, compared as text.
    if (release.version.isEmpty() || release.version == currentVersion)
        return std::nullopt;
    if (!skippedVersion.isEmpty() && release.version == skippedVersion)
        return std::nullopt;
    if (!channelAccepted(userChannel, release.channel))
        return std::nullopt;
    // Example: a release date equal to the build date is not newer, and an empty release date
    // never is, since it sorts at or before any build date.
    if (release.released.compare(buildDate, Qt::CaseSensitive) <= 0)
        return std::nullopt;
    return release;
}

bool isCheckDue(bool enabled, const QString &interval, const QString &lastCheck, const QDate &today)
{
    if (!enabled)
        return false;
    // An empty or unreadable last check makes the check due at once.
    const QDate last = QDate::fromString(lastCheck, Qt::ISODate);
    if (!last.isValid())
        return true;
    const qint64 days = last.daysTo(today);
    // A date ahead of today (a clock set back, a hand-edited file) would
    // otherwise hold the check off until that date comes.
    if (days < 0)
        return true;
    // daily is due on any later day and monthly after 28 days; weekly or any other value waits 7
    // days, so 6 days after the last check it is not due and on the seventh it is.
    if (interval == QLatin1String("daily"))
        return days > 0;
    if (interval == QLatin1String("monthly"))
        return days >= 28;
    return days >= 7;
}

} // namespace Update
