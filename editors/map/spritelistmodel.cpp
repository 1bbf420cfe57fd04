#include "spritelistmodel.h"

#include "model/spritebank.h"

#include <QPixmap>

#include <algorithm>
#include <utility>

namespace {

// What taking an edit back does to the list, as edits of its own.
QList<IndexChange> takenBack(const IndexChange &change)
{
    switch (change.kind) {
    case IndexChange::Kind::Insert:
        return QList<IndexChange>(qMax(1, change.count), {IndexChange::Kind::Delete, change.from, change.from});
    case IndexChange::Kind::Delete:
        return {{IndexChange::Kind::Insert, change.from, change.from, change.entry}};
    case IndexChange::Kind::Move:
        return {{IndexChange::Kind::Move, change.to, change.from, change.entry}};
    }
    return {};
}

} // namespace

SpriteListModel::SpriteListModel(QSize iconSize, QObject *parent)
    : QAbstractListModel(parent)
    , _iconSize(iconSize)
{
}

void SpriteListModel::setBank(SpriteBank *bank)
{
    beginResetModel();
    _bank = bank;
    _version = bank ? bank->indexVersion() : IndexVersion();
    _icons = QList<QIcon>(bank ? bank->count() : 0);
    endResetModel();
}

bool SpriteListModel::followNumbering()
{
    if (!_bank)
        return false;
    const IndexVersion now = _bank->indexVersion();
    if (now == _version)
        return _icons.size() == _bank->count();
    QList<IndexChange> changes = now.changesSince(_version);
    if (changes.isEmpty()) {
        // Undo gives the bank back a numbering it had before: the edits made
        // since are taken back, the newest first.
        const QList<IndexChange> undone = _version.changesSince(now);
        for (auto it = undone.crbegin(); it != undone.crend(); ++it)
            changes += takenBack(*it);
    }
    // A few edits are followed row by row; anything else is listed again.
    constexpr qsizetype MostFollowed = 16;
    if (changes.isEmpty() || changes.size() > MostFollowed)
        return false;

    // Every edit must fit the rows before any is made: views see no rows
    // that are then thrown away.
    qsizetype rows = _icons.size();
    for (const IndexChange &change : std::as_const(changes)) {
        switch (change.kind) {
        case IndexChange::Kind::Insert:
            if (change.from < 0 || change.from > rows || change.count < 1)
                return false;
            rows += change.count;
            break;
        case IndexChange::Kind::Delete:
            if (change.from < 0 || change.from >= rows)
                return false;
            --rows;
            break;
        case IndexChange::Kind::Move:
            if (qMin(change.from, change.to) < 0 || qMax(change.from, change.to) >= rows)
                return false;
            break;
        }
    }
    if (rows != _bank->count())
        return false;

    for (const IndexChange &change : std::as_const(changes)) {
        switch (change.kind) {
        case IndexChange::Kind::Insert:
            beginInsertRows(QModelIndex(), change.from, change.from + change.count - 1);
            _icons.insert(change.from, change.count, QIcon());
            endInsertRows();
            break;
        case IndexChange::Kind::Delete:
            beginRemoveRows(QModelIndex(), change.from, change.from);
            _icons.remove(change.from);
            endRemoveRows();
            break;
        case IndexChange::Kind::Move: {
            // The bank moved the pictures in between; the rows stay where they are.
            const int first = qMin(change.from, change.to);
            const int last = qMax(change.from, change.to);
            std::fill(_icons.begin() + first, _icons.begin() + last + 1, QIcon());
            Q_EMIT dataChanged(index(first), index(last), {Qt::DecorationRole});
            break;
        }
        }
    }
    _version = now;
    return true;
}

void SpriteListModel::dropIcon(int row)
{
    // An icon not kept was not shown since it was last dropped, or was shown
    // while the rows were behind the bank, and following it repaints them:
    // a move far along the bank drops thousands of icons no view has drawn.
    if (row < 0 || row >= _icons.size() || _icons.at(row).isNull())
        return;
    _icons[row] = QIcon();
    Q_EMIT dataChanged(index(row), index(row), {Qt::DecorationRole});
}

void SpriteListModel::dropIcons()
{
    if (_icons.isEmpty())
        return;
    _icons.fill(QIcon());
    Q_EMIT dataChanged(index(0), index(int(_icons.size()) - 1), {Qt::DecorationRole});
}

int SpriteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_icons.size());
}

QVariant SpriteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _icons.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::number(index.row());
    case Qt::DecorationRole:
        return icon(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags SpriteListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QIcon SpriteListModel::icon(int row) const
{
    if (!_bank || row >= _bank->count())
        return {};
    if (!_icons.at(row).isNull())
        return _icons.at(row);
    // Icons do not grow past their pixmap, so the 16-pixel sprite is doubled
    // to fill the list's icon size.
    const QImage sprite = _bank->renderSprite(row, 0, false, false, false);
    const QIcon drawn(QPixmap::fromImage(sprite.scaled(_iconSize, Qt::KeepAspectRatio, Qt::FastTransformation)));
    // Drawn while the bank is ahead of the rows, it may be another sprite's.
    if (_bank->indexVersion() == _version)
        _icons[row] = drawn;
    return drawn;
}
