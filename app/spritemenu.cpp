/*
 * Runs the Sprites menu: a new bank, import from a .spr file or a picture, and palette swap and
 * export for the current bank. Each dialog member is given a function that builds the dialog and
 * connects its accepted signal to the step that carries on. An import goes from the file dialog to
 * the binary or image dialog chosen by suffix, then to importBinaryData or importImage, with the
 * chosen path kept in _importFile in between. Both imports check the file and the project's limits
 * through hasRoomFor before any palette or bank is created. The menu is enabled with a project,
 * and the bank actions only with a current bank.
 */
#include "spritemenu.h"

#include "model/imageslicer.h"
#include "model/palette.h"
#include "model/picturefile.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "storage/projectdescription.h"
#include "widgets/backgroundwork.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <utility>

SpriteMenu::SpriteMenu(QWidget *parent)
    : QMenu(parent)
    , _importFileDialog([this, parent] {
        auto *dialog = new QFileDialog(parent, QStringLiteral("Import Sprite Data"));
        dialog->setWindowTitle(QStringLiteral("Select a file to import"));
        dialog->setNameFilters({QStringLiteral("Images (*.png *.bmp)"), QStringLiteral("Next sprites (*.spr)")});
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        connect(dialog, &QDialog::accepted, this, &SpriteMenu::importFileSelected);
        return dialog;
    })
    , _bankGroup(this)
    , _new(QStringLiteral("New"))
    , _import(QStringLiteral("Import"))
    , _swapPalette(QStringLiteral("Swap Palette"))
    , _export(QStringLiteral("Export Data"))
    , _createDialog([this, parent] {
        auto *dialog = new SpriteDialog(parent);
        connect(dialog, &SpriteDialog::accepted, this, &SpriteMenu::create);
        return dialog;
    })
    , _binaryDialog([this, parent] {
        auto *dialog = new SpriteEditor::ImportBinaryDialog(parent);
        connect(dialog, &SpriteEditor::ImportBinaryDialog::accepted, this, &SpriteMenu::importBinaryData);
        return dialog;
    })
    , _imageDialog([this, parent] {
        auto *dialog = new SpriteEditor::ImportImageDialog(parent);
        // Once the dialog has finished: a large picture is read while events run.
        connect(dialog, &SpriteEditor::ImportImageDialog::accepted, this,
                [this](SpriteEditor::ImportImageDialog::ImportActions actions, QUuid paletteId) {
                    QMetaObject::invokeMethod(
                        this, [this, actions, paletteId] { importImage(actions, paletteId); }, Qt::QueuedConnection);
                });
        return dialog;
    })
    , _paletteDialog([this, parent] {
        auto *dialog = new PaletteSelectorDialog(parent);
        // The chosen palette goes out as swapPalette; this menu changes no bank itself.
        connect(dialog, &PaletteSelectorDialog::accepted, this, [this](const QUuid &id) { Q_EMIT swapPalette(id); });
        return dialog;
    })
    , _exportFileDialog([this, parent] {
        auto *dialog = new QFileDialog(parent, QStringLiteral("Export Sprite Data"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(QStringLiteral("Next Sprites (*.spr)"));
        dialog->setDefaultSuffix(QStringLiteral(".spr"));
        connect(dialog, &QDialog::accepted, this, &SpriteMenu::exportFileSelected);
        return dialog;
    })
    , _warningBox(defaultWarningBox())
{
    setTitle(QStringLiteral("Sprites"));

    _new.setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    addAction(&_new);
    addAction(&_import);
    addSeparator();
    addAction(&_swapPalette);
    addAction(&_export);

    // Not exclusive: the group only enables and disables the two bank actions together.
    _bankGroup.setExclusive(false);
    _bankGroup.addAction(&_swapPalette);
    _bankGroup.addAction(&_export);

    connect(&_new, &QAction::triggered, this, &SpriteMenu::displayCreateDialog);
    connect(&_import, &QAction::triggered, this, &SpriteMenu::displayImportDialog);
    connect(&_swapPalette, &QAction::triggered, this, &SpriteMenu::displaySwapPaletteDialog);
    connect(&_export, &QAction::triggered, this, &SpriteMenu::displayExportFileDialog);

    // Disabled until setProject gives a project and setSpriteBank a bank.
    _bankGroup.setEnabled(false);
    setEnabled(false);
}

SpriteMenu::~SpriteMenu()
{
    // Takes the actions off the menu in the destructor body, while the member QActions it lists
    // still exist.
    clear();
}

void SpriteMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    setEnabled(!_project.isNull());
    // The bank actions wait for setSpriteBank after any project change, even when _currentBank
    // still points to a bank.
    _bankGroup.setEnabled(false);
}

void SpriteMenu::setSpriteBank(const QPointer<SpriteBank> &bank)
{
    _currentBank = bank;
    _bankGroup.setEnabled(!_currentBank.isNull());
}

void SpriteMenu::setWarningBox(WarningBox box)
{
    _warningBox = std::move(box);
}

void SpriteMenu::displayExportFileDialog()
{
    if (_project)
        _exportFileDialog->open();
}

void SpriteMenu::displayCreateDialog()
{
    if (_project)
        _createDialog->show(_project->palettes(), currentPaletteId());
}

void SpriteMenu::displayImportDialog()
{
    if (_project)
        _importFileDialog->open();
}

void SpriteMenu::displaySwapPaletteDialog()
{
    if (_project)
        _paletteDialog->show(_project->palettes(), currentPaletteId());
}

QUuid SpriteMenu::currentPaletteId() const
{
    // Null when there is no current bank or the bank has no palette.
    const QPointer<Palette> palette = _currentBank ? _currentBank->palette() : nullptr;
    return palette ? palette->id() : QUuid();
}

void SpriteMenu::removeSpriteBank(QPointer<SpriteBank> sprites)
{
    // Only the current bank matters; removing any other bank leaves the menu as it is.
    if (sprites == _currentBank) {
        _currentBank = nullptr;
        _bankGroup.setEnabled(false);
    }
}

void SpriteMenu::importFailed(const QString &file, const QString &error)
{
    if (_warningBox) {
        // An empty error falls back to a message naming just the file, for example "Could not
        // import hero.png" for /art/hero.png; with no warning box nothing is shown.
        _warningBox(QStringLiteral("Import Error"),
                    error.isEmpty() ? QStringLiteral("Could not import %1").arg(QFileInfo(file).fileName()) : error);
    }
}

void SpriteMenu::importFileSelected()
{
    const QStringList files = _importFileDialog->selectedFiles();
    // Kept because the binary and image dialogs answer later, and their handlers read the path
    // back through importFile().
    _importFile = files.isEmpty() ? QString() : files.first();
    const QString file = _importFile;
    if (!_project || file.isEmpty())
        return;
    // The suffix is compared in lower case, so bank.SPR goes to the binary dialog; any other
    // suffix goes to the image dialog.
    if (QFileInfo(file).suffix().toLower() == QLatin1String("spr")) {
        _binaryDialog->setCurrentBank(_currentBank);
        _binaryDialog->setPalettes(_project->palettes(), currentPaletteId());
        _binaryDialog->show(file);
    } else {
        _imageDialog->setCurrentBank(_currentBank);
        _imageDialog->setPalettes(_project->palettes(), currentPaletteId());
        _imageDialog->show(file);
    }
}

bool SpriteMenu::hasRoomFor(const QString &file, qint64 sprites, ImportInto into, bool newPalette)
{
    // At most one palette is new; a bank is new unless the import goes into an existing current
    // bank.
    const qint64 palettes = newPalette ? 1 : 0;
    const bool newBank = into != ImportInto::CurrentBank || !_currentBank;
    const qint64 held = newBank ? 0 : _currentBank->count();
    // A new bank starts with one sprite, which an import from the first
    // sprite writes over.
    const qint64 after =
        into == ImportInto::NewBankFromFirst ? qMax<qint64>(sprites, 1) : held + (newBank ? 1 : 0) + sprites;
    // Given the added palettes, sprites and items and the bank's size afterward; a non-empty
    // answer is the reason shown to the user.
    const QString problem = projectOverLimits(_project, {.palettes = palettes,
                                                         .sprites = after - held,
                                                         .items = palettes + (newBank ? 1 : 0),
                                                         .bankSprites = after});
    if (problem.isEmpty())
        return true;
    importFailed(file, problem);
    return false;
}

void SpriteMenu::importBinaryData(SpriteEditor::ImportBinaryDialog::ImportActions flags, QUuid paletteId)
{
    const QString file = importFile();
    if (!_project || file.isEmpty())
        return;
    // Opened and looked at before anything is made, so a file that is refused
    // adds no palette and no bank; the import reads the file looked at.
    QFile source;
    QString error;
    // The open QFile is handed on to importBinary, so the bytes imported are those of the file
    // sized here.
    if (!SpriteBank::openBinary(file, source, &error)) {
        importFailed(file, error);
        return;
    }
    // Append counts only with a current bank; without one a new bank is made even when Append was
    // asked.
    const bool append = flags.testFlag(SpriteEditor::ImportBinaryDialog::Append) && _currentBank;
    // Integer division counts whole sprites only; a trailing partial sprite is not counted.
    if (!hasRoomFor(file, source.size() / SpriteBank::SpriteBytes,
                    append ? ImportInto::CurrentBank : ImportInto::NewBank,
                    !append && flags.testFlag(SpriteEditor::ImportBinaryDialog::CreatePalette)))
        return;
    QPointer<SpriteBank> target;
    if (append) {
        target = _currentBank;
    } else {
        QPointer<Palette> palette = _project->palette(paletteId);
        // CreatePalette overrides the dialog's choice; otherwise an id naming no palette leaves
        // the bank with a null palette id.
        if (flags.testFlag(SpriteEditor::ImportBinaryDialog::CreatePalette))
            palette = _project->createPalette(DefaultPalette, QStringLiteral("Default Next"));
        target = _project->createSpriteBank(Lumivex::Sprite::EightBit, QFileInfo(file).baseName(),
                                            palette ? palette->id() : QUuid());
        // The new bank becomes the current bank, so a later appending import goes into it.
        _currentBank = target;
    }
    if (!target)
        return;
    if (!target->importBinary(source, file, &error))
        importFailed(file, error);
}

void SpriteMenu::importImage(SpriteEditor::ImportImageDialog::ImportActions actions, QUuid paletteId)
{
    const QString file = importFile();
    if (!_project || file.isEmpty())
        return;
    // Priority: Append with a current bank, then the project's palette, then the picture's own;
    // with none of these nothing is imported and nothing is reported.
    const bool append = actions.testFlag(SpriteEditor::ImportImageDialog::Append) && _currentBank;
    const bool projectPalette = !append && actions.testFlag(SpriteEditor::ImportImageDialog::ProjectPalette);
    const bool imagePalette =
        !append && !projectPalette && actions.testFlag(SpriteEditor::ImportImageDialog::ImagePalette);
    if (!append && !imagePalette && !projectPalette)
        return;
    // A path that is no file is refused before a bank is made for it; the
    // picture's cells are counted from its size alone, before it is decoded,
    // and the import decodes the file that was counted.
    const auto opened = std::make_shared<PictureFile>(file);
    if (const QString refused = opened->refusal(); !refused.isEmpty()) {
        importFailed(file, QStringLiteral("Cannot read the picture %1.\n%2")
                               .arg(QDir::toNativeSeparators(file), refused));
        return;
    }
    const QSize size = opened->statedSize();
    // Whole sprites only: if SpriteSize is 16, a 100 x 40 picture counts 6 x 2 = 12, and a size
    // that cannot be stated counts 0.
    const qint64 sprites = size.isValid() ? qint64(size.width() / SpriteBank::SpriteSize)
                                                * (size.height() / SpriteBank::SpriteSize)
                                          : 0;
    if (!hasRoomFor(file, sprites, append ? ImportInto::CurrentBank : ImportInto::NewBankFromFirst, imagePalette))
        return;
    // Read, checked and converted before any palette or bank is made or
    // changed, so that a failure or a Cancel leaves the project as it was.
    std::optional<PictureImport> read =
        readPictureToImport(opened, QStringLiteral("Reading the picture"), parentWidget());
    // No result means nothing was read; the project is checked again because events ran during the
    // read.
    if (!read || !_project)
        return;
    QImage &picture = read->decoded.picture;
    if (picture.isNull()) {
        importFailed(file, QStringLiteral("Cannot read the picture %1.\n%2")
                               .arg(QDir::toNativeSeparators(file), read->decoded.failure));
        return;
    }
    // A picture narrower or shorter than one sprite holds no whole sprite and is refused with its
    // size.
    if (picture.width() < SpriteBank::SpriteSize || picture.height() < SpriteBank::SpriteSize) {
        importFailed(file, QStringLiteral("The picture %1 is %2 x %3 pixels, smaller than one 16 x 16 sprite.")
                               .arg(QDir::toNativeSeparators(file))
                               .arg(picture.width())
                               .arg(picture.height()));
        return;
    }
    // On the worker that decoded a large picture; a small one at once.
    LongStep *step = read->step.get();
    // False when a background step did not finish, and the caller then stops before creating
    // anything.
    const auto work = [step](std::function<void()> job, std::function<void()> cancel = {}) {
        if (!step) {
            job();
            return true;
        }
        return step->run(std::move(job), std::move(cancel)) == BackgroundResult::Finished;
    };
    // Shared so the job lambdas can hold it; each job takes the pixels out with std::exchange, so
    // the decoded picture is not kept twice.
    const auto source = std::make_shared<QImage>(std::move(picture));
    const QString name = QFileInfo(file).baseName();
    QString error;
    if (imagePalette) {
        const auto slicer = std::make_shared<ImageSlicer>(std::exchange(*source, QImage()));
        // The project is checked again after the work, since events ran while the slicing did.
        if (!work([slicer] { slicer->sliceSprites(SpriteBank::SpriteSize); }, [slicer] { slicer->cancel(); })
            || !_project)
            return;
        if (slicer->hasError()) {
            importFailed(file, slicer->errorString());
            return;
        }
        // Palette and bank are made only after slicing succeeded; importSliced returning zero or
        // less counts as a failure.
        const QPointer<Palette> palette = _project->createPalette(BlankPalette, name);
        const QPointer<SpriteBank> bank =
            _project->createSpriteBank(Lumivex::Sprite::EightBit, name, palette ? palette->id() : QUuid());
        if (bank && bank->importSliced(file, *slicer, &error) <= 0)
            importFailed(file, error);
        return;
    }

    // Matched against a copy of the palette the sprites will be drawn in.
    const QPointer<Palette> target =
        append ? (_currentBank ? _currentBank->palette() : nullptr) : _project->palette(paletteId);
    if (!target) {
        importFailed(file, QStringLiteral("The sprite bank has no palette to take the picture's colours."));
        return;
    }
    // The remap reads a Palette owned by the job, holding the target's colours and transparency
    // index, not the project's palette object.
    const auto colours = std::make_shared<Palette>();
    colours->copyColours(target);
    colours->setTransparencyIndex(target->transparencyIndex());
    const auto remapped = std::make_shared<QImage>();
    // Both the project and the target palette are checked again after the remap, as either may be
    // gone by then.
    if (!work([source, colours, remapped] {
            *remapped = SpriteBank::remapPicture(std::exchange(*source, QImage()), colours.get());
        })
        || !_project || !target)
        return;
    if (append) {
        // A current bank gone during the work is reported through importFailed, with the generic
        // message since error is still empty.
        if (!_currentBank || _currentBank->importRemapped(file, *remapped, &error) < 0)
            importFailed(file, error);
        return;
    }
    // The new bank uses the target palette, the one the colours were matched against.
    const QPointer<SpriteBank> bank = _project->createSpriteBank(Lumivex::Sprite::EightBit, name, target->id());
    // The bank made here holds the picture's cells alone, the first in front.
    if (bank && bank->importRemapped(file, *remapped, &error, SpriteBank::ImportPlace::OverFirst) < 0)
        importFailed(file, error);
}

void SpriteMenu::exportFileSelected()
{
    const QStringList files = _exportFileDialog->selectedFiles();
    // Export needs exactly one chosen path and a current bank when the dialog is accepted.
    if (files.size() != 1 || !_currentBank)
        return;
    QString error;
    // On failure both the log line and the warning box give a fixed message.
    if (!_currentBank->exportBinary(files.first(), &error)) {
        qInfo("Failed to save data");
        if (_warningBox)
            _warningBox(QStringLiteral("Save Error"), QStringLiteral("There was a problem exporting data"));
    }
}
