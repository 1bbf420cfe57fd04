/*
 * Draws a sprite bank as a grid of zoomed cells, one per sprite plus a trailing add cell, and
 * turns clicks, the menu and drags into signals for the owner. cellSize, columns and margin fix
 * the geometry that cellPosition, indexAt and paintEvent share. The press position is kept so that
 * the menu actions, the drag start and the drop all act on the cell first pressed. Pasting alone
 * writes into the bank, and it reports the before and after images.
 */
#include "spritelist.h"

#include "canvasclipboard.h"

#include "model/palette.h"
#include "model/sameindices.h"
#include "widgets/themediconengine.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <cstring>

namespace SpriteEditor {

namespace {

const QString dragFormat()
{
    return QString::fromLatin1(SpriteList::MimeType);
}

} // namespace

SpriteList::SpriteList(QWidget *parent)
    : QWidget(parent)
    , _addIcon(themedIcon(":/AddDoc"))
    , _menu(tr("Sprite"), this)
{
    // Opaque painting fits because paintEvent fills the area first. Mouse tracking lets the hover
    // highlight follow the pointer with no button held.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    setAcceptDrops(true);
    setAttribute(Qt::WA_MouseTracking);

    connect(_menu.addAction(tr("Delete")), &QAction::triggered, this, [this] {
        // Menu actions act on the cell under the right-button press, not on the current sprite.
        const int index = indexAt(_pressPosition);
        if (isValidIndex(index))
            Q_EMIT deleteRequested(index);
    });
    connect(_menu.addAction(tr("Clear")), &QAction::triggered, this, [this] {
        const int index = indexAt(_pressPosition);
        if (isValidIndex(index))
            Q_EMIT clearRequested(index);
    });
    connect(_menu.addAction(tr("Copy Image")), &QAction::triggered, this, &SpriteList::copyImage);
    connect(_menu.addAction(tr("Paste Image")), &QAction::triggered, this, &SpriteList::pasteImage);
}

void SpriteList::setSprites(QPointer<SpriteBank> sprites)
{
    // Connections to the previous bank are dropped first, so its signals stop resizing and
    // repainting this list.
    disconnect(_countConnection);
    disconnect(_imageConnection);
    _sprites = sprites;
    if (_sprites) {
        _countConnection = connect(_sprites, &SpriteBank::countChanged, this, &SpriteList::fitToWidth);
        _imageConnection = connect(_sprites, &SpriteBank::imageChanged, this, &SpriteList::updateSprite);
    }
    // A bank of another size needs another height at once, not at its next change.
    fitToWidth();
    updateGeometry();
    update();
}

void SpriteList::fitToWidth()
{
    if (_sprites)
        resize(width(), heightForWidth(width()));
    update();
}

void SpriteList::updateSprite(int index)
{
    if (isValidIndex(index))
        update(QRect(cellPosition(index), QSize(cellSize(), cellSize())));
}

void SpriteList::setCurrentIndex(int index)
{
    _currentIndex = index;
    update();
}

int SpriteList::columns() const
{
    // There is always at least one column, so a width below one cell still lays cells out; width
    // 200 and cell 48 give 4 columns.
    return qMax(1, width() / cellSize());
}

int SpriteList::margin() const
{
    // The leftover width is split evenly: 200 - 4*48 = 8 gives a left margin of 4.
    return (width() - columns() * cellSize()) / 2;
}

QPoint SpriteList::cellPosition(int index) const
{
    const int c = cellSize();
    const int n = columns();
    // Cells run row by row: with 4 columns, cell 48 and margin 4, index 5 sits at (52, 48).
    return QPoint(margin() + (index % n) * c, (index / n) * c);
}

int SpriteList::indexAt(QPoint point) const
{
    if (!_sprites)
        return -1;
    const int c = cellSize();
    const int x = point.x() - margin();
    if (x < 0 || point.y() < 0)
        return -1;
    const int column = x / c;
    if (column >= columns())
        return -1;
    // The index is computed in 64 bits so large rows cannot overflow. The add cell, at index
    // count, still counts as a hit; anything past it gives -1.
    const qint64 index = qint64(point.y() / c) * columns() + column;
    return index <= _sprites->count() ? int(index) : -1;
}

bool SpriteList::isValidIndex(int index) const
{
    return _sprites && index >= 0 && index < _sprites->count();
}

int SpriteList::heightForWidth(int width) const
{
    if (!_sprites || width < 1)
        return width;
    const int c = cellSize();
    const int n = qMax(1, width / c);
    // One row more than count / n makes room for the add cell: 10 sprites in 4 columns need 10/4+1
    // = 3 rows for 11 cells, and 8 sprites need 3 rows for 9 cells.
    return (_sprites->count() / n + 1) * c;
}

QSize SpriteList::sizeHint() const
{
    if (!_sprites)
        return QWidget::sizeHint();
    return QSize(width(), heightForWidth(width()));
}

QByteArray SpriteList::dragRecord(int index)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(index);
    return bytes;
}

bool SpriteList::readDragRecord(const QByteArray &bytes, int &index)
{
    // QDataStream writes a qint32 as four big-endian bytes by default, so a record of any other
    // size is rejected before reading.
    if (bytes.size() != int(sizeof(qint32)))
        return false;
    QDataStream stream(bytes);
    qint32 value = 0;
    stream >> value;
    if (stream.status() != QDataStream::Ok)
        return false;
    index = value;
    return true;
}

void SpriteList::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!_sprites) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    painter.fillRect(rect(), palette().color(QPalette::Base));

    QPen dotted(Qt::white, 0, Qt::DotLine);
    QPen wide(Qt::white, 3, Qt::DotLine);
    wide.setCosmetic(true);

    const int c = cellSize();
    const int n = _sprites->count();
    // Only the rows the paint reaches: a bank may hold tens of thousands of sprites.
    const int perRow = columns();
    // Only rows inside the event rect are visited. With 10 sprites, 4 per row and cell 48, a rect
    // from y 50 to 100 covers rows 1 and 2, so indexes 4 to min(11, 10) = 10 are drawn.
    const int firstRow = qMax(0, event->rect().top() / c);
    const int lastRow = qMax(0, event->rect().bottom() / c);
    // first is capped at count + 1 and last at count, so a rect below the last row runs no
    // iterations.
    const int first = int(qMin(qint64(firstRow) * perRow, qint64(n) + 1));
    const int last = int(qMin(qint64(lastRow + 1) * perRow - 1, qint64(n)));
    for (int k = first; k <= last; ++k) {
        const QRect cell(cellPosition(k), QSize(c, c));
        if (!event->rect().intersects(cell))
            continue;
        painter.drawImage(cell, _sprites->spriteImage(k).scaled(c, c, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        if (k == _hoverIndex && underMouse()) {
            painter.fillRect(cell, QColor(160, 160, 255, 80));
            painter.setPen(QPen(QColor(160, 160, 255, 128), 1));
            painter.drawRect(cell);
        }
        // The current cell's outline takes priority over the drop outline. Black under dotted
        // white keeps it visible on light and on dark sprites.
        if (k == _currentIndex) {
            painter.setPen(QPen(Qt::black));
            painter.drawRect(cell);
            painter.setPen(dotted);
            painter.drawRect(cell);
        } else if (k == _dropTarget) {
            const QRect inner(cell.topLeft(), QSize(c - 1, c - 1));
            painter.setPen(QPen(Qt::black));
            painter.drawRect(inner);
            painter.setPen(wide);
            painter.drawRect(inner);
        }
    }
    painter.drawPixmap(cellPosition(n), addCellIcon(c));
}

QPixmap SpriteList::addCellIcon(int size) const
{
    // The add cell shows colour 0, often black: the theme's icon colour may
    // vanish on it, so the "+" takes black or white, whichever stands out.
    const QImage cell = _sprites->spriteImage(_sprites->count()).convertToFormat(QImage::Format_ARGB32);
    const QColor base = palette().color(QPalette::Base);
    const QColor colour = cell.isNull() ? base : cell.pixelColor(0, 0);
    const double alpha = colour.alphaF();
    // The grey actually seen is the cell colour blended over the background by its alpha. Opaque
    // black gives 0 and a white "+"; a fully transparent colour gives the background's grey.
    const double shown = qGray(colour.rgb()) * alpha + qGray(base.rgb()) * (1 - alpha);
    QPixmap icon = _addIcon.pixmap(QSize(size, size), QIcon::Normal, QIcon::Off);
    QPainter tint(&icon);
    // SourceIn keeps the icon's shape and alpha but replaces every colour with the fill.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(icon.rect(), shown < 128 ? Qt::white : Qt::black);
    return icon;
}

void SpriteList::mousePressEvent(QMouseEvent *event)
{
    // Buttons are kept from the press because a release event no longer reports the released
    // button.
    _pressButtons = event->buttons();
    _pressPosition = event->position().toPoint();
}

void SpriteList::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (_sprites) {
        if (_pressButtons & Qt::LeftButton) {
            // A left click on the add cell asks for a new sprite. A left click on a sprite makes
            // it current and repaints at once, before telling the owner.
            if (index == _sprites->count()) {
                Q_EMIT addSprite();
            } else if (isValidIndex(index)) {
                _currentIndex = index;
                repaint();
                Q_EMIT indexChanged(index);
            }
        } else if ((_pressButtons & Qt::RightButton) && isValidIndex(index)) {
            _menu.popup(event->globalPosition().toPoint());
        }
    }
    _pressButtons = Qt::NoButton;
}

void SpriteList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const int index = indexAt(point);
    if (index != _hoverIndex) {
        _hoverIndex = index;
        repaint();
    }
    // A drag starts only while the left button is held and the pointer has moved the platform's
    // drag distance from the press.
    if (!(event->buttons() & Qt::LeftButton)
        || (point - _pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // The dragged sprite is the one pressed, not the one now under the pointer.
    const int source = indexAt(_pressPosition);
    if (!isValidIndex(source))
        return;

    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(dragFormat(), dragRecord(source));
    drag->setMimeData(data);
    const int c = cellSize();
    drag->setPixmap(QPixmap::fromImage(
        _sprites->spriteImage(source).scaled(c, c, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    // The drag offers only a move; whether a drop moves or copies is decided from the modifiers in
    // dropSprite.
    drag->exec(Qt::MoveAction);
}

void SpriteList::leaveEvent(QEvent *)
{
    _hoverIndex = -1;
}

void SpriteList::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags from elsewhere carry an index of another list; they cannot land here.
    if (event->mimeData()->hasFormat(dragFormat()) && event->source() == this)
        event->acceptProposedAction();
}

void SpriteList::dragMoveEvent(QDragMoveEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index != _dropTarget) {
        _dropTarget = index;
        repaint();
    }
}

void SpriteList::dragLeaveEvent(QDragLeaveEvent *)
{
    _dropTarget = -1;
    repaint();
}

void SpriteList::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(dragFormat()))
        return;
    event->acceptProposedAction();
    dropSprite(event->source(), event->mimeData(), indexAt(event->position().toPoint()),
               QGuiApplication::keyboardModifiers());
}

void SpriteList::dropSprite(const QObject *source, const QMimeData *data, int target,
                            Qt::KeyboardModifiers modifiers)
{
    _dropTarget = -1;
    repaint();
    if (source != this || !data || !data->hasFormat(dragFormat()))
        return;
    const int from = indexAt(_pressPosition);
    if (!isValidIndex(from) || !isValidIndex(target))
        return;
    // Modifiers must match exactly: Shift alone copies, no modifier moves, and Ctrl+Shift, for
    // example, does nothing.
    if (modifiers == Qt::ShiftModifier)
        Q_EMIT copySprite(from, target);
    else if (modifiers == Qt::NoModifier)
        Q_EMIT moveSprite(from, target);
}

void SpriteList::copyImage()
{
    const int source = indexAt(_pressPosition);
    if (!isValidIndex(source))
        return;
    CanvasClipboard::Record record;
    record.image = _sprites->spriteImage(source);
    // The record says which kind of sprite and which palette the pixels belong to, so a paste can
    // keep indexes when the palette matches.
    record.type = _sprites->depth() == Lumivex::EightBit ? Lumivex::Ui::Full256 : Lumivex::Ui::Offset16;
    record.paletteId = _sprites->palette() ? _sprites->palette()->id() : QUuid();
    CanvasClipboard::writeRecord(record);
}

void SpriteList::pasteImage()
{
    const int target = indexAt(_pressPosition);
    if (!isValidIndex(target))
        return;
    // The before image is taken first so that a paste which changes nothing adds no undo step.
    const QImage before = _sprites->spriteImage(target);
    if (!writePastedImage(target))
        return;
    update();
    const QImage after = _sprites->spriteImage(target);
    if (!sameIndices(before, after))
        Q_EMIT spriteEdited(tr("Paste Image"), target, before, after);
}

bool SpriteList::writePastedImage(int target)
{
    const QRect cell(0, 0, SpriteBank::SpriteSize, SpriteBank::SpriteSize);

    CanvasClipboard::Record record;
    // If readRecord fails, record.image stays null, and the code below falls back to the system
    // clipboard.
    if (CanvasClipboard::readRecord(record)) {
        const QPointer<Palette> palette = _sprites->palette();
        if (palette && record.paletteId == palette->id() && record.image.format() == QImage::Format_Indexed8) {
            // The same palette: the indexes are the colours, and going through
            // RGB would confuse entries that look alike.
            QImage sprite(cell.size(), QImage::Format_Indexed8);
            // Index 0 fills whatever a smaller picture leaves uncovered; an 8x10 copy fills only
            // the top-left 8 columns of 10 rows.
            sprite.fill(0);
            const QRect part = cell.intersected(record.image.rect());
            for (int y = 0; y < part.height(); ++y)
                std::memcpy(sprite.scanLine(y), record.image.constScanLine(y), size_t(part.width()));
            _sprites->setImage(target, sprite);
            return true;
        }
    }

    QImage picture = record.image;
    if (picture.isNull()) {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        if (mime && mime->hasImage())
            picture = qvariant_cast<QImage>(mime->imageData());
    }
    if (picture.isNull())
        return false;

    // Only the top-left 16x16 pixels are used; converting more is wasted work.
    picture = picture.copy(cell.intersected(picture.rect())).convertToFormat(QImage::Format_ARGB32);
    QImage sprite(cell.size(), QImage::Format_ARGB32);
    // Black shows wherever the picture is smaller than the sprite or transparent.
    sprite.fill(Qt::black);
    {
        QPainter painter(&sprite);
        painter.drawImage(0, 0, picture);
    }
    _sprites->importSprite(target, sprite);
    return true;
}

} // namespace SpriteEditor
