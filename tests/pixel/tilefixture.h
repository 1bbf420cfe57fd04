#pragma once

#include "history/editrecorder.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/tileset.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QUndoStack>

#include <memory>

// A project with a default palette and a tile set whose tile i is filled with
// index (i % 15) + 1, so that every neighbouring tile differs. Structural edits
// of the set are recorded onto `stack`, as the program's recorder does.
struct TileFixture
{
    explicit TileFixture(int count = 16)
    {
        palette = project->createPalette(CreateAction::DefaultPalette, "Next");
        tiles = project->createTileSet("Tiles", palette->id(), count);
        for (int i = 0; i < count; ++i)
            tiles->setTileImage(i, filled(fillOf(i)));
        recorder = std::make_unique<EditRecorder>(project.get(), [this](const QUuid &) { return &stack; });
    }

    static int fillOf(int index) { return index % 15 + 1; }

    QImage filled(int index) const
    {
        QImage image(8, 8, QImage::Format_Indexed8);
        image.setColorTable(palette->colourTable());
        image.fill(uint(index));
        return image;
    }

    // The pixel indices alone: QImage compares indexed images by colour.
    static QByteArray indices(const QImage &image)
    {
        QByteArray bytes;
        for (int y = 0; y < image.height(); ++y)
            bytes.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
        return bytes;
    }

    QByteArray tileIndices(int index) const { return indices(*tiles->image(index)); }
    QByteArray filledIndices(int index) const { return indices(filled(index)); }

    QUndoStack stack;
    std::unique_ptr<Project> project = std::make_unique<Project>();
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
    std::unique_ptr<EditRecorder> recorder;
};
