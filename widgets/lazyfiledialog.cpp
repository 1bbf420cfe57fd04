#include "lazyfiledialog.h"

#include <QFileDialog>

#include <utility>

LazyFileDialog::LazyFileDialog(std::function<QFileDialog *()> make)
    : _make(std::move(make))
{
}

LazyFileDialog::~LazyFileDialog()
{
    delete _dialog.data();
}

QFileDialog *LazyFileDialog::get()
{
    if (_dialog)
        return _dialog.data();
    QFileDialog *dialog = _make();
    if (!_state.isEmpty())
        dialog->restoreState(_state);
    // The state's folder is the last one any file dialog visited.
    if (_folder.isValid())
        dialog->setDirectoryUrl(_folder);
    if (!_filter.isEmpty())
        dialog->selectNameFilter(_filter);
    // accepted() and rejected() come before finished(): their receivers have
    // read the choice by now.
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog] { retire(dialog); },
                     Qt::SingleShotConnection);
    _dialog = dialog;
    return dialog;
}

void LazyFileDialog::retire(QFileDialog *dialog)
{
    _state = dialog->saveState();
    _folder = dialog->directoryUrl();
    _filter = dialog->selectedNameFilter();
    if (_dialog == dialog)
        _dialog = nullptr;
    dialog->deleteLater();
}
