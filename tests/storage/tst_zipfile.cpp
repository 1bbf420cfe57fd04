/*
 * Tests ZipFile by writing archives into temporary directories and reading them back through
 * ZipFile itself, from memory, and through ZipCheck, which reads with zlib alone. The expected
 * order of calls is openWrite, one write per entry, then close or destruction, followed by
 * openRead or openReadData and then read, contains or entries. Two helpers support the damage
 * tests: one builds a two-entry archive as bytes, and the other finds an entry's headers by their
 * signatures so that single fields can be corrupted. Further cases cover duplicate names, writes
 * while reading, bytes that are not archives, paths that cannot be created, and a file renamed
 * onto the path during openRead.
 */
#include "zipcheck.h"

#include "storage/zipfile.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdio>

namespace tst_zipfile {

namespace {

// An archive of two entries made in memory through a temporary file.
QByteArray makeArchive(const QString &dir, const QByteArray &first, const QByteArray &second)
{
    // The file name is fixed, so a second call with the same dir overwrites it. A failure at any
    // step returns an empty array, which callers check with isEmpty.
    const QString path = dir + QStringLiteral("/made.zip");
    ZipFile zip;
    if (!zip.openWrite(path) || !zip.write(QStringLiteral("first"), first)
        || !zip.write(QStringLiteral("second"), second) || !zip.close())
        return {};
    return readFile(path);
}

// Offsets of the local and the central header of the entry called `name`.
bool findHeaders(const QByteArray &archive, const QByteArray &name, qsizetype &local, qsizetype &central)
{
    // -1 means not found. The loop bound keeps the 4-byte signature read and a central header's 46
    // fixed bytes inside the array.
    local = central = -1;
    for (qsizetype i = 0; i + 46 <= archive.size(); ++i) {
        const quint32 signature = qFromLittleEndian<quint32>(archive.constData() + i);
        // Names follow 30 fixed bytes in a local header and 46 in a central one. The local offset
        // keeps its first match, while the central offset takes the last match.
        if (signature == 0x04034b50 && local < 0 && archive.mid(i + 30, name.size()) == name)
            local = i;
        if (signature == 0x02014b50 && archive.mid(i + 46, name.size()) == name)
            central = i;
    }
    return local >= 0 && central >= 0;
}

void put32(QByteArray &bytes, qsizetype at, quint32 value)
{
    // Writes 4 little-endian bytes, so at + 4 must not exceed bytes.size().
    qToLittleEndian(value, bytes.data() + at);
}

} // namespace

// QtTest runs each slot as a test, and a slot ending in _data supplies the rows for the slot of
// the same name.
class TestZipFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeThenRead();
    void zlibReadsEveryEntry();
    void namesMatchExactly();
    void refusesDuplicatesAndWritesWhenReading();
    void destructorFinishesTheArchive();
    void readsFromMemory();
    void refusesWhatIsNotAnArchive_data();
    void refusesWhatIsNotAnArchive();
    void openWriteFailsWhereNothingCanBeCreated();
    void damagedEntries_data();
    void damagedEntries();
    void readsTheFileItOpened_data();
    void readsTheFileItOpened();
};

void TestZipFile::writeThenRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    // Every 7th byte is set to the low byte of its index, for example 259 gives 3. The data is
    // then not one repeated byte but still deflates to under half its size, as the last check
    // requires.
    QByteArray big(100000, 'x');
    for (int i = 0; i < big.size(); i += 7)
        big[i] = char(i);

    ZipFile zip;
    QVERIFY(zip.openWrite(path));
    QVERIFY(zip.write(QStringLiteral("b/one.png"), big));
    QVERIFY(zip.write(QStringLiteral("a.json"), QByteArray("{}")));
    QVERIFY(zip.write(QStringLiteral("empty"), QByteArray()));
    QVERIFY(zip.close());
    QVERIFY(!zip.isOpen());
    // Closing an already closed ZipFile still reports success.
    QVERIFY(zip.close());

    ZipFile reader;
    QVERIFY(reader.openRead(path));
    QCOMPARE(reader.read(QStringLiteral("b/one.png")), big);
    QCOMPARE(reader.read(QStringLiteral("a.json")), QByteArray("{}"));
    QVERIFY(reader.contains(QStringLiteral("empty")));
    // An empty entry reads as empty but not null, while a missing name reads as null.
    QVERIFY(reader.read(QStringLiteral("empty")).isEmpty());
    QVERIFY(reader.read(QStringLiteral("missing")).isNull());

    // Entries keep the order in which they were written, and all are deflated.
    const QList<ZipFile::Entry> entries = reader.entries();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).name, QStringLiteral("b/one.png"));
    QCOMPARE(entries.at(1).name, QStringLiteral("a.json"));
    QCOMPARE(entries.at(2).name, QStringLiteral("empty"));
    for (const ZipFile::Entry &entry : entries)
        QVERIFY2(entry.deflated, qPrintable(entry.name));
    QVERIFY(entries.at(0).compressedSize < big.size() / 2);
}

// Entries are deflated on several cores, large ones in pieces joined into one
// stream; zlib alone must read each back with its CRC and sizes.
void TestZipFile::zlibReadsEveryEntry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QMap<QString, QByteArray> written;
    written.insert(QStringLiteral("empty"), QByteArray());
    written.insert(QStringLiteral("text.json"), QByteArray("{\"name\": \"Castle\"}"));
    // Eight of every twelve bytes are zero, and the rest take the top 8 bits of the wrapped
    // unsigned product. For example, i = 8 gives 4055616904 >> 24 = 241, which makes a 2.5 MB
    // entry that is only partly compressible.
    QByteArray large(2500000, Qt::Uninitialized);
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i % 12 < 8 ? 0 : (i * 2654435761u) >> 24);
    written.insert(QStringLiteral("tilemap/large"), large);

    ZipFile zip;
    QVERIFY(zip.openWrite(path));
    // QMap iterates in key order, so entries are written as "empty", "text.json", "tilemap/large".
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        QVERIFY(zip.write(it.key(), it.value()));
    QVERIFY(zip.close());

    QString error;
    const QMap<QString, QByteArray> read = ZipCheck::entries(readFile(path), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Comparing the name lists first gives a readable failure when an entry is missing or extra.
    QCOMPARE(read.keys(), written.keys());
    QVERIFY(read == written);
}

void TestZipFile::namesMatchExactly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    {
        // The scope ends without close, so the reads below depend on the destructor finishing the
        // archive.
        ZipFile zip;
        QVERIFY(zip.openWrite(path));
        QVERIFY(zip.write(QStringLiteral("project.json"), QByteArray("x")));
    }
    ZipFile zip;
    QVERIFY(zip.openRead(path));
    QVERIFY(zip.contains(QStringLiteral("project.json")));
    // Lookup is case-sensitive, does not match prefixes, and does not strip a leading slash.
    QVERIFY(!zip.contains(QStringLiteral("Project.json")));
    QVERIFY(!zip.contains(QStringLiteral("project.jso")));
    QVERIFY(!zip.contains(QStringLiteral("/project.json")));
    QVERIFY(zip.read(QStringLiteral("Project.json")).isNull());
}

void TestZipFile::refusesDuplicatesAndWritesWhenReading()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    ZipFile zip;
    // Writing before openWrite fails.
    QVERIFY(!zip.write(QStringLiteral("x"), QByteArray("1")));
    QVERIFY(zip.openWrite(path));
    // A second openWrite on an open writer fails and leaves the first one usable.
    QVERIFY(!zip.openWrite(path));
    QVERIFY(zip.write(QStringLiteral("x"), QByteArray("1")));
    // A duplicate name is refused and the first content is kept, as the reader checks below.
    QVERIFY(!zip.write(QStringLiteral("x"), QByteArray("2")));
    QVERIFY(zip.close());

    ZipFile reader;
    QVERIFY(reader.openRead(path));
    QCOMPARE(reader.entries().size(), 1);
    QCOMPARE(reader.read(QStringLiteral("x")), QByteArray("1"));
    // A reader refuses writes.
    QVERIFY(!reader.write(QStringLiteral("y"), QByteArray("2")));
}

void TestZipFile::destructorFinishesTheArchive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    {
        // The unique_ptr destroys the writer at the closing brace without close being called.
        auto zip = std::make_unique<ZipFile>();
        QVERIFY(zip->openWrite(path));
        QVERIFY(zip->write(QStringLiteral("one"), QByteArray("1")));
        QVERIFY(zip->write(QStringLiteral("two"), QByteArray("22")));
    }
    ZipFile reader;
    QVERIFY(reader.openRead(path));
    QCOMPARE(reader.read(QStringLiteral("one")), QByteArray("1"));
    QCOMPARE(reader.read(QStringLiteral("two")), QByteArray("22"));
}

void TestZipFile::readsFromMemory()
{
    QTemporaryDir dir;
    QByteArray archive = makeArchive(dir.path(), QByteArray("alpha"), QByteArray(5000, 'b'));
    QVERIFY(!archive.isEmpty());
    ZipFile zip;
    QVERIFY(zip.openReadData(archive));
    // The archive's bytes are kept alive by the reader, not by the caller.
    archive.clear();
    QCOMPARE(zip.read(QStringLiteral("first")), QByteArray("alpha"));
    QCOMPARE(zip.read(QStringLiteral("second")), QByteArray(5000, 'b'));
}

void TestZipFile::refusesWhatIsNotAnArchive_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    // Only the 4-byte end-of-directory signature, which is less than the 22 bytes ZipCheck needs
    // for that record.
    QTest::newRow("shorter than a directory record") << QByteArray("PK\x05\x06", 4);
    QTest::newRow("text") << QByteArray("{\"formatVersion\": 2}");
    QTest::newRow("png signature") << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\0');
    QTest::newRow("zeros") << QByteArray(4096, '\0');
}

void TestZipFile::refusesWhatIsNotAnArchive()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.zip"));
    QVERIFY(writeFile(path, bytes));
    ZipFile zip;
    // A failed openRead leaves the object closed, and close on it still returns true.
    QVERIFY(!zip.openRead(path));
    QVERIFY(!zip.isOpen());
    QVERIFY(!zip.contains(QStringLiteral("project.json")));
    QVERIFY(zip.close());
    ZipFile memory;
    QVERIFY(!memory.openReadData(bytes));

    ZipFile missing;
    // A path that does not exist also fails.
    QVERIFY(!missing.openRead(dir.filePath(QStringLiteral("no such file.zip"))));
}

void TestZipFile::openWriteFailsWhereNothingCanBeCreated()
{
    QTemporaryDir dir;
    ZipFile zip;
    // The parent directory does not exist.
    QVERIFY(!zip.openWrite(dir.filePath(QStringLiteral("missing/a.zip"))));
    QVERIFY(!zip.isOpen());
    // The path names an existing directory.
    QVERIFY(!zip.openWrite(dir.path()));
}

void TestZipFile::damagedEntries_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("checksum does not match the data") << QStringLiteral("crc");
    QTest::newRow("compressed data garbled") << QStringLiteral("data");
    QTest::newRow("size claims far more than the data holds") << QStringLiteral("size");
}

void TestZipFile::damagedEntries()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    QByteArray payload(20000, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char((i * 31) ^ (i >> 3));
    QByteArray archive = makeArchive(dir.path(), QByteArray("intact"), payload);
    qsizetype local = 0;
    qsizetype central = 0;
    QVERIFY(findHeaders(archive, "second", local, central));

    if (damage == QLatin1String("crc")) {
        // Both headers agree, so only the data check can catch it.
        const quint32 crc = qFromLittleEndian<quint32>(archive.constData() + central + 16) ^ 0x1;
        put32(archive, local + 14, crc);
        put32(archive, central + 16, crc);
    } else if (damage == QLatin1String("data")) {
        // Data starts after the 30 fixed bytes, the name length stored at +26 and the extra-field
        // length stored at +28.
        const qsizetype data = local + 30 + qFromLittleEndian<quint16>(archive.constData() + local + 26)
                               + qFromLittleEndian<quint16>(archive.constData() + local + 28);
        // XORs 30 bytes from 10 bytes into the deflate stream with 0x5a.
        for (qsizetype i = data + 10; i < data + 40; ++i)
            archive[i] = char(archive[i] ^ 0x5a);
    } else {
        // Uncompressed size is at +22 in the local header and +24 in the central one. Both are set
        // to 0x7ffffff0, far beyond the 20000 bytes written.
        put32(archive, local + 22, 0x7ffffff0);
        put32(archive, central + 24, 0x7ffffff0);
    }

    ZipFile zip;
    // Headers that disagree with the data may refuse the whole archive, which is
    // just as safe; damaged data alone must still open.
    const bool opened = zip.openReadData(archive);
    // Only the size case may refuse the whole archive instead of the single entry.
    if (damage == QLatin1String("size") && !opened)
        return;
    QVERIFY(opened);
    QVERIFY(zip.contains(QStringLiteral("second")));
    // The damaged entry stays listed but reads as null, and the other entry still reads intact.
    QVERIFY(zip.read(QStringLiteral("second")).isNull());
    QCOMPARE(zip.read(QStringLiteral("first")), QByteArray("intact"));
}

void TestZipFile::readsTheFileItOpened_data()
{
    QTest::addColumn<int>("openedSize");
    QTest::addColumn<int>("renamedSize");
    // Swapping the sizes makes the replacing file both larger and smaller than the opened one.
    QTest::newRow("a larger file renamed on") << 100 << 200000;
    QTest::newRow("a smaller file renamed on") << 200000 << 100;
}

// Another program's save renames a new file onto the path while the archive
// is being opened: what is read is the file that was opened, whole.
void TestZipFile::readsTheFileItOpened()
{
    QFETCH(int, openedSize);
    QFETCH(int, renamedSize);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.zip"));
    const QString saved = dir.filePath(QStringLiteral("saved.zip"));
    // Writes a one-entry archive whose entry is named "data".
    const auto write = [](const QString &file, const QByteArray &data) {
        ZipFile zip;
        return zip.openWrite(file) && zip.write(QStringLiteral("data"), data) && zip.close();
    };
    // Data that hardly deflates, so that the two archives differ in size.
    QByteArray opened(openedSize, Qt::Uninitialized);
    QByteArray renamed(renamedSize, Qt::Uninitialized);
    // Different multipliers and shifts give the two files different contents. Truncation to char
    // keeps 8 bits, so the bytes barely repeat.
    for (int i = 0; i < opened.size(); ++i)
        opened[i] = char((i * 2654435761u) >> 24);
    for (int i = 0; i < renamed.size(); ++i)
        renamed[i] = char((i * 2246822519u) >> 23);
    QVERIFY(write(path, opened));
    QVERIFY(write(saved, renamed));

    ZipFile reader;
    bool hooked = false;
    // As a save does: one rename, replacing the file on the path.
    reader.setOpenHook([&] {
        hooked = std::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()) == 0;
    });
    QVERIFY2(reader.openRead(path), qPrintable(reader.errorString()));
    // Confirms the rename actually happened, so that the check below cannot pass without it.
    QVERIFY(hooked);
    QCOMPARE(reader.read(QStringLiteral("data")), opened);
}

LUMIVEX_TEST_MAIN(TestZipFile)

} // namespace tst_zipfile

#include "tst_zipfile.moc"
