#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>

class Project;
class TileSet;

// Returns the bytes of a project file entry, or an empty array when there is none.
using EntryReader = std::function<QByteArray(const QString &name)>;

// Bounds on what one project file may make us build, beyond what its bytes
// already limit. They sit well above anything the editor itself creates.
namespace ProjectLimits {
inline constexpr int FormatVersion = 2;
inline constexpr qint64 MaxTiles = 65536;
inline constexpr qint64 MaxSprites = 65536;
inline constexpr qint64 MaxMapSide = 65535;
inline constexpr int MaxAnimationSide = 16;
inline constexpr int MaxScratchSide = 4096;
// Frame cells over all animations of one file: about 16000 full-size frames.
inline constexpr qint64 MaxFrameCells = qint64(1) << 22;
// Totals over one file. A few compressed bytes can back any number of
// documents (many may even name the same entry), so each kind is capped in sum.
inline constexpr qint64 MaxTotalTiles = qint64(1) << 20;
inline constexpr qint64 MaxTotalMapCells = qint64(1) << 26;
inline constexpr qint64 MaxTotalSprites = qint64(1) << 20;
inline constexpr qint64 MaxTotalImagePixels = qint64(1) << 29;
// Documents, animations, placed blocks and sprites, and frames: each costs
// memory however few bytes of "project.json" describe it.
inline constexpr qint64 MaxItems = qint64(1) << 20;
} // namespace ProjectLimits

// What the readers of one project file share: the frame cells still allowed,
// and the animation ids already taken (a repeated one gets a fresh id).
struct ProjectReading
{
    qint64 frameCells = ProjectLimits::MaxFrameCells;
    qint64 tiles = ProjectLimits::MaxTotalTiles;
    qint64 mapCells = ProjectLimits::MaxTotalMapCells;
    qint64 sprites = ProjectLimits::MaxTotalSprites;
    qint64 imagePixels = ProjectLimits::MaxTotalImagePixels;
    qint64 items = ProjectLimits::MaxItems;
    QSet<QUuid> animationIds;

    QUuid uniqueAnimationId(const QUuid &id);
    // Takes amount out of budget; false, leaving the budget alone, when less is left.
    static bool spend(qint64 &budget, qint64 amount);
    // One more document, animation, placement or frame; false once there are too many.
    bool spendItem() { return spend(items, 1); }
    // As spendItem(), with the message for the reader's error once there are too many.
    bool spendItem(QString &error);
    static QString tooManyItems();
};

// "project.json": the project's settings and every document's description.
// Without withOpenDocuments the "opendocuments" key is left out altogether.
QByteArray writeProjectJson(Project *project, bool withOpenDocuments);

// Fills a new, empty project from the entries of a project file. On failure
// returns false with the message in error; what was read before the failure
// stays registered, and the caller discards the whole project.
bool readProject(Project *project, const EntryReader &reader, QString &error);

QJsonObject writeTileSet(TileSet *tileSet);
bool readTileSet(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
                 ProjectReading &reading);

// The plain rule: the id in a string value, else the null id.
QUuid readUuid(const QJsonValue &value);
// The fresh rule: a missing or non-string value gives a new random id; a
// string that is not an id still gives the null id.
QUuid readId(const QJsonValue &value);

// Ids are stored with braces; the null id as its all-zero text.
QString idText(const QUuid &id);

// Whether a rectangle read from a file has its far edges inside int.
bool rectFits(qint64 x, qint64 y, qint64 width, qint64 height);

// The id to register a document read from a file under: its own, or a fresh one
// when the project already holds a document with that id, so that nothing is
// dropped from the registry and undo stacks stay apart. Logs the change.
QUuid uniqueDocumentId(const Project *project, const QUuid &id, const char *kind, const QString &name);
