#pragma once

#include "app/mainwindow.h"
#include "app/projecttree.h"

#include "temporaryhome.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

// Shared by the browser tests: what the project browser shows, the user's
// double clicks and right-click menus on it, and the window it is shown in.

namespace BrowserTesting {

inline void describe(const QTreeWidgetItem *item, int depth, QStringList &lines)
{
    if (item->isHidden())
        return;
    lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
    for (int i = 0; i < item->childCount(); ++i)
        describe(item->child(i), depth + 1, lines);
}

// What the user sees: visible items, indented by depth.
inline QStringList visibleTree(const ProjectTree *tree)
{
    QStringList lines;
    if (QTreeWidgetItem *root = tree->root())
        describe(root, 0, lines);
    return lines;
}

// The one item of that text; null when there is none or more than one.
inline QTreeWidgetItem *findItem(const ProjectTree *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

inline QPoint centreOf(const ProjectTree *tree, QTreeWidgetItem *item)
{
    return tree->visualItemRect(item).center();
}

// What a double click sends: the view acts only on a second click on the
// item that took the first.
inline void doubleClick(ProjectTree *tree, QTreeWidgetItem *item)
{
    const QPoint pos = centreOf(tree, item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, pos);
}

// Sends a right-click menu request to the item and, when a menu opens,
// returns its entries and clicks `choose` (or closes it for an empty text).
inline QStringList contextMenu(ProjectTree *tree, QTreeWidgetItem *item, const QString &choose)
{
    QStringList entries;
    bool opened = false;
    QTimer::singleShot(0, tree, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        opened = true;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            entries << action->text();
            if (action->text() == choose)
                chosen = action;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    const QPoint pos = centreOf(tree, item);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree->viewport(), &event);
    // Without a menu the timer has not fired yet.
    QCoreApplication::processEvents();
    if (!opened)
        return {};
    return entries;
}

// Runs `act` and answers each message box it opens, once the box runs its own
// event loop; returns what each box asked, as "title|text".
inline QStringList answeringBoxes(const std::function<void(QMessageBox *)> &answer, const std::function<void()> &act)
{
    QStringList asked;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        asked << box->windowTitle() + QLatin1Char('|') + box->text();
        answer(box);
        // An answer the box did not take must not leave the test waiting.
        if (box->isVisible())
            box->reject();
    });
    poll.start();
    act();
    return asked;
}

// Answers with a click on the button of that text.
inline QStringList answeringBoxes(const QString &button, const std::function<void()> &act)
{
    return answeringBoxes(
        [button](QMessageBox *box) {
            for (QAbstractButton *each : box->buttons()) {
                if (each->text() == button) {
                    QTest::mouseClick(each, Qt::LeftButton);
                    return;
                }
            }
        },
        act);
}

// Answers with a key pressed on the box.
inline QStringList answeringBoxes(Qt::Key key, const std::function<void()> &act)
{
    return answeringBoxes([key](QMessageBox *box) { QTest::keyClick(box, key); }, act);
}

// The texts a shown message dialog holds, header and details included.
inline QStringList dialogTexts(QDialog *dialog)
{
    QStringList texts;
    if (!dialog || !dialog->isVisible())
        return texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty() && label->isVisible())
            texts << label->text();
    }
    return texts;
}

// Deletes the item from its right-click menu and answers the question.
inline QStringList deleteItem(ProjectTree *tree, QTreeWidgetItem *item, const QString &answer = QStringLiteral("Delete"))
{
    return answeringBoxes(answer, [&] { contextMenu(tree, item, QStringLiteral("Delete")); });
}

// The real main window with a new project made from the File menu, whose
// unsaved changes are discarded without asking.
struct WindowWithProject
{
    WindowWithProject()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        controller()->setUnsavedChangesPrompt([](const QString &) { return ProjectController::Discard; });
        Q_EMIT window->menus()->fileMenu()->newProject(QStringLiteral("Castle"));
    }

    Project *project() const { return window->project(); }
    ProjectController *controller() const { return window->projectController(); }
    ProjectTree *tree() const { return window->projectWindow()->tree(); }

    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
};

} // namespace BrowserTesting
