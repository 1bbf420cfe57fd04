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

#include <QCryptographicHash>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

QMap<QString, QByteArray> projectEntries(Project *project, bool withOpenDocuments)
{
    QMap<QString, QByteArray> entries;
    entries.insert(QStringLiteral("project.json"), writeProjectJson(project, withOpenDocuments));
    for (const QPointer<TileSet> &tileSet : project->tileSets()) {
        const QPointer<Palette> palette = tileSet->palette();
        entries.insert(QStringLiteral("tileset/%1.png").arg(idText(tileSet->id())), tileSet->imageData(palette));
    }
    for (const QPointer<Map> &map : project->maps()) {
        const TileMap *layer = map->tileLayer();
        entries.insert(QStringLiteral("tilemap/%1").arg(idText(map->id())),
                       layer ? layer->toByteArray(layer->rect()) : QByteArray());
    }
    for (const QPointer<SpriteBank> &bank : project->spriteBanks())
        entries.insert(QStringLiteral("sprite/%1.png").arg(idText(bank->id())), encodePng(bank->image()));
    for (const QPointer<Image> &image : project->images())
        entries.insert(QStringLiteral("images/%1.png").arg(idText(image->id())), encodePng(image->image()));
    // A scratch picture that cannot be encoded is stored empty, which reads back
    // as the default one; it is no reason to refuse the save.
    entries.insert(QStringLiteral("scratch.png"), encodePng(project->scratchImage()));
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

QByteArray projectDigest(Project *project)
{
    if (!project)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QMap<QString, QByteArray> entries = projectEntries(project, false);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        hash.addData(it.key().toUtf8());
        hash.addData(it.value());
    }
    return hash.result();
}

QString backupName(const QString &path)
{
    return path + QStringLiteral(".bak");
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

bool backupFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return replaceFile(path, backupName(path));
}
