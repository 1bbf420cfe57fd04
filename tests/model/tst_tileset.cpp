/*
 * Exercises the tile set model under Qt Test: structural edits and their signals, range checks on
 * accessors, palette linking, image clearing and import, snapshots and restore, undoable entries
 * with index renumbering, and saving and loading the PNG strip. Most tests build a set with
 * makeTileSet, so each tile's value and pixel (0, 0) equal its starting index, and then read the
 * order back through values. Recorder turns each signal into a string, so a test can compare a
 * whole sequence and its order in one QCOMPARE. Data-driven tests pair a _data function that adds
 * rows with a body that fetches one row per run.
 */
#include "model/palette.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace tst_tileset {

namespace {

// A set whose tile i has value i and pixel (0, 0) = i, so tiles can be told apart.
std::unique_ptr<TileSet> makeTileSet(int count, Palette *palette = nullptr)
{
    auto tiles = std::make_unique<TileSet>(count);
    for (int i = 0; i < count; ++i) {
        tiles->tile(i)->setValue(i);
        // Pixel (0, 0) also carries the index, so after a save and reload (see strip) each image
        // can be matched to its tile without the value.
        tiles->image(i)->setPixel(0, 0, uint(i));
    }
    if (palette)
        tiles->setPalette(palette);
    return tiles;
}

// Reads each tile's value from index 0 upward; because makeTileSet made each value its starting
// index, the list shows where tiles went after an edit.
QList<int> values(const TileSet &tiles)
{
    QList<int> result;
    for (int i = 0; i < tiles.count(); ++i)
        result << tiles.tile(i)->value();
    return result;
}

// Every signal of a tile set, in the order they came.
struct Recorder
{
    // Every connection uses context as its receiver, so the connections end when the Recorder is
    // destroyed, and the lambdas never touch a dead events list.
    explicit Recorder(TileSet *tiles)
    {
        QObject::connect(tiles, &TileSet::structureAboutToChange, &context, [this] { events << "about"; });
        // structureChanged carries the edit's name, such as Insert Tile, which is recorded as is
        // and ends each accepted row's expected list.
        QObject::connect(tiles, &TileSet::structureChanged, &context, [this](const QString &text) { events << text; });
        QObject::connect(tiles, &TileSet::tileInserted, &context, [this](int i) { events << QString("inserted %1").arg(i); });
        QObject::connect(tiles, &TileSet::tileDeleted, &context, [this](int i) { events << QString("deleted %1").arg(i); });
        QObject::connect(tiles, &TileSet::tileChanged, &context, [this](int i) { events << QString("changed %1").arg(i); });
        QObject::connect(tiles, &TileSet::tileSwapped, &context,
                         [this](int a, int b) { events << QString("swapped %1 %2").arg(a).arg(b); });
        QObject::connect(tiles, &TileSet::restored, &context, [this] { events << "restored"; });
    }

    QObject context;
    QStringList events;
};

// Builds a width by height indexed image in which every pixel is index 0 under the given table; it
// serves as an expected cleared tile and as wrongly shaped PNG input.
QImage indexedImage(int width, int height, const QList<QRgb> &colours)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(colours);
    image.fill(0);
    return image;
}

} // namespace

class TestTileSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construction();
    void structuralEdits_data();
    void structuralEdits();
    void copyTileKeepsAttributesAndValue();
    void deleteLastTile();
    void nameSignal();
    void tileAccessOutOfRange();
    void tileImagesDraw_data();
    void tileImagesDraw();
    void paletteColourChange();
    void paletteRelinked();
    void clearImage();
    void importImage_data();
    void importImage();
    void stateAndRestore();
    void copyTiles();
    void entriesComeBackWhereTheyWere();
    void renumberingFollowsEntries();
    void strip();
    void stripRefused_data();
    void stripRefused();
};

// A new set gives each tile offset 0 and itself as parent, has a non-null id and no name, palette
// or hi-res flag; a zero or negative count yields no tiles.
void TestTileSet::construction()
{
    TileSet tiles(4);
    QCOMPARE(tiles.count(), 4);
    QVERIFY(!tiles.id().isNull());
    QVERIFY(tiles.name().isEmpty());
    QVERIFY(!tiles.isHiRes());
    QVERIFY(tiles.paletteId().isNull());
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tiles.tile(i)->offset(), 0);
        QCOMPARE(tiles.tile(i)->parent(), &tiles);
    }
    QVERIFY(TileSet(0).count() == 0);
    QVERIFY(TileSet(-3).count() == 0);
}

void TestTileSet::structuralEdits_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QStringList>("expectedEvents");
    QTest::addColumn<QList<int>>("expectedValues");

    // none marks a refused edit: no signal at all, not even structureAboutToChange, and the values
    // stay unchanged.
    const QStringList none;
    const QList<int> unchanged{0, 1, 2, 3};
    // Insert puts a fresh tile with value 0 at the index and shifts the rest up: at 2, {0,1,2,3}
    // becomes {0,1,0,2,3}. Index 4, equal to count, appends, while 5 is refused.
    QTest::newRow("insert inside") << "insert" << 2 << 0
                                   << QStringList{"about", "inserted 2", "Insert Tile"} << QList<int>{0, 1, 0, 2, 3};
    QTest::newRow("insert at end") << "insert" << 4 << 0
                                   << QStringList{"about", "inserted 4", "Insert Tile"} << QList<int>{0, 1, 2, 3, 0};
    QTest::newRow("insert negative") << "insert" << -1 << 0 << none << unchanged;
    QTest::newRow("insert past end") << "insert" << 5 << 0 << none << unchanged;
    // Delete accepts only 0 to count - 1, so index 4 on four tiles is refused.
    QTest::newRow("delete") << "delete" << 1 << 0 << QStringList{"about", "deleted 1", "Delete Tile"}
                            << QList<int>{0, 2, 3};
    QTest::newRow("delete at count") << "delete" << 4 << 0 << none << unchanged;
    QTest::newRow("delete negative") << "delete" << -1 << 0 << none << unchanged;
    // copy takes the source and then the target: copying tile 1 onto 0 changes tile 0's contents
    // but not its value, so values stay unchanged and only changed 0 is emitted.
    QTest::newRow("copy") << "copy" << 1 << 0 << QStringList{"about", "changed 0", "Copy Tile"} << unchanged;
    QTest::newRow("copy equal") << "copy" << 2 << 2 << none << unchanged;
    QTest::newRow("copy negative") << "copy" << -1 << 2 << none << unchanged;
    QTest::newRow("copy to count") << "copy" << 1 << 4 << none << unchanged;
    // A move shifts the tile one place at a time, with one swap signal per step: 0 to 3 swaps 0 1,
    // 1 2, 2 3, so value 0 ends last in {1,2,3,0}.
    QTest::newRow("move forward") << "move" << 0 << 3
                                  << QStringList{"about", "swapped 0 1", "swapped 1 2", "swapped 2 3", "Move Tile"}
                                  << QList<int>{1, 2, 3, 0};
    // Moving back steps downward: 3 to 1 emits swapped 3 2 and then 2 1, which leaves {0,3,1,2}.
    QTest::newRow("move back") << "move" << 3 << 1 << QStringList{"about", "swapped 3 2", "swapped 2 1", "Move Tile"}
                               << QList<int>{0, 3, 1, 2};
    QTest::newRow("move neighbours") << "move" << 1 << 2 << QStringList{"about", "swapped 1 2", "Move Tile"}
                                     << QList<int>{0, 2, 1, 3};
    // A move onto itself, or to or from an index outside 0 to count - 1, is refused.
    QTest::newRow("move equal") << "move" << 2 << 2 << none << unchanged;
    QTest::newRow("move to count") << "move" << 0 << 4 << none << unchanged;
    QTest::newRow("move negative") << "move" << -1 << 0 << none << unchanged;
}

void TestTileSet::structuralEdits()
{
    QFETCH(QString, operation);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QStringList, expectedEvents);
    QFETCH(QList<int>, expectedValues);

    auto tiles = makeTileSet(4);
    Recorder recorder(tiles.get());
    // Any operation other than insert, delete or copy is taken as a move, so the row strings must
    // match these exactly.
    if (operation == "insert")
        tiles->insertTile(first);
    else if (operation == "delete")
        tiles->deleteTile(first);
    else if (operation == "copy")
        tiles->copyTile(first, second);
    else
        tiles->moveTile(first, second);

    QCOMPARE(recorder.events, expectedEvents);
    QCOMPARE(values(*tiles), expectedValues);
    // Only after an accepted insert: the new tile starts with offset 1, pixel index 0 and 256
    // opaque black colours, unlike a constructed tile, whose offset is 0.
    if (operation == "insert" && !expectedEvents.isEmpty()) {
        const Tile *inserted = tiles->tile(first);
        QCOMPARE(inserted->offset(), 1);
        QCOMPARE(inserted->image()->pixelIndex(0, 0), 0);
        QCOMPARE(inserted->image()->colorTable(), QList<QRgb>(256, qRgb(0, 0, 0)));
    }
}

void TestTileSet::copyTileKeepsAttributesAndValue()
{
    auto tiles = makeTileSet(2);
    // Tile 1 gets an offset and a marked pixel, and tile 0 gets its own attributes, to show which
    // fields copyTile carries over.
    tiles->setTileOffset(1, 7);
    tiles->image(1)->setPixel(3, 4, 9);
    tiles->tile(0)->setAttributes(0x21);
    tiles->copyTile(1, 0);
    // The image and the offset follow the source, while tile 0 keeps its attributes 0x21 and its
    // value 0.
    QCOMPARE(*tiles->image(0), *tiles->image(1));
    QCOMPARE(tiles->tileOffset(0), 7);
    QCOMPARE(tiles->tile(0)->attributes(), 0x21);
    QCOMPARE(tiles->tile(0)->value(), 0);
    // The copy is the target's own: editing it leaves the source alone.
    tiles->image(0)->setPixel(3, 4, 1);
    QCOMPARE(tiles->image(1)->pixelIndex(3, 4), 9);
}

void TestTileSet::deleteLastTile()
{
    // With one tile, the delete must still go through and report once, and an insert at index 0 of
    // the empty set must be accepted.
    auto tiles = makeTileSet(1);
    QSignalSpy changed(tiles.get(), &TileSet::structureChanged);
    tiles->deleteTile(0);
    QCOMPARE(tiles->count(), 0);
    QCOMPARE(changed.count(), 1);
    tiles->insertTile(0);
    QCOMPARE(tiles->count(), 1);
}

void TestTileSet::nameSignal()
{
    TileSet tiles(1);
    QSignalSpy spy(&tiles, &TileSet::nameChanged);
    // Setting the same name twice emits nameChanged only the first time, with the new name as its
    // argument.
    tiles.setName("Walls");
    tiles.setName("Walls");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("Walls"));
    QCOMPARE(tiles.name(), QString("Walls"));
}

void TestTileSet::tileAccessOutOfRange()
{
    auto tiles = makeTileSet(3);
    tiles->setTileOffset(2, 5);
    // Reading an offset outside 0 to count - 1 gives 0, and tile and image return null there; the
    // two setters below are ignored and add no tiles.
    QCOMPARE(tiles->tileOffset(-1), 0);
    QCOMPARE(tiles->tileOffset(3), 0);
    QCOMPARE(tiles->tileOffset(2), 5);
    QVERIFY(!tiles->tile(3));
    QVERIFY(!tiles->image(-1));
    tiles->setTileOffset(3, 9);
    tiles->setTileImage(-1, QImage(8, 8, QImage::Format_Indexed8));
    QCOMPARE(tiles->count(), 3);

    // An out-of-range draw logs an info message that names the index; declaring it expected keeps
    // it from failing the run.
    QTest::ignoreMessage(QtInfoMsg, "Image index out of range 3");
    // For a missing tile the result is an 8x8 indexed image with 256 transparent black entries,
    // and every byte of each scan line is zero.
    const QImage blank = tiles->tileImage(3, true, true, true, 4);
    QCOMPARE(blank.size(), QSize(8, 8));
    QCOMPARE(blank.format(), QImage::Format_Indexed8);
    QCOMPARE(blank.colorTable(), QList<QRgb>(256, qRgba(0, 0, 0, 0)));
    for (int y = 0; y < 8; ++y)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(blank.constScanLine(y)), 8), QByteArray(8, 0));
    // Said once, not on every repaint that meets it again.
    static int infos = 0;
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture anything
    // and counts into a static, which is reset here before counting.
    infos = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &,
                                                                const QString &) { infos += type == QtInfoMsg; });
    // Index 3 was already reported above, so these two calls log nothing, and index -1 logs only
    // on its first call, which is why exactly one info message is counted.
    tiles->tileImage(3, false, false, false, 0);
    tiles->tileImage(3, false, false, false, 0);
    tiles->tileImage(-1, false, false, false, 0);
    tiles->tileImage(-1, false, false, false, 0);
    // The previous handler is put back before the comparison, so a failing QCOMPARE still reports
    // through the normal test output.
    qInstallMessageHandler(previous);
    QCOMPARE(infos, 1);

    // In range: the tile's pixels in the given bank, turned.
    tiles->image(1)->setPixel(1, 0, 0x23);
    // Pixel (1, 0) with index 0x23 is expected at (7, 1) as 0x43: the position turns, the low four
    // bits (3) are kept, and the upper bits match the bank argument 4.
    const QImage drawn = tiles->tileImage(1, true, false, false, 4);
    QCOMPARE(drawn.pixelIndex(7, 1), 0x43);
}

void TestTileSet::tileImagesDraw_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("past the end") << 3 << false;
    QTest::newRow("negative") << -1 << false;
    QTest::newRow("cleared without a palette") << 1 << true;
}

// Every view draws tile images with QPainter, which reads each pixel's colour
// from the image's table unchecked: a tile the set does not hold, or one with
// no colours, must come with a full table and draw nothing.
void TestTileSet::tileImagesDraw()
{
    QFETCH(int, index);
    QFETCH(bool, cleared);
    auto tiles = makeTileSet(3);
    if (cleared) {
        tiles->clearImage(index);
        QVERIFY(tiles->image(index)->colorTable().isEmpty());
    }
    // A cleared tile is in range, so only the out-of-range rows expect the info message.
    if (!cleared)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Image index out of range"));
    // Whether the tile is missing or has an empty table, the result must carry 256 colours, and
    // drawing it over red must leave every pixel red, so each entry it uses is fully transparent.
    const QImage image = tiles->tileImage(index, false, true, false, 2);
    QCOMPARE(image.colorCount(), 256);
    QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::red);
    QPainter(&canvas).drawImage(0, 0, image);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            QCOMPARE(canvas.pixel(x, y), QColor(Qt::red).rgba());
    }
}

void TestTileSet::paletteColourChange()
{
    Palette palette;
    palette.setDefaultColours();
    // Linking the palette at creation records its id as the set's paletteId.
    auto tiles = makeTileSet(3, &palette);
    QCOMPARE(tiles->paletteId(), palette.id());
    QSignalSpy changed(tiles.get(), &TileSet::tileChanged);

    // One colour change is expected to give a single tileChanged carrying 0, not one signal per
    // tile, while entry 7 of every tile's table changes.
    palette.setColour(7, QColor(100, 200, 30), false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);
    // The palette's own colour, not the snapped one (96, 192, 32) the signal carries.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(tiles->image(i)->color(7), qRgb(110, 219, 37));

    // The undo path announces the colour of the stored word as well.
    changed.clear();
    palette.setRaw(7, 0x1C00);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(tiles->image(2)->color(7), qRgb(0, 255, 0));
}

void TestTileSet::paletteRelinked()
{
    Palette first;
    Palette second;
    auto tiles = makeTileSet(1, &first);
    tiles->setPalette(&second);
    QSignalSpy changed(tiles.get(), &TileSet::tileChanged);
    // After relinking, changes to the first palette no longer reach the set; only changes to the
    // second emit tileChanged.
    first.setColour(1, Qt::white, false);
    QCOMPARE(changed.count(), 0);
    second.setColour(1, Qt::white, false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(tiles->paletteId(), second.id());

    {
        // A palette destroyed while linked leaves the set with a null paletteId.
        Palette gone;
        tiles->setPalette(&gone);
    }
    QVERIFY(tiles->paletteId().isNull());
    tiles->setPalette(nullptr);
    QVERIFY(!tiles->palette());
}

void TestTileSet::clearImage()
{
    Palette palette;
    palette.setDefaultColours();
    auto tiles = makeTileSet(2, &palette);
    tiles->setTileOffset(1, 3);
    tiles->tile(1)->setAttributes(4);
    tiles->image(1)->setPixel(5, 5, 12);
    QSignalSpy changed(tiles.get(), &TileSet::tileChanged);
    // Clearing sets every pixel to index 0 and reloads the linked palette's table, keeps offset 3
    // and attributes 4, and emits one tileChanged for that index.
    tiles->clearImage(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(*tiles->image(1), indexedImage(8, 8, palette.colourTable()));
    QCOMPARE(tiles->tileOffset(1), 3);
    QCOMPARE(tiles->tile(1)->attributes(), 4);

    // Index 2 on a two-tile set is out of range, so nothing changes and no signal is added.
    tiles->clearImage(2);
    QCOMPARE(changed.count(), 1);

    // Without a linked palette the cleared image has an empty colour table, which is the case
    // tileImagesDraw checks.
    TileSet bare(1);
    bare.clearImage(0);
    QVERIFY(bare.image(0)->colorTable().isEmpty());
}

void TestTileSet::importImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("8x8") << QSize(8, 8);
    QTest::newRow("larger, cropped") << QSize(16, 12);
    QTest::newRow("smaller, padded") << QSize(4, 3);
}

void TestTileSet::importImage()
{
    QFETCH(QSize, size);
    Palette palette;
    palette.setDefaultColours();
    auto tiles = makeTileSet(2, &palette);

    // Red everywhere except a white pixel at (2, 1) and white outside the top-left 8x8.
    QImage picture(size, QImage::Format_RGB32);
    // At 16x12 the white outside the top-left 8x8 must be cropped away, and at 4x3 the picture
    // covers only part of the tile.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, x >= 8 || y >= 8 ? qRgb(255, 255, 255) : qRgb(255, 0, 0));
    }
    picture.setPixel(2, 1, qRgb(255, 255, 255));

    QSignalSpy changed(tiles.get(), &TileSet::tileChanged);
    // The offset argument 6 is stored with the pixels, and the image becomes 8x8 indexed under the
    // palette's table.
    tiles->importImage(1, picture, 6);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(tiles->tileOffset(1), 6);
    const QImage *image = tiles->image(1);
    QCOMPARE(image->size(), QSize(8, 8));
    QCOMPARE(image->format(), QImage::Format_Indexed8);
    QCOMPARE(image->colorTable(), palette.colourTable());
    // Each colour maps to the palette entry nearest it, so the expected indices come from the same
    // palette call rather than from fixed numbers.
    const int red = palette.nearestIndex(QColor(255, 0, 0));
    const int white = palette.nearestIndex(QColor(255, 255, 255));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Where the picture has no pixel the tile gets index 0: with a 4x3 picture, (5, 5)
            // expects 0 and (1, 1) expects red.
            int expected = x < size.width() && y < size.height() ? red : 0;
            if (x == 2 && y == 1)
                expected = white;
            QCOMPARE(image->pixelIndex(x, y), expected);
        }
    }

    TileSet bare(1);
    // A set with no palette does not take the import: neither its offset nor its pixels change.
    bare.importImage(0, picture, 6);
    QCOMPARE(bare.tileOffset(0), 0);
    QCOMPARE(bare.image(0)->pixelIndex(2, 1), 0);
}

void TestTileSet::stateAndRestore()
{
    auto tiles = makeTileSet(5);
    tiles->tile(2)->setAttributes(0x40);
    tiles->setTileOffset(2, 9);
    // A state holds one record per tile with its attributes, offset and value, and compares as a
    // whole with ==.
    const TileSet::State five = tiles->state();
    QCOMPARE(five.size(), 5);
    QCOMPARE(five.at(2).attributes, 0x40);
    QCOMPARE(five.at(2).offset, 9);
    QCOMPARE(five.at(2).value, 2);

    auto three = makeTileSet(3);
    three->tile(0)->setValue(42);
    const TileSet::State state = three->state();

    Recorder recorder(tiles.get());
    QPointer<Tile> old = tiles->tile(0);
    // Restoring a three-tile state into five tiles emits only restored and destroys the old tile
    // objects (the QPointer goes null); the new tiles have the set as their parent.
    tiles->restore(state);
    QCOMPARE(recorder.events, QStringList{"restored"});
    QVERIFY(!old);
    QCOMPARE(tiles->count(), 3);
    QCOMPARE(values(*tiles), (QList<int>{42, 1, 2}));
    QCOMPARE(tiles->state(), state);
    QCOMPARE(tiles->tile(1)->parent(), tiles.get());

    // Restoring the earlier state brings back five tiles, so restore grows a set as well as
    // shrinking it.
    tiles->restore(five);
    QCOMPARE(tiles->state(), five);
}

// Undo works on entries: one taken out keeps its tile and its place in the
// order, and comes back there once no step keeps it out.
void TestTileSet::entriesComeBackWhereTheyWere()
{
    TileSet tiles(5);
    for (int i = 0; i < 5; ++i)
        tiles.tile(i)->setValue(i);
    const QList<quint64> entries = tiles.entries();
    auto values = [&tiles] {
        QList<int> list;
        for (int i = 0; i < tiles.count(); ++i)
            list.append(tiles.tile(i)->value());
        return list;
    };
    QSignalSpy restored(&tiles, &TileSet::restored);

    // Withdrawing an entry reports a deletion at its current index and emits restored rather than
    // tileDeleted.
    const std::optional<IndexChange> out = tiles.withdrawEntry(entries.at(2));
    QVERIFY(out);
    QCOMPARE(*out, (IndexChange{IndexChange::Kind::Delete, 2, 2, entries.at(2)}));
    QCOMPARE(restored.count(), 1);
    QVERIFY(!tiles.withdrawEntry(entries.at(2)));   // a second reason to stay out
    tiles.moveTile(3, 0);                            // the neighbours move meanwhile
    tiles.insertTile(2);
    // After the withdraw the values are {0,1,3,4}; moving index 3 to 0 gives {4,0,1,3}, and
    // inserting at 2 adds a 0, giving {4,0,0,1,3}.
    QCOMPARE(values(), (QList<int>{4, 0, 0, 1, 3}));
    // Two withdrawals are on record, so the first reinstate still keeps the entry out and returns
    // no change.
    QVERIFY(!tiles.reinstateEntry(entries.at(2)));
    // The second reinstate lifts the last reason, and the entry returns after value 1 and before
    // 3, its neighbours in the remembered order, at index 4.
    const std::optional<IndexChange> back = tiles.reinstateEntry(entries.at(2));
    QVERIFY(back);
    QCOMPARE(*back, (IndexChange{IndexChange::Kind::Insert, 4, 4, entries.at(2)}));
    QCOMPARE(values(), (QList<int>{4, 0, 0, 1, 2, 3}));

    // A key moves an entry in the set, and sets where one kept out comes back.
    QVERIFY(tiles.setEntryKey(entries.at(3), orderKeyBetween({}, tiles.keys().first(), 99)));
    QCOMPARE(values(), (QList<int>{3, 4, 0, 0, 1, 2}));
    QVERIFY(!tiles.setEntryKey(entries.at(3), tiles.entryKey(entries.at(3))));
    QVERIFY(tiles.withdrawEntry(entries.at(0)));
    // For a withdrawn entry the new key changes nothing visible, so the call returns false, yet
    // the key is kept: reinstating puts that 0 after entry 2, at the end.
    QVERIFY(!tiles.setEntryKey(entries.at(0), orderKeyBetween(tiles.entryKey(entries.at(2)), {}, 98)));
    QVERIFY(tiles.reinstateEntry(entries.at(0)));
    QCOMPARE(values(), (QList<int>{3, 4, 0, 1, 2, 0}));
}

// An index taken before a deletion names no tile while its tile is out, and
// its tile again once an undo, in whatever order, puts it back.
void TestTileSet::renumberingFollowsEntries()
{
    TileSet tiles(6);
    // A version taken before the edits lets IndexRenumbering translate an index from that time
    // into the current one.
    const IndexVersion start = tiles.indexVersion();
    const QList<quint64> entries = tiles.entries();
    tiles.deleteTile(2);
    tiles.insertTile(0);
    tiles.moveTile(4, 1);
    const IndexVersion later = tiles.indexVersion();
    // now maps an index from before the three edits to its current position, or to -1 while its
    // entry is out.
    auto now = [&](int index) { return IndexRenumbering(start, tiles.indexVersion()).map(index); };
    QCOMPARE(now(2), -1);
    bool removed = false;
    // Cleared, the index shows tile 0, whatever the insert and the move did.
    QCOMPARE(IndexRenumbering(start, later).mapCleared(2, &removed), 0);
    QVERIFY(removed);
    // Each surviving index maps to the position where the same entry now stands, which entries()
    // confirms.
    for (int index : {0, 1, 3, 4, 5})
        QCOMPARE(tiles.entries().at(now(index)), entries.at(index));

    // Undoing the deletion after the later insert and move, out of order, makes old index 2 name
    // its tile again.
    QVERIFY(tiles.reinstateEntry(entries.at(2)));
    QCOMPARE(tiles.entries().at(now(2)), entries.at(2));
    // Back to `later`: only the deletion's own tile goes out again.
    QCOMPARE(IndexRenumbering(tiles.indexVersion(), later).map(now(2)), -1);
    // Other indices map to the same place by either route.
    QCOMPARE(IndexRenumbering(tiles.indexVersion(), later).map(now(5)), IndexRenumbering(start, later).map(5));
}

void TestTileSet::copyTiles()
{
    auto source = makeTileSet(3);
    source->setTileOffset(1, 4);
    source->tile(2)->setAttributes(8);
    TileSet target(7);
    // copyTiles replaces the target's tiles with new copies of the source's: the count follows the
    // source (7 becomes 3), and the copies are parented to the target.
    target.copyTiles(source.get());
    QCOMPARE(target.count(), 3);
    QCOMPARE(target.state(), source->state());
    QCOMPARE(target.tile(0)->parent(), &target);
    QVERIFY(target.tile(0) != source->tile(0));

    // Copying a set onto itself leaves its state as it was.
    target.copyTiles(&target);
    QCOMPARE(target.state(), source->state());
}

void TestTileSet::strip()
{
    Palette palette;
    palette.setDefaultColours();
    auto sixteen = makeTileSet(16, &palette);
    sixteen->image(15)->setPixel(7, 7, 0xAB);
    // imageData stacks the tiles into one PNG column, 8 pixels wide and 8 high per tile: 16 tiles
    // make 8x128, and tile 15's pixel (7, 7) lands at (7, 127).
    const QByteArray data = sixteen->imageData(&palette);
    const QImage decoded = QImage::fromData(data, "PNG");
    QCOMPARE(decoded.size(), QSize(8, 128));
    QCOMPARE(decoded.format(), QImage::Format_Indexed8);
    QCOMPARE(decoded.pixelIndex(7, 127), 0xAB);
    QCOMPARE(decoded.colorTable(), palette.colourTable());

    TileSet fifteen(15);
    // The strip's height must match the tile count exactly; 15 tiles refuse the 16-tile strip, and
    // their images stay untouched.
    QVERIFY(!fifteen.loadImageData(data));
    QCOMPARE(fifteen.image(14)->pixelIndex(0, 0), 0);

    TileSet target(16);
    // A matching load restores each tile's pixels, seen in the index at (0, 0), and takes the
    // strip's colour table.
    QVERIFY(target.loadImageData(data));
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(target.image(i)->pixelIndex(0, 0), i);
        QCOMPARE(target.image(i)->colorTable(), palette.colourTable());
    }
    QCOMPARE(target.image(15)->pixelIndex(7, 7), 0xAB);

    // Without a palette every entry is transparent black.
    const QImage plain = QImage::fromData(sixteen->imageData(nullptr), "PNG");
    QCOMPARE(plain.colorTable(), QList<QRgb>(256, 0));

    // A set without tiles survives a save and a reload.
    TileSet empty(0);
    // Zero tiles still produce non-empty PNG data, which only a zero-tile set accepts; a one-tile
    // set refuses it, and the zero-tile set refuses the 16-tile strip.
    const QByteArray emptyData = empty.imageData(&palette);
    QVERIFY(!emptyData.isEmpty());
    TileSet reloaded(0);
    QVERIFY(reloaded.loadImageData(emptyData));
    QVERIFY(!TileSet(1).loadImageData(emptyData));
    QVERIFY(!reloaded.loadImageData(data));
}

void TestTileSet::stripRefused_data()
{
    QTest::addColumn<QByteArray>("data");
    // Encodes an image into PNG bytes in memory, the form that loadImageData reads.
    auto png = [](const QImage &image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    QImage rgb(8, 16, QImage::Format_RGB32);
    rgb.fill(Qt::red);
    // Each row is refused for a different reason: unreadable bytes, no bytes, a non-indexed
    // format, a width other than 8, a height that does not fit two tiles, or a PNG cut to its
    // first 60 bytes.
    QTest::newRow("garbage") << QByteArray("not a picture at all");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not indexed") << png(rgb);
    QTest::newRow("too wide") << png(indexedImage(16, 16, QList<QRgb>(256, 0)));
    QTest::newRow("too short") << png(indexedImage(8, 8, QList<QRgb>(256, 0)));
    QTest::newRow("truncated") << png(indexedImage(8, 16, QList<QRgb>(256, 0))).left(60);
}

void TestTileSet::stripRefused()
{
    QFETCH(QByteArray, data);
    auto tiles = makeTileSet(2);
    const TileSet::State before = tiles->state();
    // A refused load returns false and must leave every tile, as seen through state, exactly as it
    // was.
    QVERIFY(!tiles->loadImageData(data));
    QCOMPARE(tiles->state(), before);
}

LUMIVEX_TEST_MAIN(TestTileSet)

} // namespace tst_tileset

#include "tst_tileset.moc"
