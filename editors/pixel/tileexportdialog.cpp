/*
 * Collects an export request for a tile set: a file name chosen through a save dialog, an
 * inclusive 1-based block range and a rotate flag that can only be switched on for ".bin" files.
 * show loads the set's tile count into both spin boxes and opens the dialog, and the two range
 * slots keep each box bounded by the other while the user edits. validate refuses an empty name or
 * a reversed range with a message; otherwise it emits accepted with the four values.
 */
#include "tileexportdialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace TileEditor {

namespace {

// Block bound used before any tile set is shown, and as the end limit when the set is gone.
constexpr int MaximumBlocks = 512;

} // namespace

ExportDialog::ExportDialog(QWidget *parent)
    : DialogBase(parent)
    , _fileDialog([this] {
        auto *dialog = new QFileDialog(this, tr("Export Tile Data"));
        dialog->setNameFilters({tr("Tile data (*.nxt)"), tr("Blocks (*.bin)")});
        dialog->setDefaultSuffix(QStringLiteral(".nxt"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        connect(dialog, &QDialog::accepted, this, &ExportDialog::fileAccepted);
        return dialog;
    })
    , _fileName(new QLineEdit(this))
    , _browse(new QPushButton(QStringLiteral("..."), this))
    , _startBlock(new QSpinBox(this))
    , _endBlock(new QSpinBox(this))
    , _rotate(new QCheckBox(tr("Rotate 90° counter clockwise"), this))
{
    setTitle(tr("Export Tiles"));

    _fileName->setPlaceholderText(tr("Select a file to export..."));
    auto *fileRow = new QHBoxLayout;
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->setSpacing(1);
    fileRow->addWidget(_fileName);
    fileRow->addWidget(_browse);

    _startBlock->setRange(1, MaximumBlocks);
    _endBlock->setRange(1, MaximumBlocks);
    _endBlock->setValue(MaximumBlocks);
    // Rotation stays off until a ".bin" file is picked in fileAccepted.
    _rotate->setEnabled(false);

    addRow(tr("File"), fileRow);
    addRow(tr("Start Block"), _startBlock);
    addRow(tr("End Block"), _endBlock);
    addRow(QString(), _rotate);

    connect(_startBlock, &QSpinBox::valueChanged, this, &ExportDialog::startBlockUpdated);
    connect(_endBlock, &QSpinBox::valueChanged, this, &ExportDialog::endBlockUpdated);
    connect(_browse, &QPushButton::clicked, this, [this] { _fileDialog->open(); });
}

void ExportDialog::show(QPointer<TileSet> tileSet)
{
    if (!tileSet)
        return;
    _tileSet = tileSet;
    const int count = _tileSet->count();
    _startBlock->setRange(1, count);
    _startBlock->setValue(1);
    _endBlock->setRange(1, count);
    _endBlock->setValue(count);
    // Each show starts unrotated over the full range; the rotate box keeps the enabled state set
    // by the last file chosen.
    _rotate->setChecked(false);
    open();
}

void ExportDialog::startBlockUpdated(int)
{
    // Blocked so that any clamp setRange applies to this box's own value does not re-enter this
    // slot.
    const QSignalBlocker blocker(_startBlock);
    _startBlock->setRange(1, _endBlock->value());
}

void ExportDialog::endBlockUpdated(int)
{
    const QSignalBlocker blocker(_endBlock);
    _endBlock->setRange(_startBlock->value(), _tileSet ? _tileSet->count() : MaximumBlocks);
}

void ExportDialog::fileAccepted()
{
    const QStringList files = _fileDialog->selectedFiles();
    // Only a single selected file is taken; anything else leaves the field as it was.
    if (files.size() != 1)
        return;
    const QFileInfo file(files.first());
    _fileName->setText(file.filePath());
    // The suffix is compared in lower case: "tiles.BIN" enables rotation and "tiles.nxt" disables
    // it.
    _rotate->setEnabled(file.suffix().toLower() == QLatin1String("bin"));
}

bool ExportDialog::validate()
{
    if (_fileName->text().isEmpty()) {
        setMessage(tr("Please choose a file!"));
        return false;
    }
    if (_endBlock->value() < _startBlock->value()) {
        setMessage(tr("The starting block is greater than then end block!"));
        return false;
    }
    Q_EMIT accepted(_fileName->text(), _startBlock->value(), _endBlock->value(), _rotate->isChecked());
    return true;
}

} // namespace TileEditor
