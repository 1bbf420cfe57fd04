#include "map.h"

#include "datafile.h"
#include "userfile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// Block numbers are 16-bit, so no map can name a word beyond this.
constexpr qint64 MaxBlockWords = 65536LL * 4;
// Block numbers of a map row and the skipped bytes after them take 256 bytes
// for an even width; an odd width reads one number more and skips the same.
constexpr qint64 RowBytes = 256;

quint16 littleEndianWord(const char *bytes)
{
    return quint16(quint8(bytes[0]) | (quint16(quint8(bytes[1])) << 8));
}

bool failMapImport(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QList<qint16> readLittleEndianWords(const QString &fileName, qint64 maxWords, QString *error)
{
    QFile file;
    if (!openToImport(file, fileName, error))
        return {};
    // read(n) allocates n bytes up front: ask a file for no more than it holds.
    const qint64 wanted = std::min(maxWords * 2, file.size());
    const QByteArray bytes = maxWords < 0 ? file.readAll() : file.read(wanted);
    QList<qint16> words;
    words.reserve((bytes.size() + 1) / 2);
    const qsizetype whole = bytes.size() & ~qsizetype(1);
    for (qsizetype i = 0; i < whole; i += 2)
        words.append(qint16(littleEndianWord(bytes.constData() + i)));
    // A lone trailing byte is not a word: it reads as 0.
    if (bytes.size() != whole)
        words.append(0);
    return words;
}

bool Map::exportData(const QString &fileName) const
{
    if (!_tileLayer)
        return false;
    const QByteArray bytes = _tileLayer->toNextData();
    return writeWholeFile(fileName, bytes);
}

bool Map::exportToDirectory(const QString &dir) const
{
    return exportData(QDir(dir).filePath(safeFileName(_name) + QStringLiteral("_tilemap.bin")));
}

bool Map::importNxm(const QString &mapFile, const QString &blockFile, QString *error)
{
    if (!_tileLayer)
        return false;
    QFile file;
    QString problem;
    if (!openToImport(file, mapFile, &problem))
        return failMapImport(error, problem);
    const QByteArray header = file.read(2);
    if (header.size() != 2)
        return false;
    const int width = quint8(header.at(0));
    const int height = quint8(header.at(1));
    if (width == 0 || height == 0)
        return false;

    const int blockColumns = (width + 1) / 2;
    const int blockRows = (height + 1) / 2;
    const qint64 stride = 2LL * blockColumns + (RowBytes - width);
    // The padding after the last row may be missing; its block numbers may not.
    const qint64 needed = (blockRows - 1) * stride + 2LL * blockColumns;
    const QByteArray body = file.read(needed);
    if (body.size() != needed)
        return false;

    QString blockError;
    const QList<qint16> words = readLittleEndianWords(blockFile, MaxBlockWords, &blockError);
    if (!blockError.isEmpty())
        return failMapImport(error, blockError);
    // Too short for one word: as good as empty.
    if (words.isEmpty())
        return failMapImport(error, QStringLiteral("Cannot import %1: %2")
                                        .arg(QDir::toNativeSeparators(blockFile), emptyFileReason()));

    // Check every block number before the map changes, so a refused import
    // leaves it as it was.
    QList<qint16> cells(qsizetype(width) * height, 0);
    for (int blockRow = 0; blockRow < blockRows; ++blockRow) {
        for (int blockColumn = 0; blockColumn < blockColumns; ++blockColumn) {
            const qint64 block = littleEndianWord(body.constData() + blockRow * stride + 2LL * blockColumn);
            if (4 * block + 3 >= words.size())
                return false;
            const int x = 2 * blockColumn;
            const int y = 2 * blockRow;
            for (int corner = 0; corner < 4; ++corner) {
                const int cx = x + (corner & 1);
                const int cy = y + (corner >> 1);
                if (cx < width && cy < height)
                    cells[qsizetype(cy) * width + cx] = words.at(4 * block + corner);
            }
        }
    }

    resize(QSize(width, height), Qt::AlignLeft | Qt::AlignTop);
    TileMap::TileData data;
    data.set = true;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            data.index = cells.at(qsizetype(y) * width + x);
            _tileLayer->setTile(QPoint(x, y), data);
        }
    }
    return true;
}
