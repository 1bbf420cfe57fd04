#include "imageeditorview.h"

#include "canvas.h"
#include "imageeditortoolbar.h"
#include "imageeditorviewbuilder.h"

#include "history/pixeleditcommand.h"
#include "model/datafile.h"
#include "model/picturefile.h"
#include "widgets/backgroundwork.h"
#include "widgets/colourpalette.h"
#include "widgets/messagedialog.h"
#include "widgets/toolpalette.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QUndoStack>

#include <algorithm>
#include <memory>

using namespace Lumivex::Ui;

namespace ImageEditor {

namespace {

constexpr const char *ShownPictureName = "lumivex-shown-picture";

// What the steps of one image's history write: the view that shows the
// image now, or, once no view does, the picture the last one showed. It
// belongs to the history, which a view reopened on the image takes over.
class ShownPicture final : public QObject
{
public:
    explicit ShownPicture(QObject *stack)
        : QObject(stack)
    {
        setObjectName(QLatin1String(ShownPictureName));
    }

    static ShownPicture *of(QUndoStack *stack)
    {
        if (!stack)
            return nullptr;
        if (auto *shown = dynamic_cast<ShownPicture *>(
                stack->findChild<QObject *>(QLatin1String(ShownPictureName), Qt::FindDirectChildrenOnly)))
            return shown;
        return new ShownPicture(stack);
    }

    QPointer<View> view;
    QImage picture;
};

} // namespace

View::View(QWidget *parent)
    : QWidget(parent)
{
    _builder = new ViewBuilder(this);
    _builder->layout().gridMenu().wireUp();

    connect(_canvas, &Canvas::imageChanged, this, [this] { Q_EMIT imageChanged(_canvas->image()); });
    connect(_canvas, &Canvas::edited, this, [this](const QString &text, const KeptPixels &kept,
                                                   PixelEditCommand::Kind kind) {
        ShownPicture *shown = ShownPicture::of(_undoStack);
        if (!shown)
            return;
        const QPointer<ShownPicture> history = shown;
        // Undo and redo write the parts into the view that shows the image,
        // which reports the picture to the document as an edit does.
        const PixelEditCommand::Patch patch = [history](KeptPixels &parts, bool applied) {
            return history && history->view && history->view->canvas()->writeKept(parts, applied);
        };
        const PixelEditCommand::Read read = [history] { return history ? history->picture : QImage(); };
        QPointer<View> view = this;
        PixelEditCommand::Apply target = _undoTarget;
        if (!target)
            target = [view](const QImage &image) {
                if (!view)
                    return;
                view->setImage(image);
                Q_EMIT view->imageChanged(view->image());
            };
        const PixelEditCommand::Apply apply = [history, target](const QImage &picture) {
            if (history)
                history->picture = picture;
            target(picture);
        };
        // The view's address: scroll moves of one view merge, those of two views do not.
        const QVariant mergeKey = QVariant::fromValue(reinterpret_cast<quintptr>(this));
        _undoStack->push(new PixelEditCommand(text, kept, read, apply, mergeKey, kind, patch));
    });
}

View::~View()
{
    leaveUndoStack();
}

void View::leaveUndoStack()
{
    // The steps write the picture this view leaves until another view shows it.
    ShownPicture *shown = _undoStack ? ShownPicture::of(_undoStack) : nullptr;
    if (shown && shown->view == this) {
        shown->view = nullptr;
        shown->picture = _canvas->image();
    }
}

QFileDialog *View::makeExportDialog()
{
    auto *dialog = new QFileDialog(this);
    dialog->setWindowTitle(QStringLiteral("Export Image"));
    dialog->setNameFilter(QStringLiteral("Images (*.png *.xpm *.jpg *.bmp)"));
    dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral(".png"));
    // Once the dialog has finished: a large picture is encoded while events run.
    connect(dialog, &QFileDialog::fileSelected, this, &View::exportImage, Qt::QueuedConnection);
    return dialog;
}

void View::setImage(const QImage &image)
{
    _canvas->setImage(image);
}

QImage View::image() const
{
    return _canvas->image();
}

void View::setPalette(QPointer<Palette> palette)
{
    _canvas->setPalette(palette);
    _colourPalette->setPalette(palette);
}

void View::setUndoStack(QUndoStack *stack)
{
    if (stack == _undoStack)
        return;
    leaveUndoStack();
    _undoStack = stack;
    if (ShownPicture *shown = ShownPicture::of(stack)) {
        shown->view = this;
        shown->picture = QImage();
    }
}

void View::setUndoTarget(PixelEditCommand::Apply target)
{
    _undoTarget = std::move(target);
}

void View::cut()
{
    _canvas->cut();
}

void View::copy()
{
    _canvas->copy();
}

void View::paste()
{
    _canvas->paste();
}

void View::selectAll()
{
    _canvas->selectAll();
}

void View::selectNone()
{
    _canvas->selectNone();
}

void View::updateScrollAmounts(int horizontal, int vertical)
{
    _verticalBar->setRange(0, std::max(vertical, 0));
    _horizontalBar->setRange(0, std::max(horizontal, 0));
}

void View::updateScrollBars(QPoint pos)
{
    _verticalBar->setValue(pos.y());
    _horizontalBar->setValue(pos.x());
}

void View::changeMode(ToolButton action, bool checked)
{
    switch (action) {
    case Save:
        _exportDialog->open();
        break;
    case Open:
        break;
    default:
        _canvas->setMode(action, checked);
        break;
    }
}

bool View::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride)
        _canvas->keyPress(static_cast<QKeyEvent *>(event));
    return QWidget::event(event);
}

bool View::exportImage(QString name)
{
    const QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
    QString reason;
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        reason = QStringLiteral("the file name has no known image suffix");
    } else {
        // Encoded on a thread of its own, a large picture with its progress
        // shown: a PNG of millions of pixels takes seconds. Owned by the work
        // too, which ends alone after a Cancel.
        struct Encoding
        {
            QImage image;
            QByteArray bytes;
            bool written = false;
            QString reason;
        };
        const auto encoding = std::make_shared<Encoding>();
        encoding->image = _canvas->image();
        const auto encode = [encoding, format] {
            QBuffer buffer(&encoding->bytes);
            encoding->written = buffer.open(QIODevice::WriteOnly)
                                && writePicture(encoding->image, &buffer, format, &encoding->reason);
        };
        if (isLargePicture(encoding->image.size())) {
            LongStep step(this, QStringLiteral("Exporting the image"), QStringLiteral("Cancel"));
            // Cancelled: nothing is written, and nothing is said.
            if (step.run(encode) != BackgroundResult::Finished)
                return false;
        } else {
            encode();
        }
        const QByteArray &encoded = encoding->bytes;
        const bool written = encoding->written;
        reason = encoding->reason;
        // Through a save file, so a failed export never spoils an existing file.
        if (!written) {
            if (reason.isEmpty())
                reason = QStringLiteral("the image could not be encoded");
        } else if (!writeWholeFile(name, encoded, &reason) && reason.isEmpty()) {
            reason = QStringLiteral("the file could not be written");
        }
    }
    if (reason.isEmpty())
        return true;
    const QString message = QStringLiteral("Could not export the image to %1: %2")
                                .arg(QDir::toNativeSeparators(name), reason);
    qWarning().noquote() << message;
    _messageDialog->warning(QStringLiteral("Export failed"), message);
    Q_EMIT exportFailed(message);
    return false;
}

void View::setForeIndex(int index)
{
    _toolPalette->setState(Draw);
    _colourPalette->setPrimaryColour(index);
}

void View::setBackIndex(int index)
{
    _toolPalette->setState(Draw);
    _colourPalette->setSecondaryColour(index);
}

} // namespace ImageEditor
