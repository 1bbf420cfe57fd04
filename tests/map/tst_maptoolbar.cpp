/*
 * Checks the map tool bar's layout: three layer toggles, then labels and spin boxes between
 * separators, ending with a map size label. It also checks the ranges and shown texts of the five
 * spin boxes, and which changes emit signals. Each test builds a fresh ToolBar. Tests that click
 * or type show it first and wait until it is exposed or active, because simulated input needs a
 * visible window. Recorder logs every signal as a short string in the order it arrives, so one
 * list comparison checks both which signals fired and their sequence.
 */
#include "editors/map/maptoolbar.h"

#include "widgets/themediconengine.h"
#include "tests/testmain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace tst_maptoolbar {

using MapEditor::ToolBar;

namespace {

// The boxes in the order the tool bar shows them: width, height, background,
// transparency, snap.
QSpinBox *box(const ToolBar &bar, int position)
{
    // Only actions whose widget is a spin box are kept, so separators, labels and layer toggles do
    // not count toward the position.
    QList<QSpinBox *> boxes;
    for (QAction *action : bar.actions()) {
        if (auto *spin = qobject_cast<QSpinBox *>(bar.widgetForAction(action)))
            boxes << spin;
    }
    // With any count other than five, the Box order no longer matches the bar, so null is returned
    // and the caller's QVERIFY(spin) fails. value() also yields null for a position outside 0 to
    // 4.
    return boxes.size() == 5 ? boxes.value(position) : nullptr;
}

// Indices for box(); the order must match the left-to-right order of the spin boxes on the bar.
enum Box { Width, Height, Background, Transparency, Snap };

// Every signal of the tool bar in one list, in the order they came.
struct Recorder
{
    // Entries look like "tiles 0" or "viewport 40x33"; a bool passed to arg prints as 0 or 1.
    QStringList events;

    // Each ToolBar signal gets one lambda that appends a tagged string, and the bar is the context
    // object of every connection.
    explicit Recorder(ToolBar &bar)
    {
        QObject::connect(&bar, &ToolBar::mapVisibilityChanged, &bar, [this](bool v) { events << QString("tiles %1").arg(v); });
        QObject::connect(&bar, &ToolBar::objectVisibilityChanged, &bar, [this](bool v) { events << QString("objects %1").arg(v); });
        QObject::connect(&bar, &ToolBar::spriteVisibilityChanged, &bar, [this](bool v) { events << QString("sprites %1").arg(v); });
        QObject::connect(&bar, &ToolBar::viewPortChanged, &bar,
                         [this](QSize s) { events << QString("viewport %1x%2").arg(s.width()).arg(s.height()); });
        QObject::connect(&bar, &ToolBar::transparencyIndexChanged, &bar, [this](int i) { events << QString("transparency %1").arg(i); });
        QObject::connect(&bar, &ToolBar::backgroundTileIndexChanged, &bar, [this](int i) { events << QString("background %1").arg(i); });
        QObject::connect(&bar, &ToolBar::snapToValueChanged, &bar, [this](int i) { events << QString("snap %1").arg(i); });
    }
};

} // namespace

class TestMapToolBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void items();
    void spinBoxes_data();
    void spinBoxes();
    void layerClicksEmitSettersDoNot();
    void typingEmits();
    void setViewportSizeEmitsTwice();
    void showSettingsEmitsNothing();
    void layerActionAndLabel();
};

void TestMapToolBar::items()
{
    ToolBar bar;
    QCOMPARE(bar.windowTitle(), QString("Map"));
    QCOMPARE(bar.objectName(), QString("MapToolBar"));
    QCOMPARE(bar.toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(bar.iconSize(), QSize(24, 24));

    // Left to right: three layer toggles, then labelled boxes between separators.
    QStringList items;
    // Builds a picture of the bar: "|" for a separator, a label's text (or "size" for the label
    // that is still empty), "box" for a spin box, otherwise the action's text.
    for (QAction *action : bar.actions()) {
        if (action->isSeparator())
            items << "|";
        else if (auto *label = qobject_cast<QLabel *>(bar.widgetForAction(action)))
            items << (label->text().isEmpty() ? "size" : label->text());
        else if (qobject_cast<QSpinBox *>(bar.widgetForAction(action)))
            items << "box";
        else
            items << action->text();
    }
    // The single character between the two viewport boxes is a label of its own. The last label is
    // empty until setMapSizeText is called, hence "size".
    QCOMPARE(items, QStringList({"Tiles", "Objects", "Sprites", "|", "Viewport", "box", QString(QChar(0x00D7)),
                                 "box", "|", "Background", "box", "Transparency", "box", "|", "Snap", "box",
                                 "|", "size"}));

    const QStringList tips = {"Show or hide the tile layer", "Show or hide the object layer",
                              "Show or hide the sprite layer"};
    const QStringList icons = {":/LayerTiles", ":/LayerObjects", ":/LayerSprites"};
    // The first three actions are the layer toggles, and each one starts checkable and checked.
    for (int i = 0; i < 3; ++i) {
        QAction *layer = bar.actions().at(i);
        QVERIFY(layer->isCheckable());
        QVERIFY(layer->isChecked());
        QCOMPARE(layer->toolTip(), tips.at(i));
        // QIcon has no equality operator, so the icons are compared as rendered 24 x 24 images.
        QCOMPARE(layer->icon().pixmap(24, 24).toImage(), themedIcon(icons.at(i)).pixmap(24, 24).toImage());
    }
    // The map size label is always the bar's last action.
    auto *size = qobject_cast<QLabel *>(bar.widgetForAction(bar.actions().last()));
    QCOMPARE(size->toolTip(), QString("Map size in tiles and bytes"));
    bar.setMapSizeText("64x32 (4096 bytes)");
    QCOMPARE(size->text(), QString("64x32 (4096 bytes)"));
}

void TestMapToolBar::spinBoxes_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("toolTip");
    // "shown" is the text displayed at the starting value. At their minimum, background shows
    // "None" and transparency and snap show "Off" instead of a number.
    QTest::newRow("width") << int(Width) << 1 << 1000 << 40 << "40" << "Size in cells of the viewport";
    QTest::newRow("height") << int(Height) << 1 << 1000 << 32 << "32" << "Size in cells of the viewport";
    QTest::newRow("background") << int(Background) << -1 << 1024 << -1 << "None"
                                << "Tile index to be used as a background";
    QTest::newRow("transparency") << int(Transparency) << -1 << 15 << -1 << "Off"
                                  << "Sets the transparency index of the tile set (0-15) or off";
    QTest::newRow("snap") << int(Snap) << 1 << 16 << 1 << "Off" << "Sets the snap to grid size";
}

void TestMapToolBar::spinBoxes()
{
    QFETCH(int, position);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(QString, toolTip);

    ToolBar bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSpinBox *spin = box(bar, position);
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->value(), value);
    QCOMPARE(spin->text(), shown);
    QCOMPARE(spin->toolTip(), toolTip);

    // Neither end can be passed, whatever the tile set holds.
    spin->setValue(maximum + 1);
    QCOMPARE(spin->value(), maximum);
    spin->setValue(minimum - 1);
    QCOMPARE(spin->value(), minimum);
}

void TestMapToolBar::layerClicksEmitSettersDoNot()
{
    ToolBar bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    Recorder recorder(bar);

    // Clicking each toggle unchecks it and emits 0. Clicking the first one again checks it, so the
    // log ends with "tiles 1".
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(bar.widgetForAction(bar.actions().at(i)), Qt::LeftButton);
    QTest::mouseClick(bar.widgetForAction(bar.actions().at(0)), Qt::LeftButton);
    QCOMPARE(recorder.events, QStringList({"tiles 0", "objects 0", "sprites 0", "tiles 1"}));

    recorder.events.clear();
    // The visibility setters change the check state without emitting, so the log stays empty.
    bar.setTilesVisible(false);
    bar.setObjectsVisible(true);
    bar.setSpritesVisible(true);
    QVERIFY(!bar.actions().at(0)->isChecked());
    QVERIFY(bar.actions().at(1)->isChecked());
    QVERIFY(bar.actions().at(2)->isChecked());
    QCOMPARE(recorder.events, QStringList());
}

void TestMapToolBar::typingEmits()
{
    ToolBar bar;
    bar.show();
    bar.activateWindow();
    // Key clicks need the window to be active, not just exposed.
    QVERIFY(QTest::qWaitForWindowActive(&bar));
    Recorder recorder(bar);

    QSpinBox *snap = box(bar, Snap);
    snap->setFocus();
    // Up takes snap from 1 to 2 ("snap 2"), and the first Down returns it to 1 ("snap 1"). The
    // second Down hits the minimum, so the value does not change and nothing is logged.
    QTest::keyClick(snap, Qt::Key_Up);
    QTest::keyClick(snap, Qt::Key_Down);   // back to 1, shown as "Off"
    QTest::keyClick(snap, Qt::Key_Down);   // cannot go below 1
    QCOMPARE(snap->text(), QString("Off"));

    QSpinBox *background = box(bar, Background);
    background->setFocus();
    // selectAll makes the typed "7" replace the shown "None" instead of being added to it.
    background->selectAll();
    QTest::keyClicks(background, "7");
    QSpinBox *height = box(bar, Height);
    height->setFocus();
    // Height goes from 32 to 33 while width stays 40, which logs "viewport 40x33".
    QTest::keyClick(height, Qt::Key_Up);
    QSpinBox *transparency = box(bar, Transparency);
    transparency->setFocus();
    // Transparency goes up from its -1 minimum ("Off") to 0.
    QTest::keyClick(transparency, Qt::Key_Up);
    QCOMPARE(transparency->text(), QString("0"));

    QCOMPARE(recorder.events, QStringList({"snap 2", "snap 1", "background 7", "viewport 40x33", "transparency 0"}));
}

void TestMapToolBar::setViewportSizeEmitsTwice()
{
    ToolBar bar;
    Recorder recorder(bar);
    // Each box announces its own change: width is set first while height is still 32, giving
    // 20x32, then height gives 20x10.
    bar.setViewportSize(QSize(20, 10));
    QCOMPARE(recorder.events, QStringList({"viewport 20x32", "viewport 20x10"}));
    QCOMPARE(bar.viewportSize(), QSize(20, 10));

    recorder.events.clear();
    // Width is already 20, so only the height change emits.
    bar.setViewportSize(QSize(20, 12));
    QCOMPARE(recorder.events, QStringList({"viewport 20x12"}));
}

void TestMapToolBar::showSettingsEmitsNothing()
{
    ToolBar bar;
    Recorder recorder(bar);
    const ToolBar::Settings settings{3, 12, false, false, true, QSize(16, 8), 4, "32x24 (1536 bytes)"};

    // showSettings applies every value without emitting and then restores the previous blocking
    // state.
    bar.showSettings(settings);
    QCOMPARE(recorder.events, QStringList());
    QCOMPARE(bar.settings(), settings);
    QVERIFY(!bar.signalsBlocked());

    // A caller that already blocks keeps its block.
    bar.blockSignals(true);
    // With signals already blocked by the caller, they stay blocked after showSettings returns.
    bar.showSettings(ToolBar::Settings());
    QVERIFY(bar.signalsBlocked());
    bar.blockSignals(false);
    QCOMPARE(bar.settings(), ToolBar::Settings());
    QCOMPARE(recorder.events, QStringList());

    // Once shown, the user's edits are announced again.
    bar.setSnap(2);
    QCOMPARE(recorder.events, QStringList({"snap 2"}));
}

void TestMapToolBar::layerActionAndLabel()
{
    ToolBar bar;
    const int before = bar.actions().size();
    // addLayerAction appends exactly one action, checkable and already checked, like the built-in
    // toggles.
    QAction *extra = bar.addLayerAction(themedIcon(":/Grid"), "Grid", "Show the grid");
    QCOMPARE(bar.actions().size(), before + 1);
    QVERIFY(extra->isCheckable());
    QVERIFY(extra->isChecked());
    QCOMPARE(extra->text(), QString("Grid"));
    QCOMPARE(extra->toolTip(), QString("Show the grid"));

    bar.addLabel("Zoom");
    auto *label = qobject_cast<QLabel *>(bar.widgetForAction(bar.actions().last()));
    QVERIFY(label);
    QCOMPARE(label->text(), QString("Zoom"));
    // addLabel pads the label 6 pixels on the left and 4 on the right.
    QCOMPARE(label->contentsMargins(), QMargins(6, 0, 4, 0));
}

LUMIVEX_TEST_MAIN(TestMapToolBar)

} // namespace tst_maptoolbar

#include "tst_maptoolbar.moc"
