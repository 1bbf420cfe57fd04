/*
 * Tests TileMap, a grid of rows of TileData cells, through Qt Test: single-cell and bulk edits,
 * shape changes, renumbering that follows the linked TileSet, the binary cell stream and its
 * clipboard records, the two-byte export, and rendering with its patches, lazily built pieces,
 * image cache and detached cell pictures. The helpers build a layer from a flat index list,
 * flatten one back, and cut 8x8 blocks of palette indexes out of Indexed8 images, so tests compare
 * raw bytes. TileMapFixture links a default palette to a tile set whose tiles are easy to tell
 * apart. Tests call setTileSet before checking anything that depends on offsets or pixels.
 */
#include "model/palette.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/mapcell.h"
#include "tests/testmain.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

namespace tst_tilemap {

using TileData = TileMap::TileData;

namespace {

// A layer whose cells hold the given indexes, row by row.
std::unique_ptr<TileMap> makeLayer(int width, const QList<int> &indexes)
{
    // Height is the index count divided by width and truncated, so width must be non-zero. Indexes
    // past the last whole row fall outside the layer, and setTile leaves those cells unwritten.
    // For example, width 3 with 9 indexes gives a 3x3 layer filled row by row.
    const int height = int(indexes.size()) / width;
    auto layer = std::make_unique<TileMap>(width, height);
    // i % width and i / width turn the flat position into a column and a row. cell() gives each
    // position a cell marked set, with that index.
    for (int i = 0; i < indexes.size(); ++i)
        layer->setTile(QPoint(i % width, i / width), cell(indexes.at(i)));
    return layer;
}

// Flattens a layer's cells row by row into their indexes, the reverse of makeLayer, for
// comparisons. Flags and offsets are ignored, so an unset cell of index 0 and a default cell look
// alike.
QList<int> indexes(const TileMap &layer)
{
    QList<int> result;
    for (const TileMap::Row &row : layer.tiles()) {
        for (const TileData &data : row)
            result << data.index;
    }
    return result;
}

// A palette of default colours and a set whose tile i has every pixel (i & 15),
// except pixel (1, 0), which is 15 so that orientation shows.
struct TileMapFixture
{
    // The default of 8 tiles gives fill values 0 to 7. i & 15 keeps every value inside one
    // 16-colour bank, so a cell drawn with palette offset o shows o * 16 plus the tile's value, as
    // render() checks.
    explicit TileMapFixture(int count = 8)
        : tiles(count)
    {
        // setDefaultColours fills the table that renderings hand out; scaledImage compares all 256
        // entries against it.
        palette.setDefaultColours();
        tiles.setPalette(&palette);
        for (int i = 0; i < count; ++i) {
            tiles.image(i)->fill(uint(i & 15));
            tiles.image(i)->setPixel(1, 0, 15);
        }
    }

    // Declared before tiles, so it is destroyed after the set that was given its address. Palette
    // edits reach renderings through that link, as colourChangeRedraws shows.
    Palette palette;
    TileSet tiles;
};

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the expected
// streams only group their fields.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The 8x8 block of pixel indexes of one cell of a rendering.
QByteArray block(const QImage &image, int x, int y, int cellSize = 8)
{
    // The raw scanline copy assumes one byte per pixel, as in the Indexed8 images rendered here.
    // Row j of the block is scanline y * cellSize + j, starting at byte x * cellSize. For example,
    // cell (1, 0) of an 8-pixel grid covers bytes 8 to 15 of scanlines 0 to 7.
    QByteArray bytes;
    for (int j = 0; j < cellSize; ++j)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y * cellSize + j)) + x * cellSize, cellSize);
    return bytes;
}

// A tile image is a single 8x8 cell, so its bytes are block (0, 0), ready to compare with one cell
// of a rendering.
QByteArray tileBytes(const QImage &tile)
{
    return block(tile, 0, 0);
}

} // namespace

// Each private slot is one Qt Test case. A slot ending in _data fills a table whose rows each run
// the slot of the same name once, and that slot reads the row back with QFETCH.
class TestTileMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construction();
    void setTile();
    void fill();
    void setTiles();
    void setRows();
    void updateOffsets();
    void adjustTileIndices_data();
    void adjustTileIndices();
    void followsMovedTiles();
    void swapTiles();
    void shape();
    void resize_data();
    void resize();
    void resizeBlankRows();
    void cellStream();
    void cellStreamRoundTrip();
    void largeCellStreamRoundTrip();
    void layerWithoutCellsRoundTrip_data();
    void layerWithoutCellsRoundTrip();
    void forgedStreams_data();
    void forgedStreams();
    void clipboard();
    void forgedClipboard_data();
    void forgedClipboard();
    void paste();
    void pasteAfterTileChanges_data();
    void pasteAfterTileChanges();
    void nextData();

    // The slots from here on check rendering: the full render(), image() at any scale, patching
    // after edits, the piecewise build of large layers, colour changes and the tile image cache.
    void render();
    void renderDrawsEachKeyOnce();
    void setTilePatchesRendering();
    void setTilesWritesOnlyChangedCells_data();
    void setTilesWritesOnlyChangedCells();
    void rowsWrittenInPlace_data();
    void rowsWrittenInPlace();
    void scaledImage();
    void cellPictureDrawsAsImage_data();
    void cellPictureDrawsAsImage();
    void scaledImageMatchesPlainScaling_data();
    void scaledImageMatchesPlainScaling();
    void largeLayerDrawsOnlyWhatIsAsked_data();
    void largeLayerDrawsOnlyWhatIsAsked();
    void colourChangeRedraws();
    void rebuildLeavesNothingStale();
    void withoutPalette();
    void cacheSwap();
};

void TestTileMap::construction()
{
    // A new layer is visible and holds height rows of width default cells. Points outside it read
    // as a default TileData instead of failing.
    TileMap layer(3, 2);
    QCOMPARE(layer.size(), QSize(3, 2));
    QCOMPARE(layer.rect(), QRect(0, 0, 3, 2));
    QCOMPARE(layer.tiles(), TileMap::Rows(2, TileMap::Row(3)));
    QCOMPARE(layer.tileAt(QPoint(3, 0)), TileData());
    QCOMPARE(layer.tileAt(QPoint(0, -1)), TileData());
    QVERIFY(layer.isVisible());
    layer.setVisible(false);
    QVERIFY(!layer.isVisible());
    // TileData must be known to the meta-type system under exactly this qualified name.
    QCOMPARE(QMetaType::fromName("TileMap::TileData"), QMetaType::fromType<TileData>());
}

void TestTileMap::setTile()
{
    TileMap layer(3, 2);
    // setTile reports whether the cell changed. It returns false outside the layer and false when
    // the new value equals the old one, such as a default cell over a default cell or cell(4)
    // written twice. It returns true when only the offset differs, as with cell(4, 1).
    QVERIFY(!layer.setTile(QPoint(3, 1), cell(1)));
    QVERIFY(!layer.setTile(QPoint(0, 0), TileData()));
    QVERIFY(layer.setTile(QPoint(2, 1), cell(4)));
    QVERIFY(!layer.setTile(QPoint(2, 1), cell(4)));
    QVERIFY(layer.setTile(QPoint(2, 1), cell(4, 1)));
    QCOMPARE(layer.tileAt(QPoint(2, 1)), cell(4, 1));
}

void TestTileMap::fill()
{
    TileMapFixture fixture;
    fixture.tiles.setTileOffset(3, 6);
    TileMap layer(3, 3);
    layer.setTileSet(&fixture.tiles);
    // The rectangle (1, -1, 5, 3) is clipped to the 3x3 layer, leaving columns 1 and 2 of rows 0
    // and 1. Those cells take offset 6 from tile 3 of the set, and the last argument comes back as
    // the set flag.
    layer.fill(QRect(1, -1, 5, 3), 3, true, false, true, true);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool inside = x >= 1 && y <= 1;
            QCOMPARE(layer.tileAt(QPoint(x, y)), inside ? cell(3, 6, true, false, true) : TileData());
        }
    }
    // Without a tile set, or outside the set, the offset is 0.
    TileMap bare(2, 1);
    bare.fill(bare.rect(), 3, false, false, false, true);
    QCOMPARE(bare.tileAt(QPoint(1, 0)), cell(3));
    // Index 99 lies past the 8 tiles of the set, so its offset is 0, and a false last argument
    // leaves the cell unset.
    layer.fill(QRect(0, 2, 1, 1), 99, false, false, false, false);
    QCOMPARE(layer.tileAt(QPoint(0, 2)), (TileData{99, false, false, false, 0, false}));
}

void TestTileMap::setTiles()
{
    TileMap layer(1, 1);
    QSignalSpy changed(&layer, &TileMap::tilesChanged);
    TileMap::Rows rows{{cell(1), cell(2), cell(3)}, {cell(4)}, {cell(5), cell(6), cell(7), cell(8)}};
    // A new shape replaces the whole layer and emits tilesChanged once. The height follows the row
    // count and the width follows the first row, so the short row is padded with default cells and
    // the long one is cut to 5, 6, 7.
    layer.setTiles(rows);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(layer.size(), QSize(3, 3));
    // Ragged rows from damaged data are made as wide as the first.
    QCOMPARE(indexes(layer), (QList<int>{1, 2, 3, 4, 0, 0, 5, 6, 7}));
    QCOMPARE(layer.tileAt(QPoint(2, 1)), TileData());

    // No rows at all gives a 0x0 layer and still counts as a change.
    layer.setTiles({});
    QCOMPARE(layer.size(), QSize(0, 0));
    QCOMPARE(changed.count(), 2);

    // Rows without cells are still rows.
    layer.setTiles({{}, {}});
    QCOMPARE(layer.size(), QSize(0, 2));
    QCOMPARE(layer.tiles().size(), 2);
    // A column added at the end reaches both empty rows, so each row gets one default cell.
    layer.addColumn(Lumivex::End);
    QCOMPARE(layer.size(), QSize(1, 2));
    QCOMPARE(layer.tiles(), (TileMap::Rows{{TileData()}, {TileData()}}));
}

// A step's undo on a tall layer writes its own rows: the others stay as they
// are, and rows outside the layer or of another length are passed over.
void TestTileMap::setRows()
{
    auto layer = makeLayer(3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const TileMap::Rows before = layer->tiles();
    QSignalSpy changed(layer.get(), &TileMap::cellsChanged);
    // Each pair is a row number and its new cells. Row 1 differs only at column 1, where 5 becomes
    // 0. Row 5 lies outside the 3-row layer, and row 2 has 2 cells instead of 3, so both are
    // passed over. Row 0 equals what it held. The returned region is therefore the single cell (1,
    // 1), and cellsChanged fires once.
    const QRegion region = layer->setRows({{1, TileMap::Row{cell(4), cell(0), cell(6)}},
                                           {5, TileMap::Row{cell(1), cell(1), cell(1)}},
                                           {2, TileMap::Row{cell(1), cell(1)}},
                                           {0, before.at(0)}});
    QCOMPARE(indexes(*layer), (QList<int>{1, 2, 3, 4, 0, 6, 7, 8, 9}));
    QCOMPARE(region, QRegion(1, 1, 1, 1));
    QCOMPARE(changed.size(), 1);
    // Comparing data pointers shows that untouched rows keep the very buffer they had, including
    // row 0, which was handed in again unchanged.
    QCOMPARE(layer->tiles().at(0).constData(), before.at(0).constData());
    QCOMPARE(layer->tiles().at(2).constData(), before.at(2).constData());
}

void TestTileMap::updateOffsets()
{
    TileMapFixture fixture;
    fixture.tiles.setTileOffset(1, 4);
    auto layer = makeLayer(3, {0, 1, 20});
    layer->setTileSet(&fixture.tiles);
    // Offset 9 on a cell of tile 0 disagrees with the set, which gives tile 0 offset 0.
    // updateOffsets takes each cell's offset from its tile again, and index 20, past the 8 tiles,
    // gets 0.
    layer->setTile(QPoint(0, 0), cell(0, 9));
    layer->updateOffsets();
    QCOMPARE(layer->tileAt(QPoint(0, 0)).paletteOffset, 0);
    QCOMPARE(layer->tileAt(QPoint(1, 0)).paletteOffset, 4);
    QCOMPARE(layer->tileAt(QPoint(2, 0)).paletteOffset, 0);
}

void TestTileMap::adjustTileIndices_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QList<int>>("expected");
    // Cells start as 4, 5, 6, 0. Deleting tile 5 sends its cells to 0 and moves higher indexes
    // down one, so 6 becomes 5. Inserting at 5 moves 5 and above up one. Indexes below the given
    // one stay as they are. Cells of index 0 shift only when the change is at 0, and deleting tile
    // 0 keeps them at 0.
    QTest::newRow("deleted") << 5 << -1 << QList<int>{4, 0, 5, 0};
    QTest::newRow("inserted") << 5 << 1 << QList<int>{4, 6, 7, 0};
    QTest::newRow("inserted at 0") << 0 << 1 << QList<int>{5, 6, 7, 1};
    QTest::newRow("deleted 0") << 0 << -1 << QList<int>{3, 4, 5, 0};
    QTest::newRow("no change") << 5 << 0 << QList<int>{4, 5, 6, 0};
}

void TestTileMap::adjustTileIndices()
{
    QFETCH(int, index);
    QFETCH(int, delta);
    QFETCH(QList<int>, expected);
    TileMapFixture fixture;
    auto layer = makeLayer(4, {4, 5, 6, 0});
    // Cell (1, 0) carries offset 3 with rotate and flip set, values the renumbering must leave
    // alone even when the cell's index is deleted.
    layer->setTile(QPoint(1, 0), cell(5, 3, true, true, false));
    layer->setTileSet(&fixture.tiles);
    QSignalSpy changed(layer.get(), &TileMap::tilesChanged);
    layer->adjustTileIndices(index, delta);
    QCOMPARE(indexes(*layer), expected);
    // Renumbering emits no tilesChanged.
    QCOMPARE(changed.count(), 0);
    // Only the index changes.
    const TileData renumbered = layer->tileAt(QPoint(1, 0));
    QCOMPARE(renumbered.paletteOffset, 3);
    QVERIFY(renumbered.rotate && renumbered.flip && !renumbered.mirror && renumbered.set);
}

void TestTileMap::followsMovedTiles()
{
    TileMapFixture fixture(6);
    auto layer = makeLayer(6, {0, 1, 2, 3, 4, 5});
    layer->setTileSet(&fixture.tiles);
    QSignalSpy changed(layer.get(), &TileMap::tilesChanged);

    // Tile 1 moves to 4: cells keep showing the same tiles.
    fixture.tiles.moveTile(1, 4);
    // Moving tile 1 to 4 shifts tiles 2, 3 and 4 down one, so the cells holding 1, 2, 3, 4 become
    // 4, 1, 2, 3. The move runs as three neighbouring swaps, and each one emits tilesChanged.
    QCOMPARE(indexes(*layer), (QList<int>{0, 4, 1, 2, 3, 5}));
    QCOMPARE(changed.count(), 3);
    fixture.tiles.moveTile(4, 1);
    QCOMPARE(indexes(*layer), (QList<int>{0, 1, 2, 3, 4, 5}));

    // Whoever looks at the cells during or right after a move sees every swap
    // so far, whatever the order of the connections.
    QList<QList<int>> seen;
    QList<int> atEnd;
    auto early = std::make_unique<QObject>();
    TileMapFixture other(6);
    auto late = makeLayer(3, {1, 2, 4});
    // One watcher is connected before the layer is linked to the set and the other after, so both
    // orders of connection are covered.
    connect(&other.tiles, &TileSet::structureChanged, early.get(), [&] { atEnd = indexes(*late); });
    late->setTileSet(&other.tiles);
    connect(&other.tiles, &TileSet::tileSwapped, early.get(), [&] { seen << indexes(*late); });
    other.tiles.moveTile(1, 4);
    // Cells 1, 2, 4 after each swap: swapping 1 and 2 gives 2, 1, 4; swapping 2 and 3 gives 3, 1,
    // 4; swapping 3 and 4 gives 4, 1, 3.
    QCOMPARE(seen, (QList<QList<int>>{{2, 1, 4}, {3, 1, 4}, {4, 1, 3}}));
    QCOMPARE(atEnd, (QList<int>{4, 1, 3}));
    QCOMPARE(late->tileAt(QPoint(0, 0)).index, 4);
    // The exports read the moved cells too. The first two-byte cell starts with 4, and the first
    // 12-byte cell of the stream, after the 8-byte header, begins with the 4-byte index 4.
    QCOMPARE(late->toNextData().at(0), char(4));
    QCOMPARE(late->toByteArray(late->rect()).mid(8, 4), hex("00000004"));
    // A write after the move changes only its own cell; the other moved cells keep 4 and 3.
    late->setTile(QPoint(1, 0), cell(5));
    QCOMPARE(indexes(*late), (QList<int>{4, 5, 3}));

    // A layer no longer linked does not follow.
    layer->setTileSet(nullptr);
    // Moving tile 0 to 5 would renumber every cell. They stay 0 to 5 because the unlinked layer no
    // longer follows the set.
    fixture.tiles.moveTile(0, 5);
    QCOMPARE(indexes(*layer), (QList<int>{0, 1, 2, 3, 4, 5}));
}

void TestTileMap::swapTiles()
{
    auto layer = makeLayer(3, {2, 3, 4});
    QSignalSpy changed(layer.get(), &TileMap::tilesChanged);
    // Each cell of either index takes the other index, and the swap emits tilesChanged once.
    layer->swapTiles(2, 3);
    QCOMPARE(indexes(*layer), (QList<int>{3, 2, 4}));
    QCOMPARE(changed.count(), 1);
    // Neither 7 nor 8 appears in the layer, so nothing changes and nothing is emitted.
    layer->swapTiles(7, 8);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(indexes(*layer), (QList<int>{3, 2, 4}));
}

void TestTileMap::shape()
{
    auto layer = makeLayer(2, {1, 2, 3, 4});
    // Rows and columns are added or removed at Lumivex::Begin or End as default cells, and the
    // existing cells move by one. The 2x2 layer grows to 4x4 with its first four cells at (1, 1),
    // and the four removals bring back exactly 1, 2, 3, 4.
    layer->addRow(Lumivex::Begin);
    QCOMPARE(layer->size(), QSize(2, 3));
    QCOMPARE(indexes(*layer), (QList<int>{0, 0, 1, 2, 3, 4}));
    QCOMPARE(layer->tileAt(QPoint(0, 0)), TileData());
    layer->addColumn(Lumivex::End);
    QCOMPARE(indexes(*layer), (QList<int>{0, 0, 0, 1, 2, 0, 3, 4, 0}));
    layer->addColumn(Lumivex::Begin);
    layer->addRow(Lumivex::End);
    QCOMPARE(layer->size(), QSize(4, 4));
    QCOMPARE(layer->tileAt(QPoint(1, 1)), cell(1));
    layer->removeRow(Lumivex::Begin);
    layer->removeColumn(Lumivex::End);
    layer->removeColumn(Lumivex::Begin);
    layer->removeRow(Lumivex::End);
    QCOMPARE(indexes(*layer), (QList<int>{1, 2, 3, 4}));

    // Removing from a 0x0 layer leaves it 0x0. Adding a column and then a row gives one default
    // cell, so a row added later takes the current width.
    TileMap empty(0, 0);
    empty.removeRow(Lumivex::End);
    empty.removeColumn(Lumivex::Begin);
    QCOMPARE(empty.size(), QSize(0, 0));
    empty.addColumn(Lumivex::End);
    empty.addRow(Lumivex::End);
    QCOMPARE(empty.size(), QSize(1, 1));
    QCOMPARE(empty.tiles(), TileMap::Rows(1, TileMap::Row(1)));
}

void TestTileMap::resize_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QPoint>("moved");

    // On each axis the expected shift is the new size minus the old one: all of it for right or
    // bottom, none of it for left, top or no flag, and half of it, truncated toward zero, for
    // centre. For example, 4 to 2 centred moves -1, 2 to 5 centred moves 1, and 3 to 0 centred
    // moves (0 - 3) / 2 = -1.
    const int centre = Qt::AlignCenter;
    const int farSide = Qt::AlignRight | Qt::AlignBottom;
    const int nearSide = Qt::AlignLeft | Qt::AlignTop;
    QTest::newRow("shrink centred") << QSize(4, 4) << QSize(2, 2) << centre << QPoint(-1, -1);
    QTest::newRow("grow centred") << QSize(2, 2) << QSize(5, 5) << centre << QPoint(1, 1);
    QTest::newRow("shrink right bottom") << QSize(4, 4) << QSize(2, 2) << farSide << QPoint(-2, -2);
    QTest::newRow("grow right bottom") << QSize(2, 2) << QSize(5, 4) << farSide << QPoint(3, 2);
    QTest::newRow("shrink left top") << QSize(4, 4) << QSize(2, 3) << nearSide << QPoint(0, 0);
    QTest::newRow("grow left top") << QSize(2, 2) << QSize(5, 5) << nearSide << QPoint(0, 0);
    QTest::newRow("no flags acts as left top") << QSize(4, 4) << QSize(6, 1) << 0 << QPoint(0, 0);
    QTest::newRow("centre wins over right")
        << QSize(4, 4) << QSize(1, 1) << int(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom)
        << QPoint(-1, -1);
    QTest::newRow("mixed axes") << QSize(3, 3) << QSize(6, 1) << int(Qt::AlignRight | Qt::AlignVCenter)
                                << QPoint(3, -1);
    QTest::newRow("same size") << QSize(3, 2) << QSize(3, 2) << farSide << QPoint(0, 0);
    QTest::newRow("to nothing") << QSize(3, 2) << QSize(0, 0) << centre << QPoint(-1, -1);
}

void TestTileMap::resize()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(int, alignment);
    QFETCH(QPoint, moved);

    // Cell (x, y) of the old layer holds index 10 y + x + 1.
    QList<int> values;
    for (int y = 0; y < from.height(); ++y) {
        for (int x = 0; x < from.width(); ++x)
            values << 10 * y + x + 1;
    }
    auto layer = makeLayer(from.width(), values);
    // resize returns how far the old cells moved, and the size and row list must both match the
    // new shape.
    QCOMPARE(layer->resize(to, Qt::Alignment(alignment)), moved);
    QCOMPARE(layer->size(), to);
    QCOMPARE(layer->tiles().size(), to.height());
    for (int y = 0; y < to.height(); ++y) {
        QCOMPARE(layer->tiles().at(y).size(), to.width());
        for (int x = 0; x < to.width(); ++x) {
            // Reverse mapping: a new cell (x, y) holds the old cell at (x, y) minus the shift, or
            // a default cell where that point lies outside the old size.
            const QPoint old = QPoint(x, y) - moved;
            const TileData expected = QRect(QPoint(0, 0), from).contains(old)
                                          ? cell(10 * old.y() + old.x() + 1)
                                          : TileData();
            QCOMPARE(layer->tileAt(QPoint(x, y)), expected);
        }
    }
}

// The rows of a layer never drawn on share their cells, and keep sharing
// them when it is resized; a cell written afterwards is in its row alone.
void TestTileMap::resizeBlankRows()
{
    TileMap layer(3, 5);
    layer.setTile(QPoint(1, 2), cell(7));
    // AlignRight on 3 to 5 columns moves cells two to the right, so the drawn cell goes from (1,
    // 2) to (3, 2). The write at (0, 3) afterwards must show in row 3 only.
    QCOMPARE(layer.resize(QSize(5, 5), Qt::AlignRight), QPoint(2, 0));
    layer.setTile(QPoint(0, 3), cell(4));
    TileMap::Rows expected(5, TileMap::Row(5));
    expected[2][3] = cell(7);
    expected[3][0] = cell(4);
    QCOMPARE(layer.tiles(), expected);

    // Rows dropped at the top and a new width: a blank row stays blank,
    // whatever row above it was drawn on.
    TileMap dropped(3, 5);
    dropped.setTile(QPoint(1, 2), cell(7));
    // AlignBottom drops the top two of five rows, so the drawn row 2 becomes row 0. With no
    // horizontal flag the extra column goes on the right, and the cell stays at x 1.
    QCOMPARE(dropped.resize(QSize(4, 3), Qt::AlignBottom), QPoint(0, -2));
    TileMap::Rows kept(3, TileMap::Row(4));
    kept[0][1] = cell(7);
    QCOMPARE(dropped.tiles(), kept);
}

void TestTileMap::cellStream()
{
    TileMapFixture fixture;
    TileMap layer(3, 2);
    layer.setTile(QPoint(0, 0), cell(300, 5, true, false, true));
    layer.setTile(QPoint(2, 1), TileData{-2, false, true, false, 15, false});
    const QByteArray stream = layer.toByteArray(layer.rect());
    // A 3x2 stream is an 8-byte header, 12 bytes per cell and a 16-byte tile set id: 8 + 6 * 12 +
    // 16 = 96.
    QCOMPARE(stream.size(), 96);
    // The header holds the row count 2 and then the column count 3, each as a 4-byte big-endian
    // int.
    QCOMPARE(stream.left(8), hex("0000000200000003"));
    QCOMPARE(stream.mid(8, 12), hex("0000012c 01 00000005 01 00 01"));
    QCOMPARE(stream.mid(20, 12), QByteArray(12, 0));
    // Cell (2, 1) is the sixth in row order, so it starts at 8 + 5 * 12. Its index -2 is written
    // as is, and the unset cell is still written from its fields.
    QCOMPARE(stream.mid(8 + 5 * 12, 12), hex("fffffffe 00 0000000f 00 01 00"));
    // With no tile set linked, the 16 id bytes are zero.
    QCOMPARE(stream.right(16), QByteArray(16, 0));

    layer.setTileSet(&fixture.tiles);
    // Once a set is linked, the last 16 bytes are its id in RFC 4122 byte order.
    QCOMPARE(layer.toByteArray(layer.rect()).right(16), fixture.tiles.id().toRfc4122());

    // A cell of the rectangle outside the layer is written as zeros.
    const QByteArray part = layer.toByteArray(QRect(2, 1, 2, 1));
    // Two cells make 8 + 2 * 12 + 16 = 48 bytes, with a header of 1 row and 2 columns. The second
    // cell, at (3, 1), lies outside the layer.
    QCOMPARE(part.size(), 48);
    QCOMPARE(part.left(8), hex("0000000100000002"));
    QCOMPARE(part.mid(8, 12), hex("fffffffe 00 0000000f 00 01 00"));
    QCOMPARE(part.mid(20, 12), QByteArray(12, 0));

    // Reaching out on every side, or lying wholly beside the layer: cell for
    // cell what the layer holds there.
    for (const QRect &around : {QRect(-1, -1, 5, 4), QRect(3, 0, 2, 2), QRect(-2, 1, 2, 1)}) {
        const QByteArray all = layer.toByteArray(around);
        QCOMPARE(all.size(), 8 + 12 * around.width() * around.height() + 16);
        for (int y = 0; y < around.height(); ++y)
            for (int x = 0; x < around.width(); ++x) {
                const QPoint at = around.topLeft() + QPoint(x, y);
                // Each point inside the layer is compared with the 12 cell bytes of a one-cell
                // stream taken at that point.
                const QByteArray expected = layer.rect().contains(at)
                    ? layer.toByteArray(QRect(at, QSize(1, 1))).mid(8, 12)
                    : QByteArray(12, 0);
                QCOMPARE(all.mid(8 + 12 * (y * around.width() + x), 12), expected);
            }
    }
    // In the rectangle from (-1, -1), 5 wide, slot 6 = 1 * 5 + 1 is layer cell (0, 0), the cell of
    // index 300.
    QCOMPARE(layer.toByteArray(QRect(-1, -1, 5, 4)).mid(8 + 12 * 6, 12), hex("0000012c 01 00000005 01 00 01"));
}

void TestTileMap::cellStreamRoundTrip()
{
    TileMap layer(3, 2);
    layer.setTile(QPoint(0, 0), cell(300, 5, true, false, true));
    layer.setTile(QPoint(1, 1), TileData{7, true, true, true, 2, false});
    QObject parent;
    // fromByteArray returns a new layer owned by the given parent, so the QObject on the stack
    // deletes every layer read in this test.
    TileMap *read = TileMap::fromByteArray(layer.toByteArray(layer.rect()), &parent);
    QCOMPARE(read->parent(), &parent);
    QCOMPARE(read->size(), QSize(3, 2));
    QCOMPARE(read->tiles(), layer.tiles());

    // Extra bytes after the id are ignored; a stream that stops after its cells is whole.
    const QByteArray stream = layer.toByteArray(layer.rect());
    QCOMPARE(TileMap::fromByteArray(stream + "junk", &parent)->tiles(), layer.tiles());
    // 80 = 8 + 6 * 12 bytes: the header and the cells without the id.
    QCOMPARE(TileMap::fromByteArray(stream.left(80), &parent)->tiles(), layer.tiles());

    // Rows that repeat one another read the same, and stay apart when edited.
    TileMap repeated(2, 3);
    // Rows 0 and 1 hold the same four cells and row 2 stays default, so the reader may let equal
    // rows share. An edit at (1, 1) must then leave row 0 as it was.
    repeated.fill(QRect(0, 0, 2, 2), 4, true, false, false, true);
    TileMap *copy = TileMap::fromByteArray(repeated.toByteArray(repeated.rect()), &parent);
    QCOMPARE(copy->tiles(), repeated.tiles());
    QVERIFY(copy->setTile(QPoint(1, 1), cell(9, 0, false, false, false)));
    QCOMPARE(copy->tileAt(QPoint(1, 0)), repeated.tileAt(QPoint(1, 0)));
    QCOMPARE(copy->tileAt(QPoint(1, 1)), cell(9, 0, false, false, false));
    QCOMPARE(copy->tileAt(QPoint(1, 2)), TileData());

    // Any non-zero flag byte reads as true.
    QByteArray flags = hex("00000001 00000001 00000003 07 00000001 ff 02 80 0000");
    const TileData loose = TileMap::fromByteArray(flags, &parent)->tileAt(QPoint(0, 0));
    QCOMPARE(loose, cell(3, 1, true, true, true));
}

// A layer large enough to be read on several threads: every cell arrives, and
// rows that repeat the one above, also where one thread's rows meet the next
// one's, are shared until edited.
void TestTileMap::largeCellStreamRoundTrip()
{
    constexpr int Width = 1500;
    constexpr int Height = 1400;
    TileMap::Rows rows(Height);
    // Only every third row is built, and the two rows after it copy it, so the 1400 rows have 467
    // distinct contents.
    for (int y = 0; y < Height; ++y) {
        if (y % 3 != 0) {
            rows[y] = rows[y - 1];
            continue;
        }
        TileMap::Row row(Width);
        for (int x = 0; x < Width; ++x)
            row[x] = TileData{(x * 7 + y) % 512, x % 2 == 0, y % 2 == 0, (x + y) % 3 == 0, (x / 3 + y) % 16, x % 5 != 0};
        rows[y] = row;
    }
    TileMap layer(Width, Height);
    layer.setTiles(rows);
    QObject parent;
    TileMap *read = TileMap::fromByteArray(layer.toByteArray(layer.rect()), &parent);
    QCOMPARE(read->size(), QSize(Width, Height));
    QVERIFY(read->tiles() == rows);
    // Each checked row copies the row above it: 175, 700, 1000 and 1399 leave remainder 1 when
    // divided by 3, and 350 leaves 2. Writing row y must therefore leave row y - 1 alone at points
    // spread over the whole height.
    for (const int y : {175, 350, 700, 1000, Height - 1}) {
        QVERIFY(read->setTile(QPoint(4, y), cell(9, 0, false, false, false)));
        QCOMPARE(read->tileAt(QPoint(4, y - 1)), rows.at(y - 1).at(4));
        QCOMPARE(read->row(y - 1), rows.at(y - 1));
    }
}

void TestTileMap::layerWithoutCellsRoundTrip_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("no columns") << QSize(0, 2);
    QTest::newRow("no rows") << QSize(3, 0);
    QTest::newRow("neither") << QSize(0, 0);
    // 65535 rows and no columns is the tallest layer without cells that reads back; forgedStreams
    // gives 0x0 for 65536.
    QTest::newRow("largest side without cells") << QSize(0, 65535);
}

void TestTileMap::layerWithoutCellsRoundTrip()
{
    QFETCH(QSize, size);
    TileMap layer(size.width(), size.height());
    const QByteArray stream = layer.toByteArray(layer.rect());
    // Without cells the stream is just the 8-byte header and the 16-byte id.
    QCOMPARE(stream.size(), 8 + 16);
    QObject parent;
    TileMap *read = TileMap::fromByteArray(stream, &parent);
    QCOMPARE(read->size(), size);
    QCOMPARE(read->tiles().size(), size.height());
    // Adding cells again gives every row its cell.
    read->addColumn(Lumivex::End);
    read->addRow(Lumivex::End);
    QCOMPARE(read->size(), size + QSize(1, 1));
    QCOMPARE(read->tiles().size(), size.height() + 1);
    QCOMPARE(read->tiles().last().size(), size.width() + 1);
    QCOMPARE(read->tiles().first().size(), size.width() + 1);
}

void TestTileMap::forgedStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QSize>("size");
    QTest::newRow("empty") << QByteArray() << QSize(0, 0);
    // A missing or negative count reads as 0: the other count stays, without cells.
    QTest::newRow("cut inside the header") << hex("000000020000") << QSize(0, 2);
    QTest::newRow("header only") << hex("0000000200000003") << QSize(0, 0);
    // One row of two cells needs 24 cell bytes, and only 23 are given.
    QTest::newRow("cut inside the cells") << hex("00000001 00000002") + QByteArray(23, 1) << QSize(0, 0);
    // 0x7fffffff rows and columns ask for far more cells than 64 bytes hold.
    QTest::newRow("huge counts") << hex("7fffffff 7fffffff") + QByteArray(64, 0) << QSize(0, 0);
    // 2^30 times 2^30 overflows a 32-bit product, and the 24 bytes back two cells at most.
    QTest::newRow("product overflows") << hex("40000000 40000000") + QByteArray(24, 0) << QSize(0, 0);
    // 0xffffffff reads as -1 rows, so the height is 0 while the width 2 stays.
    QTest::newRow("negative rows") << hex("ffffffff 00000002") + QByteArray(40, 0) << QSize(2, 0);
    QTest::newRow("negative columns") << hex("00000001 80000000") + QByteArray(40, 0) << QSize(0, 1);
    QTest::newRow("no rows, huge columns") << hex("00000000 7fffffff") << QSize(0, 0);
    QTest::newRow("no columns, huge rows") << hex("7fffffff 00000000") << QSize(0, 0);
    // 0x00010000 is 65536 rows, one more than the 65535 that layerWithoutCellsRoundTrip reads
    // back.
    QTest::newRow("no columns, one row too many") << hex("00010000 00000000") << QSize(0, 0);
}

void TestTileMap::forgedStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(QSize, size);
    QObject parent;
    // Counts that the bytes do not back give a layer without cells, not a huge allocation.
    TileMap *layer = TileMap::fromByteArray(stream, &parent);
    QVERIFY(layer);
    QCOMPARE(layer->size(), size);
    QCOMPARE(layer->tiles().size(), size.height());
    // The returned layer must still grow normally, which needs its row list to agree with its
    // size.
    layer->addRow(Lumivex::End);
    layer->addColumn(Lumivex::End);
    QCOMPARE(layer->size(), size + QSize(1, 1));
}

void TestTileMap::clipboard()
{
    // A size of (-1, -1) marks no clipboard tiles, both for a null pointer and for data without
    // the layer's format.
    QCOMPARE(TileMap::fromMimeData(nullptr).size, QSize(-1, -1));
    QMimeData other;
    other.setText("tiles");
    const TileMap::ClipboardTiles none = TileMap::fromMimeData(&other);
    QCOMPARE(none.size, QSize(-1, -1));
    QVERIFY(none.cells.isEmpty());
    QVERIFY(none.tileSetId.isNull());

    TileMapFixture fixture;
    auto layer = makeLayer(3, {1, 2, 3, 4, 5, 6});
    layer->setTileSet(&fixture.tiles);
    // The record under lumivex-map-toNextData is the stream toByteArray writes for the same
    // rectangle, so it carries the tile set id.
    const std::unique_ptr<QMimeData> mime = layer->mimeData(QRect(1, 0, 2, 2));
    QVERIFY(mime->hasFormat("lumivex-map-toNextData"));
    QCOMPARE(mime->data("lumivex-map-toNextData"), layer->toByteArray(QRect(1, 0, 2, 2)));
    const TileMap::ClipboardTiles tiles = TileMap::fromMimeData(mime.get());
    QCOMPARE(tiles.size, QSize(2, 2));
    QCOMPARE(tiles.tileSetId, fixture.tiles.id());
    // Columns 1 and 2 of a 3-wide layer holding 1 to 6 give cells 2, 3 and 5, 6 in row order.
    QCOMPARE(tiles.cells, (QList<TileData>{cell(2), cell(3), cell(5), cell(6)}));
    // The paste tool's check reads the size and the tile set without the cells.
    const TileMap::ClipboardTiles shape = TileMap::clipboardShape(mime.get());
    QCOMPARE(shape.size, QSize(2, 2));
    QCOMPARE(shape.tileSetId, fixture.tiles.id());
    QVERIFY(shape.cells.isEmpty());
}

void TestTileMap::forgedClipboard_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QSize>("size");
    // Two by two cells need 48 bytes but only 40 are given. A clipboard record whose cells the
    // bytes do not back reads as no tiles, size (-1, -1).
    QTest::newRow("short") << hex("00000002 00000002") + QByteArray(40, 0) << QSize(-1, -1);
    QTest::newRow("huge counts") << hex("7fffffff 7fffffff") + QByteArray(16, 0) << QSize(-1, -1);
    // A header cut short reads as 0x0, not as (-1, -1).
    QTest::newRow("cut inside the header") << hex("0000") << QSize(0, 0);
    // -2 rows read as 0 while the 3 columns stay.
    QTest::newRow("negative rows") << hex("fffffffe 00000003") + QByteArray(16, 0) << QSize(3, 0);
}

void TestTileMap::forgedClipboard()
{
    QFETCH(QByteArray, record);
    QFETCH(QSize, size);
    QMimeData mime;
    mime.setData("lumivex-map-toNextData", record);
    const TileMap::ClipboardTiles tiles = TileMap::fromMimeData(&mime);
    QCOMPARE(tiles.size, size);
    QVERIFY(tiles.cells.isEmpty());
    QCOMPARE(TileMap::clipboardShape(&mime).size, size);

    auto layer = makeLayer(2, {1, 2, 3, 4});
    const TileMap::Rows before = layer->tiles();
    // None of these records may change the layer when pasted.
    layer->paste(QPoint(0, 0), &mime);
    QCOMPARE(layer->tiles(), before);
}

void TestTileMap::paste()
{
    auto source = makeLayer(2, {1, 2, 3, 4});
    source->setTile(QPoint(1, 1), TileData{4, false, true, false, 9, false});
    const std::unique_ptr<QMimeData> mime = source->mimeData(source->rect());

    TileMap layer(3, 3);
    // Pasting at (-1, 0) drops the source's left column, and its right column, 2 over 4, lands in
    // column 0.
    layer.paste(QPoint(-1, 0), mime.get());
    QCOMPARE(indexes(layer), (QList<int>{2, 0, 0, 4, 0, 0, 0, 0, 0}));
    // Cells are stored as they are, set flag and offset included.
    QCOMPARE(layer.tileAt(QPoint(0, 1)), (TileData{4, false, true, false, 9, false}));

    // At (2, 2) only the source's top-left cell, index 1, fits inside the layer.
    layer.paste(QPoint(2, 2), mime.get());
    QCOMPARE(layer.tileAt(QPoint(2, 2)), cell(1));

    QMimeData empty;
    // An empty QMimeData and a null pointer both leave the layer unchanged.
    layer.paste(QPoint(0, 0), &empty);
    layer.paste(QPoint(0, 0), nullptr);
    QCOMPARE(layer.tileAt(QPoint(2, 2)), cell(1));
}

void TestTileMap::pasteAfterTileChanges_data()
{
    QTest::addColumn<QString>("record");   // "copied", "elsewhere" or "older copy"
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<int>>("pasted");   // -1: an empty cell

    // Source cells are 2, 5, 6, 7 in an 8-tile set. Deleting 0 moves every index down one.
    // Deleting 5 empties its cell and moves 6 and 7 down. Inserting at 3 moves indexes 3 and above
    // up. Moving 7 to 0 sends 7 to 0 and moves 0 to 6 up one.
    QTest::newRow("unchanged") << "copied" << "none" << QList<int>{2, 5, 6, 7};
    QTest::newRow("first tile deleted") << "copied" << "delete 0" << QList<int>{1, 4, 5, 6};
    QTest::newRow("copied tile deleted") << "copied" << "delete 5" << QList<int>{2, -1, 5, 6};
    QTest::newRow("tile inserted") << "copied" << "insert 3" << QList<int>{2, 6, 7, 8};
    QTest::newRow("last tile moved first") << "copied" << "move 7 0" << QList<int>{3, 6, 7, 0};
    // Numbers that cannot be followed are kept, but never past the last tile.
    QTest::newRow("record from elsewhere") << "elsewhere" << "delete 0" << QList<int>{2, 5, 6, -1};
    QTest::newRow("record of an older copy") << "older copy" << "delete 0" << QList<int>{2, 5, 6, -1};
}

// A paste shows the tiles that were copied, whatever the tile set went through since.
void TestTileMap::pasteAfterTileChanges()
{
    QFETCH(QString, record);
    QFETCH(QString, change);
    QFETCH(QList<int>, pasted);
    TileMapFixture f;
    auto source = makeLayer(4, {2, 5, 6, 7});
    source->setTileSet(&f.tiles);
    std::unique_ptr<QMimeData> mime = source->mimeData(source->rect());
    // mimeData puts both the plain MimeType record and the CopyMimeType record on the data.
    QVERIFY(mime->hasFormat(TileMap::CopyMimeType));
    if (record == "elsewhere") {
        auto foreign = std::make_unique<QMimeData>();
        // Only the MimeType record is carried over, as with a copy made elsewhere.
        foreign->setData(TileMap::MimeType, mime->data(TileMap::MimeType));
        mime = std::move(foreign);
    } else if (record == "older copy") {
        // A second copy, whose result is thrown away, turns the first one into the older copy.
        source->mimeData(QRect(0, 0, 1, 1));
    }
    const QStringList words = change.split(' ');
    if (words.first() == "delete")
        f.tiles.deleteTile(words.at(1).toInt());
    else if (words.first() == "insert")
        f.tiles.insertTile(words.at(1).toInt());
    else if (words.first() == "move")
        f.tiles.moveTile(words.at(1).toInt(), words.at(2).toInt());

    TileMap target(5, 1);
    target.setTileSet(&f.tiles);
    // Cell (4, 0) lies past the four pasted cells and must keep cell(3).
    target.setTile(QPoint(4, 0), cell(3));
    target.paste(QPoint(0, 0), mime.get());
    QList<TileData> expected;
    for (const int index : pasted)
        expected << (index < 0 ? TileData() : cell(index));
    expected << cell(3);
    QCOMPARE(target.tiles().first(), expected);
}

void TestTileMap::nextData()
{
    TileMap layer(2, 2);
    layer.setTile(QPoint(0, 0), cell(300, 5, true, false, true));
    layer.setTile(QPoint(1, 0), cell(255, 15, false, true, false));
    // Empty cells are written from what they hold.
    layer.setTile(QPoint(0, 1), TileData{1, false, false, true, 0, false});
    // Each cell takes two bytes in row order, with no header, so the 2x2 layer gives 8 bytes.
    QCOMPARE(layer.toNextData(), hex("2c5b ff f4 0108 0000"));

    // 40 x 32 = 1280 cells give 2560 bytes, and a 0x0 layer gives none.
    QCOMPARE(TileMap(40, 32).toNextData().size(), 2560);
    QCOMPARE(TileMap(0, 0).toNextData().size(), 0);
}

void TestTileMap::render()
{
    TileMapFixture fixture;
    TileMap layer(3, 2);
    layer.setTileSet(&fixture.tiles);
    layer.setTile(QPoint(0, 0), cell(2, 1));
    layer.setTile(QPoint(1, 0), cell(3, 0, true, false, false));
    layer.setTile(QPoint(2, 1), TileData{4, false, false, false, 0, false});

    const QImage image = layer.render();
    // Each cell becomes 8x8 pixels of palette indexes, so 3x2 cells give 24x16, with the palette's
    // colour table.
    QCOMPARE(image.size(), QSize(24, 16));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.colorTable(), fixture.palette.colourTable());
    QCOMPARE(block(image, 0, 0), tileBytes(fixture.tiles.tileImage(2, false, false, false, 1)));
    QCOMPARE(block(image, 1, 0), tileBytes(fixture.tiles.tileImage(3, true, false, false, 0)));
    // An empty cell is index 0 even though its index names a tile.
    QCOMPARE(block(image, 2, 1), QByteArray(64, 0));
    // Cell (0, 1) was never written.
    QCOMPARE(block(image, 0, 1), QByteArray(64, 0));
    // Byte 9 of the block is pixel (1, 1) of tile 2, value 2, drawn with offset 1 as 0x12. Byte 1
    // is pixel (1, 0), value 15, drawn as 0x1F. A pixel is thus offset * 16 plus the tile's value.
    QCOMPARE(block(image, 0, 0).at(9), char(0x12));
    QCOMPARE(block(image, 0, 0).at(1), char(0x1F));
}

void TestTileMap::renderDrawsEachKeyOnce()
{
    TileMapFixture fixture;
    TileMap layer(4, 1);
    layer.setTileSet(&fixture.tiles);
    layer.setTile(QPoint(0, 0), cell(2, 1));
    layer.setTile(QPoint(3, 0), cell(2, 1));
    layer.render();
    // Two cells of the same index, offset and flags share one cached image, and the two default
    // cells add none.
    QCOMPARE(layer.tileImageCache().count(), 1);

    layer.setTile(QPoint(1, 0), cell(2, 1, false, true, false));
    layer.render();
    // Changing one flag makes a second key.
    QCOMPARE(layer.tileImageCache().count(), 2);
}

void TestTileMap::setTilePatchesRendering()
{
    TileMapFixture fixture;
    auto layer = makeLayer(3, {1, 1, 1});
    layer->setTileSet(&fixture.tiles);
    // image() at 8 pixels a cell with transparent -1 gives the plain rendering. Building it here
    // gives the later edit an existing rendering to patch.
    QCOMPARE(block(layer->image(layer->rect(), 8, -1), 2, 0), tileBytes(fixture.tiles.tileImage(1, false, false, false, 0)));

    // Tile 1 changes without an announcement, so only a full rendering would show it
    // in the other cells; a patch redraws the painted cell alone.
    fixture.tiles.image(1)->fill(9);
    QVERIFY(layer->setTile(QPoint(0, 0), cell(2, 3, false, false, true)));
    const QImage image = layer->image(layer->rect(), 8, -1);
    QCOMPARE(block(image, 0, 0), tileBytes(fixture.tiles.tileImage(2, false, false, true, 3)));
    // Cell (1, 0) still shows tile 1 as first drawn: value 1 everywhere except pixel (1, 0), which
    // is 15.
    QCOMPARE(block(image, 1, 0), QByteArray(64, 1).replace(1, 1, QByteArray(1, 15)));

    // Clearing a cell's set flag blanks it.
    QVERIFY(layer->setTile(QPoint(0, 0), TileData{2, false, false, true, 3, false}));
    QCOMPARE(block(layer->image(layer->rect(), 8, -1), 0, 0), QByteArray(64, 0));
}

void TestTileMap::setTilesWritesOnlyChangedCells_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPoint>>("changed");
    QTest::addColumn<bool>("patched");

    QTest::newRow("nothing") << QSize(4, 3) << QList<QPoint>{} << true;
    QTest::newRow("two cells") << QSize(4, 3) << QList<QPoint>{{1, 0}, {3, 2}} << true;
    QList<QPoint> all;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 70; ++x)
            all << QPoint(x, y);
    // 70 x 70 = 4900 changed cells go past what patchedSince lists, so it returns no value.
    QTest::newRow("more cells than are patched") << QSize(70, 70) << all << false;
}

// An undo hands a layer of the same shape back: only the cells that differ
// are written, reported and patched into the rendering.
void TestTileMap::setTilesWritesOnlyChangedCells()
{
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, changed);
    QFETCH(bool, patched);
    TileMapFixture fixture;
    auto layer = makeLayer(size.width(), QList<int>(size.width() * size.height(), 1));
    layer->setTileSet(&fixture.tiles);
    // The rendering key taken before the change lets patchedSince list the cells patched since
    // then.
    const qint64 key = layer->renderingKey();
    TileMap::Rows rows = layer->tiles();
    QRegion expected;
    for (const QPoint &at : changed) {
        rows[at.y()][at.x()] = cell(2, 0, true);
        expected += QRect(at, QSize(1, 1));
    }

    QSignalSpy cells(layer.get(), &TileMap::cellsChanged);
    QSignalSpy whole(layer.get(), &TileMap::tilesChanged);
    // The shape is the same, so setTiles returns the region of differing cells and emits
    // cellsChanged with that region's bounding rectangle instead of tilesChanged.
    QCOMPARE(layer->setTiles(rows), expected);
    QCOMPARE(layer->tiles(), rows);
    QCOMPARE(whole.count(), 0);
    QCOMPARE(cells.count(), changed.isEmpty() ? 0 : 1);
    if (!changed.isEmpty())
        QCOMPARE(cells.at(0).at(0).toRect(), expected.boundingRect());
    const std::optional<QList<QPoint>> patches = layer->patchedSince(key);
    QCOMPARE(patches.has_value(), patched);
    if (patched)
        QCOMPARE(*patches, changed);

    TileMap fresh(size.width(), size.height());
    fresh.setTileSet(&fixture.tiles);
    fresh.setTiles(rows);
    // The patched rendering must equal one built from scratch out of the same rows.
    QCOMPARE(layer->image(layer->rect(), 8, -1), fresh.image(fresh.rect(), 8, -1));
}

void TestTileMap::rowsWrittenInPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("a few cells patched") << QSize(4, 3) << QList<int>{1};
    QTest::newRow("more cells than are patched") << QSize(70, 70) << QList<int>{0, 1, 2, 40, 69};
    // Unordered and repeated rows must still give one report covering each listed row.
    QTest::newRow("rows listed out of order and twice") << QSize(4, 6) << QList<int>{4, 1, 4, 0, 2, 1};
}

// Rows lent out and written in place come back reported and drawn, while a
// copy an undo step holds keeps the rows as they were.
void TestTileMap::rowsWrittenInPlace()
{
    QFETCH(QSize, size);
    QFETCH(QList<int>, rows);
    TileMapFixture fixture;
    auto layer = makeLayer(size.width(), QList<int>(size.width() * size.height(), 1));
    layer->setTileSet(&fixture.tiles);
    // Rendering first leaves an existing rendering for the rows taken back to patch.
    layer->image(layer->rect(), 8, -1);
    // A copy of the kind an undo step holds, taken before the rows are lent.
    const TileMap::Rows held = layer->tiles();

    TileMap::Rows lent = layer->lendRows();
    TileMap::WrittenRows written;
    QRegion expected;
    for (const int y : rows) {
        // The last cell of each listed row is written, and the reported region is every listed row
        // in full.
        lent[y][size.width() - 1] = cell(2, 0, true);
        written.push_back(y);
        expected += QRect(0, y, size.width(), 1);
    }
    const TileMap::Rows after = lent;
    QSignalSpy cells(layer.get(), &TileMap::cellsChanged);
    QSignalSpy whole(layer.get(), &TileMap::tilesChanged);
    // takeBackRows takes the rows back by move and returns the region of the rows named in
    // written.
    QCOMPARE(layer->takeBackRows(std::move(lent), written), expected);
    QCOMPARE(layer->tiles(), after);
    // Comparing with a fresh all-1 layer shows that writing the lent rows did not reach the held
    // copy.
    QCOMPARE(held, makeLayer(size.width(), QList<int>(size.width() * size.height(), 1))->tiles());
    QCOMPARE(whole.count(), 0);
    QCOMPARE(cells.count(), 1);
    QCOMPARE(cells.at(0).at(0).toRect(), expected.boundingRect());

    TileMap fresh(size.width(), size.height());
    fresh.setTileSet(&fixture.tiles);
    fresh.setTiles(after);
    QCOMPARE(layer->image(layer->rect(), 8, -1), fresh.image(fresh.rect(), 8, -1));
}

void TestTileMap::cellPictureDrawsAsImage_data()
{
    QTest::addColumn<QRect>("cells");
    QTest::addColumn<int>("transparent");
    QTest::addColumn<bool>("tiles");
    // Transparent -1 makes no colour transparent; 5 makes colour 5 of each 16-colour bank
    // transparent, as scaledImage shows.
    QTest::newRow("whole layer") << QRect(0, 0, 4, 3) << -1 << true;
    QTest::newRow("part, colour 5 transparent") << QRect(1, 1, 2, 2) << 5 << true;
    QTest::newRow("past every edge") << QRect(-2, -1, 7, 6) << -1 << true;
    QTest::newRow("outside the layer") << QRect(6, 0, 2, 2) << -1 << true;
    QTest::newRow("no tile set") << QRect(0, 0, 4, 3) << -1 << false;
}

// What copying as an image draws apart from the layer is what image() gives,
// pixel for pixel and colour for colour (empty cells, cells of tiles the set
// does not hold, orientations, palette offsets and cells outside the layer
// included), and a change of the layer after it was taken reaches none of it.
void TestTileMap::cellPictureDrawsAsImage()
{
    QFETCH(QRect, cells);
    QFETCH(int, transparent);
    QFETCH(bool, tiles);
    TileMapFixture fixture;
    auto layer = makeLayer(4, {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5});
    layer->setTile(QPoint(1, 0), cell(3, 2, true, false, true));
    layer->setTile(QPoint(2, 1), cell(5, 1, false, true, false));
    // Tile 40 is not among the 8 tiles of the set.
    layer->setTile(QPoint(3, 1), cell(40));
    TileData unset = cell(6);
    unset.set = false;
    layer->setTile(QPoint(0, 2), unset);
    if (tiles)
        layer->setTileSet(&fixture.tiles);

    // The picture draws at CellPixels a cell, so image() at that scale gives the expected output.
    const QImage expected = layer->image(cells, TileMap::CellPixels, transparent);
    const std::shared_ptr<const TileMap::CellPicture> picture = layer->cellPicture(cells, transparent);
    QVERIFY(picture);
    // Edits after the picture is taken, including shrinking the layer to 2x2, must not reach it.
    layer->setTile(QPoint(1, 1), cell(7, 3));
    layer->resize(QSize(2, 2), Qt::AlignLeft | Qt::AlignTop);
    std::atomic<int> rows = 0;
    // draw counts the rows it finishes in the atomic, one for each cell row.
    const QImage drawn = picture->draw(nullptr, &rows);
    QCOMPARE(rows.load(), cells.height());
    QCOMPARE(drawn.size(), expected.size());
    QCOMPARE(drawn.format(), QImage::Format_Indexed8);
    for (int y = 0; y < drawn.height(); ++y)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(drawn.constScanLine(y)), drawn.width()),
                 QByteArray(reinterpret_cast<const char *>(expected.constScanLine(y)), expected.width()));
    // Every picture handed out for drawing has colours.
    QCOMPARE(drawn.colorTable(), tiles ? expected.colorTable() : QList<QRgb>({qRgb(0, 0, 0)}));

    std::atomic<bool> cancelled = true;
    // With the cancel flag already set, draw gives a null image.
    QVERIFY(picture->draw(&cancelled).isNull());
}

void TestTileMap::scaledImage()
{
    TileMapFixture fixture;
    auto layer = makeLayer(3, {1, 2, 3});
    layer->setTileSet(&fixture.tiles);

    // Cells 1 and 2 at 32 pixels a cell give 2 x 32 by 32, with each source pixel a 4x4 block
    // since 32 / 8 = 4.
    const QImage image = layer->image(QRect(1, 0, 2, 1), 32, 5);
    QCOMPARE(image.size(), QSize(64, 32));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.colorTable().size(), 256);
    for (int i = 0; i < 256; ++i) {
        // Transparent 5 clears the alpha of entries 5, 21, 37 and so on, one per 16-colour bank,
        // and leaves the RGB as the palette has it.
        QCOMPARE(qAlpha(image.color(i)), i % 16 == 5 ? 0 : 255);
        QCOMPARE(image.color(i) & 0xFFFFFF, fixture.palette.colourTable().at(i) & 0xFFFFFF);
    }
    // Each source pixel became a 4x4 block.
    QCOMPARE(image.pixelIndex(0, 0), 2);
    QCOMPARE(image.pixelIndex(7, 3), 15);
    QCOMPARE(image.pixelIndex(32, 31), 3);

    // Without a transparent colour every entry is opaque.
    const QImage opaque = layer->image(layer->rect(), 8, -1);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(qAlpha(opaque.color(i)), 255);

    // Cells outside the layer come out as index 0.
    const QImage outside = layer->image(QRect(2, 0, 2, 2), 8, 0);
    QCOMPARE(outside.size(), QSize(16, 16));
    QCOMPARE(block(outside, 1, 0), QByteArray(64, 0));
    QCOMPARE(block(outside, 0, 1), QByteArray(64, 0));

    // A scale of 0, or one whose image size overflows, gives a null image.
    QVERIFY(layer->image(layer->rect(), 0, 0).isNull());
    QVERIFY(layer->image(QRect(0, 0, 3, 1), std::numeric_limits<int>::max() / 2, 0).isNull());

    // Wholly beside a layer that has grown since it was last drawn.
    layer->addRows(Lumivex::End, 200);
    const QImage beside = layer->image(QRect(5, 150, 2, 2), 8, 0);
    QCOMPARE(beside.size(), QSize(16, 16));
    QCOMPARE(block(beside, 1, 1), QByteArray(64, 0));
}

void TestTileMap::scaledImageMatchesPlainScaling_data()
{
    QTest::addColumn<QRect>("cells");
    QTest::addColumn<int>("cellSize");
    QTest::newRow("shrunk to one pixel a cell") << QRect(0, 0, 5, 4) << 1;
    QTest::newRow("shrunk to three") << QRect(1, 1, 4, 3) << 3;
    QTest::newRow("enlarged by 2.5") << QRect(0, 0, 5, 4) << 20;
    QTest::newRow("reaching outside the layer") << QRect(3, 2, 4, 4) << 5;
    QTest::newRow("reaching outside, unscaled") << QRect(-1, 2, 4, 4) << 8;
}

void TestTileMap::scaledImageMatchesPlainScaling()
{
    // The layer is sampled without copying its rendering; the pixels must be
    // those of cutting the cells out and scaling them.
    QFETCH(QRect, cells);
    QFETCH(int, cellSize);
    TileMapFixture fixture;
    QList<int> indexes;
    for (int i = 0; i < 20; ++i)
        indexes.append(i % 8);
    auto layer = makeLayer(5, indexes);
    layer->setTileSet(&fixture.tiles);
    // One cell is rotated and mirrored, so orientation is sampled too.
    layer->setTile(QPoint(2, 1), cell(3, 0, true, false, true));

    const QImage full = layer->image(layer->rect(), 8, -1);
    // The reference is the full 8-pixel rendering cut at cells * 8, which may reach outside the
    // layer.
    const QImage part = full.copy(QRect(cells.topLeft() * 8, cells.size() * 8));
    const QImage image = layer->image(cells, cellSize, -1);
    QCOMPARE(image.size(), cells.size() * cellSize);
    // From 8 pixels a cell up, the expected image is Qt's nearest-neighbour scaling of the cut.
    // Below 8, pixel x samples source (2x + 1) * 8 / (2 * cellSize), the centre of its span. At
    // cellSize 3, x = 0, 1, 2 read source 1, 4, 6.
    if (cellSize >= 8) {
        const QImage expected = part.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelIndex(x, y), expected.pixelIndex(x, y));
        return;
    }
    // Shrunk: each pixel is the one under its centre.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelIndex(x, y), part.pixelIndex((2 * x + 1) * 8 / (2 * cellSize), (2 * y + 1) * 8 / (2 * cellSize)));
}

void TestTileMap::largeLayerDrawsOnlyWhatIsAsked_data()
{
    QTest::addColumn<QRect>("cells");
    QTest::addColumn<int>("cellSize");
    QTest::addColumn<qint64>("builtPixels");
    // The layer is cut into pieces of 64 x 64 cells: 512, 512 and 64 pixels
    // wide, 512 and 80 pixels high.
    QTest::newRow("inside one piece") << QRect(3, 5, 20, 12) << 32 << qint64(512) * 512;
    // Cells 50 to 79 by 60 to 69 touch both piece rows and the first two piece columns, giving
    // 1024 x 592 pixels.
    QTest::newRow("across four pieces, unscaled") << QRect(50, 60, 30, 10) << 8 << qint64(1024) * 592;
    // Columns 60 to 129 reach all three piece columns: 512 + 512 + 64 = 1088.
    QTest::newRow("across pieces, shrunk") << QRect(60, 0, 70, 70) << 3 << qint64(1088) * 592;
    // Columns 120 to 134 touch the pieces at 64 and 128, giving 512 + 64 = 576. Rows 60 to 67
    // touch both piece rows.
    QTest::newRow("edge pieces, enlarged by 2.5") << QRect(120, 60, 15, 8) << 20 << qint64(576) * 592;
    // Columns -3 to 6 touch only the first piece column, and rows 62 to 73 touch both piece rows.
    QTest::newRow("reaching outside") << QRect(-3, 62, 10, 12) << 5 << qint64(512) * 592;
    QTest::newRow("the whole layer at a pixel a cell") << QRect(0, 0, 136, 74) << 1 << qint64(1088) * 592;
}

// A large layer's rendering is built only where it was asked for, and what it
// shows is what a whole rendering shows, before and after cells are painted.
void TestTileMap::largeLayerDrawsOnlyWhatIsAsked()
{
    QFETCH(QRect, cells);
    QFETCH(int, cellSize);
    QFETCH(qint64, builtPixels);
    // 20 tiles cover every index (x * 7 + y * 3) % 20 can reach, and tile 19 exists for the later
    // paints.
    TileMapFixture fixture(20);
    TileMap layer(136, 74);
    layer.setTileSet(&fixture.tiles);
    TileMap::Rows rows = layer.tiles();
    for (int y = 0; y < 74; ++y)
        for (int x = 0; x < 136; ++x)
            rows[y][x] = TileData{(x * 7 + y * 3) % 20, x % 3 == 0, y % 4 == 1, (x + y) % 5 == 0, (x / 9) % 16, (x + 2 * y) % 11 != 0};
    layer.setTiles(rows);

    auto check = [&] {
        const QImage full = layer.render();
        const QImage part = full.copy(QRect(cells.topLeft() * 8, cells.size() * 8));
        const QImage image = layer.image(cells, cellSize, -1);
        QCOMPARE(image.size(), cells.size() * cellSize);
        // Both images must carry the same colour table.
        QCOMPARE(image.colorTable(), full.colorTable());
        const QImage expected = cellSize >= 8
            ? part.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
            : QImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The same sampling rule as in scaledImageMatchesPlainScaling; the first differing
                // pixel fails with its position.
                const int want = cellSize >= 8 ? expected.pixelIndex(x, y)
                                               : part.pixelIndex((2 * x + 1) * 8 / (2 * cellSize), (2 * y + 1) * 8 / (2 * cellSize));
                if (image.pixelIndex(x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
    };
    check();
    // renderedPixels must equal the pixels of the pieces the request touched.
    QCOMPARE(layer.renderedPixels(), builtPixels);

    // Cells painted in the pieces built and in those not built yet, on the
    // edges between pieces.
    for (const QPoint &at : {QPoint(63, 63), QPoint(64, 64), QPoint(cells.left(), cells.top()), QPoint(135, 73), QPoint(0, 0)})
        layer.setTile(at, cell(19, 2, true, false, true));
    check();
    // Painting cells, even in pieces not built yet, builds nothing more, and the next check still
    // matches a full rendering.
    QCOMPARE(layer.renderedPixels(), builtPixels);
}

void TestTileMap::colourChangeRedraws()
{
    TileMapFixture fixture;
    auto layer = makeLayer(1, {1});
    layer->setTileSet(&fixture.tiles);
    QCOMPARE(layer->image(layer->rect(), 8, -1).color(1), fixture.palette.colourTable().at(1));
    // A palette colour change reaches the colour table of the next image() without any cell edit.
    fixture.palette.setColour(1, QColor(255, 0, 0), false);
    QCOMPARE(layer->image(layer->rect(), 8, -1).color(1), qRgb(255, 0, 0));

    // An edited tile announced by the set is redrawn everywhere.
    fixture.tiles.image(1)->fill(7);
    fixture.tiles.notifyImageChanged(1);
    // fill(7) also overwrote the 15 at (1, 0), so that pixel reads 7.
    QCOMPARE(layer->image(layer->rect(), 8, -1).pixelIndex(1, 0), 7);

    // Giving a tile new pixels announces them by itself.
    QImage pixels = *fixture.tiles.image(1);
    pixels.fill(9);
    fixture.tiles.setTileImage(1, pixels);
    // The same holds for 9: the new pixels replace pixel (1, 0) as well.
    QCOMPARE(layer->image(layer->rect(), 8, -1).pixelIndex(1, 0), 9);
}

void TestTileMap::rebuildLeavesNothingStale()
{
    // A rebuild draws into the old rendering's memory: nothing of it may show through.
    TileMapFixture fixture;
    auto layer = makeLayer(2, {1, 2, 3, 4});
    layer->setTileSet(&fixture.tiles);
    QCOMPARE(block(layer->image(layer->rect(), 8, -1), 1, 1), tileBytes(fixture.tiles.tileImage(4, false, false, false, 0)));

    // Same 2x2 shape, new contents. Cell (1, 0) is unset and (0, 1) is default, so both must come
    // out as zeros although the old rendering had tiles 2 and 3 there.
    layer->setTiles({{cell(5), TileData{6, false, false, false, 0, false}}, {TileData(), cell(7, 2)}});
    const QImage image = layer->image(layer->rect(), 8, -1);
    QCOMPARE(block(image, 0, 0), tileBytes(fixture.tiles.tileImage(5, false, false, false, 0)));
    QCOMPARE(block(image, 1, 0), QByteArray(64, 0));
    QCOMPARE(block(image, 0, 1), QByteArray(64, 0));
    QCOMPARE(block(image, 1, 1), tileBytes(fixture.tiles.tileImage(7, false, false, false, 2)));

    // Relinked to a set without a palette: no colour table is left behind.
    TileSet bare(8);
    layer->setTileSet(&bare);
    // ignoreMessage expects this warning; a rendering through a set without a palette must emit it
    // and get an empty colour table.
    QTest::ignoreMessage(QtWarningMsg, "_tiles==nullptr");
    QVERIFY(layer->image(layer->rect(), 8, -1).colorTable().isEmpty());
}

void TestTileMap::withoutPalette()
{
    TileSet tiles(4);
    auto layer = makeLayer(2, {1, 2});
    QTest::ignoreMessage(QtWarningMsg, "_tiles==nullptr");
    // Without any tile set the rendering still has the layer's size, 2 x 8 by 8, but no colour
    // table.
    QImage image = layer->render();
    QCOMPARE(image.size(), QSize(16, 8));
    QVERIFY(image.colorTable().isEmpty());

    layer->setTileSet(&tiles);
    QTest::ignoreMessage(QtWarningMsg, "_tiles==nullptr");
    // Scale 16 on a 2x1 layer gives 32 x 16.
    image = layer->image(layer->rect(), 16, 0);
    QCOMPARE(image.size(), QSize(32, 16));
    QVERIFY(image.colorTable().isEmpty());

    TileMap empty(0, 0);
    // A layer without cells renders as a null image.
    QVERIFY(empty.render().isNull());
}

void TestTileMap::cacheSwap()
{
    TileMapFixture fixture;
    TileImageCache cache;
    // Without a tile set the cache has nothing to draw from and returns a null image.
    QVERIFY(cache.image({1, 0, false, false, false}).isNull());
    cache.setTileSet(&fixture.tiles);
    const QImage one = cache.image({1, 2, true, false, false});
    const QImage two = cache.image({2, 2, true, false, false});
    const QImage lone = cache.image({1, 3, false, false, false});
    // Three different keys make three entries; the key holds index and offset first, then the
    // three flags.
    QCOMPARE(cache.count(), 3);
    QCOMPARE(one, fixture.tiles.tileImage(1, true, false, false, 2));

    // swapTiles exchanges the entries of indexes 1 and 2 instead of dropping them: the count stays
    // 3, and keys 1 and 2 hand back each other's images.
    cache.swapTiles(1, 2);
    QCOMPARE(cache.count(), 3);
    QCOMPARE(cache.image({1, 2, true, false, false}), two);
    QCOMPARE(cache.image({2, 2, true, false, false}), one);
    QCOMPARE(cache.image({1, 3, false, false, false}), lone);

    // Setting the tile set again, even the same one, empties the cache.
    cache.setTileSet(&fixture.tiles);
    QCOMPARE(cache.count(), 0);
}

LUMIVEX_TEST_MAIN(TestTileMap)

} // namespace tst_tilemap

#include "tst_tilemap.moc"
