// ".nxt" tile data, 32 bytes a tile, read into the tiles of an existing set.

#include "fuzzsupport.h"

#include "model/palette.h"
#include "model/tileset.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::writeScratch(QStringLiteral("tiles.nxt"), Fuzz::bytesOf(data, size));
    Palette palette;
    palette.setDefaultColours();
    // A set shorter than most inputs, so both ends of the count check are met.
    TileSet tiles(16);
    tiles.setPalette(&palette);
    for (int i = 0; i < tiles.count(); ++i)
        tiles.setTileOffset(i, 5);

    // An empty file is refused and changes nothing.
    FUZZ_CHECK(tiles.importNxt(path) == (size > 0));
    FUZZ_CHECK(tiles.count() == 16);
    const qint64 read = qMin<qint64>(qint64(size) / Tile::NxtBytes, 16);
    for (int i = 0; i < tiles.count(); ++i) {
        const QImage *image = tiles.image(i);
        FUZZ_CHECK(image && image->size() == QSize(Tile::Size, Tile::Size));
        FUZZ_CHECK(image->format() == QImage::Format_Indexed8);
        FUZZ_CHECK(tiles.tileOffset(i) == (i < read ? 0 : 5));
        if (i < read)
            FUZZ_CHECK(tiles.tile(i)->toNxt() == QByteArray(reinterpret_cast<const char *>(data) + i * Tile::NxtBytes,
                                                            Tile::NxtBytes));
    }
    return 0;
}
