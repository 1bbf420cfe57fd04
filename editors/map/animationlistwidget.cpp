/*
 * Lists animations as items kept in text order and reports which one is current. Each animation is
 * held by id in _animations beside its item in _items, and the item stores that id under
 * Qt::UserRole, so the current item leads back to whatever object is held under its id. New items
 * go to their row by binary search; an animation's change signals refresh its item and queue it in
 * _renamed when its text changed, and sortRenamed, run by addAnimation, puts queued items back in
 * order. Thumbnails are drawn lazily by ThumbnailIconEngine. The optional buttons and context menu
 * only emit requests for the owner.
 */
#include "animationlistwidget.h"

#include "model/animation.h"
#include "widgets/themediconengine.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace AnimationEditor {

namespace {

// An animation's thumbnail, drawn the first time the view asks for it: a list
// of thousands of blocks draws only the few icons on screen. Its size is known
// without drawing, so the items are laid out as if every icon were drawn. A
// changed picture gets a fresh engine.
class ThumbnailIconEngine final : public QIconEngine
{
public:
    // The shown size is asked of the animation at once, which is why animation must not be null
    // here, though it may be destroyed later.
    ThumbnailIconEngine(Animation *animation, QSize size)
        : _animation(animation)
        , _size(size)
        , _shownSize(animation->thumbnailSize(size))
    {
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // Fits the shown size into the requested one keeping its aspect ratio and never enlarging
        // it: a 64x32 thumbnail asked for at 32x32 gives 32x16, and asked for at 128x128 stays
        // 64x32.
        return _shownSize.scaled(size.boundedTo(_shownSize), Qt::KeepAspectRatio);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The size is divided by scale because this QIcon::pixmap overload takes a logical size
        // with the device pixel ratio given apart.
        return drawn().pixmap(size / scale, scale, mode, state);
    }
    // A thumbnail of empty size makes the icon null, which is known without drawing.
    bool isNull() override { return _shownSize.isEmpty(); }
    QString key() const override { return QStringLiteral("ThumbnailIconEngine"); }
    QIconEngine *clone() const override { return new ThumbnailIconEngine(*this); }

private:
    // The icon the item would hold had it been drawn up front.
    const QIcon &drawn()
    {
        // Drawn on first use and then kept; the engine never redraws, so a changed picture needs a
        // new engine.
        if (_icon.isNull() && _animation)
            _icon = QIcon(QPixmap::fromImage(_animation->thumbnail(_size)));
        return _icon;
    }

    QPointer<Animation> _animation;
    QSize _size;
    QSize _shownSize;
    QIcon _icon;
};

// Used both by the binary search and by the full sort of setAnimations, so it has to order texts
// as sortItems does, or a list sorted one way would mislead the search of the other.
bool lessText(const QString &left, const QString &right)
{
    // As QListWidgetItem::operator< compares display texts.
    return QString::compare(left, right, Qt::CaseSensitive) < 0;
}

} // namespace

void AnimationItemList::focusInEvent(QFocusEvent *event)
{
    // With an item already current, or with real mouse focus, the view chooses no item, so the
    // event goes through unchanged.
    if (currentItem() || event->reason() == Qt::MouseFocusReason) {
        QListWidget::focusInEvent(event);
        return;
    }
    // The view picks no item for focus that comes from a click; everything
    // else it does on focus (repaint, input method) still has to happen.
    QFocusEvent asClick(QEvent::FocusIn, Qt::MouseFocusReason);
    QListWidget::focusInEvent(&asClick);
}

// options is a set of flags: Buttons adds the add and delete buttons, ContextMenu the menu,
// FrameDetails a second line of item text.
AnimationListWidget::AnimationListWidget(int options, QWidget *parent)
    : QWidget(parent)
    , _options(options)
    , _list(this)
    , _contextMenu(this)
{
    setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (_options & Buttons) {
        auto makeButton = [this](const QString &icon, const QString &toolTip) {
            auto *button = new QPushButton(this);
            button->setIcon(themedIcon(icon));
            button->setIconSize(QSize(32, 32));
            button->setFixedSize(32, 32);
            button->setToolTip(toolTip);
            return button;
        };
        _addButton = makeButton(QStringLiteral(":/NewIcon"), QStringLiteral("Add a new animation"));
        _deleteButton = makeButton(QStringLiteral(":/Trashcan"),
                                   QStringLiteral("Delete the selected animation"));
        // Nothing is current yet; currentItemChanged keeps this enabled state in step from here
        // on.
        _deleteButton->setEnabled(false);
        connect(_addButton, &QPushButton::clicked, this, &AnimationListWidget::addRequested);
        connect(_deleteButton, &QPushButton::clicked, this, &AnimationListWidget::removeRequested);

        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(2);
        buttons->addWidget(_addButton);
        buttons->addWidget(_deleteButton);
        // The large stretch takes all spare width, keeping both buttons at the left.
        buttons->addStretch(10000);
        layout->addLayout(buttons);
    }

    if (_options & ContextMenu) {
        connect(_contextMenu.addAction(QStringLiteral("Add")), &QAction::triggered, this,
                &AnimationListWidget::addRequested);
        connect(_contextMenu.addAction(QStringLiteral("Delete")), &QAction::triggered, this,
                &AnimationListWidget::removeRequested);
        // Clone carries the current animation itself and is not emitted when none is current; Add
        // and Delete leave the owner to read the current item.
        connect(_contextMenu.addAction(QStringLiteral("Clone")), &QAction::triggered, this, [this] {
            if (Animation *animation = currentAnimation())
                Q_EMIT cloneRequested(animation);
        });
        _list.setContextMenuPolicy(Qt::CustomContextMenu);
        connect(&_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            // The requested position is in viewport coordinates, hence the mapping through the
            // viewport.
            _contextMenu.exec(_list.viewport()->mapToGlobal(pos));
        });
    }

    // The thumbnail engines are made at this size, read back through _list.iconSize() in
    // showAnimation.
    _list.setIconSize(QSize(IconSize, IconSize));
    layout->addWidget(&_list);
    // Every change of the current item, including to none, reaches currentItemChanged.
    connect(&_list, &QListWidget::currentItemChanged, this, &AnimationListWidget::currentItemChanged);
}

AnimationListWidget::~AnimationListWidget()
{
    // The list goes before the base class: no current-item signal may reach a
    // half-destroyed widget.
    _list.blockSignals(true);
}

// A null animation is ignored. An item already held for the id is refreshed in place, and queued
// for re-sorting if its text changed; a new item gets its text and icon and is inserted at its
// sorted row after sortRenamed, so the binary search sees a sorted list.
void AnimationListWidget::addAnimation(Animation *animation, bool select)
{
    if (!animation)
        return;
    const QUuid id = animation->id();
    // A replaced object under the same id must not keep updating the item.
    if (const QPointer<Animation> previous = _animations.value(id); previous && previous != animation)
        previous->disconnect(this);
    _animations.insert(id, animation);
    QListWidgetItem *item = findItem(id);
    if (item) {
        updateItem(animation);
    } else {
        item = new QListWidgetItem;
        item->setData(Qt::UserRole, id);
        showAnimation(item, animation);
        _items.insert(id, item);
    }
    // connectAnimation drops the animation's earlier connections to this widget, so adding it
    // again never doubles its updates.
    connectAnimation(animation);
    sortRenamed();
    // Only a new item lacks a list widget; an existing one keeps its row or is moved by
    // sortRenamed.
    if (!item->listWidget())
        _list.insertItem(sortedRow(item->text(), _list.count()), item);
    if (select) {
        _list.setCurrentItem(item);
        // Making it current also emits selectedItemChanged through currentItemChanged.
        _list.scrollToItem(item);
    }
}

void AnimationListWidget::connectAnimation(Animation *animation)
{
    // Dropping every earlier connection first keeps a single set of updates per animation; the
    // guard makes an update skip an animation destroyed before it runs.
    animation->disconnect(this);
    const QPointer<Animation> guard(animation);
    auto update = [this, guard] {
        if (guard)
            updateItem(guard);
    };
    connect(animation, &Animation::nameChanged, this, update);
    connect(animation, &Animation::sizeChanged, this, update);
    connect(animation, &Animation::frameChanged, this, update);
    connect(animation, &Animation::contentChanged, this, update);
}

// Replaces the whole list: clear empties _items, so every non-null animation gets a new item, and
// an id given twice keeps one item showing the last animation with that id. The new items are
// sorted with a stable sort, so equal texts keep the input order, and added in a single pass
// rather than searched for one by one.
void AnimationListWidget::setAnimations(const QList<QPointer<Animation>> &animations)
{
    clear();
    // The items are made and sorted apart and listed once.
    QList<std::pair<QString, QListWidgetItem *>> made;
    for (const QPointer<Animation> &animation : animations) {
        if (!animation)
            continue;
        const QUuid id = animation->id();
        if (const QPointer<Animation> previous = _animations.value(id); previous && previous != animation)
            previous->disconnect(this);
        _animations.insert(id, animation);
        QListWidgetItem *&item = _items[id];
        if (!item) {
            item = new QListWidgetItem;
            item->setData(Qt::UserRole, id);
            made.append({QString(), item});
        }
        showAnimation(item, animation);
        connectAnimation(animation);
    }
    // Texts are read after the loop, so an item shown twice sorts by its final text.
    for (auto &[text, item] : made)
        text = item->text();
    std::stable_sort(made.begin(), made.end(), [](const auto &a, const auto &b) { return lessText(a.first, b.first); });
    for (const auto &entry : std::as_const(made))
        _list.addItem(entry.second);
}

// Returns whether the text changed, which decides if the item needs re-sorting. With FrameDetails
// a three-frame 16x24 animation named Walk reads Walk, then 3 frame(s) [16x24] on the next line.
bool AnimationListWidget::showAnimation(QListWidgetItem *item, Animation *animation) const
{
    const QString name = animation->name();
    const QString text = _options & FrameDetails ? QStringLiteral("%1\n%4 frame(s) [%2x%3]")
                                                       .arg(name)
                                                       .arg(animation->size().width())
                                                       .arg(animation->size().height())
                                                       .arg(animation->frameCount())
                                                 : name;
    const bool renamed = item->text() != text;
    if (renamed)
        item->setText(text);
    item->setToolTip(name);
    // A new engine on every refresh, so a changed picture is drawn afresh instead of showing the
    // old engine's kept thumbnail.
    item->setIcon(QIcon(new ThumbnailIconEngine(animation, _list.iconSize())));
    return renamed;
}

void AnimationListWidget::updateItem(Animation *animation)
{
    if (!animation)
        return;
    QListWidgetItem *item = findItem(animation->id());
    // Only an item already in the list is queued; an item not yet listed gets its row when
    // inserted.
    if (item && showAnimation(item, animation) && item->listWidget())
        _renamed.insert(item);
}

void AnimationListWidget::refreshAll()
{
    // Renamed items found here only wait in _renamed until the next addAnimation sorts them.
    for (const QPointer<Animation> &animation : std::as_const(_animations)) {
        if (animation)
            updateItem(animation);
    }
}

// Searches rows 0 to end - 1, which must already be in lessText order, and returns the row after
// any equal texts, so equal names keep the order they arrived in: with texts A, C, C and text C it
// returns 3.
int AnimationListWidget::sortedRow(const QString &text, int end) const
{
    int low = 0;
    int high = end;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (lessText(text, _list.item(middle)->text()))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void AnimationListWidget::sortRenamed()
{
    if (_renamed.isEmpty())
        return;
    // Many renames at once (a changed palette, say) cost one sort.
    if (_renamed.size() > 16) {
        _renamed.clear();
        _list.sortItems(Qt::AscendingOrder);
        return;
    }
    // Copied out and cleared before any row moves.
    QList<QListWidgetItem *> renamed(_renamed.cbegin(), _renamed.cend());
    _renamed.clear();
    // Taken to the end, the renamed items leave the rows before them sorted;
    // each then goes to its place among those.
    for (QListWidgetItem *item : std::as_const(renamed))
        moveRow(_list.row(item), _list.count() - 1);
    // The rows before sorted are the untouched ones, still in order; each renamed item is searched
    // for among them and then widens that range by one. With 5 rows and 2 renamed, the first is
    // placed among rows 0 to 2, the second among rows 0 to 3.
    int sorted = _list.count() - int(renamed.size());
    for (QListWidgetItem *item : std::as_const(renamed)) {
        moveRow(_list.row(item), sortedRow(item->text(), sorted));
        ++sorted;
    }
}

void AnimationListWidget::moveRow(int from, int to)
{
    // to is the row the item ends at, while the model takes the row it is inserted before, one
    // further for a downward move: moving row 1 to row 3 passes 4.
    if (from == to)
        return;
    // The model's move keeps the current item and the selection where they are.
    _list.model()->moveRow(QModelIndex(), from, QModelIndex(), to > from ? to + 1 : to);
}

// Drops the animation, its item and any queued re-sort of that item; an unknown id deletes
// nothing. Deleting the item also takes it out of the list.
void AnimationListWidget::removeAnimation(const QUuid &id)
{
    if (const QPointer<Animation> animation = _animations.take(id))
        animation->disconnect(this);
    QListWidgetItem *item = _items.take(id);
    _renamed.remove(item);
    delete item;
}

void AnimationListWidget::removeAnimationUnchosen(const QUuid &id)
{
    // By the item's id: the animation itself may be gone already.
    const QListWidgetItem *current = _list.currentItem();
    if (current && current->data(Qt::UserRole).toUuid() == id)
        clearSelection();
    removeAnimation(id);
}

// _list.clear deletes the items _items pointed to, so both maps are emptied alongside it.
void AnimationListWidget::clear()
{
    for (const QPointer<Animation> &animation : std::as_const(_animations)) {
        if (animation)
            animation->disconnect(this);
    }
    _animations.clear();
    _items.clear();
    _renamed.clear();
    _list.clear();
}

void AnimationListWidget::clearSelection()
{
    // When an item was current, this emits the current-item change, so the owner learns that
    // nothing is chosen.
    _list.setCurrentItem(nullptr);
    _list.clearSelection();
}

Animation *AnimationListWidget::currentAnimation() const
{
    const QListWidgetItem *item = _list.currentItem();
    if (!item)
        return nullptr;
    // An id whose animation has been destroyed yields null through its QPointer.
    return _animations.value(item->data(Qt::UserRole).toUuid());
}

QListWidgetItem *AnimationListWidget::findItem(const QUuid &id) const
{
    return _items.value(id);
}

int AnimationListWidget::preferredWidth() const
{
    // Room for a name such as "New Object" beside the icon.
    constexpr int ShortNameCharacters = 12;
    // The width is the larger of the widest item and the icon plus 8 pixels plus twelve average
    // characters, with both frame edges and the vertical scroll bar added, so names fit whether or
    // not the bar shows.
    const int shortItem = IconSize + 8 + _list.fontMetrics().averageCharWidth() * ShortNameCharacters;
    const int items = std::max(_list.sizeHintForColumn(0), shortItem);
    return items + 2 * _list.frameWidth() + _list.verticalScrollBar()->sizeHint().width();
}

// Delete stays enabled only while an item is current; the animation reported is null when no item
// is current or its animation has been destroyed.
void AnimationListWidget::currentItemChanged()
{
    if (_deleteButton)
        _deleteButton->setEnabled(_list.currentItem() != nullptr);
    Q_EMIT selectedItemChanged(currentAnimation());
}

} // namespace AnimationEditor
