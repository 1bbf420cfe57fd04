/*
 * Dialog for a new palette's name and fill option. show resets it with the project's palette
 * names. validate refuses a repeated or empty name, and otherwise emits accepted with the checked
 * option and the name.
 */
#include "palettedialog.h"

#include <QLineEdit>
#include <QRadioButton>

PaletteDialog::PaletteDialog(QWidget *parent)
    : DialogBase(parent)
    , _name(new QLineEdit(this))
    , _copy(new QRadioButton("Copy colours from current palette", this))
    , _default(new QRadioButton("Use the default Next palette", this))
    , _blank(new QRadioButton("Create a blank palette", this))
{
    setTitle("Create a new palette");
    // Blank is the option on first use.
    _blank->setChecked(true);

    addRow("Palette Name", _name);
    addRow(QString(), _copy);
    addRow(QString(), _default);
    addRow(QString(), _blank);

    _name->setFocus(Qt::OtherFocusReason);
}

CreateAction PaletteDialog::createAction() const
{
    if (_copy->isChecked())
        return CopyPalette;
    if (_default->isChecked())
        return DefaultPalette;
    if (_blank->isChecked())
        return BlankPalette;
    return CreateAction(0);
}

bool PaletteDialog::validate()
{
    const QString name = _name->text();
    // Names compare case-sensitively, so "Sky" passes when "sky" exists; the duplicate check runs
    // before the empty check.
    if (_existing.contains(name, Qt::CaseSensitive)) {
        setMessage("Palette names must be unique");
        return false;
    }
    if (name.isEmpty()) {
        setMessage("Palette name is required");
        return false;
    }
    Q_EMIT accepted(createAction(), name);
    return true;
}

void PaletteDialog::show(QStringList items)
{
    setMessage(QString());
    const bool canCopy = !items.isEmpty();
    // A disabled option must not stay the chosen one: there is nothing to copy.
    if (!canCopy && _copy->isChecked())
        _blank->setChecked(true);
    _copy->setEnabled(canCopy);
    _name->clear();
    // The list is stored before open() so the name check sees this project's names.
    _existing = std::move(items);
    open();
}
