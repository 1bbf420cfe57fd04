/*
 * Keeps an animation's frames as a list of guarded frame pointers plus a hash from each frame to
 * its position, so that a frame's own frameChanged can be re-emitted as the animation's
 * frameChanged with an index. Frames are made only through appendFrame, which shapes, indexes and
 * connects them; removing or clearing deletes them and rebuilds or empties the hash. Undo works
 * through state() and restore(), which copy whole grids together with frame ids, and through
 * withheld cells, which renumbering leaves untouched. Pictures are built cell by cell from
 * cellImage, which subclasses supply.
 */
#include "animation.h"

#include <QHash>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <climits>
#include <utility>


// The constructor makes no frame, so frame() answers null until one is appended; the 1 by 1 size
// is what the first appended frame is shaped to.
Animation::Animation(int kind, const QString &name, QObject *parent)
    : QObject(parent)
    , _kind(kind)
    , _id(QUuid::createUuid())
    , _name(name)
    , _size(1, 1)
{
}

QPointer<AnimationFrame> Animation::frame(int index) const
{
    if (_frames.isEmpty())
        return {};
    // An out-of-range index falls back to frame 0 rather than null: frame(5) on three frames gives
    // the first.
    if (index < 0 || index >= _frames.size())
        index = 0;
    return _frames.at(index);
}

AnimationFrame *Animation::appendFrame()
{
    auto *frame = new AnimationFrame(this);
    // The frame is shaped before it is indexed: in a 3 by 2 animation it starts as two rows of
    // three empty cells.
    frame->setSize(_size);
    _frames.append(frame);
    // The index is the position just appended: with two frames already, the new one is recorded as
    // 2.
    _frameIndexes.insert(frame, int(_frames.size()) - 1);
    // Every edit of the frame reaches frameEdited, which looks the frame up in _frameIndexes.
    connect(frame, &AnimationFrame::frameChanged, this, &Animation::frameEdited);
    return frame;
}

QPointer<AnimationFrame> Animation::addFrame()
{
    QPointer<AnimationFrame> frame = appendFrame();
    Q_EMIT contentChanged();
    return frame;
}

void Animation::removeFrame(int index)
{
    if (index < 0 || index >= _frames.size())
        return;
    // Every later frame shifts down one place, so the hash is rebuilt rather than patched.
    delete _frames.takeAt(index).data();
    indexFrames();
    if (_frames.isEmpty())
        appendFrame();
    // Index 0 because the removed position may no longer exist; emitted only after the replacement
    // frame, if any, has been appended.
    Q_EMIT frameChanged(0);
    Q_EMIT contentChanged();
}

void Animation::clearFrames()
{
    // The list is swapped out first, so _frames is already empty while the old frames are deleted.
    // No signal is emitted; callers announce the change.
    const auto frames = std::exchange(_frames, {});
    _frameIndexes.clear();
    for (const auto &frame : frames)
        delete frame.data();
}

void Animation::indexFrames()
{
    _frameIndexes.clear();
    for (qsizetype i = 0; i < _frames.size(); ++i) {
        // A frame deleted elsewhere leaves a null QPointer that stays in _frames but gets no
        // index.
        if (_frames.at(i))
            _frameIndexes.insert(_frames.at(i), int(i));
    }
}

template<typename Change>
void Animation::renumberCells(const Change &change)
{
    // A cell kept for an undo is stood in for by what it shows: it keeps
    // showing that, whatever the list does, so that the picture at any set of
    // applied steps is the same however it was reached.
    for (const auto &frame : std::as_const(_frames)) {
        if (!frame)
            continue;
        const QUuid id = frame->id();
        for (qsizetype r = 0; r < frame->_rows.size(); ++r) {
            AnimationFrame::Row &row = frame->_rows[r];
            for (qsizetype c = 0; c < row.size(); ++c) {
                // A withheld cell keeps its index as it is.
                if (holdsCell(id, int(r), int(c)))
                    continue;
                row[c].index = change(row.at(c).index);
            }
        }
    }
}

void Animation::swapIndices(int first, int second)
{
    // swapIndices(2, 5) turns 2 into 5 and 5 into 2; 3 stays 3.
    renumberCells([first, second](int index) { return index == first ? second : index == second ? first : index; });
}

void Animation::removeIndex(int index)
{
    // removeIndex(4) turns 4 into 0, 7 into 6, and leaves 3 as it is.
    renumberCells([index](int cell) { return cell == index ? 0 : cell > index ? cell - 1 : cell; });
}

void Animation::renumber(const IndexChange &change)
{
    // Any negative answer from forward becomes 0.
    renumberCells([&change](int index) { return std::max(change.forward(index), 0); });
}

void Animation::copyFrom(const Animation *other, bool keepFrameIds)
{
    // Copying onto itself would clear the frames it is about to copy.
    if (!other || other == this)
        return;
    clearFrames();
    // Set before the appends, so each new frame is shaped to it before its rows are overwritten by
    // the source's; a ragged source grid is copied ragged. No sizeChanged is emitted.
    _size = other->_size;
    for (const auto &source : other->_frames) {
        if (!source)
            continue;
        AnimationFrame *frame = appendFrame();
        // Otherwise each copy keeps the fresh id its constructor made.
        if (keepFrameIds)
            frame->setId(source->id());
        frame->_rows = source->_rows;
    }
}

Animation::State Animation::state() const
{
    State state;
    state.size = _size;
    state.delay = _delay;
    state.frames.reserve(_frames.size());
    for (const auto &frame : _frames) {
        // Null frames are left out, so a restored animation has only live frames.
        if (frame)
            state.frames.append(FrameState{frame->id(), frame->_rows});
    }
    return state;
}

void Animation::restore(const State &state)
{
    clearFrames();
    _size = state.size;
    _delay = state.delay;
    for (const FrameState &saved : state.frames) {
        AnimationFrame *frame = appendFrame();
        // Restoring the ids lets withheld cells and State::cellAt, which name frames by id, find
        // these frames again.
        frame->setId(saved.id);
        frame->_rows = saved.cells;
    }
    // _size was set directly, so the signal is sent by hand; all three are emitted even when
    // nothing differs.
    Q_EMIT sizeChanged(_size);
    Q_EMIT frameChanged(0);
    Q_EMIT contentChanged();
}

AnimationFrame::Cell *Animation::State::cellAt(const QUuid &frame, int row, int column)
{
    for (FrameState &state : frames) {
        // The first frame state with that id answers; an unknown id or a place outside its grid
        // gives null.
        if (state.id != frame)
            continue;
        if (row < 0 || row >= state.cells.size() || column < 0 || column >= state.cells.at(row).size())
            return nullptr;
        return &state.cells[row][column];
    }
    return nullptr;
}


void Animation::withholdCells(const QList<WithheldCell> &cells)
{
    if (cells.isEmpty())
        return;
    // By place, in one pass: a deletion may take every cell of every frame.
    QHash<CellPlace, qsizetype> latest;
    latest.reserve(cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i)
        latest.insert({cells.at(i).frame, cells.at(i).row, cells.at(i).column}, i);
    if (!_withheldCells.isEmpty()) {
        // Anything already kept at one of these places is dropped, so no place is kept twice.
        _withheldCells.removeIf([&latest](const WithheldCell &kept) {
            return latest.contains({kept.frame, kept.row, kept.column});
        });
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const WithheldCell &cell = cells.at(i);
        if (latest.value({cell.frame, cell.row, cell.column}) != i)
            continue;
        _withheldCells.append(cell);
        _withheldPlaces.insert({cell.frame, cell.row, cell.column});
    }
}

QImage Animation::thumbnail(const QSize &size) const
{
    if (size.isEmpty())
        return {};
    // Drawn at full size, then scaled with nearest-neighbour sampling.
    const QImage image = frameImage(0);
    if (image.isNull())
        return {};
    return image.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
}

QSize Animation::thumbnailSize(const QSize &size) const
{
    const int cell = cellSize();
    // The product is formed in 64 bits and clamped to INT_MAX, so a huge grid cannot wrap to a
    // negative int.
    const qint64 width = qint64(_size.width()) * cell;
    const qint64 height = qint64(_size.height()) * cell;
    if (size.isEmpty() || !frame(0) || width <= 0 || height <= 0)
        return {};
    // 10 by 4 cells of 8 pixels give 80 by 32; scaled into 40 by 40 that is 40 by 16.
    const QSize scaled = QSize(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)))
                             .scaled(size, Qt::KeepAspectRatio);
    // As QImage::scaled, which never makes a side shorter than one pixel.
    return scaled.expandedTo(QSize(1, 1));
}

QImage Animation::cellImage(const AnimationFrame::Cell &) const
{
    // With a null picture per cell, frameImage in the base class yields a fully transparent image.
    return {};
}

QImage Animation::frameImage(int index) const
{
    const QPointer<AnimationFrame> frame = this->frame(index);
    const int cell = cellSize();
    const qint64 width = qint64(_size.width()) * cell;
    const qint64 height = qint64(_size.height()) * cell;
    if (!frame || width <= 0 || height <= 0)
        return {};
    // QImage refuses sizes it cannot hold and comes back null.
    QImage image(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int row = 0; row < _size.height(); ++row) {
        for (int column = 0; column < _size.width(); ++column) {
            // frame->cell answers an empty cell where a short or ragged grid has none.
            const QImage picture = cellImage(frame->cell(row, column));
            if (!picture.isNull())
                painter.drawImage(QPoint(column * cell, row * cell), picture);
        }
    }
    return image;
}

void Animation::setName(const QString &name)
{
    // An unchanged name sends no signal.
    if (name == _name)
        return;
    _name = name;
    Q_EMIT nameChanged(_name);
}

void Animation::setWidth(int width)
{
    setSize(QSize(width, _size.height()));
}

void Animation::setHeight(int height)
{
    setSize(QSize(_size.width(), height));
}

void Animation::setSize(QSize size)
{
    // A negative dimension from a damaged file means no cells, not a broken grid.
    size = QSize(std::max(0, size.width()), std::max(0, size.height()));
    // setSize(QSize(-3, 5)) becomes 0 by 5 here.
    if (size == _size)
        return;
    _size = size;
    for (const auto &frame : std::as_const(_frames)) {
        if (frame)
            frame->setSize(_size);
    }
    Q_EMIT sizeChanged(_size);
}

void Animation::setDelay(int delay)
{
    if (delay == _delay)
        return;
    _delay = delay;
    Q_EMIT delayChanged(_delay);
}

void Animation::frameEdited()
{
    auto *frame = qobject_cast<AnimationFrame *>(sender());
    if (!frame)
        return;
    // A frame missing from the hash reports -1.
    Q_EMIT frameChanged(_frameIndexes.value(frame, -1));
}
