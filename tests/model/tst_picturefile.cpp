/*
 * Tests readPicture by building files of many kinds in a temporary folder under the name level.png
 * and checking that each failure yields a null image and the text "path: reason", with the path in
 * native separators. Two helpers make the content in memory: pngBytes encodes a real picture, and
 * statedBmp encodes a BMP whose header claims far more pixels than follow it. failureSaysWhy makes
 * the named kind of entry, reads it, and also checks that a named pipe was not opened in a way
 * that waited for a writer. pictureIsRead covers success, where the content decides the format and
 * the failure text is left alone.
 */
#include "model/picturefile.h"

#include "tests/namedpipe.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace tst_picturefile {

namespace {

QByteArray pngBytes()
{
    // A 16 x 16 solid red picture: pictureIsRead checks its size and one red pixel, and the "cut"
    // row keeps only its first 60 bytes.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    return bytes;
}

// A BMP whose header states width x height pixels of 32 bits, with the pixels
// of a 1 x 1 picture after it.
QByteArray statedBmp(qint32 width, qint32 height)
{
    // Encodes a genuine 1 x 1 BMP and then overwrites the little-endian fields at byte offsets 18
    // and 22, so a reader sees the stated size while only one pixel of data is present.
    QImage picture(1, 1, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "bmp");
    qToLittleEndian(width, bytes.data() + 18);
    qToLittleEndian(height, bytes.data() + 22);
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

// Each row gives the kind of entry to create and the reason expected after the path; a %1 in the
// reason is filled in at run time.
void TestPictureFile::failureSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // In the words File > Open uses.
    QTest::newRow("mistyped path") << "missing" << "No such file or directory";
    QTest::newRow("loop of links") << "loop" << "The path goes round a loop of symbolic links.";
    QTest::newRow("folder") << "folder" << "It is a folder, not a file.";
    QTest::newRow("named pipe") << "pipe" << "It is a named pipe, not a file.";
    QTest::newRow("device") << "device" << "It is a device, not a file.";
    QTest::newRow("text with a picture's suffix") << "text" << "Not an image";
    QTest::newRow("empty file") << "empty" << "It is empty.";
    QTest::newRow("picture header, then garbage") << "garbage" << "The image data is damaged or incomplete";
    QTest::newRow("cut-off picture") << "cut" << "The image data is damaged or incomplete";
    // The toolkit refuses it as invalid data, as it does a damaged one.
    QTest::newRow("too large to decode")
        << "huge" << "The image is too large to read: 10000 x 10000 pixels take more than %1 MB";
}

void TestPictureFile::failureSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("level.png"));
    std::unique_ptr<NamedPipe> pipe;
    // These kinds make entries that are not regular files; a link to itself gives the loop, and
    // the device is reached through a link to /dev/zero.
    if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("level.png")));
    } else if (kind == "pipe") {
        pipe = std::make_unique<NamedPipe>(path);
        QVERIFY(pipe->isMade());
    } else if (kind == "device") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == "loop") {
        QVERIFY(QFile::link(path, path));
    }
    // These kinds write a regular file; "missing" matches neither chain, so nothing exists at the
    // path.
    if (kind == "text")
        QVERIFY(writeFile(path, "Just some words"));
    else if (kind == "empty")
        QVERIFY(writeFile(path, QByteArray()));
    else if (kind == "garbage")
        QVERIFY(writeFile(path, "\x89PNG\r\n\x1a\n garbage"));
    else if (kind == "cut")
        QVERIFY(writeFile(path, pngBytes().left(60)));
    else if (kind == "huge")
        QVERIFY(writeFile(path, statedBmp(10000, 10000)));
    // Only the "huge" row has a placeholder; it takes the reader's current allocation limit, so
    // the expected text follows that limit rather than a fixed number.
    if (reason.contains("%1"))
        reason = reason.arg(QImageReader::allocationLimit());

    QString failure;
    // A null image is how readPicture reports failure; the reason arrives through the
    // out-parameter.
    QVERIFY(readPicture(path, &failure).isNull());
    // Fails if opening the pipe blocked while waiting for a writer.
    QVERIFY2(!pipe || !pipe->readerWaited(), "The pipe was opened waiting for a writer.");
    QCOMPARE(failure, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason));
}

void TestPictureFile::pictureIsRead()
{
    QTemporaryDir dir;
    // The format is found from the content, whatever the suffix says.
    const QString path = dir.filePath(QStringLiteral("level.bmp"));
    QVERIFY(writeFile(path, pngBytes()));
    // A sentinel value: if a successful read wrote anything to the failure text, the last
    // comparison would catch it.
    QString failure = QStringLiteral("untouched");
    const QImage picture = readPicture(path, &failure);
    QCOMPARE(picture.size(), QSize(16, 16));
    QCOMPARE(picture.pixel(3, 3), qRgb(255, 0, 0));
    QCOMPARE(failure, QStringLiteral("untouched"));
}

LUMIVEX_TEST_MAIN(TestPictureFile)

} // namespace tst_picturefile

#include "tst_picturefile.moc"
