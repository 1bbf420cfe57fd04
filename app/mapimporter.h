#pragma once

#include <QFileInfo>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <utility>

class Palette;
class Project;
class TileSet;

// Imports a map into a project from a set of four Next files of one base name
// (".nxp", ".nxt", ".nxm", ".nxb") or from a picture cut into 8x8 tiles. Either
// way a new palette, a tile set of 512 tiles and a map named after the file are
// added. Everything is read and checked before the project is touched, so a
// refused import adds nothing; errorString() then holds the text to show under
// "Import Incomplete".
class MapImporter final
{
public:
    static constexpr int TileCount = 512;

    explicit MapImporter(Project *project);

    // The road is chosen by the file's suffix, in any case: one of the four Next
    // suffixes takes the file set, anything else is read as a picture.
    bool importMap(const QString &filePath);
    bool importMapFiles(const QFileInfo &file);
    bool importMapImage(const QFileInfo &file);

    QString errorString() const { return _error; }

    // The progress dialog is updated at most this often while a picture is sliced.
    static constexpr int ProgressInterval = 50;
    // Tests only: milliseconds from any fixed start; null gives back the real clock.
    void setClockForTesting(std::function<qint64()> clock) { _clock = std::move(clock); }

private:
    bool fail(const QString &text);
    // Whether the project can take what an import of a map of that many cells
    // adds and still be saved; false, with the reason as the error, when not.
    bool hasRoomFor(QSize grid);
    // Adds a palette with these colours and an empty tile set on it, both
    // named `name`; null, with the error set, when either cannot be made.
    QPointer<TileSet> addTileSet(const QString &name, const Palette &colours);

    QPointer<Project> _project;
    QString _error;
    std::function<qint64()> _clock;
};
