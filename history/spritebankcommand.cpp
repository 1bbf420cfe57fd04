/*
 * Makes or takes back a structural change of a sprite bank, with every write run through the
 * Restoring function, and carries each renumbering out to the project's maps and the bank's
 * animations. apply first sets the painted pictures from the shared log. On redo it then withdraws
 * the deleted animations. It then runs the structure steps, each followed by follow in the
 * numbering it started from, and undo reinstates the animations after the steps. Each pass ends in
 * putBack, so what deletions withheld returns wherever its target exists again.
 */
#include "spritebankcommand.h"

#include "framecells.h"

#include "model/project.h"
#include "model/spriteanim.h"

#include <QSignalBlocker>

#include <utility>

SpriteBankCommand::SpriteBankCommand(const QString &text, Project *project, SpriteBank *bank,
                                     QList<StructureStep> steps, std::shared_ptr<SpriteBankLog> log,
                                     QList<Picture> pictures, QList<QUuid> deletedAnimations, Restoring restoring)
    : QUndoCommand(text)
    , _project(project)
    , _bank(bank)
    , _steps(std::move(steps))
    , _log(std::move(log))
    , _pictures(std::move(pictures))
    , _deletedAnimations(std::move(deletedAnimations))
    , _restoring(std::move(restoring))
{
}

void SpriteBankCommand::undo()
{
    // Cleared first, so a later redo writes the change instead of taking it as already shown.
    _applied = false;
    apply(true);
}

void SpriteBankCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the bank and the maps already show the change
    apply(false);
}

QObject *SpriteBankCommand::changedDocument() const
{
    return _bank;
}

void SpriteBankCommand::apply(bool undo)
{
    if (!_bank || !_restoring)
        return;
    _restoring([this, undo] {
        if (!_bank)
            return;
        // Pictures belong to entries, wherever they are now.
        for (const Picture &picture : std::as_const(_pictures)) {
            if (_log) {
                const QImage now = _bank->entryImage(picture.entry);
                // The log gives the picture the entry has with this step applied or not, given
                // what it shows now, so later edits from other stacks are kept.
                _bank->setEntryImage(picture.entry, _log->pictures.set(picture.entry, picture.step, !undo, &now));
            }
        }
        if (!undo) {
            for (const QUuid &animation : std::as_const(_deletedAnimations)) {
                // Sprites placed from an animation leave the maps only when withdrawAnimation
                // reports it withdrew it.
                if (_bank->withdrawAnimation(animation))
                    takeAnimationSprites(animation);
            }
        }
        bool changed = false;
        {
            // The bank's views redraw its animations when it announces a
            // change: they hear of it once the frames have followed, not while
            // a frame still names a sprite that has just gone.
            const QSignalBlocker quiet(_bank.data());
            for (qsizetype k = 0; k < _steps.size(); ++k) {
                // Undo walks the steps backwards: with three steps it visits 2, 1, 0.
                const StructureStep &step = _steps.at(undo ? _steps.size() - 1 - k : k);
                // The numbering before the step, under which follow files what the step takes.
                const IndexVersion was = _bank->indexVersion();
                if (const std::optional<IndexChange> made =
                        applyStructureStep(*_bank, step, undo, _log ? &_log->places : nullptr)) {
                    follow(*made, was);
                    changed = true;
                }
            }
        }
        if (changed)
            _bank->announceEntryChanges();
        if (undo) {
            // Reinstated in the reverse of the order redo withdrew them.
            for (auto it = _deletedAnimations.crbegin(); it != _deletedAnimations.crend(); ++it)
                _bank->reinstateAnimation(*it);
        }
        putBack(_project, _bank);
    });
}

void SpriteBankCommand::takeAnimationSprites(const QUuid &animation)
{
    if (!_project)
        return;
    for (const QPointer<Map> &map : _project->maps()) {
        if (!map)
            continue;
        QList<Map::PlacedSprite> sprites = map->sprites();
        QList<Map::WithheldSprite> taken;
        // Each taken sprite is filed under the bank's current numbering with the negation of
        // holdsPixel at its position; maps losing none are left as they are.
        for (const Map::PlacedSprite &sprite : Map::deleteAnimationSprites(sprites, _bank->id(), animation))
            taken.append({sprite, _bank->indexVersion(), !map->holdsPixel(sprite.position)});
        if (taken.isEmpty())
            continue;
        map->withholdSprites(taken);
        map->restoreSprites(sprites);
    }
}

void SpriteBankCommand::follow(const IndexChange &change, const IndexVersion &was)
{
    const QUuid bankId = _bank->id();
    if (_project) {
        for (const QPointer<Map> &map : _project->maps()) {
            if (!map)
                continue;
            QList<Map::PlacedSprite> sprites = map->sprites();
            switch (change.kind) {
            case IndexChange::Kind::Delete: {
                QList<Map::WithheldSprite> taken;
                // A deleted sprite's placements are withheld under `was`, the numbering in which
                // their index still existed.
                for (const Map::PlacedSprite &sprite : Map::deleteBankSprite(sprites, bankId, change.from))
                    taken.append({sprite, was, !map->holdsPixel(sprite.position)});
                map->withholdSprites(taken);
                break;
            }
            case IndexChange::Kind::Insert:
                Map::restoreBankSprite(sprites, bankId, change.from, {});
                break;
            case IndexChange::Kind::Move:
                Map::moveBankSprite(sprites, bankId, change.from, change.to);
                break;
            }
            map->restoreSprites(sprites);
        }
    }
    for (const QPointer<SpriteAnim> &animation : _bank->allAnimations()) {
        if (animation)
            FrameCells::follow(*animation, change, was);
    }
}

void SpriteBankCommand::putBack(Project *project, SpriteBank *bank)
{
    if (!bank)
        return;
    // Read once, so every animation puts back against the same numbering.
    const IndexVersion now = bank->indexVersion();
    if (project) {
        for (const QPointer<Map> &map : project->maps()) {
            if (map)
                map->putBack();
        }
    }
    for (const QPointer<SpriteAnim> &animation : bank->allAnimations()) {
        if (animation)
            FrameCells::putBack(*animation, now);
    }
}
