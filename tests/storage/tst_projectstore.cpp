/*
 * Tests ProjectStore, the object that creates, saves, loads and exports a project kept as a ZIP
 * archive of a JSON description and PNG or raw cell entries. Most tests build a project through
 * Project's create methods, then either save it or write a damaged archive with
 * Fixture::writeArchive and check the load's signals, messages and result. The save tests reach
 * inside a save with setSaveStepHook, whose callback runs at each ProjectStore::SaveStep and stops
 * the save by returning false, or with setOpenHook, which runs once the load has opened its file.
 * The file-level helpers read archives through ZipFile or patch ZIP and PNG header bytes in place.
 */
#include "handmadepng.h"
#include "projectfixture.h"

#include "storage/pngentry.h"
#include "storage/projectdescription.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"
#include "storage/zipfile.h"
#include "tests/namedpipe.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <barrier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace tst_projectstore {

using Entries = QMap<QString, QByteArray>;

namespace {

// Reads every entry of the archive at path into a map keyed by name. A file that will not open
// gives an empty map, so the comparisons that use it fail instead of this helper; as QMap::insert
// replaces, a name listed twice would keep only the last bytes read.
Entries readArchive(const QString &path)
{
    Entries entries;
    ZipFile zip;
    if (!zip.openRead(path))
        return entries;
    for (const ZipFile::Entry &entry : zip.entries())
        entries.insert(entry.name, zip.read(entry.name));
    return entries;
}

// Lists entry names in the order ZipFile gives them, whereas readArchive's keys come back sorted;
// comparing this list therefore checks the order in the archive itself. A file that will not open
// gives an empty list.
QStringList entryNames(const QString &path)
{
    QStringList names;
    ZipFile zip;
    if (zip.openRead(path)) {
        for (const ZipFile::Entry &entry : zip.entries())
            names << entry.name;
    }
    return names;
}

// Names of the files in a folder, to show that a failed save leaves no debris.
QStringList folderContents(const QString &dir)
{
    // Hidden adds dot-files, which a save's temporaries could be, and Files leaves folders out, so
    // a folder named like a temporary is not listed. Sorting by name lets callers compare against
    // literal lists.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A missing entry or text that is not a JSON object gives an empty object, whose values then read
// as empty arrays.
QJsonObject description(const Entries &entries)
{
    return QJsonDocument::fromJson(entries.value(QStringLiteral("project.json"))).object();
}

// toJson with no argument writes the indented form, the same form the expected description in
// emptyProjectDescription shows.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

// The name of the project a file holds, or what went wrong.
QString projectNameIn(const QString &path)
{
    // The throwaway store gets a project first, as every load in this file does; a failed load
    // then leaves the message the loadError lambda caught. The lambda takes only the first
    // argument of the signal, the short message, not the details.
    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QString error;
    QObject::connect(&store, &ProjectStore::loadError, &store, [&error](const QString &message) { error = message; });
    // The "not loaded: " prefix is what anotherSaveAtEveryStep tests for to tell a failed load
    // from any project name.
    return store.load(path) ? store.project()->name() : QStringLiteral("not loaded: ") + error;
}

// One document of each kind, for archive layout checks.
void fillOneOfEach(Project *project)
{
    // Gives one document of each kind, so that a save writes one entry of each of the six names
    // listed in entriesAndTheirOrder; other tests build on it.
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("P"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), palette->id(), 4);
    const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Blocks"), tiles->id());
    // The block list's only animation, sized 1 x 1; digest rows place it on the map and add frames
    // to it.
    blocks->addAnimation(QStringLiteral("Door"))->setSize(QSize(1, 1));
    // A 4 x 3 map, whose cells fillDrawn later fills row by row.
    project->createMap(QStringLiteral("Level"), tiles->id(), QSize(4, 3));
    project->createSpriteBank(Lumivex::FourBit, QStringLiteral("Hero"), palette->id());
    project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), palette->id());
}

// The files of a folder that others than the owner could read or write.
QStringList openToOthers(const QString &dir)
{
    // Only group and other bits: the owner's own bits never list a file, and any one of the four
    // bits here does.
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QStringList open;
    for (const QString &name : folderContents(dir)) {
        // QFileInfo::permissions is read afresh for each name, so a file removed between listing
        // and checking reports no permissions and is not listed.
        if (QFileInfo(QDir(dir).filePath(name)).permissions() & others)
            open << name;
    }
    return open;
}

// The files of a folder that others than the owner and the members of group
// could read or write.
QStringList openOutsideGroup(const QString &dir, gid_t group)
{
    QStringList open;
    for (const QString &name : folderContents(dir)) {
        // Uses stat rather than QFileInfo because the file's group id is needed, which QFileDevice
        // permissions do not give.
        struct stat info;
        // Octal 0006 is read or write for others, 0060 read or write for the group. A file is
        // listed when stat fails, when others may touch it, or when its group is not `group` while
        // the group may touch it; a failed stat thus counts against the save.
        if (::stat(QFile::encodeName(QDir(dir).filePath(name)).constData(), &info) != 0
            || (info.st_mode & 0006) || (info.st_gid != group && (info.st_mode & 0060)))
            open << name;
    }
    return open;
}

gid_t groupOf(const QString &path)
{
    struct stat info;
    // Returns gid_t(-1) when stat fails, which the callers' comparisons against a real group then
    // reject.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_gid : gid_t(-1);
}

// A PNG whose header gives another size; its pixel data stays as it was.
QByteArray withPngSize(QByteArray png, int width, int height)
{
    // PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type at
    // 8 to 15, so the width is at 16 and the height at 20, both big-endian.
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    // The chunk's CRC covers its type and its 13 data bytes, 17 bytes from offset 12; it is stored
    // just after them, at 12 + 17 = 29. Without it a decoder would refuse the header itself
    // instead of judging the size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17);
    qToBigEndian<quint32>(quint32(crc), png.data() + 29);
    return png;
}

// Changes bytes in the middle of an entry's stored (deflated) data in an
// archive file, so that it no longer inflates to its checksum.
bool damageStoredBytes(const QString &path, const QString &entry)
{
    // Opens for reading and writing so the patched bytes can go back over the same file without
    // truncating it; the length never changes.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The first place the name's bytes occur is taken as the local header's name field, which
    // starts 30 bytes into that header. A missing name gives indexOf's -1 and so a negative
    // header.
    const qsizetype header = bytes.indexOf(entry.toUtf8()) - 30;
    // Refuses, leaving the file as it was, when no local header signature stands 30 bytes before
    // that name.
    if (header < 0 || bytes.mid(header, 4) != QByteArray("PK\x03\x04"))
        return false;
    // The data begins after the 30 fixed bytes, the name (its length at offset 26) and the extra
    // field (its length at 28).
    const qsizetype data = header + 30 + qFromLittleEndian<quint16>(bytes.constData() + header + 26)
                           + qFromLittleEndian<quint16>(bytes.constData() + header + 28);
    // Offset 18 of the local header holds the compressed size; halfway into the stored bytes keeps
    // the change clear of the stream's start and end.
    const qsizetype middle = data + qFromLittleEndian<quint32>(bytes.constData() + header + 18) / 2;
    // XOR with a nonzero mask changes each of the eight bytes, so the inflated data can no longer
    // match the stored CRC.
    for (qsizetype i = middle; i < middle + 8; ++i)
        bytes[i] = char(bytes.at(i) ^ 0x5A);
    // Writes from the start; since the array has its old size, every byte is replaced and none is
    // left over.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Sets the 32-bit field at `field` of the central (or else the local) header
// of an entry in an archive's bytes to 0xFFFFFFFF, the mark of a ZIP64 value.
bool markForZip64(QByteArray &bytes, const QString &entry, bool central, int field)
{
    // Central directory headers and local headers have different signatures and different places
    // for the name length and name.
    const QByteArray signature = central ? QByteArray("PK\x01\x02", 4) : QByteArray("PK\x03\x04", 4);
    // The name starts after 46 fixed bytes in a central header and after 30 in a local one.
    const int nameAt = central ? 46 : 30;
    // Tries each occurrence of the signature in turn, skipping four bytes on, so signature bytes
    // that happen to fall in stored data are passed over unless a matching name follows them.
    for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
        const int nameLength = qFromLittleEndian<quint16>(bytes.constData() + at + (central ? 28 : 26));
        if (bytes.mid(at + nameAt, nameLength) == entry.toUtf8()) {
            // Only the first header that names the entry is changed; `field` is a byte offset
            // inside that header, such as 24 for the central header's size.
            qToLittleEndian<quint32>(0xFFFFFFFF, bytes.data() + at + field);
            return true;
        }
    }
    // No header named the entry, and the bytes are left as they were.
    return false;
}

// The one entry whose name starts with prefix.
QString entryStartingWith(const Entries &entries, const QString &prefix)
{
    // QMap iterates in key order, so the first key in sorted order wins; an empty string comes
    // back when none matches.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.key().startsWith(prefix))
            return it.key();
    }
    return {};
}

// Project files of a small project, each damaged in one way.
struct Damage
{
    // A default constructor lets Damage live in a QVariant, which QFETCH needs.
    Damage() = default;
    Damage(std::function<void(Entries &, Project *)> apply, QString message, QString explanation = {})
        : apply(std::move(apply))
        , message(std::move(message))
        , explanation(std::move(explanation))
    {
    }

    // Edits the entries of a freshly saved project before they are written; the Project is passed
    // along for rows that need its ids.
    std::function<void(Entries &, Project *)> apply;
    // The short message loadError must carry; a "%1" in it stands for the first tile set's id,
    // filled in by malformedFiles.
    QString message;
    // The plain line the details start with, where the message names insides.
    QString explanation;
};

// How many sprite animation frames a description holds.
int spriteFrameCount(const QByteArray &json)
{
    // Walks sprites[].animations[].frames; a missing key reads as an empty array, so a description
    // without sprites counts 0.
    int count = 0;
    const QJsonArray banks = QJsonDocument::fromJson(json).object().value(QStringLiteral("sprites")).toArray();
    for (const QJsonValue &bank : banks) {
        for (const QJsonValue &animation : bank.toObject().value(QStringLiteral("animations")).toArray())
            count += int(animation.toObject().value(QStringLiteral("frames")).toArray().size());
    }
    return count;
}

} // namespace

} // namespace tst_projectstore

// QVariant needs to know both column types of the data-driven tests; the macro is used at global
// scope with the type fully qualified, as Qt requires.
Q_DECLARE_METATYPE(tst_projectstore::Damage)
Q_DECLARE_METATYPE(std::function<void(Project *)>)

namespace tst_projectstore {

// Each private slot is a test; a slot ending in _data supplies the rows for the slot of the same
// name without it.
class TestProjectStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsEveryField();
    void sameBytesFromEveryProcess();
    void loadSignalsAndPath();
    void emptyProjectDescription();
    void entriesAndTheirOrder();
    void digest();
    void digestFollowsEveryChange_data();
    void digestFollowsEveryChange();
    void digestSameAfterSaveAndReload();
    void createWithDefaultPalette();
    void closeKeepsAPathWithoutProject();
    void backupKeepsThePreviousFile();
    void failedSavesLeaveTheOldFile_data();
    void failedSavesLeaveTheOldFile();
    void filesTheUserMayNotWrite_data();
    void filesTheUserMayNotWrite();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void saveStoppedAtEveryStep_data();
    void saveStoppedAtEveryStep();
    void privateProjectStaysPrivate_data();
    void privateProjectStaysPrivate();
    void groupIsKept_data();
    void groupIsKept();
    void anotherSaveAtEveryStep_data();
    void anotherSaveAtEveryStep();
    void savesRacingFromTwoThreads();
    void saveWaitsForAClearUpOnlySoLong();
    void orphansByAgeWhereFoldersCannotBeLocked();
    void backupCopyWhereLinksFail();
    void saveRefusesDocumentsThatCannotBeEncoded();
    void notAnArchiveKeepsTheEmptyProject();
    void malformedFiles_data();
    void malformedFiles();
    void sizesThatDisagreeWithTheData_data();
    void sizesThatDisagreeWithTheData();
    void sizesMarkedForZip64AreNamed_data();
    void sizesMarkedForZip64AreNamed();
    void refusedFileIsJudgedAsOpened_data();
    void refusedFileIsJudgedAsOpened();
    void repeatedEntriesAreNamed_data();
    void repeatedEntriesAreNamed();
    void unreadableEntriesFailTheLoad_data();
    void unreadableEntriesFailTheLoad();
    void hostileDescriptionIsRefusedQuickly_data();
    void hostileDescriptionIsRefusedQuickly();
    void imagesOfAnySizeAndScratchReopen();
    void imagesUpToThePixelBudget_data();
    void imagesUpToThePixelBudget();
    void picturesDecodedAheadAsTheReaderDoes_data();
    void picturesDecodedAheadAsTheReaderDoes();
    void manyPicturesLoadAsBefore_data();
    void manyPicturesLoadAsBefore();
    void saveThroughASymbolicLink();
    void saveThroughALinkInALinkedFolder();
    void largestNewMapSavesAndReopens();
    void saveRefusesWhatCannotBeLoaded_data();
    void saveRefusesWhatCannotBeLoaded();
    void exports();

private:
    // One folder kept for the object's lifetime; tests that list a folder's contents make a
    // QTemporaryDir of their own instead, so files other tests leave here cannot upset them.
    QTemporaryDir _dir;
};

void TestProjectStore::roundTripKeepsEveryField()
{
    const QString path = _dir.filePath(QStringLiteral("castle.lumivex"));
    ProjectStore store;
    Fixture::fill(store.create(QStringLiteral("untitled")));
    // The description is taken from the project in memory before any save, so both round trips are
    // measured against what was built, not against a file.
    const QStringList before = Fixture::describe(store.project());
    QVERIFY(store.saveAs(path));

    ProjectStore loaded;
    loaded.create(QStringLiteral("loading..."));
    QVERIFY(loaded.load(path));
    QCOMPARE(Fixture::describe(loaded.project()), before);

    // The loaded project saves and loads back the same again.
    const QString again = _dir.filePath(QStringLiteral("castle2.lumivex"));
    // Saving the loaded project again proves the reader leaves nothing behind that the writer
    // would then lose.
    QVERIFY(loaded.saveAs(again));
    ProjectStore third;
    third.create(QStringLiteral("loading..."));
    QVERIFY(third.load(again));
    QCOMPARE(Fixture::describe(third.project()), before);
}

// A hash lists its items in an order that follows a seed of its own in each
// process. Two processes that load one project and save it again write the
// same entries with the same bytes, frame ids and all; so does one that
// deletes animations and takes the deletions back first.
void TestProjectStore::sameBytesFromEveryProcess()
{
    // When started as the child of this very test, the test takes this branch: it loads
    // LUMIVEX_RESAVE_FROM, saves to LUMIVEX_RESAVE_TO and returns, and a failed QVERIFY makes the
    // child's exit code tell the parent.
    const QString from = qEnvironmentVariable("LUMIVEX_RESAVE_FROM");
    if (!from.isEmpty()) {
        ProjectStore store;
        store.create(QStringLiteral("loading..."));
        QVERIFY(store.load(from));
        if (qEnvironmentVariableIsSet("LUMIVEX_RESAVE_UNDO")) {
            // What the undo steps of the deletions do.
            for (const QPointer<SpriteBank> &bank : store.project()->spriteBanks()) {
                // The list is copied before the loop so the deletions and reinstatements cannot
                // disturb the walk.
                const QList<QPointer<SpriteAnim>> animations = bank->animations();
                // Every second animation from index 1 is deleted and reinstated, so each bank's
                // list is touched at several places.
                for (qsizetype i = 1; i < animations.size(); i += 2) {
                    bank->deleteAnimation(animations.at(i)->id());
                    QVERIFY(bank->reinstateAnimation(animations.at(i)->id()));
                }
            }
            for (const QPointer<MapObjects> &blockSet : store.project()->blockLists()) {
                const QList<QPointer<TileAnimation>> blocks = blockSet->animations();
                // Block animations from index 0 on are taken and put back, the other undo path, so
                // the two kinds cover alternating items.
                for (qsizetype i = 0; i < blocks.size(); i += 2)
                    blockSet->putBackAnimation(blockSet->takeAnimation(blocks.at(i)->id()));
            }
        }
        QVERIFY(store.saveAs(qEnvironmentVariable("LUMIVEX_RESAVE_TO")));
        return;
    }

    ProjectStore source;
    Project *project = source.create(QStringLiteral("Castle"));
    Fixture::fill(project);
    // Eight extra animations a bank and a block list give the hash many items, enough that an
    // order following its seed would show in the bytes.
    for (const QPointer<SpriteBank> &bank : project->spriteBanks()) {
        for (int i = 0; i < 8; ++i)
            bank->addAnimation()->setName(QStringLiteral("%1 %2").arg(bank->name()).arg(i));
    }
    for (const QPointer<MapObjects> &blockSet : project->blockLists()) {
        for (int i = 0; i < 8; ++i)
            blockSet->addAnimation(QStringLiteral("%1 %2").arg(blockSet->name()).arg(i))->setSize(QSize(1, 1));
    }
    const QString original = _dir.filePath(QStringLiteral("order.lumivex"));
    QVERIFY(source.saveAs(original));

    // QT_HASH_SEED=0 fixes the seed; without it each process draws its own.
    auto saveInAnotherProcess = [&original, this](const QString &name, bool fixedSeed, bool undo) {
        const QString path = _dir.filePath(name);
        // The child starts from this process's environment so it finds the same libraries and
        // settings, then gets its own variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LUMIVEX_RESAVE_FROM"), original);
        environment.insert(QStringLiteral("LUMIVEX_RESAVE_TO"), path);
        if (undo)
            environment.insert(QStringLiteral("LUMIVEX_RESAVE_UNDO"), QStringLiteral("1"));
        if (fixedSeed)
            environment.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
        else
            environment.remove(QStringLiteral("QT_HASH_SEED"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same executable, with the test class and this function's names as arguments.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("TestProjectStore"), QString::fromLatin1(QTest::currentTestFunction())});
        // Waits at most 120,000 ms; a crash, a timeout or a nonzero exit all count as failure, and
        // the merged output is printed to show why.
        const bool saved = child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit
                           && child.exitCode() == 0;
        if (!saved)
            qWarning().noquote() << child.readAll();
        // An empty path makes the QVERIFY(!save.isEmpty()) below fail for that child.
        return saved ? path : QString();
    };
    // The three children run one after another: the fixed seed, a seed of its own, and a seed of
    // its own with the undo steps.
    const QStringList saves = {saveInAnotherProcess(QStringLiteral("seed0.lumivex"), true, false),
                               saveInAnotherProcess(QStringLiteral("random.lumivex"), false, false),
                               saveInAnotherProcess(QStringLiteral("undone.lumivex"), false, true)};

    const QStringList names = entryNames(original);
    Entries expected = readArchive(original);
    // Sprite frames must be present, or the byte comparison would not cover the frame ids the
    // comment above names.
    QVERIFY(spriteFrameCount(expected.value(QStringLiteral("project.json"))) > 0);
    for (const QString &save : saves) {
        QVERIFY(!save.isEmpty());
        // Entry names and their order must match before the bytes are compared, so an extra or
        // missing entry is caught here.
        QCOMPARE(entryNames(save), names);
        const Entries entries = readArchive(save);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(entries.value(it.key()) == it.value(), qPrintable(save + QLatin1Char(' ') + it.key()));
    }
}

void TestProjectStore::loadSignalsAndPath()
{
    const QString path = _dir.filePath(QStringLiteral("signals.lumivex"));
    ProjectStore store;
    store.create(QStringLiteral("Castle"));
    // saveAs reports success with one showMessage signal carrying the text and a timeout of 2500.
    QSignalSpy saved(&store, &ProjectStore::showMessage);
    QVERIFY(store.saveAs(path));
    // saveAs adopts the new path as the store's file name.
    QCOMPARE(store.fileName(), path);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("Saved Castle to %1").arg(path));
    QCOMPARE(saved.at(0).at(1).toInt(), 2500);

    ProjectStore loader;
    loader.create(QStringLiteral("loading..."));
    QSignalSpy messages(&loader, &ProjectStore::showMessage);
    // projectLoad carries the loaded project's name, once per successful load.
    QSignalSpy loadedName(&loader, &ProjectStore::projectLoad);
    QSignalSpy errors(&loader, &ProjectStore::loadError);
    QVERIFY(loader.load(path));
    QCOMPARE(loader.fileName(), path);
    QCOMPARE(loader.project()->name(), QStringLiteral("Castle"));
    QCOMPARE(loadedName.size(), 1);
    QCOMPARE(loadedName.at(0).at(0).toString(), QStringLiteral("Castle"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Project loaded"));
    QCOMPARE(messages.at(0).at(1).toInt(), 2500);
    QCOMPARE(errors.size(), 0);

    // The same file from memory, as a fuzzer feeds it.
    ProjectStore memory;
    memory.create(QStringLiteral("loading..."));
    // loadData reads the same bytes without a path.
    QVERIFY(memory.loadData(readFile(path)));
    QCOMPARE(memory.project()->name(), QStringLiteral("Castle"));
}

void TestProjectStore::emptyProjectDescription()
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Empty"));
    // Fixed ids make the expected description below exact; otherwise a fresh random id would
    // differ on each run.
    project->setId(QUuid::fromString(QStringLiteral("{0a1b2c3d-0000-4000-8000-00000000abcd}")));
    project->setOpenDocuments({QStringLiteral("{0a1b2c3d-0000-4000-8000-000000000001}")});
    const QString path = _dir.filePath(QStringLiteral("empty.lumivex"));
    QVERIFY(store.saveAs(path));

    // The keys stand in alphabetical order, as QJsonDocument writes an object's keys. The scratch
    // palette id is the null UUID because create was called without a default palette.
    const QByteArray expected = R"({
    "formatVersion": 2,
    "id": "{0a1b2c3d-0000-4000-8000-00000000abcd}",
    "images": [
    ],
    "mapObjects": [
    ],
    "maps": [
    ],
    "name": "Empty",
    "opendocuments": [
        "{0a1b2c3d-0000-4000-8000-000000000001}"
    ],
    "palettes": [
    ],
    "play_area": {
        "height": 256,
        "width": 320,
        "x": 0,
        "y": 0
    },
    "scratchPalette": "{00000000-0000-0000-0000-000000000000}",
    "screen_size": {
        "height": 256,
        "width": 320
    },
    "sprites": [
    ],
    "tilesets": [
    ]
}
)";
    const Entries entries = readArchive(path);
    QCOMPARE(entries.value(QStringLiteral("project.json")), expected);
    // Even an empty project writes a scratch picture entry beside its description.
    QCOMPARE(entryNames(path), QStringList({QStringLiteral("project.json"), QStringLiteral("scratch.png")}));

    // The digest's description leaves the open documents out altogether.
    const QJsonObject forDigest = QJsonDocument::fromJson(writeProjectJson(project, false)).object();
    // The saved description has 13 keys, formatVersion to tilesets; leaving opendocuments out
    // gives 12.
    QCOMPARE(forDigest.size(), 12);
    QVERIFY(!forDigest.contains(QStringLiteral("opendocuments")));
}

void TestProjectStore::entriesAndTheirOrder()
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("One of each"));
    fillOneOfEach(project);
    const QString path = _dir.filePath(QStringLiteral("each.lumivex"));
    QVERIFY(store.saveAs(path));

    const QString image = Fixture::id(project->images().first()->id());
    const QString bank = Fixture::id(project->spriteBanks().first()->id());
    const QPointer<Map> map = project->maps().first();
    const QString tiles = Fixture::id(project->tileSets().first()->id());
    // The names are in sorted order, which is the order both projectEntries' map and the archive
    // on disk give; the map's entry has no extension, unlike the PNG ones.
    const QStringList expected = {
        QStringLiteral("images/%1.png").arg(image),
        QStringLiteral("project.json"),
        QStringLiteral("scratch.png"),
        QStringLiteral("sprite/%1.png").arg(bank),
        QStringLiteral("tilemap/%1").arg(Fixture::id(map->id())),
        QStringLiteral("tileset/%1.png").arg(tiles),
    };
    QCOMPARE(projectEntries(project, true).keys(), expected);
    QCOMPARE(entryNames(path), expected);

    ZipFile zip;
    QVERIFY(zip.openRead(path));
    // Every entry, however small, is stored deflated rather than stored as is.
    for (const ZipFile::Entry &entry : zip.entries())
        QVERIFY2(entry.deflated, qPrintable(entry.name));
    // The map's entry carries the map's id, and its bytes are the tile layer's cells.
    QCOMPARE(zip.read(expected.at(4)), map->tileLayer()->toByteArray(map->tileLayer()->rect()));
}

void TestProjectStore::digest()
{
    ProjectStore store;
    // With no project the digest is a null array, and two stores without projects agree on it.
    QVERIFY(store.contentHash().isNull());
    QCOMPARE(store.contentHash(), ProjectStore().contentHash());

    Project *project = store.create(QStringLiteral("Digest"));
    // Computing the digest twice without a change gives the same value.
    QCOMPARE(store.contentHash(), store.contentHash());
    fillOneOfEach(project);
    const QByteArray first = store.contentHash();
    // 20 bytes is the length of a SHA-1 result.
    QCOMPARE(first.size(), 20);
    QCOMPARE(store.contentHash(), first);

    const QString path = _dir.filePath(QStringLiteral("digest.lumivex"));
    QVERIFY(store.saveAs(path));
    // Neither saving nor saving again changes the digest, since the content did not change.
    QVERIFY(store.save(false));
    QCOMPARE(store.contentHash(), first);

    // Open documents are left out of the digest's description, so reopening tabs does not count as
    // a change.
    project->setOpenDocuments({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(store.contentHash(), first);

    project->setName(QStringLiteral("Renamed"));
    const QByteArray renamed = store.contentHash();
    QVERIFY(renamed != first);

    const QPointer<TileSet> tiles = project->tileSets().first();
    // Copies tile 2, sets pixel (3, 3) to index 9 and stores it back; the digest must see a single
    // pixel.
    QImage image = *tiles->image(2);
    image.setPixel(3, 3, 9);
    tiles->setTileImage(2, image);
    const QByteArray drawn = store.contentHash();
    QVERIFY(drawn != renamed);

    // Palette colour 200 changes without the false flag's effect, whatever it is, hiding it from
    // the digest.
    project->palettes().first()->setColour(200, QColor(0, 0, 255), false);
    QVERIFY(store.contentHash() != drawn);
}

namespace {

// One of each kind with drawn pixels and cells, so that every part of the
// digest has something of its own.
void fillDrawn(Project *project)
{
    // Builds on fillOneOfEach, then gives each part drawn content so that no change in
    // digestFollowsEveryChange lands on a blank that the digest could skip.
    fillOneOfEach(project);
    const QPointer<TileSet> tiles = project->tileSets().first();
    // Fills all 4 tiles of the set with distinct patterns.
    for (int i = 0; i < 4; ++i)
        tiles->setTileImage(i, Fixture::pattern(8, 8, i, 16));
    const QPointer<Map> map = project->maps().first();
    TileMap::Rows rows = map->tileLayer()->tiles();
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows[y].size(); ++x) {
            // Cell (x, y) gets tile (x + y) % 4; in the 4 x 3 map cell (3, 2) gets tile 1, and
            // every cell is marked set.
            rows[y][x].index = (x + y) % 4;
            rows[y][x].set = true;
        }
    }
    map->tileLayer()->setTiles(rows);
    // Cells enough for several pieces of the digest.
    project->createMap(QStringLiteral("Wide"), tiles->id(), QSize(256, 700));
    // Only sprite 0 of the first bank is drawn.
    project->spriteBanks().first()->setImage(0, Fixture::pattern(16, 16, 3, 16));
    // A picture of more than one piece of the digest.
    const QPointer<SpriteBank> large =
        project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Large"), project->palettes().first()->id());
    // 16 x (4200 x 16) is 4200 sprites of 16 x 16 in one picture, 1,075,200 pixels, more than the
    // 1,048,576 in a MiB.
    QVERIFY(large->setBankImage(Fixture::pattern(16, 4200 * 16, 4)));
    const QPointer<Image> image = project->images().first();
    image->setImage(Fixture::pattern(image->image().width(), image->image().height(), 5));
    // The scratch picture is 256 x 192.
    project->setScratchImage(Fixture::pattern(256, 192, 6));
}

// The picture with one pixel's index changed.
QImage withPixel(QImage picture, QPoint at)
{
    // Adding 1 modulo 16 always changes the pixel and keeps it within the first 16 indexes; index
    // 15 becomes 0.
    picture.setPixel(at, (picture.pixelIndex(at) + 1) % 16);
    return picture;
}

} // namespace

void TestProjectStore::digestFollowsEveryChange_data()
{
    using Change = std::function<void(Project *)>;
    QTest::addColumn<Change>("change");
    // Each row changes one thing a save writes, applied to a project made by fillDrawn.
    QTest::newRow("a tile's pixel") << Change([](Project *project) {
        const QPointer<TileSet> tiles = project->tileSets().first();
        tiles->setTileImage(1, withPixel(*tiles->image(1), {7, 7}));
    });
    QTest::newRow("a cell") << Change([](Project *project) {
        TileMap *layer = project->maps().first()->tileLayer();
        // tiles() is indexed row first, so at(2).at(3) is the cell that QPoint(3, 2) names.
        TileMap::TileData cell = layer->tiles().at(2).at(3);
        cell.mirror = !cell.mirror;
        layer->setTile(QPoint(3, 2), cell);
    });
    QTest::newRow("a cell far down a large map") << Change([](Project *project) {
        TileMap *layer = nullptr;
        for (const QPointer<Map> &map : project->maps()) {
            if (map->name() == QLatin1String("Wide"))
                layer = map->tileLayer();
        }
        QVERIFY(layer);
        // Row 699, column 255 is the last cell of the 256 x 700 map.
        TileMap::TileData cell = layer->tiles().at(699).at(255);
        cell.paletteOffset = 5;
        layer->setTile(QPoint(255, 699), cell);
    });
    // Where the digest's bands of a 256-wide map meet.
    for (const int y : {340, 341, 342, 682, 683}) {
        // y is captured by value because the lambda runs long after the loop has moved on.
        QTest::addRow("a cell on row %d of a large map", y) << Change([y](Project *project) {
            for (const QPointer<Map> &map : project->maps()) {
                if (map->name() == QLatin1String("Wide"))
                    map->tileLayer()->setTile(QPoint(128, y), TileMap::TileData{3, false, false, false, 0, true});
            }
        });
    }
    QTest::newRow("the last sprite's pixel past the first MiB") << Change([](Project *project) {
        for (const QPointer<SpriteBank> &bank : project->spriteBanks()) {
            if (bank->name() == QLatin1String("Large"))
                bank->setImage(4199, withPixel(bank->spriteImage(4199), {15, 15}));
        }
    });
    QTest::newRow("a sprite's pixel") << Change([](Project *project) {
        const QPointer<SpriteBank> bank = project->spriteBanks().first();
        // copy(0, 0, 16, 16) is sprite 0 of the bank; the change touches its top right pixel.
        bank->setImage(0, withPixel(bank->image().copy(0, 0, 16, 16), {15, 0}));
    });
    QTest::newRow("an image's pixel") << Change([](Project *project) {
        const QPointer<Image> image = project->images().first();
        // (255, 191) is the last pixel of a 256 x 192 image.
        image->setImage(withPixel(image->image(), {255, 191}));
    });
    QTest::newRow("the scratch picture's pixel") << Change([](Project *project) {
        project->setScratchImage(withPixel(project->scratchImage(), {0, 0}));
    });
    QTest::newRow("a palette entry") << Change([](Project *project) {
        project->palettes().first()->setColour(3, QColor(1, 2, 3), false);
    });
    QTest::newRow("the project's name") << Change([](Project *project) {
        project->setName(QStringLiteral("Other"));
    });
    QTest::newRow("a map's name") << Change([](Project *project) {
        project->maps().first()->setName(QStringLiteral("Other"));
    });
    QTest::newRow("a block placed") << Change([](Project *project) {
        // Places the block list's first animation, Door, at cell (1, 1) of the first map.
        project->maps().first()->placeAnimation(project->blockLists().first()->animations().first(), QPoint(1, 1));
    });
    QTest::newRow("a frame added") << Change([](Project *project) {
        project->blockLists().first()->animations().first()->addFrame();
    });
    QTest::newRow("a sprite added") << Change([](Project *project) {
        project->spriteBanks().first()->addSprite(false);
    });
    QTest::newRow("a sprite placed") << Change([](Project *project) {
        Map::PlacedSprite sprite;
        // Places sprite 0 of the first bank at (4, 4) on the first map.
        sprite.bank = project->spriteBanks().first()->id();
        sprite.sprite = 0;
        sprite.position = QPoint(4, 4);
        project->maps().first()->addSprite(sprite);
    });
}

// Whatever a save would write differently changes the digest.
void TestProjectStore::digestFollowsEveryChange()
{
    // Each row's change is checked twice: once against the saved entries, once against the digest.
    QFETCH(std::function<void(Project *)>, change);
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Digest"));
    fillDrawn(project);
    const QByteArray before = store.contentHash();
    // Hashes the false form of every entry, joined with no separator, independently of
    // contentHash, as a check that the change reaches what a save writes.
    const QByteArray entries = QCryptographicHash::hash(projectEntries(project, false).values().join(),
                                                        QCryptographicHash::Sha1);
    change(project);
    // The change is one that a save writes...
    QVERIFY(QCryptographicHash::hash(projectEntries(project, false).values().join(), QCryptographicHash::Sha1)
            != entries);
    // ...and the digest sees it.
    QVERIFY(store.contentHash() != before);
}

// A project read back from its file has the digest it had when it was saved.
void TestProjectStore::digestSameAfterSaveAndReload()
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Digest"));
    fillDrawn(project);
    // A picture of several pieces of the digest.
    const QPointer<SpriteBank> bank = project->spriteBanks().first();
    // Sprites 1 to 63 are added and drawn, 64 in all, each with its own pattern.
    for (int i = 1; i < 64; ++i) {
        bank->addSprite(false);
        bank->setImage(i, Fixture::pattern(16, 16, i, 16));
    }
    // A picture without a palette whose colour table is short: the reader
    // makes it whole.
    const QPointer<Image> own = project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Own"), QUuid());
    QImage shortTable = Fixture::pattern(256, 192, 8, 16);
    // Keeps only the first 16 colours of the table, a table shorter than the 256 an eight-bit
    // picture can index.
    shortTable.setColorTable(shortTable.colorTable().mid(0, 16));
    QVERIFY(own->setImage(shortTable));
    const QByteArray digest = store.contentHash();
    const QString path = _dir.filePath(QStringLiteral("reload.lumivex"));
    QVERIFY(store.saveAs(path));
    // The save itself leaves the digest as it was.
    QCOMPARE(store.contentHash(), digest);

    ProjectStore loaded;
    loaded.create(QStringLiteral("loading..."));
    QVERIFY(loaded.load(path));
    // The loaded project, its colour table made whole by the reader, still digests to the value
    // taken before saving.
    QCOMPARE(loaded.contentHash(), digest);
}

void TestProjectStore::createWithDefaultPalette()
{
    ProjectStore store;
    Project *plain = store.create(QStringLiteral("Plain"));
    QCOMPARE(plain->name(), QStringLiteral("Plain"));
    QVERIFY(plain->palettes().isEmpty());
    // The store owns the project it creates, as the QObject parent.
    QCOMPARE(plain->parent(), &store);

    const QPointer<Project> old = plain;
    // A second create replaces the first project; the QPointer to the old one going null shows it
    // was deleted.
    Project *project = store.create(QStringLiteral("Standard"), true);
    QVERIFY(!old);
    QCOMPARE(project->palettes().size(), 1);
    const QPointer<Palette> palette = project->palettes().first();
    QCOMPARE(palette->name(), QStringLiteral("Standard Next"));
    // The default palette also becomes the scratch palette.
    QCOMPARE(project->scratchPaletteId(), palette->id());
    Palette defaults;
    defaults.setDefaultColours();
    // Compares every colour with a palette set to the defaults, raw value by raw value.
    for (int i = 0; i < Palette::ColourCount; ++i)
        QCOMPARE(palette->raw(i), defaults.raw(i));
}

void TestProjectStore::closeKeepsAPathWithoutProject()
{
    ProjectStore store;
    // With no project, close keeps the file name.
    store.setFileName(QStringLiteral("/somewhere/a.lumivex"));
    store.close();
    QCOMPARE(store.fileName(), QStringLiteral("/somewhere/a.lumivex"));
    store.create(QStringLiteral("x"));
    store.setFileName(QStringLiteral("/somewhere/a.lumivex"));
    // With a project, close clears the file name and removes the project, after which save has
    // nothing to write and fails.
    store.close();
    QVERIFY(store.fileName().isEmpty());
    QVERIFY(!store.project());
    QVERIFY(!store.save(false));
}

void TestProjectStore::backupKeepsThePreviousFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.lumivex"));
    // The backup sits beside the file, named after it with ".bak" added.
    const QString backup = path + QStringLiteral(".bak");
    ProjectStore store;
    Project *project = store.create(QStringLiteral("First"));
    store.setFileName(path);

    // Nothing to back up yet: the save still succeeds and makes no ".bak".
    QSignalSpy errors(&store, &ProjectStore::saveError);
    QSignalSpy warnings(&store, &ProjectStore::saveWarning);
    // The first save of this path finds no old file, so it makes no backup and succeeds anyway.
    QVERIFY(store.save(true));
    QVERIFY(!QFile::exists(backup));
    const QByteArray first = readFile(path);

    project->setName(QStringLiteral("Second"));
    // A stale backup is there before the second save, which must replace it with the file as it
    // was before that save.
    QVERIFY(writeFile(backup, QByteArray("an older backup")));
    QVERIFY(store.save(true));
    QCOMPARE(readFile(backup), first);
    const QByteArray second = readFile(path);
    QVERIFY(second != first);

    // A save without backup leaves the backup alone.
    project->setName(QStringLiteral("Third"));
    QVERIFY(store.save(false));
    QCOMPARE(readFile(backup), first);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(warnings.size(), 0);
    // Only the file and its backup remain: no temporaries were left behind by any of the three
    // saves.
    QCOMPARE(folderContents(dir.path()), QStringList({QStringLiteral("b.lumivex"), QStringLiteral("b.lumivex.bak")}));

    ProjectStore check;
    check.create(QStringLiteral("loading..."));
    QVERIFY(check.load(backup));
    // The backup is itself a whole project file, holding the name from the first save.
    QCOMPARE(check.project()->name(), QStringLiteral("First"));
}

void TestProjectStore::failedSavesLeaveTheOldFile_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("message");
    // All three situations give the same message; the details tell them apart.
    QTest::newRow("missing folder") << QStringLiteral("missing") << QStringLiteral("Could not create the project file");
    QTest::newRow("read-only folder") << QStringLiteral("read-only")
                                      << QStringLiteral("Could not create the project file");
    QTest::newRow("path is a folder") << QStringLiteral("folder")
                                      << QStringLiteral("Could not create the project file");
}

void TestProjectStore::failedSavesLeaveTheOldFile()
{
    QFETCH(QString, where);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path;
    QByteArray old;
    if (where == QLatin1String("missing")) {
        // The parent folder "gone" does not exist.
        path = dir.filePath(QStringLiteral("gone/a.lumivex"));
    } else if (where == QLatin1String("read-only")) {
        path = dir.filePath(QStringLiteral("a.lumivex"));
        old = "the user's old project";
        QVERIFY(writeFile(path, old));
        QVERIFY(writeFile(path + QStringLiteral(".bak"), "the user's old backup"));
        // Owner may read and enter the folder but not write in it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        // If writing still works, the process has rights that ignore folder permissions; the
        // folder is made writable again so the QTemporaryDir can be removed, and the case is
        // skipped.
        if (writeFile(dir.filePath(QStringLiteral("probe")), "x")) {
            QFile::remove(dir.filePath(QStringLiteral("probe")));
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("running with rights that ignore folder permissions");
        }
    } else {
        path = dir.filePath(QStringLiteral("a.lumivex"));
        // The path is a folder holding a file, which a save must not replace or empty.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a.lumivex")));
        QVERIFY(writeFile(path + QStringLiteral("/inside"), "kept"));
    }
    // The folder's files before the saves, against which the end compares to show nothing was
    // added.
    const QStringList before = folderContents(dir.path());

    ProjectStore store;
    store.create(QStringLiteral("Doomed"));
    QSignalSpy errors(&store, &ProjectStore::saveError);
    QSignalSpy messages(&store, &ProjectStore::showMessage);
    store.setFileName(path);
    // save(true) would also make a backup; neither it nor the save happens.
    QVERIFY(!store.save(true));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    // No success message goes out on failure.
    QCOMPARE(messages.size(), 0);
    QCOMPARE(store.fileName(), path);
    // After a failed saveAs the file name is cleared, while a failed save keeps it.
    QVERIFY(!store.saveAs(path));
    QVERIFY(store.fileName().isEmpty());
    QCOMPARE(errors.size(), 2);

    if (where == QLatin1String("read-only")) {
        // Permissions are restored first so the old files can be read and the folder later
        // removed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readFile(path), old);
        QCOMPARE(readFile(path + QStringLiteral(".bak")), QByteArray("the user's old backup"));
    }
    if (where == QLatin1String("folder"))
        QCOMPARE(readFile(path + QStringLiteral("/inside")), QByteArray("kept"));
    QCOMPARE(folderContents(dir.path()), before);
}

// A file the user may not write is never replaced, not even by the
// administrator, whom the system lets write anything: one of the file's write
// permissions must name them.
void TestProjectStore::filesTheUserMayNotWrite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("own read-only file, Save") << "own read-only" << false;
    QTest::newRow("own read-only file, Save As") << "own read-only" << true;
    QTest::newRow("another user's file in a shared folder") << "another user's" << true;
    QTest::newRow("another user's backup") << "another user's backup" << false;
}

void TestProjectStore::filesTheUserMayNotWrite()
{
    QFETCH(QString, file);
    QFETCH(bool, saveAs);
    QTemporaryDir dir;
    // 0x7777 sets every read, write and execute flag Qt knows for owner, user, group and others,
    // making a folder anyone could write in.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    const QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    const QString backup = path + QStringLiteral(".bak");
    ProjectStore owner;
    owner.create(QStringLiteral("Theirs"));
    QVERIFY(owner.saveAs(path));
    QVERIFY(writeFile(backup, "their backup"));
    const QByteArray old = readFile(path);
    // The file given away or made read-only: the backup in one case, the project file in the
    // others.
    const QString guarded = file == QLatin1String("another user's backup") ? backup : path;
    if (file == QLatin1String("own read-only")) {
        // Read bits only, for owner, group and others alike.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    } else if (::chown(QFile::encodeName(guarded).constData(), 65534, 65534) != 0) {
        QSKIP("the test cannot give a file to another user");
    }
    // Recorded so the end can check the save did not change the guarded file's permissions.
    const QFileDevice::Permissions permissions = QFileInfo(guarded).permissions();

    ProjectStore store;
    store.create(QStringLiteral("Mine"));
    store.setFileName(path);
    QSignalSpy errors(&store, &ProjectStore::saveError);
    QSignalSpy warnings(&store, &ProjectStore::saveWarning);
    if (file == QLatin1String("another user's backup")) {
        // The save goes on without the backup it may not replace, and says so.
        QVERIFY(store.save(true));
        // The project is written despite the backup, but the backup keeps its old bytes.
        QCOMPARE(projectNameIn(path), QStringLiteral("Mine"));
        QCOMPARE(readFile(backup), QByteArray("their backup"));
        QCOMPARE(errors.size(), 0);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("The project was saved, but no backup was made"));
        // The details name the backup by file name, give the system's cause, say that the replaced
        // version is lost, and end with the file.
        QCOMPARE(warnings.at(0).at(1).toString(),
                 QStringLiteral("You may not replace castle.lumivex.bak: Permission denied.\nThe version this save "
                                "replaced is not kept anywhere; castle.lumivex.bak holds an older one.\nFile: %1")
                     .arg(path));
    } else {
        // Both Save and Save As refuse before anything is written.
        QVERIFY(saveAs ? !store.saveAs(path) : !store.save(true));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("You may not write to the project file"));
        QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("Permission denied\nFile: %1").arg(path));
        QCOMPARE(readFile(path), old);
        QCOMPARE(readFile(backup), QByteArray("their backup"));
        // Save keeps the file name; Save As clears it, as in failedSavesLeaveTheOldFile.
        QCOMPARE(store.fileName(), saveAs ? QString() : path);
    }
    QCOMPARE(QFileInfo(guarded).permissions(), permissions);
    // No temporary file is left beside the two the test made.
    QCOMPARE(folderContents(dir.path()), QStringList({QStringLiteral("castle.lumivex"), QStringLiteral("castle.lumivex.bak")}));
}

// Beside the message, the details give the cause as the system says it, and
// the file.
void TestProjectStore::failuresSayWhy_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cause");
    QTest::newRow("open a missing file") << "missing file" << "Invalid project file" << "No such file or directory";
    QTest::newRow("open a file that is no archive") << "not an archive" << "Invalid project file"
                                                    << "Not a zip archive";
    // The details are checked with contains, so "/gone does not exist." matches the full path of
    // the missing folder.
    QTest::newRow("save into a missing folder") << "missing folder" << "Could not create the project file"
                                                << "/gone does not exist.";
    QTest::newRow("open from a missing folder") << "missing folder open" << "Invalid project file"
                                                << "/gone does not exist.";
    const QString loop = QStringLiteral("The path goes round a loop of symbolic links.");
    QTest::newRow("open a loop of links") << "loop" << "Invalid project file" << loop;
    QTest::newRow("save onto a loop of links") << "loop save" << "Could not create the project file" << loop;
    QTest::newRow("save into a folder that is a loop of links") << "loop folder save"
                                                                << "Could not create the project file" << loop;
    // Also matched with contains: the details carry the full path ending in notes.txt.
    const QString file = QStringLiteral("/notes.txt is a file, not a folder.");
    QTest::newRow("open below a file") << "file as folder" << "Invalid project file" << file;
    QTest::newRow("save below a file") << "file as folder save" << "Could not create the project file" << file;
    QTest::newRow("save onto a full disk") << "full disk" << "Could not finish writing the project file"
                                           << "File too large";
    // Opening one as a file would wait for good, or read from a device.
    QTest::newRow("open a named pipe") << "named pipe" << "Invalid project file" << "It is a named pipe, not a file.";
    QTest::newRow("open a device") << "device" << "Invalid project file" << "It is a device, not a file.";
    QTest::newRow("open a folder") << "folder" << "Invalid project file" << "It is a folder, not a file.";
    QTest::newRow("open a socket") << "socket" << "Invalid project file" << "It is a socket, not a file.";
}

void TestProjectStore::failuresSayWhy()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Castle"));
    QSignalSpy loadErrors(&store, &ProjectStore::loadError);
    QSignalSpy saveErrors(&store, &ProjectStore::saveError);
    // Owning the pipe here keeps it alive until the end of the test.
    std::unique_ptr<NamedPipe> pipe;

    if (situation == QLatin1String("missing file")) {
        QVERIFY(!store.load(path));
    } else if (situation == QLatin1String("named pipe")) {
        pipe = std::make_unique<NamedPipe>(path);
        QVERIFY(pipe->isMade());
        QVERIFY(!store.load(path));
        // The load must have refused the pipe without opening it in a way that waits for a writer.
        QVERIFY2(!pipe->readerWaited(), "The pipe was opened waiting for a writer.");
    } else if (situation == QLatin1String("device")) {
        // /dev/zero is a device file on Linux and BSD systems.
        path = QStringLiteral("/dev/zero");
        QVERIFY(!store.load(path));
    } else if (situation == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("castle.lumivex")));
        QVERIFY(!store.load(path));
    } else if (situation == QLatin1String("socket")) {
        // A bound Unix socket puts a socket file at the path.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socket >= 0);
        // The socket is closed however the test leaves this block; the socket file stays and goes
        // with the folder.
        const auto closeSocket = qScopeGuard([socket] { ::close(socket); });
        // Zero-filled, so the path copied below without its terminating null is still terminated.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The name must be shorter than sun_path to leave room for that null.
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        QVERIFY(!store.load(path));
    } else if (situation == QLatin1String("not an archive")) {
        QVERIFY(writeFile(path, "just some text"));
        QVERIFY(!store.load(path));
    } else if (situation.startsWith(QLatin1String("missing folder"))) {
        path = dir.filePath(QStringLiteral("gone/castle.lumivex"));
        QVERIFY(situation.endsWith(QLatin1String("open")) ? !store.load(path) : !store.saveAs(path));
    } else if (situation.startsWith(QLatin1String("loop")) || situation.startsWith(QLatin1String("file as folder"))) {
        // one links to two and two to one, a loop the system cannot resolve.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("two")), dir.filePath(QStringLiteral("one"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("one")), dir.filePath(QStringLiteral("two"))));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.txt")), "not a folder"));
        if (situation == QLatin1String("loop") || situation == QLatin1String("loop save"))
            path = dir.filePath(QStringLiteral("one"));
        else if (situation == QLatin1String("loop folder save"))
            path = dir.filePath(QStringLiteral("one/castle.lumivex"));
        else
            path = dir.filePath(QStringLiteral("notes.txt/castle.lumivex"));
        QVERIFY(situation.endsWith(QLatin1String("save")) ? !store.saveAs(path) : !store.load(path));
        // The looping links are not listed as files, so notes.txt alone remaining shows that the
        // failed call left nothing behind.
        QCOMPARE(folderContents(dir.path()), QStringList({QStringLiteral("notes.txt")}));
    } else {
        // A disk that takes no more than a small file, the way a full one does.
        QImage noise(1024, 1024, QImage::Format_Indexed8);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.scanLine(y)[x] = uchar(QRandomGenerator::global()->generate());
        }
        project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Noise"), QUuid())->setImage(noise);
        rlimit previous;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        // 64 x 1024 = 65,536 bytes is the most any file of this process may grow to.
        small.rlim_cur = 64 * 1024;
        // Ignoring SIGXFSZ makes a write past the limit fail with "File too large" instead of
        // killing the process.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = store.saveAs(path);
        // The limit and the handler are restored before any check, since a failing QVERIFY returns
        // from the test.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, handler);
        QVERIFY(!saved);
        // The failed save leaves no file at all, not even a truncated temporary.
        QCOMPARE(folderContents(dir.path()), QStringList());
    }

    // Whichever spy got the signal holds the error; together they must have exactly one.
    QSignalSpy &errors = loadErrors.isEmpty() ? saveErrors : loadErrors;
    QCOMPARE(loadErrors.size() + saveErrors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    const QString details = errors.at(0).at(1).toString();
    QVERIFY2(details.contains(cause), qPrintable(details));
    // The details always name the file, here the path as passed to the call.
    QVERIFY2(details.contains(QStringLiteral("File: ") + path), qPrintable(details));
}

// A kill at any moment of a save leaves a whole project at the path, the old
// one until the single rename that puts the new one there; the next save
// clears what the stopped one left, and only that.
void TestProjectStore::saveStoppedAtEveryStep_data()
{
    using Step = ProjectStore::SaveStep;
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("atPath");
    QTest::addColumn<QString>("inBackup");
    // atPath and inBackup are the project names expected at the path and in the backup after a
    // save stopped at that step: the backup still holds Oldest until BackupMade, and the path
    // holds New only from Replaced on.
    QTest::newRow("temporary created") << int(Step::TemporaryCreated) << "Old" << "Oldest";
    QTest::newRow("libzip writing") << int(Step::ArchiveWriting) << "Old" << "Oldest";
    QTest::newRow("archive written") << int(Step::ArchiveWritten) << "Old" << "Oldest";
    QTest::newRow("temporary on disk") << int(Step::TemporarySynced) << "Old" << "Oldest";
    QTest::newRow("backup linked") << int(Step::BackupLinked) << "Old" << "Oldest";
    QTest::newRow("backup made") << int(Step::BackupMade) << "Old" << "Old";
    QTest::newRow("replaced") << int(Step::Replaced) << "New" << "Old";
}

void TestProjectStore::saveStoppedAtEveryStep()
{
    using Step = ProjectStore::SaveStep;
    QFETCH(int, step);
    QFETCH(QString, atPath);
    QFETCH(QString, inBackup);
    QTemporaryDir dir;
    QTemporaryDir snapshot;
    const QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    const QString backup = path + QStringLiteral(".bak");

    ProjectStore store;
    Project *project = store.create(QStringLiteral("Oldest"));
    fillOneOfEach(project);
    // The first save as Oldest makes no backup; the next save of Old below backs Oldest up.
    QVERIFY(store.saveAs(path));
    project->setName(QStringLiteral("Old"));
    QList<int> steps;
    // This hook only records the steps and lets the save go on.
    store.setSaveStepHook([&steps](Step reached) {
        steps << int(reached);
        return true;
    });
    QVERIFY(store.save(true));
    // A whole save passes the seven steps 0 to 6 once each, in order.
    QCOMPARE(steps, QList<int>({0, 1, 2, 3, 4, 5, 6}));

    // Names that only look like those a save makes, and a folder of that name.
    const QStringList strangers = {
        QStringLiteral("castle.lumivex.0123abcd.saving.tmp"), QStringLiteral("castle.lumivex.0123ABCD.saving"),
        QStringLiteral("castle.lumivex.0123abc.saving"),      QStringLiteral("castle.lumivex.0123abcd.saving.abcdefg"),
        QStringLiteral("other.lumivex.0123abcd.saving"),      QStringLiteral("castle.lumivex.bak.0123abcd.saving"),
        QStringLiteral("xcastle.lumivex.0123abcd.saving"),    QStringLiteral("castle.lumivex.0123abcd.saving.ab.def"),
    };
    for (const QString &name : strangers)
        QVERIFY(writeFile(dir.filePath(name), name.toUtf8()));
    // A folder with a temporary's exact form of name must survive too, as only files count.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("castle.lumivex.89abcdef.saving")));
    QStringList untouched = strangers;
    untouched << QStringLiteral("castle.lumivex") << QStringLiteral("castle.lumivex.bak");
    untouched.sort();

    // libzip removes its temporary file when the writing is cancelled; a kill
    // would not, so the test keeps what was on disk at that moment.
    project->setName(QStringLiteral("New"));
    QStringList libzipFiles;
    // At the chosen step the hook copies every file in the folder to the snapshot, notes libzip's
    // own temporary, and stops the save by returning false.
    store.setSaveStepHook([&](Step reached) {
        if (int(reached) != step)
            return true;
        for (const QString &name : folderContents(dir.path())) {
            QFile::copy(dir.filePath(name), snapshot.filePath(name));
            // libzip's temporary is the save's ".saving" name with six letters or digits appended.
            if (QRegularExpression(QStringLiteral(R"(^castle\.lumivex\.[0-9a-f]{8}\.saving\.[A-Za-z0-9]{6}$)"))
                    .match(name)
                    .hasMatch())
                libzipFiles << name;
        }
        return false;
    });
    QVERIFY(!store.save(true));
    // Puts back what the cancelled save removed on its way out, so the folder looks as a kill at
    // that step would leave it.
    for (const QString &name : folderContents(snapshot.path())) {
        if (!QFile::exists(dir.filePath(name)))
            QVERIFY(QFile::copy(snapshot.filePath(name), dir.filePath(name)));
    }
    if (step == int(Step::ArchiveWriting))
        QCOMPARE(libzipFiles.size(), 1);

    QCOMPARE(projectNameIn(path), atPath);
    QCOMPARE(projectNameIn(backup), inBackup);
    // Before the final rename the stopped save has left at least one file beyond the expected
    // ones.
    if (step < int(Step::Replaced))
        QVERIFY(folderContents(dir.path()).size() > untouched.size());

    // The next run of the program saves the same file.
    ProjectStore next;
    next.create(QStringLiteral("loading..."));
    QVERIFY(next.load(path));
    next.project()->setName(QStringLiteral("Next"));
    QVERIFY(next.save(true));
    // The next save clears what the stopped one left, and only that: the strangers, the file and
    // its backup remain.
    QCOMPARE(folderContents(dir.path()), untouched);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("castle.lumivex.89abcdef.saving"))).isDir());
    QCOMPARE(projectNameIn(path), QStringLiteral("Next"));
    // The next save backs up whatever stood at the path, so the backup holds atPath.
    QCOMPARE(projectNameIn(backup), atPath);
}

// A project only its owner may read stays so: the temporary files a save
// writes, libzip's among them, and the backup have its permissions from their
// first byte, whatever the umask, at every step a save can be stopped at.
void TestProjectStore::privateProjectStaysPrivate_data()
{
    using Step = ProjectStore::SaveStep;
    QTest::addColumn<int>("step");
    // -1 runs the whole save without stopping.
    QTest::newRow("whole save") << -1;
    QTest::newRow("temporary created") << int(Step::TemporaryCreated);
    QTest::newRow("libzip writing") << int(Step::ArchiveWriting);
    QTest::newRow("archive written") << int(Step::ArchiveWritten);
    QTest::newRow("temporary on disk") << int(Step::TemporarySynced);
    QTest::newRow("backup linked") << int(Step::BackupLinked);
    QTest::newRow("backup made") << int(Step::BackupMade);
    QTest::newRow("replaced") << int(Step::Replaced);
}

void TestProjectStore::privateProjectStaysPrivate()
{
    using Step = ProjectStore::SaveStep;
    QFETCH(int, step);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.lumivex"));
    // A umask of 022 would give group and others read access to new files; a save that relied on
    // it would open the private project.
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });

    ProjectStore store;
    Project *project = store.create(QStringLiteral("Secret"));
    fillOneOfEach(project);
    QVERIFY(store.saveAs(path));
    // 0600: only the owner may read or write.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // A save with backup before the hook is set makes the backup, which must be private too.
    QVERIFY(store.save(true));
    QCOMPARE(openToOthers(dir.path()), QStringList());

    QStringList seen;
    QStringList open;
    store.setSaveStepHook([&](Step reached) {
        seen << folderContents(dir.path());
        open << openToOthers(dir.path());
        // Collects, at every step reached, the folder's files and those open to others, then stops
        // the save at the chosen step; with -1 it never stops.
        return int(reached) != step;
    });
    project->setName(QStringLiteral("Still secret"));
    // The save succeeds only in the -1 row.
    QCOMPARE(store.save(true), step < 0);
    QCOMPARE(open, QStringList());
    QCOMPARE(openToOthers(dir.path()), QStringList());
    // The hook saw the temporary files, or it proved nothing.
    QVERIFY(seen.filter(QRegularExpression(QStringLiteral(R"(\.saving$)"))).size() > 0);
    // Only when libzip is writing, or in a whole save that passes that step, is libzip's own
    // temporary expected.
    if (step < 0 || step == int(Step::ArchiveWriting))
        QVERIFY(seen.filter(QRegularExpression(QStringLiteral(R"(\.saving\.[A-Za-z0-9]{6}$)"))).size() > 0);
    // The 0x7077 mask keeps Qt's owner, group and other bits and drops its user bits, which depend
    // on which user runs the test.
    QCOMPARE(QFileInfo(path).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A project shared with the members of one group stays so: the new file and
// the backup are in that group with its permissions, and no file the save
// writes on the way is open to another group, at every step it can be
// stopped at.
void TestProjectStore::groupIsKept_data()
{
    privateProjectStaysPrivate_data();
}

void TestProjectStore::groupIsKept()
{
    using Step = ProjectStore::SaveStep;
    QFETCH(int, step);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.lumivex"));
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Shared"));
    fillOneOfEach(project);
    QVERIFY(store.saveAs(path));
    // Picks a group that is not the process's effective group, so keeping it cannot happen by
    // chance.
    const gid_t group = ::getegid() == 65534 ? 65533 : 65534;
    // Changing a file's group needs membership or rights the test may lack; it skips then.
    if (::chown(QFile::encodeName(path).constData(), uid_t(-1), group) != 0)
        QSKIP("the test cannot give a file to another group");
    constexpr QFileDevice::Permissions shared =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    // Read and write for owner and group, none for others.
    QVERIFY(QFile::setPermissions(path, shared));

    QStringList open;
    // At every step, records files open outside that group, then stops the save at the chosen
    // step.
    store.setSaveStepHook([&](Step reached) {
        open << openOutsideGroup(dir.path(), group);
        return int(reached) != step;
    });
    project->setName(QStringLiteral("Still shared"));
    QCOMPARE(store.save(true), step < 0);
    QCOMPARE(open, QStringList());
    QCOMPARE(openOutsideGroup(dir.path(), group), QStringList());
    QCOMPARE(groupOf(path), group);
    QCOMPARE(QFileInfo(path).permissions() & 0x7077, shared);
    // The path holds the new project only once the Replaced step has passed; before that the old
    // one stays.
    QCOMPARE(projectNameIn(path), step < 0 || step >= int(Step::Replaced) ? QStringLiteral("Still shared")
                                                                            : QStringLiteral("Shared"));
    // The backup exists in the new group's form only after a whole save.
    if (step < 0)
        QCOMPARE(groupOf(path + QStringLiteral(".bak")), group);
}

// Another program saves the same project while this one is at each step of
// its save: both saves complete, neither takes the other's files, and the path
// holds a whole project, the one saved last.
void TestProjectStore::anotherSaveAtEveryStep_data()
{
    using Step = ProjectStore::SaveStep;
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("last");
    QTest::newRow("temporary created") << int(Step::TemporaryCreated) << "Mine";
    QTest::newRow("libzip writing") << int(Step::ArchiveWriting) << "Mine";
    QTest::newRow("archive written") << int(Step::ArchiveWritten) << "Mine";
    QTest::newRow("temporary on disk") << int(Step::TemporarySynced) << "Mine";
    QTest::newRow("backup linked") << int(Step::BackupLinked) << "Mine";
    QTest::newRow("backup made") << int(Step::BackupMade) << "Mine";
    // From Replaced on, their save runs after mine has put my file in place, so theirs is the
    // last.
    QTest::newRow("replaced") << int(Step::Replaced) << "Theirs";
}

void TestProjectStore::anotherSaveAtEveryStep()
{
    using Step = ProjectStore::SaveStep;
    QFETCH(int, step);
    QFETCH(QString, last);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    ProjectStore theirs;
    fillOneOfEach(theirs.create(QStringLiteral("Theirs")));
    QVERIFY(theirs.saveAs(path));
    ProjectStore mine;
    fillOneOfEach(mine.create(QStringLiteral("Mine")));
    mine.setFileName(path);

    QSignalSpy theirErrors(&theirs, &ProjectStore::saveError);
    QSignalSpy myErrors(&mine, &ProjectStore::saveError);
    bool theySaved = false;
    // At the chosen step, their whole save runs inside mine, on this thread, before mine goes on.
    mine.setSaveStepHook([&](Step reached) {
        if (int(reached) == step)
            theySaved = theirs.save(true);
        return true;
    });
    QVERIFY(mine.save(true));
    QVERIFY(theySaved);
    QCOMPARE(myErrors.size(), 0);
    QCOMPARE(theirErrors.size(), 0);
    QCOMPARE(projectNameIn(path), last);
    // The backup is a whole project too, whichever save made it.
    QVERIFY(!projectNameIn(path + QStringLiteral(".bak")).startsWith(QLatin1String("not loaded")));
    QCOMPARE(folderContents(dir.path()),
             QStringList({QStringLiteral("castle.lumivex"), QStringLiteral("castle.lumivex.bak")}));
}

// A save that finds the folder held by a clean-up that does not end fails
// saying why, rather than waiting for ever or writing unguarded.
void TestProjectStore::saveWaitsForAClearUpOnlySoLong()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    ProjectStore store;
    store.create(QStringLiteral("Castle"));
    QVERIFY(store.saveAs(path));
    const QByteArray old = readFile(path);
    QSignalSpy errors(&store, &ProjectStore::saveError);
    {
        // Holds the folder exclusively, as a clear-up would, for as long as this block lasts.
        const SaveFolderLock clearUp(dir.path(), SaveFolderLock::Mode::Exclusive);
        QCOMPARE(clearUp.state(), SaveFolderLock::State::Held);
        QVERIFY(!store.save(true));
    }
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Could not create the project file"));
    // The details begin by naming the folder's clear-up as the cause.
    QVERIFY(errors.at(0).at(1).toString().startsWith(QStringLiteral("Another program is clearing up the project's folder.")));
    QCOMPARE(readFile(path), old);
    // Once the lock is gone, saving works again.
    QVERIFY(store.save(true));
}

// Where the folder cannot be locked, only files untouched for a long while
// count as left by a save that was killed.
void TestProjectStore::orphansByAgeWhereFoldersCannotBeLocked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    const QString leftover = path + QStringLiteral(".0123abcd.saving");
    QVERIFY(writeFile(leftover, "half a project"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // With a cutoff OrphanAgeSeconds ago, a file written just now is too new to count.
    QCOMPARE(leftoverTemporaries(path, now.addSecs(-OrphanAgeSeconds)), QStringList());
    // With a cutoff a minute ahead, the file is older than it and counts.
    QCOMPARE(leftoverTemporaries(path, now.addSecs(60)), QStringList({leftover}));
    // Called with the path alone, the leftover in this fresh folder is found as well.
    QCOMPARE(leftoverTemporaries(path), QStringList({leftover}));
}

// Two savers race on one file, round after round: every save completes, and
// after each round the file is a whole project and nothing is left beside it.
void TestProjectStore::savesRacingFromTwoThreads()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    {
        ProjectStore first;
        fillOneOfEach(first.create(QStringLiteral("First")));
        QVERIFY(first.saveAs(path));
    }
    // 40 rounds of two saves racing.
    constexpr int Rounds = 40;
    // start has 2 parties, the two savers, so their saves begin together; done has 3, adding the
    // main thread that inspects the folder.
    std::barrier start(2);
    std::barrier done(3);
    // Counted atomically, as both threads add to it.
    QAtomicInt failures;
    QStringList reasons;
    // saveError is emitted on both saver threads, so the list is written under a lock.
    QMutex reasonsLock;
    auto saver = [&](const QString &name) {
        ProjectStore store;
        fillOneOfEach(store.create(name));
        store.setFileName(path);
        // The store is the context object, living on the saver's thread, so the lambda runs there
        // at once.
        QObject::connect(&store, &ProjectStore::saveError, &store, [&](const QString &message, const QString &details) {
            const QMutexLocker locker(&reasonsLock);
            reasons << message + QLatin1Char(' ') + details;
        });
        for (int round = 0; round < Rounds; ++round) {
            start.arrive_and_wait();
            if (!store.save(true))
                failures.fetchAndAddRelaxed(1);
            // The first wait ends the round's saves; the main thread then inspects the folder; the
            // second wait keeps the savers from starting the next round until that is done.
            done.arrive_and_wait();
            done.arrive_and_wait();
        }
    };
    std::thread first(saver, QStringLiteral("First"));
    std::thread second(saver, QStringLiteral("Second"));
    QStringList rounds;
    for (int round = 0; round < Rounds; ++round) {
        done.arrive_and_wait();
        // Read while both savers wait on the second barrier, so no save is in progress.
        const QString name = projectNameIn(path);
        const QStringList files = folderContents(dir.path());
        // Anything but a whole project of one of the two names is noted with its round.
        if (name != QLatin1String("First") && name != QLatin1String("Second"))
            rounds << QStringLiteral("round %1: %2").arg(round).arg(name);
        if (files != QStringList({QStringLiteral("castle.lumivex"), QStringLiteral("castle.lumivex.bak")}))
            rounds << QStringLiteral("round %1: %2").arg(round).arg(files.join(QLatin1Char(' ')));
        done.arrive_and_wait();
    }
    first.join();
    second.join();
    QVERIFY2(failures.loadRelaxed() == 0, qPrintable(reasons.join(QLatin1Char('\n'))));
    QVERIFY2(rounds.isEmpty(), qPrintable(rounds.join(QLatin1Char('\n'))));
}

// Where the old file cannot get a second name (here: another file system),
// the backup is a copy, and nothing is written through a name already taken.
void TestProjectStore::backupCopyWhereLinksFail()
{
    QTemporaryDir dir;
    // /dev/shm is a separate, memory-backed file system, and a hard link cannot cross file
    // systems, so linkOrCopy has to copy.
    QTemporaryDir other(QStringLiteral("/dev/shm/lumivex-XXXXXX"));
    if (!other.isValid())
        QSKIP("no second file system at /dev/shm");
    const QString from = other.filePath(QStringLiteral("a.lumivex"));
    const QString to = dir.filePath(QStringLiteral("a.lumivex.0123abcd.saving"));
    // 3 << 20 = 3,145,728 bytes, with byte 5 differing from the rest so a copy of the wrong data
    // would show.
    QByteArray bytes(3 << 20, 'p');
    bytes[5] = 'q';
    QVERIFY(writeFile(from, bytes));
    // The copy of a private file is made private, not left to the umask.
    QVERIFY(QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // With umask 022 a fresh copy would be readable by group and others; the check below shows the
    // copy takes the source's private permissions.
    const mode_t umaskBefore = ::umask(022);
    QString error;
    const bool copied = linkOrCopy(from, to, &error);
    ::umask(umaskBefore);
    QVERIFY(copied);
    QCOMPARE(readFile(to), bytes);
    QCOMPARE(readFile(from), bytes);
    QCOMPARE(QFileInfo(to).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The destination now exists; linkOrCopy must refuse it, report an error and leave its bytes
    // as they were.
    QVERIFY(writeFile(to, "taken"));
    QVERIFY(!linkOrCopy(from, to, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(to), QByteArray("taken"));
}

void TestProjectStore::saveRefusesDocumentsThatCannotBeEncoded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.lumivex"));
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Project"));
    QVERIFY(store.saveAs(path));
    const QByteArray old = readFile(path);
    QVERIFY(writeFile(path + QStringLiteral(".bak"), "old backup"));

    // An image of a mode it cannot hold has no pixels to encode.
    auto *broken = new Image(Lumivex::ImageMode(7), project);
    project->addImage(broken);
    QSignalSpy errors(&store, &ProjectStore::saveError);
    QVERIFY(!store.save(true));
    QCOMPARE(errors.size(), 1);
    // The message names the entry that could not be encoded.
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Could not write images/%1.png").arg(Fixture::id(broken->id())));
    QCOMPARE(readFile(path), old);
    QCOMPARE(readFile(path + QStringLiteral(".bak")), QByteArray("old backup"));
    // The failed save leaves the file, the backup and the folder as they were.
    QCOMPARE(folderContents(dir.path()), QStringList({QStringLiteral("a.lumivex"), QStringLiteral("a.lumivex.bak")}));
}

void TestProjectStore::notAnArchiveKeepsTheEmptyProject()
{
    const QString path = _dir.filePath(QStringLiteral("text.lumivex"));
    QVERIFY(writeFile(path, "this is not a zip archive at all"));
    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QSignalSpy errors(&store, &ProjectStore::loadError);
    // A file that is not an archive fails the load, yet the store keeps its current project,
    // unlike the malformed archives below.
    QVERIFY(!store.load(path));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Invalid project file"));
    QVERIFY(store.project());
    QCOMPARE(store.project()->name(), QStringLiteral("loading..."));
    // The file name stays empty, as the store never adopted the path.
    QVERIFY(store.fileName().isEmpty());

    QVERIFY(!store.load(_dir.filePath(QStringLiteral("no such file.lumivex"))));
    QCOMPARE(errors.size(), 2);
}

void TestProjectStore::malformedFiles_data()
{
    QTest::addColumn<Damage>("damage");

    // Reads the first tile set object out of the description.
    auto tileSetObject = [](Entries &entries) {
        return description(entries).value(QStringLiteral("tilesets")).toArray().first().toObject();
    };
    // Replaces the first element of one array in the description and writes project.json back.
    auto replaceFirst = [](Entries &entries, const QString &key, const QJsonObject &object) {
        QJsonObject root = description(entries);
        QJsonArray array = root.value(key).toArray();
        array[0] = object;
        root.insert(key, array);
        entries.insert(QStringLiteral("project.json"), json(root));
    };
    auto firstOf = [](Entries &entries, const QString &prefix) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (it.key().startsWith(prefix))
                return it.key();
        }
        return QString();
    };

    // The explanation is the first line of the details; rows without one only check the message.
    QTest::newRow("no project.json") << Damage{[](Entries &e, Project *) { e.remove(QStringLiteral("project.json")); },
                                               QStringLiteral("Invalid project file"),
        QStringLiteral("The file holds no project description.")};
    QTest::newRow("empty project.json") << Damage{[](Entries &e, Project *) { e[QStringLiteral("project.json")].clear(); },
                                                  QStringLiteral("Invalid project file")};
    QTest::newRow("broken JSON") << Damage{[](Entries &e, Project *) { e[QStringLiteral("project.json")].chop(40); },
                                           QStringLiteral("Invalid project file")};
    QTest::newRow("JSON that is an array") << Damage{
        [](Entries &e, Project *) { e.insert(QStringLiteral("project.json"), "[1, 2, 3]"); },
        QStringLiteral("Invalid project file"),
        QStringLiteral("The project description is damaged: it is not a JSON object.")};
    QTest::newRow("newer format version") << Damage{
        [](Entries &e, Project *) {
            QJsonObject root = description(e);
            root.insert(QStringLiteral("formatVersion"), 3);
            e.insert(QStringLiteral("project.json"), json(root));
        },
        QStringLiteral("Project file is from a newer version of Lumivex")};
    QTest::newRow("missing strip") << Damage{
        [firstOf](Entries &e, Project *) { e.remove(firstOf(e, QStringLiteral("tileset/"))); },
        QStringLiteral("Failed to load tile set tileImage \"tileset/%1.png\" from project file"),
        QStringLiteral("The tile pictures of tile set \"Tiles\" are missing.")};
    // 8 x 24 holds 3 tiles of 8 x 8, one short of the set's 4.
    QTest::newRow("strip one tile short") << Damage{
        [firstOf](Entries &e, Project *) { e.insert(firstOf(e, QStringLiteral("tileset/")), encodePng(Fixture::pattern(8, 24, 0))); },
        QStringLiteral("Error setting tile set anim - Tiles"),
        QStringLiteral("The tile pictures of tile set \"Tiles\" are damaged or do not hold its 4 tiles.")};
    QTest::newRow("strip not indexed") << Damage{
        [firstOf](Entries &e, Project *) {
            e.insert(firstOf(e, QStringLiteral("tileset/")),
                     encodePng(Fixture::pattern(8, 32, 0).convertToFormat(QImage::Format_RGB32)));
        },
        QStringLiteral("Error setting tile set anim - Tiles")};
    QTest::newRow("huge tile count") << Damage{
        [tileSetObject, replaceFirst](Entries &e, Project *) {
            QJsonObject tiles = tileSetObject(e);
            // The count claims 2,000,000,000 tiles for a strip of 4.
            tiles.insert(QStringLiteral("count"), 2000000000);
            replaceFirst(e, QStringLiteral("tilesets"), tiles);
        },
        QStringLiteral("Error setting tile set anim - Tiles"),
        QStringLiteral("The tile pictures of tile set \"Tiles\" are damaged or do not hold its 2000000000 tiles.")};
    QTest::newRow("missing cell stream") << Damage{
        [firstOf](Entries &e, Project *) { e.remove(firstOf(e, QStringLiteral("tilemap/"))); },
        QStringLiteral("Failed to load tile map anim for map Level"),
        QStringLiteral("The cells of map \"Level\" are missing.")};
    QTest::newRow("cell stream with huge counts") << Damage{
        [firstOf](Entries &e, Project *) {
            // The header gives rows first, then columns, 60,000 x 60,000 = 3,600,000,000 cells,
            // over 32 bytes of data in all.
            QByteArray stream(40, '\0');
            qToBigEndian<qint32>(60000, stream.data());
            qToBigEndian<qint32>(60000, stream.data() + 4);
            e.insert(firstOf(e, QStringLiteral("tilemap/")), stream);
        },
        QStringLiteral("Failed to load tile map anim for map Level"),
        QStringLiteral("The cells of map \"Level\" are cut short.")};
    QTest::newRow("cell stream with negative counts") << Damage{
        [firstOf](Entries &e, Project *) {
            QByteArray stream(8, '\0');
            // Rows -3 and columns -4; the message gives them as width x height, "-4 x -3".
            qToBigEndian<qint32>(-3, stream.data());
            qToBigEndian<qint32>(-4, stream.data() + 4);
            e.insert(firstOf(e, QStringLiteral("tilemap/")), stream);
        },
        QStringLiteral("Failed to load tile map anim for map Level"),
        QStringLiteral("The cells of map \"Level\" give a negative size of -4 x -3.")};
    QTest::newRow("cell stream cut short") << Damage{
        [firstOf](Entries &e, Project *) { e[firstOf(e, QStringLiteral("tilemap/"))].chop(30); },
        QStringLiteral("Failed to load tile map anim for map Level"),
        QStringLiteral("The cells of map \"Level\" are cut short.")};
    QTest::newRow("missing sprite picture") << Damage{
        [firstOf](Entries &e, Project *) { e.remove(firstOf(e, QStringLiteral("sprite/"))); },
        QStringLiteral("Project has a missing sprite anim"),
        QStringLiteral("The sprite pictures of sprite bank \"Hero\" are missing.")};
    QTest::newRow("sprite picture in colour") << Damage{
        [firstOf](Entries &e, Project *) {
            e.insert(firstOf(e, QStringLiteral("sprite/")),
                     encodePng(Fixture::pattern(16, 16, 0).convertToFormat(QImage::Format_RGB32)));
        },
        QStringLiteral("Project has a missing sprite anim")};
    QTest::newRow("sprite picture 17 wide") << Damage{
        [firstOf](Entries &e, Project *) { e.insert(firstOf(e, QStringLiteral("sprite/")), encodePng(Fixture::pattern(17, 16, 0))); },
        QStringLiteral("Project has a missing sprite anim"),
        QStringLiteral("The sprite pictures of sprite bank \"Hero\" are damaged.")};
    QTest::newRow("sprite picture half a sprite") << Damage{
        [firstOf](Entries &e, Project *) { e.insert(firstOf(e, QStringLiteral("sprite/")), encodePng(Fixture::pattern(16, 8, 0))); },
        QStringLiteral("Project has a missing sprite anim")};
    // Taller than the image library reads: the limit is named all the same.
    QTest::newRow("sprite picture of 62,501 sprites") << Damage{
        [firstOf](Entries &e, Project *) {
            // (SpriteBank::MaxCount + 1) x 16 rows; with the 62,500 the message names, 62,501
            // sprites and 1,000,016 rows.
            e.insert(firstOf(e, QStringLiteral("sprite/")),
                     HandMadePng::blankIndexedPng(16, (SpriteBank::MaxCount + 1) * 16));
        },
        QStringLiteral("The sprite bank \"Hero\" holds 62,501 sprites, more than the 62,500 a project file can hold "
                       "in one bank")};
    QTest::newRow("sprite picture not a PNG") << Damage{
        [firstOf](Entries &e, Project *) { e.insert(firstOf(e, QStringLiteral("sprite/")), QByteArray(300, 'x')); },
        QStringLiteral("Project has a missing sprite anim")};
    QTest::newRow("unknown sprite depth") << Damage{
        [replaceFirst](Entries &e, Project *) {
            QJsonObject bank = description(e).value(QStringLiteral("sprites")).toArray().first().toObject();
            bank.insert(QStringLiteral("depth"), 5);
            replaceFirst(e, QStringLiteral("sprites"), bank);
        },
        QStringLiteral("Sprite bank Hero has an unknown colour depth")};
    QTest::newRow("missing image") << Damage{
        [firstOf](Entries &e, Project *) { e.remove(firstOf(e, QStringLiteral("images/"))); },
        QStringLiteral("Failed to load tile image Title"),
        QStringLiteral("The picture of image \"Title\" is missing.")};
    QTest::newRow("image not indexed") << Damage{
        [firstOf](Entries &e, Project *) {
            e.insert(firstOf(e, QStringLiteral("images/")),
                     encodePng(Fixture::pattern(256, 192, 0).convertToFormat(QImage::Format_ARGB32)));
        },
        QStringLiteral("Failed to load tile image Title"),
        QStringLiteral("The picture of image \"Title\" is damaged.")};
    QTest::newRow("image of an unknown type") << Damage{
        [replaceFirst](Entries &e, Project *) {
            QJsonObject image = description(e).value(QStringLiteral("images")).toArray().first().toObject();
            image.insert(QStringLiteral("type"), 9);
            replaceFirst(e, QStringLiteral("images"), image);
        },
        QStringLiteral("Image Title has an unknown type")};
    QTest::newRow("endless animation frames") << Damage{
        [replaceFirst](Entries &e, Project *) {
            QJsonObject blocks = description(e).value(QStringLiteral("mapObjects")).toArray().first().toObject();
            QJsonArray frames;
            // 20,000 frames for one 16 x 16 animation.
            for (int i = 0; i < 20000; ++i)
                frames.append(QJsonObject());
            QJsonObject animation{{QStringLiteral("width"), 16}, {QStringLiteral("height"), 16},
                                  {QStringLiteral("frames"), frames}};
            blocks.insert(QStringLiteral("animations"), QJsonArray{animation});
            replaceFirst(e, QStringLiteral("mapObjects"), blocks);
        },
        QStringLiteral("The project file holds more animation frames than can be loaded")};
}

void TestProjectStore::malformedFiles()
{
    QFETCH(Damage, damage);
    ProjectStore source;
    Project *project = source.create(QStringLiteral("Source"));
    fillOneOfEach(project);
    Entries entries = projectEntries(project, true);
    // The damage edits the entries of the project as a save would write them, before any archive
    // exists.
    damage.apply(entries, project);
    QString message = damage.message;
    // Only a row whose message names an entry carries "%1", filled with the first tile set's id.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(Fixture::id(project->tileSets().first()->id()));

    const QString path = _dir.filePath(QStringLiteral("damaged.lumivex"));
    QVERIFY(Fixture::writeArchive(path, entries));
    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QSignalSpy loaded(&store, &ProjectStore::projectLoad);
    QVERIFY(!store.load(path));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    const QString details = errors.at(0).at(1).toString();
    QVERIFY2(details.startsWith(damage.explanation), qPrintable(details));
    // The details always end with the file's path.
    QVERIFY2(details.endsWith(QStringLiteral("File: ") + path), qPrintable(details));
    QCOMPARE(loaded.size(), 0);
    // A load that fails on the archive's content leaves the store with no project and no file
    // name.
    QVERIFY(!store.project());
    QVERIFY(store.fileName().isEmpty());
}

// Every binary entry must hold exactly the data its own size gives: a header
// that gives less would load a part of it without a word, and the next save
// would make the loss permanent. The damaged files are made from a project
// as saved; each is refused with the entry named.
void TestProjectStore::sizesThatDisagreeWithTheData_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("explanation");
    const QString cells = QStringLiteral("Failed to load tile map anim for map Level");
    const QString fewer = QStringLiteral("The cells of map \"Level\" hold more than their size of %1 x %2 cells.");
    // Level's cells are 40 x 32 = 1,280. A header of 16 x 40 claims 640 and so leaves data over;
    // 40 x 33 = 1,320 claims more than there is and is cut short.
    QTest::newRow("cell header 16 x 40 over 40 x 32 cells") << "tilemap/" << QSize(16, 40) << cells << fewer.arg(16).arg(40);
    QTest::newRow("cell header 1 x 1 over 40 x 32 cells") << "tilemap/" << QSize(1, 1) << cells << fewer.arg(1).arg(1);
    QTest::newRow("cell header 40 x 0 over 40 x 32 cells") << "tilemap/" << QSize(40, 0) << cells << fewer.arg(40).arg(0);
    QTest::newRow("cell header 0 x 32 over 40 x 32 cells") << "tilemap/" << QSize(0, 32) << cells << fewer.arg(0).arg(32);
    QTest::newRow("cell header 0 x 0 over 40 x 32 cells") << "tilemap/" << QSize(0, 0) << cells << fewer.arg(0).arg(0);
    QTest::newRow("cell header 40 x 33 over 40 x 32 cells") << "tilemap/" << QSize(40, 33) << cells
                                         << QStringLiteral("The cells of map \"Level\" are cut short.");
    QTest::newRow("cell header 41 x 32 over 40 x 32 cells") << "tilemap/" << QSize(41, 32) << cells
                                         << QStringLiteral("The cells of map \"Level\" are cut short.");

    const QString strip = QStringLiteral("Error setting tile set anim - Tiles");
    // 8 x 1200 is 150 tiles of 8 x 8, half of the tile set's tiles.
    QTest::newRow("strip header of 150 tiles over 300") << "tileset/" << QSize(8, 1200) << strip
        << QStringLiteral("The tile pictures of tile set \"Tiles\" are damaged or do not hold its 150 tiles.");
    const QString sprites = QStringLiteral("Project has a missing sprite anim");
    const QString hero = QStringLiteral("The sprite pictures of sprite bank \"Hero\" are damaged.");
    // 16 x 32 is 2 sprites of 16 x 16, 16 x 64 is 4, against the 3 the data holds.
    QTest::newRow("sprite header of 2 over 3 sprites") << "sprite/" << QSize(16, 32) << sprites << hero;
    QTest::newRow("sprite header of none over 3 sprites") << "sprite/" << QSize(16, 0) << sprites << hero;
    QTest::newRow("sprite header of 4 over 3 sprites") << "sprite/" << QSize(16, 64) << sprites << hero;
    const QString image = QStringLiteral("Failed to load tile image Title");
    const QString damaged = QStringLiteral("The picture of image \"Title\" is damaged.");
    // 320 x 128 is half the rows of the 320 x 256 picture the image holds.
    QTest::newRow("image header of half the rows") << "images/" << QSize(320, 128) << image << damaged;
    QTest::newRow("image header of no rows") << "images/" << QSize(320, 0) << image << damaged;
    QTest::newRow("image header of twice the rows") << "images/" << QSize(320, 512) << image << damaged;
    QTest::newRow("image header of half the width") << "images/" << QSize(160, 256) << image << damaged;
}

void TestProjectStore::sizesThatDisagreeWithTheData()
{
    QFETCH(QString, prefix);
    QFETCH(QSize, size);
    QFETCH(QString, message);
    QFETCH(QString, explanation);
    const QString path = _dir.filePath(QStringLiteral("sizes.lumivex"));
    ProjectStore source;
    Project *project = source.create(QStringLiteral("Castle"));
    Fixture::fill(project);
    QVERIFY(source.saveAs(path));

    // Generic, so one lambda finds the id of a map, tile set, sprite bank or image by name.
    auto named = [](const auto &documents, const char *name) {
        for (const auto &document : documents) {
            if (document->name() == QLatin1String(name))
                return Fixture::id(document->id());
        }
        return QString();
    };
    // The entry name is the prefix, the document's id, and ".png" for every kind but the map's
    // cell stream.
    QString entry = prefix;
    if (prefix == QLatin1String("tilemap/"))
        entry += named(project->maps(), "Level");
    else if (prefix == QLatin1String("tileset/"))
        entry += named(project->tileSets(), "Tiles") + QStringLiteral(".png");
    else if (prefix == QLatin1String("sprite/"))
        entry += named(project->spriteBanks(), "Hero") + QStringLiteral(".png");
    else if (prefix == QLatin1String("images/"))
        entry += named(project->images(), "Title") + QStringLiteral(".png");
    Entries entries = readArchive(path);
    // For a strip, the description's count is set to the header's tiles, 1200 / 8 = 150, so only
    // the data disagrees with the header.
    if (prefix == QLatin1String("tileset/")) {
        // The description agrees with the strip's header; only the data holds more.
        QJsonObject root = description(entries);
        QJsonArray tileSets = root.value(QStringLiteral("tilesets")).toArray();
        for (qsizetype i = 0; i < tileSets.size(); ++i) {
            QJsonObject object = tileSets.at(i).toObject();
            if (object.value(QStringLiteral("name")) == QLatin1String("Tiles")) {
                object.insert(QStringLiteral("count"), size.height() / 8);
                tileSets[i] = object;
            }
        }
        root.insert(QStringLiteral("tilesets"), tileSets);
        entries.insert(QStringLiteral("project.json"), json(root));
    }
    QVERIFY(entries.contains(entry));
    QByteArray &bytes = entries[entry];
    if (prefix == QLatin1String("tilemap/")) {
        // Checks that the saved stream begins with 32 rows, then 40 columns, before overwriting
        // them.
        QCOMPARE(qFromBigEndian<qint32>(bytes.constData()), 32);
        QCOMPARE(qFromBigEndian<qint32>(bytes.constData() + 4), 40);
        qToBigEndian<qint32>(size.height(), bytes.data());
        qToBigEndian<qint32>(size.width(), bytes.data() + 4);
    } else {
        // The PNG keeps its pixel data but gets a header with the new size and a valid CRC.
        bytes = withPngSize(bytes, size.width(), size.height());
    }
    QVERIFY(Fixture::writeArchive(path, entries));

    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QVERIFY(!store.load(path));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    const QString details = errors.at(0).at(1).toString();
    QVERIFY2(details.startsWith(explanation), qPrintable(details));
    // The details name the entry whose data and header disagree.
    QVERIFY2(details.contains(QStringLiteral("The entry %1 holds").arg(entry)), qPrintable(details));
    QVERIFY(!store.project());
}

// A size or place of 0xFFFFFFFF stands for one that ZIP64 data gives; without
// that data the file is damaged, and the message names the entry rather than
// passing on libzip's "No such file".
void TestProjectStore::sizesMarkedForZip64AreNamed_data()
{
    QTest::addColumn<bool>("central");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("cause");
    const QString large = QStringLiteral("The entry scratch.png is marked as larger than 4 GB without saying how large.");
    // Offsets of the field set to 0xFFFFFFFF: 24, 20 and 42 of the central header hold the size,
    // the compressed size and the local header's place; 22 and 18 of the local header hold the two
    // sizes.
    QTest::newRow("size in the directory") << true << 24 << large;
    QTest::newRow("compressed size in the directory") << true << 20 << large;
    QTest::newRow("place in the directory") << true << 42
        << QStringLiteral("The entry scratch.png is marked as lying beyond the first 4 GB of the file without saying where.");
    QTest::newRow("size in the local header") << false << 22 << large;
    QTest::newRow("compressed size in the local header") << false << 18 << large;
}

void TestProjectStore::sizesMarkedForZip64AreNamed()
{
    QFETCH(bool, central);
    QFETCH(int, field);
    QFETCH(QString, cause);
    ProjectStore source;
    fillOneOfEach(source.create(QStringLiteral("Source")));
    const QString path = _dir.filePath(QStringLiteral("marked.lumivex"));
    // Written with Fixture::writeArchive, so the bytes are patched in a file that did not come
    // through the store's save.
    QVERIFY(Fixture::writeArchive(path, projectEntries(source.project(), true)));
    QByteArray bytes = readFile(path);
    QVERIFY(markForZip64(bytes, QStringLiteral("scratch.png"), central, field));
    QVERIFY(writeFile(path, bytes));

    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QVERIFY(!store.load(path));
    // The path is set so that loadData's details end with the same file as the load's.
    store.setFileName(path);
    QVERIFY(!store.loadData(bytes));
    QCOMPARE(errors.size(), 2);
    // Both loads give the same message and the same details.
    for (const QList<QVariant> &error : std::as_const(errors)) {
        QCOMPARE(error.at(0).toString(), QStringLiteral("Invalid project file"));
        QCOMPARE(error.at(1).toString(), cause + QStringLiteral("\nFile: ") + path);
    }
}

// Why a file was refused is told from the file that was opened, however the
// path changes meanwhile: it is not opened again.
void TestProjectStore::refusedFileIsJudgedAsOpened_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("cause");
    QTest::newRow("text, then removed") << "text" << "removed" << "Not a zip archive";
    QTest::newRow("text, then a folder put there") << "text" << "folder" << "Not a zip archive";
    // The path first holds an archive whose scratch size is marked, then the valid project from
    // other.lumivex is renamed over it.
    QTest::newRow("sizes marked for ZIP64, then a project put there")
        << "marked" << "project"
        << "The entry scratch.png is marked as larger than 4 GB without saying how large.";
}

void TestProjectStore::refusedFileIsJudgedAsOpened()
{
    QFETCH(QString, opened);
    QFETCH(QString, then);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    const QString other = dir.filePath(QStringLiteral("other.lumivex"));
    ProjectStore source;
    fillOneOfEach(source.create(QStringLiteral("Source")));
    QVERIFY(source.saveAs(other));
    if (opened == QLatin1String("text")) {
        QVERIFY(writeFile(path, "just some text"));
    } else {
        QByteArray bytes = readFile(other);
        QVERIFY(markForZip64(bytes, QStringLiteral("scratch.png"), true, 24));
        QVERIFY(writeFile(path, bytes));
    }

    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    bool hooked = false;
    // The hook runs once the load has opened its file; whatever it does to the path, the message
    // must come from the file already open.
    store.setOpenHook([&] {
        if (then == QLatin1String("removed"))
            hooked = QFile::remove(path);
        else if (then == QLatin1String("folder"))
            hooked = QFile::remove(path) && QDir(dir.path()).mkdir(QStringLiteral("castle.lumivex"));
        else
            hooked = std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0;
    });
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QVERIFY(!store.load(path));
    // The hook ran and did what the row asks.
    QVERIFY(hooked);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Invalid project file"));
    QCOMPARE(errors.at(0).at(1).toString(), cause + QStringLiteral("\nFile: ") + path);
}

// Two entries of one name: which one is meant cannot be told, and the message
// says what is wrong rather than libzip's "File already exists".
void TestProjectStore::repeatedEntriesAreNamed_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("two descriptions") << "project.json";
    QTest::newRow("two cell streams of one map") << "tilemap/";
}

void TestProjectStore::repeatedEntriesAreNamed()
{
    QFETCH(QString, prefix);
    ProjectStore source;
    fillOneOfEach(source.create(QStringLiteral("Source")));
    Entries entries = projectEntries(source.project(), true);
    const QString entry = entryStartingWith(entries, prefix);
    // A second entry under a name of the same length, renamed in the archive's
    // bytes, where both its headers hold it.
    QString stand = entry;
    // Flips the second-to-last character between '0' and '1' for a name of the same length;
    // "project.json" becomes "project.js0n".
    stand[stand.size() - 2] = stand.at(stand.size() - 2) == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    entries.insert(stand, entries.value(entry));
    const QString path = _dir.filePath(QStringLiteral("twice.lumivex"));
    QVERIFY(Fixture::writeArchive(path, entries));
    QByteArray bytes = readFile(path);
    // The name occurs twice, once in the local header and once in the central directory.
    QCOMPARE(bytes.count(stand.toUtf8()), 2);
    // Renaming both occurrences to the same length leaves every offset as it was, giving two
    // entries of one name.
    bytes.replace(stand.toUtf8(), entry.toUtf8());
    QVERIFY(writeFile(path, bytes));

    const QString message = QStringLiteral("The project file holds two entries named %1").arg(entry);
    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QVERIFY(!store.load(path));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    QVERIFY(errors.at(0).at(1).toString().endsWith(QStringLiteral("File: ") + path));
    QVERIFY(!store.project());

    // A new project, since the failed load removed the last one; loading the same bytes from
    // memory gives the same message.
    store.create(QStringLiteral("loading..."));
    QVERIFY(!store.loadData(bytes));
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.at(1).at(0).toString(), message);
}

// An entry whose stored bytes do not inflate to their checksum fails the load,
// whether the project needs it or would do without it.
void TestProjectStore::unreadableEntriesFailTheLoad_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("scratch picture") << "scratch.png";
    QTest::newRow("cell stream") << "tilemap/";
    QTest::newRow("description") << "project.json";
}

void TestProjectStore::unreadableEntriesFailTheLoad()
{
    QFETCH(QString, prefix);
    ProjectStore source;
    Project *project = source.create(QStringLiteral("Source"));
    fillOneOfEach(project);
    // The 320 x 256 scratch picture gives scratch.png stored bytes to damage.
    project->setScratchImage(Fixture::pattern(320, 256, 4));
    const Entries entries = projectEntries(project, true);
    const QString entry = entryStartingWith(entries, prefix);
    const QString path = _dir.filePath(QStringLiteral("unreadable.lumivex"));
    QVERIFY(Fixture::writeArchive(path, entries));
    // The archive is written whole first, then its stored bytes are changed.
    QVERIFY(damageStoredBytes(path, entry));

    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QVERIFY(!store.load(path));
    QCOMPARE(errors.size(), 1);
    // The message names the damaged entry, whichever kind it is.
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("The project file is damaged: %1 cannot be read").arg(entry));
    QVERIFY(!store.project());
}

// A small file whose description inflates to far more than any loadable
// project needs is refused before it is inflated or parsed, and so is one that
// packs more values into fewer bytes; within both bounds, empty palettes stop
// at the palette budget.
void TestProjectStore::hostileDescriptionIsRefusedQuickly_data()
{
    QTest::addColumn<qint64>("zeros");
    QTest::addColumn<QString>("message");
    const QString tooLarge = QStringLiteral("The project file's description is larger than can be loaded");
    // Each "{}" with its comma takes 3 bytes, so MaxDescriptionBytes / 3 + 1 of them pass the byte
    // bound.
    QTest::newRow("over the byte bound") << ProjectLimits::MaxDescriptionBytes / 3 + 1 << tooLarge;
    QTest::newRow("over the value bound") << ProjectLimits::MaxDescriptionValues + 1 << tooLarge;
    // One more palette than MaxPalettes, within the other two bounds.
    QTest::newRow("palettes") << ProjectLimits::MaxPalettes + 1
                              << QStringLiteral("The project file holds more palettes than can be loaded");
}

void TestProjectStore::hostileDescriptionIsRefusedQuickly()
{
    QFETCH(qint64, zeros);
    QFETCH(QString, message);
    // The text starts with a palettes array holding one empty object.
    QByteArray text = R"({"formatVersion":2,"name":"x","palettes":[{})";
    text.reserve(zeros * 3 + 64);
    // Adds zeros - 1 more, giving `zeros` empty objects in all.
    for (qint64 i = 1; i < zeros; ++i)
        text.append(",{}");
    text.append("]}");

    const QString path = _dir.filePath(QStringLiteral("hostile.lumivex"));
    QVERIFY(Fixture::writeArchive(path, Entries{{QStringLiteral("project.json"), text}}));
    // Such repetitive text deflates well, so the archive stays under 1,048,576 bytes.
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QVERIFY(!store.load(path));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    QVERIFY(!store.project());

    // The reader itself refuses it too, for callers that hand it the bytes.
    Project project;
    QString error;
    // readProject gets the entries through a callback that returns the text for project.json and
    // empty bytes for every other name.
    QVERIFY(!readProject(&project, [&text](const QString &name) {
        return name == QLatin1String("project.json") ? text : QByteArray();
    }, error));
    QCOMPARE(error, message);
}

void TestProjectStore::picturesDecodedAheadAsTheReaderDoes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("declared");
    // An eight-bit picture whose table is a grey ramp, index i giving grey i.
    QImage grey(16, 32, QImage::Format_Indexed8);
    QList<QRgb> ramp;
    for (int i = 0; i < 256; ++i)
        ramp << qRgb(i, i, i);
    grey.setColorTable(ramp);
    grey.fill(7);
    QTest::newRow("indexed") << encodePng(Fixture::pattern(16, 48, 3)) << QSize(16, 48);
    QTest::newRow("indexed with a grey ramp") << encodePng(grey) << QSize(16, 32);
    QTest::newRow("colour") << encodePng(Fixture::pattern(20, 10, 5).convertToFormat(QImage::Format_ARGB32))
                            << QSize(20, 10);
    // Noise, so that most of the file is pixel data, and the cut falls in it.
    QImage noise = Fixture::pattern(64, 64, 0);
    QRandomGenerator random(11);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.scanLine(y)[x] = uchar(random.generate());
    }
    // Half the bytes are dropped, leaving a PNG that ends inside its pixel data.
    QByteArray cut = encodePng(noise);
    cut.chop(cut.size() / 2);
    QTest::newRow("cut short") << cut << QSize(64, 64);
    // No PNG gives no declared size, an invalid QSize.
    QTest::newRow("not a PNG") << QByteArray("garbage, not a picture") << QSize();
}

// A picture decoded ahead gives what the reader gives decoding it itself,
// declared size, pixels and failures alike; one beyond the budget is left to it.
void TestProjectStore::picturesDecodedAheadAsTheReaderDoes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, declared);
    const QString name = QStringLiteral("images/a.png");
    PngPrefetch pngs;
    // The budget is 1 << 20 = 1,048,576 pixels, more than any row's picture.
    pngs.start({{name, bytes}}, qint64(1) << 20);
    // The picture is found by its entry name; an unknown name finds nothing.
    const DecodedPng *ahead = pngs.find(name);
    QVERIFY(ahead);
    QCOMPARE(ahead->declared, declared);
    QVERIFY(!pngs.find(QStringLiteral("images/b.png")));
    QCOMPARE(declaredPngSize(bytes), declared);
    const auto any = [](QSize) { return true; };
    const auto none = [](QSize) { return false; };
    // Decoding with the prefetched result must equal decoding from the bytes alone, image or
    // failure alike.
    QCOMPARE(decodePng(bytes, any, ahead), decodePng(bytes, any));
    QCOMPARE(decodeIndexedPng(bytes, any, ahead), decodeIndexedPng(bytes, any));
    // A predicate that refuses every size gives a null image even with a prefetched one.
    QVERIFY(decodePng(bytes, none, ahead).isNull());

    PngPrefetch over;
    // A budget of one pixel less than the declared size: 16 x 48 = 768 pixels with a budget of 767
    // is not decoded ahead. QSize() is -1 x -1, so its product is 1 and the budget 0; that picture
    // is still found.
    over.start({{name, bytes}}, declared.width() * declared.height() - 1);
    QCOMPARE(over.find(name) != nullptr, !declared.isValid());
}

// Many pictures, decoded on several threads, load to the same content as they
// were saved with; one damaged among them fails the load as it always did.
void TestProjectStore::manyPicturesLoadAsBefore_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("explanation");
    // 0 leaves the archive whole, 1 puts garbage in one image entry, 2 damages one sprite entry's
    // stored bytes.
    QTest::newRow("intact") << 0 << QString() << QString();
    QTest::newRow("a picture that is not a PNG")
        << 1 << QStringLiteral("Failed to load tile image Image 5")
        << QStringLiteral("The picture of image \"Image 5\" is damaged.");
    QTest::newRow("a picture whose stored bytes are damaged")
        << 2 << QStringLiteral("The project file is damaged: %1 cannot be read") << QString();
}

void TestProjectStore::manyPicturesLoadAsBefore()
{
    QFETCH(int, damage);
    QFETCH(QString, message);
    QFETCH(QString, explanation);
    ProjectStore source;
    Project *project = source.create(QStringLiteral("Pictures"));
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("P"));
    project->setScratchPalette(palette);
    // 12 tile sets of 64 tiles, 6 banks of 8 sprites and 8 images make many PNG entries to decode
    // side by side.
    for (int t = 0; t < 12; ++t) {
        const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles %1").arg(t), palette->id(), 64);
        for (int i = 0; i < 64; ++i)
            tiles->setTileImage(i, Fixture::pattern(8, 8, t * 64 + i));
    }
    QList<QPointer<SpriteBank>> banks;
    for (int b = 0; b < 6; ++b) {
        const QPointer<SpriteBank> bank =
            project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Sprites %1").arg(b), palette->id());
        for (int i = 1; i < 8; ++i)
            bank->addSprite(false);
        QVERIFY(bank->setBankImage(Fixture::pattern(16, 16 * 8, b)));
        banks << bank;
    }
    QList<QPointer<Image>> images;
    for (int i = 0; i < 8; ++i) {
        const QPointer<Image> image =
            project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Image %1").arg(i), palette->id());
        image->setImage(Fixture::pattern(256, 192, i, 200 + i));
        images << image;
    }
    // A scratch picture that is not indexed.
    project->setScratchImage(Fixture::pattern(100, 60, 9).convertToFormat(QImage::Format_ARGB32));

    Entries entries = projectEntries(project, true);
    const QString picture = QStringLiteral("images/%1.png").arg(Fixture::id(images.at(5)->id()));
    const QString sprites = QStringLiteral("sprite/%1.png").arg(Fixture::id(banks.at(3)->id()));
    // Image 5's entry is replaced before the archive is written.
    if (damage == 1)
        entries.insert(picture, QByteArray("garbage, not a picture"));
    const QString path = _dir.filePath(QStringLiteral("pictures.lumivex"));
    QVERIFY(Fixture::writeArchive(path, entries));
    if (damage == 2) {
        // The stored bytes of bank 3's sprite picture are damaged after the archive is written,
        // and the message is given its entry.
        QVERIFY(damageStoredBytes(path, sprites));
        message = message.arg(sprites);
    }

    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QCOMPARE(store.load(path), damage == 0);
    if (damage == 0) {
        QCOMPARE(errors.size(), 0);
        // A successful load has the same digest as the source project.
        QCOMPARE(store.contentHash(), source.contentHash());
        return;
    }
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    QVERIFY2(errors.at(0).at(1).toString().startsWith(explanation), qPrintable(errors.at(0).at(1).toString()));
    QVERIFY(!store.project());
}

// An image of another size than its mode's, and a scratch picture that is not
// indexed, save and read back pixel for pixel.
void TestProjectStore::imagesOfAnySizeAndScratchReopen()
{
    const QString path = _dir.filePath(QStringLiteral("sizes.lumivex"));
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Sizes"));
    // A 256 x 192 mode image with a null palette id, given a 100 x 50 picture.
    const QPointer<Image> image = project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Odd"), QUuid());
    image->setImage(Fixture::pattern(100, 50, 3));
    QImage scratch(60, 40, QImage::Format_ARGB32);
    for (int y = 0; y < scratch.height(); ++y) {
        // Each pixel gets its own colour and alpha, so any loss on the way shows.
        for (int x = 0; x < scratch.width(); ++x)
            scratch.setPixel(x, y, qRgba(x * 4, y * 6, 200, 128 + x));
    }
    project->setScratchImage(scratch);
    QVERIFY(store.saveAs(path));

    ProjectStore check;
    check.create(QStringLiteral("loading..."));
    QSignalSpy errors(&check, &ProjectStore::loadError);
    QVERIFY(check.load(path));
    QCOMPARE(errors.size(), 0);
    const QPointer<Image> read = check.project()->image(image->id());
    QVERIFY(read);
    QCOMPARE(read->mode(), Lumivex::Layer2_256x192);
    QCOMPARE(Fixture::pixels(read->image()), Fixture::pixels(Fixture::pattern(100, 50, 3)));
    // The scratch picture is compared after conversion back to ARGB32.
    QCOMPARE(check.project()->scratchImage().convertToFormat(QImage::Format_ARGB32), scratch);
}

void TestProjectStore::imagesUpToThePixelBudget_data()
{
    // Each row holds 8192 pixels: 4097 rows give 33,562,624 = 2^25 + 8192, 8192 rows give 2^26 =
    // 67,108,864.
    QTest::addColumn<int>("rows");   // of 8192 pixels
    QTest::addColumn<QString>("message");
    QTest::newRow("2^25 pixels and a row") << 4097 << QString();
    QTest::newRow("2^26 pixels") << 8192 << QString();
    QTest::newRow("2^26 pixels and a row")
        << 8193 << QStringLiteral("The project file holds more image pixels than can be loaded");
}

// An image loads as long as the project file's pixel budget allows it, and a
// larger one is refused for that budget, not as damaged.
void TestProjectStore::imagesUpToThePixelBudget()
{
    QFETCH(int, rows);
    QFETCH(QString, message);
    ProjectStore source;
    Project *project = source.create(QStringLiteral("Wide"));
    const QPointer<Image> image = project->createImage(Lumivex::Layer2_256x192, QStringLiteral("Vast"), QUuid());
    Entries entries = projectEntries(project, true);
    QImage picture(8192, rows, QImage::Format_Indexed8);
    // 256 entries of one colour, a full table for an eight-bit picture.
    picture.setColorTable(QList<QRgb>(256, qRgb(1, 2, 3)));
    picture.fill(1);
    // The image's entry name begins with "images/"; its content is replaced by the large picture.
    const auto entry = std::find_if(entries.keyBegin(), entries.keyEnd(),
                                    [](const QString &name) { return name.startsWith(QLatin1String("images/")); });
    QVERIFY(entry != entries.keyEnd());
    entries.insert(*entry, encodePng(picture));
    const QString path = _dir.filePath(QStringLiteral("wide.lumivex"));
    QVERIFY(Fixture::writeArchive(path, entries));

    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QSignalSpy errors(&store, &ProjectStore::loadError);
    QCOMPARE(store.load(path), message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(errors.size(), 0);
        // The loaded image has the full size of the picture.
        QCOMPARE(store.project()->image(image->id())->image().size(), picture.size());
    } else {
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message);
    }
}

// The link stays a link; the file it names gets the new project and keeps the
// backup beside it.
void TestProjectStore::saveThroughASymbolicLink()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("links")));
    const QString target = dir.filePath(QStringLiteral("real/game.lumivex"));
    const QString link = dir.filePath(QStringLiteral("links/game.lumivex"));

    ProjectStore store;
    store.create(QStringLiteral("Old"));
    QVERIFY(store.saveAs(target));
    const QByteArray old = readFile(target);
    // The link's target is relative to the folder of the link.
    QVERIFY(QFile::link(QStringLiteral("../real/game.lumivex"), link));

    store.create(QStringLiteral("loading..."));
    QVERIFY(store.load(link));
    QCOMPARE(store.project()->name(), QStringLiteral("Old"));
    store.project()->setName(QStringLiteral("New"));
    QSignalSpy errors(&store, &ProjectStore::saveError);
    QVERIFY(store.save(true));
    QCOMPARE(errors.size(), 0);

    QVERIFY(QFileInfo(link).isSymLink());
    // symLinkTarget resolves the relative target to an absolute path.
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    // The backup lands beside the target, not beside the link.
    QCOMPARE(readFile(target + QStringLiteral(".bak")), old);
    QCOMPARE(folderContents(dir.filePath(QStringLiteral("links"))), QStringList({QStringLiteral("game.lumivex")}));
    QCOMPARE(folderContents(dir.filePath(QStringLiteral("real"))),
             QStringList({QStringLiteral("game.lumivex"), QStringLiteral("game.lumivex.bak")}));
    ProjectStore check;
    check.create(QStringLiteral("loading..."));
    QVERIFY(check.load(target));
    QCOMPARE(check.project()->name(), QStringLiteral("New"));
}

// A link whose target is relative, reached through a linked folder, names a
// file beside the folder the system finds, not beside the text of the path:
// the save writes that file, and nothing where the text leads.
void TestProjectStore::saveThroughALinkInALinkedFolder()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    // The real and links folders live under "elsewhere"; a second "real" folder at the top is
    // where the text of the path would lead.
    QVERIFY(root.mkpath(QStringLiteral("elsewhere/real")));
    QVERIFY(root.mkpath(QStringLiteral("elsewhere/links")));
    QVERIFY(root.mkdir(QStringLiteral("real")));
    const QString target = dir.filePath(QStringLiteral("elsewhere/real/game.lumivex"));
    const QString link = dir.filePath(QStringLiteral("elsewhere/links/game.lumivex"));
    ProjectStore store;
    store.create(QStringLiteral("Old"));
    QVERIFY(store.saveAs(target));
    QVERIFY(QFile::link(QStringLiteral("../real/game.lumivex"), link));
    // "alias" is a link to elsewhere/links.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere/links")), dir.filePath(QStringLiteral("alias"))));
    // Through alias, game.lumivex resolves to elsewhere/links/../real/game.lumivex, that is
    // elsewhere/real, while the text alias/../real would mean the top-level real.
    const QString path = dir.filePath(QStringLiteral("alias/game.lumivex"));

    store.create(QStringLiteral("loading..."));
    QVERIFY(store.load(path));
    QCOMPARE(store.project()->name(), QStringLiteral("Old"));
    store.project()->setName(QStringLiteral("New"));
    QSignalSpy errors(&store, &ProjectStore::saveError);
    QVERIFY(store.save(true));
    QCOMPARE(errors.size(), 0);
    // The store keeps the path it was given, not the resolved one.
    QCOMPARE(store.fileName(), path);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(projectNameIn(target), QStringLiteral("New"));
    QCOMPARE(projectNameIn(target + QStringLiteral(".bak")), QStringLiteral("Old"));
    // The top-level real folder stays empty.
    QCOMPARE(folderContents(dir.filePath(QStringLiteral("real"))), QStringList());
}

// The new map dialog's largest map is one a project file holds.
void TestProjectStore::largestNewMapSavesAndReopens()
{
    const QString path = _dir.filePath(QStringLiteral("large.lumivex"));
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Large"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), QUuid(), 4);
    // A map of 1024 x 1024 = 1,048,576 cells.
    const QPointer<Map> map = project->createMap(QStringLiteral("World"), tiles->id(), QSize(1024, 1024));
    TileMap::TileData cell;
    cell.index = 3;
    cell.set = true;
    // The last cell is set, so a map cut short on the way would show.
    map->tileLayer()->setTile(QPoint(1023, 1023), cell);
    QVERIFY(store.saveAs(path));

    ProjectStore check;
    check.create(QStringLiteral("loading..."));
    QVERIFY(check.load(path));
    const QPointer<Map> read = check.project()->map(map->id());
    QVERIFY(read);
    QCOMPARE(read->tileLayer()->size(), QSize(1024, 1024));
    QCOMPARE(read->tileLayer()->tileAt(QPoint(1023, 1023)).index, 3);
}

// A save the reader would refuse fails before anything is written, and says why.
void TestProjectStore::saveRefusesWhatCannotBeLoaded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("palettes") << "palettes" << "The project holds more palettes than a project file can hold";
    QTest::newRow("placed sprites") << "items" << "The project holds more items than a project file can hold";
    QTest::newRow("frame cells") << "frames" << "The project holds more animation frames than a project file can hold";
    QTest::newRow("image pixels") << "pixels" << "The project holds more image pixels than a project file can hold";
    QTest::newRow("description") << "names" << "The project's description is larger than a project file can hold";
    const QString far = QStringLiteral("Map \"Level\" has a sprite or block placed farther from it than a project file can hold");
    QTest::newRow("sprite placed too far") << "far sprite" << far;
    QTest::newRow("block placed too far") << "far block" << far;
}

void TestProjectStore::saveRefusesWhatCannotBeLoaded()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.lumivex"));
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Project"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Tiles"), QUuid(), 4);
    const QPointer<Map> map = project->createMap(QStringLiteral("Level"), tiles->id(), QSize(4, 4));
    QVERIFY(store.saveAs(path));
    const QByteArray old = readFile(path);
    QVERIFY(writeFile(path + QStringLiteral(".bak"), "old backup"));

    if (kind == QLatin1String("palettes")) {
        // Creates palettes until there is one more than MaxPalettes.
        while (project->palettes().size() <= ProjectLimits::MaxPalettes)
            project->createPalette(BlankPalette, QStringLiteral("P"));
    } else if (kind == QLatin1String("items")) {
        // MaxItems placed sprites.
        for (qint64 i = 0; i < ProjectLimits::MaxItems; ++i)
            map->addSprite(Map::PlacedSprite());
    } else if (kind == QLatin1String("frames")) {
        const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Blocks"), tiles->id());
        const QPointer<TileAnimation> block = blocks->addAnimation(QStringLiteral("Big"));
        // A 16 x 16 block has 256 cells a frame.
        block->setSize(QSize(16, 16));
        // Adds frames until frameCount x 256 exceeds MaxFrameCells.
        while (block->frameCount() * 256 <= ProjectLimits::MaxFrameCells)
            block->addFrame();
    } else if (kind == QLatin1String("far sprite")) {
        Map::PlacedSprite sprite;
        // One pixel farther than MaxPlacedPixel, above the map.
        sprite.position = QPoint(0, -int(ProjectLimits::MaxPlacedPixel) - 1);
        map->addSprite(sprite);
    } else if (kind == QLatin1String("far block")) {
        Map::PlacedAnimation block;
        // A 2-cell-wide area starting at MaxPlacedCell - 1, so its far edge passes the bound.
        block.area = QRect(int(ProjectLimits::MaxPlacedCell) - 1, 0, 2, 2);
        map->addAnimation(block);
    } else if (kind == QLatin1String("pixels")) {
        const QPointer<Image> image = project->createImage(Lumivex::Layer2_256x192, QStringLiteral("I"), QUuid());
        // 8192 x 8193 is 2^26 pixels and one more row, as in imagesUpToThePixelBudget.
        image->setImage(QImage(8192, 8193, QImage::Format_Indexed8));
    } else {
        // A map name alone as long as MaxDescriptionBytes.
        map->setName(QString(int(ProjectLimits::MaxDescriptionBytes), QLatin1Char('m')));
    }

    QSignalSpy errors(&store, &ProjectStore::saveError);
    QVERIFY(!store.save(true));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    // A refused save writes nothing: the file, the backup and the folder are as before.
    QCOMPARE(readFile(path), old);
    QCOMPARE(readFile(path + QStringLiteral(".bak")), QByteArray("old backup"));
    QCOMPARE(folderContents(dir.path()), QStringList({QStringLiteral("a.lumivex"), QStringLiteral("a.lumivex.bak")}));
}

void TestProjectStore::exports()
{
    QTemporaryDir dir;
    ProjectStore store;
    Project *project = store.create(QStringLiteral("Exports"));
    fillOneOfEach(project);
    QSignalSpy errors(&store, &ProjectStore::saveError);
    QSignalSpy messages(&store, &ProjectStore::showMessage);

    // A random id names no palette or tile set, and a palette's id names no map, so all three
    // exports fail.
    store.exportPalette(dir.path(), QUuid::createUuid());
    store.exportTiles(dir.path(), QUuid::createUuid());
    store.exportMap(dir.path(), project->palettes().first()->id());
    QCOMPARE(errors.size(), 3);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Invalid palette id"));
    QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("Invalid tile set id"));
    QCOMPARE(errors.at(2).at(0).toString(), QStringLiteral("Invalid map id"));
    errors.clear();

    store.exportPalette(dir.path(), project->palettes().first()->id());
    store.exportTiles(dir.path(), project->tileSets().first()->id());
    store.exportMap(dir.path(), project->maps().first()->id());
    QCOMPARE(errors.size(), 0);
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Palette exported"));
    QCOMPARE(messages.at(1).at(0).toString(), QStringLiteral("Tile set exported"));
    QCOMPARE(messages.at(2).at(0).toString(), QStringLiteral("Map exported"));
    for (const QList<QVariant> &message : messages)
        QCOMPARE(message.at(1).toInt(), 2000);
    // Each export writes one file named after the document and its kind.
    QCOMPARE(folderContents(dir.path()),
             QStringList({QStringLiteral("Level_tilemap.bin"), QStringLiteral("P_palette.bin"),
                          QStringLiteral("Tiles_tiles.nxt")}));

    const QString missing = dir.filePath(QStringLiteral("missing"));
    // A missing folder fails each export with its own message.
    store.exportPalette(missing, project->palettes().first()->id());
    store.exportTiles(missing, project->tileSets().first()->id());
    store.exportMap(missing, project->maps().first()->id());
    QCOMPARE(errors.size(), 3);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Exporting the palette failed"));
    QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("Exporting the tile set failed"));
    QCOMPARE(errors.at(2).at(0).toString(), QStringLiteral("Exporting the map failed"));
}

LUMIVEX_TEST_MAIN(TestProjectStore)

} // namespace tst_projectstore

#include "tst_projectstore.moc"
