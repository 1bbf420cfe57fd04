/*
 * Checks how Palette writes its 256 words to a file and reads them back. exportData writes each
 * word high byte first, 512 bytes, plus one zero byte when the name ends in .npl in any case;
 * importData accepts only the size that name calls for and otherwise leaves every word untouched.
 * Failed exports, missing, unreadable or looping paths and named pipes are covered, and
 * exportToDirectory is shown building its file name from the palette name.
 */
#include "model/palette.h"
#include "tests/namedpipe.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tst_palettefiles {

namespace {

// Collects all 256 raw words so two palettes compare in one QCOMPARE.
QList<ushort> words(const Palette &palette)
{
    QList<ushort> result;
    for (int i = 0; i < Palette::ColourCount; ++i)
        result.append(palette.raw(i));
    return result;
}

// Defaults with a few odd words, bits 6-1 included, which must survive a file.
void fillMixed(Palette &palette)
{
    palette.setDefaultColours();
    // Entry 0 also has priority, so a file must keep bit 7 too.
    palette.loadRaw(0, 0xE381);
    palette.loadRaw(100, 0x7E7E);
    palette.loadRaw(255, 0x1234);
}

} // namespace

class TestPaletteFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportNewPalette();
    void exportDefaultColours();
    void exportSize_data();
    void exportSize();
    void exportKeepsUnusedBits();
    void exportFailures();
    void exportReplacesExistingFile();
    void failedExportKeepsOldFile();
    void importSize_data();
    void importSize();
    void importReadsWordsSilently();
    void importMissingFile();
    void importPipeOrUnreadableFile();
    void roundTrip_data();
    void roundTrip();
    void exportToDirectory_data();
    void exportToDirectory();
    void exportToMissingDirectory();

private:
    // One temporary folder shared by every test in this object.
    QTemporaryDir _dir;
};

// A new palette exports as 512 zero bytes, with no header.
void TestPaletteFiles::exportNewPalette()
{
    Palette palette;
    const QString fileName = _dir.filePath(QStringLiteral("new.pal"));
    QVERIFY(palette.exportData(fileName));
    QCOMPARE(readFile(fileName), QByteArray(512, '\0'));
}

// High byte first: entry 1, word 0x0101, is bytes 2 and 3, and entry 0xE3 starts at byte 2 × 0xE3.
void TestPaletteFiles::exportDefaultColours()
{
    Palette palette;
    palette.setDefaultColours();
    const QString fileName = _dir.filePath(QStringLiteral("default.pal"));
    QVERIFY(palette.exportData(fileName));
    const QByteArray bytes = readFile(fileName);
    QCOMPARE(bytes.size(), 512);
    QCOMPARE(bytes.left(10), QByteArray::fromHex("00000101020103010400"));
    QCOMPARE(bytes.right(2), QByteArray::fromHex("FF01"));
    QCOMPARE(bytes.mid(2 * 0xE3, 2), QByteArray::fromHex("E301"));
}

// Only a final .npl, in any case, adds the 513th byte; a.npl.pal and names without an extension
// get 512.
void TestPaletteFiles::exportSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");

    QTest::newRow("pal") << "a.pal" << 512;
    QTest::newRow("nxp") << "a.nxp" << 512;
    QTest::newRow("bin") << "a_palette.bin" << 512;
    QTest::newRow("no extension") << "palette" << 512;
    QTest::newRow("npl") << "a.npl" << 513;
    QTest::newRow("NPL in capitals") << "A.NPL" << 513;
    QTest::newRow("Npl mixed case") << "a.Npl" << 513;
    QTest::newRow("npl not at the end") << "a.npl.pal" << 512;
}

void TestPaletteFiles::exportSize()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    Palette palette;
    // White with priority is word 0xFF81 in every entry, so the first two bytes show colour bits
    // and bit 7 together.
    palette.fill(QColor(255, 255, 255), true);
    const QString fileName = _dir.filePath(name);
    QVERIFY(palette.exportData(fileName));
    const QByteArray bytes = readFile(fileName);
    QCOMPARE(bytes.size(), size);
    QCOMPARE(bytes.left(2), QByteArray::fromHex("FF81"));
    if (size == 513)
        QCOMPARE(bytes.at(512), '\0');
}

void TestPaletteFiles::exportKeepsUnusedBits()
{
    Palette palette;
    palette.loadRaw(1, 0x7E7E);
    const QString fileName = _dir.filePath(QStringLiteral("bits.nxp"));
    QVERIFY(palette.exportData(fileName));
    QCOMPARE(readFile(fileName).mid(2, 2), QByteArray::fromHex("7E7E"));
}

// A missing folder is not created, a folder named like a palette is not replaced, and an empty
// name fails.
void TestPaletteFiles::exportFailures()
{
    Palette palette;
    QVERIFY(!palette.exportData(_dir.filePath(QStringLiteral("missing/folder/a.pal"))));
    QVERIFY(!QFileInfo::exists(_dir.filePath(QStringLiteral("missing"))));

    QVERIFY(QDir(_dir.path()).mkdir(QStringLiteral("folder.pal")));
    QVERIFY(!palette.exportData(_dir.filePath(QStringLiteral("folder.pal"))));
    QVERIFY(QFileInfo(_dir.filePath(QStringLiteral("folder.pal"))).isDir());

    QVERIFY(!palette.exportData(QString()));
}

void TestPaletteFiles::exportReplacesExistingFile()
{
    const QString fileName = _dir.filePath(QStringLiteral("existing.npl"));
    // The old file is 2000 bytes, so exactly 513 afterwards shows the export truncates it.
    QVERIFY(writeFile(fileName, QByteArray(2000, 'x')));
    Palette palette;
    palette.setDefaultColours();
    QVERIFY(palette.exportData(fileName));
    const QByteArray bytes = readFile(fileName);
    QCOMPARE(bytes.size(), 513);
    QCOMPARE(bytes.left(4), QByteArray::fromHex("00000101"));
}

void TestPaletteFiles::failedExportKeepsOldFile()
{
#ifdef Q_OS_UNIX
    // A folder we may not write into: the export fails and the old file stays.
    Palette palette;
    QTemporaryDir locked;
    const QString lockedFile = locked.filePath(QStringLiteral("kept.pal"));
    QVERIFY(writeFile(lockedFile, QByteArray(512, 'k')));
    QVERIFY(QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner));
    // access shows whether this process can write anyway, as a privileged account can despite the
    // mode; only then are the checks skipped.
    const bool writable = ::access(QFile::encodeName(locked.path()).constData(), W_OK) == 0;
    if (!writable) {
        QVERIFY(!palette.exportData(lockedFile));
        QCOMPARE(readFile(lockedFile), QByteArray(512, 'k'));
    }
    // Write permission comes back before QSKIP, which returns at once, so the folder can still be
    // removed.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (writable)
        QSKIP("Running with rights that ignore folder permissions");
#endif
}

// A file is accepted only at 513 bytes for a final .npl in any case and at 512 otherwise; any
// other size fails.
void TestPaletteFiles::importSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("ok");

    QTest::newRow("512 pal") << "a.pal" << 512 << true;
    QTest::newRow("512 nxp") << "a.nxp" << 512 << true;
    QTest::newRow("512 bin") << "a.bin" << 512 << true;
    QTest::newRow("513 npl") << "a.npl" << 513 << true;
    QTest::newRow("513 NPL") << "a.NPL" << 513 << true;
    QTest::newRow("513 pal") << "b.pal" << 513 << false;
    QTest::newRow("512 npl") << "b.npl" << 512 << false;
    QTest::newRow("512 NpL") << "b.NpL" << 512 << false;
    QTest::newRow("511 pal") << "c.pal" << 511 << false;
    QTest::newRow("empty pal") << "d.pal" << 0 << false;
    QTest::newRow("large pal") << "e.pal" << (1 << 20) << false;
    QTest::newRow("one byte npl") << "e.npl" << 1 << false;
    QTest::newRow("514 npl") << "f.npl" << 514 << false;
}

void TestPaletteFiles::importSize()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(bool, ok);

    // Every byte is 0xFF, so a good import gives 0xFFFF words; in a .npl file the extra byte is
    // 0xFF too and still accepted.
    QByteArray bytes(size, char(0xFF));
    const QString fileName = _dir.filePath(name);
    QVERIFY(writeFile(fileName, bytes));

    Palette palette;
    palette.setDefaultColours();
    const QList<ushort> before = words(palette);
    QCOMPARE(palette.importData(fileName), ok);
    if (ok)
        QCOMPARE(words(palette), QList<ushort>(256, 0xFFFF));
    else
        QCOMPARE(words(palette), before);
}

// Bytes 0-1 become entry 0 and bytes 510-511 entry 255; import must keep name, id and transparency
// index and emit nothing.
void TestPaletteFiles::importReadsWordsSilently()
{
    QByteArray bytes(512, '\0');
    bytes[0] = char(0xE3);
    bytes[1] = char(0x81);
    bytes[510] = char(0x7E);
    bytes[511] = char(0x7E);
    const QString fileName = _dir.filePath(QStringLiteral("words.nxp"));
    QVERIFY(writeFile(fileName, bytes));

    Palette palette;
    palette.setDefaultColours();
    palette.setName(QStringLiteral("Kept"));
    palette.setTransparencyIndex(4);
    const QUuid id = palette.id();
    QSignalSpy changed(&palette, &Palette::colourChanged);
    QSignalSpy edited(&palette, &Palette::colourEdited);
    QSignalSpy named(&palette, &Palette::nameChanged);

    QVERIFY(palette.importData(fileName));
    QCOMPARE(palette.raw(0), ushort(0xE381));
    QVERIFY(palette.priority(0));
    QCOMPARE(palette.raw(1), ushort(0));
    QCOMPARE(palette.raw(255), ushort(0x7E7E));
    QCOMPARE(palette.name(), QStringLiteral("Kept"));
    QCOMPARE(palette.id(), id);
    QCOMPARE(palette.transparencyIndex(), 4);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(edited.count(), 0);
    QCOMPARE(named.count(), 0);
}

void TestPaletteFiles::importMissingFile()
{
    Palette palette;
    palette.setDefaultColours();
    const QList<ushort> before = words(palette);

    // Only the first line of the reason is compared, and it names the file without its folder.
    QString why;
    QVERIFY(!palette.importData(_dir.filePath(QStringLiteral("nothing.pal")), &why));
    QCOMPARE(why.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("nothing.pal cannot be read: No such file or directory"));
    // An empty path and a folder both fail.
    QVERIFY(!palette.importData(QString()));
    QVERIFY(!palette.importData(_dir.path()));
    // A loop of links is told as File > Open tells it, not as a missing file.
    const QString loop = _dir.filePath(QStringLiteral("loop.pal"));
    // The link points at itself, a loop of one link.
    QVERIFY(QFile::link(loop, loop));
    QVERIFY(!palette.importData(loop, &why));
    QCOMPARE(why.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("loop.pal cannot be read: The path goes round a loop of symbolic links."));
    QCOMPARE(words(palette), before);
}

void TestPaletteFiles::importPipeOrUnreadableFile()
{
#ifdef Q_OS_UNIX
    Palette palette;
    palette.setDefaultColours();
    const QList<ushort> before = words(palette);

    // A pipe reports no size; opening it for reading would wait for a writer.
    const NamedPipe pipe(_dir.filePath(QStringLiteral("pipe.pal")));
    QVERIFY(pipe.isMade());
    QVERIFY(!palette.importData(_dir.filePath(QStringLiteral("pipe.pal"))));
    QVERIFY2(!pipe.readerWaited(), "The pipe was opened waiting for a writer.");
    QCOMPARE(words(palette), before);

    const QString locked = _dir.filePath(QStringLiteral("locked.pal"));
    QVERIFY(writeFile(locked, QByteArray(512, char(0x11))));
    // All permission bits are removed; if access still finds the file readable, the checks are
    // skipped once permissions are restored.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const bool readable = ::access(QFile::encodeName(locked).constData(), R_OK) == 0;
    if (!readable) {
        QVERIFY(!palette.importData(locked));
        QCOMPARE(words(palette), before);
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
    if (readable)
        QSKIP("Running with rights that ignore file permissions");
#endif
}

void TestPaletteFiles::roundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("pal") << "trip.pal";
    QTest::newRow("npl") << "trip.npl";
    QTest::newRow("nxp") << "trip.nxp";
}

// Each format must give back every word exactly, since fillMixed sets priority and unused bits.
void TestPaletteFiles::roundTrip()
{
    QFETCH(QString, name);
    Palette source;
    fillMixed(source);
    const QString fileName = _dir.filePath(name);
    QVERIFY(source.exportData(fileName));

    Palette target;
    QVERIFY(target.importData(fileName));
    QCOMPARE(words(target), words(source));
}

// The file name is the palette name plus _palette.bin, with forward and back slashes and NUL
// turned into _, spaces and dots kept, and untitled for an empty name. A name ending in .npl still
// gives a 512-byte file.
void TestPaletteFiles::exportToDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("spaces kept") << "Level 1 (sky)" << "Level 1 (sky)_palette.bin";
    QTest::newRow("npl name still 512") << "old.npl" << "old.npl_palette.bin";
    QTest::newRow("slash") << "a/b" << "a_b_palette.bin";
    QTest::newRow("backslash") << "a\\b" << "a_b_palette.bin";
    QTest::newRow("parent folder") << "../up" << ".._up_palette.bin";
    QTest::newRow("absolute") << "/tmp/x" << "_tmp_x_palette.bin";
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
                         << "a_b_palette.bin";
    QTest::newRow("empty") << "" << "untitled_palette.bin";
}

void TestPaletteFiles::exportToDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);

    QTemporaryDir outer;
    QVERIFY(QDir(outer.path()).mkdir(QStringLiteral("out")));
    const QString dir = outer.filePath(QStringLiteral("out"));

    Palette palette;
    fillMixed(palette);
    palette.setName(name);
    QVERIFY(palette.exportToDirectory(dir));

    // Hidden entries are listed too, so a stray temporary file would show; the outer folder must
    // hold only out, so names such as ../up write nothing above it.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({fileName}));
    QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({QStringLiteral("out")}));
    const QByteArray bytes = readFile(QDir(dir).filePath(fileName));
    QCOMPARE(bytes.size(), 512);
    QCOMPARE(bytes.left(2), QByteArray::fromHex("E381"));
}

void TestPaletteFiles::exportToMissingDirectory()
{
    Palette palette;
    QVERIFY(!palette.exportToDirectory(_dir.filePath(QStringLiteral("no such folder"))));
}

LUMIVEX_TEST_MAIN(TestPaletteFiles)

} // namespace tst_palettefiles

#include "tst_palettefiles.moc"
