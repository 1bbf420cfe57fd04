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
#include "tests/testmain.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

namespace tst_menusinwindow {

using Node = ProjectTree::ProjectNode;

// The menus with the real window: the document controller names the current
// documents, the project actions take them away again.
class TestMenusInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menusFollowTheCurrentDocuments();
    void newTileSetFromTheMenu();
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

LUMIVEX_TEST_MAIN(TestMenusInWindow)

} // namespace tst_menusinwindow

#include "tst_menusinwindow.moc"
