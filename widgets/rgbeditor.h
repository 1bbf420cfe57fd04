#pragma once

#include "channelslider.h"

#include <QColor>
#include <QWidget>

// Three 3-bit channel sliders (red, green, blue) editing one Next colour.
class RgbEditor final : public QWidget
{
    Q_OBJECT

public:
    explicit RgbEditor(QWidget *parent = nullptr);

    // 8-bit channel value to its 3-bit Next level, and back.
    static int channelLevel(int value) { return value * 7 / 255; }
    static int levelValue(int level);
    // The colour moved onto the eight Next levels per channel; alpha kept.
    static QColor levelColour(const QColor &colour);

    QColor colour() const { return _colour; }
    // Moves the sliders to the colour's levels. Each slider that moves emits
    // colourChanged once; when none moves the colour is kept exactly as given.
    void setColour(const QColor &colour);
    void updateGradients();

Q_SIGNALS:
    void colourChanged(QColor colour);

private Q_SLOTS:
    void sliderValuesChanged(int);

private:
    ChannelSlider _red;
    ChannelSlider _blue;
    ChannelSlider _green;
    QColor _colour;
};
