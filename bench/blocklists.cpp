// Times the lists of blocks and sprite animations in the main window: opening
// a map tab (the "Map Objects" dock lists the blocks of its tile set),
// opening the block set's tab, and adding, deleting and cloning a block there
// with both showing the set; then opening a sprite bank's animations tab and
// adding and deleting an animation there. Each size is a project of its own,
// opened through the window; each figure stands beside the same step at one
// eighth of the size. CPU time is that of the whole process.
//
//   blocklists [largest]   sizes up to largest blocks only (default 8000)

#include "freshuser.h"
#include "windowstep.h"

#include "app/documentcontroller.h"
#include "app/documenttabview.h"
#include "app/mainwindow.h"
#include "app/projectcontroller.h"
#include "editors/map/animationlistwidget.h"
#include "editors/map/blockeditorview.h"
#include "editors/map/spriteanimationeditor.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "storage/projectstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Runs = 3;

struct Documents
{
    QUuid emptyMap;
    QUuid map;
    QUuid blocks;
    QUuid bank;
};

// The least CPU and wall time of the runs, in milliseconds, each run ending
// once the window has handled and painted what the step changed. prepare runs
// before each run, untimed.
Cost best(MainWindow &window, const std::function<void()> &prepare, const std::function<void()> &work)
{
    Cost cost;
    for (int run = 0; run < Runs; ++run) {
        if (prepare)
            prepare();
        QCoreApplication::processEvents();
        window.repaint();
        measureWindowStep(cost, window, work);
    }
    return cost;
}

// A project of count one-frame blocks in one block set, with a map of their
// tile set and a map of another, and a sprite bank of animations animations.
bool writeProject(const QString &path, int count, int animations, Documents &documents)
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Blocks %1").arg(count));
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Palette"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), palette->id(), 16);
    const QPointer<TileSet> other = project->createTileSet(QStringLiteral("Other"), palette->id(), 16);
    documents.map = project->createMap(QStringLiteral("Blocks"), tiles->id(), QSize(32, 32))->id();
    documents.emptyMap = project->createMap(QStringLiteral("Empty"), other->id(), QSize(32, 32))->id();
    const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Blocks"), tiles->id());
    documents.blocks = blocks->id();
    for (int b = 0; b < count; ++b) {
        const QPointer<TileAnimation> block =
            blocks->addAnimation(QStringLiteral("Block %1").arg(b, 5, 10, QChar('0')));
        if (block->frameCount() == 0)
            block->addFrame();
        block->frame(0)->setCellIndex(0, 0, b % 16);
    }
    const QPointer<SpriteBank> bank =
        project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Sprites"), palette->id());
    documents.bank = bank->id();
    for (int a = 0; a < animations; ++a)
        bank->addAnimation()->setName(QStringLiteral("Animation %1").arg(a, 5, 10, QChar('0')));
    store.setFileName(path);
    return store.save(false);
}

void print(const QByteArray &name, const Cost &cost, const Cost *eighth, const QByteArray &eighthSize)
{
    std::printf("%s_cpu: %.2f ms\n", name.constData(), cost.cpu);
    std::printf("%s_wall: %.2f ms\n", name.constData(), cost.wall);
    if (eighth)
        std::printf("%s_per_%s: %.2f x\n", name.constData(), eighthSize.constData(), cost.cpu / eighth->cpu);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    becomeFreshUser(home);
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
    const int largest = argc > 1 ? QByteArray(argv[1]).toInt() : 8000;

    MainWindow window;
    window.resize(1280, 1024);
    window.show();
    QCoreApplication::processEvents();
    ProjectController *projects = window.projectController();
    projects->setUnsavedChangesPrompt([](const QString &) { return int(ProjectController::Discard); });
    DocumentController *controller = window.documentController();
    DocumentTabView *tabs = window.tabView();

    // Blocks at 250 and 2,000 and at 1,000 and 8,000; sprite animations at 250 and 2,000.
    const QList<std::pair<int, int>> sizes = {{250, 250}, {1000, 0}, {2000, 2000}, {8000, 0}};
    QMap<QByteArray, Cost> costs;
    for (const auto &[count, animations] : sizes) {
        if (count > largest)
            break;
        const QString path = home.filePath(QStringLiteral("blocks%1.lumivex").arg(count));
        Documents documents;
        if (!writeProject(path, count, animations, documents)) {
            std::fprintf(stderr, "could not write the project\n");
            return 1;
        }
        projects->openProject(path);
        QCoreApplication::processEvents();
        if (!window.project()) {
            std::fprintf(stderr, "the project did not open\n");
            return 1;
        }
        const QByteArray size = QByteArray::number(count);
        const auto record = [&](const char *step, int n, const Cost &cost) {
            const QByteArray name = QByteArray(step) + "_" + QByteArray::number(n);
            costs.insert(name, cost);
            const QByteArray eighthName = QByteArray(step) + "_" + QByteArray::number(n / 8);
            const QByteArray eighthSize = QByteArray::number(n / 8);
            print(name, cost, costs.contains(eighthName) ? &costs[eighthName] : nullptr, eighthSize);
        };

        // The map tab of another tile set goes in front first, so that the
        // dock lists the blocks afresh each time.
        record("map_tab_opened", count,
               best(
                   window,
                   [&] {
                       controller->setActiveMap(documents.emptyMap);
                       tabs->closeDocument(DocumentKind::Map, documents.map);
                   },
                   [&] { controller->setActiveMap(documents.map); }));
        record("block_tab_opened", count,
               best(
                   window,
                   [&] {
                       controller->setActiveMap(documents.map);
                       tabs->closeDocument(DocumentKind::BlockSet, documents.blocks);
                   },
                   [&] { controller->setActiveBlockEditor(documents.blocks); }));
        auto *view = qobject_cast<BlockEditor::View *>(tabs->currentWidget());
        if (!view) {
            std::fprintf(stderr, "the block set's tab did not open\n");
            return 1;
        }
        view->setQuestion([](QWidget *, const QString &, const QString &) { return QMessageBox::Yes; });
        AnimationEditor::AnimationListWidget *list = view->animationList();
        const auto chooseMiddle = [list] { list->list()->setCurrentRow(list->list()->count() / 2); };
        record("block_added", count, best(window, nullptr, [&] { Q_EMIT list->addRequested(); }));
        record("block_deleted", count, best(window, chooseMiddle, [&] { Q_EMIT list->removeRequested(); }));
        record("block_cloned", count,
               best(window, chooseMiddle, [&] { Q_EMIT list->cloneRequested(list->currentAnimation()); }));

        if (animations == 0)
            continue;
        record("animation_tab_opened", animations,
               best(
                   window,
                   [&] {
                       controller->setActiveMap(documents.map);
                       tabs->closeDocument(DocumentKind::SpriteBank, documents.bank);
                   },
                   [&] { controller->setActiveSpriteEditor(documents.bank); }));
        auto *sprites = qobject_cast<SpriteEditor::View *>(tabs->currentWidget());
        if (!sprites) {
            std::fprintf(stderr, "the animations tab did not open\n");
            return 1;
        }
        AnimationEditor::AnimationListWidget *animationList = sprites->animationList();
        record("animation_added", animations, best(window, nullptr, [&] { Q_EMIT animationList->addRequested(); }));
        record("animation_deleted", animations,
               best(
                   window, [&] { animationList->list()->setCurrentRow(animationList->list()->count() / 2); },
                   [&] { Q_EMIT animationList->removeRequested(); }));
    }
    projects->close();
    return 0;
}
