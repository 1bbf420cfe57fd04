// Times steps on a sprite bank in the main window, with the map sprites dock
// and the sprite editor both showing it, for a bank of 8 sprites, one near the
// 62,500 a bank may hold and one of an eighth of that: a stroke on a sprite, a
// sprite added, a sprite added and undone, the redo and undo of that step,
// switching between two map tabs, a sprite deleted, that step undone and
// redone, and a sprite moved a few places. The small bank is the floor: a step
// should cost about what it costs there, whatever the bank's size; the large
// bank is set beside the eighth, where a step may cost at most twice as much
// and 20 ms. First, the first map tab opened after a project is opened, with
// each of the two larger banks alone. CPU time is that of the whole process.

#include "freshuser.h"
#include "windowstep.h"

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
constexpr int EighthBank = (LargeBank + 4) / 8;



// The least CPU and wall time of the runs, in milliseconds.
Cost best(MainWindow &window, const std::function<void(int)> &work)
{
    Cost cost;
    for (int run = 0; run < Runs; ++run)
        measureWindowStep(cost, window, [&] { work(run); });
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

// A project of the banks given and two maps; the maps are open in it when `open`.
bool writeProject(const QString &path, const QList<int> &counts, bool open, QStringList &banks, QStringList &maps)
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Sprites"));
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Palette"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), palette->id(), 16);
    for (const QString &name : {QStringLiteral("First"), QStringLiteral("Second")})
        maps << project->createMap(name, tiles->id(), QSize(32, 32))->id().toString();
    for (int count : counts) {
        const QPointer<SpriteBank> bank =
            project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Bank %1").arg(count), palette->id());
        if (!bank->setBankImage(bankImage(count)))
            return false;
        banks << bank->id().toString();
    }
    if (open)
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
    if (!writeProject(path, {SmallBank, EighthBank, LargeBank}, true, banks, maps)) {
        std::fprintf(stderr, "could not write the project\n");
        return 1;
    }
    MainWindow window;
    window.resize(1280, 1024);
    window.show();
    QCoreApplication::processEvents();

    // The first map tab after File > Open lists the bank in the map sprites dock.
    Cost opened[2];
    for (int b = 0; b < 2; ++b) {
        const int count = b ? LargeBank : EighthBank;
        const QString alone = home.filePath(QStringLiteral("bank%1.lumivex").arg(count));
        QStringList aloneBanks;
        QStringList aloneMaps;
        if (!writeProject(alone, {count}, false, aloneBanks, aloneMaps)) {
            std::fprintf(stderr, "could not write the project\n");
            return 1;
        }
        for (int run = 0; run < 3; ++run) {
            window.projectController()->openProject(alone);
            QCoreApplication::processEvents();
            measureWindowStep(opened[b], window, [&] { window.documentController()->setActiveMap(QUuid(aloneMaps.first())); });
            if (window.tabView()->count() != 1)
                std::fprintf(stderr, "the map tab did not open\n");
            window.projectController()->close();
            QCoreApplication::processEvents();
        }
        const QByteArray name = "map_tab_first_after_open_" + QByteArray::number(count);
        print(name + "_cpu", opened[b].cpu, "ms");
        print(name + "_wall", opened[b].wall, "ms");
    }
    print("map_tab_first_after_open_" + QByteArray::number(LargeBank) + "_limit", 2 * opened[0].cpu + 20, "ms");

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

    constexpr int Cases = 10;
    Cost floor[Cases];
    Cost eighth[Cases];
    for (int b = 0; b < 3; ++b) {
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
        Cost costs[Cases] = {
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
            Cost(), Cost(), Cost(), Cost(), Cost(),
        };
        // A sprite in the middle deleted, that step undone and redone, one
        // moved eight places and one from the start to the middle; each is
        // undone before the next run. The sprite editor's menu gives the steps
        // to the bank's stack, which the tab switches above made inactive.
        documents->undoGroup()->setActiveStack(stack);
        Cost *steps = &costs[5];
        const int middle = bank->count() / 2;
        const int movedTo = std::min(middle + 8, bank->count() - 1);
        for (int run = 0; run < Runs; ++run) {
            measureWindowStep(steps[0], window, [&] { Q_EMIT editor->spriteList()->deleteRequested(middle); });
            if (stack->undoText() != QStringLiteral("Delete Sprite"))
                std::fprintf(stderr, "the sprite deleted went to another stack\n");
            measureWindowStep(steps[1], window, [&] { stack->undo(); });
            measureWindowStep(steps[2], window, [&] { stack->redo(); });
            stack->undo();
            measureWindowStep(steps[3], window, [&] { Q_EMIT editor->spriteList()->moveSprite(middle, movedTo); });
            if (stack->undoText() != QStringLiteral("Move Sprite"))
                std::fprintf(stderr, "the sprite moved went to another stack\n");
            stack->undo();
            measureWindowStep(steps[4], window, [&] { Q_EMIT editor->spriteList()->moveSprite(1, middle); });
            if (stack->undoText() != QStringLiteral("Move Sprite"))
                std::fprintf(stderr, "the sprite moved went to another stack\n");
            stack->undo();
        }
        const char *names[Cases] = {"sprite_stroke",     "sprite_added",   "sprite_added_undone",
                                    "sprite_redone_undone", "map_tab_activated", "sprite_deleted",
                                    "sprite_deleted_undone", "sprite_deleted_redone", "sprite_moved",
                                    "sprite_moved_half_the_bank"};
        for (int i = 0; i < Cases; ++i) {
            const QByteArray name = QByteArray(names[i]) + "_" + size;
            print(name + "_cpu", costs[i].cpu, "ms");
            print(name + "_wall", costs[i].wall, "ms");
            if (b == 0)
                floor[i] = costs[i];
            else
                print(name + "_per_" + QByteArray::number(SmallBank), costs[i].cpu / floor[i].cpu, "x");
            if (b == 1)
                eighth[i] = costs[i];
            if (b == 2)
                print(name + "_limit", 2 * eighth[i].cpu + 20, "ms");
        }
    }
    window.projectController()->close();
    return 0;
}
