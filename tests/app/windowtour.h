#pragma once

#include "app/mainwindow.h"
#include "app/projecttree.h"

#include "editors/map/animationlistwidget.h"
#include "editors/map/frameeditorwidget.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/mapgrid.h"
#include "editors/pixel/tilepickergrid.h"
#include "model/animationframe.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <cstdio>

// Shows a whole project in the real main window as a user would come to see
// it: every document opened from the browser, every dock shown, every tab,
// list entry and animation frame painted. Shared by the window tests and by
// the program that opens the fuzzers' project files in the window.

namespace WindowTour {

// A line on stderr, out at once: when the next step crashes, it names what was tried.
inline void announce(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

// Records what the program logs while it lives, and passes it on.
class MessageLog
{
public:
    MessageLog() : _previous(qInstallMessageHandler(record)) { current() = this; }
    ~MessageLog()
    {
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    // What says a picture could not be drawn: a number past the end of its
    // list, or an image the painter refused.
    QStringList drawingFaults() const
    {
        QStringList found;
        for (const QString &line : _lines) {
            if (line.contains(QLatin1String("out of range"), Qt::CaseInsensitive)
                || line.startsWith(QLatin1String("QPainter")) || line.startsWith(QLatin1String("QImage")))
                found << line;
        }
        return found;
    }
    void clear() { _lines.clear(); }

private:
    static MessageLog *&current()
    {
        static MessageLog *log = nullptr;
        return log;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (MessageLog *log = current()) {
            log->_lines << message;
            if (log->_previous)
                log->_previous(type, context, message);
        }
    }

    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

// Closes the boxes the window opened (they would take the input) and returns their texts.
inline QStringList closeMessages()
{
    QStringList texts;
    for (int guard = 0; guard < 8; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        QStringList lines;
        for (const QLabel *label : modal->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                lines << label->text();
        }
        texts << lines.join(QLatin1Char(' '));
        modal->close();
        QCoreApplication::processEvents();
    }
    return texts;
}

// Brings a dock to the front with a click on its tab, as the user does; a dock
// not in a tab group is already in front.
inline void raiseDock(MainWindow *window, QDockWidget *dock)
{
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        if (bar == window->tabView()->tabBar())
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) == dock->windowTitle() && bar->isVisible()) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
                return;
            }
        }
    }
}

inline QList<QDockWidget *> docks(MainWindow *window)
{
    return {window->projectWindow(),  window->paletteWindow(),       window->tileWindow(),
            window->spriteWindow(),   window->tilePickerTool(),      window->blockSelectorWindow(),
            window->mapSpritesWindow()};
}

// Every dock of the View menu's "Window" entries shown, and the scratch tab.
inline void showDocks(MainWindow *window)
{
    for (QAction *action : window->menus()->viewMenu()->windowMenu()->actions()) {
        if (action->isCheckable() && action->isEnabled() && !action->isChecked())
            action->trigger();
    }
}

// Every document of the browser opened with a double click, each palette shown.
inline void openDocuments(MainWindow *window)
{
    ProjectTree *tree = window->projectWindow()->tree();
    raiseDock(window, window->projectWindow());
    tree->expandAll();
    QList<QTreeWidgetItem *> documents;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).typeId() == QMetaType::QUuid && !(*it)->isHidden())
            documents << *it;
    }
    for (QTreeWidgetItem *item : documents) {
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
        closeMessages();
        window->grab();
    }
}

// Each entry of the list clicked in turn, and the widget painted with it.
inline void paintWithEachEntry(QListWidget *list, QWidget *paint, int most = 64)
{
    for (int i = 0; i < list->count() && i < most; ++i) {
        QListWidgetItem *item = list->item(i);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
        closeMessages();
        paint->grab();
    }
}

// Every frame of the animation a frame editor shows, painted.
inline void paintFrames(AnimationEditor::FrameEditorWidget *frames, int most = 64)
{
    const Animation *animation = frames->animation();
    if (!animation)
        return;
    for (int i = 0; i < animation->frameCount() && i < most; ++i) {
        frames->setCurrentFrame(i);
        frames->grab();
    }
}

// The docks that follow the current map tab, painted with each of their entries.
inline void paintMapDocks(MainWindow *window)
{
    for (QDockWidget *dock : {static_cast<QDockWidget *>(window->blockSelectorWindow()),
                              static_cast<QDockWidget *>(window->mapSpritesWindow())}) {
        raiseDock(window, dock);
        dock->grab();
        for (QListWidget *list : dock->findChildren<QListWidget *>())
            paintWithEachEntry(list, dock);
    }
}

// Every tab made current with a click on it and painted; in the block and
// sprite animation editors every animation of the list and every frame.
inline void paintTabs(MainWindow *window)
{
    DocumentTabView *tabs = window->tabView();
    QTabBar *bar = tabs->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
        if (bar->tabRect(i).isValid())
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        if (tabs->currentIndex() != i)
            tabs->setCurrentIndex(i);
        closeMessages();
        QWidget *page = tabs->widget(i);
        page->grab();
        const QList<AnimationEditor::AnimationListWidget *> lists =
            page->findChildren<AnimationEditor::AnimationListWidget *>();
        const QList<AnimationEditor::FrameEditorWidget *> frames =
            page->findChildren<AnimationEditor::FrameEditorWidget *>();
        for (AnimationEditor::AnimationListWidget *animations : lists) {
            QListWidget *list = animations->list();
            for (int row = 0; row < list->count() && row < 64; ++row) {
                QListWidgetItem *item = list->item(row);
                list->scrollToItem(item);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  list->visualItemRect(item).center());
                closeMessages();
                page->grab();
                for (AnimationEditor::FrameEditorWidget *editor : frames)
                    paintFrames(editor);
            }
        }
        if (qobject_cast<MapEditor::View *>(page))
            paintMapDocks(window);
    }
}

// Every dock brought to the front and painted.
inline void paintDocks(MainWindow *window)
{
    for (QDockWidget *dock : docks(window)) {
        raiseDock(window, dock);
        dock->grab();
    }
}

// The whole tour: what a user sees of a project, all of it drawn once.
inline void showEverything(MainWindow *window)
{
    showDocks(window);
    openDocuments(window);
    paintDocks(window);
    paintTabs(window);
    window->grab();
    closeMessages();
}

} // namespace WindowTour
