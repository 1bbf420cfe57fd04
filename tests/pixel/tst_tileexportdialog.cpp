/*
 * Tests the tile export dialog: its file chooser's filters and default suffix, the start and end
 * block boxes that limit each other, the rotate option that only a .bin choice enables, and the
 * messages shown when Ok is refused. The helpers find buttons and labels by their text and drive
 * the dialog's own file chooser through its name field. An accepted export is read from the
 * accepted signal's arguments, in the order file name, start, end, rotate.
 */
#include "editors/pixel/tileexportdialog.h"
#include "tilefixture.h"
#include "tests/testmain.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_tileexportdialog {

using TileEditor::ExportDialog;

namespace {

// Clicks the first button whose text is "Ok"; QFAIL here ends only this helper.
void pressOk(ExportDialog &dialog)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text() == "Ok") {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL("no Ok button");
}

bool showsMessage(const ExportDialog &dialog, const QString &text)
{
    // A message counts only when a label with exactly that text is visible; a hidden label with
    // the same text does not.
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == text && label->isVisible())
            return true;
    return false;
}

void typeInto(QSpinBox *spin, const QString &text)
{
    // Selecting first makes the typed text replace the current value instead of being added to it.
    spin->selectAll();
    QTest::keyClicks(spin, text);
}

// Chooses a file through the chooser, by typing its name and pressing Return.
void chooseFile(ExportDialog &dialog, const QString &path)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text() == "...")
            QTest::mouseClick(button, Qt::LeftButton);
    QFileDialog *chooser = dialog.fileDialog();
    QVERIFY(chooser->isVisible());
    auto *name = chooser->findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(name);
    // The name field gets only the file name, so the directory is set first; pressing the
    // accept-role button must close the chooser.
    chooser->setDirectory(QFileInfo(path).path());
    name->clear();
    QTest::keyClicks(name, QFileInfo(path).fileName());
    auto *buttons = chooser->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    for (QAbstractButton *button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    QVERIFY(!chooser->isVisible());
}

} // namespace

class TestTileExportDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showPreparesTheRange();
    void chosenSuffixDecidesRotate();
    void emptyFileIsRefused();
    void endBelowStartIsRefused();
    void limitsFollowTheOtherBox();
    void acceptedCarriesTheShownNumbers();

private:
    QTemporaryDir _dir;
};

void TestTileExportDialog::initTestCase()
{
    QVERIFY(_dir.isValid());
}

void TestTileExportDialog::showPreparesTheRange()
{
    // Before showing, rotate is disabled and the default suffix is nxt. Showing 256 tiles sets
    // both boxes to the range 1 to 256, start 1 and end 256, and unchecks rotate even though it
    // was checked before.
    TileFixture fixture(256);
    ExportDialog dialog;
    QCOMPARE(dialog.windowTitle(), "Export Tiles");
    QVERIFY(!dialog.rotate()->isEnabled());
    QCOMPARE(dialog.fileDialog()->nameFilters(), QStringList({"Tile data (*.nxt)", "Blocks (*.bin)"}));
    QCOMPARE(dialog.fileDialog()->defaultSuffix(), "nxt");

    dialog.rotate()->setChecked(true);
    dialog.show(fixture.tiles);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.startBlock()->value(), 1);
    QCOMPARE(dialog.endBlock()->value(), 256);
    QCOMPARE(dialog.startBlock()->minimum(), 1);
    QCOMPARE(dialog.startBlock()->maximum(), 256);
    QCOMPARE(dialog.endBlock()->minimum(), 1);
    QCOMPARE(dialog.endBlock()->maximum(), 256);
    QVERIFY(!dialog.rotate()->isChecked());
    dialog.reject();

    ExportDialog untouched;
    // With no tile set, show leaves the dialog hidden.
    untouched.show(nullptr);
    QVERIFY(!untouched.isVisible());
}

void TestTileExportDialog::chosenSuffixDecidesRotate()
{
    TileFixture fixture(16);
    ExportDialog dialog;
    dialog.show(fixture.tiles);

    // The uppercase ".BIN" still enables rotate, so the suffix test does not depend on letter
    // case.
    chooseFile(dialog, _dir.filePath("blocks.BIN"));
    QCOMPARE(dialog.fileName()->text(), _dir.filePath("blocks.BIN"));
    QVERIFY(dialog.rotate()->isEnabled());
    dialog.rotate()->setChecked(true);

    chooseFile(dialog, _dir.filePath("tiles.nxt"));
    QCOMPARE(dialog.fileName()->text(), _dir.filePath("tiles.nxt"));
    // Choosing .nxt disables rotate but keeps its check mark.
    QVERIFY(!dialog.rotate()->isEnabled());
    QVERIFY(dialog.rotate()->isChecked());

    chooseFile(dialog, _dir.filePath("plain"));
    // A name without a suffix gets the chooser's default suffix, ".nxt".
    QCOMPARE(dialog.fileName()->text(), _dir.filePath("plain.nxt"));
}

void TestTileExportDialog::emptyFileIsRefused()
{
    TileFixture fixture(16);
    ExportDialog dialog;
    QSignalSpy accepted(&dialog, &ExportDialog::accepted);
    dialog.show(fixture.tiles);
    pressOk(dialog);
    // With no file, Ok keeps the dialog open, shows the message and emits nothing.
    QVERIFY(dialog.isVisible());
    QVERIFY(showsMessage(dialog, "Please choose a file!"));
    QCOMPARE(accepted.count(), 0);

    // The next opening clears the message.
    dialog.reject();
    dialog.show(fixture.tiles);
    QVERIFY(!showsMessage(dialog, "Please choose a file!"));
}

void TestTileExportDialog::endBelowStartIsRefused()
{
    TileFixture fixture(16);
    ExportDialog dialog;
    QSignalSpy accepted(&dialog, &ExportDialog::accepted);
    dialog.show(fixture.tiles);
    QTest::keyClicks(dialog.fileName(), "tiles.nxt");
    // The boxes limit each other as the user types; a pair set past those
    // limits is refused all the same.
    dialog.startBlock()->setValue(9);
    {
        // Blocks the end box's signals, so the dialog does not respond to this change and the
        // start stays above the end.
        const QSignalBlocker blocker(dialog.endBlock());
        dialog.endBlock()->setValue(4);
    }
    pressOk(dialog);
    QVERIFY(dialog.isVisible());
    QVERIFY(showsMessage(dialog, "The starting block is greater than then end block!"));
    QCOMPARE(accepted.count(), 0);

    // A step of the end box brings it back to the start.
    QTest::keyClick(dialog.endBlock(), Qt::Key_Up);
    QCOMPARE(dialog.endBlock()->value(), 9);
    pressOk(dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(accepted.count(), 1);
    // Arguments 1 and 2 are the start and end blocks; both are 9.
    QCOMPARE(accepted.at(0).at(1).toInt(), 9);
    QCOMPARE(accepted.at(0).at(2).toInt(), 9);
}

void TestTileExportDialog::limitsFollowTheOtherBox()
{
    TileFixture fixture(300);
    ExportDialog dialog;
    dialog.show(fixture.tiles);

    // Changing one box limits the other; a value beyond the limit is clamped.
    dialog.endBlock()->setValue(120);
    dialog.startBlock()->setValue(100);
    QCOMPARE(dialog.startBlock()->maximum(), 120);
    dialog.startBlock()->setValue(200);
    QCOMPARE(dialog.startBlock()->value(), 120);
    dialog.startBlock()->setValue(119);

    // Start 119 raises the end's minimum to 119 while its maximum stays at the tile count, 300; 50
    // is clamped to 119.
    dialog.endBlock()->setValue(150);
    QCOMPARE(dialog.endBlock()->minimum(), 119);
    QCOMPARE(dialog.endBlock()->maximum(), 300);
    dialog.endBlock()->setValue(50);
    QCOMPARE(dialog.endBlock()->value(), 119);
    QVERIFY(dialog.startBlock()->value() <= dialog.endBlock()->value());
}

void TestTileExportDialog::acceptedCarriesTheShownNumbers()
{
    TileFixture fixture(16);
    ExportDialog dialog;
    QSignalSpy accepted(&dialog, &ExportDialog::accepted);
    dialog.show(fixture.tiles);
    QTest::keyClicks(dialog.fileName(), "typed.bin");
    // With the whole value selected, typing "1" sets the end to 1, so start and end are both 1.
    typeInto(dialog.endBlock(), "1");
    pressOk(dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(accepted.count(), 1);
    // A typed name is passed on as typed: no suffix is added to "typed.bin", and rotate stays
    // false.
    QCOMPARE(accepted.at(0).at(0).toString(), "typed.bin");
    QCOMPARE(accepted.at(0).at(1).toInt(), 1);
    QCOMPARE(accepted.at(0).at(2).toInt(), 1);
    QCOMPARE(accepted.at(0).at(3).toBool(), false);
}

LUMIVEX_TEST_MAIN(TestTileExportDialog)

} // namespace tst_tileexportdialog

#include "tst_tileexportdialog.moc"
