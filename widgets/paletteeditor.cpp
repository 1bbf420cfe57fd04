/*
 * Ties a palette grid to a colour editor over a shared palette. A selection made in the grid loads
 * its first entry into the editor. A colour confirmed in the editor is written over the whole
 * selected range, after which paletteChanged reports the range and colour. Both children stay
 * disabled while no palette is set.
 */
#include "paletteeditor.h"

#include <QBoxLayout>

#include <algorithm>

PaletteEditor::PaletteEditor(QWidget *parent)
    : QWidget(parent)
    , _grid(this)
    , _colourEditor(this)
{
    setContentsMargins(0, 0, 0, 0);

    auto *row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(&_grid, 132);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row, 32);
    column->addWidget(&_colourEditor, 32);
    column->addStretch(0);

    connect(&_colourEditor, &ColourEditor::colourChanged, this, &PaletteEditor::colourChanged);
    connect(&_grid, &PaletteGrid::selectionChanged, this, &PaletteEditor::selectionChanged);

    // Focus given to either child is passed on to this widget.
    _grid.setFocusProxy(this);
    _colourEditor.setFocusProxy(this);
    _grid.setEnabled(false);
    _colourEditor.setEnabled(false);
}

void PaletteEditor::setPalette(QPointer<Palette> palette)
{
    _palette = palette;
    _grid.setEnabled(!_palette.isNull());
    _colourEditor.setEnabled(!_palette.isNull());
    _grid.setPalette(palette);
}

void PaletteEditor::setSelectedIndex(int index)
{
    if (index < 0 || index >= Palette::ColourCount)
        return;
    // A pick from code collapses the selection to one entry; without a palette the editor gets
    // transparent black and no priority.
    _first = _last = index;
    _grid.setSelection(index, index);
    _colourEditor.setColour(_grid.colourAt(index), _palette && _palette->priority(index));
    update();
}

void PaletteEditor::selectionChanged(int first, int last)
{
    _first = first;
    _last = last;
    // The range is stored even when first is out of bounds; only the editor refresh needs a valid
    // first entry.
    if (_palette && first >= 0 && first < Palette::ColourCount)
        _colourEditor.setColour(_palette->colour(first), _palette->priority(first));
}

void PaletteEditor::colourChanged(QColor color, bool priority)
{
    // Bounds are clamped to 0..ColourCount-1, so a range of -1..3 writes entries 0..3.
    if (!_palette)
        return;
    // Each entry goes through setColour so that every write is an undo step.
    for (int index = std::max(_first, 0); index <= std::min(_last, Palette::ColourCount - 1); ++index)
        _palette->setColour(index, color, priority);
    _grid.update();
    Q_EMIT paletteChanged(_first, _last, color);
}
