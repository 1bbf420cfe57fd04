#pragma once

#include "model/tileset.h"
#include "widgets/dialogbase.h"
#include "widgets/lazyfiledialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace TileEditor {

// Asks where to export the tiles of a tile set, which blocks (1-based, first
// to last inclusive) and, for raw ".bin" blocks, whether each is turned.
class ExportDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit ExportDialog(QWidget *parent = nullptr);

    // Does nothing without a tile set.
    void show(QPointer<TileSet> tileSet);
    bool validate() override;

    QFileDialog *fileDialog() const { return _fileDialog.get(); }
    QLineEdit *fileName() const { return _fileName; }
    QSpinBox *startBlock() const { return _startBlock; }
    QSpinBox *endBlock() const { return _endBlock; }
    QCheckBox *rotate() const { return _rotate; }

Q_SIGNALS:
    void accepted(QString name, int first, int last, bool rotate);

private Q_SLOTS:
    void startBlockUpdated(int value);
    void endBlockUpdated(int value);
    void fileAccepted();

private:
    QPointer<TileSet> _tileSet;
    mutable LazyFileDialog _fileDialog;
    QPointer<QLineEdit> _fileName;
    QPointer<QPushButton> _browse;
    QPointer<QSpinBox> _startBlock;
    QPointer<QSpinBox> _endBlock;
    QPointer<QCheckBox> _rotate;
};

} // namespace TileEditor
