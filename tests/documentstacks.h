#pragma once

#include <QHash>
#include <QObject>
#include <QUndoStack>
#include <QUuid>

#include <memory>

// One undo stack per document, made when first asked for, as the program
// keeps them. A fixture derives from it and hands stack() to its EditRecorder.
struct DocumentStacks
{
    std::unique_ptr<QObject> stackOwner = std::make_unique<QObject>();
    QHash<QUuid, QUndoStack *> stacks;

    QUndoStack *stack(const QUuid &id)
    {
        QUndoStack *&stack = stacks[id];
        if (!stack)
            stack = new QUndoStack(stackOwner.get());
        return stack;
    }
};
