#include "app/mainwindow.h"

#include "tests/feedserver.h"
#include "temporaryhome.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace tst_updates {

using Update::Release;

namespace {

QByteArray feed(const QString &version, const QString &released = "2026-11-01")
{
    const QJsonObject entry{{"latest", version}, {"channel", "stable"}, {"released", released},
                            {"notes_url", "https://www.amberloom.example/notes"}, {"downloads_url", ""}};
    return QJsonDocument(QJsonObject{{"tools", QJsonObject{{"lumivex", entry}}}}).toJson();
}

QString shownMessage(MainWindow &window)
{
    QStringList texts;
    for (QMessageBox *box : window.findChildren<QMessageBox *>()) {
        if (box->isVisible())
            texts << box->windowTitle() + ": " + box->text();
    }
    return texts.join(" | ");
}

QMessageBox *shownBox(MainWindow &window)
{
    for (QMessageBox *box : window.findChildren<QMessageBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

QString aboutStatus(MainWindow &window)
{
    return window.menus()->helpMenu()->about()->findChild<QLabel *>("updateStatus")->text();
}

const QString upToDateLine = QString("You") + QChar(0x2019) + "re up to date";

} // namespace

class TestUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void helpMenuEntries();
    void outcomeByOrigin_data();
    void outcomeByOrigin();
    void startupOfferAndSkipAreSaved();
    void failedMenuCheckWarnsAndSavesNothing();
    void unusableFeedIsAFailedCheck_data();
    void unusableFeedIsAFailedCheck();
    void serverTextsKeepTheWindowAnswering_data();
    void serverTextsKeepTheWindowAnswering();
    void aboutBoxTakesOverStartupCheck();
    void noStartupCheckWhenSwitchedOff();

private:
    QJsonObject savedGeneral() const
    {
        QFile file(_home->filePath(".config/lumivex/preferences.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("general").toObject();
    }

    TestCertificate _certificate;
    std::unique_ptr<FeedServer> _server;
    std::unique_ptr<TemporaryHome> _home;
};

void TestUpdates::initTestCase()
{
    QCoreApplication::setApplicationName("Lumivex");
    _certificate = TestCertificate::make();
    QVERIFY2(!_certificate.isNull(), "openssl could not make a test certificate");
    _certificate.trust();
    _server = std::make_unique<FeedServer>(&_certificate);
    QVERIFY(_server->isListening());
    qputenv("LUMIVEX_UPDATE_URL", _server->url().toEncoded());
}

void TestUpdates::init()
{
    _home = std::make_unique<TemporaryHome>();
    _server->paths.clear();
}

void TestUpdates::cleanup()
{
    _home.reset();
}

void TestUpdates::helpMenuEntries()
{
    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    MainWindow window;
    HelpMenu *help = window.menus()->helpMenu();
    QCOMPARE(help->title(), QString("Help"));
    QStringList texts;
    for (QAction *action : help->actions())
        texts << action->text();
    QCOMPARE(texts, QStringList({QString::fromUtf8("Check for Updates\u2026"), "About"}));
    QCOMPARE(help->updateAction()->menuRole(), QAction::NoRole);
    QVERIFY(help->updateAction()->shortcut().isEmpty());

    help->aboutAction()->trigger();
    QVERIFY(help->about()->isVisible());
    QCOMPARE(help->about()->parentWidget(), &window);
}

void TestUpdates::outcomeByOrigin_data()
{
    QTest::addColumn<int>("origin");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");

    const QString available = "Update available: 0.8.0.0";
    const QString unreachable = "Could not reach the update server";
    const QString upToDate = "Check for Updates: Lumivex 0.7.0.0 is up to date.";
    const QString failed = "Check for Updates: Could not reach the update server.\n<b>Host</b> not found";
    QTest::newRow("start-up, newer") << 0 << "available" << true << "" << available;
    QTest::newRow("menu, newer") << 1 << "available" << true << "" << available;
    QTest::newRow("About box, newer") << 2 << "available" << false << "" << available;
    QTest::newRow("start-up, up to date") << 0 << "up to date" << false << "" << upToDateLine;
    QTest::newRow("menu, up to date") << 1 << "up to date" << false << upToDate << upToDateLine;
    QTest::newRow("About box, up to date") << 2 << "up to date" << false << "" << upToDateLine;
    QTest::newRow("start-up, failed") << 0 << "failed" << false << "" << unreachable;
    QTest::newRow("menu, failed") << 1 << "failed" << false << failed << unreachable;
    QTest::newRow("About box, failed") << 2 << "failed" << false << "" << unreachable;
    const QString unreadable = "Check for Updates: The update server was reached, but the versions feed could not be read.\n"
                               "<b>Host</b> not found";
    QTest::newRow("menu, unreadable") << 1 << "unreadable" << false << unreadable << "Could not read the versions feed";
    QTest::newRow("About box, unreadable") << 2 << "unreadable" << false << "" << "Could not read the versions feed";
}

void TestUpdates::outcomeByOrigin()
{
    QFETCH(int, origin);
    QFETCH(QString, outcome);
    QFETCH(bool, dialog);
    QFETCH(QString, message);
    QFETCH(QString, status);

    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    MainWindow window;
    UpdateController *updates = window.updates();
    const auto from = UpdateController::Origin(origin);
    if (outcome == "available")
        Q_EMIT updates->updateAvailable(Release{"0.8.0.0", "stable", "2026-11-01", "", ""}, from);
    else if (outcome == "up to date")
        Q_EMIT updates->upToDate(from);
    else if (outcome == "failed")
        Q_EMIT updates->checkFailed("<b>Host</b> not found", from);
    else
        Q_EMIT updates->checkFailed("<b>Host</b> not found", from, Update::Failure::Unreadable);

    QCOMPARE(window.updateDialog()->isVisible(), dialog);
    QCOMPARE(shownMessage(window), message);
    for (QMessageBox *box : window.findChildren<QMessageBox *>())
        QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(aboutStatus(window), status);
    if (dialog) {
        QCOMPARE(window.updateDialog()->findChild<QLabel *>("heading")->text(), QString("Lumivex 0.8.0.0 is available"));
        QCOMPARE(window.updateDialog()->findChild<QLabel *>("detail")->text(),
                 QString("You have 0.7.0.0 (built 2026-10-15).\nThe new version was released 2026-11-01."));
    }
}

void TestUpdates::startupOfferAndSkipAreSaved()
{
    _server->setFeed(feed("0.8.0.0"));
    MainWindow window;
    QTRY_VERIFY(window.updateDialog()->isVisible());
    QCOMPARE(_server->paths, QList<QByteArray>({"/lumivex/versions.json"}));
    QCOMPARE(shownMessage(window), QString());
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    QCOMPARE(savedGeneral().value("lastUpdateCheck").toString(), today);
    QCOMPARE(savedGeneral().value("skippedVersion").toString(), QString());

    QTest::mouseClick(window.updateDialog()->findChild<QPushButton *>("skip"), Qt::LeftButton);
    QVERIFY(!window.updateDialog()->isVisible());
    QCOMPARE(savedGeneral().value("skippedVersion").toString(), QString("0.8.0.0"));

    // The same feed again, from the menu: nothing to offer now.
    window.menus()->helpMenu()->updateAction()->trigger();
    QTRY_COMPARE(shownMessage(window), QString("Check for Updates: Lumivex 0.7.0.0 is up to date."));
    QVERIFY(!window.updateDialog()->isVisible());
    QCOMPARE(aboutStatus(window), upToDateLine);
}

void TestUpdates::failedMenuCheckWarnsAndSavesNothing()
{
    _server->setResponse(FeedServer::Response{404, "gone", {}, true, true});
    MainWindow window;
    QTRY_COMPARE(aboutStatus(window), QString("Could not reach the update server"));
    QCOMPARE(shownMessage(window), QString());

    window.menus()->helpMenu()->updateAction()->trigger();
    QTRY_VERIFY(shownMessage(window).startsWith("Check for Updates: Could not reach the update server.\n"));
    QVERIFY(!window.updateDialog()->isVisible());
    QVERIFY(!QFile::exists(_home->filePath(".config/lumivex/preferences.json")));
}

void TestUpdates::unusableFeedIsAFailedCheck_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");

    QTest::newRow("800000-character version") << feed(QString("9.").repeated(400000)) << "its version is 800000 characters long";
    QTest::newRow("line breaks in the version") << feed("0.8.0.0\nBuy now" + QString(40000, '\n')) << "its version holds line breaks";
    QTest::newRow("released not a date") << feed("0.8.0.0", QString(800000, '9')) << "its release date is not a date";
    QTest::newRow("HTML page") << QByteArray("<html><body>Sign in to the network</body></html>") << "it is not JSON";
}

void TestUpdates::unusableFeedIsAFailedCheck()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);

    _server->setFeed(body);
    MainWindow window;
    QTRY_COMPARE(aboutStatus(window), QString("Could not read the versions feed"));
    QCOMPARE(_server->paths.count(), 1);
    QVERIFY(!window.updateDialog()->isVisible());
    QCOMPARE(shownMessage(window), QString());

    window.menus()->helpMenu()->updateAction()->trigger();
    QTRY_VERIFY(!shownMessage(window).isEmpty());
    const QString message = shownMessage(window);
    QVERIFY2(message.startsWith("Check for Updates: The update server was reached, but the versions feed could not be read.\n"
                                "The versions feed could not be read: ")
                 && message.contains(reason) && message.size() < 250,
             qPrintable(message.left(300)));
    QVERIFY(!window.updateDialog()->isVisible());
    // No check was made, so the next start checks again.
    QVERIFY(!QFile::exists(_home->filePath(".config/lumivex/preferences.json")));
}

void TestUpdates::serverTextsKeepTheWindowAnswering_data()
{
    QTest::addColumn<FeedServer::Response>("response");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<QString>("message");

    const QString unreachable = "Check for Updates: Could not reach the update server.\n";
    QTest::newRow("1 MB reason phrase")
        << FeedServer::Response{404, "", {}, true, true, QByteArray(1000000, 'x')} << false
        << unreachable + "Error transferring ";
    QTest::newRow("60 KB reason phrase of words")
        << FeedServer::Response{404, "", {}, true, true, QByteArray("word ").repeated(12000)} << false
        << unreachable + "Error transferring ";
    QTest::newRow("60 KB redirect address")
        << FeedServer::Response{302, "", {{"Location", "http://updates.example/" + QByteArray(60000, 'a')}}, true, true}
        << false << unreachable + "The update server redirected to \"http://updates.example/aaa";
    QTest::newRow("endless feed over plain http")
        << FeedServer::Response{} << true
        << "Check for Updates: The update server was reached, but the versions feed could not be read.\n"
           "The versions feed could not be read: it is larger than 1 MiB.";
}

void TestUpdates::serverTextsKeepTheWindowAnswering()
{
    QFETCH(FeedServer::Response, response);
    QFETCH(bool, endless);
    QFETCH(QString, message);

    // The start-up check waits for an answer that never comes; the menu's replaces it.
    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    MainWindow window;
    std::unique_ptr<EndlessServer> endlessServer;
    if (endless) {
        endlessServer = std::make_unique<EndlessServer>();
        window.updates()->checker()->setUrl(endlessServer->url());
    }
    _server->setResponse(response);
    // Reading a megabyte of status line takes the network layer a while; on a
    // busy machine that must not end as the deadline's message instead.
    window.updates()->checker()->setTimeout(60000);

    // The longest time the event loop went without a turn.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int beats = 0;
    QTimer beat;
    beat.setInterval(10);
    connect(&beat, &QTimer::timeout, &window, [&] {
        longest = qMax(longest, clock.elapsed() - last);
        last = clock.elapsed();
        ++beats;
    });
    clock.start();
    beat.start();

    window.menus()->helpMenu()->updateAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(shownBox(window), 60000);
    QMessageBox *box = shownBox(window);
    // A few more turns, so that the box has been laid out and drawn.
    const int shownAt = beats;
    QTRY_VERIFY_WITH_TIMEOUT(beats > shownAt + 5, 20000);
    beat.stop();
    QVERIFY2(longest < 1000, qPrintable(QString("the window did not answer for %1 ms").arg(longest)));

    const QString shown = shownMessage(window);
    QVERIFY2(shown.startsWith(message) && shown.count('\n') == 1, qPrintable(shown.left(300)));
    const QSize screen = box->screen()->availableGeometry().size();
    QVERIFY2(box->frameGeometry().width() <= screen.width() && box->frameGeometry().height() <= screen.height(),
             qPrintable(QString("%1x%2 on %3x%4").arg(box->frameGeometry().width()).arg(box->frameGeometry().height())
                            .arg(screen.width()).arg(screen.height())));
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!shownBox(window));
}

void TestUpdates::aboutBoxTakesOverStartupCheck()
{
    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    MainWindow window;
    QTRY_COMPARE(_server->paths.count(), 1);

    _server->setFeed(feed("0.8.0.0"));
    window.menus()->helpMenu()->displayAbout();
    QCOMPARE(aboutStatus(window), QString::fromUtf8("Checking for updates\u2026"));
    QTRY_COMPARE(aboutStatus(window), QString("Update available: 0.8.0.0"));
    QCOMPARE(_server->paths.count(), 2);
    QVERIFY(!window.updateDialog()->isVisible());
    QCOMPARE(shownMessage(window), QString());
}

void TestUpdates::noStartupCheckWhenSwitchedOff()
{
    QDir().mkpath(_home->filePath(".config/lumivex"));
    QFile file(_home->filePath(".config/lumivex/preferences.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"general": {"versionCheckEnabled": false}})");
    file.close();

    _server->setFeed(feed("0.8.0.0"));
    MainWindow window;
    QVERIFY(!window.updates()->checker()->isChecking());

    window.menus()->helpMenu()->updateAction()->trigger();
    QTRY_VERIFY(window.updateDialog()->isVisible());
    QCOMPARE(_server->paths.count(), 1);
}

LUMIVEX_TEST_MAIN(TestUpdates)

} // namespace tst_updates

#include "tst_updates.moc"
