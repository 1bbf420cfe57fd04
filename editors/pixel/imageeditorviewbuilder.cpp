#include "imageeditorviewbuilder.h"

#include "canvas.h"
#include "imageeditortoolbar.h"
#include "imageeditorview.h"

#include "widgets/colourpalette.h"
#include "widgets/messagedialog.h"
#include "widgets/toolpalette.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Lumivex::Ui;

namespace ImageEditor {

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

    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    grid->addWidget(view->_toolBar, 0, 0);
    grid->addWidget(view->_canvas, 1, 0);
    grid->addWidget(view->_verticalBar, 1, 1);
    grid->addWidget(view->_horizontalBar, 2, 0);

    auto *tools = new QVBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(5);
    // Centred at its own width: stretched to the colour palette's width the
    // buttons would flow into more than two columns.
    tools->addWidget(view->_toolPalette, 0, Qt::AlignTop | Qt::AlignHCenter);
    tools->addWidget(view->_colourPalette, 0, Qt::AlignTop);
    tools->addStretch(10000);

    auto *main = new QHBoxLayout(view);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(2);
    main->addLayout(tools, 0);
    main->addLayout(grid, 10000);
    view->setContentsMargins(5, 5, 5, 5);

    ToolPalette *palette = view->_toolPalette;
    palette->addButtons({Draw, Line, Rectangle, RectangleFill, Circle, Fill, Pick, Select, Resize, Grid, ZoomIn,
                         ZoomOut, Erase, MoveLeft, MoveUp, MoveDown, MoveRight, Cut, Copy, Paste, Crop, Save, Open});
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
