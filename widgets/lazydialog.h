#pragma once

#include <QPointer>

#include <functional>
#include <utility>

// A dialog built the first time it is asked for. A dialog costs milliseconds
// to build, and the main window owns a dozen the user may never open. The
// holder deletes what it built, so the dialog lives exactly as long as a
// member in its place would, and it keeps its state between openings. File
// dialogs have LazyFileDialog, which lets them go once they close.
template <typename Dialog>
class LazyDialog final
{
public:
    explicit LazyDialog(std::function<Dialog *()> make)
        : _make(std::move(make))
    {
    }
    ~LazyDialog() { delete _dialog.data(); }

    LazyDialog(const LazyDialog &) = delete;
    LazyDialog &operator=(const LazyDialog &) = delete;

    Dialog *get()
    {
        if (!_dialog)
            _dialog = _make();
        return _dialog.data();
    }
    Dialog *operator->() { return get(); }
    bool isBuilt() const { return !_dialog.isNull(); }

private:
    std::function<Dialog *()> _make;
    QPointer<Dialog> _dialog;
};
