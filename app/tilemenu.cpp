/*
 * Builds the Tiles menu and turns each dialog's acceptance into a signal or an export written
 * here. The lambdas handed to the dialog holders create each dialog and connect its accepted
 * signal back to the menu. setProject and setTileSet store only a project pointer and an id.
 * currentTileSet resolves them afresh each time a dialog opens or an export runs. Failures are
 * reported through the replaceable warning box.
 */
#include "tilemenu.h"

#include "model/project.h"
#include "model/tileset.h"

#include <QFileInfo>
#include <QDebug>

namespace {

// The title of every export failure raised here, whatever the cause.
const QString SaveError = QStringLiteral("Save Error");
// The generic text used both when no tile set resolves and when a write returns false.
const QString ExportProblem = QStringLiteral("There was a problem exporting data");

} // namespace

TileMenu::TileMenu(QWidget *parent)
    : QMenu(parent)
    , _tileSetGroup(this)
    , _newTileSet(QStringLiteral("New Tile Set"))
    , _createAnimations(QStringLiteral("Create Animations"))
    , _spectrumChars(QStringLiteral("Spectrum Chars"))
    , _swapPalette(QStringLiteral("Swap Palette"))
    , _export(QStringLiteral("Export"))
    , _exportAttributes(QStringLiteral("Export Attributes"))
    , _nextTile(QStringLiteral("Next Tile"))
    , _previousTile(QStringLiteral("Previous Tile"))
    , _importMenu(QStringLiteral("Import"), this)
    , _magnificationMenu(QStringLiteral("Tile List Magnification"), this)
    , _newTileSetDialog([this, parent] {
        // The dialogs are parented to the menu's own parent, captured by value, which is null when
        // the menu is built without one.
        auto *dialog = new TileSetDialog(parent);
        connect(dialog, &TileSetDialog::accepted, this,
                [this](const QString &name, const QUuid &paletteId, int tileCount, bool hiRes) {
                    Q_EMIT createTiles(name, paletteId, tileCount, hiRes);
                });
        return dialog;
    })
    , _animationDialog([this, parent] {
        auto *dialog = new TileAnimationDialog(parent);
        connect(dialog, &TileAnimationDialog::accepted, this,
                [this](const QString &name, const QUuid &tileSetId) { Q_EMIT createBlocks(name, tileSetId); });
        return dialog;
    })
    , _paletteDialog([this, parent] {
        auto *dialog = new PaletteSelectorDialog(parent);
        connect(dialog, &PaletteSelectorDialog::accepted, this, [this](const QUuid &id) { Q_EMIT swapPalette(id); });
        return dialog;
    })
    , _fontDialog([this, parent] {
        auto *dialog = new ImportZXFontDialog(parent);
        connect(dialog, &ImportZXFontDialog::accepted, this,
                [this](int index, int foreIndex, int backIndex, int offset, const QString &file) {
                    Q_EMIT importZXFont(index, foreIndex, backIndex, offset, file);
                });
        return dialog;
    })
    , _exportDialog([this, parent] {
        auto *dialog = new TileEditor::ExportDialog(parent);
        connect(dialog, &TileEditor::ExportDialog::accepted, this, &TileMenu::exportAccepted);
        return dialog;
    })
    , _attributesDialog([this] {
        // Unlike the other dialogs, this file dialog is a child of the menu itself.
        auto *dialog = new QFileDialog(this, QStringLiteral("Export tile attributes"));
        dialog->setNameFilters({QStringLiteral("ASM Code (*.asm)"), QStringLiteral("Binary Data (*.bin)")});
        dialog->setDefaultSuffix(QStringLiteral(".asm"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // QDialog::accepted carries no file name, so exportAttributesAccepted reads selectedFiles
        // back from this same dialog.
        connect(dialog, &QDialog::accepted, this, &TileMenu::exportAttributesAccepted);
        return dialog;
    })
    , _warningBox(defaultWarningBox())
{
    setTitle(QStringLiteral("Tiles"));

    // The group only switches its members on and off together.
    _tileSetGroup.setExclusive(false);
    // New Tile Set stays out of the group, so setState(1) can switch the group off and still leave
    // New Tile Set usable.
    for (QAction *action : {&_swapPalette, &_spectrumChars, &_createAnimations, &_export,
                            &_exportAttributes, &_nextTile, &_previousTile})
        _tileSetGroup.addAction(action);

    _newTileSet.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    _nextTile.setShortcut(QKeySequence(QStringLiteral("Ctrl+]")));
    _previousTile.setShortcut(QKeySequence(QStringLiteral("Ctrl+[")));

    addAction(&_newTileSet);
    addSeparator();
    addAction(&_createAnimations);
    addAction(&_swapPalette);
    addAction(&_export);
    addAction(&_exportAttributes);
    // Spectrum Chars is the Import submenu's only entry here.
    _importMenu.addAction(&_spectrumChars);
    addMenu(&_importMenu);
    addSeparator();
    addAction(&_nextTile);
    addAction(&_previousTile);
    addMenu(&_magnificationMenu);

    connect(&_newTileSet, &QAction::triggered, this, &TileMenu::displayNewTilesDialog);
    connect(&_createAnimations, &QAction::triggered, this, &TileMenu::displayAnimDialog);
    connect(&_swapPalette, &QAction::triggered, this, &TileMenu::displayPaletteDialog);
    connect(&_export, &QAction::triggered, this, &TileMenu::displayExportDialog);
    // Opening needs no tile set; the tile set is checked only once a file is accepted, in
    // exportAttributesAccepted.
    connect(&_exportAttributes, &QAction::triggered, this, [this] { _attributesDialog->open(); });
    connect(&_spectrumChars, &QAction::triggered, this, &TileMenu::displayImportFontDialog);
    // These are signal-to-signal connections: the menu only relays the step to whoever listens.
    connect(&_nextTile, &QAction::triggered, this, &TileMenu::nextTile);
    connect(&_previousTile, &QAction::triggered, this, &TileMenu::previousTile);
}

// The actions must leave every widget showing them before they die.
TileMenu::~TileMenu()
{
    _importMenu.clear();
    _magnificationMenu.clear();
    // The QMenu base is destroyed after every member action, so the top menu must drop its actions
    // here too, not only the submenus.
    clear();
}

void TileMenu::setState(int state)
{
    // Any value other than 0, 1 or 2 leaves the menu exactly as it was.
    switch (state) {
    case 0:
        setEnabled(false);
        break;
    case 1:
        setEnabled(true);
        _newTileSet.setEnabled(true);
        // Switching the group off disables all seven of its actions at once.
        _tileSetGroup.setEnabled(false);
        break;
    case 2:
        setEnabled(true);
        _newTileSet.setEnabled(true);
        _tileSetGroup.setEnabled(true);
        break;
    default:
        break;
    }
}

void TileMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    // A new project always drops to state 1, even if _tileSetId still holds an id, so the tile set
    // entries stay off until setState(2).
    setState(_project ? 1 : 0);
}

void TileMenu::setTileSet(const QUuid &id)
{
    // Only the id is kept; the tile set itself is looked up in the project whenever it is needed.
    _tileSetId = id;
}

void TileMenu::setMagnificationActions(QList<QAction *> actions)
{
    _magnificationMenu.clear();
    _magnificationMenu.addActions(actions);
}

void TileMenu::setWarningBox(WarningBox box)
{
    _warningBox = std::move(box);
}

QPointer<TileSet> TileMenu::currentTileSet() const
{
    // Null without a project; otherwise whatever the project returns for the stored id.
    return _project ? _project->tileSet(_tileSetId) : nullptr;
}

QUuid TileMenu::currentPaletteId() const
{
    const QPointer<TileSet> tileSet = currentTileSet();
    // A null QUuid when no tile set resolves.
    return tileSet ? tileSet->paletteId() : QUuid();
}

void TileMenu::displayNewTilesDialog()
{
    // Without a project, nothing opens.
    if (_project)
        _newTileSetDialog->show(_project->palettes(), currentPaletteId());
}

void TileMenu::displayPaletteDialog()
{
    if (_project)
        _paletteDialog->show(_project->palettes(), currentPaletteId());
}

void TileMenu::displayImportFontDialog()
{
    // The font dialog may receive a null tile set when none is current.
    if (_project)
        _fontDialog->show(currentTileSet());
}

void TileMenu::displayAnimDialog()
{
    // The tile set in use, the current map's or the tile editor's, comes chosen.
    if (_project)
        _animationDialog->show(_project->tileSets(), _tileSetId);
}

void TileMenu::displayExportDialog()
{
    // With no current tile set, the Export action silently does nothing.
    if (const QPointer<TileSet> tileSet = currentTileSet())
        _exportDialog->show(tileSet);
}

void TileMenu::exportFailed(const QString &text)
{
    // If the warning box was set to an empty function, failures pass without a word.
    if (_warningBox)
        _warningBox(SaveError, text);
}

void TileMenu::importFailed(const QString &text)
{
    if (_warningBox)
        _warningBox(QStringLiteral("Import Error"), text);
}

void TileMenu::exportAccepted(QString name, int first, int last, bool rotate)
{
    if (!_project)
        return;
    // The tile set is resolved again at acceptance. If it has gone since the dialog opened,
    // ExportProblem is reported instead of exporting.
    const QPointer<TileSet> tileSet = currentTileSet();
    if (!tileSet) {
        exportFailed(ExportProblem);
        return;
    }
    // The suffix is compared in lower case. "Tiles.NXT" goes to exportNxt, which ignores first,
    // last and rotate; "tiles.bin" goes to exportRaw with the range. A bare "tiles" has an empty
    // suffix and falls to the error branch.
    const QString suffix = QFileInfo(name).suffix().toLower();
    bool written = false;
    if (suffix == QLatin1String("nxt")) {
        written = tileSet->exportNxt(name);
    } else if (suffix == QLatin1String("bin")) {
        written = tileSet->exportRaw(name, first, last, rotate);
    } else {
        // Writing nothing without a word would look like a finished export.
        exportFailed(QStringLiteral("Tile data is exported to \".nxt\" or \".bin\" files only"));
        return;
    }
    // A false return from either exporter gives the generic problem text.
    if (!written)
        exportFailed(ExportProblem);
}

void TileMenu::exportAttributesAccepted()
{
    const QStringList files = _attributesDialog->selectedFiles();
    // An empty selection or a missing project returns silently.
    if (files.isEmpty() || !_project)
        return;
    // Only the first selected file is written.
    const QString file = files.first();
    const QPointer<TileSet> tileSet = currentTileSet();
    if (!tileSet) {
        qWarning("Null tileset");
        exportFailed(ExportProblem);
        return;
    }
    // Only an "asm" suffix, in any case (e.g. "attr.ASM"), picks the assembly writer. "bin", any
    // other suffix, or none writes through exportAttributes.
    const bool written = QFileInfo(file).suffix().toLower() == QLatin1String("asm")
                             ? tileSet->exportAttributesAsm(file)
                             : tileSet->exportAttributes(file);
    if (!written) {
        qWarning("Export failed!");
        exportFailed(ExportProblem);
    }
}
