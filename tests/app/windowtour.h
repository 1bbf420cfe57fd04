#pragma once

#include "app/mainwindow.h"
#include "app/projecttree.h"

#include "editors/map/animationcontrolwidget.h"
#include "editors/map/animationlistwidget.h"
#include "editors/map/blockanimationeditorwidget.h"
#include "editors/map/blockeditorview.h"
#include "editors/map/frameeditorwidget.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/mapgrid.h"
#include "editors/map/maptoolpalette.h"
#include "editors/map/spriteanimationeditor.h"
#include "editors/map/spriteanimselector.h"
#include "editors/map/spritepropertiespopover.h"
#include "editors/pixel/canvas.h"
#include "editors/pixel/imageeditorview.h"
#include "editors/pixel/spritelist.h"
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
#include "widgets/toolpalette.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <functional>

// Shows a whole project in the real main window as a user would come to see
// it: every document opened from the browser, every dock shown with each entry
// of its choosers, every tab, list entry and animation frame painted, the
// lists scrolled to their ends, each map tool with its ghost, the context
// menus and the menus' dialogs opened and closed, and the animations played.
// Shared by the window tests and by the program that opens the fuzzers'
// project files in the window. Timers are driven by hand, so the tour takes
// no longer on a slow machine than its work.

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
    QStringList drawingFaults() const { return pastTheEnd() + paintingFaults(); }
    // What says an image the painter refused; nothing ever excuses these.
    QStringList paintingFaults() const
    {
        QStringList found;
        for (const QString &line : _lines) {
            if (line.startsWith(QLatin1String("QPainter")) || line.startsWith(QLatin1String("QImage")))
                found << line;
        }
        return found;
    }
    // What says a tile or sprite was asked for past the end of its list: it
    // draws blank, and only a project that names such a number may show it.
    QStringList pastTheEnd() const
    {
        QStringList found;
        for (const QString &line : _lines) {
            if (line.contains(QLatin1String("out of range"), Qt::CaseInsensitive))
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

// Paints and closes the pop-ups that are open; true when there was one.
inline bool closePopups()
{
    bool closed = false;
    for (int guard = 0; guard < 4; ++guard) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->grab();
        popup->close();
        closed = true;
    }
    return closed;
}

// Runs the gesture that opens a menu and closes the menu again, painted,
// whether the widget shows it and returns or runs it in a loop of its own.
inline void openAndCloseMenu(const std::function<void()> &gesture)
{
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, &closer, [] { closePopups(); });
    closer.start();
    gesture();
    closer.stop();
    closePopups();
}

// The context menu that a widget opens from a context-menu event.
inline void contextMenuAt(QWidget *widget, QPoint at)
{
    openAndCloseMenu([widget, at] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    });
}

// The context menu that a widget opens on a right click of its own.
inline void rightClickAt(QWidget *widget, QPoint at)
{
    openAndCloseMenu([widget, at] {
        QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, at);
    });
}

// The mouse brought to a place without a button held, as before every click.
inline void hover(QWidget *widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The tool button that shows an action.
inline QToolButton *buttonOf(QWidget *parent, QAction *action)
{
    for (QToolButton *button : parent->findChildren<QToolButton *>()) {
        if (action && button->defaultAction() == action)
            return button;
    }
    return nullptr;
}

// A timer's next timeout delivered at once: the tour waits for no clock.
inline void fire(const QTimer &timer)
{
    if (!timer.isActive())
        return;
    QTimerEvent event(timer.timerId());
    QCoreApplication::sendEvent(const_cast<QTimer *>(&timer), &event);
}

// A scroll bar moved from one end to the other a page at a time (at most
// `most` steps), the widget painted at each place, and put back.
inline void scrollThrough(QScrollBar *bar, QWidget *paint, int most = 16)
{
    if (!bar || bar->maximum() <= bar->minimum())
        return;
    const int before = bar->value();
    const qint64 range = qint64(bar->maximum()) - bar->minimum();
    const qint64 step = qMax<qint64>(qMax(bar->pageStep(), 1), range / most + 1);
    for (qint64 value = bar->minimum();; value += step) {
        bar->setValue(int(qMin<qint64>(value, bar->maximum())));
        paint->grab();
        if (value >= bar->maximum())
            break;
    }
    bar->setValue(before);
}

// Each entry of a chooser taken in turn with the keys, `show` run with each,
// and the entry chosen before taken back.
inline void chooseEachEntry(QComboBox *box, const std::function<void()> &show, int most = 16)
{
    if (!box || !box->isEnabled() || box->count() < 2) {
        show();
        return;
    }
    const int before = box->currentIndex();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && i < most; ++i) {
        if (i > 0)
            QTest::keyClick(box, Qt::Key_Down);
        closeMessages();
        show();
    }
    box->setCurrentIndex(before);
}

// Each entry of the list clicked in turn, the widget painted with it, and
// `after` run with it.
inline void paintWithEachEntry(QListView *list, QWidget *paint, int most = 64,
                               const std::function<void()> &after = {})
{
    for (int i = 0; i < list->model()->rowCount() && i < most; ++i) {
        const QModelIndex index = list->model()->index(i, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
        closeMessages();
        paint->grab();
        if (after)
            after();
    }
}

// An animation list's context menu, opened on its first entry.
inline void animationListMenu(AnimationEditor::AnimationListWidget *animations)
{
    QListWidget *list = animations->list();
    const QPoint at = list->count() > 0 ? list->visualItemRect(list->item(0)).center() : QPoint(4, 4);
    contextMenuAt(list->viewport(), at);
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
    // The menu of the first cell: it offers the cell's flags.
    if (animation->frameCount() > 0 && !animation->size().isEmpty()) {
        const int size = frames->cellSize();
        rightClickAt(frames, QPoint(size / 2, size / 2));
    }
}

// An animation editor's preview played from its media bar, a frame at a time
// (at most `most`), and stopped.
inline void playPreview(AnimationControlWidget *controls, const QTimer &timer, QWidget *paint, int most = 8)
{
    QToolButton *play = buttonOf(controls, controls->action(AnimationControlWidget::Play));
    if (!play || !play->isEnabled())
        return;
    QTest::mouseClick(play, Qt::LeftButton);
    for (int i = 0; i < most && timer.isActive(); ++i) {
        fire(timer);
        paint->grab();
    }
    QToolButton *stop = buttonOf(controls, controls->action(AnimationControlWidget::Stop));
    if (stop && stop->isEnabled())
        QTest::mouseClick(stop, Qt::LeftButton);
}

// The mouse over the map where its ghost shows, at the middle and near the
// far corner, the grid painted at each.
inline void hoverMap(MapEditor::View *view)
{
    MapEditor::MapGrid *grid = view->grid();
    const QRect area = grid->gridGeometry().mapRect() & grid->rect();
    if (area.isEmpty())
        return;
    for (const QPoint &at : {area.center(), area.bottomRight() - QPoint(4, 4)}) {
        hover(grid, at);
        grid->grab();
    }
}

inline void clickTool(MapEditor::View *view, Lumivex::Ui::ToolButton tool)
{
    QToolButton *button = view->toolPalette()->button(tool);
    if (button && button->isEnabled())
        QTest::mouseClick(button, Qt::LeftButton);
}

// The map's pixels that the grid shows now.
inline QRect shownMapPixels(MapEditor::MapGrid *grid)
{
    const QRect cells = grid->gridGeometry().visibleCells();
    return QRect(cells.topLeft() * 8, cells.size() * 8);
}

// Each placed sprite in sight clicked in the sprite mode: its properties
// open beside it, painted, and close.
inline void showSpriteProperties(MapEditor::View *view, int most = 8)
{
    Map *map = view->map();
    if (!map)
        return;
    MapEditor::MapGrid *grid = view->grid();
    clickTool(view, Lumivex::Ui::PlaceSprite);
    if (grid->mode() != Lumivex::Ui::PlaceSprite)
        return;
    const QRect shown = shownMapPixels(grid);
    int shownCount = 0;
    for (int i = 0; i < map->sprites().size() && shownCount < most; ++i) {
        // Far-off positions are left out before any sum could overflow.
        const QPoint position = map->sprites().at(i).position;
        if (!shown.adjusted(0, 0, -16, -16).contains(position))
            continue;
        const QPoint at = grid->gridGeometry().widgetPointFromMapPixel(position + QPoint(8, 8));
        if (!grid->rect().contains(at) || grid->spriteAt(position + QPoint(8, 8)) != i)
            continue;
        ++shownCount;
        hover(grid, at);
        QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, at);
        MapEditor::SpritePropertiesPopover *popover = view->spritePopover();
        if (popover->isVisible()) {
            popover->grab();
            popover->hide();
        }
    }
}

// Every mode of the map's tools with its ghost under the mouse, a selection
// dragged and its context menu opened, the placed sprites' properties, and
// the map scrolled from end to end both ways.
inline void showMapTools(MapEditor::View *view)
{
    using namespace Lumivex::Ui;
    MapEditor::MapGrid *grid = view->grid();
    for (ToolButton mode : {Draw, Pick, PlaceAnim, PlaceSprite, Select}) {
        clickTool(view, mode);
        hoverMap(view);
    }
    const QRect area = grid->gridGeometry().mapRect() & grid->rect();
    if (grid->mode() == Select && area.width() > 8 && area.height() > 8) {
        const QPoint from = area.topLeft() + QPoint(2, 2);
        const QPoint to = area.center();
        QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent drag(QEvent::MouseMove, to, grid->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &drag);
        QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, to);
        grid->grab();
        rightClickAt(grid, to);
    }
    showSpriteProperties(view);
    clickTool(view, Draw);
    scrollThrough(view->horizontalBar()->scrollBar(), grid);
    scrollThrough(view->verticalBar()->scrollBar(), grid);
}

// The docks that follow the current map tab, painted with each entry of
// their block-set and bank choosers and each entry of their lists, with the
// ghost of each block and sprite over the map.
inline void paintMapDocks(MainWindow *window, MapEditor::View *view)
{
    const auto ghosts = [view] { hoverMap(view); };
    BlockSelectorWindow *blocks = window->blockSelectorWindow();
    raiseDock(window, blocks);
    chooseEachEntry(blocks->blockSetBox(), [blocks, &ghosts] {
        blocks->grab();
        paintWithEachEntry(blocks->animationList()->list(), blocks, 64, ghosts);
    });
    MapSpritesWindow *sprites = window->mapSpritesWindow();
    raiseDock(window, sprites);
    SpriteAnimSelector *selector = sprites->selector();
    chooseEachEntry(selector->bankBox(), [sprites, selector, &ghosts] {
        sprites->grab();
        paintWithEachEntry(selector->spriteList(), sprites, 64, ghosts);
        paintWithEachEntry(selector->animationList()->list(), sprites, 64, ghosts);
    });
    clickTool(view, Lumivex::Ui::Draw);
}

// The canvas's context menu, which its select tool opens on a right click;
// the tool in use before is taken back.
inline void canvasMenu(ToolPalette *tools, Canvas *canvas)
{
    if (!tools || !canvas || !canvas->isVisible())
        return;
    QAction *select = tools->action(Lumivex::Ui::Select);
    QToolButton *selectButton = buttonOf(tools, select);
    if (!select || !selectButton || !selectButton->isEnabled())
        return;
    QToolButton *before = nullptr;
    for (QToolButton *button : tools->findChildren<QToolButton *>()) {
        if (button->isCheckable() && button->isChecked() && button->defaultAction()
            && button->defaultAction()->actionGroup())
            before = button;
    }
    QTest::mouseClick(selectButton, Qt::LeftButton);
    rightClickAt(canvas, canvas->rect().center());
    if (before && before != selectButton)
        QTest::mouseClick(before, Qt::LeftButton);
}

// Every tab made current with a click on it and painted; in the block and
// sprite animation editors every animation of the list with every frame and
// its preview played; in a map every tool, its docks and its scrolling.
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
        AnimationControlWidget *controls = nullptr;
        const QTimer *preview = nullptr;
        if (auto *blockEditor = qobject_cast<BlockEditor::View *>(page); blockEditor && blockEditor->editor()) {
            controls = blockEditor->editor()->controls();
            preview = blockEditor->editor()->previewTimer();
        } else if (auto *spriteEditor = qobject_cast<SpriteEditor::View *>(page)) {
            controls = spriteEditor->controls();
            preview = &spriteEditor->previewTimer();
        }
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
                if (controls && preview)
                    playPreview(controls, *preview, page);
            }
            animationListMenu(animations);
        }
        if (auto *view = qobject_cast<ImageEditor::View *>(page))
            canvasMenu(view->toolPalette(), view->canvas());
        if (auto *view = qobject_cast<MapEditor::View *>(page)) {
            showMapTools(view);
            paintMapDocks(window, view);
        }
    }
}

// The context menu of each document in the browser, opened and closed.
inline void browserMenus(MainWindow *window, int most = 16)
{
    ProjectTree *tree = window->projectWindow()->tree();
    raiseDock(window, window->projectWindow());
    int shown = 0;
    for (QTreeWidgetItemIterator it(tree); *it && shown < most; ++it) {
        if ((*it)->data(0, Qt::UserRole).typeId() != QMetaType::QUuid || (*it)->isHidden())
            continue;
        tree->scrollToItem(*it);
        contextMenuAt(tree->viewport(), tree->visualItemRect(*it).center());
        ++shown;
    }
}

// The palettes of the project each shown in the palette dock, chosen with a
// double click in the browser as the user does.
inline void paintEachPalette(MainWindow *window)
{
    ProjectTree *tree = window->projectWindow()->tree();
    QTreeWidgetItem *palettes = tree->group(ProjectTree::ProjectNode::Palette);
    if (!palettes)
        return;
    for (int i = 0; i < palettes->childCount() && i < 16; ++i) {
        QTreeWidgetItem *item = palettes->child(i);
        raiseDock(window, window->projectWindow());
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        closeMessages();
        raiseDock(window, window->paletteWindow());
        window->paletteWindow()->grab();
    }
}

// The tile picker and the sprite list scrolled to their ends, and the context
// menus of their first entries and of the tile and sprite canvases.
inline void paintPickerAndSprites(MainWindow *window)
{
    TilePickerTool *picker = window->tilePickerTool();
    raiseDock(window, picker);
    scrollThrough(picker->scrollArea()->verticalScrollBar(), picker->scrollArea()->viewport());
    if (picker->grid()->tileSet() && picker->grid()->tileSet()->count() > 0) {
        const int cell = 8 * picker->grid()->zoom();
        rightClickAt(picker->grid(), QPoint(cell / 2, cell / 2));
    }
    SpriteWindow *sprites = window->spriteWindow();
    raiseDock(window, sprites);
    if (auto *area = sprites->findChild<QScrollArea *>())
        scrollThrough(area->verticalScrollBar(), area->viewport());
    SpriteEditor::SpriteList *list = sprites->spriteList();
    if (list->sprites() && list->sprites()->count() > 0)
        rightClickAt(list, list->cellPosition(0) + QPoint(list->cellSize() / 2, list->cellSize() / 2));
    canvasMenu(sprites->tools(), sprites->canvas());
    raiseDock(window, window->tileWindow());
    canvasMenu(window->tileWindow()->tools(), window->tileWindow()->canvas());
}

// Every dock brought to the front and painted.
inline void paintDocks(MainWindow *window)
{
    for (QDockWidget *dock : docks(window)) {
        raiseDock(window, dock);
        dock->grab();
    }
    paintEachPalette(window);
    paintPickerAndSprites(window);
    browserMenus(window);
}

// The entries of the menus that open a dialog or a file chooser; the rest
// would change the project, the layout or the program's state.
inline QList<QAction *> dialogEntries(MainWindow *window)
{
    MenuBar *menus = window->menus();
    QList<QAction *> entries;
    std::function<void(QMenu *)> collect = [&](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (action->menu())
                collect(action->menu());
            else if (!action->isSeparator() && !action->isCheckable())
                entries << action;
        }
    };
    for (QMenu *menu : {static_cast<QMenu *>(menus->fileMenu()), static_cast<QMenu *>(menus->paletteMenu()),
                        static_cast<QMenu *>(menus->tileMenu()), static_cast<QMenu *>(menus->mapMenu()),
                        static_cast<QMenu *>(menus->spriteMenu()), static_cast<QMenu *>(menus->imageMenu()),
                        static_cast<QMenu *>(menus->helpMenu())})
        collect(menu);
    static const QStringList others{QStringLiteral("Save"),           QStringLiteral("Close"),
                                    QStringLiteral("Quit"),           QStringLiteral("Exit"),
                                    QStringLiteral("Clear"),          QStringLiteral("None"),
                                    QStringLiteral("Next Tile"),      QStringLiteral("Previous Tile"),
                                    QStringLiteral("Check for Updates…")};
    QList<QAction *> dialogs;
    for (QAction *action : entries) {
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        if (!others.contains(text) && !text.startsWith(QLatin1String("Zoom"))
            && !menus->fileMenu()->recentMenu()->actions().contains(action))
            dialogs << action;
    }
    return dialogs;
}

// Every dialog of the menus opened, painted and cancelled, also those that
// run a loop of their own.
inline void openMenuDialogs(MainWindow *window)
{
    QTimer closer;
    closer.setInterval(0);
    const auto closeDialogs = [] {
        for (int guard = 0; guard < 4; ++guard) {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            modal->grab();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    };
    QObject::connect(&closer, &QTimer::timeout, &closer, closeDialogs);
    for (QAction *action : dialogEntries(window)) {
        if (!action->isEnabled())
            continue;
        announce(QStringLiteral("  menu entry %1").arg(action->text()));
        closer.start();
        action->trigger();
        closer.stop();
        closeDialogs();
        QCoreApplication::processEvents();
        closeMessages();
    }
}

// The animations of every map played: the animator's ticks delivered at
// once, the grid painted every few of them, then stopped. Playing stamps the
// blocks' frames into the maps, as it does for the user.
inline void playMapAnimations(MainWindow *window, int ticks = 48)
{
    DocumentTabView *tabs = window->tabView();
    for (int i = 0; i < tabs->count(); ++i) {
        auto *view = qobject_cast<MapEditor::View *>(tabs->widget(i));
        if (!view)
            continue;
        QTabBar *bar = tabs->tabBar();
        if (bar->tabRect(i).isValid())
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        if (tabs->currentIndex() != i)
            tabs->setCurrentIndex(i);
        QToolButton *play = view->toolPalette()->button(Lumivex::Ui::AnimPlay);
        if (!play || !play->isEnabled())
            continue;
        QTest::mouseClick(play, Qt::LeftButton);
        for (int tick = 0; tick < ticks; ++tick) {
            view->animator()->tick();
            if (tick % 8 == 7)
                view->grid()->grab();
        }
        if (view->animator()->isRunning())
            QTest::mouseClick(play, Qt::LeftButton);
    }
}

// What a user sees of a project without playing anything: all of it drawn
// once. Changes nothing of the project.
inline void showStill(MainWindow *window)
{
    showDocks(window);
    openDocuments(window);
    paintDocks(window);
    paintTabs(window);
    openMenuDialogs(window);
    window->grab();
    closeMessages();
}

// The whole tour: all of the project drawn once, then its map animations played.
inline void showEverything(MainWindow *window)
{
    showStill(window);
    playMapAnimations(window);
    closeMessages();
}

} // namespace WindowTour
