// Opens project files in the real main window, one after the other, and shows
// each whole: every document in its tab, every dock, every thumbnail drawn.
// Files the project reader refuses are passed over. Run on the project
// fuzzer's corpus, it finds what the reader lets through but the window
// cannot show.
//
//   lumivex_openinwindow [--seconds N] file-or-folder...
//
// A folder stands for its files, newest first. With --seconds, no file is
// started once that much time has passed. Each file's name is printed before
// it is opened, so a crash names its input. Exits 1 when a file that opened
// broke a promise of the window, 2 on bad arguments.

#include "app/mainwindow.h"
#include "storage/projectstore.h"

#include "temporaryhome.h"
#include "windowtour.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

QStringList inputFiles(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            for (const QFileInfo &file : QDir(path).entryInfoList(QDir::Files, QDir::Time))
                files << file.filePath();
        } else {
            files << path;
        }
    }
    return files;
}

bool readable(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    ProjectStore store;
    store.create(QStringLiteral("Check"));
    return store.loadData(bytes);
}

// What a shown project must keep: nothing named that does not exist, and no
// change from being shown before its animations play. Empty when it holds.
QString showProblem(MainWindow *window)
{
    if (!window->project())
        return QStringLiteral("the window opened no project");
    ProjectStore *store = window->projectController()->store();
    const QByteArray digest = store->contentHash();
    WindowTour::showStill(window);
    if (!window->project())
        return QStringLiteral("the project went away while it was shown");
    QList<Project::BrokenReference> broken = window->project()->brokenReferences();
    if (!broken.isEmpty())
        return QStringLiteral("it names what it does not hold: ") + broken.first().text;
    if (store->contentHash() != digest)
        return QStringLiteral("showing the project changed it");
    // Playing stamps the blocks' frames into the maps, a change of its own.
    WindowTour::playMapAnimations(window);
    if (!window->project())
        return QStringLiteral("the project went away while its animations played");
    broken = window->project()->brokenReferences();
    if (!broken.isEmpty())
        return QStringLiteral("after playing, it names what it does not hold: ") + broken.first().text;
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No update check may reach out from here.
    qputenv("LUMIVEX_UPDATE_URL", "http://127.0.0.1:1/versions.json");
    QApplication app(argc, argv);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    qint64 seconds = -1;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--seconds")) {
        bool ok = false;
        seconds = arguments.at(1).toLongLong(&ok);
        if (!ok || seconds < 0)
            arguments.clear();
        else
            arguments = arguments.mid(2);
    }
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: lumivex_openinwindow [--seconds N] file-or-folder...\n");
        return 2;
    }

    // Settings and recent files go to a home of their own.
    TemporaryHome home;
    QTemporaryDir scratch;
    MainWindow window;
    window.activateWindow();
    window.projectController()->setUnsavedChangesPrompt([](const QString &) { return ProjectController::Discard; });

    QElapsedTimer clock;
    clock.start();
    int opened = 0;
    int refused = 0;
    int failed = 0;
    const QStringList files = inputFiles(arguments);
    for (const QString &file : files) {
        if (seconds >= 0 && clock.elapsed() >= seconds * 1000)
            break;
        QByteArray bytes;
        if (!readable(file, bytes)) {
            ++refused;
            continue;
        }
        // The window opens by name; a copy with the program's extension stands in.
        const QString copy = scratch.filePath(QStringLiteral("project.lumivex"));
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(copy));
            return 2;
        }
        out.close();

        WindowTour::announce(QStringLiteral("opening %1").arg(file));
        Q_EMIT window.menus()->fileMenu()->openProject(copy);
        WindowTour::closeMessages();
        const QString problem = showProblem(&window);
        ++opened;
        if (!problem.isEmpty()) {
            ++failed;
            std::fprintf(stderr, "FAILED %s: %s\n", qPrintable(file), qPrintable(problem));
        }
    }
    std::fprintf(stderr, "%d of %lld files opened in the window (%d refused by the reader), %d failed\n", opened,
                 static_cast<long long>(files.size()), refused, failed);
    return failed > 0 ? 1 : 0;
}
