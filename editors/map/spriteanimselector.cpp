#include "spriteanimselector.h"

#include "animationlistwidget.h"
#include "spritelistmodel.h"

#include "model/palette.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Draws an item as the icon mode does: its icon centred over its text.
class IconOverText final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->decorationAlignment = Qt::AlignCenter;
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    }
};

} // namespace

SpriteAnimSelector::SpriteAnimSelector(QWidget *parent)
    : QWidget(parent)
    , _bankBox(new QComboBox(this))
    , _animationsLabel(new QLabel(QStringLiteral("Animations"), this))
    , _animationList(new AnimationEditor::AnimationListWidget(0, this))
    , _messageLabel(new QLabel(this))
    , _spritesLabel(new QLabel(QStringLiteral("Sprites"), this))
    , _spriteList(new QListView(this))
    , _sprites(new SpriteListModel(QSize(32, 32), this))
{
    setContentsMargins(0, 0, 0, 0);
    _bankBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _messageLabel->setWordWrap(true);
    _messageLabel->setAlignment(Qt::AlignCenter);
    _spriteList->setObjectName(QStringLiteral("sprites"));
    // Rows that wrap, drawn as icons over their numbers: the icon mode's
    // layout places every item on its own whenever one is added, and a bank
    // may hold 62,500 sprites; rows of cells alike cost a step per item.
    _spriteList->setViewMode(QListView::ListMode);
    _spriteList->setFlow(QListView::LeftToRight);
    _spriteList->setWrapping(true);
    _spriteList->setItemDelegate(new IconOverText(_spriteList));
    _spriteList->setIconSize(QSize(32, 32));
    _spriteList->setModel(_sprites);
    _spriteList->setResizeMode(QListView::Adjust);
    _spriteList->setMovement(QListView::Static);
    _spriteList->setUniformItemSizes(true);
    const QFontMetrics metrics(_spriteList->font());
    const QSize icon = _spriteList->iconSize();
    // Room for the icon over the widest number a bank can have.
    const int width = qMax(icon.width(), metrics.horizontalAdvance(QStringLiteral("00000")));
    _spriteList->setGridSize(QSize(width + 8, icon.height() + metrics.height() + 8));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->setSizeConstraint(QLayout::SetMaximumSize);
    layout->addWidget(_bankBox, 0);
    layout->addWidget(_animationsLabel, 0);
    layout->addWidget(_animationList, 1);
    layout->addWidget(_messageLabel, 0);
    layout->addWidget(_spritesLabel, 0);
    layout->addWidget(_spriteList, 1);

    connect(_bankBox, &QComboBox::currentIndexChanged, this, &SpriteAnimSelector::refreshAnimations);
    connect(_animationList, &AnimationEditor::AnimationListWidget::selectedItemChanged, this,
            &SpriteAnimSelector::animationChosen);
    connect(_spriteList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!_following)
                    spriteRowChanged(current.row());
            });

    refreshAnimations();
}

SpriteAnimSelector::~SpriteAnimSelector()
{
    for (const QPointer<SpriteBank> &bank : std::as_const(_banks)) {
        if (bank)
            bank->disconnect(this);
    }
}

void SpriteAnimSelector::setSpriteBanks(const QList<QPointer<SpriteBank>> &banks)
{
    QList<QPointer<SpriteBank>> given;
    for (const QPointer<SpriteBank> &bank : banks) {
        if (bank)
            given.append(bank);
    }
    // Activating a map tab hands over the same banks again: a bank of tens of
    // thousands of sprites is not listed again for that.
    if (given == _banks) {
        for (int i = 0; i < _banks.size(); ++i) {
            if (_bankBox->itemText(i) != _banks.at(i)->name())
                _bankBox->setItemText(i, _banks.at(i)->name());
        }
        return;
    }
    for (const QPointer<SpriteBank> &bank : std::as_const(_banks)) {
        if (bank)
            bank->disconnect(this);
    }
    {
        const QString remembered = _bankBox->currentText();
        QSignalBlocker blocker(_bankBox.data());
        _bankBox->clear();
        _banks = given;
        for (const QPointer<SpriteBank> &bank : std::as_const(given)) {
            _bankBox->addItem(bank->name());
            const SpriteBank *source = bank.data();
            connect(bank, &SpriteBank::animationsChanged, this, [this, source] { followAnimations(source); });
            connect(bank, &SpriteBank::imageChanged, this, [this, source](int index) { spriteChanged(source, index); });
            connect(bank, &SpriteBank::countChanged, this, [this, source] { bankChanged(source); });
            // A move's last picture change comes before its new numbering.
            connect(bank, &SpriteBank::spriteMoved, this, [this, source] { bankChanged(source); });
            // Undo and redo renumber the bank and redraw changed pictures
            // one by one: the items follow those. Only a whole state put back
            // may change any picture without a signal for each.
            connect(bank, &SpriteBank::picturesReplaced, this, [this, source] {
                if (source == _sprites->bank())
                    _iconsOutOfDate = true;
            });
            connect(bank, &SpriteBank::restored, this, [this, source] { bankChanged(source); });
            // Sprites > Swap Palette: the icons are drawn in the new colours.
            connect(bank, &SpriteBank::paletteChanged, this, [this, source] { bankChanged(source); });
            connect(bank, &QObject::destroyed, this, &SpriteAnimSelector::dropDeletedBanks);
        }
        const int found = _bankBox->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        _bankBox->setCurrentIndex(found >= 0 ? found : 0);
        refreshAnimations();
    }
    Q_EMIT spriteBanksChanged();
}

void SpriteAnimSelector::dropDeletedBanks()
{
    // The bank's guarded pointer already reads null when destroyed arrives, so
    // setSpriteBanks leaves it out.
    setSpriteBanks(_banks);
}

QPointer<SpriteBank> SpriteAnimSelector::currentBank() const
{
    return _banks.value(_bankBox->currentIndex());
}

void SpriteAnimSelector::refreshAnimations()
{
    const QPointer<SpriteBank> bank = currentBank();
    QList<QPointer<Animation>> animations;
    if (bank) {
        for (const QPointer<SpriteAnim> &animation : bank->animations()) {
            if (animation)
                animations.append(animation.data());
        }
    }
    _animationList->setAnimations(animations);
    showAnimationsOrMessage();
    refreshSprites();
}

void SpriteAnimSelector::followAnimations(const SpriteBank *bank)
{
    const QPointer<SpriteBank> listed = currentBank();
    if (!bank || bank != listed)
        return;
    // Looked up by id, in no order: nothing is sorted and no icon drawn.
    for (const QUuid &id : _animationList->animationIds()) {
        if (!listed->animation(id))
            _animationList->removeAnimationUnchosen(id);
    }
    // A new animation, or one made again under a listed id.
    QList<QPointer<SpriteAnim>> added;
    for (const QPointer<SpriteAnim> &animation : listed->unorderedAnimations()) {
        if (animation && _animationList->animation(animation->id()) != animation.data()) {
            _animationList->addAnimation(animation, false);
            added.append(animation);
        }
    }
    showAnimationsOrMessage();
    if (added.isEmpty())
        return;
    // A new animation is named and filled after it is announced (a clone, for
    // one): listed again once that is over, it moves to where its name sorts.
    QTimer::singleShot(0, this, [this, added] {
        for (const QPointer<SpriteAnim> &animation : added) {
            if (animation && _animationList->animation(animation->id()) == animation.data())
                _animationList->addAnimation(animation, false);
        }
    });
}

void SpriteAnimSelector::showAnimationsOrMessage()
{
    const bool hasAnimations = _animationList->list()->count() > 0;
    _animationList->setVisible(hasAnimations);
    _messageLabel->setVisible(!hasAnimations);
    _messageLabel->setText(_banks.isEmpty() ? QStringLiteral("No sprite banks")
                                            : QStringLiteral("No animations in this bank"));
    _animationsLabel->setVisible(!_banks.isEmpty());
}

void SpriteAnimSelector::refreshSprites()
{
    const QPointer<SpriteBank> bank = currentBank();
    // The same bank: only what changed since is redone.
    if (bank && bank == _sprites->bank() && followNumbering(bank)) {
        if (std::exchange(_iconsOutOfDate, false) || bank->palette() != _listedPalette) {
            followPalette(bank->palette().data());
            _sprites->dropIcons();
        }
        return;
    }
    listSprites(bank);
}

void SpriteAnimSelector::listSprites(SpriteBank *bank)
{
    int row = currentSpriteRow();
    // The map follows the same numbering itself: nothing is announced.
    if (row >= 0 && bank && bank == _sprites->bank())
        row = IndexRenumbering(_sprites->listedVersion(), bank->indexVersion()).map(row);
    _iconsOutOfDate = false;
    followPalette(bank ? bank->palette().data() : nullptr);
    {
        const QScopedValueRollback<bool> following(_following, true);
        _sprites->setBank(bank);
        setCurrentSpriteRow(row);
    }
    _spritesLabel->setVisible(bank);
    _spriteList->setVisible(bank);
}

int SpriteAnimSelector::currentSpriteRow() const
{
    return _spriteList->currentIndex().row();
}

void SpriteAnimSelector::setCurrentSpriteRow(int row)
{
    const QScopedValueRollback<bool> following(_following, true);
    const QModelIndex index = row >= 0 ? _sprites->index(row) : QModelIndex();
    _spriteList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

bool SpriteAnimSelector::followNumbering(SpriteBank *bank)
{
    if (bank->indexVersion() == _sprites->listedVersion())
        return _sprites->followNumbering();
    int row = currentSpriteRow();
    const IndexRenumbering renumbering(_sprites->listedVersion(), bank->indexVersion());
    const QScopedValueRollback<bool> following(_following, true);
    if (!_sprites->followNumbering())
        return false;
    row = row >= 0 ? renumbering.map(row) : -1;
    setCurrentSpriteRow(row >= 0 && row < _sprites->rowCount() ? row : -1);
    return true;
}

void SpriteAnimSelector::spriteChanged(const SpriteBank *bank, int index)
{
    SpriteBank *listed = _sprites->bank();
    if (!bank || bank != listed || _iconsOutOfDate)
        return;
    // A picture change announced before its new numbering: the rows catch up first.
    if (listed->indexVersion() != _sprites->listedVersion() && !followNumbering(listed)) {
        listSprites(listed);
        return;
    }
    _sprites->dropIcon(index);
}

void SpriteAnimSelector::bankChanged(const SpriteBank *bank)
{
    if (bank && bank == _sprites->bank())
        refreshSprites();
}

void SpriteAnimSelector::followPalette(Palette *palette)
{
    if (palette == _listedPalette)
        return;
    disconnect(_paletteConnection);
    _listedPalette = palette;
    if (!palette)
        return;
    // A palette taken from a picture changes all 256 colours in a row: the
    // icons are drawn once, after the last.
    _paletteConnection = connect(palette, &Palette::colourChanged, this, [this] {
        if (std::exchange(_iconsOutOfDate, true))
            return;
        QTimer::singleShot(0, this, [this] {
            if (_iconsOutOfDate)
                refreshSprites();
        });
    });
}

void SpriteAnimSelector::animationChosen(Animation *animation)
{
    auto *sprite = qobject_cast<SpriteAnim *>(animation);
    if (!sprite)
        return;
    setCurrentSpriteRow(-1);
    Q_EMIT selectionChanged(QPointer<SpriteAnim>(sprite));
}

void SpriteAnimSelector::spriteRowChanged(int row)
{
    const QPointer<SpriteBank> bank = currentBank();
    if (!bank || row < 0)
        return;
    _animationList->clearSelection();
    Q_EMIT spriteChosen(bank->id(), row);
}

QComboBox *SpriteAnimSelector::bankBox() const
{
    return _bankBox;
}

AnimationEditor::AnimationListWidget *SpriteAnimSelector::animationList() const
{
    return _animationList;
}

QListView *SpriteAnimSelector::spriteList() const
{
    return _spriteList;
}

QLabel *SpriteAnimSelector::messageLabel() const
{
    return _messageLabel;
}
