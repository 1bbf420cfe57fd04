/*
 * Keeps the Map Objects dock in step with the active tile set: the combo box lists the tile set's
 * live block sets, and the list below shows the animated blocks of the chosen set. setTileSet and
 * the project's blocksCreated signal lead to fill, which rebuilds _listed and the combo items
 * together so that item i and entry i are the same block set, and reconnects each set's signals
 * with its index captured. Choosing an item runs changeList, which refills the block list, while
 * relist and followBlockSet change as little as they can so the chosen block survives. A chosen
 * block is re-emitted as selectedItemChanged.
 */
#include "blockselectorwindow.h"

#include "animationlistwidget.h"

#include "model/mapobjects.h"
#include "model/project.h"
#include "model/tileanimation.h"
#include "model/tileset.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

BlockSelectorWindow::BlockSelectorWindow(QWidget *parent)
    : DockWidget(parent)
    , _page(new QWidget(this))
{
    setWindowTitle(QStringLiteral("Map Objects"));
    setMessage(QStringLiteral("No tile active tile set"));
    setObjectName(QStringLiteral("TileListWindow"));

    _blockSets = new QComboBox(_page);
    _animations = new AnimationEditor::AnimationListWidget(0, _page);
    auto *layout = new QVBoxLayout(_page);
    layout->addWidget(_blockSets);
    layout->addWidget(_animations);
    setContentWidget(_page);
    setActive(false);

    // Every change of combo index refills the block list, including the changes that clear and
    // addItem cause while signals are not blocked.
    connect(_blockSets, &QComboBox::currentIndexChanged, this, &BlockSelectorWindow::changeList);
    connect(_animations, &AnimationEditor::AnimationListWidget::selectedItemChanged, this,
            &BlockSelectorWindow::selectionChanged);
}

BlockSelectorWindow::~BlockSelectorWindow()
{
    disconnectAll();
    disconnect(_projectConnection);
}

void BlockSelectorWindow::setProject(QPointer<Project> project)
{
    // Only one project is followed: the old connection is dropped first, and a null project leaves
    // none.
    disconnect(_projectConnection);
    _project = project;
    if (!_project)
        return;
    _projectConnection = connect(_project, &Project::blocksCreated, this,
                                 [this](QPointer<MapObjects> blockSet) {
                                     // A new block set of any other tile set leaves the list
                                     // alone.
                                     if (_tileSet && blockSet && blockSet->tileSet() == _tileSet)
                                         relist();
                                 });
}

QPointer<MapObjects> BlockSelectorWindow::currentBlockSet() const
{
    return _blockSets ? _listed.value(_blockSets->currentIndex()) : nullptr;
}

QPointer<TileAnimation> BlockSelectorWindow::currentBlock() const
{
    return _animations ? qobject_cast<TileAnimation *>(_animations->currentAnimation()) : nullptr;
}

void BlockSelectorWindow::setTileSet(QPointer<TileSet> tileSet)
{
    // Every map tab made current hands its tile set here: listing it afresh
    // would forget the block chosen for placing.
    if (tileSet && tileSet == _tileSet) {
        relist();
        return;
    }
    // A different tile set, or null: fill(nullptr) runs with signals on, so the first block set
    // becomes current and lists its blocks, and a null tile set also deactivates the dock.
    disconnectAll();
    _tileSet = tileSet;
    if (_blockSets)
        _blockSets->clear();
    _listed.clear();
    fill(nullptr);
}

void BlockSelectorWindow::relist()
{
    // The shown list is rebuilt only when another block set takes the current
    // one's place, so that the map keeps the block it was about to place.
    const QPointer<MapObjects> current = currentBlockSet();
    // fill blocks the combo box's signals while it keeps a set, so clearing and refilling do not
    // reach changeList.
    fill(current);
    // A kept set that was deleted gives indexOf -1, so item 0 becomes current, and its blocks are
    // listed here by hand because the signal was blocked. With no current set, fill ran unblocked
    // and addItem has already listed them.
    if (current && currentBlockSet() != current)
        changeList(_blockSets ? _blockSets->currentIndex() : -1);
}

void BlockSelectorWindow::fill(QPointer<MapObjects> keep)
{
    // Each lambda made below captures an index into _listed, and old ones would point at the wrong
    // items after the rebuild.
    disconnectAll();
    if (!_blockSets)
        return;
    {
        // While keeping a block set, the index moves only once it is known.
        QSignalBlocker blocker(keep ? _blockSets.data() : nullptr);
        // Without keep the blocker holds null and blocks nothing.
        _blockSets->clear();
        _listed.clear();
        if (_tileSet) {
            _blockSetConnections.append(connect(_tileSet, &QObject::destroyed, this,
                                                [this] { setTileSet(nullptr); }));
            // Entries of deleted block sets are skipped: item i is live entry i.
            for (const QPointer<MapObjects> &blockSet : _tileSet->blockSets()) {
                if (blockSet)
                    addBlockSet(blockSet);
            }
        }
        if (keep)
            _blockSets->setCurrentIndex(std::max(int(_listed.indexOf(keep)), 0));
    }
    if (!_tileSet) {
        changeList(-1);
        setActive(false);
        setWindowTitle(QStringLiteral("Map Objects"));
        return;
    }
    setActive(true);
    setWindowTitle(QStringLiteral("Map Objects: %1").arg(_tileSet->name()));
}

void BlockSelectorWindow::addBlockSet(QPointer<MapObjects> blockSet)
{
    // The index is taken before appending, so it is this set's position in both _listed and the
    // combo box.
    const int index = int(_listed.size());
    _listed.append(blockSet);
    // Only the set on show is followed; other sets are read afresh by changeList when they become
    // current.
    _blockSetConnections.append(connect(blockSet, &MapObjects::animationsChanged, this, [this, index] {
        if (_blockSets && _blockSets->currentIndex() == index)
            followBlockSet(index);
    }));
    _blockSetConnections.append(
        connect(blockSet, &MapObjects::nameChanged, this, [this, index](const QString &name) {
            if (_blockSets)
                _blockSets->setItemText(index, name);
        }));
    // relist rebuilds the list without the deleted set and keeps the current set if it survives.
    _blockSetConnections.append(connect(blockSet, &QObject::destroyed, this, [this] { relist(); }));
    // The first item becomes current, which lists its blocks.
    _blockSets->addItem(blockSet->name());
}

void BlockSelectorWindow::changeList(int index)
{
    if (!_animations)
        return;
    // Cleared first, so an invalid index or a deleted set leaves the list empty rather than stale.
    _animations->clear();
    if (!_tileSet || index < 0 || index >= _listed.size())
        return;
    const QPointer<MapObjects> blockSet = _listed.at(index);
    if (!blockSet)
        return;
    QList<QPointer<Animation>> animations;
    for (const QPointer<TileAnimation> &animation : blockSet->animations()) {
        if (animation)
            animations.append(animation.data());
    }
    _animations->setAnimations(animations);
}

void BlockSelectorWindow::followBlockSet(int index)
{
    const QPointer<MapObjects> blockSet = _listed.value(index);
    if (!_animations || !_tileSet || !blockSet)
        return;
    // Blocks are matched by id: those on both sides stay in place, so the chosen block stays
    // chosen.
    for (const QUuid &id : _animations->animationIds()) {
        if (!blockSet->animation(id))
            _animations->removeAnimationUnchosen(id);
    }
    for (const QPointer<TileAnimation> &animation : blockSet->animations()) {
        if (animation && !_animations->findItem(animation->id()))
            _animations->addAnimation(animation, false);
    }
}

void BlockSelectorWindow::disconnectAll()
{
    for (const QMetaObject::Connection &connection : std::as_const(_blockSetConnections))
        disconnect(connection);
    _blockSetConnections.clear();
}

void BlockSelectorWindow::selectionChanged(Animation *animation)
{
    // qobject_cast gives null when nothing is selected or the selection is not a TileAnimation.
    Q_EMIT selectedItemChanged(QPointer<TileAnimation>(qobject_cast<TileAnimation *>(animation)));
}

QComboBox *BlockSelectorWindow::blockSetBox() const
{
    return _blockSets;
}

AnimationEditor::AnimationListWidget *BlockSelectorWindow::animationList() const
{
    return _animations;
}
