#include "animationlistwidget.h"

#include "model/animation.h"
#include "widgets/themediconengine.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace AnimationEditor {

void AnimationItemList::focusInEvent(QFocusEvent *event)
{
    if (currentItem() || event->reason() == Qt::MouseFocusReason) {
        QListWidget::focusInEvent(event);
        return;
    }
    // The view picks no item for focus that comes from a click; everything
    // else it does on focus (repaint, input method) still has to happen.
    QFocusEvent asClick(QEvent::FocusIn, Qt::MouseFocusReason);
    QListWidget::focusInEvent(&asClick);
}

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
        _deleteButton->setEnabled(false);
        connect(_addButton, &QPushButton::clicked, this, &AnimationListWidget::addRequested);
        connect(_deleteButton, &QPushButton::clicked, this, &AnimationListWidget::removeRequested);

        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(2);
        buttons->addWidget(_addButton);
        buttons->addWidget(_deleteButton);
        buttons->addStretch(10000);
        layout->addLayout(buttons);
    }

    if (_options & ContextMenu) {
        connect(_contextMenu.addAction(QStringLiteral("Add")), &QAction::triggered, this,
                &AnimationListWidget::addRequested);
        connect(_contextMenu.addAction(QStringLiteral("Delete")), &QAction::triggered, this,
                &AnimationListWidget::removeRequested);
        connect(_contextMenu.addAction(QStringLiteral("Clone")), &QAction::triggered, this, [this] {
            if (Animation *animation = currentAnimation())
                Q_EMIT cloneRequested(animation);
        });
        _list.setContextMenuPolicy(Qt::CustomContextMenu);
        connect(&_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            _contextMenu.exec(_list.viewport()->mapToGlobal(pos));
        });
    }

    _list.setIconSize(QSize(IconSize, IconSize));
    layout->addWidget(&_list);
    connect(&_list, &QListWidget::currentItemChanged, this, &AnimationListWidget::currentItemChanged);
}

AnimationListWidget::~AnimationListWidget()
{
    // The list goes before the base class: no current-item signal may reach a
    // half-destroyed widget.
    _list.blockSignals(true);
}

void AnimationListWidget::addAnimation(Animation *animation, bool select)
{
    if (!animation)
        return;
    const QUuid id = animation->id();
    QListWidgetItem *item = findItem(id);
    if (!item) {
        item = new QListWidgetItem;
        item->setData(Qt::UserRole, id);
        _list.addItem(item);
    }
    // A replaced object under the same id must not keep updating the item.
    if (const QPointer<Animation> previous = _animations.value(id); previous && previous != animation)
        previous->disconnect(this);
    _animations.insert(id, animation);
    updateItem(animation);
    connectAnimation(animation);
    _list.sortItems(Qt::AscendingOrder);
    if (select) {
        _list.setCurrentItem(item);
        _list.scrollToItem(item);
    }
}

void AnimationListWidget::connectAnimation(Animation *animation)
{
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

void AnimationListWidget::setAnimations(const QList<QPointer<Animation>> &animations)
{
    clear();
    for (const QPointer<Animation> &animation : animations) {
        if (animation)
            addAnimation(animation, false);
    }
}

void AnimationListWidget::updateItem(Animation *animation)
{
    if (!animation)
        return;
    QListWidgetItem *item = findItem(animation->id());
    if (!item)
        return;
    const QString name = animation->name();
    if (_options & FrameDetails) {
        const QSize size = animation->size();
        item->setText(QStringLiteral("%1\n%4 frame(s) [%2x%3]")
                          .arg(name)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(animation->frameCount()));
    } else {
        item->setText(name);
    }
    item->setToolTip(name);
    item->setIcon(QIcon(QPixmap::fromImage(animation->thumbnail(_list.iconSize()))));
}

void AnimationListWidget::refreshAll()
{
    for (const QPointer<Animation> &animation : std::as_const(_animations)) {
        if (animation)
            updateItem(animation);
    }
}

void AnimationListWidget::removeAnimation(const QUuid &id)
{
    if (const QPointer<Animation> animation = _animations.take(id))
        animation->disconnect(this);
    delete findItem(id);
}

void AnimationListWidget::clear()
{
    for (const QPointer<Animation> &animation : std::as_const(_animations)) {
        if (animation)
            animation->disconnect(this);
    }
    _animations.clear();
    _list.clear();
}

void AnimationListWidget::clearSelection()
{
    _list.setCurrentItem(nullptr);
    _list.clearSelection();
}

Animation *AnimationListWidget::currentAnimation() const
{
    const QListWidgetItem *item = _list.currentItem();
    if (!item)
        return nullptr;
    return _animations.value(item->data(Qt::UserRole).toUuid());
}

QListWidgetItem *AnimationListWidget::findItem(const QUuid &id) const
{
    for (int row = 0; row < _list.count(); ++row) {
        QListWidgetItem *item = _list.item(row);
        if (item->data(Qt::UserRole).toUuid() == id)
            return item;
    }
    return nullptr;
}

int AnimationListWidget::preferredWidth() const
{
    // Room for a name such as "New Object" beside the icon.
    constexpr int ShortNameCharacters = 12;
    const int shortItem = IconSize + 8 + _list.fontMetrics().averageCharWidth() * ShortNameCharacters;
    const int items = std::max(_list.sizeHintForColumn(0), shortItem);
    return items + 2 * _list.frameWidth() + _list.verticalScrollBar()->sizeHint().width();
}

void AnimationListWidget::currentItemChanged()
{
    if (_deleteButton)
        _deleteButton->setEnabled(_list.currentItem() != nullptr);
    Q_EMIT selectedItemChanged(currentAnimation());
}

} // namespace AnimationEditor
