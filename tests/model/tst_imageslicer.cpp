#include "model/imageslicer.h"
#include "model/nximage.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <functional>

Q_DECLARE_METATYPE(ImageSlicer::CellRef)

namespace tst_imageslicer {

namespace {

using CellRefs = QList<ImageSlicer::CellRef>;

// Colour number i as an RGB value that snapping leaves as it is.
QRgb colourOf(int i)
{
    return qRgb(16 * (i % 16), 16 * ((i / 16) % 16), 16 * (i / 256));
}

// A picture of cellsAcross x cellsDown cells of the given size, each pixel's
// colour number given by pixel(cell, x, y).
QImage picture(int cellsAcross, int cellsDown, int size, const std::function<int(int, int, int)> &pixel)
{
    QImage image(cellsAcross * size, cellsDown * size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int cell = (y / size) * cellsAcross + x / size;
            line[x] = colourOf(pixel(cell, x % size, y % size));
        }
    }
    return image;
}

// A cell with no symmetry in any of the eight orientations: the colour follows
// the column, and the top-left corner is marked.
int asymmetric(int x, int y, int size, int base = 0)
{
    return base + (x == 0 && y == 0 ? size + 1 : x);
}

// Two cells side by side.
QImage pair(const QImage &left, const QImage &right)
{
    QImage image(left.width() * 2, left.height(), QImage::Format_RGB32);
    for (int y = 0; y < left.height(); ++y) {
        std::memcpy(image.scanLine(y), left.constScanLine(y), size_t(left.width()) * 4);
        std::memcpy(image.scanLine(y) + left.width() * 4, right.constScanLine(y), size_t(left.width()) * 4);
    }
    return image;
}

// Makes every cell share one hash while it lives, so that only the pixels can
// tell cells apart.
struct CollidingHashes
{
    explicit CollidingHashes(bool on)
    {
        if (on)
            ImageSlicer::setCellHashForTesting([](const uchar *, int) { return quint64(7); });
    }
    ~CollidingHashes() { ImageSlicer::setCellHashForTesting(nullptr); }
    CollidingHashes(const CollidingHashes &) = delete;
    CollidingHashes &operator=(const CollidingHashes &) = delete;
};

} // namespace

class TestImageSlicer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void repeats_data();
    void repeats();
    void everyOrientation_data();
    void everyOrientation();
    void firstFitBanks();
    void cellTileImage();
    void oneColour();
    void cellWithTooManyColours();
    void banksOverflow();
    void tooManyPictureColours();
    void sprites();
    void progress();
    void cancel_data();
    void cancel();
    void nullPicture();
};

void TestImageSlicer::repeats_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<CellRefs>("expected");

    QTest::newRow("equal halves")
        << picture(2, 1, 8, [](int, int x, int y) { return asymmetric(x, y, 8); })
        << CellRefs{{0, 0}, {0, 0}};
    QTest::newRow("mirrored halves")
        << picture(2, 1, 8, [](int cell, int x, int y) { return asymmetric(cell == 0 ? x : 7 - x, y, 8); })
        << CellRefs{{0, 0}, {0, 2}};
    QTest::newRow("upside down")
        << picture(2, 1, 8, [](int cell, int x, int y) { return asymmetric(x, cell == 0 ? y : 7 - y, 8); })
        << CellRefs{{0, 0}, {0, 1}};
    // Turning the stored cell clockwise gives the new one: new(x, y) = old(y, 7 - x).
    QTest::newRow("quarter turn")
        << picture(2, 1, 8, [](int cell, int x, int y) { return cell == 0 ? asymmetric(x, y, 8) : asymmetric(y, 7 - x, 8); })
        << CellRefs{{0, 0}, {0, 4}};
    QTest::newRow("plain colour")
        << picture(2, 1, 8, [](int, int, int) { return 5; })
        << CellRefs{{0, 0}, {0, 7}};
    QTest::newRow("two different")
        << picture(2, 1, 8, [](int cell, int x, int y) { return asymmetric(x, y, 8, cell * 20); })
        << CellRefs{{0, 0}, {1, 0}};
    QTest::newRow("one pixel apart")
        << picture(2, 1, 8, [](int cell, int x, int y) { return cell == 1 && x == 7 && y == 7 ? 30 : asymmetric(x, y, 8); })
        << CellRefs{{0, 0}, {1, 0}};
    // Both have two dots among the same eight places that turning and mirroring
    // swap, but no orientation of one gives the other.
    QTest::newRow("same places, no orientation")
        << picture(2, 1, 8, [](int cell, int x, int y) {
               if (x == 1 && y == 2)
                   return 1;
               return (cell == 0 && x == 2 && y == 1) || (cell == 1 && x == 5 && y == 1) ? 1 : 0;
           })
        << CellRefs{{0, 0}, {1, 0}};
    // Four such cells, then the second mirrored and the third (itself mirror
    // symmetric) turned half round: each repeat must be told from the others.
    QTest::newRow("look-alikes and their repeats")
        << picture(6, 1, 8, [](int cell, int x, int y) {
               static const QList<QList<QPoint>> dots{{{1, 2}, {2, 1}}, {{1, 2}, {5, 1}}, {{1, 2}, {6, 2}},
                                                      {{6, 2}, {2, 1}}, {{6, 5}, {1, 5}}, {{1, 2}, {1, 5}}};
               return dots.at(cell).contains(QPoint(x, y)) ? 1 : 0;
           })
        << CellRefs{{0, 0}, {1, 0}, {2, 0}, {1, 2}, {2, 3}, {3, 0}};
}

void TestImageSlicer::everyOrientation_data()
{
    QTest::addColumn<int>("orientation");
    for (int o = 0; o < 8; ++o)
        QTest::addRow("orientation %d", o) << o;
}

void TestImageSlicer::everyOrientation()
{
    // A cell and the same cell in the orientation: one tile, found in that
    // orientation; one sprite, as sprites keep no orientation.
    QFETCH(int, orientation);
    for (const int size : {8, 16}) {
        const QImage cell = picture(1, 1, size, [size](int, int x, int y) { return asymmetric(x, y, size); });
        ImageSlicer slicer(pair(cell, orientImage(cell, orientation)));
        if (size == 8) {
            QCOMPARE(slicer.sliceTiles(), 1);
            QCOMPARE(slicer.cellMap(), (CellRefs{{0, 0}, {0, orientation}}));
        } else {
            QCOMPARE(slicer.sliceSprites(16), 1);
            QCOMPARE(slicer.cellMap(), (CellRefs{{0, 0}, {0, 0}}));
        }
    }
}

void TestImageSlicer::repeats()
{
    QFETCH(QImage, image);
    QFETCH(CellRefs, expected);

    // Also with every cell under one hash: different cells that share one
    // must each be kept, and repeats still found by their pixels.
    for (const bool collide : {false, true}) {
        CollidingHashes hashes(collide);
        ImageSlicer slicer(image);
        const int distinct = slicer.sliceTiles();
        QVERIFY2(slicer.cellMap() == expected, collide ? "colliding hashes" : "real hashes");
        QCOMPARE(distinct, expected.last().cell + 1);
        QVERIFY(!slicer.hasError());
    }
}

void TestImageSlicer::firstFitBanks()
{
    // Cell 0 has the colours p and q; cell 1 has 15 others; cell 2 one colour of cell 1.
    const QImage image = picture(3, 1, 8, [](int cell, int x, int y) {
        if (cell == 0)
            return x < 4 ? 0 : 1;
        if (cell == 1)
            return 2 + (x + 8 * y) % 15;
        return 2;
    });
    ImageSlicer slicer(image);
    QCOMPARE(slicer.sliceTiles(), 3);
    QCOMPARE(slicer.cellBank(0), 0);
    QCOMPARE(slicer.cellBank(1), 1);
    // First fit: bank 0 has room, although bank 1 already holds the colour.
    QCOMPARE(slicer.cellBank(2), 0);
    QCOMPARE(slicer.cellBank(99), 0);

    const QList<QRgb> banks = slicer.bankColours();
    QCOMPARE(banks.size(), 256);
    QCOMPARE(banks.mid(0, 4), (QList<QRgb>{colourOf(0), colourOf(1), colourOf(2), qRgb(0, 0, 0)}));
    for (int slot = 0; slot < 15; ++slot)
        QCOMPARE(banks.at(16 + slot), colourOf(2 + slot));
    QCOMPARE(banks.at(31), qRgb(0, 0, 0));

    // Pixels are slot numbers of the cell's bank; every cell shows the combined table.
    QCOMPARE(slicer.cellImage(0).pixelIndex(5, 0), 1);
    QCOMPARE(slicer.cellImage(2).pixelIndex(0, 0), 2);
    QCOMPARE(slicer.cellImage(1).colorTable(), banks);
    QCOMPARE(slicer.cellTileImage(1).pixelIndex(0, 0), 16);
    QCOMPARE(slicer.cellTileImage(2).pixelIndex(0, 0), 2);
}

void TestImageSlicer::cellTileImage()
{
    // Three cells of 16 colours fill banks 0-2; the fourth, of six new colours, goes to bank 3.
    const QImage image = picture(4, 1, 8, [](int cell, int x, int y) {
        if (cell < 3)
            return cell * 16 + (x + 8 * y) % 16;
        return 48 + (x + 8 * y) % 6;
    });
    ImageSlicer slicer(image);
    QCOMPARE(slicer.sliceTiles(), 4);
    QCOMPARE(slicer.cellBank(3), 3);
    // Pixel (5, 0) has the cell's sixth colour: slot 5 of bank 3.
    QCOMPARE(slicer.cellImage(3).pixelIndex(5, 0), 5);
    const QImage tile = slicer.cellTileImage(3);
    QCOMPARE(tile.pixelIndex(5, 0), 53);
    QCOMPARE(tile.color(53), colourOf(53));
}

void TestImageSlicer::oneColour()
{
    ImageSlicer slicer(picture(1, 1, 8, [](int, int, int) { return 40; }));
    QCOMPARE(slicer.sliceTiles(), 1);
    QList<QRgb> expected(256, qRgb(0, 0, 0));
    expected[0] = colourOf(40);
    QCOMPARE(slicer.bankColours(), expected);
    QCOMPARE(slicer.colours().size(), 256);
    QCOMPARE(slicer.colours().at(0), colourOf(40));
}

void TestImageSlicer::cellWithTooManyColours()
{
    // Cell 1 has 17 colours: fitting stops there and the caller is told.
    const QImage image = picture(3, 1, 8, [](int cell, int x, int y) {
        if (cell == 1)
            return 10 + (x + 8 * y) % 17;
        return cell == 0 ? 0 : 1 + x % 2;
    });
    ImageSlicer slicer(image);
    QTest::ignoreMessage(QtWarningMsg, "Palette full!");
    QCOMPARE(slicer.sliceTiles(), 3);
    QVERIFY(slicer.hasError());
    QVERIFY(slicer.errorString().contains("17 colours"));
    // The cell before is fitted; the later ones keep their own reduced colours.
    QCOMPARE(slicer.cellImage(0).colorTable().mid(0, 16), slicer.bankColours().mid(0, 16));
    QCOMPARE(slicer.cellImage(1).colorTable().size(), 17);
    QCOMPARE(slicer.cellImage(2).colorTable(), (QList<QRgb>{colourOf(1), colourOf(2)}));
    QCOMPARE(slicer.cellBank(2), 0);
}

void TestImageSlicer::banksOverflow()
{
    // Seventeen cells of nine colours each, none shared: each takes a bank of its
    // own (the next needs nine, a used bank has seven free), and the last finds none.
    const QImage image = picture(17, 1, 8, [](int cell, int x, int y) { return cell * 9 + (x + y) % 9; });
    ImageSlicer slicer(image);
    QTest::ignoreMessage(QtWarningMsg, "Palette full!");
    QCOMPARE(slicer.sliceTiles(), 17);
    QVERIFY(slicer.hasError());
    QVERIFY(!slicer.errorString().isEmpty());
    for (int cell = 0; cell < 16; ++cell)
        QCOMPARE(slicer.cellBank(cell), cell);
    QCOMPARE(slicer.cellBank(16), 0);
}

void TestImageSlicer::tooManyPictureColours()
{
    // 512 distinct colours cannot be indexed: refused, nothing sliced.
    const QImage image = picture(4, 2, 8, [](int cell, int x, int y) { return cell * 64 + y * 8 + x; });
    ImageSlicer slicer(image);
    QSignalSpy processed(&slicer, &ImageSlicer::processed);
    QCOMPARE(slicer.sliceTiles(), 0);
    QVERIFY(slicer.hasError());
    QVERIFY(slicer.errorString().contains("512"));
    QVERIFY(slicer.cellMap().isEmpty());
    QCOMPARE(processed.size(), 0);

    QCOMPARE(slicer.sliceSprites(16), 0);
    QVERIFY(slicer.hasError());
}

void TestImageSlicer::sprites()
{
    // Cells A, A reversed left to right, B, A.
    const QImage image = picture(4, 1, 16, [](int cell, int x, int y) {
        if (cell == 1)
            return asymmetric(15 - x, y, 16);
        if (cell == 2)
            return asymmetric(x, y, 16, 30);
        return asymmetric(x, y, 16);
    });
    {
        // B shares A's hash: it is kept, and A's repeats are still found.
        CollidingHashes hashes(true);
        ImageSlicer slicer(image);
        QCOMPARE(slicer.sliceSprites(16), 2);
        QCOMPARE(slicer.cellMap(), (CellRefs{{0, 0}, {0, 0}, {1, 0}, {0, 0}}));
    }
    ImageSlicer slicer(image);
    QCOMPARE(slicer.sliceSprites(16), 2);
    QCOMPARE(slicer.gridSize(), QSize(4, 1));
    QCOMPARE(slicer.cellMap(), (CellRefs{{0, 0}, {0, 0}, {1, 0}, {0, 0}}));
    // Sprite cells keep the picture's colours: indexes into colours().
    const QImage b = slicer.cellImage(1);
    QCOMPARE(b.size(), QSize(16, 16));
    QCOMPARE(b.colorTable(), slicer.colours());
    QCOMPARE(b.color(b.pixelIndex(3, 3)), colourOf(33));
    QVERIFY(slicer.cellImage(2).isNull());
}

void TestImageSlicer::progress()
{
    const QImage image = picture(1, 1, 20, [](int, int x, int y) { return (x + y) % 3; });
    ImageSlicer slicer(image);
    QCOMPARE(slicer.gridSize(), QSize(2, 2));
    QCOMPARE(slicer.gridCellCount(), 4);

    QSignalSpy processed(&slicer, &ImageSlicer::processed);
    slicer.sliceTiles();
    QCOMPARE(processed.size(), 4);
    for (int k = 0; k < 4; ++k)
        QCOMPARE(processed.at(k).at(0).toInt(), k);
    QCOMPARE(slicer.cellMap().size(), 4);

    processed.clear();
    slicer.sliceSprites(16);
    QCOMPARE(slicer.gridSize(), QSize(1, 1));
    QCOMPARE(processed.size(), 1);
    QCOMPARE(processed.at(0).at(0).toInt(), 0);

    processed.clear();
    slicer.sliceTiles();
    QCOMPARE(slicer.gridSize(), QSize(2, 2));
    QCOMPARE(processed.size(), 4);
}

void TestImageSlicer::cancel_data()
{
    QTest::addColumn<bool>("sprites");
    QTest::addColumn<int>("atCell");
    QTest::addColumn<int>("sliced");
    // 4 x 3 tiles, or 2 x 1 sprites and a half row; -1 cancels before the slicing.
    QTest::newRow("tiles, before") << false << -1 << 0;
    QTest::newRow("tiles, first cell") << false << 0 << 4;
    QTest::newRow("tiles, middle row") << false << 5 << 8;
    QTest::newRow("sprites, before") << true << -1 << 0;
    QTest::newRow("sprites, first cell") << true << 0 << 2;
}

// A Cancel, from any thread, ends the slicing under way after its current row
// of cells, or the next one before it starts.
void TestImageSlicer::cancel()
{
    QFETCH(bool, sprites);
    QFETCH(int, atCell);
    QFETCH(int, sliced);
    ImageSlicer slicer(picture(4, 3, 8, [](int cell, int x, int y) { return asymmetric(x, y, 8, cell % 3); }));
    if (atCell < 0)
        slicer.cancel();
    QObject::connect(&slicer, &ImageSlicer::processed, &slicer, [&slicer, atCell](int cell) {
        if (cell == atCell)
            slicer.cancel();
    });
    if (sprites)
        slicer.sliceSprites(16);
    else
        slicer.sliceTiles();
    QCOMPARE(slicer.cellMap().size(), sliced);
    QVERIFY(!slicer.hasError());
}

void TestImageSlicer::nullPicture()
{
    ImageSlicer slicer{QImage()};
    QCOMPARE(slicer.sliceTiles(), 0);
    QVERIFY(slicer.cellMap().isEmpty());
    QVERIFY(slicer.colours().isEmpty());
    QCOMPARE(slicer.sliceSprites(16), 0);
    QCOMPARE(slicer.gridSize(), QSize(0, 0));
    QVERIFY(slicer.cellTileImage(0).isNull());
}

LUMIVEX_TEST_MAIN(TestImageSlicer)

} // namespace tst_imageslicer

#include "tst_imageslicer.moc"
