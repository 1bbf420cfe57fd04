/*
 * Tests icons drawn from SVG resources whose currentColor is replaced by a colour taken from the
 * application palette for each icon mode. Every test starts from a fixed palette and an empty
 * QPixmapCache, so the colour part of each pixmap cache key is known in advance and a test sees
 * only the entries it made itself. The checks cover the mode-to-colour mapping, the cache key
 * built from path, device size and colour, device pixel ratios, a missing resource, and that each
 * resource the widgets load exists and draws something.
 */
#include "widgets/themediconengine.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QTest>

namespace tst_themedicon {

class TestThemedIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void colourPerMode_data();
    void colourPerMode();
    void stateIsIgnored();
    void cacheKey();
    void scaledPixmapCarriesAskedRatio();
    void sharedCacheEntry();
    void paletteChangeRerenders();
    void missingResource();
    void cloneSharesBytes();
    void resources_data();
    void resources();
    void pictures_data();
    void pictures();
    void resourcePathWithoutSlash();

private:
    // The palette in force before the tests, put back once they have all finished.
    QPalette _original;
};

namespace {

// Three distinct colours, one per palette entry the icons read, so a pixel comparison shows which
// entry was used.
const QColor normalColour(0x11, 0x22, 0x33);
const QColor disabledColour(0x44, 0x55, 0x66);
const QColor selectedColour(0x77, 0x88, 0x99);

// Normal and Active modes read the active ButtonText, Disabled reads the disabled ButtonText and
// Selected the active HighlightedText. Red in the inactive group matches no expected colour, so a
// mode that took the inactive group would fail colourPerMode.
QPalette testPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::ButtonText, normalColour);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::red);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledColour);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, selectedColour);
    return palette;
}

// Counts pixels with any nonzero alpha; converting to ARGB32 first lets one QRgb scan-line loop
// read images of any format.
int paintedPixels(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(line[x]) > 0;
    }
    return count;
}

} // namespace

void TestThemedIcon::initTestCase()
{
    _original = QApplication::palette();
}

// Runs before every test: cacheKey and paletteChangeRerenders change the palette, and a cleared
// cache keeps one test's pixmaps from answering another test's lookups.
void TestThemedIcon::init()
{
    QApplication::setPalette(testPalette());
    QPixmapCache::clear();
}

void TestThemedIcon::cleanupTestCase()
{
    QApplication::setPalette(_original);
}

void TestThemedIcon::colourPerMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("normal") << int(QIcon::Normal) << normalColour;
    QTest::newRow("active") << int(QIcon::Active) << normalColour;
    QTest::newRow("disabled") << int(QIcon::Disabled) << disabledColour;
    QTest::newRow("selected") << int(QIcon::Selected) << selectedColour;
}

// Checks the mode's colour three ways: themeColour's answer, the SVG text after substitution (no
// currentColor left, the colour's #rrggbb name present), and a rendered pixel.
void TestThemedIcon::colourPerMode()
{
    QFETCH(int, mode);
    QFETCH(QColor, colour);

    QCOMPARE(themeColour(QApplication::palette(), QIcon::Mode(mode)), colour);

    ThemedIconEngine engine(":/Draw");
    const QByteArray svg = engine.themedSvg(QIcon::Mode(mode));
    QVERIFY(!svg.contains("currentColor"));
    QVERIFY(svg.contains(colour.name().toLatin1()));

    // The filled rectangle's middle shows the colour without antialiasing.
    const QImage image = themedIcon(":/RectangleFill")
                             .pixmap(QSize(48, 48), QIcon::Mode(mode), QIcon::Off)
                             .toImage();
    QCOMPARE(image.size(), QSize(48, 48));
    QCOMPARE(image.pixelColor(24, 24), colour);
}

// Icons look the same checked and unchecked: On and Off must render to identical images.
void TestThemedIcon::stateIsIgnored()
{
    const QIcon icon = themedIcon(":/RectangleFill");
    const QImage on = icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::On).toImage();
    const QImage off = icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off).toImage();
    QCOMPARE(on, off);
}

void TestThemedIcon::cacheKey()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::black);
    QApplication::setPalette(palette);

    ThemedIconEngine engine(":/Draw");
    const QPixmap drawn = engine.pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off);
    QPixmap cached;
    // The key is "themed:", the path, width x height and the colour's rgba() in decimal; with
    // ButtonText set to opaque black that last field is 4278190080. The matching cacheKey shows
    // the returned pixmap is the cached one.
    QVERIFY(QPixmapCache::find("themed::/Draw:32x32:4278190080", &cached));
    QCOMPARE(cached.cacheKey(), drawn.cacheKey());
    QCOMPARE(engine.key(), QString("ThemedIconEngine"));
    // actualSize returns the asked size unchanged, even a non-square one.
    QCOMPARE(engine.actualSize(QSize(17, 5), QIcon::Normal, QIcon::Off), QSize(17, 5));
}

// The cache holds device pixels: 16x16 at ratio 2.0 is drawn at 32x32 and stored under the 32x32
// key, and a later 32x32 request at ratio 1.0 is served from that same entry.
void TestThemedIcon::scaledPixmapCarriesAskedRatio()
{
    ThemedIconEngine engine(":/Draw");
    const QString key = QString("themed::/Draw:32x32:%1").arg(normalColour.rgba());

    const QPixmap doubled = engine.scaledPixmap(QSize(16, 16), QIcon::Normal, QIcon::Off, 2.0);
    QCOMPARE(doubled.size(), QSize(32, 32));
    QCOMPARE(doubled.devicePixelRatio(), 2.0);
    QPixmap cached;
    QVERIFY(QPixmapCache::find(key, &cached));

    // Same device size at another scale comes from the same entry, with its own ratio.
    const QPixmap single = engine.scaledPixmap(QSize(32, 32), QIcon::Normal, QIcon::Off, 1.0);
    QCOMPARE(single.size(), QSize(32, 32));
    QCOMPARE(single.devicePixelRatio(), 1.0);
    QImage pixels = doubled.toImage();
    pixels.setDevicePixelRatio(1.0);
    QCOMPARE(single.toImage(), pixels);
    // Setting ratio 1.0 on the second pixmap left the first at 2.0, so each caller gets its own
    // ratio over shared pixels.
    QCOMPARE(doubled.devicePixelRatio(), 2.0);

    const QPixmap rounded = engine.scaledPixmap(QSize(15, 15), QIcon::Normal, QIcon::Off, 1.5);
    QCOMPARE(rounded.size(), QSize(23, 23));   // 22.5 rounds away from zero
    QCOMPARE(rounded.devicePixelRatio(), 1.5);
}

// Two separately built icons for the same path, size and mode meet in one cache entry; another
// mode changes the colour and so the key.
void TestThemedIcon::sharedCacheEntry()
{
    const QPixmap first = themedIcon(":/Line").pixmap(QSize(24, 24), QIcon::Normal);
    const QPixmap second = themedIcon(":/Line").pixmap(QSize(24, 24), QIcon::Normal);
    QCOMPARE(first.cacheKey(), second.cacheKey());

    const QPixmap disabled = themedIcon(":/Line").pixmap(QSize(24, 24), QIcon::Disabled);
    QVERIFY(disabled.cacheKey() != first.cacheKey());
    QVERIFY(QPixmapCache::find(QString("themed::/Line:24x24:%1").arg(disabledColour.rgba()), nullptr));
}

// The palette colour is read at each pixmap request, so an icon made before a palette change draws
// in the new colour, whose rgba gives a new key instead of the earlier entry.
void TestThemedIcon::paletteChangeRerenders()
{
    const QIcon icon = themedIcon(":/RectangleFill");
    QCOMPARE(icon.pixmap(QSize(24, 24)).toImage().pixelColor(12, 12), normalColour);

    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(0xab, 0xcd, 0xef));
    QApplication::setPalette(palette);
    QCOMPARE(icon.pixmap(QSize(24, 24)).toImage().pixelColor(12, 12), QColor(0xab, 0xcd, 0xef));
}

// A missing resource gives a null icon and a null engine with no SVG bytes; the engine still
// answers a fully transparent pixmap of the asked size, paints nothing onto a target, and returns
// a null pixmap for zero or negative sizes.
void TestThemedIcon::missingResource()
{
    const QIcon icon = themedIcon(":/NoSuchIcon");
    QVERIFY(icon.isNull());

    ThemedIconEngine engine(":/NoSuchIcon");
    QVERIFY(engine.isNull());
    QVERIFY(engine.svgData().isEmpty());
    const QPixmap pixmap = engine.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
    QCOMPARE(pixmap.size(), QSize(16, 16));
    QCOMPARE(paintedPixels(pixmap.toImage()), 0);

    // A transparent target, so any pixel the engine painted would show up in the count.
    QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    engine.paint(&painter, target.rect(), QIcon::Normal, QIcon::Off);
    painter.end();
    QCOMPARE(paintedPixels(target), 0);

    for (QSize size : {QSize(0, 0), QSize(-1, 8)})
        QVERIFY(engine.scaledPixmap(size, QIcon::Normal, QIcon::Off, 1.0).isNull());
}

// clone copies the SVG bytes and the key; the static_cast holds only because clone returns a
// ThemedIconEngine.
void TestThemedIcon::cloneSharesBytes()
{
    ThemedIconEngine engine(":/Grid");
    QVERIFY(!engine.isNull());
    std::unique_ptr<QIconEngine> copy(engine.clone());
    auto *themed = static_cast<ThemedIconEngine *>(copy.get());
    QCOMPARE(themed->svgData(), engine.svgData());
    QCOMPARE(themed->key(), QString("ThemedIconEngine"));

    // A copy of the icon draws the same as the original.
    const QIcon icon = themedIcon(":/Grid");
    const QIcon other = icon;
    QCOMPARE(other.pixmap(QSize(20, 20)).toImage(), icon.pixmap(QSize(20, 20)).toImage());
}

// One row per resource the widgets load, named after the resource and given its ":/"-prefixed
// path.
void TestThemedIcon::resources_data()
{
    QTest::addColumn<QString>("path");
    const QStringList names = {
        // the tool palette
        "Paint", "Line", "Rectangle", "RectangleFill", "Circle", "Fill", "Erase", "Picker",
        "Select", "Resize", "Grid", "ZoomIn", "ZoomOut", "Arrow/N", "Arrow/S", "Arrow/W",
        "Arrow/E", "Cut", "Copy", "Paste", "Crop", "OpenIcon", "SaveIcon", "RotateCW",
        "RotateCCW", "Flip", "Mirror", "Palette",
        // the resize dialog's anchors
        "Arrow/NW", "Arrow/NE", "Arrow/SW", "Arrow/SE", "Arrow/Centre",
        // the menus and preferences
        "tb-new-file", "tb-open-file", "tb-save-file", "tb-save-file-as", "tb-close-document",
        "tb-exit-application",
        // the editors
        "Draw", "Media/Start", "Media/End", "Media/Play", "Media/Pause", "Media/Stop",
        "Media/Loop", "Media/PingPong", "NewIcon", "Trashcan", "AddDoc", "AnimPlay", "AnimStop",
        "Darken", "Lighten", "Gradient", "ExpandToFit", "ShrinkToFit", "ToggleViewport",
        "LayerTiles", "LayerObjects", "LayerSprites", "PlaceAnim", "PlaceSprite",
    };
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << ":/" + name;
}

// Each resource must be a 24x24 viewBox drawn with currentColor strokes of width 2, so themed
// colouring applies to it; rendered at 24x24 it must paint more than 20 pixels yet fewer than all
// 576.
void TestThemedIcon::resources()
{
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray svg = file.readAll();
    QVERIFY(svg.contains("viewBox=\"0 0 24 24\""));
    QVERIFY(svg.contains("stroke=\"currentColor\""));
    QVERIFY(svg.contains("stroke-width=\"2\""));

    const QIcon icon = themedIcon(path);
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(QSize(24, 24)).toImage();
    // Something is drawn, but not a solid block.
    const int painted = paintedPixels(image);
    QVERIFY2(painted > 20, qPrintable(QString::number(painted)));
    QVERIFY2(painted < 24 * 24, qPrintable(QString::number(painted)));
}

// Resources loaded straight into a QImage rather than through themedIcon; each must open at its
// listed size.
void TestThemedIcon::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("fill cursor") << ":/FillCursor" << QSize(32, 32);
    QTest::newRow("picker cursor") << ":/PickerCursor" << QSize(32, 32);
    QTest::newRow("logo") << ":/Logo" << QSize(96, 96);
}

void TestThemedIcon::pictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    QVERIFY(paintedPixels(image) > 20);
}

// Paths such as ":Arrow/N" must still resolve through themedIcon. ":Application" goes through a
// plain QIcon and must paint over 1000 of the 4096 pixels at 64x64.
void TestThemedIcon::resourcePathWithoutSlash()
{
    // Some callers name resources without the slash after the colon.
    for (const char *path : {":Arrow/N", ":Media/Play", ":tb-new-file", ":NewIcon"})
        QVERIFY2(!themedIcon(path).isNull(), path);
    const QIcon application(":Application");
    QVERIFY(!application.isNull());
    QVERIFY(paintedPixels(application.pixmap(QSize(64, 64)).toImage()) > 1000);
}

LUMIVEX_TEST_MAIN(TestThemedIcon)

} // namespace tst_themedicon

#include "tst_themedicon.moc"
