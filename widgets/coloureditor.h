#pragma once

#include "areafill.h"
#include "rgbeditor.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// Edits one Next palette colour and its Layer 2 priority flag. The new colour
// is offered with OK ("colourChanged") or dropped with cancel ("cancelled").
//
// Every colour the editor holds lies on the Next's eight levels per channel
// (alpha kept), so what the sliders show is exactly what it confirms.
class ColourEditor final : public QWidget
{
    Q_OBJECT

public:
    explicit ColourEditor(QWidget *parent = nullptr);

    void setColour(const QColor &colour, bool priority);
    void applyColour(const QColor &colour);

    RgbEditor *rgbEditor() { return &_rgbEditor; }
    QColor oldColour() const { return _oldColour.colour(); }
    QColor newColour() const { return _newColour.colour(); }
    bool isPriorityChecked() const { return _priority.isChecked(); }
    bool isOkEnabled() const { return _ok.isEnabled(); }

public Q_SLOTS:
    void darken();
    void lighten();

Q_SIGNALS:
    void colourChanged(QColor colour, bool priority);
    void cancelled();

private Q_SLOTS:
    void rgbValueChanged(QColor colour);
    void priorityChanged(bool checked);
    void okClick();
    void cancelClick();

private:
    enum class Shade { Darker, Lighter };
    void shade(Shade direction);
    void updateOk();

    RgbEditor _rgbEditor;
    AreaFill _oldColour;
    AreaFill _newColour;
    QPushButton _ok;
    QPushButton _cancel;
    QLabel _filler;
    QCheckBox _priority;
    bool _rememberedPriority = false;
};
