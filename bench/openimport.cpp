// Times two waits of many small steps against the work they stand on, in one
// run: File > Open of a project at the item limit in the main window beside the
// load of the same file alone, and Map > Import of an 8192x8192 picture beside
// slicing the same picture alone. CPU time is that of the whole process.
// "openimport --items N" opens a project of N documents instead.

#include "benchclock.h"
#include "freshuser.h"

#include "app/mainwindow.h"
#include "app/mapimporter.h"
#include "app/projectcontroller.h"
#include "model/image.h"
#include "model/imageslicer.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/tileset.h"
#include "storage/projectdescription.h"
#include "storage/projectstore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

// The least CPU and wall time of a few runs, in milliseconds; `before` runs
// untimed ahead of each.
Cost best(int runs, const std::function<void()> &before, const std::function<void()> &work)
{
    Cost cost;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer wall;
        const double cpu = cpuNow();
        wall.start();
        work();
        cost.cpu = std::min(cost.cpu, cpuNow() - cpu);
        cost.wall = std::min(cost.wall, wall.nsecsElapsed() / 1e6);
    }
    return cost;
}

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

void printBeside(const char *name, const Cost &cost, const char *floorName, const Cost &floor)
{
    const QByteArray base(name);
    print((base + "_cpu").constData(), cost.cpu, "ms");
    print((base + "_wall").constData(), cost.wall, "ms");
    print((base + "_per_" + floorName).constData(), cost.cpu / floor.cpu, "x");
}

// Low-resolution images up to the pixels a file may hold, then 1x1 maps up
// to the item limit (or `items` documents in all, when positive).
bool writeManyDocuments(const QString &path, int items)
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Many"));
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Palette"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), palette->id(), 1);
    int made = 2;
    const auto room = [&](const ProjectGrowth &growth) {
        return (items <= 0 || made < items) && projectOverLimits(project, growth).isEmpty();
    };
    const qint64 imagePixels = 128 * 96;
    while (room({.imagePixels = imagePixels, .items = 1})) {
        project->createImage(Lumivex::LoRes_128x96, QStringLiteral("Picture %1").arg(made * 7919 % 100003),
                             palette->id());
        ++made;
    }
    while (room({.mapCells = 1, .items = 1})) {
        project->createMap(QStringLiteral("Room %1").arg(made * 7919 % 100003), tiles->id(), QSize(1, 1));
        ++made;
    }
    print("open_documents", made, "documents");
    store.setFileName(path);
    return store.save(false);
}

bool measureOpen(const QString &path)
{
    const Cost load = best(3, {}, [&] {
        ProjectStore store;
        store.create(QStringLiteral("loading..."));
        if (!store.load(path))
            std::fprintf(stderr, "the project did not load\n");
    });
    print("open_load_cpu", load.cpu, "ms");
    print("open_load_wall", load.wall, "ms");

    MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    ProjectController *controller = window.projectController();
    const Cost open = best(
        3,
        [&] {
            controller->close();
            QCoreApplication::processEvents();
        },
        [&] {
            controller->openProject(path);
            QCoreApplication::processEvents();
            window.repaint();
        });
    if (!window.project()) {
        std::fprintf(stderr, "the project did not open\n");
        return false;
    }
    printBeside("open_window", open, "load", load);
    controller->close();
    return true;
}

// 1024x1024 cells drawn from 400 distinct tiles of one bank's 16 colours, so
// that the import takes it; stored as a truecolour PNG, as a drawing program would.
bool writePicture(const QString &path)
{
    QRandomGenerator random(8192);
    QList<QRgb> colours;
    for (int i = 0; i < 16; ++i)
        colours << qRgb(i * 16, 255 - i * 16, (i * 80) % 256);
    QImage picture(8192, 8192, QImage::Format_Indexed8);
    picture.setColorTable(colours);
    QList<QByteArray> cells;
    for (int t = 0; t < 400; ++t) {
        QByteArray cell(64, '\0');
        for (char &pixel : cell)
            pixel = char(random.bounded(16));
        cells << cell;
    }
    for (int row = 0; row < 1024; ++row) {
        for (int column = 0; column < 1024; ++column) {
            const QByteArray &cell = cells.at(int(random.bounded(400)));
            for (int y = 0; y < 8; ++y)
                std::memcpy(picture.scanLine(row * 8 + y) + column * 8, cell.constData() + y * 8, 8);
        }
    }
    // Little compression: the file is read back, not kept.
    return picture.convertToFormat(QImage::Format_RGB32).save(path, "PNG", 90);
}

bool measureImport(const QString &path)
{
    const QImage image = QImageReader(path).read();
    if (image.isNull())
        return false;
    const Cost slicing = best(2, {}, [&] {
        ImageSlicer slicer(image);
        if (slicer.sliceTiles() > MapImporter::TileCount)
            std::fprintf(stderr, "the picture needs too many tiles\n");
    });
    print("import_slicing_cpu", slicing.cpu, "ms");
    print("import_slicing_wall", slicing.wall, "ms");
    const Cost reading = best(2, {}, [&] { QImageReader(path).read(); });
    print("import_reading_cpu", reading.cpu, "ms");

    Project project;
    bool imported = true;
    const Cost import = best(2, {}, [&] {
        MapImporter importer(&project);
        imported = importer.importMap(path) && imported;
    });
    if (!imported) {
        std::fprintf(stderr, "the picture was not imported\n");
        return false;
    }
    printBeside("import_map", import, "slicing", slicing);

    // The window's view of one import: the longest stretch without an event
    // handled (a 10 ms timer's ticks), and when the progress first shows, both
    // from the confirmation; beside them the same at one eighth of the pixels.
    const auto watch = [&](const QString &file, const char *name) {
        Project watched;
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        qint64 shown = -1;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            if (shown < 0) {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (qobject_cast<QProgressDialog *>(widget) && widget->isVisible())
                        shown = now;
                }
            }
        });
        clock.start();
        tick.start();
        MapImporter importer(&watched);
        const bool done = importer.importMap(file);
        longest = std::max(longest, clock.elapsed() - last);
        const QByteArray base(name);
        print((base + "_longest_without_events").constData(), double(longest), "ms");
        print((base + "_progress_shown_after").constData(), double(shown), shown < 0 ? "ms (never)" : "ms");
        return done;
    };
    const QString eighth = QFileInfo(path).dir().filePath(QStringLiteral("eighth.png"));
    QImageReader(path).read().copy(0, 0, 2896, 2896).save(eighth, "PNG", 90);
    return watch(path, "import_window") && watch(eighth, "import_window_eighth");
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    becomeFreshUser(home);
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
    // As in the program, whose store raises the image reader's allocation
    // limit: an 8192x8192 truecolour picture passes the default.
    ProjectStore store;

    int items = 0;
    bool importOnly = false;
    bool openOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--items") == 0 && i + 1 < argc)
            items = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--import") == 0)
            importOnly = true;
        else if (std::strcmp(argv[i], "--open") == 0)
            openOnly = true;
    }

    if (!importOnly) {
        const QString path = home.filePath(QStringLiteral("many.lumivex"));
        if (!writeManyDocuments(path, items) || !measureOpen(path))
            return 1;
    }
    if (!openOnly) {
        const QString picture = home.filePath(QStringLiteral("picture.png"));
        if (!writePicture(picture) || !measureImport(picture))
            return 1;
    }
    return 0;
}
