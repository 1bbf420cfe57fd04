/*
 * Keeps what the program remembers between runs in memory and moves it to and from JSON files in a
 * config folder under the home folder. Window state and geometry are stored as base64 strings.
 * Tile zoom, recent files and last path are stored as plain JSON values. loadState checks each key
 * on its own and falls back to a default for any key that is missing or has the wrong type. The
 * preferences document is read and written whole; its contents are left to the caller.
 */
#include "appstate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace {

const QString StateFile = QStringLiteral("state.json");
const QString PreferencesFile = QStringLiteral("preferences.json");

// QSaveFile writes to a temporary file, and commit() puts it in place of the old one. A failed
// open, a failed write or a failed commit returns false and leaves the old file as it was.
bool writeJson(const QString &path, const QJsonDocument &document)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(document.toJson(QJsonDocument::Indented));
    return file.commit();
}

// A missing key, or one that holds something other than a string, gives an empty array, so the
// caller's field is reset rather than kept.
QByteArray readBase64(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        qWarning("JSON object not found %s", qUtf8Printable(key));
        return {};
    }
    return QByteArray::fromBase64(value.toString().toLatin1());
}

} // namespace

namespace {

// A home folder that does not exist has no canonical path, and an empty path
// would mean the working folder.
QString homeFolder()
{
    const QString canonical = QDir(QDir::homePath()).canonicalPath();
    return canonical.isEmpty() ? QDir::homePath() : canonical;
}

} // namespace

AppState::AppState(QObject *parent)
    : QObject(parent)
    , _configDir(homeFolder())
{
    // If the folder cannot be made, cd() fails and leaves _configDir at the home folder, so both
    // JSON files would then be read and written there.
    const QString folder = QStringLiteral(".config/lumivex");
    _configDir.mkpath(folder);
    _configDir.cd(folder);
}

void AppState::saveState()
{
    QJsonObject object;
    // JSON strings cannot carry raw bytes, so the saved window blobs go through base64 and
    // readBase64 reverses it.
    object.insert(QStringLiteral("windowState"), QString::fromLatin1(_windowState.toBase64()));
    object.insert(QStringLiteral("windowGeometry"), QString::fromLatin1(_windowGeometry.toBase64()));
    object.insert(QStringLiteral("tileZoom"), _tileZoom);
    object.insert(QStringLiteral("recent"), QJsonArray::fromStringList(_recentFiles));
    object.insert(QStringLiteral("lastPath"), _lastPath);
    if (!writeJson(_configDir.filePath(StateFile), QJsonDocument(object)))
        qWarning("Open state.json failed");
}

void AppState::loadState()
{
    QFile file(_configDir.filePath(StateFile));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Open state.json failed");
        return;
    }
    // A damaged file reads as an empty object: every key takes its default.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();

    _windowState = readBase64(object, QStringLiteral("windowState"));
    _windowGeometry = readBase64(object, QStringLiteral("windowGeometry"));

    const QJsonValue zoom = object.value(QStringLiteral("tileZoom"));
    const double zoomValue = zoom.toDouble();
    // Only a whole number that fits in an int is kept. For example, 12 gives 12, while 8.5, 3e10,
    // the string "12" or a missing key all give 8. A missing key reads as 0.0 but fails
    // isDouble().
    const bool whole = zoom.isDouble() && std::isfinite(zoomValue) && zoomValue == std::floor(zoomValue)
        && zoomValue >= std::numeric_limits<int>::min() && zoomValue <= std::numeric_limits<int>::max();
    _tileZoom = whole ? static_cast<int>(zoomValue) : 8;

    const QJsonValue last = object.value(QStringLiteral("lastPath"));
    // A missing or non-string value falls back to "~".
    _lastPath = last.isString() ? last.toString() : QStringLiteral("~");

    // Cleared first, so a second load replaces the list instead of adding to it. An entry that is
    // not a string becomes an empty string.
    _recentFiles.clear();
    const QJsonArray recent = object.value(QStringLiteral("recent")).toArray();
    for (const QJsonValue &entry : recent)
        _recentFiles.append(entry.toString());
}

void AppState::savePreferences(const QJsonDocument &document)
{
    if (!writeJson(_configDir.filePath(PreferencesFile), document))
        qWarning("Failed to open settings json file");
}

QJsonDocument AppState::loadPreferences()
{
    QFile file(_configDir.filePath(PreferencesFile));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Failed to open settings json file");
        return {};
    }
    // On a parse error fromJson gives a null document, which is returned after the warning.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("Failed to read settings json file: %s", qUtf8Printable(error.errorString()));
    return document;
}
