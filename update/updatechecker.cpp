#include "updatechecker.h"

#include "unpacker.h"
#include "version.h"

#include "widgets/boundedtext.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <utility>

namespace Update {

namespace {

const QString makerAddress = QStringLiteral("https://www.amberloom.example");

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
    if (text.size() > 10)
        return false;
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const QRegularExpressionMatch match = form.match(text);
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

// How much of the body the network layer may hold before it is taken.
constexpr qint64 ReadChunk = 64 * 1024;

QString tooLarge()
{
    return unreadable(QStringLiteral("it is larger than 1 MiB"));
}

QString sentCompressed(const QString &encoding)
{
    return QStringLiteral("it was sent compressed as \"%1\"").arg(encoding);
}

bool isCompressed(const QByteArray &encoding)
{
    return !encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0;
}

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The network layer's sentence for an HTTP error status quotes the address
// and the server's reason phrase: those are shortened, never the sentence
// around them. Built again rather than searched, so that the cost follows
// the length of the texts and nothing more.
QString networkError(const QNetworkReply *reply)
{
    const QString text = reply->errorString();
    const QString form = QStringLiteral("Error transferring %1 - server replied: %2");
    const QString address = reply->url().toString();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if ((address.size() > MaximumQuotedLength || reason.size() > MaximumQuotedLength) && text == form.arg(address, reason))
        return form.arg(quoted(address), quoted(reason));
    return text;
}

} // namespace

QUrl defaultFeedUrl()
{
    return QUrl(QStringLiteral("https://updates.amberloom.example/lumivex/versions.json"));
}

QUrl feedUrl()
{
    const QString override = qEnvironmentVariable("LUMIVEX_UPDATE_URL");
    return override.isEmpty() ? defaultFeedUrl() : QUrl(override);
}

QByteArray userAgent()
{
    return QStringLiteral("Lumivex/%1 (+%2)").arg(appVersion(), makerAddress).toUtf8();
}

bool isAllowedFeedUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    if (isHttps(url))
        return true;
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        && isLoopbackHost(url.host());
}

bool isSafeLink(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    return url.isValid() && !url.isRelative() && isHttps(url) && !url.host().isEmpty();
}

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent)
    , _url(feedUrl())
{
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, [this] { missDeadline(_reply); });
}

UpdateChecker::~UpdateChecker()
{
    drop();
}

void UpdateChecker::check()
{
    drop();
    if (!isAllowedFeedUrl(_url)) {
        const QString message = QStringLiteral("The update feed address \"%1\" is not an https address.");
        fail(message.arg(quoted(_url.toDisplayString())), Failure::Unreachable, message.arg(_url.toDisplayString()));
        return;
    }
    _redirects = 0;
    get(_url);
    _deadline.start(_timeout);
}

void UpdateChecker::get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // Named here, so that the network layer leaves a compressed body as it
    // came: it is unpacked below, never past the feed's limit.
    request.setRawHeader("Accept-Encoding", Unpacker::acceptedEncodings());
    request.setTransferTimeout(_timeout);
    // Redirects are followed here, one request per hop, so that each is
    // checked (none may leave https) and counted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = _network.get(request);
    // The network layer runs in a thread of its own and otherwise keeps
    // reading whatever the server sends, faster than readyRead reports it:
    // with a bounded buffer it waits until the body has been taken here.
    reply->setReadBufferSize(ReadChunk);
    _reply = reply;
    _hop = url;
    _received = 0;
    _body.clear();
    _unpacker.reset();
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == _reply && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaximumFeedSize)
            fail(tooLarge(), Failure::Unreadable);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == _reply)
            readBody();
    });
    // An error can come long before the end of a reply whose rest waits
    // behind the bounded buffer.
    connect(reply, &QNetworkReply::errorOccurred, this, [this, reply] {
        if (reply == _reply)
            finish();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == _reply)
            finish();
    });
}

void UpdateChecker::drop()
{
    _deadline.stop();
    _received = 0;
    _body.clear();
    _unpacker.reset();
    QNetworkReply *reply = std::exchange(_reply, nullptr);
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    // Deleting a reply ends its transfer too; aborting one that failed
    // already would only make the network layer complain.
    if (reply->error() == QNetworkReply::NoError)
        reply->abort();
    reply->deleteLater();
}

void UpdateChecker::fail(const QString &error, Failure failure, const QString &whole)
{
    drop();
    // The box shows the short text; the whole one, with all the server said,
    // is kept here.
    qWarning().noquote() << "Update check failed:" << (whole.isNull() ? error : whole);
    Q_EMIT failed(shortLine(error, MaximumErrorLength), failure);
}

void UpdateChecker::missDeadline(const QNetworkReply *reply)
{
    // Until the header is complete the network layer shows nothing of what
    // came, so an endless header ends here too.
    if (reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        fail(QStringLiteral("The update server did not send the whole feed within %1 ms.").arg(_timeout));
    else
        fail(QStringLiteral("The update server did not send a complete header within %1 ms.").arg(_timeout));
}

void UpdateChecker::readBody()
{
    if (!_reply)
        return;
    // Read as it arrives, so that an endless body is cut off at the limit.
    const QByteArray bytes = _reply->read(MaximumFeedSize + 1 - _received);
    _received += bytes.size();
    if (_received > MaximumFeedSize) {
        fail(tooLarge(), Failure::Unreadable);
        return;
    }
    // Only a success status carries the feed; other bodies are only counted.
    const int status = statusOf(_reply);
    if (status / 100 == 2)
        unpack(bytes);
}

void UpdateChecker::unpack(const QByteArray &bytes)
{
    const QByteArray encoding = _reply->rawHeader("Content-Encoding").trimmed();
    if (!isCompressed(encoding)) {
        _body += bytes;
        return;
    }
    if (!Unpacker::unpacks(encoding)) {
        failUnpacking(encoding, QStringLiteral(", which the program cannot unpack"));
        return;
    }
    if (!_unpacker)
        _unpacker = std::make_unique<Unpacker>();
    if (!_unpacker->feed(bytes, _body, MaximumFeedSize + 1)) {
        const QString reason = _unpacker->error();
        failUnpacking(encoding, QStringLiteral(", but its data could not be unpacked")
                                    + (reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(quoted(reason))));
        return;
    }
    if (_body.size() > MaximumFeedSize)
        fail(unreadable(QStringLiteral("it is larger than 1 MiB once unpacked")), Failure::Unreadable);
}

void UpdateChecker::failUnpacking(const QByteArray &encoding, const QString &why)
{
    const QString name = QString::fromLatin1(encoding);
    fail(unreadable(sentCompressed(quoted(name)) + why), Failure::Unreadable, unreadable(sentCompressed(name) + why));
}

void UpdateChecker::follow(const QUrl &target)
{
    // The server answered, but with no feed the program may take.
    const bool downgrade = isHttps(_hop) && !isHttps(target);
    if (downgrade || !isAllowedFeedUrl(target)) {
        const QString message = QStringLiteral("The update server redirected to \"%1\", which is not an https address.");
        fail(message.arg(quoted(target.toDisplayString())), Failure::Unreadable, message.arg(target.toDisplayString()));
        return;
    }
    if (++_redirects > MaximumRedirects) {
        fail(QStringLiteral("The versions feed redirected too often (more than %1 times).").arg(MaximumRedirects),
             Failure::Unreadable);
        return;
    }
    get(target);
}

void UpdateChecker::finish()
{
    if (!_reply)
        return;
    if (_reply->error() == QNetworkReply::NoError) {
        readBody();
        if (!_reply)
            return;
    }
    QNetworkReply *reply = std::exchange(_reply, nullptr);
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        // The network layer's transfer timeout: the same deadline as ours.
        missDeadline(reply);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(networkError(reply), Failure::Unreachable, reply->errorString());
        return;
    }
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (target.isValid()) {
        follow(_hop.resolved(target.toUrl()));
        return;
    }
    _deadline.stop();
    // Error statuses come as errors; of the rest only a success status
    // carries the feed.
    const int status = statusOf(reply);
    if (status / 100 == 1) {
        // The network layer passes over 100 Continue only, and takes any
        // other interim answer for the whole reply.
        const QString name = status == 103 ? QStringLiteral(", early hints") : QString();
        fail(QStringLiteral("The update server sent an interim answer (HTTP status %1%2) before the feed, "
                            "and the program cannot read past it.")
                 .arg(status)
                 .arg(name),
             Failure::Unreadable);
        return;
    }
    if (status / 100 != 2) {
        fail(QStringLiteral("The update server answered with the HTTP status %1, not the feed.").arg(status),
             Failure::Unreadable);
        return;
    }
    if (_unpacker && !_unpacker->isComplete()) {
        failUnpacking(reply->rawHeader("Content-Encoding").trimmed(),
                      QStringLiteral(", and the compressed data were cut short"));
        return;
    }
    _unpacker.reset();
    Q_EMIT fetched(std::exchange(_body, {}));
}

std::optional<Release> parseFeed(const QByteArray &feed, const QString &tool, QString &error)
{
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
    const QJsonObject tools = document.object().value(QLatin1String("tools")).toObject();
    if (!tools.contains(tool))
        return std::nullopt;
    const QJsonObject entry = tools.value(tool).toObject();
    Release release{
        entry.value(QLatin1String("latest")).toString(),
        entry.value(QLatin1String("channel")).toString(),
        entry.value(QLatin1String("released")).toString(),
        entry.value(QLatin1String("notes_url")).toString(),
        entry.value(QLatin1String("downloads_url")).toString(),
    };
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
    if (!release.released.isEmpty() && !isDate(release.released)) {
        error = unreadable(QStringLiteral("its release date is not a date of the form yyyy-MM-dd"));
        return std::nullopt;
    }
    return release;
}

bool channelAccepted(const QString &userChannel, const QString &releaseChannel)
{
    return userChannel == releaseChannel || releaseChannel == QLatin1String("stable");
}

std::optional<Release> newerRelease(const QString &currentVersion, const QString &buildDate,
                                    const QString &userChannel, const Release &release,
                                    const QString &skippedVersion)
{
    if (release.version.isEmpty() || release.version == currentVersion)
        return std::nullopt;
    if (!skippedVersion.isEmpty() && release.version == skippedVersion)
        return std::nullopt;
    if (!channelAccepted(userChannel, release.channel))
        return std::nullopt;
    if (release.released.compare(buildDate, Qt::CaseSensitive) <= 0)
        return std::nullopt;
    return release;
}

bool isCheckDue(bool enabled, const QString &interval, const QString &lastCheck, const QDate &today)
{
    if (!enabled)
        return false;
    const QDate last = QDate::fromString(lastCheck, Qt::ISODate);
    if (!last.isValid())
        return true;
    const qint64 days = last.daysTo(today);
    // A date ahead of today (a clock set back, a hand-edited file) would
    // otherwise hold the check off until that date comes.
    if (days < 0)
        return true;
    if (interval == QLatin1String("daily"))
        return days > 0;
    if (interval == QLatin1String("monthly"))
        return days >= 28;
    return days >= 7;
}

} // namespace Update
