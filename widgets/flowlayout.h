#pragma once

#include <QLayout>
#include <QList>

// Places its items left to right in rows, wrapping when the next item would not
// fit, and centres every row. The column count sets only the preferred width.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int columns = 1);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Returns the height the rows need in the rectangle; moves the items only when apply is true.
    int layoutItems(const QRect &rect, bool apply) const;

private:
    QList<QLayoutItem *> _items;
    int _columns;
};
