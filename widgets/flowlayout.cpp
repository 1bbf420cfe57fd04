/*
 * Packs visible items into rows at their size hints and centres each row inside the margins. A
 * single routine, layoutItems, does the packing for every caller: setGeometry has it move the
 * items, heightForWidth has it only count, and sizeHint adds up the first _columns widths and gets
 * its height from heightForWidth. The destructor deletes any item passed to addItem that was not
 * taken out first.
 */
#include "flowlayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int columns)
    : QLayout(parent)
    , _columns(std::max(columns, 1))
{
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

QSize FlowLayout::minimumSize() const
{
    int width = -1;
    int height = -1;
    for (const QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->minimumSize();
        width = std::max(width, size.width());
        height = std::max(height, size.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    layoutItems(rect, true);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowLayout::count() const
{
    return int(_items.size());
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return layoutItems(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    int width = margins.left() + margins.right();
    int counted = 0;
    for (const QLayoutItem *item : _items) {
        if (counted == _columns)
            break;
        if (item->isEmpty())
            continue;
        if (counted > 0)
            width += spacing();
        width += item->sizeHint().width();
        ++counted;
    }
    // The height is asked for at the width that includes the margins, because layoutItems removes
    // them again. For example, 3 columns of 40-pixel items with spacing 6 and margins 5 and 5 give
    // 10 + 40 + 6 + 40 + 6 + 40 = 142.
    return QSize(width, heightForWidth(width));
}

int FlowLayout::layoutItems(const QRect &rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const int innerLeft = rect.left() + margins.left();
    const int innerWidth = rect.width() - margins.left() - margins.right();
    // A negative spacing counts as 0 here, so items never overlap.
    const int gap = std::max(spacing(), 0);

    QList<QList<QLayoutItem *>> rows;
    int rowWidth = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        if (rows.isEmpty()) {
            rows.append({item});
            rowWidth = width;
        } else if (rowWidth <= 0) {
            rows.last().append(item);
            rowWidth += width;
        } else if (rowWidth + gap + width <= innerWidth) {
            rows.last().append(item);
            rowWidth += gap + width;
        } else {
            rows.append({item});
            rowWidth = width;
        }
    }

    int y = rect.top() + margins.top();
    int height = margins.top();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<QLayoutItem *> &row = rows.at(r);
        int width = 0;
        int rowHeight = 0;
        for (const QLayoutItem *item : row) {
            const QSize hint = item->sizeHint();
            width += hint.width();
            rowHeight = std::max(rowHeight, hint.height());
        }
        width += gap * int(row.size() - 1);

        const int free = innerWidth - width;
        // Half the free space goes before the row, so the 86-wide row above starts 7 pixels in. A
        // row wider than the space starts at the left edge.
        int x = free > 1 ? innerLeft + free / 2 : innerLeft;
        if (apply) {
            for (QLayoutItem *item : row) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y), hint));
                x += hint.width() + gap;
            }
        }
        y += rowHeight + gap;
        // Gaps are counted only between rows, so two rows 20 high with gap 6 and margins of 2 give
        // 2 + 20 + 6 + 20 + 2 = 50.
        height += rowHeight + (r > 0 ? gap : 0);
    }
    return height + margins.bottom();
}
