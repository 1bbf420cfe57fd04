#include "layoutcontroller.h"

#include "appstate.h"
#include "viewmenu.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTabWidget>

namespace {

// Docks the dock in the area, below what is there already, and shows it.
void place(QMainWindow *window, QDockWidget *dock, Qt::DockWidgetArea area)
{
    dock->setFloating(false);
    window->addDockWidget(area, dock, Qt::Vertical);
    dock->show();
}

// Tabs the docks together in the first one's place, in list order.
void tabTogether(QMainWindow *window, const QList<QDockWidget *> &group)
{
    for (int i = 1; i < group.size(); ++i)
        window->tabifyDockWidget(group.at(i - 1), group.at(i));
}

QList<QDockWidget *> present(std::initializer_list<QDockWidget *> docks)
{
    QList<QDockWidget *> list;
    for (QDockWidget *dock : docks) {
        if (dock)
            list << dock;
    }
    return list;
}

} // namespace

LayoutController::LayoutController(QMainWindow *window, const Docks &docks, ViewMenu *viewMenu)
    : QObject(window)
    , _window(window)
    , _projectWindow(docks.projectWindow)
    , _paletteWindow(docks.paletteWindow)
    , _tileWindow(docks.tileWindow)
    , _spriteWindow(docks.spriteWindow)
    , _tilePickerTool(docks.tilePickerTool)
    , _blockSelectorWindow(docks.blockSelectorWindow)
    , _mapSpritesWindow(docks.mapSpritesWindow)
    , _viewMenu(viewMenu)
{
    if (!_viewMenu)
        return;
    QList<QAction *> actions;
    for (QDockWidget *dock : this->docks())
        actions << dock->toggleViewAction();
    _viewMenu->insertDockActions(actions);
    connect(_viewMenu, &ViewMenu::resetLayout, this, &LayoutController::resetLayout);
}

QList<QDockWidget *> LayoutController::docks() const
{
    return present({_projectWindow, _paletteWindow, _tileWindow, _spriteWindow, _tilePickerTool,
                    _blockSelectorWindow, _mapSpritesWindow});
}

void LayoutController::resetLayout()
{
    QMainWindow *window = _window;
    if (!window)
        return;
    window->setTabShape(QTabWidget::Rounded);
    window->setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::South);

    const QList<QDockWidget *> left = present({_projectWindow});
    const QList<QDockWidget *> leftTabs = present({_blockSelectorWindow, _mapSpritesWindow});
    // Added tile editor first, then tabbed in the palette's place.
    const QList<QDockWidget *> rightAdded = present({_tileWindow, _paletteWindow, _spriteWindow});
    const QList<QDockWidget *> rightTabs = present({_paletteWindow, _tileWindow, _spriteWindow});
    const QList<QDockWidget *> bottom = present({_tilePickerTool});

    for (QDockWidget *dock : left + leftTabs)
        place(window, dock, Qt::LeftDockWidgetArea);
    tabTogether(window, leftTabs);
    for (QDockWidget *dock : rightAdded)
        place(window, dock, Qt::RightDockWidgetArea);
    tabTogether(window, rightTabs);
    for (QDockWidget *dock : bottom)
        place(window, dock, Qt::BottomDockWidgetArea);
}

void LayoutController::restoreState(const AppState &state)
{
    if (!_window)
        return;
    _window->restoreState(state.windowState(), 0);
    _window->restoreGeometry(state.windowGeometry());
}

void LayoutController::saveState(AppState &state) const
{
    if (!_window)
        return;
    state.setWindowState(_window->saveState(0));
    state.setWindowGeometry(_window->saveGeometry());
}
