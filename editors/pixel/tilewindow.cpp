#include "tilewindow.h"

#include "model/sameindices.h"
#include "widgets/expandable.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QUndoStack>


using namespace Lumivex::Ui;

namespace {

// A tile shows the low nibble of each pixel in the bank of its palette
// offset, and the canvas shows it moved into that bank: pixels that differ
// only above the nibble look alike.
bool showsAlike(const QImage &one, const QImage &other)
{
    if (one.size() != other.size() || one.format() != QImage::Format_Indexed8
        || other.format() != QImage::Format_Indexed8)
        return sameIndices(one, other);
    for (int y = 0; y < one.height(); ++y) {
        const uchar *a = one.constScanLine(y);
        const uchar *b = other.constScanLine(y);
        for (int x = 0; x < one.width(); ++x) {
            if ((a[x] ^ b[x]) & 0x0F)
                return false;
        }
    }
    return true;
}

} // namespace

TileWindow::TileWindow(QWidget *parent)
    : DockWidget(parent)
    , _sheet(new TileSheet(this))
    , _tools(new ToolPalette(8, this))
    , _canvas(new Canvas(QSize(8, 8), this))
    , _paletteEditor(new PaletteEditor(this))
    , _tileNumber(new NumberRange(this))
    , _colourSelector(new ColourSelector(Qt::Horizontal, this))
    , _paletteOffset(new QSpinBox(this))
{
    setObjectName("TileEditor");
    setMessage(tr("No tile set selected"));
    setTileSet(nullptr);
    updatePalette(nullptr);

    _canvas->setFixedSize(256, 256);
    _canvas->setZoomLevel(32);
    _canvas->setImageType(Offset16);

    _tileNumber->setRange(1, 512);
    _paletteOffset->setRange(1, 16);
    _paletteOffset->setValue(1);
    _paletteOffset->setSingleStep(1);

    auto *content = new QWidget(this);
    content->setObjectName("tileWidget");
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(_tools, 0);
    auto *canvasRow = new QBoxLayout(QBoxLayout::LeftToRight);
    canvasRow->addWidget(_canvas);
    layout->addLayout(canvasRow, 32);
    layout->addWidget(_tileNumber, 0, Qt::AlignVCenter);
    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(_colourSelector, 100, Qt::AlignTop);
    colourRow->addWidget(_paletteOffset, 1, Qt::AlignCenter);
    layout->addLayout(colourRow, 0);

    auto *attributes = new Expandable(content);
    attributes->setTitle(tr("Attributes"));
    attributes->setContentsMargins(1, 1, 1, 1);
    attributes->setWidget(_sheet);
    attributes->collapse();
    layout->addWidget(attributes, 0, Qt::AlignTop);

    auto *palette = new Expandable(content);
    palette->setTitle(tr("Palette Editor"));
    palette->setContentsMargins(1, 1, 1, 1);
    _paletteEditor->setContentsMargins(1, 1, 1, 1);
    _paletteEditor->setEnabled(true);
    palette->setWidget(_paletteEditor);
    palette->collapse();
    layout->addWidget(palette, 1, Qt::AlignTop);
    layout->addStretch();
    setContentWidget(content);

    connect(_colourSelector, &ColourSelector::doubleClicked, _paletteEditor, &PaletteEditor::setSelectedIndex);
    connect(_colourSelector, &ColourSelector::foreColourChanged, _canvas, &Canvas::setInk);
    connect(_colourSelector, &ColourSelector::backColourChanged, _canvas, &Canvas::setPaper);
    connect(_tools, &ToolPalette::actionActivated, _canvas, &Canvas::setMode);
    connect(_canvas, &Canvas::imageChanged, this, &TileWindow::imageChanged);
    connect(_canvas, &Canvas::edited, this, &TileWindow::pushEdit);
    connect(_canvas, &Canvas::foregroundPicked, this, &TileWindow::foreColourChanged);
    connect(_canvas, &Canvas::backgroundPicked, this, &TileWindow::backColourChanged);
    connect(_tileNumber, &NumberRange::currentValueChanged, this, &TileWindow::setTileIndex);
    connect(_paletteOffset, &QSpinBox::valueChanged, this, &TileWindow::paletteOffsetChanged);
    connect(_paletteEditor, &PaletteEditor::paletteChanged, _canvas, &Canvas::paletteChanged);
    connect(_paletteEditor, &PaletteEditor::paletteChanged, _colourSelector, &ColourSelector::paletteChanged);

    // A click into any of these makes the dock the focus widget, which makes
    // the tile set's undo stack the active one. The offset spin box keeps its
    // own focus so that a number can be typed; it is inside the dock all the same.
    for (QWidget *child : std::initializer_list<QWidget *>{_canvas, _colourSelector, _tools, _tileNumber, _paletteEditor})
        child->setFocusProxy(this);
    setFocusPolicy(Qt::ClickFocus);

    _tools->addButtons({Draw, Pick, Select, RotateCW, RotateCCW, Flip, Mirror, Fill, Grid, ZoomIn, ZoomOut,
                        MoveLeft, MoveUp, MoveDown, MoveRight});
    // The focus proxies make the dock itself the focus widget, and it is no child of the palette's parent.
    _tools->addShortcutScope(this);
    // The palette leaves its Grid button checked; the canvas shows what the button says.
    if (QAction *grid = _tools->action(Grid))
        _canvas->setMode(Grid, grid->isChecked());

    _canvas->setGridLinesVisible(true);
    _canvas->setInk(1);
    _canvas->setPaper(0);
    // The selector starts on its own colours; it shows the canvas's instead.
    _colourSelector->setForeIndex(_canvas->ink());
    _colourSelector->setBackIndex(_canvas->paper());
}

int TileWindow::tileIndex() const
{
    return _tileNumber->value();
}

int TileWindow::shownIndex() const
{
    return _tileSet && _canvasTile >= 0 && _canvasTile < _tileSet->count() ? _canvasTile : -1;
}

void TileWindow::setTileSet(QPointer<TileSet> tileSet)
{
    _canvas->endGesture();
    if (_tileSet)
        _tileSet->disconnect(this);
    _tileSet = tileSet;
    _canvasTile = -1;

    if (_tileSet) {
        _canvas->setTallPixels(_tileSet->isHiRes());
        _tileNumber->setRange(1, _tileSet->count());
        showTile(_tileNumber->value());
        setWindowTitle(_tileSet->name());
        connect(_tileSet, &TileSet::nameChanged, this, &QWidget::setWindowTitle);
        connect(_tileSet, &TileSet::tileDeleted, this, &TileWindow::tileCountChanged);
        connect(_tileSet, &TileSet::tileInserted, this, &TileWindow::tileCountChanged);
        connect(_tileSet, &TileSet::restored, this, [this] { tileCountChanged(0); });
        // The shown tile can be changed by others (the picker, a font import,
        // an undo); the canvas must show it before the next stroke.
        connect(_tileSet, &TileSet::tileChanged, this, &TileWindow::followTile);
        connect(_tileSet, &TileSet::structureChanged, this, &TileWindow::followTile);
        setActive(true);
        Q_EMIT activeStateChanged(true);
    } else {
        setActive(false);
        setWindowTitle(tr("Tile Editor"));
        Q_EMIT activeStateChanged(false);
    }
    _tools->setState(Draw);
}

void TileWindow::showTile(int number)
{
    _canvas->endGesture();
    if (!_tileSet || number < 1 || number > _tileSet->count()) {
        _canvasTile = -1;
        return;
    }
    const int index = number - 1;
    _canvasTile = index;
    _unrecordedTile = -1;
    QScopedValueRollback<bool> showing(_showing, true);
    _canvas->setImage(*_tileSet->image(index));
    const int offset = _tileSet->tileOffset(index);
    _paletteOffset->setValue(offset + 1);
    _colourSelector->setOffset(offset + 1);
    _canvas->remap(offset + 1);
    _sheet->setTile(_tileSet->tile(index));
}

void TileWindow::followTile()
{
    const int index = shownIndex();
    if (_showing || index < 0)
        return;
    // Comparing stops the loop: the dock's own writes come back here alike.
    const QImage *image = _tileSet->image(index);
    if (showsAlike(*image, _canvas->image()) && _tileSet->tileOffset(index) + 1 == _paletteOffset->value()
        && _sheet->tile() == _tileSet->tile(index))
        return;
    showTile(index + 1);
}

void TileWindow::setTileIndex(int index)
{
    if (index == _tileNumber->value())
        showTile(index);
    else
        _tileNumber->setValue(index);
}

void TileWindow::imageChanged()
{
    const int index = shownIndex();
    // Showing a tile or touching it without changing what it shows writes
    // nothing: the tile keeps its own pixels, which may lie outside the bank
    // the canvas moved them into.
    if (_showing || index < 0)
        return;
    const QImage &shown = _canvas->image();
    if (_unrecordedTile != index) {
        if (showsAlike(*_tileSet->image(index), shown))
            return;
        _unrecorded = *_tileSet->image(index);
        _unrecordedTile = index;
    } else if (showsAlike(_unrecorded, shown)) {
        // The gesture went back to what the tile showed: no step comes of it.
        _unrecordedTile = -1;
        _tileSet->setTileImage(index, _unrecorded);
        return;
    }
    _tileSet->setTileImage(index, shown);
}

void TileWindow::paletteOffsetChanged(int offset)
{
    const int index = shownIndex();
    // Showing a tile sets the stepper to its own offset: nothing to write back.
    if (_showing || index < 0)
        return;
    // An open stroke becomes a step of its own first.
    _canvas->endGesture();
    _unrecordedTile = -1;
    const QImage before = *_tileSet->image(index);
    const int was = _tileSet->tileOffset(index);
    _colourSelector->setOffset(offset);
    _canvas->remap(offset);
    if (was == offset - 1)
        return;
    // A step, so that undoing an earlier stroke finds the tile in the offset
    // the stroke was made in.
    _tileSet->setEntryPicture(_tileSet->entries().at(index), _canvas->image(), offset - 1);
    pushTileStep(tr("Palette Offset"), index, before, was, PixelEditCommand::Offset);
}

void TileWindow::tileCountChanged(int)
{
    if (!_tileSet)
        return;
    _tileNumber->setRange(1, _tileSet->count());
    showTile(_tileNumber->value());
}

void TileWindow::foreColourChanged(int index)
{
    _colourSelector->setForeIndex(index);
    _tools->setState(Draw);
}

void TileWindow::backColourChanged(int index)
{
    _colourSelector->setBackIndex(index);
    _tools->setState(Draw);
}

void TileWindow::updatePalette(QPointer<Palette> palette)
{
    _palette = palette;
    if (!_palette)
        return;
    _canvas->setPalette(_palette);
    _paletteEditor->setPalette(_palette);
    _colourSelector->setPalette(_palette);
}

void TileWindow::setPalette(QPointer<Palette> palette)
{
    if (!_tileSet)
        return;
    _tileSet->setPalette(palette);
    updatePalette(palette);
}

void TileWindow::setUndoStackLookup(UndoStackLookup lookup)
{
    _undoStackLookup = std::move(lookup);
}

void TileWindow::pushEdit(const QString &text, const KeptPixels &kept, PixelEditCommand::Kind kind)
{
    Q_UNUSED(kept);
    // The canvas may still hold an earlier tile while the number names none.
    const int index = shownIndex();
    // What the tile held comes from imageChanged, not from the canvas, which
    // shows it moved into the offset's bank; without it, the edit changed
    // nothing the tile shows and wrote nothing.
    if (index < 0 || _unrecordedTile != index)
        return;
    _unrecordedTile = -1;
    pushTileStep(text, index, _unrecorded, _tileSet->tileOffset(index), kind);
}

void TileWindow::pushTileStep(const QString &text, int index, const QImage &before, int beforeOffset,
                              PixelEditCommand::Kind kind)
{
    QUndoStack *stack = _undoStackLookup ? _undoStackLookup(_tileSet->id()) : nullptr;
    const QVariant mergeKey(QString("%1:%2").arg(_tileSet->id().toString()).arg(index));
    QUndoCommand *command =
        stack ? PixelEditCommand::tileEdit(text, _tileSet, index, before, beforeOffset, *_tileSet->image(index),
                                           _tileSet->tileOffset(index), mergeKey, kind)
              : nullptr;
    if (command)
        stack->push(command);
    else
        _tileSet->changedWithoutStep(index);
}

void TileWindow::cut()
{
    _canvas->cut();
}

void TileWindow::copy()
{
    _canvas->copy();
}

void TileWindow::paste()
{
    _canvas->paste();
}

void TileWindow::selectAll()
{
    _canvas->selectAll();
}

void TileWindow::selectNone()
{
    _canvas->selectNone();
}

bool TileWindow::event(QEvent *event)
{
    if (isActive() && event->type() == QEvent::ShortcutOverride
        && _canvas->keyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return DockWidget::event(event);
}
