// Times loading small hostile project files, each in a fresh process of this
// program so that its peak memory can be read: every one must be loaded or
// refused within 2 s and 512 MB, however much its entries claim to inflate to.
// A forked child would inherit this process's heap as copy-on-write pages,
// which make a load's first writes far dearer than any real load meets.

#include "largeproject.h"

#include "model/map.h"
#include "model/project.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "storage/projectdescription.h"
#include "storage/projectstore.h"
#include "storage/zipfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

bool writeArchive(const QString &path, const Entries &entries)
{
    ZipFile zip;
    if (!zip.openWrite(path))
        return false;
    for (const auto &entry : entries) {
        if (!zip.write(entry.first, entry.second))
            return false;
    }
    return zip.close();
}

// {"formatVersion":2,"name":"x","<key>":[<item>,<item>,...]} of about size bytes.
QByteArray repeated(const char *key, const QByteArray &item, qint64 size)
{
    QByteArray text = QByteArray(R"({"formatVersion":2,"name":"x",")") + key + "\":[" + item;
    text.reserve(size + item.size() + 4);
    while (text.size() + item.size() + 3 < size)
        text.append(',').append(item);
    return text.append("]}");
}

// A project saved by the store: the largest loadable map, of empty cells or,
// as a user who has drawn on all of it has, of random ones.
enum class Cells { Empty, Random };

bool largestMap(const QString &path, Cells cells)
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Large"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), QUuid(), cells == Cells::Random ? 512 : 4);
    const QPointer<Map> map = project->createMap(QStringLiteral("World"), tiles->id(), QSize(2896, 2896));
    if (cells == Cells::Random) {
        QRandomGenerator random(20240613);
        LargeProject::fillRandomCells(map, random);
    }
    return store.saveAs(path);
}

// In the fresh process: loads the file and prints the outcome, the time and
// the peak memory.
int loadOnly(const char *name, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QString message = QStringLiteral("loaded");
    QObject::connect(&store, &ProjectStore::loadError, [&message](const QString &error) { message = error; });
    store.load(path);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    std::printf("%s_result: %s\n", name, qPrintable(message));
    std::printf("%s_time: %.1f ms\n", name, elapsed);
    std::printf("%s_peak: %.1f MB\n", name, LargeProject::peakMemory());
    std::fflush(stdout);
    return 0;
}

void measure(const char *name, const QString &path)
{
    std::fflush(stdout);
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray file = QFile::encodeName(path);
    // posix_spawn starts the program without copying this process first, so
    // the peak is the fresh process's own.
    char load[] = "--load";
    char *const arguments[] = {const_cast<char *>(program.constData()), load, const_cast<char *>(name),
                               const_cast<char *>(file.constData()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.constData(), nullptr, nullptr, arguments, environ) != 0) {
        std::printf("%s_result: the loading process could not be started\n", name);
        return;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("%s_result: the loading process failed\n", name);
    std::printf("%s_file: %.1f KB\n", name, QFileInfo(path).size() / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--load") == 0)
        return loadOnly(argv[2], QString::fromLocal8Bit(argv[3]));
    QTemporaryDir dir;
    auto file = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name) + ".lumivex"); };

    const QString json = QStringLiteral("project.json");
    // Just within the bounds on values and on bytes: the most a parse can cost.
    const qint64 values = ProjectLimits::MaxDescriptionValues - 64;
    const QByteArray spaced = QByteArray(ProjectLimits::MaxDescriptionBytes / values - 2, ' ') + "0";
    bool ok = writeArchive(file("palettes_500mb"), {{json, repeated("palettes", "0", 500 << 20)}});
    ok = writeArchive(file("palettes_at_bound"), {{json, repeated("palettes", spaced, spaced.size() * values)}})
         && ok;
    ok = writeArchive(file("block_sets_at_bound"), {{json, repeated("mapObjects", "{}", values * 3 / 2)}}) && ok;
    ok = writeArchive(file("scratch_400mb"),
                      {{json, R"({"formatVersion":2})"}, {QStringLiteral("scratch.png"), QByteArray(400 << 20, '\0')}})
         && ok;
    ok = largestMap(file("largest_map"), Cells::Empty) && ok;
    ok = largestMap(file("largest_map_random"), Cells::Random) && ok;
    if (!ok) {
        std::printf("error: a file could not be written\n");
        return 1;
    }
    for (const char *name : {"palettes_500mb", "palettes_at_bound", "block_sets_at_bound", "scratch_400mb", "largest_map",
                             "largest_map_random"})
        measure(name, file(name));
    return 0;
}
