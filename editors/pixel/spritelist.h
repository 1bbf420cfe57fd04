#pragma once

#include "model/spritebank.h"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QMimeData;

namespace SpriteEditor {

// The strip of a sprite bank's sprites, in rows that fill the width, followed
// by an add cell. It picks the current sprite and asks its owner to add,
// delete, clear, copy and move sprites; only pasting writes a sprite itself,
// and reports it for undo.
class SpriteList : public QWidget
{
    Q_OBJECT

public:
    // Drag record: the dragged sprite's index as one big-endian qint32.
    static constexpr const char *MimeType = "lumivex/sprite-drag-anim";

    explicit SpriteList(QWidget *parent = nullptr);

    void setSprites(QPointer<SpriteBank> sprites);
    QPointer<SpriteBank> sprites() const { return _sprites; }
    void setCurrentIndex(int index);
    int currentIndex() const { return _currentIndex; }
    int indexAt(QPoint point) const;
    bool isValidIndex(int index) const;
    int cellSize() const { return 16 * _zoom; }
    // The top-left corner of cell k (k = count is the add cell).
    QPoint cellPosition(int index) const;
    QMenu *menu() { return &_menu; }

    static QByteArray dragRecord(int index);
    // False for a record that is not exactly one qint32.
    static bool readDragRecord(const QByteArray &bytes, int &index);

    // What a drop does: a drag that began on this list from a sprite onto a
    // sprite moves it (no modifier) or copies it (Shift) onto the sprite at
    // target. Others do nothing.
    void dropSprite(const QObject *source, const QMimeData *data, int target, Qt::KeyboardModifiers modifiers);

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void indexChanged(int index);
    void addSprite();
    void deleteRequested(int index);
    void clearRequested(int index);
    void copySprite(int source, int dest);
    void moveSprite(int source, int dest);
    // The list wrote a sprite itself (a paste); the owner records the undo step.
    void spriteEdited(QString text, int index, QImage before, QImage after);

private Q_SLOTS:
    void copyImage();
    void pasteImage();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QPixmap addCellIcon(int size) const;
    int columns() const;
    int margin() const;
    void fitToWidth();
    // One sprite's pixels changed: only its cell is painted again.
    void updateSprite(int index);
    // False when the clipboard holds nothing to paste.
    bool writePastedImage(int target);

    QPointer<SpriteBank> _sprites;
    int _zoom = 3;
    int _currentIndex = 0;
    int _dropTarget = -1;
    int _hoverIndex = -1;
    QPoint _pressPosition;
    Qt::MouseButtons _pressButtons;
    QIcon _addIcon;
    QMenu _menu;
    QMetaObject::Connection _countConnection;
    QMetaObject::Connection _imageConnection;
};

} // namespace SpriteEditor
