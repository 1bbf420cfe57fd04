#include "spriteanimselector.h"

#include "animationlistwidget.h"

#include "model/palette.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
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

// What taking an edit back does to the list, as edits of its own.
QList<IndexChange> takenBack(const IndexChange &change)
{
    switch (change.kind) {
    case IndexChange::Kind::Insert:
        return QList<IndexChange>(qMax(1, change.count), {IndexChange::Kind::Delete, change.from, change.from});
    case IndexChange::Kind::Delete:
        return {{IndexChange::Kind::Insert, change.from, change.from, change.entry}};
    case IndexChange::Kind::Move:
        return {{IndexChange::Kind::Move, change.to, change.from, change.entry}};
    }
    return {};
}

} // namespace

SpriteAnimSelector::SpriteAnimSelector(QWidget *parent)
    : QWidget(parent)
    , _bankBox(new QComboBox(this))
    , _animationsLabel(new QLabel(QStringLiteral("Animations"), this))
    , _animationList(new AnimationEditor::AnimationListWidget(0, this))
    , _messageLabel(new QLabel(this))
    , _spritesLabel(new QLabel(QStringLiteral("Sprites"), this))
    , _spriteList(new QListWidget(this))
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
    connect(_spriteList, &QListWidget::currentRowChanged, this, &SpriteAnimSelector::spriteRowChanged);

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
            connect(bank, &SpriteBank::animationsChanged, this, &SpriteAnimSelector::refreshAnimations);
            connect(bank, &SpriteBank::imageChanged, this, [this, source](int index) { spriteChanged(source, index); });
            connect(bank, &SpriteBank::countChanged, this, [this, source] { bankChanged(source); });
            // A move's last picture change comes before its new numbering.
            connect(bank, &SpriteBank::spriteMoved, this, [this, source] { bankChanged(source); });
            // Undo and redo renumber the bank and redraw changed pictures
            // one by one: the items follow those. Only a whole state put back
            // may change any picture without a signal for each.
            connect(bank, &SpriteBank::picturesReplaced, this, [this, source] {
                if (source == _listedBank)
                    _iconsOutOfDate = true;
            });
            connect(bank, &SpriteBank::restored, this, [this, source] { bankChanged(source); });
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

    const bool hasAnimations = _animationList->list()->count() > 0;
    _animationList->setVisible(hasAnimations);
    _messageLabel->setVisible(!hasAnimations);
    _messageLabel->setText(_banks.isEmpty() ? QStringLiteral("No sprite banks")
                                            : QStringLiteral("No animations in this bank"));
    _animationsLabel->setVisible(!_banks.isEmpty());
    refreshSprites();
}

void SpriteAnimSelector::refreshSprites()
{
    const QPointer<SpriteBank> bank = currentBank();
    // The same bank in the same colours: only what changed since is redone.
    if (bank && bank == _listedBank && !_iconsOutOfDate && bank->palette() == _listedPalette
        && followNumbering(bank))
        return;
    listSprites(bank);
}

void SpriteAnimSelector::listSprites(SpriteBank *bank)
{
    int row = _spriteList->currentRow();
    // The map follows the same numbering itself: nothing is announced.
    if (row >= 0 && bank && bank == _listedBank)
        row = IndexRenumbering(_listedVersion, bank->indexVersion()).map(row);
    _listedBank = bank;
    _listedVersion = bank ? bank->indexVersion() : IndexVersion();
    _iconsOutOfDate = false;
    followPalette(bank ? bank->palette().data() : nullptr);
    {
        QSignalBlocker blocker(_spriteList.data());
        _spriteList->clear();
        if (bank) {
            for (int i = 0; i < bank->count(); ++i)
                _spriteList->addItem(new QListWidgetItem(spriteIcon(bank, i), QString::number(i)));
        }
        if (row >= 0 && row < _spriteList->count())
            _spriteList->setCurrentRow(row);
    }
    _spritesLabel->setVisible(bank);
    _spriteList->setVisible(bank);
}

QIcon SpriteAnimSelector::spriteIcon(const SpriteBank *bank, int index) const
{
    // Icons do not grow past their pixmap, so the 16-pixel sprite is doubled
    // to fill the list's icon size.
    const QImage sprite = bank->renderSprite(index, 0, false, false, false);
    return QIcon(QPixmap::fromImage(sprite.scaled(_spriteList->iconSize(), Qt::KeepAspectRatio,
                                                  Qt::FastTransformation)));
}

bool SpriteAnimSelector::followNumbering(SpriteBank *bank)
{
    const IndexVersion now = bank->indexVersion();
    if (now == _listedVersion)
        return _spriteList->count() == bank->count();
    QList<IndexChange> changes = now.changesSince(_listedVersion);
    if (changes.isEmpty()) {
        // Undo gives the bank back a numbering it had before: the edits made
        // since are taken back, the newest first.
        const QList<IndexChange> undone = _listedVersion.changesSince(now);
        for (auto it = undone.crbegin(); it != undone.crend(); ++it)
            changes += takenBack(*it);
    }
    // A few edits are followed item by item; anything else is listed again.
    constexpr qsizetype MostFollowed = 16;
    if (changes.isEmpty() || changes.size() > MostFollowed)
        return false;

    const IndexRenumbering renumbering(_listedVersion, now);
    int row = _spriteList->currentRow();
    row = row >= 0 ? renumbering.map(row) : -1;
    // Rows whose icons must be drawn from the bank as it is now, carried
    // through the edits that follow them.
    QList<int> redraw;
    int firstRenumbered = _spriteList->count();
    {
        QSignalBlocker blocker(_spriteList.data());
        for (const IndexChange &change : changes) {
            for (int &index : redraw)
                index = change.forward(index);
            switch (change.kind) {
            case IndexChange::Kind::Insert:
                if (change.from < 0 || change.from > _spriteList->count())
                    return false;
                _spriteList->insertItem(change.from, new QListWidgetItem(QString::number(change.from)));
                redraw.append(change.from);
                firstRenumbered = qMin(firstRenumbered, change.from + 1);
                break;
            case IndexChange::Kind::Delete:
                if (change.from < 0 || change.from >= _spriteList->count())
                    return false;
                delete _spriteList->takeItem(change.from);
                firstRenumbered = qMin(firstRenumbered, change.from);
                break;
            case IndexChange::Kind::Move:
                // The bank moved the pictures in between; the items stay where they are.
                for (int index = qMin(change.from, change.to); index <= qMax(change.from, change.to); ++index)
                    redraw.append(index);
                break;
            }
        }
        if (_spriteList->count() != bank->count())
            return false;
        for (int index = firstRenumbered; index < _spriteList->count(); ++index) {
            const QString text = QString::number(index);
            if (_spriteList->item(index)->text() != text)
                _spriteList->item(index)->setText(text);
        }
        std::sort(redraw.begin(), redraw.end());
        redraw.erase(std::unique(redraw.begin(), redraw.end()), redraw.end());
        for (int index : std::as_const(redraw)) {
            if (index >= 0 && index < _spriteList->count())
                _spriteList->item(index)->setIcon(spriteIcon(bank, index));
        }
        _listedVersion = now;
        if (row >= 0 && row < _spriteList->count())
            _spriteList->setCurrentRow(row);
        else
            _spriteList->setCurrentRow(-1);
    }
    return true;
}

void SpriteAnimSelector::spriteChanged(const SpriteBank *bank, int index)
{
    if (!bank || bank != _listedBank || _iconsOutOfDate)
        return;
    // A picture change announced before its new numbering: the items catch up first.
    if (_listedBank->indexVersion() != _listedVersion && !followNumbering(_listedBank)) {
        listSprites(_listedBank);
        return;
    }
    if (index >= 0 && index < _spriteList->count())
        _spriteList->item(index)->setIcon(spriteIcon(_listedBank, index));
}

void SpriteAnimSelector::bankChanged(const SpriteBank *bank)
{
    if (bank && bank == _listedBank)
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
    {
        QSignalBlocker blocker(_spriteList.data());
        _spriteList->setCurrentRow(-1);
    }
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

QListWidget *SpriteAnimSelector::spriteList() const
{
    return _spriteList;
}

QLabel *SpriteAnimSelector::messageLabel() const
{
    return _messageLabel;
}
