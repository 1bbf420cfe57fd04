/*
 * A dock window that stacks a centred placeholder label over a scroll area. Stack page 0 is the
 * placeholder and page 1 is the content. setActive switches between the two pages. The width
 * helpers report how wide the dock must be for the content, including the scroll area's frame and
 * vertical scroll bar.
 */
#include "dockwidget.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

DockWidget::DockWidget(QWidget *parent)
    : QDockWidget(parent)
    , _scrollArea(new QScrollArea(this))
    , _stack(new QStackedWidget(this))
    , _placeholder(new QLabel(this))
{
    setContentsMargins(0, 0, 0, 0);
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    // Nothing answers the request, which keeps the main window's dock menu away.
    setContextMenuPolicy(Qt::CustomContextMenu);

    _scrollArea->setWidgetResizable(true);
    _scrollArea->setAutoFillBackground(true);
    _scrollArea->setContentsMargins(0, 0, 0, 0);

    _placeholder->setAlignment(Qt::AlignCenter);
    _placeholder->setForegroundRole(QPalette::PlaceholderText);

    // The order of these calls fixes the page indices that setActive and isActive rely on: the
    // placeholder is 0 and the scroll area is 1.
    _stack->addWidget(_placeholder);
    _stack->addWidget(_scrollArea);
    _stack->setCurrentIndex(0);
    _stack->setContentsMargins(0, 0, 0, 0);
    setWidget(_stack);

    _scrollArea->setFocusPolicy(Qt::ClickFocus);
    // Clicks on the scroll area give focus to the dock itself.
    _scrollArea->setFocusProxy(this);
    setFocusPolicy(Qt::ClickFocus);
    setContentsMargins(0, 0, 0, 0);
}

DockWidget::~DockWidget() = default;

void DockWidget::setMessage(const QString &message)
{
    if (_placeholder)
        _placeholder->setText(message);
}

void DockWidget::setContentWidget(QWidget *widget)
{
    if (_scrollArea)
        _scrollArea->setWidget(widget);
}

void DockWidget::setActive(bool active)
{
    if (_stack)
        _stack->setCurrentIndex(active ? 1 : 0);
}

bool DockWidget::isActive() const
{
    // A dock whose stack is already destroyed reads as inactive.
    return _stack && _stack->currentIndex() != 0;
}

int DockWidget::minimumContentWidth() const
{
    const QWidget *content = _scrollArea ? _scrollArea->widget() : nullptr;
    // With no content widget the width starts from 0, so the result is just the frame, scroll bar
    // and placeholder allowance.
    return contentWidth(content ? content->minimumSizeHint().width() : 0);
}

int DockWidget::preferredContentWidth() const
{
    const QWidget *content = _scrollArea ? _scrollArea->widget() : nullptr;
    return contentWidth(content ? content->sizeHint().width() : 0);
}

int DockWidget::contentWidth(int width) const
{
    if (!_scrollArea)
        return width;
    const int frame = 2 * _scrollArea->frameWidth();
    // The frame is counted on both sides, and the scroll bar's width is reserved whether or not it
    // shows. The result never falls below the placeholder's least width. For example, content 200
    // wide, a frame of 1 and a 15-pixel bar give 217.
    return std::max(width + frame + _scrollArea->verticalScrollBar()->sizeHint().width(),
                    _placeholder ? _placeholder->minimumSizeHint().width() : 0);
}
