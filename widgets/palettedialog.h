#pragma once

#include "dialogbase.h"

#include "model/project.h"

#include <QPointer>
#include <QStringList>

class QLineEdit;
class QRadioButton;

// Asks for the name of a new palette and how to fill it. The fill option is
// kept from one use to the next.
class PaletteDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit PaletteDialog(QWidget *parent = nullptr);

    // 0 when no option is checked.
    CreateAction createAction() const;

    bool validate() override;

public Q_SLOTS:
    // items: the names of the project's palettes, which a new name must not repeat.
    void show(QStringList items);

Q_SIGNALS:
    void accepted(CreateAction action, const QString &name);

private:
    QStringList _existing;
    QPointer<QLineEdit> _name;
    QPointer<QRadioButton> _copy;
    QPointer<QRadioButton> _default;
    QPointer<QRadioButton> _blank;
};
