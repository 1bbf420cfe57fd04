/*
 * Tests the update check from feed parsing to the network. The pure functions come first: reading
 * the versions feed, deciding whether a release is offered, deciding whether a check is due, and
 * vetting addresses. The rest drive UpdateChecker against local servers: the shared TLS FeedServer
 * made in initTestCase, per-test plain FeedServers, RawServers that send exact bytes, an openssl
 * s_server child, and a silent name server in a private network namespace. Each network test
 * attaches QSignalSpy to fetched and failed, calls check(), waits for a signal, then compares the
 * message text, the Failure kind and isChecking(). HeldTransfers holds transfer threads at their
 * hand-over point, so a test can show that a second check or a time limit never waits for one.
 */
#include "update/transfer.h"
#include "update/updatechecker.h"
#include "update/version.h"

#include "widgets/boundedtext.h"

#include "tests/feedserver.h"
#include "tests/testmain.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tst_updatechecker {

using Update::Release;

namespace {

// Holds the thread of every transfer made while it lives, before the thread
// hands its answer over, until released: a window that waited for such a
// thread would not get on until then.
class HeldTransfers
{
public:
    // The hook captures a copy of the shared_ptr rather than this, so State stays alive for a
    // thread that reaches the hook after the HeldTransfers object is gone.
    HeldTransfers()
    {
        // The hook runs on each transfer thread. It blocks on the semaphore until release() adds
        // permits, or until 60 s have passed, so a test that never releases still ends.
        Update::Transfer::setHandOverHookForTesting([state = _state] {
            // A limit against a hang only: a call that waits for this thread
            // returns after it, and the test fails on passed().
            if (!state->go.tryAcquire(1, 60000))
                ++state->missed;
            // A thread that timed out is counted here as well as in missed. passed() == 0
            // therefore means that no thread has gone on yet, whether or not it was released.
            ++state->passed;
        });
    }
    // The hook is removed first, so later transfers are not held. The release then frees any
    // thread still waiting, so none stays blocked after the object is gone.
    ~HeldTransfers()
    {
        // An empty function is what removes the hook.
        Update::Transfer::setHandOverHookForTesting({});
        release();
    }

    // Lets every held thread go, and those to come.
    void release() { _state->go.release(1000); }
    // Threads that went on past the hold.
    int passed() const { return _state->passed; }

private:
    // Shared by the object and every copy of the hook. The semaphore starts with no permits, so
    // each thread waits until release(). The counters are atomic because the transfer threads
    // change them while the test thread reads them.
    struct State
    {
        QSemaphore go;
        // Raised once for each thread that left the hook, whether released or timed out.
        std::atomic<int> passed = 0;
        // Raised when a thread gave up after the full 60 s without a permit.
        std::atomic<int> missed = 0;
    };
    // Created with the object, so the hook installed by the constructor and the accessors always
    // refer to the same State.
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace

// Qt Test runs each private slot as a test function. A slot whose name ends in _data provides the
// rows for the slot of the same name without that suffix.
class TestUpdateChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every other slot. It sets up the trusted certificate and the shared server that
    // many later slots use.
    void initTestCase();
    void parseFeed_data();
    void parseFeed();
    void offer_data();
    void offer();
    void due_data();
    void due();
    void addresses_data();
    void addresses();
    void fetchesFeedWithPathAndUserAgent();
    void failures_data();
    void failures();
    void interimAnswersArePassedOver_data();
    void interimAnswersArePassedOver();
    void neverAnswering();
    void secondCheckSupersedesFirst();
    void untrustedCertificate();
    void refusedAddressSendsNothing_data();
    void refusedAddressSendsNothing();
    void plainHttpOnLoopback();
    void redirects();
    void redirectLoopFails_data();
    void redirectLoopFails();
    void endlessFeedStopsAtTheLimit();
    void serverTextsStayShort_data();
    void serverTextsStayShort();
    void compressedFeeds_data();
    void compressedFeeds();
    void rawReplies_data();
    void rawReplies();
    void redirectHopsShareOneLimit();
    void http2ControlFrameFlood();
    void silentNameServer();
    void serverControlsStayOutOfTheLog_data();
    void serverControlsStayOutOfTheLog();
    void redirectIsRequestedAsSent_data();
    void redirectIsRequestedAsSent();
    void unusableRedirectTargets_data();
    void unusableRedirectTargets();
    void redirectTargetTimesOut_data();
    void redirectTargetTimesOut();
    void serverRefusingHttp11();

private:
    // Made and trusted once. serverControlsStayOutOfTheLog trusts a different certificate for a
    // while, then trusts this one again so later tests still pass TLS verification.
    TestCertificate _trusted;
    // Lives for the whole test case. Its response, feed, routes and recorded paths carry over
    // between slots, so each slot sets what it needs before checking.
    std::unique_ptr<FeedServer> _server;
};

// Prepares what the network tests share. If this fails, they have no server to talk to.
void TestUpdateChecker::initTestCase()
{
    // Sets the application name that the expected user agent in fetchesFeedWithPathAndUserAgent
    // begins with.
    QCoreApplication::setApplicationName("Lumivex");
    _trusted = TestCertificate::make();
    // Without a certificate no TLS server can be built, so the whole case stops here rather than
    // failing test by test.
    QVERIFY2(!_trusted.isNull(), "openssl could not make a test certificate");
    // Trusted before the server is made, so checks against the server pass certificate
    // verification.
    _trusted.trust();
    // The server presents _trusted. Any https check against it therefore succeeds at the TLS step
    // and reaches the HTTP answer.
    _server = std::make_unique<FeedServer>(&_trusted);
    QVERIFY(_server->isListening());
}

namespace {

// Builds a feed with one entry under the product's key inside "tools", with the given version and
// release date and the channel "stable". For example, entry("0.8") yields
// {"tools":{<key>:{"latest":"0.8","channel":"stable","released":"2026-11-01"}}}.
QByteArray entry(const QString &version, const QString &released = "2026-11-01")
{
    const QJsonObject fields{{"latest", version}, {"channel", "stable"}, {"released", released}};
    return QJsonDocument(QJsonObject{{"tools", QJsonObject{{"lumivex", fields}}}}).toJson();
}

} // namespace

// "found" says whether an entry for the product is returned. "release" is what it must equal.
// "error" is text the reason must contain, and is empty when no reason may be given.
void TestUpdateChecker::parseFeed_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<Release>("release");
    QTest::addColumn<QString>("error");

    // Unknown fields, both inside the entry and beside "tools", are ignored; the notes and
    // downloads addresses are taken as written.
    QTest::newRow("full entry")
        << QByteArray(R"({"tools":{"lumivex":{"latest":"1.0","channel":"beta","released":"2026-11-01",
                         "notes_url":"https://n.example/","downloads_url":"https://d.example/","extra":1}},"other":2})")
        << true << Release{"1.0", "beta", "2026-11-01", "https://n.example/", "https://d.example/"} << "";
    // Fields of the wrong JSON type read as empty strings, yet the entry still counts as found and
    // no reason is given.
    QTest::newRow("missing and mistyped fields read empty")
        << QByteArray(R"({"tools":{"lumivex":{"latest":2,"channel":null,"released":["x"]}}})")
        << true << Release{} << "";
    // An entry that is not an object is still found, with every field empty.
    QTest::newRow("entry not an object") << QByteArray(R"({"tools":{"lumivex":7}})") << true << Release{} << "";
    // The product key is matched case-sensitively. A key differing only in case means "not found",
    // which is not an error.
    QTest::newRow("other product only") << QByteArray(R"({"tools":{"Lumivex":{"latest":"1.0"}}})") << false << Release{} << "";
    QTest::newRow("tools not an object") << QByteArray(R"({"tools":["lumivex"]})") << false << Release{} << "";
    // A feed without "tools" is a valid feed with nothing for the product: no release and an empty
    // reason.
    QTest::newRow("no tools") << QByteArray("{}") << false << Release{} << "";

    // Shared by every row whose bytes do not parse as JSON at all.
    const QString notJson = "could not be read: it is not JSON";
    // Valid JSON whose top level is an array has its own message, apart from bytes that are not
    // JSON.
    QTest::newRow("array document") << QByteArray(R"([{"tools":{}}])") << false << Release{}
                                    << "could not be read: it is not a JSON object";
    QTest::newRow("not JSON") << QByteArray("<html>Not here</html>") << false << Release{} << notJson;
    QTest::newRow("truncated") << QByteArray(R"({"tools":{"lumivex":{"latest":"1.0")") << false << Release{} << notJson;
    // An empty reply is named separately, while blank whitespace counts as "not JSON".
    QTest::newRow("empty") << QByteArray() << false << Release{} << "could not be read: the reply was empty";
    QTest::newRow("blank") << QByteArray(" \r\n") << false << Release{} << notJson;
    // 100000 opening brackets test the parser's nesting depth; the result must be a plain "not
    // JSON" reason.
    QTest::newRow("deep nesting") << QByteArray(100000, '[') << false << Release{} << notJson;

    // 62 letters plus ".1" make 64 characters, exactly the allowed length. The next row adds "0"
    // to make 65 and is refused.
    const QString version64 = QString(62, 'a') + ".1";
    const QString tooLong = "its version is 65 characters long, more than the 64 a version may have";
    const QString control = "its version holds line breaks or other control characters";
    const QString notDate = "its release date is not a date of the form yyyy-MM-dd";
    QTest::newRow("64-character version") << entry(version64) << true
                                          << Release{version64, "stable", "2026-11-01", "", ""} << "";
    QTest::newRow("65-character version") << entry(version64 + "0") << false << Release{} << tooLong;
    // "9." repeated 400000 times is 800000 characters. The reason states that length, not the
    // text.
    QTest::newRow("800000-character version")
        << entry(QString("9.").repeated(400000)) << false << Release{}
        << "its version is 800000 characters long";
    // Line breaks could make a version look like a second line of the dialog, so they are refused
    // along with the other controls below.
    QTest::newRow("line feed") << entry("0.8\n\nSend your password to") << false << Release{} << control;
    QTest::newRow("carriage return") << entry("0.8\r") << false << Release{} << control;
    QTest::newRow("tab") << entry("0.8\t1") << false << Release{} << control;
    // Besides ASCII controls, Unicode separators, the right-to-left override and a tag character
    // outside the first plane (stored as a surrogate pair) are all refused with the same reason.
    QTest::newRow("paragraph separator") << entry(QString("0.8") + QChar(0x2029)) << false << Release{} << control;
    QTest::newRow("right-to-left override") << entry(QString("0.8") + QChar(0x202E) + "evil") << false << Release{} << control;
    QTest::newRow("tag character beyond the first plane")
        << entry(QString("0.8") + QString::fromUcs4(U"\U000E0041")) << false << Release{} << control;
    // Ordinary letters outside the first plane are accepted, so a surrogate pair alone does not
    // make a version refused.
    QTest::newRow("letters beyond the first plane")
        << entry(QString("0.8-") + QString::fromUcs4(U"\U0001D4B7")) << true
        << Release{QString("0.8-") + QString::fromUcs4(U"\U0001D4B7"), "stable", "2026-11-01", "", ""} << "";
    // An unpadded date and an empty date both pass the parser. Only text that is not a date, an
    // impossible day, or a date with text after it is refused.
    QTest::newRow("unpadded date") << entry("0.8", "2026-7-1") << true << Release{"0.8", "stable", "2026-7-1", "", ""} << "";
    QTest::newRow("empty date") << entry("0.8", "") << true << Release{"0.8", "stable", "", "", ""} << "";
    QTest::newRow("date in words") << entry("0.8", "soon") << false << Release{} << notDate;
    QTest::newRow("no such day") << entry("0.8", "2026-02-30") << false << Release{} << notDate;
    QTest::newRow("date and more") << entry("0.8", "2026-11-01\nNew!") << false << Release{} << notDate;
    // 800000 digits give the plain date reason, with no length in it.
    QTest::newRow("800000-character date") << entry("0.8", QString(800000, '9')) << false << Release{} << notDate;
}

// Runs each parseFeed_data row through Update::parseFeed with the product key and checks the
// result and the reason.
void TestUpdateChecker::parseFeed()
{
    QFETCH(QByteArray, feed);
    QFETCH(bool, found);
    QFETCH(Release, release);
    QFETCH(QString, error);

    // Starts non-empty to prove that parseFeed clears the reason when there is no error, which is
    // checked two lines below.
    QString reason = "left over";
    const std::optional<Release> parsed = Update::parseFeed(feed, "lumivex", reason);
    QCOMPARE(parsed.has_value(), found);
    if (found)
        QCOMPARE(*parsed, release);
    // An empty expected error is contained in any text, so this check alone would not catch a
    // reason that should be absent; the next line ties the two empties together.
    QVERIFY2(reason.contains(error), qPrintable(reason));
    QCOMPARE(reason.isEmpty(), error.isEmpty());
    if (!error.isEmpty()) {
        // Every failure reason starts with the same fixed sentence, so the user always sees where
        // the problem lies.
        QVERIFY(reason.startsWith("The versions feed could not be read: "));
        // The message box shows it: none of the feed's own text goes into it.
        QVERIFY(reason.size() < 200);
    }
}

// These rows pin down the offer rule. The release's channel must suit the user. The version must
// be non-empty and differ from both the running and the skipped one. The release date must be
// later than the build date when compared as text. The version numbers are never compared by size.
void TestUpdateChecker::offer_data()
{
    QTest::addColumn<QString>("userChannel");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("released");
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<bool>("offered");

    // The running build is 0.7.0.0 of 2026-10-15.
    QTest::newRow("newer stable") << "stable" << "0.8.0.0" << "stable" << "2026-10-16" << "" << true;
    // A release of the build's own date is not newer, even with a higher number.
    QTest::newRow("same date is not newer") << "stable" << "0.8.0.0" << "stable" << "2026-10-15" << "" << false;
    QTest::newRow("older date") << "stable" << "0.8.0.0" << "stable" << "2026-09-30" << "" << false;
    QTest::newRow("running version, any date") << "stable" << "0.7.0.0" << "stable" << "2099-01-01" << "" << false;
    // A lower number with a later date is offered, showing the decision rests on the date.
    QTest::newRow("lower number, later date") << "stable" << "0.6.0.0" << "stable" << "2026-12-01" << "" << true;
    QTest::newRow("empty version") << "stable" << "" << "stable" << "2026-12-01" << "" << false;
    // A stable user is offered only "stable". A beta user is offered "beta" and "stable" but not
    // "rc".
    QTest::newRow("beta for stable user") << "stable" << "0.8.0.0-beta1" << "beta" << "2026-12-01" << "" << false;
    QTest::newRow("beta for beta user") << "beta" << "0.8.0.0-beta1" << "beta" << "2026-12-01" << "" << true;
    QTest::newRow("stable for beta user") << "beta" << "0.8.0.0" << "stable" << "2026-12-01" << "" << true;
    QTest::newRow("rc for beta user") << "beta" << "0.8.0.0-rc1" << "rc" << "2026-12-01" << "" << false;
    QTest::newRow("channel is case-sensitive") << "stable" << "0.8.0.0" << "Stable" << "2026-12-01" << "" << false;
    QTest::newRow("empty channel") << "stable" << "0.8.0.0" << "" << "2026-12-01" << "" << false;
    QTest::newRow("skipped") << "stable" << "0.8.0.0" << "stable" << "2026-12-01" << "0.8.0.0" << false;
    QTest::newRow("later than skipped") << "stable" << "0.9.0.0" << "stable" << "2026-12-01" << "0.8.0.0" << true;
    // "2026-7-1" against "2026-10-15": the texts first differ at "7" against "1", so the unpadded
    // date counts as later even though July is earlier than October.
    QTest::newRow("unpadded date compares as text") << "stable" << "0.8.0.0" << "stable" << "2026-7-1" << "" << true;
    // An empty date is never later than the build date, so nothing is offered.
    QTest::newRow("empty date") << "stable" << "0.8.0.0" << "stable" << "" << "" << false;
}

// Asks Update::newerRelease about one release against the running build and checks that an offer,
// when made, is that same release unchanged.
void TestUpdateChecker::offer()
{
    QFETCH(QString, userChannel);
    QFETCH(QString, version);
    QFETCH(QString, channel);
    QFETCH(QString, released);
    QFETCH(QString, skipped);
    QFETCH(bool, offered);

    const Release release{version, channel, released, "https://n.example/", ""};
    const std::optional<Release> offer = Update::newerRelease(appVersion(), buildDate(), userChannel, release, skipped);
    QCOMPARE(offer.has_value(), offered);
    if (offered)
        QCOMPARE(*offer, release);
}

// The rows pin down the due rule. A switched-off check is never due. A missing, unreadable or
// future last date makes it due. Otherwise "daily", "weekly" and "monthly" need 1, 7 and 28 days
// since the last check, and any other interval counts as weekly.
void TestUpdateChecker::due_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("lastCheck");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("due");

    const QString last = "2026-10-01";
    QTest::newRow("switched off") << false << "daily" << "" << QDate(2026, 10, 8) << false;
    QTest::newRow("never checked") << true << "weekly" << "" << QDate(2026, 10, 8) << true;
    // A last-check value that does not parse as a date is treated like no check at all.
    QTest::newRow("garbage date") << true << "weekly" << "yesterday" << QDate(2026, 10, 8) << true;
    QTest::newRow("weekly after 6 days") << true << "weekly" << last << QDate(2026, 10, 7) << false;
    QTest::newRow("weekly after 7 days") << true << "weekly" << last << QDate(2026, 10, 8) << true;
    // "hourly" is not known. After 6 days it is not due, exactly as weekly.
    QTest::newRow("unknown interval is weekly") << true << "hourly" << last << QDate(2026, 10, 7) << false;
    QTest::newRow("monthly after 27 days") << true << "monthly" << last << QDate(2026, 10, 28) << false;
    // 2026-10-01 plus 28 days is 2026-10-29, the first day a monthly check is due; 10-28 is one
    // day short.
    QTest::newRow("monthly after 28 days") << true << "monthly" << last << QDate(2026, 10, 29) << true;
    QTest::newRow("daily same day") << true << "daily" << last << QDate(2026, 10, 1) << false;
    QTest::newRow("daily next day") << true << "daily" << last << QDate(2026, 10, 2) << true;
    // A last check dated after today cannot be trusted, so the check is due at once.
    QTest::newRow("future date is due") << true << "weekly" << "2027-01-01" << QDate(2026, 10, 2) << true;
    QTest::newRow("future date, switched off") << false << "daily" << "2027-01-01" << QDate(2026, 10, 2) << false;
}

// Today's date is passed in, so the result does not depend on the machine's clock.
void TestUpdateChecker::due()
{
    QFETCH(bool, enabled);
    QFETCH(QString, interval);
    QFETCH(QString, lastCheck);
    QFETCH(QDate, today);
    QFETCH(bool, due);

    QCOMPARE(Update::isCheckDue(enabled, interval, lastCheck, today), due);
}

// "feed" is what isAllowedFeedUrl must return, and "link" what isSafeLink must return. A feed may
// be https with a host, or plain http on a loopback host. A link must be https.
void TestUpdateChecker::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("feed");
    QTest::addColumn<bool>("link");

    QTest::newRow("https") << "https://updates.example/lumivex/versions.json" << true << true;
    // The scheme is compared without regard to case.
    QTest::newRow("upper-case scheme") << "HTTPS://updates.example/" << true << true;
    QTest::newRow("http elsewhere") << "http://updates.example/versions.json" << false << false;
    QTest::newRow("http on loopback") << "http://127.0.0.1:8080/versions.json" << true << false;
    QTest::newRow("http on IPv6 loopback") << "http://[::1]/versions.json" << true << false;
    QTest::newRow("http on localhost") << "http://localhost/versions.json" << true << false;
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("program scheme") << "steam://run/1" << false << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
    // An https address without a host is refused by both checks.
    QTest::newRow("https without host") << "https:///path" << false << false;
    QTest::newRow("relative") << "/downloads" << false << false;
    QTest::newRow("host only") << "downloads.example" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

// Runs both checks on each address. The feed check takes a QUrl, while the link check takes the
// text.
void TestUpdateChecker::addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, feed);
    QFETCH(bool, link);

    QCOMPARE(Update::isAllowedFeedUrl(QUrl(address)), feed);
    QCOMPARE(Update::isSafeLink(address), link);
}

// Checks the built-in feed address, then fetches from the shared server and inspects the path and
// user agent that the server recorded.
void TestUpdateChecker::fetchesFeedWithPathAndUserAgent()
{
    QVERIFY(Update::defaultFeedUrl().scheme() == "https");
    QVERIFY(Update::defaultFeedUrl().path().endsWith("versions.json"));

    const QByteArray feed = R"({"tools":{"lumivex":{"latest":"0.8.0.0"}}})";
    _server->setFeed(feed);
    // The server's records are cleared so only this check's request is compared below.
    _server->paths.clear();
    _server->userAgents.clear();

    Update::UpdateChecker checker;
    // A new checker allows 5000 ms unless setTimeout says otherwise.
    QCOMPARE(checker.timeout(), 5000);
    checker.setUrl(_server->url());
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    // check() starts the transfer and returns; the checker reports itself busy until a signal
    // comes.
    QVERIFY(checker.isChecking());
    QVERIFY(fetched.wait());
    QCOMPARE(failed.count(), 0);
    QCOMPARE(fetched.count(), 1);
    QCOMPARE(fetched.at(0).at(0).toByteArray(), feed);
    QVERIFY(!checker.isChecking());

    // The shared server's url() with no argument points at this path, and the request asks for
    // exactly that path.
    QCOMPARE(_server->paths, QList<QByteArray>({"/lumivex/versions.json"}));
    QCOMPARE(_server->userAgents, QList<QByteArray>({"Lumivex/0.7.0.0 (+https://www.amberloom.example)"}));
}

// Each row gives a server answer, the Failure kind it must cause and the start of the message.
// HTTP error statuses and broken transfers are Unreachable. Answers that came but are not a usable
// feed are Unreadable.
void TestUpdateChecker::failures_data()
{
    QTest::addColumn<FeedServer::Response>("response");
    QTest::addColumn<Update::Failure>("failure");
    QTest::addColumn<QString>("start");

    const auto unreachable = Update::Failure::Unreachable;
    const auto unreadable = Update::Failure::Unreadable;
    const QString tooLarge = "The versions feed could not be read: it is larger than 1 MiB.";
    // The message names the status number, its standard name and the address asked for.
    QTest::newRow("404") << FeedServer::Response{404, "not found", {}, true, true} << unreachable
                         << "HTTP status 404 (Not Found) from https://127.0.0.1:";
    QTest::newRow("500") << FeedServer::Response{500, "", {}, true, true} << unreachable
                         << "HTTP status 500 (Internal Server Error) from https://127.0.0.1:";
    QTest::newRow("401 with a challenge")
        << FeedServer::Response{401, "", {{"WWW-Authenticate", "Basic realm=\"x\""}}, true, true} << unreachable
        << "HTTP status 401 (Unauthorized) from ";
    // 599 has no standard name, so only the number appears.
    QTest::newRow("status without a name") << FeedServer::Response{599, "", {}, true, true} << unreachable
                                           << "HTTP status 599 from https://127.0.0.1:";
    // The status is the cause, not the size of what came with it.
    const QByteArray twoMegabytes(2 * Update::MaximumFeedSize, 'x');
    // The next two rows differ only in the fourth Response field, as the row names show, and both
    // report the status rather than the size.
    QTest::newRow("404 with a 2 MB body") << FeedServer::Response{404, twoMegabytes, {}, true, true} << unreachable
                                          << "HTTP status 404 (Not Found) from ";
    QTest::newRow("404 with 2 MB streamed") << FeedServer::Response{404, twoMegabytes, {}, false, true} << unreachable
                                            << "HTTP status 404 (Not Found) from ";
    // A 300 answer is Unreadable: the server answered, but the checker does not follow it.
    QTest::newRow("300 with a 2 MB body") << FeedServer::Response{300, twoMegabytes, {}, true, true} << unreadable
                                          << "The update server answered with the HTTP status 300, not the feed.";
    // One byte over MaximumFeedSize is refused, whether the size is stated up front or the body is
    // streamed.
    QTest::newRow("declared over 1 MiB")
        << FeedServer::Response{200, QByteArray(Update::MaximumFeedSize + 1, ' '), {}, true, true} << unreadable << tooLarge;
    QTest::newRow("streamed over 1 MiB")
        << FeedServer::Response{200, QByteArray(Update::MaximumFeedSize + 1, ' '), {}, false, true} << unreadable << tooLarge;
    // The server answered, but not with a feed.
    QTest::newRow("304") << FeedServer::Response{304, "", {}, false, true} << unreadable
                         << "The update server answered with the HTTP status 304, not the feed.";
    QTest::newRow("300 without an address") << FeedServer::Response{300, "", {}, true, true} << unreadable
                                            << "The update server answered with the HTTP status 300, not the feed.";
    const QByteArray feed = "{}";
    // Content-Length says 100 but only "{}" arrives. 100 − 2 = 98 bytes are missing, and the
    // transfer's own message counts them.
    QTest::newRow("cut short") << FeedServer::Response{200, feed, {{"Content-Length", "100"}}, false, true} << unreachable
                               << "Transfer closed with 98 bytes remaining to read";
}

// Runs one failures_data answer from the shared server and expects exactly one failed signal, with
// no fetched.
void TestUpdateChecker::failures()
{
    QFETCH(FeedServer::Response, response);
    QFETCH(Update::Failure, failure);
    QFETCH(QString, start);
    _server->setResponse(response);

    Update::UpdateChecker checker;
    checker.setUrl(_server->url());
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    // Waits for the first failure. The count check then makes sure no second failure came with it.
    QVERIFY(failed.wait());
    QCOMPARE(failed.count(), 1);
    const QString error = failed.at(0).at(0).toString();
    QVERIFY2(error.startsWith(start), qPrintable(error));
    QCOMPARE(failed.at(0).at(1).value<Update::Failure>(), failure);
    QCOMPARE(fetched.count(), 0);
    QVERIFY(!checker.isChecking());
}

// Interim 1xx answers come before the real 200 answer.
void TestUpdateChecker::interimAnswersArePassedOver_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("100") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n");
    QTest::newRow("102") << QByteArray("HTTP/1.1 102 Processing\r\n\r\n");
    // This interim answer carries Content-Encoding and Location headers. If they were applied to
    // the final answer, the feed would be unpacked or redirected instead of taken as it is.
    QTest::newRow("103 with headers of its own")
        << QByteArray("HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\nContent-Encoding: br\r\n"
                      "Location: http://elsewhere.example/\r\n\r\n");
    // Two interim answers in a row, the last being 199, the top of the range.
    QTest::newRow("two, 199 last") << QByteArray("HTTP/1.1 103 Early Hints\r\n\r\nHTTP/1.1 199 Misc\r\n\r\n");
}

// The bytes in "before" are sent ahead of the normal answer, and the feed must still arrive whole.
void TestUpdateChecker::interimAnswersArePassedOver()
{
    QFETCH(QByteArray, before);
    FeedServer::Response response{200, "the feed", {}, true, true};
    response.before = before;
    _server->setResponse(response);
    Update::UpdateChecker checker;
    checker.setUrl(_server->url());
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    // Waits for either signal, so that a failure shows its message on the next line instead of
    // ending in a timeout.
    QTRY_VERIFY(fetched.count() + failed.count() > 0);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    QCOMPARE(fetched.at(0).at(0).toByteArray(), QByteArray("the feed"));
}

// A server that takes the request and never answers: the check fails at its
// limit, not before, once and for all.
void TestUpdateChecker::neverAnswering()
{
    // With hold set, the server takes the request and keeps the connection open without answering.
    RawServer::Options options;
    options.hold = true;
    // Empty head and filler: nothing is ever sent back.
    RawServer silent(QByteArray(), QByteArray(), nullptr, options);
    // The transfer's own end is held back: only the limit can end the check.
    HeldTransfers held;
    Update::UpdateChecker checker;
    checker.setUrl(silent.url());
    // 200 ms here matches the 200 ms timer below; the message at the end names this limit.
    checker.setTimeout(200);
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    // A timer of the same length started first runs first: the check has not
    // failed by then.
    int failedAtLimit = -1;
    // PreciseTimer keeps this timer at its exact 200 ms, so it is not rounded to fire after the
    // checker's own timer.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    // Records how many failures there were when the limit came. Zero shows the check did not give
    // up early.
    connect(&limit, &QTimer::timeout, this, [&] { failedAtLimit = int(failed.count()); });
    limit.start(200);
    checker.check();
    // No timer runs until the request is in, however slow the machine.
    const QDeadlineTimer patience(60000);
    // The loop yields without processing events, so neither timer can fire before the request is
    // in. On a slow machine both become due together, and the one started first still runs first.
    while (!silent.isAsked() && !patience.hasExpired())
        QThread::yieldCurrentThread();
    QVERIFY(silent.isAsked());

    // Waits well past the limit, so a slow machine does not turn a late failure into a test
    // failure.
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
    QCOMPARE(failedAtLimit, 0);
    // No header came at all, so the message speaks of the header and names the 200 ms limit.
    QCOMPARE(failed.at(0).at(0).toString(), QString("The update server did not send a complete header within 200 ms."));
    QCOMPARE(failed.at(0).at(1).value<Update::Failure>(), Update::Failure::Unreachable);
    QCOMPARE(fetched.count(), 0);
    QVERIFY(!checker.isChecking());
    // The transfer's own answer, let go now, comes to nothing.
    held.release();
    // Waits for every transfer thread to end. processEvents then delivers anything queued, which
    // must not add a second signal.
    QTRY_COMPARE_WITH_TIMEOUT(Update::Transfer::runningThreads(), 0, 60000);
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(fetched.count(), 0);
}

// The first request is left pending on the shared server; the second check, to another path, must
// be the only one to report.
void TestUpdateChecker::secondCheckSupersedesFirst()
{
    // A response whose last field is false, the same form redirectTargetTimesOut uses for its
    // silent route, keeps the first request waiting.
    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    _server->paths.clear();
    Update::UpdateChecker checker;
    checker.setUrl(_server->url("/first/versions.json"));
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    // Waits until the first request has reached the server, so the second check truly overlaps it.
    QTRY_COMPARE(_server->paths.count(), 1);

    // From here on the server answers "second".
    _server->setFeed("second");
    checker.setUrl(_server->url("/second/versions.json"));
    checker.check();
    QVERIFY(fetched.wait());
    QCOMPARE(fetched.count(), 1);
    QCOMPARE(fetched.at(0).at(0).toByteArray(), QByteArray("second"));
    QCOMPARE(failed.count(), 0);
    // Both requests reached the server, yet only the answer to the second produced a signal.
    QCOMPARE(_server->paths, QList<QByteArray>({"/first/versions.json", "/second/versions.json"}));
}

// A certificate that was never trusted fails verification. The check fails before any request is
// sent, so the server records no path.
void TestUpdateChecker::untrustedCertificate()
{
    const TestCertificate stranger = TestCertificate::make();
    QVERIFY(!stranger.isNull());
    FeedServer server(&stranger);
    server.setFeed(R"({"tools":{"lumivex":{"latest":"9.9"}}})");

    Update::UpdateChecker checker;
    checker.setUrl(server.url());
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QVERIFY(failed.wait());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(fetched.count(), 0);
    QVERIFY(server.paths.isEmpty());
}

// "message" is text the error must contain. The rows cover addresses that are not https, have no
// host, or cannot be read as an address at all.
void TestUpdateChecker::refusedAddressSendsNothing_data()
{
    QTest::addColumn<QString>("address");
    // The address comes as the program's own setting does, from the environment.
    QTest::addColumn<bool>("fromEnvironment");
    QTest::addColumn<QString>("message");
    const QString notHttps = "not an https address";
    QTest::newRow("plain http elsewhere") << "http://updates.amberloom.example/lumivex/versions.json" << false << notHttps;
    QTest::newRow("file") << "file:///etc/hostname" << false << notHttps;
    QTest::newRow("relative") << "versions.json" << false << notHttps;
    QTest::newRow("empty") << "" << false << notHttps;
    QTest::newRow("https without host") << "https:///feed" << false
                                        << "The update feed address \"https:///feed\" has no host.";
    // The space in the host makes the environment value unreadable, and the message quotes the
    // value as given.
    QTest::newRow("unreadable, from the environment")
        << "https://updates.amber loom.example/versions.json" << true
        << "The update feed address \"https://updates.amber loom.example/versions.json\" is not a valid address.";
    // Given as a QUrl, an invalid address has no text to quote, so the message quotes nothing.
    QTest::newRow("unreadable, set as a URL") << "https://[::1/versions.json" << false
                                              << "The update feed address is not a valid address.";
}

// Each address is refused before anything is sent: failed is counted right after check() returns,
// without waiting.
void TestUpdateChecker::refusedAddressSendsNothing()
{
    QFETCH(QString, address);
    QFETCH(bool, fromEnvironment);
    QFETCH(QString, message);
    // The current value is saved, and the scope guard puts it back on every exit from the test, so
    // later tests see the same setting.
    const QByteArray setting = qgetenv("LUMIVEX_UPDATE_URL");
    const auto restore = qScopeGuard([setting] { qputenv("LUMIVEX_UPDATE_URL", setting); });
    if (fromEnvironment)
        qputenv("LUMIVEX_UPDATE_URL", address.toUtf8());
    Update::UpdateChecker checker;
    // When the address comes from the environment, setUrl is left out, so the checker takes the
    // environment value.
    if (!fromEnvironment)
        checker.setUrl(QUrl(address));
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    // The refusal is signalled from inside check() itself, so no event loop is needed here.
    QCOMPARE(failed.count(), 1);
    const QString error = failed.at(0).at(0).toString();
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!checker.isChecking());
    QCOMPARE(fetched.count(), 0);
}

void TestUpdateChecker::plainHttpOnLoopback()
{
    FeedServer plain;
    plain.setFeed("plain");
    Update::UpdateChecker checker;
    checker.setUrl(plain.url());
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    checker.check();
    QVERIFY(fetched.wait());
    QCOMPARE(fetched.at(0).at(0).toByteArray(), QByteArray("plain"));
}

// Three cases in turn: an absolute redirect to another TLS server, a relative redirect on the same
// server, and a redirect from https to plain http, which is refused.
void TestUpdateChecker::redirects()
{
    FeedServer plain;
    plain.setFeed("downgraded");
    FeedServer target(&_trusted);
    target.setFeed("moved");
    Update::UpdateChecker checker;
    checker.setUrl(_server->url());
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);

    // A 301 from the shared server points at target's /moved.json, and the feed is fetched from
    // there.
    _server->setResponse(FeedServer::Response{301, "", {{"Location", target.url("/moved.json").toEncoded()}}, true, true});
    checker.check();
    QVERIFY(fetched.wait());
    QCOMPARE(fetched.at(0).at(0).toByteArray(), QByteArray("moved"));
    QCOMPARE(target.paths, QList<QByteArray>({"/moved.json"}));

    // A relative address stays on the server that sent it.
    target.paths.clear();
    // "../feeds/versions.json" resolved against /lumivex/versions.json gives /feeds/versions.json
    // on the same server, and 307 is followed too.
    target.setRedirect("/lumivex/versions.json", QUrl("../feeds/versions.json"), 307);
    target.setRoute("/feeds/versions.json", FeedServer::Response{200, "nearby", {}, true, true});
    checker.setUrl(target.url());
    checker.check();
    QVERIFY(fetched.wait());
    // The second fetched signal belongs to this check.
    QCOMPARE(fetched.at(1).at(0).toByteArray(), QByteArray("nearby"));
    QCOMPARE(target.paths, QList<QByteArray>({"/lumivex/versions.json", "/feeds/versions.json"}));
    checker.setUrl(_server->url());

    // The shared https server redirects to plain http. Even though that address is on loopback,
    // the hop is refused and plain is never asked.
    _server->setResponse(FeedServer::Response{302, "", {{"Location", plain.url().toEncoded()}}, true, true});
    checker.check();
    QVERIFY(failed.wait());
    QVERIFY(failed.at(0).at(0).toString().contains("not an https address"));
    // A refused redirect is Unreadable, and the fetched count stays at the two earlier successes.
    QCOMPARE(failed.at(0).at(1).value<Update::Failure>(), Update::Failure::Unreadable);
    QCOMPARE(fetched.count(), 2);
    QVERIFY(plain.paths.isEmpty());
}

// Each list is a cycle of paths that redirect to one another.
void TestUpdateChecker::redirectLoopFails_data()
{
    QTest::addColumn<QByteArrayList>("hops");
    QTest::newRow("to itself") << QByteArrayList{"/loop/versions.json"};
    QTest::newRow("between two") << QByteArrayList{"/a/versions.json", "/b/versions.json"};
}

void TestUpdateChecker::redirectLoopFails()
{
    QFETCH(QByteArrayList, hops);
    FeedServer server(&_trusted);
    server.setFeed(R"({"tools":{"lumivex":{"latest":"9.9"}}})");
    // Path i redirects to path i+1, and the last back to the first; with one path, it redirects to
    // itself.
    for (qsizetype i = 0; i < hops.size(); ++i)
        server.setRedirect(hops.at(i), server.url(hops.at((i + 1) % hops.size())));

    Update::UpdateChecker checker;
    checker.setUrl(server.url(hops.first()));
    // 20 s is far more than the hops take, so the redirect limit ends the check, not the time.
    checker.setTimeout(20000);
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() + failed.count() > 0, 20000);
    // An empty body would read as "up to date" and count as a completed check.
    QCOMPARE(fetched.count(), 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QString("The versions feed redirected too often (more than 10 times)."));
    QCOMPARE(failed.at(0).at(1).value<Update::Failure>(), Update::Failure::Unreadable);
    QVERIFY(!checker.isChecking());
    // The server sees the first request plus one for each redirect followed before the limit stops
    // the check.
    QCOMPARE(server.paths.size(), Update::MaximumRedirects + 1);
}

// The server sends a chunked header and then blank chunks without end; only the size limit can
// stop the read.
void TestUpdateChecker::endlessFeedStopsAtTheLimit()
{
    // chunkedHead() is sent once, and blankChunk() is repeated as filler.
    RawServer endless(RawServer::chunkedHead(), RawServer::blankChunk());
    Update::UpdateChecker checker;
    checker.setUrl(endless.url());
    // Far beyond what reading a megabyte takes on any machine: the limit, not
    // the deadline, must end the check.
    checker.setTimeout(60000);
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
    QCOMPARE(fetched.count(), 0);
    // An endless chunked body is reported as too large, like a stated size over the limit.
    QCOMPARE(failed.at(0).at(0).toString(), QString("The versions feed could not be read: it is larger than 1 MiB."));
    QCOMPARE(failed.at(0).at(1).value<Update::Failure>(), Update::Failure::Unreadable);
    // What the server got rid of is what the program holds, or the socket
    // buffers between them: never much beyond the limit.
    QVERIFY2(endless.streamed() < 16 * Update::MaximumFeedSize, qPrintable(QString::number(endless.streamed())));
}

// "start" and "rest" are parts the message must begin with and contain. "full" is text that must
// appear whole in some log line. The message stays short while the log keeps everything.
void TestUpdateChecker::serverTextsStayShort_data()
{
    QTest::addColumn<FeedServer::Response>("response");
    QTest::addColumn<QByteArray>("redirectTo");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("full");
    QTest::addColumn<Update::Failure>("failure");

    const auto unreachable = Update::Failure::Unreachable;
    const auto unreadable = Update::Failure::Unreadable;
    // Longer than a header line may be: refused whole, and nothing of it quoted.
    const QString tooLarge = "The update server sent a header larger than the program reads.";
    // The sixth Response field is the reason phrase, here one million bytes.
    FeedServer::Response reason{404, "", {}, true, true, QByteArray(1000000, 'x')};
    QTest::newRow("1 MB reason phrase") << reason << QByteArray() << tooLarge << "" << tooLarge << unreadable;

    // The status is named by its number; the server's name for it is not quoted.
    const QString notFound = "HTTP status 404 (Not Found) from http://127.0.0.1:";
    // 90000 bytes fit within the header the checker reads. The answer is taken as a 404, and the
    // message gives the standard name, not the server's.
    reason.reason = QByteArray(90000, 'x');
    QTest::newRow("90 KB reason phrase") << reason << QByteArray() << notFound << "/lumivex/versions.json" << notFound
                                         << unreachable;
    // Control characters in the reason phrase never reach the message, since the phrase is not
    // quoted.
    reason.reason = "Not\x0b Found\x1b[2J" + QByteArray(200, '\x7f');
    QTest::newRow("control characters in the reason") << reason << QByteArray() << notFound << "/lumivex/versions.json"
                                                      << notFound << unreachable;

    // A 60000-character address is quoted only in part: the message keeps its start and its
    // closing words, and the log holds it whole.
    const QByteArray address = "http://updates.example/" + QByteArray(60000, 'a');
    QTest::newRow("60 KB redirect address")
        << FeedServer::Response{302, "", {{"Location", address}}, true, true} << QByteArray()
        << "The update server redirected to \"http://updates.example/aaa" << "\", which is not an https address."
        << QString::fromLatin1(address) << unreadable;

    // What went wrong at a redirect's target is said to be the target's, in
    // plain words; the log keeps the library's own.
    FeedServer::Response http2{200, "{}", {}, true, true, "OK"};
    // The HTTP/2 frames go ahead of the answer. redirectTo is a path on the same server, so the
    // frames come from the redirect's target.
    http2.before = RawServer::frame(4, 0, 0) + RawServer::frame(7, 0, 0, QByteArray("\0\0\0\0\0\0\0\1", 8));
    QTest::newRow("HTTP/2 frames at the redirect target")
        << http2 << QByteArray("/h2/versions.json") << "The update server redirected to \"http://127.0.0.1:"
        << "/h2/versions.json\", which did not answer in HTTP/1.1, the only version the program speaks; it may speak "
           "only HTTP/2."
        << "the reply starts with 00 00 00 04 00 00 00 00 00" << unreadable;
    // The .invalid domain is reserved and never resolves. The message names the host, and the log
    // keeps the library's own text.
    QTest::newRow("redirect target without an address")
        << FeedServer::Response{200, "{}", {}, true, true} << QByteArray("https://nowhere.invalid/versions.json")
        << "The update server redirected to \"https://nowhere.invalid/versions.json\", but no address could be found "
           "for the name \"nowhere.invalid\"."
        << "" << "Could not resolve host: nowhere.invalid" << unreachable;

    // The library's reason, longer than a quoted text, is kept whole: this
    // certificate names 127.0.0.1 only.
    QUrl byName = _server->url();
    byName.setHost("localhost");
    const QString mismatch = "SSL: no alternative certificate subject name matches target host name 'localhost'";
    QTest::newRow("library's reason at a redirect target")
        << FeedServer::Response{200, "{}", {}, true, true} << byName.toEncoded()
        << QString("The update server redirected to \"%1\", where the transfer failed: ").arg(byName.toString())
        << mismatch << mismatch << unreachable;

    // The message names the address too.
    const QByteArray path = "/" + QByteArray(60000, 'b');
    // The redirect goes to a 60000-byte path that answers 404. The message quotes a shortened
    // path, and the log keeps it whole.
    QTest::newRow("404 at a 60 KB address")
        << FeedServer::Response{404, "", {}, true, true, "Gone"} << path << notFound << "/bbbbbbb"
        << QString::fromLatin1(path) << unreachable;
}

// Runs one row against a plain FeedServer, collecting every log message, then checks the length
// and characters of the message and that the log holds the full text.
void TestUpdateChecker::serverTextsStayShort()
{
    QFETCH(FeedServer::Response, response);
    QFETCH(QByteArray, redirectTo);
    QFETCH(QString, start);
    QFETCH(QString, rest);
    QFETCH(QString, full);
    QFETCH(Update::Failure, failure);

    // Static because a QtMessageHandler is a plain function pointer, so the lambda may not capture
    // anything.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        logged << text;
    });
    FeedServer plain;
    plain.setResponse(response);
    // Only rows with a target redirect the feed's path; the others answer it directly.
    if (!redirectTo.isEmpty())
        plain.setRedirect("/lumivex/versions.json", QUrl(QString::fromLatin1(redirectTo)));
    Update::UpdateChecker checker;
    checker.setUrl(plain.url());
    // Never reached: each of these ends long before.
    checker.setTimeout(60000);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    const bool done = failed.wait(60000);
    // The previous handler is restored before QVERIFY can return early, so a failing row leaves no
    // handler of its own behind.
    qInstallMessageHandler(previous);
    QVERIFY(done);

    // The sentence stays whole; only what it quotes is shortened.
    const QString error = failed.at(0).at(0).toString();
    QVERIFY2(error.startsWith(start) && error.contains(rest), qPrintable(error.left(400)));
    // MaximumErrorLength bounds every message, whatever the server sent.
    QVERIFY2(error.size() <= Update::MaximumErrorLength, qPrintable(QString::number(error.size())));
    // No layout control character, as isLayoutControl judges, may appear in what the user sees.
    for (const QChar character : error)
        QVERIFY2(!isLayoutControl(character.unicode()), qPrintable(error));
    QCOMPARE(failed.at(0).at(1).value<Update::Failure>(), failure);
    // The log keeps all the message quotes.
    QVERIFY(std::any_of(logged.cbegin(), logged.cend(), [&](const QString &line) { return line.contains(full); }));
}

// Each row gives a Content-Encoding, the body sent under it, and the exact message, which is empty
// when the feed must come through unpacked.
void TestUpdateChecker::compressedFeeds_data()
{
    using Packed::compressed;
    using Packed::Format;
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    const QByteArray feed = R"({"tools":{"lumivex":{"latest":"0.8.0.0","channel":"stable"}}})";
    // "deflate" is sent in zlib format, and "X-GZIP" shows that the name is matched without regard
    // to case.
    QTest::newRow("gzip") << QByteArray("gzip") << compressed(feed, Format::Gzip) << "";
    QTest::newRow("deflate") << QByteArray("deflate") << compressed(feed, Format::Zlib) << "";
    QTest::newRow("x-gzip in capitals") << QByteArray("X-GZIP") << compressed(feed, Format::Gzip) << "";
    QTest::newRow("identity") << QByteArray("identity") << feed << "";
    // Two gzip members one after the other unpack to the whole feed.
    QTest::newRow("two gzip members") << QByteArray("gzip")
                                      << compressed(feed.left(20), Format::Gzip) + compressed(feed.mid(20), Format::Gzip) << "";

    const QString start = "The versions feed could not be read: it was sent compressed as ";
    QTest::newRow("unknown encoding") << QByteArray("br") << feed << start + "\"br\", which the program cannot unpack.";
    // Two encodings are refused, even though each alone is known.
    QTest::newRow("two encodings") << QByteArray("gzip, deflate") << compressed(compressed(feed, Format::Zlib), Format::Gzip)
                                   << start + "\"gzip, deflate\", which the program cannot unpack.";
    // The reason in parentheses is the unpacker's own reason for refusing the data.
    QTest::newRow("not packed at all, gzip") << QByteArray("gzip") << QByteArray("{\"tools\": not packed at all}")
                                             << start + "\"gzip\", but its data could not be unpacked (incorrect header check).";
    QTest::newRow("not packed at all, deflate") << QByteArray("deflate") << QByteArray("{\"tools\": not packed at all}")
                                                << start + "\"deflate\", but its data could not be unpacked (incorrect header check).";
    // The gzip trailer is the CRC-32 in the four bytes from size − 8, then the length in the last
    // four. Byte size − 6 lies in the CRC, and XOR with 0x55 changes it, so the data check fails.
    QByteArray damaged = compressed(feed, Format::Gzip);
    damaged[damaged.size() - 6] = char(damaged.at(damaged.size() - 6) ^ 0x55);
    QTest::newRow("wrong check sum") << QByteArray("gzip") << damaged
                                     << start + "\"gzip\", but its data could not be unpacked (incorrect data check).";
    // Dropping the last 10 bytes removes the 8-byte trailer and part of the data, which counts as
    // cut short. An empty deflate body counts the same way.
    QTest::newRow("cut short") << QByteArray("gzip") << compressed(feed, Format::Gzip).chopped(10)
                               << start + "\"gzip\", and the compressed data were cut short.";
    QTest::newRow("empty") << QByteArray("deflate") << QByteArray() << start + "\"deflate\", and the compressed data were cut short.";
    // 64 MiB of zero bytes packs small but unpacks far past the limit, so unpacking must stop at 1
    // MiB of output.
    QTest::newRow("gzip bomb") << QByteArray("gzip") << compressed(QByteArray(64 * 1024 * 1024, '\0'), Format::Gzip)
                               << "The versions feed could not be read: it is larger than 1 MiB once unpacked.";
    QTest::newRow("deflate bomb") << QByteArray("deflate") << compressed(QByteArray(64 * 1024 * 1024, '\0'), Format::Zlib)
                                  << "The versions feed could not be read: it is larger than 1 MiB once unpacked.";
    // The sentence is kept whole and the server's name for its encoding shortened.
    const QByteArray name(400, 'z');
    // The 400-character name is quoted as MaximumQuotedLength − 1 characters plus an ellipsis, and
    // the rest of the sentence stays.
    QTest::newRow("400-character encoding") << name << feed
                                            << start + "\"" + QString(Update::MaximumQuotedLength - 1, 'z') + QChar(0x2026)
                                                   + "\", which the program cannot unpack.";
}

// Serves each body with its Content-Encoding from a plain server and checks either the unpacked
// feed or the exact message.
void TestUpdateChecker::compressedFeeds()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);

    FeedServer plain;
    plain.setResponse(FeedServer::Response{200, body, {{"Content-Encoding", encoding}}, true, true});
    Update::UpdateChecker checker;
    checker.setUrl(plain.url());
    // Never reached: each of these ends long before.
    checker.setTimeout(60000);
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() + failed.count() > 0, 60000);
    if (error.isEmpty()) {
        QCOMPARE(failed.count(), 0);
        // The feed comes through byte for byte as before packing.
        QCOMPARE(fetched.at(0).at(0).toByteArray(), QByteArray(R"({"tools":{"lumivex":{"latest":"0.8.0.0","channel":"stable"}}})"));
    } else {
        QCOMPARE(fetched.count(), 0);
        QCOMPARE(failed.at(0).at(0).toString(), error);
        QVERIFY(error.size() <= Update::MaximumErrorLength);
        QCOMPARE(failed.at(0).at(1).value<Update::Failure>(), Update::Failure::Unreadable);
    }
    QVERIFY(!checker.isChecking());
}

// "head" is sent as given, and "filler", when not empty, is repeated after it without end. "hold"
// keeps the connection open, and "timeout" is the checker's limit. A message is expected, or none
// when the feed of "size" bytes is taken.
void TestUpdateChecker::rawReplies_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<int>("timeout");
    // Empty when the feed is taken, of `size` bytes.
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("size");

    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const qint64 limit = Update::MaximumFeedSize;
    const QByteArray full(limit, ' ');
    // Exactly MaximumFeedSize bytes are accepted, with a stated length and as one chunk whose size
    // is written in hex.
    QTest::newRow("exactly 1 MiB") << ok + "Content-Length: " + QByteArray::number(limit) + "\r\n\r\n" + full
                                   << QByteArray() << false << 60000 << "" << limit;
    QTest::newRow("exactly 1 MiB, chunked")
        << ok + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(limit, 16) + "\r\n" + full + "\r\n0\r\n\r\n"
        << QByteArray() << false << 60000 << "" << limit;
    // Headers whose names only begin with Content-Encoding are not taken as it, so the feed
    // arrives unpacked.
    QTest::newRow("a header named longer than Content-Encoding")
        << ok + "Content-Encoding-Hint: br\r\nContent-Encodings: gzip\r\nContent-Length: 2\r\n\r\n{}" << QByteArray()
        << false << 60000 << "" << qint64(2);
    // Refused at the header: what follows is too short, which a reader of
    // the body would report instead.
    QTest::newRow("declared over 1 MiB, little sent")
        << ok + "Content-Length: " + QByteArray::number(limit + 1) + "\r\n\r\n{}" << QByteArray() << false << 60000
        << "The versions feed could not be read: it is larger than 1 MiB." << qint64(-1);
    // One byte of the stated 100 arrives, then nothing. With the header complete, the message
    // speaks of the feed, not the header, and names the 300 ms limit.
    QTest::newRow("body stalls after the header") << ok + "Content-Length: 100\r\n\r\n{" << QByteArray() << true << 300
                                                  << "The update server did not send the whole feed within 300 ms."
                                                  << qint64(-1);
    // After the last chunk, trailer lines of over 1000 bytes each follow without end. The header
    // limit covers trailers too.
    QTest::newRow("endless trailers")
        << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n"
        << "X-Trailer: " + QByteArray(1000, 't') + "\r\n" << false << 60000
        << "The update server sent a header larger than the program reads." << qint64(-1);
    // 101 is an interim status; as the final answer it is refused instead of being skipped.
    QTest::newRow("101 as the final answer")
        << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: other\r\nConnection: Upgrade\r\n\r\n{}") << QByteArray()
        << false << 60000 << "The update server answered with the interim HTTP status 101 as its final answer, not the feed."
        << qint64(-1);
    // The status line is read strictly. The next three rows refuse "http" in lower case, a reason
    // joined to the code, and a tab in place of the space, each quoted in the message.
    QTest::newRow("status line in lower case")
        << QByteArray("http/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}") << QByteArray() << false << 60000
        << "The update server sent a status line the program cannot read (\"http/1.1 200 OK\")." << qint64(-1);
    QTest::newRow("reason joined to the code")
        << QByteArray("HTTP/1.1 200OK\r\nContent-Length: 2\r\n\r\n{}") << QByteArray() << false << 60000
        << "The update server sent a status line the program cannot read (\"HTTP/1.1 200OK\")." << qint64(-1);
    // The tab is shown as U+FFFD in the quote, so no control character reaches the user.
    QTest::newRow("reason after a tab")
        << QByteArray("HTTP/1.1 200\tOK\r\nContent-Length: 2\r\n\r\n{}") << QByteArray() << false << 60000
        << QString::fromUtf8("The update server sent a status line the program cannot read (\"HTTP/1.1 200\uFFFDOK\").")
        << qint64(-1);
    // Location cannot be read as an address. The space and the control byte appear escaped as %20
    // and %01.
    QTest::newRow("invalid redirect address")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: https://[::1/feed \x01\r\nContent-Length: 0\r\n\r\n") << QByteArray()
        << false << 60000 << "The update server redirected to \"https://[::1/feed%20%01\", which is not a valid address."
        << qint64(-1);
    // Its own escapes are shown as the server wrote them, not escaped again.
    QTest::newRow("redirect address with escapes of its own")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://evil%E2%80%AE.example/x\r\nContent-Length: 0\r\n\r\n")
        << QByteArray() << false << 60000
        << "The update server redirected to \"http://evil%E2%80%AE.example/x\", which is not a valid address."
        << qint64(-1);
    // An https Location without a host has its own message.
    QTest::newRow("redirect address with no host")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: https:///feed\r\nContent-Length: 0\r\n\r\n") << QByteArray()
        << false << 60000 << "The update server redirected to \"https:///feed\", an address with no host." << qint64(-1);
    // The %zz is not a valid escape, yet the address is quoted as sent, and it is refused only
    // because it is not https.
    QTest::newRow("refused redirect address with a stray percent")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://updates.example/a%20b%zz\r\nContent-Length: 0\r\n\r\n")
        << QByteArray() << false << 60000
        << "The update server redirected to \"http://updates.example/a%20b%zz\", which is not an https address."
        << qint64(-1);
    // Only a reply that starts as an HTTP/2 server's does is said to be one.
    const QString noStatusLine = "The update server did not answer in HTTP/1.1, the only version the program speaks: "
                                 "its reply does not start with a status line.";
    // Bytes that do not begin with a status line are named as such, whatever they are.
    QTest::newRow("reply without a status line") << QByteArray("{\"tools\": {}}\n") << QByteArray() << false << 60000
                                                  << noStatusLine << qint64(-1);
    QTest::newRow("TLS alert on a plain connection") << QByteArray("\x15\x03\x01\x00\x02\x02\x46", 7) << QByteArray()
                                                     << false << 60000 << noStatusLine << qint64(-1);
    QTest::newRow("binary junk") << QByteArray("\x00\x00\x00\x04\x01\x00\x00\x00\x00\xff\xfe", 11) << QByteArray()
                                 << false << 60000 << noStatusLine << qint64(-1);
    // A server that speaks HTTP/2 alone: its settings, then its refusal.
    QTest::newRow("HTTP/2 frames in place of an answer")
        << RawServer::frame(4, 0, 0) + RawServer::frame(7, 0, 0, QByteArray("\0\0\0\0\0\0\0\1", 8)) << QByteArray()
        << false << 60000
        << "The update server did not answer in HTTP/1.1, the only version the program speaks; it may speak only HTTP/2."
        << qint64(-1);
}

// Serves one rawReplies_data head from a RawServer and checks the size of the feed taken, or the
// exact message.
void TestUpdateChecker::rawReplies()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    QFETCH(bool, hold);
    QFETCH(int, timeout);
    QFETCH(QString, message);
    QFETCH(qint64, size);

    RawServer::Options options;
    options.hold = hold;
    RawServer raw(head, filler, nullptr, options);
    Update::UpdateChecker checker;
    checker.setUrl(raw.url());
    checker.setTimeout(timeout);
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() + failed.count() > 0, 60000);
    if (message.isEmpty()) {
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        // Only the size is compared, since the bodies here are long runs of spaces.
        QCOMPARE(fetched.at(0).at(0).toByteArray().size(), size);
    } else {
        QCOMPARE(fetched.count(), 0);
        QCOMPARE(failed.at(0).at(0).toString(), message);
    }
    // An endless reply costs what an endless header does: the connection is
    // closed long before the server's own limits.
    if (!filler.isEmpty()) {
        // For the rows with endless filler, the amount sent stays bounded, and the checker itself
        // closes the connection.
        QVERIFY2(raw.streamed() < 16 * Update::MaximumFeedSize, qPrintable(QString::number(raw.streamed())));
        QTRY_VERIFY_WITH_TIMEOUT(raw.isClosedByClient(), 15000);
    }
    QVERIFY(!checker.isChecking());
}

// /a.json answers at once, and /b.json and /c.json each wait 350 ms. 350 + 350 = 700 ms is over
// the 600 ms limit, though each hop alone is under it.
void TestUpdateChecker::redirectHopsShareOneLimit()
{
    // Each hop well within the limit, all three beyond it. The first answers
    // at once, so that however slow a busy machine is, the time runs out at
    // a redirect's target.
    FeedServer server;
    FeedServer::Response first{302, "", {{"Location", server.url("/b.json").toEncoded()}}, true, true};
    FeedServer::Response second{302, "", {{"Location", server.url("/c.json").toEncoded()}}, true, true};
    second.delay = 350;
    FeedServer::Response last{200, "{}", {}, true, true};
    last.delay = 350;
    server.setRoute("/a.json", first);
    server.setRoute("/b.json", second);
    server.setRoute("/c.json", last);

    Update::UpdateChecker checker;
    checker.setUrl(server.url("/a.json"));
    // One 600 ms limit covers the whole chain of hops, not each hop.
    checker.setTimeout(600);
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() + failed.count() > 0, 20000);
    QCOMPARE(fetched.count(), 0);
    // Whichever hop the time ran out at, it is named.
    const QString error = failed.at(0).at(0).toString();
    // The message names the redirect target where the time ran out and the 600 ms limit.
    QVERIFY2(error.startsWith("The update server redirected to \"http://127.0.0.1:")
                 && error.endsWith(" within 600 ms."),
             qPrintable(error));
}

// A TLS RawServer answers HTTP/1.1 with a two-byte feed and holds HTTP/2 frames as filler. The
// check must stay on HTTP/1.1, and a second check must not wait for the first one's thread.
void TestUpdateChecker::http2ControlFrameFlood()
{
    // After the header of a success, empty data and frames of a type no one
    // knows: all legal, none of them data.
    const QByteArray flood = (RawServer::frame(0, 0, 1) + RawServer::frame(0xee, 0, 0, QByteArray(8, 'f'))).repeated(4096);
    RawServerOptions options;
    options.http2Filler = flood;
    const QByteArray feed = "{}";
    RawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n" + feed, QByteArray(), &_trusted,
                  options);
    Update::UpdateChecker checker;
    checker.setUrl(raw.url());
    checker.setTimeout(1000);
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    // Made before check(), so the first check's transfer thread is held at its hand-over.
    HeldTransfers held;
    checker.check();
    // The flood has begun, or the check has ended.
    QTRY_VERIFY_WITH_TIMEOUT(raw.streamed() > Update::MaximumFeedSize || fetched.count() + failed.count() > 0, 60000);

    // Another check while the server floods returns while the first one's
    // thread is held: the window never waits for it.
    _server->setFeed("second");
    // The second check goes to the shared server, which now answers "second".
    checker.setUrl(_server->url());
    const qsizetype before = fetched.count();
    checker.check();
    // passed() is still 0 after check() returned, so the call did not wait for the held thread.
    QCOMPARE(held.passed(), 0);
    held.release();
    // Once released, the second check's answer arrives as the latest fetched signal.
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() > before, 60000);
    QCOMPARE(fetched.last().at(0).toByteArray(), QByteArray("second"));
    // The feed is a few hundred bytes: HTTP/1.1 is all the check speaks.
    QVERIFY(!raw.tookHttp2());
}

namespace {

// Set in the copy of this test that runs in a network of its own.
const char silentResolverVariable[] = "LUMIVEX_TEST_SILENT_RESOLVER";

// In the child, before it runs: a network and mounts of its own, where the
// only name server is one on its loopback that never answers.
void enterSilentNetwork(const QByteArray &resolverFile)
{
    // Runs in the child between fork and exec, so it reports with write() and _exit() only. Exit
    // code 77 tells the parent that the namespace could not be made.
    const auto leave = [](const char *what) {
        const char *reason = std::strerror(errno);
        [[maybe_unused]] ssize_t written = ::write(2, what, std::strlen(what));
        written = ::write(2, reason, std::strlen(reason));
        written = ::write(2, "\n", 1);
        ::_exit(77);
    };
    // A new network namespace has only a loopback device, which starts down. A new mount namespace
    // keeps the bind mount below from reaching the rest of the system.
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        leave("unshare: ");
    // Makes every mount private, so the bind mount does not spread back to the parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        leave("mount private: ");
    // Lays the temporary resolver file over /etc/resolv.conf for this child alone.
    if (::mount(resolverFile.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        leave("bind resolv.conf: ");
    const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    // The request is zero-filled, and copying at most IFNAMSIZ − 1 bytes keeps the name
    // terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    request.ifr_flags = IFF_UP;
    if (control < 0 || ::ioctl(control, SIOCSIFFLAGS, &request) != 0)
        leave("loopback up: ");
    ::close(control);
}

} // namespace

// Runs twice. With the variable unset, it starts this program as a child that has the variable set
// and a private network; run that way, it performs the check there.
void TestUpdateChecker::silentNameServer()
{
    if (qEnvironmentVariableIsEmpty(silentResolverVariable)) {
        // Glibc waits its longest for this server, at least 150 s, far
        // beyond every limit here.
        QTemporaryFile resolver;
        QVERIFY(resolver.open());
        // timeout:30 with attempts:5 means the resolver may wait 30 × 5 = 150 s for an answer.
        resolver.write("nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
        resolver.close();
        // encodeName turns the path into the bytes the file system uses, as mount() needs.
        const QByteArray resolverFile = QFile::encodeName(resolver.fileName());
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(silentResolverVariable, "1");
        child.setProcessEnvironment(environment);
        // The modifier runs in the child before exec, so only the child gets the new network and
        // mounts.
        child.setChildProcessModifier([resolverFile] { enterSilentNetwork(resolverFile); });
        // The child runs only this slot of this class, under the name the class was registered
        // with below.
        child.start(QCoreApplication::applicationFilePath(), {"TestUpdateChecker", "silentNameServer"});
        // Well below the name server's 150 s: the child must not wait for
        // it, not even to exit.
        const bool ended = child.waitForFinished(90000);
        const QByteArray output = child.readAll();
        if (!ended) {
            child.kill();
            child.waitForFinished();
            QFAIL(qPrintable("Still running after 90 s:\n" + output));
        }
        // Exit code 77 comes from enterSilentNetwork when the system gives no namespace, which
        // skips the test rather than failing it.
        if (child.exitCode() == 77)
            QSKIP(qPrintable("No network namespace of its own here: " + output.trimmed()));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        return;
    }

    // The child binds port 53 on loopback and never reads or answers, so each lookup waits.
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 53));
    Update::UpdateChecker checker;
    // The .test domain is reserved, so the lookup must go to the silent name server.
    checker.setUrl(QUrl("https://updates.lumivex.test/versions.json"));
    checker.setTimeout(1000);
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    HeldTransfers held;
    checker.check();
    // A datagram waiting on port 53 shows the lookup has begun.
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingDatagrams(), 60000);
    // A second check while the first one's lookup is pending returns while
    // the first one's thread is held: the window never waits for a lookup.
    checker.check();
    // passed() is still 0, so the second check() returned while the first transfer was held in its
    // lookup.
    QCOMPARE(held.passed(), 0);
    held.release();
    // The limit holds for the lookup too: the name server keeps it far longer.
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(fetched.count(), 0);
    // The time ran out before any connection, so the message says the server could not be reached
    // and names the 1000 ms limit.
    QCOMPARE(failed.at(0).at(0).toString(), QString("The update server could not be reached within 1000 ms."));
    QVERIFY(!checker.isChecking());
}

// Each row sends a server text holding the same control bytes: in a Content-Encoding, in a
// redirect address (raw and escaped), or in a certificate's name. The message must begin with
// "start".
void TestUpdateChecker::serverControlsStayOutOfTheLog_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("commonName");
    QTest::addColumn<QString>("start");

    // The bytes are placed into a header, an address and a certificate name below, as the rows
    // show.
    const QByteArray controls = "\x1b[31m\x07\x7f\xc2\x9b" "2J\xe2\x80\xae\x9b";
    QTest::newRow("content encoding")
        << "HTTP/1.1 200 OK\r\nContent-Encoding: br" + controls + "\r\nContent-Length: 2\r\n\r\n{}" << QByteArray()
        << "The versions feed could not be read: it was sent compressed as \"br";
    QTest::newRow("redirect address")
        << "HTTP/1.1 302 Found\r\nLocation: http://updates.example/" + controls + "%1B%07%C2%9B%E2%80%AE\r\nContent-Length: 0\r\n\r\n"
        << QByteArray() << "The update server redirected to \"http://updates.example/";
    // The library's text is UTF-8, and quotes the certificate's name.
    QTest::newRow("certificate name") << QByteArray() << "Zo\xc3\xab " + controls << "SSL: certificate subject name 'Zo\u00eb ";
}

// Captures the log, runs the check, then checks every logged line and the message for layout
// control characters.
void TestUpdateChecker::serverControlsStayOutOfTheLog()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, commonName);
    QFETCH(QString, start);

    TestCertificate named;
    if (!commonName.isEmpty()) {
        named = TestCertificate::make("/CN=" + commonName, false);
        QVERIFY(!named.isNull());
        // Trusted so that the handshake gets far enough for the library to judge, and quote, the
        // subject name.
        named.trust();
    }
    // Scope guards run in reverse order on every exit: the log handler is restored first, then
    // _trusted is trusted again for the later tests.
    const auto trustAgain = qScopeGuard([this] { _trusted.trust(); });
    static QStringList logged;
    logged.clear();
    // Static for the same reason as in serverTextsStayShort: the handler cannot capture.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        logged << text;
    });
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    // Without a named certificate, the raw server speaks plain http.
    RawServer raw(head, QByteArray(), named.isNull() ? nullptr : &named);
    Update::UpdateChecker checker;
    checker.setUrl(raw.url());
    checker.setTimeout(60000);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);

    const QString error = failed.at(0).at(0).toString();
    QVERIFY2(error.startsWith(start), qPrintable(error));
    QVERIFY(!logged.isEmpty());
    // The message is checked along with every log line.
    QStringList texts = logged;
    texts << error;
    for (const QString &text : std::as_const(texts)) {
        for (const QChar character : text)
            QVERIFY2(!isLayoutControl(character.unicode()), text.toUtf8().toPercentEncoding(" :'/").constData());
    }
}

// "location" is the Location header as the server sends it, and "path" is what the server must
// then be asked for.
void TestUpdateChecker::redirectIsRequestedAsSent_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("stray percent") << QByteArray("/moved%20here/feed%zz.json") << QByteArray("/moved%20here/feed%zz.json");
    QTest::newRow("escaped percent, lower-case escape")
        << QByteArray("/a%2525b/c%2fd.json") << QByteArray("/a%2525b/c%2fd.json");
    // "../x%zz%41.json" from /lumivex/versions.json resolves to /x%zz%41.json. Neither the stray
    // %zz nor %41 is decoded.
    QTest::newRow("relative, stray percent") << QByteArray("../x%zz%41.json") << QByteArray("/x%zz%41.json");
    // %1 is replaced with the server's port before the row is used; the "%%" stays as sent.
    QTest::newRow("absolute, stray percent") << QByteArray("http://127.0.0.1:%1/%%/y%20.json")
                                             << QByteArray("/%%/y%20.json");
}

// The target is asked for as the server wrote it, its escapes kept.
void TestUpdateChecker::redirectIsRequestedAsSent()
{
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, path);
    FeedServer plain;
    // Puts the plain server's port into the absolute row's address.
    location.replace("%1", QByteArray::number(plain.url().port()));
    plain.setRoute("/lumivex/versions.json", FeedServer::Response{302, "", {{"Location", location}}, true, true});
    plain.setRoute(path, FeedServer::Response{200, "moved", {}, true, true});
    Update::UpdateChecker checker;
    checker.setUrl(plain.url());
    checker.setTimeout(60000);
    QSignalSpy fetched(&checker, &Update::UpdateChecker::fetched);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QTRY_VERIFY_WITH_TIMEOUT(fetched.count() + failed.count() > 0, 60000);
    // The server saw the target path byte for byte as the Location gave it.
    QCOMPARE(plain.paths, QList<QByteArray>({"/lumivex/versions.json", path}));
    QCOMPARE(fetched.value(0).value(0).toByteArray(), QByteArray("moved"));
}

// Each target is tried behind a plain http server and behind an https one, 4 × 2 = 8 rows, and the
// words must be the same for both.
void TestUpdateChecker::unusableRedirectTargets_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("message");
    const QString notHttps = "The update server redirected to \"%1\", which is not an https address.";
    const QString noHost = "The update server redirected to \"%1\", an address with no host.";
    const QList<QPair<QByteArray, QString>> targets{
        {"javascript:alert(1)", notHttps},
        {"mailto:feeds@amberloom.example", notHttps},
        {"file:///etc/passwd", notHttps},
        {"https:///feed", noHost},
    };
    // The same words whatever the hop that sent it.
    for (const auto &[location, message] : targets) {
        for (const bool secure : {false, true}) {
            // Each row is named after the target and the scheme of the server that sent it.
            QTest::addRow("%s after %s", location.constData(), secure ? "https" : "http")
                << location << secure << message.arg(QString::fromLatin1(location));
        }
    }
}

void TestUpdateChecker::unusableRedirectTargets()
{
    QFETCH(QByteArray, location);
    QFETCH(bool, secure);
    QFETCH(QString, message);
    // With secure set, the raw server uses the trusted certificate, so the redirect comes over
    // https.
    RawServer raw("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n", QByteArray(),
                  secure ? &_trusted : nullptr);
    Update::UpdateChecker checker;
    checker.setUrl(raw.url());
    checker.setTimeout(60000);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
    QCOMPARE(failed.at(0).at(0).toString(), message);
    QCOMPARE(failed.at(0).at(1).value<Update::Failure>(), Update::Failure::Unreadable);
}

namespace {

// Which part of the redirect's target stays silent: the HTTP server, a port that never starts TLS,
// or a feed that stops partway.
enum class Silence { Server, TlsPort, Feed };

} // namespace

void TestUpdateChecker::redirectTargetTimesOut_data()
{
    QTest::addColumn<Silence>("silence");
    QTest::addColumn<QString>("what");
    // The route answers with no header, so the time runs out waiting for one.
    QTest::newRow("silent server") << Silence::Server << "did not send a complete header within 2000 ms.";
    // The handshake never finishes, so the server is not counted as reached.
    QTest::newRow("silent TLS port") << Silence::TlsPort << "could not be reached within 2000 ms.";
    // The header arrives but the body stops short.
    QTest::newRow("feed that stalls") << Silence::Feed << "did not send the whole feed within 2000 ms.";
}

// The time runs out at the redirect's target, and the message says so.
void TestUpdateChecker::redirectTargetTimesOut()
{
    QFETCH(Silence, silence);
    QFETCH(QString, what);
    FeedServer plain;
    // A response whose last field is false, used here for the silent route.
    FeedServer::Response quiet{200, "", {}, true, false};
    plain.setRoute("/silent/versions.json", quiet);
    // Takes connections, and never starts TLS on them.
    QTcpServer port;
    QVERIFY(port.listen(QHostAddress::LocalHost));
    // Made only when asked for: it waits for its one request.
    std::unique_ptr<RawServer> stalling;
    QUrl target = plain.url("/silent/versions.json");
    if (silence == Silence::TlsPort) {
        target = QUrl(QString("https://127.0.0.1:%1/versions.json").arg(port.serverPort()));
    } else if (silence == Silence::Feed) {
        RawServerOptions hold;
        hold.hold = true;
        stalling = std::make_unique<RawServer>("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{", QByteArray(), nullptr, hold);
        target = stalling->url();
    }
    // Every case starts at the plain server, which redirects to the chosen target.
    plain.setRedirect("/lumivex/versions.json", target);

    Update::UpdateChecker checker;
    checker.setUrl(plain.url());
    // 2000 ms matches the limit the expected words name.
    checker.setTimeout(2000);
    QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
    checker.check();
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 20000);
    // The message quotes the target and then says what went wrong there.
    QCOMPARE(failed.at(0).at(0).toString(),
             QString("The update server redirected to \"%1\", which %2").arg(target.toString(), what));
    // Each silent target is Unreachable, not Unreadable.
    QCOMPARE(failed.at(0).at(1).value<Update::Failure>(), Update::Failure::Unreachable);
}

// A server that takes HTTP/2 alone and says so in the TLS handshake, with
// OpenSSL's alert "no application protocol".
void TestUpdateChecker::serverRefusingHttp11()
{
    // openssl s_server reads the certificate and key from files, so the trusted pair is written
    // into a temporary folder.
    QTemporaryDir folder;
    const QString certificate = folder.filePath("certificate.pem");
    const QString key = folder.filePath("key.pem");
    for (const auto &[path, pem] : {std::pair{certificate, _trusted.certificate.toPem()}, std::pair{key, _trusted.key.toPem()}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pem) == pem.size());
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // "-alpn h2" offers HTTP/2 alone, and port 0 lets the system pick a free port.
    server.start("openssl", {"s_server", "-www", "-alpn", "h2", "-accept", "127.0.0.1:0", "-cert", certificate, "-key", key});
    // Kills the server on every exit from the test, including a failed check.
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished();
    });
    // It says which port it took.
    QByteArray output;
    // Output may arrive in pieces, so it is kept and searched again on each call until the ACCEPT
    // line with the port appears.
    const auto port = [&server, &output] {
        output += server.readAll();
        static const QRegularExpression accepting("ACCEPT 127\\.0\\.0\\.1:([0-9]+)");
        return accepting.match(QString::fromLatin1(output)).captured(1);
    };
    QTRY_VERIFY_WITH_TIMEOUT(!port().isEmpty(), 20000);
    const QUrl address(QString("https://127.0.0.1:%1/lumivex/versions.json").arg(port()));
    FeedServer plain;
    plain.setRedirect("/lumivex/versions.json", address);

    const QString refused = "refused HTTP/1.1, the only version the program speaks, while setting up the secure connection.";
    // First asked directly, then reached through a redirect from a plain server; the words change
    // only in the redirect part.
    for (const QUrl &url : {address, plain.url()}) {
        Update::UpdateChecker checker;
        checker.setUrl(url);
        checker.setTimeout(60000);
        QSignalSpy failed(&checker, &Update::UpdateChecker::failed);
        checker.check();
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
        const QString expected = url == address
            ? "The update server " + refused
            : QString("The update server redirected to \"%1\", which ").arg(address.toString()) + refused;
        QCOMPARE(failed.at(0).at(0).toString(), expected);
    }
}

// The macro registers the class under the name "TestUpdateChecker", which the child process in
// silentNameServer passes as its first argument.
LUMIVEX_TEST_MAIN(TestUpdateChecker)

} // namespace tst_updatechecker

#include "tst_updatechecker.moc"
