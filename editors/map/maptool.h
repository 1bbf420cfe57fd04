#pragma once

#include "model/lumivex.h"

#include <QCursor>
#include <QString>

class QMouseEvent;

namespace MapEditor {

class MapGrid;
class MapPainter;

// One mouse mode of the map grid. A tool keeps almost no state of its own: it
// reads and changes the grid's state and writes the map only inside the grid's
// edit bracketing. The grid owns its tools and routes input to the current one.
class MapTool
{
public:
    explicit MapTool(MapGrid *grid) : _grid(grid) {}
    virtual ~MapTool() = default;

    MapTool(const MapTool &) = delete;
    MapTool &operator=(const MapTool &) = delete;

    virtual Lumivex::Ui::ToolButton mode() const = 0;
    // False refuses the mode; the grid then returns to the mode before it.
    virtual bool activate() { return true; }
    virtual QCursor cursor() const { return Qt::ArrowCursor; }
    // Why the tool writes nothing: the layer it writes is hidden. Empty while it may write.
    virtual QString blockedReason() const { return {}; }
    bool isBlocked() const { return !blockedReason().isEmpty(); }
    // True when the tool took the press before the grid's Shift handling.
    virtual bool interceptPress(QMouseEvent *) { return false; }
    // False lets the grid handle the press as a move too.
    virtual bool mousePressed(QMouseEvent *) { return false; }
    virtual void mouseMoved(QMouseEvent *) {}
    virtual void mouseReleased(QMouseEvent *) {}
    // The press ends early, before a mode change or a change of the map made
    // outside it: a tool records what it did so far and forgets the press.
    virtual void endGesture() {}
    // Draw with the painter's own draw functions: the grid lines are drawn
    // again only over what those note as covered.
    virtual void paintUnderGrid(MapPainter &) {}
    virtual void paintOverGrid(MapPainter &) {}

protected:
    MapGrid *grid() const { return _grid; }

private:
    MapGrid *_grid;
};

} // namespace MapEditor
