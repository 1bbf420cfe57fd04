#pragma once

#include <QtGlobal>

#include <cstdio>

class QFile;
class QIODevice;
class QMessageLogContext;
class QString;

// The process-wide file log. Made and installed at most once; the file is
// never closed, and each line is flushed as it is written.
QFile *installLogHandler();

// Opens "log/application_<yyyyMMdd_hhmmss>.log" in the working directory,
// truncating it. A failure is reported once on standard error; the file then
// stays closed and receives nothing.
void openLogFile(QFile *file);

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Writes "hh:mm:ss <Kind>: text" to the device (when it is open for writing)
// and echoes "<Kind>: text" to the console: debug and info to `out`, the rest
// to `err`. Control characters in the text are written as U+FFFD, so each
// message is one line. Warnings starting with "libpng warning:" are dropped
// entirely.
void writeLogMessage(QIODevice *device, QtMsgType type, const QMessageLogContext &context,
                     const QString &message, FILE *out = stdout, FILE *err = stderr);
