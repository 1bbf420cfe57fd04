#pragma once

#include <QScrollArea>

// Scrolls its content up and down only. It is never narrower than the
// content's least width, and widens by the scroll bar while the bar shows,
// so nothing in it is cut at the side; it can be as short as a row of
// buttons, so a tab shorter than its content scrolls instead of making the
// window taller.
class VerticalScrollArea final : public QScrollArea
{
    Q_OBJECT

public:
    // Takes ownership of the content.
    explicit VerticalScrollArea(QWidget *content, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The height the content can have without scrolling.
    void viewportHeightChanged(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
