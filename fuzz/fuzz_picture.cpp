// Pictures of any format Qt reads, through NxImage, the image slicer in both
// modes and the tile and sprite imports.

#include "fuzzsupport.h"

#include "model/imageslicer.h"
#include "model/nximage.h"
#include "model/palette.h"
#include "model/spritebank.h"
#include "model/tileset.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Large pictures cost time, not safety: the readers are linear in their pixels.
constexpr int MaxSide = 512;

// Runs after a slice call. A slicer that reports an error is skipped. Otherwise the count returned
// by the slice must match cellCount(), every grid cell must name an existing cell with an
// orientation in 0..7, and every cell must have an image and a bank below BankCount. cellTileImage
// is called only so that it runs on every cell.
void checkSlicing(ImageSlicer &slicer, int cells)
{
    if (slicer.hasError())
        return;
    FUZZ_CHECK(cells == slicer.cellCount());
    const QList<ImageSlicer::CellRef> map = slicer.cellMap();
    FUZZ_CHECK(map.size() == slicer.gridCellCount());
    for (const ImageSlicer::CellRef &ref : map)
        FUZZ_CHECK(ref.cell >= 0 && ref.cell < cells && ref.orientation >= 0 && ref.orientation < 8);
    for (int i = 0; i < cells; ++i) {
        FUZZ_CHECK(!slicer.cellImage(i).isNull());
        FUZZ_CHECK(slicer.cellBank(i) >= 0 && slicer.cellBank(i) < ImageSlicer::BankCount);
        slicer.cellTileImage(i);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    // Qt's allocation limit is in megabytes: a reader refuses any picture whose decoded image
    // would need more than 8 MB.
    QImageReader::setAllocationLimit(8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = Fuzz::bytesOf(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() reads only the header. A format that declares no size returns an invalid QSize and
    // goes on to read(), so the decoded size is checked again below.
    const QSize declared = reader.size();
    if (declared.isValid() && (declared.width() > MaxSide || declared.height() > MaxSide))
        return 0;
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() > MaxSide || picture.height() > MaxSide)
        return 0;

    Palette palette;
    palette.setDefaultColours();

    NxImage converter;
    converter.setImage(picture);
    FUZZ_CHECK(converter.image().size() == picture.size());
    const QImage indexed = converter.toIndexed();
    // Whatever format comes in, the indexed result keeps the picture's size and has exactly
    // NxImage::MaxColours entries in its colour table.
    FUZZ_CHECK(indexed.size() == picture.size() && indexed.colorCount() == NxImage::MaxColours);
    reduceColourTable(indexed);

    ImageSlicer slicer(picture);
    // Both slices run on the same slicer, tiles first, so the sprite slice starts from the state
    // the tile slice left behind.
    checkSlicing(slicer, slicer.sliceTiles());
    checkSlicing(slicer, slicer.sliceSprites(16));

    TileSet tiles(2);
    tiles.setPalette(&palette);
    // The picture goes into tile 1 of a two-tile set; the tile must come out Tile::Size square
    // however large or small the picture is.
    tiles.importImage(1, picture, 3);
    FUZZ_CHECK(tiles.image(1)->size() == QSize(Tile::Size, Tile::Size));

    const QString path = Fuzz::writeScratch(QStringLiteral("picture"), bytes);
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(&palette);
    bank.importSprite(0, picture);
    const int count = bank.importImage(path);
    // The expected count is one plus the whole 16x16 cells of the picture. A 40x24 picture gives 1
    // + 2*1 = 3; the edge strips that do not fill a cell add nothing.
    FUZZ_CHECK(count == 1 + (picture.width() / 16) * (picture.height() / 16));
    SpriteBank own(Lumivex::EightBit);
    Palette ownPalette;
    own.setPalette(&ownPalette);
    // Here the bank has its own palette rather than the default one; the result is not checked,
    // and the call only has to finish.
    own.importImageWithPalette(path);
    return 0;
}
