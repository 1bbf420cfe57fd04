#include "editors/map/mapgrid.h"
#include "history/editrecorder.h"

#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include <QUndoStack>
#include <QtTest>

#include <map>
#include <memory>

namespace tst_crossstackundo {

using MapEditor::MapGrid;

namespace {

// A project whose every document has its own undo stack, as in the program,
// with the recorder and a shown map grid editing a 10 x 8 map.
struct Documents
{
    Project project;
    std::map<QUuid, std::unique_ptr<QUndoStack>> stacks;
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
    QPointer<SpriteBank> bank;
    QPointer<Map> map;
    std::unique_ptr<EditRecorder> recorder;
    MapGrid grid;
    // Where the recorder's steps land while set, as when another tab is current.
    QUuid route;

    Documents()
    {
        palette = project.createPalette(DefaultPalette, "Colours");
        tiles = project.createTileSet("Tiles", palette->id(), 8);
        bank = project.createSpriteBank(Lumivex::EightBit, "Sprites", palette->id());
        for (int i = 0; i < 5; ++i) {
            if (i > 0)
                bank->addSprite();
            QImage image(16, 16, QImage::Format_Indexed8);
            image.setColorCount(256);
            image.fill(uint(10 + i));
            bank->setImage(i, image);
        }
        map = project.createMap("Level", tiles->id(), QSize(10, 8));
        recorder = std::make_unique<EditRecorder>(&project,
                                                  [this](const QUuid &id) { return stack(route.isNull() ? id : route); });
        grid.resize(320, 256);
        grid.setMap(map);
        grid.setUndoStack(stack(map->id()));
        grid.setSpriteBanks(project.spriteBanks());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }

    QUndoStack *stack(const QUuid &id)
    {
        auto &stack = stacks[id];
        if (!stack)
            stack = std::make_unique<QUndoStack>();
        return stack.get();
    }

    QPoint centreOf(QPoint cell) const
    {
        return grid.gridGeometry().widgetRectFromCells(QRect(cell, QSize(1, 1))).center();
    }

    void paint(QPoint cell, int tile)
    {
        grid.setCurrentTileIndex(tile);
        grid.setMode(Lumivex::Ui::Draw);
        QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, centreOf(cell));
    }

    void placeSprite(int sprite, QPoint mapPixel)
    {
        grid.setCurrentSprite(bank->id(), sprite);
        grid.setMode(Lumivex::Ui::PlaceSprite);
        QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, grid.gridGeometry().widgetPointFromMapPixel(mapPixel));
    }

    int tileAt(QPoint cell) const { return map->tileLayer()->tileAt(cell).set ? map->tileLayer()->tileAt(cell).index : -1; }

    // Sprite index by position, for the single sprites of the bank.
    QHash<QPoint, int> sprites() const
    {
        QHash<QPoint, int> result;
        for (const Map::PlacedSprite &sprite : map->sprites())
            result.insert(sprite.position, sprite.sprite);
        return result;
    }
};

} // namespace

class TestCrossStackUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tileSetUndoKeepsLaterMapWork();
    void bankUndoThenMapUndoKeepsEverySprite();
    void deletedTileComesBackUnderAnUndonePaint();
    void blockFrameUndoneAfterAnInsertUndo();
    void standInNeverCoversItsCell();
};

void TestCrossStackUndo::tileSetUndoKeepsLaterMapWork()
{
    Documents d;
    d.map->setTile(QPoint(0, 0), [] {
        TileMap::TileData data;
        data.index = 5;
        data.set = true;
        return data;
    }());
    QUndoStack *tileStack = d.stack(d.tiles->id());
    QUndoStack *mapStack = d.stack(d.map->id());

    d.tiles->deleteTile(2);
    QCOMPARE(d.tileAt(QPoint(0, 0)), 4);
    d.paint(QPoint(4, 4), 3);   // tile 3 now is tile 4 before the deletion
    d.placeSprite(1, QPoint(40, 40));
    QCOMPARE(mapStack->count(), 2);
    QCOMPARE(d.tileAt(QPoint(4, 4)), 3);

    tileStack->undo();
    QCOMPARE(d.tileAt(QPoint(0, 0)), 5);
    QCOMPARE(d.tileAt(QPoint(4, 4)), 4);   // the same picture under its old number
    QCOMPARE(d.sprites(), (QHash<QPoint, int>{{QPoint(40, 40), 1}}));

    // The map's own steps still undo and redo exactly what they did.
    mapStack->undo();
    QVERIFY(d.sprites().isEmpty());
    mapStack->undo();
    QCOMPARE(d.tileAt(QPoint(4, 4)), -1);
    mapStack->redo();
    QCOMPARE(d.tileAt(QPoint(4, 4)), 4);
    mapStack->redo();
    QCOMPARE(d.sprites(), (QHash<QPoint, int>{{QPoint(40, 40), 1}}));

    tileStack->redo();
    QCOMPARE(d.tileAt(QPoint(0, 0)), 4);
    QCOMPARE(d.tileAt(QPoint(4, 4)), 3);
}

void TestCrossStackUndo::bankUndoThenMapUndoKeepsEverySprite()
{
    Documents d;
    QUndoStack *bankStack = d.stack(d.bank->id());
    QUndoStack *mapStack = d.stack(d.map->id());

    d.placeSprite(2, QPoint(8, 8));   // A
    d.bank->beginChange();
    d.bank->deleteSprite(2);
    d.bank->endChange(QStringLiteral("Delete Sprite"));
    QVERIFY(d.sprites().isEmpty());
    d.placeSprite(2, QPoint(40, 40));   // B: sprite 3 before the deletion
    QCOMPARE(mapStack->count(), 2);

    bankStack->undo();
    QCOMPARE(d.sprites(), (QHash<QPoint, int>{{QPoint(8, 8), 2}, {QPoint(40, 40), 3}}));

    mapStack->undo();   // takes B off, and only B
    QCOMPARE(d.sprites(), (QHash<QPoint, int>{{QPoint(8, 8), 2}}));
    mapStack->redo();   // B comes back still showing its own picture
    QCOMPARE(d.sprites(), (QHash<QPoint, int>{{QPoint(8, 8), 2}, {QPoint(40, 40), 3}}));

    bankStack->redo();
    QCOMPARE(d.sprites(), (QHash<QPoint, int>{{QPoint(40, 40), 2}}));
    mapStack->undo();
    mapStack->undo();
    QVERIFY(d.sprites().isEmpty());
    bankStack->undo();   // A's placing is undone: the deletion's undo does not bring it back
    QVERIFY(d.sprites().isEmpty());
}

// A cell the deletion cleared and a stroke then painted over shows its tile
// again once both are undone, whichever stack goes first; the stroke redone
// lies over that tile again, so its next undo shows the tile once more.
void TestCrossStackUndo::deletedTileComesBackUnderAnUndonePaint()
{
    Documents d;
    QUndoStack *tileStack = d.stack(d.tiles->id());
    QUndoStack *mapStack = d.stack(d.map->id());
    d.paint(QPoint(3, 3), 2);
    mapStack->clear();

    d.tiles->deleteTile(2);
    QCOMPARE(d.tileAt(QPoint(3, 3)), 0);
    d.paint(QPoint(3, 3), 5);
    tileStack->undo();
    QCOMPARE(d.tileAt(QPoint(3, 3)), 6);   // the paint still shows its own tile
    mapStack->undo();
    QCOMPARE(d.tileAt(QPoint(3, 3)), 2);
    mapStack->redo();
    QCOMPARE(d.tileAt(QPoint(3, 3)), 6);
    mapStack->undo();
    QCOMPARE(d.tileAt(QPoint(3, 3)), 2);
}

// A block's frames follow the inserts of its tiles: undoing a frame edit
// after the undo of an insert puts back the very tile the frame showed.
void TestCrossStackUndo::blockFrameUndoneAfterAnInsertUndo()
{
    Documents d;
    QPointer<MapObjects> blocks = d.project.createBlockList("Blocks", d.tiles->id());
    QPointer<TileAnimation> block = blocks->addAnimation(QStringLiteral("Door"));
    block->addFrame()->setCellIndex(0, 0, 5);
    QCoreApplication::processEvents();   // the recorder follows the new block from here on
    QUndoStack *tileStack = d.stack(d.tiles->id());
    QUndoStack *blockStack = d.stack(blocks->id());

    d.tiles->insertTile(2);
    QCOMPARE(block->frame(0)->cell(0, 0).index, 6);
    block->frame(0)->setCellIndex(0, 0, 7);
    QCOMPARE(blockStack->count(), 1);
    tileStack->undo();
    QCOMPARE(block->frame(0)->cell(0, 0).index, 6);   // the same tile, one place back
    blockStack->undo();
    QCOMPARE(block->frame(0)->cell(0, 0).index, 5);
}

// Undoing a stroke over a cleared cell shows what stands in for the cell's
// deleted tile. When the tile the stand-in showed is deleted too, the cell
// shows its own tile once both come back, its own first.
void TestCrossStackUndo::standInNeverCoversItsCell()
{
    Documents d;
    QUndoStack *mapStack = d.stack(d.map->id());
    d.paint(QPoint(3, 3), 2);
    mapStack->clear();

    const QUuid elsewhere = QUuid::createUuid();
    d.route = elsewhere;
    d.tiles->deleteTile(2);
    d.route = QUuid();
    QCOMPARE(d.tileAt(QPoint(3, 3)), 0);
    d.paint(QPoint(3, 3), 5);
    d.tiles->deleteTile(0);   // the tile that stood in for the cell
    mapStack->undo();
    d.stack(elsewhere)->undo();
    QCOMPARE(d.tileAt(QPoint(3, 3)), 1);   // tile 2, while tile 0 is still gone
    d.stack(d.tiles->id())->undo();
    QCOMPARE(d.tileAt(QPoint(3, 3)), 2);
}

LUMIVEX_TEST_MAIN(TestCrossStackUndo)

} // namespace tst_crossstackundo

#include "tst_crossstackundo.moc"
