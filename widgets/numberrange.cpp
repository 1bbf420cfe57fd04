/*
 * A stepper widget: four buttons move a value inside minimum..maximum, and a centred line takes a
 * typed number. The current value shows only as the line's placeholder, "value / maximum". Every
 * button slot, and the line's editingFinished, ends in updateEdit. updateEdit reads and clears the
 * typed text, clamps it, refreshes the placeholder and emits currentValueChanged. setRange clamps
 * and refreshes the placeholder without passing through updateEdit, while setValue does pass
 * through it and so emits.
 */
#include "numberrange.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// Qt hides a centred line's placeholder while the line has the focus, and the
// placeholder is all that shows the number: this one draws it then too.
class NumberLine final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // Draws only in the one case the base class leaves blank: focused, empty, and with a
    // placeholder to show.
    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        if (!hasFocus() || !text().isEmpty() || placeholderText().isEmpty())
            return;
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        const QRect contents =
            style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
        // Where QLineEdit draws it without the focus: its own two-pixel margin, centred.
        const QFontMetrics metrics = fontMetrics();
        const int height = qMax(metrics.boundingRect(placeholderText()).height(), metrics.height());
        // The band is as tall as the taller of the text's bounding box and the font's line height,
        // and is centred vertically: with contents 24 pixels high and a band of 16, it starts (24
        // - 16 + 1) / 2 = 4 pixels down.
        const QRect line(contents.x() + 2, contents.y() + (contents.height() - height + 1) / 2, contents.width() - 4,
                         height);
        QPainter painter(this);
        // Clipping keeps the elided text inside the contents area.
        painter.setClipRect(contents);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(line, Qt::AlignCenter, metrics.elidedText(placeholderText(), Qt::ElideRight, line.width()));
    }
};

} // namespace

NumberRange::NumberRange(QWidget *parent)
    : QWidget(parent)
    , _edit(new NumberLine(this))
{
    setObjectName("NumberRange");

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);

    // Each button is connected straight to its stepping slot; a one-glyph label 8 pixels wide gets
    // max(24, 22) = 24 pixels.
    auto makeButton = [this](const QString &text, void (NumberRange::*slot)()) {
        auto *button = new QPushButton(text, this);
        // The style's minimum push-button width would squeeze the number line.
        button->setFixedWidth(std::max(24, button->fontMetrics().horizontalAdvance(text) + 14));
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };

    _edit->setAlignment(Qt::AlignCenter);
    // Room for a placeholder with five digits on both sides, plus 12 pixels.
    _edit->setMinimumWidth(_edit->fontMetrics().horizontalAdvance("00000 / 00000") + 12);

    // Equal stretches on both sides keep the buttons and the line centred in wider space.
    layout->addStretch(1);
    layout->addWidget(makeButton(QStringLiteral("⇤"), &NumberRange::firstButton));
    layout->addWidget(makeButton(QStringLiteral("←"), &NumberRange::previousButton));
    layout->addWidget(_edit, -1, Qt::AlignVCenter);
    layout->addWidget(makeButton(QStringLiteral("→"), &NumberRange::nextButton));
    layout->addWidget(makeButton(QStringLiteral("⇥"), &NumberRange::lastButton));
    layout->addStretch(1);

    connect(_edit, &QLineEdit::editingFinished, this, &NumberRange::updateEdit);
    connect(_edit, &QLineEdit::returnPressed, this, &NumberRange::enterPressed);

    // Sets the first placeholder, "1 / 256" with the defaults; no outside listener is connected
    // yet inside the constructor.
    updateEdit();
}

int NumberRange::value() const
{
    return _value;
}

// With minimum 1 and maximum 256, 0 becomes 1 and 300 becomes 256; if minimum exceeds maximum, the
// outer max makes minimum win.
int NumberRange::clamped(int value) const
{
    return std::max(std::min(value, _maximum), _minimum);
}

void NumberRange::setRange(int minimum, int maximum)
{
    _minimum = minimum;
    _maximum = maximum;
    // The line's text is left alone; only the placeholder follows the clamped value.
    _value = clamped(_value);
    if (_edit)
        _edit->setPlaceholderText(QString("%1 / %2").arg(_value).arg(_maximum));
}

void NumberRange::setValue(int value)
{
    _value = value;
    updateEdit();
}

void NumberRange::firstButton()
{
    _value = _minimum;
    updateEdit();
}

void NumberRange::previousButton()
{
    // Steps never leave the range, but a value set above maximum through setValue walks down one
    // at a time.
    _value = std::max(_value - 1, _minimum);
    updateEdit();
}

void NumberRange::nextButton()
{
    _value = std::min(_value + 1, _maximum);
    updateEdit();
}

void NumberRange::lastButton()
{
    _value = _maximum;
    updateEdit();
}

// Buttons leave the line empty, so they only refresh and emit; typed text replaces the value.
// Example: " 300 " with range 1..256 trims to 300, clamps to 256, shows "256 / 256" and emits 256.
void NumberRange::updateEdit()
{
    if (!_edit)
        return;
    const QString text = _edit->text();
    // Clearing first brings the placeholder back whether or not the text is accepted.
    _edit->clear();
    if (!text.isEmpty()) {
        bool ok = false;
        const int number = text.trimmed().toInt(&ok);
        // A non-number or 0 is dropped: the line is already empty, the value and placeholder stay
        // as they were, and nothing is emitted.
        if (!ok || number == 0)
            return;
        _value = clamped(number);
    }
    _edit->setPlaceholderText(QString("%1 / %2").arg(_value).arg(_maximum));
    Q_EMIT currentValueChanged(_value);
}

// Return only takes the focus away; the typed number is read by updateEdit through
// editingFinished.
void NumberRange::enterPressed()
{
    if (_edit)
        _edit->clearFocus();
}
