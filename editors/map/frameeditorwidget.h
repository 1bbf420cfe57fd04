#pragma once

#include "model/animationframe.h"

#include <QImage>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class Animation;
class QAction;
class QMimeData;

namespace AnimationEditor {

// Shows one frame of an animation as a grid of square cells and edits its cells:
// tiles or sprites dropped from the tile picker or the sprite list, the cell
// flags and the palette offset. It knows nothing of tile sets or sprite banks:
// the owner installs the cell pictures and the number of indexes a drop may name.
class FrameEditorWidget final : public QWidget
{
    Q_OBJECT

public:
    using ImageProvider = std::function<QImage(const AnimationFrame::Cell &)>;
    // How many tiles or sprites there are to drop.
    using IndexCount = std::function<int()>;

    explicit FrameEditorWidget(QWidget *parent = nullptr);
    ~FrameEditorWidget() override;

    // Never owned: the owner sets null before it deletes the animation shown.
    void setAnimation(Animation *animation);
    Animation *animation() const { return _animation; }

    void setImageProvider(ImageProvider provider);
    // Without one, a dropped index is only checked for being negative.
    void setIndexCount(IndexCount count);
    // Puts the owner's actions in the cell menu; the owner handles their triggers.
    void setCellActions(QAction *rotated, QAction *flipped, QAction *mirrored);
    QMenu *menu() const { return _menu; }

    int zoom() const { return _zoom; }
    int cellSize() const;

    QPointer<AnimationFrame> currentFrame() const;
    int currentFrameIndex() const { return _currentFrame; }
    void setCurrentFrame(int index);
    void firstFrame();
    void lastFrame();
    void nextFrame();
    void previousFrame();
    void addFrame();
    void deleteFrame();

    // An all-zero cell without a current frame or a selected cell inside the grid.
    AnimationFrame::Cell selectedCell() const;
    QPoint selectedCellPosition() const { return _selectedCell; }
    QPoint dropTarget() const { return _dropTarget; }
    bool isValidCell(int x, int y) const;
    QPoint cellAt(QPointF position) const;
    void selectCell(QPoint cell);

    QString dragMimeType() const;
    void resizeToContents();
    QSize sizeHint() const override;

    // Reads a tile or sprite drag record for this widget's animation kind. False
    // for another format, a record of the wrong length or values out of range.
    bool readDrop(const QMimeData *data, int &index, int &offset) const;

public Q_SLOTS:
    void setRotated(bool rotated);
    void setFlipped(bool flipped);
    void setMirrored(bool mirrored);
    void setOffset(int offset);
    void zoomIn();
    void zoomOut();

Q_SIGNALS:
    void selectedCellChanged(QPoint cell);
    void currentFrameChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyCellActions();
    // The current frame when a cell inside the grid is selected, else null.
    AnimationFrame *editableFrame() const;
    QRect cellRect(QPoint cell) const;

    QPointer<Animation> _animation;
    ImageProvider _imageProvider;
    IndexCount _indexCount;
    int _zoom = 8;
    int _currentFrame = 0;
    QPoint _dropTarget{-1, -1};
    QPoint _selectedCell{-1, -1};
    Qt::MouseButtons _pressedButtons;
    QPointer<QMenu> _menu;
    QPointer<QAction> _rotatedAction;
    QPointer<QAction> _flippedAction;
    QPointer<QAction> _mirroredAction;
};

} // namespace AnimationEditor
