#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>

class TileSet;

// Oriented, offset tile images, so that a full rendering of a map draws each
// distinct (tile, offset, orientation) once.
class TileImageCache
{
public:
    struct Key
    {
        int index = 0;
        int paletteOffset = 0;
        bool rotate = false;
        bool flip = false;
        bool mirror = false;

        bool operator==(const Key &) const = default;
    };

    // Stores the tile set and empties the cache.
    void setTileSet(TileSet *tileSet);
    void clear() { _images.clear(); }
    int count() const { return int(_images.size()); }

    // Null without a tile set; otherwise drawn once and kept.
    QImage image(const Key &key);
    // The 64 pixel bytes of image(key), row by row, or null when it is not an
    // 8x8 indexed image. Valid until the cache is emptied.
    const uchar *pixels(const Key &key);
    // Exchanges the images of entries that differ only in being `first` or `second`.
    void swapTiles(int first, int second);

private:
    QPointer<TileSet> _tileSet;
    QHash<Key, QImage> _images;
};

size_t qHash(const TileImageCache::Key &key, size_t seed = 0) noexcept;
