// Times the two waits a user sees most: from process start to the main window
// shown with every dock, and from Open to the large project shown with three
// of its maps in tabs; and, in fresh processes, from Open to a project of one
// 1024x1024 map shown in its tab, with the peak memory. Run it on a real display (or under Xvfb) for the
// figures that count; the offscreen platform paints nothing to a screen.

#include "freshuser.h"
#include "largeproject.h"

#include "app/documenttabview.h"
#include "app/mainwindow.h"
#include "editors/map/mapeditorview.h"
#include "storage/projectstore.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds since the kernel started this process; negative when unknown.
double processAge()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks; the fields after it are plain.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields.at(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Until the window is on screen with every dock visible, then one full paint.
bool waitShown(MainWindow &window)
{
    QElapsedTimer limit;
    limit.start();
    const QList<QDockWidget *> docks = window.findChildren<QDockWidget *>();
    auto shown = [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return false;
        return std::all_of(docks.begin(), docks.end(), [](QDockWidget *dock) { return dock->isVisible(); });
    };
    while (!shown()) {
        if (limit.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    window.repaint();
    return true;
}

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

int openBigMapOnly(const QString &path);
bool writeBigMap(const QString &path);
bool measureOpenBigMap(const QString &folder);

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();

    QTemporaryDir home;
    becomeFreshUser(home);

    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
    if (argc == 3 && std::strcmp(argv[1], "--open-big-map") == 0)
        return openBigMapOnly(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--write-big-map") == 0)
        return writeBigMap(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    const double applicationReady = sinceMain.nsecsElapsed() / 1e6;
    MainWindow window;
    const double windowBuilt = sinceMain.nsecsElapsed() / 1e6;
    if (!waitShown(window)) {
        std::fprintf(stderr, "the main window never showed\n");
        return 1;
    }
    print("start_to_window", processAge(), "ms");
    const double shown = sinceMain.nsecsElapsed() / 1e6;
    print("main_to_window", shown, "ms");
    print("  application", applicationReady, "ms");
    print("  window_construction", windowBuilt - applicationReady, "ms");
    print("  first_paint", shown - windowBuilt, "ms");

    // The large project, saved with three of its maps open.
    const QString path = home.filePath(QStringLiteral("large.lumivex"));
    {
        ProjectStore store;
        Project *project = store.create(QStringLiteral("Large"));
        LargeProject::fill(project);
        QStringList open;
        for (const QPointer<Map> &map : project->maps().mid(0, 3))
            open << map->id().toString();
        project->setOpenDocuments(open);
        store.setFileName(path);
        if (!store.save(false)) {
            std::fprintf(stderr, "could not save the large project\n");
            return 1;
        }
    }

    ProjectController *controller = window.projectController();
    double fastest = 1e30;
    int tabs = 0;
    for (int run = 0; run < 3; ++run) {
        controller->close();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        controller->openProject(path);
        QCoreApplication::processEvents();
        window.repaint();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
        tabs = window.tabView()->count();
        if (!window.project()) {
            std::fprintf(stderr, "the large project did not open\n");
            return 1;
        }
    }
    print("open_large_project", fastest, "ms");
    print("open_large_project_tabs", tabs, "tabs");
    controller->close();
    return measureOpenBigMap(home.path()) ? 0 : 1;
}

namespace {

// In a fresh process: the window shown, then the project opened until its map
// tab is current and painted. Prints the milliseconds and the peak memory.
int openBigMapOnly(const QString &path)
{
    MainWindow window;
    if (!waitShown(window))
        return 1;
    QElapsedTimer timer;
    timer.start();
    window.projectController()->openProject(path);
    QCoreApplication::processEvents();
    const auto *view = qobject_cast<MapEditor::View *>(window.tabView()->currentWidget());
    if (!view || !view->isVisible())
        return 1;
    window.repaint();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    std::printf("%.1f %.1f\n", elapsed, LargeProject::peakMemory());
    return 0;
}

// A project of one 1024x1024 map of random cells, saved with its map open.
// Also run by hand ("--write-big-map path") to profile "--open-big-map path".
bool writeBigMap(const QString &path)
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Map1024"));
    LargeProject::fillRandomMap(project, 1024);
    project->setOpenDocuments({project->maps().constFirst()->id().toString()});
    store.setFileName(path);
    if (!store.save(false)) {
        std::fprintf(stderr, "could not save the map project\n");
        return false;
    }
    return true;
}

// The map project opened in three fresh processes: the median time and peak.
bool measureOpenBigMap(const QString &folder)
{
    const QString path = folder + QStringLiteral("/map1024.lumivex");
    if (!writeBigMap(path))
        return false;
    QList<double> times;
    QList<double> peaks;
    for (int run = 0; run < 3; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-big-map"), path});
        const QList<QByteArray> figures = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0
            ? process.readAllStandardOutput().trimmed().split(' ')
            : QList<QByteArray>();
        if (figures.size() != 2) {
            std::fprintf(stderr, "the map project did not open to its tab\n");
            return false;
        }
        times << figures.at(0).toDouble();
        peaks << figures.at(1).toDouble();
    }
    std::sort(times.begin(), times.end());
    std::sort(peaks.begin(), peaks.end());
    print("open_big_map", times.at(1), "ms");
    print("open_big_map_peak", peaks.at(1), "MiB");
    return true;
}

} // namespace
