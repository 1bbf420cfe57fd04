/*
 * Collects a name and a tile set for a new block set. show refills the tile set list from the sets
 * still alive and opens the dialog. validate emits accepted with the name and the chosen set's id
 * once the name is not empty.
 */
#include "tileanimationdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

TileAnimationDialog::TileAnimationDialog(QWidget *parent)
    : DialogBase(parent)
    , _nameEdit(new QLineEdit(this))
    , _tileSetCombo(new QComboBox(this))
{
    setTitle(QStringLiteral("Animated Tiles"));
    _nameEdit->setPlaceholderText(QStringLiteral("Enter a name"));
    addRow(QStringLiteral("Name"), _nameEdit);
    addRow(QStringLiteral("Tile Set"), _tileSetCombo);
}

void TileAnimationDialog::show(QList<QPointer<TileSet>> sets, const QUuid &current)
{
    reset();
    for (const QPointer<TileSet> &tiles : std::as_const(sets)) {
        // A tile set deleted since the list was made cannot hold a block set.
        if (tiles)
            _tileSetCombo->addItem(tiles->name(), tiles->id());
    }
    if (_tileSetCombo->count() > 0) {
        // findData gives -1 when current is not listed or is null, and qMax turns that into the
        // first entry.
        _tileSetCombo->setCurrentIndex(qMax(_tileSetCombo->findData(current), 0));
        open();
        _nameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // With no live tile set the dialog is not opened; a message box titled with the parent's
    // window title says so instead.
    QWidget *owner = parentWidget();
    QMessageBox::information(owner, owner ? owner->windowTitle() : QString(),
                             QStringLiteral("There are no usable tile sets"), QMessageBox::Ok);
}

void TileAnimationDialog::reset()
{
    setMessage(QString());
    _nameEdit->clear();
    _tileSetCombo->clear();
}

bool TileAnimationDialog::validate()
{
    if (_nameEdit->text().isEmpty()) {
        setMessage(QStringLiteral("Please enter a name"));
        return false;
    }
    // The id stored as each item's data in show is read back here.
    Q_EMIT accepted(_nameEdit->text(), _tileSetCombo->currentData(Qt::UserRole).toUuid());
    return true;
}
