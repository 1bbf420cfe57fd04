#include "app/mainwindow.h"

#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileset.h"

#include "browsertesting.h"
#include "temporaryhome.h"
#include "tests/testmain.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace tst_references {

using BrowserTesting::contextMenu;
using BrowserTesting::findItem;

namespace {

Map::PlacedSprite placedSprite(const QUuid &bank, int sprite, QPoint position, const QUuid &animation = QUuid())
{
    Map::PlacedSprite placed;
    placed.bank = bank;
    placed.sprite = sprite;
    placed.animation = animation;
    placed.position = position;
    return placed;
}

// The texts a shown message dialog holds, header and details included.
QStringList dialogTexts(QDialog *dialog)
{
    QStringList texts;
    if (!dialog || !dialog->isVisible())
        return texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty() && label->isVisible())
            texts << label->text();
    }
    return texts;
}

// The real main window with a project made from the File menu.
struct Window
{
    Window()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        controller()->setUnsavedChangesPrompt([](const QString &) { return ProjectController::Discard; });
        Q_EMIT window->menus()->fileMenu()->newProject(QStringLiteral("Castle"));
    }

    Project *project() const { return window->project(); }
    ProjectController *controller() const { return window->projectController(); }
    ProjectTree *tree() const { return window->projectWindow()->tree(); }

    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class TestReferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void deletingASpriteBankInUseIsRefused();
};

void TestReferences::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

// The browser's Delete entry on a sprite bank that maps place sprites of:
// refused with the maps named, and nothing changes.
void TestReferences::deletingASpriteBankInUseIsRefused()
{
    Window w;
    Project *project = w.project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Bricks"), palette, 16)->id();
    const QPointer<SpriteBank> heroes = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);
    const QPointer<SpriteAnim> walk = heroes->addAnimation();
    const QPointer<Map> cave = project->createMap(QStringLiteral("Cave"), tiles, QSize(8, 8));
    const QPointer<Map> sky = project->createMap(QStringLiteral("Sky"), tiles, QSize(8, 8));
    project->createMap(QStringLiteral("Empty"), tiles, QSize(8, 8));
    cave->addSprite(placedSprite(heroes->id(), 0, QPoint(8, 8)));
    sky->addSprite(placedSprite(heroes->id(), -1, QPoint(16, 0), walk->id()));

    QVERIFY(findItem(w.tree(), QStringLiteral("Heroes")));
    contextMenu(w.tree(), findItem(w.tree(), QStringLiteral("Heroes")), QStringLiteral("Delete"));
    MessageDialog *dialog = w.window->projectActions()->messageDialog();
    const QStringList texts = dialogTexts(dialog);
    QVERIFY2(texts.join(QLatin1Char('|')).contains(QStringLiteral("Sprite Bank In Use")), qPrintable(texts.join('|')));
    QVERIFY2(texts.contains(QStringLiteral("You may not delete this Sprite Bank; it is used by the maps \"Cave\", \"Sky\"")),
             qPrintable(texts.join('|')));
    QVERIFY(heroes);
    QCOMPARE(project->spriteBank(heroes->id()), heroes);
    QVERIFY(findItem(w.tree(), QStringLiteral("Heroes")));
    QCOMPARE(cave->sprites().size(), 1);
    dialog->close();

    // Once no map places its sprites, it goes.
    cave->removeSprite(0);
    sky->removeSprite(0);
    contextMenu(w.tree(), findItem(w.tree(), QStringLiteral("Heroes")), QStringLiteral("Delete"));
    QVERIFY(!dialog->isVisible());
    QVERIFY(!heroes);
    QVERIFY(!findItem(w.tree(), QStringLiteral("Heroes")));
}

LUMIVEX_TEST_MAIN(TestReferences)

} // namespace tst_references

#include "tst_references.moc"
