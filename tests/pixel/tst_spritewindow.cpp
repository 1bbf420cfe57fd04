/*
 * Tests the sprite editor window: its list of sprite cells, its 1-based sprite number stepper and
 * its canvas, bound to a project's sprite bank whose edits are recorded onto one undo stack. The
 * fixture builds a bank of uniformly filled sprites, shows the window and offers helpers that
 * click cells, pick context menu entries and map image pixels to canvas points. Each test drives
 * the widgets with simulated mouse input, or by emitting the list's signals directly. It then
 * checks the bank's images, the stack's steps and what the canvas shows, most often again after
 * undo and redo.
 */
#include "editors/pixel/canvas.h"
#include "editors/pixel/spritewindow.h"

#include "history/editrecorder.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"

#include "pixelindices.h"
#include "toolkeys.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace tst_spritewindow {

using SpriteEditor::SpriteList;

namespace {

// Every pixel holds index, and the full 256-entry colour table lets any index from 0 to 255 be
// used, so a sprite can be recognised by its first pixel alone.
QImage filled(int index)
{
    QImage image(16, 16, QImage::Format_Indexed8);
    image.setColorCount(256);
    image.fill(uint(index));
    return image;
}

// A project with one bank of count sprites (sprite i filled with i + 10), the
// edit history recording onto one stack, and the dock showing the bank.
struct SpriteWindowFixture
{
    // count must be at least 1: the bank starts with one sprite and count - 1 more are added. The
    // fills start at 10, so no original sprite shares the fill 0 that a cleared or added sprite
    // has.
    explicit SpriteWindowFixture(int count = 4, Lumivex::Sprite depth = Lumivex::EightBit)
    {
        palette = project.createPalette(CreateAction(2), "Palette");
        bank = project.createSpriteBank(depth, "Bank", palette->id());
        for (int i = 1; i < count; ++i)
            bank->addSprite();
        for (int i = 0; i < count; ++i)
            bank->setImage(i, filled(i + 10));
        // The recorder puts every edit on this one stack whatever its id, while the window's
        // lookup answers only for this bank's id and gives nullptr for any other.
        recorder = std::make_unique<EditRecorder>(&project, [this](const QUuid &) { return &stack; });
        window.setUndoStackLookup([this](const QUuid &id) { return id == bank->id() ? &stack : nullptr; });
        window.setSprites(bank);
        window.resize(400, 800);
        window.show();
        // Lets the show and layout take effect, so that cell positions and canvas geometry are
        // valid before the first simulated click.
        QApplication::processEvents();
    }

    SpriteList *list() { return window.spriteList(); }
    Canvas *canvas() { return window.canvas(); }

    // Centre of a sprite's cell in list coordinates. An index equal to the sprite count gives the
    // cell just past the last sprite, which the tests click to add one.
    QPoint cell(int index)
    {
        const int c = list()->cellSize();
        return list()->cellPosition(index) + QPoint(c / 2, c / 2);
    }

    // Canvas origin, plus the pixel scaled by zoom, plus half a zoom step to land mid-pixel, minus
    // the scrolled-away part. For example, at zoom 8 with no scroll, pixel (3, 1) maps to topLeft
    // + (28, 12).
    QPoint pixel(QPoint at)
    {
        return canvas()->displayRect().topLeft() + at * canvas()->zoom()
            + QPoint(canvas()->zoom() / 2, canvas()->zoom() / 2) - canvas()->scrollOffset() * canvas()->zoom();
    }

    // Opens the context menu, then hides it and triggers the entry by position, without clicking
    // inside the menu. The tests use entry 0 for Delete Sprite and entry 1 for Clear Sprite.
    void menu(int index, int action)
    {
        QTest::mouseClick(list(), Qt::RightButton, {}, cell(index));
        list()->menu()->hide();
        list()->menu()->actions().at(action)->trigger();
    }

    // A right click on a sprite, then a click on the menu entry.
    void chooseFromMenu(int index, const QString &text)
    {
        QTest::mouseClick(list(), Qt::RightButton, {}, cell(index));
        QMenu *menu = list()->menu();
        // QVERIFY and QFAIL inside this helper end only the helper; the calling test goes on, but
        // it is already marked failed.
        QVERIFY(menu->isVisible());
        for (QAction *action : menu->actions())
            if (action->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        QFAIL(qPrintable(text));
    }

    // Because the sprites are uniform fills, the canvas image's first index tells which sprite is
    // shown.
    int shown() const { return indices(window.canvas()->image()).at(0); }

    Project project;
    QPointer<Palette> palette;
    QPointer<SpriteBank> bank;
    QUndoStack stack;
    std::unique_ptr<EditRecorder> recorder;
    // Declared last, so it is destroyed first, while the bank, stack and recorder it refers to
    // still exist.
    SpriteWindow window;
};

} // namespace

class TestSpriteWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolKeysWorkAfterAClickOnTheCanvas();
    void states();
    void listAndStepperFollowEachOther();
    void structuralEdits_data();
    void structuralEdits();
    void editsThatChangeNothingGetNoStep_data();
    void editsThatChangeNothingGetNoStep();
    void deletingTheShownLastSprite();
    void strokeIsOneUndoStep();
    void spriteChangePaintsItsCell();
    void undoOfAnotherSpriteWritesTheBank();
    void canvasFollowsTheModel();
    void pasteImageIsOneUndoStep();
    void undoFollowsSpritesRenumberedElsewhere();
    void switchingBanksNeverDuplicatesConnections();
    void depthChoosesThePaletteStrip();
    void fourBitBankPaletteOffset();
};

void TestSpriteWindow::states()
{
    // An unbound window is inactive and has the default title; once bound, the title takes the
    // bank's name and sprite 1 (fill 10) is shown.
    SpriteWindow window;
    QCOMPARE(window.objectName(), QString("SpriteEditor"));
    QCOMPARE(window.windowTitle(), QString("Sprite Editor"));
    QVERIFY(!window.isActive());

    SpriteWindowFixture f;
    QCOMPARE(f.window.windowTitle(), QString("Sprites: Bank"));
    QVERIFY(f.window.isActive());
    QCOMPARE(f.window.spriteNumber()->value(), 1);
    QCOMPARE(f.shown(), 10);

    f.window.setSprites(nullptr);
    QVERIFY(!f.window.isActive());
    QCOMPARE(f.window.windowTitle(), QString("Sprite Editor"));
}

void TestSpriteWindow::listAndStepperFollowEachOther()
{
    // The stepper counts from 1 and the list from 0: clicking cell 2 sets the stepper to 3 and
    // shows fill 12.
    SpriteWindowFixture f(6);
    // Showing a sprite writes nothing into the bank: its picture keeps its
    // key, so an untouched project is still known clean without a digest.
    const qint64 key = f.bank->imageKey();
    QTest::mouseClick(f.list(), Qt::LeftButton, {}, f.cell(2));
    QCOMPARE(f.bank->imageKey(), key);
    QCOMPARE(f.window.spriteNumber()->value(), 3);
    QCOMPARE(f.shown(), 12);
    QCOMPARE(f.list()->currentIndex(), 2);

    f.window.spriteNumber()->setValue(5);
    QCOMPARE(f.list()->currentIndex(), 4);
    QCOMPARE(f.shown(), 14);
    // Moving between sprites is not an edit, so the stack stays empty and the bank's images are
    // unchanged.
    QCOMPARE(f.stack.count(), 0);
    QCOMPARE(indices(f.bank->spriteImage(4)), indices(filled(14)));
}

void TestSpriteWindow::structuralEdits_data()
{
    // after lists each sprite's fill once the edit is done. add appends a cleared sprite (0),
    // delete removes fill 11, clear zeroes sprite 1, move takes sprite 0 to the end, and copy
    // overwrites sprite 3 with fill 10.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("add") << "add" << "Add Sprite" << QList<int>{10, 11, 12, 13, 0};
    QTest::newRow("delete") << "delete" << "Delete Sprite" << QList<int>{10, 12, 13};
    QTest::newRow("clear") << "clear" << "Clear Sprite" << QList<int>{10, 0, 12, 13};
    QTest::newRow("move") << "move" << "Move Sprite" << QList<int>{11, 12, 13, 10};
    QTest::newRow("copy") << "copy" << "Copy Sprite" << QList<int>{10, 11, 12, 10};
}

void TestSpriteWindow::structuralEdits()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QList<int>, after);
    SpriteWindowFixture f(4);
    QMimeData drag;
    // The record names sprite 0 as the dragged sprite; the drop lands on cell 3.
    drag.setData(SpriteList::MimeType, SpriteList::dragRecord(0));

    if (edit == "add") {
        QTest::mouseClick(f.list(), Qt::LeftButton, {}, f.cell(4));
    } else if (edit == "delete") {
        f.menu(1, 0);
    } else if (edit == "clear") {
        f.menu(1, 1);
    } else {
        QTest::mousePress(f.list(), Qt::LeftButton, {}, f.cell(0));
        // Shift asks for a copy; no modifier asks for a move.
        const auto modifiers = edit == "copy" ? Qt::ShiftModifier : Qt::NoModifier;
        // The drag takes the release; the drop is the list's decision.
        f.list()->dropSprite(f.list(), &drag, f.list()->indexAt(f.cell(3)), modifiers);
    }

    // Each edit is exactly one named step and leaves sprite 1 shown, so the canvas shows whatever
    // fill is now at index 0.
    QCOMPARE(f.stack.count(), 1);
    QCOMPARE(f.stack.text(0), text);
    QCOMPARE(f.bank->count(), after.size());
    QCOMPARE(f.window.spriteNumber()->value(), 1);
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(int(indices(f.bank->spriteImage(i)).at(0)), after.at(i));
    QCOMPARE(f.shown(), after.at(0));

    // Undo restores fills 10 to 13. The step stays on the stack, so the count is still 1.
    f.stack.undo();
    QCOMPARE(f.bank->count(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(int(indices(f.bank->spriteImage(i)).at(0)), 10 + i);
    QCOMPARE(f.shown(), 10);
    QCOMPARE(f.stack.count(), 1);
}

void TestSpriteWindow::editsThatChangeNothingGetNoStep_data()
{
    // Each row asks for an edit that addresses no sprite, or that would leave the bank as it is.
    // None may push a step or change the sprite count.
    QTest::addColumn<QString>("edit");
    QTest::newRow("delete past the end") << "delete";
    QTest::newRow("clear past the end") << "clear";
    QTest::newRow("move onto itself") << "move";
    QTest::newRow("copy onto itself") << "copy";
    QTest::newRow("without a bank") << "unbound";
}

void TestSpriteWindow::editsThatChangeNothingGetNoStep()
{
    QFETCH(QString, edit);
    SpriteWindowFixture f(4);
    if (edit == "delete")
        Q_EMIT f.list()->deleteRequested(4);
    else if (edit == "clear")
        Q_EMIT f.list()->clearRequested(-1);
    else if (edit == "move")
        Q_EMIT f.list()->moveSprite(2, 2);
    else if (edit == "copy")
        Q_EMIT f.list()->copySprite(2, 2);
    else {
        // After unbinding, a click on the add cell must not reach the old bank.
        f.window.setSprites(nullptr);
        QTest::mouseClick(f.list(), Qt::LeftButton, {}, f.cell(4));
    }
    QCOMPARE(f.stack.count(), 0);
    QCOMPARE(f.bank->count(), 4);
}

void TestSpriteWindow::deletingTheShownLastSprite()
{
    SpriteWindowFixture f(4);
    f.window.spriteNumber()->setValue(4);
    QCOMPARE(f.shown(), 13);
    // Deleting the shown last sprite moves the view to the new last one: the stepper reads 3, the
    // canvas shows fill 12, and the list index is 2.
    f.menu(3, 0);
    QCOMPARE(f.bank->count(), 3);
    QCOMPARE(f.window.spriteNumber()->value(), 3);
    QCOMPARE(f.shown(), 12);
    QCOMPARE(f.list()->currentIndex(), 2);
    QCOMPARE(f.stack.text(0), QString("Delete Sprite"));
}

// Gathers what a widget is asked to paint.
class PaintedRegion : public QObject
{
public:
    QRegion region;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// A bank may hold 62,500 sprites: a change of one paints its cell again, not the list.
void TestSpriteWindow::spriteChangePaintsItsCell()
{
    SpriteWindowFixture f(40);
    PaintedRegion painted;
    f.list()->installEventFilter(&painted);
    QApplication::processEvents();
    const int c = f.list()->cellSize();
    const QRect cell(f.list()->cellPosition(7), QSize(c, c));
    // Cell 7 must be on screen, or no repaint of it could be seen at all.
    QVERIFY(!f.list()->visibleRegion().intersected(cell).isEmpty());
    // Cleared only after the paints from showing have been handled, so that only repaints caused
    // by the change are collected.
    painted.region = {};

    f.bank->setImage(7, filled(3));
    QTRY_VERIFY(!painted.region.isEmpty());
    // Handles any further paints queued by the same change, so that they fall inside the checked
    // bounding rectangle too.
    QApplication::processEvents();
    QVERIFY2(cell.contains(painted.region.boundingRect()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(painted.region.boundingRect().x())
                            .arg(painted.region.boundingRect().y()).arg(painted.region.boundingRect().width())
                            .arg(painted.region.boundingRect().height())));
}

void TestSpriteWindow::strokeIsOneUndoStep()
{
    // Press, two moves and release over pixels (1,1) to (3,1) of sprite 2 (index 1), using ink 77,
    // must make a single step. Pixel (0,1) keeps the original fill 11.
    SpriteWindowFixture f(3);
    f.window.spriteNumber()->setValue(2);
    f.window.colourPalette()->setPrimaryColour(77);
    QTest::mousePress(f.canvas(), Qt::LeftButton, {}, f.pixel(QPoint(1, 1)));
    QTest::mouseMove(f.canvas(), f.pixel(QPoint(2, 1)));
    QTest::mouseMove(f.canvas(), f.pixel(QPoint(3, 1)));
    QTest::mouseRelease(f.canvas(), Qt::LeftButton, {}, f.pixel(QPoint(3, 1)));

    QCOMPARE(f.stack.count(), 1);
    QCOMPARE(f.bank->spriteImage(1).pixelIndex(1, 1), 77);
    QCOMPARE(f.bank->spriteImage(1).pixelIndex(3, 1), 77);
    QCOMPARE(f.bank->spriteImage(1).pixelIndex(0, 1), 11);

    f.stack.undo();
    QCOMPARE(indices(f.bank->spriteImage(1)), indices(filled(11)));
    // Undo and redo must update the canvas as well as the bank, since sprite 2 is still shown.
    QCOMPARE(indices(f.canvas()->image()), indices(filled(11)));
    f.stack.redo();
    QCOMPARE(f.bank->spriteImage(1).pixelIndex(2, 1), 77);
    QCOMPARE(f.canvas()->image().pixelIndex(2, 1), 77);
}

void TestSpriteWindow::undoOfAnotherSpriteWritesTheBank()
{
    // The pixel is painted on sprite 3; sprite 1 is then shown before the undo. Undo must restore
    // sprite 3 in the bank and leave the canvas on sprite 1.
    SpriteWindowFixture f(3);
    f.window.spriteNumber()->setValue(3);
    f.window.colourPalette()->setPrimaryColour(5);
    QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, f.pixel(QPoint(0, 0)));
    QCOMPARE(f.bank->spriteImage(2).pixelIndex(0, 0), 5);

    f.window.spriteNumber()->setValue(1);
    f.stack.undo();
    QCOMPARE(indices(f.bank->spriteImage(2)), indices(filled(12)));
    QCOMPARE(f.shown(), 10);
    QCOMPARE(indices(f.canvas()->image()), indices(filled(10)));
}

void TestSpriteWindow::canvasFollowsTheModel()
{
    SpriteWindowFixture f(3);
    f.window.spriteNumber()->setValue(2);

    // Paste Image through the list.
    QTest::mouseClick(f.list(), Qt::RightButton, {}, f.cell(0));
    f.list()->menu()->hide();
    // Entry 2 on sprite 0, then entry 3 on the shown sprite 1, put sprite 0's fill into sprite 1.
    // The canvas changes to fill 10 with one step.
    f.list()->menu()->actions().at(2)->trigger();
    f.menu(1, 3);
    QCOMPARE(indices(f.canvas()->image()), indices(filled(10)));
    QCOMPARE(f.stack.count(), 1);

    // An undo of a structural edit.
    f.menu(1, 1);
    QCOMPARE(indices(f.canvas()->image()), indices(filled(0)));
    f.stack.undo();
    QCOMPARE(indices(f.canvas()->image()), indices(filled(10)));

    // A write from elsewhere.
    f.bank->setImage(1, filled(99));
    QCOMPARE(indices(f.canvas()->image()), indices(filled(99)));
    // Other sprites leave the canvas alone.
    f.bank->setImage(2, filled(98));
    QCOMPARE(indices(f.canvas()->image()), indices(filled(99)));
    QCOMPARE(f.stack.count(), 2);
}

void TestSpriteWindow::pasteImageIsOneUndoStep()
{
    SpriteWindowFixture f(4);
    f.window.spriteNumber()->setValue(2);
    f.chooseFromMenu(0, "Copy Image");
    // Copying only takes the image and changes nothing, so it is no step.
    QCOMPARE(f.stack.count(), 0);

    // Onto a sprite the canvas does not show, and onto the one it shows.
    for (const int target : {2, 1}) {
        const int before = f.stack.count();
        f.chooseFromMenu(target, "Paste Image");
        QCOMPARE(f.stack.count(), before + 1);
        QCOMPARE(f.stack.undoText(), QString("Paste Image"));
        QCOMPARE(indices(f.bank->spriteImage(target)), indices(filled(10)));
        f.stack.undo();
        QCOMPARE(indices(f.bank->spriteImage(target)), indices(filled(10 + target)));
        // Sprite 2 (fill 11) stays shown through both targets. When pasting onto it, its undo puts
        // 11 back; when pasting onto sprite 3, the canvas is untouched.
        QCOMPARE(f.shown(), 11);
        f.stack.redo();
        QCOMPARE(indices(f.bank->spriteImage(target)), indices(filled(10)));
    }
    // Redo of the paste onto sprite 2 (index 1) leaves it holding fill 10.
    QCOMPARE(f.shown(), 10);

    // Pasting what the sprite holds already is no step.
    f.chooseFromMenu(3, "Paste Image");
    f.chooseFromMenu(3, "Paste Image");
    // The first paste onto sprite 4 adds the third step; the second finds fill 10 already there
    // and adds none.
    QCOMPARE(f.stack.count(), 3);
}

// A sprite deleted by a step on another stack moves the pasted sprite down one
// place; the paste's undo follows it there.
void TestSpriteWindow::undoFollowsSpritesRenumberedElsewhere()
{
    SpriteWindowFixture f(4);
    f.chooseFromMenu(0, "Copy Image");
    f.chooseFromMenu(3, "Paste Image");
    f.bank->deleteSprite(1);   // unbracketed: no step of this stack
    // Deleting index 1 moves the pasted sprite from index 3 to index 2, and fill 12 from index 2
    // to index 1.
    QCOMPARE(f.stack.count(), 1);

    f.stack.undo();
    // The undo writes fill 13 back at the sprite's new index 2 and leaves the sprite now at index
    // 1 untouched.
    QCOMPARE(indices(f.bank->spriteImage(2)), indices(filled(13)));
    QCOMPARE(indices(f.bank->spriteImage(1)), indices(filled(12)));
    f.stack.redo();
    QCOMPARE(indices(f.bank->spriteImage(2)), indices(filled(10)));
    QCOMPARE(f.bank->count(), 3);
}

void TestSpriteWindow::switchingBanksNeverDuplicatesConnections()
{
    SpriteWindowFixture f(2);
    QPointer<SpriteBank> other = f.project.createSpriteBank(Lumivex::EightBit, "Other", f.palette->id());
    // Rebinding the same bank three times must not stack up handlers. A click on the add cell then
    // adds exactly one sprite (2 to 3) and one step.
    for (int i = 0; i < 3; ++i) {
        f.window.setSprites(other);
        f.window.setSprites(f.bank);
    }
    QTest::mouseClick(f.list(), Qt::LeftButton, {}, f.cell(2));
    QCOMPARE(f.bank->count(), 3);
    QCOMPARE(f.stack.count(), 1);

    f.window.setSprites(other);
    // The bank is deleted while another is shown; binding the other again must still work, and its
    // add cell must add exactly one sprite.
    QVERIFY(f.project.deleteSpriteBank(f.bank->id()));
    f.window.setSprites(other);
    QCOMPARE(f.window.windowTitle(), QString("Sprites: Other"));
    QTest::mouseClick(f.list(), Qt::LeftButton, {}, f.cell(1));
    QCOMPARE(other->count(), 2);
}

void TestSpriteWindow::depthChoosesThePaletteStrip()
{
    // The bank's depth chooses both the palette strip's mode and the canvas image type: 8-bit
    // gives Full256, 4-bit gives Offset16.
    SpriteWindowFixture eight(2, Lumivex::EightBit);
    QVERIFY(!eight.window.colourPalette()->isFourBit());
    QCOMPARE(eight.canvas()->imageType(), Lumivex::Ui::Full256);
    SpriteWindowFixture four(2, Lumivex::FourBit);
    QVERIFY(four.window.colourPalette()->isFourBit());
    QCOMPARE(four.canvas()->imageType(), Lumivex::Ui::Offset16);
}

void TestSpriteWindow::fourBitBankPaletteOffset()
{
    SpriteWindowFixture f(2, Lumivex::FourBit);
    // Sprite 0 starts at index 0, so the painted 0x2f is a visible change.
    f.bank->setImage(0, filled(0));
    ColourPalette *strip = f.window.colourPalette();
    // The strip shows the 16 colours of its bank: the last cell is entry 15,
    // or 0x2f with the palette offset on bank 2.
    const int cellWidth = (strip->width() - 64) / 8;
    const QPoint lastCell(strip->width() - cellWidth / 2, strip->height() * 3 / 16);
    QCOMPARE(strip->indexAt(lastCell), 15);
    strip->setOffset(2);
    // With offset 2, entry 15 becomes 2 * 16 + 15 = 47, which is 0x2f.
    QCOMPARE(strip->indexAt(lastCell), 0x2f);
    QTest::mouseClick(strip, Qt::LeftButton, {}, lastCell);
    QCOMPARE(f.canvas()->ink(), 0x2f);
    QTest::mouseClick(f.canvas(), Qt::LeftButton, {}, f.pixel(QPoint(4, 4)));
    // The canvas stores the full palette index, offset included, in the sprite's pixel.
    QCOMPARE(f.bank->spriteImage(0).pixelIndex(4, 4), 0x2f);
    // Drawn with the sprite's own offset, the pixel shows that bank's colour.
    const QImage drawn = f.bank->renderSprite(0, 2);
    QCOMPARE(QColor(drawn.pixel(4, 4)), f.palette->colour(0x2f));
}

void TestSpriteWindow::toolKeysWorkAfterAClickOnTheCanvas()
{
    SpriteWindowFixture f;
    // The shared tool key check receives the window, its tools, the canvas and a point over pixel
    // (3, 3) to click first.
    checkToolKeys(&f.window, f.window.tools(), f.canvas(), f.pixel(QPoint(3, 3)));
}

LUMIVEX_TEST_MAIN(TestSpriteWindow)

} // namespace tst_spritewindow

#include "tst_spritewindow.moc"
