#include "spritebankcommand.h"

#include "model/project.h"

#include <algorithm>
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
                    Map::restoreBankSprite(sprites, bankId, step->from, {});
            }
            // Sprites a deletion took off come back once their entry exists again.
            QList<Map::WithheldSprite> kept;
            for (const Map::WithheldSprite &entry : map->takeWithheldSprites()) {
                const int index = entry.sprite.bank == bankId
                                      ? IndexRenumbering(entry.version, _versionBefore).map(entry.sprite.sprite)
                                      : -1;
                if (index < 0) {
                    kept.append(entry);
                    continue;
                }
                Map::PlacedSprite sprite = entry.sprite;
                sprite.sprite = index;
                sprites.insert(std::clamp<qsizetype>(entry.position, 0, sprites.size()), sprite);
            }
            map->withholdSprites(kept);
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
        for (const QPointer<Map> &map : _project->maps()) {
            if (!map)
                continue;
            QList<Map::PlacedSprite> sprites = map->sprites();
            QList<Map::WithheldSprite> removed;
            for (const Step &step : std::as_const(_steps)) {
                if (step.kind == Step::Kind::Move) {
                    Map::moveBankSprite(sprites, bankId, step.from, step.to);
                    continue;
                }
                // What the step takes now, which may include sprites placed since the undo.
                for (const Map::RemovedSprite &entry : Map::deleteBankSprite(sprites, bankId, step.from))
                    removed.append({entry.position, entry.sprite, step.before});
            }
            map->withholdSprites(removed);
            if (sprites != map->sprites())
                map->setSprites(sprites);
        }
    });
}
