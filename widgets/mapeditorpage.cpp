/*
 * A preferences page for map display settings. Check boxes and spin boxes hold most values, while
 * the two grid colours live in fields. Each colour is shown as a swatch icon on its button and
 * changes only through setFirstGridColour or setSecondGridColour, so the field and the icon stay
 * together. Both buttons share one colour dialog, built on first use and rewired to the right
 * setter each time it opens.
 */
#include "mapeditorpage.h"

#include "sectionheader.h"
#include "themediconengine.h"

#include <QFormLayout>
#include <QJsonValue>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// This size is used both as the buttons' icon size and as the swatch pixmap's size.
constexpr QSize SwatchSize(48, 16);

// A JSON number as a spin box value: clamped rather than dropped when it is
// out of range, so a huge "gridSize" still gives the largest grid.
void loadNumber(QSpinBox &spinBox, const QJsonValue &value)
{
    // Strings, booleans and missing keys leave the spin box as it is.
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    if (std::isnan(number))
        return;
    // For a range of 8 to 256, 1000 gives 256, 12.6 gives 13 and infinity gives 256.
    spinBox.setValue(int(std::lround(
        qBound(double(spinBox.minimum()), number, double(spinBox.maximum())))));
}

} // namespace

MapEditorPage::MapEditorPage(QWidget *parent)
    : BasePreferencesPage("Map Editor", parent)
    , _checkerBoard(widget())
    , _colourButton1(widget())
    , _colourButton2(widget())
    , _overlayGrid(widget())
    , _gridSize(widget())
    , _defaultZoom(widget())
    , _colourDialog([this] {
        auto *dialog = new QColorDialog(this);
        dialog->setModal(true);
        return dialog;
    })
{
    setWindowIcon(themedIcon(":/tb-new-file"));

    _checkerBoard.setChecked(true);
    _overlayGrid.setChecked(true);
    _gridSize.setRange(8, 256);
    _gridSize.setSingleStep(8);
    _gridSize.setValue(8);
    _defaultZoom.setRange(1, 8);
    _defaultZoom.setSingleStep(1);
    _defaultZoom.setValue(4);

    _colourButton1.setIconSize(SwatchSize);
    _colourButton2.setIconSize(SwatchSize);
    _colourButton1.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _colourButton2.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFirstGridColour(_gridColour1);
    setSecondGridColour(_gridColour2);

    auto *form = new QFormLayout(widget());
    form->setContentsMargins(5, 2, 5, 2);
    form->setSpacing(5);
    form->addRow(new SectionHeader("Map Editor", widget()));
    form->addRow("Render checker board beneath maps", &_checkerBoard);
    form->addRow("Grid colour", &_colourButton1);
    form->addRow("Alternate colour", &_colourButton2);
    form->addRow("Enable grid line overlay", &_overlayGrid);
    form->addRow("Grid size (in pixels)", &_gridSize);
    form->addRow("Default magnification", &_defaultZoom);

    connect(&_colourButton1, &QPushButton::pressed, this, [this] { showColourPicker(1); });
    connect(&_colourButton2, &QPushButton::pressed, this, [this] { showColourPicker(2); });
}

QIcon MapEditorPage::swatch(const QColor &colour) const
{
    QPixmap pixmap(SwatchSize);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    // A 1-pixel border in the palette's Mid colour outlines the swatch, even when the fill matches
    // the button.
    painter.setPen(QPen(palette().color(QPalette::Current, QPalette::Mid), 1));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is one pixel short each way because a 1-pixel pen draws one pixel past the
    // rectangle's width and height. So a 47 by 15 rectangle traces the outer edge of the 48 by 16
    // pixmap.
    painter.drawRect(QRect(QPoint(0, 0), SwatchSize - QSize(1, 1)));
    return QIcon(pixmap);
}

void MapEditorPage::showColourPicker(int index)
{
    // One connection at a time, or a second press would set both colours.
    QColorDialog *dialog = _colourDialog.get();
    disconnect(dialog, &QDialog::accepted, this, nullptr);
    // An index other than 1 or 2 leaves the dialog disconnected and closed.
    if (index == 1) {
        dialog->setCurrentColor(_gridColour1);
        connect(dialog, &QDialog::accepted, this, [this, dialog] { setFirstGridColour(dialog->selectedColor()); });
    } else if (index == 2) {
        dialog->setCurrentColor(_gridColour2);
        connect(dialog, &QDialog::accepted, this, [this, dialog] { setSecondGridColour(dialog->selectedColor()); });
    } else {
        return;
    }
    // open() returns at once, and the colour is read from the dialog only when it is accepted.
    dialog->open();
}

void MapEditorPage::setFirstGridColour(QColor colour)
{
    _gridColour1 = colour;
    _colourButton1.setIcon(swatch(colour));
}

void MapEditorPage::setSecondGridColour(QColor colour)
{
    _gridColour2 = colour;
    _colourButton2.setIcon(swatch(colour));
}

QJsonObject MapEditorPage::save()
{
    QJsonObject object;
    object.insert("checkerBoard", checkerBoard());
    // name() writes "#rrggbb", which load parses back with QColor::fromString.
    object.insert("gridColour1", _gridColour1.name());
    object.insert("gridColour2", _gridColour2.name());
    object.insert("overlayGrid", overlayGrid());
    object.insert("gridSize", gridSize());
    object.insert("defaultZoom", defaultZoom());
    return object;
}

void MapEditorPage::load(const QJsonObject &object)
{
    _checkerBoard.setChecked(object.value("checkerBoard").toBool(checkerBoard()));
    _overlayGrid.setChecked(object.value("overlayGrid").toBool(overlayGrid()));
    loadNumber(_gridSize, object.value("gridSize"));
    loadNumber(_defaultZoom, object.value("defaultZoom"));

    // A colour that does not parse keeps the current one.
    const QColor first = QColor::fromString(object.value("gridColour1").toString(_gridColour1.name()));
    if (first.isValid())
        setFirstGridColour(first);
    // A missing key falls back to the current name, which parses and so reapplies the same colour.
    const QColor second = QColor::fromString(object.value("gridColour2").toString(_gridColour2.name()));
    if (second.isValid())
        setSecondGridColour(second);
}
