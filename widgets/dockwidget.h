#pragma once

#include <QDockWidget>
#include <QPointer>

class QLabel;
class QScrollArea;
class QStackedWidget;

// Base of every dock window: shows a centred placeholder message while there is
// nothing to edit, and the content widget in a scroll area once activated.
class DockWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit DockWidget(QWidget *parent = nullptr);
    ~DockWidget() override;

    void setMessage(const QString &message);
    // The scroll area takes ownership of the widget.
    void setContentWidget(QWidget *widget);
    void setActive(bool active);
    bool isActive() const;

    // How wide the dock must be to show its content, at the content's least
    // or preferred width, without scrolling sideways; room for the vertical
    // scroll bar is included.
    int minimumContentWidth() const;
    int preferredContentWidth() const;

private:
    int contentWidth(int width) const;

    QPointer<QScrollArea> _scrollArea;
    QPointer<QStackedWidget> _stack;
    QPointer<QLabel> _placeholder;
};
