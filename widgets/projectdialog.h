#pragma once

#include "dialogbase.h"

#include <QPointer>

class QLineEdit;

// Asks for the name of a new project. It has no signal of its own: the owner
// connects QDialog::accepted and reads name().
class ProjectDialog final : public DialogBase
{
    Q_OBJECT

public:
    explicit ProjectDialog(QWidget *parent = nullptr);

    // As typed: a name of blanks is a name.
    QString name() const;

    bool validate() override;

public Q_SLOTS:
    void showCreate();

private:
    QPointer<QLineEdit> _name;
};
