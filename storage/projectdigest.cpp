#include "parallel.h"
#include "pngentry.h"
#include "projectdescription.h"
#include "projectfile.h"

#include "model/image.h"
#include "model/map.h"
#include "model/palette.h"
#include "model/picturefile.h"
#include "model/project.h"
#include "model/spritebank.h"
#include "model/tile.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#include <QCryptographicHash>
#include <QImage>
#include <QRect>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The digest is taken over what the project holds, as the writer stores it,
// not over the entries it writes: encoding every picture only to hash it cost
// more than reading the whole file. Each part's bytes are hashed in pieces of
// this size on every core; the digest is then taken over the parts' names and
// sizes and their pieces' hashes, so it does not depend on the cores.
constexpr qint64 DigestPieceBytes = qint64(1) << 20;

struct DigestSpan
{
    const char *data = nullptr;
    qint64 size = 0;
};

// One part of the project: bytes made for the digest, then a picture's rows;
// or a map's cells, whose stream is made band by band where it is hashed, so
// that the whole stream of a large map is never held at once.
struct DigestPart
{
    QString name;
    QByteArray bytes;
    QImage image;
    const TileMap *cells = nullptr;
    qint64 size = 0;
    size_t firstPiece = 0;
    size_t pieces = 0;
};

void putDigestNumber(QByteArray &bytes, qint64 value)
{
    char number[8];
    qToLittleEndian(value, number);
    bytes.append(number, sizeof number);
}

// A picture as its PNG holds it and the reader gives it back: size, format,
// colours, then the rows' bytes. The colours are those of the palette the
// writer stores, which the reader makes whole with black; pictures the writer
// stores as grey levels have none. An indexed picture drawn in a palette is
// stored in the palette's colours, whatever its own table holds. A picture
// that cannot be encoded is marked as such.
DigestPart pictureDigestPart(const QString &name, const QImage &picture, const Palette *palette = nullptr)
{
    DigestPart part;
    part.name = name;
    if (picture.isNull()) {
        part.bytes = QByteArrayLiteral("no picture");
        return part;
    }
    const bool inPalette = palette && picture.format() == QImage::Format_Indexed8;
    part.image = inPalette ? picture : withWholeColourTable(picture);
    putDigestNumber(part.bytes, part.image.width());
    putDigestNumber(part.bytes, part.image.height());
    putDigestNumber(part.bytes, part.image.format());
    QList<QRgb> colours = inPalette ? palette->colourTable() : part.image.colorTable();
    const bool grey = inPalette ? isGreyRamp(colours) : part.image.isGrayscale();
    if (part.image.format() == QImage::Format_Indexed8 && grey) {
        part.bytes.append("grey");
        return part;
    }
    if (part.image.format() == QImage::Format_Indexed8 && colours.size() < 256)
        colours.resize(256, qRgb(0, 0, 0));
    putDigestNumber(part.bytes, colours.size());
    for (const QRgb colour : colours)
        putDigestNumber(part.bytes, colour);
    return part;
}

DigestPart bytesDigestPart(const QString &name, const QByteArray &bytes)
{
    DigestPart part;
    part.name = name;
    part.bytes = bytes;
    return part;
}

// The spans of a part in order: its bytes, then its picture's rows, as one
// span where the rows follow each other without padding.
std::vector<DigestSpan> digestSpans(const DigestPart &part)
{
    std::vector<DigestSpan> spans;
    if (!part.bytes.isEmpty())
        spans.push_back({part.bytes.constData(), part.bytes.size()});
    const QImage &image = part.image;
    if (image.isNull())
        return spans;
    const qint64 row = (qint64(image.width()) * image.depth() + 7) / 8;
    if (row == image.bytesPerLine()) {
        spans.push_back({reinterpret_cast<const char *>(image.constBits()), row * image.height()});
    } else {
        for (int y = 0; y < image.height(); ++y)
            spans.push_back({reinterpret_cast<const char *>(image.constScanLine(y)), row});
    }
    return spans;
}

struct DigestPiece
{
    std::vector<DigestSpan> spans;
    const TileMap *cells = nullptr;
    QRect band;
};
using DigestHash = std::array<char, 20>;

// What stands for a part whose content the model names by a key that changes
// with every change of it: the key of a picture (QImage::cacheKey), the
// revision of a layer's cells.
DigestPart keyDigestPart(const QString &name, const QList<qint64> &keys)
{
    DigestPart part;
    part.name = name;
    part.bytes = QByteArrayLiteral("key");
    for (const qint64 key : keys)
        putDigestNumber(part.bytes, key);
    return part;
}

// A tile set's strip as the key names it: each tile's picture by its key, and
// the colours the strip is written in, those of a palette that may be in no
// list of the project.
DigestPart tileSetKeyPart(const QString &name, const TileSet *tileSet)
{
    DigestPart part = keyDigestPart(name, {tileSet->count()});
    if (const QPointer<Palette> palette = tileSet->palette()) {
        for (int i = 0; i < Palette::ColourCount; ++i)
            putDigestNumber(part.bytes, palette->raw(i));
    } else {
        part.bytes.append("no palette");
    }
    // Written in place: appending key by key cost more than the hash.
    const qsizetype start = part.bytes.size();
    part.bytes.resize(start + qsizetype(tileSet->count()) * qsizetype(sizeof(qint64)));
    char *at = part.bytes.data() + start;
    for (int i = 0; i < tileSet->count(); ++i, at += sizeof(qint64))
        qToLittleEndian(tileSet->tile(i)->image()->cacheKey(), at);
    return part;
}

// The parts of the project in the order of the entries. With keys, the
// pictures and cells held as they are are given by their keys rather than
// their bytes, and the description by the bytes of its fields rather than its
// text; an unreadable scratch entry kept as it was is given whole.
std::vector<DigestPart> projectParts(Project *project, bool keys)
{
    std::vector<DigestPart> parts;
    parts.push_back(bytesDigestPart(QStringLiteral("project.json"),
                                    keys ? projectDescriptionKey(project) : writeProjectJson(project, false)));
    for (const QPointer<TileSet> &tileSet : project->tileSets()) {
        const QString name = QStringLiteral("tileset/%1.png").arg(idText(tileSet->id()));
        parts.push_back(keys ? tileSetKeyPart(name, tileSet)
                             : pictureDigestPart(name, tileSet->stripImage(tileSet->palette())));
    }
    for (const QPointer<Map> &map : project->maps()) {
        const TileMap *layer = map->tileLayer();
        const QString name = QStringLiteral("tilemap/%1").arg(idText(map->id()));
        if (layer && !layer->rect().isEmpty() && keys) {
            // The stream ends with the tile set's id, which the layer does not hold.
            const QByteArray tileSetId = (layer->tileSet() ? layer->tileSet()->id() : QUuid()).toRfc4122();
            DigestPart part = keyDigestPart(name, {qint64(layer->contentRevision())});
            part.bytes.append(tileSetId);
            parts.push_back(part);
        } else if (layer && !layer->rect().isEmpty()) {
            DigestPart part;
            part.name = name;
            part.cells = layer;
            parts.push_back(part);
        } else {
            parts.push_back(bytesDigestPart(name, layer ? layer->toByteArray(layer->rect()) : QByteArray()));
        }
    }
    for (const QPointer<SpriteBank> &bank : project->spriteBanks()) {
        const QString name = QStringLiteral("sprite/%1.png").arg(idText(bank->id()));
        // The bank's picture is the first count() sprites of the picture it holds.
        parts.push_back(keys ? keyDigestPart(name, {bank->imageKey(), bank->count()})
                             : pictureDigestPart(name, bank->image(), bank->palette()));
    }
    for (const QPointer<Image> &image : project->images()) {
        const QString name = QStringLiteral("images/%1.png").arg(idText(image->id()));
        parts.push_back(keys ? keyDigestPart(name, {image->image().cacheKey()})
                             : pictureDigestPart(name, image->image(), image->palette()));
    }
    const QString scratch = QStringLiteral("scratch.png");
    const QByteArray unreadable = project->unreadableScratch();
    if (!unreadable.isEmpty())
        parts.push_back(bytesDigestPart(scratch, unreadable));
    else
        parts.push_back(keys ? keyDigestPart(scratch, {project->scratchImage().cacheKey()})
                             : pictureDigestPart(scratch, project->scratchImage(), project->scratchPalette()));

    // In the order of the entries, which does not depend on the order in
    // which the documents were made or read.
    std::sort(parts.begin(), parts.end(),
              [](const DigestPart &a, const DigestPart &b) { return a.name < b.name; });
    return parts;
}

QByteArray hashParts(std::vector<DigestPart> &parts)
{
    // Cut every part into pieces of DigestPieceBytes; the last one of a part
    // may be shorter.
    std::vector<DigestPiece> pieces;
    qint64 total = 0;
    for (DigestPart &part : parts) {
        part.firstPiece = pieces.size();
        if (part.cells) {
            // Bands of whole rows of about a piece's size; each holds the
            // stream of its rows as the writer makes it.
            const QRect area = part.cells->rect();
            const qint64 fit = DigestPieceBytes / (qint64(area.width()) * 12);
            const int rows = int(std::clamp<qint64>(fit, 1, area.height()));
            for (int top = area.top(); top <= area.bottom(); top += rows) {
                DigestPiece piece;
                piece.cells = part.cells;
                piece.band = QRect(area.left(), top, area.width(), qMin(rows, area.bottom() + 1 - top));
                pieces.push_back(piece);
            }
            part.size = qint64(area.width()) * area.height();
            part.pieces = pieces.size() - part.firstPiece;
            total += part.size * 12;
            continue;
        }
        qint64 room = 0;
        for (DigestSpan span : digestSpans(part)) {
            part.size += span.size;
            while (span.size > 0) {
                if (room == 0) {
                    pieces.emplace_back();
                    room = DigestPieceBytes;
                }
                const qint64 step = std::min(room, span.size);
                pieces.back().spans.push_back({span.data, step});
                span.data += step;
                span.size -= step;
                room -= step;
            }
        }
        part.pieces = pieces.size() - part.firstPiece;
        total += part.size;
    }

    std::vector<DigestHash> hashes(pieces.size());
    const size_t threads = std::min<size_t>(pieces.size(), size_t(1 + total / (4 * DigestPieceBytes)));
    onEveryCore(pieces.size(), threads, [&pieces, &hashes](const std::function<bool(size_t &)> &take) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (size_t i = 0; take(i);) {
            hash.reset();
            const DigestPiece &piece = pieces[i];
            if (piece.cells)
                hash.addData(piece.cells->toByteArray(piece.band));
            for (const DigestSpan &span : piece.spans)
                hash.addData(QByteArrayView(span.data, span.size));
            const QByteArrayView result = hash.resultView();
            std::copy(result.begin(), result.end(), hashes[i].begin());
        }
    });

    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const DigestPart &part : parts) {
        QByteArray head = part.name.toUtf8();
        head.append('\0');
        putDigestNumber(head, part.size);
        digest.addData(head);
        for (size_t i = part.firstPiece; i < part.firstPiece + part.pieces; ++i)
            digest.addData(QByteArrayView(hashes[i].data(), qsizetype(hashes[i].size())));
    }
    return digest.result();
}

} // namespace

QByteArray projectDigest(Project *project)
{
    if (!project)
        return {};
    std::vector<DigestPart> parts = projectParts(project, false);
    return hashParts(parts);
}

QByteArray projectContentKey(Project *project)
{
    if (!project)
        return {};
    std::vector<DigestPart> parts = projectParts(project, true);
    return hashParts(parts);
}
