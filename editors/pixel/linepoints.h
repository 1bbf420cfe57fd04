#pragma once

#include <QPoint>

#include <cstdlib>
#include <utility>

// Calls plot(QPoint) for every point of the line between two points, both
// ends included. The Line tool draws this line, and freehand strokes join
// their mouse events with it, so that a quick drag leaves no gaps.
template<typename Plot>
void forEachLinePoint(QPoint from, QPoint to, Plot plot)
{
    int x1 = from.x();
    int y1 = from.y();
    int x2 = to.x();
    int y2 = to.y();
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    if (steep) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float dx = float(x2 - x1);
    const float dy = float(std::abs(y2 - y1));
    const int yStep = y1 < y2 ? 1 : -1;
    float error = dx * 0.5f;
    int y = y1;
    for (int x = x1; x <= x2; ++x) {
        plot(steep ? QPoint(y, x) : QPoint(x, y));
        error -= dy;
        if (error < 0) {
            y += yStep;
            error += dx;
        }
    }
}
