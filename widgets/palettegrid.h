#pragma once

#include "model/palette.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

// All 256 entries of a palette as a 16 x 16 grid of 16-pixel cells. Dragging
// selects a range of indexes in index order (not a rectangle).
class PaletteGrid final : public QWidget
{
    Q_OBJECT

public:
    explicit PaletteGrid(QWidget *parent = nullptr);

    void setPalette(QPointer<Palette> palette);
    // Transparent black without a palette.
    QColor colourAt(int index) const;
    void setSelection(int first, int last);
    int first() const { return _first; }
    int last() const { return _last; }
    static int cellAt(const QPoint &point) { return (point.y() / 16) * 16 + point.x() / 16; }

Q_SIGNALS:
    void selectionChanged(int first, int last);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private Q_SLOTS:
    void updateColour(int index, QColor colour);

private:
    void applySelection();

    QPoint _dragStart;
    QPoint _dragEnd;
    int _first = -1;
    int _last = -1;
    bool _dragging = false;
    QPointer<Palette> _palette;
};
