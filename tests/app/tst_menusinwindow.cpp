#include "menutesting.h"

#include "app/documentcontroller.h"
#include "app/documenttabview.h"
#include "app/mainwindow.h"

#include "editors/pixel/spritewindow.h"
#include "editors/pixel/tilewindow.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"
#include "temporaryhome.h"
#include "tests/testmain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tst_menusinwindow {

using Node = ProjectTree::ProjectNode;

namespace {

// What a dialog or box shows the user in its labels, in order.
QStringList shownTexts(const QWidget *dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// The real window at its default size, with a fresh home and a new project.
struct WindowFixture
{
    WindowFixture()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(window->size(), QSize(1024, 768));
        window->projectController()->createProject(QStringLiteral("Castle"));
    }

    // A click on the menu's title in the menu bar, then on the entry.
    void chooseFromMenu(QMenu *menu, QAction *entry)
    {
        QMenuBar *bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    }

    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// The menus with the real window: the document controller names the current
// documents, the project actions take them away again.
class TestMenusInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menusFollowTheCurrentDocuments();
    void newTileSetFromTheMenu();
    void mapImportNamesTheMissingFiles();
};

void TestMenusInWindow::menusFollowTheCurrentDocuments()
{
    MainWindow window;
    MenuBar *menus = window.menus();
    QVERIFY(!menus->mapMenu()->isEnabled());
    window.projectController()->createProject(QStringLiteral("Castle"));
    Project *project = window.project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8)->id();
    const QUuid map = project->createMap(QStringLiteral("Keep"), tiles, QSize(4, 4))->id();
    const QPointer<SpriteBank> bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);

    QVERIFY(menus->mapMenu()->isEnabled());
    QVERIFY(!menus->mapMenu()->exportAction()->isEnabled());
    QVERIFY(!menus->paletteMenu()->exportAction()->isEnabled());
    QVERIFY(!menus->tileMenu()->exportAction()->isEnabled());
    QVERIFY(!menus->spriteMenu()->exportAction()->isEnabled());

    ProjectWindow *browser = window.projectWindow();
    Q_EMIT browser->selectedPaletteChanged(palette);
    QCOMPARE(entryTexts(menus->paletteMenu()), QStringList({"New Palette", "Import", "|", "Dusk(off)", "Export"}));
    Q_EMIT browser->selectedMapChanged(map);
    QVERIFY(menus->mapMenu()->exportAction()->isEnabled());
    QVERIFY(menus->tileMenu()->exportAction()->isEnabled());
    QCOMPARE(menus->tileMenu()->tileSet(), tiles);
    Q_EMIT browser->selectedSpritesChanged(bank->id());
    QVERIFY(menus->spriteMenu()->exportAction()->isEnabled());
    // Another kind of tab: the map stays the one to export.
    QCOMPARE(menus->mapMenu()->map(), map);

    Q_EMIT browser->deleteItemTriggered(Node::Map, map);
    QVERIFY(!menus->mapMenu()->exportAction()->isEnabled());
    Q_EMIT browser->deleteItemTriggered(Node::SpriteBank, bank->id());
    QVERIFY(!menus->spriteMenu()->exportAction()->isEnabled());
    QVERIFY(!window.spriteWindow()->sprites());
    Q_EMIT browser->deleteItemTriggered(Node::TileSet, tiles);
    QVERIFY(!menus->tileMenu()->exportAction()->isEnabled());
    QVERIFY(menus->tileMenu()->newTileSetAction()->isEnabled());
    QVERIFY(!window.tileWindow()->tileSet());
    Q_EMIT browser->deleteItemTriggered(Node::Palette, palette);
    QVERIFY(!menus->paletteMenu()->exportAction()->isEnabled());
    QVERIFY(!menus->paletteMenu()->nameEntry()->isVisible());
    QCOMPARE(window.tabView()->count(), 0);

    window.projectController()->close();
    QVERIFY(!menus->paletteMenu()->isEnabled());
    QVERIFY(!menus->tileMenu()->isEnabled());
    QVERIFY(!menus->spriteMenu()->isEnabled());
    QVERIFY(!menus->imageMenu()->isEnabled());
}

void TestMenusInWindow::newTileSetFromTheMenu()
{
    MainWindow window;
    window.projectController()->createProject(QStringLiteral("Castle"));
    TileMenu *tiles = window.menus()->tileMenu();
    tiles->newTileSetAction()->trigger();
    QVERIFY(tiles->newTileSetDialog()->isVisible());
    tiles->newTileSetDialog()->findChild<QLineEdit *>()->setText(QStringLiteral("Forest"));
    tiles->newTileSetDialog()->done(QDialog::Accepted);

    const QPointer<TileSet> made = window.tileWindow()->tileSet();
    QVERIFY(made);
    QCOMPARE(made->name(), QStringLiteral("Forest"));
    QCOMPARE(made->palette()->name(), QStringLiteral("Forest"));

    // A new map from the Map menu opens in its tab.
    QSize size(6, 5);
    Q_EMIT window.menus()->mapMenu()->create(QStringLiteral("Glade"), made->id(), size);
    QCOMPARE(window.tabView()->count(), 1);
    QCOMPARE(window.tabView()->tabText(0), QStringLiteral("Glade"));
    QVERIFY(window.menus()->mapMenu()->exportAction()->isEnabled());
}

// Map > Import of a Next file set without its blocks file: the user picks the
// map file in the dialog and is told which file is missing.
void TestMenusInWindow::mapImportNamesTheMissingFiles()
{
    WindowFixture f;
    QTemporaryDir dir;
    for (const char *suffix : {".nxp", ".nxt", ".nxm"}) {
        QFile file(dir.filePath(QStringLiteral("level") + QLatin1String(suffix)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(512, 0));
    }
    MapMenu *menu = f.window->menus()->mapMenu();
    f.chooseFromMenu(menu, menu->importAction());
    QFileDialog *dialog = menu->importDialog();
    QVERIFY(dialog->isVisible());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    // The folder as the user would have browsed to it, then the file's name typed.
    dialog->setDirectory(dir.path());
    QTest::keyClicks(name, QStringLiteral("level.nxm"));
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());

    QMessageBox *box = f.window->projectActions()->importErrorBox();
    QVERIFY(box->isVisible());
    QCOMPARE(shownTexts(box), QStringList({QStringLiteral("Import Incomplete"),
                                           QStringLiteral("Some of the required files are missing\nlevel.nxb")}));
    QVERIFY(f.window->project()->maps().isEmpty());
}

LUMIVEX_TEST_MAIN(TestMenusInWindow)

} // namespace tst_menusinwindow

#include "tst_menusinwindow.moc"
