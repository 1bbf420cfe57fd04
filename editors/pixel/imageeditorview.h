#pragma once

#include "canvas.h"
#include "widgets/edittarget.h"

#include "history/pixeleditcommand.h"
#include "imageeditortoolbar.h"

#include "model/lumivex.h"
#include "widgets/colourpalette.h"
#include "widgets/lazydialog.h"
#include "widgets/lazyfiledialog.h"
#include "widgets/messagedialog.h"
#include "widgets/toolpalette.h"

#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QUndoStack>
#include <QWidget>

class Palette;

namespace ImageEditor {


class ViewBuilder;

// The tab in which a Layer 2 image or the scratch image is drawn. Every
// finished canvas edit becomes one undo step on the stack it was given.
class View final : public QWidget, public EditTarget
{
    Q_OBJECT

public:
    explicit View(QWidget *parent = nullptr);
    ~View() override;

    void setImage(const QImage &image);
    QImage image() const;
    void setPalette(QPointer<Palette> palette);
    void setUndoStack(QUndoStack *stack);
    // Where undo and redo of this view's steps write the picture. The steps
    // may outlive the view; without a target they reach this view only.
    void setUndoTarget(PixelEditCommand::Apply target);

    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void selectNone() override;

    ToolBar *toolBar() const { return _toolBar; }
    Canvas *canvas() const { return _canvas; }
    QScrollBar *verticalBar() const { return _verticalBar; }
    QScrollBar *horizontalBar() const { return _horizontalBar; }
    ToolPalette *toolPalette() const { return _toolPalette; }
    ColourPalette *colourPalette() const { return _colourPalette; }
    QFileDialog *exportDialog() const { return _exportDialog.get(); }
    QMenu *gridMenu() const { return _gridMenu; }
    MessageDialog *messageDialog() const { return _messageDialog.get(); }

Q_SIGNALS:
    void imageChanged(QImage image);
    // A failed export, with the message shown to the user.
    void exportFailed(QString message);

public Q_SLOTS:
    // Writes the canvas image in the format of the file's suffix; a failure
    // leaves an existing file untouched and is reported. True on success.
    bool exportImage(QString name);

private Q_SLOTS:
    void updateScrollAmounts(int horizontal, int vertical);
    void updateScrollBars(QPoint pos);
    void changeMode(Lumivex::Ui::ToolButton action, bool checked);
    void setForeIndex(int index);
    void setBackIndex(int index);

protected:
    bool event(QEvent *event) override;

private:
    friend class ViewBuilder;

    QFileDialog *makeExportDialog();
    void leaveUndoStack();

    QPointer<ToolBar> _toolBar;
    QPointer<Canvas> _canvas;
    QPointer<QScrollBar> _verticalBar;
    QPointer<QScrollBar> _horizontalBar;
    QPointer<ToolPalette> _toolPalette;
    QPointer<ColourPalette> _colourPalette;
    QPointer<ViewBuilder> _builder;
    mutable LazyFileDialog _exportDialog{[this] { return makeExportDialog(); }};
    QPointer<QMenu> _gridMenu;
    mutable LazyDialog<MessageDialog> _messageDialog{[this] { return new MessageDialog(this); }};
    QPointer<QUndoStack> _undoStack;
    PixelEditCommand::Apply _undoTarget;
};

} // namespace ImageEditor
