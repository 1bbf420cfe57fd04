#pragma once

#include "documentstep.h"
#include "undoids.h"

#include "model/keptpixels.h"

#include <QImage>
#include <QString>
#include <QUndoCommand>
#include <QVariant>

#include <functional>
#include <memory>

class SpriteBank;
class TileSet;

// A finished pixel edit of a tile, sprite or image.
//
// A tile's or sprite's edit names the tile or sprite by its entry and goes
// through the log that the set's other steps share (documentLog): undone
// while a step on another stack has deleted, moved or painted over it, it
// writes what the log says the entry has then, so the steps of every stack
// can be undone in any order and meet where they started. Such an edit may go
// on another document's stack, and so says which set it changed.
class PixelEditCommand final : public QUndoCommand, public DocumentStep
{
public:
    // The value is the command's undo id.
    enum Kind : int {
        NoMerge = NoMergeId,
        Scroll = PixelScrollId,
        Offset = TileOffsetId,
    };

    // Writes an image back into its owner and checks that the owner exists.
    using Apply = std::function<void(const QImage &)>;
    // The image as its owner has it now; null when the owner is gone.
    using Read = std::function<QImage()>;
    // Writes kept parts straight into the picture that shows the image, as
    // they were before the edit or after it; false when nothing shows it.
    using Patch = std::function<bool(KeptPixels &, bool applied)>;

    // An edit of the parts of an image that kept holds, already made; no
    // other stack writes the image. Undo and redo write those parts through
    // patch, or else into what read gives, which they hand to apply.
    PixelEditCommand(const QString &text, const KeptPixels &kept, Read read, Apply apply, const QVariant &mergeKey,
                     Kind kind, Patch patch = {});
    ~PixelEditCommand() override;

    // An edit of the tile at index, already made; null when the set has no such tile.
    static PixelEditCommand *tileEdit(const QString &text, TileSet *tileSet, int index, const QImage &before,
                                      const QImage &after, const QVariant &mergeKey, Kind kind);
    // The same for an edit that gave the tile another palette offset too.
    static PixelEditCommand *tileEdit(const QString &text, TileSet *tileSet, int index, const QImage &before,
                                      int beforeOffset, const QImage &after, int afterOffset,
                                      const QVariant &mergeKey, Kind kind);
    // An edit of the sprite at index, already made; null when the bank has no such sprite.
    static PixelEditCommand *spriteEdit(const QString &text, SpriteBank *bank, int index, const QImage &before,
                                        const QImage &after, const QVariant &mergeKey, Kind kind);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    // The tile set or sprite bank edited; null for an image, whose edits
    // stay on its own stack.
    QObject *changedDocument() const override;
    // What the step holds of the pictures it changed.
    qint64 keptBytes() const;

    // What an edit writes to and how; one kind per constructor.
    class Target;

private:
    PixelEditCommand(const QString &text, std::unique_ptr<Target> target, const QVariant &mergeKey, Kind kind);

    std::unique_ptr<Target> _target;
    QVariant _mergeKey;
    Kind _kind;
    bool _applied = true;
};
