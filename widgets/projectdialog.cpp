/*
 * Asks for a new project's name; showCreate resets the field and the message, and validate refuses
 * only an empty name.
 */
#include "projectdialog.h"

#include <QLineEdit>

ProjectDialog::ProjectDialog(QWidget *parent)
    : DialogBase(parent)
    , _name(new QLineEdit(this))
{
    setTitle("Create a new project");
    addRow("Project name", _name);
}

QString ProjectDialog::name() const
{
    return _name ? _name->text() : QString();
}

bool ProjectDialog::validate()
{
    if (name().isEmpty()) {
        setMessage("Please enter a name");
        return false;
    }
    return true;
}

void ProjectDialog::showCreate()
{
    setMessage(QString());
    _name->clear();
    open();
    // Focus is requested after open() has shown the dialog.
    _name->setFocus(Qt::OtherFocusReason);
}
