#include "spritebankcommand.h"

#include "model/project.h"
#include "model/spriteanim.h"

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
    _applied = false;
    apply(true);
}

void SpriteBankCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the bank and the maps already show the change
    apply(false);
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
            if (_log)
                _bank->setEntryImage(picture.entry, _log->pictures.set(picture.entry, picture.step, !undo));
        }
        if (!undo) {
            for (const QUuid &animation : std::as_const(_deletedAnimations)) {
                if (_bank->withdrawAnimation(animation))
                    takeAnimationSprites(animation);
            }
        }
        for (qsizetype k = 0; k < _steps.size(); ++k) {
            const StructureStep &step = _steps.at(undo ? _steps.size() - 1 - k : k);
            const IndexVersion was = _bank->indexVersion();
            if (const std::optional<IndexChange> made =
                    applyStructureStep(*_bank, step, undo, _log ? &_log->places : nullptr))
                follow(*made, was);
        }
        if (undo) {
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
        for (const Map::PlacedSprite &sprite : Map::deleteAnimationSprites(sprites, _bank->id(), animation))
            taken.append({sprite, _bank->indexVersion()});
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
                for (const Map::PlacedSprite &sprite : Map::deleteBankSprite(sprites, bankId, change.from))
                    taken.append({sprite, was});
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
    // The bank's animations follow the deletions of sprites, not their moves.
    if (change.kind == IndexChange::Kind::Move)
        return;
    for (const QPointer<SpriteAnim> &animation : _bank->allAnimations()) {
        if (!animation)
            continue;
        Animation::State state = animation->state();
        QList<Animation::WithheldCell> cleared;
        const bool changed = renumberCells(*animation, state, change, was, cleared);
        animation->withholdCells(cleared);
        if (changed)
            animation->restore(state);
    }
}

bool SpriteBankCommand::renumberCells(const Animation &animation, Animation::State &state, const IndexChange &change,
                                      const IndexVersion &was, QList<Animation::WithheldCell> &cleared)
{
    bool changed = false;
    for (Animation::FrameState &frame : state.frames) {
        for (qsizetype row = 0; row < frame.cells.size(); ++row) {
            for (qsizetype column = 0; column < frame.cells.at(row).size(); ++column) {
                AnimationFrame::Cell &cell = frame.cells[row][column];
                const int index = change.forward(cell.index);
                // A cell kept already only stands in for the kept one.
                if (index < 0 && !animation.holdsCell(frame.id, int(row), int(column)))
                    cleared.append({frame.id, int(row), int(column), cell, was});
                if (qMax(index, 0) != cell.index) {
                    cell.index = qMax(index, 0);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

void SpriteBankCommand::putBack(Project *project, SpriteBank *bank)
{
    if (!bank)
        return;
    const IndexVersion now = bank->indexVersion();
    const QUuid bankId = bank->id();
    if (project) {
        for (const QPointer<Map> &map : project->maps()) {
            if (!map)
                continue;
            QList<Map::WithheldSprite> kept;
            QList<Map::PlacedSprite> sprites = map->sprites();
            for (const Map::WithheldSprite &entry : map->takeWithheldSprites()) {
                Map::PlacedSprite sprite = entry.sprite;
                bool back = false;
                if (sprite.bank == bankId) {
                    if (sprite.animation.isNull()) {
                        sprite.sprite = IndexRenumbering(entry.version, now).map(sprite.sprite);
                        back = sprite.sprite >= 0;
                    } else {
                        back = bank->animation(sprite.animation);
                    }
                }
                if (back)
                    Map::insertByKey(sprites, sprite);
                else
                    kept.append(entry);
            }
            map->withholdSprites(kept);
            map->restoreSprites(sprites);
        }
    }
    for (const QPointer<SpriteAnim> &animation : bank->allAnimations()) {
        if (!animation)
            continue;
        const QList<Animation::WithheldCell> withheld = animation->takeWithheldCells();
        if (withheld.isEmpty())
            continue;
        Animation::State state = animation->state();
        QList<Animation::WithheldCell> kept;
        bool changed = false;
        for (const Animation::WithheldCell &entry : withheld) {
            bool removed = false;
            const int index = IndexRenumbering(entry.version, now).mapClearedWithoutMoves(entry.cell.index, &removed);
            if (removed) {
                kept.append(entry);
                continue;
            }
            AnimationFrame::Cell *target = state.cellAt(entry.frame, entry.row, entry.column);
            if (!target)
                continue;
            AnimationFrame::Cell cell = entry.cell;
            cell.index = index;
            if (*target != cell) {
                *target = cell;
                changed = true;
            }
        }
        animation->withholdCells(kept);
        if (changed)
            animation->restore(state);
    }
}
