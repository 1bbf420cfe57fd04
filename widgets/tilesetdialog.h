#pragma once

#include "dialogbase.h"

#include "model/palette.h"

#include <QList>
#include <QPointer>
#include <QUuid>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// Asks for the name, tile count, resolution and palette of a new tile set.
// The count and the resolution are kept from one use to the next.
class TileSetDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit TileSetDialog(QWidget *parent = nullptr);

    // The palette of `current` comes chosen in the list, the first one without it.
    void show(QList<QPointer<Palette>> palettes, const QUuid &current = QUuid());
    // Without palettes only a new empty palette can be chosen.
    void setPalettes(QList<QPointer<Palette>> palettes, const QUuid &current = QUuid());

    bool validate() override;

public Q_SLOTS:
    void createPaletteChanged(bool check);

Q_SIGNALS:
    // paletteId is null when a new empty palette is wanted.
    void accepted(const QString &name, const QUuid &paletteId, int tileCount, bool hiRes);

private:
    QPointer<QCheckBox> _hiRes;
    QPointer<QLineEdit> _name;
    QPointer<QComboBox> _palettes;
    QPointer<QCheckBox> _newPalette;
    QPointer<QRadioButton> _count256;
    QPointer<QRadioButton> _count512;
};
