#include "mapeditorviewbuilder.h"

#include "mapeditorview.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>

using namespace Lumivex::Ui;

namespace MapEditor {

namespace {

// The tool column is taller than a 768-pixel screen leaves for a map tab;
// on a short window it scrolls instead of making the window taller.
class PaletteScroller final : public QScrollArea
{
public:
    explicit PaletteScroller(QWidget *palette)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        setFocusPolicy(Qt::NoFocus);
        setWidget(palette);
        // The area shows and hides the bar through a container around it.
        if (QWidget *container = verticalScrollBar()->parentWidget(); container && container != this)
            container->installEventFilter(this);
    }

    QSize minimumSizeHint() const override
    {
        const int bar = verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->sizeHint().width() : 0;
        return QSize(widget() ? widget()->sizeHint().width() + bar : bar, 32);
    }

    QSize sizeHint() const override
    {
        return QSize(minimumSizeHint().width(), widget() ? widget()->sizeHint().height() : 32);
    }

    // The column widens while its scroll bar shows, so no button is cut.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != this && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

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
    box->addWidget(new PaletteScroller(&view->_palette), 0, Qt::AlignTop);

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

    connect(animator, &MapAnimator::framesAdvanced, grid,
            [grid, animator] { grid->showAnimationTick(animator->ticks(), animator->changedAreas()); });
    connect(palette, &MapToolPalette::actionActivated, view,
            qOverload<ToolButton, bool>(&View::toolPaletteClicked));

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
