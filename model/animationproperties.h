#pragma once

#include <QObject>
#include <QRect>
#include <QUuid>

// One animated block placed on a map: which block, where, and its timing.
// Owned by the map's AnimatedBlocks.
class AnimationProperties final : public QObject
{
    Q_OBJECT

public:
    explicit AnimationProperties(QObject* parent = nullptr);

    QUuid animationId() const { return _animationId; }
    void setAnimationId(const QUuid& id) { _animationId = id; }

    // In map cells; its size is the animation's size when it was placed. Once
    // placed, it is moved through its AnimatedBlocks, which indexes the areas.
    const QRect& area() const { return _area; }
    void setArea(const QRect& area) { _area = area; }

    int initialDelay() const { return _initialDelay; }
    void setInitialDelay(int delay) { _initialDelay = delay; }

    int repeatDelay() const { return _repeatDelay; }
    void setRepeatDelay(int delay) { _repeatDelay = delay; }

    int startFrame() const { return _startFrame; }
    void setStartFrame(int frame) { _startFrame = frame; }

    // Its place in the map's drawing order; 0 until the map gives it one.
    quint64 key() const { return _key; }
    void setKey(quint64 key) { _key = key; }

private:
    QUuid _animationId;
    QRect _area;
    int _initialDelay = 0;
    int _repeatDelay = 0;
    int _startFrame = 0;
    quint64 _key = 0;
};
