#pragma once

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace Update {

struct Answer;
class Transfer;
enum class Stage;

// One product entry of the versions feed. Every field is the feed's text as
// sent: nothing here is trusted or reformatted.
struct Release
{
    QString version;
    QString channel;
    QString released;
    QString notesUrl;
    QString downloadsUrl;

    bool operator==(const Release &) const = default;
};

// The maker's feed; LUMIVEX_UPDATE_URL replaces it for manual runs.
QUrl defaultFeedUrl();
QUrl feedUrl();
QByteArray userAgent();
// LUMIVEX_UPDATE_CA names a PEM file whose certificates the check trusts in
// place of the system's, for manual runs against a local server; empty
// when unset.
QString trustedCertificatesFile();

// Replies above this size fail: the feed is a few hundred bytes.
constexpr qint64 MaximumFeedSize = 1024 * 1024;
// For all the header lines of one reply, interim answers and trailers
// included.
constexpr qint64 MaximumHeaderSize = 256 * 1024;
// A feed that moves more often than this is taken for a loop.
constexpr int MaximumRedirects = 10;
// Longer than any version number, and short enough for one line of the dialog.
constexpr qsizetype MaximumVersionLength = 64;

// The server's and the network layer's texts quoted in a failure are cut to
// this; the whole text goes to the log.
constexpr qsizetype MaximumQuotedLength = 80;
constexpr qsizetype MaximumErrorLength = 300;

// How far a failed check got: no answer from the server (or an HTTP error
// status), or an answer from which no feed could be read.
enum class Failure { Unreachable, Unreadable };

// https anywhere; plain http only to the loopback host, for local test servers.
bool isAllowedFeedUrl(const QUrl &url);
// An absolute https address with a host: the only kind of feed link the
// program hands to the desktop's URL opener.
bool isSafeLink(const QString &text);

// Fetches the versions feed with one GET. Every check ends in one fetched or
// one failed, unless the next check supersedes it.
class UpdateChecker final : public QObject
{
    Q_OBJECT

public:
    explicit UpdateChecker(QObject *parent = nullptr);
    ~UpdateChecker() override;

    void check();

    QUrl url() const { return _url; }
    void setUrl(const QUrl &url);
    int timeout() const { return _timeout; }
    // The whole check's limit, redirects included.
    void setTimeout(int milliseconds) { _timeout = milliseconds; }
    bool isChecking() const { return _transfer != nullptr; }

Q_SIGNALS:
    void fetched(QByteArray feed);
    // `error` is one line of at most MaximumErrorLength characters.
    void failed(QString error, Update::Failure failure);

private:
    // `url` as parsedAsSent reads an address.
    void get(const QUrl &url);
    // The current hop's address as it was requested.
    QString hopAddress() const;
    void drop();
    // `whole` is the error with nothing of the server's cut, for the log.
    void fail(const QString &error, Failure failure = Failure::Unreachable, const QString &whole = QString());
    void arrive(quint64 serial, const Answer &answer);
    void follow(const QUrl &target);
    // The library ended the transfer of the current hop.
    void failTransfer(const Answer &answer);
    // `why` follows the server's name for its encoding in the message.
    void failUnpacking(const QByteArray &encoding, const QString &why);
    void missDeadline(Stage stage);

    std::unique_ptr<Transfer> _transfer;
    QUrl _url;
    // The feed address as given, for a text that QUrl cannot read.
    QString _address;
    int _timeout = 5000;
    QUrl _hop;
    int _redirects = 0;
    QElapsedTimer _started;
    // The whole check's limit, from the click to the answer, held here
    // whatever the transfer's thread is doing.
    QTimer _deadline;
    // Tells the answer of the current transfer from one already dropped.
    quint64 _serial = 0;
};

// None when the feed has no entry `tool` under "tools". Also none, with
// `error` set, when the bytes are not a JSON object or the entry's version or
// release date is one no release can have; `error` never quotes the feed.
std::optional<Release> parseFeed(const QByteArray &feed, const QString &tool, QString &error);
bool channelAccepted(const QString &userChannel, const QString &releaseChannel);
// Versions are never ordered: the release date decides, compared as text.
std::optional<Release> newerRelease(const QString &currentVersion, const QString &buildDate,
                                    const QString &userChannel, const Release &release,
                                    const QString &skippedVersion);
bool isCheckDue(bool enabled, const QString &interval, const QString &lastCheck, const QDate &today);

} // namespace Update

Q_DECLARE_METATYPE(Update::Release)
Q_DECLARE_METATYPE(Update::Failure)
