/*
 * Builds the name, kind, size and delay fields of a block and forwards each field's change signal
 * as the tool bar's own. The set methods block a field's signals while writing it, so only the
 * user's edits come out. A stored delay can widen the delay range until resetDelayRange narrows it
 * again.
 */
#include "blockeditortoolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Frame width and height run from 1 to this many tiles.
constexpr int MaximumBlockCells = 16;
// In ticks of 20 ms.
constexpr int MaximumDelay = 50;

} // namespace

BlockEditorToolBar::BlockEditorToolBar(QWidget *parent)
    : QWidget(parent)
{
    _nameEdit.setPlaceholderText(QStringLiteral("Name"));
    _widthSpin.setRange(1, MaximumBlockCells);
    _widthSpin.setToolTip(QStringLiteral("Set the frame width in tiles"));
    _heightSpin.setRange(1, MaximumBlockCells);
    _heightSpin.setToolTip(QStringLiteral("Set the frame height in tiles"));
    _delaySpin.setRange(0, MaximumDelay);
    // The minimum, 0, shows as "None" instead of a number.
    _delaySpin.setSpecialValueText(QStringLiteral("None"));
    _delaySpin.setToolTip(
        QStringLiteral("Set the delay between animation frames\n0 = No Delay, 1 = 25fps, 2 = 12.5fps"));

    // In rows: in one, a block editor in half of a 1024-pixel window left
    // the name field a few letters wide.
    constexpr int NameCharacters = 14;
    // The minimum width comes from the font's average character width, so it scales with the font.
    _nameEdit.setMinimumWidth(_nameEdit.fontMetrics().averageCharWidth() * NameCharacters);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 5);
    layout->setSpacing(2);
    layout->addWidget(&_nameEdit);
    auto *kind = new QHBoxLayout;
    kind->addWidget(&_typeCombo);
    kind->addStretch(1);
    layout->addLayout(kind);
    auto *sizes = new QHBoxLayout;
    sizes->setSpacing(2);
    sizes->addWidget(new QLabel(QStringLiteral("W:"), this));
    sizes->addWidget(&_widthSpin);
    sizes->addSpacing(5);
    sizes->addWidget(new QLabel(QStringLiteral("H:"), this));
    sizes->addWidget(&_heightSpin);
    sizes->addSpacing(5);
    sizes->addWidget(new QLabel(QStringLiteral("Delay:"), this));
    sizes->addWidget(&_delaySpin);
    sizes->addStretch(1);
    layout->addLayout(sizes);

    connect(&_nameEdit, &QLineEdit::textChanged, this, &BlockEditorToolBar::nameChanged);
    connect(&_typeCombo, &MapObjectTypeCombo::currentTypeChanged, this, &BlockEditorToolBar::blockTypeChanged);
    connect(&_widthSpin, &QSpinBox::valueChanged, this, &BlockEditorToolBar::widthChanged);
    connect(&_heightSpin, &QSpinBox::valueChanged, this, &BlockEditorToolBar::heightChanged);
    connect(&_delaySpin, &QSpinBox::valueChanged, this, &BlockEditorToolBar::delayChanged);
}

void BlockEditorToolBar::setName(const QString &name)
{
    const QSignalBlocker blocker(&_nameEdit);
    _nameEdit.setText(name);
}

void BlockEditorToolBar::setBlockType(MapObjectType type)
{
    const QSignalBlocker blocker(&_typeCombo);
    _typeCombo.setType(type);
}

void BlockEditorToolBar::setFrameWidth(int width)
{
    const QSignalBlocker blocker(&_widthSpin);
    _widthSpin.setValue(width);
}

void BlockEditorToolBar::setFrameHeight(int height)
{
    const QSignalBlocker blocker(&_heightSpin);
    _heightSpin.setValue(height);
}

void BlockEditorToolBar::setDelay(int delay)
{
    const QSignalBlocker blocker(&_delaySpin);
    // Widens but never narrows. For example, range 0–50 with a delay of 80 becomes 0–80, while a
    // delay of 10 leaves it unchanged.
    _delaySpin.setRange(std::min(_delaySpin.minimum(), delay), std::max(_delaySpin.maximum(), delay));
    _delaySpin.setValue(delay);
}

void BlockEditorToolBar::resetDelayRange()
{
    // Narrowing the range can clamp the value; the blocker keeps that clamp from reaching the
    // block as a delay edit.
    const QSignalBlocker blocker(&_delaySpin);
    _delaySpin.setRange(0, MaximumDelay);
}
