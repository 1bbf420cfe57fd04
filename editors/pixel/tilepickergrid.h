#pragma once

#include "model/tileset.h"

#include <QActionGroup>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMimeData;
class QUndoStack;

// Every tile of a tile set as a grid of enlarged tiles. A click selects the
// map brush tile, a double click opens the tile in the tile editor, a drag
// moves (Shift: copies) a tile within the set or carries it to an animation
// frame, and the context menu clears, copies, pastes, inserts and deletes.
class TilePickerGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *DragFormat = "lumivex/tile-drag-anim";
    using UndoStackLookup = std::function<QUndoStack *(const QUuid &)>;

    explicit TilePickerGrid(QWidget *parent = nullptr);

    // Where "Clear" records its undo step: the stack of the tile set's id.
    // Without one, or when it gives none, a clear is not undoable.
    void setUndoStackLookup(UndoStackLookup lookup);

    QPointer<TileSet> tileSet() const { return _tileSet; }
    void setTileSet(TileSet *tileSet);

    int zoom() const { return _zoom; }
    void setZoom(int zoom);
    QList<QAction *> zoomActions() const { return _zoomActions; }
    int selectedIndex() const { return _selectedIndex; }
    int hoverIndex() const { return _hoverIndex; }

    // Columns and rows for a width; never fewer than one column.
    QSize gridSize(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    int indexAt(QPoint position) const;

    // The drag record: tile index and its palette offset, big-endian qint32 each.
    static QByteArray dragRecord(int index, int offset);
    // False for data without the record or a record of the wrong size.
    static bool readDragRecord(const QMimeData *data, int &index, int &offset);

    // What a drop does: only a drag that began on this grid moves the pressed
    // tile onto the tile at position, or copies it with exactly Shift held.
    // Returns whether the tile set was asked to change.
    bool dropTile(const QMimeData *data, const QObject *source, QPoint position,
                  Qt::KeyboardModifiers modifiers);

    QMenu *contextMenu() { return &_menu; }
    int clickedIndex() const { return _clickedIndex; }
    int copySource() const { return _copySource; }

public Q_SLOTS:
    void setSelectedIndex(int index);

Q_SIGNALS:
    void selectedIndexChanged(int index);
    // The tile's number counted from 1, like the tile editor's.
    void itemDoubleClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void fitToContents();
    // The selection and the copied tile follow the set's numbering, as map
    // cells do; one whose tile is deleted is dropped.
    void followTileSet();
    void clearTile(int index);
    bool acceptsDrag(const QMimeData *data, const QObject *source) const;

    QPointer<TileSet> _tileSet;
    QMenu _menu;
    QActionGroup _zoomGroup;
    QList<QAction *> _zoomActions;
    int _zoom = 6;
    int _hoverIndex = -1;
    int _selectedIndex = -1;
    int _dropTarget = -1;
    int _clickedIndex = -1;
    int _copySource = -1;
    // The numbering of the set the selection and the copied tile were taken at.
    IndexVersion _version;
    Qt::MouseButtons _pressedButtons;
    QPoint _pressPosition;
    UndoStackLookup _undoStackLookup;
};
