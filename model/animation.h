#pragma once

#include "animationframe.h"
#include "indexversion.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUuid>

#include <utility>

// The shared base of tile animations (kind 0, 8-pixel cells) and sprite
// animations (kind 1, 16-pixel cells). Owns its frames as QObject children.
class Animation : public QObject
{
    Q_OBJECT

public:
    struct FrameState
    {
        QUuid id;
        AnimationFrame::Rows cells;

        bool operator==(const FrameState &) const = default;
    };

    // Undo snapshot. Equal snapshots record no undo step.
    struct State
    {
        QSize size;
        int delay = 0;
        QList<FrameState> frames;

        // The cell at a place of a frame; null where the state has none.
        AnimationFrame::Cell *cellAt(const QUuid &frame, int row, int column);

        bool operator==(const State &) const = default;
    };

    Animation(int kind, const QString &name, QObject *parent = nullptr);

    int kind() const { return _kind; }
    int cellSize() const { return _kind == 1 ? 16 : 8; }

    QUuid id() const { return _id; }
    void setId(const QUuid &id) { _id = id; }

    QString name() const { return _name; }
    QSize size() const { return _size; }
    int delay() const { return _delay; }

    int frameCount() const { return int(_frames.size()); }
    // An index out of range gives frame 0; null when there are no frames.
    QPointer<AnimationFrame> frame(int index) const;
    const QList<QPointer<AnimationFrame>> &frames() const { return _frames; }

    // A new frame of the animation's size, appended without a signal.
    AnimationFrame *appendFrame();
    // appendFrame, then contentChanged.
    QPointer<AnimationFrame> addFrame();
    // Removing the last frame leaves a fresh one, so an animation never runs empty.
    void removeFrame(int index);
    void clearFrames();

    // Renumber cell indices after tiles or sprites moved or were deleted. No signal.
    void swapIndices(int first, int second);
    void removeIndex(int index);
    // Follows one insert, delete or move of the tiles or sprites: a cell whose
    // entry goes shows 0, as a map cell does. No signal.
    void renumber(const IndexChange &change);

    // Replaces the frames by copies of other's, taking its size; name, delay and
    // kind stay. No signal.
    void copyFrom(const Animation *other, bool keepFrameIds);

    State state() const;
    void restore(const State &state);

    // A cell whose sprite a deletion took, kept until an undo brings the
    // sprite back: its index is valid in `version` of the bank's numbering.
    struct WithheldCell
    {
        QUuid frame;
        int row = 0;
        int column = 0;
        AnimationFrame::Cell cell;
        IndexVersion version;

        bool operator==(const WithheldCell &) const = default;
    };
    // Kept for undo only; never saved. A cell withheld again replaces what
    // was kept for it.
    void withholdCells(const QList<WithheldCell> &cells);
    const QList<WithheldCell> &withheldCells() const { return _withheldCells; }
    QList<WithheldCell> takeWithheldCells()
    {
        _withheldPlaces.clear();
        return std::exchange(_withheldCells, {});
    }
    // Whether a cell is kept: then it shows only what stands in for it.
    bool holdsCell(const QUuid &frame, int row, int column) const
    {
        return !_withheldPlaces.isEmpty() && _withheldPlaces.contains({frame, row, column});
    }

    // Frame 0 drawn cell by cell through cellImage() and scaled into size,
    // keeping its aspect ratio. A null image when there is nothing to draw.
    virtual QImage thumbnail(const QSize &size) const;
    // The size thumbnail(size) comes back at, found without drawing it; empty
    // where the thumbnail would be null.
    virtual QSize thumbnailSize(const QSize &size) const;

public Q_SLOTS:
    void setName(const QString &name);
    void setWidth(int width);
    void setHeight(int height);
    void setSize(QSize size);
    void setDelay(int delay);

Q_SIGNALS:
    void nameChanged(QString name);
    void sizeChanged(QSize size);
    void frameChanged(int index);
    void contentChanged();
    void delayChanged(int delay);

protected:
    // The picture of one cell, cellSize() pixels square, for thumbnail() and
    // frameImage(). Subclasses draw their tiles or sprites; the base draws nothing.
    virtual QImage cellImage(const AnimationFrame::Cell &cell) const;

    // Frame index (out of range: frame 0) at full size: the animation's size in
    // cells times cellSize(), transparent, each cell drawn through cellImage().
    // A position missing from a short grid is drawn as an empty cell.
    QImage frameImage(int index) const;

private Q_SLOTS:
    void frameEdited();

private:
    void indexFrames();
    template<typename Change>
    void renumberCells(const Change &change);

    QList<QPointer<AnimationFrame>> _frames;
    // Each frame's place in _frames, so that an edited frame is found at once.
    QHash<const AnimationFrame *, int> _frameIndexes;
    int _kind = 0;
    QUuid _id;
    QString _name;
    QSize _size;
    int _delay = 0;
    QList<WithheldCell> _withheldCells;
    // Where they are, found at once: a block's frames may hold tens of
    // thousands of cells of one tile.
    struct CellPlace
    {
        QUuid frame;
        int row = 0;
        int column = 0;

        bool operator==(const CellPlace &) const = default;
        friend size_t qHash(const CellPlace &place, size_t seed = 0)
        {
            return qHashMulti(seed, place.frame, place.row, place.column);
        }
    };
    QSet<CellPlace> _withheldPlaces;
};
