#pragma once

#include "documentstep.h"
#include "entrylog.h"
#include "structurestep.h"

#include "model/indexversion.h"
#include "model/map.h"
#include "model/sameindices.h"
#include "model/spritebank.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <QUuid>

#include <functional>
#include <memory>

class Project;

// What the steps of one sprite bank gave its entries: places in the order and
// pictures, pixel edits included. The bank keeps it (documentLog).
struct SpriteBankLog
{
    static constexpr const char *Name = "lumivex-sprite-bank-log";
    PlaceLog places;
    EntryLog<QImage, SameIndices> pictures;
};

// A structural change of a sprite bank: a sprite added, deleted, moved,
// cleared or copied over another, or an animation deleted. Undo and redo make
// or take back only that change, on the bank as it is now, whatever steps on
// other stacks did to it since: the other sprites keep their pixels and the
// animations their frames. The single sprites placed on the project's maps and
// the cells of the bank's animations are renumbered by the change, as the
// bank's own edits renumber them. Placed sprites and cells whose sprite or
// animation the change takes away are taken off and kept by their map or
// animation, and come back, at their place in the drawing order, when an undo
// brings it back.
class SpriteBankCommand final : public QUndoCommand, public DocumentStep
{
public:
    // Runs a write into the model so that the writes are not recorded again;
    // does nothing once the recorder that made the command is gone.
    using Restoring = std::function<void(const std::function<void()> &)>;

    // A sprite the change painted over, as Clear Sprite and Copy Sprite do: its
    // entry and the step's number in the log of the bank's pictures.
    struct Picture
    {
        quint64 entry = 0;
        int step = 0;
    };

    SpriteBankCommand(const QString &text, Project *project, SpriteBank *bank, QList<StructureStep> steps,
                      std::shared_ptr<SpriteBankLog> log, QList<Picture> pictures, QList<QUuid> deletedAnimations,
                      Restoring restoring);

    void undo() override;
    void redo() override;
    QObject *changedDocument() const override;

    // Puts back the placed sprites of the bank and the cells of its animations
    // that deletions took, wherever what they show exists again.
    static void putBack(Project *project, SpriteBank *bank);

private:
    void apply(bool undo);
    // The maps and the animations follow a change made now, in the numbering `was`.
    void follow(const IndexChange &change, const IndexVersion &was);
    void takeAnimationSprites(const QUuid &animation);

    QPointer<Project> _project;
    QPointer<SpriteBank> _bank;
    QList<StructureStep> _steps;
    std::shared_ptr<SpriteBankLog> _log;
    QList<Picture> _pictures;
    QList<QUuid> _deletedAnimations;
    Restoring _restoring;
    bool _applied = true;
};
