/*
 * Checks that orderKeyBetween and orderKeys make OrderKey values that sort strictly inside their
 * bounds and never end in a 0 digit. An empty OrderKey stands for an open end. between runs each
 * row of between_data, and keysForAList checks whole generated lists, from an empty one to one of
 * 40000 keys.
 */
#include "model/orderkey.h"
#include "tests/testmain.h"

#include <QTest>

namespace tst_orderkey {

class TestOrderKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void between_data();
    void between();
    void keysForAList();
};

void TestOrderKey::between_data()
{
    QTest::addColumn<OrderKey>("before");
    QTest::addColumn<OrderKey>("after");
    // With both bounds empty only before < key is checked, so the empty key must sort below every
    // key made.
    QTest::newRow("anywhere") << OrderKey() << OrderKey();
    QTest::newRow("at the start") << OrderKey() << OrderKey{1};
    QTest::newRow("at the end") << OrderKey{65535} << OrderKey();
    QTest::newRow("wide gap") << OrderKey{3} << OrderKey{9};
    QTest::newRow("next digits") << OrderKey{3} << OrderKey{4};
    // A key that is a prefix of another sorts first, so the new key must fit above {5} yet below
    // {5, 0, 0, 1}.
    QTest::newRow("one is the start of the other") << OrderKey{5} << OrderKey{5, 0, 0, 1};
    QTest::newRow("last digit full") << OrderKey{5, 65535} << OrderKey{6};
}

// Always strictly between, never ending in 0, and never the same for two entries.
void TestOrderKey::between()
{
    QFETCH(OrderKey, before);
    QFETCH(OrderKey, after);
    const OrderKey key = orderKeyBetween(before, after, 7);
    QVERIFY(before < key);
    if (!after.isEmpty())
        QVERIFY(key < after);
    QVERIFY(key.last() != 0);
    const OrderKey other = orderKeyBetween(before, after, 8);
    QVERIFY(other != key);
    QVERIFY(before < other && (after.isEmpty() || other < after));
    // Again between the new key and a neighbour, as repeated inserts do.
    const OrderKey next = orderKeyBetween(key, after, 9);
    QVERIFY(key < next && (after.isEmpty() || next < after));
}

void TestOrderKey::keysForAList()
{
    for (const qsizetype count : {0, 1, 5, 40000}) {
        // Each list is asked for above {5} with no upper bound; the loop then demands strictly
        // ascending keys, which also rules out duplicates.
        const QList<OrderKey> keys = orderKeys(count, {5}, QList<quint64>(count, 3));
        QCOMPARE(keys.size(), count);
        for (qsizetype k = 0; k < keys.size(); ++k) {
            QVERIFY(OrderKey{5} < keys.at(k));
            QVERIFY(keys.at(k).last() != 0);
            if (k > 0)
                QVERIFY(keys.at(k - 1) < keys.at(k));
        }
    }
}

LUMIVEX_TEST_MAIN(TestOrderKey)

} // namespace tst_orderkey

#include "tst_orderkey.moc"
