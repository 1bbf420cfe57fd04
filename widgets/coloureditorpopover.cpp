/*
 * Wraps a colour editor in a pop-over: a confirmed colour is re-emitted and the pop-over then
 * hides, while a cancel hides it and then emits closed.
 */
#include "coloureditorpopover.h"

ColourEditorPopover::ColourEditorPopover(QWidget *parent)
    : Popover(parent)
    , _editor(this)
{
    addWidget(&_editor);
    connect(&_editor, &ColourEditor::cancelled, this, &ColourEditorPopover::cancelled);
    connect(&_editor, &ColourEditor::colourChanged, this, &ColourEditorPopover::confirmColourChanged);
}

void ColourEditorPopover::setColour(const QColor &colour, bool priority)
{
    _editor.setColour(colour, priority);
}

void ColourEditorPopover::confirmColourChanged(QColor colour, bool priority)
{
    Q_EMIT colourChanged(colour, priority);
    hide();
}

void ColourEditorPopover::cancelled()
{
    hide();
    Q_EMIT closed();
}
