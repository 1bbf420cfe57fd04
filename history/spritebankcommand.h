#pragma once

#include "model/indexversion.h"
#include "model/map.h"
#include "model/spritebank.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <QUuid>

#include <functional>

class Project;

// A structural change of a sprite bank. The bank is written back whole; the
// single sprites placed on the project's maps are renumbered step by step as
// the change did. Sprites whose bank entry the change deletes are taken off and
// kept by their map, and come back when an undo brings the entry back, so that
// sprites placed since stay where they are.
class SpriteBankCommand final : public QUndoCommand
{
public:
    // One renumbering of the bank's sprites, in the order the change made them.
    struct Step
    {
        enum class Kind { Move, Delete };
        Kind kind = Kind::Move;
        int from = 0;   // the deleted index for Kind::Delete
        int to = 0;
        IndexVersion before;   // the bank's numbering before the step
    };

    // Runs a write into the model so that the writes are not recorded again;
    // does nothing once the recorder that made the command is gone.
    using Restoring = std::function<void(const std::function<void()> &)>;

    SpriteBankCommand(const QString &text, Project *project, SpriteBank *bank, SpriteBank::State before,
                      SpriteBank::State after, QList<Step> steps, Restoring restoring,
                      IndexVersion versionBefore, IndexVersion versionAfter);

    void undo() override;
    void redo() override;

private:
    QPointer<Project> _project;
    QPointer<SpriteBank> _bank;
    SpriteBank::State _before;
    SpriteBank::State _after;
    QList<Step> _steps;
    Restoring _restoring;
    IndexVersion _versionBefore;
    IndexVersion _versionAfter;
    bool _applied = true;
};
