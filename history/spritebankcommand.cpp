#include "spritebankcommand.h"

#include "model/project.h"

#include <utility>

SpriteBankCommand::SpriteBankCommand(const QString &text, Project *project, SpriteBank *bank,
                                     SpriteBank::State before, SpriteBank::State after, QList<Step> steps,
                                     Restoring restoring, IndexVersion versionBefore,
                                     IndexVersion versionAfter)
    : QUndoCommand(text)
    , _project(project)
    , _bank(bank)
    , _before(std::move(before))
    , _after(std::move(after))
    , _steps(std::move(steps))
    , _restoring(std::move(restoring))
    , _versionBefore(std::move(versionBefore))
    , _versionAfter(std::move(versionAfter))
{
}

void SpriteBankCommand::undo()
{
    _applied = false;
    if (!_bank || !_restoring)
        return;
    _restoring([this] {
        if (!_bank)
            return;
        _bank->restore(_before);
        _bank->setIndexVersion(_versionBefore);
        if (!_project)
            return;
        const QUuid bankId = _bank->id();
        for (const QPointer<Map> &map : _project->maps()) {
            if (!map)
                continue;
            QList<Map::PlacedSprite> sprites = map->sprites();
            for (auto step = _steps.crbegin(); step != _steps.crend(); ++step) {
                if (step->kind == Step::Kind::Move)
                    Map::moveBankSprite(sprites, bankId, step->to, step->from);
                else
                    Map::restoreBankSprite(sprites, bankId, step->from, step->removed.value(map->id()));
            }
            if (sprites != map->sprites())
                map->setSprites(sprites);
        }
    });
}

void SpriteBankCommand::redo()
{
    if (std::exchange(_applied, true))
        return;   // the bank and the maps already show the change
    if (!_bank || !_restoring)
        return;
    _restoring([this] {
        if (!_bank)
            return;
        _bank->restore(_after);
        _bank->setIndexVersion(_versionAfter);
        if (!_project)
            return;
        const QUuid bankId = _bank->id();
        for (Step &step : _steps)
            step.removed.clear();
        for (const QPointer<Map> &map : _project->maps()) {
            if (!map)
                continue;
            QList<Map::PlacedSprite> sprites = map->sprites();
            for (Step &step : _steps) {
                if (step.kind == Step::Kind::Move) {
                    Map::moveBankSprite(sprites, bankId, step.from, step.to);
                    continue;
                }
                // What the step takes now, which may include sprites placed since the undo.
                const QList<Map::RemovedSprite> removed = Map::deleteBankSprite(sprites, bankId, step.from);
                if (!removed.isEmpty())
                    step.removed.insert(map->id(), removed);
            }
            if (sprites != map->sprites())
                map->setSprites(sprites);
        }
    });
}
