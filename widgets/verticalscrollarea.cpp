/*
 * Wraps one widget in a frameless area that scrolls only vertically and stretches the content to
 * its width; filters on the content and on the bar's container call updateGeometry when either
 * changes.
 */
#include "verticalscrollarea.h"

#include <QEvent>
#include <QScrollBar>

namespace {

// The least height the area asks for, whatever the content's size.
constexpr int LeastHeight = 48;

} // namespace

VerticalScrollArea::VerticalScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setWidget(content);
    // The area follows the content's width as the content changes.
    content->installEventFilter(this);
    // The area shows and hides its bar through a container around it.
    if (QWidget *container = verticalScrollBar()->parentWidget(); container && container != this)
        container->installEventFilter(this);
}

QSize VerticalScrollArea::minimumSizeHint() const
{
    // For example, content whose least width is 200, with a 12-pixel bar showing, gives 212 by 48.
    const int bar = verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->sizeHint().width() : 0;
    const int content = widget() ? widget()->minimumSizeHint().width() : 0;
    return QSize(content + bar, LeastHeight);
}

QSize VerticalScrollArea::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize(0, LeastHeight);
    return QSize(std::max(content.width(), minimumSizeHint().width()), content.height());
}

bool VerticalScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    const bool barShownOrHidden = watched != widget() && (event->type() == QEvent::Show || event->type() == QEvent::Hide);
    const bool contentChanged = watched == widget() && event->type() == QEvent::LayoutRequest;
    if (watched != this && (barShownOrHidden || contentChanged))
        updateGeometry();
    // Nothing is swallowed here: every event still reaches the base class.
    return QScrollArea::eventFilter(watched, event);
}

void VerticalScrollArea::resizeEvent(QResizeEvent *event)
{
    // Emitted after the base class has resized the viewport, so the height is current.
    QScrollArea::resizeEvent(event);
    Q_EMIT viewportHeightChanged(viewport()->height());
}
