/*
 * Drives the real MainWindow through its menu bar, dialogs and editor widgets with simulated
 * clicks and keys, then checks what the user was shown and what the project holds. WindowFixture
 * opens the window with a TemporaryHome and a new project named "Castle" and picks menu entries
 * with the mouse. shownTexts gathers the visible label texts of a box, and watchedPaths counts the
 * process's inotify watches from /proc. The tests cover menus that follow the selected documents,
 * imports and the refusals they give, steps that would take the project past what a project file
 * holds (refused or taken back), undo keys in number fields, the choices dialogs offer, and file
 * dialogs giving up their watches once closed. Imports start from a posted event once their dialog
 * closes, so tests call QCoreApplication::sendPostedEvents before reading the boxes.
 */
#include "browsertesting.h"
#include "menutesting.h"

#include "app/documentcontroller.h"
#include "app/documenttabview.h"
#include "app/mainwindow.h"
#include "app/mapmenu.h"
#include "app/menubar.h"
#include "app/palettemenu.h"
#include "app/projectactions.h"
#include "app/spritemenu.h"
#include "app/tilemenu.h"

#include "editors/map/animationlistwidget.h"
#include "editors/map/blockanimationeditorwidget.h"
#include "editors/map/blockeditortoolbar.h"
#include "editors/map/blockeditorview.h"
#include "editors/map/mapeditorview.h"
#include "editors/map/mapgrid.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/maptoolbar.h"
#include "editors/map/animationcontrolwidget.h"
#include "editors/map/spriteanimationeditor.h"
#include "editors/map/spriteanimselector.h"
#include "editors/pixel/spritelist.h"
#include "editors/pixel/tilepickergrid.h"
#include "editors/pixel/tilepickertool.h"
#include "editors/pixel/spritewindow.h"
#include "editors/pixel/tilewindow.h"
#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/spriteanim.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tile.h"
#include "model/tileset.h"
#include "storage/projectdescription.h"
#include "storage/projectstore.h"
#include "temporaryhome.h"
#include "windowgestures.h"
#include "tests/map/menuclicks.h"
#include "tests/namedpipe.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"
#include "widgets/importzxfontdialog.h"
#include "widgets/messagedialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace tst_menusinwindow {

using Node = ProjectTree::ProjectNode;

namespace {

// What a dialog or box shows the user in its labels, in order.
QStringList shownTexts(const QWidget *dialog)
{
    // findChildren searches every descendant, so labels in nested layouts and frames count too;
    // hidden and empty labels are left out.
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// The paths this process's file system watchers watch, as the kernel counts
// them: one inotify watch each.
int watchedPaths()
{
    // Each inotify descriptor's fdinfo has one "inotify wd:" line per watch, so adding up those
    // lines over every open descriptor counts the watches. This works on Linux.
    int watches = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fdinfo"));
    for (const QString &name : descriptors.entryList(QDir::Files)) {
        QFile info(descriptors.filePath(name));
        // An entry that cannot be opened adds nothing.
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n'))
            watches += line.startsWith("inotify wd:") ? 1 : 0;
    }
    return watches;
}

using WindowGestures::buttonWithText;

// The real window at its default size, with a fresh home and a new project.
struct WindowFixture
{
    // home is declared before window, so it is in place when the window is made and outlives it,
    // since members are destroyed in reverse order.
    WindowFixture()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(window->size(), QSize(1024, 768));
        // Every test that uses the fixture starts from this empty project and adds its own
        // documents.
        window->projectController()->createProject(QStringLiteral("Castle"));
    }

    // A click on the menu's title in the menu bar, then on the entry.
    void chooseFromMenu(QMenu *menu, QAction *entry)
    {
        // Opens the menu by the centre of its title in the bar, waits until it shows, then clicks
        // the centre of the entry, so the entry fires through the menu as a user's click would.
        QMenuBar *bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    }

    // The same by their texts; false when the entry is not there or is off.
    bool chooseFromMenu(const QString &menuText, const QString &entryText)
    {
        // If two menus or entries share a text, the last one wins; a menu that is not found gives
        // an empty entry list, and so false, with no click made.
        QMenu *menu = nullptr;
        for (QAction *action : window->menuBar()->actions()) {
            if (action->text() == menuText)
                menu = action->menu();
        }
        QAction *entry = nullptr;
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->text() == entryText)
                entry = action;
        }
        // A disabled entry gives false rather than being clicked.
        if (!entry || !entry->isEnabled())
            return false;
        chooseFromMenu(menu, entry);
        return true;
    }

    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// The menus with the real window: the document controller names the current
// documents, the project actions take them away again.
class TestMenusInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menusFollowTheCurrentDocuments();
    void newTileSetFromTheMenu();
    void mapImportNamesTheMissingFiles();
    void mapSizeRefusalsAreShown();
    void undoKeysInANumberField_data();
    void undoKeysInANumberField();
    void undoKeysInAFieldOutsideTheHistory_data();
    void undoKeysInAFieldOutsideTheHistory();
    void mapCellsPastTheFileAreRefused_data();
    void mapCellsPastTheFileAreRefused();
    void palettesPastTheFileAreRefused_data();
    void palettesPastTheFileAreRefused();
    void stepsPastTheFileAreTakenBack_data();
    void stepsPastTheFileAreTakenBack();
    void closedFileDialogsWatchNothing_data();
    void closedFileDialogsWatchNothing();
    void importRoadsKeepTheLevels_data();
    void importRoadsKeepTheLevels();
    void spriteStepsPastTheFileAreRefused_data();
    void spriteStepsPastTheFileAreRefused();
    void spriteImportsFitOneBank_data();
    void spriteImportsFitOneBank();
    void newDocumentDialogsTakeTheTypedName_data();
    void newDocumentDialogsTakeTheTypedName();
    void importsRefuseWhatIsNoFile_data();
    void importsRefuseWhatIsNoFile();
    void dialogsOfferWhatIsInUse_data();
    void dialogsOfferWhatIsInUse();
};

// Uses a bare MainWindow without the fixture: no home is set up and the project is made after the
// first check.
void TestMenusInWindow::menusFollowTheCurrentDocuments()
{
    MainWindow window;
    MenuBar *menus = window.menus();
    // With no project yet, the Map menu is off.
    QVERIFY(!menus->mapMenu()->isEnabled());
    window.projectController()->createProject(QStringLiteral("Castle"));
    Project *project = window.project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8)->id();
    const QUuid map = project->createMap(QStringLiteral("Keep"), tiles, QSize(4, 4))->id();
    const QPointer<SpriteBank> bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);

    // With a project, the Map menu is on, but no export entry is until a document is selected.
    QVERIFY(menus->mapMenu()->isEnabled());
    QVERIFY(!menus->mapMenu()->exportAction()->isEnabled());
    QVERIFY(!menus->paletteMenu()->exportAction()->isEnabled());
    QVERIFY(!menus->tileMenu()->exportAction()->isEnabled());
    QVERIFY(!menus->spriteMenu()->exportAction()->isEnabled());

    ProjectWindow *browser = window.projectWindow();
    // Emitting the browser's selection signals stands in for a user's click in the project window.
    Q_EMIT browser->selectedPaletteChanged(palette);
    QCOMPARE(entryTexts(menus->paletteMenu()), QStringList({"New Palette", "Import", "|", "Dusk(off)", "Export"}));
    // Selecting the map turns on both map and tile export, and the tile menu takes the map's tile
    // set.
    Q_EMIT browser->selectedMapChanged(map);
    QVERIFY(menus->mapMenu()->exportAction()->isEnabled());
    QVERIFY(menus->tileMenu()->exportAction()->isEnabled());
    QCOMPARE(menus->tileMenu()->tileSet(), tiles);
    Q_EMIT browser->selectedSpritesChanged(bank->id());
    QVERIFY(menus->spriteMenu()->exportAction()->isEnabled());
    // Another kind of tab: the map stays the one to export.
    QCOMPARE(menus->mapMenu()->map(), map);

    // Each delete asks first; the user says Delete.
    const auto remove = [browser](Node node, const QUuid &id) {
        // answeringBoxes clicks "Delete" in the confirmation that the delete raises.
        BrowserTesting::answeringBoxes(QStringLiteral("Delete"), [&] { Q_EMIT browser->deleteItemTriggered(node, id); });
    };
    // Deleted in the order map, bank, tile set, palette, so each goes before the tile set or
    // palette it uses.
    remove(Node::Map, map);
    QVERIFY(!menus->mapMenu()->exportAction()->isEnabled());
    remove(Node::SpriteBank, bank->id());
    QVERIFY(!menus->spriteMenu()->exportAction()->isEnabled());
    // The sprite window drops the deleted bank, and below the tile window drops the deleted tile
    // set.
    QVERIFY(!window.spriteWindow()->sprites());
    remove(Node::TileSet, tiles);
    QVERIFY(!menus->tileMenu()->exportAction()->isEnabled());
    // New Tile Set stays available when no tile set is left.
    QVERIFY(menus->tileMenu()->newTileSetAction()->isEnabled());
    QVERIFY(!window.tileWindow()->tileSet());
    remove(Node::Palette, palette);
    QVERIFY(!menus->paletteMenu()->exportAction()->isEnabled());
    // The palette's name entry is hidden again, and no document tab remains.
    QVERIFY(!menus->paletteMenu()->nameEntry()->isVisible());
    QCOMPARE(window.tabView()->count(), 0);

    // After the project is closed, the document menus turn off.
    window.projectController()->close();
    QVERIFY(!menus->paletteMenu()->isEnabled());
    QVERIFY(!menus->tileMenu()->isEnabled());
    QVERIFY(!menus->spriteMenu()->isEnabled());
    QVERIFY(!menus->imageMenu()->isEnabled());
}

void TestMenusInWindow::newTileSetFromTheMenu()
{
    MainWindow window;
    window.projectController()->createProject(QStringLiteral("Castle"));
    TileMenu *tiles = window.menus()->tileMenu();
    // trigger() stands in for the menu click and opens the dialog.
    tiles->newTileSetAction()->trigger();
    QVERIFY(tiles->newTileSetDialog()->isVisible());
    tiles->newTileSetDialog()->findChild<QLineEdit *>()->setText(QStringLiteral("Forest"));
    // done(Accepted) accepts with the typed name without the OK button.
    tiles->newTileSetDialog()->done(QDialog::Accepted);

    const QPointer<TileSet> made = window.tileWindow()->tileSet();
    QVERIFY(made);
    QCOMPARE(made->name(), QStringLiteral("Forest"));
    // The new tile set comes with a new palette of the same name.
    QCOMPARE(made->palette()->name(), QStringLiteral("Forest"));

    // A new map from the Map menu opens in its tab.
    QSize size(6, 5);
    // Emitted as the Map menu's dialog would emit it; the map opens in a single tab titled with
    // its name.
    Q_EMIT window.menus()->mapMenu()->create(QStringLiteral("Glade"), made->id(), size);
    QCOMPARE(window.tabView()->count(), 1);
    QCOMPARE(window.tabView()->tabText(0), QStringLiteral("Glade"));
    QVERIFY(window.menus()->mapMenu()->exportAction()->isEnabled());
}

// Map > Import of a Next file set without its blocks file: the user picks the
// map file in the dialog and is told which file is missing.
void TestMenusInWindow::mapImportNamesTheMissingFiles()
{
    WindowFixture f;
    QTemporaryDir dir;
    // Three files of 512 zero bytes each, with no .nxb.
    for (const char *suffix : {".nxp", ".nxt", ".nxm"}) {
        QFile file(dir.filePath(QStringLiteral("level") + QLatin1String(suffix)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(512, 0));
    }
    MapMenu *menu = f.window->menus()->mapMenu();
    f.chooseFromMenu(menu, menu->importAction());
    QFileDialog *dialog = menu->importDialog();
    QVERIFY(dialog->isVisible());
    // The name field of the widget-based file dialog, found by its object name, so the name can be
    // typed as a user would.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    // The folder as the user would have browsed to it, then the file's name typed.
    dialog->setDirectory(dir.path());
    QTest::keyClicks(name, QStringLiteral("level.nxm"));
    QTest::keyClick(name, Qt::Key_Return);
    // The import starts once the dialog has finished.
    QCoreApplication::sendPostedEvents();
    // By the time the posted import has run, the file dialog is closed.
    QVERIFY(!dialog->isVisible());

    // The box's labels are its title "Import Incomplete" and the message naming the missing file.
    QMessageBox *box = f.window->projectActions()->importErrorBox();
    QVERIFY(box->isVisible());
    QCOMPARE(shownTexts(box), QStringList({QStringLiteral("Import Incomplete"),
                                           QStringLiteral("Some of the required files are missing\nlevel.nxb")}));
    // The refused import added no map.
    QVERIFY(f.window->project()->maps().isEmpty());
}

// A map cannot shrink below one row or column, nor grow past 1024 x 1024
// cells: the buttons and the Resize dialog say so instead of doing nothing.
void TestMenusInWindow::mapSizeRefusalsAreShown()
{
    WindowFixture f;
    Project *project = f.window->project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8)->id();
    // Thin is a single row high, and Full is 1024 x 1024, the most cells allowed.
    const QUuid thin = project->createMap(QStringLiteral("Thin"), tiles, QSize(4, 1))->id();
    const QUuid full = project->createMap(QStringLiteral("Full"), tiles, QSize(1024, 1024))->id();
    MessageDialog *message = f.window->messageDialog();
    // Selecting a map opens it as the current tab; the cast gives null if that tab is not a map
    // editor.
    const auto openMap = [&f](const QUuid &id) {
        Q_EMIT f.window->projectWindow()->selectedMapChanged(id);
        return qobject_cast<MapEditor::View *>(f.window->tabView()->currentWidget());
    };

    MapEditor::View *view = openMap(thin);
    QVERIFY(view);
    // Removing the only row is refused, and the map keeps its 4 x 1.
    QTest::mouseClick(buttonWithToolTip(view->verticalBar(), QStringLiteral("Remove the bottom row")), Qt::LeftButton);
    QCOMPARE(project->map(thin)->tileLayer()->size(), QSize(4, 1));
    QVERIFY(message->isVisible());
    QVERIFY(shownTexts(message).contains(QStringLiteral("A map needs at least one row and one column.")));
    // Dismissed, so the next refusal is seen on the same dialog afresh.
    QTest::mouseClick(buttonWithText(message, QStringLiteral("Ok")), Qt::LeftButton);
    QVERIFY(!message->isVisible());

    view = openMap(full);
    QVERIFY(view);
    // One more column would give 1025 x 1024 = 1,049,600 cells, 1,024 over the 1,048,576 limit.
    QTest::mouseClick(buttonWithToolTip(view->horizontalBar(), QStringLiteral("Add a column at the right")),
                      Qt::LeftButton);
    QCOMPARE(project->map(full)->tileLayer()->size(), QSize(1024, 1024));
    QVERIFY(message->isVisible());
    const QString tooMany = QStringLiteral("A map can hold at most 1,048,576 cells (1024 x 1024);\n"
                                           "1025 x 1024 would be 1,049,600.");
    QVERIFY2(shownTexts(message).contains(tooMany), qPrintable(shownTexts(message).join(" | ")));
    QTest::mouseClick(buttonWithText(message, QStringLiteral("Ok")), Qt::LeftButton);

    // The Resize dialog keeps itself open with the same refusal.
    QTest::mouseClick(view->toolPalette()->button(Lumivex::Ui::Resize), Qt::LeftButton);
    // The Resize button on the tool palette opens the view's resize dialog.
    ResizeMapDialog *resize = view->resizeDialog();
    QVERIFY(resize->isVisible());
    // The second spin box is taken as the height; value(1) gives null when there are fewer than
    // two.
    QSpinBox *height = resize->findChildren<QSpinBox *>().value(1);
    QVERIFY(height);
    // selectAll makes the typed 1025 replace the old value.
    height->selectAll();
    QTest::keyClicks(height, QStringLiteral("1025"));
    QTest::mouseClick(buttonWithText(resize, QStringLiteral("Ok")), Qt::LeftButton);
    // The dialog stays open with the refusal, and the map keeps its size.
    QVERIFY(resize->isVisible());
    QVERIFY(shownTexts(resize).contains(QStringLiteral("A map can hold at most 1,048,576 cells (1024 x 1024);\n"
                                                       "1024 x 1025 would be 1,049,600.")));
    QCOMPARE(project->map(full)->tileLayer()->size(), QSize(1024, 1024));
}

void TestMenusInWindow::undoKeysInANumberField_data()
{
    // What the user does in the block editor's W field, one word a step:
    // "type" selects the field's text and types a width, "clear" selects it
    // and deletes it, "undo" and "redo" press the keys, and "Edit > Undo"
    // chooses the menu entry.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("undone");   // whether the typed width's step is undone
    // Every row ends with exactly one step in the history. In "redo over a cleared field", Return
    // makes the step, undo takes it back, the cleared text is dropped, and redo brings the typed
    // width back, so undone is false.
    QTest::newRow("undo after Return") << QStringList({"type", "return", "undo"}) << true;
    QTest::newRow("undo while typing") << QStringList({"type", "undo"}) << true;
    QTest::newRow("undo over a cleared field") << QStringList({"type", "return", "clear", "undo"}) << true;
    QTest::newRow("redo after Edit > Undo") << QStringList({"type", "return", "Edit > Undo", "redo"}) << false;
    QTest::newRow("redo over a cleared field") << QStringList({"type", "return", "undo", "clear", "redo"}) << false;
    // Nothing is left to undo, so no step puts the field's value back.
    QTest::newRow("undo over a cleared field with nothing to undo")
        << QStringList({"type", "return", "Edit > Undo", "clear", "undo"}) << true;
}

// Undo and Redo pressed in a number field reach the document's history, as
// the Edit menu names them: the field's own undo would put its text back as
// one more edit, adding a step and losing Redo. What was typed and not taken
// by the field is dropped first.
void TestMenusInWindow::undoKeysInANumberField()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, undone);
    WindowFixture f;
    Project *project = f.window->project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8)->id();
    // The block set "Doors" with one animation, "Door", given one frame: the animation whose width
    // the field edits.
    const QPointer<MapObjects> blocks = project->createBlockList(QStringLiteral("Doors"), tiles);
    const QPointer<TileAnimation> door = blocks->addAnimation(QStringLiteral("Door"));
    door->addFrame();
    // The history takes up a new block once its making is over.
    QCoreApplication::processEvents();
    // Opens the block editor on Doors in the current tab.
    Q_EMIT f.window->projectWindow()->selectedBlocksChanged(blocks->id());
    auto *view = qobject_cast<BlockEditor::View *>(f.window->tabView()->currentWidget());
    QVERIFY(view);
    QListWidget *list = view->animationList()->list();
    // Clicking the first entry of the list makes Door the animation the toolbar's width field
    // shows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QSpinBox *width = view->editor()->toolBar()->widthSpin();
    // The click gives the field focus, which the key presses of every step need.
    QTest::mouseClick(width, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), width);

    const int before = door->size().width();
    // Three more than the current width, so the width itself shows whether the step stands.
    const int typed = before + 3;
    // The history of this block set, where the width step is recorded.
    QUndoStack *stack = f.window->documentController()->undoStack(DocumentKind::BlockSet, blocks->id());
    for (const QString &step : steps) {
        if (step == QLatin1String("type") || step == QLatin1String("clear")) {
            // Ctrl+A selects the field's text, so the typed digits or Backspace replace all of it.
            QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
            if (step == QLatin1String("type"))
                QTest::keyClicks(width, QString::number(typed));
            else
                QTest::keyClick(width, Qt::Key_Backspace);
        } else if (step == QLatin1String("return")) {
            QTest::keyClick(width, Qt::Key_Return);

        } else if (step == QLatin1String("Edit > Undo")) {
            EditMenu *edit = f.window->menus()->editMenu();
            f.chooseFromMenu(edit, edit->undoAction());
        } else if (step == QLatin1String("undo")) {
            QTest::keySequence(width, QKeySequence(QKeySequence::Undo));
        } else {
            QTest::keySequence(width, QKeySequence(QKeySequence::Redo));
        }
    }

    // One step in every row: no undo, of the field or of the document, added a second.
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->index(), undone ? 0 : 1);
    QCOMPARE(door->size().width(), undone ? before : typed);
    // Value and text both show the document's width, so no typed or cleared text is left in the
    // field.
    QCOMPARE(width->value(), door->size().width());
    QCOMPARE(width->text(), QString::number(door->size().width()));
    // Redo is offered exactly when the step stands undone.
    QCOMPARE(f.window->menus()->editMenu()->redoAction()->isEnabled(), undone);
    QCOMPARE(QApplication::focusWidget(), width);
}

void TestMenusInWindow::undoKeysInAFieldOutsideTheHistory_data()
{
    QTest::addColumn<QString>("toolTip");   // of the field in the window
    QTest::addColumn<QString>("typed");
    QTest::newRow("Viewport width") << "Size in cells of the viewport" << "12";
    QTest::newRow("Background") << "Tile index to be used as a background" << "5";
    QTest::newRow("Transparency") << "Sets the transparency index of the tile set (0-15) or off" << "7";
    QTest::newRow("Snap") << "Sets the snap to grid size" << "4";
}

// A number field whose value no step records: the undo key undoes the typing,
// as in any text field, and leaves the map's steps alone.
void TestMenusInWindow::undoKeysInAFieldOutsideTheHistory()
{
    QFETCH(QString, toolTip);
    QFETCH(QString, typed);
    WindowFixture f;
    Project *project = f.window->project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8)->id();
    const QUuid map = project->createMap(QStringLiteral("Keep"), tiles, QSize(8, 8))->id();
    Q_EMIT f.window->projectWindow()->selectedMapChanged(map);
    auto *view = qobject_cast<MapEditor::View *>(f.window->tabView()->currentWidget());
    QVERIFY(view);
    TilePickerGrid *picker = f.window->tilePickerTool()->grid();
    // Picking tile 2 and clicking cell (1, 1) paints one cell, giving one step in the map's
    // history to watch.
    QTest::mouseClick(picker, Qt::LeftButton, {}, WindowGestures::tileCentre(picker, 2));
    MapEditor::MapGrid *grid = view->grid();
    QTest::mouseClick(grid, Qt::LeftButton, {},
                      grid->gridGeometry().widgetRectFromCells(QRect(1, 1, 1, 1)).center());
    QUndoStack *stack = f.window->documentController()->undoStack(DocumentKind::Map, map);
    QCOMPARE(stack->count(), 1);

    QSpinBox *field = nullptr;
    // The first spin box in the map toolbar with this tool tip.
    for (QSpinBox *box : f.window->mapToolBar()->findChildren<QSpinBox *>()) {
        if (!field && box->toolTip() == toolTip)
            field = box;
    }
    QVERIFY(field && field->isVisible() && field->isEnabled());
    const int before = field->value();
    const QString shown = field->text();
    QTest::mouseClick(field, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, typed);
    // The field shows the typed text before the undo key.
    QCOMPARE(field->text(), typed);
    QTest::keySequence(field, QKeySequence(QKeySequence::Undo));

    // The field's own undo restores its text and value, and the stack index stays 1, so the
    // painted cell was not undone.
    QCOMPARE(field->text(), shown);
    QCOMPARE(field->value(), before);
    QCOMPARE(stack->index(), 1);
    QCOMPARE(QApplication::focusWidget(), field);
}

void TestMenusInWindow::mapCellsPastTheFileAreRefused_data()
{
    QTest::addColumn<QString>("step");
    // added is what each step would add. New Map's dialog, as it opens, adds 40 x 32 = 1,280
    // cells; a copy of Level adds its 32 x 32 = 1,024; one more row of Level adds 32; and the 64 x
    // 32 picture makes 8 x 4 = 32 cells.
    QTest::addColumn<int>("added");
    QTest::newRow("new map") << "new map" << 40 * 32;
    QTest::newRow("copy") << "copy" << 32 * 32;
    QTest::newRow("copy to new map") << "copy to new map" << 32 * 32;
    QTest::newRow("resize") << "resize" << 32;
    QTest::newRow("added row") << "added row" << 32;
    QTest::newRow("import") << "import" << 8 * 4;
}

// The maps of a project file hold 8,388,608 cells in all. With that many, a
// step that would add cells is refused when it is taken, saying why, instead
// of leaving work that Save As then refuses to write.
void TestMenusInWindow::mapCellsPastTheFileAreRefused()
{
    QFETCH(QString, step);
    QFETCH(int, added);
    WindowFixture f;
    Project *project = f.window->project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8)->id();
    // Seven maps of New Map's largest size and two that make up the rest.
    for (int i = 0; i < 7; ++i)
        project->createMap(QStringLiteral("Full %1").arg(i), tiles, QSize(1024, 1024));
    // Seven full maps hold 7,340,032 cells, Nearly holds 1,047,552 and Level 1,024, which makes
    // 8,388,608, exactly the limit.
    project->createMap(QStringLiteral("Nearly"), tiles, QSize(1024, 1023));
    const QUuid level = project->createMap(QStringLiteral("Level"), tiles, QSize(32, 32))->id();
    // Reaching the limit is allowed: nothing is over yet.
    QVERIFY(projectOverLimits(project).isEmpty());
    // Counts maps, tile sets and palettes, the documents these steps could add.
    const auto countOf = [project] { return project->maps().size() + project->tileSets().size() + project->palettes().size(); };
    const qsizetype documents = countOf();

    Q_EMIT f.window->projectWindow()->selectedMapChanged(level);
    auto *view = qobject_cast<MapEditor::View *>(f.window->tabView()->currentWidget());
    QVERIFY(view);
    // Level's history, which every row expects to stay empty.
    QUndoStack *stack = f.window->documentController()->undoStack(DocumentKind::Map, level);
    MapMenu *menu = f.window->menus()->mapMenu();
    if (step == "new map") {
        f.chooseFromMenu(menu, menu->newMapAction());
        MapDialog *dialog = menu->mapDialog();
        QVERIFY(dialog->isVisible());
        // Only the name is typed; the dialog's other fields keep the values it opened with.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(), QStringLiteral("Tenth"));
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Ok")), Qt::LeftButton);
    } else if (step == "copy") {
        ProjectTree *tree = f.window->projectWindow()->tree();
        // Copy in the project tree's context menu duplicates Level.
        BrowserTesting::contextMenu(tree, BrowserTesting::findItem(tree, QStringLiteral("Level")), QStringLiteral("Copy"));
    } else if (step == "copy to new map") {
        MapEditor::MapGrid *grid = view->grid();
        // Select All first, so Copy to new map takes all 32 x 32 cells.
        f.window->menus()->editMenu()->selectAllAction()->trigger();
        // The context menu runs its own loop on the right-click, so the entry is clicked from a
        // zero timer queued before it, which runs inside that loop.
        QTimer::singleShot(0, grid, [grid] {
            QMenu *context = grid->contextMenu();
            for (QAction *action : context->actions()) {
                if (action->text() == QStringLiteral("Copy to new map"))
                    QTest::mouseClick(context, Qt::LeftButton, {}, context->actionGeometry(action).center());
            }
            context->close();
        });
        QTest::mouseClick(grid, Qt::RightButton, {}, grid->gridGeometry().widgetRectFromCells(QRect(1, 1, 1, 1)).center());
    } else if (step == "resize") {
        QTest::mouseClick(view->toolPalette()->button(Lumivex::Ui::Resize), Qt::LeftButton);
        ResizeMapDialog *resize = view->resizeDialog();
        QVERIFY(resize->isVisible());
        // Height 33 adds one row of 32 cells.
        QSpinBox *height = resize->findChildren<QSpinBox *>().value(1);
        height->selectAll();
        QTest::keyClicks(height, QStringLiteral("33"));
        QTest::mouseClick(buttonWithText(resize, QStringLiteral("Ok")), Qt::LeftButton);
    } else if (step == "added row") {
        QTest::mouseClick(buttonWithToolTip(view->verticalBar(), QStringLiteral("Add a row at the bottom")),
                          Qt::LeftButton);
    } else {
        QTemporaryDir dir;
        // A single-colour picture: its 8 x 4 cells are all alike, but it still adds 32 map cells.
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("meadow.png"))));
        f.chooseFromMenu(menu, menu->importAction());
        QFileDialog *dialog = menu->importDialog();
        dialog->setDirectory(dir.path());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QTest::keyClicks(name, QStringLiteral("meadow.png"));
        QTest::keyClick(name, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }

    // Told, and nothing made: no document, no cell, no step.
    QStringList shown;
    // Depending on the step, the refusal may show in any of these three boxes, so every visible
    // one is read.
    for (QWidget *box : {static_cast<QWidget *>(f.window->messageDialog()),
                         static_cast<QWidget *>(f.window->projectActions()->messageDialog()),
                         static_cast<QWidget *>(f.window->projectActions()->importErrorBox())}) {
        if (box->isVisible())
            shown << shownTexts(box);
    }
    // The count is written with English grouping, so 1280 becomes 1,280.
    const QString why = QStringLiteral("That would give the project more map cells than a project file can hold: it "
                                       "has 8,388,608, this adds %1, and a project file holds at most 8,388,608.")
                            .arg(QLocale(QLocale::English).toString(added));
    QVERIFY2(shown.join('\n').contains(why), qPrintable(shown.join(" | ")));
    // Nothing was added: the documents, Level's size and its history are as before.
    QCOMPARE(countOf(), documents);
    QCOMPARE(project->map(level)->tileLayer()->size(), QSize(32, 32));
    QCOMPARE(stack->count(), 0);
    QVERIFY(projectOverLimits(project).isEmpty());
}

void TestMenusInWindow::palettesPastTheFileAreRefused_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("new palette") << "new palette";
    QTest::newRow("copy") << "copy";
    QTest::newRow("import") << "import";
    QTest::newRow("new image with a new palette") << "new image";
}

// The same for the 256 palettes a project file holds.
void TestMenusInWindow::palettesPastTheFileAreRefused()
{
    QFETCH(QString, step);
    WindowFixture f;
    Project *project = f.window->project();
    // Counts whatever palettes the new project already has and tops them up to the limit.
    while (project->palettes().size() < ProjectLimits::MaxPalettes)
        project->createPalette(BlankPalette, QStringLiteral("Dusk %1").arg(project->palettes().size()));
    // At the limit, but not over it.
    QVERIFY(projectOverLimits(project).isEmpty());

    MenuBar *menus = f.window->menus();
    if (step == "new palette") {
        f.chooseFromMenu(menus->paletteMenu(), menus->paletteMenu()->newPaletteAction());
        PaletteDialog *dialog = menus->paletteMenu()->paletteDialog();
        QVERIFY(dialog->isVisible());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(), QStringLiteral("Dawn"));
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Ok")), Qt::LeftButton);
    } else if (step == "copy") {
        ProjectTree *tree = f.window->projectWindow()->tree();
        // "Dusk 1" is scrolled into view so its context menu opens on it.
        QTreeWidgetItem *item = BrowserTesting::findItem(tree, QStringLiteral("Dusk 1"));
        tree->scrollToItem(item);
        QCOMPARE(BrowserTesting::contextMenu(tree, item, QStringLiteral("Copy")).isEmpty(), false);
    } else if (step == "import") {
        QTemporaryDir dir;
        // 512 bytes of ones as a palette file, two bytes for each of 256 entries.
        QFile file(dir.filePath(QStringLiteral("dawn.pal")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(512, 1));
        file.close();
        f.chooseFromMenu(menus->paletteMenu(), menus->paletteMenu()->importAction());
        chooseFile(menus->paletteMenu()->importDialog(), file.fileName());
    } else {
        // The dialog's palette choice is left as it opens; the expected refusal counts one more
        // palette, so this path would have made one.
        f.chooseFromMenu(menus->imageMenu(), menus->imageMenu()->newImageAction());
        ImageDialog *dialog = menus->imageMenu()->imageDialog();
        QVERIFY(dialog->isVisible());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(), QStringLiteral("Title"));
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Ok")), Qt::LeftButton);
    }

    QStringList shown;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && (qobject_cast<QMessageBox *>(top) || qobject_cast<MessageDialog *>(top))) {
            shown << shownTexts(top);
            // Answered, so the next row finds only its own.
            top->close();
        }
    }
    const QString why = QStringLiteral("That would give the project more palettes than a project file can hold: it "
                                       "has 256, this adds 1, and a project file holds at most 256.");
    QVERIFY2(shown.contains(why), qPrintable(shown.join(" | ")));
    // The palettes are still at the limit, and no image was made.
    QCOMPARE(project->palettes().size(), ProjectLimits::MaxPalettes);
    QVERIFY(project->images().isEmpty());
}

void TestMenusInWindow::stepsPastTheFileAreTakenBack_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("why");
    // New steps read "was taken back"; the refused undo reads "cannot be undone".
    const QString over = QStringLiteral(" the project holds more %1 than a project file can hold.");
    QTest::newRow("tile inserted in the picker")
        << "insert tile" << QStringLiteral("\"Insert Tile\" was taken back: with it") + over.arg("tiles");
    QTest::newRow("sprite placed on the map")
        << "place sprite" << QStringLiteral("\"Place Sprite\" was taken back: with it") + over.arg("items");
    QTest::newRow("row removal undone")
        << "undo removed row" << QStringLiteral("\"Remove Rows\" cannot be undone: without it") + over.arg("map cells");
}

// Steps made inside the editors grow the project too: one that leaves more
// than a project file holds is taken back at once, saying why, and so is an
// undo that would; what the user had stays.
void TestMenusInWindow::stepsPastTheFileAreTakenBack()
{
    QFETCH(QString, step);
    QFETCH(QString, why);
    WindowFixture f;
    Project *project = f.window->project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8);
    const QPointer<SpriteBank> bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);
    const QPointer<Map> level = project->createMap(QStringLiteral("Level"), tiles->id(), QSize(32, 32));
    if (step == "insert tile") {
        // Filler plus Walls' 8 tiles reach MaxTotalTiles exactly, so inserting one more tile goes
        // past.
        project->createTileSet(QStringLiteral("Filler"), palette, int(ProjectLimits::MaxTotalTiles - 8));
    } else if (step == "place sprite") {
        // As many placed sprites as leave room for nothing more.
        Map::PlacedSprite hero;
        hero.bank = bank->id();
        hero.sprite = 0;
        hero.position = QPoint(8, 8);
        // A binary search for the most placed sprites within limits. middle rounds up, so setting
        // low = middle always moves it. With low 4 and high 5, middle is 5; if 5 fits, low becomes
        // 5, otherwise high becomes 4, and either way the loop ends.
        int low = 0;
        int high = int(ProjectLimits::MaxItems);
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            level->setSprites(QList<Map::PlacedSprite>(middle, hero));
            // A ternary used as a statement: a count within limits raises low, and one over lowers
            // high.
            projectOverLimits(project).isEmpty() ? low = middle : high = middle - 1;
        }
        // The loop leaves the last count it tried, which may be over; this sets the count it
        // found.
        level->setSprites(QList<Map::PlacedSprite>(low, hero));
    } else {
        // Eight maps of New Map's largest size but one row, with the level.
        for (int i = 0; i < 7; ++i)
            project->createMap(QStringLiteral("Full %1").arg(i), tiles->id(), QSize(1024, 1024));
        // With Level's 32 x 32, the maps hold 8,388,608 cells, exactly the limit.
        project->createMap(QStringLiteral("Nearly"), tiles->id(), QSize(1024, 1023));
    }
    QVERIFY(projectOverLimits(project).isEmpty());
    // A snapshot of Level, to show that a taken-back step leaves it as it was.
    const Map::State levelBefore = level->state();

    Q_EMIT f.window->projectWindow()->selectedMapChanged(level->id());
    auto *view = qobject_cast<MapEditor::View *>(f.window->tabView()->currentWidget());
    QVERIFY(view);
    QUndoStack *stack = f.window->documentController()->undoStack(DocumentKind::Map, level->id());
    // Takes the row's step as a user would; it is called a second time below.
    const auto takeStep = [&] {
        if (step == "insert tile") {
            TilePickerGrid *picker = f.window->tilePickerTool()->grid();
            // Right-click on tile 3, then Insert from its menu.
            QTest::mouseClick(picker, Qt::RightButton, {}, WindowGestures::tileCentre(picker, 3));
            WindowGestures::clickMenuEntry(picker->contextMenu(), QStringLiteral("Insert"));
        } else {
            QListView *list = f.window->mapSpritesWindow()->selector()->spriteList();
            // Raising the dock makes the sprite list visible so it can be clicked.
            f.window->mapSpritesWindow()->raise();
            QTRY_VERIFY(list->isVisible());
            // Choosing the first sprite puts the map in PlaceSprite mode, and the click at map
            // pixel (40, 40) places it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            QCOMPARE(view->grid()->mode(), Lumivex::Ui::PlaceSprite);
            QTest::mouseClick(view->grid(), Qt::LeftButton, {},
                              view->grid()->gridGeometry().widgetPointFromMapPixel(QPoint(40, 40)));
        }
    };
    if (step != "undo removed row") {
        takeStep();
    } else {
        QTest::mouseClick(buttonWithToolTip(view->verticalBar(), QStringLiteral("Remove the bottom row")),
                          Qt::LeftButton);
        // Removing the row frees 32 cells, leaving Level at 32 x 31.
        QCOMPARE(level->tileLayer()->size(), QSize(32, 31));
        // Lets the pending events run before the strip is made.
        QTest::qWait(0);
        // The row's cells go to another map meanwhile.
        project->createMap(QStringLiteral("Strip"), tiles->id(), QSize(32, 1));
        // Undoing would put the 32 cells back on top of Strip's 32, one row over the limit.
        f.window->menus()->editMenu()->undoAction()->trigger();
    }

    MessageDialog *box = f.window->messageDialog();
    QTRY_VERIFY(box->isVisible());
    QVERIFY2(shownTexts(box).contains(why), qPrintable(shownTexts(box).join(" | ")));
    box->close();
    QVERIFY(projectOverLimits(project).isEmpty());
    // Walls keeps its 8 tiles in every row.
    QCOMPARE(tiles->count(), 8);
    if (step == "undo removed row") {
        // The refused undo leaves the row removed and the removal done, at index 1.
        QCOMPARE(level->tileLayer()->size(), QSize(32, 31));
        QCOMPARE(stack->index(), 1);
    } else {
        QCOMPARE(level->state(), levelBefore);
        // No undo is offered: the taken-back step left nothing in the history.
        QVERIFY(!f.window->documentController()->undoGroup()->activeStack()->canUndo());
        // The same step again at once is taken back as well.
        takeStep();
        QTRY_VERIFY(box->isVisible());
        QVERIFY2(shownTexts(box).contains(why), qPrintable(shownTexts(box).join(" | ")));
        box->close();
        QVERIFY(projectOverLimits(project).isEmpty());
        QCOMPARE(tiles->count(), 8);
        QCOMPARE(level->state(), levelBefore);
    }
}

void TestMenusInWindow::importRoadsKeepTheLevels_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("Palette > Import") << "palette";
    QTest::newRow("Map > Import") << "map";
    QTest::newRow("Sprites > Import with a new palette") << "sprites";
}

// A picture drawn in the Next's own colours, every level on every channel:
// each import road gives the new palette the levels it was drawn in, and the
// imported tiles are drawn as the palette shows them.
void TestMenusInWindow::importRoadsKeepTheLevels()
{
    QFETCH(QString, road);
    WindowFixture f;
    // What the usual Next converters expand levels 0-7 to.
    const int values[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    QImage picture(128, 16, QImage::Format_RGB32);
    QList<ushort> words;
    for (int i = 0; i < 8; ++i) {
        // Red, green and blue take levels i, i + 3 and i + 5, each modulo 8, so each level appears
        // once on each channel across the eight squares.
        const int red = i;
        const int green = (i + 3) % 8;
        const int blue = (i + 5) % 8;
        // Square i is the 16 x 16 block at x = 16i.
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x)
                picture.setPixel(i * 16 + x, y, qRgb(values[red], values[green], values[blue]));
        }
        // Red goes in bits 13 to 15, green in 10 to 12, blue's top two bits in 8 and 9 and its low
        // bit in bit 0. For example, square 1 (red 1, green 4, blue 6) gives 0x3300.
        words << ushort((red << 13) | (green << 10) | ((blue >> 1) << 8) | (blue & 1));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("levels.png"));
    QVERIFY(picture.save(file));

    MenuBar *menus = f.window->menus();
    if (road == "palette") {
        f.chooseFromMenu(menus->paletteMenu(), menus->paletteMenu()->importAction());
        // chooseFile picks the file in the import's file dialog.
        chooseFile(menus->paletteMenu()->importDialog(), file);
    } else if (road == "map") {
        f.chooseFromMenu(menus->mapMenu(), menus->mapMenu()->importAction());
        chooseFile(menus->mapMenu()->importDialog(), file);
    } else {
        f.chooseFromMenu(menus->spriteMenu(), menus->spriteMenu()->importAction());
        chooseFile(menus->spriteMenu()->importFileDialog(), file);
        // Sprites > Import shows a second dialog, where the new-palette option is chosen before
        // OK.
        QDialog *dialog = menus->spriteMenu()->imageDialog();
        QTRY_VERIFY(dialog->isVisible());
        for (QRadioButton *button : dialog->findChildren<QRadioButton *>()) {
            if (button->text() == QStringLiteral("Create a new palette from the image"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Ok")), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }

    Project *project = f.window->project();
    QPointer<Palette> palette;
    // The new palette is named after the file, "levels".
    for (const QPointer<Palette> &each : project->palettes()) {
        if (each->name() == QStringLiteral("levels"))
            palette = each;
    }
    QVERIFY(palette);
    // Entry i must be square i's word; on failure both are shown in hexadecimal.
    for (int i = 0; i < words.size(); ++i)
        QVERIFY2(palette->raw(i) == words.at(i),
                 qPrintable(QStringLiteral("entry %1: %2, drawn as %3").arg(i).arg(palette->raw(i), 4, 16).arg(words.at(i), 4, 16)));
    // The 32 cells of the picture are eight distinct single-colour tiles, and each must draw in
    // its palette colour.
    if (road == "map") {
        const QPointer<TileSet> tiles = project->tileSets().value(0);
        QVERIFY(tiles);
        for (int i = 0; i < 8; ++i) {
            const QImage tile = *tiles->tile(i)->image();
            QCOMPARE(QColor(tile.pixel(0, 0)), QColor(palette->colourTable().at(tile.pixelIndex(0, 0))));
        }
    }
}

void TestMenusInWindow::spriteStepsPastTheFileAreRefused_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("why");
    // The "add animation" row adds 2 items and the frame rows add 1, so an animation and each of
    // its frames count as one item each.
    const QString items = QStringLiteral("That would give the project more items than a project file can hold: it "
                                         "has 16,384, this adds %1, and a project file holds at most 16,384.");
    // 128 frames of 16 x 16 take all 32,768 cells, and a 129th would add 256 more.
    const QString cells = QStringLiteral("That would give the project more animation frame cells than a project file "
                                         "can hold: it has 32,768, this adds 256, and a project file holds at most "
                                         "32,768.");
    QTest::newRow("sprite added to a full bank")
        << "add sprite"
        << QStringLiteral("The sprite bank \"Heroes\" holds 62,500 sprites, as many as a project file can hold in "
                          "one bank.");
    QTest::newRow("sprite animation added") << "add animation" << items.arg(2);
    QTest::newRow("frame added to a sprite animation") << "add frame" << items.arg(1);
    QTest::newRow("129th 16x16 frame of a sprite animation") << "add frame past the cells" << cells;
    QTest::newRow("block added to a block set") << "add block" << items.arg(2);
    QTest::newRow("frame added to a block") << "add block frame" << items.arg(1);
    QTest::newRow("129th 16x16 frame of a block") << "add block frame past the cells" << cells;
    // The copy of a block of three frames is four items.
    QTest::newRow("block cloned") << "clone block" << items.arg(4);
}

// The sprite bank's and block set's own steps stop where a project file does:
// a bank holds as many sprites as one picture strip can be saved with, and an
// animation, block or frame past the item or frame cell limit is refused
// before it is made, leaving nothing to redo. What the user had is saved and
// read back.
void TestMenusInWindow::spriteStepsPastTheFileAreRefused()
{
    QFETCH(QString, step);
    QFETCH(QString, why);
    WindowFixture f;
    Project *project = f.window->project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8);
    const QPointer<SpriteBank> bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);
    QPointer<SpriteAnim> walk;
    const QPointer<MapObjects> doors = project->createBlockList(QStringLiteral("Doors"), tiles->id());
    QPointer<TileAnimation> gate;
    // Rows that name a block work on Doors; the rest work on Heroes.
    const bool onBlocks = step.contains("block");
    const bool pastTheCells = step.endsWith("past the cells");
    if (step == "add sprite") {
        // A strip one sprite wide and MaxCount sprites high fills the bank to its limit.
        QImage strip(SpriteBank::SpriteSize, SpriteBank::SpriteSize * SpriteBank::MaxCount, QImage::Format_Indexed8);
        strip.setColorTable(bank->image().colorTable());
        strip.fill(1);
        QVERIFY(bank->setBankImage(strip));
    }
    // No walk in the block frame-cell row, so the gate's frames are the only frame cells being
    // filled.
    if (step != "add sprite" && !(onBlocks && pastTheCells))
        walk = bank->addAnimation();
    // The Gate block gets three added frames, the count the clone row's four items rest on.
    if (onBlocks && step != "add block") {
        gate = doors->addAnimation(QStringLiteral("Gate"));
        for (int k = 0; k < 3; ++k)
            gate->addFrame();
    }
    if (pastTheCells) {
        // As many 16 x 16 frames as the file holds cells for.
        Animation *full = onBlocks ? static_cast<Animation *>(gate.data()) : walk.data();
        // Animation is the base of both SpriteAnim and TileAnimation, so one loop fills either; at
        // 16 x 16, a frame is 256 cells.
        full->setSize(QSize(16, 16));
        // Adds frames while one more still fits, stopping at 128 frames for 32,768 cells.
        while (qint64(full->frameCount() + 1) * 256 <= ProjectLimits::MaxFrameCells)
            full->addFrame();
    } else if (step != "add sprite") {
        // As many placed sprites as leave room for no more items.
        const QPointer<Map> level = project->createMap(QStringLiteral("Level"), tiles->id(), QSize(32, 32));
        Map::PlacedSprite hero;
        hero.bank = bank->id();
        hero.position = QPoint(8, 8);
        // The same search as in stepsPastTheFileAreTakenBack, for the most placed sprites within
        // the item limit.
        int low = 0;
        int high = int(ProjectLimits::MaxItems);
        while (low < high) {
            const int middle = (low + high + 1) / 2;
            level->setSprites(QList<Map::PlacedSprite>(middle, hero));
            projectOverLimits(project).isEmpty() ? low = middle : high = middle - 1;
        }
        level->setSprites(QList<Map::PlacedSprite>(low, hero));
    }
    QVERIFY(projectOverLimits(project).isEmpty());
    // Counts taken before the step, to show the refused step changed none of them.
    const int sprites = bank->count();
    const int walkFrames = walk ? walk->frameCount() : 0;
    const int gateFrames = gate ? gate->frameCount() : 0;
    const qsizetype blocks = doors->animations().size();

    // A click on the "Add a frame" button among these controls.
    const auto addFrame = [](QWidget *controls) {
        // The last button whose default action reads "Add a frame" wins.
        QToolButton *add = nullptr;
        for (QToolButton *button : controls->findChildren<QToolButton *>()) {
            if (button->defaultAction() && button->defaultAction()->text() == QStringLiteral("Add a frame"))
                add = button;
        }
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
    };
    // Centre of a list row, where it is clicked.
    const auto itemCentre = [](QListWidget *list, int row) { return list->visualItemRect(list->item(row)).center(); };
    // For the other rows, the else-if's initializer emits the bank's selection before testing the
    // step, so both sprite branches run with Heroes open.
    if (onBlocks) {
        Q_EMIT f.window->projectWindow()->selectedBlocksChanged(doors->id());
        auto *view = qobject_cast<BlockEditor::View *>(f.window->tabView()->currentWidget());
        QVERIFY(view);
        QListWidget *list = view->animationList()->list();
        if (step == "add block") {
            QTest::mouseClick(buttonWithToolTip(view->animationList(), QStringLiteral("Add a new animation")),
                              Qt::LeftButton);
        } else if (step == "clone block") {
            rightClickAndChoose(list, itemCentre(list, 0), QStringLiteral("Clone"));
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemCentre(list, 0));
            QCOMPARE(view->editor()->animation(), gate.data());
            addFrame(view->editor()->controls());
        }
    } else if (Q_EMIT f.window->projectWindow()->selectedSpritesChanged(bank->id()); step == "add sprite") {
        SpriteEditor::SpriteList *list = f.window->spriteWindow()->spriteList();
        QTRY_VERIFY(list->isVisible());
        const int cell = list->cellSize();
        // Clicks the first empty place after the bank's last sprite, which asks for one more.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->cellPosition(bank->count()) + QPoint(cell / 2, cell / 2));
    } else {
        auto *view = qobject_cast<SpriteEditor::View *>(f.window->tabView()->currentWidget());
        QVERIFY(view);
        if (step == "add animation") {
            QTest::mouseClick(buttonWithToolTip(view->animationList(), QStringLiteral("Add a new animation")),
                              Qt::LeftButton);
        } else {
            QListWidget *list = view->animationList()->list();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemCentre(list, 0));
            addFrame(view->controls());
        }
    }
    // A QVERIFY inside a lambda returns only from the lambda, so its failure is caught here before
    // waiting for the box.
    if (QTest::currentTestFailed())
        return;

    MessageDialog *box = f.window->messageDialog();
    QTRY_VERIFY(box->isVisible());
    QVERIFY2(shownTexts(box).contains(why), qPrintable(shownTexts(box).join(" | ")));
    box->close();
    QVERIFY(projectOverLimits(project).isEmpty());
    QCOMPARE(bank->count(), sprites);
    QCOMPARE(bank->animations().size(), walk ? 1 : 0);
    QCOMPARE(doors->animations().size(), blocks);
    QCOMPARE(walk ? walk->frameCount() : 0, walkFrames);
    QCOMPARE(gate ? gate->frameCount() : 0, gateFrames);
    // Redo is off, since the refused step left nothing to redo; on failure the redo entry's text
    // is shown.
    QVERIFY2(!f.window->menus()->editMenu()->redoAction()->isEnabled(),
             qPrintable(f.window->menus()->editMenu()->redoAction()->text()));

    // Saves through the chooser hook into the temporary home, then reads the file into a separate
    // ProjectStore to check that the bank kept its sprites.
    const QString file = f.home.filePath(QStringLiteral("heroes.lumivex"));
    f.window->projectController()->setSaveFileChooser([file] { return file; });
    Q_EMIT f.window->menus()->fileMenu()->saveProject();
    QCOMPARE(f.window->projectController()->filePath(), file);
    ProjectStore reopened;
    reopened.create(QStringLiteral("loading..."));
    QVERIFY(reopened.load(file));
    QCOMPARE(reopened.project()->spriteBanks().value(0)->count(), sprites);
}

void TestMenusInWindow::spriteImportsFitOneBank_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QSize>("cells");
    QTest::addColumn<int>("sprites");   // in the new bank
    QTest::addColumn<QString>("why");   // empty when taken
    const QString over = QStringLiteral("That would give a sprite bank %1 sprites, and a project file holds at most "
                                        "62,500 in one bank.");
    // The dialog opens with the existing palette chosen. Whichever palette,
    // the bank the import makes holds the cells alone, the first in front.
    QTest::newRow("no choice made") << "" << QSize(2, 1) << 2 << "";
    // The cells are all alike, so with its own palette the bank keeps one.
    QTest::newRow("62,500 cells with the picture's palette")
        << "Create a new palette from the image" << QSize(250, 250) << 1 << "";
    // 251 x 250 = 62,750, which is 250 over.
    QTest::newRow("62,750 cells with the picture's palette")
        << "Create a new palette from the image" << QSize(251, 250) << 0 << over.arg(QStringLiteral("62,750"));
    QTest::newRow("62,500 cells with an existing palette")
        << "Use an existing palette" << QSize(250, 250) << 62500 << "";
    QTest::newRow("62,750 cells with an existing palette")
        << "Use an existing palette" << QSize(251, 250) << 0 << over.arg(QStringLiteral("62,750"));
    // A picture that cannot be read, or holds no whole sprite, adds nothing either.
    // The box shows the reason on a line of its own.
    const QString unread = QStringLiteral("{file}: %1");
    for (const QString &choice : {QStringLiteral("Use an existing palette"),
                                  QStringLiteral("Create a new palette from the image")}) {
        // The palette choice, spelled for the row names.
        const QByteArray palette = choice.startsWith(QLatin1String("Use")) ? "existing palette" : "own palette";
        QTest::addRow("empty file, %s", palette.constData())
            << choice << QSize(-1, 0) << 0 << unread.arg(QStringLiteral("It is empty."));
        QTest::addRow("junk, %s", palette.constData())
            << choice << QSize(-1, 1) << 0 << unread.arg(QStringLiteral("Not an image"));
        QTest::addRow("truncated picture, %s", palette.constData())
            << choice << QSize(-1, 2) << 0 << unread.arg(QStringLiteral("The image data is damaged or incomplete"));
        QTest::addRow("smaller than a sprite, %s", palette.constData())
            << choice << QSize(-1, 3) << 0
            << QStringLiteral("The picture {file} is 8 x 15 pixels, smaller than one 16 x 16 sprite.");
    }
}

// Sprites > Import of a picture into a new bank: OK always imports, and the
// bank may hold as many sprites as a project file does, counted as the import
// will fill it; a picture past that is refused before it is read. A picture
// that cannot be read or holds no sprite is refused, saying why, before any
// palette or bank is made. (Cells of width -1: a broken file, its kind the height.)
void TestMenusInWindow::spriteImportsFitOneBank()
{
    QFETCH(QString, choice);
    QFETCH(QSize, cells);
    QFETCH(int, sprites);
    QFETCH(QString, why);
    WindowFixture f;
    Project *project = f.window->project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    // The map sprites dock shows the first bank, not the new one.
    project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);
    const qsizetype palettes = project->palettes().size();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("crowd.png"));
    // One colour, in one bit a pixel: quick to write and read however large.
    QImage picture(cells.width() < 0 ? QSize(8, 15) : cells * SpriteBank::SpriteSize, QImage::Format_Mono);
    // Index 0 is red, and fill(0) makes every cell alike.
    picture.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 0)});
    picture.fill(0);
    QVERIFY(picture.save(file));
    // Kinds 0 to 2 replace the saved bytes: 0 leaves the file empty, 1 writes text and 2 keeps its
    // first half. Kind 3 keeps the small picture.
    if (cells.width() < 0 && cells.height() < 3) {
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::ReadWrite));
        const QByteArray whole = broken.readAll();
        QVERIFY(broken.resize(0));
        if (cells.height() == 1)
            broken.write("not a picture at all");
        else if (cells.height() == 2)
            broken.write(whole.left(whole.size() / 2));
    }
    // Rows with an empty why are left as they are.
    why.replace(QStringLiteral("{file}"), QDir::toNativeSeparators(file));

    MenuBar *menus = f.window->menus();
    f.chooseFromMenu(menus->spriteMenu(), menus->spriteMenu()->importAction());
    chooseFile(menus->spriteMenu()->importFileDialog(), file);
    QDialog *dialog = menus->spriteMenu()->imageDialog();
    QTRY_VERIFY(dialog->isVisible());
    // Clicks the row's choice; an empty choice matches no button, so the dialog's default stays.
    for (QRadioButton *button : dialog->findChildren<QRadioButton *>()) {
        if (button->text() == choice)
            QTest::mouseClick(button, Qt::LeftButton);
    }
    QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Ok")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // The import is posted and starts here, after the dialog has closed.
    QCoreApplication::sendPostedEvents();

    QStringList shown;
    // Every visible box is read, then closed.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && (qobject_cast<QMessageBox *>(top) || qobject_cast<MessageDialog *>(top))) {
            shown << shownTexts(top);
            top->close();
        }
    }
    if (why.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(" | ")));
        // The new bank is named after the picture, "crowd".
        QPointer<SpriteBank> crowd;
        for (const QPointer<SpriteBank> &each : project->spriteBanks()) {
            if (each->name() == QStringLiteral("crowd"))
                crowd = each;
        }
        QVERIFY(crowd);
        QCOMPARE(crowd->count(), sprites);
        // No blank sprite in front: the first is a cell like the last.
        QCOMPARE(crowd->spriteImage(0), crowd->spriteImage(sprites - 1));
    } else {
        QVERIFY2(shown.contains(why), qPrintable(shown.join(" | ")));
        // A refused import leaves just the one bank, and the palette count as before.
        QCOMPARE(project->spriteBanks().size(), 1);
        QCOMPARE(project->palettes().size(), palettes);
    }
    QVERIFY(projectOverLimits(project).isEmpty());
}

void TestMenusInWindow::newDocumentDialogsTakeTheTypedName_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::newRow("Palette > New Palette") << "Palette" << "New Palette";
    QTest::newRow("Tiles > New Tile Set") << "Tiles" << "New Tile Set";
    QTest::newRow("Tiles > Create Animations") << "Tiles" << "Create Animations";
    QTest::newRow("Map > New Map") << "Map" << "New Map";
    QTest::newRow("Sprites > New") << "Sprites" << "New";
    QTest::newRow("Image > New Image") << "Image" << "New Image";
}

// A dialog that makes a new document opens ready for its name: what the user
// types goes into the name, and Return makes the document.
void TestMenusInWindow::newDocumentDialogsTakeTheTypedName()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    WindowFixture f;
    Project *project = f.window->project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8)->id();
    // With Walls selected, the dialogs that ask for a tile set have one to offer.
    Q_EMIT f.window->projectWindow()->selectedTileSetChanged(tiles);
    // Names of every kind of document, so "Doors" is found whichever kind the dialog made.
    const auto names = [project] {
        QStringList all;
        for (const QPointer<Palette> &each : project->palettes())
            all << each->name();
        for (const QPointer<TileSet> &each : project->tileSets())
            all << each->name();
        for (const QPointer<Map> &each : project->maps())
            all << each->name();
        for (const QPointer<MapObjects> &each : project->blockLists())
            all << each->name();
        for (const QPointer<SpriteBank> &each : project->spriteBanks())
            all << each->name();
        for (const QPointer<Image> &each : project->images())
            all << each->name();
        return all;
    };
    QVERIFY(!names().contains(QStringLiteral("Doors")));

    QVERIFY(f.chooseFromMenu(menu, entry));
    // Waits until a modal dialog is active.
    QTRY_VERIFY(QApplication::activeModalWidget());
    QWidget *dialog = QApplication::activeModalWidget();
    // A window manager activates the dialog; offscreen the closing menu hands
    // the activation back to the main window.
    QApplication::setActiveWindow(dialog);
    QCOMPARE(QApplication::activeWindow(), dialog);
    // The keys go to whatever has focus, which must be a line edit; the failure message names its
    // class or says nothing has focus.
    QWidget *typedInto = QApplication::focusWidget();
    QVERIFY2(qobject_cast<QLineEdit *>(typedInto),
             typedInto ? typedInto->metaObject()->className() : "no widget has the keyboard focus");
    QTest::keyClicks(typedInto, QStringLiteral("Doors"));
    // Return accepts the dialog, which must then be closed with "Doors" made.
    QTest::keyClick(typedInto, Qt::Key_Return);
    QVERIFY2(!dialog->isVisible(), qPrintable(shownTexts(dialog).join(" | ")));
    QVERIFY2(names().contains(QStringLiteral("Doors")), qPrintable(names().join(", ")));
}

void TestMenusInWindow::importsRefuseWhatIsNoFile_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("cause");
    const QString pipe = QStringLiteral("It is a named pipe, not a file.");
    const QString device = QStringLiteral("It is a device, not a file.");
    const QString empty = QStringLiteral("It is empty.");
    QTest::newRow("Palette > Import of a picture that is a pipe") << "Palette" << "dusk.png" << "pipe" << pipe;
    QTest::newRow("Sprites > Import of sprites that are a pipe") << "Sprites" << "heroes.spr" << "pipe" << pipe;
    QTest::newRow("Sprites > Import of sprites that are a device") << "Sprites" << "heroes.spr" << "device" << device;
    QTest::newRow("Sprites > Import of an empty sprite file") << "Sprites" << "heroes.spr" << "empty" << empty;
    QTest::newRow("Sprites > Import of a picture that is a pipe") << "Sprites" << "bats.png" << "pipe" << pipe;
    QTest::newRow("Map > Import of a picture that is a pipe") << "Map" << "level.png" << "pipe" << pipe;
    QTest::newRow("Map > Import of a Next file set whose tiles are empty") << "Map" << "level.nxt" << "empty" << empty;
    QTest::newRow("Spectrum Chars that are a pipe") << "Tiles" << "font.ch8" << "pipe" << pipe;
    QTest::newRow("Spectrum Chars that are a device") << "Tiles" << "font.ch8" << "device" << device;
    QTest::newRow("empty Spectrum Chars") << "Tiles" << "font.ch8" << "empty" << empty;
}

// A path chosen for an import that names a named pipe, a device or an empty
// file: the import says so at once, in a box, and adds nothing to the project.
// (Without that, a pipe here would leave the window waiting for good; the
// pipe's watcher lets such a wait go and tells of it.)
void TestMenusInWindow::importsRefuseWhatIsNoFile()
{
    QFETCH(QString, menu);
    QFETCH(QString, name);
    QFETCH(QString, what);
    QFETCH(QString, cause);
    WindowFixture f;
    Project *project = f.window->project();
    MenuBar *menus = f.window->menus();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QPointer<TileSet> walls = project->createTileSet(QStringLiteral("Walls"), palette, 8);
    // A drawn first tile, which a font read from a device would paint over.
    QImage drawn = *walls->image(0);
    // Every pixel of tile 0 becomes index 5, and wall keeps that image for the last check.
    drawn.fill(5);
    walls->tile(0)->setImage(drawn);
    const QImage wall = *walls->image(0);
    // Opening Walls puts it in the tile window, where a font import would land.
    BrowserTesting::doubleClick(f.window->projectWindow()->tree(),
                                BrowserTesting::findItem(f.window->projectWindow()->tree(), QStringLiteral("Walls")));
    QTRY_COMPARE(f.window->tileWindow()->tileSet(), walls);
    // Counts of the four kinds of document an import could add.
    const auto documents = [project] {
        return QList<qsizetype>({project->palettes().size(), project->tileSets().size(), project->maps().size(),
                                 project->spriteBanks().size()});
    };
    const QList<qsizetype> before = documents();

    // The files go in the temporary home, where the file dialog is browsed to.
    const QString path = f.home.filePath(name);
    std::unique_ptr<NamedPipe> pipe;
    if (what == "pipe") {
        pipe = std::make_unique<NamedPipe>(path);
        QVERIFY(pipe->isMade());
    } else if (what == "device") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QVERIFY(writeFile(path, QByteArray()));
    }
    if (name.endsWith(".nxt")) {
        // The rest of the set, so that only the tiles are wanting.
        QVERIFY(writeFile(f.home.filePath("level.nxp"), QByteArray(512, '\0')));
        QVERIFY(writeFile(f.home.filePath("level.nxm"), QByteArray("\x02\x02\0\0", 4)));
        QVERIFY(writeFile(f.home.filePath("level.nxb"), QByteArray(8, '\0')));
    }

    if (menu == "Tiles") {
        TileMenu *tiles = menus->tileMenu();
        // Tiles > Import is a submenu; its Spectrum Chars entry opens the font dialog, where the
        // path is typed.
        f.chooseFromMenu(tiles, tiles->importMenu()->menuAction());
        QTRY_VERIFY(tiles->importMenu()->isVisible());
        QTest::mouseClick(tiles->importMenu(), Qt::LeftButton, Qt::NoModifier,
                          tiles->importMenu()->actionGeometry(tiles->spectrumCharsAction()).center());
        ImportZXFontDialog *dialog = tiles->fontDialog();
        QTRY_VERIFY(dialog->isVisible());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(), path);
        QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Ok")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    } else {
        // The menu, entry and file dialog for the row's menu, with Sprites as the remaining case.
        QMenu *chosen = menu == "Palette" ? static_cast<QMenu *>(menus->paletteMenu())
                        : menu == "Map"   ? static_cast<QMenu *>(menus->mapMenu())
                                          : static_cast<QMenu *>(menus->spriteMenu());
        QAction *import = menu == "Palette" ? menus->paletteMenu()->importAction()
                          : menu == "Map"   ? menus->mapMenu()->importAction()
                                            : menus->spriteMenu()->importAction();
        QFileDialog *files = menu == "Palette" ? menus->paletteMenu()->importDialog()
                             : menu == "Map"   ? menus->mapMenu()->importDialog()
                                               : menus->spriteMenu()->importFileDialog();
        f.chooseFromMenu(chosen, import);
        QTRY_VERIFY(files->isVisible());
        // The folder as the user would have browsed to it, then the name typed.
        files->setDirectory(f.home.filePath(QString()));
        auto *field = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!files->isVisible());
        // Sprites imports raise a second dialog, for binary or picture sprites, which is accepted
        // as it opens.
        if (menu == "Sprites") {
            QDialog *dialog = name.endsWith(".spr") ? static_cast<QDialog *>(menus->spriteMenu()->binaryDialog())
                                                    : static_cast<QDialog *>(menus->spriteMenu()->imageDialog());
            QTRY_VERIFY(dialog->isVisible());
            QTest::mouseClick(buttonWithText(dialog, QStringLiteral("Ok")), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        }
        // An import starts once its dialog has finished.
        QCoreApplication::sendPostedEvents();
    }

    QStringList shown;
    // The import error box is added whether or not it is among the top-level widgets; if it is
    // read twice, the second visit finds it closed and reads nothing.
    QList<QWidget *> boxes = QApplication::topLevelWidgets();
    boxes << f.window->projectActions()->importErrorBox();
    for (QWidget *box : boxes) {
        if (box->isVisible() && (qobject_cast<QMessageBox *>(box) || qobject_cast<MessageDialog *>(box))) {
            shown << shownTexts(box);
            box->close();
        }
    }
    // The box must name both the path and the cause.
    QVERIFY2(shown.join('\n').contains(path) && shown.join('\n').contains(cause), qPrintable(shown.join(" | ")));
    QVERIFY2(!pipe || !pipe->readerWaited(), "The pipe was opened waiting for a writer.");
    QCOMPARE(documents(), before);
    // Tile 0 is unchanged.
    QCOMPARE(*walls->image(0), wall);
}

void TestMenusInWindow::dialogsOfferWhatIsInUse_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("file");   // chosen in the import's file dialog
    QTest::addColumn<QString>("offered");   // "tiles", "tile palette" or "bank palette"
    QTest::newRow("Tiles > Create Animations") << "Tiles" << "Create Animations" << "" << "tiles";
    QTest::newRow("Tiles > New Tile Set") << "Tiles" << "New Tile Set" << "" << "tile palette";
    QTest::newRow("Tiles > Swap Palette") << "Tiles" << "Swap Palette" << "" << "tile palette";
    QTest::newRow("Map > New Map") << "Map" << "New Map" << "" << "tiles";
    QTest::newRow("Sprites > New") << "Sprites" << "New" << "" << "bank palette";
    QTest::newRow("Sprites > Swap Palette") << "Sprites" << "Swap Palette" << "" << "bank palette";
    QTest::newRow("Sprites > Import of a picture") << "Sprites" << "Import" << "bats.png" << "bank palette";
    QTest::newRow("Sprites > Import of Next sprites") << "Sprites" << "Import" << "bats.spr" << "bank palette";
}

// A dialog that asks for a tile set or a palette offers the one in use: the
// tile set of the map in front, that tile set's palette, or the palette of the
// sprite bank in use; never merely the project's first, on which a plain
// Return would make the block set, map or sprites.
void TestMenusInWindow::dialogsOfferWhatIsInUse()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(QString, file);
    QFETCH(QString, offered);
    WindowFixture f;
    Project *project = f.window->project();
    // Three palettes after whatever the new project already holds.
    for (const QString &name : {QStringLiteral("Dusk"), QStringLiteral("Dawn"), QStringLiteral("Noon")})
        project->createPalette(DefaultPalette, name);
    // In the project's order, which the lists follow: none of them first.
    const QList<QPointer<Palette>> palettes = project->palettes();
    QVERIFY(palettes.size() >= 3);
    // The bank's palette is the last and the tile palette the next to last, so neither is the
    // first.
    const QPointer<Palette> bankPalette = palettes.last();
    const QPointer<Palette> tilePalette = palettes.at(palettes.size() - 2);
    // All three tile sets start on the first palette; the last one is moved to the tile palette
    // and is the one the map uses.
    for (const QString &name : {QStringLiteral("Walls"), QStringLiteral("Caves"), QStringLiteral("Roofs")})
        project->createTileSet(name, palettes.first()->id(), 8);
    const QPointer<TileSet> tiles = project->tileSets().last();
    tiles->setPalette(tilePalette);
    const QPointer<SpriteBank> bank =
        project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), bankPalette->id());
    const QPointer<Map> map = project->createMap(QStringLiteral("Keep"), tiles->id(), QSize(8, 6));
    ProjectWindow *browser = f.window->projectWindow();
    // The bank is selected before the map, so the map's tab is in front when the menu entry is
    // chosen.
    Q_EMIT browser->selectedSpritesChanged(bank->id());
    Q_EMIT browser->selectedMapChanged(map->id());
    const QString expected = offered == QLatin1String("tiles")          ? tiles->name()
                             : offered == QLatin1String("tile palette") ? tilePalette->name()
                                                                        : bankPalette->name();

    QVERIFY(f.chooseFromMenu(menu, entry));
    if (!file.isEmpty()) {
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        // For a picture, 32 x 16 red pixels, which make two sprites; for Next sprites, the bytes
        // of one sprite.
        if (file.endsWith(QStringLiteral(".png"))) {
            QImage picture(32, 16, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QVERIFY(picture.save(path));
        } else {
            QFile sprites(path);
            QVERIFY(sprites.open(QIODevice::WriteOnly));
            sprites.write(QByteArray(SpriteBank::SpriteBytes, char(0xe0)));
        }
        QFileDialog *files = f.window->menus()->spriteMenu()->importFileDialog();
        QTRY_VERIFY(files->isVisible());
        chooseFile(files, path);
    }
    QTRY_VERIFY(QApplication::activeModalWidget());
    QWidget *dialog = QApplication::activeModalWidget();
    QList<QComboBox *> lists;
    // Exactly one combo box must list the expected name, and it must show that name as current.
    for (QComboBox *list : dialog->findChildren<QComboBox *>()) {
        if (list->findText(expected) >= 0)
            lists << list;
    }
    QCOMPARE(lists.size(), 1);
    QCOMPARE(lists.first()->currentText(), expected);
    // Escape cancels the dialog, so nothing is made.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
}

LUMIVEX_TEST_MAIN(TestMenusInWindow)

void TestMenusInWindow::closedFileDialogsWatchNothing_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("keepsFolder");   // File > Open starts in the last project's folder
    QTest::newRow("File > Open") << "File" << "Open" << false;
    QTest::newRow("File > Save As") << "File" << "Save As" << true;
    QTest::newRow("Palette > Import") << "Palette" << "Import" << true;
    QTest::newRow("Palette > Export") << "Palette" << "Export" << true;
    QTest::newRow("Tiles > Export Attributes") << "Tiles" << "Export Attributes" << true;
    QTest::newRow("Map > Import") << "Map" << "Import" << true;
    QTest::newRow("Map > Export") << "Map" << "Export" << true;
    QTest::newRow("Sprites > Import") << "Sprites" << "Import" << true;
    QTest::newRow("Sprites > Export Data") << "Sprites" << "Export Data" << true;
}

// A file dialog watches the folder it shows, and reads it again whenever
// another program writes there: once closed it watches nothing, so an idle
// program does no work. It still opens where the user left it.
void TestMenusInWindow::closedFileDialogsWatchNothing()
{
    QFETCH(QString, menu);
    QFETCH(QString, entry);
    QFETCH(bool, keepsFolder);
    WindowFixture f;
    Project *project = f.window->project();
    const QUuid palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"))->id();
    const QUuid tiles = project->createTileSet(QStringLiteral("Walls"), palette, 8)->id();
    const QUuid map = project->createMap(QStringLiteral("Keep"), tiles, QSize(4, 4))->id();
    const QPointer<SpriteBank> bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), palette);
    ProjectWindow *browser = f.window->projectWindow();
    Q_EMIT browser->selectedPaletteChanged(palette);
    Q_EMIT browser->selectedMapChanged(map);
    Q_EMIT browser->selectedSpritesChanged(bank->id());

    // The menu and entry are found by text, the last match winning.
    QMenu *shown = nullptr;
    for (QAction *action : f.window->menuBar()->actions()) {
        if (action->text() == menu)
            shown = action->menu();
    }
    QVERIFY(shown);
    QAction *chosen = nullptr;
    for (QAction *action : shown->actions()) {
        if (action->text() == entry)
            chosen = action;
    }
    QVERIFY(chosen && chosen->isEnabled());

    QTemporaryDir folder;
    // The watch count with no dialog open, used as the baseline.
    const int idle = watchedPaths();
    // Save As waits in its dialog: the dialog is seen to from the event loop.
    const auto openAndClose = [&](const std::function<void(QFileDialog *)> &use) {
        bool used = false;
        // Queued before the menu click, so it runs inside the modal dialog's loop: it hands the
        // dialog to use, then presses Escape. used is set even when no file dialog is active, so
        // the wait below ends.
        QTimer::singleShot(0, f.window.get(), [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog) {
                use(dialog);
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
            used = true;
        });
        f.chooseFromMenu(shown, chosen);
        QTRY_VERIFY(used);
    };
    int watching = 0;
    openAndClose([&](QFileDialog *dialog) {
        // Browsing to the temporary folder makes the dialog watch it.
        dialog->setDirectory(folder.path());
        watching = watchedPaths();
    });
    QVERIFY(watching > idle);
    // The watches may go after a delay, so QTRY_COMPARE waits for the count to fall back.
    QTRY_COMPARE(watchedPaths(), idle);

    QString reopened;
    // Where the second opening starts: the temporary folder in every row except File > Open.
    openAndClose([&](QFileDialog *dialog) { reopened = QDir(dialog->directory()).absolutePath(); });
    QCOMPARE(reopened == QDir(folder.path()).absolutePath(), keepsFolder);
    QTRY_COMPARE(watchedPaths(), idle);
}

} // namespace tst_menusinwindow

#include "tst_menusinwindow.moc"
