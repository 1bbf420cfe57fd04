#pragma once

#include "dialogbase.h"

#include <QPointer>
#include <QSize>

class QButtonGroup;
class QLabel;
class QSpinBox;

// Asks for a new map size and the anchor (Qt::Alignment flags) that says where
// the old cells stay. Read both after it was accepted. The anchor is kept
// from one use to the next.
class ResizeMapDialog final : public DialogBase
{
    Q_OBJECT

public:
    // A whole map is drawn as one image of 8 x 8 pixels, 4 bytes each, per
    // cell: this many cells make a 256 MiB image, the most we let a resize ask for.
    static constexpr qint64 MaxCells = qint64(1) << 20;

    explicit ResizeMapDialog(QWidget *parent = nullptr);

    // The refusal for a size over MaxCells, shared with the new map dialog.
    static QString tooManyCells(const QSize &size);

    int anchor() const { return _anchor; }
    void setAnchor(int anchor);

    void setMapSize(const QSize &size);
    QSize mapSize() const;

    // Refuses a size over MaxCells cells unless it is no larger than the
    // map already is, so a bigger map read from a file can still shrink.
    bool validate() override;

private:
    QPointer<QLabel> _currentWidth;
    QPointer<QLabel> _currentHeight;
    QPointer<QSpinBox> _width;
    QPointer<QSpinBox> _height;
    int _anchor = Qt::AlignVCenter | Qt::AlignHCenter;
    QPointer<QButtonGroup> _anchors;
    QSize _currentSize;
};
