/*
 * Holds a frame's grid as rows of cells; reads go through bounds checks, and single-cell edits go
 * through changeCell, which emits frameChanged with the frame's id.
 */
#include "animationframe.h"

#include <algorithm>

// One empty cell, matching an animation's default 1 by 1 size.
AnimationFrame::AnimationFrame(QObject *parent)
    : QObject(parent)
    , _id(QUuid::createUuid())
    , _rows{Row{Cell{}}}
{
}

QSize AnimationFrame::size() const
{
    if (_rows.isEmpty())
        return QSize(0, 0);
    // Only row 0 gives the width, so a ragged grid reports that row's length.
    return QSize(int(_rows.first().size()), int(_rows.size()));
}

bool AnimationFrame::contains(int row, int column) const
{
    return row >= 0 && row < _rows.size() && column >= 0 && column < _rows.at(row).size();
}

AnimationFrame::Cell AnimationFrame::cell(int row, int column) const
{
    if (!contains(row, column))
        return Cell{};
    return _rows.at(row).at(column);
}

void AnimationFrame::setCells(const Rows &rows)
{
    _rows = rows;
    Q_EMIT frameChanged(_id);
}

void AnimationFrame::setSize(const QSize &size)
{
    const int height = std::max(0, size.height());
    const int width = std::max(0, size.width());
    // Shrinking drops rows and cells from the end; growing pads with default cells: 2 wide by 3
    // high reshaped to 3 by 1 keeps row 0's two cells and adds one empty cell.
    _rows.resize(height);
    for (Row &row : _rows)
        row.resize(width);
}

template<typename Change>
void AnimationFrame::changeCell(int row, int column, Change change)
{
    // Outside the grid nothing changes and no signal is sent.
    if (!contains(row, column))
        return;
    change(_rows[row][column]);
    Q_EMIT frameChanged(_id);
}

void AnimationFrame::setCellIndex(int row, int column, int index)
{
    changeCell(row, column, [index](Cell &cell) { cell.index = index; });
}

void AnimationFrame::setCellOffset(int row, int column, int offset)
{
    changeCell(row, column, [offset](Cell &cell) { cell.offset = offset; });
}

void AnimationFrame::setCellFlip(int row, int column, bool flip)
{
    changeCell(row, column, [flip](Cell &cell) { cell.flip = flip; });
}

void AnimationFrame::setCellMirror(int row, int column, bool mirror)
{
    changeCell(row, column, [mirror](Cell &cell) { cell.mirror = mirror; });
}

void AnimationFrame::setCellRotate(int row, int column, bool rotate)
{
    changeCell(row, column, [rotate](Cell &cell) { cell.rotate = rotate; });
}
