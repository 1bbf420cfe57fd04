/*
 * Tests the canvas clipboard record, a byte layout made of a reserved 32-bit word, a 32-bit image
 * type, a 16-byte palette id and then a PNG of an indexed picture. The record is stored on the
 * system clipboard under the class's own MIME type. Helpers forge records byte by byte or put raw
 * bytes on the clipboard, and a fixture gives a shown canvas whose widget pixels map to image
 * cells. Tests go through the static toBytes, writeRecord and readRecord functions and the
 * canvas's copy, cut, paste and context menu paths. They check the clipboard contents and the
 * copied, pasted and edited signals.
 */
#include "editors/pixel/canvas.h"
#include "editors/pixel/canvasclipboard.h"

#include "model/palette.h"

#include "pixelindices.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDataStream>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace tst_canvasclipboard {

using namespace Lumivex::Ui;

namespace {

// Built once from the class constant, so the tests write and look up exactly the key that
// CanvasClipboard uses.
const QString mimeType = QString::fromLatin1(CanvasClipboard::MimeType);

// Gives every cell the index (x * 7 + y * 13 + seed) & 0xff, so neighbours differ and a copy from
// the wrong place shows; cell (2, 1) with seed 5 gets 14 + 13 + 5 = 32. The mask keeps each value
// within the 0..255 range of an 8-bit index.
QImage indexedImage(QSize size, int seed)
{
    Layer2Image layer(size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            layer.setPixel(QPoint(x, y), (x * 7 + y * 13 + seed) & 0xff);
    return layer.image();
}

// Writes the three header fields with a default QDataStream, which is big-endian, so the result is
// the 24-byte prefix that recordBytes expects of toBytes. Data rows use it to forge headers with
// any type value, including values no record would carry.
QByteArray header(qint32 reserved, qint32 type, const QUuid &id)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << reserved << type << id;
    return bytes;
}

// Encodes the image as PNG into memory; the save result is not checked, so a failed encode gives
// empty bytes.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Sets only the record format, with no image alongside, so readRecord sees exactly the given
// bytes; the clipboard takes ownership of the QMimeData.
void putOnClipboard(const QByteArray &record)
{
    auto *mime = new QMimeData;
    mime->setData(mimeType, record);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// A canvas laid out and shown, so that selections and the mouse map to pixels.
struct CanvasClipboardFixture
{
    // The widget is the image size times the zoom, so widget point (x * zoom + k, y * zoom + k),
    // for any k below the zoom, lands on image cell (x, y). Showing the widget lets the mouse and
    // selection code run as they would for a user.
    explicit CanvasClipboardFixture(QSize imageSize = QSize(16, 16), int zoom = 8)
        : canvas(imageSize)
    {
        palette.setDefaultColours();
        canvas.setPalette(&palette);
        canvas.setZoomLevel(zoom);
        canvas.resize(imageSize.width() * zoom, imageSize.height() * zoom);
        canvas.show();
    }

    // Declared before the canvas so it is destroyed after it, since the canvas keeps a pointer to
    // it from setPalette.
    Palette palette;
    Canvas canvas;
};

} // namespace

class TestCanvasClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordBytes();
    void roundTripBetweenCanvases();
    void copyTakesTheSelectionOrTheWholeImage();
    void refusesForeignOrMalformedRecords_data();
    void refusesForeignOrMalformedRecords();
    void plainImageIsNoRecord();
    void cutFromTheContextMenuErases();
    void copyFromTheContextMenuLeavesTheImage();
    void pasteOntoAnotherPaletteKeepsIndexes();
    void pasteOfAHugePictureIsClipped();
};

// Pins the record layout: bytes 0..3 are the reserved zero word, 4..7 the type with Offset16
// written as 2 in big-endian order, 8..23 the palette id in RFC 4122 order, and from 24 the PNG
// signature.
void TestCanvasClipboard::recordBytes()
{
    const QUuid id = QUuid::createUuid();
    CanvasClipboard::Record record;
    record.image = indexedImage(QSize(3, 2), 1);
    record.type = Offset16;
    record.paletteId = id;
    const QByteArray bytes = CanvasClipboard::toBytes(record);

    QCOMPARE(bytes.left(4), QByteArray(4, '\0'));
    QCOMPARE(bytes.mid(4, 4), QByteArray("\0\0\0\2", 4));
    QCOMPARE(bytes.mid(8, 16), id.toRfc4122());
    QCOMPARE(bytes.mid(24, 8), QByteArray("\x89PNG\r\n\x1a\n", 8));

    // writeRecord must put the very same bytes on the clipboard and also a plain image beside
    // them.
    CanvasClipboard::writeRecord(record);
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QCOMPARE(mime->data(mimeType), bytes);
    QVERIFY(mime->hasImage());
}

// Copies from one canvas and pastes into a larger one with its own palette. The held picture keeps
// the source's 16x16 size and every index, the pasted signal carries the source palette id, and
// the image type travels with the record.
void TestCanvasClipboard::roundTripBetweenCanvases()
{
    CanvasClipboardFixture source;
    source.canvas.setImage(indexedImage(QSize(16, 16), 5));
    source.canvas.setImageType(UlaPlus);
    QSignalSpy copied(source.canvas.clipboard(), &CanvasClipboard::copied);
    source.canvas.copy();
    QCOMPARE(copied.count(), 1);
    // copied carries false because this is a copy, not a cut.
    QCOMPARE(copied.first().first().toBool(), false);

    CanvasClipboardFixture target(QSize(20, 20));
    QSignalSpy pasted(target.canvas.clipboard(), &CanvasClipboard::pasted);
    // Each fixture makes its own palette, so this paste logs the notice; ignoreMessage keeps it
    // out of the test output.
    QTest::ignoreMessage(QtInfoMsg, "Pasting to image with different palette");
    QVERIFY(target.canvas.clipboard()->pasteFromClipboard());
    QCOMPARE(pasted.count(), 1);
    QCOMPARE(pasted.first().first().value<QUuid>(), source.palette.id());
    QCOMPARE(target.canvas.clipboard()->imageType(), UlaPlus);
    const QImage held = target.canvas.clipboardImage();
    QCOMPARE(held.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(held.pixelIndex(x, y), source.canvas.image().pixelIndex(x, y));
}

void TestCanvasClipboard::copyTakesTheSelectionOrTheWholeImage()
{
    CanvasClipboardFixture fixture;
    fixture.canvas.setImage(indexedImage(QSize(16, 16), 9));
    fixture.canvas.copy();
    // With no selection, Copy takes the whole image and the canvas's default type, Full256.
    CanvasClipboard::Record record;
    QVERIFY(CanvasClipboard::readRecord(record));
    QCOMPARE(record.image.size(), QSize(16, 16));
    QCOMPARE(record.type, Full256);

    // Cells 2..4 across and 1..2 down: the band stops one cell short of the mouse.
    fixture.canvas.setMode(Select);
    QTest::mousePress(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(2 * 8 + 3, 1 * 8 + 3));
    QTest::mouseMove(&fixture.canvas, QPoint(5 * 8 + 3, 3 * 8 + 3));
    QTest::mouseRelease(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(5 * 8 + 3, 3 * 8 + 3));
    QCOMPARE(fixture.canvas.selectionRect(), QRect(2, 1, 3, 2));
    fixture.canvas.copy();
    QVERIFY(CanvasClipboard::readRecord(record));
    QCOMPARE(record.image.size(), QSize(3, 2));
    // The record's top-left cell comes from the band's top-left (2, 1), and its cell (2, 1) comes
    // from (2 + 2, 1 + 1) = (4, 2).
    QCOMPARE(record.image.pixelIndex(0, 0), fixture.canvas.image().pixelIndex(2, 1));
    QCOMPARE(record.image.pixelIndex(2, 1), fixture.canvas.image().pixelIndex(4, 2));
}

// Each row is a clipboard payload that must be refused: bytes cut inside the header or the
// picture, a type out of range, bytes that are no PNG, a PNG that is not indexed, or an indexed
// PNG one pixel wider than MaximumSide.
void TestCanvasClipboard::refusesForeignOrMalformedRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QUuid id = QUuid::createUuid();
    const QByteArray picture = png(indexedImage(QSize(4, 4), 2));
    const QByteArray good = header(0, Full256, id) + picture;

    QTest::newRow("empty") << QByteArray();
    // Ten bytes stop inside the type and id fields.
    QTest::newRow("header cut short") << good.left(10);
    // Twenty-four bytes are a full header with no picture at all.
    QTest::newRow("header only") << good.left(24);
    QTest::newRow("picture cut short") << good.left(24 + picture.size() / 2);
    QTest::newRow("type undefined") << header(0, Undefined, id) + picture;
    QTest::newRow("type negative") << header(0, -1, id) + picture;
    QTest::newRow("type huge") << header(0, 0x7fffffff, id) + picture;
    QTest::newRow("garbage picture") << header(0, Ula, id) + QByteArray(300, 'x');
    QTest::newRow("colour picture") << header(0, Full256, id) + png(QImage(4, 4, QImage::Format_RGB32));
    QTest::newRow("alpha picture") << header(0, Full256, id) + png(QImage(4, 4, QImage::Format_ARGB32));
    // A single-row picture with a one-colour table keeps the PNG small while its width is just
    // past the limit.
    QImage wide(CanvasClipboard::MaximumSide + 1, 1, QImage::Format_Indexed8);
    wide.setColorTable({qRgb(0, 0, 0)});
    wide.fill(0);
    QTest::newRow("too wide") << header(0, Full256, id) + png(wide);
}

// A valid 2x2 Ula record with the canvas's own palette is pasted first, so the canvas holds known
// state that a refused paste must leave alone; the matching ids mean no palette notice is logged.
void TestCanvasClipboard::refusesForeignOrMalformedRecords()
{
    QFETCH(QByteArray, bytes);

    CanvasClipboardFixture fixture;
    CanvasClipboard::Record record;
    record.image = indexedImage(QSize(2, 2), 0);
    record.type = Ula;
    record.paletteId = fixture.palette.id();
    CanvasClipboard::writeRecord(record);
    QVERIFY(fixture.canvas.clipboard()->pasteFromClipboard());

    putOnClipboard(bytes);
    QSignalSpy pasted(fixture.canvas.clipboard(), &CanvasClipboard::pasted);
    // readRecord must leave a refused record as default-constructed, with a null image and the
    // Undefined type, not half filled.
    CanvasClipboard::Record untouched;
    QVERIFY(!CanvasClipboard::readRecord(untouched));
    QVERIFY(untouched.image.isNull());
    QCOMPARE(untouched.type, Undefined);
    QVERIFY(!fixture.canvas.clipboard()->pasteFromClipboard());
    QCOMPARE(pasted.count(), 0);
    // The held picture must still carry the indexes of the earlier 2x2 record.
    QCOMPARE(indices(fixture.canvas.clipboardImage()), indices(record.image));
    QCOMPARE(fixture.canvas.clipboard()->imageType(), Ula);
}

// A plain picture on the clipboard without the record format is not pasted: no signal fires, and
// the canvas still holds no picture and no type.
void TestCanvasClipboard::plainImageIsNoRecord()
{
    CanvasClipboardFixture fixture;
    QGuiApplication::clipboard()->setImage(indexedImage(QSize(4, 4), 1));
    QSignalSpy pasted(fixture.canvas.clipboard(), &CanvasClipboard::pasted);
    fixture.canvas.paste();
    QCOMPARE(pasted.count(), 0);
    QVERIFY(fixture.canvas.clipboardImage().isNull());
    QCOMPARE(fixture.canvas.clipboard()->imageType(), Undefined);
}

// Selecting from widget point (1, 1), which is cell (0, 0), to cell (2, 2) gives the band (0, 0,
// 2, 2).
void TestCanvasClipboard::cutFromTheContextMenuErases()
{
    CanvasClipboardFixture fixture;
    fixture.canvas.setImage(indexedImage(QSize(16, 16), 3));
    fixture.canvas.setPaper(200);
    fixture.canvas.setMode(Select);
    QTest::mousePress(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseMove(&fixture.canvas, QPoint(2 * 8 + 1, 2 * 8 + 1));
    QTest::mouseRelease(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(2 * 8 + 1, 2 * 8 + 1));
    const QImage before = fixture.canvas.image();
    QVERIFY(fixture.canvas.isSelectionVisible());
    QCOMPARE(fixture.canvas.selectionRect(), QRect(0, 0, 2, 2));

    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    QSignalSpy copied(fixture.canvas.clipboard(), &CanvasClipboard::copied);
    // The context menu is found as the canvas's QMenu child. Its action order, with separators
    // left out, is fixed here, and the first action is Cut.
    QMenu *menu = fixture.canvas.findChild<QMenu *>();
    QVERIFY(menu);
    QStringList texts;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    QCOMPARE(texts, QStringList({"Cut", "Copy", "Paste", "Select All", "Select None", "Erase", "Fill"}));
    menu->actions().first()->trigger();

    // A cut emits copied with true and then one Erase edit; the edit's second argument lets
    // pictureBefore rebuild the image as it was before the cut.
    QCOMPARE(copied.count(), 1);
    QCOMPARE(copied.first().first().toBool(), true);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().at(0).toString(), QStringLiteral("Erase"));
    QCOMPARE(indices(pictureBefore(fixture.canvas.image(), edited.first().at(1))), indices(before));
    // Only the 2x2 band takes the paper index 200; every other cell keeps its index.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(fixture.canvas.image().pixelIndex(x, y), x < 2 && y < 2 ? 200 : before.pixelIndex(x, y));
    CanvasClipboard::Record record;
    QVERIFY(CanvasClipboard::readRecord(record));
    QCOMPARE(indices(record.image), indices(before.copy(0, 0, 2, 2)));
}

// The second menu action copies the whole selected image with copied carrying false. It makes no
// edit, so the image keeps every index.
void TestCanvasClipboard::copyFromTheContextMenuLeavesTheImage()
{
    CanvasClipboardFixture fixture;
    fixture.canvas.setImage(indexedImage(QSize(16, 16), 3));
    fixture.canvas.selectAll();
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    QSignalSpy copied(fixture.canvas.clipboard(), &CanvasClipboard::copied);
    fixture.canvas.findChild<QMenu *>()->actions().at(1)->trigger();
    QCOMPARE(copied.count(), 1);
    QCOMPARE(copied.first().first().toBool(), false);
    QCOMPARE(edited.count(), 0);
    QCOMPARE(indices(fixture.canvas.image()), indices(indexedImage(QSize(16, 16), 3)));
}

// The record's palette id is random, so it never matches the fixture's palette; the indexes are
// pasted as they are.
void TestCanvasClipboard::pasteOntoAnotherPaletteKeepsIndexes()
{
    CanvasClipboard::Record record;
    record.image = indexedImage(QSize(2, 2), 40);
    record.type = Full256;
    record.paletteId = QUuid::createUuid();
    CanvasClipboard::writeRecord(record);

    CanvasClipboardFixture fixture;
    QTest::ignoreMessage(QtInfoMsg, "Pasting to image with different palette");
    fixture.canvas.setMode(Paste);
    QSignalSpy edited(&fixture.canvas, &Canvas::edited);
    // Pasted centred on the cursor pixel (5,5).
    QTest::mouseClick(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(5 * 8 + 4, 5 * 8 + 4));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().at(0).toString(), QStringLiteral("Paste"));
    // A 2x2 picture centred on cell (5, 5) has its top-left at 5 - 2 / 2 = 4, so it covers cells
    // (4, 4) to (5, 5).
    QCOMPARE(fixture.canvas.image().copy(4, 4, 2, 2).pixelIndex(0, 0), record.image.pixelIndex(0, 0));
    QCOMPARE(fixture.canvas.image().copy(4, 4, 2, 2).pixelIndex(1, 1), record.image.pixelIndex(1, 1));

    // The Paste tool stays current: each release pastes again.
    QTest::mouseClick(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(12 * 8 + 4, 12 * 8 + 4));
    QCOMPARE(edited.count(), 2);
    // The second click, on cell (12, 12), puts the top-left at (11, 11).
    QCOMPARE(fixture.canvas.image().pixelIndex(11, 11), record.image.pixelIndex(0, 0));
}

// A 4000x3000 picture is pasted into a 16x16 image; the image keeps its size and gets only the
// part that overlaps it.
void TestCanvasClipboard::pasteOfAHugePictureIsClipped()
{
    CanvasClipboard::Record record;
    record.image = indexedImage(QSize(4000, 3000), 1);
    record.type = Full256;
    CanvasClipboardFixture fixture;
    record.paletteId = fixture.palette.id();
    CanvasClipboard::writeRecord(record);
    fixture.canvas.setMode(Paste);

    // The preview follows the mouse; the paste writes only the image's pixels.
    QTest::mouseMove(&fixture.canvas, QPoint(3 * 8, 3 * 8));
    // grab() makes the canvas paint at once, so the preview of the huge picture is drawn before
    // the paste.
    fixture.canvas.grab();
    QTest::mouseClick(&fixture.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(3 * 8 + 1, 3 * 8 + 1));
    QCOMPARE(fixture.canvas.image().size(), QSize(16, 16));
    // Centred on cell (3, 3), record cell (2000, 1500) lands on (3, 3). Image cell (0, 0)
    // therefore holds record cell (1997, 1497), and cell (15, 15) holds (2012, 1512).
    QCOMPARE(fixture.canvas.image().pixelIndex(0, 0), record.image.pixelIndex(2000 - 3, 1500 - 3));
    QCOMPARE(fixture.canvas.image().pixelIndex(15, 15), record.image.pixelIndex(2000 + 12, 1500 + 12));
}

LUMIVEX_TEST_MAIN(TestCanvasClipboard)

} // namespace tst_canvasclipboard

#include "tst_canvasclipboard.moc"
