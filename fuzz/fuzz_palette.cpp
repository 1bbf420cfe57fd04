// Palette files: ".pal" and ".nxp" of 512 bytes, ".npl" of 513.

#include "fuzzsupport.h"

#include "model/palette.h"

#include <array>

// Writes the same bytes as a ".pal", ".nxp" and ".NPL" file and imports each into a fresh default
// palette. Import must succeed exactly on the expected size, and every colour must then match the
// input or stay as before.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytesOf(data, size);
    for (const char *suffix : {".pal", ".nxp", ".NPL"}) {
        const QString path = Fuzz::writeScratch(QStringLiteral("palette") + QLatin1String(suffix), bytes);
        Palette palette;
        palette.setDefaultColours();
        std::array<ushort, Palette::ColourCount> before {};
        for (int i = 0; i < Palette::ColourCount; ++i)
            before[i] = palette.raw(i);

        // An ".NPL" file is expected to be one byte longer than FileSize.
        const bool npl = QByteArray(suffix) == ".NPL";
        const bool ok = palette.importData(path);
        FUZZ_CHECK(ok == (size == size_t(Palette::FileSize + (npl ? 1 : 0))));
        for (int i = 0; i < Palette::ColourCount; ++i) {
            // Each colour is read big-endian from two bytes, so 0x01 then 0x23 gives 0x0123.
            const ushort expected = ok ? ushort((data[2 * i] << 8) | data[2 * i + 1]) : before[i];
            FUZZ_CHECK(palette.raw(i) == expected);
        }
        palette.colourTable();
    }
    return 0;
}
