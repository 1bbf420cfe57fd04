/*
 * Cuts an indexed copy of a picture into 8x8 tiles or 16x16 sprites, storing each distinct cell
 * once and recording, for every place in the grid, which stored cell it shows and in which
 * orientation. A slicing runs reset, then slice, which converts the picture once through convert
 * and prepare and calls addCell for every grid place row by row. A tile slicing then runs fitBanks
 * to give each stored tile one of the 16 colour banks. addCell finds repeats by looking up an
 * orientation-independent hash in _shapes and confirming it with the pixels kept in _cellPixels,
 * compared through the per-size CellLayout tables. The indexed picture and its colour count
 * outlive reset, so slicing again needs no second conversion.
 */
#include "imageslicer.h"

#include "nximage.h"

#include <QHashFunctions>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Where the pixels of a square cell go in each orientation.
struct CellLayout
{
    // The cell edge, 8 or 16. Only the first size*size entries of each orientation are filled, and
    // every index fits a quint8, since the largest is 16*16-1 = 255.
    int size = 0;
    // Pixel i of the cell in orientation o is pixel source[o][i] of the cell itself.
    std::array<std::array<quint8, ImageSlicer::SpriteSize * ImageSlicer::SpriteSize>, 8> source {};
};

CellLayout makeLayout(int size)
{
    CellLayout layout;
    layout.size = size;
    const int last = size - 1;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int i = y * size + x;
            // As orientImage: turned a quarter clockwise (bit 2), then mirrored (bit 1), flipped (bit 0).
            for (int o = 0; o < 8; ++o) {
                // For size 8 and o = 4 (turn only), target pixel (0,0) has mirroredX 0 and
                // flippedY 0, so its source is (0,7), index 56: the bottom-left pixel lands
                // top-left, as a clockwise quarter turn puts it.
                const int mirroredX = (o & 2) ? last - x : x;
                const int flippedY = (o & 1) ? last - y : y;
                const int sourceX = (o & 4) ? flippedY : mirroredX;
                const int sourceY = (o & 4) ? last - mirroredX : flippedY;
                layout.source[o][i] = quint8(sourceY * size + sourceX);
            }
        }
    }
    return layout;
}

const CellLayout &cellLayout(int size)
{
    // Both tables are built once, on first use, and shared by all slicers.
    static const CellLayout tiles = makeLayout(ImageSlicer::TileSize);
    static const CellLayout sprites = makeLayout(ImageSlicer::SpriteSize);
    Q_ASSERT(size == tiles.size || size == sprites.size);
    return size == tiles.size ? tiles : sprites;
}

quint64 mix(quint64 value)
{
    // Each hash step xors a word in and then mixes, so the result depends on the order the words
    // arrive in; that is what lets the eight reading orders give different hashes.
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// Turns eight rows of eight pixels, pixel x of a row in byte x, about the diagonal.
void transpose(quint64 *rows)
{
    for (int r = 0; r < 4; ++r) {
        // The first stage swaps 4x4 byte blocks: bytes 4-7 of row r trade with bytes 0-3 of row
        // r+4. The later stages do the same with 2x2 blocks and then single bytes, which together
        // move byte x of row y to byte y of row x.
        const quint64 t = ((rows[r] >> 32) ^ rows[r + 4]) & 0x00000000ffffffffULL;
        rows[r] ^= t << 32;
        rows[r + 4] ^= t;
    }
    for (const int r : {0, 1, 4, 5}) {
        const quint64 t = ((rows[r] >> 16) ^ rows[r + 2]) & 0x0000ffff0000ffffULL;
        rows[r] ^= t << 16;
        rows[r + 2] ^= t;
    }
    for (const int r : {0, 2, 4, 6}) {
        const quint64 t = ((rows[r] >> 8) ^ rows[r + 1]) & 0x00ff00ff00ff00ffULL;
        rows[r] ^= t << 8;
        rows[r + 1] ^= t;
    }
}

// A hash of the cell in whichever orientation hashes lowest, so every
// orientation of a cell has the same one and other cells share it only by
// chance. The orientations are the cell and its copy mirrored about the
// diagonal, each read from the top or the bottom and each row forwards or
// backwards; eight pixels go in a word. The hash is seeded per run, so a
// picture cannot be made to share it on purpose. Equal hashes are only
// candidates; the pixels decide.
quint64 shapeHash(const uchar *pixels, int size)
{
    constexpr int MaxWords = ImageSlicer::SpriteSize * ImageSlicer::SpriteSize / 8;
    // across is the number of words per row: 1 for a tile and 2 for a sprite. So words is 8 or 32,
    // and the copy takes exactly size*size bytes.
    const int across = size / 8;
    const int words = size * across;
    // The rows as words, then the same for the cell mirrored about its diagonal.
    std::array<quint64, MaxWords> plain;
    std::memcpy(plain.data(), pixels, size_t(words) * 8);
    std::array<quint64, MaxWords> turned;
    // A sprite is four 8x8 blocks. Each block is transposed and stored at the mirrored block
    // position, so block (row, column) of turned is the transpose of block (column, row) of plain.
    for (int blockRow = 0; blockRow < across; ++blockRow) {
        for (int blockColumn = 0; blockColumn < across; ++blockColumn) {
            quint64 block[8];
            for (int r = 0; r < 8; ++r)
                block[r] = plain[(blockRow * 8 + r) * across + blockColumn];
            transpose(block);
            for (int r = 0; r < 8; ++r)
                turned[(blockColumn * 8 + r) * across + blockRow] = block[r];
        }
    }

    // Derived from Qt's global hash seed, so it changes between runs as that seed does.
    const quint64 seed = mix(quint64(QHashSeed::globalSeed()) + 0x9e3779b97f4a7c15ULL);
    std::array<quint64, 8> hashes;
    hashes.fill(seed);
    // Hashes 2, 3, 6 and 7 read a row's words last to first and byte-swap each one, which reverses
    // the row's pixels: for a sprite, word 1 reversed and then word 0 reversed gives pixels 15
    // down to 0.
    for (int y = 0; y < size; ++y) {
        for (int w = 0; w < across; ++w) {
            const quint64 *top = &plain[y * across];
            const quint64 *bottom = &plain[(size - 1 - y) * across];
            const quint64 *turnedTop = &turned[y * across];
            const quint64 *turnedBottom = &turned[(size - 1 - y) * across];
            const int back = across - 1 - w;
            hashes[0] = mix(hashes[0] ^ top[w]);
            hashes[1] = mix(hashes[1] ^ bottom[w]);
            hashes[2] = mix(hashes[2] ^ qbswap(top[back]));
            hashes[3] = mix(hashes[3] ^ qbswap(bottom[back]));
            hashes[4] = mix(hashes[4] ^ turnedTop[w]);
            hashes[5] = mix(hashes[5] ^ turnedBottom[w]);
            hashes[6] = mix(hashes[6] ^ qbswap(turnedTop[back]));
            hashes[7] = mix(hashes[7] ^ qbswap(turnedBottom[back]));
        }
    }
    // The eight reading orders of any orientation of a cell are the same eight sequences, so their
    // minimum does not depend on which orientation was hashed.
    return *std::min_element(hashes.begin(), hashes.end());
}

// Whether the cell equals the stored cell in the orientation.
bool sameInOrientation(const uchar *cell, const uchar *stored, const CellLayout &layout, int orientation)
{
    const int area = layout.size * layout.size;
    // Orientation 0 is the identity layout, so a straight byte comparison gives the same answer.
    if (orientation == 0)
        return std::memcmp(cell, stored, size_t(area)) == 0;
    const quint8 *source = layout.source[orientation].data();
    for (int i = 0; i < area; ++i) {
        if (cell[i] != stored[source[i]])
            return false;
    }
    return true;
}

// Null unless a test installs one; shared by every slicer in the process.
ImageSlicer::CellHash testCellHash = nullptr;

} // namespace

void ImageSlicer::setCellHashForTesting(CellHash hash)
{
    testCellHash = hash;
}

// The size is kept apart because prepare moves the picture out of _source. Pixels past the last
// whole cell are dropped: a width of 260 gives 32 columns.
ImageSlicer::ImageSlicer(QImage image)
    : _source(std::move(image))
    , _sourceSize(_source.size())
    , _columns(_sourceSize.width() / TileSize)
    , _rows(_sourceSize.height() / TileSize)
{
}

void ImageSlicer::reset()
{
    // Clears what a slicing produced but keeps _indexed, the colour count and the drawn colours,
    // so the conversion is reused. _cancelled is not touched, so a cancel stays in force.
    _cellPixels.clear();
    _shapes.clear();
    _cells.clear();
    _cellMap.clear();
    _colours.clear();
    _error.clear();
    // Shared until fitting writes to them: a sprite slicing never does.
    static const QList<Bank> freeBanks(BankCount, Bank{QBitArray(BankSize), QList<QRgb>(BankSize, qRgba(0, 0, 0, 255))});
    // Each bank starts with no slot used and all 16 colours opaque black, which is what unused
    // slots show in bankColours().
    _banks = freeBanks;
}

int ImageSlicer::sliceTiles()
{
    // Back to the constructor's 8-pixel grid, also after a sprite slicing.
    _columns = _sourceSize.width() / TileSize;
    _rows = _sourceSize.height() / TileSize;
    reset();
    // Banks are fitted only after a complete slicing. A cancelled or failed one leaves its cells
    // at bank 0.
    if (slice(TileSize, Repeats::WithOrientations))
        fitBanks();
    // Returned on failure too: the cells found before the error or cancel.
    return cellCount();
}

int ImageSlicer::sliceSprites(int)
{
    // Cells are always 16x16; the grid follows the cells actually cut, so a
    // stray cell size can neither divide by zero nor cut past the picture.
    _columns = _sourceSize.width() / SpriteSize;
    _rows = _sourceSize.height() / SpriteSize;
    reset();
    slice(SpriteSize, Repeats::WithoutOrientations);
    return cellCount();
}

void ImageSlicer::prepare()
{
    // Runs at most once. A count of -1 means not yet, and the picture is moved out of _source, so
    // a null source also ends a second call.
    if (_pictureColourCount >= 0 || _source.isNull())
        return;
    NxImage converter;
    converter.setImage(std::exchange(_source, QImage()));
    _pictureColourCount = converter.colourCount();
    // With too many colours, _indexed stays null and no drawn colours are recorded; convert then
    // reports the count.
    if (!converter.hasTooManyColours()) {
        _indexed = converter.toIndexed();
        const QList<QRgb> snapped = converter.colours();
        const QList<QRgb> drawn = converter.drawnColours();
        // Pairs snapped and drawn colours by position, up to the shorter of the two lists.
        for (qsizetype i = 0; i < snapped.size() && i < drawn.size(); ++i)
            _drawnColours.insert(snapped.at(i), drawn.at(i));
    }
}

bool ImageSlicer::convert()
{
    prepare();
    if (_pictureColourCount > NxImage::MaxColours) {
        _error = tr("The picture has %1 colours; at most %2 can be imported.")
                     .arg(_pictureColourCount)
                     .arg(NxImage::MaxColours);
        return false;
    }
    // A null indexed picture fails without an error string, so hasError() stays false.
    if (_indexed.isNull())
        return false;
    _colours = _indexed.colorTable();
    return true;
}

bool ImageSlicer::slice(int cellSize, Repeats repeats)
{
    // An empty picture or a failed conversion leaves the cell map empty.
    if (_sourceSize.isEmpty() || !convert())
        return false;

    int progress = 0;
    for (int row = 0; row < _rows; ++row) {
        // Checked once per row, so a cancel takes effect after the row under way. The load is
        // relaxed because only the flag itself is read.
        if (_cancelled.load(std::memory_order_relaxed))
            return false;
        for (int column = 0; column < _columns; ++column) {
            // One entry per grid place, row by row, so entry row*columns+column tells which stored
            // cell, and which orientation, that place shows.
            _cellMap.append(addCell(column, row, cellSize, repeats));
            Q_EMIT processed(progress++);
        }
    }
    return true;
}

ImageSlicer::CellRef ImageSlicer::addCell(int column, int row, int cellSize, Repeats repeats)
{
    const CellLayout &layout = cellLayout(cellSize);
    const int area = cellSize * cellSize;
    std::array<uchar, SpriteSize * SpriteSize> pixels;
    // Copies the cell's rows back to back into one buffer, the layout shapeHash and
    // sameInOrientation read; a tile uses only the first 64 bytes.
    for (int y = 0; y < cellSize; ++y)
        std::memcpy(pixels.data() + y * cellSize, _indexed.constScanLine(row * cellSize + y) + column * cellSize,
                    size_t(cellSize));

    // A test hash changes only which stored cells become candidates; the pixel comparison below
    // still decides.
    const quint64 shape = Q_UNLIKELY(testCellHash) ? testCellHash(pixels.data(), cellSize)
                                                   : shapeHash(pixels.data(), cellSize);
    const auto [first, last] = _shapes.equal_range(shape);
    for (auto it = first; it != last; ++it) {
        const int candidate = it.value();
        // Stored cells lie back to back in _cellPixels, area bytes each, so stored cell n starts
        // at byte n*area.
        const auto *stored = reinterpret_cast<const uchar *>(_cellPixels.constData()) + qsizetype(candidate) * area;
        // A symmetric cell equals the stored one in several orientations: the highest is given.
        for (int o = 7; o >= 0; --o) {
            if (sameInOrientation(pixels.data(), stored, layout, o))
                return CellRef{candidate, repeats == Repeats::WithOrientations ? o : 0};
        }
    }

    // No candidate matched, so the cell becomes stored cell n. Its hash, pixels and image are all
    // added under that same index.
    const int n = cellCount();
    _shapes.insert(shape, n);
    _cellPixels.append(reinterpret_cast<const char *>(pixels.data()), area);
    const QImage cell = _indexed.copy(column * cellSize, row * cellSize, cellSize, cellSize);
    // Tiles get a reduced colour table for bank fitting; sprites keep the picture's whole table.
    if (repeats == Repeats::WithOrientations)
        _cells.append(Cell{reduceColourTable(cell), 0});
    else
        _cells.append(Cell{cell, 0});
    return CellRef{n, 0};
}

void ImageSlicer::fitBanks()
{
    // Cells are fitted in order, first fit: each takes the lowest bank that already holds its
    // colours or has free slots for those it lacks.
    for (int i = 0; i < cellCount(); ++i) {
        Cell &cell = _cells[i];
        const QList<QRgb> colours = cell.image.colorTable();

        int chosen = -1;
        if (colours.size() <= BankSize) {
            for (int b = 0; b < BankCount && chosen < 0; ++b) {
                const Bank &bank = _banks.at(b);
                int matched = 0;
                for (QRgb colour : colours) {
                    for (int s = 0; s < BankSize; ++s) {
                        if (bank.used.testBit(s) && bank.colours.at(s) == colour) {
                            ++matched;
                            break;
                        }
                    }
                }
                // For example, a tile of 5 colours against a bank with 14 slots used, 3 of them
                // the tile's colours, has missing 2 and free 2, so that bank is chosen; with 15
                // slots used it would not be.
                const int missing = int(colours.size()) - matched;
                const int free = BankSize - int(bank.used.count(true));
                if (missing == 0 || free >= missing)
                    chosen = b;
            }
        }
        // Stops at the first tile that fits nowhere. Tiles before it keep their banks and remapped
        // pixels; later tiles stay unfitted.
        if (chosen < 0) {
            qWarning("Palette full!");
            if (colours.size() > BankSize)
                _error = tr("Tile %1 of the picture has %2 colours; a tile can have at most %3.")
                             .arg(i)
                             .arg(colours.size())
                             .arg(BankSize);
            else
                _error = tr("The picture's tiles need more than %1 banks of %2 colours.")
                             .arg(BankCount)
                             .arg(BankSize);
            return;
        }

        cell.bank = chosen;
        Bank &bank = _banks[chosen];
        QList<int> slotOf(colours.size(), 0);
        // Each tile colour takes the bank slot already holding it, or else the lowest free slot,
        // which is then marked used.
        for (qsizetype c = 0; c < colours.size(); ++c) {
            int slot = -1;
            for (int s = 0; s < BankSize && slot < 0; ++s) {
                if (bank.used.testBit(s) && bank.colours.at(s) == colours.at(c))
                    slot = s;
            }
            for (int s = 0; s < BankSize && slot < 0; ++s) {
                if (!bank.used.testBit(s)) {
                    bank.used.setBit(s);
                    bank.colours[s] = colours.at(c);
                    slot = s;
                }
            }
            if (slot < 0) {
                qWarning("Palette index out of range");
                _error = tr("The picture's tiles need more than %1 banks of %2 colours.")
                             .arg(BankCount)
                             .arg(BankSize);
                return;
            }
            slotOf[c] = slot;
        }

        // Pixels become bank slot numbers 0-15, shown through this bank's colours padded to 256
        // entries. An index past the tile's own colour list becomes slot 0.
        QList<QRgb> table = bank.colours;
        table.resize(256, 0);
        QImage fitted(cell.image.size(), QImage::Format_Indexed8);
        fitted.setColorTable(table);
        for (int y = 0; y < fitted.height(); ++y) {
            const uchar *source = cell.image.constScanLine(y);
            uchar *target = fitted.scanLine(y);
            for (int x = 0; x < fitted.width(); ++x)
                target[x] = uchar(source[x] < slotOf.size() ? slotOf.at(source[x]) : 0);
        }
        cell.image = fitted;
    }

    // Once every tile fits, all cells share one table holding every bank's colours.
    const QList<QRgb> all = bankColours();
    for (Cell &cell : _cells)
        cell.image.setColorTable(all);
}

QList<QRgb> ImageSlicer::bankColours() const
{
    QList<QRgb> all;
    all.reserve(BankCount * BankSize);
    for (const Bank &bank : _banks)
        all.append(bank.colours);
    // 16 banks of 16 colours make 256 entries; the resize only pads, with opaque black, if there
    // are fewer banks.
    all.resize(BankCount * BankSize, qRgba(0, 0, 0, 255));
    return all;
}

QRgb ImageSlicer::drawnColour(QRgb snapped) const
{
    // The lookup key is made opaque by setting the alpha byte. A miss returns the argument
    // unchanged, including its alpha.
    return _drawnColours.value(snapped | 0xFF000000u, snapped);
}

QImage ImageSlicer::cellImage(int cell) const
{
    if (cell < 0 || cell >= cellCount())
        return {};
    // Shared until either side writes to it.
    return _cells.at(cell).image;
}

QImage ImageSlicer::cellTileImage(int cell) const
{
    if (cell < 0 || cell >= cellCount())
        return {};
    const Cell &source = _cells.at(cell);
    // A deep copy, so the stored cell's pixels stay slot numbers.
    QImage image = source.image.copy();
    // Slot s of bank b becomes b*16 + s, an index into bankColours(): bank 3, slot 5 gives 53. The
    // mask keeps only the slot.
    const int bankBits = source.bank * BankSize;
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = uchar(bankBits + (line[x] & 0x0F));
    }
    return image;
}

int ImageSlicer::cellBank(int cell) const
{
    // A cell out of range reports bank 0.
    if (cell < 0 || cell >= cellCount())
        return 0;
    return _cells.at(cell).bank;
}
