#include "imagemenu.h"

#include "model/palette.h"
#include "model/project.h"

ImageMenu::ImageMenu(QWidget *parent)
    : QMenu(parent)
    , _imageDialog([this, parent] {
        auto *dialog = new ImageDialog(parent);
        connect(dialog, &ImageDialog::accepted, this, &ImageMenu::createImage);
        return dialog;
    })
{
    setTitle(QStringLiteral("Image"));
    _newImage = addAction(QStringLiteral("New Image"));
    connect(_newImage, &QAction::triggered, this, [this] {
        if (_project)
            _imageDialog->show(_project->palettes());
    });
    setEnabled(false);
}

void ImageMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    setEnabled(!_project.isNull());
}

void ImageMenu::createImage(QString name, Lumivex::ImageMode mode, QUuid id)
{
    if (!_project)
        return;
    static const QUuid newBlank(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    static const QUuid newDefault(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    if (id == newBlank) {
        const QPointer<Palette> palette = _project->createPalette(BlankPalette, name);
        id = palette ? palette->id() : QUuid();
    } else if (id == newDefault) {
        const QPointer<Palette> palette = _project->createPalette(DefaultPalette, name);
        id = palette ? palette->id() : QUuid();
    }
    _project->createImage(mode, name, id);
}
