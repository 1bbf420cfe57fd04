#pragma once

#include "model/map.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <functional>
#include <optional>

namespace MapEditor {

// The form that edits one placed sprite's name, flags, start frame, delays and
// palette offset. Each committed change is emitted once as the whole sprite.
class SpriteProperties : public QWidget
{
    Q_OBJECT

public:
    // The placed sprite as the map holds it now, or nothing when none is selected.
    using SpriteSource = std::function<std::optional<Map::PlacedSprite>()>;

    explicit SpriteProperties(QWidget *parent = nullptr);

    // Fills the widgets without emitting and enables the form.
    void setSprite(const Map::PlacedSprite &sprite);
    // Empty and disabled.
    void clear();
    // Takes what is typed and not yet confirmed (a name without Return, a
    // number still being typed) as one edit.
    void commitTyped();
    Map::PlacedSprite sprite() const { return _sprite; }

    // With a source, an edit starts from the sprite the map holds at the time
    // of the edit, so a sprite dragged while the form is open keeps its place.
    void setSpriteSource(SpriteSource source);

    // target with the fields this form edits taken from properties; bank,
    // animation, sprite index and position stay the target's.
    static Map::PlacedSprite withFormFields(const Map::PlacedSprite &target,
                                            const Map::PlacedSprite &properties);

Q_SIGNALS:
    void spriteEdited(Map::PlacedSprite sprite);

private:
    void commit();

    Map::PlacedSprite _sprite;
    bool _updating = false;
    SpriteSource _source;
    QLineEdit _nameEdit;
    QCheckBox _mirrorBox;
    QCheckBox _flipBox;
    QCheckBox _rotateBox;
    QSpinBox _startFrameBox;
    QSpinBox _initialDelayBox;
    QSpinBox _repeatDelayBox;
    QSpinBox _paletteOffsetBox;
};

} // namespace MapEditor
