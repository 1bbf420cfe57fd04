#pragma once

#include "model/mapobjecttype.h"

#include <QComboBox>

// Chooser for the kind of an animated block.
class MapObjectTypeCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit MapObjectTypeCombo(QWidget *parent = nullptr);

    // A value that is not listed leaves no item current and emits nothing.
    void setType(MapObjectType type);

Q_SIGNALS:
    void currentTypeChanged(MapObjectType mapObjectType);

private Q_SLOTS:
    void emitTypeChanged(int index);
};
