// Times the whole answer to "Check for Updates…" in the real main window,
// against a feed served on this machine: from the menu action to the update
// dialog or the message box shown and painted. Ordinary and hostile feeds
// alike must be answered at once, with a dialog of a sane size. Run it on a
// real display (or under Xvfb) for the figures that count.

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

#include <algorithm>
#include <cstdio>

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
};

// From the menu action until the answer is on screen and painted once.
Answer answer(MainWindow &window, int limit)
{
    QElapsedTimer timer;
    timer.start();
    window.menus()->helpMenu()->updateAction()->trigger();
    QWidget *shown = nullptr;
    while (!(shown = shownAnswer(window)) || !shown->windowHandle() || !shown->windowHandle()->isExposed()) {
        if (timer.elapsed() > limit)
            return Answer();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    shown->repaint();
    Answer made{timer.nsecsElapsed() / 1e6, shown->size(),
                shown == window.updateDialog() ? QStringLiteral("dialog") : QStringLiteral("message")};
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
    struct Case
    {
        QByteArray name;
        FeedServer::Response response;
    };
    const QList<Case> cases{
        {"ordinary", {200, feed(QStringLiteral("0.8.0.0")), {}, true, true}},
        {"version_64_characters", {200, feed(longVersion), {}, true, true}},
        {"version_800000_characters", {200, feed(QString(QStringLiteral("9.")).repeated(400000)), {}, true, true}},
        {"version_40000_line_breaks", {200, feed(QStringLiteral("0.8") + QString(40000, QChar('\n'))), {}, true, true}},
        {"released_800000_characters", {200, feed(QStringLiteral("0.8.0.0"), QString(800000, QChar('9'))), {}, true, true}},
        {"malformed_json", {200, R"({"tools":{"lumivex":{"latest":"0.8.0.0")", {}, true, true}},
        {"html_page", {200, "<html><body>Not here</body></html>", {}, true, true}},
        {"empty_reply", {200, "", {}, true, true}},
    };
    for (const Case &feedCase : cases) {
        server.setResponse(feedCase.response);
        QList<double> times;
        Answer last;
        for (int run = 0; run < 3; ++run) {
            last = answer(window, 120000);
            if (last.milliseconds < 0) {
                std::fprintf(stderr, "%s: no answer within 120 s\n", feedCase.name.constData());
                return 1;
            }
            times << last.milliseconds;
            // A slow answer is slow every time: once is enough.
            if (last.milliseconds > 5000)
                break;
        }
        std::sort(times.begin(), times.end());
        print(feedCase.name, times.at(times.size() / 2), "ms");
        print(feedCase.name + "_" + last.kind.toLatin1() + "_width", last.size.width(), "px");
        print(feedCase.name + "_" + last.kind.toLatin1() + "_height", last.size.height(), "px");
    }

    // Every hop of a loop is a request of its own.
    server.setRedirect("/loop/versions.json", server.url(QStringLiteral("/loop/versions.json")));
    window.updates()->checker()->setUrl(server.url(QStringLiteral("/loop/versions.json")));
    const Answer loop = answer(window, 120000);
    if (loop.milliseconds < 0)
        return 1;
    print("redirect_loop", loop.milliseconds, "ms");
    return 0;
}
