#pragma once

#include "model/palette.h"

#include "widgets/coloureditor.h"
#include "widgets/dockwidget.h"
#include "widgets/palettegrid.h"

#include <QCheckBox>
#include <QColor>
#include <QPointer>
#include <QPushButton>

// The dock in which the colours of one palette are edited: the 256 entries,
// an editor for the selected entry and darken, lighten and gradient buttons.
// Every change goes through Palette::setColour, so the palette's own signals
// repaint its views and record the change for undo.
class PaletteWindow final : public DockWidget
{
    Q_OBJECT

public:
    explicit PaletteWindow(QWidget *parent = nullptr);

    QPointer<Palette> palette() const { return _palette; }
    PaletteGrid *grid() { return &_grid; }
    ColourEditor *editor() { return &_editor; }
    QPushButton *darkenButton() { return &_darken; }
    QPushButton *lightenButton() { return &_lighten; }
    QPushButton *gradientButton() { return &_gradient; }
    QCheckBox *transparentBox() { return &_transparent; }

Q_SIGNALS:
    void paletteChanged();

public Q_SLOTS:
    void setPalette(QPointer<Palette> palette);

private Q_SLOTS:
    void colourChanged(QColor color, bool priority);
    void selectionChanged(int first, int last);
    void createGradient();
    // Makes the first selected entry the palette's transparent one, or none.
    void setTransparent(bool transparent);

private:
    void loadEditor();
    void showTransparency();

    QPointer<Palette> _palette;
    QPushButton _darken;
    QPushButton _lighten;
    QPushButton _gradient;
    QCheckBox _transparent;
    PaletteGrid _grid;
    ColourEditor _editor;
    int _first = 0;
    int _last = 0;
};
