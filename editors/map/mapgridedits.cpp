// The map grid's editing operations and the bracketing that turns each of
// them into exactly one undo step.

#include "mapgrid.h"

#include "history/mapeditcommand.h"
#include "model/animatedblocks.h"
#include "model/tileset.h"
#include "widgets/backgroundwork.h"
#include "widgets/resizemapdialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QRubberBand>

#include <atomic>
#include <memory>
#include <utility>

namespace MapEditor {

namespace {

// The one message for every refusal that would leave the map without a row or a column, shared by
// acceptsSize and the row and column removals.
QString tooFewCells()
{
    return MapGrid::tr("A map needs at least one row and one column.");
}

} // namespace

// The post-increment tests the depth from before this call, so only the outermost open takes the
// before state and starts keeping rows. Without a map the depth still rises, so the matching
// endEdit stays balanced.
void MapGrid::beginEdit()
{
    if (_editDepth++ == 0 && _map) {
        // No copy of the layers: they keep the rows the edit changes.
        _beforeState = _map->stateWithoutCells();
        _map->startKeepingRows();
    }
}

// A close with no open edit is ignored. Inner closes only lower the depth, and a step is built
// only when the depth returns to zero with the map still there.
void MapGrid::endEdit(const QString &text)
{
    if (_editDepth == 0)
        return;
    if (--_editDepth > 0 || !_map)
        return;
    // The command gets its own copy of the bank list, so it can look banks up by id after the
    // grid's list changes. Banks already destroyed are skipped.
    auto banks = [list = _spriteBanks](const QUuid &id) -> SpriteBank * {
        for (const QPointer<SpriteBank> &bank : list) {
            if (bank && bank->id() == id)
                return bank;
        }
        return nullptr;
    };
    // When the command is not pushed (no stack, or no user change), the unique_ptr destroys it on
    // return. Once pushed, the stack owns it.
    auto command = std::make_unique<MapEditCommand>(text, _map, _map->takeKeptRows(), std::move(_beforeState),
                                                    _map->stateWithoutCells(), std::move(banks));
    // The moved-from state is reset so the next outermost edit starts from a defined value.
    _beforeState = Map::State();
    // A frame the animator stamped while the edit was open is no change of the user's.
    if (_undoStack && command->changesUserContent())
        _undoStack->push(command.release());
}

// The selection is kept in a local before setMode runs, so the paste rectangle gets exactly the
// copied cells and the next paste starts there.
void MapGrid::copy()
{
    if (!_map || !_map->tileLayer() || !hasUsableSelection())
        return;
    const QRect copied = _selection;
    QGuiApplication::clipboard()->setMimeData(_map->tileLayer()->mimeData(copied).release());
    update();
    setMode(_previousMode);
    _pasteRect = copied;
}

// Copy, clear and hide run inside one outer edit. The nested Clear edit records nothing, so the
// undo stack shows a single "Cut" step.
void MapGrid::cut()
{
    if (!_map || !hasUsableSelection())
        return;
    beginEdit();
    const QRect selected = _selection;
    copy();
    // copy() changes mode, so the selection is put back before clearSelection reads it.
    _selection = selected;
    clearSelection();
    hideRubberBand();
    _selection = QRect();
    endEdit(tr("Cut"));
}

void MapGrid::paste()
{
    setMode(Lumivex::Ui::Paste);
}

void MapGrid::selectAll()
{
    setMode(Lumivex::Ui::Select);
    if (_map && _map->tileLayer())
        _selection = _map->tileLayer()->rect();
    update();
}

// The size is read before copy() changes mode. The signal carries the source map's id and the
// selection's size in cells.
void MapGrid::mapFromSelection()
{
    if (!_map || !hasUsableSelection())
        return;
    const QSize size = _selection.size();
    copy();
    Q_EMIT createMapFromSelection(_map->id(), size);
}

void MapGrid::copyAsImage()
{
    if (!_map || !_map->tileLayer() || !hasUsableSelection())
        return;
    // The limits are checked in 64 bits. With eight pixels a cell, a selection 2048 cells wide is
    // 16384 pixels and passes, while 2049 is refused. A 2048 x 2048 selection comes to 16384 x
    // 16384, exactly the byte cap, and passes, since only a larger product is refused.
    const qint64 width = qint64(_selection.width()) * TileMap::CellPixels;
    const qint64 height = qint64(_selection.height()) * TileMap::CellPixels;
    // One byte a pixel, as the map's picture is built.
    if (width > MaxCopiedImageSide || height > MaxCopiedImageSide || width * height > MaxCopiedImageBytes) {
        Q_EMIT error(tr("The selection is too large to copy as an image: it would be %1 x %2 pixels, and at most "
                        "%3 pixels a side can be copied.")
                         .arg(width)
                         .arg(height)
                         .arg(MaxCopiedImageSide));
        return;
    }
    const std::shared_ptr<const TileMap::CellPicture> picture =
        _map->tileLayer()->cellPicture(_selection, _transparencyIndex);
    // Nothing is built and nothing is reported.
    if (!picture)
        return;
    const TileSet *tiles = _map->tileSet();
    // The palette id goes with the image, with braces. Without a tile set it is the null id.
    const QString paletteId = tiles ? tiles->paletteId().toString(QUuid::WithBraces) : QUuid().toString();
    QImage image;
    if (width * height < LargeCopiedImagePixels) {
        image = picture->draw();
    } else {
        // Drawn on a worker, which owns what it draws from: the largest takes seconds.
        LongStep step(this, tr("Copying the selection as an image"), tr("Cancel"));
        // Each value the worker touches is held by a shared_ptr, so it outlives this function if
        // the step ends early. The row counter drives the progress display, and the flag is how
        // Cancel stops the drawing.
        const auto rows = std::make_shared<std::atomic<int>>(0);
        const auto cancelled = std::make_shared<std::atomic<bool>>(false);
        const auto drawn = std::make_shared<QImage>();
        step.followCount(rows, picture->rowCount());
        // A cancelled or failed step copies nothing.
        if (step.run([picture, rows, cancelled, drawn] { *drawn = picture->draw(cancelled.get(), rows.get()); },
                     [cancelled] { cancelled->store(true); })
            != BackgroundResult::Finished)
            return;
        // The image is moved out of the shared holder, leaving that holder empty.
        image = std::exchange(*drawn, QImage());
    }
    // A null result from either path is reported as lack of memory.
    if (image.isNull()) {
        Q_EMIT error(tr("There is not enough memory to copy the selection as an image."));
        return;
    }
    image.setText(QStringLiteral("paletteid"), paletteId);
    QGuiApplication::clipboard()->setImage(image);
}

void MapGrid::fillSelection()
{
    const int tile = currentTileIndex();
    if (!_map || !hasUsableSelection() || tile < 0)
        return;
    beginEdit();
    _map->fill(_selection, tile, _rotate, _flip, _mirror, true);
    endEdit(tr("Fill"));
}

// Clearing writes tile 0 with no rotation, flip or mirror.
void MapGrid::clearSelection()
{
    if (!_map || !hasUsableSelection())
        return;
    beginEdit();
    _map->fill(_selection, 0, false, false, false, true);
    endEdit(tr("Clear"));
}

// Callers check first that the map and its tile layer exist. The products are taken in 64 bits, so
// a large width times a large height cannot overflow.
bool MapGrid::acceptsSize(qint64 columns, qint64 rows)
{
    const QSize current = _map->tileLayer()->size();
    const qint64 cells = columns * rows;
    const qint64 currentCells = qint64(current.width()) * current.height();
    if (columns < 1 || rows < 1) {
        Q_EMIT error(tooFewCells());
        return false;
    }
    // The same cap as the resize dialog, with the same allowance for a larger
    // map read from a file: it can still shrink.
    if (cells > ResizeMapDialog::MaxCells && cells > currentCells) {
        const QLocale locale(QLocale::English);
        Q_EMIT error(tr("A map can hold at most %1 cells (1024 x 1024);\n%2 x %3 would be %4.")
                         .arg(locale.toString(ResizeMapDialog::MaxCells))
                         .arg(columns)
                         .arg(rows)
                         .arg(locale.toString(cells)));
        return false;
    }
    if (cells > currentCells && _roomCheck) {
        // The check is asked only about the added cells: growing 10 x 10 to 10 x 12 asks for 20.
        const QString problem = _roomCheck(cells - currentCells);
        if (!problem.isEmpty()) {
            Q_EMIT error(problem);
            return false;
        }
    }
    return true;
}

void MapGrid::addRows(Lumivex::Position where, int count)
{
    if (!_map || !_map->tileLayer())
        return;
    const QSize size = _map->tileLayer()->size();
    // Only growth is checked. The new height is widened before the addition.
    if (count > 0 && !acceptsSize(size.width(), qint64(size.height()) + count))
        return;
    beginEdit();
    _map->addRows(where, count);
    endEdit(tr("Add Rows"));
    mapShapeChanged();
}

void MapGrid::addColumns(Lumivex::Position where, int count)
{
    if (!_map || !_map->tileLayer())
        return;
    const QSize size = _map->tileLayer()->size();
    if (count > 0 && !acceptsSize(qint64(size.width()) + count, size.height()))
        return;
    beginEdit();
    _map->addColumns(where, count);
    endEdit(tr("Add Columns"));
    mapShapeChanged();
}

// An oversized request is reported but still carried out as far as possible. With 5 rows, a
// request for 7 emits the error, then removes 4 rows and leaves one.
void MapGrid::removeRows(Lumivex::Position where, int count)
{
    if (!_map || !_map->tileLayer())
        return;
    // The last row stays; a request for it is answered, not ignored.
    if (count > 0 && count >= _map->tileLayer()->size().height())
        Q_EMIT error(tooFewCells());
    beginEdit();
    for (int i = 0; i < count && _map->tileLayer()->size().height() > 1; ++i)
        _map->removeRow(where);
    endEdit(tr("Remove Rows"));
    // The selection is cut to what remains of the map.
    _selection = _selection.intersected(_map->tileLayer()->rect());
    mapShapeChanged();
}

void MapGrid::removeColumns(Lumivex::Position where, int count)
{
    if (!_map || !_map->tileLayer())
        return;
    if (count > 0 && count >= _map->tileLayer()->size().width())
        Q_EMIT error(tooFewCells());
    beginEdit();
    for (int i = 0; i < count && _map->tileLayer()->size().width() > 1; ++i)
        _map->removeColumn(where);
    endEdit(tr("Remove Columns"));
    _selection = _selection.intersected(_map->tileLayer()->rect());
    mapShapeChanged();
}

void MapGrid::resizeMap(QSize size, Qt::Alignment alignment)
{
    if (!_map || !_map->tileLayer())
        return;
    if (!acceptsSize(size.width(), size.height()))
        return;
    beginEdit();
    _map->resize(size, alignment);
    endEdit(tr("Resize Map"));
    mapShapeChanged();
}

bool MapGrid::deleteHighlightedSprite()
{
    const int highlighted = _highlightedSprite;
    if (!_map || highlighted < 0 || highlighted >= _map->sprites().size())
        return false;
    // A drag must not go on with whichever sprite takes the deleted one's place.
    endGesture();
    beginEdit();
    _map->removeSprite(highlighted);
    endEdit(tr("Delete Sprite"));
    // A sprite after the deleted one moves down one index, so a selection of 5 becomes 4 when
    // sprite 2 is deleted.
    _highlightedSprite = -1;
    if (highlighted == _selectedSprite)
        setSelectedSprite(-1);
    else if (highlighted < _selectedSprite)
        setSelectedSprite(_selectedSprite - 1);
    update();
    return true;
}

// The properties replace the selected sprite as one undo step.
void MapGrid::setSpriteProperties(const Map::PlacedSprite &sprite)
{
    if (!_map || _selectedSprite < 0 || _selectedSprite >= _map->sprites().size())
        return;
    beginEdit();
    _map->setSprite(_selectedSprite, sprite);
    endEdit(tr("Sprite Properties"));
    update();
}

// Nothing is edited unless a block is placed at exactly the highlighted rectangle.
bool MapGrid::removeHighlightedAnimation()
{
    if (!_map || !_animationRect.isValid() || !_map->animatedBlocks()
        || _map->animatedBlocks()->animationAt(_animationRect).isNull())
        return false;
    beginEdit();
    _map->removeAnimation(_animationRect);
    endEdit(tr("Remove Animation"));
    _animationRect = QRect();
    update();
    return true;
}

// This change is not bracketed by beginEdit/endEdit, so it builds no undo step.
void MapGrid::resetPaletteOffsets()
{
    if (!_map)
        return;
    _map->resetPaletteOffsets();
    update();
}

} // namespace MapEditor
