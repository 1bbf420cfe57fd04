/*
 * Tests AppState, which keeps window layout, zoom, recent files and the last folder in state.json
 * and user preferences in preferences.json, both under .config/lumivex in the home folder. Every
 * test function gets a fresh TemporaryHome from init() and loses it in cleanup(), so each starts
 * with no config folder at all. Most tests save with one AppState and read back with another, or
 * plant raw JSON through writeState() to see what loadState() makes of it. Warnings that AppState
 * logs are expected with QTest::ignoreMessage, which also fails the test when the warning does not
 * appear.
 */
#include "app/appstate.h"

#include "temporaryhome.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace tst_appstate {

class TestAppState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void createsConfigFolder();
    void roundTrip();
    void missingStateKeepsDefaults();
    void damagedStateReadsDefaults();
    void stateKeys_data();
    void stateKeys();
    void emptyRecentIsWrittenAsEmptyArray();
    void preferences();
    void missingHomeNeverWritesWorkingFolder();

private:
    void writeState(const QByteArray &json);
    QString configPath() const { return _home->filePath(QStringLiteral(".config/lumivex")); }

    // Rebuilt for each test; resetting it puts HOME back to what it was before the test.
    std::unique_ptr<TemporaryHome> _home;
};

void TestAppState::init()
{
    _home = std::make_unique<TemporaryHome>();
}

void TestAppState::cleanup()
{
    _home.reset();
}

void TestAppState::writeState(const QByteArray &json)
{
    // AppState has not necessarily made the folder yet, so it is created here before the file is
    // planted.
    QDir().mkpath(configPath());
    QFile file(configPath() + QStringLiteral("/state.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
}

void TestAppState::createsConfigFolder()
{
    AppState state;
    QVERIFY(QFileInfo(configPath()).isDir());
    // AppState reports the folder in canonical form, so the path built here is resolved before
    // comparing.
    QCOMPARE(state.configPath(), QDir(configPath()).canonicalPath());
    state.saveState();
    state.savePreferences(QJsonDocument(QJsonObject{{QStringLiteral("general"), QJsonObject()}}));
    QVERIFY(QFile::exists(configPath() + QStringLiteral("/state.json")));
    QVERIFY(QFile::exists(configPath() + QStringLiteral("/preferences.json")));
}

void TestAppState::roundTrip()
{
    // The length is given because the literal holds a zero byte: three escaped bytes plus "
    // layout" make 10, so the binary bytes must survive the JSON file intact.
    const QByteArray windowState("\x00\x01\xff layout", 10);
    {
        AppState state;
        state.setWindowState(windowState);
        state.setWindowGeometry(QByteArray("geometry"));
        state.setTileZoom(3);
        state.setRecentFiles({QStringLiteral("/b/new.lumivex"), QStringLiteral("/a/old.lumivex")});
        state.setLastPath(QStringLiteral("/projects"));
        state.saveState();
    }
    AppState state;
    state.loadState();
    QCOMPARE(state.windowState(), windowState);
    QCOMPARE(state.windowGeometry(), QByteArray("geometry"));
    QCOMPARE(state.tileZoom(), 3);
    QCOMPARE(state.recentFiles(),
             QStringList({QStringLiteral("/b/new.lumivex"), QStringLiteral("/a/old.lumivex")}));
    QCOMPARE(state.lastPath(), QStringLiteral("/projects"));

    // Loading again gives the same list, not a doubled one.
    state.loadState();
    QCOMPARE(state.recentFiles().size(), 2);
}

void TestAppState::missingStateKeepsDefaults()
{
    AppState state;
    QTest::ignoreMessage(QtWarningMsg, "Open state.json failed");
    state.loadState();
    // With no file, the defaults stay: zoom 8 and an empty last path, unlike a damaged file, which
    // gives "~".
    QCOMPARE(state.tileZoom(), 8);
    QVERIFY(state.recentFiles().isEmpty());
    QVERIFY(state.windowState().isEmpty());
    QCOMPARE(state.lastPath(), QString());
}

void TestAppState::damagedStateReadsDefaults()
{
    // Cut off mid-array, so the file does not parse; the values set below must be replaced by
    // defaults rather than kept.
    writeState("{\"tileZoom\": 4, \"recent\": [\"/x\"");
    AppState state;
    state.setTileZoom(5);
    state.setRecentFiles({QStringLiteral("/kept?")});
    QTest::ignoreMessage(QtWarningMsg, "JSON object not found windowState");
    QTest::ignoreMessage(QtWarningMsg, "JSON object not found windowGeometry");
    state.loadState();
    QCOMPARE(state.tileZoom(), 8);
    QVERIFY(state.recentFiles().isEmpty());
    QCOMPARE(state.lastPath(), QStringLiteral("~"));
    QVERIFY(state.windowGeometry().isEmpty());
}

void TestAppState::stateKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("tileZoom");
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<QString>("lastPath");

    const QByteArray layout = "\"windowState\": \"AAE=\", \"windowGeometry\": \"AAE=\", ";
    // Zoom is taken only as a whole number within int range; anything else falls back to 8. In the
    // recent list a non-text item becomes an empty string in its place, so [ "/a", 7, "/b" ] reads
    // as "/a", "", "/b". A missing or non-text lastPath reads as "~".
    QTest::newRow("fractional zoom") << layout + "\"tileZoom\": 3.5}" << 8 << QStringList() << "~";
    QTest::newRow("zoom as text") << layout + "\"tileZoom\": \"4\"}" << 8 << QStringList() << "~";
    QTest::newRow("zoom out of int range") << layout + "\"tileZoom\": 1e300}" << 8 << QStringList() << "~";
    QTest::newRow("whole zoom") << layout + "\"tileZoom\": 16}" << 16 << QStringList() << "~";
    QTest::newRow("number among recent files")
        << layout + "\"recent\": [\"/a\", 7, \"/b\"]}" << 8 << QStringList({"/a", "", "/b"}) << "~";
    QTest::newRow("recent not an array") << layout + "\"recent\": \"/a\"}" << 8 << QStringList() << "~";
    QTest::newRow("last path") << layout + "\"lastPath\": \"/work\"}" << 8 << QStringList() << "/work";
    QTest::newRow("last path not text") << layout + "\"lastPath\": 1}" << 8 << QStringList() << "~";
}

void TestAppState::stateKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(int, tileZoom);
    QFETCH(QStringList, recent);
    QFETCH(QString, lastPath);

    // The rows leave out the opening brace; it is added here.
    writeState("{" + json);
    AppState state;
    state.loadState();
    QCOMPARE(state.windowState(), QByteArray("\x00\x01", 2));
    QCOMPARE(state.tileZoom(), tileZoom);
    QCOMPARE(state.recentFiles(), recent);
    QCOMPARE(state.lastPath(), lastPath);
}

void TestAppState::emptyRecentIsWrittenAsEmptyArray()
{
    AppState state;
    state.saveState();
    QFile file(configPath() + QStringLiteral("/state.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    QVERIFY(object.value(QStringLiteral("recent")).isArray());
    QVERIFY(object.value(QStringLiteral("recent")).toArray().isEmpty());
    QCOMPARE(object.value(QStringLiteral("tileZoom")).toInt(), 8);
    // QJsonObject lists keys sorted, so this checks that exactly these five keys are written and
    // nothing else.
    QCOMPARE(object.keys(), QStringList({"lastPath", "recent", "tileZoom", "windowGeometry", "windowState"}));
}

void TestAppState::preferences()
{
    AppState state;
    // No preferences file exists yet: a warning, and an empty document.
    QTest::ignoreMessage(QtWarningMsg, "Failed to open settings json file");
    QVERIFY(state.loadPreferences().isEmpty());

    const QJsonDocument document(QJsonObject{
        {QStringLiteral("general"), QJsonObject{{QStringLiteral("backupOnSave"), false}}}});
    state.savePreferences(document);
    QCOMPARE(state.loadPreferences(), document);

    // Replaced whole: a shorter document leaves nothing of the longer one behind.
    state.savePreferences(QJsonDocument(QJsonObject()));
    QCOMPARE(state.loadPreferences(), QJsonDocument(QJsonObject()));

    // A truncated file gives a null document, unlike the empty one for a missing file; the warning
    // is matched by prefix because it carries more text after it.
    QFile file(configPath() + QStringLiteral("/preferences.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\"general\": ");
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to read settings json file")));
    QVERIFY(state.loadPreferences().isNull());
}

// HOME names a folder that does not exist. AppState must create it there rather than write
// relative paths, so the working directory is an empty temporary folder that any stray file would
// show up in.
void TestAppState::missingHomeNeverWritesWorkingFolder()
{
    QTemporaryDir working;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    const QString missingHome = _home->filePath(QStringLiteral("gone"));
    qputenv("HOME", missingHome.toLocal8Bit());
    {
        AppState state;
        state.setTileZoom(4);
        state.saveState();
        state.savePreferences(QJsonDocument(QJsonObject{{QStringLiteral("general"), QJsonObject()}}));
    }
    QDir::setCurrent(previous);

    QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // The home the system names is used as it stands.
    const QString folder = missingHome + QStringLiteral("/.config/lumivex/");
    QVERIFY(QFile::exists(folder + QStringLiteral("state.json")));
    QVERIFY(QFile::exists(folder + QStringLiteral("preferences.json")));
    // HOME still names the missing folder, so this reads the state saved there.
    AppState reread;
    reread.loadState();
    QCOMPARE(reread.tileZoom(), 4);
}

LUMIVEX_TEST_MAIN(TestAppState)

} // namespace tst_appstate

#include "tst_appstate.moc"
