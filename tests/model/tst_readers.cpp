// Inputs found by fuzzing the readers of outside data, kept as small cases.

#include "model/tilemap.h"
#include "tests/testmain.h"

#include <QMimeData>
#include <QTest>
#include <QtEndian>

#include <limits>

namespace tst_readers {

namespace {

QByteArray counts(qint32 rows, qint32 columns)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(rows, bytes.data());
    qToBigEndian(columns, bytes.data() + 4);
    return bytes;
}

} // namespace

class TestReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pasteRecordWithoutCells_data();
    void pasteRecordWithoutCells();
};

void TestReaders::pasteRecordWithoutCells_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QSize>("size");
    constexpr qint32 most = std::numeric_limits<qint32>::max();
    QTest::newRow("most rows, no columns") << counts(most, 0) << QSize(0, most);
    // Found as the 7 bytes 5b 00 00 00 a4 ff ff: the column count is cut short.
    QTest::newRow("rows, columns cut short") << QByteArray::fromHex("5b000000a4ffff") << QSize(0, 0x5b000000);
    QTest::newRow("no rows, most columns") << counts(0, most) << QSize(most, 0);
}

// A record may claim any number of rows or columns as long as the other count
// is 0; pasting it must neither walk through them nor change a cell.
void TestReaders::pasteRecordWithoutCells()
{
    QFETCH(QByteArray, record);
    QFETCH(QSize, size);
    QMimeData mime;
    mime.setData(TileMap::MimeType, record);
    const TileMap::ClipboardTiles tiles = TileMap::fromMimeData(&mime);
    QCOMPARE(tiles.size, size);
    QVERIFY(tiles.cells.isEmpty());

    TileMap layer(3, 2);
    layer.setTile(QPoint(1, 1), TileMap::TileData{5, true, false, false, 2, true});
    const TileMap::Rows before = layer.tiles();
    layer.paste(QPoint(0, 0), &mime);
    layer.paste(QPoint(-1, -1), &mime);
    QCOMPARE(layer.tiles(), before);
}

LUMIVEX_TEST_MAIN(TestReaders)

} // namespace tst_readers

#include "tst_readers.moc"
