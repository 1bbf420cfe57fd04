#include "model/indexversion.h"
#include "tests/testmain.h"

#include <QHash>
#include <QThread>
#include <QtTest>

#include <memory>

namespace tst_indexversion {

namespace {

using Kind = IndexChange::Kind;

// One list of 8 entries and the versions its edits made:
//   v0 -- insert 2 --> v1 -- delete 4 --> v2 -- move 1 to 5 --> v3
//                       |                  `-- move 0 to 2 --> x1
//                       `-- move 0 to 3 --> w1 -- delete 0 --> w2
// w1 is what an undo of the deletion followed by a new edit leaves, so v3 and
// w2 meet only at v1. a1 inserts entries 100-102 at 5 in one change, as an
// append does; c1 puts entry 101 alone where a1 put its first.
// "other" starts another list; "none" is no version at all.
QHash<QString, IndexVersion> versions()
{
    QHash<QString, IndexVersion> v;
    v["v0"] = IndexVersion::start();
    v["v1"] = v["v0"].after({Kind::Insert, 2, 2});
    v["v2"] = v["v1"].after({Kind::Delete, 4, 4});
    v["v3"] = v["v2"].after({Kind::Move, 1, 5});
    v["x1"] = v["v2"].after({Kind::Move, 0, 2});
    v["w1"] = v["v1"].after({Kind::Move, 0, 3});
    v["w2"] = v["w1"].after({Kind::Delete, 0, 0});
    v["a1"] = v["v0"].after({Kind::Insert, 5, 5, 100, 3});
    v["c1"] = v["v0"].after({Kind::Insert, 5, 5, 101});
    v["other"] = IndexVersion::start();
    v["none"] = IndexVersion();
    return v;
}

} // namespace

class TestIndexVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renumbering_data();
    void renumbering();
    void changesSince();
    void aLongHistoryIsFreedInALoop();
};

void TestIndexVersion::renumbering_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Entries 0-7 of `from`, where map() and mapCleared() take them;
    // -1 in `mapped` is an entry `to` does not hold.
    QTest::addColumn<QList<int>>("mapped");
    QTest::addColumn<QList<int>>("cleared");
    QTest::addColumn<QList<int>>("removed");   // the entries mapCleared reports gone

    const QList<int> same{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("the same version") << "v2" << "v2" << same << same << QList<int>();
    QTest::newRow("one insert forward") << "v0" << "v1" << QList<int>{0, 1, 3, 4, 5, 6, 7, 8}
                                        << QList<int>{0, 1, 3, 4, 5, 6, 7, 8} << QList<int>();
    QTest::newRow("forward through three edits")
        << "v0" << "v3" << QList<int>{0, 5, 2, -1, 3, 4, 6, 7} << QList<int>{0, 5, 2, 0, 3, 4, 6, 7}
        << QList<int>{3};
    QTest::newRow("backward through three edits")
        << "v3" << "v0" << QList<int>{0, -1, 2, 4, 5, 1, 6, 7} << QList<int>{0, 0, 2, 4, 5, 1, 6, 7}
        << QList<int>{1};
    // The cleared entry shows 0 and stays there, though entry 0 moves on.
    QTest::newRow("a deleted entry stays cleared")
        << "v0" << "x1" << QList<int>{2, 0, 3, -1, 4, 5, 6, 7} << QList<int>{2, 0, 3, 0, 4, 5, 6, 7}
        << QList<int>{3};
    QTest::newRow("back one chain and down the other")
        << "v3" << "w2" << QList<int>{2, 0, 1, 4, 5, -1, 6, 7} << QList<int>{2, 0, 1, 4, 5, 0, 6, 7}
        << QList<int>{5};
    QTest::newRow("back the other chain and down the first")
        << "w2" << "v3" << QList<int>{1, 2, 0, -1, 3, 4, 6, 7} << QList<int>{1, 2, 0, 0, 3, 4, 6, 7}
        << QList<int>{3};
    QTest::newRow("forward through entries inserted at once")
        << "v0" << "a1" << QList<int>{0, 1, 2, 3, 4, 8, 9, 10} << QList<int>{0, 1, 2, 3, 4, 8, 9, 10} << QList<int>();
    QTest::newRow("back through entries inserted at once")
        << "a1" << "v0" << QList<int>{0, 1, 2, 3, 4, -1, -1, -1} << QList<int>{0, 1, 2, 3, 4, 0, 0, 0}
        << QList<int>{5, 6, 7};
    QTest::newRow("one of entries inserted at once put back alone")
        << "a1" << "c1" << QList<int>{0, 1, 2, 3, 4, -1, 5, -1} << QList<int>{0, 1, 2, 3, 4, 0, 5, 0}
        << QList<int>{5, 7};
    QTest::newRow("another list") << "v3" << "other" << same << same << QList<int>();
    QTest::newRow("no version") << "none" << "v3" << same << same << QList<int>();
}

void TestIndexVersion::renumbering()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QList<int>, mapped);
    QFETCH(QList<int>, cleared);
    QFETCH(QList<int>, removed);
    const QHash<QString, IndexVersion> v = versions();
    const IndexRenumbering renumbering(v.value(from), v.value(to));
    QCOMPARE(renumbering.isIdentity(), mapped == QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));

    QList<int> gotMapped;
    QList<int> gotCleared;
    QList<int> gotRemoved;
    for (int i = 0; i < 8; ++i) {
        gotMapped << renumbering.map(i);
        bool gone = true;
        gotCleared << renumbering.mapCleared(i, &gone);
        if (gone)
            gotRemoved << i;
    }
    QCOMPARE(gotMapped, mapped);
    QCOMPARE(gotCleared, cleared);
    QCOMPARE(gotRemoved, removed);

    // Every entry both versions hold comes back the way it went.
    const IndexRenumbering back(v.value(to), v.value(from));
    for (int i = 0; i < 8; ++i) {
        if (mapped.at(i) >= 0)
            QCOMPARE(back.map(mapped.at(i)), i);
    }
}

void TestIndexVersion::changesSince()
{
    const QHash<QString, IndexVersion> v = versions();
    const QList<IndexChange> made{{Kind::Insert, 2, 2}, {Kind::Delete, 4, 4}, {Kind::Move, 1, 5}};
    QCOMPARE(v["v3"].changesSince(v["v0"]), made);
    QCOMPARE(v["v3"].changesSince(v["v2"]), made.mid(2));
    QVERIFY(v["v3"].changesSince(v["v3"]).isEmpty());
    // Not an earlier version of the same chain.
    QVERIFY(v["w2"].changesSince(v["v2"]).isEmpty());
    QVERIFY(v["v0"].changesSince(v["v3"]).isEmpty());
    QVERIFY(v["v3"].changesSince(v["other"]).isEmpty());
    // A version no chain knows stays one.
    QVERIFY(v["none"].after({Kind::Insert, 0, 0}) == v["none"]);
    QVERIFY(!(v["v0"] == v["other"]));
}

// A bank that took tens of thousands of steps keeps as many versions, each
// holding the one before: dropping the newest frees them all without
// recursing once per version, here on a stack far smaller than that would
// need. A version still held elsewhere keeps its part of the chain.
void TestIndexVersion::aLongHistoryIsFreedInALoop()
{
    constexpr int Versions = 200000;
    IndexVersion kept;
    QList<IndexChange> keptChanges;
    bool done = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        const IndexVersion first = IndexVersion::start();
        IndexVersion newest = first;
        for (int k = 0; k < Versions; ++k) {
            newest = newest.after({k % 2 ? Kind::Delete : Kind::Insert, 0, 0, quint64(k / 2 + 1)});
            if (k == 9)
                kept = newest;
        }
        newest = IndexVersion();
        keptChanges = kept.changesSince(first);
        kept = IndexVersion();
        done = true;
    }));
    thread->setStackSize(256 * 1024);
    thread->start();
    QVERIFY(thread->wait(QDeadlineTimer(300000)));
    QVERIFY(done);
    QCOMPARE(keptChanges.size(), 10);
    QCOMPARE(keptChanges.last(), IndexChange({Kind::Delete, 0, 0, 5}));
}

LUMIVEX_TEST_MAIN(TestIndexVersion)

} // namespace tst_indexversion

#include "tst_indexversion.moc"
