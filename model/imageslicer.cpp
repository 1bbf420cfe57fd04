#include "imageslicer.h"

#include "nximage.h"

#include <QtGlobal>

#include <array>

ImageSlicer::ImageSlicer(const QImage &image)
    : _source(image)
    , _columns(image.width() / TileSize)
    , _rows(image.height() / TileSize)
{
}

void ImageSlicer::reset()
{
    _digests.clear();
    _cells.clear();
    _cellMap.clear();
    _colours.clear();
    _error.clear();
    _banks.clear();
    for (int b = 0; b < BankCount; ++b)
        _banks.append(Bank{QBitArray(BankSize), QList<QRgb>(BankSize, qRgba(0, 0, 0, 255))});
}

int ImageSlicer::sliceTiles()
{
    // Back to the constructor's 8-pixel grid, also after a sprite slicing.
    _columns = _source.width() / TileSize;
    _rows = _source.height() / TileSize;
    reset();
    if (slice(TileSize, Repeats::WithOrientations))
        fitBanks();
    return cellCount();
}

int ImageSlicer::sliceSprites(int)
{
    // Cells are always 16x16; the grid follows the cells actually cut, so a
    // stray cell size can neither divide by zero nor cut past the picture.
    _columns = _source.width() / SpriteSize;
    _rows = _source.height() / SpriteSize;
    reset();
    slice(SpriteSize, Repeats::WithoutOrientations);
    return cellCount();
}

bool ImageSlicer::slice(int cellSize, Repeats repeats)
{
    if (_source.isNull())
        return false;

    NxImage converter;
    converter.setImage(_source);
    if (converter.hasTooManyColours()) {
        _error = tr("The picture has %1 colours; at most %2 can be imported.")
                     .arg(converter.colourCount())
                     .arg(NxImage::MaxColours);
        return false;
    }
    const QImage indexed = converter.toIndexed();
    _colours = indexed.colorTable();

    int progress = 0;
    for (int row = 0; row < _rows; ++row) {
        for (int column = 0; column < _columns; ++column) {
            const QImage cell = indexed.copy(column * cellSize, row * cellSize, cellSize, cellSize);
            _cellMap.append(addCell(cell, repeats));
            Q_EMIT processed(progress++);
        }
    }
    return true;
}

ImageSlicer::CellRef ImageSlicer::addCell(const QImage &cell, Repeats repeats)
{
    const auto found = [repeats](CellRef ref) {
        if (repeats == Repeats::WithoutOrientations)
            ref.orientation = 0;
        return ref;
    };

    std::array<QString, 8> digests;
    digests[0] = imageDigest(cell);
    if (const auto it = _digests.constFind(digests[0]); it != _digests.cend())
        return found(it.value());
    for (int o = 1; o < 8; ++o) {
        digests[o] = imageDigest(orientImage(cell, o));
        if (const auto it = _digests.constFind(digests[o]); it != _digests.cend())
            return found(it.value());
    }

    const int n = cellCount();
    // A symmetric cell has equal digests for several orientations; the last one stays.
    for (int o = 0; o < 8; ++o)
        _digests.insert(digests[o], CellRef{n, o});
    if (repeats == Repeats::WithOrientations)
        _cells.append(Cell{reduceColourTable(cell), 0});
    else
        _cells.append(Cell{cell, 0});
    return CellRef{n, 0};
}

void ImageSlicer::fitBanks()
{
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
                const int missing = int(colours.size()) - matched;
                const int free = BankSize - int(bank.used.count(true));
                if (missing == 0 || free >= missing)
                    chosen = b;
            }
        }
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
    all.resize(BankCount * BankSize, qRgba(0, 0, 0, 255));
    return all;
}

QImage ImageSlicer::cellImage(int cell) const
{
    if (cell < 0 || cell >= cellCount())
        return {};
    return _cells.at(cell).image.copy();
}

QImage ImageSlicer::cellTileImage(int cell) const
{
    if (cell < 0 || cell >= cellCount())
        return {};
    const Cell &source = _cells.at(cell);
    QImage image = source.image.copy();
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
    if (cell < 0 || cell >= cellCount())
        return 0;
    return _cells.at(cell).bank;
}
