#include "history/editrecorder.h"
#include "history/mapeditcommand.h"
#include "history/undoclock.h"

#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <tuple>

namespace tst_historyrandom {

namespace {

// Everything a step may change, compared whole. The order of a map's placed
// sprites is left out: undoing a sprite deletion out of order puts the sprites
// back near where they were, not always at the same place in the list.
struct Snapshot
{
    TileSet::State tiles;
    SpriteBank::State bank;
    TileAnimation::State block;
    Map::State first;
    Map::State second;

    bool operator==(const Snapshot &other) const
    {
        return tiles == other.tiles && bank == other.bank && block == other.block
               && sameMap(first, other.first) && sameMap(second, other.second);
    }

    static bool sameMap(const Map::State &a, const Map::State &b)
    {
        return a.tileCells == b.tileCells && a.objectCells == b.objectCells && a.animations == b.animations
               && sorted(a.sprites) == sorted(b.sprites);
    }

    static QList<Map::PlacedSprite> sorted(QList<Map::PlacedSprite> sprites)
    {
        std::sort(sprites.begin(), sprites.end(), [](const Map::PlacedSprite &l, const Map::PlacedSprite &r) {
            return std::make_tuple(l.position.x(), l.position.y(), l.sprite, l.flip)
                   < std::make_tuple(r.position.x(), r.position.y(), r.sprite, r.flip);
        });
        return sprites;
    }
};

// A project with a tile set, a block set, a sprite bank and two maps, every
// document with its own stack, and the recorder, edited at random: structural
// edits of the tile set and the bank, block frame edits, map strokes, fills and
// sprite placing, moving and deleting, with undo and redo on random stacks.
class RandomHistory
{
public:
    explicit RandomHistory(quint32 seed)
        : _random(seed)
    {
        _palette = _project.createPalette(DefaultPalette, "Colours");
        _tiles = _project.createTileSet("Tiles", _palette->id(), 10);
        for (int i = 0; i < _tiles->count(); ++i)
            _tiles->setTileImage(i, filled(8, 8 * i + 3));
        _blocks = _project.createBlockList("Blocks", _tiles->id());
        _block = _blocks->addAnimation(QStringLiteral("Block"));
        _block->setSize(QSize(2, 2));
        _block->addFrame();
        for (int cell = 0; cell < 4; ++cell)
            _block->frame(0)->setCellIndex(cell / 2, cell % 2, cell + 1);
        _bank = _project.createSpriteBank(Lumivex::EightBit, "Sprites", _palette->id());
        for (int i = 0; i < 8; ++i) {
            if (i > 0)
                _bank->addSprite();
            _bank->setImage(i, filled(16, 16 * i + 5));
        }
        _maps = {_project.createMap("First", _tiles->id(), QSize(12, 9)),
                 _project.createMap("Second", _tiles->id(), QSize(9, 12))};
        _recorder = std::make_unique<EditRecorder>(&_project, [this](const QUuid &id) { return stack(id); });
        // Every step its own: no two edits fall into one merge window.
        UndoClock::setSource([this] { return _clock += 1000; });
        QCoreApplication::processEvents();   // the recorder starts following the block
        _start = snapshot();
    }

    ~RandomHistory() { UndoClock::setSource({}); }

    void run(int operations)
    {
        for (int n = 0; n < operations; ++n) {
            _operation = n;
            step();
            if (QTest::currentTestFailed())
                return;
        }
        unwindAndReplay();
    }

private:
    static QImage filled(int size, int value)
    {
        QImage image(size, size, QImage::Format_Indexed8);
        image.setColorCount(256);
        image.fill(uint(value % 256));
        image.setPixel(1, 1, uint((value * 13) % 256));
        return image;
    }

    QUndoStack *stack(const QUuid &id)
    {
        auto &stack = _stacks[id];
        if (!stack) {
            _stackOrder.append(id);
            stack = std::make_unique<QUndoStack>();
            QObject::connect(stack.get(), &QUndoStack::indexChanged, [this, id, s = stack.get()] {
                // A push: note when, so the stacks can be unwound in the order of their pushes.
                QList<qint64> &order = _pushOrder[id];
                if (_pushing) {
                    order.resize(s->index() - 1);
                    order.append(++_pushes);
                }
            });
        }
        return stack.get();
    }

    int random(int bound) { return int(_random.bounded(quint32(bound))); }

    Snapshot snapshot() const
    {
        return {_tiles->state(), _bank->state(), _block->state(), _maps.at(0)->state(), _maps.at(1)->state()};
    }

    void mapEdit(Map *map, const QString &text, const std::function<void()> &edit)
    {
        Map::State before = map->stateWithoutCells();
        map->startKeepingRows();
        edit();
        auto command = std::make_unique<MapEditCommand>(
            text, map, map->takeKeptRows(), std::move(before), map->stateWithoutCells(),
            [this](const QUuid &id) -> SpriteBank * { return _project.spriteBank(id); });
        if (command->changesUserContent()) {
            _pushing = true;
            stack(map->id())->push(command.release());
            _pushing = false;
        }
    }

    TileMap::TileData randomCell()
    {
        TileMap::TileData data;
        data.index = random(_tiles->count());
        data.set = true;
        data.flip = random(2);
        return data;
    }

    void step()
    {
        const Snapshot before = snapshot();
        Map *map = _maps.at(random(2));
        const QSize size = map->tileLayer()->size();
        const int tiles = _tiles->count();
        const int sprites = _bank->count();
        _pushing = true;
        QString kind;
        switch (random(14)) {
        case 0:
            kind = "insert tile";
            _tiles->insertTile(random(tiles + 1));
            break;
        case 1:
            kind = "delete tile";
            if (tiles > 3)
                _tiles->deleteTile(random(tiles));
            break;
        case 2:
            kind = "move tile";
            _tiles->moveTile(random(tiles), random(tiles));
            break;
        case 3:
            kind = "copy tile";
            _tiles->copyTile(random(tiles), random(tiles));
            break;
        case 4:
            kind = "delete sprite";
            if (sprites > 3) {
                _bank->beginChange();
                _bank->deleteSprite(random(sprites));
                _bank->endChange(QStringLiteral("Delete Sprite"));
            }
            break;
        case 5:
            kind = "move sprite";
            _bank->beginChange();
            _bank->moveSprite(random(sprites), random(sprites));
            _bank->endChange(QStringLiteral("Move Sprite"));
            break;
        case 6:
            kind = "frame";
            _block->frame(0)->setCellIndex(random(2), random(2), random(tiles));
            break;
        case 7:
            kind = "stroke";
            _pushing = false;
            mapEdit(map, "Paint", [&] {
                const TileMap::TileData data = randomCell();
                QPoint cell(random(size.width()), random(size.height()));
                for (int n = random(6); n >= 0; --n) {
                    map->setTile(cell, data);
                    cell = QPoint(qBound(0, cell.x() + random(3) - 1, size.width() - 1),
                                  qBound(0, cell.y() + random(3) - 1, size.height() - 1));
                }
            });
            break;
        case 8:
            kind = "fill";
            _pushing = false;
            mapEdit(map, "Fill", [&] {
                const QRect area(random(size.width()), random(size.height()), 1 + random(4), 1 + random(3));
                map->fill(area & map->tileLayer()->rect(), random(tiles), false, random(2), false, true);
            });
            break;
        case 9:
            kind = "place sprite";
            _pushing = false;
            mapEdit(map, "Place Sprite", [&] {
                Map::PlacedSprite sprite;
                sprite.bank = _bank->id();
                sprite.sprite = random(sprites);
                sprite.position = QPoint(random(80), random(60));
                map->addSprite(sprite);
            });
            break;
        case 10:
            kind = "move or delete sprite";
            _pushing = false;
            if (!map->sprites().isEmpty()) {
                const int index = random(int(map->sprites().size()));
                if (random(2)) {
                    mapEdit(map, "Move Sprite", [&] {
                        Map::PlacedSprite sprite = map->sprites().at(index);
                        sprite.position += QPoint(random(9) - 4, random(9) - 4);
                        map->setSprite(index, sprite);
                    });
                } else {
                    mapEdit(map, "Delete Sprite", [&] { map->removeSprite(index); });
                }
            }
            break;
        default:
            _pushing = false;
            undoOrRedo(before, random(3) != 0);
            break;
        }
        _pushing = false;
        QCoreApplication::processEvents();
        checkValid(kind);
    }

    // Undo or redo on a random stack that can, checking that the step changes
    // only what it made itself.
    void undoOrRedo(const Snapshot &before, bool undo)
    {
        QList<QUuid> ready;
        for (const QUuid &id : std::as_const(_stackOrder)) {
            if (undo ? _stacks.at(id)->canUndo() : _stacks.at(id)->canRedo())
                ready.append(id);
        }
        if (ready.isEmpty())
            return;
        const QUuid id = ready.at(random(int(ready.size())));
        QUndoStack *s = _stacks.at(id).get();
        const QString text = undo ? s->undoText() : s->redoText();
        undo ? s->undo() : s->redo();
        const Snapshot after = snapshot();
        const QString where = QStringLiteral("%1 %2 at operation %3").arg(undo ? "undo" : "redo", text).arg(_operation);

        for (int m = 0; m < 2; ++m) {
            const Map::State &was = m == 0 ? before.first : before.second;
            const Map::State &now = m == 0 ? after.first : after.second;
            if (_maps.at(m)->id() == id)
                continue;
            if (id == _tiles->id()) {
                // The tile set's step renumbers cells: each keeps its flags and
                // its picture, unless its tile is the one deleted or put back,
                // or the step copied a picture over the cell's tile.
                for (int layer = 0; layer < 2; ++layer) {
                    const TileMap::Rows &a = layer ? was.objectCells : was.tileCells;
                    const TileMap::Rows &b = layer ? now.objectCells : now.tileCells;
                    for (qsizetype y = 0; y < a.size(); ++y) {
                        for (qsizetype x = 0; x < a.at(y).size(); ++x) {
                            TileMap::TileData c = a.at(y).at(x);
                            TileMap::TileData d = b.at(y).at(x);
                            QVERIFY2(c.set == d.set && c.flip == d.flip, qPrintable(where));
                            if (!c.set || c.index == 0 || d.index == 0)
                                continue;
                            if (text == "Copy Tile" && c.index == d.index)
                                continue;
                            QVERIFY2(before.tiles.at(c.index).image == after.tiles.at(d.index).image,
                                     qPrintable(where));
                        }
                    }
                }
                QCOMPARE(now.sprites, was.sprites);
            } else if (id == _bank->id()) {
                QCOMPARE(now.tileCells, was.tileCells);
                // Single sprites keep their pictures; a deletion only takes
                // sprites off or puts them back.
                auto pictures = [](const QList<Map::PlacedSprite> &list, const SpriteBank::State &bank) {
                    QList<QPair<QPoint, QByteArray>> result;
                    for (const Map::PlacedSprite &sprite : list) {
                        const QImage image = bank.image.copy(0, 16 * sprite.sprite, 16, 16);
                        result.append({sprite.position, QByteArray(reinterpret_cast<const char *>(image.constBits()),
                                                                   image.sizeInBytes())});
                    }
                    std::sort(result.begin(), result.end(), [](const auto &l, const auto &r) {
                        return std::make_tuple(l.first.x(), l.first.y(), l.second)
                               < std::make_tuple(r.first.x(), r.first.y(), r.second);
                    });
                    return result;
                };
                auto a = pictures(was.sprites, before.bank);
                auto b = pictures(now.sprites, after.bank);
                const auto &smaller = a.size() <= b.size() ? a : b;
                const auto &larger = a.size() <= b.size() ? b : a;
                for (const auto &entry : smaller)
                    QVERIFY2(larger.contains(entry), qPrintable(where));
            } else {
                QVERIFY2(Snapshot::sameMap(now, was), qPrintable(where));
            }
        }
        if (id != _tiles->id())
            QVERIFY2(after.tiles == before.tiles, qPrintable(where));
        if (id != _bank->id())
            QVERIFY2(after.bank == before.bank, qPrintable(where));
    }

    void checkValid(const QString &kind)
    {
        const QString where = QStringLiteral("%1 at operation %2").arg(kind).arg(_operation);
        for (Map *map : _maps) {
            for (const TileMap *layer : {map->tileLayer(), map->objectLayer()}) {
                for (const TileMap::Row &row : layer->tiles()) {
                    for (const TileMap::TileData &cell : row)
                        QVERIFY2(cell.index >= 0 && cell.index < _tiles->count(), qPrintable(where));
                }
            }
            for (const Map::PlacedSprite &sprite : map->sprites())
                QVERIFY2(sprite.sprite >= 0 && sprite.sprite < _bank->count(), qPrintable(where));
        }
    }

    // Undoing every step in the reverse order of the pushes gives the start;
    // redoing them all in order gives the end.
    // The tile layer's cells the map keeps for a tile that is gone.
    static QList<QPoint> withheldCells(Map *map)
    {
        const QList<Map::WithheldCell> kept = map->takeWithheldCells();
        map->withholdCells(kept);
        QList<QPoint> cells;
        for (const Map::WithheldCell &cell : kept) {
            if (!cell.objectLayer)
                cells.append(cell.cell);
        }
        return cells;
    }

    void unwindAndReplay()
    {
        const Snapshot end = snapshot();
        const QList<QList<QPoint>> endWithheld{withheldCells(_maps.at(0)), withheldCells(_maps.at(1))};
        QList<QUuid> undone;
        for (;;) {
            QUuid newest;
            qint64 latest = -1;
            for (auto it = _stacks.cbegin(); it != _stacks.cend(); ++it) {
                const int index = it->second->index();
                const QList<qint64> &order = _pushOrder[it->first];
                if (index > 0 && order.value(index - 1) > latest) {
                    latest = order.value(index - 1);
                    newest = it->first;
                }
            }
            if (latest < 0)
                break;
            _stacks.at(newest)->undo();
            undone.prepend(newest);
        }
        const Snapshot unwound = snapshot();
        QCOMPARE(unwound.tiles, _start.tiles);
        QCOMPARE(unwound.bank, _start.bank);
        QCOMPARE(unwound.block, _start.block);
        QCOMPARE(unwound.first.tileCells, _start.first.tileCells);
        QCOMPARE(unwound.first.objectCells, _start.first.objectCells);
        QCOMPARE(unwound.first.sprites, _start.first.sprites);
        QCOMPARE(unwound.second.tileCells, _start.second.tileCells);
        QCOMPARE(unwound.second.sprites, _start.second.sprites);
        QVERIFY(unwound == _start);
        for (const QUuid &id : std::as_const(undone))
            _stacks.at(id)->redo();
        const Snapshot replayed = snapshot();
        QVERIFY(replayed.tiles == end.tiles);
        QVERIFY(replayed.bank == end.bank);
        QCOMPARE(replayed.block, end.block);
        for (int m = 0; m < 2; ++m) {
            // A cell kept for a tile that is gone shows only what stands in
            // for it, which depends on when the tile went.
            Map::State shown = m == 0 ? replayed.first : replayed.second;
            const Map::State &wanted = m == 0 ? end.first : end.second;
            for (const QPoint &cell : withheldCells(_maps.at(m)) + endWithheld.at(m))
                shown.tileCells[cell.y()][cell.x()] = wanted.tileCells.at(cell.y()).at(cell.x());
            QCOMPARE(shown.tileCells, wanted.tileCells);
            QCOMPARE(Snapshot::sorted(shown.sprites), Snapshot::sorted(wanted.sprites));
        }
    }

    QRandomGenerator _random;
    Project _project;
    QPointer<Palette> _palette;
    QPointer<TileSet> _tiles;
    QPointer<MapObjects> _blocks;
    QPointer<TileAnimation> _block;
    QPointer<SpriteBank> _bank;
    QList<QPointer<Map>> _maps;
    QHash<QUuid, QList<qint64>> _pushOrder;
    qint64 _pushes = 0;
    bool _pushing = false;
    QList<QUuid> _stackOrder;   // the ids are random: choose by when a stack was made
    // After what their signals write to, so that nothing hears them go.
    std::map<QUuid, std::unique_ptr<QUndoStack>> _stacks;
    qint64 _clock = 0;
    int _operation = 0;
    std::unique_ptr<EditRecorder> _recorder;
    Snapshot _start;
};

} // namespace

class TestHistoryRandom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomEditsUndoExactly_data();
    void randomEditsUndoExactly();
};

void TestHistoryRandom::randomEditsUndoExactly_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {1u, 7u, 42u, 120u, 213u, 2024u, 31337u, 99991u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestHistoryRandom::randomEditsUndoExactly()
{
    QFETCH(quint32, seed);
    RandomHistory history(seed);
    history.run(400);
}

LUMIVEX_TEST_MAIN(TestHistoryRandom)

} // namespace tst_historyrandom

#include "tst_historyrandom.moc"
