#pragma once

#include <QColor>
#include <QSlider>

// A horizontal slider for one colour channel, drawn as a gradient groove with
// a handle in the channel's colour.
class ChannelSlider final : public QSlider
{
    Q_OBJECT

public:
    explicit ChannelSlider(const QColor &channelColour, QWidget *parent = nullptr);

    QColor channelColour() const { return _channelColour; }
    QColor gradientStart() const { return _gradientStart; }
    QColor gradientEnd() const { return _gradientEnd; }
    void setGradient(const QColor &start, const QColor &end);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _channelColour;
    QColor _gradientStart = Qt::black;
    QColor _gradientEnd = Qt::white;
};
