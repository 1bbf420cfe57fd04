/*
 * Fills a combo box with the names of the live palettes, each carrying its id as item data, and
 * emits the chosen id on acceptance.
 */
#include "paletteselectordialog.h"

#include <QComboBox>

PaletteSelectorDialog::PaletteSelectorDialog(QWidget *parent)
    : DialogBase(parent)
    , _palettes(new QComboBox(this))
{
    setTitle("Select a palette");
    addRow("Palette", _palettes);
}

void PaletteSelectorDialog::show(QList<QPointer<Palette>> palettes, const QUuid &current)
{
    setMessage(QString());
    _palettes->clear();
    for (const QPointer<Palette> &palette : std::as_const(palettes)) {
        if (palette)
            _palettes->addItem(palette->name(), palette->id());
    }
    // findData gives -1 for an absent id, which qMax turns into the first item.
    _palettes->setCurrentIndex(qMax(_palettes->findData(current), 0));
    open();
}

bool PaletteSelectorDialog::validate()
{
    Q_EMIT accepted(_palettes->currentData(Qt::UserRole).toUuid());
    return true;
}
