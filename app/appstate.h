#pragma once

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QStringList>

// What the program remembers between runs apart from projects: "state.json"
// (window layout and geometry, tile zoom, recent files, last folder) and the
// preferences document "preferences.json", both in ~/.config/lumivex.
class AppState final : public QObject
{
    Q_OBJECT

public:
    explicit AppState(QObject *parent = nullptr);

    void setWindowState(const QByteArray &state) { _windowState = state; }
    QByteArray windowState() const { return _windowState; }
    void setWindowGeometry(const QByteArray &geometry) { _windowGeometry = geometry; }
    QByteArray windowGeometry() const { return _windowGeometry; }
    void setTileZoom(int zoom) { _tileZoom = zoom; }
    int tileZoom() const { return _tileZoom; }
    void setRecentFiles(const QStringList &files) { _recentFiles = files; }
    QStringList recentFiles() const { return _recentFiles; }
    void setLastPath(const QString &path) { _lastPath = path; }
    QString lastPath() const { return _lastPath; }

    QString configPath() const { return _configDir.absolutePath(); }

    // Both writers replace the old file only once the new one is complete.
    void saveState();
    // A missing or damaged file leaves the defaults, with a warning in the log.
    void loadState();
    void savePreferences(const QJsonDocument &document);
    // Null when the file is missing or does not parse.
    QJsonDocument loadPreferences();

private:
    QDir _configDir;
    QByteArray _windowState;
    QByteArray _windowGeometry;
    int _tileZoom = 8;
    QStringList _recentFiles;
    QString _lastPath;
};
