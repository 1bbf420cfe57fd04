#include "deflate.h"

#include "parallel.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {

// One step above libdeflate's default: its default makes a per cent or so
// more than zlib's default level on drawn pictures, this never more, still in
// well under half zlib's time. The strongest levels of either save a tenth or
// more on the cells of random maps, but cost ten to forty times as long at
// every save.
constexpr int Level = 7;

// An empty stored block that is not the last: after the 3 header bits (all
// zero) the stream skips to a byte boundary, then LEN 0 and NLEN 0xFFFF.
constexpr uchar EmptyStoredBlock[] = {0x00, 0x00, 0xFF, 0xFF};

struct Piece
{
    qsizetype buffer = 0;
    qsizetype offset = 0;
    qsizetype length = 0;
    bool last = false;
    QByteArray stream;
    quint32 crc = 0;
    bool ok = false;
};

struct CompressorFree
{
    void operator()(libdeflate_compressor *compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

struct DecompressorFree
{
    void operator()(libdeflate_decompressor *decompressor) const { libdeflate_free_decompressor(decompressor); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFree>;

// Where a raw deflate stream's last block starts and where the stream ends.
struct StreamShape
{
    qsizetype finalHeaderByte = 0;
    uchar finalHeaderBit = 1;
    qsizetype usedBytes = 0;
    int unusedBits = 0;
};

// Inflates the stream with zlib, block by block, checking that it gives back
// exactly `expected`. zlib tells at each block boundary how many bits of the
// last byte it took are still unused: the next block's header starts there.
bool inspect(const uchar *stream, qsizetype size, const char *expected, qsizetype expectedSize,
             StreamShape &shape)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef *>(stream);
    z.avail_in = uInt(size);
    uchar out[1 << 15];
    qsizetype produced = 0;
    bool ok = false;
    bool finalEnded = false;
    for (;;) {
        z.next_out = out;
        z.avail_out = sizeof out;
        const int result = inflate(&z, Z_BLOCK);
        const qsizetype got = qsizetype(sizeof out - z.avail_out);
        if (got > expectedSize - produced || std::memcmp(out, expected + produced, size_t(got)) != 0)
            break;
        produced += got;
        if (result == Z_STREAM_END) {
            ok = finalEnded && produced == expectedSize;
            break;
        }
        if (result != Z_OK)
            break;
        if (z.data_type & 128) {
            const qsizetype taken = qsizetype(z.next_in - stream);
            const int unused = z.data_type & 7;
            if (z.data_type & 64) {
                // The last block has just ended.
                finalEnded = true;
                shape.usedBytes = taken;
                shape.unusedBits = unused;
            } else if (unused) {
                shape.finalHeaderByte = taken - 1;
                shape.finalHeaderBit = uchar(0x100 >> unused);
            } else {
                shape.finalHeaderByte = taken;
                shape.finalHeaderBit = 1;
            }
        }
    }
    inflateEnd(&z);
    return ok;
}

// Deflates one piece; a piece that is not its buffer's last is made to go on:
// its last block loses the final mark and an empty stored block brings the
// stream to a byte boundary, so the next piece's stream can simply follow.
void deflatePiece(libdeflate_compressor *compressor, std::vector<uchar> &scratch, const QByteArray &buffer,
                  Piece &piece)
{
    const char *input = buffer.constData() + piece.offset;
    const size_t bound = libdeflate_deflate_compress_bound(compressor, size_t(piece.length));
    const size_t room = bound + sizeof EmptyStoredBlock + 1;
    if (scratch.size() < room)
        scratch.resize(room);
    const size_t size = libdeflate_deflate_compress(compressor, input, size_t(piece.length), scratch.data(), bound);
    StreamShape shape;
    if (size == 0 || !inspect(scratch.data(), qsizetype(size), input, piece.length, shape))
        return;
    piece.crc = quint32(libdeflate_crc32(0, input, size_t(piece.length)));
    qsizetype length = shape.usedBytes;
    if (!piece.last) {
        scratch[size_t(shape.finalHeaderByte)] &= uchar(~shape.finalHeaderBit);
        scratch[size_t(length - 1)] &= uchar(0xFF >> shape.unusedBits);
        // Three header bits fit in what is unused of the last byte, or start
        // it and spill into one more.
        if (shape.unusedBits < 3)
            scratch[size_t(length++)] = 0;
        std::memcpy(scratch.data() + length, EmptyStoredBlock, sizeof EmptyStoredBlock);
        length += qsizetype(sizeof EmptyStoredBlock);
    }
    piece.stream = QByteArray(reinterpret_cast<const char *>(scratch.data()), length);
    piece.ok = true;
}

} // namespace

QList<DeflatedData> deflateAll(const QList<QByteArray> &buffers, qsizetype pieceSize)
{
    if (buffers.isEmpty())
        return {};
    pieceSize = qMax<qsizetype>(pieceSize, 1);
    std::vector<Piece> pieces;
    for (qsizetype i = 0; i < buffers.size(); ++i) {
        const qsizetype size = buffers.at(i).size();
        qsizetype offset = 0;
        do {
            Piece piece;
            piece.buffer = i;
            piece.offset = offset;
            piece.length = qMin(pieceSize, size - offset);
            offset += piece.length;
            piece.last = offset == size;
            pieces.push_back(piece);
        } while (offset < size);
    }
    // Largest first, so that no core is left with a big piece at the end.
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&pieces](size_t a, size_t b) { return pieces[a].length > pieces[b].length; });

    // A thread is worth starting for a quarter of a MiB or more.
    qint64 total = 0;
    for (const QByteArray &buffer : buffers)
        total += buffer.size();
    const size_t threads = std::min<size_t>(pieces.size(), size_t(1 + total / (256 * 1024)));
    onEveryCore(order.size(), threads, [&](const std::function<bool(size_t &)> &take) {
        const Compressor compressor(libdeflate_alloc_compressor(Level));
        if (!compressor)
            return;
        std::vector<uchar> scratch;
        for (size_t taken = 0; take(taken);) {
            Piece &piece = pieces[order[taken]];
            deflatePiece(compressor.get(), scratch, buffers.at(piece.buffer), piece);
        }
    });

    QList<DeflatedData> results(buffers.size());
    for (DeflatedData &result : results)
        result.ok = true;
    for (const Piece &piece : pieces) {
        DeflatedData &result = results[piece.buffer];
        result.ok = result.ok && piece.ok;
        if (!result.ok)
            continue;
        result.stream += piece.stream;
        result.crc = piece.offset == 0 ? piece.crc
                                       : quint32(crc32_combine(result.crc, piece.crc, z_off_t(piece.length)));
        result.size += piece.length;
    }
    for (DeflatedData &result : results) {
        if (!result.ok)
            result = DeflatedData();
    }
    return results;
}

QByteArray largeBuffer(qsizetype size)
{
    QByteArray buffer(size, Qt::Uninitialized);
#if defined(Q_OS_LINUX)
    // Only whole huge pages inside the buffer can be asked for; the allocator
    // maps a buffer this large on its own, so no other data shares them.
    constexpr quintptr HugePage = quintptr(2) << 20;
    const quintptr begin = (reinterpret_cast<quintptr>(buffer.data()) + HugePage - 1) & ~(HugePage - 1);
    const quintptr end = (reinterpret_cast<quintptr>(buffer.data()) + quintptr(size)) & ~(HugePage - 1);
    if (size >= qsizetype(4 * HugePage) && end > begin)
        ::madvise(reinterpret_cast<void *>(begin), size_t(end - begin), MADV_HUGEPAGE);
#endif
    return buffer;
}

namespace {

// Where the pieces of a stream deflateAll made begin: each piece but the last
// ends with an empty stored block, so its bytes follow one. Empty unless there
// are exactly as many such marks as the output size needs pieces.
std::vector<qsizetype> pieceStarts(const QByteArray &stream, qint64 size)
{
    const qint64 count = (size + DeflatePieceSize - 1) / DeflatePieceSize;
    std::vector<qsizetype> starts{0};
    const QByteArrayView mark(reinterpret_cast<const char *>(EmptyStoredBlock), sizeof EmptyStoredBlock);
    for (qsizetype at = stream.indexOf(mark); at >= 0; at = stream.indexOf(mark, at + 1)) {
        if (qint64(starts.size()) == count)
            return {};
        starts.push_back(at + qsizetype(sizeof EmptyStoredBlock));
    }
    if (qint64(starts.size()) != count)
        return {};
    return starts;
}

// Inflates a stream of pieces on every core. A piece is inflated on its own,
// ended by a final empty stored block, and must give exactly its share of the
// output and use all of its bytes; one that does not (a stream from another
// writer, or a mark that only looked like one) gives false, and the caller
// inflates the stream as a whole. The CRC-32 is checked over all of it.
bool inflatePieces(const DeflatedData &deflated, QByteArray &data)
{
    const std::vector<qsizetype> starts = pieceStarts(deflated.stream, deflated.size);
    if (starts.size() < 2)
        return false;
    data = largeBuffer(deflated.size);
    char *out = data.data();
    const uchar *in = reinterpret_cast<const uchar *>(deflated.stream.constData());
    // BFINAL set, stored, then LEN 0 and NLEN 0xFFFF.
    constexpr uchar FinalEmptyBlock[] = {0x01, 0x00, 0x00, 0xFF, 0xFF};
    std::vector<quint32> crcs(starts.size());
    std::atomic<bool> ok{true};
    onEveryCore(starts.size(), starts.size(), [&](const std::function<bool(size_t &)> &take) {
        const Decompressor decompressor(libdeflate_alloc_decompressor());
        if (!decompressor) {
            ok = false;
            return;
        }
        std::vector<uchar> piece;
        for (size_t i = 0; ok && take(i);) {
            const qint64 offset = qint64(i) * DeflatePieceSize;
            const size_t produced = size_t(qMin<qint64>(DeflatePieceSize, deflated.size - offset));
            libdeflate_result result;
            if (i + 1 == starts.size()) {
                result = libdeflate_deflate_decompress(decompressor.get(), in + starts[i],
                                                       size_t(deflated.stream.size() - starts[i]), out + offset,
                                                       produced, nullptr);
            } else {
                const size_t length = size_t(starts[i + 1] - starts[i]);
                piece.assign(in + starts[i], in + starts[i + 1]);
                piece.insert(piece.end(), std::begin(FinalEmptyBlock), std::end(FinalEmptyBlock));
                size_t used = 0;
                result = libdeflate_deflate_decompress_ex(decompressor.get(), piece.data(), piece.size(),
                                                          out + offset, produced, &used, nullptr);
                if (used != length + sizeof FinalEmptyBlock)
                    result = LIBDEFLATE_BAD_DATA;
            }
            if (result != LIBDEFLATE_SUCCESS)
                ok = false;
            else
                crcs[i] = quint32(libdeflate_crc32(0, out + offset, produced));
        }
    });
    if (!ok) {
        data.clear();
        return false;
    }
    quint32 crc = crcs[0];
    for (size_t i = 1; i < crcs.size(); ++i) {
        const qint64 length = qMin<qint64>(DeflatePieceSize, deflated.size - qint64(i) * DeflatePieceSize);
        crc = quint32(crc32_combine(crc, crcs[i], z_off_t(length)));
    }
    if (crc != deflated.crc)
        data.clear();
    return crc == deflated.crc;
}

} // namespace

QByteArray inflateStream(const DeflatedData &deflated)
{
    QByteArray data;
    if (deflated.size > 2 * DeflatePieceSize && inflatePieces(deflated, data))
        return data;
    const Decompressor decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        return {};
    data = largeBuffer(deflated.size);
    if (libdeflate_deflate_decompress(decompressor.get(), deflated.stream.constData(),
                                      size_t(deflated.stream.size()), data.data(), size_t(deflated.size), nullptr)
            != LIBDEFLATE_SUCCESS
        || libdeflate_crc32(0, data.constData(), size_t(deflated.size)) != deflated.crc)
        return {};
    return data;
}
