#pragma once

#include "warningbox.h"

#include "editors/map/tileanimationdialog.h"
#include "editors/pixel/tileexportdialog.h"
#include "widgets/importzxfontdialog.h"
#include "widgets/lazydialog.h"
#include "widgets/lazyfiledialog.h"
#include "widgets/paletteselectordialog.h"
#include "widgets/tilesetdialog.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QUuid>

class Project;

// The "Tiles" menu of the menu bar. State 0: no project, the menu is disabled;
// state 1: a project without a current tile set, only New Tile Set, Import and
// the magnification are usable; state 2: a current tile set, every entry.
// Creation, palette swap, font import and tile stepping leave as signals; the
// tile data and attribute exports are done here.
class TileMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit TileMenu(QWidget *parent = nullptr);
    ~TileMenu() override;

    void setState(int state);
    void setProject(const QPointer<Project> &project);
    // The caller follows with setState(2).
    void setTileSet(const QUuid &id);
    QUuid tileSet() const { return _tileSetId; }
    void setMagnificationActions(QList<QAction *> actions);
    void setWarningBox(WarningBox box);
    // Says in the warning box why an import did not go as asked.
    void importFailed(const QString &text);

    QAction *newTileSetAction() { return &_newTileSet; }
    QAction *createAnimationsAction() { return &_createAnimations; }
    QAction *spectrumCharsAction() { return &_spectrumChars; }
    QAction *swapPaletteAction() { return &_swapPalette; }
    QAction *exportAction() { return &_export; }
    QAction *exportAttributesAction() { return &_exportAttributes; }
    QAction *nextTileAction() { return &_nextTile; }
    QAction *previousTileAction() { return &_previousTile; }
    QMenu *importMenu() { return &_importMenu; }
    QMenu *magnificationMenu() { return &_magnificationMenu; }
    TileSetDialog *newTileSetDialog() { return _newTileSetDialog.get(); }
    TileAnimationDialog *animationDialog() { return _animationDialog.get(); }
    PaletteSelectorDialog *paletteDialog() { return _paletteDialog.get(); }
    ImportZXFontDialog *fontDialog() { return _fontDialog.get(); }
    TileEditor::ExportDialog *exportDialog() { return _exportDialog.get(); }
    QFileDialog *attributesDialog() { return _attributesDialog.get(); }

Q_SIGNALS:
    void createTiles(QString name, QUuid paletteId, int tileCount, bool hiRes);
    void swapPalette(QUuid id);
    void importZXFont(int index, int foreIndex, int backIndex, int offset, QString file);
    void createBlocks(QString name, QUuid tileSetId);
    void nextTile();
    void previousTile();

public Q_SLOTS:
    void displayNewTilesDialog();
    void displayPaletteDialog();
    void displayImportFontDialog();
    void displayAnimDialog();
    void displayExportDialog();
    void exportAccepted(QString name, int first, int last, bool rotate);
    void exportAttributesAccepted();

private:
    QPointer<TileSet> currentTileSet() const;
    // The current tile set's palette, which the palette lists offer first.
    QUuid currentPaletteId() const;
    void exportFailed(const QString &text);

    QUuid _tileSetId;
    QPointer<Project> _project;
    QActionGroup _tileSetGroup;
    QAction _newTileSet;
    QAction _createAnimations;
    QAction _spectrumChars;
    QAction _swapPalette;
    QAction _export;
    QAction _exportAttributes;
    QAction _nextTile;
    QAction _previousTile;
    QMenu _importMenu;
    QMenu _magnificationMenu;
    LazyDialog<TileSetDialog> _newTileSetDialog;
    LazyDialog<TileAnimationDialog> _animationDialog;
    LazyDialog<PaletteSelectorDialog> _paletteDialog;
    LazyDialog<ImportZXFontDialog> _fontDialog;
    LazyDialog<TileEditor::ExportDialog> _exportDialog;
    LazyFileDialog _attributesDialog;
    WarningBox _warningBox;
};
