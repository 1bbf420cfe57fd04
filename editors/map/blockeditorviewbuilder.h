#pragma once

#include <QObject>
#include <QPointer>

namespace BlockEditor {

class View;

// Lays out and wires a block editor view; lives only while the view is built.
class ViewBuilder final : public QObject
{
    Q_OBJECT

public:
    explicit ViewBuilder(View *view);

    void buildLayout();
    void wireUp();

private:
    QPointer<View> _view;
};

} // namespace BlockEditor
