/*
 * Lays out a scroll bar between two pairs of small buttons, + and - at each end, and turns each
 * button's click into add or remove, with Begin for the first end and End for the last.
 */
#include "scrollbar.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollBar>

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , _scrollBar(new QScrollBar(orientation, this))
{
    setObjectName("ScrollBar");

    // The box runs the same way as the bar, so the first buttons sit on the left or on top.
    QBoxLayout *layout = orientation == Qt::Horizontal
        ? static_cast<QBoxLayout *>(new QHBoxLayout(this))
        : static_cast<QBoxLayout *>(new QVBoxLayout(this));
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);

    // The tool tips say which row or column a button adds or removes.
    const bool rows = orientation == Qt::Vertical;
    const QString item = rows ? QStringLiteral("row") : QStringLiteral("column");
    const QString first = rows ? QStringLiteral("top") : QStringLiteral("left");
    const QString last = rows ? QStringLiteral("bottom") : QStringLiteral("right");
    // Each button is fixed at 15 by 15 and centred.
    auto makeButton = [this, layout](const QString &text, const QString &toolTip, void (ScrollBar::*slot)()) {
        auto *button = new QPushButton(text, this);
        button->setFixedSize(15, 15);
        button->setToolTip(toolTip);
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button, 0, Qt::AlignCenter);
    };
    // For a vertical bar these read "Add a row at the top" and "Remove the top row".
    makeButton("+", QStringLiteral("Add a %1 at the %2").arg(item, first), &ScrollBar::addFirstClicked);
    makeButton("-", QStringLiteral("Remove the %1 %2").arg(first, item), &ScrollBar::subFirstClicked);
    // The large stretch gives the bar all spare length, while the buttons keep their fixed size.
    layout->addWidget(_scrollBar, 10000);
    makeButton("-", QStringLiteral("Remove the %1 %2").arg(last, item), &ScrollBar::subLastClicked);
    makeButton("+", QStringLiteral("Add a %1 at the %2").arg(item, last), &ScrollBar::addLastClicked);
}

QScrollBar *ScrollBar::scrollBar() const
{
    return _scrollBar;
}

void ScrollBar::addFirstClicked()
{
    Q_EMIT add(Lumivex::Begin);
}

void ScrollBar::subFirstClicked()
{
    Q_EMIT remove(Lumivex::Begin);
}

void ScrollBar::subLastClicked()
{
    Q_EMIT remove(Lumivex::End);
}

void ScrollBar::addLastClicked()
{
    Q_EMIT add(Lumivex::End);
}
