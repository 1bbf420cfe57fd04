#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct z_stream_s;

namespace Update {

// Unpacks a body sent with the content encoding gzip or deflate, piece by
// piece as it arrives. It never makes more than the caller's limit, so a few
// bytes that would unpack to gigabytes cost no more than the limit does.
class Unpacker final
{
public:
    Unpacker();
    ~Unpacker();
    Unpacker(const Unpacker &) = delete;
    Unpacker &operator=(const Unpacker &) = delete;

    // The encodings the program asks servers for, as an Accept-Encoding value.
    static QByteArray acceptedEncodings();
    // Whether a Content-Encoding value names data this class unpacks.
    static bool unpacks(const QByteArray &encoding);

    // Appends what `packed` unpacks to, stopping once `unpacked` holds `limit`
    // bytes. False when the data are damaged; `error` then holds zlib's
    // reason, which may be empty.
    bool feed(QByteArrayView packed, QByteArray &unpacked, qsizetype limit);
    // Whether the data so far end where a compressed stream ends.
    bool isComplete() const { return _ended; }
    QString error() const { return _error; }

private:
    std::unique_ptr<z_stream_s> _stream;
    bool _ready = false;
    bool _ended = false;
    QString _error;
};

} // namespace Update
