#include "imageeditorviewbuilder.h"

#include "canvas.h"
#include "imageeditortoolbar.h"
#include "imageeditorview.h"

#include "widgets/colourpalette.h"
#include "widgets/messagedialog.h"
#include "widgets/toolpalette.h"
#include "widgets/verticalscrollarea.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QMenu>
#include <QScrollBar>
#include <QHBoxLayout>

using namespace Lumivex::Ui;

namespace ImageEditor {

namespace {

// The vertical colour palette shows eight entries a row, each a square of
// width / 8 pixels, under a square of primary and secondary swatches.
constexpr int PaletteColumns = 8;
// Entries of 5 pixels leave 4 of colour beside the gap between them; above
// 10 the palette would only take room from the canvas.
constexpr int SmallestEntry = 5;
constexpr int LargestEntry = 10;

// The largest whole entries with which the palette fits the height; the
// smallest, and a scrolling column, where even they do not fit.
void fitColourPalette(ColourPalette *palette, int height)
{
    int entry = LargestEntry;
    while (entry > SmallestEntry && palette->heightForWidth(entry * PaletteColumns) > height)
        --entry;
    const int width = entry * PaletteColumns;
    palette->setFixedSize(width, palette->heightForWidth(width));
}

} // namespace

ViewBuilder::ViewBuilder(View *view)
    : QObject(view)
    , _view(view)
{
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

ViewBuilder &ViewBuilder::layout()
{
    View *view = _view;
    view->_canvas = new Canvas(QSize(256, 192), view);
    view->_verticalBar = new QScrollBar(Qt::Vertical, view);
    view->_horizontalBar = new QScrollBar(Qt::Horizontal, view);
    view->_toolPalette = new ToolPalette(2, view);
    view->_colourPalette = new ColourPalette(Qt::Vertical, view);
    view->_toolBar = new ToolBar(view);

    // Added while the view is the palette's parent: the view takes the
    // buttons' shortcuts, so they work wherever the focus is inside it.
    ToolPalette *palette = view->_toolPalette;
    palette->addButtons({Draw, Line, Rectangle, RectangleFill, Circle, Fill, Pick, Select, Resize, Grid, ZoomIn,
                         ZoomOut, Erase, MoveLeft, MoveUp, MoveDown, MoveRight, Cut, Copy, Paste, Crop, Save, Open});

    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    grid->addWidget(view->_toolBar, 0, 0);
    grid->addWidget(view->_canvas, 1, 0);
    grid->addWidget(view->_verticalBar, 1, 1);
    grid->addWidget(view->_horizontalBar, 2, 0);

    // The colour palette stands beside the tool buttons, not below them: in
    // one column under the buttons a tab at the default window size showed
    // none of its entries.
    auto *column = new QWidget;
    auto *tools = new QHBoxLayout(column);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(5);
    // At its own width the tool palette keeps its two columns of buttons.
    view->_toolPalette->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    tools->addWidget(view->_toolPalette, 0, Qt::AlignTop);
    tools->addWidget(view->_colourPalette, 0, Qt::AlignTop);
    fitColourPalette(view->_colourPalette, 0);

    auto *main = new QHBoxLayout(view);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(2);
    // A tab shorter than the column scrolls it rather than growing the window.
    auto *columnScroller = new VerticalScrollArea(column);
    columnScroller->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    columnScroller->setFocusPolicy(Qt::NoFocus);
    ColourPalette *colours = view->_colourPalette;
    connect(columnScroller, &VerticalScrollArea::viewportHeightChanged, colours,
            [colours](int height) { fitColourPalette(colours, height); });
    main->addWidget(columnScroller, 0);
    main->addLayout(grid, 10000);
    view->setContentsMargins(5, 5, 5, 5);

    palette->setButtonChecked(Grid, false);
    view->_colourPalette->setPrimaryColour(1);
    view->_colourPalette->setSecondaryColour(0);
    palette->setButtonChecked(Draw, true);
    for (ToolButton button : {Open, Resize, Crop, Erase})
        palette->setButtonEnabled(button, false);
    return *this;
}

ViewBuilder &ViewBuilder::gridMenu()
{
    View *view = _view;
    view->_gridMenu = new QMenu(QStringLiteral("Grid"), view);
    QAction *lines = view->_gridMenu->addAction(QStringLiteral("Lines"));
    lines->setCheckable(true);
    QPointer<Canvas> canvas = view->_canvas;
    connect(lines, &QAction::toggled, view, [canvas](bool visible) {
        if (!canvas)
            return;
        canvas->setGridLinesVisible(visible);
        canvas->update();
    });
    if (QAction *checkers = view->_toolPalette->action(Grid)) {
        checkers->setText(QStringLiteral("Checkers"));
        view->_gridMenu->addAction(checkers);
    }
    view->_toolPalette->setButtonMenu(Grid, view->_gridMenu);
    return *this;
}

ViewBuilder &ViewBuilder::wireUp()
{
    View *view = _view;
    Canvas *canvas = view->_canvas;
    connect(canvas, &Canvas::scrollValuesChanged, view, &View::updateScrollAmounts);
    connect(canvas, &Canvas::scrollPositionChanged, view, &View::updateScrollBars);
    // The canvas names its slots after the bar that drives them.
    connect(view->_verticalBar, &QScrollBar::valueChanged, canvas, &Canvas::setHorizontalPosition);
    connect(view->_horizontalBar, &QScrollBar::valueChanged, canvas, &Canvas::setVerticalPosition);
    connect(view->_toolPalette, &ToolPalette::actionActivated, view, &View::changeMode);
    connect(view->_colourPalette, &ColourPalette::primaryIndexChanged, canvas, &Canvas::setInk);
    connect(view->_colourPalette, &ColourPalette::secondaryIndexChanged, canvas, &Canvas::setPaper);
    connect(canvas, &Canvas::foregroundPicked, view, &View::setForeIndex);
    connect(canvas, &Canvas::backgroundPicked, view, &View::setBackIndex);
    return *this;
}

} // namespace ImageEditor
