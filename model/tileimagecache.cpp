/*
 * Caches tile images keyed by tile index, palette offset and orientation, and asks the tile set to
 * draw each key only the first time it is requested. image and pixels share one hash, which
 * setTileSet and clear empty. swapTiles exchanges cached pictures between two indexes when the
 * tiles trade places, so the cache need not be emptied.
 */
#include "tileimagecache.h"

#include "tileset.h"

#include <utility>

size_t qHash(const TileImageCache::Key &key, size_t seed) noexcept
{
    // The three orientation flags are packed into bits 0 to 2 and hashed as one value.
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

const uchar *TileImageCache::pixels(const Key &key)
{
    if (!_tileSet)
        return nullptr;
    auto it = _images.constFind(key);
    if (it == _images.constEnd())
        it = _images.insert(key, _tileSet->tileImage(key.index, key.rotate, key.flip, key.mirror,
                                                     key.paletteOffset));
    const QImage &image = *it;
    // Images that are not 8×8 are still kept in the cache, but they yield a null pointer here.
    if (image.width() != 8 || image.height() != 8 || image.depth() != 8 || image.bytesPerLine() != 8)
        return nullptr;
    // Image data stays where it is when the hash grows, so the pointer survives later inserts.
    return image.constBits();
}

void TileImageCache::swapTiles(int first, int second)
{
    if (first == second)
        return;
    const QList<Key> keys = _images.keys();
    // Only keys with index first are walked, and each is exchanged with the same key at index
    // second; an entry whose partner is not cached keeps its image.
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
