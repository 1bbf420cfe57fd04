#pragma once

#include "benchclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

// Keeps the least of the runs in `cost`, each run ending once the window has
// handled and painted what the step changed.
inline void measureWindowStep(Cost &cost, QWidget &window, const std::function<void()> &work)
{
    QCoreApplication::processEvents();
    QElapsedTimer wall;
    const double cpu = cpuNow();
    wall.start();
    work();
    QCoreApplication::processEvents();
    window.repaint();
    cost.cpu = std::min(cost.cpu, cpuNow() - cpu);
    cost.wall = std::min(cost.wall, wall.nsecsElapsed() / 1e6);
}
