/*
 * Shows the loaded colour and the one being edited as two swatches beside the RGB sliders, above
 * the priority box and the OK and cancel buttons. setColour loads both swatches and remembers the
 * priority; the sliders, applyColour and darken or lighten change only the new one. OK is enabled
 * only while the new colour or the priority differs from what was loaded.
 */
#include "coloureditor.h"

#include <QBoxLayout>

ColourEditor::ColourEditor(QWidget *parent)
    : QWidget(parent)
    , _rgbEditor(this)
    , _oldColour(this)
    , _newColour(this)
    , _ok(QStringLiteral("✓"), this)
    , _cancel(QStringLiteral("⨉"), this)
    , _filler(this)
    , _priority(QStringLiteral("Priority"), this)
{
    _priority.setToolTip(QStringLiteral("Layer 2 priority\nIf set, this colour will always appear on top"));
    // Priority and OK stay disabled until setColour loads a colour.
    _priority.setEnabled(false);
    _ok.setEnabled(false);
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    auto *swatches = new QVBoxLayout;
    _oldColour.setFixedSize(48, 32);
    _newColour.setFixedSize(48, 32);
    swatches->addWidget(&_oldColour, 132);
    swatches->addWidget(&_newColour, 132);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(1, 1, 1, 1);
    top->setSpacing(1);
    top->setAlignment(Qt::AlignTop);
    top->addLayout(swatches, 1);
    top->addWidget(&_rgbEditor, 2);

    _filler.setContentsMargins(0, 0, 20, 0);
    _filler.setMinimumWidth(100);
    _filler.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _ok.setFixedSize(32, 32);
    _cancel.setFixedSize(32, 32);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(1);
    bottom->addWidget(&_priority, 0, Qt::AlignVCenter);
    // The filler's large stretch takes the spare width, pushing OK and cancel to the right edge.
    bottom->addWidget(&_filler, 1000, Qt::AlignRight);
    bottom->addWidget(&_ok);
    bottom->addWidget(&_cancel);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 0, 4, 4);
    main->setSpacing(1);
    main->addLayout(top, 1);
    main->addLayout(bottom, 1);
    main->setAlignment(top, Qt::AlignTop);
    main->setAlignment(bottom, Qt::AlignTop);
    // This stretch takes any extra height, so both rows stay packed at the top.
    main->addStretch(10000);
    main->setAlignment(Qt::AlignTop);

    _ok.setFocusProxy(this);
    _cancel.setFocusProxy(this);
    _priority.setFocusProxy(this);

    connect(&_ok, &QPushButton::clicked, this, &ColourEditor::okClick);
    connect(&_cancel, &QPushButton::clicked, this, &ColourEditor::cancelClick);
    connect(&_priority, &QCheckBox::toggled, this, &ColourEditor::priorityChanged);
    connect(&_rgbEditor, &RgbEditor::colourChanged, this, &ColourEditor::rgbValueChanged);
}

void ColourEditor::setColour(const QColor &colour, bool priority)
{
    // Held on the Next levels: a colour off the grid would otherwise be
    // confirmed as a colour the sliders never showed.
    const QColor level = RgbEditor::levelColour(colour);
    _rgbEditor.setColour(level);
    // Cancel restores this priority, and updateOk compares against it.
    _rememberedPriority = priority;
    _oldColour.setColour(level);
    _priority.setChecked(priority);
    _priority.setEnabled(true);
    _ok.setEnabled(false);
    // The new swatch gets the same level colour, so updateOk leaves OK disabled.
    applyColour(level);
}

void ColourEditor::applyColour(const QColor &colour)
{
    const QColor level = RgbEditor::levelColour(colour);
    _rgbEditor.setColour(level.toRgb());
    _newColour.setColour(level);
    updateOk();
}

void ColourEditor::rgbValueChanged(QColor colour)
{
    _newColour.setColour(colour);
    updateOk();
}

void ColourEditor::priorityChanged(bool)
{
    updateOk();
}

void ColourEditor::okClick()
{
    // The confirmed colour becomes the old swatch, so a later cancel returns to it.
    _oldColour.setColour(_newColour.colour());
    Q_EMIT colourChanged(_newColour.colour(), _priority.isChecked());
}

void ColourEditor::cancelClick()
{
    // setColour reloads both swatches and the remembered priority, which also disables OK.
    setColour(_oldColour.colour(), _rememberedPriority);
    Q_EMIT cancelled();
}

void ColourEditor::darken()
{
    shade(Shade::Darker);
}

void ColourEditor::lighten()
{
    shade(Shade::Lighter);
}

void ColourEditor::shade(Shade direction)
{
    // A shade counts once any one channel lands on another level.
    const QColor current = _rgbEditor.colour().toRgb();
    const int red = RgbEditor::channelLevel(current.red());
    const int green = RgbEditor::channelLevel(current.green());
    const int blue = RgbEditor::channelLevel(current.blue());
    // The smallest step that reaches another level on any channel.
    for (int factor = 100; factor <= 198; ++factor) {
        // Factor 100 returns the colour unchanged; when no factor up to 198 reaches another level,
        // the colour is left as it is.
        const QColor shaded = (direction == Shade::Darker ? current.darker(factor) : current.lighter(factor)).toRgb();
        if (RgbEditor::channelLevel(shaded.red()) != red || RgbEditor::channelLevel(shaded.green()) != green
            || RgbEditor::channelLevel(shaded.blue()) != blue) {
            applyColour(shaded);
            return;
        }
    }
}

void ColourEditor::updateOk()
{
    // Setting both the colour and the priority back to what was loaded disables OK again.
    _ok.setEnabled(_newColour.colour() != _oldColour.colour() || _priority.isChecked() != _rememberedPriority);
}
