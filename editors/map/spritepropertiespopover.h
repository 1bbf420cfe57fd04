#pragma once

#include "spriteproperties.h"

#include "widgets/popover.h"

#include <QPoint>

#include <functional>

namespace MapEditor {

// The balloon beside a placed sprite that holds its properties form. It
// closes on Escape and on a mouse press anywhere outside it, except a press
// on a placed sprite, which the map view answers by showing it for that one.
class SpritePropertiesPopover : public Popover
{
    Q_OBJECT

public:
    using HitTest = std::function<bool(QPoint globalPoint)>;

    explicit SpritePropertiesPopover(QWidget *parent = nullptr);

    // The anchors are global points at the middle of the sprite's right and
    // left edges; the pop-over goes right of the sprite unless the screen
    // has no room there.
    void showFor(const Map::PlacedSprite &sprite, QPoint rightAnchor, QPoint leftAnchor);
    void setHitTest(HitTest hitTest);
    void setSprite(const Map::PlacedSprite &sprite);
    void setSpriteSource(SpriteProperties::SpriteSource source);
    SpriteProperties *form() { return &_form; }
    void commitTyped() { _form.commitTyped(); }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void spriteEdited(Map::PlacedSprite sprite);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SpriteProperties _form;
    HitTest _hitTest;
};

} // namespace MapEditor
