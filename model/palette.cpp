#include "palette.h"

#include "datafile.h"
#include "userfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// ceil(v / 7 x 255) in single precision, v = 0-7.
std::array<int, 8> makeExpandedLevels()
{
    std::array<int, 8> levels {};
    for (int v = 0; v < 8; ++v)
        levels[v] = static_cast<int>(std::ceil(static_cast<float>(v) / 7.0f * 255.0f));
    return levels;
}

const std::array<int, 8> &expandedLevels()
{
    static const std::array<int, 8> levels = makeExpandedLevels();
    return levels;
}

QRgb expandWord(ushort word)
{
    const int *levels = expandedLevels().data();
    const int red = (word >> 13) & 7;
    const int green = (word >> 10) & 7;
    const int blue = (((word >> 8) & 3) << 1) | (word & 1);
    return qRgb(levels[red], levels[green], levels[blue]);
}

// The 9-bit colour of a word: 3 bits each of red, green and blue levels.
int nextColour(ushort word)
{
    const int red = (word >> 13) & 7;
    const int green = (word >> 10) & 7;
    const int blue = (((word >> 8) & 3) << 1) | (word & 1);
    return red << 6 | green << 3 | blue;
}

// For one channel value, the squared distance to each of the eight levels
// and the levels from nearest to farthest.
struct ChannelLevels
{
    std::array<int, 8> distance;
    std::array<int, 8> order;
};

const std::array<ChannelLevels, 256> &channelLevels()
{
    static const std::array<ChannelLevels, 256> table = [] {
        std::array<ChannelLevels, 256> values {};
        for (int value = 0; value < 256; ++value) {
            ChannelLevels &channel = values[value];
            for (int level = 0; level < 8; ++level) {
                const int d = expandedLevels()[level] - value;
                channel.distance[level] = d * d;
                channel.order[level] = level;
            }
            std::stable_sort(channel.order.begin(), channel.order.end(),
                             [&channel](int a, int b) { return channel.distance[a] < channel.distance[b]; });
        }
        return values;
    }();
    return table;
}

int snapChannel(int c)
{
    const int lower = snapLevels[c / 16];
    const int upper = snapLevels[std::min(c / 16 + 1, 16)];
    return (c - lower) > (upper - c) ? upper : lower;
}

// An exact expanded level keeps its own level: 219 snaps to 224, whose top
// bits would give level 7 rather than 6.
int channelLevel(int original, int snapped)
{
    const auto &levels = expandedLevels();
    for (int level = 0; level < 8; ++level) {
        if (levels[level] == original)
            return level;
    }
    return snapped >> 5;
}

bool isNplName(const QString &fileName)
{
    return fileName.toLower().endsWith(QLatin1String(".npl"));
}

} // namespace

Palette::Palette(QObject *parent)
    : QObject(parent)
    , _id(QUuid::createUuid())
    , _name(QStringLiteral("untitled"))
{
}

QColor Palette::colour(int index) const
{
    QColor colour = QColor::fromRgb(expandWord(_entries[index]));
    if (index == _transparencyIndex)
        colour.setAlpha(0);
    return colour;
}

QList<QColor> Palette::colours() const
{
    QList<QColor> colours;
    colours.reserve(ColourCount);
    for (int i = 0; i < ColourCount; ++i)
        colours.append(colour(i));
    return colours;
}

QList<QRgb> Palette::colourTable() const
{
    // Filled in place: appending entry by entry costs more than the expanding.
    QList<QRgb> table(ColourCount);
    QRgb *entry = table.data();
    for (int i = 0; i < ColourCount; ++i)
        entry[i] = expandWord(_entries[i]);
    return table;
}

void Palette::setName(QString name)
{
    if (name == _name)
        return;
    _name = name;
    Q_EMIT nameChanged(_name);
}

void Palette::setTransparencyIndex(int index)
{
    if (index == _transparencyIndex)
        return;
    const int previous = std::exchange(_transparencyIndex, index);
    Q_EMIT transparencyIndexChanged(index, previous);
}

void Palette::setColour(int index, QColor colour, bool priority)
{
    const QColor snapped = snapColour(colour);
    const int red = channelLevel(colour.red(), snapped.red());
    const int green = channelLevel(colour.green(), snapped.green());
    const int blue = channelLevel(colour.blue(), snapped.blue());
    const ushort word = static_cast<ushort>((red << 13) | (green << 10) | ((blue >> 1) << 8)
                                            | (priority ? 0x80 : 0) | (blue & 1));
    const ushort before = _entries[index];
    if (word == before)
        return;
    _entries[index] = word;
    Q_EMIT colourChanged(index, snapped, priority);
    Q_EMIT colourEdited(index, before, word);
}

void Palette::setRaw(int index, ushort word)
{
    if (_entries[index] == word)
        return;
    _entries[index] = word;
    Q_EMIT colourChanged(index, colour(index), priority(index));
}

void Palette::fill(const QColor &colour, bool priority)
{
    for (int i = 0; i < ColourCount; ++i)
        setColour(i, colour, priority);
}

void Palette::setDefaultColours()
{
    // The high byte is the index read as RRRGGGBB; the low blue bit follows
    // the high ones so that blue runs 0, 3, 5, 7.
    for (int i = 0; i < ColourCount; ++i)
        _entries[i] = static_cast<ushort>((i << 8) | ((i & 3) ? 1 : 0));
}

void Palette::copyColours(const Palette *source)
{
    if (source)
        _entries = source->_entries;
}

QColor Palette::snapColour(const QColor &colour)
{
    return QColor(snapChannel(colour.red()), snapChannel(colour.green()),
                  snapChannel(colour.blue()));
}

int Palette::nearestIndex(const QColor &colour) const
{
    // Compared as 32-bit values rather than as a QColor for each entry. Only a
    // colour that is exactly an 8-bit one can equal an entry.
    const QRgb wanted = colour.rgba();
    const bool exact = QColor::fromRgba(wanted) == colour;
    const int red = colour.red();
    const int green = colour.green();
    const int blue = colour.blue();
    int bestDistance = std::numeric_limits<int>::max();
    int result = -1;
    for (int i = 0; i < ColourCount; ++i) {
        const QRgb opaque = expandWord(_entries[i]);
        if (exact && (i == _transparencyIndex ? (opaque & RGB_MASK) : opaque) == wanted)
            return i;
        const int dr = qRed(opaque) - red;
        const int dg = qGreen(opaque) - green;
        const int db = qBlue(opaque) - blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            result = i;
        }
    }
    return result;
}

PaletteMatcher::PaletteMatcher(const Palette &palette)
{
    _first.fill(-1);
    _firstOpaque.fill(-1);
    for (int i = Palette::ColourCount - 1; i >= 0; --i) {
        const int colour = nextColour(palette.raw(i));
        _first[colour] = qint16(i);
        if (i != palette.transparencyIndex())
            _firstOpaque[colour] = qint16(i);
    }
}

int PaletteMatcher::nearestIndex(QRgb colour) const
{
    const auto &levels = expandedLevels();
    const int channels[3] = {qRed(colour), qGreen(colour), qBlue(colour)};

    // An entry showing the colour itself wins, unless only the transparent one does.
    int exact = 0;
    for (int c = 0; c < 3; ++c) {
        const auto level = std::find(levels.begin(), levels.end(), channels[c]);
        exact = exact << 3 | int(level - levels.begin());
        if (level == levels.end()) {
            exact = -1;
            break;
        }
    }
    if (exact >= 0 && _firstOpaque[exact] >= 0)
        return _firstOpaque[exact];

    const ChannelLevels &reds = channelLevels()[channels[0]];
    const ChannelLevels &greens = channelLevels()[channels[1]];
    const ChannelLevels &blues = channelLevels()[channels[2]];

    // The least distance, and on equal distances the lowest entry, as the
    // plain search finds. Nothing past a level farther than the best can win.
    int bestDistance = std::numeric_limits<int>::max();
    int result = -1;
    for (const int red : reds.order) {
        const int dr = reds.distance[red];
        if (dr > bestDistance)
            break;
        for (const int green : greens.order) {
            const int drg = dr + greens.distance[green];
            if (drg > bestDistance)
                break;
            for (const int blue : blues.order) {
                const int distance = drg + blues.distance[blue];
                if (distance > bestDistance)
                    break;
                const int index = _first[red << 6 | green << 3 | blue];
                if (index >= 0 && (distance < bestDistance || index < result)) {
                    bestDistance = distance;
                    result = index;
                }
            }
        }
    }
    return result;
}

bool Palette::exportData(QString fileName) const
{
    QByteArray bytes;
    bytes.reserve(FileSize + 1);
    for (ushort word : _entries) {
        bytes.append(static_cast<char>(word >> 8));
        bytes.append(static_cast<char>(word & 0xFF));
    }
    if (isNplName(fileName))
        bytes.append('\0');

    return writeWholeFile(fileName, bytes);
}

bool Palette::importData(QString fileName, QString *why)
{
    const bool npl = isNplName(fileName);
    const qint64 expected = npl ? FileSize + 1 : FileSize;
    const QString shown = QFileInfo(fileName).fileName();
    // Every refusal says what a palette file holds, so a file of another
    // kind (a 16-colour palette, say) is told apart from a damaged one.
    const QString holds = npl ? QStringLiteral("A palette file ending in .npl holds 256 colours in 513 bytes: "
                                               "2 bytes for each colour and a closing 0.")
                              : QStringLiteral("A palette file holds 256 colours in 512 bytes, 2 bytes for each colour.");
    const auto refuse = [why, &holds](const QString &problem) {
        if (why)
            *why = problem + QLatin1Char('\n') + holds;
        return false;
    };
    // The size is taken from the file opened, so a file taken away meanwhile
    // is told as missing rather than as empty.
    QFile file;
    QString reason;
    if (!openUserFile(file, fileName, &reason))
        return refuse(QStringLiteral("%1 cannot be read: %2").arg(shown, reason));
    if (file.size() != expected)
        return refuse(QStringLiteral("%1 is not a palette file: it holds %2 bytes").arg(shown).arg(file.size()));
    // Ask for one byte more, so a file that grew since the size test is refused
    // rather than read in part.
    const QByteArray bytes = file.read(expected + 1);
    if (bytes.size() != expected)
        return refuse(QStringLiteral("%1 changed while it was read").arg(shown));

    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (int i = 0; i < ColourCount; ++i)
        _entries[i] = static_cast<ushort>((data[2 * i] << 8) | data[2 * i + 1]);
    return true;
}

bool Palette::exportToDirectory(const QString &dir) const
{
    const QString fileName = safeFileName(_name) + QStringLiteral("_palette.bin");
    return exportData(QDir(dir).filePath(fileName));
}
