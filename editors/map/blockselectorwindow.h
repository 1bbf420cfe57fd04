#pragma once

#include "model/tileanimation.h"
#include "widgets/dockwidget.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

class Animation;
class MapObjects;
class Project;
class QComboBox;
class TileSet;

namespace AnimationEditor {
class AnimationListWidget;
}

// The "Map Objects" dock: the block sets of the active tile set in a combo box
// and the animated blocks of the chosen set, from which the map places one.
class BlockSelectorWindow final : public DockWidget
{
    Q_OBJECT

public:
    explicit BlockSelectorWindow(QWidget *parent = nullptr);
    ~BlockSelectorWindow() override;

    QPointer<TileSet> tileSet() const { return _tileSet; }
    // Follows the project's new block sets; deleted ones drop out by themselves.
    void setProject(QPointer<Project> project);
    // Item i of the combo box stands for entry i; only live block sets are listed.
    QList<QPointer<MapObjects>> blockSets() const { return _listed; }
    QPointer<MapObjects> currentBlockSet() const;
    // The block chosen in the list; null when none is.
    QPointer<TileAnimation> currentBlock() const;

    QComboBox *blockSetBox() const;
    AnimationEditor::AnimationListWidget *animationList() const;

Q_SIGNALS:
    void selectedItemChanged(QPointer<TileAnimation> item);

public Q_SLOTS:
    void changeList(int index);
    // The tile set shown already keeps its chosen block.
    void setTileSet(QPointer<TileSet> tileSet);
    void disconnectAll();

private:
    // Lists the tile set's block sets again, keeping keep current when it is
    // still listed and the first one otherwise.
    void fill(QPointer<MapObjects> keep);
    void relist();
    void addBlockSet(QPointer<MapObjects> blockSet);
    // The blocks that came into the shown set or left it, and only those,
    // change the list: the chosen block stays chosen.
    void followBlockSet(int index);
    void selectionChanged(Animation *animation);

    QPointer<TileSet> _tileSet;
    QList<QMetaObject::Connection> _blockSetConnections;
    QPointer<QWidget> _page;
    QPointer<QComboBox> _blockSets;
    QPointer<AnimationEditor::AnimationListWidget> _animations;
    QList<QPointer<MapObjects>> _listed;
    QPointer<Project> _project;
    QMetaObject::Connection _projectConnection;
};
