// ".spr" sprite pattern files, 256 bytes a sprite, appended to a bank.

#include "fuzzsupport.h"

#include "model/palette.h"
#include "model/spritebank.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Fuzz::writeScratch(QStringLiteral("sprites.spr"), Fuzz::bytesOf(data, size));
    Palette palette;
    palette.setDefaultColours();
    // Each depth gets a fresh bank with one sprite already in it, so imported sprites start at
    // index `before`, not 0.
    for (Lumivex::Sprite depth : {Lumivex::FourBit, Lumivex::EightBit}) {
        SpriteBank bank(depth);
        bank.setPalette(&palette);
        bank.addSprite();
        const int before = bank.count();

        QString error;
        // A file with no data is refused; any other is taken, whole sprites only.
        FUZZ_CHECK(bank.importBinary(path, &error) == (size > 0));
        // Only whole sprites are counted: with 256-byte sprites, 600 bytes add 2 sprites and drop
        // the last 88 bytes.
        const qint64 added = qint64(size) / SpriteBank::SpriteBytes;
        FUZZ_CHECK(bank.count() == before + added);
        for (qint64 k = 0; k < added; ++k) {
            const QImage sprite = bank.spriteImage(int(before + k));
            FUZZ_CHECK(sprite.size() == QSize(SpriteBank::SpriteSize, SpriteBank::SpriteSize));
            // At both depths, each row of the sprite image must hold the file's bytes unchanged,
            // one byte a pixel, taken from the sprite's own 256-byte slice of the input.
            for (int y = 0; y < SpriteBank::SpriteSize; ++y)
                FUZZ_CHECK(std::memcmp(sprite.constScanLine(y),
                                       data + k * SpriteBank::SpriteBytes + y * SpriteBank::SpriteSize,
                                       SpriteBank::SpriteSize) == 0);
            bank.renderSprite(int(before + k), 3, true, true, false);
        }
    }
    return 0;
}
