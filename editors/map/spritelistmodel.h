#pragma once

#include "model/indexversion.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSize>

class SpriteBank;

// The sprites of a bank as rows: each row shows its number and the sprite's
// icon. A row's number is its place, so nothing is renumbered; an icon is
// drawn when a view first asks for it, and kept until that sprite's picture
// changes.
class SpriteListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit SpriteListModel(QSize iconSize, QObject *parent = nullptr);

    // Lists the bank as it is now: a reset of the model.
    void setBank(SpriteBank *bank);
    SpriteBank *bank() const { return _bank; }
    // The bank's numbering the rows stand for.
    IndexVersion listedVersion() const { return _version; }

    // The rows follow the bank's edits since the listed version, each edit a
    // row inserted, removed or a range of icons dropped; false when they
    // cannot, and the bank must be listed again.
    bool followNumbering();
    // One sprite's picture changed: its icon is drawn again when next shown.
    void dropIcon(int row);
    // Every picture may have changed (other colours, a state put back).
    void dropIcons();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QIcon icon(int row) const;

    QPointer<SpriteBank> _bank;
    IndexVersion _version;
    QSize _iconSize;
    // One per row; a null icon is not drawn yet.
    mutable QList<QIcon> _icons;
};
