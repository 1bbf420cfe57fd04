// Times the whole answer to "Check for Updates…" in the real main window,
// against a feed served on this machine: from the menu action to the update
// dialog or the message box shown and painted, and the longest time the event
// loop went without a turn meanwhile. Ordinary and hostile feeds alike must
// be answered at once, with a dialog of a sane size. For the replies served
// raw it also prints how much the resident memory grew while the check ran;
// memory freed by an earlier case hides growth, so run a case alone (a word
// of its name on the command line) for that figure. Run it on a real display
// (or under Xvfb) for the figures that count.

#include "app/mainwindow.h"

#include "tests/feedserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWindow>

#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QByteArray feed(const QString &version, const QString &released = QStringLiteral("2026-11-01"))
{
    const QJsonObject entry{{"latest", version}, {"channel", "stable"}, {"released", released},
                            {"notes_url", "https://www.amberloom.example/notes"},
                            {"downloads_url", "https://www.amberloom.example/downloads"}};
    return QJsonDocument(QJsonObject{{"tools", QJsonObject{{"lumivex", entry}}}}).toJson(QJsonDocument::Compact);
}

QWidget *shownAnswer(MainWindow &window)
{
    if (window.updateDialog()->isVisible())
        return window.updateDialog();
    for (QMessageBox *box : window.findChildren<QMessageBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

struct Answer
{
    double milliseconds = -1;
    QSize size;
    QString kind;
    double longestGap = 0;
    double grownMegabytes = 0;
};

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// From the menu action until the answer is on screen and painted once.
Answer answer(MainWindow &window, int limit)
{
    const qint64 idle = residentKilobytes();
    qint64 peak = idle;
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = qMax(longest, timer.nsecsElapsed() - last);
        last = timer.nsecsElapsed();
        peak = qMax(peak, residentKilobytes());
    });
    beat.start();
    window.menus()->helpMenu()->updateAction()->trigger();
    QWidget *shown = nullptr;
    while (!(shown = shownAnswer(window)) || !shown->windowHandle() || !shown->windowHandle()->isExposed()) {
        if (timer.elapsed() > limit)
            return Answer();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    shown->repaint();
    Answer made{timer.nsecsElapsed() / 1e6, shown->size(),
                shown == window.updateDialog() ? QStringLiteral("dialog") : QStringLiteral("message"),
                qMax(longest, timer.nsecsElapsed() - last) / 1e6, (peak - idle) / 1024.0};
    if (auto *dialog = qobject_cast<QDialog *>(shown))
        dialog->reject();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    return made;
}

void print(const QByteArray &name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name.constData(), value, unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Settings of a fresh user whose automatic check is off, so that only the
    // timed checks reach the server.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    QDir().mkpath(home.filePath(QStringLiteral(".config/lumivex")));
    QFile preferences(home.filePath(QStringLiteral(".config/lumivex/preferences.json")));
    if (!preferences.open(QIODevice::WriteOnly) || preferences.write(R"({"general":{"versionCheckEnabled":false}})") < 0)
        return 1;
    preferences.close();

    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
    FeedServer server;
    if (!server.isListening())
        return 1;
    qputenv("LUMIVEX_UPDATE_URL", server.url().toEncoded());

    MainWindow window;
    window.show();
    QElapsedTimer shownWithin;
    shownWithin.start();
    while (!window.windowHandle() || !window.windowHandle()->isExposed()) {
        if (shownWithin.elapsed() > 10000)
            return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    const QString longVersion = QStringLiteral("0.8.0.0-rc1+build.20261101.") + QString(64 - 27, QChar('a'));
    // Each case readies a server and points the check at it.
    struct Case
    {
        QByteArray name;
        std::function<void()> serve;
        bool printMemory = false;
        bool endless = false;
    };
    const auto feedCase = [&](const QByteArray &name, const FeedServer::Response &response) {
        return Case{name, [&server, &window, response] {
                        server.setResponse(response);
                        window.updates()->checker()->setUrl(server.url());
                    }};
    };
    std::unique_ptr<RawServer> raw;
    const TestCertificate certificate = TestCertificate::make();
    if (!certificate.isNull())
        certificate.trust();
    const auto rawCase = [&](const QByteArray &name, const QByteArray &head, const QByteArray &filler, bool secure,
                             const RawServerOptions &options = {}) {
        return Case{name,
                    [&raw, &window, &certificate, head, filler, secure, options] {
                        raw.reset();
                        raw = std::make_unique<RawServer>(head, filler, secure ? &certificate : nullptr, options);
                        window.updates()->checker()->setUrl(raw->url());
                    },
                    true, !filler.isEmpty()};
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray body = feed(QStringLiteral("0.8.0.0"));
    const QByteArray cut = Packed::compressed(body, Packed::Format::Gzip).chopped(10);
    QList<Case> cases{
        feedCase("ordinary", {200, feed(QStringLiteral("0.8.0.0")), {}, true, true}),
        feedCase("version_64_characters", {200, feed(longVersion), {}, true, true}),
        feedCase("version_800000_characters", {200, feed(QString(QStringLiteral("9.")).repeated(400000)), {}, true, true}),
        feedCase("version_40000_line_breaks", {200, feed(QStringLiteral("0.8") + QString(40000, QChar('\n'))), {}, true, true}),
        feedCase("released_800000_characters", {200, feed(QStringLiteral("0.8.0.0"), QString(800000, QChar('9'))), {}, true, true}),
        feedCase("malformed_json", {200, R"({"tools":{"lumivex":{"latest":"0.8.0.0")", {}, true, true}),
        feedCase("html_page", {200, "<html><body>Not here</body></html>", {}, true, true}),
        feedCase("empty_reply", {200, "", {}, true, true}),
        feedCase("reason_phrase_1mb", {404, "", {}, true, true, QByteArray(1000000, 'x')}),
        feedCase("reason_phrase_60kb_words", {404, "", {}, true, true, QByteArray("word ").repeated(12000)}),
        feedCase("redirect_address_60kb",
                 {302, "", {{"Location", "http://updates.example/" + QByteArray(60000, 'a')}}, true, true}),
        rawCase("endless_feed", RawServer::chunkedHead(), RawServer::blankChunk(), false),
        rawCase("gzip_bomb", ok + "Content-Encoding: gzip\r\n\r\n" + Packed::endlessStart(Packed::Format::Gzip),
                Packed::endlessPiece(), false),
        rawCase("deflate_bomb", ok + "Content-Encoding: deflate\r\n\r\n" + Packed::endlessStart(Packed::Format::Zlib),
                Packed::endlessPiece(), false),
        rawCase("gzip_cut_short",
                ok + "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(cut.size()) + "\r\n\r\n" + cut,
                QByteArray(), false),
        rawCase("early_hints",
                "HTTP/1.1 103 Early Hints\r\n\r\n" + ok + "Content-Length: " + QByteArray::number(body.size())
                    + "\r\n\r\n" + body,
                QByteArray(), false),
        rawCase("endless_status_line_http", "HTTP/1.1 200 ", QByteArray(65536, 'x'), false),
    };
    const QByteArray challenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n";
    const QByteArray proxyChallenge = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n";
    cases << rawCase("endless_401_http", challenge, QByteArray(65536, 'x'), false)
          << rawCase("endless_407_http", proxyChallenge, QByteArray(65536, 'x'), false);
    // Endless replies over TLS: their memory is the figure to watch.
    if (!certificate.isNull()) {
        cases << rawCase("endless_401_https", challenge, QByteArray(65536, 'x'), true)
              << rawCase("endless_407_https", proxyChallenge, QByteArray(65536, 'x'), true)
              << rawCase("endless_header_line_https", ok + "X-Filler: ", QByteArray(65536, 'x'), true)
              << rawCase("endless_status_line_https", "HTTP/1.1 200 ", QByteArray(65536, 'x'), true)
              << rawCase("endless_header_block_https", "HTTP/1.1 200 OK\r\n",
                         QByteArray("X-Filler: abcdefghijklmnopqrstuvwxyz0123456789\r\n").repeated(1000), true)
              << rawCase("endless_chunk_size_line_https", ok + "Transfer-Encoding: chunked\r\n\r\n1",
                         QByteArray(65536, '0'), true)
              << rawCase("endless_trailers_https", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n",
                         "X-Trailer: " + QByteArray(1000, 't') + "\r\n", true);
        // Offered HTTP/2, a client would get empty data and unknown frames
        // without end; over HTTP/1.1 it gets the feed.
        RawServerOptions http2;
        http2.http2Filler = (RawServer::frame(0, 0, 1) + RawServer::frame(0xee, 0, 0, QByteArray(8, 'f'))).repeated(4096);
        cases << rawCase("http2_control_frames_https", ok + "Content-Length: " + QByteArray::number(body.size())
                             + "\r\n\r\n" + body, QByteArray(), true, http2);
    }
    // A word on the command line runs only the cases whose names hold it.
    const QString only = QCoreApplication::arguments().value(1);
    for (const Case &benchCase : cases) {
        if (!only.isEmpty() && !QString::fromLatin1(benchCase.name).contains(only))
            continue;
        QList<double> times;
        QList<double> gaps;
        Answer last;
        for (int run = 0; run < 3; ++run) {
            benchCase.serve();
            last = answer(window, 120000);
            if (last.milliseconds < 0) {
                std::fprintf(stderr, "%s: no answer within 120 s\n", benchCase.name.constData());
                return 1;
            }
            times << last.milliseconds;
            gaps << last.longestGap;
            // A slow answer is slow every time: once is enough.
            if (last.milliseconds > 1500)
                break;
        }
        std::sort(times.begin(), times.end());
        std::sort(gaps.begin(), gaps.end());
        print(benchCase.name, times.at(times.size() / 2), "ms");
        print(benchCase.name + "_longest_gap", gaps.at(gaps.size() / 2), "ms");
        print(benchCase.name + "_" + last.kind.toLatin1() + "_width", last.size.width(), "px");
        print(benchCase.name + "_" + last.kind.toLatin1() + "_height", last.size.height(), "px");
        if (benchCase.printMemory)
            print(benchCase.name + "_memory", last.grownMegabytes, "MB");
        // From the answer on screen until the server of an endless reply sees
        // the connection closed (its own polling adds up to 0.1 s).
        if (raw && benchCase.endless) {
            QElapsedTimer closing;
            closing.start();
            while (!raw->isClosedByClient() && closing.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (raw->isClosedByClient())
                print(benchCase.name + "_closed_after_answer", closing.nsecsElapsed() / 1e6, "ms");
        }
    }

    if (!only.isEmpty())
        return 0;
    // Every hop of a loop is a request of its own.
    server.setRedirect("/loop/versions.json", server.url(QStringLiteral("/loop/versions.json")));
    window.updates()->checker()->setUrl(server.url(QStringLiteral("/loop/versions.json")));
    const Answer loop = answer(window, 120000);
    if (loop.milliseconds < 0)
        return 1;
    print("redirect_loop", loop.milliseconds, "ms");
    return 0;
}
