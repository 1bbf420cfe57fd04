#include "projectfile.h"

#include "pngentry.h"
#include "projectdescription.h"

#include "model/image.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "model/userfile.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QMap<QString, QByteArray> projectEntries(Project *project, bool withOpenDocuments)
{
    QMap<QString, QByteArray> entries;
    entries.insert(QStringLiteral("project.json"), writeProjectJson(project, withOpenDocuments));
    for (const QPointer<TileSet> &tileSet : project->tileSets()) {
        const QPointer<Palette> palette = tileSet->palette();
        entries.insert(QStringLiteral("tileset/%1.png").arg(idText(tileSet->id())),
                       encodePng(tileSet->stripImage(palette)));
    }
    for (const QPointer<Map> &map : project->maps()) {
        const TileMap *layer = map->tileLayer();
        entries.insert(QStringLiteral("tilemap/%1").arg(idText(map->id())),
                       layer ? layer->toByteArray(layer->rect()) : QByteArray());
    }
    for (const QPointer<SpriteBank> &bank : project->spriteBanks())
        entries.insert(QStringLiteral("sprite/%1.png").arg(idText(bank->id())),
                       encodePng(bank->image(), bank->palette()));
    for (const QPointer<Image> &image : project->images())
        entries.insert(QStringLiteral("images/%1.png").arg(idText(image->id())),
                       encodePng(image->image(), image->palette()));
    // A scratch picture that cannot be encoded is stored empty, which reads back
    // as the default one; it is no reason to refuse the save. One that could not
    // be read goes back as it came until the user changes the scratch picture.
    const QByteArray unreadable = project->unreadableScratch();
    entries.insert(QStringLiteral("scratch.png"),
                   unreadable.isEmpty() ? encodePng(project->scratchImage(), project->scratchPalette()) : unreadable);
    return entries;
}

QString firstMissingEntry(const QMap<QString, QByteArray> &entries)
{
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.value().isEmpty() && it.key() != QLatin1String("scratch.png"))
            return it.key();
    }
    return {};
}

QString backupName(const QString &path)
{
    return path + QStringLiteral(".bak");
}

QString temporaryName(const QString &path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = QStringLiteral("%1.%2.saving")
                                      .arg(path)
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
    return {};
}

namespace {

// The permissions of the file at path as bits of its owner, group and others
// alone; none when there is no file.
std::optional<QFileDevice::Permissions> filePermissions(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

constexpr QFileDevice::Permissions GroupPermissions =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;

// The group of the file at path; none when there is no file or no groups.
std::optional<uint> fileGroup(const QString &path)
{
#if defined(Q_OS_UNIX)
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return uint(info.st_gid);
#else
    Q_UNUSED(path);
#endif
    return std::nullopt;
}

// Creates the file, which must not exist yet, with those permissions when
// given; the system's default ones otherwise. When the new file is not in
// group, it gets no group permissions, which keepGroup gives it later.
bool createFile(QFile &file, std::optional<QFileDevice::Permissions> permissions,
                const std::optional<uint> &group = std::nullopt)
{
    if (!permissions)
        return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, *permissions & ~GroupPermissions))
        return false;
    if (group && fileGroup(file.fileName()) != group)
        *permissions &= ~GroupPermissions;
    // The umask may have taken bits away: the file gets exactly the original's
    // before it holds a byte. Where that fails (file systems without
    // permissions), it keeps fewer, which is no harm.
    file.setPermissions(*permissions);
    return true;
}

} // namespace

void keepGroup(const QString &written, const QString &original)
{
#if defined(Q_OS_UNIX)
    const std::optional<QFileDevice::Permissions> permissions = filePermissions(original);
    const std::optional<uint> group = fileGroup(original);
    if (!permissions || !group || fileGroup(written) == group)
        return;
    if (::chown(QFile::encodeName(written).constData(), uid_t(-1), gid_t(*group)) == 0) {
        // A change of group may have cleared the set-group-id bit.
        QFile::setPermissions(written, *permissions);
    } else {
        qWarning() << "Cannot give" << written << "the group of" << original << std::strerror(errno);
        QFile::setPermissions(written, *permissions & ~GroupPermissions);
    }
#else
    Q_UNUSED(written);
    Q_UNUSED(original);
#endif
}

QString createTemporary(const QString &path, QString *error)
{
    const std::optional<QFileDevice::Permissions> permissions = filePermissions(path);
    const std::optional<uint> group = fileGroup(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = temporaryName(path);
        if (candidate.isEmpty())
            break;
        QFile file(candidate);
        if (createFile(file, permissions, group))
            return candidate;
        // Another save may have taken the name since; any other failure is final.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) {
            if (error)
                *error = file.errorString();
            return {};
        }
    }
    if (error)
        *error = QStringLiteral("No free name for a temporary file");
    return {};
}

QStringList leftoverTemporaries(const QString &path, const QDateTime &changedBefore)
{
    const QFileInfo target(path);
    // libzip names its temporary file as mkstemp does: six letters or digits.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(target.fileName()) + QStringLiteral(R"(\.[0-9a-f]{8}\.saving(\.[A-Za-z0-9]{6})?)")));
    QStringList found;
    const QDir folder = target.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QFileInfo info(folder.filePath(name));
        if (pattern.match(name).hasMatch() && info.isFile() && !info.isSymLink()
            && (!changedBefore.isValid() || info.metadataChangeTime() < changedBefore))
            found << info.filePath();
    }
    return found;
}

SaveFolderLock::SaveFolderLock(const QString &folder, Mode mode)
{
#if defined(Q_OS_UNIX)
    _descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_descriptor < 0)
        return;
    // flock, not fcntl: its locks belong to the open folder, so two saves of
    // one process exclude each other as two programs do.
    const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(_descriptor, operation) == 0) {
            _state = State::Held;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            break;
        if (mode == Mode::Exclusive || waited.elapsed() >= SharedWaitMs) {
            _state = State::Busy;
            break;
        }
        // Only a clean-up holds the folder alone, and only for a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(_descriptor);
    _descriptor = -1;
#else
    Q_UNUSED(folder);
    Q_UNUSED(mode);
#endif
}

SaveFolderLock::~SaveFolderLock()
{
    release();
}

void SaveFolderLock::release()
{
#if defined(Q_OS_UNIX)
    if (_descriptor >= 0)
        ::close(_descriptor);
#endif
    _descriptor = -1;
}

void removeOrphanedTemporaries(const QString &path)
{
    SaveFolderLock lock(QFileInfo(path).absolutePath(), SaveFolderLock::Mode::Exclusive);
    QStringList orphans;
    if (lock.state() == SaveFolderLock::State::Held)
        orphans = leftoverTemporaries(path);
    else if (lock.state() == SaveFolderLock::State::Unsupported)
        orphans = leftoverTemporaries(path, QDateTime::currentDateTimeUtc().addSecs(-OrphanAgeSeconds));
    for (const QString &orphan : orphans) {
        if (!QFile::remove(orphan))
            qWarning() << "Cannot remove what an interrupted save left:" << orphan;
    }
}

bool linkOrCopy(const QString &from, const QString &to, QString *error)
{
    std::error_code code;
    std::filesystem::create_hard_link(std::filesystem::path(from.toStdU16String()),
                                      std::filesystem::path(to.toStdU16String()), code);
    if (!code)
        return true;

    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    QFile copy(to);
    // NewOnly: never write through a name someone else made meanwhile.
    if (!createFile(copy, filePermissions(from), fileGroup(from))) {
        if (error)
            *error = copy.errorString();
        return false;
    }
    bool ok = true;
    while (ok && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        ok = !block.isEmpty() && copy.write(block) == block.size();
    }
    ok = ok && copy.flush();
    const QString failure = copy.error() != QFileDevice::NoError ? copy.errorString() : source.errorString();
    copy.close();
    if (!ok && error)
        *error = failure;
    if (ok)
        keepGroup(to, from);
    ok = ok && syncToDisk(to, error);
    if (!ok)
        QFile::remove(to);
    return ok;
}

QString reachedPath(const QString &path, QString *reason)
{
    auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return QString();
    };
    QString current = path;
    // As many links as the system follows itself.
    for (int hop = 0; hop < 40; ++hop) {
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        const QString name = current.mid(slash + 1);
        // A path that ends in a folder's name is left to the caller.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return current;
        const QString folderText = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : current.left(slash);
#if defined(Q_OS_UNIX)
        char *resolved = ::realpath(QFile::encodeName(folderText).constData(), nullptr);
        if (!resolved)
            return fail(folderProblem(current, errno));
        const QString folder = QFile::decodeName(resolved);
        std::free(resolved);
#else
        const QString folder = QFileInfo(folderText).canonicalFilePath();
        if (folder.isEmpty())
            return fail(folderProblem(current, ENOENT));
#endif
        if (!QFileInfo(folder).isDir())
            return fail(folderProblem(current, ENOTDIR));
        const QString file = folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
        if (!QFileInfo(file).isSymLink())
            return file;
        std::error_code code;
        const std::filesystem::path target = std::filesystem::read_symlink(file.toStdU16String(), code);
        if (code)
            return fail(QString::fromStdString(code.message()));
        const QString text = QString::fromStdU16String(target.u16string());
        current = QDir::isAbsolutePath(text) ? text : folder + QLatin1Char('/') + text;
    }
    return fail(QStringLiteral("The path goes round a loop of symbolic links."));
}

bool syncToDisk(const QString &path, QString *error)
{
#if defined(Q_OS_UNIX)
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int result;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    const int cause = errno;
    ::close(descriptor);
    // Some file systems cannot sync a folder; that is no failure of ours.
    if (result != 0 && cause != EINVAL && cause != EROFS) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(cause));
        return false;
    }
    return true;
#else
    // Elsewhere the rename alone has to do.
    Q_UNUSED(path);
    Q_UNUSED(error);
    return true;
#endif
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    // QFile::rename refuses to replace; std::filesystem::rename replaces
    // atomically (rename(2), MoveFileEx with MOVEFILE_REPLACE_EXISTING).
    std::error_code code;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), code);
    if (code && error)
        *error = QString::fromStdString(code.message());
    return !code;
}

bool mayReplace(const QString &path, QString *reason)
{
#if defined(Q_OS_UNIX)
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT;
    auto refuse = [reason](int cause) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(cause));
        return false;
    };
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return refuse(errno);
    if (::geteuid() != 0)
        return true;
    mode_t bit = S_IWOTH;
    if (info.st_uid == ::geteuid()) {
        bit = S_IWUSR;
    } else {
        bool member = info.st_gid == ::getegid();
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(std::max(count, 0));
        if (count > 0 && ::getgroups(count, groups.data()) == count)
            member = member || std::find(groups.begin(), groups.end(), info.st_gid) != groups.end();
        if (member)
            bit = S_IWGRP;
    }
    return (info.st_mode & bit) ? true : refuse(EACCES);
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isWritable())
        return true;
    if (reason)
        *reason = QStringLiteral("Permission denied");
    return false;
#endif
}
