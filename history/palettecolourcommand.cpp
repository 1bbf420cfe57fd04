#include "palettecolourcommand.h"

#include "undoclock.h"
#include "undoids.h"

#include <utility>

PaletteColourCommand::PaletteColourCommand(Palette *palette, int index, ushort before, ushort after)
    : QUndoCommand(QStringLiteral("Colour"))
    , _palette(palette)
    , _timestamp(UndoClock::now())
{
    _before.insert(index, before);
    _after.insert(index, after);
}

void PaletteColourCommand::undo()
{
    write(_before);
    _applied = false;
}

void PaletteColourCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the palette already holds the new colours
    write(_after);
}

int PaletteColourCommand::id() const
{
    return PaletteColourId;
}

bool PaletteColourCommand::mergeWith(const QUndoCommand *other)
{
    const auto *newer = dynamic_cast<const PaletteColourCommand *>(other);
    if (!newer || newer->_palette.data() != _palette.data())
        return false;
    if (newer->_timestamp - _timestamp > MergeWindowMs)
        return false;
    for (auto it = newer->_after.cbegin(); it != newer->_after.cend(); ++it) {
        // An index already in the run keeps its value from before the run.
        if (!_before.contains(it.key()))
            _before.insert(it.key(), newer->_before.value(it.key(), 0));
        _after.insert(it.key(), it.value());
    }
    _timestamp = newer->_timestamp;
    return true;
}

void PaletteColourCommand::write(const QMap<int, ushort> &words)
{
    if (!_palette)
        return;
    // setRaw emits no colourEdited, so undo and redo record nothing new.
    for (auto it = words.cbegin(); it != words.cend(); ++it)
        _palette->setRaw(it.key(), it.value());
}
