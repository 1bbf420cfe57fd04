#include "zipcheck.h"

#include "storage/deflate.h"
#include "tests/testmain.h"

#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

namespace tst_deflate {

namespace {

QByteArray noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.generate());
    return bytes;
}

// The cell stream of a map of random cells: runs of zeros between a few
// random bytes, the data on which zlib's level 9 is slowest.
QByteArray cellStream(int cells, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes;
    for (int i = 0; i < cells; ++i) {
        const quint32 bits = random.generate();
        const char cell[12] = {0, 0, char((bits >> 8) & 1), char(bits), 1, 0, 0, 0, char((bits >> 9) & 15),
                               char((bits >> 13) & 1), char((bits >> 14) & 1), char((bits >> 15) & 1)};
        bytes.append(cell, sizeof cell);
    }
    return bytes;
}

// Pieces whose streams end at every bit position: each holds a different
// amount of text, noise and runs.
QByteArray mixed(int pieces, int pieceSize)
{
    QByteArray bytes;
    for (int i = 0; i < pieces; ++i) {
        QByteArray piece = QByteArray("piece ").repeated(i % 7) + noise(i * 13 % 97, quint32(i))
                           + QByteArray(i * 29 % pieceSize, char('a' + i % 26));
        piece = piece.left(pieceSize);
        piece += QByteArray(pieceSize - piece.size(), char(i));
        bytes += piece;
    }
    return bytes;
}

quint32 crcOf(const QByteArray &bytes)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

// A raw deflate stream of the whole buffer from zlib, as another writer makes it.
QByteArray zlibStream(const QByteArray &bytes)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

qsizetype zlibSize(const QByteArray &bytes, int level)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    const qsizetype size = qsizetype(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? size : -1;
}

} // namespace

class TestDeflate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zlibInflatesEveryResult_data();
    void zlibInflatesEveryResult();
    void noLargerThanZlibMakes_data();
    void noLargerThanZlibMakes();
    void inflatesWholeStreams_data();
    void inflatesWholeStreams();
    void refusesDamagedStreams_data();
    void refusesDamagedStreams();
};

void TestDeflate::zlibInflatesEveryResult_data()
{
    QTest::addColumn<QList<QByteArray>>("buffers");
    QTest::addColumn<qsizetype>("pieceSize");
    QTest::newRow("nothing to deflate") << QList<QByteArray>() << DeflatePieceSize;
    QTest::newRow("empty and one byte") << QList<QByteArray>{QByteArray(), QByteArray("x")} << DeflatePieceSize;
    QTest::newRow("exactly one piece, then one byte more")
        << QList<QByteArray>{QByteArray(4096, 'z'), QByteArray(4097, 'z')} << qsizetype(4096);
    QTest::newRow("pieces ending at every bit") << QList<QByteArray>{mixed(300, 200)} << qsizetype(200);
    QTest::newRow("noise kept in stored blocks")
        << QList<QByteArray>{noise(300000, 1), noise(70000, 2)} << qsizetype(65536);
    QTest::newRow("cell stream in default pieces")
        << QList<QByteArray>{cellStream(100000, 3), QByteArray("{}"), cellStream(3, 4)} << DeflatePieceSize;
    const QByteArray cells = cellStream(3 * DeflatePieceSize / 12 + 1, 10);
    QTest::newRow("just under and over the piece size")
        << QList<QByteArray>{cells.left(DeflatePieceSize - 1), cells.left(DeflatePieceSize + 1),
                             cells.left(2 * DeflatePieceSize - 1), cells.left(2 * DeflatePieceSize + 1),
                             cells.left(3 * DeflatePieceSize)}
        << DeflatePieceSize;
}

// Each result is one raw deflate stream that zlib inflates to exactly its
// buffer, with that buffer's CRC-32 and size, whatever the pieces.
void TestDeflate::zlibInflatesEveryResult()
{
    QFETCH(QList<QByteArray>, buffers);
    QFETCH(qsizetype, pieceSize);
    const QList<DeflatedData> results = deflateAll(buffers, pieceSize);
    QCOMPARE(results.size(), buffers.size());
    for (qsizetype i = 0; i < buffers.size(); ++i) {
        const DeflatedData &result = results.at(i);
        QVERIFY(result.ok);
        QCOMPARE(result.size, buffers.at(i).size());
        QCOMPARE(result.crc, crcOf(buffers.at(i)));
        QVERIFY(!result.stream.isEmpty());
        const QByteArray inflated = ZipCheck::inflateRaw(result.stream, result.size);
        QVERIFY2(!inflated.isNull(), qPrintable(QStringLiteral("buffer %1").arg(i)));
        QVERIFY(inflated == buffers.at(i));
    }
}

void TestDeflate::noLargerThanZlibMakes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Whether the per cent or two and the pieces' few bytes are allowed.
    QTest::addColumn<bool>("slack");
    QTest::newRow("map cell stream over several pieces") << cellStream(100000, 5) << true;
    QByteArray json;
    for (int i = 0; i < 5000; ++i)
        json += QStringLiteral("{\n    \"index\": %1,\n    \"offset\": %2\n},\n").arg(i % 300).arg(i % 16).toUtf8();
    QTest::newRow("description text") << json << true;
    QTest::newRow("noise") << noise(100000, 6) << true;
    QTest::newRow("empty map cells over many pieces") << QByteArray(3000000, '\0') << true;
    // Rows of a drawn picture: short runs of a few colours. Pictures are
    // most of a project file, so they take no more than zlib makes.
    QRandomGenerator random(11);
    QByteArray rows;
    while (rows.size() < 1500000)
        rows += QByteArray(1 + int(random.bounded(6)), char(random.bounded(16) + 16 * (rows.size() / 8192 % 4)));
    QTest::newRow("picture rows") << rows << false;
}

// An entry takes about what zlib's default level makes of it, a per cent or
// two less or more, by the data. Each
// piece starts blocks and a window of its own, which costs a few bytes more
// where nearly all bytes repeat.
void TestDeflate::noLargerThanZlibMakes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, slack);
    const DeflatedData result = deflateAll({bytes}).value(0);
    QVERIFY(result.ok);
    const qsizetype size = result.stream.size();
    const qsizetype pieces = (bytes.size() + DeflatePieceSize - 1) / DeflatePieceSize;
    const qsizetype level6 = zlibSize(bytes, 6);
    const qsizetype allowed = slack ? level6 * 103 / 100 + 64 * pieces : level6;
    QVERIFY2(size <= allowed, qPrintable(QStringLiteral("%1 > %2").arg(size).arg(level6)));
}

void TestDeflate::inflatesWholeStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("stream");
    const QByteArray cells = cellStream(300000, 7);
    QTest::newRow("pieces of a map's cells") << cells << deflateAll({cells}).value(0).stream;
    QTest::newRow("pieces of another size") << cells << deflateAll({cells}, 65536).value(0).stream;
    QTest::newRow("one stream from zlib") << cells << zlibStream(cells);
    // Pieces are inflated on every core only past two of them.
    for (const qsizetype size : {2 * DeflatePieceSize - 1, 2 * DeflatePieceSize + 1, 3 * DeflatePieceSize}) {
        const QByteArray part = cells.left(size);
        QTest::addRow("pieces of %lld bytes", qlonglong(size)) << part << deflateAll({part}).value(0).stream;
    }
    // Noise is stored as it is, so the marks that end pieces are in it too.
    QByteArray marked = noise(3 << 20, 8);
    for (qsizetype at = 1000; at < marked.size(); at += 300000)
        marked.replace(at, 4, QByteArray::fromHex("0000ffff"));
    QTest::newRow("stored bytes that look like piece ends") << marked << deflateAll({marked}).value(0).stream;
}

// However the stream was cut into pieces, or not at all, it inflates to its bytes.
void TestDeflate::inflatesWholeStreams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, stream);
    DeflatedData deflated;
    deflated.stream = stream;
    deflated.size = bytes.size();
    deflated.crc = crcOf(bytes);
    QVERIFY(inflateStream(deflated) == bytes);
}

void TestDeflate::refusesDamagedStreams_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("a byte changed in a middle piece") << 0;
    QTest::newRow("a middle piece left out") << 1;
    QTest::newRow("cut short") << 2;
    QTest::newRow("checksum wrong") << 3;
    QTest::newRow("size one short") << 4;
    QTest::newRow("size one long") << 5;
}

// A stream of pieces that is damaged anywhere gives nothing, as a whole one does.
void TestDeflate::refusesDamagedStreams()
{
    QFETCH(int, damage);
    // Deflated once for every row: the damage is done to a copy.
    static const DeflatedData pieces = deflateAll({cellStream(300000, 9)}).value(0);
    DeflatedData deflated = pieces;
    const QByteArray mark = QByteArray::fromHex("0000ffff");
    const qsizetype first = deflated.stream.indexOf(mark) + 4;
    const qsizetype second = deflated.stream.indexOf(mark, first) + 4;
    QVERIFY(first > 4 && second > first);
    switch (damage) {
    case 0:
        deflated.stream[(first + second) / 2] = char(deflated.stream.at((first + second) / 2) ^ 0x10);
        break;
    case 1:
        deflated.stream.remove(first, second - first);
        break;
    case 2:
        deflated.stream.chop(100);
        break;
    case 3:
        deflated.crc ^= 1;
        break;
    case 4:
        --deflated.size;
        break;
    case 5:
        ++deflated.size;
        break;
    }
    QVERIFY(inflateStream(deflated).isNull());
}

LUMIVEX_TEST_MAIN(TestDeflate)

} // namespace tst_deflate

#include "tst_deflate.moc"
