#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;

// A stepper over minimum..maximum with first, previous, next and last buttons
// and a line for typing a number; its placeholder shows "value / maximum".
class NumberRange : public QWidget
{
    Q_OBJECT

public:
    explicit NumberRange(QWidget *parent = nullptr);

    int value() const;
    // Clamps the value into the new range; emits nothing.
    void setRange(int minimum, int maximum);
    // Not clamped, so a caller can show a value the range does not cover yet.
    void setValue(int value);

Q_SIGNALS:
    void currentValueChanged(int value);

private Q_SLOTS:
    void firstButton();
    void previousButton();
    void nextButton();
    void lastButton();
    void updateEdit();
    void enterPressed();

private:
    int clamped(int value) const;

    int _minimum = 1;
    int _maximum = 256;
    int _value = 1;
    QPointer<QLineEdit> _edit;
};
