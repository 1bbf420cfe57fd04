#include "tileimagecache.h"

#include "tileset.h"

#include <utility>

size_t qHash(const TileImageCache::Key &key, size_t seed) noexcept
{
    const uint flags = uint(key.rotate) | uint(key.flip) << 1 | uint(key.mirror) << 2;
    return qHashMulti(seed, key.index, key.paletteOffset, flags);
}

void TileImageCache::setTileSet(TileSet *tileSet)
{
    _tileSet = tileSet;
    _images.clear();
}

QImage TileImageCache::image(const Key &key)
{
    if (!_tileSet)
        return {};
    auto it = _images.constFind(key);
    if (it != _images.constEnd())
        return *it;
    const QImage image = _tileSet->tileImage(key.index, key.rotate, key.flip, key.mirror, key.paletteOffset);
    _images.insert(key, image);
    return image;
}

void TileImageCache::swapTiles(int first, int second)
{
    if (first == second)
        return;
    const QList<Key> keys = _images.keys();
    for (const Key &key : keys) {
        if (key.index != first)
            continue;
        Key partner = key;
        partner.index = second;
        const auto other = _images.find(partner);
        if (other != _images.end())
            std::swap(*_images.find(key), *other);
    }
}
