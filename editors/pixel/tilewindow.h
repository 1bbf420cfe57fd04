#pragma once

#include "canvas.h"
#include "tilesheet.h"

#include "history/pixeleditcommand.h"
#include "model/palette.h"
#include "model/tileset.h"
#include "widgets/colourselector.h"
#include "widgets/dockwidget.h"
#include "widgets/edittarget.h"
#include "widgets/numberrange.h"
#include "widgets/paletteeditor.h"
#include "widgets/toolpalette.h"

#include <QPointer>
#include <QSpinBox>
#include <QUuid>

#include <functional>

class QUndoStack;

// The tile editor dock: one 8x8 tile of a tile set drawn large on a canvas,
// with the tile stepper (1-based), the tile's palette offset (shown 1-based),
// a colour selector, the tile's attributes and a palette editor. Every canvas
// change that alters what the tile shows is written straight into the tile
// set; every finished edit, and every change of the palette offset, becomes a
// PixelEditCommand on the tile set's undo stack.
class TileWindow : public DockWidget, public EditTarget
{
    Q_OBJECT

public:
    using UndoStackLookup = std::function<QUndoStack *(const QUuid &)>;

    explicit TileWindow(QWidget *parent = nullptr);

    QPointer<TileSet> tileSet() const { return _tileSet; }
    int tileIndex() const;
    void setTileSet(QPointer<TileSet> tileSet);
    void updatePalette(QPointer<Palette> palette);
    void setPalette(QPointer<Palette> palette);
    void setUndoStackLookup(UndoStackLookup lookup);

    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void selectNone() override;

    bool event(QEvent *event) override;

    Canvas *canvas() const { return _canvas; }
    TileSheet *sheet() const { return _sheet; }
    ToolPalette *tools() const { return _tools; }
    NumberRange *tileNumber() const { return _tileNumber; }
    ColourSelector *colourSelector() const { return _colourSelector; }
    QSpinBox *paletteOffset() const { return _paletteOffset; }
    PaletteEditor *paletteEditor() const { return _paletteEditor; }

Q_SIGNALS:
    void activeStateChanged(bool enabled);

public Q_SLOTS:
    void imageChanged();
    void setTileIndex(int index);
    void paletteOffsetChanged(int offset);

private Q_SLOTS:
    void foreColourChanged(int index);
    void backColourChanged(int index);
    void tileCountChanged(int index);
    void followTile();

private:
    void showTile(int number);
    void pushEdit(const QString &text, const KeptPixels &kept, PixelEditCommand::Kind kind);
    // A step from what the tile at index held to what it holds now; counted as
    // a change made without a step where there is no stack to take it.
    void pushTileStep(const QString &text, int index, const QImage &before, int beforeOffset,
                      PixelEditCommand::Kind kind);
    // The 0-based index of the tile on the canvas; -1 when the stepper names no tile.
    int shownIndex() const;

    UndoStackLookup _undoStackLookup;
    QPointer<TileSheet> _sheet;
    QPointer<ToolPalette> _tools;
    QPointer<Canvas> _canvas;
    QPointer<PaletteEditor> _paletteEditor;
    QPointer<NumberRange> _tileNumber;
    QPointer<ColourSelector> _colourSelector;
    QPointer<QSpinBox> _paletteOffset;
    QPointer<TileSet> _tileSet;
    QPointer<Palette> _palette;
    // The stepper moves before the canvas hears of it: a stroke still open
    // belongs to this tile, not to the one the stepper names now.
    int _canvasTile = -1;
    // What the tile held before the canvas first wrote into it since the last
    // step: the canvas shows the tile moved to its palette offset, which the
    // tile itself may not hold yet.
    QImage _unrecorded;
    int _unrecordedTile = -1;
    bool _showing = false;
};
