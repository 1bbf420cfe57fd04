#pragma once

#include <QFileInfo>
#include <QPointer>
#include <QSize>
#include <QString>


class ImageSlicer;
class Palette;
class Project;
class QWidget;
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

    // A picture's progress is shown modal to the window (none without one).
    explicit MapImporter(Project *project, QWidget *window = nullptr);

    // The road is chosen by the file's suffix, in any case: one of the four Next
    // suffixes takes the file set, anything else is read as a picture.
    bool importMap(const QString &filePath);
    bool importMapFiles(const QFileInfo &file);
    bool importMapImage(const QFileInfo &file);

    QString errorString() const { return _error; }


private:
    bool fail(const QString &text);
    // Whether the project can take what an import of a map of that many cells
    // adds and still be saved; false, with the reason as the error, when not.
    bool hasRoomFor(QSize grid);
    // Adds a palette with these colours and an empty tile set on it, both
    // named `name`; null, with the error set, when either cannot be made.
    QPointer<TileSet> addTileSet(const QString &name, const Palette &colours);
    // Adds the palette, tile set and map of a sliced picture.
    bool addSlicedMap(const ImageSlicer &slicer, int count, const QString &name);

    QPointer<Project> _project;
    QPointer<QWidget> _window;
    QString _error;
};
