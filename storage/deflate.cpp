#include "deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {

// libdeflate's best level beats zlib's level 9 by far on most data, but on
// text that repeats with a short period its lazy default level does better:
// a piece that shrank to less than an eighth keeps the smaller of the two.
constexpr int BestLevel = 12;
constexpr int SecondLevel = 6;
constexpr qsizetype SecondTryRatio = 8;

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
void deflatePiece(libdeflate_compressor *best, libdeflate_compressor *second, std::vector<uchar> &scratch,
                  std::vector<uchar> &other, const QByteArray &buffer, Piece &piece)
{
    const char *input = buffer.constData() + piece.offset;
    const size_t bound = std::max(libdeflate_deflate_compress_bound(best, size_t(piece.length)),
                                  libdeflate_deflate_compress_bound(second, size_t(piece.length)));
    const size_t room = bound + sizeof EmptyStoredBlock + 1;
    if (scratch.size() < room) {
        scratch.resize(room);
        other.resize(room);
    }
    size_t size = libdeflate_deflate_compress(best, input, size_t(piece.length), scratch.data(), bound);
    const size_t secondSize = size == 0 || qsizetype(size) * SecondTryRatio < piece.length
        ? libdeflate_deflate_compress(second, input, size_t(piece.length), other.data(), bound)
        : 0;
    if (secondSize != 0 && (size == 0 || secondSize < size)) {
        scratch.swap(other);
        size = secondSize;
    }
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

constexpr qsizetype LongMatchesRatio = 256;

// A raw deflate stream of the whole buffer from zlib at level 9; empty on failure.
QByteArray zlibLevel9(const QByteArray &buffer)
{
    // zlib counts in 32 bits.
    if (buffer.size() > (qsizetype(1) << 30))
        return {};
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(buffer.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(buffer.constData()));
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_in = uInt(buffer.size());
    z.avail_out = uInt(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return done ? out : QByteArray();
}

// Runs `work` on as many threads as there are cores, but no more than
// `threads`; each thread takes the next item's number until none is left.
void onEveryCore(size_t items, size_t threads,
                 const std::function<void(const std::function<bool(size_t &)> &take)> &work)
{
    std::atomic<size_t> next{0};
    const std::function<bool(size_t &)> take = [&next, items](size_t &item) {
        item = next++;
        return item < items;
    };
    threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), threads);
    std::vector<std::thread> workers;
    for (size_t i = 1; i < threads; ++i)
        workers.emplace_back(work, std::cref(take));
    work(take);
    for (std::thread &worker : workers)
        worker.join();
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
        const Compressor best(libdeflate_alloc_compressor(BestLevel));
        const Compressor second(libdeflate_alloc_compressor(SecondLevel));
        if (!best || !second)
            return;
        std::vector<uchar> scratch;
        std::vector<uchar> other;
        for (size_t taken = 0; take(taken);) {
            Piece &piece = pieces[order[taken]];
            deflatePiece(best.get(), second.get(), scratch, other, buffers.at(piece.buffer), piece);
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
    for (qsizetype i = 0; i < results.size(); ++i) {
        DeflatedData &result = results[i];
        if (!result.ok) {
            result = DeflatedData();
            continue;
        }
        // Where nearly every match has the longest length, as in an empty map,
        // the pieces' own block headers outweigh what libdeflate gains, while
        // zlib finds those matches at once.
        if (result.stream.size() * LongMatchesRatio < buffers.at(i).size()) {
            const QByteArray whole = zlibLevel9(buffers.at(i));
            if (!whole.isEmpty() && whole.size() < result.stream.size())
                result.stream = whole;
        }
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
