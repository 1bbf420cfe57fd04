/*
 * Collects a new tile set's name, its count of 256 or 512, its resolution and its palette, and
 * emits them all through accepted once validate passes.
 */
#include "tilesetdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

TileSetDialog::TileSetDialog(QWidget *parent)
    : DialogBase(parent)
    , _hiRes(new QCheckBox("High resolution", this))
    , _name(new QLineEdit(this))
    , _palettes(new QComboBox(this))
    , _newPalette(new QCheckBox("New empty palette", this))
    , _count256(new QRadioButton("256", this))
    , _count512(new QRadioButton("512", this))
{
    setTitle("Create a new Tile Set");

    // Starts at 256 tiles with a new palette, so the palette list begins disabled.
    _count256->setChecked(true);
    auto *counts = new QHBoxLayout();
    counts->setAlignment(Qt::AlignLeft);
    counts->addWidget(_count256, 0, Qt::AlignLeft);
    counts->addWidget(_count512, 0, Qt::AlignLeft);

    _newPalette->setChecked(true);
    _palettes->setEnabled(false);

    addRow("Name", _name);
    addRow("Tile Count", counts);
    addRow(QString(), _hiRes);
    addRow(QString(), _newPalette);
    addRow("Palette", _palettes);

    connect(_newPalette, &QCheckBox::toggled, this, &TileSetDialog::createPaletteChanged);

    _name->setFocus(Qt::OtherFocusReason);
}

void TileSetDialog::show(QList<QPointer<Palette>> palettes, const QUuid &current)
{
    // The name is cleared and the list is rebuilt on each show, so it holds only the palettes
    // passed this time.
    _name->clear();
    setPalettes(std::move(palettes), current);
    open();
}

void TileSetDialog::setPalettes(QList<QPointer<Palette>> palettes, const QUuid &current)
{
    _palettes->clear();
    for (const QPointer<Palette> &palette : std::as_const(palettes)) {
        // Null pointers, for palettes already destroyed, are skipped; each item's data is the
        // palette id that validate reads back.
        if (palette)
            _palettes->addItem(palette->name(), palette->id());
    }
    // findData gives -1 when current is absent or null, and qMax turns that into the first row.
    _palettes->setCurrentIndex(qMax(_palettes->findData(current), 0));
    if (_palettes->count() == 0) {
        _newPalette->setChecked(true);
        _newPalette->setEnabled(false);
        _palettes->setEnabled(false);
    } else {
        _newPalette->setEnabled(true);
        _palettes->setEnabled(!_newPalette->isChecked());
    }
}

void TileSetDialog::createPaletteChanged(bool check)
{
    _palettes->setEnabled(!check);
}

bool TileSetDialog::validate()
{
    if (_name->text().isEmpty()) {
        setMessage("Name is required");
        return false;
    }
    const QUuid paletteId =
        _newPalette->isChecked() ? QUuid() : _palettes->currentData(Qt::UserRole).toUuid();
    Q_EMIT accepted(_name->text(), paletteId, _count256->isChecked() ? 256 : 512, _hiRes->isChecked());
    return true;
}
