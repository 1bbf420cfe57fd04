/*
 * Drives the real main window through opening and saving project files that fail in some way:
 * paths that are not regular files, a sprite strip past the bank limit, and saves whose backup or
 * flush fails. It also checks the tile editor's number line after an open. A Window fixture gives
 * each test a fresh home and a MainWindow, and swaps the unsaved-changes prompt for one that
 * counts its calls. Its helpers click the menu bar, the file dialog and the Recent menu by
 * geometry and keys. Tests read the warning box back through shown(), then check the loaded
 * project and the bytes on disk. Save faults come through ProjectStore's step hook and sync-fault
 * callback, and whether the Replaced step has passed decides when a flush fails.
 */
#include "app/filemenu.h"
#include "app/mainwindow.h"
#include "app/menubar.h"
#include "app/projectcontroller.h"
#include "app/projecttree.h"
#include "app/projectwindow.h"

#include "editors/pixel/tilewindow.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tileset.h"
#include "storage/projectstore.h"
#include "storage/zipfile.h"
#include "widgets/messagedialog.h"
#include "widgets/preferencesdialog.h"

#include "browsertesting.h"
#include "temporaryhome.h"
#include "windowgestures.h"
#include "tests/namedpipe.h"
#include "tests/storage/handmadepng.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <memory>

namespace tst_filesinwindow {

namespace {

// The heading label every warning box shows between its message and its details; tests expect it
// as the second entry of shown().
const QString Heading = QStringLiteral("<h2>Warning!</h2>");

// The real window at its default size, with a fresh home and a project
// "Castle" that has changes not saved yet.
struct Window
{
    Window()
    {
        window = std::make_unique<MainWindow>();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Checked up front, so a window opened at another size fails here rather than at a later
        // click placed by geometry.
        QCOMPARE(window->size(), QSize(1024, 768));
        controller()->createProject(QStringLiteral("Castle"));
        // The prompt asks nothing: it adds one to asked for each call and answers Discard, so an
        // open goes on and a test can count how often it was asked.
        controller()->setUnsavedChangesPrompt([this](const QString &) {
            ++asked;
            return int(ProjectController::Discard);
        });
    }

    ProjectController *controller() { return window->projectController(); }
    FileMenu *fileMenu() { return window->menus()->fileMenu(); }

    // A click on the menu's title in the menu bar, then on the entry.
    void chooseFromMenu(QMenu *menu, QAction *entry)
    {
        QMenuBar *bar = window->menuBar();
        // The menu is opened by clicking its title in the bar, and its entry is clicked only once
        // the menu is visible, so the click lands inside the popup.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    }

    // File > Open in the file's folder, its name typed into the dialog's name
    // field, and Enter.
    void openTyped(const QString &path)
    {
        // Starting the dialog in the file's folder lets the bare file name typed below resolve to
        // that file.
        fileMenu()->setLastDirectory(QFileInfo(path).absolutePath());
        chooseFromMenu(fileMenu(), fileMenu()->openAction());
        QFileDialog *dialog = fileMenu()->openDialog();
        QTRY_VERIFY(dialog->isVisible());
        // Looked up by the object name of the name field in Qt's widget-based file dialog; if that
        // field is absent, the QVERIFY stops the test.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QTest::keyClicks(name, QFileInfo(path).fileName());
        // The dialog takes the name once its view of the folder knows the file.
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QTRY_VERIFY(buttons->button(QDialogButtonBox::Open)->isEnabled());
        QTest::keyClick(name, Qt::Key_Return);
        // The dialog closing shows that it took the name and passed the path on.
        QTRY_VERIFY(!dialog->isVisible());
    }

    // File > Recent, then the entry of that file.
    void openRecent(const QString &path)
    {
        // Adding the path first puts it into the Recent menu, so the loop below can find its entry
        // by the "filePath" property.
        fileMenu()->addRecentFile(path);
        QMenu *recent = fileMenu()->recentMenu();
        chooseFromMenu(fileMenu(), recent->menuAction());
        QTRY_VERIFY(recent->isVisible());
        for (QAction *entry : recent->actions()) {
            if (entry->property("filePath").toString() == path) {
                QTest::mouseClick(recent, Qt::LeftButton, Qt::NoModifier, recent->actionGeometry(entry).center());
                return;
            }
        }
        // Reached only when no entry carries the path, and the path becomes the failure message.
        QFAIL(qPrintable(path));
    }

    // What the warning box shows, in order: the message, the heading, the details.
    QStringList shown() const
    {
        QStringList texts;
        // A hidden box gives an empty list, so callers' QTRY_COMPARE keeps polling until the box
        // appears.
        if (!window->messageDialog()->isVisible())
            return texts;
        // The labels come in findChildren order, which the tests expect to be message, heading,
        // details; hidden or empty labels are dropped.
        for (const QLabel *label : window->messageDialog()->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    }

    // Declared before window, so the home is built first and destroyed last, and stays in place
    // for the window's whole life.
    TemporaryHome home;
    std::unique_ptr<MainWindow> window;
    int asked = 0;
};

} // namespace

// Opening and saving project files in the real window, where what goes wrong
// with the file itself is met.
class TestFilesInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathsThatAreNotFilesAreRefused_data();
    void pathsThatAreNotFilesAreRefused();
    void spriteBankPastTheLimitIsNamed();
    void savesShortOfTheirPromiseSaySo_data();
    void savesShortOfTheirPromiseSaySo();
    void tileNumberShowsWithTheFocus();
};

// A named pipe, a device or a folder where a project file was expected: the
// window says what it is at once, and the open project keeps its changes.
void TestFilesInWindow::pathsThatAreNotFilesAreRefused_data()
{
    // what picks the kind of path, how picks typing in File > Open or clicking File > Recent, and
    // cause is the first line of the expected details.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("cause");
    QTest::newRow("named pipe typed into File > Open") << "pipe" << "typed" << "It is a named pipe, not a file.";
    QTest::newRow("named pipe from File > Recent") << "pipe" << "recent" << "It is a named pipe, not a file.";
    QTest::newRow("device from File > Recent") << "device" << "recent" << "It is a device, not a file.";
    QTest::newRow("folder from File > Recent") << "folder" << "recent" << "It is a folder, not a file.";
}

void TestFilesInWindow::pathsThatAreNotFilesAreRefused()
{
    QFETCH(QString, what);
    QFETCH(QString, how);
    QFETCH(QString, cause);
    Window w;
    // The rename makes the project dirty, so the open has to pass the prompt, and a refused open
    // can be seen to keep the rename.
    w.window->project()->setName(QStringLiteral("Changed"));
    QVERIFY(w.controller()->isDirty());

    QString path = w.home.filePath(QStringLiteral("castle.lumivex"));
    std::unique_ptr<NamedPipe> pipe;
    if (what == QLatin1String("pipe")) {
        // The pipe sits at the project file's path; opening it for reading would block until a
        // writer came, which readerWaited checks at the end.
        pipe = std::make_unique<NamedPipe>(path);
        QVERIFY(pipe->isMade());
    } else if (what == QLatin1String("device")) {
        // A character device replaces the home path entirely for this row.
        path = QStringLiteral("/dev/zero");
    } else {
        // The remaining row makes a folder at the project file's name.
        QVERIFY(QDir().mkdir(path));
    }
    if (how == QLatin1String("typed"))
        w.openTyped(path);
    else
        w.openRecent(path);

    // Even a refused open has gone through the prompt exactly once.
    QCOMPARE(w.asked, 1);
    QTRY_COMPARE(w.shown(), QStringList({QStringLiteral("Invalid project file"), Heading,
                                         cause + QStringLiteral("\nFile: ") + path}));
    // The !pipe guard lets rows without a pipe pass this check.
    QVERIFY2(!pipe || !pipe->readerWaited(), "The pipe was opened waiting for a writer.");
    // Though the prompt answered Discard, the refused open leaves the renamed project loaded and
    // still dirty.
    QCOMPARE(w.window->project()->name(), QStringLiteral("Changed"));
    QVERIFY(w.controller()->isDirty());
}

// Past 62,500 sprites a bank's strip is taller than the picture decoder reads;
// the window names the limit, as the editor does, and does not call the file damaged.
void TestFilesInWindow::spriteBankPastTheLimitIsNamed()
{
    Window w;
    const QString path = w.home.filePath(QStringLiteral("heroes.lumivex"));
    {
        // A separate store inside this scope writes the file, so the window's own project stays
        // untouched until the open.
        ProjectStore source;
        Project *project = source.create(QStringLiteral("Heroes"), true);
        const QPointer<SpriteBank> bank = project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Crowd"),
                                                                    project->palettes().first()->id());
        QVERIFY(source.saveAs(path));
        ZipFile saved;
        // Every entry is read into a map, so the archive can be rewritten whole with a single
        // entry replaced.
        QVERIFY(saved.openRead(path));
        QMap<QString, QByteArray> entries;
        for (const ZipFile::Entry &entry : saved.entries())
            entries.insert(entry.name, saved.read(entry.name));
        saved.close();
        // The strip's entry name holds the bank id in braces; the check confirms the name before
        // the entry is replaced.
        const QString strip = QStringLiteral("sprite/%1.png").arg(bank->id().toString(QUuid::WithBraces));
        QVERIFY(entries.contains(strip));
        // A blank indexed PNG one sprite wide and MaxCount + 1 sprites tall; with the limit of
        // 62,500 the message names, that is 62,501 sprites.
        entries.insert(strip, HandMadePng::blankIndexedPng(SpriteBank::SpriteSize,
                                                           (SpriteBank::MaxCount + 1) * SpriteBank::SpriteSize));
        ZipFile zip;
        QVERIFY(zip.openWrite(path));
        // Entries are written back in the map's key order, not in the order the store wrote them.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            QVERIFY(zip.write(it.key(), it.value()));
        QVERIFY(zip.close());
    }

    w.openTyped(path);
    // The message names the bank and both counts with thousands separators; only the file's path
    // follows the heading.
    QTRY_COMPARE(w.shown(), QStringList({QStringLiteral("The sprite bank \"Crowd\" holds 62,501 sprites, more than the "
                                                        "62,500 a project file can hold in one bank"),
                                         Heading, QStringLiteral("File: ") + path}));
    // The refused open leaves Castle loaded.
    QCOMPARE(w.window->project()->name(), QStringLiteral("Castle"));
}

// File > Save with backups on: a backup that could not be made, or a folder
// that could not be flushed once the new file is in place, leaves the project
// saved and tells the user what is missing. A flush that fails before the
// rename still fails the save and leaves the old file.
void TestFilesInWindow::savesShortOfTheirPromiseSaySo_data()
{
    // fault picks the failure set up, saved says whether the project should end up not dirty, and
    // shown holds the message and the first part of the details.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("shown");
    const QString noBackup = QStringLiteral("The project was saved, but no backup was made");
    QTest::newRow("folder at the backup's name")
        << "backup folder" << true
        << QStringList({noBackup, QStringLiteral("castle.lumivex.bak could not be replaced: Is a directory.\nThe "
                                                 "version this save replaced is not kept anywhere.")});
    QTest::newRow("read-only backup")
        << "read-only backup" << true
        << QStringList({noBackup, QStringLiteral("You may not replace castle.lumivex.bak: Permission denied.\nThe "
                                                 "version this save replaced is not kept anywhere; castle.lumivex.bak "
                                                 "holds an older one.")});
    QTest::newRow("folder not flushed once replaced")
        << "folder after" << true
        << QStringList({QStringLiteral("The project was saved, but it may not be on the disk yet"),
                        QStringLiteral("The system could not flush the project's folder to the disk: Input/output "
                                       "error. Until it does, a power cut could lose the save.")});
    QTest::newRow("new file not flushed")
        << "file before" << false
        << QStringList({QStringLiteral("Could not finish writing the project file"),
                        QStringLiteral("Input/output error")});
}

void TestFilesInWindow::savesShortOfTheirPromiseSaySo()
{
    QFETCH(QString, fault);
    QFETCH(bool, saved);
    QFETCH(QStringList, shown);
    Window w;
    const QString path = w.home.filePath(QStringLiteral("castle.lumivex"));
    const QString backup = path + QStringLiteral(".bak");
    // The chooser returns a fixed path, so Save needs no dialog; this first save makes the file
    // whose bytes are kept in old.
    w.controller()->setSaveFileChooser([path] { return path; });
    w.controller()->save();
    QVERIFY(!w.controller()->isDirty());
    const QByteArray old = readFile(path);
    QVERIFY(!old.isEmpty());

    ProjectStore *store = w.controller()->store();
    bool replaced = false;
    // The hook lets every step go on by returning true, and only records in replaced once the
    // Replaced step is reached.
    store->setSaveStepHook([&replaced](ProjectStore::SaveStep step) {
        replaced = replaced || step == ProjectStore::SaveStep::Replaced;
        return true;
    });
    if (fault == QLatin1String("backup folder")) {
        // A folder at the backup's name makes replacing it fail with "Is a directory"; the file
        // inside shows afterwards that the folder was left alone.
        QVERIFY(QDir().mkdir(backup));
        QVERIFY(writeFile(backup + QStringLiteral("/inside"), "kept"));
    } else if (fault == QLatin1String("read-only backup")) {
        QVERIFY(writeFile(backup, "an older backup"));
        // Only read permission is left on the older backup, so replacing it fails with "Permission
        // denied" and its old text must survive.
        QVERIFY(QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    } else {
        const bool after = fault == QLatin1String("folder after");
        store->setSyncFault([&replaced, after, path](const QString &synced) {
            // For "folder after", every sync fails once replaced is true, after the new file is in
            // place. For "file before", only syncs of the folder pass, so the new file's own flush
            // fails.
            const bool failing = after ? replaced : synced != QFileInfo(path).absolutePath();
            return failing ? QStringLiteral("Input/output error") : QString();
        });
    }
    // The test relies on a fresh home having backups on save enabled.
    QVERIFY(w.window->preferencesDialog()->generalPage()->backupOnSave());

    w.window->project()->setName(QStringLiteral("Changed"));
    QVERIFY(w.controller()->isDirty());
    w.chooseFromMenu(w.fileMenu(), w.fileMenu()->saveAction());

    // The details join the row's text, "\nFile: " and the path, the same layout the open errors
    // use.
    QTRY_COMPARE(w.shown(), QStringList({shown.at(0), Heading, shown.at(1) + QStringLiteral("\nFile: ") + path}));
    // A save that reached the disk clears dirty; only the "file before" row stays dirty.
    QCOMPARE(w.controller()->isDirty(), !saved);
    if (saved) {
        // A separate store reloads the file to prove that "Changed" is what was written.
        ProjectStore check;
        check.create(QStringLiteral("loading..."));
        QVERIFY(check.load(path));
        QCOMPARE(check.project()->name(), QStringLiteral("Changed"));
    } else {
        QCOMPARE(readFile(path), old);
    }
    if (fault == QLatin1String("backup folder"))
        QCOMPARE(readFile(backup + QStringLiteral("/inside")), QByteArray("kept"));
    if (fault == QLatin1String("read-only backup"))
        QCOMPARE(readFile(backup), QByteArray("an older backup"));
    // With only the folder flush failing, the backup was still made and holds the first save's
    // bytes.
    if (fault == QLatin1String("folder after"))
        QCOMPARE(readFile(backup), old);
    // A flush failing before the rename stops the save before any backup exists.
    if (fault == QLatin1String("file before"))
        QVERIFY(!QFile::exists(backup));
}

namespace {

// The columns of a line's inner area that hold anything but its background.
QSet<int> inkedColumns(QLineEdit *line)
{
    const QImage image = line->grab().toImage();
    const QRect inner = line->rect().adjusted(4, 4, -4, -4);
    const QRgb base = line->palette().color(QPalette::Base).rgb();
    QSet<int> columns;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            // Masking with 0xffffff drops alpha, so only colour differences count as ink.
            if ((image.pixel(x, y) & 0xffffff) != (base & 0xffffff))
                columns.insert(x);
        }
    }
    return columns;
}

} // namespace

// After File > Open the tile editor's number line shows which tile it edits
// when the line has the focus too, as it does without.
void TestFilesInWindow::tileNumberShowsWithTheFocus()
{
    Window w;
    const QString path = w.home.filePath(QStringLiteral("walls.lumivex"));
    {
        ProjectStore source;
        Project *project = source.create(QStringLiteral("Walls"), true);
        const QPointer<TileSet> tiles =
            project->createTileSet(QStringLiteral("Bricks"), project->palettes().first()->id(), 8);
        // The map uses the Bricks set, so opening Hall in the browser puts that set into the tile
        // editor.
        project->createMap(QStringLiteral("Hall"), tiles->id(), QSize(8, 8));
        QVERIFY(source.saveAs(path));
    }
    w.openTyped(path);
    QTRY_COMPARE(w.window->project()->name(), QStringLiteral("Walls"));
    ProjectTree *tree = w.window->projectWindow()->tree();
    BrowserTesting::doubleClick(tree, BrowserTesting::findItem(tree, QStringLiteral("Hall")));
    TileWindow *dock = w.window->tileWindow();
    QTRY_VERIFY(dock->tileSet());
    // The tile editor is a tabbed dock, so its tab is brought to the front before its widgets can
    // be clicked.
    WindowGestures::clickDockTab(w.window.get(), QStringLiteral("Bricks"));
    QTRY_VERIFY(dock->isVisible() && !dock->visibleRegion().isEmpty());

    auto *stepper = dock->findChild<NumberRange *>();
    QVERIFY(stepper);
    // Two clicks on the arrow take the editor from tile 1 to tile 3; the index counts from 1, as
    // the placeholder "3 / 8" shows for the set's 8 tiles.
    QTest::mouseClick(WindowGestures::buttonWithText(stepper, QStringLiteral("→")), Qt::LeftButton);
    QTest::mouseClick(WindowGestures::buttonWithText(stepper, QStringLiteral("→")), Qt::LeftButton);
    QCOMPARE(dock->tileIndex(), 3);
    auto *line = stepper->findChild<QLineEdit *>();
    QVERIFY(!line->hasFocus());
    QCOMPARE(line->placeholderText(), QStringLiteral("3 / 8"));
    const QSet<int> unfocused = inkedColumns(line);
    // More than 8 inked columns shows the placeholder is drawn, so the comparison below has
    // something to lose.
    QVERIFY(unfocused.size() > 8);

    QTest::mouseClick(line, Qt::LeftButton);
    QTRY_VERIFY(line->hasFocus());
    // Taking focus leaves the text empty, so anything drawn is still the placeholder.
    QVERIFY(line->text().isEmpty());
    const QSet<int> focused = inkedColumns(line);
    // Every column inked without focus must stay inked with it; the message gives both counts when
    // it fails.
    QVERIFY2(focused.contains(unfocused), qPrintable(QStringLiteral("%1 of %2 columns").arg(focused.size()).arg(unfocused.size())));
    // Focusing the line alone must not change which tile is edited.
    QCOMPARE(dock->tileIndex(), 3);
}

LUMIVEX_TEST_MAIN(TestFilesInWindow)

} // namespace tst_filesinwindow

#include "tst_filesinwindow.moc"
