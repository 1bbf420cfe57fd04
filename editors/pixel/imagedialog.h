#pragma once

#include "model/lumivex.h"
#include "model/palette.h"
#include "widgets/dialogbase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QUuid>

// The "New Image" dialog: a name, a resolution and the palette to draw with.
// The palette id is null for a new empty palette and
// {00000000-0000-0000-0000-000000000001} for one with the default Next colours.
class ImageDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit ImageDialog(QWidget *parent = nullptr);

    void show(QList<QPointer<Palette>> palettes);
    bool validate() override;

    QComboBox *resolutionBox() const { return _resolution; }
    QComboBox *paletteBox() const { return _palette; }
    QLineEdit *nameEdit() const { return _name; }

Q_SIGNALS:
    void accepted(QString name, Lumivex::ImageMode mode, QUuid palette);

private:
    QPointer<QComboBox> _resolution;
    QPointer<QComboBox> _palette;
    QPointer<QLineEdit> _name;
};
