#pragma once

#include "animation.h"
#include "arrivalorder.h"
#include "entryorder.h"
#include "indexversion.h"
#include "lumivex.h"
#include "missingindexlog.h"
#include "orderkey.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class ImageSlicer;
class Palette;
class QFile;
class SpriteAnim;

// A numbered set of 16x16 hardware sprites of one colour depth, kept one under
// another in a single indexed image, with the palette they are drawn with and
// the sprite animations made from them.
class SpriteBank final : public QObject
{
    Q_OBJECT

public:
    static constexpr int SpriteSize = 16;
    static constexpr int SpriteBytes = SpriteSize * SpriteSize;
    // A bank is saved as one PNG strip of 16 rows a sprite, and PNG readers
    // and writers refuse more than 1,000,000 rows.
    static constexpr int MaxCount = 1000000 / SpriteSize;

    struct State
    {
        QImage image;
        QHash<QUuid, Animation::State> animations;

        // Compares pixel bytes and colour tables: QImage's own comparison
        // crashes on indexed images without a colour table.
        bool operator==(const State &other) const;
    };

    explicit SpriteBank(Lumivex::Sprite depth, QObject *parent = nullptr);

    QUuid id() const { return _id; }
    void setId(const QUuid &id) { _id = id; }
    QString name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    Lumivex::Sprite depth() const { return _depth; }
    int transparencyIndex() const { return _transparencyIndex; }
    void setTransparencyIndex(int index) { _transparencyIndex = index; }
    QByteArray offsets() const { return _offsets; }
    void setOffsets(const QByteArray &offsets) { _offsets = offsets; }

    QPointer<Palette> palette() const { return _palette; }
    void setPalette(Palette *palette);

    int count() const { return _count; }
    // The whole bank as one image, exactly count() sprites tall.
    QImage image() const;
    // Changes whenever a picture or colour of the bank changes, for caches
    // that must not copy the bank to tell.
    qint64 imageKey() const { return _image.cacheKey(); }

    // Whether an image can be the whole bank image: indexed, 16 pixels wide,
    // at least one whole sprite tall and no more than MaxCount sprites.
    static bool isValidBankImage(const QImage &image, QString *error = nullptr);
    // Replaces the whole bank image; refuses (returns false, fills error, keeps
    // the old image) anything isValidBankImage rejects. No signal.
    bool setBankImage(const QImage &image, QString *error = nullptr);

    // Indexed, with a colour table of 256 entries so that it can be drawn; an
    // index outside the bank reads as index 0.
    QImage spriteImage(int index, bool rotate = false, bool flip = false, bool mirror = false) const;
    // Null for an index outside the bank, which is logged once.
    QImage renderSprite(int index, int paletteOffset = 0, bool rotate = false, bool flip = false,
                        bool mirror = false) const;

    void clearSprite(int index);
    void copySprite(int from, int to);
    void moveSprite(int from, int to);

    // A change made of several edits, recorded as one undo step between
    // structureAboutToChange and structureChanged. While it is open the bank
    // notes the pictures it paints over and the keys of the entries it
    // moves, so the recorder need not copy the bank to find them.
    void beginChange();
    void endChange(const QString &text);
    struct Overwritten
    {
        quint64 entry = 0;
        QImage picture;
    };
    // The entries the open change painted over that were in the bank before
    // it, with their pictures then, in the order they were first painted.
    const QList<Overwritten> &overwrittenInChange() const { return _change.overwritten; }
    // The key an entry had when the open change began; empty for one the
    // change made.
    OrderKey keyBeforeChange(quint64 entry) const;

    // In the order the animations were made or loaded.
    QList<QPointer<SpriteAnim>> animations() const;
    QPointer<SpriteAnim> animation(const QUuid &id) const { return _animations.value(id); }
    // The same without their order, for a look over them all that needs none.
    QList<QPointer<SpriteAnim>> unorderedAnimations() const { return _animations.values(); }
    QPointer<SpriteAnim> createAnimation(const QUuid &id);
    QPointer<SpriteAnim> addAnimation();
    // Takes the animation out of the bank and announces it with
    // animationDeleted; it is kept, out of sight, for the undo of the deletion.
    void deleteAnimation(const QUuid &id);
    // The animations in the bank and those kept out of it: what renumbering follows.
    QList<QPointer<SpriteAnim>> allAnimations() const;
    // Undo and redo of deletions: one more reason to keep the animation out,
    // true when it leaves the bank now; one reason less, true when it comes back now.
    bool withdrawAnimation(const QUuid &id);
    bool reinstateAnimation(const QUuid &id);

    State state() const;
    void restore(const State &state);

    // The numbering of the sprites: each move and delete makes a new one; undo
    // and redo of those edits set it back.
    IndexVersion indexVersion() const { return _indexVersion; }
    void setIndexVersion(const IndexVersion &version) { _indexVersion = version; }

    // Undo and redo of structural edits work on entries: a sprite keeps its
    // entry while it moves, and a deleted sprite is kept out of the bank, with
    // its pixels, until an undo puts it back. The sprites stand in the order
    // of their entries' keys, so where an entry is depends only on the keys
    // the steps still applied gave it. None of these renumbers the animations
    // or emits a structural signal; the ones that change the list emit
    // countChanged and restored.
    // -1 while the entry is out of the bank.
    int indexOfEntry(quint64 entry) const { return _order.indexOf(entry); }
    const QList<quint64> &entries() const { return _order.entries(); }
    const QList<OrderKey> &keys() const { return _order.keys(); }
    // Writes the picture of an entry in the bank or kept out of it.
    void setEntryImage(quint64 entry, const QImage &image);
    // The image of an entry in the bank or kept out of it; null for an entry
    // the bank does not know.
    QImage entryImage(quint64 entry) const;
    // One more reason to keep the entry out; the change, when it leaves the
    // bank now. The last sprite of a bank never leaves.
    std::optional<IndexChange> withdrawEntry(quint64 entry);
    // One reason less; the change, when it comes back now, at its key.
    std::optional<IndexChange> reinstateEntry(quint64 entry);
    // What those emit, for a caller that held the bank's signals back until
    // everything that names its sprites had followed the change.
    void announceEntryChanges();
    // The key of an entry in the bank or kept out of it; empty when unknown.
    OrderKey entryKey(quint64 entry) const { return _order.key(entry); }
    // Gives an entry another key, which moves it when it is in the bank.
    std::optional<IndexChange> setEntryKey(quint64 entry, const OrderKey &key);

    // Next sprite pattern files (".spr"): 256 bytes a sprite, one byte a pixel.
    // Errors, when asked for, are texts for the user.
    bool importBinary(const QString &fileName, QString *error = nullptr);
    // The same from a file openBinary opened, so a caller that looks at the
    // file first reads what it looked at.
    bool importBinary(QFile &file, const QString &fileName, QString *error = nullptr);
    // Opens a ".spr" file as every file the user chooses is opened: anything
    // but a regular file, and a file with no data, is refused.
    static bool openBinary(const QString &fileName, QFile &file, QString *error = nullptr);
    bool exportBinary(const QString &fileName, QString *error = nullptr) const;
    // Writes "<name>_sprites.spr" directly inside dir.
    bool exportToDirectory(const QString &dir, QString *error = nullptr) const;
    static QString exportFileName(const QString &name);

    // Pictures: in the linked palette's colours, or with their own colours.
    // Where a picture's cells go: after the bank's sprites, or from sprite 0
    // on, over the sprites there (a bank made for the import holds exactly the
    // picture's cells).
    enum class ImportPlace { Append, OverFirst };
    int importImage(const QString &fileName, QString *error = nullptr, ImportPlace place = ImportPlace::Append);
    void importSprite(int index, const QImage &image);
    int importImageWithPalette(const QString &fileName, QString *error = nullptr);
    // The same from a picture read already; failure tells why a null one
    // could not be read. Pass it by move: it is converted in place.
    int importImage(const QString &fileName, QImage picture, const QString &failure, QString *error = nullptr,
                    ImportPlace place = ImportPlace::Append);
    int importImageWithPalette(const QString &fileName, QImage picture, const QString &failure,
                               QString *error = nullptr);
    // The same in two halves, so that the costly one can run on another
    // thread: a picture in a palette's colours (null when it cannot be), then
    // taken into the bank; or cut into sprites of its own colours, then taken.
    static QImage remapPicture(QImage picture, Palette *palette);
    int importRemapped(const QString &fileName, const QImage &remapped, QString *error = nullptr,
                       ImportPlace place = ImportPlace::Append);
    int importSliced(const QString &fileName, const ImageSlicer &slicer, QString *error = nullptr);

public Q_SLOTS:
    void setImage(int index, const QImage &image);
    void addSprite(bool emitSignal = true);
    void deleteSprite(int index);

Q_SIGNALS:
    void imageChanged(int index);
    void countChanged();
    void spriteSwapped(int first, int second);
    void spriteMoved(int from, int to);
    void spriteDeleted(int index);
    void structureAboutToChange();
    void structureChanged(const QString &text);
    void animationsChanged();
    void animationDeleted(const QUuid &id);
    // Entries put back, taken out or moved by undo and redo, announced once
    // they are all in place; every picture that changed otherwise has had its
    // imageChanged.
    void restored();
    // Every picture may have changed at once, with no imageChanged for each:
    // a whole state was restored. Comes before its countChanged and restored.
    void picturesReplaced();
    // Linked to another palette: every sprite shows other colours.
    void paletteChanged();

private Q_SLOTS:
    void updateColour(int index, const QColor &colour, bool priority);

private:
    void applyPaletteColours();
    // Takes a valid bank image, with rows packed 16 bytes apart as the ".spr"
    // code expects.
    void adoptImage(const QImage &image);
    // Appends pixel rows for n sprites, cleared; false when the image would be
    // too large to hold. The image keeps room past the last sprite, so an
    // append copies the bank only now and then.
    bool appendSprites(qint64 n);
    // Room for `rows` pixel rows, keeping the sprites' pixels.
    bool reserveRows(qint64 rows);
    // Closes the gap the sprite at `index` leaves.
    void removeSpriteRows(int index);
    // Writes a picture's pixels into a sprite, with no note and no signal.
    void writeSprite(int index, const QImage &image);
    // Before the open change first paints over the sprite at `index`.
    void noteOverwrite(int index);
    bool madeInChange(quint64 entry) const;

    int _transparencyIndex = 227;
    QUuid _id;
    QString _name;
    Lumivex::Sprite _depth;
    QByteArray _offsets;
    // count() sprites, then room for more: never handed out as it is, so a
    // write finds it unshared and stays in place.
    QImage _image;
    int _count = 1;
    struct Change
    {
        bool open = false;
        // Entries from this number on were made by the change.
        quint64 firstNew = 0;
        QSet<quint64> reinstated;
        QList<Overwritten> overwritten;
        QSet<quint64> noted;
        QHash<quint64, OrderKey> keys;
    };
    Change _change;
    QPointer<Palette> _palette;
    QHash<QUuid, QPointer<SpriteAnim>> _animations;
    // Deleted animations keep their place: an undo puts them back there.
    ArrivalOrder _animationOrder;
    IndexVersion _indexVersion = IndexVersion::start();
    // One entry per sprite, in the order of the sprites; deleted sprites are
    // kept with theirs, as their pixel rows.
    EntryOrder<QImage> _order;
    // Animations taken out, with how many steps keep each out.
    struct WithdrawnAnimation
    {
        QPointer<SpriteAnim> animation;
        int count = 0;
    };
    QHash<QUuid, WithdrawnAnimation> _withdrawnAnimations;
    mutable MissingIndexLog _missingSprites{"Sprite index out of range"};
};
