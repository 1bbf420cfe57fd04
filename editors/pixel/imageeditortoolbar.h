#pragma once

#include <QHBoxLayout>
#include <QWidget>

namespace ImageEditor {

// The strip above the image editor's canvas; it holds nothing yet.
class ToolBar final : public QWidget
{
    Q_OBJECT

public:
    explicit ToolBar(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setAlignment(Qt::AlignRight);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
    }
};

} // namespace ImageEditor
