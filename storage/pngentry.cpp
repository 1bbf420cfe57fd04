#include "pngentry.h"

#include "model/palette.h"
#include "model/picturefile.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QThreadPool>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

void putBig(char *&out, quint32 value)
{
    qToBigEndian(value, out);
    out += 4;
}

// Chunk data of a stored picture's image data is cut at this size.
constexpr qint64 IdatBytes = qint64(1) << 20;
// The most bytes a stored deflate block holds.
constexpr qint64 StoredBlockBytes = 65535;

// Writes the chunks of a PNG one after another into a buffer sized for them.
class ChunkWriter
{
public:
    explicit ChunkWriter(char *out)
        : _out(out)
    {
    }

    void begin(const char type[4])
    {
        _start = _out;
        _out += 4;
        std::memcpy(_out, type, 4);
        _out += 4;
    }
    void put(const void *bytes, qint64 size)
    {
        std::memcpy(_out, bytes, size_t(size));
        _out += size;
    }
    void putByte(uchar byte) { *_out++ = char(byte); }
    qint64 taken() const { return qint64(_out - _start) - 8; }
    void end()
    {
        qToBigEndian(quint32(taken()), _start);
        const quint32 crc = quint32(libdeflate_crc32(0, _start + 4, size_t(_out - _start - 4)));
        putBig(_out, crc);
    }
    char *position() const { return _out; }

private:
    char *_out;
    char *_start = nullptr;
};

// An indexed picture as a PNG whose image data is stored, not deflated: the
// project file deflates every entry anyway, on every core, so deflating here
// as well would only double the work (and the PNG writer does it on one core).
// Rows are not filtered, as the PNG writer leaves indexed ones too. As that
// writer does, a picture whose colours are greys by their index (or that has
// none) is written as grey levels, and any other with its palette.
QByteArray storedIndexedPng(const QImage &image, const QList<QRgb> &table)
{
    const bool grey = isGreyRamp(table);
    const QList<QRgb> colours = grey ? QList<QRgb>() : table;
    const qint64 width = image.width();
    const qint64 height = image.height();
    const qint64 row = width + 1;
    const qint64 raw = row * height;
    const qint64 blocks = std::max<qint64>(1, (raw + StoredBlockBytes - 1) / StoredBlockBytes);
    const qint64 zlibBytes = 2 + blocks * 5 + raw + 4;
    const qint64 idats = (zlibBytes + IdatBytes - 1) / IdatBytes;
    qsizetype transparent = 0;
    for (qsizetype i = 0; i < colours.size(); ++i) {
        if (qAlpha(colours.at(i)) != 255)
            transparent = i + 1;
    }
    const qint64 total = 8 + (12 + 13) + (grey ? 0 : 12 + 3 * colours.size()) + (transparent ? 12 + transparent : 0)
                         + idats * 12 + zlibBytes + 12;
    QByteArray bytes(total, Qt::Uninitialized);
    ChunkWriter png(bytes.data());
    png.put("\x89PNG\r\n\x1a\n", 8);

    png.begin("IHDR");
    char header[13];
    char *at = header;
    putBig(at, quint32(width));
    putBig(at, quint32(height));
    // 8 bits, grey or indexed colour, deflate, adaptive filtering, no interlace.
    const char rest[5] = {8, char(grey ? 0 : 3), 0, 0, 0};
    std::memcpy(at, rest, sizeof rest);
    png.put(header, sizeof header);
    png.end();

    if (!grey) {
        png.begin("PLTE");
        for (const QRgb colour : colours) {
            png.putByte(uchar(qRed(colour)));
            png.putByte(uchar(qGreen(colour)));
            png.putByte(uchar(qBlue(colour)));
        }
        png.end();
    }
    if (transparent) {
        png.begin("tRNS");
        for (qsizetype i = 0; i < transparent; ++i)
            png.putByte(uchar(qAlpha(colours.at(i))));
        png.end();
    }

    // The zlib stream, cut into IDAT chunks wherever it reaches their size.
    qint64 blockLeft = 0;
    qint64 rawLeft = raw;
    quint32 adler = 1;
    png.begin("IDAT");
    const auto put = [&png](const void *data, qint64 size) {
        const char *from = static_cast<const char *>(data);
        while (size > 0) {
            if (png.taken() == IdatBytes) {
                png.end();
                png.begin("IDAT");
            }
            const qint64 step = std::min(size, IdatBytes - png.taken());
            png.put(from, step);
            from += step;
            size -= step;
        }
    };
    // Deflate with a 32 KiB window, no dictionary, the fastest level.
    put("\x78\x01", 2);
    const auto putRaw = [&](const void *data, qint64 size) {
        const char *from = static_cast<const char *>(data);
        adler = quint32(libdeflate_adler32(adler, from, size_t(size)));
        while (size > 0) {
            if (blockLeft == 0) {
                blockLeft = std::min(rawLeft, StoredBlockBytes);
                rawLeft -= blockLeft;
                const uchar block[5] = {uchar(rawLeft == 0 ? 1 : 0), uchar(blockLeft), uchar(blockLeft >> 8),
                                        uchar(~blockLeft), uchar(~blockLeft >> 8)};
                put(block, 5);
            }
            const qint64 step = std::min(size, blockLeft);
            put(from, step);
            from += step;
            size -= step;
            blockLeft -= step;
        }
    };
    if (raw == 0) {
        const uchar empty[5] = {1, 0, 0, 0xFF, 0xFF};
        put(empty, 5);
    }
    const char filter = 0;
    for (int y = 0; y < image.height(); ++y) {
        putRaw(&filter, 1);
        putRaw(image.constScanLine(y), width);
    }
    char checksum[4];
    qToBigEndian(adler, checksum);
    put(checksum, 4);
    png.end();

    png.begin("IEND");
    png.end();
    Q_ASSERT(png.position() == bytes.constData() + bytes.size());
    return bytes;
}

// A 1-bit picture whose width is no multiple of 8 ends each row in a byte
// with bits past its last pixel, and the PNG writer writes that byte whole.
// Those bits are whatever the memory held, so the same picture would be
// written differently each time: they are written as 0.
QImage withClearPadding(const QImage &image)
{
    const int used = image.width() % 8;
    const bool lsbFirst = image.format() == QImage::Format_MonoLSB;
    if (used == 0 || (image.format() != QImage::Format_Mono && !lsbFirst))
        return image;
    const uchar keep = lsbFirst ? uchar((1u << used) - 1) : uchar(0xFF00u >> used);
    const int last = image.width() / 8;
    QImage tidy = image;
    for (int y = 0; y < tidy.height(); ++y) {
        uchar &byte = tidy.scanLine(y)[last];
        byte &= keep;
    }
    return tidy;
}

} // namespace

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        return {};
    // Every picture a project holds is indexed; a colour table that is too
    // short for the indexes is made whole first, as the picture writer does.
    if (image.format() == QImage::Format_Indexed8 && image.colorCount() <= 256) {
        const QImage whole = withWholeColourTable(image);
        return storedIndexedPng(whole, whole.colorTable());
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Left for the project file to deflate, as above.
    writer.setCompression(0);
    if (!writer.write(withWholeColourTable(withClearPadding(image))))
        return {};
    return data;
}

QByteArray encodePng(const QImage &image, const Palette *palette)
{
    // The palette's colours go in beside the pixels, which are not copied.
    if (palette && image.format() == QImage::Format_Indexed8 && !image.isNull())
        return storedIndexedPng(image, palette->colourTable());
    return encodePng(image);
}

bool isGreyRamp(const QList<QRgb> &colours)
{
    for (qsizetype i = 0; i < colours.size(); ++i) {
        if (colours.at(i) != qRgb(int(i), int(i), int(i)))
            return false;
    }
    return true;
}

QSize declaredPngSize(const QByteArray &bytes)
{
    // Refusing the declared size stops the decoder before any pixels are read.
    QSize declared;
    decodeIndexedPng(bytes, [&declared](QSize size) {
        declared = size;
        return false;
    });
    return declared;
}

QSize pngHeaderSize(const QByteArray &bytes)
{
    static constexpr uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.size() < 8 + 8 + 13 || std::memcmp(data, signature, 8) != 0 || qFromBigEndian<quint32>(data + 8) != 13
        || std::memcmp(data + 12, "IHDR", 4) != 0)
        return {};
    const quint32 width = qFromBigEndian<quint32>(data + 16);
    const quint32 height = qFromBigEndian<quint32>(data + 20);
    // PNG's own bound on either side.
    constexpr quint32 Most = 0x7FFFFFFF;
    if (width == 0 || height == 0 || width > Most || height > Most)
        return {};
    return QSize(int(width), int(height));
}

namespace {

// Bytes of image data a PNG header's size calls for: every row of every pass,
// each with its filter byte. -1 for a header that names no valid format.
qint64 pngDataBytes(qint64 width, qint64 height, int depth, int colourType, int interlace)
{
    int channels = 0;
    switch (colourType) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return -1;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return -1;
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    auto rows = [&](qint64 w, qint64 h) -> qint64 {
        if (w <= 0 || h <= 0)
            return 0;
        const qint64 rowBytes = 1 + (w * channels * depth + 7) / 8;
        return rowBytes > most / h ? most : rowBytes * h;
    };
    if (interlace == 0)
        return rows(width, height);
    if (interlace != 1)
        return -1;
    // The seven passes of Adam7: first column, first row, column step, row step.
    static constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto &pass : passes) {
        const qint64 bytes = rows((width - pass[0] + pass[2] - 1) / pass[2], (height - pass[1] + pass[3] - 1) / pass[3]);
        total = bytes > most - total ? most : total + bytes;
    }
    return total;
}

// Whether a PNG's header gives no rows or no columns. The decoder refuses such
// a header before it looks at the data; any data at all is more than it calls
// for, which costs nothing to find.
bool declaresNoPixels(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    return bytes.size() >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0
           && (qFromBigEndian<quint32>(data + 16) == 0 || qFromBigEndian<quint32>(data + 20) == 0);
}

// The bytes of an indexed PNG whose palette holds fewer colours than its depth
// can index, with the palette made whole by black entries: the reader turns
// every index past the palette's end into 0, and the picture must keep them.
// A palette that is damaged is left for the reader to refuse.
QByteArray withWholePalette(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 8 + 12 + 13 || qFromBigEndian<quint32>(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0
        || data[16 + 9] != 3)
        return bytes;
    const int depth = data[16 + 8];
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
        return bytes;
    const qint64 whole = qint64(3) << depth;
    for (qint64 at = 8; at + 12 <= size;) {
        const qint64 length = qFromBigEndian<quint32>(data + at);
        if (length > size - at - 12)
            break;
        const uchar *type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "PLTE", 4) == 0) {
            if (length == 0 || length % 3 != 0 || length >= whole
                || crc32(0, type, uInt(4 + length)) != qFromBigEndian<quint32>(type + 4 + length))
                return bytes;
            QByteArray chunk(12 + whole, '\0');
            auto *out = reinterpret_cast<uchar *>(chunk.data());
            qToBigEndian<quint32>(quint32(whole), out);
            std::memcpy(out + 4, type, size_t(4 + length));
            qToBigEndian<quint32>(quint32(crc32(0, out + 4, uInt(4 + whole))), out + 8 + whole);
            return bytes.left(at) + chunk + bytes.mid(at + 12 + length);
        }
        at += 12 + length;
    }
    return bytes;
}

} // namespace

PngDataFit pngDataFit(const QByteArray &bytes)
{
    static constexpr uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 8 + 8 + 13 || std::memcmp(data, signature, 8) != 0 || qFromBigEndian<quint32>(data + 8) != 13
        || std::memcmp(data + 12, "IHDR", 4) != 0)
        return PngDataFit::Damaged;
    const uchar *header = data + 16;
    const qint64 expected = pngDataBytes(qFromBigEndian<quint32>(header), qFromBigEndian<quint32>(header + 4),
                                         header[8], header[9], header[12]);
    if (expected < 0)
        return PngDataFit::Damaged;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return PngDataFit::Damaged;
    uchar out[16384];
    qint64 produced = 0;
    PngDataFit fit = PngDataFit::Unchecked;
    bool ended = false;
    // The chunks after the header, as far as they are whole; the decoder
    // judges what lies beyond.
    for (qint64 at = 8 + 8 + 13 + 4; fit == PngDataFit::Unchecked && !ended && at + 12 <= size;) {
        const qint64 length = qFromBigEndian<quint32>(data + at);
        if (length > size - at - 12)
            break;
        const uchar *type = data + at + 4;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            stream.next_in = const_cast<uchar *>(data + at + 8);
            stream.avail_in = uInt(length);
            do {
                stream.next_out = out;
                stream.avail_out = sizeof out;
                const int result = inflate(&stream, Z_NO_FLUSH);
                produced += qint64(sizeof out - stream.avail_out);
                if (result == Z_STREAM_END)
                    ended = true;
                else if (result == Z_BUF_ERROR)
                    break;   // wants the next chunk
                else if (result != Z_OK)
                    fit = PngDataFit::Damaged;
                // Past the header's size it is enough to know that there is more.
                if (fit == PngDataFit::Unchecked && produced > expected)
                    fit = PngDataFit::Long;
            } while (fit == PngDataFit::Unchecked && !ended && (stream.avail_in > 0 || stream.avail_out == 0));
        }
        at += 12 + length;
    }
    inflateEnd(&stream);
    if (fit != PngDataFit::Unchecked)
        return fit;
    return produced < expected ? PngDataFit::Short : PngDataFit::Exact;
}

QString pngFitText(const QString &entry, PngDataFit fit)
{
    switch (fit) {
    case PngDataFit::Short:
        return QStringLiteral("The entry %1 holds less image data than the size in its header calls for.").arg(entry);
    case PngDataFit::Long:
        return QStringLiteral("The entry %1 holds more image data than the size in its header calls for.").arg(entry);
    case PngDataFit::Damaged:
        return QStringLiteral("The image data of the entry %1 is damaged.").arg(entry);
    case PngDataFit::Unchecked:
    case PngDataFit::Exact:
        break;
    }
    return {};
}

namespace {

// The checks and the conversion every decoded PNG goes through.
QImage finishPng(QSize declared, const QImage &image)
{
    if (image.isNull() || image.size() != declared)
        return {};
    if (image.format() != QImage::Format_Grayscale8)
        return image;

    QImage indexed(image.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return {};
    QList<QRgb> greys(256);
    for (int i = 0; i < 256; ++i)
        greys[i] = qRgb(i, i, i);
    indexed.setColorTable(greys);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(indexed.scanLine(y), image.constScanLine(y), size_t(image.width()));
    return indexed;
}

} // namespace

QImage decodePng(const QByteArray &bytes, const std::function<bool(QSize)> &accept, const DecodedPng *ahead,
                 PngDataFit *fit)
{
    PngDataFit unused;
    PngDataFit &result = fit ? *fit : unused;
    result = PngDataFit::Unchecked;
    if (bytes.isEmpty())
        return {};
    if (ahead) {
        if (!ahead->declared.isValid()) {
            result = ahead->fit;
            return {};
        }
        if (!accept(ahead->declared))
            return {};
        result = ahead->fit;
        if (result != PngDataFit::Exact)
            return {};
        return finishPng(ahead->declared, ahead->image);
    }
    QBuffer buffer;
    buffer.setData(withWholePalette(bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize declared = reader.size();
    if (!declared.isValid() && declaresNoPixels(bytes))
        result = pngDataFit(bytes);
    if (!declared.isValid() || !accept(declared))
        return {};
    result = pngDataFit(bytes);
    if (result != PngDataFit::Exact)
        return {};
    return finishPng(declared, reader.read());
}

QImage decodeIndexedPng(const QByteArray &bytes, const std::function<bool(QSize)> &accept, const DecodedPng *ahead,
                        PngDataFit *fit)
{
    QImage image = decodePng(bytes, accept, ahead, fit);
    if (image.format() != QImage::Format_Indexed8)
        return {};
    return image;
}

PngPrefetch::~PngPrefetch()
{
    // Nothing is waited for after this: the remaining entries are skipped.
    _next = _entries.size();
    wait();
}

void PngPrefetch::start(const QHash<QString, QByteArray> &entries, qint64 budget)
{
    wait();
    _entries.clear();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        _entries.emplace_back(it.key(), it.value());
    _decoded.assign(_entries.size(), DecodedPng());
    _done.assign(_entries.size(), 0);
    _index.clear();
    for (size_t i = 0; i < _entries.size(); ++i)
        _index.insert(_entries[i].first, i);
    _next = 0;
    _budget = budget;
    // The shared pool's threads outlive a load, so the next one starts none.
    QThreadPool *pool = QThreadPool::globalInstance();
    const size_t helpers = std::min<size_t>(_entries.size(), size_t(qMax(1, pool->maxThreadCount())));
    _running = int(helpers);
    for (size_t i = 0; i < helpers; ++i) {
        pool->start([this] {
            decodeRemaining();
            const std::lock_guard<std::mutex> lock(_mutex);
            if (--_running == 0)
                _finished.notify_all();
        });
    }
}

const DecodedPng *PngPrefetch::find(const QString &name)
{
    // What no helper has taken yet is decoded here rather than waited for, so
    // a busy pool cannot hold the load up.
    decodeRemaining();
    wait();
    const auto it = _index.constFind(name);
    if (it == _index.cend() || !_done[*it])
        return nullptr;
    return &_decoded[*it];
}

void PngPrefetch::decodeRemaining()
{
    for (size_t i = _next++; i < _entries.size(); i = _next++) {
        QBuffer buffer;
        buffer.setData(withWholePalette(_entries[i].second));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        DecodedPng &png = _decoded[i];
        png.declared = reader.size();
        if (!png.declared.isValid() && declaresNoPixels(_entries[i].second))
            png.fit = pngDataFit(_entries[i].second);
        if (png.declared.isValid()) {
            // Pay for the pixels before they are allocated.
            const int bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
            const qint64 cost = (qint64(png.declared.width()) * png.declared.height() * bits + 7) / 8;
            if (bits <= 0 || (_budget -= cost) < 0)
                continue;
            png.fit = pngDataFit(_entries[i].second);
            if (png.fit == PngDataFit::Exact)
                png.image = reader.read();
        }
        _done[i] = 1;
    }
}

void PngPrefetch::wait()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _finished.wait(lock, [this] { return _running == 0; });
}
