/*
 * Tests a palette of tool buttons built from a list of tool identifiers, each tool getting one
 * QAction and one 36x36 auto-raised QToolButton showing it. Drawing modes sit in an exclusive
 * action group, while Grid, Erase and the one-shot commands stand outside it, and Paste is in the
 * group without being checkable. The palette reports clicks, shortcuts and setState calls through
 * actionActivated with the tool and its resulting checked state, adds its actions to its parent so
 * shortcuts work anywhere inside that widget, and lays its buttons out in rows that wrap with the
 * width. Tools without a row in the table get no button and no action.
 */
#include "widgets/toolpalette.h"
#include "tests/testmain.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace tst_toolpalette {

using namespace Lumivex::Ui;

namespace {

// The 28 tools that have a row in table_data, in the order their buttons are laid out;
// wrapsInANarrowDock relies on the count of 28.
const QList<ToolButton> allTools = {
    Draw, Line, Rectangle, RectangleFill, Circle, Fill, Erase, Pick, Select, Resize,
    Grid, ZoomIn, ZoomOut, MoveUp, MoveDown, MoveLeft, MoveRight, Cut, Copy, Paste,
    Crop, Open, Save, RotateCW, RotateCCW, Flip, Mirror, PaintPalette,
};

// Only direct children are returned, in child order, which the tests use to pick a button by
// index.
QList<QToolButton *> buttons(const ToolPalette &palette)
{
    return palette.findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class TestToolPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data();
    void table();
    void buttonsFollowTheListOnce();
    void gridStartsChecked();
    void toolsWithoutARow();
    void setState();
    void setStateOnDisabledOrMissingTool();
    void clickingEmitsActivated();
    void eraseAndPasteKeepTheDrawingTool();
    void shortcutWorksInsideTheParent();
    void perToolOperations();
    void buttonMenu();
    void wrapsInANarrowDock();
};

// Expected properties of each tool's action: text, checkability, portable shortcut text, tooltip,
// and whether it is in the exclusive group.
void TestToolPalette::table_data()
{
    QTest::addColumn<ToolButton>("tool");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("exclusive");

    auto row = [](ToolButton tool, const char *text, bool checkable, const char *key, bool exclusive) {
        // A tooltip carries the shortcut in brackets, as "Filled Rectangle [Shift+R]"; a tool with
        // an empty key gets its text alone.
        const QString toolTip = *key ? QString("%1 [%2]").arg(text, key) : QString(text);
        QTest::newRow(text) << tool << QString(text) << checkable << QString(key) << toolTip << exclusive;
    };
    row(Draw, "Draw", true, "D", true);
    row(Line, "Line", true, "L", true);
    row(Rectangle, "Rectangle", true, "R", true);
    row(RectangleFill, "Filled Rectangle", true, "Shift+R", true);
    row(Circle, "Circle/Oval", true, "C", true);
    row(Fill, "Fill", true, "F", true);
    // Erase is checkable yet outside the group, so it toggles on top of the current drawing mode.
    row(Erase, "Erase", true, "E", false);
    row(Pick, "Pick", true, "P", true);
    row(Select, "Select", true, "S", true);
    row(Resize, "Resize", false, "Ctrl+Shift+R", false);
    row(Grid, "Toggle Grid", true, "G", false);
    row(ZoomIn, "Increase Magnification", false, "=", false);
    row(ZoomOut, "Decrease Magnification", false, "-", false);
    row(MoveUp, "Move Up", false, "Shift+Up", false);
    row(MoveDown, "Move Down", false, "Shift+Down", false);
    row(MoveLeft, "Move Left", false, "Shift+Left", false);
    row(MoveRight, "Move Right", false, "Shift+Right", false);
    row(Cut, "Cut", false, "", false);
    row(Copy, "Copy", false, "", false);
    // Paste belongs to the group without being checkable.
    row(Paste, "Paste", false, "", true);
    row(Crop, "Crop", false, "", false);
    row(Open, "Import Image", false, "", false);
    row(Save, "Export Image", false, "", false);
    row(RotateCW, "Rotate CW", false, "", false);
    row(RotateCCW, "Rotate CCW", false, "", false);
    row(Flip, "Flip", false, "", false);
    row(Mirror, "Mirror", false, "", false);
    row(PaintPalette, "Palette", false, "", false);
}

// Every action must use WidgetWithChildrenShortcut and render a 32x32 icon, and its button, found
// by default action, must be 36x36 with a 32x32 icon, auto-raised and showing the same tooltip.
void TestToolPalette::table()
{
    QFETCH(ToolButton, tool);
    QFETCH(QString, text);
    QFETCH(bool, checkable);
    QFETCH(QString, key);
    QFETCH(QString, toolTip);
    QFETCH(bool, exclusive);

    ToolPalette palette;
    palette.addButtons(allTools);
    QAction *action = palette.action(tool);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->isCheckable(), checkable);
    QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), key);
    QCOMPARE(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    QCOMPARE(action->toolTip(), toolTip);
    QCOMPARE(action->actionGroup() != nullptr, exclusive);
    QVERIFY(!action->icon().isNull());
    QVERIFY(!action->icon().pixmap(QSize(32, 32)).isNull());

    const QList<QToolButton *> all = buttons(palette);
    QCOMPARE(all.size(), allTools.size());
    const auto found = std::find_if(all.cbegin(), all.cend(),
                                    [action](QToolButton *b) { return b->defaultAction() == action; });
    QVERIFY(found != all.cend());
    QCOMPARE((*found)->size(), QSize(36, 36));
    QCOMPARE((*found)->iconSize(), QSize(32, 32));
    QVERIFY((*found)->autoRaise());
    QCOMPARE((*found)->toolTip(), toolTip);
}

// A repeated tool adds no second button: {Draw, Line, Draw} gives two buttons in list order, and
// adding Line again later still leaves two.
void TestToolPalette::buttonsFollowTheListOnce()
{
    ToolPalette palette;
    QCOMPARE(buttons(palette).size(), 0);
    palette.addButtons({Draw, Line, Draw});
    const QList<QToolButton *> added = buttons(palette);
    QCOMPARE(added.size(), 2);
    QCOMPARE(palette.layout()->count(), 2);
    QCOMPARE(qobject_cast<QToolButton *>(palette.layout()->itemAt(0)->widget())->defaultAction(),
             palette.action(Draw));
    QCOMPARE(qobject_cast<QToolButton *>(palette.layout()->itemAt(1)->widget())->defaultAction(),
             palette.action(Line));

    palette.addButton(Line);
    QCOMPARE(buttons(palette).size(), 2);
}

// Grid is checked whenever buttons are added, even after being unchecked, and this checking emits
// no actionActivated.
void TestToolPalette::gridStartsChecked()
{
    ToolPalette palette;
    QSignalSpy spy(&palette, &ToolPalette::actionActivated);
    palette.addButtons({Draw, Grid});
    QVERIFY(palette.action(Grid)->isChecked());
    QVERIFY(!palette.action(Draw)->isChecked());

    palette.action(Grid)->setChecked(false);
    palette.addButtons({Line});   // an earlier grid is checked again
    QVERIFY(palette.action(Grid)->isChecked());
    QCOMPARE(spy.count(), 0);
}

// CircleFill, _end_toggles and the rest of this list have no row, so neither a button nor a parent
// action is made; every per-tool call on them must return without emitting anything.
void TestToolPalette::toolsWithoutARow()
{
    QWidget parent;
    auto *palette = new ToolPalette(1, &parent);
    QSignalSpy spy(palette, &ToolPalette::actionActivated);
    palette->addButtons({CircleFill, _end_toggles, AnimPlay, AnimStop, ExpandToFit, PlaceAnim,
                         PlaceSprite, ShrinkToFit, ToggleViewport});
    QCOMPARE(buttons(*palette).size(), 0);
    QVERIFY(parent.actions().isEmpty());

    for (ToolButton tool : {CircleFill, AnimPlay}) {
        QVERIFY(!palette->action(tool));
        palette->setState(tool);
        palette->setButtonEnabled(tool, false);
        palette->setButtonCheckable(tool);
        palette->setButtonChecked(tool, true);
        palette->setButtonToolTip(tool, "tip");
        palette->setButtonMenu(tool, nullptr);
        palette->setButtonVisible(tool, false);
    }
    QCOMPARE(spy.count(), 0);
}

// setState checks a group tool and unchecks the others, then emits the tool with its resulting
// checked state.
void TestToolPalette::setState()
{
    ToolPalette palette;
    palette.addButtons(allTools);
    palette.setButtonChecked(Draw, true);
    QSignalSpy spy(&palette, &ToolPalette::actionActivated);

    palette.setState(Fill);
    QVERIFY(palette.action(Fill)->isChecked());
    QVERIFY(!palette.action(Draw)->isChecked());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ToolButton>(), Fill);
    QCOMPARE(spy.at(0).at(1).toBool(), true);

    // The grid is above the drawing modes: its state is left alone and reported.
    palette.setButtonChecked(Grid, false);
    palette.setState(Grid);
    QVERIFY(!palette.action(Grid)->isChecked());
    QCOMPARE(spy.at(1).at(0).value<ToolButton>(), Grid);
    QCOMPARE(spy.at(1).at(1).toBool(), false);

    // Paste is in the group but cannot be checked.
    palette.setState(Paste);
    QVERIFY(palette.action(Fill)->isChecked());
    QCOMPARE(spy.at(2).at(0).value<ToolButton>(), Paste);
    QCOMPARE(spy.at(2).at(1).toBool(), false);

    // A tool that cannot be checked is reported as false.
    palette.setState(ZoomIn);
    QCOMPARE(spy.at(3).at(1).toBool(), false);
}

// A disabled tool or one never added gives no signal and leaves the checked mode alone; once Fill
// is enabled again, setState reports it.
void TestToolPalette::setStateOnDisabledOrMissingTool()
{
    ToolPalette palette;
    palette.addButtons({Draw, Fill});
    palette.setState(Draw);
    palette.setButtonEnabled(Fill, false);
    QSignalSpy spy(&palette, &ToolPalette::actionActivated);

    palette.setState(Fill);
    palette.setState(Pick);   // never added
    QCOMPARE(spy.count(), 0);
    QVERIFY(palette.action(Draw)->isChecked());

    palette.setButtonEnabled(Fill, true);
    palette.setState(Fill);
    QCOMPARE(spy.count(), 1);
}

void TestToolPalette::clickingEmitsActivated()
{
    ToolPalette palette;
    palette.addButtons({Draw, Line, Grid, Crop});
    QSignalSpy spy(&palette, &ToolPalette::actionActivated);
    // Clicks the button whose default action is the tool's, as a user would.
    auto click = [&palette](ToolButton tool) {
        for (QToolButton *button : buttons(palette))
            if (button->defaultAction() == palette.action(tool))
                button->click();
    };

    click(Line);
    click(Line);   // clicking the checked mode keeps it checked
    click(Grid);
    click(Crop);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(spy.at(0).at(0).value<ToolButton>(), Line);
    QCOMPARE(spy.at(0).at(1).toBool(), true);
    QCOMPARE(spy.at(1).at(1).toBool(), true);
    QVERIFY(palette.action(Line)->isChecked());
    QCOMPARE(spy.at(2).at(0).value<ToolButton>(), Grid);
    QCOMPARE(spy.at(2).at(1).toBool(), false);   // grid starts checked
    QCOMPARE(spy.at(3).at(0).value<ToolButton>(), Crop);
    // Crop is not checkable, so its click reports false.
    QCOMPARE(spy.at(3).at(1).toBool(), false);
}

// Triggering Erase checks it without unchecking Draw, since Erase is outside the group; Paste is
// in the group but not checkable, so triggering it leaves Draw checked.
void TestToolPalette::eraseAndPasteKeepTheDrawingTool()
{
    ToolPalette palette;
    palette.addButtons({Draw, Erase, Paste});
    palette.setState(Draw);
    palette.action(Erase)->trigger();
    QVERIFY(palette.action(Erase)->isChecked());
    QVERIFY(palette.action(Draw)->isChecked());
    palette.action(Paste)->trigger();
    QVERIFY(palette.action(Draw)->isChecked());
}

void TestToolPalette::shortcutWorksInsideTheParent()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *palette = new ToolPalette(2, &window);
    auto *edit = new QLineEdit;
    edit->setReadOnly(true);   // a writable line would take the letter itself
    layout->addWidget(palette);
    layout->addWidget(edit);
    palette->addButtons({Draw, Rectangle, RectangleFill, MoveUp});
    // The palette adds its actions to its parent window, where WidgetWithChildrenShortcut lets a
    // key pressed in any child, here the line edit, trigger them.
    QVERIFY(window.actions().contains(palette->action(Rectangle)));

    window.show();
    window.activateWindow();
    // The window must be active before the shortcut keys below can reach the actions.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QSignalSpy spy(palette, &ToolPalette::actionActivated);

    QTest::keyClick(edit, Qt::Key_R);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ToolButton>(), Rectangle);
    QCOMPARE(spy.at(0).at(1).toBool(), true);

    // Shift+R is RectangleFill's own shortcut, distinct from R, and choosing it unchecks Rectangle
    // through the group.
    QTest::keyClick(edit, Qt::Key_R, Qt::ShiftModifier);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<ToolButton>(), RectangleFill);
    QVERIFY(!palette->action(Rectangle)->isChecked());

    QTest::keyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).value<ToolButton>(), MoveUp);
}

// Each setter acts on the tool's action; hiding Cut's action also hides its button, the third
// child in creation order.
void TestToolPalette::perToolOperations()
{
    ToolPalette palette;
    palette.addButtons({Draw, Crop, Cut});

    palette.setButtonEnabled(Crop, false);
    QVERIFY(!palette.action(Crop)->isEnabled());
    palette.setButtonCheckable(Crop);
    QVERIFY(palette.action(Crop)->isCheckable());
    palette.setButtonChecked(Crop, true);
    QVERIFY(palette.action(Crop)->isChecked());
    palette.setButtonToolTip(Cut, "Cut the selection");
    QCOMPARE(palette.action(Cut)->toolTip(), QString("Cut the selection"));

    palette.setButtonVisible(Cut, false);
    QVERIFY(!palette.action(Cut)->isVisible());
    const auto cutButton = buttons(palette).at(2);
    QCOMPARE(cutButton->defaultAction(), palette.action(Cut));
    QVERIFY(cutButton->isHidden());
    palette.setButtonVisible(Cut, true);
    QVERIFY(!cutButton->isHidden());
}

// A menu on a tool widens its button from 36 to 48 pixels and sets MenuButtonPopup, leaving the
// other buttons as they are.
void TestToolPalette::buttonMenu()
{
    ToolPalette palette;
    palette.addButtons({Draw, Grid});
    QMenu menu;
    menu.addAction("Grid Colour");
    palette.setButtonMenu(Grid, &menu);
    for (QToolButton *button : buttons(palette)) {
        const bool isGrid = button->defaultAction() == palette.action(Grid);
        QCOMPARE(button->size(), isGrid ? QSize(48, 36) : QSize(36, 36));
        QCOMPARE(button->menu(), isGrid ? &menu : nullptr);
        if (isGrid)
            QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
    }
}

// Buttons are 36 pixels square with 1-pixel gaps, so a row of n needs n*36 + n-1 pixels. With 4
// given to the constructor the size hint is 147, four buttons wide, and at that width the fifth
// button opens the second row at y 37.
void TestToolPalette::wrapsInANarrowDock()
{
    ToolPalette palette(4);
    palette.addButtons(allTools);
    QCOMPARE(palette.sizeHint().width(), 4 * 36 + 3);

    palette.resize(4 * 36 + 3, 400);
    palette.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palette));
    const QList<QToolButton *> all = buttons(palette);
    // QTRY_COMPARE retries because the layout places the buttons only once the show and resize
    // events have been processed.
    QTRY_COMPARE(all.at(4)->pos(), QPoint(0, 37));

    // At 73 pixels two buttons fit per row, so the 28 buttons take 14 rows and the last, index 27,
    // sits in column 1 of row 13 at (37, 481).
    palette.resize(2 * 36 + 1, 600);
    QTRY_COMPARE(all.at(2)->pos(), QPoint(0, 37));
    QCOMPARE(all.last()->pos(), QPoint(37, 13 * 37));
}

LUMIVEX_TEST_MAIN(TestToolPalette)

} // namespace tst_toolpalette

#include "tst_toolpalette.moc"
