#include "history/deleteblockcommand.h"
#include "history/editrecorder.h"
#include "history/movedstep.h"
#include "history/mapeditcommand.h"
#include "history/palettecolourcommand.h"
#include "history/pixeleditcommand.h"
#include "history/spritebankcommand.h"
#include "history/spriteframescommand.h"
#include "history/tilesetcommand.h"
#include "history/undoclock.h"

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
#include "storage/projectfile.h"
#include "tests/pixel/pixelindices.h"
#include "tests/testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

// QVERIFY2 builds its message even when the check holds; the checks here run
// millions of times, so they build it only when they fail.
#define HISTORY_CHECK(statement, description)                                               \
    do {                                                                                    \
        if (!(statement)) {                                                                 \
            QTest::qVerify(false, #statement, static_cast<const char *>(description), __FILE__, \
                           __LINE__);                                                       \
            return;                                                                         \
        }                                                                                   \
    } while (false)

namespace tst_historyrandom {

namespace {

// The suite's own seeds: fast enough for every run, and together they make
// every kind of step. The last ones each caught a fault the others missed.
const QList<quint32> &fixedSeeds()
{
    static const QList<quint32> seeds{1u, 3u, 7u, 42u, 64u, 120u, 213u, 555u, 2024u, 4096u, 31337u, 99991u,
                                      391237212u, 1375687981u, 7346u, 70751u, 6000655u, 307712762u,
                                      1395708143u, 877125820u, 2070246022u};
    return seeds;
}

// Seeds found with the history as it was before it made sprites over the
// edges, changes without a step and the rest: they replay that history, so
// that they keep making what they were pinned for.
bool plainHistory(quint32 seed)
{
    return seed == 391237212u || seed == 1375687981u;
}

// What the histories made, for the guard: the class of every step pushed, and
// the text of every step as "Class: text".
struct Made
{
    QSet<QString> classes;
    QSet<QString> texts;
    QSet<quint32> seeds;
};

Made &made()
{
    static Made record;
    return record;
}

// The undo command class a step is, as its source names it: without
// namespaces or template arguments.
QString commandClass(const QUndoCommand *command)
{
    const char *mangled = typeid(*command).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    if (const qsizetype angle = name.indexOf(QLatin1Char('<')); angle >= 0)
        name.truncate(angle);
    if (const qsizetype colons = name.lastIndexOf(QStringLiteral("::")); colons >= 0)
        name.remove(0, colons + 2);
    return name;
}

QByteArray bytes(const TileSet::TileRecord &tile)
{
    return indices(tile.image) + QByteArray::number(tile.offset) + ':' + QByteArray::number(tile.attributes) + ':'
           + QByteArray::number(tile.value);
}

QString text(const QPoint &p)
{
    return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
}

QString text(const QRect &r)
{
    return QStringLiteral("(%1,%2) %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString text(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QString text(const TileMap::TileData &cell)
{
    QString shown = cell.set ? QString::number(cell.index) : QStringLiteral("empty %1").arg(cell.index);
    if (cell.rotate)
        shown += QStringLiteral(" rotated");
    if (cell.flip)
        shown += QStringLiteral(" flipped");
    if (cell.mirror)
        shown += QStringLiteral(" mirrored");
    if (cell.paletteOffset)
        shown += QStringLiteral(" offset %1").arg(cell.paletteOffset);
    return shown;
}

struct PaletteState
{
    std::array<ushort, Palette::ColourCount> words{};
    int transparency = -1;

    bool operator==(const PaletteState &) const = default;
};

// Everything a step may change. Documents are kept by id: one deleted is
// missing from later snapshots.
struct Snapshot
{
    TileSet::State tiles;
    QList<quint64> tileEntries;
    QImage bankImage;
    QList<quint64> spriteEntries;
    // Every block and every animation of the bank, those taken out included.
    std::map<QUuid, TileAnimation::State> blockFrames;
    std::map<QUuid, Animation::State> animationFrames;
    // The listed ones, sorted.
    QList<QUuid> blocks;
    QList<QUuid> animations;
    std::map<QUuid, Map::State> maps;
    std::map<QUuid, PaletteState> palettes;
    std::map<QUuid, QByteArray> images;

    QByteArray spritePicture(quint64 entry) const
    {
        const int index = int(spriteEntries.indexOf(entry));
        return index < 0 ? QByteArray() : indices(bankImage.copy(0, 16 * index, 16, 16));
    }
};

// Which parts of two snapshots a comparison looks at, and how.
struct Parts
{
    bool tiles = true;
    bool bank = true;     // the sprites, the animations and the placed sprites
    bool blocks = true;   // the blocks' frames and which are listed
    bool palettes = true;
    bool images = true;
    bool maps = true;
    QSet<QUuid> onlyMaps;   // when not empty, only these maps
    // Placed blocks in list order, or as a set: undoing a block's deletion and
    // a map step out of order puts them back where they were, not always at
    // the same place in the list.
    bool placementOrder = false;
};

// A project with a palette, a tile set, a block set, a sprite bank with
// animations, three maps with content and a picture, every document with its
// own stack, and the recorder, edited at random with every kind of step the
// program makes, as its editors make them: structural and palette steps land
// on whichever stack is active, the stacks of documents that are deleted
// later included; changes made without a step come between the steps. After
// every operation nothing names what is not there; every undo and redo
// changes only what its step made; the project shows what it showed the first
// time the same steps were applied. At the end every stack is undone to its
// start and redone to its end, once in the order of the pushes and once on
// stacks drawn at random, and every state on the way is checked the same way.
class RandomHistory
{
public:
    RandomHistory(quint32 seed, bool plain)
        : _random(seed)
        , _plain(plain)
    {
        _palette = _project.createPalette(DefaultPalette, "Colours");
        _sparePalette = _project.createPalette(DefaultPalette, "Spare colours");
        _tiles = _project.createTileSet("Tiles", _palette->id(), 10);
        for (int i = 0; i < _tiles->count(); ++i)
            _tiles->setTileImage(i, filled(8, 8 * i + 3));
        _blocks = _project.createBlockList("Blocks", _tiles->id());
        _block = _blocks->addAnimation(QStringLiteral("Block"));
        _block->setSize(QSize(2, 2));
        _block->addFrame();
        for (int cell = 0; cell < 4; ++cell)
            _block->frame(0)->setCellIndex(cell / 2, cell % 2, cell + 1);
        _door = _blocks->addAnimation(QStringLiteral("Door"));
        _door->setSize(QSize(1, 1));
        _door->addFrame();
        _door->frame(0)->setCellIndex(0, 0, 7);
        _bank = _project.createSpriteBank(Lumivex::EightBit, "Sprites", _palette->id());
        for (int i = 0; i < 8; ++i) {
            if (i > 0)
                _bank->addSprite();
            _bank->setImage(i, filled(16, 16 * i + 5));
        }
        for (int a = 0; a < 3; ++a) {
            QPointer<SpriteAnim> animation = _bank->addAnimation();
            animation->setName(QStringLiteral("Walk %1").arg(a));
            animation->setSize(QSize(2, 1));
            animation->addFrame();
            animation->addFrame();
            for (int cell = 0; cell < 4; ++cell)
                animation->frame(cell / 2)->setCellIndex(0, cell % 2, (a + 2 * cell) % 8);
        }
        _spare = _project.createSpriteBank(Lumivex::EightBit, "Spare", _palette->id());
        _spareWalk = _spare->addAnimation();
        _maps = {_project.createMap("First", _tiles->id(), QSize(12, 9)),
                 _project.createMap("Second", _tiles->id(), QSize(9, 12)),
                 _project.createMap("Spare map", _tiles->id(), QSize(7, 6))};
        _image = _project.createImage(Lumivex::LoRes_128x96, "Picture", _palette->id());
        // Content to come back to: cells, placed blocks and sprites.
        for (qsizetype m = 0; m < _maps.size(); ++m) {
            Map *map = _maps.at(m);
            const QSize size = map->tileLayer()->size();
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x)
                    map->setTile(QPoint(x, y), TileMap::TileData{int((x * 3 + y * 7 + m) % 10), false,
                                                                 (x + y) % 5 == 0, false, 0, true});
            }
            map->placeAnimation(_block, QPoint(1, 1));
            map->placeAnimation(_door, QPoint(size.width() - 2, size.height() - 1));
            for (int s = 0; s < 3; ++s) {
                Map::PlacedSprite sprite;
                sprite.bank = _bank->id();
                if (s == 2)
                    sprite.animation = _bank->animations().at(m % 3)->id();
                else
                    sprite.sprite = int(m) + 3 * s;
                sprite.position = QPoint(8 * (2 + 2 * s) + 3, 8 * (s + 1) + 5);
                map->addSprite(sprite);
            }
        }
        _routes = {_tiles->id(), _bank->id(), _blocks->id(), _maps.at(0)->id(), _maps.at(1)->id(), _palette->id()};
        // The tabs of documents that go: steps of others land on their stacks too.
        if (!_plain)
            _routes += {_maps.at(2)->id(), _image->id()};
        _stackOrder = _routes;
        for (const QUuid &id : {_maps.at(2)->id(), _image->id(), _sparePalette->id()}) {
            if (!_stackOrder.contains(id))
                _stackOrder.append(id);
        }
        _names[_palette->id()] = _palette->name();
        _names[_sparePalette->id()] = _sparePalette->name();
        _names[_tiles->id()] = _tiles->name();
        _names[_blocks->id()] = _blocks->name();
        _names[_bank->id()] = _bank->name();
        _names[_spare->id()] = _spare->name();
        for (const QPointer<Map> &map : std::as_const(_maps))
            _names[map->id()] = map->name();
        _names[_image->id()] = _image->name();
        _names[_spareWalk->id()] = QStringLiteral("Spare walk");
        for (const QPointer<TileAnimation> &block : _blocks->animations())
            _names[block->id()] = block->name();
        for (const QPointer<SpriteAnim> &animation : _bank->animations())
            _names[animation->id()] = animation->name();
        // An assertion in the model or a step aborts the run: it names what was under way.
        _running = this;
        _previousHandler = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                if (type == QtFatalMsg && _running)
                    std::fprintf(stderr, "random history: fatal error during %s\n", qPrintable(_running->_doing));
                if (_previousHandler)
                    _previousHandler(type, context, message);
            });
        _recorder = std::make_unique<EditRecorder>(&_project, [this](const QUuid &id) {
            return stack(_route.isNull() ? id : _route);
        });
        // Every step its own: no two edits fall into one merge window.
        UndoClock::setSource([this] { return _clock += 1000; });
        QCoreApplication::processEvents();   // the recorder starts following the animations
        _start = snapshot();
    }

    ~RandomHistory()
    {
        UndoClock::setSource({});
        qInstallMessageHandler(_previousHandler);
        _running = nullptr;
    }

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

    // The shortest history whose undo asks the bank for its last sprite
    // through a step moved from a deleted map: a sprite added while the spare
    // map's tab is active, every other sprite deleted in the bank's own tab,
    // the map deleted, so that the add lies above the deletions on the bank's
    // stack. Unwound and replayed as every history is; true when the bank
    // was seen to keep its last sprite.
    bool runMovedAddOfTheLastSprite()
    {
        const QUuid spareMap = _maps.at(2)->id();
        auto apply = [this](const QString &what, const QUuid &route, const std::function<void()> &change) {
            _route = route;
            _pushing = true;
            change();
            _pushing = false;
            _route = QUuid();
            QCoreApplication::processEvents();
            checkValid(what);
            visit(what);
        };
        apply(QStringLiteral("add sprite (active: Spare map)"), spareMap,
              [this] { bankStep(QStringLiteral("Add Sprite"), [this] { _bank->addSprite(); }); });
        while (_bank->count() > 1 && !QTest::currentTestFailed()) {
            apply(QStringLiteral("delete sprite 0"), _bank->id(),
                  [this] { bankStep(QStringLiteral("Delete Sprite"), [this] { _bank->deleteSprite(0); }); });
        }
        apply(QStringLiteral("delete Spare map"), QUuid(), [this, spareMap] {
            QVERIFY(_project.deleteMap(spareMap));
            forget(spareMap);
        });
        if (!QTest::currentTestFailed())
            unwindAndReplay();
        return _bankBroken;
    }

private:
    enum class Op {
        InsertTile, DeleteTile, MoveTile, CopyTile, PaintTile,
        AddSprite, DeleteSprite, MoveSprite, CopySprite, ClearSprite, PaintSprite,
        AddAnimation, DeleteAnimation, AnimationFrames,
        AddBlock, DeleteBlock, BlockFrames,
        Colour, Transparency, PaintImage,
        Stroke, Fill, Clear, Cut, Paste,
        PlaceSprite, PlaceSpareSprite, DragSprite, SpriteProperties, DeletePlacedSprite,
        PlaceBlock, RemoveBlock, Reshape,
        DeleteSpareBank, DeleteSpareMap, DeleteImage, DeleteSparePalette,
        UndoRedo,
        DragOverEdge, PaletteOffset, ImportFont, AppendSprites, UndoThenRedo, Cycle,
    };

    struct Weighted
    {
        int weight;
        Op op;
        const char *name;
        bool extended;   // not made by the plain history
    };

    static constexpr Weighted Operations[] = {
        {3, Op::InsertTile, "insert tile", false},
        {3, Op::DeleteTile, "delete tile", false},
        {2, Op::MoveTile, "move tile", false},
        {2, Op::CopyTile, "copy tile", false},
        {1, Op::PaintTile, "paint tile", false},
        {2, Op::AddSprite, "add sprite", false},
        {3, Op::DeleteSprite, "delete sprite", false},
        {2, Op::MoveSprite, "move sprite", false},
        {1, Op::CopySprite, "copy sprite", false},
        {1, Op::ClearSprite, "clear sprite", false},
        {1, Op::PaintSprite, "paint sprite", false},
        {1, Op::AddAnimation, "add animation", false},
        {1, Op::DeleteAnimation, "delete animation", false},
        {3, Op::AnimationFrames, "animation frames", false},
        {1, Op::AddBlock, "add block", false},
        {2, Op::DeleteBlock, "delete block", false},
        {3, Op::BlockFrames, "block frames", false},
        {1, Op::Colour, "colour", false},
        {1, Op::Transparency, "transparency", false},
        {1, Op::PaintImage, "paint image", false},
        {4, Op::Stroke, "stroke", false},
        {2, Op::Fill, "fill", false},
        {1, Op::Clear, "clear", false},
        {1, Op::Cut, "cut", false},
        {2, Op::Paste, "paste", false},
        {3, Op::PlaceSprite, "place sprite", false},
        {1, Op::PlaceSpareSprite, "place spare sprite", false},
        {2, Op::DragSprite, "drag sprite", false},
        {1, Op::SpriteProperties, "sprite properties", false},
        {2, Op::DeletePlacedSprite, "delete placed sprite", false},
        {3, Op::PlaceBlock, "place block", false},
        {2, Op::RemoveBlock, "remove block", false},
        {9, Op::Reshape, "reshape", false},
        {1, Op::DeleteSpareBank, "delete spare bank", false},
        {1, Op::DeleteSpareMap, "delete spare map", false},
        {1, Op::DeleteImage, "delete image", false},
        {1, Op::DeleteSparePalette, "delete spare palette", false},
        {22, Op::UndoRedo, "undo redo", false},
        {2, Op::DragOverEdge, "drag sprite over the edge", true},
        {1, Op::PaletteOffset, "palette offset", true},
        {1, Op::ImportFont, "import font", true},
        {1, Op::AppendSprites, "append sprites", true},
        {4, Op::UndoThenRedo, "undo then redo", true},
        {3, Op::Cycle, "undo and redo around other stacks", true},
    };

    // Whatever was added after the start, with the numbering its cells were
    // given in: undoing every step leaves it, on the tiles or sprites it showed.
    struct Added
    {
        bool block = false;
        TileAnimation::State state;   // for an animation, only what every animation has
        QList<quint64> entries;
    };

    static QImage filled(int size, int value)
    {
        QImage image(size, size, QImage::Format_Indexed8);
        image.setColorCount(256);
        image.fill(uint(value % 256));
        image.setPixel(1, 1, uint((value * 13) % 256));
        return image;
    }

    QString name(const QUuid &id) const { return _names.value(id, id.toString()); }

    QUndoStack *stack(const QUuid &id)
    {
        auto &stack = _stacks[id];
        if (!stack) {
            stack = std::make_unique<QUndoStack>();
            QObject::connect(stack.get(), &QUndoStack::indexChanged, [this, id, s = stack.get()] {
                if (s->index() > 0) {
                    const QUndoCommand *command = s->command(s->index() - 1);
                    const QString kind = commandClass(command);
                    made().classes.insert(kind);
                    made().texts.insert(kind + QStringLiteral(": ") + command->text());
                }
                // A push: note when, so the stacks can be unwound in the order of their pushes.
                QList<qint64> &order = _pushOrder[id];
                const int previous = std::exchange(_indexes[id], s->index());
                if (_pushing && s->index() > 0 && s->index() < previous) {
                    // A merge that ended where it started took its step away:
                    // the step below keeps its push.
                    order.resize(s->index());
                } else if (_pushing && s->index() > 0) {
                    order.resize(s->index() - 1);
                    order.append(++_pushes);
                }
            });
        }
        return stack.get();
    }

    int random(int bound) { return bound <= 0 ? 0 : int(_random.bounded(quint32(bound))); }

    QList<Map *> liveMaps() const
    {
        QList<Map *> maps;
        for (const QPointer<Map> &map : _maps) {
            if (map)
                maps.append(map);
        }
        return maps;
    }

    Snapshot snapshot() const
    {
        Snapshot shot;
        shot.tiles = _tiles->state();
        shot.tileEntries = _tiles->entries();
        shot.bankImage = _bank->image();
        shot.spriteEntries = _bank->entries();
        for (const QPointer<TileAnimation> &block : _blocks->allAnimations())
            shot.blockFrames[block->id()] = block->state();
        for (const QPointer<SpriteAnim> &animation : _bank->allAnimations())
            shot.animationFrames[animation->id()] = animation->state();
        shot.blocks = listedBlocks();
        for (const QPointer<SpriteAnim> &animation : _bank->animations())
            shot.animations.append(animation->id());
        std::sort(shot.animations.begin(), shot.animations.end());
        for (Map *map : liveMaps())
            shot.maps[map->id()] = map->state();
        for (const QPointer<Palette> &palette : {_palette, _sparePalette}) {
            if (!palette)
                continue;
            PaletteState &state = shot.palettes[palette->id()];
            for (int i = 0; i < Palette::ColourCount; ++i)
                state.words[i] = palette->raw(i);
            state.transparency = palette->transparencyIndex();
        }
        if (_image)
            shot.images[_image->id()] = indices(_image->image());
        return shot;
    }

    QList<QUuid> listedBlocks() const
    {
        QList<QUuid> ids;
        for (const QPointer<TileAnimation> &block : _blocks->animations())
            ids.append(block->id());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Drawn from the set's own order: the ids are new on every run, and a
    // choice among them sorted would make a seed's history differ between runs.
    TileAnimation *randomBlock()
    {
        const QList<QPointer<TileAnimation>> blocks = _blocks->animations();
        return blocks.isEmpty() ? nullptr : blocks.at(random(int(blocks.size()))).data();
    }

    SpriteAnim *randomAnimation()
    {
        const QList<QPointer<SpriteAnim>> animations = _bank->animations();
        return animations.isEmpty() ? nullptr : animations.at(random(int(animations.size()))).data();
    }

    // A map edit as the map grid brackets one.
    void mapEdit(Map *map, const QString &text, const std::function<void()> &edit)
    {
        Map::State before = map->stateWithoutCells();
        map->startKeepingRows();
        edit();
        auto command = std::make_unique<MapEditCommand>(
            text, map, map->takeKeptRows(), std::move(before), map->stateWithoutCells(),
            [this](const QUuid &id) -> SpriteBank * { return _project.spriteBank(id); });
        if (command->changesUserContent())
            stack(map->id())->push(command.release());
    }

    TileMap::TileData randomCell()
    {
        TileMap::TileData data;
        data.index = random(_tiles->count());
        data.set = true;
        data.flip = random(2);
        data.mirror = random(4) == 0;
        return data;
    }

    QRect randomArea(const QSize &size)
    {
        const QRect area(random(size.width()), random(size.height()), 1 + random(4), 1 + random(3));
        return area & QRect(QPoint(0, 0), size);
    }

    void bankStep(const QString &text, const std::function<void()> &change)
    {
        _bank->beginChange();
        change();
        _bank->endChange(text);
    }

    const Weighted &chooseOperation()
    {
        auto weight = [this](const Weighted &weighted) { return _plain && weighted.extended ? 0 : weighted.weight; };
        int total = 0;
        for (const Weighted &weighted : Operations)
            total += weight(weighted);
        int pick = random(total);
        for (const Weighted &weighted : Operations) {
            if (pick < weight(weighted))
                return weighted;
            pick -= weight(weighted);
        }
        return Operations[0];
    }

    void step()
    {
        // The last visit saw the project as it is now.
        const Snapshot before = _latest ? *std::exchange(_latest, std::nullopt) : snapshot();
        const QList<Map *> maps = liveMaps();
        Map *map = maps.at(random(int(maps.size())));
        const QSize size = map->tileLayer()->size();
        const int tiles = _tiles->count();
        const int sprites = _bank->count();
        // Structural and palette steps land on whichever stack is active.
        _route = _routes.at(random(int(_routes.size())));
        const Weighted &chosen = chooseOperation();
        const Op op = chosen.op;
        _doing = QStringLiteral("operation %1, %2").arg(_operation).arg(QLatin1String(chosen.name));
        _pushing = op != Op::UndoRedo && op != Op::UndoThenRedo && op != Op::Cycle;
        const QString on = QStringLiteral(" (active: %1)").arg(name(_route));
        const QString onMap = QStringLiteral(" on %1").arg(map->name());
        QString kind;
        switch (op) {
        case Op::InsertTile: {
            const int at = random(tiles + 1);
            kind = QStringLiteral("insert tile %1").arg(at) + on;
            _tiles->insertTile(at);
            break;
        }
        case Op::DeleteTile: {
            const int at = random(tiles);
            kind = QStringLiteral("delete tile %1").arg(at) + on;
            if (tiles > 3)
                _tiles->deleteTile(at);
            break;
        }
        case Op::MoveTile: {
            const int from = random(tiles);
            const int to = random(tiles);
            kind = QStringLiteral("move tile %1 to %2").arg(from).arg(to) + on;
            _tiles->moveTile(from, to);
            break;
        }
        case Op::CopyTile: {
            const int from = random(tiles);
            const int to = random(tiles);
            kind = QStringLiteral("copy tile %1 over %2").arg(from).arg(to) + on;
            _tiles->copyTile(from, to);
            break;
        }
        case Op::PaintTile:
            kind = paintTile(random(tiles)) + on;
            _route = QUuid();
            break;
        case Op::AddSprite:
            kind = QStringLiteral("add sprite") + on;
            if (sprites < 12)
                bankStep(QStringLiteral("Add Sprite"), [&] { _bank->addSprite(); });
            break;
        case Op::DeleteSprite: {
            const int at = random(sprites);
            kind = QStringLiteral("delete sprite %1").arg(at) + on;
            if (sprites > 3)
                bankStep(QStringLiteral("Delete Sprite"), [&] { _bank->deleteSprite(at); });
            break;
        }
        case Op::MoveSprite: {
            const int from = random(sprites);
            const int to = random(sprites);
            kind = QStringLiteral("move sprite %1 to %2").arg(from).arg(to) + on;
            if (from != to)
                bankStep(QStringLiteral("Move Sprite"), [&] { _bank->moveSprite(from, to); });
            break;
        }
        case Op::CopySprite: {
            const int from = random(sprites);
            const int to = random(sprites);
            kind = QStringLiteral("copy sprite %1 over %2").arg(from).arg(to) + on;
            if (from != to)
                bankStep(QStringLiteral("Copy Sprite"), [&] { _bank->copySprite(from, to); });
            break;
        }
        case Op::ClearSprite: {
            const int at = random(sprites);
            kind = QStringLiteral("clear sprite %1").arg(at) + on;
            bankStep(QStringLiteral("Clear Sprite"), [&] { _bank->clearSprite(at); });
            break;
        }
        case Op::PaintSprite:
            _route = QUuid();
            kind = paintSprite(random(sprites));
            break;
        case Op::AddAnimation:
            _route = QUuid();
            kind = addAnimation();
            break;
        case Op::DeleteAnimation:
            if (SpriteAnim *animation = randomAnimation()) {
                const QUuid id = animation->id();
                kind = QStringLiteral("delete animation %1").arg(name(id)) + on;
                bankStep(QStringLiteral("Delete Animation"), [&] { _bank->deleteAnimation(id); });
            }
            break;
        case Op::AnimationFrames:
            // Edited in the bank's tab: its stack is the active one.
            _route = QUuid();
            if (SpriteAnim *animation = randomAnimation())
                kind = editFrames(animation, sprites);
            break;
        case Op::AddBlock:
            _route = QUuid();
            kind = addBlock();
            break;
        case Op::DeleteBlock:
            if (TileAnimation *block = randomBlock()) {
                kind = QStringLiteral("delete block %1").arg(name(block->id()));
                stack(_blocks->id())->push(new DeleteBlockCommand(&_project, _blocks, block, _recorder->restoring()));
            }
            break;
        case Op::BlockFrames:
            _route = QUuid();
            // A deleted block is out of every editor's reach.
            if (TileAnimation *block = randomBlock())
                kind = editFrames(block, tiles);
            break;
        case Op::Colour: {
            Palette *palette = random(3) ? _palette.data() : _sparePalette.data();
            if (!palette)
                break;
            // A few entries, edited again and again, as a user tunes them.
            const int index = random(16);
            kind = QStringLiteral("colour %1 of %2").arg(index).arg(palette->name()) + on;
            palette->setColour(index, QColor(random(256), random(256), random(256)), random(2));
            break;
        }
        case Op::Transparency: {
            const int index = random(3) ? random(16) : -1;
            kind = QStringLiteral("transparent entry %1").arg(index) + on;
            _palette->setTransparencyIndex(index);
            break;
        }
        case Op::PaintImage:
            _route = QUuid();
            kind = paintImage();
            break;
        case Op::Stroke: {
            const QString text = random(4) ? QStringLiteral("Paint") : QStringLiteral("Edit");
            kind = QStringLiteral("stroke \"%1\"").arg(text) + onMap;
            mapEdit(map, text, [&] {
                const TileMap::TileData data = randomCell();
                QPoint cell(random(size.width()), random(size.height()));
                for (int n = random(6); n >= 0; --n) {
                    map->setTile(cell, data);
                    cell = QPoint(qBound(0, cell.x() + random(3) - 1, size.width() - 1),
                                  qBound(0, cell.y() + random(3) - 1, size.height() - 1));
                }
            });
            break;
        }
        case Op::Fill: {
            const QRect area = randomArea(size);
            const int tile = random(tiles);
            kind = QStringLiteral("fill %1 with %2").arg(text(area)).arg(tile) + onMap;
            mapEdit(map, "Fill", [&] { map->fill(area, tile, false, random(2), false, true); });
            break;
        }
        case Op::Clear: {
            const QRect area = randomArea(size);
            kind = QStringLiteral("clear %1").arg(text(area)) + onMap;
            mapEdit(map, "Clear", [&] { map->fill(area, 0, false, false, false, true); });
            break;
        }
        case Op::Cut: {
            const QRect area = randomArea(size);
            kind = QStringLiteral("cut %1").arg(text(area)) + onMap;
            _clipboard = map->tileLayer()->mimeData(area);
            mapEdit(map, "Cut", [&] { map->fill(area, 0, false, false, false, true); });
            break;
        }
        case Op::Paste: {
            if (!_clipboard || random(3) == 0) {
                // Copied from any map: the record keeps the numbering of the copy.
                Map *source = maps.at(random(int(maps.size())));
                _clipboard = source->tileLayer()->mimeData(randomArea(source->tileLayer()->size()));
            }
            const QPoint at(random(size.width() + 2) - 2, random(size.height() + 2) - 2);
            kind = QStringLiteral("paste at %1").arg(text(at)) + onMap;
            mapEdit(map, "Paste", [&] { map->paste(at, _clipboard.get()); });
            break;
        }
        case Op::PlaceSprite: {
            Map::PlacedSprite sprite;
            sprite.bank = _bank->id();
            if (SpriteAnim *animation = random(3) == 0 ? randomAnimation() : nullptr)
                sprite.animation = animation->id();
            else
                sprite.sprite = random(sprites);
            sprite.position = QPoint(random(8 * size.width()), random(8 * size.height()));
            kind = QStringLiteral("place %1 at %2")
                       .arg(sprite.animation.isNull() ? QStringLiteral("sprite %1").arg(sprite.sprite)
                                                      : name(sprite.animation),
                            text(sprite.position))
                   + onMap;
            mapEdit(map, "Place Sprite", [&] { map->addSprite(sprite); });
            break;
        }
        case Op::PlaceSpareSprite:
            if (_spare) {
                kind = QStringLiteral("place a sprite of the spare bank") + onMap;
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
        case Op::DragSprite:
            if (!map->sprites().isEmpty()) {
                const int index = random(int(map->sprites().size()));
                Map::PlacedSprite sprite = map->sprites().at(index);
                // The grid drags a sprite only within the map.
                sprite.position = QPoint(qBound(0, sprite.position.x() + random(17) - 8, 8 * size.width() - 1),
                                         qBound(0, sprite.position.y() + random(17) - 8, 8 * size.height() - 1));
                kind = QStringLiteral("drag placed sprite %1 to %2").arg(index).arg(text(sprite.position)) + onMap;
                mapEdit(map, "Move Sprite", [&] { map->setSprite(index, sprite); });
            }
            break;
        case Op::SpriteProperties:
            if (!map->sprites().isEmpty()) {
                const int index = random(int(map->sprites().size()));
                Map::PlacedSprite sprite = map->sprites().at(index);
                sprite.mirror = random(2);
                sprite.flip = random(2);
                sprite.rotate = random(2);
                sprite.paletteOffset = random(16);
                sprite.startFrame = random(2);
                sprite.name = QStringLiteral("Named %1").arg(random(100));
                kind = QStringLiteral("properties of placed sprite %1").arg(index) + onMap;
                mapEdit(map, "Sprite Properties", [&] { map->setSprite(index, sprite); });
            }
            break;
        case Op::DeletePlacedSprite:
            if (!map->sprites().isEmpty()) {
                const int index = random(int(map->sprites().size()));
                kind = QStringLiteral("delete placed sprite %1").arg(index) + onMap;
                mapEdit(map, "Delete Sprite", [&] { map->removeSprite(index); });
            }
            break;
        case Op::PlaceBlock:
            if (TileAnimation *block = randomBlock()) {
                const QRect area(QPoint(random(size.width()), random(size.height())), block->size());
                kind = QStringLiteral("place block %1 at %2").arg(name(block->id()), text(area)) + onMap;
                // As the place tool allows: inside the map and over no other block.
                bool free = map->tileLayer()->rect().contains(area);
                for (const Map::PlacedAnimation &placement : map->stateWithoutCells().animations)
                    free = free && !placement.area.intersects(area);
                if (free)
                    mapEdit(map, "Place Animation", [&] { map->placeAnimation(block, area.topLeft()); });
            }
            break;
        case Op::RemoveBlock:
            if (const QList<Map::PlacedAnimation> placed = map->stateWithoutCells().animations; !placed.isEmpty()) {
                const QRect area = placed.at(random(int(placed.size()))).area;
                kind = QStringLiteral("remove the block at %1").arg(text(area)) + onMap;
                mapEdit(map, "Remove Animation", [&] { map->removeAnimation(area); });
            }
            break;
        case Op::Reshape:
            kind = reshape(map) + onMap;
            break;
        case Op::DeleteSpareBank:
            // The program refuses while a map places its sprites; its history goes with it.
            if (_spare) {
                const QUuid id = _spare->id();
                const bool used = !_project.mapsUsingSpriteBank(id).isEmpty();
                kind = QStringLiteral("delete the spare bank%1").arg(used ? " (refused)" : "");
                QCOMPARE(_project.deleteSpriteBank(id), !used);
                if (!used) {
                    forget(id);
                    // Placed sprites kept aside for an undo may name it: no
                    // step brings those back now.
                    madeWithoutStep();
                }
            }
            break;
        case Op::DeleteSpareMap:
            // Late, so that its steps have mixed with the others first.
            if (_maps.at(2) && _operation > 250) {
                const QUuid id = _maps.at(2)->id();
                kind = QStringLiteral("delete %1").arg(name(id));
                QVERIFY(_project.deleteMap(id));
                forget(id);
            }
            break;
        case Op::DeleteImage:
            if (_image && _operation > 250) {
                const QUuid id = _image->id();
                kind = QStringLiteral("delete %1").arg(name(id));
                QVERIFY(_project.deleteImage(id));
                forget(id);
            }
            break;
        case Op::DeleteSparePalette:
            if (_sparePalette && _operation > 250) {
                const QUuid id = _sparePalette->id();
                kind = QStringLiteral("delete %1").arg(name(id));
                QVERIFY(_project.deletePalette(id));
                forget(id);
            }
            break;
        case Op::UndoRedo:
            undoOrRedo(before, random(3) != 0, kind);
            break;
        case Op::DragOverEdge:
            if (!map->sprites().isEmpty()) {
                const int index = random(int(map->sprites().size()));
                Map::PlacedSprite sprite = map->sprites().at(index);
                sprite.position = overTheEdge(size);
                _outside.insert(sprite.key);
                kind = QStringLiteral("drag placed sprite %1 over the edge to %2").arg(index).arg(text(sprite.position))
                       + onMap;
                mapEdit(map, "Move Sprite", [&] { map->setSprite(index, sprite); });
            }
            break;
        case Op::PaletteOffset: {
            // The tile editor's stepper: the tile's pixels move into the bank
            // of its new offset, a step that merges with the one before it on
            // the same tile, and goes when the two end where they started.
            const int index = random(tiles);
            const int offset = random(16);
            kind = QStringLiteral("palette offset of tile %1 to %2").arg(index).arg(offset);
            const int was = _tiles->tileOffset(index);
            if (was != offset) {
                const QImage before = *_tiles->image(index);
                QImage after = before.copy();
                for (int y = 0; y < after.height(); ++y) {
                    uchar *line = after.scanLine(y);
                    for (int x = 0; x < after.width(); ++x)
                        line[x] = uchar((line[x] & 0x0F) | (offset << 4));
                }
                _tiles->setEntryPicture(_tiles->entries().at(index), after, offset);
                stack(_tiles->id())->push(PixelEditCommand::tileEdit(QStringLiteral("Palette Offset"), _tiles, index,
                                                                     before, was, after, offset, QVariant(),
                                                                     PixelEditCommand::Offset));
            }
            break;
        }
        case Op::ImportFont:
            kind = importFont();
            break;
        case Op::AppendSprites:
            kind = appendSprites();
            break;
        case Op::UndoThenRedo:
            kind = undoThenRedo(before);
            break;
        case Op::Cycle:
            kind = cycle();
            break;
        }
        _pushing = false;
        QCoreApplication::processEvents();
        _route = QUuid();
        if (_trace)
            std::fprintf(stderr, "%d: %s\n", _operation, qPrintable(kind));
        if (QTest::currentTestFailed())
            return;
        const QString where =
            QStringLiteral("%1 at operation %2").arg(kind.isEmpty() ? QStringLiteral("nothing") : kind).arg(_operation);
        checkValid(where);
        visit(where);
    }

    // A deleted document's own steps go with it; the applied steps of other
    // documents on its stack move to the stacks of what they changed, as the
    // program moves them, and undo as before. The plain history drops the
    // stack: only the document's own steps were on it.
    void forget(const QUuid &id)
    {
        _gone.insert(id);
        _routes.removeAll(id);
        const auto found = _stacks.find(id);
        if (found == _stacks.end())
            return;
        if (!_plain) {
            const std::shared_ptr<QUndoStack> owner(found->second.release());
            owner->disconnect();
            // The deleted document no longer counts among the applied steps.
            madeWithoutStep();
            for (int i = 0; i < owner->index(); ++i) {
                auto *step = const_cast<QUndoCommand *>(owner->command(i));
                const auto *recorded = dynamic_cast<const DocumentStep *>(step);
                const QUuid changed = recorded ? documentId(recorded->changedDocument()) : QUuid();
                if (changed.isNull() || changed == id || _gone.contains(changed))
                    continue;
                _pushing = true;
                stack(changed)->push(new MovedStep(owner, step));
                _pushing = false;
                if (!_stackOrder.contains(changed))
                    _stackOrder.append(changed);
            }
        }
        _stacks.erase(id);
        _pushOrder.remove(id);
        _indexes.remove(id);
        _stackOrder.removeAll(id);
    }

    static QUuid documentId(QObject *document)
    {
        if (auto *tiles = qobject_cast<TileSet *>(document))
            return tiles->id();
        if (auto *bank = qobject_cast<SpriteBank *>(document))
            return bank->id();
        if (auto *blocks = qobject_cast<MapObjects *>(document))
            return blocks->id();
        if (auto *palette = qobject_cast<Palette *>(document))
            return palette->id();
        return QUuid();
    }

    // Where a drag can leave a sprite: partly or wholly past an edge or a
    // corner of a map of `size` cells.
    QPoint overTheEdge(const QSize &size)
    {
        const int width = 8 * size.width();
        const int height = 8 * size.height();
        auto past = [this] { return random(2) ? 1 + random(15) : 16 + random(24); };
        QPoint at(random(width), random(height));
        const int sides = random(4) == 0 ? 2 : 1;
        for (int n = 0; n < sides; ++n) {
            switch (random(4)) {
            case 0:
                at.setX(-past());
                break;
            case 1:
                at.setY(-past());
                break;
            case 2:
                at.setX(width - 16 + past());
                break;
            default:
                at.setY(height - 16 + past());
                break;
            }
        }
        return at;
    }

    // A change made without a step: no set of applied steps shows what it
    // showed before. The start takes what it wrote over the tiles the start
    // has, as undoing every step no longer takes that away.
    void madeWithoutStep(const QList<int> &tiles = {})
    {
        ++_epoch;
        const TileSet::State now = _tiles->state();
        for (const int index : tiles) {
            const qsizetype k = _start.tileEntries.indexOf(_tiles->entries().value(index));
            if (k < 0 || index >= now.size())
                continue;
            _start.tiles[k].image = now.at(index).image;
            _start.tiles[k].offset = now.at(index).offset;
        }
    }

    QString temporaryFile(const QString &name, const QByteArray &bytes)
    {
        if (!_files)
            _files = std::make_unique<QTemporaryDir>();
        const QString path = _files->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // Tile > Import ZX font over a few tiles: pictures and offsets, no step.
    QString importFont()
    {
        const int tiles = _tiles->count();
        const int first = random(tiles);
        QByteArray glyphs(8 * (1 + random(3)), Qt::Uninitialized);
        for (char &row : glyphs)
            row = char(random(256));
        const int fore = random(16);
        const int back = random(16);
        const int offset = random(16);
        const QString file = temporaryFile(QStringLiteral("font.ch8"), glyphs);
        if (file.isEmpty() || !_tiles->importZXFont(first, fore, back, offset, file))
            return QStringLiteral("import a font (failed)");
        QList<int> written;
        for (int index = first; index < std::min<int>(tiles, first + int(glyphs.size() / 8)); ++index)
            written.append(index);
        madeWithoutStep(written);
        return QStringLiteral("import %1 glyphs of a font at tile %2").arg(glyphs.size() / 8).arg(first);
    }

    // Sprites appended to the bank by an import of sprite data or of a
    // picture: no step.
    QString appendSprites()
    {
        if (_bank->count() >= 12)
            return QStringLiteral("append sprites (enough)");
        const int count = 1 + random(2);
        const bool picture = random(2);
        const QList<quint64> before = _bank->entries();
        QString error;
        if (picture) {
            QImage image(16 * count, 16, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb(random(256), random(256), random(256)));
            }
            if (!_files)
                _files = std::make_unique<QTemporaryDir>();
            const QString file = _files->filePath(QStringLiteral("sprites.png"));
            if (!image.save(file, "PNG") || _bank->importImage(file, &error) < 0)
                return QStringLiteral("append a picture of sprites (failed: %1)").arg(error);
        } else {
            QByteArray pixels(count * SpriteBank::SpriteBytes, Qt::Uninitialized);
            for (char &pixel : pixels)
                pixel = char(random(256));
            const QString file = temporaryFile(QStringLiteral("sprites.spr"), pixels);
            if (file.isEmpty() || !_bank->importBinary(file, &error))
                return QStringLiteral("append sprites (failed: %1)").arg(error);
        }
        const Snapshot now = snapshot();
        for (const quint64 entry : now.spriteEntries) {
            if (!before.contains(entry))
                _appended.insert(entry, now.spritePicture(entry));
        }
        madeWithoutStep();
        return QStringLiteral("append %1 sprites%2").arg(count).arg(picture ? " of a picture" : "");
    }

    // What the pixel editors call their steps: the tools, the canvas's
    // transforms and the lists' pastes. The plain history only draws.
    QString pixelText()
    {
        static const QStringList texts{
            QStringLiteral("Draw"),   QStringLiteral("Line"),        QStringLiteral("Rectangle"),
            QStringLiteral("Filled Rectangle"), QStringLiteral("Circle"), QStringLiteral("Fill"),
            QStringLiteral("Erase"),  QStringLiteral("Paste"),       QStringLiteral("Rotate"),
            QStringLiteral("Flip"),   QStringLiteral("Mirror"),      QStringLiteral("Scroll"),
            QStringLiteral("Paste Image")};
        return _plain ? texts.first() : texts.at(random(int(texts.size())));
    }

    static PixelEditCommand::Kind pixelKind(const QString &text)
    {
        return text == QLatin1String("Scroll") ? PixelEditCommand::Scroll : PixelEditCommand::NoMerge;
    }

    QString paintTile(int index)
    {
        QImage after = _tiles->image(index)->copy();
        const QImage before = after.copy();
        after.setPixel(random(8), random(8), uint(random(256)));
        after.setPixel(random(8), random(8), uint(random(256)));
        const bool clear = random(4) == 0;
        if (clear)
            after.fill(0u);
        if (indices(after) == indices(before))
            return QStringLiteral("paint tile %1 (no change)").arg(index);
        _tiles->setTileImage(index, after);
        // As the tile editor pushes it on the tile set's history, and the
        // picker's Clear Tile on the history in front.
        const QString text = clear ? QStringLiteral("Clear Tile") : pixelText();
        stack(clear && !_route.isNull() ? _route : _tiles->id())->push(
            PixelEditCommand::tileEdit(text, _tiles, index, before, after, QVariant(), pixelKind(text)));
        return QStringLiteral("%1 tile %2").arg(clear ? "clear" : "paint").arg(index);
    }

    QString paintSprite(int index)
    {
        const QImage before = _bank->spriteImage(index);
        QImage after = before.copy();
        for (int n = 0; n < 3; ++n)
            after.setPixel(random(16), random(16), uint(random(256)));
        if (indices(after) == indices(before))
            return QStringLiteral("paint sprite %1 (no change)").arg(index);
        _bank->setImage(index, after);
        // As the sprite editor pushes it.
        const QString text = pixelText();
        stack(_bank->id())->push(
            PixelEditCommand::spriteEdit(text, _bank, index, before, after, QVariant(), pixelKind(text)));
        return QStringLiteral("paint sprite %1").arg(index);
    }

    QString paintImage()
    {
        if (!_image)
            return QStringLiteral("paint the image (gone)");
        const QImage before = _image->image();
        QImage after = before.copy();
        const QString step = pixelText();
        QRect area(random(120), random(90), 1 + random(8), 1 + random(6));
        if (step == QLatin1String("Scroll")) {
            // Every row one down and every index one up: an edit of every
            // pixel, kept whole.
            area = after.rect();
            for (int y = 0; y < after.height(); ++y) {
                const uchar *from = before.constScanLine((y + before.height() - 1) % before.height());
                uchar *line = after.scanLine(y);
                for (int x = 0; x < after.width(); ++x)
                    line[x] = uchar(from[x] + 1);
            }
        }
        for (int y = area.top(); y <= area.bottom() && step != QLatin1String("Scroll"); ++y) {
            uchar *line = after.scanLine(y);
            for (int x = area.left(); x <= area.right(); ++x)
                line[x] = uchar(random(256));
        }
        _image->setImage(after);
        QPointer<Image> image = _image;
        auto read = [image] { return image ? image->image() : QImage(); };
        auto apply = [image](const QImage &picture) {
            if (image)
                image->setImage(picture);
        };
        // As the image editor keeps it: the parts it changed.
        stack(_image->id())->push(new PixelEditCommand(step, KeptPixels::compared(before, after), read, apply,
                                                       QVariant(), pixelKind(step)));
        return QStringLiteral("paint %1 of the image").arg(text(area));
    }

    // A new block, or a copy of one, as the block editor makes them: no step,
    // but its frame edits are.
    QString addBlock()
    {
        if (_blocks->animations().size() >= 6)
            return QStringLiteral("add block (enough)");
        QPointer<TileAnimation> block;
        const TileAnimation *source = random(2) ? randomBlock() : nullptr;
        if (source) {
            block = _blocks->cloneAnimation(source->id());
        } else {
            block = _blocks->addAnimation(QStringLiteral("New Object"));
            if (block)
                block->addFrame();
        }
        if (!block)
            return QStringLiteral("add block (refused)");
        _names[block->id()] = QStringLiteral("%1 %2").arg(block->name()).arg(_names.size());
        _added[block->id()] = {true, block->state(), _tiles->entries()};
        madeWithoutStep();
        return source ? QStringLiteral("copy block %1 as %2").arg(name(source->id()), name(block->id()))
                      : QStringLiteral("add block %1").arg(name(block->id()));
    }

    QString addAnimation()
    {
        if (_bank->animations().size() >= 6)
            return QStringLiteral("add animation (enough)");
        SpriteAnim *source = random(2) ? randomAnimation() : nullptr;
        const QPointer<SpriteAnim> animation = _bank->addAnimation();
        if (!animation)
            return QStringLiteral("add animation (refused)");
        if (source)
            source->copyTo(animation);
        _names[animation->id()] = QStringLiteral("Animation %1").arg(_names.size());
        Added added{false, {}, _bank->entries()};
        static_cast<Animation::State &>(added.state) = animation->state();
        _added[animation->id()] = added;
        madeWithoutStep();
        return source ? QStringLiteral("copy animation %1 as %2").arg(name(source->id()), name(animation->id()))
                      : QStringLiteral("add animation %1").arg(name(animation->id()));
    }

    // One edit of an animation's frames, as the frame editors make them: a
    // cell, a frame added or deleted, the width or height, the delay.
    QString editFrames(Animation *animation, int count)
    {
        const QString prefix = QStringLiteral("frames of %1: ").arg(name(animation->id()));
        const QSize size = animation->size();
        switch (random(7)) {
        case 0:
        case 1:
        case 2: {
            const int frame = random(animation->frameCount());
            if (size.isEmpty() || !animation->frame(frame))
                return prefix + QStringLiteral("no cell");
            const int row = random(size.height());
            const int column = random(size.width());
            const int index = random(count);
            animation->frame(frame)->setCellIndex(row, column, index);
            if (random(3) == 0)
                animation->frame(frame)->setCellFlip(row, column, random(2));
            return prefix
                   + QStringLiteral("frame %1 row %2 column %3 shows %4").arg(frame).arg(row).arg(column).arg(index);
        }
        case 3:
            if (animation->frameCount() >= 4)
                return prefix + QStringLiteral("enough frames");
            animation->addFrame();
            return prefix + QStringLiteral("add a frame");
        case 4: {
            const int frame = random(animation->frameCount());
            animation->removeFrame(frame);
            return prefix + QStringLiteral("delete frame %1").arg(frame);
        }
        case 5: {
            const int side = 1 + random(3);
            if (random(2)) {
                animation->setWidth(side);
                return prefix + QStringLiteral("width %1").arg(side);
            }
            animation->setHeight(side);
            return prefix + QStringLiteral("height %1").arg(side);
        }
        default: {
            const int delay = random(20);
            animation->setDelay(delay);
            return prefix + QStringLiteral("delay %1").arg(delay);
        }
        }
    }

    // Rows and columns added or removed at either end, and a resize from any
    // anchor, as the map grid makes them; a map stays between 1 and 16 cells a side.
    QString reshape(Map *map)
    {
        constexpr int Largest = 16;
        const QSize size = map->tileLayer()->size();
        const auto where = random(2) ? Lumivex::Begin : Lumivex::End;
        const int count = 1 + random(3);
        const QString end = where == Lumivex::Begin ? QStringLiteral("start") : QStringLiteral("end");
        switch (random(5)) {
        case 0:
            if (size.height() + count <= Largest)
                mapEdit(map, "Add Rows", [&] { map->addRows(where, count); });
            return QStringLiteral("add %1 rows at the %2").arg(count).arg(end);
        case 1:
            if (size.width() + count <= Largest)
                mapEdit(map, "Add Columns", [&] { map->addColumns(where, count); });
            return QStringLiteral("add %1 columns at the %2").arg(count).arg(end);
        case 2:
            mapEdit(map, "Remove Rows", [&] {
                for (int i = 0; i < count && map->tileLayer()->size().height() > 1; ++i)
                    map->removeRow(where);
            });
            return QStringLiteral("remove %1 rows at the %2").arg(count).arg(end);
        case 3:
            mapEdit(map, "Remove Columns", [&] {
                for (int i = 0; i < count && map->tileLayer()->size().width() > 1; ++i)
                    map->removeColumn(where);
            });
            return QStringLiteral("remove %1 columns at the %2").arg(count).arg(end);
        default: {
            static constexpr Qt::AlignmentFlag horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
            static constexpr Qt::AlignmentFlag vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
            static const char *const horizontalNames[] = {"left", "centre", "right"};
            static const char *const verticalNames[] = {"top", "middle", "bottom"};
            const QSize to(qBound(1, size.width() + random(7) - 3, Largest),
                           qBound(1, size.height() + random(7) - 3, Largest));
            const int h = random(3);
            const int v = random(3);
            mapEdit(map, "Resize Map", [&] { map->resize(to, horizontal[h] | vertical[v]); });
            return QStringLiteral("resize from %1 to %2 anchored %3 %4")
                .arg(text(size), text(to), verticalNames[v], horizontalNames[h]);
        }
        }
    }

    // Undo or redo on a random stack that can, checking that the step changes
    // only what it made itself.
    void undoOrRedo(const Snapshot &before, bool undo, QString &kind)
    {
        QList<QUuid> ready;
        for (const QUuid &id : std::as_const(_stackOrder)) {
            const auto found = _stacks.find(id);
            if (found != _stacks.end() && (undo ? found->second->canUndo() : found->second->canRedo()))
                ready.append(id);
        }
        if (ready.isEmpty())
            return;
        const QUuid id = ready.at(random(int(ready.size())));
        QUndoStack *s = stack(id);
        const QUndoCommand *command = s->command(undo ? s->index() - 1 : s->index());
        const QString text = command->text();
        // A step moved from a deleted document's stack is judged as the step it moves.
        if (const auto *moved = dynamic_cast<const MovedStep *>(command))
            command = moved->step();
        const QString kindOfStep = commandClass(command);
        kind = QStringLiteral("%1 \"%2\" on the stack of %3").arg(undo ? "undo" : "redo", text, name(id));
        const QString where = QStringLiteral("%1 at operation %2").arg(kind).arg(_operation);
        const bool tileStep = kindOfStep == QLatin1String("TileSetCommand");
        const bool bankStep = kindOfStep == QLatin1String("SpriteBankCommand");
        const bool mapStep = kindOfStep == QLatin1String("MapEditCommand");
        const bool blockStep = kindOfStep == QLatin1String("DeleteBlockCommand");
        const bool spriteFramesStep = dynamic_cast<const SpriteFramesCommand *>(command);
        const bool blockFramesStep = dynamic_cast<const BlockFramesCommand *>(command);
        const bool pixelStep = kindOfStep == QLatin1String("PixelEditCommand");
        const bool paletteStep =
            kindOfStep == QLatin1String("PaletteColourCommand");
        _doing = QStringLiteral("%1 at operation %2").arg(kind).arg(_operation);
        _bankBroken = _bankBroken || keepsLastSprite(command, undo);
        undo ? s->undo() : s->redo();
        const Snapshot after = snapshot();

        // What the step may not touch stays as it was.
        Parts untouched;
        // A pixel step may lie on another stack than its set's, as the picker's Clear Tile does.
        const auto *recorded = dynamic_cast<const DocumentStep *>(command);
        const QUuid pixelsOf = pixelStep && recorded ? documentId(recorded->changedDocument()) : QUuid();
        untouched.tiles = !tileStep && !(pixelStep && pixelsOf == _tiles->id());
        untouched.bank = !bankStep && !(pixelStep && pixelsOf == _bank->id()) && !spriteFramesStep;
        untouched.blocks = !tileStep && !blockStep && !blockFramesStep;
        untouched.palettes = !paletteStep;
        untouched.images = !pixelStep;
        untouched.maps = !tileStep && !bankStep && !blockStep;
        untouched.placementOrder = true;
        if (mapStep) {
            for (Map *map : liveMaps()) {
                if (map->id() != id)
                    untouched.onlyMaps.insert(map->id());
            }
            untouched.maps = !untouched.onlyMaps.isEmpty();
        }
        if (const QStringList changed = differences(before, after, untouched); !changed.isEmpty())
            QFAIL(qPrintable(where + QStringLiteral(" changed what it did not make:\n  ") + changed.join("\n  ")));
        if (!tileStep)
            HISTORY_CHECK(after.tileEntries == before.tileEntries, qPrintable(where + ": the tile order changed"));
        if (!bankStep)
            HISTORY_CHECK(after.spriteEntries == before.spriteEntries,
                          qPrintable(where + ": the sprite order changed"));
        if (tileStep)
            checkTileStep(before, after, text, where);
        if (bankStep)
            checkBankStep(before, after, text, where);
        if (blockStep)
            checkBlockStep(before, after, where);
    }

    // The stacks, in their fixed order, that can undo or redo.
    QList<QUuid> ready(bool undo, const QUuid &except = QUuid()) const
    {
        QList<QUuid> ids;
        for (const QUuid &id : std::as_const(_stackOrder)) {
            const auto found = _stacks.find(id);
            if (id != except && found != _stacks.end()
                && (undo ? found->second->canUndo() : found->second->canRedo()))
                ids.append(id);
        }
        return ids;
    }

    // A bank keeps its last sprite: deletions redone, or adds undone, out of
    // the order they were made in may together ask for more sprites than it
    // has. Its sprites are then no longer a function of the steps applied.
    bool keepsLastSprite(const QUndoCommand *command, bool undo) const
    {
        // A bank step moved from a deleted map's stack is still a bank step.
        if (const auto *moved = dynamic_cast<const MovedStep *>(command))
            command = moved->step();
        return dynamic_cast<const SpriteBankCommand *>(command) && _bank->count() == 1
               && command->text() == (undo ? QStringLiteral("Add Sprite") : QStringLiteral("Delete Sprite"));
    }

    // One undo or redo on a stack, checked as every operation is; what it was.
    QString move(const QUuid &id, bool undo, const QString &why)
    {
        QUndoStack *s = _stacks.at(id).get();
        const QUndoCommand *command = s->command(undo ? s->index() - 1 : s->index());
        const QString done =
            QStringLiteral("%1 \"%2\" on the stack of %3").arg(undo ? "undo" : "redo", command->text(), name(id));
        _bankBroken = _bankBroken || keepsLastSprite(command, undo);
        _doing = QStringLiteral("%1, %2, at operation %3").arg(done, why).arg(_operation);
        undo ? s->undo() : s->redo();
        if (_trace)
            std::fprintf(stderr, "  %s\n", qPrintable(done));
        checkValid(_doing);
        visit(_doing);
        return done;
    }

    // Undo then redo, or redo then undo, on one stack: nothing changes.
    QString undoThenRedo(const Snapshot &before)
    {
        const bool undo = random(3) != 0;
        QList<QUuid> ids = ready(undo);
        if (ids.isEmpty())
            return QStringLiteral("undo then redo (nothing to do)");
        const QUuid id = ids.at(random(int(ids.size())));
        const QString why = undo ? QStringLiteral("then redone") : QStringLiteral("then undone");
        const QString first = move(id, undo, why);
        if (QTest::currentTestFailed())
            return first;
        move(id, !undo, QStringLiteral("after it was undone"));
        const QString kind = first + QStringLiteral(" and back");
        if (QTest::currentTestFailed())
            return kind;
        Parts parts;
        parts.bank = !_bankBroken;
        const QStringList changed = differences(asShown(before), asShown(snapshot()), parts);
        if (!changed.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("%1 at operation %2 changed:\n  %3")
                                        .arg(kind)
                                        .arg(_operation)
                                        .arg(changed.join(QStringLiteral("\n  ")))),
                         __FILE__, __LINE__);
        return kind;
    }

    // A few undos on one stack, undos on others, then the redos on the first
    // and, mostly, on the others again.
    QString cycle()
    {
        const QList<QUuid> ids = ready(true);
        if (ids.isEmpty())
            return QStringLiteral("cycle (nothing to undo)");
        const QUuid id = ids.at(random(int(ids.size())));
        const int depth = 1 + random(std::min(3, _stacks.at(id)->index()));
        QStringList done;
        for (int n = 0; n < depth && !QTest::currentTestFailed(); ++n)
            done.append(move(id, true, QStringLiteral("undoing in a cycle")));
        QList<QUuid> others;
        for (int n = 1 + random(3); n > 0 && !QTest::currentTestFailed(); --n) {
            const QList<QUuid> candidates = ready(true, id);
            if (candidates.isEmpty())
                break;
            others.prepend(candidates.at(random(int(candidates.size()))));
            done.append(move(others.first(), true, QStringLiteral("between the undos and redos of a cycle")));
        }
        for (int n = 0; n < depth && !QTest::currentTestFailed(); ++n)
            done.append(move(id, false, QStringLiteral("redoing in a cycle")));
        if (random(3) != 0) {
            for (const QUuid &other : std::as_const(others)) {
                if (QTest::currentTestFailed())
                    break;
                done.append(move(other, false, QStringLiteral("redoing the others after a cycle")));
            }
        }
        return QStringLiteral("cycle: ") + done.join(QStringLiteral("; "));
    }

    // Which steps are applied, and after which changes made without a step:
    // the newest applied step of every stack, by the order of the pushes.
    std::vector<qint64> appliedSteps() const
    {
        std::vector<qint64> key;
        for (const auto &[id, stack] : _stacks) {
            if (stack->index() > 0)
                key.push_back(_pushOrder.value(id).value(stack->index() - 1, -1));
        }
        std::sort(key.begin(), key.end());
        key.insert(key.begin(), _epoch);
        return key;
    }

    // Two snapshots alike in every part, the keys of the placed sprites too:
    // what is alike needs no closer look.
    static bool same(const Snapshot &a, const Snapshot &b)
    {
        auto sameTiles = [](const TileSet::State &x, const TileSet::State &y) {
            return std::equal(x.cbegin(), x.cend(), y.cbegin(), y.cend(),
                              [](const TileSet::TileRecord &l, const TileSet::TileRecord &r) {
                                  return bytes(l) == bytes(r);
                              });
        };
        auto sameMaps = [](const std::map<QUuid, Map::State> &x, const std::map<QUuid, Map::State> &y) {
            return std::equal(x.cbegin(), x.cend(), y.cbegin(), y.cend(), [](const auto &l, const auto &r) {
                return l.first == r.first && l.second == r.second
                       && std::equal(l.second.sprites.cbegin(), l.second.sprites.cend(), r.second.sprites.cbegin(),
                                     r.second.sprites.cend(),
                                     [](const Map::PlacedSprite &p, const Map::PlacedSprite &q) {
                                         return p.key == q.key;
                                     });
            });
        };
        return a.tileEntries == b.tileEntries && a.spriteEntries == b.spriteEntries && a.blocks == b.blocks
               && a.animations == b.animations && a.blockFrames == b.blockFrames
               && a.animationFrames == b.animationFrames && a.palettes == b.palettes && a.images == b.images
               && sameMaps(a.maps, b.maps) && sameTiles(a.tiles, b.tiles)
               && indices(a.bankImage) == indices(b.bankImage);
    }

    // The project is a function of the steps applied: the first visit of a
    // set of them is recorded, and every later visit shows the same.
    void visit(const QString &where)
    {
        if (QTest::currentTestFailed())
            return;
#ifndef QT_NO_DEBUG
        // A digest per visit trebles the run: the Debug and sanitizer builds
        // check the key here, as the program does there when it asks whether
        // the project changed; the Release build's key table covers each writer.
        checkKey(where);
#endif
        Snapshot now = snapshot();
        _latest = now;
        const auto [found, first] = _visits.try_emplace(appliedSteps());
        Visit &visited = found->second;
        if (first) {
            visited = {std::move(now), where};
            return;
        }
        if (same(visited.shot, now))
            return;
        Parts parts;
        parts.bank = !_bankBroken;
        const QStringList differing = differences(asShown(visited.shot), asShown(now), parts);
        if (differing.isEmpty())
            return;
        // Named when only cells kept aside now differ: what stands in for them.
        const bool standIns =
            differences(asShown(visited.shot), asShown(withoutStandIns(now, visited.shot, {held()})), parts).isEmpty();
        QTest::qFail(qPrintable(QStringLiteral("After %1 the same steps are applied as after %2, but %3:\n  %4")
                                    .arg(where, visited.when,
                                         standIns ? QStringLiteral("cells that stand in for kept ones differ")
                                                  : QStringLiteral("the project differs"),
                                         differing.join(QStringLiteral("\n  ")))),
                     __FILE__, __LINE__);
    }

    // Equal content keys mean equal digests, at every visit: a writer that
    // gave the cells or a picture no new key would let a changed project pass
    // for saved, and closing would ask nothing.
    void checkKey(const QString &where)
    {
        const QByteArray key = projectContentKey(&_project);
        const QByteArray digest = projectDigest(&_project);
        const auto [found, first] = _digests.try_emplace(key, digest, where);
        if (!first && found->second.digest != digest)
            QTest::qFail(qPrintable(QStringLiteral("After %1 the content key is the one it was after %2, but the "
                                                   "project differs: a writer gave it no new key")
                                        .arg(where, found->second.when)),
                         __FILE__, __LINE__);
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
            HISTORY_CHECK(was.attributes == is.attributes && was.value == is.value,
                     qPrintable(QStringLiteral("%1: tile %2 changed its attributes").arg(where).arg(k)));
            if (indices(was.image) != indices(is.image) || was.offset != is.offset)
                ++painted;
        }
        HISTORY_CHECK(painted <= (text == "Copy Tile" ? 1 : 0),
                 qPrintable(QStringLiteral("%1: %2 tiles changed their pictures").arg(where).arg(painted)));
        for (const auto &[id, state] : before.blockFrames) {
            if (after.blockFrames.count(id))
                checkFramesFollow(state, after.blockFrames.at(id), before.tileEntries, after.tileEntries,
                                  where + QStringLiteral(": block ") + name(id));
        }
        for (const auto &[id, was] : before.maps) {
            const auto found = after.maps.find(id);
            HISTORY_CHECK(found != after.maps.end(), qPrintable(where + QStringLiteral(": a map went")));
            const Map::State &now = found->second;
            const QString in = QStringLiteral("%1: %2").arg(where, name(id));
            HISTORY_CHECK(sameSprites(now.sprites, was.sprites),
                          qPrintable(in + QStringLiteral(" changed its sprites")));
            HISTORY_CHECK(shapeOf(now) == shapeOf(was), qPrintable(in + QStringLiteral(" changed shape from %1 to %2")
                                                                       .arg(shapeText(was), shapeText(now))));
            for (int layer = 0; layer < 2; ++layer) {
                const TileMap::Rows &a = layer ? was.objectCells : was.tileCells;
                const TileMap::Rows &b = layer ? now.objectCells : now.tileCells;
                for (qsizetype y = 0; y < a.size(); ++y) {
                    for (qsizetype x = 0; x < a.at(y).size(); ++x) {
                        const TileMap::TileData c = a.at(y).at(x);
                        const TileMap::TileData d = b.at(y).at(x);
                        const QString cell = QStringLiteral("%1 %2 cell (%3,%4) was %5, is %6")
                                                 .arg(in, layer ? "object layer" : "tile layer")
                                                 .arg(x)
                                                 .arg(y)
                                                 .arg(tileText(c, before), tileText(d, after));
                        HISTORY_CHECK(c.set == d.set && c.flip == d.flip && c.mirror == d.mirror
                                          && c.rotate == d.rotate,
                                 qPrintable(cell));
                        // A cell the deletion cleared shows 0, or what became of 0,
                        // until the tile comes back.
                        const quint64 shown = after.tileEntries.value(d.index);
                        if (c.index != 0 && d.index != 0 && before.tileEntries.contains(shown))
                            HISTORY_CHECK(before.tileEntries.value(c.index) == shown, qPrintable(cell));
                    }
                }
            }
        }
    }

    static QString tileText(const TileMap::TileData &cell, const Snapshot &shot)
    {
        return QStringLiteral("%1 [entry %2]").arg(text(cell)).arg(shot.tileEntries.value(cell.index));
    }

    static QSize shapeOf(const Map::State &state)
    {
        return QSize(state.tileCells.isEmpty() ? 0 : int(state.tileCells.first().size()), int(state.tileCells.size()));
    }

    static QString shapeText(const Map::State &state) { return text(shapeOf(state)); }

    static bool sameSprites(const QList<Map::PlacedSprite> &a, const QList<Map::PlacedSprite> &b)
    {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                          [](const Map::PlacedSprite &l, const Map::PlacedSprite &r) { return l.isSame(r); });
    }

    // Every frame cell stays on its tile or sprite, unless that is the one
    // taken out or put back: then it shows 0, or what became of 0.
    static void checkFramesFollow(const Animation::State &was, const Animation::State &is,
                                  const QList<quint64> &entriesBefore, const QList<quint64> &entriesAfter,
                                  const QString &where)
    {
        HISTORY_CHECK(was.frames.size() == is.frames.size() && was.size == is.size,
                 qPrintable(where + QStringLiteral(" changed its frames")));
        for (qsizetype f = 0; f < was.frames.size(); ++f) {
            const AnimationFrame::Rows &a = was.frames.at(f).cells;
            const AnimationFrame::Rows &b = is.frames.at(f).cells;
            HISTORY_CHECK(a.size() == b.size(), qPrintable(where + QStringLiteral(" changed its frames")));
            for (qsizetype y = 0; y < a.size(); ++y) {
                for (qsizetype x = 0; x < a.at(y).size(); ++x) {
                    const int c = a.at(y).at(x).index;
                    const int d = b.at(y).value(x).index;
                    const quint64 shown = entriesAfter.value(d);
                    if (c != 0 && d != 0 && entriesBefore.contains(shown))
                        HISTORY_CHECK(entriesBefore.value(c) == shown,
                                 qPrintable(QStringLiteral("%1: frame %2 row %3 column %4 showed %5, shows %6")
                                                .arg(where)
                                                .arg(f)
                                                .arg(y)
                                                .arg(x)
                                                .arg(c)
                                                .arg(d)));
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
        HISTORY_CHECK(painted <= (text == "Copy Sprite" || text == "Clear Sprite" ? 1 : 0),
                 qPrintable(QStringLiteral("%1: %2 sprites changed their pictures").arg(where).arg(painted)));
        for (const auto &[id, state] : before.animationFrames) {
            if (after.animationFrames.count(id))
                checkFramesFollow(state, after.animationFrames.at(id), before.spriteEntries, after.spriteEntries,
                                  where + QStringLiteral(": animation ") + name(id));
        }
        for (const auto &[id, was] : before.maps) {
            const Map::State &now = after.maps.at(id);
            const QString in = QStringLiteral("%1: %2").arg(where, name(id));
            HISTORY_CHECK(now.tileCells == was.tileCells, qPrintable(in + QStringLiteral(" changed its cells")));
            QList<quint64> kept;
            for (const Map::PlacedSprite &sprite : was.sprites) {
                const auto it = std::find_if(now.sprites.cbegin(), now.sprites.cend(),
                                             [&](const Map::PlacedSprite &s) { return s.key == sprite.key; });
                if (it == now.sprites.cend())
                    continue;
                kept.append(sprite.key);
                Map::PlacedSprite moved = *it;
                moved.sprite = sprite.sprite;
                HISTORY_CHECK(moved == sprite, qPrintable(in + QStringLiteral(" changed its %1 into %2")
                                                              .arg(spriteText(sprite), spriteText(*it))));
                if (sprite.bank == _bank->id() && sprite.animation.isNull() && sprite.sprite >= 0)
                    HISTORY_CHECK(before.spriteEntries.value(sprite.sprite) == after.spriteEntries.value(it->sprite),
                             qPrintable(in + QStringLiteral(": its %1 shows another sprite, %2")
                                                 .arg(spriteText(sprite))
                                                 .arg(it->sprite)));
            }
            QList<quint64> order;
            for (const Map::PlacedSprite &sprite : now.sprites) {
                if (kept.contains(sprite.key))
                    order.append(sprite.key);
            }
            HISTORY_CHECK(order == kept, qPrintable(in + QStringLiteral(" changed the drawing order of its sprites")));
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
        for (const auto &[id, was] : before.maps) {
            const Map::State &now = after.maps.at(id);
            const QString in = QStringLiteral("%1: %2").arg(where, name(id));
            HISTORY_CHECK(now.tileCells == was.tileCells && now.objectCells == was.objectCells,
                     qPrintable(in + QStringLiteral(" changed its cells")));
            HISTORY_CHECK(sorted(others(now.animations)) == sorted(others(was.animations)),
                     qPrintable(in + QStringLiteral(" moved the placements of other blocks")));
            HISTORY_CHECK(sameSprites(now.sprites, was.sprites),
                          qPrintable(in + QStringLiteral(" changed its sprites")));
        }
    }

    static QList<Map::PlacedAnimation> sorted(QList<Map::PlacedAnimation> placements)
    {
        auto before = [](const Map::PlacedAnimation &l, const Map::PlacedAnimation &r) {
            return std::make_tuple(l.area.x(), l.area.y(), l.animation, l.area.width(), l.area.height())
                   < std::make_tuple(r.area.x(), r.area.y(), r.animation, r.area.width(), r.area.height());
        };
        std::sort(placements.begin(), placements.end(), before);
        return placements;
    }

    QString spriteText(const Map::PlacedSprite &sprite) const
    {
        QString shown = sprite.animation.isNull() ? QStringLiteral("sprite %1").arg(sprite.sprite)
                                                  : QStringLiteral("animation %1").arg(name(sprite.animation));
        if (sprite.bank != _bank->id())
            shown += QStringLiteral(" of ") + name(sprite.bank);
        return QStringLiteral("placed %1 #%2 at pixel %3").arg(shown).arg(sprite.key).arg(text(sprite.position));
    }

    QString placementText(const Map::PlacedAnimation &placement) const
    {
        return QStringLiteral("block %1 at %2").arg(name(placement.animation), text(placement.area));
    }

    // What differs between two snapshots, in the parts asked for: at most a
    // few lines, each naming the document, the place and both values.
    QStringList differences(const Snapshot &want, const Snapshot &got, const Parts &parts) const
    {
        QStringList lines;
        auto add = [&lines](const QString &line) { lines.append(line); };
        if (parts.tiles) {
            if (got.tileEntries != want.tileEntries)
                add(QStringLiteral("tile order (entries): want %1, got %2")
                        .arg(entriesText(want.tileEntries), entriesText(got.tileEntries)));
            for (qsizetype k = 0; k < want.tileEntries.size(); ++k) {
                const qsizetype at = got.tileEntries.indexOf(want.tileEntries.at(k));
                if (at < 0 || bytes(want.tiles.at(k)) == bytes(got.tiles.at(at)))
                    continue;
                const TileSet::TileRecord &a = want.tiles.at(k);
                const TileSet::TileRecord &b = got.tiles.at(at);
                QStringList differing;
                if (indices(a.image) != indices(b.image))
                    differing.append(QStringLiteral("its picture"));
                if (a.offset != b.offset)
                    differing.append(QStringLiteral("offset want %1, got %2").arg(a.offset).arg(b.offset));
                if (a.attributes != b.attributes || a.value != b.value)
                    differing.append(QStringLiteral("its attributes"));
                add(QStringLiteral("tile %1 [entry %2]: %3")
                        .arg(k)
                        .arg(want.tileEntries.at(k))
                        .arg(differing.join(QStringLiteral(", "))));
            }
        }
        if (parts.bank) {
            if (got.spriteEntries != want.spriteEntries)
                add(QStringLiteral("sprite order (entries): want %1, got %2")
                        .arg(entriesText(want.spriteEntries), entriesText(got.spriteEntries)));
            for (qsizetype k = 0; k < want.spriteEntries.size(); ++k) {
                const quint64 entry = want.spriteEntries.at(k);
                if (got.spriteEntries.contains(entry) && want.spritePicture(entry) != got.spritePicture(entry))
                    add(QStringLiteral("sprite %1 [entry %2]: its pixels differ").arg(k).arg(entry));
            }
            if (got.animations != want.animations)
                add(QStringLiteral("listed animations: want %1, got %2").arg(namesText(want.animations),
                                                                             namesText(got.animations)));
            framesDifferences(want.animationFrames, got.animationFrames, QStringLiteral("animation"), lines);
        }
        if (parts.blocks) {
            if (got.blocks != want.blocks)
                add(QStringLiteral("listed blocks: want %1, got %2").arg(namesText(want.blocks),
                                                                         namesText(got.blocks)));
            framesDifferences(want.blockFrames, got.blockFrames, QStringLiteral("block"), lines);
        }
        if (parts.palettes) {
            for (const auto &[id, state] : want.palettes) {
                const auto found = got.palettes.find(id);
                if (found == got.palettes.end()) {
                    if (!_gone.contains(id))
                        add(name(id) + QStringLiteral(" is missing"));
                    continue;
                }
                if (found->second.transparency != state.transparency)
                    add(QStringLiteral("%1: transparent entry want %2, got %3")
                            .arg(name(id))
                            .arg(state.transparency)
                            .arg(found->second.transparency));
                for (int i = 0; i < Palette::ColourCount; ++i) {
                    if (found->second.words[i] != state.words[i])
                        add(QStringLiteral("%1: colour %2 want 0x%3, got 0x%4")
                                .arg(name(id))
                                .arg(i)
                                .arg(state.words[i], 4, 16, QLatin1Char('0'))
                                .arg(found->second.words[i], 4, 16, QLatin1Char('0')));
                }
            }
        }
        if (parts.images) {
            for (const auto &[id, pixels] : want.images) {
                const auto found = got.images.find(id);
                if (found == got.images.end()) {
                    if (!_gone.contains(id))
                        add(name(id) + QStringLiteral(" is missing"));
                    continue;
                }
                if (found->second != pixels) {
                    qsizetype first = 0;
                    while (first < pixels.size() && first < found->second.size()
                           && pixels.at(first) == found->second.at(first))
                        ++first;
                    add(QStringLiteral("%1: pixels differ, the first at byte %2").arg(name(id)).arg(first));
                }
            }
        }
        if (parts.maps) {
            for (const auto &[id, state] : want.maps) {
                if (!parts.onlyMaps.isEmpty() && !parts.onlyMaps.contains(id))
                    continue;
                const auto found = got.maps.find(id);
                if (found == got.maps.end()) {
                    if (!_gone.contains(id))
                        add(name(id) + QStringLiteral(" is missing"));
                    continue;
                }
                mapDifferences(name(id), state, found->second, want, got, parts, lines);
            }
        }
        constexpr qsizetype Shown = 12;
        if (lines.size() > Shown) {
            const qsizetype more = lines.size() - Shown;
            lines.resize(Shown);
            lines.append(QStringLiteral("and %1 more").arg(more));
        }
        return lines;
    }

    static QString entriesText(const QList<quint64> &entries)
    {
        QStringList shown;
        for (const quint64 entry : entries)
            shown.append(QString::number(entry));
        return QLatin1Char('[') + shown.join(QLatin1Char(' ')) + QLatin1Char(']');
    }

    QString namesText(const QList<QUuid> &ids) const
    {
        QStringList shown;
        for (const QUuid &id : ids)
            shown.append(name(id));
        return QLatin1Char('[') + shown.join(QStringLiteral(", ")) + QLatin1Char(']');
    }

    template<typename State>
    void framesDifferences(const std::map<QUuid, State> &want, const std::map<QUuid, State> &got, const QString &what,
                           QStringList &lines) const
    {
        for (const auto &[id, state] : want) {
            const QString prefix = QStringLiteral("%1 %2: ").arg(what, name(id));
            const auto found = got.find(id);
            if (found == got.end()) {
                lines.append(prefix + QStringLiteral("missing"));
                continue;
            }
            const Animation::State &is = found->second;
            if (is == state)
                continue;
            if (is.size != state.size)
                lines.append(prefix + QStringLiteral("size want %1, got %2").arg(text(state.size), text(is.size)));
            if (is.delay != state.delay)
                lines.append(prefix + QStringLiteral("delay want %1, got %2").arg(state.delay).arg(is.delay));
            if (is.frames.size() != state.frames.size()) {
                lines.append(prefix
                             + QStringLiteral("%1 frames, want %2").arg(is.frames.size()).arg(state.frames.size()));
                continue;
            }
            for (qsizetype f = 0; f < state.frames.size(); ++f) {
                const Animation::FrameState &a = state.frames.at(f);
                const Animation::FrameState &b = is.frames.at(f);
                if (a.id != b.id)
                    lines.append(prefix + QStringLiteral("frame %1 is another frame").arg(f));
                for (qsizetype y = 0; y < std::max(a.cells.size(), b.cells.size()); ++y) {
                    const AnimationFrame::Row wantRow = a.cells.value(y);
                    const AnimationFrame::Row gotRow = b.cells.value(y);
                    for (qsizetype x = 0; x < std::max(wantRow.size(), gotRow.size()); ++x) {
                        if (x >= wantRow.size() || x >= gotRow.size()) {
                            lines.append(prefix + QStringLiteral("frame %1 row %2 has %3 cells, want %4")
                                                      .arg(f)
                                                      .arg(y)
                                                      .arg(gotRow.size())
                                                      .arg(wantRow.size()));
                            break;
                        }
                        if (wantRow.at(x) != gotRow.at(x))
                            lines.append(prefix + QStringLiteral("frame %1 row %2 column %3: want %4, got %5")
                                                      .arg(f)
                                                      .arg(y)
                                                      .arg(x)
                                                      .arg(wantRow.at(x).index)
                                                      .arg(gotRow.at(x).index));
                    }
                }
            }
        }
    }

    void mapDifferences(const QString &map, const Map::State &want, const Map::State &got, const Snapshot &wantShot,
                        const Snapshot &gotShot, const Parts &parts, QStringList &lines) const
    {
        if (shapeOf(want) != shapeOf(got)) {
            lines.append(QStringLiteral("%1: %2 cells, want %3").arg(map, shapeText(got), shapeText(want)));
        } else {
            for (int layer = 0; layer < 2; ++layer) {
                const TileMap::Rows &a = layer ? want.objectCells : want.tileCells;
                const TileMap::Rows &b = layer ? got.objectCells : got.tileCells;
                int shown = 0;
                int differing = 0;
                for (qsizetype y = 0; y < a.size(); ++y) {
                    for (qsizetype x = 0; x < a.at(y).size(); ++x) {
                        if (a.at(y).at(x) == b.at(y).value(x))
                            continue;
                        ++differing;
                        if (shown++ < 4)
                            lines.append(QStringLiteral("%1 %2 cell (%3,%4): want %5, got %6")
                                             .arg(map, layer ? "object layer" : "tile layer")
                                             .arg(x)
                                             .arg(y)
                                             .arg(tileText(a.at(y).at(x), wantShot),
                                                  tileText(b.at(y).value(x), gotShot)));
                    }
                }
                if (differing > shown)
                    lines.append(QStringLiteral("%1 %2: %3 cells differ in all")
                                     .arg(map, layer ? "object layer" : "tile layer")
                                     .arg(differing));
            }
        }
        const QList<Map::PlacedAnimation> wantPlaced = parts.placementOrder ? want.animations : sorted(want.animations);
        const QList<Map::PlacedAnimation> gotPlaced = parts.placementOrder ? got.animations : sorted(got.animations);
        if (wantPlaced != gotPlaced) {
            for (const Map::PlacedAnimation &placement : want.animations) {
                if (!got.animations.contains(placement))
                    lines.append(QStringLiteral("%1: %2 is missing").arg(map, placementText(placement)));
            }
            for (const Map::PlacedAnimation &placement : got.animations) {
                if (!want.animations.contains(placement))
                    lines.append(QStringLiteral("%1: %2 should not be there").arg(map, placementText(placement)));
            }
            if (sorted(want.animations) == sorted(got.animations))
                lines.append(QStringLiteral("%1: the placed blocks are in another order").arg(map));
        }
        if (!parts.bank)
            return;
        QList<quint64> wantKeys;
        for (const Map::PlacedSprite &sprite : want.sprites) {
            const auto it = std::find_if(got.sprites.cbegin(), got.sprites.cend(),
                                         [&](const Map::PlacedSprite &s) { return s.key == sprite.key; });
            if (it == got.sprites.cend())
                lines.append(QStringLiteral("%1: %2 is missing").arg(map, spriteText(sprite)));
            else if (!(*it == sprite))
                lines.append(QStringLiteral("%1: want %2, got %3").arg(map, spriteText(sprite), spriteText(*it)));
            else
                wantKeys.append(sprite.key);
        }
        QList<quint64> gotKeys;
        for (const Map::PlacedSprite &sprite : got.sprites) {
            const bool known = std::any_of(want.sprites.cbegin(), want.sprites.cend(),
                                           [&](const Map::PlacedSprite &s) { return s.key == sprite.key; });
            if (!known)
                lines.append(QStringLiteral("%1: %2 should not be there").arg(map, spriteText(sprite)));
            else if (wantKeys.contains(sprite.key))
                gotKeys.append(sprite.key);
        }
        if (wantKeys != gotKeys)
            lines.append(QStringLiteral("%1: the placed sprites are drawn in another order").arg(map));
    }

    // After every step nothing names a tile, sprite, block or animation that
    // is not there, and whatever is placed lies inside its map, but for
    // sprites dragged over its edges.
    void checkValid(const QString &where)
    {
        for (const QList<OrderKey> *keys : {&_tiles->keys(), &_bank->keys()}) {
            for (qsizetype k = 1; k < keys->size(); ++k)
                HISTORY_CHECK(keys->at(k - 1) < keys->at(k), qPrintable(where + ": the order keys are out of order"));
        }
        const int tiles = _tiles->count();
        for (Map *map : liveMaps()) {
            const QRect cells = map->tileLayer()->rect();
            HISTORY_CHECK(map->objectLayer()->rect() == cells,
                     qPrintable(QStringLiteral("%1: %2's layers differ in size, %3 and %4")
                                    .arg(where, map->name(), text(cells.size()), text(map->objectLayer()->size()))));
            for (const TileMap *layer : {map->tileLayer(), map->objectLayer()}) {
                const TileMap::Rows &rows = layer->tiles();
                HISTORY_CHECK(rows.size() == cells.height(),
                              qPrintable(where + ": a layer holds another number of rows"));
                for (qsizetype y = 0; y < rows.size(); ++y) {
                    HISTORY_CHECK(rows.at(y).size() == cells.width(),
                                  qPrintable(QStringLiteral("%1: %2 row %3 holds %4 cells")
                                                 .arg(where, map->name())
                                                 .arg(y)
                                                 .arg(rows.at(y).size())));
                    for (qsizetype x = 0; x < rows.at(y).size(); ++x) {
                        const int index = rows.at(y).at(x).index;
                        // Undos on other histories may empty the tile set: 0 is then all a cell can show.
                        HISTORY_CHECK(index >= 0 && (index < tiles || index == 0),
                                 qPrintable(QStringLiteral("%1: %2 %3 cell (%4,%5) names tile %6 of %7")
                                                .arg(where, map->name(),
                                                     layer == map->tileLayer() ? "tile layer" : "object layer")
                                                .arg(x)
                                                .arg(y)
                                                .arg(index)
                                                .arg(tiles)));
                    }
                }
            }
            for (const Map::PlacedAnimation &placement : map->stateWithoutCells().animations)
                HISTORY_CHECK(cells.contains(placement.area),
                         qPrintable(QStringLiteral("%1: %2 places %3 outside its %4 cells")
                                        .arg(where, map->name(), placementText(placement), text(cells.size()))));
            const QRect pixels(0, 0, 8 * cells.width(), 8 * cells.height());
            quint64 key = 0;
            for (const Map::PlacedSprite &sprite : map->sprites()) {
                HISTORY_CHECK(pixels.contains(sprite.position) || _outside.contains(sprite.key),
                         qPrintable(QStringLiteral("%1: %2 places %3 outside its %4 cells")
                                        .arg(where, map->name(), spriteText(sprite), text(cells.size()))));
                const SpriteBank *bank = sprite.bank == _bank->id() ? _bank.data() : _spare.data();
                if (bank && sprite.animation.isNull())
                    HISTORY_CHECK(sprite.sprite >= 0 && sprite.sprite < bank->count(),
                             qPrintable(QStringLiteral("%1: %2 places %3 of a bank of %4")
                                            .arg(where, map->name(), spriteText(sprite))
                                            .arg(bank->count())));
                // The drawing order is the order of placing.
                HISTORY_CHECK(sprite.key > key, qPrintable(QStringLiteral("%1: %2 draws %3 out of order")
                                                          .arg(where, map->name(), spriteText(sprite))));
                key = sprite.key;
            }
        }
        auto framesValid = [&where, this](const Animation *animation, int count) {
            const Animation::State state = animation->state();
            for (qsizetype f = 0; f < state.frames.size(); ++f) {
                const AnimationFrame::Rows &rows = state.frames.at(f).cells;
                HISTORY_CHECK(rows.size() == state.size.height(),
                         qPrintable(QStringLiteral("%1: frame %2 of %3 holds %4 rows, its animation is %5")
                                        .arg(where)
                                        .arg(f)
                                        .arg(name(animation->id()))
                                        .arg(rows.size())
                                        .arg(text(state.size))));
                for (qsizetype y = 0; y < rows.size(); ++y) {
                    HISTORY_CHECK(rows.at(y).size() == state.size.width(),
                             qPrintable(QStringLiteral("%1: frame %2 of %3 holds %4 cells in row %5, its animation "
                                                       "is %6")
                                            .arg(where)
                                            .arg(f)
                                            .arg(name(animation->id()))
                                            .arg(rows.at(y).size())
                                            .arg(y)
                                            .arg(text(state.size))));
                    for (qsizetype x = 0; x < rows.at(y).size(); ++x) {
                        const int index = rows.at(y).at(x).index;
                        HISTORY_CHECK(index >= 0 && (index < count || index == 0),
                                 qPrintable(QStringLiteral("%1: frame %2 of %3, row %4 column %5, names %6 of %7")
                                                .arg(where)
                                                .arg(f)
                                                .arg(name(animation->id()))
                                                .arg(y)
                                                .arg(x)
                                                .arg(index)
                                                .arg(count)));
                    }
                }
            }
        };
        for (const QPointer<SpriteAnim> &animation : _bank->allAnimations()) {
            framesValid(animation, _bank->count());
            if (QTest::currentTestFailed())
                return;
        }
        for (const QPointer<TileAnimation> &block : _blocks->allAnimations()) {
            framesValid(block, tiles);
            if (QTest::currentTestFailed())
                return;
        }
        checkKept(where);
        if (QTest::currentTestFailed())
            return;
        // Nothing names a bank, animation, block or sprite that is gone.
        QStringList broken;
        for (const Project::BrokenReference &reference : _project.brokenReferences())
            broken << reference.text;
        HISTORY_CHECK(broken.isEmpty(), qPrintable(where + ": " + broken.join("; ")));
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
        // Many kept things share a numbering: renumber from each only once.
        QList<std::pair<IndexVersion, IndexRenumbering>> renumberings;
        auto renumbered = [&renumberings](const IndexVersion &from, const IndexVersion &to, int index) {
            for (const auto &[version, renumbering] : std::as_const(renumberings)) {
                if (version == from)
                    return renumbering.map(index);
            }
            renumberings.append({from, IndexRenumbering(from, to)});
            return renumberings.last().second.map(index);
        };
        for (Map *map : liveMaps()) {
            const QString prefix = QStringLiteral("%1: %2 keeps aside ").arg(where, map->name());
            for (const Map::WithheldCell &cell : map->withheldCells())
                HISTORY_CHECK(renumbered(cell.version, tiles, cell.data.index) < _tiles->count(),
                         qPrintable(prefix + QStringLiteral("a cell at %1 naming tile %2 of no numbering")
                                                 .arg(text(cell.cell))
                                                 .arg(cell.data.index)));
            const QList<Map::WithheldSprite> sprites = map->takeWithheldSprites();
            map->withholdSprites(sprites);
            for (const Map::WithheldSprite &sprite : sprites) {
                if (sprite.sprite.bank != _bank->id() || !sprite.sprite.animation.isNull())
                    continue;
                HISTORY_CHECK(renumbered(sprite.version, _bank->indexVersion(), sprite.sprite.sprite) < _bank->count(),
                         qPrintable(prefix + QStringLiteral("%1 naming a sprite of no numbering")
                                                 .arg(spriteText(sprite.sprite))));
            }
            const QList<Map::WithheldPlacement> placements = map->takeWithheldPlacements();
            map->withholdPlacements(placements);
            for (const Map::WithheldPlacement &placement : placements)
                HISTORY_CHECK(placement.position >= 0,
                         qPrintable(prefix + QStringLiteral("%1 at list place %2")
                                                 .arg(placementText(placement.placement))
                                                 .arg(placement.position)));
        }
        auto checkAnimation = [&where, &renumbered, this](Animation *animation, const IndexVersion &now, int count) {
            const QList<Animation::WithheldCell> kept = animation->takeWithheldCells();
            animation->withholdCells(kept);
            for (const Animation::WithheldCell &cell : kept)
                HISTORY_CHECK(cell.row >= 0 && cell.column >= 0
                             && renumbered(cell.version, now, cell.cell.index) < count,
                         qPrintable(QStringLiteral("%1: %2 keeps aside a cell at row %3, column %4 naming %5")
                                        .arg(where, name(animation->id()))
                                        .arg(cell.row)
                                        .arg(cell.column)
                                        .arg(cell.cell.index)));
        };
        for (const QPointer<TileAnimation> &block : _blocks->allAnimations())
            checkAnimation(block, tiles, _tiles->count());
        for (const QPointer<SpriteAnim> &animation : _bank->allAnimations())
            checkAnimation(animation, _bank->indexVersion(), _bank->count());
    }

    // What the maps and the animations keep of cells whose tile or sprite is
    // gone: such a cell shows only what stands in for it, which depends on
    // when its tile or sprite went.
    struct Held
    {
        std::map<QUuid, TileSetCommand::Places> maps;
        QHash<QUuid, QSet<FramePlace>> frames;
    };

    // The first visit of a set of applied steps.
    struct Visit
    {
        Snapshot shot;
        QString when;
    };

    Held held() const
    {
        Held held;
        for (Map *map : liveMaps())
            held.maps[map->id()] = TileSetCommand::heldPlaces(map);
        QList<Animation *> animations;
        for (const QPointer<TileAnimation> &block : _blocks->allAnimations())
            animations.append(block);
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
            for (const auto &[id, places] : held.maps) {
                const auto state = shown.maps.find(id);
                const auto ended = end.maps.find(id);
                if (state == shown.maps.end() || ended == end.maps.end())
                    continue;
                for (const auto &[objectLayer, cell] : places) {
                    TileMap::Rows &rows = objectLayer ? state->second.objectCells : state->second.tileCells;
                    const TileMap::Rows &endRows = objectLayer ? ended->second.objectCells : ended->second.tileCells;
                    const int x = cell.x();
                    const int y = cell.y();
                    if (y >= 0 && x >= 0 && y < rows.size() && y < endRows.size() && x < rows.at(y).size()
                        && x < endRows.at(y).size())
                        rows[y][x] = endRows.at(y).at(x);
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

    // The start, with what was added since as it comes out of an undo of
    // everything: on the same tiles and sprites, in the numbering of `got`.
    Snapshot expectedStart(const Snapshot &got) const
    {
        Snapshot want = _start;
        withAppended(want, got);
        auto translate = [](const Added &added, const QList<quint64> &now, auto state, const auto &gotFrames,
                            const QUuid &id) {
            const auto shown = gotFrames.find(id);
            for (Animation::FrameState &frame : state.frames) {
                for (qsizetype y = 0; y < frame.cells.size(); ++y) {
                    for (qsizetype x = 0; x < frame.cells.at(y).size(); ++x) {
                        AnimationFrame::Cell &cell = frame.cells[y][x];
                        const qsizetype index = now.indexOf(added.entries.value(cell.index));
                        if (index >= 0) {
                            cell.index = int(index);
                        } else if (shown != gotFrames.end()) {
                            // Its tile or sprite came after the start: what stands in for it.
                            Animation::State gotState = shown->second;
                            if (const AnimationFrame::Cell *standIn = gotState.cellAt(frame.id, int(y), int(x)))
                                cell = *standIn;
                        }
                    }
                }
            }
            return state;
        };
        for (auto it = _added.cbegin(); it != _added.cend(); ++it) {
            const Added &added = it.value();
            if (added.block) {
                want.blockFrames[it.key()] = translate(added, got.tileEntries, added.state, got.blockFrames, it.key());
                want.blocks.append(it.key());
            } else {
                want.animationFrames[it.key()] =
                    translate(added, got.spriteEntries, static_cast<const Animation::State &>(added.state),
                              got.animationFrames, it.key());
                want.animations.append(it.key());
            }
        }
        std::sort(want.blocks.begin(), want.blocks.end());
        std::sort(want.animations.begin(), want.animations.end());
        return want;
    }

    // Sprites appended without a step stay when every step is undone: the
    // start's sprites keep the start's order, the appended ones stand where
    // `got` has them, and whatever names the start's sprites is renumbered.
    void withAppended(Snapshot &want, const Snapshot &got) const
    {
        if (_appended.isEmpty())
            return;
        QList<quint64> entries;
        qsizetype next = 0;
        for (const quint64 entry : got.spriteEntries) {
            if (_appended.contains(entry))
                entries.append(entry);
            else if (want.spriteEntries.contains(entry) && next < want.spriteEntries.size())
                entries.append(want.spriteEntries.at(next++));
        }
        entries += want.spriteEntries.mid(next);
        for (auto it = _appended.cbegin(); it != _appended.cend(); ++it) {
            if (!entries.contains(it.key()))
                entries.append(it.key());
        }
        QImage pictures(16, 16 * int(entries.size()), QImage::Format_Indexed8);
        pictures.setColorTable(want.bankImage.colorTable());
        pictures.fill(0u);
        for (qsizetype k = 0; k < entries.size(); ++k) {
            const quint64 entry = entries.at(k);
            const QByteArray picture = _appended.contains(entry) ? _appended.value(entry) : want.spritePicture(entry);
            for (int y = 0; y < 16; ++y)
                std::memcpy(pictures.scanLine(16 * int(k) + y), picture.constData() + 16 * y,
                            size_t(std::min<qsizetype>(16, std::max<qsizetype>(0, picture.size() - 16 * y))));
        }
        auto renumbered = [&want, &entries](int index) {
            const qsizetype at = entries.indexOf(want.spriteEntries.value(index));
            return at < 0 ? index : int(at);
        };
        for (auto &[id, state] : want.maps) {
            for (Map::PlacedSprite &sprite : state.sprites) {
                if (sprite.bank == _bank->id() && sprite.animation.isNull())
                    sprite.sprite = renumbered(sprite.sprite);
            }
        }
        for (auto &[id, state] : want.animationFrames) {
            for (Animation::FrameState &frame : state.frames) {
                for (AnimationFrame::Row &row : frame.cells) {
                    for (AnimationFrame::Cell &cell : row)
                        cell.index = renumbered(cell.index);
                }
            }
        }
        want.spriteEntries = entries;
        want.bankImage = pictures;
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
            if (latest < 0 || QTest::currentTestFailed())
                break;
            const QUndoStack *stack = _stacks.at(newest).get();
            const QUndoCommand *command = stack->command(stack->index() - 1);
            _doing = QStringLiteral("undo \"%1\" on the stack of %2, unwinding in the reverse order of the pushes")
                         .arg(command->text(), name(newest));
            // Steps moved from a deleted stack lie above older ones of their
            // new stack: even this order may ask the bank for its last sprite.
            _bankBroken = _bankBroken || keepsLastSprite(command, true);
            _stacks.at(newest)->undo();
            undone.prepend(newest);
            visit(_doing);
        }
        return undone;
    }

    // Undoes or redoes every stack to its start or to `ends` on stacks drawn
    // at random, one step at a time; what it did, the last steps first.
    // `lastSpriteKept` tells when the bank refused to give up its last sprite.
    QStringList shuffle(bool undo, const std::map<QUuid, int> &ends, bool &lastSpriteKept)
    {
        QStringList done;
        for (;;) {
            QList<QUuid> ready;
            for (const QUuid &id : std::as_const(_stackOrder)) {
                const auto found = _stacks.find(id);
                if (found == _stacks.end())
                    continue;
                const int index = found->second->index();
                const auto end = ends.find(id);
                if (undo ? index > 0 : (end != ends.end() && index < end->second))
                    ready.append(id);
            }
            if (ready.isEmpty() || QTest::currentTestFailed())
                break;
            const QUuid id = ready.at(random(int(ready.size())));
            QUndoStack *chosen = _stacks.at(id).get();
            const QUndoCommand *command = chosen->command(undo ? chosen->index() - 1 : chosen->index());
            done.prepend(QStringLiteral("%1: %2").arg(name(id), command->text()));
            // A bank keeps its last sprite: deletions redone, or adds undone,
            // out of the order they were made in may together ask for more
            // sprites than it has.
            if (keepsLastSprite(command, undo))
                lastSpriteKept = _bankBroken = true;
            _doing = QStringLiteral("%1 \"%2\" on the stack of %3, after %4 in a random order across the stacks")
                         .arg(undo ? "undo" : "redo", command->text(), name(id))
                         .arg(done.size() - 1);
            undo ? chosen->undo() : chosen->redo();
            if (_trace)
                std::fprintf(stderr, "%s %s\n", undo ? "undo" : "redo", qPrintable(done.first()));
            visit(_doing);
        }
        return done;
    }

    static QString lastOf(const QStringList &done)
    {
        constexpr qsizetype Shown = 15;
        QStringList shown = done.mid(0, Shown);
        if (done.size() > Shown)
            shown.append(QStringLiteral("... (%1 in all)").arg(done.size()));
        return shown.join(QStringLiteral("; "));
    }

    // The object layer is the animator's: under a placed block it shows the
    // block's frame, redrawn on every tick, and elsewhere nothing is drawn;
    // it is never saved. The comparisons at the end take what the user sees:
    // the frame under every placement, and nothing else.
    Snapshot asShown(Snapshot shot) const
    {
        for (auto &[id, state] : shot.maps) {
            for (TileMap::Row &row : state.objectCells)
                std::fill(row.begin(), row.end(), TileMap::TileData{});
            for (const Map::PlacedAnimation &placement : std::as_const(state.animations)) {
                const QPointer<TileAnimation> block = _blocks->animation(placement.animation);
                const AnimationFrame *frame = block ? block->frame(0) : nullptr;
                if (!frame)
                    continue;
                const AnimationFrame::Rows rows = frame->cells();
                const QSize size = block->size().boundedTo(placement.area.size());
                for (int y = 0; y < std::min<int>(int(rows.size()), size.height()); ++y) {
                    for (int x = 0; x < std::min<int>(int(rows.at(y).size()), size.width()); ++x) {
                        const QPoint at = placement.area.topLeft() + QPoint(x, y);
                        if (at.y() < 0 || at.y() >= state.objectCells.size() || at.x() < 0
                            || at.x() >= state.objectCells.at(at.y()).size())
                            continue;
                        const AnimationFrame::Cell &cell = rows.at(y).at(x);
                        state.objectCells[at.y()][at.x()] =
                            TileMap::TileData{cell.index, cell.rotate, cell.flip, cell.mirror, cell.offset, true};
                    }
                }
            }
        }
        return shot;
    }

    void compareWithStart(const QString &when, bool lastSpriteKept = false)
    {
        const Snapshot got = asShown(snapshot());
        Parts parts;
        parts.bank = !lastSpriteKept && !_bankBroken;
        const QStringList differing = differences(asShown(expectedStart(got)), got, parts);
        HISTORY_CHECK(differing.isEmpty(),
                 qPrintable(QStringLiteral("%1, the start is not back:\n  %2").arg(when, differing.join("\n  "))));
    }

    void compareWithEnd(const Snapshot &end, const Held &endHeld, const QString &when, bool lastSpriteKept = false)
    {
        const Snapshot replayed = asShown(withoutStandIns(snapshot(), end, {held(), endHeld}));
        Parts parts;
        parts.bank = !lastSpriteKept && !_bankBroken;
        const QStringList differing = differences(asShown(end), replayed, parts);
        HISTORY_CHECK(differing.isEmpty(), qPrintable(QStringLiteral("%1, the state after the last operation is not "
                                                                "back:\n  %2")
                                                     .arg(when, differing.join("\n  "))));
    }

    // Undoing every step in the reverse order of the pushes gives the start,
    // and redoing them in order the end. Undoing every stack to its start on
    // stacks drawn at random gives the start too, and redoing them so the end.
    void unwindAndReplay()
    {
        const Snapshot end = snapshot();
        const Held endHeld = held();
        std::map<QUuid, int> endIndex;
        for (const auto &[id, stack] : _stacks)
            endIndex[id] = stack->index();
        const QList<QUuid> undone = unwind();
        if (QTest::currentTestFailed())
            return;
        compareWithStart(QStringLiteral("Undone in the reverse order of the pushes"));
        if (QTest::currentTestFailed())
            return;
        for (const QUuid &id : undone) {
            const QUndoStack *stack = _stacks.at(id).get();
            const QUndoCommand *command = stack->command(stack->index());
            _doing = QStringLiteral("redo \"%1\" on the stack of %2, redoing in the order of the pushes")
                         .arg(command->text(), name(id));
            _bankBroken = _bankBroken || keepsLastSprite(command, false);
            _stacks.at(id)->redo();
            visit(_doing);
            if (QTest::currentTestFailed())
                return;
        }
        compareWithEnd(end, endHeld, QStringLiteral("Redone in the order of the pushes"));
        if (QTest::currentTestFailed())
            return;

        bool lastSpriteKept = false;
        const QStringList undoOrder = shuffle(true, endIndex, lastSpriteKept);
        if (QTest::currentTestFailed())
            return;
        compareWithStart(QStringLiteral("Undone in a random order across the stacks (the last first: %1)")
                             .arg(lastOf(undoOrder)),
                         lastSpriteKept);
        if (QTest::currentTestFailed())
            return;
        lastSpriteKept = false;
        const QStringList redoOrder = shuffle(false, endIndex, lastSpriteKept);
        if (QTest::currentTestFailed())
            return;
        compareWithEnd(end, endHeld,
                       QStringLiteral("Redone in a random order across the stacks (the last first: %1)")
                           .arg(lastOf(redoOrder)),
                       lastSpriteKept);
    }

    // LUMIVEX_HISTORY_TRACE=1 prints every operation and every step of the shuffles.
    const bool _trace = qEnvironmentVariableIntValue("LUMIVEX_HISTORY_TRACE") != 0;
    QRandomGenerator _random;
    // The history as it was before it made the operations that are not plain.
    const bool _plain;
    Project _project;
    QPointer<Palette> _palette;
    QPointer<Palette> _sparePalette;   // edited, then deleted
    QPointer<TileSet> _tiles;
    QPointer<MapObjects> _blocks;
    QPointer<TileAnimation> _block;
    QPointer<TileAnimation> _door;
    QPointer<SpriteBank> _bank;
    QPointer<SpriteBank> _spare;   // placed from, and deleted once no map uses it
    QPointer<SpriteAnim> _spareWalk;
    QList<QPointer<Map>> _maps;   // the third is deleted late
    QPointer<Image> _image;
    QHash<QUuid, QString> _names;
    QHash<QUuid, Added> _added;
    QSet<QUuid> _gone;
    std::unique_ptr<QMimeData> _clipboard;
    // The stacks that structural and palette steps may land on: a document's
    // tab is active, or none is. Never a stack that goes.
    QList<QUuid> _routes;
    // Every document's stack, in a fixed order: the ids themselves are random.
    QList<QUuid> _stackOrder;
    // Where the recorder pushes now; null: the changed document's own stack.
    QUuid _route;
    QHash<QUuid, QList<qint64>> _pushOrder;
    QHash<QUuid, int> _indexes;   // each stack's index when it last changed
    qint64 _pushes = 0;
    bool _pushing = false;
    // After what their signals write to, so that nothing hears them go.
    std::map<QUuid, std::unique_ptr<QUndoStack>> _stacks;
    qint64 _clock = 0;
    int _operation = 0;
    std::unique_ptr<EditRecorder> _recorder;
    Snapshot _start;
    // Sprites dragged over an edge: they may lie outside their map.
    QSet<quint64> _outside;
    // Sprites appended without a step, with their pictures.
    QHash<quint64, QByteArray> _appended;
    std::unique_ptr<QTemporaryDir> _files;
    // Changes made without a step so far.
    qint64 _epoch = 0;
    std::map<std::vector<qint64>, Visit> _visits;
    std::optional<Snapshot> _latest;
    // The digest at the first visit of each content key.
    struct KeyedDigest
    {
        QByteArray digest;
        QString when;
    };
    std::map<QByteArray, KeyedDigest> _digests;
    // Set once the bank kept its last sprite against the steps.
    bool _bankBroken = false;
    // What is under way, for a fatal error's message.
    QString _doing;
    static inline RandomHistory *_running = nullptr;
    static inline QtMessageHandler _previousHandler = nullptr;
};

// Every kind of step the program can make, read from its sources: the undo
// command classes wherever they are declared, and the texts its steps are
// given, by the class that carries them.
struct SourceKinds
{
    QStringList classes;
    QStringList texts;
    QStringList errors;
};

SourceKinds sourceKinds()
{
    // A step's text as the sources spell it.
    const QString text = QStringLiteral("(?:QStringLiteral|QLatin1String|QString::fromLatin1|QString::fromUtf8|"
                                        "(?:\\w+::)?tr)\\(\\s*\"([^\"]+)\"\\s*\\)");
    struct Carried
    {
        const char *call;      // what takes the text first
        const char *carrier;   // the class of the step; null: the class of the function it is in
    };
    static const Carried carried[] = {
        {"endEdit", "MapEditCommand"},
        {"endChange", "SpriteBankCommand"},
        {"structural", "SpriteBankCommand"},
        {"structureChanged", nullptr},
        {"commitEdit", "PixelEditCommand"},
        {"applyTransform", "PixelEditCommand"},
        {"spriteEdited", "PixelEditCommand"},
        {"tileEdit", "PixelEditCommand"},
        {"pushTileStep", "PixelEditCommand"},
    };
    // Whose structureChanged makes which step.
    static const QHash<QString, QString> structural{{QStringLiteral("TileSet"), QStringLiteral("TileSetCommand")},
                                                    {QStringLiteral("SpriteBank"),
                                                     QStringLiteral("SpriteBankCommand")}};
    SourceKinds kinds;
    QHash<QString, QString> sources;
    const QDir root(QStringLiteral(LUMIVEX_SOURCE_DIR));
    static const QStringList skipped{QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("fuzz"),
                                     QStringLiteral("build"), QStringLiteral("tools"), QStringLiteral("scripts")};
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (skipped.contains(folder) || folder.startsWith(QLatin1Char('.')))
            continue;
        QDirIterator files(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                sources.insert(root.relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll()));
        }
    }
    // Classes that derive from QUndoCommand, or from one that does.
    const QRegularExpression declaration(
        QStringLiteral("\\b(?:class|struct)\\s+(\\w+)\\s*(?:final\\s*)?:([^{;]*)\\{"));
    QSet<QString> commands{QStringLiteral("QUndoCommand")};
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString &source : std::as_const(sources)) {
            for (const QRegularExpressionMatch &match : declaration.globalMatch(source)) {
                if (commands.contains(match.captured(1)))
                    continue;
                for (QString base : match.captured(2).split(QLatin1Char(','))) {
                    // The last name of the base, without access, namespaces or template arguments.
                    base = base.section(QLatin1Char('<'), 0, 0).simplified();
                    const QString name = base.section(QLatin1Char(' '), -1).section(QStringLiteral("::"), -1);
                    if (commands.contains(name)) {
                        commands.insert(match.captured(1));
                        kinds.classes.append(match.captured(1));
                        grew = true;
                        break;
                    }
                }
            }
        }
    }
    if (kinds.classes.isEmpty())
        kinds.errors.append(QStringLiteral("no class of the sources derives from QUndoCommand"));
    // The class whose member function holds `at`: the last definition before it.
    const QRegularExpression definition(QStringLiteral("\\b(\\w+)(?:<[^<>()]*>)?::~?\\w+\\s*\\("));
    auto enclosing = [&definition](const QString &source, qsizetype at) {
        QString found;
        for (const QRegularExpressionMatch &match : definition.globalMatch(source.left(at)))
            found = match.captured(1);
        return found;
    };
    auto add = [&kinds](const QString &carrier, const QString &step) {
        kinds.texts.append(carrier + QStringLiteral(": ") + step);
    };
    for (const Carried &call : carried) {
        const QRegularExpression expression(QStringLiteral("\\b%1\\(\\s*").arg(QLatin1String(call.call)) + text);
        int found = 0;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            for (const QRegularExpressionMatch &match : expression.globalMatch(it.value())) {
                ++found;
                if (call.carrier) {
                    add(QString::fromLatin1(call.carrier), match.captured(1));
                    continue;
                }
                const QString owner = enclosing(it.value(), match.capturedStart());
                if (structural.contains(owner))
                    add(structural.value(owner), match.captured(1));
                else
                    kinds.errors.append(QStringLiteral("%1: a structural step \"%2\" of %3, which makes no known step")
                                            .arg(it.key(), match.captured(1), owner));
            }
        }
        // A call that takes no text any more: the guard would be blind to it.
        if (found == 0)
            kinds.errors.append(QStringLiteral("no source gives %1 a step's text").arg(QLatin1String(call.call)));
    }
    // Texts the command classes give themselves or each other, and those the
    // pixel tools name their edits by.
    const QRegularExpression own(QStringLiteral("\\b(\\w+)\\(\\s*") + text);
    const QRegularExpression toolText(QStringLiteral("::editText\\(\\)\\s*const\\s*\\{([^}]*)\\}"));
    const QRegularExpression anyText(text);
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        for (const QRegularExpressionMatch &match : own.globalMatch(it.value())) {
            const QString called = match.captured(1);
            if (called == QLatin1String("QUndoCommand")) {
                add(enclosing(it.value(), match.capturedStart()), match.captured(2));
            } else if (commands.contains(called)) {
                add(called, match.captured(2));
            }
        }
        for (const QRegularExpressionMatch &body : toolText.globalMatch(it.value())) {
            for (const QRegularExpressionMatch &match : anyText.globalMatch(body.captured(1)))
                add(QStringLiteral("PixelEditCommand"), match.captured(1));
        }
    }
    kinds.classes.removeDuplicates();
    kinds.texts.removeDuplicates();
    kinds.classes.sort();
    kinds.texts.sort();
    return kinds;
}

} // namespace

class TestHistoryRandom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomEditsUndoExactly_data();
    void randomEditsUndoExactly();
    void everyKindOfStepIsMade();
    void movedBankStepMayMeetTheLastSprite();
    void cleanupTestCase();

private:
    // Set when the run is bounded by time rather than by its seeds.
    QElapsedTimer _fresh;
    qint64 _budgetMs = 0;
    int _freshRun = 0;
    quint32 _firstFresh = 0;
};

void TestHistoryRandom::randomEditsUndoExactly_data()
{
    QTest::addColumn<quint32>("seed");
    // LUMIVEX_HISTORY_SEEDS=first:count runs those seeds instead of the suite's own.
    // LUMIVEX_HISTORY_SECONDS=n runs fresh seeds from a random first one, or
    // from the first of that range, until n seconds have passed; each failure
    // names its seed.
    const QList<QByteArray> range = qgetenv("LUMIVEX_HISTORY_SEEDS").split(':');
    const int seconds = qEnvironmentVariableIntValue("LUMIVEX_HISTORY_SECONDS");
    if (seconds > 0) {
        _budgetMs = qint64(seconds) * 1000;
        _fresh.start();
    }
    if (range.size() == 2 || seconds > 0) {
        const quint32 first =
            range.size() == 2 ? range.at(0).toUInt() : QRandomGenerator::system()->bounded(1u << 31);
        const quint32 count = range.size() == 2 ? range.at(1).toUInt() : 20000u;
        _firstFresh = first;
        if (seconds > 0)
            std::fprintf(stderr, "random history: seeds from %u for %d s\n", first, seconds);
        for (quint32 seed = first; seed < first + count; ++seed)
            QTest::addRow("seed %u", seed) << seed;
        return;
    }
    for (const quint32 seed : fixedSeeds())
        QTest::addRow("seed %u", seed) << seed;
}

void TestHistoryRandom::randomEditsUndoExactly()
{
    QFETCH(quint32, seed);
    if (_budgetMs > 0 && _fresh.hasExpired(_budgetMs))
        return;
    ++_freshRun;
    RandomHistory history(seed, plainHistory(seed));
    history.run(400);
    // Kinds made up to a failure count too: the guard names what no seed made.
    if (_budgetMs == 0 && qEnvironmentVariableIsEmpty("LUMIVEX_HISTORY_SEEDS"))
        made().seeds.insert(seed);
}

// The guard: the program has no kind of step that the histories never make.
// A new undo command class, wherever it is declared, or a new text of a step,
// wherever it is given, fails here until the random history makes it too.
void TestHistoryRandom::everyKindOfStepIsMade()
{
    if (made().seeds.size() < fixedSeeds().size())
        QSKIP("Judges the suite's own seeds, and not all of them ran");
    const SourceKinds kinds = sourceKinds();
    HISTORY_CHECK(kinds.errors.isEmpty(), qPrintable(kinds.errors.join("\n")));
    QStringList missing;
    for (const QString &kind : kinds.classes) {
        if (!made().classes.contains(kind))
            missing.append(QStringLiteral("the undo command class %1").arg(kind));
    }
    for (const QString &text : kinds.texts) {
        if (!made().texts.contains(text))
            missing.append(QStringLiteral("the step \"%1\"").arg(text));
    }
    for (const QString &kind : std::as_const(made().classes)) {
        if (!kinds.classes.contains(kind))
            missing.append(QStringLiteral("a step of the class %1, which the sources do not declare").arg(kind));
    }
    HISTORY_CHECK(missing.isEmpty(),
             qPrintable(QStringLiteral("The random history never makes:\n  %1").arg(missing.join("\n  "))));
}

// A bank step moved onto the bank's stack when its map went may come to be
// undone while the bank holds only the sprite it added, which the bank keeps:
// from then on its sprites are not a function of the steps applied, as when a
// bank step of its own asks for the last sprite.
void TestHistoryRandom::movedBankStepMayMeetTheLastSprite()
{
    RandomHistory history(1, false);
    QVERIFY(history.runMovedAddOfTheLastSprite());
}

void TestHistoryRandom::cleanupTestCase()
{
    if (_budgetMs > 0)
        std::fprintf(stderr, "random history: %d seeds from %u in %lld s\n", _freshRun, _firstFresh,
                     static_cast<long long>(_fresh.elapsed() / 1000));
}

LUMIVEX_TEST_MAIN(TestHistoryRandom)

} // namespace tst_historyrandom

#include "tst_historyrandom.moc"
