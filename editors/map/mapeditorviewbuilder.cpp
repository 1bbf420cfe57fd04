#include "mapeditorviewbuilder.h"

#include "mapeditorview.h"

#include "widgets/verticalscrollarea.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QScrollBar>
#include <QSplitter>

using namespace Lumivex::Ui;

namespace MapEditor {

ViewBuilder::ViewBuilder(QObject *view)
    : QObject(view)
    , _view(qobject_cast<View *>(view))
{
    if (_view)
        _view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

ViewBuilder &ViewBuilder::buildLayout()
{
    View *view = _view;
    if (!view)
        return *this;

    view->_palette.setShowGridChecked(false);
    view->_palette.setMode(Draw);

    // A click or key in the grid or the palette puts the focus into the view,
    // where its shortcuts live.
    view->_palette.setFocusProxy(view);
    view->_grid.setFocusProxy(view);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    grid->addWidget(&view->_grid, 0, 0);
    grid->addWidget(&view->_verticalBar, 0, 1);
    grid->addWidget(&view->_horizontalBar, 1, 0);

    auto *box = new QHBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->addLayout(grid, 10000);
    // A column of all the buttons is taller than a 768-pixel screen leaves
    // for a map tab: the buttons take a second column where the tab is short,
    // and scroll where even that does not fit.
    MapToolPalette *palette = &view->_palette;
    auto *paletteScroller = new VerticalScrollArea(palette);
    paletteScroller->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    paletteScroller->setFocusPolicy(Qt::NoFocus);
    connect(paletteScroller, &VerticalScrollArea::viewportHeightChanged, palette, &MapToolPalette::fitHeight);
    box->addWidget(paletteScroller, 0);

    auto *container = new QWidget;
    container->setContentsMargins(0, 0, 0, 0);
    container->setLayout(box);
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(container);
    view->addWidget(splitter);
    view->setStretchFactor(0, 1000);

    view->setFocusPolicy(Qt::ClickFocus);
    return *this;
}

void ViewBuilder::wireUp()
{
    View *view = _view;
    if (!view)
        return;
    MapGrid *grid = &view->_grid;
    MapAnimator *animator = &view->_animator;
    MapToolPalette *palette = &view->_palette;

    grid->setAnimator(animator);
    connect(palette, &MapToolPalette::actionActivated, view,
            qOverload<ToolButton, bool>(&View::toolPaletteClicked));
    // The map's own commands also sit below the selection's in the grid's menu.
    grid->contextMenu()->addSeparator();
    grid->contextMenu()->addAction(palette->action(Resize));
    grid->contextMenu()->addAction(palette->action(Save));

    auto *cancel = new QAction(QStringLiteral("Cancel"), view);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    cancel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QAction::triggered, view, &View::cancel);
    view->addAction(cancel);

    auto *remove = new QAction(QStringLiteral("Delete"), view);
    QList<QKeySequence> deleteKeys = QKeySequence::keyBindings(QKeySequence::Delete);
    if (!deleteKeys.contains(QKeySequence(Qt::Key_Backspace)))
        deleteKeys.append(QKeySequence(Qt::Key_Backspace));
    remove->setShortcuts(deleteKeys);
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QAction::triggered, view, &View::deleteSelected);
    view->addAction(remove);

    connect(grid, &MapGrid::scrollDeltaChanged, view, &View::updateScrollValues);
    connect(grid, &MapGrid::scrollPositionChanged, view, &View::updateScrollBars);
    connect(grid, &MapGrid::tilePicked, view, &View::setSelectedTile);
    connect(grid, &MapGrid::modeChanged, palette, &MapToolPalette::setMode);
    connect(grid, &MapGrid::modeChanged, view, &View::gridModeChanged);
    connect(view->_verticalBar.scrollBar(), &QScrollBar::valueChanged, grid, &MapGrid::setVerticalScrollPosition);
    connect(&view->_verticalBar, &ScrollBar::add, view, &View::addRow);
    connect(&view->_verticalBar, &ScrollBar::remove, view, &View::removeRow);
    connect(view->_horizontalBar.scrollBar(), &QScrollBar::valueChanged, grid,
            &MapGrid::setHorizontalScrollPosition);
    connect(&view->_horizontalBar, &ScrollBar::add, view, &View::addColumn);
    connect(&view->_horizontalBar, &ScrollBar::remove, view, &View::removeColumn);
    connect(&view->_resizeDialog, &QDialog::accepted, view, &View::resizeMap);
    connect(grid, &MapGrid::selectedSpriteChanged, view, &View::followSelectedSprite);
    connect(grid, &MapGrid::spriteClicked, view, &View::showSpriteProperties);
    QPointer<View> guarded = view;
    view->_spritePopover.setHitTest([guarded](QPoint global) { return guarded && guarded->spriteUnder(global); });
    // Edits apply only the form's fields to the sprite the map holds now, so
    // a sprite dragged while the pop-over is open stays where it was dragged.
    view->_spritePopover.setSpriteSource([guarded] {
        return guarded ? guarded->selectedPlacedSprite() : std::optional<Map::PlacedSprite>();
    });
    connect(&view->_spritePopover, &SpritePropertiesPopover::spriteEdited, grid, &MapGrid::setSpriteProperties);
}

} // namespace MapEditor
