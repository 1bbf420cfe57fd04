#include "scrollbar.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollBar>

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , _scrollBar(new QScrollBar(orientation, this))
{
    setObjectName("ScrollBar");

    QBoxLayout *layout = orientation == Qt::Horizontal
        ? static_cast<QBoxLayout *>(new QHBoxLayout(this))
        : static_cast<QBoxLayout *>(new QVBoxLayout(this));
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);

    auto makeButton = [this, layout](const QString &text, void (ScrollBar::*slot)()) {
        auto *button = new QPushButton(text, this);
        button->setFixedSize(15, 15);
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button, 0, Qt::AlignCenter);
    };
    makeButton("+", &ScrollBar::addFirstClicked);
    makeButton("-", &ScrollBar::subFirstClicked);
    layout->addWidget(_scrollBar, 10000);
    makeButton("-", &ScrollBar::subLastClicked);
    makeButton("+", &ScrollBar::addLastClicked);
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
