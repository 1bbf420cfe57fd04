// A ".nxm" map of 2x2 blocks with its ".nxb" block file. The input holds the
// two files as parts (see Fuzz::splitParts); a single part is the map alone.

#include "fuzzsupport.h"

#include "model/map.h"
#include "model/palette.h"
#include "model/tilemap.h"
#include "model/tileset.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = Fuzz::splitParts(Fuzz::bytesOf(data, size));
    const QByteArray mapBytes = parts.value(0);
    const QString mapFile = Fuzz::writeScratch(QStringLiteral("map.nxm"), mapBytes);
    const QString blockFile = Fuzz::writeScratch(QStringLiteral("map.nxb"), parts.value(1));

    Palette palette;
    TileSet tiles(4);
    tiles.setPalette(&palette);
    TileMap tileLayer(3, 2);
    TileMap objectLayer(3, 2);
    Map map(QStringLiteral("fuzz"));
    map.setLayers(&tileLayer, &objectLayer);
    map.setTileSet(&tiles);
    map.setTile(QPoint(1, 1), TileMap::TileData{2, false, true, false, 0, true});
    const Map::State before = map.state();

    const bool ok = map.importNxm(mapFile, blockFile);
    if (!ok) {
        FUZZ_CHECK(map.state() == before);
        return 0;
    }
    const QSize expected(quint8(mapBytes.at(0)), quint8(mapBytes.at(1)));
    FUZZ_CHECK(tileLayer.size() == expected);
    tileLayer.render();
    FUZZ_CHECK(map.dataSize() == 2 * qint64(expected.width()) * expected.height());
    return 0;
}
