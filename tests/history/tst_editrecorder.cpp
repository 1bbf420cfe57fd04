#include "history/editrecorder.h"
#include "history/mapeditcommand.h"
#include "history/pixeleditcommand.h"
#include "history/undoclock.h"

#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/mapcell.h"
#include "tests/testmain.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace tst_editrecorder {

namespace {

AnimationFrame::Cell frameCell(int index)
{
    AnimationFrame::Cell c;
    c.index = index;
    return c;
}

Map::PlacedSprite placed(const QUuid &bank, int sprite, const QUuid &animation = {})
{
    Map::PlacedSprite s;
    s.bank = bank;
    s.sprite = sprite;
    s.animation = animation;
    s.position = QPoint(16 * sprite, 8);
    return s;
}

// A project with a tile set drawn on two maps and bound to a block set, a
// sprite bank whose sprites are placed on those maps, and a tile set, map and
// bank that have nothing to do with them. The recorder is made last, so the
// setting up records nothing.
struct EditRecorderFixture
{
    enum class Stacks { PerDocument, Shared, None };

    std::unique_ptr<QObject> stackOwner = std::make_unique<QObject>();
    QHash<QUuid, QUndoStack *> stacks;
    QUndoStack *shared = new QUndoStack(stackOwner.get());
    Stacks mode = Stacks::PerDocument;
    // When set, where every step goes, as the program's active stack takes them.
    QUndoStack *route = nullptr;
    std::unique_ptr<Project> project = std::make_unique<Project>();

    QPointer<Palette> palette;
    QPointer<Palette> palette2;
    QPointer<TileSet> tiles;
    QPointer<Map> first;
    QPointer<Map> second;
    QPointer<TileSet> otherTiles;
    QPointer<Map> elsewhere;
    QPointer<MapObjects> blocks;
    QPointer<TileAnimation> block;
    QPointer<TileAnimation> block2;
    QPointer<SpriteBank> bank;
    QPointer<SpriteAnim> walk;
    QUuid otherBank = QUuid::createUuid();
    std::unique_ptr<EditRecorder> recorder;

    QUndoStack *stack(const QUuid &id)
    {
        QUndoStack *&stack = stacks[id];
        if (!stack)
            stack = new QUndoStack(stackOwner.get());
        return stack;
    }

    int steps() const
    {
        int total = shared->count();
        for (const QUndoStack *stack : stacks)
            total += stack->count();
        return total;
    }

    void makeRecorder()
    {
        recorder = std::make_unique<EditRecorder>(project.get(), [this](const QUuid &id) -> QUndoStack * {
            if (route)
                return route;
            switch (mode) {
            case Stacks::PerDocument:
                return stack(id);
            case Stacks::Shared:
                return shared;
            case Stacks::None:
                break;
            }
            return nullptr;
        });
    }
};

std::unique_ptr<EditRecorderFixture> makeFixture()
{
    auto f = std::make_unique<EditRecorderFixture>();
    Project &p = *f->project;
    f->palette = p.createPalette(DefaultPalette, "Colours");
    f->palette2 = p.createPalette(DefaultPalette, "More colours");

    f->tiles = p.createTileSet("Tiles", f->palette->id(), 8);
    for (int i = 0; i < 8; ++i) {
        QImage image(8, 8, QImage::Format_Indexed8);
        image.setColorCount(256);
        image.fill(i);
        f->tiles->setTileImage(i, image);
    }
    f->first = p.createMap("First", f->tiles->id(), QSize(4, 2));
    for (int i = 0; i < 8; ++i)
        f->first->setTile(QPoint(i % 4, i / 4), cell(i));
    f->second = p.createMap("Second", f->tiles->id(), QSize(3, 3));
    f->second->setTile(QPoint(0, 0), cell(5));
    f->second->setTile(QPoint(2, 2), cell(7));

    f->otherTiles = p.createTileSet("Other", f->palette->id(), 8);
    f->elsewhere = p.createMap("Elsewhere", f->otherTiles->id(), QSize(2, 2));
    f->elsewhere->setTile(QPoint(1, 1), cell(6));

    f->blocks = p.createBlockList("Blocks", f->tiles->id());
    f->block = f->blocks->addAnimation("Door");
    f->block->setSize(QSize(2, 1));
    f->block->addFrame()->setCells({{frameCell(2), frameCell(3)}});
    f->block2 = f->blocks->addAnimation("Lift");
    f->block2->setSize(QSize(1, 1));
    f->block2->addFrame()->setCells({{frameCell(4)}});

    f->bank = p.createSpriteBank(Lumivex::EightBit, "Bank", f->palette->id());
    for (int i = 1; i < 5; ++i)
        f->bank->addSprite();
    for (int i = 0; i < 5; ++i) {
        QImage image(16, 16, QImage::Format_Indexed8);
        image.setColorCount(256);
        image.fill(10 + i);
        f->bank->setImage(i, image);
    }
    f->walk = f->bank->addAnimation();
    f->walk->frame(0)->setCellIndex(0, 0, 3);

    f->first->addSprite(placed(f->bank->id(), 1));
    f->first->addSprite(placed(f->bank->id(), 3));
    f->first->addSprite(placed(f->bank->id(), 3, f->walk->id()));
    f->second->addSprite(placed(f->bank->id(), 4));
    f->elsewhere->addSprite(placed(f->otherBank, 3));

    QCoreApplication::processEvents();
    f->makeRecorder();
    return f;
}

} // namespace

class TestEditRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { UndoClock::setSource({}); }

    void insertTileRestoresMaps();
    void moveTileRestoresBlocks();
    void tileSetStepRenumbersNewMapsAndSkipsDeletedOnes();
    void spriteBankStepRestoresPlacedSprites_data();
    void spriteBankStepRestoresPlacedSprites();
    void undoDeleteSpriteKeepsSpritesPlacedSince();
    void stepOfSeveralTilesWhoseTilesComeBackOneByOne();
    void tileStepsOnTwoStacksUndoInEitherOrder_data();
    void tileStepsOnTwoStacksUndoInEitherOrder();
    void pictureAndPaletteStepsOnTwoStacksUndoInAnyOrder_data();
    void pictureAndPaletteStepsOnTwoStacksUndoInAnyOrder();
    void spriteFramesFollowDeletionsOnOtherStacks_data();
    void spriteFramesFollowDeletionsOnOtherStacks();
    void deleteAnimationTakesItsSprites();
    void mergeBoundaries_data();
    void mergeBoundaries();
    void steadyFrameRunIsOneStep();
    void unchangedStatesRecordNothing();
    void rescanAfterAnimationsChanged_data();
    void rescanAfterAnimationsChanged();
    void documentsCreatedLater();
    void noStackDropsTheStep();
    void commandsAfterProjectDeleted();
    void commandsAfterRecorderDeleted();
};

void TestEditRecorder::insertTileRestoresMaps()
{
    auto f = makeFixture();
    const TileSet::State tilesBefore = f->tiles->state();
    const Map::State firstBefore = f->first->state();
    const Map::State secondBefore = f->second->state();
    const Map::State elsewhereBefore = f->elsewhere->state();
    const TileAnimation::State blockBefore = f->block->state();

    f->tiles->insertTile(2);
    QUndoStack *stack = f->stack(f->tiles->id());
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), QString("Insert Tile"));
    QCOMPARE(f->steps(), 1);
    QCOMPARE(f->first->tileLayer()->tileAt(QPoint(3, 0)).index, 4);   // shifted past the new tile
    QCOMPARE(f->second->tileLayer()->tileAt(QPoint(2, 2)).index, 8);
    const TileSet::State tilesAfter = f->tiles->state();
    const Map::State firstAfter = f->first->state();
    const Map::State secondAfter = f->second->state();

    stack->undo();
    QCOMPARE(f->tiles->state(), tilesBefore);
    QCOMPARE(f->first->state(), firstBefore);
    QCOMPARE(f->second->state(), secondBefore);
    QCOMPARE(f->elsewhere->state(), elsewhereBefore);
    QCOMPARE(f->block->state(), blockBefore);
    QCOMPARE(f->steps(), 1);   // the restores pushed no "Edit Frames"

    stack->redo();
    QCOMPARE(f->tiles->state(), tilesAfter);
    QCOMPARE(f->first->state(), firstAfter);
    QCOMPARE(f->second->state(), secondAfter);
    QCOMPARE(f->steps(), 1);
}

void TestEditRecorder::moveTileRestoresBlocks()
{
    auto f = makeFixture();
    const TileAnimation::State blockBefore = f->block->state();
    const Map::State firstBefore = f->first->state();

    f->tiles->moveTile(2, 5);
    QCOMPARE(f->block->frame(0)->cell(0, 0).index, 5);
    QCOMPARE(f->first->tileLayer()->tileAt(QPoint(2, 0)).index, 5);
    QUndoStack *tileStack = f->stack(f->tiles->id());
    QCOMPARE(tileStack->undoText(), QString("Move Tile"));
    QCOMPARE(f->steps(), 1);

    // A frame edit after the move starts from the swapped cells.
    const TileAnimation::State blockMoved = f->block->state();
    QUndoStack *blockStack = f->stack(f->blocks->id());
    f->block->setDelay(f->block->delay() + 1);
    blockStack->undo();
    QCOMPARE(f->block->state(), blockMoved);
    blockStack->clear();

    tileStack->undo();
    QCOMPARE(f->block->state(), blockBefore);
    QCOMPARE(f->first->state(), firstBefore);
    QCOMPARE(f->steps(), 1);

    // The next frame edit starts from the cells the undo put back.
    f->block->frame(0)->setCellIndex(0, 1, 7);
    QCOMPARE(blockStack->count(), 1);
    QCOMPARE(blockStack->undoText(), QString("Edit Frames"));
    blockStack->undo();
    QCOMPARE(f->block->state(), blockBefore);
}

void TestEditRecorder::tileSetStepRenumbersNewMapsAndSkipsDeletedOnes()
{
    auto f = makeFixture();
    const Map::State firstBefore = f->first->state();
    f->tiles->deleteTile(0);

    QPointer<Map> late = f->project->createMap("Late", f->tiles->id(), QSize(2, 2));
    late->setTile(QPoint(0, 0), cell(6));
    const Map::State lateState = late->state();
    f->project->deleteMap(f->second->id());
    QVERIFY(!f->second);

    f->stack(f->tiles->id())->undo();
    QCOMPARE(f->first->state(), firstBefore);
    // A map made since keeps its cells on the same tiles: undoing the
    // deletion of tile 0 moves every index up by one.
    Map::State renumbered = lateState;
    for (TileMap::Rows *rows : {&renumbered.tileCells, &renumbered.objectCells})
        for (TileMap::Row &row : *rows)
            for (TileMap::TileData &data : row)
                ++data.index;
    QCOMPARE(late->state(), renumbered);
    QCOMPARE(late->tileLayer()->tileAt(QPoint(0, 0)).index, 7);
}

void TestEditRecorder::spriteBankStepRestoresPlacedSprites_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mapsChange");

    QTest::newRow("delete") << "Delete Sprite" << true;
    QTest::newRow("move") << "Move Sprite" << true;
    QTest::newRow("clear") << "Clear Sprite" << false;
    // Every picture painted over at once, with no note per sprite.
    QTest::newRow("whole picture") << "Replace Sprites" << false;
}

void TestEditRecorder::spriteBankStepRestoresPlacedSprites()
{
    QFETCH(QString, text);
    QFETCH(bool, mapsChange);

    auto f = makeFixture();
    const SpriteBank::State bankBefore = f->bank->state();
    const QList<Map::PlacedSprite> firstBefore = f->first->sprites();
    const QList<Map::PlacedSprite> secondBefore = f->second->sprites();
    const QList<Map::PlacedSprite> elsewhereBefore = f->elsewhere->sprites();

    f->bank->beginChange();
    if (text == "Delete Sprite")
        f->bank->deleteSprite(1);
    else if (text == "Move Sprite")
        f->bank->moveSprite(1, 4);
    else if (text == "Clear Sprite")
        f->bank->clearSprite(3);
    else
        QVERIFY(f->bank->setBankImage(f->bank->image().mirrored(false, true)));
    f->bank->endChange(text);

    QUndoStack *stack = f->stack(f->bank->id());
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), text);
    QCOMPARE(f->first->sprites() != firstBefore, mapsChange);
    const SpriteBank::State bankAfter = f->bank->state();
    const QList<Map::PlacedSprite> firstAfter = f->first->sprites();
    const QList<Map::PlacedSprite> secondAfter = f->second->sprites();

    // Map edits made since the step are kept by its undo: the cells always,
    // the placed sprites where the bank's change did not touch them.
    f->first->setTile(QPoint(0, 0), cell(7));
    Map::PlacedSprite extra = placed(f->otherBank, 0);
    f->second->addSprite(extra);

    stack->undo();
    QVERIFY(f->bank->state() == bankBefore);
    QCOMPARE(f->walk->state(), bankBefore.animations.value(f->walk->id()));
    QCOMPARE(f->first->sprites(), firstBefore);
    QCOMPARE(f->first->tileLayer()->tileAt(QPoint(0, 0)).index, 7);
    QCOMPARE(f->second->sprites(), secondBefore + QList<Map::PlacedSprite>{extra});
    QCOMPARE(f->elsewhere->sprites(), elsewhereBefore);

    stack->redo();
    QVERIFY(f->bank->state() == bankAfter);
    QCOMPARE(f->first->sprites(), firstAfter);
    QCOMPARE(f->second->sprites(), secondAfter + QList<Map::PlacedSprite>{extra});
    QCOMPARE(f->steps(), 1);
}

void TestEditRecorder::undoDeleteSpriteKeepsSpritesPlacedSince()
{
    auto f = makeFixture();
    Project &p = *f->project;
    QPointer<Map> map = p.createMap("Sprites", f->tiles->id(), QSize(8, 8));
    const Map::PlacedSprite a = placed(f->bank->id(), 2);
    map->addSprite(a);
    QUndoStack *bankStack = f->stack(f->bank->id());

    f->bank->beginChange();
    f->bank->deleteSprite(2);
    f->bank->endChange("Delete Sprite");
    QVERIFY(map->sprites().isEmpty());

    // B shows what is sprite 2 after the deletion, sprite 3 before it; its
    // placing is a step on the map's own stack.
    Map::PlacedSprite b = placed(f->bank->id(), 2);
    b.position = QPoint(40, 40);
    Map::State before = map->state();
    map->addSprite(b);
    f->stack(map->id())->push(new MapEditCommand("Place Sprite", map, std::move(before), map->state()));

    Map::PlacedSprite bBefore = b;
    bBefore.sprite = 3;
    bankStack->undo();
    QCOMPARE(map->sprites(), (QList<Map::PlacedSprite>{a, bBefore}));
    bankStack->redo();
    QCOMPARE(map->sprites(), QList<Map::PlacedSprite>{b});

    // A sprite placed after the undo that shows the deleted entry goes with the
    // redo, as the deletion takes it, and comes back with the next undo.
    bankStack->undo();
    Map::PlacedSprite c = placed(f->bank->id(), 2);
    c.position = QPoint(8, 56);
    map->addSprite(c);
    bankStack->redo();
    QCOMPARE(map->sprites(), QList<Map::PlacedSprite>{b});
    bankStack->undo();
    QCOMPARE(map->sprites(), (QList<Map::PlacedSprite>{a, bBefore, c}));
    QCOMPARE(f->stack(map->id())->count(), 1);
}

// One map step writes tiles 5 and 6; both are deleted, and the step undone
// while they are gone takes over runs of both. Tile 5 comes back first: the
// step's redo shows its cells of 5 and gives the map back those of 6 until 6
// comes back too. Every set of applied steps shows the same map on every visit.
void TestEditRecorder::stepOfSeveralTilesWhoseTilesComeBackOneByOne()
{
    auto f = makeFixture();
    Map *map = f->first;
    QUndoStack *tileStack = f->stack(f->tiles->id());
    QUndoStack mapStack;
    // Applied: the map step, the deletion of 6, the deletion of 5.
    QHash<QString, TileMap::Rows> seen;
    auto check = [&](const char *applied) {
        const TileMap::Rows cells = map->tileLayer()->tiles();
        const auto it = seen.constFind(QString::fromLatin1(applied));
        if (it == seen.cend())
            seen.insert(QString::fromLatin1(applied), cells);
        else
            QCOMPARE(cells, it.value());
    };
    check("---");
    Map::State before = map->stateWithoutCells();
    map->startKeepingRows();
    const int shown[2][4] = {{5, 5, 6, 6}, {5, 6, 5, 6}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            map->setTile(QPoint(x, y), cell(shown[y][x], x));
    }
    mapStack.push(new MapEditCommand("Draw", map, map->takeKeptRows(), std::move(before), map->stateWithoutCells()));
    check("m--");
    f->tiles->deleteTile(6);
    check("m6-");
    f->tiles->deleteTile(5);
    check("m65");
    QCOMPARE(map->withheldCells().size(), 8);
    mapStack.undo();
    check("-65");
    tileStack->undo();
    check("-6-");
    QCOMPARE(map->tileLayer()->tileAt(QPoint(1, 1)).index, 5);
    mapStack.redo();
    check("m6-");
    tileStack->undo();
    check("m--");
    QCOMPARE(map->tileLayer()->tileAt(QPoint(3, 1)), cell(6, 3));
    QVERIFY(!map->hasWithheldCells());
    mapStack.undo();
    check("---");
    mapStack.redo();
    check("m--");
    tileStack->redo();
    check("m6-");
    tileStack->redo();
    check("m65");
    mapStack.undo();
    check("-65");
    tileStack->undo();
    check("-6-");
    tileStack->undo();
    check("---");
    mapStack.redo();
    check("m--");
}

namespace {

// "insert 3", "delete 2", "move 2 7" or "copy 0 5", made on the tile set.
void tileStep(TileSet *tiles, const QString &step)
{
    const QStringList words = step.split(' ');
    const int a = words.value(1).toInt();
    const int b = words.value(2).toInt();
    if (words.first() == "insert")
        tiles->insertTile(a);
    else if (words.first() == "delete")
        tiles->deleteTile(a);
    else if (words.first() == "move")
        tiles->moveTile(a, b);
    else
        tiles->copyTile(a, b);
}

// What a tile shows and carries: its fill, and the value it was given.
QList<QPair<int, int>> tileContents(const TileSet *tiles)
{
    QList<QPair<int, int>> contents;
    for (int i = 0; i < tiles->count(); ++i)
        contents.append({tiles->image(i)->pixelIndex(0, 0), tiles->tile(i)->value()});
    return contents;
}

// The fills the cells of a map show.
QList<int> shownFills(const Map *map, const TileSet *tiles)
{
    QList<int> fills;
    for (const TileMap::Row &row : map->tileLayer()->tiles()) {
        for (const TileMap::TileData &cell : row)
            fills.append(cell.set ? tiles->image(cell.index)->pixelIndex(0, 0) : -1);
    }
    return fills;
}

} // namespace

// Two structural steps of one tile set on two stacks: whichever is undone
// first, each takes back only its own change, the tiles keep what was set on
// them since, and the maps go on showing the same pictures.
void TestEditRecorder::tileStepsOnTwoStacksUndoInEitherOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("firstUndoneFirst");
    const QList<std::pair<const char *, const char *>> pairs{
        {"insert 3", "move 2 7"}, {"move 1 5", "delete 3"}, {"delete 2", "insert 0"},
        {"copy 0 5", "move 5 1"}, {"move 0 6", "move 6 2"}, {"copy 1 4", "copy 2 4"}};
    for (const auto &[first, second] : pairs) {
        QTest::addRow("%s, %s, first undone first", first, second) << first << second << true;
        QTest::addRow("%s, %s, second undone first", first, second) << first << second << false;
    }
}

void TestEditRecorder::tileStepsOnTwoStacksUndoInEitherOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, firstUndoneFirst);
    auto f = makeFixture();
    TileSet *tiles = f->tiles;
    // Values have no undo steps: each tile keeps its own through everything.
    for (int i = 0; i < tiles->count(); ++i)
        tiles->tile(i)->setValue(100 + i);
    const QList<QPair<int, int>> start = tileContents(tiles);
    const QList<int> firstMap = shownFills(f->first, tiles);
    const QList<int> secondMap = shownFills(f->second, tiles);
    QUndoStack one;
    QUndoStack two;
    f->route = &one;
    tileStep(tiles, first);
    f->route = &two;
    tileStep(tiles, second);
    QCOMPARE(one.count() + two.count(), 2);
    const QList<QPair<int, int>> both = tileContents(tiles);
    const QList<int> firstBoth = shownFills(f->first, tiles);

    QUndoStack *early = firstUndoneFirst ? &one : &two;
    QUndoStack *late = firstUndoneFirst ? &two : &one;
    early->undo();
    // Every tile is still the tile it was, and every cell on its tile unless
    // that tile is the one out of the set.
    const bool copies = first.startsWith("copy") || second.startsWith("copy");
    QList<int> present;
    for (const QPair<int, int> &tile : tileContents(tiles)) {
        present.append(tile.second);
        if (tile.second >= 100 && !copies)
            QCOMPARE(tile.first, tile.second - 100);
    }
    const QList<int> fills = shownFills(f->first, tiles);
    for (qsizetype c = 0; c < fills.size(); ++c) {
        const int value = tiles->tile(f->first->tileLayer()->tiles().at(c / 4).at(c % 4).index)->value();
        QVERIFY(value == 100 + firstMap.at(c) || !present.contains(100 + firstMap.at(c)));
    }
    late->undo();
    QCOMPARE(tileContents(tiles), start);
    QCOMPARE(shownFills(f->first, tiles), firstMap);
    QCOMPARE(shownFills(f->second, tiles), secondMap);

    // Redone in the same order as undone, the two are back as they were made.
    early->redo();
    late->redo();
    QCOMPARE(tileContents(tiles), both);
    QCOMPARE(shownFills(f->first, tiles), firstBoth);
    QCOMPARE(f->steps(), 0);
}

// A step of the tile set, the bank or the palette, as the editors make it,
// on whichever stack is routed: "paint tile 3", "delete tile 3", "copy tile 5 3",
// "paint sprite 2", "clear sprite 2", "delete sprite 2", "colour 7",
// "transparent 9". A paint writes a pixel the picture never had.
void pictureStep(EditRecorderFixture &f, const QString &step, int stamp)
{
    const QStringList words = step.split(' ');
    const int a = words.value(2).toInt();
    if (words.first() == "colour") {
        f.palette->setColour(words.at(1).toInt(), QColor(stamp * 30, 0, 255), false);
    } else if (words.first() == "transparent") {
        f.palette->setTransparencyIndex(words.at(1).toInt());
    } else if (words.at(1) == "tile") {
        if (words.first() != "paint") {
            tileStep(f.tiles, words.first() + ' ' + words.mid(2).join(' '));
            return;
        }
        const QImage before = f.tiles->image(a)->copy();
        QImage after = before.copy();
        after.setPixel(stamp, stamp, uint(200 + stamp));
        f.tiles->setTileImage(a, after);
        f.route->push(
            PixelEditCommand::tileEdit("Draw", f.tiles, a, before, after, QVariant(), PixelEditCommand::NoMerge));
    } else if (words.first() == "paint") {
        const QImage before = f.bank->spriteImage(a);
        QImage after = before.copy();
        after.setPixel(stamp, stamp, uint(200 + stamp));
        f.bank->setImage(a, after);
        f.route->push(
            PixelEditCommand::spriteEdit("Draw", f.bank, a, before, after, QVariant(), PixelEditCommand::NoMerge));
    } else {
        f.bank->beginChange();
        words.first() == "clear" ? f.bank->clearSprite(a) : f.bank->deleteSprite(a);
        f.bank->endChange(words.first() == "clear" ? "Clear Sprite" : "Delete Sprite");
    }
}

// Every picture, colour and the transparent entry, the tiles and sprites
// kept out of their sets included.
QByteArray pictures(const EditRecorderFixture &f)
{
    QByteArray all;
    for (const TileSet::TileRecord &tile : f.tiles->state())
        all += QByteArray(reinterpret_cast<const char *>(tile.image.constBits()), tile.image.sizeInBytes());
    all += QByteArray(reinterpret_cast<const char *>(f.bank->image().constBits()), f.bank->image().sizeInBytes());
    for (int i = 0; i < 16; ++i)
        all += QByteArray::number(f.palette->raw(i)) + ',';
    return all + QByteArray::number(f.palette->transparencyIndex());
}

// A pixel edit or a palette step on one stack and a step over the same
// picture or entry on another: undone in either order, the start is back, and
// redone in either order, both are. A step undone while a later one on the
// other stack overrides it changes nothing until that one goes too.
void TestEditRecorder::pictureAndPaletteStepsOnTwoStacksUndoInAnyOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("firstUndoneFirst");
    const QList<std::pair<const char *, const char *>> pairs{
        {"paint tile 3", "delete tile 3"},     {"delete tile 3", "paint tile 3"},
        {"paint tile 3", "copy tile 5 3"},     {"copy tile 5 3", "paint tile 3"},
        {"paint tile 3", "paint tile 3"},      {"paint tile 2", "move tile 2 6"},
        {"paint sprite 2", "delete sprite 2"}, {"clear sprite 2", "paint sprite 2"},
        {"paint sprite 2", "clear sprite 2"},  {"colour 7", "colour 7"},
        {"transparent 4", "transparent 9"},
    };
    for (const auto &[first, second] : pairs) {
        QTest::addRow("%s, %s, first undone first", first, second) << first << second << true;
        QTest::addRow("%s, %s, second undone first", first, second) << first << second << false;
    }
}

void TestEditRecorder::pictureAndPaletteStepsOnTwoStacksUndoInAnyOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, firstUndoneFirst);
    qint64 now = 0;
    UndoClock::setSource([&] { return now += 1000; });   // no two steps merge
    auto f = makeFixture();
    const QByteArray start = pictures(*f);
    const QList<quint64> tileOrder = f->tiles->entries();
    QUndoStack one;
    QUndoStack two;
    f->route = &one;
    pictureStep(*f, first, 1);
    f->route = &two;
    pictureStep(*f, second, 2);
    QCOMPARE(one.count(), 1);
    QCOMPARE(two.count(), 1);
    const QByteArray both = pictures(*f);

    QUndoStack *early = firstUndoneFirst ? &one : &two;
    QUndoStack *late = firstUndoneFirst ? &two : &one;
    early->undo();
    late->undo();
    QCOMPARE(pictures(*f), start);
    QCOMPARE(f->tiles->entries(), tileOrder);
    early->redo();
    late->redo();
    QCOMPARE(pictures(*f), both);
    UndoClock::setSource({});
}

// A sprite frame edit on the bank's stack and a sprite deletion on another:
// undone in either order, the cell ends on the sprite it showed, and the edit
// keeps to the sprite it chose.
void TestEditRecorder::spriteFramesFollowDeletionsOnOtherStacks_data()
{
    // The cell shows sprite 4 of five at the start.
    QTest::addColumn<bool>("editFirst");
    QTest::addColumn<int>("edited");    // the sprite the edit puts in the cell
    QTest::addColumn<int>("deleted");   // the sprite deleted, in the numbering of the moment
    QTest::addColumn<bool>("editUndoneFirst");
    QTest::addColumn<int>("afterFirstUndo");
    QTest::newRow("edit, deletion of its sprite, edit undone first") << true << 3 << 3 << true << 3;
    QTest::newRow("edit, deletion of its sprite, deletion undone first") << true << 3 << 3 << false << 3;
    QTest::newRow("deletion, edit, edit undone first") << false << 1 << 3 << true << 3;
    QTest::newRow("deletion, edit, deletion undone first") << false << 1 << 3 << false << 1;
    QTest::newRow("deletion of the shown sprite, edit, edit undone first") << false << 1 << 4 << true << 0;
    QTest::newRow("deletion of the shown sprite, edit, deletion undone first") << false << 1 << 4 << false << 1;
}

void TestEditRecorder::spriteFramesFollowDeletionsOnOtherStacks()
{
    QFETCH(bool, editFirst);
    QFETCH(int, edited);
    QFETCH(int, deleted);
    QFETCH(bool, editUndoneFirst);
    QFETCH(int, afterFirstUndo);
    auto f = makeFixture();
    UndoClock::setSource([] { return qint64(0); });
    QUndoStack *bankStack = f->stack(f->bank->id());
    f->walk->frame(0)->setCellIndex(0, 0, 4);
    bankStack->clear();
    QUndoStack other;
    auto cell = [&f] { return f->walk->frame(0)->cell(0, 0).index; };
    auto edit = [&] { f->walk->frame(0)->setCellIndex(0, 0, edited); };
    // The deletion lands on another stack, as the active stack routes it.
    auto deletion = [&] {
        f->route = &other;
        f->bank->beginChange();
        f->bank->deleteSprite(deleted);
        f->bank->endChange("Delete Sprite");
        f->route = nullptr;
    };
    if (editFirst) {
        edit();
        deletion();
    } else {
        deletion();
        edit();
    }
    QCOMPARE(bankStack->count(), 1);
    QCOMPARE(other.count(), 1);

    (editUndoneFirst ? bankStack : &other)->undo();
    QCOMPARE(cell(), afterFirstUndo);
    if (afterFirstUndo == 3)
        QCOMPARE(f->bank->spriteImage(3).pixelIndex(0, 0), editUndoneFirst ? 14 : 13);   // sprite 4 at the start, or 3
    (editUndoneFirst ? &other : bankStack)->undo();
    QCOMPARE(cell(), 4);
    QCOMPARE(f->bank->count(), 5);
}

// One step on the bank's stack takes an animation and the sprites placed with
// it; its undo puts all back at their places in the drawing order, its redo
// takes them again with those placed since.
void TestEditRecorder::deleteAnimationTakesItsSprites()
{
    auto f = makeFixture();
    const QUuid walk = f->walk->id();
    Map::PlacedSprite onSecond = placed(f->bank->id(), 0, walk);
    onSecond.position = QPoint(40, 8);
    f->second->addSprite(onSecond);
    f->second->addSprite(placed(f->bank->id(), 2));
    const QList<Map::PlacedSprite> first = f->first->sprites();
    const QList<Map::PlacedSprite> second = f->second->sprites();
    QSignalSpy deleted(f->bank.data(), &SpriteBank::animationDeleted);

    f->bank->beginChange();
    f->bank->deleteAnimation(walk);
    f->bank->endChange("Delete Animation");
    QCOMPARE(deleted.count(), 1);
    QUndoStack *bankStack = f->stack(f->bank->id());
    QCOMPARE(f->steps(), 1);
    QCOMPARE(bankStack->undoText(), QString("Delete Animation"));
    QVERIFY(!f->bank->animation(walk));
    QCOMPARE(f->first->sprites(), first.mid(0, 2));
    QCOMPARE(f->second->sprites(), (QList<Map::PlacedSprite>{second.at(0), second.at(2)}));

    bankStack->undo();
    QCOMPARE(f->bank->animation(walk), f->walk);
    QCOMPARE(f->first->sprites(), first);
    QCOMPARE(f->second->sprites(), second);

    // Placed after the undo, and so on top: the redo takes it too, the undo
    // puts it back on top.
    const int later = f->first->addSprite(placed(f->bank->id(), 1, walk));
    const QList<Map::PlacedSprite> withLater = f->first->sprites();
    QCOMPARE(later, 3);
    bankStack->redo();
    QCOMPARE(f->first->sprites(), first.mid(0, 2));
    bankStack->undo();
    QCOMPARE(f->first->sprites(), withLater);

    // A map step redone while the animation is gone does not bring its sprite
    // back; the undo of the deletion does.
    QUndoStack *mapStack = f->stack(f->second->id());
    Map::State before = f->second->state();
    f->second->addSprite(placed(f->bank->id(), 4, walk));
    mapStack->push(new MapEditCommand("Place Sprite", f->second, std::move(before), f->second->state(),
                                      [&f](const QUuid &id) -> SpriteBank * { return f->project->spriteBank(id); }));
    const QList<Map::PlacedSprite> placedSince = f->second->sprites();
    mapStack->undo();
    bankStack->redo();
    mapStack->redo();
    for (const Map::PlacedSprite &sprite : f->second->sprites())
        QVERIFY(sprite.animation != walk);
    bankStack->undo();
    QCOMPARE(f->second->sprites(), placedSince);
}

void TestEditRecorder::mergeBoundaries_data()
{
    QTest::addColumn<QString>("firstEdit");
    QTest::addColumn<QString>("secondEdit");
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<int>("steps");

    QTest::newRow("palette colour 400 ms") << "palette" << "palette" << qint64(400) << 1;
    QTest::newRow("palette colour 401 ms") << "palette" << "palette" << qint64(401) << 2;
    QTest::newRow("tile frames 100 ms") << "block" << "block" << qint64(100) << 1;
    QTest::newRow("tile frames 101 ms") << "block" << "block" << qint64(101) << 2;
    QTest::newRow("sprite frames 100 ms") << "walk" << "walk" << qint64(100) << 1;
    QTest::newRow("sprite frames 101 ms") << "walk" << "walk" << qint64(101) << 2;
    QTest::newRow("two palettes") << "palette" << "palette2" << qint64(0) << 2;
    QTest::newRow("two tile animations") << "block" << "block2" << qint64(0) << 2;
    QTest::newRow("tile and sprite animation") << "block" << "walk" << qint64(0) << 2;
    QTest::newRow("colour then frames") << "palette" << "block" << qint64(0) << 2;
    QTest::newRow("tile set steps") << "insert" << "insert" << qint64(0) << 2;
}

void TestEditRecorder::mergeBoundaries()
{
    QFETCH(QString, firstEdit);
    QFETCH(QString, secondEdit);
    QFETCH(qint64, gap);
    QFETCH(int, steps);

    qint64 now = 1700000000000;
    UndoClock::setSource([&] { return now; });
    auto f = makeFixture();
    f->mode = EditRecorderFixture::Stacks::Shared;   // as the shell's active stack
    int value = 0;
    auto edit = [&](const QString &what) {
        ++value;
        if (what == "palette")
            f->palette->setColour(10, QColor(32 * value, 0, 0), false);
        else if (what == "palette2")
            f->palette2->setColour(10, QColor(32 * value, 0, 0), false);
        else if (what == "block")
            f->block->setDelay(value);
        else if (what == "block2")
            f->block2->setDelay(value);
        else if (what == "walk")
            f->walk->setDelay(value);
        else if (what == "insert")
            f->tiles->insertTile(0);
    };
    const ushort colourBefore = f->palette->raw(10);
    const int delayBefore = f->block->delay();

    edit(firstEdit);
    now += gap;
    edit(secondEdit);
    QCOMPARE(f->shared->count(), steps);

    f->shared->undo();
    if (steps == 1 && firstEdit == "palette")
        QCOMPARE(f->palette->raw(10), colourBefore);
    if (steps == 1 && firstEdit == "block")
        QCOMPARE(f->block->delay(), delayBefore);
}

void TestEditRecorder::steadyFrameRunIsOneStep()
{
    qint64 now = 1000;
    UndoClock::setSource([&] { return now; });
    auto f = makeFixture();
    const TileAnimation::State before = f->block->state();
    for (int i = 0; i < 25; ++i) {
        f->block->frame(0)->setCellIndex(0, 0, i % 8);
        f->block->frame(0)->setCellIndex(0, 1, (i + 3) % 8);
        now += 80;
    }
    const TileAnimation::State after = f->block->state();
    QUndoStack *stack = f->stack(f->blocks->id());
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(f->block->state(), before);
    stack->redo();
    QCOMPARE(f->block->state(), after);
}

void TestEditRecorder::unchangedStatesRecordNothing()
{
    auto f = makeFixture();
    QUndoStack *stack = f->stack(f->blocks->id());

    // A cell setter emits even when the cell keeps its value.
    f->block->frame(0)->setCellIndex(0, 0, f->block->frame(0)->cell(0, 0).index);
    f->block->setName("Renamed");             // renames are not recorded
    QCOMPARE(stack->count(), 0);

    f->block->setSize(QSize(3, 2));   // several signals, one change
    QCOMPARE(stack->count(), 1);

    f->block->setMapObjectType(HorizontalPlatform);
    QCOMPARE(stack->count(), 1);   // merged: same block, same instant
    stack->undo();
    QCOMPARE(f->block->size(), QSize(2, 1));
    QCOMPARE(f->block->mapObjectType(), Normal);
}

void TestEditRecorder::rescanAfterAnimationsChanged_data()
{
    QTest::addColumn<bool>("blockSet");
    QTest::newRow("block set") << true;
    QTest::newRow("sprite bank") << false;
}

void TestEditRecorder::rescanAfterAnimationsChanged()
{
    QFETCH(bool, blockSet);
    auto f = makeFixture();
    QPointer<Animation> added;
    QUndoStack *stack = nullptr;
    if (blockSet) {
        added = f->blocks->addAnimation("New");
        stack = f->stack(f->blocks->id());
    } else {
        added = f->bank->addAnimation();
        stack = f->stack(f->bank->id());
    }

    added->setDelay(3);   // setting up, before the event loop has run
    QCOMPARE(f->steps(), 0);

    QCoreApplication::processEvents();
    added->setDelay(4);
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), QString("Edit Frames"));
    stack->undo();
    QCOMPARE(added->delay(), 3);

    // A re-scan still pending when the recorder goes must not run.
    if (blockSet)
        f->blocks->addAnimation("Later");
    else
        f->bank->addAnimation();
    f->recorder.reset();
    QCoreApplication::processEvents();
}

void TestEditRecorder::documentsCreatedLater()
{
    auto f = makeFixture();
    Project &p = *f->project;

    QPointer<Palette> palette = p.createPalette(BlankPalette, "New colours");
    palette->setColour(1, Qt::red, false);
    QCOMPARE(f->stack(palette->id())->undoText(), QString("Colour"));

    QPointer<TileSet> tiles = p.createTileSet("New tiles", palette->id(), 4);
    tiles->copyTile(0, 1);
    QCOMPARE(f->stack(tiles->id())->undoText(), QString("Copy Tile"));

    QPointer<MapObjects> blocks = p.createBlockList("New blocks", tiles->id());
    QPointer<TileAnimation> block = blocks->addAnimation("Gate");
    QCoreApplication::processEvents();
    block->setSize(QSize(4, 4));
    QCOMPARE(f->stack(blocks->id())->undoText(), QString("Edit Frames"));

    QPointer<SpriteBank> bank = p.createSpriteBank(Lumivex::FourBit, "New bank", palette->id());
    bank->beginChange();
    bank->addSprite();
    bank->endChange("Add Sprite");
    QCOMPARE(f->stack(bank->id())->undoText(), QString("Add Sprite"));
    f->stack(bank->id())->undo();
    QCOMPARE(bank->count(), 1);

    QCOMPARE(f->steps(), 4);
}

void TestEditRecorder::noStackDropsTheStep()
{
    auto f = makeFixture();
    f->mode = EditRecorderFixture::Stacks::None;
    f->palette->setColour(20, QColor(255, 0, 0), false);
    const ushort red = f->palette->raw(20);
    QCOMPARE(f->steps(), 0);

    f->mode = EditRecorderFixture::Stacks::PerDocument;
    f->palette->setColour(20, QColor(0, 0, 255), false);
    QUndoStack *stack = f->stack(f->palette->id());
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(f->palette->raw(20), red);
}

void TestEditRecorder::commandsAfterProjectDeleted()
{
    auto f = makeFixture();
    f->mode = EditRecorderFixture::Stacks::Shared;
    f->palette->setColour(3, Qt::green, false);
    f->tiles->insertTile(1);
    f->block->setDelay(9);
    f->walk->setDelay(9);
    f->bank->beginChange();
    f->bank->deleteSprite(3);
    f->bank->endChange("Delete Sprite");
    QCOMPARE(f->shared->count(), 5);

    // A structural change announced but never finished leaves nothing behind.
    Q_EMIT f->tiles->structureAboutToChange();

    f->project.reset();
    QVERIFY(!f->tiles && !f->first && !f->bank && !f->block);
    while (f->shared->canUndo())
        f->shared->undo();
    QCOMPARE(f->shared->index(), 0);
    while (f->shared->canRedo())
        f->shared->redo();
    QCOMPARE(f->shared->index(), 5);
}

void TestEditRecorder::commandsAfterRecorderDeleted()
{
    auto f = makeFixture();
    f->tiles->insertTile(1);
    f->block->setDelay(9);
    const TileSet::State tilesAfter = f->tiles->state();
    f->recorder.reset();

    QUndoStack *tileStack = f->stack(f->tiles->id());
    tileStack->undo();
    QCOMPARE(f->tiles->state(), tilesAfter);
    QCOMPARE(tileStack->index(), 0);
    f->stack(f->blocks->id())->undo();
    QCOMPARE(f->block->delay(), 9);
}

LUMIVEX_TEST_MAIN(TestEditRecorder)

} // namespace tst_editrecorder

#include "tst_editrecorder.moc"
