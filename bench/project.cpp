// Times saving, loading and digesting a large project, against the floor the
// file format imposes: encoding its PNG entries and deflating every entry at
// level 9 (and, for loading, inflating and decoding them again).

#include "largeproject.h"

#include "storage/pngentry.h"
#include "storage/projectfile.h"
#include "storage/projectstore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using LargeProject::fill;

namespace {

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
