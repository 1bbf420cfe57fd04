#include "unpacker.h"

#include <zlib.h>

namespace Update {

namespace {

// How much is unpacked at a time.
constexpr qsizetype Step = 64 * 1024;

// zlib's own header tells gzip from zlib data.
constexpr int AnyHeader = MAX_WBITS + 32;

} // namespace

Unpacker::Unpacker()
    : _stream(std::make_unique<z_stream_s>())
{
    _ready = inflateInit2(_stream.get(), AnyHeader) == Z_OK;
    if (!_ready)
        _error = QStringLiteral("zlib could not start");
}

Unpacker::~Unpacker()
{
    if (_ready)
        inflateEnd(_stream.get());
}

QByteArray Unpacker::acceptedEncodings()
{
    return QByteArrayLiteral("gzip, deflate");
}

bool Unpacker::unpacks(const QByteArray &encoding)
{
    const QByteArray name = encoding.trimmed().toLower();
    return name == "gzip" || name == "x-gzip" || name == "deflate";
}

bool Unpacker::feed(QByteArrayView packed, QByteArray &unpacked, qsizetype limit)
{
    if (!_ready)
        return false;
    z_stream_s &stream = *_stream;
    // The caller reads at most a little over a megabyte at a time.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    stream.avail_in = uInt(packed.size());
    while (stream.avail_in > 0 && unpacked.size() < limit) {
        // Another gzip member may follow the end of one.
        if (_ended) {
            inflateReset(&stream);
            _ended = false;
        }
        const qsizetype before = unpacked.size();
        const qsizetype room = qMin(limit - before, Step);
        unpacked.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef *>(unpacked.data() + before);
        stream.avail_out = uInt(room);
        const int result = inflate(&stream, Z_NO_FLUSH);
        unpacked.resize(before + room - qsizetype(stream.avail_out));
        if (result == Z_STREAM_END) {
            _ended = true;
        } else if (result != Z_OK) {
            _error = stream.msg ? QString::fromLatin1(stream.msg) : QString();
            inflateEnd(&stream);
            _ready = false;
            return false;
        }
    }
    return true;
}

} // namespace Update
