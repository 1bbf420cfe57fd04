#pragma once

#include "model/tile.h"

#include "widgets/checklist.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPointer>
#include <QSpinBox>
#include <QWidget>

class QStandardItem;

// The game attributes of the tile on the tile editor's canvas: solid edges,
// deadly, collectible, climbable, door, and a value of 0 to 255. Edits go
// straight into the tile, without an undo step.
class TileSheet : public QWidget
{
    Q_OBJECT

public:
    explicit TileSheet(QWidget *parent = nullptr);

    QPointer<Tile> tile() const { return _tile; }
    // Loading the new tile's values writes nothing back into any tile.
    void setTile(QPointer<Tile> tile);
    void setAttribute(const QVariant &bit, bool on);

    QCheckBox *deadly() { return &_deadly; }
    QCheckBox *collectible() { return &_collectible; }
    QCheckBox *climbable() { return &_climbable; }
    QCheckBox *door() { return &_door; }
    QSpinBox *value() { return &_value; }
    CheckList *solidEdges() { return &_solidEdges; }

public Q_SLOTS:
    void updateAttributes(bool state);
    void solidStateChanged(int checked);

private:
    QPointer<Tile> _tile;
    QFormLayout _layout;
    QCheckBox _deadly;
    QCheckBox _collectible;
    QCheckBox _climbable;
    QCheckBox _door;
    QSpinBox _value;
    CheckList _solidEdges;
    QStandardItem *_top = nullptr;
    QStandardItem *_right = nullptr;
    QStandardItem *_bottom = nullptr;
    QStandardItem *_left = nullptr;
    QMetaObject::Connection _valueConnection;
};
