#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

class Canvas;

// A canvas framed by scroll bars that follow its view of a larger image.
class ScrollCanvas : public QWidget
{
    Q_OBJECT

public:
    ScrollCanvas(const QSize &size, QWidget *parent = nullptr);

    QPointer<Canvas> canvas() const { return _canvas; }
    QScrollBar *verticalBar() const { return _verticalBar; }
    QScrollBar *horizontalBar() const { return _horizontalBar; }

private Q_SLOTS:
    void updateScrollAmounts(int horizontal, int vertical);
    void updateScrollBars(QPoint pos);

private:
    QPointer<Canvas> _canvas;
    QPointer<QScrollBar> _verticalBar;
    QPointer<QScrollBar> _horizontalBar;
};
