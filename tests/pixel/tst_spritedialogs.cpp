/*
 * Exercises the three sprite dialogs: the new-bank dialog and the binary and image import dialogs.
 * Each test gives a dialog a palette list and, for the imports, a current bank. It then checks
 * which controls are shown, enabled or checked, clicks through them as a user would, and reads the
 * options, name and palette id from the accepted signal through a QSignalSpy. The dialogs are
 * reused across show calls, so later checks depend on the state that earlier clicks left behind.
 */
#include "editors/pixel/importbinarydialog.h"
#include "editors/pixel/importimagedialog.h"
#include "editors/pixel/spritedialog.h"

#include "model/palette.h"
#include "model/spritebank.h"
#include "tests/testmain.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace tst_spritedialogs {

using SpriteEditor::ImportBinaryDialog;
using SpriteEditor::ImportImageDialog;

namespace {

// Two named palettes held by value, with guarded pointers to them in the list form the dialogs
// take; the names let tests check the combo text, and the second palette's id is the one the
// dialogs are expected to report.
struct Palettes
{
    Palettes()
    {
        first.setName("First");
        second.setName("Second");
        list = {&first, &second};
    }

    Palette first;
    Palette second;
    QList<QPointer<Palette>> list;
};

// Presses the dialog's Ok button as the user would.
void pressOk(QDialog &dialog)
{
    // Mnemonic ampersands are stripped and case is ignored, so a label such as "&OK" still
    // matches; only the first match is clicked.
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text().remove('&').compare("OK", Qt::CaseInsensitive) == 0) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    // Reached only when no button matched, which marks the current test as failed.
    QFAIL("no Ok button");
}

} // namespace

class TestSpriteDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spriteDialogWithoutPalettes();
    void spriteDialogWithPalettes();
    void spriteDialogRefusesBlankName();
    void binaryWithoutPalettes();
    void binaryWithPalettesAndBank();
    void imageDialog();
};

void TestSpriteDialogs::spriteDialogWithoutPalettes()
{
    SpriteDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Create a new Sprite Bank"));
    QSignalSpy accepted(&dialog, &SpriteDialog::accepted);
    // An empty palette list leaves only one choice, so the palette list and the create-palette box
    // are disabled, with the box held checked.
    dialog.show({});
    QVERIFY(!dialog.paletteList()->isEnabled());
    QVERIFY(!dialog.createPaletteBox()->isEnabled());
    QVERIFY(dialog.createPaletteBox()->isChecked());
    QVERIFY(!dialog.fourBitButton()->isEnabled());
    QCOMPARE(dialog.nameEdit()->placeholderText(), QString("Name..."));

    QTest::keyClicks(dialog.nameEdit(), "Ships");
    pressOk(dialog);
    QCOMPARE(accepted.count(), 1);
    // The signal carries the create options, the typed name and the chosen palette id, which stays
    // null here because there is no palette to pick.
    const auto options = accepted.first().at(0).value<SpriteDialog::CreateOptions>();
    QCOMPARE(int(options), 9);
    QCOMPARE(accepted.first().at(1).toString(), QString("Ships"));
    QVERIFY(accepted.first().at(2).value<QUuid>().isNull());
    // Accepting also hides the dialog.
    QVERIFY(!dialog.isVisible());
}

void TestSpriteDialogs::spriteDialogWithPalettes()
{
    Palettes palettes;
    SpriteDialog dialog;
    QSignalSpy accepted(&dialog, &SpriteDialog::accepted);
    dialog.show(palettes.list);
    QCOMPARE(dialog.paletteList()->count(), 2);
    QCOMPARE(dialog.paletteList()->itemText(1), QString("Second"));
    QVERIFY(dialog.paletteList()->isEnabled());
    QVERIFY(dialog.createPaletteBox()->isEnabled());

    // Clicking unchecks create-palette so an existing palette can be chosen; index 1 selects the
    // palette named Second, whose id then arrives in the signal.
    QTest::mouseClick(dialog.createPaletteBox(), Qt::LeftButton);
    QVERIFY(!dialog.createPaletteBox()->isChecked());
    dialog.paletteList()->setCurrentIndex(1);
    dialog.nameEdit()->setText("  ");
    pressOk(dialog);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(int(accepted.first().at(0).value<SpriteDialog::CreateOptions>()), 10);
    QCOMPARE(accepted.first().at(2).value<QUuid>(), palettes.second.id());

    // Checking the box again disables the list.
    QTest::mouseClick(dialog.createPaletteBox(), Qt::LeftButton);
    QVERIFY(!dialog.paletteList()->isEnabled());
}

void TestSpriteDialogs::spriteDialogRefusesBlankName()
{
    SpriteDialog dialog;
    QSignalSpy accepted(&dialog, &SpriteDialog::accepted);
    dialog.show({});
    // An empty name fails validation, so Ok neither emits accepted nor closes the dialog, and an
    // error label becomes visible instead.
    QVERIFY(!dialog.validate());
    pressOk(dialog);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    bool shown = false;
    // Any visible label with the message is enough; where it sits in the layout is not checked.
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        shown |= label->text() == "Name cannot be blank" && label->isVisible();
    QVERIFY(shown);
}

void TestSpriteDialogs::binaryWithoutPalettes()
{
    ImportBinaryDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Import Sprite Data"));
    QSignalSpy accepted(&dialog, &ImportBinaryDialog::accepted);
    dialog.setPalettes({});
    dialog.setCurrentBank(nullptr);
    // Only the file name part of the path is shown. With no bank, appending is not offered; with
    // no palettes, the existing-palette choice is hidden and create-palette stays checked.
    dialog.show("/some/folder/ships.spr");
    QCOMPARE(dialog.fileLabel()->text(), QString("ships.spr"));
    QVERIFY(!dialog.appendBox()->isVisible());
    QVERIFY(!dialog.existingPaletteButton()->isVisible());
    QVERIFY(!dialog.paletteList()->isVisible());
    QVERIFY(dialog.createPaletteButton()->isVisible());
    QVERIFY(dialog.createPaletteButton()->isChecked());
    pressOk(dialog);
    QCOMPARE(int(accepted.first().at(0).value<ImportBinaryDialog::ImportActions>()), 2);
    QVERIFY(accepted.first().at(1).value<QUuid>().isNull());
}

void TestSpriteDialogs::binaryWithPalettesAndBank()
{
    Palettes palettes;
    SpriteBank bank(Lumivex::EightBit);
    ImportBinaryDialog dialog;
    QSignalSpy accepted(&dialog, &ImportBinaryDialog::accepted);
    dialog.setPalettes(palettes.list);
    dialog.setCurrentBank(&bank);
    dialog.show("ships.spr");
    QVERIFY(dialog.appendBox()->isVisible());
    QVERIFY(dialog.existingPaletteButton()->isVisible());

    // Checking append disables all three palette controls and unchecking restores them, so append
    // and a palette choice are never both editable.
    QTest::mouseClick(dialog.appendBox(), Qt::LeftButton);
    QVERIFY(!dialog.createPaletteButton()->isEnabled());
    QVERIFY(!dialog.existingPaletteButton()->isEnabled());
    QVERIFY(!dialog.paletteList()->isEnabled());
    QTest::mouseClick(dialog.appendBox(), Qt::LeftButton);
    QVERIFY(dialog.createPaletteButton()->isEnabled());
    QVERIFY(dialog.paletteList()->isEnabled());

    QTest::mouseClick(dialog.existingPaletteButton(), Qt::LeftButton);
    QVERIFY(!dialog.createPaletteButton()->isChecked());
    dialog.paletteList()->setCurrentIndex(1);
    // Append is checked again after the second palette is picked, so the signal is read with both
    // set.
    QTest::mouseClick(dialog.appendBox(), Qt::LeftButton);
    pressOk(dialog);
    QCOMPARE(int(accepted.first().at(0).value<ImportBinaryDialog::ImportActions>()), 5);
    QCOMPARE(accepted.first().at(1).value<QUuid>(), palettes.second.id());

    // A new current bank starts unchecked again.
    dialog.setCurrentBank(&bank);
    QVERIFY(!dialog.appendBox()->isChecked());
}

void TestSpriteDialogs::imageDialog()
{
    Palettes palettes;
    SpriteBank bank(Lumivex::EightBit);
    ImportImageDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Import Sprite Image(s)"));
    QSignalSpy accepted(&dialog, &ImportImageDialog::accepted);

    // With no palettes and no bank, the image's own palette is the only choice, and both the
    // project-palette button and append are disabled.
    dialog.setPalettes({});
    dialog.setCurrentBank(nullptr);
    QVERIFY(dialog.imagePaletteButton()->isChecked());
    QVERIFY(!dialog.projectPaletteButton()->isEnabled());
    QVERIFY(!dialog.appendBox()->isEnabled());

    dialog.setPalettes(palettes.list);
    dialog.setCurrentBank(&bank);
    dialog.show("/tmp/sheet.png");
    QCOMPARE(dialog.fileLabel()->text(), QString("sheet.png"));
    QVERIFY(dialog.appendBox()->isEnabled());
    QTest::mouseClick(dialog.projectPaletteButton(), Qt::LeftButton);
    dialog.paletteList()->setCurrentIndex(1);
    pressOk(dialog);
    // last() is read because the spy keeps one entry for every accept over the reused dialog.
    QCOMPARE(int(accepted.last().at(0).value<ImportImageDialog::ImportActions>()), 4);
    QCOMPARE(accepted.last().at(1).value<QUuid>(), palettes.second.id());

    // Showing again keeps the earlier selections, so the image-palette button is clicked
    // explicitly before append is tested.
    dialog.show("/tmp/sheet.png");
    QTest::mouseClick(dialog.imagePaletteButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.appendBox(), Qt::LeftButton);
    // While append is checked, the image-palette button and the list are disabled; unchecking
    // makes the project-palette button usable again.
    QVERIFY(!dialog.imagePaletteButton()->isEnabled());
    QVERIFY(!dialog.paletteList()->isEnabled());
    QTest::mouseClick(dialog.appendBox(), Qt::LeftButton);
    QVERIFY(dialog.projectPaletteButton()->isEnabled());
    pressOk(dialog);
    QCOMPARE(int(accepted.last().at(0).value<ImportImageDialog::ImportActions>()), 2);
    // With the image's own palette chosen, no palette id is sent.
    QVERIFY(accepted.last().at(1).value<QUuid>().isNull());

    // The check state stays when the bank goes.
    dialog.show("/tmp/sheet.png");
    QTest::mouseClick(dialog.appendBox(), Qt::LeftButton);
    dialog.setCurrentBank(nullptr);
    QVERIFY(dialog.appendBox()->isChecked());
    QVERIFY(!dialog.appendBox()->isEnabled());
}

LUMIVEX_TEST_MAIN(TestSpriteDialogs)

} // namespace tst_spritedialogs

#include "tst_spritedialogs.moc"
