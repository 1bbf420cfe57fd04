#pragma once

#include "model/lumivex.h"

#include <QPointer>
#include <QWidget>

class QScrollBar;

// A scroll bar with "+" and "-" buttons at both ends, with which the map editor
// grows or shrinks a map at its start or end.
class ScrollBar : public QWidget
{
    Q_OBJECT

public:
    explicit ScrollBar(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    // The owner sets its range and value and listens to it directly.
    QScrollBar *scrollBar() const;

Q_SIGNALS:
    void add(Lumivex::Position position);
    void remove(Lumivex::Position position);

private Q_SLOTS:
    void addFirstClicked();
    void subFirstClicked();
    void subLastClicked();
    void addLastClicked();

private:
    QPointer<QScrollBar> _scrollBar;
};
