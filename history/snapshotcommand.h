#pragma once

#include "undoclock.h"

#include <QString>
#include <QUndoCommand>
#include <QVariant>

#include <functional>
#include <utility>

// An undo step made of two value snapshots and the function that writes a
// snapshot back into the model. Pushed after the change has happened, so the
// stack's first redo() changes nothing. apply is responsible for checking that
// its target still exists.
template<typename T>
class SnapshotCommand final : public QUndoCommand
{
public:
    using Apply = std::function<void(const T &)>;

    // A negative mergeWindowMs merges whatever the time between the commands.
    SnapshotCommand(const QString &text, T before, T after, Apply apply, int id, QVariant mergeKey,
                    qint64 mergeWindowMs)
        : QUndoCommand(text)
        , _before(std::move(before))
        , _after(std::move(after))
        , _apply(std::move(apply))
        , _id(id)
        , _mergeKey(std::move(mergeKey))
        , _mergeWindowMs(mergeWindowMs)
        , _timestamp(UndoClock::now())
    {
    }

    void undo() override
    {
        _apply(_before);
        _applied = false;
    }

    void redo() override
    {
        if (std::exchange(_applied, true))
            return;   // the model already shows the after state
        _apply(_after);
    }

    int id() const override { return _id; }

    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *newer = dynamic_cast<const SnapshotCommand<T> *>(other);
        if (!newer || newer->_mergeKey != _mergeKey)
            return false;
        // Measured from the last change of the run, so a steady drag stays one step.
        if (_mergeWindowMs >= 0 && newer->_timestamp - _timestamp > _mergeWindowMs)
            return false;
        _after = newer->_after;
        _timestamp = newer->_timestamp;
        return true;
    }

private:
    T _before;
    T _after;
    Apply _apply;
    int _id;
    QVariant _mergeKey;
    qint64 _mergeWindowMs;
    qint64 _timestamp;
    bool _applied = true;
};
