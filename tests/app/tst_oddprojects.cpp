/*
 * Builds a small project through the model, bends it into odd but possible shapes, and opens each
 * one in a shared main window. The odd shapes include empty or huge lists, cells past the end,
 * numbers at their limits and hand-written archive entries. For each, the test checks that showing
 * it leaves no broken reference and no change to the stored content, and that playing its
 * animations logs no drawing fault. A second test opens a fresh window on the unchanged small
 * project and drives seeded random gestures: tile and sprite menus, drags, picks, map clicks,
 * frame drops, undo, redo, and save and reopen. After each gesture, brokenPromises checks that no
 * map cell, block cell, brush, sprite to place or picker selection names something past its list.
 * makeDocuments feeds both tests; an OddCase's change runs on the model before writing, and its
 * entries run on the written archive after.
 */
#include "app/mainwindow.h"

#include "editors/map/blockanimationeditorwidget.h"
#include "editors/map/blockeditorview.h"
#include "editors/map/maptoolpalette.h"
#include "editors/map/spriteanimationeditor.h"
#include "editors/map/spriteanimselector.h"
#include "editors/pixel/spritelist.h"
#include "model/image.h"
#include "model/palette.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"

#include "temporaryhome.h"
#include "tests/storage/projectfixture.h"
#include "tests/testmain.h"
#include "windowgestures.h"
#include "windowtour.h"

#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>
#include <QtEndian>

#include <climits>
#include <functional>
#include <memory>

namespace tst_oddprojects {

namespace {

// A square Format_Indexed8 image with every pixel set to palette index `value`; filled(8, 3) is an
// 8 x 8 image of index 3 throughout.
QImage filled(int size, int value)
{
    QImage image(size, size, QImage::Format_Indexed8);
    // A full colour table of 256 entries, so any index from 0 to 255 filled in below has an entry.
    image.setColorCount(256);
    image.fill(uint(value));
    return image;
}

// Rows are built top to bottom and cells left to right, each index taken from index(x, y) and
// every other field left at its default; a size of 2 x 1 with index x + 5 gives one row of cells 5
// and 6.
AnimationFrame::Rows frameCells(QSize size, const std::function<int(int, int)> &index)
{
    AnimationFrame::Rows rows;
    for (int y = 0; y < size.height(); ++y) {
        AnimationFrame::Row row;
        for (int x = 0; x < size.width(); ++x) {
            AnimationFrame::Cell cell;
            cell.index = index(x, y);
            row << cell;
        }
        rows << row;
    }
    return rows;
}

// The documents of a small project that the cases below bend: a tile set of
// `tiles` tiles, a map showing them, a block set with a 2x2 block "Door"
// (frames over the last four tiles) placed on the map, a bank of `sprites`
// sprites with a 2x1 animation "Walk" over the last two, one of them and a
// single sprite placed on the map, and an image.
struct Documents
{
    // Not owned here: the ProjectStore that created the project keeps it, so a Documents must not
    // outlive that store. The QPointer fields below turn null if their object is destroyed.
    Project *project = nullptr;
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
    QPointer<Map> map;
    QPointer<MapObjects> blocks;
    QPointer<TileAnimation> door;
    QPointer<SpriteBank> bank;
    QPointer<SpriteAnim> walk;

    // Gives -1 for an empty tile set and -1 for an empty bank (lastSprite), which the cell
    // formulas in makeDocuments clamp with qMax.
    int lastTile() const { return tiles->count() - 1; }
    int lastSprite() const { return bank->count() - 1; }

    // Each frame of Door gets the same cells, built at Door's current size, so a caller that
    // resizes Door must call this after setSize for the cells to match.
    void setBlockCells(const std::function<int(int, int)> &index)
    {
        for (const QPointer<AnimationFrame> &frame : door->frames())
            frame->setCells(frameCells(door->size(), index));
    }
    // Each frame of Walk gets the same cells at Walk's current size, as setBlockCells does for
    // Door.
    void setSpriteCells(const std::function<int(int, int)> &index)
    {
        for (const QPointer<AnimationFrame> &frame : walk->frames())
            frame->setCells(frameCells(walk->size(), index));
    }
};

// Builds the documents in a fixed order: palette, tile set, map, block list with Door, bank,
// image, Walk, then the two placed sprites. Each later document names the ids of the earlier ones
// it depends on.
Documents makeDocuments(Project *project, int tileCount, int spriteCount, QSize mapSize)
{
    Documents d;
    d.project = project;
    d.palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    d.tiles = project->createTileSet(QStringLiteral("Walls"), d.palette->id(), tileCount);
    // Tile i is filled with i % 15 + 1, so tile 0 gets 1, tile 14 gets 15 and tile 15 gets 1
    // again; no tile is filled with index 0.
    for (int i = 0; i < d.tiles->count(); ++i)
        d.tiles->setTileImage(i, filled(8, i % 15 + 1));
    d.map = project->createMap(QStringLiteral("Level"), d.tiles->id(), mapSize);
    d.map->objectLayer()->setVisible(true);
    // Only the first row is written, at most 64 cells of it. The tileCount > 0 test keeps x %
    // tileCount from dividing by zero when the set is empty.
    const int cells = qMin(mapSize.width(), 64);
    for (int x = 0; x < cells && tileCount > 0; ++x)
        d.map->setTile(QPoint(x, 0), TileMap::TileData{x % tileCount, false, false, false, 0, true});

    d.blocks = project->createBlockList(QStringLiteral("Objects"), d.tiles->id());
    d.door = d.blocks->addAnimation(QStringLiteral("Door"));
    d.door->setSize(QSize(2, 2));
    d.door->setDelay(10);
    d.door->addFrame();
    d.door->addFrame();
    // With 12 tiles, lastTile is 11 and the cells are (0,0)=8, (1,0)=9, (0,1)=10, (1,1)=11: the
    // last four tiles. With fewer than four tiles, qMax clamps the negative results to 0, so an
    // empty set still gets cells of 0, which lie past its end.
    d.setBlockCells([&d](int x, int y) { return qMax(0, d.lastTile() - 3 + 2 * y + x); });
    // A map too small to hold Door at (0, 1) still gets a placement, added directly over (0, 0, 2,
    // 2), so the 1 x 1 and 0 x 0 maps carry one too.
    if (mapSize.width() >= 2 && mapSize.height() >= 3)
        d.map->placeAnimation(d.door, QPoint(0, 1));
    else
        d.map->addAnimation(Map::PlacedAnimation{d.door->id(), QRect(0, 0, 2, 2), 0, 0, 0});

    // The loop only adds sprites: it fills the bank up to spriteCount and removes none it started
    // with.
    d.bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), d.palette->id());
    while (d.bank->count() < spriteCount)
        d.bank->addSprite();
    // Sprite i is a 16 x 16 image of index 20 + i.
    for (int i = 0; i < d.bank->count(); ++i)
        d.bank->setImage(i, filled(16, 20 + i));
    // The image is not kept in Documents; no case below changes it.
    project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), d.palette->id());

    d.walk = d.bank->addAnimation();
    d.walk->setName(QStringLiteral("Walk"));
    d.walk->setSize(QSize(2, 1));
    d.walk->setDelay(5);
    // Adds frames until Walk has at least two, whatever addAnimation starts it with.
    while (d.walk->frameCount() < 2)
        d.walk->addFrame();
    // With 8 sprites the two cells are 6 and 7, the last two; y is ignored because Walk is one row
    // high.
    d.setSpriteCells([&d](int x, int) { return qMax(0, d.lastSprite() - 1 + x); });

    Map::PlacedSprite single;
    single.bank = d.bank->id();
    // The last sprite asked for, or 0 when none were asked for.
    single.sprite = qMax(0, spriteCount - 1);
    single.position = QPoint(16, 16);
    d.map->addSprite(single);
    Map::PlacedSprite walking = single;
    walking.animation = d.walk->id();
    // The walking placement names its animation and sprite -1; brokenPromises checks an animated
    // placement through its animation, not its sprite number.
    walking.sprite = -1;
    walking.position = QPoint(40, 8);
    d.map->addSprite(walking);
    return d;
}

using Entries = QMap<QString, QByteArray>;

// One odd but possible project: how it differs from the small one above.
// Those with `entries` are no project the program would write: their file is
// written entry by entry, changed after the program's writer made them.
struct OddCase
{
    // The row name the data function gives QTest for this case.
    const char *name;
    // Runs on the model after makeDocuments and before the project is written.
    std::function<void(Documents &)> change;
    // These three defaults are the sizes of the small project; a case changes only the ones it
    // lists.
    int tiles = 12;
    int sprites = 8;
    QSize map = QSize(10, 8);
    // Left empty, the project is written by ProjectStore::saveAs; when set, it edits the archive
    // entries the test writes itself.
    std::function<void(Entries &, Documents &)> entries = {};
    // Whether a cell names a tile or sprite past the end of its list, which
    // draws blank and says so in the log.
    bool pastTheEnd = false;
};

// Each cell of every animation frame in the description (the "tileData" of
// blocks and the "anim" of sprite animations) handed to `change` with its
// place in its frame.
QJsonValue changeFrameCells(const QJsonValue &value, const std::function<void(QJsonObject &, int)> &change)
{
    // Arrays are walked element by element and anything neither array nor object comes back
    // unchanged. Under an object, the arrays named tileData or anim have each element handed to
    // `change` and written back; every other value is walked again. Cells inside those arrays are
    // not searched further.
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = changeFrameCells(array.at(i), change);
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("tileData") || it.key() == QLatin1String("anim")) {
            QJsonArray cells = it.value().toArray();
            for (qsizetype k = 0; k < cells.size(); ++k) {
                QJsonObject cell = cells.at(k).toObject();
                // k is the cell's position in the array it sits in, counted from 0.
                change(cell, int(k));
                cells[k] = cell;
            }
            // The edited copy is written back through the iterator; the QJsonArray and QJsonObject
            // copies above are values, so without this the change would be lost.
            it.value() = cells;
        } else {
            it.value() = changeFrameCells(it.value(), change);
        }
    }
    return object;
}

void changeFrameCells(Entries &entries, const std::function<void(QJsonObject &, int)> &change)
{
    // project.json is parsed, rewritten by the function above and stored back under the same key
    // in compact form.
    const QJsonObject root = QJsonDocument::fromJson(entries.value(QStringLiteral("project.json"))).object();
    entries.insert(QStringLiteral("project.json"),
                   QJsonDocument(changeFrameCells(root, change).toObject()).toJson(QJsonDocument::Compact));
}

// A cell of the map's stored layer written as raw bytes: the index, whether
// it is set, the palette offset and the three flag bytes.
void writeMapCell(Entries &entries, const Documents &d, QPoint at, qint32 index, quint8 set, qint32 offset,
                  quint8 flags)
{
    // The map's layer entry is addressed as raw bytes: 8 bytes before the first cell, then cells
    // in rows of the model's width, TileMap::CellBytes each. On a 10-column map, (1, 2) is cell 21
    // and starts at 8 + 21 * CellBytes. The entry must already hold the written layer, and the
    // width must match the stored one.
    QByteArray &layer = entries[QStringLiteral("tilemap/%1").arg(Fixture::id(d.map->id()))];
    const int columns = d.map->tileLayer()->size().width();
    char *cell = layer.data() + 8 + (qsizetype(at.y()) * columns + at.x()) * TileMap::CellBytes;
    // Bytes 0 to 3 hold the index and bytes 5 to 8 the offset, both big-endian, with the set byte
    // between them and the three flag bytes after.
    qToBigEndian<qint32>(index, cell);
    cell[4] = char(set);
    qToBigEndian<qint32>(offset, cell + 5);
    cell[9] = cell[10] = cell[11] = char(flags);
}

// The list is built once, on first call, so the data function and the test, which both index it,
// see the same cases in the same order.
const QList<OddCase> &oddCases()
{
    using D = Documents;
    using Sprite = Map::PlacedSprite;
    static const QList<OddCase> cases{
        {"frame cells all zero", [](D &d) {
             // Every cell names tile 0 and sprite 0, which exist in the default sizes.
             d.setBlockCells([](int, int) { return 0; });
             d.setSpriteCells([](int, int) { return 0; });
         }},
        {"block frame cell one past the last tile",
         [](D &d) { d.door->frame(0)->setCellIndex(0, 0, d.tiles->count()); }, 12, 8, QSize(10, 8), {}, true},
        {"block frame cells 65535 and negative", [](D &d) {
             // 65535 in the second frame and -1 in the first.
             d.door->frame(1)->setCellIndex(1, 1, 65535);
             d.door->frame(0)->setCellIndex(1, 0, -1);
         }, 12, 8, QSize(10, 8), {}, true},
        {"block frame smaller than its block", [](D &d) { d.door->frame(0)->setCells({{AnimationFrame::Cell{}}}); }},
        {"sprite frame cells past the last sprite", [](D &d) {
             // One cell names bank->count(), one past the last sprite, and another names 65535.
             d.walk->frame(0)->setCellIndex(0, 1, d.bank->count());
             d.walk->frame(1)->setCellIndex(0, 0, 65535);
         }},
        {"tile set of one tile", [](D &) {}, 1},
        {"tile set without tiles", [](D &) {}, 0, 8, QSize(10, 8), {}, true},
        {"bank of one sprite", [](D &) {}, 12, 1},
        {"bank without sprites", [](D &) {}, 12, 0},
        {"map cells on and past the last tile", [](D &d) {
             // (9, 7) is the bottom-right cell of the 10 x 8 map, set to the last tile with all
             // flags and 15. The other two cells name tile 12, one past the end, and 65535.
             d.map->setTile(QPoint(9, 7), TileMap::TileData{d.lastTile(), true, true, true, 15, true});
             d.map->setTile(QPoint(3, 3), TileMap::TileData{d.tiles->count(), false, false, false, 0, true});
             d.map->setTile(QPoint(4, 4), TileMap::TileData{65535, false, false, false, 0, true});
         }, 12, 8, QSize(10, 8), {}, true},
        {"placements at and past the map's edges", [](D &d) {
             // Door placed fitting the bottom-right corner, hanging one cell past it, wholly
             // outside, one cell before the top-left, near the end of int and covering the whole
             // map.
             for (const QRect &area : {QRect(8, 6, 2, 2), QRect(9, 7, 2, 2), QRect(40, 30, 2, 2), QRect(-1, -1, 2, 2),
                                       QRect(INT_MAX - 2, INT_MAX - 2, 2, 2), QRect(0, 0, 10, 8)})
                 d.map->addAnimation(Map::PlacedAnimation{d.door->id(), area, 0, 0, 0});
         }},
        {"sprites at and past the map's edges", [](D &d) {
             const Sprite single = d.map->sprites().at(0);
             const Sprite walking = d.map->sprites().at(1);
             // Each position is given both to a copy of the single sprite and to a copy of the
             // walking one, so six placements are added here.
             for (const QPoint &at : {QPoint(79, 63), QPoint(-15, -16), QPoint(INT_MAX - 1, INT_MIN + 1)}) {
                 Sprite sprite = single;
                 sprite.position = at;
                 d.map->addSprite(sprite);
                 sprite = walking;
                 sprite.position = at;
                 d.map->addSprite(sprite);
             }
             Sprite past = single;
             // A plain placement naming one past the last sprite.
             past.sprite = d.bank->count();
             d.map->addSprite(past);
             Sprite late = walking;
             // Walk has two frames, so a start frame of 65535 is far past them; the delays are -1
             // and INT_MAX.
             late.startFrame = 65535;
             late.initialDelay = -1;
             late.repeatDelay = INT_MAX;
             d.map->addSprite(late);
         }, 12, 8, QSize(10, 8), {}, true},
        {"block and sprite animation of 16 x 16", [](D &d) {
             // Both kinds of animation are resized first, so the cell helpers build 16 x 16
             // frames. The cells cycle through every tile by (x + y) and every sprite by x.
             d.door->setSize(QSize(16, 16));
             d.setBlockCells([&d](int x, int y) { return (x + y) % d.tiles->count(); });
             d.walk->setSize(QSize(16, 16));
             d.setSpriteCells([&d](int x, int) { return x % d.bank->count(); });
         }},
        {"block of 17 x 17", [](D &d) {
             // One larger than the 16 x 16 case above, with every cell naming tile 1.
             d.door->setSize(QSize(17, 17));
             d.setBlockCells([](int, int) { return 1; });
         }},
        {"block and sprite animation of 0 x 0", [](D &d) {
             d.door->setSize(QSize(0, 0));
             d.walk->setSize(QSize(0, 0));
         }},
        {"block and sprite animation without frames", [](D &d) {
             // The frames go while the Door placement and the walking sprite that name these
             // animations stay on the map.
             d.door->clearFrames();
             d.walk->clearFrames();
         }},
        {"delays at their limits", [](D &d) {
             // Door gets a delay of 0 and Walk one of INT_MAX. A second block, Slow, gets INT_MIN
             // and is placed at (5, 5) with extreme numbers in the placement's last three fields.
             d.door->setDelay(0);
             d.walk->setDelay(INT_MAX);
             QPointer<TileAnimation> slow = d.blocks->addAnimation(QStringLiteral("Slow"));
             slow->setSize(QSize(1, 1));
             slow->addFrame();
             slow->addFrame();
             slow->setDelay(INT_MIN);
             d.map->addAnimation(Map::PlacedAnimation{slow->id(), QRect(5, 5, 1, 1), INT_MAX, -1, 65535});
         }},
        {"map of 1 x 1", [](D &) {}, 12, 8, QSize(1, 1)},
        {"map of 0 x 0", [](D &) {}, 12, 8, QSize(0, 0)},
        {"map of 65535 x 1", [](D &) {}, 12, 8, QSize(65535, 1)},
        {"map of 1 x 65535", [](D &) {}, 12, 8, QSize(1, 65535)},
        {"map of 65536 x 1", [](D &) {}, 12, 8, QSize(65536, 1)},
        {"two of each chooser's entries, more tiles and sprites than the docks show", [](D &d) {
             // A second palette, a second block list with Gate, and a second bank, so each chooser
             // has two entries to pick from.
             d.project->createPalette(DefaultPalette, QStringLiteral("Dawn"));
             QPointer<MapObjects> more = d.project->createBlockList(QStringLiteral("More"), d.tiles->id());
             QPointer<TileAnimation> gate = more->addAnimation(QStringLiteral("Gate"));
             gate->setSize(QSize(1, 2));
             gate->addFrame();
             for (const QPointer<AnimationFrame> &frame : gate->frames())
                 frame->setCells(frameCells(gate->size(), [&d](int, int y) { return d.lastTile() - y; }));
             d.map->placeAnimation(gate, QPoint(6, 3));
             QPointer<SpriteBank> villains =
                 d.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Villains"), d.palette->id());
             villains->addSprite();
             villains->addSprite();
         }, 256, 64, QSize(120, 90)},
        {"frame cells at the ends of their numbers, written by hand", [](D &) {}, 12, 8, QSize(10, 8),
         [](Entries &e, D &) {
             // A cell at position k gets index INT_MAX, INT_MIN, -1 and 65536 in turn, so
             // positions 0 to 3 take those four and position 4 starts over. Its offset is INT_MAX
             // at even positions and INT_MIN at odd ones.
             changeFrameCells(e, [](QJsonObject &cell, int k) {
                 static const int indexes[] = {INT_MAX, INT_MIN, -1, 65536};
                 cell.insert(QStringLiteral("index"), indexes[k % 4]);
                 cell.insert(QStringLiteral("offset"), k % 2 ? INT_MIN : INT_MAX);
             });
         }, true},
        {"map cells at the ends of their numbers, written by hand", [](D &) {}, 12, 8, QSize(10, 8),
         [](Entries &e, D &d) {
             // Each call gives index, set byte, offset and flag byte in that order; cell (4, 0)
             // has a set byte of 7, neither 0 nor 1, and (9, 7) names tile 12 of 12.
             writeMapCell(e, d, QPoint(0, 0), INT_MAX, 1, 0, 0);
             writeMapCell(e, d, QPoint(1, 0), INT_MIN, 1, 0, 1);
             writeMapCell(e, d, QPoint(2, 0), -1, 1, INT_MAX, 0);
             writeMapCell(e, d, QPoint(3, 0), 3, 1, INT_MIN, 255);
             writeMapCell(e, d, QPoint(4, 0), 65535, 7, -1, 2);
             writeMapCell(e, d, QPoint(9, 7), d.tiles->count(), 1, 16, 1);
             // The cells under the placed block, which playing it stamps over.
             writeMapCell(e, d, QPoint(0, 1), INT_MAX, 1, INT_MAX, 255);
             // An unset cell that still carries extreme numbers.
             writeMapCell(e, d, QPoint(1, 2), INT_MIN, 0, INT_MIN, 255);
         }, true},
    };
    // Returned by reference to the static list, which lives until the program ends.
    return cases;
}

// What must hold whatever the user did: nothing names a tile, sprite, bank,
// animation or block past the end of its list, and no tool would write such a
// number. Empty when all holds, else what does not.
QStringList brokenPromises(MainWindow *window)
{
    // Gathered in order: the project's own broken references, then map cells, block frame cells,
    // each map tab's brush and sprite to place, and finally the tile picker. Each fault becomes
    // one line of text.
    QStringList broken;
    Project *project = window->project();
    if (!project)
        return {QStringLiteral("no project is open")};
    for (const Project::BrokenReference &reference : project->brokenReferences())
        broken << reference.text;
    for (const QPointer<Map> &map : project->maps()) {
        const TileSet *tiles = map->tileSet();
        // A map without a tile set counts as having 0 tiles, so any set cell on it is reported.
        const int count = tiles ? tiles->count() : 0;
        const TileMap *layer = map->tileLayer();
        const QSize size = layer ? layer->size() : QSize();
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const TileMap::TileData cell = layer->tileAt(QPoint(x, y));
                // Unset cells are skipped whatever index they hold; with 12 tiles, a set cell of
                // 12 reads "names tile 12 of 12".
                if (cell.set && (cell.index < 0 || cell.index >= count))
                    broken << QStringLiteral("map %1, cell (%2, %3) names tile %4 of %5")
                                  .arg(map->name()).arg(x).arg(y).arg(cell.index).arg(count);
            }
        }
    }
    for (const QPointer<MapObjects> &blocks : project->blockLists()) {
        // Block cells have no set flag here, so every cell of every frame must lie within the
        // block list's tile set.
        const int count = blocks->tileSet() ? blocks->tileSet()->count() : 0;
        for (const QPointer<TileAnimation> &block : blocks->animations()) {
            // A block whose QPointer has gone null is skipped.
            for (int f = 0; block && f < block->frameCount(); ++f) {
                const AnimationFrame::Rows rows = block->frame(f)->cells();
                for (int y = 0; y < rows.size(); ++y) {
                    for (int x = 0; x < rows.at(y).size(); ++x) {
                        const int index = rows.at(y).at(x).index;
                        if (index < 0 || index >= count)
                            broken << QStringLiteral("block %1, frame %2, cell (%3, %4) names tile %5 of %6")
                                          .arg(block->name()).arg(f).arg(x).arg(y).arg(index).arg(count);
                    }
                }
            }
        }
    }
    DocumentTabView *tabs = window->tabView();
    // Only tabs holding a map view that shows a map are checked; the other tabs are skipped.
    for (int i = 0; i < tabs->count(); ++i) {
        auto *view = qobject_cast<MapEditor::View *>(tabs->widget(i));
        if (!view || !view->grid()->map())
            continue;
        const MapEditor::MapGrid *grid = view->grid();
        const TileSet *tiles = grid->map()->tileSet();
        const int count = tiles ? tiles->count() : 0;
        // -1 is no brush at all.
        const int brush = grid->currentTile(true).index;
        // With 12 tiles, a brush from -1 to 11 passes.
        if (brush < -1 || brush >= count)
            broken << QStringLiteral("map %1: the brush names tile %2 of %3").arg(grid->map()->name()).arg(brush).arg(count);
        // A sprite to place must name an existing bank. With no animation, its sprite must lie
        // within that bank; with one, the animation must exist in the bank.
        if (const Map::PlacedSprite *sprite = grid->spriteToPlace()) {
            const QPointer<SpriteBank> bank = project->spriteBank(sprite->bank);
            if (!bank)
                broken << QStringLiteral("map %1: the sprite to place names a bank that does not exist").arg(grid->map()->name());
            else if (sprite->animation.isNull() && (sprite->sprite < 0 || sprite->sprite >= bank->count()))
                broken << QStringLiteral("map %1: the sprite to place names sprite %2 of %3")
                              .arg(grid->map()->name()).arg(sprite->sprite).arg(bank->count());
            else if (!sprite->animation.isNull() && !bank->animation(sprite->animation))
                broken << QStringLiteral("map %1: the sprite to place names an animation that does not exist").arg(grid->map()->name());
        }
    }
    const TilePickerGrid *picker = window->tilePickerTool()->grid();
    // Only a selection at or past the count is reported, and nothing is checked while the picker
    // shows no tile set.
    if (picker->tileSet() && picker->selectedIndex() >= picker->tileSet()->count())
        broken << QStringLiteral("the tile picker selects tile %1 of %2")
                      .arg(picker->selectedIndex()).arg(picker->tileSet()->count());
    return broken;
}

// Random gestures of a user on the real widgets of a window in which every
// editor of the project is open.
class Editing
{
public:
    // The generator is seeded from `seed`, so the same seed draws the same sequence of choices.
    Editing(MainWindow *window, quint32 seed) : _window(window), _random(seed) {}

    // One gesture; returns what it was, for the record.
    QString step()
    {
        // Seventeen outcomes: map clicks take two of them, and case 16 saves and reopens one time
        // in four, about 1 in 68 steps. Otherwise it undoes or redoes, so undo or redo comes up
        // about 7 times in 68.
        switch (_random.bounded(17)) {
        case 0: return tileMenu(QStringLiteral("Insert"));
        case 1: return tileMenu(QStringLiteral("Delete"));
        case 2: return dragTile(Qt::NoModifier);
        case 3: return dragTile(Qt::ShiftModifier);
        case 4: return pickTile();
        case 5: return addSprite();
        case 6: return spriteMenu(QStringLiteral("Delete"));
        case 7: return dragSprite(Qt::NoModifier);
        case 8: return dragSprite(Qt::ShiftModifier);
        case 9: return pickSprite();
        case 10: return pickBlock();
        case 11:
        case 12: return clickMap();
        case 13: return editFrame(QStringLiteral("block"));
        case 14: return editFrame(QStringLiteral("sprite"));
        case 15: return undoOrRedo();
        default: return _random.bounded(4) == 0 ? saveAndReopen() : undoOrRedo();
        }
    }

    void setSaveFile(const QString &path) { _file = path; }

    // For the record: the counts the gestures change, and where undo stands.
    QString state() const
    {
        // The group may have no active stack, which shows as undo 0 of 0.
        QUndoStack *stack = _window->documentController()->undoGroup()->activeStack();
        // Counts are taken from the first map only, or 0 when the project has none.
        const Map *map = _window->project() && !_window->project()->maps().isEmpty()
                             ? _window->project()->maps().first().data()
                             : nullptr;
        return QStringLiteral("%1 tiles, %2 sprites, %3 placed sprites, %4 placed blocks, undo %5 of %6")
            .arg(tileCount())
            .arg(spriteCount())
            .arg(map ? map->sprites().size() : 0)
            .arg(map ? map->stateWithoutCells().animations.size() : 0)
            .arg(stack ? stack->index() : 0)
            .arg(stack ? stack->count() : 0);
    }

private:
    // Uniform in [0, count). For a count of 0 or less it returns 0 without calling bounded, so
    // callers must check for an empty list themselves.
    int below(int count) { return count > 0 ? int(_random.bounded(quint32(count))) : 0; }

    TilePickerGrid *picker() const { return _window->tilePickerTool()->grid(); }
    SpriteEditor::SpriteList *sprites() const { return _window->spriteWindow()->spriteList(); }
    // Counts come from what the tile picker and sprite list show, and are 0 when they show no tile
    // set or bank.
    int tileCount() const { return picker()->tileSet() ? picker()->tileSet()->count() : 0; }
    int spriteCount() const { return sprites()->sprites() ? sprites()->sprites()->count() : 0; }

    QPoint tileCentre(int index) const { return WindowGestures::tileCentre(picker(), index); }
    QPoint spriteCentre(int index) const
    {
        // The top-left of the cell plus half its size: a 32-pixel cell at (64, 0) gives (80, 16).
        return sprites()->cellPosition(index) + QPoint(sprites()->cellSize() / 2, sprites()->cellSize() / 2);
    }

    // Works only on a menu already opened by a right click. It clicks the first enabled entry
    // whose text matches exactly, then closes the menu either way, so no menu is left open to
    // catch later events.
    static void clickEntry(QMenu *menu, const QString &text)
    {
        if (!menu->isVisible())
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == text && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                break;
            }
        }
        menu->close();
    }

    QString tileMenu(const QString &entry)
    {
        WindowTour::raiseDock(_window, _window->tilePickerTool());
        const int index = below(tileCount());
        // Delete is refused with one tile left, so these gestures never delete the last tile.
        if (tileCount() == 0 || (entry == QLatin1String("Delete") && tileCount() == 1))
            return QStringLiteral("nothing (%1 tiles)").arg(tileCount());
        // A right click on the tile opens the picker's context menu, which clickEntry then uses.
        QTest::mouseClick(picker(), Qt::RightButton, Qt::NoModifier, tileCentre(index));
        clickEntry(picker()->contextMenu(), entry);
        return QStringLiteral("%1 tile %2").arg(entry).arg(index);
    }

    // The drag itself returns at once offscreen, so its drop is handed over as
    // the window system would.
    QString dragTile(Qt::KeyboardModifiers modifiers)
    {
        WindowTour::raiseDock(_window, _window->tilePickerTool());
        const int from = below(tileCount());
        const int to = below(tileCount());
        if (tileCount() == 0)
            return QStringLiteral("nothing (no tiles)");
        TilePickerGrid *grid = picker();
        const QPoint press = tileCentre(from);
        QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, press);
        // Two pixels beyond the start distance, so the grid takes the move as the start of a drag.
        const QPoint away = press + QPoint(QApplication::startDragDistance() + 2, 0);
        QMouseEvent move(QEvent::MouseMove, away, grid->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
        QMimeData data;
        // The record the picker's own drag carries, naming the source tile, so the drop is read as
        // if it came from the drag.
        data.setData(TilePickerGrid::DragFormat, TilePickerGrid::dragRecord(from, 0));
        grid->dropTile(&data, grid, tileCentre(to), modifiers);
        // The release comes after the drop to end the press the grid saw.
        QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, tileCentre(to));
        return QStringLiteral("%1 tile %2 onto %3").arg(modifiers ? "copy" : "move").arg(from).arg(to);
    }

    QString pickTile()
    {
        WindowTour::raiseDock(_window, _window->tilePickerTool());
        const int index = below(tileCount());
        QTest::mouseClick(picker(), Qt::LeftButton, Qt::NoModifier, tileCentre(index));
        // After picking, the Draw tool of the current map, if one is showing, so a later map click
        // paints with the picked tile.
        if (MapEditor::View *view = currentMap())
            QTest::mouseClick(view->toolPalette()->button(Lumivex::Ui::Draw), Qt::LeftButton);
        return QStringLiteral("pick tile %1, draw").arg(index);
    }

    QString addSprite()
    {
        WindowTour::raiseDock(_window, _window->spriteWindow());
        if (!sprites()->sprites())
            return QStringLiteral("nothing (no bank)");
        // The click lands at position spriteCount(), the cell just after the last sprite; the
        // record names the gesture adding a sprite.
        QTest::mouseClick(sprites(), Qt::LeftButton, Qt::NoModifier, spriteCentre(spriteCount()));
        return QStringLiteral("add sprite");
    }

    QString spriteMenu(const QString &entry)
    {
        WindowTour::raiseDock(_window, _window->spriteWindow());
        if (spriteCount() == 0)
            return QStringLiteral("nothing (no sprites)");
        const int index = below(spriteCount());
        QTest::mouseClick(sprites(), Qt::RightButton, Qt::NoModifier, spriteCentre(index));
        clickEntry(sprites()->menu(), entry);
        return QStringLiteral("%1 sprite %2").arg(entry).arg(index);
    }

    QString dragSprite(Qt::KeyboardModifiers modifiers)
    {
        WindowTour::raiseDock(_window, _window->spriteWindow());
        if (spriteCount() == 0)
            return QStringLiteral("nothing (no sprites)");
        const int from = below(spriteCount());
        const int to = below(spriteCount());
        SpriteEditor::SpriteList *list = sprites();
        QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, spriteCentre(from));
        QMimeData data;
        data.setData(SpriteEditor::SpriteList::MimeType, SpriteEditor::SpriteList::dragRecord(from));
        // The drop goes straight to the list's handler, as for tiles above, with the source sprite
        // in the record.
        list->dropSprite(list, &data, to, modifiers);
        QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, spriteCentre(to));
        return QStringLiteral("%1 sprite %2 onto %3").arg(modifiers ? "copy" : "move").arg(from).arg(to);
    }

    // An entry of one of the map docks' lists, which also sets the map's mode.
    QString pickFromDock(QDockWidget *dock, QListView *list, const QString &what)
    {
        // Switches to a map tab first when none is current, because a pick also sets the mode of
        // the map that is showing.
        if (!currentMap())
            clickTab(DocumentKind::Map);
        WindowTour::raiseDock(_window, dock);
        if (!list || list->model()->rowCount() == 0)
            return QStringLiteral("nothing (no %1)").arg(what);
        const int row = below(list->model()->rowCount());
        const QModelIndex index = list->model()->index(row, 0);
        // Scrolled into view first, so the row's visual rect lies within the viewport that is
        // clicked.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
        return QStringLiteral("pick %1 %2").arg(what).arg(row);
    }

    QString pickSprite()
    {
        SpriteAnimSelector *selector = _window->mapSpritesWindow()->selector();
        // A sprite animation one time in three, a plain sprite otherwise.
        const bool animation = _random.bounded(3) == 0;
        return pickFromDock(_window->mapSpritesWindow(),
                            animation ? static_cast<QListView *>(selector->animationList()->list())
                                      : selector->spriteList(),
                            animation ? QStringLiteral("sprite animation") : QStringLiteral("sprite"));
    }

    QString pickBlock()
    {
        return pickFromDock(_window->blockSelectorWindow(), _window->blockSelectorWindow()->animationList()->list(),
                            QStringLiteral("block"));
    }

    MapEditor::View *currentMap() const { return qobject_cast<MapEditor::View *>(_window->tabView()->currentWidget()); }

    // A click on the tab of a document of that kind; false when none is open.
    bool clickTab(DocumentKind kind)
    {
        DocumentTabView *tabs = _window->tabView();
        QList<int> found;
        for (int i = 0; i < tabs->count(); ++i) {
            if (DocumentTabView::documentKind(tabs->widget(i)) == kind)
                found << i;
        }
        if (found.isEmpty())
            return false;
        // A random tab of the kind. The result tells whether that tab became current after the
        // click on its tab bar entry.
        const int index = found.at(below(int(found.size())));
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
        return tabs->currentIndex() == index;
    }

    QString clickMap()
    {
        // Uses the current map tab, or clicks one open when the current tab is not a map.
        if (!currentMap() && !clickTab(DocumentKind::Map))
            return QStringLiteral("nothing (no map tab)");
        MapEditor::MapGrid *grid = currentMap()->grid();
        // The map's rectangle clipped to the widget, so the random point lies on map cells that
        // are on screen.
        const QRect area = grid->gridGeometry().mapRect() & grid->rect();
        if (area.isEmpty())
            return QStringLiteral("nothing (no map shown)");
        const QPoint at(area.left() + below(area.width()), area.top() + below(area.height()));
        // The mouse comes to the place first, as it does before every click.
        QMouseEvent hover(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &hover);
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
        return QStringLiteral("click the map at (%1, %2) in mode %3").arg(at.x()).arg(at.y()).arg(int(grid->mode()));
    }

    // A tile or sprite dropped from its dock onto a cell of a frame.
    QString editFrame(const QString &kind)
    {
        // Moves to a block set tab or sprite bank tab, picks a random animation, frame, cell and
        // tile or sprite, then drops that tile or sprite on the chosen cell.
        const bool block = kind == QLatin1String("block");
        if (!clickTab(block ? DocumentKind::BlockSet : DocumentKind::SpriteBank))
            return QStringLiteral("nothing (no %1 tab)").arg(kind);
        QWidget *page = _window->tabView()->currentWidget();
        auto *animations = page->findChild<AnimationEditor::AnimationListWidget *>();
        auto *frames = page->findChild<AnimationEditor::FrameEditorWidget *>();
        if (!animations || !frames || animations->list()->count() == 0)
            return QStringLiteral("nothing (no %1 animation)").arg(kind);
        QListWidget *list = animations->list();
        QListWidgetItem *item = list->item(below(list->count()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
        const Animation *animation = frames->animation();
        if (!animation || animation->size().isEmpty() || animation->frameCount() == 0)
            return QStringLiteral("nothing (an empty %1 animation)").arg(kind);
        frames->setCurrentFrame(below(animation->frameCount()));
        // With nothing in the dock, this is 0, and a drop of 0 is still made.
        const int index = below(block ? tileCount() : spriteCount());
        QMimeData data;
        if (block)
            data.setData(TilePickerGrid::DragFormat, TilePickerGrid::dragRecord(index, 0));
        else
            data.setData(SpriteEditor::SpriteList::MimeType, SpriteEditor::SpriteList::dragRecord(index));
        const QPoint cell(below(animation->size().width()), below(animation->size().height()));
        const int size = frames->cellSize();
        // The centre of the chosen cell: with 24-pixel cells, cell (1, 0) is at (36, 12).
        const QPoint at = cell * size + QPoint(size / 2, size / 2);
        // The enter is sent before the drop, in the order the window system sends them.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frames, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frames, &drop);
        return QStringLiteral("drop %1 %2 on %3 %4, frame %5, cell (%6, %7)")
            .arg(block ? "tile" : "sprite").arg(index).arg(kind, animation->name())
            .arg(frames->currentFrameIndex()).arg(cell.x()).arg(cell.y());
    }

    // The keys of the Edit menu on a document's tab.
    QString undoOrRedo()
    {
        // kinds and names are paired by position, so which picks a tab kind and the matching name
        // for the record.
        static const DocumentKind kinds[] = {DocumentKind::Map, DocumentKind::BlockSet, DocumentKind::SpriteBank};
        static const char *names[] = {"map", "block set", "sprite bank"};
        const int which = below(3);
        clickTab(kinds[which]);
        // Undo two times in three, redo the rest.
        const bool undo = _random.bounded(3) != 0;
        QWidget *focus = QApplication::focusWidget();
        // Sent to the widget with focus, so the keys reach the shortcuts as a user's keys would;
        // the window takes them when nothing has focus.
        QTest::keySequence(focus ? focus : _window, QKeySequence(undo ? QKeySequence::Undo : QKeySequence::Redo));
        return QStringLiteral("%1 on the %2 tab").arg(undo ? "undo" : "redo", names[which]);
    }

    QString saveAndReopen()
    {
        ProjectController *controller = _window->projectController();
        // The path is copied into the lambda, so the chooser keeps returning it even if the save
        // file is set again later.
        const QString file = _file;
        controller->setSaveFileChooser([file] { return file; });
        // With the chooser answering the fixed path, the save asks the user nothing.
        controller->save();
        // Reopens the same file through the File menu's signal, then closes any messages and opens
        // every editor again, as the run began.
        Q_EMIT _window->menus()->fileMenu()->openProject(_file);
        WindowTour::closeMessages();
        WindowTour::openDocuments(_window);
        return QStringLiteral("save, open again");
    }

    MainWindow *_window;
    QRandomGenerator _random;
    QString _file;
};

// What the window shows after each step, painted.
void paintShown(MainWindow *window)
{
    DocumentTabView *tabs = window->tabView();
    for (int i = 0; i < tabs->count(); ++i)
        tabs->widget(i)->grab();
    for (QDockWidget *dock : WindowTour::docks(window))
        dock->grab();
}

} // namespace

class TestOddProjects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void oddProjectsShowInTheWindow_data();
    void oddProjectsShowInTheWindow();
    void randomEditingInTheWindow_data();
    void randomEditingInTheWindow();

private:
    // A temporary home for the test's files; it is reset after the window in cleanupTestCase.
    std::unique_ptr<TemporaryHome> _home;
    // Shared by the odd projects, which open one after the other.
    std::unique_ptr<MainWindow> _window;
};

namespace {

// Returns null when the window does not become active in time. Unsaved changes are always
// discarded, so opening one project after another never stops on a question.
std::unique_ptr<MainWindow> newWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    window->projectController()->setUnsavedChangesPrompt([](const QString &) { return ProjectController::Discard; });
    return window;
}

// File > Open, as the File menu asks for it; false when the file did not open.
bool openInWindow(MainWindow *window, const QString &path)
{
    Q_EMIT window->menus()->fileMenu()->openProject(path);
    WindowTour::closeMessages();
    return window->project() && window->projectController()->filePath() == path;
}

} // namespace

void TestOddProjects::initTestCase()
{
    // The home comes first, since every project file is written under it.
    _home = std::make_unique<TemporaryHome>();
    _window = newWindow();
    QVERIFY(_window);
}

void TestOddProjects::cleanupTestCase()
{
    // The window goes before the home, so the home is removed only after the window is gone.
    _window.reset();
    _home.reset();
}

void TestOddProjects::oddProjectsShowInTheWindow_data()
{
    QTest::addColumn<int>("which");
    // One row per case, named by the case and carrying its position in oddCases().
    for (int i = 0; i < oddCases().size(); ++i)
        QTest::newRow(oddCases().at(i).name) << i;
}

// Made through the model and written by the program's own writer, or entry
// by entry where the writer would not make it: whatever the reader takes back
// shows in the window, all of it drawn without a crash and without a fault in
// the log, and showing it changes nothing.
void TestOddProjects::oddProjectsShowInTheWindow()
{
    QFETCH(int, which);
    const OddCase &odd = oddCases().at(which);
    WindowTour::announce(QStringLiteral("odd project: %1").arg(odd.name));
    const QString path = _home->filePath(QStringLiteral("odd%1.lumivex").arg(which));
    {
        ProjectStore store;
        // The store's block ends here, closing it before the window reads the file.
        Documents documents = makeDocuments(store.create(QStringLiteral("Odd")), odd.tiles, odd.sprites, odd.map);
        odd.change(documents);
        if (odd.entries) {
            // The program's writer makes the entries, then the case edits them before they are
            // written to the archive.
            Entries entries = projectEntries(store.project(), true);
            odd.entries(entries, documents);
            QVERIFY(Fixture::writeArchive(path, entries));
        } else if (!store.saveAs(path)) {
            QSKIP("the writer refuses it");
        }
    }
    // A separate reader decides whether the file counts at all; a file it refuses skips the row
    // instead of failing it.
    ProjectStore reader;
    reader.create(QStringLiteral("Check"));
    if (!reader.load(path))
        QSKIP("the reader refuses it");

    WindowTour::MessageLog log;
    QVERIFY(openInWindow(_window.get(), path));
    ProjectStore *store = _window->projectController()->store();
    // Taken right after opening, so showing the project can be compared against it.
    const QByteArray digest = store->contentHash();
    WindowTour::showStill(_window.get());
    QVERIFY(_window->project()->brokenReferences().isEmpty());
    QCOMPARE(store->contentHash(), digest);
    // Playing stamps the blocks' frames into the map, a change of its own.
    WindowTour::playMapAnimations(_window.get());
    QVERIFY(_window->project()->brokenReferences().isEmpty());
    // Cases with pastTheEnd are judged by paintingFaults and the others by drawingFaults, since
    // their past-the-end cells say so in the log when drawn.
    const QStringList faults = odd.pastTheEnd ? log.paintingFaults() : log.drawingFaults();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestOddProjects::randomEditingInTheWindow_data()
{
    // The suite keeps a few fixed seeds; LUMIVEX_EDITING_SEEDS=n tries seeds 1 to n.
    QTest::addColumn<quint32>("seed");
    // At least five seeds; qEnvironmentVariableIntValue gives 0 when the variable is unset or not
    // a number.
    const quint32 seeds = quint32(qMax(5, qEnvironmentVariableIntValue("LUMIVEX_EDITING_SEEDS")));
    for (quint32 seed = 1; seed <= seeds; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// Random gestures with every editor open: after each, nothing names what
// does not exist, no picture fails to draw, and the window still stands.
void TestOddProjects::randomEditingInTheWindow()
{
    QFETCH(quint32, seed);
    // LUMIVEX_EDITING_STEPS=n makes longer runs by hand.
    const int steps = qMax(60, qEnvironmentVariableIntValue("LUMIVEX_EDITING_STEPS"));
    const QString path = _home->filePath(QStringLiteral("editing%1.lumivex").arg(seed));
    {
        ProjectStore store;
        // The unchanged small project: 12 tiles, 8 sprites and a 10 x 8 map.
        makeDocuments(store.create(QStringLiteral("Editing")), 12, 8, QSize(10, 8));
        QVERIFY(store.saveAs(path));
    }
    // A window of its own: what an earlier run left in it would change the gestures.
    const std::unique_ptr<MainWindow> window = newWindow();
    QVERIFY(window);
    WindowTour::MessageLog log;
    QVERIFY(openInWindow(window.get(), path));
    // Every editor and dock is opened before the first check, so the gestures find them all.
    WindowTour::showEverything(window.get());
    // The list is built a second time only for the failure message.
    QVERIFY2(brokenPromises(window.get()).isEmpty(), qPrintable(brokenPromises(window.get()).join('\n')));

    Editing editing(window.get(), seed);
    editing.setSaveFile(path);
    // Each step announces itself, runs a gesture, records the counts, closes any message it raised
    // and paints everything. It then fails on any broken promise or drawing fault, naming the
    // seed, the step and the gesture.
    for (int step = 0; step < steps; ++step) {
        WindowTour::announce(QStringLiteral("seed %1, step %2").arg(seed).arg(step));
        const QString done = editing.step();
        WindowTour::announce(QStringLiteral("  %1: %2").arg(done, editing.state()));
        // Closed before painting, so a message box raised by a gesture cannot block the next step.
        const QStringList messages = WindowTour::closeMessages();
        paintShown(window.get());
        const QStringList broken = brokenPromises(window.get()) + log.drawingFaults();
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("seed %1, step %2 (%3): %4")
                                                  .arg(seed).arg(step).arg(done, broken.join(QStringLiteral("; ")))));
        Q_UNUSED(messages);
    }
}

LUMIVEX_TEST_MAIN(TestOddProjects)

} // namespace tst_oddprojects

#include "tst_oddprojects.moc"
