/*
 * Reads and writes a project's description, project.json, together with the PNG entries it names.
 * For writing, describeProject walks the project through a Fields writer; the JSON writer and the
 * key writer take the same calls, so both cover the same fields in the same order. For reading,
 * readProject sets up a ProjectReading with its budgets and an optional PngPrefetch, and
 * readProjectFrom then goes through the checks, the root fields and each kind of document in turn.
 * Every part reports into one shared error string and stops at the first failure.
 * projectOverLimits spends the same budgets as the reader, to tell whether a project, plus a
 * proposed growth, would still load.
 */
#include "projectdescription.h"

#include "descriptionfields.h"
#include "itemdescription.h"
#include "pngentry.h"

#include "model/animatedblocks.h"
#include "model/animationproperties.h"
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

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QRect>

#include <limits>

namespace {

// Declared here because readProject, outside this namespace, calls it, while its definition comes
// further down in a second anonymous namespace.
bool readProjectFrom(Project *project, const EntryReader &reader, QString &error, ProjectReading &reading);

// Two sentences, or the first alone when the second is empty.
QString withSentence(const QString &first, const QString &second)
{
    return second.isEmpty() ? first : first + QLatin1Char(' ') + second;
}

// Shared by the three ways a tile set's strip can be refused (wrong declared size, data that does
// not fit, pixels that do not load), so the user reads the same explanation for each.
QString stripMismatch(const QString &name, qint64 count)
{
    return QStringLiteral("The tile pictures of tile set \"%1\" are damaged or do not hold its %2 tiles.")
        .arg(name)
        .arg(count);
}

// Fields is either the JSON writer or the key writer. All Palette::ColourCount raw colour words
// are written as plain ints, whatever the palette actually uses.
template<typename Fields>
void describePalette(Fields &fields, const Palette *palette)
{
    fields.addId("id", palette->id());
    fields.add("name", palette->name());
    fields.add("transparency_index", palette->transparencyIndex());
    fields.addNumbers("colours", [palette](auto number) {
        for (int i = 0; i < Palette::ColourCount; ++i)
            number(int(palette->raw(i)));
    });
}

// Every field is read before the palette is made, so a damaged field leaves the project unchanged.
// Colours past ColourCount are ignored, and a shorter list only loads the first ones. Each word is
// cut to 16 bits, so 70000 loads as 4464.
bool readPalette(Project *project, const QJsonObject &object, QString &error)
{
    DescriptionFields fields(object, QStringLiteral("a palette"), error);
    const QString name = fields.text("name");
    fields.setWhere(DescriptionFields::named(QStringLiteral("palette"), name));
    const QUuid id = readId(fields.id("id"));
    // An absent transparency index reads as -1.
    const int transparency = fields.number("transparency_index", -1);
    const QJsonArray colours = fields.list("colours");
    const qsizetype count = qMin<qsizetype>(colours.size(), Palette::ColourCount);
    QList<ushort> words(count);
    for (qsizetype i = 0; i < count; ++i)
        words[i] = ushort(fields.numberAt(colours, i, "colours") & 0xFFFF);
    if (fields.isDamaged())
        return false;

    auto *palette = new Palette(project);
    // The lookup turns into whether another palette already holds this id; if one does, this
    // palette gets a fresh id and a warning is logged.
    palette->setId(uniqueDocumentId(project->palette(id), id, "palette", name));
    palette->setName(name);
    palette->setTransparencyIndex(transparency);
    for (qsizetype i = 0; i < count; ++i)
        palette->loadRaw(int(i), words.at(i));
    project->addPalette(palette);
    return true;
}

// The mode is written as its integer value, and a missing palette as empty text.
template<typename Fields>
void describeImage(Fields &fields, const Image *image)
{
    fields.addId("id", image->id());
    fields.add("name", image->name());
    fields.add("palette", image->palette() ? idText(image->palette()->id()) : QString());
    fields.add("type", int(image->mode()));
}

// Offsets are written twice, once as a flat list and once inside each tile entry; readTileSet
// applies the list first and the tile entries after it.
template<typename Fields>
void describeTileSet(Fields &fields, const TileSet *tileSet)
{
    fields.addId("id", tileSet->id());
    fields.add("name", tileSet->name());
    fields.add("hires", tileSet->isHiRes());
    fields.add("palette", tileSet->palette() ? idText(tileSet->palette()->id()) : QString());
    fields.add("count", tileSet->count());
    fields.addNumbers("offsets", [tileSet](auto number) {
        for (int i = 0; i < tileSet->count(); ++i)
            number(tileSet->tile(i)->offset());
    });
    fields.addList("tiles", [tileSet](auto item) {
        for (int i = 0; i < tileSet->count(); ++i) {
            const Tile *tile = tileSet->tile(i);
            item([tile](auto &tileFields) {
                tileFields.add("offset", tile->offset());
                tileFields.add("attributes", tile->attributes());
                tileFields.add("value", tile->value());
            });
        }
    });
}

// Every document of a kind in the project's order, as one list.
template<typename Fields, typename Documents, typename Describe>
void describeAll(Fields &fields, const char *key, const Documents &documents, Describe describe)
{
    // Each document is held through a QPointer; data() passes its raw pointer on to describe.
    fields.addList(key, [&documents, &describe](auto item) {
        for (const auto &document : documents)
            item([&document, &describe](auto &documentFields) { describe(documentFields, document.data()); });
    });
}

// The order of calls here is the order of keys in both the JSON and the key.
template<typename Fields>
void describeProject(Fields &fields, Project *project)
{
    fields.add("formatVersion", ProjectLimits::FormatVersion);
    fields.addId("id", project->id());
    fields.add("name", project->name());
    const QSize screen = project->screenSize();
    fields.addObject("screen_size", [&screen](auto &size) {
        size.add("width", screen.width());
        size.add("height", screen.height());
    });
    const QRect area = project->playArea();
    fields.addObject("play_area", [&area](auto &place) {
        place.add("x", area.left());
        place.add("y", area.top());
        // Width and height are taken from the edges: left 0 and right 319 give 320.
        place.add("width", area.right() - area.left() + 1);
        place.add("height", area.bottom() - area.top() + 1);
    });
    // An id that names no palette is written as none: read back, it would
    // take the first palette, one the scratch picture never had.
    // The scratch picture's own palette only: without one it is drawn in the
    // first palette, after a reopen as well.
    const QPointer<Palette> scratchPalette = project->palette(project->scratchPaletteId());
    fields.addId("scratchPalette", scratchPalette ? scratchPalette->id() : QUuid());

    // Documents are written kind by kind in this order; readProjectFrom reads them in its own
    // order, which depends on the keys and not on their position.
    describeAll(fields, "palettes", project->palettes(),
                [](auto &documentFields, const Palette *palette) { describePalette(documentFields, palette); });
    describeAll(fields, "tilesets", project->tileSets(),
                [](auto &documentFields, const TileSet *tileSet) { describeTileSet(documentFields, tileSet); });
    describeAll(fields, "maps", project->maps(),
                [](auto &documentFields, Map *map) { describeMap(documentFields, map); });
    describeAll(fields, "mapObjects", project->blockLists(),
                [](auto &documentFields, MapObjects *blockSet) { describeMapObjects(documentFields, blockSet); });
    describeAll(fields, "sprites", project->spriteBanks(),
                [](auto &documentFields, SpriteBank *bank) { describeSpriteBank(documentFields, bank); });
    describeAll(fields, "images", project->images(),
                [](auto &documentFields, const Image *image) { describeImage(documentFields, image); });
}

// The fields are read first and the picture after them, so a damaged description never costs a
// decode.
bool readImage(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
               ProjectReading &reading)
{
    DescriptionFields fields(object, QStringLiteral("an image"), error);
    const QString name = fields.text("name");
    fields.setWhere(DescriptionFields::named(QStringLiteral("image"), name));
    const int mode = fields.number("type", 0);
    // readUuid rather than readId: an image without an id keeps the null id here, and its entry
    // name is built from it.
    const QUuid id = readUuid(fields.id("id"));
    const QUuid paletteId = readUuid(fields.id("palette"));
    if (fields.isDamaged())
        return false;
    // The constructor cannot hold a mode it does not know.
    if (!Image::isValidMode(mode)) {
        error = QStringLiteral("Image %1 has an unknown type").arg(name);
        return false;
    }

    // The picture may have any size, as the image itself allows; only the
    // pixels of all images together are bounded.
    bool overBudget = false;
    // The picture's entry is named after the id in braces, so a null id still names an entry.
    const QString entry = QStringLiteral("images/%1.png").arg(idText(id));
    const QByteArray bytes = reader(entry);
    PngDataFit fit;
    // The accept callback spends the declared pixel count before any pixels are decoded.
    // overBudget tells that refusal apart from any other failure, because both give a null image.
    const QImage pixels = decodeIndexedPng(
        bytes,
        [&reading, &overBudget](QSize declared) {
            // The product is taken in qint64, so a declared 65536 by 65536 cannot overflow int.
            overBudget = !ProjectReading::spend(reading.imagePixels, qint64(declared.width()) * declared.height());
            return !overBudget;
        },
        reading.decodedAhead(entry), &fit);
    if (overBudget) {
        error = QStringLiteral("The project file holds more image pixels than can be loaded");
        return false;
    }
    if (pixels.isNull()) {
        error = QStringLiteral("Failed to load tile image %1").arg(name);
        // Empty bytes mean the entry is absent; otherwise the picture counts as damaged, and
        // pngFitText adds how its data misses the header, if it does.
        reading.explanation = bytes.isEmpty()
                                  ? QStringLiteral("The picture of image \"%1\" is missing.").arg(name)
                                  : withSentence(QStringLiteral("The picture of image \"%1\" is damaged.").arg(name),
                                                 pngFitText(entry, fit));
        return false;
    }
    auto *image = new Image(Lumivex::ImageMode(mode), project);
    image->setId(id);
    image->setName(name);
    // A palette id that names no palette leaves the image without one.
    if (const QPointer<Palette> palette = project->palette(paletteId))
        image->setPalette(palette);
    image->setImage(pixels);
    // The null id is the scratch picture's undo key; an image stored without
    // an id gets its own once its entry, named after the null id, is read.
    if (image->id().isNull())
        image->setId(QUuid::createUuid());
    // The duplicate check runs after a null id has been replaced, so it compares the id the image
    // keeps.
    image->setId(uniqueDocumentId(project->image(image->id()), image->id(), "image", name));
    project->addImage(image);
    return true;
}

} // namespace

// The first animation with an id keeps it, and each later one gets a fresh id. Every id returned
// is added to taken.
QUuid ProjectReading::uniqueAnimationId(QSet<QUuid> &taken, const QUuid &id)
{
    QUuid unique = id;
    if (taken.contains(unique)) {
        qWarning() << "Project file: a second animation uses the id" << idText(id) << "- it gets a new one";
        unique = QUuid::createUuid();
    }
    taken.insert(unique);
    return unique;
}

// Coordinates are widened to qint64 so the checks cannot overflow. Example: x = INT_MAX - 10 and
// width 20 give right = INT_MAX + 9, which is refused. right must stay below INT_MAX, because
// QRect forms left + width, which is right + 1. x = INT_MIN with width 0 gives right = INT_MIN -
// 1, which is refused too.
bool rectFits(qint64 x, qint64 y, qint64 width, qint64 height)
{
    constexpr qint64 low = std::numeric_limits<int>::min();
    constexpr qint64 high = std::numeric_limits<int>::max();
    // QRect takes left + width before it subtracts the 1: that sum must fit too.
    const qint64 right = x + width - 1;
    const qint64 bottom = y + height - 1;
    return right >= low && right < high && bottom >= low && bottom < high;
}

// Null when nothing is being decoded ahead. Otherwise find, as declared, answers only once every
// background decode has ended.
const DecodedPng *ProjectReading::decodedAhead(const QString &entry) const
{
    return pngs ? pngs->find(entry) : nullptr;
}

QString ProjectReading::tooManyItems()
{
    return QStringLiteral("The project file holds more items than can be loaded");
}

// Wraps the budget check with the shared message, so each reader only has to return false when it
// fails.
bool ProjectReading::spendItem(QString &error)
{
    if (spendItem())
        return true;
    error = tooManyItems();
    return false;
}

// A refused spend leaves the budget as it was. Spending exactly what is left succeeds and leaves
// zero: a budget of 10 takes 10 and drops to 0, but refuses 11 and stays at 10.
bool ProjectReading::spend(qint64 &budget, qint64 amount)
{
    if (amount > budget)
        return false;
    budget -= amount;
    return true;
}

// This is a cheap upper bound taken before parsing. It counts one value plus one for each comma,
// colon and opening bracket found outside strings. Example: {"a":[1,2]} gives 1 + '{' + ':' + '['
// + ',' = 5. A backslash escapes the next character, so \" inside a string does not end it, and
// commas or colons in strings are not counted.
qint64 jsonValueCount(const QByteArray &json)
{
    // Every value after the first of a container follows a comma, every key
    // is followed by a colon, and every container opens once.
    qint64 count = 1;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == ':' || c == '[' || c == '{') {
            ++count;
        }
    }
    return count;
}

// Both bounds must hold: a short text of many tiny values is refused as well as a long one.
bool descriptionFits(const QByteArray &json)
{
    return json.size() <= ProjectLimits::MaxDescriptionBytes
           && jsonValueCount(json) <= ProjectLimits::MaxDescriptionValues;
}

QString descriptionTooLarge()
{
    return QStringLiteral("The project file's description is larger than can be loaded");
}

QString scratchTooLarge()
{
    return QStringLiteral("The project file's scratch picture is larger than can be loaded");
}

// A fresh ProjectReading starts with full budgets. The project is walked spending them the way the
// reader would, so anything refused here would also be refused on load. Once everything fits, each
// growth amount is compared with what is left. The result is empty when both pass.
QString projectOverLimits(const Project *project, const ProjectGrowth &growth)
{
    auto tooMany = [](const char *what) {
        return QStringLiteral("The project holds more %1 than a project file can hold").arg(QLatin1String(what));
    };
    ProjectReading budgets;
    // An animation and its frames, as the reader spends them.
    auto animationProblem = [&budgets, &tooMany](const Animation *animation) -> QString {
        const QSize size = animation->size();
        // Each side is clamped to 0..MaxAnimationSide, so a negative or huge size cannot overflow
        // the product.
        const qint64 cells = qint64(qBound(0, size.width(), ProjectLimits::MaxAnimationSide))
                             * qBound(0, size.height(), ProjectLimits::MaxAnimationSide);
        // An animation costs one item plus one per frame, and size cells per frame: an 8 by 4
        // animation with 3 frames costs 4 items and 96 frame cells.
        if (!ProjectReading::spend(budgets.items, 1 + qint64(animation->frameCount())))
            return tooMany("items");
        if (!ProjectReading::spend(budgets.frameCells, cells * animation->frameCount()))
            return tooMany("animation frames");
        return {};
    };

    const QList<QPointer<Palette>> palettes = project->palettes();
    if (!ProjectReading::spend(budgets.palettes, palettes.size()))
        return tooMany("palettes");
    // Documents are counted here and spent as items all at once at the end, just as the reader
    // spends one item for each document it reads.
    qint64 documents = palettes.size();
    for (const QPointer<TileSet> &tileSet : project->tileSets()) {
        ++documents;
        // A single tile set over MaxTiles is refused even when the total still has room, matching
        // the count check in readTileSet.
        if (tileSet->count() > ProjectLimits::MaxTiles || !ProjectReading::spend(budgets.tiles, tileSet->count()))
            return tooMany("tiles");
    }
    for (const QPointer<Map> &map : project->maps()) {
        ++documents;
        // A map without a tile layer counts as zero cells, and a negative side counts as zero.
        const QSize size = map->tileLayer() ? map->tileLayer()->size() : QSize();
        const qint64 width = qMax(size.width(), 0);
        const qint64 height = qMax(size.height(), 0);
        if (width > ProjectLimits::MaxMapSide || height > ProjectLimits::MaxMapSide
            || !ProjectReading::spend(budgets.mapCells, width * height))
            return tooMany("map cells");
        // Sprites and live block placements each cost one item. far records whether any of them
        // lies beyond the placement bounds.
        qint64 placed = map->sprites().size();
        bool far = false;
        for (const Map::PlacedSprite &sprite : map->sprites())
            far = far || qAbs(qint64(sprite.position.x())) > ProjectLimits::MaxPlacedPixel
                  || qAbs(qint64(sprite.position.y())) > ProjectLimits::MaxPlacedPixel;
        for (const QPointer<AnimationProperties> &placement : map->animatedBlocks()->placements()) {
            if (!placement)
                continue;
            ++placed;
            const QRect area = placement->area();
            // right + 1 and bottom + 1 are formed in qint64, so an edge at INT_MAX cannot wrap
            // around.
            far = far || area.left() < -ProjectLimits::MaxPlacedCell || area.top() < -ProjectLimits::MaxPlacedCell
                  || qint64(area.right()) + 1 > ProjectLimits::MaxPlacedCell
                  || qint64(area.bottom()) + 1 > ProjectLimits::MaxPlacedCell;
        }
        if (far)
            return QStringLiteral("Map \"%1\" has a sprite or block placed farther from it than a project file can hold")
                .arg(map->name());
        if (!ProjectReading::spend(budgets.items, placed))
            return tooMany("items");
    }
    for (const QPointer<SpriteBank> &bank : project->spriteBanks()) {
        ++documents;
        if (bank->count() > ProjectLimits::MaxSprites)
            return QStringLiteral("Sprite bank \"%1\" holds more sprites than a project file can hold in one bank")
                .arg(bank->name());
        if (!ProjectReading::spend(budgets.sprites, bank->count()))
            return tooMany("sprites");
        for (const QPointer<SpriteAnim> &animation : bank->animations()) {
            if (!animation)
                continue;
            const QString problem = animationProblem(animation);
            if (!problem.isEmpty())
                return problem;
        }
    }
    for (const QPointer<Image> &image : project->images()) {
        ++documents;
        // Image pixels are counted from the size of the image as it is now.
        const QSize size = image->image().size();
        if (!ProjectReading::spend(budgets.imagePixels, qint64(size.width()) * size.height()))
            return tooMany("image pixels");
    }
    for (const QPointer<MapObjects> &blockSet : project->blockLists()) {
        ++documents;
        for (const QPointer<TileAnimation> &animation : blockSet->animations()) {
            if (!animation)
                continue;
            const QString problem = animationProblem(animation);
            if (!problem.isEmpty())
                return problem;
        }
    }
    if (!ProjectReading::spend(budgets.items, documents))
        return tooMany("items");
    // The same per-side bound that the reader's accept callback applies to scratch.png.
    const QSize scratch = project->scratchImage().size();
    if (scratch.width() > ProjectLimits::MaxScratchSide || scratch.height() > ProjectLimits::MaxScratchSide)
        return QStringLiteral("The scratch picture is larger than a project file can hold");

    // What is there already fits; the step says how much it would add.
    const struct
    {
        qint64 added;
        qint64 left;
        qint64 limit;
        const char *what;
    } grown[] = {
        {growth.palettes, budgets.palettes, ProjectLimits::MaxPalettes, "palettes"},
        {growth.tiles, budgets.tiles, ProjectLimits::MaxTotalTiles, "tiles"},
        {growth.mapCells, budgets.mapCells, ProjectLimits::MaxTotalMapCells, "map cells"},
        {growth.sprites, budgets.sprites, ProjectLimits::MaxTotalSprites, "sprites"},
        {growth.imagePixels, budgets.imagePixels, ProjectLimits::MaxTotalImagePixels, "image pixels"},
        {growth.items, budgets.items, ProjectLimits::MaxItems, "items"},
        {growth.frameCells, budgets.frameCells, ProjectLimits::MaxFrameCells, "animation frame cells"},
    };
    // The English locale groups digits in the numbers it shows, for example 1,000,000. limit -
    // left is the amount the project already holds.
    const QLocale locale(QLocale::English);
    for (const auto &kind : grown) {
        // Example: with 100 tiles left, a step adding 150 is refused, and the message gives the
        // count held, 150, and the limit.
        if (kind.added > kind.left)
            return QStringLiteral("That would give the project more %1 than a project file can hold: it has %2, "
                                  "this adds %3, and a project file holds at most %4.")
                .arg(QLatin1String(kind.what), locale.toString(kind.limit - kind.left), locale.toString(kind.added),
                     locale.toString(kind.limit));
    }
    // One bank's sprite count is checked on its own, apart from the total for all banks.
    if (growth.bankSprites > ProjectLimits::MaxSprites)
        return QStringLiteral("That would give a sprite bank %1 sprites, and a project file holds at most %2 in one "
                              "bank.")
            .arg(locale.toString(growth.bankSprites), locale.toString(ProjectLimits::MaxSprites));
    return {};
}

// Ids are written in braced form; the same text names each document's PNG entry.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithBraces);
}

// A value that is not a string, or a string that does not parse, gives the null id.
QUuid readUuid(const QJsonValue &value)
{
    return value.isString() ? QUuid::fromString(value.toString()) : QUuid();
}

// A missing or non-string value gets a fresh random id, while a string that does not parse gives
// the null id.
QUuid readId(const QJsonValue &value)
{
    return QUuid::fromString(value.isString() ? value.toString() : idText(QUuid::createUuid()));
}

// taken says whether the project already holds a document of this kind with this id.
QUuid uniqueDocumentId(bool taken, const QUuid &id, const char *kind, const QString &name)
{
    if (!taken)
        return id;
    qWarning() << "Project file: the" << kind << name << "repeats the id" << idText(id) << "- it gets a new one";
    return QUuid::createUuid();
}

// Open documents are added only on request, after the described fields; projectDescriptionKey
// never includes them.
QByteArray writeProjectJson(Project *project, bool withOpenDocuments)
{
    JsonFieldWriter fields;
    describeProject(fields, project);
    QJsonObject root = fields.object();
    if (withOpenDocuments)
        root.insert(QStringLiteral("opendocuments"), QJsonArray::fromStringList(project->openDocuments()));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray projectDescriptionKey(Project *project)
{
    KeyFieldWriter fields;
    describeProject(fields, project);
    return fields.result();
}

// Order matters here: the fields, then the strip's declared size, then the tile budget, then the
// data fit, and only then the tile set itself, so each costlier step runs only after the cheaper
// checks pass.
bool readTileSet(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
                 ProjectReading &reading)
{
    DescriptionFields fields(object, QStringLiteral("a tile set"), error);
    const QString name = fields.text("name");
    fields.setWhere(DescriptionFields::named(QStringLiteral("tile set"), name));
    // The strip is looked at before the tile set is made, so a huge count
    // costs nothing unless its pixels are really there.
    const qint64 count = fields.size("count", 512);
    const QUuid id = readId(fields.id("id"));
    const bool hiRes = fields.flag("hires", false);
    const QJsonArray offsets = fields.list("offsets");
    const QJsonArray tiles = fields.list("tiles");
    // A missing palette id gets a fresh random id, which names no palette, so the lookup below
    // finds none.
    const QUuid paletteId = readId(fields.id("palette"));
    if (fields.isDamaged())
        return false;

    const QString entry = QStringLiteral("tileset/%1.png").arg(idText(id));
    const QByteArray strip = reader(entry);
    if (strip.isEmpty()) {
        error = QStringLiteral("Failed to load tile set tileImage \"%1\" from project file").arg(entry);
        reading.explanation = QStringLiteral("The tile pictures of tile set \"%1\" are missing.").arg(name);
        return false;
    }
    const DecodedPng *ahead = reading.decodedAhead(entry);
    // A prefetched decode already knows the declared size; otherwise it is read from the header
    // alone, without decoding pixels.
    const QSize declared = ahead ? ahead->declared : declaredPngSize(strip);
    // The strip is one tile wide and count tiles tall, so 3 tiles expect Tile::Size by 3 ×
    // Tile::Size. Zero tiles expect a height of 1. qMin keeps the int product in range; a count
    // over the limit is refused on the next line anyway.
    const QSize expected(Tile::Size, count == 0 ? 1 : int(qMin(count, ProjectLimits::MaxTiles) * Tile::Size));
    if (count > ProjectLimits::MaxTiles || declared != expected) {
        error = QStringLiteral("Error setting tile set anim - %1").arg(name);
        reading.explanation = stripMismatch(name, count);
        return false;
    }
    // Tiles are spent only after the strip's header has matched, so a wrong file costs no tile
    // budget.
    if (!ProjectReading::spend(reading.tiles, count)) {
        error = QStringLiteral("The project file holds more tiles than can be loaded");
        return false;
    }
    // The header's size was checked above, so measuring the data costs no
    // more than the tiles themselves.
    const PngDataFit fit = ahead && ahead->fit != PngDataFit::Unchecked ? ahead->fit : pngDataFit(strip);
    if (fit != PngDataFit::Exact) {
        error = QStringLiteral("Error setting tile set anim - %1").arg(name);
        reading.explanation = withSentence(stripMismatch(name, count), pngFitText(entry, fit));
        return false;
    }

    auto *tileSet = new TileSet(int(count), project);
    tileSet->setId(id);
    tileSet->setName(name);
    tileSet->setHiRes(hiRes);

    // "tiles" is applied after "offsets", so its offsets win.
    for (qsizetype i = 0; i < qMin<qsizetype>(offsets.size(), count); ++i)
        tileSet->tile(int(i))->setOffset(fields.numberAt(offsets, i, "offsets") & 15);
    // The loop ends at the first tile entry that is not an object, which also marks fields
    // damaged; the check below then fails the whole tile set.
    for (qsizetype i = 0; i < qMin<qsizetype>(tiles.size(), count) && !fields.isDamaged(); ++i) {
        DescriptionFields tileFields(fields.objectAt(tiles, i, "tiles"),
                                     QStringLiteral("tile %1 of tile set \"%2\"").arg(i + 1).arg(name), error);
        Tile *tile = tileSet->tile(int(i));
        tile->setOffset(tileFields.number("offset", 0) & 15);
        tile->setAttributes(tileFields.number("attributes", 0));
        tile->setValue(tileFields.number("value", 0));
    }
    if (fields.isDamaged())
        return false;

    // A prefetched image is loaded as it is; otherwise the bytes are decoded here.
    if (!(ahead ? tileSet->loadImage(ahead->image) : tileSet->loadImageData(strip))) {
        error = QStringLiteral("Error setting tile set anim - %1").arg(name);
        reading.explanation = stripMismatch(name, count);
        return false;
    }
    tileSet->setPalette(project->palette(paletteId));
    // The duplicate check comes last, after every step that can fail.
    tileSet->setId(uniqueDocumentId(project->tileSet(id), id, "tile set", name));
    project->addTileSet(tileSet);
    return true;
}

// The explanation is copied out only when reading fails and the caller asked for it; pngs may be
// null.
bool readProject(Project *project, const EntryReader &reader, QString &error, QString *explanation,
                 PngPrefetch *pngs)
{
    ProjectReading reading;
    reading.pngs = pngs;
    const bool read = readProjectFrom(project, reader, error, reading);
    if (!read && explanation)
        *explanation = reading.explanation;
    return read;
}

namespace {

bool readProjectFrom(Project *project, const EntryReader &reader, QString &error, ProjectReading &reading)
{
    const QByteArray json = reader(QStringLiteral("project.json"));
    if (json.isEmpty()) {
        error = QStringLiteral("Invalid project file");
        reading.explanation = QStringLiteral("The file holds no project description.");
        return false;
    }
    // The size limits are checked before parsing, so a huge description is refused without
    // building it.
    if (!descriptionFits(json)) {
        error = descriptionTooLarge();
        return false;
    }
    // Text that is not a JSON object is a damaged file, not an empty project:
    // loading it as empty would let the next save overwrite the real file.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = QStringLiteral("Invalid project file");
        reading.explanation = parseError.error != QJsonParseError::NoError
                                  ? QStringLiteral("The project description is damaged: %1 at byte %2.")
                                        .arg(parseError.errorString())
                                        .arg(parseError.offset)
                                  : QStringLiteral("The project description is damaged: it is not a JSON object.");
        return false;
    }
    DescriptionFields root(document.object(), QStringLiteral("the project"), error);
    // A file without formatVersion is read as version 1; only newer versions are refused.
    const int version = root.number("formatVersion", 1);
    if (root.isDamaged())
        return false;
    if (version > ProjectLimits::FormatVersion) {
        error = QStringLiteral("Project file is from a newer version of Lumivex");
        return false;
    }

    const QString name = root.text("name");
    const QUuid id = readUuid(root.id("id"));
    DescriptionFields screen(root.object("screen_size"), QStringLiteral("the project's \"screen_size\""), error);
    // A missing screen size reads as 320 by 256, and so does a missing play area below.
    const QSize screenSize(screen.size("width", 320), screen.size("height", 256));
    DescriptionFields area(root.object("play_area"), QStringLiteral("the project's \"play_area\""), error);
    const qint64 x = area.number("x", 0);
    const qint64 y = area.number("y", 0);
    const qint64 width = area.size("width", 320);
    const qint64 height = area.size("height", 256);
    // rectFits runs only when all four values were read. refuse records the failure against width.
    if (!area.isDamaged() && !rectFits(x, y, width, height))
        area.refuse("width", QStringLiteral("%1 and \"height\" %2, reaching beyond the largest coordinates")
                                 .arg(width)
                                 .arg(height));
    const QJsonValue scratchPaletteValue = root.id("scratchPalette");
    const QUuid scratchPalette = readUuid(scratchPaletteValue);
    const QJsonArray openList = root.list("opendocuments");
    QStringList openDocuments;
    for (qsizetype i = 0; i < openList.size(); ++i)
        openDocuments.append(root.textAt(openList, i, "opendocuments"));
    const QJsonArray paletteList = root.list("palettes");
    const QJsonArray tileSetList = root.list("tilesets");
    const QJsonArray mapList = root.list("maps");
    const QJsonArray bankList = root.list("sprites");
    const QJsonArray imageList = root.list("images");
    const QJsonArray blockSetList = root.list("mapObjects");
    // error is tested instead of isDamaged because root, screen and area all report into it, and
    // any one of them may have failed.
    if (!error.isEmpty())
        return false;

    project->setName(name);
    project->setId(id);
    project->setScreenSize(screenSize);
    project->setPlayArea(QRect(int(x), int(y), int(width), int(height)));
    project->setScratchPaletteId(scratchPalette);
    project->setOpenDocuments(openDocuments);

    // Each palette costs one palette and one item. Palettes are read first, because tile sets and
    // images look their palettes up by id.
    for (qsizetype i = 0; i < paletteList.size(); ++i) {
        if (!ProjectReading::spend(reading.palettes, 1)) {
            error = QStringLiteral("The project file holds more palettes than can be loaded");
            return false;
        }
        if (!reading.spendItem(error))
            return false;
        const QJsonObject object = root.objectAt(paletteList, i, "palettes");
        // objectAt marks root damaged when an entry is not an object, so that is checked before
        // the entry is read.
        if (root.isDamaged() || !readPalette(project, object, error))
            return false;
    }
    for (qsizetype i = 0; i < tileSetList.size(); ++i) {
        if (!reading.spendItem(error))
            return false;
        const QJsonObject object = root.objectAt(tileSetList, i, "tilesets");
        if (root.isDamaged() || !readTileSet(project, object, reader, error, reading))
            return false;
    }
    for (qsizetype i = 0; i < mapList.size(); ++i) {
        if (!reading.spendItem(error))
            return false;
        const QJsonObject object = root.objectAt(mapList, i, "maps");
        if (root.isDamaged() || !readMap(project, object, reader, error, reading))
            return false;
    }
    for (qsizetype i = 0; i < bankList.size(); ++i) {
        if (!reading.spendItem(error))
            return false;
        const QJsonObject object = root.objectAt(bankList, i, "sprites");
        if (root.isDamaged() || !readSpriteBank(project, object, reader, error, reading))
            return false;
    }
    for (qsizetype i = 0; i < imageList.size(); ++i) {
        if (!reading.spendItem(error))
            return false;
        const QJsonObject object = root.objectAt(imageList, i, "images");
        if (root.isDamaged() || !readImage(project, object, reader, error, reading))
            return false;
    }

    // A file without the key, or one naming a palette it does not hold, shows
    // the scratch picture in its first palette. The null id is the scratch
    // picture saved without a palette of its own, and it comes back without
    // one, drawn in the first palette again.
    const bool savedWithoutPalette = !scratchPaletteValue.isUndefined() && scratchPalette.isNull();
    const QList<QPointer<Palette>> palettes = project->palettes();
    if (!project->palette(project->scratchPaletteId()) && !palettes.isEmpty() && !savedWithoutPalette)
        project->setScratchPaletteId(palettes.first()->id());

    // Any readable scratch picture is taken, indexed or not. A missing one
    // keeps the default; so does one that cannot be read (damaged, or data
    // that does not fit its size), but its bytes are kept for the next save,
    // so that nothing the user could not see is lost.
    const QString scratchEntry = QStringLiteral("scratch.png");
    const QByteArray scratchBytes = reader(scratchEntry);
    // decodePng accepts any format, unlike the images above, which must be indexed; only the sides
    // are bounded, and a prefetched result is used when there is one.
    const QImage scratch = decodePng(
        scratchBytes,
        [](QSize size) {
            return size.width() <= ProjectLimits::MaxScratchSide && size.height() <= ProjectLimits::MaxScratchSide;
        },
        reading.decodedAhead(scratchEntry));
    // A null result with non-empty bytes means the picture is present but unreadable, so its bytes
    // are kept as they are.
    if (!scratch.isNull())
        project->setScratchImage(scratch);
    else if (!scratchBytes.isEmpty())
        project->keepUnreadableScratch(scratchBytes);

    for (qsizetype i = 0; i < blockSetList.size(); ++i) {
        if (!reading.spendItem(error))
            return false;
        const QJsonObject object = root.objectAt(blockSetList, i, "mapObjects");
        if (root.isDamaged() || !readMapObjects(project, object, error, reading))
            return false;
    }
    const QList<QPointer<MapObjects>> blockSets = project->blockLists();
    // Each map is redrawn with every block set once all are loaded. Maps whose id is in
    // mapsKeepingCellsUnderBlocks keep the cells under their blocks; the others have those cells
    // cleared.
    for (const QPointer<Map> &map : project->maps())
        map->redrawAnimations(blockSets, reading.mapsKeepingCellsUnderBlocks.contains(map->id())
                                             ? Map::CellsUnderBlocks::Keep
                                             : Map::CellsUnderBlocks::Clear);
    return true;
}

} // namespace
