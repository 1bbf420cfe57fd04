#pragma once

#include "dialogbase.h"

#include "model/palette.h"

#include <QList>
#include <QPointer>
#include <QUuid>

class QComboBox;

// Picks one of the project's palettes, for the active tile set or sprite bank.
class PaletteSelectorDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit PaletteSelectorDialog(QWidget *parent = nullptr);

    // The palette of `current` comes chosen, the first one without it.
    void show(QList<QPointer<Palette>> palettes, const QUuid &current = QUuid());

    // Never refuses: an empty list hands over the null id.
    bool validate() override;

Q_SIGNALS:
    void accepted(const QUuid &paletteId);

private:
    QPointer<QComboBox> _palettes;
};
