#pragma once

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// A collapsible section: a checkable header button above one content widget.
class Expandable : public QWidget
{
    Q_OBJECT

public:
    explicit Expandable(QWidget *parent = nullptr);

    // The old content leaves the layout but is not deleted; null leaves the section empty.
    void setWidget(QWidget *widget);
    void setTitle(const QString &title);
    void setExpanded(bool expanded);

public Q_SLOTS:
    void expand();
    void collapse();

private:
    QVBoxLayout _layout;
    QToolButton _header;
    QPointer<QWidget> _content;
};
