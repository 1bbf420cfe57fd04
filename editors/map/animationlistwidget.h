#pragma once

#include <QHash>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

class Animation;
class QPushButton;

namespace AnimationEditor {

// The list of animations. Focus arriving other than by a click (Tab, window
// activation, the context menu closing) must not make an item current: Qt
// would pick the first one, and the owners act on the current animation.
class AnimationItemList final : public QListWidget
{
public:
    explicit AnimationItemList(QWidget *parent = nullptr) : QListWidget(parent) {}

protected:
    void focusInEvent(QFocusEvent *event) override;
};

// Lists the animations of one block set or sprite bank as icons with names and
// keeps the items current while the animations change. It never creates or
// deletes animations: it asks its owner through the request signals. A change
// of one animation costs about what one item costs, however many are listed:
// items are found through an index, placed by a binary search, and their
// icons drawn only once the view shows them.
class AnimationListWidget final : public QWidget
{
    Q_OBJECT

public:
    // Option bits given at construction.
    enum Option {
        Buttons = 1,      // add and delete buttons above the list
        ContextMenu = 2,  // "Add", "Delete" and "Clone" on the list
        FrameDetails = 4, // frame count and size under the name
    };

    static constexpr int IconSize = 48;

    explicit AnimationListWidget(int options, QWidget *parent = nullptr);
    ~AnimationListWidget() override;

    int options() const { return _options; }

    // Lists the animation once: adding an id that is already listed refreshes
    // its item instead of adding a second one. Null is ignored. The list is
    // sorted by item text after each addition; an added item goes after those
    // of an equal text.
    void addAnimation(Animation *animation, bool select);
    // clear, then every live entry in list order, sorted once.
    void setAnimations(const QList<QPointer<Animation>> &animations);
    void updateItem(Animation *animation);
    void refreshAll();
    void removeAnimation(const QUuid &id);
    // The same for a list that offers its choice to a map: when the item was
    // the chosen one, nothing is chosen in its place (Qt would choose a
    // neighbour, which the map would go on placing).
    void removeAnimationUnchosen(const QUuid &id);
    void clear();
    void clearSelection();

    // Null without a current item or when its animation is gone.
    Animation *currentAnimation() const;
    QList<QUuid> animationIds() const { return _animations.keys(); }
    // What the item of that id shows; null for an id not listed or a deleted animation.
    Animation *animation(const QUuid &id) const { return _animations.value(id); }
    QListWidgetItem *findItem(const QUuid &id) const;

    // Wide enough for the widest item, and for an icon and a short name while
    // the list is empty, so that the owner can show the names unclipped.
    int preferredWidth() const;

    QListWidget *list() { return &_list; }
    QMenu *contextMenu() { return &_contextMenu; }

Q_SIGNALS:
    void addRequested();
    void removeRequested();
    void cloneRequested(Animation *animation);
    void selectedItemChanged(Animation *animation);

private:
    void currentItemChanged();
    void connectAnimation(Animation *animation);
    // Text, tool tip and icon of the item; true when its text changed.
    bool showAnimation(QListWidgetItem *item, Animation *animation) const;
    // Where an item of that text goes among the sorted rows [0, end): after
    // every row of an equal text.
    int sortedRow(const QString &text, int end) const;
    // Puts back in order the items renamed since the last addition.
    void sortRenamed();
    // Moves a row keeping the current item, without a current-item signal.
    void moveRow(int from, int to);

    int _options = 0;
    AnimationItemList _list;
    QPointer<QPushButton> _addButton;
    QPointer<QPushButton> _deleteButton;
    QMenu _contextMenu;
    QHash<QUuid, QPointer<Animation>> _animations;
    QHash<QUuid, QListWidgetItem *> _items;
    // Items whose text changed since the list was last sorted: a rename keeps
    // its place until the next addition sorts.
    QSet<QListWidgetItem *> _renamed;
};

} // namespace AnimationEditor
