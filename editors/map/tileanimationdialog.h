#pragma once

#include "widgets/dialogbase.h"

#include "model/tileset.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>

class QComboBox;
class QLineEdit;

// "Animated Tiles": the name and tile set of a new block set. Made once by the
// Tiles menu and reused; every show starts from an empty form.
class TileAnimationDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit TileAnimationDialog(QWidget *parent = nullptr);

public Q_SLOTS:
    // Opens window-modal with the tile set of `current` chosen, the first one
    // without it; without a tile set it only says so.
    void show(QList<QPointer<TileSet>> sets, const QUuid &current = QUuid());

Q_SIGNALS:
    void accepted(QString name, QUuid tileSetId);

private:
    bool validate() override;
    void reset();

    QPointer<QLineEdit> _nameEdit;
    QPointer<QComboBox> _tileSetCombo;
};
