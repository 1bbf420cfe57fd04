#pragma once

#include <QApplication>
#include <QMenu>
#include <QPushButton>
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
