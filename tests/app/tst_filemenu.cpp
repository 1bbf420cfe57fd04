/*
 * Qt Test cases that drive a FileMenu only through its public API: menu and toolbar layout,
 * enabling by project, the recent-files list and its submenu, last-directory handling, and the
 * open and new-project dialogs. Each test builds its own FileMenu, acts on it by triggering
 * actions or calling setters, then checks accessors, flattened entry texts or QSignalSpy counts.
 * The tests share no state, so they can run in any order.
 */
#include "app/filemenu.h"

#include "model/project.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace tst_filemenu {

namespace {

// Flattens a menu to one string per action, with each separator written as "|", so a whole layout
// can be checked in one QCOMPARE; a submenu shows up as its action's text, as "Recent" does.
QStringList entryTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// Builds numbered paths from first up to first + count - 1, e.g. paths(0, 3) gives "/p/0.lumivex",
// "/p/1.lumivex" and "/p/2.lumivex".
QStringList paths(int first, int count)
{
    QStringList list;
    for (int i = first; i < first + count; ++i)
        list << QStringLiteral("/p/%1.lumivex").arg(i);
    return list;
}

} // namespace

// Qt Test runs each private slot below as a separate test case.
class TestFileMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entriesAndToolBar();
    void enabledWithProject();
    void emptyRecentShowsNone();
    void recentMovesToFront();
    void recentCappedAtTen();
    void setRecentKeepsLongListUntilNextAdd();
    void recentEntryOpensFullPath();
    void clearRecent();
    void lastDirectory();
    void openDialogMovesLastDirectory();
    void newProjectDialog();
};

void TestFileMenu::entriesAndToolBar()
{
    FileMenu menu;
    QCOMPARE(menu.title(), QStringLiteral("File"));
    QCOMPARE(entryTexts(&menu),
             QStringList({"New", "Open", "Recent", "Save", "Save As", "Close", "|", "Preferences", "|", "Quit"}));
    QCOMPARE(menu.newAction()->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(menu.preferencesAction()->menuRole(), QAction::PreferencesRole);
    QCOMPARE(menu.quitAction()->menuRole(), QAction::QuitRole);
    QVERIFY(!menu.saveAction()->icon().isNull());

    // The test takes ownership of the returned toolbar, so it is deleted when this test ends.
    std::unique_ptr<QToolBar> bar(menu.toolBar().data());
    QCOMPARE(bar->objectName(), QStringLiteral("File Toolbar"));
    QCOMPARE(bar->iconSize(), QSize(18, 18));
    const QList<QAction *> buttons = bar->actions();
    // Seven buttons: New at index 0 through Close at index 4, then a separator, then Quit.
    QCOMPARE(buttons.size(), 7);
    QCOMPARE(buttons.at(0), menu.newAction());
    QCOMPARE(buttons.at(4), menu.closeAction());
    QVERIFY(buttons.at(5)->isSeparator());
    QCOMPARE(buttons.at(6), menu.quitAction());

    QSignalSpy quit(&menu, &FileMenu::quit);
    QSignalSpy save(&menu, &FileMenu::saveProject);
    QSignalSpy saveAs(&menu, &FileMenu::saveProjectAs);
    QSignalSpy close(&menu, &FileMenu::closeProject);
    QSignalSpy preferences(&menu, &FileMenu::displayPreferences);
    menu.quitAction()->trigger();
    menu.saveAction()->trigger();
    menu.saveAsAction()->trigger();
    menu.closeAction()->trigger();
    menu.preferencesAction()->trigger();
    // Only the total is checked: the five triggers together emitted five signals.
    QCOMPARE(quit.size() + save.size() + saveAs.size() + close.size() + preferences.size(), 5);
}

void TestFileMenu::enabledWithProject()
{
    FileMenu menu;
    // A fresh menu starts with Save enabled; it is setProject(nullptr) that turns it off.
    QVERIFY(menu.saveAction()->isEnabled());
    menu.setProject(nullptr);
    QVERIFY(!menu.saveAction()->isEnabled());
    QVERIFY(!menu.saveAsAction()->isEnabled());
    QVERIFY(!menu.closeAction()->isEnabled());
    QVERIFY(menu.newAction()->isEnabled());
    QVERIFY(menu.openAction()->isEnabled());

    auto *project = new Project;
    menu.setProject(project);
    QVERIFY(menu.saveAction()->isEnabled());
    QVERIFY(menu.closeAction()->isEnabled());
    delete project;
    // After the project is deleted, a null QPointer counts as no project and disables Close again.
    menu.setProject(QPointer<Project>());
    QVERIFY(!menu.closeAction()->isEnabled());
}

void TestFileMenu::emptyRecentShowsNone()
{
    FileMenu menu;
    QCOMPARE(entryTexts(menu.recentMenu()), QStringList({"None"}));
    // The "None" placeholder is disabled, so it cannot be triggered.
    QVERIFY(!menu.recentMenu()->actions().first()->isEnabled());

    menu.addRecentFile(QStringLiteral("/games/castle.lumivex"));
    QCOMPARE(entryTexts(menu.recentMenu()), QStringList({"castle.lumivex", "|", "Clear"}));

    // Empty entries (unreadable ones from the state file) open nothing and are left out.
    menu.setRecentFiles({QString(), QStringLiteral("/a/x.lumivex"), QString()});
    // setRecentFiles drops the empty strings and keeps the order of the rest.
    QCOMPARE(menu.recentFiles(), QStringList({"/a/x.lumivex"}));
    QCOMPARE(entryTexts(menu.recentMenu()), QStringList({"x.lumivex", "|", "Clear"}));
}

void TestFileMenu::recentMovesToFront()
{
    FileMenu menu;
    menu.addRecentFile(QStringLiteral("/a/One.lumivex"));
    menu.addRecentFile(QStringLiteral("/a/two.lumivex"));
    menu.addRecentFile(QStringLiteral("/a/One.lumivex"));
    QCOMPARE(menu.recentFiles(), QStringList({"/a/One.lumivex", "/a/two.lumivex"}));
    // Matching is case-sensitive: "/a/one.lumivex" is a new entry placed in front, not a repeat of
    // "/a/One.lumivex".
    menu.addRecentFile(QStringLiteral("/a/one.lumivex"));
    QCOMPARE(menu.recentFiles(), QStringList({"/a/one.lumivex", "/a/One.lumivex", "/a/two.lumivex"}));
}

void TestFileMenu::recentCappedAtTen()
{
    FileMenu menu;
    for (const QString &path : paths(0, 10))
        menu.addRecentFile(path);
    // Newest comes first, so after adding 0 to 9 the list runs from "/p/9.lumivex" down to
    // "/p/0.lumivex".
    QCOMPARE(menu.recentFiles().size(), 10);
    QCOMPARE(menu.recentFiles().first(), QStringLiteral("/p/9.lumivex"));
    QCOMPARE(menu.recentFiles().last(), QStringLiteral("/p/0.lumivex"));

    // An eleventh add pushes out the oldest entry, "/p/0.lumivex", leaving "/p/10.lumivex" to
    // "/p/1.lumivex".
    menu.addRecentFile(QStringLiteral("/p/10.lumivex"));
    QCOMPARE(menu.recentFiles().size(), 10);
    QCOMPARE(menu.recentFiles().first(), QStringLiteral("/p/10.lumivex"));
    QCOMPARE(menu.recentFiles().last(), QStringLiteral("/p/1.lumivex"));
    // 12 actions: ten entries plus the separator and Clear.
    QCOMPARE(menu.recentMenu()->actions().size(), 12);
}

void TestFileMenu::setRecentKeepsLongListUntilNextAdd()
{
    FileMenu menu;
    // setRecentFiles does not cap the list: 12 entries give 12 + 2 = 14 actions.
    menu.setRecentFiles(paths(0, 12));
    QCOMPARE(menu.recentFiles().size(), 12);
    QCOMPARE(menu.recentMenu()->actions().size(), 14);
    menu.addRecentFile(QStringLiteral("/p/new.lumivex"));
    // The next add trims to ten: the new path, then "/p/0.lumivex" to "/p/8.lumivex".
    QCOMPARE(menu.recentFiles(), QStringList({"/p/new.lumivex"}) + paths(0, 9));
}

void TestFileMenu::recentEntryOpensFullPath()
{
    FileMenu menu;
    menu.addRecentFile(QStringLiteral("/first/game.lumivex"));
    menu.addRecentFile(QStringLiteral("/second/game.lumivex"));
    // Entries show only the file name, so two files in different folders get identical labels.
    QCOMPARE(entryTexts(menu.recentMenu()), QStringList({"game.lumivex", "game.lumivex", "|", "Clear"}));

    QSignalSpy open(&menu, &FileMenu::openProject);
    // The older entry is at index 1; each signal carries the entry's full path, not its label.
    menu.recentMenu()->actions().at(1)->trigger();
    menu.recentMenu()->actions().at(0)->trigger();
    QCOMPARE(open.size(), 2);
    QCOMPARE(open.at(0).at(0).toString(), QStringLiteral("/first/game.lumivex"));
    QCOMPARE(open.at(1).at(0).toString(), QStringLiteral("/second/game.lumivex"));
}

void TestFileMenu::clearRecent()
{
    FileMenu menu;
    menu.setRecentFiles(paths(0, 3));
    // Clear is the last action in the submenu.
    menu.recentMenu()->actions().last()->trigger();
    QVERIFY(menu.recentFiles().isEmpty());
    QCOMPARE(entryTexts(menu.recentMenu()), QStringList({"None"}));
    // Clear survives being taken out of the menu and comes back with the next list.
    menu.addRecentFile(QStringLiteral("/p/again.lumivex"));
    QCOMPARE(entryTexts(menu.recentMenu()), QStringList({"again.lumivex", "|", "Clear"}));
}

void TestFileMenu::lastDirectory()
{
    FileMenu menu;
    // With no directory set, the current working directory is returned.
    QCOMPARE(menu.lastDirectory(), QDir::currentPath());
    menu.setLastDirectory(QStringLiteral("~"));
    // A leading "~" expands to the home path, both alone and as "~/games".
    QCOMPARE(menu.lastDirectory(), QDir::homePath());
    menu.setLastDirectory(QStringLiteral("~/games"));
    QCOMPARE(menu.lastDirectory(), QDir::homePath() + QStringLiteral("/games"));
    menu.setLastDirectory(QString());
    // An empty string resets to the current working directory.
    QCOMPARE(menu.lastDirectory(), QDir::currentPath());
    menu.setLastDirectory(QStringLiteral("/srv/$HOME"));
    // Environment variables are left as written.
    QCOMPARE(menu.lastDirectory(), QStringLiteral("/srv/$HOME"));
}

void TestFileMenu::openDialogMovesLastDirectory()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("castle.lumivex"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    FileMenu menu;
    QSignalSpy open(&menu, &FileMenu::openProject);
    menu.setLastDirectory(QDir::homePath());
    menu.displayOpenProjectDialog();
    // The dialog opens in the last directory.
    QCOMPARE(QDir(menu.openDialog()->directory()).absolutePath(), QDir::homePath());
    menu.openDialog()->reject();
    // Rejecting keeps the last directory and emits no openProject.
    QCOMPARE(menu.lastDirectory(), QDir::homePath());
    QCOMPARE(open.size(), 0);

    menu.displayOpenProjectDialog();
    menu.openDialog()->setDirectory(dir.path());
    menu.openDialog()->selectFile(path);
    static_cast<QDialog *>(menu.openDialog())->accept();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.at(0).at(0).toString(), path);
    // Accepting emits the chosen path and moves the last directory to that file's folder, in
    // absolute form.
    QCOMPARE(menu.lastDirectory(), QDir(dir.path()).absolutePath());
}

void TestFileMenu::newProjectDialog()
{
    FileMenu menu;
    QSignalSpy created(&menu, &FileMenu::newProject);
    menu.newAction()->trigger();
    // Triggering New shows the dialog that newProjectDialog() returns.
    ProjectDialog *dialog = menu.newProjectDialog();
    QVERIFY(dialog->isVisible());
    auto *name = dialog->findChild<QLineEdit *>();
    QVERIFY(name);

    // Accepting with the name left untouched keeps the dialog open and emits nothing.
    dialog->done(QDialog::Accepted);
    QVERIFY(dialog->isVisible());
    QCOMPARE(created.size(), 0);

    // A name of only spaces is accepted and passed on untrimmed.
    name->setText(QStringLiteral("  "));
    dialog->done(QDialog::Accepted);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.at(0).at(0).toString(), QStringLiteral("  "));
}

LUMIVEX_TEST_MAIN(TestFileMenu)

} // namespace tst_filemenu

#include "tst_filemenu.moc"
