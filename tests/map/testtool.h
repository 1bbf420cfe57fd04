#pragma once

#include "editors/map/mapgrid.h"
#include "editors/map/maptool.h"

#include <QMouseEvent>
#include <QStringList>

// A map tool that records what reaches it and paints the brush into the cells
// under a held left button, closing its edit on release like the real tools.
class TestTool final : public MapEditor::MapTool
{
public:
    TestTool(MapEditor::MapGrid *grid, Lumivex::Ui::ToolButton mode)
        : MapTool(grid)
        , _mode(mode)
    {
    }

    Lumivex::Ui::ToolButton mode() const override { return _mode; }
    bool activate() override
    {
        events << "activate";
        return accepts;
    }
    QCursor cursor() const override { return Qt::OpenHandCursor; }
    QString blockedReason() const override { return blocked ? QStringLiteral("The test layer is hidden") : QString(); }
    bool interceptPress(QMouseEvent *) override { return intercepts; }
    bool mousePressed(QMouseEvent *event) override
    {
        events << "press";
        if (paints && (event->buttons() & Qt::LeftButton))
            grid()->beginEdit();
        return false;   // the grid then also treats the press as a move
    }
    void mouseMoved(QMouseEvent *event) override
    {
        events << "move";
        grid()->setHoverCell(grid()->gridGeometry().cellAt(event->position().toPoint()));
        if (paints && (event->buttons() & Qt::LeftButton) && grid()->map())
            grid()->map()->setTile(grid()->hoverCell(), grid()->currentTile(true));
    }
    void mouseReleased(QMouseEvent *) override
    {
        events << "release";
        if (paints && closesEdit)
            grid()->endEdit(QStringLiteral("Paint"));
    }

    bool accepts = true;
    bool blocked = false;
    bool intercepts = false;
    bool paints = false;
    bool closesEdit = true;
    QStringList events;

private:
    Lumivex::Ui::ToolButton _mode;
};
