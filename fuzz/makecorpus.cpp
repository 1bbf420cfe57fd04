// Writes the seed corpus of every fuzz target: small valid documents made with
// the program's own writers, one folder per target under the given folder.
//
//     makecorpus <folder>

#include "fuzzsupport.h"

#include "model/map.h"
#include "model/palette.h"
#include "model/spritebank.h"
#include "model/tilemap.h"
#include "model/tileset.h"

#ifdef LUMIVEX_FUZZ_STORAGE
#include "model/project.h"
#include "storage/projectdescription.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"
#include "storage/zipfile.h"
#endif

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QMimeData>
#include <QUuid>
#include <QtEndian>

#include <cstdio>

namespace {

// Set once in main before any seed is written; writeSeed builds every path from it.
QString outputFolder;

// Each target gets a folder of its own name under the output folder, created on demand. A failed
// open or a short write stops the whole program with status 1.
void writeSeed(const char *target, const QString &name, const QByteArray &bytes)
{
    const QString folder = outputFolder + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Reads back what an exporter wrote to the scratch folder. The exporters' own results are not
// checked, so a file that is missing here ends the program with status 1.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

// A picture with a few colours in a pattern that repeats, mirrored, across cells.
QImage patternPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Every second 8-pixel column is mirrored: x = 3 gives cx = 3, x = 11 gives 7 - 3 = 4,
            // and x = 8 gives 7. The red channel of each cell is therefore the horizontal mirror
            // of its neighbour's.
            const int cx = (x / 8) % 2 ? 7 - x % 8 : x % 8;
            // Green follows the row inside the cell, and blue steps through 0, 120 and 240 along
            // the diagonals of cells, so neighbouring cells differ.
            image.setPixel(x, y, qRgb(cx * 36, (y % 8) * 32, ((x / 8 + y / 8) % 3) * 120));
        }
    }
    return image;
}

void fillTiles(TileSet &tiles)
{
    // Pixels are written as one byte each straight into the scanlines, with values (x*y + i) & 15
    // in 0..15. Tile i also gets offset i % 16, so no two of the first 16 tiles share one.
    for (int i = 0; i < tiles.count(); ++i) {
        QImage *image = tiles.image(i);
        for (int y = 0; y < Tile::Size; ++y) {
            uchar *line = image->scanLine(y);
            for (int x = 0; x < Tile::Size; ++x)
                line[x] = uchar((x * y + i) & 15);
        }
        tiles.setTileOffset(i, i % 16);
    }
}

void paletteSeeds(const QString &scratch)
{
    Palette palette;
    palette.setDefaultColours();
    // One colour is changed so that the exported palette is not only the defaults.
    palette.setColour(3, QColor(200, 40, 10), true);
    // exportData writes only to a path, so each format goes through a scratch file and is read
    // back as the seed.
    for (const char *suffix : {".pal", ".npl"}) {
        const QString path = scratch + QStringLiteral("/palette") + QLatin1String(suffix);
        palette.exportData(path);
        writeSeed("fuzz_palette", QStringLiteral("default") + QLatin1String(suffix), readFile(path));
    }
}

void tileSeeds(const QString &scratch)
{
    Palette palette;
    palette.setDefaultColours();
    TileSet tiles(20);
    tiles.setPalette(&palette);
    fillTiles(tiles);
    const QString path = scratch + QStringLiteral("/tiles.nxt");
    tiles.exportNxt(path);
    const QByteArray nxt = readFile(path);
    writeSeed("fuzz_nxt", QStringLiteral("twenty.nxt"), nxt);
    // The first Tile::NxtBytes bytes of the export make a one-tile file.
    writeSeed("fuzz_nxt", QStringLiteral("one.nxt"), nxt.left(Tile::NxtBytes));

    QByteArray font;
    // 96 glyphs of 8 rows give 768 bytes, with row bytes from (glyph*7 + row*13) & 0xFF.
    for (int glyph = 0; glyph < 96; ++glyph) {
        for (int row = 0; row < 8; ++row)
            font.append(char((glyph * 7 + row * 13) & 0xFF));
    }
    writeSeed("fuzz_zxfont", QStringLiteral("full.ch8"), font);
    // 8*10 + 3 = 83 bytes: ten whole glyphs and 3 bytes of an eleventh. Imported at tile 0 this is
    // the cut-glyph failure that fuzz_zxfont expects, since 10 is below the room of 96.
    writeSeed("fuzz_zxfont", QStringLiteral("short.ch8"), font.left(8 * 10 + 3));
}

void mapSeeds()
{
    Palette palette;
    palette.setDefaultColours();
    TileSet tiles(8);
    tiles.setPalette(&palette);
    fillTiles(tiles);
    // Both layers are 5x4. The cells are set through the map, and only the tile layer is
    // serialised below.
    TileMap tileLayer(5, 4);
    TileMap objectLayer(5, 4);
    Map map(QStringLiteral("seed"));
    map.setLayers(&tileLayer, &objectLayer);
    map.setTileSet(&tiles);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x)
            map.setTile(QPoint(x, y), TileMap::TileData{(x + y) % 8, x == 1, y == 2, x == y, x % 4, (x + y) % 3 != 0});
    }

    writeSeed("fuzz_tilemap_stream", QStringLiteral("layer"), tileLayer.toByteArray(tileLayer.rect()));
    // A 0x0 layer gives the empty stream seed.
    writeSeed("fuzz_tilemap_stream", QStringLiteral("empty"), TileMap(0, 0).toByteArray(QRect()));
    // A 3x2 selection from (1, 1) and the single bottom-right cell (4, 3) give two clipboard seeds
    // of different shapes.
    writeSeed("fuzz_map_clipboard", QStringLiteral("selection"),
              tileLayer.mimeData(QRect(1, 1, 3, 2))->data(TileMap::MimeType));
    writeSeed("fuzz_map_clipboard", QStringLiteral("cell"),
              tileLayer.mimeData(QRect(4, 3, 1, 1))->data(TileMap::MimeType));

    // A 5x3 ".nxm": three blocks across (the last one half used), two down,
    // each block row padded to 256 bytes; and its four blocks of four tiles.
    const int width = 5;
    const int height = 3;
    QByteArray nxm;
    // The first two bytes hold the width and height in cells.
    nxm.append(char(width)).append(char(height));
    // Three block columns by two block rows for 5x3 cells. Each block number is a little-endian
    // 16-bit word, (row*3 + column) % 4, which gives 0, 1, 2, 3, 0, 1.
    for (int blockRow = 0; blockRow < 2; ++blockRow) {
        for (int blockColumn = 0; blockColumn < 3; ++blockColumn) {
            const quint16 block = quint16((blockRow * 3 + blockColumn) % 4);
            nxm.append(char(block & 0xFF)).append(char(block >> 8));
        }
        if (blockRow == 0)
            nxm.append(QByteArray(256 - width, '\0'));
    }
    QByteArray nxb;
    // 16 little-endian words, four blocks of four tile numbers: word*3 % 8 gives 0, 3, 6, 1, 4, 7,
    // 2, 5 and then repeats.
    for (int word = 0; word < 16; ++word) {
        const auto value = qToLittleEndian<quint16>(quint16(word * 3 % 8));
        nxb.append(reinterpret_cast<const char *>(&value), 2);
    }
    // The map and the block data become two parts, joined with the separator that Fuzz::splitParts
    // cuts at.
    writeSeed("fuzz_nxm", QStringLiteral("blocks"), Fuzz::joinParts({nxm, nxb}));

    // 2 + 6 bytes: the size and the first row's three block words, with no block part after them.
    writeSeed("fuzz_nxm", QStringLiteral("map-only"), Fuzz::joinParts({nxm.left(2 + 6)}));
}

void spriteSeeds(const QString &scratch)
{
    Palette palette;
    palette.setDefaultColours();
    SpriteBank bank(Lumivex::EightBit);
    bank.setPalette(&palette);
    bank.addSprite();
    bank.addSprite();
    // The pixel x*16 + y runs through every byte value 0..255 once, so the export holds every
    // index.
    QImage sprite(16, 16, QImage::Format_Indexed8);
    sprite.setColorTable(palette.colourTable());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            sprite.scanLine(y)[x] = uchar(x * 16 + y);
    }
    bank.setImage(1, sprite);
    const QString path = scratch + QStringLiteral("/sprites.spr");
    bank.exportBinary(path);
    const QByteArray spr = readFile(path);
    writeSeed("fuzz_spr", QStringLiteral("three.spr"), spr);
    // One whole 256-byte sprite plus 40 bytes, which the sprite reader drops.
    writeSeed("fuzz_spr", QStringLiteral("partial.spr"), spr.left(256 + 40));
}

// Encodes with Qt's writer for the named format. A format without a writer ends the program with
// status 1.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) {
        std::fprintf(stderr, "cannot encode %s\n", format);
        std::exit(1);
    }
    return bytes;
}

void pictureSeeds()
{
    // 32x24 holds 4x3 cells of 8 pixels, but only 2x1 cells of 16, with strips left over.
    const QImage picture = patternPicture(32, 24);
    writeSeed("fuzz_picture", QStringLiteral("rgb.png"), encoded(picture, "PNG"));
    writeSeed("fuzz_picture", QStringLiteral("indexed.png"),
              encoded(picture.convertToFormat(QImage::Format_Indexed8), "PNG"));
    writeSeed("fuzz_picture", QStringLiteral("alpha.png"),
              encoded(picture.convertToFormat(QImage::Format_ARGB32), "PNG"));
    writeSeed("fuzz_picture", QStringLiteral("picture.bmp"), encoded(picture, "BMP"));
    writeSeed("fuzz_picture", QStringLiteral("indexed.bmp"),
              encoded(picture.convertToFormat(QImage::Format_Indexed8), "BMP"));
    writeSeed("fuzz_picture", QStringLiteral("picture.jpg"), encoded(picture, "JPG"));
    writeSeed("fuzz_picture", QStringLiteral("picture.ppm"), encoded(picture, "PPM"));
    writeSeed("fuzz_picture", QStringLiteral("picture.xpm"),
              encoded(picture.convertToFormat(QImage::Format_Indexed8), "XPM"));
    writeSeed("fuzz_picture", QStringLiteral("mono.xbm"),
              encoded(picture.convertToFormat(QImage::Format_Mono), "XBM"));
    // The ICO seed uses a 16x16 picture rather than the 32x24 one.
    writeSeed("fuzz_picture", QStringLiteral("picture.ico"), encoded(patternPicture(16, 16), "ICO"));
    // Qt writes no GIF; this is a 2x2 picture of two colours.
    writeSeed("fuzz_picture", QStringLiteral("tiny.gif"),
              QByteArray::fromHex("47494638396102000200800000ff0000ffffff21f90401000000002c0000000002000200"
                                  "0002028c5100003b"));
    writeSeed("fuzz_picture", QStringLiteral("picture.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"16\">"
              "<rect x=\"2\" y=\"2\" width=\"8\" height=\"8\" fill=\"#f00\"/>"
              "<circle cx=\"16\" cy=\"8\" r=\"5\" stroke=\"#00f\" fill=\"none\"/></svg>");
}

void feedSeeds()
{
    // A single JSON document: one entry under "tools" with string fields, next to an empty object.
    writeSeed("fuzz_feed", QStringLiteral("versions.json"),
              "{\"tools\": {\"lumivex\": {\"latest\": \"0.8.0.0\", \"channel\": \"stable\", "
              "\"released\": \"2026-11-01\", \"notes_url\": \"https://www.amberloom.example/notes\", "
              "\"downloads_url\": \"https://www.amberloom.example/downloads\"}, \"other\": {}}}");
}

// The canvas clipboard record: a 24-byte header, then a PNG.
QByteArray canvasRecord(qint32 type, const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    // QDataStream writes each qint32 as 4 bytes and the QUuid as 16, which makes the 24-byte
    // header; the PNG is written to the same buffer right after it.
    stream << qint32(0) << type << QUuid::createUuid();
    // A null image fails to save, so the record for QImage() is the header alone.
    image.save(&buffer, "png");
    return bytes;
}

void canvasClipboardSeeds()
{
    const QImage indexed = patternPicture(24, 16).convertToFormat(QImage::Format_Indexed8);
    // The same indexed picture is also cut down to 1x1 for a second type, and an RGB picture gives
    // a colour record.
    writeSeed("fuzz_canvas_clipboard", QStringLiteral("indexed"), canvasRecord(3, indexed));
    writeSeed("fuzz_canvas_clipboard", QStringLiteral("offset16"), canvasRecord(2, indexed.copy(0, 0, 1, 1)));
    writeSeed("fuzz_canvas_clipboard", QStringLiteral("colour"), canvasRecord(0, patternPicture(8, 8)));
    writeSeed("fuzz_canvas_clipboard", QStringLiteral("header-only"), canvasRecord(1, QImage()));
}

#ifdef LUMIVEX_FUZZ_STORAGE
// Builds a project with one object of each kind, including a map cell and a placed sprite that
// refer to the others, saves it, and uses the file as a seed. It then re-reads that file to record
// the entries in the order the reader asks for them.
void projectSeeds(const QString &scratch)
{
    ProjectStore store;
    Project *project = store.create(QStringLiteral("seed"), true);
    const QPointer<Palette> palette = project->createPalette(DefaultPalette, QStringLiteral("colours"));
    const QPointer<TileSet> tiles = project->createTileSet(QStringLiteral("tiles"), palette->id(), 6);
    fillTiles(*tiles);
    const QPointer<Map> map = project->createMap(QStringLiteral("level"), tiles->id(), QSize(6, 4));
    map->setTile(QPoint(1, 1), TileMap::TileData{2, false, true, false, 1, true});
    map->setTile(QPoint(5, 3), TileMap::TileData{4, true, false, false, 0, true});
    project->createBlockList(QStringLiteral("blocks"), tiles->id());
    const QPointer<SpriteBank> bank = project->createSpriteBank(Lumivex::FourBit, QStringLiteral("sprites"),
                                                                palette->id());
    bank->addSprite();
    Map::PlacedSprite placed;
    placed.bank = bank->id();
    placed.sprite = 1;
    placed.position = QPoint(12, 20);
    placed.name = QStringLiteral("hero");
    map->addSprite(placed);
    project->createImage(Lumivex::ImageMode(0), QStringLiteral("screen"), palette->id());

    const QString path = scratch + QStringLiteral("/seed.lumivex");
    if (!store.saveAs(path)) {
        std::fprintf(stderr, "cannot save the seed project\n");
        std::exit(1);
    }
    const QByteArray file = readFile(path);
    writeSeed("fuzz_project", QStringLiteral("seed.lumivex"), file);

    // "project.json" followed by the entries in the order the reader asks for them.
    ZipFile zip;
    zip.openReadData(file);
    QList<QByteArray> parts{zip.read(QStringLiteral("project.json"))};
    Project reread;
    QString error;
    // The reader's result and its error are ignored: the read serves only to learn the order of
    // the entries, which is the order in which fuzz_project_json hands its parts out.
    readProject(&reread, [&](const QString &name) {
        const QByteArray bytes = zip.read(name);
        if (name != QLatin1String("project.json"))
            parts.append(bytes);
        return bytes;
    }, error);
    writeSeed("fuzz_project_json", QStringLiteral("with-entries"), Fuzz::joinParts(parts));
    // With only the description, each entry the reader asks for gets an empty array, because
    // parts.value() past the end gives one.
    writeSeed("fuzz_project_json", QStringLiteral("json-only"), parts.first());

    ProjectStore empty;
    empty.create(QStringLiteral("empty"));
    // The save result is not checked; readFile stops the program if no file was written.
    empty.saveAs(scratch + QStringLiteral("/empty.lumivex"));
    writeSeed("fuzz_project", QStringLiteral("empty.lumivex"), readFile(scratch + QStringLiteral("/empty.lumivex")));
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // Exactly one argument, the output folder, is required; anything else exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: makecorpus <folder>\n");
        return 2;
    }
    // The folder is taken before initialise hands argc and argv to QGuiApplication, which may
    // remove arguments it recognises.
    outputFolder = QString::fromLocal8Bit(argv[1]);
    Fuzz::initialise(&argc, &argv);
    // Exporters write into this folder, and it is removed when main returns; the seeds themselves
    // are copies under outputFolder.
    QTemporaryDir scratch;
    paletteSeeds(scratch.path());
    tileSeeds(scratch.path());
    mapSeeds();
    spriteSeeds(scratch.path());
    pictureSeeds();
    feedSeeds();
    canvasClipboardSeeds();
#ifdef LUMIVEX_FUZZ_STORAGE
    // Project seeds exist only in builds that define LUMIVEX_FUZZ_STORAGE, matching the storage
    // headers included above.
    projectSeeds(scratch.path());
#endif
    return 0;
}
