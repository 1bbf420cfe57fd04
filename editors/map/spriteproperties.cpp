/*
 * A form that shows one placed sprite's editable fields and turns each user change into one
 * spriteEdited signal carrying the whole sprite. setSprite and clear fill the widgets with
 * _updating raised, so the widget signals they cause reach commit and are ignored. commit rebuilds
 * the sprite from the widgets on top of the map's current copy when a source is set, and otherwise
 * on the last sprite shown or emitted. It emits only when something differs. commitTyped lets an
 * owner take text still being typed before the selection moves.
 */
#include "spriteproperties.h"

#include <QFormLayout>

#include <algorithm>

namespace MapEditor {

SpriteProperties::SpriteProperties(QWidget *parent)
    : QWidget(parent)
    , _mirrorBox("Mirror")
    , _flipBox("Flip")
    , _rotateBox("Rotate")
{
    // Object names let each field be looked up by name with findChild.
    _nameEdit.setObjectName("name");
    _mirrorBox.setObjectName("mirror");
    _flipBox.setObjectName("flip");
    _rotateBox.setObjectName("rotate");
    _startFrameBox.setObjectName("startFrame");
    _initialDelayBox.setObjectName("initialDelay");
    _repeatDelayBox.setObjectName("repeatDelay");
    _paletteOffsetBox.setObjectName("paletteOffset");

    auto *layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addRow("Name", &_nameEdit);
    layout->addRow(&_mirrorBox);
    layout->addRow(&_flipBox);
    layout->addRow(&_rotateBox);
    layout->addRow("Start frame", &_startFrameBox);
    layout->addRow("Initial delay", &_initialDelayBox);
    layout->addRow("Repeat delay", &_repeatDelayBox);
    layout->addRow("Palette offset", &_paletteOffsetBox);

    // The name commits only on Return or focus loss, not on each keystroke; a check box commits as
    // soon as it is toggled.
    connect(&_nameEdit, &QLineEdit::editingFinished, this, &SpriteProperties::commit);
    for (QCheckBox *box : {&_mirrorBox, &_flipBox, &_rotateBox})
        connect(box, &QCheckBox::toggled, this, &SpriteProperties::commit);
    for (QSpinBox *box : {&_startFrameBox, &_initialDelayBox, &_repeatDelayBox, &_paletteOffsetBox}) {
        // Every change is an undo step: typing "120" must make one, not three.
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, &SpriteProperties::commit);
    }

    // The form starts empty and disabled until a sprite is set.
    clear();
}

void SpriteProperties::setSprite(const Map::PlacedSprite &sprite)
{
    // Each setText, setChecked and setValue below may emit and so reach commit, which returns at
    // once while this flag is raised.
    _updating = true;
    _sprite = sprite;
    _nameEdit.setText(sprite.name);
    _mirrorBox.setChecked(sprite.mirror);
    _flipBox.setChecked(sprite.flip);
    _rotateBox.setChecked(sprite.rotate);
    // A stored value beyond a field's usual range (from a file, say) widens
    // the range to take it, for this sprite only: the field shows it as it
    // is, and an edit of another field never writes it back clamped.
    const auto show = [](QSpinBox *box, int minimum, int maximum, int value) {
        // Example: a stored palette offset of 20 gives a range of 0 to 20, and the next sprite
        // with offset 3 narrows it back to 0 to 15.
        box->setRange(std::min(minimum, value), std::max(maximum, value));
        box->setValue(value);
    };
    show(&_startFrameBox, 0, 255, sprite.startFrame);
    show(&_initialDelayBox, 0, 9999, sprite.initialDelay);
    show(&_repeatDelayBox, 0, 9999, sprite.repeatDelay);
    show(&_paletteOffsetBox, 0, 15, sprite.paletteOffset);
    setEnabled(true);
    _updating = false;
}

void SpriteProperties::clear()
{
    // setSprite enables the form, so it is disabled afterwards; the default sprite shows, but
    // commitTyped then does nothing.
    setSprite(Map::PlacedSprite());
    setEnabled(false);
}

void SpriteProperties::commitTyped()
{
    // A disabled form has no selected sprite, so nothing typed is taken.
    if (!isEnabled())
        return;
    // Each box would make a step of its own.
    _updating = true;
    // interpretText makes a box emit valueChanged for text it has not yet taken; commit ignores
    // those signals, and the single commit below takes every field at once.
    for (QSpinBox *box : {&_startFrameBox, &_initialDelayBox, &_repeatDelayBox, &_paletteOffsetBox})
        box->interpretText();
    _updating = false;
    commit();
}

void SpriteProperties::setSpriteSource(SpriteSource source)
{
    _source = std::move(source);
}

Map::PlacedSprite SpriteProperties::withFormFields(const Map::PlacedSprite &target,
                                                   const Map::PlacedSprite &properties)
{
    // Starting from the target keeps every field that is not copied below.
    Map::PlacedSprite result = target;
    result.name = properties.name;
    result.mirror = properties.mirror;
    result.flip = properties.flip;
    result.rotate = properties.rotate;
    result.startFrame = properties.startFrame;
    result.initialDelay = properties.initialDelay;
    result.repeatDelay = properties.repeatDelay;
    result.paletteOffset = properties.paletteOffset;
    return result;
}

void SpriteProperties::commit()
{
    if (_updating)
        return;
    Map::PlacedSprite base = _sprite;
    // The source reflects changes made since the form was filled, such as a drag; when it returns
    // nothing, the last known sprite is the base.
    if (_source) {
        if (const std::optional<Map::PlacedSprite> now = _source())
            base = *now;
    }
    Map::PlacedSprite fields;
    fields.name = _nameEdit.text();
    fields.mirror = _mirrorBox.isChecked();
    fields.flip = _flipBox.isChecked();
    fields.rotate = _rotateBox.isChecked();
    fields.startFrame = _startFrameBox.value();
    fields.initialDelay = _initialDelayBox.value();
    fields.repeatDelay = _repeatDelayBox.value();
    fields.paletteOffset = _paletteOffsetBox.value();
    const Map::PlacedSprite edited = withFormFields(base, fields);
    // With no difference there is no signal, so toggling back to the stored value or a repeated
    // editingFinished makes no empty edit.
    if (edited == base)
        return;
    // _sprite follows the emitted sprite, so sprite() returns the edit.
    _sprite = edited;
    Q_EMIT spriteEdited(edited);
}

} // namespace MapEditor
