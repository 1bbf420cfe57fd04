#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QUuid>

// One frame of an animation: a grid of cells, each naming a tile or a sprite.
// The grid normally has its animation's size, but a frame read from a damaged
// file may be smaller or ragged, so every read goes through contains()/cell().
class AnimationFrame : public QObject
{
    Q_OBJECT

public:
    struct Cell
    {
        int index = 0;   // tile index or sprite index
        int offset = 0;  // palette offset
        bool flip = false;
        bool mirror = false;
        bool rotate = false;

        bool operator==(const Cell &) const = default;
    };
    using Row = QList<Cell>;
    using Rows = QList<Row>;

    explicit AnimationFrame(QObject *parent = nullptr);

    QUuid id() const { return _id; }
    void setId(const QUuid &id) { _id = id; }

    // Width is the length of row 0, height the number of rows.
    QSize size() const;
    bool contains(int row, int column) const;

    // A position outside the grid answers an empty cell.
    Cell cell(int row, int column) const;
    Rows cells() const { return _rows; }

    // Replaces the grid as given, without a shape check; always emits.
    void setCells(const Rows &rows);
    // Reshapes the grid, keeping cells in place and filling with empty cells. No signal.
    void setSize(const QSize &size);

    // Each does nothing outside the grid; inside it always emits frameChanged.
    void setCellIndex(int row, int column, int index);
    void setCellOffset(int row, int column, int offset);
    void setCellFlip(int row, int column, bool flip);
    void setCellMirror(int row, int column, bool mirror);
    void setCellRotate(int row, int column, bool rotate);

Q_SIGNALS:
    void frameChanged(QUuid id);

private:
    // Copying, restoring and renumbering store rows directly and announce the
    // change themselves.
    friend class Animation;

    template<typename Change>
    void changeCell(int row, int column, Change change);

    QUuid _id;
    Rows _rows;
};
