// The canvas clipboard record "lumivex/canvas-anim", which any program may put
// on the clipboard, read and then pasted into a drawing surface.

#include "fuzzsupport.h"

#include "editors/pixel/canvasclipboard.h"
#include "editors/pixel/layer2image.h"

#include <cstring>

// Feeds arbitrary bytes to the canvas clipboard reader and checks what a refused or an accepted
// record looks like. An accepted image is then pasted, centred, at several points into a 40x30
// layer. Finally the record is written back and read again, and must come back with the same type,
// palette id and pixel indices.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CanvasClipboard::Record record;
    if (!CanvasClipboard::fromBytes(Fuzz::bytesOf(data, size), record)) {
        // A refusal must leave the record as constructed: a null image, Undefined type and a null
        // palette id.
        FUZZ_CHECK(record.image.isNull() && record.type == Lumivex::Ui::Undefined && record.paletteId.isNull());
        return 0;
    }
    // No input shorter than 24 bytes may yield a record.
    FUZZ_CHECK(size >= 24);
    FUZZ_CHECK(record.type >= Lumivex::Ui::Ula && record.type <= Lumivex::Ui::Full256);
    FUZZ_CHECK(record.image.format() == QImage::Format_Indexed8);
    FUZZ_CHECK(record.image.width() <= CanvasClipboard::MaximumSide
               && record.image.height() <= CanvasClipboard::MaximumSide);

    Layer2Image layer(QSize(40, 30));
    const QImage &image = record.image;
    // The last point lies far outside the layer, and the negative one hangs off its left edge;
    // pasting must leave the layer's size alone.
    for (const QPoint at : {QPoint(0, 0), QPoint(20, 15), QPoint(-3, 29), QPoint(1 << 30, -(1 << 30))}) {
        layer.paste(QRect(at - QPoint(image.width() / 2, image.height() / 2), image.size()), image);
        FUZZ_CHECK(layer.image().size() == QSize(40, 30));
    }

    // What was read writes back to the same indices.
    CanvasClipboard::Record again;
    FUZZ_CHECK(CanvasClipboard::fromBytes(CanvasClipboard::toBytes(record), again));
    FUZZ_CHECK(again.type == record.type && again.paletteId == record.paletteId);
    FUZZ_CHECK(again.image.size() == image.size());
    // Rows are compared only over their width in bytes, since Indexed8 scanlines can be padded
    // past it.
    for (int y = 0; y < image.height(); ++y)
        FUZZ_CHECK(std::memcmp(again.image.constScanLine(y), image.constScanLine(y), size_t(image.width())) == 0);
    return 0;
}
