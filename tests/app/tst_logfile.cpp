/*
 * Checks writeLogMessage and openLogFile. Each test hands writeLogMessage a QBuffer or QFile as
 * the log, plus two ConsoleCapture files as standard output and standard error, then compares what
 * each one received. A log line is a time stamp, the type label and the text. The console copy is
 * only the label and the text, sent to output for debug and info and to error for warning and
 * critical. The data slots pair each message type with its label or its drop decision. The last
 * test changes the working directory and restores it before it ends.
 */
#include "app/logfile.h"

#include "consolecapture.h"
#include "tests/testmain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace tst_logfile {

class TestLogFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineFormat_data();
    void lineFormat();
    void libpngWarningsDropped_data();
    void libpngWarningsDropped();
    void controlCharactersReplaced();
    void closedFileGetsNothing();
    void openLogFileInLogFolder();
};

// Each row pairs a Qt message type with the label expected in the log line, and with whether the
// console copy goes to standard output; only the debug and info rows do.
void TestLogFile::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("toStandardOutput");
    QTest::newRow("debug") << int(QtDebugMsg) << "Debug" << true;
    QTest::newRow("info") << int(QtInfoMsg) << "Info" << true;
    QTest::newRow("warning") << int(QtWarningMsg) << "Warning" << false;
    QTest::newRow("critical") << int(QtCriticalMsg) << "Critical" << false;
}

void TestLogFile::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QString, label);
    QFETCH(bool, toStandardOutput);

    // The buffer must be open before writing so that what writeLogMessage writes lands in
    // log.data(); closedFileGetsNothing covers a device that is not open.
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    ConsoleCapture out, err;
    writeLogMessage(&log, QtMsgType(type), QMessageLogContext(), QStringLiteral("text"), out.file(),
                    err.file());

    const QString line = QString::fromLocal8Bit(log.data());
    // The pattern requires exactly one line: hh:mm:ss, a space, the label, a colon, a space and
    // the text, then a single newline, e.g. "12:00:00 Warning: text\n".
    const QRegularExpression form(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d %1: text\\n$").arg(label));
    QVERIFY2(form.match(line).hasMatch(), qPrintable(line));

    // The console copy carries no time stamp; exactly one capture must hold it, and the other must
    // compare equal to an empty QByteArray.
    const QByteArray echo = label.toLatin1() + ": text\n";
    QCOMPARE(out.text(), toStandardOutput ? echo : QByteArray());
    QCOMPARE(err.text(), toStandardOutput ? QByteArray() : echo);
}

// Only a warning whose text starts with the exact, case-sensitive words "libpng warning" is
// expected to vanish. The same words later in the text, with a capital L, or under any other
// message type, are kept.
void TestLogFile::libpngWarningsDropped_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("libpng warning") << int(QtWarningMsg) << "libpng warning: iCCP: known incorrect sRGB profile" << true;
    QTest::newRow("words later in the text") << int(QtWarningMsg) << "from libpng warning: x" << false;
    QTest::newRow("other case") << int(QtWarningMsg) << "Libpng warning: x" << false;
    QTest::newRow("debug") << int(QtDebugMsg) << "libpng warning: x" << false;
    QTest::newRow("info") << int(QtInfoMsg) << "libpng warning: x" << false;
    QTest::newRow("critical") << int(QtCriticalMsg) << "libpng warning: x" << false;
}

void TestLogFile::libpngWarningsDropped()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, dropped);

    QBuffer log;
    log.open(QIODevice::WriteOnly);
    ConsoleCapture out, err;
    writeLogMessage(&log, QtMsgType(type), QMessageLogContext(), text, out.file(), err.file());
    // A dropped message leaves the log and both consoles empty. A kept one reaches some console,
    // and the log line ends with the unchanged text and a newline.
    QCOMPARE(log.data().isEmpty(), dropped);
    QCOMPARE(out.text().isEmpty() && err.text().isEmpty(), dropped);
    if (!dropped)
        QVERIFY(log.data().endsWith(text.toLocal8Bit() + '\n'));
}

void TestLogFile::controlCharactersReplaced()
{
    // What a server or a file sends can reach the log: colour and title
    // sequences, a bell, a NUL that would end the echo, a line of its own.
    const QString message = QString::fromUtf8("red \x1b[31mR\x1b]0;title\x07 nul ") + QChar(0) + " cr\r lf\n"
                            + "12:00:00 Info: forged del\x7f csi" + QChar(0x9b) + " rlo" + QChar(0x202e) + " end";
    // Each control character in the message becomes one U+FFFD: ESC, BEL, NUL, CR, LF, DEL, the C1
    // code 0x9B and the bidi override U+202E. The printable characters after ESC stay as they are,
    // so the fake "12:00:00 Info:" ends up inside the same line.
    const QString r(QChar::ReplacementCharacter);
    const QByteArray shown = QString("red " + r + "[31mR" + r + "]0;title" + r + " nul " + r + " cr" + r + " lf" + r
                                     + "12:00:00 Info: forged del" + r + " csi" + r + " rlo" + r + " end")
                                 .toUtf8();

    QBuffer log;
    log.open(QIODevice::WriteOnly);
    ConsoleCapture out, err;
    writeLogMessage(&log, QtWarningMsg, QMessageLogContext(), message, out.file(), err.file());
    QVERIFY2(log.data().endsWith(" Warning: " + shown + "\n"), log.data().constData());
    // Exactly one newline in the log shows that the CR and LF in the text did not split the entry
    // into two.
    QCOMPARE(log.data().count('\n'), 1);
    // Warnings go to standard error with the same replacements, so the terminal receives no escape
    // sequence either.
    QCOMPARE(err.text(), "Warning: " + shown + "\n");
}

void TestLogFile::closedFileGetsNothing()
{
    // A log file that could not be opened stays closed; messages still reach the console.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("never.log")));
    ConsoleCapture out, err;
    writeLogMessage(&file, QtWarningMsg, QMessageLogContext(), QStringLiteral("lost?"), out.file(), err.file());
    // The file was never opened, so writing must not create it; the warning still reaches standard
    // error.
    QVERIFY(!file.exists());
    QCOMPARE(err.text(), QByteArray("Warning: lost?\n"));

    // A null log device is accepted too, and an empty debug text still prints the label, a colon
    // and a space on standard output.
    writeLogMessage(nullptr, QtDebugMsg, QMessageLogContext(), QString(), out.file(), err.file());
    QCOMPARE(out.text(), QByteArray("Debug: \n"));
}

void TestLogFile::openLogFileInLogFolder()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // openLogFile is expected to open its file under a relative log folder. The test therefore
    // moves into a temporary directory and makes that folder first; the previous directory is
    // restored at the end.
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QDir().mkdir(QStringLiteral("log")));

    QFile file;
    openLogFile(&file);
    QVERIFY(file.isOpen());
    // The expected name is log/application_ followed by eight digits, an underscore, six digits
    // and .log.
    QVERIFY(QRegularExpression(QStringLiteral("^log/application_\\d{8}_\\d{6}\\.log$"))
                .match(file.fileName()).hasMatch());
    // Both console files are null, so only the log file receives the line.
    writeLogMessage(&file, QtInfoMsg, QMessageLogContext(), QStringLiteral("started"), nullptr, nullptr);
    // Flushed at once: another reader sees the line while the file stays open.
    QFile reader(file.fileName());
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QVERIFY(reader.readAll().endsWith(" Info: started\n"));
    file.close();
    QVERIFY(QDir::setCurrent(previous));
}

LUMIVEX_TEST_MAIN(TestLogFile)

} // namespace tst_logfile

#include "tst_logfile.moc"
