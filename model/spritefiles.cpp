// The sprite bank's exchanges with Next sprite files and with pictures.

#include "spritebank.h"

#include "datafile.h"
#include "imageslicer.h"
#include "nximage.h"
#include "palette.h"
#include "picturefile.h"
#include "userfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cstring>
#include <utility>

namespace {

// Rows of a 16-pixel-wide indexed image are exactly 16 bytes, so the whole bank
// is one run of 256 bytes a sprite, the layout of a ".spr" file.
static_assert(SpriteBank::SpriteBytes == 256);

// Each file name in the messages below is shown this way, with the platform's native directory
// separators.
QString displayName(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Callers that want only the result may pass a null error pointer, and the text is then dropped.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

bool SpriteBank::openBinary(const QString &fileName, QFile &file, QString *error)
{
    QString reason;
    if (!openUserFile(file, fileName, &reason)) {
        setError(error, tr("Cannot open %1: %2").arg(displayName(fileName), reason));
        return false;
    }
    // This is checked here because the importer below treats a file shorter than one sprite as
    // nothing to do and reports success.
    if (file.size() == 0) {
        setError(error, tr("Cannot import %1: %2").arg(displayName(fileName), emptyFileReason()));
        return false;
    }
    return true;
}

bool SpriteBank::importBinary(const QString &fileName, QString *error)
{
    QFile file;
    // The short-circuit means a failed open reads nothing and keeps the text that openBinary set.
    return openBinary(fileName, file, error) && importBinary(file, fileName, error);
}

// Appends every whole sprite in the file after the sprites already held. For example, a 600-byte
// file gives 600 / 256 = 2 sprites, and its last 88 bytes are skipped.
bool SpriteBank::importBinary(QFile &file, const QString &fileName, QString *error)
{
    // Bytes after the last whole sprite are ignored.
    const qint64 sprites = file.size() / SpriteBytes;
    // A non-empty file under 256 bytes holds no whole sprite, so nothing is added and the call
    // still succeeds.
    if (sprites <= 0)
        return true;

    // Saved so that a failed read can restore the index version as it was before the append.
    const IndexVersion versionBefore = _indexVersion;
    const int first = count();
    // Grows the bank once for all the new sprites; on failure the bank is left as it was and
    // nothing is read.
    if (!appendSprites(sprites)) {
        setError(error, tr("%1 holds %2 sprites, more than a sprite bank can hold.")
                            .arg(displayName(fileName))
                            .arg(sprites));
        return false;
    }
    // Read straight into the grown image: one allocation however large the file.
    const qint64 wanted = sprites * SpriteBytes;
    // The first new sprite's top row is the start of the run, and the wanted bytes then fill the
    // new sprites' rows in order.
    char *target = reinterpret_cast<char *>(_image.scanLine(first * SpriteSize));
    qint64 done = 0;
    // read may deliver fewer bytes than asked, so it is repeated until every byte has arrived, or
    // until it returns 0 at the end of the file or -1 on an error.
    while (done < wanted) {
        const qint64 got = file.read(target + done, wanted - done);
        if (got <= 0)
            break;
        done += got;
    }
    // Undoes the append's bookkeeping: the count, the index version and the length of _order
    // return to their values before the append, while the image keeps its grown height.
    if (done != wanted) {
        // The rows read stay as room past the last sprite.
        _count = first;
        _indexVersion = versionBefore;
        _order.resize(count());
        setError(error, tr("Cannot read %1: %2").arg(displayName(fileName), file.errorString()));
        return false;
    }

    // The signals come only after a complete read: one countChanged, then one imageChanged for
    // each new sprite.
    Q_EMIT countChanged();
    for (int k = 0; k < sprites; ++k)
        Q_EMIT imageChanged(first + k);
    return true;
}

// The length comes from count(), so any image rows past the last sprite, such as those kept by a
// failed import, are never written.
bool SpriteBank::exportBinary(const QString &fileName, QString *error) const
{
    const QByteArray bytes(reinterpret_cast<const char *>(_image.constBits()),
                           qsizetype(count()) * SpriteBytes);
    QString reason;
    if (writeWholeFile(fileName, bytes, &reason))
        return true;
    setError(error, tr("Cannot write %1: %2").arg(displayName(fileName), reason));
    return false;
}

QString SpriteBank::exportFileName(const QString &name)
{
    return safeFileName(name) + QStringLiteral("_sprites.spr");
}

// The file goes into dir, under the name that exportFileName forms from the bank's name.
bool SpriteBank::exportToDirectory(const QString &dir, QString *error) const
{
    return exportBinary(QDir(dir).filePath(exportFileName(_name)), error);
}

int SpriteBank::importImage(const QString &fileName, QString *error, ImportPlace place)
{
    QString failure;
    // The failure text from readPicture travels with the null picture so that the message can say
    // why the read failed.
    QImage read = readPicture(fileName, &failure);
    return importImage(fileName, std::move(read), failure, error, place);
}

// Returns -1 on failure; on success it returns the bank's sprite count after the import.
int SpriteBank::importImage(const QString &fileName, QImage read, const QString &failure, QString *error,
                            ImportPlace place)
{
    // The same message covers two cases: a picture that failed to load, and a bank whose image is
    // not 8-bit indexed.
    if (read.isNull() || _image.format() != QImage::Format_Indexed8) {
        qInfo("Failed to load image");
        setError(error, tr("Cannot read the picture %1.\n%2").arg(displayName(fileName), failure));
        return -1;
    }
    return importRemapped(fileName, remapPicture(std::move(read), _palette), error, place);
}

// Gives a null image when there is no palette, no picture, or NxImage refuses the picture;
// importRemapped treats a null result as failure.
QImage SpriteBank::remapPicture(QImage picture, Palette *palette)
{
    NxImage converted;
    if (!palette || picture.isNull() || !converted.setImage(std::move(picture)))
        return {};
    return converted.remap(palette);
}

int SpriteBank::importRemapped(const QString &fileName, const QImage &remapped, QString *error, ImportPlace place)
{
    if (remapped.isNull() || _image.format() != QImage::Format_Indexed8) {
        qInfo("Could not remap colours");
        setError(error, tr("The sprite bank has no palette to take the picture's colours."));
        return -1;
    }

    // Only whole sprite squares count. With 16-pixel sprites, a 40×20 picture gives 1 row and 2
    // columns, and its last 8 columns and 4 rows of pixels are ignored.
    const int rows = remapped.height() / SpriteSize;
    const int columns = remapped.width() / SpriteSize;
    const qint64 cells = qint64(rows) * columns;
    const int held = count();
    // OverFirst writes from sprite 0; any other place appends. For example, with 5 sprites held
    // and 8 cells, OverFirst appends 8 - 5 = 3 sprites and overwrites sprites 0 to 4, while
    // appending adds 8 sprites at 5 to 12.
    const int first = place == ImportPlace::OverFirst ? 0 : held;
    if (!appendSprites(qMax<qint64>(0, first + cells - held))) {
        setError(error, tr("The picture %1 holds more sprites than a sprite bank can hold.")
                            .arg(displayName(fileName)));
        return -1;
    }
    // Only sprites that already held a picture are noted, which is indices first up to min(held,
    // first + cells) - 1.
    for (qint64 i = first; i < qMin<qint64>(held, first + cells); ++i)
        noteOverwrite(int(i));
    // Straight from the picture's rows into the bank's, with no image per sprite.
    int index = first;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            for (int y = 0; y < SpriteSize; ++y)
                std::memcpy(_image.scanLine(index * SpriteSize + y),
                            remapped.constScanLine(row * SpriteSize + y) + column * SpriteSize, SpriteSize);
            Q_EMIT imageChanged(index++);
        }
    }
    // A picture smaller than one sprite adds nothing, yet it still reaches here and returns the
    // unchanged count.
    Q_EMIT countChanged();
    return count();
}

void SpriteBank::importSprite(int index, const QImage &image)
{
    // Only the top left sprite is kept: convert no more of a large picture.
    NxImage picture;
    // A picture smaller than a sprite is cropped to its own size, not padded.
    picture.setImage(image.copy(0, 0, qMin(image.width(), SpriteSize), qMin(image.height(), SpriteSize)));
    setImage(index, picture.remap(_palette));
}

int SpriteBank::importImageWithPalette(const QString &fileName, QString *error)
{
    QString failure;
    QImage picture = readPicture(fileName, &failure);
    return importImageWithPalette(fileName, std::move(picture), failure, error);
}

// Unlike importImage, this returns 0 on failure and the number of cells placed on success.
int SpriteBank::importImageWithPalette(const QString &fileName, QImage picture, const QString &failure,
                                       QString *error)
{
    if (picture.isNull()) {
        setError(error, tr("Cannot read the picture %1.\n%2").arg(displayName(fileName), failure));
        return 0;
    }
    // The slicer cuts the picture into sprite-sized cells and gathers the colours that
    // importSliced turns into the palette.
    ImageSlicer slicer(std::move(picture));
    slicer.sliceSprites(SpriteSize);
    return importSliced(fileName, slicer, error);
}

// Cell i replaces sprite i starting from 0, so the bank ends with n - 1 more sprites than it held
// before.
int SpriteBank::importSliced(const QString &fileName, const ImageSlicer &slicer, QString *error)
{
    if (slicer.hasError()) {
        setError(error, slicer.errorString());
        return 0;
    }
    const int n = slicer.cellCount();
    if (n <= 0)
        return 0;

    // One sprite is appended before every cell after the first; grow once.
    if (!appendSprites(n - 1)) {
        setError(error, tr("The picture %1 holds more sprites than a sprite bank can hold.")
                            .arg(displayName(fileName)));
        return 0;
    }
    // appendSprites(0) adds nothing, so the count changes only when there is more than one cell.
    if (n > 1)
        Q_EMIT countChanged();
    for (int i = 0; i < n; ++i)
        setImage(i, slicer.cellImage(i));

    if (_palette) {
        // Packed on a loose palette and written as the undo path writes, so
        // that the colours a palette is made with are no edit to undo.
        Palette packed;
        const QList<QRgb> colours = slicer.colours();
        for (int i = 0; i < colours.size() && i < Palette::ColourCount; ++i)
            packed.setColour(i, QColor::fromRgb(slicer.drawnColour(colours.at(i)) | 0xFF000000u), false);
        // All ColourCount entries are copied, so entries past the picture's colours take the loose
        // Palette's own values.
        for (int i = 0; i < Palette::ColourCount; ++i)
            _palette->setRaw(i, packed.raw(i));
    }
    return n;
}
