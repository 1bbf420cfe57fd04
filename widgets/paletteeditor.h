#pragma once

#include "coloureditor.h"
#include "palettegrid.h"

#include "model/palette.h"

#include <QPointer>
#include <QWidget>

// A palette grid above a colour editor: the colour confirmed in the editor is
// written into every entry of the range selected in the grid.
class PaletteEditor final : public QWidget
{
    Q_OBJECT

public:
    explicit PaletteEditor(QWidget *parent = nullptr);

    PaletteGrid *grid() { return &_grid; }
    ColourEditor *colourEditor() { return &_colourEditor; }
    int first() const { return _first; }
    int last() const { return _last; }

public Q_SLOTS:
    void setPalette(QPointer<Palette> palette);
    void setSelectedIndex(int index);

Q_SIGNALS:
    void paletteChanged(int first, int last, QColor colour);

private Q_SLOTS:
    void selectionChanged(int first, int last);
    void colourChanged(QColor color, bool priority);

private:
    QPointer<Palette> _palette;
    int _first = 0;
    int _last = 0;
    PaletteGrid _grid;
    ColourEditor _colourEditor;
};
