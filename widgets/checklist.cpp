#include "checklist.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>

void CheckList::QCheckListStyledItemDelegate::paint(QPainter *painter,
                                                    const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    QStyleOptionViewItem itemOption(option);
    itemOption.showDecorationSelected = false;
    QStyledItemDelegate::paint(painter, itemOption, index);
}

CheckList::CheckList(QWidget *parent)
    : QComboBox(parent)
    , _model(new QStandardItemModel())
{
    setModel(_model);

    setEditable(true);
    lineEdit()->setReadOnly(true);
    lineEdit()->setContentsMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);

    setItemDelegate(new QCheckListStyledItemDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    connect(lineEdit(), &QLineEdit::selectionChanged, lineEdit(), &QLineEdit::deselect);
    connect(view(), &QAbstractItemView::pressed, this, &CheckList::itemPressed);
    connect(_model, &QStandardItemModel::dataChanged, this, &CheckList::modelDataChanged);
    // Choosing a row makes it current, and the combo then writes that row's label
    // into the line; the summary must win.
    connect(this, &QComboBox::currentIndexChanged, this, &CheckList::updateText);
    // Keep the pop-up open while items are ticked, so several can be changed at once.
    view()->viewport()->installEventFilter(this);
}

CheckList::~CheckList()
{
    // The model has no Qt parent; let go of it before the combo's view does.
    delete _model.data();
}

QStandardItem *CheckList::addCheckItem(const QString &label, const QVariant &data,
                                       Qt::CheckState state)
{
    auto *item = new QStandardItem(label);
    item->setData(int(state), Qt::CheckStateRole);
    item->setData(data, Qt::UserRole + 1);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    _model->appendRow(item);
    updateText();
    return item;
}

void CheckList::setNoneCheckedText(const QString &text)
{
    _noneCheckedText = text;
    updateText();
}

void CheckList::setAllCheckedText(const QString &text)
{
    _allCheckedText = text;
    updateText();
}

void CheckList::setUnknownlyCheckedText(const QString &text)
{
    _unknownlyCheckedText = text;
    updateText();
}

int CheckList::globalCheckState() const
{
    if (!_model || _model->rowCount() == 0)
        return 3;
    int checked = 0;
    int unchecked = 0;
    for (int row = 0; row < _model->rowCount(); ++row) {
        const int state = _model->item(row)->data(Qt::CheckStateRole).toInt();
        if (state == Qt::Checked)
            ++checked;
        else if (state == Qt::Unchecked)
            ++unchecked;
        else
            return 3;
    }
    if (unchecked == 0)
        return 2;
    if (checked == 0)
        return 0;
    return 1;
}

void CheckList::updateText()
{
    if (!_model || !lineEdit())
        return;
    QString text;
    switch (globalCheckState()) {
    case 0:
        text = _noneCheckedText;
        break;
    case 1: {
        QStringList labels;
        for (int row = 0; row < _model->rowCount(); ++row) {
            const QStandardItem *item = _model->item(row);
            if (item->data(Qt::CheckStateRole).toInt() == Qt::Checked)
                labels << item->text();
        }
        text = labels.join(", ");
        break;
    }
    case 2:
        text = _allCheckedText;
        break;
    default:
        text = _unknownlyCheckedText;
        break;
    }
    lineEdit()->setText(text);
}

void CheckList::modelDataChanged()
{
    updateText();
    Q_EMIT checkStateChanged(globalCheckState());
}

void CheckList::itemPressed(const QModelIndex &index)
{
    QStandardItem *item = _model ? _model->itemFromIndex(index) : nullptr;
    if (!item)
        return;
    const bool checked = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    item->setData(int(checked ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
}

bool CheckList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view()->viewport())
        return QComboBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view()->indexAt(mouse->position().toPoint());
        if (!index.isValid())
            break;
        // The row is toggled here, on each press, rather than by the view: over
        // the check box the item delegate would take the press and toggle on
        // the release instead, and a double click would count once. The
        // release is kept from the pop-up, which would close.
        if (event->type() != QEvent::MouseButtonRelease)
            itemPressed(index);
        return true;
    }
    default:
        break;
    }
    return QComboBox::eventFilter(watched, event);
}
