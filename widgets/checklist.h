#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>

class QStandardItem;
class QStandardItemModel;

// A combo box whose items are check boxes; its line shows a summary of the
// checked items.
class CheckList : public QComboBox
{
    Q_OBJECT

public:
    class QCheckListStyledItemDelegate : public QStyledItemDelegate
    {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        void paint(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override;
    };

    explicit CheckList(QWidget *parent = nullptr);
    ~CheckList() override;

    // The list keeps ownership; callers keep the pointer to read or set the state.
    QStandardItem *addCheckItem(const QString &label, const QVariant &data, Qt::CheckState state);
    void setNoneCheckedText(const QString &text);
    void setAllCheckedText(const QString &text);
    void setUnknownlyCheckedText(const QString &text);
    // 0 none checked, 1 some, 2 all, 3 unknown (no items, or one partially checked).
    int globalCheckState() const;

Q_SIGNALS:
    void checkStateChanged(int state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void modelDataChanged();
    void itemPressed(const QModelIndex &index);

private:
    void updateText();

    QPointer<QStandardItemModel> _model;
    QString _noneCheckedText;
    QString _allCheckedText;
    QString _unknownlyCheckedText;
};
