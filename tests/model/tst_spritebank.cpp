/*
 * Tests a bank of 16×16 indexed sprites and the animations it owns: adding, clearing, moving,
 * copying, deleting and overwriting sprites, rendering them through a palette at 4-bit or 8-bit
 * depth, loading a whole bank image, and taking and restoring state snapshots. Most tests build
 * their bank with makeBank, which gives each sprite a distinct uniform fill, so order can read the
 * sprite sequence back from one pixel per sprite. recordSignals turns the bank's signals into
 * strings, so a test can compare the exact sequence of notifications that a single call emits.
 * Animation tests check that cell indexes are renumbered along with sprite moves and deletions.
 */
#include "model/palette.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "tests/testmain.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace tst_spritebank {

namespace {

// A bank of n sprites, sprite i filled with the value i + 1 (so a move or a
// deletion shows in the pixels).
std::unique_ptr<SpriteBank> makeBank(int n, Lumivex::Sprite depth = Lumivex::EightBit)
{
    // A new bank already holds one sprite (newBank checks this), so the loop adds only n - 1 more.
    // addSprite(false) emits no countChanged, as addSpriteKeepsPixelsAndTable shows, so building
    // the bank stays silent.
    auto bank = std::make_unique<SpriteBank>(depth);
    for (int i = 1; i < n; ++i)
        bank->addSprite(false);
    for (int i = 0; i < n; ++i) {
        // Filling with i + 1 keeps every sprite distinct from the 0 of a blank or cleared sprite;
        // makeBank(3) gives fills 1, 2 and 3.
        QImage sprite(16, 16, QImage::Format_Indexed8);
        sprite.fill(uint(i + 1));
        bank->setImage(i, sprite);
    }
    return bank;
}

// The fill value of every sprite, minus one, as the sprite order.
QList<int> order(const SpriteBank &bank)
{
    // Only pixel (7, 7) is read, which is enough for uniformly filled sprites; a blank sprite
    // reads 0 and so shows as -1, as addSpriteKeepsPixelsAndTable expects.
    QList<int> result;
    for (int i = 0; i < bank.count(); ++i)
        result << bank.spriteImage(i).pixelIndex(7, 7) - 1;
    return result;
}

std::unique_ptr<Palette> defaultPalette()
{
    auto palette = std::make_unique<Palette>();
    palette->setDefaultColours();
    return palette;
}

// Records every structural signal of a bank, in order, as text.
QStringList *recordSignals(SpriteBank *bank, QStringList *events)
{
    // Each lambda uses the bank as its context object, so the connections end with the bank; the
    // list behind events is captured by pointer and must live as long as signals can arrive.
    QObject::connect(bank, &SpriteBank::imageChanged, bank, [events](int i) { *events << QString("image %1").arg(i); });
    QObject::connect(bank, &SpriteBank::countChanged, bank, [events] { *events << "count"; });
    QObject::connect(bank, &SpriteBank::spriteSwapped, bank,
                     [events](int a, int b) { *events << QString("swapped %1 %2").arg(a).arg(b); });
    QObject::connect(bank, &SpriteBank::spriteMoved, bank,
                     [events](int a, int b) { *events << QString("moved %1 %2").arg(a).arg(b); });
    QObject::connect(bank, &SpriteBank::spriteDeleted, bank, [events](int i) { *events << QString("deleted %1").arg(i); });
    QObject::connect(bank, &SpriteBank::restored, bank, [events] { *events << "restored"; });
    QObject::connect(bank, &SpriteBank::animationsChanged, bank, [events] { *events << "animations"; });
    return events;
}

} // namespace

class TestSpriteBank : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newBank();
    void deleteOnlySprite();
    void moveSprite_data();
    void moveSprite();
    void copySprite();
    void deleteSpriteRenumbersAnimations();
    void addSpriteKeepsPixelsAndTable();
    void setImagePartialAndOutside();
    void renderSprite_data();
    void renderSprite();
    void renderSpriteOrientation();
    void spriteImagesDraw();
    void paletteLink();
    void setBankImage_data();
    void setBankImage();
    void foreignRowLength();
    void stateEquality();
    void snapshotAndRestore();
    void animations();
    void spriteAnimBasics();
    void spriteAnimRenderFrame();
};

// A fresh 4-bit bank has one blank sprite, no palette, no animations and a non-null id.
void TestSpriteBank::newBank()
{
    SpriteBank bank(Lumivex::FourBit);
    QCOMPARE(bank.count(), 1);
    QCOMPARE(bank.depth(), Lumivex::FourBit);
    // 227 is also the index that renderSprite_data expects to be see-through in an 8-bit bank.
    QCOMPARE(bank.transparencyIndex(), 227);
    // With a single sprite, offsets is a single zero byte.
    QCOMPARE(bank.offsets(), QByteArray(1, '\0'));
    QVERIFY(!bank.palette());
    QVERIFY(bank.animations().isEmpty());
    QVERIFY(!bank.id().isNull());
    const QImage image = bank.image();
    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(image.pixelIndex(x, y), 0);
}

// Deleting the only sprite clears it instead of removing it, so the bank never drops to zero
// sprites.
void TestSpriteBank::deleteOnlySprite()
{
    auto bank = makeBank(1);
    QStringList events;
    recordSignals(bank.get(), &events);
    bank->deleteSprite(0);
    QCOMPARE(bank->count(), 1);
    QCOMPARE(bank->spriteImage(0).pixelIndex(3, 3), 0);
    // The sprite stays but its pixels changed: views showing it must follow.
    QCOMPARE(events, QStringList{"image 0"});

    events.clear();
    // With one sprite, both 1 and -1 are out of range and are ignored without any signal.
    bank->deleteSprite(1);
    bank->deleteSprite(-1);
    QVERIFY(events.isEmpty());
}

void TestSpriteBank::moveSprite_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("expectedOrder");
    QTest::addColumn<QStringList>("expectedEvents");

    // Moving 2 to 5 emits one imageChanged for each index from 2 to 5, each followed by a swap
    // with the next index, the last swap wrapping back to 2; a single moved signal then closes the
    // sequence, and sprites 3 to 5 each shift down by one.
    QTest::newRow("forward") << 2 << 5 << QList<int>{0, 1, 3, 4, 5, 2, 6, 7}
                             << QStringList{"image 2", "swapped 2 3", "image 3", "swapped 3 4", "image 4",
                                            "swapped 4 5", "image 5", "swapped 5 2", "moved 2 5"};
    QTest::newRow("backward") << 5 << 2 << QList<int>{0, 1, 5, 2, 3, 4, 6, 7}
                              << QStringList{"image 5", "swapped 5 4", "image 4", "swapped 4 3", "image 3",
                                             "swapped 3 2", "image 2", "swapped 2 5", "moved 5 2"};
    // None of these three cases changes anything or emits a signal: the source equals the target,
    // the target 8 is past the end of eight sprites, or the source is negative.
    QTest::newRow("same place") << 3 << 3 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << QStringList{};
    QTest::newRow("to past the end") << 3 << 8 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << QStringList{};
    QTest::newRow("from negative") << -1 << 2 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << QStringList{};
}

void TestSpriteBank::moveSprite()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, expectedOrder);
    QFETCH(QStringList, expectedEvents);

    auto bank = makeBank(8);
    // The bank's own animations follow the move, as placed sprites do.
    QPointer<SpriteAnim> animation = bank->addAnimation();
    // Cell (0, 0) of the first frame points at sprite 2, so after the move it must point wherever
    // sprite 2 ended up: index 5 forward, index 3 backward.
    animation->frame(0)->setCellIndex(0, 0, 2);

    QStringList events;
    recordSignals(bank.get(), &events);
    bank->moveSprite(from, to);
    QCOMPARE(order(*bank), expectedOrder);
    QCOMPARE(events, expectedEvents);
    // indexOf returns a qsizetype, so the cast lets QCOMPARE see matching types.
    QCOMPARE(animation->frame(0)->cell(0, 0).index, int(expectedOrder.indexOf(2)));
}

void TestSpriteBank::copySprite()
{
    auto bank = makeBank(4);
    QStringList events;
    recordSignals(bank.get(), &events);
    // Copying 1 onto 3 leaves the source in place and emits imageChanged first for the target and
    // then for the source.
    bank->copySprite(1, 3);
    QCOMPARE(order(*bank), (QList<int>{0, 1, 2, 1}));
    QCOMPARE(events, (QStringList{"image 3", "image 1"}));
}

// Deleting sprite 2 removes it, so its followers move down one slot, and the animation cells are
// renumbered to match.
void TestSpriteBank::deleteSpriteRenumbersAnimations()
{
    auto bank = makeBank(5);
    QPointer<SpriteAnim> animation = bank->addAnimation();
    animation->setSize(QSize(4, 1));
    const QList<int> before{1, 2, 3, 4};
    for (int c = 0; c < before.size(); ++c)
        animation->frame(0)->setCellIndex(0, c, before.at(c));

    QStringList events;
    recordSignals(bank.get(), &events);
    bank->deleteSprite(2);

    QCOMPARE(bank->count(), 4);
    QCOMPARE(order(*bank), (QList<int>{0, 1, 3, 4}));
    QCOMPARE(events, (QStringList{"deleted 2", "count"}));
    QList<int> after;
    for (int c = 0; c < 4; ++c)
        after << animation->frame(0)->cell(0, c).index;
    // Traced from before {1, 2, 3, 4}: 1 is below the deleted index and stays put; 2 referred to
    // the deleted sprite and becomes 0; 3 and 4 shift down to 2 and 3.
    QCOMPARE(after, (QList<int>{1, 0, 2, 3}));
}

void TestSpriteBank::addSpriteKeepsPixelsAndTable()
{
    auto palette = defaultPalette();
    auto bank = makeBank(2);
    bank->setPalette(palette.get());
    QSignalSpy count(bank.get(), &SpriteBank::countChanged);

    // Only the default form of addSprite emits countChanged; both forms append a blank sprite,
    // which reads as -1.
    bank->addSprite(false);
    QCOMPARE(count.size(), 0);
    bank->addSprite();
    QCOMPARE(count.size(), 1);
    QCOMPARE(order(*bank), (QList<int>{0, 1, -1, -1}));
    // Growing the bank keeps the colour table taken from the palette.
    QCOMPARE(bank->image().colorTable(), palette->colourTable());
}

void TestSpriteBank::setImagePartialAndOutside()
{
    auto bank = makeBank(2);
    QSignalSpy changed(bank.get(), &SpriteBank::imageChanged);

    // A smaller picture leaves the rest of the sprite as it was; indexes are
    // copied as they are, whatever the colour table says.
    QImage small(4, 2, QImage::Format_Indexed8);
    small.setColorTable({qRgb(1, 2, 3)});
    small.fill(200);
    bank->setImage(1, small);
    // (3, 1) is the last pixel inside the 4×2 picture, while (4, 1) and (3, 2) lie just outside it
    // and keep sprite 1's fill of 2.
    QCOMPARE(bank->spriteImage(1).pixelIndex(3, 1), 200);
    QCOMPARE(bank->spriteImage(1).pixelIndex(4, 1), 2);
    QCOMPARE(bank->spriteImage(1).pixelIndex(3, 2), 2);
    QCOMPARE(bank->spriteImage(0).pixelIndex(3, 1), 1);

    // Outside the bank nothing is written, but the signal still comes.
    bank->setImage(7, small);
    bank->setImage(-3, small);
    bank->setImage(INT_MAX, small);
    QCOMPARE(order(*bank), (QList<int>{0, 1}));
    // One signal comes from the write to sprite 1 and three from the out-of-range indexes 7, -3
    // and INT_MAX.
    QCOMPARE(changed.size(), 4);

    // Reading outside the bank gives an empty sprite.
    const QImage outside = bank->spriteImage(9);
    QCOMPARE(outside.size(), QSize(16, 16));
    QCOMPARE(outside.pixelIndex(0, 0), 0);
}

void TestSpriteBank::renderSprite_data()
{
    QTest::addColumn<Lumivex::Sprite>("depth");
    QTest::addColumn<int>("pixel");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expectedColour");   // -1: see-through

    // At 4-bit, the colour is offset × 16 plus the low nibble, and a low nibble of 3 is
    // see-through; for example, 0x15 at offset 2 gives 2 × 16 + 5 = 37.
    QTest::newRow("4-bit low nibble 3 is see-through") << Lumivex::FourBit << 0x13 << 2 << -1;
    QTest::newRow("4-bit 0x15 at offset 2 is colour 37") << Lumivex::FourBit << 0x15 << 2 << 37;
    QTest::newRow("4-bit high nibble ignored") << Lumivex::FourBit << 0xF5 << 0 << 5;
    // Offset 17 wraps to 1, so 0x05 gives 1 × 16 + 5 = 21.
    QTest::newRow("4-bit offset wraps at 16") << Lumivex::FourBit << 0x05 << 17 << 21;
    QTest::newRow("4-bit 0xE3 is see-through") << Lumivex::FourBit << 0xE3 << 5 << -1;
    // At 8-bit, the pixel value is the colour index, whatever the offset, and only the
    // transparency index is see-through.
    QTest::newRow("8-bit ignores the offset") << Lumivex::EightBit << 0x15 << 2 << 0x15;
    QTest::newRow("8-bit transparency index") << Lumivex::EightBit << 227 << 0 << -1;
    QTest::newRow("8-bit low nibble 3 is drawn") << Lumivex::EightBit << 0x13 << 0 << 0x13;
}

void TestSpriteBank::renderSprite()
{
    QFETCH(Lumivex::Sprite, depth);
    QFETCH(int, pixel);
    QFETCH(int, offset);
    QFETCH(int, expectedColour);

    auto palette = defaultPalette();
    SpriteBank bank(depth);
    bank.setPalette(palette.get());
    QImage sprite(16, 16, QImage::Format_Indexed8);
    sprite.fill(uint(pixel));
    bank.setImage(0, sprite);

    // The first flag requests a quarter turn clockwise, as renderSpriteOrientation shows; all
    // three flags are off here, so pixel (5, 9) is tested unturned.
    const QImage rendered = bank.renderSprite(0, offset, false, false, false);
    QCOMPARE(rendered.size(), QSize(16, 16));
    QCOMPARE(rendered.format(), QImage::Format_ARGB32);
    const QRgb out = rendered.pixel(5, 9);
    if (expectedColour < 0)
        QCOMPARE(qAlpha(out), 0);
    else
        QCOMPARE(out, palette->colourTable().at(expectedColour));

    // The bank holds one sprite, so index 1 and index -1 both give a null image.
    QVERIFY(bank.renderSprite(1, 0, false, false, false).isNull());
    QVERIFY(bank.renderSprite(-1, 0, false, false, false).isNull());
}

// A bank without a palette has no colours; what it hands out is drawn with
// QPainter all the same, which reads colours from the table unchecked.
void TestSpriteBank::spriteImagesDraw()
{
    auto bank = makeBank(2);
    QVERIFY(bank->image().colorTable().isEmpty());
    // Index 2 is past the two sprites; both the real sprite and the out-of-range one come back
    // with a full 256-entry table.
    for (int index : {0, 2}) {
        const QImage sprite = bank->spriteImage(index, true, false, true);
        QCOMPARE(sprite.colorCount(), 256);
        QImage canvas(16, 16, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::red);
        QPainter(&canvas).drawImage(0, 0, sprite);
        QCOMPARE(canvas.pixel(3, 3), QColor(Qt::red).rgba());   // no colour: nothing drawn
    }
    // renderSprite with its default arguments logs this info message for a bad index; QTest fails
    // the test if the message never arrives.
    QTest::ignoreMessage(QtInfoMsg, "Sprite index out of range 2");
    QVERIFY(bank->renderSprite(2).isNull());
}

void TestSpriteBank::renderSpriteOrientation()
{
    auto palette = defaultPalette();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(palette.get());
    QImage sprite(16, 16, QImage::Format_Indexed8);
    sprite.fill(0);
    // Only this one pixel is non-zero, so its position after turning shows the direction of the
    // turn.
    sprite.scanLine(0)[0] = 0x1C;   // top-left, green
    bank.setImage(0, sprite);

    // A quarter turn clockwise puts the top-left pixel at the top right.
    const QImage turned = bank.renderSprite(0, 0, true, false, false);
    QCOMPARE(turned.pixel(15, 0), palette->colourTable().at(0x1C));
    QCOMPARE(turned.pixel(0, 0), palette->colourTable().at(0));

    // Without a palette and with an empty colour table every pixel is see-through.
    SpriteBank bare(Lumivex::EightBit);
    bare.setImage(0, sprite);
    // The bare bank has no palette, and the sprite image has an empty colour table.
    QCOMPARE(qAlpha(bare.renderSprite(0, 0, false, false, false).pixel(0, 0)), 0);
}

void TestSpriteBank::paletteLink()
{
    auto first = defaultPalette();
    auto second = std::make_unique<Palette>();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(first.get());
    // The bank's colour table copies the palette's and then follows later edits to that palette.
    QCOMPARE(bank.image().colorTable(), first->colourTable());

    first->setColour(10, QColor(255, 255, 255), false);
    QCOMPARE(bank.image().colorTable().at(10), qRgb(255, 255, 255));

    // Another palette shows the same indexes in its colours.
    QImage sprite(16, 16, QImage::Format_Indexed8);
    sprite.fill(10);
    bank.setImage(0, sprite);
    // Switching palettes changes only the colour table; the stored index 10 stays 10.
    bank.setPalette(second.get());
    QCOMPARE(bank.image().colorTable(), second->colourTable());
    QCOMPARE(bank.spriteImage(0).pixelIndex(0, 0), 10);

    // A null palette keeps the table and stops following the old palette.
    bank.setPalette(nullptr);
    second->setColour(10, QColor(255, 0, 0), false);
    // Black is entry 10 of the default-constructed second palette, frozen when the link was
    // dropped.
    QCOMPARE(bank.image().colorTable().at(10), qRgb(0, 0, 0));
    first->setColour(10, QColor(0, 0, 255), false);
    QCOMPARE(bank.image().colorTable().at(10), qRgb(0, 0, 0));
}

void TestSpriteBank::setBankImage_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("ok");

    // A 16×48 image is three stacked sprites, and it replaces the two sprites made by makeBank.
    QImage good(16, 48, QImage::Format_Indexed8);
    good.fill(7);
    QTest::newRow("three sprites") << good << true;
    // Failing rows: a null image, a non-indexed format, a width of 32, and a height of 20, which
    // does not split into whole 16-row sprites.
    QTest::newRow("null") << QImage() << false;
    QTest::newRow("not indexed") << QImage(16, 16, QImage::Format_ARGB32) << false;
    QTest::newRow("too wide") << QImage(32, 16, QImage::Format_Indexed8) << false;
    QTest::newRow("partial sprite") << QImage(16, 20, QImage::Format_Indexed8) << false;
}

void TestSpriteBank::setBankImage()
{
    QFETCH(QImage, image);
    QFETCH(bool, ok);

    auto palette = defaultPalette();
    auto bank = makeBank(2);
    bank->setPalette(palette.get());
    QString error;
    QCOMPARE(bank->setBankImage(image, &error), ok);
    // An error text is written exactly when loading fails.
    QCOMPARE(error.isEmpty(), ok);
    if (ok) {
        QCOMPARE(bank->count(), 3);
        QCOMPARE(bank->spriteImage(2).pixelIndex(0, 0), 7);
        QCOMPARE(bank->image().colorTable(), palette->colourTable());
    } else {
        // On failure the bank keeps its two sprites untouched.
        QCOMPARE(order(*bank), (QList<int>{0, 1}));
    }
}

void TestSpriteBank::foreignRowLength()
{
    // An image over a buffer with 32-byte rows: the bank keeps its own packed copy,
    // so the ".spr" export still writes 256 bytes a sprite.
    QByteArray buffer(32 * 16, '\0');
    for (int y = 0; y < 16; ++y)
        buffer[32 * y] = char(y + 1);
    // This QImage reads straight from buffer and does not copy it, so buffer must stay alive while
    // wide is used.
    const QImage wide(reinterpret_cast<const uchar *>(buffer.constData()), 16, 16, 32, QImage::Format_Indexed8);
    SpriteBank bank(Lumivex::EightBit);
    QVERIFY(bank.setBankImage(wide));
    QCOMPARE(bank.image().bytesPerLine(), 16);
    // Row 15 starts with the byte 15 + 1, so the read of 16 shows that the rows were copied using
    // the 32-byte stride.
    QCOMPARE(bank.spriteImage(0).pixelIndex(0, 15), 16);
}

void TestSpriteBank::stateEquality()
{
    auto bank = makeBank(2);
    QPointer<SpriteAnim> animation = bank->addAnimation();
    const SpriteBank::State before = bank->state();
    // A snapshot compares equal to a fresh state of an unchanged bank.
    QVERIFY(before == bank->state());

    bank->clearSprite(1);
    QVERIFY(!(before == bank->state()));
    bank->restore(before);
    QVERIFY(before == bank->state());

    // Each of three changes makes the state differ: pixels, an animation's delay, and the colour
    // table brought in by attaching a palette.
    animation->setDelay(3);
    QVERIFY(!(before == bank->state()));
    bank->restore(before);
    auto palette = defaultPalette();
    bank->setPalette(palette.get());
    QVERIFY(!(before == bank->state()));
}

void TestSpriteBank::snapshotAndRestore()
{
    auto palette = defaultPalette();
    auto bank = makeBank(3);
    bank->setPalette(palette.get());
    QPointer<SpriteAnim> animation = bank->addAnimation();
    animation->frame(0)->setCellIndex(0, 0, 2);
    const SpriteBank::State before = bank->state();

    bank->addSprite();
    bank->addSprite();
    bank->clearSprite(1);
    animation->setSize(QSize(2, 2));
    animation->frame(0)->setCellIndex(0, 0, 4);
    QPointer<SpriteAnim> later = bank->addAnimation();
    palette->setColour(1, QColor(255, 255, 255), false);

    QStringList events;
    recordSignals(bank.get(), &events);
    bank->restore(before);
    // restore emits countChanged and then restored, and none of the finer per-sprite signals.
    QCOMPARE(events, (QStringList{"count", "restored"}));
    QCOMPARE(bank->count(), 3);
    QCOMPARE(order(*bank), (QList<int>{0, 1, 2}));
    // The animation that existed at the snapshot gets back its 1×1 size and its cell index 2.
    QCOMPARE(animation->size(), QSize(1, 1));
    QCOMPARE(animation->frame(0)->cell(0, 0).index, 2);
    // Animations made after the snapshot are left alone.
    QVERIFY(later);
    QCOMPARE(bank->animations().size(), 2);
    // The restored image still follows the palette as it is now.
    QCOMPARE(bank->image().colorTable().at(1), qRgb(255, 255, 255));

    // The snapshot is a copy: later edits do not reach it.
    bank->clearSprite(0);
    // Sprite 0 was filled with 1, and the snapshot's image still shows that after the live sprite
    // is cleared.
    QCOMPARE(before.image.pixelIndex(0, 0), 1);

    // Restoring an unchanged count still announces it.
    events.clear();
    bank->restore(bank->state());
    // Restoring the current state changes nothing, yet emits the same two signals.
    QCOMPARE(events, (QStringList{"count", "restored"}));
}

void TestSpriteBank::animations()
{
    SpriteBank bank(Lumivex::EightBit);
    QSignalSpy changed(&bank, &SpriteBank::animationsChanged);

    const QUuid id = QUuid::createUuid();
    // createAnimation takes the given id and parents the animation to the bank; addAnimation makes
    // its own id and a first cell pointing at sprite 0.
    QPointer<SpriteAnim> created = bank.createAnimation(id);
    QCOMPARE(created->id(), id);
    QCOMPARE(created->parent(), &bank);
    QPointer<SpriteAnim> added = bank.addAnimation();
    QVERIFY(added->id() != id);
    QCOMPARE(added->frame(0)->cell(0, 0).index, 0);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(bank.animations().size(), 2);

    QSignalSpy deleted(&bank, &SpriteBank::animationDeleted);
    // An unknown id is ignored without any signal.
    bank.deleteAnimation(QUuid::createUuid());
    QCOMPARE(changed.size(), 2);
    bank.deleteAnimation(id);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(deleted.size(), 1);
    // The deleted signal carries the id of the removed animation.
    QCOMPARE(deleted.first().first().toUuid(), id);
    QCOMPARE(bank.animations(), (QList<QPointer<SpriteAnim>>{added}));
    QVERIFY(!bank.animation(id));

    // Kept out of sight for the undo of the deletion, which counts the steps
    // that keep it out.
    QVERIFY(created);
    // The deleted animation stays alive and is still listed by allAnimations, though animation(id)
    // and animations() no longer show it.
    QCOMPARE(bank.allAnimations().size(), 2);
    // The deletion counts as one withdrawal, so this extra withdrawal makes two; it returns false
    // because the animation was already hidden.
    QVERIFY(!bank.withdrawAnimation(id));
    QVERIFY(!bank.reinstateAnimation(id));
    // Only the second reinstate brings the count back to zero, returns true, shows the animation
    // again and emits animationsChanged.
    QVERIFY(bank.reinstateAnimation(id));
    QCOMPARE(bank.animation(id), created);
    QCOMPARE(changed.size(), 4);
    // withdrawAnimation returns true when it takes a visible animation out of sight.
    QVERIFY(bank.withdrawAnimation(id));
    QVERIFY(!bank.animation(id));

    // Animations go with their bank.
    {
        SpriteBank temporary(Lumivex::FourBit);
        created = temporary.addAnimation();
    }
    // The animation was a child of the temporary bank, so it is destroyed with the bank and the
    // QPointer turns null.
    QVERIFY(!created);
}

void TestSpriteBank::spriteAnimBasics()
{
    // A SpriteAnim made outside any bank starts with one 1×1 frame whose single cell points at
    // sprite 0.
    SpriteAnim fresh;
    QCOMPARE(fresh.frameCount(), 1);
    QCOMPARE(fresh.size(), QSize(1, 1));
    QCOMPARE(fresh.delay(), 0);
    QCOMPARE(fresh.name(), QString("New Sprite"));
    QCOMPARE(fresh.kind(), 1);
    QCOMPARE(fresh.cellSize(), 16);
    QCOMPARE(fresh.frame(0)->cell(0, 0).index, 0);

    SpriteBank bank(Lumivex::EightBit);
    QPointer<SpriteAnim> source = bank.addAnimation();
    source->setName("Run");
    source->setDelay(5);
    source->setSize(QSize(2, 1));
    source->addFrame();
    source->addFrame();
    source->frame(2)->setCellIndex(0, 1, 9);
    QPointer<SpriteAnim> target = bank.addAnimation();
    QSignalSpy nameChanged(target.data(), &Animation::nameChanged);
    QSignalSpy delayChanged(target.data(), &Animation::delayChanged);
    QSignalSpy sizeChanged(target.data(), &Animation::sizeChanged);

    // copyTo copies the name with " (copy)" appended, the delay, the size, and every frame's
    // cells, but gives each copied frame a new id.
    source->copyTo(target);
    QCOMPARE(target->name(), QString("Run (copy)"));
    QCOMPARE(target->delay(), 5);
    QCOMPARE(target->size(), QSize(2, 1));
    QCOMPARE(target->frameCount(), 3);
    QCOMPARE(target->frame(2)->cell(0, 1).index, 9);
    for (int f = 0; f < 3; ++f) {
        QCOMPARE(target->frame(f)->cells(), source->frame(f)->cells());
        QVERIFY(target->frame(f)->id() != source->frame(f)->id());
    }
    // Each of the three properties changes once, so each signal, declared on Animation, fires
    // once.
    QCOMPARE(nameChanged.size(), 1);
    QCOMPARE(delayChanged.size(), 1);
    QCOMPARE(sizeChanged.size(), 1);
}

void TestSpriteBank::spriteAnimRenderFrame()
{
    auto palette = defaultPalette();
    // makeBank fills the sprites with 1, 2 and 3, so sprite 1 holds pixels of 2 and sprite 2 holds
    // pixels of 3.
    auto bank = makeBank(3, Lumivex::FourBit);
    bank->setPalette(palette.get());
    QPointer<SpriteAnim> animation = bank->addAnimation();
    animation->setSize(QSize(2, 1));
    animation->frame(0)->setCellIndex(0, 0, 1);   // pixels 2
    animation->frame(0)->setCellIndex(0, 1, 2);   // pixels 3: see-through in a 4-bit bank
    animation->frame(0)->setCellOffset(0, 0, 7);
    animation->frame(0)->setCellOffset(0, 1, 9);

    // There is only one frame, so frames -1 and 1 are both out of range and give null images.
    QVERIFY(animation->renderFrame(-1, 0, false, false, false).isNull());
    QVERIFY(animation->renderFrame(1, 0, false, false, false).isNull());

    const QImage plain = animation->renderFrame(0, 4, false, false, false);
    // Two 16-pixel cells side by side make a 32×16 frame.
    QCOMPARE(plain.size(), QSize(32, 16));
    // The placement's offset is used, not the cells' own.
    QCOMPARE(plain.pixel(3, 3), palette->colourTable().at(4 * 16 + 2));
    QCOMPARE(qAlpha(plain.pixel(20, 3)), 0);

    const QImage turned = animation->renderFrame(0, 4, true, false, false);
    // Turning swaps the frame's sides, from 32×16 to 16×32.
    QCOMPARE(turned.size(), QSize(16, 32));
    // A quarter turn clockwise puts the left cell on top.
    QCOMPARE(turned.pixel(3, 3), palette->colourTable().at(4 * 16 + 2));
    QCOMPARE(qAlpha(turned.pixel(3, 20)), 0);

    // Outside a sprite bank there is nothing to draw.
    SpriteAnim orphan;
    QVERIFY(orphan.renderFrame(0, 0, false, false, false).isNull());

    // The thumbnail draws the first frame and keeps its aspect ratio.
    const QImage thumbnail = animation->thumbnail(QSize(64, 64));
    // A 2:1 frame fitted into a 64×64 box becomes 64×32.
    QCOMPARE(thumbnail.size(), QSize(64, 32));
}

LUMIVEX_TEST_MAIN(TestSpriteBank)

} // namespace tst_spritebank

#include "tst_spritebank.moc"
