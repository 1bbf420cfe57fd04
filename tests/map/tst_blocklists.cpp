/*
 * Runs sixty seeded random editing steps on either the block list or the sprite bank's animations.
 * After every step it checks two lists against the model: the editor's animation list, and the
 * second list that shows the same animations (the block selector window for blocks, the "Map
 * Sprites" dock for sprite animations). Each list must match the model in text, tooltip, icon and
 * order. makeFixture builds the project, the undo stacks and the shown widgets. modelAnimations
 * reads the model's order, and checkList compares one list with it while carrying that list's
 * previously shown order from step to step. For sprite animations the test also follows the dock's
 * current choice and every selectionChanged it emits.
 */
#include "editors/map/animationlistwidget.h"
#include "editors/map/blockeditorview.h"
#include "editors/map/blockselectorwindow.h"
#include "editors/map/mapspriteswindow.h"
#include "editors/map/spriteanimselector.h"
#include "editors/map/spriteanimationeditor.h"
#include "menuclicks.h"

#include "history/deleteblockcommand.h"
#include "history/editrecorder.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tileset.h"
#include "tests/documentstacks.h"
#include "tests/testmain.h"

#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace tst_blocklists {

using AnimationEditor::AnimationListWidget;

namespace {

// Chooses whose animations the random run edits; the test data carries it as an int.
enum class Kind { Blocks, SpriteAnimations };

// A project with a tile set of eight tiles and a bank of four sprites, each
// filled with its own colour, a block set and the bank's animations, three of
// each to start with, and the edit history recording into one undo stack per
// document. Shown: the block editor and the "Map Objects" dock on the block
// set, and the sprite animation editor and the "Map Sprites" dock on the bank.
struct ListsFixture : DocumentStacks
{
    // Owns every document; the QPointer members below point into it and read null once the object
    // they point at is destroyed.
    std::unique_ptr<Project> project = std::make_unique<Project>();
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
    QPointer<MapObjects> blocks;
    QPointer<SpriteBank> bank;
    // Created only after the tiles, sprites and starting animations are made and queued events are
    // delivered, so none of that setup exists as a step in any stack.
    std::unique_ptr<EditRecorder> recorder;
    std::unique_ptr<BlockEditor::View> blockEditor;
    std::unique_ptr<BlockSelectorWindow> selector;
    std::unique_ptr<SpriteEditor::View> spriteEditor;
    std::unique_ptr<MapSpritesWindow> spriteDock;
};

// Returns nullptr when any window fails to be exposed, which the caller turns into a failed
// QVERIFY.
std::unique_ptr<ListsFixture> makeFixture()
{
    auto f = std::make_unique<ListsFixture>();
    f->palette = f->project->createPalette(DefaultPalette, "Colours");
    f->tiles = f->project->createTileSet("Tiles", f->palette->id(), 8);
    for (int i = 0; i < 8; ++i) {
        QImage image(8, 8, QImage::Format_Indexed8);
        // All 256 colour table entries get one colour per tile, so the filled index does not
        // change the colour: tile 2, for example, is qRgb(60, 195, 90) throughout.
        image.setColorTable(QList<QRgb>(256, qRgb(i * 30, 255 - i * 30, 90)));
        image.fill(uint(i + 1));
        f->tiles->setTileImage(i, image);
    }
    f->blocks = f->project->createBlockList("Blocks", f->tiles->id());
    f->bank = f->project->createSpriteBank(Lumivex::EightBit, "Heroes", f->palette->id());
    // Adds sprites until there are four, whatever count the new bank starts with.
    while (f->bank->count() < 4)
        f->bank->addSprite();
    for (int i = 0; i < 4; ++i) {
        QImage image(16, 16, QImage::Format_Indexed8);
        image.setColorCount(256);
        image.fill(uint(i + 1));
        f->bank->setImage(i, image);
    }
    // Each block's first frame shows, at its top-left cell, the tile numbered by the name's
    // length: Door and Gate show tile 4 and Box shows tile 3, so two blocks share one picture from
    // the start.
    for (const QString name : {"Door", "Gate", "Box"}) {
        QPointer<TileAnimation> block = f->blocks->addAnimation(name);
        block->addFrame()->setCellIndex(0, 0, int(name.size()));
        f->bank->addAnimation()->setName(name);
    }
    QCoreApplication::processEvents();
    // The lambda holds the raw fixture pointer; the recorder is a member of that fixture, so the
    // pointer outlives every call.
    f->recorder = std::make_unique<EditRecorder>(f->project.get(), [raw = f.get()](const QUuid &id) {
        return raw->stack(id);
    });

    f->blockEditor = std::make_unique<BlockEditor::View>(f->blocks);
    // Replaces the question dialog with one that answers Yes at once, so a delete through the
    // editor never waits on a modal box.
    f->blockEditor->setQuestion([](QWidget *, const QString &, const QString &) { return QMessageBox::Yes; });
    // Deleting a block pushes a DeleteBlockCommand onto the block list's own stack, so the random
    // undo and redo steps can bring a deleted block back and remove it again.
    f->blockEditor->setDeletion([raw = f.get()](TileAnimation *block) {
        raw->stack(raw->blocks->id())
            ->push(new DeleteBlockCommand(raw->project.get(), raw->blocks, block, raw->recorder->restoring()));
    });
    f->selector = std::make_unique<BlockSelectorWindow>();
    f->selector->setTileSet(f->tiles);
    f->spriteEditor = std::make_unique<SpriteEditor::View>(f->bank);
    f->spriteDock = std::make_unique<MapSpritesWindow>();
    f->spriteDock->setSpriteBanks({f->bank});
    for (QWidget *widget : {static_cast<QWidget *>(f->blockEditor.get()), static_cast<QWidget *>(f->selector.get()),
                            static_cast<QWidget *>(f->spriteEditor.get()),
                            static_cast<QWidget *>(f->spriteDock.get())}) {
        // Shown at a real size and waited on, so that item rectangles and mouse clicks land on
        // actual geometry.
        widget->resize(700, 400);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget))
            return nullptr;
    }
    return f;
}

// The animations the model holds, in its order.
QList<Animation *> modelAnimations(ListsFixture &f, Kind kind)
{
    QList<Animation *> result;
    if (kind == Kind::Blocks) {
        for (const QPointer<TileAnimation> &block : f.blocks->animations())
            result << block.data();
    } else {
        for (const QPointer<SpriteAnim> &animation : f.bank->animations())
            result << animation.data();
    }
    // Drops entries whose QPointer has gone null, that is, animations already destroyed.
    result.removeAll(nullptr);
    return result;
}

// Without FrameDetails the text is the bare name; with it, an animation named "Box" with 1 frame
// and size 2 x 1 reads "Box\n1 frame(s) [2x1]".
QString expectedText(const AnimationListWidget &widget, const Animation *animation)
{
    if (!(widget.options() & AnimationListWidget::FrameDetails))
        return animation->name();
    return QStringLiteral("%1\n%2 frame(s) [%3x%4]")
        .arg(animation->name())
        .arg(animation->frameCount())
        .arg(animation->size().width())
        .arg(animation->size().height());
}

QImage iconImage(const QIcon &icon)
{
    // Rendered at the fixed square IconSize and converted to ARGB32, so two icons compare pixel
    // for pixel whatever format their pixmaps were made in.
    return icon.pixmap(QSize(AnimationListWidget::IconSize, AnimationListWidget::IconSize))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// What a list shows, checked against the model and against the order the
// list showed before the step: an animation that left goes, one that came
// makes the whole list sorted by text, and anything else keeps its place with
// its new text (a rename is sorted by the next addition). Equal texts may
// stand in any order. shown becomes the order the list shows now.
void checkList(AnimationListWidget &widget, const QList<Animation *> &animations, QList<QUuid> &shown,
               const QByteArray &what)
{
    QHash<QUuid, Animation *> byId;
    for (Animation *animation : animations)
        byId.insert(animation->id(), animation);
    // Starts from the previous order, keeping only the animations the model still holds.
    QList<QUuid> expected;
    for (const QUuid &id : std::as_const(shown)) {
        if (byId.contains(id))
            expected << id;
    }
    bool added = false;
    // Animations not shown before are appended in model order, and any such addition marks the
    // list for a full re-sort.
    for (Animation *animation : animations) {
        if (!expected.contains(animation->id())) {
            expected << animation->id();
            added = true;
        }
    }
    const auto text = [&](const QUuid &id) { return expectedText(widget, byId.value(id)); };
    if (added) {
        // Sorting compares QString code units, so uppercase comes first: "Door" < "Gate" < "New
        // Object" < "door". For example, shown [Door, Gate, Box] with Gate deleted and Key added
        // gives [Door, Box, Key], which sorts to [Box, Door, Key].
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const QUuid &a, const QUuid &b) { return text(a) < text(b); });
    }
    QStringList expectedTexts;
    for (const QUuid &id : std::as_const(expected))
        expectedTexts << text(id);

    QListWidget *list = widget.list();
    QStringList texts;
    // Refilled from what the widget actually shows, so the next step's expected order builds on it
    // rather than on this step's expectation.
    shown.clear();
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        texts << item->text();
        const QUuid id = item->data(Qt::UserRole).toUuid();
        shown << id;
        Animation *animation = byId.value(id);
        // A failing QVERIFY2 returns from checkList only; the caller checks currentTestFailed to
        // stop the run.
        QVERIFY2(animation, what + ": an item of an animation the model does not hold");
        QCOMPARE(widget.findItem(id), item);
        QCOMPARE(item->text(), text(id));
        QCOMPARE(item->toolTip(), animation->name());
        // Laid out at the size of the drawn icon, before it is drawn.
        const QImage thumbnail = animation->thumbnail(list->iconSize());
        // The laid-out size is checked separately from the pixels, so a wrongly sized icon fails
        // here even when its picture matches.
        QCOMPARE(item->icon().actualSize(list->iconSize()),
                 QIcon(QPixmap::fromImage(thumbnail)).actualSize(list->iconSize()));
        QVERIFY2(iconImage(item->icon()) == iconImage(QIcon(QPixmap::fromImage(thumbnail))),
                 what + ": the icon of " + animation->name().toUtf8());
    }
    // Texts rather than ids are compared, which is what lets animations with equal texts appear in
    // either order.
    QCOMPARE(texts, expectedTexts);
    // No id appears twice, and together with the text comparison this means each model animation
    // is shown exactly once.
    QCOMPARE(QSet<QUuid>(shown.cbegin(), shown.cend()).size(), animations.size());
}

void clickRow(AnimationListWidget &widget, int row)
{
    QListWidget *list = widget.list();
    QListWidgetItem *item = list->item(row);
    // Scrolls the item into view first because the list can be taller than its viewport; the click
    // then lands on the item's centre in viewport coordinates.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCOMPARE(list->currentItem(), item);
}

} // namespace

class TestBlockLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsFollowRandomEditing_data();
    void listsFollowRandomEditing();
};

void TestBlockLists::listsFollowRandomEditing_data()
{
    QTest::addColumn<int>("kindNumber");
    QTest::addColumn<quint32>("seed");
    // Two seeds per kind; each seed fixes one whole series of sixty actions.
    QTest::newRow("blocks") << int(Kind::Blocks) << quint32(1);
    QTest::newRow("blocks, another series") << int(Kind::Blocks) << quint32(77);
    QTest::newRow("sprite animations") << int(Kind::SpriteAnimations) << quint32(5);
    QTest::newRow("sprite animations, another series") << int(Kind::SpriteAnimations) << quint32(2024);
}

// Adds, clones and deletes through the editor's buttons and menu, renames,
// picture and size changes in the model, and undos and redos of what the
// history holds, each followed by every list of those animations. The
// animation chosen in the "Map Sprites" dock stays chosen, unannounced, until
// it is deleted; the dock announces only a click.
void TestBlockLists::listsFollowRandomEditing()
{
    QFETCH(int, kindNumber);
    QFETCH(quint32, seed);
    const Kind kind = Kind(kindNumber);
    auto f = makeFixture();
    QVERIFY(f);
    const bool blocks = kind == Kind::Blocks;
    AnimationListWidget &editorList =
        blocks ? *f->blockEditor->animationList() : *f->spriteEditor->animationList();
    // Every shown order starts empty, so the first check treats each animation as newly added and
    // expects a fully sorted list.
    QList<std::pair<AnimationListWidget *, QList<QUuid>>> lists = {{&editorList, {}}};
    AnimationListWidget &dockList = *f->spriteDock->selector()->animationList();
    lists.append({blocks ? f->selector->animationList() : &dockList, QList<QUuid>()});
    // Every announced choice must be taken from the spy within the same step, and an empty spy is
    // checked after each step.
    QSignalSpy dockChoices(f->spriteDock.get(), &MapSpritesWindow::selectionChanged);
    QUuid dockChoice;
    QUndoStack *stack = f->stack(blocks ? f->blocks->id() : f->bank->id());
    // The repeated "Door" and the lowercase "door" produce equal texts and exercise case ordering.
    const QStringList names = {"Door", "Gate", "Box", "Key", "Arch", "door", "New Object"};
    // "undo" is listed twice, so it is drawn twice as often as any other action.
    QStringList steps = {"add", "clone", "delete", "rename", "picture", "size", "undo", "undo", "redo"};
    if (!blocks)
        steps << "choose in dock";

    QRandomGenerator random(seed);
    for (int step = 0; step < 60; ++step) {
        const QList<Animation *> before = modelAnimations(*f, kind);
        const QString action = steps.at(random.bounded(int(steps.size())));
        // Stays -1 when the editor's list is empty; clone and delete then fall through the chain
        // and do nothing, but the lists are still checked.
        const int row = editorList.list()->count() ? random.bounded(editorList.list()->count()) : -1;
        Animation *chosen = before.isEmpty() ? nullptr : before.at(random.bounded(int(before.size())));
        if (action == "add") {
            QTest::mouseClick(buttonWithToolTip(&editorList, "Add a new animation"), Qt::LeftButton);
        } else if (action == "clone" && row >= 0) {
            clickRow(editorList, row);
            chooseFromContextMenu(this, editorList.list(), "Clone");
        } else if (action == "delete" && row >= 0) {
            clickRow(editorList, row);
            QTest::mouseClick(buttonWithToolTip(&editorList, "Delete the selected animation"), Qt::LeftButton);
        } else if (action == "rename" && chosen) {
            chosen->setName(names.at(random.bounded(int(names.size()))));
        } else if (action == "picture" && chosen) {
            // Frame 0's top-left cell takes one of the indices 0 to 3, which changes the thumbnail
            // and so the icon.
            chosen->frame(0)->setCellIndex(0, 0, random.bounded(4));
        } else if (action == "size" && chosen) {
            // Each side becomes 1 or 2, which changes the FrameDetails text when the list shows
            // it.
            chosen->setSize(QSize(1 + random.bounded(2), 1 + random.bounded(2)));
        } else if (action == "undo") {
            stack->undo();
        } else if (action == "redo") {
            stack->redo();
        } else if (action == "choose in dock" && dockList.list()->count()) {
            // Only a change of the chosen animation is announced.
            const int dockRow = random.bounded(dockList.list()->count());
            // Clicking the row that is already current must announce nothing, so the expected
            // signal count is chosen before the click.
            const bool again = dockList.list()->currentRow() == dockRow;
            clickRow(dockList, dockRow);
            QCOMPARE(dockChoices.count(), again ? 0 : 1);
            if (!again)
                QCOMPARE(dockChoices.takeFirst().at(0).value<QPointer<SpriteAnim>>().data(), dockList.currentAnimation());
            dockChoice = dockList.currentAnimation()->id();
        }
        // Delivers queued model notifications so the lists can update before they are checked.
        QCoreApplication::processEvents();
        const QByteArray what = QByteArray::number(step) + " " + action.toUtf8();
        const QList<Animation *> animations = modelAnimations(*f, kind);
        for (auto &[list, shown] : lists) {
            checkList(*list, animations, shown, what);
            if (QTest::currentTestFailed())
                return;
        }
        if (!blocks) {
            // A deleted choice clears the expectation, so the dock must then show no current item.
            if (!f->bank->animation(dockChoice))
                dockChoice = QUuid();
            const QListWidgetItem *current = dockList.list()->currentItem();
            // Edits and deletions change the dock's choice without a signal; only the click above
            // may announce, and it was consumed.
            QVERIFY2(dockChoices.isEmpty(), what);
            QCOMPARE(current ? current->data(Qt::UserRole).toUuid() : QUuid(), dockChoice);
        }
    }
}

LUMIVEX_TEST_MAIN(TestBlockLists)

} // namespace tst_blocklists

#include "tst_blocklists.moc"
