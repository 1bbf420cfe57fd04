/*
 * Drives the export and resize map dialogs through their widgets, found by label text, layout
 * position or colour, and checks what their accessors and accept() report. The helpers below
 * locate the red message label, a form row's field layout and the anchor buttons. Every test
 * builds a fresh dialog, so nothing carries between data rows. The size-cap rows work out the cell
 * count that accept() compares with its limit.
 */
#include "widgets/exportmapdialog.h"
#include "widgets/resizemapdialog.h"
#include "tests/testmain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace tst_mapdialogs {

namespace {

// Finds the error text by colour: the first label painted in this red counts as the message, and a
// hidden one counts as no message, so an empty string means nothing is shown.
QString shownMessage(const QDialog &dialog)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->palette().color(QPalette::WindowText) == QColor(0xcc, 0x33, 0x33))
            return label->isHidden() ? QString() : label->text();
    return QString();
}

// Returns the layout in the field column of the form row whose label reads exactly `label`; a
// field that is a single widget gives null, as does a dialog with no form layout.
QLayout *rowLayout(const QDialog &dialog, const QString &label)
{
    auto *form = dialog.findChild<QFormLayout *>();
    for (int row = 0; form && row < form->rowCount(); ++row) {
        auto *text = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        if (text && text->text() == label)
            return form->itemAt(row, QFormLayout::FieldRole)->layout();
    }
    return nullptr;
}

// The anchor buttons in grid order, left to right and top to bottom.
QList<QPushButton *> anchorButtons(const QDialog &dialog)
{
    QList<QPushButton *> buttons;
    auto *grid = qobject_cast<QGridLayout *>(rowLayout(dialog, "Position"));
    // Row-major scan; empty cells give no item and are skipped, so only the buttons actually
    // placed are listed.
    for (int row = 0; grid && row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column)
            if (QLayoutItem *item = grid->itemAtPosition(row, column))
                buttons << qobject_cast<QPushButton *>(item->widget());
    return buttons;
}

} // namespace

class TestMapDialogs : public QObject
{
    Q_OBJECT

private slots:
    void exportNeedsAnOption_data();
    void exportNeedsAnOption();
    void anchorIds_data();
    void anchorIds();
    void anchorKeptBetweenShowings();
    void mapSize();
    void sizeCap_data();
    void sizeCap();
};

// Each list gives the map, tile and palette boxes in that order; only the row with none checked
// should leave the dialog open.
void TestMapDialogs::exportNeedsAnOption_data()
{
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none") << QList<bool>{false, false, false} << false;
    QTest::newRow("map") << QList<bool>{true, false, false} << true;
    QTest::newRow("tiles") << QList<bool>{false, true, false} << true;
    QTest::newRow("palette") << QList<bool>{false, false, true} << true;
    QTest::newRow("all") << QList<bool>{true, true, true} << true;
}

void TestMapDialogs::exportNeedsAnOption()
{
    QFETCH(QList<bool>, checked);
    QFETCH(bool, accepted);

    ExportMapDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Export Map Data"));
    QCOMPARE(dialog.contentsMargins(), QMargins());
    const QStringList texts = {"Export Map Data", "Export Tile Data", "Export Palette Data"};
    // Boxes are matched by their text, each must start unchecked, and then the row's value is
    // applied.
    for (int i = 0; i < texts.size(); ++i) {
        QCheckBox *box = nullptr;
        for (QCheckBox *candidate : dialog.findChildren<QCheckBox *>())
            if (candidate->text() == texts.at(i))
                box = candidate;
        QVERIFY(box);
        QVERIFY(!box->isChecked());
        box->setChecked(checked.at(i));
    }
    dialog.open();
    // With nothing checked accept() refuses: the dialog stays visible and the red message shows.
    // Otherwise it closes with no message.
    dialog.accept();
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(shownMessage(dialog), accepted ? QString() : QString("At least one option must be chosen"));
    QCOMPARE(dialog.exportMapData(), checked.at(0));
    QCOMPARE(dialog.exportTileData(), checked.at(1));
    QCOMPARE(dialog.exportPaletteData(), checked.at(2));
}

// Position is the button's index in grid order, 0 at top left to 8 at bottom right; anchor is the
// id its button group gives it, which anchor() then reports.
void TestMapDialogs::anchorIds_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("anchor");
    QTest::newRow("top left") << 0 << 0x21;
    QTest::newRow("top") << 1 << 0x24;
    QTest::newRow("top right") << 2 << 0x22;
    QTest::newRow("left") << 3 << 0x81;
    QTest::newRow("centre") << 4 << 0x84;
    QTest::newRow("right") << 5 << 0x82;
    QTest::newRow("bottom left") << 6 << 0x41;
    QTest::newRow("bottom") << 7 << 0x44;
    QTest::newRow("bottom right") << 8 << 0x42;
}

void TestMapDialogs::anchorIds()
{
    QFETCH(int, position);
    QFETCH(int, anchor);

    ResizeMapDialog dialog;
    QCOMPARE(dialog.anchor(), 0x84);
    const QList<QPushButton *> buttons = anchorButtons(dialog);
    QCOMPARE(buttons.size(), 9);
    QVERIFY(buttons.at(4)->isChecked());
    QPushButton *button = buttons.at(position);
    QCOMPARE(button->size(), QSize(32, 32));
    QVERIFY(!button->icon().isNull());
    QVERIFY(button->text().isEmpty());
    QCOMPARE(button->group()->id(button), anchor);

    // Clicking leaves this button the only checked one, so the group acts as exclusive.
    button->click();
    QCOMPARE(dialog.anchor(), anchor);
    QCOMPARE(int(Qt::Alignment(anchor)), anchor);
    for (int i = 0; i < buttons.size(); ++i)
        QCOMPARE(buttons.at(i)->isChecked(), i == position);
}

// The chosen anchor lives in the dialog, not in one showing: after accept(), a new setMapSize and
// open(), the top-right choice is still checked and centre is not.
void TestMapDialogs::anchorKeptBetweenShowings()
{
    ResizeMapDialog dialog;
    const QList<QPushButton *> buttons = anchorButtons(dialog);
    dialog.setMapSize(QSize(40, 32));
    dialog.open();
    buttons.at(2)->click();
    dialog.accept();
    QVERIFY(!dialog.isVisible());

    dialog.setMapSize(QSize(40, 32));
    dialog.open();
    QCOMPARE(dialog.anchor(), 0x22);
    QVERIFY(buttons.at(2)->isChecked());
    QVERIFY(!buttons.at(4)->isChecked());

    // setAnchor works the other way round, checking the bottom-left button.
    dialog.setAnchor(0x41);
    QVERIFY(buttons.at(6)->isChecked());
}

void TestMapDialogs::mapSize()
{
    ResizeMapDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Resize Map"));
    QCOMPARE(dialog.contentsMargins(), QMargins());
    QLayout *widthRow = rowLayout(dialog, "Width");
    QLayout *heightRow = rowLayout(dialog, "Height");
    QVERIFY(widthRow && heightRow);
    auto *currentWidth = qobject_cast<QLabel *>(widthRow->itemAt(0)->widget());
    auto *width = qobject_cast<QSpinBox *>(widthRow->itemAt(1)->widget());
    auto *currentHeight = qobject_cast<QLabel *>(heightRow->itemAt(0)->widget());
    auto *height = qobject_cast<QSpinBox *>(heightRow->itemAt(1)->widget());
    QVERIFY(currentWidth && width && currentHeight && height);
    QCOMPARE(currentWidth->text(), QString("0"));

    dialog.setMapSize(QSize(40, 32));
    QCOMPARE(currentWidth->text(), QString("40"));
    QCOMPARE(currentHeight->text(), QString("32"));
    QCOMPARE(dialog.mapSize(), QSize(40, 32));

    // The spin boxes clamp to 1..65535, so 0 becomes 1 and 70000 becomes 65535 in mapSize().
    width->setValue(0);
    height->setValue(70000);
    QCOMPARE(dialog.mapSize(), QSize(1, 65535));
}

// Each row starts from `current`, enters `wanted` in the spin boxes and expects either no message,
// meaning accepted, or the refusal giving the size and its cell count with thousands separators.
void TestMapDialogs::sizeCap_data()
{
    QTest::addColumn<QSize>("current");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QString>("message");

    const QString refused = "A map can hold at most 1,048,576 cells (1024 x 1024);\n%1 would be %2.";
    QTest::newRow("largest square") << QSize(40, 32) << QSize(1024, 1024) << QString();
    QTest::newRow("one row more") << QSize(40, 32) << QSize(1024, 1025)
                                  << refused.arg("1024 x 1025", "1,049,600");
    // 65535 x 16 = 1,048,560 cells, just under the 1,048,576 cap, so the limit is on the product,
    // not on either side.
    QTest::newRow("long and thin") << QSize(40, 32) << QSize(65535, 16) << QString();
    // 65535 x 65535 overflows 32 bits: the count must not wrap into an accepted one.
    QTest::newRow("largest spin boxes") << QSize(40, 32) << QSize(65535, 65535)
                                        << refused.arg("65535 x 65535", "4,294,836,225");
    // 40000 x 60000 = 2,400,000,000, above the largest signed 32-bit value, so a product held in
    // an int would turn negative and slip under the cap.
    QTest::newRow("negative as int") << QSize(40, 32) << QSize(40000, 60000)
                                     << refused.arg("40000 x 60000", "2,400,000,000");
    // A larger map read from a file may keep its size or shrink, never grow.
    QTest::newRow("oversize map kept") << QSize(2000, 2000) << QSize(2000, 2000) << QString();
    // 1500 x 2000 = 3,000,000 cells is still over the cap but under the current 4,000,000, so it
    // is allowed.
    QTest::newRow("oversize map shrinks") << QSize(2000, 2000) << QSize(1500, 2000) << QString();
    QTest::newRow("oversize map grows") << QSize(2000, 2000) << QSize(2000, 2001)
                                        << refused.arg("2000 x 2001", "4,002,000");
}

void TestMapDialogs::sizeCap()
{
    QFETCH(QSize, current);
    QFETCH(QSize, wanted);
    QFETCH(QString, message);

    ResizeMapDialog dialog;
    dialog.setMapSize(current);
    dialog.open();
    QLayout *widthRow = rowLayout(dialog, "Width");
    QLayout *heightRow = rowLayout(dialog, "Height");
    qobject_cast<QSpinBox *>(widthRow->itemAt(1)->widget())->setValue(wanted.width());
    qobject_cast<QSpinBox *>(heightRow->itemAt(1)->widget())->setValue(wanted.height());
    QCOMPARE(dialog.mapSize(), wanted);

    // A refused size keeps the dialog open with its message; an accepted one closes it.
    dialog.accept();
    QCOMPARE(shownMessage(dialog), message);
    QCOMPARE(dialog.isVisible(), !message.isEmpty());
}

LUMIVEX_TEST_MAIN(TestMapDialogs)

} // namespace tst_mapdialogs

#include "tst_mapdialogs.moc"
