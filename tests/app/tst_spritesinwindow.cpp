#include "app/documentcontroller.h"
#include "app/documenttabview.h"
#include "app/editmenu.h"
#include "app/filemenu.h"
#include "app/mainwindow.h"
#include "app/menubar.h"
#include "app/spritemenu.h"

#include "editors/map/mapeditorview.h"
#include "editors/map/mapgrid.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/spriteanimselector.h"
#include "editors/map/spritepropertiespopover.h"
#include "editors/pixel/importbinarydialog.h"
#include "editors/pixel/importimagedialog.h"
#include "editors/pixel/tilepickergrid.h"
#include "editors/pixel/tilepickertool.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include "menutesting.h"
#include "windowgestures.h"
#include "temporaryhome.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>

namespace tst_spritesinwindow {

namespace {

// The real window at its default size with a new project: a palette, a tile
// set of eight tiles and a map of them in its tab.
struct Window
{
    Window()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(window->size(), QSize(1024, 768));
        window->projectController()->createProject(QStringLiteral("Castle"));
        palette = project()->createPalette(DefaultPalette, QStringLiteral("Dusk"));
        tiles = project()->createTileSet(QStringLiteral("Walls"), palette->id(), 8);
        map = project()->createMap(QStringLiteral("Keep"), tiles->id(), QSize(8, 6));
    }

    Project *project() const { return window->project(); }
    QUndoGroup *undoGroup() const { return window->documentController()->undoGroup(); }

    MapEditor::View *openMap()
    {
        Q_EMIT window->projectWindow()->selectedMapChanged(map->id());
        return qobject_cast<MapEditor::View *>(window->tabView()->currentWidget());
    }

    // All the steps of every history.
    int steps() const
    {
        int count = 0;
        for (const QUndoStack *stack : undoGroup()->stacks())
            count += stack->count();
        return count;
    }

    // A click on the menu's title in the menu bar, then on the entry.
    void chooseFromMenu(QMenu *menu, QAction *entry)
    {
        QMenuBar *bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    }

    // Brings a tabbed dock to the front as a click on its tab does.
    void clickDockTab(const QString &title) { WindowGestures::clickDockTab(window.get(), title); }

    // Sprites > Import of the picture, with a new palette made from it; the
    // bank it makes.
    QPointer<SpriteBank> importWithItsPalette(const QString &file)
    {
        SpriteMenu *menu = window->menus()->spriteMenu();
        chooseFromMenu(menu, menu->importAction());
        if (!menu->importFileDialog()->isVisible())
            return nullptr;
        chooseFile(menu->importFileDialog(), file);
        SpriteEditor::ImportImageDialog *dialog = menu->imageDialog();
        if (!dialog->isVisible())
            return nullptr;
        QTest::mouseClick(dialog->imagePaletteButton(), Qt::LeftButton);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Ok"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QCoreApplication::sendPostedEvents();
        for (const QPointer<SpriteBank> &bank : project()->spriteBanks()) {
            if (bank && bank->name() == QFileInfo(file).baseName())
                return bank;
        }
        return nullptr;
    }

    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
    QPointer<Map> map;
};

// Two sprites side by side, one red and one blue: colours the Next shows
// exactly, so what is drawn is what was painted.
QString twoSprites(const TemporaryHome &home)
{
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(QColor(Qt::red));
    for (int y = 0; y < 16; ++y) {
        for (int x = 16; x < 32; ++x)
            picture.setPixelColor(x, y, QColor(Qt::blue));
    }
    const QString file = home.filePath(QStringLiteral("bats.png"));
    return picture.save(file) ? file : QString();
}

QIcon rowIcon(const QAbstractItemView *list, int row)
{
    return list->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
}

QColor iconColour(const QAbstractItemView *list, int row)
{
    if (row >= list->model()->rowCount())
        return {};
    return rowIcon(list, row).pixmap(list->iconSize()).toImage().pixelColor(list->iconSize().width() / 2,
                                                                            list->iconSize().height() / 2);
}

} // namespace

class TestSpritesInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importedPaletteIsNoStep();
    void importedSpritesShowInTheMapSpritesDock();
    void importedBankShowsOnTheMapInFront_data();
    void importedBankShowsOnTheMapInFront();
    void switchingMapTabsKeepsTheSpriteList();
    void closingListsNoBankAgain();
    void spritePropertiesKeepStoredValues();
};

// A map edit, then Sprites > Import with a palette made from the picture: the
// palette's colours belong to its making and go onto no history, so Undo
// takes back the map edit and leaves the sprites in their colours.
void TestSpritesInWindow::importedPaletteIsNoStep()
{
    Window w;
    MapEditor::View *view = w.openMap();
    QVERIFY(view);
    TilePickerGrid *picker = w.window->tilePickerTool()->grid();
    const int cell = 8 * picker->zoom();
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(cell + cell / 2, cell / 2));
    const QPoint mapCell(2, 3);
    QTest::mouseClick(view->grid(), Qt::LeftButton, Qt::NoModifier,
                      view->grid()->gridGeometry().widgetPointFromMapPixel(mapCell * 8 + QPoint(4, 4)));
    QVERIFY(w.map->tileLayer()->tileAt(mapCell).set);
    QCOMPARE(w.steps(), 1);

    const QPointer<SpriteBank> bats = w.importWithItsPalette(twoSprites(w.home));
    QVERIFY(bats);
    QCOMPARE(bats->count(), 2);
    QCOMPARE(bats->palette()->colour(0), QColor(Qt::red));
    QCOMPARE(bats->palette()->colour(1), QColor(Qt::blue));
    QCOMPARE(w.steps(), 1);

    QCOMPARE(w.window->tabView()->currentWidget(), view);
    view->grid()->setFocus();
    QTest::keyClick(view->grid(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w.map->tileLayer()->tileAt(mapCell).set);
    QVERIFY(w.window->menus()->editMenu()->redoAction()->isEnabled());
    QCOMPARE(bats->palette()->colour(0), QColor(Qt::red));
    QCOMPARE(bats->palette()->colour(1), QColor(Qt::blue));
    QCOMPARE(QColor(bats->image().color(1)), QColor(Qt::blue));
}

// The map sprites dock draws a bank made by Sprites > Import in the colours
// of its new palette at once, not black until the bank is opened.
void TestSpritesInWindow::importedSpritesShowInTheMapSpritesDock()
{
    Window w;
    QVERIFY(w.openMap());
    w.clickDockTab(QStringLiteral("Map Sprites"));
    const QPointer<SpriteBank> bats = w.importWithItsPalette(twoSprites(w.home));
    QVERIFY(bats);

    SpriteAnimSelector *selector = w.window->mapSpritesWindow()->selector();
    QVERIFY(selector->isVisible());
    QCOMPARE(selector->currentBank(), bats);
    QListView *list = selector->spriteList();
    QCOMPARE(list->model()->rowCount(), 2);
    QTRY_COMPARE(iconColour(list, 0), QColor(Qt::red));
    QCOMPARE(iconColour(list, 1), QColor(Qt::blue));
}

void TestSpritesInWindow::importedBankShowsOnTheMapInFront_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("existingPalette");
    QTest::newRow("a picture with a palette made from it") << "bats.png" << false;
    QTest::newRow("a picture in the project's palette") << "bats.png" << true;
    QTest::newRow("Next sprites with a new palette") << "bats.spr" << false;
    QTest::newRow("Next sprites in the project's palette") << "bats.spr" << true;
}

// Sprites > Import into a new bank while a map is in front, the file's first
// sprite chosen in the map sprites dock and placed with a click: the map in front
// draws the placed sprite and the ghost under the mouse at once, not only
// after its tab was left and brought back.
void TestSpritesInWindow::importedBankShowsOnTheMapInFront()
{
    QFETCH(QString, file);
    QFETCH(bool, existingPalette);
    Window w;
    MapEditor::View *view = w.openMap();
    QVERIFY(view);
    QString path;
    if (file.endsWith(QStringLiteral(".png"))) {
        path = twoSprites(w.home);
    } else {
        // Sprite 0 in the Next's red, sprite 1 in its blue.
        path = w.home.filePath(file);
        QFile sprites(path);
        QVERIFY(sprites.open(QIODevice::WriteOnly));
        sprites.write(QByteArray(SpriteBank::SpriteBytes, char(0xe0)) + QByteArray(SpriteBank::SpriteBytes, char(0x03)));
    }
    QVERIFY(!path.isEmpty());

    SpriteMenu *menu = w.window->menus()->spriteMenu();
    w.chooseFromMenu(menu, menu->importAction());
    chooseFile(menu->importFileDialog(), path);
    QDialog *dialog = nullptr;
    QComboBox *palettes = nullptr;
    if (file.endsWith(QStringLiteral(".png"))) {
        SpriteEditor::ImportImageDialog *images = menu->imageDialog();
        QTest::mouseClick(existingPalette ? images->projectPaletteButton() : images->imagePaletteButton(),
                          Qt::LeftButton);
        dialog = images;
        palettes = images->paletteList();
    } else {
        SpriteEditor::ImportBinaryDialog *sprites = menu->binaryDialog();
        QTest::mouseClick(existingPalette ? sprites->existingPaletteButton() : sprites->createPaletteButton(),
                          Qt::LeftButton);
        dialog = sprites;
        palettes = sprites->paletteList();
    }
    QVERIFY(dialog->isVisible());
    if (existingPalette) {
        palettes->setFocus();
        for (int tries = palettes->count(); palettes->currentText() != w.palette->name() && tries > 0; --tries)
            QTest::keyClick(palettes, Qt::Key_Down);
        QCOMPARE(palettes->currentText(), w.palette->name());
    }
    QTest::mouseClick(WindowGestures::buttonWithText(dialog, QStringLiteral("Ok")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // A picture is imported once its dialog has finished.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(w.project()->spriteBanks().size(), 1);
    const QPointer<SpriteBank> bats = w.project()->spriteBanks().constFirst();
    QCOMPARE(bats->palette() == w.palette, existingPalette);
    // The file's first sprite, red; a bank made for Next sprites starts
    // with a blank one.
    QVERIFY(bats->count() >= 2);
    const int first = bats->count() - 2;
    const QColor red = bats->palette()->colour(bats->spriteImage(first).pixelIndex(8, 8));
    QCOMPARE(w.window->tabView()->currentWidget(), view);

    w.clickDockTab(QStringLiteral("Map Sprites"));
    QListView *list = w.window->mapSpritesWindow()->selector()->spriteList();
    QVERIFY(list->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(first, 0)).center());
    MapEditor::MapGrid *grid = view->grid();
    QCOMPARE(grid->mode(), Lumivex::Ui::PlaceSprite);
    const MapEditor::GridGeometry &geometry = grid->gridGeometry();
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, geometry.widgetPointFromMapPixel(QPoint(8, 8)));
    QCOMPARE(w.map->sprites().size(), 1);
    QCOMPARE(w.undoGroup()->activeStack()->undoText(), QStringLiteral("Place Sprite"));
    // Inside the sprite and off the grid lines.
    const QPoint placed = geometry.widgetPointFromMapPixel(w.map->sprites().constFirst().position + QPoint(6, 6));
    QTRY_COMPARE(QColor(WindowGestures::onScreen(grid).pixel(placed)), red);

    // The ghost follows the mouse over an empty part of the map.
    const QPoint away = geometry.widgetPointFromMapPixel(QPoint(40, 24));
    const QRgb empty = WindowGestures::onScreen(grid).pixel(away + QPoint(4, 4) * geometry.pixelScale());
    QMouseEvent move(QEvent::MouseMove, away, grid->mapToGlobal(away), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
    QTRY_VERIFY(WindowGestures::onScreen(grid).pixel(away + QPoint(4, 4) * geometry.pixelScale()) != empty);
    QCOMPARE(w.window->tabView()->currentWidget(), view);
}

// Each row of a list as shown: its text and icon. An icon drawn again has a new key.
QStringList shownRows(const QAbstractItemView *list)
{
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows << QStringLiteral("%1 %2")
                    .arg(list->model()->index(row, 0).data().toString())
                    .arg(rowIcon(list, row).cacheKey());
    return rows;
}

// Every map tab's activation hands the docks the project's banks: when they
// are the ones listed, a bank of thousands of sprites is not listed again.
void TestSpritesInWindow::switchingMapTabsKeepsTheSpriteList()
{
    Window w;
    QVERIFY(w.openMap());
    const QPointer<Map> attic = w.project()->createMap(QStringLiteral("Attic"), w.tiles->id(), QSize(4, 4));
    Q_EMIT w.window->projectWindow()->selectedMapChanged(attic->id());
    const QPointer<SpriteBank> bats =
        w.project()->createSpriteBank(Lumivex::EightBit, QStringLiteral("Bats"), w.palette->id());
    for (int i = 0; i < 5; ++i)
        bats->addSprite();
    w.clickDockTab(QStringLiteral("Map Sprites"));
    QListView *list = w.window->mapSpritesWindow()->selector()->spriteList();
    QCOMPARE(list->model()->rowCount(), 6);
    const QStringList before = shownRows(list);

    DocumentTabView *tabs = w.window->tabView();
    QTabBar *bar = tabs->tabBar();
    for (const QPointer<Map> &map : {w.map, attic}) {
        const int index = tabs->findTab(DocumentKind::Map, map->id());
        QVERIFY(index >= 0 && index != tabs->currentIndex());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QCOMPARE(tabs->currentIndex(), index);
        QCOMPARE(shownRows(list), before);
    }
}

// Closing the project empties the Map Sprites dock once, before the banks
// go: it does not list the sprites of each bank left as another goes.
void TestSpritesInWindow::closingListsNoBankAgain()
{
    Window w;
    for (const QString &name : {QStringLiteral("Bats"), QStringLiteral("Rats"), QStringLiteral("Cats")}) {
        const QPointer<SpriteBank> bank = w.project()->createSpriteBank(Lumivex::EightBit, name, w.palette->id());
        bank->addSprite();
    }
    QVERIFY(w.openMap());
    w.clickDockTab(QStringLiteral("Map Sprites"));
    SpriteAnimSelector *selector = w.window->mapSpritesWindow()->selector();
    QCOMPARE(selector->spriteList()->model()->rowCount(), 2);
    QSignalSpy listed(selector, &SpriteAnimSelector::spriteBanksChanged);

    w.window->projectController()->setUnsavedChangesPrompt([](const QString &) {
        return int(ProjectController::Discard);
    });
    w.window->menus()->fileMenu()->closeAction()->trigger();
    QVERIFY(!w.project());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(selector->spriteList()->model()->rowCount(), 0);
}

// A placed sprite whose start frame and delays lie beyond the pop-over's
// usual ranges, as a file may hold them: the fields show them as they are,
// and ticking Mirror changes the mirror alone.
void TestSpritesInWindow::spritePropertiesKeepStoredValues()
{
    Window w;
    const QPointer<SpriteBank> bank =
        w.project()->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), w.palette->id());
    const QPointer<SpriteAnim> walk = bank->addAnimation();
    while (walk->frameCount() < 400)
        walk->addFrame();
    Map::PlacedSprite placed;
    placed.bank = bank->id();
    placed.animation = walk->id();
    placed.position = QPoint(16, 16);
    placed.startFrame = 300;
    placed.initialDelay = 20000;
    placed.repeatDelay = -5;
    w.map->addSprite(placed);
    QCoreApplication::processEvents();

    MapEditor::View *view = w.openMap();
    QVERIFY(view);
    // A sprite chosen in the map sprites dock: clicks on the map then go to
    // its placed sprites.
    w.clickDockTab(QStringLiteral("Map Sprites"));
    QListView *list = w.window->mapSpritesWindow()->selector()->spriteList();
    QVERIFY(list->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(view->grid()->mode(), Lumivex::Ui::PlaceSprite);
    QTest::mouseClick(view->grid(), Qt::LeftButton, Qt::NoModifier,
                      view->grid()->gridGeometry().widgetPointFromMapPixel(QPoint(24, 24)));
    MapEditor::SpritePropertiesPopover *popover = view->spritePopover();
    QVERIFY(popover->isVisible());
    QCOMPARE(popover->findChild<QSpinBox *>(QStringLiteral("startFrame"))->value(), 300);
    QCOMPARE(popover->findChild<QSpinBox *>(QStringLiteral("initialDelay"))->value(), 20000);
    QCOMPARE(popover->findChild<QSpinBox *>(QStringLiteral("repeatDelay"))->value(), -5);

    auto *mirror = popover->findChild<QCheckBox *>(QStringLiteral("mirror"));
    QTest::mouseClick(mirror, Qt::LeftButton, Qt::NoModifier, QPoint(8, mirror->height() / 2));
    QCOMPARE(w.map->sprites().size(), 1);
    Map::PlacedSprite expected = placed;
    expected.mirror = true;
    QCOMPARE(w.map->sprites().first(), expected);
}

LUMIVEX_TEST_MAIN(TestSpritesInWindow)

} // namespace tst_spritesinwindow

#include "tst_spritesinwindow.moc"
