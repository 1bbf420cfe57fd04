/*
 * Turns the model's change signals into undo steps and pushes each one on the stack that the
 * lookup gives for the changed document's id. Palette colour edits become commands as soon as they
 * are announced. Tile set and sprite bank edits are bracketed: a snapshot is taken on
 * structureAboutToChange, and on structureChanged it is compared with the result. Animation frame
 * edits are diffed against a stored last state per animation. While a command restores the model
 * through restoring(), the _restoring flag keeps those writes from being recorded again. The
 * stored states are then refreshed, so later diffs start from what was restored.
 */
#include "editrecorder.h"

#include "documentlog.h"
#include "framecells.h"
#include "palettecolourcommand.h"
#include "spritebankcommand.h"
#include "spriteframescommand.h"
#include "tilesetcommand.h"
#include "undoids.h"

#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/sameindices.h"
#include "model/spriteanim.h"

#include <QImage>
#include <QTimer>
#include <QUndoStack>

#include <utility>

namespace {

// True as soon as one placed sprite on the map comes from the bank with this id; a map with no
// sprites gives false.
bool holdsSprites(const Map &map, const QUuid &bankId)
{
    for (const Map::PlacedSprite &sprite : map.sprites()) {
        if (sprite.bank == bankId)
            return true;
    }
    return false;
}

// Where each entry of a list stands now.
QHash<quint64, int> positions(const QList<quint64> &entries)
{
    QHash<quint64, int> result;
    result.reserve(entries.size());
    // A later duplicate overwrites an earlier one; for entries [7, 3, 9] the result is {7: 0, 3:
    // 1, 9: 2}.
    for (qsizetype k = 0; k < entries.size(); ++k)
        result.insert(entries.at(k), int(k));
    return result;
}

} // namespace

// Documents that already exist are followed first, then those the project announces later;
// startTracking keeps a document met both ways from being connected twice.
EditRecorder::EditRecorder(Project *project, StackLookup stackFor, QObject *parent)
    : QObject(parent)
    , _project(project)
    , _stackFor(std::move(stackFor))
{
    if (!_project)
        return;
    for (const QPointer<Palette> &palette : _project->palettes())
        trackPalette(palette);
    for (const QPointer<TileSet> &tileSet : _project->tileSets())
        trackTileSet(tileSet);
    for (const QPointer<MapObjects> &blockSet : _project->blockLists())
        trackBlocks(blockSet);
    for (const QPointer<SpriteBank> &bank : _project->spriteBanks())
        trackSprites(bank);

    connect(_project, &Project::paletteCreated, this,
            [this](QPointer<Palette> palette) { trackPalette(palette); });
    connect(_project, &Project::tilesetCreated, this,
            [this](QPointer<TileSet> tileSet) { trackTileSet(tileSet); });
    connect(_project, &Project::blocksCreated, this,
            [this](QPointer<MapObjects> blockSet) { trackBlocks(blockSet); });
    connect(_project, &Project::spritesCreated, this,
            [this](QPointer<SpriteBank> bank) { trackSprites(bank); });
}

EditRecorder::~EditRecorder() = default;

// The callable holds only a QPointer, so a command kept on a stack after the recorder is destroyed
// can still call it, and the call then does nothing.
std::function<void(const std::function<void()> &)> EditRecorder::restoring()
{
    return [recorder = QPointer<EditRecorder>(this)](const std::function<void()> &restore) {
        if (recorder)
            recorder->applyRestoring(restore);
    };
}

// The entry is dropped when the object is destroyed, so a new document created at the same address
// is tracked again rather than skipped.
bool EditRecorder::startTracking(QObject *document)
{
    if (!document || _trackedDocuments.contains(document))
        return false;
    _trackedDocuments.insert(document);
    connect(document, &QObject::destroyed, this,
            [this, document] { _trackedDocuments.remove(document); });
    return true;
}

void EditRecorder::trackPalette(Palette *palette)
{
    if (!startTracking(palette))
        return;
    // No restoring check: undo and redo write through setRaw, which emits no colourEdited.
    connect(palette, &Palette::colourEdited, this, [this, palette](int index, ushort before, ushort after) {
        push(palette->id(), new PaletteColourCommand(palette, index, before, after));
    });
    connect(palette, &Palette::transparencyIndexChanged, this, [this, palette](int index, int previous) {
        // A write made by a command's own undo or redo is not turned into yet another step.
        if (!_restoring)
            push(palette->id(), PaletteColourCommand::transparency(palette, previous, index, restoring()));
    });
}

void EditRecorder::trackTileSet(TileSet *tileSet)
{
    if (!startTracking(tileSet))
        return;
    connect(tileSet, &TileSet::structureAboutToChange, this, [this, tileSet] {
        // Nothing is captured during a restore, so the matching structureChanged finds no pending
        // edit and returns early.
        if (!_restoring)
            _pendingTileSetEdits.insert(tileSet, captureTileSetEdit(tileSet));
    });
    connect(tileSet, &TileSet::structureChanged, this, [this, tileSet](const QString &text) {
        if (_restoring || !_pendingTileSetEdits.contains(tileSet))
            return;
        // take removes the pending edit, so a second structureChanged with no new
        // structureAboutToChange records nothing.
        const TileSetEdit before = _pendingTileSetEdits.take(tileSet);
        // These are the index changes made between the snapshot's version and now, in order; the
        // renumbering and the logs below follow that order.
        QList<StructureStep> steps = StructureStep::since(before.version, tileSet->indexVersion());
        // A deletion's cells are kept in the numbering before it.
        for (const QPointer<Map> &map : before.maps) {
            // The gathering started in captureTileSetEdit is ended here with the same version; a
            // map destroyed in between is skipped.
            if (map)
                map->withholdCells(map->takeGatheredCells(before.version));
        }
        withholdClearedCells(before.animations, steps);
        const std::shared_ptr<TileSetLog> log = documentLog<TileSetLog>(tileSet);
        for (StructureStep &step : steps) {
            if (step.change.kind == IndexChange::Kind::Move) {
                const quint64 entry = step.change.entry;
                // If the entry was not in the old list, indexOf gives -1 and value returns a
                // default-constructed key as the place it moved from.
                step.move = log->places.add(entry, before.keys.value(before.entries.indexOf(entry)),
                                            tileSet->entryKey(entry));
            }
        }
        // Tiles the change painted over, as a copy does.
        QList<TileSetCommand::Picture> pictures;
        // The current positions are built once, so each old entry is looked up in the table
        // instead of being searched for in the list.
        const QHash<quint64, int> places = positions(tileSet->entries());
        for (qsizetype k = 0; k < before.entries.size(); ++k) {
            const quint64 entry = before.entries.at(k);
            const int now = places.value(entry, -1);
            const TileSet::TileRecord &was = before.tileSet.at(k);
            // A deleted entry has no picture left to compare; its cells were withheld above.
            if (now < 0)
                continue;
            const Tile *tile = tileSet->tile(now);
            // A tile counts as painted over only when its pixel indices or its offset differ from
            // the snapshot, so a change that leaves both equal logs no picture.
            if (!sameIndices(*tile->image(), was.image) || tile->offset() != was.offset)
                pictures.append({entry, log->pictures.add(entry, {was.image, was.offset},
                                                          {*tile->image(), tile->offset()},
                                                          tileSet->unrecordedChanges(entry))});
        }
        // The blocks followed the change without telling anyone.
        refreshAnimationStates();
        push(tileSet->id(), new TileSetCommand(text, _project, tileSet, steps, log, pictures, restoring()));
    });
    // Drops the snapshot of a set destroyed in the middle of a change, so the pointer does not
    // stay as a key.
    connect(tileSet, &QObject::destroyed, this, [this, tileSet] {
        _pendingTileSetEdits.remove(tileSet);
    });
}

EditRecorder::TileSetEdit EditRecorder::captureTileSetEdit(TileSet *tileSet) const
{
    TileSetEdit edit;
    edit.tileSet = tileSet->state();
    edit.entries = tileSet->entries();
    edit.keys = tileSet->keys();
    edit.version = tileSet->indexVersion();
    if (_project) {
        // No copy of the cells: the layers hand over those a deletion clears
        // as they renumber them, in place.
        for (const QPointer<Map> &map : _project->maps()) {
            if (map && map->tileSet() == tileSet) {
                // Each map that starts gathering here is stored in edit.maps, so that
                // structureChanged can take what it gathered.
                map->startGatheringCells();
                edit.maps.append(map);
            }
        }
    }
    for (const QPointer<MapObjects> &blockSet : tileSet->blockSets()) {
        // Only block sets drawn from this tile set are captured: their frames hold its tile
        // numbers.
        if (!blockSet || blockSet->tileSet() != tileSet)
            continue;
        for (const QPointer<TileAnimation> &block : blockSet->allAnimations()) {
            if (block)
                edit.animations.append({QPointer<Animation>(block.data()), block->state()});
        }
    }
    return edit;
}

void EditRecorder::trackBlocks(MapObjects *blockSet)
{
    if (!startTracking(blockSet))
        return;
    for (const QPointer<TileAnimation> &animation : blockSet->animations())
        trackTileAnimation(animation, blockSet->id());

    QPointer<EditRecorder> recorder(this);
    // The outer lambda captures a QPointer rather than this, because the deferred call below may
    // run after the recorder is destroyed.
    connect(blockSet, &MapObjects::animationsChanged, this, [recorder, blockSet] {
        // Wait until whoever made the block has finished setting it up: that
        // setting up is not an edit.
        QTimer::singleShot(0, blockSet, [recorder, blockSet] {
            if (!recorder)
                return;
            for (const QPointer<TileAnimation> &animation : blockSet->animations()) {
                // Animations that are already tracked are skipped: calling trackAnimation again
                // would reset their stored state and hide an edit not yet recorded.
                if (animation && !recorder->_tileAnimationStates.contains(animation))
                    recorder->trackTileAnimation(animation, blockSet->id());
            }
        });
    });
}

void EditRecorder::trackTileAnimation(TileAnimation *animation, const QUuid &blockSetId)
{
    trackAnimation(animation, blockSetId, _tileAnimationStates);
}

void EditRecorder::trackSprites(SpriteBank *bank)
{
    if (!startTracking(bank))
        return;
    for (const QPointer<SpriteAnim> &animation : bank->animations())
        trackSpriteAnimation(animation, bank->id());

    QPointer<EditRecorder> recorder(this);
    connect(bank, &SpriteBank::animationsChanged, this, [recorder, bank] {
        QTimer::singleShot(0, bank, [recorder, bank] {
            if (!recorder)
                return;
            for (const QPointer<SpriteAnim> &animation : bank->animations()) {
                if (animation && !recorder->_spriteAnimationStates.contains(animation))
                    recorder->trackSpriteAnimation(animation, bank->id());
            }
        });
    });
    connect(bank, &SpriteBank::structureAboutToChange, this, [this, bank] {
        if (!_restoring)
            _pendingSpriteBankEdits.insert(bank, captureSpriteBankEdit(bank));
    });
    // Deleted animations are collected only while a change is pending; a deletion with no
    // surrounding structure change is not noted here.
    connect(bank, &SpriteBank::animationDeleted, this, [this, bank](const QUuid &id) {
        const auto edit = _pendingSpriteBankEdits.find(bank);
        if (!_restoring && edit != _pendingSpriteBankEdits.end())
            edit->deletedAnimations.append(id);
    });
    connect(bank, &SpriteBank::structureChanged, this, [this, bank](const QString &text) {
        if (_restoring || !_pendingSpriteBankEdits.contains(bank))
            return;
        const SpriteBankEdit edit = _pendingSpriteBankEdits.take(bank);
        QList<StructureStep> steps = StructureStep::since(edit.version, bank->indexVersion());
        // Placed sprites and animation cells must be withheld before the logs and the command are
        // built, so that the command's undo can put them back.
        withholdTakenFromBank(edit, steps);
        const std::shared_ptr<SpriteBankLog> log = documentLog<SpriteBankLog>(bank);
        for (StructureStep &step : steps) {
            if (step.change.kind == IndexChange::Kind::Move) {
                const quint64 entry = step.change.entry;
                // The bank keeps each entry's key from before the change, so this branch needs no
                // key list of its own in the snapshot.
                step.move = log->places.add(entry, bank->keyBeforeChange(entry), bank->entryKey(entry));
            }
        }
        // Sprites the change painted over (a clear, a copy), as the bank noted
        // them: only those are compared, not the whole bank.
        QList<SpriteBankCommand::Picture> pictures;
        const QList<SpriteBank::Overwritten> &overwritten = bank->overwrittenInChange();
        // A few are found by a scan each; many, through one table.
        constexpr qsizetype MostScanned = 16;
        const QHash<quint64, int> places =
            overwritten.size() > MostScanned ? positions(bank->entries()) : QHash<quint64, int>();
        for (const SpriteBank::Overwritten &was : overwritten) {
            const int now = places.isEmpty() ? bank->indexOfEntry(was.entry) : places.value(was.entry, -1);
            if (now < 0)
                continue;
            const QImage after = bank->spriteImage(now);
            if (!sameIndices(was.picture, after))
                pictures.append({was.entry, log->pictures.add(was.entry, was.picture, after)});
        }
        // Renumbering rewrote the frames without a frame signal, so the stored states are reset;
        // otherwise the next frame edit would diff against the old numbers.
        refreshAnimationStates();
        push(bank->id(), new SpriteBankCommand(text, _project, bank, steps, log, pictures, edit.deletedAnimations,
                                               restoring()));
    });
    connect(bank, &QObject::destroyed, this, [this, bank] {
        _pendingSpriteBankEdits.remove(bank);
    });
}

// Only maps that hold a sprite of this bank are copied, each as its whole sprite list, keyed by
// the map's id.
EditRecorder::SpriteBankEdit EditRecorder::captureSpriteBankEdit(SpriteBank *bank) const
{
    SpriteBankEdit edit;
    edit.version = bank->indexVersion();
    if (_project) {
        for (const QPointer<Map> &map : _project->maps()) {
            if (map && holdsSprites(*map, bank->id()))
                edit.mapSprites.insert(map->id(), map->sprites());
        }
    }
    for (const QPointer<SpriteAnim> &animation : bank->allAnimations()) {
        if (animation)
            edit.animations.append({QPointer<Animation>(animation.data()), animation->state()});
    }
    return edit;
}

void EditRecorder::withholdTakenFromBank(const SpriteBankEdit &edit, const QList<StructureStep> &steps)
{
    // Placed sprites the change took off, as they were before it.
    if (_project) {
        for (auto it = edit.mapSprites.cbegin(); it != edit.mapSprites.cend(); ++it) {
            // The map is found again by id, so one destroyed since the snapshot is skipped.
            const QPointer<Map> map = _project->map(it.key());
            if (!map)
                continue;
            // A sprite counts as taken when its key is missing from the map's current list;
            // position and bank are not compared.
            QSet<quint64> left;
            for (const Map::PlacedSprite &sprite : map->sprites())
                left.insert(sprite.key);
            QList<Map::WithheldSprite> taken;
            for (const Map::PlacedSprite &sprite : it.value()) {
                if (!left.contains(sprite.key))
                    taken.append({sprite, edit.version, !map->holdsPixel(sprite.position)});
            }
            map->withholdSprites(taken);
        }
    }
    withholdClearedCells(edit.animations, steps);
}

// Each animation starts from its state before the change, and the steps are applied one after
// another to that copy; each step sees the indices the previous step left, and cells cleared by
// any step are gathered.
void EditRecorder::withholdClearedCells(const QList<std::pair<QPointer<Animation>, Animation::State>> &animations,
                                        const QList<StructureStep> &steps)
{
    // Cells that showed a deleted tile or sprite, which now show 0.
    for (const auto &[animation, before] : animations) {
        if (!animation)
            continue;
        Animation::State state = before;
        QList<Animation::WithheldCell> cleared;
        for (const StructureStep &step : steps)
            FrameCells::renumber(*animation, state, step.change, step.before, cleared);
        animation->withholdCells(cleared);
    }
}

void EditRecorder::trackSpriteAnimation(SpriteAnim *animation, const QUuid &bankId)
{
    trackAnimation(animation, bankId, _spriteAnimationStates);
}

// A second call only refreshes the stored state and returns, so no signal is ever connected twice.
// The lambdas keep a reference to a member hash, which stays valid because the connections use
// this as context and end with the recorder.
template <typename AnimationType, typename State>
void EditRecorder::trackAnimation(AnimationType *animation, const QUuid &documentId,
                                  QHash<AnimationType *, State> &states)
{
    if (!animation)
        return;
    const bool tracked = states.contains(animation);
    states.insert(animation, animation->state());
    if (tracked)
        return;
    auto changed = [this, animation, documentId, &states] {
        animationChanged(animation, documentId, states);
    };
    connect(animation, &Animation::frameChanged, this, changed);
    connect(animation, &Animation::sizeChanged, this, changed);
    connect(animation, &Animation::delayChanged, this, changed);
    connect(animation, &Animation::contentChanged, this, changed);
    // The entry is removed when the animation is destroyed, so animationChanged and
    // refreshAnimationStates never see a dead key.
    connect(animation, &QObject::destroyed, this, [animation, &states] { states.remove(animation); });
}

template <typename AnimationType, typename State>
void EditRecorder::animationChanged(AnimationType *animation, const QUuid &documentId,
                                    QHash<AnimationType *, State> &states)
{
    // A write made by a restore is skipped; applyRestoring refreshes the stored states afterwards.
    if (_restoring)
        return;
    const auto stored = states.find(animation);
    if (stored == states.end())
        return;
    State after = animation->state();
    if (after == *stored)
        return;   // a later signal of a change already recorded, or no change at all
    // The stored state moves forward to after, so a second signal for the same edit compares equal
    // and pushes nothing.
    State before = std::exchange(*stored, after);

    // The cells name tiles or sprites: the step keeps the numbering they were
    // taken at, so that structural steps undone since leave them on the same
    // pictures.
    push(documentId, new FramesCommand<AnimationType>(animation, std::move(before), std::move(after),
                                                      FramesCommand<AnimationType>::numbering(animation),
                                                      restoring()));
}

void EditRecorder::applyRestoring(const std::function<void()> &restore)
{
    // The flag is set only around restore(), so every change signal the write emits synchronously
    // sees it and records nothing.
    _restoring = true;
    restore();
    _restoring = false;
    // The next recorded change of an animation starts from what was restored.
    refreshAnimationStates();
}

void EditRecorder::refreshAnimationStates()
{
    // Every tracked animation's baseline is set to its current state, whether or not it changed.
    for (auto it = _tileAnimationStates.begin(); it != _tileAnimationStates.end(); ++it)
        it.value() = it.key()->state();
    for (auto it = _spriteAnimationStates.begin(); it != _spriteAnimationStates.end(); ++it)
        it.value() = it.key()->state();
}

void EditRecorder::push(const QUuid &documentId, QUndoCommand *command)
{
    // Both a missing lookup and a null stack count as no stack, and the command is then deleted
    // unrun.
    QUndoStack *stack = _stackFor ? _stackFor(documentId) : nullptr;
    if (stack)
        stack->push(command);   // takes ownership; its first redo() changes nothing
    else
        delete command;
}
