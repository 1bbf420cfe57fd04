/*
 * Builds the map editor's palette of tool buttons: one QAction per ToolButton id, each shown by a
 * fixed-size button in a grid filled column by column. The five mode actions share an exclusive
 * group, so only one mode is checked at a time. Every action reports a click through
 * actionActivated with its id and checked state. fitHeight picks a row count for the available
 * height and placeButtons lays the buttons out again; action and button look items up by id.
 */
#include "maptoolpalette.h"

#include "widgets/themediconengine.h"

#include <QAction>
#include <QToolButton>

#include <algorithm>

using namespace Lumivex::Ui;

namespace MapEditor {

namespace {

constexpr int ButtonSize = 32;
constexpr int MaximumColumns = 3;

} // namespace

MapToolPalette::MapToolPalette(QWidget *parent)
    : QWidget(parent)
    , _layout(this)
    , _group(this)
{
    _layout.setContentsMargins(0, 0, 0, 0);
    _layout.setSpacing(2);
    // Packed at the top of a taller scroll area rather than spread over it.
    _layout.setSizeConstraint(QLayout::SetFixedSize);
    _group.setExclusive(true);

    // Turns one key combination into the shortcut list that addAction takes.
    const auto key = [](QKeyCombination key) { return QList<QKeySequence>{QKeySequence(key)}; };

    const QList<QAction *> modes = {
        addAction(Draw, "Draw", themedIcon(":/Draw"), true, key(Qt::Key_D)),
        addAction(Select, "Select", themedIcon(":/Select"), true, key(Qt::Key_S)),
        addAction(Pick, "Pick", themedIcon(":/Picker"), true, key(Qt::Key_P)),
        addAction(PlaceAnim, "Place animations", themedIcon(":/PlaceAnim"), true, {}),
        addAction(PlaceSprite, "Place sprites", themedIcon(":/PlaceSprite"), true, {}),
    };
    for (QAction *mode : modes)
        _group.addAction(mode);

    addAction(RotateCW, "Rotated", themedIcon(":/RotateCW"), true, key(Qt::CTRL | Qt::Key_R));
    addAction(Flip, "Flipped", themedIcon(":/Flip"), true, key(Qt::SHIFT | Qt::Key_F));
    addAction(Mirror, "Mirrored", themedIcon(":/Mirror"), true, key(Qt::SHIFT | Qt::Key_M));
    addAction(Grid, "Toggle Grid", themedIcon(":/Grid"), true, key(Qt::Key_G));
    addAction(MoveUp, "Up", themedIcon(":/Arrow/N"), false, key(Qt::Key_Up));
    addAction(MoveDown, "Down", themedIcon(":/Arrow/S"), false, key(Qt::Key_Down));
    addAction(MoveLeft, "Left", themedIcon(":/Arrow/W"), false, key(Qt::Key_Left));
    addAction(MoveRight, "Right", themedIcon(":/Arrow/E"), false, key(Qt::Key_Right));
    addAction(ZoomOut, "Zoom Out", themedIcon(":/ZoomOut"), false, key(Qt::Key_Minus));
    addAction(ZoomIn, "Zoom In", themedIcon(":/ZoomIn"), false,
              {QKeySequence(Qt::Key_Equal), QKeySequence(Qt::Key_Plus)});
    addAction(ExpandToFit, "Fit to window", themedIcon(":/ExpandToFit"), false, {});
    addAction(ToggleViewport, "Toggle viewport", themedIcon(":/ToggleViewport"), true, {});
    // Play's pointer is kept so that its icon can switch between play and stop as it toggles.
    QAction *play = addAction(AnimPlay, "Play Animations", themedIcon(":/AnimPlay"), true, {});
    addAction(PaintPalette, "Reset all palette offsets", themedIcon(":/Palette"), false, {});
    addAction(Resize, "Resize Map", themedIcon(":/Resize"), false, {});
    addAction(Save, "Export Map", themedIcon(":/ExportMap"), false, {});

    connect(play, &QAction::toggled, play, [play](bool checked) {
        play->setIcon(themedIcon(checked ? ":/AnimStop" : ":/AnimPlay"));
    });
}

QAction *MapToolPalette::addAction(ToolButton id, const QString &text, const QIcon &icon,
                                   bool checkable, const QList<QKeySequence> &shortcuts)
{
    auto *action = new QAction(icon, text, this);
    action->setCheckable(checkable);
    action->setShortcuts(shortcuts);
    // Keys work only while focus is in a widget carrying the action or in its children. Adding the
    // action to the parent widget lets the shortcuts work over that whole widget, not only over
    // the palette.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Names the first shortcut in the platform's own notation, e.g. "Draw [D]"; actions without a
    // shortcut show just their text.
    action->setToolTip(shortcuts.isEmpty()
                           ? text
                           : QString("%1 [%2]").arg(text, shortcuts.first().toString(QKeySequence::NativeText)));
    connect(action, &QAction::triggered, this,
            [this, id](bool checked) { Q_EMIT actionActivated(id, checked); });
    if (parentWidget())
        parentWidget()->addAction(action);

    auto *toolButton = new QToolButton(this);
    toolButton->setDefaultAction(action);
    toolButton->setIconSize(QSize(ButtonSize, ButtonSize));
    toolButton->setFixedSize(ButtonSize, ButtonSize);
    toolButton->setAutoRaise(true);
    const int index = int(_order.size());
    // Until fitHeight sets _rows, rows is index + 1, so index % rows is index and index / rows is
    // 0. Each new button therefore goes below the last in one column.
    const int rows = _rows > 0 ? _rows : index + 1;
    _layout.addWidget(toolButton, index % rows, index / rows);

    _actions.insert(id, action);
    _buttons.insert(id, toolButton);
    _order.append(toolButton);
    return action;
}

void MapToolPalette::fitHeight(int height)
{
    const int count = int(_order.size());
    if (count == 0)
        return;
    const int pitch = ButtonSize + _layout.spacing();
    // Adding one spacing allows for the last button, which has no gap after it. Example: height
    // 100, spacing 2 and pitch 34 give (100 + 2) / 34 = 3 buttons per column.
    const int fit = std::max(1, (height + _layout.spacing()) / pitch);
    // Columns are capped at three, and the rows then spread the buttons evenly over them. Example:
    // 21 buttons with 3 fitting gives min(3, 7) = 3 columns and (21 + 2) / 3 = 7 rows, taller than
    // the height passed in.
    const int columns = std::min(MaximumColumns, (count + fit - 1) / fit);
    // A single column is stored as 0, the value every method here reads as "one column of all
    // buttons".
    const int rows = columns <= 1 ? 0 : (count + columns - 1) / columns;
    if (rows == _rows)
        return;
    _rows = rows;
    placeButtons();
}

int MapToolPalette::columnCount() const
{
    // Number of columns needed to hold all buttons at _rows per column, e.g. 21 buttons at 7 rows
    // gives 3.
    return _rows > 0 ? (int(_order.size()) + _rows - 1) / _rows : 1;
}

void MapToolPalette::placeButtons()
{
    // Every button is removed before any is re-added, so no cell still holds a button from the old
    // layout when its new occupant arrives.
    for (const QPointer<QToolButton> &button : std::as_const(_order))
        _layout.removeWidget(button);
    const int rows = _rows > 0 ? _rows : int(_order.size());
    for (int i = 0; i < _order.size(); ++i)
        _layout.addWidget(_order.at(i), i % rows, i / rows);
    // A grid keeps the size of columns that are empty now.
    _layout.invalidate();
    updateGeometry();
}

QAction *MapToolPalette::action(ToolButton id) const
{
    return _actions.value(id);
}

QToolButton *MapToolPalette::button(ToolButton id) const
{
    return _buttons.value(id);
}

void MapToolPalette::setShowGridChecked(bool checked)
{
    if (QAction *grid = action(Grid))
        grid->setChecked(checked);
}

void MapToolPalette::setMode(ToolButton mode)
{
    QAction *modeAction = action(mode);
    // Only mode actions in the exclusive group are checked here, and the group unchecks the
    // previous mode. setChecked does not fire triggered, so no actionActivated is sent.
    if (modeAction && modeAction->actionGroup() == &_group)
        modeAction->setChecked(true);
}

void MapToolPalette::toggleAction(ToolButton mode)
{
    QAction *toolAction = action(mode);
    // trigger() flips the checked state and fires triggered, so actionActivated goes out with the
    // new state.
    if (toolAction && toolAction->isCheckable())
        toolAction->trigger();
}

void MapToolPalette::setActionChecked(ToolButton mode, bool checked)
{
    QAction *toolAction = action(mode);
    if (!toolAction || !toolAction->isCheckable())
        return;
    toolAction->setChecked(checked);
    // Emitted directly, because setChecked does not fire triggered. It is sent even when the state
    // was already as asked.
    Q_EMIT actionActivated(mode, checked);
}

void MapToolPalette::setToolEnabled(ToolButton mode, bool enabled)
{
    if (QAction *toolAction = action(mode))
        toolAction->setEnabled(enabled);
}

} // namespace MapEditor
