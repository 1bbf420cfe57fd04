/*
 * Tests Project, which registers palettes, tile sets, sprite banks, images, maps and block lists
 * by QUuid and hands them out as QPointers. Documents enter either through add* calls, which take
 * objects built elsewhere, or through create* and clone* calls, which build them; the tests check
 * the registry contents, the status messages and created signals and their order, and that lookups
 * never add anything. Deletion is refused while something uses the document and returns true for
 * ids the project does not hold. Other tests check that tile and sprite edits are carried into
 * every map and block that names them, that broken references are found and dropped, and the order
 * in which everything is destroyed with the project.
 */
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
#include "tests/mapcell.h"
#include "tests/testmain.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace tst_project {

namespace {

// The indices of a layer's first row.
QList<int> rowIndices(const TileMap *layer)
{
    QList<int> indices;
    // Walks row 0 across the layer's width; the edit tests use one-row maps, so this captures the
    // whole layer.
    for (int x = 0; x < layer->size().width(); ++x)
        indices.append(layer->tileAt(QPoint(x, 0)).index);
    return indices;
}

QList<int> frameIndices(const TileAnimation *block)
{
    QList<int> indices;
    // Reads row 0 of the first frame, one entry per column up to the block's width.
    for (int column = 0; column < block->size().width(); ++column)
        indices.append(block->frame(0)->cell(0, column).index);
    return indices;
}

QList<int> frameIndicesOf(const Animation *animation)
{
    QList<int> indices;
    // Flattens every row of the first frame into a single list, row by row.
    for (const AnimationFrame::Row &row : animation->frame(0)->cells()) {
        for (const AnimationFrame::Cell &cell : row)
            indices.append(cell.index);
    }
    return indices;
}

Map::PlacedSprite placed(const QUuid &bank, int sprite, const QUuid &animation = QUuid())
{
    // Position and any other fields keep their defaults; a null animation means a single sprite
    // placement.
    Map::PlacedSprite s;
    s.bank = bank;
    s.sprite = sprite;
    s.animation = animation;
    return s;
}

QList<int> spriteIndices(const Map *map)
{
    QList<int> indices;
    // Lists the sprite index of each placement in map order, whatever bank it belongs to.
    for (const Map::PlacedSprite &s : map->sprites())
        indices.append(s.sprite);
    return indices;
}

template<typename T>
QList<QUuid> sortedIds(const QList<QPointer<T>> &list)
{
    // Dereferences every pointer, so every entry in the list must still be alive.
    QList<QUuid> ids;
    for (const QPointer<T> &item : list)
        ids.append(item->id());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<QUuid> sortedIds(QList<QUuid> ids)
{
    // Sorting lets two sets of ids be compared without relying on the order in which the registry
    // lists them.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class TestProject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newProjectDefaults();
    void registrationMessages();
    void duplicateIdKeepsOneEntryAndLosesNothing();
    void lookupsNeverAdd();
    void scratchPaletteMustBeRegistered();

    void createPalette_data();
    void createPalette();
    void createPaletteFallsBackToLastAdded();
    void createTileSetSignalOrder();
    void createTileSetWithUnknownPalette();
    void createMapLayers();
    void createBlockListSpriteBankAndImage();

    void clonesShareNothingMutable();
    void cloneOfUnknownIdMakesNothing();
    void cloneAndDeleteImage();

    void deletePaletteInUse_data();
    void deletePaletteInUse();
    void deleteTileSetAndBlocks();
    void deleteUnknownIds();

    void tileEditsReachMapsAndBlocks();
    void spriteEditsReachPlacedSprites();
    void brokenReferences_data();
    void brokenReferences();

    void destructionOrder();
};

void TestProject::newProjectDefaults()
{
    // A fresh project: the default name and screen size, a play area that covers the whole screen,
    // empty registries and no scratch palette.
    Project project;
    QVERIFY(!project.id().isNull());
    QCOMPARE(project.name(), QStringLiteral("untitled"));
    QCOMPARE(project.screenSize(), QSize(320, 256));
    QCOMPARE(project.playArea(), QRect(0, 0, 320, 256));
    QVERIFY(project.palettes().isEmpty());
    QVERIFY(project.tileSets().isEmpty());
    QVERIFY(project.spriteBanks().isEmpty());
    QVERIFY(project.images().isEmpty());
    QVERIFY(project.maps().isEmpty());
    QVERIFY(project.blockLists().isEmpty());
    QVERIFY(project.scratchPalette().isNull());
    QVERIFY(project.scratchPaletteId().isNull());
    QVERIFY(project.openDocuments().isEmpty());

    // The scratch image is 256 x 192 indexed, has no colour table, and each pixel index is zero.
    const QImage scratch = project.scratchImage();
    QCOMPARE(scratch.size(), QSize(256, 192));
    QCOMPARE(scratch.format(), QImage::Format_Indexed8);
    QCOMPARE(scratch.colorCount(), 0);
    for (int y = 0; y < scratch.height(); ++y) {
        const uchar *line = scratch.constScanLine(y);
        QVERIFY(std::all_of(line, line + scratch.width(), [](uchar p) { return p == 0; }));
    }
}

void TestProject::registrationMessages()
{
    Project project;
    QSignalSpy messages(&project, &Project::showMessage);
    QSignalSpy created(&project, &Project::paletteCreated);
    QSignalSpy tileSetsChanged(&project, &Project::tileSetsChanged);

    // add* calls register objects that were built outside the project; palettes, tile sets, maps
    // and block sets each announce themselves with a text and 2500 as the second argument.
    auto *palette = new Palette(&project);
    palette->setName("Greens");
    project.addPalette(palette);
    QCOMPARE(project.palette(palette->id()), QPointer<Palette>(palette));
    QCOMPARE(messages.takeFirst(), QVariantList({"New palette added: Greens", 2500}));
    QCOMPARE(project.lastAddedPalette(), QPointer<Palette>(palette));
    // addPalette does not emit paletteCreated; the single emission counted at the end comes from
    // the createPalette call below.
    QCOMPARE(created.count(), 0);
    // The two-argument copy takes the palette registered last.
    palette->setColour(9, QColor(255, 0, 0), true);
    QCOMPARE(project.createPalette(CopyPalette, "Copy")->raw(9), palette->raw(9));
    // Clearing the spy makes the tile-set messages the first two entries.
    messages.clear();

    auto *first = new TileSet(4, &project);
    first->setName("Ground");
    auto *second = new TileSet(4, &project);
    second->setName("Sky");
    project.addTileSet(first);
    project.addTileSet(second);
    // Emitted once per addTileSet, each time carrying the whole id-to-name table of registered
    // tile sets.
    QCOMPARE(tileSetsChanged.count(), 2);
    const auto list = tileSetsChanged.last().at(0).value<QHash<QUuid, QString>>();
    QCOMPARE(list, (QHash<QUuid, QString> {{first->id(), "Ground"}, {second->id(), "Sky"}}));
    QCOMPARE(messages.at(1), QVariantList({"New tile set added: Sky", 2500}));

    auto *map = new Map("Level 1", &project);
    project.addMap(map);
    auto *blocks = new MapObjects(&project);
    blocks->setName("Doors");
    project.addBlockList(blocks);
    auto *bank = new SpriteBank(Lumivex::FourBit, &project);
    bank->setName("Hero");
    project.addSpriteBank(bank);
    auto *image = new Image(Lumivex::Layer2_256x192, &project);
    project.addImage(image);

    // A sprite bank announces itself with a different text and 0 as the second argument, and an
    // image adds no message at all, so three entries follow the two tile-set messages.
    QCOMPARE(messages.mid(2), (QList<QVariantList> {{"New map added: Level 1", 2500},
                                                    {"New block set added: Doors", 2500},
                                                    {"New Sprite Bank Added", 0}}));
    QCOMPARE(project.map(map->id()), QPointer<Map>(map));
    QCOMPARE(project.blockList(blocks->id()), QPointer<MapObjects>(blocks));
    QCOMPARE(project.spriteBank(bank->id()), QPointer<SpriteBank>(bank));
    QCOMPARE(project.image(image->id()), QPointer<Image>(image));
    QCOMPARE(created.count(), 1);
}

void TestProject::duplicateIdKeepsOneEntryAndLosesNothing()
{
    // Held in a unique_ptr so the test can destroy the project partway through and watch its
    // children go.
    auto project = std::make_unique<Project>();
    auto *earlier = new Palette(project.get());
    auto *later = new Palette(project.get());
    // Two distinct objects now carry the same id.
    later->setId(earlier->id());
    QVERIFY(!project->isRegistered(earlier->id()));
    project->addPalette(earlier);
    // What a reader checks before registering a stored id.
    QVERIFY(project->isRegistered(earlier->id()));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("a second palette registered under .* replaces"));
    // The second registration replaces the first under the same id, leaving one entry and a
    // warning that the test expects.
    project->addPalette(later);
    QCOMPARE(project->palettes().size(), 1);
    QCOMPARE(project->palette(earlier->id()), QPointer<Palette>(later));

    // The displaced palette stays a child and goes with the project.
    QPointer<Palette> displaced = earlier;
    QCOMPARE(earlier->parent(), project.get());
    // Destroying the project deletes all its QObject children, including the palette that is no
    // longer in any registry.
    project.reset();
    QVERIFY(displaced.isNull());

    // Documents the project makes never collide with registered ones.
    Project fresh;
    QList<QUuid> ids;
    const auto palette = fresh.createPalette(BlankPalette, "P");
    const auto tiles = fresh.createTileSet("T", palette->id(), 4);
    ids << palette->id() << tiles->id() << fresh.clonePalette(palette->id())->id()
        << fresh.cloneTileSet(tiles->id())->id();
    const auto map = fresh.createMap("M", tiles->id(), QSize(2, 2));
    ids << map->id() << fresh.cloneMap(map->id())->id();
    const auto unique = QSet<QUuid>(ids.begin(), ids.end());
    QCOMPARE(unique.size(), ids.size());
    // Two palettes and two tile sets, each made by a create or clone call, and every one of the
    // six ids is distinct.
    QCOMPARE(fresh.palettes().size() + fresh.tileSets().size(), 4);
}

void TestProject::lookupsNeverAdd()
{
    Project project;
    const auto palette = project.createPalette(BlankPalette, "P");
    const QUuid unknown = QUuid::createUuid();
    // Both the null id and an unregistered id return null from every kind of lookup and are never
    // reported as registered.
    for (const QUuid &id : {QUuid(), unknown}) {
        QVERIFY(project.palette(id).isNull());
        QVERIFY(project.tileSet(id).isNull());
        QVERIFY(project.spriteBank(id).isNull());
        QVERIFY(project.image(id).isNull());
        QVERIFY(project.map(id).isNull());
        QVERIFY(project.blockList(id).isNull());
        QVERIFY(!project.isRegistered(id));
    }
    QCOMPARE(project.palettes(), QList<QPointer<Palette>>({palette}));
    QVERIFY(project.tileSets().isEmpty());
    QVERIFY(project.maps().isEmpty());

    const auto second = project.createPalette(BlankPalette, "Q");
    QStringList names;
    for (const auto &p : project.palettes())
        names.append(p->name());
    // paletteNames lists names in the same order as palettes().
    QCOMPARE(project.paletteNames(), names);

    // A document deleted behind the project's back drops out of the lists.
    delete second.data();
    QCOMPARE(project.palettes(), QList<QPointer<Palette>>({palette}));
    QCOMPARE(project.paletteNames(), QStringList({"P"}));
}

void TestProject::scratchPaletteMustBeRegistered()
{
    Project project;
    auto *loose = new Palette(&project);
    // Only the id is stored; scratchPalette() resolves it through the registry, so it stays null
    // until the palette is added.
    project.setScratchPalette(loose);
    QCOMPARE(project.scratchPaletteId(), loose->id());
    QVERIFY(project.palettes().isEmpty());
    QVERIFY(project.scratchPalette().isNull());
    project.addPalette(loose);
    QCOMPARE(project.scratchPalette(), QPointer<Palette>(loose));
    project.setScratchPalette(nullptr);
    QVERIFY(project.scratchPaletteId().isNull());
}

void TestProject::createPalette_data()
{
    // The action is kept as a raw int so rows can also pass values that are not named actions; 0
    // and 7 are expected to give a blank palette with no source.
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("fromSource");
    QTest::addColumn<bool>("defaults");

    QTest::newRow("copy") << int(CopyPalette) << true << false;
    QTest::newRow("default") << int(DefaultPalette) << false << true;
    QTest::newRow("blank") << int(BlankPalette) << false << false;
    QTest::newRow("zero") << 0 << false << false;
    QTest::newRow("seven") << 7 << false << false;
}

void TestProject::createPalette()
{
    QFETCH(int, action);
    QFETCH(bool, fromSource);
    QFETCH(bool, defaults);

    Project project;
    // The source has a coloured entry and a transparency index, so a copy's colours can be told
    // apart from defaults and the transparency can be shown not to carry over.
    const auto source = project.createPalette(DefaultPalette, "Source");
    source->setColour(3, QColor(0, 255, 0), true);
    source->setTransparencyIndex(3);

    QStringList events;
    connect(&project, &Project::showMessage, &project,
            [&](const QString &text, int) { events << text; });
    connect(&project, &Project::paletteCreated, &project,
            [&](QPointer<Palette> p) { events << "created " + p->name(); });

    // Whatever the action, the result has its own id, the given name, the project as parent, and
    // no transparency index.
    const auto palette = project.createPalette(CreateAction(action), "A", source->id());
    QSignalSpy colours(palette.data(), &Palette::colourChanged);
    QVERIFY(palette);
    QCOMPARE(palette->parent(), &project);
    QCOMPARE(palette->name(), QStringLiteral("A"));
    QCOMPARE(palette->transparencyIndex(), -1);
    QVERIFY(palette->id() != source->id());
    // The status message comes before paletteCreated.
    QCOMPARE(events, QStringList({"New palette added: A", "created A"}));

    // A fresh Palette gives the expected words for a blank palette, and with setDefaultColours for
    // DefaultPalette; a copy is compared with the source instead.
    Palette expected;
    if (defaults)
        expected.setDefaultColours();
    for (int i = 0; i < Palette::ColourCount; ++i) {
        const ushort want = fromSource ? source->raw(i) : expected.raw(i);
        QCOMPARE(palette->raw(i), want);
    }
    // Reading the colours back emitted no colourChanged.
    QCOMPARE(colours.count(), 0);
}

void TestProject::createPaletteFallsBackToLastAdded()
{
    Project project;
    const auto p1 = project.createPalette(DefaultPalette, "P1");
    const auto p2 = project.createPalette(BlankPalette, "P2");
    p2->setColour(0, QColor(255, 255, 255), false);

    // A CopyPalette with an unknown source id copies the palette added last, P2, not P1: entry 0
    // matches P2, and entry 1 is not P1's default.
    const auto copy = project.createPalette(CopyPalette, "C", QUuid::createUuid());
    QCOMPARE(copy->raw(0), p2->raw(0));
    QVERIFY(copy->raw(1) != p1->raw(1));

    // The copy is the palette registered last now; delete it and P2 is gone too.
    QVERIFY(project.deletePalette(copy->id()));
    QVERIFY(project.deletePalette(p2->id()));
    // Deleting the palettes added last does not fall back to P1: no palette counts as added last
    // any more.
    QVERIFY(project.lastAddedPalette().isNull());
    // With nothing to copy, CopyPalette yields a palette whose words are all zero.
    const auto blank = project.createPalette(CopyPalette, "D");
    for (int i = 0; i < Palette::ColourCount; ++i)
        QCOMPARE(blank->raw(i), ushort(0));
}

void TestProject::createTileSetSignalOrder()
{
    Project project;
    QStringList events;
    // Each handler writes one line to a shared log, and the created-signal handlers also check
    // that the object is already registered when its signal fires.
    connect(&project, &Project::showMessage, &project,
            [&](const QString &text, int duration) { events << QString("%1 %2").arg(text).arg(duration); });
    connect(&project, &Project::paletteCreated, &project, [&](QPointer<Palette> p) {
        QVERIFY(project.palette(p->id()));
        events << "paletteCreated " + p->name();
    });
    connect(&project, &Project::tileSetsChanged, &project, [&](const QHash<QUuid, QString> &list) {
        events << QString("tileSetsChanged %1").arg(list.size());
    });
    connect(&project, &Project::tilesetCreated, &project, [&](QPointer<TileSet> t) {
        QVERIFY(project.tileSet(t->id()));
        events << "tilesetCreated " + t->name();
    });

    // A null palette id makes createTileSet first create a palette named after the tile set; the
    // palette's message precedes paletteCreated, while tileSetsChanged precedes the tile set's
    // message and tilesetCreated.
    const auto tiles = project.createTileSet("T", QUuid());
    QCOMPARE(events, QStringList({"New palette added: T 2500", "paletteCreated T",
                                  "tileSetsChanged 1", "New tile set added: T 2500",
                                  "tilesetCreated T"}));
    // Without explicit arguments the tile set has 512 tiles and is not hi-res.
    QCOMPARE(tiles->count(), 512);
    QVERIFY(!tiles->isHiRes());
    QCOMPARE(tiles->parent(), &project);
    QCOMPARE(project.palettes().size(), 1);
    QCOMPARE(tiles->palette(), project.palettes().first());
    QCOMPARE(tiles->palette()->name(), QStringLiteral("T"));
}

void TestProject::createTileSetWithUnknownPalette()
{
    Project project;
    const auto palette = project.createPalette(BlankPalette, "P");
    QSignalSpy paletteCreated(&project, &Project::paletteCreated);
    // A non-null id that names no palette creates no palette: the tile set is left without one,
    // and the count and hi-res flag come from the arguments.
    const auto tiles = project.createTileSet("T", QUuid::createUuid(), 16, true);
    QCOMPARE(tiles->count(), 16);
    QVERIFY(tiles->isHiRes());
    QVERIFY(tiles->palette().isNull());
    QCOMPARE(project.palettes(), QList<QPointer<Palette>>({palette}));
    QCOMPARE(paletteCreated.count(), 0);
}

void TestProject::createMapLayers()
{
    Project project;
    const auto tiles = project.createTileSet("T", QUuid(), 8);
    QSignalSpy messages(&project, &Project::showMessage);
    QSignalSpy created(&project, &Project::mapCreated);

    // Unlike addMap, createMap shows no status message; it emits only mapCreated, carrying the new
    // map.
    const auto map = project.createMap("M", tiles->id(), QSize(40, 30));
    QVERIFY(map);
    QCOMPARE(map->name(), QStringLiteral("M"));
    QCOMPARE(map->tileSet(), tiles.data());
    QCOMPARE(map->tileLayer()->size(), QSize(40, 30));
    QCOMPARE(map->objectLayer()->size(), QSize(40, 30));
    QVERIFY(map->tileLayer()->isVisible());
    QVERIFY(!map->objectLayer()->isVisible());
    QVERIFY(map->tileLayer() != map->objectLayer());
    // Both layers take the map's size and are parented to the project; the tile layer starts
    // visible and the object layer hidden.
    QCOMPARE(map->tileLayer()->parent(), &project);
    QCOMPARE(map->objectLayer()->parent(), &project);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.first().first().value<QPointer<Map>>(), map);
    QCOMPARE(project.map(map->id()), map);

    // A map on a tile set that is not registered has none; a negative size is empty.
    const auto loose = project.createMap("L", QUuid::createUuid(), QSize(-3, 5));
    QVERIFY(!loose->tileSet());
    // The negative width becomes 0 while the height is kept.
    QCOMPARE(loose->tileLayer()->size(), QSize(0, 5));
}

void TestProject::createBlockListSpriteBankAndImage()
{
    Project project;
    const auto palette = project.createPalette(DefaultPalette, "P");
    const auto tiles = project.createTileSet("T", palette->id(), 8);
    QSignalSpy messages(&project, &Project::showMessage);
    QSignalSpy blocksCreated(&project, &Project::blocksCreated);
    QSignalSpy spritesCreated(&project, &Project::spritesCreated);
    QSignalSpy imageCreated(&project, &Project::imageCreated);

    // The block set is also entered into its tile set's list of block sets.
    const auto blocks = project.createBlockList("Doors", tiles->id());
    QCOMPARE(blocks->name(), QStringLiteral("Doors"));
    QCOMPARE(blocks->tileSet(), tiles);
    QVERIFY(tiles->blockSets().contains(blocks));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first(), QVariantList({"New block set added: Doors", 2500}));
    QCOMPARE(blocksCreated.count(), 1);

    const auto bank = project.createSpriteBank(Lumivex::EightBit, "Hero", palette->id());
    QCOMPARE(bank->name(), QStringLiteral("Hero"));
    QCOMPARE(bank->depth(), Lumivex::EightBit);
    QCOMPARE(bank->palette(), palette);
    // An unknown palette id leaves the bank without a palette, but the bank is still created and
    // announced.
    const auto bare = project.createSpriteBank(Lumivex::FourBit, "Bare", QUuid::createUuid());
    QVERIFY(bare->palette().isNull());
    QCOMPARE(spritesCreated.count(), 2);

    const auto image = project.createImage(Lumivex::Layer2_320x256, "Title", palette->id());
    QCOMPARE(image->name(), QStringLiteral("Title"));
    QCOMPARE(image->mode(), Lumivex::Layer2_320x256);
    QCOMPARE(image->palette(), palette);
    // The new image takes its colour table from the palette.
    QCOMPARE(image->image().colorTable(), palette->colourTable());
    QCOMPARE(imageCreated.count(), 1);

    // Only block sets announce themselves on the status bar.
    QCOMPARE(messages.count(), 1);
    QCOMPARE(sortedIds(project.spriteBanks()), sortedIds(QList<QUuid>({bank->id(), bare->id()})));
    QCOMPARE(project.images(), QList<QPointer<Image>>({image}));
    QCOMPARE(project.blockLists(), QList<QPointer<MapObjects>>({blocks}));
}

// The sources are given details that a clone could lose: a transparency index, a tile image and
// offset, rotated and mirrored cells with a palette offset, an object cell and a placed sprite.
void TestProject::clonesShareNothingMutable()
{
    Project project;
    const auto palette = project.createPalette(DefaultPalette, "P");
    palette->setTransparencyIndex(5);
    const auto tiles = project.createTileSet("T", palette->id(), 100, true);
    QImage pattern(8, 8, QImage::Format_Indexed8);
    pattern.setColorTable(palette->colourTable());
    pattern.fill(7);
    tiles->setTileImage(42, pattern);
    tiles->setTileOffset(42, 3);
    const auto map = project.createMap("M", tiles->id(), QSize(5, 4));
    map->setTile(QPoint(1, 2), cell(42));
    TileMap::TileData turned = cell(9);
    turned.rotate = turned.mirror = true;
    turned.paletteOffset = 6;
    map->setTile(QPoint(4, 3), turned);
    map->objectLayer()->setTile(QPoint(0, 0), cell(3));
    map->addSprite(placed(QUuid::createUuid(), 1));

    QStringList events;
    connect(&project, &Project::paletteCreated, &project,
            [&](QPointer<Palette> p) { events << "palette " + p->name(); });
    connect(&project, &Project::tilesetCreated, &project,
            [&](QPointer<TileSet> t) { events << "tileset " + t->name(); });
    connect(&project, &Project::mapCreated, &project,
            [&](QPointer<Map> m) { events << "map " + m->name(); });

    const auto paletteCopy = project.clonePalette(palette->id());
    const auto tilesCopy = project.cloneTileSet(tiles->id());
    const auto mapCopy = project.cloneMap(map->id());
    // Each clone adds " (copy)" to its name and emits its own created signal in call order.
    QCOMPARE(events, QStringList({"palette P (copy)", "tileset T (copy)", "map M (copy)"}));

    // Colours are copied but the transparency index is not.
    QCOMPARE(paletteCopy->transparencyIndex(), -1);
    for (int i = 0; i < Palette::ColourCount; ++i)
        QCOMPARE(paletteCopy->raw(i), palette->raw(i));

    QCOMPARE(tilesCopy->count(), 100);
    QVERIFY(!tilesCopy->isHiRes());
    // The tile set clone refers to the original palette, not to a copy of it.
    QCOMPARE(tilesCopy->palette(), palette);
    QCOMPARE(*tilesCopy->image(42), pattern);
    QCOMPARE(tilesCopy->tileOffset(42), 3);
    // Tile objects are new, so editing one never reaches the other.
    QVERIFY(tilesCopy->tile(42) != tiles->tile(42));

    // The map clone stays on the original tile set with equal tile cells but a layer of its own.
    QCOMPARE(mapCopy->tileSet(), tiles.data());
    QCOMPARE(mapCopy->tileLayer()->tiles(), map->tileLayer()->tiles());
    QVERIFY(mapCopy->tileLayer() != map->tileLayer());
    // The copy shares its rows until either map is edited, and then only that one changes.
    const TileMap::Rows copied = mapCopy->tileLayer()->tiles();
    // The drawn rows are the original's own, not copies of their cells.
    const TileMap::Rows original = map->tileLayer()->tiles();
    for (const int y : {2, 3})
        QCOMPARE(copied.at(y).constData(), original.at(y).constData());
    // Each map edits a different cell of row 0; each one's change stays its own, as the next two
    // comparisons show.
    mapCopy->setTile(QPoint(0, 0), TileMap::TileData{41, false, false, false, 0, true});
    map->setTile(QPoint(1, 0), TileMap::TileData{40, false, false, false, 0, true});
    QCOMPARE(map->tileLayer()->tileAt(QPoint(0, 0)), copied.at(0).at(0));
    QCOMPARE(mapCopy->tileLayer()->tileAt(QPoint(1, 0)), copied.at(0).at(1));
    QCOMPARE(mapCopy->tileLayer()->tileAt(QPoint(0, 0)).index, 41);
    // The object layer, placed sprites and animated blocks are not carried into the clone.
    QCOMPARE(mapCopy->objectLayer()->tileAt(QPoint(0, 0)), TileMap::TileData());
    QVERIFY(mapCopy->sprites().isEmpty());
    QVERIFY(mapCopy->animatedBlocks()->placements().isEmpty());

    // Editing the sources leaves the copies as they were.
    const ushort copiedWord = paletteCopy->raw(10);
    // Sets red to 0 or 255, whichever the old word does not already suggest, so the new word
    // differs and the copy's unchanged word proves independence.
    palette->setColour(10, QColor(palette->raw(10) ? 0 : 255, 0, 0), false);
    QVERIFY(palette->raw(10) != copiedWord);
    QCOMPARE(paletteCopy->raw(10), copiedWord);

    QImage other = pattern;
    other.fill(1);
    tiles->setTileImage(42, other);
    tiles->setTileOffset(42, 0);
    tiles->tile(42)->setValue(77);
    QCOMPARE(*tilesCopy->image(42), pattern);
    QCOMPARE(tilesCopy->tileOffset(42), 3);
    QCOMPARE(tilesCopy->tile(42)->value(), 0);

    map->setTile(QPoint(1, 2), cell(5));
    // Resizing the original to 8 x 8 leaves the copy at 5 x 4 with its cells in place.
    map->resize(QSize(8, 8), Qt::AlignTop);
    QCOMPARE(mapCopy->tileLayer()->tileAt(QPoint(1, 2)), cell(42));
    QCOMPARE(mapCopy->tileLayer()->tileAt(QPoint(4, 3)), turned);
    QCOMPARE(mapCopy->tileLayer()->size(), QSize(5, 4));

    // Deleting a map leaves its copy whole.
    QVERIFY(project.deleteMap(map->id()));
    QCOMPARE(mapCopy->tileLayer()->tileAt(QPoint(1, 2)), cell(42));
}

void TestProject::cloneOfUnknownIdMakesNothing()
{
    Project project;
    const auto palette = project.createPalette(BlankPalette, "P");
    const auto tiles = project.createTileSet("T", palette->id(), 4);
    const auto map = project.createMap("M", tiles->id(), QSize(2, 2));
    QSignalSpy messages(&project, &Project::showMessage);
    QSignalSpy palettes(&project, &Project::paletteCreated);
    QSignalSpy tileSets(&project, &Project::tilesetCreated);
    QSignalSpy maps(&project, &Project::mapCreated);

    // Each clone looks only in its own kind's registry.
    QVERIFY(project.clonePalette(QUuid::createUuid()).isNull());
    QVERIFY(project.clonePalette(tiles->id()).isNull());
    QVERIFY(project.cloneTileSet(palette->id()).isNull());
    QVERIFY(project.cloneMap(QUuid()).isNull());
    QVERIFY(project.cloneMap(tiles->id()).isNull());
    QCOMPARE(messages.count() + palettes.count() + tileSets.count() + maps.count(), 0);
    QCOMPARE(project.palettes().size(), 1);
    QCOMPARE(project.tileSets().size(), 1);
    QCOMPARE(project.maps().size(), 1);
}

void TestProject::cloneAndDeleteImage()
{
    Project project;
    const auto palette = project.createPalette(DefaultPalette, "P");
    const auto image = project.createImage(Lumivex::Layer2_320x256, "Title", palette->id());
    QImage pixels = image->image();
    pixels.setPixel(3, 4, 9);
    // setImage reports success; pixel (3, 4) now holds 9.
    QVERIFY(image->setImage(pixels));

    // The copy's editor opens on imageCreated: its pixels are in place by then.
    int shownPixel = -1;
    connect(&project, &Project::imageCreated, &project,
            [&](QPointer<Image> created) { shownPixel = created->image().pixelIndex(3, 4); });
    const auto copy = project.cloneImage(image->id());
    QVERIFY(copy);
    // The handler read 9, so the pixels were copied before imageCreated was emitted.
    QCOMPARE(shownPixel, 9);
    QCOMPARE(copy->name(), QStringLiteral("Title (copy)"));
    QCOMPARE(copy->mode(), Lumivex::Layer2_320x256);
    QCOMPARE(copy->palette(), palette);
    QVERIFY(copy->id() != image->id());
    QCOMPARE(project.image(copy->id()), copy);

    pixels.setPixel(3, 4, 2);
    // Editing the original afterwards does not reach the copy.
    QVERIFY(image->setImage(pixels));
    QCOMPARE(copy->image().pixelIndex(3, 4), 9);

    QVERIFY(project.cloneImage(palette->id()).isNull());
    // A non-image id yields true from deleteImage and removes nothing, so both images remain.
    QVERIFY(project.deleteImage(palette->id()));
    QCOMPARE(project.images().size(), 2);

    // Once its images are gone, nothing holds the palette.
    QVERIFY(project.deleteImage(image->id()));
    QVERIFY(!image);
    // The copy still uses the palette, so deleting the palette is refused until the copy goes too.
    QVERIFY(!project.deletePalette(palette->id()));
    QVERIFY(project.deleteImage(copy->id()));
    QVERIFY(project.images().isEmpty());
    QVERIFY(project.deletePalette(palette->id()));
}

void TestProject::deletePaletteInUse_data()
{
    // Each row makes the "Used" palette in use through a different kind of user; the scratch
    // palette counts as one.
    QTest::addColumn<QString>("user");
    QTest::newRow("tile set") << "tile set";
    QTest::newRow("sprite bank") << "sprite bank";
    QTest::newRow("image") << "image";
    QTest::newRow("scratch image") << "scratch";
}

void TestProject::deletePaletteInUse()
{
    QFETCH(QString, user);
    Project project;
    const auto used = project.createPalette(DefaultPalette, "Used");
    const auto unused = project.createPalette(BlankPalette, "Unused");
    QPointer<QObject> document;
    if (user == "tile set")
        document = project.createTileSet("T", used->id(), 4);
    else if (user == "sprite bank")
        document = project.createSpriteBank(Lumivex::FourBit, "S", used->id());
    else if (user == "image")
        document = project.createImage(Lumivex::Layer2_256x192, "I", used->id());
    else
        project.setScratchPalette(used);

    QSignalSpy messages(&project, &Project::showMessage);
    QSignalSpy errors(&project, &Project::error);
    QVERIFY(project.isPaletteUsed(used->id()));
    // A refused delete returns false, keeps the palette registered, and emits no message or error.
    QVERIFY(!project.deletePalette(used->id()));
    QVERIFY(used);
    QCOMPARE(project.palette(used->id()), used);
    // The refusal is the result alone: the shell words it for the user.
    QCOMPARE(messages.count() + errors.count(), 0);

    QVERIFY(!project.isPaletteUsed(unused->id()));
    QVERIFY(project.deletePalette(unused->id()));
    QVERIFY(unused.isNull());
    QCOMPARE(project.palettes(), QList<QPointer<Palette>>({used}));

    // Once nothing uses it any more it goes.
    if (user == "tile set")
        QVERIFY(project.deleteTileSet(qobject_cast<TileSet *>(document.data())->id()));
    else if (user == "sprite bank")
        QVERIFY(project.deleteSpriteBank(qobject_cast<SpriteBank *>(document.data())->id()));
    else if (user == "image")
        delete document.data();
    else
        project.setScratchPalette(nullptr);
    QVERIFY(project.deletePalette(used->id()));
    QVERIFY(used.isNull());
    QVERIFY(project.palettes().isEmpty());
}

void TestProject::deleteTileSetAndBlocks()
{
    Project project;
    const auto tiles = project.createTileSet("T", QUuid(), 8);
    const auto other = project.createTileSet("O", QUuid(), 8);
    const auto blocks = project.createBlockList("B", tiles->id());
    // The block set and the map both use tiles, so the tile set is in use.
    const auto map = project.createMap("M", tiles->id(), QSize(3, 3));

    QVERIFY(project.isTileSetUsed(tiles->id()));
    QVERIFY(!project.deleteTileSet(tiles->id()));
    QVERIFY(tiles);
    // A map need not place a block for its block set to be in use.
    QVERIFY(project.isBlockListUsed(blocks->id()));
    // The block set counts as used while a map sits on its tile set: moving the map to another
    // tile set frees both.
    QVERIFY(!project.deleteBlocks(blocks->id()));
    QCOMPARE(project.blockList(blocks->id()), blocks);

    map->setTileSet(other);
    QVERIFY(!project.isTileSetUsed(tiles->id()));
    QVERIFY(!project.isBlockListUsed(blocks->id()));
    map->setTileSet(tiles);
    // With the map gone, only the block set refers to tiles.
    QVERIFY(project.deleteMap(map->id()));
    QVERIFY(map.isNull());
    QVERIFY(project.maps().isEmpty());

    // A tile set that only a block set uses can go; the block set loses it.
    QVERIFY(project.deleteTileSet(tiles->id()));
    QVERIFY(tiles.isNull());
    QVERIFY(blocks);
    QVERIFY(blocks->tileSet().isNull());
    QCOMPARE(project.tileSets(), QList<QPointer<TileSet>>({other}));

    QVERIFY(project.deleteBlocks(blocks->id()));
    QVERIFY(blocks.isNull());
    QVERIFY(project.blockLists().isEmpty());
}

void TestProject::deleteUnknownIds()
{
    Project project;
    const auto palette = project.createPalette(BlankPalette, "P");
    const auto tiles = project.createTileSet("T", palette->id(), 4);
    const auto bank = project.createSpriteBank(Lumivex::FourBit, "S", QUuid());
    const auto map = project.createMap("M", QUuid(), QSize(1, 1));
    const auto blocks = project.createBlockList("B", QUuid());

    // Without a scratch palette the null id is still nobody's palette.
    for (const QUuid &id : {QUuid(), QUuid::createUuid(), bank->id()}) {
        QVERIFY(project.deletePalette(id));
        QVERIFY(project.deleteTileSet(id));
        QVERIFY(project.deleteBlocks(id));
        QVERIFY(project.deleteMap(id));
    }
    // A map's id passed to deleteSpriteBank is equally harmless.
    QVERIFY(project.deleteSpriteBank(map->id()));
    QVERIFY(palette && tiles && bank && map && blocks);
    QCOMPARE(project.palettes().size(), 1);
    QCOMPARE(project.tileSets().size(), 1);
    QCOMPARE(project.spriteBanks().size(), 1);
    QCOMPARE(project.maps().size(), 1);
    QCOMPARE(project.blockLists().size(), 1);
}

void TestProject::tileEditsReachMapsAndBlocks()
{
    Project project;
    const auto tiles = project.createTileSet("T", QUuid(), 8);
    const auto unrelated = project.createTileSet("U", QUuid(), 8);
    const auto blocks = project.createBlockList("B", tiles->id());
    const auto first = project.createMap("First", tiles->id(), QSize(5, 1));
    const auto second = project.createMap("Second", tiles->id(), QSize(5, 1));
    // Bystander uses an unrelated tile set and must never change; first and second must both
    // follow tiles in both layers.
    const auto bystander = project.createMap("Bystander", unrelated->id(), QSize(5, 1));

    const QList<int> start = {1, 2, 3, 4, 5};
    for (const auto &map : {first, second, bystander}) {
        for (int x = 0; x < start.size(); ++x) {
            map->setTile(QPoint(x, 0), cell(start.at(x)));
            map->objectLayer()->setTile(QPoint(x, 0), cell(start.at(x)));
        }
    }
    const auto block = blocks->addAnimation("Door");
    block->addFrame();
    block->setWidth(5);
    for (int column = 0; column < start.size(); ++column)
        block->frame(0)->setCellIndex(0, column, start.at(column));

    // Checks both maps' layers and the block against the same expected row, and checks that the
    // bystander still holds the starting row.
    auto check = [&](const QList<int> &expected, const QList<int> &blockCells) {
        for (const auto &map : {first, second}) {
            QCOMPARE(rowIndices(map->tileLayer()), expected);
            QCOMPARE(rowIndices(map->objectLayer()), expected);
        }
        QCOMPARE(rowIndices(bystander->tileLayer()), start);
        QCOMPARE(frameIndices(block), blockCells);
    };

    // Block cells follow every insert, delete and move as map cells do.
    tiles->insertTile(3);
    check({1, 2, 4, 5, 6}, {1, 2, 4, 5, 6});
    // The deleted tile's cells become 0 and higher indices shift down: {1, 2, 4, 5, 6} becomes {1,
    // 0, 3, 4, 5}.
    tiles->deleteTile(2);
    check({1, 0, 3, 4, 5}, {1, 0, 3, 4, 5});
    // Tile 1 moves to 4 and tiles 2 to 4 shift down one: {1, 0, 3, 4, 5} becomes {4, 0, 2, 3, 5}.
    tiles->moveTile(1, 4);
    check({4, 0, 2, 3, 5}, {4, 0, 2, 3, 5});
    // Tile 5 moves to 3 and tiles 3 and 4 shift up one: {4, 0, 2, 3, 5} becomes {5, 0, 2, 4, 3}.
    tiles->moveTile(5, 3);
    check({5, 0, 2, 4, 3}, {5, 0, 2, 4, 3});

    // A clone's layers follow the tile set like the original's.
    const auto copy = project.cloneMap(first->id());
    // Swapping 0 and 1 gives {5, 1, 2, 4, 3} in both the clone and the original.
    tiles->moveTile(0, 1);
    QCOMPARE(rowIndices(copy->tileLayer()), QList<int>({5, 1, 2, 4, 3}));
    QCOMPARE(rowIndices(first->tileLayer()), QList<int>({5, 1, 2, 4, 3}));
}

void TestProject::spriteEditsReachPlacedSprites()
{
    Project project;
    const auto bank = project.createSpriteBank(Lumivex::FourBit, "Hero", QUuid());
    // Each bank already holds one sprite, so seven more make eight, numbered 0 to 7.
    for (int i = 1; i < 8; ++i)
        bank->addSprite();
    QCOMPARE(bank->count(), 8);
    const auto otherBank = project.createSpriteBank(Lumivex::FourBit, "Other", QUuid());
    for (int i = 1; i < 8; ++i)
        otherBank->addSprite();
    const QUuid animation = QUuid::createUuid();

    // Per map, four single placements from bank, one from otherBank, and one animated placement
    // naming sprite 2 of bank.
    auto placeAll = [&](const QPointer<Map> &map) {
        for (int index : {2, 3, 5, 6})
            map->addSprite(placed(bank->id(), index));
        map->addSprite(placed(otherBank->id(), 2));
        map->addSprite(placed(bank->id(), 2, animation));
    };
    const auto first = project.createMap("First", QUuid(), QSize(4, 4));
    placeAll(first);

    // Sprite 2 moves to 5 and sprites 3 to 5 shift down one, so {2, 3, 5, 6} becomes {5, 2, 4, 6};
    // the other bank's 2 and the animated placement's 2 are not remapped.
    bank->moveSprite(2, 5);
    QCOMPARE(spriteIndices(first), QList<int>({5, 2, 4, 6, 2, 2}));

    // A map registered later is reached by later changes, whichever road it came by.
    auto *read = new Map("Read", &project);
    read->setLayers(new TileMap(4, 4, &project), new TileMap(4, 4, &project));
    project.addMap(read);
    placeAll(read);
    placeAll(first);

    // Placements of sprite 3 are removed and higher indices drop by one; first loses one entry of
    // its twelve, and read's {2, 3, 5, 6, 2, 2} becomes {2, 4, 5, 2, 2}.
    bank->deleteSprite(3);
    QCOMPARE(spriteIndices(first), QList<int>({4, 2, 3, 5, 2, 2, 2, 4, 5, 2, 2}));
    QCOMPARE(spriteIndices(read), QList<int>({2, 4, 5, 2, 2}));
    QCOMPARE(read->sprites().at(3).bank, otherBank->id());
    QCOMPARE(read->sprites().at(4).animation, animation);

    // The other bank's moves only touch its own sprites.
    otherBank->moveSprite(2, 0);
    // Only the other bank's placement changes: 2 moves to 0.
    QCOMPARE(spriteIndices(read), QList<int>({2, 4, 5, 0, 2}));

    // A bank registered by the reader's road, and twice, forwards each change once.
    auto *loaded = new SpriteBank(Lumivex::FourBit, &project);
    for (int i = 1; i < 4; ++i)
        loaded->addSprite();
    project.addSpriteBank(loaded);
    project.addSpriteBank(loaded);
    read->addSprite(placed(loaded->id(), 1));
    first->addSprite(placed(loaded->id(), 3));
    // Sprite 1 moves to 3 and 3 shifts to 2. Had the change been applied twice, read's 1 would end
    // at 2 rather than 3.
    loaded->moveSprite(1, 3);
    QCOMPARE(read->sprites().last().sprite, 3);
    QCOMPARE(first->sprites().last().sprite, 2);

    // A deleted map is no longer reached; a deleted bank forwards nothing more.
    QVERIFY(project.deleteMap(first->id()));
    // First is no longer registered; read's sprite 3 drops to 2 as sprite 0 goes.
    loaded->deleteSprite(0);
    QCOMPARE(read->sprites().last().sprite, 2);
    // A bank stays while a map places its sprites, single or animated.
    const QUuid bankId = bank->id();
    QVERIFY(!project.deleteSpriteBank(bankId));
    QVERIFY(bank);
    // The single placements still hold the bank, so the deletion is refused and read is listed as
    // its user.
    QCOMPARE(project.mapsUsingSpriteBank(bankId), QList<QPointer<Map>>({read}));
    QList<Map::PlacedSprite> others = read->sprites();
    others.removeIf([&](const Map::PlacedSprite &s) { return s.bank == bankId && s.animation.isNull(); });
    read->setSprites(others);
    // The animated placement alone still keeps the bank from being deleted; once it goes too, the
    // deletion succeeds.
    QVERIFY(!project.deleteSpriteBank(bankId));
    others.removeIf([&](const Map::PlacedSprite &s) { return s.bank == bankId; });
    read->setSprites(others);
    QVERIFY(project.deleteSpriteBank(bankId));
    QVERIFY(bank.isNull());
}

void TestProject::brokenReferences_data()
{
    // Each row names the fault to inject and the exact texts brokenReferences should report; an
    // empty list means nothing is broken.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("none") << "" << QStringList();
    QTest::newRow("sprite of a missing bank")
        << "bank" << QStringList{"Map \"Level\": the sprite at (16, 8) names a sprite bank that does not exist"};
    QTest::newRow("missing animation")
        << "animation"
        << QStringList{"Map \"Level\": the sprite at (16, 8) names an animation that sprite bank \"Heroes\" does "
                       "not hold"};
    QTest::newRow("sprite past the end")
        << "past end"
        << QStringList{"Map \"Level\": the sprite at (16, 8) names sprite 4 of sprite bank \"Heroes\", which holds 4"};
    QTest::newRow("no sprite")
        << "no sprite"
        << QStringList{"Map \"Level\": the sprite at (16, 8) names sprite -1 of sprite bank \"Heroes\", which holds 4"};
    QTest::newRow("missing block")
        << "block" << QStringList{"Map \"Level\": the block at cell (3, 4) names a block that does not exist"};
    QTest::newRow("block taken out for an undo")
        << "taken block" << QStringList{"Map \"Level\": the block at cell (0, 0) names a block that does not exist"};
    QTest::newRow("frame cells")
        << "frames"
        << QStringList{"Sprite bank \"Heroes\", animation \"Walk\": 2 frame cells name sprites the bank does not hold"};
}

// What names something the project does not hold is found, and dropped
// without touching what is sound around it.
void TestProject::brokenReferences()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, found);
    Project project;
    // The sound setup is a door block placed at (0, 0), a four-sprite bank with a three-column
    // Walk animation whose cells 3, 0 and 1 are valid, and a map with one single and one animated
    // placement.
    const auto tiles = project.createTileSet("T", QUuid(), 8);
    const auto blocks = project.createBlockList("Doors", tiles->id());
    const QPointer<TileAnimation> door = blocks->addAnimation("Door");
    door->addFrame();
    const auto bank = project.createSpriteBank(Lumivex::EightBit, "Heroes", QUuid());
    for (int i = 1; i < 4; ++i)
        bank->addSprite();
    const QPointer<SpriteAnim> walk = bank->addAnimation();
    walk->setName("Walk");
    walk->setWidth(3);
    walk->frame(0)->setCells({{{3, 0, false, false, false}, {0, 0, false, false, false}, {1, 0, false, false, false}}});
    const auto map = project.createMap("Level", tiles->id(), QSize(8, 8));
    map->addSprite(placed(bank->id(), 3));
    // An animated placement names sprite -1, yet with no fault nothing is reported, so such a
    // placement's sprite index is not checked.
    map->addSprite(placed(bank->id(), -1, walk->id()));
    map->placeAnimation(door, QPoint(0, 0));
    const Map::State sound = map->state();
    const Animation::State walkSound = walk->state();

    // The placement that carries the sprite faults sits at (16, 8), which the expected texts
    // quote, and is inserted second among the sprites.
    Map::PlacedSprite sprite = placed(bank->id(), 0);
    sprite.position = QPoint(16, 8);
    if (fault == "bank")
        sprite.bank = QUuid::createUuid();
    else if (fault == "animation")
        sprite.animation = QUuid::createUuid();
    else if (fault == "past end")
        sprite.sprite = 4;
    else if (fault == "no sprite")
        sprite.sprite = -1;
    QList<Map::PlacedSprite> sprites = map->sprites();
    sprites.insert(1, sprite);
    map->setSprites(sprites);
    if (fault == "block")
        map->addAnimation({QUuid::createUuid(), QRect(3, 4, 2, 2), 0, 0, 0});
    if (fault == "taken block")
        QVERIFY(blocks->takeAnimation(door->id()));
    if (fault == "frames")
        walk->frame(0)->setCells(
            {{{4, 0, false, false, false}, {0, 0, false, false, false}, {-1, 0, false, false, false}}});

    QStringList texts;
    for (const Project::BrokenReference &reference : project.brokenReferences())
        texts << reference.text;
    QCOMPARE(texts, found);

    // One dropped entry per problem found, after which nothing is reported.
    QCOMPARE(project.dropBrokenReferences().size(), found.size());
    QVERIFY(project.brokenReferences().isEmpty());
    QList<Map::PlacedSprite> kept = sound.sprites;
    // Sprite faults remove the inserted placement; other faults leave it with the sound ones.
    if (fault.isEmpty() || fault == "block" || fault == "taken block" || fault == "frames")
        kept.insert(1, sprite);
    QCOMPARE(map->sprites(), kept);
    QCOMPARE(map->stateWithoutCells().animations.size(), fault == "taken block" ? 0 : 1);
    // Dropping references never touches the tile cells.
    QVERIFY(map->state().tileCells == sound.tileCells);
    if (fault == "frames")
        QCOMPARE(frameIndicesOf(walk), QList<int>({0, 0, 0}));
    else
        QCOMPARE(walk->state(), walkSound);
}

void TestProject::destructionOrder()
{
    // Receives the destroyed connections and outlives everything the owner deletes.
    QObject witness;
    auto owner = std::make_unique<QObject>();
    auto *project = new Project(owner.get());
    const auto palette = project->createPalette(DefaultPalette, "P");
    const auto tiles = project->createTileSet("T", palette->id(), 8);
    const auto blocks = project->createBlockList("B", tiles->id());
    const auto block = blocks->addAnimation("Door");
    block->addFrame();
    const auto map = project->createMap("M", tiles->id(), QSize(6, 6));
    map->placeAnimation(block, QPoint(1, 1));
    const auto bank = project->createSpriteBank(Lumivex::FourBit, "S", palette->id());
    map->addSprite(placed(bank->id(), 0));
    const auto image = project->createImage(Lumivex::Layer2_256x192, "I", palette->id());
    project->setScratchPalette(palette);
    // A deleted map takes its layers with it.
    const auto gone = project->cloneMap(map->id());
    QPointer<TileMap> goneLayer = gone->tileLayer();
    QPointer<TileMap> goneObjects = gone->objectLayer();
    QVERIFY(project->deleteMap(gone->id()));
    QVERIFY(!goneLayer);
    QVERIFY(!goneObjects);

    QStringList order;
    auto follow = [&](QObject *object, const QString &name) {
        // The order log is captured by reference and the name by value, so each handler keeps its
        // own label.
        connect(object, &QObject::destroyed, &witness, [&order, name] { order << name; });
    };
    follow(map, "map");
    follow(tiles, "tile set");
    follow(palette, "palette");
    follow(bank, "sprite bank");
    follow(image, "image");
    follow(blocks, "block set");
    follow(map->tileLayer(), "layer");
    follow(map->objectLayer(), "layer");

    QPointer<TileMap> tileLayer = map->tileLayer();
    QPointer<TileMap> objectLayer = map->objectLayer();
    // Deleting the owner deletes the project and, with it, every document.
    owner.reset();

    // The map goes first, then the tile set, then the palette; the rest are compared sorted, since
    // their order is not fixed.
    QCOMPARE(order.mid(0, 3), QStringList({"map", "tile set", "palette"}));
    QStringList rest = order.mid(3);
    rest.sort();
    QCOMPARE(rest, QStringList({"block set", "image", "layer", "layer", "sprite bank"}));
    for (const QPointer<QObject> &pointer :
         {QPointer<QObject>(palette), QPointer<QObject>(tiles), QPointer<QObject>(blocks),
          QPointer<QObject>(block), QPointer<QObject>(map), QPointer<QObject>(bank),
          QPointer<QObject>(image), QPointer<QObject>(tileLayer), QPointer<QObject>(objectLayer)})
        QVERIFY(pointer.isNull());
}

LUMIVEX_TEST_MAIN(TestProject)

} // namespace tst_project

#include "tst_project.moc"
