#include "model/map.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include <QMap>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace tst_mapkeptcells {

namespace {

struct Fixture
{
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    TileSet *tiles = nullptr;
    Map *map = nullptr;

    Fixture(int width, int height)
    {
        tiles = new TileSet(16, owner.get());
        map = new Map("Level", owner.get());
        map->setLayers(new TileMap(width, height, owner.get()), new TileMap(width, height, owner.get()));
        map->setTileSet(tiles);
    }
};

TileMap::TileData cell(int index, int offset = 0)
{
    TileMap::TileData data;
    data.index = index;
    data.paletteOffset = offset;
    data.set = true;
    data.flip = index % 2;
    return data;
}

using Place = std::pair<bool, QPoint>;

QList<Place> places(const QList<Map::WithheldCell> &cells)
{
    QList<Place> result;
    for (const Map::WithheldCell &kept : cells)
        result.append({kept.objectLayer, kept.cell});
    return result;
}

// The cells of runs a map handed out, one by one.
QList<Map::WithheldCell> cellsOf(const KeptRuns &runs)
{
    QList<Map::WithheldCell> cells;
    runs.forEachCell([&](const KeptCells::Cell &kept) {
        cells.append({kept.objectLayer(), QPoint(kept.x, kept.y), kept.data(), runs.version(kept.slot())});
    });
    return cells;
}

} // namespace

class TestMapKeptCells : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foundByPlaceAfterRowsAndColumnsAtTheStart();
    void onePlaceKeepsItsOlderCell();
    void putBackAcrossSeveralVersions();
    void putBackLeavesWhatDoesNotFit();
    void putBackRunsAcrossVersions();
    void putBackInPlaceTellsEachLayerItsRows();
    void runsSplitAndJoinAsCellsWould_data();
    void runsSplitAndJoinAsCellsWould();
    void stretchesTakeAndGiveAsPlacesDo();
};

// Kept cells are stored where the content is: rows and columns added or
// removed at the start move the place a step asks for, not the cell.
void TestMapKeptCells::foundByPlaceAfterRowsAndColumnsAtTheStart()
{
    Fixture f(6, 6);
    const IndexVersion version = f.tiles->indexVersion();
    f.map->withholdCells({{false, QPoint(2, 3), cell(4), version}, {true, QPoint(2, 3), cell(6, 2), version}});
    f.map->addRows(Lumivex::Begin, 2);
    f.map->addColumn(Lumivex::Begin);

    QVERIFY(!f.map->keepsCell(false, QPoint(2, 3)));
    QVERIFY(f.map->keepsCell(false, QPoint(3, 5)));
    QVERIFY(f.map->keepsCell(true, QPoint(3, 5)));
    QCOMPARE(f.map->takeWithheldCells({{false, QPoint(2, 3)}}).size(), 0);

    const QList<Map::WithheldCell> taken = f.map->takeWithheldCells({{true, QPoint(3, 5)}, {true, QPoint(0, 0)}});
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken.first().cell, QPoint(3, 5));
    QCOMPARE(taken.first().data, cell(6, 2));
    QVERIFY(taken.first().version == version);
    QVERIFY(f.map->keepsCell(false, QPoint(3, 5)));
    QVERIFY(!f.map->keepsCell(true, QPoint(3, 5)));

    f.map->removeRow(Lumivex::Begin);
    QCOMPARE(places(f.map->withheldCells()), QList<Place>({{false, QPoint(3, 4)}}));
}

// A place kept already keeps the cell a step took first, whatever later
// steps clear there: that cell is what the first undo gives back.
void TestMapKeptCells::onePlaceKeepsItsOlderCell()
{
    Fixture f(4, 4);
    const IndexVersion first = IndexVersion::start();
    const IndexVersion second = first.after({IndexChange::Kind::Delete, 1, 1});
    f.map->withholdCells({{false, QPoint(1, 1), cell(3), first}, {false, QPoint(1, 1), cell(9), second}});
    f.map->withholdCells({{false, QPoint(1, 1), cell(5), second}, {false, QPoint(2, 1), cell(7), second}});

    const QList<Map::WithheldCell> kept = f.map->withheldCells();
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).data, cell(3));
    QVERIFY(kept.at(0).version == first);
    QCOMPARE(kept.at(1).data, cell(7));
    QVERIFY(kept.at(1).version == second);
}

// Cells kept by several deletions come back by their own numbering: each
// version is asked once per index, and only the cells whose tile exists go.
void TestMapKeptCells::putBackAcrossSeveralVersions()
{
    Fixture f(4, 4);
    const IndexVersion first = IndexVersion::start();
    const IndexVersion second = first.after({IndexChange::Kind::Delete, 2, 2});
    const IndexVersion third = second.after({IndexChange::Kind::Delete, 0, 0});
    f.map->withholdCells({{false, QPoint(0, 0), cell(2), first}, {false, QPoint(1, 0), cell(2), first},
                          {true, QPoint(3, 3), cell(0), second}, {false, QPoint(2, 2), cell(5), third}});

    int asked = 0;
    Map::Referents referents;
    // Tile 2 of the first numbering is back as tile 7, and tile 5 of the
    // third as tile 1; tile 0 of the second is still gone.
    referents.tile = [&](const TileMap::TileData &data, const IndexVersion &version) {
        ++asked;
        if (version == first && data.index == 2)
            return 7;
        if (version == third && data.index == 5)
            return 1;
        return -1;
    };
    Map::State state = f.map->state();
    Map::CellPlaces written;
    QVERIFY(f.map->putBack(state, referents, &written));

    TileMap::TileData back = cell(2);
    back.index = 7;
    QCOMPARE(state.tileCells.at(0).at(0), back);
    QCOMPARE(state.tileCells.at(0).at(1).index, 7);
    QCOMPARE(state.tileCells.at(2).at(2).index, 1);
    QCOMPARE(state.objectCells.at(3).at(3), TileMap::TileData());
    QCOMPARE(written.size(), 3);
    QCOMPARE(places(f.map->withheldCells()), QList<Place>({{true, QPoint(3, 3)}}));
    QVERIFY2(asked <= 8, "each numbering and index is asked a bounded number of times, not once per cell");
}

// What does not fit the shape stays kept until it does.
void TestMapKeptCells::putBackLeavesWhatDoesNotFit()
{
    Fixture f(4, 4);
    const IndexVersion version = f.tiles->indexVersion();
    f.map->withholdCells({{false, QPoint(3, 3), cell(2), version}, {false, QPoint(0, 0), cell(3), version}});
    f.map->removeRow(Lumivex::End);
    f.map->putBack();
    QCOMPARE(f.map->tileLayer()->tileAt(QPoint(0, 0)).index, 3);
    QCOMPARE(places(f.map->withheldCells()), QList<Place>({{false, QPoint(3, 3)}}));
    f.map->addRow(Lumivex::End);
    f.map->putBack();
    QCOMPARE(f.map->tileLayer()->tileAt(QPoint(3, 3)).index, 2);
    QVERIFY(!f.map->hasWithheldCells());

    // A run wider than the map on both sides comes back in its middle; its
    // two ends stay kept, and come back with their columns.
    Fixture wide(8, 2);
    Map::ClearedCells cleared = wide.map->clearing(wide.tiles->indexVersion());
    for (int x = 0; x < 8; ++x)
        cleared.add(false, QPoint(x, 0), cell(2));
    cleared.add(false, QPoint(0, 1), cell(3));
    wide.map->withholdCells(std::move(cleared));
    wide.map->removeColumn(Lumivex::Begin);
    wide.map->removeColumn(Lumivex::End);
    wide.map->putBack();
    for (int x = 0; x < 6; ++x)
        QCOMPARE(wide.map->tileLayer()->tileAt(QPoint(x, 0)), cell(2));
    QCOMPARE(places(wide.map->withheldCells()),
             QList<Place>({{false, QPoint(-1, 0)}, {false, QPoint(6, 0)}, {false, QPoint(-1, 1)}}));
    wide.map->addColumn(Lumivex::Begin);
    wide.map->addColumn(Lumivex::End);
    wide.map->putBack();
    QCOMPARE(wide.map->tileLayer()->tileAt(QPoint(0, 0)), cell(2));
    QCOMPARE(wide.map->tileLayer()->tileAt(QPoint(7, 0)), cell(2));
    QCOMPARE(wide.map->tileLayer()->tileAt(QPoint(0, 1)), cell(3));
    QVERIFY(!wide.map->hasWithheldCells());
}

// Runs of cells of several numberings, on both layers: those whose tiles
// exist come back whole, the others stay kept and come back once their tiles
// do, also for a numbering whose indexes lie far apart.
void TestMapKeptCells::putBackRunsAcrossVersions()
{
    Fixture f(8, 4);
    const IndexVersion first = IndexVersion::start();
    const IndexVersion second = first.after({IndexChange::Kind::Delete, 2, 2});
    const IndexVersion third = second.after({IndexChange::Kind::Delete, 0, 0});
    QList<Map::WithheldCell> kept;
    for (int x = 0; x < 8; ++x) {
        // Row 0: four cells of tile 2 of the first numbering, two of tile 0
        // of the second, two of tile 70000 of the third.
        const IndexVersion &version = x < 4 ? first : x < 6 ? second : third;
        kept.append({false, QPoint(x, 0), cell(x < 4 ? 2 : x < 6 ? 0 : 70000, x), version});
        // Row 1: tile 3 of the first numbering, then tile 5 of the third.
        kept.append({false, QPoint(x, 1), cell(x % 2 ? 3 : 5, 1), x % 2 ? first : third});
        kept.append({true, QPoint(x, 3), cell(5), third});
    }
    f.map->withholdCells(kept);

    bool allBack = false;
    Map::Referents referents;
    referents.tile = [&](const TileMap::TileData &data, const IndexVersion &version) {
        if (version == first && data.index == 2)
            return 7;
        if (version == third && data.index == 5)
            return 1;
        if (allBack && version == second && data.index == 0)
            return 4;
        if (allBack && version == third && data.index == 70000)
            return 6;
        if (allBack && version == first && data.index == 3)
            return 9;
        return -1;
    };
    Map::State state = f.map->state();
    QVERIFY(f.map->putBack(state, referents));
    for (int x = 0; x < 8; ++x) {
        TileMap::TileData top;
        if (x < 4) {
            top = cell(2, x);
            top.index = 7;
        }
        QCOMPARE(state.tileCells.at(0).at(x), top);
        QCOMPARE(state.tileCells.at(1).at(x).index, x % 2 ? 0 : 1);
        QCOMPARE(state.objectCells.at(3).at(x).index, 1);
    }
    QCOMPARE(f.map->withheldCells().size(), 8);

    allBack = true;
    QVERIFY(f.map->putBack(state, referents));
    for (int x = 0; x < 8; ++x) {
        QCOMPARE(state.tileCells.at(0).at(x).index, x < 4 ? 7 : x < 6 ? 4 : 6);
        QCOMPARE(state.tileCells.at(0).at(x).paletteOffset, x);
        QCOMPARE(state.tileCells.at(1).at(x).index, x % 2 ? 9 : 1);
    }
    QVERIFY(!f.map->hasWithheldCells());
    QVERIFY(!f.map->putBack(state, referents));
}

// Written in place, a put-back hands each layer the rows it wrote there, and
// each layer says so.
void TestMapKeptCells::putBackInPlaceTellsEachLayerItsRows()
{
    Fixture f(4, 4);
    const IndexVersion version = f.tiles->indexVersion();
    f.map->withholdCells({{true, QPoint(2, 3), cell(5), version}, {false, QPoint(1, 1), cell(4), version}});
    QSignalSpy tileRows(f.map->tileLayer(), &TileMap::cellsChanged);
    QSignalSpy objectRows(f.map->objectLayer(), &TileMap::cellsChanged);
    f.map->editInPlace([&f](Map::State &state, Map::WrittenRows &written) {
        return f.map->putBack(state, f.map->referents(), written);
    });
    QCOMPARE(f.map->tileLayer()->tileAt(QPoint(1, 1)), cell(4));
    QCOMPARE(f.map->objectLayer()->tileAt(QPoint(2, 3)), cell(5));
    QCOMPARE(tileRows.count(), 1);
    QCOMPARE(tileRows.at(0).at(0).toRect(), QRect(0, 1, 4, 1));
    QCOMPARE(objectRows.count(), 1);
    QCOMPARE(objectRows.at(0).at(0).toRect(), QRect(0, 3, 4, 1));
}

void TestMapKeptCells::runsSplitAndJoinAsCellsWould_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("stretch");
    // Few long runs, each batch merged at once; many short ones, so that a
    // step's few cells join the small list and a take only marks the runs
    // of the large one it touches.
    QTest::newRow("whole rows") << 24 << 24;
    QTest::newRow("short runs") << 96 << 3;
}

// Kept runs split by takes and by what a put-back gives back, and filled in
// by later deletions, hold exactly what cells kept one by one would: the
// older cell at a place, each with its own numbering, on both layers.
void TestMapKeptCells::runsSplitAndJoinAsCellsWould()
{
    QFETCH(int, width);
    QFETCH(int, stretch);
    const int height = 12;
    Fixture f(width, height);
    struct Kept
    {
        TileMap::TileData data;
        int version = 0;
    };
    using Key = std::pair<int, std::pair<int, int>>;   // (layer, (y, x)): the order of places
    QMap<Key, Kept> model;
    QList<IndexVersion> versions{IndexVersion::start()};
    for (int k = 1; k < 4; ++k)
        versions.append(versions.last().after({IndexChange::Kind::Delete, k, k}));
    QRandomGenerator random(7);

    const auto keepInModel = [&](const QList<Map::WithheldCell> &cells) {
        for (const Map::WithheldCell &cell : cells) {
            model.insert({cell.objectLayer ? 1 : 0, {cell.cell.y(), cell.cell.x()}},
                         {cell.data, int(versions.indexOf(cell.version))});
        }
    };
    const auto same = [&] {
        const QList<Map::WithheldCell> kept = f.map->withheldCells();
        if (kept.size() != model.size())
            return false;
        qsizetype i = 0;
        for (auto it = model.cbegin(); it != model.cend(); ++it, ++i) {
            const Map::WithheldCell &cell = kept.at(i);
            if (cell.objectLayer != (it.key().first == 1)
                || cell.cell != QPoint(it.key().second.second, it.key().second.first)
                || cell.data != it.value().data || !(cell.version == versions.at(it.value().version))
                || !f.map->keepsCell(cell.objectLayer, cell.cell))
                return false;
        }
        return true;
    };
    for (int round = 0; round < 60; ++round) {
        // A deletion: stretches of like cells in the order of places, some
        // over places kept already.
        const int version = random.bounded(4);
        Map::ClearedCells cleared = f.map->clearing(versions.at(version));
        for (int layer = 0; layer < 2; ++layer) {
            for (int y = 0; y < height; ++y) {
                if (random.bounded(3) == 0)
                    continue;
                const int shift = random.bounded(stretch);
                for (int x = 0; x < width; ++x) {
                    if (((x + shift) / stretch + y + round) % 2)
                        continue;
                    const TileMap::TileData data = cell(1 + ((x + shift) / stretch) % 3, version);
                    cleared.add(layer == 1, QPoint(x, y), data);
                    if (!model.contains({layer, {y, x}}))
                        model.insert({layer, {y, x}}, {data, version});
                }
            }
        }
        f.map->withholdCells(std::move(cleared));
        QVERIFY2(same(), qPrintable(QStringLiteral("deletion of round %1").arg(round)));

        // A step's few cells, in no order and some twice: the first counts.
        QList<Map::WithheldCell> few;
        for (int k = 0; k < 6; ++k) {
            const int layer = random.bounded(2);
            const QPoint place(random.bounded(width), random.bounded(height));
            const int index = random.bounded(1, 4);
            const int v = random.bounded(4);
            few.append({layer == 1, place, cell(index, 9), versions.at(v)});
            few.append({layer == 1, place, cell(index + 1, 9), versions.at(v)});
            if (!model.contains({layer, {place.y(), place.x()}}))
                model.insert({layer, {place.y(), place.x()}}, {cell(index, 9), v});
        }
        f.map->withholdCells(few);
        QVERIFY2(same(), qPrintable(QStringLiteral("few cells of round %1").arg(round)));

        // A stroke takes the cells under it, in the middle of runs too.
        QList<Place> stroke;
        const int y = random.bounded(height);
        const int from = random.bounded(width);
        for (int x = from; x < std::min(width, from + 1 + random.bounded(stretch + 2)); x += 1 + random.bounded(2))
            stroke.append({round % 2 == 1, QPoint(x, y)});
        stroke.append({false, QPoint(random.bounded(width), random.bounded(height))});
        QList<Map::WithheldCell> expected;
        for (const Place &place : std::as_const(stroke)) {
            const Key key{place.first ? 1 : 0, {place.second.y(), place.second.x()}};
            if (model.contains(key)) {
                const Kept kept = model.take(key);
                expected.append({place.first, place.second, kept.data, versions.at(kept.version)});
            }
        }
        const QList<Map::WithheldCell> taken = f.map->takeWithheldCells(stroke);
        QCOMPARE(taken.size(), expected.size());
        for (const Map::WithheldCell &cell : expected)
            QVERIFY(taken.contains(cell));
        QVERIFY2(same(), qPrintable(QStringLiteral("stroke of round %1").arg(round)));

        // A step that writes stretches takes what lies in them, ends in the
        // middle of runs included, in the order of places; given back, every
        // place keeps its cell again, and giving them once more adds nothing.
        std::vector<KeptCells::Stretch> stretches;
        for (int layer = 0; layer < 2; ++layer) {
            for (int row = random.bounded(2); row < height; row += 1 + random.bounded(3)) {
                for (int x = random.bounded(stretch + 1); x < width; x += 1 + random.bounded(stretch + 2)) {
                    const int length = 1 + random.bounded(stretch + 2);
                    stretches.push_back({layer == 1, row, x, std::min(length, width - x)});
                    x += stretches.back().length;
                }
            }
        }
        QList<Map::WithheldCell> inStretches;
        for (const KeptCells::Stretch &part : stretches) {
            for (int x = part.x; x < part.x + part.length; ++x) {
                const Key key{part.objectLayer ? 1 : 0, {part.y, x}};
                if (model.contains(key)) {
                    const Kept kept = model.take(key);
                    inStretches.append({part.objectLayer, QPoint(x, part.y), kept.data, versions.at(kept.version)});
                }
            }
        }
        const KeptRuns runs = f.map->takeWithheldRuns(stretches);
        QCOMPARE(cellsOf(runs), inStretches);
        QVERIFY2(same(), qPrintable(QStringLiteral("stretches of round %1").arg(round)));
        f.map->withholdRuns(runs);
        keepInModel(inStretches);
        f.map->withholdRuns(runs);
        QVERIFY2(same(), qPrintable(QStringLiteral("stretches given back in round %1").arg(round)));

        // A change of shape takes what falls off the map, runs cut at its
        // edge, and the object layer whole when the map has none.
        if (round % 4 == 1) {
            const QSize size(random.bounded(1, width + 1), random.bounded(1, height + 1));
            const bool objects = random.bounded(2) == 1;
            QList<Map::WithheldCell> outside;
            for (auto it = model.begin(); it != model.end();) {
                const auto &[layer, place] = it.key();
                if ((layer == 0 || objects) && place.first < size.height() && place.second < size.width()) {
                    ++it;
                    continue;
                }
                outside.append({layer == 1, QPoint(place.second, place.first), it.value().data,
                                versions.at(it.value().version)});
                it = model.erase(it);
            }
            const KeptRuns off = f.map->takeWithheldRunsOutside(size, objects);
            QCOMPARE(cellsOf(off), outside);
            QVERIFY2(same(), qPrintable(QStringLiteral("change of shape in round %1").arg(round)));
            f.map->withholdRuns(off);
            keepInModel(outside);
            QVERIFY2(same(), qPrintable(QStringLiteral("what fell off given back in round %1").arg(round)));
        }

        // Every few rounds a put-back of some numberings' tiles, into a
        // state two columns narrower: what lies outside stays kept.
        if (round % 3 != 2)
            continue;
        const int back = random.bounded(4);
        const int tile = random.bounded(1, 4);
        Map::Referents referents;
        referents.tile = [&](const TileMap::TileData &data, const IndexVersion &v) {
            return v == versions.at(back) && data.index == tile ? tile + 20 : -1;
        };
        Map::State state = f.map->state();
        for (TileMap::Rows *rows : {&state.tileCells, &state.objectCells}) {
            for (TileMap::Row &row : *rows)
                row.resize(width - 2);
        }
        Map::State expectedState = state;
        for (auto it = model.begin(); it != model.end();) {
            const auto &[layer, place] = it.key();
            if (it.value().version != back || it.value().data.index != tile || place.second >= width - 2) {
                ++it;
                continue;
            }
            TileMap::TileData data = it.value().data;
            data.index = tile + 20;
            (layer == 1 ? expectedState.objectCells : expectedState.tileCells)[place.first][place.second] = data;
            it = model.erase(it);
        }
        f.map->putBack(state, referents);
        QVERIFY(state.tileCells == expectedState.tileCells);
        QVERIFY(state.objectCells == expectedState.objectCells);
        QVERIFY2(same(), qPrintable(QStringLiteral("put-back of round %1").arg(round)));
    }
    QVERIFY(!model.isEmpty());
}

// A step that writes many cells moves the kept ones by stretches of places
// and in runs: it takes, gives back and stands in for exactly what it would
// place by place, from the large run and the small one, in several
// numberings, after rows and columns added at the start.
void TestMapKeptCells::stretchesTakeAndGiveAsPlacesDo()
{
    Fixture byPlaces(12, 6);
    Fixture byStretches(12, 6);
    const IndexVersion first = IndexVersion::start();
    const IndexVersion second = first.after({IndexChange::Kind::Delete, 2, 2});
    QList<Map::WithheldCell> many;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 12; ++x) {
            if ((x + y) % 5 != 0)
                many.append({y % 3 == 2, QPoint(x, y), cell(x < 6 ? 4 : 7, x / 2 % 2), x % 4 == 3 ? second : first});
        }
    }
    // A few more join the small run: one at a kept place, which stays as it was.
    const QList<Map::WithheldCell> few{{false, QPoint(0, 0), cell(9), second},
                                       {false, QPoint(5, 0), cell(9), second},
                                       {false, QPoint(6, 1), cell(3), first},
                                       {true, QPoint(3, 5), cell(3), first}};
    for (Fixture *f : {&byPlaces, &byStretches}) {
        f->map->withholdCells(many);
        f->map->withholdCells(few);
        f->map->addRows(Lumivex::Begin, 1);
        f->map->addColumns(Lumivex::Begin, 2);
    }

    // Rows 1 and 2 but their last cells, and two stretches of row 6 of the object layer.
    const std::vector<KeptCells::Stretch> stretches{{false, 1, 0, 12}, {false, 2, 2, 10}, {true, 6, 3, 4}, {true, 6, 9, 4}};
    QList<std::pair<bool, QPoint>> places;
    for (const KeptCells::Stretch &stretch : stretches) {
        for (int x = stretch.x; x < stretch.x + stretch.length; ++x)
            places.append({stretch.objectLayer, QPoint(x, stretch.y)});
    }
    Map::State shown = byPlaces.map->state();
    Map::State shownToo = byStretches.map->state();
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 14; ++x) {
            shown.tileCells[y][x] = shownToo.tileCells[y][x] = cell(1);
            shown.objectCells[y][x] = shownToo.objectCells[y][x] = cell(1);
        }
    }
    byPlaces.map->showStandIns(shown, &places);
    byStretches.map->showStandIns(shownToo, stretches);
    QCOMPARE(shownToo.tileCells, shown.tileCells);
    QCOMPARE(shownToo.objectCells, shown.objectCells);

    const QList<Map::WithheldCell> taken = byPlaces.map->takeWithheldCells(places);
    const KeptRuns runs = byStretches.map->takeWithheldRuns(stretches);
    QCOMPARE(cellsOf(runs), taken);
    QCOMPARE(runs.cellCount(), taken.size());
    QVERIFY(runs.runs().size() < size_t(taken.size()));
    QCOMPARE(byStretches.map->withheldCells(), byPlaces.map->withheldCells());

    // Given back, and given again where every place keeps a cell already.
    byPlaces.map->withholdCells(taken);
    byStretches.map->withholdRuns(runs);
    QCOMPARE(byStretches.map->withheldCells(), byPlaces.map->withheldCells());
    KeptRuns again;
    again.append(KeptCells::make(false, QPoint(2, 1), cell(8), again.slotOf(second)), 3);
    byPlaces.map->withholdCells({{false, QPoint(2, 1), cell(8), second},
                                 {false, QPoint(3, 1), cell(8), second},
                                 {false, QPoint(4, 1), cell(8), second}});
    byStretches.map->withholdRuns(again);
    QCOMPARE(byStretches.map->withheldCells(), byPlaces.map->withheldCells());

    // What falls off a smaller map, found by place after the start moved.
    QList<std::pair<bool, QPoint>> off;
    for (const Map::WithheldCell &kept : byPlaces.map->withheldCells()) {
        if (kept.cell.x() >= 9 || kept.cell.y() >= 4)
            off.append({kept.objectLayer, kept.cell});
    }
    QCOMPARE(cellsOf(byStretches.map->takeWithheldRunsOutside(QSize(9, 4), true)), byPlaces.map->takeWithheldCells(off));
    QCOMPARE(byStretches.map->withheldCells(), byPlaces.map->withheldCells());
}

} // namespace tst_mapkeptcells

using tst_mapkeptcells::TestMapKeptCells;
LUMIVEX_TEST_MAIN(TestMapKeptCells)
#include "tst_mapkeptcells.moc"
