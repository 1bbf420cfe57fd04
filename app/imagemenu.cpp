/*
 * Builds the Image menu's one New Image action, which opens the image dialog with the project's
 * palettes. An accepted dialog calls createImage, which checks the project's limits for the image
 * and any palette it brings, shows a warning and stops when they would be exceeded, and otherwise
 * creates the palette first so the image can name it.
 */
#include "imagemenu.h"

#include "model/image.h"
#include "model/palette.h"
#include "model/project.h"
#include "storage/projectdescription.h"

ImageMenu::ImageMenu(QWidget *parent)
    : QMenu(parent)
    , _imageDialog([this, parent] {
        auto *dialog = new ImageDialog(parent);
        connect(dialog, &ImageDialog::accepted, this, &ImageMenu::createImage);
        return dialog;
    })
    , _warningBox(defaultWarningBox())
{
    setTitle(QStringLiteral("Image"));
    _newImage = addAction(QStringLiteral("New Image"));
    connect(_newImage, &QAction::triggered, this, [this] {
        if (_project)
            _imageDialog->show(_project->palettes());
    });
    // Stays disabled until setProject hands it a project.
    setEnabled(false);
}

void ImageMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    setEnabled(!_project.isNull());
}

void ImageMenu::setWarningBox(WarningBox box)
{
    _warningBox = std::move(box);
}

void ImageMenu::createImage(QString name, Lumivex::ImageMode mode, QUuid id)
{
    if (!_project)
        return;
    static const QUuid newBlank(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    static const QUuid newDefault(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    // One palette and one more item are counted when the dialog asked for a new palette: a new
    // blank palette gives palettes 1 and items 2, while an existing palette gives 0 and 1.
    const qint64 palettes = (id == newBlank || id == newDefault) ? 1 : 0;
    // Negative mode sizes are clamped to zero, and the pixel product is taken in 64 bits.
    const QSize size = Image::modeSize(mode).expandedTo(QSize(0, 0));
    const QString problem = projectOverLimits(
        _project, {.palettes = palettes, .imagePixels = qint64(size.width()) * size.height(), .items = 1 + palettes});
    if (!problem.isEmpty()) {
        if (_warningBox)
            _warningBox(QStringLiteral("Cannot Create Image"), problem);
        return;
    }
    if (id == newBlank) {
        const QPointer<Palette> palette = _project->createPalette(BlankPalette, name);
        // When the palette cannot be made, the image is still created, with a null palette id.
        id = palette ? palette->id() : QUuid();
    } else if (id == newDefault) {
        const QPointer<Palette> palette = _project->createPalette(DefaultPalette, name);
        id = palette ? palette->id() : QUuid();
    }
    _project->createImage(mode, name, id);
}
