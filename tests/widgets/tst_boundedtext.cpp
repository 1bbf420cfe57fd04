/*
 * Tests two text-trimming helpers with QTest. shortLine, driven by a data table, caps a string at
 * a character count and swaps characters that would upset a one-line display for the replacement
 * character. boundedLine caps a string by the pixel width that a font measures. Every shortLine
 * row uses a limit of 10 and compares against the exact expected string.
 */
#include "widgets/boundedtext.h"
#include "tests/testmain.h"

#include <QFont>
#include <QFontMetrics>
#include <QTest>

namespace tst_boundedtext {

class TestBoundedText : public QObject
{
    Q_OBJECT

private slots:
    void shortLine_data();
    void shortLine();
    void boundedLineFitsItsWidth();
};

void TestBoundedText::shortLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    const QString ellipsis(QChar(0x2026));
    const QString replaced(QChar::ReplacementCharacter);
    const QString letter = QString::fromUcs4(U"\U0001D4B7");
    QTest::newRow("fits") << "0.8.0.0" << "0.8.0.0";
    QTest::newRow("just fits") << "0123456789" << "0123456789";
    // Twelve characters against a limit of 10: nine are kept and the ellipsis fills the tenth
    // place, so the result is exactly 10 long.
    QTest::newRow("cut, the ellipsis within the length") << "0123456789ab" << "012345678" + ellipsis;
    QTest::newRow("line breaks and tabs") << "a\nb\r\tc" << "a" + replaced + "b" + replaced + replaced + "c";
    QTest::newRow("direction override") << QString("ab") + QChar(0x202E) + "cd" << "ab" + replaced + "cd";
    QTest::newRow("tag character beyond the first plane") << "a" + QString::fromUcs4(U"\U000E0041") << "a" + replaced;
    QTest::newRow("letter beyond the first plane kept") << "a" + letter << "a" + letter;
    // Eight letters, a two-unit surrogate pair and "b" make 11 UTF-16 units. Keeping nine units
    // would split the pair, so the cut falls after the eighth letter and the result is only 9
    // units long.
    QTest::newRow("pair not split at the cut") << QString(8, 'a') + letter + "b" << QString(8, 'a') + ellipsis;
    QTest::newRow("lone surrogate") << QString("a") + QChar(0xD800) + "b" << "a" + replaced + "b";
}

void TestBoundedText::shortLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(::shortLine(text, 10), line);
}

void TestBoundedText::boundedLineFitsItsWidth()
{
    const QFont font;
    // A million characters checks that the pixel bound holds on very long input and that the
    // trimmed line ends with the ellipsis.
    const QString line = boundedLine(QString(1000000, 'W'), font, 200);
    QVERIFY(QFontMetrics(font).horizontalAdvance(line) <= 200);
    QVERIFY(line.endsWith(QChar(0x2026)));
    QCOMPARE(boundedLine("short", font, 200), QString("short"));
}

LUMIVEX_TEST_MAIN(TestBoundedText)

} // namespace tst_boundedtext

#include "tst_boundedtext.moc"
