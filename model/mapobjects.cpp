/*
 * Keeps animated blocks in a hash by id, each also a Qt child of the set, and passes the tile
 * set's swap, insert and delete signals on to every child block so its tile indexes follow the
 * tiles. The hash lists the blocks in the set, while the children are what follow the tiles.
 * takeAnimation drops a block from the hash but leaves it a child, so it keeps following tile
 * changes until putBackAnimation lists it again. Adding, deleting and taking out a listed block
 * emit animationsChanged.
 */
#include "mapobjects.h"

MapObjects::MapObjects(QObject *parent)
    : QObject(parent)
{
}

void MapObjects::setName(QString name)
{
    if (name == _name)
        return;
    _name = name;
    Q_EMIT nameChanged(_name);
}

void MapObjects::setTileSet(QPointer<TileSet> tiles)
{
    _tileSet = tiles;
    if (!_tileSet)
        return;
    _tileSet->addBlockSet(QPointer<MapObjects>(this));
    // Linking the same set twice must not swap every index back again.
    connect(_tileSet, &TileSet::tileSwapped, this, &MapObjects::swapTiles, Qt::UniqueConnection);
    connect(_tileSet, &TileSet::tileInserted, this, &MapObjects::tileInserted, Qt::UniqueConnection);
    connect(_tileSet, &TileSet::tileDeleted, this, &MapObjects::tileDeleted, Qt::UniqueConnection);
}

void MapObjects::swapTiles(int first, int second)
{
    // Walks the children, not the hash, so blocks taken out for an undo stay in step with the
    // tiles.
    for (const QPointer<TileAnimation> &animation : allAnimations()) {
        if (animation)
            animation->swapTiles(first, second);
    }
}

void MapObjects::tileInserted(int index)
{
    // A single inserted or deleted tile is passed on as a change whose first and last index are
    // the same.
    renumber({IndexChange::Kind::Insert, index, index});
}

void MapObjects::tileDeleted(int index)
{
    renumber({IndexChange::Kind::Delete, index, index});
}

void MapObjects::renumber(const IndexChange &change)
{
    for (const QPointer<TileAnimation> &animation : allAnimations()) {
        if (animation)
            animation->renumber(change);
    }
}

QList<QPointer<TileAnimation>> MapObjects::animations() const
{
    return _animations.values();
}

TileAnimation *MapObjects::animation(const QUuid &id) const
{
    return _animations.value(id);
}

QList<QPointer<TileAnimation>> MapObjects::allAnimations() const
{
    // A block taken out stays a child of the set until it is deleted.
    QList<QPointer<TileAnimation>> all;
    // Direct children only, so blocks owned by nested objects are not renumbered here.
    for (TileAnimation *animation : findChildren<TileAnimation *>(Qt::FindDirectChildrenOnly))
        all.append(animation);
    return all;
}

QPointer<TileAnimation> MapObjects::insert(TileAnimation *animation)
{
    // An id already listed has its entry replaced; the old block stays a child and still follows
    // the tiles.
    _animations.insert(animation->id(), animation);
    Q_EMIT animationsChanged();
    return animation;
}

QPointer<TileAnimation> MapObjects::addAnimation(const QString &name)
{
    return addAnimation(QUuid::createUuid(), name);
}

QPointer<TileAnimation> MapObjects::addAnimation(const QUuid &id, const QString &name)
{
    auto *animation = new TileAnimation(this);
    animation->setId(id);
    animation->setName(name);
    animation->setTileSet(_tileSet);
    return insert(animation);
}

QPointer<TileAnimation> MapObjects::createTileAnimation(QString name)
{
    auto *animation = new TileAnimation(this);
    animation->setName(name);
    return insert(animation);
}

QPointer<TileAnimation> MapObjects::cloneAnimation(const QUuid &id)
{
    const QPointer<TileAnimation> source = _animations.value(id);
    if (!source)
        return nullptr;
    const QPointer<TileAnimation> copy = source->clone();
    // As a child, the copy follows the tiles too; it is listed under whatever id clone() gave it.
    copy->setParent(this);
    return insert(copy);
}

void MapObjects::deleteAnimation(const QUuid &id)
{
    const auto found = _animations.constFind(id);
    if (found == _animations.constEnd())
        return;
    const QPointer<TileAnimation> animation = found.value();
    // Unlisting comes first; deleting the block then also takes it out of the children.
    _animations.erase(found);
    delete animation.data();
    Q_EMIT animationsChanged();
}

QPointer<TileAnimation> MapObjects::takeAnimation(const QUuid &id)
{
    const QPointer<TileAnimation> animation = _animations.take(id);
    if (animation)
        Q_EMIT animationsChanged();
    return animation;
}

void MapObjects::putBackAnimation(TileAnimation *animation)
{
    // A block already listed under its id is left alone, so a repeated put-back emits nothing.
    if (!animation || _animations.value(animation->id()) == animation)
        return;
    animation->setParent(this);
    insert(animation);
}

bool MapObjects::isListed(const TileAnimation *animation)
{
    // Listed means the owning set's hash maps the block's id to this very block; a taken-out block
    // keeps its parent but fails that test.
    const auto *set = animation ? qobject_cast<const MapObjects *>(animation->parent()) : nullptr;
    return set && set->_animations.value(animation->id()) == animation;
}
