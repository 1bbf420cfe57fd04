// The tile set's Next tile data files: ".nxt", raw 8-bit blocks, attribute
// exports and ZX Spectrum character sets.

#include "tileset.h"

#include "datafile.h"
#include "userfile.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

// One byte per pixel, so each tile takes 64 bytes in a raw export.
constexpr int RawTileBytes = Tile::Size * Tile::Size;
// A ZX character is 8 bytes, one per row, and bit 7 is the leftmost pixel.
constexpr int GlyphBytes = 8;

} // namespace

bool TileSet::exportNxt(const QString &fileName) const
{
    QByteArray data;
    // Each tile adds exactly NxtBytes, so tile k sits at byte k × 32 of the file.
    data.reserve(qsizetype(_tiles.size()) * Tile::NxtBytes);
    for (const Tile *tile : _tiles)
        data.append(tile->toNxt());
    return writeWholeFile(fileName, data);
}

bool TileSet::exportToDirectory(const QString &dir) const
{
    return exportNxt(QDir(dir).filePath(safeFileName(_name) + QStringLiteral("_tiles.nxt")));
}

// first and last are 1-based and inclusive: first 1 with last 3 writes tiles 0, 1 and 2. A first
// below 1 counts as 1, and a last beyond the set is clipped to count().
bool TileSet::exportRaw(const QString &fileName, int first, int last, bool rotate) const
{
    const int end = qMin(last, count());
    // Compared before subtracting: first - 1 would overflow for the lowest int.
    int i = first < 1 ? 0 : first - 1;
    QByteArray data;
    if (end > i)
        data.reserve(qsizetype(end - i) * RawTileBytes);
    for (; i < end; ++i) {
        // Rotate then mirror is a transpose.
        const QImage image = tileImage(i, rotate, false, rotate, tileOffset(i));
        if (image.width() != Tile::Size || image.height() != Tile::Size || image.depth() != 8) {
            // Zeros keep every later tile at its 64-byte position in the file.
            data.append(RawTileBytes, 0);
            continue;
        }
        for (int y = 0; y < Tile::Size; ++y)
            data.append(reinterpret_cast<const char *>(image.constScanLine(y)), Tile::Size);
    }
    return writeWholeFile(fileName, data);
}

bool TileSet::importNxt(QString filename, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // An empty file would leave every tile blank without a word.
    QFile file;
    QString problem;
    if (!openToImport(file, filename, &problem))
        return fail(problem);
    // Only whole tiles up to the set's count matter; never read more than that.
    const QByteArray data = file.read(qint64(_tiles.size()) * Tile::NxtBytes);
    // Only whole tiles are imported, and no new tiles are added. For example, a 100-byte file for
    // a set of 10 tiles fills tiles 0 to 2 and ignores the last 4 bytes.
    const qint64 tiles = qMin<qint64>(data.size() / Tile::NxtBytes, _tiles.size());
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    for (qint64 j = 0; j < tiles; ++j) {
        QImage image = blankTileImage();
        for (int y = 0; y < Tile::Size; ++y) {
            uchar *line = image.scanLine(y);
            for (int k = 0; k < Tile::Size / 2; ++k) {
                const uchar b = bytes[j * Tile::NxtBytes + 4 * y + k];
                // The high nibble is the left pixel, so every pixel gets a value from 0 to 15, and
                // the tile's offset is reset to 0.
                line[2 * k] = b >> 4;
                line[2 * k + 1] = b & 0x0F;
            }
        }
        Tile *tile = _tiles.at(j);
        tile->setOffset(0);
        tile->setImage(image);
        changedWithoutStep(int(j));
    }
    return true;
}

bool TileSet::exportAttributes(const QString &fileName) const
{
    QByteArray data;
    data.reserve(_tiles.size());
    for (const Tile *tile : _tiles)
        data.append(char(tile->attributes() & 0xFF));
    return writeWholeFile(fileName, data);
}

bool TileSet::exportAttributesAsm(const QString &fileName) const
{
    QByteArray text = QByteArrayLiteral(
        "\tTA_NONE        = $00\n"
        "\tTA_TOPSOLID    = $01\n"
        "\tTA_LEFTSOLID   = $02\n"
        "\tTA_RIGHTSOLID  = $04\n"
        "\tTA_BOTTOMSOLID = $08\n"
        "\tTA_SOLID       = $0F\n"
        "\tTA_DEADLY      = $10\n"
        "\tTA_COLLECTIBLE = $20\n"
        "\tTA_LADDER      = $40\n"
        "\tTA_DOOR        = $80\n");
    // An empty set gives last = -1, so only the constant block is written.
    const int last = count() - 1;
    int column = 0;
    for (int i = 0; i <= last; ++i) {
        if (column == 0)
            text.append("\tdb\t");
        text.append('$');
        // Only the low eight bits are attributes; more would not fit a db.
        text.append(QByteArray::number(_tiles.at(i)->attributes() & 0xFF, 16).rightJustified(2, '0'));
        // Sixteen values go on each db line; for example, 20 tiles give one line of 16 values and
        // one of 4.
        text.append(column == 15 || i == last ? '\n' : ',');
        column = (column + 1) % 16;
    }
    return writeWholeFile(fileName, text);
}

bool TileSet::importZXFont(int index, int foreIndex, int backIndex, int offset, QString filename, QString *error)
{
    const QString shown = QDir::toNativeSeparators(filename);
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (index < 0)
        return fail(QStringLiteral("There is no tile to import %1 into.").arg(shown));
    QFile file;
    QString problem;
    if (!openToImport(file, filename, &problem))
        return fail(problem);

    // Tiles are filled from index onward and stop at the end of the file or at the end of the set,
    // whichever comes first.
    for (int t = index; !file.atEnd() && t < count(); ++t) {
        char glyph[GlyphBytes];
        const qint64 got = file.read(glyph, GlyphBytes);
        if (got < 0)
            return fail(QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString()));
        // Tiles already filled from earlier characters keep their new pictures.
        if (got != GlyphBytes)
            return fail(QStringLiteral("%1 ends inside a character: the characters before it were imported.")
                            .arg(shown));
        QImage image = blankTileImage();
        for (int y = 0; y < GlyphBytes; ++y) {
            uchar *line = image.scanLine(y);
            const auto row = uchar(glyph[y]);
            for (int x = 0; x < Tile::Size; ++x)
                line[x] = uchar((row >> (7 - x)) & 1 ? foreIndex : backIndex);
        }
        Tile *tile = _tiles.at(t);
        tile->setOffset(offset);
        tile->setImage(image);
        changedWithoutStep(t);
        // Unlike importNxt, each imported tile also emits tileChanged.
        Q_EMIT tileChanged(t);
    }
    return true;
}
