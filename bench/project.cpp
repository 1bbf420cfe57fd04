// Times saving, reading, digesting and opening projects against a floor
// measured in the same run: the entries a save writes, deflated by libdeflate
// at its default level (6) on one thread, pictures as their bare pixels. That
// is about what any writer of a compressed file must spend; the program's own
// compressor is not the floor. Every figure is given as wall time and as CPU
// time of the whole process (all threads), and the CPU time as a ratio to the
// floor. The projects: the shared large project; one 1024x1024 map of random
// cells, whose cell stream is one entry of 12 MB; one 8192x8192 image; a
// project at the project file's limits of tiles, map cells, sprites and image
// pixels; and that project at the limits of palettes and items as well.
// "open" is File > Open in the main window over an open project. The peak
// memory of a load is that of a fresh process which only loads.

#include "benchclock.h"
#include "largeproject.h"

#include "app/documentcontroller.h"
#include "app/mainwindow.h"
#include "app/projectcontroller.h"
#include "storage/deflate.h"
#include "storage/pngentry.h"
#include "storage/projectdescription.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

namespace {


// The fastest of a few runs, in milliseconds of wall and of CPU time.

Cost best(int runs, const std::function<void()> &work)
{
    Cost fastest;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuNow();
        work();
        fastest.cpu = std::min(fastest.cpu, cpuNow() - cpu);
        fastest.wall = std::min(fastest.wall, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

void print(const QByteArray &prefix, const char *name, double value, const char *unit)
{
    std::printf("%s%s: %.1f %s\n", prefix.constData(), name, value, unit);
}

void printCost(const QByteArray &prefix, const char *name, const Cost &cost, const Cost &floor)
{
    std::printf("%s%s: %.1f ms\n", prefix.constData(), name, cost.wall);
    std::printf("%s%s_cpu: %.1f ms\n", prefix.constData(), name, cost.cpu);
    std::printf("%s%s_cpu_ratio: %.2f x floor\n", prefix.constData(), name, cost.cpu / floor.cpu);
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

// The bytes of what a save writes as a writer of bare data would deflate
// them: the description and cell streams as they are, pictures as their rows.
QList<QByteArray> floorBuffers(Project *project)
{
    QList<QByteArray> buffers;
    const QMap<QString, QByteArray> entries = projectEntries(project, true);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it.key().endsWith(QLatin1String(".png")))
            buffers << it.value();
    }
    QList<QImage> pictures;
    for (const QPointer<TileSet> &tiles : project->tileSets())
        pictures << tiles->stripImage(tiles->palette());
    for (const QPointer<SpriteBank> &bank : project->spriteBanks())
        pictures << bank->image();
    for (const QPointer<Image> &image : project->images())
        pictures << image->image();
    pictures << project->scratchImage();
    for (const QImage &picture : pictures) {
        QByteArray rows;
        const qsizetype row = qsizetype((qint64(picture.width()) * picture.depth() + 7) / 8);
        rows.reserve(row * picture.height());
        for (int y = 0; y < picture.height(); ++y)
            rows.append(reinterpret_cast<const char *>(picture.constScanLine(y)), row);
        buffers << rows;
    }
    return buffers;
}

qint64 deflatedSize(libdeflate_compressor *compressor, const QByteArray &bytes)
{
    QByteArray out(qsizetype(libdeflate_deflate_compress_bound(compressor, size_t(bytes.size()))), Qt::Uninitialized);
    return qint64(libdeflate_deflate_compress(compressor, bytes.constData(), size_t(bytes.size()), out.data(),
                                              size_t(out.size())));
}

// A raw deflate stream's size as zlib makes it at its default level.
qint64 zlibDefaultSize(const QByteArray &bytes)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    const qint64 size = qint64(z.total_out);
    deflateEnd(&z);
    return done ? size : -1;
}

bool measure(MainWindow &window, const QByteArray &prefix, const QString &path, int runs,
             const std::function<void(Project *)> &fill)
{
    ProjectStore store;
    fill(store.create(QStringLiteral("Bench")));
    store.setFileName(path);
    bool ok = true;

    // The floor, on one thread.
    const QList<QByteArray> buffers = floorBuffers(store.project());
    qint64 floorBytes = 0;
    const Cost floor = best(runs, [&] {
        std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
            libdeflate_alloc_compressor(6), libdeflate_free_compressor);
        floorBytes = 0;
        for (const QByteArray &buffer : buffers)
            floorBytes += deflatedSize(compressor.get(), buffer);
    });
    print(prefix, "floor_deflate6_one_thread", floor.wall, "ms");
    print(prefix, "floor_deflate6_bytes", floorBytes / 1024.0, "KiB");

    printCost(prefix, "save", best(runs, [&] { ok = store.save(false) && ok; }), floor);
    // As File > Save does it: the save, then the digest of the saved state.
    printCost(prefix, "save_and_digest", best(runs, [&] {
        ok = store.save(false) && ok;
        ok = store.contentHash().size() == 20 && ok;
    }), floor);
    printCost(prefix, "save_with_backup", best(runs, [&] { ok = store.save(true) && ok; }), floor);
    printCost(prefix, "digest", best(runs, [&] { ok = store.contentHash().size() == 20 && ok; }), floor);
    // What telling an untouched project clean costs in place of the digest.
    printCost(prefix, "content_key", best(runs, [&] { ok = store.contentKey().size() == 20 && ok; }), floor);

    // The load alone; freeing the loaded project afterwards is timed apart.
    Cost load;
    double fastestTeardown = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto loader = std::make_unique<ProjectStore>();
        loader->create(QStringLiteral("loading..."));
        const Cost once = best(1, [&] { ok = loader->load(path) && ok; });
        load.wall = std::min(load.wall, once.wall);
        load.cpu = std::min(load.cpu, once.cpu);
        QElapsedTimer timer;
        timer.start();
        loader.reset();
        fastestTeardown = std::min(fastestTeardown, timer.nsecsElapsed() / 1e6);
    }
    printCost(prefix, "load", load, floor);
    print(prefix, "load_teardown", fastestTeardown, "ms");
    print(prefix, "load_peak", peakOf(path), "MiB");

    // File > Open over an open project, until the window shows it.
    ProjectController *controller = window.projectController();
    controller->createProject(QStringLiteral("Before"));
    const Cost open = best(runs, [&] {
        controller->openProject(path);
        QCoreApplication::processEvents();
        ok = controller->project() && controller->filePath() == path && ok;
    });
    printCost(prefix, "open", open, floor);
    print(prefix, "open_to_load", open.wall / load.wall, "x");

    // File > New over the project just opened, which nothing has changed,
    // beside what closing it alone costs: asking whether it changed should
    // add little to tearing it down. Once as the file opens, once with every
    // map, sprite bank and image in a tab.
    const auto openClean = [&](bool tabs) {
        controller->openProject(path);
        QCoreApplication::processEvents();
        Project *project = controller->project();
        if (!tabs || !project)
            return;
        DocumentController *documents = window.documentController();
        for (const QPointer<Map> &map : project->maps())
            documents->setActiveMap(map->id());
        for (const QPointer<SpriteBank> &bank : project->spriteBanks())
            documents->setActiveSpriteEditor(bank->id());
        for (const QPointer<Image> &image : project->images())
            documents->setActiveImageEditor(image->id());
        QCoreApplication::processEvents();
    };
    for (const bool tabs : {false, true}) {
        Cost close;
        Cost fresh;
        // Each takes some tens of milliseconds: more runs, so that the
        // fastest of each is not one a busy moment slowed.
        for (int i = 0; i < std::max(runs, 5); ++i) {
            openClean(tabs);
            const Cost closed = best(1, [&] {
                controller->close();
                QCoreApplication::processEvents();
            });
            close.wall = std::min(close.wall, closed.wall);
            close.cpu = std::min(close.cpu, closed.cpu);
            openClean(tabs);
            const Cost made = best(1, [&] {
                controller->newProject(QStringLiteral("After"));
                QCoreApplication::processEvents();
                ok = controller->project() && controller->filePath().isEmpty() && ok;
            });
            fresh.wall = std::min(fresh.wall, made.wall);
            fresh.cpu = std::min(fresh.cpu, made.cpu);
        }
        const QByteArray at = prefix + (tabs ? "tabs_" : "");
        printCost(at, "close_clean", close, floor);
        printCost(at, "new_over_clean", fresh, floor);
        print(at, "new_over_clean_to_close", fresh.cpu / close.cpu, "x cpu");
    }

    // What the file holds against what zlib's default level makes of the same
    // entries in the same ZIP framing.
    const QMap<QString, QByteArray> entries = projectEntries(store.project(), true);
    qint64 bytes = 0;
    qint64 ours = 0;
    qint64 zlib6 = 0;
    const QList<DeflatedData> deflated = deflateAll(entries.values());
    for (const DeflatedData &entry : deflated)
        ours += entry.stream.size();
    for (const QByteArray &entry : entries) {
        bytes += entry.size();
        zlib6 += zlibDefaultSize(entry);
    }
    const qint64 fileSize = QFileInfo(path).size();
    print(prefix, "entries", double(entries.size()), "count");
    print(prefix, "entry_bytes", bytes / 1024.0, "KiB");
    print(prefix, "file_size", fileSize / 1024.0, "KiB");
    print(prefix, "file_size_with_zlib6", (fileSize - ours + zlib6) / 1024.0, "KiB");
    print(prefix, "file_to_zlib6", double(fileSize) / double(fileSize - ours + zlib6), "x");
    return ok;
}

// One image of side x side pixels, drawn as pictures are.
void fillImage(Project *project, int side)
{
    QRandomGenerator random(20240613);
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Palette"));
    const QPointer<Image> image =
        project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Big"), palette->id());
    image->setImage(LargeProject::picture(side, side, random));
}

// As many tiles, map cells, sprites and image pixels as a project file holds.
void fillLimits(Project *project)
{
    QRandomGenerator random(20240614);
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Palette"));
    const qint64 tileSets = ProjectLimits::MaxTotalTiles / 512;
    for (qint64 t = 0; t < tileSets; ++t) {
        const QPointer<TileSet> tiles =
            project->createTileSet(QStringLiteral("Tiles %1").arg(t), palette->id(), 512);
        const QImage sheet = LargeProject::picture(8, 8 * 512, random);
        for (int i = 0; i < 512; ++i)
            tiles->setTileImage(i, sheet.copy(0, 8 * i, 8, 8));
    }
    const QList<QPointer<TileSet>> sets = project->tileSets();
    // Four square maps of random cells that together take every cell.
    const int side = 1448;
    for (int m = 0; m < 4; ++m) {
        const QPointer<Map> map =
            project->createMap(QStringLiteral("Map %1").arg(m), sets.at(m)->id(), QSize(side, side));
        LargeProject::fillRandomCells(map, random);
    }
    qint64 sprites = ProjectLimits::MaxTotalSprites;
    for (int b = 0; sprites > 0; ++b) {
        const int count = int(std::min<qint64>(sprites, ProjectLimits::MaxSprites));
        sprites -= count;
        const QPointer<SpriteBank> bank = project->createSpriteBank(
            Lumivex::EightBit, QStringLiteral("Sprites %1").arg(b), palette->id());
        bank->setBankImage(LargeProject::picture(16, 16 * count, random));
    }
    fillImage(project, 8192);
}

// The same, at the limits of palettes and items as well: blocks, and blocks
// and sprites placed on the maps, as many as the items left allow.
void fillEveryLimit(Project *project)
{
    fillLimits(project);
    QRandomGenerator random(20240615);
    while (project->palettes().size() < ProjectLimits::MaxPalettes)
        project->createPalette(DefaultPalette, QStringLiteral("Palette %1").arg(project->palettes().size()));
    const QList<QPointer<Map>> maps = project->maps();
    const QPointer<MapObjects> blockSet =
        project->createBlockList(QStringLiteral("Blocks"), project->tileSets().first()->id());
    constexpr int Blocks = 4000;
    QList<QPointer<TileAnimation>> blocks;
    for (int b = 0; b < Blocks; ++b) {
        const QPointer<TileAnimation> block = blockSet->addAnimation(QStringLiteral("Block %1").arg(b));
        block->setSize(QSize(2, 2));
        block->clearFrames();
        block->addFrame()->setCells(LargeProject::randomBlockCells(random));
        blocks << block;
    }
    const QUuid bank = project->spriteBanks().first()->id();
    for (int i = 0; i < Blocks; ++i) {
        Map *map = maps.at(i % maps.size());
        map->placeAnimation(blocks.at(i), QPoint(int(random.bounded(1440)), int(random.bounded(1440))));
        Map::PlacedSprite sprite;
        sprite.bank = bank;
        sprite.sprite = i;
        sprite.position = QPoint(int(random.bounded(8 * 1440)), int(random.bounded(8 * 1440)));
        sprite.name = QStringLiteral("Sprite %1").arg(i);
        map->addSprite(sprite);
    }
    const QString over = projectOverLimits(project);
    if (!over.isEmpty())
        std::printf("error: %s\n", qPrintable(over));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--start-only") == 0)
        return loadOnly(QString());
    if (argc == 3 && std::strcmp(argv[1], "--load-only") == 0)
        return loadOnly(QString::fromLocal8Bit(argv[2]));

    // With one argument, only the projects whose name starts with it
    // ("large", "map1024", "image8192", "limits", "everylimit").
    const QByteArray only = argc == 2 ? QByteArray(argv[1]) : QByteArray();
    QTemporaryDir dir;
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    bool ok = true;
    const auto run = [&](const char *name, const QByteArray &prefix, int runs,
                         const std::function<void(Project *)> &fill) {
        if (QByteArray(name).startsWith(only))
            ok = measure(window, prefix, dir.filePath(QLatin1String(name) + QStringLiteral(".lumivex")), runs, fill)
                 && ok;
    };
    run("large", QByteArray(), 5, LargeProject::fill);
    run("map1024", QByteArrayLiteral("map1024_"), 3,
        [](Project *project) { LargeProject::fillRandomMap(project, 1024); });
    run("image8192", QByteArrayLiteral("image8192_"), 3, [](Project *project) { fillImage(project, 8192); });
    run("limits", QByteArrayLiteral("limits_"), 2, fillLimits);
    run("everylimit", QByteArrayLiteral("everylimit_"), 2, fillEveryLimit);
    print(QByteArray(), "start_peak", peakOf(QString()), "MiB");
    if (!ok)
        std::printf("error: a save, load, open or encoding failed\n");
    return ok ? 0 : 1;
}
