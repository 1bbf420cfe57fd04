#include "pixeleditcommand.h"

#include <utility>

PixelEditCommand::PixelEditCommand(const QString &text, const QImage &before, const QImage &after,
                                   Apply apply, const QVariant &mergeKey, Kind kind)
    : QUndoCommand(text)
    , _before(before)
    , _after(after)
    , _apply(std::move(apply))
    , _mergeKey(mergeKey)
    , _kind(kind)
{
}

void PixelEditCommand::undo()
{
    if (_apply)
        _apply(_before);
    _applied = false;
}

void PixelEditCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the canvas already shows the edit
    if (_apply)
        _apply(_after);
}

int PixelEditCommand::id() const
{
    return _kind;
}

bool PixelEditCommand::mergeWith(const QUndoCommand *other)
{
    const auto *newer = dynamic_cast<const PixelEditCommand *>(other);
    if (!newer || newer->_kind != _kind || _kind == NoMerge || newer->_mergeKey != _mergeKey)
        return false;
    _after = newer->_after;
    return true;
}
