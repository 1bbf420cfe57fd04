/*
 * Checks the Image model against QImage. Each valid mode must give a blank 8-bit indexed picture
 * of its size with a new id, while an unknown mode gives a null picture. A linked Palette supplies
 * the colour table, followed through setPalette calls, a null palette and a deleted one. setImage
 * accepts the pixels of any indexed image, keeps a linked palette's colours over the source's own,
 * and refuses every other format.
 */
#include "model/image.h"
#include "model/palette.h"
#include "tests/testmain.h"

#include <QtTest>

#include <memory>

namespace tst_layer2image {

class TestLayer2Image : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modes_data();
    void modes();
    void invalidMode();
    void palette();
    void setImage();
};

// Each row pairs a mode with the pixel size its image must have, including the one LoRes mode.
void TestLayer2Image::modes_data()
{
    QTest::addColumn<Lumivex::ImageMode>("mode");
    QTest::addColumn<QSize>("size");
    QTest::newRow("256x192") << Lumivex::Layer2_256x192 << QSize(256, 192);
    QTest::newRow("320x256") << Lumivex::Layer2_320x256 << QSize(320, 256);
    QTest::newRow("640x256") << Lumivex::Layer2_640x256 << QSize(640, 256);
    QTest::newRow("LoRes 128x96") << Lumivex::LoRes_128x96 << QSize(128, 96);
}

void TestLayer2Image::modes()
{
    QFETCH(Lumivex::ImageMode, mode);
    QFETCH(QSize, size);

    Image image(mode);
    QCOMPARE(image.mode(), mode);
    QVERIFY(Image::isValidMode(mode));
    QVERIFY(image.name().isEmpty());
    QVERIFY(!image.id().isNull());
    QVERIFY(image.paletteId().isNull());

    const QImage pixels = image.image();
    QCOMPARE(pixels.size(), size);
    QCOMPARE(pixels.format(), QImage::Format_Indexed8);
    // No palette is linked yet, so the picture has an empty colour table and every pixel is index
    // 0.
    QVERIFY(pixels.colorTable().isEmpty());
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *line = pixels.constScanLine(y);
        QVERIFY(std::all_of(line, line + pixels.width(), [](uchar p) { return p == 0; }));
    }

    // Two images never share an id.
    QVERIFY(Image(mode).id() != image.id());
}

void TestLayer2Image::invalidMode()
{
    // -1, 4 and 99 all fail isValidMode, and building an Image from any of them must give a null
    // picture rather than a blank one.
    for (int mode : {-1, 4, 99}) {
        QVERIFY(!Image::isValidMode(mode));
        Image image(static_cast<Lumivex::ImageMode>(mode));
        QVERIFY(image.image().isNull());
    }
}

void TestLayer2Image::palette()
{
    auto palette = std::make_unique<Palette>();
    palette->setDefaultColours();
    // Even with a transparency index set, the table passed to the image must be fully opaque, as
    // the alpha check below requires.
    palette->setTransparencyIndex(0xE3);
    Image image(Lumivex::Layer2_256x192);

    image.setPalette(palette.get());
    QCOMPARE(image.paletteId(), palette->id());
    const QList<QRgb> table = image.image().colorTable();
    QCOMPARE(table.size(), 256);
    QVERIFY(std::all_of(table.cbegin(), table.cend(), [](QRgb c) { return qAlpha(c) == 255; }));
    QCOMPARE(table, palette->colourTable());

    // Later colour edits reach the image only through setPalette or setImage.
    palette->setColour(5, QColor(255, 255, 255), false);
    QCOMPARE(image.image().colorTable().at(5), table.at(5));
    image.setPalette(palette.get());
    QCOMPARE(image.image().colorTable().at(5), qRgb(255, 255, 255));

    // A null palette is stored and keeps the table.
    image.setPalette(nullptr);
    QVERIFY(image.paletteId().isNull());
    QCOMPARE(image.image().colorTable().at(5), qRgb(255, 255, 255));

    // A deleted palette counts as none.
    image.setPalette(palette.get());
    // Resetting the unique_ptr destroys the palette; paletteId must then read null, so the image
    // has to notice the deletion itself.
    palette.reset();
    QVERIFY(image.paletteId().isNull());
}

void TestLayer2Image::setImage()
{
    QImage other(100, 50, QImage::Format_Indexed8);
    other.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
    other.fill(1);

    Image bare(Lumivex::Layer2_320x256);
    QVERIFY(bare.setImage(other));
    QCOMPARE(bare.image().size(), QSize(100, 50));
    QCOMPARE(bare.mode(), Lumivex::Layer2_320x256);
    // With no palette linked, the source's own two-colour table is taken as it is, and the mode
    // stays as built even though the size no longer matches it.
    QCOMPARE(bare.image().colorTable(), other.colorTable());

    auto palette = std::make_unique<Palette>();
    palette->setDefaultColours();
    Image linked(Lumivex::Layer2_640x256);
    linked.setPalette(palette.get());
    QVERIFY(linked.setImage(other));
    // Once a palette is linked, its 256-colour table replaces the source's table, while pixel
    // indexes such as the 1 at the last pixel are kept.
    QCOMPARE(linked.image().colorTable(), palette->colourTable());
    QCOMPARE(linked.image().pixelIndex(99, 49), 1);

    // Anything but palette indexes is refused and the pixels stay.
    QImage rgb(10, 10, QImage::Format_RGB32);
    rgb.fill(Qt::red);
    QVERIFY(!linked.setImage(rgb));
    QVERIFY(!linked.setImage(QImage()));
    QCOMPARE(linked.image().size(), QSize(100, 50));
}

LUMIVEX_TEST_MAIN(TestLayer2Image)

} // namespace tst_layer2image

#include "tst_layer2image.moc"
