#pragma once

#include "widgets/toolpalette.h"

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTest>

// Shows the dock in a main window beside a line edit, clicks the canvas, and
// checks that the tools' single keys work while the focus is inside the dock,
// canvas included, and do nothing while it is in the line edit.
inline void checkToolKeys(QDockWidget *dock, ToolPalette *tools, QWidget *canvas, QPoint canvasPoint)
{
    using namespace Lumivex::Ui;
    QMainWindow window;
    auto *outside = new QLineEdit(&window);
    window.setCentralWidget(outside);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    // The dock belongs to the caller's fixture: hand it back before the window goes.
    const auto giveBack = qScopeGuard([&] {
        window.removeDockWidget(dock);
        dock->setParent(nullptr);
    });
    window.resize(900, 800);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasPoint);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && (focus == dock || dock->isAncestorOf(focus)));

    const QList<std::pair<Qt::Key, ToolButton>> keys{{Qt::Key_S, Select}, {Qt::Key_P, Pick}, {Qt::Key_F, Fill},
                                                     {Qt::Key_D, Draw}};
    for (const auto &[key, tool] : keys) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QVERIFY2(tools->action(tool)->isChecked(), qPrintable(QKeySequence(key).toString()));
    }
    const bool grid = tools->action(Grid)->isChecked();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G);
    QCOMPARE(tools->action(Grid)->isChecked(), !grid);

    QTest::mouseClick(outside, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), outside);
    for (Qt::Key key : {Qt::Key_S, Qt::Key_G})
        QTest::keyClick(outside, key);
    QVERIFY(tools->action(Draw)->isChecked());
    QCOMPARE(tools->action(Grid)->isChecked(), !grid);
    QCOMPARE(outside->text(), QStringLiteral("sg"));
}
