#include "mapobjecttypecombo.h"

MapObjectTypeCombo::MapObjectTypeCombo(QWidget *parent)
    : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(20);
    addItem("Normal", int(Normal));
    addItem("Horizontal Platform", int(HorizontalPlatform));
    connect(this, &QComboBox::currentIndexChanged, this, &MapObjectTypeCombo::emitTypeChanged);
}

void MapObjectTypeCombo::setType(MapObjectType type)
{
    setCurrentIndex(findData(int(type), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void MapObjectTypeCombo::emitTypeChanged(int index)
{
    // With no item current there is no type to report; reporting 0 here would
    // overwrite the block's stored kind with Normal.
    if (index < 0)
        return;
    Q_EMIT currentTypeChanged(MapObjectType(itemData(index, Qt::UserRole).toInt()));
}
