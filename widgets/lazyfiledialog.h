#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QFileDialog;

// A file dialog built when it is asked for and thrown away once it closes.
// Its file system model watches the folder it shows and the folders above it,
// and goes on reading them whenever another program writes there, open or
// not: an idle program must do no work. What the user chose (folder, filter,
// view, history) is kept here and given to the next one built, so the dialog
// still opens where it was left.
class LazyFileDialog final
{
public:
    explicit LazyFileDialog(std::function<QFileDialog *()> make);
    ~LazyFileDialog();

    LazyFileDialog(const LazyFileDialog &) = delete;
    LazyFileDialog &operator=(const LazyFileDialog &) = delete;

    // The open dialog, or a new one. A dialog that has finished stays valid
    // until the event loop next runs, so code answering it (or a caller of
    // exec() holding the pointer) still reads its choice.
    QFileDialog *get();
    QFileDialog *operator->() { return get(); }
    bool isBuilt() const { return !_dialog.isNull(); }

private:
    void retire(QFileDialog *dialog);

    std::function<QFileDialog *()> _make;
    QPointer<QFileDialog> _dialog;
    QByteArray _state;
    QUrl _folder;
    QString _filter;
};
