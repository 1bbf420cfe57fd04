/*
 * Tests the sprite properties form and the pop-over that holds it. The form is filled from a
 * sprite without emitting, and each finished user edit emits the whole sprite once. With a sprite
 * source set, the pop-over merges the form's fields into the source's current sprite. When wired
 * to the map grid, each change becomes exactly one undo step. Other tests check where the pop-over
 * is placed against its two anchor points and the screen edges, and which clicks and keys hide it.
 */
#include "mapfixture.h"

#include "editors/map/mapgrid.h"
#include "editors/map/spriteproperties.h"
#include "editors/map/spritepropertiespopover.h"
#include "tests/testmain.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

namespace tst_spriteproperties {

using MapEditor::SpriteProperties;
using MapEditor::SpritePropertiesPopover;

namespace {

// Every field the form shows is set away from its default, so an edit to any one of them is
// visible. The bank is a fixed UUID so that separate calls compare equal, which the round-trip
// check in unchangedValueEmitsNothing relies on. flip and rotate stay at their defaults, which the
// flip and rotate rows treat as unchecked.
Map::PlacedSprite makeSprite()
{
    Map::PlacedSprite sprite;
    sprite.bank = QUuid("{6f1c2a44-0b7e-4d2a-9d61-3a5e8c1f0b27}");
    sprite.sprite = 3;
    sprite.position = QPoint(16, 24);
    sprite.mirror = true;
    sprite.startFrame = 2;
    sprite.initialDelay = 10;
    sprite.repeatDelay = 20;
    sprite.paletteOffset = 5;
    sprite.name = "bat";
    return sprite;
}

// Clicks a check box on its indicator: the box spans the form's width, but
// only its indicator and text take clicks.
void click(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
}

// Looks a widget up by object name, so these names must match the object names the form gives its
// fields. It yields null when no child matches.
template<typename T>
T *field(QWidget &form, const char *name)
{
    return form.findChild<T *>(name);
}

// Returns the first signal argument of the i-th recorded emission; i must be below spy.count().
Map::PlacedSprite edited(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<Map::PlacedSprite>();
}

// Types a number into a spin box as a user does and ends with Return.
void typeNumber(QSpinBox *box, const QString &number)
{
    // selectAll makes the typed digits replace the current value instead of being inserted into
    // it. Return is what commits them, as typedNumberIsOneEdit shows.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, number);
    QTest::keyClick(box, Qt::Key_Return);
}

// The pop-over open beside a sprite in a window of its own.
struct Shown
{
    QWidget window;
    QPushButton *other = new QPushButton("other", &window);
    SpritePropertiesPopover popover;

    Shown()
    {
        window.resize(400, 300);
        window.move(0, 0);
        window.show();
        // Anchors the pop-over at a right point of (200, 150) and a left point of (180, 150). With
        // room on the right, the pop-over opens with its left edge at x 200.
        popover.showFor(makeSprite(), QPoint(200, 150), QPoint(180, 150));
    }
};

} // namespace

class TestSpriteProperties : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyAndDisabled();
    void setSpriteFillsWithoutEmitting();
    void eachEditEmitsTheWholeSpriteOnce_data();
    void eachEditEmitsTheWholeSpriteOnce();
    void typedNumberIsOneEdit();
    void nameCommitsWhenEditingFinishes();
    void unchangedValueEmitsNothing();
    void editAfterAMoveKeepsThePosition();
    void withFormFieldsKeepsIdentityAndPlace();
    void oneUndoStepPerChangeInTheGrid();
    void placement_data();
    void placement();
    void reshowOnlyMoves();
    void clicksCloseOrKeepIt();
    void escapeHides();
};

// A default sprite uses -1 as its sprite index. clear() disables the form and resets the spin
// boxes and check boxes, not only the name.
void TestSpriteProperties::startsEmptyAndDisabled()
{
    SpriteProperties form;
    QVERIFY(!form.isEnabled());
    QCOMPARE(form.sprite(), Map::PlacedSprite());
    QCOMPARE(form.sprite().sprite, -1);
    QCOMPARE(field<QLineEdit>(form, "name")->text(), QString());

    form.setSprite(makeSprite());
    QVERIFY(form.isEnabled());
    form.clear();
    QVERIFY(!form.isEnabled());
    QCOMPARE(field<QSpinBox>(form, "startFrame")->value(), 0);
    QVERIFY(!field<QCheckBox>(form, "mirror")->isChecked());
}

// flip and rotate are set here because makeSprite leaves them false, so every check box is checked
// once. The maxima checked are 255 for the start frame, 9999 for both delays and 15 for the
// palette offset.
void TestSpriteProperties::setSpriteFillsWithoutEmitting()
{
    SpriteProperties form;
    QSignalSpy spy(&form, &SpriteProperties::spriteEdited);
    Map::PlacedSprite sprite = makeSprite();
    sprite.flip = true;
    sprite.rotate = true;
    form.setSprite(sprite);

    QCOMPARE(field<QLineEdit>(form, "name")->text(), QString("bat"));
    QVERIFY(field<QCheckBox>(form, "mirror")->isChecked());
    QVERIFY(field<QCheckBox>(form, "flip")->isChecked());
    QVERIFY(field<QCheckBox>(form, "rotate")->isChecked());
    QCOMPARE(field<QSpinBox>(form, "startFrame")->value(), 2);
    QCOMPARE(field<QSpinBox>(form, "initialDelay")->value(), 10);
    QCOMPARE(field<QSpinBox>(form, "repeatDelay")->value(), 20);
    QCOMPARE(field<QSpinBox>(form, "paletteOffset")->value(), 5);
    QCOMPARE(field<QSpinBox>(form, "startFrame")->maximum(), 255);
    QCOMPARE(field<QSpinBox>(form, "initialDelay")->maximum(), 9999);
    QCOMPARE(field<QSpinBox>(form, "repeatDelay")->maximum(), 9999);
    QCOMPARE(field<QSpinBox>(form, "paletteOffset")->maximum(), 15);
    QCOMPARE(form.sprite(), sprite);
    QCOMPARE(spy.count(), 0);
}

// Each row names a widget, the text to type (empty for check boxes), and the sprite expected
// afterwards. with() copies the base sprite and changes one field, so each expected sprite differs
// from makeSprite() in exactly that field.
void TestSpriteProperties::eachEditEmitsTheWholeSpriteOnce_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Map::PlacedSprite>("expected");

    const Map::PlacedSprite sprite = makeSprite();
    auto with = [&sprite](auto change) {
        Map::PlacedSprite copy = sprite;
        change(copy);
        return copy;
    };
    // makeSprite sets mirror to true, so one click clears it.
    QTest::newRow("mirror") << "mirror" << "" << with([](auto &s) { s.mirror = false; });
    QTest::newRow("flip") << "flip" << "" << with([](auto &s) { s.flip = true; });
    QTest::newRow("rotate") << "rotate" << "" << with([](auto &s) { s.rotate = true; });
    QTest::newRow("start frame") << "startFrame" << "120" << with([](auto &s) { s.startFrame = 120; });
    // 9999 and 15 are the maxima, so these rows show that the top of each range is accepted as
    // typed.
    QTest::newRow("initial delay") << "initialDelay" << "9999" << with([](auto &s) { s.initialDelay = 9999; });
    QTest::newRow("repeat delay") << "repeatDelay" << "0" << with([](auto &s) { s.repeatDelay = 0; });
    QTest::newRow("palette offset") << "paletteOffset" << "15" << with([](auto &s) { s.paletteOffset = 15; });
    QTest::newRow("name") << "name" << "cave bat" << with([](auto &s) { s.name = "cave bat"; });
}

// The signal must carry the whole sprite, unchanged fields included. The form's own sprite() must
// agree with it afterwards.
void TestSpriteProperties::eachEditEmitsTheWholeSpriteOnce()
{
    QFETCH(QString, widget);
    QFETCH(QString, typed);
    QFETCH(Map::PlacedSprite, expected);

    Shown shown;
    QSignalSpy spy(&shown.popover, &SpritePropertiesPopover::spriteEdited);
    QWidget *target = shown.popover.findChild<QWidget *>(widget);
    QVERIFY(target);
    if (auto *box = qobject_cast<QCheckBox *>(target)) {
        click(box);
    } else if (auto *spin = qobject_cast<QSpinBox *>(target)) {
        typeNumber(spin, typed);
    } else {
        auto *edit = qobject_cast<QLineEdit *>(target);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(edited(spy, 0), expected);
    QCOMPARE(shown.popover.form()->sprite(), expected);
}

void TestSpriteProperties::typedNumberIsOneEdit()
{
    Shown shown;
    QSignalSpy spy(&shown.popover, &SpritePropertiesPopover::spriteEdited);
    auto *delay = shown.popover.findChild<QSpinBox *>("initialDelay");

    delay->setFocus();
    delay->selectAll();
    QTest::keyClicks(delay, "345");
    QCOMPARE(spy.count(), 0);   // one undo step per change, not one per digit
    QTest::keyClick(delay, Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    // The initial delay was 10 in makeSprite, and the selected text is replaced, so the committed
    // value is 345 rather than 10345.
    QCOMPARE(edited(spy, 0).initialDelay, 345);

    // Each step of the arrows is a change of its own.
    QTest::keyClick(delay, Qt::Key_Up);
    // The Up arrow steps 345 to 346 and emits at once, without Return.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(edited(spy, 1).initialDelay, 346);
}

void TestSpriteProperties::nameCommitsWhenEditingFinishes()
{
    Shown shown;
    // The window must be active so that moving focus away really delivers a focus-out to the line
    // edit.
    QVERIFY(QTest::qWaitForWindowActive(&shown.popover));
    QSignalSpy spy(&shown.popover, &SpritePropertiesPopover::spriteEdited);
    auto *name = shown.popover.findChild<QLineEdit *>("name");
    name->setFocus();
    // end(false) moves the cursor to the end without selecting, so the typed "s" turns "bat" into
    // "bats".
    name->end(false);
    QTest::keyClicks(name, "s");
    QCOMPARE(spy.count(), 0);

    // The focus leaving ends the edit as Return does; a second end changes nothing.
    shown.popover.findChild<QSpinBox *>("startFrame")->setFocus();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(edited(spy, 0).name, QString("bats"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    // Return after the focus-out commit finds the name already at "bats" and emits nothing more.
    QCOMPARE(spy.count(), 1);
}

void TestSpriteProperties::unchangedValueEmitsNothing()
{
    Shown shown;
    QSignalSpy spy(&shown.popover, &SpritePropertiesPopover::spriteEdited);
    // 5 and 2 are the values makeSprite already holds, so committing them is not a change.
    typeNumber(shown.popover.findChild<QSpinBox *>("paletteOffset"), "5");
    typeNumber(shown.popover.findChild<QSpinBox *>("startFrame"), "2");
    auto *name = shown.popover.findChild<QLineEdit *>("name");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(spy.count(), 0);

    // There and back again is two edits; the way back restores the sprite.
    auto *flip = shown.popover.findChild<QCheckBox *>("flip");
    click(flip);
    click(flip);
    QCOMPARE(spy.count(), 2);
    // The second click brings flip back to false, so the last emitted sprite equals a fresh
    // makeSprite().
    QCOMPARE(edited(spy, 1), makeSprite());
}

void TestSpriteProperties::editAfterAMoveKeepsThePosition()
{
    // The map and its selected sprite as the grid sees them.
    Map map("level");
    // A default sprite goes in first, so the sprite under test is not the first one in the map.
    map.addSprite(Map::PlacedSprite());
    const int selected = map.addSprite(makeSprite());
    Shown shown;
    // The source gives the map's current sprite, so edits merge into the moved sprite rather than
    // the one the pop-over was shown with. An index past the end yields nullopt.
    shown.popover.setSpriteSource([&map, selected]() -> std::optional<Map::PlacedSprite> {
        if (selected >= map.sprites().size())
            return std::nullopt;
        return map.sprites().at(selected);
    });
    // What the grid does with an edit: it replaces the selected sprite.
    connect(&shown.popover, &SpritePropertiesPopover::spriteEdited, &map,
            [&map, selected](const Map::PlacedSprite &sprite) { map.setSprite(selected, sprite); });
    shown.popover.showFor(map.sprites().at(selected), QPoint(200, 150), QPoint(180, 150));

    // The user drags the sprite while the pop-over stays open.
    Map::PlacedSprite moved = map.sprites().at(selected);
    moved.position = QPoint(64, 40);
    // The move goes straight into the map, bypassing the form, as a drag would.
    map.setSprite(selected, moved);

    click(shown.popover.findChild<QCheckBox *>("rotate"));
    typeNumber(shown.popover.findChild<QSpinBox *>("repeatDelay"), "7");
    QCOMPARE(map.sprites().at(selected).position, QPoint(64, 40));
    QVERIFY(map.sprites().at(selected).rotate);
    QCOMPARE(map.sprites().at(selected).repeatDelay, 7);
    // The name comes from the form and was never edited, so it stays as it was shown.
    QCOMPARE(map.sprites().at(selected).name, QString("bat"));

    // A form edit that matches what the map holds is no edit.
    QSignalSpy spy(&shown.popover, &SpritePropertiesPopover::spriteEdited);
    map.setSprite(selected, Map::PlacedSprite());
    // The map ends up holding exactly what the form would produce. Typing the value 7 that the
    // form already holds then compares equal and emits nothing.
    map.setSprite(selected, SpriteProperties::withFormFields(moved, shown.popover.form()->sprite()));
    typeNumber(shown.popover.findChild<QSpinBox *>("repeatDelay"), "7");
    QCOMPARE(spy.count(), 0);
}

void TestSpriteProperties::withFormFieldsKeepsIdentityAndPlace()
{
    const Map::PlacedSprite target = makeSprite();
    Map::PlacedSprite properties;
    properties.bank = QUuid::createUuid();
    properties.animation = QUuid::createUuid();
    properties.sprite = 9;
    properties.position = QPoint(1, 2);
    properties.flip = true;
    properties.startFrame = 4;
    properties.initialDelay = 1;
    properties.repeatDelay = 2;
    properties.paletteOffset = 3;
    properties.name = "rat";

    // The target keeps its bank, animation, sprite index and position. Every other field, flip and
    // name included, comes from properties.
    const Map::PlacedSprite result = SpriteProperties::withFormFields(target, properties);
    QCOMPARE(result.bank, target.bank);
    QCOMPARE(result.animation, target.animation);
    QCOMPARE(result.sprite, target.sprite);
    QCOMPARE(result.position, target.position);
    Map::PlacedSprite expected = properties;
    expected.bank = target.bank;
    expected.animation = target.animation;
    expected.sprite = target.sprite;
    expected.position = target.position;
    QCOMPARE(result, expected);
}

// Wired as the map view wires it: the grid's selected sprite is the source,
// and the grid applies each edit.
void TestSpriteProperties::oneUndoStepPerChangeInTheGrid()
{
    MapFixture fixture(QSize(16, 12));
    fixture.map->addSprite(Map::PlacedSprite());
    fixture.map->addSprite(makeSprite());
    QUndoStack stack;
    MapEditor::MapGrid grid;
    grid.setMap(fixture.map);
    grid.setUndoStack(&stack);
    grid.setSelectedSprite(1);

    Shown shown;
    shown.popover.setSpriteSource([&grid]() -> std::optional<Map::PlacedSprite> {
        const int index = grid.selectedSprite();
        if (!grid.map() || index < 0 || index >= grid.map()->sprites().size())
            return std::nullopt;
        return grid.map()->sprites().at(index);
    });
    // The grid receives each edit and, as the counts below show, pushes one undo step per change.
    connect(&shown.popover, &SpritePropertiesPopover::spriteEdited, &grid, &MapEditor::MapGrid::setSpriteProperties);
    shown.popover.showFor(fixture.map->sprites().at(1), QPoint(200, 150), QPoint(180, 150));

    Map::PlacedSprite moved = fixture.map->sprites().at(1);
    moved.position = QPoint(48, 8);
    // This move goes into the map directly, not through the undo stack, so the flip click makes
    // the stack's first and only entry.
    fixture.map->setSprite(1, moved);

    click(shown.popover.findChild<QCheckBox *>("flip"));
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.text(0), QString("Sprite Properties"));
    typeNumber(shown.popover.findChild<QSpinBox *>("initialDelay"), "120");
    QCOMPARE(stack.count(), 2);
    // Committing the same 120 again is no change, so the stack stays at two entries.
    typeNumber(shown.popover.findChild<QSpinBox *>("initialDelay"), "120");
    QCOMPARE(stack.count(), 2);

    Map::PlacedSprite expected = moved;
    expected.flip = true;
    expected.initialDelay = 120;
    QCOMPARE(fixture.map->sprites().at(1), expected);
    stack.undo();
    // Undoing the delay step restores the 10 from makeSprite while flip stays set.
    QCOMPARE(fixture.map->sprites().at(1).initialDelay, 10);
    stack.undo();
    // The second undo returns to the moved position, not the original (16, 24). Each step's
    // before-state is therefore the sprite as the map held it at that moment.
    QCOMPARE(fixture.map->sprites().at(1), moved);
    stack.redo();
    stack.redo();
    QCOMPARE(fixture.map->sprites().at(1), expected);
}

// Each row places the left anchor 32 pixels left of the right anchor. Near the screen's right edge
// (right at area.right() - 20), the pop-over cannot open on the right and is expected at TopCentre
// instead. The bottom and top rows keep LeftOf, with the vertical position pushed in by the screen
// edge.
void TestSpriteProperties::placement_data()
{
    QTest::addColumn<QPoint>("right");
    QTest::addColumn<QPoint>("left");
    QTest::addColumn<int>("position");

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("room on the right") << QPoint(200, 150) << QPoint(168, 150) << int(Lumivex::Ui::LeftOf);
    QTest::newRow("no room on the right") << QPoint(area.right() - 20, 150) << QPoint(area.right() - 52, 150)
                                          << int(Lumivex::Ui::TopCentre);
    QTest::newRow("near the bottom") << QPoint(200, area.bottom() - 5) << QPoint(168, area.bottom() - 5)
                                     << int(Lumivex::Ui::LeftOf);
    QTest::newRow("near the top") << QPoint(200, area.top() + 5) << QPoint(168, area.top() + 5)
                                  << int(Lumivex::Ui::LeftOf);
}

void TestSpriteProperties::placement()
{
    QFETCH(QPoint, right);
    QFETCH(QPoint, left);
    QFETCH(int, position);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    SpritePropertiesPopover popover;
    popover.showFor(makeSprite(), right, left);
    QVERIFY(popover.isVisible());
    QCOMPARE(int(popover.position()), position);
    const QRect frame = popover.geometry();
    QVERIFY2(area.contains(frame), qPrintable(QString("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                   .arg(frame.width()).arg(frame.height())));
    // For LeftOf the frame starts at the right anchor. Otherwise it ends just before the left
    // anchor; QRect::right() is inclusive, hence the + 1.
    if (position == Lumivex::Ui::LeftOf)
        QCOMPARE(frame.left(), right.x());
    else
        QCOMPARE(frame.right() + 1, left.x());
    // Centred on the anchors unless the screen's edge pushed it.
    const int centredTop = right.y() - frame.height() / 2;
    // bottom() + 1 is used because QRect::bottom() is the last row inside the area.
    if (centredTop >= area.top() && centredTop + frame.height() <= area.bottom() + 1)
        QCOMPARE(frame.top(), centredTop);
    else if (centredTop < area.top())
        QCOMPARE(frame.top(), area.top());
    else
        QCOMPARE(frame.bottom(), area.bottom());
}

void TestSpriteProperties::reshowOnlyMoves()
{
    Shown shown;
    QSignalSpy spy(&shown.popover, &SpritePropertiesPopover::spriteEdited);
    Map::PlacedSprite other = makeSprite();
    other.name = "rat";
    other.position = QPoint(80, 80);
    // Showing again while already open moves the pop-over to the new anchor (x 260) and refills
    // the name. No edit is emitted.
    shown.popover.showFor(other, QPoint(260, 120), QPoint(228, 120));
    QVERIFY(shown.popover.isVisible());
    QCOMPARE(shown.popover.x(), 260);
    QCOMPARE(shown.popover.findChild<QLineEdit *>("name")->text(), QString("rat"));
    QCOMPARE(spy.count(), 0);
}

void TestSpriteProperties::clicksCloseOrKeepIt()
{
    Shown shown;
    shown.other->move(40, 240);
    const QPoint onSprite = shown.other->mapToGlobal(QPoint(5, 5));
    // The hit test accepts only the single global point of other's (5, 5), so a click there counts
    // as being on a placed sprite and a click at (8, 8) does not.
    shown.popover.setHitTest([onSprite](QPoint global) { return global == onSprite; });
    QSignalSpy pressed(shown.other, &QPushButton::pressed);

    // Inside the pop-over, on its fields or its margin.
    click(shown.popover.findChild<QCheckBox *>("flip"));
    // (30, 5) falls on the pop-over's margin rather than on a field, and still leaves it open.
    QTest::mouseClick(&shown.popover, Qt::LeftButton, {}, QPoint(30, 5));
    QVERIFY(shown.popover.isVisible());

    // On a placed sprite: still open, and the press still reaches its target.
    QTest::mouseClick(shown.other, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(shown.popover.isVisible());
    QCOMPARE(pressed.count(), 1);

    // Anywhere else: closed, and the press is not swallowed either.
    QTest::mouseClick(shown.other, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(!shown.popover.isVisible());
    QCOMPARE(pressed.count(), 2);

    shown.popover.showFor(makeSprite(), QPoint(200, 150), QPoint(180, 150));
    // A click on the window's own background, not only on a child widget, also hides it.
    QTest::mouseClick(&shown.window, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!shown.popover.isVisible());

    // Without a hit test every press outside closes it.
    shown.popover.setHitTest({});
    shown.popover.showFor(makeSprite(), QPoint(200, 150), QPoint(180, 150));
    QTest::mouseClick(shown.other, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!shown.popover.isVisible());
}

void TestSpriteProperties::escapeHides()
{
    Shown shown;
    // The pop-over must be exposed before keys can be delivered to its children.
    QVERIFY(QTest::qWaitForWindowExposed(&shown.popover));
    QSignalSpy spy(&shown.popover, &SpritePropertiesPopover::spriteEdited);
    for (const char *name : {"name", "startFrame", "mirror"}) {
        // The pop-over is shown again on each pass because the previous Escape hid it, one pass
        // each for a line edit, a spin box and a check box.
        shown.popover.showFor(makeSprite(), QPoint(200, 150), QPoint(180, 150));
        QWidget *focus = shown.popover.findChild<QWidget *>(name);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY2(!shown.popover.isVisible(), name);
    }
    shown.popover.showFor(makeSprite(), QPoint(200, 150), QPoint(180, 150));
    QTest::keyClick(&shown.popover, Qt::Key_Escape);
    QVERIFY(!shown.popover.isVisible());
    // Hiding with Escape commits nothing, not even the line edit that held focus.
    QCOMPARE(spy.count(), 0);
}

LUMIVEX_TEST_MAIN(TestSpriteProperties)

} // namespace tst_spriteproperties

#include "tst_spriteproperties.moc"
