/*
 * A form dialog for a file name, a start tile, colours and a palette bank. The file is either
 * typed or picked in a file dialog that is built on the first press of the browse button, and both
 * paths end in _fileName. show prepares the fields for one tile set and opens the dialog. validate
 * emits accepted with the chosen values once a file is named.
 */
#include "importzxfontdialog.h"

#include "colourselector.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

ImportZXFontDialog::ImportZXFontDialog(QWidget *parent)
    : DialogBase(parent)
    , _fileDialog([this] {
        auto *dialog = new QFileDialog(this, "Choose a file to import", QString(), "Raw Data (*.bin *.raw *.ch8)");
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setDefaultSuffix("bin");
        // The connection is made on each newly built dialog. accepted arrives while the dialog
        // still holds its selection.
        connect(dialog, &QFileDialog::accepted, this, &ImportZXFontDialog::setFileName);
        return dialog;
    })
    , _startTile(new QSpinBox(this))
    , _colours(new ColourSelector(Qt::Horizontal, this))
    , _bank(new QSpinBox(this))
    , _file(new QLineEdit(this))
{
    setTitle("Import ZX Font Data");

    auto *browse = new QPushButton("...", this);
    browse->setMaximumWidth(32);
    auto *fileRow = new QHBoxLayout();
    fileRow->setSpacing(1);
    fileRow->addWidget(_file);
    fileRow->addWidget(browse);

    // This range is temporary; show narrows it to the tile set's indices.
    _startTile->setRange(0, 256);

    _colours->setFixedWidth(250);
    _bank->setRange(0, 15);
    _bank->setValue(0);
    auto *colourRow = new QHBoxLayout();
    colourRow->addWidget(_colours);
    colourRow->addWidget(_bank, 0, Qt::AlignRight);

    addRow("File", fileRow);
    addRow("Start Tile", _startTile);
    addRow("Colours", colourRow);

    connect(browse, &QPushButton::clicked, this, &ImportZXFontDialog::showOpenDialog);
    connect(_bank, &QSpinBox::valueChanged, this, &ImportZXFontDialog::updateOffset);
    // A name typed by hand counts as much as one picked in the file dialog.
    connect(_file, &QLineEdit::textChanged, this, [this](const QString &text) { _fileName = text; });
}

void ImportZXFontDialog::show(QPointer<TileSet> tileSet)
{
    if (!tileSet)
        return;
    _fileName.clear();
    _file->clear();
    // A tile set of 96 tiles allows 0 to 95, and an empty one still allows 0. The bank and colours
    // are not reset.
    _startTile->setRange(0, qMax(tileSet->count() - 1, 0));
    _colours->setPalette(tileSet->palette());
    open();
}

void ImportZXFontDialog::showOpenDialog()
{
    _fileDialog->open();
}

void ImportZXFontDialog::setFileName()
{
    const QStringList files = _fileDialog->selectedFiles();
    if (files.isEmpty())
        return;
    _file->setText(files.first());
    _fileName = _file->text();
}

void ImportZXFontDialog::updateOffset(int offset)
{
    // The selector's offset is one past the bank, so bank 0 gives 1 and bank 15 gives 16.
    _colours->setOffset(offset + 1);
}

bool ImportZXFontDialog::validate()
{
    if (_file->text().isEmpty()) {
        setMessage("No file selected");
        return false;
    }
    Q_EMIT accepted(_startTile->value(), _colours->foreIndex(), _colours->backIndex(), _bank->value(),
                    _fileName);
    return true;
}
