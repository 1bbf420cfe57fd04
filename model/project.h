#pragma once

#include "lumivex.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>

class Image;
class Map;
class MapObjects;
class Palette;
class SpriteBank;
class TileSet;

// How createPalette fills the new palette. Any other value gives a blank one.
enum CreateAction : int {
    CopyPalette = 1,
    DefaultPalette = 2,
    BlankPalette = 3,
};

// The root of the model: owns every document of the open project as a child and
// lists each kind by id. Lists follow hash order, which changes from run to run;
// callers that show documents in order sort them.
//
// Registering an object under an id that is already registered replaces the
// listed entry (the earlier object stays a child but is no longer listed), so
// whoever registers documents with stored ids looks the id up in that kind first.
// Documents of different kinds may share an id.
class Project final : public QObject
{
    Q_OBJECT

public:
    // Something that names a sprite bank, sprite animation, block or sprite the
    // project does not hold: a placed sprite, a placed block, or the cells of
    // one sprite animation's frames together.
    struct BrokenReference
    {
        enum class Kind { PlacedSprite, PlacedBlock, FrameCells };
        Kind kind = Kind::PlacedSprite;
        // For the user: where it is and what it names.
        QString text;
    };

    explicit Project(QObject *parent = nullptr);
    // Maps go first, then tile sets, then palettes, so nothing outlives what it
    // draws with; the rest goes with QObject's children.
    ~Project() override;

    QUuid id() const { return _id; }
    void setId(const QUuid &id) { _id = id; }
    QString name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    QSize screenSize() const { return _screenSize; }
    void setScreenSize(const QSize &size) { _screenSize = size; }
    QRect playArea() const { return _playArea; }
    void setPlayArea(const QRect &area) { _playArea = area; }

    QImage scratchImage() const { return _scratchImage; }
    void setScratchImage(const QImage &image) { _scratchImage = image; }
    // The bytes of a scratch picture that a project file held but that could
    // not be read; the scratch picture as it is now stands in for it. They are
    // written back as they are while the scratch picture is unchanged.
    void keepUnreadableScratch(const QByteArray &bytes);
    // Those bytes; empty when there are none or the scratch picture has changed.
    QByteArray unreadableScratch() const;
    QUuid scratchPaletteId() const { return _scratchPaletteId; }
    void setScratchPaletteId(const QUuid &id) { _scratchPaletteId = id; }
    void setScratchPalette(QPointer<Palette> palette);
    // The palette registered under the scratch palette id; without one, the
    // first palette (which the id does not name, so it stays deletable); null
    // in a project without palettes.
    QPointer<Palette> scratchPalette() const;

    // The palette registered last by addPalette; null once it is deleted.
    QPointer<Palette> lastAddedPalette() const { return _lastAddedPalette; }

    QStringList openDocuments() const { return _openDocuments; }
    void setOpenDocuments(const QStringList &documents) { _openDocuments = documents; }

    // Live documents only, in registry (hash) order.
    QList<QPointer<Palette>> palettes() const;
    QList<QPointer<TileSet>> tileSets() const;
    QList<QPointer<SpriteBank>> spriteBanks() const;
    QList<QPointer<Image>> images() const;
    QList<QPointer<Map>> maps() const;
    QList<QPointer<MapObjects>> blockLists() const;

    // Null for an id that is not registered; never adds an entry.
    QPointer<Palette> palette(const QUuid &id) const;
    QPointer<TileSet> tileSet(const QUuid &id) const;
    QPointer<SpriteBank> spriteBank(const QUuid &id) const;
    QPointer<Image> image(const QUuid &id) const;
    QPointer<Map> map(const QUuid &id) const;
    QPointer<MapObjects> blockList(const QUuid &id) const;

    // Whether any registry holds a live document under the id.
    bool isRegistered(const QUuid &id) const;

    // The project reader's road: no *Created signal. A null pointer is ignored.
    void addPalette(Palette *palette);
    void addTileSet(TileSet *tileSet);
    void addMap(QPointer<Map> map);
    void addBlockList(QPointer<MapObjects> blockSet);
    void addSpriteBank(QPointer<SpriteBank> bank);
    void addImage(QPointer<Image> image);

    // Passes the bank's sprite moves and deletions on to every registered map.
    // Connecting the same bank again replaces its earlier connections.
    void connectSpriteBank(QPointer<SpriteBank> bank);

    bool isPaletteUsed(const QUuid &id) const;
    bool isTileSetUsed(const QUuid &id) const;
    bool isBlockListUsed(const QUuid &id) const;
    // The maps that place a sprite of the bank, by name.
    QList<QPointer<Map>> mapsUsingSpriteBank(const QUuid &id) const;

    // Maps by name, then banks by name. Only what is listed counts as held:
    // a block or animation taken out for an undo does not.
    QList<BrokenReference> brokenReferences() const;
    // Takes broken placed sprites and placed blocks off their maps and makes
    // frame cells that name a missing sprite show sprite 0, as deleting that
    // sprite would; returns what it found, as brokenReferences does.
    QList<BrokenReference> dropBrokenReferences();

Q_SIGNALS:
    void showMessage(QString message, int duration = 0);
    void error(QString message);
    void tileSetsChanged(QHash<QUuid, QString> list);
    void imageCreated(QPointer<Image> image);
    void paletteCreated(QPointer<Palette> palette);
    void tilesetCreated(QPointer<TileSet> tileset);
    void blocksCreated(QPointer<MapObjects> blocks);
    void mapCreated(QPointer<Map> map);
    void spritesCreated(QPointer<SpriteBank> sprites);

public Q_SLOTS:
    // A source that is not registered falls back to the palette registered last.
    QPointer<Palette> createPalette(CreateAction action, QString name, QUuid source = QUuid());
    // A null palette id makes a blank palette of the same name for the set.
    QPointer<TileSet> createTileSet(QString name, QUuid palette, int tileCount = 512,
                                    bool hiRes = false);
    QPointer<MapObjects> createBlockList(QString name, QUuid tile);
    QPointer<Map> createMap(QString name, QUuid tileSet, QSize size);
    QPointer<SpriteBank> createSpriteBank(Lumivex::Sprite depth, QString name, QUuid palette);
    QPointer<Image> createImage(Lumivex::ImageMode mode, QString name, QUuid paletteId);

    // The copies announce themselves before their content is copied in.
    QPointer<Palette> clonePalette(QUuid id);
    QPointer<TileSet> cloneTileSet(QUuid id);
    QPointer<Map> cloneMap(QUuid id);
    // Unlike the others, announced with its pixels in place: its editor opens at once.
    QPointer<Image> cloneImage(QUuid id);

    // False when refused because the document is in use; true otherwise, also
    // when nothing is registered under the id. A sprite bank is in use while a
    // map places one of its sprites: its deletion cannot be undone.
    bool deletePalette(QUuid id);
    bool deleteTileSet(QUuid id);
    bool deleteBlocks(QUuid id);
    bool deleteMap(QUuid id);
    bool deleteSpriteBank(QUuid id);
    bool deleteImage(QUuid id);

    QStringList paletteNames() const;

private:
    QUuid _id = QUuid::createUuid();
    QString _name = QStringLiteral("untitled");
    QSize _screenSize = QSize(320, 256);
    QRect _playArea = QRect(0, 0, 320, 256);
    QHash<QUuid, QPointer<Palette>> _palettes;
    QHash<QUuid, QPointer<TileSet>> _tileSets;
    QHash<QUuid, QPointer<SpriteBank>> _spriteBanks;
    QHash<QUuid, QPointer<Image>> _images;
    QHash<QUuid, QPointer<Map>> _maps;
    QHash<QUuid, QPointer<MapObjects>> _blockSets;
    QPointer<Palette> _lastAddedPalette;
    QImage _scratchImage;
    QByteArray _unreadableScratch;
    QImage _scratchStandIn;
    QUuid _scratchPaletteId;
    QStringList _openDocuments;
};
