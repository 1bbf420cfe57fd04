// Times saving, loading and digesting a large project, against the floor the
// file format imposes: encoding its PNG entries and deflating every entry at
// level 9 (and, for loading, inflating and decoding them again).

#include "model/image.h"
#include "model/map.h"
#include "model/mapobjects.h"
#include "model/palette.h"
#include "model/project.h"
#include "model/spriteanim.h"
#include "model/spritebank.h"
#include "model/tileanimation.h"
#include "model/tilemap.h"
#include "model/tileset.h"
#include "storage/pngentry.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Pixels with the runs and repeats of drawn graphics rather than noise.
QImage picture(int width, int height, QRandomGenerator &random)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        int x = 0;
        while (x < width) {
            const int run = 1 + int(random.bounded(6));
            const uchar colour = uchar(random.bounded(16) + 16 * ((y / 16) % 4));
            for (int i = 0; i < run && x < width; ++i)
                line[x++] = colour;
        }
    }
    return image;
}

void fill(Project *project)
{
    QRandomGenerator random(20240611);
    QList<QPointer<Palette>> palettes;
    for (int p = 0; p < 4; ++p)
        palettes << project->createPalette(DefaultPalette, QStringLiteral("Palette %1").arg(p));

    QList<QPointer<TileSet>> tileSets;
    for (int t = 0; t < 8; ++t) {
        const QPointer<TileSet> tiles =
            project->createTileSet(QStringLiteral("Tiles %1").arg(t), palettes.at(t % 4)->id(), 512);
        const QImage sheet = picture(8, 8 * 512, random);
        for (int i = 0; i < 512; ++i) {
            tiles->setTileImage(i, sheet.copy(0, 8 * i, 8, 8));
            tiles->tile(i)->setOffset(i % 16);
            tiles->tile(i)->setAttributes(i % 256);
        }
        tileSets << tiles;
    }

    QList<QPointer<TileAnimation>> blocks;
    for (int b = 0; b < 4; ++b) {
        const QPointer<MapObjects> set =
            project->createBlockList(QStringLiteral("Blocks %1").arg(b), tileSets.at(b)->id());
        for (int a = 0; a < 8; ++a) {
            const QPointer<TileAnimation> block = set->addAnimation(QStringLiteral("Block %1").arg(a));
            block->setSize(QSize(2, 2));
            block->clearFrames();
            for (int f = 0; f < 4; ++f) {
                AnimationFrame::Rows rows(2, AnimationFrame::Row(2));
                for (auto &row : rows) {
                    for (auto &cell : row)
                        cell.index = int(random.bounded(512));
                }
                block->addFrame()->setCells(rows);
            }
            blocks << block;
        }
    }

    QList<QPointer<SpriteBank>> banks;
    for (int s = 0; s < 4; ++s) {
        const QPointer<SpriteBank> bank = project->createSpriteBank(
            s % 2 ? Lumivex::EightBit : Lumivex::FourBit, QStringLiteral("Sprites %1").arg(s), palettes.at(s)->id());
        for (int i = 1; i < 128; ++i)
            bank->addSprite(false);
        const QImage sheet = picture(16, 16 * 128, random);
        for (int i = 0; i < 128; ++i)
            bank->setImage(i, sheet.copy(0, 16 * i, 16, 16));
        for (int a = 0; a < 8; ++a) {
            const QPointer<SpriteAnim> animation = bank->addAnimation();
            animation->setSize(QSize(2, 2));
            for (int f = 0; f < 3; ++f)
                animation->addFrame();
        }
        banks << bank;
    }

    for (int m = 0; m < 4; ++m) {
        const QPointer<Map> map =
            project->createMap(QStringLiteral("Map %1").arg(m), tileSets.at(m)->id(), QSize(256, 256));
        TileMap::Rows rows = map->tileLayer()->tiles();
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                TileMap::TileData &cell = rows[y][x];
                cell.index = (x / 4 + y / 4 * 7 + int(random.bounded(3))) % 512;
                cell.paletteOffset = (x / 32) % 16;
                cell.set = true;
            }
        }
        map->tileLayer()->setTiles(rows);
        for (int b = 0; b < 64; ++b)
            map->placeAnimation(blocks.at(b % blocks.size()), QPoint((b % 8) * 30, (b / 8) * 30));
        for (int s = 0; s < 64; ++s) {
            Map::PlacedSprite sprite;
            sprite.bank = banks.at(s % 4)->id();
            sprite.sprite = s;
            sprite.position = QPoint(s * 20, s * 10);
            sprite.name = QStringLiteral("Sprite %1").arg(s);
            map->addSprite(sprite);
        }
    }

    for (int i = 0; i < 4; ++i) {
        const QPointer<Image> image =
            project->createImage(Lumivex::Layer2_640x256, QStringLiteral("Image %1").arg(i), palettes.at(i)->id());
        image->setImage(picture(640, 256, random));
    }
}

// Best of a few runs, in milliseconds.
double best(int runs, const std::function<void()> &work)
{
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.lumivex"));
    constexpr int runs = 5;

    ProjectStore store;
    fill(store.create(QStringLiteral("Bench")));
    store.setFileName(path);
    bool ok = true;

    print("save", best(runs, [&] { ok = store.save(false) && ok; }), "ms");
    print("save_with_backup", best(runs, [&] { ok = store.save(true) && ok; }), "ms");
    print("content_hash", best(runs, [&] { ok = store.contentHash().size() == 20 && ok; }), "ms");
    print("load", best(runs, [&] {
              ProjectStore loader;
              loader.create(QStringLiteral("loading..."));
              ok = loader.load(path) && ok;
          }), "ms");

    // The floor: the same entries, only encoded and deflated, then back again.
    const QMap<QString, QByteArray> entries = projectEntries(store.project(), true);
    QList<QImage> images;
    for (const QPointer<TileSet> &tiles : store.project()->tileSets())
        images << QImage::fromData(tiles->imageData(tiles->palette()), "png");
    for (const QPointer<SpriteBank> &bank : store.project()->spriteBanks())
        images << bank->image();
    for (const QPointer<Image> &image : store.project()->images())
        images << image->image();
    images << store.project()->scratchImage();

    QList<QByteArray> compressed;
    const double encodeFloor = best(runs, [&] {
        for (const QImage &image : images)
            ok = !encodePng(image).isEmpty() && ok;
    });
    const double deflateFloor = best(runs, [&] {
        compressed.clear();
        for (const QByteArray &bytes : entries)
            compressed << qCompress(bytes, 9);
    });
    const double inflateFloor = best(runs, [&] {
        for (const QByteArray &bytes : compressed)
            ok = !qUncompress(bytes).isNull() && ok;
    });
    const double decodeFloor = best(runs, [&] {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (it.key().endsWith(QLatin1String(".png")))
                ok = !QImage::fromData(it.value(), "png").isNull() && ok;
        }
    });
    print("save_floor_png_encode", encodeFloor, "ms");
    print("save_floor_deflate9", deflateFloor, "ms");
    print("save_floor", encodeFloor + deflateFloor, "ms");
    print("load_floor", inflateFloor + decodeFloor, "ms");

    qint64 bytes = 0;
    for (const QByteArray &entry : entries)
        bytes += entry.size();
    print("entries", double(entries.size()), "count");
    print("entry_bytes", bytes / 1024.0, "KiB");
    print("file_size", QFileInfo(path).size() / 1024.0, "KiB");
    if (!ok)
        std::printf("error: a save, load or encoding failed\n");
    return ok ? 0 : 1;
}
