#pragma once

#include "tileanimation.h"
#include "tileset.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

// A block set: animated blocks built from the tiles of one tile set. The blocks
// are children of the set and follow the inserts, deletions and moves of the
// tile set's tiles, as map cells do.
class MapObjects final : public QObject
{
    Q_OBJECT

public:
    explicit MapObjects(QObject *parent = nullptr);

    QUuid id() const { return _id; }
    void setId(const QUuid &id) { _id = id; }
    QString name() const { return _name; }
    QPointer<TileSet> tileSet() const { return _tileSet; }

    // Hash order; callers sort when they need an order.
    QList<QPointer<TileAnimation>> animations() const;
    // Null when the id is not in the set or its block is gone.
    TileAnimation *animation(const QUuid &id) const;
    // The blocks listed and those taken out of the set: what follows the tiles.
    QList<QPointer<TileAnimation>> allAnimations() const;

    // A new block with this set's tile set; emits animationsChanged.
    QPointer<TileAnimation> addAnimation(const QString &name);
    // The same under a given id, for the project reader.
    QPointer<TileAnimation> addAnimation(const QUuid &id, const QString &name);
    // Null for an id that is not in the set.
    QPointer<TileAnimation> cloneAnimation(const QUuid &id);
    void deleteAnimation(const QUuid &id);
    // Takes a block out of the set without deleting it, so that an undo can put
    // the very same block back; null for an id that is not in the set. The set
    // stays its parent. Emits animationsChanged.
    QPointer<TileAnimation> takeAnimation(const QUuid &id);
    // Lists a block taken out before under its id again. Emits animationsChanged.
    void putBackAnimation(TileAnimation *animation);
    // Whether a block is listed by the set that owns it: a block taken out is not.
    static bool isListed(const TileAnimation *animation);

Q_SIGNALS:
    void nameChanged(QString name);
    void animationsChanged();

public Q_SLOTS:
    // Unlike addAnimation, the block gets no tile set.
    QPointer<TileAnimation> createTileAnimation(QString name);
    void setName(QString name);
    void setTileSet(QPointer<TileSet> tiles);

private Q_SLOTS:
    void swapTiles(int first, int second);
    void tileInserted(int index);
    void tileDeleted(int index);

private:
    void renumber(const IndexChange &change);
    QPointer<TileAnimation> insert(TileAnimation *animation);

    QUuid _id = QUuid::createUuid();
    QString _name = QStringLiteral("Empty");
    QPointer<TileSet> _tileSet;
    QHash<QUuid, QPointer<TileAnimation>> _animations;
};
