/*
 * Checks the main window's layout at its default 1024x768 size. For each of four editor tabs it
 * checks that every button can be brought on screen and that no field, combo or list text is
 * clipped. It also checks that Reset Layout gives the tab view at least half the width, and that
 * the image editor's colours and tools are usable without scrolling. cutOffBy walks from a widget
 * up to its window and allows for scroll viewports along the way, while clippedText collects the
 * text that does not fit. LayoutFixture opens the window, waits until it is active and creates a
 * project that holds a palette, a tile set, a block list, a map and a sprite bank.
 */
#include "app/mainwindow.h"

#include "editors/pixel/imageeditorview.h"

#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"

#include "temporaryhome.h"
#include "tests/testmain.h"
#include "widgets/colourpalette.h"
#include "widgets/dockwidget.h"
#include "widgets/toolpalette.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace tst_windowlayout {

namespace {

// Why the part of `widget` in `rect` (its own coordinates) cannot be brought
// on screen, or an empty string when it can. Every parent must hold the part,
// except a scroll area: it can scroll to any part of what it holds as long as
// its bar reaches that far and the part fits into its viewport.
QString cutOffBy(const QWidget *widget, QRect rect)
{
    const QWidget *window = widget->window();
    const QWidget *child = widget;
    // At each step, adding the child's position moves rect into the parent's coordinates, until
    // the top-level window has been checked as a parent.
    while (child != window) {
        const QWidget *parent = child->parentWidget();
        rect.translate(child->pos());
        // A widget counts as a viewport only when its parent is a scroll area whose viewport() is
        // that widget.
        auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
        if (area && area->viewport() == parent) {
            const QSize view = parent->size();
            const QScrollBar *bars[] = {area->horizontalScrollBar(), area->verticalScrollBar()};
            const Qt::ScrollBarPolicy policies[] = {area->horizontalScrollBarPolicy(),
                                                   area->verticalScrollBarPolicy()};
            // Overflow is how far the content exceeds the viewport on each axis. For example,
            // content 600 high in a 400-high viewport needs a vertical bar that is not AlwaysOff
            // and has a maximum of at least 200.
            const int overflow[] = {child->width() - view.width(), child->height() - view.height()};
            for (int axis = 0; axis < 2; ++axis) {
                if (overflow[axis] > 0
                    && (policies[axis] == Qt::ScrollBarAlwaysOff || bars[axis]->maximum() < overflow[axis]))
                    return QStringLiteral("%1 cannot scroll far enough").arg(area->metaObject()->className());
            }
            // Scrolling cannot show a part larger than the viewport, whatever the bars allow.
            if (rect.width() > view.width() || rect.height() > view.height())
                return QStringLiteral("%1 is smaller than it").arg(area->metaObject()->className());
            // Scrolling can bring the part to the viewport's corner, so the checks further up
            // treat it as sitting at the top-left of the viewport.
            rect.moveTopLeft(QPoint(0, 0));
        } else if (!parent->rect().contains(rect)) {
            return QStringLiteral("cut off by %1").arg(parent->metaObject()->className());
        }
        child = parent;
    }
    return QString();
}

// What of a field's text or a list's names does not show.
QStringList clippedText(QWidget *root)
{
    QStringList clipped;
    for (QLineEdit *field : root->findChildren<QLineEdit *>()) {
        // An empty field is measured by its placeholder, so a clipped hint is caught as well.
        const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
        if (!field->isVisibleTo(root) || text.isEmpty())
            continue;
        QStyleOptionFrame option;
        option.initFrom(field);
        // The room is the style's contents rectangle with the field's text margins taken off.
        const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field)
                               .marginsRemoved(field->textMargins());
        // QLineEdit keeps a couple of pixels beside the text.
        if (field->fontMetrics().horizontalAdvance(text) + 4 > room.width())
            clipped << QStringLiteral("field \"%1\"").arg(text);
    }
    for (QComboBox *combo : root->findChildren<QComboBox *>()) {
        // A combo narrower than its size hint is reported under its current text.
        if (combo->isVisibleTo(root) && combo->width() < combo->sizeHint().width())
            clipped << QStringLiteral("combo \"%1\"").arg(combo->currentText());
    }
    for (QListWidget *list : root->findChildren<QListWidget *>()) {
        if (!list->isVisibleTo(root))
            continue;
        for (int row = 0; row < list->count(); ++row) {
            // right() is x + width - 1, so in a 200-wide viewport an item 200 wide passes (right
            // is 199) and one 201 wide is clipped.
            if (list->visualItemRect(list->item(row)).right() >= list->viewport()->width())
                clipped << QStringLiteral("item \"%1\"").arg(list->item(row)->text());
        }
    }
    return clipped;
}

// Its members are constructed in declaration order, so home exists before the window is made and
// is destroyed after it.
struct LayoutFixture
{
    LayoutFixture()
    {
        // The window must be active before the project is created, because the tests click and
        // measure it as a user would see it.
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->projectController()->createProject(QStringLiteral("Demo Project"));
        Project *open = window->project();
        // Only ids are kept, and the tests hand these to the document controller to open editors.
        palette = open->createPalette(DefaultPalette, QStringLiteral("Default Next Palette"))->id();
        tiles = open->createTileSet(QStringLiteral("Level Tiles"), palette, 64)->id();
        QPointer<MapObjects> blockSet = open->createBlockList(QStringLiteral("Project Blocks"), tiles);
        // Each of the two animations gets one frame, so the block list has rows for the editor
        // test to choose from.
        blockSet->addAnimation(QStringLiteral("New Object"))->addFrame();
        blockSet->addAnimation(QStringLiteral("Animated Water Block"))->addFrame();
        blocks = blockSet->id();
        map = open->createMap(QStringLiteral("Map Number One"), tiles, QSize(40, 30))->id();
        QPointer<SpriteBank> bank = open->createSpriteBank(Lumivex::EightBit, QStringLiteral("Player Sprites"), palette);
        bank->addAnimation()->setName(QStringLiteral("Player Walking Left"));
        sprites = bank->id();
    }

    DocumentTabView *tabs() const { return window->tabView(); }

    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
    QUuid palette;
    QUuid tiles;
    QUuid blocks;
    QUuid map;
    QUuid sprites;
};

} // namespace

class TestWindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyEditorFitsTheDefaultWindow();
    void resetLayoutGivesTheTabsHalf();
    void imageColoursAndToolsInView();
};

void TestWindowLayout::initTestCase()
{
    // Set once, before any test function builds a MainWindow.
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

void TestWindowLayout::everyEditorFitsTheDefaultWindow()
{
    LayoutFixture f;
    MainWindow *window = f.window.get();
    const QSize size(1024, 768);
    QCOMPARE(window->size(), size);
    DocumentController *documents = window->documentController();
    documents->setActiveMap(f.map);
    documents->setActiveBlockEditor(f.blocks);
    documents->setActiveSpriteEditor(f.sprites);
    window->project()->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title Screen Image"), f.palette);
    // Map, block editor, sprite editor and image each open one tab.
    QCOMPARE(f.tabs()->count(), 4);

    QTabBar *bar = f.tabs()->tabBar();
    for (int i = 0; i < f.tabs()->count(); ++i) {
        // Clicking the tab, as a user would, makes it the current widget read on the next line.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        QWidget *editor = f.tabs()->currentWidget();
        const char *kind = editor->metaObject()->className();
        // A chosen animation fills the name field.
        if (auto *list = editor->findChild<QListWidget *>(); list && list->count() > 0) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            QVERIFY(list->currentItem());
        }
        // Lets pending layout and resize events settle before anything is measured.
        QApplication::processEvents();

        QCOMPARE(window->size(), size);
        // For example, 512 of the 1024 pixels passes, while 511 fails.
        QVERIFY2(f.tabs()->width() * 2 >= size.width(), kind);
        int buttons = 0;
        for (QAbstractButton *button : editor->findChildren<QAbstractButton *>()) {
            // Hidden buttons are skipped, and so are buttons whose parent is a tab bar, such as
            // its scroll arrows.
            if (!button->isVisibleTo(editor) || qobject_cast<QTabBar *>(button->parentWidget()))
                continue;
            ++buttons;
            const QString cut = cutOffBy(button, button->rect());
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1: %2 %3").arg(kind, button->toolTip(), cut)));
        }
        // A minimum count keeps the check from passing with no buttons found.
        QVERIFY(buttons > 10);
        QStringList clipped = clippedText(editor);
        for (QDockWidget *dock : window->findChildren<QDockWidget *>()) {
            // Only docks with some visible area are checked, so a dock hidden behind another tab
            // in its group is skipped.
            if (dock->isVisible() && !dock->visibleRegion().isEmpty())
                clipped << clippedText(dock);
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(kind, clipped.join(", "))));
    }
}

void TestWindowLayout::resetLayoutGivesTheTabsHalf()
{
    LayoutFixture f;
    MainWindow *window = f.window.get();
    window->documentController()->setActiveMap(f.map);
    // Widening two docks to 400 each pushes the tab view below half the width, so the reset below
    // has something to undo.
    window->resizeDocks({window->projectWindow(), window->tileWindow()}, {400, 400}, Qt::Horizontal);
    QApplication::processEvents();
    QVERIFY(f.tabs()->width() * 2 < window->width());

    // The reset runs through the View menu's action, the same path a user takes.
    window->menus()->viewMenu()->resetLayoutAction()->trigger();
    QApplication::processEvents();
    QCOMPARE(window->size(), QSize(1024, 768));
    QVERIFY(f.tabs()->width() * 2 >= window->width());
    // The docks shown keep the width their content needs.
    int shown = 0;
    for (DockWidget *dock : window->findChildren<DockWidget *>()) {
        // Docks with nothing visible, and docks in the bottom area, are left out of the width
        // check.
        if (dock->visibleRegion().isEmpty() || window->dockWidgetArea(dock) == Qt::BottomDockWidgetArea)
            continue;
        ++shown;
        QVERIFY2(dock->width() >= dock->minimumContentWidth(), qPrintable(dock->windowTitle()));
    }
    QCOMPARE(shown, 3);
}

// Every colour of the image editor's palette can be clicked at the default
// window size with every dock shown, without scrolling, while every tool
// button stays in view too.
void TestWindowLayout::imageColoursAndToolsInView()
{
    LayoutFixture f;
    MainWindow *window = f.window.get();
    // Every dock starts shown, so this test runs with all of them taking up room.
    for (QDockWidget *dock : window->findChildren<QDockWidget *>())
        QVERIFY2(dock->toggleViewAction()->isChecked(), qPrintable(dock->windowTitle()));
    window->project()->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title Screen Image"), f.palette);
    // The newly created image becomes the current tab.
    auto *view = qobject_cast<ImageEditor::View *>(f.tabs()->currentWidget());
    QVERIFY(view);
    QApplication::processEvents();
    QCOMPARE(window->size(), QSize(1024, 768));

    for (QToolButton *button : view->toolPalette()->findChildren<QToolButton *>()) {
        QVERIFY(button->isVisible());
        // The button's full rectangle minus what shows must be empty, so no part of it is covered
        // or cut off.
        QVERIFY2((QRegion(button->rect()) - button->visibleRegion()).isEmpty(), qPrintable(button->toolTip()));
    }

    // Each entry's clickable points in the part of the palette on screen.
    ColourPalette *colours = view->colourPalette();
    const QRegion visible = colours->visibleRegion();
    // For each palette entry, this holds the bounding box of its on-screen pixels, and the next
    // list counts those pixels.
    QList<QRect> areas(Palette::ColourCount);
    QList<int> points(Palette::ColourCount);
    for (int y = 0; y < colours->height(); ++y) {
        for (int x = 0; x < colours->width(); ++x) {
            // The scan tries every pixel and skips pixels that belong to no entry or are off
            // screen.
            const int index = colours->indexAt(QPoint(x, y));
            if (index < 0 || !visible.contains(QPoint(x, y)))
                continue;
            areas[index] |= QRect(x, y, 1, 1);
            ++points[index];
        }
    }
    for (int index = 0; index < Palette::ColourCount; ++index) {
        const QRect area = areas.at(index);
        const QString entry = QStringLiteral("entry %1 at %2,%3 %4x%5")
                                  .arg(index)
                                  .arg(area.x())
                                  .arg(area.y())
                                  .arg(area.width())
                                  .arg(area.height());
        // Each entry needs an on-screen area of at least 4x4 pixels to be worth clicking.
        QVERIFY2(area.width() >= 4 && area.height() >= 4, qPrintable(entry));
        // An entry's pixels must fill its bounding box with no gaps, so a 6x6 box needs all 36
        // points and no part may be hidden.
        QVERIFY2(points.at(index) == area.width() * area.height(), qPrintable(entry));
        const QPoint centre = area.center();
        // No other widget may cover the centre of the entry.
        QCOMPARE(window->childAt(colours->mapTo(window, centre)), colours);
        QTest::mouseClick(colours, Qt::LeftButton, Qt::NoModifier, centre);
        // The click must make this entry the primary colour.
        QCOMPARE(colours->primaryIndex(), index);
    }
}

LUMIVEX_TEST_MAIN(TestWindowLayout)

} // namespace tst_windowlayout

#include "tst_windowlayout.moc"
