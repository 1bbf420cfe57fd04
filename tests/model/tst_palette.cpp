/*
 * Exercises Palette, whose 256 entries each hold a 16-bit word that expands to a colour and a
 * priority flag, and PaletteMatcher, which must pick the same nearest entry as
 * Palette::nearestIndex. The tests pin down the word layout and its expansion levels, how
 * snapColour rounds arbitrary colours, and which calls emit colourChanged, colourEdited or
 * nameChanged. loadRaw and setDefaultColours stay silent, setRaw only announces, and setColour and
 * fill both announce and record an edit.
 */
#include "model/palette.h"
#include "tests/testmain.h"

#include <QSignalSpy>
#include <QtTest>

namespace tst_palette {

class TestPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newPalette();
    void expansion_data();
    void expansion();
    void transparentEntry();
    void snap_data();
    void snap();
    void setColourWorkedExample();
    void setColourOwnColourIsNoChange();
    void setColourPriorityOnly();
    void blackOnNewPaletteIsNoChange();
    void fillEmitsPerChangedEntry();
    void setRawAnnouncesWithoutEdit();
    void loadRawIsSilent();
    void nearestIndex();
    void matcherAgrees_data();
    void matcherAgrees();
    void defaultColours_data();
    void defaultColours();
    void copyColoursCopiesWordsOnly();
    void setName();
};

// Each new Palette gets its own non-null id and starts as 256 zero words shown as opaque black,
// with no transparent entry (-1).
void TestPalette::newPalette()
{
    Palette palette;
    Palette other;
    QVERIFY(!palette.id().isNull());
    QVERIFY(palette.id() != other.id());
    QCOMPARE(palette.name(), QStringLiteral("untitled"));
    QCOMPARE(palette.transparencyIndex(), -1);
    for (int i = 0; i < Palette::ColourCount; ++i) {
        QCOMPARE(palette.raw(i), ushort(0));
        QCOMPARE(palette.colour(i), QColor(0, 0, 0));
        QCOMPARE(palette.colour(i).alpha(), 255);
    }
    QCOMPARE(palette.colours().size(), 256);
    QCOMPARE(palette.colourTable(), QList<QRgb>(256, qRgb(0, 0, 0)));
}

// These rows give the layout: red in bits 15-13, green in bits 12-10, blue in bits 9-8 with bit 0
// as its lowest bit, priority in bit 7, bits 6-1 unused. Levels 0 to 7 show as 0, 37, 73, 110,
// 146, 183, 219, 255; 0x0201 has blue bits 10 and 1, level 5, so 183.
void TestPalette::expansion_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("priority");

    QTest::newRow("all bits") << 0xFFFF << QColor(255, 255, 255) << true;
    // Only unused bits are set: black, no priority, yet raw still returns the whole word.
    QTest::newRow("unused bits ignored") << 0x007E << QColor(0, 0, 0) << false;
    QTest::newRow("blue level 3") << 0x0101 << QColor(0, 0, 110) << false;
    QTest::newRow("blue level 5") << 0x0201 << QColor(0, 0, 183) << false;
    QTest::newRow("blue level 7") << 0x0301 << QColor(0, 0, 255) << false;
    QTest::newRow("blue level 1") << 0x0001 << QColor(0, 0, 37) << false;
    QTest::newRow("green 7") << 0x1C00 << QColor(0, 255, 0) << false;
    QTest::newRow("red 1") << 0x2000 << QColor(37, 0, 0) << false;
    QTest::newRow("red 2") << 0x4000 << QColor(73, 0, 0) << false;
    QTest::newRow("red 3") << 0x6000 << QColor(110, 0, 0) << false;
    QTest::newRow("red 4") << 0x8000 << QColor(146, 0, 0) << false;
    QTest::newRow("red 5") << 0xA000 << QColor(183, 0, 0) << false;
    QTest::newRow("red 6") << 0xC000 << QColor(219, 0, 0) << false;
    QTest::newRow("red 7 with priority") << 0xE080 << QColor(255, 0, 0) << true;
}

void TestPalette::expansion()
{
    QFETCH(int, word);
    QFETCH(QColor, colour);
    QFETCH(bool, priority);
    Palette palette;
    palette.loadRaw(7, ushort(word));
    QCOMPARE(palette.raw(7), ushort(word));
    QCOMPARE(palette.colour(7), colour);
    QCOMPARE(palette.priority(7), priority);
    QCOMPARE(palette.colourTable().at(7), colour.rgba());
    QCOMPARE(palette.colours().at(7), colour);
}

// The transparent entry has alpha 0 in colour and colours, while colourTable keeps every entry
// opaque, so only the RGB parts agree. An index outside 0-255 is stored as given but makes no
// entry transparent.
void TestPalette::transparentEntry()
{
    Palette palette;
    palette.setDefaultColours();
    palette.setTransparencyIndex(5);
    QCOMPARE(palette.colour(5).alpha(), 0);
    QCOMPARE(palette.colour(5).rgb(), palette.colourTable().at(5));
    QCOMPARE(palette.colours().at(5).alpha(), 0);
    QCOMPARE(qAlpha(palette.colourTable().at(5)), 255);
    QCOMPARE(palette.colour(4).alpha(), 255);

    palette.setTransparencyIndex(300);
    QCOMPARE(palette.transparencyIndex(), 300);
    for (const QColor &colour : palette.colours())
        QCOMPARE(colour.alpha(), 255);
}

// Each channel goes to the nearest multiple of 16, a tie going down, and the top values go to 255:
// 73 lies 9 above 64 and 7 below 80, so it becomes 80.
void TestPalette::snap_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("snapped");

    QTest::newRow("0") << 0 << 0;
    QTest::newRow("8 ties down") << 8 << 0;
    QTest::newRow("9 goes up") << 9 << 16;
    QTest::newRow("24 ties down") << 24 << 16;
    QTest::newRow("37") << 37 << 32;
    QTest::newRow("73") << 73 << 80;
    QTest::newRow("219") << 219 << 224;
    QTest::newRow("247") << 247 << 240;
    QTest::newRow("248 goes to 255") << 248 << 255;
    QTest::newRow("255") << 255 << 255;
}

void TestPalette::snap()
{
    QFETCH(int, channel);
    QFETCH(int, snapped);
    QCOMPARE(Palette::snapColour(QColor(channel, 0, 0)), QColor(snapped, 0, 0));
    QCOMPARE(Palette::snapColour(QColor(0, channel, 0)), QColor(0, snapped, 0));
    // Alpha is dropped: a translucent input comes back opaque.
    const QColor translucent = Palette::snapColour(QColor(0, 0, channel, 10));
    QCOMPARE(translucent, QColor(0, 0, snapped));
    QCOMPARE(translucent.alpha(), 255);
}

// setColour snaps (100, 200, 30) to (96, 192, 32), and colourChanged reports that snapped colour,
// not the expanded one. The word 0x7881 holds red 3, green 6, blue 1 and priority, which colour(3)
// expands to (110, 219, 37). colourChanged comes before colourEdited, which carries the old word 0
// and the new word.
void TestPalette::setColourWorkedExample()
{
    Palette palette;
    QStringList events;
    connect(&palette, &Palette::colourChanged, this, [&](int index, QColor colour, bool priority) {
        events << QStringLiteral("changed %1 %2,%3,%4 %5")
                      .arg(index)
                      .arg(colour.red())
                      .arg(colour.green())
                      .arg(colour.blue())
                      .arg(priority);
    });
    connect(&palette, &Palette::colourEdited, this, [&](int index, ushort before, ushort after) {
        events << QStringLiteral("edited %1 %2 %3").arg(index).arg(before, 0, 16).arg(after, 0, 16);
    });

    palette.setColour(3, QColor(100, 200, 30), true);

    QCOMPARE(palette.raw(3), ushort(0x7881));
    QCOMPARE(events, QStringList({"changed 3 96,192,32 1", "edited 3 0 7881"}));
    QCOMPARE(palette.colour(3), QColor(110, 219, 37));
    QVERIFY(palette.priority(3));
}

void TestPalette::setColourOwnColourIsNoChange()
{
    // Every word that setColour can produce must survive a round trip through
    // its own colour, level 6 (219, which snaps to 224) included.
    Palette palette;
    QSignalSpy changed(&palette, &Palette::colourChanged);
    QSignalSpy edited(&palette, &Palette::colourEdited);
    // Every high byte with bits 0 and 7 in each combination covers each colour and priority
    // setColour can store, unused bits clear: 1024 words, none of which may emit.
    for (int high = 0; high < 256; ++high) {
        for (int low : {0x00, 0x01, 0x80, 0x81}) {
            const ushort word = ushort((high << 8) | low);
            palette.loadRaw(10, word);
            palette.setColour(10, palette.colour(10), palette.priority(10));
            QCOMPARE(palette.raw(10), word);
        }
    }
    QCOMPARE(changed.count(), 0);
    QCOMPARE(edited.count(), 0);
}

// A change of priority alone is still an edit; colourEdited's second and third arguments are the
// words before and after.
void TestPalette::setColourPriorityOnly()
{
    Palette palette;
    palette.loadRaw(0, 0x1C00);
    QSignalSpy edited(&palette, &Palette::colourEdited);
    palette.setColour(0, QColor(0, 255, 0), true);
    QCOMPARE(palette.raw(0), ushort(0x1C80));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(1).value<ushort>(), ushort(0x1C00));
    QCOMPARE(edited.at(0).at(2).value<ushort>(), ushort(0x1C80));
}

// A new palette is all zero words, so black without priority already matches and neither call
// emits anything.
void TestPalette::blackOnNewPaletteIsNoChange()
{
    Palette palette;
    QSignalSpy changed(&palette, &Palette::colourChanged);
    QSignalSpy edited(&palette, &Palette::colourEdited);
    palette.setColour(0, QColor(0, 0, 0), false);
    palette.fill(QColor(0, 0, 0), false);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(edited.count(), 0);
}

// Entry 200 already holds the red word, so fill changes the other 255 entries, one colourChanged
// and one colourEdited each, from entry 0 to entry 255.
void TestPalette::fillEmitsPerChangedEntry()
{
    Palette palette;
    palette.loadRaw(200, 0xE000);
    QSignalSpy changed(&palette, &Palette::colourChanged);
    QSignalSpy edited(&palette, &Palette::colourEdited);
    palette.fill(QColor(255, 0, 0), false);
    QCOMPARE(changed.count(), 255);
    QCOMPARE(edited.count(), 255);
    QCOMPARE(changed.first().at(0).toInt(), 0);
    QCOMPARE(changed.last().at(0).toInt(), 255);
    for (int i = 0; i < Palette::ColourCount; ++i)
        QCOMPARE(palette.raw(i), ushort(0xE000));
}

// setRaw emits colourChanged only when the word differs, with the expanded colour and priority,
// and never colourEdited.
void TestPalette::setRawAnnouncesWithoutEdit()
{
    Palette palette;
    palette.loadRaw(9, 0x1C00);
    QSignalSpy changed(&palette, &Palette::colourChanged);
    QSignalSpy edited(&palette, &Palette::colourEdited);

    palette.setRaw(9, 0x1C00);
    QCOMPARE(changed.count(), 0);

    palette.setRaw(9, 0xFF81);
    QCOMPARE(palette.raw(9), ushort(0xFF81));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 9);
    QCOMPARE(changed.at(0).at(1).value<QColor>(), QColor(255, 255, 255));
    QCOMPARE(changed.at(0).at(2).toBool(), true);
    QCOMPARE(edited.count(), 0);
}

void TestPalette::loadRawIsSilent()
{
    Palette palette;
    QSignalSpy changed(&palette, &Palette::colourChanged);
    palette.loadRaw(1, 0x7E7E);
    QCOMPARE(palette.raw(1), ushort(0x7E7E));
    QCOMPARE(changed.count(), 0);
}

void TestPalette::nearestIndex()
{
    Palette palette;
    palette.loadRaw(0, 0x2401);   // (37, 37, 37)
    // Entries 0 and 9 share a word, so a tie between them goes to the lower index.
    palette.loadRaw(9, 0x2401);
    QCOMPARE(palette.colour(9), QColor(37, 37, 37));

    QCOMPARE(palette.nearestIndex(QColor(37, 37, 37)), 0);
    QCOMPARE(palette.nearestIndex(QColor(40, 40, 40)), 0);

    // The transparent entry differs in alpha, so the exact match later wins;
    // for a mere nearest colour alpha plays no part.
    palette.setTransparencyIndex(0);
    QCOMPARE(palette.nearestIndex(QColor(37, 37, 37)), 9);
    QCOMPARE(palette.nearestIndex(QColor(40, 40, 40)), 0);

    Palette defaults;
    defaults.setDefaultColours();
    // Entry 0xE3 of the default colours is magenta (255, 0, 255), the nearest to (250, 5, 250).
    QCOMPARE(defaults.nearestIndex(QColor(250, 5, 250)), 0xE3);
    QCOMPARE(defaults.nearestIndex(QColor(255, 255, 255)), 0xFF);
    QCOMPARE(defaults.nearestIndex(QColor(1, 1, 1)), 0);
}

void TestPalette::matcherAgrees_data()
{
    QTest::addColumn<QList<ushort>>("words");
    QTest::addColumn<int>("transparencyIndex");

    QList<ushort> defaults;
    for (int i = 0; i < Palette::ColourCount; ++i)
        defaults << ushort((i << 8) | ((i & 3) ? 1 : 0));
    QTest::newRow("default colours") << defaults << -1;
    QTest::newRow("default colours, one transparent") << defaults << 0xE3;
    // All one colour: the transparent first entry loses only an exact match.
    QTest::newRow("one colour") << QList<ushort>(Palette::ColourCount, 0x2401) << 0;
    // A few colours, repeated, so that ties between equal distances decide.
    QList<ushort> sparse(Palette::ColourCount, 0);
    // A fixed seed and wrapping 32-bit arithmetic give the same words on every run; each word is
    // also copied to a second index so equal colours sit at several indices.
    quint32 state = 12345;
    for (int i = 0; i < Palette::ColourCount; i += 7) {
        state = state * 1103515245 + 12345;
        sparse[i] = ushort(state >> 8);
        sparse[(i * 3 + 1) % Palette::ColourCount] = sparse[i];
    }
    QTest::newRow("sparse with repeats") << sparse << 7;
}

// For every colour tried, the matcher built from the palette must return what nearestIndex returns
// for the same colour as a QColor, ties and the transparent entry included.
void TestPalette::matcherAgrees()
{
    QFETCH(QList<ushort>, words);
    QFETCH(int, transparencyIndex);
    Palette palette;
    for (int i = 0; i < Palette::ColourCount; ++i)
        palette.loadRaw(i, words.at(i));
    palette.setTransparencyIndex(transparencyIndex);

    // Every colour on a grid of 17 steps, and every colour an entry can show.
    QList<QRgb> colours;
    // Steps of 17 give 16 values per channel, 0 to 255, so 4096 grid colours.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17)
                colours << qRgb(r, g, b);
    Palette scratch;
    // Each high byte with bit 0 clear and set yields all 512 colours an entry can show, opaque
    // since scratch has no transparent entry.
    for (int word = 0; word < 0x10000; word += 0x100) {
        scratch.loadRaw(0, ushort(word));
        scratch.loadRaw(1, ushort(word | 1));
        colours << scratch.colourTable().mid(0, 2);
    }

    const PaletteMatcher matcher(palette);
    for (const QRgb colour : colours) {
        const int expected = palette.nearestIndex(QColor::fromRgb(colour));
        if (matcher.nearestIndex(colour) != expected)
            QFAIL(qPrintable(QString("%1: %2, not %3").arg(colour, 8, 16).arg(matcher.nearestIndex(colour)).arg(expected)));
    }
}

void TestPalette::defaultColours_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("word");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("0") << 0 << 0x0000 << QColor(0, 0, 0);
    QTest::newRow("1") << 1 << 0x0101 << QColor(0, 0, 110);
    QTest::newRow("2") << 2 << 0x0201 << QColor(0, 0, 183);
    QTest::newRow("3") << 3 << 0x0301 << QColor(0, 0, 255);
    QTest::newRow("4") << 4 << 0x0400 << QColor(0, 37, 0);
    QTest::newRow("magenta") << 0xE3 << 0xE301 << QColor(255, 0, 255);
    QTest::newRow("white") << 0xFF << 0xFF01 << QColor(255, 255, 255);
}

void TestPalette::defaultColours()
{
    QFETCH(int, index);
    QFETCH(int, word);
    QFETCH(QColor, colour);
    Palette palette;
    // The entry first holds 0xFFFF, so the test shows setDefaultColours overwrites it, clears
    // priority and emits no colourChanged.
    palette.loadRaw(index, 0xFFFF);
    QSignalSpy changed(&palette, &Palette::colourChanged);
    palette.setDefaultColours();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(palette.raw(index), ushort(word));
    QCOMPARE(palette.colour(index), colour);
    QVERIFY(!palette.priority(index));
}

// copyColours takes only the words, unused bits included, keeping name, id and transparency index
// and emitting nothing; a null source leaves the words as they were.
void TestPalette::copyColoursCopiesWordsOnly()
{
    Palette source;
    source.setDefaultColours();
    source.loadRaw(17, 0x7E7E);
    source.setName(QStringLiteral("Source"));
    source.setTransparencyIndex(3);

    Palette copy;
    copy.setName(QStringLiteral("Copy"));
    copy.setTransparencyIndex(7);
    const QUuid id = copy.id();
    QSignalSpy changed(&copy, &Palette::colourChanged);
    QSignalSpy named(&copy, &Palette::nameChanged);

    copy.copyColours(&source);
    for (int i = 0; i < Palette::ColourCount; ++i)
        QCOMPARE(copy.raw(i), source.raw(i));
    QCOMPARE(copy.name(), QStringLiteral("Copy"));
    QCOMPARE(copy.id(), id);
    QCOMPARE(copy.transparencyIndex(), 7);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(named.count(), 0);

    copy.copyColours(nullptr);
    QCOMPARE(copy.raw(17), ushort(0x7E7E));
}

// nameChanged fires only on a real change, so the starting name untitled and a repeated Sky are
// silent.
void TestPalette::setName()
{
    Palette palette;
    QSignalSpy named(&palette, &Palette::nameChanged);
    palette.setName(QStringLiteral("untitled"));
    QCOMPARE(named.count(), 0);
    palette.setName(QStringLiteral("Sky"));
    QCOMPARE(palette.name(), QStringLiteral("Sky"));
    QCOMPARE(named.count(), 1);
    QCOMPARE(named.at(0).at(0).toString(), QStringLiteral("Sky"));
    palette.setName(QStringLiteral("Sky"));
    QCOMPARE(named.count(), 1);
}

LUMIVEX_TEST_MAIN(TestPalette)

} // namespace tst_palette

#include "tst_palette.moc"
