#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUuid>

#include <optional>

class AnimatedBlocks;
class AnimationProperties;
class Map;
class TileAnimation;

namespace MapEditor {

// Plays a map's block animations by stamping their due frames into the map's
// object layer, one tick every 20 ms. The tick count is never reset, so placed
// sprites keep their phase when the map or the running state changes.
//
// Once the view has said which cells it shows, a tick stamps only the blocks
// placed there: a block elsewhere keeps the frame it had, and is brought up to
// date when it is shown, before it is painted. What the view shows is the same
// as if every block were stamped on every tick.
class MapAnimator final : public QObject
{
    Q_OBJECT

public:
    static constexpr int TickMilliseconds = 20;
    // How long an editor's preview shows each frame of an animation with this
    // delay: a tick more than the delay, so that 0 still shows each frame. A
    // delay from a file may be anything, so this stays a valid timer interval.
    static int previewInterval(int delay);

    explicit MapAnimator(QObject *parent = nullptr);

    void setMap(Map *map);
    Map *map() const;
    void setRunning(bool running);
    bool isRunning() const { return _timer.isActive(); }
    qlonglong ticks() const { return _ticks; }
    // The placed blocks' areas (in cells) whose cells the last tick changed.
    const QList<QRect> &changedAreas() const { return _changedAreas; }

    // The cells the view shows, given before each paint: the blocks there that
    // missed a frame while they were out of view are stamped now. Returns the
    // areas whose cells this changed.
    QList<QRect> setShownCells(const QRect &cells);

Q_SIGNALS:
    // Only when something visible may have changed, so an idle map is not
    // repainted fifty times a second.
    void framesAdvanced();

public Q_SLOTS:
    void tick();

private:
    // The frame an animation last moved on to, and at which tick.
    struct Step
    {
        QPointer<TileAnimation> animation;
        int frame = -1;
        qlonglong tick = -1;
    };
    // Follows the placements added, dropped or moved since the last call.
    void followPlacements(const AnimatedBlocks *blocks);
    // Asks every placed block for its frame at this tick, once.
    void stepAnimations();
    // Stamps the frames this placement's blocks moved on to since its cells
    // last showed them; true when it stamped any.
    bool bringUpToDate(const AnimationProperties &placement, qlonglong now, QList<QRect> *changed);

    QPointer<Map> _map;
    QTimer _timer;
    qlonglong _ticks = 0;
    QList<QRect> _changedAreas;

    std::optional<QRect> _shownCells;
    // The placements as last followed.
    const AnimatedBlocks *_followed = nullptr;
    quint64 _followedRevision = 0;
    // For each placed block's id, every live block set's animation of that id
    // in the order of the block sets, as the last tick found them.
    QHash<QUuid, QList<Step>> _steps;
    // For each placement by its key, the last tick at which its cells showed
    // what a stamp on every tick would have left there.
    QHash<quint64, qlonglong> _currentAt;
    // The shown cells that were brought up to date as of this tick.
    QRect _currentCells;
    qlonglong _currentTick = -1;
};

} // namespace MapEditor
