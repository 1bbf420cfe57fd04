#pragma once

#include "warningbox.h"

#include "widgets/lazydialog.h"
#include "widgets/lazyfiledialog.h"
#include "widgets/mapdialog.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QSize>
#include <QUuid>

class Project;

// The "Map" menu of the menu bar: new maps and imports leave as signals for
// the project actions; the current map's export is done here.
class MapMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit MapMenu(QWidget *parent = nullptr);
    ~MapMenu() override;

    // Also forgets the current map.
    void setProject(const QPointer<Project> &project);
    QUuid map() const { return _mapId; }
    void setWarningBox(WarningBox box);

    QAction *newMapAction() { return &_newMap; }
    QAction *exportAction() { return &_export; }
    QAction *importAction() { return &_import; }
    MapDialog *mapDialog() { return _mapDialog.get(); }
    QFileDialog *exportDialog() { return _exportDialog.get(); }
    QFileDialog *importDialog() { return _importDialog.get(); }

Q_SIGNALS:
    void create(QString name, QUuid tileSetId, QSize &size);
    void importRequested(QString filePath);

public Q_SLOTS:
    void displayMapDialog();
    void setMap(QUuid mapId);
    void exportMap();
    void showExportDialog();
    void showImportDialog();
    void importAccepted();

private:
    QActionGroup _mapGroup;
    QAction _newMap;
    QAction _export;
    QAction _import;
    LazyDialog<MapDialog> _mapDialog;
    LazyFileDialog _exportDialog;
    LazyFileDialog _importDialog;
    QPointer<Project> _project;
    QUuid _mapId;
    WarningBox _warningBox;
};
