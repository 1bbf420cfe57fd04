#pragma once

#include "dialogbase.h"

#include "model/tileset.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QUuid>

class QComboBox;
class QLineEdit;
class QSpinBox;

// Asks for the name, tile set and size of a new map. The size is kept from
// one use to the next; a size over ResizeMapDialog::MaxCells cells is refused.
class MapDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit MapDialog(QWidget *parent = nullptr);

    bool validate() override;

public Q_SLOTS:
    // The tile set of `current` comes chosen, the first one without it.
    void show(QList<QPointer<TileSet>> sets, const QUuid &current = QUuid());

Q_SIGNALS:
    void accepted(const QString &name, const QUuid &tileSetId, QSize &size);

private:
    QPointer<QLineEdit> _name;
    QPointer<QComboBox> _tileSets;
    QPointer<QSpinBox> _width;
    QPointer<QSpinBox> _height;
};
