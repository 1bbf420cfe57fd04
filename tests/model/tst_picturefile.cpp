#include "model/picturefile.h"

#include "tests/namedpipe.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tst_picturefile {

namespace {

QByteArray pngBytes()
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    return bytes;
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureSaysWhy_data();
    void failureSaysWhy();
    void pictureIsRead();
};

void TestPictureFile::failureSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("mistyped path") << "missing" << "No such file";
    QTest::newRow("folder") << "folder" << "It is a folder, not a file.";
    QTest::newRow("named pipe") << "pipe" << "It is a named pipe, not a file.";
    QTest::newRow("device") << "device" << "It is a device, not a file.";
    QTest::newRow("text with a picture's suffix") << "text" << "Not an image";
    QTest::newRow("empty file") << "empty" << "It is empty.";
    QTest::newRow("picture header, then garbage") << "garbage" << "The image data is damaged or incomplete";
    QTest::newRow("cut-off picture") << "cut" << "The image data is damaged or incomplete";
}

void TestPictureFile::failureSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("level.png"));
    std::unique_ptr<NamedPipe> pipe;
    if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("level.png")));
    } else if (kind == "pipe") {
        pipe = std::make_unique<NamedPipe>(path);
        QVERIFY(pipe->isMade());
    } else if (kind == "device") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    if (kind == "text")
        QVERIFY(writeFile(path, "Just some words"));
    else if (kind == "empty")
        QVERIFY(writeFile(path, QByteArray()));
    else if (kind == "garbage")
        QVERIFY(writeFile(path, "\x89PNG\r\n\x1a\n garbage"));
    else if (kind == "cut")
        QVERIFY(writeFile(path, pngBytes().left(60)));

    QString failure;
    QVERIFY(readPicture(path, &failure).isNull());
    QVERIFY2(!pipe || !pipe->readerWaited(), "The pipe was opened waiting for a writer.");
    QCOMPARE(failure, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason));
}

void TestPictureFile::pictureIsRead()
{
    QTemporaryDir dir;
    // The format is found from the content, whatever the suffix says.
    const QString path = dir.filePath(QStringLiteral("level.bmp"));
    QVERIFY(writeFile(path, pngBytes()));
    QString failure = QStringLiteral("untouched");
    const QImage picture = readPicture(path, &failure);
    QCOMPARE(picture.size(), QSize(16, 16));
    QCOMPARE(picture.pixel(3, 3), qRgb(255, 0, 0));
    QCOMPARE(failure, QStringLiteral("untouched"));
}

LUMIVEX_TEST_MAIN(TestPictureFile)

} // namespace tst_picturefile

#include "tst_picturefile.moc"
