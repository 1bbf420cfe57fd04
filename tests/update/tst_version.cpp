/*
 * Checks the version helpers: how a version string maps to a release channel and the fixed
 * identity of the running build. Channel rows show that only lowercase alpha, beta or rc right
 * after the first dash are recognised, with an optional trailing number. Any other form falls back
 * to stable.
 */
#include "update/version.h"
#include "tests/testmain.h"

#include <QDate>
#include <QTest>

namespace tst_version {

class TestVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void channel_data();
    void channel();
    void identity();
};

void TestVersion::channel_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("channel");
    QTest::newRow("beta with number") << "1.2.0-beta3" << "beta";
    QTest::newRow("release candidate") << "1.2.0-rc1" << "rc";
    QTest::newRow("bare alpha") << "1.2.0-alpha" << "alpha";
    // Matching is case-sensitive, so "Beta" is not recognised and yields stable.
    QTest::newRow("capital Beta") << "1.2.0-Beta" << "stable";
    QTest::newRow("unknown suffix") << "1.2.0-preview" << "stable";
    QTest::newRow("no suffix") << "1.2.0" << "stable";
    // Only the text after the first dash is examined, so "x-beta" is an unknown suffix rather than
    // beta.
    QTest::newRow("only first dash counts") << "1.2.0-x-beta" << "stable";
    QTest::newRow("empty") << "" << "stable";
    // A dash with nothing after it is treated the same as no suffix.
    QTest::newRow("trailing dash") << "1.2.0-" << "stable";
}

void TestVersion::channel()
{
    QFETCH(QString, version);
    QFETCH(QString, channel);
    QCOMPARE(releaseChannel(version), channel);
}

void TestVersion::identity()
{
    QCOMPARE(appVersion(), QStringLiteral("0.7.0.0"));
    QCOMPARE(currentChannel(), QStringLiteral("stable"));
    // The feed's dates are compared as text, so the form must stay zero-padded ISO.
    QVERIFY(QDate::fromString(buildDate(), Qt::ISODate).isValid());
    // Ten characters with a valid ISO parse means a zero-padded year-month-day form, so text
    // comparison orders dates correctly.
    QCOMPARE(buildDate().size(), 10);
    QCOMPARE(displayName(), QStringLiteral("Lumivex v0.7.0.0 [%1]").arg(buildDate()));
}

LUMIVEX_TEST_MAIN(TestVersion)

} // namespace tst_version

#include "tst_version.moc"
