/*
 * Tests the update dialog's layout, its texts and its buttons, using feed values that are normal,
 * hostile or oversized. URL handlers route every opened link into a list instead of a browser, so
 * tests can assert which addresses were opened. Each test builds a dialog, fills it through
 * setRelease with a release plus the running version and build date, and then inspects child
 * widgets by object name. Clicks and key presses then check which signals fire and whether the
 * dialog stays open.
 */
#include "update/updatedialog.h"
#include "tests/testmain.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace tst_updatedialog {

using Update::Release;

class TestUpdateDialog : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // Receives the URLs that QDesktopServices would open for the registered schemes, letting tests
    // count opened links without launching anything.
    void openUrl(const QUrl &url) { _opened << url; }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void layout();
    void texts();
    void feedTextIsPlain();
    void feedTextsStayOneShortLine_data();
    void feedTextsStayOneShortLine();
    void linkButtons_data();
    void linkButtons();
    void linksOpenAndDialogStays();
    void skipEmitsVersionAndCloses();
    void keysAnswerLater_data();
    void keysAnswerLater();

private:
    template<typename T>
    static T *child(UpdateDialog &dialog, const char *name)
    {
        // Looks up a child widget by object name; returns null if the name or type doesn't match,
        // which makes the calling test fail.
        return dialog.findChild<T *>(QString::fromLatin1(name));
    }

    QList<QUrl> _opened;
};

void TestUpdateDialog::initTestCase()
{
    // http and file are captured as well as https, so an address wrongly opened under those
    // schemes would show up in _opened rather than escape the test.
    QDesktopServices::setUrlHandler("https", this, "openUrl");
    QDesktopServices::setUrlHandler("http", this, "openUrl");
    QDesktopServices::setUrlHandler("file", this, "openUrl");
}

void TestUpdateDialog::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("file");
}

void TestUpdateDialog::init()
{
    // Cleared before each test and each data row, because the handler list lives on the test
    // object for the whole run.
    _opened.clear();
}

void TestUpdateDialog::layout()
{
    UpdateDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Lumivex \u2014 update available"));
    QVERIFY(dialog.isModal());
    QCOMPARE(child<QPushButton>(dialog, "releaseNotes")->text(), QString::fromUtf8("Release Notes\u2026"));
    QCOMPARE(child<QPushButton>(dialog, "download")->text(), QString::fromUtf8("Download\u2026"));
    QCOMPARE(child<QPushButton>(dialog, "skip")->text(), QString("Skip This Version"));
    QCOMPARE(child<QPushButton>(dialog, "later")->text(), QString("Later"));
    // Later is the default button, which is why Enter answers Later in keysAnswerLater.
    QVERIFY(child<QPushButton>(dialog, "later")->isDefault());
    // Link buttons start disabled until a release with a usable address is set.
    QVERIFY(!child<QPushButton>(dialog, "releaseNotes")->isEnabled());
    QVERIFY(!child<QPushButton>(dialog, "download")->isEnabled());
    QCOMPARE(child<QLabel>(dialog, "heading")->font().weight(), QFont::Bold);
}

void TestUpdateDialog::texts()
{
    UpdateDialog dialog;
    dialog.setRelease(Release{"0.8.0.0", "stable", "2026-7-1", "", ""}, "0.7.0.0", "2026-10-15");
    QCOMPARE(child<QLabel>(dialog, "heading")->text(), QString("Lumivex 0.8.0.0 is available"));
    // The release date is shown exactly as the feed sent it, without being reformatted.
    QCOMPARE(child<QLabel>(dialog, "detail")->text(),
             QString("You have 0.7.0.0 (built 2026-10-15).\nThe new version was released 2026-7-1."));
}

void TestUpdateDialog::feedTextIsPlain()
{
    UpdateDialog dialog;
    // The literal %1 checks that the heading is not built with a second arg() over the feed text,
    // which would replace the marker.
    const QString version = "<img src=\"file:///etc/passwd\">%1";
    dialog.setRelease(Release{version, "stable", "<b>soon</b>", "", ""}, "0.7.0.0", "2026-10-15");
    auto *heading = child<QLabel>(dialog, "heading");
    auto *detail = child<QLabel>(dialog, "detail");
    // Plain text format makes markup from the feed appear as literal characters instead of being
    // rendered or loading resources.
    QCOMPARE(heading->textFormat(), Qt::PlainText);
    QCOMPARE(detail->textFormat(), Qt::PlainText);
    QCOMPARE(heading->text(), QString("Lumivex %1 is available").arg(version));
    QVERIFY(detail->text().endsWith("released <b>soon</b>."));
}

void TestUpdateDialog::feedTextsStayOneShortLine_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("released");

    // The 64-character version must still fit under the length caps below. The other rows check
    // that oversized text, line breaks, line and paragraph separators and direction overrides are
    // shortened or removed before display.
    QTest::newRow("64-character version") << QString(62, 'a') + ".1" << "2026-11-01";
    QTest::newRow("800000-character version") << QString("9.").repeated(400000) << "2026-11-01";
    QTest::newRow("40000 line breaks") << "0.8" + QString(40000, '\n') << "2026-11-01";
    QTest::newRow("sentences on lines of their own")
        << QString("0.8\r\nYour licence has expired.") + QChar(0x2028) + "Call us." << "2026-11-01";
    QTest::newRow("right-to-left override") << QString("0.8") + QChar(0x202E) + "evil" << "2026-11-01";
    QTest::newRow("800000-character date") << "0.8.0.0" << QString(800000, '9');
    QTest::newRow("line breaks in the date") << "0.8.0.0" << "2026-11-01" + QString(40000, '\n');
}

void TestUpdateDialog::feedTextsStayOneShortLine()
{
    QFETCH(QString, version);
    QFETCH(QString, released);

    UpdateDialog dialog;
    QSignalSpy skipped(&dialog, &UpdateDialog::skipVersion);
    dialog.setRelease(Release{version, "stable", released, "", ""}, "0.7.0.0", "2026-10-15");
    const QString heading = child<QLabel>(dialog, "heading")->text();
    const QString detail = child<QLabel>(dialog, "detail")->text();
    QVERIFY(heading.startsWith("Lumivex ") && heading.endsWith(" is available"));
    QVERIFY(detail.startsWith("You have 0.7.0.0 (built 2026-10-15).\nThe new version was released "));
    // Caps of 100 and 120 characters, together with exactly one newline (the one between the two
    // sentences), keep both labels to short lines whatever the feed sends.
    QVERIFY2(heading.size() < 100, qPrintable(heading.left(200)));
    QVERIFY2(detail.size() < 120, qPrintable(detail.left(200)));
    QCOMPARE(detail.count('\n'), 1);
    for (const QString &text : {heading, detail}) {
        for (const QChar character : text) {
            // Any control, format or line/paragraph separator character left in the text could
            // break or reorder the display, so only the dialog's own newline is allowed.
            QVERIFY(character == '\n' || (character.category() != QChar::Other_Control
                                          && character.category() != QChar::Other_Format
                                          && character.category() != QChar::Separator_Line
                                          && character.category() != QChar::Separator_Paragraph));
        }
    }

    // The dialog fits on the smallest screen the program is made for.
    dialog.open();
    QVERIFY(dialog.isVisible());
    QVERIFY2(dialog.width() <= 800 && dialog.height() <= 400,
             qPrintable(QString("%1x%2").arg(dialog.width()).arg(dialog.height())));

    // Skipping still names the version the feed sent.
    QTest::mouseClick(child<QPushButton>(dialog, "skip"), Qt::LeftButton);
    QCOMPARE(skipped.count(), 1);
    // The skip signal carries the full version the feed sent, not the shortened display text, so
    // the skip matches the feed value on later checks.
    QCOMPARE(skipped.at(0).at(0).toString(), version);
}

void TestUpdateDialog::linkButtons_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("enabled");

    // Only an https address with a host enables a button. Empty, plain http, file, relative,
    // host-less and other-scheme addresses all leave it disabled.
    QTest::newRow("https page") << "https://www.amberloom.example/lumivex/notes" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("plain http") << "http://www.amberloom.example/notes" << false;
    QTest::newRow("local file") << "file:///home/user/.bashrc" << false;
    QTest::newRow("relative") << "notes/0.8.html" << false;
    QTest::newRow("no host") << "https:notes" << false;
    QTest::newRow("program scheme") << "vscode://file/etc/passwd" << false;
}

void TestUpdateDialog::linkButtons()
{
    QFETCH(QString, address);
    QFETCH(bool, enabled);

    UpdateDialog dialog;
    dialog.setRelease(Release{"0.8.0.0", "stable", "2026-11-01", address, ""}, "0.7.0.0", "2026-10-15");
    QCOMPARE(child<QPushButton>(dialog, "releaseNotes")->isEnabled(), enabled);
    QVERIFY(!child<QPushButton>(dialog, "download")->isEnabled());

    // Each setRelease recomputes both buttons, so the notes button from the previous call becomes
    // disabled again when its address is empty.
    dialog.setRelease(Release{"0.8.0.0", "stable", "2026-11-01", "", address}, "0.7.0.0", "2026-10-15");
    QVERIFY(!child<QPushButton>(dialog, "releaseNotes")->isEnabled());
    QCOMPARE(child<QPushButton>(dialog, "download")->isEnabled(), enabled);

    dialog.open();
    QTest::mouseClick(child<QPushButton>(dialog, "download"), Qt::LeftButton);
    // Clicking a disabled button must open nothing, so the count is zero for every rejected
    // address.
    QCOMPARE(_opened.count(), enabled ? 1 : 0);
}

void TestUpdateDialog::linksOpenAndDialogStays()
{
    UpdateDialog dialog;
    dialog.setRelease(Release{"0.8.0.0", "stable", "2026-11-01", "https://n.example/notes?v=0.8",
                              "https://d.example/get"},
                      "0.7.0.0", "2026-10-15");
    dialog.open();
    QTest::mouseClick(child<QPushButton>(dialog, "releaseNotes"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(dialog, "download"), Qt::LeftButton);
    QCOMPARE(_opened, QList<QUrl>({QUrl("https://n.example/notes?v=0.8"), QUrl("https://d.example/get")}));
    // Opening links does not close the dialog, so the user can read the notes and then still
    // choose.
    QVERIFY(dialog.isVisible());
}

void TestUpdateDialog::skipEmitsVersionAndCloses()
{
    UpdateDialog dialog;
    dialog.setRelease(Release{"0.8.0.0", "stable", "2026-11-01", "", ""}, "0.7.0.0", "2026-10-15");
    QSignalSpy skipped(&dialog, &UpdateDialog::skipVersion);
    dialog.open();
    QTest::mouseClick(child<QPushButton>(dialog, "skip"), Qt::LeftButton);
    QCOMPARE(skipped.count(), 1);
    QCOMPARE(skipped.at(0).at(0).toString(), QString("0.8.0.0"));
    QVERIFY(!dialog.isVisible());
    // Skip closes the dialog as rejected, the same result as Later, so callers tell the two apart
    // only through the skipVersion signal.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestUpdateDialog::keysAnswerLater_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestUpdateDialog::keysAnswerLater()
{
    QFETCH(int, key);
    UpdateDialog dialog;
    dialog.setRelease(Release{"0.8.0.0", "stable", "2026-11-01", "https://n.example/", ""}, "0.7.0.0", "2026-10-15");
    QSignalSpy skipped(&dialog, &UpdateDialog::skipVersion);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.open();
    // From a link button too: no other button answers Enter.
    QTest::keyClick(child<QPushButton>(dialog, "releaseNotes"), Qt::Key(key));
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(skipped.count(), 0);
    QVERIFY(_opened.isEmpty());
}

LUMIVEX_TEST_MAIN(TestUpdateDialog)

} // namespace tst_updatedialog

#include "tst_updatedialog.moc"
