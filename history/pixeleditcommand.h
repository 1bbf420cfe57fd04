#pragma once

#include "undoids.h"

#include <QImage>
#include <QString>
#include <QUndoCommand>
#include <QVariant>

#include <functional>

// A finished pixel edit of a tile, sprite or image. The editor supplies apply,
// which writes an image back into its owner and checks that the owner exists.
class PixelEditCommand final : public QUndoCommand
{
public:
    // The value is the command's undo id.
    enum Kind : int {
        NoMerge = NoMergeId,
        Scroll = PixelScrollId,
    };

    using Apply = std::function<void(const QImage &)>;

    PixelEditCommand(const QString &text, const QImage &before, const QImage &after, Apply apply,
                     const QVariant &mergeKey, Kind kind);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

private:
    QImage _before;
    QImage _after;
    Apply _apply;
    QVariant _mergeKey;
    Kind _kind;
    bool _applied = true;
};
