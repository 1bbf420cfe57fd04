/*
 * Tests the colour-editing widgets. RgbEditor maps each 0-255 channel to one of eight slider
 * levels and back. ColourEditor wraps the three sliders with confirm and cancel buttons and a
 * priority checkbox, and emits colourChanged only when the user confirms. ChannelSlider and
 * AreaFill are checked through the pixels they paint. Sliders and buttons are found by object name
 * or button text through the helpers below, so renaming a child or changing a button's text breaks
 * these lookups.
 */
#include "widgets/areafill.h"
#include "widgets/channelslider.h"
#include "widgets/coloureditor.h"
#include "widgets/rgbeditor.h"

#include "model/palette.h"
#include "tests/testmain.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace tst_colourwidgets {

namespace {

// Returns null when no child has that name, and the callers dereference it at once.
QSlider *slider(QWidget *editor, const char *name)
{
    return editor->findChild<QSlider *>(QString::fromLatin1(name));
}

// Matches the visible button text exactly and returns the first match in findChildren order, or
// null.
QPushButton *button(QWidget *editor, const QString &text)
{
    for (QPushButton *candidate : editor->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

QPushButton *okButton(QWidget *editor)
{
    return button(editor, QStringLiteral("✓"));
}

QPushButton *cancelButton(QWidget *editor)
{
    return button(editor, QStringLiteral("⨉"));
}

// The three slider positions in red, green, blue order, which is the order the tests use for level
// lists.
QList<int> levels(QWidget *editor)
{
    return {slider(editor, "redSlider")->value(), slider(editor, "greenSlider")->value(),
            slider(editor, "blueSlider")->value()};
}

} // namespace

class TestColourWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levelConversion_data();
    void levelConversion();
    void rgbEditorMovesSlidersToLevels();
    void rgbEditorEmitsOncePerMovedSlider();
    void rgbEditorGradientsFollowColour();
    void okEnabledRule();
    void okEnabledStaysForTransparentEntry();
    void okConfirmsNewColour();
    void cancelRestoresConfirmedColour();
    void darkenAndLighten_data();
    void darkenAndLighten();
    void confirmedColourIsWhatSlidersShow_data();
    void confirmedColourIsWhatSlidersShow();
    void channelSliderHandleColours();
    void areaFillShowsColour();
};

void TestColourWidgets::levelConversion_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("level");
    QTest::newRow("0") << 0 << 0;
    // Each row pairs a channel value with its expected level. Levels change at 37, 73, 110, 146,
    // 183, 219 and 255, the same values the level expansion gives, so each expanded value maps
    // back to its own level.
    QTest::newRow("36") << 36 << 0;
    QTest::newRow("37") << 37 << 1;
    QTest::newRow("72") << 72 << 1;
    QTest::newRow("73") << 73 << 2;
    QTest::newRow("110") << 110 << 3;
    QTest::newRow("145") << 145 << 3;
    QTest::newRow("146") << 146 << 4;
    QTest::newRow("183") << 183 << 5;
    QTest::newRow("218") << 218 << 5;
    QTest::newRow("219") << 219 << 6;
    QTest::newRow("254") << 254 << 6;
    QTest::newRow("255") << 255 << 7;
}

void TestColourWidgets::levelConversion()
{
    QFETCH(int, value);
    QFETCH(int, level);
    QCOMPARE(RgbEditor::channelLevel(value), level);
    // Every level expands to the value the palette gives it.
    const int expanded[] = {0, 37, 73, 110, 146, 183, 219, 255};
    // level comes from the data table and lies in 0 to 7, so indexing the eight-entry array is in
    // range.
    QCOMPARE(RgbEditor::levelValue(level), expanded[level]);
    QCOMPARE(RgbEditor::channelLevel(RgbEditor::levelValue(level)), level);
}

void TestColourWidgets::rgbEditorMovesSlidersToLevels()
{
    RgbEditor editor;
    editor.setColour(QColor(146, 37, 255));
    // 146, 37 and 255 are expanded level values, so they land exactly on levels 4, 1 and 7 with
    // sliders running 0 to 7.
    QCOMPARE(levels(&editor), QList<int>({4, 1, 7}));
    QCOMPARE(editor.findChild<QSlider *>("redSlider")->maximum(), 7);

    QSignalSpy changed(&editor, &RgbEditor::colourChanged);
    slider(&editor, "redSlider")->setValue(5);
    QCOMPARE(changed.count(), 1);
    // Level 5 expands to 183; the other channels keep their loaded values.
    QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(183, 37, 255));
    QCOMPARE(editor.colour(), QColor(183, 37, 255));
}

void TestColourWidgets::rgbEditorEmitsOncePerMovedSlider()
{
    RgbEditor editor;
    QSignalSpy changed(&editor, &RgbEditor::colourChanged);
    editor.setColour(QColor(200, 100, 50));
    QCOMPARE(levels(&editor), QList<int>({5, 2, 1}));
    // Each of the three sliders moves, so three signals follow, and the colour snaps to the
    // expanded levels: 200 becomes 183, 100 becomes 73 and 50 becomes 37.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().at(0).value<QColor>(), QColor(183, 73, 37));
    QCOMPARE(editor.colour(), QColor(183, 73, 37));

    changed.clear();
    editor.setColour(QColor(200, 100, 50));
    QCOMPARE(changed.count(), 0);
    // Loading the same colour again leaves every slider on its level, so nothing is emitted, and
    // colour() returns the exact unsnapped value that was loaded.
    QCOMPARE(editor.colour(), QColor(200, 100, 50));
}

void TestColourWidgets::rgbEditorGradientsFollowColour()
{
    RgbEditor editor;
    editor.setColour(QColor(146, 37, 255));
    auto *red = editor.findChild<ChannelSlider *>("redSlider");
    auto *green = editor.findChild<ChannelSlider *>("greenSlider");
    auto *blue = editor.findChild<ChannelSlider *>("blueSlider");
    // Each slider's gradient runs its own channel from 0 to 255 while holding the other two at the
    // current colour.
    QCOMPARE(red->gradientStart(), QColor(0, 37, 255));
    QCOMPARE(red->gradientEnd(), QColor(255, 37, 255));
    QCOMPARE(green->gradientStart(), QColor(146, 0, 255));
    QCOMPARE(blue->gradientEnd(), QColor(146, 37, 255));
    QCOMPARE(red->channelColour(), QColor(0xdd, 0x33, 0x33));
    QCOMPARE(green->channelColour(), QColor(0x33, 0xdd, 0x33));
    QCOMPARE(blue->channelColour(), QColor(0x33, 0x33, 0xdd));
}

void TestColourWidgets::okEnabledRule()
{
    ColourEditor editor;
    // With no colour loaded, both OK and the priority checkbox start disabled.
    QCOMPARE(okButton(&editor)->isEnabled(), false);
    auto *priority = editor.findChild<QCheckBox *>();
    QCOMPARE(priority->isEnabled(), false);

    editor.setColour(QColor(146, 37, 255), false);
    QCOMPARE(editor.oldColour(), QColor(146, 37, 255));
    QCOMPARE(editor.newColour(), QColor(146, 37, 255));
    QVERIFY(priority->isEnabled());
    QCOMPARE(okButton(&editor)->isEnabled(), false);

    // OK turns on when the sliders' colour differs from the loaded one, and off again when it is
    // moved back (level 1 is 37 again).
    slider(&editor, "greenSlider")->setValue(3);
    QCOMPARE(editor.newColour(), QColor(146, 110, 255));
    QCOMPARE(okButton(&editor)->isEnabled(), true);
    slider(&editor, "greenSlider")->setValue(1);
    QCOMPARE(okButton(&editor)->isEnabled(), false);

    // Changing the priority from its loaded value also enables OK, even with an unchanged colour.
    priority->setChecked(true);
    QCOMPARE(okButton(&editor)->isEnabled(), true);
    priority->setChecked(false);
    QCOMPARE(okButton(&editor)->isEnabled(), false);
}

void TestColourWidgets::okEnabledStaysForTransparentEntry()
{
    ColourEditor editor;
    // The loaded colour is fully transparent.
    editor.setColour(QColor(0, 0, 0, 0), false);
    QCOMPARE(okButton(&editor)->isEnabled(), false);
    slider(&editor, "redSlider")->setValue(2);
    slider(&editor, "redSlider")->setValue(0);
    // The sliders make opaque colours, which differ from the loaded one.
    QCOMPARE(okButton(&editor)->isEnabled(), true);
}

void TestColourWidgets::okConfirmsNewColour()
{
    ColourEditor editor;
    editor.setColour(QColor(0, 0, 0), false);
    QSignalSpy changed(&editor, &ColourEditor::colourChanged);
    // Confirming sends both the sliders' colour and the priority flag, then makes the confirmed
    // colour the new old colour.
    slider(&editor, "blueSlider")->setValue(6);
    editor.findChild<QCheckBox *>()->setChecked(true);
    okButton(&editor)->click();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(0, 0, 219));
    QCOMPARE(changed.at(0).at(1).toBool(), true);
    QCOMPARE(editor.oldColour(), QColor(0, 0, 219));
}

void TestColourWidgets::cancelRestoresConfirmedColour()
{
    ColourEditor editor;
    // Loaded with priority on; red is then confirmed at level 7, so 255, 73, 73 becomes the colour
    // that cancel restores.
    editor.setColour(QColor(73, 73, 73), true);
    slider(&editor, "redSlider")->setValue(7);
    okButton(&editor)->click();
    slider(&editor, "greenSlider")->setValue(0);
    editor.findChild<QCheckBox *>()->setChecked(false);

    QList<int> levelsAtCancel;
    bool priorityAtCancel = false;
    // The slot reads the editor while cancelled is being emitted, which shows the state that
    // listeners see at that moment.
    connect(&editor, &ColourEditor::cancelled, this, [&] {
        levelsAtCancel = levels(&editor);
        priorityAtCancel = editor.isPriorityChecked();
    });
    cancelButton(&editor)->click();
    // Restored before the signal: the confirmed colour, the loaded priority.
    QCOMPARE(levelsAtCancel, QList<int>({7, 2, 2}));
    QCOMPARE(priorityAtCancel, true);
    QCOMPARE(editor.newColour(), QColor(255, 73, 73));
    QCOMPARE(editor.isOkEnabled(), false);
}

void TestColourWidgets::darkenAndLighten_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("darken");
    QTest::addColumn<QColor>("expected");
    // Darkening or lightening moves every channel one level: 255 (level 7) drops to 219, and 146
    // (level 4) drops to 110 or rises to 183. Levels 0 and 7 stay put at their ends.
    QTest::newRow("darken white") << QColor(255, 255, 255) << true << QColor(219, 219, 219);
    QTest::newRow("darken black") << QColor(0, 0, 0) << true << QColor(0, 0, 0);
    QTest::newRow("lighten white") << QColor(255, 255, 255) << false << QColor(255, 255, 255);
    QTest::newRow("darken red") << QColor(146, 0, 0) << true << QColor(110, 0, 0);
    QTest::newRow("lighten red") << QColor(146, 0, 0) << false << QColor(183, 0, 0);
    QTest::newRow("lighten grey") << QColor(110, 110, 110) << false << QColor(146, 146, 146);
}

void TestColourWidgets::darkenAndLighten()
{
    QFETCH(QColor, colour);
    QFETCH(bool, darken);
    QFETCH(QColor, expected);
    ColourEditor editor;
    editor.setColour(colour, false);
    QSignalSpy changed(&editor, &ColourEditor::colourChanged);
    if (darken)
        editor.darken();
    else
        editor.lighten();
    QCOMPARE(editor.newColour(), expected);
    // OK follows whether the step changed the colour, so it stays off for black darkened or white
    // lightened.
    QCOMPARE(editor.isOkEnabled(), expected != colour);
    // Nothing leaves the editor until the user confirms.
    QCOMPARE(changed.count(), 0);
}

void TestColourWidgets::confirmedColourIsWhatSlidersShow_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("action");
    QTest::newRow("darken white") << QColor(255, 255, 255) << 0;
    QTest::newRow("darken light grey") << QColor(219, 219, 219) << 0;
    QTest::newRow("lighten dark blue") << QColor(0, 0, 73) << 1;
    QTest::newRow("lighten mixed") << QColor(183, 73, 146) << 1;
    QTest::newRow("darken mixed") << QColor(255, 183, 219) << 0;
    // Checking priority enables OK without moving any slider, so an off-grid colour is confirmed
    // at whatever levels the sliders settled on.
    QTest::newRow("off-grid colour") << QColor(250, 100, 30) << 2;
}

void TestColourWidgets::confirmedColourIsWhatSlidersShow()
{
    QFETCH(QColor, colour);
    QFETCH(int, action);
    ColourEditor editor;
    Palette palette;
    // The palette stores entry 0 from the confirmation, so the value read back is the one the
    // palette kept.
    connect(&editor, &ColourEditor::colourChanged, &palette,
            [&palette](QColor confirmed, bool priority) { palette.setColour(0, confirmed, priority); });
    editor.setColour(colour, false);
    if (action == 0)
        editor.darken();
    else if (action == 1)
        editor.lighten();
    else
        editor.findChild<QCheckBox *>()->setChecked(true);
    const QList<int> shown = levels(&editor);
    okButton(&editor)->click();
    const QColor stored = palette.colour(0);
    // Only levels are compared, because the stored value may be an expanded or adjusted value of
    // the levels shown.
    QCOMPARE(QList<int>({RgbEditor::channelLevel(stored.red()), RgbEditor::channelLevel(stored.green()),
                         RgbEditor::channelLevel(stored.blue())}),
             shown);
    QCOMPARE(editor.oldColour(), stored);
}

void TestColourWidgets::channelSliderHandleColours()
{
    // The constructor colour is the handle fill. A white gradient on both ends keeps the groove
    // from matching that fill during the scan below.
    ChannelSlider slider(QColor(0xdd, 0x33, 0x33));
    slider.setRange(0, 7);
    slider.setValue(0);
    slider.resize(200, 18);
    slider.setGradient(Qt::white, Qt::white);
    const QImage enabled = slider.grab().toImage();
    slider.setEnabled(false);
    const QImage disabled = slider.grab().toImage();

    // The handle sits at the left end for value 0; its centre is the fill.
    const int y = 9;
    QPoint centre(-1, y);
    // Scans row 9 from the left for the first pixel in the fill colour. The handle sits at the
    // left end for value 0, so the first 40 pixels are enough.
    for (int x = 0; x < 40; ++x) {
        if (enabled.pixelColor(x, y) == QColor(0xdd, 0x33, 0x33)) {
            centre.setX(x);
            break;
        }
    }
    QVERIFY(centre.x() >= 0);
    // When disabled, the same pixel takes the palette's disabled button colour.
    QCOMPARE(disabled.pixelColor(centre), slider.palette().color(QPalette::Disabled, QPalette::Button));
}

void TestColourWidgets::areaFillShowsColour()
{
    AreaFill fill;
    // Before any setColour, the reported colour is the widget's window colour.
    QCOMPARE(fill.colour(), fill.palette().color(QPalette::Window));
    fill.resize(20, 10);
    fill.setColour(QColor(37, 146, 219));
    QCOMPARE(fill.grab().toImage().pixelColor(10, 5), QColor(37, 146, 219));
    fill.setColour(QColor(255, 0, 0, 0));
    // The colour's alpha is 0, so a fully transparent colour paints black rather than its RGB.
    QCOMPARE(fill.grab().toImage().pixelColor(10, 5), QColor(0, 0, 0));
}

LUMIVEX_TEST_MAIN(TestColourWidgets)

} // namespace tst_colourwidgets

#include "tst_colourwidgets.moc"
