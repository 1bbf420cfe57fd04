/*
 * Tests the creation dialogs for projects, maps, palettes, palette selection, tile sets and ZX
 * font import. Each test drives a dialog through its show overload, fills fields found by their
 * form labels or button texts, and calls accept or reject. A refused accept shows a message in a
 * red label and keeps the dialog open; a successful one emits the dialog's own accepted signal
 * with the chosen values. CreateDialogsFixture owns the palettes and tile sets handed to the
 * dialogs and must outlive them. Several tests show a dialog twice to check which values survive
 * from one showing to the next.
 */
#include "widgets/colourselector.h"
#include "widgets/importzxfontdialog.h"
#include "widgets/mapdialog.h"
#include "widgets/palettedialog.h"
#include "widgets/paletteselectordialog.h"
#include "widgets/projectdialog.h"
#include "widgets/tilesetdialog.h"

#include "model/palette.h"
#include "model/tileset.h"
#include "tests/testmain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tst_createdialogs {

namespace {

// The message label is recognised only by its red text colour, so changing that colour makes every
// message check see no label.
QLabel *messageLabel(const QDialog &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->palette().color(QPalette::WindowText) == QColor(0xcc, 0x33, 0x33))
            return label;
    return nullptr;
}

// The message as the user sees it: empty while the line is hidden.
QString shownMessage(const QDialog &dialog)
{
    QLabel *label = messageLabel(dialog);
    return label && !label->isHidden() ? label->text() : QString();
}

// The field of the form row with this label; for a row holding a layout, the
// first widget of type T in it.
template<typename T>
T *field(const QDialog &dialog, const QString &label)
{
    // Walks the first form layout row by row and matches the label text exactly. It returns null
    // when no row matches or the row holds no T.
    auto *form = dialog.findChild<QFormLayout *>();
    for (int row = 0; form && row < form->rowCount(); ++row) {
        QLayoutItem *labelItem = form->itemAt(row, QFormLayout::LabelRole);
        auto *text = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
        if (!text || text->text() != label)
            continue;
        QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
        // A row's field is either the widget itself or a layout, such as a spin box next to other
        // widgets, which is searched one level deep.
        if (auto *widget = qobject_cast<T *>(item->widget()))
            return widget;
        if (QLayout *layout = item->layout()) {
            for (int i = 0; i < layout->count(); ++i)
                if (auto *widget = qobject_cast<T *>(layout->itemAt(i)->widget()))
                    return widget;
        }
    }
    return nullptr;
}

// First child of type T whose text matches exactly, in findChildren order, or null.
template<typename T>
T *button(const QDialog &dialog, const QString &text)
{
    for (T *candidate : dialog.findChildren<T *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// Two named palettes and two tile sets with fresh random ids, each tile set linked to its own
// palette. The tile sets hold 256 and 40 tiles, which later set the import dialog's start-tile
// ceilings of 255 and 39.
struct CreateDialogsFixture
{
    std::unique_ptr<Palette> palette1 = std::make_unique<Palette>();
    std::unique_ptr<Palette> palette2 = std::make_unique<Palette>();
    std::unique_ptr<TileSet> tiles1 = std::make_unique<TileSet>(256);
    std::unique_ptr<TileSet> tiles2 = std::make_unique<TileSet>(40);

    CreateDialogsFixture()
    {
        palette1->setName("Sky");
        palette1->setId(QUuid::createUuid());
        palette2->setName("Sea");
        palette2->setId(QUuid::createUuid());
        tiles1->setName("Level");
        tiles1->setId(QUuid::createUuid());
        tiles1->setPalette(palette1.get());
        tiles2->setName("Font");
        tiles2->setId(QUuid::createUuid());
        tiles2->setPalette(palette2.get());
    }
    // The lists carry guarded pointers to objects the fixture still owns; the dialogs receive them
    // without taking ownership.
    QList<QPointer<Palette>> palettes() const { return {palette1.get(), palette2.get()}; }
    QList<QPointer<TileSet>> tileSets() const { return {tiles1.get(), tiles2.get()}; }
};

} // namespace

class TestCreateDialogs : public QObject
{
    Q_OBJECT

private slots:
    void validation_data();
    void validation();
    void messageClearedOnNextShowing();
    void projectName();
    void mapValues();
    void mapSizeCap_data();
    void mapSizeCap();
    void paletteActions();
    void paletteCopyNeedsPalettes();
    void paletteSelector();
    void tileSetWithoutPalettes();
    void tileSetValues();
    void zxFontHandsOverTypedName();
    void zxFontFileDialog();
    void zxFontRangeAndBank();
};

void TestCreateDialogs::validation_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withItems");
    QTest::addColumn<QString>("message");

    // Each row names a dialog, the name to type, whether the dialog gets a non-empty list, and the
    // message expected after accept; an empty message means accept succeeds.
    QTest::newRow("project, empty name") << "project" << "" << true << "Please enter a name";
    QTest::newRow("project, blanks are a name") << "project" << "   " << true << "";
    QTest::newRow("map, empty name") << "map" << "" << true << "Name is required";
    // With both the name and the tile set missing, the name error is the one shown.
    QTest::newRow("map, empty name and no tile set") << "map" << "" << false << "Name is required";
    QTest::newRow("map, no tile set") << "map" << "Level 1" << false << "Select a tile set";
    QTest::newRow("map, valid") << "map" << "Level 1" << true << "";
    QTest::newRow("palette, empty name") << "palette" << "" << true << "Palette name is required";
    // The uniqueness check compares exactly: "SKY" is accepted next to "Sky", and with no existing
    // palettes there is nothing to clash with.
    QTest::newRow("palette, existing name") << "palette" << "Sky" << true << "Palette names must be unique";
    QTest::newRow("palette, name differs in case") << "palette" << "SKY" << true << "";
    QTest::newRow("palette, no palettes yet") << "palette" << "Sky" << false << "";
    QTest::newRow("palette selector, empty list") << "selector" << "" << false << "";
    QTest::newRow("tile set, empty name") << "tileset" << "" << true << "Name is required";
    QTest::newRow("tile set, no palettes") << "tileset" << "Tiles" << false << "";
    QTest::newRow("font, no file") << "font" << "" << true << "No file selected";
    QTest::newRow("font, typed file") << "font" << "/tmp/font.ch8" << true << "";
}

void TestCreateDialogs::validation()
{
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    QFETCH(bool, withItems);
    QFETCH(QString, message);

    CreateDialogsFixture fixture;
    // Held through the common base so one code path can check any dialog; the unique_ptr deletes
    // the dialog at the end of each row.
    std::unique_ptr<DialogBase> shown;
    QString nameLabel = "Name";
    if (dialog == "project") {
        auto *project = new ProjectDialog;
        shown.reset(project);
        project->showCreate();
        nameLabel = "Project name";
    } else if (dialog == "map") {
        auto *map = new MapDialog;
        shown.reset(map);
        map->show(withItems ? fixture.tileSets() : QList<QPointer<TileSet>>());
    } else if (dialog == "palette") {
        auto *palette = new PaletteDialog;
        shown.reset(palette);
        palette->show(withItems ? QStringList{"Sky", "Sea"} : QStringList());
        nameLabel = "Palette Name";
    } else if (dialog == "selector") {
        auto *selector = new PaletteSelectorDialog;
        shown.reset(selector);
        selector->show(withItems ? fixture.palettes() : QList<QPointer<Palette>>());
    } else if (dialog == "tileset") {
        auto *tiles = new TileSetDialog;
        shown.reset(tiles);
        tiles->show(withItems ? fixture.palettes() : QList<QPointer<Palette>>());
    } else if (dialog == "font") {
        auto *font = new ImportZXFontDialog;
        shown.reset(font);
        font->show(fixture.tiles1.get());
        nameLabel = "File";
    }
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    // The palette selector has no name field, so nothing is typed for it.
    if (auto *edit = field<QLineEdit>(*shown, nameLabel))
        edit->setText(name);

    QSignalSpy finished(shown.get(), &QDialog::finished);
    shown->accept();
    QCOMPARE(shownMessage(*shown), message);
    // A refused accept keeps the dialog open and emits no finished; a successful one closes it and
    // emits finished once.
    QCOMPARE(shown->isVisible(), !message.isEmpty());
    QCOMPARE(finished.count(), message.isEmpty() ? 1 : 0);
}

void TestCreateDialogs::messageClearedOnNextShowing()
{
    CreateDialogsFixture fixture;
    MapDialog dialog;
    // An empty list together with an empty name makes accept fail, so there is a message to clear.
    dialog.show({});
    dialog.accept();
    QCOMPARE(shownMessage(dialog), QString("Name is required"));
    dialog.reject();
    dialog.show(fixture.tileSets());
    QCOMPARE(shownMessage(dialog), QString());
    // The next showing hides the label rather than just emptying its text.
    QVERIFY(messageLabel(dialog)->isHidden());
}

void TestCreateDialogs::projectName()
{
    ProjectDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Create a new project"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.showCreate();
    field<QLineEdit>(dialog, "Project name")->setText("Game");
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog.name(), QString("Game"));

    // Showing again clears the name entered before.
    dialog.showCreate();
    QCOMPARE(dialog.name(), QString());
    // The window must be active before focus can be checked; the name field must then have it.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), field<QLineEdit>(dialog, "Project name"));
}

void TestCreateDialogs::mapValues()
{
    CreateDialogsFixture fixture;
    MapDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Create a new Map"));
    QStringList received;
    connect(&dialog, &MapDialog::accepted, this,
            [&](const QString &name, const QUuid &id, QSize &size) {
                received << name << id.toString()
                         << QString("%1x%2").arg(size.width()).arg(size.height());
            });

    dialog.show(fixture.tileSets());
    auto *sets = field<QComboBox>(dialog, "Tile set");
    QCOMPARE(sets->count(), 2);
    QCOMPARE(sets->itemText(1), QString("Font"));
    // Each combo entry stores the tile set's id under Qt::UserRole, and the signal hands back that
    // id, not the name.
    QCOMPARE(sets->itemData(1, Qt::UserRole).toUuid(), fixture.tiles2->id());
    auto *width = field<QSpinBox>(dialog, "Width");
    auto *height = field<QSpinBox>(dialog, "Height");
    QCOMPARE(width->value(), 40);
    QCOMPARE(height->value(), 32);
    // 40 by 32 is both the starting size and the smallest allowed.
    QCOMPARE(width->minimum(), 40);
    QCOMPARE(height->minimum(), 32);
    QCOMPARE(height->maximum(), 9999);
    QCOMPARE(field<QLineEdit>(dialog, "Name")->placeholderText(), QString("Map Name"));

    field<QLineEdit>(dialog, "Name")->setText("Caves");
    sets->setCurrentIndex(1);
    width->setValue(100);
    height->setValue(64);
    dialog.accept();
    QCOMPARE(received, QStringList({"Caves", fixture.tiles2->id().toString(), "100x64"}));

    // The size is kept, the name and the list are not.
    dialog.show({fixture.tiles1.get()});
    QCOMPARE(field<QLineEdit>(dialog, "Name")->text(), QString());
    QCOMPARE(sets->count(), 1);
    QCOMPARE(width->value(), 100);
    QCOMPARE(height->value(), 64);
}

// A new map is capped like a resize: the spin boxes alone allow 9999 x 9999.
void TestCreateDialogs::mapSizeCap_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("largest square") << QSize(1024, 1024) << QString();
    // 9999 * 104 = 1,039,896 cells, under the 1,048,576 cap, so a long thin map passes even with
    // one side at the spin-box maximum.
    QTest::newRow("long and thin") << QSize(9999, 104) << QString();
    QTest::newRow("one row too many") << QSize(1024, 1025)
                                      << "A map can hold at most 1,048,576 cells (1024 x 1024);\n1024 x 1025 would be 1,049,600.";
    QTest::newRow("largest spin boxes") << QSize(9999, 9999)
                                        << "A map can hold at most 1,048,576 cells (1024 x 1024);\n9999 x 9999 would be 99,980,001.";
}

void TestCreateDialogs::mapSizeCap()
{
    QFETCH(QSize, size);
    QFETCH(QString, message);
    CreateDialogsFixture fixture;
    MapDialog dialog;
    int accepted = 0;
    connect(&dialog, &MapDialog::accepted, this, [&accepted](const QString &, const QUuid &, QSize &) { ++accepted; });
    dialog.show(fixture.tileSets());
    field<QLineEdit>(dialog, "Name")->setText("World");
    field<QSpinBox>(dialog, "Width")->setValue(size.width());
    field<QSpinBox>(dialog, "Height")->setValue(size.height());
    // validate() is called directly; the test expects it to return the result and, on success, to
    // emit accepted by itself.
    QCOMPARE(dialog.validate(), message.isEmpty());
    QCOMPARE(accepted, message.isEmpty() ? 1 : 0);
    QCOMPARE(shownMessage(dialog), message);
}

void TestCreateDialogs::paletteActions()
{
    PaletteDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Create a new palette"));
    QList<int> actions;
    QStringList names;
    connect(&dialog, &PaletteDialog::accepted, this, [&](CreateAction action, const QString &name) {
        actions << int(action);
        names << name;
    });
    // Before any showing the action is the blank palette.
    QCOMPARE(dialog.createAction(), BlankPalette);

    // Each radio button's text paired with the action its choice must produce, in the order they
    // are exercised.
    const QList<std::pair<QString, CreateAction>> options = {
        {"Copy colours from current palette", CopyPalette},
        {"Use the default Next palette", DefaultPalette},
        {"Create a blank palette", BlankPalette},
    };
    for (const auto &[text, action] : options) {
        dialog.show({"Sky"});
        button<QRadioButton>(dialog, text)->setChecked(true);
        field<QLineEdit>(dialog, "Palette Name")->setText("New " + text);
        dialog.accept();
        QCOMPARE(dialog.createAction(), action);
    }
    QCOMPARE(actions, QList<int>({CopyPalette, DefaultPalette, BlankPalette}));
    QCOMPARE(names.first(), QString("New Copy colours from current palette"));

    // The option is kept from one showing to the next.
    dialog.show({"Sky"});
    // Choosing an option and then cancelling still keeps that option for the next showing.
    button<QRadioButton>(dialog, "Use the default Next palette")->setChecked(true);
    dialog.reject();
    dialog.show({"Sky"});
    QCOMPARE(dialog.createAction(), DefaultPalette);
}

void TestCreateDialogs::paletteCopyNeedsPalettes()
{
    PaletteDialog dialog;
    // The radio button exists before the first show, so the same pointer stays valid across
    // showings.
    auto *copy = button<QRadioButton>(dialog, "Copy colours from current palette");
    dialog.show({});
    QVERIFY(!copy->isEnabled());
    dialog.reject();
    dialog.show({"Sky"});
    QVERIFY(copy->isEnabled());
    copy->setChecked(true);
    dialog.reject();

    // With nothing to copy, a disabled copy option must not stay the choice.
    dialog.show({});
    QVERIFY(!copy->isEnabled());
    // Showing with no palettes moves the choice back to the blank palette.
    QCOMPARE(dialog.createAction(), BlankPalette);
}

void TestCreateDialogs::paletteSelector()
{
    CreateDialogsFixture fixture;
    PaletteSelectorDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Select a palette"));
    // The spy records the chosen palette's id as the signal's first argument.
    QSignalSpy accepted(&dialog, &PaletteSelectorDialog::accepted);

    dialog.show(fixture.palettes());
    auto *palettes = field<QComboBox>(dialog, "Palette");
    QCOMPARE(palettes->count(), 2);
    QCOMPARE(palettes->itemText(0), QString("Sky"));
    palettes->setCurrentIndex(1);
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.at(0).at(0).toUuid(), fixture.palette2->id());

    dialog.show({});
    QCOMPARE(palettes->count(), 0);
    dialog.accept();
    QCOMPARE(accepted.count(), 2);
    // Accepting with an empty list succeeds and hands over a null id.
    QVERIFY(accepted.at(1).at(0).toUuid().isNull());
}

void TestCreateDialogs::tileSetWithoutPalettes()
{
    CreateDialogsFixture fixture;
    TileSetDialog dialog;
    QSignalSpy accepted(&dialog, &TileSetDialog::accepted);
    // The checkbox and combo exist before show, so their pointers stay valid across the showings
    // below.
    auto *newPalette = button<QCheckBox>(dialog, "New empty palette");
    auto *palettes = field<QComboBox>(dialog, "Palette");

    // Unchecking while there were palettes must not survive a list without any.
    dialog.show(fixture.palettes());
    newPalette->setChecked(false);
    QVERIFY(palettes->isEnabled());
    dialog.reject();

    dialog.show({});
    // With no palettes the new-palette box is forced on and locked, and the combo is disabled.
    QVERIFY(newPalette->isChecked());
    QVERIFY(!newPalette->isEnabled());
    QVERIFY(!palettes->isEnabled());
    field<QLineEdit>(dialog, "Name")->setText("Tiles");
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    // A new palette is reported as a null palette id in the second argument.
    QVERIFY(accepted.at(0).at(1).toUuid().isNull());
}

void TestCreateDialogs::tileSetValues()
{
    CreateDialogsFixture fixture;
    TileSetDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Create a new Tile Set"));
    QSignalSpy accepted(&dialog, &TileSetDialog::accepted);
    auto *newPalette = button<QCheckBox>(dialog, "New empty palette");
    auto *palettes = field<QComboBox>(dialog, "Palette");

    dialog.show(fixture.palettes());
    QVERIFY(newPalette->isChecked());
    QVERIFY(newPalette->isEnabled());
    QVERIFY(!palettes->isEnabled());
    // Defaults on first showing: new palette checked, combo disabled, 256 tiles selected.
    QVERIFY(button<QRadioButton>(dialog, "256")->isChecked());

    newPalette->setChecked(false);
    QVERIFY(palettes->isEnabled());
    palettes->setCurrentIndex(1);
    button<QRadioButton>(dialog, "512")->setChecked(true);
    button<QCheckBox>(dialog, "High resolution")->setChecked(true);
    field<QLineEdit>(dialog, "Name")->setText("Hi");
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    // The accepted arguments are name, palette id, tile count and high resolution, in that order.
    const QList<QVariant> values = accepted.takeFirst();
    QCOMPARE(values.at(0).toString(), QString("Hi"));
    QCOMPARE(values.at(1).toUuid(), fixture.palette2->id());
    QCOMPARE(values.at(2).toInt(), 512);
    QCOMPARE(values.at(3).toBool(), true);

    // Count and resolution are kept; the name is not; a new palette gives a null id.
    dialog.show(fixture.palettes());
    QCOMPARE(field<QLineEdit>(dialog, "Name")->text(), QString());
    QVERIFY(button<QRadioButton>(dialog, "512")->isChecked());
    newPalette->setChecked(true);
    QVERIFY(!palettes->isEnabled());
    field<QLineEdit>(dialog, "Name")->setText("Again");
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    QVERIFY(accepted.at(0).at(1).toUuid().isNull());
    // High resolution is still set from the previous showing.
    QCOMPARE(accepted.at(0).at(3).toBool(), true);
}

void TestCreateDialogs::zxFontHandsOverTypedName()
{
    CreateDialogsFixture fixture;
    ImportZXFontDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Import ZX Font Data"));
    QSignalSpy accepted(&dialog, &ImportZXFontDialog::accepted);

    // tiles1 has 256 tiles, so a start tile of 32 is in range.
    dialog.show(fixture.tiles1.get());
    field<QSpinBox>(dialog, "Start Tile")->setValue(32);
    field<QLineEdit>(dialog, "File")->setText("/data/fonts/speccy.ch8");
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.at(0).at(0).toInt(), 32);
    // The accepted arguments put the start tile first and the file path fifth.
    QCOMPARE(accepted.at(0).at(4).toString(), QString("/data/fonts/speccy.ch8"));

    // Each showing starts without a file, and refuses until there is one.
    dialog.show(fixture.tiles1.get());
    QCOMPARE(field<QLineEdit>(dialog, "File")->text(), QString());
    dialog.accept();
    QCOMPARE(shownMessage(dialog), QString("No file selected"));
    QCOMPARE(accepted.count(), 1);
}

void TestCreateDialogs::zxFontFileDialog()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("font.ch8");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A 768-byte file that exists on disk, so the file dialog can select it.
    file.write(QByteArray(768, '\x55'));
    file.close();

    CreateDialogsFixture fixture;
    ImportZXFontDialog dialog;
    QSignalSpy accepted(&dialog, &ImportZXFontDialog::accepted);
    dialog.show(fixture.tiles1.get());

    // The file dialog is built when asked for; its set-up and its folder
    // must hold from the first opening to the next.
    for (int opening = 0; opening < 2; ++opening) {
        // The "..." button creates a file dialog as a child of this dialog; exactly one must exist
        // while it is open.
        button<QPushButton>(dialog, "...")->click();
        const QList<QFileDialog *> built = dialog.findChildren<QFileDialog *>();
        QCOMPARE(built.size(), 1);
        QFileDialog *files = built.first();
        QVERIFY(files->isVisible());
        QCOMPARE(files->windowTitle(), QString("Choose a file to import"));
        QCOMPARE(files->nameFilters(), QStringList("Raw Data (*.bin *.raw *.ch8)"));
        QCOMPARE(files->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(files->defaultSuffix(), QString("bin"));
        // On the second opening the file dialog must start in the folder of the file picked the
        // first time.
        if (opening == 1)
            QCOMPARE(QDir(files->directory()).absolutePath(), QDir(folder.path()).absolutePath());
        files->selectFile(path);
        // Casting to QDialog reaches its public accept(), which dispatches virtually to the file
        // dialog's own accept().
        static_cast<QDialog *>(files)->accept();
        // Accepting the file dialog copies the chosen path into the File field.
        QCOMPARE(field<QLineEdit>(dialog, "File")->text(), path);
        // A closed file dialog goes once the event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.findChildren<QFileDialog *>().isEmpty());
    }

    // A name typed over the picked one is the one handed over.
    const QString typed = folder.filePath("other.bin");
    field<QLineEdit>(dialog, "File")->setText(typed);
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.at(0).at(4).toString(), typed);
}

void TestCreateDialogs::zxFontRangeAndBank()
{
    CreateDialogsFixture fixture;
    ImportZXFontDialog dialog;
    QSignalSpy accepted(&dialog, &ImportZXFontDialog::accepted);
    auto *start = field<QSpinBox>(dialog, "Start Tile");
    auto *bank = field<QSpinBox>(dialog, "Colours");
    auto *colours = dialog.findChild<ColourSelector *>();
    // The fields are looked up before any show, so their limits below are the values set at
    // construction.
    QVERIFY(start && bank && colours);
    // Before a tile set is given, the start tile may go up to 256.
    QCOMPARE(start->maximum(), 256);
    QCOMPARE(bank->minimum(), 0);
    QCOMPARE(bank->maximum(), 15);
    QCOMPARE(colours->width(), 250);

    // A null tile set shows nothing.
    dialog.show(nullptr);
    QVERIFY(!dialog.isVisible());

    dialog.show(fixture.tiles2.get());
    // tiles2 has 40 tiles, so the last valid start tile is 39.
    QCOMPARE(start->maximum(), 39);
    start->setValue(39);
    bank->setValue(3);
    // The bank spin box counts from 0 and the selector from 1, so bank 3 shows selector bank 4,
    // whose entries are 48 to 63.
    QCOMPARE(colours->bank(), 4);
    colours->setForeIndex(3 * 16 + 5);
    colours->setBackIndex(3 * 16 + 1);
    field<QLineEdit>(dialog, "File")->setText("font.bin");
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    // The first four arguments are start tile, fore index, back index and bank: 39, 3 * 16 + 5 =
    // 53, 3 * 16 + 1 = 49 and 3.
    QCOMPARE(accepted.at(0).mid(0, 4), QList<QVariant>({39, 53, 49, 3}));

    // Start tile, bank and colours are kept.
    dialog.show(fixture.tiles1.get());
    // The start-tile limit follows the new tile set (256 tiles give 255); the chosen values are
    // kept.
    QCOMPARE(start->maximum(), 255);
    QCOMPARE(start->value(), 39);
    QCOMPARE(bank->value(), 3);
    QCOMPARE(colours->foreIndex(), 53);
}

LUMIVEX_TEST_MAIN(TestCreateDialogs)

} // namespace tst_createdialogs

#include "tst_createdialogs.moc"
