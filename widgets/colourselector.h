#pragma once

#include "model/palette.h"

#include <QPointer>
#include <QWidget>

// A compact chooser of a fore (ink) and back (paper) colour inside one bank
// of 16 entries: a lead area with the two colours, then two lines of eight
// cells. Left click picks the fore colour, right click the back colour.
class ColourSelector final : public QWidget
{
    Q_OBJECT

public:
    explicit ColourSelector(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    int bank() const { return _bank; }
    int cellLength() const { return (width() - 49) / _cellsPerLine; }
    int lead() const { return width() - _cellsPerLine * cellLength(); }
    // The palette index under a widget point, or -1 where a click picks
    // nothing (the lead area, or a widget too narrow for cells).
    int indexAt(const QPointF &position) const;

public Q_SLOTS:
    // Banks are 1-16 (the palette offset plus one); other values are
    // ignored, so an offset read from a file never points past entry 255.
    void setOffset(int bank);
    void setPalette(QPointer<Palette> pal);
    void setForeIndex(int index);
    void setBackIndex(int index);
    void paletteChanged(int first, int last, QColor colour);
    int foreIndex() const { return _fore; }
    int backIndex() const { return _back; }

Q_SIGNALS:
    void foreColourChanged(int index);
    void backColourChanged(int index);
    void doubleClicked(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QColor entryColour(int index) const;

    QPointer<Palette> _palette;
    int _bank = 1;
    int _fore = 7;
    int _back = 0;
    int _cellLength = 0;
    int _lead = 0;
    int _orientation;
    int _lines = 2;
    int _cellsPerLine = 8;
};
