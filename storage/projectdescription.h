#pragma once

#include "fieldwriter.h"

#include "model/spritebank.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>

class PngPrefetch;
class Project;
class TileSet;
struct DecodedPng;

// Returns the bytes of a project file entry, or an empty array when there is none.
using EntryReader = std::function<QByteArray(const QString &name)>;

// Bounds on what one project file may make us build, beyond what its bytes
// already limit. They sit well above anything the editor itself creates, and
// low enough that a small hostile file is refused quickly and cheaply.
namespace ProjectLimits {
inline constexpr int FormatVersion = 2;
inline constexpr qint64 MaxTiles = 65536;
inline constexpr qint64 MaxSprites = SpriteBank::MaxCount;
inline constexpr qint64 MaxMapSide = 65535;
inline constexpr int MaxAnimationSide = 16;
// How far from a map's corner placed blocks (in cells) and placed sprites (in
// map pixels) may stand, either way: twice the widest map, far beyond where the
// editor places anything, and far enough inside int that the rectangles drawn
// from them at any zoom cannot overflow.
inline constexpr qint64 MaxPlacedCell = 2 * (MaxMapSide + 1);
inline constexpr qint64 MaxPlacedPixel = 8 * MaxPlacedCell;
inline constexpr int MaxScratchSide = 4096;
// The largest scratch picture as a PNG entry: every row stored uncompressed in
// 32-bit colour, with room for the PNG's framing. A larger entry is refused
// before it is inflated.
inline constexpr qint64 MaxScratchEntryBytes =
    qint64(MaxScratchSide) * (qint64(MaxScratchSide) * 4 + 1) * 9 / 8 + (qint64(1) << 20);
// Totals over one file. A few compressed bytes can back any number of
// documents (many may even name the same entry), so each kind is capped in sum.
inline constexpr qint64 MaxPalettes = 256;
inline constexpr qint64 MaxTotalTiles = qint64(1) << 15;
inline constexpr qint64 MaxTotalMapCells = qint64(1) << 23;
inline constexpr qint64 MaxTotalSprites = qint64(1) << 18;
inline constexpr qint64 MaxTotalImagePixels = qint64(1) << 26;
// Frame cells over all animations: 128 frames of 16 x 16, or 8192 of 2 x 2.
inline constexpr qint64 MaxFrameCells = qint64(1) << 15;
// Documents, animations, placed blocks and sprites, and frames: each costs
// memory however few bytes of "project.json" describe it.
inline constexpr qint64 MaxItems = qint64(1) << 14;

// The most text the writer lays out (indented) for one unit of each kind,
// names aside, and what each item may spend on its name. The largest project
// the limits above let us load needs no more description than their sum, so a
// longer "project.json" is refused before it is inflated or parsed.
inline constexpr qint64 PaletteText = 6 * 1024;
inline constexpr qint64 TileText = 192;
inline constexpr qint64 FrameCellText = 352;
inline constexpr qint64 ItemText = 640;
inline constexpr qint64 NameText = 64;
inline constexpr qint64 MaxDescriptionBytes = MaxPalettes * PaletteText + MaxTotalTiles * TileText
                                              + MaxFrameCells * FrameCellText + MaxItems * (ItemText + NameText)
                                              + (qint64(1) << 16);
static_assert(MaxDescriptionBytes <= (qint64(32) << 20));
// Parsing costs 16 bytes or more per value (a key counts as one), while text
// can hold a value in two bytes, so the values are bounded apart, the same way.
inline constexpr qint64 PaletteValues = 256 + 16;
inline constexpr qint64 TileValues = 10;
inline constexpr qint64 FrameCellValues = 12;
inline constexpr qint64 ItemValues = 32;
inline constexpr qint64 MaxDescriptionValues = MaxPalettes * PaletteValues + MaxTotalTiles * TileValues
                                               + MaxFrameCells * FrameCellValues + MaxItems * ItemValues + 4096;

// Every entry read from one file together, inflated: the description, the cell
// streams, and pictures of every pixel budget (scratch in 32-bit colour) with
// room for their PNG framing.
inline constexpr qint64 MaxInflatedBytes = MaxDescriptionBytes + MaxTotalMapCells * 12
                                           + (MaxTotalTiles * 64 + MaxTotalSprites * 256 + MaxTotalImagePixels) * 9 / 8
                                           + MaxScratchEntryBytes + (qint64(16) << 20);
} // namespace ProjectLimits

// What the readers of one project file share: the budgets still left, and the
// animation ids already taken, block and sprite animations apart (a repeated
// one gets a fresh id).
struct ProjectReading
{
    qint64 palettes = ProjectLimits::MaxPalettes;
    qint64 frameCells = ProjectLimits::MaxFrameCells;
    qint64 tiles = ProjectLimits::MaxTotalTiles;
    qint64 mapCells = ProjectLimits::MaxTotalMapCells;
    qint64 sprites = ProjectLimits::MaxTotalSprites;
    qint64 imagePixels = ProjectLimits::MaxTotalImagePixels;
    qint64 items = ProjectLimits::MaxItems;
    QSet<QUuid> blockAnimationIds;
    QSet<QUuid> spriteAnimationIds;
    // Maps whose tile layer is read as saved under their placed blocks too.
    QSet<QUuid> mapsKeepingCellsUnderBlocks;
    // A line in plain words beside a message that names the format's insides.
    QString explanation;
    // PNG entries decoded ahead, if any.
    PngPrefetch *pngs = nullptr;

    // The entry as decoded ahead; null when it was not.
    const DecodedPng *decodedAhead(const QString &entry) const;

    // The id itself, or a fresh one when taken already holds it.
    static QUuid uniqueAnimationId(QSet<QUuid> &taken, const QUuid &id);
    // Takes amount out of budget; false, leaving the budget alone, when less is left.
    static bool spend(qint64 &budget, qint64 amount);
    // One more document, animation, placement or frame; false once there are too many.
    bool spendItem() { return spend(items, 1); }
    // As spendItem(), with the message for the reader's error once there are too many.
    bool spendItem(QString &error);
    static QString tooManyItems();
};

// Whether a description is within what any project the limits allow could
// need, in bytes and in values; looked at before it is parsed.
bool descriptionFits(const QByteArray &json);
// The values (and keys) a JSON text holds, counted without parsing it.
qint64 jsonValueCount(const QByteArray &json);
QString descriptionTooLarge();
QString scratchTooLarge();

// What a step is about to add to a project, in the units the reader spends.
struct ProjectGrowth
{
    qint64 palettes = 0;
    qint64 tiles = 0;
    qint64 mapCells = 0;
    qint64 sprites = 0;
    qint64 imagePixels = 0;
    // Documents, animations, placed blocks and sprites, and frames.
    qint64 items = 0;
    // Cells of animation frames.
    qint64 frameCells = 0;
    // What the one sprite bank the step fills holds after it.
    qint64 bankSprites = 0;
};

// Why the reader would refuse the project once saved, or an empty text when it
// would read it back: the whole-file limits summed over every document, the
// same way the reader spends them. With growth, the same for the project with
// that much more, so that a step which would leave work that cannot be saved
// is refused before it is taken, saying why. Looks only at the model, so it
// is cheap.
QString projectOverLimits(const Project *project, const ProjectGrowth &growth = {});

// "project.json": the project's settings and every document's description.
// Without withOpenDocuments the "opendocuments" key is left out altogether.
QByteArray writeProjectJson(Project *project, bool withOpenDocuments);
// What that description holds, without "opendocuments", as the hash that
// KeyFieldWriter makes: it differs whenever the text would.
QByteArray projectDescriptionKey(Project *project);

// Fills a new, empty project from the entries of a project file. On failure
// returns false with the message in error, and where that names the format's
// insides, a line in plain words in explanation; what was read before the
// failure stays registered, and the caller discards the whole project. PNG
// entries found in pngs are taken as decoded there.
bool readProject(Project *project, const EntryReader &reader, QString &error, QString *explanation = nullptr,
                 PngPrefetch *pngs = nullptr);

bool readTileSet(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
                 ProjectReading &reading);

// The plain rule: the id in a string value, else the null id.
QUuid readUuid(const QJsonValue &value);
// The fresh rule: a missing or non-string value gives a new random id; a
// string that is not an id still gives the null id.
QUuid readId(const QJsonValue &value);

// Whether a rectangle read from a file has its far edges, and the places just
// past them, inside int.
bool rectFits(qint64 x, qint64 y, qint64 width, qint64 height);

// The id to register a document read from a file under: its own, or a fresh one
// when a document of the same kind already has it (taken), so that nothing is
// dropped from the registry. Documents of different kinds may share an id: the
// format allows it and links name each kind apart. Logs the change.
QUuid uniqueDocumentId(bool taken, const QUuid &id, const char *kind, const QString &name);
