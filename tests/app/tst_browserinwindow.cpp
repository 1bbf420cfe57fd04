#include "app/mainwindow.h"

#include "editors/pixel/canvas.h"
#include "model/image.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"

#include "browsertesting.h"
#include "tests/testmain.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QUndoStack>

namespace tst_browserinwindow {

using BrowserTesting::contextMenu;
using BrowserTesting::doubleClick;
using BrowserTesting::findItem;
using BrowserTesting::visibleTree;

namespace {

void drawPixel(Canvas *canvas, QPoint pixel)
{
    const QPoint at = canvas->displayRect().topLeft()
                      + QPoint(pixel.x() * canvas->zoom() + canvas->zoom() / 2,
                               pixel.y() * canvas->pixelHeight() + canvas->pixelHeight() / 2);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
}

struct Window : BrowserTesting::WindowWithProject
{
    FileMenu *fileMenu() const { return window->menus()->fileMenu(); }
    DocumentTabView *tabs() const { return window->tabView(); }

    QTreeWidgetItem *item(const QString &name) const { return findItem(tree(), name); }

    ImageEditor::View *imageTab(const QString &name) const
    {
        for (int i = 0; i < tabs()->count(); ++i) {
            if (tabs()->tabText(i) == name)
                return qobject_cast<ImageEditor::View *>(tabs()->widget(i));
        }
        return nullptr;
    }

    void rename(const QString &from, const QString &to)
    {
        QCOMPARE(contextMenu(tree(), item(from), QStringLiteral("Rename")).size(), 3);
        QLineEdit *editor = tree()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, to);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!tree()->viewport()->findChild<QLineEdit *>());
    }

    // The texts of every dock tab in the window, the document tabs left out.
    QStringList dockTabTexts() const
    {
        QStringList texts;
        for (QTabBar *bar : window->findChildren<QTabBar *>()) {
            if (bar == tabs()->tabBar())
                continue;
            for (int i = 0; i < bar->count(); ++i)
                texts << bar->tabText(i);
        }
        return texts;
    }
};

} // namespace

class TestBrowserInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void imagesComeBackWithTheProject();
    void imageRenameCopyAndDelete();
    void paletteOnItsOwnIsShownAndManaged();
    void closeLeavesNoStaleLabels();
};

void TestBrowserInWindow::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Lumivex"));
}

// Made, drawn on, saved, closed and reopened from Recent: the image is listed,
// its tab comes back, and a double-click opens it again once closed.
void TestBrowserInWindow::imagesComeBackWithTheProject()
{
    Window w;
    const QUuid palette = w.project()->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid id = w.project()->createImage(Lumivex::Layer2_256x192, QStringLiteral("Title"), palette)->id();
    ImageEditor::View *view = w.imageTab(QStringLiteral("Title"));
    QVERIFY(view);
    drawPixel(view->canvas(), QPoint(4, 5));
    QVERIFY(w.item(QStringLiteral("Title")));

    const QString file = w.home.filePath(QStringLiteral("castle.lumivex"));
    w.controller()->setSaveFileChooser([file] { return file; });
    Q_EMIT w.fileMenu()->saveProject();
    w.fileMenu()->closeAction()->trigger();
    QVERIFY(!w.project());
    w.fileMenu()->recentMenu()->actions().value(0)->trigger();
    QVERIFY(w.project());

    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle", "  Palettes", "    Dusk", "  Images", "    Title"}));
    view = w.imageTab(QStringLiteral("Title"));
    QVERIFY(view);
    QCOMPARE(w.tabs()->count(), 1);
    QCOMPARE(view->image().pixelIndex(4, 5), 1);
    QCOMPARE(w.window->paletteWindow()->palette()->id(), palette);
    QVERIFY(!w.controller()->isDirty());

    QTest::mouseClick(w.tabs()->tabBar()->tabButton(0, QTabBar::RightSide), Qt::LeftButton);
    QCOMPARE(w.tabs()->count(), 0);
    doubleClick(w.tree(), w.item(QStringLiteral("Title")));
    view = w.imageTab(QStringLiteral("Title"));
    QVERIFY(view);
    QCOMPARE(DocumentTabView::documentId(view), id);
    QCOMPARE(view->image().pixelIndex(4, 5), 1);
}

void TestBrowserInWindow::imageRenameCopyAndDelete()
{
    Window w;
    const QPointer<Palette> palette = w.project()->createPalette(DefaultPalette, QStringLiteral("Dusk"));
    const QUuid id = w.project()->createImage(Lumivex::LoRes_128x96, QStringLiteral("Title"), palette->id())->id();
    drawPixel(w.imageTab(QStringLiteral("Title"))->canvas(), QPoint(2, 3));

    QCOMPARE(contextMenu(w.tree(), w.item(QStringLiteral("Title")), QStringLiteral("Copy")),
             QStringList({"Rename", "Delete", "Copy"}));
    ImageEditor::View *copy = w.imageTab(QStringLiteral("Title (copy)"));
    QVERIFY(copy);
    QCOMPARE(copy->image().pixelIndex(2, 3), 1);
    QCOMPARE(w.tabs()->currentWidget(), copy);

    w.rename(QStringLiteral("Title (copy)"), QStringLiteral("Intro"));
    const QUuid copyId = DocumentTabView::documentId(copy);
    QCOMPARE(w.project()->image(copyId)->name(), QStringLiteral("Intro"));
    QCOMPARE(visibleTree(w.tree()).mid(3), QStringList({"  Images", "    Intro", "    Title"}));

    contextMenu(w.tree(), w.item(QStringLiteral("Title")), QStringLiteral("Delete"));
    QVERIFY(!w.project()->image(id));
    QVERIFY(!w.item(QStringLiteral("Title")));
    QVERIFY(!w.imageTab(QStringLiteral("Title")));
    QVERIFY(!w.window->documentController()->hasUndoStack(DocumentKind::Image, id));
    QCOMPARE(w.tabs()->count(), 1);

    // The palette goes once no image holds it.
    contextMenu(w.tree(), w.item(QStringLiteral("Dusk")), QStringLiteral("Delete"));
    QVERIFY(palette);
    QVERIFY(w.window->projectActions()->messageDialog()->isVisible());
    w.window->projectActions()->messageDialog()->close();
    contextMenu(w.tree(), w.item(QStringLiteral("Intro")), QStringLiteral("Delete"));
    QCOMPARE(w.tabs()->count(), 0);
    contextMenu(w.tree(), w.item(QStringLiteral("Dusk")), QStringLiteral("Delete"));
    QVERIFY(!palette);
    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle"}));
}

// A palette that nothing uses yet is listed, shown in the palette dock on a
// double-click, and copied, renamed and deleted from its menu.
void TestBrowserInWindow::paletteOnItsOwnIsShownAndManaged()
{
    Window w;
    const QPointer<Palette> sunset = w.project()->createPalette(DefaultPalette, QStringLiteral("Sunset"));
    PaletteWindow *dock = w.window->paletteWindow();
    QVERIFY(!dock->isActive());
    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle", "  Palettes", "    Sunset"}));

    doubleClick(w.tree(), w.item(QStringLiteral("Sunset")));
    QVERIFY(dock->isActive());
    QCOMPARE(dock->palette(), sunset);
    QCOMPARE(dock->windowTitle(), QStringLiteral("Palette: Sunset"));
    QCOMPARE(w.window->menus()->paletteMenu()->palette(), sunset->id());

    contextMenu(w.tree(), w.item(QStringLiteral("Sunset")), QStringLiteral("Copy"));
    QVERIFY(w.item(QStringLiteral("Sunset (copy)")));
    w.rename(QStringLiteral("Sunset (copy)"), QStringLiteral("Dawn"));
    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle", "  Palettes", "    Dawn", "    Sunset"}));
    QStringList names = w.project()->paletteNames();
    names.sort();
    QCOMPARE(names, QStringList({"Dawn", "Sunset"}));

    doubleClick(w.tree(), w.item(QStringLiteral("Dawn")));
    QCOMPARE(dock->windowTitle(), QStringLiteral("Palette: Dawn"));
    contextMenu(w.tree(), w.item(QStringLiteral("Dawn")), QStringLiteral("Delete"));
    QCOMPARE(w.project()->paletteNames(), QStringList({"Sunset"}));
    QVERIFY(!dock->palette());
    QCOMPARE(visibleTree(w.tree()), QStringList({"Castle", "  Palettes", "    Sunset"}));
}

void TestBrowserInWindow::closeLeavesNoStaleLabels()
{
    Window w;
    Project *project = w.project();
    const QUuid main = project->createPalette(DefaultPalette, QStringLiteral("Main"))->id();
    const QUuid big = project->createTileSet(QStringLiteral("big"), main, 16)->id();
    project->createSpriteBank(Lumivex::FourBit, QStringLiteral("Hero"), main);
    project->createMap(QStringLiteral("Level"), big, QSize(144, 144));
    doubleClick(w.tree(), w.item(QStringLiteral("Level")));
    doubleClick(w.tree(), w.item(QStringLiteral("Hero")));
    doubleClick(w.tree(), w.item(QStringLiteral("Main")));
    w.tabs()->setCurrentIndex(0);
    QCOMPARE(w.window->mapToolBar()->settings().mapSizeText, QStringLiteral("144x144 (41472 bytes)"));
    const QStringList shown = w.dockTabTexts();
    for (const char *title : {"big", "Palette: Main", "Sprites: Hero"})
        QVERIFY2(shown.contains(QLatin1String(title)), title);

    w.fileMenu()->closeAction()->trigger();
    QVERIFY(!w.project());
    QCOMPARE(w.window->tileWindow()->windowTitle(), QStringLiteral("Tile Editor"));
    QCOMPARE(w.window->paletteWindow()->windowTitle(), QStringLiteral("Palette Editor"));
    QCOMPARE(w.window->spriteWindow()->windowTitle(), QStringLiteral("Sprite Editor"));
    for (DockWidget *dock : std::initializer_list<DockWidget *>{
             w.window->projectWindow(), w.window->tileWindow(), w.window->paletteWindow(), w.window->spriteWindow()})
        QVERIFY2(!dock->isActive(), qPrintable(dock->objectName()));
    QVERIFY(!w.window->tileWindow()->tileSet());
    QVERIFY(!w.window->spriteWindow()->sprites());
    const QStringList after = w.dockTabTexts();
    for (const char *title : {"big", "Palette: Main", "Sprites: Hero"})
        QVERIFY2(!after.contains(QLatin1String(title)), title);
    QVERIFY(!w.window->mapToolBar()->isEnabled());
    QCOMPARE(w.window->mapToolBar()->settings(), MapEditor::ToolBar::Settings());
    QCOMPARE(w.window->windowTitle(), QStringLiteral("Lumivex"));
}

LUMIVEX_TEST_MAIN(TestBrowserInWindow)

} // namespace tst_browserinwindow

#include "tst_browserinwindow.moc"
