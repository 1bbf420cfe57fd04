#include "nximage.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Bit x of a 1-bit scan line, in the format's own bit order.
bool monoBit(const uchar *line, int x, bool lsbFirst)
{
    const int shift = lsbFirst ? (x & 7) : 7 - (x & 7);
    return (line[x >> 3] >> shift) & 1;
}

void setMonoBit(uchar *line, int x, bool lsbFirst, bool on)
{
    const int shift = lsbFirst ? (x & 7) : 7 - (x & 7);
    if (on)
        line[x >> 3] |= uchar(1 << shift);
    else
        line[x >> 3] &= uchar(~(1 << shift));
}

// Quarter turn clockwise: source pixel (x, y) lands at (height - 1 - y, x).
QImage rotateClockwise(const QImage &source)
{
    const int width = source.width();
    const int height = source.height();
    QImage turned(height, width, source.format());
    if (turned.isNull())
        return {};
    turned.setColorTable(source.colorTable());
    turned.setDotsPerMeterX(source.dotsPerMeterY());
    turned.setDotsPerMeterY(source.dotsPerMeterX());

    uchar *target = turned.bits();
    const qsizetype stride = turned.bytesPerLine();
    const int depth = source.depth();

    if (depth < 8) {
        const bool lsbFirst = source.format() == QImage::Format_MonoLSB;
        for (int y = 0; y < height; ++y) {
            const uchar *line = source.constScanLine(y);
            const int column = height - 1 - y;
            for (int x = 0; x < width; ++x)
                setMonoBit(target + x * stride, column, lsbFirst, monoBit(line, x, lsbFirst));
        }
    } else if (depth == 8) {
        for (int y = 0; y < height; ++y) {
            const uchar *line = source.constScanLine(y);
            const int column = height - 1 - y;
            for (int x = 0; x < width; ++x)
                target[x * stride + column] = line[x];
        }
    } else if (depth == 32) {
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(source.constScanLine(y));
            const int column = height - 1 - y;
            for (int x = 0; x < width; ++x)
                reinterpret_cast<quint32 *>(target + x * stride)[column] = line[x];
        }
    } else {
        const int bytes = depth / 8;
        for (int y = 0; y < height; ++y) {
            const uchar *line = source.constScanLine(y);
            const int column = height - 1 - y;
            for (int x = 0; x < width; ++x)
                std::memcpy(target + x * stride + qsizetype(column) * bytes, line + qsizetype(x) * bytes, bytes);
        }
    }
    return turned;
}

// Snapped value of every 8-bit channel value, taken from the palette's own rule.
const std::array<int, 256> &snapTable()
{
    static const std::array<int, 256> table = [] {
        std::array<int, 256> values {};
        for (int c = 0; c < 256; ++c)
            values[c] = Palette::snapColour(QColor(c, c, c)).red();
        return values;
    }();
    return table;
}

// Snapped channels take only the values of snapLevels, so every snapped colour
// has a place in a table of them all: quicker to look up per pixel than a hash.
constexpr int SnappedColourCount = int(snapLevels.size() * snapLevels.size() * snapLevels.size());

// The level of a snapped channel value (multiples of 16, then 255); -1 for another value.
int snapLevel(int value)
{
    static_assert(snapLevels.size() == 17 && snapLevels[1] == 16 && snapLevels[16] == 255);
    if (value == 255)
        return 16;
    return value % 16 == 0 ? value / 16 : -1;
}

// The place of a snapped colour in such a table; -1 for a colour off the levels.
int snappedColourIndex(QRgb colour)
{
    const int red = snapLevel(qRed(colour));
    const int green = snapLevel(qGreen(colour));
    const int blue = snapLevel(qBlue(colour));
    if (red < 0 || green < 0 || blue < 0)
        return -1;
    return (red * 17 + green) * 17 + blue;
}

// A place for every snapped colour, each -1 until set: small enough for the
// stack, and filled with memset, as a fill loop would cost more than the
// lookups it serves.
class SnappedColourTable
{
public:
    SnappedColourTable() { std::memset(_values, 0xff, sizeof _values); }
    qint16 &operator[](int place) { return _values[place]; }

private:
    qint16 _values[SnappedColourCount];
};

int squaredDistance(QRgb a, QRgb b)
{
    const int red = qRed(a) - qRed(b);
    const int green = qGreen(a) - qGreen(b);
    const int blue = qBlue(a) - qBlue(b);
    return red * red + green * green + blue * blue;
}

} // namespace

QImage transformImage(const QImage &image, bool rotate, bool flip, bool mirror)
{
    if (image.isNull())
        return {};
    const QImage turned = rotate ? rotateClockwise(image) : image;
    if (turned.isNull())
        return {};
    return turned.mirrored(mirror, flip);
}

QImage orientImage(const QImage &image, int orientation)
{
    return transformImage(image, orientation & 4, orientation & 1, orientation & 2);
}

QString imageDigest(const QImage &image)
{
    const QByteArrayView pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    return QString::fromLatin1(QCryptographicHash::hash(pixels, QCryptographicHash::Sha1).toHex());
}

QImage reduceColourTable(const QImage &indexed)
{
    if (indexed.format() != QImage::Format_Indexed8)
        return indexed;

    QImage result = indexed.copy();
    const QList<QRgb> table = indexed.colorTable();
    std::array<int, 256> newIndex;
    newIndex.fill(-1);
    QList<QRgb> used;

    for (int y = 0; y < result.height(); ++y) {
        uchar *line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            const uchar pixel = line[x];
            if (newIndex[pixel] < 0) {
                // An index past the table reads as transparent black, as QImage::pixel would.
                const QRgb colour = pixel < table.size() ? table[pixel] : 0;
                qsizetype position = used.indexOf(colour);
                if (position < 0) {
                    position = used.size();
                    used.append(colour);
                }
                newIndex[pixel] = int(position);
            }
            line[x] = uchar(newIndex[pixel]);
        }
    }
    result.setColorTable(used);
    return result;
}

NxImage::NxImage(QObject *parent)
    : QObject(parent)
{
}

bool NxImage::setImage(const QImage &source)
{
    QImage image = source.format() == QImage::Format_RGB32 ? source
                                                            : source.convertToFormat(QImage::Format_RGB32);
    const int *snap = snapTable().data();

    SnappedColourTable known;
    for (const QRgb colour : std::as_const(_colours)) {
        if (const int place = snappedColourIndex(colour); place >= 0)
            known[place] = 1;
    }

    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = line[x];
            const QRgb snapped = qRgb(snap[qRed(colour)], snap[qGreen(colour)], snap[qBlue(colour)]);
            line[x] = snapped;
            const int place = snappedColourIndex(snapped);
            if (known[place] < 0) {
                known[place] = 1;
                _colours.append(snapped);
            }
        }
    }
    _image = image;
    return true;
}

bool NxImage::load(const QString &fileName)
{
    QImage loaded;
    if (!loaded.load(fileName))
        return false;
    return setImage(loaded);
}

QImage NxImage::toIndexed() const
{
    if (_image.isNull())
        return {};
    QImage indexed(_image.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return {};

    QList<QRgb> table = _colours.mid(0, MaxColours);
    table.resize(MaxColours, 0);
    indexed.setColorTable(table);

    SnappedColourTable index;
    const auto insert = [&index](QRgb colour, int at) {
        if (const int place = snappedColourIndex(colour); place >= 0)
            index[place] = qint16(at);
    };
    const QRgb *colours = _colours.constData();
    const qsizetype kept = std::min<qsizetype>(_colours.size(), MaxColours);
    for (qsizetype i = 0; i < kept; ++i)
        insert(colours[i], int(i));
    // Colours past the table take the nearest kept colour, the lowest index on ties.
    for (qsizetype i = MaxColours; i < _colours.size(); ++i) {
        const QRgb colour = colours[i];
        int best = 0;
        int bestDistance = squaredDistance(colour, colours[0]);
        for (int j = 1; j < MaxColours && bestDistance > 0; ++j) {
            const int distance = squaredDistance(colour, colours[j]);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = j;
            }
        }
        insert(colour, best);
    }

    bool missing = false;
    for (int y = 0; y < _image.height(); ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(_image.constScanLine(y));
        uchar *target = indexed.scanLine(y);
        for (int x = 0; x < _image.width(); ++x) {
            const int place = snappedColourIndex(source[x]);
            if (place < 0 || index[place] < 0) {
                missing = true;
                target[x] = 0;
            } else {
                target[x] = uchar(index[place]);
            }
        }
    }
    if (missing)
        qInfo("not found");
    return indexed;
}

QImage NxImage::remap(QPointer<Palette> palette) const
{
    if (!palette || _image.isNull())
        return {};
    QImage indexed(_image.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return {};
    indexed.setColorTable(palette->colourTable());
    const PaletteMatcher matcher(*palette);

    // Match each colour of the (snapped) picture once.
    SnappedColourTable matched;
    for (int y = 0; y < _image.height(); ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(_image.constScanLine(y));
        uchar *target = indexed.scanLine(y);
        for (int x = 0; x < _image.width(); ++x) {
            const QRgb colour = qRgb(qRed(source[x]), qGreen(source[x]), qBlue(source[x]));
            const int place = snappedColourIndex(colour);
            if (place < 0) {
                target[x] = uchar(std::clamp(matcher.nearestIndex(colour), 0, 255));
                continue;
            }
            if (matched[place] < 0)
                matched[place] = qint16(std::clamp(matcher.nearestIndex(colour), 0, 255));
            target[x] = uchar(matched[place]);
        }
    }
    return indexed;
}
