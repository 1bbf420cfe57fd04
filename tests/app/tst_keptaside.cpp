#include "app/editmenu.h"
#include "app/filemenu.h"
#include "app/documentcontroller.h"
#include "app/mainwindow.h"
#include "app/menubar.h"
#include "app/projecttree.h"
#include "app/projectwindow.h"

#include "editors/map/animationlistwidget.h"
#include "editors/map/blockanimationeditorwidget.h"
#include "editors/map/blockeditorview.h"
#include "editors/map/blockselectorwindow.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/mapgrid.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/maptoolbar.h"
#include "editors/map/maptoolpalette.h"
#include "editors/map/spriteanimationeditor.h"
#include "editors/map/spriteanimselector.h"
#include "editors/pixel/spritelist.h"
#include "editors/pixel/tilepickergrid.h"
#include "editors/pixel/tilepickertool.h"
#include "editors/pixel/spritewindow.h"
#include "editors/pixel/palettewindow.h"
#include "editors/pixel/tilewindow.h"
#include "widgets/palettegrid.h"
#include "widgets/importzxfontdialog.h"
#include "app/tilemenu.h"
#include "model/animatedblocks.h"
#include "model/animationproperties.h"
#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "storage/projectstore.h"
#include "widgets/resizemapdialog.h"
#include "widgets/scrollbar.h"

#include "browsertesting.h"
#include "menutesting.h"
#include "windowgestures.h"
#include "temporaryhome.h"
#include "tests/map/menuclicks.h"
#include "tests/testmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>

#include <memory>

namespace tst_keptaside {

namespace {

// The two maps of the fixture, 8 x 5 cells each, one text per row: a cell's
// tile, or "." where nothing is set. Door, a block of 2 x 1 cells, is placed
// on M1 at (1, 0) and (6, 3), with tile 0 in the tile layer under both.
const QStringList m1Cells{
    QStringLiteral("1 0 0 2 4 6 8 10"),
    QStringLiteral("5 9 11 13 14 15 1 2"),
    QStringLiteral("3 6 7 5 8 10 12 14"),
    QStringLiteral("4 5 9 11 13 1 0 0"),
    QStringLiteral("6 7 2 3 5 9 11 13"),
};
const QStringList m2Cells{
    QStringLiteral("0 1 2 3 4 5 6 7"),
    QStringLiteral("8 9 10 11 13 14 15 12"),
    QStringLiteral("1 2 3 4 5 6 7 8"),
    QStringLiteral("9 10 11 13 14 15 7 1"),
    QStringLiteral("2 3 4 5 6 8 12 9"),
};

QImage filled(int size, int value)
{
    QImage image(size, size, QImage::Format_Indexed8);
    image.setColorCount(256);
    image.fill(uint(value));
    return image;
}

Map::PlacedSprite single(const QUuid &bank, int sprite, QPoint position)
{
    Map::PlacedSprite placed;
    placed.bank = bank;
    placed.sprite = sprite;
    placed.position = position;
    return placed;
}

void setCells(Map *map, const QStringList &rows)
{
    for (int y = 0; y < rows.size(); ++y) {
        const QStringList cells = rows.at(y).split(QLatin1Char(' '));
        for (int x = 0; x < cells.size(); ++x) {
            if (cells.at(x) != QStringLiteral("."))
                map->setTile(QPoint(x, y), TileMap::TileData{cells.at(x).toInt(), false, false, false, 0, true});
        }
    }
}

// Writes the fixture: a tile set Walls of tiles 0..15, a bank Heroes of four
// sprites with an animation Walk, a block set Doors with the blocks Door and
// Lamp (1x1, placed nowhere), and
// the maps M1 and M2. On M1: single sprite 1 at (8, 8) and on the bottom row
// at (40, 32), sprite 2 at (24, 16), Walk at (16, 0) and (48, 24), in the
// drawing order sprite 1, sprite 2, Walk, sprite 1, Walk.
void writeFixture(const QString &path)
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Castle"));
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Walls"), palette->id(), 16);
    for (int i = 0; i < tiles->count(); ++i)
        tiles->setTileImage(i, filled(8, i + 1));
    const QPointer<SpriteBank> bank =
        project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette->id());
    while (bank->count() < 4)
        bank->addSprite();
    for (int i = 0; i < bank->count(); ++i)
        bank->setImage(i, filled(16, 20 + i));
    const QPointer<SpriteAnim> walk = bank->addAnimation();
    walk->setName(QStringLiteral("Walk"));
    walk->frame(0)->setCellIndex(0, 0, 3);
    const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Doors"), tiles->id());
    const QPointer<TileAnimation> door = blocks->addAnimation(QStringLiteral("Door"));
    door->setSize(QSize(2, 1));
    door->addFrame()->setCells({{{14, 0, false, false, false}, {15, 0, false, false, false}}});
    const QPointer<TileAnimation> lamp = blocks->addAnimation(QStringLiteral("Lamp"));
    lamp->setSize(QSize(1, 1));
    lamp->addFrame()->setCells({{{10, 0, false, false, false}}});

    const QPointer<Map> m1 = project->createMap(QStringLiteral("M1"), tiles->id(), QSize(8, 5));
    setCells(m1, m1Cells);
    m1->placeAnimation(door, QPoint(1, 0));
    m1->placeAnimation(door, QPoint(6, 3));
    m1->addSprite(single(bank->id(), 1, QPoint(8, 8)));
    m1->addSprite(single(bank->id(), 2, QPoint(24, 16)));
    Map::PlacedSprite walking = single(bank->id(), -1, QPoint(16, 0));
    walking.animation = walk->id();
    m1->addSprite(walking);
    m1->addSprite(single(bank->id(), 1, QPoint(40, 32)));
    walking.position = QPoint(48, 24);
    m1->addSprite(walking);
    const QPointer<Map> m2 = project->createMap(QStringLiteral("M2"), tiles->id(), QSize(8, 5));
    setCells(m2, m2Cells);
    QVERIFY(project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Sky"), palette->id()));
    QVERIFY(store.saveAs(path));
}

QString cellText(const TileMap::TileData &cell)
{
    if (!cell.set && cell.index == 0 && !cell.rotate && !cell.flip && !cell.mirror && cell.paletteOffset == 0)
        return QStringLiteral(".");
    QString text = QString::number(cell.index);
    if (!cell.set)
        text += QStringLiteral("u");
    if (cell.rotate)
        text += QStringLiteral("r");
    if (cell.flip)
        text += QStringLiteral("f");
    if (cell.mirror)
        text += QStringLiteral("m");
    if (cell.paletteOffset)
        text += QStringLiteral("+%1").arg(cell.paletteOffset);
    return text;
}

// The tile layer as the fixture writes it.
QStringList cellRows(const Map *map)
{
    QStringList rows;
    const TileMap *layer = map->tileLayer();
    for (int y = 0; y < layer->size().height(); ++y) {
        QStringList cells;
        for (int x = 0; x < layer->size().width(); ++x)
            cells << cellText(layer->tileAt(QPoint(x, y)));
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

QString blockName(const Project *project, const QUuid &id)
{
    for (const QPointer<MapObjects> &blocks : project->blockLists()) {
        for (const QPointer<TileAnimation> &block : blocks->animations()) {
            if (block && block->id() == id)
                return block->name();
        }
    }
    return QStringLiteral("?");
}

// "Door at (1,0) 2x1", in placement order.
QStringList placements(const Project *project, const Map *map)
{
    QStringList texts;
    for (const QPointer<AnimationProperties> &placement : map->animatedBlocks()->placements()) {
        if (!placement)
            continue;
        const QRect area = placement->area();
        texts << QStringLiteral("%1 at (%2,%3) %4x%5")
                     .arg(blockName(project, placement->animationId()))
                     .arg(area.x())
                     .arg(area.y())
                     .arg(area.width())
                     .arg(area.height());
    }
    return texts;
}

QString spriteName(const Project *project, const Map::PlacedSprite &sprite)
{
    const SpriteBank *bank = project->spriteBank(sprite.bank);
    if (!bank)
        return QStringLiteral("?");
    if (sprite.animation.isNull())
        return QStringLiteral("sprite %1").arg(sprite.sprite);
    const QPointer<SpriteAnim> animation = bank->animation(sprite.animation);
    return animation ? animation->name() : QStringLiteral("?");
}

// "sprite 1 at (8,8)", in drawing order.
QStringList sprites(const Project *project, const Map *map)
{
    QStringList texts;
    for (const Map::PlacedSprite &sprite : map->sprites())
        texts << QStringLiteral("%1 at (%2,%3)")
                     .arg(spriteName(project, sprite))
                     .arg(sprite.position.x())
                     .arg(sprite.position.y());
    return texts;
}

// What the user has of one map: its cells, placed blocks and placed sprites.
QStringList mapContent(const Project *project, const Map *map)
{
    return cellRows(map) + placements(project, map) + sprites(project, map);
}

// Every block's and sprite animation's frame cells, one text per frame.
QStringList frameContent(const Project *project)
{
    QStringList texts;
    QList<const Animation *> animations;
    for (const QPointer<MapObjects> &blocks : project->blockLists()) {
        for (const QPointer<TileAnimation> &block : blocks->animations())
            animations << block.data();
    }
    for (const QPointer<SpriteBank> &bank : project->spriteBanks()) {
        for (const QPointer<SpriteAnim> &animation : bank->animations())
            animations << animation.data();
    }
    for (const Animation *animation : std::as_const(animations)) {
        if (!animation)
            continue;
        for (const QPointer<AnimationFrame> &frame : animation->frames()) {
            QStringList cells;
            for (const AnimationFrame::Row &row : frame->cells()) {
                for (const AnimationFrame::Cell &cell : row)
                    cells << QString::number(cell.index);
            }
            texts << animation->name() + QStringLiteral(": ") + cells.join(QLatin1Char(' '));
        }
    }
    return texts;
}

// The colour words of every palette.
QStringList paletteWords(const Project *project)
{
    QStringList texts;
    for (const QPointer<Palette> &palette : project->palettes()) {
        QStringList words;
        for (int i = 0; i < Palette::ColourCount; ++i)
            words << QString::number(palette->raw(i), 16);
        texts << palette->name() + QStringLiteral(": ") + words.join(QLatin1Char(' '));
    }
    return texts;
}

// A tile's palette offset and its pixels at (1,1), (2,2) and (5,5), in hex:
// "offset 2: 21 23 23".
QString tilePicture(const TileSet *tiles, int index)
{
    const QImage *image = tiles->image(index);
    if (!image)
        return QStringLiteral("no tile %1").arg(index);
    QStringList pixels;
    for (const int at : {1, 2, 5})
        pixels << QStringLiteral("%1").arg(image->pixelIndex(at, at), 2, 16, QLatin1Char('0'));
    return QStringLiteral("offset %1: %2").arg(tiles->tileOffset(index)).arg(pixels.join(QLatin1Char(' ')));
}

// Every tile's and sprite's picture, one text each: a step dropped with a
// deleted document's history would leave one changed for good.
QStringList pictureContent(const Project *project)
{
    const auto text = [](const QImage &image) {
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes())).toHex());
    };
    QStringList texts;
    for (const QPointer<TileSet> &tiles : project->tileSets()) {
        for (int i = 0; i < tiles->count(); ++i)
            texts << QStringLiteral("%1 tile %2 +%3 ").arg(tiles->name()).arg(i).arg(tiles->tileOffset(i))
                         + text(*tiles->image(i));
    }
    for (const QPointer<SpriteBank> &bank : project->spriteBanks())
        texts << bank->name() + QStringLiteral(" sprites ") + text(bank->image());
    return texts;
}

QPointer<Map> mapNamed(const Project *project, const QString &name)
{
    for (const QPointer<Map> &map : project->maps()) {
        if (map && map->name() == name)
            return map;
    }
    return nullptr;
}

// Everything that names a cell, a tile or a sprite outside what exists.
QStringList outOfRange(const Project *project)
{
    QStringList faults;
    for (const QPointer<Map> &map : project->maps()) {
        const TileMap *layer = map->tileLayer();
        const QRect cells = layer->rect();
        const int tileCount = map->tileSet() ? map->tileSet()->count() : 0;
        if (map->objectLayer()->size() != layer->size())
            faults << QStringLiteral("%1: the object layer has another size").arg(map->name());
        for (const TileMap *each : {layer, static_cast<const TileMap *>(map->objectLayer())}) {
            const TileMap::Rows rows = each->tiles();
            if (rows.size() != cells.height())
                faults << QStringLiteral("%1: %2 rows").arg(map->name()).arg(rows.size());
            for (qsizetype y = 0; y < rows.size(); ++y) {
                if (rows.at(y).size() != cells.width())
                    faults << QStringLiteral("%1: row %2 of %3 cells").arg(map->name()).arg(y).arg(rows.at(y).size());
                for (qsizetype x = 0; x < rows.at(y).size(); ++x) {
                    const int index = rows.at(y).at(x).index;
                    if (index < 0 || (rows.at(y).at(x).set && index >= tileCount))
                        faults << QStringLiteral("%1: cell (%2,%3) shows tile %4").arg(map->name()).arg(x).arg(y).arg(index);
                }
            }
        }
        for (const QString &placement : placements(project, map)) {
            if (placement.startsWith(QLatin1Char('?')))
                faults << QStringLiteral("%1: %2 names no block").arg(map->name(), placement);
        }
        for (const QPointer<AnimationProperties> &placement : map->animatedBlocks()->placements()) {
            if (placement && !cells.contains(placement->area()))
                faults << QStringLiteral("%1: a block placed outside the map").arg(map->name());
        }
        const QRect pixels(QPoint(0, 0), cells.size() * 8);
        for (const Map::PlacedSprite &sprite : map->sprites()) {
            const SpriteBank *bank = project->spriteBank(sprite.bank);
            const bool named = bank && (sprite.animation.isNull() ? sprite.sprite >= 0 && sprite.sprite < bank->count()
                                                                  : !bank->animation(sprite.animation).isNull());
            // A drag may leave a sprite over the edge; it still meets the map.
            if (!named || !pixels.intersects(QRect(sprite.position, QSize(16, 16))))
                faults << QStringLiteral("%1: %2 at (%3,%4)")
                              .arg(map->name(), spriteName(project, sprite))
                              .arg(sprite.position.x())
                              .arg(sprite.position.y());
        }
    }
    return faults;
}

// The real main window with the fixture opened from its file.
struct Window
{
    Window()
    {
        writeFixture(home.filePath(QStringLiteral("fixture.lumivex")));
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->projectController()->setUnsavedChangesPrompt([](const QString &) { return ProjectController::Discard; });
        open(home.filePath(QStringLiteral("fixture.lumivex")));
    }

    Project *project() const { return window->project(); }
    EditMenu *editMenu() { return window->menus()->editMenu(); }
    FileMenu *fileMenu() { return window->menus()->fileMenu(); }
    QTabBar *tabBar() { return window->tabView()->tabBar(); }

    // File > Open, the file chosen in its dialog.
    void open(const QString &path)
    {
        fileMenu()->openAction()->trigger();
        QFileDialog *dialog = fileMenu()->openDialog();
        QVERIFY(dialog && dialog->isVisible());
        chooseFile(dialog, path);
        QVERIFY(project());
        QCOMPARE(window->projectController()->filePath(), path);
    }

    // File > Save As, the file named in its dialog once it runs.
    void saveAs(const QString &path)
    {
        bool answered = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            answered = true;
            chooseFile(dialog, path);
        });
        poll.start();
        fileMenu()->saveAsAction()->trigger();
        QVERIFY(answered);
        QVERIFY(QFile::exists(path));
        QCOMPARE(window->projectController()->filePath(), path);
    }

    // A double click on the item in the project browser.
    void doubleClickInBrowser(const QString &name)
    {
        ProjectTree *tree = window->projectWindow()->tree();
        QTreeWidgetItem *item = BrowserTesting::findItem(tree, name);
        QVERIFY2(item, qPrintable(name));
        BrowserTesting::doubleClick(tree, item);
    }

    // The tab of that name brought to the front by a click on it, or opened
    // from the browser when there is none yet.
    void show(const QString &name)
    {
        int index = -1;
        for (int i = 0; i < tabBar()->count(); ++i) {
            if (tabBar()->tabText(i) == name)
                index = i;
        }
        if (index < 0) {
            doubleClickInBrowser(name);
            for (int i = 0; i < tabBar()->count(); ++i) {
                if (tabBar()->tabText(i) == name)
                    index = i;
            }
            QVERIFY2(index >= 0, qPrintable(name));
        }
        QTest::mouseClick(tabBar(), Qt::LeftButton, Qt::NoModifier, tabBar()->tabRect(index).center());
        QCOMPARE(window->tabView()->currentIndex(), index);
    }

    MapEditor::View *mapView()
    {
        return qobject_cast<MapEditor::View *>(window->tabView()->currentWidget());
    }

    // A right click on a tile of the tile picker, then Delete in its menu.
    void deleteTile(int index)
    {
        QVERIFY(picker()->isVisible());
        QTest::mouseClick(picker(), Qt::RightButton, Qt::NoModifier, tileCentre(index));
        clickEntry(picker()->contextMenu(), QStringLiteral("Delete"));
    }

    // Brings a tabbed dock to the front as a click on its tab does.
    void clickDockTab(const QString &title) { WindowGestures::clickDockTab(window.get(), title); }

    SpriteEditor::SpriteList *spriteList()
    {
        clickDockTab(QStringLiteral("Sprites"));
        SpriteEditor::SpriteList *list = window->spriteWindow()->spriteList();
        return list->isVisible() ? list : nullptr;
    }

    QPoint spriteCentre(SpriteEditor::SpriteList *list, int index)
    {
        return list->cellPosition(index) + QPoint(list->cellSize() / 2, list->cellSize() / 2);
    }

    // A right click on a sprite of the Sprites dock, then Delete in its menu.
    void deleteSprite(int index)
    {
        SpriteEditor::SpriteList *list = spriteList();
        QVERIFY(list);
        QTest::mouseClick(list, Qt::RightButton, Qt::NoModifier, spriteCentre(list, index));
        clickEntry(list->menu(), QStringLiteral("Delete"));
    }

    // A click on the tile editor's first-tile button: the tile set's history
    // takes Undo, and nothing is edited.
    void clickTileEditor()
    {
        // A question box may have taken the activation: a click comes back to the window.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        clickDockTab(window->tileWindow()->windowTitle());
        QPushButton *first = WindowGestures::buttonWithText(window->tileWindow()->tileNumber(), QStringLiteral("⇤"));
        QVERIFY(first && first->isVisible());
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(activeStack(), window->documentController()->undoStack(DocumentKind::TileSet,
                                                                           window->tileWindow()->tileSet()->id()));
    }

    // A click on the Sprites dock's first sprite: the bank's history takes Undo.
    void clickSpritesDock()
    {
        SpriteEditor::SpriteList *list = spriteList();
        QVERIFY(list);
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, spriteCentre(list, 0));
    }

    // In the tab shown, the animation chosen in its list and deleted with
    // the list's button, the question answered Yes where one is asked.
    void deleteAnimation(AnimationEditor::AnimationListWidget *animations, const QString &name)
    {
        QListWidget *list = animations->list();
        // An item's first line is the animation's name.
        const auto named = [list, name] {
            QList<QListWidgetItem *> found;
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->text().section(QLatin1Char('\n'), 0, 0) == name)
                    found << list->item(i);
            }
            return found;
        };
        QCOMPARE(named().size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(named().first()).center());
        BrowserTesting::answeringBoxes(QStringLiteral("&Yes"), [&] {
            QTest::mouseClick(buttonWithToolTip(animations, QStringLiteral("Delete the selected animation")),
                              Qt::LeftButton);
        });
        QVERIFY(named().isEmpty());
    }

    void deleteBlock(const QString &name)
    {
        show(QStringLiteral("Doors"));
        auto *view = qobject_cast<BlockEditor::View *>(window->tabView()->currentWidget());
        QVERIFY(view);
        deleteAnimation(view->animationList(), name);
    }

    void deleteSpriteAnimation(const QString &name)
    {
        show(QStringLiteral("Heroes"));
        auto *view = qobject_cast<SpriteEditor::View *>(window->tabView()->currentWidget());
        QVERIFY(view);
        deleteAnimation(view->animationList(), name);
    }

    // What the current map places, chosen in its dock: "block Door",
    // "animation Walk" or "sprite 3".
    void chooseToPlace(const QString &what)
    {
        const QString name = what.section(QLatin1Char(' '), 1);
        if (what.startsWith(QStringLiteral("sprite "))) {
            clickDockTab(QStringLiteral("Map Sprites"));
            QListView *list = window->mapSpritesWindow()->selector()->spriteList();
            QVERIFY(list->isVisible());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualRect(list->model()->index(name.toInt(), 0)).center());
            QCOMPARE(mapView()->grid()->mode(), Lumivex::Ui::PlaceSprite);
            return;
        }
        const bool block = what.startsWith(QStringLiteral("block "));
        clickDockTab(block ? QStringLiteral("Map Objects") : QStringLiteral("Map Sprites"));
        QListWidget *list = block ? window->blockSelectorWindow()->animationList()->list()
                                  : window->mapSpritesWindow()->selector()->animationList()->list();
        const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchStartsWith);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(items.first()).center());
        QCOMPARE(mapView()->grid()->mode(), block ? Lumivex::Ui::PlaceAnim : Lumivex::Ui::PlaceSprite);
    }

    // The block chosen in the Map Objects dock and placed with a click on a
    // cell of the current map, the mouse coming to the cell first.
    void placeBlock(const QString &name, QPoint cell)
    {
        chooseToPlace(QStringLiteral("block ") + name);
        // A map starts with its object layer hidden: shown with the tool bar's button.
        Map *map = mapView()->grid()->map();
        if (!map->objectLayer()->isVisible()) {
            MapEditor::ToolBar *bar = mapView()->toolBar();
            QAction *objects = nullptr;
            for (QAction *action : bar->actions()) {
                if (action->text() == QStringLiteral("Objects"))
                    objects = action;
            }
            QVERIFY(objects);
            QTest::mouseClick(bar->widgetForAction(objects), Qt::LeftButton);
            QVERIFY(map->objectLayer()->isVisible());
        }
        moveOnMap(cell, Qt::NoButton);
        QTest::mouseClick(mapView()->grid(), Qt::LeftButton, Qt::NoModifier, cellCentre(cell));
    }

    // One of the buttons at the ends of the current map's scroll bars.
    void clickEdgeButton(const QString &toolTip)
    {
        MapEditor::View *view = mapView();
        QVERIFY(view);
        QPushButton *button = buttonWithToolTip(view->horizontalBar(), toolTip);
        if (!button)
            button = buttonWithToolTip(view->verticalBar(), toolTip);
        QVERIFY2(button, qPrintable(toolTip));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The tool palette's Resize, the size typed and the anchor clicked in
    // its dialog, then Ok.
    void resizeMap(QSize size, int anchor)
    {
        MapEditor::View *view = mapView();
        QVERIFY(view);
        QTest::mouseClick(view->toolPalette()->button(Lumivex::Ui::Resize), Qt::LeftButton);
        ResizeMapDialog *dialog = view->resizeDialog();
        QVERIFY(dialog->isVisible());
        const QList<QSpinBox *> boxes = dialog->findChildren<QSpinBox *>();
        QCOMPARE(boxes.size(), 2);
        for (int i = 0; i < 2; ++i) {
            boxes.at(i)->selectAll();
            QTest::keyClicks(boxes.at(i), QString::number(i == 0 ? size.width() : size.height()));
        }
        auto *anchors = dialog->findChild<QButtonGroup *>();
        QVERIFY(anchors && anchors->button(anchor));
        QTest::mouseClick(anchors->button(anchor), Qt::LeftButton);
        QCOMPARE(dialog->anchor(), anchor);
        QPushButton *ok = WindowGestures::buttonWithText(dialog, QStringLiteral("Ok"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    QUndoStack *activeStack() { return window->documentController()->undoGroup()->activeStack(); }

    // Delete in the item's menu in the project browser, the question answered.
    void deleteInBrowser(const QString &name)
    {
        ProjectTree *tree = window->projectWindow()->tree();
        QTreeWidgetItem *item = BrowserTesting::findItem(tree, name);
        QVERIFY2(item, qPrintable(name));
        BrowserTesting::deleteItem(tree, item);
        QVERIFY(!BrowserTesting::findItem(tree, name));
    }

    // The palette opened from the browser, one colour chosen in its grid,
    // made darker with the dock's button and confirmed.
    void darkenColour(const QString &palette, int index)
    {
        doubleClickInBrowser(palette);
        PaletteWindow *dock = window->paletteWindow();
        QVERIFY(dock->palette() && dock->palette()->name() == palette);
        const ushort before = dock->palette()->raw(index);
        PaletteGrid *grid = dock->grid();
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(index % 16 * 16 + 8, index / 16 * 16 + 8));
        QTest::mouseClick(dock->darkenButton(), Qt::LeftButton);
        QPushButton *ok = WindowGestures::buttonWithText(dock->editor(), QStringLiteral("✓"));
        QVERIFY(ok && ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(dock->palette()->raw(index) != before);
    }

    Canvas *tileCanvas() { return window->tileWindow()->canvas(); }

    // A double click on the tile in the picker puts it into the tile editor.
    void editTile(int index)
    {
        QTest::mouseDClick(picker(), Qt::LeftButton, Qt::NoModifier, tileCentre(index));
        QCOMPARE(window->tileWindow()->tileIndex(), index + 1);
    }

    // A click with the tile editor's pencil.
    void drawOnTile(QPoint pixel)
    {
        Canvas *canvas = tileCanvas();
        const QPoint at = canvas->displayRect().topLeft()
                          + QPoint(pixel.x() * canvas->zoom() + canvas->zoom() / 2,
                                   pixel.y() * canvas->pixelHeight() + canvas->pixelHeight() / 2);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
    }

    // A drag with the tile editor's right button, which draws the back colour.
    // The events carry only that button: QTest still counts the left one held
    // after a double click.
    void rightDragOnTile(QPoint from, QPoint to)
    {
        Canvas *canvas = tileCanvas();
        auto send = [canvas](QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::MouseButtons held) {
            const QPoint at = canvas->displayRect().topLeft()
                              + QPoint(pixel.x() * canvas->zoom() + canvas->zoom() / 2,
                                       pixel.y() * canvas->pixelHeight() + canvas->pixelHeight() / 2);
            QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(canvas, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::RightButton);
        send(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    }

    // A click on the up or down arrow of the tile editor's palette offset.
    void clickOffsetArrow(bool up)
    {
        QSpinBox *stepper = window->tileWindow()->paletteOffset();
        const int before = stepper->value();
        clickArrow(stepper, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown);
        QCOMPARE(stepper->value(), before + (up ? 1 : -1));
    }

    // The tile editor's palette offset typed into its stepper.
    void stepOffset(int shown)
    {
        QSpinBox *stepper = window->tileWindow()->paletteOffset();
        stepper->selectAll();
        QTest::keyClicks(stepper, QString::number(shown));
        QCOMPARE(stepper->value(), shown);
    }

    // Tile > Import > ZX font, a font of solid glyphs typed in as the file,
    // going in from the start tile.
    void importFont(int start)
    {
        const QString path = home.filePath(QStringLiteral("font.bin"));
        QFile font(path);
        QVERIFY(font.open(QIODevice::WriteOnly));
        font.write(QByteArray(96 * 8, char(0xf0)));
        font.close();
        window->menus()->tileMenu()->spectrumCharsAction()->trigger();
        ImportZXFontDialog *dialog = window->menus()->tileMenu()->fontDialog();
        QVERIFY(dialog->isVisible());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(), path);
        // The start tile's box comes first, then the bank's.
        const QList<QSpinBox *> boxes = dialog->findChildren<QSpinBox *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(boxes.size(), 2);
        QSpinBox *startTile = boxes.first();
        startTile->selectAll();
        QTest::keyClicks(startTile, QString::number(start));
        QPushButton *ok = WindowGestures::buttonWithText(dialog, QStringLiteral("Ok"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    // An entry of the picker's menu on a tile.
    void pickerMenu(int index, const QString &entry)
    {
        QVERIFY(picker()->isVisible());
        QTest::mouseClick(picker(), Qt::RightButton, Qt::NoModifier, tileCentre(index));
        clickEntry(picker()->contextMenu(), entry);
    }

    // Edit > Undo, or Ctrl+Z where the keys are, once the Edit menu names the
    // step expected: so each undo is known to reach the right history.
    void undo(const QString &step, bool withKeys)
    {
        QCOMPARE(editMenu()->undoAction()->text(), QStringLiteral("Undo ") + step);
        QUndoStack *stack = activeStack();
        QVERIFY(stack);
        const int index = stack->index();
        if (withKeys) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Z, Qt::ControlModifier);
        } else {
            editMenu()->undoAction()->trigger();
        }
        QCOMPARE(stack->index(), index - 1);
    }

    // Edit > Redo, once the Edit menu names the step expected.
    void redo(const QString &step)
    {
        QCOMPARE(editMenu()->redoAction()->text(), QStringLiteral("Redo ") + step);
        QUndoStack *stack = activeStack();
        QVERIFY(stack);
        const int index = stack->index();
        editMenu()->redoAction()->trigger();
        QCOMPARE(stack->index(), index + 1);
    }

    QPoint cellCentre(QPoint cell)
    {
        return mapView()->grid()->gridGeometry().widgetPointFromMapPixel(cell * 8 + QPoint(4, 4));
    }

    void moveOnMap(QPoint cell, Qt::MouseButtons buttons)
    {
        MapEditor::MapGrid *grid = mapView()->grid();
        const QPoint at = cellCentre(cell);
        QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
    }

    // A press on one cell of the current map, a drag along its row, and the
    // release on the last.
    void dragAlongRow(QPoint from, int toColumn)
    {
        MapEditor::MapGrid *grid = mapView()->grid();
        moveOnMap(from, Qt::NoButton);
        QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, cellCentre(from));
        for (int x = from.x() + 1; x <= toColumn; ++x)
            moveOnMap(QPoint(x, from.y()), Qt::LeftButton);
        QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, cellCentre(QPoint(toColumn, from.y())));
    }

    // In the place-sprite mode, the sprite whose top left is at `from` taken
    // by a point inside it and dragged so that its top left ends at `to`.
    void dragSprite(QPoint from, QPoint to)
    {
        chooseTool(Lumivex::Ui::PlaceSprite);
        MapEditor::MapGrid *grid = mapView()->grid();
        const MapEditor::GridGeometry &geometry = grid->gridGeometry();
        const QPoint grab(6, 4);
        const QPoint press = geometry.widgetPointFromMapPixel(from + grab);
        QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, press);
        for (const QPoint &pixel : {from + grab + (to - from) / 2, to + grab}) {
            const QPoint at = geometry.widgetPointFromMapPixel(pixel);
            QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(grid, &move);
        }
        QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, geometry.widgetPointFromMapPixel(to + grab));
    }

    void chooseTool(Lumivex::Ui::ToolButton tool)
    {
        if (mapView()->grid()->mode() != tool)
            QTest::mouseClick(mapView()->toolPalette()->button(tool), Qt::LeftButton);
        QCOMPARE(mapView()->grid()->mode(), tool);
    }

    TilePickerGrid *picker() { return window->tilePickerTool()->grid(); }

    QPoint tileCentre(int index) { return WindowGestures::tileCentre(picker(), index); }

    void dragTile(int from, int to) { WindowGestures::dragTile(picker(), from, to); }

    static void clickEntry(QMenu *menu, const QString &text) { WindowGestures::clickMenuEntry(menu, text); }

    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
};

// Runs one step of a row's script, as its text says.
void runStep(Window &w, const QString &step)
{
    const QStringList words = step.split(QLatin1Char(' '));
    const QString rest = words.mid(1).join(QLatin1Char(' '));
    if (words.first() == QStringLiteral("show")) {
        if (rest == QStringLiteral("Sprites dock"))
            w.clickSpritesDock();
        else if (rest == QStringLiteral("tile editor"))
            w.clickTileEditor();
        else
            w.show(rest);
    } else if (step.startsWith(QStringLiteral("move tile "))) {
        // "move tile 0 to 3", dragged in the tile picker
        w.dragTile(words.at(2).toInt(), words.last().toInt());
    } else if (step.startsWith(QStringLiteral("delete map ")) || step.startsWith(QStringLiteral("delete image "))) {
        w.deleteInBrowser(words.last());
    } else if (step.startsWith(QStringLiteral("darken colour "))) {
        // "darken colour 28 of Dusk"
        w.darkenColour(words.last(), words.at(2).toInt());
    } else if (step.startsWith(QStringLiteral("edit tile "))) {
        w.editTile(words.last().toInt());
    } else if (step.startsWith(QStringLiteral("draw at "))) {
        const QStringList xy = words.last().split(QLatin1Char(','));
        w.drawOnTile(QPoint(xy.at(0).toInt(), xy.at(1).toInt()));
    } else if (step.startsWith(QStringLiteral("right drag on tile "))) {
        // "right drag on tile from 0,0 to 7,7"
        auto pixel = [](const QString &text) {
            const QStringList xy = text.split(QLatin1Char(','));
            return QPoint(xy.at(0).toInt(), xy.at(1).toInt());
        };
        w.rightDragOnTile(pixel(words.at(5)), pixel(words.last()));
    } else if (step == QStringLiteral("offset up") || step == QStringLiteral("offset down")) {
        w.clickOffsetArrow(words.last() == QStringLiteral("up"));
    } else if (step.startsWith(QStringLiteral("offset "))) {
        w.stepOffset(words.last().toInt());
    } else if (step.startsWith(QStringLiteral("import font at "))) {
        w.importFont(words.last().toInt());
    } else if (step.startsWith(QStringLiteral("picker "))) {
        // "picker Insert at 7", "picker Copy Image at 5"
        const int at = int(words.indexOf(QStringLiteral("at")));
        w.pickerMenu(words.last().toInt(), words.mid(1, at - 1).join(QLatin1Char(' ')));
    } else if (step.startsWith(QStringLiteral("delete tile "))) {
        w.deleteTile(words.last().toInt());
    } else if (step.startsWith(QStringLiteral("delete sprite "))) {
        w.deleteSprite(words.last().toInt());
    } else if (step.startsWith(QStringLiteral("delete block "))) {
        w.deleteBlock(words.last());
    } else if (step.startsWith(QStringLiteral("delete animation "))) {
        w.deleteSpriteAnimation(words.last());
    } else if (step.startsWith(QStringLiteral("place block "))) {
        // "place block Lamp at (1,0)"
        const QStringList xy = words.last().mid(1, words.last().size() - 2).split(QLatin1Char(','));
        w.placeBlock(words.at(2), QPoint(xy.at(0).toInt(), xy.at(1).toInt()));
    } else if (words.first() == QStringLiteral("click")) {
        w.clickEdgeButton(rest);
    } else if (words.first() == QStringLiteral("resize")) {
        // "resize 7x5 anchored right"
        const QStringList size = words.at(1).split(QLatin1Char('x'));
        const QString side = words.last();
        const int anchor = side == QStringLiteral("right")    ? int(Qt::AlignVCenter | Qt::AlignRight)
                           : side == QStringLiteral("bottom") ? int(Qt::AlignBottom | Qt::AlignHCenter)
                                                              : int(Qt::AlignTop | Qt::AlignLeft);
        w.resizeMap(QSize(size.at(0).toInt(), size.at(1).toInt()), anchor);
    } else if (words.first() == QStringLiteral("drag")) {
        // "drag sprite at (24,16) to (20,-4)"
        auto point = [](const QString &text) {
            const QStringList xy = text.mid(1, text.size() - 2).split(QLatin1Char(','));
            return QPoint(xy.at(0).toInt(), xy.at(1).toInt());
        };
        w.dragSprite(point(words.at(3)), point(words.at(5)));
    } else if (words.first() == QStringLiteral("see")) {
        // "see M1 sprite 2 at (20,-4)": the map shows that sprite there, once;
        // "see M1 no sprite 2 at (20,-4)": not at all.
        const QPointer<Map> map = mapNamed(w.project(), words.at(1));
        QVERIFY(map);
        const bool none = words.at(2) == QStringLiteral("no");
        const QString what = words.mid(none ? 3 : 2).join(QLatin1Char(' '));
        const QStringList shown = sprites(w.project(), map);
        QVERIFY2(shown.count(what) == (none ? 0 : 1), qPrintable(shown.join(QStringLiteral(", "))));
    } else if (step == QStringLiteral("nothing to undo or redo")) {
        QVERIFY2(!w.editMenu()->undoAction()->isEnabled(), qPrintable(w.editMenu()->undoAction()->text()));
        QVERIFY2(!w.editMenu()->redoAction()->isEnabled(), qPrintable(w.editMenu()->redoAction()->text()));
    } else if (words.first() == QStringLiteral("redo")) {
        w.redo(rest);
    } else if (words.first() == QStringLiteral("undo")) {
        w.undo(rest, false);
    } else if (words.first() == QStringLiteral("ctrl+z")) {
        w.undo(rest, true);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
    }
}

} // namespace

class TestKeptAside : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void undoBringsBackWhatWasKeptAside_data();
    void undoBringsBackWhatWasKeptAside();
    void tileLayerUnderBlocksComesBack_data();
    void tileLayerUnderBlocksComesBack();
    void redoGivesBackWhatUndoTook_data();
    void redoGivesBackWhatUndoTook();
    void undoGivesBackWhatTheStepStartedFrom_data();
    void undoGivesBackWhatTheStepStartedFrom();
    void deletedChoiceIsPlacedNowhere_data();
    void deletedChoiceIsPlacedNowhere();
};

void TestKeptAside::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

void TestKeptAside::undoBringsBackWhatWasKeptAside_data()
{
    QTest::addColumn<QStringList>("steps");
    // What the user had before the steps, as a few lines of what the row
    // is about: "<map> (x,y) <tile>", "<map> <placed block>", "<map> <sprite>".
    QTest::addColumn<QStringList>("expected");

    const QStringList m1Fives{"M1 (0,1) 5", "M1 (1,3) 5", "M1 (3,2) 5", "M1 (4,4) 5", "M1 (0,2) 3"};
    QTest::newRow("tile and left column gone, Ctrl+Z twice")
        << QStringList{"show M1", "delete tile 5", "click Remove the left column", "ctrl+z Remove Columns",
                       "ctrl+z Delete Tile"}
        << m1Fives;
    QTest::newRow("tile gone, resized anchored right, Ctrl+Z twice")
        << QStringList{"show M1", "delete tile 5", "resize 7x5 anchored right", "ctrl+z Resize Map",
                       "ctrl+z Delete Tile"}
        << m1Fives;
    QTest::newRow("tile gone, resized anchored bottom, Ctrl+Z twice")
        << QStringList{"show M1", "delete tile 1", "resize 8x4 anchored bottom", "ctrl+z Resize Map",
                       "ctrl+z Delete Tile"}
        << QStringList{"M1 (0,0) 1", "M1 (6,1) 1", "M1 (5,3) 1", "M1 (0,1) 5"};

    const QStringList m2Twelves{"M2 (7,0) 7", "M2 (7,1) 12", "M2 (6,3) 7", "M2 (6,4) 12"};
    QTest::newRow("tile gone, top row removed, undone twice")
        << QStringList{"show M2", "delete tile 12", "click Remove the top row", "undo Remove Rows",
                       "undo Delete Tile"}
        << m2Twelves;
    QTest::newRow("tile gone, row added at the top, undone twice")
        << QStringList{"show M2", "delete tile 12", "click Add a row at the top", "undo Add Rows",
                       "undo Delete Tile"}
        << m2Twelves;

    QTest::newRow("tile gone on M2's history, M1's two left columns on M1's, undone M2 then M1")
        << QStringList{"show M1", "show M2", "delete tile 5", "show M1", "click Remove the left column",
                       "click Remove the left column", "show M2", "undo Delete Tile", "show M1",
                       "undo Remove Columns", "undo Remove Columns"}
        << m1Fives + QStringList{"M1 (1,1) 9", "M2 (5,0) 5"};

    const QStringList spriteOnes{"M1 sprite 1 at (8,8)", "M1 sprite 1 at (40,32)", "M1 sprite 2 at (24,16)"};
    QTest::newRow("placed sprite's sprite gone, row added at M1's top, undone bank then M1")
        << QStringList{"show Heroes", "delete sprite 1", "show M1", "click Add a row at the top", "show Sprites dock",
                       "undo Delete Sprite", "show M1", "undo Add Rows"}
        << spriteOnes;
    QTest::newRow("placed sprite's sprite gone, column added at M1's left, undone bank then M1")
        << QStringList{"show Heroes", "delete sprite 1", "show M1", "click Add a column at the left",
                       "show Sprites dock", "undo Delete Sprite", "show M1", "undo Add Columns"}
        << spriteOnes;
    QTest::newRow("placed sprite's sprite gone, M1's left column removed, undone bank then M1")
        << QStringList{"show Heroes", "delete sprite 1", "show M1", "click Remove the left column",
                       "show Sprites dock", "undo Delete Sprite", "show M1", "undo Remove Columns"}
        << spriteOnes;
    QTest::newRow("placed animation gone, column added at M1's left, undone bank then M1")
        << QStringList{"show M1", "delete animation Walk", "show M1", "click Add a column at the left",
                       "show Heroes", "undo Delete Animation", "show M1", "undo Add Columns"}
        << QStringList{"M1 Walk at (16,0)", "M1 Walk at (48,24)"};

    // A sprite dragged over the top or left edge lies there while the map
    // grows at that edge and takes it in; undone, it is back over the edge,
    // and redone, it is on the map once.
    const QStringList spriteTwo{"M1 sprite 2 at (24,16)"};
    QTest::newRow("placed sprite over the top edge, row added at the top, undone and redone")
        << QStringList{"show M1", "drag sprite at (24,16) to (20,-4)", "see M1 sprite 2 at (20,-4)",
                       "click Add a row at the top",
                       "undo Add Rows", "see M1 sprite 2 at (20,-4)", "undo Move Sprite", "redo Move Sprite",
                       "redo Add Rows", "see M1 sprite 2 at (20,4)", "undo Add Rows", "undo Move Sprite"}
        << spriteTwo;
    QTest::newRow("placed sprite over the left edge, column added at the left, undone and redone")
        << QStringList{"show M1", "drag sprite at (24,16) to (-4,16)", "see M1 sprite 2 at (-4,16)",
                       "click Add a column at the left",
                       "undo Add Columns", "see M1 sprite 2 at (-4,16)", "undo Move Sprite", "redo Move Sprite",
                       "redo Add Columns", "see M1 sprite 2 at (4,16)", "undo Add Columns", "undo Move Sprite"}
        << spriteTwo;
    QTest::newRow("placed sprite over the top edge, resized anchored bottom, undone and redone")
        << QStringList{"show M1", "drag sprite at (24,16) to (20,-4)", "see M1 sprite 2 at (20,-4)",
                       "resize 8x6 anchored bottom",
                       "undo Resize Map", "see M1 sprite 2 at (20,-4)", "undo Move Sprite", "redo Move Sprite",
                       "redo Resize Map", "see M1 sprite 2 at (20,4)", "undo Resize Map", "undo Move Sprite"}
        << spriteTwo;
    // Kept aside over the left edge while its sprite was gone, it moves
    // with the columns added there and is back over the edge once they go.
    QTest::newRow("kept sprite over the left edge, two columns added at the left, undone and redone")
        << QStringList{"show M1", "drag sprite at (24,16) to (-4,16)", "show Heroes", "delete sprite 2", "show M1",
                       "click Add a column at the left", "click Add a column at the left", "show Sprites dock",
                       "undo Delete Sprite", "show M1", "see M1 sprite 2 at (12,16)", "undo Add Columns",
                       "undo Add Columns", "see M1 sprite 2 at (-4,16)", "redo Add Columns", "redo Add Columns",
                       "see M1 sprite 2 at (12,16)", "undo Add Columns", "undo Add Columns", "undo Move Sprite"}
        << spriteTwo;
    // Kept aside once a row added at the top took it in from over the edge,
    // it is the map's like any sprite on it, also once the row went and came
    // back: the right column removed then takes it.
    QTest::newRow("kept sprite taken in at the top, row undone and redone, right column removed")
        << QStringList{"show M1", "drag sprite at (24,16) to (56,-4)", "click Add a row at the top",
                       "see M1 sprite 2 at (56,4)", "show Heroes", "delete sprite 2", "show M1", "undo Add Rows",
                       "redo Add Rows", "click Remove the right column", "show Sprites dock", "undo Delete Sprite",
                       "show M1", "see M1 no sprite 2 at (56,4)", "undo Remove Columns",
                       "see M1 sprite 2 at (56,4)", "undo Add Rows", "see M1 sprite 2 at (56,-4)",
                       "undo Move Sprite"}
        << spriteTwo;

    const QStringList doors{"M1 Door at (1,0) 2x1", "M1 Door at (6,3) 2x1", "M1 (5,3) 1", "M1 (0,0) 1"};
    QTest::newRow("placed block gone, column added at M1's left, undone block set then M1")
        << QStringList{"show M1", "delete block Door", "show M1", "click Add a column at the left", "show Doors",
                       "undo Delete Animation", "show M1", "undo Add Columns"}
        << doors;
    QTest::newRow("placed block gone, M1's top row holding one removed, undone block set then M1")
        << QStringList{"show M1", "delete block Door", "show M1", "click Remove the top row", "show Doors",
                       "undo Delete Animation", "show M1", "undo Remove Rows"}
        << doors;
    // A deleted document's history goes, but not the steps on it that changed
    // others: they stay undoable from the tab in front.
    QTest::newRow("tile gone on M2's history, M2 deleted, undone on M1's")
        << QStringList{"show M1", "show M2", "delete tile 3", "delete map M2", "undo Delete Tile"}
        << QStringList{"M1 (0,2) 3", "M1 (3,4) 3"};
    QTest::newRow("tile in a block gone on M2's history, M2 deleted, undone on M1's")
        << QStringList{"show M1", "show M2", "delete tile 14", "delete map M2", "undo Delete Tile"}
        << QStringList{"M1 (4,1) 14"};
    // M1's history can redo: the step moves to the tile set's own history
    // rather than drop that.
    QTest::newRow("tile gone on M2's history, M2 deleted while M1's can redo, undone on the tile set's")
        << QStringList{"show M1", "show M2", "delete tile 3", "show M1", "drag sprite at (24,16) to (32,16)",
                       "undo Move Sprite", "delete map M2", "redo Move Sprite", "undo Move Sprite",
                       "show tile editor", "undo Delete Tile"}
        << QStringList{"M1 (0,2) 3", "M1 (3,4) 3", "M1 sprite 2 at (24,16)"};
    QTest::newRow("colour changed on M2's history, M2 deleted, undone on M1's")
        << QStringList{"show M1", "show M2", "darken colour 28 of Dusk", "delete map M2", "show M1", "undo Colour"}
        << QStringList{};
    // Whatever made a step that changed another document, it stays undoable
    // when the map or image whose history holds it is deleted.
    QTest::newRow("tile cleared in the picker on M2's history, M2 deleted, undone on M1's")
        << QStringList{"show M1", "show M2", "picker Clear at 2", "delete map M2", "show M1", "undo Clear Tile"}
        << QStringList{};
    QTest::newRow("tile cleared in the picker on Sky's history, Sky deleted, undone on M1's")
        << QStringList{"show M1", "show Sky", "picker Clear at 2", "delete image Sky", "show M1", "undo Clear Tile"}
        << QStringList{};
    QTest::newRow("colour changed on Sky's history, Sky deleted, undone on M1's")
        << QStringList{"show M1", "show Sky", "darken colour 28 of Dusk", "delete image Sky", "show M1", "undo Colour"}
        << QStringList{};
    // Moved once, a step moves again with the next deletion: with no map
    // left in front, to the tile set's own history.
    QTest::newRow("tile gone on M2's history, M2 deleted, then M1, undone on the tile set's")
        << QStringList{"show M1", "show M2", "delete tile 3", "delete map M2", "delete map M1", "show tile editor",
                       "undo Delete Tile"}
        << QStringList{};
    // An undone step goes with its history: no other history offers it.
    QTest::newRow("tile gone and back on M2's history, M2 deleted, M1's offers nothing")
        << QStringList{"show M1", "show M2", "delete tile 3", "undo Delete Tile", "delete map M2", "show M1",
                       "nothing to undo or redo"}
        << QStringList{"M1 (0,2) 3", "M1 (3,4) 3"};
    // Both M1's history and the tile set's can redo: the step goes to the
    // one in front, and the tile set's redo stays.
    QTest::newRow("tile gone on M2's history, M2 deleted while M1's and the tile set's can redo")
        << QStringList{"show M1", "show M2", "delete tile 3", "edit tile 2", "draw at 1,1", "show tile editor",
                       "undo Draw", "show M1", "drag sprite at (24,16) to (32,16)", "undo Move Sprite",
                       "delete map M2", "undo Delete Tile", "show tile editor", "redo Draw", "undo Draw"}
        << QStringList{"M1 (0,2) 3", "M1 (3,4) 3", "M1 sprite 2 at (24,16)"};
    // The palette's own history is out of the user's reach: the step goes
    // to the one in front even though that can redo.
    QTest::newRow("colour changed on M2's history, M2 deleted while M1's can redo, undone on M1's")
        << QStringList{"show M1", "show M2", "darken colour 28 of Dusk", "show M1",
                       "drag sprite at (24,16) to (32,16)", "undo Move Sprite", "delete map M2", "undo Colour"}
        << QStringList{"M1 sprite 2 at (24,16)"};
    QTest::newRow("placed block gone, M1's right column holding half of one removed, undone block set then M1")
        << QStringList{"show M1", "delete block Door", "show M1", "click Remove the right column", "show Doors",
                       "undo Delete Animation", "show M1", "undo Remove Columns"}
        << doors;
}

// A deletion keeps what it takes from a map for its undo; a row or column
// added or removed at the map's start (or its end) meanwhile must not move
// it. Undone step by step, the maps are what the user had, with nothing
// named outside the maps or their lists at any step, and so they are after
// a save and a reopen.
void TestKeptAside::undoBringsBackWhatWasKeptAside()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    Window w;
    QVERIFY(w.project());
    const QStringList names{QStringLiteral("M1"), QStringLiteral("M2")};
    QList<QStringList> start;
    for (const QString &name : names) {
        const QPointer<Map> map = mapNamed(w.project(), name);
        QVERIFY(map);
        start << mapContent(w.project(), map);
    }
    const QStringList startFrames = frameContent(w.project());
    const QStringList startColours = paletteWords(w.project());
    const QStringList startPictures = pictureContent(w.project());
    QCOMPARE(cellRows(mapNamed(w.project(), QStringLiteral("M1"))), m1Cells);
    QCOMPARE(cellRows(mapNamed(w.project(), QStringLiteral("M2"))), m2Cells);

    for (const QString &step : steps) {
        runStep(w, step);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("at the step: ") + step));
        const QString faults = outOfRange(w.project()).join(QStringLiteral("; "));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("after the step \"%1\": %2").arg(step, faults)));
    }

    // Each expected line, as the maps now show it.
    const auto shown = [&w](const QString &line) {
        const QStringList words = line.split(QLatin1Char(' '));
        const QPointer<Map> map = mapNamed(w.project(), words.first());
        if (!map)
            return QStringLiteral("no map ") + words.first();
        if (words.at(1).startsWith(QLatin1Char('('))) {
            const QStringList xy = words.at(1).mid(1, words.at(1).size() - 2).split(QLatin1Char(','));
            const QPoint cell(xy.at(0).toInt(), xy.at(1).toInt());
            if (!map->tileLayer()->rect().contains(cell))
                return words.first() + QStringLiteral(" outside the map");
            return words.mid(0, 2).join(QLatin1Char(' ')) + QLatin1Char(' ')
                   + cellText(map->tileLayer()->tileAt(cell));
        }
        const QString what = words.mid(1).join(QLatin1Char(' '));
        const QStringList content = placements(w.project(), map) + sprites(w.project(), map);
        return content.contains(what) ? line : words.first() + QStringLiteral(" has ") + content.join(QStringLiteral(", "));
    };
    // Every map left, the blocks and the palettes are as they were.
    const auto compareWithStart = [&] {
        for (const QString &line : expected)
            QCOMPARE(shown(line), line);
        for (int i = 0; i < names.size(); ++i) {
            if (const QPointer<Map> map = mapNamed(w.project(), names.at(i)))
                QCOMPARE(mapContent(w.project(), map), start.at(i));
        }
        QCOMPARE(frameContent(w.project()), startFrames);
        QCOMPARE(paletteWords(w.project()), startColours);
        QCOMPARE(pictureContent(w.project()), startPictures);
    };
    compareWithStart();
    if (QTest::currentTestFailed())
        return;

    const QString saved = w.home.filePath(QStringLiteral("saved.lumivex"));
    w.saveAs(saved);
    w.open(w.home.filePath(QStringLiteral("fixture.lumivex")));
    w.open(saved);
    QCOMPARE(outOfRange(w.project()).join(QStringLiteral("; ")), QString());
    compareWithStart();
}

void TestKeptAside::tileLayerUnderBlocksComesBack_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("underDoor");   // the cells (1,0) and (2,0) under Door, edited
    QTest::newRow("stroke dragged across a block from outside") << "stroke" << "9 9";
    QTest::newRow("paste over a block") << "paste" << "14 15";
    QTest::newRow("fill over a block") << "fill" << "9 9";
    QTest::newRow("tile 0 moved in the picker") << "move" << "5 5";
}

// Edits write the tile layer under a placed block too; with the Objects
// layer hidden that is what the user sees, and what an export holds. A save
// and a reopen bring back that tile layer, not tile 0 under the block.
void TestKeptAside::tileLayerUnderBlocksComesBack()
{
    QFETCH(QString, edit);
    QFETCH(QString, underDoor);
    Window w;
    QVERIFY(w.project());
    w.show(QStringLiteral("M1"));
    QPointer<Map> map = mapNamed(w.project(), QStringLiteral("M1"));
    MapEditor::MapGrid *grid = w.mapView()->grid();
    if (edit == QStringLiteral("stroke")) {
        QTest::mouseClick(w.picker(), Qt::LeftButton, Qt::NoModifier, w.tileCentre(9));
        w.chooseTool(Lumivex::Ui::Draw);
        w.dragAlongRow(QPoint(0, 0), 3);
    } else if (edit == QStringLiteral("paste")) {
        w.chooseTool(Lumivex::Ui::Select);
        w.dragAlongRow(QPoint(3, 1), 5);
        w.editMenu()->copyAction()->trigger();
        w.editMenu()->pasteAction()->trigger();
        QCOMPARE(grid->mode(), Lumivex::Ui::Paste);
        w.moveOnMap(QPoint(1, 0), Qt::NoButton);
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, w.cellCentre(QPoint(1, 0)));
    } else if (edit == QStringLiteral("fill")) {
        QTest::mouseClick(w.picker(), Qt::LeftButton, Qt::NoModifier, w.tileCentre(9));
        w.chooseTool(Lumivex::Ui::Select);
        w.dragAlongRow(QPoint(0, 0), 3);
        bool clicked = false;
        clickMenuEntryLater(grid, QStringLiteral("Fill"), clicked);
        QTest::mouseClick(grid, Qt::RightButton, Qt::NoModifier, w.cellCentre(QPoint(2, 0)));
        QVERIFY(clicked);
    } else {
        w.dragTile(0, 5);
    }
    QCOMPARE(w.window->documentController()->undoStack(DocumentKind::Map, map->id())->count(), 1);
    const QStringList edited = cellRows(map);
    QCOMPARE(edited.first().split(QLatin1Char(' ')).mid(1, 2).join(QLatin1Char(' ')), underDoor);
    QCOMPARE(placements(w.project(), map), QStringList({"Door at (1,0) 2x1", "Door at (6,3) 2x1"}));
    const QByteArray exported = map->tileLayer()->toNextData();

    const QString saved = w.home.filePath(QStringLiteral("saved.lumivex"));
    w.saveAs(saved);
    w.open(w.home.filePath(QStringLiteral("fixture.lumivex")));
    w.open(saved);
    // Shown in its tab, as the user looks at it.
    w.show(QStringLiteral("M1"));
    map = mapNamed(w.project(), QStringLiteral("M1"));
    QVERIFY(map);
    QCOMPARE(cellRows(map), edited);
    QCOMPARE(map->tileLayer()->toNextData(), exported);
    QCOMPARE(placements(w.project(), map), QStringList({"Door at (1,0) 2x1", "Door at (6,3) 2x1"}));
}

void TestKeptAside::redoGivesBackWhatUndoTook_data()
{
    QTest::addColumn<QStringList>("steps");
    // The step then undone and redone on the history shown last.
    QTest::addColumn<QString>("step");

    QTest::newRow("tile deleted on the block set's history and on M1's, the block set's undone first")
        << QStringList{"show Doors", "delete tile 0", "show M1", "delete tile 1", "show Doors", "undo Delete Tile",
                       "show M1"}
        << QStringLiteral("Delete Tile");
    QTest::newRow("tile deleted on M1's history, tile 0 moved on M2's")
        << QStringList{"show M1", "delete tile 5", "show M2", "move tile 0 to 3", "show M1"}
        << QStringLiteral("Delete Tile");
    // Door comes back under the Lamp placed over it since; the Lamp, placed
    // last, stays drawn over it.
    QTest::newRow("block deleted on the block set's history, another placed over one of its placements on M1's")
        << QStringList{"show M1", "delete block Door", "show M1", "place block Lamp at (1,0)", "show Doors",
                       "undo Delete Animation", "show M1"}
        << QStringLiteral("Place Animation");
}

// Undo then redo on any history changes nothing the user sees, whatever
// other histories did in between: the cells that stand in for kept ones too.
void TestKeptAside::redoGivesBackWhatUndoTook()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, step);
    Window w;
    QVERIFY(w.project());
    for (const QString &each : steps) {
        runStep(w, each);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("at the step: ") + each));
    }
    const auto content = [&w] {
        return mapContent(w.project(), mapNamed(w.project(), QStringLiteral("M1")))
               + mapContent(w.project(), mapNamed(w.project(), QStringLiteral("M2"))) + frameContent(w.project());
    };
    const QStringList before = content();
    w.undo(step, false);
    QVERIFY(content() != before);
    w.redo(step);
    QCOMPARE(content(), before);
    QCOMPARE(outOfRange(w.project()).join(QStringLiteral("; ")), QString());
}

void TestKeptAside::undoGivesBackWhatTheStepStartedFrom_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("tile");
    // The tile after the last step, as tilePicture writes it. Tile 2 starts
    // as all 03 at offset 0; tile 5 all 06. The stepper shows offset + 1.
    QTest::addColumn<QString>("picture");

    QTest::newRow("pencil, offset stepped, pencil, undone")
        << QStringList{"show M1", "edit tile 2", "draw at 1,1", "offset 3", "draw at 2,2", "undo Draw"} << 2
        << "offset 2: 21 23 23";
    // The offset is a step of its own, undone before the pencil; the pencil's
    // undo then gives back what the tile held before it.
    QTest::newRow("pencil, offset typed, both undone")
        << QStringList{"show M1", "edit tile 2", "draw at 1,1", "offset 3", "undo Palette Offset", "undo Draw"} << 2
        << "offset 0: 03 03 03";
    QTest::newRow("pencil, stepper clicked up, both undone")
        << QStringList{"show M1", "edit tile 2", "draw at 1,1", "offset up", "undo Palette Offset", "undo Draw"}
        << 2 << "offset 0: 03 03 03";
    // Up and back down is no step at all; the keys go to the history, not
    // to the stepper's own typing.
    QTest::newRow("two pencils, stepper clicked up and down, undone with the keys")
        << QStringList{"show M1", "edit tile 2", "draw at 1,1", "draw at 2,2", "offset up", "offset down",
                       "ctrl+z Draw", "ctrl+z Draw"}
        << 2 << "offset 0: 03 03 03";
    QTest::newRow("pencil, stepper clicked up twice, undone with the keys")
        << QStringList{"show M1", "edit tile 2", "draw at 1,1", "offset up", "offset up", "ctrl+z Palette Offset",
                       "ctrl+z Draw"}
        << 2 << "offset 0: 03 03 03";
    QTest::newRow("pencil, font imported over the tile, the pencil undone")
        << QStringList{"show M1", "edit tile 2", "draw at 1,1", "import font at 2", "edit tile 2", "undo Draw"}
        << 2 << "offset 0: 07 07 00";
    QTest::newRow("pencil, font imported over the tile, pencil, undone")
        << QStringList{"show M1", "edit tile 2", "draw at 1,1", "import font at 2", "edit tile 2", "draw at 5,5",
                       "undo Draw"}
        << 2 << "offset 0: 07 07 00";
    QTest::newRow("image pasted, offset stepped, pencil, undone")
        << QStringList{"show M1", "picker Copy Image at 5", "picker Paste Image at 2", "edit tile 2", "offset 3",
                       "draw at 2,2", "undo Draw"}
        << 2 << "offset 2: 26 26 26";
    // The paste's undo under the stepper's step shows nothing; stepped back
    // down, the step still stands for it, and its undo goes back past both.
    QTest::newRow("image pasted, stepper up, paste undone, stepper down, undone")
        << QStringList{"show M1", "picker Copy Image at 5", "picker Paste Image at 2", "edit tile 2", "offset up",
                       "show M1", "undo Copy Tile", "edit tile 2", "offset down", "undo Palette Offset"}
        << 2 << "offset 0: 03 03 03";
    // A right drag over a blank tile of offset 1 changes nothing it shows,
    // so it writes nothing: the undo of the paste gives the tile back.
    QTest::newRow("blank tile pasted, right drag over it, paste and insert undone")
        << QStringList{"show M1", "picker Insert at 3", "picker Copy Image at 3", "picker Paste Image at 12",
                       "edit tile 12", "right drag on tile from 0,0 to 7,7", "show M1", "undo Copy Tile",
                       "undo Insert Tile"}
        << 11 << "offset 0: 0c 0c 0c";
    QTest::newRow("tile inserted, pencil, undone")
        << QStringList{"show M1", "picker Insert at 7", "edit tile 7", "draw at 1,1", "undo Draw"} << 7
        << "offset 1: 00 00 00";
}

// Undoing a step gives back what the step started from: what the user did
// without a step before it (the palette offset stepper, a font import) stays,
// and so do the pixels a tile holds, whatever the tile editor shows of them.
void TestKeptAside::undoGivesBackWhatTheStepStartedFrom()
{
    QFETCH(QStringList, steps);
    QFETCH(int, tile);
    QFETCH(QString, picture);
    Window w;
    QVERIFY(w.project());
    for (const QString &step : steps) {
        runStep(w, step);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("at the step: ") + step));
    }
    const QPointer<TileSet> tiles = w.project()->tileSets().value(0);
    QVERIFY(tiles);
    QCOMPARE(tilePicture(tiles, tile), picture);
    // The editor shows what the tile holds.
    QCOMPARE(w.window->tileWindow()->paletteOffset()->value(), tiles->tileOffset(tile) + 1);
}

void TestKeptAside::deletedChoiceIsPlacedNowhere_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("deleting");
    QTest::addColumn<QStringList>("undoing");
    QTest::newRow("block deleted in its editor")
        << "block Door" << QStringList{"delete block Door"} << QStringList{"show Doors", "undo Delete Animation"};
    QTest::newRow("sprite animation deleted in its editor")
        << "animation Walk" << QStringList{"delete animation Walk"}
        << QStringList{"show Heroes", "undo Delete Animation"};
    QTest::newRow("sprite deleted in the Sprites dock")
        << "sprite 3" << QStringList{"show Heroes", "delete sprite 3"}
        << QStringList{"show Sprites dock", "undo Delete Sprite"};
}

// What M1 places, chosen in its dock and offered to M2, is deleted in its own
// editor while neither map is in front: brought back, neither map shows it
// under the mouse or places it with a click, as the dock has it chosen no
// more; nor once the deletion is undone.
void TestKeptAside::deletedChoiceIsPlacedNowhere()
{
    QFETCH(QString, chosen);
    QFETCH(QStringList, deleting);
    QFETCH(QStringList, undoing);
    Window w;
    w.show(QStringLiteral("M1"));
    w.chooseToPlace(chosen);
    w.show(QStringLiteral("M2"));
    const Lumivex::Ui::ToolButton tool =
        chosen.startsWith(QStringLiteral("block ")) ? Lumivex::Ui::PlaceAnim : Lumivex::Ui::PlaceSprite;
    w.chooseTool(tool);
    // An empty corner of both maps, as shown with the mouse over it or away.
    const auto corner = [&w](bool hovered) {
        MapEditor::MapGrid *shown = w.mapView()->grid();
        const MapEditor::GridGeometry &geometry = shown->gridGeometry();
        if (hovered) {
            w.moveOnMap(QPoint(0, 3), Qt::NoButton);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(shown, &leave);
        }
        shown->repaint();
        return WindowGestures::onScreen(shown).copy(QRect(geometry.widgetPointFromMapPixel(QPoint(0, 24)),
                                                           geometry.widgetPointFromMapPixel(QPoint(16, 40)) - QPoint(1, 1)));
    };
    // Offered to M2, it shows under the mouse there.
    QVERIFY(corner(true) != corner(false));

    for (const QStringList &steps : {deleting, undoing}) {
        for (const QString &step : steps) {
            runStep(w, step);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(step));
        }
        for (const QString &name : {QStringLiteral("M1"), QStringLiteral("M2")}) {
            const QString where = name + QStringLiteral(" after ") + steps.last();
            w.show(name);
            w.chooseTool(tool);
            QVERIFY2(corner(true) == corner(false), qPrintable(where));
            const QStringList content = mapContent(w.project(), w.mapView()->grid()->map());
            const int count = w.activeStack()->count();
            QTest::mouseClick(w.mapView()->grid(), Qt::LeftButton, Qt::NoModifier, w.cellCentre(QPoint(0, 3)));
            QCOMPARE(mapContent(w.project(), w.mapView()->grid()->map()), content);
            QCOMPARE(w.activeStack()->count(), count);
        }
    }
}

LUMIVEX_TEST_MAIN(TestKeptAside)

} // namespace tst_keptaside

#include "tst_keptaside.moc"
