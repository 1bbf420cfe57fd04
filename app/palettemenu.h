#pragma once

#include "warningbox.h"

#include "model/project.h"
#include "widgets/lazydialog.h"
#include "widgets/lazyfiledialog.h"
#include "widgets/palettedialog.h"

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QUuid>

// The "Palette" menu of the menu bar: makes palettes, imports a palette file
// or a picture's colours as a new palette, and exports the current palette.
// It works on the project itself and emits nothing.
class PaletteMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit PaletteMenu(QWidget *parent = nullptr);
    ~PaletteMenu() override;

    // Also forgets the current palette.
    void setProject(const QPointer<Project> &project);
    QUuid palette() const { return _paletteId; }
    void setWarningBox(WarningBox box);

    QAction *newPaletteAction() { return &_newPalette; }
    QAction *importAction() { return &_import; }
    QAction *nameEntry() { return &_nameEntry; }
    QAction *exportAction() { return &_export; }
    QFileDialog *importDialog() { return _importDialog.get(); }
    QFileDialog *exportDialog() { return _exportDialog.get(); }
    PaletteDialog *paletteDialog() { return _paletteDialog.get(); }

public Q_SLOTS:
    void showPaletteDialog();
    void showImportDialog();
    void showExportDialog();
    void exportAccepted();
    void importAccepted();
    void importFile(const QString &file);
    void createPalette(CreateAction action, QString name);
    void setPalette(const QUuid &id);

private:
    // Whether one more palette leaves a project that can be saved; when not,
    // says why in a warning box of that title.
    bool hasRoomForPalette(const QString &title);

    QPointer<Project> _project;
    QUuid _paletteId;
    QAction _newPalette;
    QAction _import;
    QAction _nameEntry;
    QAction _export;
    LazyFileDialog _importDialog;
    LazyFileDialog _exportDialog;
    LazyDialog<PaletteDialog> _paletteDialog;
    WarningBox _warningBox;
};

// The colours of a picture, in order of first appearance (a colour table is
// taken as it stands), for a palette made from it. Fails with a message for a
// picture that cannot be read or holds more than 256 colours.
bool pictureColours(const QString &fileName, QList<QRgb> &colours, QString &error);
// The same from a picture read already; failure tells why a null one could not be read.
bool pictureColours(const QString &fileName, const QImage &picture, const QString &failure, QList<QRgb> &colours,
                    QString &error);
// The colours alone, without a converted copy of the picture; false when it
// holds more than 256.
bool pictureColours(const QImage &picture, QList<QRgb> &colours);
