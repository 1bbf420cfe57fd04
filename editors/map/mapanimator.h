#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class Map;

namespace MapEditor {

// Plays a map's block animations by stamping their due frames into the map's
// object layer, one tick every 20 ms. The tick count is never reset, so placed
// sprites keep their phase when the map or the running state changes.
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
    void setRunning(bool running);
    bool isRunning() const { return _timer.isActive(); }
    qlonglong ticks() const { return _ticks; }
    // The placed blocks' areas (in cells) whose cells the last tick changed.
    const QList<QRect> &changedAreas() const { return _changedAreas; }

Q_SIGNALS:
    // Only when something visible may have changed, so an idle map is not
    // repainted fifty times a second.
    void framesAdvanced();

public Q_SLOTS:
    void tick();

private:
    QPointer<Map> _map;
    QTimer _timer;
    qlonglong _ticks = 0;
    QList<QRect> _changedAreas;
};

} // namespace MapEditor
