#pragma once

#include "model/palette.h"

#include <QMap>
#include <QPointer>
#include <QUndoCommand>

// A "Colour" step: palette entries before and after a user edit. Edits of one
// palette within 400 ms of each other merge into one step.
class PaletteColourCommand final : public QUndoCommand
{
public:
    static constexpr qint64 MergeWindowMs = 400;

    PaletteColourCommand(Palette *palette, int index, ushort before, ushort after);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

private:
    void write(const QMap<int, ushort> &words);

    QPointer<Palette> _palette;
    QMap<int, ushort> _before;
    QMap<int, ushort> _after;
    qint64 _timestamp;
    bool _applied = true;
};
