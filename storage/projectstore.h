#pragma once

#include "model/project.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

class ZipFile;

// Creates, loads, saves and closes the one open project, and reports every
// outcome as a signal carrying a ready-made text. Owns the open project.
class ProjectStore final : public QObject
{
    Q_OBJECT

public:
    explicit ProjectStore(QObject *parent = nullptr);
    ~ProjectStore() override;

    // Closes any open project and makes a new empty one named `name`. With
    // withDefaultPalette it also gets the palette "Standard Next" of the default
    // Next colours, which becomes the scratch palette.
    Project *create(const QString &name, bool withDefaultPalette = false);
    Project *project() const { return _project; }

    // Fills the project made by create() from a project file. On failure emits
    // loadError and closes the project, except when the file is not a ZIP
    // archive at all: then the empty project stays for the caller to close.
    bool load(const QString &path);
    // The same for a whole project file held in memory; the path is left alone.
    bool loadData(const QByteArray &data);

    // Writes the project to the current path. The new file is written beside
    // the old one and only renamed over it once complete; with backup the old
    // file first becomes "<path>.bak". On failure the old file is as it was.
    bool save(bool backup);
    // Takes the path and saves without backup; a failure empties the path again.
    bool saveAs(const QString &path);
    // With an open project: deletes it and empties the path. Otherwise nothing.
    void close();

    QString fileName() const { return _path; }
    void setFileName(const QString &path) { _path = path; }

    // SHA-1 of what a save would write, less the open documents; null without a project.
    QByteArray contentHash() const;

Q_SIGNALS:
    void projectLoad(QString name);
    void loadError(QString message);
    void saveError(QString message);
    void showMessage(QString message, int timeout);

public Q_SLOTS:
    void exportMap(QString dir, QUuid id);
    void exportTiles(QString dir, QUuid id);
    void exportPalette(QString dir, QUuid id);

private:
    bool readArchive(ZipFile &zip, const QString &path);
    bool failSave(const QString &message, const QString &temporary);

    QString _path;
    QPointer<Project> _project;
};
