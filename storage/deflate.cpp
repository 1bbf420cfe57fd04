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

QByteArray inflateStream(const DeflatedData &deflated)
{
    const Decompressor decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        return {};
    QByteArray data(deflated.size, Qt::Uninitialized);
    if (libdeflate_deflate_decompress(decompressor.get(), deflated.stream.constData(),
                                      size_t(deflated.stream.size()), data.data(), size_t(deflated.size), nullptr)
            != LIBDEFLATE_SUCCESS
        || libdeflate_crc32(0, data.constData(), size_t(deflated.size)) != deflated.crc)
        return {};
    return data;
}
