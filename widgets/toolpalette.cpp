/*
 * Keeps a fixed table of tools, each with its text, a themed icon, whether it can be checked and a
 * key; the constructor fills it, and nothing shows until an editor calls addButton or addButtons
 * for the tools it wants. Each added tool becomes a QAction, shared with the parent widget for its
 * key, and a QToolButton in the flow layout. Actions whose value lies below _end_toggles join an
 * exclusive group, so checking one unchecks the others. Triggering an action, or calling setState,
 * emits actionActivated with the tool and its checked state.
 */
#include "toolpalette.h"

#include "flowlayout.h"
#include "themediconengine.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

using namespace Lumivex::Ui;

ToolPalette::ToolPalette(int columns, QWidget *parent)
    : QWidget(parent)
    , _group(this)
{
    _group.setExclusive(true);

    // The column count goes to the flow layout unchanged.
    _layout = new FlowLayout(this, columns);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(1);

    addTool(Draw, "Draw", ":/Paint", true, QKeySequence(Qt::Key_D));
    addTool(Line, "Line", ":/Line", true, QKeySequence(Qt::Key_L));
    addTool(Rectangle, "Rectangle", ":/Rectangle", true, QKeySequence(Qt::Key_R));
    addTool(RectangleFill, "Filled Rectangle", ":/RectangleFill", true,
            QKeySequence(Qt::SHIFT | Qt::Key_R));
    addTool(Circle, "Circle/Oval", ":/Circle", true, QKeySequence(Qt::Key_C));
    addTool(Fill, "Fill", ":/Fill", true, QKeySequence(Qt::Key_F));
    addTool(Erase, "Erase", ":/Erase", true, QKeySequence(Qt::Key_E));
    addTool(Pick, "Pick", ":/Picker", true, QKeySequence(Qt::Key_P));
    addTool(Select, "Select", ":/Select", true, QKeySequence(Qt::Key_S));
    addTool(Resize, "Resize", ":/Resize", false, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    addTool(Grid, "Toggle Grid", ":/Grid", true, QKeySequence(Qt::Key_G));
    addTool(ZoomIn, "Increase Magnification", ":/ZoomIn", false, QKeySequence(Qt::Key_Equal));
    addTool(ZoomOut, "Decrease Magnification", ":/ZoomOut", false, QKeySequence(Qt::Key_Minus));
    addTool(MoveUp, "Move Up", ":/Arrow/N", false, QKeySequence(Qt::SHIFT | Qt::Key_Up));
    addTool(MoveDown, "Move Down", ":/Arrow/S", false, QKeySequence(Qt::SHIFT | Qt::Key_Down));
    addTool(MoveLeft, "Move Left", ":/Arrow/W", false, QKeySequence(Qt::SHIFT | Qt::Key_Left));
    addTool(MoveRight, "Move Right", ":/Arrow/E", false, QKeySequence(Qt::SHIFT | Qt::Key_Right));
    addTool(Cut, "Cut", ":/Cut", false, QKeySequence());
    addTool(Copy, "Copy", ":/Copy", false, QKeySequence());
    addTool(Paste, "Paste", ":/Paste", false, QKeySequence());
    addTool(Crop, "Crop", ":/Crop", false, QKeySequence());
    addTool(Open, "Import Image", ":/OpenIcon", false, QKeySequence());
    addTool(Save, "Export Image", ":/SaveIcon", false, QKeySequence());
    addTool(RotateCW, "Rotate CW", ":/RotateCW", false, QKeySequence());
    addTool(RotateCCW, "Rotate CCW", ":/RotateCCW", false, QKeySequence());
    addTool(Flip, "Flip", ":/Flip", false, QKeySequence());
    addTool(Mirror, "Mirror", ":/Mirror", false, QKeySequence());
    addTool(PaintPalette, "Palette", ":/Palette", false, QKeySequence());
}

void ToolPalette::addTool(ToolButton button, const QString &text, const QString &icon,
                          bool checkable, const QKeySequence &shortcut)
{
    // Only stores the entry; a second call for the same tool replaces the first.
    _tools.insert(button, ToolEntry{text, themedIcon(icon), checkable, shortcut});
}

void ToolPalette::addButton(ToolButton value)
{
    const auto tool = _tools.constFind(value);
    // Tools missing from the table, and tools already added, are ignored, so each tool has at most
    // one action and one button.
    if (tool == _tools.cend() || _actions.contains(value))
        return;

    auto *action = new QAction(tool->icon, tool->text, this);
    action->setCheckable(tool->checkable);
    action->setShortcut(tool->shortcut);
    // The key fires only while the focus is in a widget holding the action or in one of its
    // children.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // With a key, the tip reads, for example, "Draw [D]".
    action->setToolTip(tool->shortcut.isEmpty()
                           ? tool->text
                           : QString("%1 [%2]").arg(tool->text,
                                                    tool->shortcut.toString(QKeySequence::PortableText)));
    // Only actions in the group uncheck each other; tools from _end_toggles on check and uncheck
    // on their own.
    if (value < _end_toggles)
        _group.addAction(action);
    // value is captured by copy, so each action reports its own tool.
    connect(action, &QAction::triggered, this,
            [this, value](bool checked) { Q_EMIT actionActivated(value, checked); });
    _actions.insert(value, action);

    // The parent's copy of the action makes the key work wherever the focus is inside it.
    if (parentWidget())
        parentWidget()->addAction(action);

    auto *toolButton = new QToolButton(this);
    toolButton->setDefaultAction(action);
    toolButton->setIconSize(QSize(32, 32));
    toolButton->setFixedSize(36, 36);
    toolButton->setAutoRaise(true);
    _buttons.insert(value, toolButton);
    _layout->addWidget(toolButton);
}

void ToolPalette::addButtons(const QList<ToolButton> &buttons)
{
    for (ToolButton value : buttons)
        addButton(value);
    // action() gives null when Grid was not in the list, and then nothing is checked.
    if (QAction *grid = action(Grid))
        grid->setChecked(true);
}

void ToolPalette::addShortcutScope(QWidget *scope)
{
    for (const QPointer<QAction> &action : std::as_const(_actions))
        if (action)
            scope->addAction(action);
}

QAction *ToolPalette::action(ToolButton value) const
{
    return _actions.value(value);
}

QToolButton *ToolPalette::button(ToolButton value) const
{
    return _buttons.value(value);
}

void ToolPalette::setState(ToolButton mode)
{
    QAction *modeAction = action(mode);
    // Tools that were never added, or that are disabled, are ignored and emit nothing.
    if (!modeAction || !modeAction->isEnabled())
        return;
    // Checking a grouped mode unchecks the mode before it, while other actions keep their state;
    // for a tool that cannot be checked, the signal carries false.
    if (modeAction->isCheckable() && mode < _end_toggles)
        modeAction->setChecked(true);
    Q_EMIT actionActivated(mode, modeAction->isChecked());
}

void ToolPalette::setButtonEnabled(ToolButton value, bool enabled)
{
    if (QAction *toolAction = action(value))
        toolAction->setEnabled(enabled);
}

void ToolPalette::setButtonCheckable(ToolButton value)
{
    if (QAction *toolAction = action(value))
        toolAction->setCheckable(true);
}

void ToolPalette::setButtonChecked(ToolButton value, bool checked)
{
    if (QAction *toolAction = action(value))
        toolAction->setChecked(checked);
}

void ToolPalette::setButtonToolTip(ToolButton value, const QString &toolTip)
{
    if (QAction *toolAction = action(value))
        toolAction->setToolTip(toolTip);
}

void ToolPalette::setButtonMenu(ToolButton value, QMenu *menu)
{
    if (QToolButton *toolButton = button(value)) {
        toolButton->setMenu(menu);
        // The button splits into a main part and a menu arrow, and widens to 48 to make room for
        // the arrow.
        toolButton->setPopupMode(QToolButton::MenuButtonPopup);
        toolButton->setFixedSize(48, 36);
    }
}

void ToolPalette::setButtonVisible(ToolButton value, bool visible)
{
    // Both the button and the action are set, so the change also reaches every widget the action
    // was added to.
    if (QToolButton *toolButton = button(value))
        toolButton->setVisible(visible);
    if (QAction *toolAction = action(value))
        toolAction->setVisible(visible);
}
