// Times three steps on a sprite bank in the main window, with the map sprites
// dock and the sprite editor both showing it, once for a bank of 8 sprites and
// once for one near the 62,500 a bank may hold: a stroke on a sprite, a sprite
// added, a sprite added and undone, the redo and undo of that step, and
// switching between two map tabs. The small bank is the floor: a
// step should cost about what it costs there, whatever the bank's size. CPU
// time is that of the whole process.

#include "benchclock.h"
#include "freshuser.h"

#include "app/documentcontroller.h"
#include "app/documenttabview.h"
#include "app/mainwindow.h"
#include "app/projectcontroller.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/spriteanimselector.h"
#include "editors/pixel/canvas.h"
#include "editors/pixel/spritelist.h"
#include "editors/pixel/spritewindow.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"
#include "storage/projectstore.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int SmallBank = 8;
// Room for the sprites the runs add, twice.
constexpr int Runs = 4;
constexpr int LargeBank = SpriteBank::MaxCount - 2 * Runs;



// The least CPU and wall time of the runs, in milliseconds, each run ending
// once the window has handled and painted what the step changed.
Cost best(MainWindow &window, const std::function<void(int)> &work)
{
    Cost cost;
    for (int run = 0; run < Runs; ++run) {
        QCoreApplication::processEvents();
        QElapsedTimer wall;
        const double cpu = cpuNow();
        wall.start();
        work(run);
        QCoreApplication::processEvents();
        window.repaint();
        cost.cpu = std::min(cost.cpu, cpuNow() - cpu);
        cost.wall = std::min(cost.wall, wall.nsecsElapsed() / 1e6);
    }
    return cost;
}

void print(const QByteArray &name, double value, const char *unit)
{
    std::printf("%s: %.2f %s\n", name.constData(), value, unit);
    std::fflush(stdout);
}

QImage bankImage(int count)
{
    QRandomGenerator random(62500);
    QImage image(SpriteBank::SpriteSize, SpriteBank::SpriteSize * count, QImage::Format_Indexed8);
    image.setColorCount(256);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < SpriteBank::SpriteSize; ++x)
            line[x] = uchar(random.bounded(256));
    }
    return image;
}

bool writeProject(const QString &path, QStringList &banks, QStringList &maps)
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Sprites"));
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Palette"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), palette->id(), 16);
    for (const QString &name : {QStringLiteral("First"), QStringLiteral("Second")})
        maps << project->createMap(name, tiles->id(), QSize(32, 32))->id().toString();
    for (int count : {SmallBank, LargeBank}) {
        const QPointer<SpriteBank> bank =
            project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Bank %1").arg(count), palette->id());
        if (!bank->setBankImage(bankImage(count)))
            return false;
        banks << bank->id().toString();
    }
    project->setOpenDocuments(maps);
    store.setFileName(path);
    return store.save(false);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    becomeFreshUser(home);
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));

    const QString path = home.filePath(QStringLiteral("sprites.lumivex"));
    QStringList banks;
    QStringList maps;
    if (!writeProject(path, banks, maps)) {
        std::fprintf(stderr, "could not write the project\n");
        return 1;
    }
    MainWindow window;
    window.resize(1280, 1024);
    window.show();
    QCoreApplication::processEvents();
    window.projectController()->openProject(path);
    QCoreApplication::processEvents();
    DocumentController *documents = window.documentController();
    DocumentTabView *tabs = window.tabView();
    for (const QString &map : maps)
        documents->setActiveMap(QUuid(map));
    if (!window.project() || tabs->count() < 2) {
        std::fprintf(stderr, "the project did not open with its maps\n");
        return 1;
    }
    const int firstTab = tabs->findTab(DocumentKind::Map, QUuid(maps.at(0)));
    const int secondTab = tabs->findTab(DocumentKind::Map, QUuid(maps.at(1)));

    constexpr int Cases = 5;
    Cost floor[Cases];
    for (int b = 0; b < 2; ++b) {
        const QPointer<SpriteBank> bank = window.project()->spriteBank(QUuid(banks.at(b)));
        const QByteArray size = QByteArray::number(bank->count());
        documents->setActiveSpriteEditor(bank->id());
        QComboBox *bankBox = window.mapSpritesWindow()->selector()->bankBox();
        bankBox->setCurrentIndex(bankBox->findText(bank->name()));
        QCoreApplication::processEvents();

        // What the bank itself spends on a sprite added, with nothing listening.
        SpriteBank loose(Lumivex::EightBit);
        loose.setBankImage(bankImage(bank->count()));
        const Cost model = best(window, [&](int) { loose.addSprite(); });
        print("sprite_added_bank_alone_" + size + "_cpu", model.cpu, "ms");
        const Cost signalled = best(window, [&](int) { bank->addSprite(); });
        print("sprite_added_without_step_" + size + "_cpu", signalled.cpu, "ms");
        SpriteWindow *editor = window.spriteWindow();
        Canvas *canvas = editor->canvas();
        // The steps go to the active stack, the bank's once the stroke has
        // focused the sprite editor.
        QUndoStack *stack = documents->undoStack(DocumentKind::SpriteBank, bank->id());
        const Cost costs[Cases] = {
            best(window,
                 [&](int run) {
                     const QPoint at = canvas->displayRect().topLeft() + QPoint(2 + run, 2) * canvas->zoom();
                     QTest::mousePress(canvas, Qt::LeftButton, {}, at);
                     QTest::mouseMove(canvas, at + QPoint(canvas->zoom(), 0));
                     QTest::mouseRelease(canvas, Qt::LeftButton, {}, at + QPoint(canvas->zoom(), 0));
                 }),
            best(window, [&](int) { Q_EMIT editor->spriteList()->addSprite(); }),
            best(window,
                 [&](int) {
                     Q_EMIT editor->spriteList()->addSprite();
                     if (stack->undoText() != QStringLiteral("Add Sprite"))
                         std::fprintf(stderr, "the sprite added went to another stack\n");
                     stack->undo();
                 }),
            best(window,
                 [&](int) {
                     stack->redo();
                     stack->undo();
                 }),
            best(window, [&](int run) { tabs->setCurrentIndex(run % 2 ? firstTab : secondTab); }),
        };
        const char *names[Cases] = {"sprite_stroke", "sprite_added", "sprite_added_undone", "sprite_redone_undone",
                                    "map_tab_activated"};
        for (int i = 0; i < Cases; ++i) {
            const QByteArray name = QByteArray(names[i]) + "_" + size;
            print(name + "_cpu", costs[i].cpu, "ms");
            print(name + "_wall", costs[i].wall, "ms");
            if (b == 0)
                floor[i] = costs[i];
            else
                print(name + "_per_" + QByteArray::number(SmallBank), costs[i].cpu / floor[i].cpu, "x");
        }
    }
    window.projectController()->close();
    return 0;
}
