/*
 * Tests the undo commands for palette colours, map edits and pixel edits, and the EntryLog that
 * backs them. Each test pushes commands onto a QUndoStack and checks that undo and redo restore
 * the exact state, with any signals the test watches counted. Time-based merging is driven through
 * UndoClock::setSource with a lambda over a local `now`, which cleanup clears after every test.
 * Other tests delete the edited object, or its guard, before undoing, and measure heap growth per
 * map step. The last two check that changes made without a step override earlier steps.
 */
#include "history/entrylog.h"
#include "history/mapeditcommand.h"
#include "history/palettecolourcommand.h"
#include "history/pixeleditcommand.h"
#include "history/undoclock.h"
#include "history/undoids.h"

#include "model/map.h"
#include "model/palette.h"
#include "model/sameindices.h"
#include "model/tile.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/mapcell.h"
#include "tests/testmain.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <memory>

namespace tst_undocommands {

namespace {

// A map with both layers and a tile set, all owned by `owner`.
struct MapFixture
{
    // Declared before `map` so the owner exists when makeMap parents objects to it; the QPointer
    // goes null once the map is deleted, which mapGone relies on.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    QPointer<Map> map;
};

// Creates a TileSet constructed with 16, two TileMaps of `size` and a map named Level, all
// children of the fixture's owner. Destroying the returned fixture destroys them together.
MapFixture makeMap(QSize size)
{
    MapFixture f;
    auto *tiles = new TileSet(16, f.owner.get());
    auto *tileLayer = new TileMap(size.width(), size.height(), f.owner.get());
    auto *objectLayer = new TileMap(size.width(), size.height(), f.owner.get());
    f.map = new Map(QStringLiteral("Level"), f.owner.get());
    f.map->setLayers(tileLayer, objectLayer);
    f.map->setTileSet(tiles);
    return f;
}

// Heap bytes in use, large mapped blocks included; -1 where it cannot be read.
qint64 heapInUse()
{
#ifdef __GLIBC__
    // uordblks counts bytes handed out from the main arenas and hblkhd counts bytes in separately
    // mapped large blocks, so their sum covers allocations of every size.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#else
    return -1;
#endif
}

} // namespace

class TestUndoCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls cleanup after each test function, so no later test reads a clock lambda that
    // captures a finished test's local `now`.
    void cleanup() { UndoClock::setSource({}); }


    void paletteColourRoundTrip();
    void paletteColourMergesIndexes();
    void paletteColourWindow_data();
    void paletteColourWindow();
    void paletteGone();

    void mapEditRoundTrip_data();
    void mapEditRoundTrip();
    void mapEditKeepsLaterEdits();
    void mapEditTellsLookAlikeSpritesApart();
    void mapGone();
    void mapEditMemory();

    void pixelEditRoundTrip();
    void pixelMerge_data();
    void pixelMerge();

    void entryLogTakesNewBaseAfterChangeWithoutStep_data();
    void entryLogTakesNewBaseAfterChangeWithoutStep();
    void tileChangesWithoutStepOverrideEarlierSteps_data();
    void tileChangesWithoutStepOverrideEarlierSteps();
};

// The palette already holds the new colour before the push, as an editor would have set it.
void TestUndoCommands::paletteColourRoundTrip()
{
    Palette palette;
    palette.setRaw(7, 0x1234);
    QSignalSpy edited(&palette, &Palette::colourEdited);
    QSignalSpy changed(&palette, &Palette::colourChanged);

    QUndoStack stack;
    stack.push(new PaletteColourCommand(&palette, 7, 0x0000, 0x1234));
    // QUndoStack::push calls redo at once, and no colourChanged here shows that first redo leaves
    // the palette alone.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stack.undoText(), QString("Colour"));

    stack.undo();
    QCOMPARE(palette.raw(7), ushort(0x0000));
    stack.redo();
    QCOMPARE(palette.raw(7), ushort(0x1234));
    // One colourChanged for the undo and one for the redo, while colourEdited is never emitted by
    // either.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(edited.count(), 0);
}

// Three pushes 10 ms apart on one palette, at indexes 5, 9 and 5 again, merge into a single step.
// That step holds each index's first old value and latest new value: index 5 goes 0x0105 to 0xAA00
// to 0xCC00, undoes to 0x0105 and redoes to 0xCC00.
void TestUndoCommands::paletteColourMergesIndexes()
{
    qint64 now = 5000;
    UndoClock::setSource([&] { return now; });
    Palette palette;
    palette.setRaw(5, 0x0105);
    palette.setRaw(9, 0x0109);
    QUndoStack stack;

    palette.setRaw(5, 0xAA00);
    stack.push(new PaletteColourCommand(&palette, 5, 0x0105, 0xAA00));
    now += 10;
    palette.setRaw(9, 0xBB00);
    stack.push(new PaletteColourCommand(&palette, 9, 0x0109, 0xBB00));
    now += 10;
    palette.setRaw(5, 0xCC00);
    stack.push(new PaletteColourCommand(&palette, 5, 0xAA00, 0xCC00));
    QCOMPARE(stack.count(), 1);

    stack.undo();
    QCOMPARE(palette.raw(5), ushort(0x0105));
    QCOMPARE(palette.raw(9), ushort(0x0109));
    stack.redo();
    QCOMPARE(palette.raw(5), ushort(0xCC00));
    QCOMPARE(palette.raw(9), ushort(0xBB00));
}

// The rows put the merge window at 400 ms inclusive: gaps of 300 and 400 merge, 401 does not. An
// edit on another palette never merges, even with no gap.
void TestUndoCommands::paletteColourWindow_data()
{
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<bool>("samePalette");
    QTest::addColumn<int>("steps");

    QTest::newRow("300 ms") << qint64(300) << true << 1;
    QTest::newRow("exactly 400 ms") << qint64(400) << true << 1;
    QTest::newRow("401 ms") << qint64(401) << true << 2;
    QTest::newRow("other palette at once") << qint64(0) << false << 2;
}

void TestUndoCommands::paletteColourWindow()
{
    QFETCH(qint64, gap);
    QFETCH(bool, samePalette);
    QFETCH(int, steps);

    qint64 now = 10000;
    UndoClock::setSource([&] { return now; });
    Palette first;
    Palette second;
    Palette &later = samePalette ? first : second;
    QUndoStack stack;

    first.setRaw(3, 0x00B0);   // A -> B
    stack.push(new PaletteColourCommand(&first, 3, 0x00A0, 0x00B0));
    now += gap;
    later.setRaw(3, 0x00C0);   // B -> C
    stack.push(new PaletteColourCommand(&later, 3, 0x00B0, 0x00C0));
    QCOMPARE(stack.count(), steps);

    // A merged step undoes straight back to A; otherwise only the second step is undone, leaving B
    // on the palette it changed.
    stack.undo();
    if (samePalette && steps == 1)
        QCOMPARE(first.raw(3), ushort(0x00A0));
    else
        QCOMPARE(later.raw(3), ushort(0x00B0));
}

void TestUndoCommands::paletteGone()
{
    auto palette = std::make_unique<Palette>();
    QUndoStack stack;
    palette->setRaw(1, 0x0F0F);
    stack.push(new PaletteColourCommand(palette.get(), 1, 0, 0x0F0F));
    stack.push(new PaletteColourCommand(palette.get(), 2, 0, 0x0F0F));   // merges
    // The palette is deleted while both merged commands still point at it.
    palette.reset();

    // Undo and redo on a command whose palette is gone still move the stack's index.
    stack.undo();
    QCOMPARE(stack.index(), 0);
    stack.redo();
    QCOMPARE(stack.index(), 1);

    // Two commands whose palettes are both gone count as the same palette.
    stack.clear();
    auto a = std::make_unique<Palette>();
    stack.push(new PaletteColourCommand(a.get(), 1, 0, 1));
    a.reset();
    stack.push(new PaletteColourCommand(nullptr, 1, 0, 1));
    QCOMPARE(stack.count(), 1);
}

// Each row names one kind of edit, from a single cell up to resizing the map, placing sprites and
// adding an animated block.
void TestUndoCommands::mapEditRoundTrip_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("one cell") << "one cell";
    QTest::newRow("first and last column") << "edges";
    QTest::newRow("whole map fill") << "fill";
    QTest::newRow("object layer") << "objects";
    QTest::newRow("add row") << "add row";
    QTest::newRow("remove column") << "remove column";
    QTest::newRow("place sprite") << "sprite";
    QTest::newRow("place block") << "block";
}

void TestUndoCommands::mapEditRoundTrip()
{
    QFETCH(QString, edit);
    MapFixture f = makeMap(QSize(10, 6));
    Map *map = f.map;
    map->setTile(QPoint(3, 2), cell(4));
    map->objectLayer()->setTile(QPoint(1, 1), cell(2));
    Map::PlacedSprite hero;
    hero.bank = QUuid::createUuid();
    hero.sprite = 3;
    map->addSprite(hero);

    // Taken after setup, so every round trip starts from a map with a tile, an object cell and a
    // sprite.
    const Map::State before = map->state();
    if (edit == "one cell") {
        map->setTile(QPoint(5, 4), cell(9, 2));
    } else if (edit == "edges") {
        map->setTile(QPoint(0, 1), cell(1));
        map->setTile(QPoint(9, 1), cell(2));
        map->setTile(QPoint(9, 5), cell(3));
    } else if (edit == "fill") {
        map->fill(QRect(0, 0, 10, 6), 7, true, false, true, true);
    } else if (edit == "objects") {
        map->objectLayer()->setTile(QPoint(1, 1), cell(0));
        map->objectLayer()->setTile(QPoint(8, 0), cell(5));
    } else if (edit == "add row") {
        map->addRow(Lumivex::Position::Begin);
    } else if (edit == "remove column") {
        map->removeColumn(Lumivex::Position::End);
    } else if (edit == "sprite") {
        Map::PlacedSprite other = hero;
        other.position = QPoint(40, 16);
        map->addSprite(other);
    } else if (edit == "block") {
        map->addAnimation({QUuid::createUuid(), QRect(2, 2, 2, 2), 1, 2, 0});
    }
    const Map::State after = map->state();
    // Guards each row against an edit that changes nothing, which would make the round trip prove
    // nothing.
    QVERIFY(before != after);

    QSignalSpy restored(map, &Map::restored);
    QUndoStack stack;
    // Temporary copies are handed over, so `before` and `after` stay available for the comparisons
    // below.
    stack.push(new MapEditCommand("Draw", map, Map::State(before), Map::State(after)));
    // The push's first redo neither emits restored nor alters the map, which already holds
    // `after`.
    QCOMPARE(restored.count(), 0);
    QCOMPARE(map->state(), after);

    stack.undo();
    QCOMPARE(map->state(), before);
    stack.redo();
    QCOMPARE(map->state(), after);
    stack.undo();
    QCOMPARE(map->state(), before);
    // One restored for each of the undo, redo and undo.
    QCOMPARE(restored.count(), 3);
}

void TestUndoCommands::mapEditKeepsLaterEdits()
{
    // Steps undone in order pass through every state exactly.
    MapFixture f = makeMap(QSize(8, 8));
    Map *map = f.map;
    QUndoStack stack;
    // states[0] is the start and states[i] the map after step i, so undoing step i must give back
    // states[i - 1].
    QList<Map::State> states {map->state()};
    for (int i = 0; i < 4; ++i) {
        Map::State before = map->state();
        map->setTile(QPoint(i, i), cell(i + 1));
        // Each step writes two cells: step 0 writes (0,0) and (7,0), step 3 writes (3,3) and
        // (4,0).
        map->setTile(QPoint(7 - i, 0), cell(i + 5));
        Map::State after = map->state();
        states << after;
        stack.push(new MapEditCommand("Draw", map, std::move(before), std::move(after)));
    }
    // Unlike palette and scroll commands, four map steps stay four steps.
    QCOMPARE(stack.count(), 4);   // map steps never merge
    for (int i = 3; i >= 0; --i) {
        stack.undo();
        QCOMPARE(map->state(), states.at(i));
    }
    for (int i = 1; i <= 4; ++i) {
        stack.redo();
        QCOMPARE(map->state(), states.at(i));
    }
}

// Two placed sprites that look alike are still two: undoing the deletion of
// the lower one brings back that one, under the other.
void TestUndoCommands::mapEditTellsLookAlikeSpritesApart()
{
    MapFixture f = makeMap(QSize(8, 8));
    Map *map = f.map;
    Map::PlacedSprite sprite;
    sprite.bank = QUuid::createUuid();
    sprite.sprite = 1;
    sprite.position = QPoint(16, 16);
    map->addSprite(sprite);
    map->addSprite(sprite);
    // Both sprites have the same fields, so only the keys assigned on adding them tell them apart.
    const QList<Map::PlacedSprite> placed = map->sprites();

    QUndoStack stack;
    Map::State before = map->state();
    map->removeSprite(0);
    stack.push(new MapEditCommand("Delete Placed Sprite", map, std::move(before), map->state()));
    stack.undo();
    QCOMPARE(map->sprites().size(), 2);
    // Undo puts the removed sprite back at index 0 with its own key, not merely a copy equal in
    // fields.
    QCOMPARE(map->sprites().at(0).key, placed.at(0).key);
    QCOMPARE(map->sprites().at(1).key, placed.at(1).key);
    stack.redo();
    QCOMPARE(map->sprites().size(), 1);
    // After redo the one left is the sprite added second.
    QCOMPARE(map->sprites().at(0).key, placed.at(1).key);
}

void TestUndoCommands::mapGone()
{
    MapFixture f = makeMap(QSize(4, 4));
    Map::State before = f.map->state();
    f.map->setTile(QPoint(1, 1), cell(3));
    QUndoStack stack;
    stack.push(new MapEditCommand("Draw", f.map, std::move(before), f.map->state()));
    // Deleting the map directly removes it from its owner, so the fixture does not delete it
    // again.
    delete f.map.data();

    // Without a map, undo and redo still move the stack's index.
    stack.undo();
    QCOMPARE(stack.index(), 0);
    stack.redo();
    QCOMPARE(stack.index(), 1);
}

void TestUndoCommands::mapEditMemory()
{
    // A stroke of one cell on a 1024 x 1024 map must not keep the map twice.
    if (heapInUse() < 0)
        QSKIP("The heap in use cannot be read here");
    // Averaging over 64 steps smooths out allocations that do not happen on every step.
    constexpr int Steps = 64;
    MapFixture f = makeMap(QSize(1024, 1024));
    Map *map = f.map;
    QUndoStack stack;
    // Leave out what the map itself allocates: its cached rendering, built by
    // the first edit, and its rows, which start out sharing one block of cells.
    map->fill(QRect(0, 0, 1024, 1024), 0, false, false, false, true);
    map->setTile(QPoint(0, 0), cell(1));

    // Measured only after the map's own allocations above, so the growth below is what the steps
    // keep.
    const qint64 start = heapInUse();
    for (int i = 0; i < Steps; ++i) {
        Map::State before = map->state();
        // Spreads the 64 writes across the map: step 63 writes (2331 % 1024, 6363 % 1024) = (283,
        // 219), and step 62 writes (246, 118) with cell 1 + 62 % 15 = 3.
        map->setTile(QPoint((i * 37) % 1024, (i * 101) % 1024), cell(1 + i % 15));
        stack.push(new MapEditCommand("Draw", map, std::move(before), map->state()));
    }
    // The 16 KiB budget per step is far below the 1,048,576 cells a full map copy would hold.
    const qint64 perStep = (heapInUse() - start) / Steps;
    qInfo("map edit step on a 1024x1024 map: %lld bytes", perStep);
    QVERIFY2(perStep < 16 * 1024, qPrintable(QString("%1 bytes a step").arg(perStep)));

    stack.undo();
    // Undoing step 63 gives (283, 219) back the 0 the fill wrote, while step 62's cell at (246,
    // 118) keeps cell 3.
    QCOMPARE(map->tileLayer()->tileAt(QPoint((63 * 37) % 1024, (63 * 101) % 1024)), cell(0));
    QCOMPARE(map->tileLayer()->tileAt(QPoint((62 * 37) % 1024, (62 * 101) % 1024)), cell(1 + 62 % 15));
}

void TestUndoCommands::pixelEditRoundTrip()
{
    QImage before(8, 8, QImage::Format_Indexed8);
    before.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
    before.fill(1);
    // QImage shares its data until fill writes, so `before` keeps index 1 while `after` gets 2.
    QImage after = before;
    after.fill(2);
    QImage model = after;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    QPointer<QObject> guard(owner.get());
    // The guard is captured by value, so apply returns early once `owner` is gone, as a command
    // whose editor was closed would find.
    auto apply = [&, guard](const QImage &image) {
        if (!guard)
            return;
        ++calls;
        model = image;
    };

    QUndoStack stack;
    auto read = [&] { return model; };
    // read and apply give the command the model's current image and a way to write it back.
    stack.push(new PixelEditCommand("Pen", KeptPixels::compared(before, after), read, apply, QVariant(),
                                    PixelEditCommand::NoMerge));
    // As with palettes, the push's first redo does not call apply.
    QCOMPARE(calls, 0);
    stack.undo();
    QCOMPARE(model, before);
    stack.redo();
    QCOMPARE(model, after);
    QCOMPARE(calls, 2);

    // Destroying the owner nulls the guard, so this undo leaves the model at `after` while the
    // stack still reaches index 0.
    owner.reset();
    stack.undo();
    QCOMPARE(model, after);
    QCOMPARE(stack.index(), 0);
}

void TestUndoCommands::pixelMerge_data()
{
    // "scroll:<key>" changes every pixel, "nudge:<key>" one column, another
    // each time, both of kind Scroll; "draw" every pixel.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<int>("steps");

    QTest::newRow("scrolls of one tile") << QStringList {"scroll:t1", "scroll:t1", "scroll:t1"} << 1;
    QTest::newRow("scrolls that change other parts") << QStringList {"nudge:t1", "nudge:t1", "scroll:t1"} << 1;
    QTest::newRow("scrolls of two tiles") << QStringList {"scroll:t1", "scroll:t2"} << 2;
    QTest::newRow("drawing ends the run") << QStringList {"scroll:t1", "draw", "scroll:t1"} << 3;
    QTest::newRow("drawings never merge") << QStringList {"draw", "draw"} << 2;
}

void TestUndoCommands::pixelMerge()
{
    QFETCH(QStringList, edits);
    QFETCH(int, steps);

    qint64 now = 0;
    UndoClock::setSource([&] { return now; });
    QImage model(8, 8, QImage::Format_Indexed8);
    model.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
    model.fill(0);
    const QImage first = model.copy();
    auto apply = [&](const QImage &image) { model = image; };
    auto read = [&] { return model; };
    QUndoStack stack;
    int colour = 0;
    // Each edit uses the next colour, 1, 2, 3, so consecutive edits always differ.
    for (const QString &edit : edits) {
        now += 100000;   // scrolls have no time limit
        const QImage before = model.copy();
        // Every pixel, or a column of them that moves along with each edit.
        ++colour;
        // A nudge writes column colour % 8, so two nudges touch columns 1 and 2 and change
        // different pixels.
        if (edit.startsWith("nudge")) {
            for (int y = 0; y < model.height(); ++y)
                model.scanLine(y)[colour % model.width()] = uchar(colour);
        } else {
            model.fill(colour);
        }
        const KeptPixels kept = KeptPixels::compared(before, model);
        if (edit == "draw")
            stack.push(new PixelEditCommand("Pen", kept, read, apply, QVariant(), PixelEditCommand::NoMerge));
        else
            stack.push(new PixelEditCommand("Scroll", kept, read, apply, edit.section(QLatin1Char(':'), 1), PixelEditCommand::Scroll));
    }
    // Merged runs count as one step; a draw between scrolls splits them.
    QCOMPARE(stack.count(), steps);
    const QImage last = model;
    // Undoing every step reaches the untouched image and redoing every step the last one, so a
    // merged step keeps both the earliest before and the latest after.
    while (stack.canUndo())
        stack.undo();
    QCOMPARE(model, first);
    while (stack.canRedo())
        stack.redo();
    QCOMPARE(model, last);
}

void TestUndoCommands::entryLogTakesNewBaseAfterChangeWithoutStep_data()
{
    // One entry's steps, numbered from 1 as they are added: "add <before>
    // <after>", "undo <n> = <what the entry is to have>", "redo <n> = ...";
    // "at <v>" says what the entry holds when the step is undone or redone;
    // "changed <n>", how many changes made without a step its owner counted.
    QTest::addColumn<QStringList>("script");
    QTest::newRow("steps only: undone in order, back to the start")
        << QStringList{"add 0 1", "add 1 2", "undo 2 at 2 = 1", "undo 1 at 1 = 0", "redo 1 at 0 = 1"};
    QTest::newRow("steps only: the older undone first changes nothing")
        << QStringList{"add 0 1", "add 1 2", "undo 1 at 2 = 2", "undo 2 at 2 = 0", "redo 2 at 0 = 2"};
    QTest::newRow("a later step starts after a change made without one")
        << QStringList{"add 0 1", "add 5 6", "undo 2 at 6 = 5", "undo 1 at 5 = 5", "redo 1 at 5 = 5",
                       "redo 2 at 5 = 6"};
    QTest::newRow("a change made without a step, then the step undone")
        << QStringList{"add 0 1", "undo 1 at 5 = 5", "redo 1 at 5 = 5"};
    QTest::newRow("an undone step redone after a change made without one and a later step")
        << QStringList{"add 0 1", "undo 1 at 1 = 0", "add 5 6", "redo 1 at 6 = 6", "undo 2 at 6 = 5"};
    QTest::newRow("changes made without a step that put the entry back, then the step undone")
        << QStringList{"add 0 1", "undo 1 at 1 changed 2 = 1", "redo 1 at 1 changed 2 = 1"};
    QTest::newRow("a later step starts after changes made without one that put the entry back")
        << QStringList{"add 0 1", "add 1 2 changed 2", "undo 2 at 2 changed 2 = 1", "undo 1 at 1 changed 2 = 1"};
    QTest::newRow("without a look at the entry, the log goes by its steps")
        << QStringList{"add 0 1", "undo 1 = 0", "redo 1 = 1"};
}

// A change made without a step overrides every step before it: the entry takes
// it as a new base, which undoing a later step gives back and undoing an
// earlier one leaves.
void TestUndoCommands::entryLogTakesNewBaseAfterChangeWithoutStep()
{
    QFETCH(QStringList, script);
    // Every line uses entry 7, so all steps belong to one entry; add returns the id that set needs
    // later.
    EntryLog<int> log;
    QList<int> steps;
    for (const QString &line : script) {
        QStringList words = line.split(QLatin1Char(' '));
        quint64 changed = 0;
        // The "changed n" pair may sit anywhere, so it is taken out first and the rest parsed by
        // position: "undo 1 at 1 changed 2 = 1" becomes "undo 1 at 1 = 1" with changed 2.
        if (const qsizetype at = words.indexOf(QStringLiteral("changed")); at >= 0) {
            changed = words.at(at + 1).toULongLong();
            words.remove(at, 2);
        }
        if (words.first() == QStringLiteral("add")) {
            steps << log.add(7, words.at(1).toInt(), words.at(2).toInt(), changed);
            continue;
        }
        // Step numbers in the script start at 1; an unknown number gives -1 and fails the line.
        const int step = steps.value(words.at(1).toInt() - 1, -1);
        QVERIFY2(step >= 0, qPrintable(line));
        const bool applied = words.first() == QStringLiteral("redo");
        // With "at v" the log is shown what the entry holds; otherwise it gets nullptr and decides
        // from its steps alone. For "add 0 1", "add 5 6", undoing step 2 at 6 gives the base 5,
        // and undoing step 1 at 5 leaves 5.
        const int held = words.at(2) == QStringLiteral("at") ? words.at(3).toInt() : 0;
        const int got = log.set(7, step, applied, words.at(2) == QStringLiteral("at") ? &held : nullptr, changed);
        // The expected value is the last word, after "=".
        QVERIFY2(got == words.last().toInt(), qPrintable(QStringLiteral("%1: %2").arg(line).arg(got)));
    }
}

void TestUndoCommands::tileChangesWithoutStepOverrideEarlierSteps_data()
{
    // Each writes into tile 0 what the pencil left there, colour 5 at (1,1) on
    // 0 at offset 0, so only the tile set's count tells that it came.
    QTest::addColumn<QString>("change");
    QTest::newRow("a .nxt import") << "nxt";
    QTest::newRow("a ZX font import") << "font";
    QTest::newRow("the offset set and set back") << "offset";
}

// The tile set counts every change it makes without a step, even one that
// leaves the tile as it was: undoing the earlier pencil must not take away
// what the change wrote.
void TestUndoCommands::tileChangesWithoutStepOverrideEarlierSteps()
{
    QFETCH(QString, change);
    TileSet tiles(2);
    const QImage before = tiles.image(0)->copy();
    QImage after = before.copy();
    after.setPixel(1, 1, 5);
    // The pencil's pixel is written before the push, whose first redo, like the others here, does
    // not apply it.
    tiles.setTileImage(0, after);
    QUndoStack stack;
    stack.push(PixelEditCommand::tileEdit("Draw", &tiles, 0, before, after, {}, PixelEditCommand::NoMerge));

    QTemporaryDir dir;
    const QString path = dir.filePath("change");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (change == "nxt") {
        QByteArray nxt(Tile::NxtBytes, 0);
        nxt[4] = 0x05;   // row 1: pixels 0 and 1
        file.write(nxt);
        file.close();
        QVERIFY(tiles.importNxt(path));
    } else if (change == "font") {
        QByteArray glyph(8, 0);
        glyph[1] = char(0x40);   // row 1: pixel 1
        file.write(glyph);
        file.close();
        QVERIFY(tiles.importZXFont(0, 5, 0, 0, path));
    } else {
        tiles.setTileOffset(0, 3);
        tiles.setTileOffset(0, 0);
    }
    // Each change leaves tile 0 with the same indices as `after`, so only the tile set's count of
    // changes shows it happened.
    QVERIFY(sameIndices(*tiles.image(0), after));

    // The undo keeps what the change wrote, and the offset stays 0 after being set to 3 and back.
    stack.undo();
    QVERIFY(sameIndices(*tiles.image(0), after));
    QCOMPARE(tiles.tileOffset(0), 0);
    stack.redo();
    QVERIFY(sameIndices(*tiles.image(0), after));
}

LUMIVEX_TEST_MAIN(TestUndoCommands)

} // namespace tst_undocommands

#include "tst_undocommands.moc"
