#include "history/deleteblockcommand.h"
#include "history/editrecorder.h"
#include "history/mapeditcommand.h"
#include "history/spritebankcommand.h"
#include "history/spriteframescommand.h"
#include "history/tilesetcommand.h"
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
#include "tests/pixel/pixelindices.h"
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

QByteArray bytes(const TileSet::TileRecord &tile)
{
    return indices(tile.image) + QByteArray::number(tile.offset) + ':' + QByteArray::number(tile.attributes) + ':'
           + QByteArray::number(tile.value);
}

QList<QByteArray> bytes(const TileSet::State &tiles)
{
    QList<QByteArray> result;
    for (const TileSet::TileRecord &tile : tiles)
        result.append(bytes(tile));
    return result;
}

bool sameSprites(const QList<Map::PlacedSprite> &a, const QList<Map::PlacedSprite> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const Map::PlacedSprite &l, const Map::PlacedSprite &r) { return l.isSame(r); });
}

// Everything a step may change, compared whole; a map's placed sprites as the
// ordered list they are drawn in, each the same sprite. Placed blocks are
// compared without their order: undoing a block's deletion and a map step out
// of order puts them back near where they were, not always at the same place.
struct Snapshot
{
    TileSet::State tiles;
    QList<quint64> tileEntries;
    SpriteBank::State bank;
    QList<quint64> spriteEntries;
    // The frames of every block and every animation of the bank, those
    // deleted included, by id.
    std::map<QUuid, TileAnimation::State> blockFrames;
    std::map<QUuid, Animation::State> animationFrames;
    Map::State first;
    Map::State second;
    QList<QUuid> blocks;   // the block set's blocks, sorted

    const Map::State &map(int m) const { return m == 0 ? first : second; }

    bool operator==(const Snapshot &other) const
    {
        return bytes(tiles) == bytes(other.tiles) && bank == other.bank && blockFrames == other.blockFrames
               && animationFrames == other.animationFrames && sameMap(first, other.first)
               && sameMap(second, other.second) && blocks == other.blocks;
    }

    static bool sameMap(const Map::State &a, const Map::State &b)
    {
        return a.tileCells == b.tileCells && a.objectCells == b.objectCells
               && sorted(a.animations) == sorted(b.animations) && sameSprites(a.sprites, b.sprites);
    }

    static QList<Map::PlacedAnimation> sorted(QList<Map::PlacedAnimation> placements)
    {
        auto before = [](const Map::PlacedAnimation &l, const Map::PlacedAnimation &r) {
            return std::make_tuple(l.area.x(), l.area.y(), l.animation)
                   < std::make_tuple(r.area.x(), r.area.y(), r.animation);
        };
        std::sort(placements.begin(), placements.end(), before);
        return placements;
    }

    QByteArray spritePicture(quint64 entry) const
    {
        const int index = int(spriteEntries.indexOf(entry));
        const QImage image = bank.image.copy(0, 16 * index, 16, 16);
        return QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    }
};

// A project with a tile set, a block set, a sprite bank with animations and
// two maps, every document with its own stack, and the recorder, edited at
// random: structural edits of the tile set and the bank (routed onto any
// stack, as the active stack routes them in the program), block and sprite
// frame edits, deletions of animations, map strokes, fills and sprite placing,
// moving and deleting, with undo and redo on random stacks.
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
        for (int a = 0; a < 3; ++a) {
            QPointer<SpriteAnim> animation = _bank->addAnimation();
            animation->setSize(QSize(2, 1));
            animation->addFrame();
            for (int cell = 0; cell < 4; ++cell)
                animation->frame(cell / 2)->setCellIndex(0, cell % 2, (a + 2 * cell) % 8);
        }
        _door = _blocks->addAnimation(QStringLiteral("Door"));
        _door->addFrame();
        _door->frame(0)->setCellIndex(0, 0, 7);
        _spare = _project.createSpriteBank(Lumivex::EightBit, "Spare", _palette->id());
        _spareWalk = _spare->addAnimation();
        _maps = {_project.createMap("First", _tiles->id(), QSize(12, 9)),
                 _project.createMap("Second", _tiles->id(), QSize(9, 12))};
        _documents = {_tiles->id(), _bank->id(), _blocks->id(), _maps.at(0)->id(), _maps.at(1)->id()};
        _recorder = std::make_unique<EditRecorder>(&_project, [this](const QUuid &id) {
            return stack(_route.isNull() ? id : _route);
        });
        // Every step its own: no two edits fall into one merge window.
        UndoClock::setSource([this] { return _clock += 1000; });
        QCoreApplication::processEvents();   // the recorder starts following the animations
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
        std::map<QUuid, TileAnimation::State> blockFrames;
        for (const QPointer<TileAnimation> &block : {_block, _door})
            blockFrames[block->id()] = block->state();
        std::map<QUuid, Animation::State> animationFrames;
        for (const QPointer<SpriteAnim> &animation : _bank->allAnimations())
            animationFrames[animation->id()] = animation->state();
        return {_tiles->state(),         _tiles->entries(),        _bank->state(),
                _bank->entries(),        std::move(blockFrames),   std::move(animationFrames),
                _maps.at(0)->state(),    _maps.at(1)->state(),     listedBlocks()};
    }

    QList<QUuid> listedBlocks() const
    {
        QList<QUuid> ids;
        for (const QPointer<TileAnimation> &block : _blocks->animations())
            ids.append(block->id());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    TileAnimation *randomBlock()
    {
        const QList<QUuid> ids = listedBlocks();
        return ids.isEmpty() ? nullptr : _blocks->animation(ids.at(random(int(ids.size()))));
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

    void bankStep(const QString &text, const std::function<void()> &change)
    {
        _bank->beginChange();
        change();
        _bank->endChange(text);
    }

    void step()
    {
        const Snapshot before = snapshot();
        Map *map = _maps.at(random(2));
        const QSize size = map->tileLayer()->size();
        const int tiles = _tiles->count();
        const int sprites = _bank->count();
        const QList<QPointer<SpriteAnim>> animations = _bank->animations();
        // Structural steps land on whichever stack is active.
        _route = _documents.at(random(int(_documents.size())));
        _pushing = true;
        QString kind;
        switch (random(28)) {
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
            if (sprites > 3)
                bankStep(QStringLiteral("Delete Sprite"), [&] { _bank->deleteSprite(random(sprites)); });
            break;
        case 5:
            kind = "move sprite";
            bankStep(QStringLiteral("Move Sprite"), [&] { _bank->moveSprite(random(sprites), random(sprites)); });
            break;
        case 6:
            kind = "add, copy or clear sprite";
            if (random(3) == 0) {
                if (sprites < 12)
                    bankStep(QStringLiteral("Add Sprite"), [&] { _bank->addSprite(); });
            } else if (random(2)) {
                bankStep(QStringLiteral("Copy Sprite"), [&] { _bank->copySprite(random(sprites), random(sprites)); });
            } else {
                bankStep(QStringLiteral("Clear Sprite"), [&] { _bank->clearSprite(random(sprites)); });
            }
            break;
        case 7:
            kind = "delete animation";
            if (!animations.isEmpty()) {
                const QUuid id = animations.at(random(int(animations.size())))->id();
                bankStep(QStringLiteral("Delete Animation"), [&] { _bank->deleteAnimation(id); });
            }
            break;
        case 8:
            kind = "block frame";
            _route = QUuid();
            // A deleted block is out of every editor's reach.
            if (MapObjects::isListed(_block))
                _block->frame(0)->setCellIndex(random(2), random(2), random(tiles));
            break;
        case 9:
            kind = "sprite frame";
            _route = QUuid();
            if (!animations.isEmpty()) {
                const QPointer<SpriteAnim> animation = animations.at(random(int(animations.size())));
                animation->frame(random(animation->frameCount()))->setCellIndex(0, random(2), random(sprites));
            }
            break;
        case 10:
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
        case 11:
            kind = "fill";
            _pushing = false;
            mapEdit(map, "Fill", [&] {
                const QRect area(random(size.width()), random(size.height()), 1 + random(4), 1 + random(3));
                map->fill(area & map->tileLayer()->rect(), random(tiles), false, random(2), false, true);
            });
            break;
        case 12:
        case 13:
            kind = "place sprite";
            _pushing = false;
            mapEdit(map, "Place Sprite", [&] {
                Map::PlacedSprite sprite;
                sprite.bank = _bank->id();
                if (random(3) == 0 && !animations.isEmpty())
                    sprite.animation = animations.at(random(int(animations.size())))->id();
                else
                    sprite.sprite = random(sprites);
                sprite.position = QPoint(random(8 * size.width()), random(8 * size.height()));
                map->addSprite(sprite);
            });
            break;
        case 14:
            kind = "move or delete placed sprite";
            _pushing = false;
            if (!map->sprites().isEmpty()) {
                const int index = random(int(map->sprites().size()));
                if (random(2)) {
                    mapEdit(map, "Move Placed Sprite", [&] {
                        Map::PlacedSprite sprite = map->sprites().at(index);
                        // The grid drags a sprite only within the map.
                        sprite.position = QPoint(qBound(0, sprite.position.x() + random(9) - 4, 8 * size.width() - 1),
                                                 qBound(0, sprite.position.y() + random(9) - 4, 8 * size.height() - 1));
                        map->setSprite(index, sprite);
                    });
                } else {
                    mapEdit(map, "Delete Placed Sprite", [&] { map->removeSprite(index); });
                }
            }
            break;
        case 15:
            kind = "place block";
            _pushing = false;
            if (TileAnimation *block = randomBlock()) {
                const QRect area(QPoint(random(size.width()), random(size.height())), block->size());
                bool free = map->tileLayer()->rect().contains(area);
                for (const Map::PlacedAnimation &placement : map->stateWithoutCells().animations)
                    free = free && !placement.area.intersects(area);
                if (free)
                    mapEdit(map, "Place Animation", [&] { map->placeAnimation(block, area.topLeft()); });
            }
            break;
        case 16:
            kind = "erase block";
            _pushing = false;
            if (const QList<Map::PlacedAnimation> placed = map->stateWithoutCells().animations; !placed.isEmpty()) {
                const QRect area = placed.at(random(int(placed.size()))).area;
                mapEdit(map, "Remove Animation", [&] { map->removeAnimation(area); });
            }
            break;
        case 17:
            kind = "delete block";
            if (TileAnimation *block = randomBlock())
                stack(_blocks->id())->push(new DeleteBlockCommand(&_project, _blocks, block, _recorder->restoring()));
            break;
        case 18:
            kind = "place spare sprite";
            _pushing = false;
            if (_spare) {
                mapEdit(map, "Place Sprite", [&] {
                    Map::PlacedSprite sprite;
                    sprite.bank = _spare->id();
                    if (random(2))
                        sprite.animation = _spareWalk->id();
                    else
                        sprite.sprite = 0;
                    sprite.position = QPoint(random(8 * size.width()), random(8 * size.height()));
                    map->addSprite(sprite);
                });
            }
            break;
        case 19:
            kind = "delete spare bank";
            if (_spare) {
                const QUuid id = _spare->id();
                const bool used = !_project.mapsUsingSpriteBank(id).isEmpty();
                QCOMPARE(_project.deleteSpriteBank(id), !used);
                QCOMPARE(_project.spriteBank(id).isNull(), !used);
                if (!used)
                    _stacks.erase(id);   // as the program drops a deleted document's history
            }
            break;
        case 20:
        case 21:
            kind = "shape";
            _pushing = false;
            reshape(map, kind);
            break;
        default:
            _pushing = false;
            undoOrRedo(before, random(3) != 0, kind);
            break;
        }
        _pushing = false;
        QCoreApplication::processEvents();
        _route = QUuid();
        checkValid(kind);
    }

    // Rows and columns added or removed at either end, and a resize from any
    // anchor, as the map grid makes them; a map stays between 1 and 16 cells a side.
    void reshape(Map *map, QString &kind)
    {
        constexpr int Largest = 16;
        const QSize size = map->tileLayer()->size();
        const auto where = random(2) ? Lumivex::Begin : Lumivex::End;
        const int count = 1 + random(3);
        const QString end = where == Lumivex::Begin ? QStringLiteral("start") : QStringLiteral("end");
        switch (random(5)) {
        case 0:
            kind = QStringLiteral("add %1 rows at the %2").arg(count).arg(end);
            if (size.height() + count <= Largest)
                mapEdit(map, "Add Rows", [&] { map->addRows(where, count); });
            break;
        case 1:
            kind = QStringLiteral("add %1 columns at the %2").arg(count).arg(end);
            if (size.width() + count <= Largest)
                mapEdit(map, "Add Columns", [&] { map->addColumns(where, count); });
            break;
        case 2:
            kind = QStringLiteral("remove %1 rows at the %2").arg(count).arg(end);
            mapEdit(map, "Remove Rows", [&] {
                for (int i = 0; i < count && map->tileLayer()->size().height() > 1; ++i)
                    map->removeRow(where);
            });
            break;
        case 3:
            kind = QStringLiteral("remove %1 columns at the %2").arg(count).arg(end);
            mapEdit(map, "Remove Columns", [&] {
                for (int i = 0; i < count && map->tileLayer()->size().width() > 1; ++i)
                    map->removeColumn(where);
            });
            break;
        default: {
            static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
            static constexpr Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
            const QSize to(qBound(1, size.width() + random(7) - 3, Largest),
                           qBound(1, size.height() + random(7) - 3, Largest));
            const Qt::Alignment anchor = horizontal[random(3)] | vertical[random(3)];
            kind = QStringLiteral("resize to %1x%2 anchored 0x%3").arg(to.width()).arg(to.height()).arg(int(anchor), 0, 16);
            mapEdit(map, "Resize Map", [&] { map->resize(to, anchor); });
            break;
        }
        }
    }

    // Undo or redo on a random stack that can, checking that the step changes
    // only what it made itself.
    void undoOrRedo(const Snapshot &before, bool undo, QString &kind)
    {
        QList<QUuid> ready;
        for (const QUuid &id : std::as_const(_documents)) {
            if (undo ? stack(id)->canUndo() : stack(id)->canRedo())
                ready.append(id);
        }
        if (ready.isEmpty())
            return;
        const QUuid id = ready.at(random(int(ready.size())));
        QUndoStack *s = stack(id);
        const QUndoCommand *command = s->command(undo ? s->index() - 1 : s->index());
        const QString text = command->text();
        const bool tileStep = dynamic_cast<const TileSetCommand *>(command);
        const bool bankStep = dynamic_cast<const SpriteBankCommand *>(command);
        const auto *mapStep = dynamic_cast<const MapEditCommand *>(command);
        const bool blockStep = dynamic_cast<const DeleteBlockCommand *>(command);
        undo ? s->undo() : s->redo();
        const Snapshot after = snapshot();
        const QString where = QStringLiteral("%1 %2 at operation %3").arg(undo ? "undo" : "redo", text).arg(_operation);
        kind = QStringLiteral("%1 %2").arg(undo ? "undo" : "redo", text);

        if (!tileStep)
            QVERIFY2(bytes(after.tiles) == bytes(before.tiles) && after.tileEntries == before.tileEntries,
                     qPrintable(where));
        if (!bankStep)
            QVERIFY2(after.spriteEntries == before.spriteEntries
                         && indices(after.bank.image) == indices(before.bank.image),
                     qPrintable(where));
        if (tileStep)
            checkTileStep(before, after, text, where);
        if (bankStep)
            checkBankStep(before, after, text, where);
        if (blockStep)
            checkBlockStep(before, after, where);
        for (int m = 0; m < 2; ++m) {
            const Map::State &was = before.map(m);
            const Map::State &now = after.map(m);
            if (tileStep || bankStep || blockStep || (mapStep && _maps.at(m)->id() == id))
                continue;
            // Frame steps and the other map's steps leave a map as it is.
            QVERIFY2(Snapshot::sameMap(now, was), qPrintable(where));
        }
    }

    // A tile set step keeps every other tile as it was and every cell on its
    // tile, unless its tile is the one taken out or put back.
    void checkTileStep(const Snapshot &before, const Snapshot &after, const QString &text, const QString &where)
    {
        int painted = 0;
        for (qsizetype k = 0; k < before.tileEntries.size(); ++k) {
            const qsizetype now = after.tileEntries.indexOf(before.tileEntries.at(k));
            if (now < 0)
                continue;
            const TileSet::TileRecord &was = before.tiles.at(k);
            const TileSet::TileRecord &is = after.tiles.at(now);
            QVERIFY2(was.attributes == is.attributes && was.value == is.value, qPrintable(where));
            if (indices(was.image) != indices(is.image) || was.offset != is.offset)
                ++painted;
        }
        QVERIFY2(painted <= (text == "Copy Tile" ? 1 : 0), qPrintable(where));
        for (const auto &[id, state] : before.blockFrames)
            checkFramesFollow(state, after.blockFrames.at(id), before.tileEntries, after.tileEntries, where);
        for (int m = 0; m < 2; ++m) {
            QVERIFY2(sameSprites(after.map(m).sprites, before.map(m).sprites), qPrintable(where));
            for (int layer = 0; layer < 2; ++layer) {
                const TileMap::Rows &a = layer ? before.map(m).objectCells : before.map(m).tileCells;
                const TileMap::Rows &b = layer ? after.map(m).objectCells : after.map(m).tileCells;
                for (qsizetype y = 0; y < a.size(); ++y) {
                    for (qsizetype x = 0; x < a.at(y).size(); ++x) {
                        const TileMap::TileData c = a.at(y).at(x);
                        const TileMap::TileData d = b.at(y).at(x);
                        QVERIFY2(c.set == d.set && c.flip == d.flip, qPrintable(where));
                        // A cell the deletion cleared shows 0, or what became of 0,
                        // until the tile comes back.
                        const quint64 shown = after.tileEntries.at(d.index);
                        if (c.index != 0 && d.index != 0 && before.tileEntries.contains(shown))
                            QVERIFY2(before.tileEntries.at(c.index) == shown, qPrintable(where));
                    }
                }
            }
        }
    }

    // Every frame cell stays on its tile or sprite, unless that is the one
    // taken out or put back: then it shows 0, or what became of 0.
    static void checkFramesFollow(const Animation::State &was, const Animation::State &is,
                                  const QList<quint64> &entriesBefore, const QList<quint64> &entriesAfter,
                                  const QString &where)
    {
        QVERIFY2(was.frames.size() == is.frames.size(), qPrintable(where));
        for (qsizetype f = 0; f < was.frames.size(); ++f) {
            const AnimationFrame::Rows &a = was.frames.at(f).cells;
            const AnimationFrame::Rows &b = is.frames.at(f).cells;
            QVERIFY2(a.size() == b.size(), qPrintable(where));
            for (qsizetype y = 0; y < a.size(); ++y) {
                for (qsizetype x = 0; x < a.at(y).size(); ++x) {
                    const int c = a.at(y).at(x).index;
                    const int d = b.at(y).value(x).index;
                    const quint64 shown = entriesAfter.value(d);
                    if (c != 0 && d != 0 && entriesBefore.contains(shown))
                        QVERIFY2(entriesBefore.value(c) == shown, qPrintable(where));
                }
            }
        }
    }

    // A bank step keeps every other sprite's pixels, and every placed sprite
    // that stays on its sprite and at its place among the others.
    void checkBankStep(const Snapshot &before, const Snapshot &after, const QString &text, const QString &where)
    {
        int painted = 0;
        for (const quint64 entry : before.spriteEntries) {
            if (after.spriteEntries.contains(entry) && before.spritePicture(entry) != after.spritePicture(entry))
                ++painted;
        }
        QVERIFY2(painted <= (text == "Copy Sprite" || text == "Clear Sprite" ? 1 : 0), qPrintable(where));
        for (const auto &[id, state] : before.animationFrames) {
            if (after.animationFrames.count(id))
                checkFramesFollow(state, after.animationFrames.at(id), before.spriteEntries, after.spriteEntries,
                                  where);
        }
        for (int m = 0; m < 2; ++m) {
            const Map::State &was = before.map(m);
            const Map::State &now = after.map(m);
            QVERIFY2(now.tileCells == was.tileCells, qPrintable(where));
            QList<quint64> kept;
            for (const Map::PlacedSprite &sprite : was.sprites) {
                const auto it = std::find_if(now.sprites.cbegin(), now.sprites.cend(),
                                             [&](const Map::PlacedSprite &s) { return s.key == sprite.key; });
                if (it == now.sprites.cend())
                    continue;
                kept.append(sprite.key);
                Map::PlacedSprite moved = *it;
                moved.sprite = sprite.sprite;
                QVERIFY2(moved == sprite, qPrintable(where));
                if (sprite.bank == _bank->id() && sprite.animation.isNull() && sprite.sprite >= 0)
                    QVERIFY2(before.spriteEntries.at(sprite.sprite) == after.spriteEntries.at(it->sprite),
                             qPrintable(where));
            }
            QList<quint64> order;
            for (const Map::PlacedSprite &sprite : now.sprites) {
                if (kept.contains(sprite.key))
                    order.append(sprite.key);
            }
            QVERIFY2(order == kept, qPrintable(where));
        }
    }

    // A block's deletion takes off or puts back only its own placements.
    void checkBlockStep(const Snapshot &before, const Snapshot &after, const QString &where)
    {
        QList<QUuid> toggled;
        for (const QUuid &block : before.blocks + after.blocks) {
            if (before.blocks.contains(block) != after.blocks.contains(block))
                toggled.append(block);
        }
        auto others = [&toggled](QList<Map::PlacedAnimation> placements) {
            placements.removeIf([&](const Map::PlacedAnimation &p) { return toggled.contains(p.animation); });
            return placements;
        };
        for (int m = 0; m < 2; ++m) {
            const Map::State &was = before.map(m);
            const Map::State &now = after.map(m);
            QVERIFY2(now.tileCells == was.tileCells && now.objectCells == was.objectCells, qPrintable(where));
            QVERIFY2(Snapshot::sorted(others(now.animations)) == Snapshot::sorted(others(was.animations)),
                     qPrintable(where));
            QVERIFY2(sameSprites(now.sprites, was.sprites), qPrintable(where));
        }
    }

    void checkValid(const QString &kind)
    {
        const QString where = QStringLiteral("%1 at operation %2").arg(kind).arg(_operation);
        for (const QList<OrderKey> *keys : {&_tiles->keys(), &_bank->keys()}) {
            for (qsizetype k = 1; k < keys->size(); ++k)
                QVERIFY2(keys->at(k - 1) < keys->at(k), qPrintable(where));
        }
        for (Map *map : std::as_const(_maps)) {
            for (const TileMap *layer : {map->tileLayer(), map->objectLayer()}) {
                for (const TileMap::Row &row : layer->tiles()) {
                    for (const TileMap::TileData &cell : row)
                        QVERIFY2(cell.index >= 0 && cell.index < _tiles->count(), qPrintable(where));
                }
            }
            const QRect cells = map->tileLayer()->rect();
            QVERIFY2(map->objectLayer()->rect() == cells, qPrintable(where));
            for (const Map::PlacedAnimation &placement : map->stateWithoutCells().animations)
                QVERIFY2(cells.contains(placement.area),
                         qPrintable(QStringLiteral("%1: %2 places a block at %3 outside its %4x%5 cells")
                                        .arg(where, map->name(), text(placement.area))
                                        .arg(cells.width())
                                        .arg(cells.height())));
            const QRect pixels(0, 0, 8 * cells.width(), 8 * cells.height());
            quint64 key = 0;
            for (const Map::PlacedSprite &sprite : map->sprites()) {
                QVERIFY2(pixels.contains(sprite.position),
                         qPrintable(QStringLiteral("%1: %2 places a sprite at pixel %3 outside its %4x%5 cells")
                                        .arg(where, map->name(), text(sprite.position))
                                        .arg(cells.width())
                                        .arg(cells.height())));
                if (sprite.bank == _bank->id() && sprite.animation.isNull())
                    QVERIFY2(sprite.sprite >= 0 && sprite.sprite < _bank->count(), qPrintable(where));
                // The drawing order is the order of placing.
                QVERIFY2(sprite.key > key, qPrintable(where));
                key = sprite.key;
            }
        }
        auto framesValid = [&where](const Animation *animation, int count) {
            for (const Animation::FrameState &frame : animation->state().frames) {
                for (const AnimationFrame::Row &row : frame.cells) {
                    for (const AnimationFrame::Cell &cell : row)
                        QVERIFY2(cell.index >= 0 && cell.index < count, qPrintable(where));
                }
            }
        };
        for (const QPointer<SpriteAnim> &animation : _bank->allAnimations())
            framesValid(animation, _bank->count());
        for (const QPointer<TileAnimation> &block : _blocks->animations())
            framesValid(block, _tiles->count());
        checkKept(where);
        if (QTest::currentTestFailed())
            return;
        // Nothing names a bank, animation, block or sprite that is gone.
        QStringList broken;
        for (const Project::BrokenReference &reference : _project.brokenReferences())
            broken << reference.text;
        QVERIFY2(broken.isEmpty(), qPrintable(where + ": " + broken.join("; ")));
    }

    // What the maps and the animations keep aside for undo names tiles and
    // sprites that exist in its numbering, or are still gone. Where it lies is
    // not checked: it moves with the content when rows and columns come or go
    // at the start, so it may lie outside the map until they come back; what
    // puts it back must cope. This reads how the model keeps those things
    // today: adapt it here when that changes.
    void checkKept(const QString &where)
    {
        const IndexVersion tiles = _tiles->indexVersion();
        for (Map *map : std::as_const(_maps)) {
            const QString prefix = QStringLiteral("%1: %2 keeps aside ").arg(where, map->name());
            for (const Map::WithheldCell &cell : map->withheldCells())
                QVERIFY2(IndexRenumbering(cell.version, tiles).map(cell.data.index) < _tiles->count(),
                         qPrintable(prefix + QStringLiteral("a cell at %1 naming tile %2 of no numbering")
                                                 .arg(text(cell.cell))
                                                 .arg(cell.data.index)));
            const QList<Map::WithheldSprite> sprites = map->takeWithheldSprites();
            map->withholdSprites(sprites);
            for (const Map::WithheldSprite &sprite : sprites) {
                if (sprite.sprite.bank != _bank->id() || !sprite.sprite.animation.isNull())
                    continue;
                QVERIFY2(IndexRenumbering(sprite.version, _bank->indexVersion()).map(sprite.sprite.sprite)
                             < _bank->count(),
                         qPrintable(prefix + QStringLiteral("a sprite at pixel %1 naming sprite %2 of no numbering")
                                                 .arg(text(sprite.sprite.position))
                                                 .arg(sprite.sprite.sprite)));
            }
            const QList<Map::WithheldPlacement> placements = map->takeWithheldPlacements();
            map->withholdPlacements(placements);
            for (const Map::WithheldPlacement &placement : placements)
                QVERIFY2(placement.position >= 0,
                         qPrintable(prefix + QStringLiteral("a block at %1 at list place %2")
                                                 .arg(text(placement.placement.area))
                                                 .arg(placement.position)));
        }
        auto checkAnimation = [&where](Animation *animation, const IndexVersion &now, int count) {
            const QList<Animation::WithheldCell> kept = animation->takeWithheldCells();
            animation->withholdCells(kept);
            for (const Animation::WithheldCell &cell : kept)
                QVERIFY2(cell.row >= 0 && cell.column >= 0
                             && IndexRenumbering(cell.version, now).map(cell.cell.index) < count,
                         qPrintable(QStringLiteral("%1: animation %2 keeps aside a cell at row %3, column %4 "
                                                   "naming %5")
                                        .arg(where, animation->name())
                                        .arg(cell.row)
                                        .arg(cell.column)
                                        .arg(cell.cell.index)));
        };
        for (const QPointer<TileAnimation> &block : _blocks->allAnimations())
            checkAnimation(block, tiles, _tiles->count());
        for (const QPointer<SpriteAnim> &animation : _bank->allAnimations())
            checkAnimation(animation, _bank->indexVersion(), _bank->count());
    }

    static QString text(const QPoint &p) { return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y()); }
    static QString text(const QRect &r)
    {
        return QStringLiteral("(%1,%2) %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    // What the maps and the animations keep of cells whose tile or sprite is
    // gone: such a cell shows only what stands in for it, which depends on
    // when its tile or sprite went.
    struct Held
    {
        QList<TileSetCommand::Places> maps;
        QHash<QUuid, QSet<FramePlace>> frames;
    };

    Held held() const
    {
        Held held;
        for (const QPointer<Map> &map : _maps)
            held.maps.append(TileSetCommand::heldPlaces(map));
        QList<Animation *> animations{_block, _door};
        for (const QPointer<SpriteAnim> &animation : _bank->allAnimations())
            animations.append(animation);
        for (Animation *animation : std::as_const(animations)) {
            const QList<Animation::WithheldCell> kept = animation->takeWithheldCells();
            animation->withholdCells(kept);
            for (const Animation::WithheldCell &cell : kept)
                held.frames[animation->id()].insert({cell.frame, cell.row, cell.column});
        }
        return held;
    }

    // The snapshot with the cells either kept for showing what `end` shows.
    static Snapshot withoutStandIns(Snapshot shown, const Snapshot &end, const QList<Held> &helds)
    {
        for (const Held &held : helds) {
            for (int m = 0; m < 2; ++m) {
                Map::State &state = m == 0 ? shown.first : shown.second;
                for (const auto &[objectLayer, cell] : held.maps.at(m)) {
                    TileMap::Rows &rows = objectLayer ? state.objectCells : state.tileCells;
                    const TileMap::Rows &ended = objectLayer ? end.map(m).objectCells : end.map(m).tileCells;
                    rows[cell.y()][cell.x()] = ended.at(cell.y()).at(cell.x());
                }
            }
            auto mask = [&held](auto &frames, const auto &endFrames) {
                for (auto &[id, state] : frames) {
                    const auto ended = endFrames.find(id);
                    if (ended == endFrames.end())
                        continue;
                    Animation::State endState = ended->second;
                    for (const FramePlace &place : held.frames.value(id)) {
                        AnimationFrame::Cell *cell = state.cellAt(place.frame, place.row, place.column);
                        const AnimationFrame::Cell *endCell = endState.cellAt(place.frame, place.row, place.column);
                        if (cell && endCell)
                            *cell = *endCell;
                    }
                }
            };
            mask(shown.blockFrames, end.blockFrames);
            mask(shown.animationFrames, end.animationFrames);
        }
        return shown;
    }

    // Undoes every step in the reverse order of the pushes; the stacks in the
    // order of the steps undone.
    QList<QUuid> unwind()
    {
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
        return undone;
    }

    void compareWithStart(const QString &when)
    {
        const Snapshot unwound = snapshot();
        const QByteArray where = when.toUtf8();
        QVERIFY2(unwound.tileEntries == _start.tileEntries, where);
        QVERIFY2(bytes(unwound.tiles) == bytes(_start.tiles), where);
        QVERIFY2(unwound.spriteEntries == _start.spriteEntries, where);
        QVERIFY2(indices(unwound.bank.image) == indices(_start.bank.image), where);
        QVERIFY2(unwound.blockFrames == _start.blockFrames, where);
        QVERIFY2(unwound.animationFrames == _start.animationFrames, where);
        for (int m = 0; m < 2; ++m) {
            QVERIFY2(unwound.map(m).tileCells == _start.map(m).tileCells, where);
            QVERIFY2(unwound.map(m).objectCells == _start.map(m).objectCells, where);
            QVERIFY2(unwound.map(m).sprites == _start.map(m).sprites, where);
            QVERIFY2(unwound.map(m).animations == _start.map(m).animations, where);
        }
        QVERIFY2(unwound == _start, where);
    }

    // `lastSpriteKept`: a deletion was refused to keep the bank's last
    // sprite, so the bank, its animations and the placed sprites may differ;
    // nothing else may.
    void compareWithEnd(const Snapshot &end, const Held &endHeld, const QString &when, bool lastSpriteKept = false)
    {
        const Snapshot replayed = withoutStandIns(snapshot(), end, {held(), endHeld});
        const QByteArray where = when.toUtf8();
        QVERIFY2(replayed.tileEntries == end.tileEntries, where);
        QVERIFY2(bytes(replayed.tiles) == bytes(end.tiles), where);
        QVERIFY2(replayed.blockFrames == end.blockFrames, where);
        QVERIFY2(replayed.blocks == end.blocks, where);
        for (int m = 0; m < 2; ++m) {
            QVERIFY2(replayed.map(m).tileCells == end.map(m).tileCells, where);
            QVERIFY2(replayed.map(m).objectCells == end.map(m).objectCells, where);
            QVERIFY2(Snapshot::sorted(replayed.map(m).animations) == Snapshot::sorted(end.map(m).animations), where);
        }
        if (lastSpriteKept)
            return;
        QVERIFY2(replayed.spriteEntries == end.spriteEntries, where);
        QVERIFY2(indices(replayed.bank.image) == indices(end.bank.image), where);
        QVERIFY2(replayed.animationFrames == end.animationFrames, where);
        for (int m = 0; m < 2; ++m)
            QVERIFY2(sameSprites(replayed.map(m).sprites, end.map(m).sprites), where);
    }

    // Undoing every step in the reverse order of the pushes gives the start,
    // whatever was undone and redone out of order before; redoing them all in
    // order gives the end, and so does redoing them stack by stack in any
    // order across the stacks.
    void unwindAndReplay()
    {
        const Snapshot end = snapshot();
        const Held endHeld = held();
        std::map<QUuid, int> endIndex;
        for (const auto &[id, stack] : _stacks)
            endIndex[id] = stack->index();
        const QList<QUuid> undone = unwind();
        compareWithStart(QStringLiteral("undone in the reverse order of the pushes"));
        if (QTest::currentTestFailed())
            return;
        for (const QUuid &id : undone)
            _stacks.at(id)->redo();
        compareWithEnd(end, endHeld, QStringLiteral("redone in the order of the pushes"));
        if (QTest::currentTestFailed())
            return;

        unwind();
        compareWithStart(QStringLiteral("undone again"));
        if (QTest::currentTestFailed())
            return;
        QStringList order;
        bool lastSpriteKept = false;
        for (;;) {
            // In a fixed order of the stacks: their ids are random.
            QList<QUndoStack *> ready;
            for (const QUuid &id : std::as_const(_documents)) {
                if (_stacks.count(id) && _stacks.at(id)->index() < endIndex[id])
                    ready.append(_stacks.at(id).get());
            }
            if (ready.isEmpty())
                break;
            QUndoStack *chosen = ready.at(random(int(ready.size())));
            const QUndoCommand *command = chosen->command(chosen->index());
            order << command->text();
            // A bank keeps its last sprite: deletions redone before the adds
            // they came after may together ask for more sprites than it has.
            if (dynamic_cast<const SpriteBankCommand *>(command) && command->text() == "Delete Sprite"
                && _bank->count() == 1)
                lastSpriteKept = true;
            chosen->redo();
        }
        compareWithEnd(end, endHeld,
                       QStringLiteral("redone in a random order across the stacks: ") + order.join(QStringLiteral(", ")),
                       lastSpriteKept);
    }

    QRandomGenerator _random;
    Project _project;
    QPointer<Palette> _palette;
    QPointer<TileSet> _tiles;
    QPointer<MapObjects> _blocks;
    QPointer<TileAnimation> _block;
    QPointer<TileAnimation> _door;
    QPointer<SpriteBank> _bank;
    QPointer<SpriteBank> _spare;   // placed from, and deleted once no map uses it
    QPointer<SpriteAnim> _spareWalk;
    QList<QPointer<Map>> _maps;
    // Every document's stack, in a fixed order: the ids themselves are random.
    QList<QUuid> _documents;
    // Where the recorder pushes now; null: the changed document's own stack.
    QUuid _route;
    QHash<QUuid, QList<qint64>> _pushOrder;
    qint64 _pushes = 0;
    bool _pushing = false;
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
    // LUMIVEX_HISTORY_SEEDS=first:count runs those seeds instead of the suite's own; a long
    // run needs a larger QTEST_FUNCTION_TIMEOUT, which counts every seed together.
    const QList<QByteArray> range = qgetenv("LUMIVEX_HISTORY_SEEDS").split(':');
    if (range.size() == 2) {
        const quint32 first = range.at(0).toUInt();
        const quint32 count = range.at(1).toUInt();
        for (quint32 seed = first; seed < first + count; ++seed)
            QTest::addRow("seed %u", seed) << seed;
        return;
    }
    for (const quint32 seed : {1u, 3u, 7u, 42u, 64u, 120u, 213u, 555u, 2024u, 4096u, 31337u, 99991u})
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
