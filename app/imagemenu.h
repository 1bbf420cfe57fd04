#pragma once

#include "warningbox.h"

#include "editors/pixel/imagedialog.h"
#include "model/lumivex.h"
#include "widgets/lazydialog.h"

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QUuid>

class Project;

// The "Image" menu of the menu bar: makes new Layer 2 images, with a new
// palette when asked. The project announces the image; the menu opens nothing.
class ImageMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit ImageMenu(QWidget *parent = nullptr);

    void setProject(const QPointer<Project> &project);
    void setWarningBox(WarningBox box);

    QAction *newImageAction() { return _newImage; }
    ImageDialog *imageDialog() { return _imageDialog.get(); }

public Q_SLOTS:
    void createImage(QString name, Lumivex::ImageMode mode, QUuid id);

private:
    QPointer<Project> _project;
    LazyDialog<ImageDialog> _imageDialog;
    QAction *_newImage = nullptr;
    WarningBox _warningBox;
};
