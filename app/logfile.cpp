/*
 * Sends every Qt message to a log file and the console. installLogHandler makes the one file,
 * names and opens it, and only then installs the handler, which reads that file from the static
 * pointer and hands each message to writeLogMessage. writeLogMessage strips control characters,
 * drops libpng warnings, writes a timestamped line to the file and echoes the message to the
 * console by its kind.
 */
#include "logfile.h"

#include "widgets/boundedtext.h"

#include <QDateTime>
#include <QFile>
#include <QTime>

namespace {

// Null until installLogHandler runs; after that it is never reset or deleted.
QFile *logFile = nullptr;

const char *kindLabel(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug";
    case QtInfoMsg:
        return "Info";
    case QtWarningMsg:
        return "Warning";
    case QtCriticalMsg:
        return "Critical";
    case QtFatalMsg:
        return "Fatal";
    }
    // Reached only for a value outside the listed kinds.
    return "Debug";
}

} // namespace

QFile *installLogHandler()
{
    if (logFile)
        return logFile;
    logFile = new QFile;
    // The handler is installed even when opening fails, so messages still reach the console.
    openLogFile(logFile);
    qInstallMessageHandler(logMessageHandler);
    return logFile;
}

void openLogFile(QFile *file)
{
    // Stamped to the second: two runs started within the same second get the same name, and the
    // later one truncates the file.
    const QString name = QStringLiteral("log/application_%1.log")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
    file->setFileName(name);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::fprintf(stderr, "Could not open %s\n", name.toLocal8Bit().constData());
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    writeLogMessage(logFile, type, context, message);
}

void writeLogMessage(QIODevice *device, QtMsgType type, const QMessageLogContext &,
                     const QString &message, FILE *out, FILE *err)
{
    // Messages quote file names, network replies and other outside texts:
    // nothing in them may drive the terminal or a log viewer, or start a line.
    const QByteArray text = withoutControls(message).toLocal8Bit();
    if (type == QtWarningMsg && text.startsWith("libpng warning:"))
        return;

    const char *kind = kindLabel(type);
    // A log file that failed to open is never written to; the echo goes on.
    if (device && device->isOpen() && device->isWritable()) {
        QByteArray line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toLatin1();
        line += ' ';
        line += kind;
        line += ": ";
        line += text;
        line += '\n';
        device->write(line);
        // Flushed on each line, so the file holds every message written before a crash.
        if (auto *file = qobject_cast<QFileDevice *>(device))
            file->flush();
    }

    FILE *console = (type == QtDebugMsg || type == QtInfoMsg) ? out : err;
    if (console) {
        std::fprintf(console, "%s: %s\n", kind, text.constData());
        std::fflush(console);
    }
}
