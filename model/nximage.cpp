#include "nximage.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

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

// The level of each 8-bit channel value once snapped.
const std::array<int, 256> &snapLevelTable()
{
    static const std::array<int, 256> table = [] {
        std::array<int, 256> levels {};
        for (int c = 0; c < 256; ++c)
            levels[c] = snapLevel(snapTable()[c]);
        return levels;
    }();
    return table;
}

// The place of a colour whose channels are all snapped, without the checks of
// snappedColourIndex: the level of 255 is 16, that of 16k is k. The pixels of a
// converted picture are all snapped, and the per-pixel checks cost more than
// the rest of the work.
int snappedPlace(QRgb snapped)
{
    return (((qRed(snapped) + 1) >> 4) * 17 + ((qGreen(snapped) + 1) >> 4)) * 17 + ((qBlue(snapped) + 1) >> 4);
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
    qint16 *data() { return _values; }

private:
    qint16 _values[SnappedColourCount];
};

// The snapped colours kept in an indexed table, grouped by red level, to find
// the nearest of them to another snapped colour without measuring them all: a
// group whose red alone is farther than the best found cannot hold a nearer one.
class NearestKept
{
public:
    NearestKept(const QRgb *colours, int count)
    {
        int next[LevelCount + 1] = {};
        for (int i = 0; i < count; ++i)
            ++next[levelOf(qRed(colours[i])) + 1];
        for (int level = 0; level < LevelCount; ++level)
            next[level + 1] += next[level];
        std::copy(next, next + LevelCount + 1, _start);
        // In index order inside each group.
        for (int i = 0; i < count; ++i) {
            const int at = next[levelOf(qRed(colours[i]))]++;
            _colours[at] = colours[i];
            _index[at] = i;
        }
    }

    // The index of the nearest kept colour, the lowest on equal distances.
    int find(QRgb colour) const
    {
        const int red = qRed(colour);
        const int level = levelOf(red);
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (int step = 0;; ++step) {
            bool near = false;
            const int groups[2] = {level - step, level + step};
            for (int side = step == 0 ? 1 : 0; side < 2; ++side) {
                const int group = groups[side];
                if (group < 0 || group >= LevelCount)
                    continue;
                const int dr = snapLevels.data()[group] - red;
                if (dr * dr > bestDistance)
                    continue;
                near = true;
                for (int k = _start[group]; k < _start[group + 1]; ++k) {
                    const int dg = qGreen(_colours[k]) - qGreen(colour);
                    const int db = qBlue(_colours[k]) - qBlue(colour);
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance || (distance == bestDistance && _index[k] < best)) {
                        bestDistance = distance;
                        best = _index[k];
                    }
                }
            }
            if (!near)
                return best;
        }
    }

private:
    static constexpr int LevelCount = int(snapLevels.size());

    // The level of a snapped channel value: 16k is level k, 255 level 16.
    static int levelOf(int value) { return (value + 1) >> 4; }

    // Plain arrays: their lookups are the inner loop.
    int _start[LevelCount + 1] = {};
    QRgb _colours[NxImage::MaxColours] = {};
    int _index[NxImage::MaxColours] = {};
};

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

QImage drawableImage(QImage image)
{
    if (image.format() != QImage::Format_Indexed8 || image.colorCount() >= 256)
        return image;
    QList<QRgb> table = image.colorTable();
    table.resize(256, qRgba(0, 0, 0, 0));
    image.setColorTable(table);
    return image;
}

QImage reduceColourTable(const QImage &indexed)
{
    if (indexed.format() != QImage::Format_Indexed8)
        return indexed;

    QImage result = indexed.copy();
    const int width = result.width();
    const int height = result.height();

    // The indexes in order of first use. Branch-free, as this runs per pixel:
    // the next index is written at the end in any case, and kept when new.
    uchar seen[256] = {};
    uchar firstUse[257];
    int distinct = 0;
    for (int y = 0; y < height; ++y) {
        const uchar *line = result.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const uchar pixel = line[x];
            firstUse[distinct] = pixel;
            distinct += 1 - seen[pixel];
            seen[pixel] = 1;
        }
    }

    // Indexes of equal colours share a place; a small open hash finds them.
    const QList<QRgb> table = indexed.colorTable();
    QList<QRgb> used;
    used.reserve(distinct);
    int newIndex[256] = {};
    QRgb keys[512];
    qint16 places[512];
    std::fill(places, places + 512, qint16(-1));
    bool unchanged = true;
    for (int i = 0; i < distinct; ++i) {
        const uchar pixel = firstUse[i];
        // An index past the table reads as transparent black, as QImage::pixel would.
        const QRgb colour = pixel < table.size() ? table[pixel] : 0;
        quint32 slot = (colour * 0x9e3779b1u) >> 23;
        while (places[slot] >= 0 && keys[slot] != colour)
            slot = (slot + 1) & 511;
        if (places[slot] < 0) {
            keys[slot] = colour;
            places[slot] = qint16(used.size());
            used.append(colour);
        }
        newIndex[pixel] = places[slot];
        unchanged = unchanged && newIndex[pixel] == pixel;
    }

    if (!unchanged) {
        for (int y = 0; y < height; ++y) {
            uchar *line = result.scanLine(y);
            for (int x = 0; x < width; ++x)
                line[x] = uchar(newIndex[line[x]]);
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
    return setImage(QImage(source));
}

bool NxImage::setImage(QImage &&source)
{
    QImage image = source.format() == QImage::Format_RGB32 ? std::move(source)
                                                            : std::move(source).convertToFormat(QImage::Format_RGB32);
    const int *snap = snapTable().data();
    const int *level = snapLevelTable().data();

    uchar known[SnappedColourCount] = {};
    for (const QRgb colour : std::as_const(_colours)) {
        if (const int place = snappedColourIndex(colour); place >= 0)
            known[place] = 1;
    }

    // New colours in the order met. Branch-free, as this runs per pixel: every
    // colour is written at the end of the list, and kept there when new.
    QRgb met[SnappedColourCount + 1];
    QRgb drawn[SnappedColourCount + 1];
    int metCount = 0;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int red = qRed(line[x]);
            const int green = qGreen(line[x]);
            const int blue = qBlue(line[x]);
            const QRgb snapped = qRgb(snap[red], snap[green], snap[blue]);
            drawn[metCount] = line[x] | 0xFF000000u;
            line[x] = snapped;
            const int place = (level[red] * 17 + level[green]) * 17 + level[blue];
            met[metCount] = snapped;
            metCount += 1 - known[place];
            known[place] = 1;
        }
    }
    const qsizetype before = _colours.size();
    _colours.resize(before + metCount);
    std::copy(met, met + metCount, _colours.begin() + before);
    _drawnColours.resize(before + metCount);
    std::copy(drawn, drawn + metCount, _drawnColours.begin() + before);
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
    if (_colours.size() > MaxColours) {
        const NearestKept nearest(colours, MaxColours);
        for (qsizetype i = MaxColours; i < _colours.size(); ++i)
            insert(colours[i], nearest.find(colours[i]));
    }

    // Every pixel is snapped and its colour is in the list, so every place is
    // set; were one not, its -1 turns missing negative and the pixel 0.
    int missing = 0;
    const qint16 *places = index.data();
    const int width = _image.width();
    const int height = _image.height();
    for (int y = 0; y < height; ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(_image.constScanLine(y));
        uchar *target = indexed.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int value = places[snappedPlace(source[x])];
            missing |= value;
            target[x] = uchar(value & ~(value >> 16));
        }
    }
    if (missing < 0)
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

    // Match each colour of the picture once: the list holds every one, all snapped.
    SnappedColourTable matched;
    for (const QRgb colour : _colours)
        matched[snappedPlace(colour)] = qint16(std::clamp(matcher.nearestIndex(colour), 0, 255));
    const qint16 *places = matched.data();
    const int width = _image.width();
    const int height = _image.height();
    for (int y = 0; y < height; ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(_image.constScanLine(y));
        uchar *target = indexed.scanLine(y);
        for (int x = 0; x < width; ++x)
            target[x] = uchar(places[snappedPlace(source[x])]);
    }
    return indexed;
}
