#include "tile.h"

#include "nximage.h"

#include <algorithm>

namespace {

// Every new tile starts as this picture and shares its pixels until it is
// written to, so a tile set of many tiles costs no pixels until they are set.
const QImage &blankTile()
{
    static const QImage blank = [] {
        QImage image(Tile::Size, Tile::Size, QImage::Format_Indexed8);
        image.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
        image.fill(0);
        return image;
    }();
    return blank;
}

} // namespace

Tile::Tile(int offset, QObject *parent)
    : QObject(parent)
    , _image(blankTile())
    , _offset(offset)
{
}

void Tile::setImage(const QImage &image)
{
    _image = image;
}

void Tile::setColour(int index, const QColor &colour)
{
    if (index < 0 || index > 255 || _image.depth() > 8)
        return;
    if (index >= _image.colorCount())
        _image.setColorCount(index + 1);
    _image.setColor(index, colour.rgb());
}

void Tile::setAttribute(int flag, bool on)
{
    if (on)
        _attributes |= flag;
    else
        _attributes &= ~flag;
}

bool Tile::testAttributes(int mask) const
{
    if (mask == 0)
        return _attributes == 0;
    return (_attributes & mask) == mask;
}

QByteArray Tile::toNxt() const
{
    QByteArray data(NxtBytes, '\0');
    // Only indexed pixels are tile data; an image of another kind or size packs
    // what it has and leaves the rest 0.
    if (_image.format() != QImage::Format_Indexed8)
        return data;
    const int rows = std::min(Size, _image.height());
    const int columns = std::min(Size, _image.width());
    for (int y = 0; y < rows; ++y) {
        const uchar *line = _image.constScanLine(y);
        for (int x = 0; x < columns; ++x) {
            const int nibble = line[x] & 0x0F;
            char &byte = data[y * 4 + x / 2];
            byte = char(uchar(byte) | ((x & 1) ? nibble : nibble << 4));
        }
    }
    return data;
}

QImage Tile::render(bool rotate, bool flip, bool mirror, int paletteOffset) const
{
    QImage drawn = _image.copy();
    if (drawn.format() == QImage::Format_Indexed8) {
        // Same as (offset x 16) AND 0xFF, without overflowing for large offsets.
        const uchar bank = uchar((paletteOffset & 0x0F) << 4);
        const int rows = std::min(Size, drawn.height());
        const int columns = std::min(Size, drawn.width());
        for (int y = 0; y < rows; ++y) {
            uchar *line = drawn.scanLine(y);
            for (int x = 0; x < columns; ++x)
                line[x] = uchar((line[x] & 0x0F) | bank);
        }
    }
    return transformImage(drawn, rotate, flip, mirror);
}

std::unique_ptr<Tile> Tile::clone() const
{
    auto copy = std::make_unique<Tile>(_offset);
    copy->_image = _image;
    copy->_attributes = _attributes;
    copy->_value = _value;
    return copy;
}
