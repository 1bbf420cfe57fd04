#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class Palette;

// How a PNG's image data measures up to the size its header declares: it must
// inflate to exactly the rows that size calls for. A header of fewer rows than
// the data holds still decodes, to a shorter picture, so the reader would lose
// the rest without a word.
enum class PngDataFit {
    Unchecked,   // not looked at: no bytes, or a size that was not accepted
    Exact,
    Short,       // less image data than the header's size calls for
    Long,        // more image data than that
    Damaged,     // no PNG chunks that can be walked, or data that does not inflate
};

// The image data of a PNG measured against its header. Inflates the data, but
// never beyond what the header's size calls for: call it only for a size that
// was accepted.
PngDataFit pngDataFit(const QByteArray &bytes);

// A sentence that names an entry whose image data does not fit its header and
// says how; empty when it fits or was not looked at.
QString pngFitText(const QString &entry, PngDataFit fit);

// A PNG as the image reader gives it: the size its header declares, how its
// data fits that size, and the pixels in whatever format it holds (null when
// they could not be read or the data does not fit).
struct DecodedPng
{
    QSize declared;
    PngDataFit fit = PngDataFit::Unchecked;
    QImage image;
};

// Decodes PNG entries of a project file on every core, in the background,
// while the rest of the file is read. The pixels of all entries together may
// take budget bytes; an entry beyond that, or of a format whose size is not
// known before decoding, is left for the reader to decode when it needs it.
class PngPrefetch final
{
public:
    PngPrefetch() = default;
    ~PngPrefetch();
    PngPrefetch(const PngPrefetch &) = delete;
    PngPrefetch &operator=(const PngPrefetch &) = delete;

    void start(const QHash<QString, QByteArray> &entries, qint64 budget);
    // The entry as decoded, once every decoding has ended; null when it was
    // not decoded ahead.
    const DecodedPng *find(const QString &name);

private:
    void decodeRemaining();
    void wait();

    std::vector<std::pair<QString, QByteArray>> _entries;
    std::vector<DecodedPng> _decoded;
    std::vector<char> _done;
    std::atomic<size_t> _next{0};
    std::atomic<qint64> _budget{0};
    std::mutex _mutex;
    std::condition_variable _finished;
    int _running = 0;
    QHash<QString, size_t> _index;
};

// PNG bytes of an image as the project file stores it; empty when it cannot be
// encoded.
QByteArray encodePng(const QImage &image);
// The same for a picture shown in a palette: an indexed one is stored with the
// palette's colours, not with those its colour table kept from its last drawing.
QByteArray encodePng(const QImage &image, const Palette *palette);
// Whether an indexed picture with these colours is stored as grey levels, as
// the PNG writer tells them (QImage::isGrayscale): each colour i is grey i.
bool isGreyRamp(const QList<QRgb> &colours);

// The size a PNG declares in its header, read without decoding the pixels;
// invalid when the bytes are not a readable PNG.
QSize declaredPngSize(const QByteArray &bytes);

// The size a PNG's header chunk names, read from the bytes alone: the decoder
// refuses a header past its own limit of a million rows before it tells the
// size. Invalid when the bytes do not start with a PNG header chunk.
QSize pngHeaderSize(const QByteArray &bytes);

// Decodes a PNG in whatever format it holds; the declared size must pass
// `accept` before anything is decoded, and the image data must then fit it
// exactly (see pngDataFit; fit, when given, gets the result). A grey picture
// comes back as Indexed8 with a grey colour table (see below). With ahead, the
// same bytes decoded already, their result is taken instead, after the same
// checks.
QImage decodePng(const QByteArray &bytes, const std::function<bool(QSize)> &accept,
                 const DecodedPng *ahead = nullptr, PngDataFit *fit = nullptr);

// Decodes a PNG of palette indexes. The declared size must pass `accept` before
// anything is decoded, so a hostile header cannot make us allocate. Qt reads an
// indexed image whose colours happen to form a grey ramp back as Grayscale8; its
// bytes are still the indexes, so it is returned as Indexed8. Anything else that
// is not indexed gives a null image.
QImage decodeIndexedPng(const QByteArray &bytes, const std::function<bool(QSize)> &accept,
                        const DecodedPng *ahead = nullptr, PngDataFit *fit = nullptr);
