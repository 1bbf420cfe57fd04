#include "layoutcontroller.h"

#include "appstate.h"
#include "documenttabview.h"
#include "viewmenu.h"

#include "widgets/dockwidget.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>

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

enum class Width { Least, Preferred };

// The width a column of docks needs to show each of them without scrolling
// sideways, at their contents' least or preferred width.
int columnWidth(const QList<QDockWidget *> &column, Width width)
{
    int needed = 0;
    for (const QDockWidget *dock : column) {
        if (auto *content = qobject_cast<const DockWidget *>(dock))
            needed = std::max(needed, width == Width::Preferred ? content->preferredContentWidth()
                                                                : content->minimumContentWidth());
        else
            needed = std::max(needed, width == Width::Preferred ? dock->sizeHint().width()
                                                                : dock->minimumSizeHint().width());
    }
    return needed;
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
    const QPointer<QWidget> focus = QApplication::focusWidget();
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
    sizeColumns(left + leftTabs, rightTabs);
    restoreFocus(focus);
}

// Taking a dock out hands the keys on to the next widget that takes them,
// often a number field of the map tool bar, which then keeps Undo and Redo
// for itself. They go back where they were, or else to the current document.
void LayoutController::restoreFocus(QWidget *focus)
{
    if (!focus || QApplication::focusWidget() == focus)
        return;
    if (focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
    else if (auto *tabs = qobject_cast<DocumentTabView *>(_window ? _window->centralWidget() : nullptr))
        tabs->focusCurrentEditor();
}

// Docks placed by size hint take what they like, which left a map tab a
// sliver. The tab area keeps at least half the width: the right column gets
// what its docks need at the least, the left one up to what its docks prefer,
// and both scroll what does not fit.
void LayoutController::sizeColumns(const QList<QDockWidget *> &left, const QList<QDockWidget *> &right)
{
    QMainWindow *window = _window;
    const int separator = window->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, window);
    const int budget = window->width() / 2 - 2 * separator;
    const int leftLeast = std::min(columnWidth(left, Width::Least), budget / 3);
    const int rightWidth = std::min(columnWidth(right, Width::Least), budget - leftLeast);
    const int leftWidth = std::min(columnWidth(left, Width::Preferred), budget - rightWidth);
    QList<QDockWidget *> columns;
    QList<int> widths;
    if (!left.isEmpty()) {
        columns << left.first();
        widths << leftWidth;
    }
    if (!right.isEmpty()) {
        columns << right.first();
        widths << rightWidth;
    }
    window->resizeDocks(columns, widths, Qt::Horizontal);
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
