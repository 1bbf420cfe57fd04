/*
 * Exercises PreferencesDialog, which holds a General page and a Map Editor page and converts their
 * settings to and from a JSON document with "general" and "mapEditor" objects. The tests find
 * widgets by their form label through field(), compare toJson() output with expected objects, and
 * check how fromJson() treats absent, mistyped and out-of-range values. They also show that open()
 * takes a snapshot that Cancel or Escape restores, except for the two update-check fields, and
 * that Save keeps the edits for the next snapshot. The colour buttons of a page share one
 * QColorDialog, and each request must leave exactly one live connection to it.
 */
#include "widgets/preferencesdialog.h"
#include "tests/testmain.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace tst_preferences {

namespace {

// The "general" object a freshly built dialog writes; load() also expects it whenever the
// "general" section is absent, is not an object, or holds only mistyped keys.
const QJsonObject defaultGeneral{
    {"backupOnSave", true},
    {"versionCheckEnabled", true},
    {"updateInterval", "weekly"},
    {"skippedVersion", ""},
    {"lastUpdateCheck", ""},
};

// The "mapEditor" object a fresh dialog writes; colours are lower-case "#rrggbb" text, which the
// swatch checks read back as QColor(64, 64, 64) and QColor(80, 80, 80).
const QJsonObject defaultMapEditor{
    {"checkerBoard", true},
    {"gridColour1", "#404040"},
    {"gridColour2", "#505050"},
    {"overlayGrid", true},
    {"gridSize", 8},
    {"defaultZoom", 4},
};

// The field widget of the form row with this label on a page.
template<typename T>
T *field(BasePreferencesPage *page, const QString &label)
{
    // If the page's inner widget is not laid out by a QFormLayout, form is null, the loop never
    // runs and the result is nullptr.
    auto *form = qobject_cast<QFormLayout *>(page->widget()->layout());
    for (int row = 0; form && row < form->rowCount(); ++row) {
        QLayoutItem *labelItem = form->itemAt(row, QFormLayout::LabelRole);
        // Rows without a label item, or whose label widget is not a QLabel, are skipped rather
        // than compared.
        auto *text = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
        // Labels must match exactly, including a parenthesised unit such as "(in pixels)"; the
        // first matching row wins, and the cast yields nullptr if that row's field is not a T.
        if (text && text->text() == label)
            return qobject_cast<T *>(form->itemAt(row, QFormLayout::FieldRole)->widget());
    }
    return nullptr;
}

// The colour in the middle of a colour button's swatch.
QColor swatchColour(QPushButton *button)
{
    // Renders at 48x16, the icon size defaults() asserts, so the sampled centre pixel is (24, 8).
    const QImage image = button->icon().pixmap(QSize(48, 16)).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Returns the first push button, in findChildren() order, whose caption is exactly the given text,
// or nullptr when none matches.
QPushButton *button(const QDialog &dialog, const QString &text)
{
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void roundTrip();
    void load_data();
    void load();
    void garbageDocumentChangesNothing_data();
    void garbageDocumentChangesNothing();
    void frequencyFollowsStartupCheck();
    void cancelRestores();
    void saveKeeps();
    void colourPickerEditsOneColour();
    void pages();
};

// Pins the fresh dialog's JSON output, title, modality, 800x400 size, swatch colours and the
// grid-size step.
void TestPreferences::defaults()
{
    PreferencesDialog dialog;
    QCOMPARE(dialog.toJson().object(),
             QJsonObject({{"general", defaultGeneral}, {"mapEditor", defaultMapEditor}}));
    QCOMPARE(dialog.windowTitle(), QString("Preferences"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.size(), QSize(800, 400));

    MapEditorPage *map = dialog.mapEditorPage();
    QCOMPARE(swatchColour(field<QPushButton>(map, "Grid colour")), QColor(64, 64, 64));
    QCOMPARE(swatchColour(field<QPushButton>(map, "Alternate colour")), QColor(80, 80, 80));
    QCOMPARE(field<QPushButton>(map, "Grid colour")->iconSize(), QSize(48, 16));
    auto *gridSize = field<QSpinBox>(map, "Grid size (in pixels)");
    // The step equals the minimum grid size, 8, to which load() clamps a negative value; load()
    // also shows that a size off the step, such as 12, is still kept.
    QCOMPARE(gridSize->singleStep(), 8);

    // A missing file leaves every default in place.
    dialog.fromJson(QJsonDocument());
    QCOMPARE(dialog.toJson().object(),
             QJsonObject({{"general", defaultGeneral}, {"mapEditor", defaultMapEditor}}));
}

// Loads a document with every key changed from its default, checks the page getters, then writes
// it to bytes and parses them into a second dialog, which must produce the same document.
void TestPreferences::roundTrip()
{
    const QJsonObject general{
        {"backupOnSave", false},
        {"versionCheckEnabled", false},
        {"updateInterval", "monthly"},
        {"skippedVersion", "1.4.0"},
        {"lastUpdateCheck", "2024-05-01"},
    };
    const QJsonObject mapEditor{
        {"checkerBoard", false},
        {"gridColour1", "#ff8000"},
        {"gridColour2", "#0000ff"},
        {"overlayGrid", false},
        {"gridSize", 64},
        {"defaultZoom", 2},
    };
    const QJsonDocument document(QJsonObject{{"general", general}, {"mapEditor", mapEditor}});

    PreferencesDialog first;
    first.fromJson(document);
    // Equality needs every key written back with the same JSON type it was read with, and
    // "#ff8000" back in the same lower-case form.
    QCOMPARE(first.toJson(), document);
    GeneralPage *page = first.generalPage();
    QVERIFY(!page->backupOnSave());
    QCOMPARE(page->updateInterval(), QString("monthly"));
    QCOMPARE(page->skippedVersion(), QString("1.4.0"));
    QCOMPARE(first.mapEditorPage()->gridColour1(), QColor(255, 128, 0));
    QCOMPARE(first.mapEditorPage()->gridSize(), 64);

    // Through the file's bytes and into a second dialog.
    PreferencesDialog second;
    // The inner toJson() gives the bytes a settings file would hold; QJsonDocument::fromJson
    // parses them back.
    second.fromJson(QJsonDocument::fromJson(first.toJson().toJson()));
    QCOMPARE(second.toJson(), document);
}

// Every row loads its document on top of the edited values below, so the expected columns show
// which keys fall back to fixed defaults and which keep what the dialog already held.
void TestPreferences::load_data()
{
    QTest::addColumn<QJsonObject>("document");
    QTest::addColumn<QJsonObject>("general");
    QTest::addColumn<QJsonObject>("mapEditor");

    // Each row starts from a dialog that already holds these values.
    const QJsonObject edited{
        {"backupOnSave", false},
        {"versionCheckEnabled", false},
        {"updateInterval", "daily"},
        {"skippedVersion", "2.0"},
        {"lastUpdateCheck", "2024-01-01"},
    };
    const QJsonObject editedMap{
        {"checkerBoard", false},
        {"gridColour1", "#112233"},
        {"gridColour2", "#445566"},
        {"overlayGrid", false},
        {"gridSize", 16},
        {"defaultZoom", 2},
    };
    // object is taken by value, so the lambda returns a changed copy and edited and editedMap stay
    // intact for later rows.
    auto with = [](QJsonObject object, const QString &key, const QJsonValue &value) {
        object.insert(key, value);
        return object;
    };

    // The two sections differ: a missing or non-object "general" resets every general key to
    // defaultGeneral, while a missing "mapEditor" leaves the map settings as they were.
    QTest::newRow("no general: fixed defaults") << QJsonObject{{"mapEditor", editedMap}} << defaultGeneral
                                                << editedMap;
    QTest::newRow("no map editor: unchanged") << QJsonObject{{"general", edited}} << edited << editedMap;
    QTest::newRow("general not an object")
        << QJsonObject{{"general", 5}, {"mapEditor", editedMap}} << defaultGeneral << editedMap;
    // An unrecognised or non-string interval becomes "weekly", the default, not the "daily" the
    // dialog held; the other edited keys are kept.
    QTest::newRow("unknown interval")
        << QJsonObject{{"general", with(edited, "updateInterval", "hourly")}}
        << with(edited, "updateInterval", "weekly") << editedMap;
    QTest::newRow("interval not a string")
        << QJsonObject{{"general", with(edited, "updateInterval", 7)}}
        << with(edited, "updateInterval", "weekly") << editedMap;
    // Inside a present "general" object, each missing key or key of the wrong JSON type takes its
    // default, so this row yields defaultGeneral whole.
    QTest::newRow("mistyped general values")
        << QJsonObject{{"general", QJsonObject{{"backupOnSave", "no"}, {"skippedVersion", 3}}}}
        << defaultGeneral << editedMap;
    // Map sizes are clamped rather than rejected: 300 and 1e12 both become the maximum 256 and -40
    // becomes the minimum 8, yet 12 is kept though it is not a multiple of 8.
    QTest::newRow("grid size above range")
        << QJsonObject{{"mapEditor", QJsonObject{{"gridSize", 300}}}} << defaultGeneral
        << with(editedMap, "gridSize", 256);
    QTest::newRow("grid size not a step")
        << QJsonObject{{"mapEditor", QJsonObject{{"gridSize", 12}}}} << defaultGeneral
        << with(editedMap, "gridSize", 12);
    QTest::newRow("grid size huge")
        << QJsonObject{{"mapEditor", QJsonObject{{"gridSize", 1e12}}}} << defaultGeneral
        << with(editedMap, "gridSize", 256);
    QTest::newRow("grid size negative")
        << QJsonObject{{"mapEditor", QJsonObject{{"gridSize", -40}}}} << defaultGeneral
        << with(editedMap, "gridSize", 8);
    // The size written as the string "32" is ignored, leaving the 16 already held.
    QTest::newRow("grid size as text")
        << QJsonObject{{"mapEditor", QJsonObject{{"gridSize", "32"}}}} << defaultGeneral << editedMap;
    // Zoom is clamped to 1..8: 0 becomes 1 and 99 becomes 8.
    QTest::newRow("zoom below range")
        << QJsonObject{{"mapEditor", QJsonObject{{"defaultZoom", 0}}}} << defaultGeneral
        << with(editedMap, "defaultZoom", 1);
    QTest::newRow("zoom above range")
        << QJsonObject{{"mapEditor", QJsonObject{{"defaultZoom", 99}}}} << defaultGeneral
        << with(editedMap, "defaultZoom", 8);
    // Unparsable colour strings, including the too-short "#12", leave both held colours unchanged,
    // as does the non-string value in the next row.
    QTest::newRow("colour does not parse")
        << QJsonObject{{"mapEditor", QJsonObject{{"gridColour1", "not a colour"}, {"gridColour2", "#12"}}}}
        << defaultGeneral << editedMap;
    QTest::newRow("colour not a string")
        << QJsonObject{{"mapEditor", QJsonObject{{"gridColour1", 4}}}} << defaultGeneral << editedMap;
    // Accepted colours are stored as lower-case "#rrggbb": "#ABCDEF" becomes "#abcdef" and the
    // name "red" becomes "#ff0000".
    QTest::newRow("colour upper case and named")
        << QJsonObject{{"mapEditor", QJsonObject{{"gridColour1", "#ABCDEF"}, {"gridColour2", "red"}}}}
        << defaultGeneral << with(with(editedMap, "gridColour1", "#abcdef"), "gridColour2", "#ff0000");
    // The number 1 is not taken as a boolean, so checkerBoard stays false, while the real true for
    // overlayGrid is applied.
    QTest::newRow("booleans mistyped")
        << QJsonObject{{"mapEditor", QJsonObject{{"checkerBoard", 1}, {"overlayGrid", true}}}}
        << defaultGeneral << with(editedMap, "overlayGrid", true);
}

void TestPreferences::load()
{
    QFETCH(QJsonObject, document);
    QFETCH(QJsonObject, general);
    QFETCH(QJsonObject, mapEditor);

    PreferencesDialog dialog;
    // These values must equal edited and editedMap in load_data(), because rows expecting
    // unchanged keys compare against those objects.
    dialog.fromJson(QJsonDocument(QJsonObject{
        {"general",
         QJsonObject{{"backupOnSave", false},
                     {"versionCheckEnabled", false},
                     {"updateInterval", "daily"},
                     {"skippedVersion", "2.0"},
                     {"lastUpdateCheck", "2024-01-01"}}},
        {"mapEditor",
         QJsonObject{{"checkerBoard", false},
                     {"gridColour1", "#112233"},
                     {"gridColour2", "#445566"},
                     {"overlayGrid", false},
                     {"gridSize", 16},
                     {"defaultZoom", 2}}},
    }));

    dialog.fromJson(QJsonDocument(document));
    const QJsonObject saved = dialog.toJson().object();
    QCOMPARE(saved.value("general").toObject(), general);
    QCOMPARE(saved.value("mapEditor").toObject(), mapEditor);
    // The swatch shows the colour that is kept.
    QCOMPARE(swatchColour(field<QPushButton>(dialog.mapEditorPage(), "Grid colour")),
             dialog.mapEditorPage()->gridColour1());
}

// Documents that are null, hold an empty object, hold an array, or come from truncated JSON text
// must leave the dialog exactly as it was, unlike a document lacking only one section.
void TestPreferences::garbageDocumentChangesNothing_data()
{
    QTest::addColumn<QJsonDocument>("document");
    QTest::newRow("null") << QJsonDocument();
    QTest::newRow("empty object") << QJsonDocument(QJsonObject());
    QTest::newRow("array") << QJsonDocument(QJsonArray{1, 2});
    // QJsonDocument::fromJson returns a null document for the cut-off text, so this row reaches
    // fromJson() as a null document, not a partial object.
    QTest::newRow("unparsable bytes") << QJsonDocument::fromJson("{\"general\": {");
}

void TestPreferences::garbageDocumentChangesNothing()
{
    QFETCH(QJsonDocument, document);
    PreferencesDialog dialog;
    // Non-default values on both pages make any reset to defaults visible in the comparison.
    dialog.generalPage()->setSkippedVersion("3.1");
    dialog.mapEditorPage()->setFirstGridColour(Qt::green);
    const QJsonDocument before = dialog.toJson();
    dialog.fromJson(document);
    QCOMPARE(dialog.toJson(), before);
}

// The frequency combo is enabled only while the startup-check box is ticked, whether the box is
// toggled directly or its state comes from fromJson().
void TestPreferences::frequencyFollowsStartupCheck()
{
    PreferencesDialog dialog;
    GeneralPage *page = dialog.generalPage();
    auto *check = field<QCheckBox>(page, "Check for updates on startup");
    auto *frequency = field<QComboBox>(page, "Check frequency");
    QVERIFY(check && frequency);
    QCOMPARE(frequency->count(), 3);
    QCOMPARE(frequency->itemText(0), QString("Daily"));
    QVERIFY(frequency->isEnabled());

    check->setChecked(false);
    QVERIFY(!frequency->isEnabled());
    check->setChecked(true);
    QVERIFY(frequency->isEnabled());

    // Only versionCheckEnabled is given; the combo's enabled state must follow the loaded false.
    dialog.fromJson(QJsonDocument(QJsonObject{{"general", QJsonObject{{"versionCheckEnabled", false}}}}));
    QVERIFY(!page->versionCheckEnabled());
    QVERIFY(!frequency->isEnabled());
}

// Edits made after open() are undone by Cancel and by Escape, but skippedVersion and
// lastUpdateCheck, set through the page setters, keep their new values.
void TestPreferences::cancelRestores()
{
    PreferencesDialog dialog;
    MapEditorPage *map = dialog.mapEditorPage();
    GeneralPage *general = dialog.generalPage();
    const QJsonDocument before = dialog.toJson();

    // open() must come before the edits, since the snapshot that Cancel restores is taken when the
    // dialog is shown.
    dialog.open();
    map->setFirstGridColour(QColor(200, 10, 10));
    field<QSpinBox>(map, "Grid size (in pixels)")->setValue(32);
    field<QCheckBox>(general, "Create a backup when saving")->setChecked(false);
    field<QComboBox>(general, "Check frequency")->setCurrentIndex(0);
    // The update check stores its values, and writes the file, while the
    // dialog is open: Cancel must not take them back.
    general->setSkippedVersion("9.9");
    general->setLastUpdateCheck("2030-01-01");
    QCOMPARE(swatchColour(field<QPushButton>(map, "Grid colour")), QColor(200, 10, 10));

    button(dialog, "Cancel")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The expected document is the snapshot with only the two update-check keys replaced.
    QJsonObject expected = before.object();
    QJsonObject expectedGeneral = expected.value("general").toObject();
    expectedGeneral.insert("skippedVersion", "9.9");
    expectedGeneral.insert("lastUpdateCheck", "2030-01-01");
    expected.insert("general", expectedGeneral);
    QCOMPARE(dialog.toJson(), QJsonDocument(expected));
    QCOMPARE(map->gridColour1(), QColor(64, 64, 64));
    QCOMPARE(swatchColour(field<QPushButton>(map, "Grid colour")), QColor(64, 64, 64));
    QVERIFY(general->backupOnSave());
    QCOMPARE(general->updateInterval(), QString("weekly"));
    QCOMPARE(general->skippedVersion(), QString("9.9"));
    QCOMPARE(general->lastUpdateCheck(), QString("2030-01-01"));

    // Escape restores as well.
    dialog.open();
    map->setSecondGridColour(Qt::yellow);
    // Escape rejects the dialog like Cancel, so the yellow alternate colour gives way to the
    // default QColor(80, 80, 80) again.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(map->gridColour2(), QColor(80, 80, 80));
}

// Save accepts the dialog and keeps the edit, written as lower-case "#abcdef".
void TestPreferences::saveKeeps()
{
    PreferencesDialog dialog;
    MapEditorPage *map = dialog.mapEditorPage();
    dialog.open();
    map->setFirstGridColour(QColor(0xAB, 0xCD, 0xEF));
    button(dialog, "Save")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.toJson().object().value("mapEditor").toObject().value("gridColour1").toString(),
             QString("#abcdef"));

    // The next showing snapshots the saved state, so Cancel keeps it.
    dialog.open();
    button(dialog, "Cancel")->click();
    // The reopening took the saved colour as its snapshot, so Cancel restores that colour rather
    // than the construction default.
    QCOMPARE(map->gridColour1(), QColor(0xAB, 0xCD, 0xEF));
}

// A page owns one QColorDialog child that every colour button reuses; which colour an accept
// writes depends only on the latest request.
void TestPreferences::colourPickerEditsOneColour()
{
    PreferencesDialog dialog;
    MapEditorPage *map = dialog.mapEditorPage();
    auto *first = field<QPushButton>(map, "Grid colour");
    auto *second = field<QPushButton>(map, "Alternate colour");

    // The second button's connection must go once the first button is pressed.
    second->pressed();
    // The picker is found as a child of the page and opens preset to the colour being edited.
    auto *colours = map->findChild<QColorDialog *>();
    QVERIFY(colours);
    QCOMPARE(colours->currentColor(), QColor(80, 80, 80));
    colours->reject();
    // Two presses must still leave a single connection: the accept below changes only the first
    // colour and the second stays QColor(80, 80, 80).
    first->pressed();
    first->pressed();
    QVERIFY(colours->isVisible());
    QCOMPARE(colours->currentColor(), QColor(64, 64, 64));
    colours->setCurrentColor(QColor(10, 200, 30));
    colours->accept();
    QCOMPARE(map->gridColour1(), QColor(10, 200, 30));
    QCOMPARE(map->gridColour2(), QColor(80, 80, 80));
    QCOMPARE(swatchColour(first), QColor(10, 200, 30));

    // An unknown index opens nothing and drops the earlier connection.
    map->showColourPicker(3);
    QVERIFY(!colours->isVisible());
    colours->setCurrentColor(Qt::white);
    colours->accept();
    QCOMPARE(map->gridColour1(), QColor(10, 200, 30));
}

// A list of two pages with 24x24 icons sits beside a stack; open() selects the first item and
// selecting an item shows the matching page.
void TestPreferences::pages()
{
    PreferencesDialog dialog;
    auto *list = dialog.findChild<QListWidget *>();
    auto *stack = dialog.findChild<QStackedWidget *>();
    QVERIFY(list && stack);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QString("General"));
    QCOMPARE(list->item(1)->text(), QString("Map Editor"));
    QCOMPARE(list->iconSize(), QSize(24, 24));

    dialog.open();
    QVERIFY(list->item(0)->isSelected());
    QCOMPARE(stack->currentWidget(), dialog.generalPage());
    list->item(1)->setSelected(true);
    QCOMPARE(stack->currentWidget(), dialog.mapEditorPage());
    list->item(0)->setSelected(true);
    QCOMPARE(stack->currentWidget(), dialog.generalPage());
}

LUMIVEX_TEST_MAIN(TestPreferences)

} // namespace tst_preferences

#include "tst_preferences.moc"
