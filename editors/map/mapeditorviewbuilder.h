#pragma once

#include <QObject>
#include <QPointer>

namespace MapEditor {

class View;

// Lays out and connects the parts of one map view. The view makes one in its
// constructor and lets it go; the connections live as long as the view.
class ViewBuilder final : public QObject
{
    Q_OBJECT

public:
    explicit ViewBuilder(QObject *view);

    ViewBuilder &buildLayout();
    void wireUp();

private:
    QPointer<View> _view;
};

} // namespace MapEditor
