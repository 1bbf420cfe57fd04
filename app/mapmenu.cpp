/*
 * Builds the Map menu. A new map and an import are only requested through signals, while the
 * current map's export is done here with the map's own exporter. Each dialog is made on first use,
 * parented to the window the menu was given, and wired to the slot that acts when it is accepted.
 * setProject and setMap decide what can be chosen: with no project the whole menu is off, and with
 * no current map the export entry is off.
 */
#include "mapmenu.h"

#include "model/map.h"
#include "model/project.h"
#include "model/tileset.h"

MapMenu::MapMenu(QWidget *parent)
    : QMenu(parent)
    , _mapGroup(this)
    , _newMap(QStringLiteral("New Map"))
    , _export(QStringLiteral("Export"))
    , _import(QStringLiteral("Import"))
    , _mapDialog([this, parent] {
        // Runs only when the dialog is first needed. Its acceptance becomes the create signal, so
        // the map is made by whoever listens to it.
        auto *dialog = new MapDialog(parent);
        connect(dialog, &MapDialog::accepted, this, [this](const QString &name, const QUuid &tileSetId, QSize &size) {
            Q_EMIT create(name, tileSetId, size);
        });
        return dialog;
    })
    , _exportDialog([this, parent] {
        auto *dialog = new QFileDialog(parent, QStringLiteral("Export Map Data"));
        dialog->setNameFilter(QStringLiteral("Map Data (*.map)"));
        dialog->setDefaultSuffix(QStringLiteral(".map"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        connect(dialog, &QDialog::accepted, this, &MapMenu::exportMap);
        return dialog;
    })
    , _importDialog([this, parent] {
        auto *dialog = new QFileDialog(parent, QStringLiteral("Import Map Data"));
        dialog->setNameFilters(
            {QStringLiteral("Cellpack (*.nxm *.nxt *.nxp *.nxb)"),
             QStringLiteral("Image files (*.png *.bmp *.gif *.jpg *.jpeg *.pbm *.pgm *.ppm *.xbm *.xpm)")});
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        connect(dialog, &QDialog::accepted, this, &MapMenu::importAccepted);
        return dialog;
    })
    , _warningBox(defaultWarningBox())
{
    setTitle(QStringLiteral("Map"));

    _newMap.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+M")));
    addAction(&_newMap);
    addSeparator();
    addAction(&_import);
    addAction(&_export);

    // Not exclusive, so the group only switches its members on and off together. Export is the one
    // entry that needs a current map.
    _mapGroup.setExclusive(false);
    _mapGroup.addAction(&_export);

    connect(&_newMap, &QAction::triggered, this, &MapMenu::displayMapDialog);
    connect(&_export, &QAction::triggered, this, &MapMenu::showExportDialog);
    connect(&_import, &QAction::triggered, this, &MapMenu::showImportDialog);

    // Off until setProject gives a project. setMap with a null id also turns export off.
    setEnabled(false);
    setMap(QUuid());
}

MapMenu::~MapMenu()
{
    // Takes the member actions out of the menu before they are destroyed along with it.
    clear();
}

void MapMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    const bool open = !_project.isNull();
    setEnabled(open);
    _newMap.setEnabled(open);
    setMap(QUuid());
}

void MapMenu::setWarningBox(WarningBox box)
{
    _warningBox = std::move(box);
}

void MapMenu::displayMapDialog()
{
    if (!_project)
        return;
    // A new map goes with the tile set of the map in use, unless the user picks another.
    const QPointer<Map> map = _project->map(_mapId);
    // With no current map, or one deleted since, nothing is preselected: the dialog gets a null
    // id.
    const TileSet *tiles = map ? map->tileSet() : nullptr;
    _mapDialog->show(_project->tileSets(), tiles ? tiles->id() : QUuid());
}

void MapMenu::setMap(QUuid mapId)
{
    _mapId = mapId;
    _mapGroup.setEnabled(!_mapId.isNull());
}

void MapMenu::exportMap()
{
    if (!_project || _mapId.isNull())
        return;
    const QStringList files = _exportDialog->selectedFiles();
    // Only a single chosen file is exported. Any other count does nothing.
    if (files.size() != 1)
        return;
    const QPointer<Map> map = _project->map(_mapId);
    // A map deleted while the dialog was open is a failed export too.
    if (!map || !map->exportData(files.first())) {
        if (_warningBox)
            _warningBox(QStringLiteral("Save Error"), QStringLiteral("There was a problem exporting data"));
    }
}

void MapMenu::showExportDialog()
{
    if (_project)
        _exportDialog->open();
}

void MapMenu::showImportDialog()
{
    if (_project)
        _importDialog->open();
}

void MapMenu::importAccepted()
{
    const QStringList files = _importDialog->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return;
    // Once the dialog has finished: the import runs events while it works, and
    // the dialog goes when it has finished.
    QMetaObject::invokeMethod(this, [this, file = files.first()] { Q_EMIT importRequested(file); },
                              Qt::QueuedConnection);
}
