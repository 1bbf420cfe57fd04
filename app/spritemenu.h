#pragma once

#include "warningbox.h"

#include "editors/pixel/importbinarydialog.h"
#include "editors/pixel/importimagedialog.h"
#include "editors/pixel/spritedialog.h"
#include "widgets/lazydialog.h"
#include "widgets/lazyfiledialog.h"
#include "widgets/paletteselectordialog.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QUuid>

class Project;
class SpriteBank;

// The "Sprites" menu of the menu bar: new banks and palette swaps leave as
// signals; imports from ".spr" files and pictures and the current bank's
// export are done here.
class SpriteMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit SpriteMenu(QWidget *parent = nullptr);
    ~SpriteMenu() override;

    void setProject(const QPointer<Project> &project);
    void setSpriteBank(const QPointer<SpriteBank> &bank);
    QPointer<SpriteBank> spriteBank() const { return _currentBank; }
    void setWarningBox(WarningBox box);

    QAction *newAction() { return &_new; }
    QAction *importAction() { return &_import; }
    QAction *swapPaletteAction() { return &_swapPalette; }
    QAction *exportAction() { return &_export; }
    QFileDialog *importFileDialog() { return _importFileDialog.get(); }
    QFileDialog *exportFileDialog() { return _exportFileDialog.get(); }
    SpriteDialog *createDialog() { return _createDialog.get(); }
    SpriteEditor::ImportBinaryDialog *binaryDialog() { return _binaryDialog.get(); }
    SpriteEditor::ImportImageDialog *imageDialog() { return _imageDialog.get(); }
    PaletteSelectorDialog *paletteDialog() { return _paletteDialog.get(); }

Q_SIGNALS:
    void create(SpriteDialog::CreateOptions options, QString name, QUuid paletteId);
    void swapPalette(QUuid id);

public Q_SLOTS:
    void displayExportFileDialog();
    void displayCreateDialog();
    void displayImportDialog();
    void displaySwapPaletteDialog();
    void exportFileSelected();
    void importFileSelected();
    void removeSpriteBank(QPointer<SpriteBank> sprites);
    void importBinaryData(SpriteEditor::ImportBinaryDialog::ImportActions flags, QUuid paletteId);
    void importImage(SpriteEditor::ImportImageDialog::ImportActions actions, QUuid paletteId);

private:
    // The file chosen in the import file dialog, which is gone by the time
    // the import's own dialog is answered.
    const QString &importFile() const { return _importFile; }
    // The current bank's palette, which the palette lists offer first.
    QUuid currentPaletteId() const;
    // Where an import puts its sprites: after the current bank's, after the
    // one sprite a new bank starts with, or from that sprite on.
    enum class ImportInto { CurrentBank, NewBank, NewBankFromFirst };
    // Whether the project has room for what importing the file's sprites
    // adds, saying why not when it has none.
    bool hasRoomFor(const QString &file, qint64 sprites, ImportInto into, bool newPalette);
    void importFailed(const QString &file, const QString &error);

    QPointer<Project> _project;
    QPointer<SpriteBank> _currentBank;
    LazyFileDialog _importFileDialog;
    QString _importFile;
    QActionGroup _bankGroup;
    QAction _new;
    QAction _import;
    QAction _swapPalette;
    QAction _export;
    LazyDialog<SpriteDialog> _createDialog;
    LazyDialog<SpriteEditor::ImportBinaryDialog> _binaryDialog;
    LazyDialog<SpriteEditor::ImportImageDialog> _imageDialog;
    LazyDialog<PaletteSelectorDialog> _paletteDialog;
    LazyFileDialog _exportFileDialog;
    WarningBox _warningBox;
};
