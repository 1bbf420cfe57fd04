/*
 * Reads colours from palette files and pictures, and builds the Palette menu. An accepted import
 * is queued to importFile, which reads into a loose palette, then checks the project's limits, and
 * only then adds a new palette. Pictures go through pictureColours, which takes an indexed
 * picture's colour table or counts its distinct colours up to the palette's size. Export writes
 * the current palette, which setPalette keeps only while the project holds it.
 */
#include "palettemenu.h"

#include "model/palette.h"
#include "model/picturefile.h"
#include "storage/projectdescription.h"
#include "widgets/backgroundwork.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

bool isPicture(const QString &fileName)
{
    // Only the suffix decides: a PNG or BMP is read as a picture, and every other file goes to the
    // palette's own reader.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("bmp");
}

} // namespace

bool pictureColours(const QString &fileName, QList<QRgb> &colours, QString &error)
{
    QString failure;
    const QImage picture = readPicture(fileName, &failure);
    return pictureColours(fileName, picture, failure, colours, error);
}

bool pictureColours(const QString &fileName, const QImage &picture, const QString &failure, QList<QRgb> &colours,
                    QString &error)
{
    const QString shown = QFileInfo(fileName).fileName();
    if (picture.isNull()) {
        error = QStringLiteral("Cannot read the picture %1\n%2").arg(shown, failure);
        return false;
    }
    if (!pictureColours(picture, colours)) {
        error = QStringLiteral("The picture %1 has more than 256 colours").arg(shown);
        return false;
    }
    return true;
}

namespace {

// The distinct colours of a picture in order of first appearance, up to 256:
// a table of twice that many slots, looked up only when a pixel differs from
// the one before it.
class ColourCounter
{
public:
    explicit ColourCounter(QList<QRgb> &colours)
        : _colours(colours)
    {
        // Starts from an empty list, so colours left from an earlier use are gone.
        _colours.clear();
    }

    // False once a 257th colour is met.
    bool add(const QRgb *pixels, int count)
    {
        for (int x = 0; x < count; ++x) {
            const QRgb colour = pixels[x];
            // A run of equal pixels costs one comparison each. The last colour carries over
            // between rows and calls, so a row that starts with the colour the previous one ended
            // on skips the lookup too.
            if (_hasLast && colour == _last)
                continue;
            _hasLast = true;
            _last = colour;
            if (!insert(colour))
                return false;
        }
        return true;
    }

private:
    static constexpr quint32 Slots = 2 * Palette::ColourCount;

    bool insert(QRgb colour)
    {
        // The shift keeps the top nine bits of the 32-bit product, a start slot from 0 to 511. A
        // taken slot holding another colour moves the search to the next slot, wrapping at the
        // table's end.
        quint32 slot = (colour * 0x9E3779B1u) >> 23;
        while (_used[slot]) {
            if (_slots[slot] == colour)
                return true;
            slot = (slot + 1) % Slots;
        }
        // A colour already present has returned above, so a full list here means this colour is
        // one too many.
        if (_colours.size() == Palette::ColourCount)
            return false;
        _used[slot] = true;
        _slots[slot] = colour;
        _colours.append(colour);
        return true;
    }

    QList<QRgb> &_colours;
    std::array<QRgb, Slots> _slots{};
    std::array<bool, Slots> _used{};
    QRgb _last = 0;
    bool _hasLast = false;
};

} // namespace

bool pictureColours(const QImage &picture, QList<QRgb> &colours)
{
    if (picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono
        || picture.format() == QImage::Format_MonoLSB) {
        // Indexed and one-bit pictures report their whole colour table, including entries no pixel
        // uses. They fail only when the table is longer than a palette.
        colours = picture.colorTable();
        return colours.size() <= Palette::ColourCount;
    }
    ColourCounter counter(colours);
    // Pictures already in 32-bit pixels are read as they are, in one pass: the loop step is then
    // the full height, so the loop runs once.
    const bool direct = picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32;
    // Any other format is converted a band of rows at a time, never whole.
    constexpr int band = 64;
    for (int y = 0; y < picture.height(); y += direct ? picture.height() : band) {
        const int rows = direct ? picture.height() : std::min(band, picture.height() - y);
        QImage converted;
        if (!direct) {
            // The band wraps the picture's own rows without copying them; only the converted band
            // of at most 64 rows is new memory. A picture of 150 rows is read as bands of 64, 64
            // and 22 rows.
            QImage part(picture.constScanLine(y), picture.width(), rows, picture.bytesPerLine(), picture.format());
            converted = part.convertToFormat(QImage::Format_ARGB32);
            if (converted.isNull())
                return false;
        }
        const QImage &pixels = direct ? picture : converted;
        for (int row = 0; row < rows; ++row) {
            if (!counter.add(reinterpret_cast<const QRgb *>(pixels.constScanLine(row)), pixels.width()))
                return false;
        }
    }
    // A picture that is not indexed and has no rows passes with an empty colour list.
    return true;
}

PaletteMenu::PaletteMenu(QWidget *parent)
    : QMenu(parent)
    , _newPalette(QStringLiteral("New Palette"))
    , _import(QStringLiteral("Import"))
    , _nameEntry(QStringLiteral("No Palette"))
    , _export(QStringLiteral("Export"))
    , _importDialog([this, parent] {
        auto *dialog = new QFileDialog(parent, QStringLiteral("Import Palette"));
        dialog->setNameFilters({QStringLiteral("Palette (*.pal *.npl *.nxp)"), QStringLiteral("Images (*.png *.bmp)")});
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        connect(dialog, &QDialog::accepted, this, &PaletteMenu::importAccepted);
        return dialog;
    })
    , _exportDialog([this, parent] {
        auto *dialog = new QFileDialog(parent, QStringLiteral("Export Palette"));
        dialog->setNameFilter(QStringLiteral("Palette (*.pal *.npl)"));
        dialog->setDefaultSuffix(QStringLiteral(".pal"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        connect(dialog, &QDialog::accepted, this, &PaletteMenu::exportAccepted);
        return dialog;
    })
    , _paletteDialog([this, parent] {
        auto *dialog = new PaletteDialog(parent);
        connect(dialog, &PaletteDialog::accepted, this,
                [this](CreateAction action, const QString &name) { createPalette(action, name); });
        return dialog;
    })
    , _warningBox(defaultWarningBox())
{
    setTitle(QStringLiteral("Palette"));

    _newPalette.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
    addAction(&_newPalette);
    addAction(&_import);
    addSeparator();
    addAction(&_nameEntry);
    addAction(&_export);

    connect(&_newPalette, &QAction::triggered, this, &PaletteMenu::showPaletteDialog);
    connect(&_import, &QAction::triggered, this, &PaletteMenu::showImportDialog);
    connect(&_export, &QAction::triggered, this, &PaletteMenu::showExportDialog);

    // The entry only shows the current palette's name and is never clickable.
    _nameEntry.setEnabled(false);
    setEnabled(false);
    setPalette(QUuid());
}

PaletteMenu::~PaletteMenu()
{
    clear();
}

void PaletteMenu::setProject(const QPointer<Project> &project)
{
    _project = project;
    setEnabled(!_project.isNull());
    setPalette(QUuid());
}

void PaletteMenu::setWarningBox(WarningBox box)
{
    _warningBox = std::move(box);
}

void PaletteMenu::setPalette(const QUuid &id)
{
    // An id the project does not know, or any id when there is no project, counts as no palette,
    // so export stays off.
    const QPointer<Palette> palette = (_project && !id.isNull()) ? _project->palette(id) : nullptr;
    _paletteId = palette ? id : QUuid();
    _export.setEnabled(palette);
    _nameEntry.setVisible(palette);
    if (palette)
        _nameEntry.setText(palette->name());
}

void PaletteMenu::showPaletteDialog()
{
    if (_project)
        _paletteDialog->show(_project->paletteNames());
}

void PaletteMenu::showImportDialog()
{
    if (_project)
        _importDialog->open();
}

void PaletteMenu::showExportDialog()
{
    if (_project)
        _exportDialog->open();
}

bool PaletteMenu::hasRoomForPalette(const QString &title)
{
    // Asks for room for one palette and one item. A non-empty answer is the reason shown in the
    // warning.
    const QString problem = projectOverLimits(_project, {.palettes = 1, .items = 1});
    if (problem.isEmpty())
        return true;
    if (_warningBox)
        _warningBox(title, problem);
    return false;
}

void PaletteMenu::createPalette(CreateAction action, QString name)
{
    if (_project && hasRoomForPalette(QStringLiteral("Cannot Create Palette")))
        _project->createPalette(action, name, _paletteId);
}

void PaletteMenu::importAccepted()
{
    const QStringList files = _importDialog->selectedFiles();
    // Nothing is imported unless a project is open and exactly one file was chosen.
    if (!_project || files.size() != 1)
        return;
    // Once the dialog has finished: a large picture is read while events run.
    QMetaObject::invokeMethod(this, [this, file = files.first()] { importFile(file); }, Qt::QueuedConnection);
}

void PaletteMenu::importFile(const QString &file)
{
    if (!_project)
        return;
    // Read into a palette of our own first, so that a failed import leaves
    // nothing behind in the project.
    Palette colours;
    // Every slot is black first, so a picture with fewer colours leaves the rest black. A picture
    // of three colours fills slots 0 to 2, and all others stay black.
    colours.fill(Qt::black, false);
    QString error;
    bool read = false;
    // Kept on screen until the colours are taken.
    std::unique_ptr<LongStep> step;
    if (isPicture(file)) {
        // Counted where the picture was decoded, on the worker for a large one.
        struct Counted
        {
            QList<QRgb> colours;
            QString error;
            bool read = false;
        };
        const auto counted = std::make_shared<Counted>();
        std::optional<PictureImport> decoded =
            readPictureToImport(std::make_shared<PictureFile>(file), QStringLiteral("Reading the picture"),
                                parentWidget(), [counted, file](DecodedPicture &picture) {
                                    counted->read = pictureColours(file, picture.picture, picture.failure,
                                                                   counted->colours, counted->error);
                                    // The decoded pixels are dropped as soon as they are counted,
                                    // so only the colour list outlives the callback.
                                    picture.picture = QImage();
                                });
        // Returns without a warning when the read gave no result or the project closed while
        // events ran.
        if (!decoded || !_project)
            return;
        step = std::move(decoded->step);
        read = counted->read;
        error = counted->error;
        // Colours go in first-seen order, or table order for an indexed picture. The alpha byte is
        // forced full, so each colour comes in opaque.
        for (int i = 0; read && i < counted->colours.size(); ++i)
            colours.setColour(i, QColor::fromRgb(counted->colours.at(i) | 0xFF000000u), false);
    } else {
        read = colours.importData(file, &error);
    }
    if (!read) {
        qWarning("Read error");
        if (_warningBox)
            _warningBox(QStringLiteral("Import Error"), error);
        return;
    }
    // The limits are checked only after a good read, so an unreadable file reports its read error
    // rather than a lack of room.
    if (!hasRoomForPalette(QStringLiteral("Import Error")))
        return;
    // Named after the file up to its first dot. It is created blank and then given the colours
    // that were read.
    const QPointer<Palette> palette = _project->createPalette(BlankPalette, QFileInfo(file).baseName());
    if (palette)
        palette->copyColours(&colours);
}

void PaletteMenu::exportAccepted()
{
    const QStringList files = _exportDialog->selectedFiles();
    if (!_project || _paletteId.isNull() || files.size() != 1)
        return;
    const QPointer<Palette> palette = _project->palette(_paletteId);
    // A palette deleted while the dialog was open is skipped without a warning.
    if (!palette)
        return;
    if (!palette->exportData(files.first()) && _warningBox)
        _warningBox(QStringLiteral("Save Error"), QStringLiteral("There was a problem exporting data"));
}
