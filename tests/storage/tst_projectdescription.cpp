/*
 * Checks how a project's description, the "project.json" entry, is read into a Project and written
 * back, along with the entries it names by id: "tileset/<id>.png", "tilemap/<id>",
 * "sprite/<id>.png" and "images/<id>.png". Most tests fill a Reading, which is an in-memory map of
 * entries plus a reader function that records each name it is asked for. They then call
 * readProject and check the project, the names asked for and the exact error text. Other tests
 * call the per-kind readers with a ProjectReading budget, or call the writers and
 * projectDescriptionKey directly. The cases cover id parsing and repair, defaults, masking of
 * palette offsets, the limits on placements and budgets, and the message for each kind of damaged
 * value.
 */
#include "projectfixture.h"

#include "storage/itemdescription.h"
#include "storage/pngentry.h"
#include "storage/projectdescription.h"
#include "tests/testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

namespace tst_projectdescription {

using Entries = QMap<QString, QByteArray>;

namespace {

// The braced text of the null id. Tests expect it wherever an id is missing or unset, and an image
// without an id reads its pixels from the entry named with it.
const QString NullText = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

// Encodes a strip of 8 by 8 tiles stacked top to bottom, 8 pixels wide and 8 pixels tall per tile,
// so strip(4) is pattern(8, 32, 4, 16). With no tiles the image is 1 pixel tall rather than 0.
QByteArray strip(int tiles)
{
    return encodePng(Fixture::pattern(8, tiles == 0 ? 1 : 8 * tiles, tiles, 16));
}

// Serializes a width by height tile map in which only the cell at (0, 0) is set, to tile 3 with
// the given palette offset. This is what a "tilemap/<id>" entry holds, and the map takes its size
// from it, so cellStream(6, 5) reads as a 6 by 5 map.
QByteArray cellStream(int width, int height, int offset = 0)
{
    TileMap map(width, height);
    TileMap::TileData cell;
    cell.index = 3;
    cell.paletteOffset = offset;
    cell.set = true;
    map.setTile(QPoint(0, 0), cell);
    return map.toByteArray(map.rect());
}

// A random id as text; QUuid::createUuid gives a new one on each call, so entry names built from
// it don't clash within a test.
QString newId()
{
    return Fixture::id(QUuid::createUuid());
}

// Reads a description with the given entries into a fresh project.
struct Reading
{
    // Each Reading starts from an empty project. Reading adds to it, and whatever was read before
    // a failure stays, which several tests check.
    std::unique_ptr<Project> project = std::make_unique<Project>();
    // Maps entry names to bytes. Tests insert the PNGs and map streams first; read adds
    // "project.json" last, replacing any earlier one.
    Entries entries;
    // Every name the reader was asked for, in order and with repeats, so a test can count the
    // requests for one entry or show that an entry was never reached.
    QStringList asked;
    // Filled by the reading code when it fails; tests compare the whole message.
    QString error;

    // Writes root as the description entry and reads the project through reader(), returning
    // readProject's result with any message left in error.
    bool read(const QJsonObject &root)
    {
        entries.insert(QStringLiteral("project.json"), QJsonDocument(root).toJson());
        return readProject(project.get(), reader(), error);
    }

    // The returned function captures this, so it must not outlive the Reading. An unknown name
    // gives an empty QByteArray, which is how a missing entry reaches the reading code.
    EntryReader reader()
    {
        return [this](const QString &name) {
            asked << name;
            return entries.value(name);
        };
    }
};

// The least a tile set needs in a description: an id, a name and a tile count. Its pixels come
// from the "tileset/<id>.png" entry.
QJsonObject tileSetObject(const QString &id, int count, const QString &name = QStringLiteral("Tiles"))
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("count"), count}};
}

// A map with only an id and a name; its cells come from the "tilemap/<id>" entry.
QJsonObject mapObject(const QString &id, const QString &name = QStringLiteral("Level"))
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

// One frame cell as the description holds it: a tile index and a palette offset.
QJsonObject cellObject(int index, int offset = 0)
{
    return QJsonObject{{QStringLiteral("index"), index}, {QStringLiteral("offset"), offset}};
}

} // namespace

// Each private slot is one QTest case. A slot ending in _data adds the rows that QFETCH hands to
// the slot of the same name, and that slot runs once per row.
class TestProjectDescription : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idRules_data();
    void idRules();
    void defaultsOfAnEmptyDescription_data();
    void defaultsOfAnEmptyDescription();
    void writerLeavesOpenDocumentsOut();
    void keyTellsApartWhatTheTextDoes_data();
    void keyTellsApartWhatTheTextDoes();
    void paletteColours();
    void imageWithoutId();
    void tileSetCountsAndOffsets();
    void tileSetFailureStopsTheReading();
    void scratchPaletteFallback();
    void mapPlacements();
    void placesAtTheEdges_data();
    void placesAtTheEdges();
    void mapCellsAndLinks();
    void cellsUnderPlacedBlocks_data();
    void cellsUnderPlacedBlocks();
    void spriteBankOffsets();
    void frames();
    void repeatedIdsGetFreshOnes();
    void idsAreUniquePerKind();
    void descriptionBoundCoversTheLargestProject();
    void sharedEntryCountsAgainstOneBudget_data();
    void sharedEntryCountsAgainstOneBudget();
    void itemsWithoutDataAreCapped();
    void damagedValuesRefuseTheFile_data();
    void damagedValuesRefuseTheFile();
};

// Rows for readUuid and readId. Values that are not text read as the null id from readUuid but as
// a new random id from readId. Text that is no id, empty text included, reads as null from both.
// An id reads with or without braces and is written back with them.
void TestProjectDescription::idRules_data()
{
    const QString known = QStringLiteral("{12345678-aaaa-bbbb-cccc-1234567890ab}");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("fresh");   // "random" for a new id each time
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << NullText << QStringLiteral("random");
    QTest::newRow("number") << QJsonValue(42) << NullText << QStringLiteral("random");
    QTest::newRow("object") << QJsonValue(QJsonObject()) << NullText << QStringLiteral("random");
    QTest::newRow("text that is no id") << QJsonValue(QStringLiteral("castle")) << NullText << NullText;
    QTest::newRow("empty text") << QJsonValue(QString()) << NullText << NullText;
    QTest::newRow("id") << QJsonValue(known) << known << known;
    // mid(1, 36) takes the 36 characters between the braces of the 38-character text.
    QTest::newRow("id without braces") << QJsonValue(known.mid(1, 36)) << known << known;
}

void TestProjectDescription::idRules()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, plain);
    QFETCH(QString, fresh);
    // idText writes the null id as NullText, so every null result in the plain column compares as
    // that text.
    QCOMPARE(idText(readUuid(value)), plain);
    if (fresh == QLatin1String("random")) {
        const QUuid first = readId(value);
        QVERIFY(!first.isNull());
        // A second call must give another id, so readId makes a new one on each call rather than
        // reusing one.
        QVERIFY(readId(value) != first);
    } else {
        QCOMPARE(idText(readId(value)), fresh);
    }
}

// A missing, zero or later format version all read an empty description without complaint.
void TestProjectDescription::defaultsOfAnEmptyDescription_data()
{
    QTest::addColumn<QJsonValue>("version");
    QTest::newRow("no version") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("version 0") << QJsonValue(0);
    QTest::newRow("version 2") << QJsonValue(2);
}

// An empty root must give a project with no name, a null id, a 320 by 256 screen, a play area
// covering that screen, and no items of any kind.
void TestProjectDescription::defaultsOfAnEmptyDescription()
{
    QFETCH(QJsonValue, version);
    Reading reading;
    QJsonObject root;
    if (!version.isUndefined())
        root.insert(QStringLiteral("formatVersion"), version);
    QVERIFY(reading.read(root));
    Project *project = reading.project.get();
    QCOMPARE(project->name(), QString());
    QVERIFY(project->id().isNull());
    QCOMPARE(project->screenSize(), QSize(320, 256));
    QCOMPARE(project->playArea(), QRect(0, 0, 320, 256));
    QVERIFY(project->scratchPaletteId().isNull());
    QVERIFY(project->openDocuments().isEmpty());
    QVERIFY(project->palettes().isEmpty() && project->tileSets().isEmpty() && project->maps().isEmpty());
    QVERIFY(project->spriteBanks().isEmpty() && project->images().isEmpty() && project->blockLists().isEmpty());
    // A successful read leaves no message behind.
    QVERIFY(reading.error.isEmpty());
}

void TestProjectDescription::writerLeavesOpenDocumentsOut()
{
    Project project;
    project.setOpenDocuments({QStringLiteral("a")});
    // The second argument decides whether the list of open documents is written; the two texts are
    // compared only on that key.
    const QJsonObject with = QJsonDocument::fromJson(writeProjectJson(&project, true)).object();
    const QJsonObject without = QJsonDocument::fromJson(writeProjectJson(&project, false)).object();
    QCOMPARE(with.value(QStringLiteral("opendocuments")).toArray(), QJsonArray{QStringLiteral("a")});
    QVERIFY(!without.contains(QStringLiteral("opendocuments")));
    // Even an empty project writes each item list as an array.
    for (const QString &key : {QStringLiteral("palettes"), QStringLiteral("tilesets"), QStringLiteral("maps"),
                               QStringLiteral("mapObjects"), QStringLiteral("sprites"), QStringLiteral("images")})
        QVERIFY(without.value(key).isArray());
}

// The key changes with the text, even where only the parting of texts or
// lists moves, and comes back with it.
void TestProjectDescription::keyTellsApartWhatTheTextDoes_data()
{
    // Each row gives two placements that a key joining the names alone would confuse. "ab","c" and
    // "a","bc" both join to "abc". The same two names may sit on one map or be split over both. A
    // sprite with an empty name stands against no sprite at all.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");

    // Names of the sprites placed on two maps, the maps parted by "|".
    QTest::newRow("texts split differently") << QStringList{"ab", "c", "|"} << QStringList{"a", "bc", "|"};
    QTest::newRow("item moved to the next list") << QStringList{"a", "a", "|"} << QStringList{"a", "|", "a"};
    QTest::newRow("empty text or none") << QStringList{"", "|"} << QStringList{"|"};
}

void TestProjectDescription::keyTellsApartWhatTheTextDoes()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);

    Project project;
    const QPointer<Palette> palette = project.createPalette(BlankPalette, QStringLiteral("Colours"));
    const QPointer<TileSet> tiles = project.createTileSet(QStringLiteral("Tiles"), palette->id(), 1);
    const QList<QPointer<Map>> maps{project.createMap(QStringLiteral("One"), tiles->id(), QSize(2, 2)),
                                    project.createMap(QStringLiteral("Two"), tiles->id(), QSize(2, 2))};
    // Turns a list of names into the sprites of the two maps. Names before the "|" go to the first
    // map and names after it to the second, and each sprite carries only its name.
    const auto place = [&project, &maps](const QStringList &names) {
        // In the project's order of maps, which is the description's.
        QList<QPointer<Map>> ordered = project.maps();
        QCOMPARE(ordered.size(), maps.size());
        // Two lists are made whatever the names hold, so a map with no names of its own is cleared
        // rather than left with the sprites of the last call.
        QList<QList<Map::PlacedSprite>> lists(2);
        int at = 0;
        for (const QString &name : names) {
            if (name == QLatin1String("|")) {
                ++at;
                continue;
            }
            Map::PlacedSprite sprite;
            sprite.name = name;
            lists[at].append(sprite);
        }
        // Both maps are always set, so calling place again replaces every earlier placement.
        for (int m = 0; m < 2; ++m)
            ordered[m]->setSprites(lists.at(m));
    };

    // Text and key must both change when the placements change, and both must come back byte for
    // byte when the first placements return.
    place(first);
    const QByteArray firstText = writeProjectJson(&project, false);
    const QByteArray firstKey = projectDescriptionKey(&project);
    place(second);
    QVERIFY(writeProjectJson(&project, false) != firstText);
    QVERIFY(projectDescriptionKey(&project) != firstKey);
    place(first);
    QCOMPARE(writeProjectJson(&project, false), firstText);
    QCOMPARE(projectDescriptionKey(&project), firstKey);
}

void TestProjectDescription::paletteColours()
{
    QJsonArray many;
    // 300 colours, each with bit 16 set. The palette keeps 256, and raw(i) must equal i, so the
    // entries past 256 are dropped and each colour keeps only its low 16 bits; 0x10005 reads as 5.
    for (int i = 0; i < 300; ++i)
        many.append(i + 0x10000);   // only the low 16 bits count
    const QJsonArray few = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Reading reading;
    QVERIFY(reading.read(QJsonObject{
        {QStringLiteral("palettes"),
         QJsonArray{
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Many")}, {QStringLiteral("colours"), many}},
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Few")},
                         {QStringLiteral("colours"), few},
                         {QStringLiteral("transparency_index"), 3}},
         }}}));
    // Palettes without an id each get one, so neither id is null.
    QCOMPARE(reading.project->palettes().size(), 2);
    for (const QPointer<Palette> &palette : reading.project->palettes()) {
        QVERIFY(!palette->id().isNull());
        if (palette->name() == QLatin1String("Many")) {
            // With no "transparency_index" key the index reads as -1.
            QCOMPARE(palette->transparencyIndex(), -1);
            for (int i = 0; i < 256; ++i)
                QCOMPARE(int(palette->raw(i)), i);
        } else {
            QCOMPARE(palette->transparencyIndex(), 3);
            // Ten colours fill raw entries 0 to 9 in order, so entry 9 holds the tenth value, 10,
            // and every entry after them is 0.
            QCOMPARE(int(palette->raw(9)), 10);
            QCOMPARE(int(palette->raw(10)), 0);
            QCOMPARE(int(palette->raw(255)), 0);
        }
    }
}

// Its pixels are under the null id's entry, but the null id is the scratch
// picture's undo key: once read, the image gets an id of its own.
void TestProjectDescription::imageWithoutId()
{
    Reading reading;
    // Both images read their pixels from this one entry, since neither has an id in the
    // description.
    reading.entries.insert(QStringLiteral("images/%1.png").arg(NullText), encodePng(Fixture::pattern(128, 96, 4)));
    // Type 3 reads as LoRes_128x96. The palette id names no palette in the file, so the image
    // reads with no palette rather than failing.
    const QJsonObject image{{QStringLiteral("name"), QStringLiteral("Lo")},
                            {QStringLiteral("type"), 3},
                            {QStringLiteral("palette"), newId()}};
    QVERIFY(reading.read(QJsonObject{{QStringLiteral("images"), QJsonArray{image, image}}}));
    // Each image asks for the entry on its own, so it is requested twice.
    QCOMPARE(reading.asked.count(QStringLiteral("images/%1.png").arg(NullText)), 2);
    const QList<QPointer<Image>> images = reading.project->images();
    QCOMPARE(images.size(), 2);
    // Neither image keeps the null id, and the two new ids differ.
    QVERIFY(!reading.project->image(QUuid()));
    QVERIFY(images.at(0)->id() != images.at(1)->id());
    for (const QPointer<Image> &read : images) {
        QVERIFY(!read->id().isNull());
        QCOMPARE(read->mode(), Lumivex::LoRes_128x96);
        QVERIFY(!read->palette());
        QCOMPARE(Fixture::pixels(read->image()), Fixture::pixels(Fixture::pattern(128, 96, 4)));
    }
}

void TestProjectDescription::tileSetCountsAndOffsets()
{
    // Three tile sets. "Tiles" has per-tile offsets, "WithTiles" is a copy of it with a "tiles"
    // list and a new id, and "Empty" has no tiles.
    const QString id = newId();
    const QString empty = newId();
    QJsonObject tiles = tileSetObject(id, 4);
    tiles.insert(QStringLiteral("hires"), true);
    // Six offsets for four tiles; the count still reads as 4. The fourth offset, 20, is masked to
    // its low four bits: 20 & 15 = 4.
    tiles.insert(QStringLiteral("offsets"), QJsonArray{1, 2, 3, 20, 5, 6});
    QJsonObject withTiles = tiles;
    withTiles.insert(QStringLiteral("id"), newId());
    withTiles.insert(QStringLiteral("name"), QStringLiteral("WithTiles"));
    // Only the first of the six tile objects has values. The others are empty and read as 0 in
    // every field.
    withTiles.insert(QStringLiteral("tiles"),
                     QJsonArray{QJsonObject{{QStringLiteral("offset"), 9}, {QStringLiteral("attributes"), 0x81},
                                            {QStringLiteral("value"), -7}},
                                QJsonObject{}, QJsonObject{}, QJsonObject{}, QJsonObject{}, QJsonObject{}});
    Reading reading;
    reading.entries.insert(QStringLiteral("tileset/%1.png").arg(id), strip(4));
    // withTiles carries its own id, so its pixels need an entry of their own.
    reading.entries.insert(QStringLiteral("tileset/%1.png").arg(withTiles.value(QStringLiteral("id")).toString()),
                           strip(4));
    // The empty set gets a strip too; strip(0) is a 1-pixel-tall image.
    reading.entries.insert(QStringLiteral("tileset/%1.png").arg(empty), strip(0));
    QVERIFY(reading.read(QJsonObject{
        {QStringLiteral("tilesets"), QJsonArray{tiles, withTiles, tileSetObject(empty, 0, QStringLiteral("Empty"))}}}));
    QCOMPARE(reading.project->tileSets().size(), 3);
    for (const QPointer<TileSet> &set : reading.project->tileSets()) {
        if (set->name() == QLatin1String("Empty")) {
            QCOMPARE(set->count(), 0);
            continue;
        }
        QCOMPARE(set->count(), 4);
        // "hires" was copied into withTiles with the rest, so both four-tile sets are high
        // resolution, and neither names a palette.
        QVERIFY(set->isHiRes());
        QVERIFY(!set->palette());
        // Tile 1 is the second 8 by 8 square of the strip, rows 8 to 15 of the pattern that
        // strip(4) encodes.
        QCOMPARE(Fixture::pixels(*set->image(1)), Fixture::pixels(Fixture::pattern(8, 32, 4, 16).copy(0, 8, 8, 8)));
        if (set->name() == QLatin1String("Tiles")) {
            // An offset outside a 4-bit bank is masked.
            QCOMPARE(set->tile(0)->offset(), 1);
            // The fourth offset, 20, reads as 4.
            QCOMPARE(set->tile(3)->offset(), 4);
        } else {
            // "tiles" is read after "offsets" and wins; missing keys are 0.
            QCOMPARE(set->tile(0)->offset(), 9);
            QCOMPARE(set->tile(0)->attributes(), 0x81);
            QCOMPARE(set->tile(0)->value(), -7);
            // Tile 3's empty object gives offset 0, not the 4 from "offsets". The list of tiles
            // replaces the offsets of every tile, not only those with a value.
            QCOMPARE(set->tile(3)->offset(), 0);
        }
    }
}

void TestProjectDescription::tileSetFailureStopsTheReading()
{
    // Only the first and third sets get a strip. The second's entry is missing, so the reader
    // gives empty bytes for it.
    const QString first = newId();
    const QString second = newId();
    const QString third = newId();
    Reading reading;
    reading.entries.insert(QStringLiteral("tileset/%1.png").arg(first), strip(2));
    reading.entries.insert(QStringLiteral("tileset/%1.png").arg(third), strip(2));
    QVERIFY(!reading.read(QJsonObject{
        {QStringLiteral("tilesets"), QJsonArray{tileSetObject(first, 2, QStringLiteral("A")),
                                                tileSetObject(second, 2, QStringLiteral("B")),
                                                tileSetObject(third, 2, QStringLiteral("C"))}}}));
    // The message names the entry that failed, built from the second set's id.
    QCOMPARE(reading.error, QStringLiteral("Failed to load tile set tileImage \"tileset/%1.png\" from project file").arg(second));
    // The first set stays in the project and the second is not added. The third's strip is never
    // asked for, because reading stops at the first failure.
    QCOMPARE(reading.project->tileSets().size(), 1);
    QCOMPARE(reading.project->tileSets().first()->name(), QStringLiteral("A"));
    QVERIFY(!reading.asked.contains(QStringLiteral("tileset/%1.png").arg(third)));
}

void TestProjectDescription::scratchPaletteFallback()
{
    // The key holds a random id that no palette has, yet the palette's id is what reads: a key
    // naming no palette falls back to the file's palette when there is one.
    const QString id = newId();
    Reading withPalette;
    QVERIFY(withPalette.read(QJsonObject{
        {QStringLiteral("scratchPalette"), newId()},
        {QStringLiteral("palettes"), QJsonArray{QJsonObject{{QStringLiteral("id"), id}}}}}));
    QCOMPARE(idText(withPalette.project->scratchPaletteId()), id);

    // With no palettes at all, an id that names none is kept as written.
    const QString dangling = newId();
    Reading without;
    QVERIFY(without.read(QJsonObject{{QStringLiteral("scratchPalette"), dangling}}));
    QCOMPARE(idText(without.project->scratchPaletteId()), dangling);

    // A file written before the key existed takes the first palette; the null
    // id is a scratch picture saved without one, and it stays without.
    const QJsonArray palettes{QJsonObject{{QStringLiteral("id"), id}}};
    Reading older;
    QVERIFY(older.read(QJsonObject{{QStringLiteral("palettes"), palettes}}));
    QCOMPARE(idText(older.project->scratchPaletteId()), id);
    // The null id written as text stays null, even with a palette to fall back to.
    Reading none;
    QVERIFY(none.read(QJsonObject{{QStringLiteral("scratchPalette"), idText(QUuid())},
                                  {QStringLiteral("palettes"), palettes}}));
    QVERIFY(none.project->scratchPaletteId().isNull());
}

void TestProjectDescription::mapPlacements()
{
    const QString id = newId();
    QJsonObject map = mapObject(id);
    // The first placed block is an empty object and gives no placement; only the sized one reads.
    map.insert(QStringLiteral("animations"),
               QJsonArray{QJsonObject{},
                          QJsonObject{{QStringLiteral("id"), newId()}, {QStringLiteral("x"), 2}, {QStringLiteral("y"), 1},
                                      {QStringLiteral("width"), 4}, {QStringLiteral("height"), 3}}});
    // One sprite has only a name. The other has a sprite number and an offset of 21, which reads
    // masked to 21 & 15 = 5.
    map.insert(QStringLiteral("sprites"),
               QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Only a name")}},
                          QJsonObject{{QStringLiteral("sprite"), 4}, {QStringLiteral("paletteOffset"), 21}}});
    Reading reading;
    reading.entries.insert(QStringLiteral("tilemap/%1").arg(id), cellStream(10, 8));
    QVERIFY(reading.read(QJsonObject{{QStringLiteral("maps"), QJsonArray{map}}}));

    const QPointer<Map> read = reading.project->maps().first();
    const auto placements = read->animatedBlocks()->placements();
    QCOMPARE(placements.size(), 1);
    // QRect built from two corners includes both. So x 2 with width 4 ends at column 5, and y 1
    // with height 3 ends at row 3.
    QCOMPARE(placements.first()->area(), QRect(QPoint(2, 1), QPoint(5, 3)));

    Map::PlacedSprite named;
    // A sprite without a sprite number reads -1 and must compare equal to a default sprite holding
    // that name and -1.
    named.sprite = -1;
    named.name = QStringLiteral("Only a name");
    QCOMPARE(read->sprites().size(), 2);
    QCOMPARE(read->sprites().at(0), named);
    QCOMPARE(read->sprites().at(1).sprite, 4);
    QCOMPARE(read->sprites().at(1).paletteOffset, 5);

    // Written back, the area gives the same numbers.
    const QJsonObject written = writeMap(read).value(QStringLiteral("animations")).toArray().first().toObject();
    QCOMPARE(written.value(QStringLiteral("x")).toInt(), 2);
    QCOMPARE(written.value(QStringLiteral("y")).toInt(), 1);
    QCOMPARE(written.value(QStringLiteral("width")).toInt(), 4);
    QCOMPARE(written.value(QStringLiteral("height")).toInt(), 3);
}

// Placed blocks (in cells) and sprites (in map pixels) load as far from their
// map as twice the widest map, either way; one step farther refuses the file,
// as does the end of int, where drawing them would overflow.
void TestProjectDescription::placesAtTheEdges_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("problem");   // empty when the file loads
    // The messages below hold the limits as numbers, so these must be 131072 cells and 1048576
    // pixels for the rows to match.
    constexpr int cell = int(ProjectLimits::MaxPlacedCell);
    constexpr int pixel = int(ProjectLimits::MaxPlacedPixel);
    constexpr int last = std::numeric_limits<int>::max();
    constexpr int first = std::numeric_limits<int>::min();
    // farCell and farPixel are for a coordinate that is itself too far. reach is for a block whose
    // corner is in range but whose corner plus size is not.
    const QString farCell = QStringLiteral(R"("%1" of placed block 1 of map "Level" is %2, farther than 131072 cells from the map's corner)");
    const QString farPixel = QStringLiteral(R"("%1" of placed sprite 1 of map "Level" is %2, farther than 1048576 pixels from the map's corner)");
    const QString reach = QStringLiteral(R"("width" of placed block 1 of map "Level" is %1 and "height" %2 from %3, %4, reaching farther than 131072 cells from the map's corner)");

    // The rows start at the ends of int and then step to the limits. A block may end exactly at
    // the farthest cell, cell - 2 plus a width of 2, while cell - 1 plus 2 reaches one past it.
    // Left of the map, -cell is the last place allowed.
    QTest::newRow("block at the end of int") << "block" << QPoint(last - 1, last - 1) << QSize(2, 2) << farCell.arg("x").arg(last - 1);
    QTest::newRow("block at the start of int") << "block" << QPoint(0, first) << QSize(2, 2) << farCell.arg("y").arg(first);
    QTest::newRow("block ending at the farthest cell") << "block" << QPoint(cell - 2, cell - 2) << QSize(2, 2) << QString();
    QTest::newRow("block a cell past it") << "block" << QPoint(cell - 1, 0) << QSize(2, 2) << reach.arg(2).arg(2).arg(cell - 1).arg(0);
    QTest::newRow("block a cell past it below") << "block" << QPoint(0, cell - 1) << QSize(2, 2) << reach.arg(2).arg(2).arg(0).arg(cell - 1);
    QTest::newRow("block at the farthest cell left") << "block" << QPoint(-cell, -cell) << QSize(2, 2) << QString();
    QTest::newRow("block a cell past it left") << "block" << QPoint(-cell - 1, 0) << QSize(2, 2) << farCell.arg("x").arg(-cell - 1);
    // A width of INT_MAX from x 1 would overflow int if added. The row expects the reach message,
    // so the check must not wrap.
    QTest::newRow("block as wide as int") << "block" << QPoint(1, 0) << QSize(last, 1) << reach.arg(last).arg(1).arg(1).arg(0);
    // Sprites have no size, so only their position is checked, from minus to plus the pixel limit
    // inclusive.
    QTest::newRow("sprite at the end of int") << "sprite" << QPoint(last, 0) << QSize(0, 0) << farPixel.arg("x").arg(last);
    QTest::newRow("sprite at the start of int") << "sprite" << QPoint(0, first) << QSize(0, 0) << farPixel.arg("y").arg(first);
    QTest::newRow("sprite at the farthest pixel") << "sprite" << QPoint(pixel, pixel) << QSize(0, 0) << QString();
    QTest::newRow("sprite at the farthest pixel left") << "sprite" << QPoint(-pixel, -pixel) << QSize(0, 0) << QString();
    QTest::newRow("sprite a pixel past it") << "sprite" << QPoint(pixel + 1, 0) << QSize(0, 0) << farPixel.arg("x").arg(pixel + 1);
    QTest::newRow("sprite a pixel past it above") << "sprite" << QPoint(0, -pixel - 1) << QSize(0, 0) << farPixel.arg("y").arg(-pixel - 1);
}

void TestProjectDescription::placesAtTheEdges()
{
    QFETCH(QString, kind);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(QString, problem);
    const QString id = newId();
    QJsonObject map = mapObject(id);
    // Blocks get a width and height, sprites only x and y. The same object goes into the map's
    // "animations" or "sprites" list, by kind.
    QJsonObject placed{{QStringLiteral("x"), position.x()}, {QStringLiteral("y"), position.y()}};
    if (kind == QLatin1String("block")) {
        placed.insert(QStringLiteral("width"), size.width());
        placed.insert(QStringLiteral("height"), size.height());
    }
    map.insert(kind == QLatin1String("block") ? QStringLiteral("animations") : QStringLiteral("sprites"),
               QJsonArray{placed});
    Reading reading;
    // A 4 by 4 map for every row.
    reading.entries.insert(QStringLiteral("tilemap/%1").arg(id), cellStream(4, 4));
    const bool read = reading.read(QJsonObject{{QStringLiteral("maps"), QJsonArray{map}}});
    if (!problem.isEmpty()) {
        QVERIFY(!read);
        // Every refusal of a damaged value is wrapped in this one sentence, ending with a full
        // stop.
        QCOMPARE(reading.error, QStringLiteral("The project file is damaged: %1.").arg(problem));
        return;
    }
    QVERIFY2(read, qPrintable(reading.error));
    const QPointer<Map> loaded = reading.project->maps().first();
    // A loaded block keeps its corner and size exactly, and a sprite keeps its position.
    if (kind == QLatin1String("block"))
        QCOMPARE(loaded->animatedBlocks()->placements().first()->area(), QRect(position, size));
    else
        QCOMPARE(loaded->sprites().first().position, position);
}

void TestProjectDescription::mapCellsAndLinks()
{
    const QString id = newId();
    Reading reading;
    // The one set cell has palette offset 0x35, and 0x35 & 0xF = 5 is what reads back.
    reading.entries.insert(QStringLiteral("tilemap/%1").arg(id), cellStream(6, 5, 0x35));
    QVERIFY(reading.read(QJsonObject{{QStringLiteral("maps"), QJsonArray{mapObject(id)}}}));
    const QPointer<Map> map = reading.project->maps().first();
    QCOMPARE(idText(map->id()), id);
    // The map object has no "tileset" key, so the map has no tile set and writes the null id in
    // its place.
    QVERIFY(!map->tileSet());
    // Both layers take their size from the stream, 6 by 5.
    QCOMPARE(map->tileLayer()->size(), QSize(6, 5));
    QCOMPARE(map->objectLayer()->size(), QSize(6, 5));
    // These are the defaults for a map whose description gives none: tile layer shown, object
    // layer hidden, grid shown, and -1 for both tile indexes.
    QVERIFY(map->tileLayer()->isVisible());
    QVERIFY(!map->objectLayer()->isVisible());
    QVERIFY(map->gridVisible());
    QCOMPARE(map->tileTransparencyIndex(), -1);
    QCOMPARE(map->backgroundTileIndex(), -1);
    // A cell's palette offset outside a 4-bit bank is masked.
    QCOMPARE(map->tileLayer()->tileAt(QPoint(0, 0)).paletteOffset, 5);
    QCOMPARE(map->tileLayer()->tileAt(QPoint(0, 0)).index, 3);
    QCOMPARE(writeMap(map).value(QStringLiteral("tileset")).toString(), NullText);

    // A block set made with no tile set also writes the null id for "tiles".
    auto *blocks = new MapObjects(reading.project.get());
    QCOMPARE(writeMapObjects(blocks).value(QStringLiteral("tiles")).toString(), NullText);

    // The second map's stream is missing: its name is in the message, the first stays.
    const QString second = newId();
    Reading failing;
    // Only the first map's stream is present.
    failing.entries.insert(QStringLiteral("tilemap/%1").arg(id), cellStream(2, 2));
    QVERIFY(!failing.read(QJsonObject{
        {QStringLiteral("maps"), QJsonArray{mapObject(id), mapObject(second, QStringLiteral("Second"))}}}));
    // The message names the map by its name, not by its id.
    QCOMPARE(failing.error, QStringLiteral("Failed to load tile map anim for map Second"));
    // The first map, read before the failure, stays in the project.
    QCOMPARE(failing.project->maps().size(), 1);
}

void TestProjectDescription::cellsUnderPlacedBlocks_data()
{
    // Whether the map carries "keepsCellsUnderBlocks", and the tile index expected under the
    // placed block: 0 when the mark is missing or false, and the stream's 7 when it is true.
    QTest::addColumn<QJsonValue>("mark");
    QTest::addColumn<int>("under");   // the tile the cells under the block load with
    QTest::newRow("written before, without the mark") << QJsonValue(QJsonValue::Undefined) << 0;
    QTest::newRow("mark false") << QJsonValue(false) << 0;
    QTest::newRow("marked as this writer marks") << QJsonValue(true) << 7;
}

// A file written before the tile layer was kept under placed blocks loads as
// it always did, with tile 0 there; one that the writer marked loads the
// cells it holds. The object layer shows the block either way.
void TestProjectDescription::cellsUnderPlacedBlocks()
{
    QFETCH(QJsonValue, mark);
    QFETCH(int, under);
    const QString mapId = newId();
    const QString blockId = newId();
    QJsonObject map = mapObject(mapId);
    // One block of 2 by 1 at (1, 1), covering cells (1, 1) and (2, 1). Its id links it to the
    // "Door" animation below.
    map.insert(QStringLiteral("animations"),
               QJsonArray{QJsonObject{{QStringLiteral("id"), blockId}, {QStringLiteral("x"), 1}, {QStringLiteral("y"), 1},
                                      {QStringLiteral("width"), 2}, {QStringLiteral("height"), 1}}});
    if (!mark.isUndefined())
        map.insert(QStringLiteral("keepsCellsUnderBlocks"), mark);
    // The door's only frame holds tiles 4 and 5, which the object layer shows at the two covered
    // cells.
    const QJsonObject frame{{QStringLiteral("id"), newId()}, {QStringLiteral("tileData"), QJsonArray{cellObject(4), cellObject(5)}}};
    const QJsonObject door{{QStringLiteral("id"), blockId}, {QStringLiteral("name"), QStringLiteral("Door")},
                           {QStringLiteral("width"), 2}, {QStringLiteral("height"), 1},
                           {QStringLiteral("frames"), QJsonArray{frame}}};
    const QJsonObject blocks{{QStringLiteral("id"), newId()}, {QStringLiteral("name"), QStringLiteral("Blocks")},
                             {QStringLiteral("animations"), QJsonArray{door}}};
    TileMap cells(4, 3);
    // Every cell of the 4 by 3 stream is tile 7, so any other index after reading comes from the
    // block.
    cells.fill(cells.rect(), 7, false, false, false, true);
    Reading reading;
    reading.entries.insert(QStringLiteral("tilemap/%1").arg(mapId), cells.toByteArray(cells.rect()));
    QVERIFY(reading.read(QJsonObject{{QStringLiteral("maps"), QJsonArray{map}},
                                     {QStringLiteral("mapObjects"), QJsonArray{blocks}}}));

    const QPointer<Map> read = reading.project->maps().first();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const QPoint cell(x, y);
            // Only the two cells under the block depend on the row; every other cell keeps tile 7.
            const bool underBlock = QRect(1, 1, 2, 1).contains(cell);
            const TileMap::TileData expected{underBlock ? under : 7, false, false, false, 0, true};
            QVERIFY2(read->tileLayer()->tileAt(cell) == expected, qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
        }
    }
    QCOMPARE(read->objectLayer()->tileAt(QPoint(1, 1)).index, 4);
    QCOMPARE(read->objectLayer()->tileAt(QPoint(2, 1)).index, 5);
    // In every row the written map carries the mark as true, whichever way it was read.
    QCOMPARE(writeMap(read).value(QStringLiteral("keepsCellsUnderBlocks")), QJsonValue(true));
}

void TestProjectDescription::spriteBankOffsets()
{
    Project project;
    auto *bank = new SpriteBank(Lumivex::FourBit, &project);
    // Bytes 0xF0 and 0x01. Written as signed numbers, 0xF0 becomes -16.
    bank->setOffsets(QByteArray("\xF0\x01", 2));
    const QJsonObject written = writeSpriteBank(bank);
    QCOMPARE(written.value(QStringLiteral("offsets")).toArray(), QJsonArray({-16, 1}));

    // A copy of the written bank with its own id and an empty offsets list.
    QJsonObject emptyOffsets = written;
    const QString emptyId = newId();
    emptyOffsets.insert(QStringLiteral("id"), emptyId);
    emptyOffsets.insert(QStringLiteral("offsets"), QJsonArray());
    Reading reading;
    // Both banks read the same pixels, each under its own id.
    reading.entries.insert(QStringLiteral("sprite/%1.png").arg(idText(bank->id())), encodePng(bank->image()));
    reading.entries.insert(QStringLiteral("sprite/%1.png").arg(emptyId), encodePng(bank->image()));
    QVERIFY(reading.read(QJsonObject{{QStringLiteral("sprites"), QJsonArray{written, emptyOffsets}}}));
    // The offsets a newly made bank of the same depth has. An empty list reads as these, not as no
    // offsets.
    const SpriteBank fresh(Lumivex::FourBit);
    for (const QPointer<SpriteBank> &read : reading.project->spriteBanks()) {
        QCOMPARE(read->depth(), Lumivex::FourBit);
        if (read->id() == bank->id())
            QCOMPARE(read->offsets(), QByteArray("\xF0\x01", 2));
        else
            QCOMPARE(read->offsets(), fresh.offsets());
    }
}

void TestProjectDescription::frames()
{
    const QString bankId = newId();
    const QString blockFrame = newId();
    const QString spriteFrame = newId();
    // "Square" is 2 by 2 with three frames. The first has an id and three cells, the second is
    // empty, and the third repeats the first frame's id.
    const QJsonObject bank{
        {QStringLiteral("id"), bankId},
        {QStringLiteral("animations"),
         QJsonArray{
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Square")},
                         {QStringLiteral("width"), 2},
                         {QStringLiteral("height"), 2},
                         {QStringLiteral("frames"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), spriteFrame},
                                                 {QStringLiteral("anim"),
                                                  QJsonArray{cellObject(1), cellObject(2, 18), cellObject(3)}}},
                                     QJsonObject{}, QJsonObject{{QStringLiteral("id"), spriteFrame}}}}},
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Unsized")}},
         }}};
    // Block animations: "Unsized" has one frame with an id and no cells, and "Typed" has type 1.
    const QJsonObject blocks{
        {QStringLiteral("animations"),
         QJsonArray{
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Unsized")},
                         {QStringLiteral("frames"), QJsonArray{QJsonObject{{QStringLiteral("id"), blockFrame}}}}},
             QJsonObject{{QStringLiteral("name"), QStringLiteral("Typed")}, {QStringLiteral("type"), 1},
                         {QStringLiteral("width"), 1}, {QStringLiteral("height"), 1}},
         }}};
    Reading reading;
    reading.entries.insert(QStringLiteral("sprite/%1.png").arg(bankId), encodePng(Fixture::pattern(16, 32, 1)));
    QVERIFY(reading.read(QJsonObject{{QStringLiteral("sprites"), QJsonArray{bank}},
                                     {QStringLiteral("mapObjects"), QJsonArray{blocks}}}));

    for (const QPointer<SpriteAnim> &animation : reading.project->spriteBanks().first()->animations()) {
        if (animation->name() == QLatin1String("Square")) {
            // Three frames written, three read: the frame a new animation starts with is gone.
            QCOMPARE(animation->frameCount(), 3);
            // The id the file holds is kept; one missing or repeated is made anew.
            QCOMPARE(idText(animation->frame(0)->id()), spriteFrame);
            // The empty second frame and the third, whose id repeats the first's, both get new
            // ids. So the three ids differ and none is null.
            const QSet<QUuid> ids{animation->frame(0)->id(), animation->frame(1)->id(), animation->frame(2)->id()};
            QCOMPARE(ids.size(), 3);
            QVERIFY(!ids.contains(QUuid()));
            // Cells fill a frame row by row. The first two go to row 0 and the third to row 1,
            // column 0, while the fourth cell of the 2 by 2 frame stays default. Offset 18 reads
            // as 18 & 15 = 2.
            const AnimationFrame::Rows cells = animation->frame(0)->cells();
            QCOMPARE(cells.at(0).at(0).index, 1);
            QCOMPARE(cells.at(0).at(1).index, 2);
            QCOMPARE(cells.at(0).at(1).offset, 2);
            QCOMPARE(cells.at(1).at(0).index, 3);
            QCOMPARE(cells.at(1).at(1), AnimationFrame::Cell());
        } else {
            // A sprite animation with no size reads as 1 by 1, and with no frames it has none.
            QCOMPARE(animation->name(), QStringLiteral("Unsized"));
            QCOMPARE(animation->size(), QSize(1, 1));
            QCOMPARE(animation->frameCount(), 0);
        }
    }
    for (const QPointer<TileAnimation> &animation : reading.project->blockLists().first()->animations()) {
        if (animation->name() == QLatin1String("Unsized")) {
            // A block animation with no size reads as 0 by 0. It keeps its one frame, with the
            // written id and no cells.
            QCOMPARE(animation->size(), QSize(0, 0));
            QCOMPARE(animation->frameCount(), 1);
            QCOMPARE(idText(animation->frame(0)->id()), blockFrame);
            QVERIFY(animation->frame(0)->cells().isEmpty());
        } else {
            // Type 1 reads as HorizontalPlatform.
            QCOMPARE(animation->mapObjectType(), HorizontalPlatform);
        }
    }
}

void TestProjectDescription::repeatedIdsGetFreshOnes()
{
    const QString palette = newId();
    const QString tiles = newId();
    const QString map = newId();
    const QString bank = newId();
    const QString blocks = newId();
    const QString animation = newId();
    Reading reading;
    // Each entry is shared by the two items of its kind that repeat the id. Images have no id and
    // use the null id's entry.
    reading.entries.insert(QStringLiteral("tileset/%1.png").arg(tiles), strip(1));
    reading.entries.insert(QStringLiteral("tilemap/%1").arg(map), cellStream(2, 2));
    reading.entries.insert(QStringLiteral("sprite/%1.png").arg(bank), encodePng(Fixture::pattern(16, 16, 0)));
    reading.entries.insert(QStringLiteral("images/%1.png").arg(NullText), encodePng(Fixture::pattern(256, 192, 0)));
    const QJsonObject image{{QStringLiteral("name"), QStringLiteral("No id")}};
    const QJsonObject blockSet{
        {QStringLiteral("id"), blocks},
        {QStringLiteral("animations"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), animation}, {QStringLiteral("name"), QStringLiteral("One")}},
                    QJsonObject{{QStringLiteral("id"), animation}, {QStringLiteral("name"), QStringLiteral("Two")}}}}};
    // Every kind appears twice under one id, and the block set also repeats an animation id within
    // itself.
    QVERIFY(reading.read(QJsonObject{
        {QStringLiteral("palettes"), QJsonArray{QJsonObject{{QStringLiteral("id"), palette}},
                                                QJsonObject{{QStringLiteral("id"), palette}}}},
        {QStringLiteral("tilesets"), QJsonArray{tileSetObject(tiles, 1), tileSetObject(tiles, 1)}},
        {QStringLiteral("maps"), QJsonArray{mapObject(map), mapObject(map)}},
        {QStringLiteral("sprites"), QJsonArray{QJsonObject{{QStringLiteral("id"), bank}},
                                               QJsonObject{{QStringLiteral("id"), bank}}}},
        {QStringLiteral("images"), QJsonArray{image, image}},
        {QStringLiteral("mapObjects"), QJsonArray{blockSet, blockSet}},
    }));
    const Project *project = reading.project.get();
    // No item is dropped for its repeated id.
    QCOMPARE(project->palettes().size(), 2);
    QCOMPARE(project->tileSets().size(), 2);
    QCOMPARE(project->maps().size(), 2);
    QCOMPARE(project->spriteBanks().size(), 2);
    QCOMPARE(project->images().size(), 2);
    QCOMPARE(project->blockLists().size(), 2);
    // The first keeps its id.
    QVERIFY(project->palette(QUuid::fromString(palette)));
    QVERIFY(project->tileSet(QUuid::fromString(tiles)));
    QVERIFY(project->map(QUuid::fromString(map)));
    QVERIFY(project->spriteBank(QUuid::fromString(bank)));
    QVERIFY(project->blockList(QUuid::fromString(blocks)));
    // Block animations are unique across all block sets.
    QSet<QUuid> animations;
    // Two sets of two animations, all four written with one id. After reading there are four
    // distinct ids, the original among them.
    for (const QPointer<MapObjects> &set : project->blockLists()) {
        QCOMPARE(set->animations().size(), 2);
        for (const QPointer<TileAnimation> &block : set->animations())
            animations.insert(block->id());
    }
    QCOMPARE(animations.size(), 4);
    QVERIFY(animations.contains(QUuid::fromString(animation)));
}

// One id for a document of every kind, and for a block and a sprite animation:
// nothing is renamed, so every link holds.
void TestProjectDescription::idsAreUniquePerKind()
{
    // One id for a document of each kind, and a second id for both a block animation and a sprite
    // animation.
    const QString id = newId();
    const QString animation = newId();
    Reading reading;
    // Each kind's entry name has its own prefix, so one id gives four entries that don't clash.
    reading.entries.insert(QStringLiteral("tileset/%1.png").arg(id), strip(2));
    reading.entries.insert(QStringLiteral("tilemap/%1").arg(id), cellStream(8, 8));
    reading.entries.insert(QStringLiteral("sprite/%1.png").arg(id), encodePng(Fixture::pattern(16, 32, 0)));
    reading.entries.insert(QStringLiteral("images/%1.png").arg(id), encodePng(Fixture::pattern(256, 192, 0)));
    QJsonObject tiles = tileSetObject(id, 2);
    tiles.insert(QStringLiteral("palette"), id);
    QJsonObject map = mapObject(id);
    map.insert(QStringLiteral("tileset"), id);
    // The placed block and the placed sprite both point at the shared animation id. The sprite
    // also names its bank by the shared document id.
    map.insert(QStringLiteral("animations"), QJsonArray{QJsonObject{{QStringLiteral("id"), animation},
                                                                    {QStringLiteral("width"), 1},
                                                                    {QStringLiteral("height"), 1}}});
    map.insert(QStringLiteral("sprites"), QJsonArray{QJsonObject{{QStringLiteral("bank"), id},
                                                                 {QStringLiteral("animation"), animation}}});
    const QJsonObject frame{{QStringLiteral("tileData"), QJsonArray{cellObject(1)}}};
    QVERIFY(reading.read(QJsonObject{
        {QStringLiteral("palettes"), QJsonArray{QJsonObject{{QStringLiteral("id"), id}}}},
        {QStringLiteral("tilesets"), QJsonArray{tiles}},
        {QStringLiteral("maps"), QJsonArray{map}},
        {QStringLiteral("sprites"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("palette"), id},
                                {QStringLiteral("animations"), QJsonArray{QJsonObject{{QStringLiteral("id"), animation}}}}}}},
        {QStringLiteral("images"), QJsonArray{QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("palette"), id}}}},
        {QStringLiteral("mapObjects"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("tiles"), id},
                                {QStringLiteral("animations"),
                                 QJsonArray{QJsonObject{{QStringLiteral("id"), animation},
                                                        {QStringLiteral("width"), 1},
                                                        {QStringLiteral("height"), 1},
                                                        {QStringLiteral("frames"), QJsonArray{frame}}}}}}}},
    }));
    const Project *project = reading.project.get();
    const QUuid uuid = QUuid::fromString(id);
    const QPointer<Palette> palette = project->palette(uuid);
    const QPointer<TileSet> tileSet = project->tileSet(uuid);
    const QPointer<Map> readMap = project->map(uuid);
    const QPointer<SpriteBank> bank = project->spriteBank(uuid);
    const QPointer<Image> image = project->image(uuid);
    const QPointer<MapObjects> blocks = project->blockList(uuid);
    // Every kind keeps the one id, so each lookup finds its item.
    QVERIFY(palette && tileSet && readMap && bank && image && blocks);
    // Each link made by id resolves to the item of the right kind.
    QCOMPARE(tileSet->palette(), palette);
    QCOMPARE(readMap->tileSet(), tileSet);
    QCOMPARE(bank->palette(), palette);
    QCOMPARE(image->palette(), palette);
    QCOMPARE(blocks->tileSet(), tileSet);
    const QUuid animationId = QUuid::fromString(animation);
    // The block and sprite animations keep the same id, and both placements still name it.
    QCOMPARE(blocks->animations().first()->id(), animationId);
    QCOMPARE(bank->animations().first()->id(), animationId);
    QCOMPARE(readMap->animatedBlocks()->placements().first()->animationId(), animationId);
    QCOMPARE(readMap->sprites().first().animation, animationId);
    QCOMPARE(readMap->sprites().first().bank, uuid);
}

// The bound on "project.json" is the sum of what each unit of each budget can
// take; the writer must stay within those unit costs, or a project within the
// budgets could be saved and then refused.
void TestProjectDescription::descriptionBoundCoversTheLargestProject()
{
    using namespace ProjectLimits;
    Project project;
    // The project's own name is set at its widest before measuring starts.
    project.setName(QString(int(NameText), QLatin1Char('n')));
    QByteArray last = writeProjectJson(&project, true);
    // What the description grew by since the last call, in bytes and in values.
    auto grown = [&project, &last] {
        const QByteArray now = writeProjectJson(&project, true);
        const QPair<qint64, qint64> growth(now.size() - last.size(), jsonValueCount(now) - jsonValueCount(last));
        last = now;
        return growth;
    };
    // A step passes when both its bytes and its values stay within the given charge.
    auto within = [](QPair<qint64, qint64> growth, qint64 text, qint64 values) {
        return growth.first <= text && growth.second <= values;
    };

    // Every value at its widest.
    const QString name(int(NameText), QLatin1Char('n'));
    const QPointer<Palette> palette = project.createPalette(BlankPalette, name);
    // Every colour at 0xFFFF and no transparency index: the widest a palette writes.
    for (int i = 0; i < Palette::ColourCount; ++i)
        palette->loadRaw(i, 0xFFFF);
    palette->setTransparencyIndex(-1);
    QVERIFY(within(grown(), PaletteText + ItemText + NameText, PaletteValues + ItemValues));

    // Creating 64 tiles is charged one tile cost each, plus the set itself.
    const QPointer<TileSet> tiles = project.createTileSet(name, palette->id(), 64);
    QVERIFY(within(grown(), 64 * TileText + ItemText + NameText, 64 * TileValues + ItemValues));
    // Widening the tiles' values to their most characters adds text but no values, at most 64
    // bytes per tile.
    for (int i = 0; i < tiles->count(); ++i) {
        tiles->tile(i)->setOffset(15);
        tiles->tile(i)->setAttributes(-2147483647);
        tiles->tile(i)->setValue(-2147483647);
    }
    QVERIFY(within(grown(), 64 * 64, 0));
    last = writeProjectJson(&project, true);

    const QPointer<SpriteBank> bank = project.createSpriteBank(Lumivex::EightBit, name, palette->id());
    QVERIFY(within(grown(), ItemText + NameText, ItemValues));
    // clearFrames drops the frame a new animation starts with, so its cells are charged with the
    // frame added below and not here.
    const QPointer<SpriteAnim> animation = bank->addAnimation();
    animation->setName(name);
    animation->setDelay(-2147483647);
    animation->setSize(QSize(16, 16));
    animation->clearFrames();
    QVERIFY(within(grown(), ItemText + NameText, ItemValues));
    // A 16 by 16 frame of 256 cells, each at its widest index and offset.
    AnimationFrame::Rows rows(16, AnimationFrame::Row(16));
    for (AnimationFrame::Row &row : rows) {
        for (AnimationFrame::Cell &cell : row) {
            cell.index = -2147483647;
            cell.offset = 15;
        }
    }
    animation->addFrame()->setCells(rows);
    QVERIFY(within(grown(), 256 * FrameCellText + ItemText, 256 * FrameCellValues + ItemValues));

    const QPointer<Map> map = project.createMap(name, tiles->id(), QSize(2, 2));
    QVERIFY(within(grown(), ItemText + NameText, ItemValues));
    Map::PlacedSprite sprite;
    sprite.bank = bank->id();
    sprite.animation = animation->id();
    // Every number of the placed sprite is -2147483647, eleven characters each.
    sprite.sprite = sprite.startFrame = sprite.initialDelay = sprite.repeatDelay = -2147483647;
    sprite.position = QPoint(-2147483647, -2147483647);
    sprite.paletteOffset = 15;
    sprite.name = name;
    map->addSprite(sprite);
    QVERIFY(within(grown(), ItemText + NameText, ItemValues));

    const QPointer<MapObjects> blocks = project.createBlockList(name, tiles->id());
    QVERIFY(within(grown(), ItemText + NameText, ItemValues));
    const QPointer<TileAnimation> block = blocks->addAnimation(name);
    block->setSize(QSize(16, 16));
    block->setDelay(-2147483647);
    // A 16 by 16 block animation is charged for 256 frame cells along with the animation itself.
    QVERIFY(within(grown(), ItemText + NameText + 256 * FrameCellText, ItemValues + 256 * FrameCellValues));
    map->placeAnimation(block, QPoint(0, 0));
    // Placing the block on the map costs one item.
    QVERIFY(within(grown(), ItemText, ItemValues));

    project.createImage(Lumivex::Layer2_640x256, name, palette->id());
    QVERIFY(within(grown(), ItemText + NameText, ItemValues));

    // Text that packs values tightly is refused for its values alone.
    QByteArray packed("[0");
    // Starts from "[0" and adds ",0" until the size reaches twice the value limit plus 4. With a
    // limit of M, that is M + 1 further zeros: M + 2 numbers in 2M + 5 bytes.
    while (packed.size() < MaxDescriptionValues * 2 + 4)
        packed.append(",0");
    packed.append(']');
    // The text is under the byte limit, so only the value count can refuse it.
    QVERIFY(packed.size() < MaxDescriptionBytes);
    QVERIFY(!descriptionFits(packed));
    // The project built above, at its widest, still fits.
    QVERIFY(descriptionFits(writeProjectJson(&project, true)));
}

// Many documents may name one small entry; what they build together is capped,
// not only what each builds.
void TestProjectDescription::sharedEntryCountsAgainstOneBudget_data()
{
    // Each kind's budget, and the message given when it runs out.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("tile sets") << "tiles" << "The project file holds more tiles than can be loaded";
    QTest::newRow("maps") << "map cells" << "The project file holds more map cells than can be loaded";
    QTest::newRow("sprite banks") << "sprites" << "The project file holds more sprites than can be loaded";
}

void TestProjectDescription::sharedEntryCountsAgainstOneBudget()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString id = newId();
    Reading reading;
    // The budgets are passed to the per-kind readers directly, so a test can set one and watch it
    // fall.
    ProjectReading budgets;
    QJsonObject object{{QStringLiteral("id"), id}};
    std::function<bool()> read;
    qint64 *budget = nullptr;
    // Each kind reads one document whose entry holds 4 units: a strip of 4 tiles, a 2 by 2 map, or
    // a 16 by 64 sprite image.
    if (kind == QLatin1String("tiles")) {
        reading.entries.insert(QStringLiteral("tileset/%1.png").arg(id), strip(4));
        object = tileSetObject(id, 4);
        budget = &budgets.tiles;
        read = [&] { return readTileSet(reading.project.get(), object, reading.reader(), reading.error, budgets); };
    } else if (kind == QLatin1String("map cells")) {
        reading.entries.insert(QStringLiteral("tilemap/%1").arg(id), cellStream(2, 2));
        budget = &budgets.mapCells;
        // Map and sprite bank objects need only the id.
        read = [&] { return readMap(reading.project.get(), object, reading.reader(), reading.error, budgets); };
    } else {
        reading.entries.insert(QStringLiteral("sprite/%1.png").arg(id), encodePng(Fixture::pattern(16, 64, 0)));
        budget = &budgets.sprites;
        read = [&] { return readSpriteBank(reading.project.get(), object, reading.reader(), reading.error, budgets); };
    }
    *budget = 7;   // room for one document of 4, not for two
    // The first read takes 4 of the 7, leaving 3.
    QVERIFY(read());
    QCOMPARE(*budget, 3);
    // Reading the same entry again needs another 4. It fails and takes nothing, so 3 remain.
    QVERIFY(!read());
    QCOMPARE(reading.error, message);
    QCOMPARE(*budget, 3);
}

// A placed sprite or an empty frame is a few bytes of text but a whole object in memory.
void TestProjectDescription::itemsWithoutDataAreCapped()
{
    const QString id = newId();
    Reading reading;
    reading.entries.insert(QStringLiteral("tilemap/%1").arg(id), cellStream(2, 2));
    QJsonObject map = mapObject(id);
    // Three placed sprites, each an empty object, against a budget of two items.
    map.insert(QStringLiteral("sprites"), QJsonArray{QJsonObject(), QJsonObject(), QJsonObject()});
    ProjectReading budgets;
    budgets.items = 2;
    QVERIFY(!readMap(reading.project.get(), map, reading.reader(), reading.error, budgets));
    QCOMPARE(reading.error, QStringLiteral("The project file holds more items than can be loaded"));

    // Frames without cells use no cell budget, but still count.
    TileAnimation animation;
    animation.setSize(QSize(0, 0));
    // With the starting frame cleared, the count below is only what readFrames added.
    animation.clearFrames();
    budgets.items = 2;
    QString error;
    QVERIFY(!readFrames(&animation, QJsonArray{QJsonObject(), QJsonObject(), QJsonObject()},
                        QStringLiteral("tileData"), error, budgets));
    // Two frames are added before the third is refused, and those two stay.
    QCOMPARE(animation.frameCount(), 2);
    QCOMPARE(error, QStringLiteral("The project file holds more items than can be loaded"));
}

// A value of the wrong type, a number that is no whole number within int, or
// a size that cannot be, refuses the file and says where; nothing is dropped.
void TestProjectDescription::damagedValuesRefuseTheFile_data()
{
    // Each row is a whole description and the problem named in its message. Elements are counted
    // from 1, and an item without a name is named by kind or by its place.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("problem");
    auto row = [](const char *name, const char *json, const char *problem) {
        QTest::newRow(name) << QByteArray(json) << QString::fromUtf8(problem);
    };
    row("palettes as text", R"({"palettes": "Main"})", R"("palettes" of the project is text, not a list)");
    row("tile sets as an object", R"({"tilesets": {}})", R"("tilesets" of the project is an object, not a list)");
    row("maps as a number", R"({"maps": 3})", R"("maps" of the project is a number, not a list)");
    row("block sets as null", R"({"mapObjects": null})", R"("mapObjects" of the project is null, not a list)");
    row("version as text", R"({"formatVersion": "3"})", R"("formatVersion" of the project is text, not a number)");
    row("name as a number", R"({"name": 7})", R"("name" of the project is a number, not text)");
    row("id as a number", R"({"id": 7})", R"("id" of the project is a number, not text)");
    row("negative screen", R"({"screen_size": {"width": -320}})",
        R"("width" of the project's "screen_size" is -320, a negative size)");
    // 2147483000 + 5000 is past INT_MAX. The message gives both width and height, the height being
    // the default 256.
    row("play area beyond int", R"({"play_area": {"x": 2147483000, "width": 5000}})",
        R"("width" of the project's "play_area" is 5000 and "height" 256, reaching beyond the largest coordinates)");
    // Its rectangle would be made by adding x and width in int.
    row("play area ending at the largest x", R"({"play_area": {"x": 2147483647, "width": 1}})",
        R"("width" of the project's "play_area" is 1 and "height" 256, reaching beyond the largest coordinates)");
    // 2147483392 + 256 = 2147483648, one past INT_MAX.
    row("play area ending at the largest y", R"({"play_area": {"y": 2147483392, "height": 256}})",
        R"("width" of the project's "play_area" is 320 and "height" 256, reaching beyond the largest coordinates)");
    row("open document as a number", R"({"opendocuments": ["x", 5]})",
        R"(element 2 of "opendocuments" of the project is a number, not text)");
    row("palette as a list", R"({"palettes": [{}, []]})", R"(element 2 of "palettes" of the project is a list, not an object)");
    row("colour as text", R"({"palettes": [{"name": "Main", "colours": [1, "2"]}]})",
        R"(element 2 of "colours" of palette "Main" is text, not a number)");
    row("transparency not whole", R"({"palettes": [{"transparency_index": 3.5}]})",
        R"("transparency_index" of a palette without a name is 3.5, not a whole number)");
    // 3e9 is beyond int and is reported as 3000000000.
    row("number beyond int", R"({"palettes": [{"transparency_index": 3e9}]})",
        R"("transparency_index" of a palette without a name is 3000000000, out of range)");
    row("negative tile count", R"({"tilesets": [{"name": "Tiles", "count": -5}]})",
        R"("count" of tile set "Tiles" is -5, a negative size)");
    row("hires as text", R"({"tilesets": [{"name": "Tiles", "hires": "yes"}]})",
        R"("hires" of tile set "Tiles" is text, not true or false)");
    // The test supplies this tile set's strip, so reading reaches its tiles, where the second
    // tile's value is text.
    row("tile value as text", R"({"tilesets": [{"id": "{00000000-0000-0000-0000-000000000001}", "name": "Tiles",
        "count": 2, "tiles": [{}, {"value": "9"}]}]})",
        R"("value" of tile 2 of tile set "Tiles" is text, not a number)");
    row("grid flag as a number", R"({"maps": [{"name": "Level", "grid_visible": 1}]})",
        R"("grid_visible" of map "Level" is a number, not true or false)");
    row("cells-under-blocks mark as a number", R"({"maps": [{"name": "Level", "keepsCellsUnderBlocks": 1}]})",
        R"("keepsCellsUnderBlocks" of map "Level" is a number, not true or false)");
    row("negative placed block", R"({"maps": [{"name": "Level", "animations": [{"width": -2}]}]})",
        R"("width" of placed block 1 of map "Level" is -2, a negative size)");
    // The first, empty block passes. The second's x is checked before its width, and x alone is
    // already past the cell limit.
    row("placed block beyond int", R"({"maps": [{"name": "Level", "animations": [{}, {"x": 2147483000, "width": 5000}]}]})",
        R"("x" of placed block 2 of map "Level" is 2147483000, farther than 131072 cells from the map's corner)");
    row("placed sprite position as text", R"({"maps": [{"name": "Level", "sprites": [{"x": "4"}]}]})",
        R"("x" of placed sprite 1 of map "Level" is text, not a number)");
    // A block animation may be at most 16 wide.
    row("wide block animation", R"({"mapObjects": [{"name": "Blocks", "animations": [{"name": "Door", "width": 40}]}]})",
        R"("width" of block animation "Door" of block set "Blocks" is 40, larger than 16)");
    // Unnamed items are named by their place: block animation 1 of a block set without a name.
    row("frames as an object", R"({"mapObjects": [{"animations": [{"frames": {}}]}]})",
        R"("frames" of block animation 1 of a block set without a name is an object, not a list)");
    row("cell flag as a number", R"({"mapObjects": [{"animations": [{"name": "Door", "width": 1, "height": 1,
        "frames": [{"tileData": [{"flip": 1}]}]}]}]})",
        R"("flip" of cell 1 of frame 1 of block animation "Door" is a number, not true or false)");
    row("negative sprite animation", R"({"sprites": [{"name": "Hero", "animations": [{"name": "Walk", "height": -3}]}]})",
        R"("height" of sprite animation "Walk" of sprite bank "Hero" is -3, a negative size)");
    row("sprite offsets as an object", R"({"sprites": [{"name": "Hero", "offsets": {}}]})",
        R"("offsets" of sprite bank "Hero" is an object, not a list)");
    row("image type as text", R"({"images": [{"name": "Title", "type": "1"}]})",
        R"("type" of image "Title" is text, not a number)");
}

void TestProjectDescription::damagedValuesRefuseTheFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    Reading reading;
    // Each row's text goes in as the description entry as it is, rather than through read, which
    // takes a QJsonObject.
    reading.entries.insert(QStringLiteral("project.json"), json);
    // Gives the one tile set with an id its strip of 2 tiles, matching its count of 2.
    reading.entries.insert(QStringLiteral("tileset/{00000000-0000-0000-0000-000000000001}.png"), strip(2));
    // Every row must be refused.
    QVERIFY(!readProject(reading.project.get(), reading.reader(), reading.error));
    QCOMPARE(reading.error, QStringLiteral("The project file is damaged: %1.").arg(problem));
}

LUMIVEX_TEST_MAIN(TestProjectDescription)

} // namespace tst_projectdescription

#include "tst_projectdescription.moc"
