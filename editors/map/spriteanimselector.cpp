#include "spriteanimselector.h"

#include "animationlistwidget.h"

#include "model/palette.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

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
    _spriteList->setViewMode(QListView::IconMode);
    _spriteList->setIconSize(QSize(32, 32));
    _spriteList->setResizeMode(QListView::Adjust);
    _spriteList->setMovement(QListView::Static);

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
    // The list may be our own, which is cleared below.
    const QList<QPointer<SpriteBank>> given = banks;
    for (const QPointer<SpriteBank> &bank : std::as_const(_banks)) {
        if (bank)
            bank->disconnect(this);
    }
    {
        const QString remembered = _bankBox->currentText();
        QSignalBlocker blocker(_bankBox.data());
        _bankBox->clear();
        _banks.clear();
        for (const QPointer<SpriteBank> &bank : given) {
            if (!bank)
                continue;
            _banks.append(bank);
            _bankBox->addItem(bank->name());
            connect(bank, &SpriteBank::animationsChanged, this, &SpriteAnimSelector::refreshAnimations);
            connect(bank, &SpriteBank::countChanged, this, &SpriteAnimSelector::refreshSprites);
            connect(bank, &SpriteBank::imageChanged, this, &SpriteAnimSelector::refreshSprites);
            connect(bank, &SpriteBank::restored, this, &SpriteAnimSelector::refreshSprites);
            // A move's last picture change comes before its new numbering.
            connect(bank, &SpriteBank::spriteMoved, this, &SpriteAnimSelector::refreshSprites);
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
            for (int i = 0; i < bank->count(); ++i) {
                // Icons do not grow past their pixmap, so the 16-pixel sprite
                // is doubled to fill the list's icon size.
                const QImage sprite = bank->renderSprite(i, 0, false, false, false);
                const QPixmap icon = QPixmap::fromImage(
                    sprite.scaled(_spriteList->iconSize(), Qt::KeepAspectRatio, Qt::FastTransformation));
                _spriteList->addItem(new QListWidgetItem(QIcon(icon), QString::number(i)));
            }
        }
        if (row >= 0 && row < _spriteList->count())
            _spriteList->setCurrentRow(row);
    }
    _spritesLabel->setVisible(bank);
    _spriteList->setVisible(bank);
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
