/*
 * Tests how the update controller turns one versions-feed request into exactly one outcome signal,
 * and what it writes back to the preferences page. Each test sets up a local HTTPS feed server and
 * a fresh fixture pointed at it. It then triggers a check from the menu, the about box or startup,
 * and waits for the recorded outcome strings. The outcome strings carry the origin as a number: in
 * these tests startup reads 0, Menu 1 and AboutBox 2. Every fixture shares the one server set up
 * in initTestCase, so each test sets that server's reply before it starts a check.
 */
#include "update/updatecontroller.h"

#include "widgets/generalpage.h"

#include "tests/feedserver.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace tst_updatecontroller {

using Update::Release;

namespace {

// A fixed "today" is injected into every controller through setToday, so the due-date and
// last-check results don't depend on when the tests run.
const QDate today(2026, 11, 20);

// Builds a feed with one stable entry under the program's key. The default release date falls
// before the fixed today, and the empty downloads address is passed through as it is.
QByteArray feed(const QString &version, const QString &released = "2026-11-01")
{
    const QJsonObject entry{{"latest", version}, {"channel", "stable"}, {"released", released},
                            {"notes_url", "https://n.example/notes"}, {"downloads_url", ""}};
    return QJsonDocument(QJsonObject{{"tools", QJsonObject{{"lumivex", entry}}}}).toJson();
}

} // namespace

// One controller on a fresh preferences page, with its outcomes recorded in order.
struct UpdateControllerFixture
{
    // The save callback only counts calls, so tests can assert how often the controller asked for
    // the preferences to be written.
    explicit UpdateControllerFixture(const QUrl &url)
        : controller(&page, [this] { ++saves; })
    {
        controller.setToday([] { return today; });
        controller.checker()->setUrl(url);
        // Each handler appends one line per signal, so checking the count and order of outcomes
        // also catches a duplicate or missing signal.
        QObject::connect(&controller, &UpdateController::updateAvailable, &controller,
                         [this](const Release &release, UpdateController::Origin origin) {
                             outcomes << QString("available %1 %2").arg(release.version).arg(origin);
                         });
        QObject::connect(&controller, &UpdateController::upToDate, &controller,
                         [this](UpdateController::Origin origin) { outcomes << QString("up to date %1").arg(origin); });
        QObject::connect(&controller, &UpdateController::checkFailed, &controller,
                         [this](const QString &error, UpdateController::Origin origin) {
                             outcomes << QString("failed %1").arg(origin);
                             errors << error;
                         });
    }

    // Declaration order matters: page and saves are constructed before controller, which receives
    // the page pointer and a callback that increments saves.
    GeneralPage page;
    int saves = 0;
    UpdateController controller;
    QStringList outcomes;
    QStringList errors;
};

class TestUpdateController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void startupCheckOnlyWhenDue_data();
    void startupCheckOnlyWhenDue();
    void laterRequestTakesOverOrigin();
    void skippedVersionStoredAtOnceAndNotOffered();

private:
    TestCertificate _certificate;
    std::unique_ptr<FeedServer> _server;
};

void TestUpdateController::initTestCase()
{
    _certificate = TestCertificate::make();
    QVERIFY2(!_certificate.isNull(), "openssl could not make a test certificate");
    _certificate.trust();
    _server = std::make_unique<FeedServer>(&_certificate);
    QVERIFY(_server->isListening());
}

void TestUpdateController::outcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("lastCheck");
    QTest::addColumn<QString>("error");

    // With the running build's version being the one in the "running version" row, a higher feed
    // version counts as available, while the same version counts as up to date.
    QTest::newRow("newer release") << 200 << feed("0.8.0.0") << "available 0.8.0.0 1" << "2026-11-20" << "";
    QTest::newRow("running version") << 200 << feed("0.7.0.0") << "up to date 1" << "2026-11-20" << "";
    // A higher version whose release date lies before this build still reports up to date, so the
    // date check overrides the version comparison.
    QTest::newRow("released before this build") << 200 << feed("0.8.0.0", "2026-10-01") << "up to date 1" << "2026-11-20" << "";
    QTest::newRow("no entry for the program") << 200 << QByteArray(R"({"tools":{}})") << "up to date 1" << "2026-11-20" << "";
    // A 404 row expects no error text, so it checks only the failed outcome and that the last
    // check is left as it was.
    QTest::newRow("404 leaves the check due") << 404 << QByteArray() << "failed 1" << "2026-11-01" << "";

    // Nothing usable came back: a failed check, after which the last check stays as it was.
    QTest::newRow("malformed JSON") << 200 << feed("0.8.0.0").chopped(3) << "failed 1" << "2026-11-01"
                                    << "The versions feed could not be read: it is not JSON";
    QTest::newRow("HTML page") << 200 << QByteArray("<!DOCTYPE html><html><body>Sign in</body></html>")
                               << "failed 1" << "2026-11-01" << "The versions feed could not be read: it is not JSON";
    QTest::newRow("empty reply") << 200 << QByteArray() << "failed 1" << "2026-11-01"
                                 << "The versions feed could not be read: the reply was empty";
    // Oversized or malformed feed fields make the check fail with a specific reason rather than
    // reaching the dialog. Each expected error is a substring of the full message.
    QTest::newRow("800000-character version") << 200 << feed(QString("9.").repeated(400000)) << "failed 1" << "2026-11-01"
                                              << "its version is 800000 characters long";
    QTest::newRow("line breaks in the version") << 200 << feed("0.8.0.0" + QString(40000, '\n')) << "failed 1" << "2026-11-01"
                                                << "its version holds line breaks";
    QTest::newRow("released not a date") << 200 << feed("0.8.0.0", QString(800000, '9')) << "failed 1" << "2026-11-01"
                                         << "its release date is not a date";
}

void TestUpdateController::outcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    QFETCH(QString, lastCheck);
    QFETCH(QString, error);

    // The same server instance serves every row, so each row installs its own status and body
    // before the fixture is created.
    _server->setResponse(FeedServer::Response{status, body, {}, true, true});
    UpdateControllerFixture fixture(_server->url());
    // Setting an earlier last check first makes it visible whether the outcome advanced it to
    // today or left it alone.
    fixture.page.setLastUpdateCheck("2026-11-01");
    fixture.controller.checkForUpdates(UpdateController::Menu);
    QTRY_COMPARE(fixture.outcomes.count(), 1);
    QCOMPARE(fixture.outcomes.first(), outcome);
    QCOMPARE(fixture.page.lastUpdateCheck(), lastCheck);
    // A save happens exactly when the last check moved to today, which is each non-failing row.
    // Failed rows must not write the preferences at all.
    QCOMPARE(fixture.saves, lastCheck == "2026-11-01" ? 0 : 1);
    QVERIFY(fixture.page.skippedVersion().isEmpty());
    // Rows with an empty error skip the text check. value(0) yields an empty string if no error
    // was recorded, so the message printed on failure stays readable.
    if (!error.isEmpty())
        QVERIFY2(fixture.errors.value(0).contains(error), qPrintable(fixture.errors.value(0)));
}

void TestUpdateController::startupCheckOnlyWhenDue_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("lastCheck");
    QTest::addColumn<bool>("checks");

    QTest::newRow("never checked") << true << "weekly" << "" << true;
    QTest::newRow("switched off") << false << "weekly" << "" << false;
    // Daily is due once the last check is at least one day back. Weekly with six days elapsed is
    // not yet due, and monthly with four weeks elapsed already is.
    QTest::newRow("daily, checked today") << true << "daily" << "2026-11-20" << false;
    QTest::newRow("daily, checked yesterday") << true << "daily" << "2026-11-19" << true;
    QTest::newRow("weekly, six days ago") << true << "weekly" << "2026-11-14" << false;
    QTest::newRow("monthly, four weeks ago") << true << "monthly" << "2026-10-23" << true;
    // A last check dated after today is treated as due rather than suppressing checks.
    QTest::newRow("checked in the future") << true << "monthly" << "2027-01-01" << true;
}

void TestUpdateController::startupCheckOnlyWhenDue()
{
    QFETCH(bool, enabled);
    QFETCH(QString, interval);
    QFETCH(QString, lastCheck);
    QFETCH(bool, checks);

    _server->setFeed(feed("0.8.0.0"));
    UpdateControllerFixture fixture(_server->url());
    fixture.page.load(QJsonObject{{"versionCheckEnabled", enabled}, {"updateInterval", interval},
                                  {"lastUpdateCheck", lastCheck}});
    fixture.controller.checkOnStartup();
    // isChecking is read right after checkOnStartup returns, so a due startup check must start its
    // request synchronously and a check that is not due must start nothing.
    QCOMPARE(fixture.controller.checker()->isChecking(), checks);
    if (checks)
        QTRY_COMPARE(fixture.outcomes, QStringList{"available 0.8.0.0 0"});

    // A switched-off automatic check still leaves the manual ones.
    fixture.outcomes.clear();
    // This runs after every row, including the switched-off one, so disabling automatic checks
    // must never block a check asked for from the about box.
    fixture.controller.checkForUpdates(UpdateController::AboutBox);
    QTRY_COMPARE(fixture.outcomes, QStringList{"available 0.8.0.0 2"});
}

void TestUpdateController::laterRequestTakesOverOrigin()
{
    // This reply holds the first request open; waiting until the server has logged exactly one
    // path shows the startup request is pending before the second check begins.
    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    _server->paths.clear();
    UpdateControllerFixture fixture(_server->url());
    fixture.controller.checkOnStartup();
    QTRY_COMPARE(_server->paths.count(), 1);

    _server->setFeed(feed("0.8.0.0"));
    // A new request while one is in flight takes over: only one outcome arrives, it carries the
    // about-box origin, and no request is left running.
    fixture.controller.checkForUpdates(UpdateController::AboutBox);
    QTRY_COMPARE(fixture.outcomes.count(), 1);
    QCOMPARE(fixture.outcomes, QStringList{"available 0.8.0.0 2"});
    QVERIFY(!fixture.controller.checker()->isChecking());
}

void TestUpdateController::skippedVersionStoredAtOnceAndNotOffered()
{
    _server->setFeed(feed("0.8.0.0"));
    UpdateControllerFixture fixture(_server->url());
    // Skipping a version is written to the page and saved at once, with one save, rather than
    // waiting for the next check.
    fixture.controller.setSkippedVersion("0.8.0.0");
    QCOMPARE(fixture.page.skippedVersion(), QString("0.8.0.0"));
    QCOMPARE(fixture.saves, 1);

    fixture.controller.checkForUpdates(UpdateController::Menu);
    // The feed offers exactly the skipped version, so the menu check reports up to date instead of
    // offering it.
    QTRY_COMPARE(fixture.outcomes, QStringList{"up to date 1"});

    // Skipping applies to that one version only; a newer feed version is offered again.
    _server->setFeed(feed("0.8.1.0"));
    fixture.controller.checkForUpdates(UpdateController::Menu);
    QTRY_COMPARE(fixture.outcomes.count(), 2);
    QCOMPARE(fixture.outcomes.last(), QString("available 0.8.1.0 1"));
}

LUMIVEX_TEST_MAIN(TestUpdateController)

} // namespace tst_updatecontroller

#include "tst_updatecontroller.moc"
