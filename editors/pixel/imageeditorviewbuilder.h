#pragma once

#include <QObject>
#include <QPointer>

namespace ImageEditor {

class View;

// Lays out and wires an image editor view; it stays the view's child.
class ViewBuilder final : public QObject
{
    Q_OBJECT

public:
    explicit ViewBuilder(View *view);

    ViewBuilder &layout();
    ViewBuilder &gridMenu();
    ViewBuilder &wireUp();

private:
    QPointer<View> _view;
};

} // namespace ImageEditor
