/*
 * Drives the palette editor window through its grid, colour editor and buttons, and checks what
 * lands in the palette and on the undo stack. The fixture makes a project with two palettes, shows
 * the first one in a window, and routes every palette's recorded edits to one shared stack.
 * Expected raw words are computed by the helper `stored`, so they pass through the same snapping
 * as the palette itself. `init` and `cleanup` swap the undo clock for the test's own `_now`, which
 * a test moves forward between its set-up edits and the edit under test.
 */
#include "editors/pixel/palettewindow.h"

#include "history/editrecorder.h"
#include "history/undoclock.h"
#include "model/palette.h"
#include "model/project.h"
#include "tests/testmain.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace tst_palettewindow {

namespace {

struct PaletteWindowFixture
{
    // The lambda returns the one stack whatever palette id it is given. Members are built in
    // declaration order, so `project` and `stack` already exist when `recorder` is constructed.
    PaletteWindowFixture()
        : recorder(&project, [this](const QUuid &) { return &stack; })
    {
        // Tests on this palette expect its untouched entries to read as `stored(Qt::black)`.
        palette = project.createPalette(BlankPalette, QStringLiteral("Colours"));
        other = project.createPalette(DefaultPalette, QStringLiteral("Next"));
        window.setPalette(palette);
        window.resize(320, 600);
        window.show();
    }

    // A drag across the grid from one entry to another, as the user selects a range.
    void select(int first, int last)
    {
        PaletteGrid *grid = window.grid();
        // Grid cells are 16 pixels wide in 16 columns, and the press goes to the cell's centre;
        // entry 20 maps to (4*16+8, 1*16+8) = (72, 24).
        const auto centre = [](int index) { return QPoint(index % 16 * 16 + 8, index / 16 * 16 + 8); };
        QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, centre(first));
        // The move is built by hand so that it carries the left button as held, as a drag does,
        // between the press and the release.
        QMouseEvent move(QEvent::MouseMove, centre(last), grid->mapToGlobal(centre(last)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
        QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, centre(last));
    }

    void confirm(const QColor &colour)
    {
        window.editor()->applyColour(colour);
        // Looks for the editor's button labelled ✓; if more than one matches, the last one found
        // is clicked.
        QPushButton *ok = nullptr;
        for (QPushButton *button : window.editor()->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("✓"))
                ok = button;
        QVERIFY(ok && ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    Project project;
    QUndoStack stack;
    EditRecorder recorder;
    // The palettes belong to `project`; a `QPointer` becomes null if one is deleted.
    QPointer<Palette> palette;
    QPointer<Palette> other;
    PaletteWindow window;
};

// What the palette stores for a colour, so expectations follow its snapping.
ushort stored(const QColor &colour)
{
    // Entry 0 of a fresh palette is written without priority, so the returned word carries only
    // the colour bits the palette keeps.
    Palette reference;
    reference.setColour(0, colour, false);
    return reference.raw(0);
}

} // namespace

class TestPaletteWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void placeholderAndTitle();
    void selectionEnablesButtons();
    void confirmedColourFillsRangeAsOneStep();
    void gradientValuesAndOneUndoStep();
    void gradientKeepsItsEnds();
    void gradientThatChangesNothing_data();
    void gradientThatChangesNothing();
    void switchingPaletteReloadsEditor();
    void transparentEntryIsOneUndoStep();

private:
    // Milliseconds on the fake undo clock; tests add 1000 to it to put later edits at a later
    // time.
    qint64 _now = 1700000000000;
};

void TestPaletteWindow::init()
{
    UndoClock::setSource([this] { return _now; });
}

void TestPaletteWindow::cleanup()
{
    // An empty source hands the undo clock back to its default time.
    UndoClock::setSource({});
}

void TestPaletteWindow::placeholderAndTitle()
{
    PaletteWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Palette Editor"));
    QVERIFY(!window.isActive());
    const auto labels = window.findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel *label) { return label->text() == QStringLiteral("No palette selected"); }));
    QVERIFY(!window.allowedAreas().testFlag(Qt::TopDockWidgetArea));

    Palette palette;
    palette.setName(QStringLiteral("Sky"));
    window.setPalette(&palette);
    QVERIFY(window.isActive());
    QCOMPARE(window.windowTitle(), QStringLiteral("Palette: Sky"));
    QVERIFY(window.grid()->isEnabled());
    palette.setName(QStringLiteral("Sea"));
    // The title keeps the name the palette had when it was set, so renaming afterwards leaves
    // "Sky".
    QCOMPARE(window.windowTitle(), QStringLiteral("Palette: Sky"));

    window.setPalette(nullptr);
    QVERIFY(!window.isActive());
    QCOMPARE(window.windowTitle(), QStringLiteral("Palette Editor"));
    QVERIFY(!window.grid()->isEnabled());
    QVERIFY(!window.editor()->isEnabled());
}

void TestPaletteWindow::selectionEnablesButtons()
{
    PaletteWindowFixture f;
    QVERIFY(!f.window.darkenButton()->isEnabled());
    QVERIFY(!f.window.gradientButton()->isEnabled());

    f.select(12, 12);
    QVERIFY(f.window.darkenButton()->isEnabled());
    QVERIFY(f.window.lightenButton()->isEnabled());
    QVERIFY(!f.window.gradientButton()->isEnabled());

    f.select(20, 10);
    QCOMPARE(f.window.grid()->first(), 10);
    QCOMPARE(f.window.grid()->last(), 20);
    QVERIFY(f.window.gradientButton()->isEnabled());
}

void TestPaletteWindow::confirmedColourFillsRangeAsOneStep()
{
    PaletteWindowFixture f;
    f.palette->setColour(5, QColor(0, 0, 255), false);
    f.stack.clear();
    f.select(4, 6);
    QSignalSpy changed(&f.window, &PaletteWindow::paletteChanged);

    const QColor colour(255, 0, 0);
    // The editor's first checkbox is ticked before confirming, so each entry in 4..6 should get
    // priority.
    f.window.editor()->findChild<QCheckBox *>()->setChecked(true);
    f.confirm(colour);
    QCOMPARE(changed.count(), 1);
    for (int index = 4; index <= 6; ++index) {
        // Bit 0x80 is masked out because priority is checked on its own line below.
        QCOMPARE(f.palette->raw(index) & 0xff7f, stored(colour));
        QVERIFY(f.palette->priority(index));
    }
    QCOMPARE(f.palette->raw(3), stored(Qt::black));
    QCOMPARE(f.palette->raw(7), stored(Qt::black));

    QCOMPARE(f.stack.count(), 1);
    QCOMPARE(f.stack.text(0), QStringLiteral("Colour"));
    f.stack.undo();
    QCOMPARE(f.palette->raw(4), stored(Qt::black));
    QCOMPARE(f.palette->raw(5), stored(Qt::blue));
    QCOMPARE(f.palette->raw(6), stored(Qt::black));
    f.stack.redo();
    QVERIFY(f.palette->priority(5));
}

void TestPaletteWindow::gradientValuesAndOneUndoStep()
{
    PaletteWindowFixture f;
    f.palette->setColour(7, Qt::white, false);
    f.palette->setColour(3, QColor(0, 255, 0), true);   // keeps its priority flag
    _now += 1000;
    const int stepsBefore = f.stack.count();
    QList<ushort> before;
    for (int index = 0; index < 8; ++index)
        before << f.palette->raw(index);

    f.select(0, 7);
    // Gradient and the other palette buttons act on the press alone, with no release.
    QTest::mousePress(f.window.gradientButton(), Qt::LeftButton);

    // 255 / 7 = 36 per channel, truncated.
    for (int i = 1; i < 7; ++i)
        QCOMPARE(f.palette->raw(i) & 0xff7f, stored(QColor(36 * i, 36 * i, 36 * i)));
    // Entry 3 gets 36*3 = 108 grey and keeps the priority it was given before the gradient.
    QCOMPARE(f.palette->raw(3) & 0xff7f, stored(QColor(108, 108, 108)));
    QVERIFY(f.palette->priority(3));
    QCOMPARE(f.palette->raw(0), before[0]);
    QCOMPARE(f.palette->raw(7), before[7]);

    // Six entries written at once merge into one "Colour" step.
    QCOMPARE(f.stack.count(), stepsBefore + 1);
    f.stack.undo();
    for (int index = 0; index < 8; ++index)
        QCOMPARE(f.palette->raw(index), before[index]);
}

// Over 200 entries the step is 1 a channel, so the colour the steps would give
// the last entry (200, 200, 200) is not the end colour: the ends must stay.
void TestPaletteWindow::gradientKeepsItsEnds()
{
    PaletteWindowFixture f;
    f.palette->setColour(200, Qt::white, false);
    const ushort first = f.palette->raw(0);
    const ushort last = f.palette->raw(200);
    // A precondition: stored white must differ from stored (200, 200, 200), or the test could not
    // tell whether the end was kept.
    QVERIFY(last != stored(QColor(200, 200, 200)));
    f.select(0, 200);
    QTest::mousePress(f.window.gradientButton(), Qt::LeftButton);
    // 255 / 200 truncates to 1, so entry 199 becomes 199 grey.
    QCOMPARE(f.palette->raw(199) & 0xff7f, stored(QColor(199, 199, 199)));
    QCOMPARE(f.palette->raw(0), first);
    QCOMPARE(f.palette->raw(200), last);
}

void TestPaletteWindow::gradientThatChangesNothing_data()
{
    QTest::addColumn<int>("last");
    QTest::addColumn<QColor>("end");
    // With both ends black nothing changes; with a range of 0..1 there is no entry between the
    // ends, so the check loop runs zero times.
    QTest::newRow("equal end colours") << 9 << QColor(Qt::black);
    QTest::newRow("range of two entries") << 1 << QColor(Qt::white);
}

void TestPaletteWindow::gradientThatChangesNothing()
{
    QFETCH(int, last);
    QFETCH(QColor, end);
    PaletteWindowFixture f;
    f.palette->setColour(last, end, false);
    f.palette->setColour(0, end, false);
    const int steps = f.stack.count();
    f.select(0, last);
    QTest::mousePress(f.window.gradientButton(), Qt::LeftButton);
    // The set-up writes are counted first, so only a step added by the gradient would raise the
    // count.
    QCOMPARE(f.stack.count(), steps);
    for (int index = 1; index < last; ++index)
        QCOMPARE(f.palette->raw(index), stored(Qt::black));
}

void TestPaletteWindow::switchingPaletteReloadsEditor()
{
    PaletteWindowFixture f;
    f.palette->setColour(2, QColor(255, 0, 0), false);
    f.select(2, 2);
    QCOMPARE(f.window.editor()->oldColour(), f.palette->colour(2));

    // Switching palettes reloads the editor from entry 2 of `other`, while the grid selection is
    // kept.
    f.window.setPalette(f.other);
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Palette: Next"));
    QCOMPARE(f.window.editor()->oldColour(), f.other->colour(2));
    QCOMPARE(f.window.editor()->isPriorityChecked(), f.other->priority(2));

    const ushort first = f.palette->raw(2);
    f.confirm(QColor(0, 0, 255));
    QCOMPARE(f.other->raw(2), stored(Qt::blue));
    // The confirmed colour goes only to the palette now shown; the first one is left untouched.
    QCOMPARE(f.palette->raw(2), first);
}

void TestPaletteWindow::transparentEntryIsOneUndoStep()
{
    PaletteWindowFixture f;
    f.palette->setColour(12, QColor(255, 0, 0), true);
    _now += 1000;
    QList<ushort> words;
    for (int index = 0; index < Palette::ColourCount; ++index)
        words << f.palette->raw(index);
    const int steps = f.stack.count();
    QCheckBox *box = f.window.transparentBox();
    // The box stays disabled until an entry is selected.
    QVERIFY(!box->isEnabled());

    f.select(9, 9);
    QVERIFY(box->isEnabled());
    QVERIFY(!box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(f.palette->transparencyIndex(), 9);
    QCOMPARE(f.stack.count(), steps + 1);
    QCOMPARE(f.stack.undoText(), QStringLiteral("Transparency"));

    // Another entry: the box shows that it is not the transparent one.
    f.select(12, 14);
    // The range starts at 12 and entry 9 is the transparent one, so the box shows unticked;
    // ticking it makes the range's first entry, 12, the transparent one.
    QVERIFY(!box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(f.palette->transparencyIndex(), 12);
    // Entry 12 had a red colour with priority, yet the transparent entry reports an alpha of 0.
    QCOMPARE(f.palette->colour(12).alpha(), 0);
    QCOMPARE(f.stack.count(), steps + 2);

    f.stack.undo();
    QCOMPARE(f.palette->transparencyIndex(), 9);
    QVERIFY(!box->isChecked());
    f.stack.undo();
    QCOMPARE(f.palette->transparencyIndex(), -1);
    QCOMPARE(f.stack.count(), steps + 2);   // undo records nothing new
    for (int index = 0; index < Palette::ColourCount; ++index)
        QCOMPARE(f.palette->raw(index), words[index]);

    f.stack.redo();
    f.stack.redo();
    QCOMPARE(f.palette->transparencyIndex(), 12);
    // After both redos, entry 12 is transparent again and the box follows it.
    QVERIFY(box->isChecked());

    // Unticking clears it, as one more step.
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(f.palette->transparencyIndex(), -1);
    QCOMPARE(f.stack.count(), steps + 3);
    f.stack.undo();
    QCOMPARE(f.palette->transparencyIndex(), 12);
}

LUMIVEX_TEST_MAIN(TestPaletteWindow)

} // namespace tst_palettewindow

#include "tst_palettewindow.moc"
