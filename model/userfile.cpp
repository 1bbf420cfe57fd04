#include "userfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a path that leads to something other than a regular file is refused.
QString notARegularFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("It is a folder, not a file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("It is a named pipe, not a file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("It is a device, not a file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("It is a socket, not a file.");
    return QStringLiteral("It is not a file.");
}

} // namespace

int openUserFile(const QString &path, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a named pipe would wait for a writer for good.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        const int cause = errno;
        if (reason) {
            // A socket cannot be opened at all; say what it is rather than why.
            struct stat info;
            // A missing folder or a loop of links is named as File > Open names it.
            const bool unreached = cause == ENOENT || cause == ENOTDIR || cause == ELOOP;
            *reason = ::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode) ? notARegularFile(info.st_mode)
                      : unreached ? folderProblem(path, cause)
                                  : QString::fromLocal8Bit(std::strerror(cause));
        }
        return -1;
    }
    struct stat info;
    const bool known = ::fstat(descriptor, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        if (reason)
            *reason = known ? notARegularFile(info.st_mode) : QString::fromLocal8Bit(std::strerror(errno));
        ::close(descriptor);
        return -1;
    }
    // A regular file never waits; reads go on as usual without the flag.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

bool openUserFile(QFile &file, const QString &path, QString *reason)
{
    const int descriptor = openUserFile(path, reason);
    if (descriptor < 0)
        return false;
    if (file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (reason)
        *reason = file.errorString();
    ::close(descriptor);
    return false;
}

QString folderProblem(const QString &path, int cause)
{
    if (cause == ELOOP)
        return QStringLiteral("The path goes round a loop of symbolic links.");
    // The first folder of the path that is not one names the fault.
    const QStringList parts = path.split(QLatin1Char('/'));
    QString prefix;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        prefix += parts.at(i);
        const QString folder = prefix.isEmpty() ? QStringLiteral("/") : prefix;
        prefix += QLatin1Char('/');
        if (parts.at(i).isEmpty())
            continue;
        const QFileInfo info(folder);
        const QString shown = QDir::toNativeSeparators(folder);
        if (info.isSymLink() && !info.exists())
            return QStringLiteral("The folder %1 is a symbolic link to nothing.").arg(shown);
        if (!info.exists())
            return QStringLiteral("The folder %1 does not exist.").arg(shown);
        if (!info.isDir())
            return QStringLiteral("%1 is a file, not a folder.").arg(shown);
    }
    return QString::fromLocal8Bit(std::strerror(cause));
}

QString emptyFileReason()
{
    return QStringLiteral("It is empty.");
}

bool openToImport(QFile &file, const QString &path, QString *problem)
{
    const QString shown = QDir::toNativeSeparators(path);
    QString reason;
    if (!openUserFile(file, path, &reason)) {
        if (problem)
            *problem = QStringLiteral("Cannot open %1: %2").arg(shown, reason);
        return false;
    }
    if (file.size() == 0) {
        file.close();
        if (problem)
            *problem = QStringLiteral("Cannot import %1: %2").arg(shown, emptyFileReason());
        return false;
    }
    return true;
}
