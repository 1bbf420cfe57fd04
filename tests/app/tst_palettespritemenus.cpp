/*
 * Drives the palette and sprite menus against a real Project and checks what they leave in it.
 * Each test builds a PaletteSpriteMenusFixture: a project holding one palette, Dusk, plus a
 * temporary directory and a collector of shown warnings. The test hands the fixture's warning box
 * and project to a PaletteMenu or SpriteMenu, with the warning box first. It then acts either
 * through the menus' dialogs with chooseFile or by calling the import methods directly once a file
 * has been chosen. It checks the palettes, banks and warnings the project ends with; every refused
 * import must leave the project's palettes and banks unchanged and produce exactly one warning.
 * The data-driven slots take their rows from the _data slot of the same name.
 */
#include "menutesting.h"

#include "app/palettemenu.h"
#include "app/spritemenu.h"
#include "app/warningbox.h"

#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "storage/projectdescription.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include "tests/heldwork.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tst_palettespritemenus {

namespace {

// 256 colour words, high byte first: entry i is i in the high byte.
QByteArray paletteBytes(int extra = 0)
{
    QByteArray bytes;
    // Each entry is written high byte first, as the bytes i and i & 1. Entry 7 gives 0x07, 0x01,
    // which an import reads as raw 0x0701, so odd entries carry 1 in the low byte.
    for (int i = 0; i < Palette::ColourCount; ++i)
        bytes.append(char(i)).append(char(i & 1));
    // An extra of 1 gives the 513 bytes an .npl file holds. Callers wanting fewer than 512 bytes
    // trim the result with left() instead of passing a negative extra.
    return bytes + QByteArray(extra, 0);
}

QStringList paletteNames(const Project &project)
{
    QStringList names = project.paletteNames();
    // Sorted so that comparisons do not depend on the order in which palettes were made.
    names.sort();
    return names;
}

// Sprites of 256 bytes, sprite s filled with the value s + 1.
QByteArray spriteBytes(int count)
{
    QByteArray bytes;
    for (int s = 0; s < count; ++s)
        bytes.append(QByteArray(SpriteBank::SpriteBytes, char(s + 1)));
    return bytes;
}

// A picture of columns x rows sprites, each its own colour.
QImage spritePicture(int columns, int rows)
{
    // Each cell is 16 pixels square; two columns by one row gives a 32 by 16 picture.
    QImage picture(columns * 16, rows * 16, QImage::Format_RGB32);
    const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, colours[((y / 16) * columns + x / 16) % 4]);
    }
    return picture;
}

// Each test gets its own fixture, so no palette, bank or warning carries over between tests or
// rows. dusk is a QPointer so a test can see whether the palette still exists.
struct PaletteSpriteMenusFixture {
    // Declared first so it is destroyed last, after the project. QTemporaryDir removes the
    // directory and every file the tests wrote when it goes.
    QTemporaryDir dir;
    std::unique_ptr<Project> project = std::make_unique<Project>();
    QPointer<Palette> dusk;
    // Collects what the menus show through box(); the tests compare shown against texts of the
    // form "Import Error: ...".
    Warnings warnings;

    // Dusk is made from DefaultPalette, so its entries are not all alike and a copy of it can be
    // compared entry by entry.
    PaletteSpriteMenusFixture() { dusk = project->createPalette(DefaultPalette, QStringLiteral("Dusk")); }

    // The name may include a subdirectory that was never made, such as missing/dusk.pal, which the
    // export tests use as a path that cannot be written.
    QString path(const QString &name) const { return dir.filePath(name); }
};

} // namespace

// QTest runs these private slots in the order declared, and runs each slot once for every row of
// the _data slot of the same name.
class TestPaletteSpriteMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paletteEntriesFollowTheCurrentPalette();
    void newPaletteCopiesTheCurrentOne();
    void paletteImport_data();
    void paletteImport();
    void paletteFromPicture();
    void paletteImportListsWhatImports();
    void paletteExport_data();
    void paletteExport();
    void spriteMenuEntries();
    void spriteImportRoad_data();
    void spriteImportRoad();
    void binaryImport();
    void imageImport();
    void failedSpriteImportsAreReported();
    void spriteImportTakesTheOpaqueEntry();
    void spriteImportsPastTheFileAreRefused_data();
    void spriteImportsPastTheFileAreRefused();
    void pictureIntoANewBank_data();
    void pictureIntoANewBank();
    void spriteExport();
    void swapPaletteAndRemovedBanks();
    void warningBoxShowsTheDetailLine();
    void largePictureReadAside_data();
    void largePictureReadAside();
};

void TestPaletteSpriteMenus::paletteEntriesFollowTheCurrentPalette()
{
    PaletteSpriteMenusFixture f;
    PaletteMenu menu;
    // A menu with no project is disabled as a whole.
    QVERIFY(!menu.isEnabled());
    menu.setProject(f.project.get());
    // With a project but no palette, Export is listed and switched off, and no name entry is
    // shown.
    QCOMPARE(entryTexts(&menu), QStringList({"New Palette", "Import", "|", "Export(off)"}));
    QCOMPARE(menu.newPaletteAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+P")));

    // Selecting Dusk adds its name as a switched-off entry and turns Export on.
    menu.setPalette(f.dusk->id());
    QCOMPARE(entryTexts(&menu), QStringList({"New Palette", "Import", "|", "Dusk(off)", "Export"}));
    // A rename shows at the next selection only.
    f.dusk->setName(QStringLiteral("Dawn"));
    QCOMPARE(menu.nameEntry()->text(), QStringLiteral("Dusk"));
    menu.setPalette(f.dusk->id());
    QCOMPARE(menu.nameEntry()->text(), QStringLiteral("Dawn"));

    // An id the project does not know clears the selection to a null QUuid and drops the name
    // entry again.
    menu.setPalette(QUuid::createUuid());
    QCOMPARE(menu.palette(), QUuid());
    QCOMPARE(entryTexts(&menu), QStringList({"New Palette", "Import", "|", "Export(off)"}));
    menu.setProject(nullptr);
    // Clearing the project disables the menu again.
    QVERIFY(!menu.isEnabled());
    menu.setPalette(f.dusk->id());
    // With no project to look the id up in, even Dusk's id leaves Export off.
    QVERIFY(!menu.exportAction()->isEnabled());
}

void TestPaletteSpriteMenus::newPaletteCopiesTheCurrentOne()
{
    PaletteSpriteMenusFixture f;
    QWidget window;
    PaletteMenu menu(&window);
    menu.setProject(f.project.get());
    // Night is made after Dusk, so a copy taken from the palette made last would match Night
    // rather than Dusk.
    const QPointer<Palette> blank = f.project->createPalette(BlankPalette, QStringLiteral("Night"));
    menu.setPalette(f.dusk->id());

    // The new palette dialog opens on the trigger and is filled in by hand below.
    menu.newPaletteAction()->trigger();
    QVERIFY(menu.paletteDialog()->isVisible());
    menu.paletteDialog()->findChild<QLineEdit *>()->setText(QStringLiteral("Copy"));
    // Chooses the option whose label starts with "Copy", rather than one that starts from a blank
    // palette.
    for (QRadioButton *button : menu.paletteDialog()->findChildren<QRadioButton *>()) {
        if (button->text().startsWith(QStringLiteral("Copy")))
            button->setChecked(true);
    }
    // Accepting the dialog creates the palette before done() returns, since the search below runs
    // straight after.
    menu.paletteDialog()->done(QDialog::Accepted);
    QPointer<Palette> copy;
    for (const QPointer<Palette> &palette : f.project->palettes()) {
        if (palette->name() == QStringLiteral("Copy"))
            copy = palette;
    }
    // Finds the new palette by its name, because the project may list palettes in any order.
    QVERIFY(copy);
    // From the current palette, not from the one made last.
    for (int i = 0; i < Palette::ColourCount; ++i)
        QCOMPARE(copy->raw(i), f.dusk->raw(i));
    // Making the copy left Night in the project.
    QVERIFY(blank);
}

void TestPaletteSpriteMenus::paletteImport_data()
{
    QTest::addColumn<QString>("file");
    // Bytes added to or taken from 512: -12 writes 500 bytes, and -513 leaves -1 bytes, so no file
    // is written at all.
    QTest::addColumn<int>("extra");
    // Empty when the file is imported; otherwise what the user is told.
    QTest::addColumn<QString>("refusal");
    const QString holds = "\nA palette file holds 256 colours in 512 bytes, 2 bytes for each colour.";
    const QString nplHolds = "\nA palette file ending in .npl holds 256 colours in 513 bytes: "
                             "2 bytes for each colour and a closing 0.";
    // A .pal file must hold exactly 512 bytes and an .npl file exactly 513; the suffix decides
    // which size is wanted.
    QTest::newRow("pal of 512 bytes") << "colours.pal" << 0 << "";
    QTest::newRow("npl of 513 bytes") << "colours.npl" << 1 << "";
    // The suffix is compared without regard to case, so .NPL is treated as .npl.
    QTest::newRow("upper-case NPL") << "colours.NPL" << 1 << "";
    QTest::newRow("pal of 513 bytes") << "colours.pal" << 1
                                      << "colours.pal is not a palette file: it holds 513 bytes" + holds;
    QTest::newRow("pal of 500 bytes") << "colours.pal" << -12
                                      << "colours.pal is not a palette file: it holds 500 bytes" + holds;
    QTest::newRow("npl of 512 bytes") << "colours.npl" << 0
                                      << "colours.npl is not a palette file: it holds 512 bytes" + nplHolds;
    // 16 colours of 2 bytes: a palette of another kind, told apart from a damaged one.
    QTest::newRow("nxp of 16 colours") << "sprites.nxp" << -480
                                       << "sprites.nxp is not a palette file: it holds 32 bytes" + holds;
    // No file written at all, in the words File > Open uses.
    QTest::newRow("missing pal") << "colours.pal" << -513
                                 << "colours.pal cannot be read: No such file or directory" + holds;
}

void TestPaletteSpriteMenus::paletteImport()
{
    QFETCH(QString, file);
    QFETCH(int, extra);
    QFETCH(QString, refusal);
    const bool imported = refusal.isEmpty();
    PaletteSpriteMenusFixture f;
    PaletteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());
    // A negative extra trims the 512-byte palette, so -12 keeps 500 bytes.
    const QByteArray bytes = extra < 0 ? paletteBytes().left(512 + extra) : paletteBytes(extra);
    // Only the -513 row fails this test: it writes nothing and leaves the file missing.
    if (512 + extra >= 0)
        QVERIFY(writeFile(f.path(file), bytes));
    const QStringList before = paletteNames(*f.project);

    menu.importAction()->trigger();
    QVERIFY(menu.importDialog()->isVisible());
    // Every refused file also logs "Read error". ignoreMessage both silences that line and fails
    // the row if the line never comes.
    if (!imported)
        QTest::ignoreMessage(QtWarningMsg, "Read error");
    // The import finishes before chooseFile returns, which the checks that follow rely on.
    chooseFile(menu.importDialog(), f.path(file));

    if (imported) {
        // The new palette is named after the file without its suffix, so both colours.pal and
        // colours.npl give "colours".
        QCOMPARE(paletteNames(*f.project), QStringList(before) << QStringLiteral("colours"));
        QPointer<Palette> palette = f.project->lastAddedPalette();
        QCOMPARE(palette->name(), QStringLiteral("colours"));
        QCOMPARE(palette->raw(0), ushort(0x0000));
        QCOMPARE(palette->raw(7), ushort(0x0701));
        // Entry 255 was written as 0xFF, 0x01 and reads as 0xFF01, which confirms that the high
        // byte comes first.
        QCOMPARE(palette->raw(255), ushort(0xFF01));
        QVERIFY(f.warnings.shown.isEmpty());
    } else {
        // Nothing is left behind, and the user hears of it.
        QCOMPARE(paletteNames(*f.project), before);
        // Exactly one warning: the title, then the reason, then the line saying what a palette
        // file holds.
        QCOMPARE(f.warnings.shown, QStringList({"Import Error: " + refusal}));
    }
}

void TestPaletteSpriteMenus::paletteFromPicture()
{
    PaletteSpriteMenusFixture f;
    PaletteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());

    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    picture.setPixel(1, 0, qRgb(255, 0, 0));
    picture.setPixel(2, 1, qRgb(0, 255, 0));
    QVERIFY(picture.save(f.path(QStringLiteral("sunset.png"))));
    // The import dialog is used directly, without triggering Import first.
    chooseFile(menu.importDialog(), f.path(QStringLiteral("sunset.png")));
    QPointer<Palette> palette = f.project->lastAddedPalette();
    QCOMPARE(palette->name(), QStringLiteral("sunset"));
    // Colours are taken in the order first met, scanning row by row. Pixel (0,0) gives blue, (1,0)
    // gives red, and green is first met at (2,1).
    QCOMPARE(palette->colour(0), QColor(0, 0, 255));
    QCOMPARE(palette->colour(1), QColor(255, 0, 0));
    QCOMPARE(palette->colour(2), QColor(0, 255, 0));
    // Entries past the colours found are left black.
    QCOMPARE(palette->colour(3), QColor(Qt::black));

    // An indexed picture gives its colour table in order.
    QImage indexed(2, 2, QImage::Format_Indexed8);
    // The table's order is kept even for colours no pixel uses: every pixel is index 0, yet entry
    // 2 is magenta.
    indexed.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 255)});
    indexed.fill(0);
    QVERIFY(indexed.save(f.path(QStringLiteral("table.bmp"))));
    chooseFile(menu.importDialog(), f.path(QStringLiteral("table.bmp")));
    palette = f.project->lastAddedPalette();
    QCOMPARE(palette->name(), QStringLiteral("table"));
    QCOMPARE(palette->colour(0), QColor(255, 255, 255));
    QCOMPARE(palette->colour(2), QColor(255, 0, 255));
    QVERIFY(f.warnings.shown.isEmpty());

    // More colours than a palette holds, and a file that is no picture: refused.
    const QStringList before = paletteNames(*f.project);
    QImage many(300, 1, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x)
        many.setPixel(x, 0, qRgb(x % 256, x / 256, 7));
    QVERIFY(many.save(f.path(QStringLiteral("many.png"))));
    // Starts like a PNG but cannot be decoded.
    QVERIFY(writeFile(f.path(QStringLiteral("broken.png")), QByteArray("\x89PNG garbage")));
    QTest::ignoreMessage(QtWarningMsg, "Read error");
    chooseFile(menu.importDialog(), f.path(QStringLiteral("many.png")));
    QTest::ignoreMessage(QtWarningMsg, "Read error");
    chooseFile(menu.importDialog(), f.path(QStringLiteral("broken.png")));
    // Neither refusal adds a palette.
    QCOMPARE(paletteNames(*f.project), before);
    // The unreadable picture gets a second line: the native form of its path and the image
    // reader's reason.
    QCOMPARE(f.warnings.shown,
             QStringList({"Import Error: The picture many.png has more than 256 colours",
                          "Import Error: Cannot read the picture broken.png\n"
                              + QDir::toNativeSeparators(f.path(QStringLiteral("broken.png"))) + ": Not an image"}));
}

// The import dialog lists every kind of file the import reads, each under
// its filter, and nothing else.
void TestPaletteSpriteMenus::paletteImportListsWhatImports()
{
    PaletteSpriteMenusFixture f;
    PaletteMenu menu;
    menu.setProject(f.project.get());
    // The contents do not matter, only the suffixes. f.txt must show under neither filter.
    for (const char *name : {"a.pal", "b.npl", "c.nxp", "d.png", "e.bmp", "f.txt"})
        QVERIFY(writeFile(f.path(QString::fromLatin1(name)), QByteArray(512, '\0')));
    menu.importAction()->trigger();
    QFileDialog *dialog = menu.importDialog();
    QVERIFY(dialog->isVisible());
    dialog->setDirectory(f.dir.path());
    // Finds the list view that Qt's own file dialog names listView. Finding it also shows that the
    // dialog is not a native one.
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    QVERIFY(view);
    // Lists the names under the view's root, sorted, so the result does not depend on the order
    // the model loads them in.
    const auto listed = [view] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        names.sort();
        return names;
    };
    const QStringList filters = dialog->nameFilters();
    // Two filters: the first covers palette files, the second covers pictures.
    QCOMPARE(filters.size(), 2);
    dialog->selectNameFilter(filters.at(0));
    // QTRY_COMPARE retries because the file system model fills the view after the filter changes,
    // not at once.
    QTRY_COMPARE(listed(), QStringList({"a.pal", "b.npl", "c.nxp"}));
    dialog->selectNameFilter(filters.at(1));
    QTRY_COMPARE(listed(), QStringList({"d.png", "e.bmp"}));
    // Closes the dialog without choosing, so no import runs.
    static_cast<QDialog *>(dialog)->reject();
}

void TestPaletteSpriteMenus::paletteExport_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<qint64>("size");
    // A name typed without a suffix is saved as .pal, 512 bytes; an .npl name is kept and gets 513
    // bytes.
    QTest::newRow("no suffix") << "dusk" << "dusk.pal" << qint64(512);
    QTest::newRow("npl") << "dusk.npl" << "dusk.npl" << qint64(513);
    // The subdirectory does not exist, so nothing is written and the size is given as -1.
    QTest::newRow("unwritable") << "missing/dusk.pal" << "missing/dusk.pal" << qint64(-1);
}

void TestPaletteSpriteMenus::paletteExport()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(qint64, size);
    PaletteSpriteMenusFixture f;
    PaletteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());
    menu.setPalette(f.dusk->id());
    menu.exportAction()->trigger();
    QVERIFY(menu.exportDialog()->isVisible());
    // The typed names are relative, so they land in the temporary directory.
    menu.exportDialog()->setDirectory(f.dir.path());
    chooseFile(menu.exportDialog(), typed);

    const QFileInfo file(f.path(written));
    // A missing file counts as size -1, which matches the unwritable row.
    QCOMPARE(file.exists() ? file.size() : qint64(-1), size);
    if (size > 0) {
        Palette back;
        // Reads the file back through Palette's own import and checks one entry against Dusk.
        QVERIFY(back.importData(file.filePath()));
        QCOMPARE(back.raw(200), f.dusk->raw(200));
        QVERIFY(f.warnings.shown.isEmpty());
    } else {
        // A failed export shows one generic message, without the file's name.
        QCOMPARE(f.warnings.shown, QStringList({"Save Error: There was a problem exporting data"}));
    }
}

void TestPaletteSpriteMenus::spriteMenuEntries()
{
    PaletteSpriteMenusFixture f;
    SpriteMenu menu;
    QVERIFY(!menu.isEnabled());
    menu.setProject(f.project.get());
    // With no bank chosen, Swap Palette and Export Data stay off.
    QCOMPARE(entryTexts(&menu), QStringList({"New", "Import", "|", "Swap Palette(off)", "Export Data(off)"}));
    QCOMPARE(menu.newAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    const QPointer<SpriteBank> bank = f.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("A"), f.dusk->id());
    menu.setSpriteBank(bank);
    QCOMPARE(entryTexts(&menu), QStringList({"New", "Import", "|", "Swap Palette", "Export Data"}));
    // The same project again: the bank is kept but its entries wait for the next one.
    menu.setProject(f.project.get());
    QVERIFY(!menu.exportAction()->isEnabled());
    QCOMPARE(menu.spriteBank(), bank);

    QSignalSpy created(&menu, &SpriteMenu::create);
    menu.newAction()->trigger();
    QVERIFY(menu.createDialog()->isVisible());
    menu.createDialog()->nameEdit()->setText(QStringLiteral("Bats"));
    menu.createDialog()->done(QDialog::Accepted);
    QCOMPARE(created.size(), 1);
    // The create signal carries the typed name as its second argument.
    QCOMPARE(created.at(0).at(1).toString(), QStringLiteral("Bats"));
}

void TestPaletteSpriteMenus::spriteImportRoad_data()
{
    QTest::addColumn<QString>("file");
    // True when the chosen file should lead to the binary import dialog rather than the image one.
    QTest::addColumn<bool>("binary");
    QTest::newRow("spr") << "sprites.spr" << true;
    // .spr in any case goes to the binary dialog; every other file, even one with no suffix, goes
    // to the image dialog.
    QTest::newRow("SPR") << "sprites.SPR" << true;
    QTest::newRow("png") << "sprites.png" << false;
    QTest::newRow("no suffix") << "sprites" << false;
}

void TestPaletteSpriteMenus::spriteImportRoad()
{
    QFETCH(QString, file);
    QFETCH(bool, binary);
    PaletteSpriteMenusFixture f;
    QWidget window;
    SpriteMenu menu(&window);
    menu.setProject(f.project.get());
    QVERIFY(writeFile(f.path(file), spriteBytes(1)));
    menu.importAction()->trigger();
    QVERIFY(menu.importFileDialog()->isVisible());
    // The chosen filter plays no part.
    menu.importFileDialog()->selectNameFilter(QStringLiteral("Next sprites (*.spr)"));
    chooseFile(menu.importFileDialog(), f.path(file));
    QCOMPARE(menu.binaryDialog()->isVisible(), binary);
    QCOMPARE(menu.imageDialog()->isVisible(), !binary);
}

void TestPaletteSpriteMenus::binaryImport()
{
    PaletteSpriteMenusFixture f;
    SpriteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());
    QVERIFY(writeFile(f.path(QStringLiteral("heroes.spr")), spriteBytes(3)));
    // The menu remembers this file, so the import calls below can run without going through the
    // dialog.
    chooseFile(menu.importFileDialog(), f.path(QStringLiteral("heroes.spr")));

    using Dialog = SpriteEditor::ImportBinaryDialog;
    // Append without a current bank makes a new one; with CreatePalette each
    // time a new "Default Next" palette.
    menu.importBinaryData(Dialog::Append | Dialog::CreatePalette, QUuid());
    // Each import into a new bank makes that bank the menu's current one.
    const QPointer<SpriteBank> first = menu.spriteBank();
    QVERIFY(first);
    QCOMPARE(first->name(), QStringLiteral("heroes"));
    QCOMPARE(first->depth(), Lumivex::EightBit);
    QCOMPARE(first->palette()->name(), QStringLiteral("Default Next"));
    const int count = first->count();
    // The last sprite came from the file's third sprite, which was filled with 3.
    QCOMPARE(first->spriteImage(count - 1).pixelIndex(5, 5), 3);

    // Without Append, a new bank is made even though one is current.
    menu.importBinaryData(Dialog::CreatePalette, QUuid());
    const QPointer<SpriteBank> second = menu.spriteBank();
    QVERIFY(second != first);
    // Each CreatePalette import added its own "Default Next" palette.
    QCOMPARE(paletteNames(*f.project).count(QStringLiteral("Default Next")), 2);

    // UseExistingPalette takes the palette whose id is passed, and makes no new one.
    menu.importBinaryData(Dialog::UseExistingPalette, f.dusk->id());
    QCOMPARE(menu.spriteBank()->palette(), f.dusk);

    // Appended to the current bank.
    menu.setSpriteBank(first);
    // With a current bank, Append adds the file's three sprites to that bank and makes no new one.
    menu.importBinaryData(Dialog::Append, QUuid());
    QCOMPARE(first->count(), count + 3);
    // Three banks in all, one from each import that did not append.
    QCOMPARE(f.project->spriteBanks().size(), 3);
    QVERIFY(f.warnings.shown.isEmpty());
}

void TestPaletteSpriteMenus::imageImport()
{
    PaletteSpriteMenusFixture f;
    SpriteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());
    QVERIFY(spritePicture(2, 1).save(f.path(QStringLiteral("bats.png"))));
    chooseFile(menu.importFileDialog(), f.path(QStringLiteral("bats.png")));
    using Dialog = SpriteEditor::ImportImageDialog;

    // Made before the import, so the test can see that an import into a new bank leaves it
    // current.
    const QPointer<SpriteBank> current = f.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("A"), f.dusk->id());
    menu.setSpriteBank(current);
    const int palettes = f.project->palettes().size();

    // ImagePalette makes a palette from the picture, named after the file, and a bank named the
    // same.
    menu.importImage(Dialog::ImagePalette, QUuid());
    QCOMPARE(f.project->palettes().size(), palettes + 1);
    QPointer<SpriteBank> made;
    for (const QPointer<SpriteBank> &bank : f.project->spriteBanks()) {
        if (bank->name() == QStringLiteral("bats"))
            made = bank;
    }
    QVERIFY(made);
    QCOMPARE(made->count(), 2);
    QCOMPARE(made->palette()->name(), QStringLiteral("bats"));
    // Each cell's first pixel is looked up in the bank's palette, so the colours are checked as
    // shown rather than by index.
    const QColor first = made->palette()->colour(made->spriteImage(0).pixelIndex(0, 0));
    const QColor second = made->palette()->colour(made->spriteImage(1).pixelIndex(0, 0));
    QCOMPARE(first, QColor(255, 0, 0));
    QCOMPARE(second, QColor(0, 255, 0));
    // An image import into a new bank leaves the current bank as it was.
    QCOMPARE(menu.spriteBank(), current);

    // ProjectPalette reuses Dusk: the palette count stays the same and a third bank is added.
    menu.importImage(Dialog::ProjectPalette, f.dusk->id());
    QCOMPARE(f.project->palettes().size(), palettes + 1);
    QCOMPARE(f.project->spriteBanks().size(), 3);

    const int before = current->count();
    // Append adds the picture's two cells to the current bank.
    menu.importImage(Dialog::Append, QUuid());
    QCOMPARE(current->count(), before + 2);
    // With no option set, no bank is made and no warning is shown.
    menu.importImage({}, QUuid());
    QCOMPARE(f.project->spriteBanks().size(), 3);
    QVERIFY(f.warnings.shown.isEmpty());
}

void TestPaletteSpriteMenus::failedSpriteImportsAreReported()
{
    PaletteSpriteMenusFixture f;
    SpriteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());
    const QPointer<SpriteBank> current = f.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("A"), f.dusk->id());
    menu.setSpriteBank(current);
    const int count = current->count();

    // The file went away after it was chosen.
    QVERIFY(writeFile(f.path(QStringLiteral("gone.spr")), spriteBytes(1)));
    // Choosing the file opens the binary dialog. Rejecting that dialog keeps the chosen name while
    // the import is called directly.
    chooseFile(menu.importFileDialog(), f.path(QStringLiteral("gone.spr")));
    menu.binaryDialog()->reject();
    // Removed after it was chosen, so the import finds no file to open.
    QVERIFY(QFile::remove(f.path(QStringLiteral("gone.spr"))));
    menu.importBinaryData(SpriteEditor::ImportBinaryDialog::Append, QUuid());
    QCOMPARE(current->count(), count);
    QCOMPARE(f.warnings.shown.size(), 1);
    // Only the start is compared, since the rest is the system's reason for failing to open.
    QVERIFY(f.warnings.shown.last().startsWith(QStringLiteral("Import Error: Cannot open %1").arg(f.path(QStringLiteral("gone.spr")))));

    QVERIFY(writeFile(f.path(QStringLiteral("junk.png")), QByteArray("not a picture")));
    chooseFile(menu.importFileDialog(), f.path(QStringLiteral("junk.png")));
    // The same route as above, for a file that is not a picture.
    menu.imageDialog()->reject();
    menu.importImage(SpriteEditor::ImportImageDialog::Append, QUuid());
    menu.importImage(SpriteEditor::ImportImageDialog::ImagePalette, QUuid());
    QCOMPARE(f.warnings.shown.size(), 3);
    const QString junk = QDir::toNativeSeparators(f.path(QStringLiteral("junk.png")));
    // The sprite menu's picture message puts a full stop after the path, unlike the palette menu's
    // message.
    QCOMPARE(f.warnings.shown.at(1), QStringLiteral("Import Error: Cannot read the picture %1.\n%1: Not an image").arg(junk));
    // Append and ImagePalette give the same warning.
    QCOMPARE(f.warnings.shown.at(2), f.warnings.shown.at(1));
    // Neither failure touched the current bank.
    QCOMPARE(current->count(), count);
}

// A picture imported on an existing palette takes its colours as the palette
// shows them: a colour held by the transparent entry and an opaque one takes
// the opaque one.
void TestPaletteSpriteMenus::spriteImportTakesTheOpaqueEntry()
{
    PaletteSpriteMenusFixture f;
    f.dusk->setColour(0, QColor(255, 0, 0), false);
    f.dusk->setColour(5, QColor(255, 0, 0), false);
    // Entries 0 and 5 both hold red, and 0 is the transparent one.
    f.dusk->setTransparencyIndex(0);
    // 32 by 16 pixels gives two cells, both entirely red.
    QImage red(32, 16, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString path = f.path(QStringLiteral("red.png"));
    QVERIFY(red.save(path));
    SpriteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());
    chooseFile(menu.importFileDialog(), path);
    menu.imageDialog()->reject();
    menu.importImage(SpriteEditor::ImportImageDialog::ProjectPalette, f.dusk->id());
    QVERIFY2(f.warnings.shown.isEmpty(), qPrintable(f.warnings.shown.join(" | ")));
    QCOMPARE(f.project->spriteBanks().size(), 1);
    const QPointer<SpriteBank> bank = f.project->spriteBanks().first();
    // Two sprites, so the picture's cells fill the new bank and no extra starting sprite is left
    // in front.
    QCOMPARE(bank->count(), 2);
    // The red pixel maps to entry 5, not to the transparent entry 0.
    QCOMPARE(bank->spriteImage(1).pixelIndex(15, 15), 5);
}

void TestPaletteSpriteMenus::spriteImportsPastTheFileAreRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("why");
    // %1 is what runs out, %2 what the project has, %3 what the import adds and %4 the limit, with
    // numbers grouped by commas.
    const QString why = QStringLiteral("Import Error: That would give the project more %1 than a project file can "
                                       "hold: it has %2, this adds %3, and a project file holds at most %4.");
    // Read by its size alone: the file is sparse.
    QTest::newRow("appended sprite file") << "horde.spr" << "sprites"
                                          << why.arg("sprites", "1", "262,144", "262,144");
    // The project is filled to 16,384 items, and a new bank would add one more.
    QTest::newRow("sprite file in a new bank") << "heroes.spr" << "items" << why.arg("items", "16,384", "1", "16,384");
    // The sprites the bank holds count against one bank's limit.
    QTest::newRow("sprite file appended to a nearly full bank")
        << "crowd.spr" << "bank"
        << "Import Error: That would give a sprite bank 62,501 sprites, and a project file holds at most 62,500 in "
           "one bank.";
    // A new bank starts with a sprite of its own, before the file's.
    QTest::newRow("sprite file in a new bank, one sprite past the project's")
        << "legion.spr" << "sprites" << why.arg("sprites", "1", "262,144", "262,144");
    // 256 palettes are already made, and the picture's palette would add one more.
    QTest::newRow("picture with its own palette") << "bats.png" << "palettes" << why.arg("palettes", "256", "1", "256");
}

// An import that would leave more than a project file holds is refused before
// anything is made, saying why.
void TestPaletteSpriteMenus::spriteImportsPastTheFileAreRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, full);
    QFETCH(QString, why);
    PaletteSpriteMenusFixture f;
    SpriteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());
    const QPointer<SpriteBank> current =
        f.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("A"), f.dusk->id());
    menu.setSpriteBank(current);
    if (file == "horde.spr" || file == "legion.spr") {
        // The file is only resized, never written, so a file of 262,144 sprites costs no time to
        // make.
        QFile sparse(f.path(file));
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // legion.spr is one sprite shorter; the new bank's starting sprite makes up the
        // difference.
        const qint64 sprites = ProjectLimits::MaxTotalSprites - (file == "legion.spr" ? 1 : 0);
        QVERIFY(sparse.resize(sprites * SpriteBank::SpriteBytes));
    } else if (file == "crowd.spr") {
        // A strip one sprite wide and 62,000 sprites tall sets bank A to 62,000 sprites.
        QImage strip(SpriteBank::SpriteSize, 62000 * SpriteBank::SpriteSize, QImage::Format_Indexed8);
        strip.fill(0);
        QVERIFY(current->setBankImage(strip));
        QVERIFY(writeFile(f.path(file), spriteBytes(501)));
    } else if (file == "heroes.spr") {
        QVERIFY(writeFile(f.path(file), spriteBytes(3)));
    } else {
        QVERIFY(spritePicture(2, 1).save(f.path(file)));
    }
    if (full == "items") {
        const QUuid tiles = f.project->createTileSet(QStringLiteral("Walls"), f.dusk->id(), 1)->id();
        // One placed sprite, repeated, fills the map up to the item limit.
        Map::PlacedSprite hero;
        hero.bank = current->id();
        hero.sprite = 0;
        // The map's sprites plus these four documents bring the project to exactly MaxItems items.
        const qint64 documents = 4;   // the palette, the bank, the tile set and the map
        f.project->createMap(QStringLiteral("Level"), tiles, QSize(4, 4))
            ->setSprites(QList<Map::PlacedSprite>(ProjectLimits::MaxItems - documents, hero));
    } else if (full == "palettes") {
        // Adds blank palettes until the project holds as many as a project file allows.
        while (f.project->palettes().size() < ProjectLimits::MaxPalettes)
            f.project->createPalette(BlankPalette, QStringLiteral("Dusk %1").arg(f.project->palettes().size()));
    }
    // Confirms that the setup sits at the limits but not over them, so the refusal comes from the
    // import alone.
    QVERIFY2(projectOverLimits(f.project.get()).isEmpty(), qPrintable(projectOverLimits(f.project.get())));
    const qsizetype banks = f.project->spriteBanks().size();
    const qsizetype palettes = f.project->palettes().size();
    const int held = current->count();

    chooseFile(menu.importFileDialog(), f.path(file));
    // horde and crowd append to bank A; heroes and legion go into a new bank on Dusk; the picture
    // goes into a new bank with its own palette.
    if (file == "horde.spr" || file == "crowd.spr") {
        menu.binaryDialog()->reject();
        menu.importBinaryData(SpriteEditor::ImportBinaryDialog::Append, QUuid());
    } else if (file == "heroes.spr" || file == "legion.spr") {
        menu.binaryDialog()->reject();
        menu.importBinaryData(SpriteEditor::ImportBinaryDialog::UseExistingPalette, f.dusk->id());
    } else {
        menu.imageDialog()->reject();
        menu.importImage(SpriteEditor::ImportImageDialog::ImagePalette, QUuid());
    }
    // One warning, and no bank, palette or sprite added anywhere.
    QCOMPARE(f.warnings.shown, QStringList{why});
    QCOMPARE(f.project->spriteBanks().size(), banks);
    QCOMPARE(f.project->palettes().size(), palettes);
    QCOMPARE(current->count(), held);
}

void TestPaletteSpriteMenus::pictureIntoANewBank_data()
{
    QTest::addColumn<QSize>("cells");
    QTest::addColumn<bool>("full");     // the project holds as many sprites as a file can
    QTest::addColumn<int>("sprites");   // in the new bank; 0 when refused
    QTest::addColumn<QString>("why");
    // Two cells become two sprites, the first red and the second green.
    QTest::newRow("two cells") << QSize(2, 1) << false << 2 << "";
    // The bank's own first sprite is written over, so it holds as many as a bank may.
    QTest::newRow("62,500 cells") << QSize(250, 250) << false << 62500 << "";
    // 251 times 250 gives 62,750 cells, which is over the 62,500 one bank may hold.
    QTest::newRow("62,750 cells") << QSize(251, 250) << false << 0
                                  << "Import Error: That would give a sprite bank 62,750 sprites, and a project file "
                                     "holds at most 62,500 in one bank.";
    // No cell: the bank still has the sprite it starts with.
    QTest::newRow("a picture smaller than a sprite, into a full project")
        << QSize(0, 0) << true << 0
        << "Import Error: That would give the project more sprites than a project file can hold: it has 262,144, "
           "this adds 1, and a project file holds at most 262,144.";
}

// Sprites > Import of a picture into a new bank with a palette of the
// project: the bank holds the picture's cells alone, the first in front, and
// its room is counted so.
void TestPaletteSpriteMenus::pictureIntoANewBank()
{
    QFETCH(QSize, cells);
    QFETCH(bool, full);
    QFETCH(int, sprites);
    QFETCH(QString, why);
    PaletteSpriteMenusFixture f;
    SpriteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());
    if (full) {
        // Fills the project to exactly 262,144 sprites in banks of at most 62,500. That gives four
        // full banks, 250,000 sprites, and a fifth of 12,144.
        for (qint64 left = ProjectLimits::MaxTotalSprites; left > 0; left -= SpriteBank::MaxCount) {
            const int count = int(qMin<qint64>(left, SpriteBank::MaxCount));
            QImage strip(SpriteBank::SpriteSize, count * SpriteBank::SpriteSize, QImage::Format_Indexed8);
            strip.fill(0);
            QVERIFY(f.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Crowd"), f.dusk->id())
                        ->setBankImage(strip));
        }
        // Confirms that a full project is still within the limits before the import.
        QVERIFY2(projectOverLimits(f.project.get()).isEmpty(), qPrintable(projectOverLimits(f.project.get())));
    }
    // One bit a pixel, red then green by cell: quick to write and read however large.
    QImage picture(cells.isEmpty() ? QSize(8, 8) : cells * SpriteBank::SpriteSize, QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0)});
    picture.fill(0);
    // Only the two-cell row colours its second cell green; every other picture stays all red.
    if (cells == QSize(2, 1)) {
        for (int y = 0; y < SpriteBank::SpriteSize; ++y) {
            for (int x = SpriteBank::SpriteSize; x < 2 * SpriteBank::SpriteSize; ++x)
                picture.setPixel(x, y, 1);
        }
    }
    const QString path = f.path(QStringLiteral("cells.png"));
    QVERIFY(picture.save(path));
    const qsizetype banks = f.project->spriteBanks().size();

    chooseFile(menu.importFileDialog(), path);
    menu.imageDialog()->reject();
    // A picture onto Dusk, into a new bank, with no sprite of its own left in front of the cells.
    menu.importImage(SpriteEditor::ImportImageDialog::ProjectPalette, f.dusk->id());

    if (!why.isEmpty()) {
        QCOMPARE(f.warnings.shown, QStringList{why});
        QCOMPARE(f.project->spriteBanks().size(), banks);
        return;
    }
    QVERIFY2(f.warnings.shown.isEmpty(), qPrintable(f.warnings.shown.join(" | ")));
    QPointer<SpriteBank> made;
    for (const QPointer<SpriteBank> &bank : f.project->spriteBanks()) {
        if (bank->name() == QStringLiteral("cells"))
            made = bank;
    }
    QVERIFY(made);
    QCOMPARE(made->count(), sprites);
    // Samples the middle of a sprite and looks it up in the bank's palette.
    const auto colour = [&made](int sprite) { return made->palette()->colour(made->spriteImage(sprite).pixelIndex(8, 8)); };
    QCOMPARE(colour(0), QColor(255, 0, 0));
    // The last sprite is green only in the two-cell row.
    QCOMPARE(colour(sprites - 1), cells == QSize(2, 1) ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

void TestPaletteSpriteMenus::spriteExport()
{
    PaletteSpriteMenusFixture f;
    SpriteMenu menu;
    menu.setWarningBox(f.warnings.box());
    menu.setProject(f.project.get());
    QVERIFY(writeFile(f.path(QStringLiteral("in.spr")), spriteBytes(2)));
    chooseFile(menu.importFileDialog(), f.path(QStringLiteral("in.spr")));
    // Makes a bank on Dusk from the two sprites and makes it current.
    menu.importBinaryData(SpriteEditor::ImportBinaryDialog::UseExistingPalette, f.dusk->id());
    const QPointer<SpriteBank> bank = menu.spriteBank();
    menu.setSpriteBank(bank);

    menu.exportAction()->trigger();
    QVERIFY(menu.exportFileDialog()->isVisible());
    menu.exportFileDialog()->setDirectory(f.dir.path());
    // "out" is typed without a suffix and is saved as out.spr in the chosen directory.
    chooseFile(menu.exportFileDialog(), QStringLiteral("out"));
    const QByteArray written = readFile(f.path(QStringLiteral("out.spr")));
    // The export writes every sprite the bank holds, 256 bytes each.
    QCOMPARE(written.size(), bank->count() * SpriteBank::SpriteBytes);
    // The file's two sprites end the export, whatever the bank holds in front of them.
    QVERIFY(written.endsWith(spriteBytes(2)));
    QVERIFY(f.warnings.shown.isEmpty());

    // A failed write also logs "Failed to save data" as an info message.
    QTest::ignoreMessage(QtInfoMsg, "Failed to save data");
    chooseFile(menu.exportFileDialog(), f.path(QStringLiteral("missing/out.spr")));
    QCOMPARE(f.warnings.shown, QStringList({"Save Error: There was a problem exporting data"}));
}

void TestPaletteSpriteMenus::swapPaletteAndRemovedBanks()
{
    PaletteSpriteMenusFixture f;
    QWidget window;
    SpriteMenu menu(&window);
    menu.setProject(f.project.get());
    const QPointer<SpriteBank> a = f.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("A"), f.dusk->id());
    const QPointer<SpriteBank> b = f.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("B"), f.dusk->id());
    menu.setSpriteBank(a);

    QSignalSpy swapped(&menu, &SpriteMenu::swapPalette);
    menu.swapPaletteAction()->trigger();
    QVERIFY(menu.paletteDialog()->isVisible());
    // Accepting without a change emits swapPalette with the bank's present palette, Dusk.
    menu.paletteDialog()->done(QDialog::Accepted);
    QCOMPARE(swapped.size(), 1);
    QCOMPARE(swapped.at(0).at(0).toUuid(), f.dusk->id());

    // Removing a bank that is not current leaves the current one and its entries alone.
    menu.removeSpriteBank(b);
    QCOMPARE(menu.spriteBank(), a);
    QVERIFY(menu.exportAction()->isEnabled());
    // Removing the current bank clears it and switches off the entries that need a bank.
    menu.removeSpriteBank(a);
    QVERIFY(!menu.spriteBank());
    QVERIFY(!menu.swapPaletteAction()->isEnabled());
    // Nothing current and nothing named: both null count as the same bank.
    menu.removeSpriteBank(nullptr);
    QVERIFY(!menu.exportAction()->isEnabled());

    // With no project, neither Import nor New opens its dialog.
    menu.setProject(nullptr);
    menu.importAction()->trigger();
    menu.newAction()->trigger();
    QVERIFY(!menu.importFileDialog()->isVisible());
    QVERIFY(!menu.createDialog()->isVisible());
}

// The failed imports' second line names the file, which may look like markup.
void TestPaletteSpriteMenus::warningBoxShowsTheDetailLine()
{
    QWidget parent;
    // The text is split at its first newline. The first line becomes the box's text and the rest
    // becomes its informative text.
    openWarningBox(&parent, QStringLiteral("Import Error"),
                   QStringLiteral("Cannot read the picture <i>x</i>.png\n/tmp/<i>x</i>.png: Not an image"));
    auto *box = parent.findChild<QMessageBox *>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Import Error"));
    QCOMPARE(box->text(), QStringLiteral("Cannot read the picture <i>x</i>.png"));
    // Plain text, so a file name holding <i> is shown as typed rather than as markup.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->informativeText(), QStringLiteral("/tmp/<i>x</i>.png: Not an image"));
    auto *detail = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    QVERIFY(detail);
    QCOMPARE(detail->textFormat(), Qt::PlainText);
    // A short path is kept on one line rather than wrapped word by word.
    QVERIFY(detail->minimumWidth() > detail->fontMetrics().horizontalAdvance(box->informativeText()));
    // Deleted so that the next findChild finds the new box rather than this one.
    delete box;

    // A one-line text has no detail.
    openWarningBox(&parent, QStringLiteral("Save Error"), QStringLiteral("There was a problem exporting data"));
    box = parent.findChild<QMessageBox *>();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("There was a problem exporting data"));
    // A text with no newline leaves the informative text empty.
    QVERIFY(box->informativeText().isEmpty());
    delete box;
}

void TestPaletteSpriteMenus::largePictureReadAside_data()
{
    QTest::addColumn<bool>("sprites");
    // Whether the held work is cancelled instead of let through.
    QTest::addColumn<bool>("cancel");
    QTest::newRow("palette") << false << false;
    QTest::newRow("palette, cancelled") << false << true;
    QTest::newRow("sprites") << true << false;
    QTest::newRow("sprites, cancelled") << true << true;
}

// A large picture is read on a worker thread with the progress on screen
// from the start and the window handling events; a Cancel then leaves the
// project as it was.
void TestPaletteSpriteMenus::largePictureReadAside()
{
    QFETCH(bool, sprites);
    QFETCH(bool, cancel);
    PaletteSpriteMenusFixture f;
    const QString path = f.path(QStringLiteral("large.png"));
    // 64 by 64 cells makes a picture large enough to be read on a worker thread.
    QVERIFY(spritePicture(64, 64).save(path));
    const QStringList palettes = paletteNames(*f.project);
    PaletteMenu paletteMenu;
    paletteMenu.setWarningBox(f.warnings.box());
    paletteMenu.setProject(f.project.get());
    SpriteMenu spriteMenu;
    spriteMenu.setWarningBox(f.warnings.box());
    spriteMenu.setProject(f.project.get());
    // The sprite route needs the file chosen first; the palette route imports when the file is
    // chosen.
    if (sprites)
        chooseFile(spriteMenu.importFileDialog(), path);

    // Cancels the work or lets it finish, as the row asks, and counts how many pieces of work
    // start, end or are missed.
    HeldWork held(cancel ? HeldWork::Cancel : HeldWork::Let);
    if (sprites)
        spriteMenu.importImage(SpriteEditor::ImportImageDialog::ImagePalette, QUuid());
    else
        chooseFile(paletteMenu.importDialog(), path);
    // The progress is gone again once the import call returns.
    QVERIFY(!shownProgress());
    QVERIFY(f.warnings.shown.isEmpty());
    if (cancel) {
        // A cancel adds neither a palette nor a bank.
        QVERIFY(held.cancelled());
        QCOMPARE(paletteNames(*f.project), palettes);
        QVERIFY(f.project->spriteBanks().isEmpty());
        return;
    }
    // Sprites are cut on a worker too.
    QCOMPARE(held.started(), sprites ? 2 : 1);
    // No work was missed, and every piece that started also ended.
    QCOMPARE(held.missed(), 0);
    QCOMPARE(held.ended(), held.started());
    const QPointer<Palette> palette = f.project->lastAddedPalette();
    QCOMPARE(palette->name(), QStringLiteral("large"));
    QCOMPARE(palette->colour(0), QColor(255, 0, 0));
    // The palette follows the order of first meeting: red, green, blue, then yellow.
    QCOMPARE(palette->colour(3), QColor(255, 255, 0));
    if (sprites) {
        QCOMPARE(f.project->spriteBanks().size(), 1);
        const QPointer<SpriteBank> bank = f.project->spriteBanks().first();
        QCOMPARE(bank->count(), 4);
        // Sprite 1 is the second cell of the first row, which is green.
        QCOMPARE(palette->colour(bank->spriteImage(1).pixelIndex(0, 0)), QColor(0, 255, 0));
    }
}

LUMIVEX_TEST_MAIN(TestPaletteSpriteMenus)

} // namespace tst_palettespritemenus

#include "tst_palettespritemenus.moc"
