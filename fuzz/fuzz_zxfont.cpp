// ZX Spectrum character sets: 8 bytes a glyph, one bit a pixel.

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
    const QString path = Fuzz::writeScratch(QStringLiteral("font.ch8"), Fuzz::bytesOf(data, size));
    Palette palette;
    palette.setDefaultColours();
    TileSet tiles(96);
    tiles.setPalette(&palette);

    // From the first tile, from near the end of the set, and from past its end.
    for (int index : {0, 90, 96, 1000}) {
        const bool ok = tiles.importZXFont(index, 7, 2, 3, path);
        const qint64 room = qMax(96 - index, 0);
        // Only an empty file or a glyph cut short inside the room of the set is a failure.
        const bool cut = size % 8 != 0 && qint64(size / 8) < room;
        FUZZ_CHECK(ok == !(cut || size == 0));
        for (int i = 0; i < tiles.count(); ++i) {
            const QImage *image = tiles.image(i);
            FUZZ_CHECK(image && image->size() == QSize(Tile::Size, Tile::Size));
        }
    }
    FUZZ_CHECK(!tiles.importZXFont(-1, 7, 2, 3, path));
    FUZZ_CHECK(tiles.count() == 96);
    return 0;
}
