#pragma once

#include "coloureditor.h"
#include "popover.h"

// A pop-over holding a colour editor; it hides itself once the edit is
// confirmed or cancelled.
class ColourEditorPopover final : public Popover
{
    Q_OBJECT

public:
    explicit ColourEditorPopover(QWidget *parent = nullptr);

    // Loads the colour and priority to edit; call before showing.
    void setColour(const QColor &colour, bool priority);
    ColourEditor *editor() { return &_editor; }

Q_SIGNALS:
    void colourChanged(QColor colour, bool priority);
    void closed();

public Q_SLOTS:
    void confirmColourChanged(QColor colour, bool priority);
    void cancelled();

private:
    ColourEditor _editor;
};
