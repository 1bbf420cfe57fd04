/*
 * Tests the about box: its update-status line, when it asks for an update check, its fixed layout
 * and the version line built from the application's display name. The status line takes a numeric
 * status plus a version through setUpdateStatus and always shows plain text. Opening the box emits
 * checkForUpdates once per showing, and the button asks again without resetting the status line.
 * The application name and version are set in initTestCase because the box reads them when it is
 * constructed.
 */
#include "widgets/about.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace tst_aboutbox {

class TestAboutBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void statusTexts_data();
    void statusTexts();
    void longVersionIsElided();
    void oneCheckPerShowing();
    void layout();
    void versionShownOnce_data();
    void versionShownOnce();
};

void TestAboutBox::initTestCase()
{
    QApplication::setApplicationDisplayName("Lumivex");
    QApplication::setApplicationVersion("1.2.3");
}

void TestAboutBox::statusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("text");

    const QString before = "Update available: 0.9";
    // Statuses 0 to 4 each map to a fixed text, and only status 2 uses the version. Values outside
    // that range leave the previous text unchanged.
    QTest::newRow("checking") << 0 << "" << QString("Checking for updates") + QChar(0x2026);
    QTest::newRow("up to date") << 1 << "" << QString("You") + QChar(0x2019) + "re up to date";
    QTest::newRow("update") << 2 << "2.0.1" << "Update available: 2.0.1";
    // A version holding a place marker or markup appears literally, which shows that no further
    // arg() substitution or rich text is applied.
    QTest::newRow("version with a place marker") << 2 << "%1" << "Update available: %1";
    QTest::newRow("version with markup") << 2 << "<img src=\"x\">" << "Update available: <img src=\"x\">";
    QTest::newRow("unreachable") << 3 << "" << "Could not reach the update server";
    QTest::newRow("unreadable") << 4 << "" << "Could not read the versions feed";
    QTest::newRow("unknown keeps the text") << 5 << "" << before;
    QTest::newRow("negative keeps the text") << -1 << "" << before;
}

void TestAboutBox::statusTexts()
{
    QFETCH(int, status);
    QFETCH(QString, version);
    QFETCH(QString, text);

    About about;
    auto *label = about.findChild<QLabel *>("updateStatus");
    QVERIFY(label);
    // A known text is set first, so the unknown and negative rows can show that an out-of-range
    // status keeps it.
    about.setUpdateStatus(2, "0.9");
    about.setUpdateStatus(status, version);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestAboutBox::longVersionIsElided()
{
    About about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *label = about.findChild<QLabel *>("updateStatus");
    // As long as the feed lets a version be, in the widest letters.
    about.setUpdateStatus(2, QString(64, 'W'));
    const QString text = label->text();
    QVERIFY2(text.startsWith("Update available: WW") && text.endsWith(QChar(0x2026)), qPrintable(text));
    QVERIFY2(label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width(),
             qPrintable(QString("%1 px in %2").arg(label->fontMetrics().horizontalAdvance(text)).arg(label->contentsRect().width())));
    // The label must stay inside the box, so eliding has to happen instead of the fixed-size box
    // growing.
    QVERIFY(about.rect().contains(label->geometry()));
}

void TestAboutBox::oneCheckPerShowing()
{
    About about;
    auto *label = about.findChild<QLabel *>("updateStatus");
    auto *check = about.findChild<QPushButton *>("checkForUpdates");
    QVERIFY(label && check);
    QSignalSpy checks(&about, &About::checkForUpdates);
    QCOMPARE(checks.count(), 0);

    // Opening emits one check and resets the line to the checking text, whatever it showed before.
    about.open();
    QCOMPARE(checks.count(), 1);
    QCOMPARE(label->text(), QString("Checking for updates") + QChar(0x2026));
    about.setUpdateStatus(1, QString());

    // The button asks again without resetting the line.
    check->click();
    QCOMPARE(checks.count(), 2);
    QCOMPARE(label->text(), QString("You") + QChar(0x2019) + "re up to date");

    // Closing emits nothing; the next open emits a third check and resets the line again.
    about.accept();
    QVERIFY(!about.isVisible());
    QCOMPARE(checks.count(), 2);
    about.open();
    QCOMPARE(checks.count(), 3);
    QCOMPARE(label->text(), QString("Checking for updates") + QChar(0x2026));
}

void TestAboutBox::layout()
{
    About about;
    QCOMPARE(about.windowTitle(), QString("Lumivex"));
    QVERIFY(about.isModal());
    // Equal minimum and maximum sizes mean the box cannot be resized.
    QCOMPARE(about.minimumSize(), about.maximumSize());

    QStringList texts;
    for (QLabel *label : about.findChildren<QLabel *>())
        texts << label->text();
    QVERIFY2(texts.contains(QString("Lumivex v1.2.3 - Qt %1").arg(qVersion())), qPrintable(texts.join('|')));
    QVERIFY(QFile::exists(":/Logo"));

    QPushButton *ok = nullptr;
    for (QPushButton *button : about.findChildren<QPushButton *>())
        if (button->text() == "Ok")
            ok = button;
    QVERIFY(ok && ok->isDefault());

    QWidget window;
    window.setWindowTitle("Lumivex - game.lvx");
    // With a parent window, the box takes that window's title instead of the bare display name.
    About owned(&window);
    QCOMPARE(owned.windowTitle(), QString("Lumivex - game.lvx"));
}

LUMIVEX_TEST_MAIN(TestAboutBox)

void TestAboutBox::versionShownOnce_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("line");
    QTest::newRow("name alone") << "Lumivex" << "Lumivex v1.2.3 - Qt %1";
    // As the program names itself at start.
    QTest::newRow("name with version and date") << "Lumivex v1.2.3 [2026-10-15]" << "Lumivex v1.2.3 [2026-10-15] - Qt %1";
}

void TestAboutBox::versionShownOnce()
{
    QFETCH(QString, displayName);
    QFETCH(QString, line);
    // The display name is read at construction, so it is restored straight after, before any
    // assertion can fail and leave it changed for later tests.
    QApplication::setApplicationDisplayName(displayName);
    About about;
    QApplication::setApplicationDisplayName("Lumivex");
    QStringList texts;
    for (QLabel *label : about.findChildren<QLabel *>())
        texts << label->text();
    // A display name that already carries the version is used as it is, so the version does not
    // appear twice on the line.
    QVERIFY2(texts.contains(line.arg(qVersion())), qPrintable(texts.join('|')));
}

} // namespace tst_aboutbox

#include "tst_aboutbox.moc"
