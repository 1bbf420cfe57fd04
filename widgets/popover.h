#pragma once

#include "model/lumivex.h"

#include <QPainterPath>
#include <QWidget>

class QVBoxLayout;

// A frameless balloon window that floats beside a point on the screen and
// points at it with an arrow. Content goes into its vertical box layout.
class Popover : public QWidget
{
    Q_OBJECT

public:
    explicit Popover(QWidget *parent = nullptr);

    void addWidget(QWidget *widget);

    // Resizes to the size hint and moves beside the global point: TopCentre
    // to its left, LeftOf to its right, vertically centred on it. Other
    // positions only resize. Does not keep the pop-over on a screen.
    void place(const QPoint &point, Lumivex::Ui::DialogPosition position);
    void showAt(const QPoint &point, Lumivex::Ui::DialogPosition position);
    // Moves the pop-over, as placed, inside the available area of the screen
    // that holds the point (the primary screen when none does).
    void keepOnScreen(const QPoint &point);
    // Where a frame must move to lie inside an area: each edge pushed in,
    // the top-left corner winning when the frame is larger than the area.
    static QPoint boundedPosition(const QRect &frame, const QRect &area);

    Lumivex::Ui::DialogPosition position() const { return _position; }
    QPainterPath balloonPath() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_layout;
    Lumivex::Ui::DialogPosition _position = Lumivex::Ui::TopCentre;
};
