#pragma once

#include "app/documenttabview.h"
#include "app/mainwindow.h"

#include "editors/pixel/tilepickergrid.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

// Shared by the window tests: the user's clicks and drags on the tile picker,
// a menu's entries and the docks' tabs, and what the window shows.

namespace WindowGestures {

// The shown push button of that text inside a window or dialog.
inline QPushButton *buttonWithText(const QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

// The centre of a tile in the picker.
inline QPoint tileCentre(const TilePickerGrid *grid, int index)
{
    const int cell = 8 * grid->zoom();
    const int columns = qMax(1, grid->gridSize(grid->width()).width());
    return QPoint((index % columns) * cell + cell / 2, (index / columns) * cell + cell / 2);
}

// Drags a tile of the picker onto another; the drag itself returns at once
// offscreen, so its drop is handed over as the window system would.
inline void dragTile(TilePickerGrid *grid, int from, int to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint press = tileCentre(grid, from);
    QMouseEvent down(QEvent::MouseButtonPress, press, grid->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid, &down);
    const QPoint away = press + QPoint(QApplication::startDragDistance() + 2, 0);
    QMouseEvent move(QEvent::MouseMove, away, grid->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
    QMimeData data;
    data.setData(TilePickerGrid::DragFormat, TilePickerGrid::dragRecord(from, 0));
    QVERIFY(grid->dropTile(&data, grid, tileCentre(grid, to), modifiers));
}

// A click on the entry of an open menu; fails when the menu is closed or has no such entry.
inline void clickMenuEntry(QMenu *menu, const QString &text)
{
    QVERIFY(menu->isVisible());
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            return;
        }
    }
    QFAIL(qPrintable(text));
}

// Brings a tabbed dock to the front as a click on its tab does.
inline void clickDockTab(MainWindow *window, const QString &title)
{
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        if (bar == window->tabView()->tabBar())
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i).startsWith(title)) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
                return;
            }
        }
    }
}

// What the window shows of a widget now: its backing store, as the last
// paints left it. A grab would paint the widget afresh for the test.
inline QImage onScreen(QWidget *widget)
{
    QBackingStore *store = widget->window()->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const QImage &shown = *static_cast<QImage *>(device);
    const qreal ratio = shown.devicePixelRatio();
    const QRect area(widget->mapTo(widget->window(), QPoint(0, 0)) * ratio, widget->size() * ratio);
    return shown.copy(area).convertToFormat(QImage::Format_RGB32);
}

} // namespace WindowGestures
