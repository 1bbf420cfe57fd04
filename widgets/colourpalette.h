#pragma once

#include "coloureditorpopover.h"

#include "model/lumivex.h"
#include "model/palette.h"

#include <QPointer>
#include <QWidget>

// The palette strip: all 256 entries, or one bank of 16 in four-bit mode,
// with the primary and secondary colour swatches. Left and right clicks pick
// the primary and secondary colour, the middle button sets the transparent
// entry, and a double click edits an entry in a pop-over.
class ColourPalette final : public QWidget
{
    Q_OBJECT

public:
    explicit ColourPalette(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    void setFourBit(bool fourBit) { _fourBit = fourBit; }
    bool isFourBit() const { return _fourBit; }
    void setColour(int index, const QColor &colour, bool priority);

    int primaryIndex() const { return _primary; }
    int secondaryIndex() const { return _secondary; }
    int offset() const { return _offset; }
    int editingIndex() const { return _editingIndex; }
    int hoverIndex() const { return _hoverIndex; }
    ColourEditorPopover *popover() { return &_popover; }

    // The palette index under a widget point, or -1.
    int indexAt(const QPoint &point) const;
    // The side to open the pop-over on for a pointer at a global point on a
    // screen: to the left near the screen's right edge, else to the right.
    static Lumivex::Ui::DialogPosition popoverPosition(const QPoint &global, const QRect &screen);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

public Q_SLOTS:
    void setPalette(QPointer<Palette> palette);
    void setPrimaryColour(int index);
    void setSecondaryColour(int index);
    void setOffset(int offset);

Q_SIGNALS:
    void primaryIndexChanged(int index);
    void secondaryIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private Q_SLOTS:
    void paletteEntryChanged(int index, QColor colour, bool priority);
    void updateColour(QColor colour, bool priority);

private:
    bool isVertical() const { return _orientation == Qt::Vertical; }
    int columns() const;
    int rows() const;
    int firstIndex() const { return _fourBit ? _offset * 16 : 0; }
    bool isOnSwatches(const QPoint &point) const;
    QColor entryColour(int index) const;
    void paintVertical(QPainter &painter);
    void paintHorizontal(QPainter &painter);

    bool _fourBit = false;
    QPointer<Palette> _palette;
    ColourEditorPopover _popover;
    int _primary = 1;
    int _secondary = 1;
    int _offset = 0;
    int _editingIndex = -1;
    int _orientation;
    int _hoverIndex = -1;
};
