#include "updatechecker.h"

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

// The network layer's own text ends where its reason would be, and names
// none when the data are simply not in the form the server declared.
QString unpackFailure(const QString &encoding, const QString &errorString)
{
    const QString reason = errorString.section(QLatin1Char(':'), 1, -1).trimmed();
    if (!reason.isEmpty())
        return unreadable(QStringLiteral("it could not be unpacked from \"%1\" (%2)").arg(encoding, reason));
    return unreadable(QStringLiteral("the server sent it compressed as \"%1\", but its data are not in that form")
                          .arg(encoding));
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
    connect(&_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("The update server did not send the feed within %1 ms.").arg(_timeout));
    });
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
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > MaximumFeedSize)
            fail(tooLarge(), Failure::Unreadable);
    });
    connect(reply, &QNetworkReply::readyRead, this, &UpdateChecker::readBody);
    connect(reply, &QNetworkReply::finished, this, &UpdateChecker::finish);
}

void UpdateChecker::drop()
{
    _deadline.stop();
    _body.clear();
    QNetworkReply *reply = std::exchange(_reply, nullptr);
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void UpdateChecker::fail(const QString &error, Failure failure, const QString &whole)
{
    drop();
    // The box shows one short line; the whole text, with all the server
    // said, is kept here.
    qWarning().noquote() << "Update check failed:" << (whole.isNull() ? error : whole);
    Q_EMIT failed(shortLine(error, MaximumErrorLength), failure);
}

void UpdateChecker::readBody()
{
    if (!_reply)
        return;
    // Read as it arrives, so that an endless body is cut off at the limit.
    _body += _reply->read(MaximumFeedSize + 1 - _body.size());
    if (_body.size() > MaximumFeedSize)
        fail(tooLarge(), Failure::Unreadable);
}

void UpdateChecker::follow(const QUrl &target)
{
    const bool downgrade = isHttps(_hop) && !isHttps(target);
    if (downgrade || !isAllowedFeedUrl(target)) {
        const QString message = QStringLiteral("The update server redirected to \"%1\", which is not an https address.");
        fail(message.arg(quoted(target.toDisplayString())), Failure::Unreachable, message.arg(target.toDisplayString()));
        return;
    }
    if (++_redirects > MaximumRedirects) {
        fail(QStringLiteral("The versions feed redirected too often (more than %1 times).").arg(MaximumRedirects));
        return;
    }
    get(target);
}

void UpdateChecker::finish()
{
    if (!_reply)
        return;
    readBody();
    if (!_reply)
        return;
    QNetworkReply *reply = std::exchange(_reply, nullptr);
    reply->deleteLater();
    QByteArray body = std::exchange(_body, {});
    if (reply->error() != QNetworkReply::NoError) {
        const QString encoding = QString::fromLatin1(reply->rawHeader("Content-Encoding")).trimmed();
        // The network layer names no reason when the compressed data are damaged.
        const bool unpacking = reply->error() == QNetworkReply::UnknownContentError && !encoding.isEmpty()
            && reply->errorString().startsWith(QLatin1String("Decompression failed"));
        if (unpacking)
            fail(unpackFailure(quoted(encoding), reply->errorString()), Failure::Unreadable,
                 unpackFailure(encoding, reply->errorString()));
        else
            fail(reply->errorString());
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
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status / 100 != 2) {
        fail(QStringLiteral("The update server answered with the HTTP status %1, not the feed.").arg(status));
        return;
    }
    Q_EMIT fetched(body);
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
