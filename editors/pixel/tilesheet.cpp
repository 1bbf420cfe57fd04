/*
 * Edits one Tile's attribute bits and its value through four checkboxes, a solid-edges check list
 * and a spin box. Each checkbox holds its bit in an "attribute" property that updateAttributes
 * reads back through sender(), and solidStateChanged reads each edge item's bit from BitRole.
 * setTile cuts every tie first, loads the controls from the new tile and reconnects only
 * afterwards, so loading writes nothing back to any tile.
 */
#include "tilesheet.h"

#include "widgets/fieldundokeys.h"

#include <QStandardItem>

namespace {

constexpr int BitRole = Qt::UserRole + 1;

} // namespace

TileSheet::TileSheet(QWidget *parent)
    : QWidget(parent)
    , _layout(this)
    , _deadly(this)
    , _collectible(this)
    , _climbable(this)
    , _door(this)
    , _value(this)
    , _solidEdges(this)
{
    _layout.setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    _layout.setRowWrapPolicy(QFormLayout::DontWrapRows);

    // One entry per checkbox: its attribute bit and its tooltip text.
    const struct
    {
        QCheckBox *box;
        int bit;
        const char *toolTip;
    } boxes[] = {
        {&_deadly, Tile::TA_DEADLY, "Makes this tile harmful to the player"},
        {&_collectible, Tile::TA_COLLECTIBLE, "Tile can be picked up/removed on contact with the player"},
        {&_climbable, Tile::TA_LADDER, "Tile represents a rope/ladder climbable element"},
        {&_door, Tile::TA_DOOR, "May be used as a door or exit"},
    };
    for (const auto &entry : boxes) {
        entry.box->setProperty("attribute", entry.bit);
        entry.box->setToolTip(tr(entry.toolTip));
    }

    // The value is held in the range 0 to 255.
    _value.setRange(0, 255);
    // The tile takes its value without a step.
    FieldUndoKeys::leaveKeysTo(&_value);
    _value.setMinimumHeight(_value.sizeHint().height());

    _solidEdges.setAllCheckedText(tr("All Sides"));
    _solidEdges.setNoneCheckedText(tr("Empty"));
    _solidEdges.setUnknownlyCheckedText(tr("Oook!"));
    // The edge items are kept so that setTile and solidStateChanged can load and read their check
    // states.
    _top = _solidEdges.addCheckItem(tr("Top"), int(Tile::TA_TOPSOLID), Qt::Unchecked);
    _right = _solidEdges.addCheckItem(tr("Right"), int(Tile::TA_RIGHTSOLID), Qt::Unchecked);
    _bottom = _solidEdges.addCheckItem(tr("Bottom"), int(Tile::TA_BOTTOMSOLID), Qt::Unchecked);
    _left = _solidEdges.addCheckItem(tr("Left"), int(Tile::TA_LEFTSOLID), Qt::Unchecked);

    _layout.addRow(tr("Solid Edges"), &_solidEdges);
    _layout.addRow(tr("Deadly/Harmful"), &_deadly);
    _layout.addRow(tr("Collectible"), &_collectible);
    _layout.addRow(tr("Climbable"), &_climbable);
    _layout.addRow(tr("Door/Exit"), &_door);
    _layout.addRow(tr("Value/Weight"), &_value);
}

void TileSheet::setTile(QPointer<Tile> tile)
{
    // Cut every tie first, also to a tile deleted or replaced by an undo, so
    // that loading the new values reaches no tile.
    for (QCheckBox *box : {&_deadly, &_collectible, &_climbable, &_door})
        disconnect(box, nullptr, this, nullptr);
    disconnect(&_solidEdges, nullptr, this, nullptr);
    disconnect(_valueConnection);

    _tile = tile;
    // Without a tile every test is false, so the controls show cleared.
    const auto has = [this](int bit) { return _tile && _tile->testAttributes(bit); };
    _deadly.setChecked(has(Tile::TA_DEADLY));
    _collectible.setChecked(has(Tile::TA_COLLECTIBLE));
    _climbable.setChecked(has(Tile::TA_LADDER));
    _door.setChecked(has(Tile::TA_DOOR));
    _value.setValue(_tile ? _tile->value() : 0);
    // Each edge item is checked from the bit stored under its BitRole.
    for (QStandardItem *item : {_top, _right, _bottom, _left})
        item->setData(has(item->data(BitRole).toInt()) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);

    // With no tile the controls stay cleared and unconnected.
    if (!_tile)
        return;
    for (QCheckBox *box : {&_deadly, &_collectible, &_climbable, &_door})
        connect(box, &QCheckBox::toggled, this, &TileSheet::updateAttributes);
    connect(&_solidEdges, &CheckList::checkStateChanged, this, &TileSheet::solidStateChanged);
    // Kept so the next setTile can cut it; Qt also drops it when the tile, its receiver, is
    // destroyed.
    _valueConnection = connect(&_value, &QSpinBox::valueChanged, _tile, &Tile::setValue);
}

void TileSheet::setAttribute(const QVariant &bit, bool on)
{
    // An invalid variant, such as an item with no BitRole value, sets nothing.
    if (_tile && bit.isValid())
        _tile->setAttribute(bit.toInt(), on);
}

void TileSheet::updateAttributes(bool state)
{
    // sender() is null outside a signal, so a direct call does nothing.
    if (const QObject *box = sender())
        setAttribute(box->property("attribute"), state);
}

void TileSheet::solidStateChanged(int)
{
    // Writes all four edge bits on every change, not only the one that was toggled.
    for (QStandardItem *item : {_top, _left, _bottom, _right})
        setAttribute(item->data(BitRole), item->data(Qt::CheckStateRole).toInt() == Qt::Checked);
}
