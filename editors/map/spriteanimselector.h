#pragma once

#include "model/spriteanim.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class Animation;
class QComboBox;
class QLabel;
class QListView;
class Palette;
class SpriteBank;
class SpriteListModel;

namespace AnimationEditor {
class AnimationListWidget;
}

// Chooses what the map's sprite tool places: a sprite animation of a bank, or
// a single sprite of it.
class SpriteAnimSelector final : public QWidget
{
    Q_OBJECT

public:
    explicit SpriteAnimSelector(QWidget *parent = nullptr);
    ~SpriteAnimSelector() override;

    // Entries whose bank is gone are left out: item i of the bank box is bank i
    // of spriteBanks(). A bank deleted later drops out by itself.
    void setSpriteBanks(const QList<QPointer<SpriteBank>> &banks);
    QList<QPointer<SpriteBank>> spriteBanks() const { return _banks; }
    // Null when the bank box's index is outside the banks.
    QPointer<SpriteBank> currentBank() const;

    QComboBox *bankBox() const;
    AnimationEditor::AnimationListWidget *animationList() const;
    // Its model's rows are the listed bank's sprites: a number and an icon each.
    QListView *spriteList() const;
    QLabel *messageLabel() const;

Q_SIGNALS:
    void selectionChanged(QPointer<SpriteAnim> anim);
    void spriteChosen(QUuid bankId, int index);
    // After every replacement of the banks, also when a deleted bank dropped out.
    void spriteBanksChanged();

public Q_SLOTS:
    void refreshAnimations();
    void refreshSprites();

private:
    // The listed bank's animations changed: only the items of those that came
    // or went are touched, so that one change costs about one item.
    void followAnimations(const SpriteBank *bank);
    void showAnimationsOrMessage();
    void animationChosen(Animation *animation);
    void spriteRowChanged(int row);
    // One sprite's pixels changed: its icon alone is drawn again.
    void spriteChanged(const SpriteBank *bank, int index);
    // A structural change of a bank: the listed one's items follow its numbering.
    void bankChanged(const SpriteBank *bank);
    // Rows follow the edits since the listed version, the chosen row with
    // them; false when they cannot, and the whole list must be made again.
    bool followNumbering(SpriteBank *bank);
    void listSprites(SpriteBank *bank);
    int currentSpriteRow() const;
    // Chooses the row without announcing it.
    void setCurrentSpriteRow(int row);
    void dropDeletedBanks();
    // The icons are drawn in the colours of the listed bank's palette: they
    // are drawn again once a change of its colours is over.
    void followPalette(Palette *palette);

    QPointer<QComboBox> _bankBox;
    QPointer<QLabel> _animationsLabel;
    QPointer<AnimationEditor::AnimationListWidget> _animationList;
    QPointer<QLabel> _messageLabel;
    QPointer<QLabel> _spritesLabel;
    QPointer<QListView> _spriteList;
    // The bank of the listed sprites and its numbering when they were listed:
    // the chosen row follows a move, insert or delete, as placed sprites do.
    SpriteListModel *_sprites = nullptr;
    QList<QPointer<SpriteBank>> _banks;
    QPointer<Palette> _listedPalette;
    QMetaObject::Connection _paletteConnection;
    bool _iconsOutOfDate = false;
    // Set while the rows follow the bank: the chosen row moves with its
    // sprite, and the map follows the same numbering itself.
    bool _following = false;
};
