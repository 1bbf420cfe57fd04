#include "handmadepng.h"
#include "projectfixture.h"

#include "storage/pngentry.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"
#include "storage/zipfile.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

namespace tst_pictureentries {

using Entries = QMap<QString, QByteArray>;

namespace {

bool writeArchive(const QString &path, const Entries &entries)
{
    ZipFile zip;
    if (!zip.openWrite(path))
        return false;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!zip.write(it.key(), it.value()))
            return false;
    }
    return zip.close();
}

QByteArray readEntry(const QString &path, const QString &name)
{
    ZipFile zip;
    return zip.openRead(path) ? zip.read(name) : QByteArray();
}

QByteArray indexes(const QImage &image)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
    return bytes;
}

// Indexes running through 0 to 255 under a colour table of 16 entries.
QImage shortTablePicture(int width, int height)
{
    QImage image = Fixture::pattern(width, height, 5);
    QList<QRgb> table;
    for (int i = 0; i < 16; ++i)
        table << qRgb(i * 16, 255 - i * 16, 90);
    image.setColorTable(table);
    return image;
}

// A project of one sprite bank "Hero", one image "Title" and the scratch
// picture, none of them with a palette, so that their own colour tables count.
struct PictureProject
{
    PictureProject()
    {
        project = store.create(QStringLiteral("Castle"));
        bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Hero"), QUuid());
        image = project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), QUuid());
    }

    QString entry(const QString &kind) const
    {
        if (kind == QLatin1String("sprite bank"))
            return QStringLiteral("sprite/%1.png").arg(Fixture::id(bank->id()));
        if (kind == QLatin1String("image"))
            return QStringLiteral("images/%1.png").arg(Fixture::id(image->id()));
        return QStringLiteral("scratch.png");
    }

    // The picture of that kind in a project loaded from the same file.
    static QImage picture(const Project *loaded, const QString &kind)
    {
        if (kind == QLatin1String("sprite bank"))
            return loaded->spriteBanks().value(0)->image();
        if (kind == QLatin1String("image"))
            return loaded->images().value(0)->image();
        return loaded->scratchImage();
    }

    ProjectStore store;
    Project *project = nullptr;
    QPointer<SpriteBank> bank;
    QPointer<Image> image;
};

} // namespace

class TestPictureEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortColourTablesKeepEveryIndex_data();
    void shortColourTablesKeepEveryIndex();
    void shortPaletteEntriesKeepEveryIndex_data();
    void shortPaletteEntriesKeepEveryIndex();
    void imageDataMustFitItsSize_data();
    void imageDataMustFitItsSize();

private:
    QTemporaryDir _dir;
};

void TestPictureEntries::shortColourTablesKeepEveryIndex_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::newRow("sprite bank") << "sprite bank" << QSize(16, 64);
    QTest::newRow("image") << "image" << QSize(256, 192);
    QTest::newRow("scratch") << "scratch" << QSize(256, 192);
}

// A picture whose colour table is shorter than its highest index comes back
// from a save with every index, and with the colours its table had.
void TestPictureEntries::shortColourTablesKeepEveryIndex()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    PictureProject source;
    const QImage picture = shortTablePicture(size.width(), size.height());
    if (kind == QLatin1String("sprite bank"))
        QVERIFY(source.bank->setBankImage(picture));
    else if (kind == QLatin1String("image"))
        source.image->setImage(picture);
    else
        source.project->setScratchImage(picture);
    QCOMPARE(PictureProject::picture(source.project, kind).colorCount(), 16);
    const QString path = _dir.filePath(QStringLiteral("short.lumivex"));
    QVERIFY(source.store.saveAs(path));
    // Any reader gets the indexes from the entry: its palette covers them.
    QCOMPARE(indexes(QImage::fromData(readEntry(path, source.entry(kind)), "png")), indexes(picture));

    ProjectStore loaded;
    loaded.create(QStringLiteral("loading..."));
    QVERIFY(loaded.load(path));
    const QImage back = PictureProject::picture(loaded.project(), kind);
    QCOMPARE(back.size(), picture.size());
    QCOMPARE(indexes(back), indexes(picture));
    QCOMPARE(back.colorTable().mid(0, 16), picture.colorTable());
}

void TestPictureEntries::shortPaletteEntriesKeepEveryIndex_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("colours");
    QTest::newRow("sprite bank, 16 colours for 256 indexes") << "sprite bank" << QSize(16, 32) << 8 << 16;
    QTest::newRow("image, 16 colours for 256 indexes") << "image" << QSize(256, 192) << 8 << 16;
    QTest::newRow("scratch, 1 colour for 256 indexes") << "scratch" << QSize(256, 192) << 8 << 1;
    QTest::newRow("scratch, 4 colours for 16 indexes") << "scratch" << QSize(256, 192) << 4 << 4;
}

// An entry written elsewhere, whose palette holds fewer colours than its pixels
// use, loads with every index as the file holds it.
void TestPictureEntries::shortPaletteEntriesKeepEveryIndex()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(int, depth);
    QFETCH(int, colours);
    const QImage picture = Fixture::pattern(size.width(), size.height(), 3, 1 << depth);
    PictureProject source;
    Entries entries = projectEntries(source.project, true);
    QVERIFY(entries.contains(source.entry(kind)));
    entries.insert(source.entry(kind), HandMadePng::indexedPng(picture, depth, colours));
    const QString path = _dir.filePath(QStringLiteral("crafted.lumivex"));
    QVERIFY(writeArchive(path, entries));

    ProjectStore loaded;
    loaded.create(QStringLiteral("loading..."));
    QSignalSpy errors(&loaded, &ProjectStore::loadError);
    QVERIFY(loaded.load(path));
    QCOMPARE(errors.size(), 0);
    const QImage back = PictureProject::picture(loaded.project(), kind);
    QCOMPARE(back.format(), QImage::Format_Indexed8);
    QCOMPARE(indexes(back), indexes(picture));
    QVERIFY(back.colorCount() >= 1 << depth);
}

void TestPictureEntries::imageDataMustFitItsSize_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("fit");
    QTest::newRow("exact") << 0 << int(PngDataFit::Exact);
    QTest::newRow("one byte short") << -1 << int(PngDataFit::Short);
    QTest::newRow("one byte long") << 1 << int(PngDataFit::Long);
    QTest::newRow("a row short") << -17 << int(PngDataFit::Short);
}

void TestPictureEntries::imageDataMustFitItsSize()
{
    QFETCH(int, change);
    QFETCH(int, fit);
    const QByteArray png = HandMadePng::indexedPng(Fixture::pattern(16, 48, 1), 8, 256, change);
    QCOMPARE(int(pngDataFit(png)), fit);
    const QImage decoded = decodeIndexedPng(png, [](QSize) { return true; });
    QCOMPARE(decoded.isNull(), fit != int(PngDataFit::Exact));
}

LUMIVEX_TEST_MAIN(TestPictureEntries)

} // namespace tst_pictureentries

#include "tst_pictureentries.moc"
