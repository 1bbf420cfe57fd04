/*
 * Exercises the update check from start-up, from Help > Check for Updates… and from the About box.
 * It checks how each outcome is shown and what gets saved to preferences.json. It also checks that
 * malformed or hostile server replies become bounded failure messages, keep control characters out
 * of the log, and take little memory. initTestCase makes and trusts a test certificate and starts
 * a FeedServer, then points every MainWindow at it through LUMIVEX_UPDATE_URL. Rows that need raw
 * bytes use a RawServer. Each test gets a fresh TemporaryHome, and LogCapture intercepts Qt
 * messages while a check runs.
 */
#include "app/logfile.h"
#include "app/mainwindow.h"
#include "widgets/boundedtext.h"

#include "consolecapture.h"
#include "tests/feedserver.h"
#include "temporaryhome.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace tst_updates {

using Update::Release;

namespace {

// Builds the versions feed as {"tools": {"lumivex": entry}} around one release entry. Rows
// override the version or the release date to make the feed unusable.
QByteArray feed(const QString &version, const QString &released = "2026-11-01")
{
    const QJsonObject entry{{"latest", version}, {"channel", "stable"}, {"released", released},
                            {"notes_url", "https://www.amberloom.example/notes"}, {"downloads_url", ""}};
    return QJsonDocument(QJsonObject{{"tools", QJsonObject{{"lumivex", entry}}}}).toJson();
}

// Joins every visible box as "title: text", separated by " | ". With no box shown it gives an
// empty string, so comparing it with QString() asserts that nothing was shown.
QString shownMessage(MainWindow &window)
{
    QStringList texts;
    for (QMessageBox *box : window.findChildren<QMessageBox *>()) {
        if (box->isVisible())
            texts << box->windowTitle() + ": " + box->text();
    }
    return texts.join(" | ");
}

// Gives the first visible message box, or null when there is none.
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

// The exact line the About box shows when the check finds nothing newer.
const QString upToDateLine = QString("You") + QChar(0x2019) + "re up to date";

// Help > Check for Updates…, clicked as the user does.
void checkFromMenu(MainWindow &window)
{
    QMenuBar *bar = window.menuBar();
    HelpMenu *help = window.menus()->helpMenu();
    // The menu's title is clicked the way a user does. QTRY_VERIFY waits for the menu to open
    // before its entry is clicked.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(help->menuAction()).center());
    QTRY_VERIFY(help->isVisible());
    QTest::mouseClick(help, Qt::LeftButton, Qt::NoModifier, help->actionGeometry(help->updateAction()).center());
}

// The resident memory of this process in kilobytes.
qint64 residentKilobytes()
{
    // Reads the Linux /proc status file and gives -1 when it cannot be read. For a line such as
    // "VmRSS:   20480 kB", mid(6) drops the key, trimmed drops the whitespace, and the first
    // space-separated token gives 20480.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Every message, written as the program's log writes it, into a buffer
// standing for the log file and a stream standing for the standard error.
class LogCapture
{
public:
    // A message handler must be a plain function pointer, so the lambda captures nothing and
    // reaches the capture through the static current. Only one LogCapture can therefore be live at
    // a time. The destructor puts the previous handler back.
    LogCapture()
    {
        _file.open(QIODevice::WriteOnly);
        current = this;
        _previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            // Each message goes to the buffer standing for the log file and to both console
            // captures, in the same form the program's log writes.
            writeLogMessage(&current->_file, type, context, text, current->_out.file(), current->_err.file());
        });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(_previous);
        current = nullptr;
    }

    QByteArray file() const { return _file.data(); }
    QByteArray err() const { return _err.text(); }

private:
    static inline LogCapture *current = nullptr;
    QBuffer _file;
    ConsoleCapture _out;
    ConsoleCapture _err;
    QtMessageHandler _previous;
};

// A line break ends each line; no other control character may get through.
bool holdsControls(const QByteArray &text)
{
    const QString decoded = QString::fromUtf8(text);
    // Any character that isLayoutControl accepts, other than the line break, counts as a leak from
    // the server.
    return std::any_of(decoded.cbegin(), decoded.cend(), [](QChar c) {
        return c != QLatin1Char('\n') && isLayoutControl(c.unicode());
    });
}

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
    void hostileReplies_data();
    void hostileReplies();
    void aboutBoxTakesOverStartupCheck();
    void noStartupCheckWhenSwitchedOff();

private:
    // Gives the "general" object of the saved preferences. The result is empty when the file does
    // not exist, which is what tests expect when nothing was saved.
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

// The certificate, the server and the environment variable are set up once and must be in place
// before any MainWindow is built. Otherwise the window's start-up check would go elsewhere.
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

// Each test gets a fresh home directory and an empty request log, so preference files and request
// counts come from that test alone.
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
    // As serverTextsKeepTheWindowAnswering notes, this response leaves the start-up check waiting
    // for an answer, so it cannot show anything during the test.
    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    MainWindow window;
    HelpMenu *help = window.menus()->helpMenu();
    QCOMPARE(help->title(), QString("Help"));
    QStringList texts;
    for (QAction *action : help->actions())
        texts << action->text();
    // The order must be exactly these two entries, and the first ends in a single ellipsis
    // character.
    QCOMPARE(texts, QStringList({QString::fromUtf8("Check for Updates\u2026"), "About"}));
    // NoRole keeps the platform from moving the entry into an application menu.
    QCOMPARE(help->updateAction()->menuRole(), QAction::NoRole);
    QVERIFY(help->updateAction()->shortcut().isEmpty());

    help->aboutAction()->trigger();
    QVERIFY(help->about()->isVisible());
    QCOMPARE(help->about()->parentWidget(), &window);
}

// Rows are keyed by origin: 0 is start-up, 1 is the menu and 2 is the About box. The offer dialog
// opens only for a newer release from start-up or the menu. A message box appears only for the
// menu. The About status line is set for every origin.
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
    // The int column is cast to the controller's origin enum.
    const auto from = UpdateController::Origin(origin);
    // The controller's signals are emitted directly, so each outcome is tested without any network
    // traffic.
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
    // Every box uses plain text, so server text such as "<b>Host</b>" is shown as written and
    // never rendered.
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
    // The start-up check of a newer feed opens the dialog after one request to the versions path.
    // It saves today's UTC date as the last check and leaves skippedVersion empty until the user
    // clicks Skip.
    _server->setFeed(feed("0.8.0.0"));
    MainWindow window;
    QTRY_VERIFY(window.updateDialog()->isVisible());
    QCOMPARE(_server->paths, QList<QByteArray>({"/lumivex/versions.json"}));
    QCOMPARE(shownMessage(window), QString());
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    QCOMPARE(savedGeneral().value("lastUpdateCheck").toString(), today);
    QCOMPARE(savedGeneral().value("skippedVersion").toString(), QString());

    // Skip saves the offered version. A later check of the same feed then treats it as nothing to
    // offer and reports up to date.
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
    // A failed start-up check shows only the About status, with no box. A failed menu check warns
    // in a box. Neither writes preferences.json, so the next start checks again.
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

    // "9." repeated 400000 times gives an 800000-character version. Each row must name its reason
    // while keeping the whole message under 250 characters, so none of the huge input is echoed.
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
    // The only request was the start-up check's, because the window is checked before the menu is
    // used.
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
    // Each row pairs a large reply with a smaller one that has the same fault. In the endless row
    // the large reply comes from a RawServer sending blank chunks without end, and response is not
    // used. The smaller reply there is one byte over the feed limit, which the message names as 1
    // MiB.
    QTest::addColumn<FeedServer::Response>("response");
    QTest::addColumn<FeedServer::Response>("smaller");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<QString>("message");

    // Each is set beside the same fault with far less text: the window gets
    // the same text for both, so its work does not grow with the server's.
    const QString unreachable = "Check for Updates: Could not reach the update server.\n";
    QTest::newRow("90 KB reason phrase")
        << FeedServer::Response{404, "", {}, true, true, QByteArray(90000, 'x')}
        << FeedServer::Response{404, "", {}, true, true, QByteArray(200, 'x')} << false
        << unreachable + "HTTP status 404 (Not Found) from ";
    QTest::newRow("60 KB reason phrase of words")
        << FeedServer::Response{404, "", {}, true, true, QByteArray("word ").repeated(12000)}
        << FeedServer::Response{404, "", {}, true, true, QByteArray("word ").repeated(40)} << false
        << unreachable + "HTTP status 404 (Not Found) from ";
    QTest::newRow("60 KB redirect address")
        << FeedServer::Response{302, "", {{"Location", "http://updates.example/" + QByteArray(60000, 'a')}}, true, true}
        << FeedServer::Response{302, "", {{"Location", "http://updates.example/" + QByteArray(200, 'a')}}, true, true}
        << false
        << "Check for Updates: The update server was reached, but the versions feed could not be read.\n"
           "The update server redirected to \"http://updates.example/aaa";
    QTest::newRow("endless feed over plain http")
        << FeedServer::Response{} << FeedServer::Response{200, QByteArray(Update::MaximumFeedSize + 1, ' '), {}, false, true}
        << true
        << "Check for Updates: The update server was reached, but the versions feed could not be read.\n"
           "The versions feed could not be read: it is larger than 1 MiB.";
}

void TestUpdates::serverTextsKeepTheWindowAnswering()
{
    QFETCH(FeedServer::Response, response);
    QFETCH(FeedServer::Response, smaller);
    QFETCH(bool, endless);
    QFETCH(QString, message);

    // The start-up check waits for an answer that never comes; the menu's replaces it.
    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    MainWindow window;
    // On a busy machine none of these may end as the deadline's message instead.
    window.updates()->checker()->setTimeout(60000);

    struct Answer
    {
        QString text;
        QSize size;
    };
    // Points the checker at the chosen server and runs a menu check, then waits up to 60 s for the
    // box. It flushes posted events so the box is laid out before it is measured, checks that the
    // box fits on the screen, and closes it. The QTRY and QVERIFY macros return from the function
    // they are in, so they sit in immediately invoked void lambdas. A failure inside is caught
    // afterwards through currentTestFailed.
    const auto answer = [&](const FeedServer::Response &reply, bool fromEndlessServer) {
        std::unique_ptr<RawServer> endlessServer;
        // The endless server lives only for this call and is destroyed once the box has been
        // closed.
        if (fromEndlessServer) {
            endlessServer = std::make_unique<RawServer>(RawServer::chunkedHead(), RawServer::blankChunk());
            window.updates()->checker()->setUrl(endlessServer->url());
        } else {
            window.updates()->checker()->setUrl(_server->url());
            _server->setResponse(reply);
        }
        window.menus()->helpMenu()->updateAction()->trigger();
        QMessageBox *box = nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((box = shownBox(window)), 60000); }();
        if (!box)
            return Answer();
        // Laid out and drawn before it is measured.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(box)); }();
        QCoreApplication::sendPostedEvents();
        const Answer made{shownMessage(window), box->frameGeometry().size()};
        const QSize screen = box->screen()->availableGeometry().size();
        [&] {
            QVERIFY2(made.size.width() <= screen.width() && made.size.height() <= screen.height(),
                     qPrintable(QString("%1x%2 on %3x%4").arg(made.size.width()).arg(made.size.height())
                                    .arg(screen.width()).arg(screen.height())));
        }();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        [&] { QTRY_VERIFY(!shownBox(window)); }();
        return made;
    };

    const Answer large = answer(response, endless);
    QVERIFY(!QTest::currentTestFailed());
    // The message has one line break, between the heading and the server detail, and the detail is
    // at most MaximumErrorLength. For a 404 the heading is "Check for Updates: Could not reach the
    // update server.", and the text may be no longer than its length, plus one, plus that limit.
    QVERIFY2(large.text.startsWith(message) && large.text.count('\n') == 1, qPrintable(large.text.left(400)));
    const QString firstLine = large.text.section('\n', 0, 0);
    QVERIFY2(large.text.size() <= firstLine.size() + 1 + Update::MaximumErrorLength, qPrintable(large.text));

    const Answer small = answer(smaller, false);
    QVERIFY(!QTest::currentTestFailed());
    // Equal text and equal box size show that the longer input was cut down to the same text
    // before it reached the window.
    QCOMPARE(large.text, small.text);
    QCOMPARE(large.size, small.size);
}

void TestUpdates::hostileReplies_data()
{
    using Packed::compressed;
    using Packed::endlessPiece;
    using Packed::endlessStart;
    using Packed::Format;
    // head is sent first, and filler is the part the rows call endless. secure serves the reply
    // over TLS with the test certificate. logged is the warning expected in the log, or empty when
    // no log line is checked. "{url}" is replaced with the raw server's address.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<bool>("secure");
    // Empty when the update is offered.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");

    const QString reached = "Check for Updates: The update server was reached, but the versions feed could not be read.\n";
    const QString unreachable = "Check for Updates: Could not reach the update server.\n";

    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QString bomb = reached + "The versions feed could not be read: it is larger than 1 MiB once unpacked.";
    // An endless compressed stream must stop at the unpacked-size limit, whether it is sent over
    // TLS or plain HTTP.
    QTest::newRow("gzip bomb") << ok + "Content-Encoding: gzip\r\n\r\n" + endlessStart(Format::Gzip) << endlessPiece()
                               << true << bomb << "";
    QTest::newRow("deflate bomb") << ok + "Content-Encoding: deflate\r\n\r\n" + endlessStart(Format::Zlib) << endlessPiece()
                                  << false << bomb << "";

    // The limit moves with the transfer, and holds to the byte.
    const QByteArray body = feed("0.8.0.0");
    // Pads the feed with spaces up to the given total. exact unpacks to exactly MaximumFeedSize
    // and is accepted, so the update is offered. over unpacks to one byte more and fails.
    const auto padded = [&](qint64 size) { return body + QByteArray(size - body.size(), ' '); };
    const QByteArray exact = compressed(padded(Update::MaximumFeedSize), Format::Gzip);
    const QByteArray over = compressed(padded(Update::MaximumFeedSize + 1), Format::Gzip);
    QTest::newRow("gzip unpacking to 1 MiB")
        << ok + "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(exact.size()) + "\r\n\r\n" + exact
        << QByteArray() << true << "" << "";
    QTest::newRow("gzip unpacking to 1 MiB and a byte")
        << ok + "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(over.size()) + "\r\n\r\n" + over
        << QByteArray() << true << bomb << "";

    const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    // The informational 103 response must be skipped, and the feed that follows it is read.
    QTest::newRow("early hints, then a newer feed")
        << "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n" + ok + length + body
        << QByteArray() << true << "" << "";

    // Dropping the last ten bytes ends the gzip stream early. Content-Length still matches what is
    // sent, so the transfer completes and only unpacking fails.
    const QByteArray packed = compressed(body, Format::Gzip).chopped(10);
    QTest::newRow("gzip cut short")
        << ok + "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(packed.size()) + "\r\n\r\n" + packed
        << QByteArray() << true
        << reached + "The versions feed could not be read: it was sent compressed as \"gzip\", and the compressed data were cut short."
        << "";
    // Whatever came of the feed, a reply cut off is a failed connection.
    QTest::newRow("cut mid-body") << ok + length + body.left(body.size() / 2) << QByteArray() << true
                                  << unreachable + "Transfer closed with " + QString::number(body.size() - body.size() / 2)
                                         + " bytes remaining to read"
                                  << "";
    // The chunk size announces the whole body in hex, but only half of it follows.
    QTest::newRow("chunked, cut mid-body")
        << ok + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16) + "\r\n" + body.left(body.size() / 2)
        << QByteArray() << false << unreachable + "Transfer closed with outstanding read data remaining" << "";

    const QString notFound = unreachable + "HTTP status 404 (Not Found) from {url}";
    // With the nul byte the header is rejected outright. Without it the reply is a 404. In both
    // rows the control bytes must not reach the message or the log.
    QTest::newRow("escape sequences in the reason phrase")
        << QByteArray("HTTP/1.1 404 Not \x1b[31mFound\x1b]0;Lumivex\x07") + '\0' + " \x9b" "2J\r\nContent-Length: 0\r\n\r\n"
        << QByteArray() << true << unreachable + "Nul byte in header" << "Update check failed: Nul byte in header";
    QTest::newRow("escape sequences in the reason phrase, no nul")
        << QByteArray("HTTP/1.1 404 Not \x1b[31mFound\x1b]0;Lumivex\x07 \x9b" "2J\r\nContent-Length: 0\r\n\r\n")
        << QByteArray() << true << notFound << "Update check failed: HTTP status 404 (Not Found) from {url}";
    // The body of the 404 is not read into the message.
    QTest::newRow("404 with a 2 MB body")
        << "HTTP/1.1 404 Not Found\r\nContent-Length: 2097152\r\n\r\n" + QByteArray(2097152, 'x') << QByteArray() << false
        << notFound << "";

    // Authentication challenges with endless bodies: the body is never read.
    const QByteArray endless(65536, 'x');
    const QString unauthorized = unreachable + "HTTP status 401 (Unauthorized) from {url}";
    const QString proxy = unreachable + "HTTP status 407 (Proxy Authentication Required) from {url}";
    const QByteArray challenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n";
    const QByteArray proxyChallenge = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n";
    QTest::newRow("401, endless body, http") << challenge << endless << false << unauthorized << "";
    QTest::newRow("401, endless body, https") << challenge << endless << true << unauthorized << "";
    QTest::newRow("407, endless body, http") << proxyChallenge << endless << false << proxy << "";
    QTest::newRow("407, endless body, https") << proxyChallenge << endless << true << proxy << "";
    QTest::newRow("401, endless chunked body, https")
        << QByteArray("HTTP/1.1 401 Unauthorized\r\nTransfer-Encoding: chunked\r\n\r\n") << RawServer::blankChunk() << true
        << unauthorized << "";

    const QString noHeader = reached + "The update server sent a header larger than the program reads.";
    // A status line, header line or header block that never ends must be refused once it passes
    // the size the program reads.
    QTest::newRow("endless status line over https") << QByteArray("HTTP/1.1 200 ") << endless << true << noHeader << "";
    QTest::newRow("endless header line over https") << ok + "X-Filler: " << endless << true << noHeader << "";
    QTest::newRow("endless header block over https")
        << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X-Filler: abcdefghijklmnopqrstuvwxyz0123456789\r\n").repeated(1000)
        << true << noHeader << "";
    // A chunk-size line of "1" followed by endless zeros must fail as an over-long number.
    QTest::newRow("endless chunk-size line over https")
        << ok + "Transfer-Encoding: chunked\r\n\r\n1" << QByteArray(65536, '0') << true
        << unreachable + "Too long hexadecimal number in chunked-encoding" << "";
    QTest::newRow("endless status line over http") << QByteArray("HTTP/1.1 200 ") << endless << false << noHeader << "";
}

void TestUpdates::hostileReplies()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    QFETCH(bool, secure);
    QFETCH(QString, message);
    QFETCH(QString, logged);

    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    MainWindow window;
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    RawServer raw(head, filler, secure ? &_certificate : nullptr);
    window.updates()->checker()->setUrl(raw.url());
    // Far beyond what any of these takes: the server's reply, not the
    // deadline, must end the check.
    window.updates()->checker()->setTimeout(60000);
    message.replace("{url}", raw.url().toString());
    logged.replace("{url}", raw.url().toString());

    // The capture starts after the window is built, so start-up messages are left out. Memory is
    // sampled every 20 ms while the check runs, and the last sample is taken after the wait.
    std::unique_ptr<LogCapture> log = std::make_unique<LogCapture>();
    const qint64 idle = residentKilobytes();
    qint64 peak = idle;
    QTimer sample;
    sample.setInterval(20);
    connect(&sample, &QTimer::timeout, &window, [&] { peak = qMax(peak, residentKilobytes()); });
    sample.start();
    checkFromMenu(window);
    // The wait ends on either outcome, a message box or the offer dialog.
    QTRY_VERIFY_WITH_TIMEOUT(shownBox(window) || window.updateDialog()->isVisible(), 60000);
    sample.stop();
    peak = qMax(peak, residentKilobytes());
    const QByteArray file = log->file();
    const QByteArray err = log->err();
    // Resetting the capture restores the previous handler before the assertions log anything.
    log.reset();

    QCOMPARE(shownMessage(window), message);
    // The dialog shows exactly when no message is expected, as in the rows where the feed is
    // accepted.
    QCOMPARE(window.updateDialog()->isVisible(), message.isEmpty());
    // Nothing the server sent reaches the log as it was.
    QVERIFY2(!holdsControls(file) && !holdsControls(err), file.constData());
    if (!logged.isEmpty()) {
        // The file line carries a prefix before " Warning: ", and the console line starts with
        // "Warning: ". Each must end with a line break.
        QVERIFY2(file.contains(" Warning: " + logged.toUtf8() + '\n'), file.constData());
        QVERIFY2(err.contains("Warning: " + logged.toUtf8() + '\n'), err.constData());
    }
    // The check takes little of an endless reply, and leaves it when it ends:
    // the server sees the connection closed, long before its own limits.
    if (!filler.isEmpty()) {
        // The client must read less than 16 times the feed limit of an endless reply. It must also
        // close the connection itself within 15 seconds of the check ending.
        QVERIFY2(raw.streamed() < 16 * Update::MaximumFeedSize, qPrintable(QString::number(raw.streamed())));
        QTRY_VERIFY_WITH_TIMEOUT(raw.isClosedByClient(), 15000);
    }
    QVERIFY(!window.updates()->checker()->isChecking());
    if (QMessageBox *box = shownBox(window))
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);

    // Kilobytes are turned into whole megabytes. With idle at 50000 and peak at 60240, the growth
    // is 10 MB, which passes.
    const qint64 grown = (peak - idle) / 1024;
    QVERIFY2(grown < 16, qPrintable(QString("%1 MB more while the check ran").arg(grown)));
}

void TestUpdates::aboutBoxTakesOverStartupCheck()
{
    _server->setResponse(FeedServer::Response{200, "", {}, true, false});
    MainWindow window;
    // The start-up check has made its one request before the About box is opened.
    QTRY_COMPARE(_server->paths.count(), 1);

    _server->setFeed(feed("0.8.0.0"));
    // Opening the About box starts a second check. Its status first reads "Checking for updates…",
    // then gives the result, with neither a dialog nor a box shown.
    window.menus()->helpMenu()->displayAbout();
    QCOMPARE(aboutStatus(window), QString::fromUtf8("Checking for updates\u2026"));
    QTRY_COMPARE(aboutStatus(window), QString("Update available: 0.8.0.0"));
    QCOMPARE(_server->paths.count(), 2);
    QVERIFY(!window.updateDialog()->isVisible());
    QCOMPARE(shownMessage(window), QString());
}

void TestUpdates::noStartupCheckWhenSwitchedOff()
{
    // Preferences with versionCheckEnabled false are written before the window exists, so the
    // window reads them at start-up.
    QDir().mkpath(_home->filePath(".config/lumivex"));
    QFile file(_home->filePath(".config/lumivex/preferences.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"general": {"versionCheckEnabled": false}})");
    file.close();

    _server->setFeed(feed("0.8.0.0"));
    MainWindow window;
    QVERIFY(!window.updates()->checker()->isChecking());

    // A menu check still runs and offers the update, and it is the only request the server sees.
    window.menus()->helpMenu()->updateAction()->trigger();
    QTRY_VERIFY(window.updateDialog()->isVisible());
    QCOMPARE(_server->paths.count(), 1);
}

LUMIVEX_TEST_MAIN(TestUpdates)

} // namespace tst_updates

#include "tst_updates.moc"
