/*
 * Edits a colour as three eight-level sliders, each with a read-only box mirroring its level. A
 * slider change rebuilds the colour from all three levels and emits colourChanged; setColour goes
 * the other way through channelLevel.
 */
#include "rgbeditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

RgbEditor::RgbEditor(QWidget *parent)
    : QWidget(parent)
    , _red(QColor(0xdd, 0x33, 0x33), this)
    , _blue(QColor(0x33, 0x33, 0xdd), this)
    , _green(QColor(0x33, 0xdd, 0x33), this)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(1);
    column->setContentsMargins(5, 0, 0, 0);

    // The label is the name's first letter; the object name becomes, for example, redSlider.
    const std::pair<QString, ChannelSlider *> rows[] = {
        {QStringLiteral("Red"), &_red},
        {QStringLiteral("Green"), &_green},
        {QStringLiteral("Blue"), &_blue},
    };
    for (const auto &[name, slider] : rows) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);

        auto *label = new QLabel(name.left(1).toUpper(), this);
        label->setFixedWidth(20);

        slider->setObjectName(name.toLower() + QStringLiteral("Slider"));
        slider->setRange(0, 7);
        slider->setPageStep(1);
        slider->setTickInterval(1);
        slider->setTickPosition(QSlider::NoTicks);
        // A slider's focus goes to the editor.
        slider->setFocusProxy(this);

        // The box only mirrors the slider; read-only so that typing into it
        // does not look like an edit that is then lost.
        auto *box = new QSpinBox(this);
        box->setFixedWidth(30);
        box->setAlignment(Qt::AlignCenter);
        box->setRange(0, 7);
        box->setSingleStep(1);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);

        row->addWidget(label);
        row->addWidget(slider);
        row->addWidget(box);
        column->addLayout(row);

        // All three sliders share one slot, which reads all three levels.
        connect(slider, &QSlider::valueChanged, this, &RgbEditor::sliderValuesChanged);
        connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
    }
}

int RgbEditor::levelValue(int level)
{
    // The factor is 255 / 7, and ceil lets the top level reach 255: level 7 gives 254.9999998, so
    // 255; level 1 gives 37, which channelLevel turns back into 1.
    return int(std::ceil(level * 36.4285714));
}

QColor RgbEditor::levelColour(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return QColor(levelValue(channelLevel(rgb.red())), levelValue(channelLevel(rgb.green())),
                  levelValue(channelLevel(rgb.blue())), rgb.alpha());
}

void RgbEditor::setColour(const QColor &colour)
{
    // Stored first so the gradients use it when no slider moves; a slider that moves replaces it
    // with the levelled colour.
    _colour = colour;
    _red.setValue(channelLevel(colour.red()));
    _green.setValue(channelLevel(colour.green()));
    _blue.setValue(channelLevel(colour.blue()));
    updateGradients();
}

void RgbEditor::sliderValuesChanged(int)
{
    _colour = QColor(levelValue(_red.value()), levelValue(_green.value()), levelValue(_blue.value()));
    updateGradients();
    Q_EMIT colourChanged(_colour);
}

void RgbEditor::updateGradients()
{
    // Each gradient runs its own channel from 0 to 255 while holding the other two at the current
    // colour.
    const int r = _colour.red();
    const int g = _colour.green();
    const int b = _colour.blue();
    _red.setGradient(QColor(0, g, b), QColor(255, g, b));
    _green.setGradient(QColor(r, 0, b), QColor(r, 255, b));
    _blue.setGradient(QColor(r, g, 0), QColor(r, g, 255));
}
