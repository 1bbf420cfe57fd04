// Times saving, loading and digesting two projects against the floor the file
// format imposes: encoding their PNG entries and deflating every entry as the
// store does, on every core (and, for loading, inflating them with zlib and
// decoding them again). zlib's level 9 is timed beside it, for comparison. The first is the shared
// large project; the second holds one 1024x1024 map of random cells, whose
// cell stream is one entry of 12 MB. The peak memory of a load is that of a
// fresh process which only loads.

#include "largeproject.h"

#include "storage/deflate.h"
#include "storage/pngentry.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Best of a few runs, in milliseconds.
double best(int runs, const std::function<void()> &work)
{
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

void print(const QByteArray &prefix, const char *name, double value, const char *unit)
{
    std::printf("%s%s: %.1f %s\n", prefix.constData(), name, value, unit);
}

// Loads a project file (or, with no path, only starts) and prints the peak
// memory; run by peakOf in a fresh process so that the peak is the load's own.
int loadOnly(const QString &path)
{
    if (!path.isEmpty()) {
        ProjectStore store;
        store.create(QStringLiteral("loading..."));
        if (!store.load(path))
            return 1;
    }
    std::printf("%.1f\n", LargeProject::peakMemory());
    return 0;
}

// Peak resident memory in MiB of a fresh process of this program that loads
// the file (or, with an empty path, only starts); negative on failure.
double peakOf(const QString &path)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  path.isEmpty() ? QStringList{QStringLiteral("--start-only")}
                                 : QStringList{QStringLiteral("--load-only"), path});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    bool ok = false;
    const double peak = process.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? peak : -1;
}

bool measure(const QByteArray &prefix, const QString &path, int runs,
             const std::function<void(Project *)> &fill)
{
    ProjectStore store;
    fill(store.create(QStringLiteral("Bench")));
    store.setFileName(path);
    bool ok = true;

    print(prefix, "save", best(runs, [&] { ok = store.save(false) && ok; }), "ms");
    print(prefix, "save_with_backup", best(runs, [&] { ok = store.save(true) && ok; }), "ms");
    print(prefix, "content_hash", best(runs, [&] { ok = store.contentHash().size() == 20 && ok; }), "ms");
    // The load alone; freeing the loaded project afterwards is timed apart.
    double fastestLoad = 1e30;
    double fastestTeardown = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto loader = std::make_unique<ProjectStore>();
        loader->create(QStringLiteral("loading..."));
        QElapsedTimer timer;
        timer.start();
        ok = loader->load(path) && ok;
        fastestLoad = std::min(fastestLoad, timer.nsecsElapsed() / 1e6);
        timer.restart();
        loader.reset();
        fastestTeardown = std::min(fastestTeardown, timer.nsecsElapsed() / 1e6);
    }
    print(prefix, "load", fastestLoad, "ms");
    print(prefix, "load_teardown", fastestTeardown, "ms");
    print(prefix, "load_peak", peakOf(path), "MiB");

    // The floor: the same entries, only encoded and deflated, then back again.
    const QMap<QString, QByteArray> entries = projectEntries(store.project(), true);
    QList<QImage> images;
    for (const QPointer<TileSet> &tiles : store.project()->tileSets())
        images << QImage::fromData(tiles->imageData(tiles->palette()), "png");
    for (const QPointer<SpriteBank> &bank : store.project()->spriteBanks())
        images << bank->image();
    for (const QPointer<Image> &image : store.project()->images())
        images << image->image();
    images << store.project()->scratchImage();

    QList<QByteArray> compressed;
    const double encodeFloor = best(runs, [&] {
        for (const QImage &image : images)
            ok = !encodePng(image).isEmpty() && ok;
    });
    const double deflateFloor = best(runs, [&] {
        compressed.clear();
        for (const QByteArray &bytes : entries)
            compressed << qCompress(bytes, 9);
    });
    const QList<QByteArray> buffers = entries.values();
    qint64 deflatedBest = 0;
    const double deflateBestFloor = best(runs, [&] {
        deflatedBest = 0;
        for (const DeflatedData &deflated : deflateAll(buffers))
            deflatedBest += deflated.stream.size();
    });
    const double inflateFloor = best(runs, [&] {
        for (const QByteArray &bytes : compressed)
            ok = !qUncompress(bytes).isNull() && ok;
    });
    const double decodeFloor = best(runs, [&] {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (it.key().endsWith(QLatin1String(".png")))
                ok = !QImage::fromData(it.value(), "png").isNull() && ok;
        }
    });
    print(prefix, "save_floor_png_encode", encodeFloor, "ms");
    print(prefix, "save_floor_deflate9", deflateFloor, "ms");
    print(prefix, "save_floor_deflate_best", deflateBestFloor, "ms");
    print(prefix, "save_floor", encodeFloor + deflateBestFloor, "ms");
    print(prefix, "load_floor", inflateFloor + decodeFloor, "ms");

    qint64 bytes = 0;
    qint64 deflated9 = 0;
    for (const QByteArray &entry : entries)
        bytes += entry.size();
    for (const QByteArray &entry : compressed)
        deflated9 += entry.size() - 6;   // qCompress adds a length and zlib's header and checksum
    print(prefix, "entries", double(entries.size()), "count");
    print(prefix, "entry_bytes", bytes / 1024.0, "KiB");
    print(prefix, "entry_bytes_deflate9", deflated9 / 1024.0, "KiB");
    print(prefix, "entry_bytes_deflate_best", deflatedBest / 1024.0, "KiB");
    print(prefix, "file_size", QFileInfo(path).size() / 1024.0, "KiB");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--start-only") == 0)
        return loadOnly(QString());
    if (argc == 3 && std::strcmp(argv[1], "--load-only") == 0)
        return loadOnly(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    bool ok = measure(QByteArray(), dir.filePath(QStringLiteral("bench.lumivex")), 5, LargeProject::fill);
    ok = measure(QByteArrayLiteral("map1024_"), dir.filePath(QStringLiteral("map1024.lumivex")), 3,
                 [](Project *project) { LargeProject::fillRandomMap(project, 1024); })
         && ok;
    print(QByteArray(), "start_peak", peakOf(QString()), "MiB");
    if (!ok)
        std::printf("error: a save, load or encoding failed\n");
    return ok ? 0 : 1;
}
