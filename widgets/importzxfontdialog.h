#pragma once

#include "dialogbase.h"
#include "lazyfiledialog.h"

#include "model/tileset.h"

#include <QFileDialog>
#include <QPointer>
#include <QString>

class ColourSelector;
class QLineEdit;
class QSpinBox;

// Asks for a ZX Spectrum character set file and where and in which colours
// its glyphs go into a tile set. The start tile, bank and colours are kept
// from one use to the next.
class ImportZXFontDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit ImportZXFontDialog(QWidget *parent = nullptr);

    // Does nothing without a tile set.
    void show(QPointer<TileSet> tileSet);

    bool validate() override;

public Q_SLOTS:
    void showOpenDialog();
    void setFileName();
    void updateOffset(int offset);

Q_SIGNALS:
    // offset is the palette bank 0-15.
    void accepted(int index, int foreIndex, int backIndex, int offset, const QString &file);

private:
    LazyFileDialog _fileDialog;
    QPointer<QSpinBox> _startTile;
    QPointer<ColourSelector> _colours;
    QPointer<QSpinBox> _bank;
    QPointer<QLineEdit> _file;
    QString _fileName;
};
