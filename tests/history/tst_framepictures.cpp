/*
 * Checks that inserting, deleting, moving or copying tiles or sprites keeps every animation frame
 * cell on the picture it showed, and that undo and redo bring the frames back. Documents builds a
 * project whose tiles and sprites each have a distinct picture, with frames naming some of them,
 * plus an EditRecorder whose callback creates one QUndoStack per document id on first request. The
 * test captures each cell's index and picture bytes in a fixed order, applies one data row's
 * change, and pumps events so the recorder can react. It then compares the pictures cell by cell,
 * expects one undo entry, and runs undo, redo and undo.
 */
#include "history/editrecorder.h"

#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "tests/pixel/pixelindices.h"
#include "tests/testmain.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUndoStack>
#include <QtTest>

#include <map>
#include <memory>

namespace tst_framepictures {

namespace {

// Every pixel gets value except (1,2), which gets value+100, so tile 3 is all 13 with one 113;
// distinct values keep each picture's bytes unique.
QImage filled(int size, int value)
{
    QImage image(size, size, QImage::Format_Indexed8);
    // The palette size must cover indexes up to 255 so that value+100 is a valid Indexed8 pixel.
    image.setColorCount(256);
    image.fill(uint(value));
    image.setPixel(1, 2, uint(value + 100));
    return image;
}

// Builds one frame row whose cells name the given indexes in order; other Cell fields keep their
// defaults.
AnimationFrame::Row row(std::initializer_list<int> indexes)
{
    AnimationFrame::Row cells;
    for (const int index : indexes) {
        AnimationFrame::Cell cell;
        cell.index = index;
        cells.append(cell);
    }
    return cells;
}

// What one cell of a frame shows, with where it was found.
struct Shown
{
    // True when index names a sprite in the bank, false for a tile.
    bool sprite = false;
    int index = 0;
    // Picture bytes read when the cell was captured; these are what must survive a change even if
    // index moves.
    QByteArray pixels;
};

// Two blocks on a set of 12 tiles and two animations in a bank of 8 sprites,
// every tile and sprite with its own picture, each frame naming the first,
// the last and some between; every document has its own stack.
struct Documents
{
    Project project;
    // Owns the stacks the recorder asks for; entries appear only when the recorder's callback is
    // first called for an id.
    std::map<QUuid, std::unique_ptr<QUndoStack>> stacks;
    QPointer<TileSet> tiles;
    QPointer<MapObjects> blocks;
    QList<QPointer<TileAnimation>> blockList;
    QPointer<SpriteBank> bank;
    QList<QPointer<SpriteAnim>> animations;
    // Declared last so it is destroyed first, before the stacks and project its callback and edits
    // refer to.
    std::unique_ptr<EditRecorder> recorder;

    Documents()
    {
        const QUuid palette = project.createPalette(DefaultPalette, "Colours")->id();
        tiles = project.createTileSet("Tiles", palette, 12);
        for (int i = 0; i < tiles->count(); ++i)
            tiles->setTileImage(i, filled(8, 10 + i));
        blocks = project.createBlockList("Blocks", tiles->id());
        const QPointer<TileAnimation> door = blocks->addAnimation("Door");
        door->setSize(QSize(2, 2));
        // Door and Lift name tiles 0, 1, 3, 5, 7, 10 and 11, so tiles 2, 4, 6, 8 and 9 are unused,
        // which the data rows rely on for the unused-tile cases.
        door->addFrame()->setCells({row({1, 5}), row({11, 3})});
        door->addFrame()->setCells({row({7, 11}), row({0, 10})});
        const QPointer<TileAnimation> lift = blocks->addAnimation("Lift");
        lift->addFrame()->setCells({row({11})});
        blockList = {door, lift};
        bank = project.createSpriteBank(Lumivex::EightBit, "Heroes", palette);
        for (int i = 0; i < 8; ++i) {
            // Image 0 is set without adding, relying on the new bank already holding one sprite;
            // seven additions make eight.
            if (i > 0)
                bank->addSprite();
            bank->setImage(i, filled(16, 40 + i));
        }
        // The two animations name sprites 2, 7, 5, 0 and 7, 3, 1, 6, so sprite 7 appears twice and
        // sprite 4 not at all.
        for (const QList<int> &frames : {QList<int>{2, 7, 5, 0}, QList<int>{7, 3, 1, 6}}) {
            const QPointer<SpriteAnim> animation = bank->addAnimation();
            animation->setSize(QSize(2, 1));
            // frame(0) already exists, so one addFrame gives the frame(1) filled next.
            animation->addFrame();
            animation->frame(0)->setCells({row({frames.at(0), frames.at(1)})});
            animation->frame(1)->setCells({row({frames.at(2), frames.at(3)})});
            animations.append(animation);
        }
        // Captures this, so the callback is only valid while Documents lives.
        recorder = std::make_unique<EditRecorder>(&project, [this](const QUuid &id) {
            auto &stack = stacks[id];
            if (!stack)
                stack = std::make_unique<QUndoStack>();
            return stack.get();
        });
        QCoreApplication::processEvents();   // the recorder follows the animations
    }

    // Every cell of every frame, in a fixed order.
    QList<Shown> shown() const
    {
        QList<Shown> cells;
        // Walks frames, then rows, then cells; tiles come before sprites, giving each cell a
        // stable position k for comparing captures.
        auto add = [&cells](const Animation *animation, bool sprite, const auto &picture) {
            for (const QPointer<AnimationFrame> &frame : animation->frames()) {
                for (const AnimationFrame::Row &cellRow : frame->cells()) {
                    for (const AnimationFrame::Cell &cell : cellRow)
                        cells.append({sprite, cell.index, picture(cell.index)});
                }
            }
        };
        for (const QPointer<TileAnimation> &block : blockList)
            add(block, false, [this](int index) { return tilePicture(index); });
        for (const QPointer<SpriteAnim> &animation : animations)
            add(animation, true, [this](int index) { return spritePicture(index); });
        return cells;
    }

    QByteArray tilePicture(int index) const { return indices(tiles->tileImage(index, false, false, false, 0)); }
    QByteArray spritePicture(int index) const { return indices(bank->spriteImage(index)); }

    // at() throws if the recorder never asked for a stack for this id.
    QUndoStack *stack(const QUuid &id) { return stacks.at(id).get(); }
};

// Keeps only the pictures, so undo and redo are judged by what is shown even where indexes differ.
QList<QByteArray> pictures(const QList<Shown> &cells)
{
    QList<QByteArray> result;
    for (const Shown &cell : cells)
        result.append(cell.pixels);
    return result;
}

} // namespace

class TestFramePictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs the test slot once per row added by this data slot.
    void framesKeepTheirPictures_data();
    void framesKeepTheirPictures();
};

void TestFramePictures::framesKeepTheirPictures_data()
{
    QTest::addColumn<bool>("sprites");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    QTest::newRow("insert tile at the start") << false << "insert" << 0 << 0;
    QTest::newRow("insert tile in the middle") << false << "insert" << 4 << 4;
    // Position 12 is one past the last of 12 tiles, so this appends.
    QTest::newRow("insert tile at the end") << false << "insert" << 12 << 12;
    QTest::newRow("delete the first tile") << false << "delete" << 0 << 0;
    QTest::newRow("delete a tile in the middle") << false << "delete" << 3 << 3;
    QTest::newRow("delete the last tile") << false << "delete" << 11 << 11;
    QTest::newRow("delete an unused tile") << false << "delete" << 4 << 4;
    QTest::newRow("move a tile down") << false << "move" << 1 << 9;
    QTest::newRow("move the last tile up") << false << "move" << 11 << 0;
    QTest::newRow("copy a tile over a used one") << false << "copy" << 2 << 11;
    QTest::newRow("copy a tile over an unused one") << false << "copy" << 11 << 4;
    // addSprite takes no position; 8 names no existing sprite, so no cell expectation changes.
    QTest::newRow("add a sprite") << true << "insert" << 8 << 8;
    QTest::newRow("delete the first sprite") << true << "delete" << 0 << 0;
    QTest::newRow("delete a sprite in the middle") << true << "delete" << 3 << 3;
    QTest::newRow("delete the last sprite") << true << "delete" << 7 << 7;
    QTest::newRow("move a sprite down") << true << "move" << 1 << 6;
    QTest::newRow("move the last sprite up") << true << "move" << 7 << 0;
    QTest::newRow("copy a sprite over a used one") << true << "copy" << 4 << 7;
}

// A structural change of the tiles or sprites leaves every frame cell on its
// picture, as it leaves map cells: a cell whose tile or sprite is deleted
// shows what 0 shows, and one painted over by a copy shows the copy. Undo
// gives back the very frames, redo the changed ones.
void TestFramePictures::framesKeepTheirPictures()
{
    QFETCH(bool, sprites);
    QFETCH(QString, change);
    QFETCH(int, from);
    QFETCH(int, to);

    // A fresh set of documents per row keeps rows from seeing each other's edits.
    Documents documents;
    const QList<Shown> before = documents.shown();
    QList<Animation::State> states;
    for (const QPointer<TileAnimation> &block : documents.blockList)
        states.append(block->state());
    for (const QPointer<SpriteAnim> &animation : documents.animations)
        states.append(animation->state());
    auto framesNow = [&documents] {
        QList<Animation::State> now;
        for (const QPointer<TileAnimation> &block : documents.blockList)
            now.append(block->state());
        for (const QPointer<SpriteAnim> &animation : documents.animations)
            now.append(animation->state());
        return now;
    };

    TileSet &tiles = *documents.tiles;
    SpriteBank &bank = *documents.bank;
    // Read before the change because a copy overwrites to; copying tile 2 over 11 makes all three
    // cells naming 11 expect tile 2's old picture.
    const QByteArray copied = sprites ? documents.spritePicture(from) : documents.tilePicture(from);
    if (!sprites) {
        if (change == "insert")
            tiles.insertTile(from);
        else if (change == "delete")
            tiles.deleteTile(from);
        else if (change == "move")
            tiles.moveTile(from, to);
        else
            tiles.copyTile(from, to);
    } else {
        // Sprite edits are bracketed by beginChange and endChange, which receives the change name.
        bank.beginChange();
        if (change == "insert")
            bank.addSprite();
        else if (change == "delete")
            bank.deleteSprite(from);
        else if (change == "move")
            bank.moveSprite(from, to);
        else
            bank.copySprite(from, to);
        bank.endChange(change);
    }
    // Lets the recorder process what the change signalled before anything is read.
    QCoreApplication::processEvents();

    const QList<Shown> after = documents.shown();
    QCOMPARE(after.size(), before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const Shown &was = before.at(k);
        QByteArray expected = was.pixels;
        // A cell that named the deleted item must show what index 0 shows after the change;
        // deleting tile 0 makes old tile 1 the new 0, so those cells expect its picture.
        if (was.sprite == sprites && was.index == from && change == "delete")
            expected = sprites ? documents.spritePicture(0) : documents.tilePicture(0);
        if (was.sprite == sprites && was.index == to && change == "copy")
            expected = copied;
        QVERIFY2(after.at(k).pixels == expected, qPrintable(QStringLiteral("cell %1 named %2").arg(k).arg(was.index)));
        // Cells of the changed kind must still name an existing index; after deleting the last
        // sprite only 0 to 6 are valid.
        const int count = sprites ? bank.count() : tiles.count();
        if (was.sprite == sprites)
            QVERIFY(after.at(k).index >= 0 && after.at(k).index < count);
    }

    QUndoStack *stack = documents.stack(sprites ? bank.id() : tiles.id());
    // Exactly one entry means the change and its frame updates undo as one step.
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QCOMPARE(pictures(documents.shown()), pictures(before));
    QCOMPARE(framesNow(), states);
    stack->redo();
    QCOMPARE(pictures(documents.shown()), pictures(after));
    // A second undo after redo checks that the round trip still restores the exact frame states.
    stack->undo();
    QCOMPARE(framesNow(), states);
}

LUMIVEX_TEST_MAIN(TestFramePictures)

} // namespace tst_framepictures

#include "tst_framepictures.moc"
