/*
 * Tests the View and Help menus by building each one on its own and checking its title, the order
 * of its entries, their check and enabled states, and the signals its actions emit. The texts
 * helper turns a menu's actions into one string list, so a whole menu layout is compared in a
 * single step. The signal tests trigger actions directly and count emissions with QSignalSpy.
 * HelpMenu is built on a QMainWindow, and its about box must take that window as its parent.
 */
#include "app/helpmenu.h"
#include "app/viewmenu.h"
#include "tests/testmain.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

namespace tst_viewhelpmenus {

namespace {

// Flattens a menu's entries into their texts, turning each separator into "-", so a stray
// separator shows up as an extra item in any compared list.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (QAction *action : actions)
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

} // namespace

class TestViewHelpMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewEntries();
    void dockActionsGoBeforeScratch();
    void toggles_data();
    void toggles();
    void setCheckedMovesOnlyTheMark();
    void resetLayoutSignal();
    void helpEntries();
    void aboutOpensWindowModal();
};

void TestViewHelpMenus::viewEntries()
{
    ViewMenu menu;
    QCOMPARE(menu.title(), QStringLiteral("View"));
    // No "-" is expected here, so the top level of the View menu must hold exactly these three
    // entries and no separators.
    QCOMPARE(texts(menu.actions()), QStringList({"Window", "Reset Layout", "Status Bar"}));
    QCOMPARE(texts(menu.windowMenu()->actions()), QStringList({"Scratch Image Editor"}));
    QVERIFY(!menu.windowMenu()->parent());
    QVERIFY(menu.scratchAction()->isCheckable());
    QVERIFY(!menu.scratchAction()->isChecked());
    QVERIFY(menu.statusBarAction()->isCheckable());
    QVERIFY(menu.statusBarAction()->isChecked());
    QVERIFY(!menu.resetLayoutAction()->isCheckable());
    // Covers the top-level entries, which include the Window submenu's own entry, and the entries
    // inside that submenu.
    for (QAction *action : menu.actions() + menu.windowMenu()->actions()) {
        QVERIFY(action->shortcut().isEmpty());
        QVERIFY(action->icon().isNull());
    }

    menu.setScratchEnabled(false);
    QVERIFY(!menu.scratchAction()->isEnabled());
    menu.setScratchEnabled(true);
    QVERIFY(menu.scratchAction()->isEnabled());
}

void TestViewHelpMenus::dockActionsGoBeforeScratch()
{
    ViewMenu menu;
    QAction first(QStringLiteral("Project"));
    QAction second(QStringLiteral("Palette"));
    // Inserted dock actions keep the order they are given and go ahead of the scratch entry,
    // giving Project, Palette, then Scratch Image Editor.
    menu.insertDockActions({&first, &second});
    QCOMPARE(texts(menu.windowMenu()->actions()), QStringList({"Project", "Palette", "Scratch Image Editor"}));
}

void TestViewHelpMenus::toggles_data()
{
    // The single column picks the entry under test: true for the status bar, false for the scratch
    // editor.
    QTest::addColumn<bool>("statusBar");
    QTest::newRow("status bar") << true;
    QTest::newRow("scratch editor") << false;
}

// Each trigger emits the entry's new check state: off, on, off for the status
// bar (checked at start), on, off, on for the scratch entry.
void TestViewHelpMenus::toggles()
{
    QFETCH(bool, statusBar);
    ViewMenu menu;
    QAction *action = statusBar ? menu.statusBarAction() : menu.scratchAction();
    QSignalSpy scratch(&menu, &ViewMenu::toggleScratch);
    QSignalSpy bar(&menu, &ViewMenu::toggleStatusBar);
    // Both spies stay live, so the sum checked below also proves that the other entry's signal
    // never fired.
    QSignalSpy &spy = statusBar ? bar : scratch;

    for (int i = 0; i < 3; ++i)
        action->trigger();
    QCOMPARE(scratch.size() + bar.size(), 3);
    QCOMPARE(spy.size(), 3);
    // The row's flag doubles as the entry's starting check state, because the status bar starts
    // checked and the scratch entry does not.
    const bool start = statusBar;
    QCOMPARE(spy.at(0).first().toBool(), !start);
    QCOMPARE(spy.at(1).first().toBool(), start);
    QCOMPARE(spy.at(2).first().toBool(), !start);
}

void TestViewHelpMenus::setCheckedMovesOnlyTheMark()
{
    ViewMenu menu;
    QSignalSpy scratch(&menu, &ViewMenu::toggleScratch);
    QSignalSpy bar(&menu, &ViewMenu::toggleStatusBar);
    menu.setChecked(ViewMenu::StatusBar, false);
    menu.setChecked(ViewMenu::ScratchEditor, true);
    // An arbitrary item value must leave both marks as set above and emit nothing.
    menu.setChecked(ViewMenu::CheckableItem(7), false);
    QVERIFY(!menu.statusBarAction()->isChecked());
    QVERIFY(menu.scratchAction()->isChecked());
    // setChecked changes only the check mark, so neither signal fires.
    QCOMPARE(scratch.size(), 0);
    QCOMPARE(bar.size(), 0);

    // A checked scratch entry, triggered, asks for the tab to go.
    menu.scratchAction()->trigger();
    QCOMPARE(scratch.size(), 1);
    // The entry was checked, so the trigger unchecks it and the signal carries false.
    QCOMPARE(scratch.first().first().toBool(), false);
}

void TestViewHelpMenus::resetLayoutSignal()
{
    ViewMenu menu;
    QSignalSpy reset(&menu, &ViewMenu::resetLayout);
    menu.resetLayoutAction()->trigger();
    QCOMPARE(reset.size(), 1);
}

void TestViewHelpMenus::helpEntries()
{
    QMainWindow window;
    HelpMenu menu(&window);
    QCOMPARE(menu.title(), QStringLiteral("Help"));
    QCOMPARE(texts(menu.actions()), QStringList({QStringLiteral("Check for Updates\u2026"), "About"}));
    // NoRole keeps Qt from moving the entry into the macOS application menu based on its text.
    QCOMPARE(menu.updateAction()->menuRole(), QAction::NoRole);
    QCOMPARE(menu.about()->parent(), &window);
    for (QAction *action : menu.actions()) {
        QVERIFY(action->shortcut().isEmpty());
        QVERIFY(action->icon().isNull());
    }

    QSignalSpy check(&menu, &HelpMenu::checkForUpdates);
    menu.updateAction()->trigger();
    QCOMPARE(check.size(), 1);
}

void TestViewHelpMenus::aboutOpensWindowModal()
{
    QMainWindow window;
    HelpMenu menu(&window);
    // The window is shown first, so the about box has a visible parent to be window-modal to.
    window.show();
    QSignalSpy check(&menu, &HelpMenu::checkForUpdates);
    menu.aboutAction()->trigger();
    QVERIFY(menu.about()->isVisible());
    QCOMPARE(menu.about()->windowModality(), Qt::WindowModal);
    // The box's own check is the main window's to route, not the menu's.
    QCOMPARE(check.size(), 0);
    menu.about()->close();
}

LUMIVEX_TEST_MAIN(TestViewHelpMenus)

} // namespace tst_viewhelpmenus

#include "tst_viewhelpmenus.moc"
