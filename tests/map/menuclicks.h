#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// The push button below the widget with that tool tip.
inline QPushButton *buttonWithToolTip(QWidget *parent, const QString &toolTip)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->toolTip() == toolTip)
            return button;
    }
    return nullptr;
}

// Clicks the entry of the context menu once the menu runs its own event loop;
// closes the menu when there is no such entry.
inline void clickMenuEntryLater(QObject *context, const QString &entry, bool &clicked,
                                const std::function<void()> &beforeClick = {})
{
    clicked = false;
    QTimer::singleShot(0, context, [entry, &clicked, beforeClick] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (beforeClick)
            beforeClick();
        for (QAction *action : menu->actions()) {
            if (action->text() == entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                clicked = true;
            }
        }
        if (!clicked)
            menu->close();
    });
}

// Opens the list's context menu with a real context-menu event and clicks the
// entry while the menu runs its own event loop.
inline void chooseFromContextMenu(QObject *context, QListWidget *list, const QString &entry)
{
    QWidget *viewport = list->viewport();
    bool clicked = false;
    clickMenuEntryLater(context, entry, clicked);
    const QPoint pos(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    QVERIFY2(clicked, qPrintable(entry));
}

// A right-click on the list as the window system delivers it: the press moves
// the focus into the list, the window then asks for the context menu, and the
// list takes the focus back when the menu closes. On a desktop the list's
// window stays active under its menu; offscreen the menu would become the
// active window instead.
inline void rightClickAndChoose(QListWidget *list, QPoint pos, const QString &entry)
{
    QWidget *window = list->window();
    const QPoint at = list->viewport()->mapTo(window, pos);
    bool clicked = false;
    clickMenuEntryLater(list, entry, clicked, [window] { QApplication::setActiveWindow(window); });
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, at);
    QVERIFY2(clicked, qPrintable(entry));
}

// A click on the spin box's up or down arrow, where the style draws it.
inline void clickArrow(QSpinBox *spin, QStyle::SubControl arrow)
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.frame = spin->hasFrame();
    option.buttonSymbols = spin->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxEditField;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect rect = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, spin);
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, rect.center());
}
