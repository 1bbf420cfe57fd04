/*
 * Records palette colour and transparency edits as undo steps whose values live in the palette's
 * shared log, one log record per entry, with `_steps` mapping each entry to its record. Undo and
 * redo both go through `show`, which asks the log for the side's value given the entry's value now
 * and writes it back. Quick successive edits of the same kind on one palette merge into one step.
 */
#include "palettecolourcommand.h"

#include "documentlog.h"
#include "undoclock.h"
#include "undoids.h"

#include <utility>

PaletteColourCommand::PaletteColourCommand(const QString &text, Palette *palette)
    : QUndoCommand(text)
    , _palette(palette)
    , _log(documentLog<PaletteLog>(palette))
    , _timestamp(UndoClock::now())
{
}

PaletteColourCommand::PaletteColourCommand(Palette *palette, int index, ushort before, ushort after)
    : PaletteColourCommand(QStringLiteral("Colour"), palette)
{
    // The entry index is the log key, so a later edit of the same entry replaces this record on
    // merge.
    _steps.insert(quint64(index), _log->values.add(quint64(index), before, after));
}

PaletteColourCommand *PaletteColourCommand::transparency(Palette *palette, int before, int after,
                                                         Restoring restoring)
{
    auto *command = new PaletteColourCommand(QStringLiteral("Transparency"), palette);
    // Stored under the transparent key, which makes `id` return NoMergeId, so transparency steps
    // never merge.
    command->_steps.insert(PaletteLog::TransparentEntry,
                           command->_log->values.add(PaletteLog::TransparentEntry, before, after));
    command->_restoring = std::move(restoring);
    return command;
}

void PaletteColourCommand::undo()
{
    show(false);
    _applied = false;
}

void PaletteColourCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the palette already holds the new colours
    show(true);
}

int PaletteColourCommand::id() const
{
    return _steps.contains(PaletteLog::TransparentEntry) ? NoMergeId : PaletteColourId;
}

bool PaletteColourCommand::mergeWith(const QUndoCommand *other)
{
    const auto *newer = dynamic_cast<const PaletteColourCommand *>(other);
    if (!newer || newer->_palette.data() != _palette.data() || newer->id() != id())
        return false;
    // The timestamp moves to the newer step's, so a run of quick edits keeps merging as long as
    // each gap stays within the window.
    if (newer->_timestamp - _timestamp > MergeWindowMs)
        return false;
    _timestamp = newer->_timestamp;
    if (!_palette)
        return true;   // both palettes are gone: nothing is written either way
    // The newer step of an entry stands for both.
    for (auto it = newer->_steps.cbegin(); it != newer->_steps.cend(); ++it) {
        const auto older = _steps.constFind(it.key());
        // The older record of a repeated entry is dropped from the log, so the merged step holds
        // one record per entry.
        if (older != _steps.cend())
            _log->values.drop(it.key(), older.value());
        _steps.insert(it.key(), it.value());
    }
    return true;
}

QObject *PaletteColourCommand::changedDocument() const
{
    return _palette;
}

void PaletteColourCommand::show(bool applied)
{
    for (auto it = _steps.cbegin(); it != _steps.cend(); ++it) {
        // With the palette gone, the log is still told the side, so its records stay in step.
        if (!_palette) {
            _log->values.set(it.key(), it.value(), applied);
            continue;
        }
        const int now = it.key() == PaletteLog::TransparentEntry ? _palette->transparencyIndex()
                                                                  : int(_palette->raw(int(it.key())));
        const int value = _log->values.set(it.key(), it.value(), applied, &now);
        if (it.key() != PaletteLog::TransparentEntry) {
            // setRaw emits no colourEdited, so undo and redo record nothing new.
            _palette->setRaw(int(it.key()), ushort(value));
        } else if (_restoring) {
            // The pointer is tested again when the callback runs, since the palette may be gone by
            // then.
            _restoring([palette = _palette, value] {
                if (palette)
                    palette->setTransparencyIndex(value);
            });
        }
    }
}
