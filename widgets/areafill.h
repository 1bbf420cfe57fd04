/*
 * Declares an opaque widget painted entirely in one settable colour.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A plain swatch of one colour.
class AreaFill final : public QWidget
{
    Q_OBJECT

public:
    explicit AreaFill(QWidget *parent = nullptr);

    QColor colour() const { return _colour; }
    void setColour(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Starts as the palette's window colour.
    QColor _colour;
};
