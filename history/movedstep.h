#pragma once

#include "documentstep.h"
#include "referringstep.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <memory>
#include <utility>

// A step that changed another document than the one whose stack held it,
// moved on when that one was deleted. The deleted document's stack still owns
// the step, and lives as long as a step moved from it.
class MovedStep final : public QUndoCommand, public DocumentStep, public ReferringStep
{
public:
    MovedStep(std::shared_ptr<QUndoStack> owner, QUndoCommand *step)
        : QUndoCommand(step->text())
        , _owner(std::move(owner))
        , _step(step)
    {
    }

    // The step moved, which does the work.
    const QUndoCommand *step() const { return _step; }

    void undo() override { _step->undo(); }

    void redo() override
    {
        if (std::exchange(_pushed, false))
            return;   // applied where it was, as it is here
        _step->redo();
    }

    QObject *changedDocument() const override
    {
        const auto *recorded = dynamic_cast<const DocumentStep *>(_step);
        return recorded ? recorded->changedDocument() : nullptr;
    }

    bool refersTo(const QUuid &document) const override
    {
        const auto *referring = dynamic_cast<const ReferringStep *>(_step);
        return referring && referring->refersTo(document);
    }

private:
    std::shared_ptr<QUndoStack> _owner;
    QUndoCommand *_step;
    bool _pushed = true;
};
