/*
 * Qt Test cases that drive the menu bar and its tile, map, image, palette and sprite menus against
 * a small in-memory project. Each test builds a TileMapImageMenusFixture, hands its project to a
 * menu with setProject, and then picks a current document with setTileSet, setMap or setState. It
 * then checks which entries are enabled, which dialogs open, which signals fire, which warnings
 * the Warnings helper records, and what bytes land in a QTemporaryDir. The current document is
 * only chosen after setProject, because calling setProject again, even with the same project,
 * disables the entries that need one.
 */
#include "menutesting.h"

#include "app/menubar.h"

#include "model/image.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/tile.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "tests/testfiles.h"
#include "tests/testmain.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tst_tilemapimagemenus {

namespace {

// Builds the shared test data: a project, one palette, a six-tile set and a map. The QPointer
// fields go null if the object they point to is deleted.
struct TileMapImageMenusFixture {
    // Declared first so the project exists before the constructor body uses it to create the other
    // members.
    std::unique_ptr<Project> project = std::make_unique<Project>();
    QPointer<Palette> palette;
    QPointer<TileSet> tiles;
    QPointer<Map> map;

    TileMapImageMenusFixture()
    {
        palette = project->createPalette(DefaultPalette, QStringLiteral("Dusk"));
        tiles = project->createTileSet(QStringLiteral("Walls"), palette->id(), 6);
        // Gives the six tiles attributes 0x10 to 0x15, which the attribute export tests expect as
        // the bytes 10 11 12 13 14 15.
        for (int i = 0; i < tiles->count(); ++i)
            tiles->tile(i)->setAttributes(0x10 + i);
        // A 5 by 4 map has 20 cells, which is where mapExport's expected 40-byte file comes from.
        map = project->createMap(QStringLiteral("Level"), tiles->id(), QSize(5, 4));
    }
};

} // namespace

// Each private slot is run by QTest as one test case, and each _data slot supplies the rows for
// the slot of the same name.
class TestTileMapImageMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void barOrderAndProjectMenus();
    void setProjectForgetsCurrentDocuments();
    void tileMenuStates();
    void tileMenuRelaysItsDialogs();
    void magnificationActionsReplaced();
    void tileDataExport_data();
    void tileDataExport();
    void attributeExport_data();
    void attributeExport();
    void attributeExportWithoutTileSet();
    void mapMenuEntries();
    void mapExport();
    void mapExportFailures();
    void mapImportHandsThePathOn();
    void newImage_data();
    void newImage();
};

// Without a project, the document menus show as disabled and File, Edit, View and Help stay
// enabled. Setting a project enables them, and clearing it disables them again.
void TestTileMapImageMenus::barOrderAndProjectMenus()
{
    QWidget window;
    MenuBar bar(&window);
    bar.setProject(nullptr);
    QStringList titles;
    for (QAction *action : bar.actions())
        titles << action->text() + (action->menu()->isEnabled() ? QString() : QStringLiteral("(off)"));
    QCOMPARE(titles, QStringList({"File", "Edit", "Palette(off)", "Tiles(off)", "Map(off)", "Sprites(off)",
                                  "Image(off)", "View", "Help"}));
    // The tile menu is parented to the window given to the bar, so its dialogs open over that
    // window.
    QCOMPARE(bar.tileMenu()->parentWidget(), &window);

    Project project;
    bar.setProject(&project);
    // The casts give the braced list one element type, since each accessor returns a different
    // menu subclass.
    for (QMenu *menu : {static_cast<QMenu *>(bar.paletteMenu()), static_cast<QMenu *>(bar.tileMenu()),
                        static_cast<QMenu *>(bar.mapMenu()), static_cast<QMenu *>(bar.spriteMenu()),
                        static_cast<QMenu *>(bar.imageMenu())})
        QVERIFY2(menu->isEnabled(), qPrintable(menu->title()));
    bar.setProject(nullptr);
    QVERIFY(!bar.mapMenu()->isEnabled());
    QVERIFY(!bar.tileMenu()->isEnabled());
    QVERIFY(!bar.imageMenu()->isEnabled());
}

// Shows that passing the same project again disables every export entry that depends on a chosen
// palette, tile set, map or sprite bank.
void TestTileMapImageMenus::setProjectForgetsCurrentDocuments()
{
    TileMapImageMenusFixture f;
    MenuBar bar;
    bar.setProject(f.project.get());
    const QPointer<SpriteBank> bank =
        f.project->createSpriteBank(Lumivex::EightBit, QStringLiteral("Heroes"), f.palette->id());
    bar.paletteMenu()->setPalette(f.palette->id());
    bar.tileMenu()->setTileSet(f.tiles->id());
    bar.tileMenu()->setState(2);
    bar.mapMenu()->setMap(f.map->id());
    bar.spriteMenu()->setSpriteBank(bank);
    QVERIFY(bar.paletteMenu()->exportAction()->isEnabled());
    QVERIFY(bar.tileMenu()->exportAction()->isEnabled());
    QVERIFY(bar.mapMenu()->exportAction()->isEnabled());
    QVERIFY(bar.spriteMenu()->exportAction()->isEnabled());

    // The same project again: every entry that needs a current document waits for one.
    bar.setProject(f.project.get());
    QVERIFY(!bar.paletteMenu()->exportAction()->isEnabled());
    // The palette menu's name entry is also hidden again by the reset.
    QVERIFY(!bar.paletteMenu()->nameEntry()->isVisible());
    QVERIFY(!bar.tileMenu()->exportAction()->isEnabled());
    QVERIFY(!bar.mapMenu()->exportAction()->isEnabled());
    QVERIFY(!bar.spriteMenu()->exportAction()->isEnabled());
    QVERIFY(!bar.spriteMenu()->swapPaletteAction()->isEnabled());
}

// Checks entry order and shortcuts, and checks that the next and previous tile signals fire only
// once a tile set and a state are set.
void TestTileMapImageMenus::tileMenuStates()
{
    TileMapImageMenusFixture f;
    TileMenu menu;
    // The spies exist before the actions are triggered, so the count of zero below proves that the
    // disabled actions emitted nothing.
    QSignalSpy next(&menu, &TileMenu::nextTile);
    QSignalSpy previous(&menu, &TileMenu::previousTile);
    menu.setProject(f.project.get());
    QCOMPARE(entryTexts(&menu),
             QStringList({"New Tile Set", "|", "Create Animations(off)", "Swap Palette(off)", "Export(off)",
                          "Export Attributes(off)", "Import", "|", "Next Tile(off)", "Previous Tile(off)",
                          "Tile List Magnification"}));
    QCOMPARE(entryTexts(menu.importMenu()), QStringList({"Spectrum Chars(off)"}));
    QCOMPARE(menu.newTileSetAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    QCOMPARE(menu.nextTileAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+]")));
    QCOMPARE(menu.previousTileAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+[")));
    menu.nextTileAction()->trigger();
    menu.previousTileAction()->trigger();
    // A disabled QAction ignores trigger(), so neither spy records anything yet.
    QCOMPARE(next.size() + previous.size(), 0);

    menu.setTileSet(f.tiles->id());
    menu.setState(2);
    // Joining all entry texts and finding no "(off)" shows that every entry is enabled with a tile
    // set and state 2.
    QVERIFY(!entryTexts(&menu).join(QString()).contains(QStringLiteral("(off)")));
    menu.nextTileAction()->trigger();
    menu.previousTileAction()->trigger();
    QCOMPARE(next.size(), 1);
    QCOMPARE(previous.size(), 1);

    // State 7 keeps export enabled, while state 0 disables the whole menu.
    menu.setState(7);
    QVERIFY(menu.exportAction()->isEnabled());
    menu.setState(0);
    QVERIFY(!menu.isEnabled());
    // The project's tile set id stays; only the state falls back.
    menu.setProject(f.project.get());
    QCOMPARE(menu.tileSet(), f.tiles->id());
    QVERIFY(!menu.exportAction()->isEnabled());
}

// Each dialog opens parented to the menu's window, and accepting it re-emits its choices as a menu
// signal.
void TestTileMapImageMenus::tileMenuRelaysItsDialogs()
{
    TileMapImageMenusFixture f;
    QWidget window;
    TileMenu menu(&window);
    menu.setProject(f.project.get());
    menu.setTileSet(f.tiles->id());
    menu.setState(2);
    QSignalSpy created(&menu, &TileMenu::createTiles);
    QSignalSpy swapped(&menu, &TileMenu::swapPalette);
    QSignalSpy blocks(&menu, &TileMenu::createBlocks);

    menu.createAnimationsAction()->trigger();
    QVERIFY(menu.animationDialog()->isVisible());
    QCOMPARE(menu.animationDialog()->parentWidget(), &window);
    // Fills the first QLineEdit found in the dialog, which is taken to be the name field.
    menu.animationDialog()->findChild<QLineEdit *>()->setText(QStringLiteral("Gates"));
    menu.animationDialog()->done(QDialog::Accepted);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.at(0).at(0).toString(), QStringLiteral("Gates"));
    // The animation request carries the first tile set in the project, which here is the fixture's
    // "Walls" set.
    QCOMPARE(blocks.at(0).at(1).toUuid(), f.project->tileSets().first()->id());

    menu.newTileSetAction()->trigger();
    QVERIFY(menu.newTileSetDialog()->isVisible());
    menu.newTileSetDialog()->findChild<QLineEdit *>()->setText(QStringLiteral("Forest"));
    menu.newTileSetDialog()->done(QDialog::Accepted);
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.at(0).at(0).toString(), QStringLiteral("Forest"));

    menu.swapPaletteAction()->trigger();
    QVERIFY(menu.paletteDialog()->isVisible());
    menu.paletteDialog()->done(QDialog::Accepted);
    QCOMPARE(swapped.size(), 1);
    // Accepting the palette dialog without changing it passes on the fixture palette, the only one
    // in the project.
    QCOMPARE(swapped.at(0).at(0).toUuid(), f.palette->id());

    menu.exportAction()->trigger();
    QVERIFY(menu.exportDialog()->isVisible());
    menu.exportDialog()->reject();
    menu.spectrumCharsAction()->trigger();
    QVERIFY(menu.fontDialog()->isVisible());
    menu.fontDialog()->reject();

    // A tile set that went away: the dialogs that need it stay shut.
    f.project->deleteTileSet(f.project->createTileSet(QStringLiteral("Gone"), f.palette->id(), 4)->id());
    menu.setTileSet(QUuid::createUuid());
    menu.exportAction()->trigger();
    QVERIFY(!menu.exportDialog()->isVisible());

    // Without a project nothing opens.
    menu.setProject(nullptr);
    menu.newTileSetAction()->trigger();
    menu.createAnimationsAction()->trigger();
    QVERIFY(!menu.animationDialog()->isVisible());
    menu.swapPaletteAction()->trigger();
    QVERIFY(!menu.paletteDialog()->isVisible());
}

// A second call to setMagnificationActions replaces the first list instead of adding to it.
void TestTileMapImageMenus::magnificationActionsReplaced()
{
    TileMenu menu;
    QAction one(QStringLiteral("1x")), two(QStringLiteral("2x")), three(QStringLiteral("3x"));
    menu.setMagnificationActions({&one, &two});
    menu.setMagnificationActions({&three});
    QCOMPARE(menu.magnificationMenu()->actions(), QList<QAction *>({&three}));
}

// Each row gives a target file, a block range, the expected file size (-1 meaning no file was
// written) and the single warning expected, if any.
void TestTileMapImageMenus::tileDataExport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("warning");
    // Although the range covers blocks 2 to 3, the .nxt row expects the whole six-tile set, 6 *
    // Tile::NxtBytes bytes. The upper-case suffix is also accepted.
    QTest::newRow("next tiles, upper case") << "tiles.NXT" << 2 << 3 << qint64(6 * Tile::NxtBytes) << "";
    // The raw row writes only blocks 2 to 4 inclusive: 3 blocks of 64 bytes each, 192 bytes.
    QTest::newRow("raw range") << "tiles.bin" << 2 << 4 << qint64(3 * 64) << "";
    // Any suffix other than .nxt or .bin is refused with a warning and no file is written.
    QTest::newRow("unknown suffix")
        << "tiles.png" << 1 << 6 << qint64(-1)
        << "Save Error: Tile data is exported to \".nxt\" or \".bin\" files only";
    // A folder that does not exist makes the write fail, and the failure is reported through the
    // warning box.
    QTest::newRow("folder missing") << "missing/tiles.nxt" << 1 << 6 << qint64(-1)
                                    << "Save Error: There was a problem exporting data";
}

void TestTileMapImageMenus::tileDataExport()
{
    QFETCH(QString, file);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(qint64, bytes);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    TileMapImageMenusFixture f;
    TileMenu menu;
    Warnings warnings;
    menu.setWarningBox(warnings.box());
    menu.setProject(f.project.get());
    menu.setTileSet(f.tiles->id());
    menu.setState(2);

    // Through the menu's own dialog, as the user does it.
    menu.exportAction()->trigger();
    TileEditor::ExportDialog *dialog = menu.exportDialog();
    QVERIFY(dialog->isVisible());
    dialog->fileName()->setText(dir.filePath(file));
    dialog->endBlock()->setValue(last);
    dialog->startBlock()->setValue(first);
    dialog->done(QDialog::Accepted);

    const QFileInfo written(dir.filePath(file));
    // Maps a missing file to -1 so that one comparison covers both the written and the refused
    // cases.
    QCOMPARE(written.exists() ? written.size() : qint64(-1), bytes);
    QCOMPARE(warnings.shown, warning.isEmpty() ? QStringList() : QStringList({warning}));
}

// The suffix decides the format regardless of case: .asm gives assembler source, and any other
// suffix gives raw bytes.
void TestTileMapImageMenus::attributeExport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("assembler");
    QTest::newRow("asm") << "attrs.asm" << true;
    QTest::newRow("ASM") << "attrs.ASM" << true;
    QTest::newRow("bin") << "attrs.bin" << false;
    QTest::newRow("txt") << "attrs.txt" << false;
}

void TestTileMapImageMenus::attributeExport()
{
    QFETCH(QString, file);
    QFETCH(bool, assembler);
    QTemporaryDir dir;
    TileMapImageMenusFixture f;
    TileMenu menu;
    Warnings warnings;
    menu.setWarningBox(warnings.box());
    menu.setProject(f.project.get());
    menu.setTileSet(f.tiles->id());
    menu.setState(2);

    menu.exportAttributesAction()->trigger();
    QVERIFY(menu.attributesDialog()->isVisible());
    chooseFile(menu.attributesDialog(), dir.filePath(file));

    const QByteArray bytes = readFile(dir.filePath(file));
    if (assembler) {
        // The assembler output starts with a tab and TA_NONE and contains the first and last
        // attributes as $10 and $15.
        QVERIFY(bytes.startsWith("\tTA_NONE"));
        QVERIFY(bytes.contains("$10"));
        QVERIFY(bytes.contains("$15"));
    } else {
        // Raw output is one byte per tile, holding the six fixture attributes in order.
        QCOMPARE(bytes, QByteArray::fromHex("101112131415"));
    }
    QVERIFY(warnings.shown.isEmpty());

    // An unwritable place is reported, not only logged.
    QTest::ignoreMessage(QtWarningMsg, "Export failed!");
    chooseFile(menu.attributesDialog(), dir.filePath(QStringLiteral("missing/") + file));
    QCOMPARE(warnings.shown, QStringList({"Save Error: There was a problem exporting data"}));
}

// With a tile set id that is not in the project, attribute export logs "Null tileset", writes
// nothing and records exactly one warning.
void TestTileMapImageMenus::attributeExportWithoutTileSet()
{
    QTemporaryDir dir;
    TileMapImageMenusFixture f;
    TileMenu menu;
    Warnings warnings;
    menu.setWarningBox(warnings.box());
    menu.setProject(f.project.get());
    menu.setTileSet(QUuid::createUuid());
    menu.setState(2);
    QTest::ignoreMessage(QtWarningMsg, "Null tileset");
    chooseFile(menu.attributesDialog(), dir.filePath(QStringLiteral("attrs.bin")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("attrs.bin"))));
    QCOMPARE(warnings.shown.size(), 1);

    // No tile data either, and an empty range of a 0-tile set writes an empty file.
    menu.exportAccepted(dir.filePath(QStringLiteral("t.nxt")), 1, 1, false);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("t.nxt"))));
    // Creates a tile set with zero tiles to check the empty case.
    const QPointer<TileSet> empty = f.project->createTileSet(QStringLiteral("Empty"), f.palette->id(), 0);
    menu.setTileSet(empty->id());
    menu.exportAction()->trigger();
    menu.exportDialog()->reject();
    menu.exportAccepted(dir.filePath(QStringLiteral("e.bin")), 1, 1, true);
    // A range of 1 to 1 over a zero-tile set still creates the .bin file, at 0 bytes.
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("e.bin"))).size(), 0);
}

// The map menu starts disabled, becomes enabled with a project, and enables export only while a
// map id is set. A null QUuid counts as no map.
void TestTileMapImageMenus::mapMenuEntries()
{
    TileMapImageMenusFixture f;
    QWidget window;
    MapMenu menu(&window);
    QVERIFY(!menu.isEnabled());
    menu.setProject(f.project.get());
    QCOMPARE(entryTexts(&menu), QStringList({"New Map", "|", "Import", "Export(off)"}));
    QCOMPARE(menu.newMapAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+M")));
    menu.setMap(f.map->id());
    QVERIFY(menu.exportAction()->isEnabled());
    menu.setMap(QUuid());
    QVERIFY(!menu.exportAction()->isEnabled());

    QList<QPair<QString, QUuid>> created;
    // Records the name and tile set id from each create signal. The size argument is not checked.
    connect(&menu, &MapMenu::create, this,
            [&created](const QString &name, const QUuid &id, QSize &) { created.append({name, id}); });
    menu.newMapAction()->trigger();
    QVERIFY(menu.mapDialog()->isVisible());
    // The tile set combo lists one entry, the fixture's only tile set.
    QCOMPARE(menu.mapDialog()->findChild<QComboBox *>()->count(), 1);
    menu.mapDialog()->findChild<QLineEdit *>()->setText(QStringLiteral("Cave"));
    menu.mapDialog()->done(QDialog::Accepted);
    QCOMPARE(created, (QList<QPair<QString, QUuid>>{{QStringLiteral("Cave"), f.tiles->id()}}));

    // Once the project is cleared, neither the new map dialog nor the import dialog opens.
    menu.setProject(nullptr);
    QVERIFY(!menu.isEnabled());
    menu.newMapAction()->trigger();
    menu.importAction()->trigger();
    QVERIFY(!menu.importDialog()->isVisible());
}

// Exports the 5 by 4 map through the dialog, with a name typed without a suffix.
void TestTileMapImageMenus::mapExport()
{
    QTemporaryDir dir;
    TileMapImageMenusFixture f;
    MapMenu menu;
    Warnings warnings;
    menu.setWarningBox(warnings.box());
    menu.setProject(f.project.get());
    menu.setMap(f.map->id());
    menu.exportAction()->trigger();
    QVERIFY(menu.exportDialog()->isVisible());
    // Typed without a suffix: the dialog adds ".map".
    menu.exportDialog()->setDirectory(dir.path());
    chooseFile(menu.exportDialog(), QStringLiteral("level"));
    // 20 cells at 2 bytes each gives a 40-byte level.map.
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("level.map"))).size(), qint64(5 * 4 * 2));
    QVERIFY(warnings.shown.isEmpty());
}

// Both a missing folder and a map deleted before the file was chosen produce the same export
// warning, one for each attempt.
void TestTileMapImageMenus::mapExportFailures()
{
    QTemporaryDir dir;
    TileMapImageMenusFixture f;
    MapMenu menu;
    Warnings warnings;
    menu.setWarningBox(warnings.box());
    menu.setProject(f.project.get());
    menu.setMap(f.map->id());
    chooseFile(menu.exportDialog(), dir.filePath(QStringLiteral("missing/level.map")));
    // The map went away while the dialog was open.
    f.project->deleteMap(f.map->id());
    chooseFile(menu.exportDialog(), dir.filePath(QStringLiteral("level.map")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("level.map"))));
    // Two attempts give two identical warnings, and no file is created.
    QCOMPARE(warnings.shown, QStringList(2, QStringLiteral("Save Error: There was a problem exporting data")));
}

// Import does not read the file itself. It emits importRequested with the chosen path, including a
// name with several dots and an upper-case suffix.
void TestTileMapImageMenus::mapImportHandsThePathOn()
{
    QTemporaryDir dir;
    TileMapImageMenusFixture f;
    MapMenu menu;
    menu.setProject(f.project.get());
    QSignalSpy requested(&menu, &MapMenu::importRequested);
    const QString path = dir.filePath(QStringLiteral("level.old.NXB"));
    // A 4-byte file of zeros is enough here, because its content is never checked.
    QVERIFY(writeFile(path, QByteArray(4, 0)));
    menu.importAction()->trigger();
    QVERIFY(menu.importDialog()->isVisible());
    chooseFile(menu.importDialog(), path);
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.at(0).at(0).toString(), path);
}

// Each row gives the palette choice handed to createImage and how many palettes each call is
// expected to add. An empty choice means the fixture's palette.
void TestTileMapImageMenus::newImage_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("newPalettes");
    // The "new empty palette" row is the only one whose string ends in "0}", which the test uses
    // below to recognise it.
    QTest::newRow("new empty palette") << "{00000000-0000-0000-0000-000000000000}" << 1;
    QTest::newRow("default Next colours") << "{00000000-0000-0000-0000-000000000001}" << 1;
    QTest::newRow("project palette") << "" << 0;
}

void TestTileMapImageMenus::newImage()
{
    QFETCH(QString, choice);
    QFETCH(int, newPalettes);
    TileMapImageMenusFixture f;
    QWidget window;
    ImageMenu menu(&window);
    QVERIFY(!menu.isEnabled());
    menu.setProject(f.project.get());
    QVERIFY(menu.isEnabled());
    menu.newImageAction()->trigger();
    QVERIFY(menu.imageDialog()->isVisible());
    menu.imageDialog()->reject();

    QSignalSpy images(f.project.get(), &Project::imageCreated);
    // Rows with an empty choice use the fixture palette's id, and the other rows parse the given
    // string.
    const QUuid id = choice.isEmpty() ? f.palette->id() : QUuid(choice);
    const int palettes = f.project->palettes().size();
    menu.createImage(QStringLiteral("Title"), Lumivex::Layer2_320x256, id);
    menu.createImage(QStringLiteral("Title"), Lumivex::Layer2_320x256, id);
    QCOMPARE(images.size(), 2);
    // Two createImage calls add 2 * newPalettes palettes: two for each new-palette row and none
    // when the project palette is reused.
    QCOMPARE(f.project->palettes().size(), palettes + 2 * newPalettes);
    const QPointer<Image> image = images.at(0).at(0).value<QPointer<Image>>();
    QCOMPARE(image->name(), QStringLiteral("Title"));
    if (newPalettes) {
        // A newly made palette takes the image's name, "Title".
        QCOMPARE(image->palette()->name(), QStringLiteral("Title"));
        const bool blank = choice.endsWith(QStringLiteral("0}"));
        // Colour 200 is black only in the blank palette, which tells it apart from the default
        // colours row.
        QCOMPARE(image->palette()->colour(200) == QColor(Qt::black), blank);
    } else {
        // With the project palette chosen, the image shares the fixture palette instead of copying
        // it.
        QCOMPARE(image->palette(), f.palette);
    }
}

LUMIVEX_TEST_MAIN(TestTileMapImageMenus)

} // namespace tst_tilemapimagemenus

#include "tst_tilemapimagemenus.moc"
