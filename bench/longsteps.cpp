// How the main window lives through each long step at the file's sizes: the
// longest stretch without an event handled (a 10 ms timer's ticks) and when
// the progress first shows, both from the confirmation, with the step's CPU
// time (all threads) and wall time. Each step is started through its menu
// and dialog as the user starts it.
//   Palette > Import of an 8192x8192 truecolour picture of 200 colours;
//   Palette > Import and Sprites > Import of a picture file of about 46 MiB;
//   Copy as Image of 2048x2048 cells, beside writing the same picture into fresh memory.
// Map > Import of an 8192x8192 picture is timed so by bench/openimport.
// "longsteps NAME..." runs only the named cases (palette, large-file, copy).

#include "benchclock.h"
#include "freshuser.h"

#include "app/documenttabview.h"
#include "app/mainwindow.h"
#include "app/menubar.h"
#include "app/palettemenu.h"
#include "app/projectcontroller.h"
#include "app/projectwindow.h"
#include "app/spritemenu.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/mapgrid.h"
#include "editors/pixel/importimagedialog.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "storage/projectstore.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

void print(const QByteArray &name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name.constData(), value, unit);
    std::fflush(stdout);
}

bool anyProgressShown()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QProgressDialog *>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

void accept(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
}

// Runs confirm from the event loop and watches the window until done() says
// the step has ended.
void watch(const QByteArray &name, const std::function<void()> &confirm, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 shown = -1;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (shown < 0 && anyProgressShown())
            shown = now;
        if (done() && !anyProgressShown())
            loop.quit();
    });
    double cpu = 0;
    QTimer::singleShot(0, &loop, [&] {
        cpu = cpuNow();
        clock.start();
        tick.start();
        confirm();
    });
    loop.exec();
    const qint64 wall = clock.elapsed();
    longest = std::max(longest, wall - last);
    print(name + "_longest_without_events", double(longest), "ms");
    print(name + "_progress_shown_after", double(shown), shown < 0 ? "ms (never)" : "ms");
    print(name + "_cpu", cpuNow() - cpu, "ms");
    print(name + "_wall", double(wall), "ms");
}

struct Window
{
    Window()
    {
        window.show();
        QCoreApplication::processEvents();
        window.projectController()->createProject(QStringLiteral("Bench"));
        window.projectController()->setUnsavedChangesPrompt([](const QString &) { return 1; });
    }
    ~Window() { window.projectController()->close(); }

    Project *project() { return window.project(); }
    MenuBar *menus() { return window.menus(); }

    MainWindow window;
};

// 8192x8192 pixels of 200 colours in runs, stored as a truecolour PNG.
QString writeColourfulPicture(const QString &path)
{
    QRandomGenerator random(200);
    QImage picture(8192, 8192, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); x += 16) {
            const int c = int(random.bounded(200));
            std::fill(line + x, line + x + 16, qRgb(c, 255 - c, (c * 7) % 256));
        }
    }
    return picture.save(path, "PNG", 90) ? path : QString();
}

// A picture that hardly compresses: 4000x4000 noise, about 46 MiB.
QString writeLargeFile(const QString &path)
{
    QRandomGenerator random(46);
    QImage picture(4000, 4000, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(picture.scanLine(y)), picture.width() * 3 / 4);
    if (!picture.save(path, "PNG", 0))
        return {};
    print("large_file_size", QFileInfo(path).size() / 1048576.0, "MiB");
    return path;
}

void paletteImport(const QString &picture, const QByteArray &name)
{
    Window w;
    const qsizetype before = w.project()->palettes().size();
    PaletteMenu *menu = w.menus()->paletteMenu();
    bool refused = false;
    menu->setWarningBox([&refused](const QString &, const QString &) { refused = true; });
    menu->importAction()->trigger();
    watch(name, [&] { accept(menu->importDialog(), picture); },
          [&] { return w.project()->palettes().size() > before || refused; });
    print(name + "_refused", refused, "(1 when the picture has more than 256 colours)");
}

void spriteImport(const QString &picture, const QByteArray &name)
{
    Window w;
    w.project()->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    SpriteMenu *menu = w.menus()->spriteMenu();
    bool refused = false;
    menu->setWarningBox([&refused](const QString &, const QString &text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        refused = true;
    });
    menu->importAction()->trigger();
    accept(menu->importFileDialog(), picture);
    QCoreApplication::processEvents();
    QDialog *dialog = menu->imageDialog();
    for (QRadioButton *button : dialog->findChildren<QRadioButton *>()) {
        if (button->text() == QStringLiteral("Use an existing palette"))
            button->click();
    }
    QPushButton *ok = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Ok"))
            ok = button;
    }
    watch(name, [&] { ok->click(); }, [&] { return !w.project()->spriteBanks().isEmpty() || refused; });
}

void copyAsImage()
{
    const QSize cells(2048, 2048);
    const QSize pixels = cells * TileMap::CellPixels;
    {
        const double cpu = cpuNow();
        QImage fresh(pixels, QImage::Format_Indexed8);
        fresh.fill(7);
        print("copy_floor_fresh_memory_cpu", cpuNow() - cpu, "ms");
    }
    Window w;
    Project *project = w.project();
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Walls"), palette->id(), 64);
    const QPointer<Map> map = project->createMap(QStringLiteral("Huge"), tiles->id(), cells);
    QRandomGenerator random(2048);
    TileMap::Rows rows(cells.height(), TileMap::Row(cells.width()));
    for (TileMap::Row &row : rows) {
        for (TileMap::TileData &cell : row) {
            cell.index = int(random.bounded(64));
            cell.paletteOffset = int(random.bounded(4));
            cell.set = true;
        }
    }
    map->tileLayer()->setTiles(rows);
    Q_EMIT w.window.projectWindow()->selectedMapChanged(map->id());
    auto *view = qobject_cast<MapEditor::View *>(w.window.tabView()->currentWidget());
    if (!view) {
        std::fprintf(stderr, "the map did not open\n");
        return;
    }
    view->grid()->setSelection(map->tileLayer()->rect());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QAction *copy = view->grid()->contextMenu()->actions().at(3);
    watch("copy_as_image", [&] { copy->trigger(); },
          [&] { return QGuiApplication::clipboard()->image().size() == pixels; });
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    becomeFreshUser(home);
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
    // As in the program, whose store raises the image reader's allocation limit.
    ProjectStore store;
    QStringList cases;
    for (int i = 1; i < argc; ++i)
        cases << QString::fromLocal8Bit(argv[i]);
    const auto wanted = [&cases](const char *name) { return cases.isEmpty() || cases.contains(QLatin1String(name)); };

    if (wanted("palette")) {
        const QString picture = writeColourfulPicture(home.filePath(QStringLiteral("colourful.png")));
        paletteImport(picture, "palette_import_8192");
    }
    if (wanted("large-file")) {
        const QString picture = writeLargeFile(home.filePath(QStringLiteral("noise.png")));
        paletteImport(picture, "palette_import_46mib");
        spriteImport(picture, "sprite_import_46mib");
    }
    if (wanted("copy"))
        copyAsImage();
    return 0;
}
