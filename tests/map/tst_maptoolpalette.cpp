/*
 * Checks the map tool palette: 21 tool buttons, each showing one action found by its ToolButton
 * id. Each action has its own text, icon, shortcuts and checkability, and the five mode tools
 * share an exclusive action group. Host puts the palette beside a focusable canvas in one window
 * and, as a map view would, unchecks the grid and selects Draw, because a new palette has nothing
 * checked. The tests check that clicks, setActionChecked and toggleAction emit actionActivated
 * with the id and the checked state, while setMode and setShowGridChecked emit nothing. They also
 * check that shortcuts fire only while the focus is inside the palette's parent, and that
 * fitHeight lays the buttons out column by column.
 */
#include "editors/map/maptoolpalette.h"

#include "widgets/themediconengine.h"
#include "tests/testmain.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// Registers the list type so it can be a QTest data column.
Q_DECLARE_METATYPE(QList<QKeySequence>)

namespace tst_maptoolpalette {

using namespace Lumivex::Ui;
using MapEditor::MapToolPalette;

namespace {

// QIcon has no equality operator, so both icons are rendered at 24 x 24 and their images compared.
bool sameIcon(const QIcon &icon, const QString &resource)
{
    return icon.pixmap(24, 24).toImage() == themedIcon(resource).pixmap(24, 24).toImage();
}

// A stand-in for the map view: the palette beside a widget that can hold the focus.
struct Host
{
    QWidget window;
    // The palette's parent is the window, which also owns the canvas once the layout adds it.
    MapToolPalette *palette = new MapToolPalette(&window);
    QLabel *canvas = new QLabel("map");

    Host()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(canvas);
        layout->addWidget(palette);
        // StrongFocus lets tests give the canvas focus, so shortcuts can be sent from a widget
        // inside the view but outside the palette.
        canvas->setFocusPolicy(Qt::StrongFocus);
        // This is the starting state a map view gives the palette: grid unchecked and Draw as the
        // checked mode.
        palette->setShowGridChecked(false);
        palette->setMode(Draw);
    }
};

} // namespace

class TestMapToolPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data();
    void table();
    void nothingCheckedUntilReset();
    void clickEmitsTheButtonsId_data();
    void clickEmitsTheButtonsId();
    void setModeChecksOnlyModeButtons();
    void setActionChecked();
    void toggleAction();
    void nonCheckableIgnoresCheckCalls();
    void disabledToolIgnoresClicksAndKeys();
    void playIconFollowsCheckState();
    void fitsTheButtonsIntoColumns_data();
    void fitsTheButtonsIntoColumns();
    void shortcutsOnlyWithTheFocusInside_data();
    void shortcutsOnlyWithTheFocusInside();
};

void TestMapToolPalette::table_data()
{
    QTest::addColumn<ToolButton>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("exclusive");
    QTest::addColumn<QString>("toolTip");

    int row = 0;
    auto add = [&row](ToolButton id, const char *text, const char *icon, QList<QKeySequence> keys,
                      bool checkable, bool exclusive, const char *toolTip) {
        // Each tag starts with the row number, for example "4 Place sprites". table() reads it
        // back to find the button's row in the palette's grid.
        QTest::addRow("%d %s", row++, text)
            << id << QString(text) << QString(icon) << keys << checkable << exclusive << QString(toolTip);
    };
    // Rows follow the layout order of the buttons, which sit one per grid row in column 0 until
    // the palette is fitted.
    add(Draw, "Draw", ":/Draw", {QKeySequence(Qt::Key_D)}, true, true, "Draw [D]");
    add(Select, "Select", ":/Select", {QKeySequence(Qt::Key_S)}, true, true, "Select [S]");
    add(Pick, "Pick", ":/Picker", {QKeySequence(Qt::Key_P)}, true, true, "Pick [P]");
    // A tool without a shortcut has a plain tooltip, with no key in brackets.
    add(PlaceAnim, "Place animations", ":/PlaceAnim", {}, true, true, "Place animations");
    add(PlaceSprite, "Place sprites", ":/PlaceSprite", {}, true, true, "Place sprites");
    // Rotated, Flipped, Mirrored and Toggle Grid are checkable but not exclusive, so they toggle
    // independently of the mode.
    add(RotateCW, "Rotated", ":/RotateCW", {QKeySequence(Qt::CTRL | Qt::Key_R)}, true, false,
        "Rotated [Ctrl+R]");
    add(Flip, "Flipped", ":/Flip", {QKeySequence(Qt::SHIFT | Qt::Key_F)}, true, false, "Flipped [Shift+F]");
    add(Mirror, "Mirrored", ":/Mirror", {QKeySequence(Qt::SHIFT | Qt::Key_M)}, true, false,
        "Mirrored [Shift+M]");
    add(Grid, "Toggle Grid", ":/Grid", {QKeySequence(Qt::Key_G)}, true, false, "Toggle Grid [G]");
    add(MoveUp, "Up", ":/Arrow/N", {QKeySequence(Qt::Key_Up)}, false, false, "Up [Up]");
    add(MoveDown, "Down", ":/Arrow/S", {QKeySequence(Qt::Key_Down)}, false, false, "Down [Down]");
    add(MoveLeft, "Left", ":/Arrow/W", {QKeySequence(Qt::Key_Left)}, false, false, "Left [Left]");
    add(MoveRight, "Right", ":/Arrow/E", {QKeySequence(Qt::Key_Right)}, false, false, "Right [Right]");
    add(ZoomOut, "Zoom Out", ":/ZoomOut", {QKeySequence(Qt::Key_Minus)}, false, false, "Zoom Out [-]");
    // Zoom In has two shortcuts, but its tooltip names only the first.
    add(ZoomIn, "Zoom In", ":/ZoomIn", {QKeySequence(Qt::Key_Equal), QKeySequence(Qt::Key_Plus)}, false,
        false, "Zoom In [=]");
    add(ExpandToFit, "Fit to window", ":/ExpandToFit", {}, false, false, "Fit to window");
    add(ToggleViewport, "Toggle viewport", ":/ToggleViewport", {}, true, false, "Toggle viewport");
    add(AnimPlay, "Play Animations", ":/AnimPlay", {}, true, false, "Play Animations");
    add(PaintPalette, "Reset all palette offsets", ":/Palette", {}, false, false,
        "Reset all palette offsets");
    add(Resize, "Resize Map", ":/Resize", {}, false, false, "Resize Map");
    add(Save, "Export Map", ":/ExportMap", {}, false, false, "Export Map");
}

void TestMapToolPalette::table()
{
    QFETCH(ToolButton, id);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(bool, checkable);
    QFETCH(bool, exclusive);
    QFETCH(QString, toolTip);

    QWidget view;
    MapToolPalette palette(&view);
    // Takes the number before the first space of the tag, for example 4 from "4 Place sprites".
    const int row = QString(QTest::currentDataTag()).section(' ', 0, 0).toInt();

    auto *layout = qobject_cast<QGridLayout *>(palette.layout());
    QVERIFY(layout);
    // There are 21 buttons in 21 items, all in column 0 of the unfitted grid.
    QCOMPARE(layout->count(), 21);
    QCOMPARE(layout->spacing(), 2);
    QCOMPARE(layout->contentsMargins(), QMargins());
    auto *button = qobject_cast<QToolButton *>(layout->itemAtPosition(row, 0)->widget());
    QVERIFY(button);
    QCOMPARE(button, palette.button(id));
    QAction *action = button->defaultAction();
    QCOMPARE(action, palette.action(id));
    QCOMPARE(button->size(), QSize(32, 32));
    QCOMPARE(button->iconSize(), QSize(32, 32));
    QVERIFY(button->autoRaise());

    QCOMPARE(action->text(), text);
    QVERIFY(sameIcon(action->icon(), icon));
    QCOMPARE(action->shortcuts(), keys);
    QCOMPARE(action->isCheckable(), checkable);
    // An action counts as exclusive exactly when it belongs to an action group.
    QCOMPARE(action->actionGroup() != nullptr, exclusive);
    QCOMPARE(action->toolTip(), toolTip);
    // The action is added to the parent view, so its shortcut works from any focused widget inside
    // the view.
    QVERIFY(view.actions().contains(action));
}

void TestMapToolPalette::nothingCheckedUntilReset()
{
    // A palette that has never had setMode called has no checked action, not even Draw.
    MapToolPalette palette;
    for (QAction *action : palette.findChildren<QAction *>())
        QVERIFY2(!action->isChecked(), qPrintable(action->text()));

    Host host;
    QVERIFY(host.palette->action(Draw)->isChecked());
    for (ToolButton id : {Grid, RotateCW, Flip, Mirror, ToggleViewport, AnimPlay, Select})
        QVERIFY(!host.palette->action(id)->isChecked());
}

void TestMapToolPalette::clickEmitsTheButtonsId_data()
{
    QTest::addColumn<ToolButton>("id");
    QTest::addColumn<bool>("checked");
    // "checked" is the state the signal reports. Draw stays checked when clicked again because its
    // exclusive group keeps one mode checked. Non-checkable tools always report false.
    QTest::newRow("Draw, already checked") << Draw << true;
    QTest::newRow("Select") << Select << true;
    QTest::newRow("Pick") << Pick << true;
    QTest::newRow("Place animations") << PlaceAnim << true;
    QTest::newRow("Place sprites") << PlaceSprite << true;
    QTest::newRow("Rotated") << RotateCW << true;
    QTest::newRow("Flipped") << Flip << true;
    QTest::newRow("Mirrored") << Mirror << true;
    // Host leaves Grid unchecked, so a click checks it and reports true.
    QTest::newRow("Grid") << Grid << true;
    QTest::newRow("Up") << MoveUp << false;
    QTest::newRow("Down") << MoveDown << false;
    QTest::newRow("Left") << MoveLeft << false;
    QTest::newRow("Right") << MoveRight << false;
    QTest::newRow("Zoom Out") << ZoomOut << false;
    QTest::newRow("Zoom In") << ZoomIn << false;
    QTest::newRow("Fit to window") << ExpandToFit << false;
    QTest::newRow("Toggle viewport") << ToggleViewport << true;
    QTest::newRow("Play") << AnimPlay << true;
    QTest::newRow("Palette offsets") << PaintPalette << false;
    QTest::newRow("Resize Map") << Resize << false;
    QTest::newRow("Export Map") << Save << false;
}

void TestMapToolPalette::clickEmitsTheButtonsId()
{
    QFETCH(ToolButton, id);
    QFETCH(bool, checked);

    Host host;
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    QSignalSpy spy(host.palette, &MapToolPalette::actionActivated);

    QTest::mouseClick(host.palette->button(id), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ToolButton>(), id);
    QCOMPARE(spy.at(0).at(1).toBool(), checked);
    // For mode tools, the exclusive group leaves only the clicked mode checked.
    if (host.palette->action(id)->actionGroup()) {
        for (ToolButton mode : {Draw, Select, Pick, PlaceAnim, PlaceSprite})
            QCOMPARE(host.palette->action(mode)->isChecked(), mode == id);
    }
}

void TestMapToolPalette::setModeChecksOnlyModeButtons()
{
    Host host;
    QSignalSpy spy(host.palette, &MapToolPalette::actionActivated);

    // setMode changes checks silently: the spy still holds no signal at the end.
    host.palette->setMode(PlaceSprite);
    QVERIFY(host.palette->action(PlaceSprite)->isChecked());
    QVERIFY(!host.palette->action(Draw)->isChecked());

    // The grid's paste mode and the toggles have no mode button.
    for (ToolButton other : {Paste, Grid, RotateCW, Line})
        host.palette->setMode(other);
    QVERIFY(host.palette->action(PlaceSprite)->isChecked());
    QVERIFY(!host.palette->action(Grid)->isChecked());
    QVERIFY(!host.palette->action(RotateCW)->isChecked());

    host.palette->setShowGridChecked(true);
    QVERIFY(host.palette->action(Grid)->isChecked());
    QCOMPARE(spy.count(), 0);
}

void TestMapToolPalette::setActionChecked()
{
    Host host;
    QSignalSpy spy(host.palette, &MapToolPalette::actionActivated);

    // setActionChecked emits on every call, even when the state does not change, so three calls
    // give three signals.
    host.palette->setActionChecked(Grid, true);
    host.palette->setActionChecked(Grid, true);   // no change, still announced
    // Flip is already unchecked here, yet the call still emits false.
    host.palette->setActionChecked(Flip, false);
    QCOMPARE(spy.count(), 3);
    for (int i : {0, 1}) {
        QCOMPARE(spy.at(i).at(0).value<ToolButton>(), Grid);
        QCOMPARE(spy.at(i).at(1).toBool(), true);
    }
    QCOMPARE(spy.at(2).at(0).value<ToolButton>(), Flip);
    QCOMPARE(spy.at(2).at(1).toBool(), false);
    QVERIFY(host.palette->action(Grid)->isChecked());
}

void TestMapToolPalette::toggleAction()
{
    Host host;
    QSignalSpy spy(host.palette, &MapToolPalette::actionActivated);

    // toggleAction flips the state and emits the new one: true, then false.
    host.palette->toggleAction(Mirror);
    host.palette->toggleAction(Mirror);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(1).toBool(), true);
    QCOMPARE(spy.at(1).at(1).toBool(), false);
    QVERIFY(!host.palette->action(Mirror)->isChecked());

    spy.clear();
    // Toggling a mode tool checks it, and the group unchecks Draw; only Select's one signal is
    // emitted.
    host.palette->toggleAction(Select);
    QCOMPARE(spy.count(), 1);
    QVERIFY(host.palette->action(Select)->isChecked());
    QVERIFY(!host.palette->action(Draw)->isChecked());
}

void TestMapToolPalette::nonCheckableIgnoresCheckCalls()
{
    Host host;
    QSignalSpy spy(host.palette, &MapToolPalette::actionActivated);
    // For non-checkable ids, including Paste, which has no button, both setActionChecked and
    // toggleAction do nothing and emit nothing.
    for (ToolButton id : {ZoomIn, MoveUp, ExpandToFit, PaintPalette, Paste, Resize}) {
        host.palette->setActionChecked(id, true);
        host.palette->toggleAction(id);
    }
    QCOMPARE(spy.count(), 0);
    QVERIFY(!host.palette->action(ZoomIn)->isChecked());
}

void TestMapToolPalette::disabledToolIgnoresClicksAndKeys()
{
    Host host;
    host.window.show();
    host.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    // With the focus on the canvas inside the view, the Minus shortcut reaches ZoomOut whenever
    // that tool is enabled.
    host.canvas->setFocus();
    QSignalSpy spy(host.palette, &MapToolPalette::actionActivated);

    // Disabling a tool disables its button and stops its shortcut, so neither the click nor the
    // key emits.
    host.palette->setToolEnabled(ZoomOut, false);
    QVERIFY(!host.palette->button(ZoomOut)->isEnabled());
    QTest::mouseClick(host.palette->button(ZoomOut), Qt::LeftButton);
    QTest::keyClick(host.canvas, Qt::Key_Minus);
    QCOMPARE(spy.count(), 0);

    host.palette->setToolEnabled(ZoomOut, true);
    // Once the tool is enabled again, the same key from the canvas emits once.
    QTest::keyClick(host.canvas, Qt::Key_Minus);
    QCOMPARE(spy.count(), 1);
}

void TestMapToolPalette::playIconFollowsCheckState()
{
    Host host;
    QAction *play = host.palette->action(AnimPlay);
    // AnimPlay shows the play icon while unchecked and the stop icon while checked; its text never
    // changes.
    QVERIFY(sameIcon(play->icon(), ":/AnimPlay"));
    QVERIFY(!sameIcon(play->icon(), ":/AnimStop"));

    host.palette->toggleAction(AnimPlay);
    QVERIFY(sameIcon(play->icon(), ":/AnimStop"));
    host.palette->setActionChecked(AnimPlay, false);
    QVERIFY(sameIcon(play->icon(), ":/AnimPlay"));
    host.palette->setActionChecked(AnimPlay, true);
    QVERIFY(sameIcon(play->icon(), ":/AnimStop"));
    QCOMPARE(play->text(), QString("Play Animations"));
}

void TestMapToolPalette::shortcutsOnlyWithTheFocusInside_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<ToolButton>("id");
    QTest::newRow("D") << int(Qt::Key_D) << Qt::KeyboardModifiers() << Draw;
    QTest::newRow("S") << int(Qt::Key_S) << Qt::KeyboardModifiers() << Select;
    QTest::newRow("P") << int(Qt::Key_P) << Qt::KeyboardModifiers() << Pick;
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::ControlModifier) << RotateCW;
    QTest::newRow("Shift+F") << int(Qt::Key_F) << Qt::KeyboardModifiers(Qt::ShiftModifier) << Flip;
    QTest::newRow("Shift+M") << int(Qt::Key_M) << Qt::KeyboardModifiers(Qt::ShiftModifier) << Mirror;
    QTest::newRow("G") << int(Qt::Key_G) << Qt::KeyboardModifiers() << Grid;
    QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << MoveUp;
    QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << MoveDown;
    QTest::newRow("Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << MoveLeft;
    QTest::newRow("Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << MoveRight;
    QTest::newRow("-") << int(Qt::Key_Minus) << Qt::KeyboardModifiers() << ZoomOut;
    // Both Equal and Plus trigger Zoom In, matching its two shortcuts.
    QTest::newRow("=") << int(Qt::Key_Equal) << Qt::KeyboardModifiers() << ZoomIn;
    QTest::newRow("+") << int(Qt::Key_Plus) << Qt::KeyboardModifiers() << ZoomIn;
}

void TestMapToolPalette::shortcutsOnlyWithTheFocusInside()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(ToolButton, id);

    // The window holds the view, which is the palette's parent and contains the canvas, and beside
    // it a dock outside the view.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new QWidget;
    auto *viewLayout = new QVBoxLayout(view);
    auto *palette = new MapToolPalette(view);
    auto *canvas = new QLabel("map");
    canvas->setFocusPolicy(Qt::StrongFocus);
    viewLayout->addWidget(canvas);
    viewLayout->addWidget(palette);
    auto *dock = new QLabel("dock");
    dock->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(view);
    layout->addWidget(dock);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy spy(palette, &MapToolPalette::actionActivated);

    // The dock is outside the palette's parent, so its key press must not trigger the shortcut.
    dock->setFocus();
    QTest::keyClick(dock, Qt::Key(key), modifiers);
    QCOMPARE(spy.count(), 0);

    // The key is sent once from the canvas and once from a palette button; both are inside the
    // view, so each emits once.
    for (QWidget *inside : {static_cast<QWidget *>(canvas), static_cast<QWidget *>(palette->button(Grid))}) {
        inside->setFocus();
        QTest::keyClick(inside, Qt::Key(key), modifiers);
    }
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).value<ToolButton>(), id);
    QCOMPARE(spy.at(1).at(0).value<ToolButton>(), id);
}

void TestMapToolPalette::fitsTheButtonsIntoColumns_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("columns");
    // 21 buttons of 32 pixels, 2 apart: one column needs 712.
    QTest::newRow("tall") << 1000 << 1;
    // 21 x 32 + 20 x 2 = 712, so a height of exactly 712 still fits a single column.
    QTest::newRow("exactly one column") << 712 << 1;
    QTest::newRow("a pixel short") << 711 << 2;
    // One pixel short of 712 needs two columns of ceil(21 / 2) = 11 rows: 11 x 32 + 10 x 2 = 372,
    // which fits exactly.
    QTest::newRow("eleven rows") << 372 << 2;
    // At 100 pixels even three columns of 7 rows need 7 x 32 + 6 x 2 = 236, yet three remains the
    // column count.
    QTest::newRow("too short even for three") << 100 << 3;
}

void TestMapToolPalette::fitsTheButtonsIntoColumns()
{
    QFETCH(int, height);
    QFETCH(int, columns);
    Host host;
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    MapToolPalette *palette = host.palette;
    // Through three columns first: going back must leave no empty column.
    palette->fitHeight(100);
    palette->fitHeight(height);
    // Lets pending layout requests run so that button positions and the palette's size are
    // updated.
    QApplication::processEvents();

    QCOMPARE(palette->columnCount(), columns);
    // The width is the columns plus the 2-pixel gaps between them: 2 columns give 2 x 32 + 2 = 66.
    QCOMPARE(palette->width(), columns * 32 + (columns - 1) * 2);
    // Only with fewer than three columns must the palette fit the height: three columns at a
    // height of 100 are 236 tall.
    if (columns < 3)
        QVERIFY(palette->height() <= height);
    // Rows per column, rounded up: 21 buttons in 2 columns need 11 rows.
    const int rows = (21 + columns - 1) / columns;
    QList<QToolButton *> order;
    for (ToolButton id : {Draw, Select, Pick, PlaceAnim, PlaceSprite, RotateCW, Flip, Mirror, Grid, MoveUp,
                          MoveDown, MoveLeft, MoveRight, ZoomOut, ZoomIn, ExpandToFit, ToggleViewport, AnimPlay,
                          PaintPalette, Resize, Save})
        order << palette->button(id);
    for (int i = 0; i < order.size(); ++i) {
        // Buttons fill column by column on a 34-pixel pitch (32 plus 2 of spacing). With 11 rows,
        // button 11 is at (34, 0) and button 20 at (34, 306).
        QCOMPARE(order.at(i)->pos(), QPoint(i / rows * 34, i % rows * 34));
        QVERIFY(palette->rect().contains(order.at(i)->geometry()));
    }
}

LUMIVEX_TEST_MAIN(TestMapToolPalette)

} // namespace tst_maptoolpalette

#include "tst_maptoolpalette.moc"
