/*
 * Builds the map tool bar: three checkable layer toggles; viewport width and height boxes;
 * background-tile, transparency and snap boxes; and a size label. Each box or action is wired to
 * one of the tool bar's signals. A map view pushes its values in with showSettings, which keeps
 * the tool bar silent, and reads them back with settings().
 */
#include "maptoolbar.h"

#include "widgets/fieldundokeys.h"
#include "widgets/themediconengine.h"

#include <QAction>
#include <QSignalBlocker>

namespace MapEditor {

ToolBar::ToolBar(QWidget *parent)
    : QToolBar("Map", parent)
{
    setObjectName("MapToolBar");
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(24, 24));

    _tilesAction = addLayerAction(themedIcon(":/LayerTiles"), "Tiles", "Show or hide the tile layer");
    _objectsAction = addLayerAction(themedIcon(":/LayerObjects"), "Objects", "Show or hide the object layer");
    _spritesAction = addLayerAction(themedIcon(":/LayerSprites"), "Sprites", "Show or hide the sprite layer");
    addSeparator();

    // Both viewport boxes share one range and tooltip, so a viewport is between 1 and 1000 cells
    // on each side.
    for (QSpinBox *box : {&_widthBox, &_heightBox}) {
        box->setRange(1, 1000);
        box->setToolTip("Size in cells of the viewport");
    }
    _widthBox.setValue(40);
    _heightBox.setValue(32);
    addLabel("Viewport");
    addWidget(&_widthBox);
    addLabel(QString(QChar(0x00D7)));
    addWidget(&_heightBox);
    addSeparator();

    // The minimum of -1 shows the special text "None", meaning no background tile; 0 to 1024 are
    // tile indices.
    _backgroundBox.setRange(-1, 1024);
    _backgroundBox.setValue(-1);
    _backgroundBox.setSpecialValueText("None");
    _backgroundBox.setToolTip("Tile index to be used as a background");
    addLabel("Background");
    addWidget(&_backgroundBox);

    // As with the background box, -1 is shown as "Off"; 0 to 15 pick the tile set's transparency
    // index.
    _transparencyBox.setRange(-1, 15);
    _transparencyBox.setValue(-1);
    _transparencyBox.setSpecialValueText("Off");
    _transparencyBox.setToolTip("Sets the transparency index of the tile set (0-15) or off");
    addLabel("Transparency");
    addWidget(&_transparencyBox);
    addSeparator();

    // A snap of one cell is no snap.
    _snapBox.setRange(1, 16);
    _snapBox.setValue(1);
    // Special value text shows at the minimum, so the value 1 reads "Off".
    _snapBox.setSpecialValueText("Off");
    _snapBox.setToolTip("Sets the snap to grid size");
    addLabel("Snap");
    addWidget(&_snapBox);
    addSeparator();

    _sizeLabel.setToolTip("Map size in tiles and bytes");
    addWidget(&_sizeLabel);

    // These use triggered rather than toggled, and triggered fires only on a click or trigger().
    // So setChecked from setTilesVisible and the other setters sends none of these signals.
    connect(_tilesAction, &QAction::triggered, this, &ToolBar::mapVisibilityChanged);
    connect(_objectsAction, &QAction::triggered, this, &ToolBar::objectVisibilityChanged);
    connect(_spritesAction, &QAction::triggered, this, &ToolBar::spriteVisibilityChanged);
    connect(&_transparencyBox, &QSpinBox::valueChanged, this, &ToolBar::transparencyIndexChanged);
    connect(&_snapBox, &QSpinBox::valueChanged, this, &ToolBar::snapToValueChanged);
    connect(&_backgroundBox, &QSpinBox::valueChanged, this, &ToolBar::backgroundTileIndexChanged);
    // Each box emits the whole size read from both boxes, so setViewportSize emits twice. Example:
    // going from 40×32 to 20×10 emits 20×32, then 20×10.
    for (QSpinBox *box : {&_widthBox, &_heightBox})
        connect(box, &QSpinBox::valueChanged, this, [this] { Q_EMIT viewPortChanged(viewportSize()); });
    // The view's settings, and values the map takes without a step.
    for (QSpinBox *box : {&_widthBox, &_heightBox, &_backgroundBox, &_transparencyBox, &_snapBox})
        FieldUndoKeys::leaveKeysTo(box);
}

void ToolBar::setTilesVisible(bool visible)
{
    _tilesAction->setChecked(visible);
}

void ToolBar::setObjectsVisible(bool visible)
{
    _objectsAction->setChecked(visible);
}

void ToolBar::setSpritesVisible(bool visible)
{
    _spritesAction->setChecked(visible);
}

void ToolBar::setViewportSize(QSize size)
{
    _widthBox.setValue(size.width());
    _heightBox.setValue(size.height());
}

QSize ToolBar::viewportSize() const
{
    return QSize(_widthBox.value(), _heightBox.value());
}

void ToolBar::setTransparencyIndex(int index)
{
    _transparencyBox.setValue(index);
}

void ToolBar::setBackgroundTileIndex(int index)
{
    _backgroundBox.setValue(index);
}

void ToolBar::setSnap(int value)
{
    _snapBox.setValue(value);
}

void ToolBar::setMapSizeText(const QString &text)
{
    _sizeLabel.setText(text);
}

void ToolBar::showSettings(const Settings &settings)
{
    // The boxes still emit valueChanged, but the tool bar's own signals they are forwarded through
    // are blocked. This includes the viewport lambda's emit, so listeners see none of these
    // values.
    const QSignalBlocker blocker(this);
    setTransparencyIndex(settings.transparencyIndex);
    setBackgroundTileIndex(settings.backgroundTileIndex);
    setTilesVisible(settings.tilesVisible);
    setObjectsVisible(settings.objectsVisible);
    setSpritesVisible(settings.spritesVisible);
    setViewportSize(settings.viewportSize);
    setSnap(settings.snap);
    setMapSizeText(settings.mapSizeText);
}

ToolBar::Settings ToolBar::settings() const
{
    // Values are listed in the order of Settings' members, because aggregate initialisation fills
    // the members in declaration order.
    return Settings{_transparencyBox.value(), _backgroundBox.value(), _tilesAction->isChecked(),
                    _objectsAction->isChecked(), _spritesAction->isChecked(), viewportSize(),
                    _snapBox.value(), _sizeLabel.text()};
}

QAction *ToolBar::addLayerAction(const QIcon &icon, const QString &text, const QString &toolTip)
{
    QAction *action = addAction(icon, text);
    action->setCheckable(true);
    // Each layer starts shown, matching the true defaults in Settings.
    action->setChecked(true);
    action->setToolTip(toolTip);
    return action;
}

void ToolBar::addLabel(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setContentsMargins(6, 0, 4, 0);
    addWidget(label);
}

} // namespace MapEditor
