#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// What every fuzz target shares: one offscreen application (image plugins and
// fonts want one), silence from the model's log lines, and scratch files for
// the readers that only take a file name.
namespace Fuzz {

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

inline void initialise(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    // Never deleted: the application must outlive every input.
    new QGuiApplication(*argc, *argv);
}

// A folder of scratch files for the whole run, on a memory file system when
// there is one, so the file readers cost no disk traffic.
inline QString scratchFolder()
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        return std::make_unique<QTemporaryDir>(base + QStringLiteral("/lumivex-fuzz-XXXXXX"));
    }();
    return folder->path();
}

// Writes the bytes to a scratch file of that name and returns its path.
inline QString writeScratch(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    // Unbuffered: one write, with no buffer to fill and flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Splits a fuzz input into parts at every separator; inputs of several files use it.
inline QList<QByteArray> splitParts(const QByteArray &bytes)
{
    static const QByteArray separator("\n--lumivex-part--\n");
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = bytes.indexOf(separator, from);
        if (at < 0)
            break;
        parts.append(bytes.mid(from, at - from));
        from = at + separator.size();
    }
    parts.append(bytes.mid(from));
    return parts;
}

inline QByteArray joinParts(const QList<QByteArray> &parts)
{
    return parts.isEmpty() ? QByteArray() : parts.join("\n--lumivex-part--\n");
}

} // namespace Fuzz

// A broken promise of a reader (a changed document after a refusal, a result
// that contradicts the input): stop so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
