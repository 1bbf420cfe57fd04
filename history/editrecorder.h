#pragma once

#include "spritebankcommand.h"
#include "structurestep.h"
#include "tilesetcommand.h"

#include "model/animation.h"
#include "model/map.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <utility>

class MapObjects;
class Palette;
class Project;
class QUndoCommand;
class QUndoStack;

// Turns the changes that the model announces into undo steps: palette colours
// and transparent entries,
// structural edits of tile sets and sprite banks, and frame edits of tile and
// sprite animations. Pixel and map edits are pushed by the editors themselves.
//
// Snapshot commands made here call back into the recorder; once it is gone
// they do nothing.
class EditRecorder final : public QObject
{
    Q_OBJECT

public:
    // The undo stack for a document id; null drops the command.
    using StackLookup = std::function<QUndoStack *(const QUuid &)>;

    // A tile set change under way: the tile set, its entries and numbering
    // before it, and the cells of the maps and the frames of the blocks drawn
    // from it, to find the cells it clears.
    struct TileSetEdit
    {
        TileSet::State tileSet;
        QList<quint64> entries;
        QList<OrderKey> keys;
        IndexVersion version;
        // The maps drawn from the set, gathering the cells the change clears.
        QList<QPointer<Map>> maps;
        QList<std::pair<QPointer<Animation>, Animation::State>> animations;
    };

    // A sprite bank change under way: the bank's numbering before it, the
    // sprite lists of the maps holding sprites of the bank, the frames of its
    // animations, and the animations it deleted so far. The bank itself notes
    // the pictures and keys the change overwrites.
    struct SpriteBankEdit
    {
        IndexVersion version;
        QHash<QUuid, QList<Map::PlacedSprite>> mapSprites;
        QList<std::pair<QPointer<Animation>, Animation::State>> animations;
        QList<QUuid> deletedAnimations;
    };

    EditRecorder(Project *project, StackLookup stackFor, QObject *parent = nullptr);
    ~EditRecorder() override;

    // Runs a write into the model without recording it, for undo steps made
    // elsewhere; does nothing once the recorder is gone.
    std::function<void(const std::function<void()> &)> restoring();

private:
    void trackPalette(Palette *palette);
    void trackTileSet(TileSet *tileSet);
    void trackBlocks(MapObjects *blockSet);
    void trackTileAnimation(TileAnimation *animation, const QUuid &blockSetId);
    void trackSprites(SpriteBank *bank);
    void trackSpriteAnimation(SpriteAnim *animation, const QUuid &bankId);
    // Records each change of an animation's frames as one undo step on the stack
    // of the document that holds it; states keeps each animation's last state.
    template <typename AnimationType, typename State>
    void trackAnimation(AnimationType *animation, const QUuid &documentId, QHash<AnimationType *, State> &states);
    template <typename AnimationType, typename State>
    void animationChanged(AnimationType *animation, const QUuid &documentId, QHash<AnimationType *, State> &states);
    TileSetEdit captureTileSetEdit(TileSet *tileSet) const;
    SpriteBankEdit captureSpriteBankEdit(SpriteBank *bank) const;
    // Has the maps and the animations keep what the change took from them.
    void withholdTakenFromBank(const SpriteBankEdit &edit, const QList<StructureStep> &steps);
    // Has the animations keep the cells the steps cleared, from their states before them.
    static void withholdClearedCells(const QList<std::pair<QPointer<Animation>, Animation::State>> &animations,
                                     const QList<StructureStep> &steps);
    void applyRestoring(const std::function<void()> &restore);
    void refreshAnimationStates();
    void push(const QUuid &documentId, QUndoCommand *command);
    // False when the document is already followed, so a document announced
    // twice is never recorded twice.
    bool startTracking(QObject *document);

    QPointer<Project> _project;
    StackLookup _stackFor;
    bool _restoring = false;
    QHash<TileAnimation *, TileAnimation::State> _tileAnimationStates;
    QHash<SpriteAnim *, Animation::State> _spriteAnimationStates;
    QHash<TileSet *, TileSetEdit> _pendingTileSetEdits;
    QHash<SpriteBank *, SpriteBankEdit> _pendingSpriteBankEdits;
    QSet<QObject *> _trackedDocuments;
};
