#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>

#include <memory>

// One 8x8 tile of a tile set: palette indices, a palette offset, game attributes
// and a free value. Pixel bytes are full palette indices; only the low nibble is
// Next tile data.
class Tile : public QObject
{
    Q_OBJECT

public:
    enum Attribute : int {
        TA_NONE = 0x00,
        TA_TOPSOLID = 0x01,
        TA_LEFTSOLID = 0x02,
        TA_RIGHTSOLID = 0x04,
        TA_BOTTOMSOLID = 0x08,
        TA_SOLID = 0x0F,
        TA_DEADLY = 0x10,
        TA_COLLECTIBLE = 0x20,
        TA_LADDER = 0x40,
        TA_DOOR = 0x80,
    };

    static constexpr int Size = 8;
    static constexpr int NxtBytes = 32;

    explicit Tile(int offset = 0, QObject *parent = nullptr);

    // The tile keeps ownership; callers may read and write pixels through it.
    QImage *image() { return &_image; }
    const QImage *image() const { return &_image; }
    void setImage(const QImage &image);

    int offset() const { return _offset; }
    void setOffset(int offset) { _offset = offset; }

    void setColour(int index, const QColor &colour);

    int attributes() const { return _attributes; }
    void setAttributes(int attributes) { _attributes = attributes; }
    void setAttributeFlags(const int &attributes) { _attributes = attributes; }
    void setAttribute(int flag, bool on);
    bool testAttributes(int mask) const;

    int value() const { return _value; }

    // 32 bytes of Next 4-bit tile data, left pixel in the high nibble.
    QByteArray toNxt() const;
    // The tile with its high nibbles replaced by the palette offset, then oriented.
    QImage render(bool rotate, bool flip, bool mirror, int paletteOffset) const;

    // A parentless copy; the caller reparents it.
    std::unique_ptr<Tile> clone() const;

public Q_SLOTS:
    void setValue(int value) { _value = value; }

private:
    QImage _image;
    int _offset = 0;
    int _attributes = 0;
    int _value = 0;
};
