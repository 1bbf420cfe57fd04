/*
 * Checks that each public mutator of the model moves the project's content key. A single
 * data-driven Qt test takes one Edit lambda per row, built by the add...Rows helpers. Each row
 * gets a fresh Keyed fixture, whose constructor fills one document of every kind and ends by
 * calling mark() to record the key and the digest. The test runs the row's edit, confirms the
 * digest moved, then demands the key moved with it. A row that must prepare something first calls
 * mark() again, so only its last call is measured.
 */
#include "projectfixture.h"

#include "model/animatedblocks.h"
#include "model/orderkey.h"
#include "storage/pngentry.h"
#include "storage/projectfile.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Every writer of the model gives the content key a new value: one that
// forgets lets a changed project pass for saved when every history is clean,
// and closing then asks nothing. Each row writes through one public mutator
// of the model and checks that what a save writes changed, and the key with it.

namespace tst_contentkey {

// A project with one document of each kind, every part of the key in use.
struct Keyed
{
    // Every document below is made through this project, and the QPointer fields point at those
    // documents. A QPointer goes null when its object is deleted, so rows that delete a document
    // must not dereference that field afterwards.
    Project project;
    // Drawn with by the tile set, the sprite bank and the picture.
    QPointer<Palette> colours;
    // Drawn with by nothing: only the description holds its colours.
    QPointer<Palette> spare;
    // Tiles 0-3 drawn; 4-7 blank, which share one picture, so moving one of
    // those changes no picture of the set.
    QPointer<TileSet> tiles;
    // The block list over tiles; door is its only block.
    QPointer<MapObjects> blocks;
    // Two cells wide and one high, with two frames added; see the cell indexes set below.
    QPointer<TileAnimation> door;
    // 100 x 100 cells, more than a fill or paste patches one by one; every
    // tile, palette offsets unlike the tiles', the door and two sprites placed.
    QPointer<Map> level;
    // Two sprites are added and each gets its own pattern; walk is the bank's animation.
    QPointer<SpriteBank> bank;
    QPointer<SpriteAnim> walk;
    QPointer<Image> picture;
    // Holds files that import rows write; QTemporaryDir removes the folder when the fixture is
    // destroyed, so no row leaves files behind.
    QTemporaryDir files;
    // The content key as of the last mark(); the test compares against it.
    QByteArray key;
    // The digest as of the last mark(). The test checks this first, so a row whose edit writes
    // nothing fails on the digest message instead of blaming the key.
    QByteArray digest;

    // Builds each document with non-default content, so that setters, swaps and removals all have
    // something to change. The steps run in dependency order: palettes, then the tile set that
    // names a palette id, then the block list and map that name the tile set, then the bank and
    // the picture.
    Keyed()
    {
        colours = project.createPalette(DefaultPalette, QStringLiteral("Colours"));
        spare = project.createPalette(BlankPalette, QStringLiteral("Spare"));
        // Without this one red entry the spare palette would stay blank, and rows that copy or
        // fill colours into it could leave it as it was.
        spare->setColour(1, QColor(255, 0, 0), false);
        // Eight tiles, drawn with the colours palette; the count matters for the strip rows, which
        // load 8 x 64 pixels, that is 64 / 8 = 8 tiles of 8 x 8.
        tiles = project.createTileSet(QStringLiteral("Tiles"), colours->id(), 8);
        // Only tiles 0 to 3 get a pattern, each with seed i, which leaves 4 to 7 blank as the
        // field comment needs.
        for (int i = 0; i < 4; ++i)
            tiles->setTileImage(i, Fixture::pattern(8, 8, i, 16));
        blocks = project.createBlockList(QStringLiteral("Blocks"), tiles->id());
        door = blocks->addAnimation(QStringLiteral("Door"));
        door->setSize(QSize(2, 1));
        door->addFrame();
        door->addFrame();
        // Frame 0 shows tiles 1 and 2 and frame 1 shows tiles 2 and 3, so the two frames differ.
        // Swapping tiles 1 and 2, removing a frame or restoring frame 1 therefore all change the
        // block.
        for (int frame = 0; frame < 2; ++frame) {
            door->frame(frame)->setCellIndex(0, 0, 1 + frame);
            door->frame(frame)->setCellIndex(0, 1, 2 + frame);
        }
        // 100 x 100 = 10,000 cells, so the fills and pastes below of 6,400, 8,100 and 4,900 cells
        // all fit inside the map.
        level = project.createMap(QStringLiteral("Level"), tiles->id(), QSize(100, 100));
        // The rows are read out, changed as a copy and written back with one setTiles, instead of
        // setting 10,000 cells one by one.
        TileMap::Rows rows = layer()->tiles();
        for (int y = 0; y < rows.size(); ++y) {
            for (int x = 0; x < rows[y].size(); ++x)
                rows[y][x] = TileMap::TileData{(x + y) % 8, x % 3 == 0, y % 3 == 0, false, (x * y) % 16, true};
        }
        layer()->setTiles(rows);
        // The door covers 10,10 and 11,10; the rows that take it off or change cell 11,10 use that
        // 2 x 1 area.
        level->placeAnimation(door, QPoint(10, 10));
        // The bank draws with colours, so the row that changes a colour of colours reaches the
        // sprites as well.
        bank = project.createSpriteBank(Lumivex::EightBit, QStringLiteral("Sprites"), colours->id());
        bank->addSprite();
        bank->addSprite();
        // Sprite i gets seed 3 * i + 1, so sprites 0 and 1 get seeds 1 and 4 and no two sprites
        // look alike.
        for (int i = 0; i < bank->count(); ++i)
            bank->setImage(i, Fixture::pattern(16, 16, 3 * i + 1, 16));
        walk = bank->addAnimation();
        walk->setName(QStringLiteral("Walk"));
        walk->setSize(QSize(2, 1));
        walk->addFrame();
        walk->addFrame();
        // Frame 0 shows sprites 0 and 2 and frame 1 shows sprite 1 twice; the index 5 used by the
        // restore row and the index 3 used by the cell-index row appear in neither frame.
        for (int frame = 0; frame < 2; ++frame) {
            walk->frame(frame)->setCellIndex(0, 0, frame);
            walk->frame(frame)->setCellIndex(0, 1, 2 - frame);
        }
        // A plain placed sprite: sprite 1 of the bank at 24,24, with no animation set.
        Map::PlacedSprite guard;
        guard.bank = bank->id();
        guard.sprite = 1;
        guard.position = QPoint(24, 24);
        level->addSprite(guard);
        // Walker starts as a copy of guard so it keeps the same bank; it then gets the walk
        // animation, sprite 0 and its own position. The two placed sprites give removeSprite(1)
        // and sprites().mid(1) something to drop.
        Map::PlacedSprite walker = guard;
        walker.animation = walk->id();
        walker.sprite = 0;
        walker.position = QPoint(64, 40);
        level->addSprite(walker);
        // 128 x 96 pixels, the size that LoRes_128x96 names; the pixels row later sets another
        // picture of the same size.
        picture = project.createImage(Lumivex::LoRes_128x96, QStringLiteral("Picture"), colours->id());
        picture->setImage(Fixture::pattern(128, 96, 5, 16));
        // A scratch picture is set, so the rows that replace it or keep unreadable bytes in its
        // place have a value to change.
        project.setScratchImage(Fixture::pattern(256, 192, 6, 16));
        // This must come last: everything built above counts as the saved state, and each row is
        // measured from here.
        mark();
    }

    // The state an edit is measured from: a row that prepares something
    // first marks again after it.
    void mark()
    {
        // Both values are read together; a row that calls mark() again resets both, never only
        // one.
        key = projectContentKey(&project);
        digest = projectDigest(&project);
    }

    // Tile layer rows write through this TileMap directly, while the map rows go through Map's own
    // methods.
    TileMap *layer() const { return level->tileLayer(); }

    // Writes the bytes under the temporary folder and returns the full path, which the import
    // methods take.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    // Saves the image as a PNG under the temporary folder and returns its path, for the rows that
    // import a picture file.
    QString png(const QString &name, const QImage &image)
    {
        const QString path = files.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    // A record of cells of tile 3, as a copy elsewhere makes it.
    static std::unique_ptr<QMimeData> copied(QSize size)
    {
        // A standalone layer of the asked size, which is not part of the project, so filling it
        // changes nothing in the fixture.
        TileMap source(size.width(), size.height());
        source.fill(source.rect(), 3, true, false, true, true);
        // The caller owns the data; rows pass get() straight to paste, so the data lives only
        // until the end of that statement.
        return source.mimeData(source.rect());
    }

    // Another tile set of the same count, and a block list, that no map uses.
    QPointer<TileSet> otherTiles()
    {
        // Made with the same count of 8 as tiles, so swapping sets keeps every tile index valid.
        // Seeds 40 + i, that is 40 to 47, match none of the seeds used elsewhere. Making it
        // changes the project too, so rows call mark() after this.
        const QPointer<TileSet> other = project.createTileSet(QStringLiteral("Other"), colours->id(), 8);
        for (int i = 0; i < other->count(); ++i)
            other->setTileImage(i, Fixture::pattern(8, 8, 40 + i, 16));
        return other;
    }
};

using Edit = std::function<void(Keyed &)>;
using Pick = std::function<Animation *(Keyed &)>;

} // namespace tst_contentkey

// Lets QTest keep Edit in a data column. The macro must be used outside any namespace, which is
// why the namespace is closed above and opened again below.
Q_DECLARE_METATYPE(tst_contentkey::Edit)

namespace tst_contentkey {

namespace {

// A solid red picture in RGB32; rows ask for 8, 16 or 32 pixels, to match a tile, a sprite or a
// larger sheet.
QImage redSquare(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    return image;
}

// Rows that write the map's tile layer through TileMap, plus the tile set moves whose only visible
// change is in the layer's cells.
void addTileLayerRows()
{
    // Builds a cell with the given index and fixed flags; rows use indexes like 5, 6 and 7 at
    // cells whose current value differs.
    const auto cell = [](int index) { return TileMap::TileData{index, true, false, true, 0, true}; };
    // Cell 3,3 holds index (3 + 3) % 8 = 6 from the fixture, so setting index 1 with other flags
    // is a real change.
    QTest::newRow("tile layer: a cell") << Edit([cell](Keyed &k) { k.layer()->setTile(QPoint(3, 3), cell(1)); });
    // 10 x 10 = 100 cells, well under 4,096; the next row covers the other side of that count.
    QTest::newRow("tile layer: fill of a few cells")
        << Edit([](Keyed &k) { k.layer()->fill(QRect(0, 0, 10, 10), 1, true, false, false, true); });
    // 80 x 80 = 6,400 cells, past 4,096.
    QTest::newRow("tile layer: fill of more than 4,096 cells")
        << Edit([](Keyed &k) { k.layer()->fill(QRect(0, 0, 80, 80), 1, true, false, false, true); });
    // The same 100 x 100 shape with only cell 7,7 changed, so setTiles has to notice a single
    // differing cell.
    QTest::newRow("tile layer: set tiles of the same shape") << Edit([cell](Keyed &k) {
        TileMap::Rows rows = k.layer()->tiles();
        rows[7][7] = cell(5);
        k.layer()->setTiles(rows);
    });
    // Every cell is replaced by index 6 with the same shape, 100 rows of 100 cells.
    QTest::newRow("tile layer: set tiles of the same shape, every cell") << Edit([cell](Keyed &k) {
        k.layer()->setTiles(TileMap::Rows(100, TileMap::Row(100, cell(6))));
    });
    // Three rows of four default cells, a different shape from the fixture's 100 x 100.
    QTest::newRow("tile layer: set tiles of another shape")
        << Edit([](Keyed &k) { k.layer()->setTiles(TileMap::Rows(3, TileMap::Row(4))); });
    // Changes one cell of row 4 and writes only that row through setRows.
    QTest::newRow("tile layer: set rows") << Edit([cell](Keyed &k) {
        TileMap::Row row = k.layer()->row(4);
        row[9] = cell(6);
        k.layer()->setRows({{4, row}});
    });
    // 50 rows of 100 cells = 5,000 cells, past 4,096.
    QTest::newRow("tile layer: set rows of more than 4,096 cells") << Edit([cell](Keyed &k) {
        TileMap::RowEdits edits;
        for (int y = 0; y < 50; ++y)
            edits.append({y, TileMap::Row(100, cell(7))});
        k.layer()->setRows(edits);
    });
    // The rows are taken out of the layer, changed while outside it, and handed back with {2},
    // naming row 2 as the only row written.
    QTest::newRow("tile layer: rows lent and taken back") << Edit([](Keyed &k) {
        TileMap::Rows rows = k.layer()->lendRows();
        rows[2][2].index = 7;
        k.layer()->takeBackRows(std::move(rows), {2});
    });
    // The fixture gave cells offsets of (x * y) % 16, which differ from the tiles' own, so
    // recomputing them from the tiles changes cells.
    QTest::newRow("tile layer: palette offsets from the tiles")
        << Edit([](Keyed &k) { k.layer()->updateOffsets(); });
    // Inserting at 2 and deleting at 2 both renumber cells that hold 2 or more, and the fixture
    // fills cells with every index 0 to 7.
    QTest::newRow("tile layer: indexes after an inserted tile")
        << Edit([](Keyed &k) { k.layer()->adjustTileIndices(2, 1); });
    QTest::newRow("tile layer: indexes after a deleted tile")
        << Edit([](Keyed &k) { k.layer()->adjustTileIndices(2, -1); });
    // Cells hold both 4 and 5, so swapping them changes cells even though both tiles are blank.
    QTest::newRow("tile layer: two tiles swapped") << Edit([](Keyed &k) { k.layer()->swapTiles(4, 5); });
    // Tile > Move of a blank tile onto a blank one: no picture of the set
    // changes, only the cells that show them.
    QTest::newRow("tile layer: a blank tile moved over a blank one")
        << Edit([](Keyed &k) { k.tiles->moveTile(4, 5); });
    // A move over two places also shifts the tile between them, so cells holding 5 are renumbered
    // too.
    QTest::newRow("tile layer: a blank tile moved two places")
        << Edit([](Keyed &k) { k.tiles->moveTile(4, 6); });
    // Rows and columns are added at both ends, because adding at Begin moves every existing cell
    // while adding at End does not.
    QTest::newRow("tile layer: rows added at the end")
        << Edit([](Keyed &k) { k.layer()->addRows(Lumivex::End, 3); });
    QTest::newRow("tile layer: a row added at the start")
        << Edit([](Keyed &k) { k.layer()->addRow(Lumivex::Begin); });
    QTest::newRow("tile layer: columns added at the end")
        << Edit([](Keyed &k) { k.layer()->addColumns(Lumivex::End, 2); });
    QTest::newRow("tile layer: a column added at the start")
        << Edit([](Keyed &k) { k.layer()->addColumn(Lumivex::Begin); });
    // Each remove takes away 100 cells of the fixture's content.
    QTest::newRow("tile layer: a row removed") << Edit([](Keyed &k) { k.layer()->removeRow(Lumivex::End); });
    QTest::newRow("tile layer: a column removed")
        << Edit([](Keyed &k) { k.layer()->removeColumn(Lumivex::Begin); });
    // 90 x 100 is 10 columns narrower than the fixture.
    QTest::newRow("tile layer: resized smaller")
        << Edit([](Keyed &k) { k.layer()->resize(QSize(90, 100), Qt::AlignLeft | Qt::AlignTop); });
    // 110 x 104 is larger in both directions, with the content centred.
    QTest::newRow("tile layer: resized larger, centred")
        << Edit([](Keyed &k) { k.layer()->resize(QSize(110, 104), Qt::AlignCenter); });
    // 3 x 2 = 6 cells of tile 3, pasted at 1,1.
    QTest::newRow("tile layer: a few cells pasted")
        << Edit([](Keyed &k) { k.layer()->paste(QPoint(1, 1), Keyed::copied(QSize(3, 2)).get()); });
    // 70 x 70 = 4,900 cells, past 4,096, pasted from the corner.
    QTest::newRow("tile layer: more than 4,096 cells pasted")
        << Edit([](Keyed &k) { k.layer()->paste(QPoint(0, 0), Keyed::copied(QSize(70, 70)).get()); });
    // Visibility alone changes no cell, yet the row still expects both values to move.
    QTest::newRow("tile layer: hidden") << Edit([](Keyed &k) { k.layer()->setVisible(false); });
    // The other set is made and marked before the swap, so only setTileSet is measured.
    QTest::newRow("tile layer: another tile set") << Edit([](Keyed &k) {
        const QPointer<TileSet> other = k.otherTiles();
        k.mark();
        k.layer()->setTileSet(other);
    });
}

// Rows that go through Map: its settings, cells, size, block placements, placed sprites,
// whole-state restores, and the callbacks it gets when a bank changes.
void addMapRows()
{
    QTest::newRow("map: name") << Edit([](Keyed &k) { k.level->setName(QStringLiteral("Cellar")); });
    QTest::newRow("map: transparent tile") << Edit([](Keyed &k) { k.level->setTileTransparencyIndex(4); });
    QTest::newRow("map: background tile") << Edit([](Keyed &k) { k.level->setBackgroundTileIndex(2); });
    QTest::newRow("map: grid shown") << Edit([](Keyed &k) { k.level->setGridVisible(true); });
    QTest::newRow("map: sprite layer hidden") << Edit([](Keyed &k) { k.level->setSpriteLayerVisible(false); });
    QTest::newRow("map: tile layer hidden") << Edit([](Keyed &k) { k.level->setTileLayerVisible(false); });
    QTest::newRow("map: object layer shown") << Edit([](Keyed &k) { k.level->setObjectLayerVisible(true); });
    // Cell 5,6 holds index 11 % 8 = 3 from the fixture, so index 2 with these flags is new.
    QTest::newRow("map: a cell") << Edit([](Keyed &k) {
        k.level->setTile(QPoint(5, 6), TileMap::TileData{2, false, true, false, 3, true});
    });
    // 90 x 90 = 8,100 cells from 10,10 reach the map's edge at 100.
    QTest::newRow("map: fill of more than 4,096 cells")
        << Edit([](Keyed &k) { k.level->fill(QRect(10, 10, 90, 90), 0, false, false, false, false); });
    // 70 x 70 = 4,900 cells from 30,30 also end at the edge, 30 + 70 = 100.
    QTest::newRow("map: more than 4,096 cells pasted")
        << Edit([](Keyed &k) { k.level->paste(QPoint(30, 30), Keyed::copied(QSize(70, 70)).get()); });
    // The fixture set non-zero offsets such as (5 * 5) % 16 = 9, so a reset changes cells.
    QTest::newRow("map: palette offsets reset") << Edit([](Keyed &k) { k.level->resetPaletteOffsets(); });
    QTest::newRow("map: a row added") << Edit([](Keyed &k) { k.level->addRow(Lumivex::End); });
    QTest::newRow("map: a column added at the start") << Edit([](Keyed &k) { k.level->addColumn(Lumivex::Begin); });
    QTest::newRow("map: rows added at the start") << Edit([](Keyed &k) { k.level->addRows(Lumivex::Begin, 4); });
    QTest::newRow("map: columns added") << Edit([](Keyed &k) { k.level->addColumns(Lumivex::End, 4); });
    QTest::newRow("map: a row removed") << Edit([](Keyed &k) { k.level->removeRow(Lumivex::Begin); });
    QTest::newRow("map: a column removed") << Edit([](Keyed &k) { k.level->removeColumn(Lumivex::End); });
    QTest::newRow("map: resized") << Edit([](Keyed &k) { k.level->resize(QSize(120, 90), Qt::AlignRight); });
    QTest::newRow("map: tile indexes shifted") << Edit([](Keyed &k) { k.level->shiftTileIndices(3, 1); });
    QTest::newRow("map: another tile set") << Edit([](Keyed &k) {
        const QPointer<TileSet> other = k.otherTiles();
        k.mark();
        k.level->setTileSet(other);
    });
    QTest::newRow("map: other layers") << Edit([](Keyed &k) {
        // Both new layers are 100 x 100 and parented to the map; the row is measured only after
        // setTileSet has also run on the swapped layers.
        auto *tiles = new TileMap(100, 100, k.level);
        auto *objects = new TileMap(100, 100, k.level);
        k.level->setLayers(tiles, objects);
        k.level->setTileSet(k.tiles);
    });
    QTest::newRow("map: a block placed")
        << Edit([](Keyed &k) { k.level->placeAnimation(k.door, QPoint(40, 40)); });
    // The rectangle matches the door the fixture placed at 10,10, two cells wide and one high.
    QTest::newRow("map: a block taken off") << Edit([](Keyed &k) { k.level->removeAnimation(QRect(10, 10, 2, 1)); });
    // Takes a filled-in PlacedAnimation instead of a block and a point; here the door over 50,50
    // and 51,50.
    QTest::newRow("map: a placement recorded") << Edit([](Keyed &k) {
        Map::PlacedAnimation placement;
        placement.animation = k.door->id();
        placement.area = QRect(50, 50, 2, 1);
        k.level->addAnimation(placement);
    });
    // Cell 11,10 lies inside the door's area; setting it to tile 3 before mark() means the redraw
    // that follows has a cell to change, and only the redraw is measured.
    QTest::newRow("map: the cells under the blocks cleared") << Edit([](Keyed &k) {
        k.level->setTile(QPoint(11, 10), TileMap::TileData{3, false, false, false, 0, true});
        k.mark();
        k.level->redrawAnimations(k.project.blockLists(), Map::CellsUnderBlocks::Clear);
    });
    // Placements are edited through the map's animated blocks, not through Map itself.
    QTest::newRow("map: placements: one added")
        << Edit([](Keyed &k) { k.level->animatedBlocks()->add(QRect(60, 60, 2, 1), k.door->id()); });
    QTest::newRow("map: placements: one removed")
        << Edit([](Keyed &k) { k.level->animatedBlocks()->remove(QRect(10, 10, 2, 1)); });
    // The only placement is the door at 10,10, outside 0,0 to 4,4, so it is removed.
    QTest::newRow("map: placements: those outside removed")
        << Edit([](Keyed &k) { k.level->animatedBlocks()->removeOutside(QRect(0, 0, 5, 5)); });
    QTest::newRow("map: placements: cleared") << Edit([](Keyed &k) { k.level->animatedBlocks()->clear(); });
    // first() is the door placement from the fixture, the only one; the next rows give it values
    // other than the fixture's.
    QTest::newRow("map: placement: initial delay")
        << Edit([](Keyed &k) { k.level->animatedBlocks()->placements().first()->setInitialDelay(3); });
    QTest::newRow("map: placement: repeat delay")
        << Edit([](Keyed &k) { k.level->animatedBlocks()->placements().first()->setRepeatDelay(3); });
    QTest::newRow("map: placement: start frame")
        << Edit([](Keyed &k) { k.level->animatedBlocks()->placements().first()->setStartFrame(1); });
    QTest::newRow("map: placement: area")
        << Edit([](Keyed &k) { k.level->animatedBlocks()->placements().first()->setArea(QRect(20, 20, 2, 1)); });
    // The lamp block is added and marked first, so only pointing the placement at it is measured.
    QTest::newRow("map: placement: block") << Edit([](Keyed &k) {
        const QPointer<TileAnimation> lamp = k.blocks->addAnimation(QStringLiteral("Lamp"));
        k.mark();
        k.level->animatedBlocks()->placements().first()->setAnimationId(lamp->id());
    });
    // Drops the first of the two placed sprites and keeps walker.
    QTest::newRow("map: sprites set") << Edit([](Keyed &k) { k.level->setSprites(k.level->sprites().mid(1)); });
    // A copy of the first sprite at 80,80, which makes a third placed sprite.
    QTest::newRow("map: a sprite placed") << Edit([](Keyed &k) {
        Map::PlacedSprite sprite = k.level->sprites().first();
        sprite.position = QPoint(80, 80);
        k.level->addSprite(sprite);
    });
    QTest::newRow("map: a sprite changed") << Edit([](Keyed &k) {
        Map::PlacedSprite sprite = k.level->sprites().first();
        sprite.name = QStringLiteral("Captain");
        k.level->setSprite(0, sprite);
    });
    // Index 1 is walker, the second sprite added.
    QTest::newRow("map: a sprite taken off") << Edit([](Keyed &k) { k.level->removeSprite(1); });
    // One state changes two parts at once: cell 8,8 becomes 7 (it held 16 % 8 = 0), and the last
    // sprite goes.
    QTest::newRow("map: a whole state restored") << Edit([](Keyed &k) {
        Map::State state = k.level->state();
        state.tileCells[8][8].index = 7;
        state.sprites.removeLast();
        k.level->restore(state);
    });
    QTest::newRow("map: edited in place") << Edit([](Keyed &k) {
        // The lambda changes cell 5,5 and records row 5 in written[0], the rows it claims to have
        // written; it returns true.
        k.level->editInPlace([](Map::State &state, Map::WrittenRows &written) {
            state.tileCells[5][5].index = 7;
            written[0].push_back(5);
            return true;
        });
    });
    // Restores row 4 with cell 0 set to 7 (it held 4 % 8 = 4), on top of a state taken without
    // cells.
    QTest::newRow("map: rows restored") << Edit([](Keyed &k) {
        TileMap::Row row = k.layer()->row(4);
        row[0].index = 7;
        k.level->restoreRows(k.level->stateWithoutCells(), {{4, row}}, {});
    });
    QTest::newRow("map: sprites restored")
        << Edit([](Keyed &k) { k.level->restoreSprites(k.level->sprites().mid(0, 1)); });
    // The withheld cell carries the tile set's current index version; mark() falls between
    // withholding and putBack, so only the putBack is measured.
    QTest::newRow("map: a kept cell put back") << Edit([](Keyed &k) {
        k.level->withholdCells({Map::WithheldCell{false, QPoint(3, 4), TileMap::TileData{1, true, true, true, 2, true},
                                                  k.tiles->indexVersion()}});
        k.mark();
        k.level->putBack();
    });
    // These are the calls a map gets when a bank it uses changes; each one names the fixture's
    // bank, so both placed sprites are affected.
    QTest::newRow("map: a bank's sprite moved")
        << Edit([](Keyed &k) { k.level->bankSpriteMoved(k.bank->id(), 1, 2); });
    QTest::newRow("map: a bank's sprite deleted")
        << Edit([](Keyed &k) { k.level->bankSpriteDeleted(k.bank->id(), 1); });
    QTest::newRow("map: a bank's animation deleted")
        << Edit([](Keyed &k) { k.level->bankAnimationDeleted(k.bank->id(), k.walk->id()); });
    // Both files are written under the temporary folder first. A failing QVERIFY returns only from
    // this lambda, and the test function then stops before comparing.
    QTest::newRow("map: imported from map and block files") << Edit([](Keyed &k) {
        const QString map = k.file(QStringLiteral("level.nxm"), QByteArray("\x02\x02\x00\x00", 4));
        const QString blocks = k.file(QStringLiteral("level.nxb"), QByteArray("\x01\x00\x02\x00\x03\x00\x01\x00", 8));
        QVERIFY(k.level->importNxm(map, blocks));
    });
}

// Rows that write the tile set, the single tiles inside it, and the colours palette the set draws
// with.
void addTileSetRows()
{
    QTest::newRow("tile set: name") << Edit([](Keyed &k) { k.tiles->setName(QStringLiteral("Walls")); });
    QTest::newRow("tile set: high resolution") << Edit([](Keyed &k) { k.tiles->setHiRes(true); });
    QTest::newRow("tile set: another palette") << Edit([](Keyed &k) { k.tiles->setPalette(k.spare); });
    // The colour changes on colours, not on the set, but the set draws with it, so the key has to
    // follow the palette.
    QTest::newRow("tile set: a colour of its palette")
        << Edit([](Keyed &k) { k.colours->setColour(1, QColor(0, 0, 255), false); });
    QTest::newRow("tile set: a tile's picture")
        << Edit([](Keyed &k) { k.tiles->setTileImage(1, Fixture::pattern(8, 8, 9, 16)); });
    // Callers may write a tile's pixels through the picture it hands out.
    QTest::newRow("tile set: a tile's pixel written in place")
        << Edit([](Keyed &k) { k.tiles->image(5)->setPixel(2, 2, 9); });
    // Tile 1 is drawn, and 3 is a new offset for it.
    QTest::newRow("tile set: a tile's palette offset") << Edit([](Keyed &k) { k.tiles->setTileOffset(1, 3); });
    // Copies drawn tile 1 over blank tile 5.
    QTest::newRow("tile set: a tile copied") << Edit([](Keyed &k) { k.tiles->copyTile(1, 5); });
    // Moves between two drawn tiles, so pictures and cell indexes both change.
    QTest::newRow("tile set: a tile moved") << Edit([](Keyed &k) { k.tiles->moveTile(0, 3); });
    // The other set is made and marked first, so only the copy is measured.
    QTest::newRow("tile set: tiles copied from another set") << Edit([](Keyed &k) {
        const QPointer<TileSet> other = k.otherTiles();
        k.mark();
        k.tiles->copyTiles(other);
    });
    // The state is a copy; tile 2 gets a pattern with seed 11, which no tile has, and the whole
    // copy is restored.
    QTest::newRow("tile set: a state restored") << Edit([](Keyed &k) {
        TileSet::State state = k.tiles->state();
        state[2].image = Fixture::pattern(8, 8, 11, 16);
        k.tiles->restore(state);
    });
    QTest::newRow("tile set: an entry's picture") << Edit([](Keyed &k) {
        k.tiles->setEntryPicture(k.tiles->entries().at(2), Fixture::pattern(8, 8, 12, 16), 4);
    });
    // Entry 6 is a blank tile; taking it out still changes the set.
    QTest::newRow("tile set: an entry taken out")
        << Edit([](Keyed &k) { k.tiles->withdrawEntry(k.tiles->entries().at(6)); });
    // Withdrawn before mark(), so the row measures only putting it back.
    QTest::newRow("tile set: an entry put back") << Edit([](Keyed &k) {
        const quint64 entry = k.tiles->entries().at(6);
        k.tiles->withdrawEntry(entry);
        k.mark();
        k.tiles->reinstateEntry(entry);
    });
    // The first entry gets a key from orderKeyBetween, with the current last key as the lower
    // bound and an empty upper bound.
    QTest::newRow("tile set: an entry's key") << Edit([](Keyed &k) {
        const quint64 entry = k.tiles->entries().first();
        k.tiles->setEntryKey(entry, orderKeyBetween(k.tiles->keys().last(), {}, entry));
    });
    // Eight bytes are written to font.ch8 and imported; a failed import fails the row through
    // QVERIFY.
    QTest::newRow("tile set: a font imported") << Edit([](Keyed &k) {
        QVERIFY(k.tiles->importZXFont(0, 1, 0, 0, k.file(QStringLiteral("font.ch8"), QByteArray(8, '\x5a'))));
    });
    QTest::newRow("tile set: a picture imported into a tile")
        << Edit([](Keyed &k) { k.tiles->importImage(2, redSquare(8), 0); });
    // Thirty-two bytes written to tiles.nxt and imported over the set.
    QTest::newRow("tile set: tile data imported") << Edit([](Keyed &k) {
        QVERIFY(k.tiles->importNxt(k.file(QStringLiteral("tiles.nxt"), QByteArray(32, '\x12'))));
    });
    QTest::newRow("tile set: a tile cleared") << Edit([](Keyed &k) { k.tiles->clearImage(1); });
    // Tile 1 is drawn, so deleting it or inserting before it shifts drawn tiles.
    QTest::newRow("tile set: a tile deleted") << Edit([](Keyed &k) { k.tiles->deleteTile(1); });
    QTest::newRow("tile set: a tile inserted") << Edit([](Keyed &k) { k.tiles->insertTile(1); });
    // The strip is 8 x 64 pixels, eight tiles of 8 x 8, PNG-encoded in memory and read back.
    QTest::newRow("tile set: a strip read back") << Edit([](Keyed &k) {
        QVERIFY(k.tiles->loadImageData(encodePng(Fixture::pattern(8, 64, 13, 16))));
    });
    // The same strip size, handed over as a QImage with no encoding.
    QTest::newRow("tile set: a decoded strip read back")
        << Edit([](Keyed &k) { QVERIFY(k.tiles->loadImage(Fixture::pattern(8, 64, 14, 16))); });
    // Rows from here write through the Tile object that tile(3) returns, not through the set.
    QTest::newRow("tile: picture") << Edit([](Keyed &k) { k.tiles->tile(3)->setImage(Fixture::pattern(8, 8, 15, 16)); });
    QTest::newRow("tile: palette offset") << Edit([](Keyed &k) { k.tiles->tile(3)->setOffset(5); });
    QTest::newRow("tile: attributes") << Edit([](Keyed &k) { k.tiles->tile(3)->setAttributes(Tile::TA_SOLID); });
    QTest::newRow("tile: attribute flags")
        << Edit([](Keyed &k) { k.tiles->tile(3)->setAttributeFlags(Tile::TA_DEADLY); });
    QTest::newRow("tile: one attribute") << Edit([](Keyed &k) { k.tiles->tile(3)->setAttribute(Tile::TA_DOOR, true); });
    QTest::newRow("tile: value") << Edit([](Keyed &k) { k.tiles->tile(3)->setValue(-7); });
}

// Rows that write the sprite bank, its entries and its animations, including the different ways a
// picture is imported.
void addSpriteBankRows()
{
    QTest::newRow("sprite bank: name") << Edit([](Keyed &k) { k.bank->setName(QStringLiteral("Heroes")); });
    QTest::newRow("sprite bank: transparent colour") << Edit([](Keyed &k) { k.bank->setTransparencyIndex(5); });
    // Two bytes, given as an explicit length so the byte array holds exactly two.
    QTest::newRow("sprite bank: palette offsets")
        << Edit([](Keyed &k) { k.bank->setOffsets(QByteArray("\x01\x02", 2)); });
    QTest::newRow("sprite bank: another palette") << Edit([](Keyed &k) { k.bank->setPalette(k.spare); });
    // The bank draws with colours, so a colour changed there has to reach the key through the
    // bank.
    QTest::newRow("sprite bank: a colour of its palette")
        << Edit([](Keyed &k) { k.colours->setColour(3, QColor(0, 255, 0), false); });
    // 16 x 64 pixels, four 16 x 16 sprites stacked; QVERIFY fails the row if the bank refuses the
    // picture.
    QTest::newRow("sprite bank: the whole picture")
        << Edit([](Keyed &k) { QVERIFY(k.bank->setBankImage(Fixture::pattern(16, 64, 7, 16))); });
    QTest::newRow("sprite bank: a sprite's picture")
        << Edit([](Keyed &k) { k.bank->setImage(1, Fixture::pattern(16, 16, 9, 16)); });
    QTest::newRow("sprite bank: a sprite cleared") << Edit([](Keyed &k) { k.bank->clearSprite(1); });
    // Copy, move and delete all use sprites from the two the fixture drew.
    QTest::newRow("sprite bank: a sprite copied") << Edit([](Keyed &k) { k.bank->copySprite(0, 2); });
    QTest::newRow("sprite bank: a sprite moved") << Edit([](Keyed &k) { k.bank->moveSprite(0, 2); });
    QTest::newRow("sprite bank: a sprite added") << Edit([](Keyed &k) { k.bank->addSprite(); });
    QTest::newRow("sprite bank: a sprite deleted") << Edit([](Keyed &k) { k.bank->deleteSprite(1); });
    QTest::newRow("sprite bank: a state restored") << Edit([](Keyed &k) {
        SpriteBank::State state = k.bank->state();
        // A state copy whose picture is 16 x 32, two sprites high, with seed 21.
        state.image = Fixture::pattern(16, 32, 21, 16);
        k.bank->restore(state);
    });
    QTest::newRow("sprite bank: an entry's picture") << Edit([](Keyed &k) {
        k.bank->setEntryImage(k.bank->entries().at(1), Fixture::pattern(16, 16, 22, 16));
    });
    QTest::newRow("sprite bank: an entry taken out")
        << Edit([](Keyed &k) { k.bank->withdrawEntry(k.bank->entries().at(1)); });
    // Withdrawn before mark(), so only reinstating is measured.
    QTest::newRow("sprite bank: an entry put back") << Edit([](Keyed &k) {
        const quint64 entry = k.bank->entries().at(1);
        k.bank->withdrawEntry(entry);
        k.mark();
        k.bank->reinstateEntry(entry);
    });
    // Same key move as the tile set row, applied to the first sprite entry.
    QTest::newRow("sprite bank: an entry's key") << Edit([](Keyed &k) {
        const quint64 entry = k.bank->entries().first();
        k.bank->setEntryKey(entry, orderKeyBetween(k.bank->keys().last(), {}, entry));
    });
    // The file is SpriteBank::SpriteBytes bytes long, each byte 4.
    QTest::newRow("sprite bank: sprite file imported") << Edit([](Keyed &k) {
        QVERIFY(k.bank->importBinary(k.file(QStringLiteral("hero.spr"), QByteArray(SpriteBank::SpriteBytes, 4))));
    });
    // A 32 x 32 red PNG is imported; the row needs a count above zero.
    QTest::newRow("sprite bank: picture appended") << Edit([](Keyed &k) {
        QVERIFY(k.bank->importImage(k.png(QStringLiteral("bats.png"), redSquare(32))) > 0);
    });
    // A 16 x 16 red PNG is placed over the first sprites instead of being appended.
    QTest::newRow("sprite bank: picture over the first sprites") << Edit([](Keyed &k) {
        QVERIFY(k.bank->importImage(k.png(QStringLiteral("bats.png"), redSquare(16)), nullptr,
                                    SpriteBank::ImportPlace::OverFirst) > 0);
    });
    // The picture is imported together with its palette.
    QTest::newRow("sprite bank: picture with its palette") << Edit([](Keyed &k) {
        QVERIFY(k.bank->importImageWithPalette(k.png(QStringLiteral("bats.png"), redSquare(32))) > 0);
    });
    QTest::newRow("sprite bank: a picture into a sprite")
        << Edit([](Keyed &k) { k.bank->importSprite(2, redSquare(16)); });
    // createAnimation takes a fresh id, while addAnimation on the next row makes its own.
    QTest::newRow("sprite bank: an animation made")
        << Edit([](Keyed &k) { k.bank->createAnimation(QUuid::createUuid()); });
    QTest::newRow("sprite bank: an animation added") << Edit([](Keyed &k) { k.bank->addAnimation(); });
    QTest::newRow("sprite bank: an animation deleted")
        << Edit([](Keyed &k) { k.bank->deleteAnimation(k.walk->id()); });
    // Withdraw and reinstate use walk's id; the second of these rows marks between the two calls.
    QTest::newRow("sprite bank: an animation taken out")
        << Edit([](Keyed &k) { k.bank->withdrawAnimation(k.walk->id()); });
    QTest::newRow("sprite bank: an animation put back") << Edit([](Keyed &k) {
        k.bank->withdrawAnimation(k.walk->id());
        k.mark();
        k.bank->reinstateAnimation(k.walk->id());
    });
}

void addPaletteRows()
{
    // The spare palette draws nothing: only the description holds its colours.
    QTest::newRow("palette: name") << Edit([](Keyed &k) { k.spare->setName(QStringLiteral("Dusk")); });
    QTest::newRow("palette: transparent entry") << Edit([](Keyed &k) { k.spare->setTransparencyIndex(3); });
    QTest::newRow("palette: a colour") << Edit([](Keyed &k) { k.spare->setColour(2, QColor(0, 0, 255), true); });
    // The same word at the same entry written through two paths: setRaw and loadRaw.
    QTest::newRow("palette: a word, as undo writes it") << Edit([](Keyed &k) { k.spare->setRaw(7, 0x1234); });
    QTest::newRow("palette: a word, as the reader writes it") << Edit([](Keyed &k) { k.spare->loadRaw(7, 0x1234); });
    QTest::newRow("palette: filled") << Edit([](Keyed &k) { k.spare->fill(QColor(0, 255, 0), false); });
    QTest::newRow("palette: default colours") << Edit([](Keyed &k) { k.spare->setDefaultColours(); });
    // Copies the colours palette over spare.
    QTest::newRow("palette: colours copied") << Edit([](Keyed &k) { k.spare->copyColours(k.colours); });
    // Palette::FileSize bytes, each 0x33, written to dusk.pal and imported.
    QTest::newRow("palette: file imported") << Edit([](Keyed &k) {
        QVERIFY(k.spare->importData(k.file(QStringLiteral("dusk.pal"), QByteArray(Palette::FileSize, '\x33'))));
    });
}

// The picture's name, palette and pixels.
void addImageRows()
{
    QTest::newRow("picture: name") << Edit([](Keyed &k) { k.picture->setName(QStringLiteral("Title")); });
    QTest::newRow("picture: another palette") << Edit([](Keyed &k) { k.picture->setPalette(k.spare); });
    // Same 128 x 96 size as the fixture's picture, with seed 23; QVERIFY fails the row if the
    // picture is refused.
    QTest::newRow("picture: pixels")
        << Edit([](Keyed &k) { QVERIFY(k.picture->setImage(Fixture::pattern(128, 96, 23, 16))); });
}

// What blocks and sprite animations share, once for each.
void addAnimationRows(const char *kind, const Pick &pick)
{
    // Row names get the kind as a prefix, such as "block: width", so the block and sprite
    // animation rows stay apart in QTest's output.
    const auto row = [kind](const char *what) { return QByteArray(kind) + ": " + what; };
    QTest::newRow(row("name")) << Edit([pick](Keyed &k) { pick(k)->setName(QStringLiteral("Jump")); });
    // Both animations are 2 x 1, so width 3, height 2 and size 3 x 3 each change the shape.
    QTest::newRow(row("width")) << Edit([pick](Keyed &k) { pick(k)->setWidth(3); });
    QTest::newRow(row("height")) << Edit([pick](Keyed &k) { pick(k)->setHeight(2); });
    QTest::newRow(row("size")) << Edit([pick](Keyed &k) { pick(k)->setSize(QSize(3, 3)); });
    QTest::newRow(row("delay")) << Edit([pick](Keyed &k) { pick(k)->setDelay(9); });
    QTest::newRow(row("a frame appended")) << Edit([pick](Keyed &k) { pick(k)->appendFrame(); });
    QTest::newRow(row("a frame added")) << Edit([pick](Keyed &k) { pick(k)->addFrame(); });
    // Both animations have two frames, so removing frame 0 leaves one.
    QTest::newRow(row("a frame removed")) << Edit([pick](Keyed &k) { pick(k)->removeFrame(0); });
    QTest::newRow(row("frames cleared")) << Edit([pick](Keyed &k) { pick(k)->clearFrames(); });
    // Indexes 1 and 2 occur in both: the door uses tiles 1, 2 and 3, walk uses sprites 0, 1 and 2.
    QTest::newRow(row("indexes swapped")) << Edit([pick](Keyed &k) { pick(k)->swapIndices(1, 2); });
    QTest::newRow(row("an index removed")) << Edit([pick](Keyed &k) { pick(k)->removeIndex(1); });
    QTest::newRow(row("renumbered")) << Edit([pick](Keyed &k) {
        pick(k)->renumber(IndexChange{IndexChange::Kind::Insert, 0, 0, 0, 1});
    });
    // A 1 x 1 animation of the same kind, made on the stack with one frame whose cell has index 2,
    // is copied over the picked one.
    QTest::newRow(row("copied from another")) << Edit([pick](Keyed &k) {
        Animation *animation = pick(k);
        Animation other(animation->kind(), QStringLiteral("Other"));
        other.setSize(QSize(1, 1));
        other.addFrame()->setCellIndex(0, 0, 2);
        animation->copyFrom(&other, false);
    });
    // Frame 1's first cell holds 2 in the door and 1 in walk, so setting 5 changes both.
    QTest::newRow(row("a state restored")) << Edit([pick](Keyed &k) {
        Animation *animation = pick(k);
        Animation::State state = animation->state();
        state.frames[1].cells[0][0].index = 5;
        animation->restore(state);
    });
    QTest::newRow(row("frame: cells")) << Edit([pick](Keyed &k) {
        pick(k)->frame(0)->setCells(AnimationFrame::Rows(1, AnimationFrame::Row(2, AnimationFrame::Cell{3, 1})));
    });
    QTest::newRow(row("frame: size")) << Edit([pick](Keyed &k) { pick(k)->frame(0)->setSize(QSize(1, 1)); });
    // Frame 0's first cell is 1 in the door and 0 in walk, so 3 is new for both.
    QTest::newRow(row("frame: a cell's index")) << Edit([pick](Keyed &k) { pick(k)->frame(0)->setCellIndex(0, 0, 3); });
    QTest::newRow(row("frame: a cell's offset")) << Edit([pick](Keyed &k) { pick(k)->frame(0)->setCellOffset(0, 0, 3); });
    QTest::newRow(row("frame: a cell flipped")) << Edit([pick](Keyed &k) { pick(k)->frame(0)->setCellFlip(0, 0, true); });
    QTest::newRow(row("frame: a cell mirrored"))
        << Edit([pick](Keyed &k) { pick(k)->frame(0)->setCellMirror(0, 0, true); });
    QTest::newRow(row("frame: a cell rotated"))
        << Edit([pick](Keyed &k) { pick(k)->frame(0)->setCellRotate(0, 0, true); });
}

// Rows only a block, a sprite animation or a block list has.
void addBlockRows()
{
    QTest::newRow("block: tiles swapped") << Edit([](Keyed &k) { k.door->swapTiles(1, 2); });
    // Tile 1, which the door shows, gets offset 4 before mark(); only the door's update from the
    // tiles is measured.
    QTest::newRow("block: palette offsets from the tiles") << Edit([](Keyed &k) {
        k.tiles->setTileOffset(1, 4);
        k.mark();
        k.door->updateOffsets();
    });
    // The restored state differs only in its kind.
    QTest::newRow("block: a state restored with another kind") << Edit([](Keyed &k) {
        TileAnimation::State state = k.door->state();
        state.mapObjectType = HorizontalPlatform;
        k.door->restore(state);
    });
    QTest::newRow("block: kind") << Edit([](Keyed &k) { k.door->setMapObjectType(HorizontalPlatform); });
    // The target animation is added and marked first, so only the copy is measured.
    QTest::newRow("sprite animation: copied to another") << Edit([](Keyed &k) {
        const QPointer<SpriteAnim> other = k.bank->addAnimation();
        k.mark();
        k.walk->copyTo(other);
    });
    QTest::newRow("block list: name") << Edit([](Keyed &k) { k.blocks->setName(QStringLiteral("Doors")); });
    // The other set is made and marked first, so only the list's new tile set is measured.
    QTest::newRow("block list: another tile set") << Edit([](Keyed &k) {
        const QPointer<TileSet> other = k.otherTiles();
        k.mark();
        k.blocks->setTileSet(other);
    });
    QTest::newRow("block list: a block added")
        << Edit([](Keyed &k) { k.blocks->addAnimation(QStringLiteral("Lamp")); });
    QTest::newRow("block list: a block added with its id")
        << Edit([](Keyed &k) { k.blocks->addAnimation(QUuid::createUuid(), QStringLiteral("Lamp")); });
    QTest::newRow("block list: a block made")
        << Edit([](Keyed &k) { k.blocks->createTileAnimation(QStringLiteral("Lamp")); });
    QTest::newRow("block list: a block cloned") << Edit([](Keyed &k) { k.blocks->cloneAnimation(k.door->id()); });
    QTest::newRow("block list: a block deleted") << Edit([](Keyed &k) { k.blocks->deleteAnimation(k.door->id()); });
    // Taking the door out and deleting it are separate paths.
    QTest::newRow("block list: a block taken") << Edit([](Keyed &k) { k.blocks->takeAnimation(k.door->id()); });
    // Taken before mark(), so only putting it back is measured.
    QTest::newRow("block list: a block put back") << Edit([](Keyed &k) {
        const QPointer<TileAnimation> taken = k.blocks->takeAnimation(k.door->id());
        k.mark();
        k.blocks->putBackAnimation(taken);
    });
}

// Rows on the project itself: its settings, scratch picture, and making, cloning, deleting and
// reading documents.
void addProjectRows()
{
    QTest::newRow("project: name") << Edit([](Keyed &k) { k.project.setName(QStringLiteral("Castle")); });
    QTest::newRow("project: id") << Edit([](Keyed &k) { k.project.setId(QUuid::createUuid()); });
    QTest::newRow("project: screen size") << Edit([](Keyed &k) { k.project.setScreenSize(QSize(256, 192)); });
    QTest::newRow("project: play area") << Edit([](Keyed &k) { k.project.setPlayArea(QRect(8, 8, 100, 80)); });
    QTest::newRow("project: scratch picture")
        << Edit([](Keyed &k) { k.project.setScratchImage(Fixture::pattern(256, 192, 24, 16)); });
    // Bytes that do not decode as a picture are kept in place of the scratch picture.
    QTest::newRow("project: unreadable scratch bytes kept")
        << Edit([](Keyed &k) { k.project.keepUnreadableScratch(QByteArray("not a picture")); });
    // Setting the scratch palette by id and by object are separate rows.
    QTest::newRow("project: scratch palette id") << Edit([](Keyed &k) { k.project.setScratchPaletteId(k.spare->id()); });
    QTest::newRow("project: scratch palette") << Edit([](Keyed &k) { k.project.setScratchPalette(k.spare); });
    QTest::newRow("project: a palette made")
        << Edit([](Keyed &k) { k.project.createPalette(DefaultPalette, QStringLiteral("Night")); });
    QTest::newRow("project: a tile set made")
        << Edit([](Keyed &k) { k.project.createTileSet(QStringLiteral("Roofs"), k.colours->id(), 4); });
    QTest::newRow("project: a block list made")
        << Edit([](Keyed &k) { k.project.createBlockList(QStringLiteral("Lamps"), k.tiles->id()); });
    QTest::newRow("project: a map made")
        << Edit([](Keyed &k) { k.project.createMap(QStringLiteral("Attic"), k.tiles->id(), QSize(4, 3)); });
    QTest::newRow("project: a sprite bank made") << Edit([](Keyed &k) {
        k.project.createSpriteBank(Lumivex::FourBit, QStringLiteral("Ghosts"), k.colours->id());
    });
    QTest::newRow("project: a picture made") << Edit([](Keyed &k) {
        k.project.createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), k.colours->id());
    });
    QTest::newRow("project: a palette cloned") << Edit([](Keyed &k) { k.project.clonePalette(k.spare->id()); });
    QTest::newRow("project: a tile set cloned") << Edit([](Keyed &k) { k.project.cloneTileSet(k.tiles->id()); });
    QTest::newRow("project: a map cloned") << Edit([](Keyed &k) { k.project.cloneMap(k.level->id()); });
    QTest::newRow("project: a picture cloned") << Edit([](Keyed &k) { k.project.cloneImage(k.picture->id()); });
    // Spare draws nothing, so it can be deleted; QVERIFY fails the row if the project refuses.
    QTest::newRow("project: a palette deleted") << Edit([](Keyed &k) { QVERIFY(k.project.deletePalette(k.spare->id())); });
    // The other set is used by no map or block list, so deleting it can succeed; it is made and
    // marked first.
    QTest::newRow("project: a tile set deleted") << Edit([](Keyed &k) {
        const QPointer<TileSet> other = k.otherTiles();
        k.mark();
        QVERIFY(k.project.deleteTileSet(other->id()));
    });
    // The block list is built on a new set and marked, then deleted, so only the deletion is
    // measured.
    QTest::newRow("project: a block list deleted") << Edit([](Keyed &k) {
        const QPointer<MapObjects> lamps = k.project.createBlockList(QStringLiteral("Lamps"), k.otherTiles()->id());
        k.mark();
        QVERIFY(k.project.deleteBlocks(lamps->id()));
    });
    QTest::newRow("project: a map deleted") << Edit([](Keyed &k) { QVERIFY(k.project.deleteMap(k.level->id())); });
    QTest::newRow("project: a sprite bank deleted") << Edit([](Keyed &k) {
        const QPointer<SpriteBank> ghosts =
            k.project.createSpriteBank(Lumivex::FourBit, QStringLiteral("Ghosts"), k.colours->id());
        k.mark();
        QVERIFY(k.project.deleteSpriteBank(ghosts->id()));
    });
    QTest::newRow("project: a picture deleted")
        << Edit([](Keyed &k) { QVERIFY(k.project.deleteImage(k.picture->id())); });
    // These add documents made outside the project's create methods, each parented to the project.
    QTest::newRow("project: a palette read") << Edit([](Keyed &k) { k.project.addPalette(new Palette(&k.project)); });
    QTest::newRow("project: a tile set read") << Edit([](Keyed &k) { k.project.addTileSet(new TileSet(2, &k.project)); });
    QTest::newRow("project: a picture read")
        << Edit([](Keyed &k) { k.project.addImage(new Image(Lumivex::LoRes_128x96, &k.project)); });
    // The lost sprite names a bank id that matches no bank in the project. It is added and marked,
    // so the measured step is the drop, which must report exactly that one reference.
    QTest::newRow("project: broken references dropped") << Edit([](Keyed &k) {
        Map::PlacedSprite lost;
        lost.bank = QUuid::createUuid();
        lost.sprite = 0;
        k.level->addSprite(lost);
        k.mark();
        QCOMPARE(k.project.dropBrokenReferences().size(), 1);
    });
}

} // namespace

// One test slot and its data slot.
class TestContentKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyWriterGivesANewKey_data();
    void everyWriterGivesANewKey();
};

// Adds the single Edit column, then every group of rows; the animation rows are added twice, once
// for each animation.
void TestContentKey::everyWriterGivesANewKey_data()
{
    QTest::addColumn<Edit>("edit");
    addTileLayerRows();
    addMapRows();
    addTileSetRows();
    addSpriteBankRows();
    addPaletteRows();
    addImageRows();
    // Pick returns the door as an Animation pointer, so the same shared rows drive both
    // animations.
    addAnimationRows("block", [](Keyed &k) -> Animation * { return k.door; });
    addAnimationRows("sprite animation", [](Keyed &k) -> Animation * { return k.walk; });
    addBlockRows();
    addProjectRows();
}

// Each row gets a fresh fixture, so no edit sees another's changes.
void TestContentKey::everyWriterGivesANewKey()
{
    QFETCH(Edit, edit);
    Keyed k;
    edit(k);
    // A QVERIFY inside the edit returns only from the lambda, so the test checks the failure here
    // to avoid adding compares on top of it.
    if (QTest::currentTestFailed())
        return;
    // The edit changed what a save writes...
    QVERIFY2(projectDigest(&k.project) != k.digest, "The edit changed nothing a save writes.");
    // ...so the key must say so; an equal key would count the project as saved.
    QVERIFY2(projectContentKey(&k.project) != k.key, "The edit gave the content key no new value.");
}

// The macro comes from tests/testmain.h. The .moc include at the end is needed because
// TestContentKey declares Q_OBJECT in this .cpp file.
LUMIVEX_TEST_MAIN(TestContentKey)

} // namespace tst_contentkey

#include "tst_contentkey.moc"
