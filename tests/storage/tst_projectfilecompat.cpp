#include "projectfixture.h"
#include "zipcheck.h"

#include "storage/projectfile.h"
#include "storage/projectstore.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace tst_projectfilecompat {

namespace {

// The description with every id blanked out, for projects whose items were
// made with fresh random ids.
QStringList withoutIds(const Project *project)
{
    static const QRegularExpression id(
        QStringLiteral("\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}"));
    QStringList lines = Fixture::describe(project);
    for (QString &line : lines)
        line.replace(id, QStringLiteral("{id}"));
    lines.sort();
    return lines;
}

} // namespace

// Project files of earlier builds, whose entries zlib deflated at level 9,
// still load; and files of this one are plain ZIP archives for any reader.
class TestProjectFileCompatibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsAFileDeflatedByZlib();
    void zlibReadsEverySavedEntry();
};

void TestProjectFileCompatibility::loadsAFileDeflatedByZlib()
{
    // Saved from Fixture::fill by the build that had libzip deflate at level 9.
    const QString path = QStringLiteral(LUMIVEX_TEST_DATA "/deflate9.lumivex");
    ProjectStore store;
    store.create(QStringLiteral("loading..."));
    QVERIFY(store.load(path));

    ProjectStore fresh;
    Fixture::fill(fresh.create(QStringLiteral("untitled")));
    QCOMPARE(withoutIds(store.project()), withoutIds(fresh.project()));
}

void TestProjectFileCompatibility::zlibReadsEverySavedEntry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    ProjectStore store;
    Project *project = store.create(QStringLiteral("untitled"));
    Fixture::fill(project);
    // A cell stream of 1.1 MB, deflated in more than one piece.
    const QPointer<Map> large = project->createMap(QStringLiteral("Large"), project->tileSets().first()->id(),
                                                   QSize(300, 310));
    for (int i = 0; i < 300 * 310; i += 7)
        large->setTile(QPoint(i % 300, i / 300),
                       TileMap::TileData{i % 300, i % 2 == 0, false, i % 3 == 0, i % 16, true});
    QVERIFY(store.saveAs(path));

    QString error;
    const QMap<QString, QByteArray> entries = ZipCheck::entries(readFile(path), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QMap<QString, QByteArray> expected = projectEntries(project, true);
    QCOMPARE(entries.keys(), expected.keys());
    QVERIFY(entries == expected);

    ProjectStore loaded;
    loaded.create(QStringLiteral("loading..."));
    QVERIFY(loaded.load(path));
    QCOMPARE(loaded.contentHash(), store.contentHash());
}

LUMIVEX_TEST_MAIN(TestProjectFileCompatibility)

} // namespace tst_projectfilecompat

#include "tst_projectfilecompat.moc"
